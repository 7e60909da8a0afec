// Stored settings read back as the toolbar framework reads a saved layout
// of N bars (each a bar key or section of 15 values and eight link keys or
// sections of four): through TRegistry, the settings store's file with its
// keys in sorted order (as the store writes them) and the same file with
// its keys in another order (as a file edited by hand or by another
// program may hold them), each written anew before a run so the store reads
// it again; and an INI file of the same layout through TMemIniFile. Each
// run finds every value by name, in another case than stored. Beside them,
// stores of 25,000 and 100,000 keys under one key, one value each, in
// sorted and in another order. At the end
// each run's values per second is printed as a ratio to the sorted store of
// 25 bars: readers in linear time keep the same ratio at every N.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/registry.h"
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

// Keys of one value each under one key, in the store's order or another.
std::string FlatStoreText(int Keys, bool Sorted) {
  std::string Text = "zandrel-settings 1\nkey \"\"\nkey \"Flat\"\n";
  for (int i : BarOrder(Keys, Sorted))
    Text += "key \"Flat\\\\Key" + std::to_string(i) + "\"\nvalue \"Row\" dword " + std::to_string(i) + "\n";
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

// Reads the Values values of the store file Text through TRegistry, the
// file written anew before each run; Read finds them and counts those found.
template <class TRead>
void ReadStoreFile(benchmark::State& State, const std::string& Text, int64_t Values, TRead Read) {
  ztest::TTempFolder Dir;
  setenv("XDG_CONFIG_HOME", Dir.Path().c_str(), 1);
  const std::string File = Dir / "zandrel/HKEY_CURRENT_USER.settings";
  {
    // The store makes its own folder, private as it must be.
    TRegistry Reg;
    Reg.OpenKey("\\Bench", true);
  }
  for (auto _ : State) {
    State.PauseTiming();
    // Written anew, so the store's signature changes and it is read again.
    ztest::WriteFile(File, Text);
    State.ResumeTiming();
    TRegistry Reg;
    if (Read(Reg) != Values) {
      State.SkipWithError("a value was not found");
      return;
    }
  }
  State.SetItemsProcessed(State.iterations() * Values);
}

void ReadStore(benchmark::State& State, bool Sorted) {
  const int Bars = int(State.range(0));
  ReadStoreFile(State, StoreText(Bars, Sorted), ValuesOf(Bars), [Bars](TRegistry& Reg) {
    int64_t Found = 0;
    for (int b = 0; b < Bars; ++b) {
      const std::string Bar = "\\LAYOUT\\BAR" + std::to_string(b);
      if (!Reg.OpenKey(Bar, false)) break;
      for (int k = 0; k < kBarValues; ++k)
        Found += Reg.ReadInteger("VALUE" + std::to_string(k)) == b * 100 + k;
      for (int l = 0; l < kLinks; ++l) {
        if (!Reg.OpenKey(Bar + "\\ITEMLINK" + std::to_string(l), false)) break;
        for (int k = 0; k < kLinkValues; ++k)
          Found += !Reg.ReadString("VALUE" + std::to_string(k)).empty();
      }
    }
    return Found;
  });
}

void ReadFlatStore(benchmark::State& State, bool Sorted) {
  const int Keys = int(State.range(0));
  ReadStoreFile(State, FlatStoreText(Keys, Sorted), Keys, [Keys](TRegistry& Reg) {
    int64_t Found = 0;
    for (int i = 0; i < Keys; ++i)
      Found += Reg.OpenKey("\\FLAT\\KEY" + std::to_string(i), false) && Reg.ReadInteger("ROW") == i;
    return Found;
  });
}

void BaseSettingsSorted(benchmark::State& State) { ReadStore(State, true); }
void SettingsOtherOrder(benchmark::State& State) { ReadStore(State, false); }
void SettingsFlatSorted(benchmark::State& State) { ReadFlatStore(State, true); }
void SettingsFlatOtherOrder(benchmark::State& State) { ReadFlatStore(State, false); }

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
BENCHMARK(SettingsFlatSorted)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SettingsFlatOtherOrder)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(IniLayout)->Arg(25)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int Argc, char** Argv) {
  return RunWithRatios(Argc, Argv, "BaseSettingsSorted/25", "values/s to the sorted store of 25 bars",
                       "items_per_second", "values/s", 1.0);
}
