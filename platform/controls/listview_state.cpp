// The LISTVIEW window's items, columns and states: texts and images (a
// virtual list's from its parent), state changes asked for and reported,
// the user's selection, finding and typed search, inserting, deleting,
// setting and reading items and columns, sorting.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <cstring>

#include "platform/controls/header.h"
#include "platform/controls/internal/listview_window.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/utf8.h"

namespace plat::controls::listview {

std::string TListView::ItemText(int i, int sub) {
  if (!AsksText(i)) return Text(i, sub);
  char buffer[kDispTextBytes] = {};
  NMLVDISPINFO nm{};
  nm.item.mask = LVIF_TEXT;
  nm.item.iItem = i;
  nm.item.iSubItem = sub;
  nm.item.lParam = ItemParam(i);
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

int TListView::Focused() const { return FFocus; }

int TListView::SelectedCount() const { return int(std::min<int64_t>(FSelection.Count(), INT_MAX)); }

void TListView::SetRowState(int i, UINT now) {
  TRow& row = FRows[size_t(i)];
  const UINT old = row.State;
  row.State = now;
  if ((old ^ now) & LVIS_SELECTED) FSelection.Set(i, i, (now & LVIS_SELECTED) != 0);
  if (now & LVIS_FOCUSED) {
    // One row holds the focus: a row given it takes it from the one before.
    if (FFocus != i && Valid(FFocus)) FRows[size_t(FFocus)].State &= ~LVIS_FOCUSED;
    FFocus = i;
  } else if (FFocus == i) {
    FFocus = -1;
  }
}

std::vector<int> TListView::MarkedRows(int except) const {
  std::vector<int> rows = FSelection.Members(0, Count() - 1);
  if (Valid(FFocus) && !FSelection.Contains(FFocus))
    rows.insert(std::lower_bound(rows.begin(), rows.end(), FFocus), FFocus);
  rows.erase(std::remove(rows.begin(), rows.end(), except), rows.end());
  return rows;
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
  SetRowState(i, now);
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
    for (int k : FSelection.Members(0, Count() - 1))
      if (k != i) ChangeItem(k, 0, LVIS_SELECTED, LVIF_STATE);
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
  if ((state & mask) == 0 && !(mask & ~(LVIS_SELECTED | LVIS_FOCUSED))) {
    // Only the rows holding the selection or the focus can lose them.
    for (int i : MarkedRows(-1)) ChangeItem(i, state, mask, LVIF_STATE);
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
    // The range's rows and those selected or focused outside it.
    std::vector<int> rows = MarkedRows(target);
    std::vector<int> visit;
    for (int i = lo; i <= hi; ++i)
      if (i != target) visit.push_back(i);
    visit.insert(visit.end(), rows.begin(), rows.end());
    std::sort(visit.begin(), visit.end());
    visit.erase(std::unique(visit.begin(), visit.end()), visit.end());
    for (int i : visit) {
      bool in = i >= lo && i <= hi;
      // With Ctrl the rows outside keep their selection; the focus moves.
      if (ctrl && !in)
        ChangeItem(i, 0, LVIS_FOCUSED, LVIF_STATE);
      else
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
  // Only the rows holding the selection or the focus have them to lose.
  for (int i : MarkedRows(target)) ChangeItem(i, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIF_STATE);
  ChangeItem(target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, LVIF_STATE);
  FAnchor = target;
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
      const std::string text = ItemText(i, 0);
      return (info.flags & LVFI_PARTIAL) ? StartsWithTextFolded(text, wanted)
                                         : CompareTextFolded(text, wanted) == 0;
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
  if ((item->mask & LVIF_TEXT) && item->pszText == LPSTR_TEXTCALLBACK) {
    row.AskText = true;
  } else {
    row.Texts.reserve(std::max<size_t>(FColumns.size(), 1));  // the sub-items' room at once
    row.Texts.emplace_back((item->mask & LVIF_TEXT) && item->pszText ? Utf8Sanitize(item->pszText)
                                                                     : std::string());
  }
  if (item->mask & LVIF_PARAM) row.Param = item->lParam;
  if (item->mask & LVIF_IMAGE) row.Image = item->iImage;
  if (item->mask & LVIF_STATE) row.State = item->state & item->stateMask & kUserStates;
  if (CheckBoxes() && !(row.State & LVIS_STATEIMAGEMASK)) row.State |= INDEXTOSTATEIMAGEMASK(1);
  int index = std::min(item->iItem, Count());
  if (Style() & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    bool down = Style() & LVS_SORTDESCENDING;
    index = 0;
    const std::string label = row.AskText ? std::string() : row.Texts[0];
    while (index < Count()) {
      int cmp = CompareTextFolded(ItemText(index, 0), label);
      if (down ? cmp < 0 : cmp > 0) break;
      ++index;
    }
  }
  const UINT state = row.State;
  row.State = 0;
  FRows.insert(FRows.begin() + index, std::move(row));
  FSelection.Insert(index);
  if (FFocus >= index) ++FFocus;
  SetRowState(index, state);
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
  if (FOwnerData)
    --FVirtualCount;
  else
    FRows.erase(FRows.begin() + i);
  FSelection.Remove(i);
  if (FFocus == i)
    FFocus = -1;
  else if (FFocus > i)
    --FFocus;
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

// A virtual list's count; the states of items past it go. A plain list
// takes it as a hint of the rows to come and makes room for them at once.
void TListView::SetItemCount(int count) {
  if (!FOwnerData) {
    if (count > Count() && count <= kMostRowsMadeRoomFor) FRows.reserve(size_t(count));
    return;
  }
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
    // Sub-items hold only text; a row whose texts are the parent's only
    // shows them again.
    if (!(item->mask & LVIF_TEXT)) return FALSE;
    if (FRows[size_t(i)].AskText || item->pszText == LPSTR_TEXTCALLBACK) {
      RedrawItem(i);
      return TRUE;
    }
    std::vector<std::string>& texts = FRows[size_t(i)].Texts;
    if (texts.size() <= size_t(item->iSubItem)) texts.resize(size_t(item->iSubItem) + 1);
    texts[size_t(item->iSubItem)] = Utf8Sanitize(item->pszText ? item->pszText : "");
    RedrawItem(i);
    return TRUE;
  }
  UINT changed = 0;
  std::string text;
  const TRow& row = FRows[size_t(i)];
  // A label the parent tells may have changed whenever it is set.
  const bool ask = (item->mask & LVIF_TEXT) && item->pszText == LPSTR_TEXTCALLBACK;
  if (ask) {
    changed |= LVIF_TEXT;
  } else if (item->mask & LVIF_TEXT) {
    text = Utf8Sanitize(item->pszText ? item->pszText : "");
    if (row.AskText || text != row.Texts[0]) changed |= LVIF_TEXT;
  }
  if ((item->mask & LVIF_PARAM) && item->lParam != row.Param) changed |= LVIF_PARAM;
  if ((item->mask & LVIF_IMAGE) && item->iImage != row.Image) changed |= LVIF_IMAGE;
  if (changed) {
    if (NotifyItem(LVN_ITEMCHANGING, i, 0, {}, row.State, row.State, changed)) return FALSE;
    if (!Valid(i)) return FALSE;
    TRow& r = FRows[size_t(i)];
    if (changed & LVIF_TEXT) {
      r.AskText = ask;
      if (ask)
        r.Texts.clear();
      else if (r.Texts.empty())
        r.Texts.push_back(text);
      else
        r.Texts[0] = text;
    }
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
  decltype(FRows) rows = FRows, scratch(rows.size());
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
  // The states travel with their rows.
  FSelection.Clear();
  FFocus = -1;
  for (int i = 0; i < Count(); ++i) {
    const UINT state = FRows[size_t(i)].State;
    if (state & LVIS_SELECTED) FSelection.Set(i, i, true);
    if (state & LVIS_FOCUSED) FFocus = i;
  }
  Redraw();
}

}  // namespace plat::controls::listview
