// The picture view: reading from a form description, image access, the
// paint lock, the legacy bitmap switch, Update's image-size step, the
// posted update, destruction, and the fit and scroll bars Update applies.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/pictor_proc.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/pictor_view.h"
#include "imaging/view/tests/imaging_view_test_support.h"
#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/nonclient.h"
#include "testing/temp_folder.h"

using namespace imaging;
using viewtest::TViewFixture;

namespace {

using PictorViewTest = TViewFixture;
using ThreadsPictorView = TViewFixture;

// Counts the updates that get past the gate's caller.
class TCountingView : public TPictorView {
 public:
  using TPictorView::TPictorView;
  // Counts each Update before the view's own runs.
  void Update() override {
    ++FUpdates;
    TPictorView::Update();
  }
  // Tests reset this before counting.
  Integer FUpdates = 0;
};

// Takes bits 16, 8 and 0 of the colour in that order, so the triple's first member holds blue, the
// order the other expected triples use.
TPxRGBTriple BtnFace() {
  const TColor C = ColorToRGB(clBtnFace);
  return TPxRGBTriple{Byte((C >> 16) & 0xFF), Byte((C >> 8) & 0xFF), Byte(C & 0xFF)};
}

}  // namespace

TEST_F(PictorViewTest, AViewReadFromAFormTakesItsSizeAndUpdatesOnlyAfterLoading) {
  // The view's Width and Height, 69 and 57, should become its image size.
  const std::string Text =
      "object Host: TForm\n"
      "  Left = 0\n  Top = 0\n  Width = 200\n  Height = 150\n"
      "  object View: TPictorView\n"
      "    Left = 4\n    Top = 5\n    Width = 69\n    Height = 57\n"
      "  end\n"
      "end\n";
  TMemoryStream Source, Binary;
  Source.Write(Text.data(), Integer(Text.size()));
  Source.SetPosition(0);
  // ReadComponentFromStream reads the binary form, so the text is converted first.
  ObjectTextToBinary(&Source, &Binary);
  Binary.SetPosition(0);
  auto Form = std::make_unique<TForm>(nullptr);
  ReadComponentFromStream(&Binary, Form.get());
  // Found by the name the text gives it.
  auto* View = dynamic_cast<TPictorView*>(Form->FindComponent("View"));
  ASSERT_NE(View, nullptr);

  TPxBitmap* Image = View->GetPxBitmap();
  ASSERT_EQ(Image->GetWidth(), 69);
  ASSERT_EQ(Image->GetHeight(), 57);
  EXPECT_EQ(Image->GetPixelFormat(), pxpk24RGB);
  // Both corners and a middle pixel carry clBtnFace.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{68, 56}, std::pair{30, 20}})
    EXPECT_EQ(viewtest::PixelOf(*Image, x, y), BtnFace());
  // The pixels are the legacy bitmap's.
  EXPECT_EQ(View->GetBitmap()->GetWidth(), 69);
  EXPECT_EQ(ztest::Pixel24(*View->GetBitmap(), 10, 10), ColorToRGB(clBtnFace));

  // Nothing was laid out while the form was read.
  EXPECT_EQ(View->GetSelectionMask()->GetWidth(), 0);
  EXPECT_EQ(View->GetZoomedWidth(), 0);
  // Only this Update builds the 69 x 57 selection mask and the zoomed width.
  View->Update();
  EXPECT_EQ(View->GetSelectionMask()->GetWidth(), 69);
  EXPECT_EQ(View->GetSelectionMask()->GetHeight(), 57);
  EXPECT_EQ(View->GetZoomedWidth(), 69);
}

TEST_F(PictorViewTest, IsEmptyUpToOnePixel) {
  // One pixel or less in all counts as empty; more than one along either side does not.
  struct {
    Integer Width, Height;
    bool Empty;
  } const Cases[] = {{0, 0, true}, {1, 0, true}, {1, 1, true}, {2, 1, false}, {1, 2, false}};
  TPictorView View(nullptr);
  for (const auto& C : Cases) {
    // The same view is reused, the image reallocated for each size.
    View.GetPxBitmap()->Allocate(C.Width, C.Height, pxpk24RGB);
    EXPECT_EQ(View.IsEmpty(), C.Empty) << C.Width << " x " << C.Height;
  }
}

TEST_F(PictorViewTest, AssignTakesBitmapsAndViewsAndIgnoresOthers) {
  auto Form = MakeForm();
  auto* View = PlaceView(Form.get(), 100, 80);
  Integer Changes = 0;
  // Counts OnImageChange, which each accepted Assign fires once.
  View->OnImageChange = [&](TObject*) { ++Changes; };

  // A 256-colour bitmap becomes 24-bit, keeping its colours.
  TBitmap Palette;
  Palette.SetPixelFormat(pf8bit);
  Palette.SetSize(4, 3);
  Palette.GetCanvas()->GetBrush()->SetColor(TColor(0x123456));
  Palette.GetCanvas()->FillRect(Rect(0, 0, 4, 3));
  // The colour is read back rather than taken as 0x123456, since an 8-bit bitmap may hold the
  // nearest palette colour instead.
  const TColor Held = Palette.GetCanvas()->GetPixel(3, 2);
  View->Assign(&Palette);
  EXPECT_EQ(View->GetPxBitmap()->GetPixelFormat(), pxpk24RGB);
  EXPECT_EQ(View->GetBitmap()->GetPixelFormat(), pf24bit);
  EXPECT_EQ(View->GetBitmap()->GetWidth(), 4);
  EXPECT_EQ(ztest::Pixel24(*View->GetBitmap(), 3, 2), Held);
  EXPECT_EQ(Changes, 1);

  // A monochrome one keeps 1 bit per pixel.
  TBitmap Mono;
  Mono.SetPixelFormat(pf1bit);
  Mono.SetSize(9, 2);
  View->Assign(&Mono);
  EXPECT_EQ(View->GetPxBitmap()->GetPixelFormat(), pxpk1Bit);
  EXPECT_EQ(View->GetBitmap()->GetPixelFormat(), pf1bit);
  EXPECT_EQ(Changes, 2);

  // Another view gives its image, Background and both resolutions.
  auto* Other = PlaceView(Form.get(), 50, 50);
  viewtest::FillGradient(*Other->GetPxBitmap(), 7, 5);
  Other->SetBackground(TColor(0x00A0B0C0));
  Other->SetDPI(150, 75);
  View->Assign(Other);
  EXPECT_EQ(View->GetPxBitmap()->GetWidth(), 7);
  EXPECT_EQ(viewtest::PixelOf(*View->GetPxBitmap(), 6, 4),
            viewtest::PixelOf(*Other->GetPxBitmap(), 6, 4));
  EXPECT_EQ(View->GetBitmap()->GetWidth(), 7);
  EXPECT_EQ(View->GetBackground(), TColor(0x00A0B0C0));
  EXPECT_EQ(View->GetDpiX(), 150);
  EXPECT_EQ(View->GetDpiY(), 75);
  EXPECT_EQ(Changes, 3);

  // Something else changes nothing.
  TFont Font;
  // A font is neither bitmap nor view: image and change count stay as they were.
  View->Assign(&Font);
  EXPECT_EQ(View->GetPxBitmap()->GetWidth(), 7);
  EXPECT_EQ(Changes, 3);

  // Nothing at all fills with Background.
  View->Assign(nullptr);
  EXPECT_EQ(View->GetPxBitmap()->GetWidth(), 7);
  // 0x00A0B0C0 holds blue A0, green B0, red C0.
  EXPECT_EQ(viewtest::PixelOf(*View->GetPxBitmap(), 3, 3), (TPxRGBTriple{0xA0, 0xB0, 0xC0}));
}

TEST_F(PictorViewTest, RemovingTheAlphaChannelBlendsOntoTheBackground) {
  // Background red 200, green 100, blue 0; the pixel red 0, green 100,
  // blue 250.
  struct {
    Byte Alpha;
    TPxRGBTriple Expected;
  } const Cases[] = {
      {0, {0, 100, 200}},
      // Wholly opaque keeps the colour exactly.
      {255, {250, 100, 0}},
      // 200 + (0 - 200) * 51 / 255 = 160; 0 + 250 * 51 / 255 = 50.
      {51, {50, 100, 160}},
      // 128 / 255 of the way: 125.5 -> 125 (blue), 100.4 -> 100 (red).
      {128, {125, 100, 100}},
  };
  TPictorView View(nullptr);
  // 0x000064C8: red C8 (200), green 64 (100), blue 0.
  View.SetBackground(TColor(0x000064C8));
  for (const auto& C : Cases) {
    TPxBitmap* Image = View.GetPxBitmap();
    Image->Allocate(2, 1, pxpk24RGB);
    // 0x00FA6400: red 0, green 64 (100), blue FA (250).
    Image->Fill(TColor(0x00FA6400));
    View.GetAlphaChannel()->Fill(C.Alpha);
    // Passing true blends each pixel onto Background by its alpha before the channel goes.
    View.DropAlphaChannel(true);
    EXPECT_FALSE(View.HasAlphaChannel());
    EXPECT_EQ(viewtest::PixelOf(*Image, 1, 0), C.Expected) << int(C.Alpha);
  }

  // An 8-bit image only loses the channel.
  TPxBitmap* Image = View.GetPxBitmap();
  // A gray image keeps its value of 77 however transparent the channel said it was.
  Image->Allocate(3, 1, pxpk8Gray);
  Image->Fill(77);
  View.GetAlphaChannel()->Fill(0);
  View.DropAlphaChannel(true);
  EXPECT_FALSE(View.HasAlphaChannel());
  EXPECT_EQ(Image->GetScanline(0)[2], 77);
}

TEST_F(PictorViewTest, ThePaintLockCountsDownToZeroAndUpdatesAtTheEnd) {
  TCountingView View(nullptr);
  // Counts from here, leaving out any update made during construction.
  View.FUpdates = 0;
  // Ending with no lock held keeps the count at 0 and still updates; the quiet form does not.
  EXPECT_EQ(View.EndPaintLock(), 0);
  EXPECT_EQ(View.FUpdates, 1);
  EXPECT_EQ(View.EndPaintLockQuiet(), 0);
  EXPECT_EQ(View.FUpdates, 1);

  View.BeginPaintLock();
  View.BeginPaintLock();
  // Two locks: the first end returns 1 and does not update, and the quiet end to 0 does not
  // either.
  EXPECT_EQ(View.EndPaintLock(), 1);
  EXPECT_EQ(View.FUpdates, 1);
  EXPECT_EQ(View.EndPaintLockQuiet(), 0);
  EXPECT_EQ(View.FUpdates, 1);
  EXPECT_EQ(View.GetPaintLockCount(), 0);
}

TEST_F(PictorViewTest, SwitchingTheLegacyBitmapMovesThePixelsAndTellsTheListeners) {
  // The view tells its listeners of its end too, so the count outlives the form.
  Integer Told = 0;
  auto Form = MakeForm();
  auto* View = PlaceView(Form.get(), 100, 80);
  viewtest::FillGradient(*View->GetPxBitmap(), 13, 11);
  View->Update();
  TPictorIO* IO = View->GetIO();
  TPictorProc* Proc = View->GetProc();
  // Counts only changes that are not the view's destruction.
  View->AddChangeListener([&](TPxView*, Integer Destroyed) { Told += Destroyed == 0; });
  const TPxRGBTriple Corner = viewtest::PixelOf(*View->GetPxBitmap(), 12, 10);

  // Turning the platform bitmap off moves the pixels to other storage, keeps the corner pixel and
  // tells the listener once.
  View->SetLegacyBitmap(false);
  EXPECT_EQ(View->GetBitmap(), nullptr);
  EXPECT_EQ(View->GetPxBitmap()->GetTBitmap(), nullptr);
  EXPECT_NE(View->GetPxBitmap()->GetLocation(), iskPlatformBitmap);
  EXPECT_EQ(Told, 1);
  EXPECT_EQ(viewtest::PixelOf(*View->GetPxBitmap(), 12, 10), Corner);
  // The attached components work on the moved pixels.
  EXPECT_EQ(IO->GetPxBitmap(), View->GetPxBitmap());
  EXPECT_EQ(Proc->GetImage(), View->GetPxBitmap());
  Proc->ConvertTo(2, 1);
  EXPECT_EQ(View->GetPxBitmap()->GetPixelFormat(), pxpk1Bit);

  // Turning it back on gives a platform bitmap holding the 1-bit, 13-pixel-wide image, and a
  // second notification.
  View->SetLegacyBitmap(true);
  ASSERT_NE(View->GetBitmap(), nullptr);
  EXPECT_EQ(View->GetPxBitmap()->GetTBitmap(), View->GetBitmap());
  EXPECT_EQ(View->GetBitmap()->GetPixelFormat(), pf1bit);
  EXPECT_EQ(View->GetBitmap()->GetWidth(), 13);
  EXPECT_EQ(Told, 2);
  // Switching again to the same value does nothing.
  View->SetLegacyBitmap(true);
  EXPECT_EQ(Told, 2);

  // An empty image switched back gets a platform bitmap of its own.
  View->SetLegacyBitmap(false);
  View->GetPxBitmap()->FreeImage();
  View->SetLegacyBitmap(true);
  ASSERT_NE(View->GetBitmap(), nullptr);
  EXPECT_EQ(View->GetBitmap()->GetWidth(), 0);
}

TEST_F(PictorViewTest, ANewImageSizeRemakesTheMaskAndAWronglySizedAlphaChannel) {
  auto Form = MakeForm();
  // Run once on the view's own storage and once on the platform bitmap.
  for (bool Legacy : {false, true}) {
    SCOPED_TRACE(Legacy ? "legacy bitmap" : "own storage");
    auto* View = PlaceView(Form.get(), 100, 80);
    View->SetLegacyBitmap(Legacy);
    View->GetPxBitmap()->Allocate(10, 8, pxpk24RGB);
    View->Update();
    // Sets one mask pixel so the remade mask can be seen to start empty.
    View->GetSelectionMask()->SetPixel(3, 3, 1);
    ASSERT_FALSE(View->GetSelectionMask()->IsEmpty());

    if (Legacy)
      View->GetBitmap()->SetSize(20, 6);  // drawn on directly: the next Update sees it
    else
      View->GetPxBitmap()->Allocate(20, 6, pxpk24RGB);
    // A 4 x 4 channel filled with 9 fits neither image size.
    View->GetAlphaChannel()->Allocate(4, 4, pxpk8Gray);
    View->GetAlphaChannel()->Fill(9);
    // Update sees the new 20 x 6 size and remakes the mask as an empty 1-bit mask of that size.
    View->Update();
    EXPECT_EQ(View->GetPxBitmap()->GetWidth(), 20);
    TPxMask* Mask = View->GetSelectionMask();
    EXPECT_EQ(Mask->GetWidth(), 20);
    EXPECT_EQ(Mask->GetHeight(), 6);
    EXPECT_EQ(Mask->GetBitsPerPixel(), 1);
    EXPECT_TRUE(Mask->IsEmpty());
    EXPECT_FALSE(View->HasSelection());
    if (Legacy) {
      // Re-reading the platform bitmap lets a channel of another size go.
      EXPECT_FALSE(View->HasAlphaChannel());
    } else {
      // On its own storage the channel is remade at 20 x 6 and opaque (255) at both corners, not
      // kept at 9.
      ASSERT_TRUE(View->HasAlphaChannel());
      TPxBitmap* Alpha = View->GetAlphaChannel();
      EXPECT_EQ(Alpha->GetWidth(), 20);
      EXPECT_EQ(Alpha->GetHeight(), 6);
      EXPECT_EQ(Alpha->GetScanline(5)[19], 255);
      EXPECT_EQ(Alpha->GetScanline(0)[0], 255);
    }
    // Deletes the view before the next pass places a new one on the same form.
    delete View;
  }
}

TEST_F(PictorViewTest, ThePostedUpdateRunsUpdateAndTellsTheChange) {
  auto Form = MakeForm();
  auto* View = PlaceView<TCountingView>(Form.get(), 100, 80);
  Integer Changes = 0;
  View->OnImageChange = [&](TObject*) { ++Changes; };
  View->FUpdates = 0;
  // SendMessage handles the message before returning, so the counts can be checked at once.
  SendMessage(View->GetHandle(), PictorIOUpdateMessage, 0, 0);
  EXPECT_GE(View->FUpdates, 1);
  EXPECT_EQ(Changes, 1);
}

TEST_F(PictorViewTest, DestructionTellsTheListenersLeftAndFreesItsOwnComponents) {
  auto Form = MakeForm();
  auto* View = PlaceView(Form.get(), 100, 80);
  viewtest::FillGradient(*View->GetPxBitmap(), 5, 5);
  View->Update();
  View->GetIO();
  View->GetProc();
  // A processing component of the form's follows the view and outlives it.
  auto* Outside = new TPictorProc(Form.get());
  Outside->SetAttachedPictor(View);
  std::vector<Integer> Heard;
  View->AddChangeListener([&](TPxView*, Integer Destroyed) { Heard.push_back(Destroyed); });
  // Counted after GetIO and GetProc, so deleting the view should drop exactly one component.
  const Integer Components = Form->GetComponentCount();
  delete View;
  // One call, marked as destruction (1).
  EXPECT_EQ(Heard, std::vector<Integer>{1});
  EXPECT_EQ(Outside->GetAttachedPictor(), nullptr);
  EXPECT_EQ(Form->GetComponentCount(), Components - 1);
  // The outside component works on its own empty image once the view is gone.
  Outside->ConvertTo(16, 1);  // its own empty image
}

TEST_F(PictorViewTest, UpdateFitsTheZoomAsTheSwitchesSay) {
  // A 100 x 100 view; the large image fits at 50, the small one at 200.
  struct {
    bool Shrink, Stretch, Fit;
    Integer Width, Height;
    double Zoom;
  } const Cases[] = {
      {true, false, false, 200, 50, 50},  {true, false, false, 50, 20, 100},
      {false, true, false, 200, 50, 100}, {false, true, false, 50, 20, 200},
      {false, false, true, 200, 50, 50},  {false, false, true, 50, 20, 200},
      {false, false, true, 1, 1, 100},    {false, false, true, 20000, 20, 1},
  };
  auto Form = MakeForm();
  auto* View = PlaceView(Form.get(), 100, 100);
  // On the 100 x 100 view: shrinking takes 200 x 50 to 100 / 200 = 50 but leaves 50 x 20 at 100;
  // stretching leaves 200 x 50 at 100 and takes 50 x 20 to 100 / 50 = 200; fitting does both. A 1
  // x 1 image, empty by IsEmpty, stays at 100, and 20000 x 20 would be 0.5 but is expected at 1.
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Width) + " x " + std::to_string(C.Height));
    View->SetAutoShrink(C.Shrink);
    View->SetAutoStretch(C.Stretch);
    View->SetAutoFit(C.Fit);
    View->GetPxBitmap()->Allocate(C.Width, C.Height, pxpk24RGB);
    View->Update();
    EXPECT_DOUBLE_EQ(View->GetZoom(), C.Zoom);
  }

  // The framed backgrounds keep a margin: 5 pixels for the shadow, the
  // system's edge for the sunken frame.
  View->GetPxBitmap()->Allocate(90, 90, pxpk24RGB);
  // 90 pixels plus a 5-pixel margin on each side is exactly 100, so the zoom stays 100.
  View->SetBackgroundStyle(pxbsCropShadow);
  EXPECT_DOUBLE_EQ(View->GetZoom(), 100);
  View->SetBackgroundStyle(pxbsCropped);
  // The space left inside the edges on both sides, over 90 pixels, as a percentage.
  EXPECT_DOUBLE_EQ(View->GetZoom(), (100.0 - 2 * ViewEdgeX()) / 0.9);
  EXPECT_DOUBLE_EQ(View->GetFitZoom(), View->GetZoom());

  // Without a picture the fit is 100 rather than a division by zero.
  View->GetPxBitmap()->FreeImage();
  // Also empties the platform bitmap, which Update reads back.
  View->GetBitmap()->SetSize(0, 0);
  View->Update();
  EXPECT_DOUBLE_EQ(View->GetFitZoom(), 100);
}

// A 300 x 100 image in a 100 x 100 view.
TEST_F(PictorViewTest, UpdateShowsTheScrollBarsTheImageNeeds) {
  auto Form = MakeForm();
  auto* View = PlaceView(Form.get(), 100, 100);
  std::vector<Integer> Changes;
  View->OnViewChange = [&](TObject*, Integer Change) { Changes.push_back(Change); };

  View->GetPxBitmap()->Allocate(300, 100, pxpk24RGB);
  View->Update();
  EXPECT_TRUE(View->GetHorzScrollBarShown());
  // The bar takes height from the client, so the image no longer fits
  // upright either.
  EXPECT_TRUE(View->GetVertScrollBarShown());
  const Integer ClientWidth = View->GetClientWidth();
  EXPECT_LT(ClientWidth, 100);
  EXPECT_LT(View->GetClientHeight(), 100);
  SCROLLINFO Info;
  Info.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(View->GetHandle(), SB_HORZ, &Info));
  EXPECT_EQ(Info.nMin, 0);
  // The bar's range is always 0 to 65535, the page scaled to it.
  EXPECT_EQ(Info.nMax, 65535);
  Integer MaxX, MaxY;
  View->GetMaxOrigin(MaxX, MaxY);
  EXPECT_EQ(MaxX, 300 - ClientWidth);
  // Scale = (ClientWidth + MaxX) / 65536 = 300 / 65536; a client width of 83 would give a page of
  // trunc(83 * 65536 / 300) = 18131.
  const double Scale = double(ClientWidth + MaxX) / 65536;
  EXPECT_EQ(Info.nPage, UINT(std::trunc(ClientWidth / Scale)));
  EXPECT_EQ(Info.nPos, 0);
  // The layout follows the final client.
  EXPECT_EQ(View->GetExtentX(), ClientWidth);
  EXPECT_EQ(View->GetOffsetX(), 0);

  // A small image needs no bar and sits in the middle.
  Changes.clear();
  // Centred in 100 x 100: (100 - 40) / 2 = 30 across and (100 - 20) / 2 = 40 down.
  View->GetPxBitmap()->Allocate(40, 20, pxpk24RGB);
  View->Update();
  EXPECT_FALSE(View->GetHorzScrollBarShown());
  EXPECT_FALSE(View->GetVertScrollBarShown());
  EXPECT_EQ(View->GetClientWidth(), 100);
  EXPECT_EQ(View->GetOffsetX(), 30);
  EXPECT_EQ(View->GetOffsetY(), 40);
  // Without centring the image sits at the origin.
  View->SetCenter(false);
  EXPECT_EQ(View->GetOffsetX(), 0);
  EXPECT_EQ(View->GetOffsetY(), 0);
}

// --- Background loads ------------------------------------------------------------------

TEST_F(ThreadsPictorView, ABackgroundLoadUpdatesTheViewOnItsOwnThread) {
  // Saves a 12 x 9 PNG for the view to load.
  ztest::TTempFolder Folder;
  {
    TPictorIO Writer(nullptr);
    viewtest::FillGradient(*Writer.GetPxBitmap(), 12, 9);
    Writer.SaveToFilePNG(Folder / "a.png");
    // A set AbortFlag would mean the save failed.
    ASSERT_FALSE(Writer.AbortFlag);
  }
  // Notes the thread of every Update.
  class TThreadNotingView : public TPictorView {
   public:
    using TPictorView::TPictorView;
    // Records the thread of every Update.
    void Update() override {
      UpdatedOn.push_back(std::this_thread::get_id());
      TPictorView::Update();
    }
    std::vector<std::thread::id> UpdatedOn;
  };
  auto Form = MakeForm();
  auto* View = PlaceView<TThreadNotingView>(Form.get(), 100, 80);
  // The handle must exist for the load's posted message to reach the view; records made before the
  // load are cleared.
  View->HandleNeeded();
  View->UpdatedOn.clear();
  std::vector<std::thread::id> ChangedOn;
  View->OnImageChange = [&](TObject*) { ChangedOn.push_back(std::this_thread::get_id()); };
  TPictorIO* IO = View->GetIO();
  IO->Asynchronous = true;
  IO->LoadFromFile(Folder / "a.png");
  // Waits for the load's thread; its result reaches the view only through the message queue, so
  // nothing has changed yet.
  IO->WaitThreads(false);
  EXPECT_TRUE(ChangedOn.empty());
  EXPECT_TRUE(View->UpdatedOn.empty());
  EXPECT_EQ(View->GetSelectionMask()->GetWidth(), 0);
  // Pumping delivers the message: one change, and every Update, on the test's own thread, with the
  // mask now 12 pixels wide.
  Pump();
  ASSERT_EQ(ChangedOn.size(), 1u);
  EXPECT_EQ(ChangedOn[0], std::this_thread::get_id());
  ASSERT_FALSE(View->UpdatedOn.empty());
  for (const std::thread::id& Id : View->UpdatedOn) EXPECT_EQ(Id, std::this_thread::get_id());
  EXPECT_EQ(View->GetSelectionMask()->GetWidth(), 12);
  EXPECT_EQ(View->GetZoomedWidth(), 12);
}
