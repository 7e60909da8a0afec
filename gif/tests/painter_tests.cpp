// The animation painter: its timing, loops, events and disposal buffering,
// drawing through the document, stopping and destroying while it plays,
// and the pictures it shows beside ImageMagick's coalesced frames.
//
// Every test runs on the test clock, moved by a thread of its own; all are
// in Threads suites, since painters are threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gif/gif_painter.h"
#include "gif/tests/gif_test_support.h"
#include "gif/tests/peer_files.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/thread.h"
#include "platform/user/queue.h"
#include "testing/gif_animations.h"

using namespace gif;
using namespace giftest;

namespace {

constexpr TColor Red = RGB(255, 0, 0), Green = RGB(0, 255, 0), Blue = RGB(0, 0, 255);
constexpr TColor Paper = RGB(10, 20, 30), Yellow = RGB(255, 255, 0);
constexpr uint64_t kStart = 1000;

// Whenever something waits on the test clock, moves it by a millisecond:
// every timed wait ends exactly when due, and the times the events read
// are the waits the painter chose.
class TClockDriver {
 public:
  TClockDriver() {
    InstallTestClock(kStart);
    FThread = std::thread([this] {
      while (!FStop) {
        if (TestClockWaiters() > 0)
          AdvanceTestClock(1);
        else
          std::this_thread::yield();
      }
    });
  }
  ~TClockDriver() {
    FStop = true;
    FThread.join();
    UninstallTestClock();
  }

 private:
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

// What the painters of a document fire, in order.
struct TPlayLog {
  std::vector<std::string> Events;
  std::vector<Integer> Painted;  // ActiveFrame at each OnFramePainted
  std::vector<DWORD> Times;      // the clock at each OnFramePaint
  std::function<void(TGIFPainter*)> AfterPainted;
  std::function<void(TGIFPainter*)> BeforePaint;

  void Attach(TGIFImage& Image) {
    Image.OnPlayStart = [this](TObject*) { Events.push_back("start"); };
    Image.OnLoopStart = [this](TObject*) { Events.push_back("loop"); };
    Image.OnFramePaint = [this](TObject* Sender) {
      auto* P = static_cast<TGIFPainter*>(Sender);
      Events.push_back("paint " + std::to_string(P->GetActiveFrame()));
      Times.push_back(timeGetTime());
      if (BeforePaint) BeforePaint(P);
    };
    Image.OnFramePainted = [this](TObject* Sender) {
      auto* P = static_cast<TGIFPainter*>(Sender);
      Events.push_back("painted " + std::to_string(P->GetActiveFrame()));
      Painted.push_back(P->GetActiveFrame());
      if (AfterPainted) AfterPainted(P);
    };
    Image.OnPlayEnd = [this](TObject* Sender) {
      EXPECT_EQ(static_cast<TGIFPainter*>(Sender)->GetActiveFrame(), -1);
      Events.push_back("end");
    };
  }
  bool Ended() const { return !Events.empty() && Events.back() == "end"; }
  // Stops the painter once Count frames were painted.
  void StopAfter(size_t Count) {
    AfterPainted = [this, Count](TGIFPainter* P) {
      if (Painted.size() >= Count) P->Stop();
    };
  }
};

void SetDisposal(TGIFSubImage* Frame, Byte Disposal, Word Delay = 0) {
  TGIFGraphicControlExtension* GCE = Frame->GetGraphicControlExtension();
  if (GCE == nullptr) {
    GCE = new TGIFGraphicControlExtension(Frame);
    Frame->GetExtensions()->Add(GCE);
  }
  GCE->GetRecord().PackedFields =
      static_cast<Byte>((GCE->GetRecord().PackedFields & ~0x1C) | (Disposal << 2));
  GCE->SetDelayTime(Delay);
}

void AddLoop(TGIFSubImage* Frame, Word Count) {
  auto* Loop = new TGIFAppExtNSLoop(Frame);
  Loop->SetLoopCount(Count);
  Frame->GetExtensions()->Insert(0, Loop);
}

// A 2 x 1 screen with Delays.size() full frames of alternating colours;
// a negative delay makes a frame without a graphic control extension.
void BuildAnimation(TGIFImage& Image, const std::vector<int>& Delays) {
  Image.GetHeader()->SetWidth(2);
  Image.GetHeader()->SetHeight(1);
  Image.GetGlobalColorMap()->AddColor(Red);
  Image.GetGlobalColorMap()->AddColor(Blue);
  for (size_t i = 0; i < Delays.size(); ++i) {
    const std::vector<Byte> Raster(2, static_cast<Byte>(i % 2));
    if (Delays[i] < 0) {
      auto* Frame = new TGIFSubImage(&Image);
      Image.AddFrame(Frame);
      Frame->SetPlacementAll(0, 0, 2, 1);
      std::copy(Raster.begin(), Raster.end(), Frame->GetData());
    } else {
      ztest::AddScreenFrame(Image, Raster, static_cast<Word>(Delays[i]), dpNone);
    }
  }
}

// Runs an asynchronous painter to its end (or until it is stopped),
// serving its synchronised calls.
void PlayAsync(TGIFImage& Image, TCanvas* Canvas, TPaintOptions Options, const TRect& Rect) {
  TGIFPainter* Painter = nullptr;
  ASSERT_NE(Image.StartPainter(&Painter, Canvas, Options | poAsync, Rect), nullptr);
  Painter->Start();
  // The painter's clean-up, served here, clears the slot.
  while (Painter != nullptr)
    if (!CheckSynchronize()) std::this_thread::yield();
}

void Play(TGIFImage& Image, TCanvas* Canvas, TPaintOptions Options, const TRect& Rect) {
  if ((Options & poAsync) != 0)
    PlayAsync(Image, Canvas, Options, Rect);
  else
    EXPECT_EQ(Image.StartPainter(nullptr, Canvas, Options, Rect), nullptr);
}

// Serves synchronised calls until the painters of Log have painted.
void ServeUntilPainted(const TPlayLog& Log) {
  while (Log.Painted.empty())
    if (!CheckSynchronize()) std::this_thread::yield();
}

// Three frames played at speed 0 onto Target by an asynchronous painter,
// which holds after its first frame; its clean-up clears Painter.
void StartHeld(TGIFImage& Image, TPlayLog& Log, TBitmap* Target, TGIFPainter*& Painter) {
  BuildAnimation(Image, {10, 10, 10});
  Image.SetPlaySpeedPercent(0);
  Log.Attach(Image);
  // Rendered here: the painter's thread renders (and reports progress
  // through the document) only what is not rendered yet.
  for (Integer i = 0; i < Image.GetImages()->GetCount(); ++i)
    Image.GetImages()->FrameAt(i)->GetBitmap();
  Image.StartPainter(&Painter, Target->GetCanvas(), poAsync | poAnimate | poLoop, Rect(0, 0, 2, 1));
  Painter->Start();
  ServeUntilPainted(Log);
}

struct ThreadsGIFPainter : ::testing::Test {
  TClockDriver Clock;
};

TEST(GIFPainterTiming, WaitsByDelaySpeedAndLostTime) {
  struct Case {
    Integer Delay, Speed;
    bool Async;
    DWORD Elapsed;
    Integer Planned, Wait, PlannedAfter;
  };
  const Case Cases[] = {
      {10, 100, true, 0, 0, 100, 100},
      {3, 100, false, 0, 0, 30, 30},
      {10, 200, false, 0, 0, 50, 50},
      {10, 50, true, 0, 0, 200, 200},
      {10, 300, true, 0, 0, 33, 33},   // rounded to the nearest
      {1, 200, true, 0, 0, 5, 5},      // halves away from zero
      {10, 0, true, 0, 7, -1, 7},      // holds until stopped
      {10, -20, true, 0, 7, -1, 7},    // plays without waiting
      {10, 0, false, 0, 7, 10000, 7},  // the longest wait
      {10, -1, false, 0, 7, 10000, 7},
      // Half of the time lost beyond the planned wait is made up.
      {10, 100, false, 160, 100, 70, 70},
      {10, 100, false, 161, 100, 70, 70},   // halves of a millisecond are dropped
      {10, 100, false, 90, 100, 105, 105},  // a wait that ended early
      {10, 100, true, 400, 100, -50, -50},  // too late already
      {10, 200, false, 160, 100, 35, 35},
      // Beyond 32 bits: the longest wait, and nothing planned.
      {10, 1, true, 0xFFFFFFFFu, 0, 10000, 0},
      {65535, 1, true, 0, 0, 65535000, 65535000},
  };
  for (const Case& c : Cases) {
    Integer Planned = c.Planned;
    EXPECT_EQ(FrameWaitMs(c.Delay, c.Speed, c.Async, c.Elapsed, Planned), c.Wait)
        << c.Delay << " " << c.Speed << " " << c.Async << " " << c.Elapsed;
    EXPECT_EQ(Planned, c.PlannedAfter) << c.Delay << " " << c.Speed << " " << c.Elapsed;
  }
}

TEST_F(ThreadsGIFPainter, WaitsBeforeEachFrameOnTheClock) {
  struct Case {
    int Delay;  // of the first frame; -1: no graphic control extension
    Integer Speed;
    bool Async;
    DWORD First, Gap;  // when frame 0 is painted; the wait before frame 1
  };
  const Case Cases[] = {
      {0, 100, false, 10, 100},      {-1, 100, false, 10, 100},     {1, 100, false, 10, 30},
      {2, 100, true, 0, 30},         {5000, 100, false, 10, 10000}, {5000, 100, true, 0, 50000},
      {10, 200, true, 0, 50},        {10, 50, false, 20, 200},      {10, -5, true, 0, 0},
      {10, -5, false, 10000, 10000},
  };
  for (const Case& c : Cases) {
    // Every case crosses the wrap of the 32-bit millisecond clock.
    InstallTestClock(0xFFFFFFFFull - 20);
    TGIFImage Image;
    BuildAnimation(Image, {c.Delay, 10});
    Image.SetPlaySpeedPercent(c.Speed);
    TPlayLog Log;
    Log.Attach(Image);
    auto Target = FilledBitmap(2, 1, Paper);
    const DWORD Start = timeGetTime();
    Play(Image, Target->GetCanvas(), poAnimate | (c.Async ? poAsync : 0), Rect(0, 0, 2, 1));
    ASSERT_EQ(Log.Times.size(), 2u) << c.Delay << " " << c.Speed;
    EXPECT_EQ(Log.Times[0] - Start, c.First) << c.Delay << " " << c.Speed << " " << c.Async;
    EXPECT_EQ(Log.Times[1] - Log.Times[0], c.Gap) << c.Delay << " " << c.Speed << " " << c.Async;
    EXPECT_TRUE(Log.Ended());
    EXPECT_EQ(PixelOf(Target.get(), 0, 0), Blue);
  }
}

TEST_F(ThreadsGIFPainter, SpeedZeroHoldsAnAsynchronousPainterUntilStopped) {
  TGIFImage Image;
  TPlayLog Log;
  auto Target = FilledBitmap(2, 1, Paper);
  TGIFPainter* Painter = nullptr;
  StartHeld(Image, Log, Target.get(), Painter);
  for (int i = 0; i < 200; ++i) {
    CheckSynchronize();
    AdvanceTestClock(1000);
    std::this_thread::yield();
  }
  EXPECT_EQ(Log.Painted, std::vector<Integer>{0});
  Image.StopAllPainters();
  EXPECT_EQ(Painter, nullptr);
  EXPECT_FALSE(Log.Ended());
}

TEST_F(ThreadsGIFPainter, LoopsByTheExtensionAndTheOptions) {
  const TPaintOptions Loop = poAnimate | poLoop;
  struct Case {
    const char* Name;
    int LoopFrame;  // carries the loop extension; -1: none
    Word Count;     // repetitions after the first pass
    TPaintOptions Options;
    std::vector<Integer> Painted;  // stopped after 8 frames
    int LaterCount = -1;           // a second extension on frame 2, not counted
  };
  const std::vector<Integer> Forever = {0, 1, 2, 0, 1, 2, 0, 1};
  const Case Cases[] = {
      {"count 0, async", 0, 0, Loop | poAsync, Forever},
      {"count 0, sync", 0, 0, Loop, {0, 1, 2}},
      {"count 0, sync, forever", 0, 0, Loop | poLoopForever, Forever},
      {"count 2 on frame 1", 1, 2, Loop, {0, 1, 2, 1, 2, 1, 2}},
      {"count 1, async", 0, 1, Loop | poAsync, {0, 1, 2, 0, 1, 2}},
      {"count 1, sync", 0, 1, Loop, {0, 1, 2, 0, 1, 2}},
      {"count 1, then 0 on frame 2", 0, 1, Loop | poAsync, {0, 1, 2, 0, 1, 2}, 0},
      {"count 3, async", 0, 3, Loop | poAsync, Forever},
      {"count 2, forever, async", 0, 2, Loop | poAsync | poLoopForever, Forever},
      {"no extension", -1, 0, Loop, {0, 1, 2}},
      {"no extension, forever", -1, 0, Loop | poLoopForever, Forever},
      {"without poLoop", 0, 3, poAnimate | poLoopForever, {0, 1, 2}},
      {"without poAnimate", 0, 3, poLoop | poLoopForever, {0}},
  };
  for (const Case& c : Cases) {
    TGIFImage Image;
    BuildAnimation(Image, {2, 2, 2});
    if (c.LoopFrame >= 0) AddLoop(Image.GetImages()->FrameAt(c.LoopFrame), c.Count);
    if (c.LaterCount >= 0)
      AddLoop(Image.GetImages()->FrameAt(2), static_cast<Word>(c.LaterCount));
    TPlayLog Log;
    Log.Attach(Image);
    Log.StopAfter(8);
    auto Target = FilledBitmap(2, 1, Paper);
    Play(Image, Target->GetCanvas(), c.Options, Rect(0, 0, 2, 1));
    EXPECT_EQ(Log.Painted, c.Painted) << c.Name;
    // A stopped painter does not report the end.
    EXPECT_EQ(Log.Ended(), c.Painted.size() < 8) << c.Name;
  }
}

TEST_F(ThreadsGIFPainter, FiresItsEventsInOrderAndFollowsAHandlersJump) {
  for (const TPaintOptions Async : {TPaintOptions{0}, poAsync}) {
    TGIFImage Image;
    BuildAnimation(Image, {2, 2, 2, 2});
    AddLoop(Image.GetImages()->FrameAt(0), 1);
    TPlayLog Log;
    Log.Attach(Image);
    // Frame 0 of the first pass jumps to frame 2.
    Log.AfterPainted = [&Log](TGIFPainter* P) {
      if (Log.Painted.size() == 1) P->SetActiveFrame(2);
    };
    auto Target = FilledBitmap(2, 1, Paper);
    Play(Image, Target->GetCanvas(), Async | poAnimate | poLoop, Rect(0, 0, 2, 1));
    const std::vector<std::string> Expected = {
        "start",     "paint 0",   "painted 0", "paint 2",   "painted 2", "paint 3",
        "painted 3", "loop",      "paint 0",   "painted 0", "paint 1",   "painted 1",
        "paint 2",   "painted 2", "paint 3",   "painted 3", "end"};
    EXPECT_EQ(Log.Events, Expected) << Async;
  }
}

TEST_F(ThreadsGIFPainter, BuffersTheScreenByEachFramesDisposal) {
  // A red screen of 4 x 1, a green pixel at 1 and a blue one at 2; what the
  // target shows after each frame (P paper, Y the paint background).
  struct Case {
    Byte A, B;
    TPaintOptions Options;
    std::vector<std::string> Shown;
  };
  const TPaintOptions T = poTransparent;
  const Case Cases[] = {
      {1, 1, T, {"RRRR", "RGRR", "RGBR"}},
      {0, 1, 0, {"RRRR", "RGRR", "RGBR"}},
      // Cleared from the saved background, or filled with the colour.
      {1, 2, T, {"RRRR", "RGRR", "RPBR"}},
      {1, 2, 0, {"RRRR", "RGRR", "RYBR"}},
      // Drawn on the target itself, gone with the next frame.
      {1, 3, T, {"RRRR", "RGRR", "RRBR"}},
      // After a cleared frame: composed over the buffer.
      {2, 3, T, {"RRRR", "PGPP", "PPBP"}},
      {3, 3, T, {"RRRR", "PGPP", "PPBP"}},
      // Undefined disposals draw nothing when buffered, nor does a restoring
      // frame after one; plainly drawn, they are drawn.
      {1, 5, T | poClearOnLoop, {"RRRR", "RRRR", "RRBR"}},
      {1, 5, T, {"RRRR", "RGRR", "RGBR"}},
      {7, 3, T, {"PPPP", "PPPP", "PPBP"}},
  };
  auto Letter = [](TColor C) {
    switch (C) {
      case Red:
        return 'R';
      case Green:
        return 'G';
      case Blue:
        return 'B';
      case Paper:
        return 'P';
      case Yellow:
        return 'Y';
      default:
        return '?';
    }
  };
  for (const Case& c : Cases) {
    TGIFImage Image;
    Image.GetHeader()->SetWidth(4);
    Image.GetHeader()->SetHeight(1);
    Image.SetPaintBackground(Yellow);
    SetDisposal(MakeFrame(Image, Rect(0, 0, 4, 1), {Red}, {0, 0, 0, 0}), c.A, 2);
    SetDisposal(MakeFrame(Image, Rect(1, 0, 2, 1), {Green}, {0}), c.B, 2);
    SetDisposal(MakeFrame(Image, Rect(2, 0, 3, 1), {Blue}, {0}), 1, 2);
    auto Target = FilledBitmap(4, 1, Paper);
    TPlayLog Log;
    Log.Attach(Image);
    std::vector<std::string> Shown;
    Log.AfterPainted = [&](TGIFPainter*) {
      std::string Row;
      for (int x = 0; x < 4; ++x) Row += Letter(PixelOf(Target.get(), x, 0));
      Shown.push_back(Row);
    };
    Play(Image, Target->GetCanvas(), c.Options | poAnimate, Rect(0, 0, 4, 1));
    EXPECT_EQ(Shown, c.Shown) << int(c.A) << " " << int(c.B) << " " << c.Options;
  }
}

// A painter draws from renderings of its own: the frames keep none for it,
// so a document costs its rasters however long it plays.
TEST_F(ThreadsGIFPainter, PlayingLeavesTheFramesUnrendered) {
  for (const TPaintOptions Options : {TPaintOptions(0), TPaintOptions(poAsync)}) {
    TGIFImage Image;
    BuildAnimation(Image, {2, 2, 2, 2, 2, 2});
    SetDisposal(Image.GetImages()->FrameAt(1), dpBackground, 2);
    auto Target = FilledBitmap(2, 1, Paper);
    Play(Image, Target->GetCanvas(), Options | poAnimate | poTransparent, Rect(0, 0, 2, 1));
    for (Integer i = 0; i < Image.GetImages()->GetCount(); ++i)
      EXPECT_FALSE(Image.GetImages()->FrameAt(i)->GetRendered()) << Options << " " << i;
    EXPECT_EQ(PixelOf(Target.get(), 0, 0), Blue) << Options;
  }
}

TEST_F(ThreadsGIFPainter, DrawingAgainLeavesThePlayingPainterAlone) {
  for (const TPaintOptions Direct : {TPaintOptions{0}, poDirect}) {
    TGIFImage Image;
    BuildAnimation(Image, {10, 10, 10});
    Image.SetPaintOptions(poAsync | poAnimate | poLoop | Direct);
    TPlayLog Log;
    Log.Attach(Image);
    auto Target = FilledBitmap(4, 2, Paper);
    TCanvas* Canvas = Target->GetCanvas();
    Canvas->StretchDraw(Rect(0, 0, 4, 2), &Image);
    // Without poDirect, Draw waits for the first frame in its bitmap and
    // shows it.
    if (Direct == 0) {
      EXPECT_EQ(PixelOf(Target.get(), 3, 1), Red);
      ASSERT_NE(Image.GetCachedBitmap(), nullptr);
    }
    TGIFPainter* First = Image.GetShowPainter();
    ASSERT_NE(First, nullptr);
    ServeUntilPainted(Log);
    Canvas->StretchDraw(Rect(0, 0, 4, 2), &Image);
    EXPECT_EQ(Image.GetShowPainter(), First);
    EXPECT_EQ(std::count(Log.Events.begin(), Log.Events.end(), "start"), 1);

    // Stopping from the main thread returns with the painter gone.
    Image.StopDrawPainter();
    EXPECT_EQ(Image.GetShowPainter(), nullptr);
    EXPECT_EQ(Image.GetCachedBitmap(), nullptr);
    TList* Painters = Image.GetPainterList()->LockList();
    EXPECT_EQ(Painters->GetCount(), 0);
    Image.GetPainterList()->UnlockList();
    EXPECT_FALSE(Log.Ended());
  }
}

TEST_F(ThreadsGIFPainter, DrawingElsewhereRestartsAndOneFrameStartsNoPainter) {
  TGIFImage Image;
  BuildAnimation(Image, {10, 10});
  Image.SetPaintOptions(poAsync | poAnimate | poLoop | poDirect);
  TPlayLog Log;
  Log.Attach(Image);
  auto Target = FilledBitmap(4, 2, Paper);
  Target->GetCanvas()->StretchDraw(Rect(0, 0, 4, 2), &Image);
  Target->GetCanvas()->StretchDraw(Rect(0, 0, 2, 1), &Image);
  ASSERT_NE(Image.GetShowPainter(), nullptr);
  EXPECT_EQ(Image.GetShowPainter()->GetRect(), Rect(0, 0, 2, 1));
  ServeUntilPainted(Log);
  Image.StopDrawPainter();

  TGIFImage Single;
  BuildAnimation(Single, {10});
  Single.SetPaintOptions(poAsync | poAnimate | poLoop | poDirect);
  auto Other = FilledBitmap(2, 1, Paper);
  Other->GetCanvas()->StretchDraw(Rect(0, 0, 2, 1), &Single);
  EXPECT_EQ(Single.GetShowPainter(), nullptr);
  EXPECT_EQ(PixelOf(Other.get(), 1, 0), Red);
}

// A synchronous painter plays into the offscreen bitmap inside the first
// Draw; every frame it paints there shows on the canvas too, and the canvas
// keeps the last.
TEST_F(ThreadsGIFPainter, AFirstSynchronousDrawShowsEachFrameOnTheCanvas) {
  TGIFImage Image;
  BuildAnimation(Image, {10, 10});
  Image.SetPaintOptions(poTransparent | poAnimate);
  auto Target = FilledBitmap(4, 2, Paper);
  TPlayLog Log;
  Log.Attach(Image);
  std::vector<TColor> Shown;
  Log.AfterPainted = [&](TGIFPainter*) { Shown.push_back(PixelOf(Target.get(), 3, 1)); };
  Target->GetCanvas()->StretchDraw(Rect(0, 0, 4, 2), &Image);
  EXPECT_TRUE(Log.Ended());
  EXPECT_EQ(Shown, (std::vector<TColor>{Red, Blue}));
  EXPECT_EQ(PixelOf(Target.get(), 0, 0), Blue);
}

TGIFImage* gDoomed = nullptr;

void DestroyDoomed(HWND, UINT, UINT_PTR Id, DWORD) {
  KillTimer(nullptr, Id);
  delete gDoomed;
  gDoomed = nullptr;
}

TEST_F(ThreadsGIFPainter, DestroyingTheDocumentWhileAPainterPlaysLeavesNothingBehind) {
  // An asynchronous painter playing onto a canvas, and one still suspended.
  {
    auto* Image = new TGIFImage;
    BuildAnimation(*Image, {10, 10, 10});
    Image->SetPaintOptions(poAsync | poAnimate | poLoop | poDirect);
    TPlayLog Log;
    Log.Attach(*Image);
    auto Target = FilledBitmap(2, 1, Paper);
    Target->GetCanvas()->StretchDraw(Rect(0, 0, 2, 1), Image);
    TGIFPainter* Idle = nullptr;
    Image->StartPainter(&Idle, Target->GetCanvas(), poAsync | poAnimate, Rect(0, 0, 2, 1));
    ASSERT_NE(Idle, nullptr);
    ServeUntilPainted(Log);
    delete Image;
    EXPECT_EQ(Idle, nullptr);
    EXPECT_FALSE(Log.Ended());
  }
  // A synchronous painter whose document goes in a message it serves.
  {
    gDoomed = new TGIFImage;
    BuildAnimation(*gDoomed, {10, 10, 10});
    gDoomed->SetPaintOptions(poAnimate | poLoop | poLoopForever | poDirect | poTransparent);
    TPlayLog Log;
    Log.Attach(*gDoomed);
    ASSERT_NE(SetTimer(nullptr, 0, 250, DestroyDoomed), 0u);
    auto Target = FilledBitmap(2, 1, Paper);
    Target->GetCanvas()->StretchDraw(Rect(0, 0, 2, 1), gDoomed);
    EXPECT_EQ(gDoomed, nullptr);
    // Frames at 10, 110 and 210 ms; the document goes at 250.
    EXPECT_EQ(Log.Painted, (std::vector<Integer>{0, 1, 2}));
    EXPECT_FALSE(Log.Ended());
  }
}

TEST_F(ThreadsGIFPainter, AQuitMessageEndsASynchronousPainterAndIsPostedAgain) {
  TGIFImage Image;
  BuildAnimation(Image, {10, 10, 10});
  Image.SetPaintOptions(poAnimate | poLoop | poLoopForever | poDirect);
  TPlayLog Log;
  Log.Attach(Image);
  Log.AfterPainted = [&Log](TGIFPainter*) {
    if (Log.Painted.size() == 2) PostQuitMessage(7);
  };
  auto Target = FilledBitmap(2, 1, Paper);
  Target->GetCanvas()->StretchDraw(Rect(0, 0, 2, 1), &Image);
  EXPECT_EQ(Log.Painted, (std::vector<Integer>{0, 1}));
  EXPECT_FALSE(Log.Ended());
  MSG Msg;
  ASSERT_TRUE(PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(Msg.message, UINT(WM_QUIT));
  EXPECT_EQ(Msg.wParam, 7u);
}

TEST_F(ThreadsGIFPainter, CheckingTheCanvasStopsBeforeDrawingOnABitmap) {
  TGIFImage Image;
  BuildAnimation(Image, {10, 10});
  SetDisposal(Image.GetImages()->FrameAt(0), dpBackground, 10);  // a buffered painter
  TPlayLog Log;
  Log.Attach(Image);
  auto Target = FilledBitmap(2, 1, Paper);
  Play(Image, Target->GetCanvas(), poAnimate | poCheckCanvas, Rect(0, 0, 2, 1));
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"start", "paint 0"}));
  EXPECT_EQ(PixelOf(Target.get(), 0, 0), Paper);
}

TEST_F(ThreadsGIFPainter, AFailureEndsThePainterAndReachesTheRightPlace) {
  for (const TPaintOptions Async : {TPaintOptions{0}, poAsync}) {
    TGIFImage Image;
    BuildAnimation(Image, {10, 10, 10});
    TPlayLog Log;
    Log.Attach(Image);
    Log.BeforePaint = [&Log](TGIFPainter*) {
      if (Log.Times.size() == 2) RaiseGIFException("Broken frame");
    };
    std::vector<std::string> Handled;
    auto Previous = SetApplicationExceptionHandler([&Handled](std::exception_ptr Error) {
      try {
        std::rethrow_exception(Error);
      } catch (const GIFException& e) {
        Handled.push_back(e.Message);
      }
    });
    auto Target = FilledBitmap(2, 1, Paper);
    if (Async != 0) {
      PlayAsync(Image, Target->GetCanvas(), poAnimate | poLoop, Rect(0, 0, 2, 1));
      EXPECT_EQ(Handled, std::vector<std::string>{"Broken frame"});
    } else {
      // A synchronous painter's caller gets it, after the clean-up.
      EXPECT_EQ(GIFError([&] {
                  Image.StartPainter(nullptr, Target->GetCanvas(), poAnimate | poLoop,
                                     Rect(0, 0, 2, 1));
                }),
                "Broken frame");
      EXPECT_TRUE(Handled.empty());
    }
    SetApplicationExceptionHandler(Previous);
    EXPECT_EQ(Log.Painted, std::vector<Integer>{0}) << Async;
    EXPECT_FALSE(Log.Ended());
    TList* Painters = Image.GetPainterList()->LockList();
    EXPECT_EQ(Painters->GetCount(), 0);
    Image.GetPainterList()->UnlockList();
  }
}

TEST_F(ThreadsGIFPainter, OptimisingAndMergingStopEveryPainterFirst) {
  enum TWork { wkNothing, wkAll, wkMerge };
  for (const TWork Work : {wkNothing, wkAll, wkMerge}) {
    TGIFImage Image;
    TPlayLog Log;
    auto Target = FilledBitmap(2, 1, Paper);
    TGIFPainter* Painter = nullptr;
    StartHeld(Image, Log, Target.get(), Painter);
    TProgressLog Progress;
    Progress.Attach(Image);
    if (Work == wkMerge)
      Image.MergeLocalColorMaps();
    else
      Image.Optimize(Work == wkAll ? opAll : 0);
    EXPECT_EQ(Painter, nullptr) << Work;
    EXPECT_FALSE(Log.Ended());
    // Options 0 change nothing but still report.
    if (Work == wkNothing) {
      EXPECT_FALSE(Progress.Entries.empty());
    }
  }
}

// The painter's picture after each frame, over a known colour, is what
// ImageMagick's coalesced frames show over that colour.
struct ThreadsGIFPainterPeer : PeerFiles {
  TClockDriver Clock;
};

TEST_F(ThreadsGIFPainterPeer, ShowsWhatImageMagickCoalesces) {
  const std::vector<std::string> Start = {
      "-size", "12x8", "xc:none", "-fill", "red", "-draw", "rectangle 0,0 7,5", "-delay", "5"};
  auto Sprite = [](const char* Color, const char* Place, const char* Disposal) {
    return std::vector<std::string>{"-dispose", Disposal, "(",   "-size", "4x3",
                                    "xc:none",  "-fill",  Color, "-draw", "rectangle 0,0 2,1",
                                    "-repage",  Place,    ")"};
  };
  struct Case {
    const char* Name;
    std::vector<const char*> Disposals;  // of the first frame and the sprites
  };
  const Case Cases[] = {
      {"none.gif", {"none", "none", "none", "none"}},
      {"background.gif", {"background", "background", "none", "background"}},
      {"previous.gif", {"none", "previous", "previous", "none"}},
      {"mixed.gif", {"background", "previous", "background", "previous"}},
  };
  for (const Case& c : Cases) {
    std::vector<std::string> Args = {"-dispose", c.Disposals[0]};
    Args.insert(Args.end(), Start.begin(), Start.end());
    const char* Colors[] = {"blue", "lime", "yellow"};
    const char* Places[] = {"+2+1", "+6+4", "+4+3"};
    for (int i = 0; i < 3; ++i) {
      const auto S = Sprite(Colors[i], Places[i], c.Disposals[size_t(i) + 1]);
      Args.insert(Args.end(), S.begin(), S.end());
    }
    Args.insert(Args.end(), {"-set", "page", "12x8", "-loop", "0"});
    Convert(Args, c.Name);
    std::vector<TRgbPicture> Expected;
    ASSERT_TRUE(Coalesced(Path(c.Name), Paper, Expected, false)) << c.Name;

    TGIFImage Image;
    Image.LoadFromFile(Path(c.Name));
    ASSERT_EQ(Image.GetImages()->GetCount(), 4) << c.Name;
    auto Target = FilledBitmap(12, 8, Paper);
    TPlayLog Log;
    Log.Attach(Image);
    std::vector<TRgbPicture> Shown;
    Log.AfterPainted = [&](TGIFPainter*) {
      TRgbPicture P;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
          const TColor C = PixelOf(Target.get(), x, y);
          P.insert(P.end(), {GetRValue(C), GetGValue(C), GetBValue(C)});
        }
      Shown.push_back(P);
    };
    Play(Image, Target->GetCanvas(), poAnimate | poTransparent, Rect(0, 0, 12, 8));
    ASSERT_EQ(Shown.size(), Expected.size()) << c.Name;
    for (size_t i = 0; i < Shown.size(); ++i)
      EXPECT_TRUE(Shown[i] == Expected[i]) << c.Name << " frame " << i;
  }
}

}  // namespace
