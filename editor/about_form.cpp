// The about box (about_form.h).
#include "editor/about_form.h"

#include <memory>
#include <string>

#include "editor/file_utils.h"
#include "platform/rtl/published.h"

namespace editor {

// The class is registered with TForm as its base and NewComponent as its factory, so a form
// description can make it by name.
PLAT_IMPLEMENT_CLASS(TfrmAboutZandrel, TForm, &NewComponent<TfrmAboutZandrel>)

void TfrmAboutZandrel::FormCreate(TObject* Sender) {
  // The name and version come only from the header's constants.
  SetCaption(std::string("About ") + kProductName);
  lblTitle->SetCaption(std::string(kProductName) + " " + kProductVersion);
  lblNotice->SetCaption(
      "An editor for animated GIF images: build animations from pictures, set each frame's "
      "delay and disposal, optimise them and take them to the web.");
  // The help page's address is built from the program's own folder, so the link follows wherever
  // the program is installed.
  lblHelpLink->SetURL(ProgramFolder() + "help/index.html");
}

// Setting the modal result ends ShowModal.
void TfrmAboutZandrel::btnOkClick(TObject* Sender) { SetModalResult(mrOk); }

void ShowAboutBox() {
  // The unique_ptr frees the box as soon as ShowModal returns.
  std::unique_ptr<TfrmAboutZandrel> Box(TCustomForm::Create<TfrmAboutZandrel>(Application));
  Box->ShowModal();
}

void RegisterAboutBox() {
  using F = TfrmAboutZandrel;
  // These names must match the names in the form description, or its components and handlers are
  // not bound to these members.
  RegisterFields(F::StaticClass(), {
                                       PublishedField("lblTitle", &F::lblTitle),
                                       PublishedField("lblNotice", &F::lblNotice),
                                       PublishedField("lblHelpLink", &F::lblHelpLink),
                                       PublishedField("lblAddress", &F::lblAddress),
                                       PublishedField("btnOk", &F::btnOk),
                                   });
  RegisterMethods(F::StaticClass(), {
                                        PublishedMethod<TNotifyEvent>("FormCreate", &F::FormCreate),
                                        PublishedMethod<TNotifyEvent>("btnOkClick", &F::btnOkClick),
                                    });
  RegisterClass(F::StaticClass());
}

// The steps run in the reverse order of RegisterAboutBox.
void UnregisterAboutBox() {
  UnRegisterClass(TfrmAboutZandrel::StaticClass());
  UnRegisterPublished(TfrmAboutZandrel::StaticClass());
}

}  // namespace editor
