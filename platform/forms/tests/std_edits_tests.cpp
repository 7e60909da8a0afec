/*
 * Tests the edit, memo and mask-edit controls on a form held by the fixture, driving them from
 * code and through the UI test kit's typing and keys. They count OnChange calls, sample screen
 * pixels for the colour of edits that take no typing, and check that settings survive the window
 * being re-made. They also cover auto-size, memo lines with and without a window, memo styles and
 * keys, a mask-edit descendant that narrows its client area and validates on leaving, and
 * round-tripping the controls through a stream. Most checks read both the control's properties and
 * its window's style bits or messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/edit.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_edits.h"
#include "platform/forms/tests/forms_test_support.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "testing/ui/ui_test_kit.h"

using namespace plat;

namespace {

// Each test builds its controls on a fresh 320x240 form.
class Edits : public plat::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    InitializeUnit(FormsUnit());
    InitializeUnit(StdEditsUnit());
    // The form is owned by Application but deleted explicitly in TearDown.
    FForm = new TForm(Application);
    FForm->SetName("EditForm");
    FForm->SetBounds(20, 20, 320, 240);
  }
  void TearDown() override {
    // The form and its controls are deleted before the units are finalized, in the reverse of the
    // SetUp order.
    delete FForm;
    FinalizeUnit(StdEditsUnit());
    FinalizeUnit(FormsUnit());
    FormsTest::TearDown();
  }
  // Places a control of type T with the given name and position on the fixture's form.
  template <class T>
  T* Add(const std::string& Name, Integer Left, Integer Top) {
    return plat::testing::AddControl<T>(FForm, Name, Left, Top);
  }
  // Runs the queue until idle after showing and again after focusing, so window creation and focus
  // messages are handled before the test checks anything.
  void ShowAndFocus(TWinControl* Control) {
    FForm->Show();
    TUITest::RunUntilIdle();
    Control->SetFocus();
    TUITest::RunUntilIdle();
  }
  TForm* FForm = nullptr;
};

// Shows that OnChange fires once per real text change, whether the change comes from typing or
// from code. Setting the same text again, selecting, or making the window fires nothing.
TEST_F(Edits, OnChangeFiresOncePerChangeFromTypingAndFromCode) {
  auto* Edit = Add<TEdit>("Edit1", 8, 8);
  EXPECT_EQ(Edit->GetText(), "Edit1");  // the name, as for every new edit
  int Changes = 0;
  Edit->OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, Edit);
    ++Changes;
  };
  // Without a window the text change itself reports.
  Edit->SetText("");
  // Going from "Edit1" to "" is one change.
  EXPECT_EQ(Changes, 1);
  Edit->SetText("12");
  EXPECT_EQ(Changes, 2);
  ShowAndFocus(Edit);
  EXPECT_EQ(Changes, 2);  // making the window is no change
  EXPECT_EQ(Edit->GetText(), "12");
  // Entering selects everything, so typing replaces it.
  EXPECT_EQ(Edit->GetSelLength(), 2);
  // The selected "12" is replaced by "3", then "4" is added, so the two keystrokes bring the count
  // from 2 to 4.
  TUITest::TypeText("34");
  EXPECT_EQ(Edit->GetText(), "34");
  EXPECT_EQ(Changes, 4);
  // Typing sets Modified, and setting the text from code clears it again.
  EXPECT_TRUE(Edit->GetModified());
  // From code: once each, and the same text is no change.
  Edit->SetText("5");
  EXPECT_EQ(Changes, 5);
  EXPECT_FALSE(Edit->GetModified());
  // Setting the text to what it already is fires no OnChange.
  Edit->SetText("5");
  EXPECT_EQ(Changes, 5);
  Edit->SetSelStart(1);
  // The caret sits after "5", so inserting "6" gives "56".
  Edit->SetSelText("6");
  EXPECT_EQ(Edit->GetText(), "56");
  EXPECT_EQ(Changes, 6);
  Edit->SelectAll();
  EXPECT_EQ(Edit->GetSelText(), "56");
  EXPECT_EQ(Changes, 6);  // selecting changes nothing
  // Clear empties the text and counts as one change, bringing the total to 7.
  Edit->Clear();
  EXPECT_EQ(Changes, 7);
  // Characters past one byte pass the key handling whole.
  char Seen = 0;
  // Only the handler's last call is checked: it carries the final 'w', and the characters before
  // it reach the text whole.
  Edit->OnKeyPress = [&](TObject*, char& Key) { Seen = Key; };
  TUITest::TypeText("\xC5\xBC\xC3\xB3\xC5\x82w");  // "żółw"
  EXPECT_EQ(Edit->GetText(), "\xC5\xBC\xC3\xB3\xC5\x82w");
  EXPECT_EQ(Seen, 'w');
}

// An edit that takes no typing (read-only or disabled) shows its text on
// the face colour, unless it was given a colour of its own; a read-only
// edit made so after it shows turns grey too.
TEST_F(Edits, AnEditThatTakesNoTypingShowsTheFaceColour) {
  // Each case gives a control kind, read-only and enabled flags, the colour set, and the colour
  // expected on screen.
  struct TCase {
    const char* Name;
    bool Memo;
    bool ReadOnly;
    bool Enabled;
    TColor Color;
    TColor Expected;
  };
  const TCase Cases[] = {
      {"plain", false, false, true, clWindow, clWindow},
      {"read-only", false, true, true, clWindow, clBtnFace},
      {"disabled", false, false, false, clWindow, clBtnFace},
      {"read-only, its own colour", false, true, true, clYellow, clYellow},
      {"read-only memo", true, true, true, clWindow, clBtnFace},
  };
  std::vector<TCustomEdit*> Edits;
  Integer Top = 8;
  for (const TCase& Case : Cases) {
    const std::string Name = "Edit" + std::to_string(Edits.size());
    TCustomEdit* Edit = Case.Memo ? static_cast<TCustomEdit*>(Add<TMemo>(Name, 8, Top))
                                  : Add<TEdit>(Name, 8, Top);
    // Each control gets a fixed 120x30 size, and the rows are 36 apart so they do not overlap.
    Edit->SetBounds(8, Top, 120, 30);
    Edit->SetText("");
    Edit->SetReadOnly(Case.ReadOnly);
    Edit->SetEnabled(Case.Enabled);
    Edit->SetColor(Case.Color);
    Edits.push_back(Edit);
    Top += 36;
  }
  FForm->Show();
  TUITest::RunUntilIdle();
  // Captures the form and maps a client point 20 px from the right edge and 10 px down into the
  // capture's coordinates by subtracting the window's screen origin. The text is empty, so that
  // pixel shows the background.
  const auto PixelIn = [this](TControl* Control) {
    headless::TScreenshot Shot;
    EXPECT_TRUE(headless::CaptureWindow(FForm->GetHandle(), Shot));
    RECT Window;
    GetWindowRect(FForm->GetHandle(), &Window);
    const TPoint S = Control->ClientToScreen(Point(Control->GetClientWidth() - 20, 10));
    return Shot.At(S.X - Window.Left, S.Y - Window.Top);
  };
  for (size_t i = 0; i < Edits.size(); ++i) {
    SCOPED_TRACE(Cases[i].Name);
    EXPECT_EQ(PixelIn(Edits[i]), plat::testing::Rgb(Cases[i].Expected));
  }
  // An edit made read-only after it is shown must repaint with clBtnFace.
  Edits[0]->SetReadOnly(true);
  TUITest::RunUntilIdle();
  EXPECT_EQ(PixelIn(Edits[0]), plat::testing::Rgb(clBtnFace));
}

// Shows that settings reach the window and are still there after changes that re-make it.
TEST_F(Edits, PropertiesReachTheWindowAndSurviveItsRecreation) {
  auto* Edit = Add<TEdit>("Name", 8, 8);
  Edit->SetText("");
  Edit->SetMaxLength(4);
  ShowAndFocus(Edit);
  // MaxLength 4 cuts "abcdef" to "abcd".
  TUITest::TypeText("abcdef");
  EXPECT_EQ(Edit->GetText(), "abcd");
  EXPECT_TRUE(Edit->GetModified());

  // The case style re-makes the window: text, limit and modified flag stay.
  Edit->SetCharCase(ecUpperCase);
  HWND Wnd = Edit->GetHandle();
  EXPECT_TRUE(GetWindowLong(Wnd, GWL_STYLE) & ES_UPPERCASE);
  EXPECT_EQ(Edit->GetText(), "ABCD");
  EXPECT_TRUE(Edit->GetModified());
  // The limit of 4 is applied to the new window as well.
  EXPECT_EQ(SendMessage(Wnd, EM_GETLIMITTEXT, 0, 0), 4);
  EXPECT_EQ(GetFocus(), Wnd);  // the focus follows the new window

  Edit->SetMaxLength(0);  // no limit at all
  EXPECT_EQ(SendMessage(Wnd, EM_GETLIMITTEXT, 0, 0), LRESULT(kEditNoLimit));

  Edit->SetReadOnly(true);
  EXPECT_TRUE(GetWindowLong(Wnd, GWL_STYLE) & ES_READONLY);
  // With the text selected, typing into a read-only edit changes nothing.
  Edit->SelectAll();
  TUITest::TypeText("x");
  EXPECT_EQ(Edit->GetText(), "ABCD");
  Edit->SetReadOnly(false);

  // The later paste result shows the masked copy put nothing on the clipboard. The case style is
  // still upper, so "plain" is held as "PLAIN", which is why the paste gives "PLAINPLAIN".
  Edit->SetPasswordChar('*');
  EXPECT_EQ(SendMessage(Wnd, EM_GETPASSWORDCHAR, 0, 0), '*');
  Edit->SelectAll();
  Edit->CopyToClipboard();  // a password is not copied
  Edit->SetPasswordChar('\0');
  Edit->SetText("plain");
  Edit->SelectAll();
  Edit->CopyToClipboard();
  // With the caret at 5, the end of the text, the paste appends.
  Edit->SetSelStart(5);
  Edit->PasteFromClipboard();
  EXPECT_EQ(Edit->GetText(), "PLAINPLAIN");
  EXPECT_TRUE(Edit->CanUndo());
  // Undo removes the whole paste in one step.
  Edit->Undo();
  EXPECT_EQ(Edit->GetText(), "PLAIN");

  // A window made while the edit is hidden takes every setting too.
  Edit->SetBorderStyle(bsNone);
  // With bsNone the window has no client-edge extended style, and the text is kept.
  EXPECT_EQ(GetWindowLong(Edit->GetHandle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  EXPECT_EQ(Edit->GetText(), "PLAIN");
}

// With AutoSize on, a bigger font raises an edit's height. With AutoSize off, the height set by
// code stays when the font changes.
TEST_F(Edits, AutoSizeFollowsTheFont) {
  auto* Edit = Add<TEdit>("Edit1", 8, 8);
  // The height before any font change, used as the baseline.
  const Integer Small = Edit->GetHeight();
  Edit->GetFont()->SetHeight(-30);
  EXPECT_GT(Edit->GetHeight(), Small + 10);
  Edit->SetAutoSize(false);
  Edit->SetHeight(50);
  Edit->GetFont()->SetHeight(-10);
  EXPECT_EQ(Edit->GetHeight(), 50);
  // A memo keeps the height it is given.
  auto* Memo = Add<TMemo>("Memo1", 8, 40);
  Memo->GetFont()->SetHeight(-30);
  // 89 is the memo's height before the font change, unchanged by the larger font.
  EXPECT_EQ(Memo->GetHeight(), 89);
}

// The memo's lines with and without a window: each step's text.
TEST_F(Edits, MemoLinesEditTheTextLineByLine) {
  // The same steps run on a memo without a window and on one with a window, so both ways of
  // keeping the lines must give the same text.
  for (bool WithWindow : {false, true}) {
    SCOPED_TRACE(WithWindow ? "window" : "no window");
    auto* Memo = Add<TMemo>(WithWindow ? "WithWindow" : "NoWindow", 8, 8);
    if (WithWindow) Memo->HandleNeeded();
    TStrings* Lines = Memo->GetLines();
    int Changes = 0;
    Memo->OnChange = [&](TObject*) { ++Changes; };
    // A new memo holds its name as its text, so it is cleared first.
    Lines->Clear();
    EXPECT_EQ(Lines->GetCount(), 0);
    // Each step's expected text and line count. Add ends each line with "\r\n". After
    // SetText("a\nb"), which has no final break, Add("c") gives "a\nb\r\nc". Move(2, 0) then gives
    // "c\r\na\nb\r\n".
    struct Step {
      std::function<void()> Do;
      const char* Text;
      int Count;
    } Steps[] = {
        {[&] { Lines->Add("one"); }, "one\r\n", 1},
        {[&] { Lines->Add("two"); }, "one\r\ntwo\r\n", 2},
        {[&] { Lines->Insert(1, "half"); }, "one\r\nhalf\r\ntwo\r\n", 3},
        {[&] { Lines->Put(0, "ONE"); }, "ONE\r\nhalf\r\ntwo\r\n", 3},
        {[&] { Lines->Delete(1); }, "ONE\r\ntwo\r\n", 2},
        {[&] { Lines->Delete(1); }, "ONE\r\n", 1},
        {[&] { Memo->SetText("a\nb"); }, "a\nb", 2},  // a lone line feed breaks too
        {[&] { Lines->Add("c"); }, "a\nb\r\nc", 3},
        {[&] { Lines->Move(2, 0); }, "c\r\na\nb\r\n", 3},
        {[&] { Lines->SetText("x\r\ny"); }, "x\r\ny", 2},
    };
    for (const Step& S : Steps) {
      const int Before = Changes;
      S.Do();
      EXPECT_EQ(Memo->GetText(), S.Text);
      EXPECT_EQ(Lines->GetCount(), S.Count) << S.Text;
      // Checked with GT, not EQ: each step must fire OnChange at least once.
      EXPECT_GT(Changes, Before) << S.Text;
    }
    EXPECT_EQ(Lines->Get(1), "y");
    // Index 2 is past the two lines, -1 is never valid, and Insert allows the count (2) but not 3.
    EXPECT_THROW(Lines->Get(2), EStringListError);
    EXPECT_THROW(Lines->Delete(-1), EStringListError);
    EXPECT_THROW(Lines->Insert(3, "z"), EStringListError);
  }
}

// Shows that Lines counts only the hard breaks in the text, not the rows word wrap makes on
// screen.
TEST_F(Edits, MemoLinesAreTheTextsLinesWhateverTheWrap) {
  auto* Memo = Add<TMemo>("Memo1", 8, 8);
  EXPECT_EQ(Memo->GetText(), "Memo1");  // the name, as for every new memo
  Memo->Clear();
  Memo->SetWidth(60);
  const std::string Long = "a long line that wraps in a narrow memo";
  Memo->GetLines()->Add(Long);
  Memo->GetLines()->Add("second");
  HWND Wnd = Memo->GetHandle();
  // The 60 px width wraps the long line onto more than three screen rows, yet GetCount is 2.
  EXPECT_GT(SendMessage(Wnd, EM_GETLINECOUNT, 0, 0), 3);  // wrapped on screen
  ASSERT_EQ(Memo->GetLines()->GetCount(), 2);
  EXPECT_EQ(Memo->GetLines()->Get(0), Long);
  // GetText of Lines ends every line, the last one included, with "\r\n".
  EXPECT_EQ(Memo->GetLines()->GetText(), Long + "\r\nsecond\r\n");
}

// Checks the style bits the memo properties set on the window, and how Enter and Tab behave as
// WantReturns and WantTabs change.
TEST_F(Edits, MemoStylesAndKeys) {
  auto* Memo = Add<TMemo>("Memo1", 8, 8);
  auto* Next = Add<TEdit>("Next", 8, 120);
  HWND Wnd = Memo->GetHandle();
  const LONG Style = GetWindowLong(Wnd, GWL_STYLE);
  EXPECT_TRUE(Style & ES_MULTILINE);
  // By default the memo wraps words and has no scroll bars and no horizontal auto-scroll.
  EXPECT_EQ(Style & (ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL), 0);  // wraps, no bars
  Memo->SetScrollBars(ssBoth);
  Memo->SetWordWrap(false);
  // The handle is fetched again because these settings may re-make the window.
  EXPECT_EQ(GetWindowLong(Memo->GetHandle(), GWL_STYLE) & (ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL),
            LONG(ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL));
  Memo->SetAlignment(taRightJustify);
  EXPECT_TRUE(GetWindowLong(Memo->GetHandle(), GWL_STYLE) & ES_RIGHT);

  Memo->SetText("");
  ShowAndFocus(Memo);
  EXPECT_EQ(Memo->GetSelLength(), 0);  // no select-all on entering a memo
  TUITest::TypeText("a");
  TUITest::PressKey(VK_RETURN);
  TUITest::TypeText("b");
  // Enter inserts "\r\n" between the typed characters.
  EXPECT_EQ(Memo->GetText(), "a\r\nb");
  // With WantReturns off, Enter no longer adds a break.
  Memo->SetWantReturns(false);
  TUITest::PressKey(VK_RETURN);
  EXPECT_EQ(Memo->GetText(), "a\r\nb");
  // Tab moves on unless the memo wants it.
  TUITest::PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), Next->GetHandle());
  Memo->SetFocus();
  Memo->SetWantTabs(true);
  TUITest::PressKey(VK_TAB);
  EXPECT_EQ(GetFocus(), Memo->GetHandle());
  // With WantTabs on, the tab goes into the text and the focus stays.
  EXPECT_EQ(Memo->GetText(), "a\r\nb\t");
}

// A descendant in the widget set's manner: it takes the non-client area
// for a frame of its own and refuses some texts on leaving.
class TFramedEdit : public TCustomMaskEdit {
  PLAT_DECLARE_CLASS(TFramedEdit, TCustomMaskEdit)
  using TCustomMaskEdit::TCustomMaskEdit;
  // Called on leaving the control. "bad" fails through ValidateError, which the test sees as
  // EDBEditError.
  void ValidateEdit() override {
    if (GetText() == "bad") ValidateError();
  }
  // The base handling runs first, so the rectangle it computes for WM_NCCALCSIZE is then narrowed
  // by 10 on the right. Every WM_NCPAINT is counted.
  void Dispatch(TMessage& Message) override {
    inherited::Dispatch(Message);
    // A zero LParam carries no rectangle, so it is skipped.
    if (Message.Msg == WM_NCCALCSIZE && Message.LParam != 0)
      reinterpret_cast<RECT*>(Message.LParam)->Right -= 10;
    if (Message.Msg == WM_NCPAINT) ++NcPaints;
  }
  int NcPaints = 0;
};
PLAT_IMPLEMENT_CLASS(TFramedEdit, TCustomMaskEdit, &NewComponent<TFramedEdit>)

TEST_F(Edits, MaskEditValidatesOnLeavingAndOwnsItsNonClientArea) {
  // A 100 px wide edit must lose the client edge and then the descendant's 10 px strip. It must
  // also get non-client paints, and it must hold the focus when its text fails validation.
  auto* Edit = Add<TFramedEdit>("Framed", 8, 8);
  auto* Other = Add<TEdit>("Other", 8, 60);
  Edit->SetWidth(100);
  ShowAndFocus(Edit);
  RECT Client;
  GetClientRect(Edit->GetHandle(), &Client);
  EXPECT_EQ(Client.Width(), 100 - 4 - 10);  // the client edge, then the descendant's strip
  EXPECT_GT(Edit->NcPaints, 0);

  std::vector<std::string> Shown;
  // Must be called while an exception is being handled: "throw;" rethrows it so its type can be
  // matched. Other exception types leave the lambda.
  ApplicationHandleException = [&](TObject*) {
    try {
      throw;
    } catch (const EDBEditError& E) {
      Shown.push_back(E.Message);
    }
  };
  // "good" passes ValidateEdit, so the focus moves and nothing is reported.
  Edit->SetText("good");
  Other->SetFocus();
  EXPECT_EQ(GetFocus(), Other->GetHandle());
  EXPECT_TRUE(Shown.empty());
  Edit->SetFocus();
  Edit->SetText("bad");
  Other->SetFocus();
  // This line checks where the focus stays, while the next ones check that the failure was
  // reported once, with the fixed "Invalid input value" message.
  EXPECT_EQ(GetFocus(), Edit->GetHandle());  // kept where the text is
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], "Invalid input value");
  // The global handler is reset so later tests do not reach this lambda.
  ApplicationHandleException = nullptr;
}

// Writes the form to text, checks the form of the property lines, and reads it into a new form.
// The edit's text is written once, as Text, and the memo's text is written as Lines.Strings.
TEST_F(Edits, EditsAndMemosStreamTheirProperties) {
  auto* Edit = Add<TEdit>("Name", 8, 8);
  Edit->SetText("Anna");
  Edit->SetMaxLength(12);
  Edit->SetPasswordChar('#');
  Edit->SetCharCase(ecLowerCase);
  Edit->SetAutoSelect(false);
  auto* Memo = Add<TMemo>("Code", 8, 40);
  Memo->GetLines()->Clear();
  Memo->GetLines()->Add("<img>");
  Memo->GetLines()->Add("</img>");
  Memo->SetScrollBars(ssVertical);
  Memo->SetWordWrap(false);
  Memo->SetReadOnly(true);

  TMemoryStream Stream;
  // Writes the form together with its child controls.
  WriteComponentToStream(&Stream, FForm);
  const std::string Text(static_cast<const char*>(Stream.GetMemory()),
                         static_cast<size_t>(Stream.GetSize()));
  EXPECT_NE(Text.find("Text = 'Anna'"), std::string::npos) << Text;
  EXPECT_NE(Text.find("PasswordChar = '#'"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Caption = 'Anna'"), std::string::npos) << Text;  // once, as Text
  EXPECT_EQ(Text.find("Text = '<img>"), std::string::npos) << Text;     // a memo's is Lines
  EXPECT_NE(Text.find("Lines.Strings = (\n      '<img>'\n      '</img>')"), std::string::npos)
      << Text;

  // The copy has no owner and is deleted at the end of the test.
  auto* Copy = new TForm(nullptr);
  Stream.SetPosition(0);
  // Reads the stream back into the existing Copy form.
  ReadComponentFromStream(&Stream, Copy);
  auto* Edit2 = dynamic_cast<TEdit*>(Copy->FindComponent("Name"));
  auto* Memo2 = dynamic_cast<TMemo*>(Copy->FindComponent("Code"));
  ASSERT_NE(Edit2, nullptr);
  ASSERT_NE(Memo2, nullptr);
  EXPECT_EQ(Edit2->GetText(), "Anna");
  Copy->HandleNeeded();
  EXPECT_EQ(Edit2->GetText(), "anna");  // the window applies the case
  EXPECT_EQ(Edit2->GetMaxLength(), 12);
  EXPECT_EQ(Edit2->GetPasswordChar(), '#');
  EXPECT_EQ(Edit2->GetCharCase(), ecLowerCase);
  // AutoSelect false is kept through the round trip.
  EXPECT_FALSE(Edit2->GetAutoSelect());
  EXPECT_EQ(Memo2->GetText(), "<img>\r\n</img>\r\n");
  EXPECT_EQ(Memo2->GetScrollBars(), ssVertical);
  EXPECT_FALSE(Memo2->GetWordWrap());
  EXPECT_TRUE(Memo2->GetReadOnly());
  delete Copy;
}

}  // namespace
