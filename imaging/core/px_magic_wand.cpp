#include "imaging/core/px_magic_wand.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_containers.h"
#include "imaging/core/px_mask.h"
#include "platform/rtl/memory.h"

namespace imaging {

namespace {

bool Matches(const TPxRGBTriple& P, const TPxRGBTriple& Seed, Integer Tolerance) {
  return std::abs(P.Red - Seed.Red) <= Tolerance && std::abs(P.Green - Seed.Green) <= Tolerance &&
         std::abs(P.Blue - Seed.Blue) <= Tolerance;
}

bool Usable(TPxBitmap* Bitmap, Integer X, Integer Y) {
  return Bitmap && Bitmap->GetPixelFormat() == pxpk24RGB && X >= 0 && Y >= 0 &&
         X < Bitmap->GetWidth() && Y < Bitmap->GetHeight();
}

// The connected region of the seed: a visited bit per pixel and its
// bounding box.
class TRegion {
 public:
  TRegion(TPxBitmap* Bitmap, Integer X, Integer Y, Integer Tolerance)
      : FBitmap(Bitmap), FWidth(Bitmap->GetWidth()), FHeight(Bitmap->GetHeight()),
        FRowBytes(FWidth / 8 + 1), FTolerance(Tolerance) {
    SetLength(FVisited, int64_t(FRowBytes) * FHeight);
    SetLength(FRow, int64_t(FWidth));
    FSeed = reinterpret_cast<const TPxRGBTriple*>(Bitmap->GetScanline(Y))[X];
    Fill(X, Y);
  }

  bool Visited(Integer x, Integer y) const {
    return (FVisited[size_t(y) * size_t(FRowBytes) + size_t(x >> 3)] & (0x80 >> (x & 7))) != 0;
  }
  Integer FX1 = INT_MAX, FY1 = INT_MAX, FX2 = -1, FY2 = -1;

 private:
  struct TSegment {
    Integer Y, XLeft, XRight, DY;
  };

  // Loads row y for the tests below (rows may live in a file, one mapped
  // at a time).
  void Load(Integer y) {
    if (y == FLoaded) return;
    std::memcpy(FRow.data(), FBitmap->GetScanline(y), FRow.size() * sizeof(TPxRGBTriple));
    FLoaded = y;
  }
  bool Open(Integer x, Integer y) const {
    return x >= 0 && x < FWidth && !Visited(x, y) && Matches(FRow[size_t(x)], FSeed, FTolerance);
  }
  void Take(Integer x, Integer y) {
    FVisited[size_t(y) * size_t(FRowBytes) + size_t(x >> 3)] |= static_cast<Byte>(0x80 >> (x & 7));
    FX1 = IntMin(FX1, x);
    FX2 = IntMax(FX2, x);
    FY1 = IntMin(FY1, y);
    FY2 = IntMax(FY2, y);
  }
  void Push(Integer y, Integer xl, Integer xr, Integer dy) {
    if (y + dy < 0 || y + dy >= FHeight) return;
    if (FStack.size() == FStack.capacity())
      CheckedAlloc([&] { FStack.reserve(FStack.size() + 2 * size_t(FWidth)); });
    FStack.push_back({y, xl, xr, dy});
  }

  // The scan-line seed fill: a popped segment (y, xl, xr, dy) works on row
  // y + dy, filling runs that touch xl .. xr and pushing the rows beyond,
  // and back toward the row it came from where a run reaches past it.
  void Fill(Integer X, Integer Y) {
    Push(Y, X, X, 1);
    Push(Y + 1, X, X, -1);
    while (!FStack.empty()) {
      TSegment s = FStack.back();
      FStack.pop_back();
      Integer y = s.Y + s.DY, x1 = s.XLeft, x2 = s.XRight, dy = s.DY;
      Load(y);
      Integer x = x1;
      for (; x >= 0 && Open(x, y); --x) Take(x, y);
      Integer l = x;
      bool skip = x >= x1;
      if (!skip) {
        l = x + 1;
        if (l < x1) Push(y, l, x1 - 1, -dy);
        x = x1 + 1;
      }
      do {
        if (!skip) {
          for (; x < FWidth && Open(x, y); ++x) Take(x, y);
          Push(y, l, x - 1, dy);
          if (x > x2 + 1) Push(y, x2 + 1, x - 1, -dy);
        }
        skip = false;
        for (++x; x <= x2 && !Open(x, y); ++x) {
        }
        l = x;
      } while (x <= x2);
    }
  }

  TPxBitmap* FBitmap;
  Integer FWidth, FHeight, FRowBytes, FTolerance;
  TPxRGBTriple FSeed;
  std::vector<Byte> FVisited;
  std::vector<TPxRGBTriple> FRow;
  Integer FLoaded = -1;
  std::vector<TSegment> FStack;
};

// The tracer's directions in the order they are tried, with their chain
// codes (0 east, counting counter-clockwise).
struct TDirection {
  Integer DX, DY, Code;
};
constexpr TDirection Directions[8] = {{1, 0, 0},  {0, -1, 2}, {-1, 0, 4}, {0, 1, 6},
                                      {1, -1, 1}, {-1, -1, 3}, {-1, 1, 5}, {1, 1, 7}};
constexpr Integer CodeDX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr Integer CodeDY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

enum : Byte { gcOutside, gcInside, gcTraced, gcBoundary };

}  // namespace

std::vector<TPoint> MagicWandOutline(TPxBitmap* Bitmap, Integer X, Integer Y, Integer Tolerance,
                                     bool Dilate) {
  std::vector<TPoint> points;
  if (!Usable(Bitmap, X, Y)) return points;
  TRegion region(Bitmap, X, Y, Tolerance);
  if (region.FX2 < region.FX1) return points;
  const Integer bw = region.FX2 - region.FX1 + 1, bh = region.FY2 - region.FY1 + 1;

  // The region inside its box, dilated there when asked.
  std::vector<Byte> box;
  SetLength(box, int64_t(bw) * bh);
  for (Integer y = 0; y < bh; ++y)
    for (Integer x = 0; x < bw; ++x)
      if (region.Visited(region.FX1 + x, region.FY1 + y)) box[size_t(y) * size_t(bw) + size_t(x)] = 1;
  if (Dilate) {
    std::vector<Byte> grown = box;
    for (Integer y = 0; y < bh; ++y)
      for (Integer x = 0; x < bw; ++x)
        if (box[size_t(y) * size_t(bw) + size_t(x)])
          for (Integer v = IntMax(y - 1, 0); v <= IntMin(y + 1, bh - 1); ++v)
            for (Integer u = IntMax(x - 1, 0); u <= IntMin(x + 1, bw - 1); ++u)
              grown[size_t(v) * size_t(bw) + size_t(u)] = 1;
    box.swap(grown);
  }

  // Each pixel a 4 x 4 block of a grid with a margin of 2; its size is
  // checked before anything is allocated.
  const int64_t gw = int64_t(bw) * 4 + 4, gh = int64_t(bh) * 4 + 4;
  std::vector<Byte> grid;
  SetLength(grid, static_cast<int64_t>(AllocSize(gw, gh)));
  auto cell = [&](int64_t x, int64_t y) -> Byte& { return grid[size_t(y * gw + x)]; };
  for (Integer y = 0; y < bh; ++y)
    for (Integer x = 0; x < bw; ++x)
      if (box[size_t(y) * size_t(bw) + size_t(x)])
        for (int64_t v = 0; v < 4; ++v) std::memset(&cell(4 * x + 2, 4 * y + 2 + v), gcInside, 4);
  box = {};

  // Boundary cells: just outside each run of inside cells, in four
  // directions (the margin ends every run).
  bool inRun = false;
  for (int64_t y = 0; y < gh; ++y)
    for (int64_t x = 0; x < gw; ++x)
      if (cell(x, y) != gcInside)
        inRun = false;
      else if (!inRun)
        inRun = true, cell(x - 1, y) = gcBoundary;
  inRun = false;
  for (int64_t y = 0; y < gh; ++y)
    for (int64_t x = gw - 1; x >= 0; --x)
      if (cell(x, y) != gcInside)
        inRun = false;
      else if (!inRun)
        inRun = true, cell(x + 1, y) = gcBoundary;
  for (int64_t x = 0; x < gw; ++x) {
    inRun = false;
    for (int64_t y = 0; y < gh; ++y)
      if (cell(x, y) != gcInside)
        inRun = false;
      else if (!inRun)
        inRun = true, cell(x, y - 1) = gcBoundary;
    inRun = false;
    for (int64_t y = gh - 1; y >= 0; --y)
      if (cell(x, y) != gcInside)
        inRun = false;
      else if (!inRun)
        inRun = true, cell(x, y + 1) = gcBoundary;
  }

  // The start: the boundary cell nearest the top-left of all of them.
  int64_t bx1 = gw, by1 = gh;
  for (int64_t y = 0; y < gh; ++y)
    for (int64_t x = 0; x < gw; ++x)
      if (cell(x, y) == gcBoundary) bx1 = std::min(bx1, x), by1 = std::min(by1, y);
  int64_t sx = -1, sy = -1, best = INT64_MAX;
  for (int64_t y = 0; y < gh; ++y)
    for (int64_t x = 0; x < gw; ++x)
      if (cell(x, y) == gcBoundary) {
        int64_t d = (x - bx1) * (x - bx1) + (y - by1) * (y - by1);
        if (d < best) best = d, sx = x, sy = y;
      }
  if (sx < 0) return points;

  // The trace: continue straight when possible, then take the first
  // direction of the table that leads on.
  TPxByteArray chain;
  int64_t cx = sx, cy = sy;
  cell(cx, cy) = gcTraced;
  Integer current = 4;
  auto open = [&](int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < gw && y < gh && cell(x, y) == gcBoundary;
  };
  for (;;) {
    const TDirection& d = Directions[current];
    if (open(cx + d.DX, cy + d.DY)) {
      cx += d.DX, cy += d.DY;
      cell(cx, cy) = gcTraced;
      chain.AppendByte(static_cast<Byte>(d.Code));
    }
    Integer next = -1;
    for (Integer k = 0; k < 8 && next < 0; ++k)
      if (open(cx + Directions[k].DX, cy + Directions[k].DY)) next = k;
    if (next < 0) break;
    cx += Directions[next].DX, cy += Directions[next].DY;
    cell(cx, cy) = gcTraced;
    chain.AppendByte(static_cast<Byte>(Directions[next].Code));
    current = next;
  }
  for (const TDirection& d : Directions)
    if (cx + d.DX == sx && cy + d.DY == sy) {
      chain.AppendByte(static_cast<Byte>(d.Code));
      break;
    }

  // One point where the chain turns, in image coordinates.
  int64_t px = sx + 4 * int64_t(region.FX1) - 1, py = sy + 4 * int64_t(region.FY1) - 1;
  points.push_back(TPoint{static_cast<Integer>(px / 4), static_cast<Integer>(py / 4)});
  const Byte* codes = chain.GetData();
  for (Integer i = 0; i < chain.GetSize(); ++i) {
    if (i > 0 && codes[i] != codes[i - 1])
      points.push_back(TPoint{static_cast<Integer>(px / 4), static_cast<Integer>(py / 4)});
    px += CodeDX[codes[i]];
    py += CodeDY[codes[i]];
  }
  return points;
}

void MagicWandFill(TPxBitmap* Bitmap, Integer X, Integer Y, TPxMask* Mask, Integer Tolerance,
                   bool Dilate) {
  if (!Mask || !Usable(Bitmap, X, Y)) return;
  TRegion region(Bitmap, X, Y, Tolerance);
  const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  for (Integer y = region.FY1; y <= region.FY2; ++y)
    for (Integer x = region.FX1; x <= region.FX2; ++x) {
      if (!region.Visited(x, y)) continue;
      if (!Dilate) {
        Mask->SetPixel(x, y, 1);
        continue;
      }
      for (Integer v = IntMax(y - 1, 0); v <= IntMin(y + 1, h - 1); ++v)
        for (Integer u = IntMax(x - 1, 0); u <= IntMin(x + 1, w - 1); ++u) Mask->SetPixel(u, v, 1);
    }
}

void MagicWandGlobal(TPxBitmap* Bitmap, Integer X, Integer Y, TPxMask* Mask, Integer Tolerance) {
  // The seed is read only once it is known to lie inside the image.
  if (!Mask || !Usable(Bitmap, X, Y)) return;
  TPxRGBTriple seed = reinterpret_cast<const TPxRGBTriple*>(Bitmap->GetScanline(Y))[X];
  std::vector<TPxRGBTriple> row;
  SetLength(row, Bitmap->GetWidth());
  for (Integer y = 0; y < Bitmap->GetHeight(); ++y) {
    std::memcpy(row.data(), Bitmap->GetScanline(y), row.size() * sizeof(TPxRGBTriple));
    for (Integer x = 0; x < Bitmap->GetWidth(); ++x)
      if (Matches(row[size_t(x)], seed, Tolerance)) Mask->SetPixel(x, y, 1);
  }
}

}  // namespace imaging
