#!/usr/bin/env python3
"""Writes the readers' bomb seeds: tiny files whose headers claim huge
images. Each reader must refuse them before allocating anything sized by
the claim. The seeds live in the fuzz corpora (replayed in every build)
and are read by tests/reader_bounds_tests.cpp.

Run from imaging/io/fuzz: python3 tools/bomb_seeds.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "corpus")


def put(reader, name, data):
    path = os.path.join(CORPUS, reader, name)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{path}: {len(data)} bytes")


def pcx():
    # 65535 x 65535, 8 bits, run-length coded, over 64 bytes of runs.
    h = bytearray(128)
    h[0:4] = bytes([10, 5, 1, 8])
    struct.pack_into("<4H2H", h, 4, 0, 0, 65534, 65534, 72, 72)
    h[65] = 1
    struct.pack_into("<2H", h, 66, 65535, 1)
    return bytes(h) + bytes([0xFF, 0x00]) * 32


def pxm():
    return b"P5\n65535 65535\n255\n" + bytes(16)


def tga():
    # Run-length true colour, 65535 x 65535, top-down, eight full packets.
    h = struct.pack("<BBB5sHHHHBB", 0, 0, 10, bytes(5), 0, 0, 65535, 65535, 24, 0x20)
    return h + bytes([0xFF, 0, 0, 0]) * 8


def bmp():
    # RLE8, 40000 x 40000, two colours, a few runs and the end code.
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    runs = bytes([0xFF, 0x00]) * 4 + bytes([0, 1])
    info = struct.pack("<IiiHHIIiiII", 40, 40000, 40000, 1, 8, 1, 0, 2835, 2835, 2, 0)
    offset = 14 + len(info) + len(palette)
    head = struct.pack("<2sIHHI", b"BM", offset + len(runs), 0, 0, offset)
    return head + info + palette + runs


def ico():
    # One 32-bit entry whose header says 30000 x 30000 over 64 bytes.
    info = struct.pack("<IiiHHIIiiII", 40, 30000, 60000, 1, 32, 0, 0, 0, 0, 0, 0)
    body = info + bytes(64)
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(body), 22)
    return struct.pack("<HHH", 0, 1, 1) + entry + body


def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png():
    ihdr = struct.pack(">IIBBBBB", 65535, 65535, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(4096), 9)) + chunk(b"IEND", b""))


def jpeg():
    # A real small file whose frame header claims 65000 x 65000.
    with open(os.path.join(CORPUS, "jpeg_reader", "gray.jpg"), "rb") as f:
        data = bytearray(f.read())
    sof = data.find(b"\xff\xc0")
    struct.pack_into(">HH", data, sof + 5, 65000, 65000)
    return bytes(data)


def j2k():
    # A real small code stream whose size marker claims one 40000 x 40000 tile.
    with open(os.path.join(CORPUS, "j2000_reader", "rgb.j2k"), "rb") as f:
        data = bytearray(f.read())
    assert data[2:4] == b"\xff\x51"
    struct.pack_into(">IIIIII", data, 8, 40000, 40000, 0, 0, 40000, 40000)
    return bytes(data)


def tiff(entries, tail):
    """Little-endian TIFF: one directory at 8, then tail at its end.
    entries: (tag, type, values); values of a long list go after the
    directory, before tail. Offsets in values may name 'TAIL' for the
    tail's position."""
    count = len(entries)
    dir_end = 8 + 2 + 12 * count + 4
    extra = bytearray()
    out_entries = []
    # Arrays first, so the tail's offset is known.
    arrays = {}
    at = dir_end
    for tag, kind, values in entries:
        size = 2 if kind == 3 else 4
        if len(values) * size > 4:
            arrays[tag] = at
            at += len(values) * size
    tail_at = at
    for tag, kind, values in entries:
        size = 2 if kind == 3 else 4
        values = [tail_at if v == "TAIL" else v for v in values]
        packed = b"".join(struct.pack("<H" if size == 2 else "<I", v) for v in values)
        if len(packed) > 4:
            extra += packed
            field = struct.pack("<I", arrays[tag])
        else:
            field = packed.ljust(4, b"\0")
        out_entries.append(struct.pack("<HHI", tag, kind, len(values)) + field)
    return (b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", count) +
            b"".join(out_entries) + struct.pack("<I", 0) + bytes(extra) + tail)


def tiff_packbits():
    # 100000 x 100000 grey, one PackBits strip of 16 bytes.
    return tiff([(256, 4, [100000]), (257, 4, [100000]), (258, 3, [8]), (259, 3, [32773]),
                 (262, 3, [1]), (273, 4, ["TAIL"]), (277, 3, [1]), (278, 4, [100000]),
                 (279, 4, [16])], bytes([0x81, 0]) * 8)


def tiff_wide_tiles():
    # A 16 x 1048576 grey image (within the small-picture allowance) in
    # 4096 x 4096 PackBits tiles that all share one 64-byte chunk (a row):
    # every tile would be decoded whole, 256 times 16 M pixels.
    tiles = 256
    return tiff([(256, 4, [16]), (257, 4, [1 << 20]), (258, 3, [8]), (259, 3, [32773]),
                 (262, 3, [1]), (277, 3, [1]), (322, 4, [4096]), (323, 4, [4096]),
                 (324, 4, ["TAIL"] * tiles), (325, 4, [64] * tiles)], bytes([0x81, 0]) * 32)


def gif():
    # A 65535 x 65535 frame coded as a clear code and an end code.
    screen = b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0x80, 0, 0) + bytes(3) + bytes([255] * 3)
    frame = b"\x2c" + struct.pack("<HHHHB", 0, 0, 65535, 65535, 0) + bytes([2, 1, 0x2C, 0])
    return screen + frame + b"\x3b"


if __name__ == "__main__":
    put("pcx_reader", "bomb_65535_square", pcx())
    put("pxm_reader", "bomb_65535_square", pxm())
    put("tga_reader", "bomb_rle_65535_square", tga())
    put("bmp_reader", "bomb_rle8_40000_square", bmp())
    put("ico_reader", "bomb_30000_square", ico())
    put("png_reader", "bomb_65535_square.png", png())
    put("jpeg_reader", "bomb_65000_square.jpg", jpeg())
    put("j2000_reader", "bomb_40000_square.j2k", j2k())
    put("tiff_reader", "bomb_packbits_100000_square.tif", tiff_packbits())
    put("tiff_reader", "bomb_wide_tiles.tif", tiff_wide_tiles())
    put("gif_codec_reader", "bomb_65535_square.gif", gif())
