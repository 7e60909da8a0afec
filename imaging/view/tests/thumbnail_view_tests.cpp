// The thumbnail view: its image list and stores, the grid layout and hit
// testing, scrolling, painting with the placeholder, and loading by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_memory_mapped.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/tests/imaging_view_test_support.h"
#include "imaging/io/io_params.h"
#include "imaging/view/thumbnail_companion.h"
#include "imaging/view/thumbnail_view.h"
#include "platform/forms/forms.h"
#include "platform/forms/ui_test_kit.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/user/nonclient.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/filer.h"
#include "testing/form_descriptions.h"
#include "testing/golden.h"
#include "testing/temp_folder.h"

using namespace imaging;

namespace {

class ThumbnailViewTest : public viewtest::TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    FForm = MakeForm(600, 400);
  }
  void TearDown() override {
    FForm.reset();
    TViewFixture::TearDown();
  }
  TPictorMView* Place(Integer Width, Integer Height) {
    auto* View = PlaceView<TPictorMView>(FForm.get(), Width, Height);
    View->SetScrollBars(ssNone);
    return View;
  }
  // An image of one colour, Width x Height.
  static void Solid(TPxBitmap& B, Integer Width, Integer Height, TPxRGBTriple Color) {
    B.Allocate(Width, Height, pxpk24RGB);
    for (Integer y = 0; y < Height; ++y) {
      auto* P = reinterpret_cast<TPxRGBTriple*>(B.GetScanline(y));
      for (Integer x = 0; x < Width; ++x) P[x] = Color;
    }
  }
  // Appends images whose width tells them apart (10 + 10 x their number).
  static void AddNumbered(TPictorMView* View, Integer Count) {
    for (Integer i = 0; i < Count; ++i) {
      View->InsertImage(View->GetImageCount());
      TPxBitmap B;
      Solid(B, 10 + 10 * i, 20, TPxRGBTriple{Byte(40 * i), 90, 200});
      View->SetPxBitmap(View->GetImageCount() - 1, &B);
    }
  }
  static Integer WidthAt(TPictorMView* View, Integer Index) {
    return View->GetImageOriginalWidth(Index);
  }
  // The client painted into a bitmap.
  static void Paint(TPictorMView* View, TBitmap& Shot) {
    Shot.SetPixelFormat(pf24bit);
    Shot.SetWidth(View->GetClientWidth());
    Shot.SetHeight(View->GetClientHeight());
    View->PaintTo(Shot.GetCanvas());
  }
  std::string WritePng(const std::string& Leaf, Integer Width, Integer Height) {
    TPictorIO Writer(nullptr);
    viewtest::FillGradient(*Writer.GetPxBitmap(), Width, Height);
    const std::string Name = FFolder / Leaf;
    Writer.SaveToFilePNG(Name);
    EXPECT_FALSE(Writer.AbortFlag) << Leaf;
    return Name;
  }

  ztest::TTempFolder FFolder;
  std::unique_ptr<TForm> FForm;
};

TEST_F(ThumbnailViewTest, InsertingAndDeletingKeepTheSelectionOnItsImage) {
  TPictorMView* View = Place(300, 200);
  AddNumbered(View, 3);  // widths 10, 20, 30
  // Beyond the count appends, and the change record says where it went.
  View->InsertImage(99);
  EXPECT_EQ(View->GetImageCount(), 4);
  EXPECT_EQ(View->TakeLastChange(), 1);
  EXPECT_EQ(View->GetLastChangeIndex(), 3);
  EXPECT_EQ(View->TakeLastChange(), 0);
  EXPECT_FALSE(View->IsImageLoaded(3));

  // Out of range deletes do nothing, negative ones included.
  for (Integer Bad : {-1, -5, 4, 100}) EXPECT_FALSE(View->DeleteImage(Bad)) << Bad;
  EXPECT_EQ(View->GetImageCount(), 4);

  // The selected image stays selected when an image before it comes or goes.
  View->SetSelectedImage(2);
  View->InsertImage(0);
  EXPECT_EQ(View->GetSelectedImage(), 3);
  EXPECT_EQ(WidthAt(View, 3), 30);
  EXPECT_TRUE(View->DeleteImage(0));
  EXPECT_EQ(View->TakeLastChange(), 2);
  EXPECT_EQ(View->GetSelectedImage(), 2);
  EXPECT_EQ(WidthAt(View, 2), 30);
  ASSERT_NE(View->GetBitmap(), nullptr);
  EXPECT_EQ(View->GetBitmap()->GetWidth(), 30);

  // Deleting the selected last image selects the new last one.
  EXPECT_TRUE(View->DeleteImage(3));
  View->SetSelectedImage(2);
  EXPECT_TRUE(View->DeleteImage(2));
  EXPECT_EQ(View->GetSelectedImage(), 1);
  ASSERT_NE(View->GetBitmap(), nullptr);
  EXPECT_EQ(View->GetBitmap()->GetWidth(), 20);

  View->SetSelectedImage(-1);
  EXPECT_EQ(View->GetBitmap(), nullptr);
}

TEST_F(ThumbnailViewTest, ThumbnailsAreFittedToTheirBox) {
  struct TCase {
    TPxStoreType Store;
    bool Bilevel;
    Integer W, H;
    Integer StoredW, StoredH, Bits;
  };
  const TCase Cases[] = {
      {pxtThumb, false, 400, 200, 100, 50, 24},  // shrunk, proportions kept
      {pxtThumb, false, 50, 50, 100, 100, 24},   // enlarged to fill
      {pxtThumb, false, 1000, 3, 100, 1, 24},    // never below one pixel
      {pxtThumb, true, 200, 200, 100, 100, 24},  // 1-bit becomes grey
      {pxtNormal, false, 400, 200, 400, 200, 24},
      {pxtNormal, true, 64, 8, 64, 8, 1},
  };
  TPictorMView* View = Place(300, 200);
  for (const TCase& C : Cases) {
    View->StoreType = C.Store;
    View->InsertImage(0);
    TPxBitmap B;
    if (C.Bilevel) {
      B.Allocate(C.W, C.H, pxpk1Bit);
      // Alternate white and black columns: grey where shrunk.
      for (Integer y = 0; y < C.H; ++y)
        for (Integer x = 0; x < (C.W + 7) / 8; ++x) B.GetScanline(y)[x] = 0xAA;
    } else {
      Solid(B, C.W, C.H, TPxRGBTriple{10, 20, 30});
    }
    View->SetPxBitmap(0, &B);
    SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H));
    EXPECT_EQ(View->GetImageWidth(0), C.StoredW);
    EXPECT_EQ(View->GetImageHeight(0), C.StoredH);
    EXPECT_EQ(View->GetImageBitCount(0), C.Bits);
    EXPECT_EQ(View->GetImageOriginalWidth(0), C.W);
    EXPECT_EQ(View->GetImageOriginalHeight(0), C.H);
    if (C.Bilevel && C.Store == pxtThumb) {
      TBitmap* Shown = View->GetImageBitmap(0);
      ASSERT_NE(Shown, nullptr);
      TColor Mid = ztest::Pixel24(*Shown, 50, 50);
      EXPECT_EQ(GetRValue(Mid), GetGValue(Mid));
      EXPECT_EQ(GetGValue(Mid), GetBValue(Mid));
      EXPECT_NEAR(GetRValue(Mid), 128, 2);
      View->ReleaseBitmap(Shown, false);
    }
  }
}

TEST_F(ThumbnailViewTest, IndexesOutsideTheListAreIgnored) {
  TPictorMView* View = Place(300, 200);
  AddNumbered(View, 2);
  TPxBitmap B;
  Solid(B, 7, 7, TPxRGBTriple{1, 2, 3});
  for (Integer Bad : {-1, 2, 50}) {
    View->SetPxBitmap(Bad, &B);
    View->SetImageDelayTime(Bad, 500);
    View->SetImageOriginalWidth(Bad, 9);
    View->SetImageOriginalHeight(Bad, 9);
    EXPECT_EQ(View->GetImageRow(Bad), 0);
    EXPECT_EQ(View->GetImageCol(Bad), 0);
    EXPECT_EQ(View->GetImageBitmap(Bad), nullptr);
    EXPECT_EQ(View->GetImageText(Bad, 0), nullptr);
  }
  EXPECT_EQ(View->GetImageCount(), 2);
  EXPECT_EQ(WidthAt(View, 0), 10);
  EXPECT_EQ(WidthAt(View, 1), 20);
  View->SetImageOriginalWidth(1, 640);
  EXPECT_EQ(WidthAt(View, 1), 640);
}

TEST_F(ThumbnailViewTest, TheGridWidthPlacesCells) {
  struct TCase {
    Integer GridWidth, ClientWidth, Images;
    std::vector<Integer> Xs, Ys;
    Integer TotalWidth;
  };
  const TCase Cases[] = {
      {0, 300, 5, {4, 108, 212, 316, 420}, {4, 4, 4, 4, 4}, 524},
      {-1, 300, 5, {4, 108, 4, 108, 4}, {4, 4, 108, 108, 212}, 212},
      {-1, 420, 4, {4, 108, 212, 316}, {4, 4, 4, 4}, 420},
      {-1, 80, 3, {4, 108, 212}, {4, 4, 4}, 316},  // too narrow for a column: one row
      {3, 300, 5, {4, 108, 212, 4, 108}, {4, 4, 4, 108, 108}, 316},
  };
  for (const TCase& C : Cases) {
    TPictorMView* View = Place(C.ClientWidth, 150);
    View->SetGridWidth(C.GridWidth);
    for (Integer i = 0; i < C.Images; ++i) View->InsertImage(i);
    SCOPED_TRACE(std::to_string(C.GridWidth) + " over " + std::to_string(C.ClientWidth));
    for (Integer i = 0; i < C.Images; ++i) {
      EXPECT_EQ(View->GetImageX(i), C.Xs[size_t(i)]) << i;
      EXPECT_EQ(View->GetImageY(i), C.Ys[size_t(i)]) << i;
    }
    EXPECT_EQ(View->GetLayoutWidth(), C.TotalWidth);
    delete View;
  }
}

TEST_F(ThumbnailViewTest, HitTestingFindsCellsAndMissesGaps) {
  TPictorMView* View = Place(300, 180);
  View->SetGridWidth(2);
  for (Integer i = 0; i < 3; ++i) View->InsertImage(i);
  struct TCase {
    Integer X, Y, Index, Visibility;
  } const Cases[] = {
      {4, 4, 0, 2},       {103, 103, 0, 2},
      {103, 105, -1, 0}, {105, 50, -1, 0},  // the gap between columns
      {110, 50, 1, 2},    {50, 2, -1, 0},   {50, 150, 2, 1},   // row 2 crosses the bottom
      {150, 150, -1, 0},  // past the last image
      {-3, 50, -1, 0},    {50, -8, -1, 0},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(View->ImageAtPos(C.X, C.Y), C.Index) << C.X << "," << C.Y;
    if (C.Index >= 0) EXPECT_EQ(View->ImageVisibility(C.Index), C.Visibility) << C.Index;
  }
  EXPECT_EQ(View->ImageVisibility(3), 0);
  EXPECT_EQ(View->ImageVisibility(-1), 0);
}

TEST_F(ThumbnailViewTest, TheWheelAndTheScrollBarsMoveByCells) {
  TPictorMView* View = Place(300, 150);
  View->SetGridWidth(2);
  for (Integer i = 0; i < 8; ++i) View->InsertImage(i);  // 4 rows: layout height 420
  ASSERT_EQ(View->GetLayoutHeight(), 420);
  HWND Wnd = View->GetHandle();
  struct TStep {
    UINT Msg;
    Integer Code;
    Integer Y;
  } const Steps[] = {
      {WM_VSCROLL, SB_LINEDOWN, 104}, {WM_VSCROLL, SB_PAGEDOWN, 254},
      {WM_VSCROLL, SB_LINEDOWN, 270},  // clamped to the layout
      {WM_VSCROLL, SB_LINEUP, 166},   {WM_VSCROLL, SB_TOP, 0},
      {WM_VSCROLL, SB_BOTTOM, 270},   {WM_VSCROLL, SB_PAGEUP, 120},
  };
  for (const TStep& S : Steps) {
    SendMessage(Wnd, S.Msg, WPARAM(S.Code), 0);
    EXPECT_EQ(View->GetViewY(), S.Y) << S.Code;
  }
  // A notch away from the user scrolls up one row, toward the user down.
  FForm->Show();
  View->SetFocus();
  TUITest::MouseWheel(View, 50, 50, 1);
  EXPECT_EQ(View->GetViewY(), 16);
  TUITest::MouseWheel(View, 50, 50, -1);
  EXPECT_EQ(View->GetViewY(), 120);
  EXPECT_EQ(View->ImageAtPos(10, 0), 2);
}

TEST_F(ThumbnailViewTest, UpdateDropsDisplayCopiesAndPaintMakesEachOnce) {
  TPictorMView* View = Place(540, 120);
  AddNumbered(View, 5);
  TBitmap Shot;
  Paint(View, Shot);
  EXPECT_EQ(View->GetDisplayCopiesMade(), 5);
  Paint(View, Shot);
  EXPECT_EQ(View->GetDisplayCopiesMade(), 5);
  View->Update();
  for (Integer i = 0; i < 5; ++i) EXPECT_FALSE(View->HasDisplayItem(i));
  Paint(View, Shot);
  EXPECT_EQ(View->GetDisplayCopiesMade(), 10);
  // The copy shows the image scaled into its cell, centred.
  EXPECT_EQ(ztest::Pixel24(Shot, 54, 54), RGB(200, 90, 0));
}

TEST_F(ThumbnailViewTest, SingleModeDrawsOnlyThePlayImageAtTheOrigin) {
  TPictorMView* View = Place(100, 100);
  View->SetBackground(clBlack);
  View->ThumbnailsBackground = clBlack;
  View->StoreType = pxtThumb;
  for (Integer i = 0; i < 3; ++i) {
    View->InsertImage(i);
    TPxBitmap B;
    Solid(B, 100, 100, TPxRGBTriple{Byte(50 * (i + 1)), 0, 0});
    View->SetPxBitmap(i, &B);
  }
  View->SetDisplayMode(mdSingle);
  for (Integer i = 0; i < 3; ++i) EXPECT_EQ(View->GetImageX(i) + View->GetImageY(i), 0);
  View->PlayIndex = 1;
  TBitmap Shot;
  Paint(View, Shot);
  EXPECT_EQ(View->GetDisplayCopiesMade(), 1);
  EXPECT_EQ(ztest::Pixel24(Shot, 50, 50), RGB(0, 0, 100));
}

TEST_F(ThumbnailViewTest, UnreadableFilesShowThePlaceholderOrAreRemoved) {
  // Ten files of which three are cut short.
  std::vector<std::string> Names;
  for (Integer i = 0; i < 10; ++i) {
    std::string Name = WritePng("p" + std::to_string(i) + ".png", 20 + i, 15);
    if (i == 0 || i == 4 || i == 9) {
      const std::string Png = ztest::ReadFile(Name);
      ztest::WriteFile(Name, Png.substr(0, Png.size() / 3));
    }
    Names.push_back(Name);
  }
  for (bool Remove : {false, true}) {
    TPictorMView* View = Place(560, 400);
    View->SetGridWidth(-1);
    View->ThreadPoolSize = 0;
    View->SetRemoveCorrupted(Remove);
    for (Integer i = 0; i < 10; ++i) {
      View->InsertImage(i);
      View->SetImageFileName(i, Names[size_t(i)]);
    }
    TBitmap Shot;
    Paint(View, Shot);
    SCOPED_TRACE(Remove ? "removing" : "keeping");
    if (!Remove) {
      EXPECT_EQ(View->GetImageCount(), 10);
      // The placeholder is white with a blue question mark.
      TBitmap* Wrong = View->GetImageBitmap(4);
      ASSERT_NE(Wrong, nullptr);
      bool Blue = false;
      for (Integer y = 0; y < Wrong->GetHeight(); ++y)
        for (Integer x = 0; x < Wrong->GetWidth(); ++x)
          Blue = Blue || ztest::Pixel24(*Wrong, x, y) == RGB(0, 0, 255);
      EXPECT_TRUE(Blue);
      Integer White = 0;
      for (Integer y = 0; y < Wrong->GetHeight(); ++y)
        for (Integer x = 0; x < Wrong->GetWidth(); ++x)
          White += ztest::Pixel24(*Wrong, x, y) == clWhite;
      EXPECT_GT(White, 100 * 100 / 4);
      View->ReleaseBitmap(Wrong, false);
    } else {
      ASSERT_EQ(View->GetImageCount(), 7);
      const Integer Kept[] = {1, 2, 3, 5, 6, 7, 8};
      for (Integer i = 0; i < 7; ++i) {
        EXPECT_EQ(View->GetImageFileName(i), Names[size_t(Kept[i])]);
        EXPECT_EQ(View->GetImageOriginalWidth(i), 20 + Kept[i]);
      }
      // The list shrank during paint; the next paint draws what is left.
      Paint(View, Shot);
      EXPECT_EQ(View->GetImageCount(), 7);
    }
    delete View;
  }
}

TEST_F(ThumbnailViewTest, AFailedLoadIsNotTriedAgainOnEveryPaint) {
  TPictorMView* View = Place(300, 120);
  View->ThreadPoolSize = 0;
  Integer Requests = 0;
  View->OnImageIDRequest = [&](TObject*, Integer, TBitmap*& Bitmap) {
    ++Requests;
    Bitmap = nullptr;
  };
  View->InsertImage(0);
  View->SetImageID(0, 7);
  // An empty picture given by the owner is a failed store, not an image.
  View->InsertImage(1);
  TPxBitmap Empty;
  View->SetPxBitmap(1, &Empty);
  TBitmap Shot;
  for (Integer i = 0; i < 3; ++i) Paint(View, Shot);
  EXPECT_EQ(Requests, 1);
  EXPECT_EQ(View->GetImageCount(), 2);
  EXPECT_EQ(View->GetImageWidth(0), View->GetThumbWidth());  // the placeholder
  EXPECT_EQ(View->GetImageBitmap(1), nullptr);
  // A new picture clears the failure.
  TPxBitmap B;
  Solid(B, 8, 8, TPxRGBTriple{5, 5, 5});
  View->SetPxBitmap(1, &B);
  EXPECT_EQ(View->GetImageOriginalWidth(1), 8);
}

TEST_F(ThumbnailViewTest, AStoreWithoutRoomShowsThePlaceholderAndAsksOnce) {
  // A store whose backing file cannot be made has no room for anything.
  struct TTempFolderGuard {
    std::string Saved = GetPxTempFolder();
    ~TTempFolderGuard() { SetPxTempFolder(Saved); }
  } Restore;
  const std::string Blocker = FFolder / "not-a-folder";
  ztest::WriteFile(Blocker, "x");
  SetPxTempFolder(Blocker + "/store");
  TPictorMView* View = Place(300, 120);
  View->SetBackground(clBlack);
  View->ThumbnailsBackground = clBlack;
  View->ThreadPoolSize = 0;
  Integer Requests = 0;
  View->OnImageIDRequest = [&](TObject*, Integer, TBitmap*& Bitmap) {
    ++Requests;
    static TBitmap Given;
    Given.SetPixelFormat(pf24bit);
    Given.SetSize(30, 30);
    Bitmap = &Given;
  };
  View->InsertImage(0);
  View->SetImageID(0, 3);
  View->InsertImage(1);
  TPxBitmap B;
  Solid(B, 40, 40, TPxRGBTriple{0, 200, 0});
  View->SetPxBitmap(1, &B);
  EXPECT_FALSE(View->IsImageLoaded(1));
  TBitmap Shot;
  for (Integer i = 0; i < 3; ++i) Paint(View, Shot);
  EXPECT_EQ(Requests, 1);
  for (Integer i = 0; i < 2; ++i) {
    EXPECT_FALSE(View->IsImageLoaded(i)) << i;
    // The cell shows the white placeholder with its blue mark.
    Integer Blue = 0, White = 0;
    const Integer L = View->GetImageX(i);
    for (Integer y = 4; y < 104; ++y)
      for (Integer x = L; x < L + 100; ++x) {
        Blue += ztest::Pixel24(Shot, x, y) == RGB(0, 0, 255);
        White += ztest::Pixel24(Shot, x, y) == clWhite;
      }
    EXPECT_GT(Blue, 0) << i;
    EXPECT_GT(White, 100 * 100 / 4) << i;
  }
}

TEST_F(ThumbnailViewTest, PublishedPropertiesTravelInADescription) {
  auto* Host = new TForm(nullptr);
  Host->SetName("Host");
  auto* View = new TPictorMView(Host);
  View->SetName("Thumbs");
  View->SetParent(Host);
  View->SetThumbWidth(64);
  View->SetGridWidth(-1);
  View->SetDisplayMode(mdSingle);
  View->StoreType = pxtThumb;
  View->TransitionEffect = pxttRandomBoxes;
  View->ThreadPoolSize = 2;
  View->SetWallPaperStyle(pxwoTile);
  auto* MIO = new TPictorMIO(Host);
  MIO->SetName("Companion");
  MIO->SetAttachedMView(View);
  MIO->AutoAdjustDPI = true;
  MIO->MsgLanguage = msGerman;
  const std::string Text = ztest::DescriptionText(Host);
  for (const char* Expected :
       {"ThumbWidth = 64", "GridWidth = -1", "DisplayMode = mdSingle", "StoreType = pxtThumb",
        "TransitionEffect = pxttRandomBoxes", "ThreadPoolSize = 2", "WallPaperStyle = pxwoTile",
        "AttachedMView = Thumbs", "AutoAdjustDPI = True", "MsgLanguage = msGerman"})
    EXPECT_NE(Text.find(Expected), std::string::npos) << Expected;
  for (const char* Default : {"ThumbHeight", "HorizBorder", "SelectionColor", "SelectionStyle"})
    EXPECT_EQ(Text.find(Default), std::string::npos) << "defaults are not written: " << Default;

  TMemoryStream Stored;
  WriteComponentToStream(&Stored, Host);
  Stored.SetPosition(0);
  auto* Copy = new TForm(nullptr);
  ReadComponentFromStream(&Stored, Copy);
  auto* Read = dynamic_cast<TPictorMView*>(Copy->FindComponent("Thumbs"));
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->GetThumbWidth(), 64);
  EXPECT_EQ(Read->GetDisplayMode(), mdSingle);
  EXPECT_EQ(Read->TransitionEffect, pxttRandomBoxes);
  EXPECT_EQ(Read->ThreadPoolSize, 2);
  auto* ReadMIO = dynamic_cast<TPictorMIO*>(Copy->FindComponent("Companion"));
  ASSERT_NE(ReadMIO, nullptr);
  EXPECT_EQ(ReadMIO->GetAttachedMView(), Read);
  EXPECT_TRUE(ReadMIO->AutoAdjustDPI);
  EXPECT_EQ(ztest::DescriptionText(Copy), Text);
  delete Copy;
  delete Host;
}

TEST_F(ThumbnailViewTest, PaintedGridWithCaptionsFramesAndPlaceholder) {
  ztest::TDisplayGuard Display;
  Display.UseFixedMetricFonts();
  TPictorMView* View = Place(540, 240);
  View->SetBackground(RGB(60, 70, 80));
  View->SetGridWidth(3);
  View->StoreType = pxtThumb;
  View->ThreadPoolSize = 0;
  for (Integer i = 0; i < 4; ++i) {
    View->InsertImage(i);
    TPxBitmap B;
    viewtest::FillGradient(B, 60 + 30 * i, 80 - 10 * i);
    View->SetPxBitmap(i, &B);
  }
  View->InsertImage(4);
  View->SetImageFileName(4, FFolder / "missing.png");
  View->GetImageText(0, 0)->Text = "top";
  View->GetImageText(1, 1)->Text = "band";
  View->GetImageText(2, 2)->Text = "gap";
  View->GetImageText(3, 0)->Text = "a caption far wider than its cell";
  View->SetThumbnailsBorderWidth(1);
  View->SetThumbnailsBorderColor(RGB(255, 255, 0));
  View->SetSelectedImage(1);
  TBitmap Unfocused;
  Paint(View, Unfocused);
  ztest::ExpectMatchesGolden(Unfocused.GetHandle(), "golden/thumbnails_grid.png");
  FForm->Show();
  View->SetFocus();
  TBitmap Focused;
  Paint(View, Focused);
  ztest::ExpectMatchesGolden(Focused.GetHandle(), "golden/thumbnails_grid_focused.png");
}

}  // namespace

namespace {

using ThumbnailCompanionTest = ThumbnailViewTest;

std::vector<Integer> Numbers(TPictorMIO* MIO) {
  std::vector<Integer> Result;
  for (Integer i = 0; i < MIO->GetParamsCount(); ++i) {
    EXPECT_EQ(MIO->GetParams(i)->GifImageIndex, MIO->GetParams(i)->TiffImageIndex);
    Result.push_back(MIO->GetParams(i)->TiffImageIndex);
  }
  return Result;
}

TEST_F(ThumbnailCompanionTest, KeepsOneNumberedEntryPerImage) {
  TPictorMView* View = Place(300, 200);
  for (Integer i = 0; i < 3; ++i) View->InsertImage(i);
  TPictorMIO* MIO = View->GetMIO();
  EXPECT_EQ(Numbers(MIO), (std::vector<Integer>{0, 1, 2}));
  // Entries are told apart by their width.
  for (Integer i = 0; i < 3; ++i) MIO->GetParams(i)->Width = 100 + i;
  View->InsertImage(1);
  EXPECT_EQ(Numbers(MIO), (std::vector<Integer>{0, 1, 2, 3}));
  EXPECT_EQ(MIO->GetParams(1)->Width, 101);  // a copy of the entry it displaced
  EXPECT_EQ(MIO->GetParams(2)->Width, 101);
  View->InsertImage(50);
  EXPECT_EQ(MIO->GetParams(4)->Width, 102);  // appending copies the last
  EXPECT_TRUE(View->DeleteImage(0));
  EXPECT_EQ(Numbers(MIO), (std::vector<Integer>{0, 1, 2, 3}));
  EXPECT_EQ(MIO->GetParams(0)->Width, 101);
  EXPECT_EQ(MIO->GetParams(-1), nullptr);
  EXPECT_EQ(MIO->GetParams(4), nullptr);
}

TEST_F(ThumbnailCompanionTest, ForgetsAViewThatGoesAndLeavesOneItLeaves) {
  TPictorMView* View = Place(300, 200);
  auto MIO = std::make_unique<TPictorMIO>(nullptr);
  MIO->SetAttachedMView(View);
  EXPECT_EQ(View->GetChangeListenerCount(), 1);
  MIO.reset();
  EXPECT_EQ(View->GetChangeListenerCount(), 0);
  MIO = std::make_unique<TPictorMIO>(nullptr);
  MIO->SetAttachedMView(View);
  delete View;
  EXPECT_EQ(MIO->GetAttachedMView(), nullptr);
  MIO->SetAttachedMView(nullptr);
}

TEST_F(ThumbnailCompanionTest, AcquiredBitmapsAreAppendedWithSquarePixels) {
  TPictorMView* View = Place(300, 200);
  View->InsertImage(0);
  TPictorMIO* MIO = View->GetMIO();
  MIO->GetParams(0)->DpiX = 100;
  MIO->GetParams(0)->DpiY = 200;
  MIO->GetParams(0)->Width = 200;
  MIO->GetParams(0)->Height = 100;
  MIO->AutoAdjustDPI = true;
  TPxBitmap Scan;
  Solid(Scan, 200, 100, TPxRGBTriple{9, 8, 7});
  TIOParamsVals* Params = nullptr;
  // The counter asks for position 0; the new image's entry copies entry 0.
  MIO->AcquireBitmap(&Scan, Params);
  ASSERT_EQ(Params, MIO->GetParams(0));
  EXPECT_EQ(View->GetImageWidth(0), 200);
  EXPECT_EQ(View->GetImageHeight(0), 50);
  EXPECT_EQ(Params->DpiX, 100);
  EXPECT_EQ(Params->DpiY, 100);
  EXPECT_EQ(View->GetImageDelayTime(0), 100);
  EXPECT_EQ(Scan.GetHeight(), 100);  // the caller's bitmap is untouched

  // Extreme ratios never give an empty side; square pixels need no copy.
  struct TCase {
    Integer W, H, DpiX, DpiY, NewW, NewH;
  } const Cases[] = {{300, 2, 1, 1000, 300, 1}, {2, 300, 1000, 1, 1, 300},
                     {40, 30, 72, 144, 40, 15}};
  for (const TCase& C : Cases) {
    TIOParamsVals P;
    P.Width = C.W;
    P.Height = C.H;
    P.DpiX = C.DpiX;
    P.DpiY = C.DpiY;
    TPxBitmap B;
    Solid(B, C.W, C.H, TPxRGBTriple{1, 1, 1});
    auto R = AdjustDPIBitmap(&B, &P, C.W == 40);
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->GetWidth(), C.NewW);
    EXPECT_EQ(R->GetHeight(), C.NewH);
  }
  TIOParamsVals Square;
  Square.DpiX = Square.DpiY = 96;
  EXPECT_EQ(AdjustDPIBitmap(&Scan, &Square, false), nullptr);
}

}  // namespace
