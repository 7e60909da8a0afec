// Shared by the tests of menu windows and sub-menu items: a shown form with
// a manager whose menus use the built-in font (as the system's menu font),
// menus of commands, and opening a menu window at a screen point the way a
// popup menu does.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/input.h"
#include "platform/user/settings.h"
#include "platform/user/user.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/tests/toolbars_test_support.h"

namespace toolbars::testing {

class TMenuFixture : public TToolbarsTest {
 protected:
  void SetUp() override {
    TToolbarsTest::SetUp();
    plat::NONCLIENTMETRICS Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    plat::SystemParametersInfo(plat::SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
    std::strncpy(Metrics.lfMenuFont.lfFaceName, plat::kFixedMetricFace, plat::LF_FACESIZE - 1);
    plat::SystemParametersInfo(plat::SPI_SETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
    FForm = MakeForm();
    FForm->SetBounds(50, 40, 400, 300);
    FForm->Show();
    FManager = MakeManager(FForm);
    MenusExpanded = false;
  }
  void TearDown() override {
    plat::TUITest::ReleaseAll();
    TToolbarsTest::TearDown();
  }

  // A button with this caption in Links; its clicks are recorded.
  TcbBarButton* AddCommand(TcbBarItemLinks* Links, const std::string& Caption) {
    auto* Button = new TcbBarButton(FForm);
    Button->SetCaption(Caption);
    Button->OnClick = [this, Caption](plat::TObject*) { FClicked.push_back(Caption); };
    Links->Add()->SetItem(Button);
    return Button;
  }
  TcbBarSubItem* MakeSubItem(const std::string& Caption, const std::vector<std::string>& Commands) {
    auto* Item = new TcbBarSubItem(FForm);
    Item->SetCaption(Caption);
    for (const std::string& Command : Commands) AddCommand(Item->GetItemLinks(), Command);
    return Item;
  }
  // A shown toolbar with these commands, alone on its row of a dock site.
  TcbBar* Docked(const std::string& Caption, TcbBarDockingStyle Style, Integer Row,
                 const std::vector<std::string>& Commands) {
    TcbBar* Bar = FManager->GetBars()->Add();
    Bar->SetCaption(Caption);
    Bar->SetShowMark(false);
    for (const std::string& Command : Commands) AddCommand(Bar->GetItemLinks(), Command);
    Bar->SetDockingStyle(Style);
    Bar->SetRow(Row);
    Bar->SetOneOnRow(true);
    Bar->SetVisible(true);
    plat::TUITest::RunUntilIdle();
    return Bar;
  }
  // The menu window of Links, placed at a screen point and shown.
  TcbBarSubMenuControl* Open(TcbBarItemLinks* Links, TPoint At, Integer ExclusionWidth = 0,
                             Integer ExclusionHeight = 0) {
    auto* Menu = dynamic_cast<TcbBarSubMenuControl*>(Links->CreateBarControl());
    Menu->SetBounds(At.X, At.Y, Menu->GetWidth(), Menu->GetHeight());
    Menu->SetExclusionWidth(ExclusionWidth);
    Menu->SetExclusionHeight(ExclusionHeight);
    Menu->ShowMenu();
    plat::TUITest::RunUntilIdle();
    return Menu;
  }
  static TRect WindowRect(TCustomcbBarControl* Window) {
    TRect R;
    plat::GetWindowRect(Window->GetHandle(), &R);
    return R;
  }
  static TRect RectOf(TcbBarItemLinks* Links, Integer Index) { return Links->GetItem(Index)->GetItemRect(); }
  static std::string Selected(TCustomcbBarControl* Window) {
    TcbBarItemControl* Control = Window->GetSelectedControl();
    return Control != nullptr && Control->GetItem() != nullptr ? Control->GetItem()->GetCaption() : "";
  }
  static void Key(TCustomcbBarControl* Window, Word Key, plat::LPARAM LParam = 0) {
    plat::SendMessage(Window->GetHandle(), plat::WM_KEYDOWN, Key, LParam);
  }

  plat::TForm* FForm = nullptr;
  TcbBarManager* FManager = nullptr;
  std::vector<std::string> FClicked;
};

}  // namespace toolbars::testing
