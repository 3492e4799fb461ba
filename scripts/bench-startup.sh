#!/usr/bin/env bash
# Start-up benchmark of Kalvane (a measurement with figures to read, not a test: it fails only
# when it cannot build or run at all).
#
#   scripts/bench-startup.sh [runs]        (default 10 runs of each program)
#
# What it measures, with bench/startup/startup_bench.exe on a virtual screen under Wine:
#   - start to window: from just before CreateProcess until a visible top-level window of the
#     new process exists: kalvane.exe's main window (class TForm1, shown after its whole
#     start-up sequence), and the window of bench/startup/minimal_window.exe, a bare Win32
#     window of the same size compiled and linked the same way. Both start from a fresh program
#     folder with its 32 and 64 server folders, in turns, after one uncounted warm-up start
#     each; the medians and their ratio kalvane / minimal are reported (goal: at most 1.3).
#   - peak working set of each process 300 ms after its window is shown, and the difference
#     (goal: kalvane at most 4 MB above the minimal program). Under Wine both figures include
#     Wine's own libraries, which is the same for both: read the difference, not the totals.
#   - the same two figures for bench/startup/floor_window.exe, the floor: the minimal window
#     with kalvane.exe's manifest and system DLLs (common controls 6, shell32, wsock32,
#     msimg32) and the system calls that the start must make before its window shows (version
#     record, UltraVNC.ini, process snapshot, "-run", host lookup, directory and qorvel.ini
#     reads), but no controls. What lies between the floor and kalvane is Kalvane's own: its
#     window, controls and pictures; what lies below the floor no program doing this start can
#     save.
#   - the size of build/win32/app/kalvane.exe, the 32-bit program customers get (at most 1.5 MB).
#
# Why the 64-bit build is timed: the 32-bit program is built (preset win32-release) and its size
# reported, but machines such as ours cannot execute 32-bit x86 code natively; 32-bit Wine runs
# there only through emulation, which takes minutes per start and would measure the emulator.
# The same sources built for x86_64 (preset win64-test) run natively under wine64, and the
# minimal program is built and run the same way, so the ratio compares like with like.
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

runs=${1:-10}
build_root=${KALVANE_BUILD_ROOT:-$root/build}
win64="$build_root/win64"
win32="$build_root/win32"

kv_stop_session_on_exit

# The prefix gets ready while the programs build.
kv_bench_prefix_begin

kv_build win64-test "$win64" kalvane minimal_window floor_window startup_bench
kv_build win32-release "$win32" kalvane

kv_bench_prefix_ready
kv_start_xvfb

kv_log "running the benchmark ($runs runs of each program)"
"$KV_WINE64" "$win64/bench/startup/startup_bench.exe" \
  "$(kv_windows_path "$win64/app/kalvane.exe")" \
  "$(kv_windows_path "$win64/bench/startup/minimal_window.exe")" \
  "$(kv_windows_path "$win64/bench/startup/floor_window.exe")" "$runs"

size=$(stat -c %s "$win32/app/kalvane.exe")
echo
printf 'size of the 32-bit kalvane.exe (%s): %d bytes, %.2f MB (goal: at most 1.5 MB)\n' \
  "${win32#"$root"/}/app/kalvane.exe" "$size" "$(awk -v b="$size" 'BEGIN { print b / 1048576 }')"
