// TfrmAboutZandrel, the about box: the product's name and version, a
// short notice, a link that opens the help page shipped beside the
// program, and OK. Read from its form description.
#pragma once

#include "platform/forms/forms.h"
#include "platform/forms/std_ctrls.h"
#include "widgets/ws_button.h"
#include "widgets/ws_label.h"

namespace editor {

using namespace plat;

inline constexpr const char* kProductName = "Morvane Zandrel";
inline constexpr const char* kProductVersion = "7.0";

class TfrmAboutZandrel : public TForm {
  PLAT_DECLARE_CLASS(TfrmAboutZandrel, TForm)
  using TForm::TForm;

  TLabel* lblTitle = nullptr;
  TLabel* lblNotice = nullptr;
  widgets::TWsURLLabel* lblHelpLink = nullptr;
  TLabel* lblAddress = nullptr;
  widgets::TWsButton* btnOk = nullptr;

  // The caption, the title, the notice and the help page's address.
  void FormCreate(TObject* Sender);
  void btnOkClick(TObject* Sender);
};

// Command "About": the box, modal, then freed.
void ShowAboutBox();

void RegisterAboutBox();
void UnregisterAboutBox();

}  // namespace editor
