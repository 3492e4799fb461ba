#!/usr/bin/env python3
"""Checks the resources of a Windows program (kalvane.exe) without running it: its manifest
(per-monitor DPI awareness, common controls 6, asInvoker, the supported Windows versions from
Vista to 10), the MAINICON icon group (one 32x32 image of 32 bits), and the version resource
(1.0.0.0, U.S. English with code page 1252, "kalvane" as description and product name).
A small reader of the PE resource directory, for 32- and 64-bit programs alike. Prints one
"ok" or "FAIL" line per check, as scripts/check-exe.sh does, which runs it.

Run:  python3 scripts/check_exe_resources.py path/to/kalvane.exe   (exit status 1 on any failure)
"""

import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

# The manifest's supportedOS entries: Vista, 7, 8, 8.1 and 10.
SUPPORTED_OS = ("e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a")
MANIFEST_NEEDLES = ("true/pm", "PerMonitor", "Microsoft.Windows.Common-Controls", "6.0.0.0",
                    'level="asInvoker"', 'uiAccess="false"')


class Image:
    """A PE file's sections and resource directory."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        nsections = struct.unpack_from("<H", data, pe + 6)[0]
        optsize = struct.unpack_from("<H", data, pe + 20)[0]
        opt = pe + 24
        magic = struct.unpack_from("<H", data, opt)[0]
        datadir = opt + (96 if magic == 0x10B else 112)  # PE32 or PE32+
        self.rsrc_rva, _ = struct.unpack_from("<II", data, datadir + 2 * 8)
        self.sections = []
        for i in range(nsections):
            s = opt + optsize + 40 * i
            vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, s + 8)
            self.sections.append((va, max(vsize, rawsize), rawptr))
        self.base = self.offset(self.rsrc_rva) if self.rsrc_rva else None

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("RVA %#x outside every section" % rva)

    def name_of(self, entry_name):
        if entry_name & 0x80000000:
            p = self.base + (entry_name & 0x7FFFFFFF)
            n = struct.unpack_from("<H", self.data, p)[0]
            return self.data[p + 2:p + 2 + 2 * n].decode("utf-16-le")
        return entry_name

    def entries(self, dir_offset):
        named, ids = struct.unpack_from("<HH", self.data, self.base + dir_offset + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", self.data, self.base + dir_offset + 16 + 8 * i)
            yield self.name_of(name), target

    def leaves(self, target):
        """Every data blob under a directory entry (names, languages)."""
        if target & 0x80000000:
            for _, sub in self.entries(target & 0x7FFFFFFF):
                yield from self.leaves(sub)
        else:
            rva, size = struct.unpack_from("<II", self.data, self.base + target)
            yield self.data[self.offset(rva):self.offset(rva) + size]

    def resources(self):
        """{type: {name: [blobs]}}"""
        return {name: {n: list(self.leaves(t)) for n, t in self.entries(target & 0x7FFFFFFF)}
                for name, target in self.entries(0)}


class Checks:
    def __init__(self):
        self.failures = 0

    def __call__(self, text, ok, detail=""):
        print("  %s %s%s" % ("ok  " if ok else "FAIL", text,
                             "" if ok or not detail else ": " + detail))
        self.failures += 0 if ok else 1


def all_blobs(types, kind):
    return [blob for blobs in types.get(kind, {}).values() for blob in blobs]


def check_manifest(check, types):
    manifests = all_blobs(types, RT_MANIFEST)
    check("manifest resource", bool(manifests))
    if not manifests:
        return
    text = manifests[0].decode("utf-8", "replace")
    for needle in MANIFEST_NEEDLES:
        check("manifest holds " + needle, needle in text)
    for guid in SUPPORTED_OS:
        check("manifest supports OS " + guid, guid in text.lower())


def check_icon(check, types):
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


def check_version(check, types):
    versions = all_blobs(types, RT_VERSION)
    check("version resource", bool(versions))
    if not versions:
        return
    blob = versions[0]
    fixed = blob.find(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO's signature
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


def main(path):
    with open(path, "rb") as f:
        image = Image(f.read())
    check = Checks()
    if image.base is None:
        check("resource section", False)
        return 1
    types = image.resources()
    check_manifest(check, types)
    check_icon(check, types)
    check_version(check, types)
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
