#!/usr/bin/env bash
# The Debian package unpacked into a temporary root (dpkg -x) and run from
# there as a user would run it, with a temporary home folder: the commands,
# where the user's files go and who may read them, the settings for every
# user, and that nothing is written beside the program.
#   unpacked-package-test.sh PACKAGE_FOLDER SOURCE_DIR VERSION
set -euo pipefail
deb=$(ls "$1"/taliron_*.deb 2>/dev/null | head -n1 || true)
src=$2
version=$3
[ -n "$deb" ] || { echo "no package in $1"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
dpkg -x "$deb" "$root"
export HOME=$tmp/dom
mkdir -p "$HOME"
unset XDG_DATA_HOME XDG_CONFIG_HOME TALIRON_HOME
data=$HOME/.local/share/Taliron
config=$HOME/.config/Taliron
cli=$root/usr/bin/taliron-cli
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
mode() { stat -c %a "$1"; }
# No permission for anyone but the owner (and, for files, the group).
private_dir() { [ "$(mode "$1")" = 700 ] || fail "$1 has mode $(mode "$1"), not 700"; }
no_other() { [ $(( 0$(mode "$1") & 7 )) -eq 0 ] || fail "$1 has mode $(mode "$1"): others may read it"; }

find "$root" -printf '%P %s %T@\n' | sort >"$tmp/before"

# The commands on the PATH lead into the program's folder.
for c in taliron taliron-cli taliron-gateway-sim VivazizAZU; do
  [ -x "$root/usr/bin/$c" ] || fail "usr/bin/$c is missing"
  case $(readlink "$root/usr/bin/$c") in ../lib/taliron/*) ;; *) fail "usr/bin/$c does not lead into lib/taliron" ;; esac
done
exec_line=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root"/usr/share/applications/*.desktop)
[ -x "$root/usr/bin/$exec_line" ] || fail "the desktop entry starts $exec_line, which is not in usr/bin"
if ldd "$root"/usr/lib/taliron/* 2>/dev/null | grep -q "not found"; then
  fail "a library is not found: $(ldd "$root"/usr/lib/taliron/* 2>&1 | grep 'not found' | sort -u | head -n3)"
fi

out=$("$cli" --version) || fail "taliron-cli --version failed"
[ "$out" = "taliron-cli $version" ] || fail "taliron-cli --version says '$out'"

# The first command makes the user's folders, owner-only, and the database there.
"$cli" initdb >"$tmp/out" 2>&1 || fail "initdb: $(cat "$tmp/out")"
grep -q "$data/TALIRON.GDB" "$tmp/out" || fail "initdb did not name $data/TALIRON.GDB: $(cat "$tmp/out")"
[ -f "$data/TALIRON.GDB" ] || fail "no database in $data"
for d in "$data" "$config" "$data/fb"; do
  [ -d "$d" ] && private_dir "$d" || fail "$d was not made"
done
no_other "$data/TALIRON.GDB"
"$cli" db-check >"$tmp/out" 2>&1 || fail "db-check (the schema upgrade from usr/share/taliron/sql): $(cat "$tmp/out")"

# validate reads the schemas from usr/share/taliron/xsd.
"$cli" validate "$src/tests/fixtures/jpkxml/v3-jan.xml" >"$tmp/out" 2>&1 ||
  fail "a valid file was refused: $(cat "$tmp/out")"
printf '<JPK xmlns="http://jpk.mf.gov.pl/wzor/2017/11/13/1113/"><Naglowek/></JPK>\n' >"$tmp/zly.xml"
rc=0
"$cli" validate "$tmp/zly.xml" >"$tmp/out" 2>&1 || rc=$?
[ $rc -eq 1 ] || fail "an invalid file gave exit code $rc: $(cat "$tmp/out")"

# The Ministry's certificates come from usr/share/taliron.
"$cli" certs >"$tmp/out" 2>&1 || true
grep -qF "$root/usr/share/taliron/rsa.pem (dostarczony z programem, używany)" "$tmp/out" ||
  fail "certs did not use the shipped production certificate: $(cat "$tmp/out")"

# Settings for every user: the unpacked root's etc/taliron/taliron.ini.
cp -p "$root/etc/taliron/taliron.ini" "$tmp/taliron.ini"
printf '[Baza]\nPlik=%s\n' "$tmp/wspolna/TALIRON.GDB" >>"$root/etc/taliron/taliron.ini"
mkdir -p "$tmp/wspolna"
"$cli" initdb >"$tmp/out" 2>&1 || fail "initdb with the settings for every user: $(cat "$tmp/out")"
[ -f "$tmp/wspolna/TALIRON.GDB" ] || fail "etc/taliron/taliron.ini was not read: $(cat "$tmp/out")"
cp -p "$tmp/taliron.ini" "$root/etc/taliron/taliron.ini"

# --home keeps a program folder's layout for the user's files.
"$cli" --home "$tmp/biuro" initdb >"$tmp/out" 2>&1 || fail "initdb --home: $(cat "$tmp/out")"
[ -f "$tmp/biuro/TALIRON.GDB" ] && [ -d "$tmp/biuro/ini" ] || fail "--home did not keep the folder's layout"

# The first start of the program itself (from the menu) makes the database:
# no initdb before it.
first=$tmp/pierwszy
mkdir -p "$first"
HOME=$first QT_QPA_PLATFORM=offscreen "$root/usr/bin/taliron" >"$tmp/gui" 2>&1 &
gui=$!
for _ in $(seq 100); do
  [ -f "$first/.local/share/Taliron/TALIRON.GDB" ] && break
  sleep 0.2
done
kill -TERM $gui 2>/dev/null || true
wait $gui 2>/dev/null || true
[ -f "$first/.local/share/Taliron/TALIRON.GDB" ] || fail "the first start made no database: $(cat "$tmp/gui")"
private_dir "$first/.local/share/Taliron"
private_dir "$first/.config/Taliron"

# Nothing was written beside the program.
find "$root" -printf '%P %s %T@\n' | sort >"$tmp/after"
if ! diff -q "$tmp/before" "$tmp/after" >/dev/null; then
  fail "files changed in the unpacked package: $(diff "$tmp/before" "$tmp/after" | head -n5)"
fi

[ $failures -eq 0 ] || exit 1
echo "the unpacked package runs; the user's files are in $HOME, owner-only"
