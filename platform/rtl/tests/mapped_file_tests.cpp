/*
 * Exercises TMappedFile, which creates a backing file of a requested size and hands out views of
 * it at given offsets. The tests check how views are mapped, refused, counted and unmapped, how
 * the file is resized, and how Close removes the file. A helper reads the blocks the file system
 * allocated, which tells a reserved file from a sparse one. One test maps views beyond 4 GB of a
 * sparse file and reads the bytes back with pread. Another forks a child under a file-size limit
 * to show that a reservation that cannot be met fails. A last test bounds AvailablePhysicalMemory
 * from eight threads by the total RAM that sysinfo reports.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/files.h"
#include "platform/rtl/mapped_file.h"
#include "platform/rtl/memstatus.h"
#include "testing/temp_folder.h"

using namespace plat;

namespace {
// The bytes the file system has allocated to the file.
int64_t AllocatedBytes(const std::string& name) {
  struct stat st;
  // st_blocks counts 512-byte units whatever the file system's block size, so 400 blocks give
  // 204800 bytes. A failed stat returns -1, which fails every EXPECT_GE that uses it.
  return ::stat(name.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_blocks) * 512 : -1;
}
}  // namespace

TEST(MappedFiles, ViewsReadAndWriteTheFile) {
  ztest::TTempFolder dir;
  const std::string name = GetTempFileName(dir.Path(), "pictor");
  ASSERT_FALSE(name.empty());
  TMappedFile file;
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.MapView(0, 16), nullptr);
  file.UnmapAll();  // nothing to do when closed
  ASSERT_TRUE(file.Create(name, 200000));
  EXPECT_EQ(FileGetSize(name), 200000);
  EXPECT_GE(AllocatedBytes(name), 200000);  // reserved, not sparse

  auto* first = static_cast<uint8_t*>(file.MapView(0, 100));
  // Here the view runs from 65536 to the 200000-byte end, which is 134464 bytes, so byte 199996 of
  // the file is at second + 134460.
  auto* second = static_cast<uint8_t*>(file.MapView(65536, 0));  // to the end
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first[99], 0);  // a fresh file reads as zero
  std::memcpy(first, "row zero", 8);
  std::memcpy(second + 200000 - 65536 - 4, "last", 4);
  EXPECT_EQ(file.GetViewCount(), 2);

  struct Refused {
    uint64_t offset;
    uint32_t length;
  };
  // Each pair is expected to be refused. Offsets 4096 and 65537 are not multiples of 65536, while
  // 0, 65536 and 131072 map. 196608 + 4000 = 200608 runs past the end, 262144 starts beyond it,
  // and 200001 is one byte longer than the file.
  for (const Refused& r : {Refused{4096, 10}, Refused{65537, 10}, Refused{196608, 4000},
                           Refused{262144, 0}, Refused{0, 200001}})
    EXPECT_EQ(file.MapView(r.offset, r.length), nullptr) << r.offset << "+" << r.length;
  int not_a_view = 0;
  EXPECT_FALSE(file.UnmapView(&not_a_view));
  // Resize is refused while any view is mapped, and both views are still live at this point.
  EXPECT_FALSE(file.Resize(300000));  // views are still mapped
  EXPECT_TRUE(file.UnmapView(second));
  // The view is already gone, so unmapping it a second time reports false.
  EXPECT_FALSE(file.UnmapView(second));
  file.UnmapAll();
  EXPECT_EQ(file.GetViewCount(), 0);

  // Grown and cut back in place, keeping the contents.
  ASSERT_TRUE(file.Resize(3 << 20));
  EXPECT_EQ(FileGetSize(name), 3 << 20);
  EXPECT_GE(AllocatedBytes(name), 3 << 20);
  auto* grown = static_cast<char*>(file.MapView(131072, 0));
  ASSERT_NE(grown, nullptr);
  // Offset 200000 - 131072 - 4 = 68924 in this view is file byte 199996.
  EXPECT_EQ(std::string(grown + 200000 - 131072 - 4, 4), "last");
  EXPECT_EQ(grown[(3 << 20) - 131072 - 1], 0);
  file.UnmapAll();
  // Cutting the file back to 65536 bytes keeps the first page, so "row zero" survives.
  ASSERT_TRUE(file.Resize(65536));
  auto* cut = static_cast<char*>(file.MapView(0, 0));
  EXPECT_EQ(std::string(cut, 8), "row zero");

  // Many short-lived small views, as row-by-row access makes them.
  for (int i = 0; i < 5000; ++i) {
    void* row = file.MapView(0, 64);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(file.UnmapView(row));
  }

  file.Close();  // unmaps the rest and deletes the file
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(FileExists(name));
  // The name stays readable after Close, so it can still be reported.
  EXPECT_EQ(file.GetFileName(), name);
  file.Close();
  EXPECT_FALSE(file.Resize(100));
}

TEST(MappedFiles, ViewsBeyondFourGigabytesOnASparseFile) {
  ztest::TTempFolder dir;
  TMappedFile file;
  // 6 GiB, so every offset below from 4 GiB on needs more than 32 bits.
  const uint64_t size = uint64_t{6} << 30;
  // The space is not the point here, so the file stays sparse.
  ASSERT_TRUE(file.Create(dir / "huge.tmp", size, srSparse));
  const uint64_t offsets[] = {uint64_t{4} << 30, (uint64_t{4} << 30) + 65536,
                              (uint64_t{5} << 30) + 7 * 65536, size - 65536};
  for (uint64_t offset : offsets) {
    SCOPED_TRACE(offset);
    auto* view = static_cast<uint64_t*>(file.MapView(offset, 65536));
    ASSERT_NE(view, nullptr);
    // The offset is stored in the second 8 bytes of the view, so pread at offset + 8 must return
    // it.
    view[1] = offset;
    ASSERT_TRUE(file.UnmapView(view));
    // The bytes landed at that offset of the file.
    const int fd = ::open((dir / "huge.tmp").c_str(), O_RDONLY);
    uint64_t read_back = 0;
    EXPECT_EQ(::pread(fd, &read_back, 8, static_cast<off_t>(offset + 8)), 8);
    ::close(fd);
    EXPECT_EQ(read_back, offset);
  }
  // An offset equal to the size starts past the last byte.
  EXPECT_EQ(file.MapView(size, 1), nullptr);
}

TEST(MappedFiles, AReservationThatFailsIsReportedAndLeavesNoFile) {
  ztest::TTempFolder dir;
  {
    TMappedFile file;
    // 1 << 62 bytes cannot be reserved. Create returns false and leaves the object closed.
    EXPECT_FALSE(file.Create(dir / "toobig.tmp", uint64_t{1} << 62));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Create(dir / "missing/x.tmp", 100));
  }
  // A disk that holds 1 MB, simulated by a file-size limit in a child.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Each failed check sets its own bit in the exit status, so 9 means both the 8 MB Create and
    // the Resize wrongly succeeded. Bits up to 32 fit the 8-bit status.
    int failures = 0;
    TMappedFile file;
    if (file.Create(dir / "big.tmp", 8 << 20)) failures |= 1;
    if (FileExists(dir / "big.tmp")) failures |= 2;
    if (!file.Create(dir / "small.tmp", 512 << 10)) failures |= 4;
    // The 4 MB growth breaks the 1 MB limit, and the size must stay at 524288 bytes.
    if (file.Resize(4 << 20)) failures |= 8;
    if (file.GetSize() != (512 << 10) || FileGetSize(dir / "small.tmp") != (512 << 10))
      failures |= 16;
    // Every reserved byte is writable.
    if (auto* view = static_cast<char*>(file.MapView(0, 0)))
      std::memset(view, 0x5A, 512 << 10);
    else
      failures |= 32;
    file.Close();
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Listing(), "");
}

TEST(ThreadsMemory, AvailablePhysicalMemoryIsPlausibleFromManyThreads) {
  struct sysinfo info;
  ASSERT_EQ(::sysinfo(&info), 0);
  // totalram is counted in mem_unit units, so the product gives bytes.
  const uint64_t total = static_cast<uint64_t>(info.totalram) * info.mem_unit;
  std::vector<uint64_t> seen(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&seen, t] {
      // Each thread writes only its own slot of seen, so the threads share no element.
      for (int i = 0; i < 1000; ++i) seen[t] = AvailablePhysicalMemory();
    });
  for (auto& th : threads) th.join();
  for (uint64_t v : seen) {
    EXPECT_GT(v, 0u);
    EXPECT_LE(v, total);
  }
}
