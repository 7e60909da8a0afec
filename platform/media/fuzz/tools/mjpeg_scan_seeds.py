#!/usr/bin/env python3
"""Writes the AVI reader's motion JPEG seeds, each frame a flat grey
progressive picture whose every scan adds one bit (a DC scan, then every
AC coefficient in a band of its own, bits 7 down to 0: 505 scans, each a
pass over the picture in some tens of bytes):
- 2 frames of 4096 x 4096: refused at the first frame before the codec
  sees it;
- 3 frames of 960 x 960, each within the work one picture may take alone:
  the clip's one budget refuses the second;
- a frame of 4096 x 4096 of 883 scans (bits 13 down to 0) with its frame
  segment written 64 times, which counted each time would allow them all:
  refused at its second frame segment;
- and, where ffmpeg is installed, an ordinary clip of 3 frames of 32 x 24
  it writes, read whole; and 3 frames of 32 x 32 it writes, each with an
  EXIF thumbnail in front that is a picture of 883 scans over 64 x 64,
  read whole, the thumbnails left out unread.
Run from platform/media/fuzz: python3 tools/mjpeg_scan_seeds.py
"""
import os
import shutil
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "corpus", "avi_read")


def segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


class BitWriter:
    """Entropy-coded bits, most significant first, 0xFF bytes stuffed."""

    def __init__(self):
        self.out = bytearray()
        self.byte = 0
        self.count = 0

    def put(self, value, bits):
        for i in range(bits - 1, -1, -1):
            self.byte = (self.byte << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.byte)
                if self.byte == 0xFF:
                    self.out.append(0)
                self.byte = self.count = 0

    def finish(self):
        while self.count:
            self.put(1, 1)  # padded with ones
        return bytes(self.out)


def one_bit_scans(side, levels=8, frame_segments=1):
    """Grey 160 at quantiser 1: DC codes 0 (no change) and 10 (category 9),
    AC codes four bits for each end-of-band run size; each AC coefficient
    from bit Levels - 1 down."""
    blocks = (side // 8) ** 2
    dc = (160 - 128) * 8
    out = b"\xff\xd8" + segment(0xDB, bytes(1) + bytes([1] * 64))
    out += segment(0xC2, struct.pack(">BHHB", 8, side, side, 1) +
                   bytes([1, 0x11, 0])) * frame_segments
    out += segment(0xC4, bytes([0x00, 1, 1]) + bytes(14) + bytes([0, 9]))
    out += segment(0xC4, bytes([0x10, 0, 0, 0, 15]) + bytes(12) + bytes(r << 4 for r in range(15)))

    def scan(ss, se, ah, al, data):
        return segment(0xDA, bytes([1, 1, 0, ss, se, ah << 4 | al])) + data

    bits = BitWriter()
    bits.put(0b10, 2)
    bits.put(dc, 9)
    for _ in range(blocks - 1):
        bits.put(0, 1)
    out += scan(0, 0, 0, 0, bits.finish())
    bits = BitWriter()
    left = blocks
    while left:
        run = min(left, 32767)
        size = run.bit_length() - 1
        bits.put(size, 4)
        bits.put(run - (1 << size), size)
        left -= run
    runs = bits.finish()
    for k in range(1, 64):
        out += scan(k, k, 0, levels - 1, runs)
        for al in range(levels - 2, -1, -1):
            out += scan(k, k, al + 1, al, runs)
    return out + b"\xff\xd9"


def exif(thumbnail):
    """An EXIF segment as a camera writes it: a TIFF header, an empty first
    directory, and a second naming the JPEG thumbnail that follows."""
    tiff = b"II" + struct.pack("<HI", 42, 8) + struct.pack("<HI", 0, 14)
    tiff += struct.pack("<H", 2) + struct.pack("<HHII", 0x0201, 4, 1, 44)
    tiff += struct.pack("<HHII", 0x0202, 4, 1, len(thumbnail)) + struct.pack("<I", 0)
    return segment(0xE1, b"Exif\0\0" + tiff + thumbnail)


def chunk(code, body):
    data = code + struct.pack("<I", len(body)) + body
    return data + (b"\0" if len(body) & 1 else b"")


def riff_list(kind, body):
    return chunk(b"LIST", kind + body)


def mjpeg_avi(side, frames):
    """Motion JPEG frames of side x side, ten a second, with their index."""
    strf = struct.pack("<IiiHH4sIiiII", 40, side, side, 1, 24, b"MJPG", side * side * 3,
                       0, 0, 0, 0)
    strh = (b"vidsMJPG" + struct.pack("<IHHIIIIIIII", 0, 0, 0, 0, 1, 10, 0, len(frames), 0,
                                      0xFFFFFFFF, 0) + struct.pack("<4h", 0, 0, side, side))
    hdrl = riff_list(b"hdrl", chunk(b"avih", bytes(56)) +
                     riff_list(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi_body = b""
    index = b""
    for frame in frames:
        offset = 4 + len(movi_body)
        movi_body += chunk(b"00dc", frame)
        index += b"00dc" + struct.pack("<III", 0x10, offset, len(frame))
    body = b"AVI " + hdrl + riff_list(b"movi", movi_body) + chunk(b"idx1", index)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def put(name, data):
    path = os.path.join(CORPUS, name)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{path}: {len(data)} bytes")


if __name__ == "__main__":
    put("mjpeg_2_frames_of_505_scans_4096_square.avi", mjpeg_avi(4096, [one_bit_scans(4096)] * 2))
    put("mjpeg_3_frames_of_505_scans_960_square.avi", mjpeg_avi(960, [one_bit_scans(960)] * 3))
    put("mjpeg_frame_of_883_scans_its_frame_64_times_4096_square.avi",
        mjpeg_avi(4096, [one_bit_scans(4096, 14, 64)]))
    if shutil.which("ffmpeg"):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "clip.avi")
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=size=32x24:rate=10", "-frames:v", "3", "-c:v", "mjpeg",
                            "-q:v", "5", "-bitexact", path], check=True)
            with open(path, "rb") as f:
                put("mjpeg_ffmpeg_3_frames.avi", f.read())
            frames = subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "testsrc2=size=32x32:rate=10", "-frames:v", "3",
                                     "-c:v", "mjpeg", "-q:v", "5", "-bitexact", "-f",
                                     "image2pipe", "-"], check=True, capture_output=True).stdout
            thumbnail = exif(one_bit_scans(64, 14))
            pictures = [b"\xff\xd8" + p for p in frames.split(b"\xff\xd8") if p]
            put("mjpeg_ffmpeg_3_frames_with_thumbnails_of_883_scans.avi",
                mjpeg_avi(32, [p[:2] + thumbnail + p[2:] for p in pictures]))
