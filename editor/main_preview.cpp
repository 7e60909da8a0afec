// The main window's previews (main_form.h): the preview tab showing the
// still frame or the Document playing, the painters' events, and the
// floating window's fresh copies.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/frame_composer.h"
#include "editor/gif_routines.h"
#include "editor/main_form.h"
#include "editor/preview_form.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "gif/gif_painter.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/list_view.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/thread.h"
#include "platform/user/paint.h"
#include "widgets/ws_list_view.h"
#include "widgets/ws_page_control.h"

namespace editor {

namespace {

// The paint options of the tab's painter: asynchronous, transparent,
// animated and looping, dithered; drawn into the tab's own bitmap.
constexpr gif::TPaintOptions kPlayingPaintOptions = gif::poAsync | gif::poTransparent |
                                                    gif::poAnimate | gif::poLoop |
                                                    gif::poDither | gif::poAutoDither;

gif::TGIFImage* AnimationOf(TImage* Image) {
  return Image != nullptr ? dynamic_cast<gif::TGIFImage*>(Image->GetPicture()->GetGraphic())
                          : nullptr;
}

// Whether the animation plays as PrepareAnimation prepares it for playing
// (a loop extension on frame 0 only, one graphic control extension a
// frame, a global map for frames without a map of their own); false for
// the few whose preparation would change how they play.
bool PlaysAsPrepared(gif::TGIFImage* Image) {
  gif::TGIFImageList* Frames = Image->GetImages();
  const bool NoGlobalMap = Image->GetGlobalColorMap()->GetCount() == 0;
  bool FirstLoops = false;
  for (Integer i = 0; i < Frames->GetCount(); ++i) {
    gif::TGIFSubImage* Frame = Frames->FrameAt(i);
    if (NoGlobalMap && Frame->GetColorMap()->GetCount() == 0) return false;
    Integer Controls = 0;
    bool Loops = false;
    gif::TGIFExtensionList* List = Frame->GetExtensions();
    for (Integer e = 0; e < List->GetCount(); ++e) {
      gif::TGIFExtension* Extension = List->ExtensionAt(e);
      if (dynamic_cast<gif::TGIFGraphicControlExtension*>(Extension) != nullptr) ++Controls;
      if (dynamic_cast<gif::TGIFAppExtNSLoop*>(Extension) != nullptr) Loops = true;
    }
    if (Controls > 1) return false;
    if (i == 0)
      FirstLoops = Loops;
    else if (Loops && !FirstLoops)
      return false;
  }
  return true;
}

// Keeps the image of the painter whose event runs on the list of images in
// an event while the handler runs, however it ends.
class TImageInEvent {
 public:
  TImageInEvent(std::vector<gif::TGIFImage*>& List, TObject* Sender) : FList(List) {
    auto* Painter = dynamic_cast<gif::TGIFPainter*>(Sender);
    FList.push_back(Painter != nullptr ? Painter->GetImage() : nullptr);
  }
  ~TImageInEvent() { FList.pop_back(); }
  TImageInEvent(const TImageInEvent&) = delete;
  TImageInEvent& operator=(const TImageInEvent&) = delete;

 private:
  std::vector<gif::TGIFImage*>& FList;
};

}  // namespace

// ---- Painter events ------------------------------------------------------------------

void TfrmGifMain::FramePaintEvent(TObject* Sender) {
  TImageInEvent InEvent(FImagesInEvent, Sender);
  PreviewFramePainted(Sender);
}

void TfrmGifMain::PlayEndEvent(TObject* Sender) {
  TImageInEvent InEvent(FImagesInEvent, Sender);
  PreviewPlayEnded(Sender);
}

void TfrmGifMain::PreviewFramePainted(TObject* Sender) {
  auto* Painter = dynamic_cast<gif::TGIFPainter*>(Sender);
  if (Painter == nullptr) return;
  if (Painter->GetActiveFrame() < 0) {
    // The painter is finishing: it ends by itself, and must not be waited
    // for from inside its own event.
    StopPreview(false);
    return;
  }
  gif::TGIFImage* Image = Painter->GetImage();
  if (Image == nullptr || ImageGIF == nullptr || !ImageGIF->GetVisible() || tsPreview == nullptr)
    return;
  // The count is of pictures: a comment after the last one is not played.
  tsPreview->SetCaption("Playing Frame " + std::to_string(Painter->GetActiveFrame()) + " of " +
                        std::to_string(PictureFrameCount(Image) - 1));
}

void TfrmGifMain::PreviewPlayEnded(TObject* Sender) {
  if (dynamic_cast<gif::TGIFPainter*>(Sender) != nullptr) StopPreview(true);
}

bool TfrmGifMain::StopPaintersOf(gif::TGIFImage* Image) {
  if (Image == nullptr) return true;
  if (std::find(FImagesInEvent.begin(), FImagesInEvent.end(), Image) == FImagesInEvent.end()) {
    Image->StopDrawPainter();
    return true;
  }
  // Inside one of its painter's events: that painter waits for this call
  // to return, so it is only asked to end.
  TList* Painters = Image->GetPainterList()->LockList();
  for (Integer i = 0; i < Painters->GetCount(); ++i)
    static_cast<gif::TGIFPainter*>(Painters->Get(i))->Stop();
  Image->GetPainterList()->UnlockList();
  return false;
}

void TfrmGifMain::DropPlayingCopy(TImage* Image) {
  if (Image == nullptr) return;
  if (StopPaintersOf(AnimationOf(Image))) Image->GetPicture()->SetGraphic(nullptr);
}

bool TfrmGifMain::StopPreviewPainter() {
  if (FPlayImage == nullptr) return true;
  if (std::find(FImagesInEvent.begin(), FImagesInEvent.end(), FPlayImage) !=
      FImagesInEvent.end()) {
    // Inside one of its events: it ends once the event returns, and reads
    // no frame again.
    FPlayImage->GetPainterList()->LockList();
    if (FPlayPainter != nullptr) FPlayPainter->Stop();
    FPlayImage->GetPainterList()->UnlockList();
    return false;
  }
  FPlayImage->StopPainter(&FPlayPainter);
  FPlayImage = nullptr;
  FPlayCopy.reset();
  FreeRetiredDocuments(false);
  return true;
}

void TfrmGifMain::FreeRetiredDocuments(bool Wait) {
  for (auto It = FRetiredDocuments.begin(); It != FRetiredDocuments.end();) {
    gif::TGIFImage* Image = *It;
    const bool InEvent =
        std::find(FImagesInEvent.begin(), FImagesInEvent.end(), Image) != FImagesInEvent.end();
    const bool Painting = Image->GetPainterList()->LockList()->GetCount() > 0;
    Image->GetPainterList()->UnlockList();
    if (InEvent || (Painting && !Wait)) {
      ++It;
      continue;
    }
    It = FRetiredDocuments.erase(It);
    delete Image;  // waits for a painter still ending
  }
}

// ---- The preview tab -----------------------------------------------------------------

void TfrmGifMain::SchedulePreviewPicture() {
  // Only a selection that moves keeps what was composed: the frames may
  // have changed for any other request.
  if (!FNavigating && FComposer != nullptr) FComposer->Reset();
  // One picture for a burst of changes: a selection of many rows changes
  // the first selected row many times.
  if (FPicturePending || !HandleAllocated()) return;
  FPicturePending = PostMessage(GetHandle(), kShowPreviewPicture, 0, 0) != FALSE;
}

void TfrmGifMain::ShowPreviewPicture() {
  FPicturePending = false;
  if (imgPreview == nullptr || lvFiles == nullptr) return;
  TListItem* First = lvFiles->GetSelected();
  if (First == nullptr || FrameOfRow(First->GetIndex()) == nullptr) return;
  // Where a frame shows nothing the tab shows through, as while playing.
  const TColor Background = tsPreview != nullptr ? tsPreview->GetColor() : clBtnFace;
  if (FComposer == nullptr) FComposer = std::make_unique<TFrameComposer>();
  // A screen that cannot be composed (its frames far apart on a vast one)
  // shows nothing; opening such a file is refused.
  FComposer->Compose(Document, First->GetIndex(), Background,
                     imgPreview->GetPicture()->GetBitmap());
  // The picture changed in place, in its size and place: only its own
  // rectangle repaints. (A picture that took another size repainted the
  // whole control as it changed.)
  TWinControl* Page = imgPreview->GetParent();
  if (!imgPreview->GetVisible() || Page == nullptr || !Page->HandleAllocated()) return;
  const TRect Dest = imgPreview->DestRect();
  const TRect Bounds = imgPreview->GetBoundsRect();
  const RECT Area = Rect(std::max(Bounds.Left + Dest.Left, Bounds.Left),
                         std::max(Bounds.Top + Dest.Top, Bounds.Top),
                         std::min(Bounds.Left + Dest.Right, Bounds.Right),
                         std::min(Bounds.Top + Dest.Bottom, Bounds.Bottom));
  InvalidateRect(Page->GetHandle(), &Area, FALSE);
}

void TfrmGifMain::WndProc(TMessage& Message) {
  if (Message.Msg == kShowPreviewPicture) {
    ShowPreviewPicture();
    return;
  }
  if (Message.Msg == kShowRowsLetGo) {
    ShowRowsLetGo();
    return;
  }
  TForm::WndProc(Message);
}

void TfrmGifMain::ShowStillCaption() {
  if (tsPreview == nullptr || lvFiles == nullptr || lvFiles->GetSelected() == nullptr) return;
  tsPreview->SetCaption("Preview - Frame " + std::to_string(lvFiles->GetSelected()->GetIndex() + 1));
}

void TfrmGifMain::PlayPreview() {
  if (ImageGIF == nullptr || Document == nullptr) return;
  // The painter of an earlier play goes first.
  if (!StopPreviewPainter()) return;  // still ending inside its own event
  ImageGIF->SetVisible(true);
  Playing = true;
  if (imgPreview != nullptr) imgPreview->SetVisible(false);
  gif::TGIFImage* Image = Document;
  if (!PlaysAsPrepared(Document)) {
    FPlayCopy = std::make_unique<gif::TGIFImage>();
    FPlayCopy->Assign(Document);
    const TColor Swatch = shpTransColor != nullptr ? shpTransColor->GetBrush()->GetColor() : clNone;
    PrepareAnimation(FPlayCopy.get(), true, 0, Swatch);
    Image = FPlayCopy.get();
  }
  // The picture holds the part of the screen the still picture shows (the
  // whole screen, or where the frames lie on a screen far larger than
  // they fill); it starts as the tab, which shows where no frame does.
  TRect Area;
  const bool Shown = TFrameComposer::ComposedArea(Image, Area);
  if (!Shown) Area = TRect{0, 0, 0, 0};
  TBitmap* Screen = ImageGIF->GetPicture()->GetBitmap();
  const TRect Whole{0, 0, Area.Width(), Area.Height()};
  // The screen's place on the picture.
  const TRect Placed{-Area.Left, -Area.Top, Image->GetWidth() - Area.Left,
                     Image->GetHeight() - Area.Top};
  Screen->SetPixelFormat(pf32bit);
  Screen->SetSize(Whole.Right, Whole.Bottom);
  TCanvas* Canvas = Screen->GetCanvas();
  Canvas->GetBrush()->SetColor(tsPreview != nullptr ? tsPreview->GetColor() : clBtnFace);
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->FillRect(Whole);
  gif::TGIFImageList* Frames = Image->GetImages();
  if (!Shown || Whole.Right <= 0 || Whole.Bottom <= 0) {
    // Nothing to draw.
  } else if (Frames->GetCount() == 1) {
    // One frame is drawn at once; nothing plays.
    TBitmap Rendering;
    HBITMAP Mask = nullptr;
    gif::TGIFSubImage* Frame = Frames->FrameAt(0);
    if (Frame->RenderInto(&Rendering, Mask))
      Frame->PaintRendering(Canvas, Placed, true, false, &Rendering, Mask);
    if (Mask != nullptr) DeleteObject(Mask);
  } else if (Frames->GetCount() > 1) {
    FPlayImage = Image;
    if (gif::TGIFPainter* Painter =
            Image->StartPainter(&FPlayPainter, Canvas, kPlayingPaintOptions, Placed)) {
      Painter->OnFramePaint = TNotifyEvent(this, &TfrmGifMain::FramePaintEvent);
      Painter->OnPlayEnd = TNotifyEvent(this, &TfrmGifMain::FramePaintEvent);
      Painter->Start();
    }
  }
  ImageGIF->Invalidate();
  UpdateCommandStates();
}

void TfrmGifMain::StopPreview(bool StopPainter) {
  if (ImageGIF != nullptr) ImageGIF->SetVisible(false);
  if (imgPreview != nullptr) imgPreview->SetVisible(true);
  Playing = false;
  if (StopPainter) StopPreviewPainter();
  ShowStillCaption();
  UpdateCommandStates();
}

void TfrmGifMain::RewindPreview() {
  StopPreview(true);
  if (lvFiles == nullptr || FrameRowCount() == 0) return;
  lvFiles->ClearSelection();
  lvFiles->GetItems()->GetItem(0)->SetSelected(true);
}

// ---- The floating window -------------------------------------------------------------

void TfrmGifMain::TogglePreviewWindow() {
  ToggleGifPreviewWindow();
  // Also when it was just hidden: a hidden window does not draw, so its
  // copy waits there without playing.
  RefreshPreviewWindow();
}

void TfrmGifMain::RefreshPreviewWindow() {
  SchedulePreviewPicture();
  TfrmGifPreview* Window = GifPreviewWindow();
  if (Window == nullptr || Window->imgPreview == nullptr || Document == nullptr) return;
  try {
    TImage* Image = Window->imgPreview;
    DropPlayingCopy(Image);
    if (AnimationOf(Image) != nullptr) return;  // still ending inside its own event
    Image->SetLeft(0);
    Image->SetTop(0);
    TRect Area;
    if (!TFrameComposer::ComposedArea(Document, Area)) return;  // nothing it could show
    if (Area == TRect{0, 0, Document->GetWidth(), Document->GetHeight()}) {
      Image->GetPicture()->Assign(Document);
    } else {
      // A screen far larger than its frames: the window plays a copy cut to
      // where they lie, as the tab does.
      gif::TGIFImage Cut;
      Cut.Assign(Document);
      gif::TGIFImageList* Frames = Cut.GetImages();
      for (Integer i = 0; i < Frames->GetCount(); ++i) {
        gif::TGIFSubImage* Frame = Frames->FrameAt(i);
        Frame->SetPlacementAll(static_cast<Word>(std::max(Frame->GetLeft() - Area.Left, 0)),
                               static_cast<Word>(std::max(Frame->GetTop() - Area.Top, 0)),
                               static_cast<Word>(Frame->GetWidth()),
                               static_cast<Word>(Frame->GetHeight()));
      }
      Cut.SetWidth(Area.Width());
      Cut.SetHeight(Area.Height());
      Image->GetPicture()->Assign(&Cut);
    }
    // The window fits its picture.
    if (!Document->GetEmpty()) {
      Window->SetClientWidth(Area.Width());
      Window->SetClientHeight(Area.Height());
    }
  } catch (const Exception&) {
    // A preview that cannot be refreshed keeps what it showed.
  }
}

}  // namespace editor
