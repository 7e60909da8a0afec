// Brushes realised for one destination: the tile a brush paints with, in
// the destination's pixel format, and where it lets the destination show.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/dc.h"

namespace plat::gdi {

// A brush tiled from the brush origin in device coordinates; a solid brush
// is a 1x1 tile.
struct TPattern {
  bool Null = true;  // a hollow brush paints nothing
  int32_t W = 1, H = 1;
  std::vector<uint32_t> Pixels;  // raw values, row by row
  // 1 where the tile paints, 0 where the destination stays (the gaps of a
  // hatch in TRANSPARENT mode); empty when it paints everywhere.
  std::vector<uint8_t> Paints;
  TPoint Origin;

  bool Solid() const { return W == 1 && H == 1; }
  bool Transparent() const { return !Paints.empty(); }
  // Raw values of n pixels of device row y from x on, and, for a
  // transparent pattern, where they paint.
  void Row(int32_t x, int32_t y, int32_t n, uint32_t* out, uint8_t* paints = nullptr) const;
};

// The brush in a destination format, with the DC's colours, background
// mode and brush origin.
TPattern RealizeBrush(const TDCObj& dc, const TBrushObj& brush, const TPixelLayout& layout);

}  // namespace plat::gdi
