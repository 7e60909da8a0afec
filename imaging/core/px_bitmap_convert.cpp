// TPxBitmap: pixel-kind conversions and the exchange with platform
// bitmaps, masks and DIBs.
#include <cstring>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_color_ops.h"
#include "imaging/core/px_dib.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_quantizer.h"
#include "imaging/core/px_utils.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/memory.h"

namespace imaging {

namespace {

// (21 R + 71 G + 8 B) div 400: the luminance on the 0..63 scale.
Integer Level64(const TPxRGBTriple& C) { return (21 * C.Red + 71 * C.Green + 8 * C.Blue) / 400; }

// The weights sum to 256000, so the result is the weighted luminance times 256 on 0..65280. White
// gives 255 * 256000 / 1000 = 65280, and pure green 255 gives 46544.
Word Grey16(const TPxRGBTriple& C) {
  return static_cast<Word>((C.Red * 54272 + C.Green * 182528 + C.Blue * 19200) / 1000);
}

// Stores V little-endian as pixel X of a 16-bit row, low byte at 2X and high byte at 2X + 1.
// GetWord reads it back the same way, so the 16-bit grey rows of ConvertRows keep one byte order.
void PutWord(Byte* Row, Integer X, Word V) {
  Row[2 * X] = static_cast<Byte>(V);
  Row[2 * X + 1] = static_cast<Byte>(V >> 8);
}

Word GetWord(const Byte* Row, Integer X) { return static_cast<Word>(Row[2 * X] | Row[2 * X + 1] << 8); }

}  // namespace

// Converts only when the kind differs, so setting the current kind leaves storage, palette and
// alpha as they are.
void TPxBitmap::SetPixelFormat(TPxPixelKind Kind) {
  if (Kind != FPixelFormat) ConvertPixelFormat(Kind);
}

// Moves the current pixels into the temporary Old, reallocates this bitmap at the same size in
// Kind and refills it through ConvertRows. pxpkNone and any kind ordered after pxpk24RGB are
// ignored.
void TPxBitmap::ConvertPixelFormat(TPxPixelKind Kind) {
  if (Kind == pxpkNone || Kind > pxpk24RGB) return;
  // The alpha channel keeps its size and so stays.
  std::unique_ptr<TPxBitmap> Alpha = std::move(FAlphaChannel);
  TPxBitmap Old;
  Old.FMemoryThreshold = FMemoryThreshold;
  if (FLocation == iskPlatformBitmap) {
    // The platform bitmap (perhaps the caller's) is reshaped, not replaced.
    Old.AssignPixels(this, false);
    ReleaseStorage(FExternalBitmap);
  } else {
    MoveStorageTo(&Old);
  }
  // An image without a pixel kind has no rows to convert, so only the size and the new kind are
  // recorded and no storage is allocated.
  if (Old.FPixelFormat == pxpkNone) {
    FWidth = Old.FWidth;
    FHeight = Old.FHeight;
    FPixelFormat = Kind;
    FAlphaChannel = std::move(Alpha);
    return;
  }
  // Rows are converted only for a non-empty size. Either way FFull is cleared and the platform
  // palette is synchronised with the new kind.
  AllocateStorage(Old.FWidth, Old.FHeight, Kind);
  if (FWidth > 0 && FHeight > 0) ConvertRows(&Old);
  FFull = false;
  SyncTBitmapPalette();
  FAlphaChannel = std::move(Alpha);
}

// Fills this bitmap, already allocated at Source's size, from Source's rows, converting pixel by
// pixel from Source's kind to this one. A matching kind is a plain row copy.
void TPxBitmap::ConvertRows(TPxBitmap* Source) {
  const TPxPixelKind From = Source->FPixelFormat, To = FPixelFormat;
  const Integer w = FWidth, h = FHeight;
  // With FBWDitherMethod nonzero, a 1-bit target is made by the threshold at the mean luminance.
  // With it zero, the ordered matrix in the pixel loop is used.
  if (To == pxpk1Bit && From != pxpk1Bit && FBWDitherMethod != 0) {
    ThresholdToBilevel(Source, this, -1);
    return;
  }
  std::unique_ptr<TPxQuantizer> Quantizer;
  // The palette is set before any row is written. It is black and white for 1-bit sources, or a
  // grey ramp so that an index equals its grey level. For 24-bit sources it is 256 quantiser
  // colours, and for palette sources it is Source's own palette.
  if (To == pxpk8Palette) {
    if (From == pxpk1Bit) {
      FPalette[0] = MakeRGB(0, 0, 0);
      FPalette[1] = MakeRGB(255, 255, 255);
    } else if (From == pxpk8Gray || From == pxpk16Gray) {
      for (Integer i = 0; i < 256; ++i) FPalette[size_t(i)] = MakeRGB(Byte(i), Byte(i), Byte(i));
    } else if (From == pxpk24RGB) {
      Quantizer = std::make_unique<TPxQuantizer>(Source, FPalette.data(), 256, -1, 0);
    } else if (From == pxpk8Palette) {
      FPalette = Source->FPalette;
    }
  }
  std::vector<Byte> Src;
  SetLength(Src, Source->FRowLength);
  for (Integer y = 0; y < h; ++y) {
    std::memcpy(Src.data(), Source->GetScanline(y), Src.size());
    Byte* Dst = GetScanline(y);
    if (From == To) {
      std::memcpy(Dst, Src.data(), size_t(FRowLength));
      continue;
    }
    // Only set bits are written below, so a 1-bit row is cleared first.
    if (To == pxpk1Bit) std::memset(Dst, 0, size_t(FRowLength));
    for (Integer x = 0; x < w; ++x) {
      // The pixel as the source kind holds it.
      bool Bit = From == pxpk1Bit && GetRowBit(Src.data(), x);
      // Only the fields matching From carry the pixel. Grey is the 8-bit sample for 8-bit grey and
      // otherwise the high byte of Gray16, which stays 0 unless From is 16-bit grey.
      Word Gray16 = From == pxpk16Gray ? GetWord(Src.data(), x) : 0;
      TPxRGBTriple Colour = From == pxpk8Palette ? Source->GetPaletteEntry(Src[size_t(x)])
                            : From == pxpk24RGB
                                ? reinterpret_cast<const TPxRGBTriple*>(Src.data())[x]
                                : TPxRGBTriple{};
      Byte Grey = From == pxpk8Gray ? Src[size_t(x)] : Byte(Gray16 >> 8);
      switch (To) {
        case pxpk1Bit: {
          // Level is the brightness on 0..63, and a bit is set where the matrix value is below it,
          // so level L sets L of every 64 cells. Grey 128 gives level 32, which sets half the
          // pixels; level 0 sets none.
          Integer Level = From == pxpk8Gray    ? Grey >> 2
                          : From == pxpk16Gray ? Gray16 >> 10
                                               : Level64(Colour);
          if (DitherMatrix[x & 7][y & 7] < Level) SetRowBit(Dst, x, true);
          break;
        }
        case pxpk8Palette:
          // For grey sources Grey indexes the ramp built above. A 16-bit sample uses its high
          // byte, so 0x8000 becomes index 128.
          Dst[x] = From == pxpk1Bit     ? Byte(Bit)
                   : From == pxpk24RGB ? Byte(Quantizer->ColorIndex(Colour))
                                       : Grey;
          break;
        case pxpk8Gray:
          Dst[x] = From == pxpk1Bit ? (Bit ? 255 : 0) : From == pxpk16Gray ? Grey : RGBToGray(Colour);
          break;
        case pxpk16Gray:
          // 8-bit grey is scaled by 256, so 255 becomes 65280, while a set 1-bit pixel becomes the
          // full 65535.
          PutWord(Dst, x, From == pxpk1Bit   ? (Bit ? 65535 : 0)
                          : From == pxpk8Gray ? Word(Grey << 8)
                                              : Grey16(Colour));
          break;
        case pxpk24RGB:
          reinterpret_cast<TPxRGBTriple*>(Dst)[x] =
              From == pxpk1Bit                             ? (Bit ? MakeRGB(255, 255, 255) : TPxRGBTriple{})
              : From == pxpk8Gray || From == pxpk16Gray ? MakeRGB(Grey, Grey, Grey)
                                                           : Colour;
          break;
        default:
          break;
      }
    }
  }
}

// Loads a platform bitmap into this image. 1-, 4- and 8-bit formats become a palette image, or a
// 1-bit image when black and white. 15-, 16-, 24- and 32-bit formats become 24-bit RGB. A null
// bitmap and device or custom formats are ignored.
void TPxBitmap::AssignTBitmap(TBitmap* Bitmap) {
  if (!Bitmap) return;
  TPixelFormat Format = Bitmap->GetPixelFormat();
  if (Format == pfDevice || Format == pfCustom) return;
  if (FLocation == iskPlatformBitmap) {
    // Read into memory, then into the platform bitmap, so that the kind
    // always describes its rows.
    TPxBitmap Copy;
    Copy.SetLocation(iskMemory);
    Copy.SetMemoryThreshold(FMemoryThreshold);
    // Copy is in memory, so this call takes the direct path below instead of nesting again.
    Copy.AssignTBitmap(Bitmap);
    AssignPixels(&Copy, true);
    FFull = false;
    return;
  }
  Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  // A 1-bit bitmap counts as black and white only with that colour table;
  // other pairs of colours keep their colours as a palette image.
  bool Mono = false;
  if (Format == pf1bit) {
    TPxRGBTriple Pair[2];
    GetTBitmapPalette(Bitmap, Pair, 2);
    Mono = Pair[0] == MakeRGB(0, 0, 0) && Pair[1] == MakeRGB(255, 255, 255);
  }
  TPxPixelKind Kind = Mono ? pxpk1Bit
                      : Format == pf1bit || Format == pf4bit || Format == pf8bit ? pxpk8Palette
                                                                                 : pxpk24RGB;
  Allocate(w, h, Kind);
  if (Kind == pxpk8Palette)
    GetTBitmapPalette(Bitmap, FPalette.data(), Format == pf1bit ? 2 : Format == pf4bit ? 16 : 256);
  for (Integer y = 0; y < FHeight; ++y) {
    const auto* Src = static_cast<const Byte*>(Bitmap->GetScanLine(y));
    Byte* Dst = GetScanline(y);
    auto* Rgb = reinterpret_cast<TPxRGBTriple*>(Dst);
    switch (Format) {
      case pf1bit:
        // A black-and-white row is copied as it is. Any other pair becomes one index byte per
        // pixel, 0 or 1, into the two-entry palette.
        if (Mono)
          std::memcpy(Dst, Src, size_t(FRowLength));
        else
          for (Integer x = 0; x < w; ++x) Dst[x] = GetRowBit(Src, x) ? 1 : 0;
        break;
      case pf4bit:
        // Two pixels per byte, with the even pixel in the high nibble: byte 0x3A gives index 3 at
        // x = 0 and index 10 at x = 1.
        for (Integer x = 0; x < w; ++x) Dst[x] = (x & 1) ? Src[x >> 1] & 0x0F : Src[x >> 1] >> 4;
        break;
      case pf8bit:
      case pf24bit:
        // 8-bit indices and 24-bit pixels are copied byte for byte as whole rows.
        std::memcpy(Dst, Src, size_t(FRowLength));
        break;
      case pf15bit:
        for (Integer x = 0; x < w; ++x) {
          Integer v = Src[2 * x] | Src[2 * x + 1] << 8;
          // A little-endian 5-5-5 pixel with red in bits 10..14. Each 5-bit channel is shifted up
          // by 3, so 31 becomes 248, not 255.
          Rgb[x] = MakeRGB(Byte(((v >> 10) & 31) << 3), Byte(((v >> 5) & 31) << 3), Byte((v & 31) << 3));
        }
        break;
      case pf16bit:
        for (Integer x = 0; x < w; ++x) {
          Integer v = Src[2 * x] | Src[2 * x + 1] << 8;
          // A 5-6-5 pixel: red and blue are shifted up by 3, so 31 becomes 248, and green's six
          // bits by 2, so 63 becomes 252.
          Rgb[x] = MakeRGB(Byte((v >> 11) << 3), Byte(((v >> 5) & 63) << 2), Byte((v & 31) << 3));
        }
        break;
      case pf32bit:
        // The first three bytes of each 4-byte pixel are kept and the fourth is dropped.
        for (Integer x = 0; x < w; ++x) std::memcpy(Rgb + x, Src + 4 * x, 3);
        break;
      default:
        break;
    }
  }
  FFull = false;
}

// Writes this image into a platform bitmap. 1-bit becomes pf1bit with a black-and-white table, and
// palette images become pf8bit with their palette. Both grey kinds become pf8bit with a grey ramp,
// and 24-bit RGB becomes pf24bit. The bitmap is made 1 x 1 before its format and table are set,
// then sized to the image; any other kind returns at the switch and leaves it 1 x 1.
void TPxBitmap::AssignToTBitmap(TBitmap* Bitmap) {
  if (!Bitmap) return;
  Bitmap->SetSize(1, 1);
  TPxRGBTriple Table[256];
  switch (FPixelFormat) {
    case pxpk1Bit:
      Bitmap->SetPixelFormat(pf1bit);
      Table[0] = MakeRGB(0, 0, 0);
      Table[1] = MakeRGB(255, 255, 255);
      // A black-and-white table is what makes a 1-bit bitmap monochrome.
      SetTBitmapPalette(Bitmap, Table, 2);
      break;
    case pxpk8Palette:
      Bitmap->SetPixelFormat(pf8bit);
      SetTBitmapPalette(Bitmap, FPalette.data(), GetPaletteCount());
      break;
    case pxpk8Gray:
    case pxpk16Gray:
      Bitmap->SetPixelFormat(pf8bit);
      for (Integer i = 0; i < 256; ++i) Table[i] = MakeRGB(Byte(i), Byte(i), Byte(i));
      SetTBitmapPalette(Bitmap, Table, 256);
      break;
    case pxpk24RGB:
      Bitmap->SetPixelFormat(pf24bit);
      break;
    default:
      return;
  }
  Bitmap->SetSize(FWidth, FHeight);
  for (Integer y = 0; y < FHeight; ++y) {
    auto* Dst = static_cast<Byte*>(Bitmap->GetScanLine(y));
    const Byte* Src = GetScanline(y);
    // 16-bit grey keeps only the high byte of each little-endian sample, which indexes the ramp,
    // so 0x8000 becomes 128. Other kinds copy whole rows.
    if (FPixelFormat == pxpk16Gray)
      for (Integer x = 0; x < FWidth; ++x) Dst[x] = Src[2 * x + 1];
    else
      std::memcpy(Dst, Src, size_t(FRowLength));
  }
}

// A null mask fills the image with 255 instead, and masks other than 1 or 8 bits per pixel are
// ignored. Otherwise the image becomes a 1-bit or 8-bit grey image copied row for row, with the
// mask's full flag.
void TPxBitmap::CopyFromTPxMask(TPxMask* Mask) {
  if (!Mask) {
    Fill(255);
    return;
  }
  Integer Bits = Mask->GetBitsPerPixel();
  if (Bits != 1 && Bits != 8) return;
  Allocate(Mask->GetWidth(), Mask->GetHeight(), Bits == 1 ? pxpk1Bit : pxpk8Gray);
  for (Integer y = 0; y < FHeight; ++y)
    std::memcpy(GetScanline(y), Mask->GetScanline(y), size_t(FRowLength));
  FFull = Mask->GetFull();
}

// Only 1-bit and 8-bit grey images are written. The loop stops at once if the allocated mask has a
// zero row length.
void TPxBitmap::CopyToTPxMask(TPxMask* Mask) {
  if (!Mask || (FPixelFormat != pxpk1Bit && FPixelFormat != pxpk8Gray)) return;
  Mask->Allocate(FWidth, FHeight, FPixelFormat == pxpk1Bit ? 1 : 8);
  for (Integer y = 0; y < FHeight && Mask->GetRowLength() > 0; ++y)
    std::memcpy(Mask->GetScanline(y), GetScanline(y), size_t(FRowLength));
  Mask->SetFull(FFull);
}

// Only 1-bit and 24-bit DIBs are read; other bit counts leave the image unchanged.
void TPxBitmap::AssignTPxDibbitmap(TPxDibbitmap* Dib) {
  if (!Dib) return;
  Integer Bits = Dib->GetBitCount();
  if (Bits != 1 && Bits != 24) return;
  Allocate(Dib->GetWidth(), Dib->GetHeight(), Bits == 1 ? pxpk1Bit : pxpk24RGB);
  for (Integer y = 0; y < FHeight; ++y)
    std::memcpy(GetScanline(y), Dib->GetScanline(y), size_t(FRowLength));
}

}  // namespace imaging
