#!/usr/bin/env bash
# The subsystems do not know the window: no file of watchdog/, vnc/ or directory/ includes the
# window layer (ui/, controls/) or the main window's unit (app/). And the controls do not know
# the form: no control file includes ui/Form.h (they ask their host, and reach the error boundary
# through ui/Guard.h). What ships (the program and tools/) includes nothing of tests/, the stand-ins
# of tests/standins included. Prints each include that breaks a rule and exits non-zero.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]'
status=0

found=$(grep -nE "${include}(ui|controls|app)/" \
  -r --include='*.h' --include='*.cpp' watchdog vnc directory)
if [ -n "$found" ]; then
  echo "watchdog/, vnc/ and directory/ must not include the window layer:" >&2
  echo "$found" >&2
  status=1
fi

found=$(grep -nE "${include}ui/Form\.h" ui/Control.* ui/LeafControls.* ui/Containers.* \
  ui/Accessible.* -r --include='*.h' --include='*.cpp' controls)
if [ -n "$found" ]; then
  echo "the controls (ui/Control, ui/LeafControls, ui/Containers, controls/) must not include ui/Form.h:" >&2
  echo "$found" >&2
  status=1
fi

found=$(grep -nE "${include}tests/" -r --include='*.h' --include='*.cpp' \
  app ui controls platform vnc directory watchdog resources tools)
if [ -n "$found" ]; then
  echo "what ships (the program, tools/) must not include test code or test equipment (tests/):" >&2
  echo "$found" >&2
  status=1
fi

[ "$status" = 0 ] &&
  echo "layers: watchdog/, vnc/ and directory/ include nothing of ui/, controls/ or app/; no control includes ui/Form.h; nothing that ships includes tests/"
exit "$status"
