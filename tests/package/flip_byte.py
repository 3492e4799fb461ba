#!/usr/bin/env python3
"""Changes one bit of FILE in place, a third of the way in: a signed program altered after
signing.

Run:  python3 tests/package/flip_byte.py FILE
"""

import sys


def main(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    data[len(data) // 3] ^= 0x01
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
