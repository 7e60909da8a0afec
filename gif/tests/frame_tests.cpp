/*
 * Tests how GIF frames (TGIFSubImage) behave inside a TGIFImage document: placement and raster
 * sizing, growth of the logical screen with warnings, bounds-checked pixel access, version needs,
 * ownership through the frame list, reuse of raster blocks, palette choice and deep copying. Each
 * test builds a fresh document and adds frames through the support helpers AddFrame and MakeFrame
 * or by hand. Results are read back through getters, the TWarnings recorder, which is attached to
 * a document and collects its warning messages and senders, or the document's handlers. Frames
 * added to a document are freed with it, so tests free only frames they took out of its list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "gif/gif_extensions.h"
#include "gif/gif_messages.h"
#include "gif/gif_subimage.h"
#include "gif/tests/gif_test_support.h"
#include "platform/rtl/block_store.h"

using namespace gif;
using namespace giftest;

namespace {

// A frame starts at 4x3 with pixel (1,1) set to 9. Changing either dimension gives a new raster
// that reads 0 there. Keeping 4x3 keeps the old raster, so 9 survives. The size is always width
// times height, for example 5*3 = 15.
TEST(FramePlacement, ANewWidthOrHeightReallocatesTheRaster) {
  struct Case {
    const char* Name;
    Word Width, Height;
    bool Reallocated;
  };
  const Case Cases[] = {
      {"width only", 5, 3, true}, {"height only", 4, 4, true}, {"same size", 4, 3, false}};
  for (const Case& c : Cases) {
    TGIFImage Image;
    TGIFSubImage* Frame = AddFrame(Image, 4, 3);
    Frame->PixelAt(1, 1) = 9;
    Frame->SetPlacementAll(0, 0, c.Width, c.Height);
    EXPECT_EQ(Frame->GetDataSize(), c.Width * c.Height) << c.Name;
    EXPECT_EQ(Frame->PixelAt(1, 1), c.Reallocated ? 0 : 9) << c.Name;
  }
}

// The frame is placed at left 10 with width 20, so it reaches x = 30 and the screen grows to 30 in
// both cases. A 25-wide screen gives two warnings, while a zero-width screen grows silently. Every
// warning names the frame as its sender.
TEST(FramePlacement, AFrameBeyondTheScreenGrowsIt) {
  struct Case {
    Word ScreenWidth;
    std::vector<std::string> Warnings;
  };
  const Case Cases[] = {
      {25, {sScreenWidthTooSmall, sScreenSizeExceeded}},
      {0, {}},
  };
  for (const Case& c : Cases) {
    TGIFImage Image;
    TWarnings Warnings;
    Warnings.Attach(Image);
    Image.SetWidth(c.ScreenWidth);
    Image.SetHeight(5);
    auto* Frame = new TGIFSubImage(&Image);
    Image.AddFrame(Frame);
    Frame->SetPlacementAll(10, 0, 20, 5);
    EXPECT_EQ(Image.GetWidth(), 30);
    EXPECT_EQ(Image.GetHeight(), 5);
    EXPECT_EQ(Warnings.Messages, c.Warnings) << c.ScreenWidth;
    for (TObject* Sender : Warnings.Senders) EXPECT_EQ(Sender, Frame);
  }
}

// Left 65530 plus width 10 would be 65540, which does not fit a Word, so the screen width stops at
// 65535.
TEST(FramePlacement, TheScreenStopsAtItsLargestSize) {
  TGIFImage Image;
  TGIFSubImage* Frame = AddFrame(Image, 10, 1);
  Frame->SetPlacementAll(65530, 0, 10, 1);
  EXPECT_EQ(Image.GetWidth(), 65535);
}

TEST(FramePixels, AccessIsBoundsChecked) {
  TGIFImage Image;
  TGIFSubImage* Frame = AddFrame(Image, 3, 2);
  // Each point lies just outside the 3x2 raster: x equal to the width, y equal to the height, or a
  // negative coordinate.
  const std::pair<Integer, Integer> Outside[] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}};
  for (const auto& Place : Outside) {
    const Integer X = Place.first, Y = Place.second;
    EXPECT_EQ(GIFError([&] { Frame->PixelAt(X, Y); }), sInvalidPixelCoord) << X << "," << Y;
  }
  // Rows are stored one after another, so index 5 in a 3-wide raster is row 1, column 2 (1*3+2),
  // and row 1 starts at offset 3.
  Frame->GetData()[5] = 42;
  EXPECT_EQ(Frame->PixelAt(2, 1), 42);
  EXPECT_EQ(Frame->RowAddress(1), Frame->GetData() + 3);

  // A zero width leaves the frame empty, so row access fails with sEmptyImage rather than a
  // coordinate error.
  Frame->SetPlacementAll(0, 0, 0, 2);
  EXPECT_TRUE(Frame->IsEmpty());
  EXPECT_EQ(GIFError([&] { Frame->RowAddress(1); }), sEmptyImage);
}

TEST(FrameRaster, SizesThatCannotBeHeldAreRefused) {
  TGIFImage Image;
  TGIFSubImage* Earlier = AddFrame(Image, 2, 2);
  auto* Huge = new TGIFSubImage(&Image);
  Image.AddFrame(Huge);
  // 65535*65535 bytes is refused with sImageTooLarge. The frame is left with no raster and stays
  // in the list, and the earlier frame's 2x2 raster is untouched.
  EXPECT_EQ(GIFError([&] { Huge->SetPlacementAll(0, 0, 65535, 65535); }), sImageTooLarge);
  EXPECT_EQ(Huge->GetData(), nullptr);
  EXPECT_EQ(Huge->GetDataSize(), 0);
  EXPECT_TRUE(Huge->IsEmpty());
  EXPECT_EQ(Image.GetImages()->GetCount(), 2);
  EXPECT_EQ(Earlier->GetDataSize(), 4);
}

// A sorted local map or any extension needs version 2, and a plain frame needs 1. The document
// reports the highest need among its frames: after Sorted and Commented are deleted it reports 1,
// and with no frames it reports 0.
TEST(FrameVersion, NeedsTheNewerVersionForSortedMapsAndExtensions) {
  TGIFImage Image;
  TGIFSubImage* Sorted = AddFrame(Image, 1, 1);
  Sorted->GetColorMap()->AddColor(0);
  Sorted->GetColorMap()->SetSorted(true);
  TGIFSubImage* Commented = AddFrame(Image, 1, 1);
  Commented->GetExtensions()->Add(new TGIFCommentExtension(Commented));
  TGIFSubImage* Plain = AddFrame(Image, 1, 1);
  EXPECT_EQ(Sorted->RequiredVersion(), 2);
  EXPECT_EQ(Commented->RequiredVersion(), 2);
  EXPECT_EQ(Plain->RequiredVersion(), 1);
  EXPECT_EQ(Image.GetVersion(), 2);
  Image.GetImages()->Delete(0);
  Image.GetImages()->Delete(0);
  EXPECT_EQ(Image.GetVersion(), 1);
  Image.GetImages()->Delete(0);
  EXPECT_EQ(Image.GetVersion(), 0);
}

// Sets the caller's flag in its destructor, so a test can see whether a list operation destroyed
// the frame.
class TTrackedFrame : public TGIFSubImage {
 public:
  TTrackedFrame(TGIFImage* Image, bool& Destroyed) : TGIFSubImage(Image), FDestroyed(Destroyed) {}
  ~TTrackedFrame() override { FDestroyed = true; }

 private:
  // Held by reference, so the flag must outlive the frame.
  bool& FDestroyed;
};

TEST(FrameOwnership, DeleteFreesRemoveDoesNot) {
  TGIFImage Image;
  bool FirstGone = false, SecondGone = false;
  auto* First = new TTrackedFrame(&Image, FirstGone);
  auto* Second = new TTrackedFrame(&Image, SecondGone);
  Image.AddFrame(First);
  Image.AddFrame(Second);

  Image.GetImages()->Delete(0);
  EXPECT_TRUE(FirstGone);
  EXPECT_EQ(Image.GetImages()->GetCount(), 1);

  // Remove returns the index the frame had, which is 0 once First is gone, and does not destroy
  // it. A second Remove finds nothing and returns -1, so the test must delete Second itself.
  EXPECT_EQ(Image.GetImages()->Remove(Second), 0);
  EXPECT_FALSE(SecondGone);
  EXPECT_EQ(Image.GetImages()->Remove(Second), -1);
  delete Second;
  EXPECT_TRUE(SecondGone);
  // Indexing the now empty list throws EListError.
  EXPECT_THROW(Image.GetImages()->ItemAt(0), EListError);
}

TEST(FrameOwnership, AFreedFrameLeavesItsList) {
  TGIFImage Image;
  TGIFSubImage* First = AddFrame(Image, 1, 1);
  TGIFSubImage* Second = AddFrame(Image, 1, 1);
  // Deleting a frame directly takes it out of its document's list, leaving Second alone at index
  // 0.
  delete First;
  ASSERT_EQ(Image.GetImages()->GetCount(), 1);
  EXPECT_EQ(Image.GetImages()->FrameAt(0), Second);
}

// A frame freed inside the screen tells the document nothing; one reaching
// beyond it (as a file may have it) grows the screen, with the warnings
// clearing it gives.
TEST(FrameOwnership, AFreedFrameTellsTheScreenOnlyWhenBeyondIt) {
  // The 4x3 frame at (2,2) reaches x = 6 and y = 5. An 8x8 screen holds it and is left alone with
  // no warnings. A 3-wide screen grows to 6, the frame's left plus its width.
  const struct {
    Word ScreenWidth, ScreenHeight;
    Word ScreenWidthAfter, ScreenHeightAfter;
    size_t Warnings;
  } Cases[] = {{8, 8, 8, 8, 0}, {3, 8, 6, 8, 2}, {8, 1, 8, 2, 2}};
  for (const auto& c : Cases) {
    TGIFImage Image;
    TGIFSubImage* Frame = AddFrame(Image, 4, 3);
    Frame->SetLeft(2);
    Frame->SetTop(2);
    // The header is set after placement, so the screen can be smaller than the frame without the
    // growth that placement triggers.
    Image.GetHeader()->SetWidth(c.ScreenWidth);
    Image.GetHeader()->SetHeight(c.ScreenHeight);
    TWarnings Warnings;
    // Attached only now, so only warnings raised while the frame is freed are counted.
    Warnings.Attach(Image);
    delete Frame;
    EXPECT_EQ(Image.GetWidth(), c.ScreenWidthAfter) << c.ScreenWidth;
    EXPECT_EQ(Image.GetHeight(), c.ScreenHeightAfter) << c.ScreenHeight;
    EXPECT_EQ(Warnings.Messages.size(), c.Warnings) << c.ScreenWidth;
  }
}

// A document that goes runs none of its handlers, though a frame of it
// beyond the screen warns as it goes while the document lives.
TEST(FrameOwnership, AFreedDocumentRunsNoHandler) {
  int Calls = 0;
  auto Image = std::make_unique<TGIFImage>();
  TGIFSubImage* Frame = AddFrame(*Image, 4, 3);
  Frame->SetLeft(2);
  Image->GetHeader()->SetWidth(3);
  // The handlers are installed after the frame is set up, so any count comes from destroying the
  // document alone.
  Image->OnWarning = [&Calls](TObject*, Integer, const std::string&) { ++Calls; };
  Image->OnChange = [&Calls](TObject*) { ++Calls; };
  Image->OnProgress = [&Calls](TObject*, TProgressStage, Byte, bool, const TRect&,
                               const std::string&) { ++Calls; };
  Image.reset();
  EXPECT_EQ(Calls, 0);
}

// Logs its id and the list's length when it goes, and may free another frame
// of the same document on its way.
class TLoggedFrame : public TGIFSubImage {
 public:
  TLoggedFrame(TGIFImage* Image, std::vector<int>& Log, int Id)
      : TGIFSubImage(Image), FLog(Log), FId(Id) {}
  ~TLoggedFrame() override {
    // Each entry is id*100 plus the list's length, so frame 2 with three frames listed logs 203.
    FLog.push_back(FId * 100 + GetImage()->GetImages()->GetCount());
    // Freeing the victim here re-enters the list while the document may be clearing it.
    delete Victim;
  }
  TGIFSubImage* Victim = nullptr;

 private:
  std::vector<int>& FLog;
  int FId;
};

// Frames go in the order they were made, so that each one's blocks are
// freed below the later ones' and the heap is not given back frame by frame.
TEST(FrameOwnership, ClearingFreesFromTheFirstFrameAndKeepsTheListTrue) {
  TGIFImage Image;
  std::vector<int> Log;
  std::vector<TLoggedFrame*> Frames;
  for (int Id = 0; Id < 4; ++Id) {
    Frames.push_back(new TLoggedFrame(&Image, Log, Id));
    Image.AddFrame(Frames.back());
  }
  Frames[0]->Victim = Frames[2];  // freed while the document is being cleared
  // Frame 0 goes first with three others listed and logs 3. Frame 2, freed from frame 0's
  // destructor, is still listed when it logs 203. Frame 1 then sees only frame 3 (101), and frame
  // 3 sees none (300).
  Image.Clear();
  // Each frame is out of the list when it goes; the one freed by another
  // leaves the list itself.
  EXPECT_EQ(Log, (std::vector<int>{3, 203, 101, 300}));
  EXPECT_EQ(Image.GetImages()->GetCount(), 0);
}

// A freed document's rasters serve the frames made next, whether read or
// made in code, however the document went: the block store keeps their
// memory from the heap's other allocations meanwhile, and a raster made
// zeroed from it reads zero.
TEST(FrameOwnership, AFreedDocumentsRastersServeTheFramesMadeNext) {
  // The roads are: the document is destroyed and replaced before reloading, the same document is
  // loaded over, or a new document gets frames made in code.
  enum TRoad { rdDestroyed, rdLoadedOver, rdMadeInCode };
  constexpr int W = 48, H = 40;
  for (const TRoad Road : {rdDestroyed, rdLoadedOver, rdMadeInCode}) {
    SCOPED_TRACE(Road);
    auto Image = std::make_unique<TGIFImage>();
    std::set<const Byte*> Blocks;
    for (int i = 0; i < 3; ++i) {
      std::vector<Byte> Pixels(W * H);
      // Shifting by i gives each of the three frames different pixels.
      for (size_t n = 0; n < Pixels.size(); ++n) Pixels[n] = static_cast<Byte>((n + i) % 3);
      Blocks.insert(MakeFrame(*Image, Rect(0, 0, W, H), {clRed, clBlue, clLime}, Pixels)->GetData());
    }
    TMemoryStream File;
    Image->SaveToStream(&File);
    // Except when loading over, the old document is freed here, releasing its three rasters.
    if (Road != rdLoadedOver) Image = std::make_unique<TGIFImage>();
    // Blocks of the rasters' size asked for meanwhile get other memory.
    std::vector<std::unique_ptr<Byte[]>> Others;
    // Six allocations of exactly the raster size come between freeing and reuse, so the new frames
    // can reuse the blocks only if the store kept them.
    for (int i = 0; i < 6; ++i) Others.push_back(std::make_unique<Byte[]>(W * H));
    std::vector<TGIFSubImage*> Made;
    if (Road == rdMadeInCode) {
      for (int i = 0; i < 3; ++i) Made.push_back(AddFrame(*Image, W, H));
    } else {
      File.SetPosition(0);
      Image->LoadFromStream(&File);
      for (Integer i = 0; i < Image->GetImages()->GetCount(); ++i)
        Made.push_back(Image->GetImages()->FrameAt(i));
    }
    ASSERT_EQ(Made.size(), 3u);
    for (TGIFSubImage* Frame : Made) {
      // Sanitizer builds take rasters from the heap, which keeps no block.
      if (plat::BlocksAreStored()) {
        // Each new frame's raster must be one of the three blocks recorded before.
        EXPECT_TRUE(Blocks.count(Frame->GetData()) == 1);
      }
      if (Road == rdMadeInCode) {
        // Frames made in code must read all zero even though the reused block held earlier pixels.
        EXPECT_EQ(Raster(Frame), std::vector<Byte>(W * H, 0));
      }
    }
  }
}

// Masking weighs its candidates with their pixels in the frame, and leaves
// each frame's raster in the block it was read into: a raster taken from
// the store and put back would be copied, twice a frame.
TEST(FrameOwnership, MaskingLeavesEachRasterInItsBlock) {
  constexpr int W = 48, H = 40;
  TGIFImage Made;
  for (int i = 0; i < 4; ++i) {
    // Even rows change in every frame, odd rows repeat the one before:
    // the frame stays whole, and its repeating rows are candidates.
    std::vector<Byte> Pixels(W * H);
    for (size_t n = 0; n < Pixels.size(); ++n)
      Pixels[n] = static_cast<Byte>((n / W) % 2 == 0 ? (n / 5 + i) % 3 : n / 3 % 3);
    MakeFrame(Made, Rect(0, 0, W, H), {clRed, clBlue, clLime, clBlack}, Pixels);
  }
  TMemoryStream File;
  Made.SaveToStream(&File);
  TGIFImage Image;
  File.SetPosition(0);
  Image.LoadFromStream(&File);
  ASSERT_EQ(Image.GetImages()->GetCount(), 4);
  std::vector<const Byte*> Blocks;
  // Raster addresses are taken after loading, so the check below compares against the blocks the
  // reader filled.
  for (Integer i = 0; i < 4; ++i) Blocks.push_back(Image.GetImages()->FrameAt(i)->GetData());
  Image.Optimize(opMaskUnchanged | opTrim);
  ASSERT_EQ(Image.GetImages()->GetCount(), 4);
  for (Integer i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TGIFSubImage* Frame = Image.GetImages()->FrameAt(i);
    EXPECT_EQ(Frame->GetWidth(), W);
    EXPECT_EQ(Frame->GetData(), Blocks[static_cast<size_t>(i)]);
  }
}

TEST(FrameOwnership, FreeingTheGraphicControlExtensionClearsTheFrameLink) {
  TGIFImage Image;
  TGIFSubImage* Frame = AddFrame(Image, 1, 1);
  // Two graphic control extensions are added, and the frame links only the first.
  auto* GCE = new TGIFGraphicControlExtension(Frame);
  Frame->GetExtensions()->Add(GCE);
  auto* Second = new TGIFGraphicControlExtension(Frame);
  Frame->GetExtensions()->Add(Second);
  EXPECT_EQ(Frame->GetGraphicControlExtension(), GCE);
  GCE->SetTransparent(true);
  EXPECT_TRUE(Frame->GetTransparent());
  EXPECT_TRUE(Image.HasTransparentFrame());

  delete GCE;
  // Freeing the linked extension clears the link and the transparency seen by both frame and
  // document. The second extension is not linked in its place, though it stays listed.
  EXPECT_EQ(Frame->GetGraphicControlExtension(), nullptr);
  EXPECT_FALSE(Frame->GetTransparent());
  EXPECT_FALSE(Image.HasTransparentFrame());
  ASSERT_EQ(Frame->GetExtensions()->GetCount(), 1);
  EXPECT_EQ(Frame->GetExtensions()->ExtensionAt(0), Second);

  // Deleting through the list frees the remaining extension.
  Frame->GetExtensions()->Delete(0);
  EXPECT_EQ(Frame->GetExtensions()->GetCount(), 0);
}

TEST(FrameListOperations, InsertAndMoveKeepTheOrder) {
  TGIFImage Image;
  TGIFSubImage* A = AddFrame(Image, 1, 1);
  TGIFSubImage* B = AddFrame(Image, 1, 1);
  auto* C = new TGIFSubImage(&Image);
  Image.GetImages()->Insert(0, C);
  // Inserting C at 0 gives C, A, B, and moving index 0 to 2 gives A, B, C.
  Image.GetImages()->Move(0, 2);
  EXPECT_EQ(Image.GetImages()->FrameAt(0), A);
  EXPECT_EQ(Image.GetImages()->FrameAt(1), B);
  EXPECT_EQ(Image.GetImages()->FrameAt(2), C);
  // With three frames, index 4 is past the end for Insert and index 3 is past the last index for
  // Move; both throw.
  EXPECT_THROW(Image.GetImages()->Insert(4, C), EListError);
  EXPECT_THROW(Image.GetImages()->Move(0, 3), EListError);
}

// Setting a rendering marks the frame rendered without touching the document. Writing a palette
// drops the rendering, marks the document's palette modified and fires OnChange once with the
// frame as sender. Writing a null palette fires nothing more.
TEST(FramePalette, WritingItDropsTheRenderingAndTellsTheDocument) {
  TGIFImage Image;
  auto* Frame = new TTestFrame(&Image);
  Image.AddFrame(Frame);
  Frame->SetPlacementAll(0, 0, 1, 1);
  TObject* ChangeSender = nullptr;
  int Changes = 0;
  Image.OnChange = [&](TObject* Sender) {
    ChangeSender = Sender;
    ++Changes;
  };
  Frame->SetRendering(PaletteRendering(WebSafePalette()));
  EXPECT_TRUE(Frame->GetRendered());
  EXPECT_FALSE(Image.GetPaletteModified());

  Frame->SetPalette(WebSafePalette());
  EXPECT_FALSE(Frame->GetRendered());
  EXPECT_TRUE(Image.GetPaletteModified());
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(ChangeSender, Frame);

  Frame->SetPalette(nullptr);
  EXPECT_EQ(Changes, 1);
}

// With no paint options and an empty local map the frame uses the document palette. One local
// color gives a palette of 1. Dithering switches to the 216-entry web cube even though a local map
// exists.
TEST(FramePalette, ComesFromTheLocalMapTheWebCubeOrTheDocument) {
  TGIFImage Image;
  Image.SetPaintOptions(0);
  TGIFSubImage* Frame = AddFrame(Image, 1, 1);
  Image.GetGlobalColorMap()->AddColor(1);
  Image.GetGlobalColorMap()->AddColor(2);
  EXPECT_EQ(Frame->GetPalette(), Image.GetPalette());
  Frame->GetColorMap()->AddColor(3);
  EXPECT_EQ(PaletteSize(Frame->GetPalette()), 1);
  Image.SetPaintOptions(poDither);
  EXPECT_EQ(PaletteSize(Frame->GetPalette()), 216);
}

TEST(FrameAssign, CopiesAnotherFrameDeeply) {
  TGIFImage Image;
  TGIFSubImage* Source = AddFrame(Image, 2, 1);
  // Placement at (3,4) with size 2x1 yields the rectangle (3,4,5,5): right = 3+2 and bottom = 4+1.
  Source->SetPlacementAll(3, 4, 2, 1);
  Source->SetInterlaced(true);
  Source->GetColorMap()->AddColor(RGB(1, 2, 3));
  Source->GetColorMap()->AddColor(RGB(4, 5, 6));
  Source->PixelAt(1, 0) = 1;
  auto* GCE = new TGIFGraphicControlExtension(Source);
  Source->GetExtensions()->Add(GCE);
  GCE->SetTransparent(true);
  GCE->SetTransparentColorIndex(1);
  GCE->SetDelayTime(25);

  auto* Copy = new TGIFSubImage(&Image);
  Image.AddFrame(Copy);
  Copy->Assign(Source);
  EXPECT_EQ(Copy->PlacementRect(), Rect(3, 4, 5, 5));
  EXPECT_TRUE(Copy->GetInterlaced());
  EXPECT_EQ(Copy->PixelAt(1, 0), 1);
  // The copy owns a separate raster and its own extension, whose frame link points at the copy.
  EXPECT_NE(Copy->GetData(), Source->GetData());
  EXPECT_EQ(Copy->GetColorMap()->ColorAt(1), static_cast<TColor>(RGB(4, 5, 6)));
  EXPECT_TRUE(Copy->GetTransparent());
  ASSERT_EQ(Copy->GetExtensions()->GetCount(), 1);
  TGIFGraphicControlExtension* CopiedGCE = Copy->GetGraphicControlExtension();
  ASSERT_NE(CopiedGCE, nullptr);
  EXPECT_NE(CopiedGCE, GCE);
  EXPECT_EQ(CopiedGCE->GetFrame(), Copy);
  EXPECT_EQ(CopiedGCE->GetDelayTime(), 25);
  EXPECT_EQ(CopiedGCE->GetTransparentColorIndex(), 1);

  // Assigning a frame to itself keeps its pixels. Assigning null empties the raster and extensions
  // but leaves the placement's left at 3.
  Copy->Assign(Copy);
  EXPECT_EQ(Copy->PixelAt(1, 0), 1);
  Copy->Assign(nullptr);
  EXPECT_TRUE(Copy->IsEmpty());
  EXPECT_EQ(Copy->GetExtensions()->GetCount(), 0);
  EXPECT_EQ(Copy->GetLeft(), 3);
}

}  // namespace
