// TfrmNewGifWizard, the "Animation Wizard" that collects what a new
// animation is made of: whether it loops forever or plays a number of
// times, how long each frame shows, and the ordered list of picture files.
// Three pages (loop, images, finish) share one place above Back, Next
// (Finish on the last page) and Cancel; Finish closes with OK. The wizard
// changes nothing outside its window: New reads its answers after OK.
// Read from its form description.
#pragma once

#include <string>
#include <vector>

#include "editor/list_box_hrz.h"
#include "platform/forms/buttons.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_dialogs.h"
#include "widgets/ws_button.h"
#include "widgets/ws_panel.h"
#include "widgets/ws_rad_chk.h"
#include "widgets/ws_spin_edit.h"

namespace editor {

using namespace plat;

class TfrmNewGifWizard : public TForm {
  PLAT_DECLARE_CLASS(TfrmNewGifWizard, TForm)
  using TForm::TForm;

  enum : Integer { pgLoop = 0, pgImages = 1, pgFinish = 2 };

  widgets::TWsPanel* pnlLoop = nullptr;
  widgets::TWsPanel* pnlImages = nullptr;
  widgets::TWsPanel* pnlFinish = nullptr;
  widgets::TWsRadioButton* optLoopInfinite = nullptr;
  widgets::TWsRadioButton* optLoopPlay = nullptr;
  widgets::TWsSpinEdit* spinLoop = nullptr;
  widgets::TWsSpinEdit* spinDelay = nullptr;
  TListBoxHrz* lbImages = nullptr;
  widgets::TWsButton* btnImageAdd = nullptr;
  widgets::TWsButton* btnImageRemove = nullptr;
  TSpeedButton* btnMoveUp = nullptr;
  TSpeedButton* btnMoveDown = nullptr;
  widgets::TWsButton* btnBack = nullptr;
  widgets::TWsButton* btnNext = nullptr;
  widgets::TWsButton* btnCancel = nullptr;
  TOpenDialog* dlgOpen2 = nullptr;

  // Where "&Add Image(s)..." starts: the program's sample folder, the same
  // as the main window's.
  std::string ImageFolder;

  // --- The answers, read after OK ---------------------------------------------------
  // The picture files in the order they become frames.
  std::vector<std::string> ImageFiles() const;
  bool LoopsForever() const;
  // How many times the animation plays when it does not loop forever.
  Integer PlayCount();
  // The delay in seconds as shown, two decimals ("0.29").
  std::string DelayText();

  Integer CurrentPage() const { return FCurrentPage; }
  // Shows the current page and sets Back and Next for it.
  void ShowPage();

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void btnBackClick(TObject* Sender);
  void btnNextClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);
  void optLoopInfiniteClick(TObject* Sender);
  void btnImageAddClick(TObject* Sender);
  void btnImageRemoveClick(TObject* Sender);
  void lbImagesClick(TObject* Sender);
  void btnMoveUpClick(TObject* Sender);
  void btnMoveDownClick(TObject* Sender);

 private:
  void MoveSelected(Integer Step);
  Integer FCurrentPage = pgLoop;
};

// The wizard's size when shown.
inline constexpr Integer kWizardWidth = 369;
inline constexpr Integer kWizardHeight = 310;

void RegisterNewGifWizard();
void UnregisterNewGifWizard();

}  // namespace editor
