// The palette defaults dialog (palette_prompt_form.h).
#include "editor/palette_prompt_form.h"

#include <memory>
#include <string>

#include "editor/editor_messages.h"
#include "editor/gif_routines.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/published.h"
#include "platform/rtl/registry.h"

namespace editor {

PLAT_IMPLEMENT_CLASS(TfrmPalettePrompt, TForm, &NewComponent<TfrmPalettePrompt>)

namespace {

// This relies on the combo's items following the order of kColorCountChoices. A count that is not
// among the choices leaves the current selection unchanged.
void SelectColorCount(widgets::TWsComboBox* Combo, Integer Count) {
  Integer Index = 0;
  for (Integer Choice : kColorCountChoices) {
    if (Choice == Count) {
      Combo->SetItemIndex(Index);
      return;
    }
    ++Index;
  }
}

// The reverse of SelectColorCount: no selection, or an index past the choices, reads as 256.
Integer ColorCountOf(widgets::TWsComboBox* Combo) {
  const Integer Index = Combo->GetItemIndex();
  if (Index < 0 || Index >= static_cast<Integer>(std::size(kColorCountChoices))) return 256;
  return kColorCountChoices[Index];
}

}  // namespace

void TfrmPalettePrompt::FormCreate(TObject* Sender) {
  Integer PaletteType = 0;
  Integer DitherMethod = 0;
  Integer MaxColorCount = 0;
  Integer MaxImportCount = 0;
  bool PaletteDefaults = false;
  ReadPaletteSettings(PaletteType, DitherMethod, MaxColorCount, MaxImportCount, PaletteDefaults);
  widgets::TWsRadioButton* Types[] = {optAnimationSelf, optAnimationNS, optAnimationLocal};
  // A palette type outside 0 to 2 checks no radio button and leaves the form's own default.
  if (PaletteType >= 0 && PaletteType <= 2) Types[PaletteType]->SetChecked(true);
  SelectColorCount(cboMaxColorsAnimation, MaxColorCount);
  // A dither method other than 0 or 1 checks neither button. OK then saves 1, since it only asks
  // whether nearest is checked.
  if (DitherMethod == 0) optDitherNearest->SetChecked(true);
  if (DitherMethod == 1) optDitherFloyd->SetChecked(true);
  SelectColorCount(cboMaxColorsDither, MaxImportCount);
  chkDefault->SetChecked(PaletteDefaults);
}

void TfrmPalettePrompt::btnOkClick(TObject* Sender) {
  Integer PaletteType = 0;
  // Type 0 is the default, and local, tested last, wins over NS.
  if (optAnimationNS->GetChecked()) PaletteType = 1;
  if (optAnimationLocal->GetChecked()) PaletteType = 2;
  const Integer MaxColorCount = ColorCountOf(cboMaxColorsAnimation);
  const Integer DitherMethod = optDitherNearest->GetChecked() ? 0 : 1;
  const Integer MaxImportCount = ColorCountOf(cboMaxColorsDither);
  bool Stored = false;
  try {
    TRegistry Reg;
    Reg.SetRootKey(HKEY_CURRENT_USER);
    // The key is created when missing. If it still cannot be opened, nothing is written and Stored
    // stays false.
    if (Reg.OpenKey(kSettingsKey, true)) {
      Reg.WriteString("PaletteType", std::to_string(PaletteType));
      Reg.WriteString("MaxColorCount", std::to_string(MaxColorCount));
      Reg.WriteString("DitherMethod", std::to_string(DitherMethod));
      Reg.WriteString("MaxImportCount", std::to_string(MaxImportCount));
      // Each value is stored as a decimal string, and the defaults flag as "1" or "0".
      Reg.WriteString("PaletteDefaults", chkDefault->GetChecked() ? "1" : "0");
      Reg.CloseKey();  // writes them, or raises
      Stored = true;
    }
  } catch (const ERegistryException&) {
    Stored = false;
  }
  // The choices stand for this session either way; the user learns they
  // will not be there next time.
  if (!Stored) MessageDlg(sSettingsNotSaved, mtWarning, TMsgDlgButtons{mbOK});
  // OK closes the dialog even when saving failed.
  SetModalResult(mrOk);
}

void TfrmPalettePrompt::btnCancelClick(TObject* Sender) { SetModalResult(mrCancel); }

void ShowPaletteDefaultsDialog() {
  // The unique_ptr deletes the dialog once ShowModal returns. The modal result is not read,
  // because btnOkClick has already stored the choices.
  std::unique_ptr<TfrmPalettePrompt> Dialog(TCustomForm::Create<TfrmPalettePrompt>(Application));
  Dialog->ShowModal();
}

void RegisterPalettePrompt() {
  using F = TfrmPalettePrompt;
  RegisterFields(F::StaticClass(),
                 {
                     PublishedField("pcAnimation", &F::pcAnimation),
                     PublishedField("tsAnimation", &F::tsAnimation),
                     PublishedField("optAnimationSelf", &F::optAnimationSelf),
                     PublishedField("optAnimationNS", &F::optAnimationNS),
                     PublishedField("optAnimationLocal", &F::optAnimationLocal),
                     PublishedField("cboMaxColorsAnimation", &F::cboMaxColorsAnimation),
                     PublishedField("pcDither", &F::pcDither),
                     PublishedField("tsDither", &F::tsDither),
                     PublishedField("optDitherNearest", &F::optDitherNearest),
                     PublishedField("optDitherFloyd", &F::optDitherFloyd),
                     PublishedField("cboMaxColorsDither", &F::cboMaxColorsDither),
                     PublishedField("chkDefault", &F::chkDefault),
                     PublishedField("btnOk", &F::btnOk),
                     PublishedField("btnCancel", &F::btnCancel),
                 });
  RegisterMethods(F::StaticClass(),
                  {
                      PublishedMethod<TNotifyEvent>("FormCreate", &F::FormCreate),
                      PublishedMethod<TNotifyEvent>("btnOkClick", &F::btnOkClick),
                      PublishedMethod<TNotifyEvent>("btnCancelClick", &F::btnCancelClick),
                  });
  RegisterClass(F::StaticClass());
}

void UnregisterPalettePrompt() {
  // This undoes RegisterPalettePrompt: the class first, then its published fields and methods.
  UnRegisterClass(TfrmPalettePrompt::StaticClass());
  UnRegisterPublished(TfrmPalettePrompt::StaticClass());
}

}  // namespace editor
