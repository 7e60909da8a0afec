// The editor-like form's main menu: titles opening at once while the menu
// bar is in drop-down mode, hovering the next title, the order of the
// opening and closing events, a command that runs once after its chain
// closed, openings stopped by their own events, the toolbar's save
// drop-down measured with its arrow; personalised menus expanding (after
// 4 s untouched, by Ctrl+Down, by Down on the last command, by hovering the
// expand button) and staying expanded in the same menu mode; Escape, Left
// and Right between the menus and the menu bar; keyboard mode entered by a
// click on a title or begun for the keys, and the focus it gives back.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/forms/std_edits.h"
#include "platform/media/sound.h"
#include "platform/rtl/clock.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/bar_system.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

class MainMenuTest : public TToolbarLayoutFixture {
 protected:
  void OpenEditor() {
    FEditor = MakeEditorForm();
    FEditorManager = GetBarManagerByForm(FEditor);
    FMain = FEditorManager->BarByCaption("Main")->GetControl();
    for (const char* Name : {"subFile", "subEdit"}) {
      auto* Item = dynamic_cast<TcbBarSubItem*>(TUITest::Find(FEditor, Name));
      const std::string Caption = Item->GetCaption();
      Item->OnPopup = [this, Caption](TObject*) { FEvents.push_back("popup " + Caption); };
      Item->OnClick = [this, Caption](TObject*) { FEvents.push_back("click " + Caption); };
      Item->OnCloseUp = [this, Caption](TObject*) { FEvents.push_back("closeup " + Caption); };
    }
    FEditorManager->OnClickItem = [this](TcbBarManager*, TcbBarItem* Item) {
      FEvents.push_back("clickitem " + Item->GetCaption());
    };
    // The menu bar in drop-down mode, as a press on it puts it.
    FMain->SetIsActive(true);
    FMain->SetDropDownMode(true);
  }
  TcbBarSubItem* SubItem(const char* Name) const { return dynamic_cast<TcbBarSubItem*>(TUITest::Find(FEditor, Name)); }
  TcbBarSubMenuControl* MenuOf(const char* Name) const {
    return dynamic_cast<TcbBarSubMenuControl*>(SubItem(Name)->GetItemLinks()->GetBarControl());
  }
  // Import AVI and Exit of the File menu, and Move Up and Move Down of the
  // Edit menu, used rarely.
  void MarkRareCommands() {
    for (Integer i : {5, 6}) SubItem("subFile")->GetItemLinks()->GetItem(i)->SetMostRecentlyUsed(false);
    for (Integer i : {3, 4}) SubItem("subEdit")->GetItemLinks()->GetItem(i)->SetMostRecentlyUsed(false);
  }
  TcbBarSubMenuControl* OpenTitle(Integer Index) {
    AdvanceTestClock(1000);  // not the second press of a double click
    const TPoint P = CentreOf(FMain->GetItemLinks(), Index);
    TUITest::ClickAt(FMain, P.X, P.Y);
    return MenuOf(Index == 0 ? "subFile" : "subEdit");
  }
  static std::string Selected(TCustomcbBarControl* Window) {
    TcbBarItemControl* Control = Window->GetSelectedControl();
    return Control != nullptr && Control->GetItem() != nullptr ? Control->GetItem()->GetCaption() : "";
  }
  static void Wait(uint64_t Milliseconds) {
    AdvanceTestClock(Milliseconds);
    TUITest::RunUntilIdle();
  }
  static TPoint CentreOf(TcbBarItemLinks* Links, Integer Index) {
    const TRect R = Links->GetItem(Index)->GetItemRect();
    return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
  }

  TEditorBarsForm* FEditor = nullptr;
  TcbBarManager* FEditorManager = nullptr;
  TcbBarControl* FMain = nullptr;
  std::vector<std::string> FEvents;
};

TEST_F(MainMenuTest, FileOpensBelowItsTitleEditFollowsTheMouseAndOpenRunsOnce) {
  OpenEditor();
  TcbBarItemLinks* Titles = FMain->GetItemLinks();
  TPoint P = CentreOf(Titles, 0);
  TUITest::ClickAt(FMain, P.X, P.Y);
  TcbBarSubMenuControl* File = MenuOf("subFile");
  ASSERT_NE(File, nullptr);
  EXPECT_TRUE(IsWindowVisible(File->GetHandle()));
  const TRect Title = Titles->GetItem(0)->GetItemRect();
  const TPoint Below = FMain->ClientToScreen(TPoint{Title.Left, Title.Bottom});
  TRect W;
  GetWindowRect(File->GetHandle(), &W);
  EXPECT_EQ(W.Left, Below.X);
  EXPECT_EQ(W.Top, Below.Y);
  EXPECT_EQ(File->GetExclusionHeight(), Title.Height());
  EXPECT_EQ(File->GetParentBar(), FMain);
  EXPECT_EQ(ActiveBarControl(), File);
  EXPECT_TRUE(Titles->GetItem(0)->GetControl()->GetPressed());
  EXPECT_EQ(FEvents, (std::vector<std::string>{"popup &File", "clickitem &File", "click &File"}));

  FEvents.clear();
  P = CentreOf(Titles, 1);
  TUITest::MouseMove(FMain, P.X, P.Y);
  EXPECT_EQ(MenuOf("subFile"), nullptr);
  ASSERT_NE(MenuOf("subEdit"), nullptr);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"closeup &File", "popup &Edit", "clickitem &Edit", "click &Edit"}));

  P = CentreOf(Titles, 0);
  TUITest::MouseMove(FMain, P.X, P.Y);
  File = MenuOf("subFile");
  ASSERT_NE(File, nullptr);
  std::vector<std::string> Sounds;
  TSoundRecorder Old = SetSoundRecorder([&Sounds](const std::string& Sound, DWORD) { Sounds.push_back(Sound); });
  auto* Open = dynamic_cast<TcbBarButton*>(TUITest::Find(FEditor, "btnOpen"));
  int Runs = 0;
  bool ChainOpenDuringClick = true;
  Open->OnClick = [&](TObject* Sender) {
    ++Runs;
    EXPECT_EQ(dynamic_cast<TcbBarButton*>(Sender)->GetTag(), 102);
    ChainOpenDuringClick = ActiveBarControl() != nullptr || MenuOf("subFile") != nullptr;
  };
  TcbBarItemLinks* Commands = SubItem("subFile")->GetItemLinks();
  P = CentreOf(Commands, 1);
  TUITest::ClickAt(File, P.X, P.Y);
  SetSoundRecorder(Old);
  EXPECT_EQ(Runs, 1);
  EXPECT_FALSE(ChainOpenDuringClick);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_NE(std::find(Sounds.begin(), Sounds.end(), BarSoundName(kBarSoundCommand)), Sounds.end());
  EXPECT_FALSE(Titles->GetItem(0)->GetControl()->GetPressed());
}

TEST_F(MainMenuTest, OpeningStopsWhenItsEventsCloseTheChainOrFreeTheForm) {
  OpenEditor();
  TcbBarControl* Main = FMain;
  SubItem("subFile")->OnPopup = [Main](TObject*) { Main->HideAll(); };
  TcbBarItemLinks* Titles = FMain->GetItemLinks();
  TPoint P = CentreOf(Titles, 0);
  TUITest::ClickAt(FMain, P.X, P.Y);
  EXPECT_EQ(MenuOf("subFile"), nullptr);
  EXPECT_EQ(ActiveBarControl(), nullptr);

  // A click handler that frees the form with its bars and menus.
  FMain->SetIsActive(true);
  FMain->SetDropDownMode(true);
  TEditorBarsForm* Form = FEditor;
  SubItem("subEdit")->OnClick = [this, Form](TObject*) {
    ForgetForm(Form);
    delete Form;
  };
  P = CentreOf(Titles, 1);
  TUITest::ClickAt(FMain, P.X, P.Y);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  TUITest::RunUntilIdle();
}

// Each handler of the menus (the File menu's OnPopup, OnClick, OnCloseUp
// and OnPaintBar, a command's OnClick, the manager's OnClickItem, the popup
// menu's OnPopup, OnCloseUp and OnPaintBar) frees its own item, its menu's
// item, the main menu bar or the whole form, reached by the mouse or the
// keys: the chain closes, nothing that went is touched (the sanitizer
// build proves it) and no capture is left.
TEST_F(MainMenuTest, AMenuHandlerMayFreeItsItemItsMenuItsBarOrItsForm) {
  enum TVictim { vOwn, vFile, vBar, vForm };
  enum THandler {
    hPopup,
    hClick,
    hCloseUp,
    hPaintBar,
    hCommand,
    hClickItem,
    hPopupMenuPopup,
    hPopupMenuCloseUp,
    hPopupMenuPaintBar
  };
  enum TWay { wClickTitle, wEscape, wClickCommand, wKeys, wPopupMenu };
  const struct {
    const char* Name;
    THandler Handler;
    TVictim Victim;
    TWay Way;
  } Cases[] = {
      {"File's OnPopup frees the bar", hPopup, vBar, wClickTitle},
      {"File's OnPopup frees the form, by the keys", hPopup, vForm, wKeys},
      {"File's OnClick frees File", hClick, vOwn, wClickTitle},
      {"File's OnCloseUp frees the bar, Escape", hCloseUp, vBar, wEscape},
      {"File's OnCloseUp frees the form, Escape", hCloseUp, vForm, wEscape},
      {"File's OnCloseUp frees the bar, a command", hCloseUp, vBar, wClickCommand},
      {"Open's OnClick frees File", hCommand, vFile, wClickCommand},
      {"Open's OnClick frees the form, by the keys", hCommand, vForm, wKeys},
      {"OnClickItem frees Open", hClickItem, vOwn, wClickCommand},
      {"OnClickItem frees the form", hClickItem, vForm, wClickCommand},
      {"the popup menu's OnPopup frees it", hPopupMenuPopup, vOwn, wPopupMenu},
      {"the popup menu's OnCloseUp frees it", hPopupMenuCloseUp, vOwn, wPopupMenu},
      {"the popup menu's OnCloseUp frees the form", hPopupMenuCloseUp, vForm, wPopupMenu},
      {"File's OnPaintBar frees File", hPaintBar, vOwn, wClickTitle},
      {"File's OnPaintBar frees the bar", hPaintBar, vBar, wClickTitle},
      {"File's OnPaintBar frees the form, by the keys", hPaintBar, vForm, wKeys},
      {"the popup menu's OnPaintBar frees it", hPopupMenuPaintBar, vOwn, wPopupMenu},
      {"the popup menu's OnPaintBar frees the form", hPopupMenuPaintBar, vForm, wPopupMenu},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    AdvanceTestClock(1000);
    OpenEditor();
    TEditorBarsForm* Form = FEditor;
    TcbBarManager* Manager = FEditorManager;
    TcbBarSubItem* File = SubItem("subFile");
    auto* Open = dynamic_cast<TcbBarButton*>(TUITest::Find(Form, "btnOpen"));
    auto* Popup = dynamic_cast<TcbBarPopupMenu*>(TUITest::Find(Form, "pumFrames"));
    ASSERT_NE(Popup, nullptr);
    TComponent* Own = Popup;
    if (c.Handler == hPopup || c.Handler == hClick || c.Handler == hCloseUp || c.Handler == hPaintBar) Own = File;
    if (c.Handler == hCommand || c.Handler == hClickItem) Own = Open;
    TcbBar* MainBar = Manager->BarByCaption("Main");
    bool Freed = false;
    auto Free = [&] {
      if (Freed) return;
      Freed = true;
      switch (c.Victim) {
        case vOwn:
          delete Own;
          break;
        case vFile:
          delete File;
          break;
        case vBar:
          delete MainBar;
          break;
        case vForm:
          ForgetForm(Form);
          delete Form;
          FEditor = nullptr;
          break;
      }
    };
    switch (c.Handler) {
      case hPopup:
        File->OnPopup = [&](TObject*) { Free(); };
        break;
      case hClick:
        File->OnClick = [&](TObject*) { Free(); };
        break;
      case hCloseUp:
        File->OnCloseUp = [&](TObject*) { Free(); };
        break;
      case hCommand:
        Open->OnClick = [&](TObject*) { Free(); };
        break;
      case hClickItem:
        Manager->OnClickItem = [&](TcbBarManager*, TcbBarItem* Item) {
          if (Item == Open) Free();
        };
        break;
      case hPopupMenuPopup:
        Popup->OnPopup = [&](TObject*) { Free(); };
        break;
      case hPopupMenuCloseUp:
        Popup->OnCloseUp = [&](TObject*) { Free(); };
        break;
      case hPaintBar:
        File->SetBarSize(20);
        File->OnPaintBar = [&](TObject*, TCanvas*, const TRect&) { Free(); };
        break;
      case hPopupMenuPaintBar:
        Popup->SetBarSize(20);
        Popup->OnPaintBar = [&](TObject*, TCanvas*, const TRect&) { Free(); };
        break;
    }
    // A click on File's title, which may free it.
    auto ClickFile = [&] {
      const TPoint P = FMain->ClientToScreen(CentreOf(FMain->GetItemLinks(), 0));
      TUITest::ClickAt(nullptr, P.X, P.Y);
    };
    switch (c.Way) {
      case wClickTitle:
        ClickFile();
        break;
      case wEscape:
        ClickFile();
        TUITest::PressKey(VK_ESCAPE);
        TUITest::PressKey(VK_ESCAPE);
        break;
      case wClickCommand: {
        ClickFile();
        ASSERT_FALSE(Freed);
        auto* Menu = dynamic_cast<TcbBarSubMenuControl*>(File->GetItemLinks()->GetBarControl());
        ASSERT_NE(Menu, nullptr);
        const TPoint P = Menu->ClientToScreen(CentreOf(File->GetItemLinks(), 1));
        TUITest::ClickAt(nullptr, P.X, P.Y);
        break;
      }
      case wKeys:
        FMain->SetIsActive(false);
        TUITest::RunUntilIdle();
        TUITest::PressKey('F', TShiftState{ssAlt});
        if (!Freed) TUITest::PressKey('O');
        break;
      case wPopupMenu: {
        // Escape waits for the popup's own loop, which takes it through the
        // keyboard hook; the message after it ends the loop's wait.
        const TPoint At = Form->ClientToScreen(TPoint{200, 200});
        headless::InjectKeyPress(VK_ESCAPE);
        PostMessage(Form->GetHandle(), WM_NULL, 0, 0);
        Popup->Popup(At.X, At.Y);
        break;
      }
    }
    TUITest::RunUntilIdle();
    EXPECT_TRUE(Freed);
    EXPECT_EQ(GetCapture(), nullptr);
    if (FEditor == nullptr) {
      EXPECT_EQ(ActiveBarControl(), nullptr);
    } else {
      // The form goes on: the chain closes, and the Edit menu opens from
      // its title.
      Manager->HideAll();
      EXPECT_EQ(ActiveBarControl(), nullptr);
      if (c.Victim != vBar) {
        TcbBarItemLinks* Titles = FMain->GetItemLinks();
        for (Integer i = 0; i < Titles->GetCount(); ++i)
          if (Titles->GetItem(i)->GetItem() == SubItem("subEdit")) {
            AdvanceTestClock(1000);
            const TPoint P = CentreOf(Titles, i);
            TUITest::ClickAt(FMain, P.X, P.Y);
          }
        EXPECT_NE(MenuOf("subEdit"), nullptr);
        Manager->HideAll();
      }
      ForgetForm(FEditor);
      delete FEditor;
      FEditor = nullptr;
    }
    FEvents.clear();
    if (HasFailure()) break;
  }
}

TEST_F(MainMenuTest, TitlesHaveNoArrowAndTheSaveDropDownHasOne) {
  OpenEditor();
  TcbBarControl* Tool = FEditorManager->BarByCaption("Toolbar")->GetControl();
  TcbBarSubItem* Save = SubItem("subSave");
  Save->SetShowCaption(false);
  TUITest::RunUntilIdle();
  TcbBarItemControl* SaveControl = nullptr;
  for (Integer i = 0; i < Tool->GetItemLinks()->GetCount(); ++i)
    if (Tool->GetItemLinks()->GetItem(i)->GetItem() == Save) SaveControl = Tool->GetItemLinks()->GetItem(i)->GetControl();
  ASSERT_NE(SaveControl, nullptr);
  EXPECT_EQ(SaveControl->GetWidth(), FEditorManager->GetButtonWidth() + Tool->GetItemHeight() / 2);
  TcbBarItemControl* File = FMain->GetItemLinks()->GetItem(0)->GetControl();
  Integer Pixels = -FMain->GetFont()->GetHeight();
  Pixels -= Pixels & 1;
  EXPECT_EQ(File->GetWidth(), FMain->GetCanvas()->TextWidth("File") + Pixels);
}

TEST_F(MainMenuTest, AnUntouchedMenuExpandsAfterFourSecondsAndTheNextOpensExpanded) {
  OpenEditor();
  MarkRareCommands();
  TcbBarSubMenuControl* File = OpenTitle(0);
  ASSERT_NE(File, nullptr);
  TcbBarItemLinks* Commands = SubItem("subFile")->GetItemLinks();
  EXPECT_EQ(Commands->ShownItemCount(), 5);
  EXPECT_TRUE(File->MarkExists());
  Wait(3999);
  EXPECT_EQ(Commands->ShownItemCount(), 5);
  Wait(1);
  EXPECT_EQ(Commands->ShownItemCount(), 7);
  EXPECT_FALSE(File->MarkExists());
  EXPECT_EQ(MenuOf("subFile"), File);  // the same window, made again
  EXPECT_TRUE(MenusExpanded);

  // In the same menu mode Edit opens with every command, the rare ones on
  // the lighter face.
  const TPoint P = CentreOf(FMain->GetItemLinks(), 1);
  TUITest::MouseMove(FMain, P.X, P.Y);
  TcbBarSubMenuControl* Edit = MenuOf("subEdit");
  ASSERT_NE(Edit, nullptr);
  TcbBarItemLinks* EditCommands = SubItem("subEdit")->GetItemLinks();
  EXPECT_EQ(EditCommands->ShownItemCount(), 5);
  TUITest::RunUntilIdle();
  HDC DC = GetDC(Edit->GetHandle());
  for (Integer i = 0; i < 5; ++i) {
    const bool Rare = i >= 3;
    EXPECT_EQ(EditCommands->GetItem(i)->GetControl()->GetNonRecent(), Rare) << i;
    const TRect R = EditCommands->GetItem(i)->GetItemRect();
    const COLORREF Face = GetSysColor(COLOR_BTNFACE);
    const COLORREF Expected = Rare ? RGB(GetRValue(Face) + 20, GetGValue(Face) + 20, GetBValue(Face) + 20) : Face;
    EXPECT_EQ(GetPixel(DC, R.Right - 2, R.Top + 1), Expected) << i;
  }
  ReleaseDC(Edit->GetHandle(), DC);
  FMain->HideAll();
}

TEST_F(MainMenuTest, CtrlDownAndDownOnTheLastCommandExpand) {
  OpenEditor();
  MarkRareCommands();
  TcbBarItemLinks* Commands = SubItem("subFile")->GetItemLinks();
  TcbBarSubMenuControl* File = OpenTitle(0);
  ASSERT_EQ(Commands->ShownItemCount(), 5);
  TUITest::KeyDown(VK_CONTROL);
  SendMessage(File->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
  TUITest::KeyUp(VK_CONTROL);
  EXPECT_EQ(Commands->ShownItemCount(), 7);
  FMain->HideAll();

  // A new menu mode: short again. Down on the last shown command expands
  // and moves on to the first command that was hidden.
  FMain->SetIsActive(true);
  FMain->SetDropDownMode(true);
  File = OpenTitle(0);
  ASSERT_NE(File, nullptr);
  ASSERT_EQ(Commands->ShownItemCount(), 5);
  SendMessage(File->GetHandle(), WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(Selected(File), Commands->GetItem(4)->GetItem()->GetCaption());
  SendMessage(File->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Commands->ShownItemCount(), 7);
  EXPECT_EQ(Selected(File), Commands->GetItem(5)->GetItem()->GetCaption());
  FMain->HideAll();
}

TEST_F(MainMenuTest, HoveringTheExpandButtonExpandsAfterASecond) {
  OpenEditor();
  MarkRareCommands();
  TcbBarSubMenuControl* File = OpenTitle(0);
  ASSERT_NE(File, nullptr);
  const TRect Button = File->GetExpandButtonRect();
  ASSERT_GT(Button.Height(), 0);
  TUITest::MouseMove(File, (Button.Left + Button.Right) / 2, (Button.Top + Button.Bottom) / 2);
  EXPECT_EQ(File->GetMarkState(), 1);
  // The title stays highlighted while the mouse is in its menu.
  EXPECT_EQ(Selected(FMain), "&File");
  Wait(999);
  EXPECT_EQ(SubItem("subFile")->GetItemLinks()->ShownItemCount(), 5);
  Wait(1);
  EXPECT_EQ(SubItem("subFile")->GetItemLinks()->ShownItemCount(), 7);
  FMain->HideAll();
}

TEST_F(MainMenuTest, EscapeLeftAndRightGoBackToTheMenuBar) {
  OpenEditor();
  std::vector<WPARAM> BarKeys;
  TWndMethod Old = FMain->GetWindowProc();
  FMain->SetWindowProc([&BarKeys, Old](TMessage& Message) {
    if (Message.Msg == WM_KEYDOWN) BarKeys.push_back(Message.WParam);
    Old(Message);
  });
  // Right and Left go to the menu bar, which moves to the next or the
  // previous title (closing this menu).
  for (WPARAM Key : {VK_RIGHT, VK_LEFT}) {
    TcbBarSubMenuControl* File = OpenTitle(0);
    ASSERT_NE(File, nullptr);
    BarKeys.clear();
    SendMessage(File->GetHandle(), WM_KEYDOWN, Key, 0);
    EXPECT_EQ(BarKeys, (std::vector<WPARAM>{Key}));
    FMain->SetIsActive(true);
    FMain->SetDropDownMode(true);
  }
  // Escape closes the menu; its title stays selected on the active bar.
  TcbBarSubMenuControl* File = OpenTitle(0);
  ASSERT_NE(File, nullptr);
  SendMessage(File->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(MenuOf("subFile"), nullptr);
  EXPECT_EQ(Selected(FMain), "&File");
  EXPECT_TRUE(FMain->GetIsActive());
  EXPECT_FALSE(FMain->GetDropDownMode());
  FMain->SetWindowProc(Old);
  FMain->HideAll();
}

TEST_F(MainMenuTest, DownOnATitleInKeyboardModeOpensItsMenuAndRightMovesOn) {
  OpenEditor();
  FMain->HideAll();
  FMain->BeginKeyboardMode(nullptr);
  ASSERT_EQ(Selected(FMain), "&File");
  SendMessage(FMain->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
  TcbBarSubMenuControl* File = MenuOf("subFile");
  ASSERT_NE(File, nullptr);
  EXPECT_EQ(Selected(File), "&New");
  EXPECT_FALSE(File->GetSelectedControl()->GetSelectedByMouse());
  SendMessage(File->GetHandle(), WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(MenuOf("subFile"), nullptr);
  TcbBarSubMenuControl* Edit = MenuOf("subEdit");
  ASSERT_NE(Edit, nullptr);
  EXPECT_EQ(Selected(FMain), "&Edit");
  EXPECT_EQ(ActiveBarControl(), Edit);
  FMain->HideAll();
  EXPECT_EQ(MenuOf("subEdit"), nullptr);
}

// A click on a title with the bar at rest: the menu opens and the bar goes
// into keyboard mode; the mouse opens the next title's menu; a command runs
// once and keyboard mode ends with the focus back where it was; a second
// click on an open title closes it and ends keyboard mode.
TEST_F(MainMenuTest, AClickOnATitleEntersKeyboardModeAndACommandGivesTheFocusBack) {
  OpenEditor();
  FMain->HideAll();
  ASSERT_FALSE(FMain->GetIsActive());
  auto* Edit = new TEdit(FEditor);
  Edit->SetParent(FEditor);
  Edit->SetBounds(20, 300, 120, 21);
  Edit->SetFocus();
  TUITest::RunUntilIdle();
  ASSERT_EQ(GetFocus(), Edit->GetHandle());

  TcbBarItemLinks* Titles = FMain->GetItemLinks();
  OpenTitle(0);
  ASSERT_NE(MenuOf("subFile"), nullptr);
  EXPECT_EQ(FEditorManager->GetKeyboardBarControl(), FMain);
  EXPECT_TRUE(FMain->GetDropDownMode());
  TPoint P = CentreOf(Titles, 1);
  TUITest::MouseMove(FMain, P.X, P.Y);
  EXPECT_EQ(MenuOf("subFile"), nullptr);
  TcbBarSubMenuControl* EditMenu = MenuOf("subEdit");
  ASSERT_NE(EditMenu, nullptr);
  EXPECT_EQ(FEditorManager->GetKeyboardBarControl(), FMain);

  auto* Insert = dynamic_cast<TcbBarButton*>(TUITest::Find(FEditor, "btnInsertFrame"));
  int Runs = 0;
  Insert->OnClick = [&Runs](TObject*) { ++Runs; };
  TcbBarItemLinks* Commands = SubItem("subEdit")->GetItemLinks();
  ASSERT_EQ(Commands->GetItem(1)->GetItem(), Insert);
  P = CentreOf(Commands, 1);
  TUITest::ClickAt(EditMenu, P.X, P.Y);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_EQ(FEditorManager->GetKeyboardBarControl(), nullptr);
  EXPECT_FALSE(FMain->GetIsActive());
  EXPECT_EQ(GetFocus(), Edit->GetHandle());

  // Open, then click the open title again.
  OpenTitle(0);
  ASSERT_NE(MenuOf("subFile"), nullptr);
  EXPECT_EQ(FEditorManager->GetKeyboardBarControl(), FMain);
  OpenTitle(0);
  TUITest::RunUntilIdle();
  EXPECT_EQ(MenuOf("subFile"), nullptr);
  EXPECT_EQ(FEditorManager->GetKeyboardBarControl(), nullptr);
  EXPECT_FALSE(FMain->GetIsActive());
  EXPECT_FALSE(Titles->GetItem(0)->GetControl()->GetPressed());
  EXPECT_EQ(GetFocus(), Edit->GetHandle());
}

// Keyboard mode begun as Alt begins it: Down opens the first menu with its
// first command selected, Escape closes it leaving its title selected, and
// a second Escape ends keyboard mode.
TEST_F(MainMenuTest, DownOpensTheFirstMenuAndEachEscapeGoesBackOneStep) {
  OpenEditor();
  FMain->HideAll();
  FMain->BeginKeyboardMode(nullptr);
  ASSERT_EQ(FEditorManager->GetKeyboardBarControl(), FMain);
  ASSERT_EQ(Selected(FMain), "&File");
  EXPECT_EQ(MenuOf("subFile"), nullptr);
  SendMessage(FMain->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
  TcbBarSubMenuControl* File = MenuOf("subFile");
  ASSERT_NE(File, nullptr);
  EXPECT_EQ(Selected(File), "&New");
  SendMessage(File->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(MenuOf("subFile"), nullptr);
  EXPECT_EQ(Selected(FMain), "&File");
  EXPECT_EQ(FEditorManager->GetKeyboardBarControl(), FMain);
  SendMessage(FMain->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(FEditorManager->GetKeyboardBarControl(), nullptr);
  EXPECT_FALSE(FMain->GetIsActive());
  EXPECT_EQ(Selected(FMain), "");
}

}  // namespace
}  // namespace toolbars::testing
