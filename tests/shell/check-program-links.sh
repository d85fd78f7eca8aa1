#!/usr/bin/env bash
# The program's own file loads only what its first window needs: the
# database, XML, network and printing users come with the view module
# after the window shows. A library here that the frame does not need
# slows every start.
set -euo pipefail
bin="$1"
needed=$(readelf -d "$bin/Taliron" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
status=0
for lib in libfbclient libQt6Sql libxml2 libxslt libexslt libcurl libQt6Network libssl libcrypto libzip; do
  if grep -q "^$lib\." <<<"$needed"; then
    echo "Taliron loads $lib at start"
    status=1
  fi
done
module=$(readelf -d "$bin/libTalironViews.so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
grep -q '^libfbclient\.' <<<"$module" || { echo "the view module does not bring the database client"; status=1; }
exit $status
