#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "testing/temp_folder.h"

using namespace plat;

TEST(Files, NameParts) {
  struct Case {
    const char* name;
    const char* path;
    const char* file;
    const char* ext;
    const char* as_gif;
  };
  const Case Cases[] = {
      {"/home/u/anim.gif", "/home/u/", "anim.gif", ".gif", "/home/u/anim.gif"},
      {"/home/u/frame.01.bmp", "/home/u/", "frame.01.bmp", ".bmp", "/home/u/frame.01.gif"},
      {"/home/u.d/noext", "/home/u.d/", "noext", "", "/home/u.d/noext.gif"},
      {"relative.PNG", "", "relative.PNG", ".PNG", "relative.gif"},
      {"/home/u/", "/home/u/", "", "", "/home/u/.gif"},
      {"/home/u/.hidden", "/home/u/", ".hidden", ".hidden", "/home/u/.gif"},
      {"/home/u/trailing.", "/home/u/", "trailing.", ".", "/home/u/trailing.gif"},
      {"", "", "", "", ".gif"},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractFilePath(c.name), c.path);
    EXPECT_EQ(ExtractFileName(c.name), c.file);
    EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    EXPECT_EQ(ChangeFileExt(c.name, ".gif"), c.as_gif);
  }
  EXPECT_EQ(ChangeFileExt("/a/b.gif", ""), "/a/b");

  const std::pair<const char*, const char*> Trailing[] = {
      {"", ""}, {"/", "/"}, {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"Images", "Images/"}};
  for (const auto& [in, out] : Trailing) EXPECT_EQ(IncludeTrailingPathDelimiter(in), out) << in;
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

TEST(Files, ExistenceFoldersDeleteAndRename) {
  ztest::TTempFolder Dir;
  ztest::WriteFile(Dir / "a.gif", "12345");
  EXPECT_TRUE(FileExists(Dir / "a.gif"));
  EXPECT_FALSE(FileExists(Dir.Path()));
  EXPECT_FALSE(FileExists(Dir / "b.gif"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(DirectoryExists(Dir.Path()));
  EXPECT_FALSE(DirectoryExists(Dir / "a.gif"));
  EXPECT_EQ(FileGetSize(Dir / "a.gif"), 5);
  EXPECT_EQ(FileGetSize(Dir / "b.gif"), -1);

  // Missing parents are created; a trailing "/" is fine.
  EXPECT_TRUE(ForceDirectories(Dir / "x/y/z/"));
  EXPECT_TRUE(DirectoryExists(Dir / "x/y/z"));
  EXPECT_TRUE(ForceDirectories(Dir / "x/y"));  // existing is success
  EXPECT_FALSE(ForceDirectories(Dir / "a.gif/sub"));
  try {
    ForceDirectories("");
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message, "Cannot Create Directory");
  }
  EXPECT_TRUE(CreateDir(Dir / "single"));
  EXPECT_FALSE(CreateDir(Dir / "single"));
  EXPECT_FALSE(CreateDir(Dir / "m/n"));

  // Renaming never replaces an existing file.
  ztest::WriteFile(Dir / "b.gif", "other");
  EXPECT_FALSE(RenameFile(Dir / "a.gif", Dir / "b.gif"));
  EXPECT_EQ(ztest::ReadFile(Dir / "b.gif"), "other");
  EXPECT_TRUE(RenameFile(Dir / "a.gif", Dir / "c.gif"));
  EXPECT_EQ(ztest::ReadFile(Dir / "c.gif"), "12345");
  EXPECT_FALSE(FileExists(Dir / "a.gif"));

  EXPECT_TRUE(DeleteFile(Dir / "c.gif"));
  EXPECT_FALSE(DeleteFile(Dir / "c.gif"));
  EXPECT_FALSE(DeleteFile(Dir / "single"));  // never a folder
  EXPECT_TRUE(DirectoryExists(Dir / "single"));
}

namespace {
std::vector<std::string> FindAll(const std::string& Path, int32_t Attr,
                                 std::vector<int64_t>* Sizes = nullptr) {
  std::vector<std::pair<std::string, int64_t>> Found;
  TSearchRec Sr;
  for (int32_t r = FindFirst(Path, Attr, Sr); r == 0; r = FindNext(Sr))
    Found.emplace_back(Sr.Name + ((Sr.Attr & faDirectory) ? "/" : ""), Sr.Size);
  FindClose(Sr);
  std::sort(Found.begin(), Found.end());
  std::vector<std::string> Names;
  for (auto& [n, s] : Found) {
    Names.push_back(n);
    if (Sizes != nullptr) Sizes->push_back(s);
  }
  return Names;
}
}  // namespace

TEST(Files, FindFirstMatchesWildcardsAndAttributes) {
  ztest::TTempFolder Dir;
  ztest::WriteFile(Dir / "a.gif", "1");
  ztest::WriteFile(Dir / "b.GIF", "22");
  ztest::WriteFile(Dir / ".hidden.gif", "333");
  ztest::WriteFile(Dir / "a1.bmp", "");
  ztest::WriteFile(Dir / "[x].gif", "");  // brackets are plain characters
  std::filesystem::create_directory(Dir / "sub.gif");
  {
    // A 5 GB sparse file reports its 64-bit size.
    ztest::WriteFile(Dir / "huge.gif", "");
    ASSERT_EQ(::truncate((Dir / "huge.gif").c_str(), int64_t{5} << 30), 0);
  }

  using V = std::vector<std::string>;
  std::vector<int64_t> Sizes;
  EXPECT_EQ(FindAll(Dir / "*.gif", faAnyFile, &Sizes),
            (V{".hidden.gif", "[x].gif", "a.gif", "huge.gif", "sub.gif/"}));
  EXPECT_EQ(Sizes, (std::vector<int64_t>{3, 0, 1, int64_t{5} << 30, 0}));
  EXPECT_EQ(FindAll(Dir / "*.gif", 0), (V{"[x].gif", "a.gif", "huge.gif"}));
  EXPECT_EQ(FindAll(Dir / "*.gif", faDirectory), (V{"[x].gif", "a.gif", "huge.gif", "sub.gif/"}));
  EXPECT_EQ(FindAll(Dir / "a?.*", faAnyFile), (V{"a1.bmp"}));
  EXPECT_EQ(FindAll(Dir / "*.*", 0).size(), 5u);
  EXPECT_EQ(FindAll(Dir / "b.GIF", faAnyFile), (V{"b.GIF"}));
  EXPECT_EQ(FindAll(Dir / "[x].gif", faAnyFile), (V{"[x].gif"}));
  EXPECT_TRUE(FindAll(Dir / "b.gif", faAnyFile).empty());  // names keep their case

  // A copy keeps the entry but not the search; each record ends its own.
  {
    TSearchRec Sr;
    ASSERT_EQ(FindFirst(Dir / "a.gif", faAnyFile, Sr), 0);
    TSearchRec Copy = Sr;
    EXPECT_EQ(Copy.Name, "a.gif");
    EXPECT_EQ(Copy.FindHandle, nullptr);
    EXPECT_NE(FindNext(Copy), 0);
    EXPECT_NE(FindNext(Sr), 0);
  }

  TSearchRec Sr;
  EXPECT_NE(FindFirst(Dir / "missing/*", faAnyFile, Sr), 0);
  FindClose(Sr);
  EXPECT_NE(FindFirst(Dir / "*.none", faAnyFile, Sr), 0);
  FindClose(Sr);
}

TEST(Files, ProgramPathAndCaseInsensitiveLookup) {
  const std::string Exe = GetModuleFileName();
  EXPECT_EQ(ExtractFileName(Exe), "rtl_tests");
  EXPECT_TRUE(FileExists(Exe));

  ztest::TTempFolder Dir;
  std::filesystem::create_directories(Dir / "Images");
  std::filesystem::create_directories(Dir / "Help");
  ztest::WriteFile(Dir / "Help/Index.html", "<html>");
  EXPECT_EQ(FindPathIgnoringCase(Dir.Path(), "Images"), Dir / "Images");
  EXPECT_EQ(FindPathIgnoringCase(Dir.Path(), "images"), Dir / "Images");
  EXPECT_EQ(FindPathIgnoringCase(Dir.Path(), "IMAGES/"), Dir / "Images");
  EXPECT_EQ(FindPathIgnoringCase(Dir.Path(), "help/index.HTML"), Dir / "Help/Index.html");
  EXPECT_EQ(FindPathIgnoringCase(Dir.Path(), "help/missing.html"), "");
  EXPECT_EQ(FindPathIgnoringCase(Dir / "nowhere", "images"), "");
}

TEST(ThreadsFiles, TempFileNamesAreUniqueUnderConcurrentCreation) {
  ztest::TTempFolder Dir;
  constexpr int kThreads = 8, kEach = 150;
  std::vector<std::vector<std::string>> Names(kThreads);
  std::vector<std::thread> Threads;
  for (int t = 0; t < kThreads; ++t)
    Threads.emplace_back([&, t] {
      const char* Prefix = t % 2 ? "~ZL" : "pictor";
      for (int i = 0; i < kEach; ++i) Names[t].push_back(GetTempFileName(Dir.Path(), Prefix));
    });
  for (auto& Th : Threads) Th.join();

  std::set<std::string> All;
  for (int t = 0; t < kThreads; ++t)
    for (const std::string& n : Names[t]) {
      ASSERT_FALSE(n.empty());
      EXPECT_EQ(ExtractFilePath(n), Dir.Path());
      EXPECT_EQ(ExtractFileName(n).substr(0, 3), t % 2 ? "~ZL" : "pic");
      EXPECT_EQ(ExtractFileExt(n), ".tmp");
      EXPECT_EQ(FileGetSize(n), 0);  // created, empty
      All.insert(n);
    }
  EXPECT_EQ(All.size(), size_t{kThreads * kEach});
  EXPECT_EQ(GetTempFileName(Dir / "missing", "pictor"), "");
  EXPECT_TRUE(DirectoryExists(GetTempPath()));
  EXPECT_EQ(GetTempPath().back(), '/');
}
