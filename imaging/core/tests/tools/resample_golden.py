#!/usr/bin/env python3
"""Expected results of the kernel resampling filters, computed here from the
written rules (destination pixel centres mapped onto the source, taps
outside the picture left out, weights x 16384 rounded half away from zero,
results rounded half to even, two integer passes), not from the library's
code.

Writes the C++ header imaging/core/tests/resample_golden.h:
    python3 imaging/core/tests/tools/resample_golden.py > imaging/core/tests/resample_golden.h
"""
import math

SW, SH = 6, 5   # source
DW, DH = 9, 3   # destination: wider and lower


def picture():
    """Rows top to bottom of (b, g, r); the same formula as the tests."""
    return [[((x * 40 + y * 13) % 256, (x * y * 23 + 50) % 256, (255 - x * 31 - y * 17) % 256)
             for x in range(SW)] for y in range(SH)]


def sinc(x):
    if x == 0:
        return 1.0
    x *= math.pi
    return math.sin(x) / x


B = C = 1 / 3


def mitchell(x):
    x = abs(x)
    t = x * x
    if x < 1:
        return ((12 - 9 * B - 6 * C) * x * t + (-18 + 12 * B + 6 * C) * t + (6 - 2 * B)) / 6
    if x < 2:
        return ((-B - 6 * C) * x * t + (6 * B + 30 * C) * t + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6
    return 0.0


def catrom(x):
    x = abs(x)
    if x < 1:
        return (1.5 * x - 2.5) * x * x + 1
    if x < 2:
        return ((-0.5 * x + 2.5) * x - 4) * x + 2
    return 0.0


ONE = 16384


def lround(v):
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


FILTERS = [
    ("rfTriangle", lambda x: 1 - abs(x) if abs(x) < 1 else 0.0, 1.0),
    ("rfHermite", lambda x: (2 * abs(x) - 3) * x * x + 1 if abs(x) < 1 else 0.0, 1.0),
    ("rfBell", lambda x: 0.75 - x * x if abs(x) < 0.5 else (0.5 * (abs(x) - 1.5) ** 2 if abs(x) < 1.5 else 0.0), 1.5),
    ("rfBSpline", lambda x: abs(x) ** 3 / 2 - x * x + 2 / 3 if abs(x) < 1 else ((2 - abs(x)) ** 3 / 6 if abs(x) < 2 else 0.0), 2.0),
    ("rfLanczos3", lambda x: sinc(x) * sinc(x / 3) if abs(x) < 3 else 0.0, 3.0),
    ("rfMitchell", mitchell, 2.0),
    ("rfNearest", lambda x: 1.0 if -0.5 < x <= 0.5 else 0.0, 1.0),
    ("rfLinear", lambda x: 1 - abs(x) if -1 <= x < 1 else 0.0, 1.0),
    ("rfBilinear", lambda x: 1 - abs(x) if abs(x) < 1 else 0.0, 1.0),
    ("rfBicubic", lambda x: catrom(x), 2.0),
]


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def clamp_byte(v):
    return 0 if v < 0 else 255 if v > 255 else v


def contributors(src, dst, kernel, support):
    scale = dst / src
    width = support if scale >= 1 else support / scale
    lists = []
    for i in range(dst):
        c = (i + 0.5) / scale - 0.5
        pairs = []
        for j in range(max(math.floor(c - width), 0), min(math.ceil(c + width), src - 1) + 1):
            w = kernel(c - j) if scale >= 1 else kernel((c - j) * scale) * scale
            w = lround(w * ONE)
            if w != 0:
                pairs.append((j, w))
        lists.append(pairs)
    return lists


def weighted(total, s):
    if total != 0:
        return clamp_byte(round(s / total))  # halves to even
    return clamp_byte(tdiv(s, ONE))


def resample(pic, kernel, support):
    cols = contributors(SW, DW, kernel, support)
    rows = contributors(SH, DH, kernel, support)
    work = [[tuple(weighted(sum(w for _, w in cols[i]), sum(w * pic[y][k][ch] for k, w in cols[i]))
                   for ch in range(3)) for i in range(DW)] for y in range(SH)]
    return [[tuple(weighted(sum(w for _, w in rows[j]), sum(w * work[k][i][ch] for k, w in rows[j]))
                   for ch in range(3)) for i in range(DW)] for j in range(DH)]


def main():
    pic = picture()
    print("// Written by tools/resample_golden.py: the kernel filters' results for a")
    print(f"// {SW} x {SH} picture resized to {DW} x {DH}, blue, green, red per pixel.")
    print("#pragma once\n")
    print("#include \"imaging/core/px_types.h\"\n")
    print("namespace resample_golden {\n")
    print(f"constexpr int SourceWidth = {SW}, SourceHeight = {SH}, Width = {DW}, Height = {DH};\n")
    print("struct TCase {\n  imaging::TResampleFilter Filter;\n  unsigned char Pixels[%d];\n};\n" % (DW * DH * 3))
    print("constexpr TCase Cases[] = {")
    for name, kernel, support in FILTERS:
        out = resample(pic, kernel, support)
        flat = [v for row in out for px in row for v in px]
        print(f"    {{imaging::{name}, {{")
        for i in range(0, len(flat), 18):
            print("     " + ", ".join(str(v) for v in flat[i:i + 18]) + ",")
        print("    }},")
    print("};\n")
    print("}  // namespace resample_golden")


main()
