// The GIF file's own blocks beside header, frames and extensions: the
// trailer. The reader and writer are TGIFImage's LoadFromStream and
// SaveToStream.
#pragma once

#include "gif/gif_item.h"

namespace gif {

// The ";" that ends a file. Reading accepts a missing trailer and warns
// about a wrong byte.
class TGIFTrailer : public TGIFItem {
  PLAT_DECLARE_CLASS(TGIFTrailer, TGIFItem)
  using TGIFItem::TGIFItem;
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  // The last LoadFromStream read the ";".
  bool GetParsed() const { return FParsed; }

 private:
  bool FParsed = false;
};

}  // namespace gif
