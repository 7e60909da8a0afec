// Internal to the GIF library; its tests use it too.
//
// The bytes a document was read from, kept so that a frame whose pixels
// did not change may be written in its own coding when that is the
// smaller: an open descriptor of the file (nothing is held in memory), or
// a memory stream's own bytes, shared (the stream copies them before it
// changes them; nothing is copied at the load).
#pragma once

#include <cstdint>
#include <memory>

#include "gif/gif_types.h"
#include "platform/rtl/rtl_fwd.h"

namespace gif {

class TGIFSource {
 public:
  virtual ~TGIFSource() = default;
  // Count bytes from Offset; false when they cannot all be read (the file
  // may have been cut or changed since: a reader checks what it gets).
  virtual bool Read(int64_t Offset, Byte* Buffer, int64_t Count) const = 0;

  // The source of what Stream holds: a file stream's own file, a memory
  // stream's bytes (kept alive by the source); nullptr for other streams.
  static std::shared_ptr<TGIFSource> Of(TStream* Stream);
};

}  // namespace gif
