/*
 * These tests cover path string helpers and file queries and changes in a TTempFolder. They also
 * cover wildcard search through FindFirst, FindNext and FindClose, case-insensitive path lookup,
 * and temp file naming from many threads. FindAll runs one whole search loop, marks folders with a
 * trailing slash and sorts the results so the expected lists can be compared exactly.
 */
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
  // The extension starts at the last dot of the file part only, so "u.d" does not count. A leading
  // dot makes ".hidden" wholly an extension, and ChangeFileExt then leaves only ".gif".
  const Case cases[] = {
      {"/home/u/anim.gif", "/home/u/", "anim.gif", ".gif", "/home/u/anim.gif"},
      {"/home/u/frame.01.bmp", "/home/u/", "frame.01.bmp", ".bmp", "/home/u/frame.01.gif"},
      {"/home/u.d/noext", "/home/u.d/", "noext", "", "/home/u.d/noext.gif"},
      {"relative.PNG", "", "relative.PNG", ".PNG", "relative.gif"},
      {"/home/u/", "/home/u/", "", "", "/home/u/.gif"},
      {"/home/u/.hidden", "/home/u/", ".hidden", ".hidden", "/home/u/.gif"},
      {"/home/u/trailing.", "/home/u/", "trailing.", ".", "/home/u/trailing.gif"},
      {"", "", "", "", ".gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractFilePath(c.name), c.path);
    EXPECT_EQ(ExtractFileName(c.name), c.file);
    EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    EXPECT_EQ(ChangeFileExt(c.name, ".gif"), c.as_gif);
  }
  EXPECT_EQ(ChangeFileExt("/a/b.gif", ""), "/a/b");

  const std::pair<const char*, const char*> trailing[] = {
      {"", ""}, {"/", "/"}, {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"Images", "Images/"}};
  for (const auto& [in, out] : trailing) EXPECT_EQ(IncludeTrailingPathDelimiter(in), out) << in;
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
  // The root keeps its slash, because removing it would leave an empty path.
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

TEST(Files, ExistenceFoldersDeleteAndRename) {
  ztest::TTempFolder dir;
  ztest::WriteFile(dir / "a.gif", "12345");
  EXPECT_TRUE(FileExists(dir / "a.gif"));
  // FileExists is false for a folder, and DirectoryExists at 693 is false for a file.
  EXPECT_FALSE(FileExists(dir.Path()));
  EXPECT_FALSE(FileExists(dir / "b.gif"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(DirectoryExists(dir.Path()));
  EXPECT_FALSE(DirectoryExists(dir / "a.gif"));
  EXPECT_EQ(FileGetSize(dir / "a.gif"), 5);
  EXPECT_EQ(FileGetSize(dir / "b.gif"), -1);

  // Missing parents are created; a trailing "/" is fine.
  EXPECT_TRUE(ForceDirectories(dir / "x/y/z/"));
  EXPECT_TRUE(DirectoryExists(dir / "x/y/z"));
  EXPECT_TRUE(ForceDirectories(dir / "x/y"));  // existing is success
  // This fails because a.gif is a file and cannot hold a subfolder.
  EXPECT_FALSE(ForceDirectories(dir / "a.gif/sub"));
  try {
    // An empty path raises EInOutError instead of returning false.
    ForceDirectories("");
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message, "Cannot Create Directory");
  }
  EXPECT_TRUE(CreateDir(dir / "single"));
  EXPECT_FALSE(CreateDir(dir / "single"));
  // CreateDir makes only the last level, so a missing parent "m" makes it fail.
  EXPECT_FALSE(CreateDir(dir / "m/n"));

  // Renaming never replaces an existing file.
  ztest::WriteFile(dir / "b.gif", "other");
  EXPECT_FALSE(RenameFile(dir / "a.gif", dir / "b.gif"));
  EXPECT_EQ(ztest::ReadFile(dir / "b.gif"), "other");
  EXPECT_TRUE(RenameFile(dir / "a.gif", dir / "c.gif"));
  EXPECT_EQ(ztest::ReadFile(dir / "c.gif"), "12345");
  EXPECT_FALSE(FileExists(dir / "a.gif"));

  EXPECT_TRUE(DeleteFile(dir / "c.gif"));
  EXPECT_FALSE(DeleteFile(dir / "c.gif"));
  EXPECT_FALSE(DeleteFile(dir / "single"));  // never a folder
  EXPECT_TRUE(DirectoryExists(dir / "single"));
}

namespace {
// The loop runs while FindFirst or FindNext returns 0. FindClose is still called when the first
// call fails. Names and sizes are sorted as pairs, so sizes stay in the same order as the names.
std::vector<std::string> FindAll(const std::string& path, int32_t attr,
                                 std::vector<int64_t>* sizes = nullptr) {
  std::vector<std::pair<std::string, int64_t>> found;
  TSearchRec sr;
  for (int32_t r = FindFirst(path, attr, sr); r == 0; r = FindNext(sr))
    found.emplace_back(sr.Name + ((sr.Attr & faDirectory) ? "/" : ""), sr.Size);
  FindClose(sr);
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& [n, s] : found) {
    names.push_back(n);
    if (sizes != nullptr) sizes->push_back(s);
  }
  return names;
}
}  // namespace

TEST(Files, FindFirstMatchesWildcardsAndAttributes) {
  ztest::TTempFolder dir;
  ztest::WriteFile(dir / "a.gif", "1");
  ztest::WriteFile(dir / "b.GIF", "22");
  ztest::WriteFile(dir / ".hidden.gif", "333");
  ztest::WriteFile(dir / "a1.bmp", "");
  ztest::WriteFile(dir / "[x].gif", "");  // brackets are plain characters
  std::filesystem::create_directory(dir / "sub.gif");
  {
    // A 5 GB sparse file reports its 64-bit size.
    ztest::WriteFile(dir / "huge.gif", "");
    // truncate extends the empty file to 5 GiB without writing data, which gives a size past 32
    // bits.
    ASSERT_EQ(::truncate((dir / "huge.gif").c_str(), int64_t{5} << 30), 0);
  }

  using V = std::vector<std::string>;
  std::vector<int64_t> sizes;
  EXPECT_EQ(FindAll(dir / "*.gif", faAnyFile, &sizes),
            (V{".hidden.gif", "[x].gif", "a.gif", "huge.gif", "sub.gif/"}));
  EXPECT_EQ(sizes, (std::vector<int64_t>{3, 0, 1, int64_t{5} << 30, 0}));
  // With attribute 0 the dot-file and the folder are left out. faDirectory adds only the folder,
  // and faAnyFile adds both.
  EXPECT_EQ(FindAll(dir / "*.gif", 0), (V{"[x].gif", "a.gif", "huge.gif"}));
  EXPECT_EQ(FindAll(dir / "*.gif", faDirectory), (V{"[x].gif", "a.gif", "huge.gif", "sub.gif/"}));
  // '?' matches exactly one character, so a.gif does not match but a1.bmp does.
  EXPECT_EQ(FindAll(dir / "a?.*", faAnyFile), (V{"a1.bmp"}));
  // The five are a.gif, b.GIF, a1.bmp, [x].gif and huge.gif, with no hidden files or folders.
  EXPECT_EQ(FindAll(dir / "*.*", 0).size(), 5u);
  EXPECT_EQ(FindAll(dir / "b.GIF", faAnyFile), (V{"b.GIF"}));
  EXPECT_EQ(FindAll(dir / "[x].gif", faAnyFile), (V{"[x].gif"}));
  EXPECT_TRUE(FindAll(dir / "b.gif", faAnyFile).empty());  // names keep their case

  // A copy keeps the entry but not the search; each record ends its own.
  {
    TSearchRec sr;
    ASSERT_EQ(FindFirst(dir / "a.gif", faAnyFile, sr), 0);
    // The copy gets a null FindHandle, so FindNext on it fails. The original fails at 779 only
    // because a.gif was the single match.
    TSearchRec copy = sr;
    EXPECT_EQ(copy.Name, "a.gif");
    EXPECT_EQ(copy.FindHandle, nullptr);
    EXPECT_NE(FindNext(copy), 0);
    EXPECT_NE(FindNext(sr), 0);
  }

  TSearchRec sr;
  // A missing folder and an empty match both return nonzero, and each failed search is still
  // closed.
  EXPECT_NE(FindFirst(dir / "missing/*", faAnyFile, sr), 0);
  FindClose(sr);
  EXPECT_NE(FindFirst(dir / "*.none", faAnyFile, sr), 0);
  FindClose(sr);
}

TEST(Files, ProgramPathAndCaseInsensitiveLookup) {
  const std::string exe = GetModuleFileName();
  // The running test binary is named rtl_tests.
  EXPECT_EQ(ExtractFileName(exe), "rtl_tests");
  EXPECT_TRUE(FileExists(exe));

  ztest::TTempFolder dir;
  std::filesystem::create_directories(dir / "Images");
  std::filesystem::create_directories(dir / "Help");
  ztest::WriteFile(dir / "Help/Index.html", "<html>");
  EXPECT_EQ(FindPathIgnoringCase(dir.Path(), "Images"), dir / "Images");
  EXPECT_EQ(FindPathIgnoringCase(dir.Path(), "images"), dir / "Images");
  // The trailing slash is ignored, and each path part is matched ignoring case.
  EXPECT_EQ(FindPathIgnoringCase(dir.Path(), "IMAGES/"), dir / "Images");
  EXPECT_EQ(FindPathIgnoringCase(dir.Path(), "help/index.HTML"), dir / "Help/Index.html");
  EXPECT_EQ(FindPathIgnoringCase(dir.Path(), "help/missing.html"), "");
  // A missing base folder gives an empty string, as a missing part does at 802.
  EXPECT_EQ(FindPathIgnoringCase(dir / "nowhere", "images"), "");
}

// 8 threads make 150 names each, alternating between two prefixes, for 1200 calls. The set at 828
// must hold all 1200, so no two calls, even on different threads, returned the same name.
TEST(ThreadsFiles, TempFileNamesAreUniqueUnderConcurrentCreation) {
  ztest::TTempFolder dir;
  constexpr int kThreads = 8, kEach = 150;
  std::vector<std::vector<std::string>> names(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const char* prefix = t % 2 ? "~ZL" : "pictor";
      for (int i = 0; i < kEach; ++i) names[t].push_back(GetTempFileName(dir.Path(), prefix));
    });
  for (auto& th : threads) th.join();

  std::set<std::string> all;
  for (int t = 0; t < kThreads; ++t)
    for (const std::string& n : names[t]) {
      ASSERT_FALSE(n.empty());
      EXPECT_EQ(ExtractFilePath(n), dir.Path());
      EXPECT_EQ(ExtractFileName(n).substr(0, 3), t % 2 ? "~ZL" : "pic");
      EXPECT_EQ(ExtractFileExt(n), ".tmp");
      // Size 0 shows each name was created as an empty file and not just returned.
      EXPECT_EQ(FileGetSize(n), 0);  // created, empty
      all.insert(n);
    }
  EXPECT_EQ(all.size(), size_t{kThreads * kEach});
  // A folder that does not exist gives an empty name instead of an error.
  EXPECT_EQ(GetTempFileName(dir / "missing", "pictor"), "");
  EXPECT_TRUE(DirectoryExists(GetTempPath()));
  EXPECT_EQ(GetTempPath().back(), '/');
}
