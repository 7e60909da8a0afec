// The document as a picture: its cached rendering, drawing onto a canvas,
// copying into bitmaps and the clipboard formats.
#include <cstring>
#include <limits>
#include <memory>

#include "gif/gif_common.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_painter.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/global_memory.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/thread.h"

namespace gif {

namespace {

// A rendering of the whole screen may cost what the frames' pixels do, past
// the small-picture allowance: a screen far larger than its frames would
// otherwise take gigabytes while the file describes a few pixels.
bool ScreenRenderable(TGIFImage* Image) {
  const int64_t Screen = int64_t{Image->GetWidth()} * Image->GetHeight();
  if (Screen <= kDecodeAllowancePixels) return true;
  int64_t Frames = 0;
  for (Integer i = 0; i < Image->GetImages()->GetCount(); ++i) {
    TGIFSubImage* Frame = Image->GetImages()->FrameAt(i);
    Frames += int64_t{Frame->GetWidth()} * Frame->GetHeight();
  }
  return Screen - kDecodeAllowancePixels <= Frames;
}

}  // namespace

TBitmap* TGIFImage::GetBitmap() {
  if (GetEmpty()) return nullptr;
  if (FBitmap != nullptr) return FBitmap;
  if (!ScreenRenderable(this)) RaiseGIFException(sImageTooLargeForData);
  auto Bitmap = std::make_unique<TBitmap>();
  TGIFSubImage* First = FImages->FrameAt(0);
  const Integer W = GetWidth(), H = GetHeight();
  if (First->GetWidth() == W && First->GetHeight() == H) {
    Bitmap->Assign(First->GetBitmap());
  } else {
    if (HPALETTE Palette = GetPalette()) Bitmap->SetPalette(CopyPalette(Palette));
    Bitmap->SetSize(W, H);
    First->PaintFrame(Bitmap->GetCanvas(), Rect(0, 0, W, H), (FDrawOptions & poTransparent) != 0,
                      false);
  }
  Bitmap->OnChange = [this](TObject* Sender) { Changed(Sender); };
  FBitmap = Bitmap.release();
  return FBitmap;
}

void TGIFImage::AssignTo(TPersistent* Dest) {
  if (auto* Bitmap = dynamic_cast<TBitmap*>(Dest)) {
    Bitmap->Assign(GetBitmap());
    return;
  }
  inherited::AssignTo(Dest);
}

void TGIFImage::MakeDrawBitmap() {
  if (FBitmap != nullptr) return;
  if (!ScreenRenderable(this)) RaiseGIFException(sImageTooLargeForData);
  auto Bitmap = std::make_unique<TBitmap>();
  if (HPALETTE Palette = GetPalette()) Bitmap->SetPalette(CopyPalette(Palette));
  Bitmap->SetSize(GetWidth(), GetHeight());
  Bitmap->OnChange = [this](TObject* Sender) { Changed(Sender); };
  FBitmap = Bitmap.release();
}

void TGIFImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (FDrawing || GetEmpty()) return;
  FDrawing = true;
  // A synchronous painter may destroy the document from a message it
  // serves; the flag is then gone with it.
  struct Reset {
    std::shared_ptr<bool> Alive;
    bool& Flag;
    ~Reset() {
      if (*Alive) Flag = false;
    }
  } Guard{FAlive, FDrawing};
  if (FImages->GetCount() == 1 || (FDrawOptions & poAnimate) == 0) {
    FImages->FrameAt(0)->PaintFrame(ACanvas, Rect, (FDrawOptions & poTransparent) != 0,
                                    (FDrawOptions & poTile) != 0);
  } else if (FBitmap != nullptr && (FDrawOptions & poDirect) == 0) {
    DrawBitmapTiled(ACanvas, Rect);
  } else {
    DrawAnimated(ACanvas, Rect);
  }
}

void TGIFImage::DrawAnimated(TCanvas* ACanvas, const TRect& Rect) {
  struct Unlock {
    TThreadList* List;
    ~Unlock() {
      if (List != nullptr) List->UnlockList();
    }
  } Locked{FPainters};
  FPainters->LockList();
  if (FShowPainter != nullptr && FShowPainter->GetCanvas() == ACanvas &&
      FShowPainter->GetRect() == Rect)
    return;
  StopDrawPainter();

  // A screen too large to render whole plays straight onto the canvas,
  // which costs what the drawn rectangle does.
  const bool Direct = (FDrawOptions & poDirect) != 0 || !ScreenRenderable(this);
  TCanvas* Target = ACanvas;
  TRect TargetRect = Rect;
  if (!Direct) {
    MakeDrawBitmap();
    TargetRect = TRect{0, 0, GetWidth(), GetHeight()};
    Target = FBitmap->GetCanvas();
    Target->CopyRect(TargetRect, ACanvas, Rect);
  }
  if ((FDrawOptions & poAsync) == 0) {
    // It plays to its end in here; holding the list meanwhile would leave
    // it locked in a document destroyed by a message the painter serves.
    FPainters->UnlockList();
    Locked.List = nullptr;
    // Each frame it paints into the offscreen bitmap shows on the canvas
    // too, as an asynchronous painter's does through repaints.
    TBitmap* Offscreen = Direct ? nullptr : FBitmap;
    struct TShowFrames {
      TGIFImage* Image;
      TBitmap* Offscreen;
      std::shared_ptr<bool> Alive;
      ~TShowFrames() {
        if (Offscreen != nullptr && *Alive && Image->FBitmap == Offscreen)
          Offscreen->OnChange = [Image = Image](TObject* Sender) { Image->Changed(Sender); };
      }
    } Showing{this, Offscreen, FAlive};
    if (Offscreen != nullptr)
      Offscreen->OnChange = [this, ACanvas, Rect](TObject* Sender) {
        Changed(Sender);
        if (FBitmap != nullptr) DrawBitmapTiled(ACanvas, Rect);
      };
    StartPainter(&FShowPainter, Target, FDrawOptions, TargetRect);
    return;
  }
  StartPainter(&FShowPainter, Target, FDrawOptions, TargetRect);
  if (FShowPainter == nullptr) return;
  FShowPainter->Start();
  if (Direct) return;
  // The painter is only looked at through FShowPainter: once it has ended
  // its clean-up (served here) clears that.
  const bool OnMainThread = GetCurrentThreadId() == MainThreadID();
  while (FShowPainter != nullptr && !FShowPainter->GetTerminated() &&
         !FShowPainter->GetFrameShown()) {
    if (!OnMainThread || !CheckSynchronize()) Sleep(0);
  }
  if (FBitmap != nullptr) DrawBitmapTiled(ACanvas, Rect);
}

void TGIFImage::DrawBitmapTiled(TCanvas* ACanvas, const TRect& Rect) {
  const Integer W = GetWidth(), H = GetHeight();
  if ((FDrawOptions & poTile) == 0 || W <= 0 || H <= 0) {
    ACanvas->StretchDraw(Rect, FBitmap);
    return;
  }
  for (int64_t X = Rect.Left; X < Rect.Right; X += W)
    for (int64_t Y = Rect.Top; Y < Rect.Bottom; Y += H) {
      const Integer L = static_cast<Integer>(X), T = static_cast<Integer>(Y);
      ACanvas->StretchDraw(TRect{L, T, L + W, T + H}, FBitmap);
    }
}

// ---- Clipboard ----

void TGIFImage::SaveToClipboardFormat(Word& AFormat, HANDLE& AData, HPALETTE& APalette) {
  if (GetEmpty()) return;
  TMemoryStream Stream;
  SaveToStream(&Stream);
  const int64_t Size = Stream.GetSize();
  HGLOBAL Block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(Size));
  bool Stored = false;
  if (Block != nullptr) {
    if (void* Data = GlobalLock(Block)) {
      std::memcpy(Data, Stream.GetMemory(), static_cast<size_t>(Size));
      GlobalUnlock(Block);
      Stored = GIFClipboard.SetData && GIFClipboard.SetData(GIFClipboardFormat, Block);
    }
  }
  if (!Stored) {
    if (Block != nullptr) GlobalFree(Block);
    RaiseGIFException(sClipboardStoreFailed);
  }
  GetBitmap()->SaveToClipboardFormat(AFormat, AData, APalette);
}

void TGIFImage::LoadFromClipboardFormat(Word AFormat, HANDLE AData, HPALETTE APalette) {
  if (AData == nullptr && GIFClipboard.GetData) AData = GIFClipboard.GetData(AFormat);
  if (AData != nullptr && AFormat == CF_BITMAP) {
    TBitmap Bitmap;
    Bitmap.LoadFromClipboardFormat(AFormat, AData, APalette);
    Assign(&Bitmap);
    return;
  }
  if (AData == nullptr || AFormat == 0 || AFormat != GIFClipboardFormat)
    RaiseGIFException(sUnsupportedClipboardFormat);
  const SIZE_T Size = GlobalSize(AData);
  const void* Data = GlobalLock(AData);
  if (Data == nullptr) RaiseGIFException(sUnsupportedClipboardFormat);
  TMemoryStream Stream;
  try {
    if (Size > static_cast<SIZE_T>(std::numeric_limits<int32_t>::max()))
      RaiseGIFException(sImageTooLarge);
    Stream.WriteBuffer(Data, static_cast<int32_t>(Size));
  } catch (...) {
    GlobalUnlock(AData);
    throw;
  }
  GlobalUnlock(AData);
  Stream.SetPosition(0);
  LoadFromStream(&Stream);
}

}  // namespace gif
