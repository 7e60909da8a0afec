// Loads arbitrary bytes as a stored bar layout into a manager with two
// bars and a named sub-item: the first byte chooses the INI file (even) or
// the settings store's file (odd), the rest is the file. A load must never
// crash, hang, grow without bound or write anything.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/units.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/toolbars_unit.h"

using namespace plat;
using namespace toolbars;

namespace {

// The key LoadFromRegistry is given for odd-first-byte inputs; the input is written to the store's
// file under the scratch folder beforehand, so the load reads it.
const char kPath[] = "\\Software\\Zandrel Tests\\Bars";

// Paths inside one scratch folder made once per process: Ini is the file LoadFromIniFile reads,
// and Store sits in a subfolder of Config.
struct TScratch {
  std::string Config;  // the settings folder's parent
  std::string Ini;
  std::string Store;
};

// Kept to the program's end, past the clean-up at exit.
const TScratch& Scratch() {
  // On the first call only, the folder is made, the environment pointed at it, the exit clean-up
  // registered and the units initialised; a folder that cannot be made aborts, because no input
  // could then be written.
  static const plat::TNeverDestroyed<TScratch> s([] {
    char Pattern[] = "/tmp/zandrel-layout-fuzz-XXXXXX";
    TScratch t;
    if (mkdtemp(Pattern) == nullptr) std::abort();
    t.Config = Pattern;
    t.Ini = t.Config + "/bars.ini";
    t.Store = t.Config + "/zandrel/HKEY_CURRENT_USER.settings";
    // The last argument 1 overwrites any XDG_CONFIG_HOME so settings resolve under the scratch
    // folder; the backend variable uses 0, so a value already set from outside stands.
    setenv("XDG_CONFIG_HOME", t.Config.c_str(), 1);
    setenv("ZANDREL_BACKEND", "headless", 0);
    // Scratch() still answers here because its object is never destroyed; the files go first
    // because rmdir removes only empty folders.
    std::atexit([] {
      std::remove(Scratch().Ini.c_str());
      std::remove(Scratch().Store.c_str());
      std::remove((Scratch().Store + ".bad").c_str());
      rmdir((Scratch().Config + "/zandrel").c_str());
      rmdir(Scratch().Config.c_str());
    });
    InitializeUnit(ControlsUnit());
    InitializeUnit(FormsUnit());
    InitializeUnit(ToolbarsUnit());
    // Failures of a whole load are reported, not shown.
    Application->OnException = [](TObject*, Exception*) {};
    // Made after the units start; odd inputs are written into this subfolder, so WriteAll would
    // fail without it.
    if (mkdir((t.Config + "/zandrel").c_str(), 0700) != 0) std::abort();
    return t;
  }());
  return *s;
}

// True only when every byte was written and the close succeeded; Size 0 skips fwrite and leaves an
// empty file.
bool WriteAll(const std::string& Name, const uint8_t* Data, size_t Size) {
  FILE* File = std::fopen(Name.c_str(), "wb");
  if (File == nullptr) return false;
  const bool Ok = Size == 0 || std::fwrite(Data, 1, Size, File) == Size;
  return std::fclose(File) == 0 && Ok;
}

// A file that cannot be opened reads as empty, so a missing file and an empty one compare equal.
std::string ReadAll(const std::string& Name) {
  std::string Text;
  FILE* File = std::fopen(Name.c_str(), "rb");
  if (File == nullptr) return Text;
  char Buffer[65536];
  size_t n;
  while ((n = std::fread(Buffer, 1, sizeof Buffer, File)) > 0) Text.append(Buffer, n);
  std::fclose(File);
  return Text;
}

TcbBarButton* Button(TForm* Form, const char* Name) {
  auto* b = new TcbBarButton(Form);
  b->SetName(Name);
  return b;
}

void Link(TcbBarItemLinks* Links, TcbBarItem* Item) { Links->Add()->SetItem(Item); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Empty input has no selector byte, and inputs over 1u << 20 (1048576) bytes are skipped to
  // bound each run.
  if (Size == 0 || Size > (1u << 20)) return 0;
  const TScratch& s = Scratch();
  // Only the lowest bit counts: a first byte of 0x02 picks the INI file, 0x03 the store.
  const bool Ini = (Data[0] & 1) == 0;
  // Both files go, so the load cannot read the file a previous run left for the other format.
  std::remove(s.Ini.c_str());
  std::remove(s.Store.c_str());
  if (!WriteAll(Ini ? s.Ini : s.Store, Data + 1, Size - 1)) return 0;
  const std::string Before = ReadAll(Ini ? s.Ini : s.Store);

  auto* Form = new TForm(nullptr);
  Form->SetName("Form1");
  auto* Manager = new TcbBarManager(Form);
  Manager->SetName("cbBarManager1");
  Manager->SetStyle(bmsEnhanced);
  TcbBarButton* A = Button(Form, "btnA");
  TcbBarButton* B = Button(Form, "btnB");
  TcbBarButton* C = Button(Form, "btnC");
  auto* Sub = new TcbBarSubItem(Form);
  Sub->SetName("subFile");
  // C is linked both here and on Extra, so the load meets one item in two link lists.
  Link(Sub->GetItemLinks(), B);
  Link(Sub->GetItemLinks(), C);
  TcbBar* Standard = Manager->GetBars()->Add();
  Standard->SetCaption("Standard");
  Link(Standard->GetItemLinks(), A);
  Link(Standard->GetItemLinks(), Sub);
  Standard->SetDockingStyle(dsTop);
  Standard->SetVisible(true);
  TcbBar* Extra = Manager->GetBars()->Add();
  Extra->SetCaption("Extra");
  Link(Extra->GetItemLinks(), C);
  Extra->SetVisible(true);

  if (Ini)
    Manager->LoadFromIniFile(s.Ini);
  else
    Manager->LoadFromRegistry(kPath);
  // A load that leaves the update lock set, or that changes the file it read, aborts the run.
  if (Manager->GetLockUpdate()) std::abort();
  if (ReadAll(Ini ? s.Ini : s.Store) != Before) {
    std::fprintf(stderr, "a load wrote its layout\n");
    std::abort();
  }
  delete Form;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  return 0;
}
