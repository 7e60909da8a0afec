#!/usr/bin/env python3
"""Draws the picture views' eighteen cursors and writes them as monochrome
32 x 32 .cur files into ../resources/ (white shapes with a black outline,
the rest transparent). Run it again after changing a picture."""
import math
import os
import struct

SIZE = 32


class Art:
    def __init__(self):
        self.rows = [[' '] * SIZE for _ in range(SIZE)]

    def white(self, x, y):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.rows[y][x] = '.'

    def line(self, x1, y1, x2, y2):
        steps = max(abs(x2 - x1), abs(y2 - y1))
        for i in range(steps + 1):
            t = 0 if steps == 0 else i / steps
            # Halves away from zero, as lround does.
            self.white(int(math.floor(x1 + (x2 - x1) * t + 0.5)),
                       int(math.floor(y1 + (y2 - y1) * t + 0.5)))

    def thick_line(self, x1, y1, x2, y2, width):
        for d in range(-(width // 2), (width - 1) // 2 + 1):
            if abs(x2 - x1) >= abs(y2 - y1):
                self.line(x1, y1 + d, x2, y2 + d)
            else:
                self.line(x1 + d, y1, x2 + d, y2)

    def ring(self, cx, cy, radius, thickness):
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x - cx, y - cy)
                if radius - thickness < d <= radius:
                    self.white(x, y)

    def box(self, x1, y1, x2, y2):
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                self.white(x, y)

    def head(self, x0, y0, dx, dy):
        length = math.hypot(dx, dy)
        dx, dy = dx / length, dy / length
        for y in range(SIZE):
            for x in range(SIZE):
                along = (x0 - x) * dx + (y0 - y) * dy
                across = (x - x0) * -dy + (y - y0) * dx
                if 0 <= along <= 5 and abs(across) <= along * 0.8 + 0.5:
                    self.white(x, y)

    def double_arrow(self, x1, y1, x2, y2):
        self.line(x1, y1, x2, y2)
        self.head(x1, y1, x1 - x2, y1 - y2)
        self.head(x2, y2, x2 - x1, y2 - y1)

    def plus(self, cx, cy):
        self.line(cx - 3, cy, cx + 3, cy)
        self.line(cx, cy - 3, cx, cy + 3)

    def minus(self, cx, cy):
        self.line(cx - 3, cy, cx + 3, cy)

    def outline(self):
        out = [row[:] for row in self.rows]
        for y in range(SIZE):
            for x in range(SIZE):
                if self.rows[y][x] != ' ':
                    continue
                for ny in range(y - 1, y + 2):
                    for nx in range(x - 1, x + 2):
                        if 0 <= nx < SIZE and 0 <= ny < SIZE and self.rows[ny][nx] == '.':
                            out[y][x] = 'X'
        self.rows = out


def cross(a, c, arm, gap):
    a.line(c - arm, c, c - gap - 1, c)
    a.line(c + gap + 1, c, c + arm, c)
    a.line(c, c - arm, c, c - gap - 1)
    a.line(c, c + gap + 1, c, c + arm)
    if gap == 0:
        a.white(c, c)


def draw(index):
    """The picture and hot spot of cursor number 1778 + index."""
    a = Art()
    hot = (15, 15)
    if index in (0, 1):  # zoom out and in: a magnifier with a minus or a plus
        a.ring(11, 11, 8, 2)
        a.thick_line(17, 17, 27, 27, 3)
        (a.minus if index == 0 else a.plus)(11, 11)
        hot = (11, 11)
    elif index == 2:  # a cross over the whole cursor
        cross(a, 15, 15, 0)
    elif index == 3:  # an eraser: a slanted block
        for i in range(8):
            a.line(4 + i, 26 - i, 16 + i, 14 - i)
        hot = (4, 26)
    elif index == 4:  # a hand: palm and four fingers
        a.box(8, 14, 22, 26)
        for f in range(4):
            a.box(8 + f * 4, 4 + (3 if f in (0, 3) else 0), 10 + f * 4, 14)
        a.thick_line(4, 14, 8, 20, 2)
    elif index == 5:  # a pen with its point at the bottom left
        a.thick_line(5, 26, 25, 6, 3)
        a.line(1, 30, 5, 26)
        hot = (1, 30)
    elif index == 6:  # a cross with an open centre
        cross(a, 15, 15, 3)
    elif index in (7, 13, 14):  # rectangle selection, plain, plus, minus
        cross(a, 7, 7, 0)
        for x in range(13, 26, 2):
            a.white(x, 13)
            a.white(x, 23)
        for y in range(13, 24, 2):
            a.white(13, y)
            a.white(25, y)
        if index == 13:
            a.plus(26, 27)
        if index == 14:
            a.minus(26, 27)
        hot = (7, 7)
    elif index == 8:  # sizing along the falling diagonal
        a.double_arrow(6, 6, 25, 25)
    elif index == 9:  # sizing up and down
        a.double_arrow(15, 3, 15, 28)
    elif index == 10:  # sizing along the rising diagonal
        a.double_arrow(25, 6, 6, 25)
    elif index == 11:  # sizing left and right
        a.double_arrow(3, 15, 28, 15)
    elif index == 12:  # moving: four arrows
        a.double_arrow(3, 15, 28, 15)
        a.double_arrow(15, 3, 15, 28)
    else:  # 15, 16, 17: polygon selection, plain, plus, minus
        cross(a, 7, 7, 0)
        a.line(14, 24, 18, 13)
        a.line(18, 13, 26, 17)
        a.line(26, 17, 23, 26)
        a.line(23, 26, 14, 24)
        if index == 16:
            a.plus(26, 28)
        if index == 17:
            a.minus(26, 28)
        hot = (7, 7)
    a.outline()
    return a, hot


def cur_file(art, hot):
    """A one-image monochrome .cur file: white XOR bits, the AND mask
    set where the cursor is transparent, rows bottom-up."""
    xor_rows, and_rows = [], []
    for y in reversed(range(SIZE)):
        xor_bits = and_bits = 0
        for x in range(SIZE):
            c = art.rows[y][x]
            bit = 1 << (31 - x)
            if c == '.':
                xor_bits |= bit
            if c == ' ':
                and_bits |= bit
        xor_rows.append(struct.pack('>I', xor_bits))
        and_rows.append(struct.pack('>I', and_bits))
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    colours = struct.pack('<4B4B', 0, 0, 0, 0, 255, 255, 255, 0)
    image = header + colours + b''.join(xor_rows) + b''.join(and_rows)
    directory = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 2, 0, hot[0], hot[1], len(image), 6 + 16)
    return directory + entry + image


NAMES = ["ZOOMMENO", "ZOOMPIU", "CROCE", "GOMMA", "MANO", "PENNA", "CROCE1", "CROCE3", "MOVE2",
         "MOVEY", "MOVE1", "MOVEX", "MOVE", "CROCE3+", "CROCE3-", "CROCE2", "CROCE2+", "CROCE2-"]

if __name__ == '__main__':
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources')
    os.makedirs(folder, exist_ok=True)
    for i, name in enumerate(NAMES):
        art, hot = draw(i)
        with open(os.path.join(folder, name + '.cur'), 'wb') as f:
            f.write(cur_file(art, hot))
