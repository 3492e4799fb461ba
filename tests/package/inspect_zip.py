#!/usr/bin/env python3
"""Checks a release package (kalvane-<version>-win32.zip) and prints one line per check.

    inspect_zip.py ZIP VERSION EXAMPLE_SETTINGS EXAMPLES(absent|present) FORBIDDEN_TEXT...

- the file list is exactly the program folder of the deployment table;
- no WinVNC.exe stand-in, by name or by content;
- the example settings' texts (the quoted values of EXAMPLE_SETTINGS, in UTF-8 and UTF-16)
  are absent from every file, or present when EXAMPLES is "present" (a test package);
- no FORBIDDEN_TEXT (for example the build folder's absolute path) in any file;
- no link time stamp in the programs' PE headers; entries sorted, one date for all;
- the texts are UTF-8 with a byte order mark and Windows line ends.
Exits 1 when a check fails.
"""
import re
import struct
import sys
import zipfile

failures = 0


def check(text, ok, detail=""):
    global failures
    print("  %s %s%s" % ("ok  " if ok else "FAIL", text, "" if ok or not detail else ": " + detail))
    failures += 0 if ok else 1


def encodings(text):
    return (text.encode("utf-8"), text.encode("utf-16-le"))


def main(path, version, example_settings, examples, forbidden):
    top = "kalvane-%s-win32/" % version
    expected = {top + name for name in (
        "kalvane.exe", "kalvdir.exe", "alerte.wav", "LISEZMOI.txt",
        "32/", "32/WinVNC.txt", "64/", "64/WinVNC.txt")}
    with zipfile.ZipFile(path) as package:
        infos = package.infolist()
        names = [info.filename for info in infos]
        files = {info.filename: package.read(info) for info in infos if not info.is_dir()}

    check("file list of the program folder", set(names) == expected,
          "extra %s, missing %s" % (sorted(set(names) - expected), sorted(expected - set(names))))
    check("entries in name order", names == sorted(names))
    check("one date for every entry", len({info.date_time for info in infos}) == 1)

    stand_in = [name for name, data in files.items()
                if name.lower().endswith("winvnc.exe") or
                any(marker in data for marker in encodings("KalvaneVncStandIn"))]
    check("no WinVNC.exe stand-in", not stand_in, str(stand_in))

    values = re.findall(r'^\s*set\(\w+\s+"([^"]+)"\)', open(example_settings).read(), re.M)
    check("example settings hold texts to look for", len(values) >= 3, str(values))
    found = sorted({(name.rsplit("/", 1)[-1], value) for name, data in files.items()
                    for value in values if any(form in data for form in encodings(value))})
    if examples == "present":
        check("example settings detected in the test package's kalvane.exe",
              any(name == "kalvane.exe" for name, _ in found), str(found))
    else:
        check("no example settings inside", not found, str(found))

    leaks = sorted({name for name, data in files.items()
                    for text in forbidden for form in encodings(text) if form in data})
    check("no build folder path inside", not leaks, str(leaks))

    for program in ("kalvane.exe", "kalvdir.exe"):
        data = files.get(top + program, b"")
        pe = struct.unpack_from("<I", data, 0x3C)[0] if len(data) > 0x40 else 0
        ok = data[pe:pe + 4] == b"PE\0\0"
        check(program + ": no link time stamp",
              ok and struct.unpack_from("<I", data, pe + 8)[0] == 0)

    for name in ("LISEZMOI.txt", "32/WinVNC.txt", "64/WinVNC.txt"):
        data = files.get(top + name, b"")
        ok = data.startswith(b"\xef\xbb\xbf") and b"\r\n" in data and b"\n" not in data.replace(b"\r\n", b"")
        check(name + ": UTF-8 with BOM, CRLF", ok)
        if name != "LISEZMOI.txt":
            check(name + ' names WinVNC.exe and its folder',
                  b"WinVNC.exe" in data and name[:2].encode() in data)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) < 5 or sys.argv[4] not in ("absent", "present"):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]))
