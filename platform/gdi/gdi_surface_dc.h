// For the window system: display device contexts over a window's backing
// store or the composed screen, with an origin and a visible area.
#pragma once

#include <functional>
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

// Where a display DC draws: its surface, the surface position of device
// (0, 0) and the device rectangles it may touch.
struct TSurfaceSite {
  std::shared_ptr<TSurface> Surface;
  TPoint Origin;
  std::vector<TRect> Visible;
};
// A display DC whose surface is asked for only when its pixels or its clip
// are first used: its capabilities, the objects selected into it, its
// modes, colours and coordinates, and text measured on it leave `site`
// unasked. `site` runs at most once, on the thread that first draws.
HDC CreateDeferredSurfaceDC(std::function<TSurfaceSite()> site);

// The rectangles of a region, sorted by top then left; none for a bad handle.
std::vector<TRect> RegionRects(HRGN rgn);

}  // namespace plat::gdi
