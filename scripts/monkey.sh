#!/usr/bin/env bash
# A long monkey test of Kalvane: a seeded random stream of real input on the real window
# (tests/e2e/e2e_monkey_test.cpp), under Wine on a virtual screen of its own, against the HTTPS
# test server on a free port of 127.0.0.1.
#
#   scripts/monkey.sh [events] [seed]      (default 10000 events, a seed from the clock)
#
# The test prints its seed; a failure names the command that replays it. The 64-bit build
# (preset win64-test) is driven, in a fresh 64-bit prefix or in KALVANE_BENCH_PREFIX when set;
# it takes the directory's address from KALVANE_TEST_DIRECTORY_URL, so the shared port 47443
# stays free however long the run. It stops everything it started.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=lib/wine-session.sh
source scripts/lib/wine-session.sh

export KALVANE_MONKEY_EVENTS=${1:-10000}
[ $# -ge 2 ] && export KALVANE_MONKEY_SEED=$2
build="${KALVANE_BUILD_ROOT:-$root/build}/win64"
kv_stop_session_on_exit

# KALVANE_BENCH_PREFIX names an existing 64-bit prefix to use; else a temporary one is made.
kv_bench_prefix_begin
kv_build win64-test "$build" kalvane vncstub trustca e2e_monkey_test
kv_bench_prefix_ready
kv_prefix_unmanaged_windows
kv_start_xvfb
export KALVANE_WINE=$KV_WINE64
env -u KALVANE_EXE bash tests/https/run_e2e_monkey.sh "$build" "$WINEPREFIX"
