// TPxBitmap::RenderToTBitmap: the painting path of the views.
#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_resample.h"
#include "imaging/core/px_utils.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/memory.h"

namespace imaging {

namespace {

// A step of One moves one source pixel per destination pixel; >> 14 turns a scaled offset back
// into whole pixels.
constexpr Integer One = 16384;  // a scale of 1 in 14-bit fixed point
constexpr int64_t NoClip = 2147483646;

}  // namespace

void TPxBitmap::RenderToTBitmap(TBitmap* Dest, Byte* const* RowTable, const Integer* XMap,
                                const Integer* YMap, const TRect* ClipRect, Integer DstX,
                                Integer DstY, Integer DstWidth, Integer DstHeight, Integer SrcX,
                                Integer SrcY, Integer SrcWidth, Integer SrcHeight, bool UseAlpha,
                                bool ReuseRows, Integer Transparency,
                                TResampleFilter ZoomFilter) {
  // Only 1-bit and 24-bit images draw, and only onto a 24-bit Dest; anything else returns with
  // Dest untouched.
  if (!Dest || (FPixelFormat != pxpk1Bit && FPixelFormat != pxpk24RGB)) return;
  if (FWidth <= 0 || FHeight <= 0 || Dest->GetPixelFormat() != pf24bit) return;
  if (DstWidth <= 0 || DstHeight <= 0 || SrcWidth <= 0 || SrcHeight <= 0) return;
  Transparency = IntClamp(Transparency, 0, 255);
  bool WithAlpha = UseAlpha && FAlphaChannel != nullptr;
  try {
    // A single source pixel has nothing to filter (the resamplers would
    // leave the zoomed copy blank): it is drawn unfiltered.
    if (ZoomFilter != rfNone && (SrcWidth != DstWidth || SrcHeight != DstHeight) &&
        (SrcWidth > 1 || SrcHeight > 1)) {
      TPxBitmap Zoomed;
      Zoomed.SetMemoryThreshold(FMemoryThreshold);
      Zoomed.Allocate(DstWidth, DstHeight, pxpk24RGB);
      // Enlargements, 24-bit images and images with alpha go through a source-sized copy and the
      // kernel resamplers. Only a 1-bit image drawn no wider than its source, without alpha, takes
      // the box-average branch.
      if (SrcWidth < DstWidth || FPixelFormat != pxpk1Bit || WithAlpha) {
        TPxBitmap Part;
        Part.SetMemoryThreshold(FMemoryThreshold);
        Part.Allocate(SrcWidth, SrcHeight, FPixelFormat);
        Part.Fill(0);  // what lies outside the image reads as black
        // The source rectangle may reach outside the image; copying it to Part's origin gives the
        // resamplers a picture that starts at (0, 0).
        CopyRectangleTo(&Part, SrcX, SrcY, 0, 0, SrcWidth, SrcHeight);
        if (WithAlpha) {
          FAlphaChannel->CopyRectangleTo(Part.GetAlphaChannel(), SrcX, SrcY, 0, 0, SrcWidth,
                                         SrcHeight);
          // The full flag travels with the channel, so the drawing below still knows whether the
          // alpha needs blending.
          Part.GetAlphaChannel()->SetFull(FAlphaChannel->GetFull());
        }
        if (FPixelFormat == pxpk1Bit)
          ResampleBilevel(&Part, &Zoomed, ZoomFilter);
        else
          ResampleBitmap(&Part, &Zoomed, ZoomFilter);
        if (WithAlpha) {
          ResampleAlphaChannel(Part.GetAlphaChannel(), Zoomed.GetAlphaChannel(), ZoomFilter);
          Zoomed.GetAlphaChannel()->SetFull(FAlphaChannel->GetFull());
        }
      } else {
        // A 1-bit image narrowed: box averages straight to grey.
        ShrinkBilevelToGray(this, SrcX, SrcY, &Zoomed, SrcY + SrcHeight - 1, SrcX + SrcWidth - 1);
      }
      // Zoomed already has the destination size, so this call runs at scale 1 with no maps and
      // rfNone, and cannot recurse again.
      Zoomed.RenderToTBitmap(Dest, RowTable, nullptr, nullptr, ClipRect, DstX, DstY, DstWidth,
                             DstHeight, 0, 0, DstWidth, DstHeight, UseAlpha, ReuseRows,
                             Transparency, rfNone);
      return;
    }

    // The drawn area: the clip rectangle, the destination rectangle and
    // Dest itself, in 64 bits so that no sum overflows.
    const int64_t DestWidth = Dest->GetWidth(), DestHeight = Dest->GetHeight();
    // Example without ClipRect: DstX -5 and DstWidth 20 on a 10-pixel-wide Dest give X0 =
    // max(-NoClip, -5, 0) = 0 and X1 = min(NoClip, 14, 9) = 9. Right and Bottom count as
    // inclusive.
    int64_t Left = ClipRect ? ClipRect->Left : -NoClip, Top = ClipRect ? ClipRect->Top : -NoClip;
    int64_t Right = ClipRect ? ClipRect->Right : NoClip;
    int64_t Bottom = ClipRect ? ClipRect->Bottom : NoClip;
    int64_t X0 = std::max<int64_t>({Left, DstX, 0});
    int64_t X1 = std::min<int64_t>({Right, int64_t(DstX) + DstWidth - 1, DestWidth - 1});
    int64_t Y0 = std::max<int64_t>({Top, DstY, 0});
    int64_t Y1 = std::min<int64_t>({Bottom, int64_t(DstY) + DstHeight - 1, DestHeight - 1});
    if (X0 > X1 || Y0 > Y1) return;

    std::vector<Byte*> OwnRows;
    // A caller's RowTable must hold a pointer for every Dest row drawn; otherwise one is built
    // from Dest's scanlines.
    if (!RowTable) {
      SetLength(OwnRows, DestHeight);
      for (int64_t y = 0; y < DestHeight; ++y)
        OwnRows[size_t(y)] = static_cast<Byte*>(Dest->GetScanLine(static_cast<Integer>(y)));
      RowTable = OwnRows.data();
    }
    const auto DestRowLength = static_cast<size_t>(TBitmapRowLength(DestWidth, pf24bit));

    const bool AlphaBlend = WithAlpha && !FAlphaChannel->GetFull();
    const bool Blend = Transparency < 255 || AlphaBlend;
    // Example: SrcHeight 50 drawn into DstHeight 100 gives RowStep 8192, so destination row DstY +
    // 6 reads source row SrcY + (8192 * 6 >> 14) = SrcY + 3.
    const auto RowStep = static_cast<int64_t>(double(SrcHeight) / DstHeight * One);
    const auto ColStep = static_cast<int64_t>(double(SrcWidth) / DstWidth * One);
    const bool Rgb = FPixelFormat == pxpk24RGB;

    // Whole byte runs can be copied only for an exact 1:1 draw of a 24-bit image with no blending
    // and no maps.
    if (RowStep == One && ColStep == One && Rgb && !Blend && !XMap && !YMap) {
      // Unzoomed: each row is one run, kept inside the image.
      int64_t First = std::max<int64_t>(X0, int64_t(DstX) - SrcX);
      int64_t Last = std::min<int64_t>(X1, int64_t(DstX) - SrcX + FWidth - 1);
      if (First > Last) return;
      for (int64_t y = Y0; y <= Y1; ++y) {
        int64_t SourceRow = int64_t(SrcY) + (y - DstY);
        // A row outside the image leaves Dest's row untouched.
        if (SourceRow < 0 || SourceRow >= FHeight) continue;
        const Byte* Src = GetScanline(static_cast<Integer>(SourceRow));
        std::memcpy(RowTable[y] + First * 3, Src + (int64_t(SrcX) + First - DstX) * 3,
                    size_t(Last - First + 1) * 3);
      }
      return;
    }

    // Source column and row of every drawn destination column and row,
    // limited to the image so that no map can read outside it.
    std::vector<Integer> Columns, Rows;
    SetLength(Columns, X1 - X0 + 1);
    SetLength(Rows, Y1 - Y0 + 1);
    for (int64_t x = X0; x <= X1; ++x) {
      // A map is indexed by the offset from DstX or DstY and replaces the step; either way the
      // result is clamped, so edge pixels repeat past the image.
      int64_t c = XMap ? XMap[x - DstX] : SrcX + (((x - DstX) * ColStep) >> 14);
      Columns[size_t(x - X0)] = static_cast<Integer>(std::clamp<int64_t>(c, 0, FWidth - 1));
    }
    for (int64_t y = Y0; y <= Y1; ++y) {
      int64_t r = YMap ? YMap[y - DstY] : SrcY + ((RowStep * (y - DstY)) >> 14);
      Rows[size_t(y - Y0)] = static_cast<Integer>(std::clamp<int64_t>(r, 0, FHeight - 1));
    }

    // -1 matches no clamped source row, so the first drawn row is always computed.
    Integer Previous = -1;
    std::vector<Byte> AlphaRow;
    if (AlphaBlend) SetLength(AlphaRow, FWidth);
    for (int64_t y = Y0; y <= Y1; ++y) {
      Integer SourceRow = Rows[size_t(y - Y0)];
      Byte* Dst = RowTable[y];
      // A row that repeats the previous source row is copied whole from the Dest row above, all
      // DestRowLength bytes including columns outside X0..X1. That row was drawn earlier in this
      // loop.
      if (ReuseRows && Previous == SourceRow) {
        std::memcpy(Dst, RowTable[y - 1], DestRowLength);
        continue;
      }
      Previous = SourceRow;
      // The alpha channel is another bitmap with its own row view.
      if (AlphaBlend) std::memcpy(AlphaRow.data(), FAlphaChannel->GetScanline(SourceRow), AlphaRow.size());
      const Byte* Src = GetScanline(SourceRow);
      for (int64_t x = X0; x <= X1; ++x) {
        Integer c = Columns[size_t(x - X0)];
        Byte Pixel[3];
        if (Rgb) {
          std::memcpy(Pixel, Src + size_t(c) * 3, 3);
        } else {
          // A set bit draws white, a clear one black.
          Byte v = GetRowBit(Src, c) ? 255 : 0;
          Pixel[0] = Pixel[1] = Pixel[2] = v;
        }
        Byte* d = Dst + x * 3;
        if (!Blend) {
          std::memcpy(d, Pixel, 3);
          continue;
        }
        // The opacity used is the smaller of Transparency and the pixel's alpha: Transparency 200
        // with alpha 90 blends at 90.
        Integer a = AlphaBlend ? IntMin(Transparency, AlphaRow[size_t(c)]) : Transparency;
        for (int k = 0; k < 3; ++k) d[k] = BlendByte(Pixel[k], d[k], a);
      }
    }
  } catch (const std::exception&) {
    // A view's paint must go on: the drawing ends where it failed.
  }
}

}  // namespace imaging
