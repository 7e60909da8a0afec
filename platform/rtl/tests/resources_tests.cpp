#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/units.h"

PLAT_DECLARE_RESOURCES(rtl_tests)

using namespace plat;

namespace {

class Resources : public ::testing::Test {
 protected:
  void SetUp() override { InitializeUnit(res::ResourcesUnit_rtl_tests()); }
  void TearDown() override { FinalizeUnit(res::ResourcesUnit_rtl_tests()); }
};

const char kForm[] = "object TestForm: TTestForm\n  Caption = 'Test'\nend\n";

TEST_F(Resources, FoundByTypeAndNameIgnoringCase) {
  struct Case {
    WORD Type;
    const char* Name;
    int64_t Size;  // -1: not found
    const char* Start;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HRSRC r = FindResource(HInstance, c.Name, c.Type);
    if (c.Size < 0) {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(LoadResource(HInstance, r), nullptr);
      EXPECT_EQ(SizeofResource(HInstance, r), 0u);
      continue;
    }
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SizeofResource(HInstance, r), static_cast<DWORD>(c.Size));
    const void* data = LockResource(LoadResource(HInstance, r));
    EXPECT_EQ(std::memcmp(data, c.Start, std::strlen(c.Start)), 0);
  }
  HRSRC form = FindResource(HInstance, "testform", RT_RCDATA);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(form->Data), form->Size), kForm);
}

TEST_F(Resources, StringTableGivesExactTexts) {
  EXPECT_EQ(LoadStr(39001), "Are you sure you want to reset the changes made to the '%s' toolbar?");
  EXPECT_EQ(LoadStr(39219), " Toolbars ");
  EXPECT_EQ(LoadStr(39400), "Line one\r\nLine two\ttab \\ backslash");
  EXPECT_EQ(LoadStr(0), "Zero");
  EXPECT_EQ(LoadStr(39002), "");
  EXPECT_EQ(LoadStr(-1), "");

  char buffer[8];
  EXPECT_EQ(LoadString(HInstance, 39219, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, " Toolba");
  EXPECT_EQ(LoadString(HInstance, 39002, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");  // untouched
}

TEST_F(Resources, ResourceStreamReadsAndRefusesWrites) {
  TResourceStream s(HInstance, "TESTFORM", RT_RCDATA);
  EXPECT_EQ(s.GetSize(), static_cast<int64_t>(sizeof(kForm) - 1));
  char head[7] = {};
  s.ReadBuffer(head, 6);
  EXPECT_STREQ(head, "object");
  EXPECT_EQ(s.Seek(-4, soFromEnd), static_cast<int64_t>(sizeof(kForm) - 5));
  EXPECT_EQ(s.Read(head, 6), 4);
  EXPECT_EQ(s.Seek(-100, soFromCurrent), 0);
  EXPECT_EQ(s.Seek(INT64_MAX, soFromEnd), INT64_MAX);
  EXPECT_EQ(s.Read(head, 6), 0);
  EXPECT_THROW(s.Write("x", 1), EStreamError);
  try {
    TResourceStream missing(HInstance, "NoSuchForm", RT_RCDATA);
    FAIL() << "no exception";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message, "Resource NoSuchForm not found");
  }
}

TEST(ResourcesRegistry, BadTablesRegisterNothing) {
  const unsigned char good[] = "1 one\n";
  struct Case {
    const char* Path;
    const char* Text;
  };
  const Case cases[] = {
      {"a.strings", "x1 text\n"},         // no id
      {"a.strings", "1text\n"},           // no blank after the id
      {"a.strings", "70000 big\n"},       // id out of range
      {"a.strings", "2 bad \\q\n"},       // unknown escape
      {"a.strings", "2 cut \\x4\n"},      // short hex escape
      {"a.strings", "2 end \\"},          // backslash at the end
      {"a.strings", "2 twice\n2 again"},  // duplicate id
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const TResourceFile files[] = {
        {"first.strings", good, sizeof good - 1},
        {"Blob.bin", good, 3},
        {c.Path, reinterpret_cast<const unsigned char*>(c.Text),
         static_cast<uint32_t>(std::strlen(c.Text))},
    };
    EXPECT_THROW(RegisterResourceFiles(files, 3), Exception);
    EXPECT_EQ(LoadStr(1), "");
    EXPECT_EQ(FindResource(HInstance, "Blob", RT_RCDATA), nullptr);
  }
}

TEST(ResourcesRegistry, ClashesWithAnotherTableAreRefusedAndUnregisterRemoves) {
  const unsigned char text[] = "5 five\r\n\n# note\n";
  const TResourceFile first[] = {{"Logo.bmp", text, 2}, {"t.strings", text, sizeof text - 1}};
  const TResourceFile sameName[] = {{"other/LOGO.bmp", text, 2}};
  const TResourceFile sameId[] = {{"u.strings", text, sizeof text - 1}};
  RegisterResourceFiles(first, 2);
  RegisterResourceFiles(first, 2);  // the same table again is harmless
  EXPECT_THROW(RegisterResourceFiles(sameName, 1), Exception);
  EXPECT_THROW(RegisterResourceFiles(sameId, 1), Exception);
  EXPECT_EQ(LoadStr(5), "five");
  EXPECT_NE(FindResource(HInstance, "logo", RT_BITMAP), nullptr);
  UnregisterResourceFiles(first, 2);
  EXPECT_EQ(LoadStr(5), "");
  EXPECT_EQ(FindResource(HInstance, "logo", RT_BITMAP), nullptr);
}

}  // namespace
