#!/usr/bin/env bash
# Saves a PNG of each shell window and of the print windows under a virtual X display, for reviewing
# the look. Not a test. Usage: scripts/screenshots.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}"
fi
cmake --build build --target taliron-screenshots -j2
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x800x24" build/tests/bin/taliron-screenshots "$out"
# The print windows and the receipt: PNGs and upo.pdf in the same folder.
cmake --build build --target taliron-printing-screenshots -j2
xvfb-run -a -s "-screen 0 1280x800x24" build/tests/bin/taliron-printing-screenshots "$out"
