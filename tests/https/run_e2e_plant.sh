#!/usr/bin/env bash
# Runs the planting tests (e2e_plant_test): DLLs planted beside kalvane.exe and kalvdir.exe, as
# a web page may drop them into a Downloads folder, must never run inside them. Builds a mark
# DLL (tests/plant/mark.c) for each planted name with the functions the program imports from
# that DLL, makes Wine take those names from the program's folder first as Windows does for any
# DLL that is not a known DLL (a native-first override), serves the directory update as
# run_e2e_update.sh does, and runs the tests with KALVANE_PLANT_MARKS naming the marks.
# Usage: run_e2e_plant.sh BUILD_DIR PREFIX [--start-and-close | gtest arguments...]
#   BUILD_DIR: a Windows build with e2e_plant_test, kalvdir and trustca; PREFIX: a Wine prefix
#   that runs it. KALVANE_EXE names another kalvane.exe to plant beside (the customer's 32-bit
#   one, say); KALVANE_WINE the loader of the build's programs (default wine64).
#   --start-and-close runs only the test that starts and closes kalvane.exe, without the HTTPS
#   server: for a program that runs through an emulator (give KALVANE_E2E_TIME_FACTOR too).
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/https-server.sh
source "$here/../../scripts/lib/https-server.sh"
kv_https_runner_begin e2e-plant "$@"
shift 2
kv_more_cleanup() { kv_https_runner_cleanup; }
port=47443
kalvane=${KALVANE_EXE:-$build/app/kalvane.exe}
kalvdir=$build/tools/kalvdir/kalvdir.exe
test_program=$build/tests/e2e/e2e_plant_test.exe

# The names planted beside a program: each DLL it imports, each DLL that the sources load
# themselves (from the system folder, at first use), and the names most often planted against
# Windows programs, less those below. The known DLLs Windows always takes from its system
# folder, whatever lies beside the program; Wine has no known DLLs, so a native-first override
# would plant them into any program: scripts/check-exe.sh makes sure that the static imports
# are known DLLs. And Wine's own DLLs take some names from the program's folder whatever the
# program does, where Windows' own DLLs take them from the system folder:
#   version  imported by Wine's user32, loaded before the program's first instruction;
#   uxtheme  delay-loaded by Wine's comctl32 and user32 when the first window is drawn, through
#            the search path that the process started with: Wine 8 keeps that path for delay
#            loads even after SetDefaultDllDirectories;
#   msimg32  delay-loaded the same way by Wine's uxtheme;
#   crypt32  delay-loaded the same way by Wine's winhttp at each HTTPS request (Kalvane's
#            download), with its own import bcrypt: so beside kalvane.exe, bcrypt is left out
#            too; beside kalvdir.exe, which loads bcrypt itself and no winhttp, it is planted;
#   iphlpapi delay-loaded the same way by Wine's ws2_32 at the start's host lookup
#            (gethostbyname, for the PC's addresses), before Kalvane binds it itself from the
#            system folder to follow a session: so beside kalvane.exe it is left out; beside
#            kalvdir.exe, which uses no sockets, it is planted.
known='kernel32|kernelbase|ntdll|user32|gdi32|advapi32|shell32|ole32|oleaut32|msvcrt|ws2_32|comdlg32|shlwapi|imm32|rpcrt4|sechost|setupapi|psapi|normaliz|nsi|wldap32|clbcatq|msctf|imagehlp|difxapi|combase|shcore|gdiplus|coml2'
wine_loads='version|uxtheme|msimg32|crypt32'
often_planted=(version uxtheme dwmapi winmm msimg32 wsock32)
root=$(cd "$here/../.." && pwd)
planted_names() { # planted_names PROGRAM [ALSO_LEFT_OUT]
  {
    x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ {print $3}'
    (cd "$root" && grep -rhoE 'L"[A-Za-z0-9_]+\.dll"' app ui controls platform directory vnc \
      watchdog tools/kalvdir | sed -E 's/^L"(.*)"$/\1/')
    printf '%s\n' "${often_planted[@]}"
  } | sed 's/\.dll$//I' | tr '[:upper:]' '[:lower:]' | sort -u | grep -vxE "$known|$wine_loads${2:+|$2}"
}

start_and_close=0
if [ "${1:-}" = --start-and-close ]; then
  start_and_close=1
  set -- --gtest_filter=Planting.NoPlantedDllRunsFromStartToClose
fi

marks=$work/marks
mkdir -p "$marks/kalvane"
# shellcheck disable=SC2046 # one name a word
"$here/../plant/make_marks.sh" "$kalvane" "$marks/kalvane" $(planted_names "$kalvane" 'bcrypt|iphlpapi')
echo "run_e2e_plant: planted beside kalvane.exe: $(cd "$marks/kalvane" && echo *.dll)"
if [ $start_and_close = 0 ]; then
  mkdir -p "$marks/kalvdir" "$marks/self"
  # shellcheck disable=SC2046
  "$here/../plant/make_marks.sh" "$kalvdir" "$marks/kalvdir" $(planted_names "$kalvdir")
  cp "$kalvdir" "$marks/kalvdir/"
  "$here/../plant/make_marks.sh" "$test_program" "$marks/self" winmm
  echo "run_e2e_plant: planted beside kalvdir.exe: $(cd "$marks/kalvdir" && echo *.dll)"
  if ! kv_https_runner_serve 300 --port $port; then
    echo "run_e2e_plant: the HTTPS test server did not start on 127.0.0.1:$port" \
      "(is the port taken by another run or the demo?)" >&2
    exit 1
  fi
  KALVANE_TEST_SCENARIO=$(kv_windows_path "$work/scenario.json")
  export KALVANE_TEST_SCENARIO
fi
names=$(find "$marks" -name '*.dll' -printf '%f\n' | sed 's/\.dll$//' | sort -u | paste -sd, -)
KALVANE_PLANT_MARKS=$(kv_windows_path "$marks")
export KALVANE_PLANT_MARKS
WINEDEBUG=-all WINEPREFIX="$prefix" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}$names=n,b" \
  "$wine" "$test_program" "$@"
