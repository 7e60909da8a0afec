// The palette dialog: the grid's geometry and presses, the transparent
// colour picked from the grid or the frame's picture, the red, green and
// blue edits, adding and deleting entries, and the layout of each mode.
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/palette_dialog.h"
#include "editor/tests/dialog_test_support.h"
#include "gif/gif_colormap.h"
#include "gif/gif_extensions.h"
#include "gif/gif_subimage.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_types.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "testing/golden.h"

namespace editortest {
namespace {

// Entry i of the test maps: a colour no two entries share.
TColor PaletteEntry(Integer i) {
  // Each channel is a byte taken from i by its own rule, and the & 0xFF wraps values outside
  // 0..255: entry 0 is RGB(0, 40, 255), entry 1 is RGB(37, 131, 242), and for entry 20 the blue of
  // 255 - 260 = -5 wraps to 251.
  return static_cast<TColor>(RGB((i * 37) & 0xFF, (i * 91 + 40) & 0xFF, (255 - i * 13) & 0xFF));
}

// The colour the screen shows at (X, Y) of Control.
TColor ScreenColorAt(TControl* Control, Integer X, Integer Y) {
  // The capture covers the whole screen, so the client point is moved to screen coordinates first.
  const TPoint P = Control->ClientToScreen(TPoint{X, Y});
  headless::TScreenshot Shot;
  // A failed capture or a point off the captured screen gives clNone, which matches no test entry,
  // so the check fails instead of reading outside the shot.
  if (!headless::CaptureScreen(Shot) || P.X < 0 || P.Y < 0 || P.X >= Shot.Width ||
      P.Y >= Shot.Height)
    return clNone;
  // The shifts read the pixel as red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. RGB
  // rebuilds it in TColor order so it compares with PaletteEntry values.
  const uint32_t Rgb = Shot.At(P.X, P.Y);
  return static_cast<TColor>(RGB((Rgb >> 16) & 0xFF, (Rgb >> 8) & 0xFF, Rgb & 0xFF));
}

// Holds the document each dialog is made over, with helpers that fill its global map, add frames
// to it, show a dialog and read where the picker sits.
class PaletteDialogTest : public DialogTest {
 protected:
  // A global map of Count test entries.
  void FillGlobalMap(Integer Count) {
    // Appends to whatever the global map already holds, so tests that fill it more than once clear
    // the document first.
    for (Integer i = 0; i < Count; ++i) FDocument.GetGlobalColorMap()->AddColor(PaletteEntry(i));
  }
  // A frame of Width x Height using the global map, its pixels Pixels
  // (repeated over the raster).
  gif::TGIFSubImage* AddGlobalFrame(Integer Width, Integer Height,
                                    const std::vector<Byte>& Pixels) {
    // The unique_ptr holds the frame while it is set up. The release at the end stops it from
    // deleting the frame that was added to the document's list.
    auto Frame = std::make_unique<gif::TGIFSubImage>(&FDocument);
    Frame->SetPlacementAll(0, 0, static_cast<Word>(Width), static_cast<Word>(Height));
    FDocument.GetImages()->Add(Frame.get());
    // Called before any pixel is written through GetData.
    Frame->RequireRaster();
    // The pattern repeats over the raster: {0, 1} on 2 x 2 gives 0, 1, 0, 1. Pixels must not be
    // empty, or the modulo divides by zero; the case table's empty list skips this helper.
    for (Integer i = 0; i < Width * Height; ++i)
      Frame->GetData()[i] = Pixels[static_cast<size_t>(i) % Pixels.size()];
    return Frame.release();
  }
  // A frame of 40 x 30 with a local map of 8 test entries, in stripes of
  // its entries 8 pixels wide, transparent with entry Transparent.
  gif::TGIFSubImage* AddStripedFrame(Integer Transparent) {
    // The screen is made exactly the frame's size, so the frame fills it.
    FDocument.SetWidth(40);
    FDocument.SetHeight(30);
    auto Frame = std::make_unique<gif::TGIFSubImage>(&FDocument);
    for (Integer i = 0; i < 8; ++i) Frame->GetColorMap()->AddColor(PaletteEntry(i));
    Frame->SetPlacementAll(0, 0, 40, 30);
    FDocument.GetImages()->Add(Frame.get());
    Frame->RequireRaster();
    for (Integer y = 0; y < 30; ++y)
      for (Integer x = 0; x < 40; ++x) Frame->PixelAt(x, y) = static_cast<Byte>(x / 8 + (y / 15) * 3);
    // The control extension carries the transparent index. Transparency is switched on, and the
    // preset test switches it off again for its non-transparent cases.
    auto* Control = new gif::TGIFGraphicControlExtension(Frame.get());
    Frame->GetExtensions()->Add(Control);
    Control->SetTransparentColorIndex(static_cast<Byte>(Transparent));
    Control->SetTransparent(true);
    return Frame.release();
  }
  // Shows the dialog without a modal loop and runs pending messages, so layout and painting are
  // done before the tests read the screen or the controls.
  std::unique_ptr<TfrmPalette> Shown(Integer Mode) {
    std::unique_ptr<TfrmPalette> Dialog = TfrmPalette::Make(Application, Mode, &FDocument);
    Dialog->Show();
    TUITest::RunUntilIdle();
    return Dialog;
  }
  static TPoint PickerCell(TfrmPalette* Dialog) {
    // The picker's offset from the grid, less one pixel, divided by the cell size gives column and
    // row. The picker for entry 20 sits at (61, 16), so with the tests' 15-pixel cells this gives
    // (60 / 15, 15 / 15) = (4, 1).
    return TPoint{(Dialog->shpPicker->GetLeft() - Dialog->pbPalette->GetLeft() - 1) / kCellSize,
                  (Dialog->shpPicker->GetTop() - Dialog->pbPalette->GetTop() - 1) / kCellSize};
  }

  // Every case table clears this before building its own maps and frames, since the helpers only
  // append.
  gif::TGIFImage FDocument;
};

TEST_F(PaletteDialogTest, CellsArePaintedAndHitOnTheirGrid) {
  FillGlobalMap(30);
  auto Dialog = Shown(0);
  // Entry 20 is row 1, column 4: its cell starts at (61, 16), a sunken
  // edge round the entry's colour.
  EXPECT_EQ(ScreenColorAt(Dialog->pbPalette, 61 + 2, 16 + 2), PaletteEntry(20));
  // A pixel near the cell's far corner still shows the entry, while the corner pixel itself
  // belongs to the edge.
  EXPECT_EQ(ScreenColorAt(Dialog->pbPalette, 61 + 12, 16 + 12), PaletteEntry(20));
  EXPECT_NE(ScreenColorAt(Dialog->pbPalette, 61, 16), PaletteEntry(20));
  // Past the 30 entries the grid shows its own colour.
  EXPECT_EQ(ScreenColorAt(Dialog->pbPalette, 15 * 15 + 8, 15 + 8),
            ColorToRGB(Dialog->pbPalette->GetColor()));

  struct TCase {
    Integer X, Y, Index;
  };
  // The indices fit column (X - 3) / 15 and row (Y - 3) / 15 in a grid of 16 columns. For example
  // (63, 18) gives column 4, row 1, entry 16 + 4 = 20. A point before 3 on either axis, or past
  // column or row 15, gives -1, and so does a cell past the map's last entry.
  const TCase Cases[] = {
      {3, 3, 0},       {17, 3, 0},   {18, 3, 1},     {2, 50, -1},  {50, 2, -1},
      {242, 3, 15},    {243, 3, -1},  // beyond the sixteenth column, not the next row
      {3, 243, -1},    {244, 3, -1},  {3, 18, 16},   {63, 18, 20}, {168, 18, 27},
      {3 + 15 * 14, 18, -1},  // entry 30 does not exist
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(Dialog->CellAt(Case.X, Case.Y), Case.Index) << Case.X << "," << Case.Y;

  // A press on a cell selects it; one beside the cells keeps the selection
  // and disables Delete.
  TUITest::ClickAt(Dialog->pbPalette, 63, 18);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Dialog->GetSelectedIndex(), 20);
  EXPECT_EQ(Dialog->GetSelectedColor(), PaletteEntry(20));
  EXPECT_EQ(PickerCell(Dialog.get()), (TPoint{4, 1}));
  EXPECT_EQ(Dialog->shpPreview->GetBrush()->GetColor(), PaletteEntry(20));
  EXPECT_TRUE(Dialog->btnColorDelete->GetEnabled());
  // A press outside every cell leaves the selection alone but still disables Delete.
  TUITest::ClickAt(Dialog->pbPalette, 2, 50);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Dialog->GetSelectedIndex(), 20);
  EXPECT_FALSE(Dialog->btnColorDelete->GetEnabled());
  TUITest::ClickAt(Dialog->pbPalette, 243, 3);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Dialog->GetSelectedIndex(), 20);
  // The hand shows over a cell only (the picker covers the selected one).
  struct TMove {
    Integer X, Y;
    TCursor Cursor;
  };
  // (100, 100) would be entry 6 * 16 + 6 = 102, past the 30 entries, so the default cursor shows.
  // (100, 20) is entry 16 + 6 = 22 and (5, 5) is entry 0, so both get the hand.
  for (const TMove& Move : {TMove{100, 100, crDefault}, TMove{100, 20, crHandPoint},
                            TMove{200, 200, crDefault}, TMove{5, 5, crHandPoint}}) {
    TUITest::MouseMove(Dialog->pbPalette, Move.X, Move.Y);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Dialog->pbPalette->GetCursor(), Move.Cursor) << Move.X << "," << Move.Y;
  }
}

// Mode 1 shows the frame's picture beside the grid. A press on either one selects an entry and
// sets the picked flag.
TEST_F(PaletteDialogTest, TheTransparentColourIsPickedFromTheGridOrThePicture) {
  AddStripedFrame(5);
  auto Dialog = Shown(1);
  // The frame's transparent entry is preselected.
  EXPECT_EQ(Dialog->GetSelectedIndex(), 5);
  EXPECT_EQ(Dialog->GetSelectedColor(), PaletteEntry(5));
  EXPECT_EQ(PickerCell(Dialog.get()), (TPoint{5, 0}));
  EXPECT_TRUE(Dialog->shpPicker->GetVisible());
  EXPECT_EQ(Dialog->shpPreview->GetBrush()->GetColor(), PaletteEntry(5));
  ASSERT_NE(Dialog->GetFrameBitmap(), nullptr);
  EXPECT_EQ(Dialog->pbImage->GetWidth(), 40);
  EXPECT_EQ(Dialog->pbImage->GetHeight(), 30);
  // The picture is centred in the box; the selected colour shows as the
  // box's ground (stripe 2 of the lower half is entry 5).
  const Integer FreeWidth = Dialog->sbPreview->GetClientWidth() - 40;
  EXPECT_EQ(Dialog->pbImage->GetLeft(), FreeWidth / 2);
  EXPECT_EQ(ScreenColorAt(Dialog->pbImage, 20, 20), ColorToRGB(Dialog->pbImage->GetColor()));
  // (4, 4) lies in the first stripe of the upper half, entry 0.
  EXPECT_EQ(ScreenColorAt(Dialog->pbImage, 4, 4), PaletteEntry(0));

  // Nothing is picked yet; a picture colour the map lacks leaves the
  // selection where it was, and picks nothing.
  EXPECT_FALSE(Dialog->GetColorPicked());
  TBitmap* Picture = Dialog->GetFrameBitmap();
  // Turned to 24 bits so RGB(1, 2, 3), a colour none of the eight entries has, can be written at
  // (1, 1).
  Picture->SetPixelFormat(pf24bit);
  Picture->GetCanvas()->SetPixel(1, 1, RGB(1, 2, 3));
  TUITest::ClickAt(Dialog->pbImage, 1, 1);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Dialog->GetSelectedIndex(), 5);
  EXPECT_EQ(Dialog->GetSelectedColor(), PaletteEntry(5));
  EXPECT_EQ(PickerCell(Dialog.get()), (TPoint{5, 0}));
  EXPECT_FALSE(Dialog->GetColorPicked());

  struct TStep {
    const char* What;
    bool OnPicture;
    Integer X, Y;
    Integer Index;  // the selection afterwards
  };
  // Grid presses resolve as in the cell test: 3 + 75 + 5 is column 5. Picture presses take the
  // entry of the stripe pixel: (2, 2) is 0, (39, 29) is 7 and (17, 3) is 2. Presses at x = 40 or y
  // = 30 fall outside the 40 x 30 picture and keep the previous selection, 7.
  const TStep Steps[] = {
      {"the framed cell", false, 3 + 15 * 5 + 5, 8, 5},  // through the picker
      {"a cell", false, 3 + 15 * 3 + 5, 8, 3},
      {"the picture's first stripe", true, 2, 2, 0},
      {"the lower half's last stripe", true, 39, 29, 7},  // the right and bottom edge pixel
      {"just outside the picture", true, 40, 29, 7},
      {"below the picture", true, 39, 30, 7},
      {"a stripe of the upper half", true, 17, 3, 2},
  };
  for (const TStep& Step : Steps) {
    // The cast gives both branches of the conditional the same type.
    TUITest::ClickAt(Step.OnPicture ? static_cast<TControl*>(Dialog->pbImage) : Dialog->pbPalette,
                     Step.X, Step.Y);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Dialog->GetSelectedIndex(), Step.Index) << Step.What;
    EXPECT_EQ(Dialog->GetSelectedColor(), PaletteEntry(Step.Index)) << Step.What;
    EXPECT_EQ(PickerCell(Dialog.get()), (TPoint{Step.Index, 0})) << Step.What;
    EXPECT_EQ(Dialog->shpPreview->GetBrush()->GetColor(), PaletteEntry(Step.Index)) << Step.What;
    EXPECT_TRUE(Dialog->GetColorPicked()) << Step.What;
  }
}

TEST_F(PaletteDialogTest, APresetTheFramesMapLacksBecomesAnEntry) {
  struct TCase {
    const char* What;
    bool Transparent;
    Integer Index;
    TColor Color;
    Integer ExpectedIndex;
  };
  // A preset the map can't serve is replaced by an entry's own colour. clNone falls back to entry
  // 0. Index 3 with another colour keeps index 3 but takes entry 3's colour. Index 9 is beyond the
  // eight entries, so entry 0 is used. With transparency on, the frame's entry 5 wins over the
  // preset.
  const TCase Cases[] = {
      {"a swatch showing no colour", false, 0, clNone, 0},
      {"an entry with another colour", false, 3, clWhite, 3},
      {"an index beyond the map", false, 9, PaletteEntry(9), 0},
      {"the frame's transparent entry wins", true, 9, clNone, 5},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    FDocument.Clear();
    gif::TGIFSubImage* Frame = AddStripedFrame(5);
    // With transparency off, the preset index and colour decide the selection.
    if (!Case.Transparent) Frame->GetGraphicControlExtension()->SetTransparent(false);
    std::unique_ptr<TfrmPalette> Dialog = TfrmPalette::Make(Application, 1, &FDocument);
    // The presets are set between Make and Show, and the expected results are read only after
    // Show.
    Dialog->SetSelectedIndex(Case.Index);
    Dialog->SetSelectedColor(Case.Color);
    Dialog->Show();
    TUITest::RunUntilIdle();
    EXPECT_EQ(Dialog->GetSelectedIndex(), Case.ExpectedIndex);
    EXPECT_EQ(Dialog->GetSelectedColor(), PaletteEntry(Case.ExpectedIndex));
    EXPECT_EQ(PickerCell(Dialog.get()), (TPoint{Case.ExpectedIndex, 0}));
  }
}

TEST_F(PaletteDialogTest, TheColourEditsTakeDigitsInRangeAndReachTheEntry) {
  FillGlobalMap(4);
  auto Dialog = Shown(0);
  Dialog->txtRed->SetFocus();
  TUITest::RunUntilIdle();
  const TColor First = PaletteEntry(0);
  // Entry 0's red is 0, so the edit starts as "0".
  EXPECT_EQ(Dialog->txtRed->GetText(), IntToStr(GetRValue(First)));

  // Letters are dropped as typed.
  Dialog->txtRed->SetText("");
  // Typed keys go through the edit's filter, which keeps only the digits.
  TUITest::TypeText("1x2");
  EXPECT_EQ(Dialog->txtRed->GetText(), "12");
  Dialog->txtRed->SetText(IntToStr(GetRValue(First)));

  struct TCase {
    const char* Typed;
    std::string Box;  // the message shown, empty for none
    std::string After;
    TColor Entry;  // entry 0 afterwards
  };
  // For "200" only the low byte of entry 0 changes, which is red in TColor. RGB(0, 40, 255)
  // becomes RGB(200, 40, 255). The two rejected texts put the old value back and leave the entry
  // unchanged.
  const TCase Cases[] = {
      {"300", Format(sNotWithinByteRange, {"300"}), IntToStr(GetRValue(First)), First},
      {"a7", Format(sNotValidInteger, {"a7"}), IntToStr(GetRValue(First)), First},
      {"200", "", "200", static_cast<TColor>((First & 0xFFFF00) | 200)},
  };
  for (const TCase& Case : Cases) {
    Dialog->txtRed->SetFocus();
    TUITest::RunUntilIdle();
    // Text that typing cannot give (a letter) is put in as pasted.
    Dialog->txtRed->SetText(Case.Typed);
    // Moving the focus to the green edit is what makes the red text be checked and applied. Any
    // message box shown meanwhile is answered with IDOK, one expected for a rejected text and none
    // otherwise.
    const std::vector<std::string> Boxes = DialogBoxesShownBy(
        [&] {
          Dialog->txtGreen->SetFocus();
          TUITest::RunUntilIdle();
        },
        IDOK, Case.Box.empty() ? 0 : 1);
    if (Case.Box.empty()) {
      EXPECT_TRUE(Boxes.empty()) << Case.Typed;
    } else {
      ASSERT_EQ(Boxes.size(), 1U) << Case.Typed;
      // The message is searched for inside the box text, which may hold more than the formatted
      // message.
      EXPECT_NE(Boxes[0].find(Case.Box), std::string::npos) << Boxes[0];
    }
    EXPECT_EQ(Dialog->txtRed->GetText(), Case.After) << Case.Typed;
    EXPECT_EQ(Dialog->GetColorMap()->ColorAt(0), Case.Entry) << Case.Typed;
  }
  // The changed entry's cell is painted at once.
  EXPECT_EQ(ScreenColorAt(Dialog->pbPalette, 1 + 7, 1 + 7), Dialog->GetColorMap()->ColorAt(0));

  // The up-downs step the value and apply it.
  const TColor Before = Dialog->GetColorMap()->ColorAt(0);
  // A press near the top of the up-down steps green up by one, for example 40 to 41, and writes it
  // into the entry at once.
  TUITest::ClickAt(Dialog->udGreen, Dialog->udGreen->GetWidth() / 2, 3);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Dialog->txtGreen->GetText(), IntToStr(GetGValue(Before) + 1));
  EXPECT_EQ(Dialog->GetColorMap()->ColorAt(0),
            static_cast<TColor>(RGB(GetRValue(Before), GetGValue(Before) + 1, GetBValue(Before))));
  EXPECT_EQ(Dialog->shpPreview->GetBrush()->GetColor(), Dialog->GetColorMap()->ColorAt(0));
}

TEST_F(PaletteDialogTest, OkInTheColourValueModeAppliesTheEdits) {
  std::unique_ptr<TfrmPalette> Dialog = TfrmPalette::Make(Application, 2, &FDocument);
  Dialog->SetSelectedColor(RGB(10, 20, 30));
  TUITest::AnswerNextModalForm([](TCustomForm* Form) {
    auto* Palette = static_cast<TfrmPalette*>(Form);
    // Typed while another edit has the focus: only OK applies it.
    Palette->txtBlue->SetFocus();
    Palette->txtRed->SetText("200");
    TUITest::Click(Palette->btnOk);
  });
  EXPECT_EQ(Dialog->ShowModal(), mrOk);
  EXPECT_EQ(Dialog->shpPreview->GetBrush()->GetColor(), static_cast<TColor>(RGB(200, 20, 30)));
}

TEST_F(PaletteDialogTest, EntriesAreAddedUpTo256AndDeletedDownToTwo) {
  FillGlobalMap(255);
  auto Dialog = Shown(0);
  EXPECT_TRUE(Dialog->btnColorAdd->GetEnabled());
  TUITest::Click(Dialog->btnColorAdd);
  TUITest::RunUntilIdle();
  // The map holds at most 256 entries. The added one is white and selected, and 255 = 15 * 16 + 15
  // puts the picker in the last cell, (15, 15).
  EXPECT_EQ(Dialog->GetColorMap()->GetCount(), 256);
  EXPECT_EQ(Dialog->GetSelectedIndex(), 255);
  EXPECT_EQ(Dialog->GetColorMap()->ColorAt(255), clWhite);
  EXPECT_EQ(PickerCell(Dialog.get()), (TPoint{15, 15}));
  EXPECT_FALSE(Dialog->btnColorAdd->GetEnabled());
  // The document's own map is not touched.
  EXPECT_EQ(FDocument.GetGlobalColorMap()->GetCount(), 255);

  // Deleting entry 0 selects the new entry 0.
  TUITest::ClickAt(Dialog->pbPalette, 5, 5);
  TUITest::RunUntilIdle();
  TUITest::Click(Dialog->btnColorDelete);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Dialog->GetColorMap()->GetCount(), 255);
  EXPECT_EQ(Dialog->GetSelectedIndex(), 0);
  // Deleting shifts the later entries down, so the old entry 1 becomes entry 0.
  EXPECT_EQ(Dialog->GetColorMap()->ColorAt(0), PaletteEntry(1));
  EXPECT_EQ(Dialog->shpPreview->GetBrush()->GetColor(), PaletteEntry(1));
  EXPECT_TRUE(Dialog->btnColorAdd->GetEnabled());
}

TEST_F(PaletteDialogTest, AColourAFrameNeedsIsNotDeleted) {
  FillGlobalMap(4);
  AddGlobalFrame(2, 2, {0, 1});
  auto Dialog = Shown(0);
  for (Integer Cell : {1, 3}) {
    // (5 + 15 * Cell - 3) / 15 gives column Cell in row 0. The frame's pixels use entries 0 and 1,
    // so entry 1 is needed and entry 3 is not.
    TUITest::ClickAt(Dialog->pbPalette, 5 + Cell * 15, 5);
    TUITest::RunUntilIdle();
    const Integer Count = Dialog->GetColorMap()->GetCount();
    const std::vector<std::string> Boxes =
        DialogBoxesShownBy([&] { TUITest::Click(Dialog->btnColorDelete); }, IDOK, Cell == 1);
    if (Cell == 3) {
      // Unused: it goes.
      EXPECT_TRUE(Boxes.empty());
      EXPECT_EQ(Dialog->GetColorMap()->GetCount(), Count - 1);
      // Deleting the last entry, 3, moves the selection to the entry before it.
      EXPECT_EQ(Dialog->GetSelectedIndex(), 2);
    } else {
      ASSERT_EQ(Boxes.size(), 1U);
      EXPECT_NE(Boxes[0].find(sColorRequired), std::string::npos);
      EXPECT_EQ(Dialog->GetColorMap()->GetCount(), Count);
    }
  }
}

TEST_F(PaletteDialogTest, CanDeleteColorLooksForAnotherHolderOrAFrameThatUsesIt) {
  const TColor A = clRed, B = clLime, C = clBlue;
  struct TCase {
    const char* What;
    std::vector<TColor> Colors;
    bool Sorted;
    Integer Index;
    std::vector<Byte> Pixels;  // of the frame on the global map; empty: no frame
    Integer Frame;
    bool Expected;
  };
  // An entry may go when another entry holds the same colour, or when no frame on the global map,
  // or the frame named by index, uses it. Take the unsorted map {A, A, C} with index 1 and a frame
  // using pixel 1: the downward search stops before entry 0, the upward one finds no A, and the
  // frame uses index 1, so the answer is false.
  const TCase Cases[] = {
      {"used by the frame", {A, B, C}, false, 1, {0, 1}, -1, false},
      {"not used", {A, B, C}, false, 1, {0, 2}, -1, true},
      {"no frame on the global map", {A, B, C}, false, 1, {}, -1, true},
      {"the frame named", {A, B, C}, false, 2, {2}, 0, false},
      {"unsorted: a later holder is found first", {A, A, C}, false, 0, {0}, -1, true},
      {"unsorted: an earlier holder", {A, B, A}, false, 2, {2}, -1, true},
      // Searching down stops before entry 0: the duplicate there is not seen.
      {"unsorted: entry 0 is not looked at", {A, A, C}, false, 1, {1}, -1, false},
      {"sorted: a later holder", {A, A, C}, true, 0, {0}, -1, true},
      {"sorted: an earlier holder is found first", {A, A, C}, true, 1, {1}, -1, true},
      // Searching up is skipped when only the last entry is left.
      {"sorted: the last entry is not looked at", {B, A, A}, true, 1, {1}, -1, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    FDocument.Clear();
    for (TColor Color : Case.Colors) FDocument.GetGlobalColorMap()->AddColor(Color);
    if (!Case.Pixels.empty()) AddGlobalFrame(2, 1, Case.Pixels);
    std::unique_ptr<TfrmPalette> Dialog = TfrmPalette::Make(Application, 0, &FDocument);
    // The map under test is built apart from the document's map, with the same colours and the
    // case's sorted flag. The frame check still looks at the frame added to the document.
    TCmdColorMap Map;
    for (TColor Color : Case.Colors) Map.AddColor(Color);
    Map.SetSorted(Case.Sorted);
    EXPECT_EQ(Dialog->CanDeleteColor(&Map, Case.Index, Case.Frame), Case.Expected);
  }
}

TEST_F(PaletteDialogTest, EachModeHasItsCaptionsPartsAndSize) {
  AddStripedFrame(5);
  FillGlobalMap(40);
  struct TCase {
    Integer Mode;
    const char* Caption;
    const char* Label;
    const char* Golden;
  };
  const TCase Cases[] = {
      {0, "Global Palette", "Select a color from the color swatches to edit a global color value",
       "golden/palette_dialog_global.png"},
      {1, "Transparent Color", "Select a color from the color swatches or click on the image.",
       "golden/palette_dialog_transparent.png"},
      {2, "Change Color Value", "Adjust the Red, Green and Blue color values to change the color",
       "golden/palette_dialog_value.png"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Mode);
    auto Dialog = Shown(Case.Mode);
    EXPECT_EQ(Dialog->GetCaption(), Case.Caption);
    EXPECT_EQ(Dialog->lblCaption->GetCaption(), Case.Label);
    // Each mode's widest part sets the client width, 8 pixels past its right edge: the grid in
    // mode 0, the preview box in mode 1, the colour panel in mode 2.
    TControl* Widest = Case.Mode == 0   ? static_cast<TControl*>(Dialog->pbPalette)
                       : Case.Mode == 1 ? static_cast<TControl*>(Dialog->sbPreview)
                                        : static_cast<TControl*>(Dialog->pnlRGB);
    EXPECT_EQ(Dialog->GetClientWidth(), Widest->GetLeft() + Widest->GetWidth() + 8);
    // In mode 1 the grid is the lowest part, 8 pixels above the line used; in the other modes it
    // is the panel's bottom edge. The client height adds 39 and then 8 below that line.
    const Integer Bottom = Case.Mode == 1
                               ? Dialog->pbPalette->GetTop() + Dialog->pbPalette->GetHeight() + 8
                               : Dialog->pnlRGB->GetTop() + Dialog->pnlRGB->GetHeight();
    EXPECT_EQ(Dialog->GetClientHeight(), Bottom + 39 + 8);
    // The colour panel is hidden only when picking the transparent colour. The preview box and the
    // lower bevel show only then. The grid and the Add button are hidden only in the colour value
    // mode.
    EXPECT_EQ(Dialog->pnlRGB->GetVisible(), Case.Mode != 1);
    EXPECT_EQ(Dialog->sbPreview->GetVisible(), Case.Mode == 1);
    EXPECT_EQ(Dialog->bevBottom->GetVisible(), Case.Mode == 1);
    EXPECT_EQ(Dialog->pbPalette->GetVisible(), Case.Mode != 2);
    EXPECT_EQ(Dialog->btnColorAdd->GetVisible(), Case.Mode != 2);
    if (Case.Mode == 0) {
      // In the global mode the colour panel sits below the grid, 242 + 8 pixels under its top.
      EXPECT_EQ(Dialog->pnlRGB->GetTop(), Dialog->pbPalette->GetTop() + 242 + 8);
    }
    if (Case.Mode == 2) {
      // With the grid hidden, the colour panel moves up to 8 pixels under the top bevel and is 72
      // pixels high.
      EXPECT_EQ(Dialog->pnlRGB->GetHeight(), 72);
      EXPECT_EQ(Dialog->pnlRGB->GetTop(), Dialog->bevTop->GetTop() + 8);
    }
    // The whole window is compared with a stored picture of each mode.
    EXPECT_TRUE(ztest::MatchesGolden(Dialog->GetHandle(), Case.Golden));
  }
}

}  // namespace
}  // namespace editortest
