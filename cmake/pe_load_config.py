#!/usr/bin/env python3
"""Points a linked PE program's load-configuration directory at its _load_config_used.

GNU ld before 2.41 leaves that directory empty even when the program defines the structure, so
Windows would never read it. This fills in the directory entry (number 10 of the optional
header) from the linker's map file: the structure's address, and its size from its own first
field. Run after the link, before any signature; the program is rewritten in place, and a
second run changes nothing. With --check, it only tells whether the program's load
configuration holds the DependentLoadFlags LOAD_LIBRARY_SEARCH_SYSTEM32.

    pe_load_config.py PROGRAM.exe PROGRAM.map
    pe_load_config.py --check PROGRAM.exe
"""
import re
import struct
import sys

LOAD_CONFIG = 10
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800


def fail(message):
    sys.exit(f"pe_load_config: {message}")


def symbol_address(map_text):
    # "                0x0000000140123040                _load_config_used" (i386: with a
    # second leading underscore).
    found = re.findall(r"^\s+0x([0-9a-fA-F]+)\s+_?_load_config_used\s*$", map_text, re.M)
    if len(found) != 1:
        fail(f"_load_config_used appears {len(found)} times in the map file, not once")
    return int(found[0], 16)


class Image:
    """A PE file's bytes, with where its data directories lie and how RVAs map to offsets."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.bytes = bytearray(f.read())
        pe = struct.unpack_from("<I", self.bytes, 0x3C)[0]
        if self.bytes[pe:pe + 4] != b"PE\0\0":
            fail(f"{path} is not a PE file")
        self.sections, optional_size = struct.unpack_from("<H12xH", self.bytes, pe + 6)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", self.bytes, optional)[0]
        if self.magic == 0x10B:
            self.image_base = struct.unpack_from("<I", self.bytes, optional + 28)[0]
            self.directories = optional + 96
        elif self.magic == 0x20B:
            self.image_base = struct.unpack_from("<Q", self.bytes, optional + 24)[0]
            self.directories = optional + 112
        else:
            fail(f"unknown optional header magic {self.magic:#x}")
        self.section_table = optional + optional_size

    def offset_of(self, rva):
        for i in range(self.sections):
            _, virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from(
                "<8sIIII", self.bytes, self.section_table + 40 * i)
            if virtual_address <= rva < virtual_address + min(virtual_size, raw_size):
                return raw_offset + rva - virtual_address
        fail(f"no section holds RVA {rva:#x}")

    def directory(self, number):
        return struct.unpack_from("<II", self.bytes, self.directories + 8 * number)


def set_directory(program, map_file):
    with open(map_file, encoding="utf-8", errors="replace") as f:
        address = symbol_address(f.read())
    image = Image(program)
    rva = address - image.image_base
    # The structure's first field is its size.
    size = struct.unpack_from("<I", image.bytes, image.offset_of(rva))[0]
    if not 64 <= size <= 0x1000:
        fail(f"_load_config_used starts with an unlikely size {size}")
    struct.pack_into("<II", image.bytes, image.directories + 8 * LOAD_CONFIG, rva, size)
    with open(program, "wb") as f:
        f.write(image.bytes)


def check(program):
    image = Image(program)
    rva, size = image.directory(LOAD_CONFIG)
    if rva == 0:
        fail(f"{program} has no load configuration")
    # DependentLoadFlags: a WORD at offset 54 of the 32-bit structure, 78 of the 64-bit one.
    at = 54 if image.magic == 0x10B else 78
    offset = image.offset_of(rva)
    if size < at + 2 or struct.unpack_from("<I", image.bytes, offset)[0] < at + 2:
        fail(f"{program}: the load configuration ({size} bytes) ends before DependentLoadFlags")
    flags = struct.unpack_from("<H", image.bytes, offset + at)[0]
    print(f"DependentLoadFlags {flags:#x}")
    if flags != LOAD_LIBRARY_SEARCH_SYSTEM32:
        fail(f"{program}: DependentLoadFlags is {flags:#x}, not LOAD_LIBRARY_SEARCH_SYSTEM32")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        check(sys.argv[2])
    elif len(sys.argv) == 3:
        set_directory(sys.argv[1], sys.argv[2])
    else:
        sys.exit(__doc__)
