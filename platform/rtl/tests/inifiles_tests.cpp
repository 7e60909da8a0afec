#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/inifiles.h"
#include "testing/temp_folder.h"

using namespace plat;

namespace {

TEST(IniFiles, AMissingFileIsEmptyAndFreeWritesNothing) {
  ztest::TTempFolder dir;
  const std::string name = dir / "bars.ini";
  {
    TMemIniFile ini(name);
    TStringList sections;
    sections.Add("stale");
    ini.ReadSections(&sections);
    EXPECT_EQ(sections.GetCount(), 0);
    EXPECT_EQ(ini.ReadString("Main", "Caption", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("Main", "BarCount", -1), -1);
    EXPECT_TRUE(ini.ReadBool("Main", "ShowHint", true));
    ini.WriteInteger("Main", "BarCount", 2);
  }
  EXPECT_FALSE(FileExists(name));
}

TEST(IniFiles, UpdateFileWritesWhatReadingGivesBack) {
  ztest::TTempFolder dir;
  const std::string name = dir / "bars.ini";
  {
    TMemIniFile ini(name);
    ini.WriteString("Form.Bars.Main", "Caption", "Main Menu");
    ini.WriteBool("Form.Bars.Main", "LargeIcons", false);
    ini.WriteBool("Form.Bars.Main", "ShowHint", true);
    ini.WriteInteger("Form.Bars.Bar0", "Row", -3);
    ini.WriteString("form.bars.main", "CAPTION", "Menu");  // same key, any case
    ini.UpdateFile();
  }
  EXPECT_EQ(ztest::ReadFile(name),
            "[Form.Bars.Main]\nCaption=Menu\nLargeIcons=0\nShowHint=1\n\n"
            "[Form.Bars.Bar0]\nRow=-3\n\n");
  TMemIniFile again(name);
  EXPECT_EQ(again.ReadString("Form.Bars.Main", "Caption", ""), "Menu");
  EXPECT_FALSE(again.ReadBool("Form.Bars.Main", "LargeIcons", true));
  EXPECT_TRUE(again.ReadBool("Form.Bars.Main", "ShowHint", false));
  EXPECT_EQ(again.ReadInteger("Form.Bars.Bar0", "Row", 0), -3);
}

TEST(IniFiles, ReadingKeepsSectionsTrimsAndIgnoresCase) {
  ztest::TTempFolder dir;
  const std::string name = dir / "in.ini";
  ztest::WriteFile(name,
                   "orphan=before any section\r\n"
                   "[ Main ]\r\n"
                   "; a comment\r\n"
                   "  Caption =  Tool bar  \r\n"
                   "Empty=\r\n"
                   "no value line\r\n"
                   "\r\n"
                   "[Bar0]\n"
                   "Row=1\n"
                   "[MAIN]\n"
                   "Caption=second\n");
  TMemIniFile ini(name);
  TStringList sections;
  ini.ReadSections(&sections);
  EXPECT_EQ(sections.GetText(), "Main\r\nBar0\r\nMAIN\r\n");
  EXPECT_EQ(ini.ReadString("main", "CAPTION", "x"), "Tool bar");  // first of equal names
  EXPECT_EQ(ini.ReadString("Main", "Empty", "x"), "");
  EXPECT_EQ(ini.ReadString("Main", "no value line", "x"), "x");
  EXPECT_EQ(ini.ReadString("Main", "orphan", "x"), "x");

  ini.EraseSection("MAIN");  // the first one
  ini.ReadSections(&sections);
  EXPECT_EQ(sections.GetText(), "Bar0\r\nMAIN\r\n");
  EXPECT_EQ(ini.ReadString("Main", "Caption", "x"), "second");
  ini.EraseSection("Nothing");
  ini.UpdateFile();
  EXPECT_EQ(ztest::ReadFile(name), "[Bar0]\nRow=1\n\n[MAIN]\nCaption=second\n\n");
}

TEST(IniFiles, WhatCannotRoundTripIsRefusedAndTheRestComesBack) {
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "bars.ini";
  struct Entry {
    std::string Section, Ident, Value;
  };
  const Entry Refused[] = {
      {"Main", "Caption", "two\nlines"},      {"Main", "Caption", "x\r[Injected]"},
      {"Main", "Cap=tion", "x"},               {"Main", "Cap\ntion", "x"},
      {"Ma\nin", "Caption", "x"},             {"Main", ";Caption", "x"},
      {"Main", "[Caption]", "x"},
  };
  const Entry Kept[] = {
      {"Main", "Caption", "a=b;c[d]"}, {"Main", "Path", "C:\\x"}, {"Other", "Key", ""}};
  {
    TMemIniFile Ini(Name);
    for (const Entry& e : Refused)
      EXPECT_THROW(Ini.WriteString(e.Section, e.Ident, e.Value), EWriteError) << e.Ident;
    for (const Entry& e : Kept) Ini.WriteString(e.Section, e.Ident, e.Value);
    Ini.UpdateFile();
  }
  TMemIniFile Ini(Name);
  TStringList Sections;
  Ini.ReadSections(&Sections);
  EXPECT_EQ(Sections.GetCount(), 2);
  for (const Entry& e : Kept) EXPECT_EQ(Ini.ReadString(e.Section, e.Ident, "?"), e.Value);
}

TEST(IniFiles, IntegerTexts) {
  ztest::TTempFolder dir;
  TMemIniFile ini(dir / "n.ini");
  const struct {
    const char* Text;
    int32_t Expected;
  } cases[] = {
      {"42", 42},
      {"-42", -42},
      {"+7", 7},
      {"$1F", 31},
      {"0x1f", 31},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 99},
      {"$100000000", 99},
      {"12abc", 99},
      {"", 99},
      {"-", 99},
      {"0x", 99},
      {"1.5", 99},
  };
  for (const auto& c : cases) {
    ini.WriteString("S", "K", c.Text);
    EXPECT_EQ(ini.ReadInteger("S", "K", 99), c.Expected) << c.Text;
  }
  ini.WriteString("S", "K", "0");
  EXPECT_FALSE(ini.ReadBool("S", "K", true));
  ini.WriteString("S", "K", "yes");
  EXPECT_TRUE(ini.ReadBool("S", "K", true));  // not a number: the default
}

TEST(IniFiles, AFailedUpdateRaisesAndLeavesNoFile) {
  ztest::TTempFolder dir;
  const std::string name = dir / "missing-folder/x.ini";
  TMemIniFile ini(name);
  ini.WriteString("S", "K", "V");
  EXPECT_THROW(ini.UpdateFile(), Exception);
  EXPECT_FALSE(FileExists(name));
}

}  // namespace
