// The main window's previews (main_form.h): the preview tab showing the
// still frame or a playing copy of the Document, the painters' events, and
// the floating window's fresh copies.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/gif_routines.h"
#include "editor/main_form.h"
#include "editor/preview_form.h"
#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "platform/forms/list_view.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/thread.h"

namespace editor {

namespace {

// The paint options of the playing copy: asynchronous, transparent,
// animated and looping, dithered; drawn through the copy's own bitmap.
constexpr gif::TPaintOptions kPlayingPaintOptions = gif::poAsync | gif::poTransparent |
                                                    gif::poAnimate | gif::poLoop |
                                                    gif::poDither | gif::poAutoDither;

gif::TGIFImage* AnimationOf(TImage* Image) {
  return Image != nullptr ? dynamic_cast<gif::TGIFImage*>(Image->GetPicture()->GetGraphic())
                          : nullptr;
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
  tsPreview->SetCaption("Playing Frame " + std::to_string(Painter->GetActiveFrame()) + " of " +
                        std::to_string(Image->GetImages()->GetCount() - 1));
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

// ---- The preview tab -----------------------------------------------------------------

void TfrmGifMain::SchedulePreviewPicture() {
  // One picture for a burst of changes: a selection of many rows changes
  // the first selected row many times, and each picture draws every frame
  // before its own.
  if (FPicturePending || !HandleAllocated()) return;
  FPicturePending = PostMessage(GetHandle(), kShowPreviewPicture, 0, 0) != FALSE;
}

void TfrmGifMain::ShowPreviewPicture() {
  FPicturePending = false;
  if (imgPreview == nullptr || lvFiles == nullptr) return;
  TListItem* First = lvFiles->GetSelected();
  if (First == nullptr || FrameOfRow(First->GetIndex()) == nullptr) return;
  TBitmap Shown;
  // Where a frame shows nothing the tab shows through, as while playing.
  const TColor Background = tsPreview != nullptr ? tsPreview->GetColor() : clBtnFace;
  RenderFrameAsShown(Document, First->GetIndex(), Background, &Shown);
  imgPreview->GetPicture()->Assign(&Shown);
}

void TfrmGifMain::WndProc(TMessage& Message) {
  if (Message.Msg == kShowPreviewPicture) {
    ShowPreviewPicture();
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
  // The copy of an earlier play goes first, its painter stopped.
  DropPlayingCopy(ImageGIF);
  if (AnimationOf(ImageGIF) != nullptr) return;  // still ending inside its own event
  ImageGIF->SetVisible(true);
  Playing = true;
  if (imgPreview != nullptr) imgPreview->SetVisible(false);
  ImageGIF->GetPicture()->Assign(Document);
  if (gif::TGIFImage* Copy = AnimationOf(ImageGIF)) {
    const TColor Swatch = shpTransColor != nullptr ? shpTransColor->GetBrush()->GetColor() : clNone;
    PrepareAnimation(Copy, true, 0, Swatch);
    Copy->StopDrawPainter();
    Copy->SetPaintOptions(kPlayingPaintOptions);
    Copy->OnFramePaint = TNotifyEvent(this, &TfrmGifMain::FramePaintEvent);
    Copy->OnPlayEnd = TNotifyEvent(this, &TfrmGifMain::FramePaintEvent);
  }
  ImageGIF->Invalidate();
  UpdateCommandStates();
}

void TfrmGifMain::StopPreview(bool StopPainter) {
  if (ImageGIF != nullptr) ImageGIF->SetVisible(false);
  if (imgPreview != nullptr) imgPreview->SetVisible(true);
  Playing = false;
  if (StopPainter) DropPlayingCopy(ImageGIF);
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
    Image->GetPicture()->Assign(Document);
    // The window fits its picture.
    if (!Document->GetEmpty()) {
      Window->SetClientWidth(Document->GetWidth());
      Window->SetClientHeight(Document->GetHeight());
    }
  } catch (const Exception&) {
    // A preview that cannot be refreshed keeps what it showed.
  }
}

}  // namespace editor
