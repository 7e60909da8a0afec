// The BMP file codec: a pure conversion between the bytes of a BMP file (or
// a packed DIB, as AVI frames and clipboard blocks carry) and a decoded DIB
// value. It owns no handles, so bitmaps, DIB sections and video frames can
// all build on it.
//
// Reading accepts the 12-, 40-, 108- and 124-byte headers; 1, 4, 8, 16, 24
// and 32 bits per pixel; uncompressed, RLE4, RLE8 and bit-field data;
// bottom-up and top-down rows. Everything read from the data is checked
// against the bytes actually present before it is used or anything is
// allocated; bad data raise EInvalidGraphic and nothing is returned.
// Running out of memory raises EOutOfMemory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/rtl/rtl_fwd.h"

namespace plat {

// Limits for images read from outside data. The pixel block of a decoded
// image never exceeds kMaxBmpPixelBytes; wider or taller images than
// kMaxBmpDimension are refused outright.
constexpr int32_t kMaxBmpDimension = 65535;
constexpr int64_t kMaxBmpPixelBytes = int64_t{256} << 20;
// A stream read takes at most this many bytes (RLE data may be larger than
// the pixels they expand to).
constexpr int64_t kMaxBmpFileBytes = int64_t{512} << 20;
// Run-length data may expand to at most this many pixels per byte once the
// image passes the small-picture allowance (kDecodeAllowancePixels): a run
// gives at most 255 pixels for two bytes, and end-of-line and delta codes
// skip more in sparse pictures.
constexpr int64_t kBmpRlePixelsPerByte = 1024;

// The default channel masks of uncompressed 16-bit (5-5-5) and 32-bit
// pixels.
constexpr DWORD kBmpDefaultMasks16[3] = {0x7C00, 0x03E0, 0x001F};
constexpr DWORD kBmpDefaultMasks32[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};

// A decoded device-independent bitmap in canonical form:
// - Header: biSize 40, biPlanes 1, biWidth >= 0 and biHeight >= 0 (rows are
//   always stored bottom-up: a top-down source is flipped on reading),
//   biBitCount 1, 4, 8, 16, 24 or 32, biCompression BI_RGB, or BI_BITFIELDS
//   for 16 and 32 bits when Masks differ from the defaults (RLE data are
//   expanded to plain 4- and 8-bit rows), biSizeImage the size of Bits,
//   biClrUsed the size of Colors, biClrImportant at most that.
// - Masks: red, green and blue channel masks for 16 and 32 bits (the
//   defaults for BI_RGB data), zero otherwise. Each is a non-empty run of
//   bits inside the pixel, and no two overlap. For 32 bits an alpha channel
//   stays in the pixel bytes untouched.
// - Colors: the colour table, at most 256 entries (at most 1 << bits for
//   palette images). Pixel indexes are not checked against it: a palette
//   image may hold indexes past the table's end.
// - Bits: Height rows of DibStride(Width, BitCount) bytes, the bottom row
//   first. The padding at each row's end is not meaningful.
struct TDibImage {
  BITMAPINFOHEADER Header{};
  DWORD Masks[3] = {0, 0, 0};
  std::vector<RGBQUAD> Colors;
  std::vector<uint8_t> Bits;

  int32_t Width() const { return Header.biWidth; }
  int32_t Height() const { return Header.biHeight; }
  int32_t BitCount() const { return Header.biBitCount; }
  int64_t RowBytes() const;
  // Row Row counted from the bottom of the image.
  uint8_t* Row(int32_t row) { return Bits.data() + row * RowBytes(); }
  const uint8_t* Row(int32_t row) const { return Bits.data() + row * RowBytes(); }
};

// An empty image of the given size and depth (zeroed pixels, no colours,
// default masks for 16 and 32 bits). Raises EInvalidGraphic for a depth the
// codec does not know or a size over the limits.
TDibImage MakeDibImage(int32_t width, int32_t height, int32_t bitCount);

// Decodes a BMP file image ("BM" file header; a file-size field of 0 is
// accepted). When Consumed is given it receives the number of bytes the
// image occupies, so several images can follow one another in a buffer.
// Pixels past the memory there is (a TDecodeBudget) raise EOutOfMemory
// before they are allocated, here and in DecodePackedDib.
TDibImage DecodeBmp(std::span<const uint8_t> data, size_t* consumed = nullptr);
// Decodes a packed DIB: the information header, masks and colour table,
// then the pixels right after them.
TDibImage DecodePackedDib(std::span<const uint8_t> data, size_t* consumed = nullptr);

// Expands RLE8 or RLE4 data over the rows of dib, a bottom-up 8- or 4-bit
// image: pixels the data skip keep what they hold, so a video's delta frames
// build on the picture before them. Returns the count of data bytes used.
// Raises EInvalidGraphic for data that reach past the image or stop short of
// its end without an end-of-bitmap code; dib may then be partly changed.
size_t DecodeDibRle(std::span<const uint8_t> data, TDibImage& dib);

// Encodes a BMP file image: the 14-byte file header, the 40-byte
// information header, the three masks when the header says BI_BITFIELDS,
// the colour table and the rows. The header written is rebuilt from the
// value (only the size, depth, resolution and biClrImportant are taken from
// Header); BI_BITFIELDS is written only for masks other than the defaults,
// and zero masks count as the defaults. Raises EInvalidGraphic when the
// pixel block does not match the size, or the depth, colour count or masks
// are invalid.
std::vector<uint8_t> EncodeBmp(const TDibImage& dib);

// Reads a BMP file image from the stream's position: the headers first,
// then as many bytes as they say the image takes (RLE data of unstated size
// take the rest of the stream), at most kMaxBmpFileBytes; a memory
// stream's bytes are decoded where they lie. On success the stream is left
// just after the image.
TDibImage ReadBmp(TStream& stream);
// Where a decoded image's pixels go instead of its Bits: given the image
// as read so far (header, colours and masks; no Bits), the start of a
// block of Height rows of RowBytes, the bottom row first, that the decoder
// writes each row into once. Plain rows fill every byte of it; run-length
// data (4 and 8 bits a pixel) leave the pixels they skip as they are, so
// for those it is to be zero-filled. Asked once, and only for an image
// with pixels; it raises when it cannot give the block.
using TDibPixels = std::function<uint8_t*(const TDibImage& image)>;
// ReadBmp with the pixels written straight into the block Pixels gives
// (a bitmap's own, say); the image returned has no Bits.
TDibImage ReadBmp(TStream& stream, const TDibPixels& pixels);
// Writes EncodeBmp(Dib) at the stream's position.
void WriteBmp(TStream& stream, const TDibImage& dib);

}  // namespace plat
