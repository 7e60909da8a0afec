// The thumbnail view's background loading, with loaders that hold each
// read until the test lets it go (or the load is aborted, as a codec stops
// at its next row): the pool limit, abandoning on scroll, loads tied to
// their images across inserts and deletes, failed reads, and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/px_types.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/tests/imaging_view_test_support.h"
#include "imaging/view/thumbnail_loader.h"
#include "imaging/view/thumbnail_view.h"
#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "testing/picture_support.h"
#include "testing/temp_folder.h"

using namespace imaging;

namespace {

// Where every held read waits, and what the reads saw.
struct THeldReads {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Open = false;
  std::multiset<std::string> Started;
  std::multiset<std::string> Aborted;
  Integer Active = 0;
  Integer MostActive = 0;

  void OpenAll() {
    std::lock_guard<std::mutex> Held(Lock);
    Open = true;
    Changed.notify_all();
  }
  Integer StartedCount() {
    std::lock_guard<std::mutex> Held(Lock);
    return Integer(Started.size());
  }
  // F run with the record locked, as the reads change it.
  template <class F>
  auto Locked(F Body) {
    std::lock_guard<std::mutex> Held(Lock);
    return Body();
  }
  Integer ActiveCount() {
    std::lock_guard<std::mutex> Held(Lock);
    return Active;
  }
};

class THeldLoader : public TPxThumbnailLoader {
 public:
  explicit THeldLoader(THeldReads& Reads) : FReads(Reads) {}

 protected:
  void Read(const std::string& FileName) override {
    {
      std::unique_lock<std::mutex> Held(FReads.Lock);
      FReads.Started.insert(FileName);
      FReads.MostActive = std::max(FReads.MostActive, ++FReads.Active);
      // Polled like a codec's rows: an abort ends the wait too.
      while (!FReads.Open && !AbortFlagSet(AbortFlag))
        FReads.Changed.wait_for(Held, std::chrono::milliseconds(1));
      if (AbortFlagSet(AbortFlag)) FReads.Aborted.insert(FileName);
    }
    TPxThumbnailLoader::Read(FileName);
    std::lock_guard<std::mutex> Held(FReads.Lock);
    --FReads.Active;
  }

 private:
  THeldReads& FReads;
};

class THeldView : public TPictorMView {
 public:
  THeldView(TComponent* AOwner, THeldReads& Reads) : TPictorMView(AOwner), FReads(Reads) {}

 protected:
  TPxThumbnailLoader* NewLoader() override { return new THeldLoader(FReads); }

 private:
  THeldReads& FReads;
};

class ThreadsThumbnailLoading : public viewtest::TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    FForm = MakeForm(560, 400);
    for (Integer i = 0; i < 10; ++i) {
      TPictorIO Writer(nullptr);
      viewtest::FillGradient(*Writer.GetPxBitmap(), 20 + i, 15);
      FNames.push_back(FFolder / ("t" + std::to_string(i) + ".png"));
      Writer.SaveToFilePNG(FNames.back());
    }
  }
  void TearDown() override {
    FReads.OpenAll();
    FForm.reset();
    TViewFixture::TearDown();
  }
  // Ten images by file name in five columns, on a shown form of the
  // given height; nothing is painted yet.
  THeldView* MakeView(Integer Height, Integer Pool) {
    auto* View = new THeldView(FForm.get(), FReads);
    View->SetBorderStyle(bsNone);
    View->SetParent(FForm.get());
    View->SetBounds(0, 0, 560, Height);
    View->SetScrollBars(ssNone);
    View->SetGridWidth(5);
    View->ThreadPoolSize = Pool;
    for (Integer i = 0; i < 10; ++i) {
      View->InsertImage(i);
      View->SetImageFileName(i, FNames[size_t(i)]);
    }
    return View;
  }
  // Serves the view's thread until Done holds. The bound only turns a
  // hang into a failure: a minute of real time, however fast the loop
  // turns (a count of turns would run out sooner the faster the machine,
  // while the loaders may be waiting for a processor).
  template <class F>
  void PumpUntil(F Done) {
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Done() && std::chrono::steady_clock::now() < GiveUp) {
      Pump();
      std::this_thread::yield();
    }
    ASSERT_TRUE(Done());
  }
  void ShowAndPaint() {
    FForm->Show();
    Pump();
  }

  ztest::TTempFolder FFolder;
  std::vector<std::string> FNames;
  std::unique_ptr<TForm> FForm;
  THeldReads FReads;
};

TEST_F(ThreadsThumbnailLoading, APoolOfTwoRunsTwoLoadsAndEachStoresItsOwnImage) {
  THeldView* View = MakeView(400, 2);
  // The selected image loads at once, never in the background.
  View->SetSelectedImage(3);
  ShowAndPaint();
  PumpUntil([&] { return FReads.StartedCount() == 2; });
  EXPECT_EQ(View->GetRunningLoadCount(), 2);
  EXPECT_EQ(View->GetQueuedLoadCount(), 7);
  FReads.OpenAll();
  PumpUntil([&] {
    for (Integer i = 0; i < 10; ++i)
      if (!View->IsImageLoaded(i)) return false;
    return View->GetRunningLoadCount() == 0;
  });
  EXPECT_LE(FReads.Locked([&] { return FReads.MostActive; }), 2);
  EXPECT_EQ(FReads.Locked([&] { return FReads.Started.count(FNames[3]); }), 0u);
  for (Integer i = 0; i < 10; ++i) EXPECT_EQ(View->GetImageOriginalWidth(i), 20 + i) << i;
}

// Thumbnails are read no larger than they need to be, five at a time, each
// load within its share of the loading memory: five 4000 x 3000 pictures
// with alpha (over 60 MB each read in full) load as thumbnails when the
// five loads may take 20 MB together, and keep their own size in the
// parameters.
TEST_F(ThreadsThumbnailLoading, BigPicturesLoadAsThumbnailsInLittleMemory) {
  std::vector<std::string> Names;
  {
    TPictorIO Writer(nullptr);
    TPxBitmap* Picture = Writer.GetPxBitmap();
    Picture->Allocate(4000, 3000, pxpk24RGB);
    for (Integer y = 0; y < 3000; ++y) {
      auto* Row = reinterpret_cast<TPxRGBTriple*>(Picture->GetScanline(y));
      for (Integer x = 0; x < 4000; ++x) Row[x] = TPxRGBTriple{Byte(x / 500 * 30), Byte(y / 500 * 40), 90};
    }
    if (TPxBitmap* Alpha = Picture->GetAlphaChannel())
      for (Integer y = 0; y < 3000; ++y) std::fill_n(Alpha->GetScanline(y), 4000, Byte(200));
    Names.push_back(FFolder / "big0.png");
    Writer.SaveToFilePNG(Names.back());
    ASSERT_FALSE(Writer.AbortFlag);
  }
  const std::string File = ztest::ReadFile(Names[0]);
  for (Integer i = 1; i < 5; ++i) {
    Names.push_back(FFolder / ("big" + std::to_string(i) + ".png"));
    ztest::WriteFile(Names.back(), File);
  }
  auto* View = new TPictorMView(FForm.get());
  View->SetBorderStyle(bsNone);
  View->SetParent(FForm.get());
  View->SetBounds(0, 0, 560, 400);
  View->SetScrollBars(ssNone);
  View->SetGridWidth(5);
  View->StoreType = pxtThumb;
  View->LoadMemory = int64_t{20} << 20;
  for (Integer i = 0; i < 5; ++i) {
    View->InsertImage(i);
    View->SetImageFileName(i, Names[size_t(i)]);
  }
  ShowAndPaint();
  PumpUntil([&] {
    for (Integer i = 0; i < 5; ++i)
      if (!View->IsImageLoaded(i)) return false;
    return View->GetRunningLoadCount() == 0;
  });
  for (Integer i = 0; i < 5; ++i) {
    EXPECT_EQ(View->GetImageOriginalWidth(i), 4000) << i;
    EXPECT_EQ(View->GetImageWidth(i), 100) << i;
  }
}

TEST_F(ThreadsThumbnailLoading, ScrollingAwayAbandonsLoadsAndPurgesTheQueue) {
  // One row of five shows.
  THeldView* View = MakeView(100, 2);
  ShowAndPaint();
  PumpUntil([&] { return FReads.StartedCount() == 2; });
  EXPECT_EQ(View->GetQueuedLoadCount(), 3);
  View->SetViewOriginY(View->GetImageY(5) - 4);
  Pump();
  // The two held loads stop; the second row takes their places.
  PumpUntil([&] {
    return FReads.Locked([&] { return FReads.Aborted.size() == 2; }) && FReads.StartedCount() == 4;
  });
  EXPECT_EQ(FReads.Locked([&] { return FReads.Aborted; }),
            (std::multiset<std::string>{FNames[0], FNames[1]}));
  FReads.OpenAll();
  PumpUntil([&] {
    for (Integer i = 5; i < 10; ++i)
      if (!View->IsImageLoaded(i)) return false;
    return View->GetRunningLoadCount() == 0;
  });
  for (Integer i = 0; i < 5; ++i) {
    EXPECT_FALSE(View->IsImageLoaded(i)) << i;
    EXPECT_EQ(FReads.Locked([&] { return FReads.Started.count(FNames[size_t(i)]); }),
              i < 2 ? 1u : 0u)
        << i;
  }
  for (Integer i = 5; i < 10; ++i) EXPECT_EQ(View->GetImageOriginalWidth(i), 20 + i) << i;
}

TEST_F(ThreadsThumbnailLoading, InsertsAndDeletesWhileLoadsAreHeldKeepEachResultOnItsImage) {
  THeldView* View = MakeView(400, 10);
  ShowAndPaint();
  PumpUntil([&] { return FReads.StartedCount() == 10; });
  View->InsertImage(0);  // a new first image, given no file
  View->DeleteImage(3);  // the third file's image
  View->DeleteImage(9);  // the last file's image
  FReads.OpenAll();
  PumpUntil([&] { return View->GetRunningLoadCount() == 0; });
  Pump();
  ASSERT_EQ(View->GetImageCount(), 9);
  const Integer Files[] = {0, 1, 3, 4, 5, 6, 7, 8};
  for (Integer k = 0; k < 8; ++k) {
    EXPECT_EQ(View->GetImageFileName(k + 1), FNames[size_t(Files[k])]);
    EXPECT_EQ(View->GetImageOriginalWidth(k + 1), 20 + Files[k]) << k + 1;
  }
}

TEST_F(ThreadsThumbnailLoading, AReadThatRaisesShowsThePlaceholderAndFreesItsSlot) {
  THeldView* View = MakeView(400, 1);
  View->SetImageFileName(0, FFolder / "missing.png");
  FReads.OpenAll();
  ShowAndPaint();
  PumpUntil([&] {
    for (Integer i = 0; i < 10; ++i)
      if (!View->IsImageLoaded(i)) return false;
    return true;
  });
  // The placeholder has the cell's size; the others their own.
  EXPECT_EQ(View->GetImageOriginalWidth(0), View->GetThumbWidth());
  for (Integer i = 1; i < 10; ++i) EXPECT_EQ(View->GetImageOriginalWidth(i), 20 + i) << i;
  TBitmap* Wrong = View->GetImageBitmap(0);
  ASSERT_NE(Wrong, nullptr);
  bool Blue = false;
  for (Integer y = 0; y < Wrong->GetHeight() && !Blue; ++y)
    for (Integer x = 0; x < Wrong->GetWidth() && !Blue; ++x)
      Blue = ztest::Pixel24(*Wrong, x, y) == RGB(0, 0, 255);
  EXPECT_TRUE(Blue);
  View->ReleaseBitmap(Wrong, false);
}

TEST_F(ThreadsThumbnailLoading, StoppingAndDestroyingWaitForHeldLoads) {
  THeldView* View = MakeView(400, 3);
  ShowAndPaint();
  PumpUntil([&] { return FReads.StartedCount() == 3; });
  View->StopLoading();
  EXPECT_EQ(View->GetRunningLoadCount(), 0);
  EXPECT_EQ(View->GetQueuedLoadCount(), 0);
  EXPECT_EQ(FReads.ActiveCount(), 0);
  EXPECT_EQ(FReads.Locked([&] { return FReads.Aborted.size(); }), 3u);
  for (Integer i = 0; i < 10; ++i) EXPECT_FALSE(View->IsImageLoaded(i)) << i;
  // The next paint queues again.
  View->Invalidate();
  PumpUntil([&] { return FReads.StartedCount() == 6; });
  // Destruction stops the held loads and leaves no worker behind.
  delete View;
  EXPECT_EQ(FReads.ActiveCount(), 0);
  EXPECT_EQ(FReads.Locked([&] { return FReads.Aborted.size(); }), 6u);
}

}  // namespace
