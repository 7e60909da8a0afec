// The main window's document road (main_form.h): new, open, save and save
// as, inserting frames from picture files, and the frame rows that stay in
// step with the Document's frames on every path.
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/frame_composer.h"
#include "editor/frame_size_form.h"
#include "editor/gif_routines.h"
#include "editor/main_form.h"
#include "editor/preview_form.h"
#include "gif/gif_image.h"
#include "platform/controls/msgbox.h"
#include "platform/forms/cursor_scope.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/list_view.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/files.h"
#include "platform/rtl/sysutils.h"
#include "widgets/ws_list_view.h"
#include "widgets/ws_rad_chk.h"
#include "widgets/ws_spin_edit.h"

namespace editor {

namespace {

TNewAnimationWizardFactory& WizardFactory() {
  static TNewAnimationWizardFactory Factory;
  return Factory;
}

std::map<Integer, TCommandHandler>& CommandHandlers() {
  static std::map<Integer, TCommandHandler> Handlers;
  return Handlers;
}

}  // namespace

void SetNewAnimationWizardFactory(TNewAnimationWizardFactory Factory) {
  WizardFactory() = std::move(Factory);
}

void RegisterCommandHandler(Integer Command, TCommandHandler Handler) {
  if (Handler)
    CommandHandlers()[Command] = std::move(Handler);
  else
    CommandHandlers().erase(Command);
}

void TfrmGifMain::RunRegisteredCommand(Integer Command) {
  auto Found = CommandHandlers().find(Command);
  if (Found != CommandHandlers().end()) Found->second(this);
}

std::unique_ptr<TNewAnimationChoices> TfrmGifMain::CreateNewAnimationWizard() {
  return WizardFactory() ? WizardFactory()(this) : nullptr;
}

Word DelayFromSecondsText(const std::string& Text) { return DelayOfSecondsText(Text).value_or(0); }

std::optional<Word> DelayOfSecondsText(const std::string& Text) {
  size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;
  if (i < Text.size() && Text[i] == '+') ++i;
  uint64_t Hundredths = 0;
  bool Digits = false;
  for (; i < Text.size() && std::isdigit(static_cast<unsigned char>(Text[i])) != 0; ++i) {
    Digits = true;
    Hundredths = std::min<uint64_t>(Hundredths * 10 + (Text[i] - '0'), 1000000);
  }
  Hundredths *= 100;
  if (i < Text.size() && (Text[i] == '.' || Text[i] == ',')) {
    ++i;
    uint64_t Scale = 10;
    for (; i < Text.size() && std::isdigit(static_cast<unsigned char>(Text[i])) != 0; ++i) {
      Digits = true;
      Hundredths += (Text[i] - '0') * Scale;  // digits past the hundredths add 0
      Scale /= 10;
    }
  }
  while (i < Text.size() && Text[i] == ' ') ++i;
  if (!Digits || i != Text.size()) return std::nullopt;
  return static_cast<Word>(std::min<uint64_t>(Hundredths, 0xFFFF));
}

// ---- The Document ---------------------------------------------------------------------

gif::TGIFImage* TfrmGifMain::NewDocument() const {
  auto* Image = new gif::TGIFImage();
  Image->OnFramePaint = TNotifyEvent(const_cast<TfrmGifMain*>(this), &TfrmGifMain::FramePaintEvent);
  Image->OnPlayEnd = TNotifyEvent(const_cast<TfrmGifMain*>(this), &TfrmGifMain::PlayEndEvent);
  return Image;
}

void TfrmGifMain::ReplaceDocument(gif::TGIFImage* Image) {
  // The tab may still play the old Document: its painter goes first, or,
  // inside one of its events, the Document waits until it has gone.
  gif::TGIFImage* Old = Document;
  const bool Free = FPlayImage != Old || StopPreviewPainter();
  Document = Image;
  OptimizedCoding = false;
  FTransparencyMemo.Clear();
  if (FComposer != nullptr) FComposer->Reset();
  if (Free)
    delete Old;
  else
    FRetiredDocuments.push_back(Old);
}

bool TfrmGifMain::QuerySaveChanges() {
  if (!Modified) return true;
  const std::string Name = FileName.empty() ? sUntitledImage : ExtractFileName(FileName);
  switch (Application->MessageBox(Format(sSaveChanges, {Name}), sConfirm,
                                  MB_ICONQUESTION | MB_YESNOCANCEL)) {
    case IDYES: return SaveAnimation();
    case IDNO: return true;
    default: return false;
  }
}

// ---- Rows ------------------------------------------------------------------------------

std::string TfrmGifMain::RenumberFrameCaption(const std::string& Caption, Integer Number) {
  const size_t Dash = Caption.find(" - ");
  std::string Out = "Frame " + std::to_string(Number);
  if (Dash != std::string::npos) Out += Caption.substr(Dash);
  return Out;
}

std::string TfrmGifMain::FrameSizeText(Integer Index) const {
  // The frame's own size, which its rendering would have: a frame of no
  // pixels has none.
  const gif::TGIFSubImage* Frame = Document->GetImages()->FrameAt(Index);
  if (Frame->IsEmpty()) return "Unknown";
  return std::to_string(Frame->GetWidth()) + " x " + std::to_string(Frame->GetHeight());
}

void TfrmGifMain::AddFrameRow(Integer Index, const std::string& File, bool Append) {
  TListItem* Item =
      Append ? lvFiles->GetItems()->Add() : lvFiles->GetItems()->Insert(Index);
  Item->SetCaption("Frame " + std::to_string(Index + 1) + " - " + ExtractFileName(File));
  Item->GetSubItems()->Add(FrameSizeText(Index));
}

void TfrmGifMain::RenumberRows(Integer From) {
  TListItems* Items = lvFiles->GetItems();
  for (Integer i = std::max<Integer>(From, 0); i < Items->GetCount(); ++i)
    Items->GetItem(i)->SetCaption(RenumberFrameCaption(Items->GetItem(i)->GetCaption(), i + 1));
}

void TfrmGifMain::UpdateSizeTexts() {
  TListItems* Items = lvFiles->GetItems();
  const Integer Count = std::min(Items->GetCount(), Document->GetImages()->GetCount());
  for (Integer i = 0; i < Count; ++i) {
    TStrings* Sub = Items->GetItem(i)->GetSubItems();
    if (Sub->GetCount() == 0)
      Sub->Add(FrameSizeText(i));
    else
      Sub->Put(0, FrameSizeText(i));
  }
}

void TfrmGifMain::FillFrameList() {
  TListItems* Items = lvFiles->GetItems();
  // A comment or other block after the last picture is no frame to show.
  const Integer Count = PictureFrameCount(Document);
  Items->BeginUpdate();
  Items->Clear();
  Items->SetCount(Count);  // room for the rows at once
  for (Integer i = 0; i < Count; ++i) AddFrameRow(i, FileName, true);
  Items->EndUpdate();
}

// ---- Loop and transparency --------------------------------------------------------------

void TfrmGifMain::ShowLoopCount(Integer Plays) {
  const bool Saved = SuppressLoop;
  SuppressLoop = true;
  if (Plays != 0) {
    spinPlayTimes->SetValue(Plays);
    optLoopSpecified->SetChecked(true);
  } else {
    optLoopForever->SetChecked(true);
  }
  SuppressLoop = Saved;
  lblPlayTimes->SetEnabled(optLoopSpecified->GetChecked());
  spinPlayTimes->SetEnabled(optLoopSpecified->GetChecked());
  KeepFocusOnCheckedLoopButton();
}

void TfrmGifMain::KeepFocusOnCheckedLoopButton() {
  // A radio button checks itself whenever the focus comes back to it, as
  // it does when the window is active again after any dialog: left on the
  // button the document no longer chose, it would rewrite the loop count.
  // A window that takes no focus now (disabled under a long import) keeps
  // none for the button: the focus comes back to the window itself.
  TWinControl* Focused = GetActiveControl();
  for (widgets::TWsRadioButton* Button : {optLoopForever, optLoopSpecified}) {
    if (Focused != Button || Button->GetChecked()) continue;
    widgets::TWsRadioButton* Checked = Button == optLoopForever ? optLoopSpecified : optLoopForever;
    SetActiveControl(Checked->CanFocus() ? Checked : nullptr);
  }
}

void TfrmGifMain::ApplyLoopSetting() {
  lblPlayTimes->SetEnabled(optLoopSpecified->GetChecked());
  spinPlayTimes->SetEnabled(optLoopSpecified->GetChecked());
  // A typed count is used within the box's range.
  const auto Plays = static_cast<Integer>(spinPlayTimes->ClampValue(spinPlayTimes->GetIntegerValue()));
  SetLoopCount(Document, optLoopForever->GetChecked() ? 0 : Plays);
}

void TfrmGifMain::ApplyTransparency() {
  const bool On = chkAnimationTrans->GetChecked();
  Modified = true;
  Document->SetTransparent(On);
  // Back where the box stood before the user first clicked it: the frames
  // get what they held then, each its own, not one setting for all.
  if (On == FTransparencyMemoOn && FTransparencyMemo.Restore(Document)) {
    FTransparencyMemo.Clear();
    return;
  }
  if (!FTransparencyMemo.Holds(Document)) {
    FTransparencyMemo.Take(Document);
    FTransparencyMemoOn = !On;
  }
  // Blocks after the last picture show nothing and take no extension.
  const Integer Count = PictureFrameCount(Document);
  for (Integer i = 0; i < Count; ++i) {
    try {
      TGIFSubImage* Frame = Document->GetImages()->FrameAt(i);
      if (Frame->IsEmpty() || Frame->GetTransparent() == On) continue;
      // Only the transparency changes: a frame given an extension for it
      // keeps no delay and disposal None, as before.
      FrameControlAsShown(Frame)->SetTransparent(On);
      // The frame's drawing follows its transparency.
      Frame->FreeMask();
    } catch (const Exception&) {
      // That frame stays as it was; the others change.
    }
  }
}

// ---- New --------------------------------------------------------------------------------

bool TfrmGifMain::NewAnimation() {
  if (!QuerySaveChanges()) return false;
  RunNewAnimationWizard();
  return true;
}

void TfrmGifMain::ClearDocument() {
  StopPreview(true);
  FileName.clear();
  UpdateCaption();
  Modified = false;
  Document->Clear();
  OptimizedCoding = false;
  if (imgPreview != nullptr) imgPreview->GetPicture()->SetGraphic(nullptr);
  if (ImageGIF != nullptr) EmptyAnimationPicture(ImageGIF);
  lvFiles->GetItems()->Clear();
  ShowFrameTransparency(nullptr);
}

void TfrmGifMain::RunNewAnimationWizard() {
  std::unique_ptr<TNewAnimationChoices> Wizard = CreateNewAnimationWizard();
  if (Wizard == nullptr) {
    ClearDocument();
    return;
  }
  // The open animation stays in the window while the wizard asks, and
  // stays there when it is cancelled: it goes only for the new one.
  if (!Wizard->Execute()) return;
  ClearDocument();
  {
    TCursorScope Busy(crHourGlass);
    TMergeQuestionScope OneQuestion;
    for (const std::string& File : Wizard->ImageFiles()) InsertPictureFile(File, 0, true);
    // The loop controls' handlers write the loop extension; a control
    // already showing the choice fires nothing, so it is written here too.
    if (Wizard->LoopForever()) {
      optLoopForever->SetChecked(true);
    } else {
      optLoopSpecified->SetChecked(true);
      spinPlayTimes->SetValue(Wizard->PlayCount());
    }
    KeepFocusOnCheckedLoopButton();
    ApplyLoopSetting();
    const Word Delay = DelayFromSecondsText(Wizard->DelayText());
    // Only the delay: a frame of an animation chosen here that had no
    // graphic control extension plays as it did.
    for (Integer i = 0; i < Document->GetImages()->GetCount(); ++i)
      SetFrameDelay(Document->GetImages()->FrameAt(i), Delay);
    HasDocument = FrameRowCount() > 0;
  }
  if (FrameRowCount() > 0) {
    lvFiles->ClearSelection();
    lvFiles->GetItems()->GetItem(0)->SetSelected(true);
  }
  // The pictures stay as they are: a frame is transparent where its
  // picture is, and the box shows the first frame's state.
  ShowSelectedFrame();
}

// ---- Open -------------------------------------------------------------------------------

bool TfrmGifMain::OpenAnimation() {
  if (!QuerySaveChanges()) return false;
  dlgOpen2->SetOptions(TOpenOptions{ofHideReadOnly, ofPathMustExist, ofFileMustExist,
                                    ofEnableSizing});
  dlgOpen2->SetInitialDir(ImageFolder);
  dlgOpen2->SetFilter(GraphicFilter(gif::TGIFImage::StaticClass()));
  dlgOpen2->SetFileName("");
  if (!dlgOpen2->Execute()) return false;
  const std::string Chosen = dlgOpen2->GetFileName();
  ImageFolder = ExtractFilePath(Chosen);
  return LoadAnimation(Chosen);
}

bool TfrmGifMain::LoadAnimation(const std::string& AFileName) {
  if (!FileExists(AFileName)) {
    Application->MessageBox(sFileNotFound + AFileName, sFileNotFoundCaption,
                            MB_ICONERROR | MB_OK);
    return false;
  }
  std::unique_ptr<gif::TGIFImage> Loaded(NewDocument());
  // A file refused is told once, by LoadGifFile.
  if (!LoadGifFile(Loaded.get(), AFileName)) return false;
  // A tiny file may declare a vast screen: what its frames cover is shown,
  // and a file whose frames lie too far apart to show is refused.
  if (TRect Area; !TFrameComposer::ComposedArea(Loaded.get(), Area)) {
    TellScreenTooLarge(AFileName, Loaded->GetWidth(), Loaded->GetHeight());
    return false;
  }
  StopPreview(true);
  ReplaceDocument(Loaded.release());
  HasDocument = true;
  FileName = AFileName;
  Modified = false;
  UpdateCaption();
  ShowLoopCount(GetLoopCount(Document));
  FillFrameList();
  if (FrameRowCount() > 0) {
    lvFiles->ClearSelection();
    lvFiles->GetItems()->GetItem(0)->SetSelected(true);
  }
  return true;
}

// ---- Save -------------------------------------------------------------------------------

void TfrmGifMain::WriteAnimation(const std::string& AFileName) {
  // Written as a copy of it was: with the library's own encoder and plain
  // LZW coding, whatever an optimisation of its colour maps left in the
  // Document, unless it is the optimisation wizard's result; writing
  // changes nothing else of it, so no copy is made.
  const gif::TEncoderKind Kind = Document->GetEncoderKind();
  const bool Compact = Document->GetCompactCoding();
  struct TSettingsBack {
    gif::TGIFImage* Image;
    gif::TEncoderKind Kind;
    bool Compact;
    ~TSettingsBack() {
      Image->SetEncoderKind(Kind);
      Image->SetCompactCoding(Compact);
    }
  } Back{Document, Kind, Compact};
  Document->SetEncoderKind(gif::GIFDefaultEncoderKind);
  Document->SetCompactCoding(OptimizedCoding);
  Document->SaveToFile(AFileName);
}

bool TfrmGifMain::SaveAnimation() {
  if (Playing) StopPreview(true);
  StopPreviewPainter();
  if (FileName.empty()) return SaveAnimationAs();
  PrepareAnimation(Document, false, 0);
  WriteAnimation(FileName);
  Modified = false;
  return true;
}

bool TfrmGifMain::SaveAnimationAs() {
  if (Playing) StopPreview(true);
  StopPreviewPainter();
  // The dialog proposes this document's own name, never the one an
  // earlier Save As (or export) left in it; an untitled one proposes none.
  if (!FileName.empty()) dlgSave->SetInitialDir(ExtractFilePath(FileName));
  dlgSave->SetFileName(ExtractFileName(FileName));
  if (!dlgSave->Execute()) return false;
  // The animation takes the new name once it is written there: after a
  // failed write, Save still goes to the file the caption names.
  const std::string Target = dlgSave->GetFileName();
  PrepareAnimation(Document, false, 0);
  WriteAnimation(Target);
  FileName = Target;
  Modified = false;
  UpdateCaption();
  // The animation as the file holds it; when it cannot be read back, the
  // one just written stays.
  std::unique_ptr<gif::TGIFImage> Reloaded(NewDocument());
  try {
    Reloaded->LoadFromFile(FileName);
    // The same animation read back: it is still the wizard's result, and
    // "Use Image Transparency" can still put back what its frames held
    // before it was clicked.
    TTransparencyMemo Memo;
    if (FTransparencyMemo.Holds(Document)) Memo = FTransparencyMemo;
    const bool Optimized = OptimizedCoding;
    ReplaceDocument(Reloaded.release());
    OptimizedCoding = Optimized;
    if (Memo.Rebind(Document)) FTransparencyMemo = Memo;
  } catch (const std::exception&) {
    return true;
  }
  WriteAnimation(FileName);
  return true;
}

// ---- Insert -----------------------------------------------------------------------------

Integer TfrmGifMain::InsertPosition() const {
  TListItem* Selected = lvFiles->GetSelected();
  if (Selected == nullptr) return 0;
  return std::min(Selected->GetIndex() + 1, FrameRowCount());
}

Integer TfrmGifMain::CheckFrameSize(TBitmap* Bitmap, bool& TrimFrame) {
  TrimFrame = false;
  if (FrameRowCount() == 0) return 0;
  if (Bitmap->GetWidth() <= Document->GetWidth() + 1 &&
      Bitmap->GetHeight() <= Document->GetHeight() + 1)
    return 0;
  return AskFrameSizeAction(TrimFrame, false);
}

void TfrmGifMain::TellScreenTooLarge(const std::string& File, Integer Width, Integer Height) {
  MessageDlg(Format(sScreenTooLarge, {File, Width, Height}), mtError, TMsgDlgButtons{mbOK});
}

Integer TfrmGifMain::AddBitmapFrame(TBitmap* Bitmap, Integer Index, const std::string& File) {
  const bool HasFrames = Document->GetImages()->GetCount() > 0;
  bool TrimFrame = false;
  const Integer Answer = HasFrames ? CheckFrameSize(Bitmap, TrimFrame) : 0;
  if (Answer == mrCancel) return -1;
  // The picture goes at the top left, the screen grown to it unless it is
  // trimmed to the screen: an animation whose frames would then lie too
  // far apart to show is refused as opening it would be, and stays as it
  // was.
  if (HasFrames) {
    const bool Grows = Answer == mrOk && !TrimFrame;
    const Integer Width = Grows ? std::max(Document->GetWidth(), Bitmap->GetWidth())
                                : Document->GetWidth();
    const Integer Height = Grows ? std::max(Document->GetHeight(), Bitmap->GetHeight())
                                 : Document->GetHeight();
    const TRect Placed{0, 0, TrimFrame ? std::min(Width, Bitmap->GetWidth()) : Bitmap->GetWidth(),
                       TrimFrame ? std::min(Height, Bitmap->GetHeight()) : Bitmap->GetHeight()};
    if (TRect Area; !TFrameComposer::ComposedArea(Document, Width, Height, {Placed}, Area)) {
      TellScreenTooLarge(File, Width, Height);
      return -1;
    }
  }
  if (Answer == mrOk) FitFrameSize(Document, Bitmap, TrimFrame ? 1 : 0);
  return AddFrameFromBitmap(Document, Bitmap, Index);
}

Integer TfrmGifMain::AppendGifFrames(std::unique_ptr<gif::TGIFImage> Loaded,
                                     const std::string& File, Integer Position, bool Append) {
  if (Document->GetImages()->GetCount() > 0) {
    // The animation as it would be with the file's frames in it is one
    // that opening could show, or nothing goes in.
    Integer Width = 0, Height = 0;
    if (!AnimationInsertShows(Document, Loaded.get(), Width, Height)) {
      TellScreenTooLarge(File, Width, Height);
      return -1;
    }
    const Integer Last = InsertAnimationFrames(Document, Loaded.get(), Position);
    for (Integer Index = Position; Index <= Last; ++Index) AddFrameRow(Index, File, Append);
    RenumberRows(Last + 1);
    return Last;
  }
  // No frames yet: the file becomes the animation, with all it holds, as
  // opening it would make it.
  if (TRect Area; !TFrameComposer::ComposedArea(Loaded.get(), Area)) {
    TellScreenTooLarge(File, Loaded->GetWidth(), Loaded->GetHeight());
    return -1;
  }
  ReplaceDocument(Loaded.release());
  HasDocument = true;
  lvFiles->GetItems()->Clear();
  // Rows as opening shows them: a block after the last picture is none.
  const Integer Count = PictureFrameCount(Document);
  for (Integer i = 0; i < Count; ++i) AddFrameRow(i, File, true);
  return Count - 1;
}

Integer TfrmGifMain::InsertPictureFile(const std::string& File, Integer Sel, bool FromWizard,
                                       Integer Position) {
  const Integer Code = FileTypeOfName(File);
  if (FromWizard)
    Position = Document->GetImages()->GetCount();
  else if (Position < 0)
    Position = InsertPosition();
  TBitmap Picture;
  if (Code == ftGIF) {
    // Read once, as opening reads it: a file that cannot be read, or is
    // damaged, is told so once.
    std::unique_ptr<gif::TGIFImage> Loaded(NewDocument());
    if (!LoadGifFile(Loaded.get(), File)) return -1;
    if (HasSeveralFrames(Loaded.get())) {
      // An animation goes in as it plays, at the same place a picture
      // would, so the files keep the order they were chosen in.
      const Integer Last = AppendGifFrames(std::move(Loaded), File, Position, FromWizard);
      if (Last < 0) return -1;
      // The selection stays: a preview playing goes on with the new frames.
      Modified = true;
      return Last;
    }
    if (GifFilePicture(Loaded.get(), File, &Picture) != 0) return -1;
  } else if (LoadPictureFile(File, &Picture, Code, false, PictureReader()) != 0) {
    return -1;
  }
  const Integer Index = AddBitmapFrame(&Picture, Position, File);
  if (Index < 0) return -1;
  TGIFSubImage* Frame = Document->GetImages()->FrameAt(Index);
  // A picture is shown on its own: cleared after it is shown, unless its
  // picture gave it a disposal already.
  if (Frame->GetGraphicControlExtension() == nullptr) SetFrameDisposal(Frame, dpBackground);
  if (!FromWizard) SetFrameDelay(Frame, 100);
  Modified = true;
  AddFrameRow(Index, File, FromWizard);
  if (FromWizard) return Index;
  RenumberRows(Index + 1);
  if (Sel >= 0 && Sel < FrameRowCount()) lvFiles->GetItems()->GetItem(Sel)->SetSelected(false);
  lvFiles->GetItems()->GetItem(Index)->SetSelected(true);
  return Index;
}

void TfrmGifMain::InsertFrames() {
  dlgOpen2->SetOptions(TOpenOptions{ofHideReadOnly, ofAllowMultiSelect, ofPathMustExist,
                                    ofFileMustExist, ofEnableSizing});
  dlgOpen2->SetInitialDir(ImageFolder);
  dlgOpen2->SetFilter(FPictureFilter);
  dlgOpen2->SetFileName("");
  TListItem* Selected = lvFiles->GetSelected();
  const Integer Sel = Selected != nullptr ? Selected->GetIndex() : 0;
  if (!dlgOpen2->Execute()) return;
  ImageFolder = ExtractFilePath(dlgOpen2->GetFileName());
  std::vector<std::string> Files;
  for (Integer i = 0; i < dlgOpen2->GetFiles()->GetCount(); ++i)
    Files.push_back(dlgOpen2->GetFiles()->Get(i));
  if (Files.empty()) Files.push_back(dlgOpen2->GetFileName());
  // Nothing plays the Document while frames go in; a preview that still
  // plays afterwards (no new row was selected) plays the new frames.
  const bool WasPlaying = Playing;
  StopPreviewPainter();
  // The cursor, HasDocument, the size texts and the preview come right on
  // every way out, a failing file included.
  struct TAfter {
    TfrmGifMain* Form;
    bool WasPlaying;
    ~TAfter() {
      Form->HasDocument = Form->FrameRowCount() > 0;
      try {
        Form->UpdateSizeTexts();
        if (WasPlaying && Form->Playing) Form->PlayPreview();
      } catch (...) {
        // The texts stay; the rows are still in step.
      }
    }
  } After{this, WasPlaying};
  TCursorScope Busy(crHourGlass);
  // Each picture goes right after the one inserted before it, so the
  // frames keep the order the files were chosen in.
  Integer Position = -1;
  TMergeQuestionScope OneQuestion;
  for (const std::string& File : Files) {
    const Integer Index = InsertPictureFile(File, Sel, false, Position);
    if (Index >= 0) Position = Index + 1;
  }
}

}  // namespace editor
