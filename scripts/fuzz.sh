#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for a bounded
# time on a corpus that grows from the test fixtures, with inputs up to
# 16 MiB (a text past the readers' limit needs megabytes; the validator's
# targets also expand "!N ...@x" inputs to such a text). Prints the
# executions and coverage of each target; a find leaves its input as
# build-fuzz/fuzz/crash-TARGET-*.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --fuzz
seconds=${1:-60}
shift || true

if [ ! -f build-fuzz/CMakeCache.txt ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTALIRON_FUZZ=ON \
    -DTALIRON_BUILD_TESTS=OFF -DTALIRON_BUILD_BENCH=OFF "${launcher[@]}"
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  cmake --build build-fuzz --target help | sed -n 's/^\(fuzz_[a-z_]*\):.*/\1/p' | grep -v _autogen > build-fuzz/targets.txt
  mapfile -t targets < build-fuzz/targets.txt
fi
cmake --build build-fuzz -j "${JOBS:-2}" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
# The inputs go through files: a memory file system keeps that fast.
if [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
status=0
for t in "${targets[@]}"; do
  corpus=build-fuzz/fuzz/corpus/$t
  mkdir -p "$corpus"
  IFS=';' read -ra seeds < "build-fuzz/fuzz/$t.seeds" || true # no newline at its end
  log=build-fuzz/fuzz/$t.log
  rc=0
  leaks=1
  # The loader runs the embedded database engine, whose threads the leak
  # checker's tracer cannot walk (it dies with SIGSEGV, not a finding).
  if [ "$t" = fuzz_loader ]; then leaks=0; fi
  # libxml2 2.9 leaks the matcher of a unique constraint (72 bytes) when a
  # file ends inside the element that has it, which the schema check meets
  # in every cut-short JPK file; its frames have no names to suppress it by.
  if [ "$t" = fuzz_validator ] || [ "$t" = fuzz_merge_stream ]; then leaks=0; fi
  ASAN_OPTIONS="detect_leaks=$leaks" "build-fuzz/fuzz/$t" -detect_leaks=$leaks -max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=4096 -max_len=16777216 \
    -artifact_prefix="build-fuzz/fuzz/crash-$t-" "$corpus" "${seeds[@]}" > "$log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cover=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
  printf '%-22s %10s executions  %-10s exit %s\n' "$t" "${runs:-?}" "$cover" "$rc"
  [ "$rc" -eq 0 ] || status=1
done
exit $status
