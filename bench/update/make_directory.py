#!/usr/bin/env python3
"""Writes a technician directory for the update benchmark: one section "techniciens" with COUNT
names and scrambled-looking values, CR LF line ends, the same file from run to run.

Run:  python3 bench/update/make_directory.py COUNT OUTPUT.ini
"""

import random
import sys


def main(count, path):
    rng = random.Random(4242)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("[techniciens]\r\n")
        for i in range(1, count + 1):
            value = "".join("%02x" % rng.randrange(256) for _ in range(rng.randrange(12, 24)))
            f.write("Technicien %05d=%s\r\n" % (i, value))


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2])
