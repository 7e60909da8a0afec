// TPictorIO's metafile import: the picture played onto a 24-bit bitmap
// filled with the background colour.
#include <algorithm>
#include <cstdint>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/pictor_io.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/syserror.h"

namespace imaging {

namespace {

constexpr int64_t kMaxImportSide = 2800;

// The rendered size: -1 (any negative) on one side keeps the proportions of
// W x H, on both takes W x H; the longer side is capped.
bool ImportSize(int64_t W, int64_t H, Integer Width, Integer Height, int64_t& OutW, int64_t& OutH) {
  if (W <= 0 || H <= 0) return false;
  OutW = Width;
  OutH = Height;
  if (Width < 0 && Height < 0) {
    OutW = W;
    OutH = H;
  } else if (Width < 0) {
    OutW = Height * W / H;
  } else if (Height < 0) {
    OutH = Width * H / W;
  }
  if (OutW <= 0 || OutH <= 0) return false;
  if (OutW > kMaxImportSide || OutH > kMaxImportSide) {
    if (OutH > OutW) {
      OutW = OutW * kMaxImportSide / OutH;
      OutH = kMaxImportSide;
    } else {
      OutH = OutH * kMaxImportSide / OutW;
      OutW = kMaxImportSide;
    }
  }
  // A very thin picture keeps at least one pixel across.
  OutW = std::max<int64_t>(OutW, 1);
  OutH = std::max<int64_t>(OutH, 1);
  return true;
}

}  // namespace

void TPictorIO::ImportMetafile(const std::string& FileName, Integer Width, Integer Height) {
  if (HandOff([this, FileName, Width, Height] { ImportMetafile(FileName, Width, Height); }))
    return;
  SetAbortFlag(AbortFlag, false);
  if (Width == 0 || Height == 0 || FPxBitmap == nullptr) {
    DoFinishWork();
    return;
  }
  Finishing([&] {
    ReadoptAttachedBitmap();
    FParams->ResetInfo();
    TMetafile Picture;
    Picture.LoadFromFile(FileName);
    int64_t W = 0;
    int64_t H = 0;
    if (!ImportSize(Picture.GetWidth(), Picture.GetHeight(), Width, Height, W, H)) {
      SetAbortFlag(AbortFlag, true);
    } else {
      FParams->FileName = FileName;
      FParams->FileType = Picture.GetEnhanced() ? iftEMF : iftWMF;
      FParams->BitsPerSample = 8;
      FParams->SamplesPerPixel = 3;
      FParams->Width = static_cast<Integer>(W);
      FParams->Height = static_cast<Integer>(H);
      FParams->DpiX = ScreenDpiX;
      FParams->DpiY = ScreenDpiY;
      FParams->ColorMap.reset();
      FParams->ColorMapCount = 0;
      DpiToView();
      // The whole picture: the bitmap has the full size asked for.
      TBitmap Target;
      Target.SetPixelFormat(pf24bit);
      Target.SetSize(FParams->Width, FParams->Height);
      TCanvas* Canvas = Target.GetCanvas();
      Canvas->GetBrush()->SetColor(GetBackground());
      Canvas->FillRect(TRect{0, 0, FParams->Width, FParams->Height});
      plat::SetLastError(plat::ERROR_SUCCESS);
      Canvas->StretchDraw(TRect{0, 0, FParams->Width, FParams->Height}, &Picture);
      // A playback that ran out of memory drew only part of the picture:
      // it is refused, the image left as it was.
      if (plat::GetLastError() == plat::ERROR_NOT_ENOUGH_MEMORY) {
        SetAbortFlag(AbortFlag, true);
        return;
      }
      FPxBitmap->AssignTBitmap(&Target);
      FPxBitmap->FreeAlphaChannel();
      UpdateAttached();
    }
  });
}

}  // namespace imaging
