/*
 * Shows the colours of a borrowed palette as a grid and returns the one clicked. SetColors fixes
 * what is drawn. FormMouseMove maps the pointer through CellAt to move the highlight. FormClick
 * turns the highlighted cell into the selected colour and ends the modal loop with mrOk, which
 * Execute reports as true.
 */
#include "imaging/core/pictor_palette_dialog.h"

#include <algorithm>

#include "imaging/core/px_arith.h"
#include "platform/graphics/canvas.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPictorPaletteDialog, TForm, &NewComponent<TPictorPaletteDialog>)

namespace {

constexpr Integer kCellSize = 16;
constexpr Integer kColumns = 32;

}  // namespace

TPictorPaletteDialog::TPictorPaletteDialog(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetCaption("");
  SetWidth(539);
  SetHeight(199);
  FCancelButton = new TButton(this);
  FCancelButton->SetName("CancelButton");
  FCancelButton->SetParent(this);
  FCancelButton->SetLeft(8);
  FCancelButton->SetTop(144);
  FCancelButton->SetCaption("&Cancel");
  FCancelButton->SetModalResult(mrCancel);
  FCancelButton->SetCancel(true);
  OnPaint = [this](TObject* Sender) { FormPaint(Sender); };
  OnMouseMove = [this](TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
    FormMouseMove(Sender, Shift, X, Y);
  };
  OnClick = [this](TObject* Sender) { FormClick(Sender); };
}

void TPictorPaletteDialog::SetColors(std::span<const TPxRGBTriple> Palette, Integer Count) {
  FPalette = Palette;
  // Clamping keeps every index that FormPaint and FormClick use inside Palette, and the old
  // highlight is dropped because it may lie past the new count.
  FCount = std::clamp<Integer>(Count, 0, static_cast<Integer>(Palette.size()));
  FHighlighted = -1;
}

bool TPictorPaletteDialog::Execute() { return ShowModal() == mrOk; }

void TPictorPaletteDialog::FormPaint(TObject* Sender) {
  TCanvas* Canvas = GetCanvas();
  for (Integer i = 0; i < FCount; ++i) {
    // Cell i sits at column i % 32, row i / 32: cell 33 has Left 16 and Top 16.
    const Integer Left = (i % kColumns) * kCellSize;
    const Integer Top = (i / kColumns) * kCellSize;
    Canvas->GetBrush()->SetColor(RGBToTColor(FPalette[size_t(i)]));
    Canvas->GetPen()->SetColor(i == FHighlighted ? TColor(0) : TColor(0xFFFFFF));
    Canvas->Rectangle(Left + 1, Top + 1, Left + kCellSize, Top + kCellSize);
  }
}

Integer TPictorPaletteDialog::CellAt(Integer X, Integer Y) const {
  // Left of, above or right of the 32 columns is off the grid: the form is
  // wider than the grid, and a column past the last is not the next row.
  if (X < 1 || Y < 1) return -1;
  const Integer Column = (X - 1) / kCellSize;
  const Integer Row = (Y - 1) / kCellSize;
  // A partial last row has Row equal to FCount / 32, so the final check rejects its empty cells:
  // with FCount 40, X 200 and Y 20 give column 12, row 1, cell 44, hence -1.
  if (Column >= kColumns || Row > FCount / kColumns) return -1;
  const Integer Cell = Column + Row * kColumns;
  return Cell < FCount ? Cell : -1;
}

void TPictorPaletteDialog::FormMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
  const Integer Cell = CellAt(X, Y);
  if (Cell < 0 || Cell == FHighlighted) return;
  FHighlighted = Cell;
  FormPaint(this);
}

void TPictorPaletteDialog::FormClick(TObject* Sender) {
  // Until the mouse has touched a cell nothing is highlighted, and a click leaves the dialog open.
  if (FHighlighted < 0) return;
  FSelectedColor = RGBToTColor(FPalette[size_t(FHighlighted)]);
  SetModalResult(mrOk);
}

}  // namespace imaging
