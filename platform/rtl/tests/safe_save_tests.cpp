#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/safe_save.h"
#include "testing/temp_folder.h"

using namespace plat;

namespace {

PLAT_EXCEPTION(EWriterFailed, Exception);
PLAT_IMPLEMENT_CLASS(EWriterFailed, Exception, nullptr)

using namespace std::string_literals;
const std::string kOld = "the previous version\r\n\0with a zero byte"s;

std::string Big(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

}  // namespace

TEST(SafeSave, ReplacesTheFileAndKeepsItsPermissions) {
  ztest::TTempFolder dir;
  const std::string name = dir / "anim.gif";
  ztest::WriteFile(name, kOld);
  ::chmod(name.c_str(), 0640);
  SafeSaveToFile(name, [](TStream& out) { out.WriteBuffer("GIF89a", 6); });
  EXPECT_EQ(ztest::ReadFile(name), "GIF89a");
  struct stat st;
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Listing(), "anim.gif");

  // A new file is created; a link is followed and stays a link.
  SafeSaveToFile(dir / "new.gif", [](TStream& out) { out.WriteBuffer("x", 1); });
  EXPECT_EQ(ztest::ReadFile(dir / "new.gif"), "x");
  std::filesystem::create_symlink(name, dir / "link.gif");
  SafeSaveToFile(dir / "link.gif", [](TStream& out) { out.WriteBuffer("via link", 8); });
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.gif"));
  EXPECT_EQ(ztest::ReadFile(name), "via link");
  EXPECT_EQ(dir.Listing(), "anim.gif link.gif new.gif");
}

TEST(SafeSave, AWriterThatFailsHalfWayLeavesThePreviousFile) {
  ztest::TTempFolder dir;
  const std::string name = dir / "layout.ini";
  ztest::WriteFile(name, kOld);
  EXPECT_THROW(SafeSaveToFile(name,
                              [](TStream& out) {
                                const std::string half = Big(100000);
                                out.WriteBuffer(half.data(), static_cast<int32_t>(half.size()));
                                throw EWriterFailed("stopped half-way");
                              }),
               EWriterFailed);
  EXPECT_TRUE(ztest::ReadFile(name) == kOld);
  EXPECT_EQ(dir.Listing(), "layout.ini");
}

TEST(SafeSave, FailuresToCreateNameTheFile) {
  ztest::TTempFolder dir;
  std::filesystem::create_directory(dir / "folder");
  ztest::WriteFile(dir / "folder/inside", "keep");
  const std::string names[] = {dir / "missing/a.gif", dir / "folder", ""};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    try {
      SafeSaveToFile(name, [](TStream& out) { out.WriteBuffer("x", 1); });
      ADD_FAILURE() << "saved";
    } catch (const EFCreateError& e) {
      EXPECT_NE(e.Message.find("\"" + name + "\""), std::string::npos) << e.Message;
    }
  }
  EXPECT_EQ(ztest::ReadFile(dir / "folder/inside"), "keep");
  EXPECT_EQ(dir.Listing(), "folder");
}

// A full disk, simulated by a file-size limit in a child process: the save
// fails with EWriteError whether the writer checks its counts or not.
TEST(SafeSave, AFullDiskLeavesThePreviousFile) {
  enum { kWriteBuffer, kIgnoredCounts };
  for (int mode : {kWriteBuffer, kIgnoredCounts}) {
    SCOPED_TRACE(mode);
    ztest::TTempFolder dir;
    const std::string name = dir / "anim.gif";
    ztest::WriteFile(name, kOld);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {64 * 1024, 64 * 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      int code = 3;
      try {
        SafeSaveToFile(name, [mode](TStream& out) {
          const std::string data = Big(1 << 20);
          if (mode == kWriteBuffer)
            out.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
          else
            for (int i = 0; i < 4; ++i) out.Write(data.data(), 300000);
        });
      } catch (const EWriteError&) {
        code = 0;
      } catch (...) {
        code = 1;
      }
      ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another exception, 3: no exception";
    EXPECT_TRUE(ztest::ReadFile(name) == kOld);
    EXPECT_EQ(dir.Listing(), "anim.gif");
  }
}
