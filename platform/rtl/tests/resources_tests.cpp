/*
 * Tests for the resource registry: finding blobs by type and name, reading string tables through
 * LoadStr and LoadString, reading a blob through TResourceStream, and registering or unregistering
 * tables of files. The fixture tests run against the rtl_tests resource unit. That unit is
 * initialized before each test and finalized after it. The registry tests call
 * RegisterResourceFiles directly with in-memory files. They check that a bad or clashing table
 * leaves no string and no blob behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/units.h"

PLAT_DECLARE_RESOURCES(rtl_tests)

using namespace plat;

namespace {

// Each test sees the unit's resources registered, and FinalizeUnit removes them again so later
// tests start without them.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override { InitializeUnit(res::ResourcesUnit_rtl_tests()); }
  void TearDown() override { FinalizeUnit(res::ResourcesUnit_rtl_tests()); }
};

// The expected form text; sizes below use sizeof(kForm) - 1 because the stored resource has no
// terminating zero byte.
const char kForm[] = "object TestForm: TTestForm\n  Caption = 'Test'\nend\n";

TEST_F(Resources, FoundByTypeAndNameIgnoringCase) {
  struct Case {
    WORD Type;
    const char* Name;
    // A negative Size marks a case where the lookup must fail.
    int64_t Size;  // -1: not found
    const char* Start;
  };
  const Case Cases[] = {
      {RT_RCDATA, "TestForm", sizeof(kForm) - 1, "object TestForm"},
      {RT_RCDATA, "TESTFORM", sizeof(kForm) - 1, "object TestForm"},
      {RT_BITMAP, "check", 70, "BM"},  // from a subfolder, file header kept
      {RT_CURSOR, "Hand", 78, ""},
      {RT_RCDATA, "Empty", 0, ""},
      {RT_BITMAP, "TestForm", -1, nullptr},  // the type is part of the key
      {RT_RCDATA, "TestForm.dfm", -1, nullptr},
      {RT_RCDATA, "texts", -1, nullptr},  // string tables are not blobs
      {RT_RCDATA, "Missing", -1, nullptr},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    HRSRC r = FindResource(HInstance, c.Name, c.Type);
    // A failed lookup gives a null handle, and LoadResource and SizeofResource must then accept
    // that null and return null and zero.
    if (c.Size < 0) {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(LoadResource(HInstance, r), nullptr);
      EXPECT_EQ(SizeofResource(HInstance, r), 0u);
      continue;
    }
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SizeofResource(HInstance, r), static_cast<DWORD>(c.Size));
    const void* Data = LockResource(LoadResource(HInstance, r));
    // Only the first strlen(Start) bytes are compared, so a case with an empty Start checks the
    // size alone.
    EXPECT_EQ(std::memcmp(Data, c.Start, std::strlen(c.Start)), 0);
  }
  // The lower-case name finds the same form; its Data and Size fields are read directly and must
  // hold exactly kForm.
  HRSRC Form = FindResource(HInstance, "testform", RT_RCDATA);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Form->Data), Form->Size), kForm);
}

TEST_F(Resources, StringTableGivesExactTexts) {
  EXPECT_EQ(LoadStr(39001), "Are you sure you want to reset the changes made to the '%s' toolbar?");
  EXPECT_EQ(LoadStr(39219), " Toolbars ");
  EXPECT_EQ(LoadStr(39400), "Line one\r\nLine two\ttab \\ backslash");
  // Zero is a valid string id with its own text.
  EXPECT_EQ(LoadStr(0), "Zero");
  // Ids with no text, including -1, give an empty string instead of raising.
  EXPECT_EQ(LoadStr(39002), "");
  EXPECT_EQ(LoadStr(-1), "");

  char Buffer[8];
  // LoadString copies at most size - 1 characters and terminates them: 8 bytes hold the 7
  // characters " Toolba", and 7 is returned.
  EXPECT_EQ(LoadString(HInstance, 39219, Buffer, sizeof Buffer), 7);
  EXPECT_STREQ(Buffer, " Toolba");
  // An id with no text returns 0 copied characters.
  EXPECT_EQ(LoadString(HInstance, 39002, Buffer, sizeof Buffer), 0);
  EXPECT_STREQ(Buffer, "");  // untouched
}

TEST_F(Resources, ResourceStreamReadsAndRefusesWrites) {
  // Opening by "TESTFORM" finds the form stored as "TestForm".
  TResourceStream s(HInstance, "TESTFORM", RT_RCDATA);
  EXPECT_EQ(s.GetSize(), static_cast<int64_t>(sizeof(kForm) - 1));
  char Head[7] = {};
  s.ReadBuffer(Head, 6);
  EXPECT_STREQ(Head, "object");
  // With size S = sizeof(kForm) - 1, seeking 4 back from the end gives S - 4, so the next read
  // finds only 4 of the 6 requested bytes.
  EXPECT_EQ(s.Seek(-4, soFromEnd), static_cast<int64_t>(sizeof(kForm) - 5));
  EXPECT_EQ(s.Read(Head, 6), 4);
  // A seek before the start stops at 0.
  EXPECT_EQ(s.Seek(-100, soFromCurrent), 0);
  // A seek past the end is kept as asked, and a read there gives 0 bytes.
  EXPECT_EQ(s.Seek(INT64_MAX, soFromEnd), INT64_MAX);
  EXPECT_EQ(s.Read(Head, 6), 0);
  EXPECT_THROW(s.Write("x", 1), EStreamError);
  try {
    // A missing name makes the constructor raise EResNotFound, and the message names the resource.
    TResourceStream Missing(HInstance, "NoSuchForm", RT_RCDATA);
    FAIL() << "no exception";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message, "Resource NoSuchForm not found");
  }
}

// Registration is all or nothing: each table has a good string file and a blob before the bad
// file, yet after the throw neither string 1 nor the blob "Blob" is found.
TEST(ResourcesRegistry, BadTablesRegisterNothing) {
  const unsigned char Good[] = "1 one\n";
  struct Case {
    const char* Path;
    const char* Text;
  };
  const Case Cases[] = {
      {"a.strings", "x1 text\n"},         // no id
      {"a.strings", "1text\n"},           // no blank after the id
      {"a.strings", "70000 big\n"},       // id out of range
      {"a.strings", "2 bad \\q\n"},       // unknown escape
      {"a.strings", "2 cut \\x4\n"},      // short hex escape
      {"a.strings", "2 end \\"},          // backslash at the end
      {"a.strings", "2 twice\n2 again"},  // duplicate id
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Text);
    // A file with a .strings extension is parsed as a string table; "Blob.bin" becomes an
    // RT_RCDATA blob named without its extension.
    const TResourceFile Files[] = {
        {"first.strings", Good, sizeof Good - 1},
        {"Blob.bin", Good, 3},
        {c.Path, reinterpret_cast<const unsigned char*>(c.Text),
         static_cast<uint32_t>(std::strlen(c.Text))},
    };
    EXPECT_THROW(RegisterResourceFiles(Files, 3), Exception);
    EXPECT_EQ(LoadStr(1), "");
    EXPECT_EQ(FindResource(HInstance, "Blob", RT_RCDATA), nullptr);
  }
}

TEST(ResourcesRegistry, ClashesWithAnotherTableAreRefusedAndUnregisterRemoves) {
  // A CRLF line end, a blank line and a line starting with '#' are all accepted in a string table.
  const unsigned char Text[] = "5 five\r\n\n# note\n";
  // "Logo.bmp" is found below as an RT_BITMAP named "logo", using the first 2 bytes of Text as its
  // data.
  const TResourceFile First[] = {{"Logo.bmp", Text, 2}, {"t.strings", Text, sizeof Text - 1}};
  // The folder and the letter case are ignored, so "other/LOGO.bmp" clashes with "Logo.bmp".
  const TResourceFile SameName[] = {{"other/LOGO.bmp", Text, 2}};
  // A second table defining id 5 clashes with t.strings.
  const TResourceFile SameId[] = {{"u.strings", Text, sizeof Text - 1}};
  RegisterResourceFiles(First, 2);
  // Registering the very same files again does not count as a clash.
  RegisterResourceFiles(First, 2);  // the same table again is harmless
  EXPECT_THROW(RegisterResourceFiles(SameName, 1), Exception);
  EXPECT_THROW(RegisterResourceFiles(SameId, 1), Exception);
  // Both refused registrations left the first table's string and blob in place.
  EXPECT_EQ(LoadStr(5), "five");
  EXPECT_NE(FindResource(HInstance, "logo", RT_BITMAP), nullptr);
  UnregisterResourceFiles(First, 2);
  EXPECT_EQ(LoadStr(5), "");
  EXPECT_EQ(FindResource(HInstance, "logo", RT_BITMAP), nullptr);
}

}  // namespace
