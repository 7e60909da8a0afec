// The main window: state, dispatch, enabling rules, shortcuts, start-up
// and closing (main_form.h).
#include "editor/main_form.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "editor/file_utils.h"
#include "editor/frame_composer.h"
#include "editor/gif_routines.h"
#include "editor/preview_form.h"
#include "gif/gif_image.h"
#include "imaging/view/pictor.h"
#include "platform/controls/msgbox.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/list_view.h"
#include "platform/forms/menus.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_dialogs.h"
#include "platform/forms/std_edits.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/files.h"
#include "platform/rtl/resources.h"
#include "platform/user/input.h"
#include "platform/user/user.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_sub_item.h"
#include "widgets/ws_button.h"
#include "widgets/ws_combo_box.h"
#include "widgets/ws_list_view.h"
#include "widgets/ws_page_control.h"
#include "widgets/ws_panel.h"
#include "widgets/ws_rad_chk.h"
#include "widgets/ws_spin_edit.h"

namespace editor {

PLAT_IMPLEMENT_CLASS(TfrmGifMain, TForm, &NewComponent<TfrmGifMain>)

namespace {

constexpr const char* kUntitled = "[UNTITLED]";

// The keys a text box acts on itself.
bool IsTextBoxKey(TShortCut Key) {
  static constexpr TShortCut kKeys[] = {
      scCtrl | 'A',      scCtrl | 'C',         scCtrl | 'V',         scCtrl | 'X',
      scCtrl | 'Z',      VK_DELETE,            scShift | VK_DELETE,  scCtrl | VK_DELETE,
      VK_BACK,           scCtrl | VK_BACK,     scCtrl | VK_INSERT,   scShift | VK_INSERT,
  };
  return std::find(std::begin(kKeys), std::end(kKeys), Key) != std::end(kKeys);
}

}  // namespace

TfrmGifMain::TfrmGifMain(TComponent* AOwner) : TForm(AOwner) {}

TfrmGifMain::~TfrmGifMain() {
  // The painters play with this window's handlers: they end first.
  ReleaseGifPreviewWindow();
  StopPreviewPainter();
  FreeRetiredDocuments(true);
  if (ImageGIF != nullptr) EmptyAnimationPicture(ImageGIF);
  delete Document;
}

// ---- Dispatch ------------------------------------------------------------------------

void TfrmGifMain::MenuItemClick(TObject* Sender) {
  if (auto* Component = dynamic_cast<TComponent*>(Sender)) RunCommand(Component->GetTag());
}

bool TfrmGifMain::DialogShowing() {
  // A dialog showing disables every other window of the program at the
  // window system, leaving the window's own Enabled alone.
  return HandleAllocated() && !IsWindowEnabled(GetHandle()) && GetEnabled();
}

void TfrmGifMain::RunCommand(Integer Command) {
  // Under a dialog (a shortcut reaching a window the dialog disabled) or
  // inside another command (one that lets messages through), nothing runs.
  if (DialogShowing() || FCommandDepth > 0) return;
  // Exit is the user's own close request: it is not made to wait for
  // itself.
  if (Command == cmdExit) {
    Close();
    UpdateCommandStates();
    RefreshPreviewWindow();
    return;
  }
  struct TCommandScope {
    TfrmGifMain* Form;
    explicit TCommandScope(TfrmGifMain* AForm) : Form(AForm) { ++Form->FCommandDepth; }
    ~TCommandScope() { --Form->FCommandDepth; }
  };
  try {
    TCommandScope Running(this);
    // What "Use Image Transparency" puts back is the frames' own state from
    // before the box was clicked: a command that may change the frames
    // makes it stale.
    switch (Command) {
      case cmdSave: case cmdSaveAs: case cmdSaveAsFlash: case cmdSelectAllFrames:
      case cmdTogglePreviewWindow: case cmdPlayAnimation: case cmdPauseAnimation:
      case cmdGotoFirstFrame: case cmdPaletteDefaults: case cmdFrameSizeDefaults:
      case cmdGetHtmlCode: case cmdHelpContents: case cmdAbout: break;
      default: FTransparencyMemo.Clear(); break;
    }
    switch (Command) {
      case cmdNew: NewAnimation(); break;
      case cmdOpen: OpenAnimation(); break;
      case cmdSave: SaveAnimation(); break;
      case cmdSaveAs: SaveAnimationAs(); break;
      case cmdSaveAsFlash: ExportFlash(); break;
      case cmdImportAvi: ImportAvi(); break;
      case cmdInsertFrame: InsertFrames(); break;
      case cmdRemoveFrame: RemoveSelectedFrames(); break;
      case cmdSelectAllFrames: SelectAllFrames(); break;
      case cmdMoveFrameUp: MoveSelectedFrame(true); break;
      case cmdMoveFrameDown: MoveSelectedFrame(false); break;
      case cmdTogglePreviewWindow: TogglePreviewWindow(); break;
      case cmdPlayAnimation: PlayPreview(); break;
      case cmdPauseAnimation: StopPreview(true); break;
      case cmdGotoFirstFrame: RewindPreview(); break;
      case cmdPaletteDefaults: ShowPaletteDefaults(); break;
      case cmdFrameSizeDefaults: ShowFrameSizeDefaults(); break;
      case cmdGetHtmlCode: ShowHtmlCode(); break;
      case cmdOptimize: ShowOptimizeWizard(); break;
      case cmdHelpContents: ShowHelpContents(); break;
      case cmdAbout: ShowAbout(); break;
      default: break;
    }
  } catch (...) {
    // The window stays consistent whatever the command did; the error goes
    // on to the application's handler.
    UpdateCommandStates();
    RefreshPreviewWindow();
    CloseIfAsked();
    throw;
  }
  UpdateCommandStates();
  RefreshPreviewWindow();
  CloseIfAsked();
}

void TfrmGifMain::BarBeforeShortCut(toolbars::TcbBarManager* Sender, TShortCut ShortCut,
                                    bool& Allow) {
  TWinControl* Focused = FindControl(GetFocus());
  if (IsTextBoxKey(ShortCut) && dynamic_cast<TCustomEdit*>(Focused) != nullptr)
    Allow = false;
  // Delete removes frames only where the frames are: on another control
  // (a list, a radio button, the preview) it means nothing and must not
  // reach a command that throws frames away.
  else if (ShortCut == VK_DELETE && (lvFiles == nullptr || !lvFiles->ContainsControl(Focused)))
    Allow = false;
}

void TfrmGifMain::CloseIfAsked() {
  if (!FCloseAsked) return;
  FCloseAsked = false;
  Close();
}

toolbars::TcbBarButton* TfrmGifMain::CommandButton(Integer Command) const {
  for (toolbars::TcbBarButton* Button :
       {btnNew, btnOpen, btnExit, btnSave, btnSaveAs, btnSaveAsFlash, btnImportAvi, btnInsertFrame,
        btnRemoveFrame, btnSelectAllFrames, btnMoveFrameUp, btnMoveFrameDown, btnTogglePreviewWindow,
        btnPlayAnimation, btnPauseAnimation, btnGotoFirstFrame, btnPaletteDefaults,
        btnFrameSizeDefaults, btnGetHtmlCode, btnOptimize, btnHelpContents, btnAbout})
    if (Button != nullptr && Button->GetTag() == Command) return Button;
  return nullptr;
}

void TfrmGifMain::UpdateCommandStates() {
  const Integer R = FrameRowCount();
  const Integer S = SelectedRowCount();
  const bool Paused = Playing && HasDocument;
  auto Enable = [this](Integer Command, bool Value) {
    if (toolbars::TcbBarButton* Button = CommandButton(Command)) Button->SetEnabled(Value);
  };
  Enable(cmdPlayAnimation, !Playing && HasDocument && R > 1);
  Enable(cmdPauseAnimation, Paused);
  Enable(cmdGotoFirstFrame, Paused);
  for (Integer Command : {cmdSave, cmdSaveAs, cmdSaveAsFlash}) Enable(Command, HasDocument);
  Enable(cmdGetHtmlCode, HasDocument && S > 0);
  Enable(cmdOptimize, HasDocument && S > 0);
  Enable(cmdRemoveFrame, S > 0);
  if (pnlProperties != nullptr) pnlProperties->SetEnabled(HasDocument);
  if (pcPreview != nullptr) pcPreview->SetEnabled(HasDocument);
  if (tsPreview != nullptr) tsPreview->SetEnabled(HasDocument);
  for (TControl* Control :
       std::initializer_list<TControl*>{lblDelay1, lblDelay2, spinDelay, lblDisposal, cboDisposal})
    if (Control != nullptr) Control->SetEnabled(S > 0);
  // The panel's enabling touches its children: the loop and transparency
  // controls follow their boxes again.
  const bool Specified = optLoopSpecified != nullptr && optLoopSpecified->GetChecked();
  for (TControl* Control : std::initializer_list<TControl*>{lblPlayTimes, spinPlayTimes})
    if (Control != nullptr) Control->SetEnabled(Specified);
  const bool Transparency = chkAnimationTrans != nullptr && chkAnimationTrans->GetChecked();
  for (TControl* Control :
       std::initializer_list<TControl*>{lblTransparent, shpTransColor, btnSelectTransColor})
    if (Control != nullptr) Control->SetEnabled(Transparency);
  if (btnSelectFrameTransColor != nullptr)
    btnSelectFrameTransColor->SetEnabled(S == 1 && chkAnimationTrans != nullptr &&
                                         chkAnimationTrans->GetChecked());
  Enable(cmdMoveFrameUp, S == 1 && R > 0 && !RowSelected(0));
  Enable(cmdMoveFrameDown, S == 1 && R > 0 && !RowSelected(R - 1));
}

void TfrmGifMain::AssignShortcuts() {
  struct TKey {
    Integer Command;
    Word Key;
    bool Ctrl;
  };
  static constexpr TKey kKeys[] = {
      {cmdNew, 'N', true},           {cmdOpen, 'O', true},           {cmdSave, 'S', true},
      {cmdInsertFrame, 'I', true},   {cmdRemoveFrame, VK_DELETE, false},
      {cmdSelectAllFrames, 'A', true}, {cmdMoveFrameUp, 'U', true},  {cmdMoveFrameDown, 'D', true},
      {cmdPlayAnimation, 'P', true}, {cmdPauseAnimation, 'X', true}, {cmdHelpContents, VK_F1, false},
  };
  for (const TKey& Key : kKeys)
    if (toolbars::TcbBarButton* Button = CommandButton(Key.Command))
      Button->SetShortCut(ShortCut(Key.Key, Key.Ctrl ? TShiftState{ssCtrl} : TShiftState{}));
}

void TfrmGifMain::LoadCommandGlyphs() {
  for (Integer Command = cmdNew; Command <= cmdAbout; ++Command) {
    toolbars::TcbBarButton* Button = CommandButton(Command);
    if (Button == nullptr) continue;
    std::unique_ptr<TBitmap> Glyph(new TBitmap());
    Glyph->LoadFromResourceName(HInstance, "CMD" + std::to_string(Command));
    Button->SetGlyph(Glyph.get());
    // The toolbar's drop-down of the save commands shows only Save's glyph.
    if (Command == cmdSave && sbtnSave != nullptr) sbtnSave->SetGlyph(Glyph.get());
  }
}

void TfrmGifMain::SetStatusText(const std::string& Text, Integer Panel) {
  if (StatusBar == nullptr || Panel < 0 || Panel >= StatusBar->GetPanels()->GetCount()) return;
  StatusBar->GetPanels()->GetItem(Panel)->SetText(Text);
  StatusBar->Repaint();
}

void TfrmGifMain::UpdateCaption() {
  SetCaption(std::string(kMainTitle) + " - " + (FileName.empty() ? kUntitled : FileName));
}

// ---- The frame list ------------------------------------------------------------------

Integer TfrmGifMain::FrameRowCount() const {
  return lvFiles != nullptr ? lvFiles->GetItems()->GetCount() : 0;
}

Integer TfrmGifMain::SelectedRowCount() const {
  return lvFiles != nullptr ? lvFiles->GetSelCount() : 0;
}

bool TfrmGifMain::RowSelected(Integer Index) const {
  return lvFiles != nullptr && Index >= 0 && Index < FrameRowCount() &&
         lvFiles->GetItems()->GetItem(Index)->GetSelected();
}

void TfrmGifMain::SelectAllFrames() {
  if (lvFiles != nullptr) lvFiles->SelectAll();
}

// ---- Commands of this window ---------------------------------------------------------

void TfrmGifMain::ShowHelpContents() {
  OpenDocument(ProgramFolder() + "help/index.html", GetHandle());
}

// ---- Window events -------------------------------------------------------------------

void TfrmGifMain::FormCreate(TObject* Sender) {
  gif::GIFDefaultPaintOptions |= gif::poDirect;
  Application->SetTitle(kMainTitle);
  UpdateCaption();
  Document = NewDocument();
  FPictureFilter = PictureFilter();
  HasDocument = false;
  for (TImage* Image : {imgPreview, ImageGIF})
    if (Image != nullptr) Image->SetAlign(alClient);
  if (lvFiles != nullptr) lvFiles->GetItems()->Clear();
  if (Pictor1 != nullptr) {
    // Hidden for good, but with its window, as the picture reading needs.
    Pictor1->HandleNeeded();
    FPictureReader = std::make_unique<TPictorFileReader>(Pictor1);
  }
  const std::string Samples = ProgramFolder() + "images/";
  ImageFolder = DirectoryExists(Samples) ? Samples : ProgramFolder();
  if (pnlProperties != nullptr) {
    pnlProperties->SetBevelInner(bvNone);
    pnlProperties->SetBevelOuter(bvNone);
  }
  LoadCommandGlyphs();
  AssignShortcuts();
  if (cbBarManager1 != nullptr)
    cbBarManager1->OnBeforeShortCut =
        toolbars::TcbBarBeforeShortCutEvent(this, &TfrmGifMain::BarBeforeShortCut);
}

void TfrmGifMain::FormShow(TObject* Sender) { UpdateCommandStates(); }

void TfrmGifMain::FormClose(TObject* Sender, TCloseAction& Action) {
  StopPreview(true);
  if (imgPreview != nullptr) imgPreview->GetPicture()->SetGraphic(nullptr);
  ReleaseGifPreviewWindow();
}

void TfrmGifMain::FormCloseQuery(TObject* Sender, bool& CanClose) {
  CanClose = false;
  // A dialog showing takes the window's close requests away, as it takes
  // its input; a request while a command runs waits until it has ended.
  if (DialogShowing()) return;
  if (FCommandDepth > 0) {
    FCloseAsked = true;
    return;
  }
  try {
    if (!Modified) {
      CanClose = true;
      return;
    }
    const std::string Name = FileName.empty() ? "the UNTITLED Image" : ExtractFileName(FileName);
    switch (Application->MessageBox("Would you like to save the changes to " + Name + " ?",
                                    "Confirm", MB_ICONQUESTION | MB_YESNOCANCEL)) {
      case IDYES: CanClose = SaveAnimation(); break;
      case IDNO: CanClose = true; break;
      default: break;
    }
  } catch (...) {
    // A failed save keeps the window and its unsaved animation.
    CanClose = false;
    Application->HandleException(this);
  }
}

}  // namespace editor
