// The main window's two transparent-colour buttons end to end: the palette
// dialog answered by a script, the colours and flags written to the
// frames, and the saved file read back by the reference reader.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/palette_dialog.h"
#include "editor/tests/live_main_support.h"
#include "gif/gif_extensions.h"
#include "gif/gif_header.h"
#include "gif/gif_subimage.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/user/input.h"
#include "testing/giflib/giflib_reference.h"
#include "testing/picture_support.h"

namespace editortest {
namespace {

class TransparencyButtonTest : public LiveMainTest {
 protected:
  // Three frames of 8 x 6 (red, with black at the bottom left of frame 1
  // and at (3, 3) of frame 2); frames 0 and 1 have a graphic control
  // extension, frame 2 none.
  TLiveMain* MakeThreeFrames() {
    TLiveMain* Form = MakeLive();
    // Tall enough for the panel's buttons to be clicked.
    Form->SetBounds(0, 0, 1000, 900);
    MakeAnimation(*Form->Document, 3, 8, 6);
    FrameOf(*Form->Document, 1)->PixelAt(0, 5) = 1;
    FrameOf(*Form->Document, 2)->PixelAt(3, 3) = 1;
    AddControl(FrameOf(*Form->Document, 0), 10);
    AddControl(FrameOf(*Form->Document, 1), 20);
    Form->HasDocument = true;
    Form->FillFrameList();
    // The box shows transparency on, as for a file opened so, which
    // enables the buttons.
    Form->SuppressTransparency = true;
    Form->chkAnimationTrans->SetChecked(true);
    Form->SuppressTransparency = false;
    Form->UpdateCommandStates();
    return Form;
  }
  // The next palette dialog: a click at (X, Y) of its grid or picture,
  // then OK (or Cancel).
  static void AnswerPalette(bool OnPicture, Integer X, Integer Y, bool Ok = true) {
    TUITest::AnswerNextModalForm([=](TCustomForm* Form) {
      auto* Dialog = static_cast<TfrmPalette*>(Form);
      EXPECT_EQ(Dialog->GetCaption(), "Transparent Color");
      TUITest::ClickAt(OnPicture ? static_cast<TControl*>(Dialog->pbImage) : Dialog->pbPalette, X,
                       Y);
      TUITest::RunUntilIdle();
      TUITest::Click(Ok ? Dialog->btnOk : Dialog->btnCancel);
    });
  }
  // "transparent index, disposal" of a frame's control; "none" without one.
  static std::string ControlState(TfrmGifMain* Form, Integer Index) {
    gif::TGIFGraphicControlExtension* Control =
        FrameOf(*Form->Document, Index)->GetGraphicControlExtension();
    if (Control == nullptr) return "none";
    return (Control->GetTransparent() ? std::to_string(Control->GetTransparentColorIndex())
                                      : std::string("opaque")) +
           ", " + std::to_string(Control->GetDisposalMethod());
  }

  ztest::TTempFolder FFiles;
};

// The colour chosen becomes transparent wherever a frame shows it, and
// nothing else changes: a frame without it stays as it was, a frame clear
// elsewhere stays clear there, every disposal and delay stays, and the
// header's background keeps its colour.
TEST_F(TransparencyButtonTest, TheImageButtonMakesTheChosenColourClearWhereverItShows) {
  TLiveMain* Form = MakeThreeFrames();
  // Frame 1 is clear already where its blue is (index 2).
  TGIFSubImage* One = FrameOf(*Form->Document, 1);
  One->GetColorMap()->AddColor(clBlue);
  One->PixelAt(1, 1) = 2;
  One->GetGraphicControlExtension()->SetTransparentColorIndex(2);
  One->GetGraphicControlExtension()->SetTransparent(true);
  const Byte Background = Form->Document->GetHeader()->GetBackgroundColorIndex();
  const Integer Globals = Form->Document->GetGlobalColorMap()->GetCount();
  AnswerPalette(false, 3 + 15 + 5, 8);  // cell 1: black
  TUITest::Click(Form->btnSelectTransColor);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(Form->Modified);
  EXPECT_EQ(Form->shpTransColor->GetBrush()->GetColor(), clBlack);
  EXPECT_EQ(Form->shpTransColor->GetTag(), 1);
  // Frame 0 shows no black; frames 1 and 2 take black as their
  // transparent colour, frame 2 through an extension of its own that
  // holds nothing else.
  EXPECT_EQ(ControlState(Form, 0), "opaque, 1");
  EXPECT_EQ(ControlState(Form, 1), "1, 1");
  EXPECT_EQ(ControlState(Form, 2), "1, 0");
  EXPECT_EQ(FrameOf(*Form->Document, 2)->GetGraphicControlExtension()->GetDelayTime(), 0);
  EXPECT_EQ(Form->Document->GetHeader()->GetBackgroundColorIndex(), Background);
  EXPECT_EQ(Form->Document->GetGlobalColorMap()->GetCount(), Globals);
  // The box shows what the first frame (no row is selected) is.
  EXPECT_FALSE(Form->chkAnimationTrans->GetChecked());

  const std::string Path = FFiles / "transparent.gif";
  ASSERT_TRUE(SaveGifFile(Form->Document, Path, true, true));
  const ztest::TRefImage Read = ztest::GiflibDecodeFile(Path);
  ASSERT_EQ(Read.Frames.size(), 3U);
  EXPECT_FALSE(Read.Frames[0].Transparent);
  EXPECT_EQ(Read.Frames[0].Disposal, 1);
  EXPECT_EQ(Read.BackgroundIndex, Background);
  // Each frame clear exactly where it showed black or was clear before.
  const std::vector<std::vector<std::pair<int, int>>> Clear = {{}, {{0, 5}, {1, 1}}, {{3, 3}}};
  for (size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ztest::TRefFrame& Frame = Read.Frames[i];
    ASSERT_TRUE(Frame.Transparent);
    EXPECT_EQ(Frame.Disposal, i == 1 ? 1 : 0);
    EXPECT_EQ(Read.ColorsOf(Frame)[size_t(Frame.TransparentIndex)], (ztest::TRefColor{0, 0, 0}));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool Expected = std::find(Clear[i].begin(), Clear[i].end(),
                                        std::pair<int, int>{x, y}) != Clear[i].end();
        EXPECT_EQ(Frame.Pixels[size_t(y * 8 + x)] == Frame.TransparentIndex, Expected)
            << x << ", " << y;
      }
  }
}

// Ticking "Use Image Transparency" makes each frame's own transparent
// colour clear; a colour picked then is the one made transparent: what the
// box made clear before goes back to what the frames held.
TEST_F(TransparencyButtonTest, AColourPickedAfterTheBoxIsTheOneMadeClear) {
  TLiveMain* Form = MakeThreeFrames();
  Form->SuppressTransparency = true;
  Form->chkAnimationTrans->SetChecked(false);
  Form->SuppressTransparency = false;
  TUITest::Click(Form->chkAnimationTrans);
  TUITest::RunUntilIdle();
  // Every frame clear where its red (index 0) is.
  for (Integer i = 0; i < 3; ++i) ASSERT_EQ(ControlState(Form, i).substr(0, 2), "0,") << i;
  AnswerPalette(false, 3 + 15 + 5, 8);  // cell 1: black
  TUITest::Click(Form->btnSelectTransColor);
  TUITest::RunUntilIdle();
  EXPECT_EQ(ControlState(Form, 0), "opaque, 1");
  EXPECT_EQ(ControlState(Form, 1), "1, 1");
  EXPECT_EQ(ControlState(Form, 2), "1, 0");
  // Red is shown again.
  EXPECT_NE(FrameOf(*Form->Document, 1)->PixelAt(1, 1), 1);
  EXPECT_NE(FrameOf(*Form->Document, 2)->PixelAt(1, 1), 1);
}

// The frame button makes the colour chosen clear in the selected frame
// alone; what was clear there stays clear, the disposal stays.
TEST_F(TransparencyButtonTest, TheFrameButtonMakesTheColourClearInTheSelectedFrame) {
  TLiveMain* Form = MakeThreeFrames();
  // Frame 2 transparent where its red is: the box shows it, the button is
  // there.
  AddControl(FrameOf(*Form->Document, 2), 30, true)->SetTransparentColorIndex(0);
  Form->lvFiles->GetItems()->GetItem(2)->SetSelected(true);
  ASSERT_TRUE(Form->chkAnimationTrans->GetChecked());
  Form->Modified = false;
  AnswerPalette(true, 3, 3);  // the black pixel of frame 2
  TUITest::Click(Form->btnSelectFrameTransColor);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(Form->Modified);
  EXPECT_EQ(Form->shpTransColor->GetBrush()->GetColor(), clBlack);
  EXPECT_EQ(Form->shpTransColor->GetTag(), 1);
  EXPECT_EQ(ControlState(Form, 2), "1, 1");
  EXPECT_EQ(ControlState(Form, 0), "opaque, 1");
  EXPECT_EQ(ControlState(Form, 1), "opaque, 1");

  const std::string Path = FFiles / "frame.gif";
  ASSERT_TRUE(SaveGifFile(Form->Document, Path, true, true));
  const ztest::TRefImage Read = ztest::GiflibDecodeFile(Path);
  ASSERT_EQ(Read.Frames.size(), 3U);
  EXPECT_FALSE(Read.Frames[0].Transparent);
  EXPECT_FALSE(Read.Frames[1].Transparent);
  const ztest::TRefFrame& Frame = Read.Frames[2];
  ASSERT_TRUE(Frame.Transparent);
  EXPECT_EQ(Frame.Disposal, 1);
  EXPECT_EQ(Frame.Delay, 30);
  EXPECT_EQ(Read.ColorsOf(Frame)[size_t(Frame.TransparentIndex)], (ztest::TRefColor{0, 0, 0}));
  // The red that was clear and the black chosen: every pixel.
  for (uint8_t Pixel : Frame.Pixels) EXPECT_EQ(Pixel, Frame.TransparentIndex);
}

TEST_F(TransparencyButtonTest, CancelChangesNothingAndThePreviewPlaysOn) {
  TLiveMain* Form = MakeThreeFrames();
  // Frame 1 transparent where its red is, so the box and the buttons are
  // there for it.
  gif::TGIFGraphicControlExtension* Control =
      FrameOf(*Form->Document, 1)->GetGraphicControlExtension();
  Control->SetTransparentColorIndex(0);
  Control->SetTransparent(true);
  Form->lvFiles->GetItems()->GetItem(1)->SetSelected(true);
  ASSERT_TRUE(Form->btnSelectFrameTransColor->GetEnabled());
  Form->Modified = false;
  const Integer Globals = Form->Document->GetGlobalColorMap()->GetCount();
  for (widgets::TWsButton* Button : {Form->btnSelectTransColor, Form->btnSelectFrameTransColor}) {
    SCOPED_TRACE(Button->GetName());
    Form->PlayPreview();
    AnswerPalette(false, 3 + 15 + 5, 8, false);
    TUITest::Click(Button);
    TUITest::RunUntilIdle();
    EXPECT_FALSE(Form->Modified);
    EXPECT_EQ(ControlState(Form, 0), "opaque, 1");
    EXPECT_EQ(ControlState(Form, 1), "0, 1");
    EXPECT_EQ(Form->Document->GetGlobalColorMap()->GetCount(), Globals);
    EXPECT_TRUE(Form->Playing);
    Form->StopPreview(true);
  }
}

// OK with nothing picked hands back only what the dialog was preset with
// (the swatch's colour, or the frame's own transparent colour), which is
// no choice: neither button changes anything, as with Cancel, and the
// file saves as it did. Both files would lose pixels to the preset: a
// ground of the colour the tiles after it keep clear, and a map holding
// black twice, once clear and once opaque.
TEST_F(TransparencyButtonTest, OkWithNothingPickedChangesNothing) {
  // A frame of the global map's colours at Left, Top.
  const auto AddFrame = [](TGIFImage& Image, Integer Left, Integer Top, Integer Width,
                           Integer Height, const std::function<Byte(Integer, Integer)>& Pixel) {
    auto Frame = std::make_unique<TGIFSubImage>(&Image);
    Frame->SetPlacementAll(static_cast<Word>(Left), static_cast<Word>(Top),
                           static_cast<Word>(Width), static_cast<Word>(Height));
    for (Integer y = 0; y < Height; ++y)
      for (Integer x = 0; x < Width; ++x) Frame->PixelAt(x, y) = Pixel(x, y);
    Image.GetImages()->Add(Frame.get());
    return Frame.release();
  };
  const struct {
    const char* Name;
    Integer Row;
    std::function<void(TGIFImage&)> Make;
  } Cases[] = {
      {"olive-ground.gif", 1,
       [&](TGIFImage& Image) {
         Image.SetWidth(48);
         Image.SetHeight(36);
         for (TColor Color : {clOlive, clBlack, clRed}) Image.GetGlobalColorMap()->AddColor(Color);
         AddFrame(Image, 0, 0, 48, 36, [](Integer, Integer) { return Byte(0); });
         for (Integer t = 0; t < 3; ++t) {
           TGIFSubImage* Tile = AddFrame(Image, 12 * t, 12 * t, 12, 12, [](Integer x, Integer y) {
             return static_cast<Byte>((x / 4 + y / 4) % 3);
           });
           AddControl(Tile, 10, true)->SetTransparentColorIndex(0);
         }
       }},
      {"black-twice.gif", 0,
       [&](TGIFImage& Image) {
         Image.SetWidth(24);
         Image.SetHeight(16);
         for (TColor Color : {clBlack, clRed, clBlack}) Image.GetGlobalColorMap()->AddColor(Color);
         TGIFSubImage* Frame = AddFrame(Image, 0, 0, 24, 16, [](Integer x, Integer y) {
           return static_cast<Byte>((x + y) % 3);
         });
         AddControl(Frame, 10, true)->SetTransparentColorIndex(0);
       }},
  };
  TLiveMain* Form = MakeLive();
  Form->SetBounds(0, 0, 1000, 900);
  // The file opened, its row clicked, and saved again.
  const auto OpenAt = [&](const std::string& Name, Integer Row) {
    ASSERT_TRUE(Form->LoadAnimation(FFiles / Name));
    Form->lvFiles->ClearSelection();
    Form->lvFiles->GetItems()->GetItem(Row)->SetSelected(true);
    TUITest::RunUntilIdle();
  };
  const auto Saved = [&] {
    const std::string Path = FFiles / "saved.gif";
    EXPECT_TRUE(SaveGifFile(Form->Document, Path, true, true));
    return ztest::ReadFile(Path);
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    {
      TGIFImage Image;
      Case.Make(Image);
      Image.SaveToFile(FFiles / Case.Name);
    }
    ASSERT_NO_FATAL_FAILURE(OpenAt(Case.Name, Case.Row));
    const std::string Untouched = Saved();
    for (widgets::TWsButton* Button : {Form->btnSelectTransColor, Form->btnSelectFrameTransColor}) {
      SCOPED_TRACE(Button->GetName());
      ASSERT_NO_FATAL_FAILURE(OpenAt(Case.Name, Case.Row));
      ASSERT_TRUE(Button->GetEnabled());
      bool Shown = false;
      TUITest::AnswerNextModalForm([&](TCustomForm* Modal) {
        auto* Dialog = static_cast<TfrmPalette*>(Modal);
        Shown = true;
        // The preset is framed, an entry holding the colour the file
        // keeps clear.
        EXPECT_TRUE(Dialog->shpPicker->GetVisible());
        EXPECT_EQ(Dialog->GetSelectedIndex(), 0);
        TUITest::PressKey(VK_RETURN);  // OK, the default button
      });
      TUITest::Click(Button);
      TUITest::RunUntilIdle();
      EXPECT_TRUE(Shown);
      EXPECT_FALSE(Form->Modified);
      EXPECT_TRUE(Saved() == Untouched) << "saved otherwise";
    }
  }
}

// The box tells whether the selected frame is transparent, as the file
// holds it, and the palette dialog's OK leaves it ticked with both buttons
// there.
TEST_F(TransparencyButtonTest, TheBoxShowsTheSelectedFrame) {
  TGIFImage Image;
  MakeAnimation(Image, 3, 8, 6);
  AddControl(FrameOf(Image, 0), 10);
  AddControl(FrameOf(Image, 1), 10, true);
  AddControl(FrameOf(Image, 2), 10, true);
  FrameOf(Image, 0)->PixelAt(0, 0) = 1;  // a black pixel
  Image.SaveToFile(FFiles / "mixed.gif");
  TLiveMain* Form = MakeLive();
  Form->SetBounds(0, 0, 1000, 900);
  ASSERT_TRUE(Form->LoadAnimation(FFiles / "mixed.gif"));
  for (const auto& [Row, Ticked] : {std::pair{0, false}, std::pair{2, true}, std::pair{0, false},
                                    std::pair{1, true}}) {
    Form->lvFiles->ClearSelection();
    Form->lvFiles->GetItems()->GetItem(Row)->SetSelected(true);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Form->chkAnimationTrans->GetChecked(), Ticked) << Row;
    EXPECT_EQ(Form->btnSelectTransColor->GetEnabled(), Ticked) << Row;
    EXPECT_EQ(Form->btnSelectFrameTransColor->GetEnabled(), Ticked) << Row;
  }
  // Black (cell 1) for the whole image, which frame 0 shows, then red
  // (cell 0) for the selected frame, clear where it is black (nowhere).
  struct TStep {
    widgets::TWsButton* Button;
    Integer Cell;
    Integer Frame;
    const char* State;
  };
  for (const TStep& Step : {TStep{Form->btnSelectTransColor, 1, 0, "1, 1"},
                            TStep{Form->btnSelectFrameTransColor, 0, 1, "0, 1"}}) {
    SCOPED_TRACE(Step.Button->GetName());
    AnswerPalette(false, 3 + 15 * Step.Cell + 5, 8);
    TUITest::Click(Step.Button);
    TUITest::RunUntilIdle();
    EXPECT_EQ(ControlState(Form, Step.Frame), Step.State);
    EXPECT_TRUE(Form->chkAnimationTrans->GetChecked());
    EXPECT_TRUE(Form->btnSelectTransColor->GetEnabled());
    EXPECT_TRUE(Form->btnSelectFrameTransColor->GetEnabled());
  }
}

// The still preview shows the frame with the transparent colour just
// chosen: the tab shows through where that colour was, and where the
// frame was clear before.
TEST_F(TransparencyButtonTest, ThePreviewShowsTheTransparentColourChosen) {
  TLiveMain* Form = MakeThreeFrames();
  // Frame 1 cleared after it shows, so the tab lies below frame 2.
  FrameOf(*Form->Document, 1)->GetGraphicControlExtension()->SetDisposalMethod(dpBackground);
  AddControl(FrameOf(*Form->Document, 2), 30, true)->SetTransparentColorIndex(0);
  FrameOf(*Form->Document, 2)->FreeMask();  // drawn again, as a frame read so
  Form->lvFiles->GetItems()->GetItem(2)->SetSelected(true);
  TUITest::RunUntilIdle();
  const TColor Tab = ColorToRGB(Form->tsPreview->GetColor());
  const auto Shown = [Form](Integer X, Integer Y) {
    TBitmap Picture;
    Picture.Assign(Form->imgPreview->GetPicture()->GetGraphic());
    Picture.SetPixelFormat(pf24bit);
    return ztest::Pixel24(Picture, X, Y);
  };
  // Red clear, the black pixel at (3, 3) shown.
  EXPECT_EQ(Shown(1, 1), Tab);
  EXPECT_EQ(Shown(3, 3), clBlack);
  AnswerPalette(false, 3 + 15 + 5, 8);  // cell 1: black
  TUITest::Click(Form->btnSelectFrameTransColor);
  TUITest::RunUntilIdle();
  // Black clear too; the red stays clear.
  EXPECT_EQ(Shown(1, 1), Tab);
  EXPECT_EQ(Shown(3, 3), Tab);
}

}  // namespace
}  // namespace editortest
