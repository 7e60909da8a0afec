// exit() while a worker reads frames of a video file: the handle tables
// and the decoders' registry outlive the program's static destructors, so
// the worker's next frames come right and the program ends cleanly. Run in
// a process of its own.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/media/avifile.h"
#include "platform/media/tests/media_test_support.h"
#include "testing/exit_while_working.h"

using namespace plat;
using namespace mediatest;

namespace {

// Frame index of the clip: each row holds one byte value, from the index and the row.
Bytes ExitFrame(size_t rowBytes, int height, int index) {
  Bytes frame;
  for (int y = 0; y < height; ++y) frame.insert(frame.end(), rowBytes, uint8_t(index * 16 + y));
  return frame;
}

// Whether a frame as AVIStreamGetFrame gave it holds expected after its header.
bool FrameIs(const void* packed, const Bytes& expected) {
  if (packed == nullptr) return false;
  const auto* header = static_cast<const BITMAPINFOHEADER*>(packed);
  return std::memcmp(static_cast<const uint8_t*>(packed) + header->biSize, expected.data(),
                     expected.size()) == 0;
}

TEST(ThreadsExitAvi, AWorkerReadsItsNextFramesWhileTheProgramExits) {
  if (ztest::RanInItsOwnProcess()) return;
  ztest::TExitWhileWorking exiting;
  const int w = 8, h = 4;
  const size_t rowBytes = DibStride(w, 24);
  TAviLayout layout;
  layout.Format = VideoFormat(w, h, 24, BI_RGB);
  for (int i = 0; i < 3; ++i) layout.Frames.push_back(ExitFrame(rowBytes, h, i));
  // A file in memory: exit() leaves nothing on the disk behind.
  const Bytes data = BuildAvi(layout);
  const int fd = memfd_create("clip.avi", 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, data.data(), data.size()), ssize_t(data.size()));
  const std::string file = "/proc/self/fd/" + std::to_string(fd);
  std::thread([&exiting, &layout, file] {
    AVIFileInit();
    PAVIFILE avi = nullptr;
    PAVISTREAM stream = nullptr;
    bool ok =
        AVIFileOpen(&avi, file.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) == AVIERR_OK &&
        AVIFileGetStream(avi, &stream, streamtypeVIDEO, 0) == AVIERR_OK;
    PGETFRAME frames = ok ? AVIStreamGetFrameOpen(stream, nullptr) : nullptr;
    ok = ok && FrameIs(AVIStreamGetFrame(frames, 0), layout.Frames[0]);
    exiting.InsideWork();
    ok = ok && FrameIs(AVIStreamGetFrame(frames, 1), layout.Frames[1]) &&
         FrameIs(AVIStreamGetFrame(frames, 2), layout.Frames[2]);
    if (frames) AVIStreamGetFrameClose(frames);
    if (stream) AVIStreamRelease(stream);
    if (avi) AVIFileRelease(avi);
    exiting.WorkDone(ok);
  }).detach();
  exiting.ExitWhenInside();
}

}  // namespace
