// The palette dialog (palette_dialog.h).
#include "editor/palette_dialog.h"

#include <algorithm>
#include <string>

#include "editor/editor_messages.h"
#include "gif/gif_colormap.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/forms/dialogs.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/published.h"
#include "platform/rtl/sysutils.h"

namespace editor {

PLAT_IMPLEMENT_CLASS(TfrmPalette, TForm, &NewComponent<TfrmPalette>)

namespace {

// Room kept for the OK and Cancel row, and the gap round every part.
constexpr Integer kSpacerHeight = 39;
constexpr Integer kGap = 8;
// The colour panel's height when it stands alone.
constexpr Integer kRGBHeight = 72;
// The most entries a GIF colour map can hold. Add is disabled once the map reaches it.
constexpr Integer kMaxEntries = 256;

// One mode's window caption and the explanatory text shown in lblCaption.
struct TModeTexts {
  const char* Caption;
  const char* Label;
};

// Indexed by mode in the order 0, 1, 2.
constexpr TModeTexts kModeTexts[] = {
    {"Global Palette", "Select a color from the color swatches to edit a global color value"},
    {"Transparent Color", "Select a color from the color swatches or click on the image."},
    {"Change Color Value", "Adjust the Red, Green and Blue color values to change the color"},
};

// Cells run left to right, kCellsPerRow to a row, one pixel in from the paint box's outer edge.
// Index 17 is column 1 of row 1, giving Left 16, Top 16, Right 31, Bottom 31.
TRect CellRect(Integer Index) {
  const Integer Left = (Index % kCellsPerRow) * kCellSize + 1;
  const Integer Top = (Index / kCellsPerRow) * kCellSize + 1;
  return TRect{Left, Top, Left + kCellSize, Top + kCellSize};
}

// A cell's sunken edge and, inside it, the entry's colour.
void PaintCell(TCanvas* Canvas, const TRect& Cell, TColor Color) {
  // DrawEdge takes a writable RECT, so the cell is copied. The fill then stays 2 pixels inside the
  // edge on every side, which leaves an 11 x 11 swatch in a 15-pixel cell.
  RECT Edge = Cell;
  DrawEdge(Canvas->GetHandle(), &Edge, EDGE_SUNKEN, BF_RECT);
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->GetBrush()->SetColor(Color);
  Canvas->FillRect(TRect{Cell.Left + 2, Cell.Top + 2, Cell.Right - 2, Cell.Bottom - 2});
}

// TColor is laid out 0x00BBGGRR, so shift 0 gives red, 8 gives green and 16 gives blue. For
// example, 0x00123456 yields 0x56, 0x34 and 0x12.
Integer ColorPart(TColor Color, Integer Shift) {
  return static_cast<Integer>((static_cast<uint32_t>(Color) >> Shift) & 0xFF);
}

// A 16 x 16 glyph on a fuchsia ground (the corner colour the button leaves
// out): a plus, or a minus.
void DrawSignGlyph(TBitmap* Glyph, bool Plus, TColor Color) {
  // The horizontal bar covers rows 7 and 8 from column 3 to 12. The plus adds a vertical bar over
  // columns 7 and 8, rows 3 to 12, so the two bars cross at the centre.
  Glyph->SetWidth(16);
  Glyph->SetHeight(16);
  TCanvas* Canvas = Glyph->GetCanvas();
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->GetBrush()->SetColor(clFuchsia);
  Canvas->FillRect(TRect{0, 0, 16, 16});
  Canvas->GetBrush()->SetColor(Color);
  Canvas->FillRect(TRect{3, 7, 13, 9});
  if (Plus) Canvas->FillRect(TRect{7, 3, 9, 13});
}

}  // namespace

TfrmPalette::TfrmPalette(TComponent* AOwner) : TForm(AOwner) {}

TfrmPalette::~TfrmPalette() = default;

std::unique_ptr<TfrmPalette> TfrmPalette::Make(TComponent* AOwner, Integer AMode,
                                               gif::TGIFImage* ADocument) {
  // The mode is clamped, so 5 becomes 2 and -1 becomes 0, which keeps the kModeTexts lookup in
  // ApplyMode within range. Only mode 0 builds its map here; mode 1 builds its map from the frame
  // in FormShow, and mode 2 works with no map at all.
  std::unique_ptr<TfrmPalette> Dialog(TCustomForm::Create<TfrmPalette>(AOwner));
  Dialog->FDocument = ADocument;
  Dialog->FMode = std::clamp(AMode, 0, 2);
  if (Dialog->FMode == 0) {
    Dialog->FColorMap = std::make_unique<TCmdColorMap>();
    // With no document or an empty global map, the working map stays empty and the selected colour
    // keeps its default.
    if (ADocument != nullptr && ADocument->GetGlobalColorMap()->GetCount() > 0)
      Dialog->FColorMap->Assign(ADocument->GetGlobalColorMap());
    // Entry 0 is the one selected, and its colour the one shown.
    if (Dialog->FColorMap->GetCount() > 0) {
      Dialog->FSelectedColor = Dialog->FColorMap->ColorAt(0);
      Dialog->ShowColor(Dialog->FSelectedColor);
    }
    // The picker is placed over the selected entry even when the map is empty and the grid paints
    // nothing.
    Dialog->PlacePicker(Dialog->FSelectedIndex);
    Dialog->UpdateColorButtons();
  }
  // ApplyMode runs last in every mode, after any mode-0 map is set up, and sizes the window to
  // what that mode shows.
  Dialog->ApplyMode();
  return Dialog;
}

// The picture always shows the hand cursor, since a left click anywhere inside it reads a pixel.
void TfrmPalette::FormCreate(TObject* Sender) {
  pbImage->SetCursor(crHandPoint);
  // The picker lets clicks through to the grid: the framed cell is picked
  // like any other.
  shpPicker->SetEnabled(false);
  FSelectedIndex = 0;
  FFrameIndex = 0;
  DrawButtonGlyphs();
}

// Each button is invalidated so it repaints with the glyph just drawn into its bitmap.
void TfrmPalette::DrawButtonGlyphs() {
  DrawSignGlyph(btnColorAdd->GetGlyph(), true, clGreen);
  DrawSignGlyph(btnColorDelete->GetGlyph(), false, clMaroon);
  btnColorAdd->Invalidate();
  btnColorDelete->Invalidate();
}

// Each mode places its visible parts and records the right and bottom edges of its content. The
// shared code below sizes the client area from those edges and lays out the button row under
// Bottom.
void TfrmPalette::ApplyMode() {
  const Integer GridBottom = pbPalette->GetTop() + pbPalette->GetHeight();
  Integer Right = 0;
  Integer Bottom = 0;
  switch (FMode) {
    case 0:
      pnlRGB->SetTop(GridBottom + kGap);
      pnlRGB->SetVisible(true);
      sbPreview->SetVisible(false);
      bevBottom->SetVisible(false);
      Right = pbPalette->GetLeft() + pbPalette->GetWidth();
      Bottom = pnlRGB->GetTop() + pnlRGB->GetHeight();
      break;
    // The preview sits kGap to the right of the grid. The content ends kGap under the grid, and
    // the bottom bevel marks off the button row.
    case 1:
      sbPreview->SetLeft(pbPalette->GetLeft() + pbPalette->GetWidth() + kGap);
      sbPreview->SetVisible(true);
      pnlRGB->SetVisible(false);
      bevBottom->SetVisible(true);
      Right = sbPreview->GetLeft() + sbPreview->GetWidth();
      Bottom = GridBottom + kGap;
      break;
    // Only the RGB panel is shown here. It is moved up to kGap under where the top bevel stands
    // and given kRGBHeight.
    default:
      pnlRGB->SetBounds(pnlRGB->GetLeft(), bevTop->GetTop() + kGap, pnlRGB->GetWidth(),
                        kRGBHeight);
      pnlRGB->SetVisible(true);
      btnColorAdd->SetVisible(false);
      btnColorDelete->SetVisible(false);
      pbPalette->SetVisible(false);
      shpPicker->SetVisible(false);
      sbPreview->SetVisible(false);
      bevTop->SetVisible(false);
      bevBottom->SetVisible(false);
      Right = pnlRGB->GetLeft() + pnlRGB->GetWidth();
      Bottom = pnlRGB->GetTop() + pnlRGB->GetHeight();
      break;
  }
  // Example: in mode 1, with the preview's right edge at 500 and the grid's bottom at 260, Bottom
  // is 268 and the client area is 508 x 315.
  const Integer Width = Right + kGap;
  const Integer Height = Bottom + kSpacerHeight + kGap;
  SetClientWidth(Width);
  SetClientHeight(Height);
  // The spacer holds the row of OK and Cancel, right-aligned.
  shpSpacer->SetBounds(kGap, Bottom, Width - 2 * kGap, kSpacerHeight);
  bevBottom->SetBounds(kGap, Bottom, Width - 2 * kGap, 2);
  // The buttons are centred in the spacer by OK's height, so a 25-pixel button gives ButtonTop =
  // Bottom + 7. Cancel sits kGap from the right edge, and OK sits 6 pixels to its left.
  const Integer ButtonTop = Bottom + (kSpacerHeight - btnOk->GetHeight()) / 2;
  btnCancel->SetBounds(Width - kGap - btnCancel->GetWidth(), ButtonTop, btnCancel->GetWidth(),
                       btnCancel->GetHeight());
  btnOk->SetBounds(btnCancel->GetLeft() - 6 - btnOk->GetWidth(), ButtonTop, btnOk->GetWidth(),
                   btnOk->GetHeight());
  lblCaption->SetWidth(Width - 2 * kGap);
  bevTop->SetWidth(Width - 2 * kGap);
  SetCaption(kModeTexts[FMode].Caption);
  lblCaption->SetCaption(kModeTexts[FMode].Label);
}

// Only mode 1 loads a picture, and only for a frame index the document holds. An index of -1 or
// one past the last frame leaves no picture, and the selection stays as the caller preset it.
void TfrmPalette::FormShow(TObject* Sender) {
  if (FMode == 1 && FDocument != nullptr && !FDocument->GetEmpty() && FFrameIndex >= 0 &&
      FFrameIndex < FDocument->GetImages()->GetCount()) {
    try {
      gif::TGIFSubImage* Frame = FDocument->GetImages()->FrameAt(FFrameIndex);
      FFrameBitmap = Frame->GetBitmap();
      if (FFrameBitmap != nullptr) {
        // The paint box takes the bitmap's size, so a click position is also a bitmap pixel
        // position; pbImageMouseDown relies on this.
        pbImage->SetBounds(pbImage->GetLeft(), pbImage->GetTop(), FFrameBitmap->GetWidth(),
                           FFrameBitmap->GetHeight());
        CenterInScrollBox(sbPreview, pbImage);
      }
      // The frame's own map is used when it has entries; otherwise the document's global map is
      // copied.
      FColorMap = std::make_unique<TCmdColorMap>();
      if (Frame->GetColorMap()->GetCount() > 0)
        FColorMap->Assign(Frame->GetColorMap());
      else
        FColorMap->Assign(FDocument->GetGlobalColorMap());
      gif::TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
      // A transparent frame's index and colour replace any preset from the caller.
      if (Frame->GetTransparent() && Control != nullptr) {
        FSelectedIndex = Control->GetTransparentColorIndex();
        FSelectedColor = Control->GetTransparentColor();
      }
      // A preset from a swatch that shows no colour, or an index the map
      // does not hold, would hand back a colour no entry has: the
      // selection is made an entry and its colour.
      if (FColorMap->GetCount() > 0) {
        // With a 16-entry map, a preset of 20 becomes 0 and takes entry 0's colour.
        if (FSelectedIndex < 0 || FSelectedIndex >= FColorMap->GetCount()) FSelectedIndex = 0;
        FSelectedColor = FColorMap->ColorAt(FSelectedIndex);
      }
    } catch (const Exception&) {
      // A frame that cannot be read leaves the dialog without a picture:
      // OK then gives back the preset index and colour.
      FFrameBitmap = nullptr;
    }
  }
  // These run in every mode. Mode 0 repeats what Make did, and mode 2 loads the preset colour into
  // the up-downs and places the hidden picker.
  PlacePicker(FSelectedIndex);
  ShowColor(FSelectedColor);
}

// CanClose is never changed, so closing always goes ahead. In mode 2, OK first writes the
// up-downs' values through ApplyRGB; Cancel applies nothing.
void TfrmPalette::FormCloseQuery(TObject* Sender, bool& CanClose) {
  if (GetModalResult() == mrOk && FMode == 2) ApplyRGB();
}

// Both scroll positions are reset first, so the position set below is measured from the unscrolled
// origin. A 300-pixel client with a 200-pixel box gives Left 50; a 400-pixel box gives a negative
// free width, so Left becomes the scroll bar's margin.
void TfrmPalette::CenterInScrollBox(TScrollBox* Box, TPaintBox* PaintBox) {
  Box->GetHorzScrollBar()->SetPosition(0);
  Box->GetVertScrollBar()->SetPosition(0);
  const Integer FreeWidth = Box->GetClientWidth() - PaintBox->GetWidth();
  const Integer FreeHeight = Box->GetClientHeight() - PaintBox->GetHeight();
  const Integer Left = FreeWidth < 0 ? Box->GetHorzScrollBar()->GetMargin() : FreeWidth / 2;
  const Integer Top = FreeHeight < 0 ? Box->GetVertScrollBar()->GetMargin() : FreeHeight / 2;
  PaintBox->SetBounds(Left, Top, PaintBox->GetWidth(), PaintBox->GetHeight());
}

// ---- The grid --------------------------------------------------------------------------

Integer TfrmPalette::CellAt(Integer X, Integer Y) const {
  // Hits are counted from kGridHitOrigin, two pixels right of and below where painting starts.
  // Anything outside 3 to 243 on either axis, or any click with no map, gives -1. For example,
  // (50, 20) gives column 47 / 15 = 3 and row 17 / 15 = 1, so index 19, returned only when the map
  // has at least 20 entries.
  const Integer Last = kGridHitOrigin + kGridSize - 2;  // 243
  if (FColorMap == nullptr || X < kGridHitOrigin || Y < kGridHitOrigin || X > Last || Y > Last)
    return -1;
  const Integer Column = (X - kGridHitOrigin) / kCellSize;
  const Integer Row = (Y - kGridHitOrigin) / kCellSize;
  // The edge at 243 lies beyond the sixteenth column: it is no cell, not
  // the first of the next row.
  if (Column >= kCellsPerRow) return -1;
  const Integer Index = Row * kCellsPerRow + Column;
  return Index < FColorMap->GetCount() ? Index : -1;
}

void TfrmPalette::pbPalettePaint(TObject* Sender) {
  TCanvas* Canvas = pbPalette->GetCanvas();
  const TRect Whole{0, 0, pbPalette->GetWidth(), pbPalette->GetHeight()};
  // An empty map paints nothing, not even the outer edge. A null map skips the cells and paints
  // only the edge.
  if (FColorMap != nullptr && FColorMap->GetCount() == 0) return;
  if (FColorMap != nullptr) {
    const TRect Clip = Canvas->GetClipRect();
    // Painting starts at the clip rect's top-left cell, so a small invalidation skips earlier
    // cells. A clip top of 100 starts at row 99 / 15 = 6; a clip top of 0 gives -1 / 15, which
    // truncates to 0.
    const Integer FirstRow = std::max((Clip.Top - 1) / kCellSize, 0);
    const Integer FirstColumn = std::max((Clip.Left - 1) / kCellSize, 0);
    for (Integer Row = FirstRow; Row * kCellSize + 1 < Whole.Bottom && Row < kCellsPerRow; ++Row)
      for (Integer Column = FirstColumn;
           Column * kCellSize + 1 < Whole.Right && Column < kCellsPerRow; ++Column) {
        const Integer Index = Row * kCellsPerRow + Column;
        const TRect Cell = CellRect(Index);
        if (Index < FColorMap->GetCount()) {
          PaintCell(Canvas, Cell, FColorMap->ColorAt(Index));
        } else {
          // Cells past the last entry are filled with the paint box's colour, so a cell left
          // behind by a deleted entry loses its old swatch.
          Canvas->GetBrush()->SetStyle(bsSolid);
          Canvas->GetBrush()->SetColor(pbPalette->GetColor());
          Canvas->FillRect(Cell);
        }
      }
  }
  RECT Edge = Whole;
  DrawEdge(Canvas->GetHandle(), &Edge, EDGE_SUNKEN, BF_RECT);
}

void TfrmPalette::pbPaletteMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                     Integer X, Integer Y) {
  // Only left clicks on a non-empty map count. Add is re-enabled below kMaxEntries on each such
  // click, and a click off every cell disables Delete and keeps the selection.
  if (Button != mbLeft || FColorMap == nullptr || FColorMap->GetCount() == 0) return;
  btnColorAdd->SetEnabled(FColorMap->GetCount() < kMaxEntries);
  const Integer Index = CellAt(X, Y);
  if (Index < 0) {
    btnColorDelete->SetEnabled(false);
    return;
  }
  FSelectedIndex = Index;
  FColorPicked = true;
  PlacePicker(Index);
  const TColor Color = FColorMap->ColorAt(Index);
  ShowColor(Color);
  // Delete is offered only while more than two entries remain.
  btnColorDelete->SetEnabled(FColorMap->GetCount() > 2);
  FSelectedColor = Color;
  // The picture repaints so the new colour shows as its ground.
  pbImage->Invalidate();
}

void TfrmPalette::pbPaletteMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
  // The cursor follows CellAt, so it changes over exactly the cells a click would pick.
  pbPalette->SetCursor(CellAt(X, Y) >= 0 ? crHandPoint : crDefault);
}

void TfrmPalette::PlacePicker(Integer Index) {
  if (Index < 0) return;
  // CellRect gives coordinates inside the paint box. Adding the box's Left and Top places the
  // picker, a separate control, over the same cell.
  const TRect Cell = CellRect(Index);
  shpPicker->SetBounds(pbPalette->GetLeft() + Cell.Left, pbPalette->GetTop() + Cell.Top,
                       kCellSize, kCellSize);
  shpPicker->SetVisible(true);
}

// ---- The picture -----------------------------------------------------------------------

void TfrmPalette::pbImagePaint(TObject* Sender) {
  // With no frame bitmap, the paint box is left unpainted. This happens outside mode 1, with no
  // valid frame, or after a failed read.
  if (FFrameBitmap == nullptr) return;
  TCanvas* Canvas = pbImage->GetCanvas();
  const TRect Whole{0, 0, pbImage->GetWidth(), pbImage->GetHeight()};
  Canvas->GetBrush()->SetStyle(bsSolid);
  // The brush keeps the ground colour for BrushCopy, which draws that colour wherever the bitmap
  // holds FSelectedColor.
  Canvas->GetBrush()->SetColor(pbImage->GetColor());
  Canvas->FillRect(Whole);
  // The chosen colour shows as the ground it will let through.
  const TRect Source{0, 0, FFrameBitmap->GetWidth(), FFrameBitmap->GetHeight()};
  Canvas->BrushCopy(Source, FFrameBitmap, Source, FSelectedColor);
  // Black for the outline FrameRect draws round the whole box.
  Canvas->GetBrush()->SetColor(clBlack);
  Canvas->FrameRect(Whole);
}

void TfrmPalette::pbImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                   Integer X, Integer Y) {
  if (Button != mbLeft || FFrameBitmap == nullptr || FColorMap == nullptr) return;
  // Only the picture's own pixels are read.
  if (X < 0 || Y < 0 || X >= FFrameBitmap->GetWidth() || Y >= FFrameBitmap->GetHeight()) return;
  // (X, Y) addresses a bitmap pixel directly, because FormShow sized the paint box to the bitmap.
  const TColor Color = FFrameBitmap->GetCanvas()->GetPixel(X, Y);
  const Integer Index = FColorMap->FindColor(Color);
  // A colour the map lacks could not be made transparent: the selection
  // stays as it was.
  if (Index < 0) return;
  FSelectedIndex = Index;
  FSelectedColor = Color;
  FColorPicked = true;
  pbImage->Invalidate();
  PlacePicker(Index);
  ShowColor(Color);
}

// ---- Red, green and blue ---------------------------------------------------------------

void TfrmPalette::ShowColor(TColor Color) {
  // The up-downs get red, green and blue from the 0x00BBGGRR layout, so 0x00FF8000 shows 0, 128
  // and 255.
  shpPreview->GetBrush()->SetColor(Color);
  udRed->SetPosition(ColorPart(Color, 0));
  udGreen->SetPosition(ColorPart(Color, 8));
  udBlue->SetPosition(ColorPart(Color, 16));
}

void TfrmPalette::ApplyRGB() {
  // The colour is rebuilt as red + green * 256 + blue * 65536, so 16, 32 and 64 give 0x00402010.
  // With no map, no valid selection or no change of colour, only the preview changes.
  const TColor Color = static_cast<TColor>(udRed->GetPosition() + udGreen->GetPosition() * 256 +
                                           udBlue->GetPosition() * 65536);
  shpPreview->GetBrush()->SetColor(Color);
  if (FColorMap == nullptr || FSelectedIndex < 0 || FSelectedIndex >= FColorMap->GetCount() ||
      FColorMap->ColorAt(FSelectedIndex) == Color)
    return;
  shpPicker->SendToBack();
  FColorMap->SetColorAt(FSelectedIndex, Color);
  FSelectedColor = Color;
  // The cell under the picker takes the colour now; a later paint of the
  // grid reads it from the map.
  if (pbPalette->GetVisible() && HandleAllocated()) {
    TCanvas* Canvas = pbPalette->GetCanvas();
    PaintCell(Canvas, CellRect(FSelectedIndex), Color);
  }
  shpPreview->GetBrush()->SetColor(Color);
  shpPicker->BringToFront();
}

void TfrmPalette::txtRedKeyPress(TObject* Sender, char& Key) {
  // Only digits and backspace reach the edit. Other keys become '\0', which the edit ignores, so a
  // minus sign or a letter cannot be typed.
  if ((Key < '0' || Key > '9') && Key != '\b') Key = '\0';
}

void TfrmPalette::txtRedEnter(TObject* Sender) {
  auto* Edit = static_cast<TEdit*>(Sender);
  // The value on entry is kept in the edit's Tag, with empty or non-numeric text counting as 0.
  // txtRedExit uses it to restore bad input and to tell whether anything changed.
  Edit->SetTag(StrToIntDef(Trim(Edit->GetText()), 0));
}

void TfrmPalette::txtRedExit(TObject* Sender) {
  auto* Edit = static_cast<TEdit*>(Sender);
  // Text that ValidateIntegerEdit rejects ends the handler here.
  if (!ValidateIntegerEdit(Edit, true)) return;
  const Integer Value = StrToIntDef(Trim(Edit->GetText()), 0);
  // Since only digits can be typed, 256 and above is the out-of-range case left. Typing 300 after
  // entering at 120 shows the error and puts "120" back.
  if (Value >= 256) {
    MessageDlg(Format(sNotWithinByteRange, {Edit->GetText()}), mtError, TMsgDlgButtons{mbOK});
    Edit->SetText(IntToStr(Edit->GetTag()));
    return;
  }
  // An unchanged value writes nothing to the map.
  if (Value != Edit->GetTag()) ApplyRGB();
}

// Each up-down step writes the colour at once rather than on OK.
void TfrmPalette::udRedClick(TObject* Sender, TUDBtnType Button) { ApplyRGB(); }

// ---- Add and delete --------------------------------------------------------------------

void TfrmPalette::UpdateColorButtons() {
  // With no map the count reads 0, so Add is enabled and Delete is disabled.
  const Integer Count = FColorMap != nullptr ? FColorMap->GetCount() : 0;
  btnColorAdd->SetEnabled(Count < kMaxEntries);
  btnColorDelete->SetEnabled(Count > 2);
}

void TfrmPalette::btnColorAddClick(TObject* Sender) {
  if (FColorMap == nullptr) return;
  if (FColorMap->GetCount() >= kMaxEntries) {
    btnColorAdd->SetEnabled(false);
    return;
  }
  // The new entry is white, placed where AddColor puts it, and becomes the selection. The grid is
  // invalidated so the new cell is painted.
  FSelectedIndex = FColorMap->AddColor(clWhite);
  FSelectedColor = clWhite;
  PlacePicker(FSelectedIndex);
  ShowColor(clWhite);
  pbPalette->Invalidate();
  UpdateColorButtons();
}

void TfrmPalette::btnColorDeleteClick(TObject* Sender) {
  if (FColorMap == nullptr) return;
  if (FColorMap->GetCount() <= 2) {
    btnColorDelete->SetEnabled(false);
    return;
  }
  // Frame -1 makes CanDeleteColor judge by the first frame drawn with the global map.
  if (FSelectedIndex >= 0 && FSelectedIndex < FColorMap->GetCount() &&
      CanDeleteColor(FColorMap.get(), FSelectedIndex, -1)) {
    FColorMap->DeleteColor(FSelectedIndex);
    pbPalette->Invalidate();
    // The selection moves to the previous entry: deleting entry 5 selects 4, and deleting entry 0
    // selects the new entry 0.
    FSelectedIndex = std::max(FSelectedIndex - 1, 0);
    PlacePicker(FSelectedIndex);
    FSelectedColor = FColorMap->ColorAt(FSelectedIndex);
    ShowColor(FSelectedColor);
  } else {
    // A colour that is still needed stays, and the user is told why.
    MessageDlg(sColorRequired, mtInformation, TMsgDlgButtons{mbOK});
  }
  UpdateColorButtons();
}

bool TfrmPalette::CanDeleteColor(TGIFColorMap* Map, Integer Index, Integer Frame) {
  // The checks run in order. An out-of-range index cannot go, a colour also held by another entry
  // can go, and otherwise pixel use decides.
  const Integer Count = Map->GetCount();
  if (Index < 0 || Index >= Count) return false;
  const TColor Color = Map->ColorAt(Index);
  // When the map's lookup for this colour lands on another entry, that entry holds the same
  // colour, so this one can go.
  if (Map->FindColor(Color) != Index) return true;
  if (Map->GetSorted()) {
    if (Index + 1 < Count - 1)
      for (Integer i = Index + 1; i < Count; ++i)
        if (Map->ColorAt(i) == Color) return true;
  } else {
    if (Index - 1 > 0)
      for (Integer i = Index - 1; i >= 0; --i)
        if (Map->ColorAt(i) == Color) return true;
  }
  // A named frame decides alone: the entry may go when none of that frame's pixels use it.
  if (Frame >= 0) return !FrameUsesIndex(Frame, Index, Count);
  if (FDocument == nullptr) return true;
  gif::TGIFColorMap* Global = FDocument->GetGlobalColorMap();
  // Only the first frame drawn with the global map is scanned, and its answer is final. With no
  // such frame, or no document above, the entry may go.
  for (Integer i = 0; i < FDocument->GetImages()->GetCount(); ++i)
    if (FDocument->GetImages()->FrameAt(i)->EffectiveColorMap() == Global)
      return !FrameUsesIndex(i, Index, Global->GetCount());
  return true;
}

bool TfrmPalette::FrameUsesIndex(Integer Frame, Integer Index, Integer Count) {
  // A frame the document does not hold, or one without pixel data, counts as not using the index.
  if (FDocument == nullptr || Frame < 0 || Frame >= FDocument->GetImages()->GetCount())
    return false;
  gif::TGIFSubImage* Image = FDocument->GetImages()->FrameAt(Frame);
  const Byte* Data = Image->GetData();
  if (Data == nullptr) return false;
  // Width times height is taken in 64 bits and capped at the reported data size. Pixels are
  // compared as bytes, so an Index above 255 never matches.
  const int64_t Pixels = std::min<int64_t>(
      static_cast<int64_t>(Image->GetWidth()) * Image->GetHeight(), Image->GetDataSize());
  for (int64_t i = 0; i < Pixels; ++i)
    if (Data[i] == Index) return true;
  return false;
}

// ---- Registration ----------------------------------------------------------------------

void RegisterPaletteDialog() {
  using F = TfrmPalette;
  // Each string must match the name the form description uses for that component or handler.
  RegisterFields(F::StaticClass(),
                 {
                     PublishedField("lblCaption", &F::lblCaption),
                     PublishedField("bevTop", &F::bevTop),
                     PublishedField("bevBottom", &F::bevBottom),
                     PublishedField("pbPalette", &F::pbPalette),
                     PublishedField("shpPicker", &F::shpPicker),
                     PublishedField("sbPreview", &F::sbPreview),
                     PublishedField("pbImage", &F::pbImage),
                     PublishedField("pnlRGB", &F::pnlRGB),
                     PublishedField("lblRed", &F::lblRed),
                     PublishedField("lblGreen", &F::lblGreen),
                     PublishedField("lblBlue", &F::lblBlue),
                     PublishedField("txtRed", &F::txtRed),
                     PublishedField("txtGreen", &F::txtGreen),
                     PublishedField("txtBlue", &F::txtBlue),
                     PublishedField("udRed", &F::udRed),
                     PublishedField("udGreen", &F::udGreen),
                     PublishedField("udBlue", &F::udBlue),
                     PublishedField("shpPreview", &F::shpPreview),
                     PublishedField("btnColorAdd", &F::btnColorAdd),
                     PublishedField("btnColorDelete", &F::btnColorDelete),
                     PublishedField("btnOk", &F::btnOk),
                     PublishedField("btnCancel", &F::btnCancel),
                     PublishedField("shpSpacer", &F::shpSpacer),
                 });
  RegisterMethods(
      F::StaticClass(),
      {
          PublishedMethod<TNotifyEvent>("FormCreate", &F::FormCreate),
          PublishedMethod<TNotifyEvent>("FormShow", &F::FormShow),
          PublishedMethod<TCloseQueryEvent>("FormCloseQuery", &F::FormCloseQuery),
          PublishedMethod<TNotifyEvent>("pbPalettePaint", &F::pbPalettePaint),
          PublishedMethod<TMouseEvent>("pbPaletteMouseDown", &F::pbPaletteMouseDown),
          PublishedMethod<TMouseMoveEvent>("pbPaletteMouseMove", &F::pbPaletteMouseMove),
          PublishedMethod<TNotifyEvent>("pbImagePaint", &F::pbImagePaint),
          PublishedMethod<TMouseEvent>("pbImageMouseDown", &F::pbImageMouseDown),
          PublishedMethod<TKeyPressEvent>("txtRedKeyPress", &F::txtRedKeyPress),
          PublishedMethod<TNotifyEvent>("txtRedEnter", &F::txtRedEnter),
          PublishedMethod<TNotifyEvent>("txtRedExit", &F::txtRedExit),
          PublishedMethod<TUDClickEvent>("udRedClick", &F::udRedClick),
          PublishedMethod<TNotifyEvent>("btnColorAddClick", &F::btnColorAddClick),
          PublishedMethod<TNotifyEvent>("btnColorDeleteClick", &F::btnColorDeleteClick),
      });
  RegisterClass(F::StaticClass());
}

void UnregisterPaletteDialog() {
  // This undoes RegisterPaletteDialog: the class first, then its published fields and methods.
  UnRegisterClass(TfrmPalette::StaticClass());
  UnRegisterPublished(TfrmPalette::StaticClass());
}

}  // namespace editor
