// Handles, stock objects, selection, device-context state, device
// capabilities and palettes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "platform/gdi/gdi.h"
#include "platform/gdi/internal/dc.h"
#include "platform/gdi/tests/gdi_test_support.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/syserror.h"

namespace plat {
namespace {

using test::TDibDC;

TEST(GdiHandles, StaleHandlesStayDeadAndNeverAlias) {
  HBRUSH first = CreateSolidBrush(RGB(1, 2, 3));
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(DeleteObject(first));
  std::set<HGDIOBJ> later;
  std::vector<HGDIOBJ> live;
  // Enough churn to reuse every freed slot several times over.
  for (int round = 0; round < 4; ++round) {
    // The red channel wraps at 256, so many brushes share a colour. Any uniqueness must therefore
    // come from the handle and not from the brush's contents.
    for (int i = 0; i < 3000; ++i) live.push_back(CreateSolidBrush(RGB(uint8_t(i), 0, 0)));
    for (HGDIOBJ h : live) {
      // Each insert must succeed, so no handle value is handed out twice in any round. All 3000
      // brushes of a round are alive before any is deleted, and later rounds then reuse the freed
      // slots.
      EXPECT_TRUE(later.insert(h).second) << "handle value handed out twice";
      EXPECT_TRUE(DeleteObject(h));
    }
    live.clear();
  }
  // The first brush's value must not come back among the 12000 later handles. After that, every
  // query on the stale handle fails: its type reads 0, a second delete fails, selecting it returns
  // null and GetObject copies no bytes.
  EXPECT_EQ(later.count(first), 0u);
  EXPECT_EQ(GetObjectType(first), 0u);
  EXPECT_FALSE(DeleteObject(first));
  TDibDC dc(2, 2);
  EXPECT_EQ(SelectObject(dc.DC, first), nullptr);
  LOGBRUSH lb;
  EXPECT_EQ(GetObject(first, sizeof lb, &lb), 0);
  // A null handle is not an object either, so its type reads 0.
  EXPECT_EQ(GetObjectType(nullptr), 0u);
}

// For each kind of object, five are made and the per-type live count must rise by exactly five,
// then fall back after deletion. Counts are compared with `before`, because stock objects and
// objects from other tests are already counted.
TEST(GdiHandles, LiveCountsFollowMakingAndDeletingByType) {
  // Make builds one object of the kind named by What. Type is both the key for GetLiveObjectCount
  // and the test for which delete call to use.
  struct Case {
    const char* What;
    DWORD Type;
    std::function<HGDIOBJ()> Make;
  };
  // The font description is zero apart from its height. It is captured by reference, so every call
  // builds from the same struct.
  LOGFONT font{};
  font.lfHeight = -11;
  // The triangle feeds the polygon region. Both region kinds are counted under OBJ_REGION.
  const POINT triangle[3] = {{0, 0}, {9, 0}, {0, 9}};
  const Case cases[] = {
      {"pen", OBJ_PEN, [] { return CreatePen(PS_SOLID, 1, RGB(1, 2, 3)); }},
      {"brush", OBJ_BRUSH, [] { return CreateSolidBrush(RGB(1, 2, 3)); }},
      {"font", OBJ_FONT, [&font] { return CreateFontIndirect(&font); }},
      {"bitmap", OBJ_BITMAP, [] { return CreateBitmap(4, 4, 1, 1, nullptr); }},
      {"region", OBJ_REGION, [] { return CreateRectRgn(0, 0, 5, 5); }},
      {"polygon region", OBJ_REGION, [&triangle] { return CreatePolygonRgn(triangle, 3, ALTERNATE); }},
      {"memory DC", OBJ_MEMDC, [] { return CreateCompatibleDC(nullptr); }},
  };
  for (const Case& c : cases) {
    const DWORD before = GetLiveObjectCount(c.Type);
    std::vector<HGDIOBJ> made;
    for (int i = 0; i < 5; ++i) made.push_back(c.Make());
    EXPECT_EQ(GetLiveObjectCount(c.Type), before + 5) << c.What;
    for (HGDIOBJ h : made) {
      // Memory DCs are freed with DeleteDC. ObjectTypesOfDeviceContexts shows that DeleteObject
      // refuses a DC.
      if (c.Type == OBJ_MEMDC)
        DeleteDC(static_cast<HDC>(h));
      else
        DeleteObject(h);
    }
    EXPECT_EQ(GetLiveObjectCount(c.Type), before) << c.What;
    // A dead handle deleted again changes nothing.
    DeleteObject(made[0]);
    EXPECT_EQ(GetLiveObjectCount(c.Type), before) << c.What;
  }
  // Stock objects are counted and never die.
  const DWORD pens = GetLiveObjectCount(OBJ_PEN);
  // At least the three stock pens are counted. Deleting the stock black pen leaves that count
  // unchanged.
  EXPECT_GE(pens, 3u);
  DeleteObject(GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetLiveObjectCount(OBJ_PEN), pens);
  // An unknown type code gives a count of zero rather than a failure.
  EXPECT_EQ(GetLiveObjectCount(999), 0u);
}

// For every stock index, the handle is non-null and has the listed type. DeleteObject reports
// success, yet the object keeps its type, and the same handle is returned on the next request.
TEST(GdiHandles, StockObjectsAreImmortalAndTyped) {
  struct {
    int index;
    DWORD type;
  } const cases[] = {
      {WHITE_BRUSH, OBJ_BRUSH},     {LTGRAY_BRUSH, OBJ_BRUSH},
      {GRAY_BRUSH, OBJ_BRUSH},      {DKGRAY_BRUSH, OBJ_BRUSH},
      {BLACK_BRUSH, OBJ_BRUSH},     {NULL_BRUSH, OBJ_BRUSH},
      {WHITE_PEN, OBJ_PEN},         {BLACK_PEN, OBJ_PEN},
      {NULL_PEN, OBJ_PEN},          {OEM_FIXED_FONT, OBJ_FONT},
      {ANSI_FIXED_FONT, OBJ_FONT},  {ANSI_VAR_FONT, OBJ_FONT},
      {SYSTEM_FONT, OBJ_FONT},      {DEVICE_DEFAULT_FONT, OBJ_FONT},
      {DEFAULT_PALETTE, OBJ_PAL},   {SYSTEM_FIXED_FONT, OBJ_FONT},
      {DEFAULT_GUI_FONT, OBJ_FONT},
  };
  for (const auto& c : cases) {
    HGDIOBJ h = GetStockObject(c.index);
    ASSERT_NE(h, nullptr) << c.index;
    EXPECT_EQ(GetObjectType(h), c.type) << c.index;
    // Deleting a stock object returns TRUE even though nothing dies, as the next check shows.
    EXPECT_TRUE(DeleteObject(h)) << c.index;
    EXPECT_EQ(GetObjectType(h), c.type) << "stock object " << c.index << " died";
    EXPECT_EQ(GetStockObject(c.index), h);
  }
  // Indexes outside the listed stock set give null: 9 lies between the pens and the fonts, and 99
  // is far past the end.
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetStockObject(99), nullptr);
  // The objects the platform keeps for itself past the last stock index
  // are not handed out.
  for (int index : {-1, 21, 22, 23}) EXPECT_EQ(GetStockObject(index), nullptr) << index;

  LOGBRUSH lb;
  // GetObject returns the number of bytes it copied, here exactly one LOGBRUSH. The stock light
  // grey brush is solid 192,192,192.
  ASSERT_EQ(GetObject(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb), int(sizeof lb));
  EXPECT_EQ(lb.lbStyle, BS_SOLID);
  EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
  LOGPEN lp;
  ASSERT_EQ(GetObject(GetStockObject(NULL_PEN), sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, PS_NULL);
  LOGFONT lf;
  // The stock GUI font reports height -11 and normal weight.
  ASSERT_EQ(GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), int(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  // The GUI font sets text as the programs' default window font does.
  LOGFONT windows = lf;
  // Only the face name differs from the stock font's description. The copy stops one byte short of
  // the buffer so the last byte of the face name field is not overwritten.
  std::strncpy(windows.lfFaceName, "MS Sans Serif", LF_FACESIZE - 1);
  HFONT program = CreateFontIndirect(&windows);
  HDC dc = CreateCompatibleDC(nullptr);
  const std::string text = "Look in: pictures, frames.gif";
  SIZE gui{}, own{};
  // `old` keeps the DC's original font. Putting it back before DeleteDC means the created font is
  // no longer selected when it is deleted.
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &gui);
  SelectObject(dc, program);
  GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &own);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(program);
  // Both measurements must match in width and height, so the stock GUI font lays out text exactly
  // as the font built from its description with that face name.
  EXPECT_EQ(gui.cx, own.cx);
  EXPECT_EQ(gui.cy, own.cy);
}

// Memory DCs report OBJ_MEMDC, including one made from another memory DC, while a DC over a
// surface reports OBJ_DC. After DeleteDC, both types read 0.
TEST(GdiHandles, ObjectTypesOfDeviceContexts) {
  HDC mem = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetObjectType(mem), OBJ_MEMDC);
  HDC mem2 = CreateCompatibleDC(mem);
  EXPECT_EQ(GetObjectType(mem2), OBJ_MEMDC);
  auto surface = gdi::TSurface::Create(8, 8, gdi::TPixelLayout::Default(32), true);
  // The surface is 8x8 at 32 bits, and the DC gets a single clip rectangle covering all of it.
  HDC window = gdi::CreateSurfaceDC(surface, TPoint{0, 0}, {TRect{0, 0, 8, 8}});
  EXPECT_EQ(GetObjectType(window), OBJ_DC);
  // DeleteObject fails on a DC and leaves it alive, since DeleteDC afterwards still succeeds.
  EXPECT_FALSE(DeleteObject(mem)) << "DeleteObject is not the way to free a DC";
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_TRUE(DeleteDC(mem2));
  EXPECT_TRUE(DeleteDC(window));
  EXPECT_EQ(GetObjectType(mem), 0u);
  EXPECT_EQ(GetObjectType(window), 0u);
  // A second DeleteDC on the same handle fails.
  EXPECT_FALSE(DeleteDC(mem));
  EXPECT_EQ(CreateCompatibleDC(mem), nullptr) << "a dead DC is no template";
}

// The first selection of each kind returns a new DC's default: the white brush, the black pen and
// the system font.
TEST(GdiSelect, SelectReturnsThePreviousObject) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  EXPECT_EQ(SelectObject(dc, red), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(dc, blue), red);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), blue);
  EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)), GetStockObject(SYSTEM_FONT));
  // Palettes are selected with SelectPalette only.
  EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_PALETTE)), nullptr);

  // A new memory DC holds a 1x1 monochrome bitmap.
  HBITMAP bmp = CreateBitmap(4, 4, 1, 32, nullptr);
  // Selecting bmp returns the default bitmap, which GetObject describes as 1x1 at 1 bit per pixel.
  HGDIOBJ initial = SelectObject(dc, bmp);
  ASSERT_NE(initial, nullptr);
  BITMAP bm;
  ASSERT_EQ(GetObject(initial, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // Putting the default back returns bmp and leaves bmp unselected, so it can be deleted at the
  // end.
  EXPECT_EQ(SelectObject(dc, initial), bmp);

  // A brush deleted while selected stays usable by the DC until replaced.
  SelectObject(dc, red);
  // Unlike a selected bitmap, a selected brush can be deleted. Its handle is still returned when
  // it is replaced, and only then does its type read 0.
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_EQ(SelectObject(dc, blue), red);
  EXPECT_EQ(GetObjectType(red), 0u);
  // The white brush goes back in so that blue is no longer selected when it is deleted.
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(blue);
  DeleteObject(bmp);
  DeleteDC(dc);
}

// A created bitmap can be selected into only one memory DC at a time. A second DC gets null, and
// deleting the bitmap is refused while it is selected.
TEST(GdiSelect, BitmapLivesInOneDCAtATime) {
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(4, 4, 1, 1, nullptr);
  HGDIOBJ oldA = SelectObject(a, bmp);
  ASSERT_NE(oldA, nullptr);
  EXPECT_EQ(SelectObject(b, bmp), nullptr) << "bitmap selected into a second DC";
  EXPECT_FALSE(DeleteObject(bmp)) << "a selected bitmap must not be deleted";
  EXPECT_EQ(GetObjectType(bmp), OBJ_BITMAP);
  // The stock 1x1 bitmap is the exception: every new DC holds it.
  SelectObject(a, oldA);
  // Once DC a holds its default bitmap again, b can take bmp, and the call returns b's own
  // default.
  EXPECT_NE(SelectObject(b, bmp), nullptr) << "free again once the first DC let go";
  // Deleting b releases bmp, so bmp can be deleted without first being deselected.
  EXPECT_TRUE(DeleteDC(b)) << "deleting the DC releases its bitmap";
  EXPECT_TRUE(DeleteObject(bmp));
  // A window DC takes no bitmap.
  auto surface = gdi::TSurface::Create(4, 4, gdi::TPixelLayout::Default(32), true);
  HDC window = gdi::CreateSurfaceDC(surface, TPoint{}, {TRect{0, 0, 4, 4}});
  HBITMAP other = CreateBitmap(2, 2, 1, 1, nullptr);
  // A surface DC refuses any bitmap and returns null.
  EXPECT_EQ(SelectObject(window, other), nullptr);
  DeleteObject(other);
  DeleteDC(window);
  DeleteDC(a);
}

// Each setter returns the previous value. A new DC starts with black text, a white background,
// OPAQUE, R2_COPYPEN, BLACKONWHITE and MM_TEXT.
TEST(GdiDCState, SettersReturnPreviousValues) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
  EXPECT_EQ(SetBkColor(dc, RGB(7, 8, 9)), RGB(255, 255, 255));
  EXPECT_EQ(GetBkColor(dc), RGB(7, 8, 9));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  // An unknown background mode returns 0 and leaves the mode as it was, as the next check shows.
  // An unknown map mode behaves the same way.
  EXPECT_EQ(SetBkMode(dc, 99), 0);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(SetROP2(dc, R2_NOT), R2_COPYPEN);
  EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
  EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
  EXPECT_EQ(SetMapMode(dc, 42), 0);
  DeleteDC(dc);
  // On a deleted DC, the colour setter returns CLR_INVALID and getters return 0.
  EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
  EXPECT_EQ(GetBkMode(dc), 0);
}

// SaveDC returns the new depth: 1, 2, then 3. RestoreDC(-1) pops the newest level, while a
// positive level restores that absolute level and discards every deeper one.
TEST(GdiDCState, SaveAndRestoreNest) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
  EXPECT_EQ(SaveDC(dc), 1);
  SetTextColor(dc, RGB(1, 1, 1));
  SetViewportOrgEx(dc, 5, 6, nullptr);
  SelectObject(dc, brush);
  EXPECT_EQ(SaveDC(dc), 2);
  SetTextColor(dc, RGB(2, 2, 2));
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 10, 10, nullptr);
  EXPECT_EQ(SaveDC(dc), 3);
  SetTextColor(dc, RGB(3, 3, 3));

  // Popping level 3 brings back the state saved at that point: text colour 2,2,2 and the
  // anisotropic mode.
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetTextColor(dc), RGB(2, 2, 2));
  EXPECT_EQ(GetMapMode(dc), MM_ANISOTROPIC);
  // After the pop, level 3 no longer exists. Zero is never a level.
  EXPECT_FALSE(RestoreDC(dc, 3)) << "level 3 is gone";
  EXPECT_FALSE(RestoreDC(dc, 0));
  // Level 1 holds the state from before the first SaveDC. That restores the default text colour,
  // MM_TEXT, a 0,0 viewport origin and the stock white brush.
  EXPECT_TRUE(RestoreDC(dc, 1)) << "restoring an outer level drops the inner ones";
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  POINT org;
  GetViewportOrgEx(dc, &org);
  EXPECT_EQ(org, (POINT{0, 0}));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  // The stack is now empty, so a pop fails and numbering starts again at 1.
  EXPECT_FALSE(RestoreDC(dc, -1)) << "nothing saved any more";
  EXPECT_EQ(SaveDC(dc), 1);
  DeleteDC(dc);
  DeleteObject(brush);
}

TEST(GdiDCState, RestoreBringsBackTheSavedBitmap) {
  TDibDC a(4, 4);
  HBITMAP other = CreateBitmap(2, 2, 1, 32, nullptr);
  SaveDC(a.DC);
  // a.Bitmap is what TDibDC selected, and selecting `other` replaces it after the save.
  EXPECT_EQ(SelectObject(a.DC, other), a.Bitmap);
  EXPECT_TRUE(RestoreDC(a.DC, -1));
  EXPECT_EQ(GetCurrentObject(a.DC, OBJ_BITMAP), a.Bitmap);
  // Restore reselects a.Bitmap and so deselects `other`. A selected bitmap cannot be deleted, so
  // this delete succeeding proves it left the DC.
  EXPECT_TRUE(DeleteObject(other)) << "the bitmap left the DC on restore";
}

// Each case maps logical to device as (logical - window origin) * viewport extent / window extent
// + viewport origin. For the text case, (15-10)+3=8 and (25-20)+4=9. For the flipped case, y is
// 5*-10/10+50=45. For halves, 1/2 rounds to 1 and -1/2 to -1. For thirds, 2/3 rounds to 1 and -8/3
// to -3.
TEST(GdiDCState, MappingModes) {
  HDC dc = CreateCompatibleDC(nullptr);
  struct {
    const char* name;
    int mode;
    TSize windowExt, viewportExt;
    TPoint windowOrg, viewportOrg;
    TPoint logical, device;
    // When false, rounding has lost information, so the way back is not checked. With a scale of
    // one half, device 1 maps back to logical 2, not 1.
    bool exact = true;  // device back to logical gives the same point
  } const cases[] = {
      {"text with origins", MM_TEXT, {1, 1}, {1, 1}, {10, 20}, {3, 4}, {15, 25}, {8, 9}},
      {"anisotropic 2x3", MM_ANISOTROPIC, {10, 10}, {20, 30}, {0, 0}, {0, 0}, {5, 5}, {10, 15}},
      {"anisotropic flipped",
       MM_ANISOTROPIC,
       {10, 10},
       {10, -10},
       {0, 0},
       {0, 50},
       {3, 5},
       {3, 45}},
      {"halves round away from zero",
       MM_ANISOTROPIC,
       {2, 2},
       {1, 1},
       {0, 0},
       {0, 0},
       {1, -1},
       {1, -1},
       false},
      {"thirds round to nearest",
       MM_ANISOTROPIC,
       {3, 3},
       {2, 2},
       {0, 0},
       {0, 0},
       {1, -4},
       {1, -3},
       false},
      {"isotropic keeps aspect",
       MM_ISOTROPIC,
       {10, 10},
       {20, 40},
       {0, 0},
       {0, 0},
       {5, 5},
       {10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Passing through MM_TEXT first means each case sets its own mode rather than starting in the
    // previous case's mode.
    SetMapMode(dc, MM_TEXT);
    SetMapMode(dc, c.mode);
    // The window extent is set before the viewport extent. For isotropic mode, that makes the
    // viewport extent the one adjusted to keep the aspect ratio.
    SetWindowExtEx(dc, c.windowExt.cx, c.windowExt.cy, nullptr);
    SetViewportExtEx(dc, c.viewportExt.cx, c.viewportExt.cy, nullptr);
    SetWindowOrgEx(dc, c.windowOrg.X, c.windowOrg.Y, nullptr);
    SetViewportOrgEx(dc, c.viewportOrg.X, c.viewportOrg.Y, nullptr);
    POINT p = c.logical;
    ASSERT_TRUE(LPtoDP(dc, &p, 1));
    EXPECT_EQ(p, c.device);
    ASSERT_TRUE(DPtoLP(dc, &p, 1));
    if (c.exact) {
      EXPECT_EQ(p, c.logical);
    }
  }
  // Isotropic mapping shrank the larger viewport scale.
  SIZE ext;
  // The DC still holds the last case. A 20x40 viewport over a 10x10 window means scales of 2 and
  // 4, and the larger is cut to 2, leaving 20x20.
  GetViewportExtEx(dc, &ext);
  EXPECT_EQ(ext, (SIZE{20, 20}));
  // Extents are fixed in the text mode.
  SetMapMode(dc, MM_TEXT);
  // The call reports success, but the extent stays 1x1.
  EXPECT_TRUE(SetWindowExtEx(dc, 5, 5, nullptr));
  GetWindowExtEx(dc, &ext);
  EXPECT_EQ(ext, (SIZE{1, 1}));
  // A fixed metric mode: 254 tenths of a millimetre are an inch of 96 pixels.
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetMapMode(dc, MM_LOMETRIC);
  // 254 tenths of a millimetre is 25.4 mm, one inch, which is 96 pixels at the default 96 per
  // inch. The y result is negated, as the expected -96 shows.
  POINT p{254, 254};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p, (POINT{96, -96}));
  DeleteDC(dc);
}

// Resetting to default settings after each test keeps an 8-bit display from leaking into later
// tests.
class GdiDisplay : public ::testing::Test {
 protected:
  void TearDown() override { SetDisplaySettings(TDisplaySettings{}); }
};

// The same DC reports new values after SetDisplaySettings, so capabilities are read from the
// current settings, not fixed when the DC was made. The defaults are 32 bits, 96 per inch and no
// palette.
TEST_F(GdiDisplay, DeviceCapsFollowTheDisplaySettings) {
  HDC dc = CreateCompatibleDC(nullptr);
  // Multiplying bits by planes makes the check hold however the 32 bits are split between the two.
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), 32);
  EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), -1);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 0);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);

  TDisplaySettings palette;
  palette.BitsPerPixel = 8;
  palette.PixelsPerInchX = palette.PixelsPerInchY = 120;
  SetDisplaySettings(palette);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
  EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
  // An 8-bit display reports 20 colours and a 256-entry palette. This matches the 20-entry default
  // palette in DefaultAndHalftonePalettes.
  EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 20);
  EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
  EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 120);

  TDisplaySettings bad;
  // A depth of 7 is rejected, so the 8-bit settings from before stay in force.
  bad.BitsPerPixel = 7;
  SetDisplaySettings(bad);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8) << "an impossible depth is ignored";
  EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
  DeleteDC(dc);
}

// On an 8-bit display, a surface DC in the display layout snaps colours to the halftone cube. A
// compatible bitmap is 8 bits deep, and realizing a halftone palette maps all 256 entries.
TEST_F(GdiDisplay, PaletteDisplayQuantisesWindowColours) {
  TDisplaySettings palette;
  palette.BitsPerPixel = 8;
  SetDisplaySettings(palette);
  auto surface = gdi::TSurface::Create(4, 4, gdi::DisplayLayout(), true);
  HDC window = gdi::CreateSurfaceDC(surface, TPoint{}, {TRect{0, 0, 4, 4}});
  // Halftone cube levels are multiples of 51.
  EXPECT_EQ(GetNearestColor(window, RGB(50, 100, 200)), RGB(51, 102, 204));
  HBITMAP compatible = CreateCompatibleBitmap(window, 3, 3);
  BITMAP bm;
  GetObject(compatible, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 8);
  HPALETTE pal = CreateHalftonePalette(window);
  SelectPalette(window, pal, 0);
  EXPECT_EQ(RealizePalette(window), 256u);
  DeleteObject(compatible);
  DeleteDC(window);
  DeleteObject(pal);
}

TEST(GdiPalette, CreateReadWriteCopy) {
  struct {
    WORD version, count;
    PALETTEENTRY e[3];
  } lp{0x300, 3, {{10, 20, 30, 0}, {40, 50, 60, PC_NOCOLLAPSE}, {70, 80, 90, 0}}};
  // lp has the palette header followed by three inline entries, and is passed as a LOGPALETTE.
  HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(GetObjectType(pal), OBJ_PAL);
  WORD count = 0;
  // For a palette, GetObject writes the entry count as a WORD and returns its 2 bytes.
  EXPECT_EQ(GetObject(pal, sizeof count, &count), 2);
  EXPECT_EQ(count, 3);
  // A null buffer asks only for the number of entries.
  EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
  PALETTEENTRY e[4]{};
  // Asking for 4 entries from index 1 gets entries 1 and 2. e[0] then holds 40,50,60 with
  // PC_NOCOLLAPSE.
  EXPECT_EQ(GetPaletteEntries(pal, 1, 4, e), 2u) << "only the entries that exist";
  EXPECT_EQ(e[0].peGreen, 50);
  EXPECT_EQ(e[0].peFlags, PC_NOCOLLAPSE);
  // Starting at index 3, past the last entry, copies nothing.
  EXPECT_EQ(GetPaletteEntries(pal, 3, 1, e), 0u);

  HPALETTE copy = CopyPalette(pal);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, pal);
  PALETTEENTRY changed{1, 2, 3, 0};
  // Writing 5 entries from index 2 changes only the one that exists, which gets 1,2,3.
  EXPECT_EQ(SetPaletteEntries(pal, 2, 5, &changed), 1u);
  GetPaletteEntries(copy, 2, 1, e);
  EXPECT_EQ(e[0].peRed, 70) << "the copy is independent";
  GetPaletteEntries(pal, 2, 1, e);
  EXPECT_EQ(e[0].peRed, 1);
  EXPECT_EQ(CopyPalette(nullptr), nullptr);

  // Changing only the version makes creation fail, so only 0x300 is accepted here.
  lp.version = 0x200;
  EXPECT_EQ(CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp)), nullptr);
  // A count of zero is accepted and gives a palette with no entries.
  LOGPALETTE empty{0x300, 0, {}};
  HPALETTE none = CreatePalette(&empty);
  ASSERT_NE(none, nullptr) << "an empty palette is a palette";
  EXPECT_EQ(GetPaletteEntries(none, 0, 0, nullptr), 0u);
  DeleteObject(none);
  DeleteObject(pal);
  DeleteObject(copy);
}

TEST(GdiPalette, DefaultAndHalftonePalettes) {
  HPALETTE def = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  // The stock default palette has 20 entries, and a spot check of ten of them fixes their colours.
  ASSERT_EQ(GetPaletteEntries(def, 0, 0, nullptr), 20u);
  PALETTEENTRY e[20];
  ASSERT_EQ(GetPaletteEntries(def, 0, 20, e), 20u);
  struct {
    int index;
    BYTE r, g, b;
  } const statics[] = {{0, 0, 0, 0},        {1, 128, 0, 0},      {7, 192, 192, 192},
                       {8, 192, 220, 192},  {9, 166, 202, 240},  {10, 255, 251, 240},
                       {11, 160, 160, 164}, {12, 128, 128, 128}, {13, 255, 0, 0},
                       {19, 255, 255, 255}};
  for (const auto& s : statics) {
    EXPECT_EQ(e[s.index].peRed, s.r) << s.index;
    EXPECT_EQ(e[s.index].peGreen, s.g) << s.index;
    EXPECT_EQ(e[s.index].peBlue, s.b) << s.index;
  }
  // The halftone palette has 256 entries. Its first ten match the default palette's first ten, and
  // its last ten, at 246-255, match default entries 10-19. The loop compares only red at the front
  // and blue at the back.
  HPALETTE half = CreateHalftonePalette(nullptr);
  ASSERT_EQ(GetPaletteEntries(half, 0, 0, nullptr), 256u);
  PALETTEENTRY h[256];
  GetPaletteEntries(half, 0, 256, h);
  // The static colours keep their places at both ends.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(h[i].peRed, e[i].peRed);
    EXPECT_EQ(h[246 + i].peBlue, e[10 + i].peBlue);
  }
  std::set<uint32_t> distinct;
  for (const auto& p : h) distinct.insert(RGB(p.peRed, p.peGreen, p.peBlue));
  // All 256 colours are distinct, and the next loop finds the 6x6 plane of the cube, in steps of
  // 51, at green 102.
  EXPECT_EQ(distinct.size(), 256u);
  for (int r = 0; r < 6; ++r)
    for (int b = 0; b < 6; ++b)
      EXPECT_TRUE(distinct.count(RGB(uint8_t(51 * r), 102, uint8_t(51 * b))));
  DeleteObject(half);
}

// On a 32-bit DIB, realizing maps nothing, yet the selected palette still resolves PALETTEINDEX
// colours. Index 3 becomes 12,34,56, both for GetNearestColor and for a brush painted with PatBlt.
TEST(GdiPalette, SelectionIsBookkeepingAndFeedsPaletteIndexes) {
  TDibDC dc(2, 1);
  struct {
    WORD version, count;
    PALETTEENTRY e[4];
  } lp{0x300, 4, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {12, 34, 56, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  // SelectPalette returns the previous palette, which is the stock default on a new DC.
  EXPECT_EQ(SelectPalette(dc.DC, pal, 0), GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(GetCurrentObject(dc.DC, OBJ_PAL), pal);
  EXPECT_EQ(RealizePalette(dc.DC), 0u) << "nothing to map on a true-colour display";
  EXPECT_TRUE(UpdateColors(dc.DC));
  EXPECT_EQ(GetNearestColor(dc.DC, PALETTEINDEX(3)), RGB(12, 34, 56));
  HBRUSH brush = CreateSolidBrush(PALETTEINDEX(3));
  HGDIOBJ old = SelectObject(dc.DC, brush);
  // PATCOPY fills the 1x1 area at 0,0 with the selected brush.
  EXPECT_TRUE(PatBlt(dc.DC, 0, 0, 1, 1, PATCOPY));
  EXPECT_EQ(dc.Color(0, 0), RGB(12, 34, 56));
  SelectObject(dc.DC, old);
  // Selecting the default back returns pal and deselects it before pal is deleted.
  EXPECT_EQ(SelectPalette(dc.DC, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 1), pal);
  DeleteObject(brush);
  DeleteObject(pal);
}

// The nearest colour depends on the selected bitmap. At 32 bits any colour is kept exactly. An
// 8-bit table of black, grey and white gives 128 grey for 100,140,120. A fresh DC's monochrome
// bitmap turns 200 grey into white.
TEST(GdiPalette, NearestColorFollowsTheSurface) {
  TDibDC true32(1, 1);
  EXPECT_EQ(GetNearestColor(true32.DC, RGB(13, 77, 201)), RGB(13, 77, 201));
  TDibDC grey(1, 1, 8, true, {RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 255, 255)});
  EXPECT_EQ(GetNearestColor(grey.DC, RGB(100, 140, 120)), RGB(128, 128, 128));
  HDC fresh = CreateCompatibleDC(nullptr);  // holds the monochrome bitmap
  EXPECT_EQ(GetNearestColor(fresh, RGB(200, 200, 200)), RGB(255, 255, 255));
  DeleteDC(fresh);
}

TEST(GdiObjects, FontsKeepTheirLogicalDescription) {
  LOGFONT lf{};
  lf.lfHeight = -13;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  std::strcpy(lf.lfFaceName, "Serif");
  HFONT font = CreateFontIndirect(&lf);
  ASSERT_NE(font, nullptr);
  LOGFONT back{};
  // GetObject copies back a LOGFONT byte for byte equal to the one passed in. This includes the
  // fields left zero by value-initialisation.
  EXPECT_EQ(GetObject(font, sizeof back, &back), int(sizeof back));
  EXPECT_EQ(std::memcmp(&lf, &back, sizeof lf), 0);
  // With size 0 and a null buffer, GetObject returns the size a full LOGFONT needs.
  EXPECT_EQ(GetObject(font, 0, nullptr), int(sizeof(LOGFONT)));
  DeleteObject(font);
  // GdiFlush reports success.
  EXPECT_TRUE(GdiFlush());
}

// Handle creation sets the thread's last error when it fails, so GDIError
// reports the cause; a call that succeeds leaves the last error alone.
TEST(GdiLastError, FailedCreationSetsTheCauseAndSuccessKeepsIt) {
  // Before each call the last error is set to kSentinel. A success must leave it unchanged, and a
  // failure must replace it with the listed code.
  constexpr DWORD kSentinel = 0xDEAD;
  test::TInfo good = test::MakeInfo(4, 4, 32);
  test::TInfo bad = test::MakeInfo(4, 4, 32);
  // The bad header differs from the good one only in its 7 bits per pixel.
  bad.Header.biBitCount = 7;
  // The DC is deleted at once, so dead is a stale handle for the cases that need one.
  HDC dead = CreateCompatibleDC(nullptr);
  DeleteDC(dead);
  PALETTEENTRY entries[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  LOGPALETTE oldVersion{0x200, 1, {{0, 0, 0, 0}}};
  void* bits = nullptr;
  // Passing this non-null section handle is expected to fail with ERROR_INVALID_PARAMETER.
  HANDLE section = reinterpret_cast<HANDLE>(uintptr_t(1));
  struct Case {
    const char* name;
    std::function<HGDIOBJ()> create;
    DWORD error;  // kSentinel: the call succeeds
  } cases[] = {
      {"DIB section",
       [&] { return CreateDIBSection(nullptr, good.Get(), DIB_RGB_COLORS, &bits, nullptr, 0); },
       kSentinel},
      {"DIB section, bad header",
       [&] { return CreateDIBSection(nullptr, bad.Get(), DIB_RGB_COLORS, &bits, nullptr, 0); },
       ERROR_INVALID_PARAMETER},
      {"DIB section, dead DC",
       [&] { return CreateDIBSection(dead, good.Get(), DIB_RGB_COLORS, &bits, nullptr, 0); },
       ERROR_INVALID_HANDLE},
      {"DIB section over a mapping",
       [&] { return CreateDIBSection(nullptr, good.Get(), DIB_RGB_COLORS, &bits, section, 0); },
       ERROR_INVALID_PARAMETER},
      {"compatible DC", [&] { return CreateCompatibleDC(nullptr); }, kSentinel},
      {"compatible DC of a dead DC", [&] { return CreateCompatibleDC(dead); },
       ERROR_INVALID_HANDLE},
      {"palette", [&] { return CreatePaletteFrom(entries, 2); }, kSentinel},
      {"palette without entries", [&] { return CreatePaletteFrom(nullptr, 2); },
       ERROR_INVALID_PARAMETER},
      {"palette of an old version", [&] { return CreatePalette(&oldVersion); },
       ERROR_INVALID_PARAMETER},
      {"bitmap", [&] { return CreateBitmap(8, 8, 1, 1, nullptr); }, kSentinel},
      {"bitmap of 7 bits", [&] { return CreateBitmap(8, 8, 1, 7, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"bitmap of two planes", [&] { return CreateBitmap(8, 8, 2, 1, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"bitmap too large", [&] { return CreateBitmap(1 << 20, 1 << 20, 1, 32, nullptr); },
       ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(kSentinel);
    HGDIOBJ h = c.create();
    EXPECT_EQ(GetLastError(), c.error);
    // A handle comes back exactly when no error code is expected.
    EXPECT_EQ(h != nullptr, c.error == kSentinel);
    if (h == nullptr) {
      try {
        // On failure, GDIError throws an Exception whose message equals SysErrorMessage of the
        // expected code.
        GDIError();
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message, SysErrorMessage(c.error));
      }
    } else if (GetObjectType(h) == OBJ_MEMDC) {
      DeleteDC(static_cast<HDC>(h));
    } else {
      DeleteObject(h);
    }
  }
}

}  // namespace
}  // namespace plat
