#!/usr/bin/env bash
# Watchdog benchmark of Kalvane (a measurement with figures to read, not a test: it fails only
# when it cannot build or run at all).
#
#   scripts/bench-watchdog.sh [scan runs]        (default 21 runs of each snapshot)
#
# What it measures, with bench/watchdog/watchdog_bench.exe on a virtual screen under Wine:
#   - the processor time of kalvane.exe while it closes with a server stand-in
#     (tests/standins/vncstub as WinVNC.exe) that ignores "-kill": about 5 s of polling passes, then the forced termination
#     and its 2000 ms wait. Its kernel + user time, read from the bench program, as a fraction
#     of the wall time of the close; goal: at most 2 % of one processor. (Wine reports no
#     process times for another process, so the bench adds up the times of kalvane.exe's
#     threads, which Wine does report, sampled until the process ends.) For
#     comparison, the bench program's own thread polling the message queue without sleeping
#     for 2 s. Under Wine part of each message call is done by wineserver, which no Windows
#     process is charged for: the script hands the bench wineserver's Unix pid, and its time
#     over both phases is shown beside (it serves every program of the prefix).
#   - the time of one scan (SnapshotVncProcesses of watchdog/ProcessScan.h) with 50 stand-in
#     processes running: the processes-only snapshot the program uses against the full
#     snapshot (TH32CS_SNAPALL: heap lists, processes, threads, modules); medians and their ratio.
#
# The 64-bit build is what runs: machines such as ours cannot execute 32-bit x86 code natively,
# and 32-bit Wine through emulation would measure the emulator (see scripts/bench-startup.sh).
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

runs=${1:-21}
build_root=${KALVANE_BUILD_ROOT:-$root/build}
build="$build_root/win64"

kv_stop_session_on_exit
# The prefix gets ready while the programs build.
kv_bench_with_stand_in "$build" watchdog_bench

kv_log "running the benchmark"
"$KV_WINE64" "$build/bench/watchdog/watchdog_bench.exe" \
  "$(kv_windows_path "$build/app/kalvane.exe")" "$(kv_windows_path "$KV_BENCH_STUB")" "$runs" \
  ${KV_BENCH_SERVER_PID:+"$KV_BENCH_SERVER_PID"}
