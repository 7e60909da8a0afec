// The popup menu on the editor-like form: Popup returns only after the
// menu closed and its command ran, its own loop drops commands, handles
// other messages and gives back the one that ended its wait; a second
// Popup of an open menu returns at once; PopupExcluding's values hold for
// one call; the popup-menu links answer a right release, Shift+F10 and the
// Applications key, after the control's own handling and the link's
// OnAction; creation and the manager and bar-size setters.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/ext_ctrls.h"
#include "platform/forms/std_edits.h"
#include "platform/rtl/exceptions.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "platform/user/settings.h"
#include "testing/golden.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// Runs a script once the next message loop gets to it (a popup's own loop
// when posted from its OnPopup).
class TScriptRunner {
 public:
  TScriptRunner() {
    FWindow = AllocateHWnd([this](TMessage& Message) {
      if (Message.Msg != WM_USER) return;
      std::function<void()> Script = std::move(FScript);
      FScript = nullptr;
      if (Script) Script();
    });
  }
  ~TScriptRunner() { DeallocateHWnd(FWindow); }
  void Post(std::function<void()> Script) {
    FScript = std::move(Script);
    PostMessage(FWindow, WM_USER, 0, 0);
  }

 private:
  HWND FWindow;
  std::function<void()> FScript;
};

// The built-in fixed-metric font as the system's menu font, for pictures.
void UseBuiltInMenuFont() {
  NONCLIENTMETRICS Metrics{};
  Metrics.cbSize = sizeof(Metrics);
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
  std::snprintf(Metrics.lfMenuFont.lfFaceName, sizeof Metrics.lfMenuFont.lfFaceName, "%s", kFixedMetricFace);
  Metrics.lfMenuFont.lfHeight = -13;
  SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
}

class PopupMenuTest : public TToolbarLayoutFixture {
 protected:
  void OpenEditor() {
    FEditor = MakeEditorForm();
    FEditorManager = GetBarManagerByForm(FEditor);
    FFrames = dynamic_cast<TcbBarPopupMenu*>(TUITest::Find(FEditor, "pumFrames"));
    ASSERT_NE(FFrames, nullptr);
    for (Integer i = 0; i < FEditorManager->GetItemCount(); ++i)
      if (auto* Button = dynamic_cast<TcbBarButton*>(FEditorManager->GetItem(i))) {
        const std::string Name = Button->GetName();
        Button->OnClick = [this, Name](TObject* Sender) {
          FEvents.push_back(Name + " " + std::to_string(dynamic_cast<TcbBarButton*>(Sender)->GetTag()));
        };
      }
    FFrames->OnPopup = [this](TObject*) {
      if (FScript) FRunner->Post(std::exchange(FScript, nullptr));
    };
  }
  TcbBarSubMenuControl* Window() const { return FFrames->GetSubMenuControl(); }
  // Clicks the popup's command at Index.
  void ClickCommand(Integer Index) {
    TcbBarSubMenuControl* Menu = Window();
    ASSERT_NE(Menu, nullptr);
    const TRect R = FFrames->GetItemLinks()->GetItem(Index)->GetItemRect();
    TUITest::ClickAt(Menu, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }

  std::unique_ptr<TScriptRunner> FRunner = std::make_unique<TScriptRunner>();
  TEditorBarsForm* FEditor = nullptr;
  TcbBarManager* FEditorManager = nullptr;
  TcbBarPopupMenu* FFrames = nullptr;
  std::function<void()> FScript;
  std::vector<std::string> FEvents;
};

// A control standing for the frame list pops the menu up from its right
// press; the call returns after the chosen command ran.
TEST_F(PopupMenuTest, PopupReturnsAfterTheChosenCommandRan) {
  UseBuiltInMenuFont();
  OpenEditor();
  auto* List = new TPanel(FEditor);
  List->SetParent(FEditor);
  List->SetBounds(20, 150, 300, 150);
  List->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, Integer, Integer) {
    if (Button != mbRight) return;
    FFrames->PopupAtCursor();
    FEvents.push_back("returned");
  };
  TUITest::RunUntilIdle();
  FScript = [this] {
    EXPECT_NE(Window(), nullptr);
    // A second Popup of the open menu returns at once.
    FFrames->Popup(10, 10);
    EXPECT_TRUE(FEvents.empty());
    EXPECT_TRUE(ztest::MatchesGolden(Window()->GetHandle(), "golden/editor_frame_popup.png"));
    ClickCommand(1);
  };
  TUITest::ClickAt(List, 40, 30, mbRight);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"btnInsertFrame 201", "returned"}));
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(ActiveBarControl(), nullptr);
}

// Inside the popup's loop: a posted command is dropped, other messages are
// handled, and the message that ends the wait after the menu closed is
// handled by the loop outside, after Popup returned.
TEST_F(PopupMenuTest, ThePopupsLoopDropsCommandsAndGivesBackTheLastMessage) {
  OpenEditor();
  std::vector<std::string> Seen;
  bool Returned = false;
  HWND Probe = AllocateHWnd([&](TMessage& Message) {
    if (Message.Msg == WM_COMMAND) Seen.push_back("command");
    if (Message.Msg == WM_USER + 5) Seen.push_back(Returned ? "before close, outside" : "before close, inside");
    if (Message.Msg == WM_USER + 6) Seen.push_back(Returned ? "after close, outside" : "after close, inside");
  });
  FScript = [&] {
    PostMessage(Probe, WM_COMMAND, 1, 0);
    PostMessage(Probe, WM_USER + 5, 0, 0);
    // Escape reaches the menu through the keyboard hook while the loop
    // waits; the message after it ends the wait.
    headless::InjectKey(VK_ESCAPE, true);
    PostMessage(Probe, WM_USER + 6, 0, 0);
  };
  FFrames->Popup(200, 200);
  Returned = true;
  EXPECT_EQ(Window(), nullptr);
  TUITest::RunUntilIdle();
  headless::InjectKey(VK_ESCAPE, false);
  TUITest::RunUntilIdle();
  DeallocateHWnd(Probe);
  EXPECT_EQ(Seen, (std::vector<std::string>{"before close, inside", "after close, outside"}));
}

// Over a modal form the popup's loop keeps timers, painting and the
// keyboard hook going; the modal form goes on after it.
TEST_F(PopupMenuTest, APopupOverAModalFormKeepsTimersPaintingAndKeys) {
  OpenEditor();
  static std::vector<std::string>* Log = nullptr;
  std::vector<std::string> Events;
  Log = &Events;
  bool Painted = false;
  FScript = [&] {
    Painted = GetUpdateRect(Window()->GetHandle(), nullptr, FALSE) == FALSE;
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR Id, DWORD) {
      KillTimer(nullptr, Id);
      Log->push_back("timer");
      // Escape reaches the menu through the keyboard hook.
      headless::InjectKey(VK_ESCAPE, true);
      headless::InjectKey(VK_ESCAPE, false);
    });
    AdvanceTestClock(60);
  };
  TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
    FFrames->Popup(150, 150);
    Events.push_back(Window() == nullptr ? "closed" : "open");
    Form->SetModalResult(mrCancel);
  });
  TForm* Dialog = MakeForm("Dialog");
  Dialog->SetBounds(100, 100, 200, 100);
  Dialog->ShowModal();
  Log = nullptr;
  EXPECT_TRUE(Painted);
  EXPECT_EQ(Events, (std::vector<std::string>{"timer", "closed"}));
  EXPECT_EQ(ActiveBarControl(), nullptr);
}

TEST_F(PopupMenuTest, TheExclusionHoldsForOneCall) {
  OpenEditor();
  struct TSeen {
    Integer Width = -1;
    Integer Height = -1;
  };
  TSeen Seen;
  auto Close = [&] {
    Seen = TSeen{Window()->GetExclusionWidth(), Window()->GetExclusionHeight()};
    Window()->CloseMenu();
  };
  FScript = Close;
  FFrames->PopupExcluding(100, 100, 30, 20, false);
  EXPECT_EQ(Seen.Width, 30);
  EXPECT_EQ(Seen.Height, 20);
  FScript = Close;
  FFrames->Popup(100, 100);
  EXPECT_EQ(Seen.Width, 0);
  EXPECT_EQ(Seen.Height, 0);
}

// Requests through the popup-menu links of an edit on the form.
TEST_F(PopupMenuTest, LinksAnswerTheRightButtonAndTheContextKeys) {
  OpenEditor();
  auto* Edit = new TEdit(FEditor);
  Edit->SetParent(FEditor);
  Edit->SetBounds(20, 300, 200, 21);
  Edit->SetText("frames");
  TcbBarPopupMenuLink* Link = FEditorManager->GetPopupMenuLinks()->Add();
  Link->SetControl(Edit);
  Link->SetPopupMenu(FFrames);
  std::vector<UINT> EditSaw;
  TWndMethod Old = Edit->GetWindowProc();
  Edit->SetWindowProc([&](TMessage& Message) {
    if (Message.Msg == WM_RBUTTONUP || Message.Msg == WM_KEYUP || Message.Msg == WM_KEYDOWN)
      EditSaw.push_back(Message.Msg);
    Old(Message);
  });
  Edit->SetFocus();
  Edit->SetSelStart(3);
  TUITest::RunUntilIdle();

  enum TWay { wRight, wShiftF10, wApps };
  struct TCase {
    const char* Name;
    TWay Way;
    std::function<void()> Setup;
    bool Shows;
    bool ReleaseReachesEdit;
  };
  bool OwnHandles = false;
  bool Refuse = false;
  Integer MoveBy = 0;
  Edit->OnContextPopup = [&](TObject*, TPoint, bool& Handled) { Handled = OwnHandles; };
  Link->OnAction = [&](TcbBarPopupMenuLink*, Integer& X, Integer&, bool, bool& AllowPopup) {
    X += MoveBy;
    if (Refuse) AllowPopup = false;
  };
  const TCase Cases[] = {
      {"right release", wRight, [] {}, true, false},
      {"moved by the action", wRight, [&] { MoveBy = 40; }, true, false},
      {"own handling first", wRight, [&] { OwnHandles = true; }, false, false},
      {"refused by the action", wRight, [&] { Refuse = true; }, false, true},
      {"shift f10 at the caret", wShiftF10, [] {}, true, false},
      {"applications key", wApps, [] {}, true, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    OwnHandles = Refuse = false;
    MoveBy = 0;
    Case.Setup();
    EditSaw.clear();
    TPoint ShownAt{-1, -1};
    FScript = [&] {
      RECT R;
      GetWindowRect(Window()->GetHandle(), &R);
      ShownAt = TPoint{R.Left, R.Top};
      Window()->CloseMenu();
    };
    TPoint Expected;
    switch (Case.Way) {
      case wRight:
        AdvanceTestClock(1000);
        TUITest::ClickAt(Edit, 30, 8, mbRight);
        Expected = Edit->ClientToScreen(TPoint{30 + MoveBy, 8});
        break;
      case wShiftF10: {
        TUITest::PressKey(VK_F10, TShiftState{ssShift});
        POINT Caret;
        GetCaretPos(&Caret);
        Expected = Edit->ClientToScreen(TPoint{Caret.X, Caret.Y});
        break;
      }
      case wApps:
        TUITest::PressKey(VK_APPS);
        POINT Caret;
        GetCaretPos(&Caret);
        Expected = Edit->ClientToScreen(TPoint{Caret.X, Caret.Y});
        break;
    }
    TUITest::RunUntilIdle();
    FScript = nullptr;
    EXPECT_EQ(ShownAt.X != -1, Case.Shows);
    if (Case.Shows) {
      EXPECT_EQ(ShownAt.X, Expected.X);
      EXPECT_EQ(ShownAt.Y, Expected.Y);
    }
    EXPECT_EQ(Window(), nullptr);
    if (Case.Way == wRight) {
      EXPECT_EQ(std::count(EditSaw.begin(), EditSaw.end(), UINT(WM_RBUTTONUP)) != 0, Case.ReleaseReachesEdit);
    }
  }
  // A control without a link keeps its release.
  Link->SetControl(nullptr);
  EditSaw.clear();
  TUITest::ClickAt(Edit, 30, 8, mbRight);
  EXPECT_EQ(std::count(EditSaw.begin(), EditSaw.end(), UINT(WM_RBUTTONUP)), 1);
  Edit->SetWindowProc(Old);
}

// A drop-down button on the toolbar showing the frame popup: the arrow
// opens it with nothing selected, a second press on the arrow closes it
// without opening it again, Up, Down and Right open it with the first
// command selected, Escape brings the button up again, and a disabled
// button, a disabled drop-down or no menu opens nothing.
TEST_F(PopupMenuTest, ADropDownButtonOpensItsMenuByArrowAndKeys) {
  OpenEditor();
  auto* Drop = new TcbBarButton(FEditor);
  Drop->SetBarManager(FEditorManager);
  Drop->SetName("btnFrames");
  Drop->SetCaption("Frames");
  Drop->SetButtonStyle(bsDropDown);
  Drop->SetDropDownMenu(FFrames);
  TcbBarControl* Toolbar = FEditorManager->BarByCaption("Toolbar")->GetControl();
  TcbBarItemLink* Link = FEditorManager->BarByCaption("Toolbar")->GetItemLinks()->Add();
  Link->SetItem(Drop);
  Link->SetIndex(0);  // the toolbar is full: first, so that it fits
  Toolbar->RecalcBar();
  TUITest::RunUntilIdle();
  auto Control = [Link] { return dynamic_cast<TcbBarButtonControl*>(Link->GetControl()); };
  ASSERT_NE(Control(), nullptr);
  auto Arrow = [Link] {
    const TRect R = Link->GetItemRect();
    return TPoint{R.Right - 4, (R.Top + R.Bottom) / 2};
  };
  auto Selected = [this] {
    TcbBarItemControl* C = Window() != nullptr ? Window()->GetSelectedControl() : nullptr;
    return C != nullptr && C->GetItem() != nullptr ? C->GetItem()->GetCaption() : std::string("-");
  };

  // Held, not clicked: the button reads the button state as it handles the
  // press.
  auto PressArrow = [&] {
    AdvanceTestClock(1000);
    TUITest::MouseDown(Toolbar, Arrow().X, Arrow().Y);
    TUITest::MouseUp(Toolbar, Arrow().X, Arrow().Y);
  };
  PressArrow();
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Selected(), "-");
  EXPECT_TRUE(Control()->GetDroppedDown());
  PressArrow();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_FALSE(Control()->GetDroppedDown());
  EXPECT_TRUE(FEvents.empty());

  struct TCase {
    const char* Name;
    Word Key;
    std::function<void()> Setup;
    bool Opens;
  };
  const TCase Cases[] = {
      {"down", VK_DOWN, [] {}, true},
      {"up", VK_UP, [] {}, true},
      {"disabled", VK_DOWN, [Drop] { Drop->SetEnabled(false); }, false},
      {"drop-down disabled", VK_DOWN, [Drop] { Drop->SetDropDownEnabled(false); }, false},
      {"no menu", VK_DOWN, [Drop] { Drop->SetDropDownMenu(nullptr); }, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Drop->SetEnabled(true);
    Drop->SetDropDownEnabled(true);
    Drop->SetDropDownMenu(FFrames);
    Case.Setup();
    TUITest::RunUntilIdle();
    Toolbar->BeginKeyboardMode(Control());
    TUITest::PressKey(Case.Key);
    EXPECT_EQ(Window() != nullptr, Case.Opens);
    if (Case.Opens) {
      EXPECT_EQ(Selected(), "Select &All Frames");
      TUITest::PressKey(VK_ESCAPE);
      EXPECT_EQ(Window(), nullptr);
      EXPECT_FALSE(Control()->GetDroppedDown());
    }
    Toolbar->HideAll();
    TUITest::RunUntilIdle();
  }
}

// The drop-down menu of a button whose OnPopup or OnCloseUp frees the
// button, the menu or the toolbar: the opening or closing ends there and
// nothing that went is touched.
TEST_F(PopupMenuTest, ADropDownMenusHandlerMayFreeTheButtonTheMenuOrTheToolbar) {
  enum TVictim { vButton, vMenu, vBar };
  const struct {
    const char* Name;
    bool OnPopup;
    TVictim Victim;
  } Cases[] = {
      {"OnPopup frees the button", true, vButton},
      {"OnPopup frees the menu", true, vMenu},
      {"OnPopup frees the toolbar", true, vBar},
      {"OnCloseUp frees the menu", false, vMenu},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    OpenEditor();
    FFrames->OnPopup = nullptr;
    auto* Drop = new TcbBarButton(FEditor);
    Drop->SetBarManager(FEditorManager);
    Drop->SetCaption("Frames");
    Drop->SetButtonStyle(bsDropDown);
    Drop->SetDropDownMenu(FFrames);
    TcbBar* Bar = FEditorManager->BarByCaption("Toolbar");
    TcbBarControl* Toolbar = Bar->GetControl();
    TcbBarItemLink* Link = Bar->GetItemLinks()->Add();
    Link->SetItem(Drop);
    Link->SetIndex(0);
    Toolbar->RecalcBar();
    TUITest::RunUntilIdle();
    bool Freed = false;
    auto Free = [&, Drop, Bar](TObject*) {
      if (Freed) return;
      Freed = true;
      if (Case.Victim == vButton) delete Drop;
      if (Case.Victim == vMenu) delete FFrames;
      if (Case.Victim == vBar) delete Bar;
    };
    if (Case.OnPopup)
      FFrames->OnPopup = Free;
    else
      FFrames->OnCloseUp = Free;
    const TRect R = Link->GetItemRect();
    const TPoint Arrow = Toolbar->ClientToScreen(TPoint{R.Right - 4, (R.Top + R.Bottom) / 2});
    for (int Press = 0; Press < 2 && !Freed; ++Press) {
      AdvanceTestClock(1000);
      TUITest::MouseDown(nullptr, Arrow.X, Arrow.Y);
      TUITest::MouseUp(nullptr, Arrow.X, Arrow.Y);
    }
    TUITest::RunUntilIdle();
    EXPECT_TRUE(Freed);
    EXPECT_EQ(GetCapture(), nullptr);
    FEditorManager->HideAll();
    EXPECT_EQ(ActiveBarControl(), nullptr);
    ForgetForm(FEditor);
    delete FEditor;
    FEditor = nullptr;
    if (HasFailure()) break;
  }
}

// Insert Frame reached every way the editor offers it gets its button with
// its Tag; disabled it runs from nowhere; never visible it shows nowhere
// and its shortcut runs nothing.
TEST_F(PopupMenuTest, ACommandRunsTheSameFromEveryWay) {
  OpenEditor();
  auto* Insert = dynamic_cast<TcbBarButton*>(TUITest::Find(FEditor, "btnInsertFrame"));
  TcbBarControl* Toolbar = FEditorManager->BarByCaption("Toolbar")->GetControl();
  auto ClickOn = [](TCustomcbBarControl* Window, TcbBarItem* Item) {
    TcbBarItemLinks* Links = Window->GetItemLinks();
    for (Integer i = 0; i < Links->GetCount(); ++i)
      if (Links->GetItem(i)->GetItem() == Item && Links->GetItem(i)->GetControl() != nullptr) {
        const TRect R = Links->GetItem(i)->GetItemRect();
        TUITest::ClickAt(Window, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
        return true;
      }
    return false;
  };
  struct TWay {
    const char* Name;
    std::function<bool()> Run;  // false when the command was not there
    bool Shows = true;          // whether the way shows the command
  };
  const TWay Ways[] = {
      {"menu",
       [&] {
         TUITest::KeyDown(VK_MENU);
         TUITest::PressKey('E');
         TUITest::KeyUp(VK_MENU);
         auto* Edit = dynamic_cast<TcbBarSubItem*>(TUITest::Find(FEditor, "subEdit"));
         auto* Menu = dynamic_cast<TCustomcbBarControl*>(Edit->GetItemLinks()->GetBarControl());
         const bool Found = Menu != nullptr && ClickOn(Menu, Insert);
         if (ActiveBarControl() != nullptr) ActiveBarControl()->HideAll();
         TUITest::RunUntilIdle();
         return Found;
       }},
      {"toolbar",
       [&] {
         AdvanceTestClock(1000);
         return ClickOn(Toolbar, Insert);
       }},
      {"popup",
       [&] {
         bool Found = false;
         FScript = [&] {
           Found = ClickOn(Window(), Insert);
           if (Window() != nullptr) Window()->CloseMenu();
         };
         FFrames->Popup(300, 300);
         return Found;
       }},
      {"shortcut",
       [&] {
         TUITest::PressKey('I', TShiftState{ssCtrl});
         return true;
       },
       false},
  };
  struct TState {
    const char* Name;
    std::function<void()> Setup;
    bool Shown;
    bool Runs;
  };
  const TState States[] = {
      {"enabled", [] {}, true, true},
      {"disabled", [Insert] { Insert->SetEnabled(false); }, true, false},
      {"never visible", [Insert] { Insert->SetVisible(ivNever); }, false, false},
  };
  for (const TState& State : States) {
    Insert->SetEnabled(true);
    Insert->SetVisible(ivAlways);
    State.Setup();
    TUITest::RunUntilIdle();
    for (const TWay& Way : Ways) {
      SCOPED_TRACE(std::string(State.Name) + " by " + Way.Name);
      FEvents.clear();
      const bool Found = Way.Run();
      if (Way.Shows) {
        EXPECT_EQ(Found, State.Shown);
      }
      EXPECT_EQ(FEvents, State.Runs ? std::vector<std::string>{"btnInsertFrame 201"} : std::vector<std::string>{});
    }
  }
}

// Pictures of the editor-like form's File menu and the toolbar's Save
// drop-down, opened from the keyboard.
TEST_F(PopupMenuTest, GoldenMenusOfTheEditorLikeForm) {
  UseBuiltInMenuFont();
  OpenEditor();
  auto MenuOf = [this](const char* Name) {
    auto* Item = dynamic_cast<TcbBarSubItem*>(TUITest::Find(FEditor, Name));
    return dynamic_cast<TcbBarSubMenuControl*>(Item->GetItemLinks()->GetBarControl());
  };
  TUITest::KeyDown(VK_MENU);
  TUITest::PressKey('F');
  TUITest::KeyUp(VK_MENU);
  ASSERT_NE(MenuOf("subFile"), nullptr);
  EXPECT_TRUE(ztest::MatchesGolden(MenuOf("subFile")->GetHandle(), "golden/editor_file_menu.png"));
  TUITest::PressKey(VK_ESCAPE);
  TUITest::PressKey(VK_ESCAPE);

  TcbBarControl* Toolbar = FEditorManager->BarByCaption("Toolbar")->GetControl();
  auto* Save = dynamic_cast<TcbBarSubItem*>(TUITest::Find(FEditor, "subSave"));
  TcbBarItemControl* SaveControl = nullptr;
  for (Integer i = 0; i < Toolbar->GetItemLinks()->GetCount(); ++i)
    if (Toolbar->GetItemLinks()->GetItem(i)->GetItem() == Save) SaveControl = Toolbar->GetItemLinks()->GetItem(i)->GetControl();
  ASSERT_NE(SaveControl, nullptr);
  Toolbar->BeginKeyboardMode(SaveControl);
  TUITest::PressKey(VK_DOWN);
  ASSERT_NE(MenuOf("subSave"), nullptr);
  EXPECT_TRUE(ztest::MatchesGolden(MenuOf("subSave")->GetHandle(), "golden/editor_save_drop_down.png"));
  TUITest::PressKey(VK_ESCAPE);
  TUITest::PressKey(VK_ESCAPE);
}

TEST_F(PopupMenuTest, CreationManagerAndBarSize) {
  OpenEditor();
  // The menu moves between the managers' lists; nil is ignored.
  auto* Menu = new TcbBarPopupMenu(FEditor);
  EXPECT_EQ(Menu->GetBarManager(), FEditorManager);
  Menu->SetBarManager(FManager);
  EXPECT_EQ(FManager->GetPopupMenu(FManager->GetPopupMenuCount() - 1), Menu);
  for (Integer i = 0; i < FEditorManager->GetPopupMenuCount(); ++i) EXPECT_NE(FEditorManager->GetPopupMenu(i), Menu);
  Menu->SetBarManager(nullptr);
  EXPECT_EQ(Menu->GetBarManager(), FManager);
  Menu->SetBarSize(-5);
  EXPECT_EQ(Menu->GetBarSize(), 0);
  delete Menu;
  // Without any manager there is no menu.
  for (TForm* Form : {static_cast<TForm*>(FEditor), FForm}) {
    ForgetForm(Form);
    delete Form;
  }
  FEditor = nullptr;
  FForm = nullptr;
  FManager = nullptr;
  ASSERT_EQ(BarManagers->GetCount(), 0);
  EXPECT_THROW(
      {
        try {
          TcbBarPopupMenu Orphan(nullptr);
        } catch (const Exception& E) {
          EXPECT_EQ(E.Message, "There are no TcbBarManagers available");
          throw;
        }
      },
      Exception);
}

}  // namespace
}  // namespace toolbars::testing
