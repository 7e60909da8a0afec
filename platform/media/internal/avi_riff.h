// Internal to platform/media (its tests and fuzz targets use it): the RIFF
// AVI parser and the frame decoders the reader builds on.
//
// The parser walks the file once: the header list (stream headers,
// formats, names), the movie list (frame chunks, also inside 'rec ' lists),
// the optional index, which supplies the key-frame flags, and the movie
// lists of the "AVIX" lists that continue a file past 1 GB; then the
// OpenDML index of each stream (a super index naming standard indexes),
// whose flags cover every list. Every size is checked against its
// enclosing list and the file before use, and nothing is allocated from a
// declared size before the bytes it covers are known to be there. A
// standard index named again is read once, and the indexes read hold no
// more bytes together than the file.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/media/avi_decoder.h"
#include "platform/media/avifile.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_fwd.h"

namespace plat {

PLAT_EXCEPTION(EAviError, Exception);

// Bounds for data read from a file.
constexpr int32_t kMaxAviStreams = 100;  // stream numbers have two digits
constexpr uint32_t kMaxAviFormatBytes = 64 * 1024;
constexpr int32_t kMaxAviFrameDimension = 16384;
constexpr int64_t kMaxAviFramePixels = int64_t{16} << 20;
// A frame chunk larger than this is not read.
constexpr uint32_t kMaxAviChunkBytes = 128u << 20;

// Random access to the bytes of an AVI file.
class TAviSource {
 public:
  virtual ~TAviSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly Count bytes at Offset, or raises EAviError.
  virtual void Read(uint64_t offset, void* buffer, size_t count) = 0;
};

// Bytes held in memory (the caller keeps them alive).
class TAviMemorySource : public TAviSource {
 public:
  explicit TAviMemorySource(std::span<const uint8_t> data) : FData(data) {}
  uint64_t Size() const override { return FData.size(); }
  void Read(uint64_t offset, void* buffer, size_t count) override;

 private:
  std::span<const uint8_t> FData;
};

// A file opened for reading; reads from several threads are serialised.
class TAviFileSource : public TAviSource {
 public:
  // Raises EFOpenError when the file cannot be opened.
  explicit TAviFileSource(const std::string& fileName);
  ~TAviFileSource() override;
  uint64_t Size() const override { return FSize; }
  void Read(uint64_t offset, void* buffer, size_t count) override;

 private:
  std::unique_ptr<TStream> FStream;
  uint64_t FSize = 0;
  std::mutex FLock;
};

struct TAviChunk {
  uint64_t Offset = 0;  // of the chunk's data
  uint32_t Size = 0;
  bool KeyFrame = false;
};

struct TAviStreamHeader {
  DWORD Type = 0;
  DWORD Handler = 0;
  DWORD Flags = 0;
  WORD Priority = 0;
  WORD Language = 0;
  DWORD InitialFrames = 0;
  DWORD Scale = 0;
  DWORD Rate = 0;
  DWORD Start = 0;
  DWORD Length = 0;
  DWORD SuggestedBufferSize = 0;
  DWORD Quality = 0;
  DWORD SampleSize = 0;
  int16_t Frame[4] = {0, 0, 0, 0};  // left, top, right, bottom
};

struct TAviStreamData {
  TAviStreamHeader Header;
  std::vector<uint8_t> Format;
  std::string Name;
  // The frame chunks of a video stream, in file order (empty for others).
  std::vector<TAviChunk> Frames;

  bool IsVideo() const;
  // The video format; only for video streams, whose formats the parser
  // has checked.
  TAviVideoFormat VideoFormat() const;
};

struct TAviContents {
  std::vector<TAviStreamData> Streams;
  bool HasIndex = false;
};

// Parses the file's structure; raises EAviError for anything unsound.
TAviContents ParseAvi(TAviSource& source);

// The reader's own decoder for uncompressed and run-length formats, null
// for any other.
std::unique_ptr<TAviDecoder> MakeBuiltInAviDecoder(const TAviVideoFormat& format);
// The built-in decoder, else one from the compressed-video factory; null
// when neither takes the format.
std::unique_ptr<TAviDecoder> MakeAviDecoder(const TAviVideoFormat& format);
// True when every frame of the format decodes on its own.
bool AviFramesIndependent(const TAviVideoFormat& format);

// AVIFileOpen over any source: the fuzz target reads files held in memory
// through the whole interface.
HRESULT AviFileOpenSource(PAVIFILE* ppfile, std::unique_ptr<TAviSource> source);

// The handles alive in the interface's tables, so tests can see that a
// failure released everything.
size_t AviLiveHandles();

}  // namespace plat
