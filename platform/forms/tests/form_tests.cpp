/*
 * Tests forms built from a registered description: a test button reacts to Enter, Esc and its
 * accelerator and sets its form's modal result on click, and a dialog form class gets its fields
 * and event handlers bound by name when it is created. SetUp initialises the units, registers
 * properties, published methods, fields and classes, and TearDown undoes them in reverse.
 * OnFirstIdle queues one action that runs inside whatever message loop next goes idle, which is
 * how tests act inside ShowModal. Tests cover creation and placement, dialog keys, tab order and
 * key preview, nested modal forms, focus return, exception reporting, close actions and Run, and
 * cursors and hints.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/msgbox.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_edits.h"
#include "platform/forms/tests/forms_test_support.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/published.h"
#include "platform/rtl/resources.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"

// Declares the resource unit that SetUp initialises as res::ResourcesUnit_forms_tests.
PLAT_DECLARE_RESOURCES(forms_tests)

using namespace plat;

namespace {

// A push button of the framework's kind: Enter clicks the default one, Esc
// the cancel one, its "&" letter clicks it, and a click sets the form's
// modal result.
class TTestButton : public TCustomControl {
  PLAT_DECLARE_CLASS(TTestButton, TCustomControl)
  explicit TTestButton(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool Value) { FDefault = Value; }
  bool GetCancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  TModalResult GetModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  void Dispatch(TMessage& Message) override {
    switch (Message.Msg) {
      case CM_DIALOGKEY:
        // Enter triggers only a default button and Esc only a cancel one, and only while it can
        // take the focus.
        if (((Message.WParam == VK_RETURN && FDefault) ||
             (Message.WParam == VK_ESCAPE && FCancel)) &&
            CanFocus()) {
          Click();
          // A nonzero Result marks the key as taken; returning skips the base handling.
          Message.Result = 1;
          return;
        }
        break;
      case CM_DIALOGCHAR:
        // IsAccel matches the typed character against the "&" letter in the caption.
        if (IsAccel(Word(Message.WParam), GetCaption()) && CanFocus()) {
          Click();
          Message.Result = 1;
          return;
        }
        break;
      default:
        break;
    }
    inherited::Dispatch(Message);
  }
  void Click() override {
    // The form's modal result is set before the base Click runs; a button left at mrNone still
    // sets mrNone.
    if (TCustomForm* Form = GetParentForm(this)) Form->SetModalResult(FModalResult);
    inherited::Click();
  }

 private:
  bool FDefault = false;
  bool FCancel = false;
  TModalResult FModalResult = mrNone;
};
// Pairs the class with the NewComponent<TTestButton> factory.
PLAT_IMPLEMENT_CLASS(TTestButton, TCustomControl, &NewComponent<TTestButton>)

class TDialogForm : public TForm {
  PLAT_DECLARE_CLASS(TDialogForm, TForm)
  using TForm::TForm;
  // Bound by name to the description's event at creation; Created shows that it ran.
  void FormCreate(TObject*) { Created = true; }
  void OkClick(TObject*) { ++OkClicks; }
  // Filled by name from the description's components through the fields registered in SetUp.
  TTestButton* NameBox = nullptr;
  TTestButton* OkButton = nullptr;
  TTestButton* CancelButton = nullptr;
  TTestButton* SaveButton = nullptr;
  bool Created = false;
  int OkClicks = 0;
};
PLAT_IMPLEMENT_CLASS(TDialogForm, TForm, &NewComponent<TDialogForm>)

class Forms : public plat::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    InitializeUnit(FormsUnit());
    InitializeUnit(res::ResourcesUnit_forms_tests());
    // Registered before any TDialogForm is created, so its description's Default, Cancel and
    // ModalResult values can be set; the defaults are false, false and 0.
    RegisterProperties(
        TTestButton::StaticClass(),
        {
            BooleanProperty<TTestButton>("Default", &TTestButton::GetDefault,
                                         &TTestButton::SetDefault, false),
            BooleanProperty<TTestButton>("Cancel", &TTestButton::GetCancel,
                                         &TTestButton::SetCancel, false),
            IntegerProperty<TTestButton>("ModalResult", &TTestButton::GetModalResult,
                                         &TTestButton::SetModalResult, 0),
        });
    RegisterMethods(TDialogForm::StaticClass(),
                    {PublishedMethod<TNotifyEvent>("FormCreate", &TDialogForm::FormCreate),
                     PublishedMethod<TNotifyEvent>("OkClick", &TDialogForm::OkClick)});
    RegisterFields(TDialogForm::StaticClass(),
                   {PublishedField("NameBox", &TDialogForm::NameBox),
                    PublishedField("OkButton", &TDialogForm::OkButton),
                    PublishedField("CancelButton", &TDialogForm::CancelButton),
                    PublishedField("SaveButton", &TDialogForm::SaveButton)});
    RegisterClass(TTestButton::StaticClass());
    RegisterClass(TDialogForm::StaticClass());
  }
  void TearDown() override {
    // Drops any message box hook a test installed, before the units go.
    SetMessageBoxHook(nullptr);
    UnRegisterClass(TDialogForm::StaticClass());
    UnRegisterClass(TTestButton::StaticClass());
    UnRegisterPublished(TDialogForm::StaticClass());
    UnRegisterPublished(TTestButton::StaticClass());
    FinalizeUnit(res::ResourcesUnit_forms_tests());
    FinalizeUnit(FormsUnit());
    FormsTest::TearDown();
  }
  // Runs Action once, the first time the application goes idle.
  static void OnFirstIdle(std::function<void()> Action) {
    // Shared so that copies of the idle handler share one slot; the first run moves the action out
    // and empties the slot, so later idle calls do nothing while the handler stays installed.
    auto Pending = std::make_shared<std::function<void()>>(std::move(Action));
    Application->OnIdle = [Pending](TObject*, bool&) {
      if (!*Pending) return;
      auto Run = std::move(*Pending);
      *Pending = nullptr;
      Run();
    };
  }
  static TForm* MainForm() {
    TForm* Main = nullptr;
    // CreateForm fills Main; the close test later reads this form back as the application's main
    // form.
    Application->CreateForm(Main);
    Main->SetBounds(0, 0, 300, 200);
    Main->Show();
    // Lets the form be shown before the test uses it.
    Application->ProcessMessages();
    return Main;
  }
};

TEST_F(Forms, FormsComeFromTheirDescriptionWithFieldsEventsAndPosition) {
  TDialogForm* Dialog = TCustomForm::Create<TDialogForm>(Application);
  EXPECT_TRUE(Dialog->Created);
  ASSERT_NE(Dialog->OkButton, nullptr);
  EXPECT_TRUE(Dialog->OkButton->GetDefault());
  EXPECT_EQ(Dialog->OkButton->GetParent(), Dialog);
  // The caption comes from the description.
  EXPECT_EQ(Dialog->GetCaption(), "Choose");
  EXPECT_EQ(Dialog->GetDesigner(), nullptr);
  EXPECT_FALSE(Dialog->GetVisible());
  Dialog->Show();
  Application->ProcessMessages();
  // Centred in the work area of the screen, with a dialog frame.
  const TRect Area = Screen->GetWorkAreaRect();
  // Centred in the work area: with a work area 1024 wide, a 240-wide form gets left 392.
  EXPECT_EQ(Dialog->GetLeft(), (Area.Width() - 240) / 2);
  EXPECT_EQ(Dialog->GetTop(), (Area.Height() - 120) / 2);
  EXPECT_TRUE(GetWindowLong(Dialog->GetHandle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  EXPECT_EQ(GetWindowLong(Dialog->GetHandle(), GWL_STYLE) & WS_MINIMIZEBOX, 0);
  EXPECT_EQ(Screen->GetActiveForm(), Dialog);
  EXPECT_EQ(Dialog->GetActiveControl(), Dialog->NameBox);
  EXPECT_EQ(Screen->GetFormCount(), 1);
  // A modal result on a modeless form is only kept.
  Dialog->SetModalResult(mrOk);
  Application->ProcessMessages();
  EXPECT_TRUE(Dialog->GetVisible());
  EXPECT_EQ(Dialog->GetModalResult(), mrOk);
}

TEST_F(Forms, DialogKeysReachTheDefaultCancelAndAcceleratedButtons) {
  struct TKeyCase {
    const char* Name;
    std::function<void()> Press;
    TModalResult Expected;
  };
  const TKeyCase Cases[] = {
      {"Enter", [] { headless::InjectKeyPress(VK_RETURN); }, mrOk},
      {"Escape", [] { headless::InjectKeyPress(VK_ESCAPE); }, mrCancel},
      {"Accelerator", [] { headless::InjectText("s"); }, mrYes},
      {"CloseBox", [] { PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0); }, mrCancel},
  };
  for (const TKeyCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TDialogForm* Dialog = TCustomForm::Create<TDialogForm>(Application);
    // The press runs once ShowModal's loop goes idle, so it reaches the dialog.
    OnFirstIdle(Case.Press);
    EXPECT_EQ(Dialog->ShowModal(), Case.Expected);
    EXPECT_FALSE(Dialog->GetVisible());
    // OkClick is bound to the OK button, so only the Enter case counts a click.
    EXPECT_EQ(Dialog->OkClicks, Case.Expected == mrOk ? 1 : 0);
    delete Dialog;
  }
}

TEST_F(Forms, TabOrderArrowsAndKeyPreview) {
  TDialogForm* Dialog = TCustomForm::Create<TDialogForm>(Application);
  Dialog->Show();
  Application->ProcessMessages();
  ASSERT_TRUE(Dialog->NameBox->Focused());
  headless::InjectKeyPress(VK_TAB);
  Application->ProcessMessages();
  // Tab moves from the name box to OK, then Cancel; Shift+Tab goes back, and the right arrow
  // forward.
  EXPECT_TRUE(Dialog->OkButton->Focused());
  EXPECT_EQ(Dialog->GetActiveControl(), Dialog->OkButton);
  // A posted Tab takes the same path.
  PostMessage(Dialog->OkButton->GetHandle(), WM_KEYDOWN, VK_TAB, 0);
  Application->ProcessMessages();
  EXPECT_TRUE(Dialog->CancelButton->Focused());
  headless::InjectKey(VK_SHIFT, true);
  headless::InjectKeyPress(VK_TAB);
  headless::InjectKey(VK_SHIFT, false);
  Application->ProcessMessages();
  EXPECT_TRUE(Dialog->OkButton->Focused());
  headless::InjectKeyPress(VK_RIGHT);
  Application->ProcessMessages();
  EXPECT_TRUE(Dialog->CancelButton->Focused());
  // Hiding the active control moves the focus off it.
  Dialog->CancelButton->Hide();
  // Hiding the focused Cancel button clears the form's active control.
  EXPECT_EQ(Dialog->GetActiveControl(), nullptr);
  // With KeyPreview the form sees the keys first.
  std::vector<Word> FormKeys;
  Dialog->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
    FormKeys.push_back(Key);
    // Setting Key to 0 in the form's handler keeps Q from reaching the button once KeyPreview is
    // on.
    if (Key == 'Q') Key = 0;
  };
  std::vector<Word> ButtonKeys;
  Dialog->OkButton->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { ButtonKeys.push_back(Key); };
  Dialog->OkButton->SetFocus();
  headless::InjectKeyPress('Q');
  Application->ProcessMessages();
  EXPECT_TRUE(FormKeys.empty());
  // Without KeyPreview only the focused button sees the key.
  EXPECT_EQ(ButtonKeys, std::vector<Word>{'Q'});
  Dialog->SetKeyPreview(true);
  headless::InjectKeyPress('Q');
  headless::InjectKeyPress('W');
  Application->ProcessMessages();
  EXPECT_EQ(FormKeys, (std::vector<Word>{'Q', 'W'}));
  // With KeyPreview the form sees Q and W, but the button only gets W; its earlier Q came from the
  // press before KeyPreview.
  EXPECT_EQ(ButtonKeys, (std::vector<Word>{'Q', 'W'}));
}

TEST_F(Forms, ModalInsideModalDisablesTheOthersAndEnablesThemAgain) {
  TForm* Main = MainForm();
  auto* Outer = new TForm(Application);
  auto* Inner = new TForm(Application);
  // The inner form posts its own close on show, so its ShowModal ends with mrCancel.
  Inner->OnShow = [&](TObject*) { PostMessage(Inner->GetHandle(), WM_CLOSE, 0, 0); };
  std::vector<bool> Seen;
  TModalResult InnerResult = mrNone;
  // Runs inside Outer's modal loop: Main is disabled there, stays disabled while Inner is modal,
  // and Outer is enabled again once Inner closes.
  OnFirstIdle([&] {
    Seen.push_back(IsWindowEnabled(Main->GetHandle()) != 0);
    InnerResult = Inner->ShowModal();
    Seen.push_back(IsWindowEnabled(Main->GetHandle()) != 0);
    Seen.push_back(IsWindowEnabled(Outer->GetHandle()) != 0);
    Outer->SetModalResult(mrRetry);
  });
  EXPECT_EQ(Outer->ShowModal(), mrRetry);
  EXPECT_EQ(InnerResult, mrCancel);
  EXPECT_EQ(Seen, (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(IsWindowEnabled(Main->GetHandle()));
  // ShowModal on a form that is already visible throws.
  EXPECT_THROW(Main->ShowModal(), EInvalidOperation);  // visible already
}

TEST_F(Forms, TheFocusComesBackToItsControlWhenAModalFormCloses) {
  TForm* Main = MainForm();
  auto* First = new TTestButton(Main);
  First->SetBounds(8, 8, 60, 20);
  First->SetParent(Main);
  auto* Edit = new TEdit(Main);
  Edit->SetBounds(8, 40, 100, 21);
  Edit->SetParent(Main);
  const auto ClickOn = [](TControl* Control) {
    const TPoint P = Control->ClientToScreen(Point(5, 5));
    headless::InjectClick(P.X, P.Y);
  };
  struct TCloseCase {
    const char* Name;
    std::function<void(TDialogForm*)> Close;
  };
  const TCloseCase Cases[] = {
      {"Escape", [](TDialogForm*) { headless::InjectKeyPress(VK_ESCAPE); }},
      {"Enter", [](TDialogForm*) { headless::InjectKeyPress(VK_RETURN); }},
      {"ClickCancel", [&](TDialogForm* Dialog) { ClickOn(Dialog->CancelButton); }},
      {"ClickOkAfterTab",
       [&](TDialogForm* Dialog) {
         headless::InjectKeyPress(VK_TAB);
         ClickOn(Dialog->OkButton);
       }},
      {"CloseBox", [](TDialogForm* Dialog) { PostMessage(Dialog->GetHandle(), WM_CLOSE, 0, 0); }},
  };
  for (const TCloseCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The edit holds the focus before each dialog, and each close route must give it back.
    Edit->SetFocus();
    Application->ProcessMessages();
    ASSERT_EQ(GetFocus(), Edit->GetHandle());
    TDialogForm* Dialog = TCustomForm::Create<TDialogForm>(Application);
    OnFirstIdle([&] { Case.Close(Dialog); });
    EXPECT_NE(Dialog->ShowModal(), mrNone);
    delete Dialog;
    Application->ProcessMessages();
    EXPECT_EQ(GetFocus(), Edit->GetHandle());
    EXPECT_EQ(Main->GetActiveControl(), Edit);
    EXPECT_EQ(Screen->GetActiveControl(), Edit);
  }
}

TEST_F(Forms, ExceptionsInHandlersAreShownAndTheLoopGoesOn) {
  TForm* Main = MainForm();
  Application->SetTitle("Zandrel Test");
  auto* Button = new TTestButton(Main);
  Button->SetBounds(10, 10, 50, 20);
  Button->SetParent(Main);
  std::vector<std::string> Boxes;
  // Each shown message box is recorded as its caption, a colon and its text, then dismissed with
  // OK.
  SetMessageBoxHook([&](HWND Box) {
    Boxes.push_back(GetWindowText(Box) + ": " + GetWindowText(GetDlgItem(Box, 0xFFFF)));
    SendMessage(GetDlgItem(Box, IDOK), BM_CLICK, 0, 0);
  });
  int Clicks = 0;
  Button->OnClick = [&](TObject*) {
    ++Clicks;
    // The first click throws, the second aborts, the third returns normally; only the first shows
    // a box.
    if (Clicks == 1) throw EInvalidOperation("Something went wrong");
    if (Clicks == 2) Abort();
  };
  Application->ProcessMessages();
  for (int i = 0; i < 3; ++i) {
    AdvanceTestClock(1000);  // three clicks, no double click
    headless::InjectClick(Button->ClientToScreen(Point(5, 5)).X, Button->ClientToScreen(Point(5, 5)).Y);
    Application->ProcessMessages();
  }
  EXPECT_EQ(Clicks, 3);
  // The box takes the application title; a message without final punctuation gains a period, while
  // "Paint failed!" is shown as it is.
  EXPECT_EQ(Boxes, std::vector<std::string>{"Zandrel Test: Something went wrong."});

  // Inside a modal loop too, and the loop goes on.
  auto* Dialog = new TForm(Application);
  auto* Failing = new TTestButton(Dialog);
  Failing->SetParent(Dialog);
  Failing->SetBounds(0, 0, 40, 20);
  int Steps = 0;
  Dialog->OnPaint = [&](TObject*) {
    // Only the first paint fails; it posts WM_USER first, so the modal loop ending proves it went
    // on after the exception.
    if (++Steps == 1) {
      PostMessage(Dialog->GetHandle(), WM_USER, 0, 0);
      throw Exception("Paint failed!");
    }
  };
  // The old window procedure is captured before the new one replaces it, and every message still
  // goes through it.
  Dialog->SetWindowProc([Old = Dialog->GetWindowProc(), Dialog](TMessage& Message) {
    if (Message.Msg == WM_USER) Dialog->SetModalResult(mrAbort);
    Old(Message);
  });
  EXPECT_EQ(Dialog->ShowModal(), mrAbort);
  EXPECT_EQ(Boxes.back(), "Zandrel Test: Paint failed!");

  // A failure no caller is left to take (a worker's) is shown the same way.
  HandleApplicationException(std::make_exception_ptr(Exception("Worker failed")));
  EXPECT_EQ(Boxes.back(), "Zandrel Test: Worker failed.");
}

TEST_F(Forms, CloseQueriesCloseActionsReleaseAndRun) {
  struct TCloseCase {
    const char* Name;
    bool CanClose;
    TCloseAction Action;
    bool Visible;
    bool Freed;
  };
  const TCloseCase Cases[] = {
      {"Vetoed", false, caHide, true, false},
      {"Hidden", true, caHide, false, false},
      {"Kept", true, caNone, true, false},
      {"Freed", true, caFree, false, true},
  };
  // Made before the case forms, it is the form whose close ends Run below.
  MainForm();
  for (const TCloseCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto* Form = new TForm(Application);
    bool Freed = false;
    Form->OnDestroy = [&](TObject*) { Freed = true; };
    Form->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = Case.CanClose; };
    Form->OnClose = [&](TObject*, TCloseAction& Action) { Action = Case.Action; };
    Form->Show();
    Application->ProcessMessages();
    // A vetoed close keeps the form shown, caHide hides it, caNone keeps it, and caFree frees it.
    Form->Close();
    // Release frees only once the handlers now running have returned.
    EXPECT_FALSE(Freed);
    Application->ProcessMessages();
    EXPECT_EQ(Freed, Case.Freed);
    if (!Freed) {
      EXPECT_EQ(Form->GetVisible(), Case.Visible);
      delete Form;
    }
  }

  // Run ends when the main form closes.
  TCustomForm* Main = Application->GetMainForm();
  // Posted from the first idle of Run, so Run returns and the application is terminated.
  OnFirstIdle([&] { PostMessage(Main->GetHandle(), WM_CLOSE, 0, 0); });
  Application->Run();
  EXPECT_TRUE(Application->GetTerminated());
}

TEST_F(Forms, ScreenCursorHintsAndProcessMessages) {
  TForm* Main = MainForm();
  auto* Button = new TTestButton(Main);
  Button->SetBounds(20, 20, 60, 20);
  Button->SetParent(Main);
  Button->SetCursor(crHandPoint);
  Button->SetHint("Open|Opens a file");
  Button->SetShowHint(true);
  int Clicks = 0;
  Button->OnClick = [&](TObject*) { ++Clicks; };
  Application->ProcessMessages();
  const TPoint Inside = Button->ClientToScreen(Point(10, 10));

  // The screen's cursor stands for every control's until it is restored.
  headless::InjectMouseMove(Inside.X, Inside.Y);
  Application->ProcessMessages();
  EXPECT_EQ(GetCursor(), Screen->GetCursors(crHandPoint));
  // While a screen cursor is set it shows over every control, even after the mouse moves;
  // crDefault gives back the control's own.
  Screen->SetCursor(crHourGlass);
  EXPECT_EQ(GetCursor(), Screen->GetCursors(crHourGlass));
  headless::InjectMouseMove(Inside.X + 1, Inside.Y);
  Application->ProcessMessages();
  EXPECT_EQ(GetCursor(), Screen->GetCursors(crHourGlass));
  Screen->SetCursor(crDefault);
  EXPECT_EQ(GetCursor(), Screen->GetCursors(crHandPoint));

  // The long hint at once, the short one in a window after the pause.
  std::vector<std::string> Hints;
  // OnHint gets the long part of "Open|Opens a file" as soon as the mouse enters.
  Application->OnHint = [&](TObject*) { Hints.push_back(Application->GetHint()); };
  const TPoint Outside = Main->ClientToScreen(Point(150, 100));
  headless::InjectMouseMove(Outside.X, Outside.Y);
  Application->ProcessMessages();
  headless::InjectMouseMove(Inside.X, Inside.Y);
  Application->ProcessMessages();
  ASSERT_FALSE(Hints.empty());
  EXPECT_EQ(Hints.back(), "Opens a file");
  ASSERT_TRUE(Application->GetHintWindow() == nullptr ||
              !Application->GetHintWindow()->HandleAllocated());
  // The test clock is moved by the hint pause so the short part, "Open", is shown in a window.
  AdvanceTestClock(Application->GetHintPause());
  Application->ProcessMessages();
  THintWindow* Hint = Application->GetHintWindow();
  ASSERT_NE(Hint, nullptr);
  EXPECT_TRUE(IsWindowVisible(Hint->GetHandle()));
  EXPECT_EQ(Hint->GetText(), "Open");
  // A click hides it, and ProcessMessages delivers the click.
  headless::InjectClick(Inside.X, Inside.Y);
  // The click both hides the hint window and reaches the button.
  Application->ProcessMessages();
  EXPECT_FALSE(Hint->HandleAllocated() && IsWindowVisible(Hint->GetHandle()));
  EXPECT_EQ(Clicks, 1);

  EXPECT_EQ(GetShortHint("a|b"), "a");
  EXPECT_EQ(GetLongHint("a|b"), "b");
  // A hint without a bar is its own long hint.
  EXPECT_EQ(GetLongHint("plain"), "plain");
  // Metrics of the test screen: 96 pixels per inch, 1024 wide, one monitor.
  EXPECT_EQ(Screen->GetPixelsPerInch(), 96);
  EXPECT_EQ(Screen->GetWidth(), 1024);
  EXPECT_EQ(Screen->GetMonitorCount(), 1);
  Mouse->SetCursorPos(Point(7, 8));
  EXPECT_EQ(Mouse->GetCursorPos(), Point(7, 8));
  EXPECT_GT(Mouse->GetWheelScrollLines(), 0);
  EXPECT_EQ(FindWinControlAt(Inside), Button);
  EXPECT_EQ(GetParentForm(Button), Main);
}

}  // namespace
