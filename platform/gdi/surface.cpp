/*
 * Converts pixels between stored raw values and 0x00RRGGBB colours, and holds pixel rows in
 * memory. TChannel turns one contiguous bit mask into a shift and a width, and scales an 8-bit
 * component to and from that width. TPixelLayout is either a colour table or three channels, and
 * its Decode and Encode convert one raw pixel. TSurface owns or shares a padded row buffer.
 * ReadSpan, ReadSpanAt and WriteSpan move raw values, not colours, between a row and a uint32_t
 * array, so callers pair them with Layout.Decode or Encode. TColorEncoder caches the
 * nearest-colour search for indexed layouts.
 */
#include "platform/gdi/gdi_pixels.h"
#include "platform/rtl/never_destroyed.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace plat::gdi {

namespace {

// Packs components as 0x00RRGGBB, with red in bits 16-23 and blue in the low byte.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// Twenty colours in a fixed order. MakeHalftone splits them after the tenth, so the order decides
// which ten open the halftone table and which ten close it.
std::vector<uint32_t> MakeStaticColors() {
  return {Rgb(0, 0, 0),       Rgb(128, 0, 0),     Rgb(0, 128, 0),     Rgb(128, 128, 0),
          Rgb(0, 0, 128),     Rgb(128, 0, 128),   Rgb(0, 128, 128),   Rgb(192, 192, 192),
          Rgb(192, 220, 192), Rgb(166, 202, 240), Rgb(255, 251, 240), Rgb(160, 160, 164),
          Rgb(128, 128, 128), Rgb(255, 0, 0),     Rgb(0, 255, 0),     Rgb(255, 255, 0),
          Rgb(0, 0, 255),     Rgb(255, 0, 255),   Rgb(0, 255, 255),   Rgb(255, 255, 255)};
}

// The halftone table, 256 distinct colours: the first ten static colours
// (0-9); the 6x6x6 colour cube with levels 0, 51, ..., 255 (red slowest,
// blue fastest) less the eight corners that are static colours already
// (10-217); the greys 8, 16, 24, ... that are not static colours, as many
// as fit (218-245); the last ten static colours (246-255).
std::vector<uint32_t> MakeHalftone() {
  // Only the static list is searched, so a cube or grey colour that equals another cube colour
  // would not be dropped. The cube levels (multiples of 51) and the greys (multiples of 8 from 8
  // to 240) never meet.
  const auto& statics = StaticColors();
  auto isStatic = [&](uint32_t c) {
    return std::find(statics.begin(), statics.end(), c) != statics.end();
  };
  std::vector<uint32_t> t(statics.begin(), statics.begin() + 10);
  for (uint32_t r = 0; r < 6; ++r)
    for (uint32_t g = 0; g < 6; ++g)
      for (uint32_t b = 0; b < 6; ++b) {
        // All eight corners (levels 0 and 255 only) are static colours, so 208 of the 216 cube
        // colours are added. That brings the table to 218 entries.
        uint32_t c = Rgb(r * 51, g * 51, b * 51);
        if (!isStatic(c)) t.push_back(c);
      }
  // The loop runs until the table holds 246 entries, which takes 28 greys. Grey 128 and grey 192
  // are static colours and are skipped, so v runs from 8 to 240.
  for (uint32_t v = 8; t.size() < 246; v += 8)
    if (!isStatic(Rgb(v, v, v))) t.push_back(Rgb(v, v, v));
  t.insert(t.end(), statics.begin() + 10, statics.end());
  return t;
}

}  // namespace

// The tables are never destroyed: other threads may draw while the process
// exits.
const std::vector<uint32_t>& StaticColors() {
  // A function-local static is built once, on first call, even when several threads call at the
  // same time.
  static const TNeverDestroyed<std::vector<uint32_t>> t(MakeStaticColors());
  return t;
}

const std::vector<uint32_t>& HalftoneTable() {
  static const TNeverDestroyed<std::vector<uint32_t>> t(MakeHalftone());
  return t;
}

// Bit count 1 gives black and white, 4 gives the sixteen VGA colours, and every other count gives
// the 256-entry halftone table.
const std::vector<uint32_t>& DefaultTable(int bitCount) {
  static const TNeverDestroyed<std::vector<uint32_t>> mono{0, 0xFFFFFF};
  static const TNeverDestroyed<std::vector<uint32_t>> vga{
      Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0),
      Rgb(0, 0, 128),     Rgb(128, 0, 128), Rgb(0, 128, 128), Rgb(192, 192, 192),
      Rgb(128, 128, 128), Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(255, 255, 0),
      Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255)};
  if (bitCount == 1) return mono;
  if (bitCount == 4) return vga;
  return HalftoneTable();
}

// Example: for mask 0x03E0, shift is 5, m is 0x1F and bits is 5. For mask 0xF00F, m & (m + 1) is
// 0xF000, so the mask is rejected. A zero or broken mask returns the channel as
// default-constructed.
TChannel TChannel::FromMask(uint32_t mask) {
  TChannel c;
  if (mask == 0) return c;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  uint32_t m = mask >> shift;
  // Adding 1 to a run of low ones clears all of them, so the AND is zero only for a single run.
  if ((m & (m + 1)) != 0) return c;  // not contiguous
  int bits = 0;
  while (bits < 32 && ((m >> bits) & 1)) ++bits;
  c.Mask = mask;
  c.Shift = shift;
  c.Bits = bits;
  return c;
}

uint32_t TChannel::Decode(uint32_t raw) const {
  if (Bits == 0) return 0;
  uint32_t v = (raw & Mask) >> Shift;
  // Wide channels keep only their top eight bits, so a 10-bit value of 0x3FF gives 0xFF.
  if (Bits >= 8) return v >> (Bits - 8);
  // Widen by repeating the high bits, so full scale stays full scale.
  uint32_t out = 0;
  int have = 0;
  while (have < 8) {
    out = (out << Bits) | v;
    have += Bits;
  }
  // Example for 5 bits with v = 0x1F: out grows 0x1F, then 0x3FF, with have = 10, and the result
  // is 0x3FF >> 2 = 0xFF. For v = 0x10 the result is 0x84.
  return out >> (have - 8);
}

// Value is an 8-bit component; TPixelLayout::Encode masks it with 0xFF before it gets here.
uint32_t TChannel::Encode(uint32_t value) const {
  if (Bits == 0) return 0;
  uint32_t v;
  if (Bits <= 8) {
    // Narrowing keeps the high bits: 0xFF at 5 bits gives 0x1F, and 0x84 gives 0x10, which is the
    // inverse of Decode.
    v = value >> (8 - Bits);
  } else {
    v = 0;
    int have = 0;
    while (have < Bits) {
      v = (v << 8) | value;
      have += 8;
    }
    // Example for 10 bits with value 0xAB: v becomes 0xABAB with have = 16, and then 0xABAB >> 6 =
    // 0x2AE. The final mask clips anything above the channel.
    v >>= (have - Bits);
  }
  return (v << Shift) & Mask;
}

TPixelLayout TPixelLayout::TrueColor(int bitCount, uint32_t redMask, uint32_t greenMask,
                                     uint32_t blueMask) {
  TPixelLayout l;
  l.BitCount = bitCount;
  l.Red = TChannel::FromMask(redMask);
  l.Green = TChannel::FromMask(greenMask);
  l.Blue = TChannel::FromMask(blueMask);
  return l;
}

TPixelLayout TPixelLayout::Indexed(int bitCount, std::vector<uint32_t> table) {
  TPixelLayout l;
  l.BitCount = bitCount;
  l.Table = std::move(table);
  return l;
}

TPixelLayout TPixelLayout::Default(int bitCount) {
  if (bitCount <= 8) return Indexed(bitCount, DefaultTable(bitCount));
  // Bitfields-free 16-bit pixels are 5-5-5, with bit 15 unused. Every other depth above 8 uses
  // 8-8-8 masks.
  if (bitCount == 16) return TrueColor(16, 0x7C00, 0x03E0, 0x001F);
  return TrueColor(bitCount, 0xFF0000, 0x00FF00, 0x0000FF);
}

uint32_t TPixelLayout::Decode(uint32_t raw) const {
  // An index past the end of the table decodes to 0, which is black.
  if (IsIndexed()) return raw < Table.size() ? Table[raw] : 0;
  return (Red.Decode(raw) << 16) | (Green.Decode(raw) << 8) | Blue.Decode(raw);
}

// Linear search for the entry with the smallest RgbDistance2. The strict less-than keeps the
// lowest index on a tie, and an exact match ends the search early. An empty table gives 0.
uint32_t TPixelLayout::NearestIndex(uint32_t rgb) const {
  uint32_t best = 0, bestDist = UINT32_MAX;
  for (size_t i = 0; i < Table.size(); ++i) {
    uint32_t d = RgbDistance2(Table[i], rgb);
    if (d < bestDist) {
      bestDist = d;
      best = uint32_t(i);
      if (d == 0) break;
    }
  }
  return best;
}

uint32_t TPixelLayout::Encode(uint32_t rgb) const {
  if (IsIndexed()) return NearestIndex(rgb);
  return Red.Encode((rgb >> 16) & 0xFF) | Green.Encode((rgb >> 8) & 0xFF) | Blue.Encode(rgb & 0xFF);
}

bool TPixelLayout::SameAs(const TPixelLayout& o) const {
  if (BitCount != o.BitCount) return false;
  // Indexed layouts compare whole tables. True-colour layouts compare only the masks, because
  // shift and width derive from them.
  if (IsIndexed()) return Table == o.Table;
  return Red.Mask == o.Red.Mask && Green.Mask == o.Green.Mask && Blue.Mask == o.Blue.Mask;
}

std::shared_ptr<TSurface> TSurface::Create(int32_t width, int32_t height, TPixelLayout layout,
                                           bool topDown) {
  // Non-positive sizes are refused. Top-down orientation travels as its own flag, not as a
  // negative height.
  if (width <= 0 || height <= 0) return nullptr;
  int64_t stride = DibStride(width, layout.BitCount);
  // Dividing instead of multiplying keeps the size check itself from overflowing before the
  // product is formed.
  if (stride > kMaxSurfaceBytes / height) return nullptr;
  // The trailing () value-initialises the buffer, so a new surface starts with every bit zero. The
  // nothrow form turns an allocation failure into a null return.
  auto bits = std::shared_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(stride * height)]());
  if (!bits) return nullptr;
  auto s =
      std::make_shared<TSurface>(width, height, std::move(layout), topDown, bits.get(), stride);
  // The surface is built around the raw pointer first, and FOwned then keeps the buffer alive as
  // long as this surface or any WithLayout copy of it.
  s->FOwned = std::move(bits);
  return s;
}

TSurface::TSurface(int32_t width, int32_t height, TPixelLayout layout, bool topDown, uint8_t* bits,
                   int64_t stride)
    : Width(width),
      Height(height),
      Layout(std::move(layout)),
      TopDown(topDown),
      Stride(stride),
      Bits(bits) {}

// Reinterprets the same rows under another layout without copying. The bit count must match
// because it fixes the stride and the packing of each row. Sharing FOwned keeps the bits alive
// while either surface exists.
std::shared_ptr<TSurface> TSurface::WithLayout(const TSurface& rows, TPixelLayout layout) {
  PLAT_ASSERT(layout.BitCount == rows.Layout.BitCount);
  auto s = std::make_shared<TSurface>(rows.Width, rows.Height, std::move(layout), rows.TopDown,
                                      rows.Bits, rows.Stride);
  s->FOwned = rows.FOwned;
  return s;
}

// Reads n raw pixel values starting at x. Sub-byte formats are packed most significant first.
// Wider pixels are little-endian, so 24-bit bytes B, G, R read back as 0x00RRGGBB.
void ReadSpan(const TSurface& s, int32_t x, int32_t y, int32_t n, uint32_t* out) {
  PLAT_ASSERT(x >= 0 && n >= 0 && int64_t(x) + n <= s.Width);
  const uint8_t* row = s.Row(y);
  switch (s.Layout.BitCount) {
    case 1:
      for (int32_t i = 0; i < n; ++i) {
        int32_t px = x + i;
        // Example: pixel 10 lies in byte 1 at bit 7 - 2 = 5.
        out[i] = (row[px >> 3] >> (7 - (px & 7))) & 1;
      }
      break;
    case 4:
      for (int32_t i = 0; i < n; ++i) {
        int32_t px = x + i;
        // Even pixels sit in the high nibble, odd pixels in the low nibble.
        out[i] = (px & 1) ? (row[px >> 1] & 0x0F) : (row[px >> 1] >> 4);
      }
      break;
    case 8:
      for (int32_t i = 0; i < n; ++i) out[i] = row[x + i];
      break;
    case 16:
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = row + 2 * (x + i);
        out[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
      }
      break;
    case 24:
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = row + 3 * (x + i);
        out[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
      }
      break;
    // The default case treats every other bit count as 4 bytes per pixel.
    default:
      std::memcpy(out, row + 4 * size_t(x), 4 * size_t(n));
      break;
  }
}

// Same decoding as ReadSpan, but for an arbitrary list of x positions within one row. Each
// position must lie inside the width.
void ReadSpanAt(const TSurface& s, int32_t y, const int32_t* xs, int32_t n, uint32_t* out) {
  PLAT_ASSERT(n >= 0 && std::all_of(xs, xs + n, [&](int32_t x) { return x >= 0 && x < s.Width; }));
  const uint8_t* row = s.Row(y);
  switch (s.Layout.BitCount) {
    case 1:
      for (int32_t i = 0; i < n; ++i) out[i] = (row[xs[i] >> 3] >> (7 - (xs[i] & 7))) & 1;
      break;
    case 4:
      for (int32_t i = 0; i < n; ++i)
        out[i] = (xs[i] & 1) ? (row[xs[i] >> 1] & 0x0F) : (row[xs[i] >> 1] >> 4);
      break;
    case 8:
      for (int32_t i = 0; i < n; ++i) out[i] = row[xs[i]];
      break;
    case 16:
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = row + 2 * xs[i];
        out[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
      }
      break;
    case 24:
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = row + 3 * xs[i];
        out[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
      }
      break;
    default: {
      const uint32_t* p = reinterpret_cast<const uint32_t*>(row);
      // memcpy copies each 4-byte pixel without needing the row to be 4-byte aligned.
      for (int32_t i = 0; i < n; ++i) std::memcpy(&out[i], p + xs[i], 4);
      break;
    }
  }
}

// Each value is cut to the pixel width: only bit 0 at 1 bpp, the low nibble at 4 bpp, and the low
// bytes otherwise.
void WriteSpan(TSurface& s, int32_t x, int32_t y, int32_t n, const uint32_t* in) {
  PLAT_ASSERT(x >= 0 && n >= 0 && int64_t(x) + n <= s.Width);
  uint8_t* row = s.Row(y);
  switch (s.Layout.BitCount) {
    case 1:
      for (int32_t i = 0; i < n; ++i) {
        int32_t px = x + i;
        uint8_t bit = uint8_t(0x80 >> (px & 7));
        // A read-modify-write keeps the other seven pixels that share the byte.
        if (in[i] & 1)
          row[px >> 3] |= bit;
        else
          row[px >> 3] &= uint8_t(~bit);
      }
      break;
    case 4:
      for (int32_t i = 0; i < n; ++i) {
        int32_t px = x + i;
        uint8_t& b = row[px >> 1];
        if (px & 1)
          b = uint8_t((b & 0xF0) | (in[i] & 0x0F));
        else
          b = uint8_t((b & 0x0F) | ((in[i] & 0x0F) << 4));
      }
      break;
    case 8:
      for (int32_t i = 0; i < n; ++i) row[x + i] = uint8_t(in[i]);
      break;
    case 16:
      for (int32_t i = 0; i < n; ++i) {
        uint8_t* p = row + 2 * (x + i);
        p[0] = uint8_t(in[i]);
        p[1] = uint8_t(in[i] >> 8);
      }
      break;
    case 24:
      for (int32_t i = 0; i < n; ++i) {
        uint8_t* p = row + 3 * (x + i);
        p[0] = uint8_t(in[i]);
        p[1] = uint8_t(in[i] >> 8);
        p[2] = uint8_t(in[i] >> 16);
      }
      break;
    default:
      std::memcpy(row + 4 * size_t(x), in, 4 * size_t(n));
      break;
  }
}

// True-colour layouts keep the cache vectors empty, so operator() skips caching for them.
TColorEncoder::TColorEncoder(const TPixelLayout& layout) : FLayout(layout) {
  if (layout.IsIndexed()) {
    FKeys.assign(4096, 0);
    FValues.assign(4096, 0);
  }
}

uint32_t TColorEncoder::operator()(uint32_t rgb) {
  // Masking to 24 bits keeps bit 24 free for the tag used in the keys.
  rgb &= 0xFFFFFF;
  if (FKeys.empty()) return FLayout.Encode(rgb);
  // The slot is a 12-bit hash. Example: for 0x123456, the XOR with 0x123 and 0x1 gives 0x574.
  // Colours that share a slot replace each other.
  uint32_t slot = ((rgb >> 12) ^ rgb ^ (rgb >> 20)) & 4095;
  // Bit 24 marks a filled slot, so the initial zero keys never match a real colour, including
  // black.
  if (FKeys[slot] == (rgb | 0x01000000)) return FValues[slot];
  uint32_t v = FLayout.NearestIndex(rgb);
  FKeys[slot] = rgb | 0x01000000;
  FValues[slot] = v;
  return v;
}

}  // namespace plat::gdi
