#include <gtest/gtest.h>

#include <filesystem>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstring>
#include <string>

#include "platform/rtl/debug_output.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/settings_store.h"
#include "testing/temp_folder.h"

using namespace plat;

namespace {

const char kKey[] = "\\Software\\Morvane Software\\Zandrel\\Settings";

// Each test gets a settings folder of its own.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("XDG_CONFIG_HOME");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_)
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  std::string StoreFile() const { return dir_ / "zandrel/HKEY_CURRENT_USER.settings"; }

  ztest::TTempFolder dir_;
  bool hadOld_ = false;
  std::string old_;
};

TEST_F(Registry, TypedValuesAreWrittenReadAndStored) {
  EXPECT_EQ(SettingsFolder(), dir_ / "zandrel/");
  {
    TRegistry reg;
    EXPECT_EQ(reg.GetRootKey(), HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    EXPECT_EQ(reg.GetCurrentPath(), "Software\\Morvane Software\\Zandrel\\Settings");
    reg.WriteString("PaletteType", "2");
    reg.WriteInteger("Count", -5);
    reg.WriteBool("Flag", true);
    reg.WriteFloat("Ratio", 1.25);
    const unsigned char bytes[] = {0x42, 0x4D, 0x00, 0xFF};
    reg.WriteBinaryData("Glyph", bytes, sizeof bytes);
    reg.WriteString("Quote \"x\"", "line\nbreak\\");
  }
  // A second object reads the same store.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_EQ(reg.ReadString("palettetype"), "2");
  EXPECT_EQ(reg.ReadInteger("Count"), -5);
  EXPECT_TRUE(reg.ReadBool("Flag"));
  EXPECT_EQ(reg.ReadFloat("Ratio"), 1.25);
  unsigned char got[8] = {};
  EXPECT_EQ(reg.ReadBinaryData("Glyph", got, sizeof got), 4);
  EXPECT_EQ(got[1], 0x4D);
  EXPECT_EQ(got[3], 0xFF);
  EXPECT_EQ(reg.ReadString("Quote \"x\""), "line\nbreak\\");

  struct Size {
    const char* Name;
    int32_t Bytes;
    TRegDataType Type;
  };
  const Size sizes[] = {{"PaletteType", 2, rdString},
                        {"Count", 4, rdInteger},
                        {"Ratio", 8, rdBinary},
                        {"Glyph", 4, rdBinary},
                        {"Missing", -1, rdUnknown}};
  for (const Size& s : sizes) {
    EXPECT_EQ(reg.GetDataSize(s.Name), s.Bytes) << s.Name;
    EXPECT_EQ(reg.GetDataType(s.Name), s.Type) << s.Name;
  }

  const std::string text = ztest::ReadFile(StoreFile());
  EXPECT_NE(text.find("value \"PaletteType\" sz \"2\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("value \"Count\" dword 4294967291\n"), std::string::npos) << text;
  EXPECT_NE(text.find("value \"Glyph\" binary \"424D00FF\"\n"), std::string::npos) << text;
}

TEST_F(Registry, MissingAndMistypedValues) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString("Text", "x");
  reg.WriteInteger("Number", 1);
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_FALSE(reg.ValueExists("Missing"));
  unsigned char buffer[2];
  const struct {
    const char* What;
    std::function<void()> Read;
  } reads[] = {
      {"missing integer", [&] { reg.ReadInteger("Missing"); }},
      {"missing bool", [&] { reg.ReadBool("Missing"); }},
      {"missing float", [&] { reg.ReadFloat("Missing"); }},
      {"missing binary", [&] { reg.ReadBinaryData("Missing", buffer, 2); }},
      {"string as integer", [&] { reg.ReadInteger("Text"); }},
      {"integer as string", [&] { reg.ReadString("Number"); }},
      {"integer as float", [&] { reg.ReadFloat("Number"); }},
      {"integer as binary", [&] { reg.ReadBinaryData("Number", buffer, 2); }},
  };
  for (const auto& r : reads) EXPECT_THROW(r.Read(), ERegistryException) << r.What;
  reg.WriteBinaryData("Big", "abc", 3);
  EXPECT_THROW(reg.ReadBinaryData("Big", buffer, 2), ERegistryException);

  // Without an open key nothing reads and nothing can be written.
  reg.CloseKey();
  EXPECT_EQ(reg.ReadString("Text"), "");
  EXPECT_THROW(reg.ReadInteger("Number"), ERegistryException);
  EXPECT_THROW(reg.WriteString("Text", "y"), ERegistryException);
}

TEST_F(Registry, KeysAreOpenedEnumeratedAndDeleted) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("Software\\Nowhere", false));
  EXPECT_FALSE(reg.KeyExists("Software"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Bars\\", true));  // trailing backslash ignored
  ASSERT_TRUE(reg.OpenKey("Bar1", true));                // relative to the open key
  reg.WriteInteger("Row", 1);
  ASSERT_TRUE(reg.OpenKey("\\software\\BARS", false));
  EXPECT_EQ(reg.GetCurrentPath(), "software\\BARS");
  ASSERT_TRUE(reg.OpenKey("Bar0\\ItemLink0", true));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Bars", false));
  EXPECT_TRUE(reg.HasSubKeys());
  TStringList names;
  reg.GetKeyNames(&names);
  EXPECT_EQ(names.GetText(), "Bar0\r\nBar1\r\n");
  ASSERT_TRUE(reg.OpenKey("Bar1", false));
  reg.WriteString("Caption", "Main");
  reg.GetValueNames(&names);
  EXPECT_EQ(names.GetText(), "Row\r\nCaption\r\n");

  const std::string malformed[] = {"\\Software\\\\Bars", "A\\\\B", std::string(256, 'k')};
  for (const std::string& key : malformed) {
    EXPECT_FALSE(reg.OpenKey(key, true)) << key;
    EXPECT_FALSE(reg.KeyExists(key)) << key;
  }

  EXPECT_TRUE(reg.DeleteKey("\\Software\\Bars"));  // with everything below it
  EXPECT_FALSE(reg.KeyExists("\\Software\\Bars\\Bar0\\ItemLink0"));
  EXPECT_TRUE(reg.KeyExists("\\Software"));
  EXPECT_FALSE(reg.DeleteKey("\\Software\\Bars"));
  EXPECT_FALSE(reg.DeleteKey("\\"));
  // The open key went with it: its values are gone and cannot be written.
  EXPECT_EQ(reg.ReadString("Caption"), "");
  EXPECT_THROW(reg.WriteString("Caption", "x"), ERegistryException);
  EXPECT_TRUE(reg.CreateKey("\\Software\\Other"));
  EXPECT_EQ(reg.GetCurrentPath(), "Software\\Bars\\Bar1");  // CreateKey opens nothing
}

TEST_F(Registry, AMissingOrCorruptStoreReadsAsEmpty) {
  {
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(kKey));
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString("PaletteType", "1");
  }
  const std::string good = ztest::ReadFile(StoreFile());
  const std::string corrupt[] = {
      "garbage",
      good.substr(0, good.size() - 4),                        // cut before "end"
      good + "value \"x\" sz \"y\"\n",                        // after the end
      "zandrel-settings 1\nkey \"\"\nkey \"A\\\\B\"\nend\n",  // parent missing
      "zandrel-settings 1\nkey \"\"\nvalue \"a\" dword 1\nvalue \"A\" dword 2\nend\n",
      "zandrel-settings 1\nkey \"\"\nvalue \"a\" dword 4294967296\nend\n",
      "zandrel-settings 1\nkey \"\"\nvalue \"a\" binary \"ABC\"\nend\n",
      "zandrel-settings 1\nkey \"\"\nvalue \"a\" sz \"bad \\q\"\nend\n",
      std::string("zandrel-settings 1\nkey \"\"\nvalue \"a\0\" sz \"\"\nend\n", 44),
  };
  for (const std::string& text : corrupt) {
    ztest::WriteFile(StoreFile(), text);
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\Software")) << text;
    EXPECT_FALSE(reg.OpenKey(kKey, false)) << text;
  }
  // The next write replaces the corrupt store with a sound one, keeping the
  // damaged one aside (replacing an older one) and saying so.
  std::vector<std::string> debug;
  TDebugOutputSink previous =
      SetDebugOutputSink([&](const std::string& Text) { debug.push_back(Text); });
  ztest::WriteFile(StoreFile() + ".bad", "older");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString("PaletteType", "0");
  reg.WriteString("MaxColorCount", "256");  // one file kept, not two
  SetDebugOutputSink(previous);
  detail::TSettingsKey root;
  EXPECT_TRUE(detail::ParseSettingsStore(ztest::ReadFile(StoreFile()), root));
  EXPECT_EQ(ztest::ReadFile(StoreFile() + ".bad"), corrupt[std::size(corrupt) - 1]);
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_NE(debug[0].find(".bad"), std::string::npos);

  // A store changed from outside is read again.
  ztest::WriteFile(StoreFile(), good);
  EXPECT_EQ(reg.ReadString("PaletteType"), "1");
}

TEST_F(Registry, OnlyPrivateFoldersHoldAStoreInTheSharedTemporaryFolder) {
  namespace fs = std::filesystem;
  const fs::path Base = dir_.Path();
  fs::create_directory(Base / "own");
  fs::permissions(Base / "own", fs::perms::owner_all);
  fs::create_directory_symlink(Base / "own", Base / "link");
  fs::create_directory(Base / "open");
  fs::permissions(Base / "open", fs::perms::all);
  struct Case {
    std::string Name;
    bool Private;
  } cases[] = {{"missing", true}, {"own", true}, {"own/", true}, {"link", false}, {"open", false}};
  for (const Case& c : cases)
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
    TRegistry reg;
    if (reg.OpenKey(kKey, true)) reg.WriteString("PaletteType", "1");
  } catch (const Exception&) {
  }
  EXPECT_TRUE(fs::is_empty(Base / "target"));
  ztest::WriteFile((Base / "target" / "HKEY_CURRENT_USER.settings").string(),
                   "zandrel-settings 1\nkey \"\"\nkey \"Software\"\nend\n");
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("\\Software"));
}

// A write that cannot complete (the file-size limit stands in for a full
// disk) raises and leaves the previous store, on disk and in memory.
TEST_F(Registry, AFailedWriteLeavesThePreviousStore) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString("PaletteType", "2");
  const std::string before = ztest::ReadFile(StoreFile());

  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = before.size() + 16;
  setrlimit(RLIMIT_FSIZE, &small);
  bool raised = false, opened = true;
  try {
    reg.WriteString("Long", std::string(1000, 'x'));
  } catch (const ERegistryException&) {
    raised = true;
  }
  opened = reg.OpenKey("\\Software\\" + std::string(100, 'k'), true);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(raised);
  EXPECT_FALSE(opened);
  EXPECT_EQ(ztest::ReadFile(StoreFile()), before);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "zandrel")) files += e.exists();
  EXPECT_EQ(files, 1u);  // no temporary file left behind
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_FALSE(reg.ValueExists("Long"));
  EXPECT_EQ(reg.ReadString("PaletteType"), "2");
}

TEST(SettingsStore, FormatAndParseRoundTrip) {
  detail::TSettingsKey root;
  detail::AddSubKey(root, "b");
  detail::AddSubKey(root, "A");
  detail::TSettingsKey& a = *detail::FindSubKey(root, "B");
  detail::SetValue(a, {"t", detail::TSettingsType::String, std::string("\x01\x7f\"\\\xc3\xa9", 6)});
  detail::SetValue(a, {"e", detail::TSettingsType::Binary, ""});
  detail::SetValue(root, {"d", detail::TSettingsType::DWord, std::string("\x01\0\0\x80", 4)});
  const std::string text = detail::FormatSettingsStore(root);
  EXPECT_EQ(text,
            "zandrel-settings 1\n"
            "key \"\"\n"
            "value \"d\" dword 2147483649\n"
            "key \"A\"\n"
            "key \"b\"\n"
            "value \"t\" sz \"\\x01\\x7F\\\"\\\\\xc3\xa9\"\n"
            "value \"e\" binary \"\"\n"
            "end\n");
  detail::TSettingsKey back;
  ASSERT_TRUE(detail::ParseSettingsStore(text, back));
  EXPECT_EQ(detail::FormatSettingsStore(back), text);
}

}  // namespace
