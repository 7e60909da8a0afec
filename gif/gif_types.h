// The GIF library's basic types: its exception, the option sets and
// enumerations of the document, the byte layouts of the file's records and
// the warning event.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "platform/graphics/graphics_types.h"
#include "platform/rtl/exceptions.h"

namespace gif {

using namespace plat;

// Errors of the library; recoverable oddities go to TGIFImage::OnWarning.
PLAT_EXCEPTION(GIFException, EInvalidGraphic);

// Paint options: a 16-bit set.
using TPaintOptions = Word;
constexpr TPaintOptions poAsync = 0x001;
constexpr TPaintOptions poTransparent = 0x002;
constexpr TPaintOptions poAnimate = 0x004;
constexpr TPaintOptions poLoop = 0x008;
constexpr TPaintOptions poLoopForever = 0x010;
constexpr TPaintOptions poCheckCanvas = 0x020;
constexpr TPaintOptions poDirect = 0x040;
constexpr TPaintOptions poClearOnLoop = 0x080;
constexpr TPaintOptions poTile = 0x100;
constexpr TPaintOptions poDither = 0x200;
constexpr TPaintOptions poAutoDither = 0x400;

enum TReductionMethod : Byte {
  crNone,
  crWindows20,
  crWindowsHalftone,
  crWindowsGray,
  crMonochrome,
  crGrayScale,
  crWebCube,
  crOctree,
  crBitmapOptimized,
  crCustomPalette
};

enum TDitherMethod : Byte {
  dtNearest,
  dtFloydSteinberg,
  dtStucki,
  dtSierra,
  dtJarvisJudiceNinke,
  dtStevensonArce,
  dtBurkes
};

enum TEncoderKind : Byte { ekLZW, ekRLE };

enum TDisposalMethod : Byte { dpNone, dpKeep, dpBackground, dpPrevious };

// Severity is always 1; Sender is the item, list, colour map or document
// that found the problem.
using TGIFWarningEvent =
    TEvent<void(TObject* Sender, Integer Severity, const std::string& Message)>;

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

// Block markers.
constexpr Byte bsPlainTextExtension = 0x01;
constexpr Byte bsGraphicControlExtension = 0xF9;
constexpr Byte bsCommentExtension = 0xFE;
constexpr Byte bsApplicationExtension = 0xFF;
constexpr Byte bsExtensionIntroducer = 0x21;  // '!'
constexpr Byte bsImageSeparator = 0x2C;       // ','
constexpr Byte bsTrailer = 0x3B;              // ';'

}  // namespace gif
