#!/bin/sh
# Runs the end-to-end tests of the directory update (e2e_update_test) against a real HTTPS
# server: makes a test certificate authority, trusts it inside PREFIX only (trustca.exe),
# serves with server.py on 127.0.0.1:47443 (the port of the test build's DirectoryUrl), runs
# the tests with KALVANE_TEST_SCENARIO naming the file in which they tell the server how to
# answer, and stops the server whatever happens. The program under test needs a screen:
# DISPLAY must name one (scripts/test.sh starts Xvfb).
# Usage: run_e2e_update.sh BUILD_DIR PREFIX [gtest arguments...]
#   BUILD_DIR: a Windows build (x86_64 or i686) with e2e_update_test and trustca; PREFIX: a Wine prefix
#   that runs it. KALVANE_WINE names the loader (default /usr/lib/wine/wine64; for an i686 build
#   /usr/lib/wine/wine, in a 32-bit or a 64-bit prefix).
#   KALVANE_KALVDIR names the Linux directory tool that signs the signed-directory tests' answers
#   (default: the host build beside BUILD_DIR); without one those tests are skipped.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=runner.sh
. "$here/runner.sh"
https_args "$@"
shift 2
port=47443

https_begin e2e-update
https_trust_ca
if ! https_start_server 300 --port $port; then
    echo "run_e2e_update: the HTTPS test server did not start on 127.0.0.1:$port" \
        "(is the port taken by another run or the demo?)" >&2
    exit 1
fi

KALVANE_TEST_SCENARIO=$(windows_path "$work/scenario.json")
export KALVANE_TEST_SCENARIO
# The signed-directory tests sign their answers with the Linux build's directory tool.
if [ -z "${KALVANE_KALVDIR:-}" ] && [ -x "$build/../host/tools/kalvdir/kalvdir" ]; then
    KALVANE_KALVDIR=$(cd "$build/../host/tools/kalvdir" && pwd)/kalvdir
fi
export KALVANE_KALVDIR=${KALVANE_KALVDIR:-}
status=0
WINEDEBUG=-all WINEPREFIX="$prefix" "$wine" "$build/tests/e2e/e2e_update_test.exe" "$@" ||
    status=$?
if [ $status -ne 0 ] && [ -s "$work/requests.log" ]; then
    echo "run_e2e_update: requests the server saw:" >&2
    tail -n 40 "$work/requests.log" >&2
fi
exit $status
