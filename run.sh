#!/usr/bin/env bash
# Installs what is missing, builds, sets up the program folder dist/ and
# starts the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
cmake --install build --prefix dist >/dev/null
[ -f dist/TALIRON.GDB ] || dist/taliron-cli initdb
exec dist/Taliron "$@"
