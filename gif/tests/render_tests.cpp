// Rendering frames into cached bitmaps and masks, and drawing them.
#include <gtest/gtest.h>

#include <thread>

#include "gif/gif_messages.h"
#include "gif/gif_render.h"
#include "gif/tests/gif_test_support.h"

using namespace gif;
using namespace giftest;

namespace {

constexpr TColor Red = RGB(255, 0, 0), Green = RGB(0, 255, 0), Blue = RGB(0, 0, 255);
constexpr TColor Paper = RGB(10, 20, 30);

// Whether the mask's pixel is set (white).
bool MaskBit(HBITMAP Mask, int X, int Y) {
  HDC DC = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, Mask);
  const COLORREF c = GetPixel(DC, X, Y);
  SelectObject(DC, Old);
  DeleteDC(DC);
  EXPECT_TRUE(c == 0 || c == 0xFFFFFF) << c;
  return c == 0xFFFFFF;
}

TEST(FrameRendering, CopiesTheRasterWithTheFramesColoursAndReportsProgress) {
  TGIFImage Image;
  Image.SetPaintOptions(poTransparent);
  std::vector<Byte> Pixels;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 3; ++x) Pixels.push_back(static_cast<Byte>((x + y) % 3));
  TGIFSubImage* Frame = MakeFrame(Image, Rect(0, 0, 3, 70), {Red, Green, Blue}, Pixels);
  TProgressLog Log;
  Log.Attach(Image);

  TBitmap* Bitmap = Frame->GetBitmap();
  ASSERT_NE(Bitmap, nullptr);
  EXPECT_EQ(Frame->GetBitmap(), Bitmap);
  EXPECT_TRUE(Frame->GetRendered());
  EXPECT_EQ(Bitmap->GetPixelFormat(), pf8bit);
  ASSERT_EQ(Bitmap->GetWidth(), 3);
  ASSERT_EQ(Bitmap->GetHeight(), 70);
  const TColor Colors[] = {Red, Green, Blue};
  for (int y = 0; y < 70; ++y) {
    const Byte* Row = static_cast<const Byte*>(Bitmap->GetScanLine(y));
    for (int x = 0; x < 3; ++x) {
      ASSERT_EQ(Row[x], Pixels[static_cast<size_t>(y * 3 + x)]) << x << "," << y;
      ASSERT_EQ(PixelOf(Bitmap, x, y), Colors[(x + y) % 3]) << x << "," << y;
    }
  }
  EXPECT_EQ(Frame->GetMask(), nullptr);
  EXPECT_FALSE(Frame->GetNeedMask());

  // Starting, a running stage every 32 rows, ending; all from the frame.
  ASSERT_EQ(Log.Entries.size(), 4u);
  const std::pair<TProgressStage, int> Expected[] = {
      {psStarting, 0}, {psRunning, 32 * 100 / 70}, {psRunning, 64 * 100 / 70}, {psEnding, 100}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Log.Entries[i].Sender, Frame);
    EXPECT_EQ(Log.Entries[i].Stage, Expected[i].first) << i;
    EXPECT_EQ(Log.Entries[i].Percent, Expected[i].second) << i;
    EXPECT_EQ(Log.Entries[i].Msg, "Rendering...");
  }

  // An empty frame has no rendering.
  auto* Empty = new TGIFSubImage(&Image);
  Image.AddFrame(Empty);
  EXPECT_EQ(Empty->GetBitmap(), nullptr);
  EXPECT_EQ(Log.Entries.size(), 4u);
}

TEST(FrameRendering, TheMaskMarksTransparentPixelsInPaddedRows) {
  struct Case {
    int Width, Height;
    bool AnyTransparent;
  };
  // Rows of 9 pixels take 2 bytes at 16-bit padding (4 at 32), rows of 17
  // take 4 (3 unpadded).
  for (const Case c : {Case{17, 3, true}, Case{9, 4, true}, Case{1, 2, true}, Case{5, 2, false}}) {
    TGIFImage Image;
    Image.SetPaintOptions(poTransparent);
    std::vector<Byte> Pixels;
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x)
        Pixels.push_back(c.AnyTransparent && ((x + 2 * y) % 5 == 0 || x == c.Width - 1) ? 1 : 0);
    TGIFSubImage* Frame =
        MakeFrame(Image, Rect(0, 0, c.Width, c.Height), {Red, Green, Blue}, Pixels, 1);
    ASSERT_TRUE(Frame->GetTransparent());
    ASSERT_NE(Frame->GetBitmap(), nullptr);
    if (!c.AnyTransparent) {
      // Transparent by its extension, but no pixel is: no mask, drawn opaque.
      EXPECT_EQ(Frame->GetMask(), nullptr);
      EXPECT_FALSE(Frame->MaskReady());
      auto Target = FilledBitmap(c.Width, c.Height, Paper);
      Frame->PaintFrame(Target->GetCanvas(), Rect(0, 0, c.Width, c.Height), true, false);
      for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x) EXPECT_EQ(PixelOf(Target.get(), x, y), Red);
      continue;
    }
    ASSERT_NE(Frame->GetMask(), nullptr) << c.Width;
    BITMAP Info{};
    ASSERT_NE(GetObject(Frame->GetMask(), sizeof(Info), &Info), 0);
    EXPECT_EQ(Info.bmBitsPixel, 1);
    EXPECT_EQ(Info.bmWidth, c.Width);
    EXPECT_EQ(Info.bmHeight, c.Height);
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x)
        EXPECT_EQ(MaskBit(Frame->GetMask(), x, y),
                  Pixels[static_cast<size_t>(y * c.Width + x)] == 1)
            << c.Width << ": " << x << "," << y;
    EXPECT_TRUE(Frame->MaskReady());
  }
}

TEST(FrameRendering, MaskReadyRendersAgainAfterTheMaskWasDropped) {
  TGIFImage Image;
  TGIFSubImage* Frame = MakeFrame(Image, Rect(0, 0, 2, 1), {Red, Green}, {0, 1}, 1);
  ASSERT_NE(Frame->GetBitmap(), nullptr);
  ASSERT_NE(Frame->GetMask(), nullptr);
  Frame->FreeMask();
  EXPECT_TRUE(Frame->GetNeedMask());
  EXPECT_TRUE(Frame->MaskReady());
  EXPECT_TRUE(MaskBit(Frame->GetMask(), 1, 0));
  EXPECT_FALSE(MaskBit(Frame->GetMask(), 0, 0));
}

TEST(FrameRendering, ASilentAbortLeavesNoRenderingAndOtherErrorsPass) {
  TGIFImage Image;
  Image.SetPaintOptions(0);
  TGIFSubImage* Frame = MakeFrame(Image, Rect(0, 0, 1, 40), {Red}, std::vector<Byte>(40, 0));
  std::vector<std::pair<TProgressStage, int>> Seen;
  bool Abort = true;
  Image.OnProgress = [&](TObject*, TProgressStage Stage, Byte Percent, bool, const TRect&,
                         const std::string&) {
    Seen.emplace_back(Stage, Percent);
    if (Stage != psRunning) return;
    if (Abort) throw EAbort("Operation aborted");
    throw EConvertError("other");
  };
  EXPECT_EQ(Frame->GetBitmap(), nullptr);
  EXPECT_FALSE(Frame->GetRendered());
  ASSERT_FALSE(Seen.empty());
  EXPECT_EQ(Seen.back(), std::make_pair(psEnding, 0));

  Abort = false;
  Seen.clear();
  EXPECT_THROW(Frame->GetBitmap(), EConvertError);
  EXPECT_FALSE(Frame->GetRendered());
  EXPECT_EQ(Seen.back(), std::make_pair(psEnding, 0));

  Image.OnProgress = nullptr;
  EXPECT_NE(Frame->GetBitmap(), nullptr);
}

TEST(FrameRendering, DitheringFillsTransparentPixelsWhichPassNoError) {
  struct Case {
    TColor Key;  // the transparent index's colour
    Byte FillIndex;
  };
  // An exact web colour gives one more than its web index.
  for (const Case c :
       {Case{RGB(51, 102, 153), 36 * 1 + 6 * 2 + 3 + 1}, Case{RGB(25, 25, 25), 18 + 3 + 0 + 1}}) {
    for (bool Transparent : {true, false}) {
      TGIFImage Image;
      Image.SetPaintOptions(poDither);
      ASSERT_TRUE(Image.UseDither());
      // The transparent pixel first, then a dark grey that alone maps to
      // black (web index 0).
      TGIFSubImage* Frame = MakeFrame(Image, Rect(0, 0, 2, 1), {RGB(40, 40, 40), c.Key}, {1, 0},
                                      Transparent ? 1 : -1);
      TBitmap* Bitmap = Frame->GetBitmap();
      ASSERT_NE(Bitmap, nullptr);
      const Byte* Row = static_cast<const Byte*>(Bitmap->GetScanLine(0));
      if (Transparent) {
        EXPECT_EQ(Row[0], c.FillIndex);
        EXPECT_EQ(Row[1], 0);
        ASSERT_NE(Frame->GetMask(), nullptr);
        EXPECT_TRUE(MaskBit(Frame->GetMask(), 0, 0));
        EXPECT_FALSE(MaskBit(Frame->GetMask(), 1, 0));
      } else if (c.Key == RGB(25, 25, 25)) {
        // Dithered, the same pixel passes 7/16 of its error of 25 on, which
        // lifts the grey to the next web level.
        EXPECT_EQ(Row[0], 0);
        EXPECT_EQ(Row[1], 36 + 6 + 1);
        // The rendering's colours are the web palette's.
        EXPECT_EQ(PixelOf(Bitmap, 1, 0), RGB(51, 51, 51));
      }
    }
  }
}

TEST(FrameRendering, DitheringLooksIndexesBeyondTheMapUpAsEntryZeroAndWarnsOnce) {
  struct Case {
    std::vector<TColor> Colors;
    Byte Expected;  // the web index every pixel gets
  };
  for (const Case& c : {Case{{RGB(0, 51, 102), RGB(255, 255, 255)}, 6 + 2}, Case{{}, 0}}) {
    TGIFImage Image;
    Image.SetPaintOptions(poDither);
    TWarnings Warnings;
    Warnings.Attach(Image);
    TGIFSubImage* Frame =
        MakeFrame(Image, Rect(0, 0, 4, 2), c.Colors, {0, 7, 9, 200, 7, 7, 0, 255});
    Frame->GetColorMap()->Clear();
    for (TColor Color : c.Colors) Frame->GetColorMap()->AddColor(Color);
    TBitmap* Bitmap = Frame->GetBitmap();
    ASSERT_NE(Bitmap, nullptr);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(static_cast<const Byte*>(Bitmap->GetScanLine(y))[x], c.Expected) << x << "," << y;
    ASSERT_EQ(Warnings.Messages.size(), 1u) << c.Colors.size();
    EXPECT_EQ(Warnings.Messages[0], sBadColorIndex);
    EXPECT_EQ(Warnings.Senders[0], Frame->GetColorMap());
  }
}

// A rendering into the caller's bitmap shows what the cached rendering
// shows, pixel by pixel and mask bit by mask bit, whichever map the colours
// come from, dithered or not; it leaves the frame without a rendering of
// its own, and a bitmap of the frame's size keeps its block of pixels.
TEST(FrameRendering, RenderingIntoABitmapShowsWhatTheCachedRenderingShows) {
  enum TMaps { mpLocal, mpGlobal, mpFirstFrames };
  struct TCase {
    const char* Name;
    TMaps Maps;
    bool Dither;
    int Transparent;
  };
  for (const TCase& c : {TCase{"local", mpLocal, false, -1}, TCase{"transparent", mpLocal, false, 1},
                         TCase{"global", mpGlobal, false, -1},
                         TCase{"first frame's", mpFirstFrames, false, 2},
                         TCase{"dithered", mpLocal, true, 1}}) {
    SCOPED_TRACE(c.Name);
    TGIFImage Image;
    Image.SetPaintOptions(c.Dither ? poDither : 0);
    const std::vector<TColor> Colors = {Red, Green, RGB(40, 90, 200)};
    // Index 3 lies past the map: black.
    std::vector<Byte> Pixels;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) Pixels.push_back(static_cast<Byte>((x + 2 * y) % 4));
    if (c.Maps == mpFirstFrames) MakeFrame(Image, Rect(0, 0, 1, 1), Colors, {0});
    if (c.Maps == mpGlobal)
      for (TColor Color : Colors) Image.GetGlobalColorMap()->AddColor(Color);
    TGIFSubImage* Frame = MakeFrame(Image, Rect(0, 0, 5, 3),
                                    c.Maps == mpLocal ? Colors : std::vector<TColor>{}, Pixels,
                                    c.Transparent);
    TBitmap Target;
    HBITMAP Mask = nullptr;
    ASSERT_TRUE(Frame->RenderInto(&Target, Mask));
    EXPECT_FALSE(Frame->GetRendered());
    TBitmap* Cached = Frame->GetBitmap();
    ASSERT_NE(Cached, nullptr);
    ASSERT_EQ(Target.GetWidth(), 5);
    ASSERT_EQ(Target.GetHeight(), 3);
    EXPECT_EQ(Mask != nullptr, c.Transparent >= 0);
    EXPECT_EQ(Frame->GetMask() != nullptr, c.Transparent >= 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(PixelOf(&Target, x, y), PixelOf(Cached, x, y)) << x << "," << y;
        if (Mask != nullptr) {
          EXPECT_EQ(MaskBit(Mask, x, y), MaskBit(Frame->GetMask(), x, y)) << x << "," << y;
        }
      }
    // Once more into the same bitmap: the same pixels' block, written over.
    void* Block = Target.GetScanLine(0);
    ASSERT_TRUE(Frame->RenderInto(&Target, Mask));
    EXPECT_EQ(Target.GetScanLine(0), Block);
    if (Mask != nullptr) DeleteObject(Mask);
  }
}

// A frame with no colours anywhere renders into no bitmap, as it renders
// into no cached one; an empty frame leaves the bitmap as it was.
TEST(FrameRendering, RenderingIntoABitmapRefusesWhatTheCachedRenderingRefuses) {
  TGIFImage Image;
  TGIFSubImage* Frame = MakeFrame(Image, Rect(0, 0, 1, 1), {}, {0});
  TBitmap Target;
  HBITMAP Mask = nullptr;
  EXPECT_THROW(Frame->RenderInto(&Target, Mask), GIFException);
  EXPECT_THROW(Frame->GetBitmap(), GIFException);
  auto* Empty = new TGIFSubImage(&Image);
  Image.AddFrame(Empty);
  EXPECT_FALSE(Empty->RenderInto(&Target, Mask));
  EXPECT_TRUE(Target.GetEmpty());
  EXPECT_EQ(Mask, nullptr);
}

TEST(FramePlacement, PlacementInScalesTheFramesRectangleToTheNearestPixel) {
  struct Case {
    TRect Screen;  // 0, 0, width, height
    TRect Frame;
    TRect Target;
    TRect Expected;
  };
  const Case Cases[] = {
      // Twice the size: twice the offset and twice the size.
      {Rect(0, 0, 100, 50), Rect(10, 5, 40, 25), Rect(0, 0, 200, 100), Rect(20, 10, 80, 50)},
      {Rect(0, 0, 100, 50), Rect(10, 5, 40, 25), Rect(7, 9, 207, 109), Rect(27, 19, 87, 59)},
      // 1 x 4/3 = 1.33 -> 1 and 2 x 4/3 = 2.67 -> 3; halves round up.
      {Rect(0, 0, 3, 2), Rect(1, 1, 2, 2), Rect(0, 0, 4, 3), Rect(1, 2, 3, 3)},
      {Rect(0, 0, 100, 50), Rect(0, 0, 100, 50), Rect(0, 0, 100, 50), Rect(0, 0, 100, 50)},
  };
  for (const Case& c : Cases) {
    TGIFImage Image;
    Image.SetWidth(c.Screen.Right);
    Image.SetHeight(c.Screen.Bottom);
    TGIFSubImage* Frame = AddFrame(Image, 1, 1);
    Frame->SetPlacementAll(static_cast<Word>(c.Frame.Left), static_cast<Word>(c.Frame.Top),
                           static_cast<Word>(c.Frame.Width()), static_cast<Word>(c.Frame.Height()));
    EXPECT_EQ(Frame->PlacementIn(c.Target), c.Expected)
        << c.Target.Left << "," << c.Target.Top << " " << c.Target.Right;
  }
}

// A 32-bit memory context holding a bitmap of the given size.
struct TMemoryDC {
  HDC DC;
  HBITMAP Bitmap;
  HGDIOBJ Old;
  TMemoryDC(int W, int H, int Bits = 32) {
    DC = CreateCompatibleDC(nullptr);
    Bitmap = CreateBitmap(W, H, 1, static_cast<UINT>(Bits), nullptr);
    Old = SelectObject(DC, Bitmap);
  }
  ~TMemoryDC() {
    SelectObject(DC, Old);
    DeleteObject(Bitmap);
    DeleteDC(DC);
  }
};

TEST(MaskedStretchBlt, TakesTheSourceWhereOpaqueAndKeepsTheDestinationWhereTransparent) {
  constexpr int SW = 6, SH = 4;
  TMemoryDC Src(SW, SH), Mask(SW, SH, 1);
  for (int y = 0; y < SH; ++y)
    for (int x = 0; x < SW; ++x) {
      SetPixel(Src.DC, x, y, RGB(40 * x, 60 * y, 200));
      // Set (white) mask bits are transparent.
      SetPixel(Mask.DC, x, y, (x + y) % 3 == 0 ? 0xFFFFFF : 0);
    }
  struct Case {
    int DstX, DstY, DstW, DstH;
  };
  // 1:1 (unstretched), twice the size, and a non-integer scale.
  for (const Case c : {Case{2, 1, SW, SH}, Case{0, 0, 2 * SW, 2 * SH}, Case{3, 2, 9, 7}}) {
    constexpr int DW = 16, DH = 12;
    TMemoryDC Dst(DW, DH), Source(DW, DH), Stencil(DW, DH);
    for (int y = 0; y < DH; ++y)
      for (int x = 0; x < DW; ++x) SetPixel(Dst.DC, x, y, RGB(x, y, 7));
    // The same stretch of source and mask, each alone.
    StretchBlt(Source.DC, c.DstX, c.DstY, c.DstW, c.DstH, Src.DC, 0, 0, SW, SH, SRCCOPY);
    StretchBlt(Stencil.DC, c.DstX, c.DstY, c.DstW, c.DstH, Mask.DC, 0, 0, SW, SH, SRCCOPY);

    EXPECT_TRUE(MaskedStretchBlt(Dst.DC, c.DstX, c.DstY, c.DstW, c.DstH, Src.DC, 0, 0, SW, SH,
                                 Mask.DC, 0, 0));
    int Kept = 0, Copied = 0;
    for (int y = 0; y < DH; ++y)
      for (int x = 0; x < DW; ++x) {
        const bool Inside =
            x >= c.DstX && x < c.DstX + c.DstW && y >= c.DstY && y < c.DstY + c.DstH;
        const bool Transparent = GetPixel(Stencil.DC, x, y) == 0xFFFFFF;
        const COLORREF Expected = Inside && !Transparent ? GetPixel(Source.DC, x, y) : RGB(x, y, 7);
        ASSERT_EQ(GetPixel(Dst.DC, x, y), Expected) << c.DstW << ": " << x << "," << y;
        if (Inside) ++(Transparent ? Kept : Copied);
      }
    EXPECT_GT(Kept, 0);
    EXPECT_GT(Copied, 0);
  }
}

TEST(FrameDrawing, AFrameDrawnIntoTwiceTheScreenIsTwiceAsFarAndLarge) {
  TGIFImage Image;
  Image.SetWidth(4);
  Image.SetHeight(4);
  // Green is transparent.
  TGIFSubImage* Frame = MakeFrame(Image, Rect(1, 1, 3, 3), {Red, Green}, {0, 1, 1, 0}, 1);
  struct Case {
    bool Transparent;
    bool FrameTransparent;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    Frame->GetGraphicControlExtension()->SetTransparent(c.FrameTransparent);
    auto Target = FilledBitmap(10, 10, Paper);
    Frame->PaintFrame(Target->GetCanvas(), Rect(0, 0, 8, 8), c.Transparent, false);
    const bool Masked = c.Transparent && c.FrameTransparent;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        TColor Expected = Paper;
        if (x >= 2 && x < 6 && y >= 2 && y < 6) {
          const bool IsRed = ((x - 2) / 2 + (y - 2) / 2) % 2 == 0;
          Expected = IsRed ? Red : Masked ? Paper : Green;
        }
        EXPECT_EQ(PixelOf(Target.get(), x, y), Expected)
            << c.Transparent << c.FrameTransparent << " " << x << "," << y;
      }
  }
}

TEST(FrameDrawing, TilesStartAtTheFramesOffsetInEveryCellAndMayReachBeyondRect) {
  TGIFImage Image;
  Image.SetWidth(10);
  Image.SetHeight(10);
  // A red left column; the rest is transparent green.
  std::vector<Byte> Pixels(16, 1);
  for (int y = 0; y < 4; ++y) Pixels[static_cast<size_t>(y * 4)] = 0;
  TGIFSubImage* Frame = MakeFrame(Image, Rect(2, 3, 6, 7), {Red, Green}, Pixels, 1);
  for (bool Transparent : {false, true}) {
    auto Target = FilledBitmap(30, 22, Paper);
    // Tiles at x 2, 12, 22 and y 3, 13: the last column reaches past 25.
    Frame->PaintFrame(Target->GetCanvas(), Rect(0, 0, 25, 15), Transparent, true);
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 30; ++x) {
        const bool InTile =
            x >= 2 && x < 26 && (x - 2) % 10 < 4 && y >= 3 && y < 17 && (y - 3) % 10 < 4;
        TColor Expected = Paper;
        if (InTile) Expected = (x - 2) % 10 == 0 ? Red : Transparent ? Paper : Green;
        EXPECT_EQ(PixelOf(Target.get(), x, y), Expected) << Transparent << " " << x << "," << y;
      }
  }
}

// Painters render on their own threads: documents rendered and drawn on
// several threads at once give what one thread gives.
// Frames rendered one after another keep only the latest renderings; an
// earlier frame renders again when asked, alike, mask and all.
TEST(FrameRendering, ADocumentKeepsTheRenderingsOfItsLatestFrames) {
  TGIFImage Image;
  Image.SetPaintOptions(poTransparent);
  std::vector<TGIFSubImage*> Frames;
  for (int i = 0; i < 10; ++i) {
    Frames.push_back(MakeFrame(Image, Rect(0, 0, 2, 1), {Red, Green, Blue}, {1, 2}, 2));
    ASSERT_NE(Frames.back()->GetBitmap(), nullptr);
    ASSERT_NE(Frames.back()->GetMask(), nullptr);
  }
  const size_t Kept = 4;
  for (size_t i = 0; i < Frames.size(); ++i) {
    EXPECT_EQ(Frames[i]->GetRendered(), i >= Frames.size() - Kept) << i;
    EXPECT_EQ(Frames[i]->GetMask() != nullptr, i >= Frames.size() - Kept) << i;
  }
  // Drawn again, the first frame shows its pixels through its mask.
  auto Target = FilledBitmap(2, 1, Paper);
  Frames[0]->PaintFrame(Target->GetCanvas(), Rect(0, 0, 2, 1), true, false);
  EXPECT_EQ(PixelOf(Target.get(), 0, 0), Green);
  EXPECT_EQ(PixelOf(Target.get(), 1, 0), Paper);
  EXPECT_TRUE(Frames[0]->GetRendered());
  EXPECT_FALSE(Frames[Frames.size() - Kept]->GetRendered());
  // A frame deleted while rendered is forgotten; the rest stay.
  Image.GetImages()->Delete(9);
  ASSERT_NE(Frames[1]->GetBitmap(), nullptr);
  for (size_t i : {size_t(0), size_t(1), size_t(7), size_t(8)})
    EXPECT_TRUE(Frames[i]->GetRendered()) << i;
}

// A painter's thread renders frames into its own bitmap while the main
// thread renders, draws and drops the same frames' cached renderings.
TEST(ThreadsRendering, AFrameRendersIntoABitmapWhileAnotherThreadDrawsIt) {
  for (bool Dither : {false, true}) {
    TGIFImage Image;
    Image.SetPaintOptions(Dither ? poDither | poTransparent : poTransparent);
    std::vector<Byte> Pixels;
    for (int i = 0; i < 16 * 12; ++i) Pixels.push_back(static_cast<Byte>(i * 5 % 4));
    std::vector<TGIFSubImage*> Frames;
    for (int f = 0; f < 6; ++f)
      Frames.push_back(
          MakeFrame(Image, Rect(0, 0, 16, 12), {Red, Green, Blue}, Pixels, f % 2 != 0 ? 1 : -1));
    std::thread Painter([&] {
      TBitmap Target;
      HBITMAP Mask = nullptr;
      for (int Round = 0; Round < 20; ++Round)
        for (TGIFSubImage* Frame : Frames) EXPECT_TRUE(Frame->RenderInto(&Target, Mask));
      if (Mask != nullptr) DeleteObject(Mask);
    });
    auto Screen = FilledBitmap(16, 12, Paper);
    for (int Round = 0; Round < 20; ++Round)
      for (TGIFSubImage* Frame : Frames) {
        Frame->PaintFrame(Screen->GetCanvas(), Rect(0, 0, 16, 12), true, false);
        EXPECT_NE(Frame->GetPalette(), nullptr);
        if (Round % 3 == 0) Frame->FreeBitmap();
      }
    Painter.join();
  }
}

TEST(ThreadsRendering, DocumentsRenderAndDrawOnWorkerThreads) {
  const auto Draw = [](bool Dither) {
    TGIFImage Image;
    Image.SetPaintOptions(Dither ? poDither : 0);
    std::vector<Byte> Pixels;
    for (int i = 0; i < 24 * 20; ++i) Pixels.push_back(static_cast<Byte>(i * 7 % 5));
    TGIFSubImage* Frame =
        MakeFrame(Image, Rect(2, 1, 26, 21), {Red, Green, Blue, RGB(90, 90, 90), RGB(200, 10, 99)},
                  Pixels, 4);
    auto Target = FilledBitmap(40, 30, Paper);
    Frame->PaintFrame(Target->GetCanvas(), Rect(0, 0, 40, 30), true, false);
    std::vector<TColor> Result;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) Result.push_back(PixelOf(Target.get(), x, y));
    return Result;
  };
  const std::vector<TColor> Expected[2] = {Draw(false), Draw(true)};
  std::vector<std::vector<TColor>> Results(8);
  std::vector<std::thread> Threads;
  for (size_t i = 0; i < Results.size(); ++i)
    Threads.emplace_back([&, i] { Results[i] = Draw(i % 2 == 1); });
  for (std::thread& t : Threads) t.join();
  for (size_t i = 0; i < Results.size(); ++i) EXPECT_EQ(Results[i], Expected[i % 2]) << i;
}

}  // namespace
