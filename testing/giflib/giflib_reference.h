// giflib as a reference reader: a whole GIF decoded by giflib into plain
// values, for comparing with what our reader and writer make of the same
// bytes; and as a reference encoder of one raster's image data. Kept free of our library's types (and of giflib's header) so any
// test executable that links giflib can use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ztest {

struct TRefColor {
  uint8_t Red = 0, Green = 0, Blue = 0;
  bool operator==(const TRefColor&) const = default;
};

struct TRefFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Interlaced = false;
  // The local colour table as stored (a power of two entries); empty when
  // the frame has none.
  std::vector<TRefColor> LocalColors;
  // Width x Height colour indexes, rows top to bottom (interlaced rasters
  // already put in order).
  std::vector<uint8_t> Pixels;
  // From the first graphic control extension before the frame; the
  // defaults when there is none.
  bool HasControl = false;
  int Delay = 0;     // hundredths of a second
  int Disposal = 0;  // the 3-bit disposal field
  bool UserInput = false;
  bool Transparent = false;
  int TransparentIndex = -1;  // -1 unless Transparent
};

struct TRefImage {
  int Width = 0, Height = 0;  // the logical screen
  int BackgroundIndex = 0;
  int AspectByte = 0;
  // The global colour table as stored; empty when the file has none.
  std::vector<TRefColor> GlobalColors;
  // From the first "NETSCAPE2.0" or "ANIMEXTS1.0" loop block; -1 when there
  // is none. 0 plays forever.
  int LoopCount = -1;
  std::vector<TRefFrame> Frames;

  // The table that serves Frame: its local one, else the global one.
  const std::vector<TRefColor>& ColorsOf(const TRefFrame& Frame) const {
    return Frame.LocalColors.empty() ? GlobalColors : Frame.LocalColors;
  }
};

// Decode with giflib's DGifSlurp; a file giflib refuses throws
// std::runtime_error with giflib's message.
TRefImage GiflibDecode(const uint8_t* Data, size_t Size);
TRefImage GiflibDecode(const std::vector<uint8_t>& Data);
TRefImage GiflibDecodeFile(const std::string& Path);

// The image data giflib writes for a Width x Height raster of colour
// indexes, rows top to bottom, served by a table of 2^Bits colours: the
// minimum code size, the sub-blocks and the terminator.
std::vector<uint8_t> GiflibEncodeImageData(const std::vector<uint8_t>& Pixels, int Width, int Height,
                                           int Bits, bool Interlaced);

}  // namespace ztest
