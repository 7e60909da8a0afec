// The input/output component's background workers: a handed-off call runs
// wholly in its worker (events included), failures come back as the abort
// flag, the component waits for its workers (also while they wait for the
// main thread), and the view is refreshed on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_view.h"
#include "imaging/io/pictor_io.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/thread.h"
#include "testing/controls_fixture.h"
#include "testing/temp_folder.h"

using namespace imaging;
using namespace iotest;

namespace {

class TWorkerIO : public TPictorIO {
 public:
  using TPictorIO::TPictorIO;
  using TPictorIO::HandOff;
  using TPictorIO::LoadStreamFrame;

  // A load wrapper as the per-format ones are written, over a codec given
  // by the test.
  void LoadWith(TStream* Stream, std::function<void(TPxLoadCall&)> Codec) {
    if (HandOff([this, Stream, Codec] { LoadWith(Stream, Codec); })) return;
    TPxLoadFormat Format;
    Format.FileType = 1;
    LoadStreamFrame(Stream, Format, Codec);
  }
};

// A stream whose first read waits until the test lets it go on.
class THeldStream : public TMemoryStream {
 public:
  explicit THeldStream(const std::atomic<bool>& Release) : FRelease(Release) {}
  int32_t Read(void* Buffer, int32_t Count) override {
    while (FHolding && !FRelease) std::this_thread::yield();
    FRead = true;
    return TMemoryStream::Read(Buffer, Count);
  }
  bool FRead = false;
  bool FHolding = false;  // set once the test has filled the stream

 private:
  const std::atomic<bool>& FRelease;
};

// A view with an image of its own that handles the component's update
// message the way the views do, noting the thread it ran on.
class TUpdatingView : public TPxView {
 public:
  explicit TUpdatingView(TComponent* AOwner) : TPxView(AOwner) {}
  TPxBitmap* GetPxBitmap() override { return &FImage; }
  void ImageChange() override { ++FChanges; }
  Integer FChanges = 0;
  Integer FUpdates = 0;
  DWORD FUpdateThread = 0;
  TPxBitmap FImage;

 protected:
  void WndProc(TMessage& Message) override {
    if (Message.Msg == PictorIOUpdateMessage) {
      ++FUpdates;
      FUpdateThread = GetCurrentThreadId();
      Update();
      return;
    }
    TPxView::WndProc(Message);
  }
};

class ThreadsPictorIOWorkers : public ztest::TControlsTest {
 protected:
  void SetUp() override {
    TControlsTest::SetUp();
    FIO = std::make_unique<TWorkerIO>(nullptr);
    FIO->SetAttachedPxBitmap(&FCaller);
    FIO->Asynchronous = true;
    // The handlers run in the worker: they reach the component by its
    // address, not through the fixture's pointer, which a test may reset.
    TWorkerIO* IO = FIO.get();
    FIO->OnFinishWork = [this, IO](TObject*) {
      ++FFinished;
      FFinishedInWorker = IO->InWorkerThread();
    };
    FOldSink = SetDebugOutputSink([this](const std::string& Text) { FDebug.push_back(Text); });
  }
  void TearDown() override {
    FIO.reset();
    SetDebugOutputSink(FOldSink);
    TControlsTest::TearDown();
  }

  TPxBitmap FCaller;
  std::unique_ptr<TWorkerIO> FIO;
  TMemoryStream FStream;
  // Written by the worker; read once it is gone (the worker list's lock
  // orders the two).
  Integer FFinished = 0;
  bool FFinishedInWorker = false;
  std::vector<std::string> FDebug;
  TDebugOutputSink FOldSink;
};

TEST_F(ThreadsPictorIOWorkers, ABackgroundGifLoadReturnsAtOnceAndCountsFramesBeforeFinish) {
  ztest::TTempFolder Folder;
  const std::string Name = Folder.Path() + "/a.gif";
  {
    TPictorIO Writer(nullptr);
    Writer.GetParams()->GifLZWCompressor = RawGifEncoder;
    Writer.GetParams()->BitsPerSample = 8;
    Writer.GetPxBitmap()->Assign(MakeImage(6, 4, Pattern).get());
    Writer.SaveToFileGIF(Name);
    ASSERT_FALSE(Writer.AbortFlag);
  }
  FIO->GetParams()->GifLZWDecompressor = RawGifDecoder;
  Integer CountAtFinish = -1;
  TWorkerIO* IO = FIO.get();
  FIO->OnFinishWork = [&, IO](TObject*) {
    CountAtFinish = IO->GetParams()->GifImageCount;
    FFinishedInWorker = IO->InWorkerThread();
  };
  EXPECT_EQ(FIO->LoadFromFileGIF(Name), -1);
  EXPECT_FALSE(FIO->InWorkerThread());
  FIO->WaitThreads(false);
  EXPECT_EQ(CountAtFinish, 1);
  EXPECT_TRUE(FFinishedInWorker);
  EXPECT_FALSE(FIO->AbortFlag);
  EXPECT_EQ(FCaller.GetWidth(), 6);
  EXPECT_EQ(FCaller.GetHeight(), 4);
}

TEST_F(ThreadsPictorIOWorkers, ACodecThatRaisesLeavesTheFlagOneFinishAndNoWorker) {
  FIO->LoadWith(&FStream, [](TPxLoadCall&) { throw EInvalidGraphic("broken"); });
  FIO->WaitThreads(false);
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_EQ(FFinished, 1);
  EXPECT_TRUE(FFinishedInWorker);
  EXPECT_EQ(FIO->GetWorkerCount(), 0);
  EXPECT_EQ(FDebug, std::vector<std::string>{"Exception in TPxIOThread.Execute"});
}

TEST_F(ThreadsPictorIOWorkers, DestroyingTheComponentWaitsForTheRunningLoad) {
  // A plain component: nothing of a descendant is left to run in while the
  // destructor waits.
  auto IO = std::make_unique<TPictorIO>(nullptr);
  IO->SetAttachedPxBitmap(&FCaller);
  IO->Asynchronous = true;
  IO->OnFinishWork = [this](TObject*) { ++FFinished; };
  std::atomic<bool> Destroying{false};
  THeldStream Stream(Destroying);
  const TBytes Some(64, 0x42);
  Stream.WriteBuffer(Some.data(), int32_t(Some.size()));
  Stream.SetPosition(0);
  Stream.FHolding = true;
  IO->LoadFromStreamBMP(&Stream);
  Destroying = true;
  IO.reset();
  EXPECT_TRUE(Stream.FRead);
  EXPECT_EQ(FFinished, 1);
}

TEST_F(ThreadsPictorIOWorkers, WaitingWithAbortStopsTheRunningCodecAtItsNextRow) {
  std::atomic<bool> Started{false};
  Integer Rows = 0;
  FIO->LoadWith(&FStream, [&](TPxLoadCall& Call) {
    Started = true;
    while (!Call.Progress.Aborting() && Rows < INT_MAX) ++Rows;
  });
  while (!Started) std::this_thread::yield();
  FIO->WaitThreads(true);
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_LT(Rows, INT_MAX);
  EXPECT_EQ(FFinished, 1);
}

TEST_F(ThreadsPictorIOWorkers, AWorkerWaitingForTheMainThreadDoesNotBlockTheWait) {
  bool RanOnMain = false;
  auto IO = std::make_unique<TPictorIO>(nullptr);
  IO->SetAttachedPxBitmap(&FCaller);
  IO->Asynchronous = true;
  IO->OnFinishWork = [&](TObject*) {
    TThread::Synchronize(nullptr, [&] { RanOnMain = GetCurrentThreadId() == MainThreadID(); });
  };
  IO->LoadFromStreamBMP(&FStream);
  IO->WaitThreads(false);
  EXPECT_TRUE(RanOnMain);
  // The destructor waits the same way.
  RanOnMain = false;
  IO->LoadFromStreamBMP(&FStream);
  IO.reset();
  EXPECT_TRUE(RanOnMain);
}

TEST_F(ThreadsPictorIOWorkers, AWorkerRefreshesTheViewThroughItsOwnThread) {
  TUpdatingView View(nullptr);
  View.SetBounds(0, 0, 40, 30);
  View.HandleNeeded();
  FIO->SetAttachedPictor(&View);
  ASSERT_EQ(FIO->GetPxBitmap(), &View.FImage);
  FIO->LoadWith(&FStream, [&](TPxLoadCall&) { View.FImage.Allocate(5, 5, pxpk24RGB); });
  FIO->WaitThreads(false);
  // The image-changed notification ran in the worker; the refresh waits
  // in the view's queue.
  EXPECT_EQ(View.FChanges, 1);
  EXPECT_EQ(View.FUpdates, 0);
  Pump();
  EXPECT_EQ(View.FUpdates, 1);
  EXPECT_EQ(View.FUpdateThread, MainThreadID());
}

TEST_F(ThreadsPictorIOWorkers, AnUpdatePostedToAViewThatIsGoneIsDropped) {
  auto View = std::make_unique<TUpdatingView>(nullptr);
  View->SetBounds(0, 0, 40, 30);
  View->HandleNeeded();
  const HWND Wnd = View->GetHandle();
  FIO->SetAttachedPictor(View.get());
  FIO->LoadWith(&FStream, [](TPxLoadCall&) {});
  FIO->WaitThreads(false);
  View.reset();
  EXPECT_FALSE(IsWindow(Wnd));
  Pump();
  // The component went back to an image of its own.
  EXPECT_EQ(FIO->GetAttachedPictor(), nullptr);
  EXPECT_TRUE(FIO->GetOwnsBitmap());
}

}  // namespace
