# Sourced (not run) by the HTTPS test runners: a work folder, the test certificate authority
# trusted inside the Wine prefix only, and the HTTPS test server, all undone when the runner
# ends, whatever happens. POSIX sh.
#
# The runner sets here (this folder) before sourcing.
#   https_args "$@"                   reads BUILD_DIR (a Windows build with trustca) and PREFIX
#                                     (a Wine prefix, 64- or 32-bit) into build and prefix, and
#                                     into wine the loader of the build's programs: KALVANE_WINE,
#                                     else /usr/lib/wine/wine64 (for a 32-bit build,
#                                     /usr/lib/wine/wine); the runner then shifts the two
#                                     arguments off
#   https_begin NAME                  makes $work and arranges the clean-up (which first runs
#                                     https_more_cleanup, if the runner defines it)
#   https_stop PID                    ends a process the runner started and waits for it
#   https_trust_ca                    makes the authority in $work/certs and trusts it in $prefix
#   https_start_server TRIES ARGS...  starts server.py with ARGS, the certificates, the scenario
#                                     file and the request log, and waits for $work/ports
#                                     (TRIES times 0.1 s); returns non-zero if it does not start
#   windows_path PATH                 the path as Wine sees it (drive Z:)

work=
server=

# Ends a process that the runner started (none when PID is empty) and waits for it.
https_stop() { # https_stop PID
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

https_cleanup() {
    status=$?
    set +e
    # A runner with more to undo defines https_more_cleanup, which runs first.
    if command -v https_more_cleanup >/dev/null 2>&1; then https_more_cleanup; fi
    https_stop "$server"
    [ -n "$work" ] && rm -rf "$work"
    exit $status
}

https_args() {
    [ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR PREFIX [gtest arguments...]" >&2; exit 2; }
    build=$(cd "$1" && pwd)
    prefix=$2
    wine=${KALVANE_WINE:-/usr/lib/wine/wine64}
}

https_begin() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/kalvane-$1.XXXXXX")
    trap https_cleanup EXIT
    trap 'exit 130' HUP INT TERM PIPE
}

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

https_trust_ca() {
    "$here/make_ca.sh" "$work/certs" &&
        WINEDEBUG=-all WINEPREFIX="$prefix" "$wine" "$build/tools/trustca/trustca.exe" \
            "$(windows_path "$work/certs/ca.der")"
}

https_start_server() {
    tries_left=$1
    shift
    python3 "$here/server.py" --certs "$work/certs" "$@" \
        --scenario "$work/scenario.json" --ready "$work/ports" --log "$work/requests.log" &
    server=$!
    until [ -s "$work/ports" ]; do
        tries_left=$((tries_left - 1))
        if [ $tries_left -lt 0 ] || ! kill -0 "$server" 2>/dev/null; then
            return 1
        fi
        sleep 0.1
    done
}
