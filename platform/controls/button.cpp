// The BUTTON window class.
#include "platform/controls/button.h"

#include "platform/controls/internal/control_util.h"
#include "platform/user/input.h"

namespace plat::controls {

namespace {

constexpr int kCheckSize = 13;  // the box of a check box or radio button
constexpr int kCheckGap = 4;    // between the box and the caption

// Holds what the button needs between messages: font, check state, pushed look, focus, and mouse
// and Space tracking. The style is not cached but read from the window each time, so a change
// through BM_SETSTYLE or SetWindowLongPtr shows at the next message.
class TButton {
 public:
  explicit TButton(HWND hwnd) : FHandle(hwnd) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)); }
  // The low four style bits pick the kind, for example 0x4003 & 0xF = 3, which is BS_AUTOCHECKBOX
  // with BS_NOTIFY set.
  DWORD Kind() const { return Style() & BS_TYPEMASK; }
  bool IsPush() const { return Kind() == BS_PUSHBUTTON || Kind() == BS_DEFPUSHBUTTON; }
  bool IsCheck() const {
    DWORD k = Kind();
    return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE;
  }
  bool IsRadio() const { return Kind() == BS_RADIOBUTTON || Kind() == BS_AUTORADIOBUTTON; }
  // Radio and owner-draw buttons count as notifying even without BS_NOTIFY; this only decides
  // whether a double click sends BN_DOUBLECLICKED.
  bool Notifies() const { return (Style() & BS_NOTIFY) || IsRadio() || Kind() == BS_OWNERDRAW; }

  // FALSE skips erasing; WM_ERASEBKGND is answered with 1 anyway, so each paint routine covers
  // what it draws itself.
  void Redraw() { InvalidateRect(FHandle, nullptr, FALSE); }
  void SetPushed(bool pushed);
  void SetCheck(WPARAM check);
  void Click();
  void UncheckGroupSiblings();
  bool Inside(LPARAM lParam) const;

  void Paint(HDC dc);
  void PaintPush(HDC dc, RECT r, const std::string& text);
  void PaintCheck(HDC dc, RECT r, const std::string& text, HBRUSH brush);
  void PaintGroup(HDC dc, RECT r, const std::string& text, HBRUSH brush);
  void PaintOwnerDraw(HDC dc, RECT r);
  UINT TextFormat() const;

  HWND FHandle;
  HFONT FFont = nullptr;
  WPARAM FCheck = BST_UNCHECKED;
  bool FPushed = false;
  bool FFocused = false;
  bool FTracking = false;    // the mouse went down on it and holds the capture
  // Set by the first Space key-down so auto-repeated key-downs do not press again; cleared on
  // key-up or when focus leaves.
  bool FSpaceDown = false;
};

// Right and bottom are exclusive; GET_X_LPARAM keeps the sign, so a captured mouse left of or
// above the client area gives negative values and counts as outside.
bool TButton::Inside(LPARAM lParam) const {
  RECT r;
  GetClientRect(FHandle, &r);
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// The early return means repeated mouse moves inside a pressed button neither repaint nor send
// BN_HILITE again; the highlight notifications go out only with BS_NOTIFY.
void TButton::SetPushed(bool pushed) {
  if (FPushed == pushed) return;
  FPushed = pushed;
  Redraw();
  if (Style() & BS_NOTIFY) NotifyParent(FHandle, pushed ? BN_HILITE : BN_UNHILITE);
}

// Normalises the value: indeterminate on a two-state box becomes checked, and anything above
// BST_INDETERMINATE becomes checked, so BM_SETCHECK with 7 on a check box checks it.
void TButton::SetCheck(WPARAM check) {
  DWORD k = Kind();
  if (k != BS_3STATE && k != BS_AUTO3STATE && check == BST_INDETERMINATE) check = BST_CHECKED;
  if (check > BST_INDETERMINATE) check = BST_CHECKED;
  if (FCheck != check) {
    FCheck = check;
    Redraw();
  }
  // A checked automatic radio button is the group's tab stop.
  if (k == BS_AUTORADIOBUTTON) {
    LONG_PTR style = GetWindowLongPtr(FHandle, GWL_STYLE);
    LONG_PTR want = check == BST_CHECKED ? (style | WS_TABSTOP) : (style & ~LONG_PTR(WS_TABSTOP));
    if (want != style) SetWindowLongPtr(FHandle, GWL_STYLE, want);
  }
}

// The group runs from the nearest sibling at or before this one that has
// WS_GROUP up to the next sibling that has it.
void TButton::UncheckGroupSiblings() {
  // Walks back to the sibling that starts the group; if none before it has WS_GROUP, the walk ends
  // at the first sibling.
  HWND start = FHandle;
  while (!(GetWindowLongPtr(start, GWL_STYLE) & WS_GROUP)) {
    HWND prev = PrevSibling(start);
    if (!prev) break;
    start = prev;
  }
  // Only automatic radio buttons of the Button class are cleared, through BM_SETCHECK, so they
  // send no BN_CLICKED; other controls in the group are skipped.
  for (HWND w = start; w; w = NextSibling(w)) {
    if (w != start && (GetWindowLongPtr(w, GWL_STYLE) & WS_GROUP)) break;
    if (w == FHandle) continue;
    if (GetClassName(w) != "Button") continue;
    if ((GetWindowLongPtr(w, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      SendMessage(w, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// The automatic kinds change their own check before the parent hears BN_CLICKED, so a parent
// reading BM_GETCHECK in its handler sees the new state; plain check boxes, plain radio buttons
// and push buttons only notify.
void TButton::Click() {
  switch (Kind()) {
    case BS_AUTOCHECKBOX:
      SetCheck(FCheck == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      break;
    // Cycles unchecked, checked, indeterminate, then back to unchecked.
    case BS_AUTO3STATE:
      SetCheck(FCheck == BST_UNCHECKED ? BST_CHECKED
               : FCheck == BST_CHECKED ? BST_INDETERMINATE
                                       : BST_UNCHECKED);
      break;
    case BS_AUTORADIOBUTTON:
      SetCheck(BST_CHECKED);
      UncheckGroupSiblings();
      break;
    default:
      break;
  }
  NotifyParent(FHandle, BN_CLICKED);
}

UINT TButton::TextFormat() const {
  DWORD s = Style();
  // The horizontal bits form one two-bit field: 0x100 left, 0x200 right, 0x300 centre; with none
  // set a push button centres and other kinds stay left, since DT_LEFT is 0.
  UINT f = (s & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  DWORD h = s & BS_CENTER;
  if (h == BS_LEFT) f |= DT_LEFT;
  else if (h == BS_RIGHT) f |= DT_RIGHT;
  else if (h == BS_CENTER || (h == 0 && IsPush())) f |= DT_CENTER;
  DWORD v = s & BS_VCENTER;
  // Vertical placement is only added for single-line text, as DrawText honours DT_VCENTER and
  // DT_BOTTOM only with DT_SINGLELINE.
  if (!(s & BS_MULTILINE)) {
    if (v == BS_TOP) f |= DT_TOP;
    else if (v == BS_BOTTOM) f |= DT_BOTTOM;
    else f |= DT_VCENTER;
  }
  return f;
}

void TButton::PaintPush(HDC dc, RECT r, const std::string& text) {
  HBRUSH brush = ControlColors(FHandle, dc, WM_CTLCOLORBTN, COLOR_BTNFACE, COLOR_BTNTEXT);
  (void)brush;  // a push button is drawn in the button face whatever the parent says
  bool isDefault = Kind() == BS_DEFPUSHBUTTON;
  // A default push button gets a one-pixel frame and everything else is drawn inset by one pixel
  // inside it.
  if (isDefault) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    r = RECT{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
  // A BS_PUSHLIKE check box or radio button that is checked stays drawn down; an indeterminate one
  // does not.
  bool pushed = FPushed || FCheck == BST_CHECKED;
  // A pressed default button is drawn flat, face colour with a shadow frame, not as a sunken 3D
  // frame.
  if (pushed && isDefault) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    RECT fr = r;
    DrawFrameControl(dc, &fr, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0) |
                         (IsWindowEnabled(FHandle) ? 0 : DFCS_INACTIVE));
  }
  // The caption is inset two pixels and moves one pixel right and down while pressed, so it seems
  // to sink with the face.
  RECT tr{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
  if (pushed) tr = RECT{tr.Left + 1, tr.Top + 1, tr.Right + 1, tr.Bottom + 1};
  UINT format = TextFormat();
  if (IsWindowEnabled(FHandle)) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawText(dc, text.c_str(), int(text.size()), &tr, format);
  } else {
    DrawDisabledText(dc, text, tr, format);
  }
  if (FFocused) {
    // Inset three pixels from r, which for a default button is already one pixel inside its outer
    // frame.
    RECT focus{r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3};
    DrawFocusRect(dc, &focus);
  }
}

void TButton::PaintCheck(HDC dc, RECT r, const std::string& text, HBRUSH brush) {
  FillRect(dc, &r, brush);
  bool leftText = Style() & BS_LEFTTEXT;
  // Centres the box vertically: a client height of 20 puts its top at (20 - 13) / 2 = 3.
  int top = r.Top + (r.Height() - kCheckSize) / 2;
  RECT box = leftText ? RECT{r.Right - kCheckSize, top, r.Right, top + kCheckSize}
                      : RECT{r.Left, top, r.Left + kCheckSize, top + kCheckSize};
  // The radio glyph for radio buttons, the three-state glyph only while indeterminate, otherwise
  // the check glyph.
  UINT state = IsRadio() ? DFCS_BUTTONRADIO
               : (FCheck == BST_INDETERMINATE) ? DFCS_BUTTON3STATE
                                               : DFCS_BUTTONCHECK;
  if (FCheck != BST_UNCHECKED) state |= DFCS_CHECKED;
  if (FPushed) state |= DFCS_PUSHED;
  if (!IsWindowEnabled(FHandle)) state |= DFCS_INACTIVE;
  DrawFrameControl(dc, &box, DFC_BUTTON, state);

  // The caption takes the rest of the width beside the box, less the four-pixel gap; BS_LEFTTEXT
  // puts the box on the right.
  RECT tr = leftText ? RECT{r.Left, r.Top, r.Right - kCheckSize - kCheckGap, r.Bottom}
                     : RECT{r.Left + kCheckSize + kCheckGap, r.Top, r.Right, r.Bottom};
  UINT format = TextFormat();
  SetBkMode(dc, TRANSPARENT);
  if (IsWindowEnabled(FHandle)) DrawText(dc, text.c_str(), int(text.size()), &tr, format);
  else DrawDisabledText(dc, text, tr, format);
  if (FFocused && !text.empty()) {
    // The focus rectangle hugs the caption.
    RECT calc = tr;
    DrawText(dc, text.c_str(), int(text.size()), &calc, format | DT_CALCRECT);
    int w = calc.Width(), h = calc.Height();
    // Places the measured caption as TextFormat aligned it, for example a 40-pixel caption centred
    // in 100 pixels starts 30 pixels in.
    int x = (format & DT_CENTER) ? tr.Left + (tr.Width() - w) / 2
            : (format & DT_RIGHT) ? tr.Right - w
                                  : tr.Left;
    int y = (format & DT_VCENTER) ? tr.Top + (tr.Height() - h) / 2
            : (format & DT_BOTTOM) ? tr.Bottom - h
                                   : tr.Top;
    RECT focus{x - 1, y, x + w + 1, y + h};
    // The focus rectangle is one pixel wider on each side and could spill past the client area, so
    // drawing is clipped; the SaveDC in Paint undoes this clip.
    IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
    DrawFocusRect(dc, &focus);
  }
}

void TButton::PaintGroup(HDC dc, RECT r, const std::string& text, HBRUSH brush) {
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  // Only the frame and the caption: what lies inside belongs to the parent
  // and the controls grouped there.
  RECT frame{r.Left, r.Top + tm.tmHeight / 2, r.Right, r.Bottom};
  // The frame's top sits half a text height down, so the etched line runs through the middle of
  // the caption.
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (text.empty()) return;
  RECT calc{0, 0, r.Width(), r.Height()};
  DrawText(dc, text.c_str(), int(text.size()), &calc, DT_SINGLELINE | DT_CALCRECT);
  RECT tr = Bounds(r.Left + 9, r.Top, calc.Width(), tm.tmHeight);
  // The caption starts nine pixels in, and its background is filled two pixels wider each side so
  // the frame line does not show behind or beside the text.
  RECT back{tr.Left - 2, tr.Top, tr.Right + 2, tr.Bottom};
  FillRect(dc, &back, brush);
  SetBkMode(dc, TRANSPARENT);
  if (IsWindowEnabled(FHandle)) DrawText(dc, text.c_str(), int(text.size()), &tr, DT_SINGLELINE);
  else DrawDisabledText(dc, text, tr, DT_SINGLELINE);
}

void TButton::PaintOwnerDraw(HDC dc, RECT r) {
  // Built anew for every paint with ODA_DRAWENTIRE; pressed maps to ODS_SELECTED. The parent does
  // all the drawing, and without a parent nothing is drawn.
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = UINT(ControlId(FHandle));
  dis.itemID = 0;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = (FPushed ? UINT(ODS_SELECTED) : 0U) | (FFocused ? UINT(ODS_FOCUS) : 0U) |
                  (IsWindowEnabled(FHandle) ? 0U : UINT(ODS_DISABLED));
  dis.hwndItem = FHandle;
  dis.hDC = dc;
  dis.rcItem = r;
  HWND parent = GetParent(FHandle);
  if (parent) SendMessage(parent, WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

void TButton::Paint(HDC dc) {
  RECT r;
  GetClientRect(FHandle, &r);
  // SaveDC and RestoreDC undo the background mode, text colour and clipping that the paint
  // routines set.
  int saved = SaveDC(dc);
  TSelectGuard font(dc, EffectiveFont(FFont));
  std::string text = GetWindowText(FHandle);
  switch (Kind()) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
    // BS_USERBUTTON is drawn as a push button; the default case covers check boxes and radio
    // buttons, which BS_PUSHLIKE also draws as push buttons.
    case BS_USERBUTTON:
      PaintPush(dc, r, text);
      break;
    case BS_GROUPBOX:
      PaintGroup(dc, r, text,
                 ControlColors(FHandle, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_WINDOWTEXT));
      break;
    case BS_OWNERDRAW:
      PaintOwnerDraw(dc, r);
      break;
    default:
      if (Style() & BS_PUSHLIKE) PaintPush(dc, r, text);
      else
        PaintCheck(dc, r, text,
                   ControlColors(FHandle, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_WINDOWTEXT));
      break;
  }
  RestoreDC(dc, saved);
}

LRESULT TButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = FHandle;
  switch (msg) {
    // Tells the dialog code how to treat the button: as default or plain push button, as part of a
    // radio group, or as a group box that counts as static.
    case WM_GETDLGCODE:
      switch (Kind()) {
        case BS_DEFPUSHBUTTON:
          return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW:
        case BS_USERBUTTON:
          return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
          return DLGC_STATIC;
        default:
          return DLGC_BUTTON;
      }
    case WM_NCHITTEST:
      // A group box lets the mouse through to what lies under it.
      if (Kind() == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      PaintInto(h, wParam, [this](HDC dc) { Paint(dc); });
      return 0;
    // Only the handle is kept; the button never deletes the font. It repaints only when the low
    // word of lParam asks for it.
    case WM_SETFONT:
      FFont = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(uint32_t(lParam))) Redraw();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FFont);
    // The default handler stores the text first; the repaint then shows the new caption.
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(h, msg, wParam, lParam);
      Redraw();
      return r;
    }
    case WM_ENABLE:
      Redraw();
      return 0;
    case WM_SETFOCUS:
      FFocused = true;
      Redraw();
      if (Style() & BS_NOTIFY) NotifyParent(h, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      FFocused = false;
      FSpaceDown = false;
      // A press held by Space is dropped without a click; a press held by the mouse is left to the
      // capture handling.
      if (FPushed && !FTracking) SetPushed(false);
      Redraw();
      if (Style() & BS_NOTIFY) NotifyParent(h, BN_KILLFOCUS);
      return 0;
    // Group boxes ignore it. A notifying button that is not a check box reports the double click
    // and stays up; all others fall through and treat it as a second press, so two quick clicks on
    // a check box toggle it twice.
    case WM_LBUTTONDBLCLK:
      if (Kind() == BS_GROUPBOX) return 0;
      if (Notifies() && !IsCheck()) {
        NotifyParent(h, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (Kind() == BS_GROUPBOX) return 0;
      if (GetFocus() != h) SetFocus(h);
      // Focus handlers may destroy the button during SetFocus, so the window is checked before
      // capture is taken.
      if (!IsWindow(h)) return 0;
      SetCapture(h);
      FTracking = true;
      SetPushed(true);
      return 0;
    case WM_MOUSEMOVE:
      // While held, the pressed look follows whether the pointer is over the button.
      if (FTracking) SetPushed(Inside(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (!FTracking) return 0;
      // FTracking is cleared before ReleaseCapture, because releasing sends WM_CAPTURECHANGED,
      // whose handler would otherwise cancel the press.
      FTracking = false;
      if (GetCapture() == h) ReleaseCapture();
      // A click needs both a pressed look and a release inside; releasing outside only unpresses.
      if (FPushed && Inside(lParam)) {
        SetPushed(false);
        Click();
      } else {
        SetPushed(false);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Capture taken away mid-press, for example by another window, cancels the press without a
      // click.
      if (FTracking) {
        FTracking = false;
        SetPushed(false);
      }
      return 0;
    case WM_KEYDOWN:
      // The first key-down presses; the click comes on key-up, and only if the button is still
      // pressed then.
      if (wParam == VK_SPACE && Kind() != BS_GROUPBOX) {
        if (!FSpaceDown) {
          FSpaceDown = true;
          SetPushed(true);
        }
        return 0;
      }
      // Enter clicks push and owner-draw buttons at once, on key-down, without a pressed look.
      if (wParam == VK_RETURN && (IsPush() || Kind() == BS_OWNERDRAW)) {
        Click();
        return 0;
      }
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE && FSpaceDown) {
        FSpaceDown = false;
        if (FPushed) {
          SetPushed(false);
          Click();
        }
        return 0;
      }
      break;
    case WM_CHAR:
      // Space and Enter already acted on key messages; their characters are swallowed so the
      // default handler does not see them.
      if (wParam == ' ' || wParam == '\r') return 0;  // handled as keys
      break;
    case BM_GETCHECK:
      return LRESULT(FCheck);
    case BM_SETCHECK:
      // Ignored by push buttons, group boxes and owner-draw buttons; no notification is sent.
      if (IsCheck() || IsRadio()) SetCheck(wParam);
      return 0;
    case BM_GETSTATE:
      // Check bits 0 and 1 joined with BST_PUSHED and BST_FOCUS; a checked, focused, unpressed box
      // returns 1 | 8 = 9.
      return LRESULT(FCheck | (FPushed ? WPARAM(BST_PUSHED) : 0) | (FFocused ? WPARAM(BST_FOCUS) : 0));
    case BM_SETSTATE:
      SetPushed(wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      LONG_PTR style = GetWindowLongPtr(h, GWL_STYLE);
      // Replaces only the low 16 bits, the BS_ part, and keeps the window-style high word: style
      // 0x50010001 with wParam 0 gives 0x50010000, turning a default push button into a plain one.
      style = (style & ~LONG_PTR(0xFFFF)) | LONG_PTR(wParam & 0xFFFF);
      SetWindowLongPtr(h, GWL_STYLE, style);
      if (lParam) Redraw();
      return 0;
    }
    case BM_CLICK:
      // Clicks without showing a press; disabled buttons and group boxes do nothing.
      if (IsWindowEnabled(h) && Kind() != BS_GROUPBOX) Click();
      return 0;
    default:
      break;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

void RegisterButtonClass() {
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive; CS_HREDRAW and CS_VREDRAW repaint all on
  // resize, since captions and boxes are placed from the client size.
  RegisterStateClass<TButton>(WC_BUTTON, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW);
}

}  // namespace plat::controls

namespace plat {

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND b = GetDlgItem(hDlg, nIDButton);
  // FALSE only when the dialog has no such item; what BM_SETCHECK does with the value is not
  // checked.
  if (!b) return FALSE;
  SendMessage(b, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND b = GetDlgItem(hDlg, nIDButton);
  // A missing item reads as 0, the same as BST_UNCHECKED.
  return b ? UINT(SendMessage(b, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  // Every id in the inclusive range gets a BM_SETCHECK and missing ids are skipped; with
  // nIDCheckButton outside the range all are cleared, and the result is always TRUE.
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (HWND b = GetDlgItem(hDlg, id))
      SendMessage(b, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

}  // namespace plat
