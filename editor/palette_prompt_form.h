// TfrmPalettePrompt, the dialog "Palettes": the palette defaults of the
// settings key (the palette type, the colours of an animation palette, the
// ditherer and the colours of imported pictures, and the defaults flag).
// It opens showing what is stored, OK writes all five values, Cancel
// writes nothing. Read from its form description.
#pragma once

#include "platform/forms/forms.h"
#include "widgets/ws_button.h"
#include "widgets/ws_combo_box.h"
#include "widgets/ws_page_control.h"
#include "widgets/ws_rad_chk.h"

namespace editor {

using namespace plat;

class TfrmPalettePrompt : public TForm {
  PLAT_DECLARE_CLASS(TfrmPalettePrompt, TForm)
  using TForm::TForm;

  widgets::TWsPageControl* pcAnimation = nullptr;
  widgets::TWsTabSheet* tsAnimation = nullptr;
  widgets::TWsRadioButton* optAnimationSelf = nullptr;
  widgets::TWsRadioButton* optAnimationNS = nullptr;
  widgets::TWsRadioButton* optAnimationLocal = nullptr;
  widgets::TWsComboBox* cboMaxColorsAnimation = nullptr;
  widgets::TWsPageControl* pcDither = nullptr;
  widgets::TWsTabSheet* tsDither = nullptr;
  widgets::TWsRadioButton* optDitherNearest = nullptr;
  widgets::TWsRadioButton* optDitherFloyd = nullptr;
  widgets::TWsComboBox* cboMaxColorsDither = nullptr;
  widgets::TWsCheckBox* chkDefault = nullptr;
  widgets::TWsButton* btnOk = nullptr;
  widgets::TWsButton* btnCancel = nullptr;

  // Shows the stored values; a value outside the controls' choices leaves
  // that control as the description has it.
  void FormCreate(TObject* Sender);
  // Writes the five values and closes with OK; when they cannot be
  // written the user is warned, and the dialog still closes with OK.
  void btnOkClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);
};

// Command "&Palette Defaults...": the dialog, modal, then freed.
void ShowPaletteDefaultsDialog();

// The choices of the colour-count lists, top down.
inline constexpr Integer kColorCountChoices[] = {256, 128, 64, 32, 16, 8};

void RegisterPalettePrompt();
void UnregisterPalettePrompt();

}  // namespace editor
