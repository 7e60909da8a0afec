#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "imaging_core_test_support.h"
#include "imaging/core/px_memory_mapped.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"

using namespace imaging;

TEST(PxMemoryMapped, NewFileLivesInTheTempFolderUntilClose) {
  TTempFolder Dir;
  SetPxTempFolder(Dir / "sub/folder");  // made when missing
  TPxMemoryMapped File;
  ASSERT_TRUE(File.CreateMappedFile("", 100000));
  EXPECT_EQ(File.GetFileName().rfind(Dir / "sub/folder/pic", 0), 0u) << File.GetFileName();
  EXPECT_EQ(FileGetSize(File.GetFileName()), 100000);
  File.Close();
  EXPECT_FALSE(FileExists(File.GetFileName()));
  File.Close();
  File.UnmapAll();
}

TEST(PxMemoryMapped, ViewsKeepWhatWasWritten) {
  TTempFolder Dir;
  TPxMemoryMapped File;
  ASSERT_TRUE(File.CreateMappedFile("", 3 * 65536));
  auto* View = static_cast<Byte*>(File.MapView(65536, 65536));
  ASSERT_NE(View, nullptr);
  std::memset(View, 0x5A, 65536);
  File.UnmapView(View);
  EXPECT_THROW(File.UnmapView(View), EListError);
  View = static_cast<Byte*>(File.MapView(65536, 10));
  EXPECT_EQ(View[9], 0x5A);
  File.UnmapAll();

  // Resizing keeps the prefix, growing and shrinking.
  ASSERT_TRUE(File.Resize(5 * 65536));
  View = static_cast<Byte*>(File.MapView(65536, 65536));
  EXPECT_EQ(View[65535], 0x5A);
  File.UnmapAll();
  ASSERT_TRUE(File.Resize(65536 + 100));
  View = static_cast<Byte*>(File.MapView(65536, 100));
  EXPECT_EQ(View[99], 0x5A);
  File.Close();
  EXPECT_FALSE(File.Resize(10));
}

TEST(PxMemoryMapped, CopyToCopiesInChunks) {
  TTempFolder Dir;
  const uint32_t Size = 2500000;  // two whole chunks and a part
  TPxMemoryMapped Source, Dest;
  ASSERT_TRUE(Source.CreateMappedFile("", Size));
  ASSERT_TRUE(Dest.CreateMappedFile("", Size));
  auto* Bytes = static_cast<Byte*>(Source.MapView(0, Size));
  for (uint32_t i = 0; i < Size; ++i) Bytes[i] = Byte(i * 7 + (i >> 16));
  Source.UnmapAll();
  Source.CopyTo(&Dest, 0, Size);
  auto* a = static_cast<Byte*>(Source.MapView(0, Size));
  auto* b = static_cast<Byte*>(Dest.MapView(0, Size));
  EXPECT_EQ(std::memcmp(a, b, Size), 0);
  EXPECT_EQ(Source.GetFileName() == Dest.GetFileName(), false);
}

TEST(PxMemoryMapped, FullDiskFailsCleanly) {
  TTempFolder Dir;
  // A disk that holds 1 MB, simulated by a file-size limit in a child.
  pid_t Pid = ::fork();
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit Limit = {1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    int Failures = 0;
    TPxMemoryMapped File;
    if (File.CreateMappedFile("", 8 << 20)) Failures |= 1;
    if (Dir.Count() != 0) Failures |= 2;  // no file left behind
    if (!File.CreateMappedFile("", 512 << 10)) Failures |= 4;
    File.Close();
    ::_exit(Failures);
  }
  int Status = 0;
  ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0);
}

TEST(PxMemoryMapped, SixtyFourBitHelpers) {
  Cardinal Low, High;
  EXPECT_EQ(AddInt64(0xFFFFFFFF, 0, 1, 0, Low, High), 0);
  EXPECT_EQ(std::pair(Low, High), std::pair(0u, 1u));
  EXPECT_EQ(AddInt64(0xFFFFFFFF, 0xFFFFFFFF, 1, 0, Low, High), 1);
  EXPECT_EQ(std::pair(Low, High), std::pair(0u, 0u));
  MulInt64(0x10000, 0x10000, Low, High);
  EXPECT_EQ(std::pair(Low, High), std::pair(0u, 1u));
  EXPECT_FALSE(GreaterInt64(5, 1, 5, 1));
  EXPECT_TRUE(GreaterInt64(0, 2, 0xFFFFFFFF, 1));
  EXPECT_FALSE(GreaterInt64(0xFFFFFFFF, 1, 0, 2));
}

namespace {
// Accepts at most Room bytes in all.
class TShortStream : public TMemoryStream {
 public:
  explicit TShortStream(int32_t Room) : FRoom(Room) {}
  int32_t Write(const void* Buffer, int32_t Count) override {
    int32_t n = std::min(Count, FRoom);
    FRoom -= n;
    return TMemoryStream::Write(Buffer, n);
  }

 private:
  int32_t FRoom;
};
}  // namespace

TEST(PxMemoryMapped, StreamWriteCheckedSetsAbortOnShortWrites) {
  char Data[8] = {};
  struct {
    int32_t Room;
    bool Before, After;
  } Cases[] = {{100, false, false}, {100, true, true}, {5, false, true}, {5, true, true}};
  for (auto& c : Cases) {
    TShortStream Stream(c.Room);
    bool Aborting = c.Before;
    StreamWriteChecked(&Stream, Aborting, Data, 8);
    EXPECT_EQ(Aborting, c.After) << c.Room << " " << c.Before;
  }
}
