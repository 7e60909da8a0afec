// What the window system needs of regions beyond the public calls.
#include "platform/gdi/gdi_surface_dc.h"

#include "platform/gdi/internal/objects.h"
#include "platform/gdi/internal/region.h"

namespace plat::gdi {

std::vector<TRect> RegionRects(HRGN rgn) {
  auto r = Find<TRegionObj>(rgn);
  if (!r) return {};
  return r->Get().Rects();
}

}  // namespace plat::gdi
