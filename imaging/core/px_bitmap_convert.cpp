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

Word Grey16(const TPxRGBTriple& C) {
  return static_cast<Word>((C.Red * 54272 + C.Green * 182528 + C.Blue * 19200) / 1000);
}

void PutWord(Byte* Row, Integer X, Word V) {
  Row[2 * X] = static_cast<Byte>(V);
  Row[2 * X + 1] = static_cast<Byte>(V >> 8);
}

Word GetWord(const Byte* Row, Integer X) { return static_cast<Word>(Row[2 * X] | Row[2 * X + 1] << 8); }

}  // namespace

void TPxBitmap::SetPixelFormat(TPxPixelKind Kind) {
  if (Kind != FPixelFormat) ConvertPixelFormat(Kind);
}

void TPxBitmap::ConvertPixelFormat(TPxPixelKind Kind) {
  if (Kind == pxpkNone || Kind > pxpk24RGB) return;
  // The alpha channel keeps its size and so stays.
  std::unique_ptr<TPxBitmap> alpha = std::move(FAlphaChannel);
  TPxBitmap old;
  old.FMemoryThreshold = FMemoryThreshold;
  if (FLocation == iskPlatformBitmap) {
    // The platform bitmap (perhaps the caller's) is reshaped, not replaced.
    old.AssignPixels(this, false);
    ReleaseStorage(FExternalBitmap);
  } else {
    MoveContentsTo(&old);
  }
  if (old.FPixelFormat == pxpkNone) {
    FWidth = old.FWidth;
    FHeight = old.FHeight;
    FPixelFormat = Kind;
    FAlphaChannel = std::move(alpha);
    return;
  }
  AllocateStorage(old.FWidth, old.FHeight, Kind);
  if (FWidth > 0 && FHeight > 0) ConvertRows(&old);
  FFull = false;
  SyncTBitmapPalette();
  FAlphaChannel = std::move(alpha);
}

void TPxBitmap::ConvertRows(TPxBitmap* Source) {
  const TPxPixelKind from = Source->FPixelFormat, to = FPixelFormat;
  const Integer w = FWidth, h = FHeight;
  if (to == pxpk1Bit && from != pxpk1Bit && FBWDitherMethod != 0) {
    ThresholdToBilevel(Source, this, -1);
    return;
  }
  std::unique_ptr<TPxQuantizer> quantizer;
  if (to == pxpk8Palette) {
    if (from == pxpk1Bit) {
      FPalette[0] = MakeRGB(0, 0, 0);
      FPalette[1] = MakeRGB(255, 255, 255);
    } else if (from == pxpk8Gray || from == pxpk16Gray) {
      for (Integer i = 0; i < 256; ++i) FPalette[size_t(i)] = MakeRGB(Byte(i), Byte(i), Byte(i));
    } else if (from == pxpk24RGB) {
      quantizer = std::make_unique<TPxQuantizer>(Source, FPalette.data(), 256, -1, 0);
    } else if (from == pxpk8Palette) {
      FPalette = Source->FPalette;
    }
  }
  std::vector<Byte> src;
  SetLength(src, Source->FRowLength);
  for (Integer y = 0; y < h; ++y) {
    std::memcpy(src.data(), Source->GetScanline(y), src.size());
    Byte* dst = GetScanline(y);
    if (from == to) {
      std::memcpy(dst, src.data(), size_t(FRowLength));
      continue;
    }
    if (to == pxpk1Bit) std::memset(dst, 0, size_t(FRowLength));
    for (Integer x = 0; x < w; ++x) {
      // The pixel as the source kind holds it.
      bool bit = from == pxpk1Bit && GetRowBit(src.data(), x);
      Word word = from == pxpk16Gray ? GetWord(src.data(), x) : 0;
      TPxRGBTriple colour = from == pxpk8Palette ? Source->GetPaletteEntry(src[size_t(x)])
                            : from == pxpk24RGB
                                ? reinterpret_cast<const TPxRGBTriple*>(src.data())[x]
                                : TPxRGBTriple{};
      Byte grey = from == pxpk8Gray ? src[size_t(x)] : Byte(word >> 8);
      switch (to) {
        case pxpk1Bit: {
          Integer level = from == pxpk8Gray    ? grey >> 2
                          : from == pxpk16Gray ? word >> 10
                                               : Level64(colour);
          if (DitherMatrix[x & 7][y & 7] < level) SetRowBit(dst, x, true);
          break;
        }
        case pxpk8Palette:
          dst[x] = from == pxpk1Bit     ? Byte(bit)
                   : from == pxpk24RGB ? Byte(quantizer->ColorIndex(colour))
                                       : grey;
          break;
        case pxpk8Gray:
          dst[x] = from == pxpk1Bit ? (bit ? 255 : 0) : from == pxpk16Gray ? grey : RGBToGray(colour);
          break;
        case pxpk16Gray:
          PutWord(dst, x, from == pxpk1Bit   ? (bit ? 65535 : 0)
                          : from == pxpk8Gray ? Word(grey << 8)
                                              : Grey16(colour));
          break;
        case pxpk24RGB:
          reinterpret_cast<TPxRGBTriple*>(dst)[x] =
              from == pxpk1Bit                             ? (bit ? MakeRGB(255, 255, 255) : TPxRGBTriple{})
              : from == pxpk8Gray || from == pxpk16Gray ? MakeRGB(grey, grey, grey)
                                                           : colour;
          break;
        default:
          break;
      }
    }
  }
}

void TPxBitmap::AssignTBitmap(TBitmap* Bitmap) {
  if (!Bitmap) return;
  TPixelFormat format = Bitmap->GetPixelFormat();
  if (format == pfDevice || format == pfCustom) return;
  if (FLocation == iskPlatformBitmap) {
    // Read into memory, then into the platform bitmap, so that the kind
    // always describes its rows.
    TPxBitmap copy;
    copy.SetLocation(iskMemory);
    copy.SetMemoryThreshold(FMemoryThreshold);
    copy.AssignTBitmap(Bitmap);
    AssignPixels(&copy, true);
    FFull = false;
    return;
  }
  Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  // A 1-bit bitmap counts as black and white only with that colour table;
  // other pairs of colours keep their colours as a palette image.
  bool mono = false;
  if (format == pf1bit) {
    TPxRGBTriple pair[2];
    GetTBitmapPalette(Bitmap, pair, 2);
    mono = pair[0] == MakeRGB(0, 0, 0) && pair[1] == MakeRGB(255, 255, 255);
  }
  TPxPixelKind kind = mono ? pxpk1Bit
                      : format == pf1bit || format == pf4bit || format == pf8bit ? pxpk8Palette
                                                                                 : pxpk24RGB;
  Allocate(w, h, kind);
  if (kind == pxpk8Palette)
    GetTBitmapPalette(Bitmap, FPalette.data(), format == pf1bit ? 2 : format == pf4bit ? 16 : 256);
  for (Integer y = 0; y < FHeight; ++y) {
    const auto* src = static_cast<const Byte*>(Bitmap->GetScanLine(y));
    Byte* dst = GetScanline(y);
    auto* rgb = reinterpret_cast<TPxRGBTriple*>(dst);
    switch (format) {
      case pf1bit:
        if (mono)
          std::memcpy(dst, src, size_t(FRowLength));
        else
          for (Integer x = 0; x < w; ++x) dst[x] = GetRowBit(src, x) ? 1 : 0;
        break;
      case pf4bit:
        for (Integer x = 0; x < w; ++x) dst[x] = (x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4;
        break;
      case pf8bit:
      case pf24bit:
        std::memcpy(dst, src, size_t(FRowLength));
        break;
      case pf15bit:
        for (Integer x = 0; x < w; ++x) {
          Integer v = src[2 * x] | src[2 * x + 1] << 8;
          rgb[x] = MakeRGB(Byte(((v >> 10) & 31) << 3), Byte(((v >> 5) & 31) << 3), Byte((v & 31) << 3));
        }
        break;
      case pf16bit:
        for (Integer x = 0; x < w; ++x) {
          Integer v = src[2 * x] | src[2 * x + 1] << 8;
          rgb[x] = MakeRGB(Byte((v >> 11) << 3), Byte(((v >> 5) & 63) << 2), Byte((v & 31) << 3));
        }
        break;
      case pf32bit:
        for (Integer x = 0; x < w; ++x) std::memcpy(rgb + x, src + 4 * x, 3);
        break;
      default:
        break;
    }
  }
  FFull = false;
}

void TPxBitmap::AssignToTBitmap(TBitmap* Bitmap) {
  if (!Bitmap) return;
  Bitmap->SetSize(1, 1);
  TPxRGBTriple table[256];
  switch (FPixelFormat) {
    case pxpk1Bit:
      Bitmap->SetPixelFormat(pf1bit);
      table[0] = MakeRGB(0, 0, 0);
      table[1] = MakeRGB(255, 255, 255);
      // A black-and-white table is what makes a 1-bit bitmap monochrome.
      SetTBitmapPalette(Bitmap, table, 2);
      break;
    case pxpk8Palette:
      Bitmap->SetPixelFormat(pf8bit);
      SetTBitmapPalette(Bitmap, FPalette.data(), GetPaletteCount());
      break;
    case pxpk8Gray:
    case pxpk16Gray:
      Bitmap->SetPixelFormat(pf8bit);
      for (Integer i = 0; i < 256; ++i) table[i] = MakeRGB(Byte(i), Byte(i), Byte(i));
      SetTBitmapPalette(Bitmap, table, 256);
      break;
    case pxpk24RGB:
      Bitmap->SetPixelFormat(pf24bit);
      break;
    default:
      return;
  }
  Bitmap->SetSize(FWidth, FHeight);
  for (Integer y = 0; y < FHeight; ++y) {
    auto* dst = static_cast<Byte*>(Bitmap->GetScanLine(y));
    const Byte* src = GetScanline(y);
    if (FPixelFormat == pxpk16Gray)
      for (Integer x = 0; x < FWidth; ++x) dst[x] = src[2 * x + 1];
    else
      std::memcpy(dst, src, size_t(FRowLength));
  }
}

void TPxBitmap::CopyFromTPxMask(TPxMask* Mask) {
  if (!Mask) {
    Fill(255);
    return;
  }
  Integer bits = Mask->GetBitsPerPixel();
  if (bits != 1 && bits != 8) return;
  Allocate(Mask->GetWidth(), Mask->GetHeight(), bits == 1 ? pxpk1Bit : pxpk8Gray);
  for (Integer y = 0; y < FHeight; ++y)
    std::memcpy(GetScanline(y), Mask->GetScanline(y), size_t(FRowLength));
  FFull = Mask->GetFull();
}

void TPxBitmap::CopyToTPxMask(TPxMask* Mask) {
  if (!Mask || (FPixelFormat != pxpk1Bit && FPixelFormat != pxpk8Gray)) return;
  Mask->Allocate(FWidth, FHeight, FPixelFormat == pxpk1Bit ? 1 : 8);
  for (Integer y = 0; y < FHeight && Mask->GetRowLength() > 0; ++y)
    std::memcpy(Mask->GetScanline(y), GetScanline(y), size_t(FRowLength));
  Mask->SetFull(FFull);
}

void TPxBitmap::AssignTPxDibbitmap(TPxDibbitmap* Dib) {
  if (!Dib) return;
  Integer bits = Dib->GetBitCount();
  if (bits != 1 && bits != 24) return;
  Allocate(Dib->GetWidth(), Dib->GetHeight(), bits == 1 ? pxpk1Bit : pxpk24RGB);
  for (Integer y = 0; y < FHeight; ++y)
    std::memcpy(GetScanline(y), Dib->GetScanline(y), size_t(FRowLength));
}

}  // namespace imaging
