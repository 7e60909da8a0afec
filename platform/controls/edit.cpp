// The EDIT window class.
#include "platform/controls/edit.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/controls/internal/control_util.h"
#include "platform/rtl/global_memory.h"
#include "platform/rtl/utf8.h"
#include "platform/user/clipboard.h"
#include "platform/user/input.h"
#include "platform/user/modules.h"
#include "platform/user/nonclient.h"

namespace plat::controls {

namespace {

// With FAveChar 6, a tab stop falls every 48 pixels. A tab at x=10 moves to (10/48+1)*48 = 48, and
// a tab at x=48 moves to 96.
constexpr int kTabChars = 8;     // a tab stop every this many average characters

// UTF-8 continuation bytes have the top bits 10. The position helpers back off these bytes so that
// a position always falls on the lead byte of a character.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

enum class TCharClass { Space, Word, Other };

// Word movement and double-click selection group characters by this class. Every code point at or
// above 0x80 counts as a word character, so non-ASCII letters join the ASCII letters, digits and
// '_' around them.
TCharClass ClassOf(char32_t c) {
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return TCharClass::Space;
  if (c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      c == '_')
    return TCharClass::Word;
  return TCharClass::Other;
}

// One line as shown: [Start, End) of the text, Next where the following
// line starts (after the line break, or equal to End at a wrap).
struct TLine {
  size_t Start;
  size_t End;
  // Where the next shown line starts. It is after "\r\n", "\r" or "\n" when the line ends in a
  // break, and equal to End when the line ends at a wrap.
  size_t Next;
};

// The state of one edit window. FText holds UTF-8, and FAnchor and FCaret are byte offsets into
// it. FLines is rebuilt by Layout after every change of text, font, size or style, and drawing,
// the caret and hit tests all read from it.
class TEdit {
 public:
  explicit TEdit(HWND hwnd) : FHandle(hwnd) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)); }
  bool Multi() const { return Style() & ES_MULTILINE; }
  bool ReadOnly() const { return Style() & ES_READONLY; }
  // Masking applies only to single-line edits with ES_PASSWORD set and a password character that
  // is not zero.
  bool Password() const { return !Multi() && (Style() & ES_PASSWORD) && FPasswordChar; }
  // A multi-line edit wraps its words at the width of the format rectangle unless it scrolls
  // horizontally.
  bool Wraps() const { return Multi() && !(Style() & (ES_AUTOHSCROLL | WS_HSCROLL)); }
  // The selection is [SelMin, SelMax), whichever side the caret is on. FAnchor is the end that
  // stays fixed while Shift extends the selection.
  size_t SelMin() const { return std::min(FAnchor, FCaret); }
  size_t SelMax() const { return std::max(FAnchor, FCaret); }

  // Positions.
  size_t Snap(size_t pos) const;
  size_t NextPos(size_t pos) const;
  size_t PrevPos(size_t pos) const;
  size_t WordLeft(size_t pos) const;
  size_t WordRight(size_t pos) const;
  void WordAt(size_t pos, size_t& from, size_t& to) const;

  // Metrics and layout.
  void Measure();
  int CharWidth(HDC dc, char32_t c);
  int XOf(HDC dc, const TLine& line, size_t pos);
  size_t PosAtX(HDC dc, const TLine& line, int x);
  void Layout();
  size_t LineOf(size_t pos) const;
  RECT FormatRect() const;
  int VisibleLines() const;
  int LineX(HDC dc, const TLine& line);  // where a line starts in the format rectangle

  // Changes.
  std::string Convert(std::string text) const;
  bool ReplaceSel(std::string text, bool byUser, bool canUndo);
  void SetText(const char* text);
  void Changed();
  void SetSel(size_t anchor, size_t caret, bool scroll);
  void Undo();
  void Copy();
  void Paste();
  void Cut();
  void Clear();

  // View.
  void ScrollToCaret();
  void UpdateCaret();
  void UpdateScrollBars();
  void ScrollLines(int lines);
  void ScrollBy(int dx);
  void Redraw() { InvalidateRect(FHandle, nullptr, FALSE); }
  void Paint(HDC dc);
  void PaintLine(HDC dc, const TLine& line, int y, bool showSel, COLORREF text);
  size_t PosFromPoint(int x, int y);

  void KeyDown(WPARAM vk);
  void Char(char32_t c);
  HDC MeasureDC();
  void ReleaseMeasureDC(HDC dc);

  HWND FHandle;
  HFONT FFont = nullptr;
  std::string FText;
  size_t FAnchor = 0;
  size_t FCaret = 0;
  // The limit is counted in UTF-8 bytes. ReplaceSel enforces it only for changes the user makes,
  // so WM_SETTEXT and EM_REPLACESEL can go past it.
  size_t FLimit = kEditDefaultLimit;
  bool FModified = false;
  struct TUndo {
    bool Valid = false;
    std::string Text;
    size_t Anchor = 0, Caret = 0;
  } FUndo;
  // While this is set, ReplaceSel keeps the undo snapshot taken before the run of typing. One Undo
  // then removes the whole run.
  bool FTyping = false;  // the last change was typing that may join the undo step
  int FLeftMargin = 1;
  int FRightMargin = 1;
  // Set by EM_SETRECT. When it is set, FormatRect returns FRect as given and the margins are
  // ignored. EM_SETMARGINS and an EM_SETRECT with no rectangle clear it.
  bool FHasRect = false;
  RECT FRect{};
  // The horizontal scroll is in pixels. FTopLine is the index in FLines of the first line shown.
  int FScrollX = 0;
  int FTopLine = 0;
  char32_t FPasswordChar = '*';
  bool FFocused = false;
  bool FMouseDown = false;
  bool FInCombo = false;  // the edit of a combo box, which takes some keys
  bool FInListView = false;  // a list view's label editor: Enter and Esc end it
  std::vector<TLine> FLines;
  // Glyph widths in pixels for each code point, measured with the current font. Measure clears
  // them when the font changes.
  std::unordered_map<char32_t, int> FWidths;
  int FLineHeight = 13;
  int FAveChar = 6;
  // There is a single slot for the font that MeasureDC replaces, so a MeasureDC must be paired
  // with ReleaseMeasureDC before the next one starts.
  HGDIOBJ FOldFont = nullptr;
};

// --- Positions ---------------------------------------------------------------

size_t TEdit::Snap(size_t pos) const {
  // The position is clamped to the text length and then moved back to the lead byte of its
  // character. It is also moved off the '\n' of a "\r\n" pair, so in "a\r\nb" the position 2
  // becomes 1.
  pos = std::min(pos, FText.size());
  while (pos > 0 && pos < FText.size() && IsContinuation(FText[pos])) --pos;
  if (pos > 0 && pos < FText.size() && FText[pos] == '\n' && FText[pos - 1] == '\r') --pos;
  return pos;
}

// "\r\n" counts as one step. Any other character advances by its whole UTF-8 length.
size_t TEdit::NextPos(size_t pos) const {
  if (pos >= FText.size()) return FText.size();
  if (FText[pos] == '\r' && pos + 1 < FText.size() && FText[pos + 1] == '\n') return pos + 2;
  size_t p = pos;
  NextCodePoint(FText, p);
  return p;
}

// The position steps back over continuation bytes to the lead byte. If it lands on the '\n' of a
// "\r\n" pair, it moves before the '\r' as well.
size_t TEdit::PrevPos(size_t pos) const {
  if (pos == 0) return 0;
  size_t p = pos - 1;
  while (p > 0 && IsContinuation(FText[p])) --p;
  if (FText[p] == '\n' && p > 0 && FText[p - 1] == '\r') --p;
  return p;
}

// Returns 0 at or past the end of the text. ClassOf puts 0 in the Other class.
char32_t CharAt(const std::string& s, size_t pos) {
  size_t p = pos;
  return p < s.size() ? NextCodePoint(s, p) : 0;
}

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// Ctrl+Right: past the word (or run of signs) and the spaces after it; a
// line break is a stop of its own.
size_t TEdit::WordRight(size_t pos) const {
  if (pos >= FText.size()) return FText.size();
  if (IsBreak(FText[pos])) return NextPos(pos);
  TCharClass cls = ClassOf(CharAt(FText, pos));
  if (cls != TCharClass::Space)
    while (pos < FText.size() && !IsBreak(FText[pos]) && ClassOf(CharAt(FText, pos)) == cls)
      pos = NextPos(pos);
  while (pos < FText.size() && (FText[pos] == ' ' || FText[pos] == '\t')) pos = NextPos(pos);
  return pos;
}

// Ctrl+Left: back over spaces, then to the start of the word before them.
size_t TEdit::WordLeft(size_t pos) const {
  // If a break comes just before pos, the result is the position before that break. Otherwise, in
  // "foo bar" from 7 the position runs back over "bar" to 4. From 4 it skips the space and then
  // "foo", ending at 0.
  if (pos == 0) return 0;
  if (IsBreak(FText[PrevPos(pos)])) return PrevPos(pos);
  while (pos > 0 && (FText[PrevPos(pos)] == ' ' || FText[PrevPos(pos)] == '\t'))
    pos = PrevPos(pos);
  if (pos == 0 || IsBreak(FText[PrevPos(pos)])) return pos;
  TCharClass cls = ClassOf(CharAt(FText, PrevPos(pos)));
  while (pos > 0 && !IsBreak(FText[PrevPos(pos)]) &&
         ClassOf(CharAt(FText, PrevPos(pos))) == cls)
    pos = PrevPos(pos);
  return pos;
}

// A position at the very end is moved onto the last character, so double-clicking past the end
// selects the last word. A run of spaces or of signs is selected as a whole, and the run never
// crosses a line break.
void TEdit::WordAt(size_t pos, size_t& from, size_t& to) const {
  pos = Snap(pos);
  if (pos >= FText.size() && pos > 0) pos = PrevPos(pos);
  TCharClass cls = ClassOf(CharAt(FText, pos));
  from = pos;
  while (from > 0 && ClassOf(CharAt(FText, PrevPos(from))) == cls &&
         FText[PrevPos(from)] != '\r' && FText[PrevPos(from)] != '\n')
    from = PrevPos(from);
  to = pos;
  while (to < FText.size() && ClassOf(CharAt(FText, to)) == cls && FText[to] != '\r' &&
         FText[to] != '\n')
    to = NextPos(to);
}

// --- Metrics and layout ------------------------------------------------------------

HDC TEdit::MeasureDC() {
  // Gets a DC of the window with the edit's effective font selected. It must be returned through
  // ReleaseMeasureDC, which puts the previous font back.
  HDC dc = GetDC(FHandle);
  FOldFont = SelectObject(dc, EffectiveFont(FFont));
  return dc;
}

void TEdit::ReleaseMeasureDC(HDC dc) {
  SelectObject(dc, FOldFont);
  ReleaseDC(FHandle, dc);
}

// A height and width of at least 1 keep the divisions by FLineHeight in VisibleLines and
// PosFromPoint, and by the tab width, away from zero.
void TEdit::Measure() {
  FWidths.clear();
  TEXTMETRIC tm = ControlFontMetrics(FHandle, FFont);
  FLineHeight = std::max(1, int(tm.tmHeight));
  FAveChar = std::max(1, int(tm.tmAveCharWidth));
}

// Each code point is measured once with whatever font the DC holds and then read from FWidths. The
// DC passed in must therefore have the edit's font selected.
int TEdit::CharWidth(HDC dc, char32_t c) {
  auto it = FWidths.find(c);
  if (it != FWidths.end()) return it->second;
  std::string s;
  AppendUtf8(s, c);
  SIZE size{};
  GetTextExtentPoint32(dc, s.c_str(), int(s.size()), &size);
  FWidths[c] = size.cx;
  return size.cx;
}

// Pixels from the line's start to pos, tabs expanded.
int TEdit::XOf(HDC dc, const TLine& line, size_t pos) {
  int x = 0;
  int tab = kTabChars * FAveChar;
  for (size_t i = line.Start; i < std::min(pos, line.End);) {
    char32_t c = NextCodePoint(FText, i);
    if (Password()) x += CharWidth(dc, FPasswordChar);
    else if (c == '\t') x = (x / tab + 1) * tab;
    else x += CharWidth(dc, c);
  }
  return x;
}

// The character boundary of the line nearest to x (from the line's start).
size_t TEdit::PosAtX(HDC dc, const TLine& line, int x) {
  int cur = 0;
  int tab = kTabChars * FAveChar;
  for (size_t i = line.Start; i < line.End;) {
    size_t at = i;
    char32_t c = NextCodePoint(FText, i);
    int next = Password() ? cur + CharWidth(dc, FPasswordChar)
               : c == '\t' ? (cur / tab + 1) * tab
                           : cur + CharWidth(dc, c);
    // The position snaps to the nearer side of the character. For a character from cur=0 to
    // next=7, an x from 0 to 3 returns its start, and an x of 4 or more goes on to the next
    // boundary.
    if (x < (cur + next + 1) / 2) return at;
    cur = next;
  }
  return line.End;
}

// The client area less the margins, with Right never left of Left. A single-line edit is also
// moved 1 pixel down.
RECT TEdit::FormatRect() const {
  if (FHasRect) return FRect;
  RECT r;
  GetClientRect(FHandle, &r);
  r.Left += FLeftMargin;
  r.Right = std::max(r.Left, r.Right - FRightMargin);
  if (!Multi()) r.Top += 1;
  return r;
}

int TEdit::VisibleLines() const {
  RECT r = FormatRect();
  // Returns at least 1 even when the rectangle is shorter than one line.
  return std::max(1, r.Height() / FLineHeight);
}

// A single-line edit has one line for the whole text, breaks included. In a multi-line edit each
// "\r\n", each lone "\r" and each lone "\n" ends a paragraph, and wrapping may split a paragraph
// further.
void TEdit::Layout() {
  FLines.clear();
  if (!Multi()) {
    FLines.push_back({0, FText.size(), FText.size()});
    return;
  }
  bool wrap = Wraps();
  int width = FormatRect().Width();
  // A DC is needed only to measure glyphs for wrapping.
  HDC dc = wrap ? MeasureDC() : nullptr;
  size_t start = 0;
  for (;;) {
    size_t brk = FText.find_first_of("\r\n", start);
    size_t end = brk == std::string::npos ? FText.size() : brk;
    size_t next = end;
    if (brk != std::string::npos)
      next = (FText[brk] == '\r' && brk + 1 < FText.size() && FText[brk + 1] == '\n') ? brk + 2
                                                                                       : brk + 1;
    // A rectangle of zero width skips wrapping, since otherwise every character would start a new
    // line.
    if (wrap && width > 0) {
      // Break the paragraph at the last space that fits, or inside a word
      // longer than the line; one pass over its characters.
      size_t lineStart = start;
      size_t afterSpace = std::string::npos;  // where a line may start after a space
      int x = 0;
      const int tab = kTabChars * FAveChar;
      for (size_t i = start; i < end;) {
        size_t at = i;
        char32_t c = NextCodePoint(FText, i);
        int next = c == '\t' ? (x / tab + 1) * tab : x + CharWidth(dc, c);
        // A break happens only when a character other than a space passes the width, so trailing
        // spaces may hang past the right edge. The check at > lineStart keeps at least one
        // character on every line, so a single glyph wider than the line cannot cause empty lines
        // without end.
        if (next > width && at > lineStart && c != ' ') {
          // The line is cut just after the last space that fits, or inside the word when the line
          // has no space. For "ab cd" where "ab c" fits, the overflow at 'd' cuts at 3, which
          // gives the line "ab " and starts the next line at "c".
          size_t cut = (afterSpace != std::string::npos && afterSpace > lineStart) ? afterSpace : at;
          FLines.push_back({lineStart, cut, cut});
          lineStart = cut;
          afterSpace = std::string::npos;
          // Measure again from the new line's start up to here.
          x = 0;
          // x is measured again from the new start so that tab stops count from the new line.
          for (size_t k = lineStart; k < at;) {
            char32_t d = NextCodePoint(FText, k);
            x = d == '\t' ? (x / tab + 1) * tab : x + CharWidth(dc, d);
          }
          next = c == '\t' ? (x / tab + 1) * tab : x + CharWidth(dc, c);
        }
        x = next;
        if (c == ' ') afterSpace = i;
      }
      // Next is the paragraph's own Next, the position after its break, so only the last piece of
      // a paragraph steps over the break.
      FLines.push_back({lineStart, end, next});
    } else {
      FLines.push_back({start, end, next});
    }
    if (brk == std::string::npos) break;
    start = next;
  }
  if (dc) ReleaseMeasureDC(dc);
  // A text that ends in a line break has an empty last line.
  FTopLine = std::clamp(FTopLine, 0, std::max(0, int(FLines.size()) - 1));
}

size_t TEdit::LineOf(size_t pos) const {
  // The last line whose start is at or before pos; a position at a wrap
  // belongs to the line after it.
  size_t lo = 0, hi = FLines.size();
  while (hi - lo > 1) {
    size_t mid = (lo + hi) / 2;
    if (FLines[mid].Start <= pos) lo = mid;
    else hi = mid;
  }
  return lo;
}

int TEdit::LineX(HDC dc, const TLine& line) {
  RECT r = FormatRect();
  DWORD align = Style() & (ES_CENTER | ES_RIGHT);
  if (align == ES_LEFT) return r.Left - FScrollX;
  int w = XOf(dc, line, line.End);
  if (w >= r.Width() && !Multi()) return r.Left - FScrollX;
  if (align & ES_CENTER) return r.Left + (r.Width() - w) / 2;
  return r.Right - w - 1;
}

// --- View --------------------------------------------------------------------------

void TEdit::ScrollToCaret() {
  if (FLines.empty()) return;
  RECT r = FormatRect();
  // Vertically, the caret's line is kept within [FTopLine, FTopLine+visible). The view scrolls by
  // the least number of lines needed.
  size_t line = LineOf(FCaret);
  if (Multi()) {
    int visible = VisibleLines();
    if (int(line) < FTopLine) FTopLine = int(line);
    else if (int(line) >= FTopLine + visible) FTopLine = int(line) - visible + 1;
  }
  if (!Wraps() && (Style() & (ES_CENTER | ES_RIGHT)) == 0) {
    HDC dc = MeasureDC();
    int x = XOf(dc, FLines[line], FCaret);
    ReleaseMeasureDC(dc);
    int width = r.Width();
    // The view jumps a third of the width beyond the caret, so the caret does not sit at the edge.
    // With width 90, x=200 and FScrollX 0, the scroll becomes 200-90+30 = 140.
    if (x < FScrollX) FScrollX = std::max(0, x - width / 3);
    else if (x >= FScrollX + width) FScrollX = x - width + std::max(1, width / 3);
  } else if (!Multi()) {
    // A single line that is centred or right-aligned never scrolls sideways.
    FScrollX = 0;
  }
  UpdateScrollBars();
  UpdateCaret();
  Redraw();
}

void TEdit::UpdateCaret() {
  // The caret moves only while this edit has focus and owns the system caret.
  if (!FFocused || GetCaretWindow() != FHandle || FLines.empty()) return;
  size_t line = LineOf(FCaret);
  HDC dc = MeasureDC();
  int x = LineX(dc, FLines[line]) + XOf(dc, FLines[line], FCaret);
  ReleaseMeasureDC(dc);
  RECT r = FormatRect();
  int y = r.Top + (int(line) - FTopLine) * FLineHeight;
  SetCaretPos(x, y);
}

void TEdit::UpdateScrollBars() {
  DWORD style = Style();
  if (!Multi()) return;
  if (style & WS_VSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // The vertical range runs over line indices, and the page is the number of lines that fit.
    si.nMax = std::max(0, int(FLines.size()) - 1);
    si.nPage = UINT(VisibleLines());
    si.nPos = FTopLine;
    SetScrollInfo(FHandle, SB_VERT, &si, TRUE);
  }
  if (style & WS_HSCROLL) {
    int widest = 0;
    HDC dc = MeasureDC();
    for (const TLine& l : FLines) widest = std::max(widest, XOf(dc, l, l.End));
    ReleaseMeasureDC(dc);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = std::max(0, widest);
    // The horizontal range is in pixels, up to the widest line, and the page is the width of the
    // format rectangle.
    si.nPage = UINT(std::max(1, FormatRect().Width()));
    si.nPos = FScrollX;
    SetScrollInfo(FHandle, SB_HORZ, &si, TRUE);
  }
}

void TEdit::ScrollLines(int lines) {
  if (!Multi()) return;
  // The top line is clamped so the last page is full. With 20 lines and 5 visible, the top line is
  // at most 15. Nothing happens, and EN_VSCROLL is not sent, when the top line does not change.
  int top = std::clamp(FTopLine + lines, 0, std::max(0, int(FLines.size()) - VisibleLines()));
  if (top == FTopLine) return;
  FTopLine = top;
  UpdateScrollBars();
  UpdateCaret();
  Redraw();
  NotifyParent(FHandle, EN_VSCROLL);
}

void TEdit::ScrollBy(int dx) {
  if (Wraps()) return;
  int widest = 0;
  HDC dc = MeasureDC();
  for (const TLine& l : FLines) widest = std::max(widest, XOf(dc, l, l.End));
  ReleaseMeasureDC(dc);
  // The upper bound lets the end of the widest line show with one pixel to spare. A wrapping edit
  // never scrolls sideways.
  int x = std::clamp(FScrollX + dx, 0, std::max(0, widest - FormatRect().Width() + 1));
  if (x == FScrollX) return;
  FScrollX = x;
  UpdateScrollBars();
  UpdateCaret();
  Redraw();
  NotifyParent(FHandle, EN_HSCROLL);
}

void TEdit::PaintLine(HDC dc, const TLine& line, int y, bool showSel, COLORREF text) {
  int x0 = LineX(dc, line);
  size_t selFrom = std::clamp(SelMin(), line.Start, line.End);
  size_t selTo = std::clamp(SelMax(), line.Start, line.End);
  // The line break of a selected line shows as a little selected space.
  bool breakSelected = showSel && SelMin() <= line.End && SelMax() > line.End && line.Next > line.End;
  auto run = [&](size_t from, size_t to, bool selected) {
    if (from >= to && !(selected && breakSelected)) return;
    int left = x0 + XOf(dc, line, from);
    int right = x0 + XOf(dc, line, to);
    if (selected) {
      RECT hl{left, y, right + (breakSelected && to == line.End ? FAveChar / 2 + 1 : 0),
              y + FLineHeight};
      FillRect(dc, &hl, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, text);
    }
    // Draw piece by piece between tabs, each piece at its own place.
    size_t i = from;
    while (i < to) {
      // Each run is drawn piece by piece between tabs, and each piece is placed at its XOf
      // position, so the tab bytes themselves are never drawn. In password mode the whole run is
      // drawn as one string of password characters.
      size_t stop = Password() ? to : FText.find('\t', i);
      if (stop == std::string::npos || stop > to) stop = to;
      if (stop > i) {
        int px = x0 + XOf(dc, line, i);
        if (Password()) {
          std::string mask;
          for (size_t k = i; k < stop;) {
            NextCodePoint(FText, k);
            AppendUtf8(mask, FPasswordChar);
          }
          TextOut(dc, px, y, mask.c_str(), int(mask.size()));
        } else {
          TextOut(dc, px, y, FText.data() + i, int(stop - i));
        }
      }
      // Skips the tab that ended the piece.
      i = stop < to ? stop + 1 : stop;
    }
  };
  // When no part of the line is selected, or the selection is hidden, only a selected line break
  // is drawn highlighted. This is how an empty line inside a selection still shows.
  if (!showSel || selFrom >= selTo) {
    run(line.Start, line.End, false);
    if (breakSelected) run(line.End, line.End, true);
    return;
  }
  run(line.Start, selFrom, false);
  run(selFrom, selTo, true);
  run(selTo, line.End, false);
}

void TEdit::Paint(HDC dc) {
  RECT client;
  GetClientRect(FHandle, &client);
  int saved = SaveDC(dc);
  TSelectGuard font(dc, EffectiveFont(FFont));
  bool enabled = IsWindowEnabled(FHandle);
  // A read-only or disabled edit asks its parent for static colours and falls back to the button
  // face, not the window colour.
  bool staticLook = ReadOnly() || !enabled;
  HBRUSH brush = ControlColors(FHandle, dc, staticLook ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                               staticLook ? COLOR_BTNFACE : COLOR_WINDOW, COLOR_WINDOWTEXT);
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  COLORREF text = GetTextColor(dc);
  FillRect(dc, &client, brush);
  RECT r = FormatRect();
  // Text is clipped to the format rectangle's left and right, so text scrolled sideways does not
  // draw over the margins.
  IntersectClipRect(dc, r.Left, client.Top, r.Right, client.Bottom);
  SetBkMode(dc, TRANSPARENT);
  bool showSel = FFocused || (Style() & ES_NOHIDESEL);
  // One extra line is painted so a bottom line that shows only in part is drawn.
  int visible = Multi() ? VisibleLines() + 1 : 1;
  for (int i = 0; i < visible; ++i) {
    size_t index = size_t(FTopLine + i);
    if (index >= FLines.size()) break;
    PaintLine(dc, FLines[index], r.Top + i * FLineHeight, showSel, text);
  }
  RestoreDC(dc, saved);
}

size_t TEdit::PosFromPoint(int x, int y) {
  if (FLines.empty()) return 0;
  RECT r = FormatRect();
  // Division rounds toward zero, so a point above the rectangle would fall on the top line. The -1
  // moves it to the line above. For example, with Top 1, a line height of 13 and y=-5, the result
  // is FTopLine-1, which is then clamped.
  int line = Multi() ? FTopLine + (y - r.Top) / FLineHeight - (y < r.Top ? 1 : 0) : 0;
  line = std::clamp(line, 0, int(FLines.size()) - 1);
  HDC dc = MeasureDC();
  const TLine& l = FLines[size_t(line)];
  size_t pos = PosAtX(dc, l, x - LineX(dc, l));
  ReleaseMeasureDC(dc);
  return pos;
}

// --- Changes ------------------------------------------------------------------------

std::string TEdit::Convert(std::string text) const {
  // When both ES_UPPERCASE and ES_LOWERCASE are set, upper case wins.
  DWORD style = Style();
  if (!(style & (ES_UPPERCASE | ES_LOWERCASE))) return text;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    AppendUtf8(out, (style & ES_UPPERCASE) ? ToUpperChar(c) : ToLowerChar(c));
  }
  return out;
}

void TEdit::Changed() {
  Layout();
  NotifyParent(FHandle, EN_UPDATE);
  // The parent may destroy the edit while it handles EN_UPDATE. Nothing else is done in that case.
  if (!IsWindow(FHandle)) return;
  ScrollToCaret();
  NotifyParent(FHandle, EN_CHANGE);
}

// Replaces the selection; false when nothing could be inserted.
bool TEdit::ReplaceSel(std::string text, bool byUser, bool canUndo) {
  text = Convert(Utf8Sanitize(text));
  // A single-line edit keeps only the part of the text before the first break.
  if (!Multi()) {
    size_t brk = text.find_first_of("\r\n");
    if (brk != std::string::npos) text.resize(brk);
  } else {
    // Lone line feeds or returns become line breaks of the edit's own kind.
    std::string norm;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        norm += "\r\n";
        ++i;
      } else if (text[i] == '\r' || text[i] == '\n') {
        norm += "\r\n";
      } else {
        norm += text[i];
      }
    }
    text = std::move(norm);
  }
  size_t from = SelMin(), to = SelMax();
  bool cut = false;
  if (byUser) {
    // Room is the limit less the text that stays. With FLimit 10, 8 bytes of text and 3 of them
    // selected, kept is 5 and room is 5.
    size_t kept = FText.size() - (to - from);
    size_t room = kept >= FLimit ? 0 : FLimit - kept;
    if (text.size() > room) {
      size_t n = room;
      while (n > 0 && IsContinuation(text[n])) --n;
      if (n > 0 && text[n - 1] == '\r' && n < text.size() && text[n] == '\n') --n;
      text.resize(n);
      cut = true;
    }
    // Without ES_AUTOHSCROLL, the result is tried in place and measured. If it is wider than the
    // box, the whole insertion is dropped and EN_MAXTEXT is sent.
    if (!Multi() && !(Style() & ES_AUTOHSCROLL) && !text.empty()) {
      // Without horizontal scrolling the text must fit the box.
      std::string after = FText.substr(0, from) + text + FText.substr(to);
      std::swap(FText, after);
      TLine whole{0, FText.size(), FText.size()};
      HDC dc = MeasureDC();
      bool fits = XOf(dc, whole, FText.size()) <= FormatRect().Width();
      ReleaseMeasureDC(dc);
      std::swap(FText, after);
      if (!fits) {
        text.clear();
        cut = true;
      }
    }
  }
  if (cut) NotifyParent(FHandle, EN_MAXTEXT);
  // The parent may destroy the window while it handles EN_MAXTEXT.
  if (!IsWindow(FHandle)) return false;
  // Returns false when there is nothing to do, which makes Char beep.
  if (text.empty() && from == to) return false;
  if (canUndo) {
    // Typing at the caret with no selection, right after other typing, keeps the earlier snapshot.
    // Any other change saves the text and selection as they are before it.
    bool joins = byUser && FTyping && FUndo.Valid && from == to && from == FCaret;
    if (!joins) FUndo = TUndo{true, FText, FAnchor, FCaret};
  }
  FText.replace(from, to - from, text);
  FAnchor = FCaret = from + text.size();
  FModified = true;
  Changed();
  return true;
}

void TEdit::SetText(const char* text) {
  // Kept as given: lone line feeds break a multi-line edit's lines too, and
  // a single line shows its breaks as glyphs.
  FText = Convert(Utf8Sanitize(text ? text : ""));
  FAnchor = FCaret = 0;
  FScrollX = 0;
  FTopLine = 0;
  FModified = false;
  // New text also clears the undo step and the modified flag.
  FUndo = TUndo{};
  FTyping = false;
  Changed();
}

// Both ends are snapped first. Any change of the selection ends a run of typing, so the next key
// starts a new undo step.
void TEdit::SetSel(size_t anchor, size_t caret, bool scroll) {
  anchor = Snap(anchor);
  caret = Snap(caret);
  if (anchor == FAnchor && caret == FCaret) {
    if (scroll) ScrollToCaret();
    return;
  }
  FAnchor = anchor;
  FCaret = caret;
  FTyping = false;
  if (scroll) ScrollToCaret();
  else UpdateCaret();
  Redraw();
}

void TEdit::Undo() {
  if (!FUndo.Valid) return;
  // The undo step and the current state swap places.
  TUndo now{true, FText, FAnchor, FCaret};
  FText = FUndo.Text;
  FAnchor = Snap(FUndo.Anchor);
  FCaret = Snap(FUndo.Caret);
  FUndo = std::move(now);  // undoing again redoes
  FTyping = false;
  FModified = true;
  Changed();
}

void TEdit::Copy() {
  // Nothing is copied in password mode.
  if (SelMin() == SelMax() || Password()) return;
  std::u16string text = ToUtf16(FText.substr(SelMin(), SelMax() - SelMin()));
  if (!OpenClipboard(FHandle)) return;
  EmptyClipboard();
  // The size includes the terminating zero char16_t.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  if (mem) {
    if (void* p = GlobalLock(mem)) {
      std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
      GlobalUnlock(mem);
      // After SetClipboardData the memory is not freed here. It is freed only when locking fails.
      SetClipboardData(CF_UNICODETEXT, mem);
    } else {
      GlobalFree(mem);
    }
  }
  CloseClipboard();
}

void TEdit::Paste() {
  if (ReadOnly()) return;
  std::string text;
  if (!OpenClipboard(FHandle)) return;
  if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
    size_t bytes = GlobalSize(mem);
    if (const void* p = GlobalLock(mem)) {
      text = FromUtf16(static_cast<const char16_t*>(p), bytes / sizeof(char16_t));
      GlobalUnlock(mem);
    }
  }
  CloseClipboard();
  // A paste is always an undo step of its own.
  FTyping = false;
  ReplaceSel(text, true, true);
}

void TEdit::Cut() {
  if (ReadOnly() || Password() || SelMin() == SelMax()) return;
  Copy();
  Clear();
}

void TEdit::Clear() {
  if (ReadOnly() || SelMin() == SelMax()) return;
  FTyping = false;
  ReplaceSel("", true, true);
}

// --- Input -------------------------------------------------------------------------

void TEdit::KeyDown(WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) & 0x8000;
  bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
  size_t caret = FCaret;
  size_t line = FLines.empty() ? 0 : LineOf(caret);
  auto moveTo = [&](size_t pos) {
    // A plain Left or Right with a selection goes to the near end of the selection instead of
    // stepping from the caret.
    if (!shift && SelMin() != SelMax() && (vk == VK_LEFT || vk == VK_RIGHT) && !ctrl)
      pos = vk == VK_LEFT ? SelMin() : SelMax();  // an arrow collapses the selection
    // Shift keeps the anchor, so the move extends the selection.
    SetSel(shift ? FAnchor : pos, pos, true);
  };
  // Keeps the caret's pixel x and takes the nearest position on the target line. A page move also
  // scrolls the view by the same number of lines before the caret moves.
  auto vertical = [&](int lines) {
    if (!Multi() || FLines.empty()) return;
    HDC dc = MeasureDC();
    int x = XOf(dc, FLines[line], caret);
    int target = std::clamp(int(line) + lines, 0, int(FLines.size()) - 1);
    size_t pos = PosAtX(dc, FLines[size_t(target)], x);
    ReleaseMeasureDC(dc);
    if (lines < -1 || lines > 1) ScrollLines(target - int(line));
    moveTo(pos);
  };
  switch (vk) {
    case VK_LEFT:
      moveTo(ctrl ? WordLeft(caret) : PrevPos(caret));
      break;
    case VK_RIGHT:
      moveTo(ctrl ? WordRight(caret) : NextPos(caret));
      break;
    case VK_HOME:
      // Ctrl, or a single-line edit, goes to the start of the text. Otherwise Home goes to the
      // start of the shown line, which may be a wrap.
      moveTo(ctrl || !Multi() ? 0 : FLines[line].Start);
      break;
    case VK_END:
      moveTo(ctrl || !Multi() ? FText.size() : FLines[line].End);
      break;
    case VK_UP:
      vertical(-1);
      break;
    case VK_DOWN:
      vertical(1);
      break;
    case VK_PRIOR:
      vertical(-VisibleLines());
      break;
    case VK_NEXT:
      vertical(VisibleLines());
      break;
    case VK_DELETE:
      if (ReadOnly()) break;
      if (shift) {
        Cut();
        break;
      }
      if (SelMin() == SelMax()) {
        if (caret >= FText.size()) break;
        // With no selection, the anchor moves forward one character, or one word with Ctrl. That
        // range is then replaced with nothing.
        FAnchor = ctrl ? WordRight(caret) : NextPos(caret);
      }
      FTyping = false;
      ReplaceSel("", true, true);
      break;
    case VK_INSERT:
      if (ctrl) Copy();
      else if (shift) Paste();
      break;
    default:
      break;
  }
}

void TEdit::Char(char32_t c) {
  switch (c) {
    // Ctrl plus a letter arrives here as its control code, Ctrl+A as 1 up to Ctrl+Z as 0x1A.
    case 1:  // Ctrl+A
      SetSel(0, FText.size(), true);
      return;
    case 3:  // Ctrl+C
      Copy();
      return;
    case 0x16:  // Ctrl+V
      Paste();
      return;
    case 0x18:  // Ctrl+X
      Cut();
      return;
    case 0x1A:  // Ctrl+Z
      if (!ReadOnly()) Undo();
      return;
    default:
      break;
  }
  if (ReadOnly()) {
    // A read-only edit beeps for printable characters, Backspace, Enter and Tab, and ignores the
    // other control codes.
    if (c >= 0x20 || c == '\b' || c == '\r' || c == '\t') MessageBeep(0);
    return;
  }
  if (c == '\b') {
    if (SelMin() == SelMax()) {
      if (FCaret == 0) return;
      bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
      // With no selection, the anchor moves back one character, or one word with Ctrl.
      FAnchor = ctrl ? WordLeft(FCaret) : PrevPos(FCaret);
    }
    FTyping = false;
    ReplaceSel("", true, true);
    return;
  }
  if (c == '\r' || c == '\n') {
    // A single-line edit ignores Enter without a beep.
    if (!Multi()) return;
    ReplaceSel("\r\n", true, true);
    // FTyping is set after ReplaceSel, so the next typed character joins the same undo step.
    FTyping = true;
    return;
  }
  if (c == '\t' && !Multi()) return;
  // Every other control code is ignored.
  if (c < 0x20 && c != '\t') return;
  if ((Style() & ES_NUMBER) && !(c >= '0' && c <= '9')) {
    MessageBeep(0);
    return;
  }
  std::string s;
  AppendUtf8(s, c);
  // Beeps when the limit or the box width leaves no room. FTyping is set even then.
  if (!ReplaceSel(s, true, true)) MessageBeep(0);
  FTyping = true;
}

LRESULT TEdit::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = FHandle;
  switch (msg) {
    case WM_NCCREATE: {
      LRESULT r = DefWindowProc(h, msg, wParam, lParam);
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      Measure();
      // A combo box names itself as its edit's creation parameter, since a
      // subclassed one has a class name of its own.
      FInCombo = cs && cs->hwndParent && cs->lpCreateParams == cs->hwndParent;
      // A list view's label editor sends Enter and Esc to the list view.
      FInListView = cs && cs->hwndParent && GetClassName(cs->hwndParent) == WC_LISTVIEW;
      FText = Convert(Utf8Sanitize(cs && cs->lpszName ? cs->lpszName : ""));
      // An edit created with ES_PASSWORD always starts with '*'.
      if (Style() & ES_PASSWORD) FPasswordChar = '*';
      Layout();
      return r;
    }
    case WM_GETDLGCODE:
      // A multi-line edit also takes every key, so a dialog does not use Enter for its default
      // button.
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
             (Multi() ? LRESULT(DLGC_WANTALLKEYS) : 0);
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing is skipped.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      // The caret is hidden only when painting to the screen, not when drawing into a DC given in
      // wParam.
      bool hide = FFocused && GetCaretWindow() == h && !wParam;
      if (hide) HideCaret(h);
      PaintInto(h, wParam, [this](HDC dc) { Paint(dc); });
      if (hide) ShowCaret(h);
      return 0;
    }
    case WM_SETFONT:
      FFont = reinterpret_cast<HFONT>(wParam);
      Measure();
      Layout();
      if (FFocused) {
        // The caret is made again to match the new line height.
        CreateCaret(h, nullptr, 1, FLineHeight);
        ShowCaret(h);
      }
      ScrollToCaret();
      // The low word of lParam asks for a redraw.
      if (LOWORD(uint32_t(lParam))) Redraw();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FFont);
    case WM_SETTEXT:
      SetText(reinterpret_cast<const char*>(lParam));
      return TRUE;
    case WM_GETTEXTLENGTH:
      return LRESULT(FText.size());
    case WM_GETTEXT: {
      char* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) return 0;
      // The count is at most the buffer size less one and is cut back to a character boundary. For
      // "ab€" and a 4-byte buffer, n=3 lands inside '€' and drops to 2, so the result is "ab".
      size_t n = std::min(FText.size(), size_t(wParam) - 1);
      while (n > 0 && n < FText.size() && IsContinuation(FText[n])) --n;
      std::memcpy(out, FText.data(), n);
      out[n] = 0;
      return LRESULT(n);
    }
    case WM_SIZE:
    case WM_STYLECHANGED:
      Layout();
      ScrollToCaret();
      return 0;
    case WM_ENABLE:
      Redraw();
      return 0;
    case WM_SETFOCUS:
      FFocused = true;
      CreateCaret(h, nullptr, 1, FLineHeight);
      UpdateCaret();
      ShowCaret(h);
      Redraw();
      NotifyParent(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      FFocused = false;
      FMouseDown = false;
      if (GetCaretWindow() == h) DestroyCaret();
      Redraw();
      NotifyParent(h, EN_KILLFOCUS);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(uint32_t(lParam)) == HTCLIENT) {
        SetCursor(LoadCursor(nullptr, MAKEINTRESOURCE(IDC_IBEAM)));
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN: {
      // SetFocus runs focus handlers that may destroy the window.
      if (!FFocused) SetFocus(h);
      if (!IsWindow(h)) return 0;
      size_t pos = PosFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      bool shift = wParam & MK_SHIFT;
      SetSel(shift ? FAnchor : pos, pos, true);
      FMouseDown = true;
      // The capture keeps the drag selecting while the mouse is outside the window.
      SetCapture(h);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      size_t from = 0, to = 0;
      WordAt(PosFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), from, to);
      SetSel(from, to, true);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (FMouseDown)
        SetSel(FAnchor, PosFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
      return 0;
    case WM_LBUTTONUP:
      if (FMouseDown) {
        FMouseDown = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      FMouseDown = false;
      return 0;
    case WM_KEYDOWN:
      // The edit of a combo box hands these keys to its parent instead of acting on them.
      if (FInCombo && (wParam == VK_F4 || wParam == VK_UP || wParam == VK_DOWN ||
                       wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_RETURN ||
                       wParam == VK_ESCAPE)) {
        SendMessage(GetParent(h), msg, wParam, lParam);
        return 0;
      }
      if (FInListView && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        SendMessage(GetParent(h), msg, wParam, lParam);
        return 0;
      }
      KeyDown(wParam);
      return 0;
    case WM_SYSKEYDOWN:
      if (FInCombo && (wParam == VK_UP || wParam == VK_DOWN)) {
        SendMessage(GetParent(h), msg, wParam, lParam);
        return 0;
      }
      break;
    case WM_CHAR:
      Char(char32_t(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      if (FInCombo) return SendMessage(GetParent(h), msg, wParam, lParam);
      // Each wheel message scrolls kWheelLines lines in the wheel's direction, whatever the size
      // of the delta.
      ScrollLines(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -kWheelLines : kWheelLines);
      return 0;
    case WM_VSCROLL:
      switch (LOWORD(uint32_t(wParam))) {
        case SB_LINEUP: ScrollLines(-1); break;
        case SB_LINEDOWN: ScrollLines(1); break;
        case SB_PAGEUP: ScrollLines(-VisibleLines()); break;
        case SB_PAGEDOWN: ScrollLines(VisibleLines()); break;
        case SB_TOP: ScrollLines(-FTopLine); break;
        case SB_BOTTOM: ScrollLines(int(FLines.size())); break;
        case SB_THUMBTRACK:
        // The thumb position comes from the high word of wParam, so it is limited to 16 bits.
        case SB_THUMBPOSITION: ScrollLines(int(HIWORD(uint32_t(wParam))) - FTopLine); break;
        default: break;
      }
      return 0;
    case WM_HSCROLL: {
      int page = std::max(1, FormatRect().Width());
      switch (LOWORD(uint32_t(wParam))) {
        case SB_LINELEFT: ScrollBy(-FAveChar); break;
        case SB_LINERIGHT: ScrollBy(FAveChar); break;
        case SB_PAGELEFT: ScrollBy(-page); break;
        case SB_PAGERIGHT: ScrollBy(page); break;
        case SB_LEFT: ScrollBy(-FScrollX); break;
        // A huge step that ScrollBy clamps to the right end.
        case SB_RIGHT: ScrollBy(1 << 28); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollBy(int(HIWORD(uint32_t(wParam))) - FScrollX); break;
        default: break;
      }
      return 0;
    }
    case WM_CUT:
      Cut();
      return 0;
    case WM_COPY:
      Copy();
      return 0;
    case WM_PASTE:
      Paste();
      return 0;
    case WM_CLEAR:
      Clear();
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      // Returns FALSE when there is no step to undo.
      if (!FUndo.Valid) return FALSE;
      Undo();
      return TRUE;
    case EM_CANUNDO:
      return FUndo.Valid;
    case EM_EMPTYUNDOBUFFER:
      FUndo = TUndo{};
      FTyping = false;
      return 0;
    case EM_GETSEL: {
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(SelMin());
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(SelMax());
      // The return value packs both ends clipped to 0xFFFF. The pointers get the full 32-bit
      // values.
      return LRESULT(MAKELONG(WORD(std::min<size_t>(SelMin(), 0xFFFF)),
                              WORD(std::min<size_t>(SelMax(), 0xFFFF))));
    }
    case EM_SETSEL: {
      auto start = intptr_t(wParam), end = intptr_t(lParam);
      if (start == -1) {
        SetSel(FCaret, FCaret, true);  // no selection; the caret stays
        return 0;
      }
      // A negative start or end means the end of the text, so (0, -1) selects all.
      size_t a = start < 0 ? FText.size() : size_t(start);
      size_t b = end < 0 ? FText.size() : size_t(end);
      SetSel(a, b, true);
      return 0;
    }
    case EM_REPLACESEL:
      FTyping = false;
      // The change is not made as the user, so the limit and the box-width check do not apply.
      // wParam decides whether it can be undone.
      ReplaceSel(lParam ? reinterpret_cast<const char*>(lParam) : "", false, wParam != 0);
      return 0;
    case EM_LIMITTEXT:
      // 0 removes the limit.
      FLimit = wParam == 0 ? kEditNoLimit : size_t(wParam);
      return 0;
    case EM_GETLIMITTEXT:
      return LRESULT(FLimit);
    case EM_GETMODIFY:
      return FModified;
    case EM_SETMODIFY:
      FModified = wParam != 0;
      return 0;
    case EM_SETREADONLY: {
      LONG_PTR style = GetWindowLongPtr(h, GWL_STYLE);
      SetWindowLongPtr(h, GWL_STYLE, wParam ? (style | LONG_PTR(ES_READONLY))
                                            : (style & ~LONG_PTR(ES_READONLY)));
      Redraw();
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      FPasswordChar = char32_t(wParam);
      LONG_PTR style = GetWindowLongPtr(h, GWL_STYLE);
      SetWindowLongPtr(h, GWL_STYLE, wParam ? (style | LONG_PTR(ES_PASSWORD))
                                            : (style & ~LONG_PTR(ES_PASSWORD)));
      Layout();
      ScrollToCaret();
      return 0;
    }
    case EM_GETPASSWORDCHAR:
      return (Style() & ES_PASSWORD) ? LRESULT(FPasswordChar) : 0;
    case EM_SETMARGINS: {
      WORD left = LOWORD(uint32_t(lParam)), right = HIWORD(uint32_t(lParam));
      if (wParam == EC_USEFONTINFO) {
        // EC_USEFONTINFO sets both margins to half the average character width, and at least 1.
        FLeftMargin = FRightMargin = std::max(1, FAveChar / 2);
      } else {
        if (wParam & EC_LEFTMARGIN) FLeftMargin = left;
        if (wParam & EC_RIGHTMARGIN) FRightMargin = right;
      }
      // Setting margins drops any rectangle set by EM_SETRECT.
      FHasRect = false;
      Layout();
      ScrollToCaret();
      return 0;
    }
    case EM_GETMARGINS:
      return LRESULT(MAKELONG(WORD(FLeftMargin), WORD(FRightMargin)));
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (lParam) {
        FRect = *reinterpret_cast<const RECT*>(lParam);
        FHasRect = true;
      } else {
        FHasRect = false;
      }
      Layout();
      UpdateCaret();
      // EM_SETRECTNP does the same but does not redraw.
      if (msg == EM_SETRECT) Redraw();
      return 0;
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = FormatRect();
      return 0;
    case EM_SCROLLCARET:
      ScrollToCaret();
      return TRUE;
    case EM_GETLINECOUNT:
      return LRESULT(std::max<size_t>(1, FLines.size()));
    case EM_GETFIRSTVISIBLELINE:
      return Multi() ? FTopLine : 0;
    case EM_LINEINDEX: {
      auto line = intptr_t(wParam);
      if (line < 0) line = intptr_t(LineOf(FCaret));
      // A negative line means the caret's line. A line past the last one returns -1.
      return line < intptr_t(FLines.size()) ? LRESULT(FLines[size_t(line)].Start) : -1;
    }
    case EM_LINEFROMCHAR: {
      auto pos = intptr_t(wParam);
      return LRESULT(LineOf(pos < 0 ? FCaret : std::min(size_t(pos), FText.size())));
    }
    case EM_LINELENGTH: {
      auto pos = intptr_t(wParam);
      if (pos < 0) {
        // The characters of the selection's lines that are not selected.
        const TLine& first = FLines[LineOf(SelMin())];
        const TLine& last = FLines[LineOf(SelMax())];
        // For example, a selection from 3 to 12 over lines [0,5) and [7,15) gives 3 + (15-12) = 6.
        return LRESULT((SelMin() - first.Start) + (last.End - std::min(last.End, SelMax())));
      }
      const TLine& l = FLines[LineOf(std::min(size_t(pos), FText.size()))];
      return LRESULT(l.End - l.Start);
    }
    case EM_GETLINE: {
      auto line = size_t(wParam);
      char* out = reinterpret_cast<char*>(lParam);
      if (!out || line >= FLines.size()) return 0;
      WORD room;
      // On entry the buffer's first two bytes give its size. The copied line writes over them.
      std::memcpy(&room, out, sizeof room);
      const TLine& l = FLines[line];
      size_t n = std::min(size_t(room), l.End - l.Start);
      std::memcpy(out, FText.data() + l.Start, n);  // no terminating zero, as documented
      return LRESULT(n);
    }
    case EM_LINESCROLL:
      if (Multi()) ScrollLines(int(lParam));
      // wParam counts characters, turned into pixels by the average character width.
      ScrollBy(int(intptr_t(wParam)) * FAveChar);
      return TRUE;
    case EM_SCROLL: {
      int before = FTopLine;
      switch (wParam) {
        case SB_LINEUP: ScrollLines(-1); break;
        case SB_LINEDOWN: ScrollLines(1); break;
        case SB_PAGEUP: ScrollLines(-VisibleLines()); break;
        case SB_PAGEDOWN: ScrollLines(VisibleLines()); break;
        default: return 0;
      }
      // The low word holds the lines scrolled and the high word is 1.
      return LRESULT(MAKELONG(WORD(FTopLine - before), 1));
    }
    case EM_POSFROMCHAR: {
      size_t pos = Snap(size_t(wParam));
      if (FLines.empty()) return -1;
      size_t line = LineOf(pos);
      HDC dc = MeasureDC();
      int x = LineX(dc, FLines[line]) + XOf(dc, FLines[line], pos);
      ReleaseMeasureDC(dc);
      int y = FormatRect().Top + (int(line) - FTopLine) * FLineHeight;
      // x and y are packed as 16-bit words.
      return LRESULT(MAKELONG(WORD(x), WORD(y)));
    }
    case EM_CHARFROMPOS: {
      size_t pos = PosFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return LRESULT(MAKELONG(WORD(std::min<size_t>(pos, 0xFFFF)), WORD(LineOf(pos))));
    }
    case EM_FMTLINES:
      // Soft line breaks are never inserted into the text.
      return FALSE;
    default:
      break;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK, which selects a word.
void RegisterEditClass() { RegisterStateClass<TEdit>(WC_EDIT, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace plat::controls
