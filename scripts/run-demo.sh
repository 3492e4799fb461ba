#!/usr/bin/env bash
# Builds Kalvane and starts it under Wine in a demo program folder, on a Debian 12 machine:
#   demo/kalvane/   the program folder: kalvane.exe, a directory kalvane.ini made with kalvdir,
#                   alerte.wav, and the WinVNC.exe stand-in in 32\ and 64\ (it records in
#                   commands.log what the program tells the server)
#   demo/qorvel.ini the host application's settings, with the client code DEMO42
#   demo/wineprefix the Wine installation the demo runs in (made on the first run, ~1.3 GB)
#   demo/logs/      what Wine, the program, the directory server and the screen tools printed
#
# With DISPLAY set, the window opens on that screen. Without it, on a virtual screen with a
# window manager, shown through a VNC server on 127.0.0.1 whose address is printed.
# Exits non-zero, with the reason and the logs' place, when the window does not come up.
#
# Usage: run-demo.sh [--fresh]     --fresh: delete the demo's Wine prefix and make it anew
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=lib/https-server.sh
source scripts/lib/https-server.sh

fresh=0
for arg in "$@"; do
  case $arg in
    --fresh) fresh=1 ;;
    -h | --help)
      sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "run-demo.sh: unknown option $arg (try --help)" >&2
      exit 2
      ;;
  esac
done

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
logs="$demo/logs"
mkdir -p "$program/32" "$program/64" "$logs"
rm -f "$logs"/*.log
cp "$build/app/kalvane.exe" "$program/"
cp "$build/tests/standins/vncstub/WinVNC.exe" "$program/32/"
cp "$build/tests/standins/vncstub/WinVNC.exe" "$program/64/"
cp resources/alerte.wav "$program/"
rm -f "$program/32/commands.log" "$program/64/commands.log"
# Nothing may listen on the repeater's port 80 here: the stand-in connects to this port instead,
# where the demo's repeater stand-in listens (and so does the test build's window, through
# KALVANE_TEST_REPEATER_PORT).
demo_repeater_port=47080
echo "$demo_repeater_port" >"$program/32/repeater-port.txt"
echo "$demo_repeater_port" >"$program/64/repeater-port.txt"
export KALVANE_TEST_REPEATER_PORT=$demo_repeater_port

technicians=$(mktemp)
cat >"$technicians" <<'EOF'
# name=address of the technician's listening viewer (made-up, on this machine): host, then the
# viewer's port after ":" or "::" (the server connects to that port; to 5500 without one)
Alice Martin=127.0.0.1
Bruno Lefèvre=127.0.0.1:5501
Chloé Bernard=localhost::5500
EOF
build/host/tools/kalvdir/kalvdir make "$technicians" "$program/kalvane.ini"
# The distribution server's copy has one technician more: "Récupérer liste à jour" shows it.
printf 'Hélène Roux=localhost:5502\n' >>"$technicians"
build/host/tools/kalvdir/kalvdir make "$technicians" "$demo/served-kalvane.ini"
rm -f "$technicians"

# Signed directory: both copies are signed with test key 1 of tests/keys, the one in place a day
# earlier. The 64-bit demo runs the test build's kalvane_signed.exe, which holds the test keys,
# so the start and the update show a signature checked and accepted (a build without
# DirectoryPublicKeys ignores the line).
build/host/tools/kalvdir/kalvdir sign "$program/kalvane.ini" \
  --key tests/keys/directory-test-1.pem --time "$(date -u -d yesterday +%Y-%m-%dT%H:%M:%SZ)" \
  >/dev/null
build/host/tools/kalvdir/kalvdir sign "$demo/served-kalvane.ini" \
  --key tests/keys/directory-test-1.pem >/dev/null
if [ $preset = win64-test ]; then
  kv_build "$preset" "$build" kalvane_signed
  cp "$build/app/kalvane_signed.exe" "$program/kalvane.exe"
fi
printf '[identification]\r\nent_ref=DEMO42\r\n' >"$demo/qorvel.ini"

KV_X11VNC_PID=""
KV_APP_PID=""
KV_VIEWER_PIDS=()
kv_more_cleanup() {
  kv_demo_https_stop
  local pid
  for pid in "${KV_VIEWER_PIDS[@]}"; do kv_stop_process "$pid"; done
  if [ -n "$KV_APP_PID" ]; then kill "$KV_APP_PID" 2>/dev/null || true; fi
  kv_stop_process "$KV_X11VNC_PID"
}
kv_stop_session_on_exit

fail() { # fail REASON: stops the demo with the reason and where to look
  echo >&2
  echo "DEMO FAILED: $*" >&2
  echo "logs: $logs (kalvane.log: Wine and the program; wineboot.log, https.log, https-requests.log, x11vnc.log)" >&2
  exit 1
}

# Where to show the window: the desktop this shell runs on, else a virtual screen that a VNC
# viewer can look at and click in.
own_screen=0
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  kv_log "showing Kalvane on the display $DISPLAY"
else
  [ -n "${DISPLAY:-}" ] && kv_log "the display $DISPLAY does not answer: using a virtual screen"
  unset DISPLAY
  kv_start_xvfb || fail "the virtual screen (Xvfb) did not start"
  kv_start_window_manager yes || fail "the window manager did not start"
  own_screen=1
  ports="$logs/x11vnc.port"
  x11vnc -display "$DISPLAY" -localhost -nopw -forever -shared -autoport 5900 -quiet \
    -o "$logs/x11vnc.log" >"$ports" 2>/dev/null &
  KV_X11VNC_PID=$!
  vnc_port=""
  for _ in $(seq 1 100); do
    vnc_port=$(sed -n 's/^PORT=//p' "$ports" 2>/dev/null | head -n1)
    [ -n "$vnc_port" ] && break
    kill -0 "$KV_X11VNC_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$vnc_port" ] || fail "the VNC view of the virtual screen (x11vnc) did not start"
fi

KV_PREFIX="$demo/wineprefix"
export WINEPREFIX=$KV_PREFIX WINELOADER=$wine WINESERVER=$KV_WINESERVER
if [ $fresh = 1 ] && [ -d "$KV_PREFIX" ]; then
  kv_log "deleting the demo's Wine prefix $KV_PREFIX (--fresh)"
  "$KV_WINESERVER" -k 2>/dev/null || true
  rm -rf "$KV_PREFIX"
fi
if [ ! -f "$KV_PREFIX/system.reg" ]; then
  kv_log "creating the Wine prefix $KV_PREFIX (about 1.3 GB; a few minutes, once)"
  kv_begin_prefix "$KV_PREFIX" "$logs/wineboot.log"
  kv_finish_prefix || fail "Wine could not create its prefix $KV_PREFIX"
fi
export WINELOADER=$wine

kv_log "serving the technician directory on https://localhost:47443 (test CA trusted in the demo prefix only)"
KV_DEMO_HTTPS_LOG="$logs/https-requests.log" KV_TRUSTCA="$build/tests/standins/trustca/trustca.exe" \
  kv_demo_https_start "$KV_PREFIX" "$demo/certs" "$demo/served-kalvane.ini" 2>>"$logs/https.log" ||
  kv_log "the directory server could not start (port 47443 taken?): the update button will report the error"

# The technicians' viewers: Debian's real VNC viewer waiting in listen mode on this screen, for
# Alice Martin and Chloé Bernard on 5500 and for Bruno Lefèvre on 5501 (the viewer's "-listen 0"
# and "-listen 1" are its own display numbers, 5500 + N), with the build's password; nobody
# listens on Hélène Roux's 5502. After "Lancer la kalvane" its window opens and shows the customer's
# screen; "Terminer la session" closes it. The repeater stand-in pairs the server with the viewer
# on 5500 for every channel of the advanced mode.
kv_vnc_password_file "$build" "$demo/viewer-passwd" || fail "no server password in $build"
# The viewer's window opens in the lower right part of the screen and shows the screen from its
# top left corner: the upper left part of Kalvane's window, beside Kalvane itself.
viewer_geometry=600x440+424+328
xtightvncviewer -listen 0 -passwd "$demo/viewer-passwd" -geometry "$viewer_geometry" \
  >"$logs/viewer-5500.log" 2>&1 &
KV_VIEWER_PIDS+=($!)
xtightvncviewer -listen 1 -passwd "$demo/viewer-passwd" -geometry "$viewer_geometry" \
  >"$logs/viewer-5501.log" 2>&1 &
KV_VIEWER_PIDS+=($!)
channels=()
for channel in $(seq 1 10); do channels+=(--viewer "ID:88$channel=127.0.0.1:5500"); done
python3 tests/standins/repeater/repeater.py --server-port "$demo_repeater_port" \
  --viewer-port $((demo_repeater_port + 1)) "${channels[@]}" >"$logs/repeater.log" 2>&1 &
KV_VIEWER_PIDS+=($!)
kv_log "viewers listening on 127.0.0.1:5500 and 5501, the repeater on $demo_repeater_port: demo/logs/viewer-*.log, repeater.log"

# The main window, once it is on the screen and drawn: its X window, named by its caption.
main_window() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Kalvane v' 2>/dev/null); do
    # A window that Wine mapped but never drew is a single colour.
    local colours
    colours=$(import -window "$id" png:- 2>/dev/null | convert png:- -format '%k' info: 2>/dev/null || echo 0)
    if [ "${colours:-0}" -gt 16 ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# Starts kalvane.exe and waits up to 90 s for its window; 0 when it is up.
start_program() {
  kv_log "starting kalvane.exe in $program"
  (cd "$program" && exec "$wine" kalvane.exe) >>"$logs/kalvane.log" 2>&1 &
  KV_APP_PID=$!
  local _
  for _ in $(seq 1 180); do
    main_window >/dev/null && return 0
    kill -0 "$KV_APP_PID" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}

# Wine reports a desktop without its display driver on its "winediag" channel.
export WINEDEBUG=-all,err+winediag
if ! start_program; then
  if grep -q 'no driver could be loaded' "$logs/kalvane.log" 2>/dev/null; then
    reason="Wine's desktop did not load its display driver"
  elif ! kill -0 "$KV_APP_PID" 2>/dev/null; then
    reason="kalvane.exe ended before its window came up"
  else
    reason="the window did not come up within 90 s"
  fi
  kv_log "$reason: starting Wine once more"
  kv_stop_process "$KV_APP_PID"
  KV_APP_PID=""
  "$KV_WINESERVER" -k 2>/dev/null || true
  "$KV_WINESERVER" -w 2>/dev/null || true
  echo "---- second start ----" >>"$logs/kalvane.log"
  start_program || fail "$reason, and again on the second start"
fi

window=$(main_window)
import -window "$window" "$demo/screenshot.png" 2>/dev/null && kv_log "screenshot of the window: demo/screenshot.png"
kv_log "Kalvane is running"
if [ $own_screen = 1 ]; then
  kv_log "see and drive it with a VNC viewer: vncviewer 127.0.0.1::$vnc_port"
  kv_log "  from another machine: ssh -L $vnc_port:127.0.0.1:$vnc_port $(hostname), then vncviewer 127.0.0.1::$vnc_port"
fi
kv_log "what the server stand-in was told: demo/kalvane/64/commands.log (or 32/)"
kv_log "stop: close the window (its close button or Alt+F4), or Ctrl+C here"
status=0
wait "$KV_APP_PID" || status=$?
KV_APP_PID=""
kv_log "kalvane.exe ended (exit status $status)"
