// The STATIC window class.
#include "platform/controls/static_text.h"

#include "platform/controls/internal/control_util.h"

namespace plat::controls {

namespace {

// Draws according to the kind held in the low bits of its style; it keeps only the font and the
// icon, and takes the text from the window itself each time it paints.
class TStatic {
 public:
  explicit TStatic(HWND hwnd) : FHandle(hwnd) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)); }
  void Paint(HDC dc);

  HWND FHandle;
  HFONT FFont = nullptr;
  HICON FIcon = nullptr;
};

void TStatic::Paint(HDC dc) {
  RECT r;
  GetClientRect(FHandle, &r);
  // Saving the DC undoes the font, background mode and colours set below once painting ends.
  int saved = SaveDC(dc);
  TSelectGuard font(dc, EffectiveFont(FFont));
  DWORD style = Style();
  // Exactly one kind applies to each static; values the switch does not name fall to the text
  // branch.
  DWORD kind = style & SS_TYPEMASK;
  switch (kind) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
      FillRect(dc, &r,
               GetSysColorBrush(kind == SS_BLACKRECT  ? COLOR_3DDKSHADOW
                                : kind == SS_GRAYRECT ? COLOR_BTNSHADOW
                                                      : COLOR_BTNHIGHLIGHT));
      break;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
      FrameRect(dc, &r,
                GetSysColorBrush(kind == SS_BLACKFRAME  ? COLOR_3DDKSHADOW
                                 : kind == SS_GRAYFRAME ? COLOR_BTNSHADOW
                                                        : COLOR_BTNHIGHLIGHT));
      break;
    case SS_ETCHEDHORZ:
    case SS_ETCHEDVERT:
    case SS_ETCHEDFRAME: {
      // A copy is passed because DrawEdge may change the rectangle, and r is still needed for the
      // sunken border.
      RECT e = r;
      DrawEdge(dc, &e, EDGE_ETCHED,
               kind == SS_ETCHEDHORZ ? BF_TOP : kind == SS_ETCHEDVERT ? BF_LEFT : BF_RECT);
      break;
    }
    case SS_ICON: {
      // The background brush and text colour come from ControlColors with WM_CTLCOLORSTATIC,
      // defaulting to button-face and window-text system colours.
      HBRUSH brush =
          ControlColors(FHandle, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_WINDOWTEXT);
      FillRect(dc, &r, brush);
      if (FIcon) {
        ICONINFO info{};
        // 32 by 32 is used when the icon cannot be queried or has no colour bitmap.
        int cx = 32, cy = 32;
        if (GetIconInfo(FIcon, &info)) {
          BITMAP bm{};
          if (info.hbmColor && GetObject(info.hbmColor, sizeof bm, &bm)) {
            cx = bm.bmWidth;
            cy = bm.bmHeight;
          }
          // GetIconInfo gives the caller new bitmaps; deleting both here keeps each paint from
          // leaking two bitmaps.
          if (info.hbmColor) DeleteObject(info.hbmColor);
          if (info.hbmMask) DeleteObject(info.hbmMask);
        }
        // Centred in a 100 by 50 client, a 32-pixel icon lands at 34, 9; an icon larger than the
        // client gets a negative offset.
        int x = (style & SS_CENTERIMAGE) ? (r.Width() - cx) / 2 : 0;
        int y = (style & SS_CENTERIMAGE) ? (r.Height() - cy) / 2 : 0;
        DrawIconEx(dc, x, y, FIcon, cx, cy, 0, nullptr, DI_NORMAL);
      }
      break;
    }
    default: {
      HBRUSH brush =
          ControlColors(FHandle, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_WINDOWTEXT);
      FillRect(dc, &r, brush);
      std::string text = GetWindowText(FHandle);
      UINT format = DT_EXPANDTABS;
      // SS_SIMPLE, SS_LEFTNOWORDWRAP and any other text kind end up single-line.
      if (kind == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
      else if (kind == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
      else if (kind == SS_LEFT) format |= DT_WORDBREAK;
      else format |= DT_SINGLELINE;  // simple, no word wrap
      if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
      if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
      // DT_VCENTER only takes effect together with DT_SINGLELINE, so wrapped text stays
      // top-aligned.
      if ((style & SS_CENTERIMAGE) && (format & DT_SINGLELINE)) format |= DT_VCENTER;
      SetBkMode(dc, TRANSPARENT);
      if (IsWindowEnabled(FHandle)) DrawText(dc, text.c_str(), int(text.size()), &r, format);
      else DrawDisabledText(dc, text, r, format);
      break;
    }
  }
  // The sunken border is drawn last, on top of whatever the kind painted.
  if (style & SS_SUNKEN) {
    RECT e = r;
    DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
  }
  RestoreDC(dc, saved);
}

LRESULT TStatic::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = FHandle;
  switch (msg) {
    case WM_NCHITTEST:
      // Without SS_NOTIFY the hit test sends mouse input to the window underneath, which is why
      // the click and double-click notifications below need that style.
      if (!(Style() & SS_NOTIFY)) return HTTRANSPARENT;
      break;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      PaintInto(h, wParam, [this](HDC dc) { Paint(dc); });
      return 0;
    case WM_SETFONT:
      FFont = reinterpret_cast<HFONT>(wParam);
      // The low word of lParam is the redraw flag.
      if (LOWORD(uint32_t(lParam))) InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FFont);
    case WM_SETTEXT: {
      // The default procedure stores the text that Paint reads back with GetWindowText.
      LRESULT r = DefWindowProc(h, msg, wParam, lParam);
      InvalidateRect(h, nullptr, FALSE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(h, nullptr, FALSE);
      if (Style() & SS_NOTIFY) NotifyParent(h, wParam ? STN_ENABLE : STN_DISABLE);
      return 0;
    case STM_SETICON: {
      HICON old = FIcon;
      // The static does not destroy icons; the old handle goes back to the caller.
      FIcon = reinterpret_cast<HICON>(wParam);
      InvalidateRect(h, nullptr, FALSE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(FIcon);
    case WM_LBUTTONDOWN:
      if (Style() & SS_NOTIFY) NotifyParent(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Style() & SS_NOTIFY) NotifyParent(h, STN_DBLCLK);
      return 0;
    default:
      break;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive and raise STN_DBLCLK.
void RegisterStaticClass() { RegisterStateClass<TStatic>(WC_STATIC, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace plat::controls
