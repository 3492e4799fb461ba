#!/usr/bin/env bash
# Builds Kalvane and starts it under Wine in a demo program folder, on a Debian 12 machine:
#   demo/kalvane/   the program folder: kalvane.exe, a directory kalvane.ini made with kalvdir,
#                   alerte.wav, and the WinVNC.exe stand-in in 32\ and 64\ (it records in
#                   commands.log what the program tells the server)
#   demo/qorvel.ini the host application's settings, with the client code DEMO42
#   demo/wineprefix the Wine installation the demo runs in (made on the first run)
# Without a DISPLAY it runs on a virtual screen and saves demo/screenshot.png.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=lib/wine-session.sh
source scripts/lib/wine-session.sh
# shellcheck source=lib/demo-https.sh
source scripts/lib/demo-https.sh

bash scripts/install-deps.sh

# The product is the 32-bit build; a machine that cannot run 32-bit code itself runs the same
# sources built for 64-bit Windows.
if kv_native_32bit; then
  preset=win32-release wine=/usr/bin/wine
else
  preset=win64-test wine=$KV_WINE64
  kv_log "this machine runs 32-bit programs only through emulation: the demo uses the 64-bit build"
fi
build="$root/build/$([ $preset = win32-release ] && echo win32 || echo win64)"

kv_build host "$root/build/host" kalvdir
kv_build "$preset" "$build" kalvane vncstub trustca

demo="$root/demo"
program="$demo/kalvane"
mkdir -p "$program/32" "$program/64"
cp "$build/app/kalvane.exe" "$program/"
cp "$build/tools/vncstub/WinVNC.exe" "$program/32/"
cp "$build/tools/vncstub/WinVNC.exe" "$program/64/"
cp resources/alerte.wav "$program/"
rm -f "$program/32/commands.log" "$program/64/commands.log"

technicians=$(mktemp)
cat >"$technicians" <<'EOF'
# name=address of the technician's listening viewer (made-up, on this machine)
Alice Martin=127.0.0.1
Bruno Lefevre=127.0.0.1:1
Chloe Bernard=localhost::5500
EOF
build/host/tools/kalvdir/kalvdir make "$technicians" "$program/kalvane.ini"
# The distribution server's copy has one technician more: "Récupérer liste à jour" shows it.
printf 'Damien Roux=localhost:2\n' >>"$technicians"
build/host/tools/kalvdir/kalvdir make "$technicians" "$demo/served-kalvane.ini"
rm -f "$technicians"

# Signed directory: the served copy is signed with test key 1 of tests/keys. The 64-bit demo
# runs the test build's kalvane_signed.exe, which holds the test keys, so the update shows a
# signature checked and accepted (a build without DirectoryPublicKeys ignores the line).
build/host/tools/kalvdir/kalvdir sign "$demo/served-kalvane.ini" \
  --key tests/keys/directory-test-1.pem >/dev/null
if [ $preset = win64-test ]; then
  kv_build "$preset" "$build" kalvane_signed
  cp "$build/app/kalvane_signed.exe" "$program/kalvane.exe"
fi
printf '[identification]\r\nent_ref=DEMO42\r\n' >"$demo/qorvel.ini"

kv_more_cleanup() { kv_demo_https_stop; }
kv_stop_session_on_exit

own_screen=0
if [ -z "${DISPLAY:-}" ]; then
  kv_start_xvfb
  own_screen=1
fi

KV_PREFIX="$demo/wineprefix"
export WINEPREFIX=$KV_PREFIX WINELOADER=$wine WINESERVER=$KV_WINESERVER
if [ ! -f "$KV_PREFIX/system.reg" ]; then
  kv_log "creating the Wine prefix $KV_PREFIX (a few minutes, once)"
  kv_begin_prefix "$KV_PREFIX"
  kv_finish_prefix
fi

kv_log "serving the technician directory on https://localhost:47443 (test CA trusted in the demo prefix only)"
KV_TRUSTCA="$build/tools/trustca/trustca.exe" kv_demo_https_start "$KV_PREFIX" "$demo/certs" "$demo/served-kalvane.ini" ||
  kv_log "the directory server could not start (port 47443 taken?): the update button will report the error"

kv_log "starting kalvane.exe in $program"
cd "$program"
"$wine" kalvane.exe &
app=$!
if [ $own_screen = 1 ]; then
  sleep 8
  import -window root "$demo/screenshot.png" && kv_log "screenshot: demo/screenshot.png"
  kv_log "running on the virtual screen $DISPLAY; stop with Ctrl+C"
fi
kv_log "what the server stand-in was told: demo/kalvane/64/commands.log (or 32/)"
wait "$app" || true
