#!/usr/bin/env bash
# Start-up benchmark of Kalvane (a measurement with figures to read, not a test: it fails only
# when it cannot build or run at all).
#
#   scripts/bench-startup.sh [runs]        (default 10 runs of each program)
#
# What it measures, with bench/startup/startup_bench.exe on a virtual screen under Wine:
#   - start to window: from just before CreateProcess until a visible top-level window of the new
#     process exists (asked every millisecond): kalvane.exe's main window (class TForm1, shown
#     after its whole start-up sequence), and the window of bench/startup/minimal_window.exe, a
#     bare Win32 window of the same size compiled and linked the same way. Both start from a fresh
#     program folder with its 32 and 64 server folders, each holding a server that ends at once
#     (bench/startup/quiet_server.cpp), in turns, after one uncounted warm-up start each; the
#     medians are reported.
#   - peak working set of each process 300 ms after its window is shown. Under Wine the figures
#     include Wine's own libraries, which is the same for all: read the differences, not the
#     totals.
#   - the same two figures for bench/startup/floor_window.exe, the floor: the minimal window
#     with kalvane.exe's manifest and system DLLs (common controls 6, shell32, ws2_32) and
#     the system calls that the start must make before its window shows (version
#     record, UltraVNC.ini, process snapshot, "-run", host lookup, directory and qorvel.ini
#     reads), but no controls. What lies between the floor and kalvane is Kalvane's own: its
#     window, controls and pictures; what lies below the floor no program doing this start can
#     save. Goals: kalvane / floor at most 1.10, kalvane - floor at most 1 MB.
#   - the same two figures for bench/startup/controls_floor.exe: the floor plus the standard
#     controls of Windows that kalvane.exe's window shows (bench/common/StandardControls.h: the
#     tab control, the first page's list and check box, the log group, its text box and its two
#     buttons), so that Kalvane's own part splits into what those controls cost any program
#     that shows them and what Kalvane's panels, labels, logo, image buttons and layout add.
#   - the size of build/win32/app/kalvane.exe, the 32-bit program customers get (at most 0.6 MB,
#     which scripts/check-exe.sh enforces).
#
# Which build is timed: the same sources built for x86_64 (preset win64-test) run natively
# under wine64, and the minimal and floor programs are built and run the same way, so the
# ratios compare like with like. Where this machine runs 32-bit x86 code itself, the customer's
# 32-bit kalvane.exe (preset win32-release) is timed as well, against 32-bit minimal and floor
# programs (preset win32-test): under WOW64 in the 64-bit prefix, and in a 32-bit prefix.
# Elsewhere (a kernel that hands 32-bit code to an emulator, where a start takes minutes and
# would time the emulator) it says so in one line.
#
# Environment: KALVANE_BENCH_PREFIX  an existing 64-bit Wine prefix to use (else a temporary
#                                    one is made, ~3 minutes); its wineserver is stopped at the end
#              KALVANE_BENCH_BASELINE  another 64-bit kalvane.exe (the build before a change),
#                                    started in the same turns as the others and compared with
#                                    this tree's; only the 64-bit configuration runs then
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

kv_build win64-test "$win64" kalvane minimal_window floor_window controls_floor startup_bench
kv_build win32-release "$win32" kalvane

native32=0
if kv_native_32bit; then
  native32=1
  win32test="$build_root/win32-test"
  kv_build win32-test "$win32test" minimal_window floor_window controls_floor startup_bench
fi

kv_bench_prefix_ready
kv_start_xvfb

# bench LOADER BENCH_BUILD KALVANE_EXE: the benchmark program of BENCH_BUILD, with its minimal
# and floor programs, against KALVANE_EXE.
bench() {
  "$1" "$2/bench/startup/startup_bench.exe" "$(kv_windows_path "$3")" \
    "$(kv_windows_path "$2/bench/startup/minimal_window.exe")" \
    "$(kv_windows_path "$2/bench/startup/floor_window.exe")" \
    "$(kv_windows_path "$2/bench/startup/controls_floor.exe")" "$runs" "${@:4}"
}

baseline=${KALVANE_BENCH_BASELINE:-}
kv_log "running the benchmark ($runs runs of each program): 64-bit build, 64-bit prefix"
if [ -n "$baseline" ]; then
  bench "$KV_WINE64" "$win64" "$win64/app/kalvane.exe" "$(kv_windows_path "$baseline")"
else
  bench "$KV_WINE64" "$win64" "$win64/app/kalvane.exe"
fi

echo
if [ -n "$baseline" ]; then
  echo "32-bit kalvane.exe not timed: a comparison with a baseline build times the 64-bit build only"
elif [ "$native32" = 1 ]; then
  kv_log "the 32-bit kalvane.exe under WOW64, in the 64-bit prefix"
  bench "$KV_WINE64" "$win32test" "$win32/app/kalvane.exe"
  kv_log "the 32-bit kalvane.exe in a 32-bit prefix (made now)"
  # The 64-bit prefix is done with: its server stops here, as a prefix of the caller is not
  # among those that the session stops; the 32-bit prefix is a temporary one.
  "$KV_WINESERVER" -k 2>/dev/null || true
  KV_PREFIX_IS_TEMP=1
  kv_begin_prefix "$(mktemp -d /tmp/kalvane-bench-wp32.XXXXXX)" /dev/null win32
  kv_finish_prefix
  bench "$KV_WINE32" "$win32test" "$win32/app/kalvane.exe"
else
  echo "32-bit kalvane.exe not timed: this machine runs 32-bit x86 code only through an emulator, which would time the emulator, not the program"
fi

size=$(stat -c %s "$win32/app/kalvane.exe")
echo
printf 'size of the 32-bit kalvane.exe (%s): %d bytes, %.2f MB (goal: at most 0.6 MB)\n' \
  "${win32#"$root"/}/app/kalvane.exe" "$size" "$(awk -v b="$size" 'BEGIN { print b / 1048576 }')"
