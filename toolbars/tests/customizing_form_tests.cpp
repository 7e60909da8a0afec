// The customising dialog and the name dialog, driven through the UI test
// kit: opening disables every manager's form and closing enables them again,
// the toolbar list (selection, toggling, New, Rename, Delete, the buttons'
// states for bars of the form's description), the commands of a category,
// the options following the manager's style, and the name dialog's captions
// and its refusal of a duplicate toolbar name.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/msgbox.h"
#include "platform/forms/buttons.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_edits.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/modules.h"
#include "platform/user/user.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_customizing_form.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_name_dialog.h"
#include "toolbars/bar_registry.h"
#include "toolbars/tests/menu_support.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// --- The name dialog -----------------------------------------------------------------------------

class NameDialogTest : public TMenuFixture {
 protected:
  // Adds a bar to the fixture's manager under Caption, giving the name dialog existing toolbar
  // names to compare a typed name against.
  TcbBar* AddBar(const std::string& Caption) {
    TcbBar* Bar = FManager->GetBars()->Add();
    Bar->SetCaption(Caption);
    return Bar;
  }
};

// Each case pairs the kind (toolbar or category) and the mode with the caption and label the
// dialog must show after Prepare; the client size is expected to be 266 by 87 in every case.
TEST_F(NameDialogTest, CaptionsAndLabelsFollowTheKindAndMode) {
  const struct {
    bool IsCategory;
    Integer Mode;
    const char* Caption;
    const char* Label;
  } Cases[] = {
      {false, 0, "Custom ", "&Toolbar name:"},       {false, 1, "Rename Toolbar", "&Toolbar name:"},
      {true, 0, "Add Category", "&Category name:"},   {true, 1, "Insert Category", "&Category name:"},
      {true, 2, "Rename Category", "&Category name:"},
  };
  for (const auto& c : Cases) {
    // A fresh dialog with no owner for each case, freed by the unique_ptr when the iteration ends.
    std::unique_ptr<TcbBarNameEd> Dialog(TCustomForm::Create<TcbBarNameEd>(nullptr));
    // Arguments: the starting text, whether a category is named, the mode, the bar being renamed
    // (none here) and the manager whose names are checked.
    Dialog->Prepare("Name", c.IsCategory, c.Mode, nullptr, FManager);
    // Streaming the mode labels a failing expectation with its case.
    EXPECT_EQ(Dialog->GetCaption(), c.Caption) << c.Mode;
    EXPECT_EQ(Dialog->GetNameLabel()->GetCaption(), c.Label) << c.Mode;
    EXPECT_EQ(Dialog->GetNameEdit()->GetText(), "Name");
    EXPECT_EQ(Dialog->GetClientWidth(), 266);
    EXPECT_EQ(Dialog->GetClientHeight(), 87);
  }
}

// Bars "Mine" and "Other" exist. Renaming Mine to its own caption passes, to "Other" is refused,
// to "other" passes (so the comparison is case-sensitive), and a new toolbar (no bar) named "Mine"
// is refused.
TEST_F(NameDialogTest, ADuplicateToolbarNameKeepsTheDialogOpen) {
  TcbBar* Mine = AddBar("Mine");
  AddBar("Other");
  const struct {
    const char* Name;
    TcbBar* Bar;
    std::string Typed;
    bool Refused;
  } Cases[] = {
      {"own caption", Mine, "Mine", false},
      {"another bar's", Mine, "Other", true},
      {"differs in case", Mine, "other", false},
      {"new toolbar, taken", nullptr, "Mine", true},
  };
  for (const auto& c : Cases) {
    // The close query of a dialog confirmed with the text.
    std::unique_ptr<TcbBarNameEd> Dialog(TCustomForm::Create<TcbBarNameEd>(nullptr));
    // A toolbar dialog in mode 1, renaming c.Bar, or naming a new toolbar when c.Bar is null.
    Dialog->Prepare("start", false, 1, c.Bar, FManager);
    Dialog->GetNameEdit()->SetText(c.Typed);
    // The modal result is set to mrOk before CloseQuery, so the query judges a confirmed dialog.
    Dialog->SetModalResult(mrOk);
    std::string Seen;
    // Only a refused name should raise the warning box; it is answered with IDOK in advance and
    // its text captured. Otherwise Seen stays empty, which the next check also verifies.
    if (c.Refused)
      TUITest::AnswerNextMessageBox(IDOK, [&](const std::string&, const std::string& Text) { Seen = Text; });
    // A refused name makes CloseQuery return false, so the dialog stays open.
    EXPECT_EQ(Dialog->CloseQuery(), !c.Refused) << c.Name;
    EXPECT_EQ(Seen, c.Refused ? "A toolbar named '" + c.Typed + "' already exists. Type another name." : "")
        << c.Name;
    // A refused name would keep the modal dialog open, so only the accepted cases go on to the
    // modal run.
    if (c.Refused) continue;
    // Shown modally, OK gives the text back.
    TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
      static_cast<TcbBarNameEd*>(Form)->GetNameEdit()->SetText(c.Typed);
      TUITest::Click(static_cast<TcbBarNameEd*>(Form)->GetOKButton());
    });
    std::string Name = "start";
    // ShowNameDialog returns true after OK and writes the typed text back into Name, replacing
    // "start".
    EXPECT_TRUE(ShowNameDialog(Name, false, 1, c.Bar, FManager)) << c.Name;
    EXPECT_EQ(Name, c.Typed) << c.Name;
  }
}

// The golden picture, the OK button tracking the text, and Cancel leaving the caller's string
// untouched.
TEST_F(NameDialogTest, EmptyTextCannotBeConfirmedAndCancelKeepsTheName) {
  TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
    auto* Dialog = dynamic_cast<TcbBarNameEd*>(Form);
    // The selection shows only while the dialog is active, which follows
    // earlier tests: the picture is taken without one.
    Dialog->GetNameEdit()->SetSelStart(0);
    Dialog->GetNameEdit()->SetSelLength(0);
    // Pending painting is processed before the window is captured.
    TUITest::RunUntilIdle();
    EXPECT_TRUE(ztest::MatchesGolden(Dialog->GetHandle(), "golden/name_dialog.png"));
    EXPECT_TRUE(Dialog->GetOKButton()->GetEnabled());
    // OK is enabled exactly while the edit holds text: disabled for "", enabled again for "x".
    Dialog->GetNameEdit()->SetText("");
    EXPECT_FALSE(Dialog->GetOKButton()->GetEnabled());
    Dialog->GetNameEdit()->SetText("x");
    EXPECT_TRUE(Dialog->GetOKButton()->GetEnabled());
    // Cancelling ends the modal loop without confirming.
    Dialog->SetModalResult(mrCancel);
  });
  std::string Name = "Kept";
  // After Cancel, ShowNameDialog returns false and leaves Name as "Kept".
  EXPECT_FALSE(ShowNameDialog(Name, false, 0, nullptr, FManager));
  EXPECT_EQ(Name, "Kept");
}

// --- The customising dialog ----------------------------------------------------------------------

class CustomizingFormTest : public TMenuFixture {
 protected:
  // Replaces the message-beep sink with one that counts into FBeeps, keeping the previous sink so
  // TearDown can restore it.
  void SetUp() override {
    TMenuFixture::SetUp();
    FSavedSink = SetMessageBeepSink([this](UINT) { ++FBeeps; });
  }
  void TearDown() override {
    // A test that left customising on has its dialog closed here, and the queue is drained before
    // the beep sink is restored and the base fixture tears down.
    if (FManager->GetCustomizing()) FManager->SetCustomizing(false);
    TUITest::RunUntilIdle();
    SetMessageBeepSink(FSavedSink);
    TMenuFixture::TearDown();
  }
  // Builds a visible bar docked at the top on Row, alone on its row, holding one link per command
  // name. Idling afterwards lets the layout settle before the test inspects it.
  TcbBar* Docked(const std::string& Caption, Integer Row, const std::vector<std::string>& Commands) {
    TcbBar* Bar = FManager->GetBars()->Add();
    Bar->SetCaption(Caption);
    for (const std::string& Command : Commands) AddCommand(Bar->GetItemLinks(), Command);
    Bar->SetDockingStyle(dsTop);
    Bar->SetRow(Row);
    Bar->SetOneOnRow(true);
    Bar->SetVisible(true);
    TUITest::RunUntilIdle();
    return Bar;
  }
  // Turns customising on and idles so the dialog exists. It returns the fixture's customizing
  // form, or null if there is none or it is not a TcbBarCustomizingForm.
  TcbBarCustomizingForm* Open() {
    FManager->SetCustomizing(true);
    TUITest::RunUntilIdle();
    return dynamic_cast<TcbBarCustomizingForm*>(CustomizingForm());
  }
  template <class T>
  static T* PartOf(TcbBarCustomizingForm* Form, const char* Name) {
    // Looks up a named part of the dialog; the result is null when the part is missing or of
    // another type.
    return dynamic_cast<T*>(Form->Part(Name));
  }
  static std::vector<std::string> Rows(TListBox* List) {
    std::vector<std::string> Result;
    // Copies the list's item strings in display order.
    for (Integer i = 0; i < List->GetItems()->GetCount(); ++i) Result.push_back(List->GetItems()->Get(i));
    return Result;
  }
  // A press in the check column of Row.
  static void ClickCheck(TCheckListBox* List, Integer Row) {
    // The press lands half a row height in from the row's left edge and at its vertical middle.
    // For example, a row from Top 36 to Bottom 54 gives x = Left + 9 and y = 45.
    const TRect R = List->ItemRect(Row);
    TUITest::ClickAt(List, R.Left + R.Height() / 2, (R.Top + R.Bottom) / 2);
  }
  // Number of beeps heard through the sink installed in SetUp.
  Integer FBeeps = 0;
  // The sink that was in place before SetUp, put back in TearDown.
  TBeepSink FSavedSink;
};

TEST_F(CustomizingFormTest, OpeningDisablesEveryManagersFormAndClosingEnablesThem) {
  Docked("One", 0, {"A"});
  auto* Second = MakeForm("Form2");
  Second->SetBounds(500, 40, 200, 150);
  Second->Show();
  // Form2 gets a manager of its own, so it is disabled too; Form3 has none and stays enabled.
  new TcbBarManager(Second);
  auto* Plain = MakeForm("Form3");
  Plain->Show();
  TcbBarCustomizingForm* Form = Open();
  ASSERT_NE(Form, nullptr);
  EXPECT_FALSE(IsWindowEnabled(FForm->GetHandle()));
  EXPECT_FALSE(IsWindowEnabled(Second->GetHandle()));
  EXPECT_TRUE(IsWindowEnabled(Plain->GetHandle()));
  // The customising dialog's client area is expected to be 366 by 310.
  EXPECT_EQ(Form->GetClientWidth(), 366);
  EXPECT_EQ(Form->GetClientHeight(), 310);
  // A second call opens nothing more, and Customize... offered meanwhile is
  // disabled.
  FManager->SetCustomizing(true);
  // The repeated SetCustomizing(true) leaves the same dialog in place.
  EXPECT_EQ(CustomizingForm(), Form);
  auto* Popup = MakeSubItem("Popup", {});
  // The toolbars popup ends with the Customize... item, which is checked through the last link.
  FManager->BuildToolbarsPopup(Popup->GetItemLinks());
  TcbBarItem* Customize = Popup->GetItemLinks()->GetItem(Popup->GetItemLinks()->GetCount() - 1)->GetItem();
  EXPECT_EQ(Customize->GetCaption(), "&Customize...");
  EXPECT_FALSE(Customize->GetEnabled());
  // The Close button ends customising.
  TUITest::Click(PartOf<TButton>(Form, "BClose"));
  TUITest::RunUntilIdle();
  EXPECT_EQ(CustomizingForm(), nullptr);
  EXPECT_FALSE(FManager->GetCustomizing());
  EXPECT_TRUE(IsWindowEnabled(FForm->GetHandle()));
  EXPECT_TRUE(IsWindowEnabled(Second->GetHandle()));
  // Ending customising from code closes it too.
  Open();
  // Turning customising off closes the dialog and re-enables the form without waiting for the
  // queue to idle.
  FManager->SetCustomizing(false);
  EXPECT_EQ(CustomizingForm(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(FForm->GetHandle()));
}

// Closing the dialog frees it, and its destructor ends customising: a
// failure of the program's handler there goes to the application's handler
// instead of ending the program.
TEST_F(CustomizingFormTest, AHandlerFailingAsTheDialogGoesReachesTheApplication) {
  Docked("One", 0, {"A"});
  std::vector<std::string> Errors;
  // The application's handler is swapped for one that records messages, then restored once the
  // dialog has gone.
  const TExceptionEvent Saved = Application->OnException;
  Application->OnException = [&](TObject*, Exception* E) { Errors.push_back(E->Message); };
  // The hide handler throws while the dialog is closing.
  FManager->OnHideCustomizingForm = [](TObject*) { throw Exception("hiding failed"); };
  TcbBarCustomizingForm* Form = Open();
  ASSERT_NE(Form, nullptr);
  TUITest::Click(PartOf<TButton>(Form, "BClose"));
  TUITest::RunUntilIdle();
  Application->OnException = Saved;
  FManager->OnHideCustomizingForm = nullptr;
  // Exactly one failure reached the application's handler, and customising still ended with the
  // form enabled.
  EXPECT_EQ(Errors, std::vector<std::string>{"hiding failed"});
  EXPECT_EQ(CustomizingForm(), nullptr);
  EXPECT_FALSE(FManager->GetCustomizing());
  EXPECT_TRUE(IsWindowEnabled(FForm->GetHandle()));
}

// The program's OnShowCustomizingForm frees the form the manager is on: no
// dialog opens, nothing that went is touched, every window is enabled
// again and the other managers customise as before.
TEST_F(CustomizingFormTest, AnOnShowCustomizingFormThatFreesTheManagersFormOpensNothing) {
  TForm* Other = MakeForm("Other");
  Other->SetBounds(500, 40, 300, 200);
  Other->Show();
  auto* Manager = new TcbBarManager(Other);
  bool Freed = false;
  // The handler sets Freed, calls ForgetForm on Other and then deletes Other, the form that
  // Manager was created on.
  Manager->OnShowCustomizingForm = [&, Other](TObject*) {
    Freed = true;
    ForgetForm(Other);
    delete Other;
  };
  // After this call the test touches neither Manager nor Other, only the fixture's own manager and
  // form.
  Manager->SetCustomizing(true);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(Freed);
  EXPECT_EQ(CustomizingForm(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(FForm->GetHandle()));
  // The fixture's manager can still open its dialog afterwards.
  EXPECT_NE(Open(), nullptr);
  FManager->SetCustomizing(false);
}

TEST_F(CustomizingFormTest, TheToolbarListSelectsTogglesAndManagesBars) {
  // Three bars on rows 0, 1 and 2: "Off" is hidden and "Menu" is the main menu.
  TcbBar* Hidden = Docked("Off", 0, {"A"});
  Hidden->SetVisible(false);
  Docked("One", 1, {"B"});
  TcbBar* Menu = Docked("Menu", 2, {"C"});
  Menu->SetIsMainMenu(true);
  TUITest::RunUntilIdle();
  TcbBarCustomizingForm* Form = Open();
  ASSERT_NE(Form, nullptr);
  TCheckListBox* List = Form->GetToolbarList();
  // The list shows the bars in the order they were added, and row 1 ("One") is the one selected.
  EXPECT_EQ(Rows(List), (std::vector<std::string>{"Off", "One", "Menu"}));
  EXPECT_EQ(List->GetItemIndex(), 1);
  EXPECT_TRUE(PartOf<TButton>(Form, "BToolbarRename")->GetEnabled());
  EXPECT_TRUE(PartOf<TButton>(Form, "BToolbarDelete")->GetEnabled());
  // Reset is disabled for the selected bar, while Rename and Delete are enabled.
  EXPECT_FALSE(PartOf<TButton>(Form, "BToolbarReset")->GetEnabled());
  EXPECT_TRUE(ztest::MatchesGolden(Form->GetHandle(), "golden/customize_toolbars.png"));
  // The check column shows or hides a bar; the main menu only beeps.
  ClickCheck(List, 0);
  EXPECT_TRUE(Hidden->GetVisible());
  ClickCheck(List, 0);
  EXPECT_FALSE(Hidden->GetVisible());
  // The main menu's row keeps the bar visible, and the click only costs one beep.
  ClickCheck(List, 2);
  EXPECT_TRUE(Menu->GetVisible());
  EXPECT_EQ(FBeeps, 1);

  // New: "Custom 1" floating beside the dialog, listed and selected.
  std::string Offered;
  // Answers the name dialog that New opens: records the offered name and confirms it.
  TUITest::AnswerNextModalForm([&](TCustomForm* Dialog) {
    Offered = static_cast<TcbBarNameEd*>(Dialog)->GetNameEdit()->GetText();
    Dialog->SetModalResult(mrOk);
  });
  TUITest::Click(PartOf<TButton>(Form, "BToolbarAdd"));
  TUITest::RunUntilIdle();
  EXPECT_EQ(Offered, "Custom 1");
  TcbBar* Custom = FManager->BarByCaption("Custom 1");
  ASSERT_NE(Custom, nullptr);
  EXPECT_TRUE(Custom->GetVisible());
  // dsNone: the new bar floats instead of docking.
  EXPECT_EQ(Custom->GetDockingStyle(), dsNone);
  EXPECT_EQ(Rows(List).back(), "Custom 1");
  // The new bar is appended after the three existing rows, at index 3, and selected.
  EXPECT_EQ(List->GetItemIndex(), 3);

  // Rename the new bar.
  TUITest::AnswerNextModalForm([&](TCustomForm* Dialog) {
    static_cast<TcbBarNameEd*>(Dialog)->GetNameEdit()->SetText("Mine");
    Dialog->SetModalResult(mrOk);
  });
  TUITest::Click(PartOf<TButton>(Form, "BToolbarRename"));
  TUITest::RunUntilIdle();
  EXPECT_EQ(Custom->GetCaption(), "Mine");
  EXPECT_EQ(Rows(List).back(), "Mine");

  // Delete asks with the caption as an argument; the new last row is
  // selected.
  std::string Asked;
  // The confirmation box is answered with IDOK and its text captured for the check below.
  TUITest::AnswerNextMessageBox(IDOK, [&](const std::string&, const std::string& Text) { Asked = Text; });
  const Integer BarsBefore = FManager->GetBars()->GetCount();
  TUITest::Click(PartOf<TButton>(Form, "BToolbarDelete"));
  TUITest::RunUntilIdle();
  EXPECT_EQ(Asked, "Are you sure you want to delete the 'Mine' toolbar?");
  EXPECT_EQ(FManager->GetBars()->GetCount(), BarsBefore - 1);
  EXPECT_EQ(Rows(List), (std::vector<std::string>{"Off", "One", "Menu"}));
  // Deleting the last row, index 3, moves the selection to the new last row, index 2.
  EXPECT_EQ(List->GetItemIndex(), 2);
}

TEST_F(CustomizingFormTest, CommandsOfACategoryAndTheirDescription) {
  // The category list shows "Default" before the added categories, so category 1 is "File" and 2
  // is "Edit". Open and Save therefore appear under File, and Cut under Edit.
  FManager->GetCategories()->Add("File");
  FManager->GetCategories()->Add("Edit");
  for (const char* Caption : {"Open", "Save", "Cut"}) {
    // The buttons are created with the fixture's form as owner, so they count as the manager's
    // commands.
    auto* Button = new TcbBarButton(FForm);
    Button->SetCaption(Caption);
    Button->SetCategory(std::string(Caption) == "Cut" ? 2 : 1);
    Button->SetDescription(std::string("Does ") + Caption);
  }
  TcbBarCustomizingForm* Form = Open();
  ASSERT_NE(Form, nullptr);
  // Page 1 of the page control holds the categories and commands.
  PartOf<TPageControl>(Form, "PageControl")->SetActivePageIndex(1);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Rows(Form->GetCategoryList()), (std::vector<std::string>{"Default", "File", "Edit"}));
  EXPECT_EQ(Form->GetCategoryList()->GetItemIndex(), 0);
  // A click 3 pixels below the top of row 1 selects "File".
  TUITest::ClickAt(Form->GetCategoryList(), 10, Form->GetCategoryList()->ItemRect(1).Top + 3);
  EXPECT_EQ(Rows(Form->GetCommandList()), (std::vector<std::string>{"Open", "Save"}));
  TCommandsListBox* Commands = Form->GetCommandList();
  const TRect Second = Commands->ItemRect(1);
  // A click 30 pixels into the second row selects "Save" and shows its description.
  TUITest::ClickAt(Commands, Second.Left + 30, (Second.Top + Second.Bottom) / 2);
  EXPECT_EQ(Commands->GetItemIndex(), 1);
  EXPECT_EQ(PartOf<TLabel>(Form, "LDescription")->GetCaption(), "Does Save");
  EXPECT_TRUE(ztest::MatchesGolden(Form->GetHandle(), "golden/customize_commands.png"));
  TUITest::ClickAt(Form->GetCategoryList(), 10, Form->GetCategoryList()->ItemRect(2).Top + 3);
  EXPECT_EQ(Rows(Form->GetCommandList()), (std::vector<std::string>{"Cut"}));
  // After switching to "Edit" the list holds only Cut and the description is empty.
  EXPECT_EQ(PartOf<TLabel>(Form, "LDescription")->GetCaption(), "");
}

TEST_F(CustomizingFormTest, ACommandDraggedFromTheListLandsOnAToolbar) {
  TcbBar* One = Docked("One", 0, {"A"});
  FManager->GetCategories()->Add("File");
  auto* Command = new TcbBarButton(FForm);
  Command->SetCaption("Open");
  Command->SetCategory(1);
  TcbBarCustomizingForm* Form = Open();
  ASSERT_NE(Form, nullptr);
  PartOf<TPageControl>(Form, "PageControl")->SetActivePageIndex(1);
  TUITest::ClickAt(Form->GetCategoryList(), 10, Form->GetCategoryList()->ItemRect(1).Top + 3);
  TCommandsListBox* Commands = Form->GetCommandList();
  ASSERT_EQ(Rows(Commands), (std::vector<std::string>{"Open"}));
  const TRect Row = Commands->ItemRect(0);
  // The drag starts 30 pixels into the "Open" row, converted to screen coordinates so it can be
  // injected as real input.
  const TPoint From = Commands->ClientToScreen(TPoint{Row.Left + 30, (Row.Top + Row.Bottom) / 2});
  TcbBarItemLink* A = One->GetItemLinks()->GetItem(0);
  const TRect R = A->GetItemRect();
  // The target is 2 pixels inside the left edge of item A, so the dropped command lands before A,
  // at index 0.
  const TPoint To = A->BarControl()->ClientToScreen(TPoint{R.Left + 2, (R.Top + R.Bottom) / 2});
  // The press and a move past the drag distance reach the list; once the
  // drag holds the mouse on the dialog, the move onto the bar and the
  // release reach the dialog (the manager's form under it is disabled).
  headless::InjectMouseMove(From.X, From.Y);
  headless::InjectButton(0, true);
  // The second move is 12 pixels to the right of the press.
  headless::InjectMouseMove(From.X + 12, From.Y);
  const TPoint OverBar = Form->ScreenToClient(To);
  // WM_MOUSEMOVE and WM_LBUTTONUP carry client coordinates, so the target point is converted to
  // the dialog's client area before posting.
  PostMessage(Form->GetHandle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(OverBar.X, OverBar.Y));
  PostMessage(Form->GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(OverBar.X, OverBar.Y));
  TUITest::RunUntilIdle();
  // Releasing the injected button afterwards leaves the headless input with no button held.
  headless::InjectButton(0, false);
  TUITest::RunUntilIdle();
  ASSERT_EQ(One->GetItemLinks()->GetCount(), 2);
  EXPECT_EQ(One->GetItemLinks()->GetItem(0)->GetItem(), Command);
  // The drop leaves the customising dialog open.
  EXPECT_EQ(CustomizingForm(), Form);
}

// The help button shows the manager's glyph when the manager asks for it,
// and follows both while the dialog is open.
TEST_F(CustomizingFormTest, TheHelpButtonShowsTheManagersGlyph) {
  // A glyph of one colour; its bottom-left pixel, the transparent colour,
  // is another.
  auto Paint = [](TBitmap& B, TColor Colour) {
    // A 12 by 12 glyph in Colour.
    ztest::MakeBitmap24(B, 12, 12, Colour);
    // Pixel (0, 11) is the bottom-left corner.
    ztest::SetPixel24(B, 0, 11, clFuchsia);
  };
  // How many pixels of the button show Colour.
  auto Shown = [](TBitBtn* Button, TColor Colour) {
    ztest::TPicturePixels Shot;
    EXPECT_TRUE(headless::CaptureWindow(Button->GetHandle(), Shot));
    // TColor keeps red in its low byte, so the channels are repacked as 0xRRGGBB to compare with
    // the captured pixels. For example, TColor(0x0000FF) gives R = 0xFF and Rgb = 0xFF0000.
    const uint32_t Rgb = (uint32_t(GetRValue(Colour)) << 16) | (uint32_t(GetGValue(Colour)) << 8) | GetBValue(Colour);
    // Counts the pixels that match exactly.
    return std::count(Shot.Pixels.begin(), Shot.Pixels.end(), Rgb);
  };
  TBitmap Red, Green;
  Paint(Red, TColor(0x0000FF));
  Paint(Green, TColor(0x00C000));
  FManager->SetHelpButtonGlyph(&Red);
  FManager->SetShowHelpButton(true);
  TcbBarCustomizingForm* Form = Open();
  ASSERT_NE(Form, nullptr);
  auto* Help = PartOf<TBitBtn>(Form, "BHelp");
  ASSERT_NE(Help, nullptr);
  EXPECT_TRUE(Help->GetVisible());
  TUITest::RunUntilIdle();
  // More than 100 of the glyph's 143 opaque pixels showing red means the manager's glyph is drawn
  // on the button.
  EXPECT_GT(Shown(Help, TColor(0x0000FF)), 100);
  FManager->SetHelpButtonGlyph(&Green);
  TUITest::RunUntilIdle();
  // After the glyph is swapped, no red pixel remains and green ones appear, so the open dialog's
  // button follows the manager.
  EXPECT_EQ(Shown(Help, TColor(0x0000FF)), 0);
  EXPECT_GT(Shown(Help, TColor(0x00C000)), 100);
  FManager->SetShowHelpButton(false);
  // Hiding takes effect on the open dialog without idling.
  EXPECT_FALSE(Help->GetVisible());
}

TEST_F(CustomizingFormTest, OptionsFollowTheManagerAndItsStyle) {
  FManager->SetStyle(bmsEnhanced);
  TcbBarCustomizingForm* Form = Open();
  ASSERT_NE(Form, nullptr);
  // Page 2 holds the options, where the enhanced style shows the enhanced panel and hides the
  // standard one.
  PartOf<TPageControl>(Form, "PageControl")->SetActivePageIndex(2);
  TUITest::RunUntilIdle();
  auto* Standard = PartOf<TPanel>(Form, "StandardOptionsPanel");
  auto* Enhanced = PartOf<TPanel>(Form, "EnhancedOptionsPanel");
  EXPECT_FALSE(Standard->GetVisible());
  EXPECT_TRUE(Enhanced->GetVisible());
  EXPECT_TRUE(ztest::MatchesGolden(Form->GetHandle(), "golden/customize_options.png"));
  auto* Recent = PartOf<TCheckBox>(Form, "CBMenusShowRecentItemsFirst");
  auto* Delay = PartOf<TCheckBox>(Form, "CBShowFullMenusAfterDelay");
  EXPECT_TRUE(Delay->GetEnabled());
  // Recent was on before, and the click clears it in the manager; the delay option's enabled state
  // follows it.
  TUITest::Click(Recent);
  EXPECT_FALSE(FManager->GetMenusShowRecentItemsFirst());
  EXPECT_FALSE(Delay->GetEnabled());
  // Clicking CBLargeIcons turns large icons on in the manager.
  TUITest::Click(PartOf<TCheckBox>(Form, "CBLargeIcons"));
  EXPECT_TRUE(FManager->GetLargeIcons());
  const struct {
    TcbBarManagerStyle Style;
    bool StandardShown;
    TColor ListColor;
  } Cases[] = {{bmsStandard, true, clBtnFace}, {bmsFlat, false, clWindow}, {bmsEnhanced, false, clBtnFace}};
  for (const auto& c : Cases) {
    FManager->SetStyle(c.Style);
    // Brings the open dialog in line with the manager's new style before the checks.
    RefreshCustomizingForm();
    EXPECT_EQ(Standard->GetVisible(), c.StandardShown) << int(c.Style);
    EXPECT_EQ(Enhanced->GetVisible(), !c.StandardShown) << int(c.Style);
    EXPECT_EQ(Form->GetCommandList()->GetColor(), c.ListColor) << int(c.Style);
  }
}

// Bars of the form's own description: predefined, so neither renamed nor
// deleted; reset where the manager can.
class CustomizingEditorFormTest : public TToolbarLayoutFixture {};

TEST_F(CustomizingEditorFormTest, PredefinedBarsAreNeitherRenamedNorDeleted) {
  TEditorBarsForm* Editor = MakeEditorForm();
  TcbBarManager* Manager = GetBarManagerByForm(Editor);
  Manager->SetCustomizing(true);
  TUITest::RunUntilIdle();
  auto* Form = dynamic_cast<TcbBarCustomizingForm*>(CustomizingForm());
  ASSERT_NE(Form, nullptr);
  TCheckListBox* List = Form->GetToolbarList();
  // Each row is selected and the list's click handler called directly, which updates the buttons
  // for that bar.
  for (Integer Row = 0; Row < List->GetItems()->GetCount(); ++Row) {
    List->SetItemIndex(Row);
    Form->ToolbarListClick(nullptr);
    EXPECT_FALSE(dynamic_cast<TButton*>(Form->Part("BToolbarRename"))->GetEnabled()) << Row;
    EXPECT_FALSE(dynamic_cast<TButton*>(Form->Part("BToolbarDelete"))->GetEnabled()) << Row;
    // Reset is enabled exactly when the row's bar can reset.
    EXPECT_EQ(dynamic_cast<TButton*>(Form->Part("BToolbarReset"))->GetEnabled(), List->BarAt(Row)->CanReset())
        << Row;
  }
  Manager->SetCustomizing(false);
  TUITest::RunUntilIdle();
}

TEST_F(CustomizingEditorFormTest, ResetRebuildsAChangedBarFromTheFormsDescription) {
  TEditorBarsForm* Editor = MakeEditorForm();
  TcbBarManager* Manager = GetBarManagerByForm(Editor);
  TcbBar* Bar = Manager->BarByCaption("Toolbar");
  ASSERT_NE(Bar, nullptr);
  const Integer Links = Bar->GetItemLinks()->GetCount();
  // At least two links are needed, so that deleting one still leaves a changed bar with links.
  ASSERT_GT(Links, 1);
  // Allowing reset makes CanReset true, which the Reset button needs.
  Bar->SetAllowReset(true);
  ASSERT_TRUE(Bar->CanReset());
  Manager->SetCustomizing(true);
  TUITest::RunUntilIdle();
  auto* Form = dynamic_cast<TcbBarCustomizingForm*>(CustomizingForm());
  ASSERT_NE(Form, nullptr);
  auto* Reset = dynamic_cast<TButton*>(Form->Part("BToolbarReset"));
  ASSERT_TRUE(Reset->GetVisible());
  // Removing the first link makes the bar differ from the form's description.
  delete Bar->GetItemLinks()->GetItem(0);
  TCheckListBox* List = Form->GetToolbarList();
  // The bar's row is found by its object, and the click handler refreshes the buttons.
  List->SetItemIndex(List->GetItems()->IndexOfObject(Bar));
  Form->ToolbarListClick(nullptr);
  ASSERT_TRUE(Reset->GetEnabled());
  std::string Asked;
  TUITest::AnswerNextMessageBox(IDOK, [&](const std::string&, const std::string& Text) { Asked = Text; });
  TUITest::Click(Reset);
  TUITest::RunUntilIdle();
  // The confirmation names the bar, here "'Toolbar'".
  EXPECT_NE(Asked.find("'Toolbar'"), std::string::npos) << Asked;
  // Reset brings back the link count the bar had before the deletion.
  EXPECT_EQ(Bar->GetItemLinks()->GetCount(), Links);
  Manager->SetCustomizing(false);
  TUITest::RunUntilIdle();
}

}  // namespace
}  // namespace toolbars::testing
