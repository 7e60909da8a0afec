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
  FBitmap->SetPixelFormat(APixelFormat);
}

void* TDIBReader::ScanLine(Integer Row) { return FBitmap->GetScanLine(Row); }

TDIBWriter::TDIBWriter(TBitmap* ABitmap, TPixelFormat APixelFormat, Integer AWidth, Integer AHeight,
                       HPALETTE APalette)
    : TDIB(ABitmap, APixelFormat), FWidth(AWidth), FHeight(AHeight), FPalette(APalette) {
  if (APixelFormat != pf8bit && APixelFormat != pf24bit) RaiseGIFException(sUnsupportedPixelFormat);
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
  const bool Indexed = FPixelFormat == pf8bit;
  FInfo.assign(sizeof(BITMAPINFOHEADER) + (Indexed ? 256 * sizeof(RGBQUAD) : 0), 0);
  BITMAPINFOHEADER Header{};
  Header.biSize = sizeof(BITMAPINFOHEADER);
  Header.biWidth = FWidth;
  Header.biHeight = FHeight;
  Header.biPlanes = 1;
  Header.biCompression = BI_RGB;
  Header.biBitCount = Indexed ? 8 : 24;
  if (Indexed) {
    PALETTEENTRY Entries[256];
    const UINT Count =
        FPalette != nullptr ? std::min<UINT>(GetPaletteEntries(FPalette, 0, 256, Entries), 256) : 0;
    auto* Table = reinterpret_cast<RGBQUAD*>(FInfo.data() + sizeof(BITMAPINFOHEADER));
    for (UINT i = 0; i < Count; ++i)
      Table[i] = RGBQUAD{Entries[i].peBlue, Entries[i].peGreen, Entries[i].peRed, 0};
    Header.biClrUsed = 256;
    Header.biClrImportant = Count;
  }
  std::memcpy(FInfo.data(), &Header, sizeof(Header));

  FRowSize = DibStride(FWidth, Header.biBitCount);
  const int64_t Size = FRowSize * std::abs(int64_t{FHeight});
  // The bitmap could not take a larger picture; refuse it before taking
  // the memory.
  if (Size <= kMaxBmpPixelBytes)
    FBits = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(Size));
  if (FBits != nullptr) FBitsAddress = static_cast<Byte*>(GlobalLock(FBits));
  if (FBitsAddress == nullptr) {
    FreeDIB();
    throw EOutOfMemory(sDIBAllocationFailed);
  }
  FBitsSize = Size;
}

void* TDIBWriter::ScanLine(Integer Row) {
  if (FBits == nullptr) CreateDIB();
  if (FBitsAddress == nullptr) RaiseGIFException(sNoDIB);
  if (Row < 0 || Row >= std::abs(int64_t{FHeight}))
    throw EInvalidGraphicOperation(sScanLineOutOfRange);
  GdiFlush();
  const int64_t Stored = FHeight > 0 ? int64_t{FHeight} - Row - 1 : Row;
  return FBitsAddress + Stored * FRowSize;
}

void TDIBWriter::Finish() {
  if (FFinished) return;
  if (FBits == nullptr) CreateDIB();
  HandOver();
  FFinished = true;
  FreeDIB();
}

void TDIBWriter::HandOver() {
  TMemoryStream Stream;
  const auto InfoSize = static_cast<DWORD>(FInfo.size());
  BITMAPFILEHEADER File{};
  File.bfType = 0x4D42;  // "BM"
  File.bfSize = static_cast<DWORD>(sizeof(File) + InfoSize + FBitsSize);
  File.bfOffBits = static_cast<DWORD>(sizeof(File) + InfoSize);
  Stream.SetSize(File.bfSize);
  Stream.WriteBuffer(&File, sizeof(File));
  Stream.WriteBuffer(FInfo.data(), static_cast<Integer>(InfoSize));
  Stream.WriteBuffer(FBitsAddress, static_cast<Integer>(FBitsSize));
  Stream.SetPosition(0);
  FBitmap->LoadFromStream(&Stream);
}

}  // namespace gif
