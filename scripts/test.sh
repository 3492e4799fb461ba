#!/usr/bin/env bash
# Runs every test of Kalvane on a Debian 12 machine: installs what is missing, builds the three
# presets, runs the Linux unit tests, then the Windows unit and end-to-end tests under Wine on a
# virtual screen in a fresh prefix, and the static checks of the 32-bit kalvane.exe. Stops all
# that it started and exits non-zero when anything failed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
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

kv_stop_session_on_exit

step "install dependencies" bash scripts/install-deps.sh || { kv_log "cannot go on"; exit 1; }

# The screen and the prefix get ready while the builds run.
KV_PREFIX_IS_TEMP=1
kv_start_xvfb || record FAIL "start Xvfb"
kv_begin_prefix "$(mktemp -d /tmp/kalvane-wp.XXXXXX)" "$artifacts/wineboot.log"
kv_log "creating Wine prefix $WINEPREFIX in the background"

# A preset that configured is tested even when some of its targets failed to build: the tests
# whose programs are missing fail in ctest, and the others still tell what works.
host_ok=0 win64_ok=0 win32_ok=0
for preset in host win64-test win32-release; do
  if step "configure $preset" configure_preset "$preset"; then
    case $preset in
      host) host_ok=1 ;;
      win64-test) win64_ok=1 ;;
      win32-release) win32_ok=1 ;;
    esac
    step "build $preset" build_preset "$preset" || true
  fi
done

if [ $host_ok = 1 ]; then
  step "host tests" run_ctest build/host
else
  record SKIP "host tests"
fi

# Every parser's fuzz target for a few seconds from its committed corpus: a regression fails here.
step "fuzz targets (5 s each)" bash scripts/fuzz.sh 5

prefix_ok=0
step "Wine prefix" kv_finish_prefix && prefix_ok=1

if [ $win64_ok = 1 ] && [ $prefix_ok = 1 ] && [ -n "$KV_XVFB_PID" ]; then
  # One ctest process at a time: the end-to-end tests share the screen and the mouse.
  step "Windows tests (wine64)" run_ctest build/win64
  if [ -f tests/https/run_fetch_tests.sh ]; then
    step "HTTPS fetch tests" bash tests/https/run_fetch_tests.sh "$root/build/win64" "$WINEPREFIX"
  fi
  if [ -f tests/https/run_e2e_update.sh ]; then
    step "HTTPS end-to-end update tests" bash tests/https/run_e2e_update.sh "$root/build/win64" "$WINEPREFIX"
  fi
  if [ $win32_ok = 1 ] && [ -f build/win32/app/kalvane.exe ]; then
    step "32-bit kalvane.exe under Wine (smoke)" bash scripts/smoke-32bit.sh \
      build/win32/app/kalvane.exe build/win64/tools/vncstub/WinVNC.exe
  fi
  # Whatever a test left on the screen, for a person to look at.
  import -window root "$artifacts/screen-at-end.png" 2>/dev/null || true
else
  record SKIP "Windows tests (wine64)"
fi

if [ $win32_ok = 1 ] && [ -f build/win32/app/kalvane.exe ]; then
  step "32-bit kalvane.exe checks" bash scripts/check-exe.sh build/win32/app/kalvane.exe
else
  record SKIP "32-bit kalvane.exe checks"
fi

# The release package: its file list, two clean builds byte-identical, a test signature.
if [ $win32_ok = 1 ] && [ -f build/win32/app/kalvane.exe ]; then
  step "release package" bash scripts/check-package.sh build/win32
else
  record SKIP "release package"
fi

echo
echo "================ summary ================"
for s in "${steps[@]}"; do
  echo "  $s"
done
echo "  total time: $((SECONDS / 60)) min $((SECONDS % 60)) s; artifacts: $artifacts"
echo "========================================="
echo "tests: $tests_passed passed, $tests_failed failed"
exit "$failed"
