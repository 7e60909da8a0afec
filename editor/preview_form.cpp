// The floating preview window (preview_form.h).
#include "editor/preview_form.h"

#include "gif/gif_image.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/published.h"

namespace editor {

PLAT_IMPLEMENT_CLASS(TfrmGifPreview, TForm, &NewComponent<TfrmGifPreview>)

namespace {

// The one floating window, or nil: ToggleGifPreviewWindow sets it, while FormClose, the destructor
// and ReleaseGifPreviewWindow clear it, and GifPreviewWindow only reads it.
TfrmGifPreview* PreviewWindow = nullptr;

}  // namespace

TfrmGifPreview::TfrmGifPreview(TComponent* AOwner) : TForm(AOwner) {}

TfrmGifPreview::~TfrmGifPreview() {
  // The picture is emptied before the image control goes, so the animation's painter is stopped
  // first. The pointer is cleared only when it names this window, so freeing some other instance
  // leaves the remembered one alone.
  if (imgPreview != nullptr) EmptyAnimationPicture(imgPreview);
  if (PreviewWindow == this) PreviewWindow = nullptr;
}

void TfrmGifPreview::FormClose(TObject* Sender, TCloseAction& Action) {
  if (imgPreview != nullptr) EmptyAnimationPicture(imgPreview);
  // With caFree the window frees itself after closing, and its destructor then finds the pointer
  // already cleared.
  Action = caFree;
  if (PreviewWindow == this) PreviewWindow = nullptr;
}

TfrmGifPreview* GifPreviewWindow() { return PreviewWindow; }

bool ToggleGifPreviewWindow() {
  if (PreviewWindow != nullptr) {
    // A window that exists is only shown or hidden, never made again, and the answer is false both
    // ways.
    PreviewWindow->SetVisible(!PreviewWindow->GetVisible());
    if (!PreviewWindow->GetVisible() && PreviewWindow->imgPreview != nullptr)
      EmptyAnimationPicture(PreviewWindow->imgPreview);
    return false;
  }
  PreviewWindow = TCustomForm::Create<TfrmGifPreview>(Application);
  PreviewWindow->Show();
  return true;
}

void ReleaseGifPreviewWindow() {
  TfrmGifPreview* Window = PreviewWindow;
  // The pointer is cleared before the delete, so the destructor finds nothing to clear; with no
  // window, the delete of nullptr does nothing.
  PreviewWindow = nullptr;
  delete Window;
}

void EmptyAnimationPicture(TImage* Image) {
  // A graphic that is not a GIF animation has no painter to stop and is just released.
  if (auto* Animation = dynamic_cast<gif::TGIFImage*>(Image->GetPicture()->GetGraphic()))
    Animation->StopDrawPainter();
  Image->GetPicture()->SetGraphic(nullptr);
}

void RegisterPreviewForm() {
  using F = TfrmGifPreview;
  RegisterFields(F::StaticClass(), {PublishedField("imgPreview", &F::imgPreview)});
  RegisterMethods(F::StaticClass(),
                  {PublishedMethod<TCloseEvent>("FormClose", &F::FormClose)});
  RegisterClass(F::StaticClass());
}

void UnregisterPreviewForm() {
  UnRegisterClass(TfrmGifPreview::StaticClass());
  UnRegisterPublished(TfrmGifPreview::StaticClass());
}

}  // namespace editor
