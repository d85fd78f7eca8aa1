#!/usr/bin/env bash
# scripts/check-layers.sh passes on the tree and fails on copies with one
# deliberate violation each.
set -euo pipefail
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check="$top/scripts/check-layers.sh"

"$check" "$top" || { echo "the tree itself fails"; exit 1; }

fresh() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  cp -r "$top/src" "$work/tree/src"
}
expect_failure() {
  local what=$1 pattern=$2 out
  if out=$("$check" "$work/tree" 2>&1); then
    echo "not caught: $what"
    exit 1
  fi
  grep -q -- "$pattern" <<<"$out" || { echo "caught without naming it: $what"; echo "$out"; exit 1; }
}

fresh
sed -i '1a #include "uikit/Dialogs.h"' "$work/tree/src/store/dmJPK.cpp"
expect_failure "a core file including a window library" "src/store/dmJPK.cpp:2: includes uikit/Dialogs.h"

fresh
sed -i '1a #include "submission/GetUPO.h"' "$work/tree/src/merge/GroupCheck.cpp"
expect_failure "a core library including a core it does not link" "src/merge/GroupCheck.cpp:2"

fresh
sed -i 's/target_link_libraries(tal_store PUBLIC tal_shellcore/target_link_libraries(tal_store PUBLIC tal_shellcore Qt6::Widgets/' \
  "$work/tree/src/store/CMakeLists.txt"
expect_failure "a core library linking Qt Widgets" "core library tal_store links Qt6::Widgets"
expect_failure "what links it inherits Widgets" "core library tal_documents links Qt6::Widgets"

fresh
echo "int stray;" >"$work/tree/src/jpkxml/Stray.cpp"
expect_failure "a file no target names" "src/jpkxml/Stray.cpp: no target"
echo "check-layers catches every violation"
