// The LISTBOX window class and the list of a combo box ("ComboLBox").
#include "platform/controls/listbox.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/controls/combobox.h"
#include "platform/controls/internal/control_util.h"
#include "platform/rtl/utf8.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"

namespace plat::controls {

namespace {

// Gap in pixels between an item's left edge and its text, used only when the list draws the text
// itself, not when the owner draws it.
constexpr int kItemTextIndent = 2;

// One entry of the list. Text is kept for lists with strings; Data holds the application's value,
// or the lParam of LB_ADDSTRING for an owner-draw list without strings. Height matters only under
// LBS_OWNERDRAWVARIABLE, where Measure sets it at insertion and LB_SETITEMHEIGHT can change it.
struct TItem {
  std::string Text;
  ULONG_PTR Data = 0;
  int Height = 0;
};

// State of one list window, built around its handle. Every style query reads GWL_STYLE afresh, so
// a style changed after creation counts from the next call on.
class TListBox {
 public:
  explicit TListBox(HWND hwnd) : FHandle(hwnd) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)); }
  bool OwnerDraw() const { return Style() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
  bool Variable() const { return Style() & LBS_OWNERDRAWVARIABLE; }
  // A plain list always keeps text; an owner-draw list keeps it only with LBS_HASSTRINGS and
  // otherwise stores the caller's pointer value as item data.
  bool HasStrings() const { return !OwnerDraw() || (Style() & LBS_HASSTRINGS); }
  // A combo box's drop-down list, living as a pop-up.
  bool IsPopup() const { return FCombo && !(Style() & WS_CHILD); }
  int Count() const { return int(FItems.size()); }
  // Takes intptr_t so that a WPARAM such as -1 is rejected before it is narrowed to int.
  bool Valid(intptr_t i) const { return i >= 0 && i < intptr_t(FItems.size()); }

  // Who hears of the list: the combo box for its list, else the parent.
  HWND Owner() const { return FCombo ? GetParent(FCombo) : GetParent(FHandle); }
  // The window that owner-draw structures name: the combo box for its list, else the list itself.
  HWND Control() const { return FCombo ? FCombo : FHandle; }
  UINT ControlType() const { return FCombo ? ODT_COMBOBOX : ODT_LISTBOX; }
  void Notify(WORD code);

  // A per-item height applies only to a variable owner-draw list and a valid index; every other
  // case, including an index past the end, gets the shared FItemHeight.
  int ItemHeight(int i) const {
    return Variable() && Valid(i) ? FItems[size_t(i)].Height : FItemHeight;
  }
  int ItemTop(int i) const;
  RECT ItemRect(int i) const;
  int ItemFromPoint(int x, int y, bool& outside) const;
  int VisibleCount() const;
  int ClientWidth() const {
    RECT r;
    GetClientRect(FHandle, &r);
    return r.Width();
  }

  void MeasureFont();
  int Measure(int index, ULONG_PTR data);
  LRESULT Insert(intptr_t index, LPARAM lParam, bool sortable);
  LRESULT Delete(intptr_t index);
  void DeleteNotify(int index);
  void Reset();
  void SetSel(int index, bool byUser);
  void SetTop(int top);
  void EnsureVisible(int index);
  void UpdateScrollBars();
  void ScrollX(int x);
  void Redraw() {
    if (!(Style() & LBS_NOREDRAW)) InvalidateRect(FHandle, nullptr, TRUE);
  }
  void Paint(HDC dc);
  void DrawItem(HDC dc, int i, HBRUSH brush);
  int Find(intptr_t after, const std::string& text, bool exact) const;
  void KeyDown(WPARAM vk);

  HWND FHandle;
  HWND FCombo = nullptr;
  HFONT FFont = nullptr;
  std::vector<TItem> FItems;
  // Index of the selected item, or -1 for none.
  int FSel = -1;
  int FCaret = 0;  // the item with the focus rectangle
  // Index of the first item drawn at the client's top; SetTop keeps it in range.
  int FTop = 0;
  // Starting value only; MeasureFont or WM_MEASUREITEM replaces it during WM_CREATE.
  int FItemHeight = 13;
  // Scrollable width in pixels set by LB_SETHORIZONTALEXTENT; at or below the client width there
  // is nothing to scroll sideways.
  int FExtent = 0;
  // Pixels the items are shifted left; ScrollX keeps it between 0 and FExtent minus the client
  // width.
  int FScrollX = 0;
  bool FFocused = false;
  // True while the left button is held after a click in a standalone list, with the mouse
  // captured, so moves drag the selection.
  bool FTracking = false;
  bool FDownInside = false;
  bool FWantVert = false;  // the creator asked for the scroll bars; they show when needed
  bool FWantHorz = false;
  // Re-entry guard for UpdateScrollBars.
  bool FInBars = false;
  std::vector<int> FTabs;  // tab stops in pixels; empty: every 32 dialog units
  int FAveChar = 6;
};

// The combo box always hears of its list; a standalone list tells its parent only with LBS_NOTIFY.
// WPARAM carries the list's own control ID with the code.
void TListBox::Notify(WORD code) {
  if (!FCombo && !(Style() & LBS_NOTIFY)) return;
  HWND target = FCombo ? FCombo : GetParent(FHandle);
  if (target)
    SendMessage(target, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(FHandle), code),
                reinterpret_cast<LPARAM>(FHandle));
}

// Pixel offset of item i from the client's top, negative for items above FTop. With fixed heights
// of 13, FTop 5 and i 3 give (3 - 5) * 13 = -26; variable heights are summed item by item in
// either direction.
int TListBox::ItemTop(int i) const {
  if (!Variable()) return (i - FTop) * FItemHeight;
  int y = 0;
  if (i >= FTop)
    for (int k = FTop; k < i; ++k) y += ItemHeight(k);
  else
    for (int k = i; k < FTop; ++k) y -= ItemHeight(k);
  return y;
}

RECT TListBox::ItemRect(int i) const {
  int top = ItemTop(i);
  // The rectangle is at least FExtent wide and shifted by FScrollX, so a highlight covers the
  // whole scrollable width. Client 200, extent 300, scroll 50 give left -50 and right 250.
  int width = std::max(ClientWidth(), FExtent);
  return RECT{-FScrollX, top, width - FScrollX, top + ItemHeight(i)};
}

int TListBox::ItemFromPoint(int x, int y, bool& outside) const {
  RECT client;
  GetClientRect(FHandle, &client);
  outside = x < client.Left || x >= client.Right || y < client.Top || y >= client.Bottom;
  // On an empty list the answer is 0, with outside coming only from the client test.
  if (FItems.empty()) return 0;
  // A point above the client gives the item just above the top, so dragging upward scrolls by one
  // item per mouse move.
  if (y < 0) return std::max(0, FTop - 1);
  int top = 0;
  for (int i = FTop; i < Count(); ++i) {
    int h = ItemHeight(i);
    if (y < top + h) return i;
    top += h;
  }
  // Below the last item the point counts as outside and maps to the last item.
  outside = true;
  return Count() - 1;
}

int TListBox::VisibleCount() const {
  RECT r;
  GetClientRect(FHandle, &r);
  // Only whole items count, and always at least one. A client 100 high with 13-pixel items gives
  // 7.
  if (!Variable()) return std::max(1, r.Height() / std::max(1, FItemHeight));
  int n = 0, y = 0;
  for (int i = FTop; i < Count() && y + ItemHeight(i) <= r.Height(); ++i, ++n) y += ItemHeight(i);
  return std::max(1, n);
}

void TListBox::MeasureFont() {
  TEXTMETRIC tm = ControlFontMetrics(FHandle, FFont);
  // Both values are floored at 1 because VisibleCount and the tab steps divide or multiply by
  // them.
  FItemHeight = std::max(1, int(tm.tmHeight));
  FAveChar = std::max(1, int(tm.tmAveCharWidth));
}

// Asks the owner for an item's height (the fixed height when index is 0
// of a fixed owner-draw list).
int TListBox::Measure(int index, ULONG_PTR data) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ControlType();
  mis.CtlID = UINT(GetDlgCtrlID(Control()));
  mis.itemID = UINT(index);
  mis.itemWidth = UINT(ClientWidth());
  // Preset to the current height, so an owner that ignores WM_MEASUREITEM leaves that height in
  // place.
  mis.itemHeight = UINT(FItemHeight);
  mis.itemData = data;
  if (HWND owner = Owner())
    SendMessage(owner, WM_MEASUREITEM, WPARAM(mis.CtlID), reinterpret_cast<LPARAM>(&mis));
  return std::max(1, int(mis.itemHeight));
}

LRESULT TListBox::Insert(intptr_t index, LPARAM lParam, bool sortable) {
  TItem item;
  // A null text pointer is stored as an empty string.
  if (HasStrings()) item.Text = Utf8Sanitize(lParam ? reinterpret_cast<const char*>(lParam) : "");
  else item.Data = ULONG_PTR(lParam);
  if (sortable && (Style() & LBS_SORT) && HasStrings()) {
    // Sorted insertion goes after every item that compares less than or equal, so equal texts keep
    // the order they were added in; the scan is linear.
    index = 0;
    while (index < Count() && CompareTextFolded(FItems[size_t(index)].Text, item.Text) <= 0)
      ++index;
  } else if (index < 0 || index > Count()) {
    if (index >= 0) return LB_ERR;
    index = Count();
  }
  if (Variable()) item.Height = Measure(int(index), item.Data);
  // Measure sends WM_MEASUREITEM to the owner, which may destroy the list before the insertion
  // happens.
  if (!IsWindow(FHandle)) return LB_ERR;
  FItems.insert(FItems.begin() + index, std::move(item));
  // An item inserted at or before the selection pushes it down one place, so the same item stays
  // selected.
  if (FSel >= index) ++FSel;
  UpdateScrollBars();
  Redraw();
  return LRESULT(index);
}

void TListBox::DeleteNotify(int index) {
  const TItem& item = FItems[size_t(index)];
  // WM_DELETEITEM goes out for every item of an owner-draw list, but for other lists only when the
  // item carries nonzero data.
  if (!item.Data && !OwnerDraw()) return;
  DELETEITEMSTRUCT dis{};
  dis.CtlType = ControlType();
  dis.CtlID = UINT(GetDlgCtrlID(Control()));
  dis.itemID = UINT(index);
  dis.hwndItem = Control();
  dis.itemData = item.Data;
  if (HWND owner = Owner())
    SendMessage(owner, WM_DELETEITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

LRESULT TListBox::Delete(intptr_t index) {
  if (!Valid(index)) return LB_ERR;
  DeleteNotify(int(index));
  // The owner's WM_DELETEITEM handler can change the list, so the index is checked again before
  // erasing. On success the remaining count is returned.
  if (!Valid(index)) return LB_ERR;
  FItems.erase(FItems.begin() + index);
  if (FSel == index) FSel = -1;
  else if (FSel > index) --FSel;
  // The caret is pulled back inside the shorter list, or to 0 when the list is empty.
  FCaret = std::clamp(FCaret, 0, std::max(0, Count() - 1));
  // Re-applying the same top clamps it, so deleting near the end does not leave blank space at the
  // bottom.
  SetTop(FTop);
  UpdateScrollBars();
  Redraw();
  return Count();
}

void TListBox::Reset() {
  for (int i = Count() - 1; i >= 0; --i)
    if (i < Count()) DeleteNotify(i);
  FItems.clear();
  FSel = -1;
  FCaret = 0;
  FTop = 0;
  UpdateScrollBars();
  Redraw();
}

void TListBox::SetTop(int top) {
  int last = Count() - 1;
  // With fixed heights the last allowed top leaves a full page: 20 items with 7 visible allow tops
  // 0 to 13. A variable list may scroll until any item is at the top.
  if (!Variable()) last = Count() - VisibleCount();
  top = std::clamp(top, 0, std::max(0, last));
  if (top == FTop) return;
  FTop = top;
  UpdateScrollBars();
  Redraw();
}

void TListBox::EnsureVisible(int index) {
  if (!Valid(index)) return;
  if (index < FTop) {
    SetTop(index);
    return;
  }
  RECT r;
  GetClientRect(FHandle, &r);
  int top = FTop;
  // The top moves down one item at a time until items top..index fit in the client. With 13-pixel
  // items, a client 100 high, top 0 and index 10, it stops at 4, where seven items take 91 pixels.
  // An item taller than the client ends as the top itself.
  while (top < index) {
    int bottom = 0;
    for (int k = top; k <= index; ++k) bottom += ItemHeight(k);
    if (bottom <= r.Height()) break;
    ++top;
  }
  SetTop(top);
}

void TListBox::SetSel(int index, bool byUser) {
  if (!Valid(index)) index = -1;
  // Caret and scrolling follow a valid index even when it is already selected; the redraw below
  // then shows the moved caret.
  if (index >= 0) FCaret = index;
  if (index >= 0) EnsureVisible(index);
  if (index == FSel) {
    Redraw();
    return;
  }
  FSel = index;
  Redraw();
  // LBN_SELCHANGE is sent only for a user's action that actually changed the selection.
  if (byUser) Notify(LBN_SELCHANGE);
}

void TListBox::UpdateScrollBars() {
  // Showing or hiding a bar resizes the client area, which comes back here.
  if (FInBars) return;
  FInBars = true;
  DWORD style = Style();
  bool keep = style & LBS_DISABLENOSCROLL;
  // The horizontal bar shows only when the extent is wider than the client.
  if (FWantHorz) ShowScrollBar(FHandle, SB_HORZ, FExtent > ClientWidth());
  if (FWantVert) {
    int fit = 0, y = 0;
    RECT r;
    GetClientRect(FHandle, &r);
    // Counts from item 0, not from the top: the bar is hidden only when the whole list fits in the
    // client, unless LBS_DISABLENOSCROLL keeps it shown.
    for (int i = 0; i < Count() && y + ItemHeight(i) <= r.Height(); ++i, ++fit) y += ItemHeight(i);
    ShowScrollBar(FHandle, SB_VERT, keep || fit < Count());
  }
  // Read again because ShowScrollBar just set or cleared WS_VSCROLL and WS_HSCROLL.
  style = Style();
  if (style & WS_VSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | (keep ? UINT(SIF_DISABLENOSCROLL) : 0U);
    si.nMin = 0;
    // The vertical range is counted in items, with the visible count as the page and the top item
    // as the position.
    si.nMax = std::max(0, Count() - 1);
    si.nPage = UINT(VisibleCount());
    si.nPos = FTop;
    SetScrollInfo(FHandle, SB_VERT, &si, TRUE);
  }
  if (style & WS_HSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, FExtent - 1);
    si.nPage = UINT(std::max(1, ClientWidth()));
    si.nPos = FScrollX;
    SetScrollInfo(FHandle, SB_HORZ, &si, TRUE);
  }
  FInBars = false;
}

void TListBox::ScrollX(int x) {
  // Extent 300 and client 200 allow offsets from 0 to 100; a client as wide as the extent allows
  // only 0.
  x = std::clamp(x, 0, std::max(0, FExtent - ClientWidth()));
  if (x == FScrollX) return;
  FScrollX = x;
  UpdateScrollBars();
  Redraw();
}

void TListBox::DrawItem(HDC dc, int i, HBRUSH brush) {
  RECT r = ItemRect(i);
  bool selected = i == FSel;
  // A dropped combo list never shows the focus rectangle.
  bool focus = FFocused && i == FCaret && !IsPopup();
  if (OwnerDraw()) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ControlType();
    dis.CtlID = UINT(GetDlgCtrlID(Control()));
    dis.itemID = UINT(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (selected ? UINT(ODS_SELECTED) : 0U) | (focus ? UINT(ODS_FOCUS) : 0U) |
                    (IsWindowEnabled(FHandle) ? 0U : UINT(ODS_DISABLED));
    dis.hwndItem = Control();
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = FItems[size_t(i)].Data;
    // The owner draws with the list's font and colours set.
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (HWND owner = Owner())
      SendMessage(owner, WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
    return;
  }
  // The caller's text colour is saved, because a selected item overrides it and later items need
  // it back.
  COLORREF text = GetTextColor(dc);
  if (selected) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    FillRect(dc, &r, brush);
  }
  const std::string& s = FItems[size_t(i)].Text;
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  // Without LBS_USETABSTOPS, or with no tab in the text, the text is drawn in one call and any tab
  // is left to DrawText.
  if (!(Style() & LBS_USETABSTOPS) || s.find('\t') == std::string::npos) {
    RECT tr{r.Left + kItemTextIndent, r.Top, r.Right, r.Bottom};
    DrawText(dc, s.c_str(), int(s.size()), &tr, format);
  } else {
    // Each piece after a tab starts at the next stop.
    int x = 0;
    size_t tab = 0;
    for (size_t from = 0; from <= s.size();) {
      size_t to = std::min(s.find('\t', from), s.size());
      RECT tr{r.Left + kItemTextIndent + x, r.Top, r.Right, r.Bottom};
      DrawText(dc, s.c_str() + from, int(to - from), &tr, format);
      if (to >= s.size()) break;
      SIZE piece{};
      GetTextExtentPoint32(dc, s.c_str() + from, int(to - from), &piece);
      int end = x + piece.cx;
      // One stop set by LB_SETTABSTOPS gives even spacing; none gives a step of 8 average
      // characters.
      int step = FTabs.size() == 1 ? FTabs[0] : 8 * FAveChar;
      // With several stops the next piece starts at the first stop past the end of the text so
      // far, and past the last stop it falls back to multiples of the step. With a 6-pixel average
      // character and no stops the step is 48, so a piece ending at 50 puts the next piece at 96.
      if (tab < FTabs.size() && FTabs.size() > 1) {
        while (tab < FTabs.size() && FTabs[tab] <= end) ++tab;
        x = tab < FTabs.size() ? FTabs[tab++] : (end / step + 1) * step;
      } else {
        x = (end / std::max(1, step) + 1) * std::max(1, step);
      }
      from = to + 1;
    }
  }
  SetTextColor(dc, text);
  if (focus) {
    // The focus rectangle spans the client from its left edge and ignores horizontal scrolling.
    RECT fr{0, r.Top, ClientWidth(), r.Bottom};
    DrawFocusRect(dc, &fr);
  }
}

void TListBox::Paint(HDC dc) {
  RECT client;
  GetClientRect(FHandle, &client);
  int saved = SaveDC(dc);
  TSelectGuard font(dc, EffectiveFont(FFont));
  // The brush and colours come from the parent's answer to WM_CTLCOLORLISTBOX, falling back to the
  // window colours.
  HBRUSH brush = ControlColors(FHandle, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW, COLOR_WINDOWTEXT);
  // Set after the colour message, so a disabled list always draws grey text.
  if (!IsWindowEnabled(FHandle)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  FillRect(dc, &client, brush);
  // Each item fills its own rectangle first, so the text can be drawn without a background.
  SetBkMode(dc, TRANSPARENT);
  int y = 0;
  // Drawing stops at the first item that starts below the client's bottom.
  for (int i = FTop; i < Count() && y < client.Bottom; ++i) {
    DrawItem(dc, i, brush);
    y += ItemHeight(i);
  }
  // An empty focused list still shows where the caret would be, as a rectangle one item high.
  if (FItems.empty() && FFocused && !IsPopup() && !OwnerDraw()) {
    RECT fr{0, 0, client.Right, FItemHeight};
    DrawFocusRect(dc, &fr);
  }
  RestoreDC(dc, saved);
}

// The first item after `after` (from the top for -1) whose text starts with
// (or equals) text, wrapping round; LB_ERR when none does.
int TListBox::Find(intptr_t after, const std::string& text, bool exact) const {
  int n = Count();
  if (n == 0) return int(LB_ERR);
  // An out-of-range start, including -1, begins at item 0; otherwise the search begins after
  // `after` and wraps round, so that item is checked last. With 5 items and after 3, the order is
  // 4, 0, 1, 2, 3.
  int start = (after < 0 || after >= n) ? 0 : int(after) + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const std::string& s = FItems[size_t(i)].Text;
    if (exact ? CompareTextFolded(s, text) == 0 : StartsWithTextFolded(s, text)) return i;
  }
  return int(LB_ERR);
}

void TListBox::KeyDown(WPARAM vk) {
  if (FItems.empty()) return;
  // Moves start from the selection, or from the caret when nothing is selected.
  int cur = FSel >= 0 ? FSel : FCaret;
  // A page is one less than the visible count, so one item stays in view across a page move.
  int page = std::max(1, VisibleCount() - 1);
  int target = cur;
  switch (vk) {
    case VK_UP: target = cur - 1; break;
    // With nothing selected, Down selects the caret item itself instead of the one below it.
    case VK_DOWN: target = FSel < 0 ? FCaret : cur + 1; break;
    case VK_PRIOR: target = cur - page; break;
    case VK_NEXT: target = cur + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = Count() - 1; break;
    // Left and right scroll sideways by one item height in pixels and leave the selection alone.
    case VK_LEFT: ScrollX(FScrollX - FItemHeight); return;
    case VK_RIGHT: ScrollX(FScrollX + FItemHeight); return;
    default: return;
  }
  SetSel(std::clamp(target, 0, Count() - 1), true);
}

LRESULT TListBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = FHandle;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      // A combo's list is created with LBS_COMBOBOX and gets the combo box handle through
      // lpCreateParams.
      if (cs && (DWORD(cs->style) & LBS_COMBOBOX)) FCombo = static_cast<HWND>(cs->lpCreateParams);
      if (cs) {
        FWantVert = DWORD(cs->style) & WS_VSCROLL;
        FWantHorz = DWORD(cs->style) & WS_HSCROLL;
        // The bars show once they are needed.
        SetWindowLongPtr(h, GWL_STYLE,
                         GetWindowLongPtr(h, GWL_STYLE) & ~LONG_PTR(WS_VSCROLL | WS_HSCROLL));
      }
      break;
    }
    case WM_CREATE:
      MeasureFont();
      // A fixed owner-draw list asks its owner once, for item 0, and that height serves every
      // item.
      if ((Style() & LBS_OWNERDRAWFIXED) && !Variable()) FItemHeight = Measure(0, 0);
      UpdateScrollBars();
      return 0;
    case WM_DESTROY:
      // Same notification order and recheck as Reset, so the owner can free item data before the
      // items go.
      for (int i = Count() - 1; i >= 0; --i)
        if (i < Count()) DeleteNotify(i);
      FItems.clear();
      break;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
      // Clicking the dropped list does not activate it, so the window that holds the combo box
      // stays active.
      if (IsPopup()) return MA_NOACTIVATE;
      break;
    case WM_ERASEBKGND:
      // Paint fills the whole client itself, so the separate erase is skipped and reported as
      // done.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      PaintInto(h, wParam, [this](HDC dc) { Paint(dc); });
      return 0;
    case WM_SETFONT:
      FFont = reinterpret_cast<HFONT>(wParam);
      // An owner-draw list keeps the heights its owner gave it when the font changes.
      if (!OwnerDraw()) MeasureFont();
      UpdateScrollBars();
      // The low word of lParam is the caller's request to redraw now.
      if (LOWORD(uint32_t(lParam))) Redraw();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FFont);
    case WM_SIZE:
      SetTop(FTop);
      ScrollX(FScrollX);
      UpdateScrollBars();
      return 0;
    case WM_ENABLE:
      Redraw();
      return 0;
    case WM_SETFOCUS:
      FFocused = true;
      Redraw();
      Notify(LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      FFocused = false;
      Redraw();
      Notify(LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      bool outside = false;
      int i = ItemFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), outside);
      if (IsPopup()) {
        // A click outside the dropped list closes it through the combo box; a click inside only
        // moves the highlight, with no notification.
        if (outside) {
          SendMessage(FCombo, kComboListCancel, 0, 0);
          return 0;
        }
        FDownInside = true;
        SetSel(i, false);
        return 0;
      }
      // SetFocus runs focus handlers, which can destroy the window, hence the check below.
      if (!FFocused && !FCombo) SetFocus(h);
      if (!IsWindow(h)) return 0;
      // A click below the last item or outside the client leaves the selection as it was.
      if (!outside && !FItems.empty()) SetSel(i, true);
      if (msg == WM_LBUTTONDBLCLK) {
        Notify(LBN_DBLCLK);
        return 0;
      }
      // The capture keeps mouse moves coming while the button is held, even outside the window.
      FTracking = true;
      SetCapture(h);
      return 0;
    }
    case WM_MOUSEMOVE: {
      bool outside = false;
      int i = ItemFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), outside);
      if (IsPopup()) {
        // The highlight follows the pointer over the dropped list.
        if (!outside && !FItems.empty()) SetSel(i, false);
        return 0;
      }
      if (FTracking && !FItems.empty()) {
        int y = GET_Y_LPARAM(lParam);
        RECT r;
        GetClientRect(h, &r);
        // Dragging below the client selects the item just past the visible ones, so each mouse
        // move scrolls down by one.
        if (y >= r.Bottom) i = std::min(Count() - 1, FTop + VisibleCount());
        SetSel(i, true);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      bool outside = false;
      int i = ItemFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), outside);
      if (IsPopup()) {
        // Releasing over an item of the dropped list tells the combo box which index was chosen.
        if (!outside && !FItems.empty()) SendMessage(FCombo, kComboListChoose, WPARAM(i), 0);
        FDownInside = false;
        return 0;
      }
      if (FTracking) {
        FTracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      FTracking = false;
      // Losing the capture while the drop-down is shown closes it.
      if (IsPopup() && IsWindowVisible(h)) SendMessage(FCombo, kComboListCancel, 0, 0);
      return 0;
    case WM_KEYDOWN:
      KeyDown(wParam);
      return 0;
    case WM_CHAR: {
      // Control characters are ignored; each typed character is a one-character prefix searched
      // after the selection, so typing the same letter again moves to the next item that starts
      // with it.
      if (wParam < 0x20 || FItems.empty() || !HasStrings()) return 0;
      std::string prefix;
      AppendUtf8(prefix, char32_t(wParam));
      int i = Find(FSel, prefix, false);
      if (i >= 0) SetSel(i, true);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // Each wheel message scrolls kWheelLines items, whatever the size of the delta.
      SetTop(FTop + (GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -kWheelLines : kWheelLines));
      return 0;
    case WM_VSCROLL:
      switch (LOWORD(uint32_t(wParam))) {
        case SB_LINEUP: SetTop(FTop - 1); break;
        case SB_LINEDOWN: SetTop(FTop + 1); break;
        case SB_PAGEUP: SetTop(FTop - VisibleCount()); break;
        case SB_PAGEDOWN: SetTop(FTop + VisibleCount()); break;
        case SB_TOP: SetTop(0); break;
        // Count is past any valid top; SetTop clamps it to the last one.
        case SB_BOTTOM: SetTop(Count()); break;
        case SB_THUMBTRACK:
        // The thumb position travels in the 16-bit high word.
        case SB_THUMBPOSITION: SetTop(int(HIWORD(uint32_t(wParam)))); break;
        default: break;
      }
      return 0;
    case WM_HSCROLL:
      switch (LOWORD(uint32_t(wParam))) {
        case SB_LINELEFT: ScrollX(FScrollX - FItemHeight); break;
        case SB_LINERIGHT: ScrollX(FScrollX + FItemHeight); break;
        case SB_PAGELEFT: ScrollX(FScrollX - ClientWidth()); break;
        case SB_PAGERIGHT: ScrollX(FScrollX + ClientWidth()); break;
        case SB_LEFT: ScrollX(0); break;
        case SB_RIGHT: ScrollX(FExtent); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollX(int(HIWORD(uint32_t(wParam)))); break;
        default: break;
      }
      return 0;

    case LB_ADDSTRING:
      // LB_ADDSTRING sorts under LBS_SORT; LB_INSERTSTRING always uses the given index.
      return Insert(-1, lParam, true);
    case LB_INSERTSTRING:
      return Insert(intptr_t(wParam), lParam, false);
    case LB_DELETESTRING:
      return Delete(intptr_t(wParam));
    case LB_RESETCONTENT:
      Reset();
      return LB_OKAY;
    case LB_GETCOUNT:
      return Count();
    case LB_SETCURSEL:
      // An invalid index, such as -1, clears the selection and returns LB_ERR; this path never
      // notifies.
      SetSel(Valid(intptr_t(wParam)) ? int(wParam) : -1, false);
      return Valid(intptr_t(wParam)) ? LRESULT(wParam) : LB_ERR;
    case LB_GETCURSEL:
      return FSel;
    case LB_GETSEL:
      return Valid(intptr_t(wParam)) ? LRESULT(int(wParam) == FSel) : LB_ERR;
    case LB_GETTEXTLEN:
      if (!Valid(intptr_t(wParam))) return LB_ERR;
      // A list without strings reports the size of its item data.
      return HasStrings() ? LRESULT(FItems[wParam].Text.size()) : LRESULT(sizeof(ULONG_PTR));
    case LB_GETTEXT: {
      // The caller's buffer holds LB_GETTEXTLEN bytes and a zero.
      if (!Valid(intptr_t(wParam)) || !lParam) return LB_ERR;
      const TItem& item = FItems[wParam];
      if (!HasStrings()) {
        // For a list without strings the item's raw data bytes are copied out in place of text.
        std::memcpy(reinterpret_cast<void*>(lParam), &item.Data, sizeof item.Data);
        return sizeof item.Data;
      }
      std::memcpy(reinterpret_cast<char*>(lParam), item.Text.c_str(), item.Text.size() + 1);
      return LRESULT(item.Text.size());
    }
    case LB_GETITEMDATA:
      return Valid(intptr_t(wParam)) ? LRESULT(FItems[wParam].Data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!Valid(intptr_t(wParam))) return LB_ERR;
      FItems[wParam].Data = ULONG_PTR(lParam);
      return LB_OKAY;
    case LB_GETTOPINDEX:
      return FTop;
    case LB_SETTOPINDEX:
      // Index 0 is accepted on an empty list; SetTop then leaves the top at 0.
      if (!Valid(intptr_t(wParam)) && !(wParam == 0 && FItems.empty())) return LB_ERR;
      SetTop(int(wParam));
      return LB_OKAY;
    case LB_GETITEMRECT: {
      if (!lParam || !(Valid(intptr_t(wParam)) || (wParam == 0 && FItems.empty()))) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(int(wParam));
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      int i = ItemFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), outside);
      // The low word holds the index and the high word is 1 when the point lies outside the client
      // or below the items.
      return LRESULT(MAKELONG(WORD(i), WORD(outside ? 1 : 0)));
    }
    case LB_SETITEMHEIGHT: {
      // The height comes from the low word of lParam and is held to 1 through 255. A variable list
      // changes one item; others change the shared height, and wParam is ignored.
      int height = std::clamp(int(LOWORD(uint32_t(lParam))), 1, 255);
      if (Variable()) {
        if (!Valid(intptr_t(wParam))) return LB_ERR;
        FItems[wParam].Height = height;
      } else {
        FItemHeight = height;
      }
      SetTop(FTop);
      UpdateScrollBars();
      Redraw();
      return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
      if (Variable() && !Valid(intptr_t(wParam))) return LB_ERR;
      // For a fixed-height list wParam is not checked and the shared height is returned.
      return ItemHeight(int(wParam));
    case LB_SETHORIZONTALEXTENT:
      FExtent = int(wParam);
      // Re-applying the offset clamps it to the new extent.
      ScrollX(FScrollX);
      UpdateScrollBars();
      Redraw();
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return FExtent;
    case LB_SETCARETINDEX:
      if (!Valid(intptr_t(wParam))) return LB_ERR;
      // Moves only the caret, scrolling it into view; the selection stays.
      FCaret = int(wParam);
      EnsureVisible(FCaret);
      Redraw();
      return LB_OKAY;
    case LB_GETCARETINDEX:
      return FCaret;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      if (!HasStrings()) return LB_ERR;
      return Find(intptr_t(wParam), lParam ? reinterpret_cast<const char*>(lParam) : "",
                  msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      if (!HasStrings()) return LB_ERR;
      int i = Find(intptr_t(wParam), lParam ? reinterpret_cast<const char*>(lParam) : "", false);
      // Selects without notification and returns the index found or LB_ERR.
      if (i >= 0) SetSel(i, false);
      return i;
    }
    case LB_SETTABSTOPS: {
      // Stops come in dialog units: a quarter of the average character width.
      if (!(Style() & LBS_USETABSTOPS)) return FALSE;
      FTabs.clear();
      const auto* stops = reinterpret_cast<const int*>(lParam);
      // At most 1024 stops are read; a null array clears them.
      size_t count = stops ? std::min<size_t>(wParam, 1024) : 0;
      // Each stop becomes stop * average width / 4 pixels, at least 1. With a 6-pixel average
      // character, 32 dialog units give 48 pixels.
      for (size_t k = 0; k < count; ++k) FTabs.push_back(std::max(1, stops[k] * FAveChar / 4));
      Redraw();
      return TRUE;
    }
    default:
      break;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

void RegisterListBoxClasses() {
  // Both class names use the same state class; whether a window is a combo box's list is decided
  // at WM_NCCREATE from LBS_COMBOBOX.
  RegisterStateClass<TListBox>(WC_LISTBOX, CS_DBLCLKS | CS_PARENTDC);
  RegisterStateClass<TListBox>(WC_COMBOLBOX, CS_DBLCLKS | CS_SAVEBITS);
}

}  // namespace plat::controls
