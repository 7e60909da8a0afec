#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/settings_store.h"
#include "platform/rtl/utf8.h"
#include "testing/file_replacements.h"
#include "testing/named_pipe.h"
#include "testing/temp_folder.h"

using namespace plat;

namespace {

const char kKey[] = "\\Software\\Morvane Software\\Zandrel\\Settings";

// Each test gets a settings folder of its own.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* Old = getenv("XDG_CONFIG_HOME");
    FHadOld = Old != nullptr;
    if (FHadOld) FOld = Old;
    setenv("XDG_CONFIG_HOME", FDir.Path().c_str(), 1);
  }
  void TearDown() override {
    if (FHadOld)
      setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  std::string StoreFile() const { return FDir / "zandrel/HKEY_CURRENT_USER.settings"; }

  ztest::TTempFolder FDir;
  bool FHadOld = false;
  std::string FOld;
};

TEST_F(Registry, TypedValuesAreWrittenReadAndStored) {
  EXPECT_EQ(SettingsFolder(), FDir / "zandrel/");
  {
    TRegistry Reg;
    EXPECT_EQ(Reg.GetRootKey(), HKEY_CURRENT_USER);
    ASSERT_TRUE(Reg.OpenKey(kKey, true));
    EXPECT_EQ(Reg.GetCurrentPath(), "Software\\Morvane Software\\Zandrel\\Settings");
    Reg.WriteString("PaletteType", "2");
    Reg.WriteInteger("Count", -5);
    Reg.WriteBool("Flag", true);
    Reg.WriteFloat("Ratio", 1.25);
    const unsigned char Bytes[] = {0x42, 0x4D, 0x00, 0xFF};
    Reg.WriteBinaryData("Glyph", Bytes, sizeof Bytes);
    Reg.WriteString("Quote \"x\"", "line\nbreak\\");
  }
  // A second object reads the same store.
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(kKey, false));
  EXPECT_EQ(Reg.ReadString("palettetype"), "2");
  EXPECT_EQ(Reg.ReadInteger("Count"), -5);
  EXPECT_TRUE(Reg.ReadBool("Flag"));
  EXPECT_EQ(Reg.ReadFloat("Ratio"), 1.25);
  unsigned char Got[8] = {};
  EXPECT_EQ(Reg.ReadBinaryData("Glyph", Got, sizeof Got), 4);
  EXPECT_EQ(Got[1], 0x4D);
  EXPECT_EQ(Got[3], 0xFF);
  EXPECT_EQ(Reg.ReadString("Quote \"x\""), "line\nbreak\\");

  struct Size {
    const char* Name;
    int32_t Bytes;
    TRegDataType Type;
  };
  const Size Sizes[] = {{"PaletteType", 2, rdString},
                        {"Count", 4, rdInteger},
                        {"Ratio", 8, rdBinary},
                        {"Glyph", 4, rdBinary},
                        {"Missing", -1, rdUnknown}};
  for (const Size& s : Sizes) {
    EXPECT_EQ(Reg.GetDataSize(s.Name), s.Bytes) << s.Name;
    EXPECT_EQ(Reg.GetDataType(s.Name), s.Type) << s.Name;
  }

  const std::string Text = ztest::ReadFile(StoreFile());
  EXPECT_NE(Text.find("value \"PaletteType\" sz \"2\"\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("value \"Count\" dword 4294967291\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("value \"Glyph\" binary \"424D00FF\"\n"), std::string::npos) << Text;
}

TEST_F(Registry, MissingAndMistypedValues) {
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(kKey, true));
  Reg.WriteString("Text", "x");
  Reg.WriteInteger("Number", 1);
  EXPECT_EQ(Reg.ReadString("Missing"), "");
  EXPECT_FALSE(Reg.ValueExists("Missing"));
  unsigned char Buffer[2];
  const struct {
    const char* What;
    std::function<void()> Read;
  } Reads[] = {
      {"missing integer", [&] { Reg.ReadInteger("Missing"); }},
      {"missing bool", [&] { Reg.ReadBool("Missing"); }},
      {"missing float", [&] { Reg.ReadFloat("Missing"); }},
      {"missing binary", [&] { Reg.ReadBinaryData("Missing", Buffer, 2); }},
      {"string as integer", [&] { Reg.ReadInteger("Text"); }},
      {"integer as string", [&] { Reg.ReadString("Number"); }},
      {"integer as float", [&] { Reg.ReadFloat("Number"); }},
      {"integer as binary", [&] { Reg.ReadBinaryData("Number", Buffer, 2); }},
  };
  for (const auto& r : Reads) EXPECT_THROW(r.Read(), ERegistryException) << r.What;
  Reg.WriteBinaryData("Big", "abc", 3);
  EXPECT_THROW(Reg.ReadBinaryData("Big", Buffer, 2), ERegistryException);

  // Without an open key nothing reads and nothing can be written.
  Reg.CloseKey();
  EXPECT_EQ(Reg.ReadString("Text"), "");
  EXPECT_THROW(Reg.ReadInteger("Number"), ERegistryException);
  EXPECT_THROW(Reg.WriteString("Text", "y"), ERegistryException);
}

TEST_F(Registry, KeysAreOpenedEnumeratedAndDeleted) {
  TRegistry Reg;
  EXPECT_FALSE(Reg.OpenKey("Software\\Nowhere", false));
  EXPECT_FALSE(Reg.KeyExists("Software"));
  ASSERT_TRUE(Reg.OpenKey("\\Software\\Bars\\", true));  // trailing backslash ignored
  ASSERT_TRUE(Reg.OpenKey("Bar1", true));                // relative to the open key
  Reg.WriteInteger("Row", 1);
  ASSERT_TRUE(Reg.OpenKey("\\software\\BARS", false));
  EXPECT_EQ(Reg.GetCurrentPath(), "software\\BARS");
  ASSERT_TRUE(Reg.OpenKey("Bar0\\ItemLink0", true));
  ASSERT_TRUE(Reg.OpenKey("\\Software\\Bars", false));
  EXPECT_TRUE(Reg.HasSubKeys());
  TStringList Names;
  Reg.GetKeyNames(&Names);
  EXPECT_EQ(Names.GetText(), "Bar0\r\nBar1\r\n");
  ASSERT_TRUE(Reg.OpenKey("Bar1", false));
  Reg.WriteString("Caption", "Main");
  Reg.GetValueNames(&Names);
  EXPECT_EQ(Names.GetText(), "Row\r\nCaption\r\n");

  const std::string Malformed[] = {"\\Software\\\\Bars", "A\\\\B", std::string(256, 'k')};
  for (const std::string& Key : Malformed) {
    EXPECT_FALSE(Reg.OpenKey(Key, true)) << Key;
    EXPECT_FALSE(Reg.KeyExists(Key)) << Key;
  }

  EXPECT_TRUE(Reg.DeleteKey("\\Software\\Bars"));  // with everything below it
  EXPECT_FALSE(Reg.KeyExists("\\Software\\Bars\\Bar0\\ItemLink0"));
  EXPECT_TRUE(Reg.KeyExists("\\Software"));
  EXPECT_FALSE(Reg.DeleteKey("\\Software\\Bars"));
  EXPECT_FALSE(Reg.DeleteKey("\\"));
  // The open key went with it: its values are gone and cannot be written.
  EXPECT_EQ(Reg.ReadString("Caption"), "");
  EXPECT_THROW(Reg.WriteString("Caption", "x"), ERegistryException);
  EXPECT_TRUE(Reg.CreateKey("\\Software\\Other"));
  EXPECT_EQ(Reg.GetCurrentPath(), "Software\\Bars\\Bar1");  // CreateKey opens nothing
}

// A moved key takes everything below it and replaces the target whole; a
// copy leaves the source; keys inside each other and missing sources are
// refused without a change.
TEST_F(Registry, KeysAreMovedAndCopiedWithEverythingBelowThem) {
  TRegistry Reg;
  auto Fill = [&](const std::string& Key, int Row) {
    ASSERT_TRUE(Reg.OpenKey(Key, true));
    Reg.WriteInteger("Row", Row);
    ASSERT_TRUE(Reg.OpenKey(Key + "\\Bar0\\ItemLink0", true));
    Reg.WriteString("ItemName", "btn" + std::to_string(Row));
  };
  Fill("\\Software\\Layout.new", 2);
  Fill("\\Software\\Layout", 1);
  ASSERT_TRUE(Reg.OpenKey("\\Software\\Layout\\Stale", true));

  EXPECT_TRUE(Reg.MoveKey("\\Software\\Layout.new", "\\Software\\Layout"));
  EXPECT_FALSE(Reg.KeyExists("\\Software\\Layout.new"));
  EXPECT_FALSE(Reg.KeyExists("\\Software\\Layout\\Stale"));
  ASSERT_TRUE(Reg.OpenKey("\\Software\\Layout", false));
  EXPECT_EQ(Reg.ReadInteger("Row"), 2);
  ASSERT_TRUE(Reg.OpenKey("Bar0\\ItemLink0", false));
  EXPECT_EQ(Reg.ReadString("ItemName"), "btn2");

  EXPECT_TRUE(Reg.MoveKey("\\Software\\Layout", "\\Software\\Saved\\Copy", false));
  EXPECT_TRUE(Reg.KeyExists("\\Software\\Layout\\Bar0\\ItemLink0"));
  EXPECT_TRUE(Reg.KeyExists("\\Software\\Saved\\Copy\\Bar0\\ItemLink0"));

  Reg.Flush();
  const std::string Before = ztest::ReadFile(StoreFile());
  const std::pair<std::string, std::string> Refused[] = {
      {"\\Software\\Missing", "\\Software\\Other"},
      {"\\Software\\Layout", "\\software\\layout\\Inner"},
      {"\\Software\\Layout\\Bar0", "\\Software"},
      {"\\Software\\Layout", "\\Software\\Layout"},
      {"\\", "\\Software\\X"},
      {"\\Software\\\\Layout", "\\Software\\X"},
  };
  for (const auto& [From, To] : Refused) EXPECT_FALSE(Reg.MoveKey(From, To)) << From << " -> " << To;
  Reg.Flush();
  EXPECT_EQ(ztest::ReadFile(StoreFile()), Before);
}

// A move that cannot be written raises as its batch is written and leaves
// both keys as they were.
TEST_F(Registry, AFailedMoveLeavesBothKeys) {
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey("\\Software\\Layout", true));
  Reg.WriteString("Caption", "old");
  ASSERT_TRUE(Reg.OpenKey("\\Software\\Layout.new", true));
  Reg.WriteString("Caption", std::string(2000, 'n'));
  Reg.Flush();
  const std::string Before = ztest::ReadFile(StoreFile());

  struct rlimit Saved;
  getrlimit(RLIMIT_FSIZE, &Saved);
  auto OldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit Small = Saved;
  // Room for the old store but not for one holding the copy twice.
  Small.rlim_cur = Before.size() + 16;
  setrlimit(RLIMIT_FSIZE, &Small);
  bool Raised = false;
  try {
    EXPECT_TRUE(Reg.MoveKey("\\Software\\Layout.new", "\\Software\\Copy", false));
    Reg.Flush();
  } catch (const ERegistryException&) {
    Raised = true;
  }
  setrlimit(RLIMIT_FSIZE, &Saved);
  signal(SIGXFSZ, OldHandler);

  EXPECT_TRUE(Raised);
  EXPECT_EQ(ztest::ReadFile(StoreFile()), Before);
  EXPECT_FALSE(Reg.KeyExists("\\Software\\Copy"));
  ASSERT_TRUE(Reg.OpenKey("\\Software\\Layout", false));
  EXPECT_EQ(Reg.ReadString("Caption"), "old");
}

TEST_F(Registry, AMissingOrCorruptStoreReadsAsEmpty) {
  {
    TRegistry Reg;
    EXPECT_FALSE(Reg.KeyExists(kKey));
    ASSERT_TRUE(Reg.OpenKey(kKey, true));
    Reg.WriteString("PaletteType", "1");
  }
  const std::string Good = ztest::ReadFile(StoreFile());
  const std::string Corrupt[] = {
      "garbage",
      Good.substr(0, Good.size() - 4),                        // cut before "end"
      Good + "value \"x\" sz \"y\"\n",                        // after the end
      "zandrel-settings 1\nkey \"\"\nkey \"A\\\\B\"\nend\n",  // parent missing
      "zandrel-settings 1\nkey \"\"\nvalue \"a\" dword 1\nvalue \"A\" dword 2\nend\n",
      "zandrel-settings 1\nkey \"\"\nvalue \"a\" dword 4294967296\nend\n",
      "zandrel-settings 1\nkey \"\"\nvalue \"a\" binary \"ABC\"\nend\n",
      "zandrel-settings 1\nkey \"\"\nvalue \"a\" sz \"bad \\q\"\nend\n",
      std::string("zandrel-settings 1\nkey \"\"\nvalue \"a\0\" sz \"\"\nend\n", 44),
  };
  for (const std::string& Text : Corrupt) {
    ztest::WriteFile(StoreFile(), Text);
    TRegistry Reg;
    EXPECT_FALSE(Reg.KeyExists("\\Software")) << Text;
    EXPECT_FALSE(Reg.OpenKey(kKey, false)) << Text;
  }
  // The next write replaces the corrupt store with a sound one, keeping the
  // damaged one aside (replacing an older one) and saying so.
  std::vector<std::string> Debug;
  TDebugOutputSink Previous =
      SetDebugOutputSink([&](const std::string& Text) { Debug.push_back(Text); });
  ztest::WriteFile(StoreFile() + ".bad", "older");
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(kKey, true));
  Reg.WriteString("PaletteType", "0");
  Reg.Flush();
  Reg.WriteString("MaxColorCount", "256");  // one file kept, not two
  Reg.Flush();
  SetDebugOutputSink(Previous);
  detail::TSettingsKey Root;
  EXPECT_TRUE(detail::ParseSettingsStore(ztest::ReadFile(StoreFile()), Root));
  EXPECT_EQ(ztest::ReadFile(StoreFile() + ".bad"), Corrupt[std::size(Corrupt) - 1]);
  ASSERT_EQ(Debug.size(), 1u);
  EXPECT_NE(Debug[0].find(".bad"), std::string::npos);

  // A store changed from outside is read again.
  ztest::WriteFile(StoreFile(), Good);
  EXPECT_EQ(Reg.ReadString("PaletteType"), "1");
}

TEST_F(Registry, APipeInPlaceOfTheStoreReadsAsEmptyWithoutWaiting) {
  ForceDirectories(FDir / "zandrel");
  ztest::TNamedPipe Pipe(StoreFile());
  {
    TRegistry Reg;
    EXPECT_FALSE(Reg.KeyExists(kKey));
  }
  EXPECT_FALSE(Pipe.Rescued()) << "the read blocked on the pipe";
}

TEST_F(Registry, OnlyPrivateFoldersHoldAStoreInTheSharedTemporaryFolder) {
  namespace fs = std::filesystem;
  const fs::path Base = FDir.Path();
  fs::create_directory(Base / "own");
  fs::permissions(Base / "own", fs::perms::owner_all);
  fs::create_directory_symlink(Base / "own", Base / "link");
  fs::create_directory(Base / "open");
  fs::permissions(Base / "open", fs::perms::all);
  struct Case {
    std::string Name;
    bool Private;
  } Cases[] = {{"missing", true}, {"own", true}, {"own/", true}, {"link", false}, {"open", false}};
  for (const Case& c : Cases)
    EXPECT_EQ(IsPrivateFolder((Base / c.Name).string()), c.Private) << c.Name;
  if (::geteuid() == 0) {  // only root can give a folder away
    fs::create_directory(Base / "theirs");
    ASSERT_EQ(::chown((Base / "theirs").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(IsPrivateFolder((Base / "theirs").string()));
  }
  // A store folder that is a link is neither written nor read through.
  fs::create_directory(Base / "cfg");
  fs::create_directory(Base / "target");
  fs::create_directory_symlink(Base / "target", Base / "cfg" / "zandrel");
  setenv("XDG_CONFIG_HOME", (Base / "cfg").c_str(), 1);
  try {
    TRegistry Reg;
    if (Reg.OpenKey(kKey, true)) Reg.WriteString("PaletteType", "1");
  } catch (const Exception&) {
  }
  EXPECT_TRUE(fs::is_empty(Base / "target"));
  ztest::WriteFile((Base / "target" / "HKEY_CURRENT_USER.settings").string(),
                   "zandrel-settings 1\nkey \"\"\nkey \"Software\"\nend\n");
  TRegistry Reg;
  EXPECT_FALSE(Reg.KeyExists("\\Software"));
}

// What the store's file holds (not what this process sees): the value's
// data under Key, "-" when the file has no such value.
// An empty Name asks for the key alone: "key" when the file has it.
std::string OnDisk(const std::string& File, const std::string& Key, const std::string& Name) {
  detail::TSettingsKey Root;
  if (!detail::ParseSettingsStore(ztest::ReadFile(File), Root)) return "-";
  detail::TSettingsKey* k = &Root;
  size_t Start = 1;  // past the leading backslash
  while (k != nullptr && Start <= Key.size()) {
    const size_t End = std::min(Key.find('\\', Start), Key.size());
    k = detail::FindSubKey(*k, Key.substr(Start, End - Start));
    Start = End + 1;
  }
  if (Name.empty()) return k == nullptr ? "-" : "key";
  const detail::TSettingsValue* v = k == nullptr ? nullptr : detail::FindValue(*k, Name);
  return v == nullptr ? "-" : v->Data;
}

// Changes wait in this process, where every reader sees them at once, and
// reach the file in one change of the store when the object that made them
// closes its key, flushes, changes its root key or is destroyed; opening
// other keys does not write them.
TEST_F(Registry, ABatchIsWrittenWhenItsKeyIsClosed) {
  ForceDirectories(FDir / "zandrel");
  ztest::WriteFile(StoreFile(), "zandrel-settings 1\nkey \"\"\nend\n");
  const struct {
    const char* What;
    bool Written;
    std::function<void(std::unique_ptr<TRegistry>&)> End;
  } Cases[] = {
      {"nothing", false, [](auto&) {}},
      {"another key opened", false, [](auto& Reg) { ASSERT_TRUE(Reg->OpenKey("\\Software", false)); }},
      {"CloseKey", true, [](auto& Reg) { Reg->CloseKey(); }},
      {"Flush", true, [](auto& Reg) { Reg->Flush(); }},
      {"SetRootKey", true, [](auto& Reg) { Reg->SetRootKey(HKEY_LOCAL_MACHINE); }},
      {"destruction", true, [](auto& Reg) { Reg.reset(); }},
  };
  int n = 0;
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.What);
    const std::string Value = std::to_string(++n);
    ztest::TFileReplacements Writes(StoreFile());
    auto Reg = std::make_unique<TRegistry>();
    ASSERT_TRUE(Reg->OpenKey(kKey, true));
    const std::string Key = std::string(kKey) + "\\K" + Value;
    ASSERT_TRUE(Reg->OpenKey(Key, true));
    for (const char* Name : {"A", "B", "C"}) Reg->WriteString(Name, Value);
    EXPECT_TRUE(Reg->DeleteValue("B"));
    for (int i = 0; i < 500; ++i) {
      ASSERT_TRUE(Reg->OpenKey(Key + "\\Sub" + std::to_string(i % 50), true));
      Reg->WriteInteger("V" + std::to_string(i), i);
    }
    ASSERT_TRUE(Reg->OpenKey(Key, false));
    {
      TRegistry Other;  // another reader of this process
      ASSERT_TRUE(Other.OpenKey(Key, false));
      EXPECT_EQ(Other.ReadString("A"), Value);
      EXPECT_FALSE(Other.ValueExists("B"));
      ASSERT_TRUE(Other.OpenKey("Sub49", false));
      EXPECT_EQ(Other.ReadInteger("V499"), 499);
    }
    EXPECT_EQ(OnDisk(StoreFile(), Key, "A"), "-");
    c.End(Reg);
    EXPECT_EQ(Writes.Count(), c.Written ? 1 : 0);
    EXPECT_EQ(OnDisk(StoreFile(), Key, "A"), c.Written ? Value : "-");
    EXPECT_EQ(OnDisk(StoreFile(), Key, "C"), c.Written ? Value : "-");
    EXPECT_EQ(OnDisk(StoreFile(), Key, "B"), "-");
    EXPECT_EQ(OnDisk(StoreFile(), Key + "\\Sub49", "V499"), c.Written ? std::string("\xF3\x01\0\0", 4) : "-");
    Reg.reset();
  }
}

// A batch that cannot be written (the file-size limit stands in for a full
// disk) raises from the call that ends it and leaves the previous store, on
// disk and in this process; every object whose changes were in it learns
// of the failure, the destroyed one through the application's handler.
TEST_F(Registry, AFailedWriteLeavesThePreviousStore) {
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(kKey, true));
  Reg.WriteString("PaletteType", "2");
  Reg.Flush();
  const std::string Before = ztest::ReadFile(StoreFile());

  std::vector<std::string> Handled;
  TApplicationExceptionHandler OldHandler = SetApplicationExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const ERegistryException& Error) {
      Handled.push_back(Error.Message);
    } catch (...) {
      Handled.push_back("?");
    }
  });
  struct rlimit Saved;
  getrlimit(RLIMIT_FSIZE, &Saved);
  auto OldSignal = signal(SIGXFSZ, SIG_IGN);
  struct rlimit Small = Saved;
  Small.rlim_cur = Before.size() + 16;
  setrlimit(RLIMIT_FSIZE, &Small);
  TRegistry Second;
  auto Destroyed = std::make_unique<TRegistry>();
  bool Opened = false, Raised = false, SecondRaised = false;
  try {
    Reg.WriteString("Long", std::string(1000, 'x'));
    Opened = Reg.OpenKey("\\Software\\" + std::string(100, 'k'), true);
    ASSERT_TRUE(Second.OpenKey(kKey, false));
    Second.WriteString("Second", "s");
    ASSERT_TRUE(Destroyed->OpenKey(kKey, false));
    Destroyed->WriteString("Destroyed", "d");
    Destroyed.reset();  // ends the batch of all three
    Reg.CloseKey();
  } catch (const ERegistryException&) {
    Raised = true;
  }
  try {
    Second.Flush();
  } catch (const ERegistryException&) {
    SecondRaised = true;
  }
  setrlimit(RLIMIT_FSIZE, &Saved);
  signal(SIGXFSZ, OldSignal);
  SetApplicationExceptionHandler(OldHandler);

  EXPECT_TRUE(Opened);
  EXPECT_TRUE(Raised);
  EXPECT_TRUE(SecondRaised);
  ASSERT_EQ(Handled.size(), 1u);
  EXPECT_NE(Handled[0].find("HKEY_CURRENT_USER.settings"), std::string::npos) << Handled[0];
  EXPECT_EQ(ztest::ReadFile(StoreFile()), Before);
  size_t Files = 0;
  for (const auto& e : std::filesystem::directory_iterator(FDir / "zandrel")) Files += e.exists();
  EXPECT_EQ(Files, 1u);  // no temporary file left behind
  EXPECT_FALSE(Reg.KeyExists("\\Software\\" + std::string(100, 'k')));
  ASSERT_TRUE(Reg.OpenKey(kKey, false));
  for (const char* Name : {"Long", "Second", "Destroyed"}) EXPECT_FALSE(Reg.ValueExists(Name)) << Name;
  EXPECT_EQ(Reg.ReadString("PaletteType"), "2");
  // The store takes changes again.
  Reg.WriteString("After", "a");
  Reg.CloseKey();
  EXPECT_EQ(OnDisk(StoreFile(), kKey, "After"), "a");
}

// A child process that waits for the go-ahead on a pipe, runs Body and
// exits with its result (9 when it raised).
struct TChild {
  pid_t Pid = -1;
  int Go = -1;
  template <class F>
  explicit TChild(F&& Body) {
    int Fds[2];
    if (::pipe(Fds) != 0) return;
    Pid = ::fork();
    if (Pid == 0) {
      ::close(Fds[1]);
      char c;
      int Result = 8;
      if (::read(Fds[0], &c, 1) == 1) {
        try {
          Result = Body();
        } catch (...) {
          Result = 9;
        }
      }
      ::_exit(Result);
    }
    ::close(Fds[0]);
    Go = Fds[1];
  }
  void Start() {
    if (::write(Go, "g", 1) != 1) ADD_FAILURE() << "child not started";
    ::close(Go);
  }
  int Wait() {
    int Status = 0;
    if (::waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status)) return -1;
    return WEXITSTATUS(Status);
  }
};

int ValueCount(const std::string& Key) {
  TRegistry Reg;
  if (!Reg.OpenKey(Key, false)) return -1;
  TStringList Names;
  Reg.GetValueNames(&Names);
  return Names.GetCount();
}

// Two programs writing at once: nothing either wrote is lost, whether they
// write under different keys or the same one, each value as a change of
// its own (waiting for the other's lock hundreds of times) or all in one.
TEST_F(Registry, TwoProgramsWritingAtOnceLoseNothing) {
  constexpr int kValues = 300;
  for (const bool EachValue : {true, false})
    for (const bool SameKey : {false, true}) {
      SCOPED_TRACE(std::string(SameKey ? "same key" : "different keys") +
                   (EachValue ? ", each value written alone" : ", one batch"));
      const std::string Keys[2] = {std::string(kKey) + (SameKey ? "" : "\\A"),
                                   std::string(kKey) + (SameKey ? "" : "\\B")};
      TRegistry().DeleteKey(kKey);
      std::vector<std::unique_ptr<TChild>> Children;
      for (int c = 0; c < 2; ++c)
        Children.push_back(std::make_unique<TChild>([&, c] {
          TRegistry Reg;
          if (!Reg.OpenKey(Keys[c], true)) return 1;
          for (int i = 0; i < kValues; ++i) {
            Reg.WriteInteger("P" + std::to_string(c) + "V" + std::to_string(i), i);
            if (EachValue) Reg.Flush();
          }
          Reg.CloseKey();
          return 0;
        }));
      for (auto& Child : Children) Child->Start();
      for (auto& Child : Children) EXPECT_EQ(Child->Wait(), 0);
      if (SameKey) {
        EXPECT_EQ(ValueCount(Keys[0]), 2 * kValues);
      } else {
        EXPECT_EQ(ValueCount(Keys[0]), kValues);
        EXPECT_EQ(ValueCount(Keys[1]), kValues);
      }
    }
}

// A batch is written onto the store as another program left it meanwhile:
// what that program wrote stays beside the batch, the batch's changes are
// made again on that store (a value this program deleted and the other
// wrote again keeps the other's), and a value written into a key the other
// program deleted brings the key back with it.
TEST_F(Registry, ABatchKeepsWhatAnotherProgramWroteMeanwhile) {
  const std::string Key = std::string(kKey) + "\\Shared";
  const std::string Gone = std::string(kKey) + "\\Gone";
  {
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, true));
    for (const char* Name : {"Old", "Both", "Kept"}) Reg.WriteString(Name, "before");
    ASSERT_TRUE(Reg.OpenKey(Gone, true));
    Reg.WriteString("Before", "before");
    ASSERT_TRUE(Reg.OpenKey(std::string(kKey) + "\\Layout.new\\Bar0", true));
    Reg.WriteString("Caption", "new");
  }
  TRegistry Mine;
  ASSERT_TRUE(Mine.OpenKey(Key, false));
  Mine.WriteString("Mine", "mine");
  Mine.WriteString("Both", "mine");
  EXPECT_TRUE(Mine.DeleteValue("Old"));
  ASSERT_TRUE(Mine.OpenKey(Gone, false));
  Mine.WriteString("Mine", "mine");
  EXPECT_TRUE(Mine.MoveKey(std::string(kKey) + "\\Layout.new", std::string(kKey) + "\\Layout"));

  TChild Theirs([&] {
    TRegistry Reg;
    if (!Reg.OpenKey(Key, false)) return 1;
    Reg.WriteString("Theirs", "theirs");
    Reg.WriteString("Both", "theirs");
    Reg.WriteString("Old", "theirs");
    if (!Reg.DeleteKey(Gone)) return 2;
    Reg.CloseKey();
    return 0;
  });
  Theirs.Start();
  ASSERT_EQ(Theirs.Wait(), 0);
  // Seen at once: this process reads the store again, its batch made anew
  // on it.
  EXPECT_EQ(Mine.ReadString("Before"), "");
  EXPECT_EQ(Mine.ReadString("Mine"), "mine");
  Mine.CloseKey();

  const struct {
    std::string Key, Name, Data;
  } Expected[] = {
      {Key, "Mine", "mine"},     {Key, "Theirs", "theirs"}, {Key, "Both", "mine"},
      {Key, "Old", "theirs"},    {Key, "Kept", "before"},   {Gone, "Mine", "mine"},
      {Gone, "Before", "-"},     {std::string(kKey) + "\\Layout\\Bar0", "Caption", "new"},
      {std::string(kKey) + "\\Layout.new\\Bar0", "Caption", "-"},
  };
  for (const auto& e : Expected) EXPECT_EQ(OnDisk(StoreFile(), e.Key, e.Name), e.Data) << e.Key << " " << e.Name;
}

// A change answers for the store as another program left it, though this
// program has not read the store since: what the other program made is
// there to delete or move, what it deleted is not there to delete or move
// and is made anew by CreateKey; and the batch writes what was answered.
TEST_F(Registry, AChangeAnswersForWhatAnotherProgramChangedMeanwhile) {
  const auto Sub = [](const char* Name) { return std::string(kKey) + "\\" + Name; };
  {
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(kKey, true));
    Reg.WriteString("Old", "before");
    for (const char* Name : {"Gone", "Left"}) {
      ASSERT_TRUE(Reg.OpenKey(Sub(Name), true));
      Reg.WriteString("V", "before");
    }
  }
  TRegistry Mine;
  ASSERT_TRUE(Mine.OpenKey(kKey, false));
  ASSERT_TRUE(Mine.ValueExists("Old"));  // the store as this program last saw it
  TChild Theirs([&] {
    TRegistry Reg;
    if (!Reg.OpenKey(kKey, false)) return 1;
    Reg.WriteString("Other", "theirs");
    if (!Reg.DeleteValue("Old") || !Reg.DeleteKey(Sub("Gone")) || !Reg.DeleteKey(Sub("Left")))
      return 2;
    for (const char* Name : {"Fresh", "Made"}) {
      if (!Reg.OpenKey(Sub(Name), true)) return 3;
      Reg.WriteString("V", "theirs");
    }
    Reg.CloseKey();
    return 0;
  });
  Theirs.Start();
  ASSERT_EQ(Theirs.Wait(), 0);

  const struct {
    const char* What;
    std::function<bool()> Change;
    bool Answer;
  } Changes[] = {
      {"their value deleted", [&] { return Mine.DeleteValue("Other"); }, true},
      {"the value they deleted deleted", [&] { return Mine.DeleteValue("Old"); }, false},
      {"their key deleted", [&] { return Mine.DeleteKey(Sub("Fresh")); }, true},
      {"the key they deleted deleted", [&] { return Mine.DeleteKey(Sub("Left")); }, false},
      {"the key they deleted made", [&] { return Mine.CreateKey(Sub("Gone")); }, true},
      {"their key moved", [&] { return Mine.MoveKey(Sub("Made"), Sub("Moved")); }, true},
      {"the key they deleted moved", [&] { return Mine.MoveKey(Sub("Left"), Sub("Nowhere")); }, false},
  };
  for (const auto& c : Changes) EXPECT_EQ(c.Change(), c.Answer) << c.What;
  Mine.CloseKey();

  const struct {
    std::string Key, Name, Data;
  } Expected[] = {
      {kKey, "Other", "-"},        {kKey, "Old", "-"},          {Sub("Fresh"), "", "-"},
      {Sub("Left"), "", "-"},      {Sub("Gone"), "", "key"},    {Sub("Gone"), "V", "-"},
      {Sub("Made"), "", "-"},      {Sub("Moved"), "V", "theirs"}, {Sub("Nowhere"), "", "-"},
  };
  for (const auto& e : Expected)
    EXPECT_EQ(OnDisk(StoreFile(), e.Key, e.Name), e.Data) << e.Key << " " << e.Name;
}

// A delete or move made in an open batch takes out, when the batch is
// written, only what this program saw: what another program wrote or
// changed there meanwhile, and ended its own batch with first, stays. A
// move's target is the exception: it ends as the key moved, whole,
// whatever the other program made of it, as a layout saved beside the old
// one and moved over it expects.
TEST_F(Registry, ABatchTakesOutOnlyWhatItSaw) {
  const auto Sub = [](const std::string& Name) { return std::string(kKey) + "\\" + Name; };
  struct TPlace {
    std::string Key, Name, Data;  // Data "-": no such value; Name "": the key, "key" when there
  };
  // A layout saved as the toolbar framework saves one: written beside T
  // (bars 0 to Bars-1, each captioned Who) and moved over it in one batch.
  const auto SaveLayout = [&](TRegistry& r, const std::string& Who, int Bars) {
    if (!r.OpenKey(Sub("T"), true)) return false;
    if (r.KeyExists(Sub("T.saving")) && !r.DeleteKey(Sub("T.saving"))) return false;
    if (!r.OpenKey(Sub("T.saving"), true)) return false;
    r.WriteString("Owner", Who);
    for (int b = 0; b < Bars; ++b) {
      if (!r.OpenKey(Sub("T.saving\\Bar" + std::to_string(b)), true)) return false;
      r.WriteString("Caption", Who);
    }
    return r.MoveKey(Sub("T.saving"), Sub("T"));
  };
  const struct {
    const char* What;
    std::function<bool(TRegistry&)> Mine;
    std::function<bool(TRegistry&)> Theirs;
    std::vector<TPlace> Expected;
  } Cases[] = {
      {"a key deleted, a value written into it",
       [&](TRegistry& r) { return r.DeleteKey(Sub("K")); },
       [&](TRegistry& r) { return r.OpenKey(Sub("K"), false) && (r.WriteString("W", "theirs"), true); },
       {{Sub("K"), "W", "theirs"}, {Sub("K"), "V", "-"}, {Sub("K\\S"), "", "-"}}},
      {"a key deleted, a value of it changed",
       [&](TRegistry& r) { return r.DeleteKey(Sub("K")); },
       [&](TRegistry& r) { return r.OpenKey(Sub("K"), false) && (r.WriteString("V", "theirs"), true); },
       {{Sub("K"), "V", "theirs"}, {Sub("K\\S"), "", "-"}}},
      {"a key deleted, a key made below it",
       [&](TRegistry& r) { return r.DeleteKey(Sub("K")); },
       [&](TRegistry& r) { return r.OpenKey(Sub("K\\S\\New"), true) && (r.WriteString("N", "theirs"), true); },
       {{Sub("K\\S\\New"), "N", "theirs"}, {Sub("K\\S"), "X", "-"}, {Sub("K"), "V", "-"}}},
      {"a key deleted, nothing else",
       [&](TRegistry& r) { return r.DeleteKey(Sub("K")); },
       [&](TRegistry& r) { return r.OpenKey(Sub("Other"), true); },
       {{Sub("K"), "", "-"}, {Sub("Other"), "", "key"}}},
      {"a value deleted, written again",
       [&](TRegistry& r) { return r.OpenKey(Sub("K"), false) && r.DeleteValue("V"); },
       [&](TRegistry& r) { return r.OpenKey(Sub("K"), false) && (r.WriteString("V", "theirs"), true); },
       {{Sub("K"), "V", "theirs"}}},
      {"a value deleted, another written beside it",
       [&](TRegistry& r) { return r.OpenKey(Sub("K"), false) && r.DeleteValue("V"); },
       [&](TRegistry& r) { return r.OpenKey(Sub("K"), false) && (r.WriteString("W", "theirs"), true); },
       {{Sub("K"), "V", "-"}, {Sub("K"), "W", "theirs"}}},
      {"a key moved, a value written into it",
       [&](TRegistry& r) { return r.MoveKey(Sub("K"), Sub("L")); },
       [&](TRegistry& r) { return r.OpenKey(Sub("K"), false) && (r.WriteString("W", "theirs"), true); },
       {{Sub("K"), "W", "theirs"}, {Sub("K"), "V", "-"}, {Sub("L"), "V", "before"},
        {Sub("L"), "W", "-"}, {Sub("L\\S"), "X", "before"}}},
      {"a key moved over one, a value written into the target",
       [&](TRegistry& r) { return r.MoveKey(Sub("K"), Sub("T")); },
       [&](TRegistry& r) { return r.OpenKey(Sub("T"), false) && (r.WriteString("W", "theirs"), true); },
       {{Sub("T"), "W", "-"}, {Sub("T"), "Old", "-"}, {Sub("T"), "V", "before"},
        {Sub("T\\S"), "X", "before"}, {Sub("K"), "", "-"}}},
      {"a key moved over one, the target replaced",
       [&](TRegistry& r) { return r.MoveKey(Sub("K"), Sub("T")); },
       [&](TRegistry& r) {
         return r.OpenKey(Sub("R\\Sub"), true) && (r.WriteString("N", "theirs"), true) &&
                r.OpenKey(Sub("R"), false) && (r.WriteString("Old", "before"), r.WriteString("W", "theirs"), true) &&
                r.MoveKey(Sub("R"), Sub("T"));
       },
       {{Sub("T"), "V", "before"}, {Sub("T\\S"), "X", "before"}, {Sub("T"), "Old", "-"},
        {Sub("T"), "W", "-"}, {Sub("T\\Sub"), "", "-"}, {Sub("K"), "", "-"}, {Sub("R"), "", "-"}}},
      {"a key moved over one, the target deleted",
       [&](TRegistry& r) { return r.MoveKey(Sub("K"), Sub("T")); },
       [&](TRegistry& r) { return r.DeleteKey(Sub("T")); },
       {{Sub("T"), "V", "before"}, {Sub("T\\S"), "X", "before"}, {Sub("T"), "Old", "-"}, {Sub("K"), "", "-"}}},
      {"two layouts saved at once",
       [&](TRegistry& r) { return SaveLayout(r, "mine", 2); },
       [&](TRegistry& r) { return SaveLayout(r, "theirs", 3); },
       {{Sub("T"), "Owner", "mine"}, {Sub("T\\Bar0"), "Caption", "mine"}, {Sub("T\\Bar1"), "Caption", "mine"},
        {Sub("T\\Bar2"), "", "-"}, {Sub("T"), "Old", "-"}, {Sub("T.saving"), "", "-"}}},
      {"a key copied, a value written into its source",
       [&](TRegistry& r) { return r.MoveKey(Sub("K"), Sub("L"), false); },
       [&](TRegistry& r) { return r.OpenKey(Sub("K"), false) && (r.WriteString("W", "theirs"), true); },
       {{Sub("K"), "W", "theirs"}, {Sub("K"), "V", "before"}, {Sub("L"), "V", "before"}}},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.What);
    {
      TRegistry Reg;
      Reg.DeleteKey(kKey);
      ASSERT_TRUE(Reg.OpenKey(Sub("K"), true));
      Reg.WriteString("V", "before");
      ASSERT_TRUE(Reg.OpenKey(Sub("K\\S"), true));
      Reg.WriteString("X", "before");
      ASSERT_TRUE(Reg.OpenKey(Sub("T"), true));
      Reg.WriteString("Old", "before");
    }
    TRegistry Mine;
    ASSERT_TRUE(c.Mine(Mine));
    TChild Theirs([&] {
      TRegistry Reg;
      if (!c.Theirs(Reg)) return 1;
      Reg.CloseKey();
      return 0;
    });
    Theirs.Start();
    ASSERT_EQ(Theirs.Wait(), 0);
    Mine.CloseKey();
    for (const TPlace& e : c.Expected)
      EXPECT_EQ(OnDisk(StoreFile(), e.Key, e.Name), e.Data) << e.Key << " " << e.Name;
  }
}

// A child holding the store's lock, which writes a new version of the store
// (one more value under kKey) for each "w" on its pipe and ends at "q".
struct THolder {
  explicit THolder(const std::string& Folder, const std::string& File)
      : FChild([this, Folder, File] {
          const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY);
          if (Fd < 0 || ::flock(Fd, LOCK_EX) != 0) return 1;
          if (::write(FReady[1], "r", 1) != 1) return 2;
          for (int n = 0;; ++n) {
            char c;
            if (::read(FOrders[0], &c, 1) != 1 || c == 'q') return 0;
            detail::TSettingsKey Root;
            detail::ParseSettingsStore(ztest::ReadFile(File), Root);
            detail::TSettingsKey* k = &Root;
            for (const char* Name : {"Software", "Morvane Software", "Zandrel", "Settings"})
              k = &detail::AddSubKey(*k, Name);
            detail::SetValue(*k, {"Holder" + std::to_string(n), detail::TSettingsType::String, "h"});
            ztest::WriteFile(File + ".new", detail::FormatSettingsStore(Root));
            if (::rename((File + ".new").c_str(), File.c_str()) != 0) return 3;
            if (::write(FReady[1], "w", 1) != 1) return 4;
          }
        }) {}
  // Pipes made before the fork the child's constructor makes.
  struct TPipes {
    TPipes(int (&Ready)[2], int (&Orders)[2]) {
      if (::pipe(Ready) != 0 || ::pipe(Orders) != 0) ADD_FAILURE() << "no pipes";
    }
  };
  int FReady[2] = {-1, -1};
  int FOrders[2] = {-1, -1};
  TPipes FPipes{FReady, FOrders};
  TChild FChild;

  void Start() {
    FChild.Start();
    Await('r');
  }
  void Order(char c) {
    if (::write(FOrders[1], &c, 1) != 1) ADD_FAILURE() << "order not sent";
  }
  void Await(char Expected) {
    char c = 0;
    if (::read(FReady[0], &c, 1) != 1 || c != Expected) ADD_FAILURE() << "holder said " << c;
  }
  ~THolder() {
    for (int Fd : {FReady[0], FReady[1], FOrders[0], FOrders[1]}) ::close(Fd);
  }
};

class ThreadsRegistry : public Registry {
 protected:
  void SetUp() override {
    Registry::SetUp();
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(kKey, true));
    Reg.WriteInteger("Before", 1);
  }
  void TearDown() override {
    if (TestClockInstalled()) UninstallTestClock();
    Registry::TearDown();
  }
  // Writes Name on a thread of its own, where it may wait for the lock on
  // the test clock; Done tells whether the write went through.
  std::thread WriteOnAThread(const std::string& Name, std::atomic<int>& Done) {
    return std::thread([Name, &Done] {
      try {
        TRegistry Reg;
        if (!Reg.OpenKey(kKey, false)) return Done.store(3);
        Reg.WriteInteger(Name, 2);
        Reg.CloseKey();
        Done = 1;
      } catch (const ERegistryException&) {
        Done = 2;
      }
    });
  }
  // Until the writer waits on the clock, or has given up.
  static void AwaitClockWaiter(const std::atomic<int>& Done) {
    while (TestClockWaiters() < 1 && Done == 0) std::this_thread::yield();
  }
};

// A program that holds the store's lock and writes nothing makes a change
// wait kSettingsLockPatience on the clock, then fail with the store
// intact; once the holder is killed the lock is free again.
TEST_F(ThreadsRegistry, AStuckHolderOfTheLockFailsAChangeAndDiesWithIt) {
  THolder Holder(FDir / "zandrel", StoreFile());
  Holder.Start();
  InstallTestClock();
  std::atomic<int> Done{0};
  std::thread Writer = WriteOnAThread("During", Done);
  AwaitClockWaiter(Done);
  AdvanceTestClock(kSettingsLockPatience - kSettingsLockPatience / 4);
  AwaitClockWaiter(Done);
  EXPECT_EQ(Done, 0);  // still waiting
  AdvanceTestClock(kSettingsLockPatience / 4);
  Writer.join();
  EXPECT_EQ(Done, 2);
  ::kill(Holder.FChild.Pid, SIGKILL);
  EXPECT_EQ(Holder.FChild.Wait(), -1);
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(kKey, false));
  EXPECT_FALSE(Reg.ValueExists("During"));
  Reg.WriteInteger("After", 3);
  Reg.CloseKey();
  EXPECT_EQ(OnDisk(StoreFile(), kKey, "After"), std::string("\x03\0\0\0", 4));
  EXPECT_NE(OnDisk(StoreFile(), kKey, "Before"), "-");
}

// While the holder of the lock keeps writing the store, a change waits on,
// however long that takes, and goes through once the lock is free, onto
// what the holder wrote. Each write starts the patience anew: the waiter
// sees it three quarters of a patience on and looks again half a patience
// later with no write between, past the patience counted from the look
// before but within it counted from the write.
TEST_F(ThreadsRegistry, AChangeWaitsWhileTheHolderOfTheLockWrites) {
  THolder Holder(FDir / "zandrel", StoreFile());
  Holder.Start();
  InstallTestClock();
  std::atomic<int> Done{0};
  std::thread Writer = WriteOnAThread("During", Done);
  for (int Round = 0; Round < 4; ++Round) {
    AwaitClockWaiter(Done);
    Holder.Order('w');
    Holder.Await('w');
    AdvanceTestClock(kSettingsLockPatience - kSettingsLockPatience / 4);
    AwaitClockWaiter(Done);  // it has looked, and waits again
    AdvanceTestClock(kSettingsLockPatience / 2);
  }
  AwaitClockWaiter(Done);
  EXPECT_EQ(Done, 0);  // five patiences later, still waiting
  Holder.Order('q');
  EXPECT_EQ(Holder.FChild.Wait(), 0);
  Writer.join();
  EXPECT_EQ(Done, 1);
  for (const char* Name : {"Before", "Holder0", "Holder3", "During"})
    EXPECT_NE(OnDisk(StoreFile(), kKey, Name), "-") << Name;
}

// A writer killed during its save leaves the save's temporary file beside
// the store; the next writer removes every such file of the store, and
// nothing else.
TEST_F(Registry, TheNextWriterRemovesWhatKilledWritersLeft) {
  {
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(kKey, true));
    Reg.WriteInteger("Before", 1);
  }
  const std::string Folder = FDir / "zandrel";
  const auto Temporaries = [&] {
    int Count = 0;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
      if (Entry.path().extension() == ".tmp") ++Count;
    return Count;
  };
  for (int i = 0; i < 12; ++i) {
    TChild Writer([] {
      TRegistry Reg;
      if (!Reg.OpenKey(kKey, false)) return 1;
      for (int k = 0;; ++k) {
        Reg.WriteString("Busy", std::string(size_t(4000 + k % 100), 'x'));
        Reg.Flush();
      }
    });
    Writer.Start();
    ::usleep(useconds_t(2000 + i * 1700));
    ::kill(Writer.Pid, SIGKILL);
    EXPECT_EQ(Writer.Wait(), -1);
  }
  // Left by hand too, as a writer killed at the worst moment leaves them;
  // the other names are not the store's temporaries.
  for (const char* Name : {".HKEY_CURRENT_USER.settings.0123abcd.tmp",
                           ".HKEY_LOCAL_MACHINE.settings.0123abcd.tmp",
                           ".HKEY_CURRENT_USER.settings.notours.tmp", "HKEY_CURRENT_USER.tmp"})
    ztest::WriteFile(Folder + "/" + Name, "half");
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(kKey, false));
  Reg.WriteInteger("After", 2);
  Reg.Flush();
  EXPECT_EQ(Reg.ReadInteger("Before"), 1);
  EXPECT_EQ(Temporaries(), 3);
  EXPECT_FALSE(std::filesystem::exists(Folder + "/.HKEY_CURRENT_USER.settings.0123abcd.tmp"));
  EXPECT_TRUE(std::filesystem::exists(Folder + "/.HKEY_LOCAL_MACHINE.settings.0123abcd.tmp"));
}

// A key of many values (50,000 in 1.3 MB, within the store's cap): each
// value is found through its folded name, so the names of one key still
// compare ignoring case, and a value taken out leaves the others where
// they were found. (With each value found by walking the others, this key
// took over a minute to read.)
TEST(SettingsStore, ManyValuesOfOneKeyAreFoundByName) {
  constexpr int kCount = 50000;
  std::string Text = "zandrel-settings 1\nkey \"\"\n";
  for (int i = 0; i < kCount; ++i)
    Text += "value \"Value" + std::to_string(i) + "\" dword " + std::to_string(i) + "\n";
  Text += "value \"\xc3\x89t\xc3\xa9\" sz \"summer\"\nend\n";
  detail::TSettingsKey Root;
  ASSERT_TRUE(detail::ParseSettingsStore(Text, Root));
  for (int i = 0; i < kCount; i += 997) {
    const detail::TSettingsValue* v = detail::FindValue(Root, "VALUE" + std::to_string(i));
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(uint8_t(v->Data[0]) | uint8_t(v->Data[1]) << 8, i & 0xFFFF);
  }
  const detail::TSettingsValue* Summer = detail::FindValue(Root, "\xc3\xa9T\xc3\x89");
  ASSERT_NE(Summer, nullptr);
  EXPECT_EQ(Summer->Data, "summer");
  EXPECT_TRUE(detail::RemoveValue(Root, "value7"));
  EXPECT_FALSE(detail::RemoveValue(Root, "value7"));
  EXPECT_EQ(detail::FindValue(Root, "Value7"), nullptr);
  ASSERT_NE(detail::FindValue(Root, "Value8"), nullptr);
  EXPECT_EQ(detail::FindValue(Root, "Value8")->Name, "Value8");
  EXPECT_EQ(detail::FindValue(Root, "Value49999")->Name, "Value49999");
  detail::SetValue(Root, {"VALUE8", detail::TSettingsType::String, "eight"});
  EXPECT_EQ(detail::FindValue(Root, "value8")->Data, "eight");
  EXPECT_EQ(Root.Values.Items().size(), size_t(kCount));
  // Names that differ only in case are one value: a file holding both is
  // refused.
  EXPECT_FALSE(detail::ParseSettingsStore(
      "zandrel-settings 1\nkey \"\"\nvalue \"\xc3\xa9\" dword 1\nvalue \"\xc3\x89\" dword 2\nend\n",
      Root));
}

// Keys in any order read as the same tree as in sorted order: every key's
// subkeys sorted ignoring case, found in any case; a key named twice (in
// any case) or before its parent makes the store corrupt.
TEST(SettingsStore, KeysInAnyOrderReadAsTheSortedTree) {
  constexpr int kCount = 3000;
  const auto Store = [](const std::vector<int>& Order) {
    std::string Text = "zandrel-settings 1\nkey \"\"\n";
    for (int i : Order) {
      Text += "key \"Bar" + std::to_string(i) + "\"\nvalue \"Row\" dword " + std::to_string(i) + "\n";
      Text += "key \"Bar" + std::to_string(i) + "\\\\ItemLink" + std::to_string(i % 7) + "\"\n";
    }
    return Text + "end\n";
  };
  std::vector<int> Sorted, Shuffled;
  for (int i = 0; i < kCount; ++i) Sorted.push_back(i);
  std::sort(Sorted.begin(), Sorted.end(), [](int a, int b) {
    return CompareTextFolded("Bar" + std::to_string(a), "Bar" + std::to_string(b)) < 0;
  });
  for (int i = 0; i < kCount; ++i) Shuffled.push_back(int((int64_t(i) * 1103) % kCount));
  detail::TSettingsKey FromSorted, FromShuffled;
  ASSERT_TRUE(detail::ParseSettingsStore(Store(Sorted), FromSorted));
  ASSERT_TRUE(detail::ParseSettingsStore(Store(Shuffled), FromShuffled));
  EXPECT_EQ(detail::FormatSettingsStore(FromShuffled), detail::FormatSettingsStore(FromSorted));
  EXPECT_EQ(detail::FormatSettingsStore(FromSorted), Store(Sorted));
  for (int i = 0; i < kCount; i += 101) {
    detail::TSettingsKey* Bar = detail::FindSubKey(FromShuffled, "BAR" + std::to_string(i));
    ASSERT_NE(Bar, nullptr) << i;
    EXPECT_NE(detail::FindSubKey(*Bar, "itemlink" + std::to_string(i % 7)), nullptr) << i;
    ASSERT_NE(detail::FindValue(*Bar, "row"), nullptr) << i;
    EXPECT_EQ(uint8_t(detail::FindValue(*Bar, "row")->Data[0]), uint8_t(i));
  }
  detail::TSettingsKey Root;
  const char* Corrupt[] = {
      "zandrel-settings 1\nkey \"\"\nkey \"b\"\nkey \"a\"\nkey \"B\"\nend\n",
      "zandrel-settings 1\nkey \"\"\nkey \"a\\\\x\"\nkey \"a\"\nend\n",
      "zandrel-settings 1\nkey \"\"\nkey \"a\"\nkey \"a\\\\x\"\nkey \"A\\\\X\"\nend\n",
  };
  for (const char* Text : Corrupt) EXPECT_FALSE(detail::ParseSettingsStore(Text, Root)) << Text;
}

TEST(SettingsStore, FormatAndParseRoundTrip) {
  detail::TSettingsKey Root;
  detail::AddSubKey(Root, "b");
  detail::AddSubKey(Root, "A");
  detail::TSettingsKey& a = *detail::FindSubKey(Root, "B");
  detail::SetValue(a, {"t", detail::TSettingsType::String, std::string("\x01\x7f\"\\\xc3\xa9", 6)});
  detail::SetValue(a, {"e", detail::TSettingsType::Binary, ""});
  detail::SetValue(Root, {"d", detail::TSettingsType::DWord, std::string("\x01\0\0\x80", 4)});
  const std::string Text = detail::FormatSettingsStore(Root);
  EXPECT_EQ(Text,
            "zandrel-settings 1\n"
            "key \"\"\n"
            "value \"d\" dword 2147483649\n"
            "key \"A\"\n"
            "key \"b\"\n"
            "value \"t\" sz \"\\x01\\x7F\\\"\\\\\xc3\xa9\"\n"
            "value \"e\" binary \"\"\n"
            "end\n");
  detail::TSettingsKey Back;
  ASSERT_TRUE(detail::ParseSettingsStore(Text, Back));
  EXPECT_EQ(detail::FormatSettingsStore(Back), Text);
}

}  // namespace
