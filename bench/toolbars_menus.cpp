// The toolbar framework as the editor's main window uses it, on the
// headless backend: a shown form with a bar manager, a main menu of five
// menus and a docked toolbar of twenty buttons. Measured: opening a menu of
// twelve commands (its window made, laid out, shown and painted) and closing
// it again, and painting the toolbar (invalidated and painted at once).
// Beside them, one frame of a 60 Hz display (16.7 ms, timed by hand, not
// slept): the ratio says how many of each fit in that frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/forms/forms.h"
#include "testing/ui/ui_test_kit.h"
#include "platform/rtl/units.h"
#include "platform/user/backends/headless/headless.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/toolbars_unit.h"

namespace {

using namespace plat;
using namespace toolbars;

constexpr int kMenus = 5, kMenuCommands = 12, kButtons = 20;

void BaseDisplayFrame(benchmark::State& State) {
  for (auto _ : State) State.SetIterationTime(1.0 / 60);
  State.SetItemsProcessed(State.iterations());
}

// The window: a main menu bar and a toolbar below it.
struct TWindow {
  TWindow() {
    headless::ResetScreen();
    InitializeUnit(FormsUnit());
    InitializeUnit(ToolbarsUnit());
    Form = new TForm(nullptr);
    Form->SetName("frmMain");
    Form->SetBounds(40, 30, 800, 600);
    Form->Show();
    Manager = new TcbBarManager(Form);
    Manager->SetName("cbBarManager1");
    TcbBar* MainMenu = AddBar("Main Menu", 0);
    MainMenu->SetIsMainMenu(true);
    for (int m = 0; m < kMenus; ++m) {
      auto* Menu = new TcbBarSubItem(Form);
      Menu->SetCaption("&Menu " + std::to_string(m + 1));
      for (int c = 0; c < kMenuCommands; ++c)
        AddButton(Menu->GetItemLinks(), "Command " + std::to_string(c + 1) + "\tCtrl+F" +
                                            std::to_string(c + 1));
      MainMenu->GetItemLinks()->Add()->SetItem(Menu);
      if (m == 0) FirstMenu = Menu;
    }
    Toolbar = AddBar("Tools", 1);
    for (int b = 0; b < kButtons; ++b) AddButton(Toolbar->GetItemLinks(), "Tool " + std::to_string(b));
    MainMenu->SetVisible(true);
    Toolbar->SetVisible(true);
    TUITest::RunUntilIdle();
  }
  ~TWindow() {
    TUITest::ReleaseAll();
    delete Form;
    FinalizeUnit(ToolbarsUnit());
    FinalizeUnit(FormsUnit());
  }
  TcbBar* AddBar(const std::string& Caption, Integer Row) {
    TcbBar* Bar = Manager->GetBars()->Add();
    Bar->SetCaption(Caption);
    Bar->SetDockingStyle(dsTop);
    Bar->SetRow(Row);
    Bar->SetOneOnRow(true);
    return Bar;
  }
  void AddButton(TcbBarItemLinks* Links, const std::string& Caption) {
    auto* Button = new TcbBarButton(Form);
    Button->SetCaption(Caption);
    Links->Add()->SetItem(Button);
  }

  TForm* Form;
  TcbBarManager* Manager;
  TcbBarSubItem* FirstMenu = nullptr;
  TcbBar* Toolbar;
};

void OpenMenu(benchmark::State& State) {
  TWindow Window;
  for (auto _ : State) {
    auto* Menu =
        dynamic_cast<TcbBarSubMenuControl*>(Window.FirstMenu->GetItemLinks()->CreateBarControl());
    if (Menu == nullptr) {
      State.SkipWithError("no menu window");
      return;
    }
    Menu->SetBounds(60, 60, Menu->GetWidth(), Menu->GetHeight());
    Menu->ShowMenu();
    TUITest::RunUntilIdle();
    Menu->HideAll();  // a menu window frees itself
    if (IsBarControlAlive(Menu)) delete Menu;
    TUITest::RunUntilIdle();
  }
  State.SetItemsProcessed(State.iterations());
}

void PaintToolbar(benchmark::State& State) {
  TWindow Window;
  TcbBarControl* Control = Window.Toolbar->GetControl();
  if (Control == nullptr) {
    State.SkipWithError("no toolbar window");
    return;
  }
  for (auto _ : State) Control->Repaint();
  State.SetItemsProcessed(State.iterations());
}

}  // namespace

BENCHMARK(BaseDisplayFrame)->UseManualTime();
BENCHMARK(OpenMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK(PaintToolbar)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  return RunWithRatios(argc, argv, "BaseDisplayFrame", "per frame", "items_per_second", "per s",
                       1.0);
}
