// The GIF file's own blocks beside header, frames and extensions: the
// trailer, and the messages of reading and writing whole files. The reader
// and writer are TGIFImage's LoadFromStream and SaveToStream.
#pragma once

#include "gif/gif_item.h"

namespace gif {

inline constexpr const char* sBadSignature = "Invalid GIF signature";
inline constexpr const char* sUnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* sUnknownBlockType = "Unknown GIF block type";
inline constexpr const char* sBadTrailer = "Invalid Image trailer";
inline constexpr const char* sLoading = "Loading...";
inline constexpr const char* sSaving = "Saving...";

// The ";" that ends a file. Reading accepts a missing trailer and warns
// about a wrong byte.
class TGIFTrailer : public TGIFItem {
  PLAT_DECLARE_CLASS(TGIFTrailer, TGIFItem)
  using TGIFItem::TGIFItem;
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
};

}  // namespace gif
