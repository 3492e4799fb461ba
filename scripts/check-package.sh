#!/usr/bin/env bash
# Checks the release package (cmake --build --preset win32-release --target package):
#  1. a clean build of this tree, in a temporary folder, with a company settings file of its own:
#     the package's file list, no stand-in, no example settings, no build folder path, SHA256SUMS;
#  2. a second clean build in another folder: kalvane.exe, kalvdir.exe, the zip and SHA256SUMS are
#     byte-identical to the first;
#  3. in WIN32_BUILD_DIR (the example settings, already built): the package is refused, then
#     built as an explicit test package, signed with a test code-signing certificate (password
#     from an environment variable, then from a file); `osslsigncode verify` accepts both
#     programs against the test authority and refuses them once one byte has changed. The build
#     folder is configured back without the test options at the end.
#   scripts/check-package.sh [WIN32_BUILD_DIR]   (default build/win32)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/win32}" 2>/dev/null && pwd) || { echo "FAIL: no ${1:-build/win32}"; exit 1; }
jobs=${KALVANE_JOBS:-2}
version=$(sed -nE 's/^project\(kalvane VERSION ([0-9]+\.[0-9]+).*/\1/p' "$root/CMakeLists.txt")
zip=kalvane-$version-win32.zip
work=$(mktemp -d /tmp/kalvane-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Both builds date the zip's entries from this tree's commit, as a build from a clone does.
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct) || exit 1
export SOURCE_DATE_EPOCH

# shellcheck source=lib/checks.sh
source "$root/scripts/lib/checks.sh"

# This working tree (committed or not, without build folders) copied to DEST.
copy_sources() { # copy_sources DEST
  mkdir -p "$1"
  git -C "$root" ls-files -z -co --exclude-standard |
    tar -C "$root" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$1" -xf -
}

cat >"$work/company-settings.cmake" <<'SETTINGS'
set(VncServerPassword "5D1E0C2B7A6F4E3D21")
set(RepeaterHost "relais.support-exemple.test")
set(DirectoryStartKey 1234)
set(DirectoryKeyMultiplier 40503)
set(DirectoryKeyAddend 11719)
set(DirectoryUrl "https://annuaire.support-exemple.test/kalvane.ini")
set(IpCheckHost "ip.support-exemple.test")
set(TeamViewerHost "tv.support-exemple.test")
set(ProgramDownloadHost "telechargement.support-exemple.test")
SETTINGS

echo "--- first clean build with a company settings file"
first=$work/first/src
copy_sources "$first"
(cd "$first" && cmake --preset win32-release -DKALVANE_SETTINGS="$work/company-settings.cmake" \
  >"$work/configure-first.log" 2>&1 && cmake --build --preset win32-release --target package -j "$jobs" \
  >"$work/build-first.log" 2>&1)
kv_check "package built" $?
grep -q 'the package is unsigned' "$work/configure-first.log"
kv_check "configure says the package is unsigned" $?
grep -q 'NOT signed' "$work/build-first.log"
kv_check "packaging says the programs are not signed" $?
out=$first/build/win32
python3 "$root/tests/package/inspect_zip.py" "$out/$zip" "$version" \
  "$root/config/settings.example.cmake" absent "$work" "$root"
kv_check "package contents" $?
(cd "$out" && sha256sum --quiet -c SHA256SUMS && [ "$(wc -l <SHA256SUMS)" = 1 ])
kv_check "SHA256SUMS holds the zip's hash" $?

echo "--- second clean build, in another folder, only the release targets"
second=$work/another/folder/src
copy_sources "$second"
(cd "$second" && cmake --preset win32-release -DKALVANE_SETTINGS="$work/company-settings.cmake" \
  >"$work/configure-second.log" 2>&1 &&
  cmake --build --preset win32-release --target kalvane kalvdir -j "$jobs" >"$work/build-second.log" 2>&1 &&
  cd build/win32 && cpack >>"$work/build-second.log" 2>&1)
kv_check "second package built" $?
for file in app/kalvane.exe tools/kalvdir/kalvdir.exe "$zip" SHA256SUMS; do
  cmp "$out/$file" "$second/build/win32/$file"
  kv_check "byte-identical $file" $?
done

echo "--- example settings, test package, signature ($build)"
reconfigure() { cmake -S "$root" -B "$build" "$@" >"$work/configure-test.log" 2>&1 || cat "$work/configure-test.log"; }
reconfigure -DKALVANE_TEST_PACKAGE=OFF '-UCodeSigning*'
! cmake --build "$build" --target package -j "$jobs" >"$work/refused.log" 2>&1 &&
  grep -q 'Refusing to package' "$work/refused.log" &&
  [ ! -e "$build/$zip" ]
kv_check "package with the example settings refused, nothing left" $?

# A password with a space, a quote and a dollar, which reach osslsigncode as written.
# shellcheck disable=SC2016
password='test pass"word $1'
bash "$root/tests/package/make_signing_cert.sh" "$work/signing" "$password" >/dev/null
printf '%s\n' "$password" >"$work/signing/password"
export KALVANE_TEST_SIGNING_PASSWORD=$password

# Extracts both programs of the test package, verifies them, then one changed byte each.
verify_signatures() { # verify_signatures LABEL
  local unpacked=$work/unpacked-$1 program
  rm -rf "$unpacked"
  python3 -m zipfile -e "$build/$zip" "$unpacked"
  for program in kalvane.exe kalvdir.exe; do
    local file=$unpacked/kalvane-$version-win32/$program
    osslsigncode verify -CAfile "$work/signing/ca.pem" -in "$file" >"$work/verify.log" 2>&1 &&
      grep -q 'Signature verification: ok' "$work/verify.log"
    kv_check "$1: $program signature verified against the test authority" $?
    python3 "$root/tests/package/flip_byte.py" "$file"
    ! osslsigncode verify -CAfile "$work/signing/ca.pem" -in "$file" >"$work/verify.log" 2>&1
    kv_check "$1: $program refused after one byte changed" $?
  done
}

reconfigure -DKALVANE_TEST_PACKAGE=ON -DCodeSigningPkcs12="$work/signing/signer.p12" \
  -DCodeSigningPasswordVariable=KALVANE_TEST_SIGNING_PASSWORD
cmake --build "$build" --target package -j "$jobs" >"$work/test-package.log" 2>&1
kv_check "signed test package built (password from the environment)" $?
python3 "$root/tests/package/inspect_zip.py" "$build/$zip" "$version" \
  "$root/config/settings.example.cmake" present "$work"
kv_check "test package contents, example settings detected" $?
verify_signatures environment

reconfigure -UCodeSigningPasswordVariable -DCodeSigningPasswordFile="$work/signing/password"
cmake --build "$build" --target package -j "$jobs" >"$work/test-package.log" 2>&1
kv_check "signed test package built (password from a file)" $?
verify_signatures file

# The certificate's password never comes from a file inside the source tree.
inside=$(mktemp "$root/signing-password.XXXXXX")
cp "$work/signing/password" "$inside"
! cmake -S "$root" -B "$build" -UCodeSigningPasswordFile -DCodeSigningPasswordFile="$inside" \
  >"$work/refused-config.log" 2>&1 &&
  grep -q 'lies inside' <<<"$(tr -s ' \n' ' ' <"$work/refused-config.log")" # CMake wraps lines
kv_check "password file inside the source tree refused" $?
rm -f "$inside"

reconfigure -DKALVANE_TEST_PACKAGE=OFF '-UCodeSigning*'
rm -f "$build/$zip" "$build/SHA256SUMS"

if [ "$KV_CHECK_FAILURES" -ne 0 ]; then
  echo "package: $KV_CHECK_FAILURES check(s) failed (logs were in $work)"
  for log in "$work"/*.log; do echo "=== $log"; tail -n 30 "$log"; done
  exit 1
fi
echo "package: all checks passed"
