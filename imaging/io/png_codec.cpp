#include "imaging/io/png_codec.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_quantizer.h"
#include "imaging/core/px_row_reducer.h"
#include "imaging/io/imaging_io_messages.h"
#include "imaging/io/internal/decode_budget.h"
#include "imaging/io/internal/writer_source.h"
#include "imaging/core/px_utils.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/memory.h"
#include "platform/rtl/plat_assert.h"
#include "platform/rtl/streams.h"

namespace imaging {
namespace {

// zlib inflates at most about 1032 to 1: a file whose rows would need more
// than that of the bytes left in the stream cannot hold them, and is refused
// before anything is allocated for it.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 1 << 16;
// libpng sizes some buffers from lengths in the file (a chunk is read whole
// before its checksum); no genuine image needs one block this large.
constexpr png_alloc_size_t kMaxLibraryBlock = png_alloc_size_t{64} << 20;

// What libpng's callbacks reach. Everything that must outlive a libpng call
// lives here rather than in locals: a libpng error leaves through longjmp,
// which runs no destructors.
struct TPngContext {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  TStream* Stream = nullptr;
  const TPxCodecProgress* Progress = nullptr;
  bool Writing = false;
  std::vector<Byte> Buffer;
};

// Runs Step, which calls libpng, and returns false when libpng reported an
// error. Step keeps no local with a destructor across a libpng call.
template <class TStep>
bool PngGuarded(TPngContext& Ctx, TStep& Step) {
  if (setjmp(png_jmpbuf(Ctx.Png)) != 0) return false;
  Step();
  return true;
}

void PngErrorHandler(png_structp Png, png_const_charp /*Message*/) {
  auto* Ctx = static_cast<TPngContext*>(png_get_error_ptr(Png));
  if (!Ctx->Writing) Ctx->Progress->Abort();
  png_longjmp(Png, 1);
}

void PngWarningHandler(png_structp /*Png*/, png_const_charp /*Message*/) {}

// A short read is an error to libpng; the stream's own exceptions stay on
// this side of the library.
void PngReadData(png_structp Png, png_bytep Data, size_t Length) {
  auto* Ctx = static_cast<TPngContext*>(png_get_io_ptr(Png));
  bool Short = Length > INT32_MAX;
  if (!Short) {
    try {
      Short = Ctx->Stream->Read(Data, static_cast<int32_t>(Length)) != static_cast<int32_t>(Length);
    } catch (...) {
      Short = true;
    }
  }
  if (Short) png_error(Png, "Read error");
}

void PngWriteData(png_structp Png, png_bytep Data, size_t Length) {
  auto* Ctx = static_cast<TPngContext*>(png_get_io_ptr(Png));
  bool Short = Length > INT32_MAX;
  if (!Short) {
    try {
      Short = Ctx->Stream->Write(Data, static_cast<int32_t>(Length)) != static_cast<int32_t>(Length);
    } catch (...) {
      Short = true;
    }
  }
  if (Short) Ctx->Progress->Abort();
}

void PngFlush(png_structp /*Png*/) {}

png_voidp PngMalloc(png_structp /*Png*/, png_alloc_size_t Size) {
  return Size > kMaxLibraryBlock ? nullptr : std::malloc(Size);
}

void PngFree(png_structp /*Png*/, png_voidp Block) { std::free(Block); }

struct TReadGuard {
  TPngContext& Ctx;
  ~TReadGuard() { png_destroy_read_struct(&Ctx.Png, Ctx.Info ? &Ctx.Info : nullptr, nullptr); }
};

struct TWriteGuard {
  TPngContext& Ctx;
  ~TWriteGuard() { png_destroy_write_struct(&Ctx.Png, Ctx.Info ? &Ctx.Info : nullptr); }
};

// What the file's header chunks say, copied out of libpng.
struct TPngHeader {
  png_uint_32 Width = 0, Height = 0;
  int Depth = 0, ColorType = 0, Interlace = 0;
  size_t FileRowBytes = 0;
  png_colorp Palette = nullptr;
  int PaletteCount = 0;
  bool HasTrns = false;
  png_color_16p Bkgd = nullptr;
  png_uint_32 XPpm = 0, YPpm = 0;
};

Integer PpmToDpi(png_uint_32 Ppm, Integer Screen) {
  const auto Dpi = static_cast<Integer>(std::nearbyint(Ppm / 100.0 * 2.54));
  return Dpi == 0 ? Screen : Dpi;
}

// In floating point, so a resolution read from another format as large as
// it can state cannot overflow; the file's fields hold at most 2^31 - 1.
png_uint_32 DpiToPpm(Integer Dpi) {
  const double Ppm = std::nearbyint(std::max(Dpi, 0) * 100.0 / 2.54);
  return static_cast<png_uint_32>(std::min(Ppm, double(INT32_MAX)));
}

// The bKGD colour as 8-bit components, read in the image's own depth.
bool BackgroundFromChunk(const TPngHeader& H, TPxRGBTriple& Out) {
  const png_color_16& B = *H.Bkgd;
  if (H.ColorType == PNG_COLOR_TYPE_PALETTE) {
    if (B.index >= H.PaletteCount) return false;
    const png_color& C = H.Palette[B.index];
    Out = TPxRGBTriple{C.blue, C.green, C.red};
    return true;
  }
  auto To8 = [&](png_uint_16 V) -> Byte {
    if (H.Depth == 16) return static_cast<Byte>(V >> 8);
    if (H.Depth == 8) return static_cast<Byte>(std::min<int>(V, 255));
    const int Max = (1 << H.Depth) - 1;
    return static_cast<Byte>(std::min<int>(V, Max) * 255 / Max);
  };
  if ((H.ColorType & PNG_COLOR_MASK_COLOR) == 0) {
    const Byte G = To8(B.gray);
    Out = TPxRGBTriple{G, G, G};
  } else {
    Out = TPxRGBTriple{To8(B.blue), To8(B.green), To8(B.red)};
  }
  return true;
}

bool IsBlackThenWhite(const TPngHeader& H) {
  if (H.PaletteCount != 2) return false;
  const png_color& A = H.Palette[0];
  const png_color& B = H.Palette[1];
  return A.red == 0 && A.green == 0 && A.blue == 0 && B.red == 255 && B.green == 255 &&
         B.blue == 255;
}

// libpng made over the stream (the guard destroys it) and the header
// chunks read; false, with the abort flag raised, when that fails.
bool StartReading(TPngContext& Ctx, TStream* Stream, TPxCodecProgress& Progress, TPngHeader& H) {
  Ctx.Stream = Stream;
  Ctx.Progress = &Progress;
  Ctx.Png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &Ctx, PngErrorHandler,
                                     PngWarningHandler, nullptr, PngMalloc, PngFree);
  if (Ctx.Png != nullptr) Ctx.Info = png_create_info_struct(Ctx.Png);
  if (Ctx.Png == nullptr || Ctx.Info == nullptr) {
    Progress.Abort();
    return false;
  }
  png_set_read_fn(Ctx.Png, &Ctx, PngReadData);
  auto ReadHeader = [&] {
    png_read_info(Ctx.Png, Ctx.Info);
    png_get_IHDR(Ctx.Png, Ctx.Info, &H.Width, &H.Height, &H.Depth, &H.ColorType, &H.Interlace,
                 nullptr, nullptr);
    H.FileRowBytes = png_get_rowbytes(Ctx.Png, Ctx.Info);
    if (png_get_PLTE(Ctx.Png, Ctx.Info, &H.Palette, &H.PaletteCount) == 0) {
      H.Palette = nullptr;
      H.PaletteCount = 0;
    }
    H.HasTrns = png_get_valid(Ctx.Png, Ctx.Info, PNG_INFO_tRNS) != 0;
    if (png_get_bKGD(Ctx.Png, Ctx.Info, &H.Bkgd) == 0) H.Bkgd = nullptr;
    H.XPpm = png_get_x_pixels_per_meter(Ctx.Png, Ctx.Info);
    H.YPpm = png_get_y_pixels_per_meter(Ctx.Png, Ctx.Info);
  };
  return PngGuarded(Ctx, ReadHeader);
}

// What the header tells the parameters.
void FillParams(const TPngHeader& H, TIOParamsVals* Params) {
  Params->Width = static_cast<Integer>(H.Width);
  Params->Height = static_cast<Integer>(H.Height);
  Params->BitsPerSample = H.Depth;
  switch (H.ColorType) {
    case PNG_COLOR_TYPE_RGB: Params->SamplesPerPixel = 3; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: Params->SamplesPerPixel = 2; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: Params->SamplesPerPixel = 4; break;
    default: Params->SamplesPerPixel = 1; break;
  }
  Params->DpiX = PpmToDpi(H.XPpm, ScreenDpiX);
  Params->DpiY = PpmToDpi(H.YPpm, ScreenDpiY);
  Params->PngInterlaced = H.Interlace != PNG_INTERLACE_NONE;
  Params->ColorMap.reset();
  Params->ColorMapCount = 0;
  if (H.ColorType == PNG_COLOR_TYPE_PALETTE && H.PaletteCount > 0) {
    Params->ColorMap = std::make_unique<TPxRGBTriple[]>(static_cast<size_t>(H.PaletteCount));
    for (int i = 0; i < H.PaletteCount; ++i)
      Params->ColorMap[i] = TPxRGBTriple{H.Palette[i].blue, H.Palette[i].green, H.Palette[i].red};
    Params->ColorMapCount = H.PaletteCount;
  }
}

// Counts a row read and reports it; false when the read is to stop.
bool RowDone(TPxCodecProgress& Progress) {
  ++Progress.RowCounter;
  Progress.DoRowProgress();
  return !Progress.Aborting();
}

// The rows the data left in the stream can hold at zlib's greatest
// expansion.
bool DataCanHoldRows(const TPngHeader& H, TStream* Stream) {
  const int64_t Left = Stream->GetSize() - Stream->GetPosition();
  const uint64_t Needed = uint64_t{H.Height} * (H.FileRowBytes + 1);
  return Needed <= static_cast<uint64_t>(std::max<int64_t>(Left, 0)) * kMaxInflateRatio + kInflateSlack;
}

}  // namespace

bool IsPNG(TStream* Stream) {
  Byte Signature[8] = {};
  const int32_t Got = Stream->Read(Signature, 8);
  if (Got > 0) Stream->Seek(-Got, soFromCurrent);
  return Got >= 4 && png_sig_cmp(Signature, 0, 4) == 0;
}

void ReadPNGStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool UseBackground,
                   std::unique_ptr<TPxMask>& Mask, bool ParamsOnly, TPxCodecProgress& Progress) {
  TPngContext Ctx;
  TReadGuard Guard{Ctx};
  TPngHeader H;
  if (!StartReading(Ctx, Stream, Progress, H)) return;

  // A black-then-white palette is what a 1-bit image means; any other
  // two-entry palette, and any image with transparency (a palette's alpha
  // or a grey or RGB colour key), is expanded to colours.
  const bool KeepBits = H.Depth == 1 && !H.HasTrns &&
                        (H.ColorType == PNG_COLOR_TYPE_GRAY ||
                         (H.ColorType == PNG_COLOR_TYPE_PALETTE && IsBlackThenWhite(H)));
  Integer Passes = 1;
  auto Transform = [&] {
    // Transparency is composed over the file's background colour, or the
    // one given, as the rows are read.
    if (UseBackground && H.Bkgd != nullptr) BackgroundFromChunk(H, Params->PngBackground);
    if ((H.ColorType == PNG_COLOR_TYPE_PALETTE && !KeepBits) ||
        (H.ColorType == PNG_COLOR_TYPE_GRAY && H.Depth < 8 && !KeepBits))
      png_set_expand(Ctx.Png);
    // A palette's alpha and a colour key alike become an alpha channel.
    if (H.HasTrns) png_set_tRNS_to_alpha(Ctx.Png);
    if (H.Depth == 16) png_set_strip_16(Ctx.Png);
    if (H.Depth < 8 && !KeepBits) png_set_packing(Ctx.Png);
    if ((H.ColorType & PNG_COLOR_MASK_COLOR) == 0 && !KeepBits) png_set_gray_to_rgb(Ctx.Png);
    if (!KeepBits) png_set_bgr(Ctx.Png);
    Passes = png_set_interlace_handling(Ctx.Png);
    png_read_update_info(Ctx.Png, Ctx.Info);
  };
  if (!PngGuarded(Ctx, Transform)) return;

  FillParams(H, Params);
  if (ParamsOnly) return;

  const auto Channels = static_cast<Integer>(png_get_channels(Ctx.Png, Ctx.Info));
  const size_t OutRowBytes = png_get_rowbytes(Ctx.Png, Ctx.Info);
  const uint64_t W = H.Width;
  const size_t Expected = KeepBits ? (W + 7) / 8 : W * static_cast<uint64_t>(Channels);
  if ((!KeepBits && Channels != 3 && Channels != 4) || OutRowBytes != Expected ||
      W > INT32_MAX || H.Height > INT32_MAX || !DataCanHoldRows(H, Stream)) {
    Progress.Abort();
    return;
  }
  const bool SplitAlpha = Channels == 4;
  // Interlaced passes fill in the rows they find, so an interlaced image
  // keeps all its rows between passes.
  const size_t BufferBytes = !SplitAlpha ? 0 : Passes > 1 ? OutRowBytes * H.Height : OutRowBytes;
  try {
    // The whole cost is taken before anything is allocated.
    plat::TDecodeBudget Budget;
    Budget.Take(static_cast<int64_t>(BufferBytes));
    if (!UseBackground) Budget.Take(internal::ImageBytes(Params->Width, Params->Height, 8));
    internal::AllocateFromBudget(Budget, Bitmap, Params->Width, Params->Height,
                                 KeepBits ? pxpk1Bit : pxpk24RGB);
    if (SplitAlpha) SetLength(Ctx.Buffer, static_cast<int64_t>(BufferBytes));
    if (!UseBackground) {
      if (!Mask) Mask = std::make_unique<TPxMask>();
      Mask->Allocate(Params->Width, Params->Height, 8);
      Mask->Fill(255);
      if (SplitAlpha) Mask->SetFull(false);
    }
  } catch (const Exception&) {
    Progress.Abort();
    return;
  }
  Progress.PerRow = 100.0 / (static_cast<double>(H.Height) * Passes);
  Progress.RowCounter = 0;

  TPxMask* Alpha = UseBackground ? nullptr : Mask.get();
  const TPxRGBTriple Back = Params->PngBackground;
  const Byte BackBytes[3] = {Back.Blue, Back.Green, Back.Red};
  auto ReadRows = [&] {
    for (Integer Pass = 0; Pass < Passes; ++Pass) {
      for (Integer y = 0; y < Params->Height; ++y) {
        if (SplitAlpha) {
          Byte* Buf = Ctx.Buffer.data() + (Passes > 1 ? OutRowBytes * static_cast<size_t>(y) : 0);
          png_read_row(Ctx.Png, Buf, nullptr);
          Byte* Row = Bitmap->GetScanline(y);
          Byte* MaskRow = Alpha != nullptr ? Alpha->GetScanline(y) : nullptr;
          for (Integer x = 0; x < Params->Width; ++x) {
            const Byte* Px = Buf + x * 4;
            if (UseBackground) {
              // Over the background, rounded as libpng composes.
              for (Integer c = 0; c < 3; ++c) {
                const Integer Sum = Px[c] * Px[3] + BackBytes[c] * (255 - Px[3]) + 128;
                Row[x * 3 + c] = Byte((Sum + (Sum >> 8)) >> 8);
              }
              continue;
            }
            Row[x * 3] = Px[0];
            Row[x * 3 + 1] = Px[1];
            Row[x * 3 + 2] = Px[2];
            if (MaskRow != nullptr) MaskRow[x] = Px[3];
          }
        } else {
          png_read_row(Ctx.Png, Bitmap->GetScanline(y), nullptr);
        }
        if (!RowDone(Progress)) return;
      }
    }
    png_read_end(Ctx.Png, nullptr);
  };
  PngGuarded(Ctx, ReadRows);
}

namespace {

// The reduced road past the header: every row, of every interlaced pass,
// as 8-bit blue, green, red (alpha left out) into the reducer.
void ReadReducedRows(TPngContext& Ctx, const TPngHeader& H, TPxBitmap* Bitmap,
                     TIOParamsVals* Params, TPxReduction By, TPxCodecProgress& Progress) {
  auto Transform = [&] {
    if (H.ColorType == PNG_COLOR_TYPE_PALETTE || (H.ColorType == PNG_COLOR_TYPE_GRAY && H.Depth < 8))
      png_set_expand(Ctx.Png);
    if (H.HasTrns) png_set_tRNS_to_alpha(Ctx.Png);
    png_set_strip_alpha(Ctx.Png);
    if (H.Depth == 16) png_set_strip_16(Ctx.Png);
    if (H.Depth < 8) png_set_packing(Ctx.Png);
    if ((H.ColorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(Ctx.Png);
    png_set_bgr(Ctx.Png);
    png_read_update_info(Ctx.Png, Ctx.Info);
  };
  if (!PngGuarded(Ctx, Transform)) return;
  FillParams(H, Params);
  const Integer W = Params->Width, Height = Params->Height;
  if (png_get_channels(Ctx.Png, Ctx.Info) != 3 ||
      png_get_rowbytes(Ctx.Png, Ctx.Info) != size_t(W) * 3 || !DataCanHoldRows(H, Ctx.Stream)) {
    Progress.Abort();
    return;
  }
  std::unique_ptr<TPxRowReducer> Reducer;
  try {
    plat::TDecodeBudget Budget;
    Budget.Take(TPxRowReducer::Cost(W, Height, By) + int64_t{W} * 3);
    Reducer = std::make_unique<TPxRowReducer>(W, Height, By);
    SetLength(Ctx.Buffer, int64_t{W} * 3);
  } catch (const Exception&) {
    Progress.Abort();
    return;
  }
  // Without the library's interlace handling each pass comes as rows of
  // its own pixels, every n-th of the picture's.
  const bool Interlaced = H.Interlace != PNG_INTERLACE_NONE;
  Integer Rows = 0;
  for (int Pass = 0; Pass < (Interlaced ? 7 : 1); ++Pass)
    if (!Interlaced || (PNG_PASS_COLS(H.Width, Pass) > 0 && PNG_PASS_ROWS(H.Height, Pass) > 0))
      Rows += Integer(Interlaced ? PNG_PASS_ROWS(H.Height, Pass) : H.Height);
  Progress.PerRow = 100.0 / Rows;
  Progress.RowCounter = 0;
  TPxRowReducer& Sums = *Reducer;
  auto ReadRows = [&] {
    for (int Pass = 0; Pass < (Interlaced ? 7 : 1); ++Pass) {
      const auto Columns = Integer(Interlaced ? PNG_PASS_COLS(H.Width, Pass) : H.Width);
      const auto PassRows = Integer(Interlaced ? PNG_PASS_ROWS(H.Height, Pass) : H.Height);
      if (Columns == 0 || PassRows == 0) continue;
      const auto X = Integer(Interlaced ? PNG_PASS_START_COL(Pass) : 0);
      const Integer Step = Interlaced ? 1 << PNG_PASS_COL_SHIFT(Pass) : 1;
      for (Integer r = 0; r < PassRows; ++r) {
        png_read_row(Ctx.Png, Ctx.Buffer.data(), nullptr);
        const auto y = Integer(Interlaced ? PNG_ROW_FROM_PASS_ROW(r, Pass) : r);
        Sums.Add(y, X, Step, Columns, reinterpret_cast<const TPxRGBTriple*>(Ctx.Buffer.data()));
        if (!RowDone(Progress)) return;
      }
    }
    png_read_end(Ctx.Png, nullptr);
  };
  PngGuarded(Ctx, ReadRows);
  // The rows read before a failure stay, as on the full road.
  try {
    Sums.Finish(Bitmap);
  } catch (const Exception&) {
    Progress.Abort();
  }
}

}  // namespace

void ReadPNGStreamReduced(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                          std::unique_ptr<TPxMask>& Mask, Integer BoxWidth, Integer BoxHeight,
                          TPxCodecProgress& Progress) {
  const int64_t Start = Stream->GetPosition();
  {
    TPngContext Ctx;
    TReadGuard Guard{Ctx};
    TPngHeader H;
    if (!StartReading(Ctx, Stream, Progress, H)) return;
    const TPxReduction By =
        H.Width > INT32_MAX || H.Height > INT32_MAX
            ? TPxReduction{}
            : TPxReduction::For(Integer(H.Width), Integer(H.Height), BoxWidth, BoxHeight);
    if (By.Reduces()) {
      ReadReducedRows(Ctx, H, Bitmap, Params, By, Progress);
      return;
    }
  }
  Stream->SetPosition(Start);
  ReadPNGStream(Stream, Bitmap, Params, false, Mask, false, Progress);
}

void WritePNGStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, TPxMask* Mask,
                    TPxCodecProgress& Progress) {
  TPngContext Ctx;
  Ctx.Stream = Stream;
  Ctx.Progress = &Progress;
  Ctx.Writing = true;
  Ctx.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &Ctx, PngErrorHandler, PngWarningHandler);
  if (Ctx.Png == nullptr) throw EInvalidGraphic(sPngCreateError);
  TWriteGuard Guard{Ctx};
  Ctx.Info = png_create_info_struct(Ctx.Png);
  if (Ctx.Info == nullptr) throw EInvalidGraphic(sPngCreateError);
  png_set_write_fn(Ctx.Png, &Ctx, PngWriteData, PngFlush);

  // The image as written: 1-bit when one bit is asked for, else 24-bit.
  std::unique_ptr<TPxBitmap> Copy;
  TPxBitmap* Source = Params->BitsPerSample == 1 ? AsOneBitSource(Bitmap, Copy)
                                                 : AsRGBSource(Bitmap, Copy);
  const Integer Width = Source->GetWidth();
  const Integer Height = Source->GetHeight();
  if (Mask != nullptr) {
    PLAT_ASSERT(Mask->GetBitsPerPixel() == 8 && Mask->GetWidth() == Width &&
                Mask->GetHeight() == Height);
  }
  const bool UseMask = Mask != nullptr && !Mask->GetFull();

  // A 1-bit image is always written as 1-bit grey, whatever the samples say.
  int ColorType = PNG_COLOR_TYPE_RGB;
  int Depth = 8;
  if (Source->GetPixelFormat() == pxpk1Bit) {
    ColorType = PNG_COLOR_TYPE_GRAY;
    Depth = 1;
  } else if (Params->SamplesPerPixel == 1) {
    ColorType = PNG_COLOR_TYPE_PALETTE;
  } else if (UseMask) {
    ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
  }

  std::unique_ptr<TPxQuantizer> Quantizer;
  png_color Palette[256] = {};
  Integer PaletteCount = 0;
  if (ColorType == PNG_COLOR_TYPE_PALETTE) {
    const Integer Bits = std::clamp(Params->BitsPerSample, 1, 8);
    const Integer NColors = std::min(1 << Bits, 255);
    TPxRGBTriple Colors[256] = {};
    Quantizer = std::make_unique<TPxQuantizer>(Source, Colors, NColors, -1, 0);
    const TPxRGBTriple& B = Params->PngBackground;
    Palette[0] = png_color{B.Red, B.Green, B.Blue};
    for (Integer i = 0; i < NColors; ++i)
      Palette[i + 1] = png_color{Colors[i].Red, Colors[i].Green, Colors[i].Blue};
    PaletteCount = std::min(NColors + 1, 256);
  }
  const Integer RowBytes =
      ColorType == PNG_COLOR_TYPE_PALETTE ? Width
      : ColorType == PNG_COLOR_TYPE_RGB_ALPHA ? Width * 4 : 0;
  Ctx.Buffer.assign(static_cast<size_t>(RowBytes), 0);

  auto Write = [&] {
    png_set_IHDR(Ctx.Png, Ctx.Info, static_cast<png_uint_32>(Width),
                 static_cast<png_uint_32>(Height), Depth, ColorType,
                 Params->PngInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (ColorType == PNG_COLOR_TYPE_PALETTE) {
      png_set_PLTE(Ctx.Png, Ctx.Info, Palette, PaletteCount);
      if (UseMask) {
        png_byte Alpha0 = 0;
        png_set_tRNS(Ctx.Png, Ctx.Info, &Alpha0, 1, nullptr);
      }
    }
    png_set_pHYs(Ctx.Png, Ctx.Info, DpiToPpm(Params->DpiX), DpiToPpm(Params->DpiY),
                 PNG_RESOLUTION_METER);
    switch (Params->PngFilter) {
      case 0: png_set_filter(Ctx.Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE); break;
      case 1: png_set_filter(Ctx.Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB); break;
      case 2: png_set_filter(Ctx.Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH); break;
      default: break;
    }
    // The background in the image's own depth: an index, or 8-bit values.
    png_color_16 Background{};
    if (ColorType == PNG_COLOR_TYPE_PALETTE) {
      Background.index = static_cast<png_byte>(Quantizer->ColorIndex(Params->PngBackground) + 1);
    } else if (Depth == 8) {
      Background.red = Params->PngBackground.Red;
      Background.green = Params->PngBackground.Green;
      Background.blue = Params->PngBackground.Blue;
    }
    png_set_bKGD(Ctx.Png, Ctx.Info, &Background);
    png_set_compression_level(Ctx.Png, Params->PngCompressionLevel);
    png_set_bgr(Ctx.Png);
    png_write_info(Ctx.Png, Ctx.Info);
    const Integer Passes = png_set_interlace_handling(Ctx.Png);
    Progress.PerRow = 100.0 / (static_cast<double>(Passes) * Height);
    Progress.RowCounter = 0;
    for (Integer Pass = 0; Pass < Passes; ++Pass) {
      for (Integer y = 0; y < Height; ++y) {
        Byte* Row = Source->GetScanline(y);
        Byte* Out = Row;
        if (ColorType == PNG_COLOR_TYPE_PALETTE) {
          const Byte* MaskRow = UseMask ? Mask->GetScanline(y) : nullptr;
          Out = Ctx.Buffer.data();
          for (Integer x = 0; x < Width; ++x) {
            const auto* Pixel = reinterpret_cast<const TPxRGBTriple*>(Row + x * 3);
            Out[x] = MaskRow != nullptr && MaskRow[x] != 255
                         ? 0
                         : static_cast<Byte>(Quantizer->ColorIndex(*Pixel) + 1);
          }
        } else if (ColorType == PNG_COLOR_TYPE_RGB_ALPHA) {
          const Byte* MaskRow = Mask->GetScanline(y);
          Out = Ctx.Buffer.data();
          for (Integer x = 0; x < Width; ++x) {
            Out[x * 4] = Row[x * 3];
            Out[x * 4 + 1] = Row[x * 3 + 1];
            Out[x * 4 + 2] = Row[x * 3 + 2];
            Out[x * 4 + 3] = MaskRow[x];
          }
        }
        png_write_rows(Ctx.Png, &Out, 1);
        ++Progress.RowCounter;
        Progress.DoRowProgress();
        if (Progress.Aborting()) return;
      }
    }
    png_write_end(Ctx.Png, nullptr);
  };
  if (!PngGuarded(Ctx, Write)) throw EInvalidGraphic(sPngCreateError);
}

}  // namespace imaging
