#!/usr/bin/env python3
"""Expected palettes and index maps of the quantisers, computed here from the
written rules of the variance-based and neural-net quantisers (not from the
library's code), so a slip in either shows up as a mismatch.

Writes the C++ header imaging/core/tests/quantizer_golden.h:
    python3 imaging/core/tests/tools/quantizer_golden.py > imaging/core/tests/quantizer_golden.h
"""

W, H = 40, 30


def picture():
    """Rows top to bottom of (r, g, b); the same formula as the tests."""
    return [[((x * 6 + y * 2) % 256, (y * 8 + (x * y) % 17) % 256, (255 - x * 5 + y * 3) % 256)
             for x in range(W)] for y in range(H)]


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


# --- variance-based -----------------------------------------------------------

class Box:
    def __init__(self):
        self.var = 0.0
        self.mean = [0.0, 0.0, 0.0]
        self.count = 0
        self.hist = [[0] * 32 for _ in range(3)]
        self.lo = [0, 0, 0]
        self.hi = [32, 32, 32]

    def copy(self):
        b = Box()
        b.var, b.mean, b.count = self.var, list(self.mean), self.count
        b.hist = [list(h) for h in self.hist]
        b.lo, b.hi = list(self.lo), list(self.hi)
        return b


def variance(pixels, ncolors):
    cells = {}
    total = 0
    first = Box()
    for row in pixels:
        for (r, g, b) in row:
            c = (r >> 3, g >> 3, b >> 3)
            for a in range(3):
                first.hist[a][c[a]] += 1
            cells[c] = cells.get(c, 0) + 1
            total += 1

    def stats(box):
        box.var = 0.0
        if box.count == 0:
            return
        for a in range(3):
            s = sum(k * box.hist[a][k] for k in range(box.lo[a], box.hi[a]))
            sq = sum(k * k * box.hist[a][k] for k in range(box.lo[a], box.hi[a]))
            box.mean[a] = s / box.count
            box.var += sq - box.mean[a] * box.mean[a] * box.count
        box.var /= total

    def cut(box, a):
        lo, hi = box.lo[a], box.hi[a]
        if hi == lo + 1:
            return None
        n, m = box.count, box.mean[a]
        s, e = round((lo + m) * 0.5), round((m + hi) * 0.5)
        below = sum(box.hist[a][k] for k in range(lo, s))
        moment, best, at, low = 0.0, -1.0, s, n
        for k in range(s, e + 1):
            below += box.hist[a][k]
            if below == n:
                break
            moment += box.hist[a][k] * k / n
            v = below / (n - below) * ((m - moment) * (m - moment))
            if v > best:
                best, at, low = v, k, below
        lower, upper = box.copy(), box.copy()
        lower.count, lower.hi[a] = low, at + 1
        upper.count, upper.lo[a] = n - low, at + 1
        if lower.count == 0 or upper.count == 0:
            return None
        lower.hist = [[0] * 32 for _ in range(3)]
        for (c, cnt) in cells.items():
            if all(lower.lo[i] <= c[i] < lower.hi[i] for i in range(3)):
                for i in range(3):
                    lower.hist[i][c[i]] += cnt
                    upper.hist[i][c[i]] -= cnt
        for half in (lower, upper):
            for i in range(3):
                used = [k for k in range(32) if half.hist[i][k]]
                half.lo[i], half.hi[i] = used[0], used[-1] + 1
            stats(half)
        return lower, upper

    first.count = total
    stats(first)
    boxes = [first]
    while len(boxes) < ncolors:
        best, c = 0.0, -1
        for k, b in enumerate(boxes):
            if b.var > best:
                best, c = b.var, k
        if c < 0:
            break
        box = boxes[c]
        choice = None
        for a in range(3):
            halves = cut(box, a)
            if halves and (choice is None or halves[0].var + halves[1].var < choice[0]):
                choice = (halves[0].var + halves[1].var, halves)
        if choice is None:
            box.var = 0.0
            continue
        boxes[c] = choice[1][0]
        boxes.append(choice[1][1])
    palette = [tuple(round(b.mean[a]) << 3 for a in range(3)) for b in boxes]

    def index(rgb):
        c = (rgb[0] >> 3, rgb[1] >> 3, rgb[2] >> 3)
        for i, b in enumerate(boxes):
            if all(b.lo[a] <= c[a] < b.hi[a] for a in range(3)):
                return i
        return 0
    return palette, index


# --- neural net ---------------------------------------------------------------

def neural(pixels, ncolors, quality=-1):
    width, height = len(pixels[0]), len(pixels)
    n = ncolors
    initrad = n // 8
    initradius = initrad * 64
    length = width * height * 3
    npix = width * height
    if quality != -1:
        fac = int((100 - max(0, min(100, quality))) / 100 * 29) + 1
    elif npix < 2000:
        fac = 1
    else:
        fac = max(1, min(30, round((npix - 2000) * 13 / 148000 + 2)))
    net = [[(i * 4096) // n] * 3 + [0] for i in range(n)]  # b, g, r, index
    freq = [65536 // n] * n
    bias = [0] * n

    alphadec = 30 + (fac - 1) // 3
    samples = length // (3 * fac)
    delta = samples // 100 or 1
    alpha, radius = 1024, initradius
    rad = radius >> 6
    if rad <= 1:
        rad = 0

    def radpower(rad, alpha):
        return [alpha * (((rad * rad - k * k) * 256) // (rad * rad)) for k in range(rad)]
    rp = radpower(rad, alpha)
    step = next((p for p in (499, 491, 487) if length % p), 503)

    pos = 0
    for i in range(1, samples + 1):
        r, g, b = pixels[pos // width][pos % width]
        b, g, r = b << 4, g << 4, r << 4
        # contest
        bestd = bestbiasd = 2147483647
        bestpos = bestbiaspos = -1
        for k in range(n):
            nb, ng, nr = net[k][0], net[k][1], net[k][2]
            dist = abs(nb - b) + abs(ng - g) + abs(nr - r)
            if dist < bestd:
                bestd, bestpos = dist, k
            bd = dist - (bias[k] >> 12)
            if bd < bestbiasd:
                bestbiasd, bestbiaspos = bd, k
            bf = freq[k] >> 10
            freq[k] -= bf
            bias[k] += bf << 10
        freq[bestpos] += 64
        bias[bestpos] -= 65536
        j = bestbiaspos
        for c, s in ((0, b), (1, g), (2, r)):
            net[j][c] -= tdiv((net[j][c] - s) * alpha, 1024)
        if rad:
            lo, hi = max(j - rad, -1), min(j + rad, n)
            up, down, m = j + 1, j - 1, 1
            while up < hi or down > lo:
                a = rp[m]
                m += 1
                for t in ([up] if up < hi else []) + ([down] if down > lo else []):
                    for c, s in ((0, b), (1, g), (2, r)):
                        net[t][c] -= tdiv((net[t][c] - s) * a, 262144)
                if up < hi:
                    up += 1
                if down > lo:
                    down -= 1
        pos = (pos + step) % npix
        if i % delta == 0:
            alpha -= alpha // alphadec
            radius -= radius // 30
            rad = radius >> 6
            if rad <= 1:
                rad = 0
            rp = radpower(rad, alpha)

    for k in range(n):
        net[k] = [net[k][0] >> 4, net[k][1] >> 4, net[k][2] >> 4, k]
    palette = [(c[2], c[1], c[0]) for c in net]  # r, g, b in neuron order

    # green index
    index = [0] * 256
    prev, start = 0, 0
    for i in range(n):
        sp = min(range(i, n), key=lambda k: (net[k][1], k))
        sv = net[sp][1]
        net[i], net[sp] = net[sp], net[i]
        if sv != prev:
            index[prev] = (start + i) >> 1
            for k in range(prev + 1, sv):
                index[k] = i
            prev, start = sv, i
    index[prev] = (start + n - 1) >> 1
    for k in range(prev + 1, 256):
        index[k] = n - 1

    def search(rgb):
        r, g, b = rgb
        bestd, best = 1000, -1
        i = index[g]
        j = i - 1
        while i < n or j >= 0:
            if i < n:
                p = net[i]
                d = p[1] - g
                if d >= bestd:
                    i = n
                else:
                    i += 1
                    d = abs(d) + abs(p[0] - b)
                    if d < bestd:
                        d += abs(p[2] - r)
                        if d < bestd:
                            bestd, best = d, p[3]
            if j >= 0:
                p = net[j]
                d = g - p[1]
                if d >= bestd:
                    j = -1
                else:
                    j -= 1
                    d = abs(d) + abs(p[0] - b)
                    if d < bestd:
                        d += abs(p[2] - r)
                        if d < bestd:
                            bestd, best = d, p[3]
        return best
    return palette, search


def emit(name, palette, index, pixels):
    print(f"constexpr int {name}Palette[{len(palette)}][3] = {{")
    for i in range(0, len(palette), 8):
        print("  " + ", ".join("{%d, %d, %d}" % c for c in palette[i:i + 8]) + ",")
    print("};")
    print(f"constexpr int {name}Index[{len(pixels)}][{len(pixels[0])}] = {{")
    for row in pixels:
        print("  {" + ", ".join(str(index(p)) for p in row) + "},")
    print("};")


def main():
    pixels = picture()
    print("// Generated by imaging/core/tests/tools/quantizer_golden.py; do not edit.")
    print("#pragma once\n")
    print("namespace coretest::golden {\n")
    print(f"constexpr int Width = {W}, Height = {H};\n")
    print("// Palettes as red, green, blue; index maps per pixel, rows top down.")
    emit("Variance16", *variance(pixels, 16), pixels)
    print()
    emit("Neural256", *neural(pixels, 256), pixels)
    print()
    emit("Neural128", *neural(pixels, 128, quality=50), pixels)
    print("\n}  // namespace coretest::golden")


if __name__ == "__main__":
    main()
