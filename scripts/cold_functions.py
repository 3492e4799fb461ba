#!/usr/bin/env python3
"""Writes cmake/cold-functions.ld: the function sections of our code that no traced start entered.

    cold_functions.py OUT --build TRACE_MAP PROGRAM_MAP ENTERED... [--build ...]

For each build: TRACE_MAP is the link map of the program built with -finstrument-functions
and bench/startup/function_trace.cpp, ENTERED its lists of the functions that a start entered
(addresses less the program's base); PROGRAM_MAP the link map of the program as shipped, with
each of our functions in a section of its own (.text$NAME). A section of ours in a program map
is cold when no start of any build entered it, nor the function that it is a copy of
(.constprop, .isra, .part, .cold) or a thunk into (_ZThn, _ZTv). Used by
scripts/update-cold-functions.sh.
"""

import argparse
import bisect
import re
import sys

SECTION_LINE = re.compile(r"^ (\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)\s*$")
SECTION_NAME_ALONE = re.compile(r"^ (\.text\S*)\s*$")
SECTION_PLACE = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)\s*$")
IMAGE_BASE = re.compile(r"^\s+0x[0-9a-f]+\s+__image_base__ = 0x([0-9a-f]+)")
# Our objects: the two libraries and the program's own objects.
OURS = re.compile(r"libkalvane_(core|win)\.a\(|/kalvane[a-z_]*\.dir/")
# Fewer entered functions than this is a start that did not happen, not a start.
LEAST_ENTERED = 500


def read_map(path):
    """The code sections of a GNU ld map: (address, size, name, object) sorted, and the base."""
    sections, base, pending = [], None, None
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if base is None and (found := IMAGE_BASE.match(line)):
                base = int(found.group(1), 16)
            if found := SECTION_LINE.match(line):
                pending = None
                name, address, size, obj = found.groups()
                if name.startswith(".text"):
                    sections.append((int(address, 16), int(size, 16), name, obj))
                continue
            if found := SECTION_NAME_ALONE.match(line):
                pending = found.group(1)
                continue
            if pending and (found := SECTION_PLACE.match(line)):
                address, size, obj = found.groups()
                sections.append((int(address, 16), int(size, 16), pending, obj))
            pending = None
    if base is None:
        sys.exit(f"{path}: no __image_base__: not a map of a Windows program")
    return sorted(s for s in sections if s[1] > 0), base


def function_of(name):
    """The function a section holds a copy of, or a thunk into: the section's own otherwise."""
    name = re.sub(r"\.(constprop|isra|part|cold)(\.\d+)?", "", name)
    name = re.sub(r"^\.text\$_ZThn?\d+_", ".text$_Z", name)
    return re.sub(r"^\.text\$_ZTvn?\d+_n?\d+_", ".text$_Z", name)


def entered_functions(trace_map, entered_files):
    sections, base = read_map(trace_map)
    starts = [s[0] for s in sections]
    entered = set()
    for path in entered_files:
        count = 0
        with open(path, encoding="ascii") as lines:
            for line in lines:
                if not line.strip():
                    continue
                count += 1
                address = base + int(line, 16)
                i = bisect.bisect_right(starts, address) - 1
                if i >= 0 and address < sections[i][0] + sections[i][1]:
                    entered.add(function_of(sections[i][2]))
        if count < LEAST_ENTERED:
            sys.exit(f"{path}: {count} functions entered: the start did not happen")
    return entered


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--build", nargs="+", action="append", required=True,
                        metavar="FILE", help="TRACE_MAP PROGRAM_MAP ENTERED...")
    args = parser.parse_args()
    entered, ours = set(), set()
    for build in args.build:
        if len(build) < 3:
            parser.error("--build takes TRACE_MAP PROGRAM_MAP ENTERED...")
        trace_map, program_map, *entered_files = build
        entered |= entered_functions(trace_map, entered_files)
        sections, _ = read_map(program_map)
        ours |= {name for _, _, name, obj in sections if name.startswith(".text$") and OURS.search(obj)}
    cold = sorted(name for name in ours if function_of(name) not in entered)
    with open(args.out, "w", encoding="ascii", newline="\n") as out:
        out.write(
            "/* Made by scripts/update-cold-functions.sh, not by hand: the functions of our code\n"
            "   that no start entered before its window showed and waited, placed after the rest\n"
            "   of the code by cmake/cold-code.ld, which says why. "
            f"{len(cold)} of our {len(ours)} function sections. */\n")
        for name in cold:
            out.write(f"*({name})\n")
    print(f"{args.out}: {len(cold)} of {len(ours)} function sections of our code, "
          f"{len(entered)} functions entered")


if __name__ == "__main__":
    main()
