// A bar manager's saved layout loaded again, on the headless backend: a
// form whose manager has N docked toolbars of ten named buttons each,
// saved once to an INI file (and, for up to 100 bars, to the settings
// store, whose saving writes the whole store at every value), then loaded
// from it again and again. At the end each load's bars per second is
// printed as a ratio to the settings store's load of 25 bars: loads in
// linear time keep the same ratio at every N, and the INI file's road
// keeps close to the store's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/forms/forms.h"
#include "platform/rtl/units.h"
#include "platform/user/backends/headless/headless.h"
#include "testing/temp_folder.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/toolbars_unit.h"

namespace {

using namespace plat;
using namespace toolbars;

constexpr int kButtons = 10;
const char kRegistryPath[] = "\\Software\\Zandrel Bench\\Bars";

struct TLayoutWindow {
  TLayoutWindow(int Bars, bool FromIni) {
    setenv("XDG_CONFIG_HOME", Dir.Path().c_str(), 1);
    headless::ResetScreen();
    InitializeUnit(FormsUnit());
    InitializeUnit(ToolbarsUnit());
    Form = new TForm(nullptr);
    Form->SetName("frmMain");
    Form->SetBounds(40, 30, 800, 600);
    Form->Show();
    Manager = new TcbBarManager(Form);
    Manager->SetName("cbBarManager1");
    for (int b = 0; b < Bars; ++b) {
      TcbBar* Bar = Manager->GetBars()->Add();
      Bar->SetCaption("Bar " + std::to_string(b));
      Bar->SetDockingStyle(dsTop);
      Bar->SetRow(b);
      for (int i = 0; i < kButtons; ++i) {
        auto* Button = new TcbBarButton(Form);
        Button->SetName("btn" + std::to_string(b) + "_" + std::to_string(i));
        Button->SetCaption("Tool " + std::to_string(i));
        Bar->GetItemLinks()->Add()->SetItem(Button);
      }
      Bar->SetVisible(true);
    }
    TUITest::RunUntilIdle();
    if (FromIni)
      Manager->SaveToIniFile(IniFile());
    else
      Manager->SaveToRegistry(kRegistryPath);
  }
  ~TLayoutWindow() {
    TUITest::ReleaseAll();
    delete Form;
    FinalizeUnit(ToolbarsUnit());
    FinalizeUnit(FormsUnit());
  }
  std::string IniFile() const { return Dir / "bars.ini"; }

  ztest::TTempFolder Dir;
  TForm* Form;
  TcbBarManager* Manager;
};

void LoadLayout(benchmark::State& State, bool FromIni) {
  const int Bars = int(State.range(0));
  TLayoutWindow Window(Bars, FromIni);
  for (auto _ : State) {
    if (FromIni)
      Window.Manager->LoadFromIniFile(Window.IniFile());
    else
      Window.Manager->LoadFromRegistry(kRegistryPath);
    TUITest::RunUntilIdle();
  }
  State.SetItemsProcessed(State.iterations() * Bars);
}

void BaseRegistry(benchmark::State& State) { LoadLayout(State, false); }
void IniFile(benchmark::State& State) { LoadLayout(State, true); }

}  // namespace

BENCHMARK(BaseRegistry)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(IniFile)->Arg(25)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  return RunWithRatios(argc, argv, "BaseRegistry/25", "bars/s to the store's load of 25 bars",
                       "items_per_second", "bars/s", 1.0);
}
