// Internal to the controls library: the LISTVIEW window's state and the
// pieces its files share. The window is one class, TListView, over five
// files: the selection runs (listview_ranges.cpp), layout, scrolling and
// hit testing (listview_layout.cpp), painting (listview_paint.cpp), items,
// columns and states (listview_state.cpp), and the window procedure with
// keys and label editing (listview.cpp).
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/header.h"
#include "platform/controls/imagelist.h"
#include "platform/controls/internal/control_util.h"
#include "platform/controls/listview.h"
#include "platform/rtl/block_store.h"

namespace plat::controls::listview {

inline constexpr int kHeaderId = 0;
inline constexpr int kEditId = 1;
inline constexpr int kCellMargin = 4;
inline constexpr int kStateIconWidth = 16;
// Room around a large icon and between it and its label.
inline constexpr int kLargeIconGap = 2;
// Lines a label under a large icon shows at most.
inline constexpr int kLabelLines = 2;
// The width of a list or small-icon column, in average characters, until
// LVM_SETCOLUMNWIDTH sets one.
inline constexpr int kListColumnChars = 16;
// A pause in typing after which the next character starts a new search.
inline constexpr DWORD kSearchPause = 1000;
inline constexpr int kDispTextBytes = 260;
// The most rows a plain list makes room for ahead, when told how many come.
inline constexpr int kMostRowsMadeRoomFor = 1 << 22;
inline constexpr UINT kUserStates =
    LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED | LVIS_STATEIMAGEMASK;

struct TRow {
  std::vector<std::string> Texts;  // the label, then the sub-items
  UINT State = 0;
  // The parent tells its texts (LPSTR_TEXTCALLBACK): Texts stays empty.
  bool AskText = false;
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
// selection of a list, whatever its count, costs what its runs do; the
// number of members is kept as they change.
class TRanges {
 public:
  using TRun = std::pair<int, int>;

  bool Contains(int i) const {
    auto it = std::upper_bound(FRuns.begin(), FRuns.end(), i,
                               [](int v, const TRun& r) { return v < r.first; });
    return it != FRuns.begin() && std::prev(it)->second >= i;
  }
  bool Empty() const { return FRuns.empty(); }
  int64_t Count() const { return FCount; }
  // The first member after `after` (or before it, going back), -1 when none.
  int Next(int after) const;
  int Previous(int before) const;
  void Set(int lo, int hi, bool on);
  void Clear() {
    FRuns.clear();
    FCount = 0;
  }
  // Members from count on go.
  void Clip(int count);
  // A new unselected item at `at`: the members from there move up.
  void Insert(int at);
  // The item at `at` goes: the members after it move down.
  void Remove(int at);
  const std::vector<TRun>& Runs() const { return FRuns; }
  // The members from lo to hi, in order.
  std::vector<int> Members(int lo, int hi) const;

 private:
  std::vector<TRun> FRuns;
  int64_t FCount = 0;
};

// A run of items whose membership differs between two sets.
struct TChangedRun {
  int From;
  int To;
  bool Added;
};

std::vector<TChangedRun> ChangedRuns(const TRanges& before, const TRanges& after);

// The parts of an item in client coordinates.
struct TParts {
  RECT Bounds;
  RECT State;
  RECT Icon;
  RECT Label;
  RECT Select;
};

inline RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom)};
}

inline bool Inside(const RECT& r, POINT p) {
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

inline int ClampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); }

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
  // Whether the item's texts are the parent's to tell.
  bool AsksText(int i) const { return FOwnerData || FRows[size_t(i)].AskText; }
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
  // Row i's state becomes now: the selected runs and the focus follow it.
  void SetRowState(int i, UINT now);
  // The rows that hold the selection or the focus, in order, but `except`.
  std::vector<int> MarkedRows(int except) const;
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
  // Moves what the view shows (a report's rows, under its header) by
  // (dx, dy) pixels and repaints only what comes into sight; false when
  // all must be repainted.
  bool ScrollPixels(int64_t dx, int64_t dy);
  void ScrollX(int x);
  void ScrollY(int y);
  // Scrolls by lines of the view: rows of a report or of icons, columns
  // of a list.
  void ScrollLines(int lines);
  void EnsureVisible(int i, bool partial);
  void UpdateScrollBars();
  void Layout();
  void ViewChanged();
  void Redraw() {
    if (FHeld)
      FRedrawHeld = true;
    else
      InvalidateRect(FHandle, nullptr, TRUE);
  }
  // WM_SETREDRAW: while redrawing is off the list only notes that it must
  // lay out its scroll bars and repaint, and does both once it is on again.
  void HoldRedraw(bool hold);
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
  // A list of a large document's hundred thousand rows takes large pages.
  std::vector<TRow, TLargeBlockAllocator<TRow>> FRows;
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
  // Redrawing is off (WM_SETREDRAW); the scroll bars and the picture wait.
  bool FHeld = false;
  bool FBarsHeld = false;
  bool FRedrawHeld = false;
  // A virtual list: its count.
  bool FOwnerData = false;
  int FVirtualCount = 0;
  // The selected items as runs and the focused item, kept as the items and
  // their states change (a plain list's rows hold theirs too), so that
  // moving the selection or counting it costs the same at any length.
  TRanges FSelection;
  int FFocus = -1;
  std::string FSearch;
  DWORD FSearchTime = 0;
  COLORREF FBack = CLR_DEFAULT;
  COLORREF FTextBack = CLR_DEFAULT;
  COLORREF FTextColor = CLR_DEFAULT;
  LPARAM FImages[3] = {0, 0, 0};
};

}  // namespace plat::controls::listview
