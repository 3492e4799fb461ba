#!/usr/bin/env bash
# Runs one Windows test program of a build under Wine, on a virtual screen of its own, in a
# 64-bit prefix kept between runs (the first run makes it: about a minute), for the everyday
# loop of a developer. The whole run stays scripts/test.sh.
#   bash scripts/run-windows-test.sh build/win64 tests/e2e/e2e_session_test.exe [gtest args...]
# KALVANE_DEV_PREFIX chooses the prefix (default: one per checkout under /tmp); the HTTPS
# tests keep their own scripts (tests/https/run_*.sh BUILD PREFIX).
set -uo pipefail
[ $# -ge 2 ] || {
  echo "usage: $0 BUILD_DIR PROGRAM [gtest arguments...]" >&2
  exit 2
}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd) || exit 2
program=$2
shift 2
# shellcheck source=lib/wine-session.sh
source "$root/scripts/lib/wine-session.sh"

prefix=${KALVANE_DEV_PREFIX:-/tmp/kalvane-dev-prefix-$(printf '%s' "$root" | md5sum | cut -c1-8)}
export KALVANE_ARTIFACTS_DIR=${KALVANE_ARTIFACTS_DIR:-$root/build/artifacts/dev}
mkdir -p "$KALVANE_ARTIFACTS_DIR"

# The prefix stays for the next run (it is not a temporary one); its programs and the screen
# are stopped when the script ends.
kv_stop_session_on_exit
kv_start_xvfb || exit 1
if [ ! -f "$prefix/system.reg" ]; then
  kv_begin_prefix "$prefix" "/tmp/kalvane-dev-wineboot.log" win64
  kv_finish_prefix || exit 1
  kv_prefix_unmanaged_windows
else
  kv_use_prefix "$prefix"
  "$KV_WINESERVER" -p 2>/dev/null || true
fi
export KALVANE_WINE=$KV_WINE
"$KV_WINE" "$build/$program" "$@"
