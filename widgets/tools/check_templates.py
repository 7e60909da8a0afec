#!/usr/bin/env python3
"""Writes the 13 x 13 templates of the hot-tracking radio buttons and check
boxes into widgets/resources/ as 24-bit BMPs. Each pixel is a key colour
whose role the button maps to a real colour when it paints (olive is left
out: it becomes the button's background).

Radio button keys:   K black frame, g green frame shade, G gray / P purple
frame shades (dark / light side), M maroon / L lime outer blends (dark /
light side), A aqua outer edge blended with the background, W white
interior, R red / F fuchsia interior hot shades (dark / light side), Y
yellow light mix, N navy mark, B blue mark shade.
Check box keys: S gray frame, W white interior, R red / F fuchsia hot
shades (dark / light side), B blue mark."""
import os
import struct

COLOURS = {
    '.': (128, 128, 0),
    'K': (0, 0, 0), 'g': (0, 128, 0), 'G': (128, 128, 128), 'P': (128, 0, 128),
    'M': (128, 0, 0), 'L': (0, 255, 0), 'A': (0, 255, 255), 'W': (255, 255, 255),
    'R': (255, 0, 0), 'F': (255, 0, 255), 'Y': (255, 255, 0), 'N': (0, 0, 128),
    'B': (0, 0, 255), 'S': (128, 128, 128),
}

RADIO = [
    '....ALLA.....',
    '..APKKKKPA...',
    '.AKgFFFFgKA..',
    '.PgFYWWWRgG..',
    'AKFYWWWWWRKA.',
    'LKFWWWWWWRKM.',
    'LKFWWWWWWRKM.',
    'AKFWWWWWRRKA.',
    '.GgRWWWRRgG..',
    '.AKgRRRRgKA..',
    '..AGKKKKGA...',
    '....AMMA.....',
    '.............',
]

RADIO_MARK = {(4, 5): 'B', (4, 6): 'B', (5, 4): 'B', (5, 5): 'N', (5, 6): 'N', (5, 7): 'B',
              (6, 4): 'B', (6, 5): 'N', (6, 6): 'N', (6, 7): 'B', (7, 5): 'B', (7, 6): 'B'}

BOX = [
    'SSSSSSSSSSSSS',
    'SFFFFFFFFFFRS',
    'SFWWWWWWWWWRS',
    'SFWWWWWWWWWRS',
    'SFWWWWWWWWWRS',
    'SFWWWWWWWWWRS',
    'SFWWWWWWWWWRS',
    'SFWWWWWWWWWRS',
    'SFWWWWWWWWWRS',
    'SFWWWWWWWWWRS',
    'SFWWWWWWWWWRS',
    'SRRRRRRRRRRRS',
    'SSSSSSSSSSSSS',
]

CHECK_MARK = [(3, 9), (4, 8), (4, 9), (5, 7), (5, 8), (6, 3), (6, 6), (6, 7), (7, 3), (7, 4),
              (7, 5), (7, 6), (8, 4), (8, 5), (9, 4)]
GRAYED_MARK = [(y, x) for y in range(5, 8) for x in range(4, 9)]


def with_marks(rows, marks, key='B'):
    grid = [list(r) for r in rows]
    if isinstance(marks, dict):
        for (y, x), c in marks.items():
            grid[y][x] = c
    else:
        for (y, x) in marks:
            grid[y][x] = key
    return [''.join(r) for r in grid]


def bmp(rows):
    height = len(rows)
    width = len(rows[0])
    stride = (width * 3 + 3) & ~3
    data = b''
    for row in reversed(rows):
        line = b''.join(struct.pack('BBB', *reversed(COLOURS[c])) for c in row)
        data += line + b'\0' * (stride - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + 40 + len(data), 0, 0, 54) + header + data


def main():
    out_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources')
    pictures = {
        'WSCOMMON_RADIOBUTTON_UNCHECKED': RADIO,
        'WSCOMMON_RADIOBUTTON_CHECKED': with_marks(RADIO, RADIO_MARK),
        'WSCOMMON_CHECKBOX_UNCHECKED': BOX,
        'WSCOMMON_CHECKBOX_CHECKED': with_marks(BOX, CHECK_MARK),
        'WSCOMMON_CHECKBOX_GRAYED': with_marks(BOX, GRAYED_MARK),
    }
    for name, rows in pictures.items():
        assert len(rows) == 13 and all(len(r) == 13 for r in rows), name
        with open(os.path.join(out_dir, name + '.bmp'), 'wb') as f:
            f.write(bmp(rows))


if __name__ == '__main__':
    main()
