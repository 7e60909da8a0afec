// exit() while a painter plays an animation on a worker thread: what its
// drawing uses outlives the program's static destructors, so it paints its
// next frames right and the program ends cleanly. Run in a process of its
// own.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "gif/gif_painter.h"
#include "gif/tests/gif_test_support.h"
#include "testing/exit_while_working.h"
#include "testing/gif_animations.h"

using namespace gif;
using namespace giftest;

namespace {

TEST(ThreadsExitPainter, APainterOnAWorkerPaintsItsNextFramesWhileTheProgramExits) {
  if (ztest::RanInItsOwnProcess()) return;
  ztest::TExitWhileWorking Exit;
  std::thread([&Exit] {
    // Three frames without delays, red, blue and red again, played on this
    // thread by a synchronous painter.
    constexpr TColor Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255);
    TGIFImage Image;
    Image.GetHeader()->SetWidth(2);
    Image.GetHeader()->SetHeight(1);
    Image.GetGlobalColorMap()->AddColor(Red);
    Image.GetGlobalColorMap()->AddColor(Blue);
    for (const Byte Index : {0, 1, 0}) ztest::AddScreenFrame(Image, {Index, Index}, 0, dpNone);
    auto Target = FilledBitmap(2, 1, RGB(10, 20, 30));
    std::vector<TColor> Shown;
    Image.OnFramePainted = [&](TObject*) {
      Shown.push_back(PixelOf(Target.get(), 1, 0));
      if (Shown.size() == 1) Exit.InsideWork();
    };
    Image.StartPainter(nullptr, Target->GetCanvas(), poAnimate, Rect(0, 0, 2, 1));
    Exit.WorkDone(Shown == std::vector<TColor>{Red, Blue, Red});
  }).detach();
  Exit.ExitWhenInside();
}

}  // namespace
