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
And the TIFF reader's seeds of grey JPEG-compressed pictures whose chunks
name streams of 883 such scans (bits 13 down to 0, the most the library
takes), the picture's chunks sharing one budget of work:
- 16384 x 16384 in 16,384 tiles of 128 x 128 all naming one stream, and
  in 2,048 strips of 8 rows naming one, each file of 342 KB (zeros after
  the stream): refused before any is decoded, their shared bytes
  describing the picture once;
- 4096 x 4096 in 1,024 tiles naming two such streams in turn: refused
  after some tens of tiles, where each tile alone reads;
- 4096 x 4096 in 1,024 tiles all naming one such stream: read, the
  stream decoded once.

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


def one_bit_scans(grey=160, width=SIDE, height=SIDE, levels=8):
    """A flat grey picture: all AC coefficients 0, so every AC scan is
    end-of-band runs of up to 32767 blocks; each coefficient's bits from
    levels - 1 down."""
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    dc = (grey - 128) * 8  # the DC coefficient of a flat block at quantiser 1
    category = dc.bit_length()
    dht_dc, dc_codes = huffman_table(0, {0: 1, category: 2})
    dht_ac, ac_codes = huffman_table(1, {run << 4: 4 for run in range(15)})
    out = b"\xff\xd8" + segment(0xDB, bytes(1) + bytes([1] * 64))
    out += segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + bytes([1, 0x11, 0]))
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
        out += scan(k, k, 0, levels - 1, runs)
        for al in range(levels - 2, -1, -1):
            out += scan(k, k, al + 1, al, runs)
    return out + b"\xff\xd9"


def shared_stream_tiff(side, streams, tile=0, rows=0, size=0):
    """A grey JPEG-compressed TIFF of side x side whose tiles (tile x tile)
    or strips (rows each) name the streams in turn; zeros after the streams
    bring it to size bytes, as much data as could describe the picture
    were every chunk's bytes counted."""
    count = (side // tile) ** 2 if tile else side // rows
    out = bytearray(b"II*\0" + struct.pack("<I", 0))
    places = []
    for s in streams:
        places.append((len(out), len(s)))
        out += s + b"\0" * (len(s) % 2)
    out += bytes(max(0, size - len(out) - 4 * count))
    # The same offset over and over: SHORT values while they fit.
    short = all(at < 65536 and size < 65536 for at, size in places)
    kind, fmt = (3, "<H") if short else (4, "<I")
    offsets_at = len(out)
    for i in range(count):
        out += struct.pack(fmt, places[i % len(places)][0])
    counts_at = len(out)
    for i in range(count):
        out += struct.pack(fmt, places[i % len(places)][1])
    entries = [(256, 4, 1, side), (257, 4, 1, side), (258, 3, 1, 8), (259, 3, 1, 7),
               (262, 3, 1, 1), (277, 3, 1, 1)]
    if tile:
        entries += [(322, 4, 1, tile), (323, 4, 1, tile), (324, kind, count, offsets_at),
                    (325, kind, count, counts_at)]
    else:
        entries += [(273, kind, count, offsets_at), (278, 4, 1, rows),
                    (279, kind, count, counts_at)]
    entries.sort()
    out[4:8] = struct.pack("<I", len(out))
    out += struct.pack("<H", len(entries))
    for tag, typ, n, value in entries:
        field = struct.pack("<H", value) + b"\0\0" if typ == 3 and n == 1 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, typ, n) + field
    return bytes(out + struct.pack("<I", 0))


def put(name, data, reader="jpeg_reader"):
    path = os.path.join(CORPUS, reader, name)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{path}: {len(data)} bytes")


if __name__ == "__main__":
    put("progressive_last_scan_1000_more.jpg", repeated_scans(1000))
    put("progressive_505_scans_of_one_bit.jpg", one_bit_scans())
    tile = one_bit_scans(width=128, height=128, levels=14)
    put("jpeg_16384_tiles_of_one_883_scan_stream.tif",
        shared_stream_tiff(16384, [tile], tile=128, size=342000), "tiff_reader")
    put("jpeg_2048_strips_of_one_883_scan_stream.tif",
        shared_stream_tiff(16384, [one_bit_scans(width=16384, height=8, levels=14)], rows=8,
                           size=342000),
        "tiff_reader")
    put("jpeg_1024_tiles_of_one_883_scan_stream.tif",
        shared_stream_tiff(4096, [tile], tile=128), "tiff_reader")
    put("jpeg_1024_tiles_of_two_883_scan_streams.tif",
        shared_stream_tiff(4096, [tile, one_bit_scans(150, 128, 128, 14)], tile=128),
        "tiff_reader")

