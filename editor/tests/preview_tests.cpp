// The previews: the tab playing a copy of the animation with its frame
// captions, the command states while playing, the floating window's
// lifetime and copies, and stopping painters from every place without a
// deadlock. Painters are threads, so every suite here is a Threads one.
#include <string>
#include <vector>

#include "editor/preview_form.h"
#include "editor/tests/live_main_support.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/syncobjs.h"
#include "toolbars/bar_button.h"

namespace editortest {

PLAT_IMPLEMENT_CLASS(TLiveMain, TfrmGifMain, nullptr)

namespace {

// Five frames with delays of 10 to 50 hundredths, playing Plays times;
// one row per frame, the first selected.
void LoadFiveFrames(TLiveMain* Form, Integer Plays) {
  MakeAnimation(*Form->Document, 5, 8, 6);
  for (Integer i = 0; i < 5; ++i)
    SetFrameDelay(FrameOf(*Form->Document, i), static_cast<Word>(10 * (i + 1)));
  SetLoopCount(Form->Document, Plays);
  for (Integer i = 0; i < 5; ++i) {
    TListItem* Item = Form->lvFiles->GetItems()->Add();
    Item->SetCaption("Frame " + std::to_string(i + 1) + " - ");
    Item->GetSubItems()->Add("8 x 6");
  }
  Form->HasDocument = true;
  Form->lvFiles->GetItems()->GetItem(0)->SetSelected(true);
  Form->UpdateCommandStates();
}

gif::TGIFImage* PlayingCopy(TfrmGifMain* Form) {
  return dynamic_cast<gif::TGIFImage*>(Form->ImageGIF->GetPicture()->GetGraphic());
}

// Waits, serving nothing, until Done; false when it never held.
bool WaitUnserved(const std::function<bool()>& Done) {
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Done())
    if (std::chrono::steady_clock::now() > GiveUp) return false;
    else std::this_thread::yield();
  return true;
}

struct ThreadsPreviewTest : LiveMainTest {
  TClockMover Clock;
};

TEST_F(ThreadsPreviewTest, PlayShowsEachFrameAtItsDelayAndAFinitePlayReturnsToTheStill) {
  TLiveMain* Form = MakeLive();
  LoadFiveFrames(Form, 2);
  struct TStates {
    bool Play, Pause, First;
  };
  auto States = [Form] {
    return TStates{Form->btnPlayAnimation->GetEnabled(), Form->btnPauseAnimation->GetEnabled(),
                   Form->btnGotoFirstFrame->GetEnabled()};
  };
  EXPECT_TRUE(States().Play);
  EXPECT_FALSE(States().Pause || States().First);

  ClickToolbar(Form, Form->btnPlayAnimation);
  ASSERT_TRUE(Form->Playing);
  EXPECT_TRUE(Form->ImageGIF->GetVisible());
  EXPECT_FALSE(Form->imgPreview->GetVisible());
  EXPECT_FALSE(States().Play);
  EXPECT_TRUE(States().Pause && States().First);
  ASSERT_NE(PlayingCopy(Form), nullptr);
  EXPECT_EQ(PlayingCopy(Form)->GetPaintOptions(), 0x060F);

  ASSERT_TRUE(ServeUntil([Form] { return !Form->Playing; }));
  std::vector<std::string> Expected;
  for (int Pass = 0; Pass < 2; ++Pass)
    for (int i = 0; i < 5; ++i) Expected.push_back("Playing Frame " + std::to_string(i) + " of 4");
  Expected.push_back("Preview - Frame 1");  // the end: back to the still frame
  EXPECT_EQ(Form->Captions(), Expected);
  ASSERT_EQ(Form->Shown.size(), Expected.size());
  for (Integer i = 0; i + 1 < 5; ++i)
    EXPECT_EQ(Form->Shown[i + 1].Time - Form->Shown[i].Time,
              static_cast<DWORD>(gif::FrameDelayUnits(FrameOf(*Form->Document, i), true) *
                                 gif::kDelayUnitMs))
        << i;
  EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Frame 1");
  EXPECT_TRUE(Form->imgPreview->GetVisible());
  EXPECT_FALSE(Form->ImageGIF->GetVisible());
  EXPECT_TRUE(States().Play);
  EXPECT_FALSE(States().Pause || States().First);
}

TEST_F(ThreadsPreviewTest, PauseAndFirstFrameStopThePainterAndShowTheStill) {
  struct TCase {
    toolbars::TcbBarButton* TfrmGifMain::*Button;
    Integer SelectedBefore;
  };
  for (const TCase& Case : {TCase{&TfrmGifMain::btnPauseAnimation, 0},
                            TCase{&TfrmGifMain::btnGotoFirstFrame, 3}}) {
    TLiveMain* Form = MakeLive();
    LoadFiveFrames(Form, 0);
    Form->lvFiles->ClearSelection();
    Form->lvFiles->GetItems()->GetItem(Case.SelectedBefore)->SetSelected(true);
    ClickToolbar(Form, Form->btnPlayAnimation);
    ASSERT_TRUE(ServeUntil([Form] { return Form->Shown.size() >= 3; }));
    ClickToolbar(Form, Form->*Case.Button);
    EXPECT_FALSE(Form->Playing);
    EXPECT_EQ(PlayingCopy(Form), nullptr);
    EXPECT_TRUE(Form->imgPreview->GetVisible());
    ASSERT_NE(Form->lvFiles->GetSelected(), nullptr);
    EXPECT_EQ(Form->lvFiles->GetSelected()->GetIndex(),
              Case.Button == &TfrmGifMain::btnGotoFirstFrame ? 0 : Case.SelectedBefore);
    delete FLive;
    FLive = nullptr;
  }
}

TEST_F(ThreadsPreviewTest, TheFloatingWindowIsOneWindowWithAFreshCopy) {
  TLiveMain* Form = MakeLive();
  LoadFiveFrames(Form, 2);
  auto Copy = [] {
    return dynamic_cast<gif::TGIFImage*>(
        GifPreviewWindow()->imgPreview->GetPicture()->GetGraphic());
  };
  for (bool Shown : {true, false, true}) {
    ClickToolbar(Form, Form->btnTogglePreviewWindow);
    ASSERT_NE(GifPreviewWindow(), nullptr);
    EXPECT_EQ(GifPreviewWindow()->GetVisible(), Shown);
    EXPECT_EQ(GifPreviewWindow()->GetCaption(), "Preview");
  }
  TfrmGifPreview* First = GifPreviewWindow();
  ASSERT_NE(Copy(), nullptr);
  EXPECT_EQ(Copy()->GetImages()->GetCount(), 5);
  // Every command hands it the animation as it is now.
  AddPlainFrame(*Form->Document, 0, 0, 8, 6);
  Form->RunCommand(cmdSelectAllFrames);
  EXPECT_EQ(Copy()->GetImages()->GetCount(), 6);

  // Its close box forgets it; the next toggle makes a new one.
  First->Close();
  TUITest::RunUntilIdle();
  EXPECT_EQ(GifPreviewWindow(), nullptr);
  ClickToolbar(Form, Form->btnTogglePreviewWindow);
  ASSERT_NE(GifPreviewWindow(), nullptr);
  EXPECT_TRUE(GifPreviewWindow()->GetVisible());

  // Closing the main window releases it.
  TCloseAction Action = caHide;
  Form->FormClose(Form, Action);
  EXPECT_EQ(GifPreviewWindow(), nullptr);
}

TEST_F(ThreadsPreviewTest, TheFloatingWindowsEndStopsTheMainPreviewToo) {
  // The main copy's own end keeps it (its painter ends by itself); the
  // floating copy's end goes through the Document's end handler, which
  // stops the main preview with its painter.
  for (bool Floating : {false, true}) {
    TLiveMain* Form = MakeLive();
    LoadFiveFrames(Form, 1);
    ClickToolbar(Form, Form->btnPlayAnimation);
    if (Floating) ClickToolbar(Form, Form->btnTogglePreviewWindow);
    ASSERT_TRUE(ServeUntil([Form] { return !Form->Playing; }));
    if (Floating)
      ASSERT_TRUE(ServeUntil([Form] { return PlayingCopy(Form) == nullptr; }));
    else
      EXPECT_NE(PlayingCopy(Form), nullptr);
    delete FLive;
    FLive = nullptr;
    ReleaseGifPreviewWindow();
  }
}

TEST_F(ThreadsPreviewTest, StoppingFromEveryPlaceEndsWithoutADeadlock) {
  enum TWay { PauseInsideEvent, PauseWhileCallWaits, CloseFloating, CloseMain };
  for (TWay Way : {PauseInsideEvent, PauseWhileCallWaits, CloseFloating, CloseMain}) {
    SCOPED_TRACE(Way);
    TLiveMain* Form = MakeLive();
    LoadFiveFrames(Form, 0);
    if (Way == CloseFloating || Way == CloseMain)
      ClickToolbar(Form, Form->btnTogglePreviewWindow);
    if (Way == PauseInsideEvent)
      Form->AfterFramePainted = [](TLiveMain* F) {
        if (F->Shown.size() == 2) F->RunCommand(cmdPauseAnimation);
      };
    ClickToolbar(Form, Form->btnPlayAnimation);
    ASSERT_TRUE(ServeUntil([Form] { return Form->Shown.size() >= 2; }));
    switch (Way) {
      case PauseInsideEvent:
        EXPECT_FALSE(Form->Playing);
        // Its painter ends once the event returned; the next play starts
        // from the first frame.
        Form->AfterFramePainted = nullptr;
        Form->Shown.clear();
        ClickToolbar(Form, Form->btnPlayAnimation);
        ASSERT_TRUE(ServeUntil([Form] { return !Form->Shown.empty(); }));
        EXPECT_EQ(Form->Shown[0].Caption, "Playing Frame 0 of 4");
        Form->RunCommand(cmdPauseAnimation);
        break;
      case PauseWhileCallWaits:
        // The painter asks for its next call and waits; the stop serves it.
        ASSERT_TRUE(WaitUnserved([] { return WaitForSingleObject(SyncEvent(), 0) == WAIT_OBJECT_0; }));
        Form->RunCommand(cmdPauseAnimation);
        break;
      case CloseFloating:
        GifPreviewWindow()->Close();
        TUITest::RunUntilIdle();
        EXPECT_EQ(GifPreviewWindow(), nullptr);
        Form->RunCommand(cmdPauseAnimation);
        break;
      case CloseMain: {
        TCloseAction Action = caHide;
        Form->FormClose(Form, Action);
        EXPECT_EQ(GifPreviewWindow(), nullptr);
        break;
      }
    }
    EXPECT_FALSE(Form->Playing);
    EXPECT_EQ(PlayingCopy(Form), nullptr);
    delete FLive;
    FLive = nullptr;
    ReleaseGifPreviewWindow();
  }
}

TEST_F(ThreadsPreviewTest, ADelayTypedWhilePlayingRestartsWithTheNewDelay) {
  TLiveMain* Form = MakeLive();
  LoadFiveFrames(Form, 0);
  ASSERT_EQ(Form->spinDelay->GetText(), "0.10");
  ClickToolbar(Form, Form->btnPlayAnimation);
  ASSERT_TRUE(ServeUntil([Form] { return Form->Shown.size() >= 2; }));
  // Each keystroke changes the text and fires the change; typed keys do
  // not reach the spin edit through the headless input yet, so the text is
  // changed as a keystroke changes it.
  Form->Shown.clear();
  for (const char* Text : {"", "0", "0.", "0.5"}) Form->spinDelay->SetText(Text);
  EXPECT_EQ(Form->spinDelay->GetText(), "0.5");
  EXPECT_TRUE(Form->Playing);
  EXPECT_TRUE(Form->Modified);
  // A fresh copy plays from the first frame, which now lasts half a second.
  auto Restarted = [Form] {
    for (size_t i = 0; i + 1 < Form->Shown.size(); ++i)
      if (Form->Shown[i].Caption == "Playing Frame 0 of 4") return i;
    return Form->Shown.size();
  };
  ASSERT_TRUE(ServeUntil([&] { return Restarted() < Form->Shown.size(); }));
  const size_t First = Restarted();
  EXPECT_EQ(Form->Shown[First + 1].Caption, "Playing Frame 1 of 4");
  EXPECT_EQ(Form->Shown[First + 1].Time - Form->Shown[First].Time, 50u * gif::kDelayUnitMs);
  Form->RunCommand(cmdPauseAnimation);
}

}  // namespace
}  // namespace editortest
