// Shared by the tests of the main window's own handlers: the window read
// from its description with every handler real, serving the main thread
// and moving the test clock for the painters until a condition holds, and
// the rows-and-frames check.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/new_gif_wizard_form.h"
#include "editor/preview_form.h"
#include "editor/tests/editor_test_support.h"
#include "editor/tests/main_form_support.h"
#include "gif/gif_painter.h"
#include "platform/forms/list_view.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/thread.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"

namespace editortest {

// The main window with its real handlers; AfterFramePainted runs after
// every frame event of a painter, with the tab's caption and the clock.
class TLiveMain : public TfrmGifMain {
  PLAT_DECLARE_CLASS(TLiveMain, TfrmGifMain)
  using TfrmGifMain::TfrmGifMain;

  struct TShown {
    std::string Caption;
    DWORD Time;
  };
  std::vector<TShown> Shown;
  std::function<void(TLiveMain*)> AfterFramePainted;

  void PreviewFramePainted(TObject* Sender) override {
    TfrmGifMain::PreviewFramePainted(Sender);
    Shown.push_back({tsPreview->GetCaption(), timeGetTime()});
    if (AfterFramePainted) AfterFramePainted(this);
  }
  // The captions shown, in order.
  std::vector<std::string> Captions() const {
    std::vector<std::string> Out;
    for (const TShown& S : Shown) Out.push_back(S.Caption);
    return Out;
  }
};

// Serves the window system and the painters' calls until Done. The test
// clock moves only here, by ClockStep milliseconds, when nothing is left
// to serve and something waits on it, and until a wait ends (the waiters
// change): a painter cannot outrun the serving however slow a sanitizer
// makes a repaint, and with the default step the times come out exact.
// False when Done never held (a guard against a hang, not a measurement).
inline bool ServeUntil(const std::function<bool()>& Done, uint64_t ClockStep = 1) {
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto TimedOut = [&] { return std::chrono::steady_clock::now() > GiveUp; };
  while (!Done()) {
    if (TimedOut()) return false;
    TUITest::RunUntilIdle();
    if (CheckSynchronize()) continue;
    const size_t Waiting = TestClockWaiters();
    if (Waiting == 0) {
      std::this_thread::yield();
      continue;
    }
    // Done may hold now that a painter has reached its wait.
    if (Done()) break;
    do AdvanceTestClock(ClockStep);
    while (TestClockWaiters() == Waiting && !TimedOut());
  }
  return true;
}

// New through the real wizard as a user fills it in: playing Plays times
// (0: for ever), each frame Delay seconds (below 0: the wizard's own), the
// pictures Names (quoted, chosen together in its file dialog) from Folder.
// False when no wizard came.
inline bool NewThroughTheWizard(TfrmGifMain* Form, const std::string& Folder, Integer Plays,
                                double Delay, const std::string& Names) {
  bool Shown = false;
  TUITest::AnswerNextModalForm([&](TCustomForm* Modal) {
    auto* Wizard = dynamic_cast<TfrmNewGifWizard*>(Modal);
    ASSERT_NE(Wizard, nullptr) << Modal->GetCaption();
    Shown = true;
    Wizard->ImageFolder = Folder;
    if (Plays != 0) {
      TUITest::Click(Wizard->optLoopPlay);
      Wizard->spinLoop->SetValue(Plays);
    }
    if (Delay >= 0) Wizard->spinDelay->SetValue(Delay);
    TUITest::Click(Wizard->btnNext);
    TUITest::AnswerNextFileDialog(Names);
    TUITest::Click(Wizard->btnImageAdd);
    TUITest::Click(Wizard->btnNext);
    TUITest::Click(Wizard->btnNext);  // Finish
  });
  Form->RunCommand(cmdNew);
  TUITest::RunUntilIdle();
  return Shown;
}

// Rows as many as frames (a block after the last picture is none),
// captioned "Frame n - <name>", each size text the frame's bitmap size.
inline void ExpectRowsMatchFrames(TfrmGifMain* Form, const std::vector<std::string>& Names) {
  TListItems* Items = Form->lvFiles->GetItems();
  ASSERT_EQ(Items->GetCount(), PictureFrameCount(Form->Document));
  ASSERT_EQ(Items->GetCount(), static_cast<Integer>(Names.size()));
  for (Integer i = 0; i < Items->GetCount(); ++i) {
    TListItem* Item = Items->GetItem(i);
    EXPECT_EQ(Item->GetCaption(), "Frame " + std::to_string(i + 1) + " - " + Names[i]) << i;
    TGIFSubImage* Frame = Form->Document->GetImages()->FrameAt(i);
    ASSERT_EQ(Item->GetSubItems()->GetCount(), 1) << i;
    EXPECT_EQ(Item->GetSubItems()->Get(0),
              std::to_string(Frame->GetWidth()) + " x " + std::to_string(Frame->GetHeight()))
        << i;
  }
}

class LiveMainTest : public MainFormTest {
 protected:
  void TearDown() override {
    delete FLive;
    FLive = nullptr;
    ReleaseGifPreviewWindow();
    MainFormTest::TearDown();
  }
  TLiveMain* MakeLive() { return MakeLiveAs<TLiveMain>(); }
  // The window of a test's own kind of live window, read and shown the
  // same way; the fixture frees it.
  template <class TMain>
  TMain* MakeLiveAs() {
    auto* Form = new TMain(Application);
    FLive = Form;
    ReadComponentRes("TfrmGifMain", Form);
    Form->AfterConstruction();
    Form->Show();
    TUITest::RunUntilIdle();
    return Form;
  }
  // Clicks the toolbar button of Item, as a user does.
  static void ClickToolbar(TfrmGifMain* Form, toolbars::TcbBarItem* Item) {
    toolbars::TcbBar* Bar = Form->cbBarManager1->BarByName("Toolbar");
    ASSERT_NE(Bar, nullptr);
    for (Integer i = 0; i < Bar->GetItemLinks()->GetCount(); ++i) {
      toolbars::TcbBarItemLink* Link = Bar->GetItemLinks()->GetItem(i);
      if (Link->GetItem() != Item || Link->GetControl() == nullptr) continue;
      const TRect R = Bar->GetControl()->GetItemRect(Link->GetControl());
      TUITest::ClickAt(Bar->GetControl(), (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
      TUITest::RunUntilIdle();
      return;
    }
    FAIL() << "not on the toolbar: " << Item->GetName();
  }

  TLiveMain* FLive = nullptr;
};

}  // namespace editortest
