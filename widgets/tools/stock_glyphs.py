#!/usr/bin/env python3
"""Writes the stock glyphs of the glyph button's kinds into widgets/resources/:
WSCOMMON_<KIND>.bmp, each a 32 x 16 strip of two 16 x 16 pictures (enabled,
disabled) as a 24-bit BMP. The bottom-left pixel of every picture is the key
colour (olive), which the button leaves transparent. The disabled picture
is the enabled shape embossed: highlight one pixel down and right, shadow in
place. Run it from anywhere; it rewrites the files."""
import os
import struct

KEY = (128, 128, 0)
COLOURS = {
    '.': KEY,
    'G': (0, 160, 0), 'g': (0, 96, 0),
    'R': (224, 0, 0), 'r': (128, 0, 0),
    'B': (0, 64, 224), 'b': (0, 0, 128),
    'Y': (255, 224, 0), 'y': (160, 128, 0),
    'K': (0, 0, 0), 'W': (255, 255, 255), 'S': (128, 128, 128),
}

GLYPHS = {
    'OK': [
        '................',
        '................',
        '............gG..',
        '...........gGG..',
        '..........gGG...',
        '.........gGG....',
        '..gG....gGG.....',
        '..gGG..gGG......',
        '...gGGgGG.......',
        '....gGGG........',
        '.....gG.........',
        '................',
        '................',
        '................',
        '................',
        '................'],
    'CANCEL': [
        '................',
        '................',
        '...rR......rR...',
        '...rRR....rRR...',
        '....rRR..rRR....',
        '.....rRRrRR.....',
        '......rRRR......',
        '......rRRR......',
        '.....rRRrRR.....',
        '....rRR..rRR....',
        '...rRR....rRR...',
        '...rR......rR...',
        '................',
        '................',
        '................',
        '................'],
    'HELP': [
        '................',
        '.....bBBBB......',
        '....bBB..BB.....',
        '....bB....BB....',
        '..........BB....',
        '.........BB.....',
        '........BB......',
        '.......BB.......',
        '.......BB.......',
        '................',
        '.......BB.......',
        '.......BB.......',
        '................',
        '................',
        '................',
        '................'],
    'YES': [
        '................',
        '................',
        '.....gGGGGG.....',
        '....gG.....G....',
        '...gG......gG...',
        '..gG......gG.G..',
        '..gG.gG..gG..G..',
        '..gG..gGgG...G..',
        '..gG...gG....G..',
        '...gG.......G...',
        '....gG.....G....',
        '.....gGGGGG.....',
        '................',
        '................',
        '................',
        '................'],
    'NO': [
        '................',
        '................',
        '.....rRRRRR.....',
        '....rR.....R....',
        '...rRR......R...',
        '..rR.RR......R..',
        '..rR..RR.....R..',
        '..rR...RR....R..',
        '..rR....RR...R..',
        '...rR....RR.R...',
        '....rR....RR....',
        '.....rRRRRR.....',
        '................',
        '................',
        '................',
        '................'],
    'CLOSE': [
        '................',
        '..bbbbbbbb......',
        '..bYYYYYYb......',
        '..bYYYYYYb......',
        '..bYYYYYYb..B...',
        '..bYYYYYYb..BB..',
        '..bYYYYBBBBBBBB.',
        '..bYYYYBBBBBBBB.',
        '..bYYYYYYb..BB..',
        '..bYYYYYYb..B...',
        '..bYYYYYYb......',
        '..bYYYYYYb......',
        '..bbbbbbbb......',
        '................',
        '................',
        '................'],
    'ABORT': [
        '................',
        '.....rrrrrr.....',
        '....rRRRRRRr....',
        '...rRRRRRRRRr...',
        '..rRRRRRRRRRRr..',
        '..rRWWWWWWWWRr..',
        '..rRWWWWWWWWRr..',
        '..rRRRRRRRRRRr..',
        '...rRRRRRRRRr...',
        '....rRRRRRRr....',
        '.....rrrrrr.....',
        '................',
        '................',
        '................',
        '................',
        '................'],
    'RETRY': [
        '................',
        '.....gGGGG......',
        '....gG....G.....',
        '...gG......G..G.',
        '..gG........GGG.',
        '..gG.......GGGG.',
        '..gG............',
        '..gG............',
        '..gG............',
        '...gG......G....',
        '....gG....G.....',
        '.....gGGGG......',
        '................',
        '................',
        '................',
        '................'],
    'IGNORE': [
        '................',
        '................',
        '.......yY.......',
        '......yYYY......',
        '.....yYYYYY.....',
        '....yYYKKYYY....',
        '....yYYKKYYY....',
        '...yYYYKKYYYY...',
        '...yYYYKKYYYY...',
        '..yYYYYYYYYYYY..',
        '..yYYYYKKYYYYY..',
        '.yYYYYYYYYYYYYY.',
        '.yyyyyyyyyyyyyy.',
        '................',
        '................',
        '................'],
    'ALL': [
        '................',
        '................',
        '..........gG....',
        '.........gGG..gG',
        '........gGG..gGG',
        '.gG....gGG..gGG.',
        '.gGG..gGG..gGG..',
        '..gGGgGG..gGG...',
        '...gGGG..gGG....',
        '....gG..gGG.....',
        '.......gGG......',
        '........G.......',
        '................',
        '................',
        '................',
        '................'],
}


def disabled(rows):
    """The shape embossed: white one pixel down and right, grey in place."""
    out = [[KEY] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            if rows[y][x] != '.' and x + 1 < 16 and y + 1 < 16:
                out[y + 1][x + 1] = (255, 255, 255)
    for y in range(16):
        for x in range(16):
            if rows[y][x] != '.':
                out[y][x] = (128, 128, 128)
    return out


def bmp(pixels):
    """A bottom-up 24-bit BMP of rows of (r, g, b)."""
    height = len(pixels)
    width = len(pixels[0])
    stride = (width * 3 + 3) & ~3
    data = b''
    for row in reversed(pixels):
        line = b''.join(struct.pack('BBB', b, g, r) for (r, g, b) in row)
        data += line + b'\0' * (stride - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + 40 + len(data), 0, 0, 54) + header + data


def main():
    out_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources')
    for name, rows in GLYPHS.items():
        assert len(rows) == 16 and all(len(r) == 16 for r in rows), name
        assert rows[15][0] == '.', name  # the key colour at the bottom left
        enabled = [[COLOURS[c] for c in r] for r in rows]
        grey = disabled(rows)
        strip = [enabled[y] + grey[y] for y in range(16)]
        with open(os.path.join(out_dir, 'WSCOMMON_%s.bmp' % name), 'wb') as f:
            f.write(bmp(strip))


if __name__ == '__main__':
    main()
