// The main window's two transparent-colour buttons (main_form.h): the
// palette dialog picks the colour, the animation or one frame is made
// transparent with it.
#include <memory>

#include "platform/forms/cursor_scope.h"
#include "editor/gif_routines.h"
#include "editor/main_form.h"
#include "editor/palette_dialog.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/list_view.h"
#include "widgets/ws_list_view.h"

namespace editor {

void TfrmGifMain::btnSelectTransColorClick(TObject* Sender) {
  if (FrameRowCount() == 0 || Document == nullptr) return;
  const bool WasPlaying = Playing;
  {
    TCursorScope Busy(crHourGlass);
    std::unique_ptr<TfrmPalette> Dialog = TfrmPalette::Make(this, 1, Document);
    Dialog->SetFrameIndex(0);
    Dialog->SetSelectedIndex(shpTransColor->GetTag());
    Dialog->SetSelectedColor(shpTransColor->GetBrush()->GetColor());
    // OK with nothing picked hands back the preset, which the user did not
    // choose: as with Cancel, nothing is written.
    if (Dialog->ShowModal() == mrOk && Dialog->GetColorPicked()) {
      // The tab played on under the dialog; nothing plays what changes.
      StopPreviewPainter();
      const TColor Color = Dialog->GetSelectedColor();
      shpTransColor->GetBrush()->SetColor(Color);
      shpTransColor->SetTag(Dialog->GetSelectedIndex());
      // What the box made transparent just before was no colour of the
      // user's: the frames start from what they held, and the colour chosen
      // becomes transparent wherever a frame shows it (frame 0 through the
      // entry chosen); nothing else of any frame changes, its disposal
      // included.
      FTransparencyMemo.Restore(Document);
      FTransparencyMemo.Clear();
      const Integer Count = PictureFrameCount(Document);
      for (Integer i = 0; i < Count; ++i) {
        try {
          if (MakeColorTransparent(Document->GetImages()->FrameAt(i), Color,
                                   i == 0 ? Dialog->GetSelectedIndex() : -1))
            Modified = true;
        } catch (const Exception&) {
          // That frame stays as it was; the others change.
        }
      }
    }
  }
  // The box and the panels show what the selected frame now is.
  ShowSelectedFrame();
  RefreshPreviewWindow();
  if (WasPlaying) PlayPreview();
}

void TfrmGifMain::btnSelectFrameTransColorClick(TObject* Sender) {
  TListItem* Selected = lvFiles->GetSelected();
  if (Selected == nullptr || Document == nullptr) return;
  gif::TGIFSubImage* Frame = FrameOfRow(Selected->GetIndex());
  if (Frame == nullptr) return;
  const bool WasPlaying = Playing;
  {
    TCursorScope Busy(crHourGlass);
    std::unique_ptr<TfrmPalette> Dialog = TfrmPalette::Make(this, 1, Document);
    Dialog->SetFrameIndex(Selected->GetIndex());
    // Nothing picked: nothing written, as with Cancel.
    if (Dialog->ShowModal() == mrOk && Dialog->GetColorPicked()) {
      const Integer Index = Dialog->GetSelectedIndex();
      StopPreviewPainter();
      shpTransColor->GetBrush()->SetColor(Dialog->GetSelectedColor());
      shpTransColor->SetTag(Index);
      // The frame starts from what it held before the box was clicked.
      FTransparencyMemo.RestoreFrame(Document, Frame);
      FTransparencyMemo.Clear();
      try {
        // This frame alone; its disposal and the pixels it had clear stay.
        if (MakeColorTransparent(Frame, Dialog->GetSelectedColor(), Index)) Modified = true;
      } catch (const Exception&) {
        // The frame keeps what it had.
      }
    }
  }
  ShowSelectedFrame();
  RefreshPreviewWindow();
  if (WasPlaying) PlayPreview();
}

}  // namespace editor
