#!/usr/bin/env python3
"""Writes the seed corpus of the avi_import fuzz target into
editor/fuzz/corpus/avi_import/: small AVI files of one video stream (8-bit
with a palette, 24-bit, 16-bit bit fields, 8-bit run-length), three frames
each; and 2,000 run-length frames of 4096 x 4096 pixels, each one end code,
with their index (53 KB), which the import must refuse before reading a
frame, not decode 32 billion pixels. Run it from anywhere; it rewrites the
files."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "corpus", "avi_import")


def chunk(cid, data):
    pad = b"\0" if len(data) % 2 else b""
    return cid + struct.pack("<I", len(data)) + data + pad


def lst(kind, body):
    return chunk(b"LIST", kind + body)


def avi(width, height, bits, compression, frames, palette=(), rate=10, index=False):
    stride = (width * bits + 31) // 32 * 4
    avih = struct.pack("<10I4I", 100000, 0, 0, 0, len(frames), 0, 1, 0, width, height, 0, 0, 0, 0)
    strh = b"vids" + struct.pack("<IIHHIIIIIIII4h", 0, 0, 0, 0, 0, 1, rate, 0, len(frames), 0,
                                 0xFFFFFFFF, 0, 0, 0, width, height)
    strf = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, stride * height,
                       0, 0, len(palette), 0)
    strf += b"".join(struct.pack("<I", c) for c in palette)
    if compression == 3:
        strf += struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    hdrl = chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf))
    fid = b"00db" if compression == 0 else b"00dc"
    movi = b"".join(chunk(fid, f) for f in frames)
    # The index as writers add it: each frame's flags (the first a key
    # frame), its offset from the movie list's type and its size.
    idx1 = b""
    offset = 4
    for i, f in enumerate(frames):
        idx1 += fid + struct.pack("<III", 0x10 if i == 0 else 0, offset, len(f))
        offset += 8 + len(f) + len(f) % 2
    body = b"AVI " + lst(b"hdrl", hdrl) + lst(b"movi", movi)
    return chunk(b"RIFF", body + (chunk(b"idx1", idx1) if index else b""))


def main():
    os.makedirs(OUT, exist_ok=True)
    palette = [0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x3366CC, 0xCC9933, 0x99FF66]
    seeds = {
        "pal8.avi": avi(4, 2, 8, 0, [bytes((i + f) % 8 for i in range(8)) for f in range(3)],
                        palette),
        "rgb24.avi": avi(4, 2, 24, 0, [bytes([f * 40] * 24) for f in range(3)], rate=15),
        "fields16.avi": avi(4, 2, 16, 3, [bytes([0x1F, f] * 8) for f in range(3)]),
        "rle8.avi": avi(4, 2, 8, 1, [bytes((4, 1, 0, 0, 4, 2, 0, 0, 0, 1)), bytes((4, 3, 0, 1)),
                                     bytes((0, 2, 1, 1, 2, 4, 0, 1))], palette),
        "bomb_rle8_2000_end_codes_4096_square.avi":
            avi(4096, 4096, 8, 1, [bytes((0, 1))] * 2000, palette, index=True),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
