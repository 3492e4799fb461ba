#!/usr/bin/env bash
# Directory update benchmark of Kalvane (a measurement with figures to read, not a test: it
# fails only when it cannot build or run at all).
#
#   scripts/bench-update.sh [runs] [technicians]     (default 5 runs, 10000 technicians)
#
# What it measures, with bench/update/update_bench.exe driving the real kalvane.exe on a
# virtual screen under Wine, against tests/https/server.py on 127.0.0.1:47443 (the example
# settings' DirectoryUrl) with a test certificate authority trusted in the benchmark's prefix:
#   - the directory update of a directory of that many technicians: the click on "Récupérer
#     liste à jour" until the confirmation shows (download and decoding), and "&Oui" until the
#     closing line "Mise à jour du INI terminé!" (save of the pane and reload of the list); the
#     time the confirmation waits for its answer is not counted. Wall time of each part and
#     their sum, medians over the runs after one warm-up run. The second part holds a wait
#     that is not Kalvane's: with no window manager on the virtual screen, Wine waits 2 s for
#     the closed confirmation to be withdrawn before the program goes on (Wine logs it as
#     "wait_for_withdrawn_state ... wait timed out"); the save and the reload take milliseconds.
#   - the program's peak working set after its start and after the update (the update's cost
#     is the difference; under Wine both include Wine's own libraries).
#   - the time from process start to the shown window with that directory as kalvane.ini
#     against an empty kalvane.ini, alternating, after one warm-up start: the difference is the
#     cost of loading the list at start.
#
# Why the 64-bit build is timed: this machine kind runs 32-bit x86 code only through emulation;
# the same sources built for x86_64 (preset win64-test) run natively under wine64.
#
# Environment: KALVANE_BENCH_PREFIX  an existing 64-bit Wine prefix to use (else a temporary
#                                    one is made, ~3 minutes); the test authority is added to
#                                    its trusted roots
#              KALVANE_BUILD_ROOT    where the preset builds go (default: build/, as the presets)
#              KALVANE_JOBS          parallel build jobs (default 2)
# It starts its own Xvfb and HTTPS server, and stops everything it started when it ends,
# however it ends. Port 47443 must be free (the demo uses it too).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=lib/https-server.sh
source scripts/lib/https-server.sh

runs=${1:-5}
technicians=${2:-10000}
build_root=${KALVANE_BUILD_ROOT:-$root/build}
win64="$build_root/win64"
work=$(mktemp -d /tmp/kalvane-bench-update.XXXXXX)

kv_more_cleanup() {
  kv_demo_https_stop
  rm -rf "$work"
}
kv_stop_session_on_exit

kv_bench_prefix_begin

kv_build win64-test "$win64" kalvane trustca update_bench

kv_bench_prefix_ready
kv_start_xvfb

# The directory: one section "techniciens" with that many names and scrambled-looking values.
directory="$work/kalvane.ini"
python3 bench/update/make_directory.py "$technicians" "$directory"
kv_log "directory of $technicians technicians: $(stat -c %s "$directory") bytes"

KV_TRUSTCA="$win64/tests/standins/trustca/trustca.exe" kv_demo_https_start "$KV_PREFIX" "$work/certs" "$directory"
kv_log "serving it on https://localhost:$KV_DEMO_HTTPS_PORT (pid $KV_HTTPS_PID)"

kv_log "running the benchmark ($runs runs)"
"$KV_WINE64" "$win64/bench/update/update_bench.exe" \
  "$(kv_windows_path "$win64/app/kalvane.exe")" "$(kv_windows_path "$directory")" "$runs"
