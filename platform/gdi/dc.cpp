/*
 * Keeps device contexts: their drawing state, the mapping between logical and device coordinates,
 * saved states and the display settings. SetVisible gives a DC its surface and visible rectangles,
 * and UpdateClip intersects those with the application clip into ClipRegion, Clip and ClipBox,
 * which drawing reads; it has to run again after either of them changes. Drawing looks DCs up
 * through FindDC, which re-shows a memory DC's bitmap when its generation has moved and runs a
 * deferred surface site once. FindDCState does only the bitmap part, so calls that just read or
 * set state never run the site.
 */
#include "platform/gdi/internal/dc.h"
#include "platform/rtl/never_destroyed.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace plat::gdi {

namespace {

TNeverDestroyed<std::mutex> g_displayLock;
TDisplaySettings g_display;

// v * num / den rounded half away from zero, kept within +-2^62 so that a
// 32-bit origin can be added; 128 bits hold the product of any two 33-bit
// values.
int64_t Scale64(int64_t v, int64_t num, int64_t den) {
  // A zero denominator leaves v unscaled instead of dividing.
  if (den == 0) return v;
  const __int128 p = __int128(v) * num;
  // Division truncates toward zero, then the remainder rounds half away: 5 * 1 / 2 gives q = 2, r
  // = 1, and 2 >= 2 bumps q to 3; -5 * 1 / 2 gives q = -2, r = -1, and since the signs differ q
  // becomes -3.
  __int128 q = p / den;
  const __int128 r = p % den;
  if (2 * (r < 0 ? -r : r) >= (den < 0 ? -__int128(den) : __int128(den)))
    q += ((p < 0) != (den < 0)) ? -1 : 1;
  constexpr __int128 kLimit = __int128(1) << 62;
  return int64_t(q < -kLimit ? -kLimit : q > kLimit ? kLimit : q);
}

int32_t Scale(int64_t v, int64_t num, int64_t den) {
  return int32_t(std::clamp<int64_t>(Scale64(v, num, den), INT32_MIN, INT32_MAX));
}

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (r.Left >= r.Right || r.Top >= r.Bottom) return TRect{};
  return r;
}

// p taken relative to one origin, scaled from one extent to the other and
// placed at the other origin.
TPoint Transform(TPoint p, TPoint fromOrg, TSize fromExt, TSize toExt, TPoint toOrg) {
  // Each axis computes (v - from) * ext1 / ext0 + to: x = 1440 with a window extent of 1440, a
  // viewport extent of 96 and both origins 0 gives 96; a viewport extent of -96 on y gives -96.
  auto axis = [](int64_t v, int64_t from, int64_t ext0, int64_t ext1, int64_t to) {
    return int32_t(std::clamp<int64_t>(Scale64(v - from, ext1, ext0) + to, INT32_MIN, INT32_MAX));
  };
  return TPoint{axis(p.X, fromOrg.X, fromExt.cx, toExt.cx, toOrg.X),
                axis(p.Y, fromOrg.Y, fromExt.cy, toExt.cy, toOrg.Y)};
}

// Keeps the viewport's aspect equal to the window's, shrinking the larger
// scale, as isotropic mapping requires.
void AdjustIsotropic(TDCState& s) {
  // Extents are compared by magnitude in 64 bits, where the product of two 32-bit values cannot
  // overflow, and the signs are put back afterward; any zero extent leaves them alone.
  int64_t wx = std::llabs(s.WindowExt.cx), wy = std::llabs(s.WindowExt.cy);
  int64_t vx = std::llabs(s.ViewportExt.cx), vy = std::llabs(s.ViewportExt.cy);
  if (wx == 0 || wy == 0 || vx == 0 || vy == 0) return;
  // vx * wy < vy * wx means the x scale is the smaller one, so y is shrunk to match; window 100 x
  // 100 against viewport 200 x -50 takes the else branch and sets cx to 50 * 100 / 100 = 50,
  // giving 50 x -50.
  if (vx * wy < vy * wx) {
    int32_t n = Scale(vx, wy, wx);
    s.ViewportExt.cy = s.ViewportExt.cy < 0 ? -n : n;
  } else {
    int32_t n = Scale(vy, wx, wy);
    s.ViewportExt.cx = s.ViewportExt.cx < 0 ? -n : n;
  }
}

void SetVisible(TDCObj& dc, std::shared_ptr<TSurface> surface, TPoint origin,
                const std::vector<TRect>& visible) {
  dc.Surface = std::move(surface);
  dc.Origin = origin;
  dc.Visible.clear();
  if (dc.Surface) {
    // The surface bounds are shifted by the origin into device coordinates; each visible
    // rectangle, given in device coordinates, is cut to them and empty ones are dropped, so
    // nothing outside the surface is drawn.
    TRect bounds = dc.Surface->Bounds();
    TRect inDevice{bounds.Left - origin.X, bounds.Top - origin.Y, bounds.Right - origin.X,
                   bounds.Bottom - origin.Y};
    for (const TRect& r : visible) {
      TRect cut = Intersect(r, inDevice);
      if (!IsEmptyRect(cut)) dc.Visible.push_back(cut);
    }
  }
  // The visible region is rebuilt and the clip recomputed even without a surface, when both become
  // empty.
  dc.VisibleRegion = TRegion::FromRects(dc.Visible);
  dc.UpdateClip();
}

void ShowBitmap(TDCObj& dc) {
  // A memory DC sees its whole bitmap at origin zero; with no bitmap or no surface it sees
  // nothing.
  auto surface = dc.State.Bitmap ? dc.State.Bitmap->Surface() : nullptr;
  std::vector<TRect> all;
  if (surface) all.push_back(surface->Bounds());
  SetVisible(dc, surface, TPoint{}, all);
}

}  // namespace

// Every DC starts with the stock white brush, black pen, system font and default palette, and with
// no bitmap.
TDCObj::TDCObj(DWORD type) : TGdiObject(type) {
  State.Brush = StockAs<TBrushObj>(WHITE_BRUSH);
  State.Pen = StockAs<TPenObj>(BLACK_PEN);
  State.Font = StockAs<TFontObj>(SYSTEM_FONT);
  State.Palette = StockAs<TPaletteObj>(DEFAULT_PALETTE);
}

TDCObj::~TDCObj() {
  // A DC that still holds a bitmap deselects itself from it as it goes.
  if (State.Bitmap) State.Bitmap->Deselect(this);
}

void TDCObj::UpdateClip() {
  // Without an application clip the visible region is the clip; the rectangle list and the box are
  // cached from the result for the drawing code.
  ClipRegion = State.ClipRgn ? TRegion::Combine(VisibleRegion, *State.ClipRgn, TRegion::TOp::And)
                             : VisibleRegion;
  Clip = ClipRegion.Rects();
  ClipBox = ClipRegion.Box();
}

void TDCObj::ClipSpans(int32_t y, int32_t x0, int32_t x1,
                       std::vector<std::pair<int32_t, int32_t>>& spans) const {
  ClipRegion.RowSpans(y, x0, x1, spans);
}

bool TDCObj::SelectBitmap(const std::shared_ptr<TBitmapObj>& bitmap) {
  if (bitmap == State.Bitmap) return true;
  // The new bitmap is claimed before the old one is released, so when TrySelect refuses, the DC
  // keeps its old bitmap and the call returns false.
  if (!bitmap->TrySelect(this)) return false;
  if (State.Bitmap) State.Bitmap->Deselect(this);
  State.Bitmap = bitmap;
  ShowSelectedBitmap();
  return true;
}

void TDCObj::ShowSelectedBitmap() {
  // Counted before the surface is taken: a change in between shows next time.
  FBitmapGeneration = State.Bitmap ? State.Bitmap->Generation() : 0;
  ShowBitmap(*this);
}

void TDCObj::FollowBitmap() {
  // A generation that differs from the recorded one means the bitmap has changed since it was
  // shown, so the DC takes its surface again.
  if (State.Bitmap && State.Bitmap->Generation() != FBitmapGeneration) ShowSelectedBitmap();
}

TPoint TDCObj::ToDevice(TPoint p) const {
  const TDCState& s = State;
  return Transform(p, s.WindowOrg, s.WindowExt, s.ViewportExt, s.ViewportOrg);
}

TPoint TDCObj::ToLogical(TPoint p) const {
  const TDCState& s = State;
  return Transform(p, s.ViewportOrg, s.ViewportExt, s.WindowExt, s.WindowOrg);
}

uint32_t TDCObj::ResolveRgb(COLORREF color) const {
  // A COLORREF with 0x01 in the high byte is a palette index in its low 16 bits, looked up in the
  // DC's palette (0 without one); otherwise the high byte is dropped and the rest is taken as RGB.
  if ((color >> 24) == 0x01) return State.Palette ? State.Palette->Color(color & 0xFFFF) : 0;
  return ColorRefToRgb(color & 0xFFFFFF);
}

void TDCObj::TakeSite() {
  if (!PendingSite) return;
  // The site is taken out of PendingSite before it is called, so it runs once, and a FindDC
  // reached from inside it finds nothing pending.
  auto site = std::exchange(PendingSite, nullptr);
  TSurfaceSite where = site();
  SetVisible(*this, std::move(where.Surface), where.Origin, where.Visible);
}

std::shared_ptr<TDCObj> FindDC(HDC dc) {
  auto d = Find<TDCObj>(dc);
  if (d) {
    d->FollowBitmap();
    d->TakeSite();
  }
  return d;
}

std::shared_ptr<TDCObj> FindDCState(HDC dc) {
  auto d = Find<TDCObj>(dc);
  if (d) d->FollowBitmap();
  return d;
}

TPixelLayout DisplayLayout() {
  // The display depth picks the layout: 8 bits is indexed through the halftone table, 16 bits uses
  // the three masks, 24 bits the default, and any other depth 32 bits.
  switch (GetDisplaySettings().BitsPerPixel) {
    case 8:
      return TPixelLayout::Indexed(8, HalftoneTable());
    case 16:
      return TPixelLayout::TrueColor(16, 0xF800, 0x07E0, 0x001F);
    case 24:
      return TPixelLayout::Default(24);
    default:
      return TPixelLayout::Default(32);
  }
}

HDC CreateSurfaceDC(std::shared_ptr<TSurface> surface, TPoint origin,
                    const std::vector<TRect>& visible) {
  auto dc = std::make_shared<TDCObj>(OBJ_DC);
  SetVisible(*dc, std::move(surface), origin, visible);
  return static_cast<HDC>(Register(dc));
}

HDC CreateDeferredSurfaceDC(std::function<TSurfaceSite()> site) {
  auto dc = std::make_shared<TDCObj>(OBJ_DC);
  // A deferred DC shows nothing until the first FindDC runs its site.
  SetVisible(*dc, nullptr, TPoint{}, {});
  dc->PendingSite = std::move(site);
  return static_cast<HDC>(Register(dc));
}

bool SetDCSurface(HDC handle, std::shared_ptr<TSurface> surface, TPoint origin,
                  const std::vector<TRect>& visible) {
  auto dc = FindDCState(handle);
  // Memory DCs refuse, since their surface comes from the bitmap. Clearing the pending site keeps
  // a later FindDC from replacing the surface given here.
  if (!dc || dc->IsMemoryDC()) return false;
  dc->PendingSite = nullptr;
  SetVisible(*dc, std::move(surface), origin, visible);
  return true;
}

}  // namespace plat::gdi

namespace plat {

using namespace gdi;

TDisplaySettings GetDisplaySettings() {
  std::lock_guard<std::mutex> guard(g_displayLock);
  return g_display;
}

void SetDisplaySettings(const TDisplaySettings& s) {
  // Settings with an unsupported depth, or with a size or resolution that is not positive, are
  // ignored without notice, and the previous ones stay.
  int bpp = s.BitsPerPixel;
  if ((bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || s.PixelsPerInchX <= 0 ||
      s.PixelsPerInchY <= 0 || s.Width <= 0 || s.Height <= 0)
    return;
  std::lock_guard<std::mutex> guard(g_displayLock);
  g_display = s;
}

HDC CreateCompatibleDC(HDC handle) {
  // A null handle is accepted; a handle that is not null has to name a DC.
  if (handle != nullptr && !FindDCState(handle)) return FailWith(ERROR_INVALID_HANDLE);
  auto dc = std::make_shared<TDCObj>(OBJ_MEMDC);
  dc->SelectBitmap(StockAs<TBitmapObj>(kStockBitmap));
  return static_cast<HDC>(Register(dc));
}

BOOL DeleteDC(HDC handle) {
  if (!FindDCState(handle)) return kFail;
  // The bitmap is released when the last reference to the DC goes.
  return UnregisterObject(handle) ? kOk : kFail;
}

int SaveDC(HDC handle) {
  auto dc = FindDCState(handle);
  if (!dc) return 0;
  dc->Saved.push_back(dc->State);
  return int(dc->Saved.size());
}

BOOL RestoreDC(HDC handle, int saved) {
  auto dc = FindDCState(handle);
  if (!dc) return kFail;
  int levels = int(dc->Saved.size());
  // With 3 states saved, saved = 2 picks the second and -1 the third; -3 gives 3 + 1 - 3 = 1.
  // Zero, or a target outside 1 to levels, fails.
  int target = saved > 0 ? saved : levels + 1 + saved;  // -1 is the latest
  if (saved == 0 || target < 1 || target > levels) return kFail;
  // The target state is taken, and it and every later one are dropped from the stack.
  TDCState state = std::move(dc->Saved[size_t(target - 1)]);
  dc->Saved.resize(size_t(target - 1));
  // The bitmap is kept out of the plain copy: it changes only through SelectBitmap, which can
  // refuse, and in that case the current bitmap stays.
  auto current = dc->State.Bitmap;
  auto wanted = state.Bitmap;
  dc->State = std::move(state);
  dc->State.Bitmap = current;
  // The saved bitmap comes back only while no other DC holds it.
  if (dc->IsMemoryDC() && wanted && wanted != current) dc->SelectBitmap(wanted);
  // The restored state may carry a different clip region, so the effective clip is rebuilt.
  dc->UpdateClip();
  return kOk;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ obj) {
  auto dc = FindDCState(handle);
  auto o = FindObject(obj);
  if (!dc || !o) return nullptr;
  TDCState& s = dc->State;
  switch (o->Type) {
    case OBJ_BITMAP: {
      if (!dc->IsMemoryDC()) return nullptr;
      auto previous = s.Bitmap;
      if (!dc->SelectBitmap(std::static_pointer_cast<TBitmapObj>(o))) return nullptr;
      return previous ? previous->Handle : nullptr;
    }
    case OBJ_BRUSH:
      return std::exchange(s.Brush, std::static_pointer_cast<TBrushObj>(o))->Handle;
    case OBJ_PEN:
      return std::exchange(s.Pen, std::static_pointer_cast<TPenObj>(o))->Handle;
    case OBJ_FONT:
      return std::exchange(s.Font, std::static_pointer_cast<TFontObj>(o))->Handle;
    case OBJ_REGION: {
      // Selecting a region sets the clip and answers with its kind.
      const int kind = SelectClipRgn(handle, static_cast<HRGN>(obj));
      return kind == ERROR ? nullptr : reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(kind));
    }
    default:
      return nullptr;  // palettes go through SelectPalette
  }
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
  auto dc = FindDCState(handle);
  if (!dc) return nullptr;
  const TDCState& s = dc->State;
  switch (type) {
    case OBJ_BITMAP:
      return s.Bitmap ? s.Bitmap->Handle : nullptr;
    case OBJ_BRUSH:
      return s.Brush->Handle;
    case OBJ_PEN:
      return s.Pen->Handle;
    case OBJ_FONT:
      return s.Font->Handle;
    case OBJ_PAL:
      return s.Palette->Handle;
    default:
      return nullptr;
  }
}

int GetDeviceCaps(HDC handle, int index) {
  if (!FindDCState(handle)) return 0;
  TDisplaySettings d = GetDisplaySettings();
  bool palette = d.BitsPerPixel == 8;
  switch (index) {
    case DRIVERVERSION:
      return 0x4000;
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZSIZE:
      // Millimetres from pixels: 1920 pixels at 96 per inch give 1920 * 254 / 960 = 508.
      return Scale(d.Width, 254, int64_t(d.PixelsPerInchX) * 10);
    case VERTSIZE:
      return Scale(d.Height, 254, int64_t(d.PixelsPerInchY) * 10);
    case HORZRES:
    case DESKTOPHORZRES:
      return d.Width;
    case VERTRES:
    case DESKTOPVERTRES:
      return d.Height;
    case BITSPIXEL:
      return d.BitsPerPixel;
    case PLANES:
      return 1;
    case NUMBRUSHES:
    case NUMPENS:
      return -1;
    case NUMCOLORS:
      return palette ? 20 : -1;
    case CLIPCAPS:
      return 1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             (palette ? RC_PALETTE : 0);
    case ASPECTX:
    case ASPECTY:
      return 36;
    case ASPECTXY:
      return 51;
    case LOGPIXELSX:
      return d.PixelsPerInchX;
    case LOGPIXELSY:
      return d.PixelsPerInchY;
    case SIZEPALETTE:
      return palette ? 256 : 0;
    case NUMRESERVED:
      return palette ? 20 : 0;
    case COLORRES:
      return palette ? 18 : 24;
    case VREFRESH:
      return 60;
    default:
      return 0;
  }
}

int SetMapMode(HDC handle, int mode) {
  auto dc = FindDCState(handle);
  // A mode outside MM_TEXT to MM_ANISOTROPIC answers 0 and changes nothing.
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  TDCState& s = dc->State;
  int previous = s.MapMode;
  s.MapMode = mode;
  // The scalable modes keep the current extents; isotropic mode only brings them to the same
  // aspect.
  if (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) {
    if (mode == MM_ISOTROPIC) AdjustIsotropic(s);
    return previous;
  }
  // The fixed modes: logical units per inch against the display's pixels per
  // inch, y growing upward.
  TDisplaySettings d = GetDisplaySettings();
  int unitsPerInch = 1;
  switch (mode) {
    case MM_LOMETRIC:
      unitsPerInch = 254;
      break;
    case MM_HIMETRIC:
      unitsPerInch = 2540;
      break;
    case MM_LOENGLISH:
      unitsPerInch = 100;
      break;
    case MM_HIENGLISH:
      unitsPerInch = 1000;
      break;
    case MM_TWIPS:
      unitsPerInch = 1440;
      break;
    default:
      break;
  }
  if (mode == MM_TEXT) {
    // MM_TEXT maps one logical unit to one pixel; no mode resets the origins.
    s.WindowExt = TSize{1, 1};
    s.ViewportExt = TSize{1, 1};
  } else {
    // At 96 pixels per inch, MM_LOMETRIC maps 254 logical units to 96 pixels, one inch, and the
    // negative viewport y makes y grow upward.
    s.WindowExt = TSize{unitsPerInch, unitsPerInch};
    s.ViewportExt = TSize{d.PixelsPerInchX, -d.PixelsPerInchY};
  }
  return previous;
}

int GetMapMode(HDC handle) {
  auto dc = FindDCState(handle);
  return dc ? dc->State.MapMode : 0;
}

namespace {

// The old value is written before the change; with offset the arguments are added to the point
// instead of replacing it.
BOOL SetPoint(HDC handle, TPoint TDCState::*field, int x, int y, POINT* old, bool offset) {
  auto dc = FindDCState(handle);
  if (!dc) return kFail;
  TPoint& p = dc->State.*field;
  if (old) *old = p;
  p = offset ? TPoint{p.X + x, p.Y + y} : TPoint{x, y};
  return kOk;
}

BOOL GetPoint(HDC handle, TPoint TDCState::*field, POINT* out) {
  auto dc = FindDCState(handle);
  if (!dc || !out) return kFail;
  *out = dc->State.*field;
  return kOk;
}

BOOL SetExtent(HDC handle, TSize TDCState::*field, int cx, int cy, SIZE* old) {
  auto dc = FindDCState(handle);
  if (!dc) return kFail;
  TDCState& s = dc->State;
  // The old extent is reported in every mode, but in the fixed modes the call succeeds while
  // changing nothing; a zero extent fails.
  if (old) *old = s.*field;
  // Only the scalable modes take extents; the others keep theirs.
  if (s.MapMode != MM_ISOTROPIC && s.MapMode != MM_ANISOTROPIC) return kOk;
  if (cx == 0 || cy == 0) return kFail;
  s.*field = TSize{cx, cy};
  if (s.MapMode == MM_ISOTROPIC) AdjustIsotropic(s);
  return kOk;
}

BOOL GetExtent(HDC handle, TSize TDCState::*field, SIZE* out) {
  auto dc = FindDCState(handle);
  if (!dc || !out) return kFail;
  *out = dc->State.*field;
  return kOk;
}

template <class T>
T SetValue(HDC handle, T TDCState::*field, T value, T failure) {
  auto dc = FindDCState(handle);
  if (!dc) return failure;
  return std::exchange(dc->State.*field, value);
}

template <class T>
T GetValue(HDC handle, T TDCState::*field, T failure) {
  auto dc = FindDCState(handle);
  return dc ? dc->State.*field : failure;
}

}  // namespace

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
  return SetPoint(dc, &TDCState::ViewportOrg, x, y, old, false);
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
  return SetPoint(dc, &TDCState::ViewportOrg, dx, dy, old, true);
}
BOOL GetViewportOrgEx(HDC dc, POINT* org) { return GetPoint(dc, &TDCState::ViewportOrg, org); }
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) {
  return SetPoint(dc, &TDCState::WindowOrg, x, y, old, false);
}
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old) {
  return SetPoint(dc, &TDCState::WindowOrg, dx, dy, old, true);
}
BOOL GetWindowOrgEx(HDC dc, POINT* org) { return GetPoint(dc, &TDCState::WindowOrg, org); }
BOOL SetViewportExtEx(HDC dc, int cx, int cy, SIZE* old) {
  return SetExtent(dc, &TDCState::ViewportExt, cx, cy, old);
}
BOOL GetViewportExtEx(HDC dc, SIZE* ext) { return GetExtent(dc, &TDCState::ViewportExt, ext); }
BOOL SetWindowExtEx(HDC dc, int cx, int cy, SIZE* old) {
  return SetExtent(dc, &TDCState::WindowExt, cx, cy, old);
}
BOOL GetWindowExtEx(HDC dc, SIZE* ext) { return GetExtent(dc, &TDCState::WindowExt, ext); }

BOOL LPtoDP(HDC handle, POINT* points, int count) {
  auto dc = FindDCState(handle);
  // A count of zero succeeds even with null points; a negative count fails.
  if (!dc || count < 0 || (count > 0 && !points)) return kFail;
  for (int i = 0; i < count; ++i) points[i] = dc->ToDevice(points[i]);
  return kOk;
}

BOOL DPtoLP(HDC handle, POINT* points, int count) {
  auto dc = FindDCState(handle);
  if (!dc || count < 0 || (count > 0 && !points)) return kFail;
  for (int i = 0; i < count; ++i) points[i] = dc->ToLogical(points[i]);
  return kOk;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  return SetValue(dc, &TDCState::TextColor, color, CLR_INVALID);
}
COLORREF GetTextColor(HDC dc) { return GetValue(dc, &TDCState::TextColor, CLR_INVALID); }
COLORREF SetBkColor(HDC dc, COLORREF color) {
  return SetValue(dc, &TDCState::BkColor, color, CLR_INVALID);
}
COLORREF GetBkColor(HDC dc) { return GetValue(dc, &TDCState::BkColor, CLR_INVALID); }

int SetBkMode(HDC dc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return SetValue(dc, &TDCState::BkMode, mode, 0);
}
int GetBkMode(HDC dc) { return GetValue(dc, &TDCState::BkMode, 0); }

int SetROP2(HDC dc, int mode) {
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  return SetValue(dc, &TDCState::Rop2, mode, 0);
}
int GetROP2(HDC dc) { return GetValue(dc, &TDCState::Rop2, 0); }

int SetStretchBltMode(HDC dc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return SetValue(dc, &TDCState::StretchMode, mode, 0);
}
int GetStretchBltMode(HDC dc) { return GetValue(dc, &TDCState::StretchMode, 0); }

}  // namespace plat
