// The frame-size question (frame_size_form.h).
#include "editor/frame_size_form.h"

#include <memory>

#include "editor/editor_messages.h"
#include "editor/gif_routines.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/published.h"
#include "platform/rtl/registry.h"

namespace editor {

// The factory lets this form class be created by its registered class.
PLAT_IMPLEMENT_CLASS(TfrmFrameSize, TForm, &NewComponent<TfrmFrameSize>)

TfrmFrameSize::TfrmFrameSize(TComponent* AOwner) : TForm(AOwner) {}

// Setting the modal result ends ShowModal in AskFrameSizeAction, which reads the choices only
// after mrOk.
void TfrmFrameSize::btnOkClick(TObject* Sender) { SetModalResult(mrOk); }

// Any result but mrOk makes AskFrameSizeAction return mrCancel without storing anything.
void TfrmFrameSize::btnCancelClick(TObject* Sender) { SetModalResult(mrCancel); }

Integer AskFrameSizeAction(bool& TrimFrame, bool ForceDialog) {
  // Cleared first so that a Cancel returns with TrimFrame false.
  TrimFrame = false;
  bool ClipDefault = false;
  bool ClipFrame = false;
  try {
    TRegistry Reg;
    // Reading makes no key: a store that cannot be written still reads.
    if (Reg.OpenKey(kSettingsKey, false)) {
      // ReadRegFlag counts only the text "1" as set, so a missing or unreadable value gives false.
      ClipDefault = ReadRegFlag(&Reg, "ClipDefault", false);
      ClipFrame = ReadRegFlag(&Reg, "ClipFrame", false);
    }
  } catch (const Exception&) {
    // Unreadable settings ask the question.
  }
  // Example: with ClipDefault "1", ClipFrame "0" and ForceDialog false, TrimFrame becomes false
  // and mrOk returns without a dialog; with ForceDialog true the dialog opens preset to those
  // values.
  if (ClipDefault && !ForceDialog) {
    TrimFrame = ClipFrame;
    return mrOk;
  }
  bool MakeDefault = false;
  {
    // The dialog is owned here and freed at the end of this block, before the settings are written
    // and any warning shows.
    std::unique_ptr<TfrmFrameSize> Dialog(
        TCustomForm::Create<TfrmFrameSize>(Application != nullptr ? Application->GetMainForm()
                                                                  : nullptr));
    // Otherwise the radio buttons keep the state their form description gives them.
    if (ClipFrame) Dialog->optTrim->SetChecked(true);
    Dialog->chkDefault->SetChecked(ClipDefault);
    // Cancel leaves every stored setting as it was.
    if (Dialog->ShowModal() != mrOk) return mrCancel;
    // Read inside the block, while the dialog still exists.
    TrimFrame = Dialog->optTrim->GetChecked();
    MakeDefault = Dialog->chkDefault->GetChecked();
  }
  bool Stored = false;
  try {
    TRegistry Reg;
    // Opened with creation allowed, so the first answer stored makes the key.
    if (Reg.OpenKey(kSettingsKey, true)) {
      // Written as "1" or "0", the texts ReadRegFlag reads back.
      Reg.WriteString("ClipDefault", MakeDefault ? "1" : "0");
      Reg.WriteString("ClipFrame", TrimFrame ? "1" : "0");
      Reg.CloseKey();  // writes them, or raises
      Stored = true;
    }
  } catch (const ERegistryException&) {
    Stored = false;
  }
  // A key that cannot be opened or written only warns, and mrOk is still returned.
  if (!Stored) MessageDlg(sSettingsNotSaved, mtWarning, TMsgDlgButtons{mbOK});
  return mrOk;
}

void RegisterFrameSizeForm() {
  using F = TfrmFrameSize;
  // Each name ties a field to the component of that name in the form description.
  RegisterFields(F::StaticClass(), {
                                       PublishedField("lblQuestion", &F::lblQuestion),
                                       PublishedField("optTrim", &F::optTrim),
                                       PublishedField("optChange", &F::optChange),
                                       PublishedField("chkDefault", &F::chkDefault),
                                       PublishedField("btnOk", &F::btnOk),
                                       PublishedField("btnCancel", &F::btnCancel),
                                   });
  RegisterMethods(F::StaticClass(), {
                                        PublishedMethod<TNotifyEvent>("btnOkClick", &F::btnOkClick),
                                        PublishedMethod<TNotifyEvent>("btnCancelClick",
                                                                      &F::btnCancelClick),
                                    });
  RegisterClass(F::StaticClass());
}

void UnregisterFrameSizeForm() {
  UnRegisterClass(TfrmFrameSize::StaticClass());
  UnRegisterPublished(TfrmFrameSize::StaticClass());
}

}  // namespace editor
