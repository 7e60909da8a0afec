// The LISTVIEW window class, report mode.
#include "platform/controls/listview.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/edit.h"
#include "platform/controls/header.h"
#include "platform/controls/imagelist.h"
#include "platform/controls/internal/control_util.h"
#include "platform/rtl/utf8.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"

namespace plat::controls {

namespace {

constexpr int kHeaderId = 0;
constexpr int kEditId = 1;
constexpr int kCellMargin = 4;
constexpr int kStateIconWidth = 16;
constexpr int kWheelLines = 3;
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

class TListView {
 public:
  explicit TListView(HWND hwnd) : FHandle(hwnd) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)); }
  int Count() const { return int(FRows.size()); }
  bool Valid(intptr_t i) const { return i >= 0 && i < intptr_t(FRows.size()); }
  bool FullRow() const { return FExStyle & LVS_EX_FULLROWSELECT; }
  bool CheckBoxes() const { return FExStyle & LVS_EX_CHECKBOXES; }
  HIMAGELIST SmallImages() const { return reinterpret_cast<HIMAGELIST>(FImages[LVSIL_SMALL]); }
  // The small images' size; 0 by 0 without them.
  SIZE IconSize() const {
    int cx = 0, cy = 0;
    if (!SmallImages() || !ImageList_GetIconSize(SmallImages(), &cx, &cy)) cx = cy = 0;
    return SIZE{cx, cy};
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
    int top = HeaderHeight() + (i - FTop) * FRowHeight;
    return RECT{-FScrollX, top, -FScrollX + TotalWidth(), top + FRowHeight};
  }
  RECT PartRect(int i, int part) const;
  RECT CellRect(int i, int c) const;
  const std::string& Text(int i, int sub) const {
    static const std::string empty;
    const TRow& r = FRows[size_t(i)];
    return sub >= 0 && size_t(sub) < r.Texts.size() ? r.Texts[size_t(sub)] : empty;
  }

  LRESULT SendNotify(UINT code, NMHDR* nm) { return NotifyParent(FHandle, nm, code); }
  LRESULT NotifyItem(UINT code, int item, int sub = 0, POINT pt = {}, UINT newState = 0,
                     UINT oldState = 0, UINT changed = 0);
  bool ChangeItem(int i, UINT state, UINT mask, UINT changed);
  bool SetState(int i, UINT state, UINT mask);
  void SetAllStates(UINT state, UINT mask);
  void Select(int target, bool ctrl, bool shift);
  int Focused() const;
  int HitTest(POINT pt, UINT& flags, int& sub) const;

  LRESULT InsertItem(const LVITEM* item);
  bool DeleteItem(int i);
  void DeleteAll();
  LRESULT SetItem(const LVITEM* item);
  LRESULT GetItem(LVITEM* item) const;
  LRESULT InsertColumn(intptr_t index, const LVCOLUMN* col);
  void SyncHeader();
  void Sort(PFNLVCOMPARE compare, LPARAM param);
  void SetTop(int top);
  void ScrollX(int x);
  void EnsureVisible(int i, bool partial);
  void UpdateScrollBars();
  void Layout();
  void Redraw() { InvalidateRect(FHandle, nullptr, TRUE); }
  void RedrawRow(int i) {
    RECT r = RowRect(i);
    r.Left = 0;
    r.Right = std::max(ClientWidth(), int(r.Right));
    InvalidateRect(FHandle, &r, TRUE);
  }
  void MeasureFont();
  void Paint(HDC dc);
  void DrawRow(HDC dc, int i, LRESULT mode);
  void KeyDown(WPARAM vk);
  bool BeginEdit(int i);
  void EndEdit(bool keep);
  void HeaderNotify(NMHEADER* nm);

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
  int FRowHeight = 16;
  int FAnchor = -1;  // where a Shift range starts
  bool FFocusedWindow = false;
  bool FWantVert = false;
  bool FWantHorz = false;
  bool FInBars = false;
  bool FEnding = false;
  COLORREF FBack = CLR_DEFAULT;
  COLORREF FTextBack = CLR_DEFAULT;
  COLORREF FTextColor = CLR_DEFAULT;
  LPARAM FImages[3] = {0, 0, 0};
};

int TListView::HeaderHeight() const {
  if (!FHeader || (Style() & LVS_NOCOLUMNHEADER)) return 0;
  RECT r;
  GetWindowRect(FHeader, &r);
  return r.Height();
}

void TListView::MeasureFont() {
  TEXTMETRIC tm = ControlFontMetrics(FHandle, FFont);
  FRowHeight = std::max({int(tm.tmHeight) + 3, CheckBoxes() ? kStateIconWidth : 1,
                         int(IconSize().cy) + 1});
}

// The state icon (check box), the icon and the label of column 0; the whole
// row for LVIR_BOUNDS; what shows selected for LVIR_SELECTBOUNDS.
RECT TListView::PartRect(int i, int part) const {
  RECT row = RowRect(i);
  int x = row.Left;
  int col0 = FColumns.empty() ? 0 : FColumns[0].Width;
  int stateW = CheckBoxes() ? kStateIconWidth : 0;
  RECT icon{x + stateW, row.Top, x + stateW + int(IconSize().cx), row.Bottom};
  RECT label{icon.Right, row.Top, std::max(icon.Right, x + col0), row.Bottom};
  switch (part) {
    case LVIR_ICON:
      return icon;
    case LVIR_LABEL:
      return label;
    case LVIR_SELECTBOUNDS:
      return FullRow() ? RECT{icon.Left, row.Top, row.Right, row.Bottom}
                       : RECT{icon.Left, row.Top, label.Right, row.Bottom};
    default:
      return row;
  }
}

RECT TListView::CellRect(int i, int c) const {
  RECT row = RowRect(i);
  int left = ColumnLeft(c);
  return RECT{left, row.Top, left + FColumns[size_t(c)].Width, row.Bottom};
}

int TListView::Focused() const {
  for (int i = 0; i < Count(); ++i)
    if (FRows[size_t(i)].State & LVIS_FOCUSED) return i;
  return -1;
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
  nm.lParam = Valid(item) ? FRows[size_t(item)].Param : 0;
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
  RedrawRow(i);
  NotifyItem(LVN_ITEMCHANGED, i, 0, {}, now, old, changed);
  return true;
}

// A state change from code or from the user: one focused item at most, one
// selected item in a single-selection list.
bool TListView::SetState(int i, UINT state, UINT mask) {
  if (!Valid(i)) return false;
  mask &= kUserStates;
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
  for (int i = 0; i < Count(); ++i) ChangeItem(i, state, mask, LVIF_STATE);
}

// The user picks item target (-1: empty space) with the modifier keys held.
void TListView::Select(int target, bool ctrl, bool shift) {
  bool single = Style() & LVS_SINGLESEL;
  if (single) ctrl = shift = false;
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
int TListView::HitTest(POINT pt, UINT& flags, int& sub) const {
  sub = -1;
  RECT client;
  GetClientRect(FHandle, &client);
  flags = 0;
  if (pt.Y < HeaderHeight()) flags |= LVHT_ABOVE;
  if (pt.Y >= client.Bottom) flags |= LVHT_BELOW;
  if (pt.X < 0) flags |= LVHT_TOLEFT;
  if (pt.X >= client.Right) flags |= LVHT_TORIGHT;
  if (flags) return -1;
  int i = FTop + (pt.Y - HeaderHeight()) / FRowHeight;
  if (!Valid(i)) {
    flags = LVHT_NOWHERE;
    return -1;
  }
  for (int c = 0; c < int(FColumns.size()); ++c) {
    RECT r = CellRect(i, c);
    if (pt.X >= r.Left && pt.X < r.Right) sub = c;
  }
  RECT state = RowRect(i);
  state.Right = state.Left + (CheckBoxes() ? kStateIconWidth : 0);
  RECT icon = PartRect(i, LVIR_ICON);
  RECT label = PartRect(i, LVIR_LABEL);
  RECT select = PartRect(i, LVIR_SELECTBOUNDS);
  if (pt.X >= state.Left && pt.X < state.Right)
    flags = LVHT_ONITEMSTATEICON;
  else if (pt.X >= icon.Left && pt.X < icon.Right)
    flags = LVHT_ONITEMICON;
  else if (pt.X >= label.Left && pt.X < label.Right)
    flags = LVHT_ONITEMLABEL;
  else if (pt.X >= select.Left && pt.X < select.Right)
    flags = LVHT_ONITEMLABEL;
  else
    flags = LVHT_NOWHERE;
  return flags == LVHT_NOWHERE ? -1 : i;
}

LRESULT TListView::InsertItem(const LVITEM* item) {
  if (!item || item->iSubItem != 0 || item->iItem < 0) return -1;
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
  FRows.erase(FRows.begin() + i);
  if (FAnchor == i)
    FAnchor = -1;
  else if (FAnchor > i)
    --FAnchor;
  if (FEditItem > i) --FEditItem;
  SetTop(FTop);
  UpdateScrollBars();
  Redraw();
  return true;
}

void TListView::DeleteAll() {
  if (FEditItem >= 0) EndEdit(false);
  // A parent that answers LVN_DELETEALLITEMS with non-zero needs no word
  // per item.
  bool quiet = NotifyItem(LVN_DELETEALLITEMS, -1) != 0;
  if (!IsWindow(FHandle)) return;
  if (!quiet)
    for (int i = Count() - 1; i >= 0; --i)
      if (i < Count()) NotifyItem(LVN_DELETEITEM, i);
  if (!IsWindow(FHandle)) return;
  FRows.clear();
  FAnchor = -1;
  FTop = 0;
  UpdateScrollBars();
  Redraw();
}

LRESULT TListView::SetItem(const LVITEM* item) {
  if (!item || !Valid(item->iItem)) return FALSE;
  int i = item->iItem;
  if (item->iSubItem < 0 || size_t(item->iSubItem) > std::max<size_t>(FColumns.size(), 1))
    return FALSE;
  if (item->iSubItem > 0) {
    // Sub-items hold only text.
    if (!(item->mask & LVIF_TEXT)) return FALSE;
    std::vector<std::string>& texts = FRows[size_t(i)].Texts;
    if (texts.size() <= size_t(item->iSubItem)) texts.resize(size_t(item->iSubItem) + 1);
    texts[size_t(item->iSubItem)] = Utf8Sanitize(item->pszText ? item->pszText : "");
    RedrawRow(i);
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
    RedrawRow(i);
    NotifyItem(LVN_ITEMCHANGED, i, 0, {}, r.State, r.State, changed);
  }
  if ((item->mask & LVIF_STATE) && Valid(i)) SetState(i, item->state, item->stateMask);
  return TRUE;
}

LRESULT TListView::GetItem(LVITEM* item) const {
  if (!item || !Valid(item->iItem) || item->iSubItem < 0) return FALSE;
  const TRow& row = FRows[size_t(item->iItem)];
  if (item->mask & LVIF_TEXT)
    CopyTextOut(Text(item->iItem, item->iSubItem), item->pszText, item->cchTextMax);
  if (item->iSubItem == 0) {
    if (item->mask & LVIF_PARAM) item->lParam = row.Param;
    if (item->mask & LVIF_IMAGE) item->iImage = row.Image;
    if (item->mask & LVIF_STATE) item->state = row.State & item->stateMask;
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
  top = std::clamp(top, 0, std::max(0, Count() - std::max(1, PerPage())));
  if (top == FTop) return;
  FTop = top;
  UpdateScrollBars();
  Redraw();
}

void TListView::ScrollX(int x) {
  x = std::clamp(x, 0, std::max(0, TotalWidth() - ClientWidth()));
  if (x == FScrollX) return;
  FScrollX = x;
  Layout();
  UpdateScrollBars();
  Redraw();
}

void TListView::EnsureVisible(int i, bool partial) {
  if (!Valid(i)) return;
  int page = std::max(1, PerPage());
  if (i < FTop)
    SetTop(i);
  else if (i >= FTop + page) {
    // A row cut by the bottom edge is enough when partial is allowed.
    bool cut = partial && RowRect(i).Top < ClientHeight();
    if (!cut) SetTop(i - page + 1);
  }
}

void TListView::UpdateScrollBars() {
  if (FInBars) return;
  FInBars = true;
  if (FWantVert) ShowScrollBar(FHandle, SB_VERT, Count() > PerPage());
  if (FWantHorz) ShowScrollBar(FHandle, SB_HORZ, TotalWidth() > ClientWidth());
  DWORD style = Style();
  if (style & WS_VSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, Count() - 1);
    si.nPage = UINT(std::max(1, PerPage()));
    si.nPos = FTop;
    SetScrollInfo(FHandle, SB_VERT, &si, TRUE);
  }
  if (style & WS_HSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, TotalWidth() - 1);
    si.nPage = UINT(std::max(1, ClientWidth()));
    si.nPos = FScrollX;
    SetScrollInfo(FHandle, SB_HORZ, &si, TRUE);
  }
  FInBars = false;
}

// Places the header at the top, moved left with the horizontal scroll.
void TListView::Layout() {
  if (!FHeader) return;
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  WINDOWPOS pos{};
  HDLAYOUT layout{&r, &pos};
  SendMessage(FHeader, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  int width = std::max(ClientWidth() + FScrollX, TotalWidth());
  bool hidden = Style() & LVS_NOCOLUMNHEADER;
  SetWindowPos(FHeader, nullptr, -FScrollX, 0, width, hidden ? 0 : pos.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(FHeader, hidden ? SW_HIDE : SW_SHOWNA);
}

void TListView::DrawRow(HDC dc, int i, LRESULT mode) {
  const TRow& row = FRows[size_t(i)];
  bool selected = row.State & LVIS_SELECTED;
  bool showSel = selected && (FFocusedWindow || (Style() & LVS_SHOWSELALWAYS));
  COLORREF back = FTextBack == CLR_DEFAULT
                      ? (FBack == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : FBack)
                      : FTextBack;
  COLORREF text = FTextColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : FTextColor;
  NMLVCUSTOMDRAW cd{};
  if (mode & CDRF_NOTIFYITEMDRAW) {
    cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = RowRect(i);
    cd.nmcd.dwItemSpec = DWORD_PTR(i);
    cd.nmcd.uItemState = (selected ? CDIS_SELECTED : 0U) |
                         ((row.State & LVIS_FOCUSED) && FFocusedWindow ? CDIS_FOCUS : 0U);
    cd.nmcd.lItemlParam = row.Param;
    cd.clrText = text;
    cd.clrTextBk = back;
    LRESULT answer = SendNotify(NM_CUSTOMDRAW, &cd.nmcd.hdr);
    if (!IsWindow(FHandle) || !Valid(i)) return;
    if (answer & CDRF_SKIPDEFAULT) return;
    if (cd.clrText != CLR_DEFAULT) text = cd.clrText;
    if (cd.clrTextBk != CLR_DEFAULT && cd.clrTextBk != CLR_NONE) back = cd.clrTextBk;
  }
  RECT select = PartRect(i, LVIR_SELECTBOUNDS);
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
    if (c == 0) tr.Left = PartRect(i, LVIR_LABEL).Left + kCellMargin / 2;
    if (c == 0 && CheckBoxes()) {
      UINT image = (row.State & LVIS_STATEIMAGEMASK) >> 12;
      if (image) {
        RECT box{cell.Left + 2, cell.Top + (cell.Height() - 13) / 2, cell.Left + 15,
                 cell.Top + (cell.Height() - 13) / 2 + 13};
        DrawFrameControl(dc, &box, DFC_BUTTON,
                         DFCS_BUTTONCHECK | DFCS_FLAT | (image >= 2 ? DFCS_CHECKED : 0U));
      }
    }
    if (c == 0 && SmallImages()) {
      // The item's small image before its label (a bad index draws nothing).
      RECT icon = PartRect(i, LVIR_ICON);
      ImageList_Draw(SmallImages(), row.Image, dc, icon.Left,
                     icon.Top + (icon.Height() - int(IconSize().cy)) / 2, ILD_TRANSPARENT);
    }
    bool inSel = showSel && (c == 0 || FullRow());
    SetTextColor(dc, inSel && FFocusedWindow ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                     : inSel                 ? GetSysColor(COLOR_BTNTEXT)
                                             : text);
    UINT justify = (col.Format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                   : (col.Format & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                        : DT_LEFT;
    const std::string& s = Text(i, col.SubItem);
    DrawText(dc, s.c_str(), int(s.size()), &tr,
             justify | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  if ((row.State & LVIS_FOCUSED) && FFocusedWindow) DrawFocusRect(dc, &select);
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
  // Only the rows on screen are drawn, however long the list.
  int last = std::min(Count(), FTop + PerPage() + 1);
  for (int i = FTop; i < last && i < Count(); ++i) {
    DrawRow(dc, i, mode);
    if (!IsWindow(FHandle)) break;
  }
  if (IsWindow(FHandle) && (mode & CDRF_NOTIFYPOSTPAINT)) {
    cd.dwDrawStage = CDDS_POSTPAINT;
    SendNotify(NM_CUSTOMDRAW, &cd.hdr);
  }
  RestoreDC(dc, saved);
}

void TListView::KeyDown(WPARAM vk) {
  NMLVKEYDOWN nm{};
  nm.wVKey = WORD(vk);
  SendNotify(LVN_KEYDOWN, &nm.hdr);
  if (!IsWindow(FHandle) || FRows.empty()) return;
  bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  int cur = Focused();
  int page = std::max(1, PerPage());
  int target = cur;
  switch (vk) {
    case VK_UP:
      target = cur < 0 ? 0 : cur - 1;
      break;
    case VK_DOWN:
      target = cur + 1;
      break;
    case VK_PRIOR:
      target = cur <= FTop ? cur - page + 1 : FTop;
      break;
    case VK_NEXT:
      target = cur >= FTop + page - 1 ? cur + page - 1 : FTop + page - 1;
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = Count() - 1;
      break;
    case VK_SPACE:
      if (cur < 0) return;
      if (CheckBoxes() && !ctrl) {
        UINT image = (FRows[size_t(cur)].State & LVIS_STATEIMAGEMASK) >> 12;
        SetState(cur, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
      } else if (ctrl) {
        Select(cur, true, false);
      }
      return;
    case VK_LEFT:
      ScrollX(FScrollX - FRowHeight);
      return;
    case VK_RIGHT:
      ScrollX(FScrollX + FRowHeight);
      return;
    default:
      return;
  }
  target = std::clamp(target, 0, Count() - 1);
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
  nm.item.lParam = FRows[size_t(i)].Param;
  nm.item.state = FRows[size_t(i)].State;
  std::string text = FRows[size_t(i)].Texts[0];
  nm.item.pszText = text.data();
  nm.item.cchTextMax = int(text.size()) + 1;
  if (SendNotify(LVN_BEGINLABELEDIT, &nm.hdr) || !Valid(i) || !IsWindow(FHandle)) return false;
  EnsureVisible(i, false);
  RECT r = PartRect(i, LVIR_LABEL);
  FEditItem = i;
  FEdit = CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, FRows[size_t(i)].Texts[0].c_str(),
                         WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, r.Left, r.Top - 1,
                         std::max(40, int(r.Width())), r.Height() + 2, FHandle,
                         reinterpret_cast<HMENU>(intptr_t(kEditId)), nullptr, nullptr);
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
    nm.item.lParam = FRows[size_t(i)].Param;
    nm.item.pszText = keep ? text.data() : nullptr;
    nm.item.cchTextMax = keep ? int(text.size()) + 1 : 0;
    if (SendNotify(LVN_ENDLABELEDIT, &nm.hdr) && keep && Valid(i)) {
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
      // Report mode is the mode this class draws; the scroll bars follow the
      // items and columns.
      FWantVert = FWantHorz = true;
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
      UpdateScrollBars();
      return 0;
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
      bool wasOnlySelected = Valid(i) && (FRows[size_t(i)].State & LVIS_FOCUSED) &&
                             (FRows[size_t(i)].State & LVIS_SELECTED) && FFocusedWindow &&
                             SendMessage(h, LVM_GETSELECTEDCOUNT, 0, 0) == 1;
      if (FEditItem >= 0) EndEdit(true);
      if (GetFocus() != h) SetFocus(h);
      if (!IsWindow(h)) return 0;
      if (msg == WM_RBUTTONDOWN) {
        // A right click on an unselected item selects it alone.
        if (!Valid(i))
          Select(-1, false, false);
        else if (!(FRows[size_t(i)].State & LVIS_SELECTED))
          Select(i, false, false);
        if (!IsWindow(h)) return 0;
        NotifyItem(NM_RCLICK, i, std::max(0, sub), pt);
        return 0;
      }
      if (Valid(i) && flags == LVHT_ONITEMSTATEICON && CheckBoxes()) {
        UINT image = (FRows[size_t(i)].State & LVIS_STATEIMAGEMASK) >> 12;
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
    case WM_MOUSEWHEEL:
      SetTop(FTop + (GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -kWheelLines : kWheelLines));
      return 0;
    case WM_VSCROLL:
      switch (LOWORD(uint32_t(wParam))) {
        case SB_LINEUP:
          SetTop(FTop - 1);
          break;
        case SB_LINEDOWN:
          SetTop(FTop + 1);
          break;
        case SB_PAGEUP:
          SetTop(FTop - std::max(1, PerPage()));
          break;
        case SB_PAGEDOWN:
          SetTop(FTop + std::max(1, PerPage()));
          break;
        case SB_TOP:
          SetTop(0);
          break;
        case SB_BOTTOM:
          SetTop(Count());
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO si;
          si.fMask = SIF_TRACKPOS;
          GetScrollInfo(h, SB_VERT, &si);
          SetTop(si.nTrackPos);
          break;
        }
        default:
          break;
      }
      return 0;
    case WM_HSCROLL:
      switch (LOWORD(uint32_t(wParam))) {
        case SB_LINELEFT:
          ScrollX(FScrollX - FRowHeight);
          break;
        case SB_LINERIGHT:
          ScrollX(FScrollX + FRowHeight);
          break;
        case SB_PAGELEFT:
          ScrollX(FScrollX - ClientWidth());
          break;
        case SB_PAGERIGHT:
          ScrollX(FScrollX + ClientWidth());
          break;
        case SB_LEFT:
          ScrollX(0);
          break;
        case SB_RIGHT:
          ScrollX(TotalWidth());
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          ScrollX(int(HIWORD(uint32_t(wParam))));
          break;
        default:
          break;
      }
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
      return CopyTextOut(Text(int(wParam), item->iSubItem), item->pszText, item->cchTextMax);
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
      return Valid(intptr_t(wParam)) ? LRESULT(FRows[wParam].State & UINT(lParam)) : 0;
    case LVM_GETSELECTEDCOUNT: {
      LRESULT n = 0;
      for (const TRow& r : FRows) n += (r.State & LVIS_SELECTED) ? 1 : 0;
      return n;
    }
    case LVM_GETNEXTITEM: {
      int start = int(intptr_t(wParam));
      UINT flags = LOWORD(uint32_t(lParam));
      UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED);
      int step = (flags & LVNI_ABOVE) ? -1 : 1;
      for (int i = start < 0 ? (step > 0 ? 0 : Count() - 1) : start + step; Valid(i); i += step)
        if ((FRows[size_t(i)].State & want) == want) return i;
      return -1;
    }
    case LVM_SORTITEMS:
      Sort(reinterpret_cast<PFNLVCOMPARE>(lParam), LPARAM(wParam));
      return TRUE;
    case LVM_SCROLL: {
      int dy = int(intptr_t(lParam));
      int rows = dy / FRowHeight;
      if (rows == 0 && dy != 0) rows = dy > 0 ? 1 : -1;
      SetTop(FTop + rows);
      ScrollX(FScrollX + int(intptr_t(wParam)));
      return TRUE;
    }
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || !Valid(intptr_t(wParam))) return FALSE;
      *r = PartRect(int(wParam), r->Left);
      return TRUE;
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
      return FTop;
    case LVM_GETCOUNTPERPAGE:
      return PerPage();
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
      if ((FExStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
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
      return wParam < FColumns.size() ? FColumns[wParam].Width : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (wParam >= FColumns.size()) return FALSE;
      int width = int(intptr_t(lParam));
      if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        // As wide as the widest text of the column (or its caption).
        HDC dc = GetDC(h);
        HGDIOBJ old = SelectObject(dc, EffectiveFont(FFont));
        auto measure = [&](const std::string& s) {
          SIZE size{};
          GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &size);
          return int(size.cx) + 2 * kCellMargin;
        };
        width = width == LVSCW_AUTOSIZE_USEHEADER ? measure(FColumns[wParam].Text) + 8 : 0;
        for (int i = 0; i < Count(); ++i)
          width = std::max(width, measure(Text(i, FColumns[wParam].SubItem)));
        if (wParam == 0 && CheckBoxes()) width += kStateIconWidth;
        SelectObject(dc, old);
        ReleaseDC(h, dc);
      }
      LVCOLUMN col;
      col.mask = LVCF_WIDTH;
      col.cx = width;
      return SendMessage(h, LVM_SETCOLUMN, wParam, reinterpret_cast<LPARAM>(&col));
    }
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
