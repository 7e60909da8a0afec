// TPictorIO::ImportMetafile: a placeable old-style or an enhanced metafile
// played at a chosen size onto the background colour, as a 24-bit image.
#include <algorithm>
#include <cstdint>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_dib.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/pictor_io.h"
#include "platform/gdi/metafile.h"
#include "platform/graphics/metafile.h"

namespace imaging {

namespace {

// The longer side of an imported picture.
constexpr int64_t kMaxMetafileSide = 2800;

// The rendered size: the requested one, a missing (negative) side keeping
// the picture's proportions, then the longer side capped. Wide arithmetic:
// the picture's size and the request come from outside.
void MetafileSize(int64_t PictureWidth, int64_t PictureHeight, int64_t Width, int64_t Height,
                  int64_t& OutWidth, int64_t& OutHeight) {
  OutWidth = PictureWidth;
  OutHeight = PictureHeight;
  if (Width >= 0 && Height >= 0) {
    OutWidth = Width;
    OutHeight = Height;
  } else if (Width < 0 && Height >= 0) {
    OutWidth = PictureHeight > 0 ? Height * PictureWidth / PictureHeight : 0;
    OutHeight = Height;
  } else if (Height < 0 && Width >= 0) {
    OutHeight = PictureWidth > 0 ? Width * PictureHeight / PictureWidth : 0;
    OutWidth = Width;
  }
  if (OutWidth <= 0 || OutHeight <= 0) return;
  if (OutWidth > kMaxMetafileSide || OutHeight > kMaxMetafileSide) {
    if (OutHeight > OutWidth) {
      OutWidth = OutWidth * kMaxMetafileSide / OutHeight;
      OutHeight = kMaxMetafileSide;
    } else {
      OutHeight = OutHeight * kMaxMetafileSide / OutWidth;
      OutWidth = kMaxMetafileSide;
    }
  }
}

}  // namespace

void TPictorIO::ImportMetafile(const std::string& FileName, Integer Width, Integer Height) {
  if (HandOff([this, FileName, Width, Height] { ImportMetafile(FileName, Width, Height); }))
    return;
  AbortFlag = false;
  if (Width == 0 || Height == 0 || FPxBitmap == nullptr) {
    DoFinishWork();
    return;
  }
  try {
    ReadoptAttachedBitmap();
    FParams->ResetInfo();
    // A file that cannot be read leaves the flag raised.
    AbortFlag = true;
    TMetafile Picture;
    Picture.LoadFromFile(FileName);
    AbortFlag = false;

    int64_t W = 0;
    int64_t H = 0;
    MetafileSize(Picture.GetWidth(), Picture.GetHeight(), Width, Height, W, H);
    if (W <= 0 || H <= 0) {
      AbortFlag = true;
      DoFinishWork();
      return;
    }
    // The whole picture: every pixel of the computed size is kept.
    TPxDibbitmap Dib;
    Dib.AllocateDIB(Integer(W), Integer(H), 24);
    if (Dib.GetBits() == nullptr) {
      AbortFlag = true;
      DoFinishWork();
      return;
    }

    TIOParamsVals& P = *FParams;
    P.FileName = FileName;
    P.FileType = Picture.GetEnhanced() ? iftEMF : iftWMF;
    P.BitsPerSample = 8;
    P.SamplesPerPixel = 3;
    P.Width = Dib.GetWidth();
    P.Height = Dib.GetHeight();
    P.DpiX = ScreenDpiX;
    P.DpiY = ScreenDpiY;
    P.ColorMap.reset();
    P.ColorMapCount = 0;
    DpiToView();

    const TPxRGBTriple Fill = TColorToRGB(GetBackground());
    for (Integer y = 0; y < Dib.GetHeight(); ++y) {
      auto* Row = reinterpret_cast<TPxRGBTriple*>(Dib.GetScanline(y));
      std::fill(Row, Row + Dib.GetWidth(), Fill);
    }
    const RECT Frame{0, 0, Dib.GetWidth(), Dib.GetHeight()};
    PlayEnhMetaFile(Dib.GetDC(), Picture.GetHandle(), &Frame);
    FPxBitmap->AssignTPxDibbitmap(&Dib);
    FPxBitmap->FreeAlphaChannel();
    UpdateAttached();
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

}  // namespace imaging
