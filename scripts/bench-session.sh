#!/usr/bin/env bash
# Session benchmark of Kalvane (a measurement with figures to read, not a test: it fails only
# when it cannot build or run at all).
#
#   scripts/bench-session.sh [seconds]        (default 60 s of a followed session)
#
# What it measures, with bench/session/session_bench.exe on a virtual screen under Wine: the
# processor time of kalvane.exe (its threads' kernel + user time) as a share of one core,
#   - while no session is asked for, for a quarter of the time: nothing should run at all;
#   - while it follows a session for the given time: the stand-in server (tests/standins/vncstub as
#     WinVNC.exe) holds a real connection to a loopback listener of the bench, and kalvane.exe
#     reads the TCP table and moves the clock once a second. Goal: at most 0.5 % of one core.
# wineserver's time over each phase is shown beside (Wine runs part of every TCP table read and
# message call there; it serves every program of the prefix, the bench's own polling included).
#
# The 64-bit build is what runs (see scripts/bench-startup.sh).
#
# Environment: KALVANE_BENCH_PREFIX  an existing 64-bit Wine prefix to use (else a temporary
#                                    one is made, ~3 minutes); its wineserver is stopped at the end
#              KALVANE_BUILD_ROOT    where the preset builds go (default: build/, as the presets)
#              KALVANE_JOBS          parallel build jobs (default 2)
# It starts its own Xvfb, and stops everything it started when it ends, however it ends.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=lib/wine-session.sh
source scripts/lib/wine-session.sh

seconds=${1:-60}
build_root=${KALVANE_BUILD_ROOT:-$root/build}
build="$build_root/win64"

kv_stop_session_on_exit
kv_bench_with_stand_in "$build" session_bench

kv_log "running the benchmark ($seconds s of a followed session)"
"$KV_WINE64" "$build/bench/session/session_bench.exe" \
  "$(kv_windows_path "$build/app/kalvane.exe")" "$(kv_windows_path "$KV_BENCH_STUB")" "$seconds" \
  ${KV_BENCH_SERVER_PID:+"$KV_BENCH_SERVER_PID"}
