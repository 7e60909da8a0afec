// TfrmPalette, the palette dialog: a colour map shown as a grid of
// swatches (15 x 15 cells, 16 to a row, sunken edges) with a red picker
// over the selected entry, in one of three modes:
//   0 "Global Palette": a copy of the document's global map, edited by
//     red, green and blue, with entries added and deleted;
//   1 "Transparent Color": an entry picked from the grid or by clicking
//     the frame's picture, shown with the chosen colour as background;
//   2 "Change Color Value": one colour edited by red, green and blue.
// The caller makes it with Make, sets the frame index and, when it likes,
// the selected index and colour, shows it modally and after OK reads the
// selected index and colour, and whether the user picked one (and in mode
// 0 the edited map). The selection never becomes an index outside the
// map: a picture colour the map lacks leaves it as it was. Read from its
// form description.
#pragma once

#include <memory>

#include "editor/gif_routines.h"
#include "gif/gif_fwd.h"
#include "platform/forms/buttons.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/scroll_box.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_edits.h"
#include "widgets/ws_button.h"

namespace editor {

using namespace plat;

// The grid's geometry: cells of kCellSize pixels, kCellsPerRow to a row,
// painted from (1, 1) and hit from (3, 3).
inline constexpr Integer kCellSize = 15;
inline constexpr Integer kCellsPerRow = 16;
inline constexpr Integer kGridSize = 242;
inline constexpr Integer kGridHitOrigin = 3;

class TfrmPalette : public TForm {
  PLAT_DECLARE_CLASS(TfrmPalette, TForm)
  explicit TfrmPalette(TComponent* AOwner);
  ~TfrmPalette() override;

  // The dialog read from its description for Mode (0, 1 or 2) over
  // Document (nil: no picture and, in mode 0, an empty map).
  static std::unique_ptr<TfrmPalette> Make(TComponent* AOwner, Integer AMode,
                                           gif::TGIFImage* ADocument);

  TLabel* lblCaption = nullptr;
  TBevel* bevTop = nullptr;
  TBevel* bevBottom = nullptr;
  TPaintBox* pbPalette = nullptr;
  TShape* shpPicker = nullptr;
  TScrollBox* sbPreview = nullptr;
  TPaintBox* pbImage = nullptr;
  TPanel* pnlRGB = nullptr;
  TLabel* lblRed = nullptr;
  TLabel* lblGreen = nullptr;
  TLabel* lblBlue = nullptr;
  TEdit* txtRed = nullptr;
  TEdit* txtGreen = nullptr;
  TEdit* txtBlue = nullptr;
  TUpDown* udRed = nullptr;
  TUpDown* udGreen = nullptr;
  TUpDown* udBlue = nullptr;
  TShape* shpPreview = nullptr;
  TSpeedButton* btnColorAdd = nullptr;
  TSpeedButton* btnColorDelete = nullptr;
  widgets::TWsButton* btnOk = nullptr;
  widgets::TWsButton* btnCancel = nullptr;
  TShape* shpSpacer = nullptr;

  // --- Inputs and results -------------------------------------------------------------
  Integer GetMode() const { return FMode; }
  // The frame mode 1 shows (set before showing; -1 shows none).
  Integer GetFrameIndex() const { return FFrameIndex; }
  void SetFrameIndex(Integer Value) { FFrameIndex = Value; }
  Integer GetSelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(Integer Value) { FSelectedIndex = Value; }
  // A colour 0x00BBGGRR.
  TColor GetSelectedColor() const { return FSelectedColor; }
  void SetSelectedColor(TColor Value) { FSelectedColor = Value; }
  // Whether the user picked an entry, from the grid or the picture: until
  // then the selection is only the preset handed back.
  bool GetColorPicked() const { return FColorPicked; }
  // The working map (nil until made), owned by the dialog.
  TCmdColorMap* GetColorMap() const { return FColorMap.get(); }
  // The shown frame's bitmap, not owned; nil when none is shown.
  TBitmap* GetFrameBitmap() const { return FFrameBitmap; }

  // --- Operations ---------------------------------------------------------------------
  // The preview shape and the three up-downs (their edits follow) show
  // Color.
  void ShowColor(TColor Color);
  // The colour of the three up-downs into the preview and, when it
  // differs, into the selected entry, whose cell is painted again.
  void ApplyRGB();
  // The picker over entry Index's cell; nothing for a negative Index.
  void PlacePicker(Integer Index);
  // Scroll bars to 0, the paint box centred in the box's client area, or
  // at the box's margin on a side where it does not fit.
  static void CenterInScrollBox(TScrollBox* Box, TPaintBox* PaintBox);
  // The entry of the grid cell under (X, Y), -1 for none.
  Integer CellAt(Integer X, Integer Y) const;
  // Whether entry Index may go: another entry holds its colour, or the
  // frame (Frame -1: the first one using the global map) does not use it.
  // A sorted map looks for another holder after Index, an unsorted one
  // before it; neither looks at the last (sorted) or first (unsorted)
  // entry.
  bool CanDeleteColor(TGIFColorMap* Map, Integer Index, Integer Frame);
  // Whether any pixel of the document's frame Frame holds Index; false
  // when the frame cannot be had.
  bool FrameUsesIndex(Integer Frame, Integer Index, Integer Count);

  // --- Events -------------------------------------------------------------------------
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void pbPalettePaint(TObject* Sender);
  void pbPaletteMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X,
                          Integer Y);
  void pbPaletteMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
  void pbImagePaint(TObject* Sender);
  void pbImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X,
                        Integer Y);
  void txtRedKeyPress(TObject* Sender, char& Key);
  void txtRedEnter(TObject* Sender);
  void txtRedExit(TObject* Sender);
  void udRedClick(TObject* Sender, TUDBtnType Button);
  void btnColorAddClick(TObject* Sender);
  void btnColorDeleteClick(TObject* Sender);

 private:
  // The layout, captions and client size of the mode.
  void ApplyMode();
  // Add enabled below 256 entries, Delete above 2.
  void UpdateColorButtons();
  // The glyphs of Add and Delete.
  void DrawButtonGlyphs();

  gif::TGIFImage* FDocument = nullptr;
  Integer FMode = 1;
  Integer FFrameIndex = 0;
  Integer FSelectedIndex = 0;
  TColor FSelectedColor = 0;
  bool FColorPicked = false;
  std::unique_ptr<TCmdColorMap> FColorMap;
  TBitmap* FFrameBitmap = nullptr;
};

void RegisterPaletteDialog();
void UnregisterPaletteDialog();

}  // namespace editor
