// The colour dialog.
#include "platform/controls/colordlg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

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
// Eight columns of 18-pixel swatches with 4-pixel gaps make a grid 8 * 22 - 4 = 172 pixels wide.
constexpr int kColumns = 8;
constexpr int kPanelWidth = 190;
constexpr const char* kPickerClass = "ZColorPicker";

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

// Each thread has its own hook; SetColorDialogHook swaps it and ChooseColor passes it to the modal
// loop.
thread_local TColorDialogHook gHook;

// Hue, luminosity and saturation on the dialog's scale: hue 0..239, the
// others 0..240.
constexpr int kHlsMax = 240;

struct THls {
  // Defaults give black: luminosity and saturation 0, hue 160.
  int H = 160;
  int L = 0;
  int S = 0;
};

// Converts on the 0..240 scale: pure red RGB(255, 0, 0) has max 1, min 0, so L = 0.5 * 240 = 120,
// S = 1 / 1 * 240 = 240 and H = 0.
THls RgbToHls(COLORREF c) {
  const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  THls hls;
  const double l = (mx + mn) / 2;
  hls.L = int(std::lround(l * kHlsMax));
  if (mx == mn) return hls;  // grey: no hue, the usual 160
  const double d = mx - mn;
  hls.S = int(std::lround((l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn)) * kHlsMax));
  // The channel that is largest picks the sector, 0, 2 or 4, and each sector is 40 hue steps; for
  // RGB(255, 0, 128) h = -0.502 * 40 = -20.1, wrapped to 219.9, giving H 220.
  double h = r == mx ? (g - b) / d : g == mx ? 2 + (b - r) / d : 4 + (r - g) / d;
  h *= kHlsMax / 6.0;
  if (h < 0) h += kHlsMax;
  // The modulo maps a hue that rounds to 240 back to 0.
  hls.H = int(std::lround(h)) % kHlsMax;
  return hls;
}

COLORREF HlsToRgb(THls hls) {
  const double l = hls.L / double(kHlsMax), sat = hls.S / double(kHlsMax);
  // Zero saturation is grey: L 120 gives 0.5 * 255 = 127.5, rounded to 128 on every channel.
  if (hls.S == 0) {
    int v = int(std::lround(l * 255));
    return RGB(v, v, v);
  }
  const double m2 = l <= 0.5 ? l * (1 + sat) : l + sat - l * sat, m1 = 2 * l - m2;
  auto part = [&](double h) {
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    double v = h < 1 / 6.0   ? m1 + (m2 - m1) * 6 * h
               : h < 0.5     ? m2
               : h < 2 / 3.0 ? m1 + (m2 - m1) * (2 / 3.0 - h) * 6
                             : m1;
    return std::clamp(int(std::lround(v * 255)), 0, 255);
  };
  const double h = hls.H / double(kHlsMax);
  // Red, green and blue take the hue a third ahead, at it, and a third behind; part wraps each
  // into 0..1 before choosing the segment.
  return RGB(part(h + 1 / 3.0), part(h), part(h - 1 / 3.0));
}

// One per ChooseColor call, living on its stack; its address sits in the dialog's extra bytes at
// offset 0, where the dialog and both pickers find it.
struct TColorState {
  COLORREF Current = 0;
  THls Hls;
  COLORREF Custom[kCustomColorCount] = {};
  int CustomSlot = 0;  // where "Add to Custom Colors" writes next
  HWND Edits[3] = {};
  HWND HlsEdits[3] = {};
  HWND Preview = nullptr;
  HWND Spectrum = nullptr;
  HWND LumBar = nullptr;
  std::vector<HWND> Panel;  // the parts shown when custom colours are defined
  int FullWidth = 0;        // the window's width with the panel
  bool Setting = false;     // the edits are being filled from code
  bool Done = false;
  // Done ends the modal loop and Result becomes ChooseColor's return value.
  BOOL Result = FALSE;
  HWND SavedFocus = nullptr;  // the control focused when it was deactivated
};

// Returns null until ChooseColor stores the state, so messages sent earlier go straight to
// DefWindowProc.
TColorState* StateOf(HWND dlg) { return reinterpret_cast<TColorState*>(GetWindowLongPtr(dlg, 0)); }

COLORREF SwatchColor(const TColorState& s, int index) {
  // Indices below kBasicColorCount are basic colours, the rest index the custom colours in order.
  return index < kBasicColorCount ? kBasic[index] : s.Custom[index - kBasicColorCount];
}

// Shows the current colour in the edits, the preview and the panel's
// pickers.
void ShowCurrent(HWND dlg, TColorState& s) {
  // Setting stays true while the edits are rewritten, so the EN_CHANGE these writes cause does not
  // feed back into ReadEdits.
  s.Setting = true;
  const int parts[3] = {GetRValue(s.Current), GetGValue(s.Current), GetBValue(s.Current)};
  for (int k = 0; k < 3; ++k) SetWindowText(s.Edits[k], std::to_string(parts[k]).c_str());
  // The edits run hue, saturation, luminosity, matching the ids COLOR_HUE + k, while THls holds H,
  // L, S.
  const int hls[3] = {s.Hls.H, s.Hls.S, s.Hls.L};
  for (int k = 0; k < 3; ++k) SetWindowText(s.HlsEdits[k], std::to_string(hls[k]).c_str());
  s.Setting = false;
  InvalidateRect(s.Preview, nullptr, TRUE);
  InvalidateRect(s.Spectrum, nullptr, FALSE);
  InvalidateRect(s.LumBar, nullptr, FALSE);
  InvalidateRect(dlg, nullptr, FALSE);
}

void SetCurrent(HWND dlg, TColorState& s, COLORREF color) {
  s.Current = color;
  s.Hls = RgbToHls(color);
  ShowCurrent(dlg, s);
}

// SetCurrent derives HLS from RGB and SetHls derives RGB from HLS; both then refresh every view of
// the colour.
void SetHls(HWND dlg, TColorState& s, THls hls) {
  s.Hls = hls;
  s.Current = HlsToRgb(hls);
  ShowCurrent(dlg, s);
}

int EditValue(HWND edit, int most) {
  char text[16] = {};
  GetWindowText(edit, text, sizeof text);
  // atoi yields 0 for empty or non-digit text, and the clamp caps the rest, so "300" in a red edit
  // reads as 255.
  return std::clamp(std::atoi(text), 0, most);
}

// Takes the colour from the red, green and blue edits (empty or large
// values count as 0 and 255), or from the hue, saturation and luminosity
// edits.
void ReadEdits(HWND dlg, TColorState& s, bool hls) {
  if (hls) {
    // Hue is capped at 239, saturation and luminosity at 240; SetHls then rewrites all six edits,
    // so a typed value out of range is replaced by its capped value.
    SetHls(dlg, s,
           THls{EditValue(s.HlsEdits[0], kHlsMax - 1), EditValue(s.HlsEdits[2], kHlsMax),
                EditValue(s.HlsEdits[1], kHlsMax)});
    return;
  }
  // The red, green and blue edits are not rewritten here, so the text being typed stays as it is,
  // even an empty edit read as 0; only the HLS edits and the pickers follow.
  s.Current =
      RGB(EditValue(s.Edits[0], 255), EditValue(s.Edits[1], 255), EditValue(s.Edits[2], 255));
  s.Hls = RgbToHls(s.Current);
  s.Setting = true;
  const int values[3] = {s.Hls.H, s.Hls.S, s.Hls.L};
  for (int k = 0; k < 3; ++k) SetWindowText(s.HlsEdits[k], std::to_string(values[k]).c_str());
  s.Setting = false;
  InvalidateRect(s.Preview, nullptr, TRUE);
  InvalidateRect(s.Spectrum, nullptr, FALSE);
  InvalidateRect(s.LumBar, nullptr, FALSE);
}

// Shows the panel for defining custom colours and widens the window.
void OpenPanel(HWND dlg, TColorState& s) {
  RECT r;
  GetWindowRect(dlg, &r);
  // Widens the window to the width measured at creation, keeping its height; SW_SHOWNA shows the
  // panel without activating anything.
  SetWindowPos(dlg, nullptr, 0, 0, s.FullWidth, r.Height(), SWP_NOMOVE | SWP_NOZORDER);
  for (HWND w : s.Panel) ShowWindow(w, SW_SHOWNA);
  // The Define button is disabled because nothing closes the panel again.
  EnableWindow(GetDlgItem(dlg, COLOR_MIX), FALSE);
}

// The hue and saturation field (at middle luminosity) and the luminosity
// bar of the current hue and saturation; a click or drag picks there.
LRESULT PickerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND dlg = GetParent(hwnd);
  TColorState* s = dlg ? StateOf(dlg) : nullptr;
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  // Both pickers share this procedure and are told apart by their control id.
  const bool spectrum = GetDlgCtrlID(hwnd) == COLOR_RAINBOW;
  RECT c;
  GetClientRect(hwnd, &c);
  // At least 2 so the divisions by w - 1 and h - 1 below never divide by zero.
  const int w = std::max(2, c.Width()), h = std::max(2, c.Height());
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
      // Moves only pick while this picker holds the capture taken on its own button-down.
      if (msg == WM_LBUTTONDOWN)
        SetCapture(hwnd);
      else if (GetCapture() != hwnd)
        break;
      const int x = std::clamp(GET_X_LPARAM(lParam), 0, w - 1);
      const int y = std::clamp(GET_Y_LPARAM(lParam), 0, h - 1);
      THls hls = s->Hls;
      if (spectrum) {
        // The left edge is hue 0 and the right edge 239; on a 160-pixel field x = 80 gives 80 *
        // 239 / 159 = 120. Saturation runs from 240 at the top to 0 at the bottom.
        hls.H = x * (kHlsMax - 1) / (w - 1);
        hls.S = kHlsMax - y * kHlsMax / (h - 1);
        // At full black or white a hue would not show.
        if (hls.L == 0 || hls.L == kHlsMax) hls.L = kHlsMax / 2;
      } else {
        // Luminosity runs from 240 at the top to 0 at the bottom.
        hls.L = kHlsMax - y * kHlsMax / (h - 1);
      }
      SetHls(dlg, *s, hls);
      return 0;
    }
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      controls::PaintInto(hwnd, wParam, [&](HDC dc) {
        // Rebuilt on every paint, one HlsToRgb per pixel, as 32-bit pixels with blue in the low
        // byte; the negative height makes row 0 the top.
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            THls hls = s->Hls;
            if (spectrum) {
              // The field is always drawn at luminosity 120 whatever the current luminosity, with
              // saturation falling down the field.
              hls = THls{x * (kHlsMax - 1) / (w - 1), kHlsMax / 2, kHlsMax - y * kHlsMax / (h - 1)};
            } else {
              hls.L = kHlsMax - y * kHlsMax / (h - 1);
            }
            COLORREF c2 = HlsToRgb(hls);
            pixels[size_t(y) * size_t(w) + size_t(x)] = uint32_t(GetBValue(c2)) |
                                                        uint32_t(GetGValue(c2)) << 8 |
                                                        uint32_t(GetRValue(c2)) << 16;
          }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        SetDIBitsToDevice(dc, 0, 0, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), pixels.data(), &info,
                          DIB_RGB_COLORS);
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        if (spectrum) {
          // A cross over the current hue and saturation.
          const int cx = s->Hls.H * (w - 1) / (kHlsMax - 1);
          const int cy = (kHlsMax - s->Hls.S) * (h - 1) / kHlsMax;
          RECT across{cx - 5, cy - 1, cx + 6, cy + 1}, down{cx - 1, cy - 5, cx + 1, cy + 6};
          FillRect(dc, &across, black);
          FillRect(dc, &down, black);
        } else {
          // A two-pixel line at the current luminosity.
          const int ly = (kHlsMax - s->Hls.L) * (h - 1) / kHlsMax;
          RECT line{0, ly - 1, w, ly + 1};
          FillRect(dc, &line, black);
        }
      });
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Only sets the flags the modal loop watches; the loop does the closing.
void Finish(TColorState& s, BOOL result) {
  s.Done = true;
  s.Result = result;
}

LRESULT DialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  TColorState* s = StateOf(dlg);
  if (!s) return DefWindowProc(dlg, msg, wParam, lParam);
  // When this helper reports the message as handled, nothing else here runs.
  if (controls::KeepDialogFocus(dlg, msg, wParam, s->SavedFocus)) return 0;
  switch (msg) {
    // Closing from the frame counts as Cancel.
    case WM_CLOSE:
      Finish(*s, FALSE);
      return 0;
    case WM_COMMAND: {
      int id = LOWORD(uint32_t(wParam));
      int code = HIWORD(uint32_t(wParam));
      if (id == IDOK || id == IDCANCEL) {
        // Only a click ends the dialog; other notifications from these buttons are ignored.
        if (code == BN_CLICKED) Finish(*s, id == IDOK);
        return 0;
      }
      if (id >= kColorSwatchFirst &&
          id < kColorSwatchFirst + kBasicColorCount + kCustomColorCount && code == BN_CLICKED) {
        const int index = id - kColorSwatchFirst;
        // Choosing a custom swatch makes it the one "Add to Custom Colors" overwrites next.
        if (index >= kBasicColorCount) s->CustomSlot = index - kBasicColorCount;
        SetCurrent(dlg, *s, SwatchColor(*s, index));
        return 0;
      }
      if (id == COLOR_MIX && code == BN_CLICKED) {
        OpenPanel(dlg, *s);
        return 0;
      }
      if (id == COLOR_ADD && code == BN_CLICKED) {
        // The custom swatch chosen last, else the next one in turn.
        s->Custom[s->CustomSlot] = s->Current;
        InvalidateRect(GetDlgItem(dlg, kColorSwatchFirst + kBasicColorCount + s->CustomSlot),
                       nullptr, FALSE);
        // Then moves on, wrapping from the last custom swatch to the first.
        s->CustomSlot = (s->CustomSlot + 1) % kCustomColorCount;
        return 0;
      }
      // EN_CHANGE from code is skipped through Setting; only typing re-reads the edits.
      if (code == EN_CHANGE && !s->Setting) {
        if (id == COLOR_RED || id == COLOR_GREEN || id == COLOR_BLUE) ReadEdits(dlg, *s, false);
        if (id == COLOR_HUE || id == COLOR_SAT || id == COLOR_LUM) ReadEdits(dlg, *s, true);
      }
      return 0;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!dis) return FALSE;
      RECT r = dis->rcItem;
      COLORREF color = s->Current;
      bool chosen = false;
      // The preview shows the current colour and never gets the black frame; a swatch gets it
      // whenever its colour equals the current one, so equal swatches are all framed.
      if (int(dis->CtlID) != kColorPreviewId) {
        color = SwatchColor(*s, int(dis->CtlID) - kColorSwatchFirst);
        chosen = color == s->Current;
      }
      FillRect(dis->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
      RECT edge = r;
      DrawEdge(dis->hDC, &edge, EDGE_SUNKEN, BF_RECT);
      RECT inner{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
      // A brush is made for each draw and deleted right after filling.
      HBRUSH b = CreateSolidBrush(color);
      FillRect(dis->hDC, &inner, b);
      DeleteObject(b);
      if (chosen) FrameRect(dis->hDC, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      if (dis->itemState & ODS_FOCUS) {
        RECT fr{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
        DrawFocusRect(dis->hDC, &fr);
      }
      // TRUE tells the button the item was drawn.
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
  RegisterDialogClass(kDialogClass, DialogProc);
  WNDCLASS picker;
  picker.style = CS_GLOBALCLASS;
  picker.lpfnWndProc = PickerProc;
  picker.lpszClassName = kPickerClass;
  RegisterClass(&picker);
}
}  // namespace controls

TColorDialogHook SetColorDialogHook(TColorDialogHook hook) {
  TColorDialogHook old = std::move(gHook);
  gHook = std::move(hook);
  return old;
}

BOOL ChooseColor(CHOOSECOLOR* lpcc) {
  // A null owner is allowed, an owner that is not a window is not.
  if (!lpcc || (lpcc->hwndOwner && !IsWindow(lpcc->hwndOwner))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InitControls();
  // The dialog is owned by the owner's top-level window, not by a child control.
  HWND owner = lpcc->hwndOwner ? GetAncestor(lpcc->hwndOwner, GA_ROOT) : nullptr;
  TColorState state;
  // Black unless CC_RGBINIT asks for rgbResult as the start colour.
  state.Current = (lpcc->Flags & CC_RGBINIT) ? lpcc->rgbResult : RGB(0, 0, 0);
  state.Hls = RgbToHls(state.Current);
  // lpCustColors must hold kCustomColorCount colours; without it the custom swatches start white.
  for (int k = 0; k < kCustomColorCount; ++k)
    state.Custom[k] = lpcc->lpCustColors ? lpcc->lpCustColors[k] : RGB(255, 255, 255);

  const int gridWidth = kColumns * (kSwatch + kSwatchGap) - kSwatchGap;
  // With the 172-pixel grid the client area is 16 + 172 + 16 + 120 = 324 pixels wide, plus
  // kPanelWidth when opened full.
  const int clientWidth = 2 * kMargin + gridWidth + 2 * kMargin + 120;
  // Title, six basic rows, title, two custom rows, then two button rows: 286 pixels.
  const int clientHeight = kMargin + 16 + 6 * (kSwatch + kSwatchGap) + 16 +
                           2 * (kSwatch + kSwatchGap) + kMargin + 24 + 6 + 24 + kMargin;
  const bool fullOpen = (lpcc->Flags & CC_FULLOPEN) != 0;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
  HWND dlg =
      controls::CreateDialogFrame(kDialogClass, sColorCaption, style,
                                  clientWidth + (fullOpen ? kPanelWidth : 0), clientHeight, owner);
  if (!dlg) return FALSE;
  RECT shown;
  GetWindowRect(dlg, &shown);
  // Measured from the window rectangle so it includes the frame; OpenPanel later sets the window
  // to this width.
  state.FullWidth = shown.Width() + (fullOpen ? 0 : kPanelWidth);
  // Stored before any child exists, so messages from the children already find the state.
  SetWindowLongPtr(dlg, 0, reinterpret_cast<LONG_PTR>(&state));
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // Creates a visible child, edits with a sunken client edge, and gives it the dialog font without
  // a redraw.
  auto child = [&](const char* cls, const char* title, DWORD childStyle, RECT r, int id) {
    HWND c =
        CreateWindowEx(cls == WC_EDIT ? DWORD(WS_EX_CLIENTEDGE) : 0U, cls, title,
                       WS_CHILD | WS_VISIBLE | childStyle, r.Left, r.Top, r.Width(), r.Height(),
                       dlg, reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
    if (c) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
  };
  int top = kMargin;
  // Labels take id -1, as nothing refers to them.
  child(WC_STATIC, sColorBasic, SS_LEFT, Bounds(kMargin, top, gridWidth, 14), -1);
  top += 16;
  HWND firstSwatch = nullptr;
  // Basic swatches come first; before the first custom swatch the layout drops six rows and adds
  // the custom title, and k restarts at 0.
  for (int i = 0; i < kBasicColorCount + kCustomColorCount; ++i) {
    if (i == kBasicColorCount) {
      top += 6 * (kSwatch + kSwatchGap);
      child(WC_STATIC, sColorCustom, SS_LEFT, Bounds(kMargin, top, gridWidth, 14), -1);
      top += 16;
    }
    int k = i < kBasicColorCount ? i : i - kBasicColorCount;
    // Only the first swatch starts a group. Swatch 9 sits in column 1, row 1: x = 8 + 22 = 30, 22
    // pixels below the row top.
    HWND b = child(WC_BUTTON, "", BS_OWNERDRAW | WS_TABSTOP | (i == 0 ? DWORD(WS_GROUP) : 0U),
                   Bounds(kMargin + (k % kColumns) * (kSwatch + kSwatchGap),
                          top + (k / kColumns) * (kSwatch + kSwatchGap), kSwatch, kSwatch),
                   kColorSwatchFirst + i);
    if (!firstSwatch) firstSwatch = b;
  }
  int right = 3 * kMargin + gridWidth;
  // Disabled so it takes neither focus nor clicks; it is drawn through WM_DRAWITEM as the current
  // colour.
  state.Preview = child(WC_BUTTON, "", BS_OWNERDRAW | WS_DISABLED,
                        Bounds(right, kMargin + 16, 112, 48), kColorPreviewId);
  const char* labels[3] = {sColorRed, sColorGreen, sColorBlue};
  for (int k = 0; k < 3; ++k) {
    int rowTop = kMargin + 76 + k * 26;
    child(WC_STATIC, labels[k], SS_LEFT, Bounds(right, rowTop + 3, 48, 14), -1);
    state.Edits[k] = child(WC_EDIT, "", ES_NUMBER | WS_TABSTOP | ES_AUTOHSCROLL,
                           Bounds(right + 52, rowTop, 56, 21), COLOR_RED + k);
    // With ES_NUMBER this allows at most three digits; EditValue still caps values above 255.
    SendMessage(state.Edits[k], EM_LIMITTEXT, 3, 0);
  }
  HWND mix = child(WC_BUTTON, sColorDefine, BS_PUSHBUTTON | WS_TABSTOP,
                   Bounds(kMargin, clientHeight - kMargin - 54, gridWidth, 24), COLOR_MIX);
  // Define is useless when the panel is already open or the caller forbids opening it.
  if (fullOpen || (lpcc->Flags & CC_PREVENTFULLOPEN)) EnableWindow(mix, FALSE);
  // WS_GROUP makes OK start a new group after the swatches.
  HWND ok = child(WC_BUTTON, sMsgBoxOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                  Bounds(kMargin, clientHeight - kMargin - 24, 80, 24), IDOK);
  child(WC_BUTTON, sMsgBoxCancel, BS_PUSHBUTTON | WS_TABSTOP,
        Bounds(kMargin + 88, clientHeight - kMargin - 24, 80, 24), IDCANCEL);

  // The panel for defining custom colours, right of the rest; hidden until
  // asked for.
  const int px = clientWidth;
  // Hides each panel part unless opened full and records it so OpenPanel can show it.
  auto panelPart = [&](HWND w) {
    if (!fullOpen) ShowWindow(w, SW_HIDE);
    state.Panel.push_back(w);
    return w;
  };
  state.Spectrum =
      panelPart(child(kPickerClass, "", 0, Bounds(px, kMargin + 16, 160, 120), COLOR_RAINBOW));
  state.LumBar = panelPart(
      child(kPickerClass, "", 0, Bounds(px + 168, kMargin + 16, 14, 120), COLOR_LUMSCROLL));
  const char* hlsLabels[3] = {sColorHue, sColorSat, sColorLum};
  for (int k = 0; k < 3; ++k) {
    int rowTop = kMargin + 146 + k * 26;
    panelPart(child(WC_STATIC, hlsLabels[k], SS_LEFT, Bounds(px, rowTop + 3, 48, 14), -1));
    state.HlsEdits[k] = panelPart(child(WC_EDIT, "", ES_NUMBER | WS_TABSTOP | ES_AUTOHSCROLL,
                                        Bounds(px + 52, rowTop, 56, 21), COLOR_HUE + k));
    SendMessage(state.HlsEdits[k], EM_LIMITTEXT, 3, 0);
  }
  panelPart(child(WC_BUTTON, sColorAdd, BS_PUSHBUTTON | WS_TABSTOP,
                  Bounds(px, clientHeight - kMargin - 24, 182, 24), COLOR_ADD));
  // Fills all edits from the start colour while Setting keeps EN_CHANGE quiet.
  ShowCurrent(dlg, state);

  // The filter returns true for each message it has handled, so the loop does not dispatch it.
  controls::RunModalDialog(dlg, owner, ok, ok, state.Done, gHook, [&](const MSG& m) {
    // Enter presses the focused button, else OK; Esc cancels, Tab moves
    // between the parts, Alt+letter to the part so labelled.
    if (controls::DialogMnemonic(dlg, m)) return true;
    if (m.message == WM_KEYDOWN && (m.hwnd == dlg || IsChild(dlg, m.hwnd))) {
      // Enter clicks whatever button DialogEnterButton picks when that is not OK.
      if (HWND button = controls::DialogEnterButton(dlg, ok); m.wParam == VK_RETURN && button != ok) {
        SendMessage(button, BM_CLICK, 0, 0);
        return true;
      }
      // Otherwise Enter accepts and Esc cancels.
      if (m.wParam == VK_RETURN || m.wParam == VK_ESCAPE) {
        Finish(state, m.wParam == VK_RETURN);
        return true;
      }
      if (m.wParam == VK_TAB) {
        bool back = GetKeyState(VK_SHIFT) < 0;
        HWND next = GetFocus();
        // Steps through the dialog's children, wrapping to the first or last when GetWindow runs
        // out, until one is a visible, enabled tab stop; the 200-step cap ends the search when
        // none qualifies.
        for (int guard = 0; guard < 200; ++guard) {
          next = GetWindow(next && IsChild(dlg, next) ? next : firstSwatch,
                           back ? GW_HWNDNEXT : GW_HWNDPREV);
          if (!next) next = GetWindow(firstSwatch, back ? GW_HWNDFIRST : GW_HWNDLAST);
          if (next && (GetWindowLongPtr(next, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(next) &&
              IsWindowVisible(next))
            break;
        }
        if (next) SetFocus(next);
        return true;
      }
    }
    return false;
  });
  // rgbResult changes only when the dialog ends with OK.
  if (state.Result) lpcc->rgbResult = state.Current;
  // Custom colours defined stay defined, whichever way the dialog ended.
  if (lpcc->lpCustColors)
    std::copy(std::begin(state.Custom), std::end(state.Custom), lpcc->lpCustColors);
  return state.Result;
}

}  // namespace plat
