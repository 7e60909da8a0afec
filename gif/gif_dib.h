// Internal to the GIF library; its tests use it too.
//
// Row access for colour reduction: reading the rows of a platform bitmap at
// a chosen pixel format, and writing a new 8- or 24-bit device-independent
// bitmap that becomes a platform bitmap when it is finished.
#pragma once

#include <cstdint>
#include <vector>

#include "gif/gif_types.h"
#include "platform/gdi/gdi_types.h"
#include "platform/graphics/graphics_fwd.h"

namespace gif {

class TDIB : public TObject {
  PLAT_DECLARE_CLASS(TDIB, TObject)
  TDIB(TBitmap* ABitmap, TPixelFormat APixelFormat)
      : FBitmap(ABitmap), FPixelFormat(APixelFormat) {}
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;

  // The first byte of row Row, counted from the top.
  virtual void* ScanLine(Integer Row) = 0;
  TBitmap* GetBitmap() const { return FBitmap; }
  TPixelFormat GetPixelFormat() const { return FPixelFormat; }

 protected:
  TBitmap* FBitmap;  // not owned
  TPixelFormat FPixelFormat;
};

// Converts the caller's bitmap in place to PixelFormat (24 bits: blue,
// green, red bytes per pixel) and reads its rows.
class TDIBReader : public TDIB {
  PLAT_DECLARE_CLASS(TDIBReader, TDIB)
  TDIBReader(TBitmap* ABitmap, TPixelFormat APixelFormat);
  void* ScanLine(Integer Row) override;
};

// Builds a bottom-up DIB of pf8bit (colour table from Palette, the rest of
// the 256 entries zero) or pf24bit in global memory, made on the first row
// access. Finish hands it to Bitmap as a BMP image in memory, raising what
// the hand-over raises; a writer destroyed without Finish hands over the
// rows it made, and on failure leaves Bitmap as it was.
class TDIBWriter : public TDIB {
  PLAT_DECLARE_CLASS(TDIBWriter, TDIB)
  // Raises "Unsupported PixelFormat" for formats other than pf8bit and
  // pf24bit and "Invalid image dimensions" for a zero size or a negative
  // width (a negative height stores the rows top-down). Palette is not
  // owned and may be 0.
  TDIBWriter(TBitmap* ABitmap, TPixelFormat APixelFormat, Integer AWidth, Integer AHeight,
             HPALETTE APalette);
  ~TDIBWriter() override;

  // Makes the DIB when needed (EOutOfMemory "Failed to allocate memory for
  // GIF DIB" when it cannot); EInvalidGraphicOperation "Scan line index out
  // of range" outside 0..|Height|-1.
  void* ScanLine(Integer Row) override;
  // Bitmap loads the picture written (the DIB is made first when no row was
  // touched) and the DIB is freed; later calls do nothing.
  void Finish();

  Integer GetWidth() const { return FWidth; }
  Integer GetHeight() const { return FHeight; }
  HPALETTE GetPalette() const { return FPalette; }
  // The header and its colour table (empty before the DIB is made).
  const std::vector<Byte>& GetInfo() const { return FInfo; }

 private:
  void CreateDIB();
  void FreeDIB();
  // Bitmap loads the DIB as a BMP image.
  void HandOver();

  Integer FWidth;
  Integer FHeight;
  HPALETTE FPalette;
  std::vector<Byte> FInfo;  // BITMAPINFOHEADER and, for 8 bits, 256 RGBQUADs
  HGLOBAL FBits = nullptr;  // the pixel block, locked while it lives
  Byte* FBitsAddress = nullptr;
  int64_t FBitsSize = 0;
  int64_t FRowSize = 0;
  bool FFinished = false;
};

}  // namespace gif
