// The input/output component's background workers, beside the cases of
// pictor_io_tests.cpp: a per-format load runs wholly in its worker (events
// included), a failure comes back as the abort flag with its debugger
// text, and the component waits for workers that wait for the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/px_bitmap.h"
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

TEST_F(ThreadsPictorIOWorkers, WaitingWithAbortStopsABackgroundSaveAtItsNextRowAndKeepsTheOldFile) {
  ztest::TTempFolder Folder;
  const std::string Name = Folder.Path() + "/a.bmp";
  {
    TPictorIO Writer(nullptr);
    Writer.GetPxBitmap()->Assign(MakeImage(3, 2, Pattern).get());
    Writer.SaveToFileBMP(Name);
    ASSERT_FALSE(Writer.AbortFlag);
  }
  const std::string Old = ztest::ReadFile(Name);
  FCaller.Assign(MakeImage(32, 400, Gradient).get());
  // The first row's progress holds the worker until the main thread has
  // raised the flag; any row progress after that is a row the writer
  // should not have written.
  TWorkerIO* IO = FIO.get();
  std::atomic<bool> Held{false};
  std::atomic<Integer> RowsAfterAbort{0};
  FIO->OnProgress = [&, IO](TObject*, Integer Per) {
    if (!Held) {
      Held = true;
      while (!std::atomic_ref<bool>(IO->AbortFlag).load()) std::this_thread::yield();
    } else if (Per < 100) {
      ++RowsAfterAbort;
    }
  };
  FIO->SaveToFileBMP(Name);
  while (!Held) std::this_thread::yield();
  FIO->WaitThreads(true);
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_EQ(RowsAfterAbort, 0);
  EXPECT_EQ(FFinished, 1);
  EXPECT_EQ(FIO->GetWorkerCount(), 0);
  EXPECT_EQ(ztest::ReadFile(Name), Old);
}

}  // namespace
