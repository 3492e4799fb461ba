#!/usr/bin/env bash
# Runs the end-to-end tests of the download over the network as users meet it
# (e2e_network_test): makes a test certificate authority and trusts it inside PREFIX only,
# serves the directory with server.py on a free port, runs proxy.py (a CONNECT proxy that sends
# every host to that server, or refuses them all while the tests say so) on another, passes their whereabouts and the proxy-setting tool to
# the tests, and at the end stops both and sets the prefix's user back to no proxy. The program
# under test needs a screen: DISPLAY must name one (scripts/test.sh starts Xvfb).
# Usage: run_e2e_network.sh BUILD_DIR PREFIX [gtest arguments...]
#   BUILD_DIR: an x86_64 Windows build with e2e_network_test, trustca and proxyset; PREFIX: a
#   64-bit Wine prefix. KALVANE_WINE names the loader (default /usr/lib/wine/wine64).
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/https-server.sh
source "$here/../../scripts/lib/https-server.sh"
kv_https_runner_begin e2e-network "$@"
shift 2

proxy=
proxyset="$build/tests/standins/proxyset/proxyset.exe"
kv_more_cleanup() {
    kv_stop_process "$proxy"
    WINEDEBUG=-all WINEPREFIX="$prefix" "$wine" "$proxyset" --direct
    kv_https_runner_cleanup
}

if ! kv_https_runner_serve 300 --port 0; then
    echo "run_e2e_network: the HTTPS test server did not start" >&2
    exit 1
fi
read -r port < "$work/ports"

: > "$work/proxy.log"
python3 "$here/proxy.py" --target-port "$port" --ready "$work/proxy-port" \
    --log "$work/proxy.log" --refuse "$work/proxy-refuses" &
proxy=$!
if ! kv_wait_for_file "$proxy" "$work/proxy-port" 300; then
    echo "run_e2e_network: the test proxy did not start" >&2
    exit 1
fi
read -r proxy_port < "$work/proxy-port"

KALVANE_TEST_SCENARIO=$(kv_windows_path "$work/scenario.json")
KALVANE_TEST_HTTPS_PORT=$port
KALVANE_TEST_PROXY="127.0.0.1:$proxy_port"
KALVANE_TEST_PROXY_LOG=$(kv_windows_path "$work/proxy.log")
KALVANE_TEST_PROXYSET=$(kv_windows_path "$proxyset")
KALVANE_TEST_PROXY_REFUSES=$(kv_windows_path "$work/proxy-refuses")
export KALVANE_TEST_SCENARIO KALVANE_TEST_HTTPS_PORT KALVANE_TEST_PROXY KALVANE_TEST_PROXY_LOG \
    KALVANE_TEST_PROXYSET KALVANE_TEST_PROXY_REFUSES
status=0
WINEDEBUG=-all WINEPREFIX="$prefix" "$wine" "$build/tests/e2e/e2e_network_test.exe" "$@" ||
    status=$?
if [ $status -ne 0 ]; then
    echo "run_e2e_network: what the proxy was asked:" >&2
    tail -n 20 "$work/proxy.log" >&2
fi
exit $status
