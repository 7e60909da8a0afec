// The blit engine behind BitBlt, StretchBlt, MaskBlt, PatBlt and the DIB
// transfers: it walks the destination pixels inside the DC's clip, picks the
// source pixel under each one's centre, converts it to the destination's
// format, and combines source, brush pattern and destination by the raster
// operation.
#pragma once

#include <optional>
#include <vector>

#include "platform/gdi/internal/dc.h"
#include "platform/gdi/internal/rop.h"

namespace plat::gdi {

// A colour in a DC's destination format (palette indexes resolved).
uint32_t EncodeColor(const TDCObj& dc, const TPixelLayout& layout, COLORREF color);

// A brush in a destination format, with the DC's colours and background
// mode: a tile repeated from the brush origin in device coordinates (1x1
// for a solid brush); Null for a hollow brush, which paints nothing.
struct TPattern {
  bool Null = true;
  int32_t W = 1, H = 1;
  std::vector<uint32_t> Pixels;  // raw values, row by row
  // 1 where the tile paints, 0 where the destination stays (the gaps of a
  // hatch in TRANSPARENT mode); empty when it paints everywhere.
  std::vector<uint8_t> Paints;
  TPoint Origin;

  bool Solid() const { return W == 1 && H == 1; }
  bool Transparent() const { return !Paints.empty(); }
  // The pattern's raw values for n pixels of device row y from x on, and,
  // for a transparent pattern, where they paint.
  void Row(int32_t x, int32_t y, int32_t n, uint32_t* out, uint8_t* paints = nullptr) const;
};
TPattern RealizeBrush(const TDCObj& dc, const TBrushObj& brush, const TPixelLayout& layout);
// The DC's own brush.
TPattern RealizeBrush(const TDCObj& dc, const TPixelLayout& layout);

struct TBlitSource {
  const TSurface* Surface = nullptr;  // null when the operation needs none
  // Surface position of the first source pixel and signed extents.
  int32_t X = 0, Y = 0, W = 0, H = 0;
};

struct TBlitMask {
  enum class TKind { None, Bits, ColorKey };
  TKind Kind = TKind::None;
  // Bits: a 1-bit surface read at the source position plus (DX, DY); places
  // outside it read as 0.
  const TSurface* Surface = nullptr;
  int64_t DX = 0, DY = 0;
  // ColorKey: source pixels whose raw value matches Key under KeyMask.
  uint32_t Key = 0, KeyMask = 0;
};

struct TBlit {
  TDCObj* Dest = nullptr;
  // Device position of the first destination pixel and signed extents: a
  // negative extent runs leftward or upward from the first pixel.
  int32_t X = 0, Y = 0, W = 0, H = 0;
  TBlitSource Source;
  TPixelConverter* Converter = nullptr;  // required with a source
  uint8_t Fore = 0xCC;                   // the operation, or where the mask is 1
  uint8_t Back = 0xCC;                   // where the mask is 0
  TBlitMask Mask;
};

// False when the operation needs a source and has none.
bool RunBlit(const TBlit& blit);

}  // namespace plat::gdi
