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


def bmp_row(width, bits, runs, size):
    # One row of Width pixels over run-length data of Size bytes in all:
    # the end of a line or of the picture leaves any width black.
    colours = 2 if bits == 8 else 16
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0]) + bytes(4 * (colours - 2))
    info = struct.pack("<IiiHHIIiiII", 40, width, 1, 1, bits, 1 if bits == 8 else 2, 0,
                       2835, 2835, colours, 0)
    offset = 14 + len(info) + len(palette)
    runs = runs + bytes(size - offset - len(runs))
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


def j2k_row_tiles():
    # A real small code stream without its comment, whose size marker claims
    # 7 x 65529 in tiles of one row: 65529 tiles over some hundred bytes.
    with open(os.path.join(CORPUS, "j2000_reader", "grey12.j2k"), "rb") as f:
        data = f.read()
    com = data.find(b"\xff\x64")
    length = struct.unpack(">H", data[com + 2:com + 4])[0]
    data = bytearray(data[:com] + data[com + 2 + length:])
    struct.pack_into(">IIIIII", data, 8, 7, 65529, 0, 0, 7, 1)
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


def tiff_g4_white(width, rows):
    # A blank Group 4 page in one strip: a V0 code, one bit, a row.
    data = b"\xff" * (rows // 8) + (bytes([(0xFF << (8 - rows % 8)) & 0xFF]) if rows % 8 else b"")
    return tiff([(256, 4, [width]), (257, 4, [rows]), (258, 3, [1]), (259, 3, [4]),
                 (262, 3, [0]), (273, 4, ["TAIL"]), (277, 3, [1]), (278, 4, [rows]),
                 (279, 4, [len(data)])], data)


def gif():
    # A 65535 x 65535 frame coded as a clear code and an end code.
    screen = b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0x80, 0, 0) + bytes(3) + bytes([255] * 3)
    frame = b"\x2c" + struct.pack("<HHHHB", 0, 0, 65535, 65535, 0) + bytes([2, 1, 0x2C, 0])
    return screen + frame + b"\x3b"


def lzw_zero_run(size):
    # Codes of 2-bit data for an ever longer run of index 0 (each code the
    # entry being made), Size bytes of them.
    out, acc, count, width, next_free = bytearray(), 0, 0, 3, 6
    def put(code):
        nonlocal acc, count
        acc |= code << count
        count += width
        while count >= 8:
            out.append(acc & 255)
            acc >>= 8
            count -= 8
    put(4)
    put(0)
    while len(out) < size and next_free < 4096:
        put(next_free)
        next_free += 1
        if next_free >= 1 << width and width < 12:
            width += 1
    return bytes(out[:size])


def gif_frame_in_small_screen(width, height, data_size):
    # A frame far larger than the 5 x 4 screen, over a few sound codes.
    data = lzw_zero_run(data_size)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                      for i in range(0, len(data), 255)) + b"\0"
    screen = b"GIF89a" + struct.pack("<HHBBB", 5, 4, 0x80, 0, 0) + bytes(3) + bytes([255] * 3)
    frame = b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + bytes([2]) + blocks
    return screen + frame + b"\x3b"


if __name__ == "__main__":
    put("pcx_reader", "bomb_65535_square", pcx())
    put("pxm_reader", "bomb_65535_square", pxm())
    put("tga_reader", "bomb_rle_65535_square", tga())
    put("bmp_reader", "bomb_rle8_40000_square", bmp())
    put("bmp_reader", "bomb_rle8_268435456_row", bmp_row(268435456, 8, bytes([0, 1]), 1080))
    put("bmp_reader", "bomb_rle4_33554438_row",
        bmp_row(33554438, 4, bytes([0, 2, 255, 0, 0, 1]), 203))
    put("ico_reader", "bomb_30000_square", ico())
    put("png_reader", "bomb_65535_square.png", png())
    put("jpeg_reader", "bomb_65000_square.jpg", jpeg())
    put("j2000_reader", "bomb_40000_square.j2k", j2k())
    put("j2000_reader", "bomb_65529_row_tiles.j2k", j2k_row_tiles())
    put("tiff_reader", "bomb_packbits_100000_square.tif", tiff_packbits())
    put("tiff_reader", "bomb_wide_tiles.tif", tiff_wide_tiles())
    put("tiff_reader", "bomb_g4_white_65535x31744.tif", tiff_g4_white(65535, 31744))
    put("gif_codec_reader", "bomb_65535_square.gif", gif())
    put("gif_codec_reader", "bomb_12293x1024_frame.gif", gif_frame_in_small_screen(12293, 1024, 116))
    put("gif_codec_reader", "bomb_255x65535_frame.gif", gif_frame_in_small_screen(255, 65535, 155))
