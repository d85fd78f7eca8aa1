#!/usr/bin/env bash
# The desktop entry and the AppStream metadata pass their validators, and
# the package's changelog names the project's version. Skipped (77) when a
# validator is not installed.
#   metadata-test.sh PACKAGE_SOURCES VERSION
set -uo pipefail
dir=$1
version=$2
for tool in desktop-file-validate appstreamcli; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
rc=0
desktop-file-validate "$dir"/*.desktop || rc=1
appstreamcli validate --no-net "$dir"/*.metainfo.xml || rc=1
head -n1 "$dir/changelog" | grep -qF "taliron ($version)" ||
  { echo "FAIL: data/package/changelog does not begin with version $version"; rc=1; }
grep -qF "<release version=\"$version\"" "$dir"/*.metainfo.xml ||
  { echo "FAIL: the metainfo lists no release $version"; rc=1; }
exit $rc
