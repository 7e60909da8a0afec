// The basic types of the image library: the 24-bit pixel, pixel kinds and
// storage places.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/graphics/graphics_types.h"
#include "platform/rtl/system.h"

namespace imaging {

using namespace plat;

// The abort flag of a codec run may be raised from another thread while the
// codec reads it (a background call being waited for with abort), so every
// access to it goes through these.
inline bool AbortFlagSet(bool& Flag) { return std::atomic_ref<bool>(Flag).load(std::memory_order_relaxed); }
inline void SetAbortFlag(bool& Flag, bool Value) {
  std::atomic_ref<bool>(Flag).store(Value, std::memory_order_relaxed);
}

// A 24-bit pixel and a palette entry: bytes blue, green, red.
struct TPxRGBTriple {
  Byte Blue = 0;
  Byte Green = 0;
  Byte Red = 0;
  friend bool operator==(const TPxRGBTriple&, const TPxRGBTriple&) = default;
};
static_assert(sizeof(TPxRGBTriple) == 3);

enum TPxPixelKind : uint8_t {
  pxpkNone,
  pxpk1Bit,      // 8 pixels a byte, leftmost in the top bit; 1 = white
  pxpk8Palette,  // index into the 256-entry palette
  pxpk8Gray,
  pxpk16Gray,  // little-endian words
  pxpk24RGB,   // TPxRGBTriple
};

// Bits per pixel of each kind.
inline constexpr Integer PxPixelKindBits[6] = {0, 1, 8, 8, 16, 24};

enum TPxStorageKind : uint8_t {
  iskMemory,          // one heap block, rows bottom-up
  iskTempFile,        // a memory-mapped temporary file, rows top-down
  iskPlatformBitmap,  // a platform TBitmap, through a row-pointer table
};

// Resizing filters. rfNone means "do not resample" to the callers and is
// never passed to the resampling routines; rfTriangle .. rfLinear are
// kernels, the last three have routines of their own.
enum TResampleFilter : uint8_t {
  rfNone,
  rfTriangle,
  rfHermite,
  rfBell,
  rfBSpline,
  rfLanczos3,
  rfMitchell,
  rfNearest,
  rfLinear,
  rfFastLinear,
  rfBilinear,
  rfBicubic,
};

// Sender and percent done.
using TPxProgressEvent = TEvent<void(TObject* Sender, Integer Per)>;

// The language of the library's dialogs; msSystem follows the user's.
enum TMsgLanguage : uint8_t {
  msSystem,
  msEnglish,
  msItalian,
  msGerman,
  msSpanish,
  msFrench,
  msPortuguese,
  msGreek,
  msRussian,
  msDutch,
  msSwedish,
  msPolish,
  msUser,
};

}  // namespace imaging
