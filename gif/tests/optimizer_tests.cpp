#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "gif/gif_extensions.h"
#include "gif/gif_optimizer.h"
#include "gif/tests/gif_codec_support.h"
#include "gif/tests/gif_test_support.h"
#include "platform/rtl/components.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/published.h"
#include "testing/giflib/giflib_reference.h"

using namespace gif;
using namespace giftest;

namespace {

const std::vector<TColor> kTwoColors = {clRed, clBlue};

// The frame's graphic control extension, made when missing.
TGIFGraphicControlExtension* Control(TGIFSubImage* Frame) {
  if (Frame->GetGraphicControlExtension() == nullptr)
    Frame->GetExtensions()->Add(new TGIFGraphicControlExtension(Frame));
  return Frame->GetGraphicControlExtension();
}

// The saved file, so that a change of anything written shows.
std::vector<Byte> Saved(TGIFImage& Image) {
  TMemoryStream Stream;
  Image.SaveToStream(&Stream);
  return Contents(Stream);
}

// Two 3x2 frames with their own maps; the second repeats the first.
void TwoEqualFrames(TGIFImage& Image) {
  const std::vector<Byte> Pixels = {0, 1, 0, 1, 0, 1};
  MakeFrame(Image, Rect(0, 0, 3, 2), kTwoColors, Pixels);
  MakeFrame(Image, Rect(0, 0, 3, 2), kTwoColors, Pixels);
}

TEST(Optimizer, ARepeatedFrameShrinksToOnePixel) {
  struct Case {
    const char* Name;
    TDisposalMethod PreviousDisposal;
    Integer SecondMapSize;  // colours in the second frame's map
    bool Shrunk;
    // The second frame flagged transparent at this index, beyond its map
    // and taken by no pixel (as some writers flag frames).
    Integer FlaggedIndex = -1;
  };
  const Case Cases[] = {
      {"after a kept frame", dpNone, 2, true},
      // The next frame covers all it would clear: it is kept instead.
      {"after a frame disposed to the background", dpBackground, 2, true},
      {"after a frame restored to what was before", dpPrevious, 2, false},
      // Readers differ on such a disposal: the frame is weighed against the
      // one before alone.
      {"after a frame of a disposal beyond the four", TDisposalMethod(5), 2, true},
      {"with a full local map", dpNone, 256, true},
      {"flagged transparent beyond its map", dpNone, 2, true, 2},
      {"flagged beyond its map, weighed against the frame before", TDisposalMethod(5), 2, true,
       2},
  };
  for (const Case& c : Cases) {
    TGIFImage Image;
    TwoEqualFrames(Image);
    Control(Image.GetImages()->FrameAt(0))->SetDisposalMethod(c.PreviousDisposal);
    TGIFSubImage* Second = Image.GetImages()->FrameAt(1);
    for (Integer n = 2; n < c.SecondMapSize; ++n)
      Second->GetColorMap()->AddColor(static_cast<TColor>(n));
    if (c.FlaggedIndex >= 0) {
      Control(Second)->SetTransparent(true);
      Control(Second)->GetRecord().TransparentColorIndex = static_cast<Byte>(c.FlaggedIndex);
    }
    const std::vector<Byte> Before = Saved(Image);

    Image.Optimize(opMaskUnchanged);
    if (!c.Shrunk) {
      EXPECT_EQ(Saved(Image), Before) << c.Name;
      continue;
    }
    EXPECT_EQ(Second->PlacementRect(), Rect(0, 0, 1, 1)) << c.Name;
    EXPECT_LT(Saved(Image).size(), Before.size()) << c.Name;
  }
}

// Frames over a full 256-entry map: what changes is cut out, and the
// pixels inside it that repeat the screen take an index the frame's own
// pixels leave free; with none free they stay as they are.
TEST(Optimizer, FullMapsCropToTheChangeAndMaskWithAFreeIndex) {
  struct Case {
    const char* Name;
    Integer Left, Top;  // where the first changed pixel is; the other is at 29, 13
    bool FreeIndex;     // the frames leave index 77 unused
    bool Masked;
  };
  const Case Cases[] = {
      {"cut out, then masked", 3, 2, false, true},
      {"the whole frame changes, an index free", 0, 0, true, true},
      {"the whole frame changes, none free", 0, 0, false, false},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage Image;
    for (Integer i = 0; i < 256; ++i)
      Image.GetGlobalColorMap()->AddColor(static_cast<TColor>(RGB(i, 255 - i, i / 2)));
    const Integer W = 30, H = 14;
    std::vector<Byte> First(size_t(W * H));
    for (size_t n = 0; n < First.size(); ++n) First[n] = Byte(n * 7 % 256);
    if (c.FreeIndex) std::replace(First.begin(), First.end(), Byte(77), Byte(78));
    std::vector<Byte> Next = First;
    const size_t A = size_t(c.Top * W + c.Left), B = size_t(13 * W + 29);
    Next[A] = Next[A] == 5 ? 6 : 5;
    Next[B] = Next[B] == 5 ? 6 : 5;
    MakeFrame(Image, Rect(0, 0, W, H), {}, First);
    TGIFSubImage* Second = MakeFrame(Image, Rect(0, 0, W, H), {}, Next);
    Image.Optimize(opMaskUnchanged);
    EXPECT_EQ(Image.GetGlobalColorMap()->GetCount(), 256);
    EXPECT_EQ(Second->PlacementRect(), Rect(c.Left, c.Top, W, H));
    const std::vector<Byte> Left = Raster(Second);
    ASSERT_EQ(Left.size(), size_t((W - c.Left) * (H - c.Top)));
    EXPECT_EQ(Left.front(), Next[A]);
    EXPECT_EQ(Left.back(), Next[B]);
    ASSERT_EQ(Second->GetTransparent(), c.Masked);
    if (!c.Masked) continue;
    const Byte T = Second->GetGraphicControlExtension()->GetTransparentColorIndex();
    if (c.FreeIndex) {
      EXPECT_EQ(T, 77);
    }
    EXPECT_NE(T, Next[A]);
    EXPECT_NE(T, Next[B]);
    EXPECT_EQ(std::count(Left.begin(), Left.end(), T), std::ptrdiff_t(Left.size() - 2));
  }
}

TEST(Optimizer, ChangesAreFoundByColourNotIndexAndNeverUnderTransparency) {
  TGIFImage Image;
  // The first frame's index 2 is transparent: what shows there is unknown.
  MakeFrame(Image, Rect(0, 0, 5, 1), {clRed, clBlue, clLime}, {0, 1, 2, 0, 1}, 2);
  // The same colours by other indexes, but over the transparent pixel.
  TGIFSubImage* Second =
      MakeFrame(Image, Rect(0, 0, 5, 1), {clBlue, clRed, clLime}, {1, 0, 1, 1, 0});
  Image.Optimize(opMaskUnchanged);
  EXPECT_EQ(Second->PlacementRect(), Rect(2, 0, 3, 1));
  EXPECT_EQ(Raster(Second), (std::vector<Byte>{1}));
}

TEST(Optimizer, ABorrowedTransparentIndexIsNeverOneTheFrameShows) {
  // Every frame uses the global map; the first frame's transparent index 1
  // is a colour the third frame shows, so the third cannot borrow it. Its
  // middle repeats the second frame's noise; its ends change.
  TGIFImage Image;
  Image.GetGlobalColorMap()->AddColor(clRed);
  Image.GetGlobalColorMap()->AddColor(clBlue);
  const Integer W = 400;
  std::vector<Byte> Noise(static_cast<size_t>(W));
  uint32_t Seed = 5;
  for (Byte& b : Noise) b = Byte((Seed = Seed * 1664525u + 1013904223u) >> 31);
  std::vector<Byte> Ends = Noise;
  Ends.front() ^= 1;
  Ends.back() ^= 1;
  MakeFrame(Image, Rect(0, 0, W, 1), {}, std::vector<Byte>(size_t(W), 0), 1);
  MakeFrame(Image, Rect(0, 0, W, 1), {}, Noise);
  TGIFSubImage* Third = MakeFrame(Image, Rect(0, 0, W, 1), {}, Ends);
  Image.Optimize(opMaskUnchanged);
  ASSERT_TRUE(Third->GetTransparent());
  const Byte T = Third->GetGraphicControlExtension()->GetTransparentColorIndex();
  EXPECT_EQ(T, 2);
  EXPECT_EQ(Image.GetGlobalColorMap()->ColorAt(2), clBlack);
  std::vector<Byte> Expected(size_t(W), T);
  Expected.front() = Ends.front();
  Expected.back() = Ends.back();
  EXPECT_EQ(Raster(Third), Expected);
}

// Frames are weighed against what the screen shows when they come, not
// only against the frame before: a frame that repeats an older picture
// seen through a small one is cut to what it changes; a frame cleared to
// the background afterwards is cut to what it draws where the screen shows
// nothing; and pixels made transparent in a scattered pattern show their
// colour again where that codes smaller.
TEST(Optimizer, FramesAreWeighedAgainstWhatTheScreenShows) {
  const Integer W = 40, H = 20;
  const std::vector<TColor> Colors = {clRed, clBlue, clLime, clBlack};
  std::vector<Byte> Stripes(size_t(W * H));
  for (Integer n = 0; n < W * H; ++n) Stripes[size_t(n)] = Byte(n / W % 2);
  // The stripes with a 4 x 3 block of index 2 at (30, 10).
  std::vector<Byte> Marked = Stripes;
  for (Integer y = 10; y < 13; ++y)
    for (Integer x = 30; x < 34; ++x) Marked[size_t(y * W + x)] = 2;
  struct TCase {
    const char* Name;
    std::function<void(TGIFImage&)> Build;
    Integer Frame;  // the frame looked at
    TRect Place;    // where it is afterwards
    bool Masked;    // false: its pixels show their colour again, few transparent
  };
  const TCase Cases[] = {
      {"the stripes again after a patch, with a mark",
       [&](TGIFImage& I) {
         MakeFrame(I, Rect(0, 0, W, H), Colors, Stripes);
         MakeFrame(I, Rect(4, 4, 8, 8), Colors, std::vector<Byte>(16, 2));
         MakeFrame(I, Rect(0, 0, W, H), Colors, Marked);
       },
       2, Rect(4, 4, 34, 13), true},
      {"a sprite moving on frames cleared to the background",
       [&](TGIFImage& I) {
         for (Integer f = 0; f < 3; ++f) {
           std::vector<Byte> Sprite(size_t(W * H), 3);
           for (Integer y = 5; y < 9; ++y)
             for (Integer x = 5 + f * 10; x < 9 + f * 10; ++x) Sprite[size_t(y * W + x)] = 2;
           Control(MakeFrame(I, Rect(0, 0, W, H), Colors, Sprite, 3))
               ->SetDisposalMethod(dpBackground);
         }
       },
       2, Rect(25, 5, 29, 9), true},
      {"noise half changed, the rest made transparent",
       [&](TGIFImage& I) {
         std::vector<Byte> Noise(size_t(W * H)), Next(size_t(W * H));
         uint32_t Seed = 3;
         auto Bit = [&Seed] { return Byte((Seed = Seed * 1664525u + 1013904223u) >> 31); };
         for (Byte& b : Noise) b = Bit();
         for (size_t n = 0; n < Noise.size(); ++n) Next[n] = Bit() != 0 ? Byte(1 - Noise[n]) : 3;
         Next.front() = Byte(1 - Noise.front());
         Next.back() = Byte(1 - Noise.back());
         MakeFrame(I, Rect(0, 0, W, H), Colors, Noise);
         MakeFrame(I, Rect(0, 0, W, H), Colors, Next, 3);
       },
       1, Rect(0, 0, W, H), false},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage Image;
    c.Build(Image);
    const size_t Before = Saved(Image).size();
    Image.Optimize(opMaskUnchanged);
    TGIFSubImage* F = Image.GetImages()->FrameAt(c.Frame);
    EXPECT_EQ(F->PlacementRect(), c.Place);
    EXPECT_LT(Saved(Image).size(), Before);
    if (!c.Masked) {
      // Shown in colour again where that codes smaller than transparency.
      const Byte T = F->GetGraphicControlExtension()->GetTransparentColorIndex();
      const std::vector<Byte> Pixels = Raster(F);
      EXPECT_LT(std::count(Pixels.begin(), Pixels.end(), T), 100);
    }
  }
}

// A frame that shows nothing goes, its delay added to the frame before;
// where the sum does not fit the 16-bit field (655.35 s), the frame stays
// as one transparent pixel with its own delay, so no time is lost.
TEST(Optimizer, AFrameThatShowsNothingGoesAndItsDelayStays) {
  struct Case {
    const char* Name;
    bool PreviousHasControl;
    Word PreviousDelay, Delay;
    Word ExpectedDelay;
    Integer Frames = 1;
  };
  const Case Cases[] = {
      {"previous frame without a graphic control", false, 0, 30, 30},
      {"previous frame with a delay", true, 10, 30, 40},
      {"a sum that just fits", true, 65000, 535, 65535},
      {"600 s and 100 s", true, 60000, 10000, 60000, 2},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage Image;
    TwoEqualFrames(Image);
    TGIFSubImage* First = Image.GetImages()->FrameAt(0);
    if (c.PreviousHasControl) Control(First)->SetDelayTime(c.PreviousDelay);
    Control(Image.GetImages()->FrameAt(1))->SetDelayTime(c.Delay);
    Image.Optimize(opMaskUnchanged | opTrim);
    ASSERT_EQ(Image.GetImages()->GetCount(), c.Frames);
    ASSERT_NE(First->GetGraphicControlExtension(), nullptr);
    EXPECT_EQ(First->GetGraphicControlExtension()->GetDelayTime(), c.ExpectedDelay);
    Integer Total = 0;
    for (Integer i = 0; i < Image.GetImages()->GetCount(); ++i)
      Total += Image.GetImages()->FrameAt(i)->GetGraphicControlExtension()->GetDelayTime();
    EXPECT_EQ(Total, c.PreviousDelay + c.Delay);
    if (c.Frames == 2) {
      TGIFSubImage* Kept = Image.GetImages()->FrameAt(1);
      EXPECT_EQ(Kept->PlacementRect(), Rect(0, 0, 1, 1));
      EXPECT_TRUE(Kept->GetTransparent());
    }
  }
}

TEST(Optimizer, AnInvisibleFrameStaysWhereItsDelayOrScreenCannotMove) {
  struct Case {
    const char* Name;
    Word FirstDelay;
    TDisposalMethod FirstDisposal;
    Integer InvisibleFrame;  // which frame shows nothing
    Integer Frames;          // frames left
  };
  const Case Cases[] = {
      {"first frame with a delay", 50, dpNone, 0, 2},
      {"first frame without a delay", 0, dpNone, 0, 1},
      {"after a frame disposed to the background", 0, dpBackground, 1, 2},
  };
  for (const Case& c : Cases) {
    TGIFImage Image;
    const std::vector<Byte> Clear(6, 2), Shown = {0, 1, 0, 1, 0, 1};
    const std::vector<TColor> Colors = {clRed, clBlue, clBlack};
    MakeFrame(Image, Rect(0, 0, 3, 2), Colors, c.InvisibleFrame == 0 ? Clear : Shown, 2);
    MakeFrame(Image, Rect(0, 0, 3, 2), Colors, c.InvisibleFrame == 1 ? Clear : Shown, 2);
    TGIFSubImage* First = Image.GetImages()->FrameAt(0);
    Control(First)->SetDelayTime(c.FirstDelay);
    Control(First)->SetDisposalMethod(c.FirstDisposal);
    Image.Optimize(opTrim);
    ASSERT_EQ(Image.GetImages()->GetCount(), c.Frames) << c.Name;
    if (c.Frames == 2) {
      TGIFSubImage* Kept = Image.GetImages()->FrameAt(c.InvisibleFrame);
      EXPECT_EQ(Kept->GetWidth(), 1) << c.Name;
      EXPECT_EQ(Kept->GetHeight(), 1) << c.Name;
      EXPECT_EQ(Raster(Kept), std::vector<Byte>{2}) << c.Name;
    }
    if (c.FirstDelay != 0) {
      EXPECT_EQ(First->GetGraphicControlExtension()->GetDelayTime(), c.FirstDelay) << c.Name;
    }
  }
}

TEST(Optimizer, TrimmingCropsTheTransparentMargin) {
  TGIFImage Image;
  Image.SetWidth(20);
  Image.SetHeight(20);
  // 6x5 at (3, 4): a 2-pixel transparent margin on every side but the
  // bottom, which has none, around a 2x3 block.
  std::vector<Byte> Pixels(30, 9);
  const Byte Block[3][2] = {{1, 2}, {3, 4}, {5, 9}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) Pixels[static_cast<size_t>((y + 2) * 6 + x + 2)] = Block[y][x];
  std::vector<TColor> Colors(10, clWhite);
  TGIFSubImage* Frame = MakeFrame(Image, Rect(3, 4, 9, 9), Colors, Pixels, 9);
  Frame->TrimTransparentBorder();
  EXPECT_EQ(Frame->PlacementRect(), Rect(5, 6, 7, 9));
  EXPECT_EQ(Raster(Frame), (std::vector<Byte>{1, 2, 3, 4, 5, 9}));
  EXPECT_EQ(Image.GetWidth(), 20);

  Frame->TrimTransparentBorder();  // nothing more to trim
  EXPECT_EQ(Frame->PlacementRect(), Rect(5, 6, 7, 9));
  std::fill_n(Frame->GetData(), Frame->GetDataSize(), 9);
  Frame->TrimTransparentBorder();
  EXPECT_TRUE(Frame->IsEmpty());
}

// A frame may reach past the last position 16 bits hold, where none of its
// pixels can be placed. Cut to a block there, it would wrap round to the
// other side (and off the screen the optimiser plays it on): it is not
// cut, by trimming or by masking, and keeps its place and pixels.
TEST(Optimizer, AFrameReachingPastTheLastPositionIsNotCutThere) {
  for (const TOptimizeOptions Options : {opTrim, opMaskUnchanged, opAll}) {
    SCOPED_TRACE(int(Options));
    TGIFImage Image;
    // Transparent on the left, shown past 65535 only.
    std::vector<Byte> Pixels(20 * 2, 0);
    for (size_t n = 0; n < Pixels.size(); ++n) Pixels[n] = n % 20 >= 12 ? 1 : 0;
    TGIFSubImage* Frame = MakeFrame(Image, Rect(65530, 7, 65550, 9), kTwoColors, Pixels, 0);
    Image.Optimize(Options);
    ASSERT_EQ(Image.GetImages()->GetCount(), 1);
    EXPECT_EQ(Frame->PlacementRect(), Rect(65530, 7, 65550, 9));
    EXPECT_EQ(Raster(Frame), Pixels);
  }
  // Asked directly, the cut is refused.
  TGIFImage Image;
  TGIFSubImage* Frame = MakeFrame(Image, Rect(65530, 0, 65540, 1), kTwoColors,
                                  std::vector<Byte>(10, 1));
  EXPECT_THROW(Frame->CropRaster(6, 0, 9, 0), GIFException);
  Frame->CropRaster(5, 0, 9, 0);
  EXPECT_EQ(Frame->PlacementRect(), Rect(65535, 0, 65540, 1));
}

TEST(Optimizer, StripHiddenKeepsWhatAnAnimationNeeds) {
  struct Case {
    const char* Name;
    Integer Frames;
    bool LoopKept, DelayControlKept;
  };
  const Case Cases[] = {{"animation", 2, true, true}, {"single frame", 1, false, false}};
  for (const Case& c : Cases) {
    TGIFImage Image;
    for (Integer i = 0; i < c.Frames; ++i) {
      TGIFSubImage* F = MakeFrame(Image, Rect(0, 0, 2, 1), kTwoColors, {0, Byte(i == 0 ? 0 : 1)});
      Control(F)->SetDelayTime(10);
    }
    TGIFSubImage* First = Image.GetImages()->FrameAt(0);
    First->GetExtensions()->Insert(0, new TGIFAppExtNSLoop(First));
    auto* Comment = new TGIFCommentExtension(First);
    Comment->GetText()->Add("made by hand");
    First->GetExtensions()->Add(Comment);
    Image.Optimize(opStripHidden);
    std::set<std::string> Kinds;
    for (Integer e = 0; e < First->GetExtensions()->GetCount(); ++e)
      Kinds.insert(First->GetExtensions()->ExtensionAt(e)->ClassName());
    EXPECT_EQ(Kinds.count("TGIFAppExtNSLoop"), c.LoopKept ? 1u : 0u) << c.Name;
    EXPECT_EQ(Kinds.count("TGIFGraphicControlExtension"), c.DelayControlKept ? 1u : 0u) << c.Name;
    EXPECT_EQ(Kinds.count("TGIFCommentExtension"), 0u) << c.Name;
  }
}

TEST(Optimizer, StripHiddenDropsUselessTransparencyAndCoveredDisposal) {
  struct Case {
    const char* Name;
    TDisposalMethod NextDisposal;
    TRect NextPlace;
    TDisposalMethod Expected;
  };
  const Case Cases[] = {
      {"covered by the next frame", dpNone, Rect(0, 0, 3, 2), dpNone},
      {"next frame smaller", dpNone, Rect(0, 0, 2, 2), dpBackground},
      {"next frame restores", dpPrevious, Rect(0, 0, 3, 2), dpBackground},
  };
  for (const Case& c : Cases) {
    TGIFImage Image;
    // The first frame's transparent index 2 is on no pixel.
    TGIFSubImage* First =
        MakeFrame(Image, Rect(0, 0, 3, 2), {clRed, clBlue, clBlack}, {0, 1, 0, 1, 0, 1}, 2);
    Control(First)->SetDelayTime(5);
    Control(First)->SetDisposalMethod(dpBackground);
    TGIFSubImage* Next = MakeFrame(Image, c.NextPlace, kTwoColors,
                                   std::vector<Byte>(size_t(c.NextPlace.Width() * 2), 1));
    Control(Next)->SetDelayTime(5);
    Control(Next)->SetDisposalMethod(c.NextDisposal);
    Image.Optimize(opStripHidden);
    EXPECT_FALSE(First->GetTransparent()) << c.Name;
    ASSERT_NE(First->GetGraphicControlExtension(), nullptr) << c.Name;
    EXPECT_EQ(First->GetGraphicControlExtension()->GetDisposalMethod(), c.Expected) << c.Name;
  }
}

TEST(Optimizer, SortingMapsKeepsAnUnusedTransparentIndexHarmless) {
  TGIFImage Image;
  // Entry 2 is transparent but on no pixel; sorting drops it.
  TGIFSubImage* Frame = MakeFrame(Image, Rect(0, 0, 3, 1), {clRed, clBlue, clBlack}, {1, 1, 0}, 2);
  Image.Optimize(opSortColorMaps);
  EXPECT_EQ(Frame->GetColorMap()->GetCount(), 2);
  EXPECT_EQ(Frame->GetColorMap()->ColorAt(0), clBlue);
  EXPECT_EQ(Raster(Frame), (std::vector<Byte>{0, 0, 1}));
  EXPECT_FALSE(Frame->GetTransparent());
}

// Sorting a map by use renumbers every colour, and a frame whose colours
// the others outnumber can end up at the top of the map, coded wider than
// before: here a 16x16 frame of the map's first two colours beside a
// 64x64 frame of the other fourteen. Such a sort is not made, and the
// document is written as before; a sort that drops unused entries and
// codes no wider is made.
TEST(Optimizer, SortingAMapNeverCodesItsFramesLarger) {
  struct TCase {
    const char* Name;
    bool SmallFrame;  // the 16x16 frame of colours 0 and 1 is there
    Integer MapSize;
    Integer Count;  // the global map's entries after sorting
  };
  const TCase Cases[] = {
      {"a frame's colours would go to the top", true, 16, 16},
      {"unused entries go", false, 32, 14},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage Image;
    Image.SetCompactCoding(true);
    for (Integer i = 0; i < c.MapSize; ++i)
      Image.GetGlobalColorMap()->AddColor(TColor(i * 0x070707));
    std::vector<Byte> Large(64 * 64);
    for (size_t n = 0; n < Large.size(); ++n) Large[n] = Byte(2 + (n * 7 + n / 64) % 14);
    MakeFrame(Image, Rect(0, 0, 64, 64), {}, Large);
    if (c.SmallFrame) {
      std::vector<Byte> Small(16 * 16);
      for (size_t n = 0; n < Small.size(); ++n) Small[n] = Byte((n * n / 3 + n / 5) % 2);
      MakeFrame(Image, Rect(0, 0, 16, 16), {}, Small);
    }
    const std::vector<Byte> Before = Saved(Image);
    Image.Optimize(opSortColorMaps);
    EXPECT_EQ(Image.GetGlobalColorMap()->GetCount(), c.Count);
    if (c.SmallFrame)
      EXPECT_EQ(Saved(Image), Before);
    else
      EXPECT_LT(Saved(Image).size(), Before.size());
  }
}

// The colours each frame leaves on the screen, frame after frame (frames
// drawn over what stays, each with its own map and transparency).
std::vector<std::vector<Cardinal>> Screens(TGIFImage& Image) {
  const Integer W = Image.GetHeader()->GetWidth(), H = Image.GetHeader()->GetHeight();
  std::vector<Cardinal> Screen(size_t(W * H), 0xFF000000);
  std::vector<std::vector<Cardinal>> Shown;
  for (Integer f = 0; f < Image.GetImages()->GetCount(); ++f) {
    TGIFSubImage* F = Image.GetImages()->FrameAt(f);
    const TGIFColor* Map = F->EffectiveColorMap()->GetData();
    TGIFGraphicControlExtension* GCE = F->GetGraphicControlExtension();
    const Integer T = GCE != nullptr && GCE->GetTransparent() ? GCE->GetTransparentColorIndex() : -1;
    for (Integer y = 0; y < F->GetHeight(); ++y)
      for (Integer x = 0; x < F->GetWidth(); ++x) {
        const Byte v = F->GetData()[y * F->GetWidth() + x];
        if (v != T)
          Screen[size_t((F->GetTop() + y) * W + F->GetLeft() + x)] =
              Cardinal(Map[v].Red) << 16 | Cardinal(Map[v].Green) << 8 | Map[v].Blue;
      }
    Shown.push_back(Screen);
  }
  return Shown;
}

// Where a frame repeats what the screen shows, each repeating pixel may be
// left in colour or made transparent: chosen pixel by pixel as the coder's
// strings go, the frame codes shorter than by any fixed rule (every such
// pixel transparent, none, those in runs of at least 4 or 16, the frame
// as it is), and shows the same. The frames: a test pattern of colour
// bars, a shaded band crossing them and two squares of noise, all moved
// between the two frames.
TEST(Optimizer, RepeatingPixelsAreChosenOneByOneWhereThatCodesShorter) {
  const Integer W = 96, H = 64;
  std::vector<TColor> Colors;
  for (Integer i = 0; i < 15; ++i) Colors.push_back(TColor(0x10 * i | (0x0F * i) << 8));
  Colors.push_back(clFuchsia);  // 15, the second frame's transparent index
  constexpr Byte T = 15;
  struct TCase {
    Integer Band;  // the band's width
    Integer Time;  // of the first frame: where everything is, and the noise
  };
  const TCase Cases[] = {{24, 15}, {26, 18}, {22, 16}, {28, 11}};
  // The pattern at Time, its squares holding the noise Noise seeds.
  auto Pattern = [&](Integer Band, Integer Time, Integer Noise) {
    std::vector<Byte> P(size_t(W * H));
    for (Integer y = 0; y < H; ++y)
      for (Integer x = 0; x < W; ++x) {
        const Integer d = x + y * 2 - Time * 3 - 20;
        P[size_t(y * W + x)] = d >= 0 && d < Band ? Byte(7 + (x / 4 + Time) % 7) : Byte(x * 7 / W);
      }
    for (Integer q = 0; q < 2; ++q) {
      uint32_t Seed = uint32_t(99 + q + Noise * 7);
      const Integer Left = (q * 40 + 5 + Time * (q + 1)) % (W - 12),
                    Top = (10 + q * 25 + Time) % (H - 12);
      for (Integer y = 0; y < 12; ++y)
        for (Integer x = 0; x < 12; ++x) {
          Seed = Seed * 1664525u + 1013904223u;
          P[size_t((Top + y) * W + Left + x)] = Byte((Seed >> 16) % 14);
        }
    }
    return P;
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Time);
    const std::vector<Byte> First = Pattern(c.Band, c.Time, c.Time),
                            Second = Pattern(c.Band, c.Time + 1, c.Time);
    TGIFImage Image;
    MakeFrame(Image, Rect(0, 0, W, H), Colors, First);
    MakeFrame(Image, Rect(0, 0, W, H), Colors, Second, T);
    const auto Before = Screens(Image);
    Image.Optimize(opMaskUnchanged);
    EXPECT_EQ(Screens(Image), Before);
    TGIFSubImage* F = Image.GetImages()->FrameAt(1);
    const TRect Block = F->PlacementRect();
    const Integer BW = Block.Width(), BH = Block.Height();
    const Bytes_t Chosen = Encoded(Raster(F), BW, BH, 4);
    EXPECT_LT(Chosen.size(), Encoded(Second, W, H, 4).size());
    // The fixed rules over the optimised block.
    for (const Integer Run : {0, 1, 4, 16}) {
      std::vector<Byte> Pixels;
      for (Integer y = Block.Top; y < Block.Bottom; ++y)
        for (Integer x = Block.Left; x < Block.Right;) {
          Integer End = x;
          while (End < Block.Right && Second[size_t(y * W + End)] == First[size_t(y * W + End)])
            ++End;
          const bool Masked = Run > 0 && End - x >= Run;
          for (; x < End; ++x) Pixels.push_back(Masked ? T : Second[size_t(y * W + x)]);
          if (x < Block.Right) Pixels.push_back(Second[size_t(y * W + x++)]);
        }
      EXPECT_LT(Chosen.size(), Encoded(Pixels, BW, BH, 4).size()) << Run;
    }
  }
}

// Large frames: every frame is written no longer than any fixed rule's
// candidate over its block, each coded with whichever table codes it
// shorter (the kept one wins by far where the picture stays alike), and
// the save writes what a fresh coding of each frame would.
TEST(Optimizer, LargeFramesAreWeighedWithEitherTable) {
  const Integer W = 200, H = 180;  // every block at least this large
  // 255 greys and a last entry no pixel takes: the frames' transparent
  // index from the start, so that every candidate has the same extension.
  std::vector<TColor> Colors;
  for (Integer i = 0; i < 256; ++i) Colors.push_back(TColor(RGB(Byte(i), Byte(i), Byte(i))));
  constexpr Byte T = 255;
  enum TKind { kdFade, kdNoise, kdBands, kdTurn };
  // The picture at Time: a dissolve from a ramp to squares, most pixels
  // changing a little each time, which a coder's full table codes far
  // shorter kept (kdFade); the ramp with a third of its pixels new each
  // time (kdNoise); stripes that drift over the ramp (kdBands); or first
  // the ramp over new noise each time, which the full table codes shorter
  // started again, then the dissolve (kdTurn).
  auto Picture = [&](TKind Kind, Integer Time) {
    std::vector<Byte> P(size_t(W * H));
    uint32_t Seed = uint32_t(7 + Time * 31);
    for (Integer y = 0; y < H; ++y)
      for (Integer x = 0; x < W; ++x) {
        Seed = Seed * 1664525u + 1013904223u;
        const Integer From = x * 254 / (W - 1);
        Integer v = From;
        if (Kind == kdTurn && Time < 14 && (y >= H / 2 || y == 0)) v = Integer((Seed >> 16) % 255);
        if (Kind == kdFade || (Kind == kdTurn && Time >= 14)) v = From + (((x / 16 + y / 16) % 2) * 160 + 40 - From) * Time / 23;
        if (Kind == kdNoise && (Seed >> 24) % 3 == 0) v = Integer((Seed >> 16) % 255);
        if (Kind == kdBands && y % 40 < 8 + Time % 5) v = (x + Time * 3) * 7 % 255;
        P[size_t(y * W + x)] = Byte(v);
      }
    return P;
  };
  // Image data of Pixels coded both ways, the shorter one.
  auto Shortest = [](const std::vector<Byte>& Pixels, Integer BW, Integer BH) {
    TMemoryStream Stream;
    TLZWEncoder Both(true);
    Both.Encode(&Stream, 8, 256, Pixels.data(), false, BH, BW);
    return Stream.GetSize();
  };
  for (const TKind Kind : {kdFade, kdNoise, kdBands, kdTurn}) {
    SCOPED_TRACE(Kind);
    std::vector<std::vector<Byte>> Pictures;
    TGIFImage Image;
    for (Integer i = 0; i < 24; ++i) {
      Pictures.push_back(Picture(Kind, i));
      MakeFrame(Image, Rect(0, 0, W, H), Colors, Pictures.back(), T);
    }
    const auto Before = Screens(Image);
    Image.Optimize(opMaskUnchanged);
    EXPECT_EQ(Screens(Image), Before);
    TGIFImageList* Frames = Image.GetImages();
    ASSERT_EQ(Frames->GetCount(), 24);
    for (Integer i = 1; i < Frames->GetCount(); ++i) {
      SCOPED_TRACE(i);
      TGIFSubImage* F = Frames->FrameAt(i);
      const TRect Block = F->PlacementRect();
      const Integer BW = Block.Width(), BH = Block.Height();
      ASSERT_GE(BW * BH, 32768);
      const int64_t Chosen = Shortest(Raster(F), BW, BH);
      const std::vector<Byte>&Was = Pictures[size_t(i - 1)], &Now = Pictures[size_t(i)];
      // Runs of repeating pixels are weighed where an eighth of the block
      // repeats.
      int64_t Repeating = 0;
      for (Integer y = Block.Top; y < Block.Bottom; ++y)
        for (Integer x = Block.Left; x < Block.Right; ++x)
          Repeating += Now[size_t(y * W + x)] == Was[size_t(y * W + x)];
      for (const Integer Run : {0, 1, 4, 16}) {
        if (Run > 1 && Repeating * 8 < BW * BH) continue;
        std::vector<Byte> Pixels;
        for (Integer y = Block.Top; y < Block.Bottom; ++y)
          for (Integer x = Block.Left; x < Block.Right;) {
            Integer End = x;
            while (End < Block.Right && Now[size_t(y * W + End)] == Was[size_t(y * W + End)]) ++End;
            const bool Masked = Run > 0 && End - x >= Run;
            for (; x < End; ++x) Pixels.push_back(Masked ? T : Now[size_t(y * W + x)]);
            if (x < Block.Right) Pixels.push_back(Now[size_t(y * W + x++)]);
          }
        EXPECT_LE(Chosen, Shortest(Pixels, BW, BH)) << Run;
      }
    }
    const std::vector<Byte> First = Saved(Image);
    EXPECT_EQ(Saved(Image), First);
  }
}

// Optimize keeps each frame's coding as it weighed it for the save: the
// save writes what coding the frame then would, and a frame changed in
// between is coded as it stands.
TEST(Optimizer, ASaveAfterOptimizingWritesEachFrameAsItStands) {
  enum TChange { chNone, chPixel, chInterlaced, chColorAdded, chFrameDeleted };
  const std::vector<TColor> Colors = {clRed, clBlue, clLime, clBlack};
  constexpr int W = 40, H = 30;
  for (const TChange Change : {chNone, chPixel, chInterlaced, chColorAdded, chFrameDeleted}) {
    SCOPED_TRACE(Change);
    // Frames that keep most of the one before: masked, cut and weighed.
    TGIFImage Made;
    for (int i = 0; i < 5; ++i) {
      std::vector<Byte> Pixels(W * H);
      for (size_t n = 0; n < Pixels.size(); ++n)
        Pixels[n] = static_cast<Byte>(n % W < size_t(10 + 4 * i) ? (n / 7 + i) % 4 : n / 3 % 4);
      MakeFrame(Made, Rect(0, 0, W, H), Colors, Pixels);
    }
    // Read from a file, so that the frames' codings as read stand too.
    TMemoryStream File;
    Made.SaveToStream(&File);
    File.SetPosition(0);
    TGIFImage Image;
    Image.LoadFromStream(&File);
    Image.Optimize(opMaskUnchanged | opTrim);
    TGIFImageList* Frames = Image.GetImages();
    ASSERT_GE(Frames->GetCount(), 3);
    for (Integer i = 0; i < Frames->GetCount(); ++i) {
      TGIFSubImage* Frame = Frames->FrameAt(i);
      if (Change == chPixel) Frame->GetData()[0] = static_cast<Byte>((Frame->GetData()[0] + 1) % 4);
      if (Change == chInterlaced) Frame->SetInterlaced(true);
      if (Change == chColorAdded) Frame->GetColorMap()->AddColor(clWhite);
    }
    if (Change == chFrameDeleted) delete Frames->FrameAt(1);
    const std::vector<Byte> First = Saved(Image);
    // Nothing is kept past a save: the next one codes every frame anew.
    EXPECT_EQ(Saved(Image), First);
    TMemoryStream Written;
    Written.WriteBuffer(First.data(), static_cast<Integer>(First.size()));
    Written.SetPosition(0);
    TGIFImage Read;
    Read.LoadFromStream(&Written);
    ASSERT_EQ(Read.GetImages()->GetCount(), Frames->GetCount());
    for (Integer i = 0; i < Frames->GetCount(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Raster(Read.GetImages()->FrameAt(i)), Raster(Frames->FrameAt(i)));
      EXPECT_EQ(Read.GetImages()->FrameAt(i)->GetInterlaced(), Change == chInterlaced);
    }
  }
}

// The screens a file shows, frame after frame, as giflib reads it: an
// index past the table that serves it shows black (as our reader pads the
// map), or with FirstPastTable the table's first entry (as ImageMagick
// shows it); a frame disposed to the background clears its area to
// nothing shown. Runs of equal screens count once: a frame that shows
// nothing new may go.
std::vector<std::vector<Cardinal>> ShownScreens(const Bytes_t& File, bool FirstPastTable = false) {
  const ztest::TRefImage Ref = ztest::GiflibDecode(File);
  constexpr Cardinal kNothing = 0xFF000000;
  std::vector<Cardinal> Screen(size_t(Ref.Width) * size_t(Ref.Height), kNothing);
  std::vector<std::vector<Cardinal>> Shown;
  for (const ztest::TRefFrame& F : Ref.Frames) {
    const std::vector<ztest::TRefColor>& Table = Ref.ColorsOf(F);
    const std::vector<Cardinal> Before = Screen;
    auto Each = [&](auto&& Visit) {
      for (int y = 0; y < F.Height && F.Top + y < Ref.Height; ++y)
        for (int x = 0; x < F.Width && F.Left + x < Ref.Width; ++x)
          Visit(Screen[size_t(F.Top + y) * size_t(Ref.Width) + size_t(F.Left + x)],
                F.Pixels[size_t(y) * size_t(F.Width) + size_t(x)]);
    };
    Each([&](Cardinal& Cell, uint8_t v) {
      if (F.Transparent && v == F.TransparentIndex) return;
      const ztest::TRefColor C = v < Table.size() ? Table[v]
                                 : FirstPastTable && !Table.empty() ? Table[0]
                                                                    : ztest::TRefColor{};
      Cell = Cardinal(C.Red) << 16 | Cardinal(C.Green) << 8 | C.Blue;
    });
    if (Shown.empty() || Shown.back() != Screen) Shown.push_back(Screen);
    if (F.Disposal == dpBackground) Each([&](Cardinal& Cell, uint8_t) { Cell = kNothing; });
    if (F.Disposal == dpPrevious) Screen = Before;
  }
  return Shown;
}

// A file of 24x16 whose frames use an index past the table of Entries
// entries that serves them, the global one or each frame's own: as the
// transparent index (as some writers flag repeated pixels when every
// entry is taken) or in shown pixels (as damaged files hold). With 256
// entries every index lies inside. The frames: one of every entry; one
// that repeats every other row and shows every entry in the rest; a
// single pixel; a patch disposed to the background; one restored to what
// was before, or of a disposal beyond the four (Odd), which has each frame
// weighed against the one before alone; and the first again. Coded by
// giflib, each at the code size its indexes need.
Bytes_t IndexesBeyondTheMap(int Entries, bool Local, bool Shown, bool Odd) {
  constexpr int W = 24, H = 16;
  const int Bits = BitsNeededForColors(Entries);
  const int Beyond = Entries < 256 ? Entries : 255;
  auto Table = [&](int Frame) {
    Bytes_t T;
    // The first frame's holds black, which the others show only past
    // their tables.
    for (int i = 0; i < Entries; ++i) {
      const bool Black = Frame == 0 && i == 0;
      T.insert(T.end(), {Byte(i), Byte(Black ? 0 : 255 - i), Byte(Black ? 0 : i * 3 + Frame * 50)});
    }
    return T;
  };
  Bytes_t File = Screen(W, H, Local ? 0 : 0x80 | (Bits - 1));
  int Index = 0;
  auto Add = [&](int Left, int Top, int Width, int Height, TDisposalMethod Disposal,
                 bool Interlaced, auto&& Pixel) {
    std::vector<uint8_t> Pixels(size_t(Width) * size_t(Height));
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) Pixels[size_t(y * Width + x)] = Byte(Pixel(x, y));
    const int Highest = *std::max_element(Pixels.begin(), Pixels.end());
    File = Cat({File, GraphicControl(Disposal << 2 | (Shown ? 0 : 1), 10, Shown ? 0 : Beyond),
                Descriptor(Left, Top, Width, Height,
                           (Local ? 0x80 | (Bits - 1) : 0) | (Interlaced ? 0x40 : 0)),
                Local ? Table(Index) : Bytes_t{},
                ztest::GiflibEncodeImageData(Pixels, Width, Height,
                                             std::max(Bits, BitsNeededForColors(Highest + 1)),
                                             Interlaced)});
    ++Index;
  };
  // Where a shown index lies past the table.
  auto Mark = [&](int x, int y, int Value) { return Shown && (x + y) % 7 == 0 ? Beyond : Value; };
  auto First = [&](int x, int y) { return Mark(x, y, (x + y * 5) % Entries); };
  Add(0, 0, W, H, dpNone, false, First);
  Add(0, 0, W, H, dpNone, false, [&](int x, int y) {
    return y % 2 == 0 ? (Shown ? First(x, y) : Beyond) : Mark(x, y, (x * 3 + y + 1) % Entries);
  });
  Add(W - 1, H - 1, 1, 1, dpNone, false, [&](int, int) { return Beyond; });
  Add(3, 2, 6, 4, dpBackground, true,
      [&](int x, int y) { return (x + y) % 2 == 0 ? Beyond : (x + y * 6) % Entries; });
  Add(10, 5, 8, 6, Odd ? TDisposalMethod(5) : dpPrevious, false,
      [&](int x, int y) { return x % 3 == 0 ? Beyond : (x * y) % Entries; });
  Add(0, 0, W, H, dpNone, false, First);
  return Cat({File, {0x3B}});
}

// Files whose pixels or transparent index lie past the table that serves
// them keep that table as it was: no option, alone or with the others, and
// no run of them as the optimisation wizard makes, writes them larger than
// they were read, changes what they show or warns of what their reading
// told. Where only the transparent index lies past the table, every reader
// shows the same, whatever it shows such an index in, before and after.
TEST(Optimizer, IndexesBeyondTheMapNeverMakeTheFileLarger) {
  struct TRun {
    const char* Name;
    TOptimizeOptions Options;
    bool Wizard;  // OptimizeAsTheWizard rather than Options
  };
  const TRun Runs[] = {
      {"trimming", opTrim, false},
      {"masking", opMaskUnchanged, false},
      {"stripping", opStripHidden, false},
      {"sorting the maps", opSortColorMaps, false},
      {"reducing colours", opReduceColors, false},
      {"every option", opAll, false},
      {"as the wizard", 0, true},
  };
  for (const int Entries : {2, 4, 16, 32, 128, 256})
    for (const bool Local : {false, true})
      for (const bool Shown : {false, true})
        for (const bool Odd : {false, true}) {
          const Bytes_t Input = IndexesBeyondTheMap(Entries, Local, Shown, Odd);
          const auto Expected = ShownScreens(Input);
          const auto ExpectedFirst = ShownScreens(Input, true);
          for (const TRun& Run : Runs) {
            SCOPED_TRACE(std::to_string(Entries) + (Local ? " local" : " global") +
                         (Shown ? " shown" : " transparent") + (Odd ? " odd" : "") + ", " +
                         Run.Name);
            TGIFImage Image;
            ASSERT_EQ(Load(Image, Input), "");
            TWarnings Warnings;
            Warnings.Attach(Image);
            if (Run.Wizard)
              OptimizeAsTheWizard(Image);
            else
              Image.Optimize(Run.Options);
            EXPECT_TRUE(Warnings.Messages.empty());
            const Bytes_t Output = Save(Image);
            EXPECT_LE(Output.size(), Input.size());
            EXPECT_TRUE(ShownScreens(Output) == Expected);
            if (!Shown) {
              EXPECT_TRUE(ShownScreens(Output, true) == ExpectedFirst);
            }
          }
        }
}

TEST(Optimizer, NoOptionsChangeNothingButReportProgress) {
  TGIFImage Image;
  TwoEqualFrames(Image);
  Control(Image.GetImages()->FrameAt(1))->SetDelayTime(0);
  const std::vector<Byte> Before = Saved(Image);
  TProgressLog Log;
  Log.Attach(Image);
  Image.Optimize(0);
  EXPECT_EQ(Saved(Image), Before);
  std::vector<TProgressLog::TEntry> Optimizing;
  for (const auto& e : Log.Entries)
    if (e.Msg == "Optimizing...") Optimizing.push_back(e);
  ASSERT_GE(Optimizing.size(), 3u);
  EXPECT_EQ(Optimizing.front().Stage, psStarting);
  EXPECT_EQ(Optimizing.back().Stage, psEnding);
  EXPECT_EQ(Optimizing.back().Percent, 100);
  EXPECT_EQ(Optimizing[Optimizing.size() - 2].Percent, 100);
}

TEST(Optimizer, ACustomPaletteReductionWithoutStrippingIsRefused) {
  TGIFImage Image;
  TwoEqualFrames(Image);
  TProgressLog Log;
  Log.Attach(Image);
  EXPECT_EQ(GIFError([&] { Image.Optimize(opReduceColors, crCustomPalette); }),
            "Invalid reduction method");
  EXPECT_EQ(Log.Entries.back().Stage, psEnding);
  EXPECT_EQ(Log.Entries.back().Percent, 0);
  EXPECT_EQ(GIFError([&] { Image.Optimize(opReduceColors | opStripHidden, crCustomPalette); }), "");
  EXPECT_EQ(GIFError([&] { Image.Optimize(opReduceColors, crOctree); }), "");
}

// Three frames of 100 colours each, all different: 250 used three times,
// 6 twice, 44 once.
TEST(ColorMapMerger, MoreThan256ColoursGoToTheNearestKeptColour) {
  auto Uses = [](int f, int n) { return f < 2 || n < 50 ? 3 : n < 56 ? 2 : 1; };
  for (bool Transparency : {false, true}) {
    TGIFImage Image;
    std::vector<TGIFSubImage*> Frames;
    std::vector<std::vector<Integer>> Where(3);  // first pixel of each colour
    for (int f = 0; f < 3; ++f) {
      std::vector<TColor> Colors;
      std::vector<Byte> Pixels;
      for (int n = 0; n < 100; ++n) {
        Colors.push_back(static_cast<TColor>(RGB(f * 2, n * 2, n * 2)));
        Where[size_t(f)].push_back(Integer(Pixels.size()));
        Pixels.insert(Pixels.end(), size_t(Uses(f, n)), static_cast<Byte>(n));
      }
      if (Transparency && f == 1) {
        Colors.push_back(clFuchsia);
        Pixels.push_back(100);
      }
      Frames.push_back(MakeFrame(Image, Rect(0, 0, int(Pixels.size()), 1), Colors, Pixels,
                                 Transparency && f == 1 ? 100 : -1));
    }
    TWarnings Warnings;
    Warnings.Attach(Image);
    Image.MergeLocalColorMaps();
    EXPECT_TRUE(Warnings.Messages.empty());
    TGIFColorMap* Global = Image.GetGlobalColorMap();
    ASSERT_EQ(Global->GetCount(), 256);
    EXPECT_TRUE(Global->GetSorted());
    for (TGIFSubImage* F : Frames) EXPECT_EQ(F->GetColorMap()->GetCount(), 0);
    // The colours used three times are kept and show as they were.
    for (int f = 0; f < 3; ++f)
      for (int n = 0; n < 100; ++n)
        if (Uses(f, n) == 3) {
          EXPECT_EQ(Global->ColorAt(Frames[size_t(f)]->GetData()[Where[size_t(f)][size_t(n)]]),
                    static_cast<TColor>(RGB(f * 2, n * 2, n * 2)));
        }
    // A colour used once is gone; its pixels show the nearest kept colour,
    // frame 1's (2, 198, 198) two red steps away.
    TGIFSubImage* Last = Frames[2];
    EXPECT_EQ(Global->ColorAt(Last->GetData()[Where[2][99]]),
              static_cast<TColor>(RGB(2, 198, 198)));
    if (Transparency) {
      EXPECT_EQ(Global->ColorAt(255), clBlack);
      TGIFSubImage* T = Frames[1];
      ASSERT_TRUE(T->GetTransparent());
      EXPECT_EQ(T->GetGraphicControlExtension()->GetTransparentColorIndex(), 255);
      EXPECT_EQ(T->GetData()[T->GetDataSize() - 1], 255);
    }
  }
}

// Frames that show 256 colours between them, one of them transparent,
// leave no room for a transparent entry of the merged map's own, and 16
// colours would need a table of 32 for it: the transparent frame takes an
// index its pixels leave instead, and no colour is lost. Masking a full
// 256-colour map gives such documents.
TEST(ColorMapMerger, TransparencyBesideAFullMapTakesAnIndexTheFrameLeaves) {
  for (const int Count : {256, 16})
    for (bool Global : {true, false}) {
      SCOPED_TRACE(std::to_string(Count) +
                   (Global ? " colours, one global map" : " colours, local maps"));
      TGIFImage Image;
      std::vector<TColor> Colors;
      for (int i = 0; i < Count; ++i) Colors.push_back(static_cast<TColor>(RGB(i, 255 - i, i / 3)));
      std::vector<Byte> All(static_cast<size_t>(Count)), Some(64);
      for (int i = 0; i < Count; ++i) All[size_t(i)] = Byte(i);
      for (int i = 0; i < 64; ++i) Some[size_t(i)] = i % 4 == 0 ? Byte(9) : Byte(i * 4 % Count);
      TGIFSubImage *Opaque, *Masked;
      if (Global) {
        for (TColor C : Colors) Image.GetGlobalColorMap()->AddColor(C);
        Opaque = MakeFrame(Image, Rect(0, 0, Count, 1), {}, All);
        Masked = MakeFrame(Image, Rect(0, 0, 64, 1), {}, Some, 9);
      } else {
        Opaque = MakeFrame(Image, Rect(0, 0, Count, 1), Colors, All);
        Masked = MakeFrame(Image, Rect(0, 0, 64, 1), Colors, Some, 9);
      }
      // What each pixel shows before: its colour, or nothing.
      auto Shown = [](TGIFSubImage* F) {
        std::vector<TColor> P;
        Byte T = 0;
        const bool Transparent = F->GetTransparent();
        if (Transparent) T = F->GetGraphicControlExtension()->GetTransparentColorIndex();
        for (int64_t n = 0; n < F->GetDataSize(); ++n)
          P.push_back(Transparent && F->GetData()[n] == T
                          ? clNone
                          : F->EffectiveColorMap()->ColorAt(F->GetData()[n]));
        return P;
      };
      const auto OpaqueBefore = Shown(Opaque), MaskedBefore = Shown(Masked);
      EXPECT_TRUE(Image.MergeLocalColorMaps(false));
      EXPECT_EQ(Image.GetGlobalColorMap()->GetCount(), Count);
      EXPECT_EQ(Shown(Opaque), OpaqueBefore);
      EXPECT_EQ(Shown(Masked), MaskedBefore);
    }
}

// Frames with maps of two colours of their own, merged into one map of
// all the colours, take codes as wide as that map: eight 12x12 sprites
// beside a picture of 64 colours. Asked never to make the file larger,
// the merger leaves such maps as they are, the frames' pixels too, also
// where a map held a colour twice (its two indexes become one); two frames
// of one map of four colours are merged, a table saved.
TEST(ColorMapMerger, AMergeThatWouldMakeTheFileLargerIsNotMadeWhenAsked) {
  struct TCase {
    const char* Name;
    bool Sprites;
    bool NeverLarger;
    bool Merged;
    bool Twice = false;  // the first sprite's map holds its colour twice
  };
  const TCase Cases[] = {
      {"sprites", true, false, true},
      {"sprites, never larger", true, true, false},
      {"sprites, a colour twice, never larger", true, true, false, true},
      {"two frames of one map, never larger", false, true, true},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage Image;
    Image.SetCompactCoding(true);
    if (c.Sprites) {
      for (Integer i = 0; i < 64; ++i) Image.GetGlobalColorMap()->AddColor(TColor(i * 0x030201));
      std::vector<Byte> Picture(64 * 48);
      for (size_t n = 0; n < Picture.size(); ++n) Picture[n] = Byte((n % 64 + n / 64) % 64);
      MakeFrame(Image, Rect(0, 0, 64, 48), {}, Picture);
      for (Integer f = 0; f < 8; ++f) {
        std::vector<Byte> Sprite(12 * 12);
        for (Integer y = 0; y < 12; ++y)
          for (Integer x = 0; x < 12; ++x)
            Sprite[size_t(y * 12 + x)] = (x - 6) * (x - 6) + (y - 6) * (y - 6) < 25 ? 0 : 1;
        std::vector<TColor> Colors = {TColor(0x2000FF + f * 0x1000), clBlack};
        if (c.Twice && f == 0) {
          Colors.push_back(Colors[0]);
          for (size_t n = 0; n < Sprite.size(); n += 3)
            if (Sprite[n] == 0) Sprite[n] = 2;
        }
        MakeFrame(Image, Rect(f * 6, f * 4, f * 6 + 12, f * 4 + 12), Colors, Sprite, 1);
      }
    } else {
      const std::vector<Byte> Pixels = {0, 1, 2, 3, 3, 2, 1, 0};
      for (Integer f = 0; f < 2; ++f)
        MakeFrame(Image, Rect(0, 0, 4, 2), {clRed, clLime, clBlue, clWhite}, Pixels);
    }
    const std::vector<Byte> Before = Saved(Image);
    EXPECT_TRUE(Image.MergeLocalColorMaps(false, c.NeverLarger));
    EXPECT_EQ(Image.GetImages()->FrameAt(1)->GetColorMap()->GetCount() == 0, c.Merged);
    const std::vector<Byte> After = Saved(Image);
    if (!c.Merged)
      EXPECT_EQ(After, Before);
    else if (c.NeverLarger)
      EXPECT_LT(After.size(), Before.size());
    else
      EXPECT_GT(After.size(), Before.size());  // what the merger is asked to avoid
  }
}

TEST(ColorMapMerger, PixelsBeyondTheMapWarnAndBecomeTheFirstColour) {
  TGIFImage Image;
  TGIFSubImage* Frame = MakeFrame(Image, Rect(0, 0, 4, 1), kTwoColors, {0, 1, 7, 7});
  // A transparent frame without a transparent pixel loses its flag.
  TGIFSubImage* Other = MakeFrame(Image, Rect(0, 0, 1, 1), {clLime, clBlue}, {0}, 1);
  TWarnings Warnings;
  Warnings.Attach(Image);
  Image.MergeLocalColorMaps();
  EXPECT_EQ(Warnings.Messages, std::vector<std::string>(2, "Color not in color table"));
  TGIFColorMap* Global = Image.GetGlobalColorMap();
  EXPECT_EQ(Global->GetCount(), 3);
  for (Integer x = 0; x < 4; ++x)
    EXPECT_EQ(Global->ColorAt(Frame->GetData()[x]), x == 1 ? clBlue : clRed);
  EXPECT_FALSE(Other->GetTransparent());
  EXPECT_EQ(Global->ColorAt(Other->GetData()[0]), clLime);
}

// Keeps the binary property a graphic declares to a form filer.
class TRecordingFiler : public TFiler {
 public:
  void DefineProperty(const std::string&, const TReaderProc&, const TWriterProc&, bool) override {}
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                            const TStreamProc& WriteData, bool HasData) override {
    Names.push_back(Name);
    Reader = ReadData;
    if (HasData) WriteData(&Data);
  }
  void Declare(TPersistent* Instance) { DefinePropertiesOf(Instance, this); }
  std::vector<std::string> Names;
  TStreamProc Reader;
  TMemoryStream Data;
};

TEST(OptimizeOnSave, APropertyStreamedDocumentIsOptimisedFirstWhenAsked) {
  for (bool Optimise : {false, true}) {
    const bool Before = GIFOptimizeOnSave;
    GIFOptimizeOnSave = Optimise;
    TGIFImage Image;
    TwoEqualFrames(Image);
    auto* Comment = new TGIFCommentExtension(Image.GetImages()->FrameAt(0));
    Comment->GetText()->Add("note");
    Image.GetImages()->FrameAt(0)->GetExtensions()->Add(Comment);
    TMemoryStream Plain;
    Image.SaveToStream(&Plain);

    TRecordingFiler Writer;
    Writer.Declare(&Image);
    GIFOptimizeOnSave = Before;
    ASSERT_EQ(Writer.Names, std::vector<std::string>{"Data"});
    // Optimised, the repeated frame and the comment are gone.
    EXPECT_EQ(Writer.Data.GetSize() < Plain.GetSize(), Optimise);
    EXPECT_EQ(Image.GetImages()->GetCount(), Optimise ? 1 : 2);

    TGIFImage Copy;
    TRecordingFiler Reader;
    Reader.Declare(&Copy);
    Writer.Data.SetPosition(0);
    Reader.Reader(&Writer.Data);
    ASSERT_EQ(Copy.GetImages()->GetCount(), Image.GetImages()->GetCount()) << Optimise;
    EXPECT_EQ(Raster(Copy.GetImages()->FrameAt(0)), Raster(Image.GetImages()->FrameAt(0)));
  }
}

// A component whose published Image is a document, as an image control
// holds its picture.
class TGIFHolder : public TComponent {
  PLAT_DECLARE_CLASS(TGIFHolder, TComponent)
  explicit TGIFHolder(TComponent* AOwner) : TComponent(AOwner) {}
  TGIFImage* GetImage() { return &FImage; }

 private:
  TGIFImage FImage;
};
PLAT_IMPLEMENT_CLASS(TGIFHolder, TComponent, &NewComponent<TGIFHolder>)

TEST(OptimizeOnSave, ADocumentInAFormIsStreamedThroughTheFormFiler) {
  static const bool Registered = [] {
    RegisterProperties(TGIFHolder::StaticClass(),
                       {ClassProperty<TGIFHolder, TGIFImage>("Image", &TGIFHolder::GetImage)});
    RegisterClass(TGIFHolder::StaticClass());
    return true;
  }();
  (void)Registered;
  for (bool Optimise : {false, true}) {
    TGIFHolder Holder(nullptr);
    Holder.SetName("Holder1");
    TwoEqualFrames(*Holder.GetImage());
    const bool Before = GIFOptimizeOnSave;
    GIFOptimizeOnSave = Optimise;
    TMemoryStream Form;
    WriteComponentToStream(&Form, &Holder);
    GIFOptimizeOnSave = Before;
    const std::string Text(static_cast<const char*>(Form.GetMemory()), size_t(Form.GetSize()));
    EXPECT_NE(Text.find("Image.Data = {"), std::string::npos) << Text;

    TGIFHolder Copy(nullptr);
    Form.SetPosition(0);
    ReadComponentFromStream(&Form, &Copy);
    TGIFImage* Read = Copy.GetImage();
    ASSERT_EQ(Read->GetImages()->GetCount(), Optimise ? 1 : 2) << Optimise;
    EXPECT_EQ(Raster(Read->GetImages()->FrameAt(0)),
              Raster(Holder.GetImage()->GetImages()->FrameAt(0)));
  }
}

}  // namespace
