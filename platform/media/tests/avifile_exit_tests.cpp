// exit() while a worker reads frames of a video file: the handle tables,
// the compressed-video factory and its lock outlive the program's static
// destructors, so the worker's next frames come right, a motion JPEG
// clip's too through a decoder made after exit began, and the program ends
// cleanly. Run in a process of its own.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/avi_decoder.h"
#include "platform/media/avifile.h"
#include "platform/media/tests/media_test_support.h"
#include "testing/exit_while_working.h"
#include "testing/tests_folder.h"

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

// A frame as AVIStreamGetFrame gave it, header and pixels (24-bit, as the
// codec library's decoders give them); empty for none.
Bytes PackedFrame(const void* packed) {
  if (packed == nullptr) return {};
  const auto* header = static_cast<const BITMAPINFOHEADER*>(packed);
  if (header->biBitCount != 24) return {};
  const auto* bytes = static_cast<const uint8_t*>(packed);
  return Bytes(
      bytes, bytes + header->biSize + DibStride(header->biWidth, 24) * std::abs(header->biHeight));
}

// The three frames of a motion JPEG clip through a reader of its own, whose
// decoder the compressed-video factory makes now; empty when it makes none.
std::vector<Bytes> MotionJpegFrames(const std::string& file) {
  std::vector<Bytes> frames;
  PAVIFILE avi = nullptr;
  PAVISTREAM stream = nullptr;
  if (AVIFileOpen(&avi, file.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) == AVIERR_OK &&
      AVIFileGetStream(avi, &stream, streamtypeVIDEO, 0) == AVIERR_OK) {
    if (PGETFRAME reader = AVIStreamGetFrameOpen(stream, nullptr)) {
      for (LONG p = 0; p < 3; ++p) frames.push_back(PackedFrame(AVIStreamGetFrame(reader, p)));
      AVIStreamGetFrameClose(reader);
    }
  }
  if (stream) AVIStreamRelease(stream);
  if (avi) AVIFileRelease(avi);
  return frames;
}

// Whether the codec library is there to decode motion JPEG.
bool HaveMotionJpegDecoder() {
  TAviVideoFormat format;
  format.Header.biSize = sizeof format.Header;
  format.Header.biWidth = 32;
  format.Header.biHeight = 24;
  format.Header.biPlanes = 1;
  format.Header.biBitCount = 24;
  format.Header.biCompression = mmioFOURCC('M', 'J', 'P', 'G');
  return CodecLibraryAviDecoders()(format) != nullptr;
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
  // A motion JPEG clip, read again after exit began when the codec library
  // is there.
  const std::string jpegClip =
      ztest::TestsFile("../fuzz/corpus/avi_read/mjpeg_ffmpeg_3_frames.avi");
  std::thread([&exiting, &layout, file, jpegClip] {
    AVIFileInit();
    const bool jpeg = HaveMotionJpegDecoder();
    const std::vector<Bytes> jpegFrames = jpeg ? MotionJpegFrames(jpegClip) : std::vector<Bytes>{};
    PAVIFILE avi = nullptr;
    PAVISTREAM stream = nullptr;
    bool ok =
        !jpeg || (jpegFrames.size() == 3 && std::none_of(jpegFrames.begin(), jpegFrames.end(),
                                                         [](const Bytes& f) { return f.empty(); }));
    ok = ok &&
         AVIFileOpen(&avi, file.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) == AVIERR_OK &&
         AVIFileGetStream(avi, &stream, streamtypeVIDEO, 0) == AVIERR_OK;
    PGETFRAME frames = ok ? AVIStreamGetFrameOpen(stream, nullptr) : nullptr;
    ok = ok && FrameIs(AVIStreamGetFrame(frames, 0), layout.Frames[0]);
    exiting.InsideWork();
    ok = ok && FrameIs(AVIStreamGetFrame(frames, 1), layout.Frames[1]) &&
         FrameIs(AVIStreamGetFrame(frames, 2), layout.Frames[2]);
    // The same frames through a decoder made now, from the factory.
    if (jpeg) ok = ok && MotionJpegFrames(jpegClip) == jpegFrames;
    if (frames) AVIStreamGetFrameClose(frames);
    if (stream) AVIStreamRelease(stream);
    if (avi) AVIFileRelease(avi);
    exiting.WorkDone(ok);
  }).detach();
  exiting.ExitWhenInside();
}

}  // namespace
