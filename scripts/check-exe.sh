#!/usr/bin/env bash
# Checks the delivered kalvane.exe without running it: a 32-bit Windows GUI program that
# imports only DLLs shipped with Windows, carries its manifest, icon and version resource, and
# stays within 0.6 MB.
#   scripts/check-exe.sh build/win32/app/kalvane.exe
set -uo pipefail

exe=${1:?usage: check-exe.sh path/to/kalvane.exe}
[ -f "$exe" ] || { echo "FAIL: $exe does not exist"; exit 1; }

# shellcheck source=lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"

headers=$(i686-w64-mingw32-objdump -p "$exe" 2>&1)

grep -q 'file format pei-i386' <<<"$headers"
kv_check "32-bit PE (pei-i386)" $?

subsystem=$(awk '$1 == "Subsystem" {print $2}' <<<"$headers")
[ "$subsystem" = 00000002 ]
kv_check "Windows GUI subsystem (2)" $? "found '$subsystem'"

# DLLs that every supported Windows (Vista to 10) ships.
allowed='^(kernel32|user32|gdi32|msimg32|comctl32|comdlg32|winhttp|wsock32|ws2_32|winmm|crypt32|shlwapi|shell32|advapi32|msvcrt|ole32|oleaut32|uxtheme|version)\.dll$'
imports=$(awk '/DLL Name:/ {print $3}' <<<"$headers" | sort -u)
echo "  imports: $(tr '\n' ' ' <<<"$imports")"
bad=$(grep -viE "$allowed" <<<"$imports" || true)
grep -qix kernel32.dll <<<"$imports" && [ -z "$bad" ]
kv_check "imports only system DLLs" $? "$(tr '\n' ' ' <<<"$bad")"
! grep -qiE 'libstdc\+\+|libgcc|libwinpthread' <<<"$imports"
kv_check "no MinGW run-time DLL" $?

# The customer's program takes its directory address from its settings alone: the test build's
# override through the environment must not be in it.
python3 -c 'import sys; sys.exit("KALVANE_TEST_DIRECTORY_URL".encode("utf-16-le") in open(sys.argv[1], "rb").read())' "$exe"
kv_check "no directory address from the environment" $?

size=$(stat -c %s "$exe")
limit=$((6 * 1024 * 1024 / 10))
[ "$size" -le "$limit" ]
kv_check "size $size bytes <= $limit" $?

# The manifest, icon and version resources, read from the PE resource directory.
python3 "$(dirname "${BASH_SOURCE[0]}")/check_exe_resources.py" "$exe"
kv_check "resources" $?

if [ "$KV_CHECK_FAILURES" -ne 0 ]; then
  echo "$exe: $KV_CHECK_FAILURES check(s) failed"
  exit 1
fi
echo "$exe: all checks passed"
