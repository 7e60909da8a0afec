// Metafiles: enhanced and old-style bytes built record by record, played
// into DIBs and compared with the same drawing done directly through the
// layer's calls at coordinates worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/internal/metafile_records.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/tests/gdi_test_support.h"
#include "platform/rtl/memstatus.h"
#include "testing/memory_limit.h"
#include "testing/metafile_builder.h"

using namespace plat;
using namespace plat::gdi;
using plat::test::TDibDC;
using ztest::TBytes;
using ztest::TEmfBuilder;
using ztest::TWmfBuilder;

namespace {

constexpr int64_t kStock = 0x80000000;
constexpr int64_t kOne = 0x3F800000;  // 1.0f

// Owns a metafile handle.
struct TEmf {
  HENHMETAFILE H;
  explicit TEmf(HENHMETAFILE h) : H(h) {}
  ~TEmf() {
    if (H) DeleteEnhMetaFile(H);
  }
  TEmf(const TEmf&) = delete;
  TEmf& operator=(const TEmf&) = delete;
};

HENHMETAFILE FromEmf(const TBytes& b) { return SetEnhMetaFileBits(UINT(b.size()), b.data()); }

TBytes Points16(std::initializer_list<int> xy) {
  ztest::TByteWriter w;
  for (int v : xy) w.U16(uint16_t(v));
  return w.B;
}

// A red brush and no pen, for fills whose pixels are the shape's interior.
TEmfBuilder& RedFill(TEmfBuilder& b) {
  return b.Record(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, RGB(255, 0, 0), 0})
      .Record(EMR_SELECTOBJECT, {1})
      .Record(EMR_SELECTOBJECT, {kStock | NULL_PEN});
}

// A font description of the built-in face at a height, as a record's tail.
TBytes FixedFont(int32_t height) {
  TLogFontW font{};
  font.Height = height;
  font.Weight = FW_NORMAL;
  const std::string face = kFixedMetricFace;
  for (size_t i = 0; i < face.size(); ++i) font.FaceName[i] = uint16_t(face[i]);
  TBytes bytes(sizeof font);
  std::memcpy(bytes.data(), &font, sizeof font);
  return bytes;
}

void SelectRedFill(HDC dc, HBRUSH brush) {
  SelectObject(dc, brush);
  SelectObject(dc, GetStockObject(NULL_PEN));
}

bool SameBits(const TDibDC& a, const TDibDC& b) {
  return std::memcmp(a.Bits, b.Bits, size_t(a.Stride) * size_t(a.Height)) == 0;
}

int CountColor(const TDibDC& dc, COLORREF c) {
  int n = 0;
  for (int y = 0; y < dc.Height; ++y)
    for (int x = 0; x < dc.Width; ++x) n += dc.Color(x, y) == c;
  return n;
}

// Plays `bytes` into `rect` on a white DIB and draws `expected` on another
// white DIB; the two must match pixel for pixel, and show something.
void ExpectPlaysAs(const TBytes& bytes, RECT rect, const std::function<void(HDC)>& expected,
                   int width = 120, int height = 60) {
  TEmf emf(FromEmf(bytes));
  ASSERT_NE(emf.H, nullptr);
  TDibDC played(width, height), drawn(width, height);
  played.Fill(RGB(255, 255, 255));
  drawn.Fill(RGB(255, 255, 255));
  EXPECT_TRUE(PlayEnhMetaFile(played.DC, emf.H, &rect));
  SaveDC(drawn.DC);
  IntersectClipRect(drawn.DC, rect.Left, rect.Top, rect.Right, rect.Bottom);
  expected(drawn.DC);
  RestoreDC(drawn.DC, -1);
  EXPECT_LT(CountColor(drawn, RGB(255, 255, 255)), width * height) << "nothing drawn";
  EXPECT_TRUE(SameBits(played, drawn));
}

TEST(Metafile, MappingModesPlaceAFill) {
  // The frame is 100 x 50 reference pixels (4 pixels a millimetre).
  struct TCase {
    const char* Name;
    std::function<void(TEmfBuilder&)> Setup;
    RECT Shape;  // logical
    RECT Play;
    RECT Expected;  // worked out by hand
    int FrameLeft = 0;
  };
  const std::vector<TCase> cases = {
      {"text", [](TEmfBuilder&) {}, {10, 10, 30, 20}, {0, 0, 100, 50}, {10, 10, 30, 20}},
      {"stretched", [](TEmfBuilder&) {}, {10, 10, 30, 20}, {0, 0, 200, 100}, {20, 20, 60, 40}},
      {"moved", [](TEmfBuilder&) {}, {10, 10, 30, 20}, {50, 20, 150, 70}, {60, 30, 80, 40}},
      {"anisotropic",
       [](TEmfBuilder& b) {
         b.Record(EMR_SETMAPMODE, {MM_ANISOTROPIC})
             .Record(EMR_SETWINDOWEXTEX, {1000, 1000})
             .Record(EMR_SETVIEWPORTEXTEX, {100, 50});
       },
       {100, 200, 300, 600},
       {0, 0, 100, 50},
       {10, 10, 30, 30}},
      {"isotropic",
       [](TEmfBuilder& b) {
         b.Record(EMR_SETMAPMODE, {MM_ISOTROPIC})
             .Record(EMR_SETWINDOWEXTEX, {1000, 1000})
             .Record(EMR_SETVIEWPORTEXTEX, {100, 50});
       },
       {100, 200, 300, 600},
       {0, 0, 100, 50},
       {5, 10, 15, 30}},
      {"origins",
       [](TEmfBuilder& b) {
         b.Record(EMR_SETMAPMODE, {MM_ANISOTROPIC})
             .Record(EMR_SETWINDOWORGEX, {100, 100})
             .Record(EMR_SETWINDOWEXTEX, {1000, 1000})
             .Record(EMR_SETVIEWPORTORGEX, {10, 5})
             .Record(EMR_SETVIEWPORTEXTEX, {100, 50});
       },
       {200, 300, 400, 500},
       {0, 0, 100, 50},
       {20, 15, 40, 25}},
      {"tenths of a millimetre, y up",
       [](TEmfBuilder& b) { b.Record(EMR_SETMAPMODE, {MM_LOMETRIC}); },
       {25, -25, 75, -100},
       {0, 0, 100, 50},
       {10, 10, 30, 40}},
      {"scaled window",
       [](TEmfBuilder& b) {
         b.Record(EMR_SETMAPMODE, {MM_ANISOTROPIC})
             .Record(EMR_SETWINDOWEXTEX, {1000, 1000})
             .Record(EMR_SETVIEWPORTEXTEX, {100, 50})
             .Record(EMR_SCALEWINDOWEXTEX, {1, 2, 1, 2});
       },
       {100, 100, 200, 200},
       {0, 0, 100, 50},
       {20, 10, 40, 20}},
      {"frame off the origin",
       [](TEmfBuilder&) {},
       {60, 10, 80, 20},
       {0, 0, 100, 50},
       {10, 10, 30, 20},
       1250},
  };
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEmfBuilder b(c.FrameLeft, 0, c.FrameLeft + 2500, 1250);
    RedFill(b);
    c.Setup(b);
    b.Record(EMR_RECTANGLE, {c.Shape.Left, c.Shape.Top, c.Shape.Right, c.Shape.Bottom});
    ExpectPlaysAs(
        b.Finish(2), c.Play,
        [&](HDC dc) {
          SelectRedFill(dc, red);
          Rectangle(dc, c.Expected.Left, c.Expected.Top, c.Expected.Right, c.Expected.Bottom);
        },
        200, 100);
  }
  DeleteObject(red);
}

TEST(Metafile, ShapesPensFontsAndTextScaleWithThePicture) {
  // Played at twice the frame's size: coordinates, pen widths, font
  // heights and text advances all double.
  TEmfBuilder b(0, 0, 2500, 1250);
  const TBytes text = {'M', 0, 'e', 0, 't', 0, 'a', 0};
  ztest::TByteWriter textTail;
  textTail.Raw(text);
  for (int a : {7, 6, 6, 6}) textTail.U32(uint32_t(a));
  b.Record(EMR_CREATEPEN, {1, PS_SOLID, 2, 0, RGB(0, 0, 0)})
      .Record(EMR_SELECTOBJECT, {1})
      .Record(EMR_CREATEBRUSHINDIRECT, {2, BS_SOLID, RGB(0, 0, 255), 0})
      .Record(EMR_SELECTOBJECT, {2})
      .Record(EMR_ELLIPSE, {5, 5, 25, 20})
      .Record(EMR_PIE, {30, 5, 50, 25, 50, 5, 30, 5})
      .Record(EMR_CHORD, {55, 5, 75, 25, 75, 15, 55, 15})
      .Record(EMR_ARC, {80, 5, 98, 25, 98, 5, 80, 25})
      .Record(EMR_POLYGON16, {0, 0, 0, 0, 3}, Points16({5, 45, 15, 30, 25, 45}))
      .Record(EMR_POLYLINE, {0, 0, 0, 0, 3, 30, 30, 40, 45, 50, 30})
      .Record(EMR_POLYPOLYGON16, {0, 0, 0, 0, 2, 6, 3, 3},
              Points16({55, 30, 65, 30, 60, 40, 66, 40, 76, 40, 71, 30}))
      .Record(EMR_MOVETOEX, {80, 30})
      .Record(EMR_LINETO, {98, 45})
      .Record(EMR_EXTCREATEFONTINDIRECTW, {3}, FixedFont(-11))
      .Record(EMR_SELECTOBJECT, {3})
      .Record(EMR_SETBKMODE, {TRANSPARENT})
      .Record(EMR_SETTEXTCOLOR, {RGB(255, 0, 0)})
      .Record(EMR_EXTTEXTOUTW, {0, 0, 0, 0, 1, kOne, kOne, 60, 20, 4, 76, 0, 0, 0, 0, 0, 84},
              textTail.B);
  ExpectPlaysAs(
      b.Finish(4), RECT{0, 0, 200, 100},
      [](HDC dc) {
        HPEN pen = CreatePen(PS_SOLID, 4, RGB(0, 0, 0));
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
        HFONT f = CreateFont(-22, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, kFixedMetricFace);
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        Ellipse(dc, 10, 10, 50, 40);
        Pie(dc, 60, 10, 100, 50, 100, 10, 60, 10);
        Chord(dc, 110, 10, 150, 50, 150, 30, 110, 30);
        Arc(dc, 160, 10, 196, 50, 196, 10, 160, 50);
        const POINT tri[] = {{10, 90}, {30, 60}, {50, 90}};
        Polygon(dc, tri, 3);
        const POINT line[] = {{60, 60}, {80, 90}, {100, 60}};
        Polyline(dc, line, 3);
        const POINT two[] = {{110, 60}, {130, 60}, {120, 80}, {132, 80}, {152, 80}, {142, 60}};
        const int counts[] = {3, 3};
        PolyPolygon(dc, two, counts, 2);
        MoveToEx(dc, 160, 60, nullptr);
        LineTo(dc, 196, 90);
        SelectObject(dc, f);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 0, 0));
        const int dx[] = {14, 12, 12, 12};
        ExtTextOut(dc, 120, 40, 0, nullptr, "Meta", 4, dx);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(pen);
        DeleteObject(brush);
        DeleteObject(f);
      },
      200, 100);
}

TEST(Metafile, ClipRectanglesSaveAndRestore) {
  TEmfBuilder b(0, 0, 2500, 1250);
  RedFill(b)
      .Record(EMR_SAVEDC, {})
      .Record(EMR_SETVIEWPORTORGEX, {3, 2})
      .Record(EMR_INTERSECTCLIPRECT, {10, 10, 30, 30})
      .Record(EMR_RECTANGLE, {0, 0, 101, 51})
      .Record(EMR_RESTOREDC, {-1})
      .Record(EMR_EXCLUDECLIPRECT, {50, 0, 60, 50})
      .Record(EMR_RECTANGLE, {40, 35, 80, 46});
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  ExpectPlaysAs(b.Finish(2), RECT{0, 0, 100, 50}, [&](HDC dc) {
    SelectRedFill(dc, red);
    SaveDC(dc);
    IntersectClipRect(dc, 13, 12, 33, 32);
    Rectangle(dc, 3, 2, 104, 53);
    RestoreDC(dc, -1);
    ExcludeClipRect(dc, 50, 0, 60, 50);
    Rectangle(dc, 40, 35, 80, 46);
  });
  DeleteObject(red);
}

TEST(Metafile, OutputStaysInsideTheRectangleAndTheDCIsLeftAsItWas) {
  TEmfBuilder b(0, 0, 2500, 1250);
  RedFill(b)
      .Record(EMR_SETMAPMODE, {MM_ANISOTROPIC})
      .Record(EMR_SETVIEWPORTEXTEX, {7, 3})
      .Record(EMR_RECTANGLE, {-1000, -1000, 1000, 1000});
  TEmf emf(FromEmf(b.Finish(2)));
  TDibDC dc(100, 50);
  dc.Fill(RGB(255, 255, 255));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  SelectObject(dc.DC, pen);
  SetBkColor(dc.DC, RGB(1, 2, 3));
  const RECT rect{10, 10, 60, 35};
  EXPECT_TRUE(PlayEnhMetaFile(dc.DC, emf.H, &rect));
  EXPECT_EQ(CountColor(dc, RGB(255, 0, 0)), 50 * 25);
  EXPECT_EQ(dc.Color(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(dc.Color(59, 34), RGB(255, 0, 0));
  EXPECT_EQ(GetCurrentObject(dc.DC, OBJ_PEN), pen);
  EXPECT_EQ(GetBkColor(dc.DC), RGB(1, 2, 3));
  EXPECT_EQ(GetMapMode(dc.DC), MM_TEXT);
  RECT clip;
  GetClipBox(dc.DC, &clip);
  EXPECT_EQ(clip, (RECT{0, 0, 100, 50}));
  SelectObject(dc.DC, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(Metafile, EmbeddedBitmapsAreStretchedRightWayUp) {
  // The top two rows of a 2 x 3 bitmap, red green over blue yellow, drawn
  // 20 x 20 at (10, 10); the black bottom row stays out.
  const std::vector<uint32_t> px = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0, 0};
  struct TCase {
    const char* Name;
    std::function<void(TEmfBuilder&)> Add;
  };
  // A bottom-up bitmap counts source rows from its bottom.
  const auto stretchDib = [&](bool topDown) {
    return [&, topDown](TEmfBuilder& b) {
      const TBytes dib = ztest::PackedDib24(2, 3, px, topDown);
      b.Record(EMR_STRETCHDIBITS,
               {0, 0, 0, 0, 10, 10, 0, topDown ? 0 : 1, 2, 2, 80, 40, 120, int64_t(dib.size() - 40),
                0, SRCCOPY, 20, 20},
               dib);
    };
  };
  const std::vector<TCase> cases = {
      {"bottom-up DIB", stretchDib(false)},
      {"top-down DIB", stretchDib(true)},
      {"stretched blit",
       [&](TEmfBuilder& b) {
         const TBytes dib = ztest::PackedDib24(2, 3, px);
         b.Record(EMR_STRETCHBLT,
                  {0,
                   0,
                   0,
                   0,
                   10,
                   10,
                   20,
                   20,
                   SRCCOPY,
                   0,
                   0,
                   kOne,
                   0,
                   0,
                   kOne,
                   0,
                   0,
                   0,
                   0,
                   108,
                   40,
                   148,
                   int64_t(dib.size() - 40),
                   2,
                   2},
                  dib);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEmfBuilder b(0, 0, 2500, 1250);
    c.Add(b);
    TEmf emf(FromEmf(b.Finish(1)));
    TDibDC dc(100, 50);
    dc.Fill(RGB(255, 255, 255));
    const RECT rect{0, 0, 100, 50};
    EXPECT_TRUE(PlayEnhMetaFile(dc.DC, emf.H, &rect));
    EXPECT_EQ(dc.Color(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(dc.Color(29, 10), RGB(0, 255, 0));
    EXPECT_EQ(dc.Color(10, 29), RGB(0, 0, 255));
    EXPECT_EQ(dc.Color(29, 29), RGB(255, 255, 0));
    EXPECT_EQ(dc.Color(9, 9), RGB(255, 255, 255));
    EXPECT_EQ(dc.Color(30, 30), RGB(255, 255, 255));
  }
}

TEST(Metafile, PlaceableOldStyleMetafileIsConvertedAndPlayed) {
  // One inch by half an inch in twips, played at 96 pixels an inch: a
  // fifteenth of a pixel per unit.
  const std::string face = kFixedMetricFace;
  TBytes fontTail = {0, 0, 0, 0, 0, 0, 0, 0};  // italic .. pitch and family
  fontTail.insert(fontTail.end(), face.begin(), face.end());
  fontTail.resize(8 + 32, 0);
  const TBytes dib = ztest::PackedDib24(2, 1, {0x00FF00, 0x0000FF});
  TWmfBuilder w;
  w.Record(META_SETWINDOWORG, {0, 0})
      .Record(META_SETWINDOWEXT, {720, 1440})
      .Record(META_CREATEBRUSHINDIRECT, {BS_SOLID, 0x00FF, 0, 0})
      .Record(META_SELECTOBJECT, {0})
      .Record(META_CREATEPENINDIRECT, {PS_NULL, 0, 0, 0, 0})
      .Record(META_SELECTOBJECT, {1})
      .Record(META_RECTANGLE, {450, 750, 150, 150})
      .Record(META_SAVEDC, {})
      .Record(META_OFFSETWINDOWORG, {0, -300})
      .Record(META_RECTANGLE, {300, 750, 150, 600})
      .Record(META_RESTOREDC, {-1})
      .Record(META_RECTANGLE, {600, 300, 450, 150})
      .Record(META_DELETEOBJECT, {0})
      .Record(META_CREATEFONTINDIRECT, {-165, 0, 0, 0, FW_NORMAL}, fontTail)  // slot 0 again
      .Record(META_SELECTOBJECT, {0})
      .Record(META_SETBKMODE, {TRANSPARENT})
      .Record(META_TEXTOUT, {2}, ztest::TByteWriter().Raw(ztest::WmfText("Ok")).U16(600).U16(900).B)
      .Record(META_STRETCHDIB,
              {SRCCOPY & 0xFFFF, SRCCOPY >> 16, DIB_RGB_COLORS, 1, 2, 0, 0, 150, 300, 90, 1200},
              dib);
  const TBytes bytes = w.Placeable(0, 0, 1440, 720, 1440, 2);
  PLACEABLEMETAHEADER header{};
  TEmf emf(SetPlaceableMetaFileBits(UINT(bytes.size()), bytes.data(), &header));
  ASSERT_NE(emf.H, nullptr);
  EXPECT_EQ(header.inch, 1440);
  EXPECT_EQ(header.right, 1440);
  ENHMETAHEADER eh{};
  EXPECT_EQ(GetEnhMetaFileHeader(emf.H, sizeof eh, &eh), sizeof eh);
  EXPECT_EQ(eh.rclFrame, (RECT{0, 0, 2540, 1270}));

  const UINT size = GetEnhMetaFileBits(emf.H, 0, nullptr);
  TBytes converted(size);
  GetEnhMetaFileBits(emf.H, size, converted.data());
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  ExpectPlaysAs(converted, RECT{0, 0, 96, 48}, [&](HDC dc) {
    SelectRedFill(dc, red);
    Rectangle(dc, 10, 10, 50, 30);
    Rectangle(dc, 60, 10, 70, 20);
    Rectangle(dc, 10, 30, 20, 40);
    HFONT f = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, kFixedMetricFace);
    SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 60, 40, "Ok", 2);
    const TBytes rgb = ztest::PackedDib24(2, 1, {0x00FF00, 0x0000FF});
    StretchDIBits(dc, 80, 6, 20, 10, 0, 0, 2, 1, rgb.data() + 40,
                  reinterpret_cast<const BITMAPINFO*>(rgb.data()), DIB_RGB_COLORS, SRCCOPY);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
  });
  DeleteObject(red);
}

TEST(Metafile, OldStyleMetafileSizedByItsPictureOrItsWindow) {
  TWmfBuilder w;
  w.Record(META_SETWINDOWEXT, {50, 100}).Record(META_RECTANGLE, {10, 10, 0, 0});
  const TBytes bytes = w.Finish(0);
  const METAFILEPICT pict{MM_ANISOTROPIC, 5080, 2540, nullptr};
  struct TCase {
    const METAFILEPICT* Picture;
    RECT Frame;
  };
  // Without a picture size the window extent counts in display pixels.
  for (const TCase& c : {TCase{&pict, {0, 0, 5080, 2540}}, TCase{nullptr, {0, 0, 2645, 1322}}}) {
    TEmf emf(SetWinMetaFileBits(UINT(bytes.size()), bytes.data(), nullptr, c.Picture));
    ASSERT_NE(emf.H, nullptr);
    ENHMETAHEADER eh{};
    GetEnhMetaFileHeader(emf.H, sizeof eh, &eh);
    EXPECT_EQ(eh.rclFrame, c.Frame);
  }
}

TEST(Metafile, DamagedBytesAreRefused) {
  const TBytes good = TEmfBuilder(0, 0, 100, 100).Record(EMR_SAVEDC, {}).Finish(1);
  ASSERT_NE(TEmf(FromEmf(good)).H, nullptr);
  const auto patched = [&](size_t at, uint32_t v) {
    TBytes b = good;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  const TWmfBuilder fine = [] {
    TWmfBuilder w;
    w.Record(META_SAVEDC, {});
    return w;
  }();
  struct TCase {
    const char* Name;
    TBytes Bytes;
    bool Placeable = false;
  };
  const std::vector<TCase> cases = {
      {"empty", {}},
      {"cut header", TBytes(good.begin(), good.begin() + 60)},
      {"wrong signature", patched(40, 0x12345678)},
      {"total past the data", patched(48, uint32_t(good.size() + 4))},
      {"record size past the end", patched(112, 4000)},
      {"zero-size record", patched(112, 0)},
      {"record size not whole words", patched(112, 10)},
      {"cut inside a record", TBytes(good.begin(), good.end() - 22)},
      {"old style: record past the end",
       [] {
         TWmfBuilder w;
         w.Raw(ztest::TByteWriter().U32(5000).U16(META_RECTANGLE).B);
         return w.Placeable(0, 0, 10, 10, 96, 0);
       }(),
       true},
      {"old style: record shorter than its head",
       [] {
         TWmfBuilder w;
         w.Raw(ztest::TByteWriter().U32(2).U16(META_SAVEDC).B);
         return w.Placeable(0, 0, 10, 10, 96, 0);
       }(),
       true},
      {"placeable: bad checksum", fine.Placeable(0, 0, 10, 10, 96, 0, false), true},
      {"placeable: no units per inch", fine.Placeable(0, 0, 10, 10, 0, 0), true},
      {"placeable: empty bounds", fine.Placeable(5, 0, 5, 10, 96, 0), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const HENHMETAFILE h =
        c.Placeable ? SetPlaceableMetaFileBits(UINT(c.Bytes.size()), c.Bytes.data(), nullptr)
                    : FromEmf(c.Bytes);
    EXPECT_EQ(h, nullptr);
    if (h) DeleteEnhMetaFile(h);
  }
  // Records that stop cleanly without the end record lose nothing.
  TEmf noEnd(FromEmf(TEmfBuilder(0, 0, 100, 100).Record(EMR_SAVEDC, {}).Finish(1, false)));
  EXPECT_NE(noEnd.H, nullptr);
}

TEST(Metafile, HostileRecordsEndPlaybackAndLeaveTheDC) {
  struct TCase {
    const char* Name;
    std::function<void(TEmfBuilder&)> Add;
    BOOL Result;
  };
  const std::vector<TCase> cases = {
      {"object index past the table", [](TEmfBuilder& b) { b.Record(EMR_SELECTOBJECT, {7}); },
       FALSE},
      {"object made past the table",
       [](TEmfBuilder& b) {
         b.Record(EMR_CREATEPEN, {9, PS_SOLID, 1, 0, 0});
       },
       FALSE},
      {"deep save nesting",
       [](TEmfBuilder& b) {
         for (int i = 0; i < kMaxMetafileSaveDepth + 10; ++i) b.Record(EMR_SAVEDC, {});
       },
       FALSE},
      {"more points than the record holds",
       [](TEmfBuilder& b) {
         b.Record(EMR_POLYLINE, {0, 0, 0, 0, 1000000, 1, 1});
       },
       FALSE},
      {"poly-polygon counts past the points",
       [](TEmfBuilder& b) {
         b.Record(EMR_POLYPOLYGON, {0, 0, 0, 0, 2, 2, 5, 5, 1, 1, 2, 2});
       },
       FALSE},
      {"record shorter than its fields",
       [](TEmfBuilder& b) {
         b.Record(EMR_RECTANGLE, {1, 2});
       },
       FALSE},
      {"text longer than its record",
       [](TEmfBuilder& b) {
         b.Record(EMR_EXTTEXTOUTW, {0, 0, 0, 0, 1, kOne, kOne, 0, 0, 5000, 76, 0, 0, 0, 0, 0, 0});
       },
       FALSE},
      {"huge embedded bitmap (left out)",
       [](TEmfBuilder& b) {
         TBytes dib = ztest::PackedDib24(1, 1, {0});
         const int32_t side = 60000;
         std::memcpy(&dib[4], &side, 4);
         std::memcpy(&dib[8], &side, 4);
         b.Record(EMR_STRETCHDIBITS,
                  {0, 0, 0, 0, 0, 0, 0, 0, side, side, 80, 40, 120, 4, 0, SRCCOPY, 10, 10}, dib);
       },
       TRUE},
      {"bitmap offsets past the record (left out)",
       [](TEmfBuilder& b) {
         b.Record(EMR_STRETCHDIBITS,
                  {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 80, 40, 0x7FFFFFF0, 4, 0, SRCCOPY, 10, 10});
       },
       TRUE},
      {"restore past the saves (ignored)", [](TEmfBuilder& b) { b.Record(EMR_RESTOREDC, {-5}); },
       TRUE},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEmfBuilder b(0, 0, 2500, 1250);
    b.Record(EMR_SAVEDC, {}).Record(EMR_SETBKCOLOR, {RGB(9, 9, 9)});
    c.Add(b);
    TEmf emf(FromEmf(b.Finish(2)));
    ASSERT_NE(emf.H, nullptr);
    TDibDC dc(100, 50);
    const int depth = SaveDC(dc.DC);
    const RECT rect{0, 0, 100, 50};
    EXPECT_EQ(PlayEnhMetaFile(dc.DC, emf.H, &rect), c.Result);
    EXPECT_EQ(SaveDC(dc.DC), depth + 1);
    EXPECT_EQ(GetBkColor(dc.DC), RGB(255, 255, 255));
  }
}

// A run-length DIB of one red colour coded as the end code alone: every
// pixel red, whatever size the header claims.
TBytes RedRleDib(int32_t width, int32_t height) {
  ztest::TByteWriter d;
  d.U32(40).U32(uint32_t(width)).U32(uint32_t(height)).U16(1).U16(8).U32(BI_RLE8).U32(2);
  d.U32(0).U32(0).U32(1).U32(0);
  d.U8(0).U8(0).U8(255).U8(0);
  d.U8(0).U8(1);
  return d.B;
}

// The bitmaps of one playback expand to no more than the metafile's bytes
// can describe (beyond the small-picture allowance) and the memory there
// is: a bitmap past either is left out, the playback goes on.
TEST(Metafile, EmbeddedBitmapsCostNoMoreThanTheirBytesAndTheMemory) {
  struct TRestore {
    ~TRestore() { SetReportedAvailableMemory(0); }
  } restore;
  struct TCase {
    const char* Name;
    int32_t Side;        // of both bitmaps
    uint64_t Available;  // reported memory, 0: the system's
    bool First, Second;  // drawn
  };
  const TCase cases[] = {
      {"two within the allowance", 2000, 0, true, true},
      {"the second past what the bytes describe", 4000, 0, true, false},
      {"past the memory there is", 2000, uint64_t{2} << 20, false, false},
      {"within the memory there is", 1000, uint64_t{2} << 20, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEmfBuilder b(0, 0, 2500, 1250);
    const TBytes dib = RedRleDib(c.Side, c.Side);
    for (int x : {0, 10})
      b.Record(EMR_STRETCHDIBITS,
               {0, 0, 0, 0, x, 0, 0, 0, c.Side, c.Side, 80, 44, 124, 2, 0, SRCCOPY, 10, 10}, dib);
    TEmf emf(FromEmf(b.Finish(1)));
    ASSERT_NE(emf.H, nullptr);
    SetReportedAvailableMemory(c.Available);
    TDibDC dc(100, 50);
    dc.Fill(RGB(255, 255, 255));
    const RECT rect{0, 0, 100, 50};
    EXPECT_TRUE(PlayEnhMetaFile(dc.DC, emf.H, &rect));
    SetReportedAvailableMemory(0);
    EXPECT_EQ(dc.Color(5, 5) == RGB(255, 0, 0), c.First);
    EXPECT_EQ(dc.Color(15, 5) == RGB(255, 0, 0), c.Second);
  }
}

// A playback's work is bounded by the picture and the metafile: layers of
// whole-picture rectangles, each in its own colour, play whole when they
// are few or the picture small, and past some tens of layers over a large
// picture the playback ends (FALSE) with the layers drawn so far.
TEST(Metafile, APlaybacksWorkIsBoundedByThePictureAndTheFile) {
  struct TCase {
    const char* Name;
    int Layers, Side;
    bool Whole;
  };
  const TCase cases[] = {
      {"a few layers over a large picture", 8, 600, true},
      {"many layers over a large picture", 300, 600, false},
      {"the same layers over a small picture", 300, 60, true},
  };
  const auto colour = [](int i) { return RGB(i & 0xFF, (i >> 8) & 0xFF, 1); };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEmfBuilder b(0, 0, 2500, 2500);  // 100 x 100 reference pixels
    b.Record(EMR_SELECTOBJECT, {kStock | NULL_PEN});
    for (int i = 0; i < c.Layers; ++i)
      b.Record(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, colour(i), 0})
          .Record(EMR_SELECTOBJECT, {1})
          .Record(EMR_RECTANGLE, {-1, -1, 101, 101});
    TEmf emf(FromEmf(b.Finish(2)));
    ASSERT_NE(emf.H, nullptr);
    TDibDC dc(c.Side, c.Side);
    dc.Fill(RGB(255, 255, 255));
    const RECT rect{0, 0, c.Side, c.Side};
    EXPECT_EQ(PlayEnhMetaFile(dc.DC, emf.H, &rect), c.Whole ? TRUE : FALSE);
    const COLORREF shown = dc.Color(c.Side / 2, c.Side / 2);
    int last = -1;
    for (int i = 0; i < c.Layers; ++i)
      if (colour(i) == shown) last = i;
    if (c.Whole) {
      EXPECT_EQ(last, c.Layers - 1);
    } else {
      EXPECT_GE(last + 1, kMetafilePlayOverdraws);
      EXPECT_LT(last + 1, c.Layers / 2);
    }
    // Every pixel was painted by the same layer.
    EXPECT_EQ(CountColor(dc, shown), c.Side * c.Side);
  }
}

// The clip's rectangles count in the playback's work: every change of the
// clip, and every clip restored, remakes it from them. A few cuts play
// whole, restored as often as one likes; a grid of cuts into hundreds of
// thousands of rectangles, or a clip of some hundreds restored again and
// again, ends the playback before the figure after them.
TEST(Metafile, TheClipsRectanglesCountInThePlaybacksWork) {
  struct TCase {
    const char* Name;
    int Cuts, Restores;
    bool Whole;
  };
  const TCase cases[] = {
      {"a few cuts", 4, 0, true},
      {"a few cuts restored often", 4, 1000, true},
      {"a grid of cuts", 150, 0, false},
      {"a smaller grid restored often", 30, 1000, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEmfBuilder b(0, 0, 15000, 15000);  // 600 x 600 reference pixels
    // Strips a pixel wide down and across the top left: a grid of cuts.
    for (int i = 0; i < c.Cuts; ++i) b.Record(EMR_EXCLUDECLIPRECT, {2 * i + 1, 0, 2 * i + 2, 600});
    for (int i = 0; i < c.Cuts; ++i) b.Record(EMR_EXCLUDECLIPRECT, {0, 2 * i + 1, 600, 2 * i + 2});
    for (int i = 0; i < c.Restores; ++i) b.Record(EMR_SAVEDC, {}).Record(EMR_RESTOREDC, {-1});
    RedFill(b).Record(EMR_RECTANGLE, {400, 400, 501, 501});
    TEmf emf(FromEmf(b.Finish(2)));
    ASSERT_NE(emf.H, nullptr);
    TDibDC dc(600, 600);
    dc.Fill(RGB(255, 255, 255));
    const RECT rect{0, 0, 600, 600};
    EXPECT_EQ(PlayEnhMetaFile(dc.DC, emf.H, &rect), c.Whole ? TRUE : FALSE);
    EXPECT_EQ(CountColor(dc, RGB(255, 0, 0)), c.Whole ? 100 * 100 : 0);
  }
}

// A text record of 16-bit characters at (x, y), without advances.
TEmfBuilder& Text16(TEmfBuilder& b, int x, int y, const std::u16string& text) {
  TBytes tail;
  for (char16_t c : text) {
    tail.push_back(uint8_t(c));
    tail.push_back(uint8_t(c >> 8));
  }
  return b.Record(EMR_EXTTEXTOUTW, {0, 0, 0, 0, 1, kOne, kOne, x, y, int64_t(text.size()), 76, 0,
                                    0, 0, 0, 0, 0},
                  tail);
}

// Text pays for its glyphs' rendering: the first time a playback draws a
// character in a font its glyph is rendered whole, shown or not, and so is
// paid for by its whole cell; drawn again it costs what shows. A hundred
// characters of one glyph, or ten glyphs drawn ten times, play whole over
// a small picture; a hundred glyphs of the same height end the playback
// before their text.
TEST(Metafile, TextPaysToRenderEachGlyphOnce) {
  std::u16string distinct;
  for (int i = 0; i < 100; ++i) distinct += char16_t(0x100 + i);
  struct TCase {
    const char* Name;
    std::u16string Text;
    int Texts;
    bool Whole;
  };
  const TCase cases[] = {
      {"one glyph a hundred times", std::u16string(100, u'W'), 1, true},
      {"ten glyphs in ten texts", u"ABCDEFGHIJ", 10, true},
      {"a hundred glyphs", distinct, 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEmfBuilder b(0, 0, 2500, 1250);  // 100 x 50, one unit a pixel
    b.Record(EMR_EXTCREATEFONTINDIRECTW, {1}, FixedFont(-144))
        .Record(EMR_SELECTOBJECT, {1})
        .Record(EMR_SETBKMODE, {TRANSPARENT})
        .Record(EMR_SETTEXTCOLOR, {RGB(255, 0, 0)})
        .Record(EMR_SETTEXTALIGN, {TA_BASELINE});
    for (int i = 0; i < c.Texts; ++i) Text16(b, -20 * i, 45, c.Text);
    TEmf emf(FromEmf(b.Finish(2)));
    ASSERT_NE(emf.H, nullptr);
    TDibDC dc(100, 50);
    dc.Fill(RGB(255, 255, 255));
    const RECT rect{0, 0, 100, 50};
    EXPECT_EQ(PlayEnhMetaFile(dc.DC, emf.H, &rect), c.Whole ? TRUE : FALSE);
    // A text past the work is left out whole.
    EXPECT_EQ(CountColor(dc, RGB(255, 0, 0)) > 0, c.Whole);
  }
}

// However large a metafile asks its text, the font made is at most twice
// the target rectangle's longer side: a glyph renders whole, however
// little of it shows.
TEST(Metafile, FontsAreMadeNoLargerThanTwiceTheTarget) {
  TEmfBuilder b(0, 0, 2500, 1250);  // 100 x 50, played at 40 x 20
  b.Record(EMR_EXTCREATEFONTINDIRECTW, {1}, FixedFont(-1000))
      .Record(EMR_SELECTOBJECT, {1})
      .Record(EMR_SETBKMODE, {TRANSPARENT})
      .Record(EMR_SETTEXTCOLOR, {RGB(255, 0, 0)})
      .Record(EMR_SETTEXTALIGN, {TA_BASELINE});
  Text16(b, 0, 50, u"W");
  ExpectPlaysAs(
      b.Finish(2), RECT{0, 0, 40, 20},
      [](HDC dc) {
        HFONT f = CreateFont(-80, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, kFixedMetricFace);
        const HGDIOBJ old = SelectObject(dc, f);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 0, 0));
        SetTextAlign(dc, TA_BASELINE);
        ExtTextOut(dc, 0, 20, 0, nullptr, "W", 1, nullptr);
        SelectObject(dc, old);
        DeleteObject(f);
      },
      40, 20);
}

// Memory that runs out during a playback ends it like damage: FALSE, the
// last error saying so, the device context as it was; nothing is thrown at
// the caller. A polyline of four million points is played where the
// address space may grow by only 8 MB.
TEST(Metafile, MemoryThatRunsOutEndsThePlayback) {
  if (!ztest::AddressSpaceLimitWorks()) GTEST_SKIP() << "sanitizer allocators ignore address-space limits";
  constexpr int kPoints = 4 << 20;
  TBytes points(size_t(kPoints) * 4);
  for (size_t i = 0; i < points.size(); i += 4) points[i] = uint8_t(i >> 2);
  TEmfBuilder b(0, 0, 2500, 1250);
  b.Record(EMR_POLYLINE16, {0, 0, 0, 0, kPoints}, points);
  TEmf emf(FromEmf(b.Finish(1)));
  ASSERT_NE(emf.H, nullptr);
  points = TBytes();
  TDibDC dc(100, 50);
  const RECT rect{0, 0, 100, 50};
  const int status = ztest::RunWithAddressSpaceLimit(8 << 20, [&] {
    const int depth = SaveDC(dc.DC);
    SetLastError(0);
    const BOOL played = PlayEnhMetaFile(dc.DC, emf.H, &rect);
    if (played != FALSE || GetLastError() != ERROR_NOT_ENOUGH_MEMORY) return 1;
    return SaveDC(dc.DC) == depth + 1 ? 0 : 2;
  });
  EXPECT_EQ(status, 0) << "1: a wrong result, 2: the DC changed, 123: thrown at the caller";
}

TEST(Metafile, HandlesCopyAndDelete) {
  const TBytes bytes = TEmfBuilder(0, 0, 100, 100).Record(EMR_SAVEDC, {}).Finish(1);
  HENHMETAFILE h = FromEmf(bytes);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetObjectType(h), OBJ_ENHMETAFILE);
  HENHMETAFILE copy = CopyEnhMetaFile(h, nullptr);
  TBytes back(GetEnhMetaFileBits(copy, 0, nullptr));
  EXPECT_EQ(GetEnhMetaFileBits(copy, UINT(back.size()), back.data()), bytes.size());
  EXPECT_EQ(back, bytes);
  EXPECT_TRUE(DeleteEnhMetaFile(h));
  EXPECT_FALSE(DeleteEnhMetaFile(h));
  EXPECT_EQ(GetEnhMetaFileBits(h, 0, nullptr), 0u);
  const RECT rect{0, 0, 1, 1};
  TDibDC dc(1, 1);
  EXPECT_FALSE(PlayEnhMetaFile(dc.DC, h, &rect));
  EXPECT_TRUE(DeleteEnhMetaFile(copy));
}

}  // namespace
