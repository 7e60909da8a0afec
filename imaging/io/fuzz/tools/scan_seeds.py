#!/usr/bin/env python3
"""Writes the JPEG reader's seed of scans that add nothing: cjpeg's
progression of a flat grey 4096 x 4096 picture (66 KB), then its last scan
(33 bytes of end-of-band runs over the whole picture) a thousand times
more. The reader must refuse it after a few of them, not decode them all.
Needs cjpeg (libjpeg-turbo-progs).

Run from imaging/io/fuzz: python3 tools/scan_seeds.py
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "corpus")
SIDE = 4096


def last_scan(data):
    # The last start-of-scan marker up to the end-of-image marker; in the
    # entropy-coded data every 0xFF byte is followed by 0x00.
    start = data.rfind(b"\xff\xda")
    assert start > 0 and data.endswith(b"\xff\xd9")
    return data[start:-2]


def repeated_scans(times):
    pgm = b"P5\n%d %d\n255\n" % (SIDE, SIDE) + bytes([128]) * (SIDE * SIDE)
    data = subprocess.run(["cjpeg", "-progressive", "-grayscale"], input=pgm,
                          stdout=subprocess.PIPE, check=True).stdout
    return data[:-2] + last_scan(data) * times + data[-2:]


if __name__ == "__main__":
    path = os.path.join(CORPUS, "jpeg_reader", "progressive_last_scan_1000_more.jpg")
    data = repeated_scans(1000)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{path}: {len(data)} bytes")
