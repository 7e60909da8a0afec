// The LISTVIEW window class: the report, icon, small-icon and list views,
// and virtual (owner-data) lists. The window procedure with keys, scroll
// bars and label editing; the rest of the window is in the files that
// internal/listview_window.h names.
#include "platform/controls/listview.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/edit.h"
#include "platform/controls/header.h"
#include "platform/controls/internal/listview_window.h"
#include "platform/rtl/utf8.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"

namespace plat::controls::listview {

void TListView::KeyDown(WPARAM vk) {
  NMLVKEYDOWN nm{};
  nm.wVKey = WORD(vk);
  // The parent hears of the key first and may destroy the list, hence the check that follows.
  SendNotify(LVN_KEYDOWN, &nm.hdr);
  if (!IsWindow(FHandle) || Count() == 0) return;
  // GetKeyState sets the high bit, making the value negative, while the key is down.
  bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  int cur = Focused();
  switch (vk) {
    case VK_SPACE:
      if (cur < 0) return;
      if (CheckBoxes() && !ctrl) {
        // Space with checkboxes toggles the state image between 1 and 2; any other image,
        // including none, becomes 2. Ctrl+Space instead passes the focused item to Select with
        // ctrl set.
        UINT image = (StateOf(cur) & LVIS_STATEIMAGEMASK) >> 12;
        SetState(cur, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
      } else if (ctrl) {
        Select(cur, true, false);
      }
      return;
    case VK_LEFT:
    case VK_RIGHT:
      // In report view left and right scroll sideways by one row height in pixels; the other views
      // let KeyTarget move between items.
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
  // The anchor moves only on plain moves, so a run of Shift moves keeps extending from the same
  // start.
  if (!shift) FAnchor = target;
}

bool TListView::BeginEdit(int i) {
  if (!Valid(i)) return false;
  // An edit already open is ended and its text kept; that notifies the parent, so the index and
  // window are checked again after it.
  if (FEditItem >= 0) EndEdit(true);
  if (!Valid(i) || !IsWindow(FHandle)) return false;
  NMLVDISPINFO nm{};
  nm.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  nm.item.iItem = i;
  nm.item.lParam = ItemParam(i);
  nm.item.state = StateOf(i);
  std::string text = ItemText(i, 0);
  // ItemText is followed by another check because it can reach the parent before the edit starts.
  if (!Valid(i) || !IsWindow(FHandle)) return false;
  // pszText points into this local copy, which lasts only for the notification.
  nm.item.pszText = text.data();
  nm.item.cchTextMax = int(text.size()) + 1;
  // A nonzero answer to LVN_BEGINLABELEDIT cancels editing.
  if (SendNotify(LVN_BEGINLABELEDIT, &nm.hdr) || !Valid(i) || !IsWindow(FHandle)) return false;
  EnsureVisible(i, false);
  RECT r = PartRect(i, LVIR_LABEL);
  // The edit box is at least 40 pixels wide and two pixels taller than the label, placed one pixel
  // above it.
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
  // FEditItem is set before the edit exists and cleared again if creation fails.
  FEditItem = i;
  FEdit = CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, text.c_str(),
                         WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, r.Left, r.Top - 1, width, height,
                         FHandle, reinterpret_cast<HMENU>(intptr_t(kEditId)), nullptr, nullptr);
  if (!FEdit) {
    FEditItem = -1;
    return false;
  }
  SendMessage(FEdit, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), 0);
  // Selects all of the starting text.
  SendMessage(FEdit, EM_SETSEL, 0, -1);
  SetFocus(FEdit);
  return true;
}

// Ends label editing; the parent decides whether the new text stays.
void TListView::EndEdit(bool keep) {
  // FEnding and clearing FEdit first stop re-entry: destroying the focused edit sends
  // EN_KILLFOCUS, which would call EndEdit again through WM_COMMAND.
  if (FEnding || !FEdit) return;
  FEnding = true;
  HWND edit = FEdit;
  int i = FEditItem;
  FEdit = nullptr;
  FEditItem = -1;
  int length = GetWindowTextLength(edit);
  // The buffer has room for the terminator, then it is cut back to the text's length.
  std::string text(size_t(std::max(0, length)) + 1, '\0');
  GetWindowText(edit, text.data(), length + 1);
  text.resize(size_t(std::max(0, length)));
  bool hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  // Focus returns to the list only if the edit held it, so a click elsewhere keeps its focus.
  if (hadFocus && IsWindow(FHandle)) SetFocus(FHandle);
  if (Valid(i)) {
    NMLVDISPINFO nm{};
    nm.item.mask = LVIF_TEXT;
    nm.item.iItem = i;
    nm.item.lParam = ItemParam(i);
    // A cancelled edit reaches the parent with a null text pointer and zero length.
    nm.item.pszText = keep ? text.data() : nullptr;
    nm.item.cchTextMax = keep ? int(text.size()) + 1 : 0;
    // The text is stored only when the parent answers nonzero; a virtual list keeps no text, so
    // its parent must store the text itself.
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
      // During a track the dragged width is copied straight into the column; other changes are
      // read back from the header by SyncHeader.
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
      // Column clicks reach the parent only when LVS_NOSORTHEADER is not set.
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
  // A line is one row vertically in report view and one row height in pixels sideways; the icon
  // and list views move one cell.
  const int line = report ? (vert ? 1 : FRowHeight) : (vert ? int(c.cy) : int(c.cx));
  // A page is never smaller than a line; see the std::max in the page cases below.
  const int page = report ? (vert ? std::max(1, PerPage()) : ClientWidth())
                          : (vert ? ClientHeight() : ClientWidth());
  // Report view scrolls vertically by the top row's index, while every other case scrolls by
  // pixels.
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
      // The thumb position is read with SIF_TRACKPOS instead of from the 16-bit high word of
      // wParam.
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
      // Owner data is read once at creation; changing LVS_OWNERDATA later does not change it.
      FOwnerData = Style() & LVS_OWNERDATA;
      FAlignLeft = Style() & LVS_ALIGNLEFT;
      MeasureFont();
      // The header gets button behaviour unless LVS_NOSORTHEADER is set; it is created with zero
      // size and Layout places it.
      DWORD hs = WS_CHILD | WS_VISIBLE | HDS_HORZ | HDS_FULLDRAG;
      if (!(Style() & LVS_NOSORTHEADER)) hs |= HDS_BUTTONS;
      FHeader = CreateWindowEx(0, WC_HEADER, "", hs, 0, 0, 0, 0, h,
                               reinterpret_cast<HMENU>(intptr_t(kHeaderId)), nullptr, nullptr);
      Layout();
      UpdateScrollBars();
      return 0;
    }
    case WM_DESTROY:
      // With FEdit cleared, EndEdit returns at once if the edit reports losing focus during
      // teardown.
      FEdit = nullptr;
      FEditItem = -1;
      DeleteAll();
      break;
    case WM_SETREDRAW: {
      const LRESULT result = DefWindowProc(h, msg, wParam, lParam);
      // Default processing runs first, then redrawing is held while wParam is zero.
      HoldRedraw(wParam == 0);
      return result;
    }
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
      // FAlignLeft follows the style only when the alignment bits change, so a choice made by
      // LVM_ARRANGE otherwise stays.
      if (changed & LVS_ALIGNMASK) FAlignLeft = s->New & LVS_ALIGNLEFT;
      // A change of view type, alignment or header visibility rebuilds the layout.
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
      // Only the header's notifications are handled; any other WM_NOTIFY returns 0.
      if (nm && FHeader && nm->hwndFrom == FHeader) HeaderNotify(reinterpret_cast<NMHEADER*>(nm));
      return 0;
    }
    case WM_COMMAND:
      // The edit losing focus commits its text.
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
      // Taken before this click ends any edit or changes focus and selection, so it describes the
      // state the click found.
      bool wasOnlySelected = Valid(i) && (StateOf(i) & LVIS_FOCUSED) &&
                             (StateOf(i) & LVIS_SELECTED) && FFocusedWindow &&
                             SelectedCount() == 1;
      if (FEditItem >= 0) EndEdit(true);
      // Setting focus can run code that destroys the list, hence the check below.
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
      // A click on the checkbox toggles it the same way as Space and leaves the selection alone.
      if (Valid(i) && flags == LVHT_ONITEMSTATEICON && CheckBoxes()) {
        UINT image = (StateOf(i) & LVIS_STATEIMAGEMASK) >> 12;
        SetState(i, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
      } else if (msg == WM_LBUTTONDOWN || Valid(i)) {
        Select(i, ctrl, shift);
      }
      if (!IsWindow(h)) return 0;
      // Clicks on empty space report item -1; the sub-item is reported as at least 0.
      NotifyItem(msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK, Valid(i) ? i : -1,
                 std::max(0, sub), pt);
      // A second click on the focused, only selected item edits its label.
      if (msg == WM_LBUTTONDOWN && wasOnlySelected && !ctrl && !shift && IsWindow(h) &&
          (Style() & LVS_EDITLABELS) && flags == LVHT_ONITEMLABEL && sub == 0)
        BeginEdit(i);
      return 0;
    }
    case WM_KEYDOWN:
      // While editing, Enter keeps the text and Escape drops it.
      if (FEdit && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        EndEdit(wParam == VK_RETURN);
        return 0;
      }
      KeyDown(wParam);
      return 0;
    case WM_CHAR:
      // Type-ahead is off while a label is being edited.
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
      // The caller's item is copied, with the mask forced to text and the index taken from wParam.
      LVITEM set = *item;
      set.mask = LVIF_TEXT;
      set.iItem = int(intptr_t(wParam));
      return SetItem(&set);
    }
    case LVM_GETITEMTEXT: {
      auto* item = reinterpret_cast<LVITEM*>(lParam);
      // A negative sub-item is rejected and 0 is returned.
      if (!item || !Valid(intptr_t(wParam)) || item->iSubItem < 0) return 0;
      return CopyTextOut(ItemText(int(wParam), item->iSubItem), item->pszText, item->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEM*>(lParam);
      if (!item) return FALSE;
      // An index of -1 applies the state to every item.
      if (intptr_t(wParam) == -1) {
        SetAllStates(item->state, item->stateMask);
        return TRUE;
      }
      if (!Valid(intptr_t(wParam))) return FALSE;
      SetState(int(wParam), item->state, item->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      // Returns only the state bits named in lParam.
      return Valid(intptr_t(wParam)) ? LRESULT(StateOf(int(wParam)) & UINT(lParam)) : 0;
    case LVM_GETSELECTEDCOUNT:
      return SelectedCount();
    case LVM_GETNEXTITEM: {
      int start = int(intptr_t(wParam));
      UINT flags = LOWORD(uint32_t(lParam));
      UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED);
      int step = (flags & LVNI_ABOVE) ? -1 : 1;
      // The start item itself is skipped: -1 begins at the first item, or at the last when
      // LVNI_ABOVE searches upward. Start 4 with LVNI_ABOVE searches from 3.
      int from = start < 0 ? (step > 0 ? 0 : Count() - 1) : start + step;
      // Found from the focus and the selected runs, not item by item.
      if (want & LVNI_FOCUSED) {
        // Only the focused item can match: it is returned when it lies in the search direction and
        // has every state asked for.
        bool ahead = step > 0 ? FFocus >= from : FFocus <= from;
        return Valid(FFocus) && ahead && (StateOf(FFocus) & want) == want ? FFocus : -1;
      }
      if (want & LVNI_SELECTED) {
        int i = step > 0 ? FSelection.Next(from - 1) : FSelection.Previous(from + 1);
        return Valid(i) ? i : -1;
      }
      // With no state flags the result is simply the next index in the direction, if it exists.
      return Valid(from) ? from : -1;
    }
    case LVM_SORTITEMS:
      // A virtual list's order is its parent's.
      if (FOwnerData) return FALSE;
      // wParam is passed to the comparison function as its sort parameter.
      Sort(reinterpret_cast<PFNLVCOMPARE>(lParam), LPARAM(wParam));
      return TRUE;
    case LVM_SCROLL: {
      int dx = int(intptr_t(wParam)), dy = int(intptr_t(lParam));
      if (Report()) {
        // dy is in pixels and becomes whole rows, at least one for any nonzero move. With 17-pixel
        // rows, dy 30 and dy 5 both give 1 and dy -40 gives -2. dx scrolls sideways in pixels.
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
        // The offsets are summed in 64 bits and clamped to int, so a large dx or dy cannot
        // overflow.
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
      // LVA_ALIGNLEFT and LVA_ALIGNTOP pick the alignment; any other code goes back to the
      // style's. Report and list views ignore the message.
      FAlignLeft = code == LVA_ALIGNLEFT   ? true
                   : code == LVA_ALIGNTOP  ? false
                                           : (Style() & LVS_ALIGNLEFT) != 0;
      ViewChanged();
      return TRUE;
    }
    case LVM_FINDITEM: {
      auto* info = reinterpret_cast<const LVFINDINFO*>(lParam);
      if (!info) return -1;
      // Searching starts after wParam, or at 0 when it is negative; wParam is capped so that
      // adding 1 cannot overflow. wParam 3 starts at 4.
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
        // When HitTest finds a column but no item, the row under the point below the header
        // counts, and the hit is reported as on that row's label. Without an item the sub-item is
        // -1.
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
    case LVM_REDRAWITEMS: {
      const intptr_t first = intptr_t(wParam), last = intptr_t(lParam);
      if (!Valid(first) || !Valid(last) || last < first) return FALSE;
      // A range covering more than 65 items redraws the whole window; smaller ranges redraw item
      // by item.
      if (last - first > 64)
        Redraw();
      else
        for (intptr_t i = first; i <= last; ++i) RedrawItem(int(i));
      return TRUE;
    }
    case LVM_GETTOPINDEX:
      // The first item of the first column a list shows; the icon views
      // have no top item.
      if (Report()) return FTop;
      return View() == LVS_LIST ? VisibleItems().first : 0;
    case LVM_GETCOUNTPERPAGE:
      if (Report()) return PerPage();
      // List view counts the visible columns times the items in each; the icon views report every
      // item.
      if (View() == LVS_LIST) return std::max(1, ClientWidth() / int(Cell().cx)) * PerLine();
      return Count();
    case LVM_GETHEADER:
      return reinterpret_cast<LRESULT>(FHeader);
    case LVM_SETBKCOLOR:
      FBack = COLORREF(lParam);
      Redraw();
      return TRUE;
    case LVM_GETBKCOLOR:
      // A colour left at CLR_DEFAULT reads back as the matching system colour.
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
      // Indices past LVSIL_STATE are refused; otherwise the previous list is returned.
      if (wParam > LVSIL_STATE) return 0;
      LPARAM old = FImages[wParam];
      FImages[wParam] = lParam;
      // The small list is shared with the header, and sizes are measured again.
      if (wParam == LVSIL_SMALL) {
        // The header shows the columns' images from the same list.
        if (FHeader) SendMessage(FHeader, HDM_SETIMAGELIST, 0, lParam);
        MeasureFont();
      }
      // Replacing the state list does not clamp the scroll position or redraw.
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
      // A zero mask replaces every extended style bit with lParam.
      DWORD mask = wParam ? DWORD(wParam) : 0xFFFFFFFFu;
      FExStyle = (FExStyle & ~mask) | (DWORD(lParam) & mask);
      // Turning checkboxes on gives state image 1 to rows without one; turning them off clears the
      // state images of every row.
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
      // The header's item is removed along with the column.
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
        // Column 0 always has its justification bits cleared.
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
        // The header keeps its own format bits; only justification and the image flag come from
        // the column.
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
      // Outside report view only column 0 has a width, the list view's column width.
      if (!Report()) return wParam == 0 ? ListColumnWidth() : 0;
      return wParam < FColumns.size() ? FColumns[wParam].Width : 0;
    case LVM_SETCOLUMNWIDTH:
      return SetColumnWidth(int(std::min<WPARAM>(wParam, INT_MAX)), int(intptr_t(lParam)));
    case LVM_EDITLABEL:
      // A negative index cancels any edit; otherwise the new edit box's handle is returned, or 0
      // on failure.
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

}  // namespace plat::controls::listview

namespace plat::controls {

void RegisterListViewClass() { RegisterStateClass<listview::TListView>(WC_LISTVIEW, CS_DBLCLKS); }

}  // namespace plat::controls
