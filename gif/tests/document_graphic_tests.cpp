// The document as a platform picture: its rendering, drawing, copies into
// bitmaps and picture holders, registration and the clipboard formats.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>

#include "gif/gif_messages.h"
#include "gif/tests/gif_test_support.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/clipboard_formats.h"
#include "platform/rtl/global_memory.h"
#include "testing/memory_limit.h"

using namespace gif;
using namespace giftest;

namespace {

constexpr TColor Red = RGB(255, 0, 0), Green = RGB(0, 255, 0), Blue = RGB(0, 0, 255);
constexpr TColor Paper = RGB(10, 20, 30);

// A 4 x 3 screen with a red/green frame over all of it; green is
// transparent.
void BuildFullFrame(TGIFImage& Image) {
  MakeFrame(Image, Rect(0, 0, 4, 3), {Red, Green}, {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1}, 1);
}

TColor FullFrameColor(int X, int Y) {
  static const Byte Pixels[] = {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1};
  return Pixels[Y * 4 + X] == 0 ? Red : Green;
}

// Starts and stops the unit around a test.
struct TUnitStarted {
  TUnitStarted() { InitializeGIFUnit(); }
  ~TUnitStarted() { FinalizeGIFUnit(); }
};

TEST(GIFImageBitmap, IsTheFirstFrameAtTheScreensSizeAndIsKept) {
  TGIFImage Image;
  EXPECT_EQ(Image.GetBitmap(), nullptr);
  Image.SetPaintOptions(0);
  BuildFullFrame(Image);
  TBitmap* Bitmap = Image.GetBitmap();
  ASSERT_NE(Bitmap, nullptr);
  EXPECT_EQ(Image.GetBitmap(), Bitmap);
  ASSERT_EQ(Bitmap->GetWidth(), 4);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelOf(Bitmap, x, y), FullFrameColor(x, y));

  // Its changes are the document's.
  int Changes = 0;
  Image.OnChange = [&](TObject*) { ++Changes; };
  Bitmap->GetCanvas()->SetPixel(1, 0, Red);
  EXPECT_GT(Changes, 0);

  // A bitmap receives a copy.
  TBitmap Copy;
  Copy.Assign(&Image);
  EXPECT_EQ(PixelOf(&Copy, 1, 0), Red);
  EXPECT_EQ(PixelOf(&Copy, 3, 0), Green);

  // Changing the document drops it.
  Image.SetWidth(6);
  EXPECT_EQ(Image.GetCachedBitmap(), nullptr);
}

TEST(GIFImageBitmap, ASmallerFirstFrameIsDrawnInPlace) {
  TGIFImage Image;
  Image.SetPaintOptions(0);
  Image.SetWidth(5);
  Image.SetHeight(4);
  Image.GetGlobalColorMap()->AddColor(Blue);
  MakeFrame(Image, Rect(2, 1, 4, 2), {Red, Green}, {0, 1});
  TBitmap* Bitmap = Image.GetBitmap();
  ASSERT_NE(Bitmap, nullptr);
  ASSERT_EQ(Bitmap->GetWidth(), 5);
  ASSERT_EQ(Bitmap->GetHeight(), 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      TColor Expected = clWhite;
      if (y == 1 && x == 2) Expected = Red;
      if (y == 1 && x == 3) Expected = Green;
      EXPECT_EQ(PixelOf(Bitmap, x, y), Expected) << x << "," << y;
    }
}

// A screen far larger than its frames (20000 x 20000 around two 8 x 8
// frames) costs what the frames do: the whole rendering is refused, and
// playing it onto a rectangle of the screen's size keeps only the frames'
// area, a frame that restores the background included.
TEST(GIFImageBitmap, AScreenFarLargerThanItsFramesCostsWhatTheFramesDo) {
  TGIFImage Image;
  Image.SetPaintOptions(poAnimate);
  Image.SetWidth(20000);
  Image.SetHeight(20000);
  MakeFrame(Image, Rect(0, 0, 8, 8), {Red}, std::vector<Byte>(64, 0));
  TGIFSubImage* Second = MakeFrame(Image, Rect(8, 0, 16, 8), {Blue}, std::vector<Byte>(64, 0));
  auto* Control = new TGIFGraphicControlExtension(Second);
  Second->GetExtensions()->Add(Control);
  Control->SetDisposalMethod(dpBackground);
  Control->SetDelayTime(1);
  EXPECT_EQ(GIFError([&] { Image.GetBitmap(); }), sImageTooLargeForData);

  const auto Play = [&] {
    auto Target = FilledBitmap(24, 8, Paper);
    Target->GetCanvas()->StretchDraw(Rect(0, 0, 20000, 20000), &Image);
    const bool Shown = PixelOf(Target.get(), 0, 0) == Red && PixelOf(Target.get(), 8, 0) == Blue &&
                       PixelOf(Target.get(), 16, 0) == Paper;
    return Shown ? 0 : 1;
  };
  if (ztest::AddressSpaceLimitWorks())
    EXPECT_EQ(ztest::RunWithAddressSpaceLimit(64 << 20, Play), 0)
        << "1: wrong pixels, other: out of memory";
  else
    EXPECT_EQ(Play(), 0);

  // A small screen around the same frames still renders whole.
  Image.SetWidth(200);
  Image.SetHeight(100);
  TBitmap* Bitmap = Image.GetBitmap();
  ASSERT_NE(Bitmap, nullptr);
  EXPECT_EQ(Bitmap->GetWidth(), 200);
}

TEST(GIFImageDraw, DrawsTheFirstFrameWithTheTransparencyAndTilingOptions) {
  struct Case {
    TPaintOptions Options;
    bool Twice;  // a second frame; not animated, the first one stands
  };
  for (const Case c :
       {Case{poTransparent, false}, Case{0, false}, Case{poTransparent | poLoop, true},
        Case{poTransparent | poTile, false}}) {
    TGIFImage Image;
    Image.SetPaintOptions(c.Options);
    BuildFullFrame(Image);
    if (c.Twice) MakeFrame(Image, Rect(0, 0, 4, 3), {Blue}, std::vector<Byte>(12, 0));
    auto Target = FilledBitmap(10, 4, Paper);
    // Tiles repeat at the screen's size across the rectangle.
    Target->GetCanvas()->StretchDraw(Rect(0, 0, (c.Options & poTile) != 0 ? 9 : 4, 3), &Image);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 10; ++x) {
        TColor Expected = Paper;
        const int Reach = (c.Options & poTile) != 0 ? 12 : 4;
        if (x < Reach && y < 3) {
          Expected = FullFrameColor(x % 4, y);
          if (Expected == Green && (c.Options & poTransparent) != 0) Expected = Paper;
        }
        EXPECT_EQ(PixelOf(Target.get(), x, y), Expected) << c.Options << " " << x << "," << y;
      }
  }

  // Nothing of an empty document.
  TGIFImage Empty;
  auto Target = FilledBitmap(2, 2, Paper);
  Target->GetCanvas()->StretchDraw(Rect(0, 0, 2, 2), &Empty);
  EXPECT_EQ(PixelOf(Target.get(), 0, 0), Paper);
}

TEST(GIFImageDraw, AnAnimationShowsItsRenderingOnceThereIsOne) {
  TGIFImage Image;
  Image.SetPaintOptions(poAnimate | poLoop);
  BuildFullFrame(Image);
  MakeFrame(Image, Rect(0, 0, 4, 3), {Blue}, std::vector<Byte>(12, 0));
  Image.GetBitmap()->GetCanvas()->SetPixel(1, 0, Red);
  auto Target = FilledBitmap(8, 6, Paper);
  // Stretched onto the rectangle, opaque.
  Target->GetCanvas()->StretchDraw(Rect(0, 0, 8, 6), &Image);
  EXPECT_EQ(PixelOf(Target.get(), 3, 1), Red);
  EXPECT_EQ(PixelOf(Target.get(), 0, 3), Green);
  EXPECT_EQ(PixelOf(Target.get(), 7, 5), Green);
}

TEST(GIFImageAssign, ABitmapBecomesTheOnlyFrame) {
  TGIFImage Image;
  BuildFullFrame(Image);
  BuildFullFrame(Image);
  auto Bitmap = FilledBitmap(3, 2, Blue);
  Bitmap->GetCanvas()->SetPixel(2, 1, Red);
  Image.Assign(Bitmap.get());
  ASSERT_EQ(Image.GetImages()->GetCount(), 1);
  EXPECT_EQ(Image.GetWidth(), 3);
  EXPECT_EQ(Image.GetHeight(), 2);
  TGIFSubImage* Frame = Image.GetImages()->FrameAt(0);
  TGIFColorMap* Map = Frame->EffectiveColorMap();
  EXPECT_EQ(Map->ColorAt(Frame->PixelAt(0, 0)), Blue);
  EXPECT_EQ(Map->ColorAt(Frame->PixelAt(2, 1)), Red);

  // A conversion that fails leaves the document empty and passes on.
  auto Many = FilledBitmap(300, 1, Blue);
  for (int x = 0; x < 300; ++x) Many->GetCanvas()->SetPixel(x, 0, RGB(x % 256, x / 256, 0));
  Image.SetReductionMethod(crNone);
  EXPECT_EQ(GIFError([&] { Image.Assign(Many.get()); }), sTooManyColors);
  EXPECT_TRUE(Image.GetEmpty());
}

TEST(GIFImagePicture, RegisteredForGifFilesAndTheClipboardFormat) {
  {
    TUnitStarted Unit;
    EXPECT_EQ(GraphicFilter(TGIFImage::StaticClass()), "GIF Image (*.gif)|*.gif");
    EXPECT_EQ(GraphicExtension(TGIFImage::StaticClass()), "gif");
    ASSERT_NE(GIFClipboardFormat, 0);
    EXPECT_EQ(GIFClipboardFormat, RegisterClipboardFormat("GIF Image"));
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(GIFClipboardFormat));

    TGIFImage Image;
    BuildFullFrame(Image);
    char Name[] = "/tmp/gifpictureXXXXXX.gif";
    const int Fd = mkstemps(Name, 4);
    ASSERT_GE(Fd, 0);
    close(Fd);
    Image.SaveToFile(Name);
    TPicture Picture;
    Picture.LoadFromFile(Name);
    std::remove(Name);
    auto* Loaded = dynamic_cast<TGIFImage*>(Picture.GetGraphic());
    ASSERT_NE(Loaded, nullptr);
    EXPECT_EQ(Loaded->GetImages()->GetCount(), 1);
  }
  EXPECT_EQ(GraphicFilter(TGIFImage::StaticClass()), "");
}

TEST(GIFImagePicture, APictureHolderClonesTheDocumentByClass) {
  TGIFImage Image;
  BuildFullFrame(Image);
  MakeFrame(Image, Rect(1, 1, 2, 2), {Blue}, {0});
  TPicture Picture;
  Picture.Assign(&Image);
  TGraphic* Held = Picture.GetGraphic();
  ASSERT_NE(Held, nullptr);
  EXPECT_NE(Held, &Image);
  EXPECT_EQ(Held->ClassType(), TGIFImage::StaticClass());
  auto* Copy = static_cast<TGIFImage*>(Held);
  ASSERT_EQ(Copy->GetImages()->GetCount(), 2);
  EXPECT_EQ(Copy->GetImages()->FrameAt(1)->PlacementRect(), Rect(1, 1, 2, 2));
}

// A clipboard that keeps what is put on it.
struct TTestClipboard {
  std::vector<std::pair<Word, HANDLE>> Held;
  TTestClipboard() {
    GIFClipboard.SetData = [this](Word Format, HANDLE Data) {
      Held.emplace_back(Format, Data);
      return true;
    };
    GIFClipboard.GetData = [this](Word Format) -> HANDLE {
      for (auto& h : Held)
        if (h.first == Format) return h.second;
      return nullptr;
    };
  }
  ~TTestClipboard() {
    for (auto& h : Held) GlobalFree(h.second);
    GIFClipboard = TGIFClipboardAccess{};
  }
};

std::vector<Byte> BlockBytes(HANDLE Block) {
  const auto* p = static_cast<const Byte*>(GlobalLock(Block));
  std::vector<Byte> Bytes(p, p + GlobalSize(Block));
  GlobalUnlock(Block);
  return Bytes;
}

TEST(GIFImageClipboard, TheWholeFileTravelsInAGlobalMemoryBlock) {
  TUnitStarted Unit;
  TGIFImage Image;
  Image.SetPaintOptions(0);
  BuildFullFrame(Image);
  MakeFrame(Image, Rect(1, 1, 3, 2), {Blue}, {0, 0});
  TMemoryStream File;
  Image.SaveToStream(&File);

  Word Format = 0;
  HANDLE Data = nullptr;
  HPALETTE Palette = nullptr;
  {
    TTestClipboard Clipboard;
    Image.SaveToClipboardFormat(Format, Data, Palette);
    // The rendering goes to the caller as a bitmap ...
    EXPECT_EQ(Format, CF_BITMAP);
    ASSERT_NE(Data, nullptr);
    TBitmap FromClipboard;
    FromClipboard.LoadFromClipboardFormat(Format, Data, Palette);
    EXPECT_EQ(PixelOf(&FromClipboard, 0, 0), Red);
    DeleteObject(Data);
    if (Palette != nullptr) DeleteObject(Palette);
    // ... and the file onto the clipboard.
    ASSERT_EQ(Clipboard.Held.size(), 1u);
    EXPECT_EQ(Clipboard.Held[0].first, GIFClipboardFormat);
    EXPECT_EQ(BlockBytes(Clipboard.Held[0].second), Contents(File));

    // Loading takes the block given, or fetches it.
    for (HANDLE Given : {Clipboard.Held[0].second, static_cast<HANDLE>(nullptr)}) {
      TGIFImage Loaded;
      Loaded.LoadFromClipboardFormat(GIFClipboardFormat, Given, nullptr);
      ASSERT_EQ(Loaded.GetImages()->GetCount(), 2);
      EXPECT_EQ(Loaded.GetImages()->FrameAt(1)->PlacementRect(), Rect(1, 1, 3, 2));
    }
    // Through a picture holder, by the registered format.
    TPicture Picture;
    Picture.LoadFromClipboardFormat(GIFClipboardFormat, Clipboard.Held[0].second, nullptr);
    EXPECT_NE(dynamic_cast<TGIFImage*>(Picture.GetGraphic()), nullptr);
  }

  // Without a clipboard the file cannot be stored; the caller gets nothing.
  Format = 0;
  Data = nullptr;
  EXPECT_EQ(GIFError([&] { Image.SaveToClipboardFormat(Format, Data, Palette); }),
            "Failed to store GIF on clipboard");
  EXPECT_EQ(Data, nullptr);
  // An empty document gives nothing.
  TGIFImage Empty;
  Empty.SaveToClipboardFormat(Format, Data, Palette);
  EXPECT_EQ(Data, nullptr);
}

TEST(GIFImageClipboard, BitmapsBecomeOneFrameAndOtherFormatsAreRefused) {
  TUnitStarted Unit;
  TBitmap Bitmap;
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.SetSize(2, 1);
  Bitmap.GetCanvas()->SetPixel(1, 0, Blue);
  Word Format;
  HANDLE Data;
  HPALETTE Palette;
  Bitmap.SaveToClipboardFormat(Format, Data, Palette);
  TGIFImage Image;
  Image.LoadFromClipboardFormat(Format, Data, Palette);
  DeleteObject(Data);
  ASSERT_EQ(Image.GetImages()->GetCount(), 1);
  EXPECT_EQ(Image.GetWidth(), 2);

  EXPECT_EQ(GIFError([&] { Image.LoadFromClipboardFormat(CF_BITMAP + 1, Data, nullptr); }),
            "Unsupported clipboard format");
  // Nothing under the format: no clipboard, no data.
  EXPECT_EQ(GIFError([&] { Image.LoadFromClipboardFormat(GIFClipboardFormat, nullptr, nullptr); }),
            "Unsupported clipboard format");
  // A block that is not a GIF file fails as a GIF file does.
  HGLOBAL Junk = GlobalAlloc(GMEM_MOVEABLE, 5);
  std::memcpy(GlobalLock(Junk), "JUNK!", 5);
  GlobalUnlock(Junk);
  EXPECT_THROW(Image.LoadFromClipboardFormat(GIFClipboardFormat, Junk, nullptr), GIFException);
  GlobalFree(Junk);
}

}  // namespace
