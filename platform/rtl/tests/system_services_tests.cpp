/*
 * Tests for checked memory allocation, the per-thread last error and its messages, the fixed
 * version identity, movable and fixed global memory, named clipboard formats, the no-op COM calls,
 * and the debug-output sink. Allocation failures of every kind must surface as EOutOfMemory and
 * leave the caller's block or vector as it was. The global memory tests follow the Win32
 * lock-count rules, including what GetLastError reports at each step. The debug-output tests
 * replace the process-wide sink and put the previous sink back before returning.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/clipboard_formats.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/global_memory.h"
#include "platform/rtl/memory.h"
#include "platform/rtl/syserror.h"
#include "platform/rtl/system_identity.h"

using namespace plat;

// AllocSize multiplies a count by an item size and raises EOutOfMemory, with the message "Out of
// memory", for a negative input, an overflowing product, or a product above MaxAllocSize.
TEST(CheckedAllocation, SizesAreCheckedBeforeAllocating) {
  EXPECT_EQ(AllocSize(1000, 4), 4000u);
  // 640 * 480 = 307200, and times 3 gives 921600.
  EXPECT_EQ(AllocSize(AllocSize(640, 480), 3), 921600u);
  EXPECT_EQ(AllocSize(0, 1 << 20), 0u);
  const int64_t Big = int64_t{1} << 40;
  struct Bad {
    int64_t count, item;
  };
  const Bad Refused[] = {{-1, 4},
                         {4, -1},
                         {INT64_MAX, 2},
                         {Big, Big},
                         {static_cast<int64_t>(MaxAllocSize() / 2 + 1), 2}};
  for (const Bad& b : Refused) {
    try {
      AllocSize(b.count, b.item);
      FAIL() << b.count << " x " << b.item;
    } catch (const EOutOfMemory& e) {
      EXPECT_EQ(e.Message, "Out of memory");
    }
  }
}

TEST(CheckedAllocation, FailedAllocationsLeaveNothingBehind) {
  // A zero-size request gives null instead of a block; a negative size raises.
  EXPECT_EQ(GetMem(0), nullptr);
  EXPECT_THROW(GetMem(-5), EOutOfMemory);
  EXPECT_THROW(AllocMem(INT64_MAX), EOutOfMemory);

  // AllocMem returns zero-filled memory.
  auto* p = static_cast<uint8_t*>(AllocMem(64));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
  p[0] = 42;
  void* Block = p;
  // A failed ReallocMem leaves both the block and the caller's pointer as they were.
  EXPECT_THROW(ReallocMem(Block, INT64_MAX), EOutOfMemory);
  EXPECT_EQ(Block, p);  // untouched and still ours
  // Growing keeps the old contents; resizing to 0 frees the block and sets the pointer to null.
  ReallocMem(Block, 4096);
  EXPECT_EQ(static_cast<uint8_t*>(Block)[0], 42);
  ReallocMem(Block, 0);
  EXPECT_EQ(Block, nullptr);
  FreeMem(nullptr);

  std::vector<int32_t> v{1, 2, 3};
  // A failed SetLength leaves the vector intact; a successful growth fills new items with zero.
  EXPECT_THROW(SetLength(v, INT64_MAX / 2), EOutOfMemory);
  EXPECT_EQ(v, (std::vector<int32_t>{1, 2, 3}));
  SetLength(v, 5);
  EXPECT_EQ(v, (std::vector<int32_t>{1, 2, 3, 0, 0}));
  // CheckedAlloc turns std::bad_alloc into EOutOfMemory. The reserve beyond max_size throws
  // std::length_error in the standard library, and that too must come out as EOutOfMemory.
  EXPECT_THROW(CheckedAlloc([]() -> int { throw std::bad_alloc(); }), EOutOfMemory);
  std::string s;
  EXPECT_THROW(CheckedAlloc([&] { s.reserve(s.max_size() + 1); }), EOutOfMemory);
}

TEST(SystemErrors, GraphicsFailureText) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // The last error belongs to the thread that set it.
  DWORD Other = 1;
  // A new thread starts with ERROR_SUCCESS, whatever this thread set.
  std::thread([&] { Other = GetLastError(); }).join();
  EXPECT_EQ(Other, ERROR_SUCCESS);

  struct Case {
    DWORD code;
    const char* message;
  };
  // The last two cases show that a zero code, or a code with no system text, falls back to "Out of
  // system resources".
  const Case Cases[] = {
      {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
      {ERROR_SUCCESS, "Out of system resources"},  // no error code
      {987654, "Out of system resources"},         // no text
  };
  for (const Case& c : Cases) {
    SetLastError(c.code);
    try {
      // Given null, GDICheck raises EOutOfResources with the text for the current last error. The
      // class derives from EOutOfMemory.
      GDICheck(static_cast<void*>(nullptr));
      FAIL();
    } catch (const EOutOfResources& e) {
      EXPECT_EQ(e.Message, c.message);
      EXPECT_TRUE(e.InheritsFrom(EOutOfMemory::StaticClass()));
    }
  }
  int x = 0;
  // A non-null pointer passes through unchanged.
  EXPECT_EQ(GDICheck(&x), &x);
  EXPECT_EQ(SysErrorMessage(ERROR_INVALID_HANDLE), "The handle is invalid.");
  EXPECT_EQ(SysErrorMessage(987654), "");
  // The last error is cleared so the failure codes set here do not carry into later tests.
  SetLastError(ERROR_SUCCESS);
}

TEST(SystemServices, FixedVersionIdentity) {
  OSVERSIONINFO Info{};
  Info.dwOSVersionInfoSize = sizeof(Info);
  // The version reported is fixed: NT platform, 6.0, with an empty service-pack string.
  ASSERT_TRUE(GetVersionEx(&Info));
  EXPECT_EQ(Info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(Info.dwMajorVersion, 6u);
  EXPECT_EQ(Info.dwMinorVersion, 0u);
  EXPECT_EQ(Info.szCSDVersion[0], '\0');
  // Not XP: the version test of the parameters dialog takes its modern path.
  EXPECT_FALSE(Info.dwMajorVersion == 5 && Info.dwMinorVersion == 1);

  OSVERSIONINFO Wrong{};
  // A wrong size field makes GetVersionEx fail with ERROR_INSUFFICIENT_BUFFER and leave the fields
  // at zero; a null pointer also fails.
  Wrong.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionEx(&Wrong));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(Wrong.dwMajorVersion, 0u);
  EXPECT_FALSE(GetVersionEx(nullptr));
}

TEST(SystemServices, MovableGlobalMemory) {
  // GHND asks for movable, zero-filled memory, so the block must read as 100 zero bytes.
  HGLOBAL h = GlobalAlloc(GHND, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 100u);
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);  // a movable handle is not the address
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  std::memcpy(p, "clip", 5);
  EXPECT_EQ(GlobalLock(h), p);  // second lock, same block
  // Two locks need two unlocks. The first unlock returns true because one lock remains. The second
  // returns false with ERROR_SUCCESS because the count reached zero, and a third returns false
  // with ERROR_NOT_LOCKED.
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "clip");
  GlobalUnlock(h);
  // GlobalFree returns null on success. On an already freed handle it returns the handle itself,
  // while size and lock give 0 and null.
  EXPECT_EQ(GlobalFree(h), nullptr);
  // A freed handle is dead.
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalFree(h), h);

  HGLOBAL f = GlobalAlloc(GMEM_FIXED, 16);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GlobalLock(f), f);  // a fixed block's handle is its address
  EXPECT_EQ(GlobalSize(f), 16u);
  EXPECT_EQ(GlobalFree(f), nullptr);

  // A zero-size movable allocation still yields a valid handle.
  HGLOBAL Empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(Empty, nullptr);
  EXPECT_EQ(GlobalSize(Empty), 0u);
  GlobalFree(Empty);

  // An impossible size gives null with ERROR_NOT_ENOUGH_MEMORY, and freeing null returns null.
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_MAX), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(SystemServices, NamedClipboardFormats) {
  const UINT a = RegisterClipboardFormat("Zandrel Test Format A");
  const UINT b = RegisterClipboardFormat("Zandrel Test Format B");
  // Registered formats take ids from 0xC000 to 0xFFFF. A name matches ignoring case, and the A
  // variant shares the same table.
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterClipboardFormat("zandrel test FORMAT a"), a);
  EXPECT_EQ(RegisterClipboardFormatA("Zandrel Test Format B"), b);
  SetLastError(ERROR_SUCCESS);
  // An empty name is refused with 0 and ERROR_INVALID_PARAMETER.
  EXPECT_EQ(RegisterClipboardFormat(""), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(SystemServices, ComIsANoOp) {
  // Every CoInitialize returns S_OK, and each call is balanced by a CoUninitialize.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
  CoUninitialize();
}

TEST(SystemServices, DebugOutputReachesTheSink) {
  std::vector<std::string> Seen;
  // SetDebugOutputSink returns the previous sink, which the test restores at the end; the second
  // call returns the sink set here, which is non-empty.
  TDebugOutputSink Old = SetDebugOutputSink([&](const std::string& t) { Seen.push_back(t); });
  OutputDebugString("Exception in TPxIOThread.Execute");
  OutputDebugStringA("Aborting c:\\pictures\\a.gif");
  TDebugOutputSink Mine = SetDebugOutputSink(Old);
  EXPECT_EQ(Seen, (std::vector<std::string>{"Exception in TPxIOThread.Execute",
                                            "Aborting c:\\pictures\\a.gif"}));
  EXPECT_TRUE(static_cast<bool>(Mine));

  // Without a sink the text goes to standard error as one line.
  SetDebugOutputSink(nullptr);
  // With a null sink, the text goes to standard error with a newline added.
  testing::internal::CaptureStderr();
  OutputDebugString("to stderr");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
  SetDebugOutputSink(Old);
}

TEST(ThreadsSystemServices, GlobalMemoryAndDebugOutputFromManyThreads) {
  std::vector<std::string> Seen;
  std::mutex Lock;
  // The sink is called from four threads, so the mutex guards Seen.
  TDebugOutputSink Old = SetDebugOutputSink([&](const std::string& t) {
    std::lock_guard<std::mutex> g(Lock);
    Seen.push_back(t);
  });
  std::vector<std::thread> Threads;
  // Each thread runs 200 alloc, lock, write, check and free cycles, then sends one line, so
  // exactly 4 lines must reach the sink.
  for (int t = 0; t < 4; ++t)
    Threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 32);
        auto* p = static_cast<int*>(GlobalLock(h));
        *p = t;
        GlobalUnlock(h);
        EXPECT_EQ(*static_cast<int*>(GlobalLock(h)), t);
        GlobalUnlock(h);
        GlobalFree(h);
      }
      OutputDebugString("done");
    });
  for (auto& Th : Threads) Th.join();
  SetDebugOutputSink(Old);
  EXPECT_EQ(Seen.size(), 4u);
}
