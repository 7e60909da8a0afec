// Clipping of every kind of drawing, and the state SaveDC keeps.
#include <gtest/gtest.h>

#include <functional>

#include "platform/gdi/gdi.h"
#include "platform/gdi/internal/dc.h"
#include "platform/gdi/tests/gdi_test_support.h"

namespace plat {
namespace {

using test::TDibDC;

// Half-open test: Left and Top count as inside, Right and Bottom do not, so {2, 1, 8, 6} covers x
// 2 to 7 and y 1 to 5, the same way the clip box and the pixel checks count.
bool InRect(const RECT& r, int x, int y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// The drawing operations a clip must cut, each covering the whole 12 x 10
// surface in black.
const std::pair<const char*, std::function<void(HDC)>> kDrawings[] = {
    {"FillRect",
     [](HDC dc) {
       // The rectangle overshoots every edge of the surface, so a pixel left white can only mean
       // the clip cut it.
       const RECT all{-5, -5, 20, 20};
       FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
     }},
    {"PatBlt",
     [](HDC dc) {
       HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
       // PatBlt takes a width and height: from -5 with 30 it reaches 25, past both edges.
       PatBlt(dc, -5, -5, 30, 30, PATCOPY);
       SelectObject(dc, old);
     }},
    {"BitBlt from another DC",
     [](HDC dc) {
       // A 30 x 30 source filled black, so every pixel copied from it at -5, -5 is black and
       // covers the 12 x 10 target with room to spare.
       TDibDC black(30, 30);
       black.Fill(RGB(0, 0, 0));
       BitBlt(dc, -5, -5, 30, 30, black.DC, 0, 0, SRCCOPY);
     }},
    {"Rectangle",
     [](HDC dc) {
       HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
       Rectangle(dc, -5, -5, 20, 20);
       SelectObject(dc, old);
     }},
    {"LineTo",
     [](HDC dc) {
       // One horizontal line per row from y -5 to 19, each running from x -5 to 20, well beyond
       // both sides of the 12-wide surface.
       for (int y = -5; y < 20; ++y) {
         MoveToEx(dc, -5, y, nullptr);
         LineTo(dc, 20, y);
       }
     }},
    {"SetPixel",
     [](HDC dc) {
       // The loops also set pixels off the surface, so only the clip and the surface bounds decide
       // which pixels change.
       for (int y = -5; y < 20; ++y)
         for (int x = -5; x < 20; ++x) SetPixel(dc, x, y, RGB(0, 0, 0));
     }},
};

// Every clip case runs against every drawing: for each pair a fresh white DC gets the clip, the
// kind returned and the clip box are checked, then the drawing runs and each pixel must be black
// exactly where inside says so.
TEST(GdiClip, ClippingTable) {
  const RECT a{2, 1, 8, 6}, b{5, 4, 11, 9};
  // clip sets the clip on a fresh DC; kind is what both it and GetClipBox must report; box is the
  // expected clip box; inside says which pixels the drawing may blacken.
  struct {
    const char* name;
    std::function<int(HDC)> clip;  // returns the kind the clip call gave
    int kind;
    RECT box;
    std::function<bool(int, int)> inside;
  } const cases[] = {
      {"none",
       [](HDC) { return SIMPLEREGION; },
       SIMPLEREGION,
       {0, 0, 12, 10},
       [](int, int) { return true; }},
      {"a selected region",
       [&](HDC dc) {
         HRGN r = CreateRectRgnIndirect(&a);
         int kind = SelectClipRgn(dc, r);
         // Deleting the region straight after selecting it also checks that drawing does not
         // depend on this handle.
         DeleteObject(r);  // the DC keeps a copy
         return kind;
       },
       SIMPLEREGION, a, [&](int x, int y) { return InRect(a, x, y); }},
      {"intersected rectangle",
       [&](HDC dc) { return IntersectClipRect(dc, a.Left, a.Top, a.Right, a.Bottom); },
       SIMPLEREGION, a, [&](int x, int y) { return InRect(a, x, y); }},
      {"two intersections",
       [&](HDC dc) {
         IntersectClipRect(dc, a.Left, a.Top, a.Right, a.Bottom);
         // The second call reports the combined clip: a and b overlap in {5, 4, 8, 6}, that is x 5
         // to 7 and y 4 to 5.
         return IntersectClipRect(dc, b.Left, b.Top, b.Right, b.Bottom);
       },
       SIMPLEREGION,
       {5, 4, 8, 6},
       [&](int x, int y) { return InRect(a, x, y) && InRect(b, x, y); }},
      {"excluded rectangle",
       [&](HDC dc) { return ExcludeClipRect(dc, a.Left, a.Top, a.Right, a.Bottom); },
       COMPLEXREGION,
       {0, 0, 12, 10},
       [&](int x, int y) { return !InRect(a, x, y); }},
      {"region or rectangle",
       [&](HDC dc) {
         // The union of a and b is not one rectangle, so the kind is COMPLEXREGION and the box is
         // their bounds, {2, 1, 11, 9}.
         HRGN r = CreateRectRgnIndirect(&a), s = CreateRectRgnIndirect(&b);
         SelectClipRgn(dc, r);
         int kind = ExtSelectClipRgn(dc, s, RGN_OR);
         DeleteObject(r);
         DeleteObject(s);
         return kind;
       },
       COMPLEXREGION,
       {2, 1, 11, 9},
       [&](int x, int y) { return InRect(a, x, y) || InRect(b, x, y); }},
      {"nothing left",
       [&](HDC dc) {
         IntersectClipRect(dc, a.Left, a.Top, a.Right, a.Bottom);
         // Excluding the whole surface from a leaves nothing: NULLREGION, and GetClipBox gives an
         // all-zero box.
         return ExcludeClipRect(dc, 0, 0, 12, 10);
       },
       NULLREGION,
       {0, 0, 0, 0},
       [](int, int) { return false; }},
      {"reset by selecting none",
       [&](HDC dc) {
         IntersectClipRect(dc, a.Left, a.Top, a.Right, a.Bottom);
         // Selecting no region drops the earlier intersection, so the whole surface is drawable
         // again.
         return SelectClipRgn(dc, nullptr);
       },
       SIMPLEREGION,
       {0, 0, 12, 10},
       [](int, int) { return true; }},
      {"a region beyond the surface is cut to it",
       [&](HDC dc) {
         // The region overshoots the left, right and bottom edges, so only its top edge at y 5
         // limits the clip: {0, 5, 12, 10}.
         HRGN r = CreateRectRgn(-10, 5, 100, 100);
         int kind = SelectClipRgn(dc, r);
         DeleteObject(r);
         return kind;
       },
       SIMPLEREGION,
       {0, 5, 12, 10},
       [](int, int y) { return y >= 5; }},
      {"offset clip region",
       [&](HDC dc) {
         IntersectClipRect(dc, a.Left, a.Top, a.Right, a.Bottom);
         // Shifting a = {2, 1, 8, 6} by (3, 2) gives {5, 3, 11, 8}, still inside the 12 x 10
         // surface.
         return OffsetClipRgn(dc, 3, 2);
       },
       SIMPLEREGION,
       {5, 3, 11, 8},
       [](int x, int y) {
         return InRect(RECT{5, 3, 11, 8}, x, y);
       }},
  };
  for (const auto& c : cases) {
    for (const auto& [what, draw] : kDrawings) {
      // Names the case and the drawing, so a failure says which pair broke.
      SCOPED_TRACE(testing::Message() << c.name << ", " << what);
      TDibDC dc(12, 10);
      // A white start lets each pixel show whether the drawing reached it.
      dc.Fill(RGB(255, 255, 255));
      EXPECT_EQ(c.clip(dc.DC), c.kind);
      RECT box;
      EXPECT_EQ(GetClipBox(dc.DC, &box), c.kind);
      EXPECT_EQ(box, c.box);
      draw(dc.DC);
      // ASSERT stops the test at the first wrong pixel instead of reporting each of the 120
      // pixels.
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
          ASSERT_EQ(dc.Color(x, y), c.inside(x, y) ? RGB(0, 0, 0) : RGB(255, 255, 255))
              << x << ", " << y;
    }
  }
}

TEST(GdiClip, RegionsAreDeviceUnitsAndRectanglesLogical) {
  TDibDC dc(12, 10);
  // Logical (0, 0) now maps to device (4, 3); logical minus origin gives the reverse.
  SetViewportOrgEx(dc.DC, 4, 3, nullptr);
  // A logical rectangle moves with the viewport origin...
  EXPECT_EQ(IntersectClipRect(dc.DC, 0, 0, 2, 2), SIMPLEREGION);
  HRGN rgn = CreateRectRgn(0, 0, 1, 1);
  // With a clip set, GetClipRgn copies it into rgn and returns 1; later it returns 0 when no clip
  // is set, and -1 for a null region.
  EXPECT_EQ(GetClipRgn(dc.DC, rgn), 1);
  RECT box;
  GetRgnBox(rgn, &box);
  EXPECT_EQ(box, (RECT{4, 3, 6, 5})) << "the clip region is kept in device units";
  // ...and GetClipBox answers in logical coordinates.
  GetClipBox(dc.DC, &box);
  EXPECT_EQ(box, (RECT{0, 0, 2, 2}));
  // A selected region is taken as device coordinates.
  HRGN device = CreateRectRgn(0, 0, 2, 2);
  SelectClipRgn(dc.DC, device);
  GetClipBox(dc.DC, &box);
  // The device region {0, 0, 2, 2}, less the origin (4, 3), is logical {-4, -3, -2, -1}.
  EXPECT_EQ(box, (RECT{-4, -3, -2, -1}));
  // The DC holds a copy: changing the region afterwards changes nothing.
  SetRectRgn(device, 0, 0, 12, 10);
  GetClipBox(dc.DC, &box);
  EXPECT_EQ(box, (RECT{-4, -3, -2, -1}));
  // Selecting a region through SelectObject sets the clip too.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(SelectObject(dc.DC, device)), uintptr_t(SIMPLEREGION));
  GetClipBox(dc.DC, &box);
  EXPECT_EQ(box, (RECT{-4, -3, 8, 7}));
  SelectClipRgn(dc.DC, nullptr);
  EXPECT_EQ(GetClipRgn(dc.DC, rgn), 0) << "no clip region";
  EXPECT_EQ(GetClipRgn(dc.DC, nullptr), -1);
  DeleteObject(rgn);
  DeleteObject(device);
}

TEST(GdiClip, WindowDCsClipToTheirVisibleArea) {
  // A display DC at (2, 1) on a surface, of which only two pieces show.
  auto surface = gdi::TSurface::Create(12, 8, gdi::TPixelLayout::Default(32), true);
  const std::vector<uint32_t> white(12, 0xFFFFFF);
  for (int y = 0; y < 8; ++y) gdi::WriteSpan(*surface, 0, y, 12, white.data());
  // The DC draws at origin (2, 1) on the surface and only inside its two visible rectangles, given
  // in DC coordinates, with a gap at x 4 and 5.
  HDC dc = gdi::CreateSurfaceDC(surface, TPoint{2, 1}, {TRect{0, 0, 4, 6}, TRect{6, 0, 8, 6}});
  HRGN rgn = CreateRectRgn(0, 2, 100, 4);
  SelectClipRgn(dc, rgn);
  RECT box;
  // The clip {0, 2, 100, 4} meets both visible pieces, leaving two disjoint parts: COMPLEXREGION
  // with bounds {0, 2, 8, 4}.
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{0, 2, 8, 4}));
  HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // From (-2, -1) with size 12 x 8 this covers the whole surface in DC coordinates, so only the
  // visible area and the clip limit it.
  PatBlt(dc, -2, -1, 12, 8, PATCOPY);
  SelectObject(dc, old);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      // Surface pixel to DC coordinates: surface (3, 3) is DC (1, 2), inside the first piece and
      // the clip, so it must turn black.
      const int dx = x - 2, dy = y - 1;
      const bool shown = dy >= 2 && dy < 4 && ((dx >= 0 && dx < 4) || (dx >= 6 && dx < 8));
      uint32_t v;
      gdi::ReadSpan(*surface, x, y, 1, &v);
      // Only the low 24 bits are compared; the top byte of a 32-bit pixel is not checked.
      ASSERT_EQ(v & 0xFFFFFF, shown ? 0u : 0xFFFFFFu) << x << ", " << y;
    }
  // Moving the DC to another visible area keeps its clip region.
  ASSERT_TRUE(gdi::SetDCSurface(dc, surface, TPoint{0, 0}, {TRect{0, 0, 12, 8}}));
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (RECT{0, 2, 12, 4}));
  DeleteObject(rgn);
  DeleteDC(dc);
}

TEST(GdiClip, ADeferredDisplayDCTakesItsSurfaceWhenFirstDrawnOn) {
  auto surface = gdi::TSurface::Create(8, 6, gdi::TPixelLayout::Default(32), true);
  const std::vector<uint32_t> white(8, 0xFFFFFF);
  for (int y = 0; y < 6; ++y) gdi::WriteSpan(*surface, 0, y, 8, white.data());
  // Counts calls to the factory, which supplies the surface, origin (1, 1) and visible area.
  int asked = 0;
  HDC dc = gdi::CreateDeferredSurfaceDC([&] {
    ++asked;
    return gdi::TSurfaceSite{surface, TPoint{1, 1}, {TRect{0, 0, 4, 4}}};
  });
  ASSERT_NE(dc, nullptr);
  // Its capabilities, its state, its objects and measured text leave the
  // surface unasked.
  EXPECT_GT(GetDeviceCaps(dc, LOGPIXELSY), 0);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(1, 2, 3));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRIC tm{};
  EXPECT_TRUE(GetTextMetrics(dc, &tm));
  SIZE size{};
  EXPECT_TRUE(GetTextExtentPoint32(dc, "Wide", 4, &size));
  RECT measured{0, 0, 0, 0};
  EXPECT_GT(DrawText(dc, "Wide", 4, &measured, DT_CALCRECT | DT_SINGLELINE), 0);
  // With DT_CALCRECT, DrawText only measures, so its right edge equals the width
  // GetTextExtentPoint32 gave.
  EXPECT_EQ(measured.Right, size.cx);
  const int saved = SaveDC(dc);
  EXPECT_TRUE(RestoreDC(dc, saved));
  HBITMAP compatible = CreateCompatibleBitmap(dc, 2, 2);
  BITMAP bm{};
  GetObject(compatible, sizeof bm, &bm);
  // Without a surface yet, a compatible bitmap takes the display layout's bit depth.
  EXPECT_EQ(bm.bmBitsPixel, gdi::DisplayLayout().BitCount);
  DeleteObject(compatible);
  EXPECT_EQ(GetNearestColor(dc, RGB(10, 20, 30)), RGB(10, 20, 30));
  // None of the queries, state changes or measurements above called the factory.
  EXPECT_EQ(asked, 0);
  // Drawn on, it takes the surface once, with its origin and visible area.
  PatBlt(dc, 0, 0, 8, 8, PATCOPY);
  RECT box;
  GetClipBox(dc, &box);
  // The clip box is the visible area in DC coordinates, not the 8 x 8 the PatBlt asked for.
  EXPECT_EQ(box, (RECT{0, 0, 4, 4}));
  EXPECT_EQ(asked, 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      uint32_t v;
      gdi::ReadSpan(*surface, x, y, 1, &v);
      // Origin (1, 1) plus the 4 x 4 visible area gives surface x 1 to 4 and y 1 to 4.
      const bool inside = x >= 1 && x < 5 && y >= 1 && y < 5;
      EXPECT_EQ(v & 0xFFFFFF, inside ? 0u : 0xFFFFFFu) << x << ", " << y;
    }
  // Puts the original objects back before the DC is deleted.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  DeleteDC(dc);
}

// The drawing state SaveDC keeps, as the DC reports it.
struct TState {
  HGDIOBJ Pen, Brush;
  int Rop2, FillMode;
  POINT BrushOrg, PenPos;
  RECT ClipBox;
  // The defaulted comparison checks every field, so one EXPECT catches any changed part of the
  // state.
  friend bool operator==(const TState&, const TState&) = default;
};

TEST(GdiDCState, NestedSaveAndRestoreKeepTheDrawingState) {
  TDibDC dc(10, 10);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
  HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(4, 5, 6));
  // Reads the current state back through the DC's own queries, so the checks below test what the
  // DC reports.
  auto state = [&] {
    TState s;
    s.Pen = GetCurrentObject(dc.DC, OBJ_PEN);
    s.Brush = GetCurrentObject(dc.DC, OBJ_BRUSH);
    s.Rop2 = GetROP2(dc.DC);
    s.FillMode = GetPolyFillMode(dc.DC);
    GetBrushOrgEx(dc.DC, &s.BrushOrg);
    GetCurrentPositionEx(dc.DC, &s.PenPos);
    GetClipBox(dc.DC, &s.ClipBox);
    return s;
  };
  const TState initial = state();
  EXPECT_EQ(initial.ClipBox, (RECT{0, 0, 10, 10}));
  // SaveDC returns the new depth, starting at 1 on a fresh DC.
  EXPECT_EQ(SaveDC(dc.DC), 1);
  SelectObject(dc.DC, pen);
  SetROP2(dc.DC, R2_XORPEN);
  MoveToEx(dc.DC, 3, 4, nullptr);
  IntersectClipRect(dc.DC, 1, 1, 9, 9);
  const TState first = state();
  EXPECT_EQ(SaveDC(dc.DC), 2);
  SelectObject(dc.DC, brush);
  SetPolyFillMode(dc.DC, WINDING);
  SetBrushOrgEx(dc.DC, 5, 6, nullptr);
  MoveToEx(dc.DC, 7, 8, nullptr);
  // Intersected with the first level's {1, 1, 9, 9}, the clip becomes {2, 2, 4, 4}.
  IntersectClipRect(dc.DC, 2, 2, 4, 4);
  const TState second = state();
  EXPECT_EQ(SaveDC(dc.DC), 3);
  SelectObject(dc.DC, GetStockObject(NULL_PEN));
  // The third level's changes, a null pen and no clip, must all vanish on the next restore.
  SelectClipRgn(dc.DC, nullptr);

  // -1 restores the most recent save, level 3, so the state saved at that point, second, comes
  // back.
  EXPECT_TRUE(RestoreDC(dc.DC, -1));
  EXPECT_EQ(state(), second);
  // Drawing follows the restored clip.
  dc.Fill(RGB(255, 255, 255));
  const RECT all{0, 0, 10, 10};
  FillRect(dc.DC, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(dc.Color(2, 2), RGB(0, 0, 0));
  // The clip {2, 2, 4, 4} includes (2, 2) but not (4, 4), as its right and bottom edges are
  // outside.
  EXPECT_EQ(dc.Color(4, 4), RGB(255, 255, 255));
  // Restoring level 1 also drops level 2 and returns the state from before the first SaveDC.
  EXPECT_TRUE(RestoreDC(dc.DC, 1));
  EXPECT_EQ(state(), initial);
  // first differs from initial in pen, ROP2, pen position and clip, so this shows the restore went
  // back past level 2.
  EXPECT_NE(state(), first);
  EXPECT_FALSE(RestoreDC(dc.DC, 1)) << "level 1 was used up";
  // The objects the saved states held are the caller's to delete now.
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
}

}  // namespace
}  // namespace plat
