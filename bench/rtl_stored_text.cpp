// Stored settings read back as the toolbar framework reads a saved layout
// of N bars (each a bar key or section of 15 values and eight link keys or
// sections of four): the settings store's file with its keys in sorted
// order (as the store writes them), the same file with its keys in another
// order (as a file edited by hand or by another program may hold them), and
// an INI file of the same layout through TMemIniFile. Each run parses the
// text and finds every value by name, in another case than stored. At the
// end each run's values per second is printed as a ratio to the sorted
// store of 25 bars: readers in linear time keep the same ratio at every N.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/settings_store.h"
#include "testing/temp_folder.h"

namespace {

using namespace plat;

constexpr int kBarValues = 15, kLinks = 8, kLinkValues = 4;

std::string BarName(int Bar) { return "Bar" + std::to_string(Bar); }
std::string BarValue(int k) { return "Value" + std::to_string(k); }
std::string LinkName(int Link) { return "ItemLink" + std::to_string(Link); }

int64_t ValuesOf(int Bars) { return int64_t(Bars) * (kBarValues + kLinks * kLinkValues); }

// The bars in the store's own (folded, sorted) order, or in a scattered one.
std::vector<int> BarOrder(int Bars, bool Sorted) {
  std::vector<int> Order;
  if (Sorted) {
    // "Bar0" < "Bar1" < "Bar10" < ... as the store sorts its keys.
    std::vector<std::string> Names;
    for (int i = 0; i < Bars; ++i) Names.push_back(std::to_string(i));
    std::sort(Names.begin(), Names.end());
    for (const std::string& n : Names) Order.push_back(std::stoi(n));
    return Order;
  }
  // A step prime to every count here walks each bar once.
  for (int i = 0; i < Bars; ++i) Order.push_back(int((int64_t(i) * 7919) % Bars));
  return Order;
}

std::string StoreText(int Bars, bool Sorted) {
  std::string Text = "zandrel-settings 1\nkey \"\"\nkey \"Layout\"\n";
  for (int b : BarOrder(Bars, Sorted)) {
    Text += "key \"Layout\\\\" + BarName(b) + "\"\n";
    for (int k = 0; k < kBarValues; ++k)
      Text += "value \"" + BarValue(k) + "\" dword " + std::to_string(b * 100 + k) + "\n";
    for (int l = 0; l < kLinks; ++l) {
      Text += "key \"Layout\\\\" + BarName(b) + "\\\\" + LinkName(l) + "\"\n";
      for (int k = 0; k < kLinkValues; ++k)
        Text += "value \"" + BarValue(k) + "\" sz \"Command" + std::to_string(l) + "\"\n";
    }
  }
  return Text + "end\n";
}

std::string IniText(int Bars) {
  std::string Text;
  for (int b = 0; b < Bars; ++b) {
    Text += "[frmMain.cbBarManager1." + BarName(b) + "]\n";
    for (int k = 0; k < kBarValues; ++k) Text += BarValue(k) + "=" + std::to_string(b * 100 + k) + "\n";
    for (int l = 0; l < kLinks; ++l) {
      Text += "\n[frmMain.cbBarManager1." + BarName(b) + "." + LinkName(l) + "]\n";
      for (int k = 0; k < kLinkValues; ++k) Text += BarValue(k) + "=Command" + std::to_string(l) + "\n";
    }
    Text += "\n";
  }
  return Text;
}

void ReadStore(benchmark::State& State, bool Sorted) {
  const int Bars = int(State.range(0));
  const std::string Text = StoreText(Bars, Sorted);
  for (auto _ : State) {
    detail::TSettingsKey Root;
    if (!detail::ParseSettingsStore(Text, Root)) {
      State.SkipWithError("the store did not parse");
      return;
    }
    detail::TSettingsKey* Layout = detail::FindSubKey(Root, "LAYOUT");
    int64_t Found = 0;
    for (int b = 0; b < Bars; ++b) {
      detail::TSettingsKey* Bar = detail::FindSubKey(*Layout, "BAR" + std::to_string(b));
      for (int k = 0; k < kBarValues; ++k) Found += detail::FindValue(*Bar, "VALUE" + std::to_string(k)) != nullptr;
      for (int l = 0; l < kLinks; ++l) {
        detail::TSettingsKey* Link = detail::FindSubKey(*Bar, "ITEMLINK" + std::to_string(l));
        for (int k = 0; k < kLinkValues; ++k)
          Found += detail::FindValue(*Link, "VALUE" + std::to_string(k)) != nullptr;
      }
    }
    if (Found != ValuesOf(Bars)) {
      State.SkipWithError("a value was not found");
      return;
    }
  }
  State.SetItemsProcessed(State.iterations() * ValuesOf(Bars));
}

void BaseSettingsSorted(benchmark::State& State) { ReadStore(State, true); }
void SettingsOtherOrder(benchmark::State& State) { ReadStore(State, false); }

void IniLayout(benchmark::State& State) {
  const int Bars = int(State.range(0));
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "layout.ini";
  ztest::WriteFile(Name, IniText(Bars));
  for (auto _ : State) {
    TMemIniFile Ini(Name);
    int64_t Found = 0;
    for (int b = 0; b < Bars; ++b) {
      const std::string Section = "FRMMAIN.CBBARMANAGER1.BAR" + std::to_string(b);
      for (int k = 0; k < kBarValues; ++k)
        Found += !Ini.ReadString(Section, "VALUE" + std::to_string(k), "").empty();
      for (int l = 0; l < kLinks; ++l)
        for (int k = 0; k < kLinkValues; ++k)
          Found += !Ini.ReadString(Section + ".ITEMLINK" + std::to_string(l),
                                   "VALUE" + std::to_string(k), "")
                        .empty();
    }
    if (Found != ValuesOf(Bars)) {
      State.SkipWithError("a value was not found");
      return;
    }
  }
  State.SetItemsProcessed(State.iterations() * ValuesOf(Bars));
}

BENCHMARK(BaseSettingsSorted)->Arg(25)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(SettingsOtherOrder)->Arg(25)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(IniLayout)->Arg(25)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int Argc, char** Argv) {
  return RunWithRatios(Argc, Argv, "BaseSettingsSorted/25", "values/s to the sorted store of 25 bars",
                       "items_per_second", "values/s", 1.0);
}
