/*
 * Tests for the memory-mapped temp file: it is created in the temp folder and deleted on close,
 * views keep their bytes across unmapping and resizing, copies go through in chunks, and a full
 * disk fails without leaving a file. They also check the 64-bit add, multiply and compare helpers,
 * and that StreamWriteChecked raises an abort flag on a short write. The full-disk case runs in a
 * forked child so its file-size limit leaves the test process alone.
 */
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
  TTempFolder dir;
  SetPxTempFolder(dir / "sub/folder");  // made when missing
  TPxMemoryMapped file;
  ASSERT_TRUE(file.CreateMappedFile("", 100000));
  // rfind at position 0 is a prefix test: the name must start with the temp folder path followed
  // by "pic".
  EXPECT_EQ(file.GetFileName().rfind(dir / "sub/folder/pic", 0), 0u) << file.GetFileName();
  EXPECT_EQ(FileGetSize(file.GetFileName()), 100000);
  file.Close();
  EXPECT_FALSE(FileExists(file.GetFileName()));
  // A second Close, and UnmapAll after Close, must both be harmless no-ops.
  file.Close();
  file.UnmapAll();
}

TEST(PxMemoryMapped, ViewsKeepWhatWasWritten) {
  TTempFolder dir;
  TPxMemoryMapped file;
  ASSERT_TRUE(file.CreateMappedFile("", 3 * 65536));
  auto* view = static_cast<Byte*>(file.MapView(65536, 65536));
  ASSERT_NE(view, nullptr);
  std::memset(view, 0x5A, 65536);
  file.UnmapView(view);
  // A view that is already unmapped is no longer in the list, so unmapping it again throws.
  EXPECT_THROW(file.UnmapView(view), EListError);
  view = static_cast<Byte*>(file.MapView(65536, 10));
  EXPECT_EQ(view[9], 0x5A);
  file.UnmapAll();

  // Resizing keeps the prefix, growing and shrinking.
  ASSERT_TRUE(file.Resize(5 * 65536));
  view = static_cast<Byte*>(file.MapView(65536, 65536));
  EXPECT_EQ(view[65535], 0x5A);
  file.UnmapAll();
  // Shrinking to 65636 bytes still keeps the first 100 bytes of the block filled at offset 65536.
  ASSERT_TRUE(file.Resize(65536 + 100));
  view = static_cast<Byte*>(file.MapView(65536, 100));
  EXPECT_EQ(view[99], 0x5A);
  file.Close();
  EXPECT_FALSE(file.Resize(10));
}

TEST(PxMemoryMapped, CopyToCopiesInChunks) {
  TTempFolder dir;
  const uint32_t size = 2500000;  // two whole chunks and a part
  TPxMemoryMapped source, dest;
  ASSERT_TRUE(source.CreateMappedFile("", size));
  ASSERT_TRUE(dest.CreateMappedFile("", size));
  auto* bytes = static_cast<Byte*>(source.MapView(0, size));
  // Adding i >> 16 shifts the byte pattern in each 64 KiB block, so a copy landing at a wrong
  // offset fails the compare.
  for (uint32_t i = 0; i < size; ++i) bytes[i] = Byte(i * 7 + (i >> 16));
  source.UnmapAll();
  source.CopyTo(&dest, 0, size);
  auto* a = static_cast<Byte*>(source.MapView(0, size));
  auto* b = static_cast<Byte*>(dest.MapView(0, size));
  EXPECT_EQ(std::memcmp(a, b, size), 0);
  EXPECT_EQ(source.GetFileName() == dest.GetFileName(), false);
}

TEST(PxMemoryMapped, FullDiskFailsCleanly) {
  TTempFolder dir;
  // A disk that holds 1 MB, simulated by a file-size limit in a child.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Each failed check sets its own bit (1, 2 or 4) in the exit status.
    int failures = 0;
    TPxMemoryMapped file;
    if (file.CreateMappedFile("", 8 << 20)) failures |= 1;
    if (dir.Count() != 0) failures |= 2;  // no file left behind
    if (!file.CreateMappedFile("", 512 << 10)) failures |= 4;
    file.Close();
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PxMemoryMapped, SixtyFourBitHelpers) {
  Cardinal low, high;
  // The helpers take (low, high) word pairs: 0xFFFFFFFF + 1 carries into the high word, giving (0,
  // 1) with no carry out.
  EXPECT_EQ(AddInt64(0xFFFFFFFF, 0, 1, 0, low, high), 0);
  EXPECT_EQ(std::pair(low, high), std::pair(0u, 1u));
  EXPECT_EQ(AddInt64(0xFFFFFFFF, 0xFFFFFFFF, 1, 0, low, high), 1);
  EXPECT_EQ(std::pair(low, high), std::pair(0u, 0u));
  MulInt64(0x10000, 0x10000, low, high);
  EXPECT_EQ(std::pair(low, high), std::pair(0u, 1u));
  EXPECT_FALSE(GreaterInt64(5, 1, 5, 1));
  // The high words decide here, 2 against 1, even though the low word 0 is smaller.
  EXPECT_TRUE(GreaterInt64(0, 2, 0xFFFFFFFF, 1));
  EXPECT_FALSE(GreaterInt64(0xFFFFFFFF, 1, 0, 2));
}

namespace {
// Accepts at most Room bytes in all.
class TShortStream : public TMemoryStream {
 public:
  explicit TShortStream(int32_t Room) : FRoom(Room) {}
  int32_t Write(const void* Buffer, int32_t Count) override {
    // Writes are capped at the room left, so any later write returns a short count.
    int32_t n = std::min(Count, FRoom);
    FRoom -= n;
    return TMemoryStream::Write(Buffer, n);
  }

 private:
  int32_t FRoom;
};
}  // namespace

TEST(PxMemoryMapped, StreamWriteCheckedSetsAbortOnShortWrites) {
  char data[8] = {};
  struct {
    int32_t Room;
    bool Before, After;
  } cases[] = {{100, false, false}, {100, true, true}, {5, false, true}, {5, true, true}};
  for (auto& c : cases) {
    TShortStream stream(c.Room);
    bool aborting = c.Before;
    StreamWriteChecked(&stream, aborting, data, 8);
    EXPECT_EQ(aborting, c.After) << c.Room << " " << c.Before;
  }
}
