// The dialogs' commands of the main window (dialog_commands.h).
#include "editor/dialog_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "editor/about_form.h"
#include "editor/avi_import.h"
#include "editor/file_utils.h"
#include "editor/flash_export.h"
#include "editor/frame_size_form.h"
#include "editor/gif_html_code_form.h"
#include "editor/gif_optimize_form.h"
#include "editor/gif_routines.h"
#include "editor/main_form.h"
#include "editor/new_gif_wizard_form.h"
#include "editor/palette_prompt_form.h"
#include "gif/gif_image.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/list_view.h"
#include "platform/forms/std_dialogs.h"
#include "platform/rtl/files.h"
#include "widgets/ws_list_view.h"
#include "widgets/ws_rad_chk.h"

namespace editor {

namespace {

// The new-animation wizard as New asks it.
class TWizardChoices : public TNewAnimationChoices {
 public:
  explicit TWizardChoices(TfrmGifMain* Owner)
      : FWizard(TCustomForm::Create<TfrmNewGifWizard>(Owner)) {}
  bool Execute() override { return FWizard->ShowModal() == mrOk; }
  std::vector<std::string> ImageFiles() override { return FWizard->ImageFiles(); }
  bool LoopForever() override { return FWizard->LoopsForever(); }
  Integer PlayCount() override { return FWizard->PlayCount(); }
  std::string DelayText() override { return FWizard->DelayText(); }

 private:
  std::unique_ptr<TfrmNewGifWizard> FWizard;
};

void RunFlashExport(TfrmGifMain* Form) {
  if (Form->Document == nullptr) return;
  TFlashExportHost Host;
  Host.Owner = Form->GetHandle();
  Host.Modified = [Form] { return Form->Modified; };
  Host.FileName = [Form] { return Form->FileName; };
  Host.SaveAnimation = [Form] { return Form->SaveAnimation(); };
  Host.SaveDialog = Form->dlgSave;
  Host.SetStatusText = [Form](const std::string& Text, Integer Panel) {
    Form->SetStatusText(Text, Panel);
  };
  Host.HideProgressBar = [Form] {
    if (Form->prgBar != nullptr) Form->prgBar->SetVisible(false);
  };
  Host.Width = Form->Document->GetWidth();
  Host.Height = Form->Document->GetHeight();
  Host.LoopsForever = [Form] { return GetLoopCount(Form->Document) == 0; };
  ExportFlash(Host);
}

void RunAviImport(TfrmGifMain* Form) {
  // The import replaces the animation: unsaved work is asked for first, as
  // New and Open ask.
  if (!Form->QuerySaveChanges()) return;
  if (!Form->dlgOpenAVI->Execute()) return;
  TAviImportHost Host;
  Host.MainWindow = Form;
  Host.StopPreview = [Form] { Form->StopPreview(true); };
  Host.SetStatusText = [Form](const std::string& Text, Integer Panel) {
    Form->SetStatusText(Text, Panel);
  };
  Host.OnProgress = [Form](TObject*, TProgressStage Stage, Byte PercentDone, bool, const TRect&,
                           const std::string&) {
    ShowLoadProgress(Form->prgBar, Form->StatusBar, Stage, PercentDone);
  };
  Host.LoadAnimation = [Form](const std::string& Name) { return Form->LoadAnimation(Name); };
  const std::string AviName = Form->dlgOpenAVI->GetFileName();
  Host.MarkUntitledModified = [Form, AviName] {
    // The rows were named after the temporary file the frames came through;
    // the user knows them by the video.
    TListItems* Rows = Form->lvFiles->GetItems();
    for (Integer i = 0; i < Rows->GetCount(); ++i)
      Rows->GetItem(i)->SetCaption("Frame " + std::to_string(i + 1) + " - " +
                                   ExtractFileName(AviName));
    Form->FileName.clear();
    Form->UpdateCaption();
    Form->Modified = true;
  };
  if (Form->chkAnimationTrans != nullptr && Form->chkAnimationTrans->GetChecked() &&
      Form->shpTransColor != nullptr)
    Host.SwatchColor = Form->shpTransColor->GetBrush()->GetColor();
  Host.MakeTempFile = [] { return TempFileName(TempFolder(), "~ZL"); };
  ImportAviFile(Host, AviName);
}

void RunFrameSizeDefaults(TfrmGifMain*) {
  bool TrimFrame = false;
  AskFrameSizeAction(TrimFrame, true);
}

void RunHtmlCode(TfrmGifMain* Form) {
  if (Form->Document == nullptr) return;
  ShowGifHtmlCode(ExtractFileName(Form->FileName), Form->Document->GetWidth(),
                  Form->Document->GetHeight());
}

void RunOptimizeCommand(TfrmGifMain* Form) {
  if (Form->Document == nullptr) return;
  // Finish replaces the animation's contents: nothing may be playing it.
  if (Form->Playing) Form->StopPreview(true);
  // The animation as it stands: the file it was read from, when it is that
  // file unchanged; else what a save writes.
  const bool AsTheFile = !Form->Modified && !Form->FileName.empty() && FileExists(Form->FileName);
  const int64_t CurrentSize = AsTheFile ? FileSizeOf(Form->FileName)
                                        : SavedSize(Form->Document, Form->OptimizedCoding);
  const TOptimizeOutcome Outcome = editor::RunOptimizeWizard(Form, Form->Document, CurrentSize);
  if (Outcome == ooUnchanged) return;
  // Saves write the animation in the wizard's coding, at the size its page
  // showed, whether Finish replaced it or kept it as it was.
  Form->OptimizedCoding = true;
  if (Outcome == ooRecoded) return;
  Form->Modified = true;
  Form->FileName.clear();
  Form->UpdateCaption();
  // The optimiser may have dropped frames that showed nothing: the rows
  // are made again, so none names a frame that is gone.
  Form->FillFrameList();
  if (Form->FrameRowCount() > 0) {
    Form->lvFiles->ClearSelection();
    Form->lvFiles->GetItems()->GetItem(0)->SetSelected(true);
  }
}

}  // namespace

void RegisterDialogCommands() {
  SetNewAnimationWizardFactory(
      [](TfrmGifMain* Owner) { return std::make_unique<TWizardChoices>(Owner); });
  RegisterCommandHandler(cmdSaveAsFlash, &RunFlashExport);
  RegisterCommandHandler(cmdImportAvi, &RunAviImport);
  RegisterCommandHandler(cmdPaletteDefaults, [](TfrmGifMain*) { ShowPaletteDefaultsDialog(); });
  RegisterCommandHandler(cmdFrameSizeDefaults, &RunFrameSizeDefaults);
  RegisterCommandHandler(cmdGetHtmlCode, &RunHtmlCode);
  RegisterCommandHandler(cmdOptimize, &RunOptimizeCommand);
  RegisterCommandHandler(cmdAbout, [](TfrmGifMain*) { ShowAboutBox(); });
}

void UnregisterDialogCommands() {
  SetNewAnimationWizardFactory(nullptr);
  for (Integer Command : {cmdSaveAsFlash, cmdImportAvi, cmdPaletteDefaults, cmdFrameSizeDefaults,
                          cmdGetHtmlCode, cmdOptimize, cmdAbout})
    RegisterCommandHandler(Command, nullptr);
}

}  // namespace editor
