// The HEADER window class.
#include "platform/controls/header.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/imagelist.h"
#include "platform/controls/internal/control_util.h"
#include "platform/rtl/utf8.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"

namespace plat::controls {

namespace {

// The grab zone is narrowed further for thin sections in HitTest, so a divider cannot swallow a
// small column.
constexpr int kDividerGrip = 4;  // pixels on each side of a divider that grab it
constexpr int kTextMargin = 6;
constexpr int kArrowSize = 4;

// One column of the header. Width is clamped to at least 0 on insert and set, and Image is drawn
// only when Format has HDF_IMAGE.
struct TSection {
  std::string Text;
  int Width = 0;
  int Format = HDF_LEFT | HDF_STRING;
  LPARAM Param = 0;
  int Image = 0;
};

// Per-window state of a header. Sections are kept left to right with no stored positions: every x
// is derived by summing widths, so Left is linear in the index.
class THeader {
 public:
  explicit THeader(HWND hwnd) : FHandle(hwnd) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)); }
  int Count() const { return int(FItems.size()); }
  bool Valid(intptr_t i) const { return i >= 0 && i < intptr_t(FItems.size()); }
  // Sum of the widths before section i; with widths 50, 0 and 30, Left(2) is 50.
  int Left(int i) const {
    int x = 0;
    for (int k = 0; k < i; ++k) x += FItems[size_t(k)].Width;
    return x;
  }
  // Spans the full client height; the caller must pass a valid index.
  RECT ItemRect(int i) const {
    RECT client;
    GetClientRect(FHandle, &client);
    int x = Left(i);
    return RECT{x, 0, x + FItems[size_t(i)].Width, client.Bottom};
  }
  int Height() const;
  UINT HitTest(POINT pt, int& item) const;
  LRESULT Notify(UINT code, int item, HDITEM* values, int button = 0);
  LRESULT Insert(intptr_t index, const HDITEM* item);
  LRESULT SetItem(intptr_t index, const HDITEM* item);
  LRESULT GetItem(intptr_t index, HDITEM* item) const;
  void Paint(HDC dc);
  void DrawSection(HDC dc, int i);
  void TrackTo(int x, bool end);

  HWND FHandle;
  HFONT FFont = nullptr;
  std::vector<TSection> FItems;
  // The image list handle, kept as given; the old one is handed back on replace and never
  // destroyed here.
  LPARAM FImages = 0;
  int FPressed = -1;        // the section held down with the mouse
  bool FPressedIn = false;  // the pointer is still over it
  int FTracking = -1;       // the section whose divider is dragged
  int FTrackOffset = 0;     // pointer x minus the divider's x at the press
  // Last width computed during a drag, reported to the parent if the capture is lost.
  int FTrackWidth = 0;
};

int THeader::Height() const {
  TEXTMETRIC tm = ControlFontMetrics(FHandle, FFont);
  // Font height plus 6 pixels of padding; HDM_LAYOUT uses it as the bar's height.
  return int(tm.tmHeight) + 6;
}

// Which section (and whether its divider) lies under a client point.
UINT THeader::HitTest(POINT pt, int& item) const {
  item = -1;
  RECT client;
  GetClientRect(FHandle, &client);
  UINT flags = 0;
  // Outside flags combine (above and left both set) and return before any section test, so item
  // stays -1.
  if (pt.Y < 0) flags |= HHT_ABOVE;
  if (pt.Y >= client.Bottom) flags |= HHT_BELOW;
  if (pt.X < 0) flags |= HHT_TOLEFT;
  if (pt.X >= client.Right) flags |= HHT_TORIGHT;
  if (flags) return flags;
  // A divider wins over the section it bounds; the last one with a width of
  // zero still grabs so a hidden column can be pulled open.
  int x = 0;
  for (int i = 0; i < Count(); ++i) {
    x += FItems[size_t(i)].Width;
    int next = i + 1 < Count() ? FItems[size_t(i + 1)].Width : kDividerGrip;
    // Each divider grabs up to kDividerGrip pixels on each side, limited to half its own width on
    // the left and to the next width on the right, but never below 1. With widths 50 and 30 the
    // divider at 50 grabs x from 46 to 53; the last divider always gets the full grip on its
    // right.
    if (pt.X >= x - std::min(kDividerGrip, std::max(1, FItems[size_t(i)].Width / 2)) &&
        pt.X < x + std::min(kDividerGrip, std::max(1, next))) {
      // Zero-width sections in a row: the last of them is the one to open.
      int k = i;
      while (k + 1 < Count() && FItems[size_t(k + 1)].Width == 0 && pt.X >= x) ++k;
      item = k;
      return HHT_ONDIVIDER;
    }
  }
  x = 0;
  for (int i = 0; i < Count(); ++i) {
    int w = FItems[size_t(i)].Width;
    if (pt.X >= x && pt.X < x + w) {
      item = i;
      return HHT_ONHEADER;
    }
    x += w;
  }
  // A point right of the last section and beyond its grip, but still inside the client.
  return HHT_NOWHERE;
}

// Returns the parent's answer to the notification; for the changing and track codes a nonzero
// answer vetoes the step.
LRESULT THeader::Notify(UINT code, int item, HDITEM* values, int button) {
  NMHEADER nm{};
  nm.iItem = item;
  nm.iButton = button;
  nm.pitem = values;
  return NotifyParent(FHandle, &nm.hdr, code);
}

LRESULT THeader::Insert(intptr_t index, const HDITEM* item) {
  if (!item || index < 0) return -1;
  // A negative index fails with -1; one past the end appends. The result is the index actually
  // used.
  index = std::min<intptr_t>(index, Count());
  TSection s;
  if (item->mask & HDI_TEXT) s.Text = Utf8Sanitize(item->pszText ? item->pszText : "");
  if (item->mask & HDI_WIDTH) s.Width = std::max(0, item->cxy);
  if (item->mask & HDI_FORMAT) s.Format = item->fmt;
  if (item->mask & HDI_LPARAM) s.Param = item->lParam;
  if (item->mask & HDI_IMAGE) s.Image = item->iImage;
  FItems.insert(FItems.begin() + index, std::move(s));
  // Keeps FPressed on the same section when one is inserted before or at it.
  if (FPressed >= index) ++FPressed;
  InvalidateRect(FHandle, nullptr, TRUE);
  return LRESULT(index);
}

LRESULT THeader::SetItem(intptr_t index, const HDITEM* item) {
  if (!item || !Valid(index)) return FALSE;
  // The parent is shown a copy, but the fields applied below come from the caller's item.
  HDITEM values = *item;
  if (Notify(HDN_ITEMCHANGING, int(index), &values)) return FALSE;
  // Checked again because the parent may have deleted sections while handling the notification.
  if (!Valid(index)) return FALSE;
  TSection& s = FItems[size_t(index)];
  if (item->mask & HDI_TEXT) s.Text = Utf8Sanitize(item->pszText ? item->pszText : "");
  if (item->mask & HDI_WIDTH) s.Width = std::max(0, item->cxy);
  if (item->mask & HDI_FORMAT) s.Format = item->fmt;
  if (item->mask & HDI_LPARAM) s.Param = item->lParam;
  if (item->mask & HDI_IMAGE) s.Image = item->iImage;
  InvalidateRect(FHandle, nullptr, TRUE);
  Notify(HDN_ITEMCHANGED, int(index), &values);
  return TRUE;
}

LRESULT THeader::GetItem(intptr_t index, HDITEM* item) const {
  if (!item || !Valid(index)) return FALSE;
  const TSection& s = FItems[size_t(index)];
  if (item->mask & HDI_TEXT) CopyTextOut(s.Text, item->pszText, item->cchTextMax);
  if (item->mask & HDI_WIDTH) item->cxy = s.Width;
  if (item->mask & HDI_FORMAT) item->fmt = s.Format;
  if (item->mask & HDI_LPARAM) item->lParam = s.Param;
  if (item->mask & HDI_IMAGE) item->iImage = s.Image;
  // The order reported is simply the section's current position.
  if (item->mask & HDI_ORDER) item->iOrder = int(index);
  return TRUE;
}

void THeader::DrawSection(HDC dc, int i) {
  const TSection& s = FItems[size_t(i)];
  RECT r = ItemRect(i);
  bool pressed = i == FPressed && FPressedIn;
  // Owner-drawn sections are painted entirely by the parent through WM_DRAWITEM; nothing else is
  // drawn for them here.
  if (s.Format & HDF_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_HEADER;
    dis.CtlID = UINT(ControlId(FHandle));
    dis.itemID = UINT(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = pressed ? UINT(ODS_SELECTED) : 0U;
    dis.hwndItem = FHandle;
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = ULONG_PTR(s.Param);
    if (HWND parent = GetParent(FHandle))
      SendMessage(parent, WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
    return;
  }
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT edge = r;
  if (pressed)
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
  else
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT | BF_SOFT);
  RECT text{r.Left + kTextMargin, r.Top, r.Right - kTextMargin, r.Bottom};
  // A pressed section's text moves one pixel down and right to look pushed in.
  if (pressed) text = RECT{text.Left + 1, text.Top + 1, text.Right + 1, text.Bottom + 1};
  bool arrow = s.Format & (HDF_SORTUP | HDF_SORTDOWN);
  // Reserves 3 * kArrowSize = 12 pixels on the right for the sort triangle.
  if (arrow) text.Right -= 3 * kArrowSize;
  int imageW = 0, imageH = 0;
  auto* images = reinterpret_cast<HIMAGELIST>(FImages);
  if ((s.Format & HDF_IMAGE) && images && s.Image >= 0 &&
      ImageList_GetIconSize(images, &imageW, &imageH)) {
    // The section's image before its text.
    ImageList_Draw(images, s.Image, dc, text.Left, (text.Top + text.Bottom - imageH) / 2,
                   ILD_TRANSPARENT);
    // The text then starts after the image plus one margin.
    text.Left += imageW + kTextMargin;
  }
  UINT justify = (s.Format & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                 : (s.Format & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                              : DT_LEFT;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawText(dc, s.Text.c_str(), int(s.Text.size()), &text,
           justify | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (arrow && text.Right > text.Left) {
    // A small triangle after the text: point up for ascending.
    int cx = text.Right + kArrowSize + kArrowSize / 2, cy = (r.Top + r.Bottom) / 2;
    bool up = s.Format & HDF_SORTUP;
    POINT tri[3] = {{cx - kArrowSize, up ? cy + kArrowSize / 2 : cy - kArrowSize / 2},
                    {cx + kArrowSize, up ? cy + kArrowSize / 2 : cy - kArrowSize / 2},
                    {cx, up ? cy - kArrowSize / 2 - 1 : cy + kArrowSize / 2 + 1}};
    HBRUSH br = GetSysColorBrush(COLOR_BTNSHADOW);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    TSelectGuard b(dc, br), p(dc, pen);
    Polygon(dc, tri, 3);
    // The pen is deselected before it is deleted, since a pen still selected into a DC should not
    // be deleted.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

void THeader::Paint(HDC dc) {
  RECT client;
  GetClientRect(FHandle, &client);
  // Saving and restoring the DC undoes whatever owner-draw handlers change in it.
  int saved = SaveDC(dc);
  TSelectGuard font(dc, EffectiveFont(FFont));
  int right = 0;
  // Drawing stops once sections pass the client's right edge; zero-width sections are skipped but
  // still counted.
  for (int i = 0; i < Count() && right < client.Right; ++i) {
    if (FItems[size_t(i)].Width > 0) DrawSection(dc, i);
    // An owner-draw parent may destroy the header during WM_DRAWITEM, so painting stops touching
    // it at once.
    if (!IsWindow(FHandle)) break;
    right += FItems[size_t(i)].Width;
  }
  // The space right of the last section is plain face: framed, a narrow
  // rest would read as a stray button.
  if (IsWindow(FHandle) && right < client.Right) {
    RECT rest{right, 0, client.Right, client.Bottom};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
  }
  RestoreDC(dc, saved);
}

// Moves the tracked divider to pointer x; at the end, the width is set
// through HDM_SETITEM so the parent sees the change as any other.
void THeader::TrackTo(int x, bool end) {
  if (!Valid(FTracking)) return;
  int item = FTracking;
  HDITEM values;
  values.mask = HDI_WIDTH;
  // The offset keeps the divider under the spot first grabbed. With Left 100, width 50 and a press
  // at 152, the offset is 2; moving to 182 gives a width of 80. The result is clamped at 0.
  values.cxy = std::max(0, x - FTrackOffset - Left(item));
  FTrackWidth = values.cxy;
  if (end) {
    // Cleared before ReleaseCapture so the WM_CAPTURECHANGED it sends does not send HDN_ENDTRACK a
    // second time.
    FTracking = -1;
    if (GetCapture() == FHandle) ReleaseCapture();
    // A nonzero answer to HDN_ENDTRACK leaves the width unchanged.
    if (Notify(HDN_ENDTRACK, item, &values) || !IsWindow(FHandle)) return;
    SetItem(item, &values);
    return;
  }
  if (Notify(HDN_TRACK, item, &values)) {
    // The parent stops the drag.
    FTracking = -1;
    if (GetCapture() == FHandle) ReleaseCapture();
    return;
  }
  // With HDS_FULLDRAG the column resizes live; otherwise it only changes at the end of the drag.
  if (IsWindow(FHandle) && (Style() & HDS_FULLDRAG)) SetItem(item, &values);
}

LRESULT THeader::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = FHandle;
  switch (msg) {
    case WM_ERASEBKGND:
      // Paint covers the whole client, so erasing first would only flicker.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      PaintInto(h, wParam, [this](HDC dc) { Paint(dc); });
      return 0;
    case WM_SETFONT:
      FFont = reinterpret_cast<HFONT>(wParam);
      // The low word of lParam asks for a redraw.
      if (LOWORD(uint32_t(lParam))) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FFont);
    case WM_SETCURSOR: {
      POINT pt;
      GetCursorPos(&pt);
      ScreenToClient(h, &pt);
      int item = -1;
      // The sizing cursor shows over any divider and throughout a drag; otherwise the default
      // cursor applies.
      if (HitTest(pt, item) == HHT_ONDIVIDER || Valid(FTracking)) {
        SetCursor(LoadCursor(nullptr, MAKEINTRESOURCE(IDC_SIZEWE)));
        return TRUE;
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int item = -1;
      UINT where = HitTest(pt, item);
      if (where == HHT_ONDIVIDER) {
        if (msg == WM_LBUTTONDBLCLK) {
          Notify(HDN_DIVIDERDBLCLICK, item, nullptr);
          return 0;
        }
        HDITEM values;
        values.mask = HDI_WIDTH;
        values.cxy = FItems[size_t(item)].Width;
        // The parent can refuse the drag; the header may also have been destroyed during the
        // notification.
        if (Notify(HDN_BEGINTRACK, item, &values) || !IsWindow(h)) return 0;
        FTracking = item;
        FTrackOffset = pt.X - (Left(item) + FItems[size_t(item)].Width);
        FTrackWidth = FItems[size_t(item)].Width;
        SetCapture(h);
        return 0;
      }
      if (where != HHT_ONHEADER) return 0;
      if (msg == WM_LBUTTONDBLCLK) {
        Notify(HDN_ITEMDBLCLICK, item, nullptr);
        return 0;
      }
      // A section only shows as pressed, and only sends HDN_ITEMCLICK, with HDS_BUTTONS.
      if (Style() & HDS_BUTTONS) {
        FPressed = item;
        FPressedIn = true;
        SetCapture(h);
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (Valid(FTracking)) {
        TrackTo(pt.X, false);
        return 0;
      }
      int item = -1;
      UINT where = HitTest(pt, item);
      if (Valid(FPressed)) {
        bool in = where == HHT_ONHEADER && item == FPressed;
        // Repainted only when the pointer crosses in or out of the pressed section.
        if (in != FPressedIn) {
          FPressedIn = in;
          InvalidateRect(h, nullptr, TRUE);
        }
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (Valid(FTracking)) {
        TrackTo(pt.X, true);
        return 0;
      }
      if (Valid(FPressed)) {
        int item = FPressed;
        bool in = FPressedIn;
        // Cleared before ReleaseCapture for the same reason as in TrackTo.
        FPressed = -1;
        FPressedIn = false;
        if (GetCapture() == h) ReleaseCapture();
        InvalidateRect(h, nullptr, TRUE);
        // A click counts only when the button is released over the section that was pressed.
        if (in) Notify(HDN_ITEMCLICK, item, nullptr);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (Valid(FTracking)) {
        // Losing the mouse mid-drag ends the drag where it stands.
        int item = FTracking;
        FTracking = -1;
        HDITEM values;
        values.mask = HDI_WIDTH;
        values.cxy = FTrackWidth;
        // The parent is told the drag's last width, but that width is not applied to the section.
        Notify(HDN_ENDTRACK, item, &values);
      }
      if (Valid(FPressed)) {
        FPressed = -1;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;

    case HDM_SETIMAGELIST: {
      LPARAM old = FImages;
      FImages = lParam;
      InvalidateRect(h, nullptr, TRUE);
      return LRESULT(old);
    }
    case HDM_GETIMAGELIST:
      return LRESULT(FImages);
    case HDM_GETITEMCOUNT:
      return Count();
    case HDM_INSERTITEM:
      return Insert(intptr_t(wParam), reinterpret_cast<const HDITEM*>(lParam));
    case HDM_DELETEITEM:
      if (!Valid(intptr_t(wParam))) return FALSE;
      FItems.erase(FItems.begin() + intptr_t(wParam));
      // A drag in progress ends without HDN_ENDTRACK.
      if (FPressed == int(wParam)) FPressed = -1;
      FTracking = -1;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case HDM_GETITEM:
      return GetItem(intptr_t(wParam), reinterpret_cast<HDITEM*>(lParam));
    case HDM_SETITEM:
      return SetItem(intptr_t(wParam), reinterpret_cast<const HDITEM*>(lParam));
    case HDM_GETITEMRECT:
      if (!Valid(intptr_t(wParam)) || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(int(wParam));
      return TRUE;
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
      // Returns the section index, or -1 when nothing is hit.
      if (!info) return -1;
      info->flags = HitTest(info->pt, info->iItem);
      return info->iItem;
    }
    case HDM_LAYOUT: {
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      if (!layout || !layout->prc || !layout->pwpos) return FALSE;
      RECT& r = *layout->prc;
      // HDS_HIDDEN gives the bar zero height while still filling in the layout.
      int height = (Style() & HDS_HIDDEN) ? 0 : Height();
      *layout->pwpos = WINDOWPOS{};
      layout->pwpos->x = r.Left;
      layout->pwpos->y = r.Top;
      layout->pwpos->cx = r.Width();
      layout->pwpos->cy = height;
      layout->pwpos->flags = SWP_NOZORDER | SWP_NOACTIVATE;
      // The caller's rectangle shrinks by the bar's height, leaving the rest for the content below
      // it.
      r.Top += height;
      return TRUE;
    }
    default:
      break;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive for the divider and section double-click
// notifications.
void RegisterHeaderClass() { RegisterStateClass<THeader>(WC_HEADER, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

}  // namespace plat::controls
