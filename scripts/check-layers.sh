#!/usr/bin/env bash
# The subsystems do not know the window: no file of watchdog/, vnc/ or directory/ includes the
# window layer (ui/, controls/) or the main window's unit (app/). Prints each include that does
# and exits non-zero.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1

found=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](ui|controls|app)/' \
  -r --include='*.h' --include='*.cpp' watchdog vnc directory)
if [ -n "$found" ]; then
  echo "watchdog/, vnc/ and directory/ must not include the window layer:" >&2
  echo "$found" >&2
  exit 1
fi
echo "layers: watchdog/, vnc/ and directory/ include nothing of ui/, controls/ or app/"
