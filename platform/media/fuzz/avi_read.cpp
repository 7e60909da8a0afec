// Feeds arbitrary bytes to the AVI parser, decodes every frame of each
// video stream that the reader decodes itself (uncompressed and
// run-length) as the decoders see them, counts the scans of every motion
// JPEG chunk, then reads the same file through the whole interface, frames
// in order and out of order. The codec library is left out: compressed
// video goes to a stand-in that makes a blank picture of each chunk, so
// what the reader does around the codec is searched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/media/internal/avi_riff.h"
#include "platform/media/internal/mjpeg_scans.h"
#include "platform/rtl/decode_limits.h"

using namespace plat;

namespace {

int64_t FrameHeight(const TAviVideoFormat& format) {
  return format.Header.biHeight < 0 ? -int64_t{format.Header.biHeight} : format.Header.biHeight;
}

// Large pictures prove nothing more and slow the search.
bool SmallEnough(const TAviVideoFormat& format) {
  return int64_t{format.Header.biWidth} * FrameHeight(format) <= (1 << 16);
}

bool MotionJpeg(const TAviVideoFormat& format) {
  for (const DWORD code : {format.Header.biCompression, format.Handler})
    if ((code & 0xDFDFDFDFu) == mmioFOURCC('M', 'J', 'P', 'G')) return true;
  return false;
}

// Every chunk's scans, counted against one budget for the clip; the count
// goes no further than the budget. The bytes given, walked again, are
// given whole and cost the same: nothing left out of a chunk lets the
// codec find a marker the walk did not count.
void CountScans(TAviSource& source, const TAviStreamData& s) {
  const TAviVideoFormat format = s.VideoFormat();
  if (!MotionJpeg(format)) return;
  const int32_t width = format.Header.biWidth, height = int32_t(FrameHeight(format));
  TJpegScanWork work;
  std::vector<uint8_t> bytes, spare, again, spareAgain;
  for (const TAviChunk& c : s.Frames) {
    bytes.resize(c.Size);
    source.Read(c.Offset, bytes.data(), bytes.size());
    TJpegScanWork before = work;
    const std::span<const uint8_t> given = CountMjpegScans(bytes, width, height, work, spare);
    if (given.empty()) return;
    if (work.Work() < before.Work() || given.size() > bytes.size()) std::abort();
    again.assign(given.begin(), given.end());
    const std::span<const uint8_t> regiven =
        CountMjpegScans(again, width, height, before, spareAgain);
    if (!std::equal(regiven.begin(), regiven.end(), again.begin(), again.end()) ||
        before.Work() != work.Work())
      std::abort();
  }
}

// The codec library's stand-in: a blank picture of the format's size for
// every chunk.
class TBlankDecoder : public TAviDecoder {
 public:
  explicit TBlankDecoder(const TAviVideoFormat& format)
      : FPicture(MakeDibImage(format.Header.biWidth, int32_t(FrameHeight(format)), 24)) {}
  int32_t OutputBitCount() const override { return 24; }
  void Reset() override {}
  void Decode(std::span<const uint8_t>, int32_t index, const TEmit& emit) override {
    emit(FPicture, index);
  }

 private:
  TDibImage FPicture;
};

void DecodeChunks(TAviSource& source, size_t size, const TAviStreamData& s) {
  const TAviVideoFormat format = s.VideoFormat();
  std::unique_ptr<TAviDecoder> decoder = MakeBuiltInAviDecoder(format);
  if (!decoder || !SmallEnough(format)) return;
  const int64_t height = FrameHeight(format);
  const TAviDecoder::TEmit emit = [&](const TDibImage& picture, int32_t) {
    if (picture.Width() != format.Header.biWidth || picture.Height() != height ||
        picture.BitCount() != decoder->OutputBitCount() ||
        static_cast<int64_t>(picture.Bits.size()) != picture.RowBytes() * height)
      std::abort();
  };
  std::vector<uint8_t> bytes;
  int32_t index = 0;
  for (const TAviChunk& c : s.Frames) {
    ++index;
    if (c.Offset > size || c.Size > size - c.Offset) std::abort();
    if (c.Size == 0) continue;
    bytes.resize(c.Size);
    source.Read(c.Offset, bytes.data(), bytes.size());
    try {
      decoder->Decode(bytes, index - 1, emit);
    } catch (const EInvalidGraphic&) {
      decoder->Reset();
    }
  }
}

void ReadThroughInterface(const uint8_t* data, size_t size) {
  PAVIFILE file = nullptr;
  if (AviFileOpenSource(&file, std::make_unique<TAviMemorySource>(
                                   std::span<const uint8_t>(data, size))) != AVIERR_OK)
    return;
  PAVISTREAM stream = nullptr;
  for (LONG n = 0; AVIFileGetStream(file, &stream, streamtypeVIDEO, n) == AVIERR_OK; ++n) {
    AVISTREAMINFOA info;
    if (AVIStreamInfo(stream, &info, sizeof info) != AVIERR_OK) std::abort();
    LONG formatSize = 0;
    AVIStreamReadFormat(stream, 0, nullptr, &formatSize);
    std::vector<uint8_t> format(static_cast<size_t>(formatSize));
    AVIStreamReadFormat(stream, 0, format.data(), &formatSize);
    BITMAPINFOHEADER h;
    std::memcpy(&h, format.data(), sizeof h);
    const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
    PGETFRAME frames = int64_t{h.biWidth} * height <= (1 << 16)
                           ? AVIStreamGetFrameOpen(stream, nullptr)
                           : nullptr;
    if (frames) {
      const LONG start = static_cast<LONG>(info.dwStart);
      const LONG length = static_cast<LONG>(std::min<DWORD>(info.dwLength, 256));
      std::vector<LONG> order;
      for (LONG p = 0; p < length; ++p) order.push_back(start + p);
      for (LONG p : {length - 1, LONG{0}, length / 2, length}) order.push_back(start + p);
      for (LONG p : order) {
        const auto* packed = static_cast<const uint8_t*>(AVIStreamGetFrame(frames, p));
        if (!packed) continue;
        BITMAPINFOHEADER out;
        std::memcpy(&out, packed, sizeof out);
        if (out.biWidth != h.biWidth || out.biHeight != height) std::abort();
        // Touching the last pixel byte shows the whole block is there.
        const size_t table = out.biBitCount <= 8 ? (size_t{4} << out.biBitCount)
                             : out.biCompression == BI_BITFIELDS ? 12
                                                                 : 0;
        volatile uint8_t last = packed[sizeof out + table + out.biSizeImage - 1];
        (void)last;
      }
      AVIStreamGetFrameClose(frames);
    }
    AVIStreamRelease(stream);
  }
  AVIFileRelease(file);
  if (AviLiveHandles() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool standIn = (SetAviCompressedDecoders([](const TAviVideoFormat& format) {
                                 return SmallEnough(format)
                                            ? std::make_unique<TBlankDecoder>(format)
                                            : nullptr;
                               }),
                               true);
  (void)standIn;
  TAviMemorySource source(std::span<const uint8_t>(data, size));
  TAviContents contents;
  try {
    contents = ParseAvi(source);
  } catch (const EAviError&) {
    return 0;
  }
  for (const TAviStreamData& s : contents.Streams)
    if (s.IsVideo()) {
      DecodeChunks(source, size, s);
      CountScans(source, s);
    }
  ReadThroughInterface(data, size);
  return 0;
}
