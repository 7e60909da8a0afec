// The COMBOBOX window class.
#include "platform/controls/combobox.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/edit.h"
#include "platform/controls/internal/control_util.h"
#include "platform/controls/listbox.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/user/settings.h"

namespace plat::controls {

namespace {

constexpr int kEdge = 2;     // the sunken edge round the field
constexpr int kPadding = 2;  // between the edge and the text

// Holds the state of one combo box. It owns a list box that is a visible child below the field for
// the simple kind and a hidden topmost popup for the drop-down kinds. It creates an edit child for
// every kind except the drop-down list. FCurSel is the accepted selection; the list's own
// selection can run ahead of it.
class TComboBox {
 public:
  explicit TComboBox(HWND hwnd) : FHandle(hwnd) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)); }
  // The low two style bits choose among CBS_SIMPLE, the drop-down kind and CBS_DROPDOWNLIST.
  DWORD Kind() const { return Style() & 3; }
  bool Simple() const { return Kind() == CBS_SIMPLE; }
  bool DropList() const { return Kind() == CBS_DROPDOWNLIST; }
  bool OwnerDraw() const { return Style() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }
  // With an item height of 13, the field is 13 + 2 * (2 + 2) = 21 pixels high.
  int FieldHeight() const { return FFieldItemHeight + 2 * (kEdge + kPadding); }
  RECT ButtonRect() const;
  // Once FList is gone, for example after WM_DESTROY, every forwarded list message answers CB_ERR.
  // Count then also yields CB_ERR.
  LRESULT List(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return FList ? SendMessage(FList, msg, wParam, lParam) : LRESULT(CB_ERR);
  }
  int Count() const { return int(List(LB_GETCOUNT)); }

  void Create(const CREATESTRUCT& cs);
  void LayoutParts();
  void FitField();
  void SetEditText(const std::string& text);
  std::string ItemText(int index) const;
  void Select(int index, bool byUser);
  void FromList(bool byUser);
  void DropDown();
  void CloseUp(bool ok);
  void Toggle() {
    if (FDropped) CloseUp(true);
    else DropDown();
  }
  bool Key(WPARAM vk, bool alt);
  void Paint(HDC dc);
  void FocusGained();
  void FocusLost();

  HWND FHandle;
  HWND FEdit = nullptr;
  HWND FList = nullptr;
  HFONT FFont = nullptr;
  // This is the selection the combo box has accepted. The list's selection is moved back to it
  // before keys or characters are handed to the list.
  int FCurSel = -1;
  int FFieldItemHeight = 13;
  // This is the height of the dropped list. It is the creation height less the field, or the extra
  // part of a later size request taller than the field.
  int FDropHeight = 100;
  // Zero means the dropped list is as wide as the combo box itself.
  int FDroppedWidth = 0;
  bool FDropped = false;
  bool FFocused = false;
  // This is a counter, so nested sets stay marked. While it is nonzero, EN_CHANGE and EN_UPDATE
  // from the edit are not passed on as CBN_EDITCHANGE or CBN_EDITUPDATE.
  int FSettingEdit = 0;  // the combo box is setting its edit's text itself
};

RECT TComboBox::ButtonRect() const {
  RECT r;
  GetClientRect(FHandle, &r);
  // The simple kind has no button. Its rectangle is empty and sits at the right edge, so hit tests
  // on it always fail.
  if (Simple()) return RECT{r.Right, 0, r.Right, 0};
  int w = GetSystemMetrics(SM_CXVSCROLL);
  // With a client width of 100, a scroll width of 16 and a field of 21, the button spans x 82 to
  // 98 and y 2 to 19.
  return RECT{r.Right - kEdge - w, kEdge, r.Right - kEdge, FieldHeight() - kEdge};
}

void TComboBox::Create(const CREATESTRUCT& cs) {
  // The field height follows the font, and it is never below 1.
  FFieldItemHeight = std::max(1, int(ControlFontMetrics(FHandle, FFont).tmHeight));
  HWND parent = GetParent(FHandle);
  if (Style() & CBS_OWNERDRAWFIXED && parent) {
    // The selection field's height comes from the owner too (item -1).
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_COMBOBOX;
    mis.CtlID = UINT(GetDlgCtrlID(FHandle));
    mis.itemID = UINT(-1);
    mis.itemHeight = UINT(FFieldItemHeight);
    SendMessage(parent, WM_MEASUREITEM, WPARAM(mis.CtlID), reinterpret_cast<LPARAM>(&mis));
    FFieldItemHeight = std::max(1, int(mis.itemHeight));
  }
  // With a creation height of 150 and a field of 21, the list gets 129 pixels.
  FDropHeight = std::max(0, cs.cy - FieldHeight());

  DWORD style = Style();
  DWORD listStyle = LBS_COMBOBOX | LBS_NOTIFY | WS_VSCROLL | WS_BORDER;
  if (style & CBS_SORT) listStyle |= LBS_SORT;
  if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
  if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
  if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
  if (style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
  // For the simple kind, the list is always visible, fills the space under the field and is a real
  // child with its control id.
  if (Simple()) {
    FList = CreateWindowEx(0, WC_COMBOLBOX, "", listStyle | WS_CHILD | WS_VISIBLE, 0,
                           FieldHeight(), cs.cx, std::max(0, cs.cy - FieldHeight()), FHandle,
                           reinterpret_cast<HMENU>(intptr_t(kComboListId)), nullptr, FHandle);
  } else {
    // For the drop-down kinds, the list is a hidden, non-activating topmost popup owned by the
    // root window, so showing it does not take activation from the dialog. A popup's menu argument
    // is not an id, so the id is set afterwards.
    FList = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WC_COMBOLBOX, "",
                           listStyle | WS_POPUP, 0, 0, std::max(1, cs.cx), 10,
                           GetAncestor(FHandle, GA_ROOT), nullptr, nullptr, FHandle);
    if (FList) SetWindowLongPtr(FList, GWLP_ID, kComboListId);
  }
  // A drop-down list has no edit; Paint draws the chosen item's text in the field instead.
  if (!DropList()) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE;
    if (style & CBS_AUTOHSCROLL) editStyle |= ES_AUTOHSCROLL;
    if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
    if (style & CBS_OEMCONVERT) editStyle |= ES_OEMCONVERT;
    // The edit starts with the window text given at creation.
    FEdit = CreateWindowEx(0, WC_EDIT, cs.lpszName ? cs.lpszName : "", editStyle, 0, 0, 10, 10,
                           FHandle, reinterpret_cast<HMENU>(intptr_t(kComboEditId)), nullptr,
                           FHandle);
  }
  LayoutParts();
}

void TComboBox::LayoutParts() {
  RECT r;
  GetClientRect(FHandle, &r);
  // The edit sits inside the edge and padding and stops at the button, or at the inner right edge
  // for the simple kind. With a button left of 82, it is placed at x 4 with width 78 and height 21
  // - 4 - 2 = 15.
  if (FEdit) {
    RECT b = ButtonRect();
    int right = Simple() ? r.Right - kEdge : b.Left;
    MoveWindow(FEdit, kEdge + kPadding, kEdge + 1, std::max(1, right - kEdge - kPadding),
               std::max(1, FieldHeight() - 2 * kEdge - 2), TRUE);
  }
  // Only the simple kind's list is laid out here; the popup list is placed each time it drops
  // down.
  if (FList && Simple())
    MoveWindow(FList, 0, FieldHeight(), r.Width(), std::max(0, r.Height() - FieldHeight()), TRUE);
}

// A drop-down kind is as high as its field.
void TComboBox::FitField() {
  if (Simple()) return;
  RECT wr;
  GetWindowRect(FHandle, &wr);
  SetWindowPos(FHandle, nullptr, 0, 0, wr.Width(), FieldHeight(),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string TComboBox::ItemText(int index) const {
  LRESULT n = List(LB_GETTEXTLEN, WPARAM(index));
  if (n < 0) return std::string();
  // The buffer holds the reported length, a terminator and sizeof(ULONG_PTR) spare bytes. It is
  // then cut to the count LB_GETTEXT returns, and a negative count leaves it empty.
  std::string s(size_t(n) + 1 + sizeof(ULONG_PTR), '\0');
  LRESULT got = List(LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(size_t(std::max<LRESULT>(got, 0)));
  return s;
}

void TComboBox::SetEditText(const std::string& text) {
  if (!FEdit) return;
  ++FSettingEdit;
  SetWindowText(FEdit, text.c_str());
  // While focused, the new text is selected as a whole.
  if (FFocused) SendMessage(FEdit, EM_SETSEL, 0, -1);
  --FSettingEdit;
}

// Makes index the selection; a user's choice tells the parent.
void TComboBox::Select(int index, bool byUser) {
  // Any out-of-range index becomes -1, meaning no selection.
  if (index < 0 || index >= Count()) index = -1;
  bool changed = index != FCurSel;
  FCurSel = index;
  if (List(LB_GETCURSEL) != index) List(LB_SETCURSEL, WPARAM(index));
  // A user's choice that leaves the selection unchanged keeps whatever was typed in the edit. A
  // programmatic selection always rewrites the edit. Owner-drawn lists without CBS_HASSTRINGS
  // leave it empty.
  if (FEdit && (changed || !byUser)) {
    bool hasStrings = !OwnerDraw() || (Style() & CBS_HASSTRINGS);
    SetEditText(index >= 0 && hasStrings ? ItemText(index) : std::string());
  }
  InvalidateRect(FHandle, nullptr, FALSE);
  // CBN_SELCHANGE goes out only for a changed choice made by the user, never for CB_SETCURSEL and
  // the like.
  if (byUser && changed) NotifyParent(FHandle, CBN_SELCHANGE);
}

// The list changed its selection by the user's keys or clicks.
void TComboBox::FromList(bool byUser) { Select(int(List(LB_GETCURSEL)), byUser); }

void TComboBox::DropDown() {
  if (FDropped || Simple() || !FList) return;
  // The parent's CBN_DROPDOWN handler may destroy the combo box, so the handle is checked
  // afterwards.
  NotifyParent(FHandle, CBN_DROPDOWN);
  if (!IsWindow(FHandle)) return;
  RECT wr;
  GetWindowRect(FHandle, &wr);
  int itemHeight = int(List(LB_GETITEMHEIGHT, 0));
  int count = std::max(1, Count());
  // The list height fits the items, capped by FDropHeight, and is at least one item high. With 20
  // items of 13 pixels and FDropHeight 100, it is min(100, 262) = 100. With no items it is 13 + 2
  // = 15.
  int height = std::min(FDropHeight, count * itemHeight + 2);
  height = std::max(height, itemHeight + 2);
  int width = std::max(FDroppedWidth, wr.Width());
  MONITORINFO mi;
  // This large area is used only when the monitor's work area cannot be read.
  RECT work{0, 0, 1 << 15, 1 << 15};
  if (GetMonitorInfo(MonitorFromWindow(FHandle, MONITOR_DEFAULTTONEAREST), &mi)) work = mi.rcWork;
  int y = wr.Bottom;
  // The list opens above the field only when it would pass the work area's bottom and fits above.
  // With bottom 700, top 679, height 100 and a work bottom of 760, 800 > 760 and 579 >= 0, so y
  // becomes 579.
  if (y + height > work.Bottom && wr.Top - height >= work.Top) y = wr.Top - height;
  FDropped = true;
  List(LB_SETCURSEL, WPARAM(FCurSel));
  if (FCurSel >= 0) List(LB_SETTOPINDEX, WPARAM(FCurSel));
  SetWindowPos(FList, HWND_TOPMOST, wr.Left, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // The list takes the mouse capture, so a click anywhere, even outside it, reaches the list
  // first.
  SetCapture(FList);
  InvalidateRect(FHandle, nullptr, FALSE);
}

void TComboBox::CloseUp(bool ok) {
  if (!FDropped) return;
  // The flag is cleared before any notice, so a re-entrant CloseUp from the parent's handler
  // returns at once.
  FDropped = false;
  // CBN_SELENDOK or CBN_SELENDCANCEL comes before the list hides. CBN_CLOSEUP comes after, and
  // only if the combo box still exists.
  NotifyParent(FHandle, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (FList) {
    ShowWindow(FList, SW_HIDE);
    if (GetCapture() == FList) ReleaseCapture();
  }
  if (!IsWindow(FHandle)) return;
  InvalidateRect(FHandle, nullptr, FALSE);
  NotifyParent(FHandle, CBN_CLOSEUP);
}

// Keys of the combo box (also those its edit hands on); true when used.
bool TComboBox::Key(WPARAM vk, bool alt) {
  // F4, Alt+Down and Alt+Up toggle the list in every drop-down kind.
  if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
    Toggle();
    return true;
  }
  switch (vk) {
    case VK_RETURN:
      if (!FDropped) return false;
      CloseUp(true);
      return true;
    case VK_ESCAPE:
      if (!FDropped) return false;
      CloseUp(false);
      return true;
    case VK_HOME:
    case VK_END:
      // Home and End stay with the edit's caret unless the kind is a drop-down list or the list is
      // dropped. Returning false sends the key to DefWindowProc.
      if (!DropList() && !FDropped) return false;
      [[fallthrough]];
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
      // The list moves its selection and reports it as the user's choice.
      if (FList) {
        // The list is first put back on the accepted selection, so a key moves one step from
        // FCurSel rather than from a preview.
        if (List(LB_GETCURSEL) != FCurSel) List(LB_SETCURSEL, WPARAM(FCurSel));
        SendMessage(FList, WM_KEYDOWN, vk, 0);
      }
      return true;
    default:
      return false;
  }
}

void TComboBox::Paint(HDC dc) {
  RECT client;
  GetClientRect(FHandle, &client);
  // The saved DC state undoes the text colour and background mode set below.
  int saved = SaveDC(dc);
  TSelectGuard font(dc, EffectiveFont(FFont));
  bool enabled = IsWindowEnabled(FHandle);
  // The parent picks the colours through WM_CTLCOLORLISTBOX for a drop-down list and
  // WM_CTLCOLOREDIT otherwise. The defaults are the window colour, or the button face colour when
  // disabled.
  HBRUSH brush = ControlColors(FHandle, dc, DropList() ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT,
                               enabled ? COLOR_WINDOW : COLOR_BTNFACE, COLOR_WINDOWTEXT);
  RECT field{0, 0, client.Right, FieldHeight()};
  FillRect(dc, &field, brush);
  RECT edge = field;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  if (!Simple()) {
    RECT b = ButtonRect();
    DrawFrameControl(dc, &b, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (FDropped ? UINT(DFCS_PUSHED) : 0U) |
                         (enabled ? 0U : UINT(DFCS_INACTIVE)));
  }
  if (DropList()) {
    RECT b = ButtonRect();
    RECT item{kEdge + 1, kEdge + 1, b.Left - 1, FieldHeight() - kEdge - 1};
    // The field item shows as selected only while focused and closed; when open, the list shows
    // the highlight.
    bool highlight = FFocused && !FDropped;
    if (OwnerDraw()) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_COMBOBOX;
      dis.CtlID = UINT(GetDlgCtrlID(FHandle));
      // With nothing selected, the owner gets item -1 and item data 0.
      dis.itemID = UINT(FCurSel);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = UINT(ODS_COMBOBOXEDIT) |
                      (highlight ? UINT(ODS_SELECTED | ODS_FOCUS) : 0U) |
                      (enabled ? 0U : UINT(ODS_DISABLED));
      dis.hwndItem = FHandle;
      dis.hDC = dc;
      dis.rcItem = item;
      dis.itemData = FCurSel >= 0 ? ULONG_PTR(List(LB_GETITEMDATA, WPARAM(FCurSel))) : 0;
      if (HWND parent = GetParent(FHandle))
        SendMessage(parent, WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
    } else {
      if (highlight) {
        FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else if (!enabled) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      }
      SetBkMode(dc, TRANSPARENT);
      std::string text = FCurSel >= 0 ? ItemText(FCurSel) : std::string();
      RECT tr{item.Left + 1, item.Top, item.Right, item.Bottom};
      DrawText(dc, text.c_str(), int(text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      if (highlight) DrawFocusRect(dc, &item);
    }
  }
  RestoreDC(dc, saved);
}

void TComboBox::FocusGained() {
  // Both WM_SETFOCUS and the edit's EN_SETFOCUS land here, so a second call does nothing.
  if (FFocused) return;
  FFocused = true;
  InvalidateRect(FHandle, nullptr, FALSE);
  NotifyParent(FHandle, CBN_SETFOCUS);
}

void TComboBox::FocusLost() {
  HWND now = GetFocus();
  // Focus moving between the combo box and its own edit is not a loss.
  if (now == FHandle || (FEdit && now == FEdit)) return;
  if (!FFocused) return;
  FFocused = false;
  // Losing focus closes an open list as a cancel.
  CloseUp(false);
  if (!IsWindow(FHandle)) return;
  InvalidateRect(FHandle, nullptr, FALSE);
  NotifyParent(FHandle, CBN_KILLFOCUS);
}

LRESULT TComboBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = FHandle;
  switch (msg) {
    case WM_NCCREATE:
      // The scroll bars asked for belong to the list.
      SetWindowLongPtr(h, GWL_STYLE,
                       GetWindowLongPtr(h, GWL_STYLE) & ~LONG_PTR(WS_VSCROLL | WS_HSCROLL));
      break;
    case WM_CREATE:
      Create(*reinterpret_cast<CREATESTRUCT*>(lParam));
      FitField();
      return 0;
    case WM_WINDOWPOSCHANGING: {
      // Drop-down kinds are as high as their field; a bigger height sets the
      // height of the dropped list.
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (wp && !(wp->flags & SWP_NOSIZE) && !Simple() && wp->cy != FieldHeight()) {
        // A size request taller than the field becomes the drop height. Asking for 200 with a
        // field of 21 sets FDropHeight to 179 and the height to 21.
        if (wp->cy > FieldHeight()) FDropHeight = wp->cy - FieldHeight();
        wp->cy = FieldHeight();
      }
      break;
    }
    case WM_SIZE:
      LayoutParts();
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_DESTROY:
      // The popup list is not a child, so it must be destroyed here. FList is cleared first, so
      // messages sent during its destruction meet the null-list path. The simple kind's child list
      // goes with its parent.
      if (FList && !Simple()) {
        HWND list = FList;
        FList = nullptr;
        DestroyWindow(list);
      }
      return 0;
    case WM_GETDLGCODE:
      // While dropped, DLGC_WANTMESSAGE keeps the dialog from taking Enter and Escape, which close
      // the list instead.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (FDropped ? LRESULT(DLGC_WANTMESSAGE) : 0);
    case WM_ERASEBKGND:
      // Paint fills the field itself, so erasing is skipped.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      PaintInto(h, wParam, [this](HDC dc) { Paint(dc); });
      return 0;
    case WM_SETFONT:
      FFont = reinterpret_cast<HFONT>(wParam);
      if (FEdit) SendMessage(FEdit, WM_SETFONT, wParam, lParam);
      if (FList) SendMessage(FList, WM_SETFONT, wParam, lParam);
      // An owner-drawn combo box keeps the field height its owner measured. Only text kinds follow
      // the new font.
      if (!OwnerDraw()) {
        FFieldItemHeight = std::max(1, int(ControlFontMetrics(h, FFont).tmHeight));
        FitField();
      }
      LayoutParts();
      // The low word of lParam asks for a redraw.
      if (LOWORD(uint32_t(lParam))) InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FFont);
    case WM_ENABLE:
      if (FEdit) EnableWindow(FEdit, BOOL(wParam));
      if (FList && Simple()) EnableWindow(FList, BOOL(wParam));
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_SETTEXT:
      if (FEdit) {
        // Text set through WM_SETTEXT is marked like SetEditText, so it raises no CBN_EDITCHANGE.
        ++FSettingEdit;
        LRESULT r = SendMessage(FEdit, WM_SETTEXT, wParam, lParam);
        --FSettingEdit;
        return r;
      } else {
        // Without an edit, the text must match an item exactly. The match is selected as a
        // programmatic choice, so no CBN_SELCHANGE is sent.
        int i = int(List(LB_FINDSTRINGEXACT, WPARAM(-1), lParam));
        if (i < 0) return CB_ERR;
        Select(i, false);
        return TRUE;
      }
    case WM_GETTEXTLENGTH:
      if (FEdit) return SendMessage(FEdit, msg, wParam, lParam);
      return FCurSel >= 0 ? List(LB_GETTEXTLEN, WPARAM(FCurSel)) : 0;
    case WM_GETTEXT: {
      if (FEdit) return SendMessage(FEdit, msg, wParam, lParam);
      char* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) return 0;
      std::string s = FCurSel >= 0 ? ItemText(FCurSel) : std::string();
      // The text is cut to the buffer less its terminator, then backed off over UTF-8 continuation
      // bytes so no character is split. "añb" in a 3-byte buffer gives n = 2, where s[2] is 0xB1,
      // so n drops to 1 and "a" is copied.
      size_t n = std::min(s.size(), size_t(wParam) - 1);
      while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
      std::memcpy(out, s.data(), n);
      out[n] = 0;
      return LRESULT(n);
    }
    case WM_SETFOCUS:
      if (FEdit) {
        // Focus passes to the edit, and FocusGained then runs from its EN_SETFOCUS.
        SetFocus(FEdit);
        return 0;
      }
      FocusGained();
      return 0;
    case WM_KILLFOCUS:
      FocusLost();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Focus is taken first, and that may destroy the combo box, hence the check that follows.
      if (GetFocus() != h && (!FEdit || GetFocus() != FEdit)) SetFocus(FEdit ? FEdit : h);
      if (!IsWindow(h)) return 0;
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT b = ButtonRect();
      bool onButton = p.X >= b.Left && p.X < b.Right && p.Y >= b.Top && p.Y < b.Bottom;
      // In a drop-down list, a click anywhere toggles; other kinds toggle only on the button.
      if (DropList() || onButton) Toggle();
      return 0;
    }
    case WM_KEYDOWN:
      if (Key(wParam, false)) return 0;
      break;
    case WM_SYSKEYDOWN:
      // Only Alt+Up and Alt+Down are used; other system keys go to DefWindowProc.
      if ((wParam == VK_DOWN || wParam == VK_UP) && Key(wParam, true)) return 0;
      break;
    case WM_CHAR:
      // Printable characters in a drop-down list go to the list, after putting it back on FCurSel.
      // Control characters below 0x20 are swallowed.
      if (DropList() && FList && wParam >= 0x20) {
        if (List(LB_GETCURSEL) != FCurSel) List(LB_SETCURSEL, WPARAM(FCurSel));
        SendMessage(FList, WM_CHAR, wParam, lParam);
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (FDropped) {
        SendMessage(FList, WM_MOUSEWHEEL, wParam, lParam);
      } else if (FFocused) {
        // On a closed, focused combo box, the wheel steps the selection like Up and Down.
        Key(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? VK_UP : VK_DOWN, false);
      }
      return 0;
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lParam);
      WORD code = HIWORD(uint32_t(wParam));
      if (from && from == FEdit) {
        switch (code) {
          case EN_CHANGE:
            if (!FSettingEdit) NotifyParent(h, CBN_EDITCHANGE);
            break;
          case EN_UPDATE:
            if (!FSettingEdit) NotifyParent(h, CBN_EDITUPDATE);
            break;
          case EN_SETFOCUS:
            FocusGained();
            break;
          case EN_KILLFOCUS:
            FocusLost();
            break;
          default:
            break;
        }
      } else if (from && from == FList) {
        // The list's selection changes, from keys or clicks, become the user's choice through
        // FromList.
        if (code == LBN_SELCHANGE) FromList(true);
        else if (code == LBN_DBLCLK) NotifyParent(h, CBN_DBLCLK);
      }
      return 0;
    }
    case kComboListChoose:
      // The popup list reports a chosen index in wParam. It is accepted only while dropped and
      // closes the list as OK.
      if (FDropped) {
        Select(int(wParam), true);
        CloseUp(true);
      }
      return 0;
    case kComboListCancel:
      CloseUp(false);
      return 0;

    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      LRESULT i = msg == CB_ADDSTRING ? List(LB_ADDSTRING, 0, lParam)
                                      : List(LB_INSERTSTRING, wParam, lParam);
      // An item added or inserted at or before the selection pushes it down. With FCurSel 3 and an
      // insertion at 1, it becomes 4.
      if (i >= 0 && FCurSel >= i) {
        ++FCurSel;
        List(LB_SETCURSEL, WPARAM(FCurSel));
      }
      return i;
    }
    case CB_DELETESTRING: {
      auto i = intptr_t(wParam);
      LRESULT r = List(LB_DELETESTRING, wParam);
      if (r >= 0) {
        // Deleting the selected item clears the selection without touching the edit; items after a
        // deletion shift up.
        if (FCurSel == i) FCurSel = -1;
        else if (FCurSel > i) --FCurSel;
        InvalidateRect(h, nullptr, FALSE);
      }
      return r;
    }
    case CB_RESETCONTENT:
      List(LB_RESETCONTENT);
      FCurSel = -1;
      SetEditText("");
      InvalidateRect(h, nullptr, FALSE);
      return CB_OKAY;
    case CB_GETCOUNT:
      return Count();
    case CB_SETCURSEL: {
      auto i = intptr_t(wParam);
      bool valid = i >= 0 && i < Count();
      Select(valid ? int(i) : -1, false);
      // -1 clears the selection but still answers CB_ERR.
      return valid ? LRESULT(i) : CB_ERR;
    }
    case CB_GETCURSEL:
      return FCurSel;
    case CB_GETLBTEXT:
      return List(LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
      return List(LB_GETTEXTLEN, wParam);
    case CB_GETITEMDATA:
      return List(LB_GETITEMDATA, wParam);
    case CB_SETITEMDATA:
      return List(LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING:
      return List(LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
      return List(LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
      // This is a prefix search; only a found item changes the selection, which counts as
      // programmatic.
      LRESULT i = List(LB_FINDSTRING, wParam, lParam);
      if (i >= 0) Select(int(i), false);
      return i;
    }
    case CB_GETTOPINDEX:
      return List(LB_GETTOPINDEX);
    case CB_SETTOPINDEX:
      return List(LB_SETTOPINDEX, wParam);
    case CB_SETHORIZONTALEXTENT:
      List(LB_SETHORIZONTALEXTENT, wParam);
      return 0;
    case CB_GETHORIZONTALEXTENT:
      return List(LB_GETHORIZONTALEXTENT);
    case CB_SHOWDROPDOWN:
      if (wParam) DropDown();
      else CloseUp(false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return FDropped;
    case CB_SETDROPPEDWIDTH:
      FDroppedWidth = std::max(0, int(wParam));
      // The answer is the width the list will use, never below the combo box's own width.
      return std::max<LRESULT>(FDroppedWidth, [&] {
        RECT wr;
        GetWindowRect(h, &wr);
        return LRESULT(wr.Width());
      }());
    case CB_GETDROPPEDWIDTH: {
      RECT wr;
      GetWindowRect(h, &wr);
      return std::max(FDroppedWidth, int(wr.Width()));
    }
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT wr;
      GetWindowRect(h, &wr);
      // The rectangle is in screen coordinates and extends by FDropHeight, not by the smaller
      // height DropDown may use.
      wr.Bottom += Simple() ? 0 : FDropHeight;
      wr.Right = wr.Left + std::max(FDroppedWidth, int(wr.Width()));
      *reinterpret_cast<RECT*>(lParam) = wr;
      return TRUE;
    }
    case CB_SETITEMHEIGHT:
      if (intptr_t(wParam) == -1) {
        // Index -1 sets the field height from the low word of lParam, held to 1 through 255.
        FFieldItemHeight = std::clamp(int(LOWORD(uint32_t(lParam))), 1, 255);
        FitField();
        LayoutParts();
        InvalidateRect(h, nullptr, FALSE);
        return CB_OKAY;
      }
      return List(LB_SETITEMHEIGHT, wParam, lParam);
    case CB_GETITEMHEIGHT:
      if (intptr_t(wParam) == -1) return FFieldItemHeight;
      return List(LB_GETITEMHEIGHT, wParam);
    case CB_LIMITTEXT:
      if (!FEdit) return CB_ERR;
      SendMessage(FEdit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_SETEDITSEL:
      if (!FEdit) return CB_ERR;
      // Both words are sign-extended, so 0xFFFF passes on as -1.
      SendMessage(FEdit, EM_SETSEL, WPARAM(intptr_t(int16_t(LOWORD(uint32_t(lParam))))),
                  LPARAM(int16_t(HIWORD(uint32_t(lParam)))));
      return TRUE;
    case CB_GETEDITSEL:
      if (!FEdit) return CB_ERR;
      return SendMessage(FEdit, EM_GETSEL, wParam, lParam);
    default:
      break;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

void RegisterComboBoxClass() {
  // CS_DBLCLKS lets WM_LBUTTONDBLCLK arrive, and it toggles the list like a single click.
  RegisterStateClass<TComboBox>(WC_COMBOBOX, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW);
}

}  // namespace plat::controls
