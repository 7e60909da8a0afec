// Forward declarations of the drawing layer's exported pixel types (see
// gdi_pixels.h), for headers that name them only by pointer or reference.
#pragma once

namespace plat::gdi {

struct TChannel;
struct TPixelLayout;
class TSurface;
class TPixelConverter;

}  // namespace plat::gdi
