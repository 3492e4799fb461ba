#!/usr/bin/env python3
"""Rewrites a zip file so that two builds of one commit give the same bytes: entries sorted by
name, every date set to one time stamp (the commit's), fixed attributes, no extra fields.

    reproducible_zip.py FILE.zip UNIX_TIME
"""
import sys
import time
import zipfile

DOS_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC, the earliest date a zip entry can hold


def rewrite(path, stamp):
    with zipfile.ZipFile(path) as source:
        entries = [(info.filename, info.is_dir(), b"" if info.is_dir() else source.read(info))
                   for info in source.infolist()]
    date = time.gmtime(max(stamp, DOS_EPOCH))[:6]
    with zipfile.ZipFile(path, "w") as target:
        for name, is_dir, data in sorted(entries):
            info = zipfile.ZipInfo(name, date_time=date)
            info.create_system = 0  # MS-DOS attributes, as Windows' own zip folders write them
            info.external_attr = 0x10 if is_dir else 0x20  # directory / archive
            info.compress_type = zipfile.ZIP_STORED if is_dir else zipfile.ZIP_DEFLATED
            target.writestr(info, data, compresslevel=9)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rewrite(sys.argv[1], int(sys.argv[2]))
