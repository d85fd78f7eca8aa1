#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Idempotent: does nothing when every package is present.
#   --fuzz   also the compiler and run-time of the fuzzing and sanitizer
#            builds (scripts/fuzz.sh, scripts/sanitize.sh)
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-format python3
  qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase libqt6sql6-sqlite
  libgl-dev libxkbcommon-dev
  libfbclient2 firebird3.0-server-core firebird3.0-utils firebird-dev
  firebird3.0-server
  libxml2-dev libxml2-utils libxslt1-dev
  libxmlsec1-dev libxmlsec1-openssl xmlsec1 openssl
  libssl-dev libcurl4-openssl-dev libzip-dev libdeflate-dev openssl zip
  libp11-kit-dev softhsm2
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  fonts-dejavu-core xvfb xauth poppler-utils libxcb-damage0-dev openbox
  qt6-translations-l10n
  dpkg-dev file lintian desktop-file-utils appstream
)
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang libclang-rt-14-dev llvm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Instaluję brakujące pakiety: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"

# The server package is here for the tests, which run a private server of
# their own; the system service it sets up is not wanted on a build machine.
if [[ " ${missing[*]} " == *" firebird3.0-server "* ]]; then
  if [ -d /run/systemd/system ]; then
    $SUDO systemctl disable --now firebird3.0.service || true
  elif command -v invoke-rc.d >/dev/null; then
    $SUDO invoke-rc.d firebird3.0 stop >/dev/null 2>&1 || true
    $SUDO update-rc.d firebird3.0 disable >/dev/null 2>&1 || true
  fi
fi
