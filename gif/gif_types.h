// The GIF library's basic types: its exception, the option sets and
// enumerations of the document and the warning event. The byte layouts of
// the file's records are in gif_records.h.
#pragma once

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

// The codings an LZW coder that tries both of its tables makes of a
// raster: both, the smaller going out, or only the one whose full table
// starts again, or only the one whose full table is kept.
enum TTableCodings : Byte { tcBoth, tcCleared, tcKeptFull };

enum TDisposalMethod : Byte { dpNone, dpKeep, dpBackground, dpPrevious };

// Severity is always 1; Sender is the item, list, colour map or document
// that found the problem.
using TGIFWarningEvent =
    TEvent<void(TObject* Sender, Integer Severity, const std::string& Message)>;

}  // namespace gif
