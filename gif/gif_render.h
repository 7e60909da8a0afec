// Internal to the GIF library; its tests use it too.
//
// Drawing through a transparency mask, shared by frame drawing and the
// painter.
#pragma once

#include "gif/gif_types.h"
#include "platform/rtl/wintypes.h"

namespace gif {

// Copies the source rectangle onto the destination rectangle, stretched,
// and leaves the destination as it is where the monochrome bitmap selected
// into MaskDC has a set bit. The mask lines up with the source rectangle
// from (MaskX, MaskY). Unstretched and stretched copies give the same
// pixels. Always true.
bool MaskedStretchBlt(HDC DstDC, Integer DstX, Integer DstY, Integer DstW, Integer DstH, HDC SrcDC,
                      Integer SrcX, Integer SrcY, Integer SrcW, Integer SrcH, HDC MaskDC,
                      Integer MaskX, Integer MaskY);

}  // namespace gif
