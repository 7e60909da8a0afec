// The still preview: the selected frame as the animation shows it, drawn
// straight into the preview's bitmap and composed on from the frame shown
// before, whichever way the selection moves and whatever changes between.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor/tests/live_main_support.h"
#include "gif/gif_extensions.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/user/input.h"

namespace editortest {
namespace {

constexpr Integer kWidth = 12, kHeight = 8, kFrames = 40;

// Frames that keep, clear and give back what they covered, transparent
// and opaque, in every part of the screen, and now and then one that
// covers it all.
void MakeLayered(TGIFImage& Image) {
  Image.SetWidth(kWidth);
  Image.SetHeight(kHeight);
  const TColor Colors[] = {clRed, clLime, clBlue, clYellow, clFuchsia, clAqua, clMaroon};
  for (Integer i = 0; i < kFrames; ++i) {
    const bool Whole = i % 13 == 0;
    const Integer Left = Whole ? 0 : (i * 5) % (kWidth - 5), Top = Whole ? 0 : (i * 3) % (kHeight - 4);
    const Integer W = Whole ? kWidth : 2 + i % 4, H = Whole ? kHeight : 2 + i % 3;
    TGIFSubImage* Frame = AddPatternedFrame(Image, Left, Top, W, H, Colors[i % 7], 3, i);
    AddControl(Frame, 0, !Whole && i % 2 == 1)->SetDisposalMethod(static_cast<TDisposalMethod>(i % 4));
  }
}

// Frame Index of Image as the animation shows it, composed here pixel by
// pixel on a screen of Background: each frame before it is drawn where it
// is not transparent, then left, cleared to the background or taken back
// as its disposal says.
std::vector<TColor> ComposedByHand(TGIFImage& Image, Integer Index, TColor Background) {
  std::vector<TColor> Screen(size_t(kWidth * kHeight), Background);
  for (Integer i = 0; i <= Index; ++i) {
    TGIFSubImage* Frame = Image.GetImages()->FrameAt(i);
    const TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
    const std::vector<TColor> Before = Screen;
    const Integer Left = Frame->GetLeft(), Top = Frame->GetTop();
    for (Integer y = 0; y < Frame->GetHeight(); ++y)
      for (Integer x = 0; x < Frame->GetWidth(); ++x) {
        const Byte Pixel = Frame->PixelAt(x, y);
        if (Control && Control->GetTransparent() && Pixel == Control->GetTransparentColorIndex()) continue;
        if (Left + x < kWidth && Top + y < kHeight)
          Screen[size_t((Top + y) * kWidth + Left + x)] = Frame->GetColorMap()->ColorAt(Pixel);
      }
    if (i == Index || !Control) continue;
    if (Control->GetDisposalMethod() == dpPrevious) Screen = Before;
    if (Control->GetDisposalMethod() == dpBackground)
      for (Integer y = Top; y < std::min(Top + Frame->GetHeight(), kHeight); ++y)
        for (Integer x = Left; x < std::min(Left + Frame->GetWidth(), kWidth); ++x)
          Screen[size_t(y * kWidth + x)] = Background;
  }
  return Screen;
}

// Which pixels of the preview differ from the frame composed by hand.
Integer Differing(TfrmGifMain* Form, Integer Row) {
  const std::vector<TColor> Expected = ComposedByHand(*Form->Document, Row, Form->tsPreview->GetColor());
  TBitmap* Shown = Form->imgPreview->GetPicture()->GetBitmap();
  EXPECT_EQ(Shown->GetWidth(), kWidth);
  EXPECT_EQ(Shown->GetHeight(), kHeight);
  Integer Differ = 0;
  for (Integer y = 0; y < kHeight; ++y)
    for (Integer x = 0; x < kWidth; ++x)
      Differ += ColorToRGB(Expected[size_t(y * kWidth + x)]) != Shown->GetCanvas()->GetPixel(x, y) ? 1 : 0;
  return Differ;
}

class StillPreviewTest : public LiveMainTest {};

TEST_F(StillPreviewTest, EveryWayTheSelectionMovesShowsTheFrameAsTheAnimationShowsIt) {
  TLiveMain* Form = MakeLive();
  MakeLayered(*Form->Document);
  Form->HasDocument = true;
  Form->FillFrameList();
  Form->lvFiles->GetItems()->GetItem(0)->SetSelected(true);
  Form->lvFiles->GetItems()->GetItem(0)->SetFocused(true);
  Form->lvFiles->SetFocus();
  TUITest::RunUntilIdle();
  auto Selected = [Form] { return Form->lvFiles->GetSelected()->GetIndex(); };
  auto Check = [&](const std::string& How) {
    TUITest::RunUntilIdle();
    EXPECT_EQ(Differing(Form, Selected()), 0) << How << " to " << Selected();
  };
  Check("the first row");
  for (Integer i = 1; i < kFrames; ++i) {
    TUITest::PressKey(VK_DOWN);
    Check("down");
  }
  // Back to the first row, over the screens kept on the way and those
  // kept behind each row composed; then to and fro.
  for (Integer i = 1; i < kFrames; ++i) {
    TUITest::PressKey(VK_UP);
    Check("up");
  }
  for (Integer i = 0; i < 30; ++i) {
    TUITest::PressKey(i % 7 < 4 ? VK_DOWN : VK_UP);
    Check("to and fro");
  }
  for (Integer Row : {5, 33, 17, 38, 2, 27, 26, 14}) {
    Form->lvFiles->ClearSelection();
    Form->lvFiles->GetItems()->GetItem(Row)->SetSelected(true);
    Check("a jump");
  }
  // A change the panels make shows at once, and in every frame after it,
  // also in those composed over a screen kept from before the change.
  Form->lvFiles->ClearSelection();
  Form->lvFiles->GetItems()->GetItem(14)->SetSelected(true);
  TUITest::RunUntilIdle();
  Form->cboDisposal->SetItemIndex(1);
  Form->cboDisposalChange(Form->cboDisposal);
  Check("a disposal chosen");
  for (Integer Row : {20, 15, 30}) {
    Form->lvFiles->ClearSelection();
    Form->lvFiles->GetItems()->GetItem(Row)->SetSelected(true);
    Check("after the change");
  }
  // So does a frame removed before the one shown.
  Form->lvFiles->ClearSelection();
  Form->lvFiles->GetItems()->GetItem(1)->SetSelected(true);
  Form->RunCommand(cmdRemoveFrame);
  for (Integer Row : {0, 25, 38}) {
    Form->lvFiles->ClearSelection();
    Form->lvFiles->GetItems()->GetItem(Row)->SetSelected(true);
    Check("after a removal");
  }
}

}  // namespace
}  // namespace editortest
