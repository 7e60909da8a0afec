#!/usr/bin/env python3
"""Expected outputs for the colour reduction tests, computed here from the
written rules of the lookups, ditherers and octree quantiser (not from the
library's code), so a slip in either shows up as a mismatch.

Writes the C++ header gif/tests/dither_golden.h:
    python3 gif/tests/tools/dither_golden.py > gif/tests/dither_golden.h
"""


def tdiv(a, b):
    """Integer division truncating toward zero (b > 0)."""
    q = abs(a) // b
    return q if a >= 0 else -q


def clamp(v):
    return max(0, min(255, v))


# --- lookups ---------------------------------------------------------------

def web_lookup(rgb):
    lv = [(v + 3) // 51 for v in rgb]
    return 36 * lv[0] + 6 * lv[1] + lv[2], tuple(l * 51 for l in lv)


class FastLookup:
    def __init__(self, palette):
        self.pal = list(palette)
        self.cache = {}
        for i, c in enumerate(self.pal):
            self.cache.setdefault(self.key(c), i)

    @staticmethod
    def key(c):
        return (c[0] >> 3) | ((c[1] >> 3) << 5) | ((c[2] >> 3) << 10)

    def __call__(self, rgb):
        k = self.key(rgb)
        if k not in self.cache:
            best, best_d = 0, 0x30000
            for i, c in enumerate(self.pal):
                d = sum(abs(a - b) for a, b in zip(rgb, c))
                if d < best_d:
                    best, best_d = i, d
            self.cache[k] = best
        i = self.cache[k]
        return i, (self.pal[i] if self.pal else (0, 0, 0))


# --- ditherers -------------------------------------------------------------

def walk(pixels, width, height, start_row, dither_pixel, end_row):
    """Serpentine walk: even rows left to right, odd rows right to left."""
    out = [[None] * width for _ in range(height)]
    for y in range(height):
        left_to_right = y % 2 == 0
        xs = range(width) if left_to_right else range(width - 1, -1, -1)
        start_row(y, left_to_right)
        for x in xs:
            out[y][x] = dither_pixel(x, pixels[y][x], left_to_right)
        end_row(left_to_right)
    return out


def nearest(pixels, width, height, lookup):
    return walk(pixels, width, height, lambda y, d: None,
                lambda x, p, d: lookup(p)[0], lambda d: None)


def floyd_steinberg(pixels, width, height, lookup):
    E = [[0] * (width + 2) for _ in range(3)]
    st = {"p": 0, "carry": [0] * 3, "p1": [0] * 3, "p2": [0] * 3}

    def start_row(y, ltr):
        st["p"] = 0 if ltr else width + 1

    def pixel(x, rgb, ltr):
        p = st["p"]
        vals = [clamp(rgb[c] + tdiv(E[c][p] + st["carry"][c] + 8, 16)) for c in range(3)]
        idx, chosen = lookup(tuple(vals))
        for c in range(3):
            e = vals[c] - chosen[c]
            if e != 0:
                E[c][p] = st["p2"][c] + 3 * e
                st["p2"][c] = st["p1"][c] + 5 * e
                st["p1"][c] = e
                st["carry"][c] = 7 * e
            else:
                st["carry"][c] = 0
        st["p"] = p + (1 if ltr else -1)
        return idx

    def end_row(ltr):
        for c in range(3):
            E[c][st["p"]] = st["p2"][c]
            st["carry"][c] = st["p1"][c] = st["p2"][c] = 0

    return walk(pixels, width, height, start_row, pixel, end_row)


# (row below the current one, place in the scan direction, weight)
KERNELS = {
    "Stucki": (2, 3, [(0, 1, 8), (0, 2, 4),
                      (1, -2, 2), (1, -1, 4), (1, 0, 8), (1, 1, 4), (1, 2, 2),
                      (2, -2, 1), (2, -1, 2), (2, 0, 4), (2, 1, 2), (2, 2, 1)]),
    "Sierra": (2, 3, [(0, 1, 5), (0, 2, 3),
                      (1, -2, 2), (1, -1, 4), (1, 0, 5), (1, 1, 4), (1, 2, 2),
                      (2, -1, 2), (2, 0, 3), (2, 1, 2)]),
    "JarvisJudiceNinke": (2, 3, [(0, 1, 7), (0, 2, 5),
                                 (1, -2, 3), (1, -1, 5), (1, 0, 7), (1, 1, 5), (1, 2, 3),
                                 (2, -2, 1), (2, -1, 3), (2, 0, 5), (2, 1, 3), (2, 2, 1)]),
    "StevensonArce": (3, 4, [(0, 2, 32),
                             (1, -3, 12), (1, -1, 26), (1, 1, 30), (1, 3, 16),
                             (2, -2, 12), (2, 0, 26), (2, 2, 12),
                             (3, -3, 5), (3, -1, 12), (3, 1, 12), (3, 3, 5)]),
    "Burkes": (2, 2, [(0, 1, 8), (0, 2, 4),
                      (1, -2, 2), (1, -1, 4), (1, 0, 8), (1, 1, 4), (1, 2, 2)]),
}


def kernel(name):
    k, nrows, weights = KERNELS[name]
    divisor = sum(w for _, _, w in weights)

    def run(pixels, width, height, lookup):
        # rows[c][r] is the sum row r places below the current one.
        rows = [[[0] * (width + 2 * k) for _ in range(nrows)] for _ in range(3)]

        def start_row(y, ltr):
            pass

        def pixel(x, rgb, ltr):
            s = 1 if ltr else -1
            entry = x + k
            vals = [clamp(rgb[c] + tdiv(rows[c][0][entry] + divisor // 2, divisor))
                    for c in range(3)]
            idx, chosen = lookup(tuple(vals))
            for c in range(3):
                e = vals[c] - chosen[c]
                if e:
                    for r, place, w in weights:
                        rows[c][r][entry + place * s] += w * e
            return idx

        def end_row(ltr):
            for c in range(3):
                rows[c] = rows[c][1:] + [[0] * (width + 2 * k)]

        return walk(pixels, width, height, start_row, pixel, end_row)

    return run


DITHERERS = [("Nearest", nearest), ("FloydSteinberg", floyd_steinberg)] + [
    (name, kernel(name)) for name in KERNELS]


# --- octree ----------------------------------------------------------------

class Node:
    def __init__(self, leaf):
        self.leaf = leaf
        self.n = 0
        self.sums = [0, 0, 0]
        self.children = [None] * 8


class Octree:
    def __init__(self, limit, leaf_level=8):
        self.limit, self.leaf_level = limit, leaf_level
        self.leaves = 0
        self.inner = [[] for _ in range(8)]  # front of the list = index 0
        self.root = None

    def new_node(self, level):
        node = Node(level == self.leaf_level)
        if node.leaf:
            self.leaves += 1
        else:
            self.inner[level].insert(0, node)
        return node

    def add(self, rgb):
        if self.root is None:
            self.root = self.new_node(0)
        node, level = self.root, 0
        while not node.leaf:
            bit = 0x80 >> level
            i = (4 if rgb[0] & bit else 0) + (2 if rgb[1] & bit else 0) + (1 if rgb[2] & bit else 0)
            if node.children[i] is None:
                node.children[i] = self.new_node(level + 1)
            node, level = node.children[i], level + 1
        node.n += 1
        for c in range(3):
            node.sums[c] += rgb[c]
        while self.leaves > self.limit:
            self.reduce()

    def reduce(self):
        level = self.leaf_level - 1
        while level > 0 and not self.inner[level]:
            level -= 1
        node = self.inner[level].pop(0)
        kids = [ch for ch in node.children if ch is not None]
        for ch in kids:
            node.n += ch.n
            for c in range(3):
                node.sums[c] += ch.sums[c]
        node.children = [None] * 8
        node.leaf = True
        self.leaves -= len(kids) - 1

    def colors(self):
        out = []

        def visit(node):
            if node.leaf:
                out.append(tuple(s // node.n for s in node.sums) if node.n else (0, 0, 0))
            else:
                for ch in node.children:
                    if ch is not None:
                        visit(ch)
        if self.root:
            visit(self.root)
        return out


def octree_palette(pixels, colors):
    tree = Octree(colors)
    for row in pixels:
        for p in row:
            tree.add(p)
    table = tree.colors()[:colors]
    return table + [(0, 0, 0)] * (colors - len(table))


# --- fixtures --------------------------------------------------------------

def gradient(width, height):
    """A smooth picture that runs into both ends of the channel range."""
    return [[(clamp(x * 40 + y * 5 - 10), clamp(30 + y * 70 - x * 4), clamp(260 - x * 36 - y * 3))
             for x in range(width)] for y in range(height)]


def blobs():
    """8 x 6: two gradients and a few flat patches, about 30 colours."""
    px = []
    for y in range(6):
        row = []
        for x in range(8):
            if x < 3:
                row.append((200 + 10 * y // 2, 40 + 20 * x, 30))
            elif y < 3:
                row.append((20, 90 + 25 * (x - 3), 160 + 15 * y))
            else:
                row.append(((x * 37 + y * 11) % 256, 128, 255 - 30 * y))
        px.append(row)
    return px


def c_rgb_table(name, pixels):
    rows = ["  {" + ", ".join("{%d, %d, %d}" % p for p in row) + "}," for row in pixels]
    return "constexpr int %s[%d][%d][3] = {\n%s\n};\n" % (
        name, len(pixels), len(pixels[0]), "\n".join(rows))


def c_index_rows(rows):
    return "{" + ", ".join("{" + ", ".join(str(i) for i in row) + "}" for row in rows) + "}"


def main():
    out = ["// Generated by gif/tests/tools/dither_golden.py; do not edit.",
           "#pragma once", "", "namespace giftest::golden {", ""]

    for name, (w, h) in (("Gradient", (7, 4)), ("Column", (1, 6))):
        px = gradient(w, h)
        out.append(c_rgb_table(name, px))
        out.append("// Web cube indexes per ditherer, in TDitherMethod order.")
        out.append("constexpr int %sWeb[7][%d][%d] = {" % (name, h, w))
        for dname, fn in DITHERERS:
            out.append("  %s,  // %s" % (c_index_rows(fn(px, w, h, web_lookup)), dname))
        out.append("};\n")

    px = blobs()
    out.append(c_rgb_table("Blobs", px))
    pal = octree_palette(px, 8)
    out.append("// Octree palette of 8 colours and its Floyd-Steinberg indexes.")
    out.append("constexpr int BlobsOctree8[8][3] = {%s};" %
               ", ".join("{%d, %d, %d}" % c for c in pal))
    fs = floyd_steinberg(px, 8, 6, FastLookup(pal))
    out.append("constexpr int BlobsOctree8FS[6][8] = %s;" % c_index_rows(fs))
    web = nearest(px, 8, 6, web_lookup)
    out.append("constexpr int BlobsWebNearest[6][8] = %s;" % c_index_rows(web))
    out.append("")
    out.append("}  // namespace giftest::golden")
    print("\n".join(out))


if __name__ == "__main__":
    main()
