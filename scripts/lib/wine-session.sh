# shellcheck shell=bash
# Shared by the test, demo and benchmark scripts (sourced, not run): a virtual screen, fresh
# 64-bit or 32-bit Wine prefixes and their settings, and the clean-up that stops them.
# Every function keeps what it started in a KV_* variable so that kv_stop_session ends exactly
# that and nothing else.

KV_WINE64=/usr/lib/wine/wine64
KV_WINE32=/usr/lib/wine/wine
KV_WINESERVER=/usr/lib/wine/wineserver
KV_WINE=$KV_WINE64 # the loader of the prefix begun last: wine64 for win64, wine for win32
KV_XVFB_PID=""
KV_PREFIX=""
KV_PREFIX_IS_TEMP=0 # whether kv_stop_session removes the prefixes
KV_PREFIXES=()      # every prefix begun, for kv_stop_session
declare -gA KV_BOOT_PID=() KV_PREFIX_ARCH=()
KV_WM_PID=""

# Wine's own helpers that only slow a headless run down or ask to download something.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export WINEDEBUG=-all
# The product is French, its tests must not depend on the machine's language: Wine takes its
# Windows locale (code page 1252, ":" as time separator) from these.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# None of the scripts reads its standard input. Started with it closed (a CI without one), Wine's
# launches of programs fail ("wine client error:0: recvmsg: Socket operation on non-socket", the
# unit tests' launches of cmd.exe among them): the empty input instead.
[ -e /dev/fd/0 ] || exec </dev/null

kv_log() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*"; }

# The Linux path PATH as Wine's programs see it: the Linux root is drive Z:.
kv_windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Does this machine's kernel run 32-bit x86 programs itself? binfmt_misc may hand them to an
# emulator (qemu-user) instead, at minutes per Wine process: any enabled entry whose magic
# matches the header of Wine's 32-bit loader counts as "no", whatever its name. Otherwise the
# loader itself must run.
kv_native_32bit() {
  local loader=$KV_WINE32
  [ -x "$loader" ] || return 1
  if kv_i386_emulated "$loader"; then
    return 1
  fi
  timeout 60 "$loader" --version >/dev/null 2>&1
}

# Whether an enabled binfmt_misc entry takes over the program FILE (by its magic bytes).
kv_i386_emulated() { # kv_i386_emulated FILE
  local dir=/proc/sys/fs/binfmt_misc
  [ -r "$dir/status" ] && [ "$(head -n1 "$dir/status")" = enabled ] || return 1
  local header entry
  header=$(od -An -v -tx1 -N 256 "$1" | tr -d ' \n')
  for entry in "$dir"/*; do
    case ${entry##*/} in register | status) continue ;; esac
    [ "$(head -n1 "$entry" 2>/dev/null)" = enabled ] || continue
    local offset=0 magic="" mask=""
    local key value
    while read -r key value; do
      case $key in
        offset) offset=$value ;;
        magic) magic=$value ;;
        mask) mask=$value ;;
      esac
    done <"$entry"
    [ -n "$magic" ] || continue # an entry that matches by file name extension
    if kv_magic_matches "$header" "$offset" "$magic" "$mask"; then
      return 0
    fi
  done
  return 1
}

# Whether HEADER (hex digits) holds MAGIC at byte OFFSET once both are masked with MASK (all
# bits when empty).
kv_magic_matches() { # kv_magic_matches HEADER OFFSET MAGIC MASK
  local header=$1 offset=$2 magic=$3 mask=$4 i
  for ((i = 0; i < ${#magic}; i += 2)); do
    local m=0xff
    [ -n "$mask" ] && m=0x${mask:i:2}
    local have=${header:offset * 2 + i:2}
    [ -n "$have" ] || return 1
    [ $((0x$have & m)) = $((0x${magic:i:2} & m)) ] || return 1
  done
  return 0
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

# Ends the process PID that this script started (none when PID is empty) and waits for it.
kv_stop_process() { # kv_stop_process [PID]
  [ -n "${1:-}" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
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
# The window of the VNC viewer that the demo's server connects to ("TightVNC: WinVNC") is left
# where it asks to be, as a dialog, instead of filling the screen over the window it shows.
kv_start_window_manager() { # kv_start_window_manager [TITLEBAR yes|no]
  matchbox-window-manager -use_titlebar "${1:-no}" -use_cursor yes -use_dialog_mode free \
    -force_dialogs "TightVNC: WinVNC" >/dev/null 2>&1 &
  KV_WM_PID=$!
  kv_wait_ready "$KV_WM_PID" "the window manager on $DISPLAY" kv_window_manager_running
}

kv_window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Lets Wine show and withdraw the current prefix's windows itself, as our virtual screen has no
# window manager: otherwise Wine waits 2 s for every closed window that a window manager would
# handle (a message box, for one) to be withdrawn before the program goes on. Not for a desktop
# with a window manager: the windows would lose their frames there.
kv_prefix_unmanaged_windows() {
  "$KV_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}

# Starts creating a prefix in DIR in the background, 64-bit Windows unless ARCH is win32 (it
# takes from seconds to minutes: a 64-bit prefix boots some 32-bit parts too), and makes it the
# current prefix. kv_finish_prefix waits for it and fits it for our tests. Several prefixes
# may be begun; kv_use_prefix switches between them and kv_stop_session stops them all.
kv_begin_prefix() { # kv_begin_prefix DIR [LOG] [win64|win32]
  local arch=${3:-win64}
  KV_PREFIXES+=("$1")
  KV_PREFIX_ARCH[$1]=$arch
  kv_use_prefix "$1"
  if [ "$arch" = win32 ]; then
    ( WINEARCH=win32 "$KV_WINE" wineboot -i && "$KV_WINESERVER" -w ) >"${2:-/dev/null}" 2>&1 &
  else
    ( "$KV_WINE" wineboot -i && "$KV_WINESERVER" -w ) >"${2:-/dev/null}" 2>&1 &
  fi
  KV_BOOT_PID[$1]=$!
}

# Makes DIR the current prefix: WINEPREFIX, WINELOADER and KV_WINE, its loader (wine64 for a
# 64-bit prefix, wine for a 32-bit one).
kv_use_prefix() { # kv_use_prefix DIR
  KV_PREFIX=$1
  local arch=${KV_PREFIX_ARCH[$1]:-}
  if [ -z "$arch" ] && grep -q '^#arch=win32' "$1/system.reg" 2>/dev/null; then
    arch=win32
  fi
  if [ "$arch" = win32 ]; then KV_WINE=$KV_WINE32; else KV_WINE=$KV_WINE64; fi
  export WINEPREFIX=$KV_PREFIX WINELOADER=$KV_WINE WINESERVER=$KV_WINESERVER
}

kv_finish_prefix() {
  local boot=${KV_BOOT_PID[$KV_PREFIX]:-}
  if [ -n "$boot" ]; then
    wait "$boot" || true # judged by what it left, below
    unset "KV_BOOT_PID[$KV_PREFIX]"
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
  "$KV_WINE" regedit /S "$(kv_windows_path "$reg")" >/dev/null 2>&1
  local status=$?
  rm -f "$reg"
  [ $status = 0 ] || echo "regedit failed ($status) in $KV_PREFIX" >&2
  return $status
}

# The Windows version that the current prefix's programs see ("win7", "win10"...), or Wine's
# own default when VERSION is empty.
kv_prefix_windows_version() { # kv_prefix_windows_version [VERSION]
  if [ -n "${1:-}" ]; then
    "$KV_WINE" reg add 'HKCU\Software\Wine' /v Version /d "$1" /f >/dev/null 2>&1
  else
    "$KV_WINE" reg delete 'HKCU\Software\Wine' /v Version /f >/dev/null 2>&1 || true
  fi
}

# The screen resolution of the current prefix in dots per inch, from the start: its programs and
# its server are stopped first, so that the desktop too starts again at the new resolution.
kv_prefix_screen_dpi() { # kv_prefix_screen_dpi DPI
  "$KV_WINESERVER" -k 2>/dev/null
  "$KV_WINESERVER" -w 2>/dev/null
  "$KV_WINESERVER" -p 2>/dev/null || true
  "$KV_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    >/dev/null 2>&1
}

# The end-to-end harness runs Unix commands through a bash of its own (and its "tail -f"), which
# are Linux processes: stopping the prefix's Windows processes leaves them running. Each records
# its process ids in a "kalvane-e2e-shell-*.pids" file in the prefix's temporary folder; those
# still running a shell bridge are stopped by id.
kv_stop_shell_bridges() { # kv_stop_shell_bridges PREFIX
  local file pid pids
  while IFS= read -r -d '' file; do
    pids=()
    read -r -a pids <"$file" 2>/dev/null || true
    for pid in "${pids[@]}"; do
      [[ $pid =~ ^[0-9]+$ ]] || continue
      grep -aqs kalvane-e2e-shell "/proc/$pid/cmdline" && kill "$pid" 2>/dev/null
    done
    rm -f "$file"
  done < <(find "$1/drive_c/users" -maxdepth 6 -name 'kalvane-e2e-shell-*.pids' -print0 2>/dev/null)
  return 0
}

kv_stop_session() {
  local prefix boot
  for boot in "${KV_BOOT_PID[@]}"; do
    kv_stop_process "$boot"
  done
  for prefix in "${KV_PREFIXES[@]}" "$KV_PREFIX"; do
    if [ -n "$prefix" ] && [ -d "$prefix" ]; then
      kv_stop_shell_bridges "$prefix"
      WINEPREFIX=$prefix "$KV_WINESERVER" -k 2>/dev/null || true
      WINEPREFIX=$prefix "$KV_WINESERVER" -w 2>/dev/null || true
      if [ "$KV_PREFIX_IS_TEMP" = 1 ]; then
        rm -rf "$prefix"
      fi
    fi
  done
  kv_stop_process "$KV_WM_PID"
  kv_stop_process "$KV_XVFB_PID"
}

# Writes a VNC viewer's password file for the server of the Windows build BUILD_DIR: the password
# scrambled as the server stores it, the first 16 hex digits of the build's VncServerPassword.
kv_vnc_password_file() { # kv_vnc_password_file BUILD_DIR FILE
  local stored
  stored=$(sed -n 's/.*VncServerPassword = L"\([0-9A-F]*\)".*/\1/p' "$1/generated/kalvane_settings.h")
  [ ${#stored} -ge 16 ] || return 1
  printf '%s' "${stored:0:16}" | xxd -r -p >"$2"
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
  set +e # undo all that can be undone, whatever fails on the way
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

# The Unix pid of the current prefix's wineserver (empty when not found): the one whose working
# directory is the prefix's server folder, .../server-DEVICE-INODE (hexadecimal) of the prefix
# directory, under /tmp/.wine-UID or, on Debian, a /tmp/wine-XXXXXX of its own.
kv_wineserver_pid() {
  local name pid
  name=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  for pid in $(pgrep -x wineserver64; pgrep -x wineserver); do
    case "$(readlink "/proc/$pid/cwd" 2>/dev/null)" in
      */"$name") echo "$pid"; return 0 ;;
    esac
  done
  return 0
}

# For the benchmarks that drive kalvane.exe with the server stand-in: the prefix begun, the
# programs and BENCH_TARGET built into BUILD while it gets ready, the screen started. Sets
# KV_BENCH_SERVER_PID (the prefix's wineserver, empty when not found) and KV_BENCH_STUB (the
# stand-in program, named as the server it stands for).
kv_bench_with_stand_in() { # kv_bench_with_stand_in BUILD BENCH_TARGET
  kv_bench_prefix_begin
  kv_build win64-test "$1" kalvane vncstub "$2"
  # One wineserver for the whole run, so that its pid can be handed over.
  kv_bench_prefix_ready
  kv_start_xvfb
  KV_BENCH_SERVER_PID=$(kv_wineserver_pid)
  [ -n "$KV_BENCH_SERVER_PID" ] ||
    kv_log "wineserver of the prefix not found: its time is not reported"
  KV_BENCH_STUB=$(find "$1/tests/standins/vncstub" -maxdepth 1 -name '*.exe' | head -n1)
  [ -n "$KV_BENCH_STUB" ] || { echo "no stand-in program in $1/tests/standins/vncstub" >&2; return 1; }
}
