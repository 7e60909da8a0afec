// The editor-like form's main menu: titles opening at once while the menu
// bar is in drop-down mode, hovering the next title, the order of the
// opening and closing events, a command that runs once after its chain
// closed, openings stopped by their own events, and the toolbar's save
// drop-down measured with its arrow.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/media/sound.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_sub_item.h"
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

}  // namespace
}  // namespace toolbars::testing
