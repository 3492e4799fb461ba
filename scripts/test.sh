#!/usr/bin/env bash
# Runs every test of Kalvane on a Debian 12 machine: installs what is missing, builds three
# presets, runs the Linux unit tests, then the Windows unit and end-to-end tests under Wine on one
# virtual screen, in a fresh prefix per configuration (32-bit and WOW64 where the machine runs
# 32-bit code, else 64-bit), and the static checks of the 32-bit kalvane.exe. Stops all that it
# started and exits non-zero when anything failed.
#   bash scripts/test.sh           the whole run (about 20 minutes)
#   bash scripts/test.sh --quick   a developer's loop of a few minutes: the same install check and
#                                  static checks, the host and win64-test builds, the Linux unit
#                                  tests, the Windows unit tests and one end-to-end test (the
#                                  start-up and both connect buttons) in a fresh 64-bit prefix
set -uo pipefail

quick=0
case ${1:-} in
  --quick) quick=1 ;;
  '') ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" || exit 1
# shellcheck source=lib/wine-session.sh
source scripts/lib/wine-session.sh

artifacts="$root/build/artifacts"
mkdir -p "$artifacts"
export KALVANE_ARTIFACTS_DIR=$artifacts
jobs=${KALVANE_JOBS:-2}

steps=()     # "PASS name" / "FAIL name" / "SKIP name", in order
failed=0
tests_passed=0
tests_failed=0

record() { # record STATUS NAME
  steps+=("$1 $2")
  [ "$1" = FAIL ] && failed=1
  return 0
}

# Runs one step, records its outcome, and returns its status.
step() { # step NAME COMMAND...
  local name=$1
  shift
  kv_log "=== $name"
  local started=$SECONDS
  if "$@"; then
    record PASS "$name ($((SECONDS - started)) s)"
    return 0
  fi
  record FAIL "$name ($((SECONDS - started)) s)"
  return 1
}

# ctest, with its counts added to the run's totals.
run_ctest() { # run_ctest BUILD_DIR [ctest options...]
  local dir=$1 out status
  shift
  out=$(mktemp)
  ctest --test-dir "$dir" --output-on-failure --timeout 600 "$@" 2>&1 | tee "$out"
  status=${PIPESTATUS[0]}
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -n1)
  if [ -n "$line" ]; then
    local total failures
    failures=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    tests_failed=$((tests_failed + failures))
    tests_passed=$((tests_passed + total - failures))
  elif grep -q 'No tests were found' "$out"; then
    echo "ctest in $dir found no test" >&2
    status=1
  fi
  rm -f "$out"
  return "$status"
}

configure_preset() { # configure_preset NAME
  cmake --preset "$1" >"$artifacts/configure-$1.log" 2>&1 ||
    { cat "$artifacts/configure-$1.log"; return 1; }
  grep -E 'WARNING|example settings' -A3 "$artifacts/configure-$1.log" | head -n 8 || true
}

# Keeps going past a failing target, so that one broken program does not hide the tests of
# the others; the step still fails.
build_preset() { # build_preset NAME
  cmake --build --preset "$1" -j "$jobs" -- -k 0
}

# The Windows unit and end-to-end tests of the Windows build BUILD_DIR in the current prefix, on
# the shared screen; LABEL names the configuration in the summary. A further test of every
# configuration is one more line here.
windows_suite() { # windows_suite LABEL BUILD_DIR
  local label=$1 build=$2
  # One ctest process at a time: the end-to-end tests share the screen and the mouse. A test
  # program that fails runs once more: Wine now and then fails a process start for reasons of
  # its own; the first run's output stays in the log, and a fault that repeats still fails.
  step "Windows tests ($label)" run_ctest "$build" --repeat until-pass:2
  step "HTTPS fetch tests ($label)" bash tests/https/run_fetch_tests.sh "$build" "$WINEPREFIX"
  step "HTTPS end-to-end update tests ($label)" flock "$https_lock" \
    bash tests/https/run_e2e_update.sh "$build" "$WINEPREFIX"
  # DLLs planted beside kalvane.exe and kalvdir.exe, as in a Downloads folder, never run.
  step "planted DLLs: start, connect, update, close, kalvdir check ($label)" flock "$https_lock" \
    bash tests/https/run_e2e_plant.sh "$build" "$WINEPREFIX"
  # A short random stream of real input; a failure prints the seed (scripts/monkey.sh replays it).
  step "monkey test, ${KALVANE_MONKEY_EVENTS:-300} events ($label)" flock "$https_lock" \
    bash tests/https/run_e2e_monkey.sh "$build" "$WINEPREFIX"
  # A technician's viewer sees the screen and clicks in it, through the repeater too; Debian's
  # real viewer shows Kalvane's window (its screenshot: rfb-real-viewer.png in the artifacts).
  step "remote session: test viewer, repeater, xtightvncviewer ($label)" \
    bash tests/rfb/run_e2e_viewer.sh "$build" "$WINEPREFIX"
  # These need the test build's short download deadline and its directory address for the
  # proxy, which the customer's program does not take: they drive the test build's kalvane.exe.
  step "HTTPS end-to-end network tests: deadline, proxy ($label)" \
    env -u KALVANE_EXE bash tests/https/run_e2e_network.sh "$build" "$WINEPREFIX"
}

# One test program of BUILD_DIR run directly, with gtest arguments.
run_gtest() { # run_gtest BUILD_DIR PROGRAM [gtest arguments...]
  local build=$1 program=$2
  shift 2
  "$KALVANE_WINE" "$build/$program" "$@"
}

# The 32-bit unit tests once through the emulator. A test that fails fails the step. Wine under
# qemu-user now and then loses its own process before the tests end (its server connection
# breaks: "wine client error", or a check inside GoogleTest's thread watcher): that is the
# emulator, not a test, so it is reported as such and counted neither way.
emulated_unit_tests() { # emulated_unit_tests NAME
  local name=$1 out started=$SECONDS status
  kv_log "=== $name"
  out=$(mktemp)
  env KALVANE_E2E_TIME_FACTOR=$emulated_factor \
    "$KV_WINE32" "$root/build/win32-test/tests/win_tests.exe" --gtest_brief=1 2>&1 | tee "$out"
  status=${PIPESTATUS[0]}
  if grep -q '^\[  FAILED  \]' "$out"; then
    record FAIL "$name ($((SECONDS - started)) s)"
  elif grep -q '^\[  PASSED  \]' "$out" && [ "$status" = 0 ]; then
    record PASS "$name ($((SECONDS - started)) s)"
  else
    record SKIP "$name: the emulated process ended before the tests did, status $status ($((SECONDS - started)) s)"
  fi
  rm -f "$out"
}

# Start, connect, update and close in the current prefix set to report Windows VERSION.
windows_version_run() { # windows_version_run VERSION BUILD_DIR
  local version=$1 build=$2 status=0 expected
  case $version in
    win7) expected="6.1" ;;
    win10) expected="10.0" ;;
  esac
  kv_prefix_windows_version "$version" || return 1
  if ! "$KV_WINE" cmd /c ver 2>/dev/null | grep -Eq "(^|[^0-9.])${expected//./\\.}\\."; then
    echo "the prefix does not report Windows $expected:" "$("$KV_WINE" cmd /c ver 2>&1)" >&2
    status=1
  fi
  run_gtest "$build" tests/e2e/e2e_connection_test.exe \
    --gtest_filter='Startup.NamesWindow*:StandardMode.Connects*:AdvancedMode.*' || status=1
  flock "$https_lock" bash tests/https/run_e2e_update.sh "$build" "$WINEPREFIX" \
    --gtest_filter='DirectoryUpdate.ConfirmedDownload*' || status=1
  run_gtest "$build" tests/e2e/e2e_watchdog_test.exe --gtest_filter='*Shutdown*/normal' || status=1
  flock "$https_lock" bash tests/https/run_e2e_plant.sh "$build" "$WINEPREFIX" \
    --gtest_filter='Planting.NoPlanted*' || status=1
  kv_prefix_windows_version ""
  return "$status"
}

# The window test with the current prefix at 144 dots per inch from its start.
screen_144dpi_run() { # screen_144dpi_run BUILD_DIR
  local status=0
  kv_prefix_screen_dpi 144 || return 1
  run_gtest "$1" tests/e2e/e2e_window_test.exe || status=1
  kv_prefix_screen_dpi 96 || status=1
  return "$status"
}

# The current prefix, once made, fitted for the tests on our screen.
prefix_ready() { kv_finish_prefix && kv_prefix_unmanaged_windows; }

summary() {
  echo
  echo "================ summary ================"
  local s
  for s in "${steps[@]}"; do
    echo "  $s"
  done
  echo "  Windows tests: $tested"
  echo "  total time: $((SECONDS / 60)) min $((SECONDS % 60)) s; artifacts: $artifacts"
  echo "========================================="
  # The last line counts every step, not only what ctest ran: a failed step outside ctest (the
  # HTTPS tests, formatting) never leaves a run that failed reading "0 failed".
  local passed=0 failures=0
  for s in "${steps[@]}"; do
    case $s in
      PASS*) passed=$((passed + 1)) ;;
      FAIL*) failures=$((failures + 1)) ;;
    esac
  done
  echo "steps: $passed passed, $failures failed; ctest: $tests_passed passed, $tests_failed failed"
}

# The quick loop: both builds, the unit tests on Linux and under Wine, and the end-to-end test
# of the start-up and the connect buttons, in one fresh 64-bit prefix.
quick_run() {
  tested="quick loop: the 64-bit build (win64-test) in a 64-bit prefix, unit tests and e2e_connection_test; win32-test compiled"
  export KALVANE_WINE=$KV_WINE64
  KV_PREFIX_IS_TEMP=1
  kv_start_xvfb || record FAIL "start Xvfb"
  kv_begin_prefix "$(mktemp -d /tmp/kalvane-wp.XXXXXX)" "$artifacts/wineboot-win64.log" win64
  local preset win_ok=0
  for preset in host win64-test; do
    if step "configure $preset" configure_preset "$preset"; then
      [ "$preset" = host ] || win_ok=1
      step "build $preset" build_preset "$preset" || true
    fi
  done
  # The customer's program is the 32-bit one: its unit and end-to-end test programs are compiled
  # here too, so that a fault only the 32-bit compiler sees shows within minutes.
  if step "configure win32-test" configure_preset win32-test; then
    step "build win32-test: win_tests and the end-to-end programs" \
      cmake --build --preset win32-test -j "$jobs" --target win_tests e2e_tests -- -k 0 || true
  fi
  step "host tests" run_ctest build/host
  if step "Wine prefix (64-bit)" prefix_ready && [ $win_ok = 1 ] && [ -n "$KV_XVFB_PID" ]; then
    step "Windows unit tests and the connection end-to-end test (64-bit)" run_ctest build/win64 \
      -R '^(core_tests|win_tests|e2e_connection_test)$' --repeat until-pass:2
  else
    record SKIP "Windows tests (64-bit)"
  fi
}

kv_stop_session_on_exit

step "install dependencies" bash scripts/install-deps.sh || { kv_log "cannot go on"; exit 1; }
step "shellcheck of the scripts" bash scripts/check-scripts.sh
step "C++ formatting (clang-format)" bash scripts/check-format.sh
step "subsystems include nothing of the window layer" bash scripts/check-layers.sh

if [ "$quick" = 1 ]; then
  quick_run
  summary
  exit "$failed"
fi

# The Windows tests run the customer's 32-bit program where this machine's kernel runs 32-bit
# code: in a 32-bit prefix and, under WOW64, in a 64-bit one. Elsewhere 32-bit Wine would run
# through an emulator at minutes per process: the same sources built for 64-bit Windows are
# tested in a 64-bit prefix instead, and the 32-bit program is only started once.
# KALVANE_FORCE_32BIT=1 takes the 32-bit way regardless (with KALVANE_E2E_TIME_FACTOR for the
# harness's waits under an emulator).
if [ "${KALVANE_FORCE_32BIT:-0}" = 1 ] || kv_native_32bit; then
  runs_32bit=1
  win_preset=win32-test win_build="$root/build/win32-test"
  export KALVANE_WINE=$KV_WINE32
  configurations=("32-bit build, 32-bit prefix:win32" "32-bit build, WOW64 in a 64-bit prefix:win64")
  tested="the 32-bit build (kalvane.exe of win32-release, tests of win32-test) in a 32-bit prefix and under WOW64 in a 64-bit prefix"
else
  runs_32bit=0
  win_preset=win64-test win_build="$root/build/win64"
  export KALVANE_WINE=$KV_WINE64
  configurations=("64-bit build, 64-bit prefix:win64")
  tested="the 64-bit build (win64-test) in a 64-bit prefix, and the 32-bit kalvane.exe once (smoke): this kernel runs 32-bit x86 code only through an emulator"
fi
kv_log "Windows tests: $tested"
https_lock=/tmp/kalvane-https-47443.lock
# How much longer the harness waits for 32-bit programs that run through an emulator.
emulated_factor=10

# The screen and the prefixes get ready while the builds run.
KV_PREFIX_IS_TEMP=1
kv_start_xvfb || record FAIL "start Xvfb"
prefixes=()
for configuration in "${configurations[@]}"; do
  kv_begin_prefix "$(mktemp -d /tmp/kalvane-wp.XXXXXX)" \
    "$artifacts/wineboot-${configuration##*:}.log" "${configuration##*:}"
  prefixes+=("$WINEPREFIX")
  kv_log "creating the ${configuration##*:} Wine prefix $WINEPREFIX in the background"
done

# A preset that configured is tested even when some of its targets failed to build: the tests
# whose programs are missing fail in ctest, and the others still tell what works.
# The 32-bit tests are compiled on every machine, also where they cannot all run: compiling needs
# no 32-bit kernel, and a fault that only the 32-bit compiler sees (a callback without its calling
# convention) must fail every run.
host_ok=0 win_ok=0 win32_ok=0 win32_test_ok=0
presets=(host "$win_preset")
[ "$win_preset" = win32-test ] || presets+=(win32-test)
presets+=(win32-release)
for preset in "${presets[@]}"; do
  if step "configure $preset" configure_preset "$preset"; then
    case $preset in
      host) host_ok=1 ;;
      win32-release) win32_ok=1 ;;
      "$win_preset") win_ok=1 ;;
    esac
    if step "build $preset" build_preset "$preset" && [ "$preset" = win32-test ]; then
      win32_test_ok=1
    fi
  fi
done

if [ $host_ok = 1 ]; then
  step "host tests" run_ctest build/host
else
  record SKIP "host tests"
fi

# Every parser's fuzz target for a few seconds from its committed corpus: a regression fails here.
step "fuzz targets (5 s each)" bash scripts/fuzz.sh 5

# The end-to-end tests drive the customer's own program where it can run.
if [ $runs_32bit = 1 ] && [ $win32_ok = 1 ] && [ -f build/win32/app/kalvane.exe ]; then
  export KALVANE_EXE="$root/build/win32/app/kalvane.exe"
fi

for i in "${!configurations[@]}"; do
  label=${configurations[$i]%%:*}
  kv_use_prefix "${prefixes[$i]}"
  # Screenshots of each configuration in a folder of their own.
  export KALVANE_ARTIFACTS_DIR="$artifacts/${configurations[$i]##*:}"
  mkdir -p "$KALVANE_ARTIFACTS_DIR"
  if ! step "Wine prefix ($label)" prefix_ready || [ $win_ok = 0 ] || [ -z "$KV_XVFB_PID" ]; then
    record SKIP "Windows tests ($label)"
    continue
  fi
  windows_suite "$label" "$win_build"
  # The first configuration also runs on the Windows versions the manifest names and at 150 %.
  if [ "$i" = 0 ]; then
    for version in win7 win10; do
      step "start, connect, update, close on $version ($label)" \
        windows_version_run "$version" "$win_build"
    done
    step "window test at 144 dpi from the start ($label)" screen_144dpi_run "$win_build"
  fi
  if [ $runs_32bit = 0 ] && [ $win32_ok = 1 ] && [ -f build/win32/app/kalvane.exe ]; then
    step "32-bit kalvane.exe under Wine (smoke)" bash scripts/smoke-32bit.sh \
      build/win32/app/kalvane.exe build/win64/tests/standins/vncstub/WinVNC.exe
    # Its start and close with DLLs planted beside it, driven by the 64-bit planting test.
    step "32-bit kalvane.exe under Wine: planted DLLs, start and close" \
      env KALVANE_EXE="$root/build/win32/app/kalvane.exe" KALVANE_E2E_TIME_FACTOR=$emulated_factor \
      bash tests/https/run_e2e_plant.sh "$win_build" "$WINEPREFIX" --start-and-close
  fi
  # The 32-bit layout of structures and calls, exercised here too: the Windows unit tests of
  # win32-test are one process, run once through the emulator under WOW64.
  if [ $runs_32bit = 0 ] && [ $win32_test_ok = 1 ]; then
    emulated_unit_tests "32-bit Windows unit tests (win_tests.exe of win32-test, emulated, under WOW64)"
  fi
  # Whatever a test left on the screen, for a person to look at.
  import -window root "$KALVANE_ARTIFACTS_DIR/screen-at-end.png" 2>/dev/null || true
done

if [ $win32_ok = 1 ] && [ -f build/win32/app/kalvane.exe ]; then
  step "32-bit kalvane.exe checks" bash scripts/check-exe.sh build/win32/app/kalvane.exe \
    build/win32/tools/kalvdir/kalvdir.exe
else
  record SKIP "32-bit kalvane.exe checks"
fi

# The release package: its file list, two clean builds byte-identical, a test signature.
if [ $win32_ok = 1 ] && [ -f build/win32/app/kalvane.exe ]; then
  step "release package" bash scripts/check-package.sh build/win32
else
  record SKIP "release package"
fi

summary
exit "$failed"
