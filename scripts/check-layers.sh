#!/usr/bin/env bash
# Fails when a file of src/ includes a header of a library its target does
# not link, or a core library links Qt Widgets (scripts/check_layers.py).
#   check-layers.sh [ROOT]
set -euo pipefail
exec python3 "$(dirname "$0")/check_layers.py" "$@"
