// TfrmGifPreview, the floating "Preview" window: one image control that
// plays a copy of the animation. At most one exists; it is made on first
// use, remembered until it closes, and owned by the application.
#pragma once

#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"

namespace editor {

using namespace plat;

class TfrmGifPreview : public TForm {
  PLAT_DECLARE_CLASS(TfrmGifPreview, TForm)
  explicit TfrmGifPreview(TComponent* AOwner);
  ~TfrmGifPreview() override;

  TImage* imgPreview = nullptr;

  // Empties the picture (its painter stopped first), lets the window free
  // itself and forgets it.
  void FormClose(TObject* Sender, TCloseAction& Action);
};

// The floating window while it exists, nil otherwise.
TfrmGifPreview* GifPreviewWindow();
// Shows or hides the floating window; hiding empties its picture. Makes and
// shows it when there is none, and then answers true.
bool ToggleGifPreviewWindow();
// Frees the floating window at once, if there is one (the main window's
// close).
void ReleaseGifPreviewWindow();
// Stops the painter of the image control's animation and empties its
// picture.
void EmptyAnimationPicture(TImage* Image);

// Registers the window's fields and events for its description.
void RegisterPreviewForm();
void UnregisterPreviewForm();

}  // namespace editor
