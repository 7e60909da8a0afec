/*
 * Tests for SafeSaveToFile. The function runs a writer callback on a TStream and puts the result
 * in place of the named file. Each test checks the file's contents and mode afterwards. It also
 * lists the folder, so no leftover file may remain after a success or a failure. The failures
 * tested are a writer that throws, an unusable name, and a write that exceeds a file-size limit.
 * The limit is set in a forked child so that it reaches only that child.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/safe_save.h"
#include "testing/temp_folder.h"

using namespace plat;

namespace {

// A test-only exception class, thrown by a writer so the test can see that the same type comes
// back out of SafeSaveToFile.
PLAT_EXCEPTION(EWriterFailed, Exception);
PLAT_IMPLEMENT_CLASS(EWriterFailed, Exception, nullptr)

using namespace std::string_literals;
// The s suffix keeps the embedded zero byte and the bytes after it, so the comparisons cover
// binary content.
const std::string kOld = "the previous version\r\n\0with a zero byte"s;

// Returns n bytes cycling through 'a' to 'z', e.g. Big(28) is the alphabet followed by "ab".
std::string Big(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

}  // namespace

TEST(SafeSave, ReplacesTheFileAndKeepsItsPermissions) {
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "anim.gif";
  ztest::WriteFile(Name, kOld);
  ::chmod(Name.c_str(), 0640);
  // The 0640 mode set above must survive the replacement, and the folder listing shows that
  // nothing but anim.gif remains.
  SafeSaveToFile(Name, [](TStream& Out) { Out.WriteBuffer("GIF89a", 6); });
  EXPECT_EQ(ztest::ReadFile(Name), "GIF89a");
  struct stat St;
  ASSERT_EQ(::stat(Name.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 07777, 0640u);
  EXPECT_EQ(Dir.Listing(), "anim.gif");

  // A new file is created; a link is followed and stays a link.
  SafeSaveToFile(Dir / "new.gif", [](TStream& Out) { Out.WriteBuffer("x", 1); });
  EXPECT_EQ(ztest::ReadFile(Dir / "new.gif"), "x");
  std::filesystem::create_symlink(Name, Dir / "link.gif");
  // Saving through the link writes into the file the link points to, and link.gif stays a symlink.
  SafeSaveToFile(Dir / "link.gif", [](TStream& Out) { Out.WriteBuffer("via link", 8); });
  EXPECT_TRUE(std::filesystem::is_symlink(Dir / "link.gif"));
  EXPECT_EQ(ztest::ReadFile(Name), "via link");
  EXPECT_EQ(Dir.Listing(), "anim.gif link.gif new.gif");
}

TEST(SafeSave, AWriterThatFailsHalfWayLeavesThePreviousFile) {
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "layout.ini";
  ztest::WriteFile(Name, kOld);
  // The writer has written 100000 bytes before it throws. The exception passes out unchanged, and
  // the old file and the folder listing are as before.
  EXPECT_THROW(SafeSaveToFile(Name,
                              [](TStream& Out) {
                                const std::string Half = Big(100000);
                                Out.WriteBuffer(Half.data(), static_cast<int32_t>(Half.size()));
                                throw EWriterFailed("stopped half-way");
                              }),
               EWriterFailed);
  EXPECT_TRUE(ztest::ReadFile(Name) == kOld);
  EXPECT_EQ(Dir.Listing(), "layout.ini");
}

TEST(SafeSave, FailuresToCreateNameTheFile) {
  ztest::TTempFolder Dir;
  std::filesystem::create_directory(Dir / "folder");
  ztest::WriteFile(Dir / "folder/inside", "keep");
  // Three names that cannot be created: one whose parent folder is missing, an existing folder,
  // and the empty string. Each must raise EFCreateError quoting the name.
  const std::string Names[] = {Dir / "missing/a.gif", Dir / "folder", ""};
  for (const std::string& Name : Names) {
    SCOPED_TRACE(Name);
    try {
      SafeSaveToFile(Name, [](TStream& Out) { Out.WriteBuffer("x", 1); });
      ADD_FAILURE() << "saved";
    } catch (const EFCreateError& e) {
      EXPECT_NE(e.Message.find("\"" + Name + "\""), std::string::npos) << e.Message;
    }
  }
  // The failed save over "folder" left its contents untouched.
  EXPECT_EQ(ztest::ReadFile(Dir / "folder/inside"), "keep");
  EXPECT_EQ(Dir.Listing(), "folder");
}

// A full disk, simulated by a file-size limit in a child process: the save
// fails with EWriteError whether the writer checks its counts or not, and
// says which file and why. The limit's signal is the program's to ignore
// from its start: the child does nothing about it.
TEST(SafeSave, AFullDiskLeavesThePreviousFile) {
  // The three writers: one WriteBuffer call, Write calls whose short counts are ignored, and many
  // 255-byte pieces. Each must end in EWriteError.
  enum { kWriteBuffer, kIgnoredCounts, kSmallPieces };
  for (int Mode : {kWriteBuffer, kIgnoredCounts, kSmallPieces}) {
    SCOPED_TRACE(Mode);
    ztest::TTempFolder Dir;
    const std::string Name = Dir / "anim.gif";
    ztest::WriteFile(Name, kOld);
    const pid_t Pid = ::fork();
    ASSERT_GE(Pid, 0);
    if (Pid == 0) {
      // The limit is 64 KiB against 1 MiB of data; in the kIgnoredCounts mode, the first
      // 300000-byte write already exceeds it.
      struct rlimit Limit = {64 * 1024, 64 * 1024};
      ::setrlimit(RLIMIT_FSIZE, &Limit);
      // The child's exit code reports the outcome to the parent: 3 means no exception, 1 another
      // exception, 2 a message lacking the file or the EFBIG text, and 0 success.
      int Code = 3;
      try {
        SafeSaveToFile(Name, [Mode](TStream& Out) {
          const std::string Data = Big(1 << 20);
          if (Mode == kWriteBuffer)
            Out.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
          else if (Mode == kIgnoredCounts)
            for (int i = 0; i < 4; ++i) Out.Write(Data.data(), 300000);
          else
            for (size_t At = 0; At + 255 <= Data.size(); At += 255) Out.Write(&Data[At], 255);
        });
      } catch (const EWriteError& e) {
        // The message must quote the file name and include the system text for EFBIG.
        const bool Says = e.Message.find("\"" + Name + "\"") != std::string::npos &&
                          e.Message.find(std::strerror(EFBIG)) != std::string::npos;
        Code = Says ? 0 : 2;
      } catch (...) {
        Code = 1;
      }
      ::_exit(Code);
    }
    int Status = 0;
    // Only the parent reaches here; it checks the child's code and then that the old file and the
    // folder listing are unchanged.
    ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0)
        << "1: another exception, 2: no file or reason in the message, 3: no exception";
    EXPECT_TRUE(ztest::ReadFile(Name) == kOld);
    EXPECT_EQ(Dir.Listing(), "anim.gif");
  }
}

// A writer that looks at what it wrote, as writers of offsets do, finds
// every byte there, however small the pieces were.
TEST(SafeSave, AWriterSeesWhatItWrote) {
  ztest::TTempFolder Dir;
  const std::string Name = Dir / "anim.gif";
  const std::string Data = Big(100000);
  std::string Seen;
  SafeSaveToFile(Name, [&](TStream& Out) {
    // This writes 100 pieces of 10 bytes, 1000 bytes in all, which the size and position checks
    // must see at once.
    for (size_t At = 0; At < 1000; At += 10) Out.WriteBuffer(&Data[At], 10);
    EXPECT_EQ(Out.GetSize(), 1000);
    EXPECT_EQ(Out.GetPosition(), 1000);
    // Bytes 2 and 3 are overwritten with "XY"; reading back from 0 then yields "abXYef".
    Out.SetPosition(2);
    Out.WriteBuffer("XY", 2);
    Out.SetPosition(0);
    Seen.resize(6);
    Out.ReadBuffer(Seen.data(), 6);
    Out.Seek(0, soFromEnd);
    // Appending the remaining 99000 bytes and "!" gives 100001 bytes, the same as Data plus "!"
    // with bytes 2 and 3 replaced.
    Out.WriteBuffer(&Data[1000], 99000);
    Out.WriteBuffer("!", 1);
  });
  std::string Expected = Data + "!";
  Expected[2] = 'X';
  Expected[3] = 'Y';
  EXPECT_EQ(Seen, Expected.substr(0, 6));
  EXPECT_TRUE(ztest::ReadFile(Name) == Expected);
}
