// The LISTVIEW window class: the report, icon, small-icon and list views,
// and virtual (owner-data) lists.
#include "platform/controls/listview.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/edit.h"
#include "platform/controls/header.h"
#include "platform/controls/imagelist.h"
#include "platform/controls/internal/control_util.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/utf8.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"

namespace plat::controls {

namespace {

constexpr int kHeaderId = 0;
constexpr int kEditId = 1;
constexpr int kCellMargin = 4;
constexpr int kStateIconWidth = 16;
// Room around a large icon and between it and its label.
constexpr int kLargeIconGap = 2;
// Lines a label under a large icon shows at most.
constexpr int kLabelLines = 2;
// The width of a list or small-icon column, in average characters, until
// LVM_SETCOLUMNWIDTH sets one.
constexpr int kListColumnChars = 16;
// A pause in typing after which the next character starts a new search.
constexpr DWORD kSearchPause = 1000;
constexpr int kDispTextBytes = 260;
constexpr UINT kUserStates =
    LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED | LVIS_STATEIMAGEMASK;

struct TRow {
  std::vector<std::string> Texts;  // the label, then the sub-items
  UINT State = 0;
  LPARAM Param = 0;
  int Image = 0;
};

struct TColumn {
  std::string Text;
  int Width = 0;
  int Format = LVCFMT_LEFT;
  int SubItem = 0;
  int Image = 0;
};

// A set of item indexes as sorted, disjoint, non-touching runs: the
// selection of a virtual list, whatever its count, costs what its runs do.
class TRanges {
 public:
  bool Contains(int i) const {
    auto it = std::upper_bound(FRuns.begin(), FRuns.end(), i,
                               [](int v, const TRun& r) { return v < r.first; });
    return it != FRuns.begin() && std::prev(it)->second >= i;
  }
  bool Empty() const { return FRuns.empty(); }
  int64_t Count() const {
    int64_t n = 0;
    for (const TRun& r : FRuns) n += int64_t(r.second) - r.first + 1;
    return n;
  }
  // The first member after `after` (or before it, going back), -1 when none.
  int Next(int after) const {
    for (const TRun& r : FRuns)
      if (r.second > after) return std::max(r.first, after + 1);
    return -1;
  }
  int Previous(int before) const {
    for (auto it = FRuns.rbegin(); it != FRuns.rend(); ++it)
      if (it->first < before) return std::min(it->second, before - 1);
    return -1;
  }
  void Set(int lo, int hi, bool on) {
    if (lo > hi) return;
    std::vector<TRun> out;
    out.reserve(FRuns.size() + 2);
    if (on) {
      bool placed = false;
      for (const TRun& r : FRuns) {
        if (int64_t(r.second) + 1 < lo) {
          out.push_back(r);
        } else if (int64_t(r.first) > int64_t(hi) + 1) {
          if (!placed) out.emplace_back(lo, hi);
          placed = true;
          out.push_back(r);
        } else {
          lo = std::min(lo, r.first);
          hi = std::max(hi, r.second);
        }
      }
      if (!placed) out.emplace_back(lo, hi);
    } else {
      for (const TRun& r : FRuns) {
        if (r.second < lo || r.first > hi) {
          out.push_back(r);
          continue;
        }
        if (r.first < lo) out.emplace_back(r.first, lo - 1);
        if (r.second > hi) out.emplace_back(hi + 1, r.second);
      }
    }
    FRuns.swap(out);
  }
  void Clear() { FRuns.clear(); }
  // Members from count on go.
  void Clip(int count) {
    if (count <= 0) {
      FRuns.clear();
      return;
    }
    Set(count, INT_MAX, false);
  }
  // A new unselected item at `at`: the members from there move up.
  void Insert(int at) {
    std::vector<TRun> out;
    out.reserve(FRuns.size() + 1);
    for (const TRun& r : FRuns) {
      if (r.second < at) {
        out.push_back(r);
      } else if (r.first >= at) {
        out.emplace_back(r.first + 1, r.second + 1);
      } else {
        out.emplace_back(r.first, at - 1);
        out.emplace_back(at + 1, r.second + 1);
      }
    }
    FRuns.swap(out);
  }
  // The item at `at` goes: the members after it move down.
  void Remove(int at) {
    std::vector<TRun> out;
    out.reserve(FRuns.size());
    for (const TRun& r : FRuns) {
      TRun n = r;
      if (n.first > at) --n.first;
      if (n.second >= at) --n.second;
      if (n.first > n.second) continue;
      if (!out.empty() && int64_t(out.back().second) + 1 >= n.first)
        out.back().second = std::max(out.back().second, n.second);
      else
        out.push_back(n);
    }
    FRuns.swap(out);
  }

  using TRun = std::pair<int, int>;
  const std::vector<TRun>& Runs() const { return FRuns; }

 private:
  std::vector<TRun> FRuns;
};

// A run of items whose membership differs between two sets.
struct TChangedRun {
  int From;
  int To;
  bool Added;
};

std::vector<TChangedRun> ChangedRuns(const TRanges& before, const TRanges& after) {
  std::vector<int64_t> points;
  for (const TRanges* set : {&before, &after})
    for (const TRanges::TRun& r : set->Runs()) {
      points.push_back(r.first);
      points.push_back(int64_t(r.second) + 1);
    }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  std::vector<TChangedRun> out;
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    const int from = int(points[k]);
    const int to = int(points[k + 1] - 1);
    const bool was = before.Contains(from);
    const bool now = after.Contains(from);
    if (was == now) continue;
    if (!out.empty() && out.back().Added == now && int64_t(out.back().To) + 1 == from)
      out.back().To = to;
    else
      out.push_back({from, to, now});
  }
  return out;
}

// Whether text starts with prefix, ignoring case.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  size_t i = 0, j = 0;
  while (j < prefix.size()) {
    if (i >= text.size()) return false;
    if (ToLowerChar(NextCodePoint(text, i)) != ToLowerChar(NextCodePoint(prefix, j))) return false;
  }
  return true;
}

// The parts of an item in client coordinates.
struct TParts {
  RECT Bounds;
  RECT State;
  RECT Icon;
  RECT Label;
  RECT Select;
};

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom)};
}

bool Inside(const RECT& r, POINT p) {
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

int ClampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); }

class TListView {
 public:
  explicit TListView(HWND hwnd) : FHandle(hwnd) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)); }
  DWORD View() const { return Style() & LVS_TYPEMASK; }
  bool Report() const { return View() == LVS_REPORT; }
  bool LargeIcons() const { return View() == LVS_ICON; }
  // The items run down columns (the list view, or the icon views arranged
  // from the left) rather than along rows.
  bool InColumns() const {
    return View() == LVS_LIST || (!Report() && FAlignLeft);
  }
  int Count() const { return FOwnerData ? FVirtualCount : int(FRows.size()); }
  bool Valid(intptr_t i) const { return i >= 0 && i < intptr_t(Count()); }
  bool FullRow() const { return FExStyle & LVS_EX_FULLROWSELECT; }
  bool CheckBoxes() const { return (FExStyle & LVS_EX_CHECKBOXES) && !FOwnerData; }
  HIMAGELIST SmallImages() const { return reinterpret_cast<HIMAGELIST>(FImages[LVSIL_SMALL]); }
  HIMAGELIST LargeImages() const { return reinterpret_cast<HIMAGELIST>(FImages[LVSIL_NORMAL]); }
  static SIZE ImageSize(HIMAGELIST images) {
    int cx = 0, cy = 0;
    if (!images || !ImageList_GetIconSize(images, &cx, &cy)) cx = cy = 0;
    return SIZE{cx, cy};
  }
  // The small images' size; 0 by 0 without them.
  SIZE IconSize() const { return ImageSize(SmallImages()); }
  // The room of a large icon: the normal images' size, or the system's
  // icon size without them.
  SIZE LargeIconSize() const {
    SIZE s = ImageSize(LargeImages());
    if (s.cx == 0) s = SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
    return s;
  }
  int HeaderHeight() const;
  int ClientHeight() const {
    RECT r;
    GetClientRect(FHandle, &r);
    return r.Height();
  }
  int ClientWidth() const {
    RECT r;
    GetClientRect(FHandle, &r);
    return r.Width();
  }
  int PerPage() const { return std::max(0, (ClientHeight() - HeaderHeight()) / FRowHeight); }
  int TotalWidth() const {
    int w = 0;
    for (const TColumn& c : FColumns) w += c.Width;
    return w;
  }
  int ColumnLeft(int c) const {
    int x = -FScrollX;
    for (int k = 0; k < c; ++k) x += FColumns[size_t(k)].Width;
    return x;
  }
  RECT RowRect(int i) const {
    int top = ClampToInt(int64_t(HeaderHeight()) + int64_t(i - FTop) * FRowHeight);
    return RECT{-FScrollX, top, -FScrollX + TotalWidth(), top + FRowHeight};
  }
  RECT CellRect(int i, int c) const;

  // The layout of the icon, small-icon and list views: a grid of equal
  // cells filled along rows or down columns.
  int ListColumnWidth() const {
    if (FListWidth > 0) return FListWidth;
    return (CheckBoxes() ? kStateIconWidth : 0) + int(IconSize().cx) + 2 * kCellMargin +
           kListColumnChars * FAveCharWidth;
  }
  SIZE Cell() const;
  // Items in a row (InColumns: in a column).
  int PerLine() const;
  int Lines() const {
    const int per = PerLine();
    return int((int64_t(Count()) + per - 1) / per);
  }
  // The extent of the cells along the scrolled direction.
  int64_t Extent() const {
    const SIZE c = Cell();
    return int64_t(Lines()) * (InColumns() ? c.cx : c.cy);
  }
  POINT CellOrigin(int i) const;
  int ItemAtCell(POINT pt) const;
  // The first item drawn and the one after the last.
  std::pair<int, int> VisibleItems() const;

  // What the items hold: their rows, or in a virtual list the parent's
  // answers.
  std::string ItemText(int i, int sub);
  int ItemImage(int i);
  LPARAM ItemParam(int i) const { return FOwnerData ? 0 : FRows[size_t(i)].Param; }
  UINT StateOf(int i) const {
    if (FOwnerData)
      return (FSelection.Contains(i) ? LVIS_SELECTED : 0U) | (FFocus == i ? LVIS_FOCUSED : 0U);
    return FRows[size_t(i)].State;
  }
  const std::string& Text(int i, int sub) const {
    static const std::string empty;
    const TRow& r = FRows[size_t(i)];
    return sub >= 0 && size_t(sub) < r.Texts.size() ? r.Texts[size_t(sub)] : empty;
  }
  int TextWidth(const std::string& s) const;
  // The label's text extent under a large icon: wrapped, two lines at most.
  SIZE WrappedLabel(const std::string& s, int width) const;
  TParts Parts(int i);
  RECT PartRect(int i, int part);

  LRESULT SendNotify(UINT code, NMHDR* nm) { return NotifyParent(FHandle, nm, code); }
  LRESULT NotifyItem(UINT code, int item, int sub = 0, POINT pt = {}, UINT newState = 0,
                     UINT oldState = 0, UINT changed = 0);
  bool ChangeItem(int i, UINT state, UINT mask, UINT changed);
  bool SetState(int i, UINT state, UINT mask);
  void SetAllStates(UINT state, UINT mask);
  void Select(int target, bool ctrl, bool shift);
  // A virtual list's new selection and focus, reported as changed runs.
  void ApplyVirtual(TRanges selection, int focus);
  int Focused() const;
  int SelectedCount() const;
  int HitTest(POINT pt, UINT& flags, int& sub);
  int Find(int start, const LVFINDINFO& info);
  void TypeAhead(char32_t c);

  LRESULT InsertItem(const LVITEM* item);
  bool DeleteItem(int i);
  void DeleteAll();
  void SetItemCount(int count);
  LRESULT SetItem(const LVITEM* item);
  LRESULT GetItem(LVITEM* item);
  LRESULT InsertColumn(intptr_t index, const LVCOLUMN* col);
  LRESULT SetColumnWidth(int column, int width);
  void SyncHeader();
  void Sort(PFNLVCOMPARE compare, LPARAM param);
  void SetTop(int top);
  void ScrollX(int x);
  void ScrollY(int y);
  // Scrolls by lines of the view: rows of a report or of icons, columns
  // of a list.
  void ScrollLines(int lines);
  void EnsureVisible(int i, bool partial);
  void UpdateScrollBars();
  void Layout();
  void ViewChanged();
  void Redraw() { InvalidateRect(FHandle, nullptr, TRUE); }
  void RedrawItem(int i);
  void MeasureFont();
  void Paint(HDC dc);
  // Asks the parent about one item's drawing; false when it drew it.
  bool ItemPrePaint(HDC dc, int i, LRESULT mode, const RECT& rc, NMLVCUSTOMDRAW& cd,
                    COLORREF& text, COLORREF& back);
  void DrawRow(HDC dc, int i, LRESULT mode);
  void DrawIconItem(HDC dc, int i, LRESULT mode);
  int KeyTarget(int cur, WPARAM vk) const;
  void KeyDown(WPARAM vk);
  bool BeginEdit(int i);
  void EndEdit(bool keep);
  void HeaderNotify(NMHEADER* nm);
  void OnScroll(int bar, WPARAM wParam);

  HWND FHandle;
  HWND FHeader = nullptr;
  HWND FEdit = nullptr;
  int FEditItem = -1;
  HFONT FFont = nullptr;
  std::vector<TRow> FRows;
  std::vector<TColumn> FColumns;
  DWORD FExStyle = 0;
  int FTop = 0;
  int FScrollX = 0;
  int FScrollY = 0;
  int FRowHeight = 16;
  int FLineHeight = 13;
  int FAveCharWidth = 6;
  int FListWidth = 0;
  int FAnchor = -1;  // where a Shift range starts
  bool FFocusedWindow = false;
  bool FWantVert = false;
  bool FWantHorz = false;
  bool FInBars = false;
  bool FEnding = false;
  bool FAlignLeft = false;
  // A virtual list: the count, the selected runs and the focused item.
  bool FOwnerData = false;
  int FVirtualCount = 0;
  TRanges FSelection;
  int FFocus = -1;
  std::string FSearch;
  DWORD FSearchTime = 0;
  COLORREF FBack = CLR_DEFAULT;
  COLORREF FTextBack = CLR_DEFAULT;
  COLORREF FTextColor = CLR_DEFAULT;
  LPARAM FImages[3] = {0, 0, 0};
};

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

std::string TListView::ItemText(int i, int sub) {
  if (!FOwnerData) return Text(i, sub);
  char buffer[kDispTextBytes] = {};
  NMLVDISPINFO nm{};
  nm.item.mask = LVIF_TEXT;
  nm.item.iItem = i;
  nm.item.iSubItem = sub;
  nm.item.pszText = buffer;
  nm.item.cchTextMax = kDispTextBytes;
  SendNotify(LVN_GETDISPINFO, &nm.hdr);
  if (nm.item.pszText == buffer) {
    buffer[kDispTextBytes - 1] = '\0';
    return Utf8Sanitize(std::string(buffer, strnlen(buffer, kDispTextBytes)));
  }
  // The parent may point at its own zero-terminated text.
  return nm.item.pszText ? Utf8Sanitize(nm.item.pszText) : std::string();
}

int TListView::ItemImage(int i) {
  if (!FOwnerData) return FRows[size_t(i)].Image;
  NMLVDISPINFO nm{};
  nm.item.mask = LVIF_IMAGE;
  nm.item.iItem = i;
  nm.item.iImage = -1;
  SendNotify(LVN_GETDISPINFO, &nm.hdr);
  return nm.item.iImage;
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

void TListView::RedrawItem(int i) {
  if (Report()) {
    RECT r = RowRect(i);
    r.Left = 0;
    r.Right = std::max(ClientWidth(), int(r.Right));
    InvalidateRect(FHandle, &r, TRUE);
    return;
  }
  const POINT o = CellOrigin(i);
  const SIZE c = Cell();
  RECT r{o.X, o.Y, o.X + c.cx, o.Y + c.cy};
  InvalidateRect(FHandle, &r, TRUE);
}

int TListView::Focused() const {
  if (FOwnerData) return FFocus;
  for (int i = 0; i < Count(); ++i)
    if (FRows[size_t(i)].State & LVIS_FOCUSED) return i;
  return -1;
}

int TListView::SelectedCount() const {
  if (FOwnerData) return int(std::min<int64_t>(FSelection.Count(), INT_MAX));
  int n = 0;
  for (const TRow& r : FRows) n += (r.State & LVIS_SELECTED) ? 1 : 0;
  return n;
}

LRESULT TListView::NotifyItem(UINT code, int item, int sub, POINT pt, UINT newState, UINT oldState,
                              UINT changed) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.ptAction = pt;
  nm.lParam = Valid(item) ? ItemParam(item) : 0;
  return SendNotify(code, &nm.hdr);
}

// One item's state change, asked for and reported once; false when nothing
// changed or the parent vetoed it.
bool TListView::ChangeItem(int i, UINT state, UINT mask, UINT changed) {
  if (!Valid(i)) return false;
  UINT old = FRows[size_t(i)].State;
  UINT now = (old & ~mask) | (state & mask);
  if (now == old && !(changed & ~LVIF_STATE)) return false;
  if (NotifyItem(LVN_ITEMCHANGING, i, 0, {}, now, old, changed)) return false;
  // The parent may have changed the list while it was asked.
  if (!Valid(i) || !IsWindow(FHandle)) return false;
  old = FRows[size_t(i)].State;
  now = (old & ~mask) | (state & mask);
  FRows[size_t(i)].State = now;
  RedrawItem(i);
  NotifyItem(LVN_ITEMCHANGED, i, 0, {}, now, old, changed);
  return true;
}

// Sets a virtual list's selection and focus, then reports what changed: an
// item whose state changed alone (or whose focus moved) by LVN_ITEMCHANGED,
// every longer run by one LVN_ODSTATECHANGED. Nothing here depends on the
// count.
void TListView::ApplyVirtual(TRanges selection, int focus) {
  selection.Clip(Count());
  if (!Valid(focus)) focus = -1;
  const std::vector<TChangedRun> runs = ChangedRuns(FSelection, selection);
  const TRanges before = FSelection;
  const int oldFocus = FFocus;
  FSelection = std::move(selection);
  FFocus = focus;
  std::vector<int> singles;
  for (const TChangedRun& r : runs)
    if (r.From == r.To) singles.push_back(r.From);
  if (oldFocus != focus) {
    if (oldFocus >= 0) singles.push_back(oldFocus);
    if (focus >= 0) singles.push_back(focus);
  }
  std::sort(singles.begin(), singles.end());
  singles.erase(std::unique(singles.begin(), singles.end()), singles.end());
  if (!runs.empty() || oldFocus != focus) Redraw();
  for (const TChangedRun& r : runs) {
    if (r.From == r.To) continue;
    NMLVODSTATECHANGE nm{};
    nm.iFrom = r.From;
    nm.iTo = r.To;
    nm.uNewState = r.Added ? LVIS_SELECTED : 0;
    nm.uOldState = r.Added ? 0 : LVIS_SELECTED;
    SendNotify(LVN_ODSTATECHANGED, &nm.hdr);
    if (!IsWindow(FHandle)) return;
  }
  for (int i : singles) {
    // A run's report already told the new selection of the items in it.
    auto run = std::upper_bound(runs.begin(), runs.end(), i,
                                [](int v, const TChangedRun& r) { return v < r.From; });
    const bool told = run != runs.begin() && std::prev(run)->To >= i && std::prev(run)->From < std::prev(run)->To;
    const bool wasSelected = told ? FSelection.Contains(i) : before.Contains(i);
    const UINT old = (wasSelected ? LVIS_SELECTED : 0U) | (oldFocus == i ? LVIS_FOCUSED : 0U);
    const UINT now = (FSelection.Contains(i) ? LVIS_SELECTED : 0U) | (focus == i ? LVIS_FOCUSED : 0U);
    if (old == now) continue;
    NotifyItem(LVN_ITEMCHANGED, i, 0, {}, now, old, LVIF_STATE);
    if (!IsWindow(FHandle)) return;
  }
}

// A state change from code or from the user: one focused item at most, one
// selected item in a single-selection list.
bool TListView::SetState(int i, UINT state, UINT mask) {
  if (!Valid(i)) return false;
  mask &= kUserStates;
  if (FOwnerData) {
    TRanges selection = FSelection;
    int focus = FFocus;
    if (mask & LVIS_SELECTED) {
      if ((state & LVIS_SELECTED) && (Style() & LVS_SINGLESEL)) selection.Clear();
      selection.Set(i, i, state & LVIS_SELECTED);
    }
    if (mask & LVIS_FOCUSED) focus = (state & LVIS_FOCUSED) ? i : (focus == i ? -1 : focus);
    ApplyVirtual(std::move(selection), focus);
    return true;
  }
  if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
    int old = Focused();
    if (old >= 0 && old != i) ChangeItem(old, 0, LVIS_FOCUSED, LVIF_STATE);
  }
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (Style() & LVS_SINGLESEL))
    for (int k = 0; k < Count(); ++k)
      if (k != i && (FRows[size_t(k)].State & LVIS_SELECTED))
        ChangeItem(k, 0, LVIS_SELECTED, LVIF_STATE);
  return ChangeItem(i, state, mask, LVIF_STATE);
}

void TListView::SetAllStates(UINT state, UINT mask) {
  mask &= kUserStates;
  if (state & LVIS_FOCUSED) mask &= ~LVIS_FOCUSED;  // only one item can hold the focus
  if ((state & LVIS_SELECTED) && (Style() & LVS_SINGLESEL)) mask &= ~LVIS_SELECTED;
  if (FOwnerData) {
    TRanges selection = FSelection;
    if (mask & LVIS_SELECTED) {
      selection.Clear();
      if ((state & LVIS_SELECTED) && Count() > 0) selection.Set(0, Count() - 1, true);
    }
    ApplyVirtual(std::move(selection), (mask & LVIS_FOCUSED) ? -1 : FFocus);
    return;
  }
  for (int i = 0; i < Count(); ++i) ChangeItem(i, state, mask, LVIF_STATE);
}

// The user picks item target (-1: empty space) with the modifier keys held.
void TListView::Select(int target, bool ctrl, bool shift) {
  bool single = Style() & LVS_SINGLESEL;
  if (single) ctrl = shift = false;
  if (FOwnerData) {
    TRanges selection = FSelection;
    if (target < 0) {
      if (!ctrl) selection.Clear();
      ApplyVirtual(std::move(selection), FFocus);
      return;
    }
    if (shift) {
      int anchor = Valid(FAnchor) ? FAnchor : target;
      if (!ctrl) selection.Clear();
      selection.Set(std::min(anchor, target), std::max(anchor, target), true);
    } else if (ctrl) {
      selection.Set(target, target, !selection.Contains(target));
      FAnchor = target;
    } else {
      selection.Clear();
      selection.Set(target, target, true);
      FAnchor = target;
    }
    ApplyVirtual(std::move(selection), target);
    return;
  }
  if (target < 0) {
    if (!ctrl) SetAllStates(0, LVIS_SELECTED);
    return;
  }
  if (shift) {
    int anchor = Valid(FAnchor) ? FAnchor : target;
    int lo = std::min(anchor, target), hi = std::max(anchor, target);
    for (int i = 0; i < Count(); ++i) {
      if (i == target) continue;
      bool in = i >= lo && i <= hi;
      if (ctrl && !in) continue;
      ChangeItem(i, in ? LVIS_SELECTED : 0U, LVIS_SELECTED | LVIS_FOCUSED, LVIF_STATE);
    }
    ChangeItem(target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, LVIF_STATE);
    return;
  }
  if (ctrl) {
    int old = Focused();
    if (old >= 0 && old != target) ChangeItem(old, 0, LVIS_FOCUSED, LVIF_STATE);
    if (!Valid(target)) return;
    UINT toggled = (FRows[size_t(target)].State & LVIS_SELECTED) ^ LVIS_SELECTED;
    ChangeItem(target, toggled | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, LVIF_STATE);
    FAnchor = target;
    return;
  }
  for (int i = 0; i < Count(); ++i)
    if (i != target) ChangeItem(i, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIF_STATE);
  ChangeItem(target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, LVIF_STATE);
  FAnchor = target;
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

// The first item from `start` on (wrapping when asked) that info describes;
// a virtual list asks its parent.
int TListView::Find(int start, const LVFINDINFO& info) {
  const int n = Count();
  if (n == 0) return -1;
  start = std::clamp(start, 0, n);
  if (FOwnerData) {
    NMLVFINDITEM nm{};
    nm.iStart = start;
    nm.lvfi = info;
    const LRESULT found = SendNotify(LVN_ODFINDITEM, &nm.hdr);
    return Valid(intptr_t(found)) ? int(found) : -1;
  }
  const std::string wanted = info.psz ? info.psz : "";
  auto matches = [&](int i) {
    if (info.flags & LVFI_PARAM) return FRows[size_t(i)].Param == info.lParam;
    if (info.flags & (LVFI_STRING | LVFI_PARTIAL)) {
      const std::string& text = FRows[size_t(i)].Texts[0];
      return (info.flags & LVFI_PARTIAL) ? StartsWithNoCase(text, wanted)
                                         : CompareTextNoCase(text, wanted) == 0;
    }
    return false;
  };
  for (int i = start; i < n; ++i)
    if (matches(i)) return i;
  if (info.flags & LVFI_WRAP)
    for (int i = 0; i < start && i < n; ++i)
      if (matches(i)) return i;
  return -1;
}

// Typed characters find the next item whose label starts with them; a
// pause starts a new prefix, and one key typed again steps through the
// items it starts.
void TListView::TypeAhead(char32_t c) {
  if (Count() == 0) return;
  const DWORD now = GetTickCount();
  if (now - FSearchTime > kSearchPause) FSearch.clear();
  FSearchTime = now;
  AppendUtf8(FSearch, c);
  std::string first;
  AppendUtf8(first, c);
  bool repeated = true;
  for (size_t k = 0; k < FSearch.size(); k += first.size())
    if (FSearch.compare(k, first.size(), first) != 0) repeated = false;
  const int focused = Focused();
  LVFINDINFO info;
  info.flags = LVFI_PARTIAL | LVFI_WRAP;
  const std::string prefix = repeated ? first : FSearch;
  info.psz = prefix.c_str();
  const int found = Find(repeated ? focused + 1 : std::max(focused, 0), info);
  if (!Valid(found) || !IsWindow(FHandle)) return;
  EnsureVisible(found, false);
  Select(found, false, false);
}

LRESULT TListView::InsertItem(const LVITEM* item) {
  if (!item || item->iSubItem != 0 || item->iItem < 0) return -1;
  if (FOwnerData) {
    // A virtual list only counts it and moves the states after it.
    if (FVirtualCount == INT_MAX) return -1;
    const int index = std::min(item->iItem, Count());
    ++FVirtualCount;
    FSelection.Insert(index);
    if (FFocus >= index) ++FFocus;
    if (FAnchor >= index) ++FAnchor;
    UpdateScrollBars();
    Redraw();
    NotifyItem(LVN_INSERTITEM, index);
    return index;
  }
  TRow row;
  row.Texts.emplace_back((item->mask & LVIF_TEXT) && item->pszText ? Utf8Sanitize(item->pszText)
                                                                   : std::string());
  if (item->mask & LVIF_PARAM) row.Param = item->lParam;
  if (item->mask & LVIF_IMAGE) row.Image = item->iImage;
  if (item->mask & LVIF_STATE) row.State = item->state & item->stateMask & kUserStates;
  if (CheckBoxes() && !(row.State & LVIS_STATEIMAGEMASK)) row.State |= INDEXTOSTATEIMAGEMASK(1);
  int index = std::min(item->iItem, Count());
  if (Style() & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    bool down = Style() & LVS_SORTDESCENDING;
    index = 0;
    while (index < Count()) {
      int cmp = CompareTextNoCase(FRows[size_t(index)].Texts[0], row.Texts[0]);
      if (down ? cmp < 0 : cmp > 0) break;
      ++index;
    }
  }
  bool focus = row.State & LVIS_FOCUSED;
  if (focus)
    for (TRow& r : FRows) r.State &= ~LVIS_FOCUSED;
  FRows.insert(FRows.begin() + index, std::move(row));
  if (FAnchor >= index) ++FAnchor;
  if (FEditItem >= index) ++FEditItem;
  UpdateScrollBars();
  Redraw();
  NotifyItem(LVN_INSERTITEM, index);
  return index;
}

bool TListView::DeleteItem(int i) {
  if (!Valid(i)) return false;
  NotifyItem(LVN_DELETEITEM, i);
  if (!Valid(i) || !IsWindow(FHandle)) return false;
  if (FEditItem == i) EndEdit(false);
  if (!Valid(i)) return false;
  if (FOwnerData) {
    --FVirtualCount;
    FSelection.Remove(i);
    if (FFocus == i)
      FFocus = -1;
    else if (FFocus > i)
      --FFocus;
  } else {
    FRows.erase(FRows.begin() + i);
  }
  if (FAnchor == i)
    FAnchor = -1;
  else if (FAnchor > i)
    --FAnchor;
  if (FEditItem > i) --FEditItem;
  SetTop(FTop);
  ScrollX(FScrollX);
  ScrollY(FScrollY);
  UpdateScrollBars();
  Redraw();
  return true;
}

void TListView::DeleteAll() {
  if (FEditItem >= 0) EndEdit(false);
  // A parent that answers LVN_DELETEALLITEMS with non-zero needs no word
  // per item; a virtual list has no items to speak of one by one.
  bool quiet = NotifyItem(LVN_DELETEALLITEMS, -1) != 0 || FOwnerData;
  if (!IsWindow(FHandle)) return;
  if (!quiet)
    for (int i = Count() - 1; i >= 0; --i)
      if (i < Count()) NotifyItem(LVN_DELETEITEM, i);
  if (!IsWindow(FHandle)) return;
  FRows.clear();
  FVirtualCount = 0;
  FSelection.Clear();
  FFocus = -1;
  FAnchor = -1;
  FTop = 0;
  FScrollX = Report() ? FScrollX : 0;
  FScrollY = 0;
  UpdateScrollBars();
  Redraw();
}

// A virtual list's count; the states of items past it go.
void TListView::SetItemCount(int count) {
  if (!FOwnerData) return;  // a plain list only took it as a hint of its size
  if (FEditItem >= count) EndEdit(false);
  FVirtualCount = std::max(0, count);
  FSelection.Clip(FVirtualCount);
  if (FFocus >= FVirtualCount) FFocus = -1;
  if (FAnchor >= FVirtualCount) FAnchor = -1;
  SetTop(FTop);
  ScrollX(FScrollX);
  ScrollY(FScrollY);
  UpdateScrollBars();
  Redraw();
}

LRESULT TListView::SetItem(const LVITEM* item) {
  if (!item || !Valid(item->iItem)) return FALSE;
  int i = item->iItem;
  if (FOwnerData) {
    // The parent holds everything but the states.
    if (item->iSubItem != 0 || (item->mask & ~UINT(LVIF_STATE))) return FALSE;
    SetState(i, item->state, item->stateMask);
    return TRUE;
  }
  if (item->iSubItem < 0 || size_t(item->iSubItem) > std::max<size_t>(FColumns.size(), 1))
    return FALSE;
  if (item->iSubItem > 0) {
    // Sub-items hold only text.
    if (!(item->mask & LVIF_TEXT)) return FALSE;
    std::vector<std::string>& texts = FRows[size_t(i)].Texts;
    if (texts.size() <= size_t(item->iSubItem)) texts.resize(size_t(item->iSubItem) + 1);
    texts[size_t(item->iSubItem)] = Utf8Sanitize(item->pszText ? item->pszText : "");
    RedrawItem(i);
    return TRUE;
  }
  UINT changed = 0;
  std::string text;
  const TRow& row = FRows[size_t(i)];
  if (item->mask & LVIF_TEXT) {
    text = Utf8Sanitize(item->pszText ? item->pszText : "");
    if (text != row.Texts[0]) changed |= LVIF_TEXT;
  }
  if ((item->mask & LVIF_PARAM) && item->lParam != row.Param) changed |= LVIF_PARAM;
  if ((item->mask & LVIF_IMAGE) && item->iImage != row.Image) changed |= LVIF_IMAGE;
  if (changed) {
    if (NotifyItem(LVN_ITEMCHANGING, i, 0, {}, row.State, row.State, changed)) return FALSE;
    if (!Valid(i)) return FALSE;
    TRow& r = FRows[size_t(i)];
    if (changed & LVIF_TEXT) r.Texts[0] = text;
    if (changed & LVIF_PARAM) r.Param = item->lParam;
    if (changed & LVIF_IMAGE) r.Image = item->iImage;
    // A new label changes the item's size in the icon views.
    if (Report())
      RedrawItem(i);
    else
      Redraw();
    NotifyItem(LVN_ITEMCHANGED, i, 0, {}, r.State, r.State, changed);
  }
  if ((item->mask & LVIF_STATE) && Valid(i)) SetState(i, item->state, item->stateMask);
  return TRUE;
}

LRESULT TListView::GetItem(LVITEM* item) {
  if (!item || !Valid(item->iItem) || item->iSubItem < 0) return FALSE;
  const int i = item->iItem;
  if (item->mask & LVIF_TEXT)
    CopyTextOut(ItemText(i, item->iSubItem), item->pszText, item->cchTextMax);
  if (!Valid(i)) return FALSE;
  if (item->iSubItem == 0) {
    if (item->mask & LVIF_PARAM) item->lParam = ItemParam(i);
    if (item->mask & LVIF_IMAGE) item->iImage = ItemImage(i);
    if (item->mask & LVIF_STATE) item->state = Valid(i) ? StateOf(i) & item->stateMask : 0;
  }
  return TRUE;
}

LRESULT TListView::InsertColumn(intptr_t index, const LVCOLUMN* col) {
  if (!col || index < 0) return -1;
  index = std::min<intptr_t>(index, intptr_t(FColumns.size()));
  TColumn c;
  if (col->mask & LVCF_TEXT) c.Text = Utf8Sanitize(col->pszText ? col->pszText : "");
  if (col->mask & LVCF_WIDTH) c.Width = std::max(0, col->cx);
  if (col->mask & LVCF_FMT) c.Format = col->fmt;
  c.SubItem = (col->mask & LVCF_SUBITEM) ? col->iSubItem : int(index);
  if (col->mask & LVCF_IMAGE) c.Image = col->iImage;
  // Column 0 always shows the label, so it is left-aligned.
  if (index == 0) c.Format &= ~LVCFMT_JUSTIFYMASK;
  FColumns.insert(FColumns.begin() + index, c);
  if (FHeader) {
    HDITEM hi;
    hi.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_IMAGE;
    hi.pszText = c.Text.data();
    hi.cxy = c.Width;
    hi.fmt = (c.Format & LVCFMT_JUSTIFYMASK) | HDF_STRING |
             ((c.Format & LVCFMT_IMAGE) ? HDF_IMAGE : 0);
    hi.iImage = c.Image;
    SendMessage(FHeader, HDM_INSERTITEM, WPARAM(index), reinterpret_cast<LPARAM>(&hi));
  }
  UpdateScrollBars();
  Redraw();
  return LRESULT(index);
}

// A report column's width, or in the list and small-icon views the width
// of every column of items. LVSCW_AUTOSIZE measures the texts: a virtual
// list's on screen only.
LRESULT TListView::SetColumnWidth(int column, int width) {
  const bool items = !Report();
  if (items ? column != 0 : (column < 0 || size_t(column) >= FColumns.size())) return FALSE;
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
    const int sub = items ? 0 : FColumns[size_t(column)].SubItem;
    width = (!items && width == LVSCW_AUTOSIZE_USEHEADER)
                ? TextWidth(FColumns[size_t(column)].Text) + 2 * kCellMargin + 8
                : 0;
    auto [first, last] = FOwnerData ? VisibleItems() : std::pair<int, int>{0, Count()};
    for (int i = first; i < last && i < Count(); ++i)
      width = std::max(width, TextWidth(ItemText(i, sub)) + 2 * kCellMargin);
    if (!IsWindow(FHandle)) return FALSE;
    if (column == 0 && CheckBoxes()) width += kStateIconWidth;
    if (items) width += int(IconSize().cx);
  }
  if (items) {
    FListWidth = std::max(1, width);
    ScrollX(FScrollX);
    UpdateScrollBars();
    Redraw();
    return TRUE;
  }
  LVCOLUMN col;
  col.mask = LVCF_WIDTH;
  col.cx = width;
  return SendMessage(FHandle, LVM_SETCOLUMN, WPARAM(column), reinterpret_cast<LPARAM>(&col));
}

// Takes the column widths from the header after it changed them.
void TListView::SyncHeader() {
  if (!FHeader) return;
  for (size_t c = 0; c < FColumns.size(); ++c) {
    HDITEM hi;
    hi.mask = HDI_WIDTH;
    if (SendMessage(FHeader, HDM_GETITEM, c, reinterpret_cast<LPARAM>(&hi)))
      FColumns[c].Width = hi.cxy;
  }
  UpdateScrollBars();
  Redraw();
}

// A merge sort on the items' data values: it stays in bounds and ends
// whatever the comparison answers, and keeps equal items in their order.
void TListView::Sort(PFNLVCOMPARE compare, LPARAM param) {
  if (!compare || Count() < 2) return;
  std::vector<TRow> rows = FRows, scratch(rows.size());
  for (size_t width = 1; width < rows.size(); width *= 2) {
    for (size_t lo = 0; lo < rows.size(); lo += 2 * width) {
      size_t mid = std::min(lo + width, rows.size()), hi = std::min(lo + 2 * width, rows.size());
      size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi)
        scratch[out++] = compare(rows[b].Param, rows[a].Param, param) < 0 ? rows[b++] : rows[a++];
      while (a < mid) scratch[out++] = rows[a++];
      while (b < hi) scratch[out++] = rows[b++];
    }
    rows.swap(scratch);
  }
  // A comparison that changed the list loses to the change.
  if (!IsWindow(FHandle) || rows.size() != FRows.size()) return;
  FRows = std::move(rows);
  FAnchor = -1;
  Redraw();
}

void TListView::SetTop(int top) {
  if (!Report()) return;
  top = std::clamp(top, 0, std::max(0, Count() - std::max(1, PerPage())));
  if (top == FTop) return;
  FTop = top;
  UpdateScrollBars();
  Redraw();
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
  FScrollX = x;
  Layout();
  UpdateScrollBars();
  Redraw();
}

void TListView::ScrollY(int y) {
  int most = 0;
  if (!Report() && !InColumns())
    most = ClampToInt(std::max<int64_t>(0, Extent() - ClientHeight()));
  y = std::clamp(y, 0, most);
  if (y == FScrollY) return;
  FScrollY = y;
  UpdateScrollBars();
  Redraw();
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
  if (FInBars) return;
  FInBars = true;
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
    SetScrollInfo(FHandle, SB_VERT, &si, TRUE);
  }
  if (style & WS_HSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = report ? std::max(0, TotalWidth() - 1) : ClampToInt(std::max<int64_t>(0, Extent() - 1));
    si.nPage = UINT(std::max(1, ClientWidth()));
    si.nPos = FScrollX;
    SetScrollInfo(FHandle, SB_HORZ, &si, TRUE);
  }
  FInBars = false;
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

bool TListView::ItemPrePaint(HDC dc, int i, LRESULT mode, const RECT& rc, NMLVCUSTOMDRAW& cd,
                             COLORREF& text, COLORREF& back) {
  back = FTextBack == CLR_DEFAULT ? (FBack == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : FBack)
                                  : FTextBack;
  text = FTextColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : FTextColor;
  if (!(mode & CDRF_NOTIFYITEMDRAW)) return true;
  const UINT state = StateOf(i);
  cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rc;
  cd.nmcd.dwItemSpec = DWORD_PTR(i);
  cd.nmcd.uItemState = ((state & LVIS_SELECTED) ? CDIS_SELECTED : 0U) |
                       ((state & LVIS_FOCUSED) && FFocusedWindow ? CDIS_FOCUS : 0U);
  cd.nmcd.lItemlParam = ItemParam(i);
  cd.clrText = text;
  cd.clrTextBk = back;
  LRESULT answer = SendNotify(NM_CUSTOMDRAW, &cd.nmcd.hdr);
  if (!IsWindow(FHandle) || !Valid(i)) return false;
  if (answer & CDRF_SKIPDEFAULT) return false;
  if (cd.clrText != CLR_DEFAULT) text = cd.clrText;
  if (cd.clrTextBk != CLR_DEFAULT && cd.clrTextBk != CLR_NONE) back = cd.clrTextBk;
  return true;
}

void TListView::DrawRow(HDC dc, int i, LRESULT mode) {
  NMLVCUSTOMDRAW cd{};
  COLORREF text, back;
  if (!ItemPrePaint(dc, i, mode, RowRect(i), cd, text, back)) return;
  const UINT state = StateOf(i);
  bool selected = state & LVIS_SELECTED;
  bool showSel = selected && (FFocusedWindow || (Style() & LVS_SHOWSELALWAYS));
  const TParts parts = Parts(i);
  RECT select = parts.Select;
  HBRUSH backBrush = CreateSolidBrush(back);
  RECT whole = RowRect(i);
  FillRect(dc, &whole, backBrush);
  DeleteObject(backBrush);
  if (showSel) {
    FillRect(dc, &select, GetSysColorBrush(FFocusedWindow ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  }
  for (int c = 0; c < int(FColumns.size()); ++c) {
    RECT cell = CellRect(i, c);
    if (cell.Right <= 0 || cell.Left >= ClientWidth()) continue;
    const TColumn& col = FColumns[size_t(c)];
    RECT tr{cell.Left + kCellMargin, cell.Top, cell.Right - kCellMargin, cell.Bottom};
    if (c == 0) tr.Left = parts.Label.Left + kCellMargin / 2;
    if (c == 0 && CheckBoxes()) {
      UINT image = (state & LVIS_STATEIMAGEMASK) >> 12;
      if (image) {
        RECT box{cell.Left + 2, cell.Top + (cell.Height() - 13) / 2, cell.Left + 15,
                 cell.Top + (cell.Height() - 13) / 2 + 13};
        DrawFrameControl(dc, &box, DFC_BUTTON,
                         DFCS_BUTTONCHECK | DFCS_FLAT | (image >= 2 ? DFCS_CHECKED : 0U));
      }
    }
    if (c == 0 && SmallImages()) {
      // The item's small image before its label (a bad index draws nothing).
      const RECT& icon = parts.Icon;
      ImageList_Draw(SmallImages(), ItemImage(i), dc, icon.Left,
                     icon.Top + (icon.Height() - int(IconSize().cy)) / 2, ILD_TRANSPARENT);
      if (!IsWindow(FHandle) || !Valid(i)) return;
    }
    bool inSel = showSel && (c == 0 || FullRow());
    SetTextColor(dc, inSel && FFocusedWindow ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                     : inSel                 ? GetSysColor(COLOR_BTNTEXT)
                                             : text);
    UINT justify = (col.Format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                   : (col.Format & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                        : DT_LEFT;
    const std::string s = ItemText(i, col.SubItem);
    if (!IsWindow(FHandle) || !Valid(i)) return;
    DrawText(dc, s.c_str(), int(s.size()), &tr,
             justify | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  if ((state & LVIS_FOCUSED) && FFocusedWindow) DrawFocusRect(dc, &select);
  if (FExStyle & LVS_EX_GRIDLINES) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    TSelectGuard p(dc, pen);
    MoveToEx(dc, whole.Left, whole.Bottom - 1, nullptr);
    LineTo(dc, whole.Right, whole.Bottom - 1);
    for (int c = 0; c < int(FColumns.size()); ++c) {
      int x = CellRect(i, c).Right - 1;
      MoveToEx(dc, x, whole.Top, nullptr);
      LineTo(dc, x, whole.Bottom);
    }
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
  if (mode & CDRF_NOTIFYITEMDRAW) {
    // The answer to the item stage may ask to hear after it too.
    cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    SendNotify(NM_CUSTOMDRAW, &cd.nmcd.hdr);
  }
}

// An item of the icon, small-icon and list views: its icon, and its label
// on the selection colour when selected.
void TListView::DrawIconItem(HDC dc, int i, LRESULT mode) {
  const TParts parts = Parts(i);
  if (!IsWindow(FHandle) || !Valid(i)) return;
  NMLVCUSTOMDRAW cd{};
  COLORREF text, back;
  if (!ItemPrePaint(dc, i, mode, parts.Bounds, cd, text, back)) return;
  const UINT state = StateOf(i);
  const bool showSel =
      (state & LVIS_SELECTED) && (FFocusedWindow || (Style() & LVS_SHOWSELALWAYS));
  const bool large = LargeIcons();
  const int image = ItemImage(i);
  const std::string label = ItemText(i, 0);
  if (!IsWindow(FHandle) || !Valid(i)) return;
  if (HIMAGELIST images = large ? LargeImages() : SmallImages()) {
    const SIZE size = ImageSize(images);
    const RECT& icon = parts.Icon;
    ImageList_Draw(images, image, dc, icon.Left + (icon.Width() - int(size.cx)) / 2,
                   icon.Top + (icon.Height() - int(size.cy)) / 2,
                   ILD_TRANSPARENT | (showSel && FFocusedWindow ? ILD_SELECTED : 0U));
  }
  if (CheckBoxes()) {
    UINT box = (state & LVIS_STATEIMAGEMASK) >> 12;
    if (box) {
      const RECT& s = parts.State;
      RECT r{s.Left + 2, s.Top + (s.Height() - 13) / 2, s.Left + 15, s.Top + (s.Height() - 13) / 2 + 13};
      DrawFrameControl(dc, &r, DFC_BUTTON,
                       DFCS_BUTTONCHECK | DFCS_FLAT | (box >= 2 ? DFCS_CHECKED : 0U));
    }
  }
  RECT labelRect = parts.Label;
  HBRUSH fill = showSel ? nullptr : CreateSolidBrush(back);
  FillRect(dc, &labelRect, fill ? fill : GetSysColorBrush(FFocusedWindow ? COLOR_HIGHLIGHT
                                                                          : COLOR_BTNFACE));
  if (fill) DeleteObject(fill);
  SetTextColor(dc, showSel && FFocusedWindow ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                   : showSel                 ? GetSysColor(COLOR_BTNTEXT)
                                             : text);
  if (large) {
    RECT tr{labelRect.Left + kLargeIconGap, labelRect.Top + 1, labelRect.Right - kLargeIconGap,
            labelRect.Bottom};
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, tr.Left, tr.Top, tr.Right, tr.Bottom);
    DrawText(dc, label.c_str(), int(label.size()), &tr,
             DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    RestoreDC(dc, saved);
  } else {
    RECT tr{labelRect.Left + kCellMargin, labelRect.Top, labelRect.Right - kCellMargin / 2,
            labelRect.Bottom};
    DrawText(dc, label.c_str(), int(label.size()), &tr,
             DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  if ((state & LVIS_FOCUSED) && FFocusedWindow) DrawFocusRect(dc, &labelRect);
  if (mode & CDRF_NOTIFYITEMDRAW) {
    cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    SendNotify(NM_CUSTOMDRAW, &cd.nmcd.hdr);
  }
}

void TListView::Paint(HDC dc) {
  RECT client;
  GetClientRect(FHandle, &client);
  int saved = SaveDC(dc);
  TSelectGuard font(dc, EffectiveFont(FFont));
  COLORREF back = FBack == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : FBack;
  if (FBack != CLR_NONE) {
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  SetBkMode(dc, TRANSPARENT);
  NMCUSTOMDRAW cd{};
  cd.dwDrawStage = CDDS_PREPAINT;
  cd.hdc = dc;
  cd.rc = client;
  LRESULT mode = SendNotify(NM_CUSTOMDRAW, &cd.hdr);
  if (!IsWindow(FHandle) || (mode & CDRF_SKIPDEFAULT)) {
    RestoreDC(dc, saved);
    return;
  }
  // Only the items on screen are drawn (and, in a virtual list, asked for),
  // however long the list.
  auto [first, last] = VisibleItems();
  for (int i = first; i < last && i < Count(); ++i) {
    if (Report())
      DrawRow(dc, i, mode);
    else
      DrawIconItem(dc, i, mode);
    if (!IsWindow(FHandle)) break;
  }
  if (IsWindow(FHandle) && (mode & CDRF_NOTIFYPOSTPAINT)) {
    cd.dwDrawStage = CDDS_POSTPAINT;
    SendNotify(NM_CUSTOMDRAW, &cd.hdr);
  }
  RestoreDC(dc, saved);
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

void TListView::KeyDown(WPARAM vk) {
  NMLVKEYDOWN nm{};
  nm.wVKey = WORD(vk);
  SendNotify(LVN_KEYDOWN, &nm.hdr);
  if (!IsWindow(FHandle) || Count() == 0) return;
  bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  int cur = Focused();
  switch (vk) {
    case VK_SPACE:
      if (cur < 0) return;
      if (CheckBoxes() && !ctrl) {
        UINT image = (StateOf(cur) & LVIS_STATEIMAGEMASK) >> 12;
        SetState(cur, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
      } else if (ctrl) {
        Select(cur, true, false);
      }
      return;
    case VK_LEFT:
    case VK_RIGHT:
      if (Report()) {
        ScrollX(FScrollX + (vk == VK_LEFT ? -FRowHeight : FRowHeight));
        return;
      }
      break;
    default:
      break;
  }
  int target = KeyTarget(cur, vk);
  if (!Valid(target)) return;
  EnsureVisible(target, false);
  if (ctrl && !shift) {
    // Ctrl moves only the focus.
    SetState(target, LVIS_FOCUSED, LVIS_FOCUSED);
    return;
  }
  Select(target, false, shift);
  if (!shift) FAnchor = target;
}

bool TListView::BeginEdit(int i) {
  if (!Valid(i)) return false;
  if (FEditItem >= 0) EndEdit(true);
  if (!Valid(i) || !IsWindow(FHandle)) return false;
  NMLVDISPINFO nm{};
  nm.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  nm.item.iItem = i;
  nm.item.lParam = ItemParam(i);
  nm.item.state = StateOf(i);
  std::string text = ItemText(i, 0);
  if (!Valid(i) || !IsWindow(FHandle)) return false;
  nm.item.pszText = text.data();
  nm.item.cchTextMax = int(text.size()) + 1;
  if (SendNotify(LVN_BEGINLABELEDIT, &nm.hdr) || !Valid(i) || !IsWindow(FHandle)) return false;
  EnsureVisible(i, false);
  RECT r = PartRect(i, LVIR_LABEL);
  int width = std::max(40, int(r.Width()));
  int height = r.Height() + 2;
  if (LargeIcons()) {
    // Under a large icon the box takes the cell's width, one line high.
    const SIZE c = Cell();
    const POINT o = CellOrigin(i);
    r.Left = o.X;
    width = c.cx;
    height = FLineHeight + 6;
  }
  FEditItem = i;
  FEdit = CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, text.c_str(),
                         WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, r.Left, r.Top - 1, width, height,
                         FHandle, reinterpret_cast<HMENU>(intptr_t(kEditId)), nullptr, nullptr);
  if (!FEdit) {
    FEditItem = -1;
    return false;
  }
  SendMessage(FEdit, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), 0);
  SendMessage(FEdit, EM_SETSEL, 0, -1);
  SetFocus(FEdit);
  return true;
}

// Ends label editing; the parent decides whether the new text stays.
void TListView::EndEdit(bool keep) {
  if (FEnding || !FEdit) return;
  FEnding = true;
  HWND edit = FEdit;
  int i = FEditItem;
  FEdit = nullptr;
  FEditItem = -1;
  int length = GetWindowTextLength(edit);
  std::string text(size_t(std::max(0, length)) + 1, '\0');
  GetWindowText(edit, text.data(), length + 1);
  text.resize(size_t(std::max(0, length)));
  bool hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  if (hadFocus && IsWindow(FHandle)) SetFocus(FHandle);
  if (Valid(i)) {
    NMLVDISPINFO nm{};
    nm.item.mask = LVIF_TEXT;
    nm.item.iItem = i;
    nm.item.lParam = ItemParam(i);
    nm.item.pszText = keep ? text.data() : nullptr;
    nm.item.cchTextMax = keep ? int(text.size()) + 1 : 0;
    if (SendNotify(LVN_ENDLABELEDIT, &nm.hdr) && keep && Valid(i) && !FOwnerData) {
      LVITEM set;
      set.mask = LVIF_TEXT;
      set.iItem = i;
      set.pszText = text.data();
      SetItem(&set);
    }
  }
  FEnding = false;
}

void TListView::HeaderNotify(NMHEADER* nm) {
  switch (nm->hdr.code) {
    case HDN_ITEMCHANGED:
    case HDN_TRACK:
      if (nm->hdr.code == HDN_TRACK && nm->pitem && size_t(nm->iItem) < FColumns.size()) {
        FColumns[size_t(nm->iItem)].Width = std::max(0, nm->pitem->cxy);
        UpdateScrollBars();
        Redraw();
      } else {
        SyncHeader();
      }
      Layout();
      break;
    case HDN_ITEMCLICK:
      if (!(Style() & LVS_NOSORTHEADER)) NotifyItem(LVN_COLUMNCLICK, -1, nm->iItem);
      break;
    default:
      break;
  }
}

// The scroll bars: a report scrolls by rows and pixels, the icon views by
// icon rows (pixels for the thumb), the list by columns.
void TListView::OnScroll(int bar, WPARAM wParam) {
  const bool vert = bar == SB_VERT;
  const bool report = Report();
  const SIZE c = Cell();
  const int line = report ? (vert ? 1 : FRowHeight) : (vert ? int(c.cy) : int(c.cx));
  const int page = report ? (vert ? std::max(1, PerPage()) : ClientWidth())
                          : (vert ? ClientHeight() : ClientWidth());
  const int pos = report && vert ? FTop : (vert ? FScrollY : FScrollX);
  auto go = [&](int to) {
    if (report && vert)
      SetTop(to);
    else if (vert)
      ScrollY(to);
    else
      ScrollX(to);
  };
  switch (LOWORD(uint32_t(wParam))) {
    case SB_LINEUP:
      go(pos - line);
      break;
    case SB_LINEDOWN:
      go(pos + line);
      break;
    case SB_PAGEUP:
      go(pos - std::max(line, page));
      break;
    case SB_PAGEDOWN:
      go(pos + std::max(line, page));
      break;
    case SB_TOP:
      go(0);
      break;
    case SB_BOTTOM:
      go(INT_MAX / 2);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si;
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(FHandle, bar, &si);
      go(si.nTrackPos);
      break;
    }
    default:
      break;
  }
}
LRESULT TListView::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = FHandle;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs) {
        FWantVert = DWORD(cs->style) & WS_VSCROLL;
        FWantHorz = DWORD(cs->style) & WS_HSCROLL;
        SetWindowLongPtr(h, GWL_STYLE,
                         GetWindowLongPtr(h, GWL_STYLE) & ~LONG_PTR(WS_VSCROLL | WS_HSCROLL));
      }
      break;
    }
    case WM_CREATE: {
      // The scroll bars follow the items and columns; a list is virtual
      // from its creation on.
      FWantVert = FWantHorz = true;
      FOwnerData = Style() & LVS_OWNERDATA;
      FAlignLeft = Style() & LVS_ALIGNLEFT;
      MeasureFont();
      DWORD hs = WS_CHILD | WS_VISIBLE | HDS_HORZ | HDS_FULLDRAG;
      if (!(Style() & LVS_NOSORTHEADER)) hs |= HDS_BUTTONS;
      FHeader = CreateWindowEx(0, WC_HEADER, "", hs, 0, 0, 0, 0, h,
                               reinterpret_cast<HMENU>(intptr_t(kHeaderId)), nullptr, nullptr);
      Layout();
      UpdateScrollBars();
      return 0;
    }
    case WM_DESTROY:
      FEdit = nullptr;
      FEditItem = -1;
      DeleteAll();
      break;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      PaintInto(h, wParam, [this](HDC dc) { Paint(dc); });
      return 0;
    case WM_SETFONT:
      FFont = reinterpret_cast<HFONT>(wParam);
      MeasureFont();
      if (FHeader) SendMessage(FHeader, WM_SETFONT, wParam, lParam);
      Layout();
      UpdateScrollBars();
      if (LOWORD(uint32_t(lParam))) Redraw();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FFont);
    case WM_SIZE:
      Layout();
      SetTop(FTop);
      ScrollX(FScrollX);
      ScrollY(FScrollY);
      UpdateScrollBars();
      if (!Report()) Redraw();  // the grid may hold more or fewer items a line
      return 0;
    case WM_STYLECHANGED: {
      // SetWindowLongPtr's record: the old style, then the new.
      struct TStyles {
        DWORD Old, New;
      };
      auto* s = reinterpret_cast<const TStyles*>(lParam);
      if (wParam != WPARAM(GWL_STYLE) || !s) return 0;
      const DWORD changed = s->Old ^ s->New;
      if (changed & LVS_ALIGNMASK) FAlignLeft = s->New & LVS_ALIGNLEFT;
      if (changed & (LVS_TYPEMASK | LVS_ALIGNMASK | LVS_NOCOLUMNHEADER)) ViewChanged();
      return 0;
    }
    case WM_SETFOCUS: {
      FFocusedWindow = true;
      Redraw();
      NMHDR nm{};
      SendNotify(NM_SETFOCUS, &nm);
      return 0;
    }
    case WM_KILLFOCUS: {
      FFocusedWindow = false;
      Redraw();
      NMHDR nm{};
      SendNotify(NM_KILLFOCUS, &nm);
      return 0;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      if (nm && FHeader && nm->hwndFrom == FHeader) HeaderNotify(reinterpret_cast<NMHEADER*>(nm));
      return 0;
    }
    case WM_COMMAND:
      if (FEdit && reinterpret_cast<HWND>(lParam) == FEdit &&
          HIWORD(uint32_t(wParam)) == EN_KILLFOCUS)
        EndEdit(true);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      bool ctrl = wParam & MK_CONTROL, shift = wParam & MK_SHIFT;
      UINT flags = 0;
      int sub = -1;
      int i = HitTest(pt, flags, sub);
      bool wasOnlySelected = Valid(i) && (StateOf(i) & LVIS_FOCUSED) &&
                             (StateOf(i) & LVIS_SELECTED) && FFocusedWindow &&
                             SelectedCount() == 1;
      if (FEditItem >= 0) EndEdit(true);
      if (GetFocus() != h) SetFocus(h);
      if (!IsWindow(h)) return 0;
      if (msg == WM_RBUTTONDOWN) {
        // A right click on an unselected item selects it alone.
        if (!Valid(i))
          Select(-1, false, false);
        else if (!(StateOf(i) & LVIS_SELECTED))
          Select(i, false, false);
        if (!IsWindow(h)) return 0;
        NotifyItem(NM_RCLICK, i, std::max(0, sub), pt);
        return 0;
      }
      if (Valid(i) && flags == LVHT_ONITEMSTATEICON && CheckBoxes()) {
        UINT image = (StateOf(i) & LVIS_STATEIMAGEMASK) >> 12;
        SetState(i, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
      } else if (msg == WM_LBUTTONDOWN || Valid(i)) {
        Select(i, ctrl, shift);
      }
      if (!IsWindow(h)) return 0;
      NotifyItem(msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK, Valid(i) ? i : -1,
                 std::max(0, sub), pt);
      // A second click on the focused, only selected item edits its label.
      if (msg == WM_LBUTTONDOWN && wasOnlySelected && !ctrl && !shift && IsWindow(h) &&
          (Style() & LVS_EDITLABELS) && flags == LVHT_ONITEMLABEL && sub == 0)
        BeginEdit(i);
      return 0;
    }
    case WM_KEYDOWN:
      if (FEdit && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        EndEdit(wParam == VK_RETURN);
        return 0;
      }
      KeyDown(wParam);
      return 0;
    case WM_CHAR:
      if (wParam >= 0x20 && !FEdit) TypeAhead(char32_t(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      ScrollLines(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -kWheelLines : kWheelLines);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      OnScroll(msg == WM_VSCROLL ? SB_VERT : SB_HORZ, wParam);
      return 0;

    case LVM_GETITEMCOUNT:
      return Count();
    case LVM_INSERTITEM:
      return InsertItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_DELETEITEM:
      return DeleteItem(int(intptr_t(wParam))) ? TRUE : FALSE;
    case LVM_DELETEALLITEMS:
      DeleteAll();
      return TRUE;
    case LVM_SETITEM:
      return SetItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEM:
      return GetItem(reinterpret_cast<LVITEM*>(lParam));
    case LVM_SETITEMTEXT: {
      auto* item = reinterpret_cast<LVITEM*>(lParam);
      if (!item) return FALSE;
      LVITEM set = *item;
      set.mask = LVIF_TEXT;
      set.iItem = int(intptr_t(wParam));
      return SetItem(&set);
    }
    case LVM_GETITEMTEXT: {
      auto* item = reinterpret_cast<LVITEM*>(lParam);
      if (!item || !Valid(intptr_t(wParam)) || item->iSubItem < 0) return 0;
      return CopyTextOut(ItemText(int(wParam), item->iSubItem), item->pszText, item->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEM*>(lParam);
      if (!item) return FALSE;
      if (intptr_t(wParam) == -1) {
        SetAllStates(item->state, item->stateMask);
        return TRUE;
      }
      if (!Valid(intptr_t(wParam))) return FALSE;
      SetState(int(wParam), item->state, item->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return Valid(intptr_t(wParam)) ? LRESULT(StateOf(int(wParam)) & UINT(lParam)) : 0;
    case LVM_GETSELECTEDCOUNT:
      return SelectedCount();
    case LVM_GETNEXTITEM: {
      int start = int(intptr_t(wParam));
      UINT flags = LOWORD(uint32_t(lParam));
      UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED);
      int step = (flags & LVNI_ABOVE) ? -1 : 1;
      int from = start < 0 ? (step > 0 ? 0 : Count() - 1) : start + step;
      if (FOwnerData) {
        // Found from the focus and the selected runs, not item by item.
        if (want & LVNI_FOCUSED) {
          bool ahead = step > 0 ? FFocus >= from : FFocus <= from;
          return Valid(FFocus) && ahead && (StateOf(FFocus) & want) == want ? FFocus : -1;
        }
        if (want & LVNI_SELECTED) {
          int i = step > 0 ? FSelection.Next(from - 1) : FSelection.Previous(from + 1);
          return Valid(i) ? i : -1;
        }
        return Valid(from) ? from : -1;
      }
      for (int i = from; Valid(i); i += step)
        if ((FRows[size_t(i)].State & want) == want) return i;
      return -1;
    }
    case LVM_SORTITEMS:
      // A virtual list's order is its parent's.
      if (FOwnerData) return FALSE;
      Sort(reinterpret_cast<PFNLVCOMPARE>(lParam), LPARAM(wParam));
      return TRUE;
    case LVM_SCROLL: {
      int dx = int(intptr_t(wParam)), dy = int(intptr_t(lParam));
      if (Report()) {
        int rows = dy / FRowHeight;
        if (rows == 0 && dy != 0) rows = dy > 0 ? 1 : -1;
        SetTop(FTop + rows);
        ScrollX(FScrollX + dx);
      } else if (View() == LVS_LIST) {
        // Whole columns, at least one for any move.
        const int width = int(Cell().cx);
        int columns = dx / width;
        if (columns == 0 && dx != 0) columns = dx > 0 ? 1 : -1;
        ScrollLines(columns);
      } else {
        ScrollX(ClampToInt(int64_t(FScrollX) + dx));
        ScrollY(ClampToInt(int64_t(FScrollY) + dy));
      }
      return TRUE;
    }
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || !Valid(intptr_t(wParam))) return FALSE;
      *r = PartRect(int(wParam), r->Left);
      return TRUE;
    }
    case LVM_SETITEMCOUNT:
      SetItemCount(int(std::clamp<intptr_t>(intptr_t(wParam), 0, INT_MAX)));
      return TRUE;
    case LVM_ARRANGE: {
      if (Report() || View() == LVS_LIST) return TRUE;
      const UINT code = UINT(wParam);
      FAlignLeft = code == LVA_ALIGNLEFT   ? true
                   : code == LVA_ALIGNTOP  ? false
                                           : (Style() & LVS_ALIGNLEFT) != 0;
      ViewChanged();
      return TRUE;
    }
    case LVM_FINDITEM: {
      auto* info = reinterpret_cast<const LVFINDINFO*>(lParam);
      if (!info) return -1;
      return Find(intptr_t(wParam) < 0 ? 0 : int(std::min<WPARAM>(wParam, INT_MAX - 1)) + 1, *info);
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      int sub = -1;
      info->iItem = HitTest(info->pt, info->flags, sub);
      if (msg == LVM_SUBITEMHITTEST) {
        // A sub-item hit counts anywhere in the row's cells.
        UINT flags = 0;
        int row = FTop + (info->pt.Y - HeaderHeight()) / std::max(1, FRowHeight);
        if (info->iItem < 0 && sub >= 0 && Valid(row) && info->pt.Y >= HeaderHeight()) {
          info->iItem = row;
          info->flags = flags | LVHT_ONITEMLABEL;
        }
        info->iSubItem = info->iItem >= 0 ? sub : -1;
      }
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
      if (!Valid(intptr_t(wParam))) return FALSE;
      EnsureVisible(int(wParam), lParam != 0);
      return TRUE;
    case LVM_GETTOPINDEX:
      // The first item of the first column a list shows; the icon views
      // have no top item.
      if (Report()) return FTop;
      return View() == LVS_LIST ? VisibleItems().first : 0;
    case LVM_GETCOUNTPERPAGE:
      if (Report()) return PerPage();
      if (View() == LVS_LIST) return std::max(1, ClientWidth() / int(Cell().cx)) * PerLine();
      return Count();
    case LVM_GETHEADER:
      return reinterpret_cast<LRESULT>(FHeader);
    case LVM_SETBKCOLOR:
      FBack = COLORREF(lParam);
      Redraw();
      return TRUE;
    case LVM_GETBKCOLOR:
      return LRESULT(FBack == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : FBack);
    case LVM_SETTEXTBKCOLOR:
      FTextBack = COLORREF(lParam);
      Redraw();
      return TRUE;
    case LVM_GETTEXTBKCOLOR:
      return LRESULT(FTextBack == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : FTextBack);
    case LVM_SETTEXTCOLOR:
      FTextColor = COLORREF(lParam);
      Redraw();
      return TRUE;
    case LVM_GETTEXTCOLOR:
      return LRESULT(FTextColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : FTextColor);
    case LVM_SETIMAGELIST: {
      if (wParam > LVSIL_STATE) return 0;
      LPARAM old = FImages[wParam];
      FImages[wParam] = lParam;
      if (wParam == LVSIL_SMALL) {
        // The header shows the columns' images from the same list.
        if (FHeader) SendMessage(FHeader, HDM_SETIMAGELIST, 0, lParam);
        MeasureFont();
      }
      if (wParam != LVSIL_STATE) {
        ScrollX(FScrollX);
        ScrollY(FScrollY);
        UpdateScrollBars();
        Redraw();
      }
      return LRESULT(old);
    }
    case LVM_GETIMAGELIST:
      return wParam <= LVSIL_STATE ? LRESULT(FImages[wParam]) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = FExStyle;
      DWORD mask = wParam ? DWORD(wParam) : 0xFFFFFFFFu;
      FExStyle = (FExStyle & ~mask) | (DWORD(lParam) & mask);
      if (CheckBoxes() && !(old & LVS_EX_CHECKBOXES))
        for (TRow& r : FRows)
          if (!(r.State & LVIS_STATEIMAGEMASK)) r.State |= INDEXTOSTATEIMAGEMASK(1);
      if (!(FExStyle & LVS_EX_CHECKBOXES) && (old & LVS_EX_CHECKBOXES))
        for (TRow& r : FRows) r.State &= ~LVIS_STATEIMAGEMASK;
      MeasureFont();
      UpdateScrollBars();
      Redraw();
      return LRESULT(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return LRESULT(FExStyle);
    case LVM_INSERTCOLUMN:
      return InsertColumn(intptr_t(wParam), reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_DELETECOLUMN:
      if (wParam >= FColumns.size()) return FALSE;
      FColumns.erase(FColumns.begin() + intptr_t(wParam));
      if (FHeader) SendMessage(FHeader, HDM_DELETEITEM, wParam, 0);
      UpdateScrollBars();
      Redraw();
      return TRUE;
    case LVM_SETCOLUMN: {
      auto* col = reinterpret_cast<const LVCOLUMN*>(lParam);
      if (!col || wParam >= FColumns.size()) return FALSE;
      TColumn& c = FColumns[wParam];
      HDITEM hi;
      if (col->mask & LVCF_TEXT) {
        c.Text = Utf8Sanitize(col->pszText ? col->pszText : "");
        hi.mask |= HDI_TEXT;
      }
      if (col->mask & LVCF_WIDTH) {
        c.Width = std::max(0, col->cx);
        hi.mask |= HDI_WIDTH;
      }
      if (col->mask & LVCF_FMT) {
        c.Format = wParam == 0 ? (col->fmt & ~LVCFMT_JUSTIFYMASK) : col->fmt;
        hi.mask |= HDI_FORMAT;
      }
      if (col->mask & LVCF_SUBITEM) c.SubItem = col->iSubItem;
      if (col->mask & LVCF_IMAGE) {
        c.Image = col->iImage;
        hi.mask |= HDI_IMAGE;
        hi.iImage = c.Image;
      }
      if (FHeader && hi.mask) {
        std::string text = c.Text;
        hi.pszText = text.data();
        hi.cxy = c.Width;
        // The header keeps its own drawing bits (owner-draw, sort arrows).
        HDITEM cur;
        cur.mask = HDI_FORMAT;
        SendMessage(FHeader, HDM_GETITEM, wParam, reinterpret_cast<LPARAM>(&cur));
        hi.fmt = (cur.fmt & ~(HDF_JUSTIFYMASK | HDF_IMAGE)) | (c.Format & LVCFMT_JUSTIFYMASK) |
                 ((c.Format & LVCFMT_IMAGE) ? HDF_IMAGE : 0);
        SendMessage(FHeader, HDM_SETITEM, wParam, reinterpret_cast<LPARAM>(&hi));
      }
      UpdateScrollBars();
      Redraw();
      return TRUE;
    }
    case LVM_GETCOLUMN: {
      auto* col = reinterpret_cast<LVCOLUMN*>(lParam);
      if (!col || wParam >= FColumns.size()) return FALSE;
      const TColumn& c = FColumns[wParam];
      if (col->mask & LVCF_TEXT) CopyTextOut(c.Text, col->pszText, col->cchTextMax);
      if (col->mask & LVCF_WIDTH) col->cx = c.Width;
      if (col->mask & LVCF_FMT) col->fmt = c.Format;
      if (col->mask & LVCF_SUBITEM) col->iSubItem = c.SubItem;
      if (col->mask & LVCF_IMAGE) col->iImage = c.Image;
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      if (!Report()) return wParam == 0 ? ListColumnWidth() : 0;
      return wParam < FColumns.size() ? FColumns[wParam].Width : 0;
    case LVM_SETCOLUMNWIDTH:
      return SetColumnWidth(int(std::min<WPARAM>(wParam, INT_MAX)), int(intptr_t(lParam)));
    case LVM_EDITLABEL:
      if (intptr_t(wParam) < 0) {
        EndEdit(false);
        return 0;
      }
      return BeginEdit(int(wParam)) ? reinterpret_cast<LRESULT>(FEdit) : 0;
    case LVM_GETEDITCONTROL:
      return reinterpret_cast<LRESULT>(FEdit);
    default:
      break;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

void RegisterListViewClass() { RegisterStateClass<TListView>(WC_LISTVIEW, CS_DBLCLKS); }

}  // namespace plat::controls
