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
int64_t AllocatedBytes(const std::string& Name) {
  struct stat St;
  return ::stat(Name.c_str(), &St) == 0 ? static_cast<int64_t>(St.st_blocks) * 512 : -1;
}
}  // namespace

TEST(MappedFiles, ViewsReadAndWriteTheFile) {
  ztest::TTempFolder Dir;
  const std::string Name = GetTempFileName(Dir.Path(), "pictor");
  ASSERT_FALSE(Name.empty());
  TMappedFile File;
  EXPECT_FALSE(File.IsOpen());
  EXPECT_EQ(File.MapView(0, 16), nullptr);
  File.UnmapAll();  // nothing to do when closed
  ASSERT_TRUE(File.Create(Name, 200000));
  EXPECT_EQ(FileGetSize(Name), 200000);
  EXPECT_GE(AllocatedBytes(Name), 200000);  // reserved, not sparse

  auto* First = static_cast<uint8_t*>(File.MapView(0, 100));
  auto* Second = static_cast<uint8_t*>(File.MapView(65536, 0));  // to the end
  ASSERT_NE(First, nullptr);
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(First[99], 0);  // a fresh file reads as zero
  std::memcpy(First, "row zero", 8);
  std::memcpy(Second + 200000 - 65536 - 4, "last", 4);
  EXPECT_EQ(File.GetViewCount(), 2);

  struct Refused {
    uint64_t offset;
    uint32_t length;
  };
  for (const Refused& r : {Refused{4096, 10}, Refused{65537, 10}, Refused{196608, 4000},
                           Refused{262144, 0}, Refused{0, 200001}})
    EXPECT_EQ(File.MapView(r.offset, r.length), nullptr) << r.offset << "+" << r.length;
  int NotAView = 0;
  EXPECT_FALSE(File.UnmapView(&NotAView));
  EXPECT_FALSE(File.Resize(300000));  // views are still mapped
  EXPECT_TRUE(File.UnmapView(Second));
  EXPECT_FALSE(File.UnmapView(Second));
  File.UnmapAll();
  EXPECT_EQ(File.GetViewCount(), 0);

  // Grown and cut back in place, keeping the contents.
  ASSERT_TRUE(File.Resize(3 << 20));
  EXPECT_EQ(FileGetSize(Name), 3 << 20);
  EXPECT_GE(AllocatedBytes(Name), 3 << 20);
  auto* Grown = static_cast<char*>(File.MapView(131072, 0));
  ASSERT_NE(Grown, nullptr);
  EXPECT_EQ(std::string(Grown + 200000 - 131072 - 4, 4), "last");
  EXPECT_EQ(Grown[(3 << 20) - 131072 - 1], 0);
  File.UnmapAll();
  ASSERT_TRUE(File.Resize(65536));
  auto* Cut = static_cast<char*>(File.MapView(0, 0));
  EXPECT_EQ(std::string(Cut, 8), "row zero");

  // Many short-lived small views, as row-by-row access makes them.
  for (int i = 0; i < 5000; ++i) {
    void* Row = File.MapView(0, 64);
    ASSERT_NE(Row, nullptr);
    ASSERT_TRUE(File.UnmapView(Row));
  }

  File.Close();  // unmaps the rest and deletes the file
  EXPECT_FALSE(File.IsOpen());
  EXPECT_FALSE(FileExists(Name));
  EXPECT_EQ(File.GetFileName(), Name);
  File.Close();
  EXPECT_FALSE(File.Resize(100));
}

TEST(MappedFiles, ViewsBeyondFourGigabytesOnASparseFile) {
  ztest::TTempFolder Dir;
  TMappedFile File;
  const uint64_t Size = uint64_t{6} << 30;
  // The space is not the point here, so the file stays sparse.
  ASSERT_TRUE(File.Create(Dir / "huge.tmp", Size, srSparse));
  const uint64_t Offsets[] = {uint64_t{4} << 30, (uint64_t{4} << 30) + 65536,
                              (uint64_t{5} << 30) + 7 * 65536, Size - 65536};
  for (uint64_t Offset : Offsets) {
    SCOPED_TRACE(Offset);
    auto* View = static_cast<uint64_t*>(File.MapView(Offset, 65536));
    ASSERT_NE(View, nullptr);
    View[1] = Offset;
    ASSERT_TRUE(File.UnmapView(View));
    // The bytes landed at that offset of the file.
    const int Fd = ::open((Dir / "huge.tmp").c_str(), O_RDONLY);
    uint64_t ReadBack = 0;
    EXPECT_EQ(::pread(Fd, &ReadBack, 8, static_cast<off_t>(Offset + 8)), 8);
    ::close(Fd);
    EXPECT_EQ(ReadBack, Offset);
  }
  EXPECT_EQ(File.MapView(Size, 1), nullptr);
}

TEST(MappedFiles, AReservationThatFailsIsReportedAndLeavesNoFile) {
  ztest::TTempFolder Dir;
  {
    TMappedFile File;
    EXPECT_FALSE(File.Create(Dir / "toobig.tmp", uint64_t{1} << 62));
    EXPECT_FALSE(File.IsOpen());
    EXPECT_FALSE(File.Create(Dir / "missing/x.tmp", 100));
  }
  // A disk that holds 1 MB, simulated by a file-size limit in a child.
  const pid_t Pid = ::fork();
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit Limit = {1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    int Failures = 0;
    TMappedFile File;
    if (File.Create(Dir / "big.tmp", 8 << 20)) Failures |= 1;
    if (FileExists(Dir / "big.tmp")) Failures |= 2;
    if (!File.Create(Dir / "small.tmp", 512 << 10)) Failures |= 4;
    if (File.Resize(4 << 20)) Failures |= 8;
    if (File.GetSize() != (512 << 10) || FileGetSize(Dir / "small.tmp") != (512 << 10))
      Failures |= 16;
    // Every reserved byte is writable.
    if (auto* View = static_cast<char*>(File.MapView(0, 0)))
      std::memset(View, 0x5A, 512 << 10);
    else
      Failures |= 32;
    File.Close();
    ::_exit(Failures);
  }
  int Status = 0;
  ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);
  ASSERT_TRUE(WIFEXITED(Status)) << "signal " << WTERMSIG(Status);
  EXPECT_EQ(WEXITSTATUS(Status), 0);
  EXPECT_EQ(Dir.Listing(), "");
}

TEST(ThreadsMemory, AvailablePhysicalMemoryIsPlausibleFromManyThreads) {
  struct sysinfo Info;
  ASSERT_EQ(::sysinfo(&Info), 0);
  const uint64_t Total = static_cast<uint64_t>(Info.totalram) * Info.mem_unit;
  std::vector<uint64_t> Seen(8);
  std::vector<std::thread> Threads;
  for (size_t t = 0; t < Seen.size(); ++t)
    Threads.emplace_back([&Seen, t] {
      for (int i = 0; i < 1000; ++i) Seen[t] = AvailablePhysicalMemory();
    });
  for (auto& Th : Threads) Th.join();
  for (uint64_t v : Seen) {
    EXPECT_GT(v, 0u);
    EXPECT_LE(v, Total);
  }
}
