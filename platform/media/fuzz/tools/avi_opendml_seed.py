#!/usr/bin/env python3
"""Writes the AVI reader's OpenDML seeds: five 4 x 2 frames spread over a
"RIFF AVI " list and two "RIFF AVIX" lists, with a super index, standard
indexes in each movie list and the "dmlh" total; the same lists with standard indexes of 512 entries, each
named 700 times by the super index and read once; and one whose super index names chunks
that overlap inside a JUNK chunk, more bytes together than the file, which
is refused. Run from platform/media/fuzz: python3 tools/avi_opendml_seed.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "corpus", "avi_read")


def chunk(code, body):
    data = code + struct.pack("<I", len(body)) + body
    return data + (b"\0" if len(body) & 1 else b"")


def riff_list(kind, body, outer=b"LIST"):
    return chunk(outer, kind + body)


def build(super_entries, standard_extra=0, tail=b""):
    width, height = 4, 2
    frames = [bytes([i * 40]) * (width * height * 3) for i in range(5)]
    groups = [[0, 1], [2, 3], [4]]
    strf = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 0, 0, 0, 0)
    strh = (b"vids" + struct.pack("<IIHHIIIIIIII", 0, 0, 0, 0, 0, 1, 10, 0, 5, 0, 0xFFFFFFFF, 0)
            + struct.pack("<4h", 0, 0, width, height))
    indx = struct.pack("<HBBI4s3I", 4, 0, 0, len(groups), b"00db", 0, 0, 0)
    indx += b"".join(struct.pack("<QII", *e) for e in super_entries)
    strl = riff_list(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf) + chunk(b"indx", indx))
    odml = riff_list(b"odml", chunk(b"dmlh", struct.pack("<I", 5) + bytes(244)))
    hdrl = riff_list(b"hdrl", chunk(b"avih", bytes(56)) + strl + odml)

    out = b""
    found = []
    for n, group in enumerate(groups):
        head = b"RIFF\0\0\0\0" + (b"AVI " + hdrl if n == 0 else b"AVIX")
        movi_at = len(out) + len(head)
        body = b""
        entries = []
        for i in group:
            at = movi_at + 12 + len(body)
            body += chunk(b"00db", frames[i])
            entries.append((at + 8, len(frames[i]) | (0 if i in (0, 4) else 0x80000000)))
        # Entries past the frames name no chunk: passed over.
        entries += [(8 * k + 1, 4) for k in range(standard_extra)]
        ix = struct.pack("<HBBI4sQI", 2, 0, 1, len(entries), b"00db", 0, 0)
        ix += b"".join(struct.pack("<II", *e) for e in entries)
        ix_at = movi_at + 12 + len(body)
        body += chunk(b"ix00", ix)
        found.append((ix_at, 8 + len(ix), len(entries)))
        riff = head + riff_list(b"movi", body)
        riff = riff[:4] + struct.pack("<I", len(riff) - 8) + riff[8:]
        out += riff
    return out + tail, found


def write(name, data):
    with open(os.path.join(CORPUS, name), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    _, entries = build([(0, 0, 0)] * 3)
    data, check = build(entries)
    assert check == entries
    write("opendml_three_lists.avi", data)

    # The super index's entries are laid out before the standard indexes,
    # so a first build with placeholders finds where those land.
    repeats = 700
    _, entries = build([(0, 0, 0)] * 3 * repeats, standard_extra=512)
    data, check = build([e for e in entries for _ in range(repeats)], standard_extra=512)
    assert check == entries
    write("opendml_each_index_named_700_times.avi", data)

    fakes = 120
    placeholder, _ = build([(0, 0, 0)] * fakes)
    junk_data = len(placeholder) + 8
    junk = b"".join(b"ix00" + struct.pack("<I", (fakes - k - 1) * 8) for k in range(fakes))
    overlapping = [(junk_data + 8 * k, 8, 0) for k in range(fakes)]
    data, _ = build(overlapping, tail=chunk(b"JUNK", junk))
    write("opendml_overlapping_indexes.avi", data)
