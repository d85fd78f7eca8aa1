#!/usr/bin/env bash
# Saves a PNG of each window (shell, merge view and its companions, companies and the list windows,
# printing, the send view) under a virtual X display, for reviewing the look. Not a test.
# Usage: scripts/screenshots.sh [OUTPUT_DIR]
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
# The merge view, its file browser and companions; the company view and the list windows.
cmake --build build --target taliron-merge-screenshots taliron-companies-show -j2
xvfb-run -a -s "-screen 0 1280x800x24" build/tests/bin/taliron-merge-screenshots "$out"
xvfb-run -a -s "-screen 0 1280x800x24" build/tests/bin/taliron-companies-show "$out"
# The send view with a few documents, the receipt window and its print options.
cmake --build build --target taliron-wysylka-screenshots -j2
xvfb-run -a -s "-screen 0 1680x1050x24" build/tests/bin/taliron-wysylka-screenshots "$out"
