#!/usr/bin/env python3
"""Turns a P-256 ECDSA signature in the r||s form (64 bytes, as kalvdir writes it) into the DER
form that OpenSSL's command line reads.

Run:  python3 tests/tools/signature_to_der.py RS_FILE DER_FILE
"""

import sys


def integer(b):
    b = b.lstrip(b"\0") or b"\0"
    if b[0] & 0x80:
        b = b"\0" + b
    return b"\x02" + bytes([len(b)]) + b


def main(rs_path, der_path):
    with open(rs_path, "rb") as f:
        rs = f.read()
    body = integer(rs[:32]) + integer(rs[32:])
    with open(der_path, "wb") as f:
        f.write(b"\x30" + bytes([len(body)]) + body)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
