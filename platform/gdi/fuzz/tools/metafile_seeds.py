#!/usr/bin/env python3
"""Writes the seed corpus of the metafile fuzz target: small enhanced and
old-style metafiles that reach every kind of record the player knows.

Run from the repository root: platform/gdi/fuzz/tools/metafile_seeds.py
"""
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), "..", "corpus", "metafile_play")
STOCK = 0x80000000
ONE = 0x3F800000  # 1.0f


def u32(*v):
    return b"".join(struct.pack("<I", x & 0xFFFFFFFF) for x in v)


def u16(*v):
    return b"".join(struct.pack("<H", x & 0xFFFF) for x in v)


def dib24(w, h, pixels, top_down=False):
    stride = (w * 3 + 3) // 4 * 4
    head = u32(40, w, -h if top_down else h) + u16(1, 24) + u32(0, stride * h, 0, 0, 0, 0)
    rows = []
    for r in range(h):
        y = r if top_down else h - 1 - r
        row = b"".join(struct.pack("<I", pixels[y * w + x])[:3] for x in range(w))
        rows.append(row + b"\0" * (stride - 3 * w))
    return head + b"".join(rows)


class Emf:
    def __init__(self, frame=(0, 0, 2500, 1250)):
        self.frame, self.records, self.count = frame, b"", 0

    def rec(self, kind, *fields, tail=b""):
        tail += b"\0" * (-len(tail) % 4)
        body = u32(*fields) + tail
        self.records += u32(kind, 8 + len(body)) + body
        self.count += 1
        return self

    def bytes(self, handles):
        total = 108 + len(self.records) + 20
        head = u32(1, 108, *self.frame, *self.frame, 0x464D4520, 0x10000, total, self.count + 2)
        head += u16(handles, 0) + u32(0, 0, 0, 1000, 1000, 250, 250, 0, 0, 0, 250000, 250000)
        return head + self.records + u32(14, 20, 0, 16, 20)


class Wmf:
    def __init__(self):
        self.records = b""

    def rec(self, function, *words, tail=b""):
        tail += b"\0" * (len(tail) % 2)
        self.records += u32(3 + len(words) + len(tail) // 2) + u16(function, *words) + tail
        return self

    def bytes(self, objects):
        words = 9 + len(self.records) // 2 + 3
        return u16(2, 9, 0x300) + u32(words) + u16(objects) + u32(64) + u16(0) + \
            self.records + u32(3) + u16(0)

    def placeable(self, objects, box=(0, 0, 1440, 720), inch=1440):
        head = u32(0x9AC6CDD7) + u16(0, *box, inch) + u32(0)
        check = 0
        for (w,) in struct.iter_unpack("<H", head):
            check ^= w
        return head + u16(check) + self.bytes(objects)


def utf16(s):
    return s.encode("utf-16-le")


def logfontw(height, face):
    return struct.pack("<5i8B", height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0) + \
        utf16(face).ljust(64, b"\0")


def emf_shapes():
    e = Emf()
    e.rec(38, 1, 0, 2, 0, 0x000000).rec(37, 1)
    e.rec(39, 2, 2, 0x00FF0000, 4).rec(37, 2)  # a hatched brush
    e.rec(42, 5, 5, 25, 20).rec(47, 30, 5, 50, 25, 50, 5, 30, 5)
    e.rec(46, 55, 5, 75, 25, 75, 15, 55, 15).rec(57, 2).rec(45, 80, 5, 98, 25, 98, 5, 80, 25)
    e.rec(44, 5, 26, 30, 45, 8, 6)
    e.rec(86, 0, 0, 0, 0, 3, tail=u16(5, 45, 15, 30, 25, 45))
    e.rec(4, 0, 0, 0, 0, 3, 30, 30, 40, 45, 50, 30)
    e.rec(91, 0, 0, 0, 0, 2, 6, 3, 3, tail=u16(55, 30, 65, 30, 60, 40, 66, 40, 76, 40, 71, 30))
    e.rec(90, 0, 0, 0, 0, 1, 3, 3, tail=u16(1, 1, 9, 9, 1, 9))
    e.rec(27, 80, 30).rec(54, 98, 45).rec(6, 0, 0, 0, 0, 2, 60, 40, 70, 48)
    e.rec(2, 0, 0, 0, 0, 4, 10, 10, 20, 0, 30, 20, 40, 10)
    e.rec(5, 0, 0, 0, 0, 3, 50, 10, 60, 0, 70, 10)
    e.rec(15, 3, 3, 0x0000FF00)
    e.rec(82, 3, tail=logfontw(-11, "Zandrel Fixed")).rec(37, 3)
    e.rec(18, 1).rec(24, 0x000000FF).rec(22, 24)
    text = utf16("Meta\U0001F600")
    e.rec(84, 0, 0, 0, 0, 1, ONE, ONE, 60, 20, 6, 76, 4, 0, 0, 90, 30, 88,
          tail=text + u32(7, 6, 6, 6, 3, 3))
    e.rec(83, 0, 0, 0, 0, 1, ONE, ONE, 10, 30, 3, 76, 2, 5, 25, 40, 40, 0, tail=b"\xe9t\xe9")
    e.rec(40, 3).rec(40, 1).rec(37, STOCK | 5)
    return e.bytes(4)


def emf_mapping():
    e = Emf()
    e.rec(39, 1, 0, 0x000000FF, 0).rec(37, 1).rec(37, STOCK | 8)
    e.rec(33).rec(17, 8).rec(10, 100, 100).rec(9, 1000, 1000).rec(12, 10, 5).rec(11, 100, 50)
    e.rec(43, 200, 300, 400, 500).rec(32, 1, 2, 1, 2).rec(31, 3, 2, 3, 2)
    e.rec(43, 100, 100, 200, 200).rec(34, -1)
    e.rec(33).rec(17, 7).rec(9, 1000, 1000).rec(11, 100, 50).rec(42, 100, 200, 300, 600)
    e.rec(34, -1).rec(17, 2).rec(43, 25, -25, 75, -100)
    for mode in (3, 4, 5, 6, 1):
        e.rec(17, mode).rec(43, 1, -1, 30, -30)
    e.rec(30, 10, 10, 90, 40).rec(29, 40, 0, 50, 50).rec(26, 3, 3)
    rgn = u32(32, 1, 2, 32, 0, 0, 60, 40) + u32(0, 0, 30, 20, 30, 20, 60, 40)
    e.rec(75, len(rgn), 5, tail=rgn).rec(43, 0, 0, 100, 50).rec(75, 0, 5)
    return e.bytes(2)


def emf_bitmaps():
    e = Emf()
    dib = dib24(2, 3, [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0, 0])
    e.rec(81, 0, 0, 0, 0, 10, 10, 0, 1, 2, 2, 80, 40, 120, len(dib) - 40, 0, 0xCC0020, 20, 20,
          tail=dib)
    top = dib24(2, 3, [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0, 0], True)
    e.rec(80, 0, 0, 0, 0, 40, 10, 0, 0, 2, 3, 76, 40, 116, len(top) - 40, 0, 0, 3, tail=top)
    e.rec(77, 0, 0, 0, 0, 60, 10, 20, 20, 0xCC0020, 0, 0, ONE, 0, 0, ONE, 0, 0, 0, 0, 108, 40,
          148, len(dib) - 40, 2, 2, tail=dib)
    e.rec(76, 0, 0, 0, 0, 0, 35, 100, 10, 0xF00021, 0, 0, ONE, 0, 0, ONE, 0, 0, 0, 0, 0, 0, 0, 0)
    pat = dib24(2, 2, [0xFF0000, 0xFFFFFF, 0xFFFFFF, 0xFF0000])
    e.rec(94, 1, 0, 32, 40, 72, len(pat) - 40, tail=pat).rec(37, 1).rec(43, 0, 40, 50, 50)
    mono = u32(40, 8, 8) + u16(1, 1) + u32(0, 32, 0, 0, 2, 0) + u32(0, 0xFFFFFF) + \
        b"".join(bytes([0xAA if r % 2 else 0x55, 0, 0, 0]) for r in range(8))
    e.rec(93, 2, 0, 32, 48, 80, 32, tail=mono).rec(37, 2).rec(43, 50, 40, 100, 50)
    e.rec(95, 3, 0, 0, 0, 0, 0x10000, 3, 0, 0x0000FF00, 0, 0).rec(37, 3).rec(54, 90, 45)
    return e.bytes(4)


def emf_bomb_rle_bitmaps():
    # 64 bitmaps of 2000 x 2000 pixels, each two bytes of run-length data:
    # a playback expands only what the metafile's bytes can describe.
    e = Emf()
    dib = u32(40, 2000, 2000) + u16(1, 8) + u32(1, 2, 0, 0, 1, 0) + u32(0x00FF0000) + b"\0\1"
    for i in range(64):
        e.rec(81, 0, 0, 0, 0, i, 0, 0, 0, 2000, 2000, 80, 44, 124, 2, 0, 0xCC0020, 10, 10,
              tail=dib)
    return e.bytes(1)


def wmf_records():
    w = Wmf()
    w.rec(0x20B, 0, 0).rec(0x20C, 720, 1440)
    w.rec(0x2FC, 0, 0x00FF, 0, 0).rec(0x12D, 0).rec(0x2FA, 0, 15, 0, 0, 0).rec(0x12D, 1)
    w.rec(0x41B, 450, 750, 150, 150).rec(0x1E).rec(0x20F, 0, -300)
    w.rec(0x418, 300, 750, 150, 600).rec(0x127, -1).rec(0x61C, 100, 100, 600, 300, 450, 150)
    w.rec(0x817, 700, 1400, 10, 1400, 700, 1400, 10, 900).rec(0x81A, 700, 900, 10, 900, 700,
                                                             900, 10, 400)
    w.rec(0x830, 700, 400, 10, 400, 700, 400, 10, 10)
    w.rec(0x324, 3, 10, 700, 200, 500, 400, 700).rec(0x325, 3, 500, 700, 700, 500, 900, 700)
    w.rec(0x538, 2, 3, 3, 0, 0, 50, 0, 25, 50, 100, 0, 150, 0, 125, 50)
    w.rec(0x214, 0, 0).rec(0x213, 720, 1440).rec(0x41F, 0xFF, 0, 20, 20)
    w.rec(0x416, 700, 1400, 20, 20).rec(0x415, 100, 100, 50, 50).rec(0x220, 5, 5)
    w.rec(0x410, 2, 1, 2, 1).rec(0x412, 1, 1, 1, 1).rec(0x20D, 0, 0).rec(0x20E, 720, 1440)
    w.rec(0x211, 1, 1).rec(0x201, 0xFFFF, 0).rec(0x209, 0, 0x00FF).rec(0x102, 1).rec(0x104, 7)
    w.rec(0x106, 2).rec(0x107, 3).rec(0x12E, 0).rec(0x103, 8)
    w.rec(0x1F0, 0)
    face = b"Zandrel Fixed".ljust(32, b"\0")
    w.rec(0x2FB, -165, 0, 0, 0, 400, tail=bytes(8) + face).rec(0x12D, 0)
    w.rec(0x521, 2, tail=b"Ok" + u16(600, 900))
    w.rec(0xA32, 300, 100, 3, 6, 90, 280, 600, 330, tail=b"\xe9t\xe9\0" + u16(90, 90, 90))
    dib = dib24(2, 1, [0x00FF00, 0x0000FF])
    w.rec(0xF43, 0x20, 0xCC, 0, 1, 2, 0, 0, 150, 300, 90, 1200, tail=dib)
    w.rec(0xB41, 0x20, 0xCC, 1, 2, 0, 0, 150, 300, 200, 1200, tail=dib)
    w.rec(0x940, 0x20, 0xCC, 0, 0, 1, 2, 300, 1200, tail=dib)
    w.rec(0x940, 0x21, 0xF0, 0, 0, 0, 60, 60, 300, 1300)
    w.rec(0xD33, 0, 1, 0, 0, 0, 1, 2, 400, 1200, tail=dib)
    w.rec(0x142, 5, 0, tail=dib24(2, 2, [0xFF, 0xFFFFFF, 0xFFFFFF, 0xFF])).rec(0x12D, 2)
    w.rec(0x61D, 0x21, 0xF0, 60, 60, 600, 1300)
    w.rec(0xF7, 0x300, 1, 0, 0).rec(0x6FF, 0, 0).rec(0x626, 15, 0)
    return w


def wmf_wide_pen_ellipses():
    # Twenty ellipses over a 2800-unit picture with a pen 32767 units wide:
    # each ring covers the whole picture.
    w = Wmf()
    w.rec(0x20B, 0, 0).rec(0x20C, 2800, 2800)
    w.rec(0x2FA, 0, 32767, 0, 0x00FF, 0).rec(0x12D, 0)
    for i in range(20):
        w.rec(0x418, 2800 - i * 10, 2800 - i * 10, i * 10, i * 10)
    return w.placeable(1, box=(0, 0, 2800, 2800), inch=96)


def emf_huge_glyphs():
    # Texts of glyphs far larger than the picture, at the largest font
    # height the player makes.
    e = Emf()
    e.rec(82, 1, tail=logfontw(-30000, "Zandrel Fixed")).rec(37, 1)
    text = utf16("W" * 64)
    for i in range(8):
        e.rec(84, 0, 0, 0, 0, 1, ONE, ONE, 0, i * 100, 64, 76, 0, 0, 0, 0, 0, 0, tail=text)
    return e.bytes(2)


def emf_glyph_flood(count):
    # One text of `count` distinct characters on a mapping a thousand times
    # the picture: every glyph at the largest height the player makes.
    e = Emf()
    e.rec(17, 8).rec(9, 1, 1).rec(11, 1000, 1000)
    e.rec(82, 1, tail=logfontw(-30, "Arial")).rec(37, 1)
    text = utf16("".join(chr(0x100 + i) for i in range(count)))
    e.rec(84, 0, 0, 0, 0, 1, ONE, ONE, 0, 0, count, 76, 0, 0, 0, 0, 0, 0, tail=text)
    return e.bytes(2)


def wmf_glyph_flood():
    # A 40 x 30 picture whose window is a tenth of it, with eighteen fonts
    # that differ only in their clip precision: each text of 222 distinct
    # characters is a new set of glyphs at the largest height.
    w = Wmf()
    w.rec(0x20B, 0, 0).rec(0x20C, 3, 4)
    text = bytes(range(0x21, 0xFF))
    face = b"Arial".ljust(32, b"\0")
    for i in range(18):
        w.rec(0x2FB, -300, 0, 0, 0, 400, tail=bytes([0, 0, 0, 0, 0, i, 0, 0]) + face)
        w.rec(0x12D, 0).rec(0x521, len(text), tail=text + u16(0, 0)).rec(0x1F0, 0)
    return w.placeable(1, box=(0, 0, 40, 30), inch=96)


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "emf_shapes": emf_shapes(),
        "emf_mapping": emf_mapping(),
        "emf_bitmaps": emf_bitmaps(),
        "emf_bomb_rle_bitmaps": emf_bomb_rle_bitmaps(),
        "wmf_wide_pen_ellipses": wmf_wide_pen_ellipses(),
        "emf_huge_glyphs": emf_huge_glyphs(),
        "emf_glyph_flood": emf_glyph_flood(300),
        "emf_glyph_flood_1500": emf_glyph_flood(1500),
        "wmf_glyph_flood": wmf_glyph_flood(),
        "wmf_placeable": wmf_records().placeable(4),
        "wmf_plain": wmf_records().bytes(4),
    }
    # A record whose size reaches past the end.
    bad = bytearray(seeds["emf_mapping"])
    bad[112:116] = u32(0x7FFFFFF0)
    seeds["emf_size_past_end"] = bytes(bad)
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
