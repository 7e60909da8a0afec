// Settings written as a program writes them, beside an INI file of the same
// values: a toolbar layout of N bars (each a bar key or section of 15
// values and eight link keys or sections of four) written into a fresh
// store through one TRegistry and closed, one batch and so one change of
// the store; the same values into a TMemIniFile written back once; the
// same values each written alone (flushed after every value, which is what
// every write cost before batches), for small N; and 100 values written
// into a store, or an INI file, of 100,000 keys of one value each. The
// store is a real file in a private temporary folder, its writes synced as
// every safe save syncs. At the end each run's values per second is printed
// as a ratio to the INI file's 200 bars: writes in linear time keep their
// ratio at every N.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/registry.h"
#include "testing/temp_folder.h"

namespace {

using namespace plat;

constexpr int kBarValues = 15, kLinks = 8, kLinkValues = 4;

int64_t ValuesOf(int Bars) { return int64_t(Bars) * (kBarValues + kLinks * kLinkValues); }

std::string BarKey(int Bar) { return "\\Layout\\Bar" + std::to_string(Bar); }
std::string Value(int k) { return "Value" + std::to_string(k); }

// A private settings folder for the run, made by the store itself.
struct TSettingsFolder {
  TSettingsFolder() {
    setenv("XDG_CONFIG_HOME", Dir.Path().c_str(), 1);
    TRegistry Reg;
    Reg.CreateKey("\\Bench");
  }
  std::string StoreFile() const { return Dir / "zandrel/HKEY_CURRENT_USER.settings"; }
  ztest::TTempFolder Dir;
};

// Writes a layout of Bars through Reg, flushing after every value when
// EachValue.
void WriteLayout(TRegistry& Reg, int Bars, bool EachValue) {
  for (int b = 0; b < Bars; ++b) {
    Reg.OpenKey(BarKey(b), true);
    for (int k = 0; k < kBarValues; ++k) {
      Reg.WriteInteger(Value(k), b * 100 + k);
      if (EachValue) Reg.Flush();
    }
    for (int l = 0; l < kLinks; ++l) {
      Reg.OpenKey(BarKey(b) + "\\ItemLink" + std::to_string(l), true);
      for (int k = 0; k < kLinkValues; ++k) {
        Reg.WriteString(Value(k), "Command" + std::to_string(l));
        if (EachValue) Reg.Flush();
      }
    }
  }
  Reg.CloseKey();
}

void StoreLayout(benchmark::State& State, bool EachValue) {
  const int Bars = int(State.range(0));
  TSettingsFolder Folder;
  for (auto _ : State) {
    State.PauseTiming();
    {
      TRegistry Reg;
      Reg.DeleteKey("\\Layout");
    }
    State.ResumeTiming();
    TRegistry Reg;
    WriteLayout(Reg, Bars, EachValue);
  }
  State.SetItemsProcessed(State.iterations() * ValuesOf(Bars));
}

void BaseIniFile(benchmark::State& State) {
  const int Bars = int(State.range(0));
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "layout.ini";
  for (auto _ : State) {
    State.PauseTiming();
    ztest::WriteFile(Name, "");
    State.ResumeTiming();
    TMemIniFile Ini(Name);
    for (int b = 0; b < Bars; ++b) {
      const std::string Section = "frmMain.cbBarManager1.Bar" + std::to_string(b);
      for (int k = 0; k < kBarValues; ++k) Ini.WriteInteger(Section, Value(k), b * 100 + k);
      for (int l = 0; l < kLinks; ++l)
        for (int k = 0; k < kLinkValues; ++k)
          Ini.WriteString(Section + ".ItemLink" + std::to_string(l), Value(k), "Command" + std::to_string(l));
    }
    Ini.UpdateFile();
  }
  State.SetItemsProcessed(State.iterations() * ValuesOf(Bars));
}

void SettingsBatch(benchmark::State& State) { StoreLayout(State, false); }
void SettingsEachValueAlone(benchmark::State& State) { StoreLayout(State, true); }

constexpr int kWritten = 100;

// 100 values into a store of Keys keys.
void SettingsIntoLargeStore(benchmark::State& State) {
  const int Keys = int(State.range(0));
  TSettingsFolder Folder;
  std::string Text = "zandrel-settings 1\nkey \"\"\nkey \"Flat\"\n";
  for (int i = 0; i < Keys; ++i)
    Text += "key \"Flat\\\\Key" + std::to_string(i) + "\"\nvalue \"Row\" dword " + std::to_string(i) + "\n";
  Text += "end\n";
  for (auto _ : State) {
    State.PauseTiming();
    ztest::WriteFile(Folder.StoreFile(), Text);
    {
      TRegistry Reg;  // read in before the timing, as a running program has it
      Reg.KeyExists("\\Flat");
    }
    State.ResumeTiming();
    TRegistry Reg;
    for (int i = 0; i < kWritten; ++i) {
      Reg.OpenKey("\\Flat\\Key" + std::to_string(i * (Keys / kWritten)), true);
      Reg.WriteInteger("Column", i);
    }
    Reg.CloseKey();
  }
  State.SetItemsProcessed(State.iterations() * kWritten);
}

// 100 values into an INI file of Keys sections.
void IniIntoLargeFile(benchmark::State& State) {
  const int Keys = int(State.range(0));
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "large.ini";
  std::string Text;
  for (int i = 0; i < Keys; ++i) Text += "[Flat.Key" + std::to_string(i) + "]\nRow=" + std::to_string(i) + "\n";
  for (auto _ : State) {
    State.PauseTiming();
    ztest::WriteFile(Name, Text);
    TMemIniFile Ini(Name);
    State.ResumeTiming();
    for (int i = 0; i < kWritten; ++i)
      Ini.WriteInteger("Flat.Key" + std::to_string(i * (Keys / kWritten)), "Column", i);
    Ini.UpdateFile();
  }
  State.SetItemsProcessed(State.iterations() * kWritten);
}

}  // namespace

BENCHMARK(BaseIniFile)->Arg(200)->Arg(25)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(SettingsBatch)->Arg(25)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(SettingsEachValueAlone)->Arg(5)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(SettingsIntoLargeStore)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(IniIntoLargeFile)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int Argc, char** Argv) {
  return RunWithRatios(Argc, Argv, "BaseIniFile/200", "values/s to the INI file of 200 bars",
                       "items_per_second", "values/s", 1.0);
}
