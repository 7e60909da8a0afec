// The GIF file's records and block markers, byte for byte as on disk.
#pragma once

#include <bit>

#include "gif/gif_types.h"

namespace gif {

// File records, byte for byte as in the file (little-endian fields).
static_assert(std::endian::native == std::endian::little);
#pragma pack(push, 1)
struct TScreenDescriptorRec {
  Word Width;
  Word Height;
  Byte PackedFields;
  Byte BackgroundColorIndex;
  Byte AspectRatio;
};

struct TFrameDescriptorRec {
  Byte Separator;
  Word Left;
  Word Top;
  Word Width;
  Word Height;
  Byte PackedFields;
};

struct TGraphicControlRec {
  Byte BlockSize;
  Byte PackedFields;
  Word DelayTime;
  Byte TransparentColorIndex;
  Byte Terminator;
};

struct TPlainTextRec {
  Byte BlockSize;
  Word Left;
  Word Top;
  Word Width;
  Word Height;
  Byte CellWidth;
  Byte CellHeight;
  Byte TextFGColorIndex;
  Byte TextBGColorIndex;
};

struct TAppIdentRec {
  Byte Identifier[8];
  Byte Authentication[3];
};

// One colour table entry in file order.
struct TGIFColor {
  Byte Red;
  Byte Green;
  Byte Blue;
};
#pragma pack(pop)
static_assert(sizeof(TScreenDescriptorRec) == 7);
static_assert(sizeof(TFrameDescriptorRec) == 10);
static_assert(sizeof(TGraphicControlRec) == 6);
static_assert(sizeof(TPlainTextRec) == 13);
static_assert(sizeof(TAppIdentRec) == 11);
static_assert(sizeof(TGIFColor) == 3);

// An entry's colour as 0x00RRGGBB, the layout of the platform's pixel
// helpers (gdi::RgbDistance2).
constexpr uint32_t RgbOf(const TGIFColor& Color) {
  return uint32_t{Color.Red} << 16 | uint32_t{Color.Green} << 8 | Color.Blue;
}

// Block markers.
constexpr Byte bsPlainTextExtension = 0x01;
constexpr Byte bsGraphicControlExtension = 0xF9;
constexpr Byte bsCommentExtension = 0xFE;
constexpr Byte bsApplicationExtension = 0xFF;
constexpr Byte bsExtensionIntroducer = 0x21;  // '!'
constexpr Byte bsImageSeparator = 0x2C;       // ','
constexpr Byte bsTrailer = 0x3B;              // ';'

}  // namespace gif
