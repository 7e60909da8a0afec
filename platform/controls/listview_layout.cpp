// The LISTVIEW window's geometry: the report's rows and columns, the grid
// of the icon, small-icon and list views, item parts, hit testing, the
// navigation keys' targets, scrolling, the scroll bars and the header's
// place.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/header.h"
#include "platform/controls/internal/listview_window.h"

namespace plat::controls::listview {

int TListView::HeaderHeight() const {
  if (!FHeader || !Report() || (Style() & LVS_NOCOLUMNHEADER)) return 0;
  RECT r;
  GetWindowRect(FHeader, &r);
  return r.Height();
}

void TListView::MeasureFont() {
  TEXTMETRIC tm = ControlFontMetrics(FHandle, FFont);
  FLineHeight = std::max(1, int(tm.tmHeight));
  FAveCharWidth = std::max(1, int(tm.tmAveCharWidth));
  FRowHeight = std::max({int(tm.tmHeight) + 3, CheckBoxes() ? kStateIconWidth : 1,
                         int(IconSize().cy) + 1});
}

SIZE TListView::Cell() const {
  if (LargeIcons()) {
    const SIZE icon = LargeIconSize();
    return SIZE{std::max(GetSystemMetrics(SM_CXICONSPACING), int(icon.cx) + 4 * kLargeIconGap),
                int(icon.cy) + 3 * kLargeIconGap + kLabelLines * FLineHeight + 2 * kLargeIconGap};
  }
  return SIZE{std::max(1, ListColumnWidth()), FRowHeight};
}

int TListView::PerLine() const {
  const SIZE c = Cell();
  return InColumns() ? std::max(1, ClientHeight() / std::max(1, int(c.cy)))
                     : std::max(1, ClientWidth() / std::max(1, int(c.cx)));
}

POINT TListView::CellOrigin(int i) const {
  if (Report()) return POINT{-FScrollX, RowRect(i).Top};
  const SIZE c = Cell();
  const int per = PerLine();
  const int64_t line = i / per, place = i % per;
  if (InColumns())
    return POINT{ClampToInt(line * c.cx - FScrollX), ClampToInt(place * c.cy - FScrollY)};
  return POINT{ClampToInt(place * c.cx - FScrollX), ClampToInt(line * c.cy - FScrollY)};
}

int TListView::ItemAtCell(POINT pt) const {
  const SIZE c = Cell();
  const int64_t x = int64_t(pt.X) + FScrollX, y = int64_t(pt.Y) + FScrollY;
  if (x < 0 || y < 0) return -1;
  const int64_t col = x / c.cx, row = y / c.cy;
  const int per = PerLine();
  int64_t i;
  if (InColumns()) {
    if (row >= per) return -1;
    i = col * per + row;
  } else {
    if (col >= per) return -1;
    i = row * per + col;
  }
  return i < Count() ? int(i) : -1;
}

std::pair<int, int> TListView::VisibleItems() const {
  if (Report()) return {FTop, std::min(Count(), FTop + PerPage() + 1)};
  const SIZE c = Cell();
  const int per = PerLine();
  const int64_t scroll = InColumns() ? FScrollX : FScrollY;
  const int64_t page = InColumns() ? ClientWidth() : ClientHeight();
  const int64_t step = InColumns() ? c.cx : c.cy;
  const int64_t first = scroll / step, last = (scroll + std::max<int64_t>(page, 1) - 1) / step;
  return {int(std::min<int64_t>(Count(), first * per)),
          int(std::min<int64_t>(Count(), (last + 1) * per))};
}

int TListView::TextWidth(const std::string& s) const {
  HDC dc = GetDC(FHandle);
  SIZE size{};
  {
    TSelectGuard font(dc, EffectiveFont(FFont));
    GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &size);
  }
  ReleaseDC(FHandle, dc);
  return int(size.cx);
}

SIZE TListView::WrappedLabel(const std::string& s, int width) const {
  HDC dc = GetDC(FHandle);
  RECT r{0, 0, width, 0};
  {
    TSelectGuard font(dc, EffectiveFont(FFont));
    DrawText(dc, s.c_str(), int(s.size()), &r,
             DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
  }
  ReleaseDC(FHandle, dc);
  return SIZE{std::min(int(r.Width()), width), std::min(int(r.Height()), kLabelLines * FLineHeight)};
}

TParts TListView::Parts(int i) {
  TParts p{};
  const int stateW = CheckBoxes() ? kStateIconWidth : 0;
  if (Report()) {
    RECT row = RowRect(i);
    int x = row.Left;
    int col0 = FColumns.empty() ? 0 : FColumns[0].Width;
    p.State = RECT{x, row.Top, x + stateW, row.Bottom};
    p.Icon = RECT{x + stateW, row.Top, x + stateW + int(IconSize().cx), row.Bottom};
    p.Label = RECT{p.Icon.Right, row.Top, std::max(p.Icon.Right, x + col0), row.Bottom};
    p.Select = FullRow() ? RECT{p.Icon.Left, row.Top, row.Right, row.Bottom}
                         : RECT{p.Icon.Left, row.Top, p.Label.Right, row.Bottom};
    p.Bounds = row;
    return p;
  }
  const POINT o = CellOrigin(i);
  const SIZE c = Cell();
  if (LargeIcons()) {
    const SIZE icon = LargeIconSize();
    p.Icon.Left = o.X + (c.cx - icon.cx) / 2;
    p.Icon.Top = o.Y + kLargeIconGap;
    p.Icon.Right = p.Icon.Left + icon.cx;
    p.Icon.Bottom = p.Icon.Top + icon.cy;
    p.State = RECT{p.Icon.Left - stateW, p.Icon.Bottom - stateW, p.Icon.Left, p.Icon.Bottom};
    const int room = c.cx - 2 * kLargeIconGap;
    const SIZE text = WrappedLabel(ItemText(i, 0), room - 2 * kLargeIconGap);
    const int w = std::min(room, int(text.cx) + 2 * kLargeIconGap);
    p.Label.Left = o.X + (c.cx - w) / 2;
    p.Label.Top = p.Icon.Bottom + kLargeIconGap;
    p.Label.Right = p.Label.Left + w;
    p.Label.Bottom = p.Label.Top + std::max(int(text.cy), FLineHeight) + kLargeIconGap;
    p.Select = Union(p.Icon, p.Label);
    p.Bounds = stateW ? Union(p.Select, p.State) : p.Select;
    return p;
  }
  const SIZE icon = IconSize();
  p.State = RECT{o.X, o.Y, o.X + stateW, o.Y + c.cy};
  p.Icon = RECT{p.State.Right, o.Y, p.State.Right + icon.cx, o.Y + c.cy};
  const int w = std::min(int(o.X + c.cx - p.Icon.Right),
                         TextWidth(ItemText(i, 0)) + 2 * kCellMargin);
  p.Label = RECT{p.Icon.Right, o.Y, p.Icon.Right + std::max(0, w), o.Y + c.cy};
  p.Select = Union(p.Icon, p.Label);
  p.Bounds = RECT{o.X, o.Y, p.Label.Right, o.Y + c.cy};
  return p;
}

// The item's rectangle of an LVIR_ code.
RECT TListView::PartRect(int i, int part) {
  const TParts p = Parts(i);
  switch (part) {
    case LVIR_ICON:
      return p.Icon;
    case LVIR_LABEL:
      return p.Label;
    case LVIR_SELECTBOUNDS:
      return p.Select;
    default:
      return p.Bounds;
  }
}

RECT TListView::CellRect(int i, int c) const {
  RECT row = RowRect(i);
  int left = ColumnLeft(c);
  return RECT{left, row.Top, left + FColumns[size_t(c)].Width, row.Bottom};
}

// The item (and column) under a client point; the flags say which part.
int TListView::HitTest(POINT pt, UINT& flags, int& sub) {
  sub = -1;
  RECT client;
  GetClientRect(FHandle, &client);
  flags = 0;
  if (pt.Y < HeaderHeight()) flags |= LVHT_ABOVE;
  if (pt.Y >= client.Bottom) flags |= LVHT_BELOW;
  if (pt.X < 0) flags |= LVHT_TOLEFT;
  if (pt.X >= client.Right) flags |= LVHT_TORIGHT;
  if (flags) return -1;
  int i;
  if (Report()) {
    i = FTop + (pt.Y - HeaderHeight()) / FRowHeight;
  } else {
    i = ItemAtCell(pt);
  }
  if (!Valid(i)) {
    flags = LVHT_NOWHERE;
    return -1;
  }
  if (Report())
    for (int c = 0; c < int(FColumns.size()); ++c) {
      RECT r = CellRect(i, c);
      if (pt.X >= r.Left && pt.X < r.Right) sub = c;
    }
  const TParts p = Parts(i);
  if (CheckBoxes() && Inside(p.State, pt))
    flags = LVHT_ONITEMSTATEICON;
  else if (Inside(p.Icon, pt))
    flags = LVHT_ONITEMICON;
  else if (Inside(p.Label, pt) || (Report() && Inside(p.Select, pt)))
    flags = LVHT_ONITEMLABEL;
  else
    flags = LVHT_NOWHERE;
  if (!Report()) sub = flags == LVHT_NOWHERE ? -1 : 0;
  return flags == LVHT_NOWHERE ? -1 : i;
}

// The item a navigation key moves to from cur (-1 when it does not move):
// by rows in the report, by the grid's rows and columns in the others.
int TListView::KeyTarget(int cur, WPARAM vk) const {
  const int n = Count();
  if (vk == VK_HOME) return 0;
  if (vk == VK_END) return n - 1;
  if (cur < 0) return (vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT ||
                       vk == VK_PRIOR || vk == VK_NEXT)
                          ? 0
                          : -1;
  if (Report()) {
    int page = std::max(1, PerPage());
    switch (vk) {
      case VK_UP:
        return std::max(0, cur - 1);
      case VK_DOWN:
        return std::min(n - 1, cur + 1);
      case VK_PRIOR:
        return std::clamp(cur <= FTop ? cur - page + 1 : FTop, 0, n - 1);
      case VK_NEXT:
        return std::clamp(cur >= FTop + page - 1 ? cur + page - 1 : FTop + page - 1, 0, n - 1);
      default:
        return -1;
    }
  }
  const int per = PerLine();
  const int line = cur / per, lastLine = (n - 1) / per;
  const SIZE c = Cell();
  // Lines a page holds: rows of icons, or columns of a list.
  const int page = std::max(1, InColumns() ? ClientWidth() / int(c.cx) : ClientHeight() / int(c.cy));
  // Along a line (Left/Right in rows, Up/Down in columns) and across lines.
  const bool columns = InColumns();
  const WPARAM back = columns ? VK_UP : VK_LEFT, fore = columns ? VK_DOWN : VK_RIGHT;
  const WPARAM before = columns ? VK_LEFT : VK_UP, after = columns ? VK_RIGHT : VK_DOWN;
  // The list is one sequence: Up and Down run on into the next column.
  if (View() == LVS_LIST && (vk == back || vk == fore))
    return std::clamp(cur + (vk == fore ? 1 : -1), 0, n - 1);
  if (vk == back) return cur % per > 0 ? cur - 1 : cur;
  if (vk == fore) return (cur % per < per - 1 && cur + 1 < n) ? cur + 1 : cur;
  auto across = [&](int lines) {
    const int64_t t = int64_t(cur) + int64_t(lines) * per;
    if (t < 0) return cur % per;
    // Past the end of a shorter last line: its last item.
    if (t >= n) return line < lastLine ? n - 1 : cur;
    return int(t);
  };
  if (vk == before) return across(-1);
  if (vk == after) return across(1);
  if (vk == VK_PRIOR) return across(-page);
  if (vk == VK_NEXT) return across(page);
  return -1;
}

void TListView::SetTop(int top) {
  if (!Report()) return;
  top = std::clamp(top, 0, std::max(0, Count() - std::max(1, PerPage())));
  if (top == FTop) return;
  const int64_t rows = int64_t(top) - FTop;
  FTop = top;
  if (!ScrollPixels(0, -rows * FRowHeight)) Redraw();
  UpdateScrollBars();
}

bool TListView::ScrollPixels(int64_t dx, int64_t dy) {
  // Not while drawing is held (all is painted when it resumes), while a
  // label is edited (its box stays where it is), or over a background the
  // list leaves unpainted.
  if (FHeld || FEdit || FBack == CLR_NONE) return false;
  RECT area{0, Report() ? HeaderHeight() : 0, ClientWidth(), ClientHeight()};
  if (std::abs(dx) >= area.Width() || std::abs(dy) >= area.Height()) return false;
  // Rows waiting to be painted move along, and only what comes into sight
  // is painted.
  ScrollWindowEx(FHandle, int(dx), int(dy), &area, &area, nullptr, nullptr,
                 SW_INVALIDATE | SW_ERASE);
  // The focus rectangle's chequer keeps to the window's pixels: moved by
  // an odd step it would show the other phase.
  if ((dx + dy) % 2 != 0 && FFocusedWindow && Valid(Focused())) RedrawItem(Focused());
  return true;
}

void TListView::ScrollX(int x) {
  int most = 0;
  if (Report()) {
    most = std::max(0, TotalWidth() - ClientWidth());
  } else if (InColumns()) {
    const SIZE c = Cell();
    if (View() == LVS_LIST) {
      // The list scrolls by whole columns.
      const int shown = std::max(1, ClientWidth() / int(c.cx));
      most = ClampToInt(int64_t(std::max(0, Lines() - shown)) * c.cx);
      x = int(std::clamp(x, 0, most) / c.cx * c.cx);
    } else {
      most = ClampToInt(std::max<int64_t>(0, Extent() - ClientWidth()));
    }
  }
  x = std::clamp(x, 0, most);
  if (x == FScrollX) return;
  const int64_t dx = int64_t(FScrollX) - x;
  FScrollX = x;
  if (!ScrollPixels(dx, 0)) Redraw();
  Layout();
  UpdateScrollBars();
}

void TListView::ScrollY(int y) {
  int most = 0;
  if (!Report() && !InColumns())
    most = ClampToInt(std::max<int64_t>(0, Extent() - ClientHeight()));
  y = std::clamp(y, 0, most);
  if (y == FScrollY) return;
  const int64_t dy = int64_t(FScrollY) - y;
  FScrollY = y;
  if (!ScrollPixels(0, dy)) Redraw();
  UpdateScrollBars();
}

void TListView::ScrollLines(int lines) {
  if (Report()) {
    SetTop(FTop + lines);
  } else if (InColumns()) {
    ScrollX(ClampToInt(int64_t(FScrollX) + int64_t(lines) * Cell().cx));
  } else {
    ScrollY(ClampToInt(int64_t(FScrollY) + int64_t(lines) * Cell().cy));
  }
}

void TListView::EnsureVisible(int i, bool partial) {
  if (!Valid(i)) return;
  if (Report()) {
    int page = std::max(1, PerPage());
    if (i < FTop) {
      SetTop(i);
    } else if (i >= FTop + page) {
      // A row cut by the bottom edge is enough when partial is allowed.
      bool cut = partial && RowRect(i).Top < ClientHeight();
      if (!cut) SetTop(i - page + 1);
    }
    return;
  }
  const POINT o = CellOrigin(i);
  const SIZE c = Cell();
  if (InColumns()) {
    const int right = o.X + c.cx;
    if (o.X < 0)
      ScrollX(FScrollX + o.X);
    else if (right > ClientWidth() && !(partial && o.X < ClientWidth()))
      ScrollX(ClampToInt(int64_t(FScrollX) + right - ClientWidth() +
                         (View() == LVS_LIST ? c.cx - 1 : 0)));
  } else {
    const int bottom = o.Y + c.cy;
    if (o.Y < 0)
      ScrollY(FScrollY + o.Y);
    else if (bottom > ClientHeight() && !(partial && o.Y < ClientHeight()))
      ScrollY(FScrollY + bottom - ClientHeight());
  }
}

void TListView::UpdateScrollBars() {
  if (FHeld) {
    FBarsHeld = true;
    return;
  }
  if (FInBars) return;
  FInBars = true;
  // How the bars look now: they are drawn again only when that changes, so
  // a step that moves the thumb by no pixel draws nothing in the frame.
  SCROLLBARINFO before[2];
  for (int bar : {SB_HORZ, SB_VERT})
    GetScrollBarInfo(FHandle, bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &before[bar]);
  const bool report = Report();
  const bool columns = InColumns();
  if (FWantVert) {
    bool need = report ? Count() > PerPage() : (!columns && Extent() > ClientHeight());
    ShowScrollBar(FHandle, SB_VERT, need);
  }
  if (FWantHorz) {
    bool need = report ? TotalWidth() > ClientWidth() : (columns && Extent() > ClientWidth());
    ShowScrollBar(FHandle, SB_HORZ, need);
  }
  DWORD style = Style();
  if (style & WS_VSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    if (report) {
      si.nMax = std::max(0, Count() - 1);
      si.nPage = UINT(std::max(1, PerPage()));
      si.nPos = FTop;
    } else {
      si.nMax = ClampToInt(std::max<int64_t>(0, Extent() - 1));
      si.nPage = UINT(std::max(1, ClientHeight()));
      si.nPos = FScrollY;
    }
    SetScrollInfo(FHandle, SB_VERT, &si, FALSE);
  }
  if (style & WS_HSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = report ? std::max(0, TotalWidth() - 1) : ClampToInt(std::max<int64_t>(0, Extent() - 1));
    si.nPage = UINT(std::max(1, ClientWidth()));
    si.nPos = FScrollX;
    SetScrollInfo(FHandle, SB_HORZ, &si, FALSE);
  }
  // The bars are redrawn in the frame; the rows are not.
  bool changed = false;
  for (int bar : {SB_HORZ, SB_VERT}) {
    SCROLLBARINFO now;
    GetScrollBarInfo(FHandle, bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &now);
    const SCROLLBARINFO& was = before[bar];
    changed = changed || !(now.rcScrollBar == was.rcScrollBar) ||
              now.dxyLineButton != was.dxyLineButton || now.xyThumbTop != was.xyThumbTop ||
              now.xyThumbBottom != was.xyThumbBottom ||
              std::memcmp(now.rgstate, was.rgstate, sizeof now.rgstate) != 0;
  }
  if (changed && (style & (WS_VSCROLL | WS_HSCROLL))) {
    const RECT none{0, 0, 0, 0};
    RedrawWindow(FHandle, &none, nullptr, RDW_FRAME | RDW_INVALIDATE);
  }
  FInBars = false;
}

void TListView::HoldRedraw(bool hold) {
  FHeld = hold;
  if (hold) return;
  if (std::exchange(FBarsHeld, false)) UpdateScrollBars();
  if (std::exchange(FRedrawHeld, false)) Redraw();
}

// Places the header at the top, moved left with the horizontal scroll; it
// shows in the report view only.
void TListView::Layout() {
  if (!FHeader) return;
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  WINDOWPOS pos{};
  HDLAYOUT layout{&r, &pos};
  SendMessage(FHeader, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  int width = std::max(ClientWidth() + FScrollX, TotalWidth());
  bool hidden = !Report() || (Style() & LVS_NOCOLUMNHEADER);
  SetWindowPos(FHeader, nullptr, -FScrollX, 0, width, hidden ? 0 : pos.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(FHeader, hidden ? SW_HIDE : SW_SHOWNA);
}

// The view or its arrangement changed: everything is laid out anew from
// the top left, with the focused item in sight.
void TListView::ViewChanged() {
  if (FEditItem >= 0) EndEdit(true);
  if (!IsWindow(FHandle)) return;
  FTop = 0;
  FScrollX = 0;
  FScrollY = 0;
  Layout();
  UpdateScrollBars();
  EnsureVisible(Focused(), false);
  Redraw();
}

}  // namespace plat::controls::listview
