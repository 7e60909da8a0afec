// Painting: update regions, the paint messages, device contexts over each
// top-level window's backing store, and the composed screen.
#include "platform/user/paint.h"
#include "platform/rtl/never_destroyed.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_surface_dc.h"
#include "platform/user/internal/window.h"
#include "platform/user/metrics.h"

namespace plat::user {

namespace {

// Device contexts handed out: the window each belongs to and, for window
// DCs, its top-level window and what of that window's backing store it can
// draw on (store coordinates).
struct TDCUse {
  HWND Wnd = nullptr;
  HWND Top = nullptr;
  std::vector<TRect> Reach;
  // The screen's DC: whether it took the composed screen to draw on.
  std::shared_ptr<std::atomic<bool>> Drew;
};
TNeverDestroyed<std::mutex> gDCLockHeld;
std::mutex& gDCLock = *gDCLockHeld;
std::map<HDC, TDCUse>& DCs() {
  static TNeverDestroyed<std::map<HDC, TDCUse>> m;
  return *m;
}

// More changed rectangles than this are kept as the box around them.
constexpr size_t kMaxChangedRects = 32;

void AddStoreChangeLocked(TWnd& top, const TRect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top || top.StoreRemade) return;
  auto& list = top.StoreChanged;
  for (const TRect& have : list)
    if (have.Left <= r.Left && have.Top <= r.Top && have.Right >= r.Right && have.Bottom >= r.Bottom)
      return;
  list.push_back(r);
  if (list.size() > kMaxChangedRects) {
    TRect box = list.front();
    for (const TRect& x : list)
      box = TRect{std::min(box.Left, x.Left), std::min(box.Top, x.Top), std::max(box.Right, x.Right),
                  std::max(box.Bottom, x.Bottom)};
    list.assign(1, box);
  }
}

std::atomic<bool> gScreenDirty{true};
// Window DCs taken and not yet released: what is drawn on them reaches the
// backing stores with no further call, so while any is out the composed
// screen may be behind them.
std::atomic<int> gWindowDCsOut{0};
// Counts the changes of backing stores a desktop backend must show.
std::atomic<uint64_t> gStoreGeneration{0};
// The screen's composition is never destroyed: another thread may draw on
// the screen while the process exits.
TNeverDestroyed<std::mutex> gScreenLockHeld;
std::mutex& gScreenLock = *gScreenLockHeld;
TNeverDestroyed<std::shared_ptr<gdi::TSurface>> gScreenHeld;
std::shared_ptr<gdi::TSurface>& gScreen = *gScreenHeld;
TRect gScreenRect;
// What the screen's own DC drew stays in an overlay over the windows: the
// composed windows alone (gBase) and the difference drawing made to them
// (gOverlay, XOR of the encoded pixels), applied after every composition.
// A mark inverted on the screen thus survives repaints beneath it, and
// inverting it again gives the screen back exactly. Under gScreenLock.
TNeverDestroyed<std::vector<uint32_t>> gBaseHeld, gOverlayHeld;
std::vector<uint32_t>& gBase = *gBaseHeld;
std::vector<uint32_t>& gOverlay = *gOverlayHeld;
bool gOverlayShown = false;
// Counts the overlay's changes, for a desktop backend that shows it.
std::atomic<uint64_t> gOverlayGeneration{0};

// After the windows are composed: keeps them as the base and lays the
// overlay over them.
void ApplyOverlayLocked() {
  const size_t w = size_t(gScreen->Width);
  const size_t h = size_t(gScreen->Height);
  gBase.resize(w * h);
  if (gOverlay.size() != w * h) {
    gOverlay.assign(w * h, 0);
    gOverlayShown = false;
  }
  std::vector<uint32_t> row(w);
  for (size_t y = 0; y < h; ++y) {
    uint32_t* base = gBase.data() + y * w;
    gdi::ReadSpan(*gScreen, 0, int(y), int(w), base);
    if (!gOverlayShown) continue;
    const uint32_t* over = gOverlay.data() + y * w;
    bool any = false;
    for (size_t x = 0; x < w; ++x) {
      row[x] = base[x] ^ over[x];
      any = any || over[x] != 0;
    }
    if (any) gdi::WriteSpan(*gScreen, 0, int(y), int(w), row.data());
  }
}

}  // namespace

void ClearScreenOverlay() {
  std::lock_guard lock(gScreenLock);
  gOverlay.clear();
  gOverlayShown = false;
  ++gOverlayGeneration;
  ScreenChanged();
}

uint64_t OverlayGeneration() { return gOverlayGeneration; }

namespace {

// After the screen's DC is let go: what it changed becomes the overlay.
void TakeOverlayLocked() {
  if (!gScreen) return;
  const size_t w = size_t(gScreen->Width);
  const size_t h = size_t(gScreen->Height);
  if (gBase.size() != w * h) return;
  gOverlay.resize(w * h);
  gOverlayShown = false;
  ++gOverlayGeneration;
  for (size_t y = 0; y < h; ++y) {
    uint32_t* over = gOverlay.data() + y * w;
    gdi::ReadSpan(*gScreen, 0, int(y), int(w), over);
    const uint32_t* base = gBase.data() + y * w;
    for (size_t x = 0; x < w; ++x) {
      over[x] ^= base[x];
      gOverlayShown = gOverlayShown || over[x] != 0;
    }
  }
}

TWnd* TopOfLocked(TWnd* w) {
  HWND desk = DesktopLocked()->Handle;
  while (w && w->Parent && w->Parent != desk) w = FindWndLocked(w->Parent);
  return w;
}

// Where a window's client area (or whole window) starts in its top-level
// window's backing store.
TPoint InTopLocked(const TWnd& w, bool client) {
  TWnd* top = TopOfLocked(const_cast<TWnd*>(&w));
  TPoint t = WindowOriginLocked(*top);
  TPoint o = client ? ClientOriginLocked(w) : WindowOriginLocked(w);
  return TPoint{o.X - t.X, o.Y - t.Y};
}

// A surface over fresh pages of the system's: they read as zero and cost
// nothing until drawn on, so a store or a screen that will be painted over
// is not cleared first. Null when the size is absurd or memory runs out.
std::shared_ptr<gdi::TSurface> FreshSurface(int width, int height, const gdi::TPixelLayout& layout) {
  if (width <= 0 || height <= 0) return nullptr;
  const int64_t stride = DibStride(width, layout.BitCount);
  if (stride > (int64_t(1) << 32) / height) return nullptr;
  const size_t bytes = size_t(stride) * size_t(height);
  void* bits = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (bits == MAP_FAILED) return nullptr;
  return std::shared_ptr<gdi::TSurface>(
      new gdi::TSurface(width, height, layout, true, static_cast<uint8_t*>(bits), stride),
      [bits, bytes](gdi::TSurface* surface) {
        delete surface;
        munmap(bits, bytes);
      });
}

// A top-level window's backing store is a view of a larger block of rows,
// so that resizing within the block keeps every pixel where it was and
// touches no fresh memory. Blocks grow in steps of this many pixels.
constexpr int kStoreStep = 64;

void EnsureStoreLocked(TWnd& top) {
  int cx = top.Rect.Width(), cy = top.Rect.Height();
  if (cx <= 0 || cy <= 0) return;
  gdi::TPixelLayout layout = gdi::DisplayLayout();
  auto& old = top.Store;
  if (old && old->Width == cx && old->Height == cy && old->Layout.SameAs(layout)) return;
  std::shared_ptr<gdi::TSurface> block = top.StoreBlock;
  bool fits = block && block->Width >= cx && block->Height >= cy && block->Layout.SameAs(layout) &&
              int64_t(block->Width) * block->Height <= 4 * int64_t(cx) * cy;
  if (!fits) {
    auto round = [](int v) { return (v + kStoreStep - 1) / kStoreStep * kStoreStep; };
    block = FreshSurface(round(cx), round(cy), layout);
    if (!block) return;
    if (old && old->Layout.SameAs(layout)) {  // keep what still fits
      int w = std::min(old->Width, cx), h = std::min(old->Height, cy);
      size_t bytes = size_t(DibStride(w, layout.BitCount));
      bytes = std::min<size_t>(bytes, size_t(std::min(old->Stride, block->Stride)));
      for (int y = 0; y < h; ++y) std::memcpy(block->Row(y), old->Row(y), bytes);
    }
    top.StoreBlock = block;
  }
  // The view keeps its block alive for DCs still drawing on it.
  top.Store = std::shared_ptr<gdi::TSurface>(
      new gdi::TSurface(cx, cy, layout, true, block->Bits, block->Stride),
      [block](gdi::TSurface* view) { delete view; });
  top.StoreRemade = true;
  top.StoreChanged.clear();
}

// The window's area in its top-level window's coordinates, its region
// applied.
HRGN WindowAreaInTopLocked(const TWnd& w) {
  TPoint o = InTopLocked(w, false);
  HRGN rgn = CreateRectRgn(o.X, o.Y, o.X + w.Rect.Width(), o.Y + w.Rect.Height());
  if (w.Region) {
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(shape, w.Region, nullptr, RGN_COPY);
    OffsetRgn(shape, o.X, o.Y);
    CombineRgn(rgn, rgn, shape, RGN_AND);
    DeleteObject(shape);
  }
  return rgn;
}

// Whether a window rectangle (its parent's client coordinates) can meet a
// box: false only when they are apart, so a window of many siblings costs
// region arithmetic only for those that overlap it.
bool MayMeet(const TRect& rect, const TRect& box) {
  const int left = std::min(rect.Left, rect.Right), right = std::max(rect.Left, rect.Right);
  const int top = std::min(rect.Top, rect.Bottom), bottom = std::max(rect.Top, rect.Bottom);
  return left < box.Right && box.Left < right && top < box.Bottom && box.Top < bottom;
}

// Takes from rgn the windows of a parent's children that lie over it, in
// its top-level window's coordinates (the parent's client area starts at
// origin there), from the first child up to stop.
void ExcludeChildrenLocked(HRGN rgn, const TWnd& parent, TPoint origin, HWND stop) {
  // The region's box in the parent's client coordinates, where its
  // children lie.
  TRect box;
  auto boxInParent = [&] {
    if (GetRgnBox(rgn, &box) == NULLREGION) return false;
    box = Bounds(box.Left - origin.X, box.Top - origin.Y, box.Width(), box.Height());
    return true;
  };
  if (!boxInParent()) return;
  for (HWND h : parent.Children) {
    if (h == stop) break;
    TWnd* c = FindWndLocked(h);
    if (!c || !(c->Style & WS_VISIBLE) || !MayMeet(c->Rect, box)) continue;
    HRGN cr = WindowAreaInTopLocked(*c);
    CombineRgn(rgn, rgn, cr, RGN_DIFF);
    DeleteObject(cr);
    if (!boxInParent()) return;
  }
}

// What of a window can be drawn on, in its top-level window's coordinates:
// its ancestors' client areas, less higher siblings where WS_CLIPSIBLINGS
// (or allSiblings) asks, less its children when clipChildren.
HRGN VisibleRgnLocked(const TWnd& w, bool client, bool clipChildren, bool allSiblings = false) {
  for (const TWnd* cur = &w; cur; cur = cur->Parent ? FindWndLocked(cur->Parent) : nullptr) {
    if (cur == DesktopLocked()) break;
    if (!(cur->Style & WS_VISIBLE) || !cur->Redraw) return CreateRectRgn(0, 0, 0, 0);
  }
  TPoint o = InTopLocked(w, client);
  int cx = client ? w.Client.Width() : w.Rect.Width();
  int cy = client ? w.Client.Height() : w.Rect.Height();
  HRGN rgn;
  if (w.Region) {
    rgn = CreateRectRgn(o.X, o.Y, o.X + cx, o.Y + cy);
    HRGN piece = WindowAreaInTopLocked(w);
    CombineRgn(rgn, rgn, piece, RGN_AND);
    DeleteObject(piece);
  } else {
    // Without a shape the window's area is a rectangle: the two are cut
    // as rectangles.
    auto turned = [](int l, int t, int r, int b) {
      return TRect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    };
    const TPoint wo = InTopLocked(w, false);
    const TRect a = turned(o.X, o.Y, o.X + cx, o.Y + cy);
    const TRect b = turned(wo.X, wo.Y, wo.X + w.Rect.Width(), wo.Y + w.Rect.Height());
    const TRect both{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                     std::min(a.Bottom, b.Bottom)};
    rgn = both.Left < both.Right && both.Top < both.Bottom
              ? CreateRectRgn(both.Left, both.Top, both.Right, both.Bottom)
              : CreateRectRgn(0, 0, 0, 0);
  }
  if (clipChildren) ExcludeChildrenLocked(rgn, w, InTopLocked(w, true), nullptr);
  HWND desk = DesktopLocked()->Handle;
  for (const TWnd* cur = &w; cur->Parent && cur->Parent != desk;) {
    TWnd* parent = FindWndLocked(cur->Parent);
    if (!parent) break;
    TPoint po = InTopLocked(*parent, true);
    const TRect pc = Bounds(po.X, po.Y, parent->Client.Width(), parent->Client.Height());
    // Most windows lie inside their parent's client area: only what lies
    // outside it costs a region.
    TRect box;
    if (GetRgnBox(rgn, &box) != NULLREGION && (box.Left < pc.Left || box.Top < pc.Top ||
                                               box.Right > pc.Right || box.Bottom > pc.Bottom)) {
      HRGN pcRgn = CreateRectRgn(pc.Left, pc.Top, pc.Right, pc.Bottom);
      CombineRgn(rgn, rgn, pcRgn, RGN_AND);
      DeleteObject(pcRgn);
    }
    // The siblings above it; the rest lie below.
    if ((cur->Style & WS_CLIPSIBLINGS) || allSiblings)
      ExcludeChildrenLocked(rgn, *parent, po, cur->Handle);
    cur = parent;
  }
  return rgn;
}

std::vector<TRect> ToDevice(HRGN rgn, TPoint origin) {
  std::vector<TRect> rects = gdi::RegionRects(rgn);
  for (auto& r : rects) r = TRect{r.Left - origin.X, r.Top - origin.Y, r.Right - origin.X,
                                  r.Bottom - origin.Y};
  return rects;
}

// Where the shown caret lies in a top-level window's backing store: the
// parts of it that can be seen there, and its corner (nothing when it lies
// in another top-level window).
std::vector<TRect> CaretInTopLocked(const TCaretShape& caret, const TWnd& top, TPoint& corner) {
  TWnd* w = FindWndLocked(caret.Owner);
  if (!w || TopOfLocked(w) != &top) return {};
  TPoint o = InTopLocked(*w, true);
  corner = TPoint{o.X + caret.Rect.Left, o.Y + caret.Rect.Top};
  HRGN rgn = CreateRectRgn(corner.X, corner.Y, corner.X + caret.Rect.Width(),
                           corner.Y + caret.Rect.Height());
  HRGN vis = VisibleRgnLocked(*w, true, true);
  CombineRgn(rgn, rgn, vis, RGN_AND);
  DeleteObject(vis);
  std::vector<TRect> rects = gdi::RegionRects(rgn);
  DeleteObject(rgn);
  return rects;
}

// Lays the caret over rgb32 pixels read from a backing store: `area` is
// where the pixels lie in the store, `parts` where the caret may show.
void XorCaret(const TCaretShape& caret, TPoint corner, const std::vector<TRect>& parts,
              const TRect& area, uint32_t* rgb, int stride) {
  for (const TRect& p : parts) {
    int x0 = std::max(p.Left, area.Left), x1 = std::min(p.Right, area.Right);
    int y0 = std::max(p.Top, area.Top), y1 = std::min(p.Bottom, area.Bottom);
    for (int y = y0; y < y1; ++y) {
      uint32_t* row = rgb + ptrdiff_t(y - area.Top) * stride;
      for (int x = x0; x < x1; ++x) {
        uint32_t mask = 0xFFFFFF;
        if (!caret.Pattern.empty())
          mask = caret.Pattern[size_t(y - corner.Y) * size_t(caret.Rect.Width()) + size_t(x - corner.X)];
        row[x - area.Left] ^= mask;
      }
    }
  }
}

HDC Remember(HDC dc, HWND hWnd, HWND top = nullptr, std::vector<TRect> reach = {},
             std::shared_ptr<std::atomic<bool>> drew = nullptr) {
  if (!dc) return nullptr;
  bool window = hWnd != GetDesktopWindow();
  std::lock_guard lock(gDCLock);
  DCs()[dc] = TDCUse{hWnd, top, std::move(reach), std::move(drew)};
  if (window) ++gWindowDCsOut;
  return dc;
}

// Whether the screen must be composed before it is read or drawn on.
bool ScreenStale() { return gScreenDirty || gWindowDCsOut > 0; }

TRect VirtualScreen() {
  return Bounds(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

// Redraws the screen from the desktop colour and the backing stores of the
// visible top-level windows, bottom up. Under gScreenLock.
void ComposeLocked() {
  TRect v = VirtualScreen();
  gdi::TPixelLayout layout = gdi::DisplayLayout();
  if (!gScreen || !(gScreenRect == v) || !gScreen->Layout.SameAs(layout)) {
    gScreen = FreshSurface(v.Width(), v.Height(), layout);
    gScreenRect = v;
  }
  if (!gScreen) return;
  // Cleared before the stores are read, so a change made meanwhile is
  // composed next time.
  gScreenDirty = false;
  TPoint origin{-v.Left, -v.Top};
  HDC screen = gdi::CreateSurfaceDC(gScreen, origin, {v});
  FillRect(screen, &v, GetSysColorBrush(COLOR_DESKTOP));
  struct TLayer {
    std::shared_ptr<gdi::TSurface> Store;
    TRect Rect;
    std::vector<TRect> Visible;  // screen coordinates
    std::vector<TRect> Caret;    // store coordinates
    TPoint CaretCorner;
  };
  std::vector<TLayer> layers;
  TCaretShape caret;
  bool hasCaret = ShownCaret(caret);
  {
    std::lock_guard lock(TreeLock());
    auto& order = DesktopLocked()->Children;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      TWnd* w = FindWndLocked(*it);
      if (!w || !(w->Style & WS_VISIBLE)) continue;
      EnsureStoreLocked(*w);
      if (!w->Store) continue;
      HRGN area = WindowAreaInTopLocked(*w);
      OffsetRgn(area, w->Rect.Left, w->Rect.Top);
      layers.push_back({w->Store, w->Rect, gdi::RegionRects(area), {}, {}});
      DeleteObject(area);
      if (hasCaret) layers.back().Caret = CaretInTopLocked(caret, *w, layers.back().CaretCorner);
    }
  }
  for (auto& l : layers) {
    HDC src = gdi::CreateSurfaceDC(l.Store, TPoint{}, {l.Store->Bounds()});
    gdi::SetDCSurface(screen, gScreen, origin, l.Visible);
    BitBlt(screen, l.Rect.Left, l.Rect.Top, l.Rect.Width(), l.Rect.Height(), src, 0, 0, SRCCOPY);
    DeleteDC(src);
    // The caret goes over its window before the windows above it.
    for (const TRect& part : l.Caret) {
      TRect onScreen = Bounds(part.Left + l.Rect.Left + origin.X, part.Top + l.Rect.Top + origin.Y,
                              part.Width(), part.Height());
      for (const TRect& vis : l.Visible) {
        TRect r{std::max(onScreen.Left, vis.Left + origin.X), std::max(onScreen.Top, vis.Top + origin.Y),
                std::min(onScreen.Right, vis.Right + origin.X), std::min(onScreen.Bottom, vis.Bottom + origin.Y)};
        r = TRect{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, gScreen->Width),
                  std::min(r.Bottom, gScreen->Height)};
        if (r.Right <= r.Left || r.Bottom <= r.Top) continue;
        std::vector<uint32_t> row(size_t(r.Width()));
        // Back in store coordinates, where the caret's pattern is laid.
        TRect inStore = Bounds(r.Left - l.Rect.Left - origin.X, 0, r.Width(), 1);
        for (int y = r.Top; y < r.Bottom; ++y) {
          gdi::ReadSpan(*gScreen, r.Left, y, r.Width(), row.data());
          for (auto& px : row) px = gScreen->Layout.Decode(px);
          inStore.Top = y - l.Rect.Top - origin.Y;
          inStore.Bottom = inStore.Top + 1;
          XorCaret(caret, l.CaretCorner, {part}, inStore, row.data(), r.Width());
          for (auto& px : row) px = gScreen->Layout.Encode(px);
          gdi::WriteSpan(*gScreen, r.Left, y, r.Width(), row.data());
        }
      }
    }
  }
  DeleteDC(screen);
  ApplyOverlayLocked();
}

// Whether a window without children waits for the paint of its whole client
// area already, erasing it where erase asks and its frame where frame does:
// more of its area to paint would change nothing.
bool WhollyPendingLocked(const TWnd& w, bool erase, bool frame) {
  if (!w.Update || !w.Children.empty() || (erase && !w.UpdateErase) || (frame && !w.NcUpdate))
    return false;
  TRect box;
  return GetRgnBox(w.Update, &box) == SIMPLEREGION && box.Left <= 0 && box.Top <= 0 &&
         box.Right >= w.Client.Width() && box.Bottom >= w.Client.Height();
}

// A window whose update region came to nothing has none.
void DropUpdateLocked(TWnd& w) {
  DeleteObject(w.Update);
  w.Update = nullptr;
  w.UpdateErase = false;
}

// Adds (or, with add false, removes) a client-coordinate area to the
// window's update region; nil rgn and rect: the whole client area. Windows
// without WS_CLIPCHILDREN pass what they get on to the children under it;
// with allChildren every visible descendant under it takes its part, frame
// included (what was shown, moved or uncovered).
void ChangeUpdateLocked(TWnd& w, HRGN rgn, const RECT* rect, bool add, bool erase,
                        std::vector<DWORD>& wake, bool allChildren = false) {
  TRect client{0, 0, w.Client.Width(), w.Client.Height()};
  HRGN piece;
  RECT box;
  bool empty;
  if (rgn) {
    piece = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(piece, rgn, nullptr, RGN_COPY);
    HRGN clientRgn = CreateRectRgn(client.Left, client.Top, client.Right, client.Bottom);
    CombineRgn(piece, piece, clientRgn, RGN_AND);
    DeleteObject(clientRgn);
    empty = GetRgnBox(piece, &box) == NULLREGION;
  } else {
    // A rectangle is cut to the client area as it is, turned round as a
    // region would be.
    TRect r = rect ? *rect : client;
    r = TRect{std::max(std::min(r.Left, r.Right), client.Left),
              std::max(std::min(r.Top, r.Bottom), client.Top),
              std::min(std::max(r.Left, r.Right), client.Right),
              std::min(std::max(r.Top, r.Bottom), client.Bottom)};
    empty = r.Left >= r.Right || r.Top >= r.Bottom;
    if (empty) r = TRect{0, 0, 0, 0};
    piece = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    box = r;
  }
  if (add && !empty) {
    if (!w.Update) w.Update = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(w.Update, w.Update, piece, RGN_OR);
    if (erase) w.UpdateErase = true;
    wake.push_back(w.ThreadId);
    if (allChildren || !(w.Style & WS_CLIPCHILDREN))
      for (HWND h : w.Children)
        if (TWnd* c = FindWndLocked(h); c && (c->Style & WS_VISIBLE) && MayMeet(c->Rect, box)) {
          // Windows piled on one another each wait for their whole paint
          // already when the one above them moves away.
          if (WhollyPendingLocked(*c, erase, allChildren)) {
            wake.push_back(c->ThreadId);
            continue;
          }
          // Child rectangles are in this window's client coordinates.
          HRGN mine = CreateRectRgn(c->Rect.Left, c->Rect.Top, c->Rect.Right, c->Rect.Bottom);
          CombineRgn(mine, mine, piece, RGN_AND);
          RECT part;
          if (GetRgnBox(mine, &part) != NULLREGION) {
            if (allChildren) c->NcUpdate = true;
            OffsetRgn(mine, -c->Client.Left, -c->Client.Top);
            ChangeUpdateLocked(*c, mine, nullptr, true, erase, wake, allChildren);
            if (allChildren) wake.push_back(c->ThreadId);
          }
          DeleteObject(mine);
        }
  } else if (!add && w.Update) {
    CombineRgn(w.Update, w.Update, piece, RGN_DIFF);
    if (GetRgnBox(w.Update, &box) == NULLREGION) DropUpdateLocked(w);
  }
  DeleteObject(piece);
}

void WakeAll(std::vector<DWORD>& wake) {
  std::sort(wake.begin(), wake.end());
  wake.erase(std::unique(wake.begin(), wake.end()), wake.end());
  for (DWORD t : wake) WakeThread(t);
}

bool ChangeUpdate(HWND hWnd, HRGN rgn, const RECT* rect, bool add, bool erase) {
  std::vector<DWORD> wake;
  {
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndLocked(hWnd);
    if (!w) return false;
    ChangeUpdateLocked(*w, rgn, rect, add, erase, wake);
  }
  WakeAll(wake);
  return true;
}

// Moves the pixels that land on the rectangles `to` (store coordinates)
// from (dx, dy) back, rows and spans taken in an order that never reads a
// pixel already written. False, and nothing moved, when the pixels are not
// whole bytes or a span would leave the store.
bool MoveStorePixels(const gdi::TSurface& store, const std::vector<TRect>& to, int dx, int dy) {
  if (store.Layout.BitCount % 8 != 0) return false;
  const size_t bytes = size_t(store.Layout.BitCount / 8);
  struct TSpan {
    int Y, Left, Right;
  };
  std::vector<TSpan> spans;
  for (const TRect& r : to) {
    if (r.Left < 0 || r.Top < 0 || r.Right > store.Width || r.Bottom > store.Height ||
        r.Left - dx < 0 || r.Top - dy < 0 || r.Right - dx > store.Width ||
        r.Bottom - dy > store.Height)
      return false;
    for (int y = r.Top; y < r.Bottom; ++y) spans.push_back({y, r.Left, r.Right});
  }
  // Moving down, the lowest rows go first; moving right on one row, the
  // rightmost spans.
  std::sort(spans.begin(), spans.end(), [dx, dy](const TSpan& a, const TSpan& b) {
    if (a.Y != b.Y) return dy > 0 ? a.Y > b.Y : a.Y < b.Y;
    return dx > 0 ? a.Left > b.Left : a.Left < b.Left;
  });
  for (const TSpan& span : spans)
    std::memmove(store.Row(span.Y) + size_t(span.Left) * bytes,
                 store.Row(span.Y - dy) + size_t(span.Left - dx) * bytes,
                 size_t(span.Right - span.Left) * bytes);
  return true;
}

// Moves a window's client pixels by (dx, dy) within its backing store,
// shifts its pending update region with them, and puts into `uncovered`
// (client coordinates) what must be painted anew: the strip left behind,
// and whatever took pixels that could not be moved (from outside the
// scrolled or clipping rectangle, from under a child or another window,
// or none at all while the window does not show).
void ScrollClientLocked(TWnd& w, int dx, int dy, const RECT* prcScroll, const RECT* prcClip,
                        bool scrollChildren, HRGN uncovered) {
  const TRect client{0, 0, w.Client.Width(), w.Client.Height()};
  // A step of the client's size or more moves nothing into it, whatever its
  // length; held to that, no coordinate overflows.
  dx = std::clamp(dx, -client.Width(), client.Width());
  dy = std::clamp(dy, -client.Height(), client.Height());
  HRGN clip = CreateRectRgn(client.Left, client.Top, client.Right, client.Bottom);
  if (prcClip) {
    HRGN r = CreateRectRgn(prcClip->Left, prcClip->Top, prcClip->Right, prcClip->Bottom);
    CombineRgn(clip, clip, r, RGN_AND);
    DeleteObject(r);
  }
  const TRect area = prcScroll ? *prcScroll : client;
  HRGN scrolled = CreateRectRgn(area.Left, area.Top, area.Right, area.Bottom);
  HRGN clientRgn = CreateRectRgn(client.Left, client.Top, client.Right, client.Bottom);
  CombineRgn(scrolled, scrolled, clientRgn, RGN_AND);
  DeleteObject(clientRgn);
  // What loses its pixels, and where they go.
  HRGN from = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(from, scrolled, clip, RGN_AND);
  HRGN to = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(to, scrolled, nullptr, RGN_COPY);
  OffsetRgn(to, dx, dy);
  CombineRgn(to, to, clip, RGN_AND);
  // Only pixels of this window that show move, and only onto such pixels.
  TWnd* top = TopOfLocked(&w);
  if (top) EnsureStoreLocked(*top);
  const TPoint origin = top ? InTopLocked(w, true) : TPoint{};
  HRGN vis = VisibleRgnLocked(w, true, true, true);
  OffsetRgn(vis, -origin.X, -origin.Y);
  HRGN moved = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(moved, from, vis, RGN_AND);
  OffsetRgn(moved, dx, dy);
  CombineRgn(moved, moved, clip, RGN_AND);
  CombineRgn(moved, moved, vis, RGN_AND);
  std::vector<TRect> rects = top && top->Store ? gdi::RegionRects(moved) : std::vector<TRect>{};
  for (TRect& r : rects)
    r = TRect{r.Left + origin.X, r.Top + origin.Y, r.Right + origin.X, r.Bottom + origin.Y};
  if (!rects.empty() && MoveStorePixels(*top->Store, rects, dx, dy)) {
    TRect box;
    GetRgnBox(moved, &box);
    AddStoreChangeLocked(
        *top, Bounds(box.Left + origin.X, box.Top + origin.Y, box.Width(), box.Height()));
  } else {
    SetRectRgn(moved, 0, 0, 0, 0);
  }
  CombineRgn(uncovered, from, to, RGN_OR);
  CombineRgn(uncovered, uncovered, moved, RGN_DIFF);
  // Children that stay keep their pixels; nothing of theirs is to paint.
  if (!scrollChildren)
    for (HWND h : w.Children)
      if (TWnd* c = FindWndLocked(h); c && (c->Style & WS_VISIBLE)) {
        HRGN cr = CreateRectRgn(c->Rect.Left, c->Rect.Top, c->Rect.Right, c->Rect.Bottom);
        if (c->Region) {
          HRGN shape = CreateRectRgn(0, 0, 0, 0);
          CombineRgn(shape, c->Region, nullptr, RGN_COPY);
          OffsetRgn(shape, c->Rect.Left, c->Rect.Top);
          CombineRgn(cr, cr, shape, RGN_AND);
          DeleteObject(shape);
        }
        CombineRgn(uncovered, uncovered, cr, RGN_DIFF);
        DeleteObject(cr);
      }
  // What waited to be painted moves with the pixels.
  if (w.Update) {
    HRGN shifted = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(shifted, w.Update, from, RGN_AND);
    OffsetRgn(shifted, dx, dy);
    CombineRgn(shifted, shifted, clip, RGN_AND);
    CombineRgn(w.Update, w.Update, from, RGN_DIFF);
    if (CombineRgn(w.Update, w.Update, shifted, RGN_OR) == NULLREGION) DropUpdateLocked(w);
    DeleteObject(shifted);
  }
  for (HRGN r : {clip, scrolled, from, to, vis, moved}) DeleteObject(r);
}

bool WantsPaintLocked(const TWnd& w) {
  return (w.Update || w.NcUpdate) && w.Redraw && VisibleLocked(w);
}

HWND FindPaintLocked(const TWnd& w, DWORD threadId) {
  if (w.ThreadId == threadId && WantsPaintLocked(w)) return w.Handle;
  for (HWND c : w.Children)
    if (TWnd* child = FindWndLocked(c))
      if (HWND found = FindPaintLocked(*child, threadId)) return found;
  return nullptr;
}

HBRUSH ClassBrush(HWND hWnd) {
  auto v = GetClassLongPtr(hWnd, GCLP_HBRBACKGROUND);
  if (v > 0 && v <= 31) return GetSysColorBrush(int(v - 1));  // COLOR_xxx + 1
  return reinterpret_cast<HBRUSH>(v);
}

void DrawFrame(HWND hWnd) {
  DWORD style = DWORD(GetWindowLongPtr(hWnd, GWL_STYLE));
  DWORD exStyle = DWORD(GetWindowLongPtr(hWnd, GWL_EXSTYLE));
  TRect f = FrameInsets(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle);
  if (f == TRect{} && !(style & (WS_VSCROLL | WS_HSCROLL))) return;
  HDC dc = GetWindowDC(hWnd);
  RECT wr;
  GetWindowRect(hWnd, &wr);
  RECT all = Bounds(0, 0, wr.Width(), wr.Height());
  RECT client{f.Left, f.Top, all.Right - f.Right, all.Bottom - f.Bottom};
  TRect inner = FrameInsets(style, exStyle);  // the client area proper, scroll bars outside
  ExcludeClipRect(dc, inner.Left, all.Top + inner.Top, all.Right - inner.Right, all.Bottom - inner.Bottom);
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  if (style & WS_BORDER) FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  if ((style & WS_CAPTION) == WS_CAPTION) {
    bool thick = style & WS_THICKFRAME;
    int fx = GetSystemMetrics(thick ? SM_CXFRAME : SM_CXDLGFRAME);
    int fy = GetSystemMetrics(thick ? SM_CYFRAME : SM_CYDLGFRAME);
    int ch = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    RECT cap{fx, fy, all.Right - fx, fy + ch - 1};
    bool active;
    {
      std::lock_guard lock(TreeLock());
      TWnd* w = FindWndLocked(hWnd);
      active = w && w->NcActive;
    }
    FillRect(dc, &cap, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    if (style & WS_SYSMENU) {
      int bw = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CXSMSIZE : SM_CXSIZE);
      RECT close{cap.Right - bw, cap.Top + 2, cap.Right - 2, cap.Bottom - 2};
      DrawFrameControl(dc, &close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
      cap.Right = close.Left;
    }
    char text[256];
    int n = GetWindowText(hWnd, text, int(sizeof text));
    if (n > 0) {
      HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      cap.Left += 2;
      DrawText(dc, text, n, &cap, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
      SelectObject(dc, oldFont);
    }
  }
  if (exStyle & WS_EX_CLIENTEDGE) {
    int e = GetSystemMetrics(SM_CXEDGE);
    RECT edgeRect{client.Left - e, client.Top - e, client.Right + e, client.Bottom + e};
    FrameRect(dc, &edgeRect, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  DrawWindowScrollBars(hWnd, dc);
  ReleaseDC(hWnd, dc);
}

}  // namespace

HWND FindPaintWindow(DWORD threadId, HWND filter) {
  std::lock_guard lock(TreeLock());
  TWnd* root = filter ? FindWndLocked(filter) : DesktopLocked();
  if (!root) return nullptr;
  if (!filter) {
    for (HWND h : root->Children)
      if (TWnd* w = FindWndLocked(h))
        if (HWND found = FindPaintLocked(*w, threadId)) return found;
    return nullptr;
  }
  return FindPaintLocked(*root, threadId);
}

void ScreenChanged() {
  gScreenDirty = true;
  ++gStoreGeneration;
}

bool ScreenOverlay(TRect& screen, std::vector<uint32_t>& rgb, std::vector<uint8_t>& cover) {
  std::lock_guard lock(gScreenLock);
  if (!gOverlayShown) return false;
  if (ScreenStale() || !gScreen) ComposeLocked();
  if (!gScreen || !gOverlayShown) return false;
  const size_t w = size_t(gScreen->Width);
  const size_t h = size_t(gScreen->Height);
  if (gOverlay.size() != w * h) return false;
  screen = gScreenRect;
  rgb.resize(w * h);
  cover.resize(w * h);
  for (size_t y = 0; y < h; ++y) {
    uint32_t* row = rgb.data() + y * w;
    gdi::ReadSpan(*gScreen, 0, int(y), int(w), row);
    const uint32_t* over = gOverlay.data() + y * w;
    uint8_t* covered = cover.data() + y * w;
    for (size_t x = 0; x < w; ++x) {
      row[x] = gScreen->Layout.Decode(row[x]);
      covered[x] = over[x] != 0;
    }
  }
  return true;
}

uint64_t StoreGeneration() { return gStoreGeneration; }

bool WindowDCsOut() { return gWindowDCsOut > 0; }

bool CapturePixels(HWND hWnd, int& width, int& height, std::vector<uint32_t>& rgb) {
  std::shared_ptr<gdi::TSurface> src;
  TRect area;
  TCaretShape caret;
  std::vector<TRect> caretParts;
  TPoint caretCorner;
  if (!hWnd || hWnd == GetDesktopWindow()) {
    std::lock_guard lock(gScreenLock);
    if (ScreenStale() || !gScreen) ComposeLocked();
    if (!gScreen) return false;
    src = gScreen;
    area = src->Bounds();
  } else {
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndLocked(hWnd);
    if (!w) return false;
    TWnd* top = TopOfLocked(w);
    EnsureStoreLocked(*top);
    if (!top->Store) return false;
    src = top->Store;
    TPoint o = InTopLocked(*w, false);
    area = Bounds(o.X, o.Y, w->Rect.Width(), w->Rect.Height());
    if (ShownCaret(caret)) caretParts = CaretInTopLocked(caret, *top, caretCorner);
  }
  width = area.Width();
  height = area.Height();
  rgb.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
  std::vector<uint32_t> row(size_t(std::max(width, 0)));
  for (int y = 0; y < height; ++y) {
    int sy = area.Top + y;
    if (sy < 0 || sy >= src->Height) continue;
    int x0 = std::max(area.Left, 0), x1 = std::min(area.Right, src->Width);
    if (x1 <= x0) continue;
    gdi::ReadSpan(*src, x0, sy, x1 - x0, row.data());
    for (int x = x0; x < x1; ++x)
      rgb[size_t(y) * size_t(width) + size_t(x - area.Left)] = src->Layout.Decode(row[size_t(x - x0)]);
  }
  if (!caretParts.empty()) XorCaret(caret, caretCorner, caretParts, area, rgb.data(), width);
  return true;
}

void CaretAreaChanged(HWND owner, const TRect& rect) {
  {
    std::lock_guard lock(TreeLock());
    if (TWnd* w = FindWndLocked(owner))
      if (TWnd* top = TopOfLocked(w)) {
        TPoint o = InTopLocked(*w, true);
        AddStoreChangeLocked(*top, Bounds(o.X + rect.Left, o.Y + rect.Top, rect.Width(), rect.Height()));
      }
  }
  ScreenChanged();
}

bool TakeStoreChanges(HWND top, std::vector<TRect>& rects, bool& whole) {
  rects.clear();
  whole = false;
  {
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndLocked(top);
    if (!w) return false;
    whole = w->StoreRemade;
    rects.swap(w->StoreChanged);
    w->StoreRemade = false;
  }
  {
    std::lock_guard lock(gDCLock);
    for (const auto& [dc, use] : DCs())
      if (use.Top == top) rects.insert(rects.end(), use.Reach.begin(), use.Reach.end());
  }
  return whole || !rects.empty();
}

bool ReadStore(HWND top, const TRect& r, uint32_t* out, int stride) {
  TCaretShape caret;
  bool hasCaret = ShownCaret(caret);
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(top);
  if (!w || !w->Store) return false;
  const gdi::TSurface& store = *w->Store;
  if (r.Left < 0 || r.Top < 0 || r.Right > store.Width || r.Bottom > store.Height ||
      r.Right <= r.Left || r.Bottom <= r.Top)
    return false;
  // The usual display layout holds rgb32 already (the top byte unused).
  const gdi::TPixelLayout& l = store.Layout;
  const bool rgb32 = l.BitCount == 32 && l.Red.Mask == 0xFF0000 && l.Green.Mask == 0xFF00 &&
                     l.Blue.Mask == 0xFF;
  // The rectangle's sides held apart from it: the rows written could be
  // where it lies, for all the compiler knows, and it would read them
  // again at every pixel.
  const int left = r.Left, width = r.Width();
  for (int y = r.Top; y < r.Bottom; ++y) {
    uint32_t* row = out + ptrdiff_t(y - r.Top) * stride;
    if (rgb32) {
      // Read and cleared in one pass: this is every pixel a desktop shows.
      const uint8_t* in = store.Row(y) + 4 * ptrdiff_t(left);
      for (int x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, in + 4 * ptrdiff_t(x), 4);
        row[x] = pixel & 0xFFFFFF;
      }
    } else {
      gdi::ReadSpan(store, left, y, width, row);
      for (int x = 0; x < width; ++x) row[x] = l.Decode(row[x]);
    }
  }
  if (hasCaret) {
    TPoint corner;
    std::vector<TRect> parts = CaretInTopLocked(caret, *w, corner);
    if (!parts.empty()) XorCaret(caret, corner, parts, r, out, stride);
  }
  return true;
}

void WindowMoved(HWND hWnd, const TRect& oldRect, const TRect& oldClient, UINT flags) {
  ScreenChanged();
  std::vector<DWORD> wake;
  {
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndLocked(hWnd);
    if (!w) return;
    if (TWnd* top = TopOfLocked(w)) EnsureStoreLocked(*top);
    if (flags & SWP_NOREDRAW) return;
    bool shown = flags & SWP_SHOWWINDOW, hidden = flags & SWP_HIDEWINDOW;
    bool moved = !(flags & SWP_NOMOVE), sized = !(flags & SWP_NOSIZE);
    bool child = w->Parent != DesktopLocked()->Handle;
    if (flags & SWP_FRAMECHANGED) w->NcUpdate = true;
    UINT cs = w->Class ? w->Class->Style : 0;
    bool widthChanged = oldClient.Width() != w->Client.Width();
    bool heightChanged = oldClient.Height() != w->Client.Height();
    // What became visible is painted again, the window's descendants in it
    // too, whatever their clipping: their pixels there are stale or none.
    if (shown || (child && moved) || (flags & SWP_FRAMECHANGED) ||
        (widthChanged && (cs & CS_HREDRAW)) || (heightChanged && (cs & CS_VREDRAW))) {
      w->NcUpdate = true;
      ChangeUpdateLocked(*w, nullptr, nullptr, true, true, wake, true);
      wake.push_back(w->ThreadId);
    } else if (sized) {
      // Only what the larger client area newly shows.
      w->NcUpdate = true;
      HRGN grown = CreateRectRgn(0, 0, w->Client.Width(), w->Client.Height());
      HRGN before = CreateRectRgn(0, 0, oldClient.Width(), oldClient.Height());
      CombineRgn(grown, grown, before, RGN_DIFF);
      ChangeUpdateLocked(*w, grown, nullptr, true, true, wake, true);
      wake.push_back(w->ThreadId);
      DeleteObject(grown);
      DeleteObject(before);
    }
    if (child && (hidden || moved || sized))
      if (TWnd* p = FindWndLocked(w->Parent)) {
        // The parent, and whatever else lies there, shows again where the
        // child was.
        HRGN uncovered = CreateRectRgn(oldRect.Left, oldRect.Top, oldRect.Right, oldRect.Bottom);
        if (!hidden) {
          HRGN now = CreateRectRgn(w->Rect.Left, w->Rect.Top, w->Rect.Right, w->Rect.Bottom);
          CombineRgn(uncovered, uncovered, now, RGN_DIFF);
          DeleteObject(now);
        }
        ChangeUpdateLocked(*p, uncovered, nullptr, true, true, wake, true);
        DeleteObject(uncovered);
      }
  }
  WakeAll(wake);
}

LRESULT DefWindowProcMore(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      if (!wParam) {
        PAINTSTRUCT ps;
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
      }
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = ClassBrush(hWnd);
      if (!brush || !wParam) return 0;
      RECT r;
      GetClientRect(hWnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_NCPAINT:
      DrawFrame(hWnd);
      return 0;
    case WM_SETREDRAW: {
      std::lock_guard lock(TreeLock());
      if (TWnd* w = FindWndLocked(hWnd)) w->Redraw = wParam != 0;
      ScreenChanged();
      return 0;
    }
    case WM_PRINT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      if ((lParam & PRF_CHECKVISIBLE) && !IsWindowVisible(hWnd)) return 0;
      if (lParam & PRF_ERASEBKGND) SendMessage(hWnd, WM_ERASEBKGND, wParam, 0);
      if (lParam & PRF_CLIENT) SendMessage(hWnd, WM_PRINTCLIENT, wParam, lParam);
      if (lParam & PRF_CHILDREN) {
        std::vector<HWND> children;
        for (HWND c = GetWindow(hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
          children.insert(children.begin(), c);  // bottom first
        for (HWND c : children) {
          if (!(GetWindowLongPtr(c, GWL_STYLE) & WS_VISIBLE)) continue;
          POINT o{0, 0};
          MapWindowPoints(c, hWnd, &o, 1);
          RECT cr;
          GetClientRect(c, &cr);
          int saved = SaveDC(dc);
          OffsetViewportOrgEx(dc, o.X, o.Y, nullptr);
          IntersectClipRect(dc, 0, 0, cr.Right, cr.Bottom);
          SendMessage(c, WM_PRINT, wParam, lParam & ~PRF_NONCLIENT);
          RestoreDC(dc, saved);
        }
      }
      return 0;
    }
  }
  return DefWindowProcNonClient(hWnd, msg, wParam, lParam);
}

}  // namespace plat::user

namespace plat {

using namespace user;

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  return ChangeUpdate(hWnd, nullptr, lpRect, true, bErase);
}
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  if (!hRgn) return InvalidateRect(hWnd, nullptr, bErase);
  return ChangeUpdate(hWnd, hRgn, nullptr, true, bErase);
}
BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
  return ChangeUpdate(hWnd, nullptr, lpRect, false, false);
}
BOOL ValidateRgn(HWND hWnd, HRGN hRgn) {
  if (!hRgn) return ValidateRect(hWnd, nullptr);
  return ChangeUpdate(hWnd, hRgn, nullptr, false, false);
}

BOOL GetUpdateRect(HWND hWnd, RECT* lpRect, BOOL bErase) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w || !w->Update) {
    if (lpRect) *lpRect = TRect{};
    return FALSE;
  }
  RECT box;
  GetRgnBox(w->Update, &box);
  if (lpRect) *lpRect = box;
  return TRUE;
}

int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w) return ERROR;
  if (!w->Update) {
    SetRectRgn(hRgn, 0, 0, 0, 0);
    return NULLREGION;
  }
  return CombineRgn(hRgn, w->Update, nullptr, RGN_COPY);
}

BOOL UpdateWindow(HWND hWnd) {
  bool needs;
  {
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndLocked(hWnd);
    if (!w) return FALSE;
    needs = WantsPaintLocked(*w);
  }
  if (needs) SendMessage(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps) {
  PWnd w = FindWnd(hWnd);
  if (!w || !ps) return nullptr;
  HRGN update;
  bool erase, nc;
  {
    std::lock_guard lock(TreeLock());
    update = w->Update ? w->Update : CreateRectRgn(0, 0, 0, 0);
    w->Update = nullptr;
    erase = w->UpdateErase;
    w->UpdateErase = false;
    nc = w->NcUpdate;
    w->NcUpdate = false;
  }
  if (nc) SendMessage(hWnd, WM_NCPAINT, 1, 0);
  *ps = PAINTSTRUCT{};
  GetRgnBox(update, &ps->rcPaint);
  ps->hdc = GetDCEx(hWnd, update, DCX_INTERSECTRGN);
  DeleteObject(update);
  if (erase) ps->fErase = SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) == 0;
  return ps->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  ReleaseDC(hWnd, ps->hdc);
  return TRUE;
}

HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags) {
  if (!hWnd || hWnd == GetDesktopWindow()) {
    // The screen is composed only when something is drawn on it or read
    // from it: taken for its capabilities or to measure text, the DC costs
    // nothing.
    auto drew = std::make_shared<std::atomic<bool>>(false);
    HDC dc = gdi::CreateDeferredSurfaceDC([drew] {
      std::lock_guard lock(gScreenLock);
      if (ScreenStale() || !gScreen) ComposeLocked();
      drew->store(true);
      if (!gScreen) return gdi::TSurfaceSite{};
      TRect v = gScreenRect;
      return gdi::TSurfaceSite{gScreen, TPoint{-v.Left, -v.Top}, {v}};
    });
    return Remember(dc, GetDesktopWindow(), nullptr, {}, std::move(drew));
  }
  std::shared_ptr<gdi::TSurface> store;
  TPoint origin;
  std::vector<TRect> rects;
  HWND topHandle = nullptr;
  {
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndLocked(hWnd);
    if (!w) return nullptr;
    TWnd* top = TopOfLocked(w);
    EnsureStoreLocked(*top);
    store = top->Store;
    topHandle = top->Handle;
    bool window = flags & DCX_WINDOW;
    bool clipChildren = (flags & DCX_CLIPCHILDREN) || (w->Style & WS_CLIPCHILDREN);
    HRGN vis = VisibleRgnLocked(*w, !window, clipChildren);
    origin = InTopLocked(*w, !window);
    if (hrgnClip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
      HRGN clip = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(clip, hrgnClip, nullptr, RGN_COPY);
      OffsetRgn(clip, origin.X, origin.Y);
      CombineRgn(vis, vis, clip, (flags & DCX_INTERSECTRGN) ? RGN_AND : RGN_DIFF);
      DeleteObject(clip);
    }
    rects = ToDevice(vis, origin);
    DeleteObject(vis);
  }
  if (!store) {  // nothing to draw on yet: a DC that draws nowhere
    store = gdi::TSurface::Create(1, 1, gdi::DisplayLayout(), true);
    rects.clear();
  }
  std::vector<TRect> reach;
  for (const TRect& r : rects)
    reach.push_back(TRect{r.Left + origin.X, r.Top + origin.Y, r.Right + origin.X, r.Bottom + origin.Y});
  HDC dc = gdi::CreateSurfaceDC(store, origin, rects);
  return Remember(dc, hWnd, topHandle, std::move(reach));
}

HDC GetDC(HWND hWnd) { return GetDCEx(hWnd, nullptr, 0); }
HDC GetWindowDC(HWND hWnd) { return GetDCEx(hWnd, nullptr, DCX_WINDOW); }

int ReleaseDC(HWND hWnd, HDC hDC) {
  HWND desk = GetDesktopWindow();
  bool window;
  TDCUse use;
  {
    std::lock_guard lock(gDCLock);
    auto it = DCs().find(hDC);
    if (it == DCs().end()) return 0;
    window = it->second.Wnd != desk;
    use = std::move(it->second);
    DCs().erase(it);
  }
  DeleteDC(hDC);
  if (use.Top && !use.Reach.empty()) {
    // What it could draw on is shown again.
    std::lock_guard lock(TreeLock());
    if (TWnd* top = FindWndLocked(use.Top))
      for (const TRect& r : use.Reach) AddStoreChangeLocked(*top, r);
  }
  // What was drawn on a window's DC shows on the next composed screen; the
  // screen's own DC drew on the screen itself.
  if (window) {
    ScreenChanged();
    --gWindowDCsOut;
  } else if (use.Drew && *use.Drew) {
    std::lock_guard lock(gScreenLock);
    TakeOverlayLocked();
  }
  return 1;
}

HWND WindowFromDC(HDC hDC) {
  std::lock_guard lock(gDCLock);
  auto it = DCs().find(hDC);
  return it == DCs().end() ? nullptr : it->second.Wnd;
}

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  if (!hWnd) hWnd = GetDesktopWindow();
  if (!IsWindow(hWnd)) return FALSE;
  if (flags & RDW_INVALIDATE) {
    if (hrgnUpdate) ChangeUpdate(hWnd, hrgnUpdate, nullptr, true, flags & RDW_ERASE);
    else ChangeUpdate(hWnd, nullptr, lprcUpdate, true, flags & RDW_ERASE);
    std::lock_guard lock(TreeLock());
    if (TWnd* w = FindWndLocked(hWnd)) {
      if (flags & RDW_FRAME) w->NcUpdate = true;
      if (flags & RDW_NOERASE) w->UpdateErase = false;
    }
  } else if (flags & RDW_VALIDATE) {
    if (hrgnUpdate) ChangeUpdate(hWnd, hrgnUpdate, nullptr, false, false);
    else ChangeUpdate(hWnd, nullptr, lprcUpdate, false, false);
    std::lock_guard lock(TreeLock());
    if (TWnd* w = FindWndLocked(hWnd); w && (flags & RDW_NOFRAME)) w->NcUpdate = false;
  }
  if (flags & RDW_ALLCHILDREN) {
    for (HWND c = GetWindow(hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      // The children take the part of the area that falls on them.
      RECT part;
      RECT* partPtr = nullptr;
      if (lprcUpdate) {
        POINT o{0, 0};
        MapWindowPoints(c, hWnd, &o, 1);
        part = TRect{lprcUpdate->Left - o.X, lprcUpdate->Top - o.Y, lprcUpdate->Right - o.X,
                     lprcUpdate->Bottom - o.Y};
        partPtr = &part;
      }
      RedrawWindow(c, partPtr, nullptr, flags & ~(RDW_UPDATENOW | RDW_ERASENOW));
    }
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    UpdateWindow(hWnd);
    if (flags & RDW_ALLCHILDREN) {
      std::vector<HWND> all;
      EnumChildWindows(hWnd, [](HWND h, LPARAM l) {
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
        return TRUE;
      }, reinterpret_cast<LPARAM>(&all));
      for (HWND h : all) UpdateWindow(h);
    }
  }
  return TRUE;
}

int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip,
                   HRGN hrgnUpdate, RECT* prcUpdate, UINT flags) {
  auto saturated = [](int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); };
  HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
  std::vector<DWORD> wake;
  std::vector<std::pair<HWND, TPoint>> children;
  {
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndOrFailLocked(hWnd);
    if (!w) {
      DeleteObject(uncovered);
      return ERROR;
    }
    const bool scrollChildren = flags & SW_SCROLLCHILDREN;
    ScrollClientLocked(*w, dx, dy, prcScroll, prcClip, scrollChildren, uncovered);
    if (flags & SW_INVALIDATE)
      ChangeUpdateLocked(*w, uncovered, nullptr, true, flags & SW_ERASE, wake);
    if (scrollChildren) {
      const TRect area =
          prcScroll ? *prcScroll : TRect{0, 0, w->Client.Width(), w->Client.Height()};
      for (HWND h : w->Children)
        if (TWnd* c = FindWndLocked(h); c && MayMeet(c->Rect, area))
          children.emplace_back(h, TPoint{saturated(int64_t(c->Rect.Left) + dx),
                                          saturated(int64_t(c->Rect.Top) + dy)});
    }
  }
  // Moved children paint themselves and what they uncover anew.
  for (const auto& [child, to] : children)
    SetWindowPos(child, nullptr, to.X, to.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  WakeAll(wake);
  ScreenChanged();
  RECT box;
  const int kind = GetRgnBox(uncovered, &box);
  if (prcUpdate) *prcUpdate = box;
  if (hrgnUpdate) CombineRgn(hrgnUpdate, uncovered, nullptr, RGN_COPY);
  DeleteObject(uncovered);
  return kind;
}

}  // namespace plat
