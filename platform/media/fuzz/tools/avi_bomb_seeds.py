#!/usr/bin/env python3
"""Writes the AVI reader's bomb seeds: files of a few bytes a frame whose
headers claim large frames. Run from platform/media/fuzz:
python3 tools/avi_bomb_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "corpus", "avi_read")


def chunk(code, body):
    data = code + struct.pack("<I", len(body)) + body
    return data + (b"\0" if len(body) & 1 else b"")


def riff_list(kind, body):
    return chunk(b"LIST", kind + body)


def avi(width, height, frames):
    """An RLE8 video of two colours; the first frame is the key frame."""
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    strf = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, 0, 0, 0, 2, 0) + palette
    strh = (b"vids" + struct.pack("<IIHHIIIIIIII", 0, 0, 0, 0, 0, 1, 10, 0, len(frames), 0,
                                  0xFFFFFFFF, 0) + struct.pack("<4h", 0, 0, 0, 0))
    hdrl = riff_list(b"hdrl", chunk(b"avih", bytes(56)) +
                     riff_list(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi_body = b""
    index = b""
    for i, frame in enumerate(frames):
        offset = 4 + len(movi_body)  # from the list's type
        movi_body += chunk(b"00dc", frame)
        index += b"00dc" + struct.pack("<III", 0x10 if i == 0 else 0, offset, len(frame))
    body = b"AVI " + hdrl + riff_list(b"movi", movi_body) + chunk(b"idx1", index)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def put(name, data):
    path = os.path.join(CORPUS, name)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{path}: {len(data)} bytes")


if __name__ == "__main__":
    # Past the frame limits: refused as the file opens.
    put("bomb_rle8_40000_square.avi", avi(40000, 40000, [bytes([0, 1])] * 4))
    # 256 delta frames of an end code each over 256 x 256 pictures: the
    # reader keeps no more pictures than it must while it walks them.
    put("bomb_rle8_256_delta_frames.avi", avi(256, 256, [bytes([0, 1])] * 256))
