#!/usr/bin/env bash
# Checks that every C and C++ file of the repository is laid out as
# .clang-format says; prints the offending places and fails otherwise.
# With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.c')
else
  mapfile -d '' files < <(find src tests tools bench \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0)
fi
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
fi
