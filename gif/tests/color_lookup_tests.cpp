// Colour lookups, fixed palettes and the DIB reader and writer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gif/gif_color_lookup.h"
#include "gif/gif_dib.h"
#include "gif/gif_messages.h"
#include "gif/tests/gif_test_support.h"
#include "platform/graphics/bitmap.h"
#include "testing/picture_support.h"

namespace giftest {
namespace {

using ztest::ColorTable;
using ztest::MakePalette;
using ztest::PaletteColors;

// Channels are held as int so the brace lists below need no casts; ExpectLookups narrows them to
// Byte.
struct TLookupRgb {
  int R, G, B;
};

// One lookup case: the colour asked, the index expected, and the colour expected back through the
// output arguments.
struct TLookupCase {
  TLookupRgb In;
  int Index;
  TLookupRgb Out;
};

// Checks each case's index and written-back colour against the expected ones, with the input
// colour attached to any failure.
void ExpectLookups(TColorLookup& Lookup, const std::vector<TLookupCase>& Cases) {
  for (const TLookupCase& c : Cases) {
    // The outputs start at 1, so a lookup that never writes them fails every case that expects 0
    // or 255.
    Byte r = 1, g = 1, b = 1;
    const Byte Index = Lookup.FindIndex(Byte(c.In.R), Byte(c.In.G), Byte(c.In.B), r, g, b);
    SCOPED_TRACE(::testing::Message() << "(" << c.In.R << "," << c.In.G << "," << c.In.B << ")");
    EXPECT_EQ(Index, c.Index);
    EXPECT_EQ(r, c.Out.R);
    EXPECT_EQ(g, c.Out.G);
    EXPECT_EQ(b, c.Out.B);
  }
}

// The cases show where a channel moves up a level of the six-step cube: only from 3 below it, so
// 47 stays at 0 while 48 reaches 51, 200 stays at 153 while 201 reaches 204, and 251 gives 204
// while 252 gives 255; the index is 36 x red level + 6 x green level + blue level.
TEST(ColorLookup, WebCubeLevelsAndIndexes) {
  TNetscapeColorLookup Lookup;
  EXPECT_EQ(Lookup.GetColorCount(), 216);
  ExpectLookups(Lookup, {{{255, 255, 255}, 215, {255, 255, 255}},
                         {{47, 47, 47}, 0, {0, 0, 0}},
                         {{48, 0, 0}, 36, {51, 0, 0}},
                         {{0, 251, 0}, 24, {0, 204, 0}},
                         {{0, 0, 252}, 5, {0, 0, 255}},
                         {{100, 150, 200}, 36 * 2 + 6 * 3 + 3, {102, 153, 153}},
                         {{100, 150, 201}, 36 * 2 + 6 * 3 + 4, {102, 153, 204}}});
  // Every index agrees with the web palette's entry.
  HPALETTE Web = WebSafePalette();
  PALETTEENTRY e[216];
  ASSERT_EQ(GetPaletteEntries(Web, 0, 216, e), 216u);
  // Walks 37 colours across the cube, stepping red by 7 against falling green, and checks that the
  // colour returned for each index is that index's entry in the web palette.
  for (int v = 0; v < 256; v += 7) {
    Byte r, g, b;
    const Byte i = Lookup.FindIndex(Byte(v), Byte(255 - v), Byte(v / 2), r, g, b);
    EXPECT_EQ(e[i].peRed, r);
    EXPECT_EQ(e[i].peGreen, g);
    EXPECT_EQ(e[i].peBlue, b);
  }
  DeleteObject(Web);
}

// Mono's cases show its choice is not a plain mean: full blue gives black, full green gives white,
// and one step more red on a 127 grey gives white. Grey's cases fix its red, green and blue
// weights near 76, 149 and 28 out of 255; white still gives 255, and (10, 20, 30) gives 18.
TEST(ColorLookup, MonochromeThresholdAndGreyWeights) {
  TMonochromeLookup Mono;
  EXPECT_EQ(Mono.GetColorCount(), 2);
  ExpectLookups(Mono, {{{127, 127, 127}, 0, {0, 0, 0}},
                       {{128, 127, 127}, 1, {255, 255, 255}},
                       {{0, 0, 255}, 0, {0, 0, 0}},
                       {{0, 255, 0}, 1, {255, 255, 255}}});
  TGrayScaleLookup Grey;
  EXPECT_EQ(Grey.GetColorCount(), 256);
  ExpectLookups(Grey, {{{255, 255, 255}, 255, {255, 255, 255}},
                       {{255, 0, 0}, 76, {76, 76, 76}},
                       {{0, 255, 0}, 149, {149, 149, 149}},
                       {{0, 0, 255}, 28, {28, 28, 28}},
                       {{10, 20, 30}, 18, {18, 18, 18}}});
}

// The six entries include a duplicate and a near-duplicate (10, 200, 10) / (12, 202, 12), both to
// test which entry wins.
TEST(ColorLookup, FastLookupNearestFirstWinsAndCacheKeys) {
  HPALETTE Pal = MakePalette({RGB(0, 0, 0), RGB(200, 10, 10), RGB(200, 10, 10), RGB(10, 200, 10),
                              RGB(12, 202, 12), RGB(100, 100, 100)});
  TFastColorLookup Lookup(Pal);
  EXPECT_EQ(Lookup.GetColorCount(), 6);
  ExpectLookups(Lookup, {
                            // A duplicate colour: the first entry answers.
                            {{200, 10, 10}, 1, {200, 10, 10}},
                            // Equal distances to 1 and 5 (both 150): the first wins.
                            {{150, 50, 50}, 1, {200, 10, 10}},
                            {{90, 110, 100}, 5, {100, 100, 100}},
                            // Shares the five high bits of entry 3, which took the
                            // key first, so the exact entry 4 loses.
                            {{12, 202, 12}, 3, {10, 200, 10}},
                        });
  // A searched answer is cached for its key: 40 ties between the two entries
  // (the first would win) but shares its key with 41, asked first.
  HPALETTE Pal2 = MakePalette({RGB(0, 0, 0), RGB(80, 80, 80)});
  TFastColorLookup Cached(Pal2);
  ExpectLookups(Cached, {{{41, 41, 41}, 1, {80, 80, 80}}, {{40, 40, 40}, 1, {80, 80, 80}}});
  // A new lookup built on the same palette has no cached key, so the tie at 40 goes to the first
  // entry; the cache belongs to each lookup object.
  TFastColorLookup Fresh(Pal2);
  ExpectLookups(Fresh, {{{40, 40, 40}, 0, {0, 0, 0}}});
  DeleteObject(Pal);
  DeleteObject(Pal2);
}

// A palette with no entries and a null handle both give zero colours, and a lookup then answers
// index 0 with black.
TEST(ColorLookup, FastLookupWithoutEntries) {
  HPALETTE Empty = MakePalette({});
  ASSERT_NE(Empty, nullptr);
  TFastColorLookup FromEmpty(Empty);
  EXPECT_EQ(FromEmpty.GetColorCount(), 0);
  TFastColorLookup FromNothing(nullptr);
  EXPECT_EQ(FromNothing.GetColorCount(), 0);
  ExpectLookups(FromNothing, {{{9, 9, 9}, 0, {0, 0, 0}}});
  DeleteObject(Empty);
}

// Each case gives a palette, its first few colours, its entry count and the flags of entry 0; the
// grey and black-and-white palettes mark entries PC_NOCOLLAPSE, the stock and halftone ones do
// not.
TEST(ColorLookup, FixedPalettes) {
  struct TCase {
    HPALETTE Palette;
    std::vector<COLORREF> First;
    size_t Count;
    BYTE Flags;
  };
  const std::vector<TCase> Cases = {
      {MakeGreyPalette(), {RGB(0, 0, 0), RGB(1, 1, 1), RGB(2, 2, 2)}, 256, PC_NOCOLLAPSE},
      {MakeBlackWhitePalette(), {RGB(0, 0, 0), RGB(255, 255, 255)}, 2, PC_NOCOLLAPSE},
      {MakeFourGreyPalette(),
       {RGB(0, 0, 0), RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 255, 255)},
       4,
       PC_NOCOLLAPSE},
      {DefaultStaticPalette(), {RGB(0, 0, 0), RGB(128, 0, 0)}, 20, 0},
      {MakeHalftonePalette(), {RGB(0, 0, 0), RGB(128, 0, 0)}, 256, 0},
  };
  for (const TCase& c : Cases) {
    const std::vector<COLORREF> Colors = PaletteColors(c.Palette);
    ASSERT_EQ(Colors.size(), c.Count);
    for (size_t i = 0; i < c.First.size(); ++i) EXPECT_EQ(Colors[i], c.First[i]) << i;
    PALETTEENTRY e;
    GetPaletteEntries(c.Palette, 0, 1, &e);
    EXPECT_EQ(e.peFlags, c.Flags);
  }
  // The 256-step grey palette runs from black at entry 0 to white at entry 255.
  EXPECT_EQ(PaletteColors(Cases[0].Palette)[255], RGB(255, 255, 255));
  // The default palette's last entry is white, and the halftone palette ends
  // with the last ten static colours.
  const auto Statics = PaletteColors(Cases[3].Palette);
  const auto Halftone = PaletteColors(Cases[4].Palette);
  EXPECT_EQ(Statics[19], RGB(255, 255, 255));
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(Halftone[i], Statics[i]);
    EXPECT_EQ(Halftone[246 + i], Statics[10 + i]);
  }
  // Every palette is deleted except the stock one, which is then fetched again and must still be
  // the same handle.
  for (size_t i = 0; i < Cases.size(); ++i)
    if (i != 3) DeleteObject(Cases[i].Palette);
  // The stock palette survives its callers.
  EXPECT_EQ(DefaultStaticPalette(), Cases[3].Palette);
}

// Five one-byte pixels per row, with value (x + y) mod 3, so each row starts one colour further on
// and every row is checked after the hand-over.
TEST(DIBWriter, EightBitsWithShortPaletteTopRowFirst) {
  HPALETTE Pal = MakePalette({RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90)});
  TBitmap Result;
  {
    TDIBWriter Writer(&Result, pf8bit, 5, 3, Pal);
    for (Integer y = 0; y < 3; ++y) {
      auto* Row = static_cast<Byte*>(Writer.ScanLine(y));
      for (Integer x = 0; x < 5; ++x) Row[x] = Byte((x + y) % 3);
    }
    // The header before the hand-over: bottom-up, 256 colours used, the
    // palette's three important.
    BITMAPINFOHEADER H;
    std::memcpy(&H, Writer.GetInfo().data(), sizeof(H));
    // 1064 bytes is the 40-byte header followed by 256 four-byte colour entries, even though the
    // palette has only three.
    EXPECT_EQ(Writer.GetInfo().size(), 1064u);
    EXPECT_EQ(H.biSize, 40u);
    EXPECT_EQ(H.biHeight, 3);
    EXPECT_EQ(H.biBitCount, 8);
    EXPECT_EQ(H.biClrUsed, 256u);
    EXPECT_EQ(H.biClrImportant, 3u);
    const auto* Quads = reinterpret_cast<const RGBQUAD*>(Writer.GetInfo().data() + 40);
    EXPECT_EQ(Quads[2].rgbRed, 70);
    EXPECT_EQ(Quads[2].rgbBlue, 90);
    // Entries past the palette's three are left black.
    for (int i = 3; i < 256; ++i)
      EXPECT_TRUE(Quads[i].rgbRed == 0 && Quads[i].rgbGreen == 0 && Quads[i].rgbBlue == 0);
    Writer.Finish();
  }
  ASSERT_EQ(Result.GetWidth(), 5);
  ASSERT_EQ(Result.GetHeight(), 3);
  EXPECT_EQ(Result.GetPixelFormat(), pf8bit);
  for (Integer y = 0; y < 3; ++y) {
    const auto* Row = static_cast<const Byte*>(Result.GetScanLine(y));
    for (Integer x = 0; x < 5; ++x) EXPECT_EQ(Row[x], (x + y) % 3) << x << "," << y;
  }
  // The finished bitmap's colour table has all 256 entries: the palette's three, then black.
  const auto Table = ColorTable(Result.GetHandle());
  ASSERT_EQ(Table.size(), 256u);
  EXPECT_EQ(Table[0], RGB(10, 20, 30));
  EXPECT_EQ(Table[1], RGB(40, 50, 60));
  EXPECT_EQ(Table[2], RGB(70, 80, 90));
  EXPECT_EQ(Table[3], RGB(0, 0, 0));
  EXPECT_EQ(Table[255], RGB(0, 0, 0));
  DeleteObject(Pal);
}

// A positive height gives a bottom-up buffer, so row 0 sits at the higher address; a negative
// height gives a top-down one.
TEST(DIBWriter, TwentyFourBitsAndTopDownRows) {
  for (Integer Height : {2, -2}) {
    TBitmap Result;
    TDIBWriter Writer(&Result, pf24bit, 2, Height, nullptr);
    auto* Top = static_cast<Byte*>(Writer.ScanLine(0));
    auto* Bottom = static_cast<Byte*>(Writer.ScanLine(1));
    // Rows are 8 bytes apart (6 padded to 8); the order follows the sign.
    EXPECT_EQ(std::abs(Top - Bottom), 8);
    EXPECT_EQ(Top < Bottom, Height < 0);
    Top[0] = 1, Top[1] = 2, Top[2] = 3;           // blue, green, red
    Bottom[3] = 4, Bottom[4] = 5, Bottom[5] = 6;  // second pixel
    // A 24-bit writer's info is the 40-byte header alone, with no colour table.
    EXPECT_EQ(Writer.GetInfo().size(), 40u);
    Writer.Finish();
    ASSERT_EQ(Result.GetPixelFormat(), pf24bit);
    EXPECT_EQ(ztest::Pixel24(Result, 0, 0), TColor(RGB(3, 2, 1)));
    EXPECT_EQ(ztest::Pixel24(Result, 1, 1), TColor(RGB(6, 5, 4)));
    // Pixel (1, 0) was never written and reads back black.
    EXPECT_EQ(ztest::Pixel24(Result, 1, 0), TColor(RGB(0, 0, 0)));
  }
}

// Four-bit and 32-bit formats are refused, as are a zero or negative width and a zero height; a
// negative height is accepted, as the test above shows.
TEST(DIBWriter, Errors) {
  TBitmap Result;
  EXPECT_EQ(GIFError([&] { TDIBWriter(&Result, pf4bit, 2, 2, nullptr); }), sUnsupportedPixelFormat);
  EXPECT_EQ(GIFError([&] { TDIBWriter(&Result, pf32bit, 2, 2, nullptr); }),
            sUnsupportedPixelFormat);
  EXPECT_EQ(GIFError([&] { TDIBWriter(&Result, pf8bit, 0, 2, nullptr); }), sInvalidImageDimensions);
  EXPECT_EQ(GIFError([&] { TDIBWriter(&Result, pf8bit, 2, 0, nullptr); }), sInvalidImageDimensions);
  EXPECT_EQ(GIFError([&] { TDIBWriter(&Result, pf8bit, -2, 2, nullptr); }),
            sInvalidImageDimensions);
  TDIBWriter Writer(&Result, pf8bit, 2, 3, nullptr);
  // With 3 rows, -1 and 3 are the first rows outside the range on each side.
  for (Integer Row : {-1, 3}) {
    try {
      Writer.ScanLine(Row);
      ADD_FAILURE() << "row " << Row;
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_EQ(e.Message, sScanLineOutOfRange);
    }
  }
  // Too large a picture fails before any memory is taken, and the writer
  // holds nothing afterwards.
  TDIBWriter Huge(&Result, pf24bit, 60000, 60000, nullptr);
  try {
    Huge.ScanLine(0);
    ADD_FAILURE();
  } catch (const EOutOfMemory& e) {
    EXPECT_EQ(e.Message, sDIBAllocationFailed);
  }
  EXPECT_TRUE(Huge.GetInfo().empty());
  // A writer dropped without Finish hands over what it wrote; one that
  // made no rows leaves the bitmap as it was.
  {
    // This writer never hands out a row, so the bitmap stays empty.
    TDIBWriter Untouched(&Result, pf8bit, 4, 4, nullptr);
  }
  EXPECT_TRUE(Result.GetEmpty());
  {
    // This writer is dropped without Finish after writing one pixel; that pixel is in the bitmap
    // afterwards.
    TDIBWriter Dropped(&Result, pf8bit, 4, 4, nullptr);
    static_cast<Byte*>(Dropped.ScanLine(3))[2] = 7;
  }
  ASSERT_EQ(Result.GetWidth(), 4);
  EXPECT_EQ(static_cast<const Byte*>(Result.GetScanLine(3))[2], 7);
}

// The reader converts the 8-bit source into 24 bits in place, and its rows are the bitmap's own
// rows. Index 1 at x = 2 becomes bytes 6 to 8 in blue, green, red order (50, 100, 200); index 0 at
// (0, 0) becomes (1, 2, 3).
TEST(DIBReader, ConvertsInPlaceToTwentyFourBits) {
  TBitmap Source;
  HPALETTE Pal = MakePalette({RGB(1, 2, 3), RGB(200, 100, 50)});
  Source.SetPixelFormat(pf8bit);
  Source.SetPalette(Pal);
  Source.SetSize(3, 2);
  static_cast<Byte*>(Source.GetScanLine(1))[2] = 1;
  static_cast<Byte*>(Source.GetScanLine(0))[0] = 0;
  TDIBReader Reader(&Source, pf24bit);
  EXPECT_EQ(Source.GetPixelFormat(), pf24bit);
  EXPECT_EQ(Reader.ScanLine(1), Source.GetScanLine(1));
  const auto* Row = static_cast<const Byte*>(Reader.ScanLine(1));
  EXPECT_EQ(Row[6], 50);
  EXPECT_EQ(Row[7], 100);
  EXPECT_EQ(Row[8], 200);
  EXPECT_EQ(ztest::Pixel24(Source, 0, 0), TColor(RGB(1, 2, 3)));
}

}  // namespace
}  // namespace giftest
