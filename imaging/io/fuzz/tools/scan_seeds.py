#!/usr/bin/env python3
"""Writes the JPEG reader's seeds of many scans over a large picture, each
a flat grey 4096 x 4096 picture:
- scans that add nothing: cjpeg's progression (66 KB), then its last scan
  (33 bytes of end-of-band runs over the whole picture) a thousand times
  more. The reader must refuse it after a few of them, not decode them
  all. Needs cjpeg (libjpeg-turbo-progs).
- scans that each add one bit: a scan of the DC coefficients, then every
  AC coefficient in a band of its own, from bit 7 down to bit 0 (505
  scans, each a pass over the picture, written here byte by byte). The
  reader must refuse it after some hundred passes.

Run from imaging/io/fuzz: python3 tools/scan_seeds.py
"""
import os
import struct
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


def huffman_table(table_class, lengths):
    """A DHT segment of the symbols' code lengths, and symbol -> (code, length)."""
    counts = [0] * 16
    order = sorted(lengths, key=lambda s: (lengths[s], s))
    for s in order:
        counts[lengths[s] - 1] += 1
    codes, code, length = {}, 0, 1
    for s in order:
        while length < lengths[s]:
            code <<= 1
            length += 1
        codes[s] = (code, length)
        code += 1
    body = bytes([table_class << 4]) + bytes(counts) + bytes(order)
    return segment(0xC4, body), codes


def one_bit_scans(grey=160):
    """A flat grey picture: all AC coefficients 0, so every AC scan is
    end-of-band runs of up to 32767 blocks."""
    blocks = (SIDE // 8) ** 2
    dc = (grey - 128) * 8  # the DC coefficient of a flat block at quantiser 1
    category = dc.bit_length()
    dht_dc, dc_codes = huffman_table(0, {0: 1, category: 2})
    dht_ac, ac_codes = huffman_table(1, {run << 4: 4 for run in range(15)})
    out = b"\xff\xd8" + segment(0xDB, bytes(1) + bytes([1] * 64))
    out += segment(0xC2, struct.pack(">BHHB", 8, SIDE, SIDE, 1) + bytes([1, 0x11, 0]))
    out += dht_dc + dht_ac

    def scan(ss, se, ah, al, data):
        return segment(0xDA, bytes([1, 1, 0, ss, se, ah << 4 | al])) + data

    bits = BitWriter()
    bits.put(*dc_codes[category])
    bits.put(dc, category)
    for _ in range(blocks - 1):
        bits.put(*dc_codes[0])
    out += scan(0, 0, 0, 0, bits.finish())
    bits = BitWriter()
    left = blocks
    while left:
        run = min(left, 32767)
        size = run.bit_length() - 1
        bits.put(*ac_codes[size << 4])
        bits.put(run - (1 << size), size)
        left -= run
    runs = bits.finish()
    for k in range(1, 64):
        out += scan(k, k, 0, 7, runs)
        for al in range(6, -1, -1):
            out += scan(k, k, al + 1, al, runs)
    return out + b"\xff\xd9"


def put(name, data):
    path = os.path.join(CORPUS, "jpeg_reader", name)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{path}: {len(data)} bytes")


if __name__ == "__main__":
    put("progressive_last_scan_1000_more.jpg", repeated_scans(1000))
    put("progressive_505_scans_of_one_bit.jpg", one_bit_scans())

