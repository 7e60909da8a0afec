// Shared by the tests of the main window's own handlers: the window read
// from its description with every handler real, a thread that moves the
// test clock whenever something waits on it (the painters), serving the
// main thread until a condition holds, and the rows-and-frames check.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

// Moves the test clock by Step milliseconds (one by default, so that
// times come out exact) whenever something waits on it.
class TClockMover {
 public:
  explicit TClockMover(uint64_t Step = 1) {
    FThread = std::thread([this, Step] {
      while (!FStop) {
        if (TestClockWaiters() > 0)
          AdvanceTestClock(Step);
        else
          std::this_thread::yield();
      }
    });
  }
  ~TClockMover() {
    FStop = true;
    FThread.join();
  }

 private:
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

// Serves the window system and the painters' calls until Done; false when
// it never held (a guard against a hang, not a measurement).
inline bool ServeUntil(const std::function<bool()>& Done) {
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > GiveUp) return false;
    TUITest::RunUntilIdle();
    if (!CheckSynchronize()) std::this_thread::yield();
  }
  return true;
}

// Rows as many as frames, captioned "Frame n - <name>", each size text
// the frame's bitmap size.
inline void ExpectRowsMatchFrames(TfrmGifMain* Form, const std::vector<std::string>& Names) {
  TListItems* Items = Form->lvFiles->GetItems();
  ASSERT_EQ(Items->GetCount(), Form->Document->GetImages()->GetCount());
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
  TLiveMain* MakeLive() {
    FLive = new TLiveMain(Application);
    ReadComponentRes("TfrmGifMain", FLive);
    FLive->AfterConstruction();
    FLive->Show();
    TUITest::RunUntilIdle();
    return FLive;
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
