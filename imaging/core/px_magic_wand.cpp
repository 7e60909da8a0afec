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
  void Push(Integer y, Integer Xl, Integer Xr, Integer Dy) {
    if (y + Dy < 0 || y + Dy >= FHeight) return;
    if (FStack.size() == FStack.capacity())
      CheckedAlloc([&] { FStack.reserve(FStack.size() + 2 * size_t(FWidth)); });
    FStack.push_back({y, Xl, Xr, Dy});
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
      Integer y = s.Y + s.DY, X1 = s.XLeft, X2 = s.XRight, Dy = s.DY;
      Load(y);
      Integer x = X1;
      for (; x >= 0 && Open(x, y); --x) Take(x, y);
      Integer l = x;
      bool Skip = x >= X1;
      if (!Skip) {
        l = x + 1;
        if (l < X1) Push(y, l, X1 - 1, -Dy);
        x = X1 + 1;
      }
      do {
        if (!Skip) {
          for (; x < FWidth && Open(x, y); ++x) Take(x, y);
          Push(y, l, x - 1, Dy);
          if (x > X2 + 1) Push(y, X2 + 1, x - 1, -Dy);
        }
        Skip = false;
        for (++x; x <= X2 && !Open(x, y); ++x) {
        }
        l = x;
      } while (x <= X2);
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
  std::vector<TPoint> Points;
  if (!Usable(Bitmap, X, Y)) return Points;
  TRegion Region(Bitmap, X, Y, Tolerance);
  if (Region.FX2 < Region.FX1) return Points;
  const Integer Bw = Region.FX2 - Region.FX1 + 1, Bh = Region.FY2 - Region.FY1 + 1;

  // The region inside its box, dilated there when asked.
  std::vector<Byte> Box;
  SetLength(Box, int64_t(Bw) * Bh);
  for (Integer y = 0; y < Bh; ++y)
    for (Integer x = 0; x < Bw; ++x)
      if (Region.Visited(Region.FX1 + x, Region.FY1 + y)) Box[size_t(y) * size_t(Bw) + size_t(x)] = 1;
  if (Dilate) {
    std::vector<Byte> Grown = Box;
    for (Integer y = 0; y < Bh; ++y)
      for (Integer x = 0; x < Bw; ++x)
        if (Box[size_t(y) * size_t(Bw) + size_t(x)])
          for (Integer v = IntMax(y - 1, 0); v <= IntMin(y + 1, Bh - 1); ++v)
            for (Integer u = IntMax(x - 1, 0); u <= IntMin(x + 1, Bw - 1); ++u)
              Grown[size_t(v) * size_t(Bw) + size_t(u)] = 1;
    Box.swap(Grown);
  }

  // Each pixel a 4 x 4 block of a grid with a margin of 2; its size is
  // checked before anything is allocated.
  const int64_t GridW = int64_t(Bw) * 4 + 4, GridH = int64_t(Bh) * 4 + 4;
  std::vector<Byte> Grid;
  SetLength(Grid, static_cast<int64_t>(AllocSize(GridW, GridH)));
  auto Cell = [&](int64_t x, int64_t y) -> Byte& { return Grid[size_t(y * GridW + x)]; };
  for (Integer y = 0; y < Bh; ++y)
    for (Integer x = 0; x < Bw; ++x)
      if (Box[size_t(y) * size_t(Bw) + size_t(x)])
        for (int64_t v = 0; v < 4; ++v) std::memset(&Cell(4 * x + 2, 4 * y + 2 + v), gcInside, 4);
  Box = {};

  // Boundary cells: just outside each run of inside cells, in four
  // directions (the margin ends every run).
  bool InRun = false;
  for (int64_t y = 0; y < GridH; ++y)
    for (int64_t x = 0; x < GridW; ++x)
      if (Cell(x, y) != gcInside)
        InRun = false;
      else if (!InRun)
        InRun = true, Cell(x - 1, y) = gcBoundary;
  InRun = false;
  for (int64_t y = 0; y < GridH; ++y)
    for (int64_t x = GridW - 1; x >= 0; --x)
      if (Cell(x, y) != gcInside)
        InRun = false;
      else if (!InRun)
        InRun = true, Cell(x + 1, y) = gcBoundary;
  for (int64_t x = 0; x < GridW; ++x) {
    InRun = false;
    for (int64_t y = 0; y < GridH; ++y)
      if (Cell(x, y) != gcInside)
        InRun = false;
      else if (!InRun)
        InRun = true, Cell(x, y - 1) = gcBoundary;
    InRun = false;
    for (int64_t y = GridH - 1; y >= 0; --y)
      if (Cell(x, y) != gcInside)
        InRun = false;
      else if (!InRun)
        InRun = true, Cell(x, y + 1) = gcBoundary;
  }

  // The start: the boundary cell nearest the top-left of all of them.
  int64_t Bx1 = GridW, By1 = GridH;
  for (int64_t y = 0; y < GridH; ++y)
    for (int64_t x = 0; x < GridW; ++x)
      if (Cell(x, y) == gcBoundary) Bx1 = std::min(Bx1, x), By1 = std::min(By1, y);
  int64_t Sx = -1, Sy = -1, Best = INT64_MAX;
  for (int64_t y = 0; y < GridH; ++y)
    for (int64_t x = 0; x < GridW; ++x)
      if (Cell(x, y) == gcBoundary) {
        int64_t d = (x - Bx1) * (x - Bx1) + (y - By1) * (y - By1);
        if (d < Best) Best = d, Sx = x, Sy = y;
      }
  if (Sx < 0) return Points;

  // The trace: continue straight when possible, then take the first
  // direction of the table that leads on.
  TPxByteArray Chain;
  int64_t Cx = Sx, Cy = Sy;
  Cell(Cx, Cy) = gcTraced;
  Integer Current = 4;
  auto Open = [&](int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < GridW && y < GridH && Cell(x, y) == gcBoundary;
  };
  for (;;) {
    const TDirection& d = Directions[Current];
    if (Open(Cx + d.DX, Cy + d.DY)) {
      Cx += d.DX, Cy += d.DY;
      Cell(Cx, Cy) = gcTraced;
      Chain.AppendByte(static_cast<Byte>(d.Code));
    }
    Integer Next = -1;
    for (Integer k = 0; k < 8 && Next < 0; ++k)
      if (Open(Cx + Directions[k].DX, Cy + Directions[k].DY)) Next = k;
    if (Next < 0) break;
    Cx += Directions[Next].DX, Cy += Directions[Next].DY;
    Cell(Cx, Cy) = gcTraced;
    Chain.AppendByte(static_cast<Byte>(Directions[Next].Code));
    Current = Next;
  }
  for (const TDirection& d : Directions)
    if (Cx + d.DX == Sx && Cy + d.DY == Sy) {
      Chain.AppendByte(static_cast<Byte>(d.Code));
      break;
    }

  // One point where the chain turns, in image coordinates.
  int64_t Px = Sx + 4 * int64_t(Region.FX1) - 1, Py = Sy + 4 * int64_t(Region.FY1) - 1;
  Points.push_back(TPoint{static_cast<Integer>(Px / 4), static_cast<Integer>(Py / 4)});
  const Byte* Codes = Chain.GetData();
  for (Integer i = 0; i < Chain.GetSize(); ++i) {
    if (i > 0 && Codes[i] != Codes[i - 1])
      Points.push_back(TPoint{static_cast<Integer>(Px / 4), static_cast<Integer>(Py / 4)});
    Px += CodeDX[Codes[i]];
    Py += CodeDY[Codes[i]];
  }
  return Points;
}

void MagicWandFill(TPxBitmap* Bitmap, Integer X, Integer Y, TPxMask* Mask, Integer Tolerance,
                   bool Dilate) {
  if (!Mask || !Usable(Bitmap, X, Y)) return;
  TRegion Region(Bitmap, X, Y, Tolerance);
  const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  for (Integer y = Region.FY1; y <= Region.FY2; ++y)
    for (Integer x = Region.FX1; x <= Region.FX2; ++x) {
      if (!Region.Visited(x, y)) continue;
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
  TPxRGBTriple Seed = reinterpret_cast<const TPxRGBTriple*>(Bitmap->GetScanline(Y))[X];
  std::vector<TPxRGBTriple> Row;
  SetLength(Row, Bitmap->GetWidth());
  for (Integer y = 0; y < Bitmap->GetHeight(); ++y) {
    std::memcpy(Row.data(), Bitmap->GetScanline(y), Row.size() * sizeof(TPxRGBTriple));
    for (Integer x = 0; x < Bitmap->GetWidth(); ++x)
      if (Matches(Row[size_t(x)], Seed, Tolerance)) Mask->SetPixel(x, y, 1);
  }
}

}  // namespace imaging
