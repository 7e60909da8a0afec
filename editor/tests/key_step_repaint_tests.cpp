// A key step in the frame list repaints only what it changes: after each
// step the window's pixels equal those of the same state painted afresh,
// everything invalidated. A narrower repaint that leaves a stale pixel (a
// row, the preview page, a panel's control, the tab's caption) fails here.
#include <algorithm>
#include <string>

#include "editor/tests/live_main_support.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"

namespace editortest {
namespace {

constexpr Integer kWidth = 40, kHeight = 30, kFrames = 30;

// Frames of changing sizes, places and colours, so the rows' texts, the
// picture and the panels (delay, disposal, transparency) change from row
// to row; every fifth frame has no graphic control extension.
void MakeVaried(TGIFImage& Image) {
  Image.SetWidth(kWidth);
  Image.SetHeight(kHeight);
  const TColor Colors[] = {clRed, clLime, clBlue, clYellow, clFuchsia, clAqua, clMaroon};
  for (Integer i = 0; i < kFrames; ++i) {
    const Integer W = 10 + (i * 7) % (kWidth - 10), H = 8 + (i * 5) % (kHeight - 8);
    TGIFSubImage* Frame = AddPatternedFrame(Image, (i * 3) % (kWidth - W + 1), (i * 2) % (kHeight - H + 1),
                                            W, H, Colors[i % 7], 4, i);
    if (i % 5 == 4) continue;
    AddControl(Frame, static_cast<Word>(5 * (i % 6)), i % 3 == 1)
        ->SetDisposalMethod(static_cast<TDisposalMethod>(i % 4));
  }
}

// The window's pixels as they stand, and as a full repaint paints them.
struct TTwoShots {
  headless::TScreenshot Now, Fresh;
};

TTwoShots ShootTwice(TfrmGifMain* Form) {
  TTwoShots Shots;
  TUITest::RunUntilIdle();
  EXPECT_TRUE(headless::CaptureWindow(Form->GetHandle(), Shots.Now));
  RedrawWindow(Form->GetHandle(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(headless::CaptureWindow(Form->GetHandle(), Shots.Fresh));
  return Shots;
}

// Empty when both are alike, else how many pixels differ and where.
std::string Difference(const TTwoShots& Shots) {
  if (Shots.Now.Width != Shots.Fresh.Width || Shots.Now.Height != Shots.Fresh.Height)
    return "sizes differ";
  Integer Count = 0, Left = Shots.Now.Width, Top = Shots.Now.Height, Right = -1, Bottom = -1;
  for (Integer y = 0; y < Shots.Now.Height; ++y)
    for (Integer x = 0; x < Shots.Now.Width; ++x) {
      if (Shots.Now.At(x, y) == Shots.Fresh.At(x, y)) continue;
      ++Count;
      Left = std::min(Left, x);
      Top = std::min(Top, y);
      Right = std::max(Right, x);
      Bottom = std::max(Bottom, y);
    }
  if (Count == 0) return "";
  return std::to_string(Count) + " pixels in (" + std::to_string(Left) + "," +
         std::to_string(Top) + ")-(" + std::to_string(Right) + "," + std::to_string(Bottom) + ")";
}

class KeyStepRepaintTest : public LiveMainTest {};

TEST_F(KeyStepRepaintTest, EachKeyStepLeavesTheWindowAsAFullRepaintPaintsIt) {
  TLiveMain* Form = MakeLive();
  MakeVaried(*Form->Document);
  Form->HasDocument = true;
  Form->FillFrameList();
  Form->lvFiles->GetItems()->GetItem(0)->SetSelected(true);
  Form->lvFiles->GetItems()->GetItem(0)->SetFocused(true);
  Form->lvFiles->SetFocus();
  TUITest::RunUntilIdle();
  ASSERT_EQ(Difference(ShootTwice(Form)), "") << "the first row";
  auto Selected = [Form] { return Form->lvFiles->GetSelected()->GetIndex(); };
  // Down past the rows in view (the list scrolls) and past frame 10 (the
  // tab's caption grows), back up, a page, the ends.
  const struct {
    Word Key;
    Integer Times;
  } Steps[] = {{VK_DOWN, 14}, {VK_UP, 6}, {VK_NEXT, 1}, {VK_END, 1}, {VK_UP, 3},
               {VK_HOME, 1},  {VK_DOWN, 2}};
  for (const auto& Step : Steps)
    for (Integer i = 0; i < Step.Times; ++i) {
      const Integer Before = Selected();
      TUITest::PressKey(Step.Key);
      TUITest::RunUntilIdle();
      ASSERT_NE(Selected(), Before) << "key " << Step.Key;
      EXPECT_EQ(Difference(ShootTwice(Form)), "")
          << "key " << Step.Key << " from row " << Before << " to " << Selected();
    }
  EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Frame " + std::to_string(Selected() + 1));
}

}  // namespace
}  // namespace editortest
