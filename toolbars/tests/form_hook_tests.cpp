// The mouse hook and the form's messages on the editor-like form: a press
// outside the open chain closes it (also after an OnCloseUp handler raised),
// a press inside it does not; floating bars follow the form's activation and
// its minimising, restoring and maximising; the manager sees a system colour
// change before the form; a display change brings a floating bar back into
// the work area; context help reaches the application only for items with
// a context.
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/exceptions.h"
#include "platform/user/input.h"
#include "platform/user/modules.h"
#include "platform/user/nonclient.h"
#include "platform/user/settings.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_hooks.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

class FormHookTest : public TToolbarLayoutFixture {
 protected:
  void OpenEditor() {
    FEditor = MakeEditorForm();
    FEditorManager = GetBarManagerByForm(FEditor);
    FMain = FEditorManager->BarByCaption("Main")->GetControl();
    FToolbar = FEditorManager->BarByCaption("Toolbar")->GetControl();
  }
  TcbBarSubItem* SubItem(const char* Name) const { return dynamic_cast<TcbBarSubItem*>(TUITest::Find(FEditor, Name)); }
  TcbBarSubMenuControl* MenuOf(const char* Name) const {
    return dynamic_cast<TcbBarSubMenuControl*>(SubItem(Name)->GetItemLinks()->GetBarControl());
  }
  TcbBarSubMenuControl* OpenFile() {
    AdvanceTestClock(1000);
    const TRect R = FMain->GetItemLinks()->GetItem(0)->GetItemRect();
    TUITest::ClickAt(FMain, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    return MenuOf("subFile");
  }
  // A floating bar of the editor's manager, shown.
  TcbBarControl* FloatBar() {
    TcbBar* Bar = FEditorManager->GetBars()->Add();
    Bar->SetCaption("Float");
    Bar->GetItemLinks()->Add()->SetItem(dynamic_cast<TcbBarItem*>(TUITest::Find(FEditor, "btnNew")));
    Bar->SetFloatLeft(300);
    Bar->SetFloatTop(200);
    Bar->SetFloatClientWidth(100);
    Bar->SetDockingStyle(dsNone);
    Bar->SetVisible(true);
    TUITest::RunUntilIdle();
    return Bar->GetControl();
  }
  static LRESULT MouseHook(UINT Msg, TPoint Screen, HWND Wnd) {
    MOUSEHOOKSTRUCT Info{Screen, Wnd, UINT(HTCLIENT), 0};
    return BarMouseHookProc(HC_ACTION, Msg, reinterpret_cast<LPARAM>(&Info));
  }

  TEditorBarsForm* FEditor = nullptr;
  TcbBarManager* FEditorManager = nullptr;
  TcbBarControl* FMain = nullptr;
  TcbBarControl* FToolbar = nullptr;
};

// The mouse hook's answer to a message with File open.
TEST_F(FormHookTest, APressOutsideTheOpenChainClosesIt) {
  OpenEditor();
  struct TCase {
    const char* Name;
    UINT Msg;
    std::function<TPoint()> Where;
    bool Closes;
    LRESULT Result;
  };
  auto Right = [](TControl* Control, Integer Dx, Integer Dy) {
    return Control->ClientToScreen(TPoint{Control->GetClientWidth() - Dx, Dy});
  };
  const TCase Cases[] = {
      {"press on the menu", WM_LBUTTONDOWN, [this] { return MenuOf("subFile")->ClientToScreen(TPoint{5, 5}); },
       false, 0},
      {"press on the menu bar", WM_LBUTTONDOWN, [&] { return Right(FMain, 4, 4); }, false, 0},
      {"move over the form", WM_MOUSEMOVE, [this] { return FEditor->ClientToScreen(TPoint{300, 350}); }, false, 0},
      {"right release over the form", WM_RBUTTONUP, [this] { return FEditor->ClientToScreen(TPoint{300, 350}); },
       false, 1},
      {"press on the toolbar", WM_LBUTTONDOWN, [&] { return Right(FToolbar, 4, 4); }, true, 0},
      {"press on the form", WM_LBUTTONDOWN, [this] { return FEditor->ClientToScreen(TPoint{300, 350}); }, true, 0},
      {"right press on the form", WM_RBUTTONDOWN, [this] { return FEditor->ClientToScreen(TPoint{300, 350}); }, true,
       0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    if (MenuOf("subFile") == nullptr) {
      ASSERT_NE(OpenFile(), nullptr);
    }
    const TPoint P = Case.Where();
    HWND Under = WindowFromPoint(P);
    EXPECT_EQ(MouseHook(Case.Msg, P, Under), Case.Result);
    EXPECT_EQ(MenuOf("subFile") == nullptr, Case.Closes);
    EXPECT_EQ(ActiveBarControl() == nullptr, Case.Closes);
  }
}

// Outside clicks through the input close menus, also after closing raised
// in an OnCloseUp handler.
TEST_F(FormHookTest, OutsideClicksCloseMenusAfterAHandlerRaised) {
  OpenEditor();
  std::vector<std::string> Errors;
  Application->OnException = [&Errors](TObject*, Exception* E) { Errors.push_back(E->Message); };
  int CloseUps = 0;
  SubItem("subFile")->OnCloseUp = [&CloseUps](TObject*) {
    if (++CloseUps == 1) throw Exception("close-up failed");
  };
  ASSERT_NE(OpenFile(), nullptr);
  TUITest::ClickAt(FEditor, 300, 350);
  EXPECT_EQ(Errors, std::vector<std::string>{"close-up failed"});
  if (MenuOf("subFile") == nullptr) {
    ASSERT_NE(OpenFile(), nullptr);
  }
  TUITest::ClickAt(FEditor, 300, 350);
  EXPECT_EQ(MenuOf("subFile"), nullptr);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_EQ(Errors.size(), 1u);
  Application->OnException = nullptr;
}

// Floating bars follow the form: another form of the program or another
// program hides them, a bar window of the same manager does not; minimising
// hides them and restoring or maximising (system bits set) shows them.
TEST_F(FormHookTest, FloatingBarsFollowTheFormsActivationAndState) {
  OpenEditor();
  TcbBarControl* Float = FloatBar();
  ASSERT_NE(Float, nullptr);
  HWND FormWnd = FEditor->GetHandle();
  TForm* Other = MakeForm("Other");
  Other->SetBounds(10, 10, 50, 50);
  Other->HandleNeeded();
  struct TCase {
    const char* Name;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    bool Shown;
  };
  const TCase Cases[] = {
      {"another form", WM_ACTIVATE, WA_INACTIVE, LPARAM(Other->GetHandle()), false},
      {"back", WM_ACTIVATE, WA_ACTIVE, LPARAM(Other->GetHandle()), true},
      {"a bar of the same manager", WM_ACTIVATE, WA_INACTIVE, LPARAM(Float->GetHandle()), true},
      {"another program", WM_ACTIVATEAPP, 0, 0, false},
      {"back again", WM_ACTIVATE, WA_ACTIVE, 0, true},
      {"minimised", WM_SYSCOMMAND, SC_MINIMIZE, 0, false},
      {"restored", WM_SYSCOMMAND, SC_RESTORE | 3, 0, true},
      {"minimised again", WM_SYSCOMMAND, SC_MINIMIZE | 1, 0, false},
      {"maximised by a caption double click", WM_SYSCOMMAND, SC_MAXIMIZE | 2, 0, true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    SendMessage(FormWnd, Case.Msg, Case.WParam, Case.LParam);
    EXPECT_EQ(IsWindowVisible(Float->GetHandle()) != 0, Case.Shown);
  }
  SendMessage(FormWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  TUITest::RunUntilIdle();
  // Real activation of another form and back.
  Other->Show();
  TUITest::RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(Float->GetHandle()));
  FEditor->SetFocus();
  TUITest::RunUntilIdle();
  EXPECT_TRUE(IsWindowVisible(Float->GetHandle()));
  // A minimised form keeps them hidden on activation.
  ShowWindow(FormWnd, SW_MINIMIZE);
  SendMessage(FormWnd, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_FALSE(IsWindowVisible(Float->GetHandle()));
  ShowWindow(FormWnd, SW_RESTORE);
}

TEST_F(FormHookTest, TheManagerSeesASystemColourChangeBeforeTheForm) {
  OpenEditor();
  auto FaceColour = [this] {
    LOGBRUSH Brush{};
    GetObject(FEditorManager->GetFlatFaceBrush(), sizeof(Brush), &Brush);
    return Brush.lbColor;
  };
  COLORREF SeenByForm = 0;
  TWndMethod Old = FEditor->GetWindowProc();
  FEditor->SetWindowProc([&](TMessage& Message) {
    if (Message.Msg == WM_SYSCOLORCHANGE && SeenByForm == 0) SeenByForm = FaceColour();
    Old(Message);
  });
  const COLORREF Before = FaceColour();
  const int Index = COLOR_BTNFACE;
  const COLORREF Saved = GetSysColor(COLOR_BTNFACE);
  const COLORREF Changed = RGB(200, 120, 40);
  SetSysColors(1, &Index, &Changed);
  TUITest::RunUntilIdle();
  const COLORREF After = FaceColour();
  SetSysColors(1, &Index, &Saved);
  TUITest::RunUntilIdle();
  FEditor->SetWindowProc(Old);
  EXPECT_NE(After, Before);
  EXPECT_EQ(SeenByForm, After);
}

// A floating bar off the work area moves back in on a display change:
// bottom, top, right, left in that order.
TEST_F(FormHookTest, ADisplayChangeBringsFloatingBarsIntoTheWorkArea) {
  OpenEditor();
  TcbBarControl* Float = FloatBar();
  ASSERT_NE(Float, nullptr);
  RECT Work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &Work, 0);
  const Integer W = Float->GetWidth();
  const Integer H = Float->GetHeight();
  struct TCase {
    TPoint At;
    TPoint Expected;
  };
  const TCase Cases[] = {
      {{Work.Right + 50, Work.Bottom + 50}, {Work.Right - W, Work.Bottom - H}},
      {{Work.Left - 500, Work.Top - 40}, {Work.Left, Work.Top}},
      {{100, 100}, {100, 100}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.At.X);
    Float->SetBounds(Case.At.X, Case.At.Y, W, H);
    SendMessage(FEditor->GetHandle(), WM_DISPLAYCHANGE, 32, 0);
    RECT R;
    GetWindowRect(Float->GetHandle(), &R);
    EXPECT_EQ(R.Left, Case.Expected.X);
    EXPECT_EQ(R.Top, Case.Expected.Y);
  }
}

// Context help over a toolbar item: nothing for context 0, the
// application's help with the item's context otherwise (popup help with the
// form's help border icon).
TEST_F(FormHookTest, ContextHelpReachesTheApplicationOnlyWithAContext) {
  OpenEditor();
  std::vector<std::pair<UINT, intptr_t>> Asked;
  TBarHelpRequest Old = SetBarHelpRequest([&Asked](UINT Command, intptr_t Data) {
    Asked.emplace_back(Command, Data);
    return true;
  });
  auto* Open = dynamic_cast<TcbBarButton*>(TUITest::Find(FEditor, "btnOpen"));
  TcbBarItemLink* Link = nullptr;
  for (Integer i = 0; i < FToolbar->GetItemLinks()->GetCount(); ++i)
    if (FToolbar->GetItemLinks()->GetItem(i)->GetItem() == Open) Link = FToolbar->GetItemLinks()->GetItem(i);
  ASSERT_NE(Link, nullptr);
  const TRect R = Link->GetItemRect();
  struct TCase {
    THelpContext Context;
    bool HelpIcon;
    std::vector<UINT> Commands;
  };
  const TCase Cases[] = {
      {0, false, {}},
      {55, false, {HELP_CONTEXT}},
      {56, true, {HELP_SETPOPUP_POS, HELP_CONTEXTPOPUP}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Context);
    Open->SetHelpContext(Case.Context);
    TBorderIcons Icons = FEditor->GetBorderIcons();
    Case.HelpIcon ? Icons.Include(biHelp) : Icons.Exclude(biHelp);
    FEditor->SetBorderIcons(Icons);
    Asked.clear();
    HELPINFO Info;
    Info.iContextType = HELPINFO_WINDOW;
    Info.iCtrlId = 0;
    Info.hItemHandle = FToolbar->GetHandle();
    Info.dwContextId = 0;
    Info.MousePos = FToolbar->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    SendMessage(FEditor->GetHandle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&Info));
    std::vector<UINT> Commands;
    for (const auto& [Command, Data] : Asked) Commands.push_back(Command);
    EXPECT_EQ(Commands, Case.Commands);
    if (!Asked.empty()) {
      EXPECT_EQ(Asked.back().second, intptr_t(Case.Context));
    }
  }
  SetBarHelpRequest(Old);
}

}  // namespace
}  // namespace toolbars::testing
