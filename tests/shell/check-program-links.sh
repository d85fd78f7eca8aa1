#!/usr/bin/env bash
# The program's files load only what its first window needs: the database,
# XML and network libraries come with the view module after the window
# shows (a library here that the frame does not need slows every start).
# The frame and the kit live once, in libTalironFrame.so: a second copy in
# the module would be a second set of program-wide objects.
set -euo pipefail
bin="$1"
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
status=0
for file in Taliron libTalironFrame.so; do
  for lib in libfbclient libQt6Sql libxml2 libxslt libexslt libcurl libQt6Network libssl libcrypto libzip; do
    if needed "$bin/$file" | grep -q "^$lib\."; then
      echo "$file loads $lib at start"
      status=1
    fi
  done
done
module="$bin/libTalironViews.so"
needed "$module" | grep -q '^libfbclient\.' || { echo "the view module does not bring the database client"; status=1; }
needed "$module" | grep -q '^libTalironFrame\.so$' || { echo "the view module does not use the frame's library"; status=1; }
# Symbols both define (vague linkage, weak or unique, aside).
strong() { nm -D --defined-only "$1" | awk '$2 ~ /^[TDBR]$/ && $3 !~ /^(__bss_start|_edata|_end)$/ {print $3}' | sort -u; }
both=$(comm -12 <(strong "$bin/libTalironFrame.so") <(strong "$module"))
if [ -n "$both" ]; then
  echo "the view module has its own copy of the frame's:"
  echo "$both" | head -20 | c++filt
  status=1
fi
exit $status
