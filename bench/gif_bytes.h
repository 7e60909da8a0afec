// A GIF document to and from the bytes of its file, for the GIF benchmarks
// that compare files in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "gif/gif_image.h"
#include "platform/rtl/streams.h"

namespace gif_bytes {

inline std::vector<uint8_t> Save(gif::TGIFImage& Image) {
  plat::TMemoryStream Stream;
  Image.SaveToStream(&Stream);
  const auto* p = static_cast<const uint8_t*>(Stream.GetMemory());
  return std::vector<uint8_t>(p, p + Stream.GetSize());
}

inline void Load(gif::TGIFImage& Image, const std::vector<uint8_t>& File) {
  plat::TMemoryStream Stream;
  Stream.WriteBuffer(File.data(), int32_t(File.size()));
  Stream.SetPosition(0);
  Image.LoadFromStream(&Stream);
}

}  // namespace gif_bytes
