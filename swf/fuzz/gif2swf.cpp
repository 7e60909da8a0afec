// Converts arbitrary bytes read as a GIF file into a movie: errors must be
// exceptions, never crashes, hangs or stray memory accesses, and a movie
// made must carry its own length and size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/streams.h"
#include "swf/gif2swf.h"

using namespace gif;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Frames as large as a file may declare only cost time here.
  GIFMaxRasterSize = 1 << 16;
  TGIFImage Image;
  TMemoryStream Stream;
  if (Size > 0) Stream.WriteBuffer(Data, static_cast<Integer>(Size));
  Stream.SetPosition(0);
  try {
    Image.LoadFromStream(&Stream);
  } catch (const Exception&) {
  }
  // Each frame costs the painter a millisecond; large inputs say nothing new.
  if (Image.GetImages()->GetCount() > 16 || int64_t{Image.GetWidth()} * Image.GetHeight() > 65536)
    return 0;
  try {
    const swf::TSWFMovie Movie = swf::ComposeMovie(&Image);
    for (const bool Compressed : {false, true}) {
      const std::vector<uint8_t> File = swf::WriteSWF(Movie, Compressed);
      if (File.size() < 8) std::abort();
      const uint32_t Length = File[4] | File[5] << 8 | File[6] << 16 | uint32_t{File[7]} << 24;
      if (!Compressed && Length != File.size()) std::abort();
    }
  } catch (const Exception&) {
  }
  return 0;
}
