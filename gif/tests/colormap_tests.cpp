/*
 * Tests for the colour map of a GIF document or frame: how its capacity grows, how it reads and
 * writes colour tables, how it searches, and how bad indexes either throw or raise a warning.
 * Optimize is tested for reordering entries by use, dropping unused ones and rewriting pixel data
 * and the transparent index to match. For a global map it must rewrite only frames that have no
 * local colours. Further tests cover dropping cached palettes on change, conversion to and from
 * palettes, RGB quads and DIB sections, and Assign. The FrameMap fixture attaches a warning
 * recorder to a document before adding one 2 x 2 frame, and works on that frame's map.
 */
#include <gtest/gtest.h>

#include "gif/gif_colormap.h"
#include "gif/gif_extensions.h"
#include "gif/gif_messages.h"
#include "gif/tests/gif_test_support.h"

using namespace gif;
using namespace giftest;

namespace {

// Builds a grey of level v, used where only the identity of an entry matters.
TColor Grey(int v) { return static_cast<TColor>(RGB(v, v, v)); }

// A map of a frame of 2 x 2 pixels in a document, with its warnings.
struct FrameMap : ::testing::Test {
  TGIFImage Image;
  TWarnings Warnings;
  TGIFSubImage* Frame = nullptr;
  TGIFColorMap* Map = nullptr;
  void SetUp() override {
    Warnings.Attach(Image);
    Frame = AddFrame(Image, 2, 2);
    Map = Frame->GetColorMap();
  }
  void SetPixels(std::initializer_list<Byte> Pixels) {
    std::copy(Pixels.begin(), Pixels.end(), Frame->GetData());
  }
  std::vector<Byte> Pixels() const {
    return std::vector<Byte>(Frame->GetData(), Frame->GetData() + Frame->GetDataSize());
  }
};

// Capacity starts at 16, then rises by 16 to 32 and by 32 after that: 33 colours need 64 and 200
// need 224 (7 x 32). It stops at 256.
TEST_F(FrameMap, CapacityGrowsBy16Then32UpTo256) {
  struct Case {
    int Added, Capacity;
  };
  const Case Cases[] = {{1, 16}, {16, 16}, {17, 32}, {33, 64}, {200, 224}, {256, 256}};
  for (const Case& c : Cases) {
    Map->Clear();
    for (int i = 0; i < c.Added; ++i) Map->AddColor(Grey(i));
    EXPECT_EQ(Map->GetCapacity(), c.Capacity) << c.Added << " added";
    EXPECT_EQ(Map->GetCount(), c.Added);
  }
  // A 257th colour throws and leaves the 256 entries as they were.
  EXPECT_EQ(GIFError([&] { Map->AddColor(RGB(1, 2, 3)); }), sTooManyColors);
  EXPECT_EQ(Map->GetCount(), 256);
  EXPECT_EQ(Map->ColorAt(255), Grey(255));
}

// Each entry takes 3 bytes, red, green, blue. Two entries still get the smallest capacity of 16,
// while 256 entries get exactly 256; five bytes cannot hold two entries.
TEST_F(FrameMap, LoadFromStreamSizesCapacityAndChecksLength) {
  TMemoryStream Stream;
  Fill(Stream, Bytes({1, 2, 3, 4, 5, 6}));
  Map->LoadFromStream(&Stream, 2);
  EXPECT_EQ(Map->GetCount(), 2);
  EXPECT_EQ(Map->GetCapacity(), 16);
  EXPECT_EQ(Map->ColorAt(1), static_cast<TColor>(RGB(4, 5, 6)));

  std::vector<Byte> Table(256 * 3, 7);
  Fill(Stream, Table);
  Map->LoadFromStream(&Stream, 256);
  EXPECT_EQ(Map->GetCapacity(), 256);

  Fill(Stream, Bytes({1, 2, 3, 4, 5}));
  EXPECT_EQ(GIFError([&] { Map->LoadFromStream(&Stream, 2); }), sOutOfData);
}

// Unsorted, the search runs from the end and finds the later duplicate at 2; sorted, it runs from
// the start and finds 0. AddColorUnique returns an existing entry's index without adding a copy.
TEST_F(FrameMap, FindColorSearchDirectionFollowsSorted) {
  Map->AddColor(RGB(255, 0, 0));
  Map->AddColor(RGB(0, 255, 0));
  Map->AddColor(RGB(255, 0, 0));
  EXPECT_EQ(Map->FindColor(RGB(255, 0, 0)), 2);
  Map->SetSorted(true);
  EXPECT_EQ(Map->FindColor(RGB(255, 0, 0)), 0);
  EXPECT_EQ(Map->FindColor(RGB(0, 0, 255)), -1);
  EXPECT_EQ(Map->AddColorUnique(RGB(0, 255, 0)), 1);
  EXPECT_EQ(Map->GetCount(), 3);
}

// DeleteColor and SetColorAt throw on -1 and on Count without any warning. ColorAt past the end
// only warns, naming the map as sender, and answers entry 0. On an empty map it throws and also
// warns, which makes two messages.
TEST_F(FrameMap, BadIndexes) {
  Map->AddColor(RGB(10, 20, 30));
  Map->AddColor(RGB(40, 50, 60));
  for (Integer Index : {-1, 2}) {
    EXPECT_EQ(GIFError([&] { Map->DeleteColor(Index); }), sBadColorIndex) << Index;
    EXPECT_EQ(GIFError([&] { Map->SetColorAt(Index, 0); }), sBadColorIndex) << Index;
  }
  EXPECT_EQ(Map->GetCount(), 2);
  EXPECT_TRUE(Warnings.Messages.empty());

  EXPECT_EQ(Map->ColorAt(2), static_cast<TColor>(RGB(10, 20, 30)));
  ASSERT_EQ(Warnings.Messages, std::vector<std::string>{sBadColorIndex});
  EXPECT_EQ(Warnings.Senders[0], Map);

  Map->Clear();
  EXPECT_EQ(GIFError([&] { Map->ColorAt(0); }), sEmptyColorMap);
  EXPECT_EQ(Warnings.Messages.size(), 2u);
}

// Changing an entry keeps the sorted flag, but deleting one clears it and moves the later entries
// down one place.
TEST_F(FrameMap, DeleteAndSetColor) {
  for (int i = 0; i < 4; ++i) Map->AddColor(Grey(i));
  Map->SetSorted(true);
  Map->SetColorAt(3, RGB(9, 9, 9));
  EXPECT_TRUE(Map->GetSorted());
  Map->DeleteColor(1);
  EXPECT_FALSE(Map->GetSorted());
  ASSERT_EQ(Map->GetCount(), 3);
  EXPECT_EQ(Map->ColorAt(0), Grey(0));
  EXPECT_EQ(Map->ColorAt(1), Grey(2));
  EXPECT_EQ(Map->ColorAt(2), static_cast<TColor>(RGB(9, 9, 9)));
}

// The bits cover the count rounded up to a power of two: 0 for none, 1 for up to 2, 2 for up to 4,
// 3 for up to 8 and 4 for 9. An empty map writes nothing; five colours are written as 2^3 = 8
// entries, so three black entries, 9 zero bytes, follow them.
TEST_F(FrameMap, BitsPerPixelAndPaddedWrite) {
  const int Bits[] = {0, 1, 1, 2, 2, 3, 3, 3, 3, 4};
  for (int Count = 0; Count < 10; ++Count) {
    Map->Clear();
    for (int i = 0; i < Count; ++i) Map->AddColor(Grey(i + 1));
    EXPECT_EQ(Map->BitsPerPixel(), Bits[Count]) << Count;
  }

  TMemoryStream Stream;
  Map->Clear();
  Map->SaveToStream(&Stream);
  EXPECT_EQ(Stream.GetSize(), 0);

  for (int i = 0; i < 5; ++i) Map->AddColor(RGB(i + 1, 100, 200));
  Map->SaveToStream(&Stream);
  std::vector<Byte> Expected;
  for (int i = 0; i < 5; ++i) Expected = Append(Expected, Bytes({i + 1, 100, 200}));
  Expected = Append(Expected, std::vector<Byte>(9, 0));
  EXPECT_EQ(Contents(Stream), Expected);
}

// The counts of use (3, 1, 0, 0) already fall in entry order, so Optimize keeps all four entries,
// including the unused ones, and marks the map sorted.
TEST_F(FrameMap, OptimizeKeepsAMapAlreadyInOrderOfUse) {
  for (int i = 0; i < 4; ++i) Map->AddColor(Grey(i * 10));
  SetPixels({0, 0, 0, 1});
  EXPECT_TRUE(Map->Optimize());
  EXPECT_TRUE(Map->GetSorted());
  EXPECT_EQ(Map->GetCount(), 4);
  EXPECT_EQ(Map->ColorAt(3), Grey(30));
  EXPECT_EQ(Pixels(), Bytes({0, 0, 0, 1}));
}

// Entry 3 is used three times and entry 2 once, so they become entries 0 and 1 and the unused ones
// are dropped. Pixels 2 and 3 become 1 and 0, and the transparent index 2 follows its colour to 1
// without any warning.
TEST_F(FrameMap, OptimizeSortsByUseDropsUnusedAndRemaps) {
  for (int i = 0; i < 4; ++i) Map->AddColor(Grey(i * 10));
  SetPixels({2, 3, 3, 3});
  auto* GCE = new TGIFGraphicControlExtension(Frame);
  Frame->GetExtensions()->Add(GCE);
  GCE->SetTransparent(true);
  GCE->SetTransparentColorIndex(2);

  EXPECT_TRUE(Map->Optimize());
  ASSERT_EQ(Map->GetCount(), 2);
  EXPECT_EQ(Map->ColorAt(0), Grey(30));
  EXPECT_EQ(Map->ColorAt(1), Grey(20));
  EXPECT_EQ(Pixels(), Bytes({1, 0, 0, 0}));
  EXPECT_EQ(GCE->GetTransparentColorIndex(), 1);
  EXPECT_TRUE(Warnings.Messages.empty());
}

// Only entry 1 is used, so it becomes the single entry 0 and every pixel is rewritten to 0.
TEST_F(FrameMap, OptimizeSwapsTwoColoursWhenOnlyTheSecondIsUsed) {
  Map->AddColor(Grey(1));
  Map->AddColor(Grey(2));
  SetPixels({1, 1, 1, 1});
  EXPECT_TRUE(Map->Optimize());
  EXPECT_EQ(Map->GetCount(), 1);
  EXPECT_EQ(Map->ColorAt(0), Grey(2));
  EXPECT_EQ(Pixels(), Bytes({0, 0, 0, 0}));
}

// Pixels 200 and 255 and the transparent index 77 name no entry, so they are left as they were,
// while the pixels of the used entry 2 become 0.
TEST_F(FrameMap, OptimizeLeavesPixelsBeyondTheEntriesAlone) {
  for (int i = 0; i < 3; ++i) Map->AddColor(Grey(i));
  SetPixels({2, 200, 2, 255});
  auto* GCE = new TGIFGraphicControlExtension(Frame);
  Frame->GetExtensions()->Add(GCE);
  GCE->SetTransparent(true);
  GCE->GetRecord().TransparentColorIndex = 77;

  EXPECT_TRUE(Map->Optimize());
  EXPECT_EQ(Map->GetCount(), 1);
  EXPECT_EQ(Map->ColorAt(0), Grey(2));
  EXPECT_EQ(Pixels(), Bytes({0, 200, 0, 255}));
  EXPECT_EQ(GCE->GetTransparentColorIndex(), 77);
}

// An empty map and a one-entry map have nothing to reorder: Optimize returns false and the map is
// not marked sorted.
TEST_F(FrameMap, OptimizeOfTinyMapsDoesNothing) {
  EXPECT_FALSE(Map->Optimize());
  Map->AddColor(Grey(5));
  EXPECT_FALSE(Map->Optimize());
  EXPECT_FALSE(Map->GetSorted());
}

// Plain has no colours of its own and uses global entries 2 and 1, while Local has its own map.
TEST(GlobalColorMap, OptimizeServesFramesWithoutLocalColours) {
  TGIFImage Image;
  EXPECT_FALSE(Image.GetGlobalColorMap()->Optimize());
  for (int i = 0; i < 3; ++i) Image.GetGlobalColorMap()->AddColor(Grey(i));
  TGIFSubImage* Plain = AddFrame(Image, 1, 2);
  TGIFSubImage* Local = AddFrame(Image, 1, 2);
  Local->GetColorMap()->AddColor(Grey(9));
  Plain->PixelAt(0, 0) = 2;
  Plain->PixelAt(0, 1) = 1;
  Local->PixelAt(0, 0) = 0;
  Local->PixelAt(0, 1) = 0;

  // Global entry 0 is dropped as unused, yet Local's pixels still read 0 because they name its own
  // entry.
  EXPECT_TRUE(Image.GetGlobalColorMap()->Optimize());
  EXPECT_EQ(Image.GetGlobalColorMap()->GetCount(), 2);
  EXPECT_EQ(Image.GetGlobalColorMap()->ColorAt(0), Grey(2));
  EXPECT_EQ(Plain->PixelAt(0, 0), 0);
  EXPECT_EQ(Plain->PixelAt(0, 1), 1);
  EXPECT_EQ(Local->PixelAt(0, 0), 0);
}

// Each added colour must replace the palette built before, so the next GetPalette sees the new
// count, both for the document's map and for a frame's.
TEST(ColorMapNotification, DropsTheOwnersPalette) {
  TGIFImage Image;
  Image.SetPaintOptions(0);
  Image.GetGlobalColorMap()->AddColor(Grey(1));
  HPALETTE First = Image.GetPalette();
  EXPECT_EQ(PaletteSize(First), 1);
  Image.GetGlobalColorMap()->AddColor(Grey(2));
  EXPECT_EQ(PaletteSize(Image.GetPalette()), 2);

  TGIFSubImage* Frame = AddFrame(Image, 1, 1);
  Frame->GetColorMap()->AddColor(Grey(3));
  EXPECT_EQ(PaletteSize(Frame->GetPalette()), 1);
  Frame->GetColorMap()->AddColor(Grey(4));
  EXPECT_EQ(PaletteSize(Frame->GetPalette()), 2);
}

// ToPalette makes one PC_NOCOLLAPSE entry per colour, and an empty map gives no palette.
TEST(ColorMapPalettes, ConversionsKeepTheColours) {
  TGIFImage Image;
  TGIFColorMap* Map = Image.GetGlobalColorMap();
  Map->AddColor(RGB(1, 2, 3));
  Map->AddColor(RGB(250, 128, 0));
  HPALETTE Palette = Map->ToPalette();
  PALETTEENTRY Entries[256];
  ASSERT_EQ(GetPaletteEntries(Palette, 0, 256, Entries), 2u);
  EXPECT_EQ(Entries[1].peRed, 250);
  EXPECT_EQ(Entries[1].peGreen, 128);
  EXPECT_EQ(Entries[1].peBlue, 0);
  EXPECT_EQ(Entries[1].peFlags, PC_NOCOLLAPSE);

  Map->Clear();
  EXPECT_EQ(Map->ToPalette(), nullptr);
  Map->LoadFromPalette(Palette);
  EXPECT_EQ(Map->GetCount(), 2);
  EXPECT_EQ(Map->ColorAt(0), static_cast<TColor>(RGB(1, 2, 3)));
  DeleteObject(Palette);

  const RGBQUAD Quads[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
  // An RGBQUAD lists blue, green, red, so {40, 50, 60} is read as RGB(60, 50, 40).
  Map->LoadFromQuads(Quads, 2);
  EXPECT_EQ(Map->ColorAt(1), static_cast<TColor>(RGB(60, 50, 40)));

  HPALETTE Web = WebSafePalette();
  ASSERT_EQ(GetPaletteEntries(Web, 0, 256, Entries), 216u);
  // Entry 36 + 12 + 5 holds cube levels 1, 2 and 5, which are 51, 102 and 255.
  const PALETTEENTRY& e = Entries[36 * 1 + 6 * 2 + 5];
  EXPECT_EQ(e.peRed, 51);
  EXPECT_EQ(e.peGreen, 102);
  EXPECT_EQ(e.peBlue, 255);
  EXPECT_EQ(e.peFlags, 0);
  DeleteObject(Web);
}

// Twenty entries give the copy a capacity of 32, and the copy is sorted like the source; a source
// that is not a colour map throws EConvertError.
TEST(ColorMapAssign, CopiesEntriesCapacityAndSortFlag) {
  TGIFImage Image;
  TGIFSubImage* Frame = AddFrame(Image, 1, 1);
  TGIFColorMap* Source = Frame->GetColorMap();
  for (int i = 0; i < 20; ++i) Source->AddColor(Grey(i));
  Source->SetSorted(true);
  TGIFColorMap* Target = Image.GetGlobalColorMap();
  Target->Assign(Source);
  EXPECT_EQ(Target->GetCount(), 20);
  EXPECT_EQ(Target->GetCapacity(), 32);
  EXPECT_TRUE(Target->GetSorted());
  EXPECT_EQ(Target->ColorAt(19), Grey(19));
  EXPECT_THROW(Target->Assign(&Image), EConvertError);
}

}  // namespace

namespace {

// A 4-bit DIB section with 16 entries, entry i having blue i, green 2i and red 3i; it is selected
// into a memory DC for the import.
TEST(ColorMapPalettes, ImportsTheColourTableOfADIBSection) {
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[256];
  } Info{};
  Info.Header.biSize = sizeof(BITMAPINFOHEADER);
  Info.Header.biWidth = 2;
  Info.Header.biHeight = 2;
  Info.Header.biPlanes = 1;
  Info.Header.biBitCount = 4;
  Info.Header.biCompression = BI_RGB;
  for (int i = 0; i < 16; ++i) Info.Colors[i] = RGBQUAD{Byte(i), Byte(2 * i), Byte(3 * i), 0};
  void* Bits = nullptr;
  HBITMAP Section = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&Info),
                                     DIB_RGB_COLORS, &Bits, nullptr, 0);
  ASSERT_NE(Section, nullptr);
  HDC DC = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, Section);

  TGIFImage Image;
  TGIFSubImage* Frame = AddFrame(Image, 1, 1);
  Frame->GetColorMap()->AddColor(RGB(9, 9, 9));
  // The frame's one-entry palette is built first, so the import must drop it: the palette read
  // afterwards has 16 entries.
  HPALETTE Before = Frame->GetPalette();
  ASSERT_NE(Before, nullptr);
  Frame->GetColorMap()->ImportDIBColors(DC);
  EXPECT_EQ(Frame->GetColorMap()->GetCount(), 16);
  // Entry 5 has red 15, green 10 and blue 5.
  EXPECT_EQ(Frame->GetColorMap()->ColorAt(5), static_cast<TColor>(RGB(15, 10, 5)));
  EXPECT_EQ(PaletteSize(Frame->GetPalette()), 16);

  SelectObject(DC, Old);
  DeleteDC(DC);
  DeleteObject(Section);
}

}  // namespace
