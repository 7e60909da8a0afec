/*
 * Gives colour reduction row access to platform bitmaps. The reader converts the caller's bitmap
 * to the chosen pixel format once and then hands out its scan lines. On its first row access, the
 * writer builds a BITMAPINFOHEADER, a 256-entry colour table when it has 8 bits, and a
 * zero-filled, locked block of global memory; ScanLine maps rows counted from the top onto that
 * block. Finish, or the destructor when Finish was not called, writes the header, table and pixels
 * as a BMP file into a memory stream for the bitmap to load, then frees the block.
 */
#include "gif/gif_dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gif/gif_common.h"
#include "gif/gif_messages.h"
#include "platform/gdi/bmp_codec.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/global_memory.h"
#include "platform/rtl/streams.h"

namespace gif {

PLAT_IMPLEMENT_CLASS(TDIB, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TDIBReader, TDIB, nullptr)
PLAT_IMPLEMENT_CLASS(TDIBWriter, TDIB, nullptr)

TDIBReader::TDIBReader(TBitmap* ABitmap, TPixelFormat APixelFormat) : TDIB(ABitmap, APixelFormat) {
  // Converts the caller's bitmap in place, so every later ScanLine returns rows laid out in
  // APixelFormat.
  FBitmap->SetPixelFormat(APixelFormat);
}

void* TDIBReader::ScanLine(Integer Row) { return FBitmap->GetScanLine(Row); }

TDIBWriter::TDIBWriter(TBitmap* ABitmap, TPixelFormat APixelFormat, Integer AWidth, Integer AHeight,
                       HPALETTE APalette)
    : TDIB(ABitmap, APixelFormat), FWidth(AWidth), FHeight(AHeight), FPalette(APalette) {
  if (APixelFormat != pf8bit && APixelFormat != pf24bit) RaiseGIFException(sUnsupportedPixelFormat);
  // A negative height passes this check; it stores the rows top-down.
  if (AWidth <= 0 || AHeight == 0) RaiseGIFException(sInvalidImageDimensions);
}

TDIBWriter::~TDIBWriter() {
  // The pixels written so far go to the bitmap; a failure here leaves the
  // bitmap as it was, since a destructor must not throw.
  if (!FFinished && FBits != nullptr) {
    try {
      HandOver();
    } catch (...) {
    }
  }
  FreeDIB();
}

void TDIBWriter::FreeDIB() {
  if (FBits != nullptr) {
    // The block was locked in CreateDIB, so it is unlocked before it is freed.
    GlobalUnlock(FBits);
    GlobalFree(FBits);
  }
  FBits = nullptr;
  FBitsAddress = nullptr;
  FBitsSize = 0;
  FInfo.clear();
}

void TDIBWriter::CreateDIB() {
  FreeDIB();
  const bool indexed = FPixelFormat == pf8bit;
  // Zero-filled, so colour-table entries beyond the palette's own stay zero.
  FInfo.assign(sizeof(BITMAPINFOHEADER) + (indexed ? 256 * sizeof(RGBQUAD) : 0), 0);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = FWidth;
  header.biHeight = FHeight;
  header.biPlanes = 1;
  header.biCompression = BI_RGB;
  header.biBitCount = indexed ? 8 : 24;
  if (indexed) {
    PALETTEENTRY entries[256];
    const UINT count =
        FPalette != nullptr ? std::min<UINT>(GetPaletteEntries(FPalette, 0, 256, entries), 256) : 0;
    auto* table = reinterpret_cast<RGBQUAD*>(FInfo.data() + sizeof(BITMAPINFOHEADER));
    for (UINT i = 0; i < count; ++i)
      table[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    // The table always declares 256 entries; only the first count of them come from the palette.
    header.biClrUsed = 256;
    header.biClrImportant = count;
  }
  std::memcpy(FInfo.data(), &header, sizeof(header));

  // Rows are padded to 32 bits: 3 pixels at 24 bits are 72 bits, padded to 96, which is 12 bytes.
  FRowSize = AlignedRowBytes(FWidth, header.biBitCount, 32);
  // The height's sign only chooses the row order, so its absolute value counts the rows.
  const int64_t size = FRowSize * std::abs(int64_t{FHeight});
  // The bitmap could not take a larger picture; refuse it before taking
  // the memory.
  if (size <= kMaxBmpPixelBytes)
    FBits = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
  // An allocation that was refused, or skipped for its size, leaves FBitsAddress null, and that
  // ends in the EOutOfMemory below.
  if (FBits != nullptr) FBitsAddress = static_cast<Byte*>(GlobalLock(FBits));
  if (FBitsAddress == nullptr) {
    FreeDIB();
    throw EOutOfMemory(sDIBAllocationFailed);
  }
  FBitsSize = size;
}

void* TDIBWriter::ScanLine(Integer Row) {
  if (FBits == nullptr) CreateDIB();
  if (FBitsAddress == nullptr) RaiseGIFException(sNoDIB);
  if (Row < 0 || Row >= std::abs(int64_t{FHeight}))
    throw EInvalidGraphicOperation(sScanLineOutOfRange);
  // Pending GDI calls are flushed before the caller writes to the pixel memory.
  GdiFlush();
  // Bottom-up storage reverses the rows: with FHeight 10, row 0 is stored as row 9; a negative
  // height keeps Row as it is.
  const int64_t stored = FHeight > 0 ? int64_t{FHeight} - Row - 1 : Row;
  return FBitsAddress + stored * FRowSize;
}

void TDIBWriter::Finish() {
  if (FFinished) return;
  if (FBits == nullptr) CreateDIB();
  HandOver();
  // Set only after HandOver returns, so when HandOver raises, the destructor tries the hand-over
  // again.
  FFinished = true;
  FreeDIB();
}

void TDIBWriter::HandOver() {
  TMemoryStream stream;
  const auto infoSize = static_cast<DWORD>(FInfo.size());
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfSize = static_cast<DWORD>(sizeof(file) + infoSize + FBitsSize);
  file.bfOffBits = static_cast<DWORD>(sizeof(file) + infoSize);
  // The stream is sized once for the whole file before the three writes.
  stream.SetSize(file.bfSize);
  stream.WriteBuffer(&file, sizeof(file));
  stream.WriteBuffer(FInfo.data(), static_cast<Integer>(infoSize));
  stream.WriteBuffer(FBitsAddress, static_cast<Integer>(FBitsSize));
  // Rewound so the bitmap reads from the file header.
  stream.SetPosition(0);
  FBitmap->LoadFromStream(&stream);
}

}  // namespace gif
