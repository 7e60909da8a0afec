// The name dialog of the customising form.
#include "toolbars/bar_name_dialog.h"

#include <memory>

#include "platform/controls/msgbox.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_edits.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/sysutils.h"
#include "toolbars/bar.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_registry.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars {

using namespace plat;

// Registers TcbBarNameEd as a TForm descendant with NewComponent<TcbBarNameEd> as its factory.
PLAT_IMPLEMENT_CLASS(TcbBarNameEd, TForm, &NewComponent<TcbBarNameEd>)

void TcbBarNameEd::AfterConstruction() {
  // The controls are found by name in the loaded form, and each lookup can give nil, so every
  // later use of FName, FLabel and FOK checks for nil first.
  FName = dynamic_cast<TEdit*>(FindComponent("EName"));
  FLabel = dynamic_cast<TLabel*>(FindComponent("LName"));
  FOK = dynamic_cast<TButton*>(FindComponent("BOK"));
  // Cancel is only given its caption here and is not kept in a field.
  if (auto* Cancel = dynamic_cast<TButton*>(FindComponent("BCancel"))) Cancel->SetCaption(LoadStr(kStrCancel));
  if (FOK != nullptr) FOK->SetCaption(LoadStr(kStrOK));
  // NameChange keeps OK disabled while the edit is empty, and CloseQueryHandler can refuse a close
  // by OK.
  if (FName != nullptr) FName->OnChange = TNotifyEvent(this, &TcbBarNameEd::NameChange);
  OnCloseQuery = TCloseQueryEvent(this, &TcbBarNameEd::CloseQueryHandler);
  TForm::AfterConstruction();
}

void TcbBarNameEd::Prepare(const std::string& Name, bool IsCategory, Integer Mode, TcbBar* Bar,
                           TcbBarManager* Manager) {
  FIsCategory = IsCategory;
  FBar = Bar;
  FManager = Manager;
  if (IsCategory) {
    // For a category, Mode 0 gives the add caption, 1 the insert caption and any other value the
    // rename caption. For a toolbar, 0 gives the new-bar caption and any other value the rename
    // caption.
    SetCaption(LoadStr(Mode == 0 ? kStrAddCategory : Mode == 1 ? kStrInsertCategory : kStrRenameCategory));
    if (FLabel != nullptr) FLabel->SetCaption(LoadStr(kStrCategoryName));
  } else {
    SetCaption(LoadStr(Mode == 0 ? kStrCustomBarName : kStrRenameToolbar));
    if (FLabel != nullptr) FLabel->SetCaption(LoadStr(kStrToolbarName));
  }
  // The edit is first in the tab order: it has the focus once shown.
  if (FName != nullptr) FName->SetText(Name);
  // Runs the change handler by hand so OK starts in step with the initial text; for example, Name
  // "" leaves OK disabled.
  NameChange(nullptr);
}

void TcbBarNameEd::NameChange(TObject* Sender) {
  // OK is enabled whenever the text is non-empty, so text made only of spaces still enables it.
  if (FOK != nullptr && FName != nullptr) FOK->SetEnabled(!FName->GetText().empty());
}

void TcbBarNameEd::CloseQueryHandler(TObject* Sender, bool& CanClose) {
  // Only a toolbar name confirmed with OK is checked. Cancel, category names, and a dialog without
  // a manager or edit close freely.
  if (GetModalResult() != mrOk || FIsCategory || FManager == nullptr || FName == nullptr) return;
  const std::string Text = FName->GetText();
  TcbBar* Other = FManager->BarByCaption(Text);
  // A match with the bar being renamed is allowed, so renaming a bar to its own caption closes.
  // Only a different bar with that caption keeps the dialog open.
  if (Other == nullptr || Other == FBar) return;
  CanClose = false;
  // The user's text is only ever an argument of the format.
  Application->MessageBox(Format(LoadStr(kStrBarNameExists), {Text}), Application->GetTitle(),
                          MB_OK | MB_ICONERROR);
}

bool ShowNameDialog(std::string& Name, bool IsCategory, Integer Mode, TcbBar* Bar, TcbBarManager* Manager) {
  // The unique_ptr frees the dialog on every return and when ShowModal throws.
  std::unique_ptr<TcbBarNameEd> Dialog(TCustomForm::Create<TcbBarNameEd>(nullptr));
  // The dialog takes the customizing form's font while that form exists.
  if (TCustomForm* Custom = CustomizingForm()) Dialog->GetFont()->Assign(Custom->GetFont());
  Dialog->Prepare(Name, IsCategory, Mode, Bar, Manager);
  if (Dialog->ShowModal() != mrOk) return false;
  // Name is written only after OK, so a cancelled dialog leaves the caller's string unchanged.
  Name = Dialog->GetNameEdit()->GetText();
  return true;
}

}  // namespace toolbars
