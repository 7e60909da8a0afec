#!/usr/bin/env python3
"""Writes the 16 x 16 glyphs of the main window's commands into
editor/resources/: CMD<tag>.bmp, 24-bit BMP files. The bottom-left pixel is
the key colour (olive), which the bars leave transparent, so every glyph
keeps that corner free. Run it from anywhere; it rewrites the files."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources")

KEY = (128, 128, 0)
K = (0, 0, 0)
W = (255, 255, 255)
S = (128, 128, 128)
L = (192, 192, 192)
R = (200, 30, 30)
G = (20, 150, 40)
B = (30, 70, 200)
Y = (240, 200, 40)
O = (230, 120, 20)
C = (40, 180, 220)
P = (150, 60, 170)


class Glyph:
    def __init__(self):
        self.px = [[KEY] * 16 for _ in range(16)]

    def put(self, x, y, c):
        if 0 <= x < 16 and 0 <= y < 16:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill=None, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = x in (x0, x1) or y in (y0, y1)
                if border and edge is not None:
                    self.put(x, y, edge)
                elif fill is not None:
                    self.put(x, y, fill)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def poly(self, pts, c):
        """Fills a convex or simple polygon by testing pixel centres."""
        for y in range(16):
            for x in range(16):
                if inside(pts, x + 0.5, y + 0.5):
                    self.put(x, y, c)

    def art(self, x0, y0, rows, colours):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch != ".":
                    self.put(x0 + dx, y0 + dy, colours[ch])

    def bmp(self):
        data = bytearray()
        for y in range(15, -1, -1):
            for x in range(16):
                r, g, b = self.px[y][x]
                data += bytes((b, g, r))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, 16, 16, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        return header + info + bytes(data)


def inside(pts, x, y):
    hit = False
    for i in range(len(pts)):
        (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
        if (y0 > y) != (y1 > y) and x < x0 + (x1 - x0) * (y - y0) / (y1 - y0):
            hit = not hit
    return hit


def page(g, x0=3, y0=1, x1=12, y1=14):
    g.rect(x0, y0, x1, y1, W, K)
    for i in range(3):  # the folded corner
        g.put(x1 - i, y0 + 2 - i, KEY if i else K)
    g.line(x1 - 3, y0, x1 - 3, y0 + 3, K)
    g.line(x1 - 3, y0 + 3, x1, y0 + 3, K)
    for y in range(y0 + 1, y0 + 3):
        for x in range(x1 - 2, x1 + 1):
            if x - (x1 - 3) > y - y0 - 1 + 0:
                g.put(x, y, KEY)


def frame_box(g):
    g.rect(1, 3, 11, 12, C, K)
    g.rect(3, 5, 9, 10, G, None)
    g.poly([(3, 10.9), (6, 7), (9.9, 10.9)], (40, 110, 40))


def disk(g):
    g.rect(1, 1, 14, 14, B, K)
    g.rect(4, 1, 11, 6, W, K)
    g.rect(9, 2, 10, 5, S, None)
    g.rect(3, 9, 12, 14, L, K)


def make():
    glyphs = {}

    g = Glyph()  # New
    page(g)
    glyphs[101] = g

    g = Glyph()  # Open
    g.poly([(1, 4), (6, 4), (7, 5), (13, 5), (13, 13), (1, 13)], Y)
    g.rect(1, 4, 13, 13, None, None)
    g.line(1, 4, 6, 4, K); g.line(6, 4, 7, 5, K); g.line(7, 5, 13, 5, K)
    g.line(1, 4, 1, 13, K); g.line(1, 13, 13, 13, K); g.line(13, 5, 13, 7, K)
    g.poly([(3, 8), (15, 8), (13, 13), (1, 13)], O)
    g.line(3, 8, 15, 8, K); g.line(15, 8, 13, 13, K); g.line(3, 8, 1, 13, K)
    glyphs[102] = g

    g = Glyph()  # Exit: a door and an arrow leaving it
    g.rect(2, 1, 9, 14, (150, 90, 40), K)
    g.put(7, 8, Y)
    g.line(10, 8, 15, 8, R)
    g.line(13, 6, 15, 8, R); g.line(13, 10, 15, 8, R)
    glyphs[103] = g

    g = Glyph()  # Save
    disk(g)
    glyphs[104] = g

    g = Glyph()  # Save As: the disk and a pencil
    disk(g)
    g.line(8, 14, 15, 7, Y); g.line(9, 14, 15, 8, O); g.put(8, 15, K)
    glyphs[105] = g

    g = Glyph()  # Save as Flash: a bolt
    g.rect(1, 1, 14, 14, (230, 230, 230), S)
    g.poly([(9, 2), (4, 9), (8, 9), (6, 14), (12, 6), (8, 6), (10, 2)], R)
    glyphs[106] = g

    g = Glyph()  # Import AVI: a film strip
    g.rect(2, 1, 13, 14, K, K)
    for y in (2, 5, 8, 11):
        g.rect(3, y, 3, y + 1, W); g.rect(12, y, 12, y + 1, W)
    g.rect(5, 2, 10, 6, C); g.rect(5, 9, 10, 13, C)
    glyphs[107] = g

    g = Glyph()  # Insert Frame
    frame_box(g)
    g.rect(11, 8, 13, 15, G); g.rect(8, 10, 15, 12, G)
    g.rect(12, 8, 12, 15, (120, 230, 120)); g.rect(8, 11, 15, 11, (120, 230, 120))
    glyphs[201] = g

    g = Glyph()  # Remove Frame
    frame_box(g)
    for d in range(6):
        g.put(9 + d, 9 + d, R); g.put(10 + d, 9 + d, R)
        g.put(14 - d, 9 + d, R); g.put(15 - d, 9 + d, R)
    glyphs[202] = g

    g = Glyph()  # Select All Frames: a dotted box around frames
    for i in range(0, 16, 2):
        g.put(i, 0, K); g.put(15, i, K); g.put(15 - i, 15, K)
        if i > 0:
            g.put(0, 15 - i, K)
    g.rect(3, 3, 7, 7, C, K); g.rect(8, 8, 12, 12, C, K)
    glyphs[203] = g

    g = Glyph()  # Move Frame Up
    g.poly([(8, 1), (14, 8), (10.5, 8), (10.5, 14), (5.5, 14), (5.5, 8), (2, 8)], B)
    glyphs[204] = g

    g = Glyph()  # Move Frame Down
    g.poly([(8, 15), (14, 8), (10.5, 8), (10.5, 2), (5.5, 2), (5.5, 8), (2, 8)], B)
    glyphs[205] = g

    g = Glyph()  # Toggle Preview Window
    g.rect(1, 2, 14, 13, W, K)
    g.rect(1, 2, 14, 4, B, K)
    g.rect(4, 7, 11, 11, G)
    glyphs[301] = g

    g = Glyph()  # Play
    g.poly([(4, 2), (13, 8), (4, 14)], G)
    glyphs[302] = g

    g = Glyph()  # Pause
    g.rect(4, 3, 6, 13, B); g.rect(9, 3, 11, 13, B)
    glyphs[303] = g

    g = Glyph()  # Goto First Frame
    g.rect(3, 3, 4, 13, B)
    g.poly([(13, 3), (5, 8), (13, 13)], B)
    glyphs[304] = g

    g = Glyph()  # Palette Defaults: colour cells
    cells = [R, O, Y, G, C, B, P, K, W]
    for i, c in enumerate(cells):
        x, y = 2 + (i % 3) * 4, 2 + (i // 3) * 4
        g.rect(x, y, x + 3, y + 3, c, S)
    glyphs[401] = g

    g = Glyph()  # Frame Size Defaults: a frame and a size arrow
    g.rect(1, 1, 10, 10, C, K)
    g.line(5, 14, 14, 14, R); g.line(14, 5, 14, 14, R)
    g.line(8, 12, 5, 14, R); g.line(12, 8, 14, 5, R)
    glyphs[402] = g

    g = Glyph()  # Get HTML Code: angle brackets, two pixels wide so they
    # still read when the disabled glyph draws them in one grey
    for d in (0, 1):
        g.line(5 + d, 4, 1 + d, 8, B); g.line(1 + d, 8, 5 + d, 12, B)
        g.line(10 - d, 4, 14 - d, 8, B); g.line(14 - d, 8, 10 - d, 12, B)
    g.line(9, 3, 6, 13, K)
    glyphs[403] = g

    g = Glyph()  # Optimize: a wand with a star
    g.line(2, 14, 10, 6, K); g.line(3, 14, 11, 6, S)
    g.poly([(12, 0), (13, 3), (16, 3), (13.5, 5), (14.5, 8), (12, 6), (9.5, 8), (10.5, 5), (8, 3),
            (11, 3)], Y)
    glyphs[404] = g

    q = ["..KKKK..", ".KK..KK.", ".....KK.", "....KK..", "...KK...", "...KK...", "........",
         "...KK...", "...KK..."]
    g = Glyph()  # Help Contents: a question mark in a bubble
    g.rect(2, 1, 13, 13, Y, K)
    g.art(4, 3, q, {"K": B})
    glyphs[501] = g

    g = Glyph()  # About: an "i"
    g.poly([(8, 1), (14, 4), (14, 12), (8, 15), (2, 12), (2, 4)], B)
    g.rect(7, 3, 8, 4, W); g.rect(7, 6, 8, 12, W); g.rect(6, 6, 6, 6, W); g.rect(6, 12, 9, 12, W)
    glyphs[502] = g

    for g in glyphs.values():
        g.px[15][0] = KEY
    return glyphs


def main():
    for tag, g in make().items():
        with open(os.path.join(OUT, "CMD%d.bmp" % tag), "wb") as f:
            f.write(g.bmp())


if __name__ == "__main__":
    main()
