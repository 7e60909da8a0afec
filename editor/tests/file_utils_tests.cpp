// The editor's file, shell and string routines: string tables, folders and
// temporary files, file sizes, and opening documents through a stand-in
// opener that records what it was given.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "editor/file_utils.h"
#include "editor/tests/editor_test_support.h"
#include "platform/media/shell_open.h"
#include "platform/rtl/files.h"

using namespace editortest;

// RightStr takes the last Count characters, but a Count above the length gives "" rather than the
// whole text ("abc", 4). Zero, negative or empty input also gives "". PosFrom gives 0 for an empty
// Sub, an empty Text, no later occurrence or a Start past the end. Any Start of 1 or less answers
// 2 here, as a search of the whole text would. WithTrailingBackslash appends "/" only when it is
// missing and leaves "" alone.
TEST(EditorStrings, RightStrPosFromAndTheTrailingSeparator) {
  struct {
    const char* Text;
    Integer Count;
    const char* Right;
  } const Rights[] = {{"abcdef", 2, "ef"}, {"abc", 4, ""},    {"abc", 0, ""},
                      {"abc", -1, ""},     {"abc", 3, "abc"}, {"", 1, ""}};
  for (const auto& C : Rights) EXPECT_EQ(RightStr(C.Text, C.Count), C.Right) << C.Text << C.Count;

  struct {
    const char* Text;
    const char* Sub;
    Integer Start;
    Integer Pos;
  } const Positions[] = {
      {"a - b - c", " - ", 1, 2},
      {"a - b - c", " - ", 3, 3},
      {"a - b - c", " - ", 0, 2},
      {"a - b - c", " - ", -5, 2},
      // An occurrence beginning exactly at Start is skipped.
      {"a - b - c", " - ", 2, 4},
      {"a - b - c", " - ", 6, 0},
      {"a - b - c", "x", 1, 0},
      {"a - b - c", "c", 8, 1},
      {"a - b - c", "c", 9, 0},
      {"a - b - c", "c", 40, 0},
      {"a - b - c", "", 1, 0},
      {"", "a", 1, 0},
  };
  for (const auto& C : Positions)
    EXPECT_EQ(PosFrom(C.Text, C.Sub, C.Start), C.Pos) << "'" << C.Sub << "' from " << C.Start;

  struct {
    const char* Text;
    const char* Result;
  } const Folders[] = {{"/home/me", "/home/me/"}, {"/home/me/", "/home/me/"}, {"", ""}, {"/", "/"}};
  for (const auto& C : Folders) EXPECT_EQ(WithTrailingBackslash(C.Text), C.Result);
}

TEST_F(EditorTest, FoldersAndTemporaryFiles) {
  // The program folder carries its separator and is exactly the folder part of the running
  // module's own file name.
  const std::string Program = ProgramFolder();
  ASSERT_FALSE(Program.empty());
  EXPECT_EQ(Program.back(), '/');
  EXPECT_EQ(Program, ExtractFilePath(GetModuleFileName()));

  // TMPDIR is saved and pointed at the test's folder so TempFolder follows it. It is set back
  // straight after TempFileName, before any ASSERT, because a failing ASSERT returns early and
  // would leave the environment changed for later tests.
  const char* Old = std::getenv("TMPDIR");
  const std::string Saved = Old != nullptr ? Old : "";
  setenv("TMPDIR", FFiles.Path().c_str(), 1);
  EXPECT_EQ(TempFolder(), FFiles.Path());
  const std::string Name = TempFileName(TempFolder(), "~ZLimport");
  if (Old != nullptr)
    setenv("TMPDIR", Saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  ASSERT_FALSE(Name.empty());
  EXPECT_EQ(ExtractFilePath(Name), FFiles.Path());
  EXPECT_EQ(ExtractFileName(Name).rfind("~ZL", 0), 0u);
  // TempFileName creates the file it names, empty, so the name stays taken and a second call must
  // give another.
  EXPECT_TRUE(FileExists(Name));
  EXPECT_EQ(FileSizeOf(Name), 0);
  EXPECT_NE(TempFileName(FFiles.Path(), "~ZL"), Name);
  // A folder that does not exist gives "" rather than a name.
  EXPECT_EQ(TempFileName(FFiles / "no such folder/", "~ZL"), "");
}

TEST_F(EditorTest, FileSizeOfNamesExactlyOneFile) {
  // A sparse file of 5 GB: its size does not fit 32 bits.
  const std::string Big = FFiles / "big.avi";
  // 5 << 30 is 5,368,709,120 bytes, past the 4,294,967,295 that a 32-bit unsigned size can hold.
  const int64_t Five = int64_t(5) << 30;
  {
    const int Fd = ::open(Big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(Fd, 0);
    // ftruncate sets the length without writing any data, so the file is large on paper but costs
    // little disk.
    ASSERT_EQ(::ftruncate(Fd, Five), 0);
    ::close(Fd);
  }
  // A literal '*' and a leading dot are plain characters in a name, so these files are sized like
  // any other.
  ztest::WriteFile(FFiles / "star*.avi", "12345");
  ztest::WriteFile(FFiles / ".hidden.avi", "123");
  ztest::WriteFile(FFiles / "plain.avi", "1234567");
  EXPECT_EQ(FileSizeOf(Big), Five);
  EXPECT_EQ(FileSizeOf(FFiles / "star*.avi"), 5);
  EXPECT_EQ(FileSizeOf(FFiles / ".hidden.avi"), 3);
  EXPECT_EQ(FileSizeOf(FFiles / "missing.avi"), 0);
  // Patterns are names, not searches.
  EXPECT_EQ(FileSizeOf(FFiles / "*.avi"), 0);
  // '?' is no wildcard either, although plain.avi would match it as one.
  EXPECT_EQ(FileSizeOf(FFiles / "plain.av?"), 0);
  // A folder is not a file.
  EXPECT_EQ(FileSizeOf(FFiles.Path()), 0);
}

namespace {

// Puts a script in the place of the desktop's opener: it writes its
// arguments, one a line, to a file and ends with the status under test.
class OpenerTest : public EditorTest {
 protected:
  // Only the paths are fixed here; each Use writes the script itself.
  void SetUp() override {
    EditorTest::SetUp();
    FScript = FFiles / "opener.sh";
    FArgs = FFiles / "args.txt";
  }
  // Puts back the opener saved by the first Use. FReplaced keeps later Use calls from overwriting
  // FOld with the test's own script.
  void TearDown() override {
    SetShellOpener(FOld);
    EditorTest::TearDown();
  }
  // The script prints each argument on its own line into FArgs, so one argument reads back as
  // "target\n", then exits with Status. Deleting the old FArgs first lets a run that never starts
  // the script read as "".
  void Use(int Status) {
    ztest::WriteFile(FScript, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + FArgs + "'\nexit " +
                                  std::to_string(Status) + "\n");
    ::chmod(FScript.c_str(), 0755);
    ::unlink(FArgs.c_str());
    TShellOpener Opener;
    Opener.Program = FScript;
    Opener.Wait = std::chrono::minutes(1);
    TShellOpener Previous = SetShellOpener(Opener);
    if (!FReplaced) FOld = Previous;
    FReplaced = true;
  }
  std::string Args() const { return ztest::ReadFile(FArgs); }

  std::string FScript, FArgs;
  TShellOpener FOld;
  bool FReplaced = false;
};

// The text an opening failure is expected to show, as BoxesShownBy collects it.
std::string Unable(const char* Text) {
  return std::string("Error: Unable to execute file:\n\n") + Text;
}

}  // namespace

// The script's exit status picks the verdict: 0 shows no box, 2 the not-found text (shell code 2),
// 3 and 4 the no-association text (code 31), 1 the incomplete-association text (code 27). Whatever
// the verdict, the page still reached the opener.
TEST_F(OpenerTest, EachVerdictOfTheOpenerIsToldWithItsText) {
  const std::string Page = FFiles / "index.html";
  ztest::WriteFile(Page, "<html></html>");
  struct {
    int Status;
    std::vector<std::string> Boxes;
  } const Cases[] = {
      {0, {}},
      {2, {Unable("The specified file was not found.")}},
      {3, {Unable("There is no application associated with the given filename extension.")}},
      {4, {Unable("There is no application associated with the given filename extension.")}},
      {1, {Unable("The filename association is incomplete or invalid.")}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Status);
    Use(C.Status);
    EXPECT_EQ(BoxesShownBy([&] { OpenDocument(Page, nullptr); }), C.Boxes);
    // The target is the opener's one argument.
    EXPECT_EQ(Args(), Page + "\n");
  }

  // Addresses go to the opener as they are.
  Use(0);
  // The space in the address is neither escaped nor split, so the opener gets one argument.
  EXPECT_TRUE(BoxesShownBy([] { OpenDocument("http://www.example.com/a b", nullptr); }).empty());
  EXPECT_EQ(Args(), "http://www.example.com/a b\n");
  // A missing file runs nothing.
  ::unlink(FArgs.c_str());
  // The existence check comes before the opener, so FArgs, deleted just above, stays missing.
  EXPECT_EQ(BoxesShownBy([&] { OpenDocument(FFiles / "missing.html", nullptr); }),
            std::vector<std::string>{Unable("The specified file was not found.")});
  EXPECT_EQ(Args(), "");
}

TEST_F(OpenerTest, APathOf256CharactersOrMoreIsRefusedBeforeTheOpener) {
  Use(0);
  // 255 characters open normally.
  std::string Name = FFiles.Path();
  // Pads with 'p' to exactly 255 characters. With a 40-character folder, 255 - 40 - 5 leaves 210
  // 'p's before ".html".
  Name += std::string(255 - Name.size() - 5, 'p') + ".html";
  ASSERT_EQ(Name.size(), 255u);
  ztest::WriteFile(Name, "x");
  EXPECT_TRUE(BoxesShownBy([&] { OpenDocument(Name, nullptr); }).empty());
  EXPECT_EQ(Args(), Name + "\n");

  ::unlink(FArgs.c_str());
  // 300 characters and never created: the length warning comes first, then the not-found error,
  // and the script is not run.
  const std::string Long = FFiles.Path() + std::string(300 - FFiles.Path().size(), 'q');
  EXPECT_EQ(BoxesShownBy([&] { OpenDocument(Long, nullptr); }),
            (std::vector<std::string>{
                "Information: The path to the file is too long, please ensure the path is less "
                "than 255 characters.",
                Unable("The specified file was not found.")}));
  EXPECT_EQ(Args(), "");
  // ShellOpen itself refuses the long path with 2, the not-found code, matching the second box
  // above.
  Integer Result = 0;
  BoxesShownBy([&] { Result = ShellOpen(Long, "", "", 1); });
  EXPECT_EQ(Result, 2);
}

TEST_F(OpenerTest, ParametersAndFoldersOfAnyLengthArePassedOn) {
  Use(0);
  ztest::WriteFile(FFiles / "page.html", "x");
  // The opener takes no parameters: the platform answers "no association".
  const std::string Long(400, 'a');
  // The 400-character parameter string meets no length check; the refusal comes only from the
  // opener taking no parameters.
  EXPECT_EQ(ShellOpen("page.html", Long, "", 1), SE_ERR_NOASSOC);
  // A relative name is looked up in a folder of any length.
  std::string Deep = FFiles.Path();
  // Each pass adds 61 characters and creates the nested folder, so the loop ends with a folder of
  // at least 300 characters.
  while (Deep.size() < 300) {
    Deep += std::string(60, 'd') + "/";
    ASSERT_TRUE(ForceDirectories(Deep));
  }
  ztest::WriteFile(Deep + "page.html", "x");
  // The opener receives the folder and the name joined, not the bare relative name.
  EXPECT_GT(ShellOpen("page.html", "", Deep, 1), 32);
  EXPECT_EQ(Args(), Deep + "page.html\n");
}

// Each listed code up to 32 has its own text, while 1 and -4, which have none, fall to the
// unknown-error text.
TEST_F(EditorTest, EveryShellCodeHasItsText) {
  struct {
    Integer Code;
    const char* Text;
  } const Cases[] = {
      {0, "The operating system is out of memory or resources."},
      {2, "The specified file was not found."},
      {3, "The specified path was not found."},
      {5, "The operating system denied access to the specified file."},
      {8, "There was not enough memory to complete the operation."},
      {11, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
      {26, "A sharing violation occurred."},
      {27, "The filename association is incomplete or invalid."},
      {28, "The DDE transaction could not be completed because the request timed out."},
      {29, "The DDE transaction failed."},
      {30,
       "The DDE transaction could not be completed because other DDE transactions were being "
       "processed."},
      {31, "There is no application associated with the given filename extension."},
      {32, "The specified dynamic-link library was not found."},
      {1, "An unknown error occurred when trying to load file in associated application."},
      {-4, "An unknown error occurred when trying to load file in associated application."},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(BoxesShownBy([&] { ShowShellOpenError(C.Code, nullptr); }),
              std::vector<std::string>{Unable(C.Text)})
        << C.Code;
  }
  // Codes above 32 mean success, which is why ShellOpen results greater than 32 are checked as a
  // good open, so no box appears.
  EXPECT_TRUE(BoxesShownBy([] { ShowShellOpenError(33, nullptr); }).empty());
}
