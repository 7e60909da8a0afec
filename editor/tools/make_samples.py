#!/usr/bin/env python3
"""Writes the sample pictures placed beside the program (editor/app/images):
four 48 x 48 true-colour BMP frames of a ball crossing a sky, to try the
editor's new-animation wizard and frame insertion on. Run from anywhere;
the pictures are committed, so this runs only when they are to change."""
import os
import struct

SIZE = 48
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "app", "images")


def bmp24(width, height, pixel):
    """A bottom-up 24-bit BMP file of pixel(x, y) -> (r, g, b)."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def frame(step):
    cx = 8 + step * 10
    cy = 30 - (step * (3 - step)) * 5

    def pixel(x, y):
        if (x - cx) ** 2 + (y - cy) ** 2 <= 36:
            return (230, 60, 40)
        if y >= 40:
            return (60, 150, 60)
        return (120, 170 + y, 255)

    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    for step in range(4):
        with open(os.path.join(OUT, "ball%d.bmp" % (step + 1)), "wb") as f:
            f.write(bmp24(SIZE, SIZE, frame(step)))


if __name__ == "__main__":
    main()
