// The colour dialog.
#include "platform/controls/colordlg.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/controls/button.h"
#include "platform/controls/controls_messages.h"
#include "platform/controls/edit.h"
#include "platform/controls/internal/control_util.h"
#include "platform/controls/msgbox.h"
#include "platform/controls/static_text.h"
#include "platform/rtl/syserror.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"

namespace plat {

namespace {

constexpr const char* kDialogClass = "ZColorDialog";
constexpr int kSwatch = 18;
constexpr int kSwatchGap = 4;
constexpr int kMargin = 8;
constexpr int kColumns = 8;

// Six rows of eight: light, full, dark and greyed tones around the wheel.
constexpr COLORREF kBasic[kBasicColorCount] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

thread_local TColorDialogHook gHook;

struct TColorState {
  COLORREF Current = 0;
  COLORREF Custom[kCustomColorCount] = {};
  HWND Edits[3] = {};
  HWND Preview = nullptr;
  bool Setting = false;  // the edits are being filled from code
  bool Done = false;
  BOOL Result = FALSE;
};

TColorState* StateOf(HWND dlg) { return reinterpret_cast<TColorState*>(GetWindowLongPtr(dlg, 0)); }

COLORREF SwatchColor(const TColorState& s, int index) {
  return index < kBasicColorCount ? kBasic[index] : s.Custom[index - kBasicColorCount];
}

// Shows the current colour in the edits and the preview.
void ShowCurrent(HWND dlg, TColorState& s) {
  s.Setting = true;
  const int parts[3] = {GetRValue(s.Current), GetGValue(s.Current), GetBValue(s.Current)};
  for (int k = 0; k < 3; ++k) SetWindowText(s.Edits[k], std::to_string(parts[k]).c_str());
  s.Setting = false;
  InvalidateRect(s.Preview, nullptr, TRUE);
  InvalidateRect(dlg, nullptr, FALSE);
}

// Takes the colour from the edits; empty or large values count as 0 and 255.
void ReadEdits(TColorState& s) {
  int parts[3];
  for (int k = 0; k < 3; ++k) {
    char text[16] = {};
    GetWindowText(s.Edits[k], text, sizeof text);
    parts[k] = std::clamp(std::atoi(text), 0, 255);
  }
  s.Current = RGB(parts[0], parts[1], parts[2]);
  InvalidateRect(s.Preview, nullptr, TRUE);
}

void Finish(TColorState& s, BOOL result) {
  s.Done = true;
  s.Result = result;
}

LRESULT DialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  TColorState* s = StateOf(dlg);
  if (!s) return DefWindowProc(dlg, msg, wParam, lParam);
  switch (msg) {
    case WM_CLOSE:
      Finish(*s, FALSE);
      return 0;
    case WM_COMMAND: {
      int id = LOWORD(uint32_t(wParam));
      int code = HIWORD(uint32_t(wParam));
      if (id == IDOK || id == IDCANCEL) {
        if (code == BN_CLICKED) Finish(*s, id == IDOK);
        return 0;
      }
      if (id >= kColorSwatchFirst &&
          id < kColorSwatchFirst + kBasicColorCount + kCustomColorCount && code == BN_CLICKED) {
        s->Current = SwatchColor(*s, id - kColorSwatchFirst);
        ShowCurrent(dlg, *s);
        return 0;
      }
      if ((id == COLOR_RED || id == COLOR_GREEN || id == COLOR_BLUE) && code == EN_CHANGE &&
          !s->Setting)
        ReadEdits(*s);
      return 0;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!dis) return FALSE;
      RECT r = dis->rcItem;
      COLORREF color = s->Current;
      bool chosen = false;
      if (int(dis->CtlID) != kColorPreviewId) {
        color = SwatchColor(*s, int(dis->CtlID) - kColorSwatchFirst);
        chosen = color == s->Current;
      }
      FillRect(dis->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
      RECT edge = r;
      DrawEdge(dis->hDC, &edge, EDGE_SUNKEN, BF_RECT);
      RECT inner{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
      HBRUSH b = CreateSolidBrush(color);
      FillRect(dis->hDC, &inner, b);
      DeleteObject(b);
      if (chosen) FrameRect(dis->hDC, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      if (dis->itemState & ODS_FOCUS) {
        RECT fr{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
        DrawFocusRect(dis->hDC, &fr);
      }
      return TRUE;
    }
    default:
      break;
  }
  return DefWindowProc(dlg, msg, wParam, lParam);
}

}  // namespace

namespace controls {
void RegisterColorDialogClass() {
  WNDCLASS wc;
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = DialogProc;
  wc.cbWndExtra = sizeof(void*);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
  wc.lpszClassName = kDialogClass;
  RegisterClass(&wc);
}
}  // namespace controls

TColorDialogHook SetColorDialogHook(TColorDialogHook hook) {
  TColorDialogHook old = std::move(gHook);
  gHook = std::move(hook);
  return old;
}

BOOL ChooseColor(CHOOSECOLOR* lpcc) {
  if (!lpcc || (lpcc->hwndOwner && !IsWindow(lpcc->hwndOwner))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InitControls();
  HWND owner = lpcc->hwndOwner ? GetAncestor(lpcc->hwndOwner, GA_ROOT) : nullptr;
  TColorState state;
  state.Current = (lpcc->Flags & CC_RGBINIT) ? lpcc->rgbResult : RGB(0, 0, 0);
  for (int k = 0; k < kCustomColorCount; ++k)
    state.Custom[k] = lpcc->lpCustColors ? lpcc->lpCustColors[k] : RGB(255, 255, 255);

  const int gridWidth = kColumns * (kSwatch + kSwatchGap) - kSwatchGap;
  const int clientWidth = 2 * kMargin + gridWidth + 2 * kMargin + 120;
  const int clientHeight = kMargin + 16 + 6 * (kSwatch + kSwatchGap) + 16 +
                           2 * (kSwatch + kSwatchGap) + kMargin + 24 + kMargin;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner) GetWindowRect(owner, &around);
  int x = around.Left + (around.Width() - frame.Width()) / 2;
  int y = around.Top + (around.Height() - frame.Height()) / 2;
  HWND dlg =
      CreateWindowEx(exStyle, kDialogClass, sColorCaption, style, std::max(0, x), std::max(0, y),
                     frame.Width(), frame.Height(), owner, nullptr, nullptr, nullptr);
  if (!dlg) return FALSE;
  SetWindowLongPtr(dlg, 0, reinterpret_cast<LONG_PTR>(&state));
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  auto child = [&](const char* cls, const char* title, DWORD childStyle, RECT r, int id) {
    HWND c =
        CreateWindowEx(cls == WC_EDIT ? WS_EX_CLIENTEDGE : 0, cls, title,
                       WS_CHILD | WS_VISIBLE | childStyle, r.Left, r.Top, r.Width(), r.Height(),
                       dlg, reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
    if (c) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
  };
  int top = kMargin;
  child(WC_STATIC, sColorBasic, SS_LEFT, Bounds(kMargin, top, gridWidth, 14), -1);
  top += 16;
  HWND firstSwatch = nullptr;
  for (int i = 0; i < kBasicColorCount + kCustomColorCount; ++i) {
    if (i == kBasicColorCount) {
      top += 6 * (kSwatch + kSwatchGap);
      child(WC_STATIC, sColorCustom, SS_LEFT, Bounds(kMargin, top, gridWidth, 14), -1);
      top += 16;
    }
    int k = i < kBasicColorCount ? i : i - kBasicColorCount;
    HWND b = child(WC_BUTTON, "", BS_OWNERDRAW | WS_TABSTOP | (i == 0 ? WS_GROUP : 0),
                   Bounds(kMargin + (k % kColumns) * (kSwatch + kSwatchGap),
                          top + (k / kColumns) * (kSwatch + kSwatchGap), kSwatch, kSwatch),
                   kColorSwatchFirst + i);
    if (!firstSwatch) firstSwatch = b;
  }
  int right = 3 * kMargin + gridWidth;
  state.Preview = child(WC_BUTTON, "", BS_OWNERDRAW | WS_DISABLED,
                        Bounds(right, kMargin + 16, 112, 48), kColorPreviewId);
  const char* labels[3] = {sColorRed, sColorGreen, sColorBlue};
  for (int k = 0; k < 3; ++k) {
    int rowTop = kMargin + 76 + k * 26;
    child(WC_STATIC, labels[k], SS_LEFT, Bounds(right, rowTop + 3, 48, 14), -1);
    state.Edits[k] = child(WC_EDIT, "", ES_NUMBER | WS_TABSTOP | ES_AUTOHSCROLL,
                           Bounds(right + 52, rowTop, 56, 21), COLOR_RED + k);
    SendMessage(state.Edits[k], EM_LIMITTEXT, 3, 0);
  }
  HWND ok = child(WC_BUTTON, sMsgBoxOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                  Bounds(kMargin, clientHeight - kMargin - 24, 80, 24), IDOK);
  child(WC_BUTTON, sMsgBoxCancel, BS_PUSHBUTTON | WS_TABSTOP,
        Bounds(kMargin + 88, clientHeight - kMargin - 24, 80, 24), IDCANCEL);
  ShowCurrent(dlg, state);

  HWND oldFocus = GetFocus();
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  ShowWindow(dlg, SW_SHOW);
  SetActiveWindow(dlg);
  SetFocus(ok);
  UpdateWindow(dlg);

  bool hookCalled = false;
  MSG m;
  while (controls::NextModalMessage(m, dlg, owner, state.Done, hookCalled, gHook)) {
    // Enter chooses OK, Esc cancels, Tab moves between the parts.
    if (m.message == WM_KEYDOWN && (m.hwnd == dlg || IsChild(dlg, m.hwnd))) {
      if (m.wParam == VK_RETURN || m.wParam == VK_ESCAPE) {
        Finish(state, m.wParam == VK_RETURN);
        continue;
      }
      if (m.wParam == VK_TAB) {
        bool back = GetKeyState(VK_SHIFT) < 0;
        HWND next = GetFocus();
        for (int guard = 0; guard < 200; ++guard) {
          next = GetWindow(next && IsChild(dlg, next) ? next : firstSwatch,
                           back ? GW_HWNDNEXT : GW_HWNDPREV);
          if (!next) next = GetWindow(firstSwatch, back ? GW_HWNDFIRST : GW_HWNDLAST);
          if (next && (GetWindowLongPtr(next, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(next))
            break;
        }
        if (next) SetFocus(next);
        continue;
      }
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }

  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) {
    SetWindowLongPtr(dlg, 0, 0);
    if (owner && GetActiveWindow() == dlg) SetActiveWindow(owner);
    DestroyWindow(dlg);
  }
  if (oldFocus && IsWindow(oldFocus) && owner && GetActiveWindow() == owner) SetFocus(oldFocus);
  if (state.Result) lpcc->rgbResult = state.Current;
  return state.Result;
}

}  // namespace plat
