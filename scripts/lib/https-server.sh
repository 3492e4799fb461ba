# shellcheck shell=bash
# Sourced (not run): the HTTPS test server of tests/https on 127.0.0.1 with a test certificate
# authority trusted inside one Wine prefix only (nothing changes outside it). Used by the HTTPS
# test runners (tests/https/run_*.sh), and by the demo and the update benchmark, which serve a
# technician directory on 127.0.0.1:47443, the address of DirectoryUrl in the example settings.
# Needs scripts/lib/wine-session.sh, which it sources. Like it, it keeps the server it started
# in KV_HTTPS_PID so that kv_https_stop ends that and nothing else.
#
#   kv_https_trust_ca PREFIX TRUSTCA CERTDIR [LOADER]
#       makes the authority and the server certificates in CERTDIR (tests/https/make_ca.sh) and
#       trusts the authority in PREFIX with TRUSTCA (trustca.exe of a build for the prefix's
#       kind of Windows), run by LOADER (default: wine64)
#   kv_https_start TRIES READY SERVER_ARGUMENTS...
#       starts server.py in the background with those arguments and --ready READY, and waits up
#       to TRIES times 0.1 s for it to write its ports there; non-zero if it does not start
#   kv_https_stop
#       stops the server that kv_https_start started
#   kv_wait_for_file PID FILE TRIES
#       waits up to TRIES times 0.1 s for FILE to hold something while the process PID lives
#
# For the test runners:
#   kv_https_runner_begin NAME BUILD_DIR PREFIX
#       sets build (the Windows build, with trustca), prefix and wine (the loader of the build's
#       programs: KALVANE_WINE, else wine64; for a 32-bit build, wine), makes the work folder
#       $work, and arranges that kv_more_cleanup runs when the runner ends, however it ends:
#       the runner defines it, and it calls kv_https_runner_cleanup (server stopped, $work
#       removed) after whatever else the runner has to undo
#   kv_https_runner_serve TRIES SERVER_ARGUMENTS...
#       trusts a new authority in $prefix and starts the server with those arguments, the
#       scenario file $work/scenario.json and the request log $work/requests.log
#
# For the demo and the benchmark:
#   kv_demo_https_start PREFIX CERTDIR CONTENT
#       serves the file CONTENT as /_media/download/kalvane.ini on 127.0.0.1:47443, with
#       certificates made anew in CERTDIR; returns once the server listens, or non-zero with
#       the reason if it cannot start (for instance when the port is taken).
#       Environment: KV_TRUSTCA (default: build/win64/tests/standins/trustca/trustca.exe),
#       WINELOADER (default: wine64), KV_DEMO_HTTPS_LOG (a file that receives one line per request).
#   kv_demo_https_stop
#       stops that server.

KV_HTTPS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=wine-session.sh
source "$KV_HTTPS_ROOT/scripts/lib/wine-session.sh"

KV_HTTPS_TESTS="$KV_HTTPS_ROOT/tests/https"
KV_HTTPS_PID=""
KV_DEMO_HTTPS_PORT=47443

kv_https_trust_ca() { # kv_https_trust_ca PREFIX TRUSTCA CERTDIR [LOADER]
  local prefix=$1 trustca=$2 certs=$3 loader=${4:-$KV_WINE64}
  "$KV_HTTPS_TESTS/make_ca.sh" "$certs" &&
    WINEDEBUG=-all WINEPREFIX=$prefix "$loader" "$trustca" "$(kv_windows_path "$certs/ca.der")"
}

kv_wait_for_file() { # kv_wait_for_file PID FILE TRIES
  local pid=$1 file=$2 tries_left=$3
  until [ -s "$file" ]; do
    tries_left=$((tries_left - 1))
    if [ "$tries_left" -lt 0 ] || ! kill -0 "$pid" 2>/dev/null; then
      return 1
    fi
    sleep 0.1
  done
}

kv_https_start() { # kv_https_start TRIES READY SERVER_ARGUMENTS...
  local tries=$1 ready=$2
  shift 2
  rm -f "$ready"
  python3 "$KV_HTTPS_TESTS/server.py" "$@" --ready "$ready" &
  KV_HTTPS_PID=$!
  kv_wait_for_file "$KV_HTTPS_PID" "$ready" "$tries"
}

kv_https_stop() {
  kv_stop_process "$KV_HTTPS_PID"
  KV_HTTPS_PID=""
}

kv_https_runner_begin() { # kv_https_runner_begin NAME BUILD_DIR PREFIX
  [ $# -ge 3 ] || {
    echo "usage: $0 BUILD_DIR PREFIX [gtest arguments...]" >&2
    exit 2
  }
  build=$(cd "$2" && pwd)
  prefix=$3
  wine=${KALVANE_WINE:-$KV_WINE64}
  work=$(mktemp -d "${TMPDIR:-/tmp}/kalvane-$1.XXXXXX")
  kv_stop_session_on_exit
}

# What a runner's kv_more_cleanup calls, after undoing anything of its own.
kv_https_runner_cleanup() {
  kv_https_stop
  [ -z "${work:-}" ] || rm -rf "$work"
}

kv_https_runner_serve() { # kv_https_runner_serve TRIES SERVER_ARGUMENTS...
  local tries=$1
  shift
  kv_https_trust_ca "$prefix" "$build/tests/standins/trustca/trustca.exe" "$work/certs" "$wine" &&
    kv_https_start "$tries" "$work/ports" --certs "$work/certs" "$@" \
      --scenario "$work/scenario.json" --log "$work/requests.log"
}

kv_demo_https_start() { # kv_demo_https_start PREFIX CERTDIR CONTENT
  local prefix=$1 certs=$2 content=$3
  local trustca=${KV_TRUSTCA:-$KV_HTTPS_ROOT/build/win64/tests/standins/trustca/trustca.exe}
  [ -f "$content" ] || {
    echo "kv_demo_https_start: no file $content" >&2
    return 1
  }
  [ -f "$trustca" ] || {
    echo "kv_demo_https_start: no $trustca (build the trustca target)" >&2
    return 1
  }
  rm -rf "$certs"
  kv_https_trust_ca "$prefix" "$trustca" "$certs" "${WINELOADER:-$KV_WINE64}" || {
    echo "kv_demo_https_start: the test authority could not be trusted in $prefix" >&2
    return 1
  }
  local log_args=()
  [ -n "${KV_DEMO_HTTPS_LOG:-}" ] && log_args=(--log "$KV_DEMO_HTTPS_LOG")
  kv_https_start 300 "$certs/ports" --certs "$certs" --port "$KV_DEMO_HTTPS_PORT" \
    --content "$content" "${log_args[@]}" >/dev/null 2>"$certs/server.err" && return 0
  if kill -0 "$KV_HTTPS_PID" 2>/dev/null; then
    echo "kv_demo_https_start: the server is not ready after 30 s" >&2
  else
    echo "kv_demo_https_start: the server did not start on 127.0.0.1:$KV_DEMO_HTTPS_PORT" \
      "(port taken?):" >&2
    tail -n 3 "$certs/server.err" >&2
  fi
  kv_https_stop
  return 1
}

kv_demo_https_stop() { kv_https_stop; }
