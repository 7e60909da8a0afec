#!/usr/bin/env python3
"""Writes the arrow glyphs of the new-animation wizard's move buttons into
editor/resources/: MOVEUP.bmp and MOVEDOWN.bmp, 16 x 16, 24 bits. The
bottom-left pixel is the key colour (olive) the buttons leave transparent.
Run it from anywhere; it rewrites the files."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources")

KEY = (128, 128, 0)
ARROW = (0, 0, 0)


def arrow(up):
    px = [[KEY] * 16 for _ in range(16)]
    # A solid triangle over a stem, pointing up; flipped for down.
    for row in range(6):
        y = 3 + row
        for x in range(7 - row, 9 + row):
            px[y][x] = ARROW
    for y in range(9, 13):
        for x in range(6, 10):
            px[y][x] = ARROW
    return px if up else px[::-1]


def bmp(px):
    stride = 16 * 3
    data = b""
    for row in reversed(px):
        data += b"".join(bytes((b, g, r)) for (r, g, b) in row)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 16, 16, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    assert len(data) == stride * 16
    return header + info + data


def main():
    for name, up in (("MOVEUP", True), ("MOVEDOWN", False)):
        with open(os.path.join(OUT, name + ".bmp"), "wb") as f:
            f.write(bmp(arrow(up)))


if __name__ == "__main__":
    main()
