/*
 * Gives the library two pixel stores that keep rows bottom-up with a fixed row length.
 * TPxDibbitmap fills a BITMAPINFO once in its constructor. AllocateDIB adds the size and depth,
 * makes a memory device context, creates the section and selects it into that context.
 * ReleaseSection undoes those steps in reverse and zeroes every field, so a nil GetBits() is the
 * one sign of an empty bitmap. TPxWorkBitmap uses the same row layout in GetMem memory. The
 * CallDrawDib functions pass through to DrawDib; CallDrawDibDraw first resolves sizes given as -1.
 */
#include "imaging/core/px_dib.h"

#include <cstring>

#include "imaging/core/px_utils.h"
#include "platform/gdi/gdi.h"
#include "platform/media/drawdib.h"
#include "platform/rtl/memory.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxDibbitmap, TPxBaseBitmap, NewObject<TPxDibbitmap>)
PLAT_IMPLEMENT_CLASS(TPxWorkBitmap, TObject, nullptr)

TPxDibbitmap::TPxDibbitmap() {
  BITMAPINFOHEADER& h = FInfo.Info.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biPlanes = 1;
  h.biCompression = BI_RGB;
  // Entry 0 is black and White sits right after BITMAPINFO, so a 1-bit section maps bit 0 to black
  // and bit 1 to white.
  FInfo.Info.bmiColors[0] = RGBQUAD{0, 0, 0, 0};
  FInfo.White = RGBQUAD{255, 255, 255, 0};
}

TPxDibbitmap::~TPxDibbitmap() { ReleaseSection(); }

TPxPixelKind TPxDibbitmap::GetPixelFormat() {
  return FBitCount == 1 ? pxpk1Bit : FBitCount == 24 ? pxpk24RGB : pxpkNone;
}

void TPxDibbitmap::Allocate(Integer Width, Integer Height, TPxPixelKind PixelFormat) {
  if (PixelFormat == pxpk1Bit) AllocateDIB(Width, Height, 1);
  if (PixelFormat == pxpk24RGB) AllocateDIB(Width, Height, 24);
}

void TPxDibbitmap::Assign(TObject* Source) {
  auto* Other = dynamic_cast<TPxDibbitmap*>(Source);
  // Nothing happens for a source that is not a DIB, for itself, or for an empty source.
  if (!Other || Other == this || !Other->FBits) return;
  AllocateDIB(Other->FWidth, Other->FHeight, Other->FBitCount);
  // Both bitmaps now share width and bit count, so the row lengths match. FBits stays nil if the
  // new section failed, and the copy is then skipped.
  if (FBits) std::memcpy(FBits, Other->FBits, size_t(FRowLength) * size_t(FHeight));
}

void TPxDibbitmap::AllocateDIB(Integer Width, Integer Height, Integer BitCount) {
  if (Width <= 0 || Height <= 0 || (BitCount != 1 && BitCount != 24)) return;
  // Past this point every failure leaves the bitmap empty; the early return above keeps the old
  // section.
  ReleaseSection();
  int64_t RowLength = BitmapRowLength(Width, BitCount);
  if (RowLength * Height > INT32_MAX) return;  // no section of that size
  BITMAPINFOHEADER& h = FInfo.Info.bmiHeader;
  h.biWidth = Width;
  h.biHeight = Height;
  h.biBitCount = static_cast<WORD>(BitCount);
  h.biSizeImage = static_cast<DWORD>(RowLength * Height);
  // A context made compatible with the screen that exists only to hold the section for drawing.
  FDC = CreateCompatibleDC(nullptr);
  void* Bits = nullptr;
  FSection = FDC ? CreateDIBSection(FDC, &FInfo.Info, DIB_RGB_COLORS, &Bits, nullptr, 0) : nullptr;
  if (!FSection || !Bits) {
    // Checked: rows computed from a nil block would crash the caller.
    ReleaseSection();
    return;
  }
  // The context's original bitmap is saved so ReleaseSection can select it back.
  FOldBitmap = SelectObject(FDC, FSection);
  FBits = static_cast<Byte*>(Bits);
  FWidth = Width;
  FHeight = Height;
  FBitCount = BitCount;
  FRowLength = static_cast<Integer>(RowLength);
}

void TPxDibbitmap::ReleaseSection() {
  // The section is selected out before it is deleted, because GDI does not free an object that is
  // still selected into a context.
  if (FDC && FOldBitmap) SelectObject(FDC, FOldBitmap);
  if (FSection) DeleteObject(FSection);
  if (FDC) DeleteDC(FDC);
  FDC = nullptr;
  FSection = nullptr;
  FOldBitmap = nullptr;
  FBits = nullptr;
  FWidth = FHeight = FBitCount = FRowLength = 0;
}

TPxWorkBitmap::TPxWorkBitmap(Integer Width, Integer Height, Integer BitCount) {
  if (Width > 0 && Height > 0) Allocate(Width, Height, BitCount);
}

void TPxWorkBitmap::Allocate(Integer Width, Integer Height, Integer BitCount) {
  // Same size and depth keeps the old block and its pixels unchanged.
  if (Width == FWidth && Height == FHeight && BitCount == FBitCount) return;
  FreeBits();
  int64_t RowLength = BitmapRowLength(Width, BitCount);
  FBits = static_cast<Byte*>(GetMem(static_cast<int64_t>(AllocSize(RowLength, std::max(Height, 0)))));
  FWidth = Width;
  FHeight = Height;
  FBitCount = BitCount;
  FRowLength = static_cast<Integer>(RowLength);
}

void TPxWorkBitmap::FreeBits() {
  FreeMem(FBits);
  FBits = nullptr;
  FWidth = FHeight = FBitCount = FRowLength = 0;
}

HDRAWDIB CallDrawDibOpen() { return DrawDibOpen(); }

BOOL CallDrawDibClose(HDRAWDIB Handle) { return DrawDibClose(Handle); }

BOOL CallDrawDibDraw(HDRAWDIB Handle, HDC DC, Integer DstX, Integer DstY, Integer DstWidth,
                     Integer DstHeight, const BITMAPINFOHEADER* Header, const void* Bits,
                     Integer SrcX, Integer SrcY, Integer SrcWidth, Integer SrcHeight, UINT Flags) {
  if (!Handle || !Header || !Bits) return 0;
  // A negative biHeight marks a top-down DIB, so its absolute value is the row count.
  Integer Height = Header->biHeight < 0 ? -Header->biHeight : Header->biHeight;
  if (SrcWidth == -1) SrcWidth = Header->biWidth;
  if (SrcHeight == -1) SrcHeight = Height;
  // The destination defaults are resolved after the source ones, so they use the resolved source
  // size. Example: a 640 by -480 header with all sizes at -1 draws 640x480 onto 640x480.
  if (DstWidth == -1) DstWidth = SrcWidth;
  if (DstHeight == -1) DstHeight = SrcHeight;
  return DrawDibDraw(Handle, DC, DstX, DstY, DstWidth, DstHeight, Header, Bits, SrcX, SrcY,
                     SrcWidth, SrcHeight, Flags);
}

UINT CallDrawDibRealize(HDRAWDIB Handle, HDC DC, BOOL Background) {
  return DrawDibRealize(Handle, DC, Background);
}

}  // namespace imaging
