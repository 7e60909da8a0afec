/*
 * Tests the px_utils and px_arith helpers: row lengths, bit mask widths and colour counts, bit and
 * byte reversal, Power, 45-degree snapping, distance to a segment, rectangle overlap, tolerant
 * float parsing, CIELab conversion, folder creation, bit-range copies, rounding, clamps and colour
 * conversion. Most checks are tables whose rows print their input on failure.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "imaging_core_test_support.h"
#include "imaging/core/px_arith.h"
#include "imaging/core/px_utils.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/exceptions.h"

using namespace imaging;

TEST(PxUtils, RowAndBitArithmetic) {
  struct {
    int64_t Width, Bits, Row;
  } rows[] = {{1, 1, 4}, {33, 1, 8}, {3, 24, 12}, {5, 8, 8}, {0, 24, 0}, {-5, 8, 0},
              // Widths from file headers: no 32-bit overflow.
              {0x7FFFFFFF, 24, 6442450944}};
  // Rows are padded to 4 bytes: 33 bits need 5 bytes and so take 8, and 3 pixels at 24 bits need 9
  // bytes and take 12. For the last row, 0x7FFFFFFF * 3 = 6442450941 bytes rounds up to
  // 6442450944.
  for (auto& r : rows) EXPECT_EQ(BitmapRowLength(r.Width, r.Bits), r.Row) << r.Width;

  struct {
    Cardinal Mask;
    Integer Width;
  } masks[] = {{0xF800, 5}, {0x07E0, 6}, {0, 0}, {0x80000000u, 1}, {0xFFFFFFFFu, 32}};
  // Each mask here is one run of set bits; 0xF800 has five.
  for (auto& m : masks) EXPECT_EQ(BitMaskWidth(m.Mask), m.Width) << m.Mask;

  struct {
    int64_t N;
    Integer Bits;
  } counts[] = {{16, 4}, {17, 5}, {1, 0}, {0, -1}, {2, 1}, {256, 8}};
  // Bits needed to index N colours: 16 needs 4 and 17 needs 5, while 1 gives 0 and 0 gives -1.
  for (auto& c : counts) EXPECT_EQ(BitsForColorCount(c.N), c.Bits) << c.N;

  // 2 to the power of the product of the two arguments: 8*3 = 24 gives 16777216. 32*2 = 64 cannot
  // fit, so the result saturates at INT64_MAX.
  EXPECT_EQ(ColorCountFromBits(8, 3), 16777216);
  EXPECT_EQ(ColorCountFromBits(16, 3), int64_t(1) << 48);  // would wrap to 0 in 32 bits
  EXPECT_EQ(ColorCountFromBits(32, 2), INT64_MAX);
  EXPECT_EQ(ColorCountFromBits(1, 1), 2);

  Cardinal v = 0x00000001;
  // Reverses in place through the reference.
  ReverseBits32(v);
  EXPECT_EQ(v, 0x80000000u);
  Byte b = 0x01;
  ReverseBits8(b);
  EXPECT_EQ(b, 0x80);
  EXPECT_EQ(ByteSwap16(0x1234), 0x3412);
  EXPECT_EQ(ByteSwap32(0x12345678), 0x78563412u);
  EXPECT_DOUBLE_EQ(Power(2, 10), 1024);
  EXPECT_DOUBLE_EQ(Power(2, -2), 0.25);
  EXPECT_DOUBLE_EQ(Power(0, 3), 0);
  EXPECT_NEAR(Power(2, 0.5), std::sqrt(2.0), 1e-12);
}

TEST(PxUtils, Geometry) {
  struct {
    Integer X, Y, SnapX, SnapY;
  } snaps[] = {{100, 10, 100, 0},   // horizontal
               {100, 90, 100, 100},  // diagonal
               {10, 100, 0, 100},   // vertical
               {-100, -90, -90, -90}};
  for (auto& s : snaps) {
    Integer x = s.X, y = s.Y;
    // Moves (x, y) onto the nearest horizontal, vertical or diagonal through (0, 0). For (-100,
    // -90), that lands on the diagonal at (-90, -90).
    SnapTo45Degrees(0, 0, x, y);
    EXPECT_EQ(x, s.SnapX) << s.X << "," << s.Y;
    EXPECT_EQ(y, s.SnapY) << s.X << "," << s.Y;
  }

  struct {
    Integer X, Y, X1, Y1, X2, Y2;
    double Distance;
  } distances[] = {
      {0, 0, 3, 4, 10, 4, 5},             // before the start: distance to (X1, Y1)
      {13, 8, 0, 0, 10, 4, 5},            // past the end: distance to (X2, Y2)
      {5, 3, 0, 0, 10, 0, 3},             // beside the segment
      {2, 2, 5, 6, 5, 6, 5},              // a point
      {0, 0, 100000, 0, 100001, 0, 1e6},  // far apart
      {0, 0, 2000000000, 5, -2000000000, 5, 5},  // no overflow of the products
  };
  // The last row uses x of plus and minus 2e9, whose squares and products would exceed 32 bits.
  for (auto& d : distances)
    EXPECT_NEAR(DistanceToSegment(d.X, d.Y, d.X1, d.Y1, d.X2, d.Y2), d.Distance, 1e-9) << d.X;

  struct {
    Integer B[4];
    Integer Kind;
  } kinds[] = {
      {{20, 20, 30, 30}, 0},    // apart
      {{5, 5, 15, 15}, 1},      // crossing a corner
      {{2, 2, 8, 8}, 2},        // inside
      {{-5, -5, 15, 15}, 0},    // covering A counts as apart
  };
  // 0 means apart, 1 means partial overlap and 2 means B lies inside A; a B that covers A also
  // gives 0.
  for (auto& k : kinds)
    EXPECT_EQ(RectOverlapKind(0, 0, 10, 10, k.B[0], k.B[1], k.B[2], k.B[3]), k.Kind) << k.B[0];
  // Corners may come in either order, and B starting at 11 lies past A's right edge of 10. The
  // point (10, 0), on the edge, counts as inside.
  EXPECT_TRUE(RectsOverlap(10, 10, 0, 0, 5, 5, 20, 20));
  EXPECT_FALSE(RectsOverlap(0, 0, 10, 10, 11, 0, 20, 20));
  EXPECT_TRUE(PointInRect(10, 0, 0, 0, 10, 10));
}

TEST(PxUtils, StrToFloatTolerant) {
  // Comma or point both work as the decimal separator, and text that does not parse gives the
  // default 9.
  EXPECT_DOUBLE_EQ(StrToFloatTolerant("1,5", 9), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloatTolerant("2.25", 9), 2.25);
  EXPECT_DOUBLE_EQ(StrToFloatTolerant("abc", 9), 9);
  EXPECT_DOUBLE_EQ(StrToFloatTolerant("", 9), 9);
}

TEST(PxUtils, CIELabIsStandardAndInvertible) {
  Byte l, a, b;
  // L is scaled to 0 to 255, so red's 53.24 becomes about 135.8, while a and b are stored as
  // signed bytes and read back through int8_t.
  RGBToCIELab(MakeRGB(0, 0, 0), l, a, b);
  EXPECT_EQ(std::tuple(l, a, b), std::tuple(Byte(0), Byte(0), Byte(0)));
  RGBToCIELab(MakeRGB(255, 255, 255), l, a, b);
  EXPECT_EQ(std::tuple(l, a, b), std::tuple(Byte(255), Byte(0), Byte(0)));
  // Pure red: L* 53, a* 80, b* 67.
  RGBToCIELab(MakeRGB(255, 0, 0), l, a, b);
  EXPECT_NEAR(l, 53.24 * 2.55, 1);
  EXPECT_NEAR(int8_t(a), 80, 1);
  EXPECT_NEAR(int8_t(b), 67, 1);
  // Back again within the rounding of the 8-bit encoding (a step of a* or
  // b* moves a dark channel of a saturated colour by a few levels).
  TPxRGBTriple colours[] = {MakeRGB(255, 0, 0),   MakeRGB(0, 128, 0), MakeRGB(30, 60, 200),
                            MakeRGB(128, 128, 128), MakeRGB(250, 240, 10), MakeRGB(5, 5, 5)};
  for (auto c : colours) {
    RGBToCIELab(c, l, a, b);
    TPxRGBTriple back = CIELabToRGB(l, a, b);
    EXPECT_NEAR(back.Red, c.Red, 8) << int(c.Red) << "," << int(c.Green) << "," << int(c.Blue);
    EXPECT_NEAR(back.Green, c.Green, 8);
    EXPECT_NEAR(back.Blue, c.Blue, 8);
  }
}

TEST(PxUtils, EnsureFolderExists) {
  TTempFolder dir;
  // The nested path ends in a slash, and both levels must be created.
  std::string nested = dir / "outer/inner/";
  EnsureFolderExists(nested);
  EXPECT_TRUE(FolderExists(dir / "outer"));
  EXPECT_TRUE(FolderExists(dir / "outer/inner"));
  EnsureFolderExists(nested);  // existing: nothing happens
  try {
    // An empty name must throw an Exception carrying this exact message.
    EnsureFolderExists("");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Cannot Create Directory");
  }
}

TEST(PxArith, BitRangesAndRounding) {
  struct {
    Byte Src[3];
    Integer SrcLen, SrcBit;
    Byte Dst[3];
    Integer DstBit, Count;
    Byte Expected[3];
  } copies[] = {
      {{0xE4}, 1, 5, {0x1F}, 0, 3, {0x9F}},                    // the three high bits only
      {{0xFF, 0xFF}, 2, 0, {0x00, 0x00}, 3, 7, {0x1F, 0xC0}},  // across a byte
      {{0xAB, 0xCD}, 2, 0, {0x11, 0x22}, 0, 16, {0xAB, 0xCD}}, // whole bytes
      {{0xF0, 0x0F}, 2, 4, {0x00, 0x00, 0xFF}, 8, 8, {0x00, 0x00, 0xFF}},
      {{0xFF}, 1, 4, {0x00, 0x00}, 0, 12, {0xF0, 0x00}},       // bits past SrcLen read 0
      {{0xFF}, 1, 0, {0x00}, 0, 0, {0x00}},                    // nothing to copy
  };
  for (auto& c : copies) {
    Byte dst[3];
    std::memcpy(dst, c.Dst, 3);
    // Bits are numbered from the most significant bit. In the first row, bits 5 to 7 of 0xE4
    // (11100100) are 100; they replace the top three bits of 0x1F to give 0x9F. In the fifth row,
    // bits past SrcLen read as 0.
    CopyBitRange(dst, c.Src, c.DstBit, c.SrcLen, c.Count, c.SrcBit);
    EXPECT_EQ(std::vector<Byte>(dst, dst + 3), std::vector<Byte>(c.Expected, c.Expected + 3))
        << "from bit " << c.SrcBit << " to bit " << c.DstBit;
  }

  Byte row[2] = {0, 0};
  // Bit 9 is the second bit from the top of byte 1, which is 0x40.
  SetRowBit(row, 9, true);
  EXPECT_EQ(row[1], 0x40);
  EXPECT_TRUE(GetRowBit(row, 9));
  SetRowBit(row, 9, false);
  EXPECT_EQ(row[1], 0);

  // CeilToInt(-1.5) rounds up to -1 and FloorToInt(-1.5) rounds down to -2; IntClamp keeps its
  // upper bound inclusive.
  EXPECT_EQ(CeilToInt(2.0), 2);
  EXPECT_EQ(CeilToInt(-1.5), -1);
  EXPECT_EQ(FloorToInt(-1.5), -2);
  EXPECT_EQ(IntClamp(5, 0, 5), 5);
  EXPECT_EQ(ClampByte(300), 255);
  Integer x1 = 5, y1 = 1, x2 = 2, y2 = 3;
  // Swaps each pair so that x1 <= x2 and y1 <= y2.
  OrderRect(x1, y1, x2, y2);
  EXPECT_EQ(std::tuple(x1, y1, x2, y2), std::tuple(2, 1, 5, 3));
  // TColor keeps red in the low byte, hence 0x030201.
  EXPECT_EQ(RGBToTColor(MakeRGB(1, 2, 3)), 0x030201);
  EXPECT_EQ(TColorToRGB(0x030201), MakeRGB(1, 2, 3));
  DWORD window = GetSysColor(COLOR_WINDOW);
  // clWindow is resolved through GetSysColor(COLOR_WINDOW), whose value also keeps red in the low
  // byte.
  EXPECT_EQ(TColorToRGB(clWindow), MakeRGB(Byte(window), Byte(window >> 8), Byte(window >> 16)));
}
