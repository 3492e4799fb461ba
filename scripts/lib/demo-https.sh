# shellcheck shell=bash
# Sourced (not run) by scripts/run-demo.sh and scripts/bench-update.sh: serves a technician
# directory over HTTPS on 127.0.0.1:47443, the address of DirectoryUrl in the example settings,
# so that "Récupérer liste à jour" works on a machine without the distribution server.
#
#   kv_demo_https_start PREFIX CERTDIR CONTENT
#       PREFIX   the Wine prefix the program runs in: the test certificate authority is
#                trusted there only (nothing changes outside it)
#       CERTDIR  where the certificates are made (tests/https/make_ca.sh); made anew each time
#       CONTENT  the file served as /_media/download/kalvane.ini
#     Runs in the background; returns once the server listens, or non-zero if it cannot start
#     (for instance when the port is taken).
#   kv_demo_https_stop
#       Stops the server that kv_demo_https_start started, and nothing else.
#
# Environment: KV_TRUSTCA  trustca.exe of a build for the prefix's kind of Windows
#                          (default: build/win64/tools/trustca/trustca.exe)
#              WINELOADER  the Wine loader (default /usr/lib/wine/wine64)
#              KV_DEMO_HTTPS_LOG  a file that receives one line per request (default: none)

KV_DEMO_HTTPS_PID=""
KV_DEMO_HTTPS_PORT=47443
KV_DEMO_HTTPS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

kv_demo_https_start() { # PREFIX CERTDIR CONTENT
  local prefix=$1 certs=$2 content=$3
  local tests="$KV_DEMO_HTTPS_ROOT/tests/https"
  local trustca=${KV_TRUSTCA:-$KV_DEMO_HTTPS_ROOT/build/win64/tools/trustca/trustca.exe}
  local loader=${WINELOADER:-/usr/lib/wine/wine64}
  [ -f "$content" ] || { echo "kv_demo_https_start: no file $content" >&2; return 1; }
  [ -f "$trustca" ] || { echo "kv_demo_https_start: no $trustca (build the trustca target)" >&2; return 1; }

  rm -rf "$certs"
  "$tests/make_ca.sh" "$certs" || return 1
  # Wine sees the Linux root as drive Z:.
  local der
  der="Z:$(printf '%s' "$certs/ca.der" | tr / '\\')"
  WINEDEBUG=-all WINEPREFIX=$prefix "$loader" "$trustca" "$der" ||
    { echo "kv_demo_https_start: trustca failed in $prefix" >&2; return 1; }

  local ready="$certs/ports"
  rm -f "$ready"
  local log_args=()
  [ -n "${KV_DEMO_HTTPS_LOG:-}" ] && log_args=(--log "$KV_DEMO_HTTPS_LOG")
  python3 "$tests/server.py" --certs "$certs" --port "$KV_DEMO_HTTPS_PORT" \
    --content "$content" --ready "$ready" "${log_args[@]}" >/dev/null 2>"$certs/server.err" &
  KV_DEMO_HTTPS_PID=$!
  local _
  for _ in $(seq 1 300); do
    [ -s "$ready" ] && return 0
    if ! kill -0 "$KV_DEMO_HTTPS_PID" 2>/dev/null; then
      echo "kv_demo_https_start: the server did not start on 127.0.0.1:$KV_DEMO_HTTPS_PORT" \
        "(port taken?):" >&2
      tail -n 3 "$certs/server.err" >&2
      wait "$KV_DEMO_HTTPS_PID" 2>/dev/null
      KV_DEMO_HTTPS_PID=""
      return 1
    fi
    sleep 0.1
  done
  echo "kv_demo_https_start: the server is not ready after 30 s" >&2
  kv_demo_https_stop
  return 1
}

kv_demo_https_stop() {
  if [ -n "$KV_DEMO_HTTPS_PID" ]; then
    kill "$KV_DEMO_HTTPS_PID" 2>/dev/null || true
    wait "$KV_DEMO_HTTPS_PID" 2>/dev/null || true
    KV_DEMO_HTTPS_PID=""
  fi
}
