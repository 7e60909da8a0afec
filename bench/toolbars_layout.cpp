// A bar manager's layout made, saved and loaded, on the headless backend: a
// shown form whose manager has N docked toolbars of ten named buttons
// each, each on a row of its own. Made in code (every bar added, filled and
// shown by the program, as a form's code makes them; and, for small N, all
// crowded into one row, where each new bar moves every other one) beside
// the same layout loaded from an INI file; saved to the settings store (the whole layout one batch, one
// change of the store) beside the same layout saved to an INI file; and
// loaded again from each. At the end each run's bars per second is printed
// as a ratio to the INI file's load of 100 bars: work in linear time keeps
// its ratio at every N.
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

enum TStore { stNone, stIni, stRegistry };

// Adds Bars docked toolbars of ten named buttons to Manager, each shown as
// it is made: each on a row of its own, or (not OwnRows) all in the first
// row, where each new bar goes first and pushes the others along.
void MakeBars(TForm* Form, TcbBarManager* Manager, int Bars, bool OwnRows = true) {
  const int First = Manager->GetBars()->GetCount();
  for (int b = First; b < First + Bars; ++b) {
    TcbBar* Bar = Manager->GetBars()->Add();
    Bar->SetCaption("Bar " + std::to_string(b));
    Bar->SetDockingStyle(dsTop);
    Bar->SetRow(b);
    Bar->SetOneOnRow(OwnRows);
    for (int i = 0; i < kButtons; ++i) {
      auto* Button = new TcbBarButton(Form);
      Button->SetName("btn" + std::to_string(b) + "_" + std::to_string(i));
      Button->SetCaption("Tool " + std::to_string(i));
      Bar->GetItemLinks()->Add()->SetItem(Button);
    }
    Bar->SetVisible(true);
  }
}

struct TLayoutWindow {
  TLayoutWindow(int Bars, TStore Store) {
    setenv("XDG_CONFIG_HOME", Dir.Path().c_str(), 1);
    headless::ResetScreen();
    InitializeUnit(FormsUnit());
    InitializeUnit(ToolbarsUnit());
    MakeForm();
    MakeBars(Form, Manager, Bars);
    TUITest::RunUntilIdle();
    if (Store == stIni) Manager->SaveToIniFile(IniFile());
    if (Store == stRegistry) Manager->SaveToRegistry(kRegistryPath);
  }
  ~TLayoutWindow() {
    DestroyForm();
    FinalizeUnit(ToolbarsUnit());
    FinalizeUnit(FormsUnit());
  }
  void MakeForm() {
    Form = new TForm(nullptr);
    Form->SetName("frmMain");
    Form->SetBounds(40, 30, 800, 600);
    Form->Show();
    Manager = new TcbBarManager(Form);
    Manager->SetName("cbBarManager1");
  }
  void DestroyForm() {
    TUITest::ReleaseAll();
    delete Form;
    Form = nullptr;
    Manager = nullptr;
  }
  std::string IniFile() const { return Dir / "bars.ini"; }

  ztest::TTempFolder Dir;
  TForm* Form = nullptr;
  TcbBarManager* Manager = nullptr;
};

void LoadLayout(benchmark::State& State, TStore Store) {
  const int Bars = int(State.range(0));
  TLayoutWindow Window(Bars, Store);
  for (auto _ : State) {
    if (Store == stIni)
      Window.Manager->LoadFromIniFile(Window.IniFile());
    else
      Window.Manager->LoadFromRegistry(kRegistryPath);
    TUITest::RunUntilIdle();
  }
  State.SetItemsProcessed(State.iterations() * Bars);
}

void SaveLayout(benchmark::State& State, TStore Store) {
  const int Bars = int(State.range(0));
  TLayoutWindow Window(Bars, stNone);
  for (auto _ : State) {
    if (Store == stIni)
      Window.Manager->SaveToIniFile(Window.IniFile());
    else
      Window.Manager->SaveToRegistry(kRegistryPath);
  }
  State.SetItemsProcessed(State.iterations() * Bars);
}

void BaseIniLoad(benchmark::State& State) { LoadLayout(State, stIni); }
void RegistryLoad(benchmark::State& State) { LoadLayout(State, stRegistry); }
void IniSave(benchmark::State& State) { SaveLayout(State, stIni); }
void RegistrySave(benchmark::State& State) { SaveLayout(State, stRegistry); }

void MakeInCode(benchmark::State& State, bool OwnRows) {
  const int Bars = int(State.range(0));
  TLayoutWindow Window(0, stNone);
  for (auto _ : State) {
    State.PauseTiming();
    Window.DestroyForm();
    Window.MakeForm();
    TUITest::RunUntilIdle();
    State.ResumeTiming();
    MakeBars(Window.Form, Window.Manager, Bars, OwnRows);
    TUITest::RunUntilIdle();
  }
  State.SetItemsProcessed(State.iterations() * Bars);
}

void MadeInCode(benchmark::State& State) { MakeInCode(State, true); }
void MadeInCodeOneRow(benchmark::State& State) { MakeInCode(State, false); }

}  // namespace

BENCHMARK(BaseIniLoad)->Arg(100)->Arg(25)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(RegistryLoad)->Arg(25)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(MadeInCode)->Arg(25)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(MadeInCodeOneRow)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(IniSave)->Arg(25)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(RegistrySave)->Arg(25)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  return RunWithRatios(argc, argv, "BaseIniLoad/100", "bars/s to the INI file's load of 100 bars",
                       "items_per_second", "bars/s", 1.0);
}
