// The main window's frame list and property panels (main_form.h): row
// selection, delay, disposal, the loop controls, image transparency,
// removing and moving frames, and the frame list's popup. Each change
// stops a playing preview and plays again afterwards.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/gif_routines.h"
#include "editor/main_form.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "platform/controls/msgbox.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/list_view.h"
#include "platform/forms/std_ctrls.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_popup_menu.h"
#include "widgets/ws_button.h"
#include "widgets/ws_combo_box.h"
#include "widgets/ws_list_view.h"
#include "widgets/ws_page_control.h"
#include "widgets/ws_rad_chk.h"
#include "widgets/ws_spin_edit.h"

namespace editor {

namespace {

// The swatch's colour when the frame names none.
constexpr TColor kNoColor = clNone;

}  // namespace

gif::TGIFSubImage* TfrmGifMain::FrameOfRow(Integer Row) const {
  if (Document == nullptr || Row < 0 || Row >= Document->GetImages()->GetCount()) return nullptr;
  return Document->GetImages()->FrameAt(Row);
}

std::vector<Integer> TfrmGifMain::SelectedRows() const {
  std::vector<Integer> Rows;
  for (Integer i = 0; i < FrameRowCount(); ++i)
    if (RowSelected(i)) Rows.push_back(i);
  return Rows;
}

// ---- Selection -------------------------------------------------------------------------

void TfrmGifMain::lvFilesSelectItem(TObject* Sender, TListItem* Item, bool Selected) {
  if (Document == nullptr) return;  // still being read
  // A row let go is most often followed at once by another selected (a key
  // or a click moves the selection): the panels and the buttons follow
  // where the selection settles, not the moment between without a row.
  if (!Selected && HandleAllocated()) {
    FLetGo = true;
    if (!FLetGoPosted) FLetGoPosted = PostMessage(GetHandle(), kShowRowsLetGo, 0, 0) != FALSE;
    if (FLetGoPosted) return;
  }
  FLetGo = false;
  // A row selected returns the tab to the still frame; the panels and the
  // picture follow the first selected row whichever row changed, so a
  // selection narrowed to a row that was selected already shows it too.
  if (Selected && Item != nullptr) StopPreview(true);
  ShowSelection();
}

void TfrmGifMain::ShowRowsLetGo() {
  FLetGoPosted = false;
  if (!FLetGo || Document == nullptr) return;
  FLetGo = false;
  ShowSelection();
}

void TfrmGifMain::ShowSelection() {
  // Only the selection moves: the still picture goes on from what it
  // composed.
  const bool Saved = FNavigating;
  FNavigating = true;
  try {
    ShowSelectedFrame();
  } catch (...) {
    FNavigating = Saved;
    throw;
  }
  FNavigating = Saved;
  UpdateCommandStates();
}

void TfrmGifMain::ShowSelectedFrame() {
  TListItem* First = lvFiles->GetSelected();
  gif::TGIFSubImage* Frame = First != nullptr ? FrameOfRow(First->GetIndex()) : nullptr;
  // With no row selected the box tells of the first frame.
  ShowFrameTransparency(First != nullptr ? Frame : FrameOfRow(0));
  if (First != nullptr && !Playing && tsPreview != nullptr)
    tsPreview->SetCaption(SelectedRowCount() < 2
                              ? "Preview - Frame " + std::to_string(First->GetIndex() + 1)
                              : std::string("Preview - Multi-Select"));
  // A row whose frame is gone (rows cleared or deleted while selected)
  // shows nothing.
  if (Frame == nullptr) return;
  bool HasControl = false;
  gif::TGIFExtensionList* List = Frame->GetExtensions();
  for (Integer e = 0; e < List->GetCount(); ++e) {
    auto* Control = dynamic_cast<gif::TGIFGraphicControlExtension*>(List->ExtensionAt(e));
    if (Control == nullptr) continue;
    HasControl = true;
    ShowFrameDelay(Control->GetDelayTime(), Control->GetDisposalMethod());
    shpTransColor->GetBrush()->SetColor(Control->GetTransparentColor());
    shpTransColor->SetTag(Control->GetTransparentColorIndex());
  }
  if (!HasControl) {
    // Looking changes nothing: the panel shows what a frame without one
    // does, no delay and "None", which a change of the user's keeps.
    shpTransColor->GetBrush()->SetColor(kNoColor);
    shpTransColor->SetTag(0);
    ShowFrameDelay(0, gif::dpNone);
  }
  SchedulePreviewPicture();
}

void TfrmGifMain::ShowFrameTransparency(gif::TGIFSubImage* Frame) {
  if (chkAnimationTrans == nullptr) return;
  const bool Saved = SuppressTransparency;
  SuppressTransparency = true;
  chkAnimationTrans->SetChecked(Frame != nullptr && Frame->GetTransparent());
  SuppressTransparency = Saved;
}

void TfrmGifMain::ShowFrameDelay(Word Delay, gif::TDisposalMethod Disposal) {
  const bool SavedDelay = SuppressDelay;
  SuppressDelay = true;
  spinDelay->SetValue(Delay / 100.0);
  SuppressDelay = SavedDelay;
  const Integer Index = static_cast<Integer>(Disposal);
  if (Index >= 0 && Index <= 3) {
    const bool SavedDisposal = SuppressDisposal;
    SuppressDisposal = true;
    cboDisposal->SetItemIndex(Index);
    SuppressDisposal = SavedDisposal;
  }
}

void TfrmGifMain::lvFilesMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                   Integer X, Integer Y) {
  if (btnRemoveFrame != nullptr)
    btnRemoveFrame->SetEnabled(FrameRowCount() > 1 && SelectedRowCount() > 0);
  if (Button != mbRight || pumFrames == nullptr) return;
  POINT At{};
  GetCursorPos(&At);
  pumFrames->Popup(At.X, At.Y);
}

// ---- Frame properties ----------------------------------------------------------------

TfrmGifMain::TPreviewPause::TPreviewPause(TfrmGifMain* Form) : FForm(Form), FPlaying(Form->Playing) {
  FForm->StopPreview(true);
}

TfrmGifMain::TPreviewPause::~TPreviewPause() {
  try {
    FForm->RefreshPreviewWindow();
    if (FPlaying) FForm->PlayPreview();
  } catch (...) {
    // The change stands; the preview stays still.
  }
}

void TfrmGifMain::spinDelayChange(TObject* Sender) {
  if (SuppressDelay || Document == nullptr) return;
  const std::optional<Word> Delay = DelayOfSecondsText(spinDelay->GetText());
  if (!Delay) return;
  TPreviewPause Pause(this);
  for (Integer Row : SelectedRows())
    if (gif::TGIFSubImage* Frame = FrameOfRow(Row)) {
      FrameControlAsShown(Frame)->SetDelayTime(*Delay);
      Modified = true;
    }
}

void TfrmGifMain::spinDelayExit(TObject* Sender) {
  // The box clamps a number itself once this returns.
  if (Document == nullptr || DelayOfSecondsText(spinDelay->GetText())) return;
  ShowSelectedFrame();
}

void TfrmGifMain::cboDisposalChange(TObject* Sender) {
  if (SuppressDisposal || Document == nullptr) return;
  TPreviewPause Pause(this);
  const Integer Index = cboDisposal->GetItemIndex();
  if (Index < 0 || Index > 3) return;
  for (Integer Row : SelectedRows())
    if (gif::TGIFSubImage* Frame = FrameOfRow(Row)) {
      FrameControlAsShown(Frame)->SetDisposalMethod(static_cast<gif::TDisposalMethod>(Index));
      Modified = true;
    }
}

// ---- Animation properties ------------------------------------------------------------

void TfrmGifMain::optLoopForeverClick(TObject* Sender) {
  if (Document == nullptr) return;  // still being read
  if (SuppressLoop) {
    lblPlayTimes->SetEnabled(optLoopSpecified->GetChecked());
    spinPlayTimes->SetEnabled(optLoopSpecified->GetChecked());
    return;
  }
  TPreviewPause Pause(this);
  ApplyLoopSetting();
  if (Document->GetImages()->GetCount() > 0) Modified = true;
}

void TfrmGifMain::spinPlayTimesChange(TObject* Sender) {
  double Typed = 0;
  if (!TryStrToFloat(spinPlayTimes->GetText(), Typed)) return;
  optLoopForeverClick(Sender);
}

void TfrmGifMain::spinPlayTimesExit(TObject* Sender) {
  double Typed = 0;
  if (Document == nullptr || TryStrToFloat(spinPlayTimes->GetText(), Typed)) return;
  const bool Saved = SuppressLoop;
  SuppressLoop = true;
  spinPlayTimes->SetValue(GetLoopCount(Document));
  SuppressLoop = Saved;
}

void TfrmGifMain::chkAnimationTransClick(TObject* Sender) {
  if (Document == nullptr) return;  // still being read
  const bool On = chkAnimationTrans->GetChecked();
  for (TControl* Control : std::initializer_list<TControl*>{
           lblTransparent, shpTransColor, btnSelectTransColor, btnSelectFrameTransColor})
    if (Control != nullptr) Control->SetEnabled(On);
  // The box only showing a frame's state changes nothing, a playing
  // preview included.
  if (SuppressTransparency || !HasDocument) return;
  const bool WasPlaying = Playing;
  StopPreview(true);
  ApplyTransparency();
  // The swatch and the picture show what the selected frame now holds.
  ShowSelectedFrame();
  RefreshPreviewWindow();
  if (WasPlaying) PlayPreview();
}

// ---- Remove and move -----------------------------------------------------------------

void TfrmGifMain::RemoveSelectedFrames() {
  const std::vector<Integer> Rows = SelectedRows();
  if (Rows.empty()) return;
  if (FrameRowCount() == 1 || static_cast<Integer>(Rows.size()) == FrameRowCount()) {
    Application->MessageBox(sAtLeastOneFrame, sCantDeleteFrame, MB_ICONWARNING | MB_OK);
    return;
  }
  // On a screen far larger than its frames, the frames that go may be the
  // ones that made it showable: the animation left would be one a save
  // writes and opening refuses, so it stays as it is.
  if (!RemovalShows(Document, Rows)) {
    Application->MessageBox(
        Format(sFramesHoldTheScreen, {Document->GetWidth(), Document->GetHeight()}),
        sCantDeleteFrame, MB_ICONWARNING | MB_OK);
    return;
  }
  StopPreview(true);
  const Integer NewSel = std::max(Rows.front() - 1, 0);
  const bool FirstGoes = Rows.front() == 0;
  for (auto Row = Rows.rbegin(); Row != Rows.rend(); ++Row) {
    if (*Row < Document->GetImages()->GetCount()) Document->GetImages()->Delete(*Row);
    lvFiles->GetItems()->Delete(*Row);
  }
  RenumberRows(0);
  // The loop count belongs to frame 0: the new first frame takes the one
  // the panel shows.
  if (FirstGoes) ApplyLoopSetting();
  if (NewSel < FrameRowCount()) lvFiles->GetItems()->GetItem(NewSel)->SetSelected(true);
  Modified = true;
  UpdateCommandStates();
}

void TfrmGifMain::MoveSelectedFrame(bool Up) {
  TListItem* Selected = lvFiles->GetSelected();
  if (Selected == nullptr) return;
  const Integer I = Selected->GetIndex();
  const Integer J = Up ? I - 1 : I + 1;
  if (J < 0 || J >= FrameRowCount() || J >= Document->GetImages()->GetCount()) return;
  StopPreview(true);
  MoveFrame(I, J, Document);
  TListItem* From = lvFiles->GetItems()->GetItem(I);
  TListItem* To = lvFiles->GetItems()->GetItem(J);
  const std::string FromCaption = From->GetCaption();
  From->SetCaption(RenumberFrameCaption(To->GetCaption(), I + 1));
  To->SetCaption(RenumberFrameCaption(FromCaption, J + 1));
  const std::string FromSize = From->GetSubItems()->Get(0);
  From->GetSubItems()->Put(0, To->GetSubItems()->Get(0));
  To->GetSubItems()->Put(0, FromSize);
  From->SetSelected(false);
  To->SetSelected(true);
  Modified = true;
}

}  // namespace editor
