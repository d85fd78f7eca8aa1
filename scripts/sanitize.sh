#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs the whole test suite there. It takes longer than
# the CI run may, so it is run by hand (extra arguments go to ctest).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if [ ! -f build-asan/CMakeCache.txt ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALIRON_SANITIZE=ON \
    -DTALIRON_BUILD_BENCH=OFF "${launcher[@]}"
fi
cmake --build build-asan -j "${JOBS:-$(nproc)}"
# The leak checker is off unless LEAKS=1: its tracer dies (SIGSEGV) walking
# the embedded database engine's threads at exit, and libxml2 keeps caches
# for the life of the process. Address errors and undefined behaviour are
# checked either way.
export ASAN_OPTIONS="detect_leaks=${LEAKS:-0}"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-asan
ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
