#!/usr/bin/env bash
# Runs the remote session tests (e2e_rfb_test) with their peers on this machine: the stand-in
# repeater (tests/standins/repeater/repeater.py) on free loopback ports, and Debian's real VNC
# viewer xtightvncviewer waiting in listen mode with the build's password, on the test screen. Stops
# them whatever happens. DISPLAY must name a screen (scripts/test.sh starts Xvfb).
# Usage: run_e2e_viewer.sh BUILD_DIR PREFIX [gtest arguments...]
#   BUILD_DIR: a Windows build with e2e_rfb_test; PREFIX: a Wine prefix that runs it.
#   KALVANE_WINE names the loader (default /usr/lib/wine/wine64).
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../../scripts/lib/wine-session.sh
source "$root/scripts/lib/wine-session.sh"
build=$(cd "$1" && pwd)
prefix=$2
shift 2
wine=${KALVANE_WINE:-/usr/lib/wine/wine64}
work=$(mktemp -d /tmp/kalvane-rfb.XXXXXX)
repeater_pid="" viewer_pid=""
cleanup() {
    for pid in $viewer_pid $repeater_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

kv_vnc_password_file "$build" "$work/passwd" ||
    { echo "run_e2e_viewer: no VncServerPassword in $build" >&2; exit 1; }

python3 "$root/tests/standins/repeater/repeater.py" --server-port 0 --viewer-port 0 >"$work/repeater.log" 2>&1 &
repeater_pid=$!
for _ in $(seq 1 50); do
    grep -q '^ready ' "$work/repeater.log" && break
    sleep 0.1
done
read -r _ repeater_server_port repeater_viewer_port < <(grep '^ready ' "$work/repeater.log")

# The viewer listens on 5500 + its display number: the first free one from 5537 on.
display=37
while ss -ltn | grep -q ":$((5500 + display)) "; do display=$((display + 1)); done
# Its window below and to the right of where the test puts Kalvane, so that it shows Kalvane
# without covering it.
xtightvncviewer -listen "$display" -passwd "$work/passwd" -geometry 560x400+460+360 \
    >"$work/viewer.log" 2>&1 &
viewer_pid=$!
for _ in $(seq 1 50); do
    ss -ltn | grep -q ":$((5500 + display)) " && break
    sleep 0.1
done

export KALVANE_TEST_REPEATER_PORT=$repeater_server_port
export KALVANE_REPEATER_VIEWER_PORT=$repeater_viewer_port
export KALVANE_REAL_VIEWER_PORT=$((5500 + display))
status=0
WINEDEBUG=-all WINEPREFIX="$prefix" "$wine" "$build/tests/e2e/e2e_rfb_test.exe" "$@" || status=$?
if [ $status -ne 0 ]; then
    echo "run_e2e_viewer: the repeater's log:" >&2
    cat "$work/repeater.log" >&2
    echo "run_e2e_viewer: the viewer's log:" >&2
    cat "$work/viewer.log" >&2
fi
exit $status
