// The TAB control window class.
#include "platform/controls/tabctrl.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/internal/control_util.h"
#include "platform/rtl/utf8.h"
#include "platform/user/input.h"

namespace plat::controls {

namespace {

constexpr int kTabPadding = 6;    // each side of a tab's text
constexpr int kSelectedRise = 2;  // the chosen tab stands out by this much
// Inset of the page edge on each side, used by TCM_ADJUSTRECT.
constexpr int kBorder = 2;

// Param and Image are stored for TCM_GETITEM only; painting uses just the text, and Image -1 means
// none was given.
struct TTab {
  std::string Text;
  LPARAM Param = 0;
  int Image = -1;
};

// Tab positions are never stored: TabRect measures the texts on every call, so layout always
// follows the current font and texts. FSel is the chosen index and FHot the hovered one, both -1
// when there is none; every change to the tab list has to keep them in step.
class TTabControl {
 public:
  explicit TTabControl(HWND hwnd) : FHandle(hwnd) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)); }
  bool Bottom() const { return Style() & TCS_BOTTOM; }
  int Count() const { return int(FTabs.size()); }
  // Takes intptr_t so that a wParam beyond int, or a negative index, is rejected rather than cut
  // down.
  bool Valid(intptr_t i) const { return i >= 0 && i < intptr_t(FTabs.size()); }
  int RowHeight() const { return FTextHeight + 6; }
  RECT TabRect(int i) const;
  int HitTest(POINT pt) const;
  void Choose(int i);
  void Paint(HDC dc);
  // Run on WM_CREATE and on every WM_SETFONT, because RowHeight and so all tab rectangles depend
  // on the text height.
  void MeasureFont() { FTextHeight = int(ControlFontMetrics(FHandle, FFont).tmHeight); }
  int TextWidth(const std::string& s) const;

  HWND FHandle;
  HFONT FFont = nullptr;
  std::vector<TTab> FTabs;
  int FSel = -1;
  int FHot = -1;
  int FTextHeight = 13;
  bool FFocused = false;
};

// Measures with DT_CALCRECT on a window DC holding the control's font, then restores the old font
// and releases the DC.
int TTabControl::TextWidth(const std::string& s) const {
  HDC dc = GetDC(FHandle);
  HGDIOBJ old = SelectObject(dc, EffectiveFont(FFont));
  RECT r{0, 0, 0, 0};
  DrawText(dc, s.c_str(), int(s.size()), &r, DT_SINGLELINE | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(FHandle, dc);
  return r.Width();
}

// Tabs sit in one row from the left, on the top edge (or the bottom one).
RECT TTabControl::TabRect(int i) const {
  RECT client;
  GetClientRect(FHandle, &client);
  int x = kSelectedRise;
  // x is the sum of the widths of all earlier tabs; with tabs 7 and 20 pixels of text wide, tab 1
  // starts at 2 + 7 + 12 = 21 and is 20 + 12 = 32 wide.
  for (int k = 0; k < i; ++k) x += TextWidth(FTabs[size_t(k)].Text) + 2 * kTabPadding;
  int w = TextWidth(FTabs[size_t(i)].Text) + 2 * kTabPadding;
  int top = Bottom() ? client.Bottom - RowHeight() - kSelectedRise : kSelectedRise;
  return RECT{x, top, x + w, top + RowHeight()};
}

// Tests the plain tab rectangles, not the chosen tab's enlarged painted shape; right and bottom
// edges are exclusive.
int TTabControl::HitTest(POINT pt) const {
  for (int i = 0; i < Count(); ++i) {
    RECT r = TabRect(i);
    if (pt.X >= r.Left && pt.X < r.Right && pt.Y >= r.Top && pt.Y < r.Bottom) return i;
  }
  return -1;
}

// The user's choice: asked for, made, reported.
void TTabControl::Choose(int i) {
  // Invalid indexes and the tab already chosen do nothing and send no notification.
  if (!Valid(i) || i == FSel) return;
  NMHDR nm{};
  // A nonzero reply to TCN_SELCHANGING vetoes the change; the parent may also destroy the control
  // or delete tabs while handling it, so both are checked again before FSel is written.
  if (NotifyParent(FHandle, &nm, TCN_SELCHANGING) || !IsWindow(FHandle) || !Valid(i)) return;
  FSel = i;
  InvalidateRect(FHandle, nullptr, TRUE);
  NotifyParent(FHandle, &nm, TCN_SELCHANGE);
}

void TTabControl::Paint(HDC dc) {
  RECT client;
  GetClientRect(FHandle, &client);
  int saved = SaveDC(dc);
  TSelectGuard font(dc, EffectiveFont(FFont));
  HBRUSH back = ControlColors(FHandle, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_BTNTEXT);
  FillRect(dc, &client, back);
  RECT page = client;
  // The page is the client area less the tab row and the chosen tab's rise, on the tab side.
  if (Bottom())
    page.Bottom -= RowHeight() + kSelectedRise;
  else
    page.Top += RowHeight() + kSelectedRise;
  DrawEdge(dc, &page, EDGE_RAISED, BF_RECT | BF_SOFT);
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < Count(); ++i) {
    RECT r = TabRect(i);
    bool chosen = i == FSel;
    if (chosen) {
      // The chosen tab grows by kSelectedRise on each side and toward the outer edge.
      r.Left -= kSelectedRise;
      r.Right += kSelectedRise;
      if (Bottom())
        r.Bottom += kSelectedRise;
      else
        r.Top -= kSelectedRise;
    }
    // Open on the page's side: the chosen tab joins the page.
    RECT face = r;
    // The chosen face reaches 2 pixels into the page so its fill covers the page's border line
    // there, and only three sides get an edge.
    if (Bottom())
      face.Top -= chosen ? 2 : 0;
    else
      face.Bottom += chosen ? 2 : 0;
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = face;
    DrawEdge(dc, &edge, EDGE_RAISED,
             (Bottom() ? BF_LEFT | BF_RIGHT | BF_BOTTOM : BF_LEFT | BF_RIGHT | BF_TOP) | BF_SOFT);
    bool hot = (Style() & TCS_HOTTRACK) && i == FHot;
    SetTextColor(dc, GetSysColor(hot ? COLOR_HOTLIGHT : COLOR_BTNTEXT));
    const std::string& s = FTabs[size_t(i)].Text;
    RECT tr = r;
    DrawText(dc, s.c_str(), int(s.size()), &tr, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    if (chosen && FFocused && !(Style() & TCS_FOCUSNEVER)) {
      RECT fr{r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 2};
      DrawFocusRect(dc, &fr);
    }
  }
  RestoreDC(dc, saved);
}

LRESULT TTabControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = FHandle;
  switch (msg) {
    case WM_CREATE:
      MeasureFont();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      PaintInto(h, wParam, [this](HDC dc) { Paint(dc); });
      return 0;
    case WM_SETFONT:
      FFont = reinterpret_cast<HFONT>(wParam);
      MeasureFont();
      if (LOWORD(uint32_t(lParam))) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FFont);
    case WM_GETDLGCODE:
      // Asks the dialog to pass arrow keys through, so WM_KEYDOWN can move the choice.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      FFocused = msg == WM_SETFOCUS;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      int i = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (i < 0) return 0;
      // Focus moves before the choice is made; handlers of the focus change may destroy the
      // control, hence the IsWindow check.
      if (!(Style() & TCS_FOCUSNEVER)) SetFocus(h);
      if (IsWindow(h)) Choose(i);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!(Style() & TCS_HOTTRACK)) return 0;
      int i = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (i != FHot) {
        FHot = i;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      // GetKeyState is negative while the key is held.
      bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
      if (Count() == 0) return 0;
      // With nothing chosen, keys move from tab 0.
      int from = std::max(FSel, 0);
      // Ctrl+Tab cycles round; with Shift, adding Count() - 1 is one step back modulo Count(), so
      // from 0 among 4 tabs it goes to 3. Left and right at the ends give invalid indexes, which
      // Choose ignores, so they do not wrap.
      if (wParam == VK_TAB && ctrl)
        Choose((from + (shift ? Count() - 1 : 1)) % Count());
      else if (wParam == VK_LEFT)
        Choose(from - 1);
      else if (wParam == VK_RIGHT)
        Choose(from + 1);
      else if (wParam == VK_HOME)
        Choose(0);
      else if (wParam == VK_END)
        Choose(Count() - 1);
      return 0;
    }
    case TCM_GETITEMCOUNT:
      return Count();
    case TCM_INSERTITEM: {
      auto* item = reinterpret_cast<const TCITEM*>(lParam);
      // An index past the end appends the tab.
      if (!item || intptr_t(wParam) < 0) return -1;
      int index = int(std::min<intptr_t>(intptr_t(wParam), Count()));
      TTab tab;
      if (item->mask & TCIF_TEXT) tab.Text = Utf8Sanitize(item->pszText ? item->pszText : "");
      if (item->mask & TCIF_PARAM) tab.Param = item->lParam;
      if (item->mask & TCIF_IMAGE) tab.Image = item->iImage;
      FTabs.insert(FTabs.begin() + index, std::move(tab));
      // The first tab becomes the chosen one; a tab before it moves it on.
      if (FSel < 0)
        FSel = 0;
      else if (index <= FSel && Count() > 1)
        ++FSel;
      InvalidateRect(h, nullptr, TRUE);
      return index;
    }
    case TCM_SETITEM:
    case TCM_GETITEM: {
      auto* item = reinterpret_cast<TCITEM*>(lParam);
      if (!item || !Valid(intptr_t(wParam))) return FALSE;
      TTab& tab = FTabs[wParam];
      if (msg == TCM_SETITEM) {
        if (item->mask & TCIF_TEXT) tab.Text = Utf8Sanitize(item->pszText ? item->pszText : "");
        if (item->mask & TCIF_PARAM) tab.Param = item->lParam;
        if (item->mask & TCIF_IMAGE) tab.Image = item->iImage;
        InvalidateRect(h, nullptr, TRUE);
      } else {
        // CopyTextOut writes into the caller's buffer of cchTextMax characters.
        if (item->mask & TCIF_TEXT) CopyTextOut(tab.Text, item->pszText, item->cchTextMax);
        if (item->mask & TCIF_PARAM) item->lParam = tab.Param;
        if (item->mask & TCIF_IMAGE) item->iImage = tab.Image;
      }
      return TRUE;
    }
    case TCM_DELETEITEM:
      if (!Valid(intptr_t(wParam))) return FALSE;
      FTabs.erase(FTabs.begin() + intptr_t(wParam));
      // Deleting the chosen tab leaves none chosen.
      if (FSel == int(wParam))
        FSel = -1;
      else if (FSel > int(wParam))
        --FSel;
      // Indexes after the deleted tab have moved, so the hover is dropped until the mouse moves
      // again.
      FHot = -1;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS:
      FTabs.clear();
      FSel = FHot = -1;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMRECT:
      if (!Valid(intptr_t(wParam)) || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = TabRect(int(wParam));
      return TRUE;
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
      // Focus and choice are the same tab here.
      return FSel;
    case TCM_SETCURSEL: {
      int old = FSel;
      // Unlike a click or a key, this sends neither TCN_SELCHANGING nor TCN_SELCHANGE.
      if (!Valid(intptr_t(wParam))) return -1;
      FSel = int(wParam);
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!info) return -1;
      int i = HitTest(info->pt);
      // Any hit counts as being on the label.
      info->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
      return i;
    }
    case TCM_ADJUSTRECT: {
      // FALSE: the display area of a window rectangle; TRUE: the reverse.
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      // With a 13-pixel font, row is 19 + 2 = 21; for top tabs, FALSE turns {0, 0, 200, 100} into
      // {2, 23, 198, 98}, and TRUE on that result gives back the original rectangle.
      int row = RowHeight() + kSelectedRise;
      int sign = wParam ? -1 : 1;
      r->Left += sign * kBorder;
      r->Right -= sign * kBorder;
      r->Top += sign * (Bottom() ? kBorder : row + kBorder);
      r->Bottom -= sign * (Bottom() ? row + kBorder : kBorder);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS makes double clicks arrive as WM_LBUTTONDBLCLK, which is handled like a click, so a
// quick second click still chooses a tab.
void RegisterTabControlClass() { RegisterStateClass<TTabControl>(WC_TABCONTROL, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

}  // namespace plat::controls
