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

constexpr Integer One = 16384;  // a scale of 1 in 14-bit fixed point
constexpr int64_t NoClip = 2147483646;

}  // namespace

void TPxBitmap::RenderToTBitmap(TBitmap* Dest, Byte* const* RowTable, const Integer* XMap,
                                const Integer* YMap, const TRect* ClipRect, Integer DstX,
                                Integer DstY, Integer DstWidth, Integer DstHeight, Integer SrcX,
                                Integer SrcY, Integer SrcWidth, Integer SrcHeight, bool UseAlpha,
                                bool ReuseRows, Integer Transparency,
                                TResampleFilter ZoomFilter) {
  if (!Dest || (FPixelFormat != pxpk1Bit && FPixelFormat != pxpk24RGB)) return;
  if (FWidth <= 0 || FHeight <= 0 || Dest->GetPixelFormat() != pf24bit) return;
  if (DstWidth <= 0 || DstHeight <= 0 || SrcWidth <= 0 || SrcHeight <= 0) return;
  Transparency = IntClamp(Transparency, 0, 255);
  bool withAlpha = UseAlpha && FAlphaChannel != nullptr;
  try {
    // A single source pixel has nothing to filter (the resamplers would
    // leave the zoomed copy blank): it is drawn unfiltered.
    if (ZoomFilter != rfNone && (SrcWidth != DstWidth || SrcHeight != DstHeight) &&
        (SrcWidth > 1 || SrcHeight > 1)) {
      TPxBitmap zoomed;
      zoomed.SetMemoryThreshold(FMemoryThreshold);
      zoomed.Allocate(DstWidth, DstHeight, pxpk24RGB);
      if (SrcWidth < DstWidth || FPixelFormat != pxpk1Bit || withAlpha) {
        TPxBitmap part;
        part.SetMemoryThreshold(FMemoryThreshold);
        part.Allocate(SrcWidth, SrcHeight, FPixelFormat);
        part.Fill(0);  // what lies outside the image reads as black
        CopyRectangleTo(&part, SrcX, SrcY, 0, 0, SrcWidth, SrcHeight);
        if (withAlpha) {
          FAlphaChannel->CopyRectangleTo(part.GetAlphaChannel(), SrcX, SrcY, 0, 0, SrcWidth,
                                         SrcHeight);
          part.GetAlphaChannel()->SetFull(FAlphaChannel->GetFull());
        }
        if (FPixelFormat == pxpk1Bit)
          ResampleBilevel(&part, &zoomed, ZoomFilter);
        else
          ResampleBitmap(&part, &zoomed, ZoomFilter);
        if (withAlpha) {
          ResampleAlphaChannel(part.GetAlphaChannel(), zoomed.GetAlphaChannel(), ZoomFilter);
          zoomed.GetAlphaChannel()->SetFull(FAlphaChannel->GetFull());
        }
      } else {
        // A 1-bit image narrowed: box averages straight to grey.
        ShrinkBilevelToGray(this, SrcX, SrcY, &zoomed, SrcY + SrcHeight - 1, SrcX + SrcWidth - 1);
      }
      zoomed.RenderToTBitmap(Dest, RowTable, nullptr, nullptr, ClipRect, DstX, DstY, DstWidth,
                             DstHeight, 0, 0, DstWidth, DstHeight, UseAlpha, ReuseRows,
                             Transparency, rfNone);
      return;
    }

    // The drawn area: the clip rectangle, the destination rectangle and
    // Dest itself, in 64 bits so that no sum overflows.
    const int64_t destWidth = Dest->GetWidth(), destHeight = Dest->GetHeight();
    int64_t left = ClipRect ? ClipRect->Left : -NoClip, top = ClipRect ? ClipRect->Top : -NoClip;
    int64_t right = ClipRect ? ClipRect->Right : NoClip;
    int64_t bottom = ClipRect ? ClipRect->Bottom : NoClip;
    int64_t x0 = std::max<int64_t>({left, DstX, 0});
    int64_t x1 = std::min<int64_t>({right, int64_t(DstX) + DstWidth - 1, destWidth - 1});
    int64_t y0 = std::max<int64_t>({top, DstY, 0});
    int64_t y1 = std::min<int64_t>({bottom, int64_t(DstY) + DstHeight - 1, destHeight - 1});
    if (x0 > x1 || y0 > y1) return;

    std::vector<Byte*> ownRows;
    if (!RowTable) {
      SetLength(ownRows, destHeight);
      for (int64_t y = 0; y < destHeight; ++y)
        ownRows[size_t(y)] = static_cast<Byte*>(Dest->GetScanLine(static_cast<Integer>(y)));
      RowTable = ownRows.data();
    }
    const auto destRowLength = static_cast<size_t>(TBitmapRowLength(destWidth, pf24bit));

    const bool alphaBlend = withAlpha && !FAlphaChannel->GetFull();
    const bool blend = Transparency < 255 || alphaBlend;
    const auto rowStep = static_cast<int64_t>(double(SrcHeight) / DstHeight * One);
    const auto colStep = static_cast<int64_t>(double(SrcWidth) / DstWidth * One);
    const bool rgb = FPixelFormat == pxpk24RGB;

    if (rowStep == One && colStep == One && rgb && !blend && !XMap && !YMap) {
      // Unzoomed: each row is one run, kept inside the image.
      int64_t first = std::max<int64_t>(x0, int64_t(DstX) - SrcX);
      int64_t last = std::min<int64_t>(x1, int64_t(DstX) - SrcX + FWidth - 1);
      if (first > last) return;
      for (int64_t y = y0; y <= y1; ++y) {
        int64_t sourceRow = int64_t(SrcY) + (y - DstY);
        if (sourceRow < 0 || sourceRow >= FHeight) continue;
        const Byte* src = GetScanline(static_cast<Integer>(sourceRow));
        std::memcpy(RowTable[y] + first * 3, src + (int64_t(SrcX) + first - DstX) * 3,
                    size_t(last - first + 1) * 3);
      }
      return;
    }

    // Source column and row of every drawn destination column and row,
    // limited to the image so that no map can read outside it.
    std::vector<Integer> columns, rows;
    SetLength(columns, x1 - x0 + 1);
    SetLength(rows, y1 - y0 + 1);
    for (int64_t x = x0; x <= x1; ++x) {
      int64_t c = XMap ? XMap[x - DstX] : SrcX + (((x - DstX) * colStep) >> 14);
      columns[size_t(x - x0)] = static_cast<Integer>(std::clamp<int64_t>(c, 0, FWidth - 1));
    }
    for (int64_t y = y0; y <= y1; ++y) {
      int64_t r = YMap ? YMap[y - DstY] : SrcY + ((rowStep * (y - DstY)) >> 14);
      rows[size_t(y - y0)] = static_cast<Integer>(std::clamp<int64_t>(r, 0, FHeight - 1));
    }

    Integer previous = -1;
    std::vector<Byte> alphaRow;
    if (alphaBlend) SetLength(alphaRow, FWidth);
    for (int64_t y = y0; y <= y1; ++y) {
      Integer sourceRow = rows[size_t(y - y0)];
      Byte* dst = RowTable[y];
      if (ReuseRows && previous == sourceRow) {
        std::memcpy(dst, RowTable[y - 1], destRowLength);
        continue;
      }
      previous = sourceRow;
      // The alpha channel is another bitmap with its own row view.
      if (alphaBlend) std::memcpy(alphaRow.data(), FAlphaChannel->GetScanline(sourceRow), alphaRow.size());
      const Byte* src = GetScanline(sourceRow);
      for (int64_t x = x0; x <= x1; ++x) {
        Integer c = columns[size_t(x - x0)];
        Byte pixel[3];
        if (rgb) {
          std::memcpy(pixel, src + size_t(c) * 3, 3);
        } else {
          Byte v = GetRowBit(src, c) ? 255 : 0;
          pixel[0] = pixel[1] = pixel[2] = v;
        }
        Byte* d = dst + x * 3;
        if (!blend) {
          std::memcpy(d, pixel, 3);
          continue;
        }
        Integer a = alphaBlend ? IntMin(Transparency, alphaRow[size_t(c)]) : Transparency;
        // dest + floor(a (src - dest) / 256); the shift floors negatives.
        for (int k = 0; k < 3; ++k) d[k] = static_cast<Byte>(d[k] + ((a * (pixel[k] - d[k])) >> 8));
      }
    }
  } catch (const std::exception&) {
    // A view's paint must go on: the drawing ends where it failed.
  }
}

}  // namespace imaging
