// For the window system: display device contexts over a window's backing
// store or the composed screen, with an origin and a visible area.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/gdi_pixels.h"

namespace plat::gdi {

// A display DC (OBJ_DC) over a surface, with device (0, 0) at `origin` and
// drawing limited to `visible` (device rectangles, cut to the surface).
// Released with DeleteDC.
HDC CreateSurfaceDC(std::shared_ptr<TSurface> surface, TPoint origin,
                    const std::vector<TRect>& visible);
// Moves a display DC to another surface, origin or visible area.
bool SetDCSurface(HDC dc, std::shared_ptr<TSurface> surface, TPoint origin,
                  const std::vector<TRect>& visible);

// The rectangles of a region, sorted by top then left; none for a bad handle.
std::vector<TRect> RegionRects(HRGN rgn);

}  // namespace plat::gdi
