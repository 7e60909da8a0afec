// Moving the contents of one bitmap into another, for owners that rebuild a
// bitmap (a new size or pixel format) while others hold its handle.
#pragma once

#include "platform/gdi/gdi.h"

namespace plat {

// `target` takes over the pixels, size and format of `source` (a DIB
// section stays a DIB section, with the same bits), and `source` is
// deleted; the target's handle keeps working. Fails, changing nothing, when
// either handle is not a live bitmap, both are the same, either is a stock
// bitmap or is selected into a device context.
BOOL MoveBitmapContents(HBITMAP target, HBITMAP source);

}  // namespace plat
