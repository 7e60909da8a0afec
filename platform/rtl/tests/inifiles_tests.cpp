/*
 * Tests the in-memory ini file, which holds a file's sections and keys in memory and puts them on
 * disk only when UpdateFile is called. Section and key names match ignoring case, the first of
 * several equal names is the one found, and sections keep the order in which they were read or
 * first written. Writes whose text would read back differently are refused, and integers are
 * parsed strictly, with anything that is not wholly a 32-bit number giving the caller's default.
 */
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
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "bars.ini";
  {
    TMemIniFile Ini(Name);
    TStringList Sections;
    Sections.Add("stale");
    // ReadSections clears the list first, which removes the stale entry.
    Ini.ReadSections(&Sections);
    EXPECT_EQ(Sections.GetCount(), 0);
    EXPECT_EQ(Ini.ReadString("Main", "Caption", "none"), "none");
    EXPECT_EQ(Ini.ReadInteger("Main", "BarCount", -1), -1);
    EXPECT_TRUE(Ini.ReadBool("Main", "ShowHint", true));
    // This write stays in memory; destroying the object without UpdateFile creates no file.
    Ini.WriteInteger("Main", "BarCount", 2);
  }
  EXPECT_FALSE(FileExists(Name));
}

TEST(IniFiles, UpdateFileWritesWhatReadingGivesBack) {
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "bars.ini";
  {
    TMemIniFile Ini(Name);
    Ini.WriteString("Form.Bars.Main", "Caption", "Main Menu");
    Ini.WriteBool("Form.Bars.Main", "LargeIcons", false);
    Ini.WriteBool("Form.Bars.Main", "ShowHint", true);
    Ini.WriteInteger("Form.Bars.Bar0", "Row", -3);
    // Writing the same key in another case replaces its value and keeps the first spelling, which
    // is why the file holds 'Caption=Menu'.
    Ini.WriteString("form.bars.main", "CAPTION", "Menu");  // same key, any case
    Ini.UpdateFile();
  }
  // Each section is followed by a blank line, lines end in LF, and booleans are stored as 1 and 0.
  EXPECT_EQ(ztest::ReadFile(Name),
            "[Form.Bars.Main]\nCaption=Menu\nLargeIcons=0\nShowHint=1\n\n"
            "[Form.Bars.Bar0]\nRow=-3\n\n");
  TMemIniFile Again(Name);
  EXPECT_EQ(Again.ReadString("Form.Bars.Main", "Caption", ""), "Menu");
  EXPECT_FALSE(Again.ReadBool("Form.Bars.Main", "LargeIcons", true));
  EXPECT_TRUE(Again.ReadBool("Form.Bars.Main", "ShowHint", false));
  EXPECT_EQ(Again.ReadInteger("Form.Bars.Bar0", "Row", 0), -3);
}

TEST(IniFiles, ReadingKeepsSectionsTrimsAndIgnoresCase) {
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "in.ini";
  // Mixes CRLF and LF line ends, a key before any section, a comment, padding around names and
  // values, a line with no '=', and a second section whose name differs only in case.
  ztest::WriteFile(Name,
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
  TMemIniFile Ini(Name);
  TStringList Sections;
  Ini.ReadSections(&Sections);
  // Section names are trimmed, and Main and MAIN are kept as separate entries.
  EXPECT_EQ(Sections.GetText(), "Main\r\nBar0\r\nMAIN\r\n");
  EXPECT_EQ(Ini.ReadString("main", "CAPTION", "x"), "Tool bar");  // first of equal names
  EXPECT_EQ(Ini.ReadString("Main", "Empty", "x"), "");
  // A line without '=' yields no key and a key before any section belongs to none, so both reads
  // return the default.
  EXPECT_EQ(Ini.ReadString("Main", "no value line", "x"), "x");
  EXPECT_EQ(Ini.ReadString("Main", "orphan", "x"), "x");

  Ini.EraseSection("MAIN");  // the first one
  Ini.ReadSections(&Sections);
  EXPECT_EQ(Sections.GetText(), "Bar0\r\nMAIN\r\n");
  // With the first section of that name erased, the name now resolves to the later MAIN.
  EXPECT_EQ(Ini.ReadString("Main", "Caption", "x"), "second");
  Ini.EraseSection("Nothing");
  Ini.UpdateFile();
  // The comment, the orphan key and the line without '=' are not written back.
  EXPECT_EQ(ztest::ReadFile(Name), "[Bar0]\nRow=1\n\n[MAIN]\nCaption=second\n\n");
}

// Sections and keys by the thousand, as a stored toolbar layout holds
// them: each is found by name in any case, a section erased by name takes
// only the first of that name, equal keys keep the first, and writing keeps
// the order things were written in.
TEST(IniFiles, ManySectionsAndKeysKeepTheirOrderAndAreFoundInAnyCase) {
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "layout.ini";
  constexpr int kSections = 3000, kKeys = 12;
  std::string Text;
  // Sections are generated in descending order so the test can tell that reading keeps file order
  // rather than sorting.
  for (int i = kSections; i-- > 0;) {
    Text += "[Form.Bars.Bar" + std::to_string(i) + "]\n";
    for (int k = 0; k < kKeys; ++k) Text += "Key" + std::to_string(k) + "=" + std::to_string(i * kKeys + k) + "\n";
  }
  // Adds a later section whose name differs only in case, and a section with two equal keys.
  Text += "[form.bars.BAR7]\nKey0=second\n[Dup]\nKey=first\nKEY=second\n";
  ztest::WriteFile(Name, Text);

  TMemIniFile Ini(Name);
  TStringList Sections;
  Ini.ReadSections(&Sections);
  ASSERT_EQ(Sections.GetCount(), kSections + 2);
  EXPECT_EQ(Sections.Get(0), "Form.Bars.Bar" + std::to_string(kSections - 1));
  for (int i = 0; i < kSections; i += 37)
    for (int k = 0; k < kKeys; k += 5)
      EXPECT_EQ(Ini.ReadInteger("FORM.BARS.bar" + std::to_string(i), "kEY" + std::to_string(k), -1),
                i * kKeys + k);
  EXPECT_EQ(Ini.ReadString("Dup", "key", ""), "first");
  EXPECT_EQ(Ini.ReadString("Form.Bars.Bar7", "Key0", ""), std::to_string(7 * kKeys));

  // The layout saver's road: erase every section of its prefix, write anew.
  for (int i = 0; i < Sections.GetCount(); ++i)
    if (Sections.Get(i).rfind("Form.Bars.", 0) == 0) Ini.EraseSection(Sections.Get(i));
  // The prefix check is case-sensitive, so form.bars.BAR7 survived the loop while the first Bar7
  // was erased.
  EXPECT_EQ(Ini.ReadString("Form.Bars.Bar7", "Key0", "x"), "second");  // the later one of the name
  Ini.EraseSection("FORM.BARS.BAR7");
  EXPECT_EQ(Ini.ReadString("Form.Bars.Bar7", "Key0", "x"), "x");
  Ini.WriteString("Form.Bars.Main", "BarCount", "2");
  Ini.WriteString("Form.Bars.Bar1", "Row", "1");
  Ini.WriteString("form.bars.main", "ShowHint", "1");
  Ini.WriteString("DUP", "kEy", "third");  // the first of the equal keys
  Ini.UpdateFile();
  // Dup comes first because every section before it was erased; the new sections follow in the
  // order first written, with ShowHint joining Form.Bars.Main.
  EXPECT_EQ(ztest::ReadFile(Name),
            "[Dup]\nKey=third\nKEY=second\n\n"
            "[Form.Bars.Main]\nBarCount=2\nShowHint=1\n\n"
            "[Form.Bars.Bar1]\nRow=1\n\n");
}

TEST(IniFiles, WhatCannotRoundTripIsRefusedAndTheRestComesBack) {
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "bars.ini";
  struct Entry {
    std::string Section, Ident, Value;
  };
  // Each of these would read back as different lines or keys, because of line breaks, '=' in a
  // key, a leading ';' or a bracketed key.
  const Entry Refused[] = {
      {"Main", "Caption", "two\nlines"},      {"Main", "Caption", "x\r[Injected]"},
      {"Main", "Cap=tion", "x"},               {"Main", "Cap\ntion", "x"},
      {"Ma\nin", "Caption", "x"},             {"Main", ";Caption", "x"},
      {"Main", "[Caption]", "x"},
  };
  // Values may contain '=', ';', brackets and backslashes, and may be empty.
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
  // No refused write left a section behind, so only Main and Other exist.
  EXPECT_EQ(Sections.GetCount(), 2);
  for (const Entry& e : Kept) EXPECT_EQ(Ini.ReadString(e.Section, e.Ident, "?"), e.Value);
}

TEST(IniFiles, IntegerTexts) {
  ztest::TTempFolder Dir;
  TMemIniFile Ini(Dir / "n.ini");
  // Hex is marked with '$' or '0x', and values must fit 32 bits; $FFFFFFFF reads as its
  // two's-complement value -1. Overflow, trailing text, a bare sign or prefix, and decimals all
  // give the default 99.
  const struct {
    const char* Text;
    int32_t Expected;
  } Cases[] = {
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
  for (const auto& c : Cases) {
    Ini.WriteString("S", "K", c.Text);
    EXPECT_EQ(Ini.ReadInteger("S", "K", 99), c.Expected) << c.Text;
  }
  Ini.WriteString("S", "K", "0");
  // Zero reads as false, while 'yes' is not a number and so returns the default.
  EXPECT_FALSE(Ini.ReadBool("S", "K", true));
  Ini.WriteString("S", "K", "yes");
  EXPECT_TRUE(Ini.ReadBool("S", "K", true));  // not a number: the default
}

TEST(IniFiles, AFailedUpdateRaisesAndLeavesNoFile) {
  ztest::TTempFolder Dir;
  // The folder does not exist, so UpdateFile fails; it throws and leaves no file behind.
  const std::string Name = Dir / "missing-folder/x.ini";
  TMemIniFile Ini(Name);
  Ini.WriteString("S", "K", "V");
  EXPECT_THROW(Ini.UpdateFile(), Exception);
  EXPECT_FALSE(FileExists(Name));
}

}  // namespace
