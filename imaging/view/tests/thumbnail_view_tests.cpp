// The thumbnail view: its image list and stores, the grid layout and hit
// testing, scrolling, painting with the placeholder, and loading by name.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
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
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/clock.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "platform/user/queue.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/filer.h"
#include "testing/form_descriptions.h"
#include "testing/golden.h"
#include "testing/temp_folder.h"
#include "testing/ui/ui_test_kit.h"

using namespace imaging;

namespace {

// Fixture for the view tests: a 600 x 400 form to place views on and a temporary folder for
// written files.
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
  // Scroll bars are turned off, so scrolling in these tests comes only from scroll messages, keys,
  // the wheel and SetViewOrigin.
  TPictorMView* Place(Integer Width, Integer Height) {
    auto* View = PlaceView<TPictorMView>(FForm.get(), Width, Height);
    View->SetScrollBars(ssNone);
    return View;
  }
  // An image of one colour, Width x Height.
  static void Solid(TPxBitmap& B, Integer Width, Integer Height, TPxRGBTriple Color) {
    // Allocates 24-bit RGB and writes Color to every pixel row by row; each scanline is read as an
    // array of Width triples.
    B.Allocate(Width, Height, pxpk24RGB);
    for (Integer y = 0; y < Height; ++y) {
      auto* P = reinterpret_cast<TPxRGBTriple*>(B.GetScanline(y));
      for (Integer x = 0; x < Width; ++x) P[x] = Color;
    }
  }
  // Appends images whose width tells them apart (10 + 10 x their number).
  static void AddNumbered(TPictorMView* View, Integer Count) {
    // Each image is appended at the current count, so earlier images never shift. Image i is 10 +
    // 10 x i wide and 20 high: the third one (i = 2) is 30 wide, and its triple's first byte is 40
    // x i.
    for (Integer i = 0; i < Count; ++i) {
      View->InsertImage(View->GetImageCount());
      TPxBitmap B;
      Solid(B, 10 + 10 * i, 20, TPxRGBTriple{Byte(40 * i), 90, 200});
      View->SetPxBitmap(View->GetImageCount() - 1, &B);
    }
  }
  // The original width is what the image was given, whatever size the store keeps, so it
  // identifies an image after inserts and deletes.
  static Integer WidthAt(TPictorMView* View, Integer Index) {
    return View->GetImageOriginalWidth(Index);
  }
  // The client painted into a bitmap.
  static void Paint(TPictorMView* View, TBitmap& Shot) {
    // The shot is 24-bit so ztest::Pixel24 can read it. It takes the client's size, so a shot's
    // coordinates are client coordinates.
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
    // EXPECT rather than ASSERT because the helper returns a value: a failed save is reported and
    // the name is still returned.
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
  // TakeLastChange returns the pending change and clears it, so asking again gives 0.
  EXPECT_EQ(View->TakeLastChange(), 1);
  EXPECT_EQ(View->GetLastChangeIndex(), 3);
  EXPECT_EQ(View->TakeLastChange(), 0);
  // An image inserted without a picture is not loaded.
  EXPECT_FALSE(View->IsImageLoaded(3));

  // Out of range deletes do nothing, negative ones included.
  for (Integer Bad : {-1, -5, 4, 100}) EXPECT_FALSE(View->DeleteImage(Bad)) << Bad;
  EXPECT_EQ(View->GetImageCount(), 4);

  // The selected image stays selected when an image before it comes or goes.
  View->SetSelectedImage(2);
  // Inserting at 0 moves the selected index from 2 to 3. Its width, 30, shows it is the same
  // image.
  View->InsertImage(0);
  EXPECT_EQ(View->GetSelectedImage(), 3);
  EXPECT_EQ(WidthAt(View, 3), 30);
  EXPECT_TRUE(View->DeleteImage(0));
  EXPECT_EQ(View->TakeLastChange(), 2);
  EXPECT_EQ(View->GetSelectedImage(), 2);
  EXPECT_EQ(WidthAt(View, 2), 30);
  // GetBitmap follows the selected image, so its width matches the selection's.
  ASSERT_NE(View->GetBitmap(), nullptr);
  EXPECT_EQ(View->GetBitmap()->GetWidth(), 30);

  // Deleting the selected last image selects the new last one.
  EXPECT_TRUE(View->DeleteImage(3));
  // After the empty image is deleted, the list is 10, 20 and 30 wide. Deleting the selected last
  // image (index 2) moves the selection to index 1, which is 20 wide.
  View->SetSelectedImage(2);
  EXPECT_TRUE(View->DeleteImage(2));
  EXPECT_EQ(View->GetSelectedImage(), 1);
  ASSERT_NE(View->GetBitmap(), nullptr);
  EXPECT_EQ(View->GetBitmap()->GetWidth(), 20);

  // Selecting -1 leaves no selection, and GetBitmap then gives null.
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
  // The thumbnail box is 100 x 100. 400 x 200 scales by a quarter to 100 x 50, 50 x 50 doubles,
  // and 1000 x 3 scales to 100 x 0.3, which is kept at one row. Normal stores keep the size and
  // the bit depth, a 1-bit picture included.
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
    // Each case inserts a new image at 0 and fills it, so earlier cases' images move down and only
    // index 0 is checked.
    View->InsertImage(0);
    TPxBitmap B;
    if (C.Bilevel) {
      // At one bit per pixel, a row of 200 pixels takes (200 + 7) / 8 = 25 bytes.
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
      // With half the columns set and averaged in the shrink, each channel is a mid grey near 128.
      EXPECT_NEAR(GetRValue(Mid), 128, 2);
      // ReleaseBitmap hands back the bitmap that GetImageBitmap gave out; the same pairing follows
      // every GetImageBitmap below.
      View->ReleaseBitmap(Shown, false);
    }
  }
}

TEST_F(ThumbnailViewTest, IndexesOutsideTheListAreIgnored) {
  TPictorMView* View = Place(300, 200);
  AddNumbered(View, 2);
  TPxBitmap B;
  Solid(B, 7, 7, TPxRGBTriple{1, 2, 3});
  // -1 and the count, 2, bound the list on either side, and 50 is far past it. Setters must change
  // nothing, and getters give 0 or null.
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
  // An in-range setter still works, so the calls above were ignored for their index alone.
  View->SetImageOriginalWidth(1, 640);
  EXPECT_EQ(WidthAt(View, 1), 640);
}

TEST_F(ThumbnailViewTest, TheGridWidthPlacesCells) {
  struct TCase {
    Integer GridWidth, ClientWidth, Images;
    std::vector<Integer> Xs, Ys;
    Integer TotalWidth;
  };
  // Cells are 100 wide with a 4-pixel border: a pitch of 104, starting at x = 4. Grid width 0 puts
  // every image in one row (5 images: 4 + 5 x 104 = 524). -1 fits as many columns as the client
  // holds: 300 holds 2, as 4 + 3 x 104 = 316 is too wide, and 420 holds exactly 4. A positive
  // width fixes the columns.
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
    // Each case gets its own view, deleted before the next one is placed.
    delete View;
  }
}

TEST_F(ThumbnailViewTest, HitTestingFindsCellsAndMissesGaps) {
  TPictorMView* View = Place(300, 180);
  View->SetGridWidth(2);
  for (Integer i = 0; i < 3; ++i) View->InsertImage(i);
  // With two columns at a pitch of 104, image 0 covers 4..103 both ways. Column 1 starts at x =
  // 108 and row 1 at y = 108, so 104..107 is gap. Visibility is 2 for a cell fully inside the
  // 180-high client and 1 for row 1, which spans 108..207.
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
    if (C.Index >= 0) {
      EXPECT_EQ(View->ImageVisibility(C.Index), C.Visibility) << C.Index;
    }
  }
  // Indexes with no image, past the end or negative, report 0.
  EXPECT_EQ(View->ImageVisibility(3), 0);
  EXPECT_EQ(View->ImageVisibility(-1), 0);
}

// Borders as negative as the thumbnails are large, in whatever order the
// properties come, leave a cell's pitch at one pixel: the grid, hit
// testing and scrolling divide by it.
TEST_F(ThumbnailViewTest, ACellsPitchStaysAtLeastOnePixel) {
  // The thumbnail is 100 and the default border 4. A border of -100 is raised to -99, leaving a
  // pitch of 100 - 99 = 1. Narrowing the thumbnail to 20 under a -50 border raises it to 51, for
  // the same pitch of 1.
  struct TCase {
    const char* Name;
    std::function<void(TPictorMView*)> Set;
    Integer ThumbWidth, HorizBorder, ThumbHeight, VertBorder;
  } const Cases[] = {
      {"a border as wide as the thumbnail", [](TPictorMView* V) { V->SetHorizBorder(-100); }, 100, -99, 100, 4},
      {"a border as high as the thumbnail", [](TPictorMView* V) { V->SetVertBorder(-100); }, 100, 4, 100, -99},
      {"borders at the smallest integer",
       [](TPictorMView* V) {
         V->SetHorizBorder(INT_MIN);
         V->SetVertBorder(INT_MIN);
       },
       100, -99, 100, -99},
      {"a thumbnail narrowed past its border",
       [](TPictorMView* V) {
         V->SetHorizBorder(-50);
         V->SetThumbWidth(20);
       },
       51, -50, 100, 4},
      {"a thumbnail lowered past its border",
       [](TPictorMView* V) {
         V->SetVertBorder(-50);
         V->SetThumbHeight(0);
       },
       100, 4, 51, -50},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPictorMView* View = Place(300, 150);
    View->SetGridWidth(-1);
    for (Integer i = 0; i < 3; ++i) View->InsertImage(i);
    C.Set(View);
    EXPECT_EQ(View->GetThumbWidth(), C.ThumbWidth);
    EXPECT_EQ(View->GetHorizBorder(), C.HorizBorder);
    EXPECT_EQ(View->GetThumbHeight(), C.ThumbHeight);
    EXPECT_EQ(View->GetVertBorder(), C.VertBorder);
    // The column count must not go negative.
    EXPECT_GE(View->GetGridColumns(), 0);
    // Nothing below is checked; the hit tests, the line of scrolling each way and the paint all
    // use the pitch and only have to return.
    for (const TPoint P : {TPoint{0, 0}, TPoint{1, 1}, TPoint{150, 75}}) View->ImageAtPos(P.X, P.Y);
    SendMessage(View->GetHandle(), WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessage(View->GetHandle(), WM_HSCROLL, SB_LINEDOWN, 0);
    TBitmap Shot;
    Paint(View, Shot);
    delete View;
  }
}

TEST_F(ThumbnailViewTest, TheWheelAndTheScrollBarsMoveByCells) {
  TPictorMView* View = Place(300, 150);
  View->SetGridWidth(2);
  for (Integer i = 0; i < 8; ++i) View->InsertImage(i);  // 4 rows: layout height 420
  ASSERT_EQ(View->GetLayoutHeight(), 420);
  HWND Wnd = View->GetHandle();
  // The client is 150 high, so the view can scroll 420 - 150 = 270. A line is one row, 104, and a
  // page is the client's height, 150. So 104 + 150 = 254, then 254 + 104 = 358 is clamped to 270,
  // 270 - 104 = 166, and a page up from the bottom gives 270 - 150 = 120.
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
  // One notch moves one row: 120 - 104 = 16, then back to 120.
  TUITest::MouseWheel(View, 50, 50, 1);
  EXPECT_EQ(View->GetViewY(), 16);
  TUITest::MouseWheel(View, 50, 50, -1);
  EXPECT_EQ(View->GetViewY(), 120);
  // At y = 120 the top edge lies in row 1 (108..211), whose first cell is image 2.
  EXPECT_EQ(View->ImageAtPos(10, 0), 2);
}

TEST_F(ThumbnailViewTest, UpdateDropsDisplayCopiesAndPaintMakesEachOnce) {
  TPictorMView* View = Place(540, 120);
  AddNumbered(View, 5);
  TBitmap Shot;
  // The first paint makes one display copy per shown image; the second reuses them, so the count
  // stays 5.
  Paint(View, Shot);
  EXPECT_EQ(View->GetDisplayCopiesMade(), 5);
  Paint(View, Shot);
  EXPECT_EQ(View->GetDisplayCopiesMade(), 5);
  View->Update();
  for (Integer i = 0; i < 5; ++i) EXPECT_FALSE(View->HasDisplayItem(i));
  // After Update the paint makes five copies again, bringing the running total to 10. (54, 54) is
  // the middle of cell 0, which spans 4..103. Image 0's triple {0, 90, 200} reads back as RGB(200,
  // 90, 0), so the triple's first byte is blue.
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
  // Image i is solid with a first byte of 50 x (i + 1), on a black background.
  for (Integer i = 0; i < 3; ++i) {
    View->InsertImage(i);
    TPxBitmap B;
    Solid(B, 100, 100, TPxRGBTriple{Byte(50 * (i + 1)), 0, 0});
    View->SetPxBitmap(i, &B);
  }
  // In single mode every image is placed at the origin, so X + Y is 0 for each.
  View->SetDisplayMode(mdSingle);
  for (Integer i = 0; i < 3; ++i) EXPECT_EQ(View->GetImageX(i) + View->GetImageY(i), 0);
  // Only PlayIndex is drawn, making one display copy. Image 1's first byte, 100, is blue, read
  // back as RGB(0, 0, 100).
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
    // Files 0, 4 and 9 keep only their first third, so reading them fails.
    if (i == 0 || i == 4 || i == 9) {
      const std::string Png = ztest::ReadFile(Name);
      ztest::WriteFile(Name, Png.substr(0, Png.size() / 3));
    }
    Names.push_back(Name);
  }
  for (bool Remove : {false, true}) {
    TPictorMView* View = Place(560, 400);
    View->SetGridWidth(-1);
    // With no pool, the paint loads the shown images itself, so every result is there when Paint
    // returns. Grid width -1 on 560 fits five columns (4 + 5 x 104 = 524), giving two rows, all
    // within the 400-pixel height.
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
      // Removing drops the three unreadable images during the paint. The others keep their order,
      // and their widths, 20 + file number, show which files they are.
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
    // Each pass places a fresh view, so the keeping pass leaves nothing behind for the removing
    // one.
    delete View;
  }
}

TEST_F(ThumbnailViewTest, AFailedLoadIsNotTriedAgainOnEveryPaint) {
  TPictorMView* View = Place(300, 120);
  View->ThreadPoolSize = 0;
  Integer Requests = 0;
  // The handler counts requests and gives back no bitmap, which is a failed load for image 0.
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
  // Three paints bring one request: the failure is remembered.
  for (Integer i = 0; i < 3; ++i) Paint(View, Shot);
  EXPECT_EQ(Requests, 1);
  EXPECT_EQ(View->GetImageCount(), 2);
  EXPECT_EQ(View->GetImageWidth(0), View->GetThumbWidth());  // the placeholder
  EXPECT_EQ(View->GetImageBitmap(1), nullptr);
  // A new picture clears the failure.
  TPxBitmap B;
  Solid(B, 8, 8, TPxRGBTriple{5, 5, 5});
  // Giving the image a new picture replaces the failed store.
  View->SetPxBitmap(1, &B);
  EXPECT_EQ(View->GetImageOriginalWidth(1), 8);
}

TEST_F(ThumbnailViewTest, AStoreWithoutRoomShowsThePlaceholderAndAsksOnce) {
  // A store whose backing file cannot be made has no room for anything.
  struct TTempFolderGuard {
    std::string Saved = GetPxTempFolder();
    ~TTempFolderGuard() { SetPxTempFolder(Saved); }
  } Restore;
  // A plain file stands where a folder is expected, so the path under it cannot be created.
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
    // Static so the bitmap outlives the handler's call, since the view is given its address.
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
  // The store cannot take the picture, so image 1 is not loaded even though it was given one.
  EXPECT_FALSE(View->IsImageLoaded(1));
  TBitmap Shot;
  for (Integer i = 0; i < 3; ++i) Paint(View, Shot);
  EXPECT_EQ(Requests, 1);
  for (Integer i = 0; i < 2; ++i) {
    EXPECT_FALSE(View->IsImageLoaded(i)) << i;
    // The cell shows the white placeholder with its blue mark.
    Integer Blue = 0, White = 0;
    // Each cell's 100 x 100 area, from its X at y = 4, is counted in the shot. The view is not
    // scrolled, so layout and client coordinates agree.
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
  // DescriptionText writes the form and its components as text. Only values that differ from their
  // defaults appear, which the next two loops check both ways.
  const std::string Text = ztest::DescriptionText(Host);
  for (const char* Expected :
       {"ThumbWidth = 64", "GridWidth = -1", "DisplayMode = mdSingle", "StoreType = pxtThumb",
        "TransitionEffect = pxttRandomBoxes", "ThreadPoolSize = 2", "WallPaperStyle = pxwoTile",
        "AttachedMView = Thumbs", "AutoAdjustDPI = True", "MsgLanguage = msGerman"})
    EXPECT_NE(Text.find(Expected), std::string::npos) << Expected;
  for (const char* Default : {"ThumbHeight", "HorizBorder", "SelectionColor", "SelectionStyle"})
    EXPECT_EQ(Text.find(Default), std::string::npos) << "defaults are not written: " << Default;

  TMemoryStream Stored;
  // A binary round trip: the copy is read into a fresh form, and its text must match the
  // original's exactly, the companion's link included.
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
  // The companion's link resolves to the copy's view, not the original's.
  EXPECT_EQ(ReadMIO->GetAttachedMView(), Read);
  EXPECT_TRUE(ReadMIO->AutoAdjustDPI);
  EXPECT_EQ(ztest::DescriptionText(Copy), Text);
  delete Copy;
  delete Host;
}

TEST_F(ThumbnailViewTest, PaintedGridWithCaptionsFramesAndPlaceholder) {
  ztest::TDisplayGuard Display;
  // Fixed metric fonts keep the captions' rendering the same from one display to the next, as the
  // golden comparisons need.
  Display.UseFixedMetricFonts();
  TPictorMView* View = Place(540, 240);
  View->SetBackground(RGB(60, 70, 80));
  View->SetGridWidth(3);
  View->StoreType = pxtThumb;
  View->ThreadPoolSize = 0;
  for (Integer i = 0; i < 4; ++i) {
    View->InsertImage(i);
    TPxBitmap B;
    // Gradients of 60 x 80, 90 x 70, 120 x 60 and 150 x 50: different shapes fitted into the same
    // cells.
    viewtest::FillGradient(B, 60 + 30 * i, 80 - 10 * i);
    View->SetPxBitmap(i, &B);
  }
  View->InsertImage(4);
  // A missing file with no pool, so the paint shows the placeholder in cell 4.
  View->SetImageFileName(4, FFolder / "missing.png");
  // The second argument picks where each caption goes. The last caption is wider than its cell.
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
  // Once shown and focused, the same view is painted again and compared with a second golden
  // image.
  FForm->Show();
  View->SetFocus();
  TBitmap Focused;
  Paint(View, Focused);
  ztest::ExpectMatchesGolden(Focused.GetHandle(), "golden/thumbnails_grid_focused.png");
}

// --- Selection, keys and the slide show ---------------------------------------------

class ThumbnailSelectionTest : public ThumbnailViewTest {
 protected:
  // Releases any buttons or keys a test left down before the form goes.
  void TearDown() override {
    TUITest::ReleaseAll();
    ThumbnailViewTest::TearDown();
  }
  // Twelve 40 x 40 cells in four columns (pitch 44), on a shown form.
  TPictorMView* PlaceGrid(Integer Width, Integer Height) {
    TPictorMView* View = Place(Width, Height);
    View->SetThumbWidth(40);
    View->SetThumbHeight(40);
    View->SetGridWidth(4);
    AddNumbered(View, 12);
    // Every selection event is recorded in order, so tests can check how many fired and for which
    // image.
    View->OnImageSelect = [this](TObject*, Integer Index) { FSelects.push_back(Index); };
    FForm->Show();
    View->SetFocus();
    // Pump lets the show and focus be processed before input is sent.
    Pump();
    return View;
  }
  // The middle of a cell is 4 + 44 x column + 20. For example, image 6 (column 2, row 1) is at x =
  // 112 and y = 4 + 44 + 20 = 68.
  static Integer CellX(Integer Index) { return 4 + 44 * (Index % 4) + 20; }
  static Integer CellY(Integer Index) { return 4 + 44 * (Index / 4) + 20; }
  static void ClickImage(TPictorMView* View, Integer Index, TShiftState Shift = {}) {
    TUITest::ClickAt(View, CellX(Index), CellY(Index), mbLeft, Shift);
  }
  std::vector<Integer> FSelects;
};

TEST_F(ThumbnailSelectionTest, AClickSelectsAndADoubleClicksSecondPressIsNoPress) {
  TPictorMView* View = PlaceGrid(400, 300);
  Integer DoubleClicks = 0;
  View->OnDblClick = [&](TObject*) { ++DoubleClicks; };
  ClickImage(View, 5);
  EXPECT_EQ(View->GetSelectedImage(), 5);
  ASSERT_NE(View->GetBitmap(), nullptr);
  EXPECT_EQ(View->GetBitmap()->GetWidth(), 60);  // image 5 is 60 wide
  EXPECT_EQ(FSelects, (std::vector<Integer>{5}));
  // A click in a gap selects nothing.
  TUITest::ClickAt(View, 2, 2);
  // (2, 2) lies in the border before the first cell, so the selection stays on 5.
  EXPECT_EQ(View->GetSelectedImage(), 5);

  FSelects.clear();
  // With this interaction set, a double click fires OnDblClick once.
  View->SetMouseInteract(TPxMMouseInteract{mmiSelect, mmiScroll});
  TUITest::DoubleClickAt(View, CellX(2), CellY(2));
  EXPECT_EQ(DoubleClicks, 1);
  EXPECT_EQ(View->GetSelectedImage(), 2);
  // The first release selects, and the second one again.
  EXPECT_EQ(FSelects, (std::vector<Integer>{2, 2}));
}

TEST_F(ThumbnailSelectionTest, CtrlAndShiftClicksBuildTheMultiSelection) {
  // Each case clicks First plainly, then Target with Shift. A ctrl click on the selected image
  // deselects it, leaving -1. Shift lists from First toward Target in that order, so going back
  // gives 7, 6, 5, 4. By region, 1 (row 0, column 1) to 10 (row 2, column 2) spans columns 1..2 of
  // rows 0..2: 1, 2, 5, 6, 9, 10.
  struct TCase {
    const char* Name;
    Integer First;
    Integer Target;
    TShiftState Shift;
    bool Region;
    std::vector<Integer> Listed;
    Integer Selected;
  } const Cases[] = {
      {"ctrl on the selected image", 3, 3, {ssCtrl}, false, {}, -1},
      {"ctrl on another", 3, 8, {ssCtrl}, false, {3, 8}, 8},
      {"shift forward", 3, 7, {ssShift}, false, {3, 4, 5, 6, 7}, 7},
      {"shift backward", 7, 4, {ssShift}, false, {7, 6, 5, 4}, 4},
      {"shift by region", 1, 10, {ssShift}, true, {1, 2, 5, 6, 9, 10}, 10},
      {"plain click", 3, 9, {}, false, {9}, 9},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPictorMView* View = PlaceGrid(400, 300);
    View->SetEnableMultiSelect(true);
    if (C.Region) View->MultiSelectionOptions = TPxMultiSelectionOptions{pxmoRegion};
    ClickImage(View, C.First);
    // Events from the first click are dropped, so only the second click's single event is checked.
    FSelects.clear();
    ClickImage(View, C.Target, C.Shift);
    EXPECT_EQ(View->GetMultiSelected(), C.Listed);
    EXPECT_EQ(View->GetSelectedImage(), C.Selected);
    EXPECT_EQ(FSelects, (std::vector<Integer>{C.Selected}));
    delete View;
  }
}

TEST_F(ThumbnailSelectionTest, DraggingSelectsTheRangeFromThePressedImage) {
  TPictorMView* View = PlaceGrid(400, 300);
  View->SetEnableMultiSelect(true);
  TUITest::MouseDown(View, CellX(1), CellY(1));
  TUITest::MouseMove(View, CellX(6), CellY(6));
  // Dragging from 1 to 6 lists every index between them, in order.
  EXPECT_EQ(View->GetMultiSelected(), (std::vector<Integer>{1, 2, 3, 4, 5, 6}));
  TUITest::MouseMove(View, CellX(3), CellY(3));
  TUITest::MouseUp(View, CellX(3), CellY(3));
  // Moving back to 3 shrinks the range to 1..3, and the release selects the image under it.
  EXPECT_EQ(View->GetMultiSelected(), (std::vector<Integer>{1, 2, 3}));
  EXPECT_EQ(View->GetSelectedImage(), 3);
  // Inserting before listed images keeps the list on its images.
  View->InsertImage(0);
  EXPECT_EQ(View->GetMultiSelected(), (std::vector<Integer>{2, 3, 4}));
  EXPECT_EQ(View->GetSelectedImage(), 4);
}

TEST_F(ThumbnailSelectionTest, NavigationKeysMoveTheSelectionAndScrollItIntoView) {
  // Two rows show of three: the last row lies below the client.
  struct TCase {
    // Rows sit at 4, 48 and 92. End from 0 selects 11 and scrolls to 36 to show the last row. Up
    // from 5 at 36 selects 1, whose row (4..43) is above the view, so it scrolls to 0. Down from 1
    // selects 5, already inside the unscrolled view. Page down from 1 reaches 9, while from 5 it
    // stays put, as Page up does.
    Integer From;
    Word Key;
    Integer Selected;
    Integer ViewY;
  } const Cases[] = {
      {10, VK_HOME, 0, 0}, {0, VK_END, 11, 36}, {1, VK_DOWN, 5, 0},  {9, VK_UP, 5, 36},
      {5, VK_UP, 1, 0},    {3, VK_RIGHT, 4, 0}, {0, VK_LEFT, 0, 0},  {2, VK_UP, 0, 0},
      {5, VK_NEXT, 5, 36}, {1, VK_NEXT, 9, 36}, {5, VK_PRIOR, 5, 36}, {11, VK_LEFT, 10, 36},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "from " << C.From << " key " << C.Key);
    // At 100 high, the layout height is 4 + 3 x 44 = 136, so the view scrolls at most 36.
    TPictorMView* View = PlaceGrid(400, 100);
    View->SelectImage(C.From);
    // Images from the second row on start with the first row scrolled away.
    if (C.From >= 4) View->SetViewOrigin(0, 36);
    TUITest::PressKey(C.Key);
    EXPECT_EQ(View->GetSelectedImage(), C.Selected);
    EXPECT_EQ(View->GetViewY(), C.ViewY);
    delete View;
  }
}

TEST_F(ThumbnailSelectionTest, TheSlideShowStepsOnTheClockAndRestoresTheView) {
  TPictorMView* View = PlaceGrid(400, 300);
  // Nothing to play: nothing happens, and a later play still works.
  for (Integer i = View->GetImageCount() - 1; i >= 0; --i) View->DeleteImage(i);
  View->Play(true);
  TUITest::RunUntilIdle();
  View->Play(false);
  // Three fresh images; AddNumbered with a count of 0 adds none.
  for (Integer i = 0; i < 3; ++i) View->InsertImage(i);
  AddNumbered(View, 0);
  const Integer Delays[] = {0, 5, 250};
  for (Integer i = 0; i < 3; ++i) {
    TPxBitmap B;
    Solid(B, 20, 20, TPxRGBTriple{Byte(60 * i), 0, 0});
    View->SetPxBitmap(i, &B);
    View->SetImageDelayTime(i, Delays[i]);
  }
  View->SelectImage(1);
  // The selection's pending work runs now, before draws are recorded.
  TUITest::RunUntilIdle();
  std::vector<Integer> Drawn;
  View->OnImageDraw = [&](TObject*, Integer Index, Integer, Integer, TCanvas*) {
    Drawn.push_back(Index);
  };
  // Play switches to single mode and starts from image 0, not the selected image 1.
  View->Play(true);
  EXPECT_EQ(View->GetDisplayMode(), mdSingle);
  TUITest::RunUntilIdle();
  // Shown at once, once: the pending paint was dropped.
  EXPECT_EQ(Drawn, (std::vector<Integer>{0}));
  // Delays 0 and 5 show for 10 ms, 250 for 250 ms.
  struct TStep {
    // Advance is in clock milliseconds. 9 leaves image 0 (its 0 delay counts as 10 ms), 1 more
    // reaches 10 and shows image 1, and 10 more shows image 2. Image 2 then holds for 250: 249
    // draws nothing, and 1 more wraps to image 0.
    Integer Advance;
    std::vector<Integer> Drawn;
  } const Steps[] = {{9, {0}},         {1, {0, 1}},          {10, {0, 1, 2}},
                     {249, {0, 1, 2}}, {1, {0, 1, 2, 0}},    {10, {0, 1, 2, 0, 1}}};
  for (const TStep& S : Steps) {
    // The test clock moves only here, so the timings are exact.
    AdvanceTestClock(uint64_t(S.Advance));
    TUITest::RunUntilIdle();
    EXPECT_EQ(Drawn, S.Drawn);
  }
  // Mode changes during play are kept for afterwards.
  View->SetDisplayMode(mdGrid);
  // The mode stays single while playing. Play(false) then applies grid mode, and the selection is
  // back on 1.
  EXPECT_EQ(View->GetDisplayMode(), mdSingle);
  View->Play(false);
  EXPECT_EQ(View->GetDisplayMode(), mdGrid);
  EXPECT_EQ(View->GetSelectedImage(), 1);
  // The timer is gone.
  EXPECT_FALSE(KillTimer(View->GetHandle(), 1));
  // Adding an image stops play.
  View->Play(true);
  // Inserting an image ends the play started just before.
  View->InsertImage(3);
  EXPECT_FALSE(View->GetPlaying());
  View->OnImageDraw = nullptr;  // Drawn ends here; the view paints on in the tear-down
}

}  // namespace

namespace {

using ThumbnailCompanionTest = ThumbnailViewTest;

// Lists every entry's number, checking that each entry's GIF and TIFF indexes agree.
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
  // Inserting at 1 puts a copy of entry 1 (width 101) there and renumbers, so the widths become
  // 100, 101, 101, 102.
  View->InsertImage(1);
  EXPECT_EQ(Numbers(MIO), (std::vector<Integer>{0, 1, 2, 3}));
  EXPECT_EQ(MIO->GetParams(1)->Width, 101);  // a copy of the entry it displaced
  EXPECT_EQ(MIO->GetParams(2)->Width, 101);
  // 50 is past the end, so this appends a copy of the last entry.
  View->InsertImage(50);
  EXPECT_EQ(MIO->GetParams(4)->Width, 102);  // appending copies the last
  // Deleting 0 renumbers from 0 again; the first entry is now the 101 copy.
  EXPECT_TRUE(View->DeleteImage(0));
  EXPECT_EQ(Numbers(MIO), (std::vector<Integer>{0, 1, 2, 3}));
  EXPECT_EQ(MIO->GetParams(0)->Width, 101);
  // Indexes outside the entries, negative or at the count, give null.
  EXPECT_EQ(MIO->GetParams(-1), nullptr);
  EXPECT_EQ(MIO->GetParams(4), nullptr);
}

TEST_F(ThumbnailCompanionTest, ForgetsAViewThatGoesAndLeavesOneItLeaves) {
  TPictorMView* View = Place(300, 200);
  auto MIO = std::make_unique<TPictorMIO>(nullptr);
  // Attaching registers the companion as one of the view's change listeners; destroying the
  // companion removes it.
  MIO->SetAttachedMView(View);
  EXPECT_EQ(View->GetChangeListenerCount(), 1);
  MIO.reset();
  EXPECT_EQ(View->GetChangeListenerCount(), 0);
  MIO = std::make_unique<TPictorMIO>(nullptr);
  MIO->SetAttachedMView(View);
  // Deleting the view clears the companion's link, so the later detach with null has no view to
  // reach.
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
  // With AutoAdjustDPI the acquired scan gets square pixels. DpiY 200 is brought down to DpiX 100,
  // halving the height from 100 to 50 while the width stays 200.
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
    // The side with the higher resolution is scaled to the lower one. 300 x 2 at 1 x 1000 gives 2
    // / 1000 of a row, kept at 1. 40 x 30 at 72 x 144 gives 30 x 72 / 144 = 15.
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
  // Equal resolutions need no change, so no bitmap is returned.
  EXPECT_EQ(AdjustDPIBitmap(&Scan, &Square, false), nullptr);
}

}  // namespace
