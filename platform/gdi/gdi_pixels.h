// Pixel surfaces: a block of DIB rows with its pixel layout, the only copy of
// a bitmap's or a window's pixels. Every drawing operation reads and writes
// raw pixel values through the span accessors here; colours travel as rgb32
// values (0x00RRGGBB, the layout of a 32-bit BI_RGB pixel).
//
// This is the drawing layer's one exported view of pixels: the picture
// classes reach a bitmap's rows, layout and format conversion through it
// and through nothing else of the layer's internals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/rtl/plat_assert.h"
#include "platform/rtl/wintypes.h"

namespace plat::gdi {

// One colour channel of a true-colour pixel.
struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;
  // A channel from a mask of contiguous bits; an empty channel otherwise.
  static TChannel FromMask(uint32_t mask);
  uint32_t Decode(uint32_t raw) const;  // 0..255
  uint32_t Encode(uint32_t value) const;
};

// How the bits of a pixel map to a colour.
struct TPixelLayout {
  int BitCount = 32;
  TChannel Red, Green, Blue;    // 16, 24 and 32 bits per pixel
  std::vector<uint32_t> Table;  // 1, 4 and 8 bits per pixel: rgb32 per index

  static TPixelLayout TrueColor(int bitCount, uint32_t redMask, uint32_t greenMask,
                                uint32_t blueMask);
  static TPixelLayout Indexed(int bitCount, std::vector<uint32_t> table);
  // The plain layout of a bit count: 5-5-5 for 16 bits, 8-8-8 for 24 and 32,
  // the default colour table for 1, 4 and 8.
  static TPixelLayout Default(int bitCount);

  bool IsIndexed() const { return BitCount <= 8; }
  bool IsMono() const { return BitCount == 1; }
  uint32_t PixelMask() const { return BitCount >= 32 ? 0xFFFFFFFFu : (1u << BitCount) - 1; }
  uint32_t Decode(uint32_t raw) const;
  // Exact for true colour (to the channel precision); the nearest table entry
  // (first of equals) for indexed layouts.
  uint32_t Encode(uint32_t rgb) const;
  uint32_t NearestIndex(uint32_t rgb) const;
  // Raw values mean the same colours in both layouts.
  bool SameAs(const TPixelLayout& other) const;
};

// Default colour tables: black and white for 1 bit, the sixteen standard
// colours for 4 bits, the halftone table for 8 bits.
const std::vector<uint32_t>& DefaultTable(int bitCount);
// The 256-entry halftone table (also the 8-bit display's system palette).
const std::vector<uint32_t>& HalftoneTable();
// The twenty static colours of the default palette.
const std::vector<uint32_t>& StaticColors();

// The squared distance of two rgb32 colours, channel by channel: the
// measure of every nearest-colour search.
constexpr uint32_t RgbDistance2(uint32_t a, uint32_t b) {
  const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
  const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
  const int db = int(a & 0xFF) - int(b & 0xFF);
  return uint32_t(dr * dr + dg * dg + db * db);
}

inline uint32_t ColorRefToRgb(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF RgbToColorRef(uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The largest pixel block a surface may have.
constexpr int64_t kMaxSurfaceBytes = 0x7FFFFFFF;

class TSurface {
 public:
  // A new zero-filled surface with 32-bit padded rows; null when the size is
  // absurd or memory runs out.
  static std::shared_ptr<TSurface> Create(int32_t width, int32_t height, TPixelLayout layout,
                                          bool topDown);
  // A view of rows owned by someone else.
  TSurface(int32_t width, int32_t height, TPixelLayout layout, bool topDown, uint8_t* bits,
           int64_t stride);
  // The same rows under another layout of the same bit count, keeping the
  // rows alive for as long as either surface lives. A bitmap's surface
  // never changes its layout once others may read it: a new colour table
  // comes as a new surface over the old rows.
  static std::shared_ptr<TSurface> WithLayout(const TSurface& rows, TPixelLayout layout);

  int32_t Width;
  int32_t Height;
  TPixelLayout Layout;
  bool TopDown;
  int64_t Stride;
  uint8_t* Bits;

  // Row y counted from the top, whatever the storage order.
  uint8_t* Row(int32_t y) const {
    PLAT_ASSERT(y >= 0 && y < Height);
    return Bits + (TopDown ? y : Height - 1 - y) * Stride;
  }
  int64_t ImageSize() const { return Stride * Height; }
  TRect Bounds() const { return TRect{0, 0, Width, Height}; }

 private:
  std::shared_ptr<uint8_t[]> FOwned;
};

// Raw pixel values of n pixels of row y from x on; the range must lie
// inside (PLAT_ASSERT holds the span accessors to it).
void ReadSpan(const TSurface& s, int32_t x, int32_t y, int32_t n, uint32_t* out);
// Raw pixel values at the given columns of row y.
void ReadSpanAt(const TSurface& s, int32_t y, const int32_t* xs, int32_t n, uint32_t* out);
// Stores n raw values (cut to the pixel's bits) into row y from x on.
void WriteSpan(TSurface& s, int32_t x, int32_t y, int32_t n, const uint32_t* in);

// Colour to raw pixel value in one layout, remembering recent answers so the
// nearest-entry search of indexed layouts runs once per colour.
class TColorEncoder {
 public:
  explicit TColorEncoder(const TPixelLayout& layout);
  uint32_t operator()(uint32_t rgb);

 private:
  const TPixelLayout& FLayout;
  std::vector<uint32_t> FKeys;  // rgb | 0x01000000 when filled
  std::vector<uint32_t> FValues;
};

// Turns raw pixel values of one layout into raw values of another.
class TPixelConverter {
 public:
  // Through colours: every source pixel becomes the destination pixel
  // nearest to its colour (the rule of DIB transfers).
  TPixelConverter(const TPixelLayout& src, const TPixelLayout& dst);
  // Between device contexts a monochrome side follows the DCs' colours:
  // mono to colour gives the destination's text colour for 0 bits and its
  // background colour for 1 bits; colour to mono gives 1 where the source
  // pixel equals the source DC's background colour. Colours are rgb32.
  static TPixelConverter BetweenDCs(const TPixelLayout& src, const TPixelLayout& dst,
                                    uint32_t srcBk, uint32_t dstText, uint32_t dstBk);

  bool IsIdentity() const { return FKind == TKind::Identity; }
  void Convert(uint32_t* values, int32_t n);

 private:
  // SameValues: raw values mean the same colours, in pixels of other sizes.
  enum class TKind { Identity, SameValues, Lookup, ToMono, Channels };
  TPixelConverter(const TPixelLayout& src, TKind kind);

  TKind FKind;
  const TPixelLayout& FSrc;
  std::vector<uint32_t> FLookup;  // per source index
  uint32_t FKey = 0, FKeyMask = 0;
  std::optional<TColorEncoder> FEncoder;
};

// The pixel layout of the emulated display.
TPixelLayout DisplayLayout();

// The surface of a live bitmap, or null.
std::shared_ptr<TSurface> BitmapSurface(HBITMAP bitmap);
// True when a live bitmap is a DIB section.
bool IsDIBSection(HBITMAP bitmap);
// Gives a live indexed bitmap a new colour table; its pixels stay. Threads
// reading the bitmap meanwhile see the old table or the new one, whole, and
// a DC the bitmap is selected into draws with the new one from its next
// call on. False, changing nothing, for a dead or true-colour bitmap.
bool SetBitmapColorTable(HBITMAP bitmap, std::vector<uint32_t> table);

}  // namespace plat::gdi
