// The STATUSBAR window class.
#include "platform/controls/statusbar.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/internal/control_util.h"
#include "platform/rtl/utf8.h"
#include "platform/user/nonclient.h"

namespace plat::controls {

namespace {

// Upper limit on the count SB_SETPARTS accepts.
constexpr int kMaxParts = 256;
// Side of the square grip in the bottom-right corner, used both for painting and for the hit test.
constexpr int kGripSize = 14;
constexpr int kPanelTextIndent = 3;
constexpr int kPartGap = 2;

// Right is the part's right edge in client coordinates, -1 meaning up to the client's right edge;
// Flags holds the SBT_ bits given with its text.
struct TPart {
  int Right = -1;
  std::string Text;
  UINT Flags = 0;
  LPARAM Data = 0;  // owner-drawn parts
};

// Keeps two part lists: FParts for the normal layout and FSimpleParts, always a single part, for
// simple mode. Parts() picks by FSimple, so painting and SB_GETRECT follow the mode, while
// SB_SETTEXT writes to either list by index.
class TStatusBar {
 public:
  explicit TStatusBar(HWND hwnd) : FHandle(hwnd) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)); }
  std::vector<TPart>& Parts() { return FSimple ? FSimpleParts : FParts; }
  const std::vector<TPart>& Parts() const { return FSimple ? FSimpleParts : FParts; }
  RECT PartRect(int i) const;
  bool HasGrip() const { return Style() & SBARS_SIZEGRIP; }
  void Align();
  void Paint(HDC dc);

  HWND FHandle;
  HFONT FFont = nullptr;
  std::vector<TPart> FParts{TPart{}};
  std::vector<TPart> FSimpleParts{TPart{}};
  bool FSimple = false;
  // Bar height that Align applies to the window; set from the font on WM_CREATE and by
  // SB_SETMINHEIGHT.
  int FHeight = kStatusBarHeight;
  // Set while Align moves the window, since SetWindowPos sends WM_SIZE, which would call Align
  // again.
  bool FAligning = false;
};

// Each part starts kPartGap after the previous one's right edge. With edges {100, 200, -1} and a
// 400-wide client, part 1 spans 102..200 and part 2 spans 202..400; any part after a -1 part
// starts at the client's right edge and comes out empty. The min and max keep left no greater than
// right, so the rectangle is never inverted.
RECT TStatusBar::PartRect(int i) const {
  RECT client;
  GetClientRect(FHandle, &client);
  const std::vector<TPart>& parts = Parts();
  int left = i == 0 ? 0 : parts[size_t(i - 1)].Right + kPartGap;
  int right = parts[size_t(i)].Right;
  if (right < 0 || right > client.Right) right = client.Right;
  if (i > 0 && parts[size_t(i - 1)].Right < 0) left = client.Right;
  return RECT{std::min(left, int(client.Right)), kPartGap, std::max(left, right), client.Bottom};
}

// Along the bottom of the parent, the parent's width, the bar's height.
void TStatusBar::Align() {
  DWORD style = Style();
  HWND parent = GetParent(FHandle);
  if (FAligning || !parent || (style & CCS_NORESIZE)) return;
  FAligning = true;
  RECT pr;
  GetClientRect(parent, &pr);
  RECT mine;
  GetWindowRect(FHandle, &mine);
  // CCS_BOTTOM (3) includes the CCS_TOP bit (1), so only a style whose two bits are exactly 01
  // puts the bar at the top; neither bit set means the bottom.
  int y = (style & CCS_BOTTOM) == CCS_TOP ? 0 : pr.Bottom - FHeight;
  // With CCS_NOPARENTALIGN the bar keeps its own position and width and only takes the height.
  if (style & CCS_NOPARENTALIGN) {
    POINT p{mine.Left, mine.Top};
    ScreenToClient(parent, &p);
    SetWindowPos(FHandle, nullptr, p.X, p.Y, mine.Width(), FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(FHandle, nullptr, 0, y, pr.Width(), FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  FAligning = false;
}

void TStatusBar::Paint(HDC dc) {
  RECT client;
  GetClientRect(FHandle, &client);
  int saved = SaveDC(dc);
  TSelectGuard font(dc, EffectiveFont(FFont));
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < int(Parts().size()); ++i) {
    RECT r = PartRect(i);
    // The last part is shortened so its text and border stay clear of the grip.
    if (HasGrip() && i + 1 == int(Parts().size()))
      r.Right = std::max(r.Left, client.Right - kGripSize);
    if (r.Right <= r.Left) continue;
    const TPart& part = Parts()[size_t(i)];
    if (!(part.Flags & SBT_NOBORDERS)) {
      RECT edge = r;
      DrawEdge(dc, &edge, (part.Flags & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    }
    RECT inner{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    if (part.Flags & SBT_OWNERDRAW) {
      DRAWITEMSTRUCT dis{};
      dis.CtlID = UINT(ControlId(FHandle));
      // In simple mode the parent sees SB_SIMPLEID rather than the part's index.
      dis.itemID = UINT(FSimple ? SB_SIMPLEID : UINT(i));
      dis.itemAction = ODA_DRAWENTIRE;
      dis.hwndItem = FHandle;
      dis.hDC = dc;
      dis.rcItem = inner;
      dis.itemData = ULONG_PTR(part.Data);
      if (HWND parent = GetParent(FHandle))
        SendMessage(parent, WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
      // The parent's WM_DRAWITEM handler may destroy the bar; the loop stops rather than touch a
      // window that is gone.
      if (!IsWindow(FHandle)) break;
      continue;
    }
    // Tabs split a text into left, centred and right pieces.
    RECT tr{inner.Left + kPanelTextIndent, inner.Top, inner.Right - kPanelTextIndent, inner.Bottom};
    const UINT formats[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    size_t from = 0;
    // "a\tb\tc" draws a on the left, b centred and c on the right; "a" alone draws once, and from
    // then passes the text's end and ends the loop.
    for (int piece = 0; piece < 3 && from <= part.Text.size(); ++piece) {
      size_t to =
          piece < 2 ? std::min(part.Text.find('\t', from), part.Text.size()) : part.Text.size();
      DrawText(dc, part.Text.c_str() + from, int(to - from), &tr,
               formats[piece] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      from = to + 1;
    }
  }
  if (HasGrip()) {
    RECT grip{client.Right - kGripSize, client.Bottom - kGripSize, client.Right, client.Bottom};
    DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
  RestoreDC(dc, saved);
}

LRESULT TStatusBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = FHandle;
  switch (msg) {
    case WM_CREATE: {
      TEXTMETRIC tm = ControlFontMetrics(h, FFont);
      // Room for the font's height, a gap above and below and a one-pixel border each side, and
      // never less than kStatusBarHeight.
      FHeight = std::max(kStatusBarHeight, int(tm.tmHeight) + 2 * kPartGap + 2);
      Align();
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      PaintInto(h, wParam, [this](HDC dc) { Paint(dc); });
      return 0;
    case WM_SETFONT:
      FFont = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(uint32_t(lParam))) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FFont);
    case WM_SIZE:
      // The parent passes its own WM_SIZE on; the bar follows its edge.
      Align();
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_NCHITTEST: {
      if (!HasGrip()) break;
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(h, &p);
      RECT client;
      GetClientRect(h, &client);
      // Inside the grip square the bar answers as a bottom-right sizing border; elsewhere the
      // default hit test applies.
      if (p.X >= client.Right - kGripSize && p.Y >= client.Bottom - kGripSize) return HTBOTTOMRIGHT;
      break;
    }
    case WM_SETTEXT:
      // Window text also becomes part 0's text: wParam 0 means part 0 with no SBT_ flags, then the
      // default procedure stores the window text.
      SendMessage(h, SB_SETTEXT, 0, lParam);
      return DefWindowProc(h, msg, wParam, lParam);
    case SB_SETPARTS: {
      int count = int(wParam);
      const auto* edges = reinterpret_cast<const int*>(lParam);
      if (count <= 0 || count > kMaxParts || !edges) return FALSE;
      // Resizing keeps the texts and flags of parts that remain; added parts start empty.
      FParts.resize(size_t(count));
      for (int i = 0; i < count; ++i) FParts[size_t(i)].Right = edges[i];
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETPARTS: {
      auto* edges = reinterpret_cast<int*>(lParam);
      // Always counts the normal parts, even in simple mode, and copies at most wParam edges.
      int n = int(FParts.size());
      if (edges)
        for (int i = 0; i < std::min(n, int(wParam)); ++i) edges[i] = FParts[size_t(i)].Right;
      return n;
    }
    case SB_SETTEXT: {
      // The low byte is the part index and the high byte the SBT_ flags; index SB_SIMPLEID
      // addresses the one simple-mode part.
      UINT part = UINT(wParam) & 0xFF;
      UINT flags = UINT(wParam) & 0xFF00;
      std::vector<TPart>& parts = part == SB_SIMPLEID ? FSimpleParts : FParts;
      size_t index = part == SB_SIMPLEID ? 0 : part;
      if (index >= parts.size()) return FALSE;
      TPart& p = parts[index];
      p.Flags = flags;
      if (flags & SBT_OWNERDRAW) {
        // An owner-drawn part keeps the caller's value for itemData instead of text.
        p.Data = lParam;
        p.Text.clear();
      } else {
        // A null pointer sets an empty text.
        p.Text = Utf8Sanitize(lParam ? reinterpret_cast<const char*>(lParam) : "");
        p.Data = 0;
      }
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETTEXTLENGTH:
    case SB_GETTEXT: {
      // Only normal parts can be read this way.
      if (wParam >= FParts.size()) return 0;
      const TPart& p = FParts[wParam];
      if (p.Flags & SBT_OWNERDRAW) return msg == SB_GETTEXT ? LRESULT(p.Data) : 0;
      // The caller's buffer holds SB_GETTEXTLENGTH bytes and a zero.
      if (msg == SB_GETTEXT && lParam)
        std::copy(p.Text.c_str(), p.Text.c_str() + p.Text.size() + 1,
                  reinterpret_cast<char*>(lParam));
      // The low word is the text length capped at 0xFFFF, the high word the part's flags; an
      // owner-drawn part gives its value for SB_GETTEXT and 0 for the length.
      return MAKELONG(WORD(std::min<size_t>(p.Text.size(), 0xFFFF)), WORD(p.Flags));
    }
    case SB_GETRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // Uses the list of the current mode, so in simple mode only index 0 is valid.
      if (!r || wParam >= Parts().size()) return FALSE;
      *r = PartRect(int(wParam));
      return TRUE;
    }
    case SB_SIMPLE:
      FSimple = wParam != 0;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case SB_ISSIMPLE:
      return FSimple;
    case SB_SETMINHEIGHT:
      // The requested height is for the inside, so the top and bottom gaps are added before Align
      // applies it.
      FHeight = std::max(kStatusBarHeight, int(wParam) + 2 * kPartGap);
      Align();
      return 0;
    case SB_GETBORDERS: {
      auto* b = reinterpret_cast<int*>(lParam);
      if (!b) return FALSE;
      // The three values are the horizontal border, the vertical border and the gap between parts.
      b[0] = 0;
      b[1] = kPartGap;
      b[2] = kPartGap;
      return TRUE;
    }
    default:
      break;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

// CS_HREDRAW and CS_VREDRAW repaint the whole bar on resize, since part rectangles and the grip
// depend on the client width.
void RegisterStatusBarClass() { RegisterStateClass<TStatusBar>(STATUSCLASSNAME, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

}  // namespace plat::controls
