#!/usr/bin/env bash
# Checks the delivered kalvane.exe without running it: a 32-bit Windows GUI program that
# imports only known DLLs (safe from a Downloads folder), carries its manifest, icon and version
# resource, keeps the code that the start never runs apart, and stays within 0.6 MB; and, when
# given, the Windows kalvdir.exe's imports.
#   scripts/check-exe.sh build/win32/app/kalvane.exe [build/win32/tools/kalvdir/kalvdir.exe]
set -uo pipefail

exe=${1:?usage: check-exe.sh path/to/kalvane.exe [path/to/kalvdir.exe]}
kalvdir=${2:-}
[ -f "$exe" ] || { echo "FAIL: $exe does not exist"; exit 1; }
[ -z "$kalvdir" ] || [ -f "$kalvdir" ] || { echo "FAIL: $kalvdir does not exist"; exit 1; }

# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"

headers=$(i686-w64-mingw32-objdump -p "$exe" 2>&1)

grep -q 'file format pei-i386' <<<"$headers"
kv_check "32-bit PE (pei-i386)" $?

subsystem=$(awk '$1 == "Subsystem" {print $2}' <<<"$headers")
[ "$subsystem" = 00000002 ]
kv_check "Windows GUI subsystem (2)" $? "found '$subsystem'"

# Static imports: known DLLs alone, which Windows always takes from its system folder (those of
# Windows 7 and of Windows 10), and comctl32 version 6, which the manifest takes from Windows'
# side-by-side store. Any other DLL would be looked for beside the program first: a DLL of that
# name planted in the folder it runs from (a Downloads folder) would run inside it. Such DLLs
# are loaded at first use from the system folder instead (platform/SystemLibrary.h). The load
# configuration keeps Windows 10's search for the static imports to the system folder too.
allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|msvcrt|ws2_32|comdlg32|shlwapi|imm32|comctl32)\.dll$'
check_imports() { # check_imports PROGRAM
  local imports bad
  imports=$(i686-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ {print $3}' | sort -fu)
  echo "  imports of ${1##*/}: $(tr '\n' ' ' <<<"$imports")"
  bad=$(grep -viE "$allowed" <<<"$imports" || true)
  grep -qix kernel32.dll <<<"$imports" && [ -z "$bad" ]
  kv_check "${1##*/} imports only known DLLs" $? "not allowed: $(tr '\n' ' ' <<<"$bad")"
  ! grep -qiE 'libstdc\+\+|libgcc|libwinpthread' <<<"$imports"
  kv_check "${1##*/}: no MinGW run-time DLL" $?
  python3 "$(dirname "${BASH_SOURCE[0]}")/../cmake/pe_load_config.py" --check "$1"
  kv_check "${1##*/}: static imports from the system folder (load configuration)" $?
}
check_imports "$exe"
[ -z "$kalvdir" ] || check_imports "$kalvdir"

# The customer's program takes its directory address and the repeater's port from its settings
# alone, and asks the name server at once: the test build's overrides through the environment
# must not be in it.
python3 -c 'import sys; sys.exit("KALVANE_TEST_DIRECTORY_URL".encode("utf-16-le") in open(sys.argv[1], "rb").read())' "$exe"
kv_check "no directory address from the environment" $?
python3 -c 'import sys; sys.exit("KALVANE_TEST_REPEATER_PORT".encode("utf-16-le") in open(sys.argv[1], "rb").read())' "$exe"
kv_check "no repeater port from the environment" $?
python3 -c 'import sys; sys.exit("KALVANE_TEST_LOOKUP_DELAY_MS".encode("utf-16-le") in open(sys.argv[1], "rb").read())' "$exe"
kv_check "no slow name server from the environment" $?

size=$(stat -c %s "$exe")
limit=$((6 * 1024 * 1024 / 10))
[ "$size" -le "$limit" ]
kv_check "size $size bytes <= $limit" $?

# The code that the start never runs follows the rest in a section of its own
# (cmake/cold-code.ld), read-only like all code.
order=$(i686-w64-mingw32-objdump -h "$exe" | awk '/^ +[0-9]+ / {name = $2; next}
  name != "" {print name, ($0 ~ /READONLY/ && $0 ~ /CODE/) ? "code" : "other"; name = ""}' | tr '\n' ' ')
grep -q '^\.text code \.textc code ' <<<"$order"
kv_check "code the start never runs after the rest (.textc)" $? "sections: $order"

# The manifest, icon and version resources, read from the PE resource directory.
python3 "$(dirname "${BASH_SOURCE[0]}")/check_exe_resources.py" "$exe"
kv_check "resources" $?

if [ "$KV_CHECK_FAILURES" -ne 0 ]; then
  echo "$exe: $KV_CHECK_FAILURES check(s) failed"
  exit 1
fi
echo "$exe: all checks passed"
