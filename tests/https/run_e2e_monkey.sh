#!/usr/bin/env bash
# Runs the monkey test (e2e_monkey_test) against the HTTPS test server, with the test certificate
# authority trusted inside PREFIX only, and stops the server whatever happens. DISPLAY must name
# a screen. The server listens on 127.0.0.1:47443 (the port of the settings' DirectoryUrl) when
# KALVANE_EXE names the program to drive; the test build's own kalvane.exe takes the address from
# KALVANE_TEST_DIRECTORY_URL, so without KALVANE_EXE a free port is used and the shared one stays
# free for a long run.
# Usage: run_e2e_monkey.sh BUILD_DIR PREFIX [gtest arguments...]
#   KALVANE_MONKEY_EVENTS (default 300) and KALVANE_MONKEY_SEED (default: from the clock) choose
#   the stream; KALVANE_WINE names the loader as for run_e2e_update.sh.
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/https-server.sh
source "$here/../../scripts/lib/https-server.sh"
kv_https_runner_begin e2e-monkey "$@"
shift 2
kv_more_cleanup() { kv_https_runner_cleanup; }
port=0
if [ -n "${KALVANE_EXE:-}" ]; then port=47443; fi

if ! kv_https_runner_serve 300 --port $port; then
    echo "run_e2e_monkey: the HTTPS test server did not start on 127.0.0.1:$port" >&2
    exit 1
fi
if [ -z "${KALVANE_EXE:-}" ]; then
    read -r port <"$work/ports"
    KALVANE_TEST_DIRECTORY_URL="https://localhost:$port/_media/download/kalvane.ini"
    export KALVANE_TEST_DIRECTORY_URL
fi
KALVANE_TEST_SCENARIO=$(kv_windows_path "$work/scenario.json")
export KALVANE_TEST_SCENARIO
WINEDEBUG=-all WINEPREFIX="$prefix" "$wine" "$build/tests/e2e/e2e_monkey_test.exe" "$@"
