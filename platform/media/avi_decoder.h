// The decoder seam of the AVI reader: how a frame reader turns a video
// stream's chunks into pictures. Uncompressed and run-length video are
// decoded by the reader itself; every other compression goes to the
// compressed-video factory, which is the codec library's unless a caller
// (a test) puts another in its place.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "platform/gdi/bmp_codec.h"

namespace plat {

// A video stream's format as its file gives it.
struct TAviVideoFormat {
  BITMAPINFOHEADER Header{};
  // The format's bytes after the 40-byte header: the colour table for
  // palette video, the masks for bit fields, codec set-up data otherwise.
  std::span<const uint8_t> Extra;
  DWORD Handler = 0;  // the stream header's codec code
};

class TAviDecoder {
 public:
  // Receives each finished picture in display order with the index of the
  // chunk it shows. The picture's size must be the format's; the reader
  // refuses anything else.
  using TEmit = std::function<void(const TDibImage&, int32_t index)>;

  virtual ~TAviDecoder() = default;
  // The depth of the pictures emitted.
  virtual int32_t OutputBitCount() const = 0;
  // Forgets every earlier chunk, before decoding starts again at a key
  // frame.
  virtual void Reset() = 0;
  // Decodes one non-empty chunk, the index-th of the stream; may emit no
  // picture yet (a decoder that holds frames back) or several. Raises on
  // data it cannot decode.
  virtual void Decode(std::span<const uint8_t> chunk, int32_t index, const TEmit& emit) = 0;
  // Emits the pictures still held back once the stream's chunks are all in.
  virtual void Drain(const TEmit& emit) {}
};

// Returns a decoder for the format, or null when it takes none.
using TAviDecoderFactory = std::function<std::unique_ptr<TAviDecoder>(const TAviVideoFormat&)>;

// Puts Factory in place of the compressed-video factory (an empty one takes
// nothing) and returns the one it replaces.
TAviDecoderFactory SetAviCompressedDecoders(TAviDecoderFactory factory);
// The codec library's factory, the one in place at start.
TAviDecoderFactory CodecLibraryAviDecoders();

}  // namespace plat
