// TMetafile: placeable and enhanced files in, sizes at the display's
// resolution, drawing through a canvas, damaged files, saving both ways.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/units.h"
#include "testing/metafile_builder.h"
#include "testing/picture_support.h"
#include "testing/temp_folder.h"

using namespace plat;
using namespace ztest;

namespace {

// Record numbers of the two formats.
constexpr uint16_t kWmfSetWindowExt = 0x020C;
constexpr uint16_t kWmfCreateBrush = 0x02FC;
constexpr uint16_t kWmfCreatePen = 0x02FA;
constexpr uint16_t kWmfSelect = 0x012D;
constexpr uint16_t kWmfRectangle = 0x041B;
constexpr uint32_t kEmfCreateBrush = 39;
constexpr uint32_t kEmfSelect = 37;
constexpr uint32_t kEmfRectangle = 43;
constexpr uint32_t kEmfSaveDC = 33;
constexpr int64_t kStockNullPen = 0x80000000 | NULL_PEN;

// One inch by half an inch in twips, with a red fill from (150, 150) to
// (750, 450): at 96 pixels an inch, (10, 10) to (50, 30). Without a pen a
// rectangle's fill stops a pixel short of its right and bottom sides.
TBytes PlaceableRed() {
  TWmfBuilder w;
  w.Record(kWmfSetWindowExt, {720, 1440})
      .Record(kWmfCreateBrush, {BS_SOLID, 0x00FF, 0, 0})
      .Record(kWmfSelect, {0})
      .Record(kWmfCreatePen, {PS_NULL, 0, 0, 0, 0})
      .Record(kWmfSelect, {1})
      .Record(kWmfRectangle, {450, 750, 150, 150});
  return w.Placeable(0, 0, 1440, 720, 1440, 2);
}

// The same picture as an enhanced metafile: a frame of 25.4 by 12.7 mm on a
// reference device of 96 pixels an inch.
TBytes EnhancedRed() {
  TEmfBuilder e(0, 0, 2540, 1270, 960, 254);
  e.Record(kEmfCreateBrush, {1, BS_SOLID, RGB(255, 0, 0), 0})
      .Record(kEmfSelect, {1})
      .Record(kEmfSelect, {kStockNullPen})
      .Record(kEmfRectangle, {10, 10, 50, 30});
  return e.Finish(2);
}

std::string Text(const TBytes& B) { return std::string(B.begin(), B.end()); }

void LoadBytes(TMetafile& M, const TBytes& B) {
  TMemoryStream S;
  S.WriteBuffer(B.data(), int32_t(B.size()));
  S.SetPosition(0);
  M.LoadFromStream(&S);
}

// Red pixels of a metafile drawn on white at (0, 0) of a bitmap.
std::vector<std::string> Drawn(TMetafile& M, int W, int H, const TRect* Stretch = nullptr) {
  TBitmap B;
  MakeBitmap24(B, W, H);
  if (Stretch)
    B.GetCanvas()->StretchDraw(*Stretch, &M);
  else
    B.GetCanvas()->Draw(0, 0, &M);
  std::vector<std::string> Rows;
  for (int y = 0; y < H; ++y) {
    std::string Row;
    for (int x = 0; x < W; ++x) Row += Pixel24(B, x, y) == TColor(RGB(255, 0, 0)) ? 'r' : '.';
    Rows.push_back(Row);
  }
  return Rows;
}

// Where a red block should be: rows of '.' with 'r' in [X0, X1) x [Y0, Y1).
std::vector<std::string> Block(int W, int H, int X0, int Y0, int X1, int Y1) {
  std::vector<std::string> Rows(size_t(H), std::string(size_t(W), '.'));
  for (int y = Y0; y < Y1; ++y)
    for (int x = X0; x < X1; ++x) Rows[size_t(y)][size_t(x)] = 'r';
  return Rows;
}

TEST(Metafile, FilesOfBothKindsLoadWithTheirSizeAtTheDisplayResolution) {
  TTempFolder Dir;
  WriteFile(Dir / "red.wmf", Text(PlaceableRed()));
  WriteFile(Dir / "red.emf", Text(EnhancedRed()));
  TDisplayGuard Display;
  struct TCase {
    const char* File;
    bool Enhanced;
    Word Inch;
  };
  for (const TCase& c : {TCase{"red.wmf", false, 1440}, TCase{"red.emf", true, 0}}) {
    SCOPED_TRACE(c.File);
    TMetafile M;
    M.LoadFromFile(Dir / c.File);
    EXPECT_FALSE(M.GetEmpty());
    EXPECT_EQ(M.GetEnhanced(), c.Enhanced);
    EXPECT_EQ(M.GetInch(), c.Inch);
    EXPECT_EQ(M.GetMMWidth(), 2540);
    EXPECT_EQ(M.GetMMHeight(), 1270);
    EXPECT_EQ(M.GetWidth(), 96);
    EXPECT_EQ(M.GetHeight(), 48);
    TDisplaySettings d = GetDisplaySettings();
    d.PixelsPerInchX = d.PixelsPerInchY = 120;
    SetDisplaySettings(d);
    EXPECT_EQ(M.GetWidth(), 120);
    EXPECT_EQ(M.GetHeight(), 60);
    d.PixelsPerInchX = d.PixelsPerInchY = 96;
    SetDisplaySettings(d);
    // Drawn at its own size, and stretched.
    EXPECT_EQ(Drawn(M, 100, 50), Block(100, 50, 10, 10, 49, 29));
    const TRect Twice = Rect(0, 0, 192, 96);
    EXPECT_EQ(Drawn(M, 200, 100, &Twice), Block(200, 100, 20, 20, 99, 59));
  }
}

TEST(Metafile, PictureHoldersTakeMetafilesByExtension) {
  TTempFolder Dir;
  WriteFile(Dir / "a.wmf", Text(PlaceableRed()));
  WriteFile(Dir / "b.emf", Text(EnhancedRed()));
  InitializeUnit(GraphicsUnit());
  for (const char* Name : {"a.wmf", "b.emf"}) {
    TPicture P;
    P.LoadFromFile(Dir / Name);
    auto* M = dynamic_cast<TMetafile*>(P.GetGraphic());
    ASSERT_NE(M, nullptr) << Name;
    EXPECT_EQ(P.GetWidth(), 96);
  }
  FinalizeUnit(GraphicsUnit());
}

TEST(Metafile, DamagedDataRaiseAndLeaveThePictureAsItWas) {
  TMetafile M;
  LoadBytes(M, PlaceableRed());
  const HENHMETAFILE Before = M.GetHandle();
  TBytes BadChecksum = PlaceableRed();
  BadChecksum[20] ^= 1;
  TBytes CutRecord = EnhancedRed();
  CutRecord.resize(CutRecord.size() - 30);
  TBytes HugeRecord = EnhancedRed();
  HugeRecord[112] = 0xF0;  // the first record's size far past the end
  TBytes OldStyleNoKey = PlaceableRed();
  OldStyleNoKey.erase(OldStyleNoKey.begin(), OldStyleNoKey.begin() + 22);
  struct TCase {
    const char* Name;
    TBytes Bytes;
  };
  for (const TCase& c : {TCase{"nothing", {}}, TCase{"text", Bytes({'h', 'e', 'l', 'l', 'o'})},
                         TCase{"bad checksum", BadChecksum}, TCase{"cut record", CutRecord},
                         TCase{"record past the end", HugeRecord},
                         TCase{"old style without the placeable header", OldStyleNoKey}}) {
    SCOPED_TRACE(c.Name);
    try {
      LoadBytes(M, c.Bytes);
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& E) {
      EXPECT_STREQ(E.what(), "Metafile is not valid");
    }
    EXPECT_EQ(M.GetHandle(), Before);
    EXPECT_EQ(M.GetWidth(), 96);
    EXPECT_FALSE(M.GetEnhanced());
  }
}

TEST(Metafile, SavesInTheFormItHoldsOrAsAskedAndLoadsBack) {
  TMetafile Old;
  LoadBytes(Old, PlaceableRed());
  struct TCase {
    const char* Name;
    bool Enhanced;
  };
  for (const TCase& c : {TCase{"old style", false}, TCase{"enhanced", true}}) {
    SCOPED_TRACE(c.Name);
    TMetafile M;
    M.Assign(&Old);
    M.SetEnhanced(c.Enhanced);
    TMemoryStream S;
    M.SaveToStream(&S);
    S.SetPosition(0);
    TMetafile Back;
    Back.LoadFromStream(&S);
    EXPECT_EQ(Back.GetEnhanced(), c.Enhanced);
    EXPECT_EQ(Back.GetWidth(), 96);
    EXPECT_EQ(Back.GetHeight(), 48);
    EXPECT_EQ(Drawn(Back, 100, 50), Block(100, 50, 10, 10, 49, 29));
  }
  // A resized old-style picture keeps its new size in the saved header.
  TMetafile Resized;
  Resized.Assign(&Old);
  Resized.SetWidth(48);
  TMemoryStream S;
  Resized.SaveToStream(&S);
  S.SetPosition(0);
  TMetafile Back;
  Back.LoadFromStream(&S);
  EXPECT_EQ(Back.GetWidth(), 48);
  // An enhanced picture has no old-style records to save.
  TMetafile Enhanced;
  LoadBytes(Enhanced, EnhancedRed());
  Enhanced.SetEnhanced(false);
  TMemoryStream Out;
  EXPECT_THROW(Enhanced.SaveToStream(&Out), EInvalidGraphicOperation);
}

TEST(Metafile, HandlesAreOwnedCopiedAndReleased) {
  TMetafile M;
  int Changes = 0;
  M.OnChange = [&](TObject*) { ++Changes; };
  const TBytes B = TEmfBuilder(0, 0, 5080, 2540).Record(kEmfSaveDC, {}).Finish(1);
  HENHMETAFILE H = SetEnhMetaFileBits(UINT(B.size()), B.data());
  M.SetHandle(H);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(M.GetWidth(), 192);
  TMetafile Copy;
  Copy.Assign(&M);
  EXPECT_NE(Copy.GetHandle(), H);
  EXPECT_EQ(Copy.GetHeight(), 96);
  EXPECT_EQ(M.ReleaseHandle(), H);
  EXPECT_TRUE(M.GetEmpty());
  EXPECT_EQ(M.GetWidth(), 0);
  EXPECT_TRUE(DeleteEnhMetaFile(H));
  Copy.Assign(nullptr);
  EXPECT_TRUE(Copy.GetEmpty());
}

}  // namespace
