// The opening animation of menu windows: the finished menu is painted once
// into an off-screen picture, and a worker thread grows the window frame by
// frame from the corner next to its opener (unfolding in 8-pixel steps of
// its smaller side, or sliding down in 17-pixel steps), showing the part of
// the picture each frame uncovers. One menu animates at a time.
#include <atomic>

#include "platform/gdi/gdi.h"
#include "platform/rtl/numeric.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/thread.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_pump.h"
#include "toolbars/bar_registry.h"

namespace toolbars {

using namespace plat;

namespace {

// The animation's state, written by the GUI thread before the worker
// starts; while it runs the worker reads only the window, the frame count
// and the stop event and flag, and the frames are drawn on the GUI thread.
struct TAnimation {
  TcbBarSubMenuControl* Menu = nullptr;  // GUI thread only
  TThread* Worker = nullptr;             // GUI thread only
  HWND Wnd = nullptr;
  HANDLE StopEvent = nullptr;
  std::atomic<bool> Stop{false};
  HDC ImageDC = nullptr;
  HBITMAP Image = nullptr;
  HGDIOBJ OldImage = nullptr;
  bool Unfold = true;
  bool GrowLeft = false;
  bool GrowUp = false;
  Integer FinalLeft = 0;
  Integer FinalTop = 0;
  Integer W = 0;
  Integer H = 0;
  Integer FrameW = 0;
  Integer FrameH = 0;
  Integer Difference = 0;
  Integer Total = 0;
  Integer Step = 8;
};

TAnimation Animation;

// The client size of frame K.
void FrameSize(Integer K, Integer& Width, Integer& Height) {
  const TAnimation& A = Animation;
  if (!A.Unfold) {
    Width = A.W;
    Height = K * A.Step;
  } else if (A.Difference < 0) {
    Height = K * A.Step;
    Width = Height - A.Difference;
  } else {
    Width = K * A.Step;
    Height = A.Difference + K * A.Step;
  }
}

// The window's place for a client size: the edges next to the opener stay.
void FramePlace(Integer Width, Integer Height, Integer& X, Integer& Y) {
  const TAnimation& A = Animation;
  X = A.GrowLeft ? A.FinalLeft + A.W - Width : A.FinalLeft;
  Y = A.GrowUp ? A.FinalTop + A.H - Height : A.FinalTop;
}

// Runs on the window's thread: the bounds, then the part of the picture
// the frame shows. The window's pixels belong to its thread, so the worker
// only paces the frames and asks for each.
void DrawFrame(Integer K) {
  const TAnimation& A = Animation;
  Integer Width, Height, X, Y;
  FrameSize(K, Width, Height);
  FramePlace(Width, Height, X, Y);
  SetWindowPos(A.Wnd, nullptr, X, Y, Width + A.FrameW, Height + A.FrameH,
               SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
  Integer SourceX = 0, SourceY = 0;
  if (!A.GrowUp) {
    SourceY = A.H - Height;
    if (A.GrowLeft) SourceX = A.W - Width;
  }
  HDC DC = GetDC(A.Wnd);
  if (DC == nullptr) return;
  BitBlt(DC, 0, 0, Width, Height, A.ImageDC, SourceX, SourceY, SRCCOPY);
  ReleaseDC(A.Wnd, DC);
}

class TAnimationThread : public TThread {
  PLAT_DECLARE_CLASS(TAnimationThread, TThread)
  TAnimationThread() : TThread(false) {}

 protected:
  void Execute() override {
    const Integer Frames = Animation.Total / Animation.Step;
    for (Integer K = 1; K <= Frames && !Animation.Stop; ++K) {
      SendMessage(Animation.Wnd, kMenuAnimationFrame, WPARAM(K), 0);
      // Paced by the clock; the stop event ends the wait at once.
      WaitForSingleObject(Animation.StopEvent, 1);
    }
    // The GUI thread gives the final bounds and paints.
    if (!Animation.Stop) PostMessage(Animation.Wnd, kMenuAnimationDone, 0, 0);
  }
};

PLAT_IMPLEMENT_CLASS(TAnimationThread, TThread, nullptr)

void FreeImage() {
  TAnimation& A = Animation;
  if (A.ImageDC != nullptr) {
    if (A.OldImage != nullptr) SelectObject(A.ImageDC, A.OldImage);
    DeleteDC(A.ImageDC);
  }
  if (A.Image != nullptr) DeleteObject(A.Image);
  A.ImageDC = nullptr;
  A.Image = nullptr;
  A.OldImage = nullptr;
}

}  // namespace

void TcbBarSubMenuControl::StartAnimation() {
  if (Animation.Menu != nullptr && IsBarControlAlive(Animation.Menu)) Animation.Menu->FinishAnimation();
  TAnimation& A = Animation;
  RECT Bounds;
  GetWindowRect(GetWindowHandle(), &Bounds);
  RECT Client;
  ::plat::GetClientRect(GetWindowHandle(), &Client);
  A.W = Client.Width();
  A.H = Client.Height();
  A.FrameW = Bounds.Width() - A.W;
  A.FrameH = Bounds.Height() - A.H;
  A.GrowLeft = FFlippedH;
  A.GrowUp = FFlippedV;
  TcbBarMenuAnimations Kind = FAnimationKind;
  if (Kind == maRandom) Kind = Random(100) >= 50 ? maSlide : maUnfold;
  A.Unfold = Kind == maUnfold;
  A.Difference = A.Unfold ? A.H - A.W : 0;
  A.Total = !A.Unfold ? A.H : (A.H > A.W ? A.W : A.H);
  A.Step = A.Unfold ? 8 : 17;
  if (A.Total / A.Step == 0) {
    // Smaller than one step: the final bounds at once.
    FAnimate = false;
    return;
  }
  A.FinalLeft = Bounds.Left;
  A.FinalTop = Bounds.Top;
  HDC WindowDC = GetDC(GetWindowHandle());
  A.ImageDC = CreateCompatibleDC(WindowDC);
  A.Image = CreateCompatibleBitmap(WindowDC, A.W, A.H);
  ReleaseDC(GetWindowHandle(), WindowDC);
  A.OldImage = SelectObject(A.ImageDC, A.Image);
  FAnimate = false;
  try {
    PaintTo(A.ImageDC, 0, 0);
  } catch (...) {
    FreeImage();
    throw;
  }
  FAnimate = true;
  // Nothing shows until the first frame.
  Integer Width, Height, X, Y;
  FrameSize(0, Width, Height);
  FramePlace(Width, Height, X, Y);
  SetWindowPos(GetWindowHandle(), nullptr, X, Y, Width + A.FrameW, Height + A.FrameH,
               SWP_NOACTIVATE | SWP_NOZORDER);
  A.Wnd = GetWindowHandle();
  A.Menu = this;
  A.Stop = false;
  if (A.StopEvent == nullptr) A.StopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(A.StopEvent);
  A.Worker = NewThread<TAnimationThread>();
}

void TcbBarSubMenuControl::DrawAnimationFrame(Integer K) {
  if (Animation.Menu != this || Animation.Stop || !HandleAllocated()) return;
  DrawFrame(K);
}

void TcbBarSubMenuControl::FinishAnimation() {
  TAnimation& A = Animation;
  if (A.Menu != this || A.Worker == nullptr) return;
  A.Stop = true;
  SetEvent(A.StopEvent);
  // The worker's frame requests are sends to this thread: they are served
  // inside the wait (and draw nothing once stopped), which only the
  // worker's end finishes.
  HANDLE Handle = A.Worker->GetHandle();
  while (MsgWaitForMultipleObjects(1, &Handle, FALSE, INFINITE, 0) != WAIT_OBJECT_0) {
  }
  A.Worker->WaitFor();
  delete A.Worker;
  A.Worker = nullptr;
  A.Menu = nullptr;
  A.Wnd = nullptr;
  FreeImage();
  FAnimate = false;
  if (IsDestroying() || !HandleAllocated()) return;
  SetWindowPos(GetWindowHandle(), nullptr, A.FinalLeft, A.FinalTop, A.W + A.FrameW, A.H + A.FrameH,
               SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
  InvalidateRect(GetWindowHandle(), nullptr, TRUE);
  DispatchPaintMessages();
}

}  // namespace toolbars
