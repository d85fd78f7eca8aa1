#!/usr/bin/env bash
# lintian finds no error in the package; its warnings are shown. Skipped
# (77) without lintian.
#   lintian-test.sh PACKAGE
set -uo pipefail
command -v lintian >/dev/null || { echo "lintian is not installed: skipped"; exit 77; }
lintian --fail-on error --display-info "$1"
