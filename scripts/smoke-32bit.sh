#!/usr/bin/env bash
# Smoke test of the customer's program itself: starts the 32-bit build/win32/app/kalvane.exe
# with Wine's 32-bit loader in a temporary program folder and checks what a user and the server
# see: the window "Kalvane v2.06  OS=64" (the 32-bit process runs under WOW64 in the 64-bit
# prefix), the version record, UltraVNC.ini and "-run" to the server stand-in. The program is
# then terminated: under emulation its shutdown sequence (a further launch, polling passes)
# takes many minutes, and it is tested in full with the 64-bit build.
# Where the kernel cannot execute 32-bit code, Wine's loader runs under qemu-user emulation:
# expect a few minutes. The full behaviour is tested with the 64-bit build of the same sources.
#
# Usage: smoke-32bit.sh KALVANE_EXE_32 WINVNC_STANDIN   (needs DISPLAY and WINEPREFIX)
set -uo pipefail

exe=$1 standin=$2
: "${DISPLAY:?needs DISPLAY}" "${WINEPREFIX:?needs WINEPREFIX}"
wine32=/usr/lib/wine/wine
wine64=/usr/lib/wine/wine64
limit=${KALVANE_SMOKE32_SECONDS:-600}

work=$(mktemp -d)
program="$work/kalvane"
mkdir -p "$program/32" "$program/64"
cp "$exe" "$program/kalvane.exe"
cp "$standin" "$program/32/WinVNC.exe"
cp "$standin" "$program/64/WinVNC.exe"
printf '[identification]\r\nent_ref=S32\r\n' >"$work/qorvel.ini"

pid=""
finish() {
  local status=$?
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  WINEDEBUG=-all "$wine64" taskkill /f /im kalvane.exe >/dev/null 2>&1
  WINEDEBUG=-all "$wine64" taskkill /f /im WinVNC.exe >/dev/null 2>&1
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

fail() { echo "smoke-32bit: FAIL: $*" >&2; exit 1; }
ok() { echo "  ok   $*"; }

(cd "$program" && WINEDEBUG=-all exec "$wine32" kalvane.exe) &
pid=$!

caption="Kalvane v2.06  OS=64"
start=$SECONDS
window=""
while [ $((SECONDS - start)) -lt "$limit" ]; do
  window=$(xdotool search --name "^${caption}\$" 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "kalvane.exe ended before showing its window"
  sleep 2
done
[ -n "$window" ] || fail "no window \"$caption\" within $limit s"
ok "window \"$caption\" after $((SECONDS - start)) s"

grep -qx 'kalvane.exe=2.06' <(tr -d '\r' <"$work/versions.ini") || fail "versions.ini lacks kalvane.exe=2.06"
ok "version record"
grep -qx 'RemoveAero=1' <(tr -d '\r' <"$program/64/UltraVNC.ini") || fail "64\\UltraVNC.ini not written"
ok "64\\UltraVNC.ini"
for _ in $(seq 60); do [ -s "$program/64/commands.log" ] && break; sleep 1; done
grep -qx -- '-run' <(tr -d '\r' <"$program/64/commands.log" 2>/dev/null) || fail "the server in 64 did not receive -run"
ok "the server in 64 received -run"
[ ! -e "$program/32/commands.log" ] || fail "the server in 32 was started"
ok "the server in 32 was left alone"

import -window root "${KALVANE_ARTIFACTS_DIR:-/tmp}/kalvane-32bit.png" 2>/dev/null && ok "screenshot kalvane-32bit.png"

echo "smoke-32bit: 1 passed, 0 failed"
