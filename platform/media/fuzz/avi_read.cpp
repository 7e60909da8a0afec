// Feeds arbitrary bytes to the AVI parser and decodes every frame of each
// video stream that the reader decodes itself (uncompressed and
// run-length), as the frame reader would feed them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/media/internal/avi_riff.h"

using namespace plat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TAviMemorySource source(std::span<const uint8_t>(data, size));
  TAviContents contents;
  try {
    contents = ParseAvi(source);
  } catch (const EAviError&) {
    return 0;
  }
  for (const TAviStreamData& s : contents.Streams) {
    if (!s.IsVideo()) continue;
    const TAviVideoFormat format = s.VideoFormat();
    // Large pictures prove nothing more and slow the search.
    const int64_t height = format.Header.biHeight < 0 ? -int64_t{format.Header.biHeight}
                                                      : format.Header.biHeight;
    if (int64_t{format.Header.biWidth} * height > (1 << 20)) continue;
    std::unique_ptr<TAviDecoder> decoder = MakeBuiltInAviDecoder(format);
    if (!decoder) continue;
    const TAviDecoder::TEmit emit = [&](const TDibImage& Picture) {
      if (Picture.Width() != format.Header.biWidth || Picture.Height() != height ||
          Picture.BitCount() != decoder->OutputBitCount() ||
          static_cast<int64_t>(Picture.Bits.size()) != Picture.RowBytes() * height)
        std::abort();
    };
    std::vector<uint8_t> bytes;
    for (const TAviChunk& c : s.Frames) {
      if (c.Offset > size || c.Size > size - c.Offset) std::abort();
      if (c.Size == 0) continue;
      bytes.resize(c.Size);
      source.Read(c.Offset, bytes.data(), bytes.size());
      try {
        decoder->Decode(bytes, emit);
      } catch (const EInvalidGraphic&) {
        decoder->Reset();
      }
    }
  }
  return 0;
}
