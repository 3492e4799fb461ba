#!/usr/bin/env python3
"""Points a linked PE program's load-configuration directory at its _load_config_used.

GNU ld before 2.41 leaves that directory empty even when the program defines the structure, so
Windows would never read it. This fills in the directory entry (number 10 of the optional
header) from the linker's map file: the structure's address, and its size from its own first
field. Run after the link, before any signature; the program is rewritten in place, and a
second run changes nothing.

    pe_load_config.py PROGRAM.exe PROGRAM.map
"""
import re
import struct
import sys

LOAD_CONFIG = 10


def fail(message):
    sys.exit(f"pe_load_config: {message}")


def symbol_address(map_text):
    # "                0x0000000140123040                _load_config_used" (i386: with a
    # second leading underscore).
    found = re.findall(r"^\s+0x([0-9a-fA-F]+)\s+_?_load_config_used\s*$", map_text, re.M)
    if len(found) != 1:
        fail(f"_load_config_used appears {len(found)} times in the map file, not once")
    return int(found[0], 16)


def main(program, map_file):
    with open(map_file, encoding="utf-8", errors="replace") as f:
        address = symbol_address(f.read())
    with open(program, "rb") as f:
        image = bytearray(f.read())
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        fail(f"{program} is not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    if magic == 0x10B:
        image_base = struct.unpack_from("<I", image, optional + 28)[0]
        directories = optional + 96
    elif magic == 0x20B:
        image_base = struct.unpack_from("<Q", image, optional + 24)[0]
        directories = optional + 112
    else:
        fail(f"unknown optional header magic {magic:#x}")
    rva = address - image_base
    # The structure's first field, its size, read through the section that holds it.
    table = optional + optional_size
    for i in range(sections):
        _, virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from(
            "<8sIIII", image, table + 40 * i)
        if virtual_address <= rva < virtual_address + min(virtual_size, raw_size):
            size = struct.unpack_from("<I", image, raw_offset + rva - virtual_address)[0]
            break
    else:
        fail(f"no section holds _load_config_used (RVA {rva:#x})")
    if not 64 <= size <= 0x1000:
        fail(f"_load_config_used starts with an unlikely size {size}")
    struct.pack_into("<II", image, directories + 8 * LOAD_CONFIG, rva, size)
    with open(program, "wb") as f:
        f.write(image)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
