/*
 * A selection mask of 1 or 8 bits per pixel, stored bottom-up (row Y sits at FHeight - 1 - Y, as a
 * device-independent bitmap expects), with a bounding box FX1 .. FX2, FY1 .. FY2 and a flag FFull.
 * Allocate must run before any write, and the other write methods change the bits through SetPixel
 * and FillSpan, FillPolygon growing the box from its vertices. Translate moves the boxed bits. The
 * drawing methods scale the bits into the top-down FZoom buffer through StretchMaskBits and then
 * read it back through ZoomBit.
 */
#include "imaging/core/px_mask.h"

#include <algorithm>
#include <cstring>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_utils.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/memory.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxMask, TObject, NewObject<TPxMask>)

namespace {

// An edge of the scan-line polygon fill: X is its column on the current row, YMax the row it
// leaves at, DX and DY its whole run and rise (DY always positive), Err the remainder carried
// between rows.
struct TEdge {
  int64_t X, YMax, DX, DY, Err;
};

// Dest + floor(Weight * (Src - Dest) / 256).
Byte Blend(Byte Dest, Byte Src, Integer Weight) {
  // Rounds toward minus infinity: Dest 100, Src 200, Weight 128 gives 150; Dest 200, Src 100,
  // Weight 1 gives d = -100 and 199, not 200.
  Integer d = Weight * (Integer(Src) - Integer(Dest));
  return static_cast<Byte>(Dest + (d >= 0 ? d / 256 : -((-d + 255) / 256)));
}

}  // namespace

// FreeBits runs first, so bad sizes or depths leave a mask of zero size with an empty box.
void TPxMask::Allocate(Integer Width, Integer Height, Integer BitsPerPixel) {
  FreeBits();
  if (Width <= 0 || Height <= 0 || (BitsPerPixel != 1 && BitsPerPixel != 8)) {
    EmptyBox();
    FFull = false;
    return;
  }
  int64_t RowLength = BitmapRowLength(Width, BitsPerPixel);
  SetLength(FBits, static_cast<int64_t>(AllocSize(RowLength, Height)));
  FWidth = Width;
  FHeight = Height;
  FBitsPerPixel = BitsPerPixel;
  FRowLength = static_cast<Integer>(RowLength);
  EmptyBox();
  FFull = false;
}

void TPxMask::FreeBits() {
  FBits.clear();
  FBits.shrink_to_fit();
  FWidth = FHeight = FBitsPerPixel = FRowLength = 0;
}

// A copy of itself is refused because Allocate's FreeBits would clear the source's bits before
// they are copied.
void TPxMask::Assign(TPxMask* Source) {
  if (!Source || Source == this) return;
  Allocate(Source->FWidth, Source->FHeight, Source->FBitsPerPixel);
  FBits = Source->FBits;
  FX1 = Source->FX1;
  FY1 = Source->FY1;
  FX2 = Source->FX2;
  FY2 = Source->FY2;
  FFull = Source->FFull;
}

// FX1 = INT_MAX lets the first std::min in SetPixel or FillPolygon take the written column
// directly.
void TPxMask::EmptyBox() {
  FX1 = FY1 = INT_MAX;
  FX2 = FY2 = 0;
}

// Visits every pixel through GetPixel, so its cost grows with the whole mask, not the box.
bool TPxMask::AnyBitSet() const {
  for (Integer y = 0; y < FHeight; ++y)
    for (Integer x = 0; x < FWidth; ++x)
      if (GetPixel(x, y)) return true;
  return false;
}

void TPxMask::WriteFull(Integer Value) {
  // Full means every pixel holds the largest value: a smaller write ends it.
  if (FFull) FFull = FBitsPerPixel == 1 ? Value != 0 : Value == 255;
}

// Out-of-range writes do nothing; only a nonzero value grows the box, and writing 0 never shrinks
// it.
void TPxMask::SetPixel(Integer X, Integer Y, Integer Value) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  if (Value != 0) {
    FX1 = std::min(FX1, X);
    FY1 = std::min(FY1, Y);
    FX2 = std::max(FX2, X);
    FY2 = std::max(FY2, Y);
  }
  WriteFull(Value);
  Byte* Row = GetScanline(Y);
  if (FBitsPerPixel == 1)
    SetRowBit(Row, X, Value != 0);
  else
    Row[X] = static_cast<Byte>(Value);
}

Integer TPxMask::GetPixel(Integer X, Integer Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  const Byte* Row = FBits.data() + size_t(FHeight - 1 - Y) * size_t(FRowLength);
  return FBitsPerPixel == 1 ? (GetRowBit(Row, X) ? 1 : 0) : Row[X];
}

// The box is left alone; Clear empties it as well. On a 1-bit mask the row padding bytes are
// filled too.
void TPxMask::Fill(Integer Value) {
  if (FBitsPerPixel == 1) {
    std::fill(FBits.begin(), FBits.end(), Value != 0 ? 0xFF : 0);
    FFull = Value != 0;
  } else {
    std::fill(FBits.begin(), FBits.end(), static_cast<Byte>(Value));
    FFull = Value == 255;
  }
}

void TPxMask::Clear() {
  Fill(0);
  EmptyBox();
}

// Returns the count of pixels written: width 4, X1 = -3, X2 = 5 clamps to 0 .. 3 and returns 4.
// The box is not touched here.
Integer TPxMask::FillSpan(Integer Value, Integer X1, Integer X2, Integer Y) {
  // A span of a row outside the mask writes nothing (clamping it would
  // paint the first or last row).
  if (Y < 0 || Y >= FHeight) return 0;
  X1 = std::max(X1, 0);
  X2 = std::min(X2, FWidth - 1);
  if (X2 < X1) return 0;
  WriteFull(Value);
  Byte* Row = GetScanline(Y);
  if (FBitsPerPixel == 1)
    for (Integer x = X1; x <= X2; ++x) SetRowBit(Row, x, Value != 0);
  else
    std::memset(Row + X1, static_cast<Byte>(Value), size_t(X2 - X1 + 1));
  return X2 - X1 + 1;
}

// The box grows to X - 1 and Y - 1 at the right and bottom because spans end one column before the
// right edge and an edge is dropped on its YMax row.
void TPxMask::FillPolygon(Integer Value, const TPoint* Points, Integer Count) {
  const Integer OldX1 = FX1, OldY1 = FY1, OldX2 = FX2, OldY2 = FY2;
  int64_t MinY = INT64_MAX, MaxY = 0;
  for (Integer i = 0; i < Count; ++i) {
    const TPoint& p = Points[i];
    if (Value != 0) {
      FX1 = std::min(FX1, p.X);
      if (p.X > FX2) FX2 = p.X - 1;
      FY1 = std::min(FY1, p.Y);
      if (p.Y > FY2) FY2 = p.Y - 1;
    }
    MinY = std::min<int64_t>(MinY, p.Y);
    MaxY = std::max<int64_t>(MaxY, p.Y);
  }
  if (!IsEmpty()) {
    FX1 = std::max(FX1, 0);
    FY1 = std::max(FY1, 0);
    FX2 = std::min(FX2, FWidth - 1);
    FY2 = std::min(FY2, FHeight - 1);
  }

  int64_t Total = 0;
  if (Count > 0) {
    // Rows below the mask fill nothing.
    MaxY = std::min<int64_t>(MaxY, FHeight);
    std::vector<std::vector<TEdge>> Buckets;
    if (MaxY >= MinY) SetLength(Buckets, MaxY - MinY + 1);
    for (Integer i = 0; i < Count; ++i) {
      TPoint a = Points[i], b = Points[(i + 1) % Count];
      // Horizontal edges are skipped; the edges meeting them supply the span ends.
      if (a.Y == b.Y) continue;
      // Each edge goes in the bucket of its upper end, so it joins the active list on its top row
      // and leaves on YMax.
      if (b.Y < a.Y) std::swap(a, b);
      if (a.Y > MaxY) continue;
      Buckets[size_t(a.Y - MinY)].push_back(
          TEdge{a.X, b.Y, int64_t(b.X) - a.X, int64_t(b.Y) - a.Y, 0});
    }
    std::vector<TEdge> Active;
    for (int64_t y = MinY; y <= MaxY; ++y) {
      // Top row in, bottom row out: a vertex shared by two edges is counted once.
      std::erase_if(Active, [&](const TEdge& e) { return e.YMax == y; });
      for (TEdge& e : Active) {
        if (e.DX == 0) continue;
        // Integer part of the slope plus a remainder in Err; for (0,0) to (3,2), row 1 gives q =
        // 1, Err = 2, not above DY = 2, so X = 1 where the exact column is 1.5.
        int64_t q = e.DX / e.DY;
        e.Err += 2 * e.DX - 2 * q * e.DY;
        e.X += q;
        if (e.Err > e.DY || e.Err < -e.DY) {
          if (e.DX > 0) {
            e.X += 1;
            e.Err -= 2 * e.DY;
          } else {
            e.X -= 1;
            e.Err += 2 * e.DY;
          }
        }
      }
      // Bucket edges were pushed at the head: the last pushed joins first.
      auto& Bucket = Buckets[size_t(y - MinY)];
      for (auto It = Bucket.rbegin(); It != Bucket.rend(); ++It) {
        const TEdge& e = *It;
        // The list stays sorted by X, and on equal X by slope DX / DY (compared by
        // cross-multiplying, DY being positive), so pairs come out left to right.
        auto At = std::find_if(Active.begin(), Active.end(), [&](const TEdge& a) {
          return a.X > e.X || (a.X == e.X && a.DX * e.DY >= e.DX * a.DY);
        });
        Active.insert(At, e);
      }
      // Even-odd rule: edges 0 and 1, 2 and 3 and so on bound the filled spans; an odd last edge
      // fills nothing.
      for (size_t k = 0; k + 1 < Active.size(); k += 2) {
        int64_t X1 = Active[k].X, X2 = Active[k + 1].X - 1;
        if (X2 >= X1)
          Total += FillSpan(Value, Integer(std::clamp<int64_t>(X1, INT_MIN, INT_MAX)),
                            Integer(std::clamp<int64_t>(X2, INT_MIN, INT_MAX)), Integer(y));
      }
    }
  }
  if (Total == 0) {
    // A piece that fills nothing leaves the box as it was; the box is
    // emptied only when no bit is set at all.
    FX1 = OldX1;
    FY1 = OldY1;
    FX2 = OldX2;
    FY2 = OldY2;
    if (!IsEmpty() && !AnyBitSet()) EmptyBox();
  }
}

// Points A B C, separator, D E F fill two triangles; a trailing separator hands FillPolygon an
// empty piece, which fills nothing.
void TPxMask::FillPolygons(Integer Value, const TPoint* Points, Integer Count) {
  if (Count <= 0) return;
  Integer Start = 0;
  for (Integer i = 0; i <= Count; ++i)
    if (i == Count || Points[i].X == PolygonSeparator) {
      FillPolygon(Value, Points + Start, i - Start);
      Start = i + 1;
    }
}

// DX and DY are in/out. Without CutBorders the offset shrinks so the box stays inside: width 100,
// box columns 90 .. 95, DX 10 becomes 4. With CutBorders the offset stays and the copied box is
// trimmed: X2 becomes 89, below X1, so nothing is copied and the box is emptied.
void TPxMask::Translate(Integer& DX, Integer& DY, bool CutBorders) {
  if (IsEmpty() || FBits.empty()) return;
  const Integer Ox1 = FX1, Oy1 = FY1, Ox2 = FX2, Oy2 = FY2;
  Integer X1 = FX1, Y1 = FY1, X2 = FX2, Y2 = FY2;
  if (CutBorders) {
    if (X1 + DX < 0) X1 = -DX;
    if (X2 + DX >= FWidth) X2 = FWidth - 1 - DX;
    if (Y1 + DY < 0) Y1 = -DY;
    if (Y2 + DY >= FHeight) Y2 = FHeight - 1 - DY;
  } else {
    if (X1 + DX < 0) DX = -X1;
    if (X2 + DX >= FWidth) DX = FWidth - 1 - X2;
    if (Y1 + DY < 0) DY = -Y1;
    if (Y2 + DY >= FHeight) DY = FHeight - 1 - Y2;
  }
  if (DX == 0 && DY == 0) return;

  // The bits are copied out before the old box is cleared, since source and destination rectangles
  // may overlap.
  if (FBitsPerPixel == 1) {
    Integer w = X2 - X1 + 1;
    int64_t BufRow = w > 0 ? BitmapRowLength(w, 1) : 0;
    std::vector<Byte> Buffer;
    if (w > 0 && Y2 >= Y1) SetLength(Buffer, BufRow * (Y2 - Y1 + 1));
    for (Integer y = Y1; y <= Y2 && w > 0; ++y)
      CopyBitRange(&Buffer[size_t((y - Y1) * BufRow)], GetScanline(y), 0, FRowLength, w, X1);
    // Everything selected is cleared, the parts cut away included.
    std::vector<Byte> Zeros(size_t(FRowLength), 0);
    for (Integer y = Oy1; y <= Oy2; ++y)
      CopyBitRange(GetScanline(y), Zeros.data(), Ox1, FRowLength, Ox2 - Ox1 + 1, 0);
    for (Integer y = Y1; y <= Y2 && w > 0; ++y)
      CopyBitRange(GetScanline(y + DY), &Buffer[size_t((y - Y1) * BufRow)], X1 + DX,
                   Integer(BufRow), w, 0);
  } else {
    // The whole mask is zeroed here, not only the box, before the boxed pixels are written back at
    // their new place.
    std::vector<Byte> Old = FBits;
    std::fill(FBits.begin(), FBits.end(), 0);
    for (Integer y = Y1; y <= Y2; ++y) {
      const Byte* Src = Old.data() + size_t(FHeight - 1 - y) * size_t(FRowLength);
      for (Integer x = X1; x <= X2; ++x) {
        Integer Nx = x + DX, Ny = y + DY;
        if (Nx >= 0 && Ny >= 0 && Nx < FWidth && Ny < FHeight) GetScanline(Ny)[Nx] = Src[x];
      }
    }
  }
  if (X2 < X1 || Y2 < Y1) {
    EmptyBox();
    return;
  }
  FX1 = std::clamp(X1 + DX, 0, FWidth - 1);
  FY1 = std::clamp(Y1 + DY, 0, FHeight - 1);
  FX2 = std::clamp(X2 + DX, 0, FWidth - 1);
  FY2 = std::clamp(Y2 + DY, 0, FHeight - 1);
}

// With DestAtBox or SourceAtBox that bitmap's (0, 0) stands for the mask's (FX1, FY1); otherwise
// coordinates are shared. Only equal kinds, 24-bit or 1-bit, are copied.
void TPxMask::CopyBitmapThroughMask(TPxBitmap* Dest, TPxBitmap* Source, bool DestAtBox,
                                    bool SourceAtBox) {
  if (IsEmpty() || FBits.empty()) return;
  TPxPixelKind Kind = Source->GetPixelFormat();
  if (Kind != Dest->GetPixelFormat() || (Kind != pxpk24RGB && Kind != pxpk1Bit)) return;
  std::vector<Byte> SrcRow;
  SetLength(SrcRow, Source->GetRowLength());
  for (Integer y = FY1; y <= FY2 && y < FHeight; ++y) {
    Integer Sy = SourceAtBox ? y - FY1 : y, Dy = DestAtBox ? y - FY1 : y;
    if (Sy < 0 || Sy >= Source->GetHeight() || Dy < 0 || Dy >= Dest->GetHeight()) continue;
    std::memcpy(SrcRow.data(), Source->GetScanline(Sy), SrcRow.size());
    Byte* Dst = Dest->GetScanline(Dy);
    const Byte* Mask = GetScanline(y);
    for (Integer x = FX1; x <= FX2 && x < FWidth; ++x) {
      Integer Sx = SourceAtBox ? x - FX1 : x, Dx = DestAtBox ? x - FX1 : x;
      if (Sx < 0 || Sx >= Source->GetWidth() || Dx < 0 || Dx >= Dest->GetWidth()) continue;
      // A set bit of a 1-bit mask counts as full weight, but it takes the direct copy below.
      Integer m = FBitsPerPixel == 1 ? (GetRowBit(Mask, x) ? 255 : 0) : Mask[x];
      if (m == 0) continue;
      if (Kind == pxpk1Bit) {
        SetRowBit(Dst, Dx, GetRowBit(SrcRow.data(), Sx));
      } else if (FBitsPerPixel == 1) {
        std::memcpy(Dst + 3 * Dx, SrcRow.data() + 3 * Sx, 3);
      } else {
        // An 8-bit mask blends, so 255 is not an exact copy: Dest 0, Src 255, weight 255 gives
        // 254.
        for (Integer c = 0; c < 3; ++c) Dst[3 * Dx + c] = Blend(Dst[3 * Dx + c], SrcRow[3 * Sx + c], m);
      }
    }
  }
}

namespace {

// The 14-bit fixed-point step of SrcSize / DstSize, at least 1.
int64_t ZoomStep(Integer SrcSize, Integer DstSize) {
  // Source 100 onto 200 gives 8192, so destination column j reads source column SrcX + j / 2.
  return std::max<int64_t>(int64_t(double(SrcSize) / DstSize * 16384), 1);
}

}  // namespace

// Nearest-neighbour scaling of the 1-bit bits into FZoom, which is reallocated only when the
// destination size changes and is stored top-down. Only rows and columns that can reach the box
// are visited; the rest stay clear.
void TPxMask::StretchMaskBits(Integer DstWidth, Integer DstHeight, Integer SrcX, Integer SrcY,
                              Integer SrcWidth, Integer SrcHeight) {
  if (FZoomWidth != DstWidth || FZoomHeight != DstHeight) {
    FZoomRowLength = static_cast<Integer>(BitmapRowLength(DstWidth, 1));
    SetLength(FZoom, static_cast<int64_t>(AllocSize(FZoomRowLength, DstHeight)));
    FZoomWidth = DstWidth;
    FZoomHeight = DstHeight;
  }
  std::fill(FZoom.begin(), FZoom.end(), 0);
  if (SrcWidth <= 0 || SrcHeight <= 0) return;
  int64_t RowStep = ZoomStep(SrcHeight, DstHeight), ColStep = ZoomStep(SrcWidth, DstWidth);
  Integer I0 = std::max(Integer(double(FY1 - SrcY) * DstHeight / SrcHeight), 0);
  Integer I1 = std::min(Integer(double(DstHeight) / SrcHeight * (FY2 - SrcY + 1)), DstHeight - 1);
  Integer J0 = std::max(Integer(double(FX1 - SrcX) * DstWidth / SrcWidth), 0);
  Integer J1 = std::min(Integer(double(DstWidth) / SrcWidth * (FX2 - SrcX + 1)), DstWidth - 1);
  for (Integer i = I0; i <= I1; ++i) {
    int64_t y = SrcY + ((RowStep * i) >> 14);
    if (y < 0 || y >= FHeight) continue;
    const Byte* Row = FBits.data() + size_t(FHeight - 1 - y) * size_t(FRowLength);
    Byte* Zoom = FZoom.data() + size_t(i) * size_t(FZoomRowLength);
    for (Integer j = J0; j <= J1; ++j) {
      int64_t x = SrcX + ((ColStep * j) >> 14);
      if (x >= 0 && x < FWidth && GetRowBit(Row, Integer(x))) SetRowBit(Zoom, j, true);
    }
  }
}

// The color table maps 1 to white and SRCINVERT XORs it onto the canvas, so drawing the same mask
// twice restores the picture.
void TPxMask::DrawInverted(TCanvas* Canvas, Integer DstX, Integer DstY, Integer DstWidth,
                           Integer DstHeight, Integer SrcX, Integer SrcY, Integer SrcWidth,
                           Integer SrcHeight) {
  if (FBitsPerPixel != 1 || IsEmpty()) return;
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[2];
  } Info{{sizeof(BITMAPINFOHEADER), FWidth, FHeight, 1, 1, BI_RGB,
          DWORD(FRowLength) * DWORD(FHeight), 0, 0, 0, 0},
         {{0, 0, 0, 0}, {255, 255, 255, 0}}};
  // Rows are bottom-up, so the source rectangle counts from the bottom.
  StretchDIBits(Canvas->GetHandle(), DstX, DstY, DstWidth, DstHeight, SrcX,
                FHeight - SrcHeight - SrcY, SrcWidth, SrcHeight, FBits.data(),
                reinterpret_cast<const BITMAPINFO*>(&Info), DIB_RGB_COLORS, SRCINVERT);
}

// Marching ants: a zoomed set pixel is drawn where a 3 x 3 neighbour is clear, and its color
// follows bit 2 of x + y + Phase, giving diagonal stripes four pixels wide that move as Phase
// changes.
void TPxMask::DrawOutline(TCanvas* Canvas, Integer DstX, Integer DstY, Integer DstWidth,
                          Integer DstHeight, Integer SrcX, Integer SrcY, Integer SrcWidth,
                          Integer SrcHeight, Integer Phase, TColor ColorA, TColor ColorB) {
  if (DstWidth <= 0 || DstHeight <= 0 || FBitsPerPixel != 1 || IsEmpty()) return;
  ColorA = ColorToRGB(ColorA);
  ColorB = ColorToRGB(ColorB);
  StretchMaskBits(DstWidth, DstHeight, SrcX, SrcY, SrcWidth, SrcHeight);
  int64_t RowStep = ZoomStep(SrcHeight, DstHeight), ColStep = ZoomStep(SrcWidth, DstWidth);
  Integer I0 = Integer(std::max<int64_t>((int64_t(FY1 - SrcY) << 14) / RowStep, 0));
  Integer IEnd = Integer(std::min<int64_t>((int64_t(FY2 - SrcY + 1) << 14) / RowStep + 1, DstHeight - 1));
  Integer J0 = Integer(std::max<int64_t>((int64_t(FX1 - SrcX) << 14) / ColStep, 0));
  Integer JEnd = Integer(std::min<int64_t>((int64_t(FX2 - SrcX + 1) << 14) / ColStep + 1, DstWidth - 1));
  TPen* Pen = Canvas->GetPen();
  Pen->SetStyle(psSolid);
  Pen->SetMode(pmCopy);
  // A clear bit among the 3 x 3 neighbours: the pixel lies on the border.
  auto OnBorder = [&](Integer J, Integer I) {
    for (Integer r = std::max(I - 1, 0); r <= std::min(I + 1, DstHeight - 1); ++r)
      for (Integer c = J - 1; c <= J + 1; ++c)
        if (c >= 0 && c < DstWidth && !ZoomBit(c, r)) return true;
    return false;
  };
  for (Integer i = I0; i <= IEnd; ++i)
    for (Integer j = J0; j <= JEnd; ++j) {
      if (!ZoomBit(j, i)) continue;
      int64_t u = SrcX + ((ColStep * j) >> 14), w = SrcY + ((RowStep * i) >> 14);
      // On the outer rows and columns of the scanned range a pixel is drawn only where the box
      // really ends there; where the selection runs past the view no line is drawn.
      bool Draw = j == 0      ? FX1 >= u
                  : j == JEnd ? u >= FX2
                  : i == 0    ? FY1 >= w
                  : i == IEnd ? w >= FY2
                              : OnBorder(j, i);
      if (Draw)
        Canvas->SetPixel(DstX + j, DstY + i, ((DstX + j + DstY + i + Phase) & 4) ? ColorA : ColorB);
    }
}

// Dots white pixels at even rows and even columns, counted from DstY and DstX, where the zoomed
// mask is clear, marking what lies outside the selection. Rows are read as 24-bit pixels.
void TPxMask::DrawMarkOuter(TBitmap* Bitmap, Integer DstX, Integer DstY, Integer DstWidth,
                            Integer DstHeight, Integer SrcX, Integer SrcY, Integer SrcWidth,
                            Integer SrcHeight) {
  if (DstWidth < 1 || DstHeight < 1 || FBitsPerPixel != 1 || IsEmpty()) return;
  StretchMaskBits(DstWidth, DstHeight, SrcX, SrcY, SrcWidth, SrcHeight);
  int64_t RowStep = ZoomStep(SrcHeight, DstHeight), ColStep = ZoomStep(SrcWidth, DstWidth);
  // Ranges cover the whole mask, not only the box, then are cut to the bitmap so every written
  // pixel lies inside it.
  int64_t I0 = std::max<int64_t>((-int64_t(SrcY) * 16384) / RowStep, 0);
  int64_t I1 = std::min<int64_t>((int64_t(FHeight - SrcY) << 14) / RowStep + 1, DstHeight - 1);
  int64_t J0 = std::max<int64_t>((-int64_t(SrcX) * 16384) / ColStep, 0);
  int64_t J1 = std::min<int64_t>((int64_t(FWidth - SrcX) << 14) / ColStep + 1, DstWidth - 1);
  // Inside the bitmap as well.
  I0 = std::max<int64_t>(I0, -int64_t(DstY));
  I1 = std::min<int64_t>(I1, int64_t(Bitmap->GetHeight()) - 1 - DstY);
  J0 = std::max<int64_t>(J0, -int64_t(DstX));
  J1 = std::min<int64_t>(J1, int64_t(Bitmap->GetWidth()) - 1 - DstX);
  for (int64_t i = I0; i <= I1; ++i) {
    if (i & 1) continue;
    auto* Row = static_cast<TPxRGBTriple*>(Bitmap->GetScanLine(Integer(DstY + i)));
    for (int64_t j = J0 + (J0 & 1); j <= J1; j += 2)
      if (!ZoomBit(Integer(j), Integer(i))) Row[DstX + j] = MakeRGB(255, 255, 255);
  }
}

}  // namespace imaging
