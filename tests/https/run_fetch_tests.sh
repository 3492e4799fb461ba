#!/bin/sh
# Runs the download and save tests of win_tests against a real HTTPS server on 127.0.0.1: makes a
# test certificate authority, trusts it inside PREFIX only (trustca.exe), serves with server.py
# on free ports, and stops the server whatever happens.
# Usage: run_fetch_tests.sh BUILD_DIR PREFIX [gtest arguments...]
#   BUILD_DIR: a Windows build (x86_64 or i686) with win_tests and trustca; PREFIX: a Wine prefix
#   that runs it. KALVANE_WINE names the loader (default /usr/lib/wine/wine64; for an i686 build
#   /usr/lib/wine/wine, in a 32-bit or a 64-bit prefix).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=runner.sh
. "$here/runner.sh"
https_args "$@"
shift 2

https_begin https
https_trust_ca
if ! https_start_server 100 --port 0 --untrusted-port 0; then
    echo "run_fetch_tests: the HTTPS test server did not start" >&2
    exit 1
fi
read -r port untrusted_port < "$work/ports"

export KALVANE_TEST_HTTPS_URL="https://localhost:$port"
export KALVANE_TEST_UNTRUSTED_URL="https://localhost:$untrusted_port"
KALVANE_TEST_SCENARIO=$(windows_path "$work/scenario.json")
export KALVANE_TEST_SCENARIO
status=0
WINEDEBUG=-all WINEPREFIX="$prefix" "$wine" "$build/tests/win_tests.exe" \
    --gtest_filter='Fetch*:SaveFile*' "$@" || status=$?
exit $status
