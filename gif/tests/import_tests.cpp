// Frames made from platform pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

#include "gif/gif_messages.h"
#include "gif/tests/gif_test_support.h"
#include "platform/gdi/gdi_pixels.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/picture.h"
#include "testing/metafile_builder.h"
#include "testing/picture_support.h"

using namespace gif;
using namespace giftest;

namespace {

HPALETTE PaletteOf(const std::vector<TColor>& Colors) {
  std::vector<COLORREF> Values;
  for (TColor c : Colors) Values.push_back(static_cast<COLORREF>(c));
  return ztest::MakePalette(Values);
}

// A palette bitmap of the format with Colors as its colour table and rows
// of packed bytes.
std::unique_ptr<TBitmap> IndexedBitmap(TPixelFormat Format, int Width,
                                       const std::vector<TColor>& Colors,
                                       const std::vector<std::vector<Byte>>& Rows) {
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetPixelFormat(Format);
  Bitmap->SetPalette(PaletteOf(Colors));
  Bitmap->SetSize(Width, static_cast<Integer>(Rows.size()));
  for (size_t y = 0; y < Rows.size(); ++y)
    std::memcpy(Bitmap->GetScanLine(static_cast<Integer>(y)), Rows[y].data(), Rows[y].size());
  return Bitmap;
}

// A 24-bit bitmap of the colours, row by row.
std::unique_ptr<TBitmap> TrueColorBitmap(int Width, const std::vector<TColor>& Pixels) {
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetPixelFormat(pf24bit);
  const int Height = static_cast<int>(Pixels.size()) / Width;
  Bitmap->SetSize(Width, Height);
  for (int y = 0; y < Height; ++y) {
    auto* Row = static_cast<Byte*>(Bitmap->GetScanLine(y));
    for (int x = 0; x < Width; ++x) {
      const auto c = static_cast<COLORREF>(Pixels[static_cast<size_t>(y * Width + x)]);
      Row[3 * x] = GetBValue(c);
      Row[3 * x + 1] = GetGValue(c);
      Row[3 * x + 2] = GetRValue(c);
    }
  }
  return Bitmap;
}

std::vector<TColor> MapColors(TGIFColorMap* Map) {
  std::vector<TColor> Colors;
  for (Integer i = 0; i < Map->GetCount(); ++i) Colors.push_back(Map->ColorAt(i));
  return Colors;
}

// The colour of every pixel of the frame through its map.
std::vector<TColor> FrameColors(TGIFSubImage* Frame) {
  std::vector<TColor> Colors;
  for (int64_t i = 0; i < Frame->GetDataSize(); ++i)
    Colors.push_back(Frame->EffectiveColorMap()->ColorAt(Frame->GetData()[i]));
  return Colors;
}

TEST(BitmapImport, PaletteBitmapsKeepTheirIndexesAndColourTables) {
  const std::vector<TColor> Four = {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12)};
  std::vector<TColor> Full;
  for (int i = 0; i < 256; ++i) Full.push_back(RGB(i, 255 - i, i / 2));
  struct Case {
    const char* Name;
    TPixelFormat Format;
    int Width;
    std::vector<TColor> Colors;
    std::vector<std::vector<Byte>> Rows;
    std::vector<Byte> Expected;
    size_t MapSize;
  };
  const Case Cases[] = {
      // The leftmost pixel in the highest bit; 9 pixels cross a byte.
      {"1 bit",
       pf1bit,
       9,
       {RGB(200, 0, 0), RGB(0, 0, 200)},
       {{0xA5, 0x80}, {0x01, 0x00}},
       {1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0},
       2},
      // The high nibble first.
      {"4 bit", pf4bit, 5, Four, {{0x12, 0x30, 0x20}}, {1, 2, 3, 0, 2}, 4},
      // The whole table, although three entries are used.
      {"8 bit", pf8bit, 3, Full, {{3, 7, 200}, {200, 3, 255}}, {3, 7, 200, 200, 3, 255}, 256},
  };
  for (const Case& c : Cases) {
    TGIFImage Image;
    auto Bitmap = IndexedBitmap(c.Format, c.Width, c.Colors, c.Rows);
    TGIFSubImage* Frame = new TGIFSubImage(&Image);
    Image.AddFrame(Frame);
    Frame->Assign(Bitmap.get());
    EXPECT_EQ(Frame->GetWidth(), c.Width) << c.Name;
    EXPECT_EQ(Frame->GetHeight(), static_cast<int>(c.Rows.size())) << c.Name;
    EXPECT_EQ(Raster(Frame), c.Expected) << c.Name;
    std::vector<TColor> Map = MapColors(Frame->GetColorMap());
    ASSERT_EQ(Map.size(), c.MapSize) << c.Name;
    EXPECT_TRUE(std::equal(Map.begin(), Map.end(), c.Colors.begin())) << c.Name;
    EXPECT_FALSE(Frame->GetTransparent()) << c.Name;
    // The picture is kept as the frame's rendering.
    ASSERT_TRUE(Frame->GetRendered()) << c.Name;
    EXPECT_EQ(PixelOf(Frame->GetBitmap(), c.Width - 1, 0),
              c.Colors[c.Expected[static_cast<size_t>(c.Width - 1)]])
        << c.Name;
  }
}

TEST(BitmapImport, TrueColourWithTheDefaultsBecomesWebColours) {
  // More colours than a map holds: five, then 255 reds that differ in green.
  std::vector<TColor> Pixels = {RGB(250, 10, 10), RGB(10, 250, 10), RGB(100, 100, 100),
                                RGB(47, 48, 255), RGB(250, 10, 10), RGB(0, 0, 0)};
  for (int i = 0; i < 255; ++i) Pixels.push_back(RGB(180, i, 0));
  auto Bitmap = TrueColorBitmap(3, Pixels);
  TGIFImage Image;
  ASSERT_EQ(Image.GetReductionMethod(), crWebCube);
  ASSERT_EQ(Image.GetDitherMethod(), dtNearest);
  Image.AddFrame(Bitmap.get());
  TGIFSubImage* Frame = Image.GetImages()->FrameAt(0);
  // Each pixel takes the web level (v + 3) div 51 of each channel.
  const auto Web = [](TColor c) {
    const auto Level = [](int v) { return (v + 3) / 51 * 51; };
    const auto r = static_cast<COLORREF>(c);
    return static_cast<TColor>(RGB(Level(GetRValue(r)), Level(GetGValue(r)), Level(GetBValue(r))));
  };
  std::vector<TColor> Expected;
  for (TColor c : Pixels) Expected.push_back(Web(c));
  EXPECT_EQ(FrameColors(Frame), Expected);
  // The reduced picture is 8-bit: its colour table, the web palette in its
  // own order, becomes the map up to the last colour a pixel shows (250
  // reaches level 4 only), without the table's padding.
  TGIFColorMap* Map = Frame->GetColorMap();
  EXPECT_EQ(Frame->GetData()[0], 36 * 4);
  ASSERT_EQ(Map->GetCount(), 36 * 4 + 1);
  for (int i = 0; i < Map->GetCount(); ++i)
    ASSERT_EQ(Map->ColorAt(i), RGB(51 * (i / 36), 51 * (i / 6 % 6), 51 * (i % 6))) << i;
}

// A picture of at most 256 colours goes in with exactly those, whatever
// the pixel format holding it and whatever reduction the document would
// make of more: 49 greys (which a reduction posterises), 256 colours, two;
// with a third of its places clear through a key colour, the colours
// beside the transparent entry.
TEST(BitmapImport, APictureOfAtMost256ColoursKeepsThemInEveryPixelFormat) {
  std::vector<TColor> Greys, Many;
  for (int i = 0; i < 49; ++i)
    Greys.push_back(RGB((i * 255 + 24) / 48, (i * 255 + 24) / 48, (i * 255 + 24) / 48));
  // Distinct also in 5 bits a channel.
  for (int i = 0; i < 256; ++i) Many.push_back(RGB(8 * (i % 32), 32 * (i / 32), 80));
  const std::vector<TColor> Two = {RGB(255, 165, 0), RGB(0, 0, 128)};
  struct Set {
    const char* Name;
    const std::vector<TColor>* Colors;
  };
  const TColor Key = RGB(248, 0, 248);
  constexpr int W = 37, H = 24;
  // Place p shows colour (5p) mod N: each colour somewhere.
  const auto ColorAt = [](const std::vector<TColor>& Colors, int p) {
    return Colors[size_t(p * 5) % Colors.size()];
  };
  const auto Clear = [](int p) { return p % 3 == 1; };
  // A palette picture of the colours (and the key), or a 24-bit one
  // converted to Format.
  const auto Picture = [&](TPixelFormat Format, const std::vector<TColor>& Colors, bool Masked) {
    std::vector<TColor> Table = Colors;
    if (Masked) Table.push_back(Key);
    if (Format == pf1bit || Format == pf4bit || Format == pf8bit) {
      const int Bits = Format == pf1bit ? 1 : Format == pf4bit ? 4 : 8;
      std::vector<std::vector<Byte>> Rows(H, std::vector<Byte>(size_t(DibStride(W, Bits))));
      for (int p = 0; p < W * H; ++p) {
        const bool Keyed = Masked && Clear(p);
        const Byte Index = Keyed ? Byte(Colors.size()) : Byte(p * 5 % int(Colors.size()));
        const int x = p % W, y = p / W;
        Byte& At = Rows[size_t(y)][size_t(x * Bits / 8)];
        At = Byte(At | Index << (8 - Bits - x * Bits % 8));
      }
      return IndexedBitmap(Format, W, Table, Rows);
    }
    std::vector<TColor> Pixels;
    for (int p = 0; p < W * H; ++p) Pixels.push_back(Masked && Clear(p) ? Key : ColorAt(Colors, p));
    auto Bitmap = TrueColorBitmap(W, Pixels);
    Bitmap->SetPixelFormat(Format);
    return Bitmap;
  };
  const TPixelFormat Formats[] = {pf1bit,  pf4bit,  pf8bit,  pf15bit,
                                  pf16bit, pf24bit, pf32bit, pfDevice};
  for (const TPixelFormat Format : Formats)
    for (const Set& c : {Set{"49 greys", &Greys}, Set{"256 colours", &Many}, Set{"two", &Two}})
      for (const bool Masked : {false, true}) {
        const bool Indexed = Format == pf1bit || Format == pf4bit || Format == pf8bit;
        const size_t Room = Format == pf1bit ? 2 : Format == pf4bit ? 16 : 256;
        if (c.Colors->size() + (Masked ? 1 : 0) > Room) continue;
        // 256 and the transparent one are one too many.
        if (Masked && c.Colors->size() == 256) continue;
        for (const TReductionMethod Method : {crWebCube, crOctree}) {
          SCOPED_TRACE(std::string(c.Name) + " in pixel format " + std::to_string(int(Format)) +
                       (Masked ? ", a third clear" : "") +
                       (Method == crOctree ? ", octree" : ", web cube"));
          auto Bitmap = Picture(Format, *c.Colors, Masked);
          ASSERT_EQ(Bitmap->GetPixelFormat(), Format);
          // The colours as the picture holds them (5 bits a channel keep
          // less of a colour), read before the import converts it.
          TBitmap Read;
          Read.Assign(Bitmap.get());
          Read.SetPixelFormat(pf24bit);
          std::vector<TColor> Own;
          std::set<TColor> Distinct;
          for (int p = 0; p < W * H; ++p) {
            Own.push_back(ztest::Pixel24(Read, p % W, p / W));
            if (!Masked || !Clear(p)) Distinct.insert(Own.back());
          }
          if (Masked) {
            Bitmap->SetTransparentColor(Own[1]);
            Bitmap->SetTransparent(true);
          }
          TGIFImage Image;
          Image.SetReductionMethod(Method);
          Image.SetDitherMethod(Method == crOctree ? dtFloydSteinberg : dtNearest);
          Image.AddFrame(Bitmap.get());
          TGIFSubImage* Frame = Image.GetImages()->FrameAt(0);
          TGIFColorMap* Map = Frame->GetColorMap();
          const Integer Index =
              Masked ? Frame->GetGraphicControlExtension()->GetTransparentColorIndex() : -1;
          EXPECT_EQ(Frame->GetTransparent(), Masked);
          Integer Wrong = 0;
          for (int p = 0; p < W * H; ++p) {
            const Byte Pixel = Frame->GetData()[p];
            if (Masked && Clear(p))
              Wrong += Pixel != Index;
            else
              Wrong += Pixel == Index || Map->ColorAt(Pixel) != Own[size_t(p)];
          }
          EXPECT_EQ(Wrong, 0);
          // A true-colour picture's map holds its colours alone.
          if (!Indexed) {
            EXPECT_EQ(size_t(Map->GetCount()), Distinct.size() + (Masked ? 1 : 0));
          }
          // The frame shows what it holds.
          ASSERT_TRUE(Frame->GetRendered());
          TBitmap Shown;
          Shown.Assign(Frame->GetBitmap());
          Shown.SetPixelFormat(pf24bit);
          for (int p = 0; p < W * H; p += 7)
            if (!Masked || !Clear(p)) {
              ASSERT_EQ(ztest::Pixel24(Shown, p % W, p / W), Own[size_t(p)]) << p;
            }
        }
      }
}

TEST(BitmapImport, TrueColourWithoutReductionTakesColoursInTheOrderTheyAppear) {
  // Twelve colours cycle, more than the eight remembered; repeats come back
  // both from the recent ones and from the map.
  std::vector<TColor> Pixels, Distinct;
  for (int i = 0; i < 12; ++i) Distinct.push_back(RGB(20 * i, 255 - 20 * i, (i * 37) & 0xFF));
  for (int i = 0; i < 60; ++i) Pixels.push_back(Distinct[static_cast<size_t>((i * 5) % 12)]);
  auto Bitmap = TrueColorBitmap(10, Pixels);
  TGIFImage Image;
  Image.SetReductionMethod(crNone);
  TProgressLog Log;
  Log.Attach(Image);
  Image.AddFrame(Bitmap.get());
  TGIFSubImage* Frame = Image.GetImages()->FrameAt(0);
  std::vector<TColor> FirstSeen;
  for (TColor c : Pixels)
    if (std::find(FirstSeen.begin(), FirstSeen.end(), c) == FirstSeen.end()) FirstSeen.push_back(c);
  EXPECT_EQ(MapColors(Frame->GetColorMap()), FirstSeen);
  EXPECT_EQ(FrameColors(Frame), Pixels);
  ASSERT_GE(Log.Entries.size(), 2u);
  EXPECT_EQ(Log.Entries.front().Stage, psStarting);
  EXPECT_EQ(Log.Entries.front().Msg, "Converting...");
  EXPECT_EQ(Log.Entries.back().Stage, psEnding);
  EXPECT_EQ(Log.Entries.back().Percent, 100);
}

TEST(BitmapImport, MoreThan256ColoursWithoutReductionOverflowAndAddFrameFreesTheFrame) {
  std::vector<TColor> Pixels;
  for (int i = 0; i < 257; ++i) Pixels.push_back(RGB(i & 0xFF, i >> 8, 9));
  auto Bitmap = TrueColorBitmap(257, Pixels);
  TGIFImage Image;
  AddFrame(Image, 1, 1);
  Image.SetReductionMethod(crNone);
  TProgressLog Log;
  Log.Attach(Image);
  EXPECT_EQ(GIFError([&] { Image.AddFrame(Bitmap.get()); }), sTooManyColors);
  EXPECT_EQ(Image.GetImages()->GetCount(), 1);
  ASSERT_FALSE(Log.Entries.empty());
  EXPECT_EQ(Log.Entries.back().Stage, psEnding);
  EXPECT_EQ(Log.Entries.back().Percent, 0);
  EXPECT_EQ(Log.Entries.back().Msg, "Converting...");
}

TEST(BitmapImport, ATransparentBitmapGetsAppendedBlackAsItsTransparentIndex) {
  struct Case {
    int Used;  // distinct colours in the picture
    // Each colour shown in fewer places than the one before: the palette
    // is in order of use already, and its optimisation keeps the unused
    // entries after the used ones.
    bool Falling;
  };
  for (const auto& [Used, Falling] :
       {Case{5, false}, Case{255, false}, Case{256, false}, Case{5, true}}) {
    std::vector<TColor> Table;
    for (int i = 0; i < 256; ++i) Table.push_back(RGB(i, 100, 255 - i));
    std::vector<std::vector<Byte>> Rows(16, std::vector<Byte>(16));
    // Falling: the five colours in 100, 70, 50, 25 and 11 places.
    const auto Falls = [](int i) { return (i >= 100) + (i >= 170) + (i >= 220) + (i >= 245); };
    for (int i = 0; i < 256; ++i)
      Rows[static_cast<size_t>(i / 16)][i % 16] = static_cast<Byte>(Falling ? Falls(i) : i % Used);
    auto Bitmap = IndexedBitmap(pf8bit, 16, Table, Rows);
    // The bottom-left pixel's colour is the transparent one.
    const Byte Key = Rows[15][0];
    Bitmap->SetTransparent(true);
    TGIFImage Image;
    TGIFSubImage* Frame = new TGIFSubImage(&Image);
    Image.AddFrame(Frame);
    Frame->Assign(Bitmap.get());
    EXPECT_TRUE(Frame->GetTransparent()) << Used;
    TGIFGraphicControlExtension* GCE = Frame->GetGraphicControlExtension();
    ASSERT_NE(GCE, nullptr) << Used;
    EXPECT_TRUE(GCE->GetTransparent());
    EXPECT_EQ(Frame->GetExtensions()->GetCount(), 1);
    // The optimised map keeps the used colours and black comes last (a
    // palette's unused entries go); a full one makes black of the entry
    // only transparent pixels used.
    const Integer Count = Frame->GetColorMap()->GetCount();
    const Integer Clear = GCE->GetTransparentColorIndex();
    EXPECT_EQ(Count, std::min(Used + 1, 256));
    if (Used < 256) {
      EXPECT_EQ(Clear, Count - 1);
    }
    EXPECT_EQ(Frame->GetColorMap()->ColorAt(Clear), clBlack);
    for (int i = 0; i < 256; ++i) {
      const Byte Source = Rows[static_cast<size_t>(i / 16)][i % 16];
      const Byte Pixel = Frame->GetData()[i];
      if (Source == Key)
        EXPECT_EQ(Pixel, Clear) << i;
      else
        EXPECT_EQ(Frame->GetColorMap()->ColorAt(Pixel), Table[Source]) << i;
    }
  }
}

// A true-colour picture with clear places, its mask made from a key colour
// it shows nowhere else (as a reader of transparent pictures hands them
// over): each clear place takes the transparent index, every other pixel
// keeps its colour, and the key is no colour of the frame, whatever the
// picture's colours, reduced by the octree or not. 256 colours and
// the transparent one are one too many: the two nearest become one.
TEST(BitmapImport, ClearPlacesOfATrueColourPictureStayClearWhateverItsColours) {
  const TColor Key = RGB(255, 0, 255);
  for (const TReductionMethod Method : {crOctree, crNone})
    for (const ztest::TNamedColors& c : ztest::ClearPictureColors()) {
      SCOPED_TRACE(std::string(c.Name) + (Method == crNone ? " unreduced" : " octree"));
      // A third of the places clear, the others through the colours.
      std::vector<TColor> Pixels;
      std::vector<bool> Clear;
      for (int i = 0, Shown = 0; i < 48 * 24; ++i) {
        Clear.push_back(i % 3 == 1);
        Pixels.push_back(Clear.back() ? Key : c.Colors[size_t(Shown++) % c.Colors.size()]);
      }
      auto Bitmap = TrueColorBitmap(48, Pixels);
      Bitmap->SetTransparentColor(Key);
      Bitmap->SetTransparent(true);
      TGIFImage Image;
      Image.SetReductionMethod(Method);
      Image.SetQuantizeBits(8);
      Image.SetDitherMethod(dtFloydSteinberg);
      Image.AddFrame(Bitmap.get());
      TGIFSubImage* Frame = Image.GetImages()->FrameAt(0);
      ASSERT_TRUE(Frame->GetTransparent());
      const Byte Index = Frame->GetGraphicControlExtension()->GetTransparentColorIndex();
      TGIFColorMap* Map = Frame->GetColorMap();
      EXPECT_LE(size_t(Map->GetCount()), c.Colors.size() + 1);
      EXPECT_EQ(Map->ColorAt(Index), clBlack);
      // Wrong: clear places that show, shown ones that are clear or show
      // the key. Off: the colours shown otherwise; Worst: the farthest off.
      Integer Wrong = 0;
      std::set<TColor> Off;
      uint32_t Worst = 0;
      for (size_t i = 0; i < Pixels.size(); ++i) {
        const Byte Pixel = Frame->GetData()[i];
        if (Clear[i] != (Pixel == Index) || (!Clear[i] && Map->ColorAt(Pixel) == Key)) ++Wrong;
        if (Clear[i] || Map->ColorAt(Pixel) == Pixels[i]) continue;
        Off.insert(Pixels[i]);
        Worst = std::max(Worst, gdi::RgbDistance2(gdi::ColorRefToRgb(COLORREF(Map->ColorAt(Pixel))),
                                                  gdi::ColorRefToRgb(COLORREF(Pixels[i]))));
      }
      EXPECT_EQ(Wrong, 0);
      if (c.Colors.size() <= 2 || Method == crNone) {
        EXPECT_EQ(Off.size(), c.Colors.size() == 256 ? 1u : 0u);
      }
      // At most a neighbour's colour: the nearest of the 256 are 1, 1 and 7
      // apart, and the octree's lookup of many colours is near, not exact.
      EXPECT_LE(Worst, 51u);
      for (Integer i = 0; i < Map->GetCount(); ++i)
        if (i != Index) {
          EXPECT_NE(Map->ColorAt(i), Key) << i;
        }
    }
}

TEST(GraphicImport, OtherGraphicsArriveThroughABitmap) {
  // A document copies itself into a bitmap.
  TGIFImage Source;
  Source.SetPaintOptions(0);
  MakeFrame(Source, Rect(0, 0, 3, 1), {RGB(9, 9, 9), RGB(200, 10, 10)}, {0, 1, 1});
  TGIFImage Image;
  auto* Frame = new TGIFSubImage(&Image);
  Image.AddFrame(Frame);
  Frame->Assign(&Source);
  EXPECT_EQ(Frame->GetWidth(), 3);
  EXPECT_EQ(FrameColors(Frame),
            (std::vector<TColor>{RGB(9, 9, 9), RGB(200, 10, 10), RGB(200, 10, 10)}));

  // A picture holder passes its graphic on; an empty one clears.
  TPicture Picture;
  Picture.SetGraphic(&Source);
  Frame->Assign(nullptr);
  Frame->Assign(&Picture);
  EXPECT_EQ(Frame->GetWidth(), 3);
  Picture.SetGraphic(nullptr);
  Frame->Assign(&Picture);
  EXPECT_TRUE(Frame->IsEmpty());

  // One that cannot copy itself is drawn into a 24-bit bitmap of its size
  // (this one draws nothing: white).
  TFakeRendering Other;
  Image.SetReductionMethod(crNone);
  Frame->Assign(&Other);
  EXPECT_EQ(Frame->GetWidth(), 1);
  EXPECT_EQ(FrameColors(Frame), std::vector<TColor>{clWhite});

  // Anything else is refused.
  TStringList Strings;
  EXPECT_THROW(Frame->Assign(&Strings), EConvertError);
}

TEST(GraphicImport, AMetafileBecomesAFrameTransparentWhereItPaintsNothing) {
  // A frame of 25.4 x 12.7 mm on a reference device of 96 pixels an inch,
  // with a red rectangle from (10, 10) to (50, 30), or nothing at all.
  constexpr uint32_t kCreateBrush = 39, kSelect = 37, kRectangle = 43;
  constexpr int64_t kNullPen = 0x80000000 | NULL_PEN;
  for (const bool Paints : {true, false}) {
    ztest::TEmfBuilder Emf(0, 0, 2540, 1270, 960, 254);
    if (Paints)
      Emf.Record(kCreateBrush, {1, BS_SOLID, RGB(255, 0, 0), 0})
          .Record(kSelect, {1})
          .Record(kSelect, {kNullPen})
          .Record(kRectangle, {10, 10, 50, 30});
    const ztest::TBytes Bytes = Emf.Finish(2);
    TMemoryStream Stream;
    Stream.WriteBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
    Stream.SetPosition(0);
    TMetafile Metafile;
    Metafile.LoadFromStream(&Stream);

    TGIFImage Image;
    Image.SetReductionMethod(crNone);
    auto* Frame = new TGIFSubImage(&Image);
    Image.AddFrame(Frame);
    Frame->Assign(&Metafile);
    const Integer W = Metafile.GetWidth(), H = Metafile.GetHeight();
    ASSERT_EQ(Frame->GetWidth(), W);
    ASSERT_EQ(Frame->GetHeight(), H);
    TGIFGraphicControlExtension* GCE = Frame->GetGraphicControlExtension();
    ASSERT_NE(GCE, nullptr) << Paints;
    const Integer Last = Frame->GetColorMap()->GetCount() - 1;
    EXPECT_EQ(GCE->GetTransparentColorIndex(), Last);
    EXPECT_EQ(Frame->GetColorMap()->ColorAt(Last), clBlack);
    // Inside the rectangle (a fill without a pen stops a pixel short of its
    // right and bottom sides) red, transparent elsewhere.
    for (Integer y = 0; y < H; ++y)
      for (Integer x = 0; x < W; ++x) {
        const bool Red =
            Paints && x * 96 / W >= 10 && x * 96 / W < 49 && y * 48 / H >= 10 && y * 48 / H < 29;
        const Byte Index = Frame->GetData()[y * W + x];
        if (Red) {
          EXPECT_EQ(Frame->GetColorMap()->ColorAt(Index), clRed) << x << "," << y;
        } else if (!Paints || x * 96 / W < 9 || x * 96 / W > 50 || y * 48 / H < 9 ||
                   y * 48 / H > 30) {
          EXPECT_EQ(Index, Last) << x << "," << y;
        }
      }
  }
}

TEST(GraphicImport, AnIconBecomesAFrameTransparentWhereItsMaskIsSet) {
  // A 4 x 2 icon: red, green, blue and white pixels; its mask leaves the
  // right column and the bottom-left pixel transparent.
  const TColor Colors[2][4] = {{clRed, clLime, clBlue, clWhite}, {clWhite, clBlue, clLime, clRed}};
  auto Color = FilledBitmap(4, 2, clBlack);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) Color->GetCanvas()->SetPixel(x, y, Colors[y][x]);
  // One bit a pixel, rows padded to 16 bits; set bits keep the background.
  const Byte MaskBits[] = {0x10, 0x00, 0x90, 0x00};
  ICONINFO Info{TRUE, 0, 0, CreateBitmap(4, 2, 1, 1, MaskBits), Color->ReleaseHandle()};
  TIcon Icon;
  Icon.SetHandle(CreateIconIndirect(&Info));
  DeleteObject(Info.hbmMask);
  DeleteObject(Info.hbmColor);
  ASSERT_FALSE(Icon.GetEmpty());

  for (const TReductionMethod Reduction : {crNone, crWebCube}) {
    TGIFImage Image;
    Image.SetReductionMethod(Reduction);
    auto* Frame = new TGIFSubImage(&Image);
    Image.AddFrame(Frame);
    Frame->Assign(&Icon);
    ASSERT_EQ(Frame->GetWidth(), 4);
    ASSERT_EQ(Frame->GetHeight(), 2);
    TGIFGraphicControlExtension* GCE = Frame->GetGraphicControlExtension();
    ASSERT_NE(GCE, nullptr) << Reduction;
    EXPECT_TRUE(GCE->GetTransparent());
    // The transparent entry is the black one appended last.
    const Integer Last = Frame->GetColorMap()->GetCount() - 1;
    EXPECT_EQ(GCE->GetTransparentColorIndex(), Last);
    EXPECT_EQ(Frame->GetColorMap()->ColorAt(Last), clBlack);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        const Byte Index = Frame->GetData()[y * 4 + x];
        const bool Clear = x == 3 || (x == 0 && y == 1);
        EXPECT_EQ(Index == Last, Clear) << x << "," << y;
        if (!Clear) {
          EXPECT_EQ(Frame->GetColorMap()->ColorAt(Index), Colors[y][x]) << x << "," << y;
        }
      }
  }
}

TEST(BitmapImport, SettingTheBitmapImportsItAndNilOnlyDropsTheRendering) {
  TGIFImage Image;
  TGIFSubImage* Frame = MakeFrame(Image, Rect(0, 0, 1, 1), {RGB(1, 1, 1)}, {0});
  ASSERT_NE(Frame->GetBitmap(), nullptr);
  Frame->SetBitmap(nullptr);
  EXPECT_FALSE(Frame->GetRendered());
  EXPECT_EQ(Frame->GetWidth(), 1);
  auto Bitmap = IndexedBitmap(pf8bit, 2, {RGB(5, 5, 5), RGB(6, 6, 6)}, {{1, 0}});
  Frame->SetBitmap(Bitmap.get());
  EXPECT_EQ(Raster(Frame), (std::vector<Byte>{1, 0}));

  // And a bitmap takes a copy of the rendering.
  TBitmap Copy;
  Copy.Assign(Frame);
  EXPECT_EQ(PixelOf(&Copy, 0, 0), RGB(6, 6, 6));
}

}  // namespace
