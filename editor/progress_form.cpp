// The progress window (progress_form.h).
#include "editor/progress_form.h"

#include "platform/rtl/published.h"
#include "platform/user/user.h"

namespace editor {

PLAT_IMPLEMENT_CLASS(TfrmProgress, TForm, &NewComponent<TfrmProgress>)

void TfrmProgress::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  // The style bit is cleared after the base class has filled Params, because the base call sets
  // the frame; the other way round, the frame would come back.
  Params.Style &= ~DWORD(WS_DLGFRAME);
}

// The window stays open, since it is not modal; the import sees the cancel when CancelPressed next
// reads mrCancel.
void TfrmProgress::btnCancelClick(TObject* Sender) { SetModalResult(mrCancel); }

void RegisterProgressForm() {
  using F = TfrmProgress;
  // These names must match those in the form description for its controls to be bound.
  RegisterFields(F::StaticClass(), {
                                       PublishedField("lblFileName", &F::lblFileName),
                                       PublishedField("prgBar", &F::prgBar),
                                       PublishedField("lblProgress", &F::lblProgress),
                                       PublishedField("btnCancel", &F::btnCancel),
                                   });
  RegisterMethods(F::StaticClass(),
                  {PublishedMethod<TNotifyEvent>("btnCancelClick", &F::btnCancelClick)});
  RegisterClass(F::StaticClass());
}

void UnregisterProgressForm() {
  UnRegisterClass(TfrmProgress::StaticClass());
  UnRegisterPublished(TfrmProgress::StaticClass());
}

}  // namespace editor
