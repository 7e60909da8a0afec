// TPxMask: a 1-bit or 8-bit plane the size of an image, the selection of a
// view (8-bit values select softly) and the transparency plane of the
// codecs (255 opaque). It keeps the bounding box of what was set and a Full
// flag meaning every pixel holds the largest value.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "imaging/core/px_types.h"
#include "platform/graphics/graphics_fwd.h"

namespace imaging {

class TPxBitmap;

// In a point list, a point with this X separates two polygons.
inline constexpr Integer PolygonSeparator = 0xFFFFF;

class TPxMask : public TObject {
  PLAT_DECLARE_CLASS(TPxMask, TObject)
  TPxMask() = default;

  // Zeroed bits, an empty box, Full cleared. BitsPerPixel is 1 or 8.
  void Allocate(Integer Width, Integer Height, Integer BitsPerPixel);
  void FreeBits();
  void Assign(TPxMask* Source);

  Integer GetWidth() const { return FWidth; }
  Integer GetHeight() const { return FHeight; }
  Integer GetBitsPerPixel() const { return FBitsPerPixel; }
  Integer GetRowLength() const { return FRowLength; }
  // Rows are stored bottom-up; row 0 is the top row.
  Byte* GetScanline(Integer Y) {
    return FBits.data() + size_t(FHeight - 1 - Y) * size_t(FRowLength);
  }

  // Outside the mask nothing happens. A nonzero value grows the box; 0
  // never shrinks it.
  void SetPixel(Integer X, Integer Y, Integer Value);
  // 0 outside; 1-bit: 0 or 1; 8-bit: the byte.
  Integer GetPixel(Integer X, Integer Y) const;
  bool IsPixelSet(Integer X, Integer Y) const { return GetPixel(X, Y) != 0; }
  // Every byte, padding included; the box is not touched.
  void Fill(Integer Value);
  // Fill(0) and an empty box.
  void Clear();
  bool IsEmpty() const { return FX1 == INT_MAX; }
  // Writes pixels X1 .. X2 of row Y, clipped (a row outside writes
  // nothing); returns the number written. The box is not touched.
  Integer FillSpan(Integer Value, Integer X1, Integer X2, Integer Y);
  // Scan-converts a closed polygon by the even-odd rule; the right
  // column and the bottom row of its outline are not filled. A polygon
  // that fills nothing leaves the box as it was.
  void FillPolygon(Integer Value, const TPoint* Points, Integer Count);
  // Each polygon of a list split by PolygonSeparator points.
  void FillPolygons(Integer Value, const TPoint* Points, Integer Count);
  // Moves the selected contents. With CutBorders what leaves the mask is
  // cut off; without, DX and DY are reduced to keep the box inside and
  // returned. Nothing on an empty mask.
  void Translate(Integer& DX, Integer& DY, bool CutBorders);
  // Copies Source's pixels into Dest where the mask selects them (an 8-bit
  // mask blends 24-bit pixels); DestAtBox and SourceAtBox mean that the
  // bitmap holds just the bounding box.
  void CopyBitmapThroughMask(TPxBitmap* Dest, TPxBitmap* Source, bool DestAtBox,
                             bool SourceAtBox);

  // Drawing the selection at a view's zoom: the source rectangle is the
  // part of the mask shown, the destination where it is shown. All three
  // need a 1-bit mask with something selected.
  // Inverts the selected area on the canvas.
  void DrawInverted(TCanvas* Canvas, Integer DstX, Integer DstY, Integer DstWidth,
                    Integer DstHeight, Integer SrcX, Integer SrcY, Integer SrcWidth,
                    Integer SrcHeight);
  // The border pixels of the zoomed selection in ColorA and ColorB,
  // changing every 4 pixels along x + y, shifted by Phase.
  void DrawOutline(TCanvas* Canvas, Integer DstX, Integer DstY, Integer DstWidth,
                   Integer DstHeight, Integer SrcX, Integer SrcY, Integer SrcWidth,
                   Integer SrcHeight, Integer Phase, TColor ColorA, TColor ColorB);
  // White dots at even rows and columns outside the selection, on a 24-bit
  // platform bitmap.
  void DrawMarkOuter(TBitmap* Bitmap, Integer DstX, Integer DstY, Integer DstWidth,
                     Integer DstHeight, Integer SrcX, Integer SrcY, Integer SrcWidth,
                     Integer SrcHeight);

  bool GetFull() const { return FFull; }
  void SetFull(bool Value) { FFull = Value; }
  // The inclusive bounding box; X1 = INT_MAX when empty.
  Integer FX1 = INT_MAX, FY1 = INT_MAX, FX2 = 0, FY2 = 0;

 private:
  void EmptyBox();
  bool AnyBitSet() const;
  void WriteFull(Integer Value);
  // Zooms the mask into the zoom buffer (DstWidth x DstHeight, 1 bit).
  void StretchMaskBits(Integer DstWidth, Integer DstHeight, Integer SrcX, Integer SrcY,
                       Integer SrcWidth, Integer SrcHeight);
  bool ZoomBit(Integer J, Integer I) const {
    return (FZoom[size_t(I) * size_t(FZoomRowLength) + size_t(J >> 3)] & (0x80 >> (J & 7))) != 0;
  }

  Integer FWidth = 0;
  Integer FHeight = 0;
  Integer FBitsPerPixel = 0;
  Integer FRowLength = 0;
  std::vector<Byte> FBits;
  bool FFull = false;
  // The zoomed mask of the last drawing, rows top-down; kept between paints.
  std::vector<Byte> FZoom;
  Integer FZoomWidth = 0, FZoomHeight = 0, FZoomRowLength = 0;
};

}  // namespace imaging
