#!/usr/bin/env bash
# Paint benchmark of Kalvane (a measurement with figures to read, not a test: it fails only
# when it cannot build or run at all).
#
#   scripts/bench-paint.sh [repaints] [rounds]     (default 1000 repaints, 3 rounds)
#
# What it measures, with bench/paint/paint_bench.exe on a virtual screen under Wine:
#   - the time of full-window repaints of kalvane.exe's main window, each one the whole window
#     and all its controls invalidated and painted at once, and the same for
#     bench/paint/paint_floor.exe, the floor: a window of the same size with the same standard
#     controls of Windows (pages, lists, check boxes, the log group, its text box and buttons)
#     and none of Kalvane's own (panels, labels, logo, image buttons), built and linked as
#     kalvane.exe is. Medians of the rounds, and their ratio kalvane / floor.
#   - the GDI objects of each process before and after the repaints (GetGuiResources), which
#     must not grow: a paint makes no GDI object. Wine does not report them (its GetGuiResources
#     answers 0); the benchmark says so then.
# The 64-bit build runs natively under wine64, as in scripts/bench-startup.sh, which explains why.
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

repaints=${1:-1000}
rounds=${2:-3}
build_root=${KALVANE_BUILD_ROOT:-$root/build}
win64="$build_root/win64"

kv_stop_session_on_exit

# The prefix gets ready while the programs build.
kv_bench_prefix_begin

kv_build win64-test "$win64" kalvane paint_floor paint_bench

kv_bench_prefix_ready
kv_start_xvfb

kv_log "running the benchmark ($repaints repaints, $rounds rounds of each program)"
"$KV_WINE64" "$win64/bench/paint/paint_bench.exe" \
  "$(kv_windows_path "$win64/app/kalvane.exe")" \
  "$(kv_windows_path "$win64/bench/paint/paint_floor.exe")" "$repaints" "$rounds"
