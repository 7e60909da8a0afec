// TPictorPaletteDialog: a modal form built in code that shows the colours
// of a palette as a grid of 16 x 16 cells, 32 to a row, and returns the
// colour the user picks. The cell under the mouse is outlined in black and
// stays so while the mouse is off the grid; a click anywhere on the form
// but the Cancel button picks that cell.
#pragma once

#include <span>

#include "imaging/core/px_types.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_ctrls.h"

namespace imaging {

class TPictorPaletteDialog : public TForm {
  PLAT_DECLARE_CLASS(TPictorPaletteDialog, TForm)
  explicit TPictorPaletteDialog(TComponent* AOwner);

  // Shows Count cells of Palette, which the dialog borrows and must outlive
  // it. Count may say more than Palette holds (a caller passing 2 ^ bits
  // per pixel): only the entries Palette has are shown.
  void SetColors(std::span<const TPxRGBTriple> Palette, Integer Count);
  // Shows the dialog modally; true when a colour was picked, false on
  // Cancel, Esc or closing the window.
  bool Execute();

  // The caller may change its caption.
  TButton* GetCancelButton() const { return FCancelButton; }
  TColor GetSelectedColor() const { return FSelectedColor; }

  // The form's paint, mouse-move and click handlers.
  void FormPaint(TObject* Sender);
  void FormMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
  void FormClick(TObject* Sender);

 private:
  // The cell at a client position, -1 off the grid or past Count.
  Integer CellAt(Integer X, Integer Y) const;

  Integer FHighlighted = -1;
  std::span<const TPxRGBTriple> FPalette;
  Integer FCount = 0;
  TButton* FCancelButton;
  TColor FSelectedColor = 0;
};

}  // namespace imaging
