#!/usr/bin/env bash
# Checks the delivered kalvane.exe without running it: a 32-bit Windows GUI program that
# imports only DLLs shipped with Windows, carries its manifest, icon and version resource, and
# stays within 1.5 MB.
#   scripts/check-exe.sh build/win32/app/kalvane.exe
set -uo pipefail

exe=${1:?usage: check-exe.sh path/to/kalvane.exe}
[ -f "$exe" ] || { echo "FAIL: $exe does not exist"; exit 1; }

failures=0
check() { # check DESCRIPTION CONDITION_STATUS [DETAIL]
  if [ "$2" = 0 ]; then
    echo "  ok   $1"
  else
    echo "  FAIL $1${3:+: $3}"
    failures=$((failures + 1))
  fi
}

headers=$(i686-w64-mingw32-objdump -p "$exe" 2>&1)

grep -q 'file format pei-i386' <<<"$headers"
check "32-bit PE (pei-i386)" $?

subsystem=$(awk '$1 == "Subsystem" {print $2}' <<<"$headers")
[ "$subsystem" = 00000002 ]
check "Windows GUI subsystem (2)" $? "found '$subsystem'"

# DLLs that every supported Windows (Vista to 10) ships.
allowed='^(kernel32|user32|gdi32|msimg32|comctl32|comdlg32|winhttp|wsock32|ws2_32|winmm|crypt32|shlwapi|shell32|advapi32|msvcrt|ole32|oleaut32|uxtheme|version)\.dll$'
imports=$(awk '/DLL Name:/ {print $3}' <<<"$headers" | sort -u)
echo "  imports: $(tr '\n' ' ' <<<"$imports")"
bad=$(grep -viE "$allowed" <<<"$imports" || true)
grep -qix kernel32.dll <<<"$imports" && [ -z "$bad" ]
check "imports only system DLLs" $? "$(tr '\n' ' ' <<<"$bad")"
grep -qiE 'libstdc\+\+|libgcc|libwinpthread' <<<"$imports"
[ $? -ne 0 ]
check "no MinGW run-time DLL" $?

# The customer's program takes its directory address from its settings alone: the test build's
# override through the environment must not be in it.
python3 -c 'import sys; sys.exit("KALVANE_TEST_DIRECTORY_URL".encode("utf-16-le") in open(sys.argv[1], "rb").read())' "$exe"
check "no directory address from the environment" $?

size=$(stat -c %s "$exe")
limit=$((3 * 1024 * 1024 / 2))
[ "$size" -le "$limit" ]
check "size $size bytes <= $limit" $?

# Resources: a small reader of the PE resource directory.
python3 - "$exe" <<'PY'
import struct, sys

data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
nsections = struct.unpack_from("<H", data, pe + 6)[0]
optsize = struct.unpack_from("<H", data, pe + 20)[0]
opt = pe + 24
magic = struct.unpack_from("<H", data, opt)[0]
datadir = opt + (96 if magic == 0x10B else 112)
rsrc_rva, rsrc_size = struct.unpack_from("<II", data, datadir + 2 * 8)
sections = []
for i in range(nsections):
    s = opt + optsize + 40 * i
    vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, s + 8)
    sections.append((va, max(vsize, rawsize), rawptr))

def offset(rva):
    for va, size, raw in sections:
        if va <= rva < va + size:
            return raw + rva - va
    raise ValueError("RVA %#x outside every section" % rva)

failures = 0
def check(text, ok, detail=""):
    global failures
    print("  %s %s%s" % ("ok  " if ok else "FAIL", text, "" if ok or not detail else ": " + detail))
    failures += 0 if ok else 1

if not rsrc_rva:
    check("resource section", False)
    sys.exit(1)
base = offset(rsrc_rva)

def name_of(entry_name):
    if entry_name & 0x80000000:
        p = base + (entry_name & 0x7FFFFFFF)
        n = struct.unpack_from("<H", data, p)[0]
        return data[p + 2:p + 2 + 2 * n].decode("utf-16-le")
    return entry_name

def entries(dir_offset):
    named, ids = struct.unpack_from("<HH", data, base + dir_offset + 12)
    for i in range(named + ids):
        name, target = struct.unpack_from("<II", data, base + dir_offset + 16 + 8 * i)
        yield name_of(name), target

def leaves(target):
    """Every data blob under a directory entry (names, languages)."""
    if target & 0x80000000:
        for _, sub in entries(target & 0x7FFFFFFF):
            yield from leaves(sub)
    else:
        rva, size = struct.unpack_from("<II", data, base + target)
        yield data[offset(rva):offset(rva) + size]

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
types = {}
for name, target in entries(0):
    types[name] = {n: list(leaves(t)) for n, t in entries(target & 0x7FFFFFFF)}

manifests = [blob for blobs in types.get(RT_MANIFEST, {}).values() for blob in blobs]
check("manifest resource", bool(manifests))
if manifests:
    text = manifests[0].decode("utf-8", "replace")
    for needle in ("true/pm", "PerMonitor", "Microsoft.Windows.Common-Controls", "6.0.0.0",
                   'level="asInvoker"', 'uiAccess="false"'):
        check("manifest holds " + needle, needle in text)
    # Vista, 7, 8, 8.1 and 10.
    for guid in ("e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                 "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                 "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"):
        check("manifest supports OS " + guid, guid in text.lower())

groups = types.get(RT_GROUP_ICON, {})
check("icon group MAINICON", "MAINICON" in groups, "found %s" % list(groups))
if "MAINICON" in groups:
    grp = groups["MAINICON"][0]
    count = struct.unpack_from("<H", grp, 4)[0]
    sizes = [struct.unpack_from("<BBBBHHIH", grp, 6 + 14 * i) for i in range(count)]
    check("MAINICON is one 32x32 image of 32 bits",
          count == 1 and sizes[0][0] == 32 and sizes[0][1] == 32 and sizes[0][5] == 32,
          str(sizes))
check("icon images", bool(types.get(RT_ICON)))

versions = [blob for blobs in types.get(RT_VERSION, {}).values() for blob in blobs]
check("version resource", bool(versions))
if versions:
    blob = versions[0]
    fixed = blob.find(struct.pack("<I", 0xFEEF04BD))
    ok = fixed >= 0
    if ok:
        fms, fls, pms, pls = struct.unpack_from("<IIII", blob, fixed + 8)
        ok = (fms, fls, pms, pls) == (0x10000, 0, 0x10000, 0)
    check("file and product version 1.0.0.0", ok)
    strings = blob.decode("utf-16-le", "replace")
    check("U.S. English, code page 1252 (040904E4)", "040904e4" in strings.lower())
    for key in ("FileDescription", "ProductName"):
        i = strings.find(key)
        value = strings[i + len(key):].lstrip("\0").split("\0")[0] if i >= 0 else None
        check('%s is "kalvane"' % key, value == "kalvane", repr(value))

sys.exit(1 if failures else 0)
PY
check "resources" $?

if [ "$failures" -ne 0 ]; then
  echo "$exe: $failures check(s) failed"
  exit 1
fi
echo "$exe: all checks passed"
