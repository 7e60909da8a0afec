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

struct TEdge {
  int64_t X, YMax, DX, DY, Err;
};

// Dest + floor(Weight * (Src - Dest) / 256).
Byte Blend(Byte Dest, Byte Src, Integer Weight) {
  Integer d = Weight * (Integer(Src) - Integer(Dest));
  return static_cast<Byte>(Dest + (d >= 0 ? d / 256 : -((-d + 255) / 256)));
}

}  // namespace

void TPxMask::Allocate(Integer Width, Integer Height, Integer BitsPerPixel) {
  FreeBits();
  if (Width <= 0 || Height <= 0 || (BitsPerPixel != 1 && BitsPerPixel != 8)) {
    EmptyBox();
    FFull = false;
    return;
  }
  int64_t rowLength = BitmapRowLength(Width, BitsPerPixel);
  SetLength(FBits, static_cast<int64_t>(AllocSize(rowLength, Height)));
  FWidth = Width;
  FHeight = Height;
  FBitsPerPixel = BitsPerPixel;
  FRowLength = static_cast<Integer>(rowLength);
  EmptyBox();
  FFull = false;
}

void TPxMask::FreeBits() {
  FBits.clear();
  FBits.shrink_to_fit();
  FWidth = FHeight = FBitsPerPixel = FRowLength = 0;
}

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

void TPxMask::EmptyBox() {
  FX1 = FY1 = INT_MAX;
  FX2 = FY2 = 0;
}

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

void TPxMask::SetPixel(Integer X, Integer Y, Integer Value) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  if (Value != 0) {
    FX1 = std::min(FX1, X);
    FY1 = std::min(FY1, Y);
    FX2 = std::max(FX2, X);
    FY2 = std::max(FY2, Y);
  }
  WriteFull(Value);
  Byte* row = GetScanline(Y);
  if (FBitsPerPixel == 1)
    SetRowBit(row, X, Value != 0);
  else
    row[X] = static_cast<Byte>(Value);
}

Integer TPxMask::GetPixel(Integer X, Integer Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  const Byte* row = FBits.data() + size_t(FHeight - 1 - Y) * size_t(FRowLength);
  return FBitsPerPixel == 1 ? (GetRowBit(row, X) ? 1 : 0) : row[X];
}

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

Integer TPxMask::FillSpan(Integer Value, Integer X1, Integer X2, Integer Y) {
  // A span of a row outside the mask writes nothing (clamping it would
  // paint the first or last row).
  if (Y < 0 || Y >= FHeight) return 0;
  X1 = std::max(X1, 0);
  X2 = std::min(X2, FWidth - 1);
  if (X2 < X1) return 0;
  WriteFull(Value);
  Byte* row = GetScanline(Y);
  if (FBitsPerPixel == 1)
    for (Integer x = X1; x <= X2; ++x) SetRowBit(row, x, Value != 0);
  else
    std::memset(row + X1, static_cast<Byte>(Value), size_t(X2 - X1 + 1));
  return X2 - X1 + 1;
}

void TPxMask::FillPolygon(Integer Value, const TPoint* Points, Integer Count) {
  const Integer oldX1 = FX1, oldY1 = FY1, oldX2 = FX2, oldY2 = FY2;
  int64_t minY = INT64_MAX, maxY = 0;
  for (Integer i = 0; i < Count; ++i) {
    const TPoint& p = Points[i];
    if (Value != 0) {
      FX1 = std::min(FX1, p.X);
      if (p.X > FX2) FX2 = p.X - 1;
      FY1 = std::min(FY1, p.Y);
      if (p.Y > FY2) FY2 = p.Y - 1;
    }
    minY = std::min<int64_t>(minY, p.Y);
    maxY = std::max<int64_t>(maxY, p.Y);
  }
  if (!IsEmpty()) {
    FX1 = std::max(FX1, 0);
    FY1 = std::max(FY1, 0);
    FX2 = std::min(FX2, FWidth - 1);
    FY2 = std::min(FY2, FHeight - 1);
  }

  int64_t total = 0;
  if (Count > 0) {
    // Rows below the mask fill nothing.
    maxY = std::min<int64_t>(maxY, FHeight);
    std::vector<std::vector<TEdge>> buckets;
    if (maxY >= minY) SetLength(buckets, maxY - minY + 1);
    for (Integer i = 0; i < Count; ++i) {
      TPoint a = Points[i], b = Points[(i + 1) % Count];
      if (a.Y == b.Y) continue;
      if (b.Y < a.Y) std::swap(a, b);
      if (a.Y > maxY) continue;
      buckets[size_t(a.Y - minY)].push_back(
          TEdge{a.X, b.Y, int64_t(b.X) - a.X, int64_t(b.Y) - a.Y, 0});
    }
    std::vector<TEdge> active;
    for (int64_t y = minY; y <= maxY; ++y) {
      std::erase_if(active, [&](const TEdge& e) { return e.YMax == y; });
      for (TEdge& e : active) {
        if (e.DX == 0) continue;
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
      auto& bucket = buckets[size_t(y - minY)];
      for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
        const TEdge& e = *it;
        auto at = std::find_if(active.begin(), active.end(), [&](const TEdge& a) {
          return a.X > e.X || (a.X == e.X && a.DX * e.DY >= e.DX * a.DY);
        });
        active.insert(at, e);
      }
      for (size_t k = 0; k + 1 < active.size(); k += 2) {
        int64_t x1 = active[k].X, x2 = active[k + 1].X - 1;
        if (x2 >= x1)
          total += FillSpan(Value, Integer(std::clamp<int64_t>(x1, INT_MIN, INT_MAX)),
                            Integer(std::clamp<int64_t>(x2, INT_MIN, INT_MAX)), Integer(y));
      }
    }
  }
  if (total == 0) {
    // A piece that fills nothing leaves the box as it was; the box is
    // emptied only when no bit is set at all.
    FX1 = oldX1;
    FY1 = oldY1;
    FX2 = oldX2;
    FY2 = oldY2;
    if (!IsEmpty() && !AnyBitSet()) EmptyBox();
  }
}

void TPxMask::FillPolygons(Integer Value, const TPoint* Points, Integer Count) {
  if (Count <= 0) return;
  Integer start = 0;
  for (Integer i = 0; i <= Count; ++i)
    if (i == Count || Points[i].X == PolygonSeparator) {
      FillPolygon(Value, Points + start, i - start);
      start = i + 1;
    }
}

void TPxMask::Translate(Integer& DX, Integer& DY, bool CutBorders) {
  if (IsEmpty() || FBits.empty()) return;
  const Integer ox1 = FX1, oy1 = FY1, ox2 = FX2, oy2 = FY2;
  Integer x1 = FX1, y1 = FY1, x2 = FX2, y2 = FY2;
  if (CutBorders) {
    if (x1 + DX < 0) x1 = -DX;
    if (x2 + DX >= FWidth) x2 = FWidth - 1 - DX;
    if (y1 + DY < 0) y1 = -DY;
    if (y2 + DY >= FHeight) y2 = FHeight - 1 - DY;
  } else {
    if (x1 + DX < 0) DX = -x1;
    if (x2 + DX >= FWidth) DX = FWidth - 1 - x2;
    if (y1 + DY < 0) DY = -y1;
    if (y2 + DY >= FHeight) DY = FHeight - 1 - y2;
  }
  if (DX == 0 && DY == 0) return;

  if (FBitsPerPixel == 1) {
    Integer w = x2 - x1 + 1;
    int64_t bufRow = w > 0 ? BitmapRowLength(w, 1) : 0;
    std::vector<Byte> buffer;
    if (w > 0 && y2 >= y1) SetLength(buffer, bufRow * (y2 - y1 + 1));
    for (Integer y = y1; y <= y2 && w > 0; ++y)
      CopyBitRange(&buffer[size_t((y - y1) * bufRow)], GetScanline(y), 0, FRowLength, w, x1);
    // Everything selected is cleared, the parts cut away included.
    std::vector<Byte> zeros(size_t(FRowLength), 0);
    for (Integer y = oy1; y <= oy2; ++y)
      CopyBitRange(GetScanline(y), zeros.data(), ox1, FRowLength, ox2 - ox1 + 1, 0);
    for (Integer y = y1; y <= y2 && w > 0; ++y)
      CopyBitRange(GetScanline(y + DY), &buffer[size_t((y - y1) * bufRow)], x1 + DX,
                   Integer(bufRow), w, 0);
  } else {
    std::vector<Byte> old = FBits;
    std::fill(FBits.begin(), FBits.end(), 0);
    for (Integer y = y1; y <= y2; ++y) {
      const Byte* src = old.data() + size_t(FHeight - 1 - y) * size_t(FRowLength);
      for (Integer x = x1; x <= x2; ++x) {
        Integer nx = x + DX, ny = y + DY;
        if (nx >= 0 && ny >= 0 && nx < FWidth && ny < FHeight) GetScanline(ny)[nx] = src[x];
      }
    }
  }
  if (x2 < x1 || y2 < y1) {
    EmptyBox();
    return;
  }
  FX1 = std::clamp(x1 + DX, 0, FWidth - 1);
  FY1 = std::clamp(y1 + DY, 0, FHeight - 1);
  FX2 = std::clamp(x2 + DX, 0, FWidth - 1);
  FY2 = std::clamp(y2 + DY, 0, FHeight - 1);
}

void TPxMask::CopyBitmapThroughMask(TPxBitmap* Dest, TPxBitmap* Source, bool DestAtBox,
                                    bool SourceAtBox) {
  if (IsEmpty() || FBits.empty()) return;
  TPxPixelKind kind = Source->GetPixelFormat();
  if (kind != Dest->GetPixelFormat() || (kind != pxpk24RGB && kind != pxpk1Bit)) return;
  std::vector<Byte> srcRow;
  SetLength(srcRow, Source->GetRowLength());
  for (Integer y = FY1; y <= FY2 && y < FHeight; ++y) {
    Integer sy = SourceAtBox ? y - FY1 : y, dy = DestAtBox ? y - FY1 : y;
    if (sy < 0 || sy >= Source->GetHeight() || dy < 0 || dy >= Dest->GetHeight()) continue;
    std::memcpy(srcRow.data(), Source->GetScanline(sy), srcRow.size());
    Byte* dst = Dest->GetScanline(dy);
    const Byte* mask = GetScanline(y);
    for (Integer x = FX1; x <= FX2 && x < FWidth; ++x) {
      Integer sx = SourceAtBox ? x - FX1 : x, dx = DestAtBox ? x - FX1 : x;
      if (sx < 0 || sx >= Source->GetWidth() || dx < 0 || dx >= Dest->GetWidth()) continue;
      Integer m = FBitsPerPixel == 1 ? (GetRowBit(mask, x) ? 255 : 0) : mask[x];
      if (m == 0) continue;
      if (kind == pxpk1Bit) {
        SetRowBit(dst, dx, GetRowBit(srcRow.data(), sx));
      } else if (FBitsPerPixel == 1) {
        std::memcpy(dst + 3 * dx, srcRow.data() + 3 * sx, 3);
      } else {
        for (Integer c = 0; c < 3; ++c) dst[3 * dx + c] = Blend(dst[3 * dx + c], srcRow[3 * sx + c], m);
      }
    }
  }
}

namespace {

// The 14-bit fixed-point step of SrcSize / DstSize, at least 1.
int64_t ZoomStep(Integer SrcSize, Integer DstSize) {
  return std::max<int64_t>(int64_t(double(SrcSize) / DstSize * 16384), 1);
}

}  // namespace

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
  int64_t rowStep = ZoomStep(SrcHeight, DstHeight), colStep = ZoomStep(SrcWidth, DstWidth);
  Integer i0 = std::max(Integer(double(FY1 - SrcY) * DstHeight / SrcHeight), 0);
  Integer i1 = std::min(Integer(double(DstHeight) / SrcHeight * (FY2 - SrcY + 1)), DstHeight - 1);
  Integer j0 = std::max(Integer(double(FX1 - SrcX) * DstWidth / SrcWidth), 0);
  Integer j1 = std::min(Integer(double(DstWidth) / SrcWidth * (FX2 - SrcX + 1)), DstWidth - 1);
  for (Integer i = i0; i <= i1; ++i) {
    int64_t y = SrcY + ((rowStep * i) >> 14);
    if (y < 0 || y >= FHeight) continue;
    const Byte* row = FBits.data() + size_t(FHeight - 1 - y) * size_t(FRowLength);
    Byte* zoom = FZoom.data() + size_t(i) * size_t(FZoomRowLength);
    for (Integer j = j0; j <= j1; ++j) {
      int64_t x = SrcX + ((colStep * j) >> 14);
      if (x >= 0 && x < FWidth && GetRowBit(row, Integer(x))) SetRowBit(zoom, j, true);
    }
  }
}

void TPxMask::DrawInverted(TCanvas* Canvas, Integer DstX, Integer DstY, Integer DstWidth,
                           Integer DstHeight, Integer SrcX, Integer SrcY, Integer SrcWidth,
                           Integer SrcHeight) {
  if (FBitsPerPixel != 1 || IsEmpty()) return;
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[2];
  } info{{sizeof(BITMAPINFOHEADER), FWidth, FHeight, 1, 1, BI_RGB,
          DWORD(FRowLength) * DWORD(FHeight), 0, 0, 0, 0},
         {{0, 0, 0, 0}, {255, 255, 255, 0}}};
  // Rows are bottom-up, so the source rectangle counts from the bottom.
  StretchDIBits(Canvas->GetHandle(), DstX, DstY, DstWidth, DstHeight, SrcX,
                FHeight - SrcHeight - SrcY, SrcWidth, SrcHeight, FBits.data(),
                reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCINVERT);
}

void TPxMask::DrawOutline(TCanvas* Canvas, Integer DstX, Integer DstY, Integer DstWidth,
                          Integer DstHeight, Integer SrcX, Integer SrcY, Integer SrcWidth,
                          Integer SrcHeight, Integer Phase, TColor ColorA, TColor ColorB) {
  if (DstWidth <= 0 || DstHeight <= 0 || FBitsPerPixel != 1 || IsEmpty()) return;
  ColorA = ColorToRGB(ColorA);
  ColorB = ColorToRGB(ColorB);
  StretchMaskBits(DstWidth, DstHeight, SrcX, SrcY, SrcWidth, SrcHeight);
  int64_t rowStep = ZoomStep(SrcHeight, DstHeight), colStep = ZoomStep(SrcWidth, DstWidth);
  Integer i0 = Integer(std::max<int64_t>((int64_t(FY1 - SrcY) << 14) / rowStep, 0));
  Integer iEnd = Integer(std::min<int64_t>((int64_t(FY2 - SrcY + 1) << 14) / rowStep + 1, DstHeight - 1));
  Integer j0 = Integer(std::max<int64_t>((int64_t(FX1 - SrcX) << 14) / colStep, 0));
  Integer jEnd = Integer(std::min<int64_t>((int64_t(FX2 - SrcX + 1) << 14) / colStep + 1, DstWidth - 1));
  TPen* pen = Canvas->GetPen();
  pen->SetStyle(psSolid);
  pen->SetMode(pmCopy);
  // A clear bit among the 3 x 3 neighbours: the pixel lies on the border.
  auto onBorder = [&](Integer J, Integer I) {
    for (Integer r = std::max(I - 1, 0); r <= std::min(I + 1, DstHeight - 1); ++r)
      for (Integer c = J - 1; c <= J + 1; ++c)
        if (c >= 0 && c < DstWidth && !ZoomBit(c, r)) return true;
    return false;
  };
  for (Integer i = i0; i <= iEnd; ++i)
    for (Integer j = j0; j <= jEnd; ++j) {
      if (!ZoomBit(j, i)) continue;
      int64_t u = SrcX + ((colStep * j) >> 14), w = SrcY + ((rowStep * i) >> 14);
      bool draw = j == 0      ? FX1 >= u
                  : j == jEnd ? u >= FX2
                  : i == 0    ? FY1 >= w
                  : i == iEnd ? w >= FY2
                              : onBorder(j, i);
      if (draw)
        Canvas->SetPixel(DstX + j, DstY + i, ((DstX + j + DstY + i + Phase) & 4) ? ColorA : ColorB);
    }
}

void TPxMask::DrawMarkOuter(TBitmap* Bitmap, Integer DstX, Integer DstY, Integer DstWidth,
                            Integer DstHeight, Integer SrcX, Integer SrcY, Integer SrcWidth,
                            Integer SrcHeight) {
  if (DstWidth < 1 || DstHeight < 1 || FBitsPerPixel != 1 || IsEmpty()) return;
  StretchMaskBits(DstWidth, DstHeight, SrcX, SrcY, SrcWidth, SrcHeight);
  int64_t rowStep = ZoomStep(SrcHeight, DstHeight), colStep = ZoomStep(SrcWidth, DstWidth);
  int64_t i0 = std::max<int64_t>((-int64_t(SrcY) * 16384) / rowStep, 0);
  int64_t i1 = std::min<int64_t>((int64_t(FHeight - SrcY) << 14) / rowStep + 1, DstHeight - 1);
  int64_t j0 = std::max<int64_t>((-int64_t(SrcX) * 16384) / colStep, 0);
  int64_t j1 = std::min<int64_t>((int64_t(FWidth - SrcX) << 14) / colStep + 1, DstWidth - 1);
  // Inside the bitmap as well.
  i0 = std::max<int64_t>(i0, -int64_t(DstY));
  i1 = std::min<int64_t>(i1, int64_t(Bitmap->GetHeight()) - 1 - DstY);
  j0 = std::max<int64_t>(j0, -int64_t(DstX));
  j1 = std::min<int64_t>(j1, int64_t(Bitmap->GetWidth()) - 1 - DstX);
  for (int64_t i = i0; i <= i1; ++i) {
    if (i & 1) continue;
    auto* row = static_cast<TPxRGBTriple*>(Bitmap->GetScanLine(Integer(DstY + i)));
    for (int64_t j = j0 + (j0 & 1); j <= j1; j += 2)
      if (!ZoomBit(Integer(j), Integer(i))) row[DstX + j] = MakeRGB(255, 255, 255);
  }
}

}  // namespace imaging
