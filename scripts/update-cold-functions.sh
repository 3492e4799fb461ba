#!/usr/bin/env bash
# Makes cmake/cold-functions.ld again: the functions of our code that the start never runs,
# which the program's link puts after the rest of its code (cmake/cold-code.ld says why). Run it
# after changing what the start does, then the start-up benchmark (docs/benchmarks.md).
#
#   scripts/update-cold-functions.sh
#
# For the 64-bit build that the start-up benchmark times (preset win64-test) and the 32-bit
# program customers get (preset win32-release):
#   1. the program as its preset builds it, whose link map names each function's section;
#   2. the same sources built again beside it (DIR-trace) with -finstrument-functions and
#      bench/startup/function_trace.cpp, which writes down every function that a start enters;
#   3. two starts of that build under Wine, in the 64-bit prefix: from a bare program folder with
#      its two server folders, as the start-up benchmark starts it, and from an installed one (a
#      directory of three technicians and the host application's qorvel.ini);
#   4. cmake/cold-functions.ld: every function section of our code that neither start of either
#      build entered (scripts/cold_functions.py).
# It needs a machine that runs 32-bit x86 code itself, and says so and stops elsewhere.
#
# Environment: KALVANE_BENCH_PREFIX, KALVANE_BUILD_ROOT and KALVANE_JOBS, as for the benchmarks.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=lib/wine-session.sh
source scripts/lib/wine-session.sh

build_root=${KALVANE_BUILD_ROOT:-$root/build}
work=$(mktemp -d /tmp/kalvane-cold-functions.XXXXXX)
kv_more_cleanup() { rm -rf "$work"; }
kv_stop_session_on_exit

if ! kv_native_32bit; then
  echo "this machine runs 32-bit x86 code only through an emulator (or not at all): the 32-bit" \
    "program's starts cannot be traced here, and cmake/cold-functions.ld stays as it is" >&2
  exit 1
fi

kv_bench_prefix_begin

# trace_build PRESET DIR COMPILER: the program of PRESET in DIR, and its traced build in DIR-trace.
trace_build() {
  local preset=$1 dir=$2 compiler=$3
  kv_build "$preset" "$dir" kalvane
  mkdir -p "$dir-trace"
  "$compiler" -O2 -c bench/startup/function_trace.cpp -o "$dir-trace/function_trace.obj"
  kv_log "building the traced kalvane ($preset, $dir-trace)"
  cmake --preset "$preset" -B "$dir-trace" -DCMAKE_CXX_FLAGS=-finstrument-functions \
    "-DCMAKE_EXE_LINKER_FLAGS=$dir-trace/function_trace.obj" >/dev/null
  cmake --build "$dir-trace" -j "${KALVANE_JOBS:-2}" --target kalvane
}

trace_build win64-test "$build_root/win64" x86_64-w64-mingw32-g++-posix
trace_build win32-release "$build_root/win32" i686-w64-mingw32-g++-posix
kv_build win64-test "$build_root/win64" quiet_server
server="$build_root/win64/bench/startup/quiet_server.exe"

kv_bench_prefix_ready
kv_start_xvfb

# traced_start EXE FOLDER OUT: a start of EXE from FOLDER (made ready beforehand), its list of
# functions entered copied to OUT.
traced_start() {
  local exe=$1 folder=$2 out=$3
  cp "$exe" "$folder/kalvane.exe"
  mkdir -p "$folder/32" "$folder/64"
  cp "$server" "$folder/32/WinVNC.exe"
  cp "$server" "$folder/64/WinVNC.exe"
  kv_log "a traced start of $exe from $folder"
  (cd "$folder" && exec "$KV_WINE64" ./kalvane.exe) >/dev/null 2>&1 &
  local pid=$! i
  for ((i = 0; i < 600; i++)); do
    [ -s "$folder/functions-entered.txt" ] && break
    sleep 0.1
  done
  "$KV_WINE64" taskkill /f /im kalvane.exe >/dev/null 2>&1 || true
  wait "$pid" || true
  [ -s "$folder/functions-entered.txt" ] || { echo "$exe wrote no functions-entered.txt" >&2; return 1; }
  cp "$folder/functions-entered.txt" "$out"
}

technicians="$work/technicians.txt"
printf 'Alice Martin=127.0.0.1\nBruno Lefèvre=127.0.0.1:5501\nChloé Bernard=localhost::5500\n' \
  >"$technicians"
kv_build host "$build_root/host" kalvdir

builds=()
for dir in "$build_root/win64" "$build_root/win32"; do
  name=$(basename "$dir")
  mkdir -p "$work/$name-bare" "$work/$name-installed/program"
  traced_start "$dir-trace/app/kalvane.exe" "$work/$name-bare" "$work/$name-bare.txt"
  "$build_root/host/tools/kalvdir/kalvdir" make "$technicians" "$work/$name-installed/program/kalvane.ini"
  printf '[identification]\r\nent_ref=000\r\n' >"$work/$name-installed/qorvel.ini"
  traced_start "$dir-trace/app/kalvane.exe" "$work/$name-installed/program" "$work/$name-installed.txt"
  builds+=(--build "$dir-trace/app/kalvane.map" "$dir/app/kalvane.map" "$work/$name-bare.txt"
    "$work/$name-installed.txt")
done

python3 scripts/cold_functions.py cmake/cold-functions.ld "${builds[@]}"
