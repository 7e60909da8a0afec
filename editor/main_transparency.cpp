// The main window's two transparent-colour buttons (main_form.h): the
// palette dialog picks the colour, the animation or one frame is made
// transparent with it.
#include <memory>

#include "editor/cursor_scope.h"
#include "editor/gif_routines.h"
#include "editor/main_form.h"
#include "editor/palette_dialog.h"
#include "gif/gif_extensions.h"
#include "gif/gif_header.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/forms/list_view.h"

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
    // The dialog gives back an entry of the frame's map; without a map
    // read (the preset handed back as it was) nothing is written.
    if (Dialog->ShowModal() == mrOk && Dialog->GetColorMap() != nullptr &&
        Dialog->GetSelectedIndex() >= 0) {
      // The tab played on under the dialog; nothing plays what changes.
      StopPreviewPainter();
      const TColor Color = Dialog->GetSelectedColor();
      shpTransColor->GetBrush()->SetColor(Color);
      shpTransColor->SetTag(Dialog->GetSelectedIndex());
      if (Document->GetHeader() != nullptr) Document->GetHeader()->SetBackgroundColor(Color);
      for (Integer i = 0; i < Document->GetImages()->GetCount(); ++i) {
        gif::TGIFSubImage* Frame = Document->GetImages()->FrameAt(i);
        gif::TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
        if (Control == nullptr) continue;
        Modified = true;
        Control->SetTransparent(true);
        if (i == 0) {
          // The entry chosen, not the first entry of the same colour.
          Control->SetTransparentColorIndex(static_cast<Byte>(Dialog->GetSelectedIndex()));
        } else {
          const TColor Corner = BottomLeftColor(Frame);
          if (Corner != Control->GetTransparentColor()) Control->SetTransparentColor(Corner);
        }
        Control->SetDisposalMethod(gif::dpBackground);
        // The frame's drawing follows its new transparent colour.
        Frame->FreeMask();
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
    if (Dialog->ShowModal() == mrOk && Dialog->GetColorMap() != nullptr &&
        Dialog->GetSelectedIndex() >= 0) {
      const Integer Index = Dialog->GetSelectedIndex();
      StopPreviewPainter();
      shpTransColor->GetBrush()->SetColor(Dialog->GetSelectedColor());
      shpTransColor->SetTag(Index);
      try {
        gif::TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
        if (Control == nullptr) {
          EnsureFrameControl(Frame, 0);
          Control = Frame->GetGraphicControlExtension();
        }
        if (Control != nullptr &&
            (Control->GetTransparentColorIndex() != Index || !Control->GetTransparent())) {
          Control->SetTransparentColorIndex(static_cast<Byte>(Index));
          Control->SetTransparent(true);
          Control->SetDisposalMethod(gif::dpBackground);
          Frame->FreeMask();
          Modified = true;
        }
      } catch (const Exception&) {
        // The frame keeps what it had.
      }
    }
  }
  ShowSelectedFrame();
  if (WasPlaying) PlayPreview();
}

}  // namespace editor
