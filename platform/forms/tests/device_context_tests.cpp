// Control canvases give their window DCs back after each message the
// application's loop dispatches, unless another thread drew on them.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "platform/forms/control_canvas.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/tests/forms_test_support.h"
#include "platform/graphics/canvas.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"

using namespace plat;
using plat::testing::Rgb;

namespace {

uint32_t ScreenPixel(TPoint P) {
  headless::TScreenshot Shot;
  EXPECT_TRUE(headless::CaptureScreen(Shot));
  return Shot.At(P.X, P.Y);
}

class DeviceContexts : public plat::testing::FormsUnitTest {
 protected:
  static TPaintBox* AddPaintBox(TForm* Form, const TRect& Area) {
    auto* Box = new TPaintBox(Form);
    Box->SetBoundsRect(Area);
    Box->SetParent(Form);
    Application->ProcessMessages();
    return Box;
  }
  static TForm* ShownForm() {
    auto* Form = new TForm(Application);
    Form->SetBounds(0, 0, 200, 150);
    Form->SetColor(clWhite);
    Form->Show();
    Application->ProcessMessages();
    return Form;
  }
};

TEST_F(DeviceContexts, CanvasesDrawnFromAMouseHandlerAreFreedAndReachTheScreen) {
  TForm* Form = ShownForm();
  TPaintBox* Box = AddPaintBox(Form, Bounds(120, 20, 40, 40));

  // Each click fills a square round the mouse on the canvas of what was
  // clicked, in the colour of the turn, and keeps the DC it drew with.
  struct TCase {
    const char* What;
    TControl* Control;
    TCanvas* Canvas;
    TPoint At;  // client coordinates of Control
    TColor Color;
  };
  const TCase Cases[] = {
      {"form", Form, Form->GetCanvas(), Point(40, 30), clRed},
      {"form again", Form, Form->GetCanvas(), Point(60, 30), clBlue},
      {"paint box", Box, Box->GetCanvas(), Point(10, 10), clLime},
  };
  HDC Drawn = nullptr;
  HWND DrawnOn = nullptr;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    Drawn = nullptr;
    C.Control->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer X, Integer Y) {
      C.Canvas->GetBrush()->SetColor(C.Color);
      C.Canvas->FillRect(Rect(X - 2, Y - 2, X + 3, Y + 3));
      Drawn = C.Canvas->GetHandle();
      DrawnOn = WindowFromDC(Drawn);
    };
    const TPoint OnScreen = C.Control->ClientToScreen(C.At);
    headless::InjectClick(OnScreen.X, OnScreen.Y);
    Application->ProcessMessages();
    ASSERT_NE(Drawn, nullptr);
    EXPECT_EQ(DrawnOn, Form->GetHandle());
    // Given back once the handler returned: the next drawing takes a new DC.
    EXPECT_EQ(WindowFromDC(Drawn), nullptr);
    EXPECT_FALSE(C.Canvas->HandleAllocated());
    EXPECT_EQ(ScreenPixel(OnScreen), Rgb(C.Color));
    C.Control->OnMouseDown = nullptr;
  }
  // The earlier squares are still there.
  EXPECT_EQ(ScreenPixel(Form->ClientToScreen(Point(40, 30))), Rgb(clRed));
  EXPECT_EQ(ScreenPixel(Form->ClientToScreen(Point(60, 30))), Rgb(clBlue));
}

TEST_F(DeviceContexts, ACanvasInsideAPaintKeepsThePaintsDC) {
  TForm* Form = ShownForm();
  TPaintBox* Box = AddPaintBox(Form, Bounds(10, 10, 40, 40));
  // A loop run inside the paint frees the other canvases' DCs, not the one
  // the paint box draws on.
  int Paints = 0;
  Box->OnPaint = [&](TObject*) {
    ++Paints;
    Form->GetCanvas()->GetPixel(0, 0);  // takes a window DC
    PostMessage(Form->GetHandle(), WM_NULL, 0, 0);
    Application->ProcessMessages();
    EXPECT_FALSE(Form->GetCanvas()->HandleAllocated());
    EXPECT_TRUE(Box->GetCanvas()->HandleAllocated());
    Box->GetCanvas()->GetBrush()->SetColor(clFuchsia);
    Box->GetCanvas()->FillRect(Rect(0, 0, 40, 40));
  };
  Box->Invalidate();
  Application->ProcessMessages();
  EXPECT_GE(Paints, 1);
  EXPECT_EQ(ScreenPixel(Box->ClientToScreen(Point(20, 20))), Rgb(clFuchsia));
}

using ThreadsDeviceContexts = DeviceContexts;

// A canvas another thread draws on keeps its DC until that thread frees it:
// one whose DC the worker took, and one the main thread took but the worker
// holds locked.
TEST_F(ThreadsDeviceContexts, TheLoopLeavesCanvasesOfOtherThreadsAlone) {
  TForm* Form = ShownForm();
  TControlCanvas Theirs, Locked;
  Theirs.SetControl(Form);
  Locked.SetControl(Form);
  Locked.GetPixel(0, 0);
  HDC MainDC = Locked.GetHandle();
  HDC WorkerDC = nullptr;

  std::latch Drawn(1), Checked(1), Freed(1);
  std::thread Worker([&] {
    Theirs.Lock();
    Theirs.GetBrush()->SetColor(clRed);
    Theirs.FillRect(Rect(10, 10, 20, 20));
    WorkerDC = Theirs.GetHandle();
    Locked.Lock();
    Drawn.count_down();
    Checked.wait();
    Locked.Unlock();
    Theirs.FreeHandle();
    Theirs.Unlock();
    Freed.count_down();
  });
  Drawn.wait();
  PostMessage(Form->GetHandle(), WM_NULL, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(WindowFromDC(WorkerDC), Form->GetHandle());
  EXPECT_EQ(WindowFromDC(MainDC), Form->GetHandle());
  Checked.count_down();
  Freed.wait();
  Worker.join();
  EXPECT_EQ(WindowFromDC(WorkerDC), nullptr);
  // Unlocked, the main thread's canvas goes with the next message.
  PostMessage(Form->GetHandle(), WM_NULL, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(WindowFromDC(MainDC), nullptr);
  EXPECT_EQ(ScreenPixel(Form->ClientToScreen(Point(15, 15))), Rgb(clRed));
}

}  // namespace
