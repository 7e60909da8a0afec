#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/internal/window.h"
#include "platform/user/paint.h"
#include "platform/user/tests/user_test_util.h"
#include "testing/golden.h"

namespace plat::testing {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);
constexpr const char* kBrushClass = "ZTestBrush";
constexpr const char* kRedrawClass = "ZTestRedraw";

uint32_t Rgb(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

class Paint : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    WNDCLASS wc;
    wc.lpfnWndProc = LogProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kBrushClass;
    RegisterClass(&wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpszClassName = kRedrawClass;
    RegisterClass(&wc);
  }
  // A window whose WM_PAINT fills everything it may paint with one colour.
  HWND Painted(DWORD style, TRect r, COLORREF color, HWND parent = nullptr,
               const char* cls = kLogClass) {
    HWND h = Make(style, r, parent, 0, 0, cls);
    Log().Handlers[h] = [color](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT all = Bounds(0, 0, 5000, 5000);
      HBRUSH b = CreateSolidBrush(color);
      FillRect(dc, &all, b);
      DeleteObject(b);
      EndPaint(w, &ps);
      return 0;
    };
    return h;
  }
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  static uint32_t ScreenAt(int x, int y) {
    headless::TScreenshot s;
    EXPECT_TRUE(headless::CaptureScreen(s));
    return s.At(x, y);
  }
};

TEST_F(Paint, UpdateRegionArithmetic) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
  HWND clipping = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Bounds(0, 0, 100, 100));
  HWND child = Make(WS_CHILD | WS_VISIBLE, Bounds(20, 20, 30, 30), top);
  HWND child2 = Make(WS_CHILD | WS_VISIBLE, Bounds(20, 20, 30, 30), clipping);
  Pump();
  RECT r1 = Rect(0, 0, 30, 30), r2 = Rect(60, 60, 200, 200), cut = Rect(0, 0, 25, 100);
  for (HWND h : {top, clipping}) {
    InvalidateRect(h, &r1, FALSE);
    InvalidateRect(h, &r2, TRUE);
    ValidateRect(h, &cut);
  }
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  HRGN want = CreateRectRgn(25, 0, 30, 30);
  HRGN more = CreateRectRgn(60, 60, 100, 100);  // cut to the client area
  CombineRgn(want, want, more, RGN_OR);
  EXPECT_EQ(GetUpdateRgn(top, got, FALSE), COMPLEXREGION);
  EXPECT_TRUE(EqualRgn(got, want));
  // The child under the parent's update region gets its share, in its own
  // coordinates, unless the parent clips its children.
  RECT box;
  ASSERT_TRUE(GetUpdateRect(child, &box, FALSE));
  EXPECT_EQ(box, Rect(0, 0, 10, 10));
  EXPECT_FALSE(GetUpdateRect(child2, &box, FALSE));
  ValidateRect(top, nullptr);
  EXPECT_EQ(GetUpdateRgn(top, got, FALSE), NULLREGION);
  DeleteObject(got);
  DeleteObject(want);
  DeleteObject(more);
}

// A rectangle invalidated or validated is cut to the client area, turned
// round when given the wrong way, and counts for nothing when empty.
TEST_F(Paint, RectanglesAreCutToTheClientArea) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
  Pump();
  const RECT whole = Rect(0, 0, 100, 100);
  const struct {
    bool Invalidate;  // else the whole window is invalid and the rectangle validated
    std::optional<RECT> Given;
    std::optional<RECT> Left;  // the update rectangle then; none when nothing is left
  } cases[] = {
      {true, Rect(10, 10, 20, 20), Rect(10, 10, 20, 20)},
      {true, Rect(20, 20, 10, 10), Rect(10, 10, 20, 20)},
      {true, Rect(-5, 90, 30, 150), Rect(0, 90, 30, 100)},
      {true, Rect(150, 150, 160, 160), std::nullopt},
      {true, Rect(10, 10, 10, 30), std::nullopt},
      {true, std::nullopt, whole},
      {false, Rect(50, 100, 0, -10), Rect(50, 0, 100, 100)},
      {false, Rect(-10, -10, 110, 110), std::nullopt},
      {false, Rect(120, 0, 130, 10), whole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Given ? c.Given->Left * 1000 + c.Given->Top : -1);
    ValidateRect(h, nullptr);
    const RECT* given = c.Given ? &*c.Given : nullptr;
    if (c.Invalidate) {
      InvalidateRect(h, given, FALSE);
    } else {
      InvalidateRect(h, nullptr, FALSE);
      ValidateRect(h, given);
    }
    RECT box;
    EXPECT_EQ(GetUpdateRect(h, &box, FALSE) != FALSE, c.Left.has_value());
    if (c.Left) {
      EXPECT_EQ(box, *c.Left);
    }
  }
}

TEST_F(Paint, BeginPaintClipsToTheUpdateRegion) {
  HWND h = Painted(WS_POPUP | WS_VISIBLE, Bounds(10, 10, 60, 40), kRed, nullptr, kBrushClass);
  Pump();
  EXPECT_EQ(ScreenAt(15, 15), Rgb(kRed));
  Log().Handlers[h] = [](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    EXPECT_EQ(ps.rcPaint, Rect(5, 5, 30, 20));
    EXPECT_TRUE(ps.fErase == FALSE);  // the class brush erased it
    HBRUSH b = CreateSolidBrush(kBlue);
    RECT all = Rect(0, 0, 60, 40);
    FillRect(dc, &all, b);
    DeleteObject(b);
    EndPaint(w, &ps);
    return 0;
  };
  RECT a = Rect(5, 5, 10, 20), b = Rect(20, 5, 30, 10);
  InvalidateRect(h, &a, TRUE);
  InvalidateRect(h, &b, TRUE);
  Pump();
  EXPECT_EQ(ScreenAt(10 + 6, 10 + 6), Rgb(kBlue));
  EXPECT_EQ(ScreenAt(10 + 25, 10 + 7), Rgb(kBlue));
  EXPECT_EQ(ScreenAt(10 + 15, 10 + 15), Rgb(kRed));  // between the two: untouched
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
}

TEST_F(Paint, EraseBackgroundRules) {
  struct Case {
    const char* Class;
    std::optional<LRESULT> Answer;  // nullopt: the default handling
    bool ErasedByDefault;
    BOOL FErase;
  };
  const Case cases[] = {
      {kBrushClass, std::nullopt, true, FALSE},
      {kLogClass, std::nullopt, false, TRUE},  // no brush: nothing erased
      {kBrushClass, 0, false, TRUE},
      {kBrushClass, 1, false, FALSE},
  };
  for (const Case& c : cases) {
    HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 20, 20), nullptr, 0, 0, c.Class);
    BOOL fErase = -1;
    Log().Handlers[h] = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_ERASEBKGND) return c.Answer;
      if (m != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      fErase = ps.fErase;
      EndPaint(w, &ps);
      (void)dc;
      return 0;
    };
    // Paint it green first, straight through a DC.
    HDC dc = GetDC(h);
    RECT all = Rect(0, 0, 20, 20);
    HBRUSH g = CreateSolidBrush(kGreen);
    FillRect(dc, &all, g);
    DeleteObject(g);
    ReleaseDC(h, dc);
    InvalidateRect(h, nullptr, TRUE);
    Pump();
    EXPECT_EQ(fErase, c.FErase) << c.Class;
    headless::TScreenshot s;
    headless::CaptureWindow(h, s);
    EXPECT_EQ(s.At(5, 5), c.ErasedByDefault ? Rgb(GetSysColor(COLOR_WINDOW)) : Rgb(kGreen))
        << c.Class;
    DestroyWindow(h);
  }
}

TEST_F(Paint, PrintIntoAMemoryDCWithOffsetAndChildren) {
  HWND parent = Make(WS_POPUP, Bounds(0, 0, 40, 40));
  HWND child = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 10, 10), parent);
  auto printer = [](COLORREF color) {
    return [color](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
      if (m != WM_PRINTCLIENT) return std::nullopt;
      RECT all = Rect(0, 0, 100, 100);
      HBRUSH b = CreateSolidBrush(color);
      FillRect(reinterpret_cast<HDC>(w), &all, b);
      DeleteObject(b);
      return 0;
    };
  };
  Log().Handlers[parent] = printer(kRed);
  Log().Handlers[child] = printer(kBlue);
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 60, -60, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits;
  HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(mem, bm);
  SetViewportOrgEx(mem, 5, 5, nullptr);
  IntersectClipRect(mem, 0, 0, 12, 12);  // the caller's clip holds for the children too
  SendMessage(parent, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT | PRF_CHILDREN);
  struct Probe {
    int X, Y;
    COLORREF Want;
  };
  for (Probe p : {Probe{6, 6, kRed}, Probe{16, 16, kBlue}, Probe{17, 17, RGB(0, 0, 0)},
                  Probe{2, 2, RGB(0, 0, 0)}, Probe{16, 5, kRed}}) {
    SetViewportOrgEx(mem, 0, 0, nullptr);
    SelectClipRgn(mem, nullptr);
    EXPECT_EQ(GetPixel(mem, p.X, p.Y), p.Want) << p.X;
  }
  DeleteDC(mem);
  DeleteObject(bm);
}

TEST_F(Paint, ScreenComposesZOrderAndClipping) {
  HWND low = Painted(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100), kRed);
  HWND high = Painted(WS_POPUP | WS_VISIBLE, Bounds(50, 50, 100, 100), kBlue);
  Pump();
  EXPECT_EQ(ScreenAt(10, 10), Rgb(kRed));
  EXPECT_EQ(ScreenAt(60, 60), Rgb(kBlue));
  BringWindowToTop(low);
  EXPECT_EQ(ScreenAt(60, 60), Rgb(kRed));
  // The pop-up moves away: the window under it shows its own pixels again.
  MoveWindow(low, 300, 300, 100, 100, TRUE);
  Pump();
  EXPECT_EQ(ScreenAt(60, 60), Rgb(kBlue));
  EXPECT_EQ(ScreenAt(310, 310), Rgb(kRed));
  // Siblings with WS_CLIPSIBLINGS keep each other's pixels; a parent with
  // WS_CLIPCHILDREN never paints over its children.
  HWND form = Painted(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Bounds(200, 0, 60, 60), kGreen);
  HWND under = Painted(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, Bounds(0, 0, 30, 30), kRed, form);
  HWND over = Painted(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, Bounds(20, 20, 30, 30), kBlue, form);
  Pump();
  RedrawWindow(under, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(ScreenAt(200 + 25, 25), Rgb(kBlue));
  EXPECT_EQ(ScreenAt(200 + 5, 5), Rgb(kRed));
  EXPECT_EQ(ScreenAt(200 + 55, 5), Rgb(kGreen));
  (void)high;
  (void)over;
}

TEST_F(Paint, WhatBecomesVisibleRepaintsTheDescendantsThere) {
  // A form, a panel in it and a square in the panel, every parent clipping
  // its children; a second square lies past the form's right edge.
  HWND form = Painted(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Bounds(0, 0, 200, 100), kGreen);
  HWND panel = Painted(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, Bounds(10, 10, 80, 60), kRed, form);
  HWND square = Painted(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 30, 30), kBlue, panel);
  HWND beyond = Painted(WS_CHILD | WS_VISIBLE, Bounds(210, 10, 30, 30), kBlue, form);
  Pump();
  EXPECT_EQ(ScreenAt(25, 25), Rgb(kBlue));
  EXPECT_EQ(ScreenAt(70, 60), Rgb(kRed));
  // Moved: the square comes along; the form shows where the panel was.
  MoveWindow(panel, 100, 10, 80, 60, TRUE);
  Pump();
  EXPECT_EQ(ScreenAt(125, 25), Rgb(kBlue));
  EXPECT_EQ(ScreenAt(170, 60), Rgb(kRed));
  EXPECT_EQ(ScreenAt(25, 25), Rgb(kGreen));
  // Hidden and shown again: the square is painted, not left with the form's face.
  ShowWindow(panel, SW_HIDE);
  Pump();
  EXPECT_EQ(ScreenAt(125, 25), Rgb(kGreen));
  ShowWindow(panel, SW_SHOWNA);
  Pump();
  EXPECT_EQ(ScreenAt(125, 25), Rgb(kBlue));
  // Grown: a child in the new part is painted; one in the old part is not.
  Log().Clear();
  MoveWindow(form, 0, 0, 300, 100, TRUE);
  Pump();
  EXPECT_EQ(ScreenAt(225, 25), Rgb(kBlue));
  EXPECT_EQ(ScreenAt(205, 5), Rgb(kGreen));
  EXPECT_EQ(Log().Count(beyond, WM_PAINT), 1u);
  EXPECT_EQ(Log().Count(square, WM_PAINT), 0u);
}

TEST_F(Paint, SiblingsPiledOrApartPaintWhatShowsOfThem) {
  // Windows that clip each other in a form: three piled on one place, the
  // last made on top, and a row of windows apart from them.
  HWND form = Painted(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Bounds(0, 0, 400, 300), kGreen);
  const COLORREF kPile[] = {kRed, kBlue, RGB(255, 255, 0)};
  std::vector<HWND> pile, row;
  for (COLORREF c : kPile)
    pile.push_back(Painted(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, Bounds(10, 10, 50, 30), c, form));
  for (int i = 0; i < 20; ++i)
    row.push_back(Painted(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, Bounds(100 + 12 * i, 200, 10, 10),
                          i % 2 ? kRed : kBlue, form));
  Pump();
  EXPECT_EQ(ScreenAt(20, 20), Rgb(kPile[2]));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ScreenAt(105 + 12 * i, 205), Rgb(i % 2 ? kRed : kBlue));
  // The top two move off the pile one after the other before anything is
  // painted: the one left waits for the paint of all of it, the moved ones
  // paint where they went, the row apart paints nothing.
  Log().Clear();
  MoveWindow(pile[2], 10, 100, 50, 30, TRUE);
  MoveWindow(pile[1], 70, 100, 50, 30, TRUE);
  RECT box;
  ASSERT_TRUE(GetUpdateRect(pile[0], &box, FALSE));
  EXPECT_EQ(box, Rect(0, 0, 50, 30));
  Pump();
  EXPECT_EQ(ScreenAt(20, 20), Rgb(kRed));
  EXPECT_EQ(ScreenAt(20, 110), Rgb(kPile[2]));
  EXPECT_EQ(ScreenAt(80, 110), Rgb(kBlue));
  for (HWND h : pile) EXPECT_EQ(Log().Count(h, WM_PAINT), 1u);
  for (HWND h : row) EXPECT_EQ(Log().Count(h, WM_PAINT), 0u);
  // A window of the row half under a moved one shows only its own half.
  MoveWindow(pile[1], 95, 195, 50, 10, TRUE);
  Pump();
  EXPECT_EQ(ScreenAt(105, 197), Rgb(kBlue));
  EXPECT_EQ(ScreenAt(105, 207), Rgb(kBlue));
  EXPECT_EQ(ScreenAt(117, 207), Rgb(kRed));
  ShowWindow(pile[1], SW_HIDE);
  Pump();
  EXPECT_EQ(ScreenAt(117, 202), Rgb(kRed));
  EXPECT_EQ(ScreenAt(97, 197), Rgb(kGreen));
}

TEST_F(Paint, ReparentingBetweenAFormAndTheTopLevelShowsTheWindowWhereItStands) {
  // A form with a child that has a child of its own; the child is made
  // top-level (style switched first, as a caller does) and later put back.
  HWND form = Painted(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Bounds(0, 0, 200, 100), kGreen);
  HWND bar = Painted(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, Bounds(10, 10, 60, 30), kRed, form);
  HWND inner = Painted(WS_CHILD | WS_VISIBLE, Bounds(5, 5, 10, 10), kBlue, bar);
  Pump();
  ASSERT_EQ(ScreenAt(12, 12), Rgb(kRed));
  struct TStep {
    const char* What;
    bool ToTop;
    TPoint Shown, Inner, Left;  // the bar's face, its child, where it was
  };
  const TStep steps[] = {
      {"to the top level", true, {350, 220}, {306, 206}, {12, 12}},
      {"back into the form", false, {160, 60}, {116, 46}, {350, 220}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    DWORD style = DWORD(GetWindowLongPtr(bar, GWL_STYLE));
    style = step.ToTop ? (style & ~DWORD(WS_CHILD)) | WS_POPUP : (style & ~DWORD(WS_POPUP)) | WS_CHILD;
    SetWindowLongPtr(bar, GWL_STYLE, LONG_PTR(style));
    EXPECT_EQ(SetParent(bar, step.ToTop ? nullptr : form), step.ToTop ? form : GetDesktopWindow());
    // Coordinates are kept relative to the new parent; then it moves.
    if (step.ToTop)
      MoveWindow(bar, 300, 200, 60, 30, TRUE);
    else
      MoveWindow(bar, 110, 40, 60, 30, TRUE);
    Pump();
    EXPECT_EQ(GetAncestor(bar, GA_PARENT), step.ToTop ? GetDesktopWindow() : form);
    EXPECT_EQ(ScreenAt(step.Shown.X, step.Shown.Y), Rgb(kRed));
    EXPECT_EQ(ScreenAt(step.Inner.X, step.Inner.Y), Rgb(kBlue));
    // Nothing is left where it was: the form (or the bare screen) shows.
    const uint32_t left = ScreenAt(step.Left.X, step.Left.Y);
    EXPECT_NE(left, Rgb(kRed));
    EXPECT_NE(left, Rgb(kBlue));
    if (!step.ToTop) {
      EXPECT_EQ(left, ScreenAt(500, 400));
    }
  }
  // Without a move, the window shows at once where it arrives.
  SetParent(bar, nullptr);
  Pump();
  EXPECT_EQ(ScreenAt(160, 60), Rgb(kRed));
  EXPECT_EQ(ScreenAt(116, 46), Rgb(kBlue));
  (void)inner;
}

TEST_F(Paint, PixelsReadBackAndScreenshotsMatchTheStore) {
  HWND h = Painted(WS_POPUP | WS_VISIBLE | WS_BORDER, Bounds(10, 10, 30, 20), kBlue);
  Pump();
  // Reading a window's pixels gives what is on screen.
  HDC dc = GetDC(h);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(dc, 28, 18);
  SelectObject(mem, bm);
  BitBlt(mem, 0, 0, 28, 18, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mem, 3, 3), kBlue);
  ReleaseDC(h, dc);
  DeleteDC(mem);
  DeleteObject(bm);
  headless::TScreenshot shot, back;
  ASSERT_TRUE(headless::CaptureWindow(h, shot));
  EXPECT_EQ(shot.At(0, 0), Rgb(GetSysColor(COLOR_WINDOWFRAME)));
  EXPECT_EQ(shot.At(1, 1), Rgb(kBlue));
  auto file = std::filesystem::temp_directory_path() / "zandrel_user_window.png";
  ASSERT_TRUE(headless::SaveWindowScreenshot(h, file.string()));
  ASSERT_TRUE(headless::LoadPng(file.string(), back));
  EXPECT_EQ(back.Width, 30);
  EXPECT_EQ(back.Pixels, shot.Pixels);
  std::filesystem::remove(file);
  EXPECT_FALSE(headless::LoadPng("no such file.png", back));
  EXPECT_TRUE(ztest::MatchesGolden(h, "golden/bordered_window.png"));
}

TEST_F(Paint, SetRedrawSuspendsPainting) {
  HWND h = Painted(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 20, 20), kRed);
  Pump();
  SendMessage(h, WM_SETREDRAW, FALSE, 0);
  Log().Handlers[h] = nullptr;
  InvalidateRect(h, nullptr, TRUE);
  Log().Clear();
  Pump();
  EXPECT_EQ(Log().Count(h, WM_PAINT), 0u);
  HDC dc = GetDC(h);
  RECT all = Rect(0, 0, 20, 20);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));  // draws nowhere
  ReleaseDC(h, dc);
  EXPECT_EQ(ScreenAt(5, 5), Rgb(kRed));
  SendMessage(h, WM_SETREDRAW, TRUE, 0);
  Pump();
  EXPECT_EQ(Log().Count(h, WM_PAINT), 1u);
}

TEST_F(Paint, ResizeRepaintsPerClassStyle) {
  for (const char* cls : {kLogClass, kRedrawClass}) {
    HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 20, 20), nullptr, 0, 0, cls);
    Pump();
    MoveWindow(h, 0, 0, 30, 20, TRUE);
    RECT box;
    ASSERT_TRUE(GetUpdateRect(h, &box, FALSE));
    EXPECT_EQ(box, cls == kLogClass ? Rect(20, 0, 30, 20) : Rect(0, 0, 30, 20)) << cls;
    DestroyWindow(h);
  }
}

TEST_F(Paint, XorOnTheScreenTwiceRestoresIt) {
  HWND h = Painted(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50), kRed);
  Pump();
  headless::TScreenshot before, marked, after;
  headless::CaptureScreen(before);
  HDC screen = GetDC(nullptr);
  PatBlt(screen, 10, 0, 3, 50, DSTINVERT);
  ReleaseDC(nullptr, screen);
  headless::CaptureScreen(marked);
  EXPECT_EQ(marked.At(11, 5), Rgb(kRed) ^ 0xFFFFFF);
  // The window repaints beneath the mark: the mark stays over it.
  InvalidateRect(h, nullptr, TRUE);
  Pump();
  EXPECT_GE(Log().Count(h, WM_PAINT), 2u);
  headless::CaptureScreen(marked);
  EXPECT_EQ(marked.At(11, 5), Rgb(kRed) ^ 0xFFFFFF);
  EXPECT_EQ(marked.At(20, 5), Rgb(kRed));
  // What a desktop shows above its windows: the marked pixels alone, as the
  // screen has them.
  TRect area;
  std::vector<uint32_t> rgb;
  std::vector<uint8_t> cover;
  ASSERT_TRUE(user::ScreenOverlay(area, rgb, cover));
  const size_t width = size_t(area.Width());
  ASSERT_EQ(cover.size(), width * size_t(area.Height()));
  size_t covered = 0;
  for (size_t i = 0; i < cover.size(); ++i) {
    if (!cover[i]) continue;
    ++covered;
    const int x = int(i % width) + area.Left, y = int(i / width) + area.Top;
    EXPECT_TRUE(x >= 10 && x < 13 && y >= 0 && y < 50) << x << "," << y;
    EXPECT_EQ(rgb[i] & 0xFFFFFF, marked.At(x, y)) << x << "," << y;
  }
  EXPECT_EQ(covered, 3u * 50u);
  const uint64_t generation = user::OverlayGeneration();
  screen = GetDC(nullptr);
  PatBlt(screen, 10, 0, 3, 50, DSTINVERT);
  ReleaseDC(nullptr, screen);
  headless::CaptureScreen(after);
  EXPECT_EQ(after.Pixels, before.Pixels);
  EXPECT_NE(user::OverlayGeneration(), generation);
  EXPECT_FALSE(user::ScreenOverlay(area, rgb, cover));
}

// Drawing outside WM_PAINT (a DC taken from a handler, released at once or
// kept, as a canvas keeps it) shows on the screen at the next capture, and a
// top-level window over the drawn one keeps covering it.
TEST_F(Paint, DrawingOutsidePaintReachesTheScreen) {
  constexpr COLORREF kYellow = RGB(255, 255, 0);
  struct TCase {
    const char* Name;
    bool Child;  // drawn through the child's DC, else the top-level window's
    bool Kept;   // the DC stays taken across a capture and is drawn on again
  };
  for (const TCase& c : {TCase{"window", false, false}, TCase{"child", true, false},
                         TCase{"window, kept DC", false, true},
                         TCase{"child, kept DC", true, true}}) {
    HWND form = Painted(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100), kRed);
    HWND child = Painted(WS_CHILD | WS_VISIBLE, Bounds(30, 30, 50, 50), kGreen, form);
    HWND cover = Painted(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Bounds(60, 60, 100, 100), kBlue);
    Pump();
    HWND target = c.Child ? child : form;
    const uint32_t covered = ScreenAt(70, 70);
    RECT all = Bounds(0, 0, 100, 100);
    HDC dc = GetDC(target);
    if (c.Kept) {
      FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
      EXPECT_EQ(ScreenAt(35, 35), Rgb(GetSysColor(COLOR_WINDOWFRAME))) << c.Name;
    }
    HBRUSH yellow = CreateSolidBrush(kYellow);
    FillRect(dc, &all, yellow);
    DeleteObject(yellow);
    if (!c.Kept) ReleaseDC(target, dc);
    headless::TScreenshot shot, own;
    ASSERT_TRUE(headless::CaptureScreen(shot));
    ASSERT_TRUE(headless::CaptureWindow(target, own));
    EXPECT_EQ(own.At(5, 5), Rgb(kYellow)) << c.Name;
    EXPECT_EQ(shot.At(35, 35), Rgb(kYellow)) << c.Name;
    EXPECT_EQ(shot.At(70, 70), covered) << c.Name;
    EXPECT_EQ(shot.At(c.Child ? 25 : 5, 5), Rgb(c.Child ? kRed : kYellow)) << c.Name;
    if (c.Kept) ReleaseDC(target, dc);
    DestroyWindow(cover);
    DestroyWindow(form);
  }
}

// A region made of rectangles, for comparing update regions.
HRGN RegionOf(const std::vector<TRect>& rects) {
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  for (const TRect& r : rects) {
    HRGN piece = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    CombineRgn(rgn, rgn, piece, RGN_OR);
    DeleteObject(piece);
  }
  return rgn;
}

bool InRects(const std::vector<TRect>& rects, int x, int y) {
  for (const TRect& r : rects)
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
  return false;
}

TEST_F(Paint, ScrollingMovesWhatShowsAndInvalidatesTheRest) {
  // A 40x30 window at (10, 10) of a 60x50 one, each of its pixels a colour
  // of its own; every rectangle below is in its client coordinates.
  enum TSetting { sPlain, sPending, sSiblingOver, sChildInside, sDrawingHeld };
  struct TCase {
    const char* Name;
    TSetting Setting;
    int Dx, Dy;
    std::optional<TRect> Scroll, Clip;
    std::vector<TRect> Moved;      // each pixel there is the one from (dx, dy) back
    std::vector<TRect> Uncovered;  // what the call returns; every other pixel stays
    std::vector<TRect> UpdateAfter;
    std::vector<TRect> Kept;  // pixels of others that must stay, uncovered or not
  };
  // clang-format off
  const std::vector<TCase> cases = {
      {"up by five", sPlain, 0, -5, {}, {},
       {{0, 0, 40, 25}}, {{0, 25, 40, 30}}, {{0, 25, 40, 30}}, {}},
      {"sideways and down inside a clipped rectangle", sPlain, 6, 3, TRect{5, 5, 35, 25}, TRect{5, 5, 35, 25},
       {{11, 8, 35, 25}}, {{5, 5, 35, 8}, {5, 8, 11, 25}}, {{5, 5, 35, 8}, {5, 8, 11, 25}}, {}},
      {"out of the scrolled rectangle when nothing clips", sPlain, 0, -5, TRect{0, 10, 40, 30}, {},
       {{0, 5, 40, 25}}, {{0, 25, 40, 30}}, {{0, 25, 40, 30}}, {}},
      {"a pending update moves along", sPending, 0, -5, {}, {},
       {{0, 0, 40, 25}}, {{0, 25, 40, 30}}, {{0, 15, 40, 20}, {0, 25, 40, 30}}, {}},
      {"pixels from under a sibling are not taken", sSiblingOver, 0, 5, {}, {},
       {{20, 5, 40, 30}, {0, 13, 20, 30}}, {{0, 0, 40, 5}, {0, 5, 20, 13}}, {{0, 0, 40, 5}, {0, 5, 20, 13}},
       {{0, 0, 20, 8}}},
      {"a child keeps its place and pixels", sChildInside, 0, -5, {}, {},
       {{0, 0, 30, 25}}, {{0, 25, 30, 30}}, {{0, 25, 30, 30}}, {{30, 0, 40, 30}}},
      {"farther than the window", sPlain, 0, -30, {}, {},
       {}, {{0, 0, 40, 30}}, {{0, 0, 40, 30}}, {}},
      {"by the longest step there is", sPending, INT_MAX, 0, {}, {},
       {}, {{0, 0, 40, 30}}, {{0, 0, 40, 30}}, {}},
      {"while drawing is held", sDrawingHeld, 0, -5, {}, {},
       {}, {{0, 0, 40, 30}}, {{0, 0, 40, 30}}, {}},
  };
  // clang-format on
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND parent = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Bounds(0, 0, 60, 50));
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    if (c.Setting == sChildInside) style |= WS_CLIPCHILDREN;
    HWND h = Make(style, Bounds(10, 10, 40, 30), parent);
    HWND other = nullptr;
    if (c.Setting == sSiblingOver) {
      other = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 20, 8), parent);
      SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else if (c.Setting == sChildInside) {
      other = Make(WS_CHILD | WS_VISIBLE, Bounds(30, 0, 10, 30), h);
    }
    Pump();
    HDC dc = GetDC(h);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) SetPixelV(dc, x, y, RGB(x * 6, y * 8, 50));
    ReleaseDC(h, dc);
    if (other) {
      HDC odc = GetDC(other);
      RECT all = Bounds(0, 0, 40, 30);
      FillRect(odc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      ReleaseDC(other, odc);
    }
    ValidateRect(h, nullptr);
    if (c.Setting == sPending) {
      RECT pending{0, 20, 40, 25};
      InvalidateRect(h, &pending, FALSE);
    }
    if (c.Setting == sDrawingHeld) SendMessage(h, WM_SETREDRAW, FALSE, 0);
    headless::TScreenshot before, after;
    ASSERT_TRUE(headless::CaptureWindow(parent, before));

    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    RECT box;
    const RECT* scroll = c.Scroll ? &*c.Scroll : nullptr;
    const RECT* clip = c.Clip ? &*c.Clip : nullptr;
    int kind = ScrollWindowEx(h, c.Dx, c.Dy, scroll, clip, uncovered, &box, SW_INVALIDATE);

    HRGN want = RegionOf(c.Uncovered);
    EXPECT_TRUE(EqualRgn(uncovered, want));
    RECT wantBox;
    EXPECT_EQ(kind, GetRgnBox(want, &wantBox));
    EXPECT_EQ(box, wantBox);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    HRGN wantUpdate = RegionOf(c.UpdateAfter);
    GetUpdateRgn(h, update, FALSE);
    EXPECT_TRUE(EqualRgn(update, wantUpdate));
    for (HRGN r : {uncovered, want, update, wantUpdate}) DeleteObject(r);

    ASSERT_TRUE(headless::CaptureWindow(parent, after));
    int wrong = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 60; ++x) {
        const int cx = x - 10, cy = y - 10;  // in the scrolled window
        uint32_t expected = before.At(x, y);
        if (InRects(c.Kept, cx, cy)) {
        } else if (InRects(c.Moved, cx, cy)) {
          expected = before.At(x - c.Dx, y - c.Dy);
        } else if (InRects(c.Uncovered, cx, cy)) {
          continue;
        }
        wrong += after.At(x, y) != expected;
      }
    EXPECT_EQ(wrong, 0);
    if (c.Setting == sDrawingHeld) SendMessage(h, WM_SETREDRAW, TRUE, 0);
    DestroyWindow(parent);
  }
}

TEST_F(Paint, ScrollingChildrenMovesThoseInTheScrolledRectangle) {
  HWND h = Painted(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, Bounds(0, 0, 60, 60), kBlue);
  HWND inside = Painted(WS_CHILD | WS_VISIBLE, Bounds(10, 30, 10, 10), kRed, h);
  HWND outside = Painted(WS_CHILD | WS_VISIBLE, Bounds(40, 5, 10, 10), kGreen, h);
  Pump();
  RECT area{0, 20, 60, 60};
  ScrollWindowEx(h, 0, -8, &area, &area, nullptr, nullptr, SW_INVALIDATE | SW_SCROLLCHILDREN);
  Pump();
  auto where = [h](HWND c) {
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  EXPECT_EQ(where(inside), Bounds(10, 22, 10, 10));
  EXPECT_EQ(where(outside), Bounds(40, 5, 10, 10));
  EXPECT_EQ(ScreenAt(15, 25), Rgb(kRed));
  EXPECT_EQ(ScreenAt(15, 35), Rgb(kBlue));  // where the child was
  EXPECT_EQ(ScreenAt(45, 10), Rgb(kGreen));
}

TEST_F(Paint, ScrollingABadWindowFails) {
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(ScrollWindowEx(nullptr, 0, 5, nullptr, nullptr, rgn, nullptr, SW_INVALIDATE), ERROR);
  DeleteObject(rgn);
}

using ThreadsPaint = Paint;

TEST_F(ThreadsPaint, InvalidateFromAWorkerWhileTheMainThreadPaints) {
  HWND h = Painted(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 40, 40), kRed);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 300; ++i) {
      RECT r = Bounds(i % 30, i % 30, 5, 5);
      InvalidateRect(h, &r, i % 2);
    }
    done = true;
  });
  while (!done) Pump();
  worker.join();
  Pump();
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  EXPECT_EQ(ScreenAt(20, 20), Rgb(kRed));
}

}  // namespace
}  // namespace plat::testing
