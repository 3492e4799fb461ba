# Shared by the test, demo and benchmark scripts (sourced, not run): a virtual screen, a
# fresh 64-bit Wine prefix, and the clean-up that stops both. Every function keeps what it
# started in a KV_* variable so that kv_stop_session ends exactly that and nothing else.

KV_WINE64=/usr/lib/wine/wine64
KV_WINESERVER=/usr/lib/wine/wineserver
KV_XVFB_PID=""
KV_PREFIX=""
KV_PREFIX_IS_TEMP=0
KV_BOOT_PID=""
KV_WM_PID=""

# Wine's own helpers that only slow a headless run down or ask to download something.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export WINEDEBUG=-all
# The product is French, its tests must not depend on the machine's language: Wine takes its
# Windows locale (code page 1252, ":" as time separator) from these.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

kv_log() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*"; }

# Does this machine run 32-bit x86 programs itself? A qemu-i386 handler registered with
# binfmt_misc would take over every 32-bit program, at a speed useless for Wine.
kv_native_32bit() {
  if [ -r /proc/sys/fs/binfmt_misc/qemu-i386 ] &&
     head -n1 /proc/sys/fs/binfmt_misc/qemu-i386 | grep -qx enabled; then
    return 1
  fi
  /lib/ld-linux.so.2 --help >/dev/null 2>&1
}

# Starts Xvfb on the first free display from :57 on and exports DISPLAY.
kv_start_xvfb() {
  local n
  for n in $(seq 57 120); do
    [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] || break
  done
  Xvfb ":${n}" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  KV_XVFB_PID=$!
  export DISPLAY=":${n}"
  kv_wait_ready "$KV_XVFB_PID" "Xvfb on $DISPLAY" xdpyinfo
}

# Polls COMMAND for up to 10 s while the process PID lives; says whether WHAT became ready.
kv_wait_ready() { # kv_wait_ready PID WHAT COMMAND...
  local pid=$1 what=$2 _
  shift 2
  for _ in $(seq 1 100); do
    if "$@" >/dev/null 2>&1; then
      kv_log "$what ready (pid $pid)"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$what did not start" >&2
  return 1
}

# Starts a small window manager on $DISPLAY: windows get a frame, so that Wine need not wait
# for closed message boxes to be withdrawn, and, with TITLEBAR yes, a title bar with the
# window's caption and a close button, for a person watching.
kv_start_window_manager() { # kv_start_window_manager [TITLEBAR yes|no]
  matchbox-window-manager -use_titlebar "${1:-no}" -use_cursor yes >/dev/null 2>&1 &
  KV_WM_PID=$!
  kv_wait_ready "$KV_WM_PID" "the window manager on $DISPLAY" kv_window_manager_running
}

kv_window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Starts creating a 64-bit prefix in DIR in the background (it takes minutes: Wine boots some
# 32-bit parts too). kv_finish_prefix waits for it and fits it for our tests.
kv_begin_prefix() {
  KV_PREFIX=$1
  export WINEPREFIX=$KV_PREFIX
  export WINELOADER=$KV_WINE64 WINESERVER=$KV_WINESERVER
  ( "$KV_WINE64" wineboot -i && "$KV_WINESERVER" -w ) >"${2:-/dev/null}" 2>&1 &
  KV_BOOT_PID=$!
}

kv_finish_prefix() {
  if [ -n "$KV_BOOT_PID" ]; then
    wait "$KV_BOOT_PID" || true # judged by what it left, below
    KV_BOOT_PID=""
  fi
  if [ ! -f "$KV_PREFIX/system.reg" ] || [ ! -d "$KV_PREFIX/drive_c/windows/system32" ]; then
    echo "wineboot did not create the prefix $KV_PREFIX" >&2
    return 1
  fi
  # One wineserver for the whole run, so that every later program starts faster; started
  # before anything else runs in the prefix (a server still running is fine too).
  "$KV_WINESERVER" -p 2>/dev/null || true
  # Wine's own Tahoma, so that the window font is the one designed for (else DejaVu Sans).
  local fonts="$KV_PREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$fonts/" || return 1
  # A crashing program must end, not wait for someone to close Wine's crash dialog; the screen
  # starts at 96 dots per inch (a test that wants another resolution sets it itself).
  local reg
  reg=$(mktemp --suffix=.reg)
  cat >"$reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:00000060
EOF
  "$KV_WINE64" regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1
  local status=$?
  rm -f "$reg"
  [ $status = 0 ] || echo "regedit failed ($status) in $KV_PREFIX" >&2
  return $status
}

kv_stop_session() {
  if [ -n "$KV_BOOT_PID" ]; then
    kill -- "$KV_BOOT_PID" 2>/dev/null || true
    wait "$KV_BOOT_PID" 2>/dev/null || true
  fi
  if [ -n "$KV_PREFIX" ] && [ -d "$KV_PREFIX" ]; then
    WINEPREFIX=$KV_PREFIX "$KV_WINESERVER" -k 2>/dev/null || true
    WINEPREFIX=$KV_PREFIX "$KV_WINESERVER" -w 2>/dev/null || true
    if [ "$KV_PREFIX_IS_TEMP" = 1 ]; then
      rm -rf "$KV_PREFIX"
    fi
  fi
  if [ -n "$KV_WM_PID" ]; then
    kill "$KV_WM_PID" 2>/dev/null || true
    wait "$KV_WM_PID" 2>/dev/null || true
  fi
  if [ -n "$KV_XVFB_PID" ]; then
    kill "$KV_XVFB_PID" 2>/dev/null || true
    wait "$KV_XVFB_PID" 2>/dev/null || true
  fi
}

# Configures the preset into DIR and builds the targets there (KALVANE_JOBS jobs, default 2).
kv_build() { # kv_build PRESET DIR TARGET...
  local preset=$1 dir=$2
  shift 2
  kv_log "building $* ($preset, $dir)"
  cmake --preset "$preset" -B "$dir" >/dev/null
  cmake --build "$dir" -j "${KALVANE_JOBS:-2}" --target "$@"
}

# Stops the session when the script ends, however it ends, and keeps the script's exit
# status. A script with more to undo defines kv_more_cleanup, which runs first.
kv_stop_session_on_exit() {
  trap kv_exit_cleanup EXIT
  trap 'exit 130' HUP INT TERM
}

kv_exit_cleanup() {
  local status=$?
  if declare -F kv_more_cleanup >/dev/null; then kv_more_cleanup; fi
  kv_stop_session
  exit "$status"
}

# For the benchmarks: the prefix named by KALVANE_BENCH_PREFIX, or a temporary one begun in
# the background (kv_bench_prefix_ready waits for it).
kv_bench_prefix_begin() {
  if [ -n "${KALVANE_BENCH_PREFIX:-}" ]; then
    if [ ! -f "$KALVANE_BENCH_PREFIX/system.reg" ]; then
      echo "KALVANE_BENCH_PREFIX=$KALVANE_BENCH_PREFIX is not a Wine prefix" >&2
      return 1
    fi
    KV_PREFIX=$KALVANE_BENCH_PREFIX
    export WINEPREFIX=$KV_PREFIX WINELOADER=$KV_WINE64 WINESERVER=$KV_WINESERVER
    kv_log "using the Wine prefix $KV_PREFIX"
  else
    KV_PREFIX_IS_TEMP=1
    kv_begin_prefix "$(mktemp -d /tmp/kalvane-bench-wp.XXXXXX)"
    kv_log "creating the Wine prefix $WINEPREFIX in the background"
  fi
}

kv_bench_prefix_ready() {
  if [ "$KV_PREFIX_IS_TEMP" = 1 ]; then
    kv_log "waiting for the Wine prefix"
    kv_finish_prefix
  else
    # One wineserver for the whole run (a server still running is fine too).
    "$KV_WINESERVER" -p 2>/dev/null || true
  fi
}
