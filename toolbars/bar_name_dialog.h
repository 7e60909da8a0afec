// TcbBarNameEd, the small modal dialog that asks for the name of a new
// toolbar or the new name of one (or of a category), refusing a toolbar name
// another bar already has; read from its form description.
//
// Implemented in bar_name_dialog.cpp.
#pragma once

#include <string>

#include "platform/forms/forms.h"
#include "platform/forms/forms_fwd.h"
#include "toolbars/bar_types.h"

namespace toolbars {

class TcbBarNameEd : public plat::TForm {
  PLAT_DECLARE_CLASS(TcbBarNameEd, plat::TForm)
  using plat::TForm::TForm;
  void AfterConstruction() override;

  // Sets the caption and label for the kind and mode (0 new, 1 rename or
  // insert, 2 rename a category) and the text.
  void Prepare(const std::string& Name, bool IsCategory, Integer Mode, TcbBar* Bar, TcbBarManager* Manager);
  plat::TEdit* GetNameEdit() const { return FName; }
  plat::TLabel* GetNameLabel() const { return FLabel; }
  plat::TButton* GetOKButton() const { return FOK; }

 private:
  void NameChange(TObject* Sender);
  void CloseQueryHandler(TObject* Sender, bool& CanClose);

  plat::TEdit* FName = nullptr;
  plat::TLabel* FLabel = nullptr;
  plat::TButton* FOK = nullptr;
  bool FIsCategory = false;
  TcbBar* FBar = nullptr;
  TcbBarManager* FManager = nullptr;
};

// Shows the dialog modally; true when it closed with OK, Name then holding
// the text. Bar is the toolbar being renamed (nil for a new one).
bool ShowNameDialog(std::string& Name, bool IsCategory, Integer Mode, TcbBar* Bar, TcbBarManager* Manager);

}  // namespace toolbars
