// Two light bitmaps beside TPxBitmap: TPxDibbitmap, a 1-bit or 24-bit DIB
// section with its own memory device context, so that platform drawing
// (a metafile played, a placeholder drawn) paints straight into rows the
// library reads; and TPxWorkBitmap, a plain heap buffer for resampling.
// Also the forwards the views use to put off-screen bitmaps on screen.
#pragma once

#include <cstdint>

#include "imaging/core/px_bitmap.h"
#include "platform/gdi/gdi_types.h"
#include "platform/media/media_fwd.h"

namespace imaging {

class TPxDibbitmap : public TPxBaseBitmap {
  PLAT_DECLARE_CLASS(TPxDibbitmap, TPxBaseBitmap)
  TPxDibbitmap();
  ~TPxDibbitmap() override;
  TPxDibbitmap(const TPxDibbitmap&) = delete;
  TPxDibbitmap& operator=(const TPxDibbitmap&) = delete;

  // Rows are bottom-up: row 0 is the last of the block.
  Byte* GetScanline(Integer Row) override {
    return FBits + size_t(FHeight - 1 - Row) * size_t(FRowLength);
  }
  Integer GetBitCount() override { return FBitCount; }
  Integer GetHeight() override { return FHeight; }
  Integer GetWidth() override { return FWidth; }
  TPxPixelKind GetPixelFormat() override;
  Integer GetRowLength() override { return FRowLength; }
  // pxpk1Bit and pxpk24RGB only.
  void Allocate(Integer Width, Integer Height, TPxPixelKind PixelFormat) override;
  // Only from another TPxDibbitmap.
  void Assign(TObject* Source) override;

  // Nothing for a zero size or a bit count other than 1 and 24. When the
  // platform cannot make the section the bitmap stays empty (GetBits() is
  // nil): callers treat that as a failed load.
  void AllocateDIB(Integer Width, Integer Height, Integer BitCount);
  void ReleaseSection();
  // The drawing surface: a memory device context holding the section.
  HDC GetDC() const { return FDC; }
  Byte* GetBits() const { return FBits; }
  const BITMAPINFO* GetBitmapInfo() const { return &FInfo.Info; }

 private:
  Integer FWidth = 0;
  Integer FHeight = 0;
  Integer FBitCount = 0;
  Integer FRowLength = 0;
  HDC FDC = nullptr;
  HBITMAP FSection = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
  struct {
    BITMAPINFO Info;
    RGBQUAD White;  // the colour table's second entry
  } FInfo{};
  Byte* FBits = nullptr;
};

// A heap block of bottom-up rows; contents undefined after allocation.
class TPxWorkBitmap : public TObject {
  PLAT_DECLARE_CLASS(TPxWorkBitmap, TObject)
  TPxWorkBitmap(Integer Width, Integer Height, Integer BitCount);
  ~TPxWorkBitmap() override { FreeBits(); }
  TPxWorkBitmap(const TPxWorkBitmap&) = delete;
  TPxWorkBitmap& operator=(const TPxWorkBitmap&) = delete;

  // Keeps the block when nothing changes.
  void Allocate(Integer Width, Integer Height, Integer BitCount);
  void FreeBits();
  Byte* GetScanline(Integer Row) { return FBits + size_t(FHeight - 1 - Row) * size_t(FRowLength); }
  Integer GetWidth() const { return FWidth; }
  Integer GetHeight() const { return FHeight; }
  Integer GetBitCount() const { return FBitCount; }
  Integer GetRowLength() const { return FRowLength; }

 private:
  Integer FWidth = 0;
  Integer FHeight = 0;
  Integer FBitCount = 0;
  Integer FRowLength = 0;
  Byte* FBits = nullptr;
};

// Putting a DIB on a device context through the platform's DrawDib
// calls. A width or height of -1 means the whole source; source
// coordinates count from the top-left.
HDRAWDIB CallDrawDibOpen();
BOOL CallDrawDibClose(HDRAWDIB Handle);
BOOL CallDrawDibDraw(HDRAWDIB Handle, HDC DC, Integer DstX, Integer DstY, Integer DstWidth,
                     Integer DstHeight, const BITMAPINFOHEADER* Header, const void* Bits,
                     Integer SrcX, Integer SrcY, Integer SrcWidth, Integer SrcHeight, UINT Flags);
UINT CallDrawDibRealize(HDRAWDIB Handle, HDC DC, BOOL Background);

}  // namespace imaging
