// The edit control: editing by keys and mouse, limits and styles, the
// clipboard and undo, notifications, long texts, multi-line scrolling,
// subclassing and its drawing.
#include "platform/controls/edit.h"

#include <cstring>
#include <set>

#include "platform/controls/tests/controls_test_support.h"
#include "platform/rtl/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/nonclient.h"
#include "testing/golden.h"

namespace plat::testing {
namespace {

enum : int { kShift = 1, kCtrl = 2 };

// Presses the modifiers in the order Shift, Ctrl and releases them in reverse, so the key is
// pressed while both are held.
void Press(uint16_t vk, int mods = 0) {
  if (mods & kShift) headless::InjectKey(VK_SHIFT, true);
  if (mods & kCtrl) headless::InjectKey(VK_CONTROL, true);
  headless::InjectKeyPress(vk);
  if (mods & kCtrl) headless::InjectKey(VK_CONTROL, false);
  if (mods & kShift) headless::InjectKey(VK_SHIFT, false);
}

// Returns the selection's start and end as byte offsets, filled through EM_GETSEL's pointer
// arguments.
std::pair<DWORD, DWORD> Sel(HWND e) {
  DWORD a = 0, b = 0;
  SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return {a, b};
}

class Edits : public ControlsTest {
 protected:
  // Each edit has id 7 and is focused and pumped before the log is cleared. Because of that, its
  // EN_SETFOCUS never counts in a test.
  HWND MakeEdit(const char* text, DWORD style = ES_AUTOHSCROLL, TRect r = Bounds(10, 10, 200, 22)) {
    HWND e = CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, text, WS_CHILD | WS_VISIBLE | style, r.Left,
                            r.Top, r.Width(), r.Height(), FParent,
                            reinterpret_cast<HMENU>(intptr_t(7)), nullptr, nullptr);
    SetFocus(e);
    Pump();
    ParentLog().Notes.clear();
    return e;
  }
};

TEST_F(Edits, EditingByKeys) {
  struct Case {
    const char* Name;
    const char* Start;
    DWORD Style;
    std::function<void(HWND)> Act;
    const char* Text;
    std::pair<DWORD, DWORD> Sel;
  };
  auto type = [](const char* s) { return [s](HWND) { headless::InjectText(s); }; };
  // Each case gets a fresh edit. Its expected selection is a pair of byte offsets.
  const Case cases[] = {
      {"typing", "", ES_AUTOHSCROLL, type("hello"), "hello", {5, 5}},
      {"backspace", "hello", ES_AUTOHSCROLL,
       [](HWND e) {
         SendMessage(e, EM_SETSEL, 5, 5);
         Press(VK_BACK);
         Press(VK_BACK);
       },
       "hel", {3, 3}},
      {"home and delete", "hello", ES_AUTOHSCROLL,
       [](HWND) {
         Press(VK_END);
         Press(VK_HOME);
         Press(VK_DELETE);
       },
       "ello", {0, 0}},
      {"shift selection replaced by typing", "hello", ES_AUTOHSCROLL,
       [](HWND) {
         Press(VK_END);
         Press(VK_LEFT, kShift);
         Press(VK_LEFT, kShift);
         headless::InjectText("X");
       },
       "helX", {4, 4}},
      {"ctrl arrows by words", "one two  three", ES_AUTOHSCROLL,
       [](HWND) {
         // From the end (14), Ctrl+Left lands on "three" at 9. Ctrl+Shift+Left then extends back
         // to "two" at 4, and the selection reports as {4,9}.
         Press(VK_END);
         Press(VK_LEFT, kCtrl);
         Press(VK_LEFT, kCtrl | kShift);
       },
       "one two  three", {4, 9}},
      {"ctrl right", "one two", ES_AUTOHSCROLL, [](HWND) { Press(VK_RIGHT, kCtrl); }, "one two",
       {4, 4}},
      {"multi-byte characters are one step", "a\xC3\xA9\xE2\x82\xAC" "b", ES_AUTOHSCROLL,
       [](HWND) {
         // The text is "a", a two-byte character, a three-byte character and "b", 7 bytes in all.
         // End puts the caret at 7. Left goes to 6, then to 3. Backspace removes the two-byte
         // character, leaving the caret at 1.
         Press(VK_END);
         Press(VK_LEFT);
         Press(VK_LEFT);
         Press(VK_BACK);
       },
       "a\xE2\x82\xAC" "b", {1, 1}},
      {"limit", "", ES_AUTOHSCROLL,
       [](HWND e) {
         SendMessage(e, EM_LIMITTEXT, 3, 0);
         headless::InjectText("abcdef");
       },
       "abc", {3, 3}},
      {"limit keeps characters whole", "", ES_AUTOHSCROLL,
       [](HWND e) {
         // "a" plus one three-byte character fills the 4-byte limit; the next three-byte character
         // would pass it, so it is dropped whole.
         SendMessage(e, EM_LIMITTEXT, 4, 0);
         headless::InjectText("a\xE2\x82\xAC\xE2\x82\xAC");
       },
       "a\xE2\x82\xAC", {4, 4}},
      {"read-only refuses typing", "fixed", ES_AUTOHSCROLL | ES_READONLY,
       [](HWND) {
         // Typing and Delete change nothing, but Shift+End still selects 0 to 5.
         headless::InjectText("zz");
         Press(VK_DELETE);
         Press(VK_END, kShift);
       },
       "fixed", {0, 5}},
      {"upper case", "", ES_AUTOHSCROLL | ES_UPPERCASE, type("Ab\xC3\xA9"), "AB\xC3\x89", {4, 4}},
      {"lower case", "", ES_AUTOHSCROLL | ES_LOWERCASE, type("AbC"), "abc", {3, 3}},
      {"numbers only", "", ES_AUTOHSCROLL | ES_NUMBER, type("1a2"), "12", {2, 2}},
      {"no autoscroll stops at the width", "", 0, type("wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"),
       nullptr, {0, 0}},
      {"multi-line enter and up", "", ES_MULTILINE,
       [](HWND) {
         headless::InjectText("ab");
         Press(VK_RETURN);
         headless::InjectText("cd");
         Press(VK_UP);
         headless::InjectText("X");
       },
       "abX\r\ncd", {3, 3}},
      {"multi-line break is one step", "ab\r\ncd", ES_MULTILINE,
       [](HWND) {
         // Down then Home puts the caret at 4. Left crosses the whole CRLF to 2, and Shift+Right
         // selects both bytes, giving {2,4}.
         Press(VK_DOWN);
         Press(VK_HOME);
         Press(VK_LEFT);
         Press(VK_RIGHT, kShift);
       },
       "ab\r\ncd", {2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND e = MakeEdit(c.Start, c.Style, Bounds(10, 10, 200, c.Style & ES_MULTILINE ? 80 : 22));
    c.Act(e);
    Pump();
    if (c.Text) {
      EXPECT_EQ(GetWindowText(e), c.Text);
      EXPECT_EQ(Sel(e), c.Sel);
    } else {
      // The text stopped where the box ends.
      size_t n = GetWindowText(e).size();
      // Typing stopped early: more than 10 of the 43 characters fit, but not all. EN_MAXTEXT
      // reported the refusal.
      EXPECT_GT(n, 10u);
      EXPECT_LT(n, 43u);
      EXPECT_GE(ParentLog().Count(EN_MAXTEXT, 7), 1u);
    }
    DestroyWindow(e);
    // Moves the clock on between cases so no case's input is paired with the last one's.
    AdvanceTestClock(1000);
  }
}

TEST_F(Edits, MouseSelection) {
  HWND e = MakeEdit("alpha beta gamma");
  // EM_POSFROMCHAR packs x in the low word and y in the high word. Adding 4 to y moves the click
  // down into the line.
  LRESULT p = SendMessage(e, EM_POSFROMCHAR, 7, 0);
  int x = LOWORD(uint32_t(p)), y = HIWORD(uint32_t(p)) + 4;
  // Double-click selects the word.
  ClickAt(e, x, y);
  // Two clicks with no time between them make a double-click. Character 7 is inside "beta", which
  // spans 6 to 10.
  ClickAt(e, x, y);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD(6), DWORD(10)));
  // Keeps the drag's button-down from counting as a third click.
  AdvanceTestClock(1000);
  // Drag from the start of "alpha" into "gamma".
  LRESULT q = SendMessage(e, EM_POSFROMCHAR, 13, 0);
  POINT a = ScreenOf(e, LOWORD(uint32_t(SendMessage(e, EM_POSFROMCHAR, 0, 0))), y);
  POINT b = ScreenOf(e, LOWORD(uint32_t(q)), y);
  headless::InjectMouseMove(a.X, a.Y);
  headless::InjectButton(0, true);
  headless::InjectMouseMove(b.X, b.Y);
  headless::InjectButton(0, false);
  Pump();
  EXPECT_EQ(Sel(e), std::make_pair(DWORD(0), DWORD(13)));
  EXPECT_EQ(GetCapture(), nullptr);
  // Shift-click extends from the anchor.
  AdvanceTestClock(1000);
  headless::InjectKey(VK_SHIFT, true);
  // Shift-click at character 7 keeps the drag's anchor at 0, giving {0,7}.
  ClickAt(e, x, y);
  headless::InjectKey(VK_SHIFT, false);
  Pump();
  EXPECT_EQ(Sel(e), std::make_pair(DWORD(0), DWORD(7)));
}

// Reads CF_UNICODETEXT and keeps ASCII units, replacing any other with '?'. It returns an empty
// string if the clipboard cannot be opened.
std::string ClipboardText() {
  std::string out;
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
    auto* p = static_cast<const char16_t*>(GlobalLock(mem));
    for (; p && *p; ++p) out += char(*p < 0x80 ? *p : '?');
    GlobalUnlock(mem);
  }
  CloseClipboard();
  return out;
}

TEST_F(Edits, ClipboardAndUndo) {
  HWND e = MakeEdit("copy me");
  Press('A', kCtrl);
  Press('C', kCtrl);
  Pump();
  EXPECT_EQ(ClipboardText(), "copy me");
  Press(VK_END);
  Press('V', kCtrl);
  Pump();
  EXPECT_EQ(GetWindowText(e), "copy mecopy me");
  EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
  Press('Z', kCtrl);
  Pump();
  EXPECT_EQ(GetWindowText(e), "copy me");
  // A second undo restores the pasted text.
  SendMessage(e, WM_UNDO, 0, 0);  // undoing the undo redoes
  EXPECT_EQ(GetWindowText(e), "copy mecopy me");

  // Typing a word is one undo step.
  SendMessage(e, EM_SETSEL, 0, 0);
  headless::InjectText("new ");
  Pump();
  EXPECT_EQ(GetWindowText(e), "new copy mecopy me");
  SendMessage(e, EM_UNDO, 0, 0);
  EXPECT_EQ(GetWindowText(e), "copy mecopy me");

  // Cut, then paste and clear through the messages.
  SendMessage(e, EM_SETSEL, 0, 5);
  SendMessage(e, WM_CUT, 0, 0);
  EXPECT_EQ(GetWindowText(e), "mecopy me");
  EXPECT_EQ(ClipboardText(), "copy ");
  // Pasting at 2 in "mecopy me" gives "me" + "copy " + "copy me".
  SendMessage(e, EM_SETSEL, 2, 2);
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(GetWindowText(e), "mecopy copy me");
  // Clearing deletes "me" without touching the clipboard.
  SendMessage(e, EM_SETSEL, 0, 2);
  SendMessage(e, WM_CLEAR, 0, 0);
  EXPECT_EQ(GetWindowText(e), "copy copy me");

  // Read-only and password edits keep their text and secret.
  SendMessage(e, EM_SETREADONLY, TRUE, 0);
  SendMessage(e, WM_PASTE, 0, 0);
  SendMessage(e, WM_CUT, 0, 0);
  EXPECT_EQ(GetWindowText(e), "copy copy me");
  HWND pw = MakeEdit("secret", ES_AUTOHSCROLL | ES_PASSWORD);
  // EM_GETPASSWORDCHAR returns '*' here.
  EXPECT_EQ(SendMessage(pw, EM_GETPASSWORDCHAR, 0, 0), '*');
  SendMessage(pw, EM_SETSEL, 0, -1);
  SendMessage(pw, WM_COPY, 0, 0);
  // The clipboard still holds the earlier "copy ", so copying from a password edit placed nothing
  // there.
  EXPECT_EQ(ClipboardText(), "copy ");
  EXPECT_EQ(GetWindowText(pw), "secret");
  // A text set from code cannot be undone.
  SetWindowText(e, "fresh");
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
}

TEST_F(Edits, Notifications) {
  HWND e = MakeEdit("");
  struct Step {
    const char* Name;
    std::function<void()> Act;
    size_t Changes;
    bool Modified;
  };
  // EN_UPDATE and EN_CHANGE are expected in equal numbers. Text set from code notifies but leaves
  // the modified flag clear; typing two characters gives two changes. EM_REPLACESEL sets the flag.
  // Setting the same text twice still counts two changes.
  const Step steps[] = {
      {"WM_SETTEXT", [&] { SetWindowText(e, "from code"); }, 1, false},
      {"EM_SETSEL", [&] { SendMessage(e, EM_SETSEL, 0, 4); }, 0, false},
      {"typing", [&] { headless::InjectText("ab"); Pump(); }, 2, true},
      {"EM_SETMODIFY", [&] { SendMessage(e, EM_SETMODIFY, FALSE, 0); }, 0, false},
      {"EM_REPLACESEL", [&] { SendMessage(e, EM_REPLACESEL, TRUE, LPARAM("zz")); }, 1, true},
      {"setting the same text", [&] { SetWindowText(e, "zz"); SetWindowText(e, "zz"); }, 2, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    ParentLog().Notes.clear();
    s.Act();
    EXPECT_EQ(ParentLog().Count(EN_CHANGE, 7), s.Changes);
    EXPECT_EQ(ParentLog().Count(EN_UPDATE, 7), s.Changes);
    EXPECT_EQ(SendMessage(e, EM_GETMODIFY, 0, 0) != 0, s.Modified);
  }
  ParentLog().Notes.clear();
  SetFocus(FParent);
  // Moving focus to the parent and back gives exactly one EN_KILLFOCUS and one EN_SETFOCUS.
  SetFocus(e);
  EXPECT_EQ(ParentLog().Count(EN_KILLFOCUS, 7), 1u);
  EXPECT_EQ(ParentLog().Count(EN_SETFOCUS, 7), 1u);
}

TEST_F(Edits, LongUtf8Texts) {
  std::string text;
  // Each group of three characters is 6 bytes. With 40000 characters the last one (i = 39999, i %
  // 3 == 0) is a three-byte character, so the text is 13333 × 6 + 3 = 80001 bytes.
  for (int i = 0; i < 40000; ++i) text += (i % 3 == 0) ? "\xE2\x82\xAC" : (i % 3 == 1) ? "a" : "\xC3\xA9";
  HWND e = MakeEdit("", ES_AUTOHSCROLL);
  SetWindowText(e, text.c_str());
  EXPECT_EQ(GetWindowTextLength(e), int(text.size()));
  EXPECT_EQ(GetWindowText(e), text);
  // A short buffer gets whole characters only.
  char small[6];
  // A 6-byte buffer leaves room for 5 bytes. The three-byte character plus "a" take 4, and the
  // next two-byte character would need 6, so it is left out whole.
  EXPECT_EQ(GetWindowText(e, small, sizeof small), 4);
  EXPECT_STREQ(small, "\xE2\x82\xAC" "a");
  // The end is reachable and the caret scrolls there.
  Press(VK_END);
  Pump();
  EXPECT_EQ(Sel(e), std::make_pair(DWORD(text.size()), DWORD(text.size())));
  LRESULT p = SendMessage(e, EM_POSFROMCHAR, WPARAM(text.size()), 0);
  RECT r;
  GetClientRect(e, &r);
  // After End the caret's x, read as signed, lies inside the client area, so the view scrolled to
  // the end of the text.
  EXPECT_LT(int(int16_t(LOWORD(uint32_t(p)))), r.Right);
  // Ill-formed bytes are kept as replacement characters, never cut.
  SetWindowText(e, "ab\xFF\xC3");
  // Each ill-formed byte becomes one three-byte replacement sequence, so two bytes turn into six.
  EXPECT_EQ(GetWindowText(e), "ab\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(Edits, MultiLineScrollRanges) {
  std::string lines;
  for (int i = 0; i < 20; ++i) lines += "line " + std::to_string(i) + "\r\n";
  lines += "a very long last line that does not fit into the box at all";
  // Without ES_AUTOHSCROLL a multi-line edit wraps the long last line. The second edit keeps its
  // 21 lines and scrolls sideways instead.
  HWND wrap = MakeEdit(lines.c_str(), ES_MULTILINE | WS_VSCROLL, Bounds(10, 10, 150, 80));
  HWND nowrap = MakeEdit(lines.c_str(), ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL,
                         Bounds(10, 100, 150, 80));
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  int wrapLines = int(SendMessage(wrap, EM_GETLINECOUNT, 0, 0));
  EXPECT_GT(wrapLines, 21);  // the long line wraps
  ASSERT_TRUE(GetScrollInfo(wrap, SB_VERT, &si));
  EXPECT_EQ(si.nMax, wrapLines - 1);
  RECT rc;
  SendMessage(wrap, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rc));
  // The page is the number of whole 11-pixel lines of the built-in font that fit in the formatting
  // rectangle.
  EXPECT_EQ(int(si.nPage), rc.Height() / 11);  // lines of the built-in font
  EXPECT_EQ(SendMessage(nowrap, EM_GETLINECOUNT, 0, 0), 21);
  ASSERT_TRUE(GetScrollInfo(nowrap, SB_HORZ, &si));
  EXPECT_GT(si.nMax, 150);
  // Scrolling moves the first visible line; the end of the text shows it all.
  SendMessage(wrap, WM_VSCROLL, SB_PAGEDOWN, 0);
  // One page down makes the first visible line the first line of the second page.
  EXPECT_EQ(SendMessage(wrap, EM_GETFIRSTVISIBLELINE, 0, 0), LRESULT(si.nPage ? rc.Height() / 11 : 0));
  SetFocus(nowrap);
  Press(VK_END, kCtrl);
  Pump();
  SendMessage(nowrap, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rc));
  // Ctrl+End scrolls so the last of the 21 lines sits at the bottom. Horizontal scrolling has
  // moved toward the long line's end.
  EXPECT_EQ(SendMessage(nowrap, EM_GETFIRSTVISIBLELINE, 0, 0), 21 - rc.Height() / 11);
  ASSERT_TRUE(GetScrollInfo(nowrap, SB_HORZ, &si));
  EXPECT_GT(si.nPos, 0);
  // Select all and copy.
  Press('A', kCtrl);
  Press('C', kCtrl);
  Pump();
  // Copying everything gives back the whole text, CRLFs included.
  EXPECT_EQ(ClipboardText(), lines);
}

TEST_F(Edits, WordWrapBreaksAtSpacesAndInsideLongWords) {
  HWND e = MakeEdit("", ES_MULTILINE, Bounds(10, 10, 200, 80));
  RECT r{0, 0, 60, 66};  // ten characters of the built-in font
  SendMessage(e, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  struct Case {
    const char* Text;
    std::vector<int> Starts;
  };
  const Case cases[] = {
      {"aaa bbb ccc ddd", {0, 8}},
      {"abcdefghijklmnop", {0, 10}},
      {"one\r\ntwo three four", {0, 5, 15}},
      {"spaces          hang", {0, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    SetWindowText(e, c.Text);
    std::vector<int> starts;
    int lines = int(SendMessage(e, EM_GETLINECOUNT, 0, 0));
    for (int i = 0; i < lines; ++i) starts.push_back(int(SendMessage(e, EM_LINEINDEX, WPARAM(i), 0)));
    EXPECT_EQ(starts, c.Starts);
  }
  // A long paragraph wraps in one pass.
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "word ";
  SetWindowText(e, big.c_str());
  // Each "word " is 5 characters, so two fit in a line, and 20000 words make 10000 lines.
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 10000);
}

TEST_F(Edits, AlignmentPlacesTheText) {
  struct Case {
    DWORD Style;
    int X;  // of the first character, in the formatting rectangle
  };
  RECT r;
  // "abcd" is 4 × 6 = 24 pixels in a 100-pixel rectangle. Centred, it starts at (100 − 24) / 2 =
  // 38; right-aligned, at 75.
  const Case cases[] = {{ES_LEFT, 0}, {ES_CENTER, (100 - 24) / 2}, {ES_RIGHT, 100 - 24 - 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Style);
    HWND e = MakeEdit("abcd", c.Style, Bounds(10, 10, 120, 22));
    RECT fr{5, 2, 105, 20};
    SendMessage(e, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&fr));
    SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r, fr);
    // Positions are in client coordinates, so the rectangle's left edge of 5 is added.
    EXPECT_EQ(LOWORD(uint32_t(SendMessage(e, EM_POSFROMCHAR, 0, 0))), 5 + c.X);
    DestroyWindow(e);
  }
}

TEST_F(Edits, SubclassSeesKeysFirst) {
  HWND e = MakeEdit("abc");
  // Static so the capture-less lambda, converted by unary + into a WNDPROC, can chain to the
  // edit's procedure.
  static WNDPROC previous;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_CHAR && w == 'x') return LRESULT(0);  // swallowed
        if (m == WM_KEYDOWN && w == VK_HOME) w = VK_END;  // changed
        return CallWindowProc(previous, h, m, w, l);
      })));
  SendMessage(e, EM_SETSEL, 1, 1);
  // The subclass turns Home into End, moving the caret from 1 to 3. It swallows 'x', so only "y"
  // is appended, giving "abcy".
  Press(VK_HOME);
  headless::InjectText("xy");
  Pump();
  EXPECT_EQ(GetWindowText(e), "abcy");
}

TEST_F(Edits, CaretFollowsTypedText) {
  HWND e = MakeEdit("");
  // The caret's pixels: what differs between the edit with and without it.
  auto caretColumns = [e] {
    headless::TScreenshot with, without;
    EXPECT_TRUE(headless::CaptureWindow(e, with));
    HideCaret(e);
    EXPECT_TRUE(headless::CaptureWindow(e, without));
    ShowCaret(e);
    std::set<int> columns;
    for (int y = 0; y < with.Height; ++y)
      for (int x = 0; x < with.Width; ++x)
        if (with.At(x, y) != without.At(x, y)) {
          EXPECT_EQ(with.At(x, y), without.At(x, y) ^ 0xFFFFFFu);
          columns.insert(x);
        }
    return columns;
  };
  POINT origin{0, 0};
  MapWindowPoints(e, nullptr, &origin, 1);
  RECT wr;
  GetWindowRect(e, &wr);
  // The client area's offset from the window's left edge, which is where the client-edge border
  // ends. Window captures count from the window edge, so this offset is added to client positions.
  int edge = origin.X - wr.Left;
  for (const char* typed : {"", "ab", "cde"}) {
    headless::InjectText(typed);
    Pump();
    WPARAM end = WPARAM(GetWindowTextLength(e));
    int x = LOWORD(uint32_t(SendMessage(e, EM_POSFROMCHAR, end, 0)));
    // The caret is one column wide and sits at the end of the text, starting with the empty text.
    EXPECT_EQ(caretColumns(), std::set<int>{edge + x}) << "after typing \"" << typed << "\"";
  }
}

TEST_F(Edits, DrawingMarginsSelectionAndReadOnly) {
  MoveWindow(FParent, 100, 100, 220, 110, TRUE);
  HWND plain = MakeEdit("Margins", ES_AUTOHSCROLL, Bounds(8, 8, 200, 20));
  HWND wide = MakeEdit("Margins", ES_AUTOHSCROLL, Bounds(8, 32, 200, 20));
  SendMessage(wide, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(20, 0));
  // A 20-pixel left margin moves the first character 19 pixels further right than the default
  // does.
  EXPECT_EQ(LOWORD(uint32_t(SendMessage(wide, EM_POSFROMCHAR, 0, 0))) -
                LOWORD(uint32_t(SendMessage(plain, EM_POSFROMCHAR, 0, 0))),
            19);
  HWND sel = MakeEdit("Selected part", ES_AUTOHSCROLL, Bounds(8, 56, 200, 20));
  SendMessage(sel, EM_SETSEL, 0, 8);
  HWND ro = MakeEdit("Read-only", ES_AUTOHSCROLL | ES_READONLY, Bounds(8, 80, 200, 20));
  (void)ro;
  // The selection is drawn while the edit has focus.
  SetFocus(sel);
  UpdateWindow(FParent);
  Pump();
  EXPECT_TRUE(ztest::MatchesGolden(FParent, "golden/edits.png"));
}

}  // namespace
}  // namespace plat::testing
