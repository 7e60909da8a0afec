#include "imaging/io/j2000_codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_row_reducer.h"
#include "imaging/io/internal/decode_budget.h"
#include "imaging/io/internal/writer_source.h"
#include "imaging/core/px_utils.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace imaging {
namespace {

constexpr OPJ_SIZE_T kStreamChunk = 1 << 16;
// A wavelet code stream of a flat image can be tiny; one that claims far
// more samples than its bytes could plausibly carry is refused before the
// library sizes its buffers from it. Small images always pass
// (DataCanDescribe's allowance).
constexpr int64_t kMaxSamplesPerByte = 1 << 14;
// Above this the scaling to 8 bits would not fit the arithmetic.
constexpr OPJ_UINT32 kMaxPrecision = 16;

// The stream as seen by the library: offsets count from where the image
// starts in it.
struct TJ2kStream {
  TStream* Stream;
  int64_t Start;
};

OPJ_SIZE_T J2kRead(void* Buffer, OPJ_SIZE_T Count, void* User) {
  auto* S = static_cast<TJ2kStream*>(User);
  try {
    const auto Got = S->Stream->Read(Buffer, static_cast<int32_t>(std::min<OPJ_SIZE_T>(Count, INT32_MAX)));
    return Got > 0 ? static_cast<OPJ_SIZE_T>(Got) : static_cast<OPJ_SIZE_T>(-1);
  } catch (...) {
    return static_cast<OPJ_SIZE_T>(-1);
  }
}

OPJ_SIZE_T J2kWrite(void* Buffer, OPJ_SIZE_T Count, void* User) {
  auto* S = static_cast<TJ2kStream*>(User);
  try {
    if (Count > INT32_MAX) return static_cast<OPJ_SIZE_T>(-1);
    const auto Done = S->Stream->Write(Buffer, static_cast<int32_t>(Count));
    return Done == static_cast<int32_t>(Count) ? Count : static_cast<OPJ_SIZE_T>(-1);
  } catch (...) {
    return static_cast<OPJ_SIZE_T>(-1);
  }
}

OPJ_OFF_T J2kSkip(OPJ_OFF_T Count, void* User) {
  auto* S = static_cast<TJ2kStream*>(User);
  try {
    const int64_t Before = S->Stream->GetPosition();
    if (Before + Count < S->Start) return -1;
    S->Stream->Seek(Count, soFromCurrent);
    return Count;
  } catch (...) {
    return -1;
  }
}

OPJ_BOOL J2kSeek(OPJ_OFF_T Position, void* User) {
  auto* S = static_cast<TJ2kStream*>(User);
  try {
    if (Position < 0) return OPJ_FALSE;
    return S->Stream->Seek(S->Start + Position, soFromBeginning) == S->Start + Position ? OPJ_TRUE
                                                                                        : OPJ_FALSE;
  } catch (...) {
    return OPJ_FALSE;
  }
}

void J2kQuiet(const char* /*Message*/, void* /*User*/) {}

struct TCodecDeleter {
  void operator()(opj_codec_t* C) const { opj_destroy_codec(C); }
};
struct TStreamDeleter {
  void operator()(opj_stream_t* S) const { opj_stream_destroy(S); }
};
struct TImageDeleter {
  void operator()(opj_image_t* I) const { opj_image_destroy(I); }
};
using TCodecPtr = std::unique_ptr<opj_codec_t, TCodecDeleter>;
using TStreamPtr = std::unique_ptr<opj_stream_t, TStreamDeleter>;
using TImagePtr = std::unique_ptr<opj_image_t, TImageDeleter>;

TStreamPtr MakeStream(TJ2kStream& S, bool Input) {
  TStreamPtr Out(opj_stream_create(kStreamChunk, Input ? OPJ_TRUE : OPJ_FALSE));
  if (!Out) return Out;
  opj_stream_set_user_data(Out.get(), &S, nullptr);
  if (Input) {
    opj_stream_set_read_function(Out.get(), J2kRead);
    const int64_t Left = std::max<int64_t>(S.Stream->GetSize() - S.Start, 0);
    opj_stream_set_user_data_length(Out.get(), static_cast<OPJ_UINT64>(Left));
  } else {
    opj_stream_set_write_function(Out.get(), J2kWrite);
  }
  opj_stream_set_skip_function(Out.get(), J2kSkip);
  opj_stream_set_seek_function(Out.get(), J2kSeek);
  return Out;
}

void Quiet(opj_codec_t* Codec) {
  opj_set_info_handler(Codec, J2kQuiet, nullptr);
  opj_set_warning_handler(Codec, J2kQuiet, nullptr);
  opj_set_error_handler(Codec, J2kQuiet, nullptr);
}

// The fixed YCbCr to RGB tables, worked out once in single precision.
struct TYCbCrTables {
  std::array<Integer, 256> CrToR, CbToB, CrToG, CbToG;
  TYCbCrTables() {
    const float Kr = 0.299F, Kg = 0.587F, Kb = 0.114F;
    const float R = 2 - 2 * Kr, B = 2 - 2 * Kb, Gr = Kr * (2 - 2 * Kr) / Kg, Gb = Kb * (2 - 2 * Kb) / Kg;
    for (Integer i = 0; i < 256; ++i) {
      const auto d = static_cast<float>(i - 128);
      CrToR[size_t(i)] = static_cast<Integer>(std::nearbyint(R * d));
      CbToB[size_t(i)] = static_cast<Integer>(std::nearbyint(B * d));
      CrToG[size_t(i)] = -static_cast<Integer>(std::nearbyint(Gr * d));
      CbToG[size_t(i)] = -static_cast<Integer>(std::nearbyint(Gb * d));
    }
  }
};

const TYCbCrTables& YCbCrTables() {
  static const TYCbCrTables Tables;
  return Tables;
}

bool HeaderAt(TStream* Stream, const Byte* Signature, int32_t Length) {
  Byte Buffer[12] = {};
  const int32_t Got = Stream->Read(Buffer, Length);
  if (Got > 0) Stream->Seek(-Got, soFromCurrent);
  return Got == Length && std::memcmp(Buffer, Signature, static_cast<size_t>(Length)) == 0;
}

Byte Clamp255(Integer V) { return static_cast<Byte>(std::clamp(V, 0, 255)); }

// A pixel's colour from the 8-bit samples of its components (Sample(c) of
// component c: grey, YCbCr or RGB), written blue, green, red at Px.
template <class TSample>
void PutColor(Byte* Px, Integer Channels, bool YCbCr, TSample&& Sample) {
  Integer R, G, B;
  if (Channels == 1) {
    R = G = B = Sample(0);
  } else if (YCbCr) {
    const TYCbCrTables& T = YCbCrTables();
    const Integer Luma = Sample(0), Cb = Sample(1), Cr = Sample(2);
    R = Luma + T.CrToR[size_t(Cr)];
    G = Luma + T.CbToG[size_t(Cb)] + T.CrToG[size_t(Cr)];
    B = Luma + T.CbToB[size_t(Cb)];
  } else {
    R = Sample(0);
    G = Sample(1);
    B = Sample(2);
  }
  Px[0] = Clamp255(B);
  Px[1] = Clamp255(G);
  Px[2] = Clamp255(R);
}

// Every tile of a code stream has a tile-part of its own, at least a start
// of tile (12 bytes) and a start of data (2 bytes): a stream claiming more
// tiles than its bytes could hold is refused before the library makes a
// record for each, past an allowance for damaged small files.
constexpr int64_t kMinTileBytes = 14;
constexpr int64_t kTileAllowance = 256;

// The big-endian number of Count bytes at the stream's position, read on.
bool ReadBigEndian(TStream* Stream, int32_t Count, uint64_t& Value) {
  Byte B[8] = {};
  if (Count > 8 || Stream->Read(B, Count) != Count) return false;
  Value = 0;
  for (int32_t i = 0; i < Count; ++i) Value = Value << 8 | B[i];
  return true;
}

// The image and tile sizes of the code stream's size marker, read from
// the stream (a JP2 file's code stream box is found first) before the
// library sees them; the stream is left where it was. Bytes is what the
// code stream holds.
struct TJ2kSize {
  uint64_t Width = 0, Height = 0, Tiles = 0, Components = 0;
  int64_t Bytes = 0;
};

bool ReadJ2kSize(TStream* Stream, bool Jp2, TJ2kSize& Size) {
  const int64_t Start = Stream->GetPosition();
  const int64_t End = Stream->GetSize();
  bool Found = !Jp2;
  int64_t CodeEnd = End;
  while (!Found) {
    const int64_t Box = Stream->GetPosition();
    uint64_t Length = 0, Type = 0;
    if (!ReadBigEndian(Stream, 4, Length) || !ReadBigEndian(Stream, 4, Type)) break;
    int64_t Header = 8;
    if (Length == 1) {
      if (!ReadBigEndian(Stream, 8, Length)) break;
      Header = 16;
    }
    const int64_t BoxEnd = Length == 0 ? End : Box + int64_t(std::min<uint64_t>(Length, uint64_t(End - Box)));
    if (Type == 0x6A703263) {  // "jp2c"
      Found = true;
      CodeEnd = BoxEnd;
      break;
    }
    if (Length != 0 && int64_t(Length) < Header) break;
    if (Length == 0 || BoxEnd >= End) break;
    Stream->SetPosition(BoxEnd);
  }
  bool Ok = false;
  uint64_t Markers = 0, Skip = 0, Xsiz = 0, Ysiz = 0, XOsiz = 0, YOsiz = 0, XTsiz = 0, YTsiz = 0,
           XTOsiz = 0, YTOsiz = 0, Csiz = 0;
  const int64_t CodeStart = Stream->GetPosition();
  if (Found && ReadBigEndian(Stream, 4, Markers) && Markers == 0xFF4FFF51 &&
      ReadBigEndian(Stream, 4, Skip) && ReadBigEndian(Stream, 4, Xsiz) &&
      ReadBigEndian(Stream, 4, Ysiz) && ReadBigEndian(Stream, 4, XOsiz) &&
      ReadBigEndian(Stream, 4, YOsiz) && ReadBigEndian(Stream, 4, XTsiz) &&
      ReadBigEndian(Stream, 4, YTsiz) && ReadBigEndian(Stream, 4, XTOsiz) &&
      ReadBigEndian(Stream, 4, YTOsiz) && ReadBigEndian(Stream, 2, Csiz) && XTsiz > 0 &&
      YTsiz > 0 && Xsiz > XOsiz && Ysiz > YOsiz && XTOsiz <= XOsiz && YTOsiz <= YOsiz) {
    Size.Width = Xsiz - XOsiz;
    Size.Height = Ysiz - YOsiz;
    const uint64_t Across = (Xsiz - XTOsiz + XTsiz - 1) / XTsiz;
    const uint64_t Down = (Ysiz - YTOsiz + YTsiz - 1) / YTsiz;
    Size.Tiles = Across > UINT64_MAX / Down ? UINT64_MAX : Across * Down;
    Size.Components = Csiz;
    Size.Bytes = std::max<int64_t>(CodeEnd - CodeStart, 0);
    Ok = true;
  }
  Stream->SetPosition(Start);
  return Ok;
}

}  // namespace

bool IsJP2(TStream* Stream) {
  static const Byte Box[12] = {0, 0, 0, 12, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  return HeaderAt(Stream, Box, 12);
}

bool IsJ2K(TStream* Stream) {
  static const Byte Markers[4] = {0xFF, 0x4F, 0xFF, 0x51};
  return HeaderAt(Stream, Markers, 4);
}

namespace {

// Fills the 24-bit Bitmap of the first component's size from a picture the
// library decoded at a lower resolution: each component is sampled where
// the pixel falls in it, so subsampled ones line up. No alpha.
void ReducedPixels(const opj_image_t& Image, bool YCbCr, Integer Channels, TPxBitmap* Bitmap,
                   TPxCodecProgress& Progress) {
  const opj_image_comp_t& First = Image.comps[0];
  const auto W = Integer(First.w), H = Integer(First.h);
  Bitmap->Allocate(W, H, pxpk24RGB);
  const auto Sample = [&](Integer c, Integer x, Integer y) -> Integer {
    const opj_image_comp_t& C = Image.comps[c];
    const int64_t i = int64_t{x} * C.w / W, j = int64_t{y} * C.h / H;
    int64_t V = C.data[j * int64_t(C.w) + i];
    if (C.sgnd != 0) V += int64_t{1} << (C.prec - 1);
    const int64_t Max = (int64_t{1} << C.prec) - 1;
    return static_cast<Integer>(std::clamp<int64_t>(V * 255 / Max, 0, 255));
  };
  Progress.PerRow = 100.0 / H;
  for (Integer y = 0; y < H; ++y) {
    Byte* Row = Bitmap->GetScanline(y);
    for (Integer x = 0; x < W; ++x)
      PutColor(Row + x * 3, Channels, YCbCr, [&](Integer c) { return Sample(c, x, y); });
    Progress.DoProgress(static_cast<Integer>(std::trunc(y * Progress.PerRow)));
    if (Progress.Aborting()) break;
  }
}

// Both roads: the picture in full, or decoded by the library at the lowest
// resolution still at least the box's fit (BoxWidth > 0).
void ReadJ2000(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool ParamsOnly,
               TPxCodecProgress& Progress, std::unique_ptr<TPxMask>* Mask, Integer BoxWidth,
               Integer BoxHeight) {
  const bool Jp2 = IsJP2(Stream);
  if (!Jp2 && !IsJ2K(Stream)) {
    Progress.Abort();
    return;
  }
  // The sizes the library would allocate by are checked against the data
  // first: its records of tiles come before any of the checks below.
  TJ2kSize Declared;
  if (!ReadJ2kSize(Stream, Jp2, Declared) ||
      Declared.Tiles > uint64_t(kTileAllowance + Declared.Bytes / kMinTileBytes) ||
      Declared.Components == 0 ||
      !plat::DataCanDescribe(int64_t(std::min<uint64_t>(Declared.Width * Declared.Height, INT64_MAX)),
                             Declared.Bytes,
                             std::max<int64_t>(kMaxSamplesPerByte / int64_t(Declared.Components), 1))) {
    Progress.Abort();
    return;
  }
  TJ2kStream S{Stream, Stream->GetPosition()};
  TStreamPtr Input = MakeStream(S, true);
  TCodecPtr Codec(opj_create_decompress(Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!Input || !Codec) {
    Progress.Abort();
    return;
  }
  Quiet(Codec.get());
  opj_dparameters_t Parameters;
  opj_set_default_decoder_parameters(&Parameters);
  opj_image_t* Raw = nullptr;
  if (!opj_setup_decoder(Codec.get(), &Parameters) ||
      !opj_read_header(Input.get(), Codec.get(), &Raw)) {
    opj_image_destroy(Raw);
    Progress.Abort();
    return;
  }
  TImagePtr Image(Raw);
  const int64_t W = int64_t(Image->x1) - Image->x0;
  const int64_t H = int64_t(Image->y1) - Image->y0;
  const int64_t Left = std::max<int64_t>(Stream->GetSize() - S.Start, 0);
  const int64_t Components = std::max<int64_t>(Image->numcomps, 1);
  if (W <= 0 || H <= 0 || W > INT32_MAX || H > INT32_MAX ||
      !plat::DataCanDescribe(W * H, Left, std::max<int64_t>(kMaxSamplesPerByte / Components, 1))) {
    Progress.Abort();
    return;
  }
  // For a box the library decodes fewer resolution levels, each halving
  // the sides, as many as the picture has and the box allows.
  Integer Levels = 0;
  if (BoxWidth > 0 && !ParamsOnly && W <= INT32_MAX && H <= INT32_MAX) {
    // Levels halve both sides: as many as the smaller factor allows.
    const TPxReduction By = TPxReduction::For(Integer(W), Integer(H), BoxWidth, BoxHeight);
    while (Levels < 30 && (Integer{2} << Levels) <= std::min(By.X, By.Y)) ++Levels;
    while (Levels > 0 && !opj_set_decoded_resolution_factor(Codec.get(), OPJ_UINT32(Levels)))
      --Levels;
  }
  const int64_t Wd = (W + (int64_t{1} << Levels) - 1) >> Levels;
  const int64_t Hd = (H + (int64_t{1} << Levels) - 1) >> Levels;
  // The library decodes every component into 32-bit samples; that, then the
  // bitmap, come out of the picture's budget before any is allocated.
  plat::TDecodeBudget Budget;
  try {
    Budget.Take(Wd * Hd > INT64_MAX / 4 / Components ? INT64_MAX : Wd * Hd * Components * 4);
  } catch (const Exception&) {
    Progress.Abort();
    return;
  }
  // The library tells the colour space of a JP2 file only once it has
  // decoded it, so parameters-only reads decode too.
  if (!opj_decode(Codec.get(), Input.get(), Image.get()) ||
      !opj_end_decompress(Codec.get(), Input.get())) {
    Progress.Abort();
    return;
  }

  // The colour space decides the components used.
  const OPJ_UINT32 Count = Image->numcomps;
  bool YCbCr = false;
  Integer Channels = 0;
  switch (Image->color_space) {
    case OPJ_CLRSPC_SYCC: YCbCr = true; Channels = 3; break;
    case OPJ_CLRSPC_SRGB: Channels = 3; break;
    case OPJ_CLRSPC_GRAY: Channels = 1; break;
    case OPJ_CLRSPC_UNSPECIFIED:
      Channels = Count >= 3 ? 3 : Count == 1 ? 1 : 0;
      break;
    default: break;
  }
  bool Usable = Channels != 0 && Count >= static_cast<OPJ_UINT32>(Channels);
  for (Integer c = 0; Usable && c < Channels; ++c) {
    const opj_image_comp_t& C = Image->comps[c];
    Usable = C.prec >= 1 && C.prec <= kMaxPrecision && C.dx >= 1 && C.dy >= 1 && C.data != nullptr;
  }
  if (!Usable) {
    Progress.Abort();
    return;
  }
  Params->BitsPerSample = static_cast<Integer>(Image->comps[0].prec);
  Params->SamplesPerPixel = Channels;
  Params->DpiX = ScreenDpiX;
  Params->DpiY = ScreenDpiY;
  Params->ColorMap.reset();
  Params->ColorMapCount = 0;
  Params->Width = static_cast<Integer>(W);
  Params->Height = static_cast<Integer>(H);
  if (ParamsOnly) return;
  if (Levels > 0) {
    try {
      Budget.Take(internal::ImageBytes(Integer(Image->comps[0].w), Integer(Image->comps[0].h), 24));
      ReducedPixels(*Image, YCbCr, Channels, Bitmap, Progress);
    } catch (const Exception&) {
      Progress.Abort();
    }
    return;
  }

  const bool OneBit = Params->BitsPerSample == 1 && Channels == 1;
  // The alpha: the component after the colour ones, when it is the fourth
  // or the file says it is alpha.
  const auto AlphaAt = static_cast<Integer>(Channels);
  bool WithAlpha = Mask != nullptr && !OneBit && Count > static_cast<OPJ_UINT32>(Channels) &&
                   (Channels == 3 || Image->comps[AlphaAt].alpha != 0);
  if (WithAlpha) {
    const opj_image_comp_t& C = Image->comps[AlphaAt];
    WithAlpha = C.prec >= 1 && C.prec <= kMaxPrecision && C.dx >= 1 && C.dy >= 1 && C.data != nullptr;
  }
  try {
    if (WithAlpha) Budget.Take(internal::ImageBytes(Params->Width, Params->Height, 8));
    internal::AllocateFromBudget(Budget, Bitmap, Params->Width, Params->Height,
                                 OneBit ? pxpk1Bit : pxpk24RGB);
    if (WithAlpha) {
      if (!*Mask) *Mask = std::make_unique<TPxMask>();
      (*Mask)->Allocate(Params->Width, Params->Height, 8);
      (*Mask)->SetFull(false);
    }
  } catch (const Exception&) {
    Progress.Abort();
    return;
  }
  Progress.PerRow = 100.0 / static_cast<double>(H);
  // A sample scaled by its precision to 8 bits; signed samples are moved up
  // by half their range first. Outside its component a sample reads 0.
  auto Sample = [&](Integer c, int64_t X, int64_t Y) -> Integer {
    const opj_image_comp_t& C = Image->comps[c];
    const int64_t Left0 = int64_t(C.x0) * C.dx, Top0 = int64_t(C.y0) * C.dy;
    if (X < Left0 || Y < Top0) return 0;
    const int64_t i = (X - Left0) / C.dx, j = (Y - Top0) / C.dy;
    if (i >= C.w || j >= C.h) return 0;
    int64_t V = C.data[j * int64_t(C.w) + i];
    if (C.sgnd != 0) V += int64_t{1} << (C.prec - 1);
    // Trunc(V / Max x 255), worked out exactly.
    const int64_t Max = (int64_t{1} << C.prec) - 1;
    return static_cast<Integer>(std::clamp<int64_t>(V * 255 / Max, 0, 255));
  };
  for (Integer y = 0; y < Params->Height; ++y) {
    const int64_t Y = int64_t(Image->y0) + y;
    Byte* Row = Bitmap->GetScanline(y);
    if (OneBit) std::memset(Row, 0, static_cast<size_t>(Bitmap->GetRowLength()));
    for (Integer x = 0; x < Params->Width; ++x) {
      const int64_t X = int64_t(Image->x0) + x;
      if (OneBit) {
        if (Sample(0, X, Y) != 0) Row[x >> 3] = static_cast<Byte>(Row[x >> 3] | (0x80 >> (x & 7)));
        continue;
      }
      PutColor(Row + x * 3, Channels, YCbCr, [&](Integer c) { return Sample(c, X, Y); });
      if (WithAlpha) (*Mask)->GetScanline(y)[x] = Byte(Sample(AlphaAt, X, Y));
    }
    Progress.DoProgress(static_cast<Integer>(std::trunc(y * Progress.PerRow)));
    if (Progress.Aborting()) break;
  }
}

}  // namespace

void ReadJ2000Stream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool ParamsOnly,
                     TPxCodecProgress& Progress, std::unique_ptr<TPxMask>* Mask) {
  ReadJ2000(Stream, Bitmap, Params, ParamsOnly, Progress, Mask, 0, 0);
}

void ReadJ2000StreamReduced(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                            std::unique_ptr<TPxMask>* Mask, Integer BoxWidth, Integer BoxHeight,
                            TPxCodecProgress& Progress) {
  ReadJ2000(Stream, Bitmap, Params, false, Progress, Mask, BoxWidth, BoxHeight);
}

void WriteJ2000Stream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, Integer Format,
                      TPxCodecProgress& Progress) {
  std::unique_ptr<TPxBitmap> Copy;
  const bool OneBit = Bitmap->GetPixelFormat() == pxpk1Bit;
  TPxBitmap* Source = OneBit ? Bitmap : AsRGBSource(Bitmap, Copy);
  if (OneBit) {
    Params->BitsPerSample = 1;
    Params->J2kColorSpace = 0;
  }
  // No image is made for another colour space or a precision the samples
  // cannot take: the encoder is never called without one.
  const Integer Precision = Params->BitsPerSample;
  if (Params->J2kColorSpace > 2 || Precision < 1 || Precision > static_cast<Integer>(kMaxPrecision) ||
      (Format != 0 && Format != 1) || Source->GetWidth() <= 0 || Source->GetHeight() <= 0) {
    Progress.Abort();
    return;
  }
  const Integer W = Source->GetWidth();
  const Integer H = Source->GetHeight();
  const bool Rgb = Params->J2kColorSpace != 0;
  const Integer Components = Rgb ? 3 : 1;
  opj_image_cmptparm_t Parts[3];
  std::memset(Parts, 0, sizeof Parts);
  for (auto& P : Parts) {
    P.dx = 1;
    P.dy = 1;
    P.w = static_cast<OPJ_UINT32>(W);
    P.h = static_cast<OPJ_UINT32>(H);
    P.prec = static_cast<OPJ_UINT32>(Precision);
    P.sgnd = 0;
  }
  TImagePtr Image(opj_image_create(static_cast<OPJ_UINT32>(Components), Parts,
                                   Rgb ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY));
  if (!Image) {
    Progress.Abort();
    return;
  }
  Image->x0 = 0;
  Image->y0 = 0;
  Image->x1 = static_cast<OPJ_UINT32>(W);
  Image->y1 = static_cast<OPJ_UINT32>(H);
  const int64_t MaxVal = (int64_t{1} << Precision) - 1;
  auto Scale = [&](Integer V) { return static_cast<OPJ_INT32>(V * MaxVal / 255); };
  Progress.PerRow = 100.0 / H;
  Progress.RowCounter = 0;
  for (Integer y = 0; y < H; ++y) {
    const Byte* Row = Source->GetScanline(y);
    const size_t At = size_t(y) * size_t(W);
    for (Integer x = 0; x < W; ++x) {
      if (OneBit) {
        Image->comps[0].data[At + size_t(x)] = (Row[x >> 3] >> (7 - (x & 7))) & 1;
        continue;
      }
      const Byte B = Row[x * 3], G = Row[x * 3 + 1], R = Row[x * 3 + 2];
      if (Rgb) {
        Image->comps[0].data[At + size_t(x)] = Scale(R);
        Image->comps[1].data[At + size_t(x)] = Scale(G);
        Image->comps[2].data[At + size_t(x)] = Scale(B);
      } else {
        Image->comps[0].data[At + size_t(x)] = Scale((21 * R + 71 * G + 8 * B) / 100);
      }
    }
    Progress.DoProgress(static_cast<Integer>(std::trunc(y * Progress.PerRow)));
    if (Progress.Aborting()) break;
  }

  opj_cparameters_t Parameters;
  opj_set_default_encoder_parameters(&Parameters);
  Parameters.tcp_numlayers = 1;
  Parameters.cp_disto_alloc = 1;
  if (Params->J2kRate >= 1 || Params->J2kRate <= 0) {
    Parameters.irreversible = 0;  // lossless
    Parameters.tcp_rates[0] = 0;
  } else {
    Parameters.irreversible = 1;
    Parameters.tcp_rates[0] = static_cast<float>(1 / Params->J2kRate);
  }
  if (Params->J2kProgression == 0) Parameters.prog_order = OPJ_LRCP;
  if (Params->J2kProgression == 1) Parameters.prog_order = OPJ_RLCP;
  Parameters.tcp_mct = Components == 3 ? 1 : 0;
  // Each resolution halves the image; the smallest must keep a pixel.
  Integer Levels = 1;
  while (Levels < 6 && (std::min(W, H) >> Levels) > 0) ++Levels;
  Parameters.numresolution = Levels;

  TJ2kStream S{Stream, Stream->GetPosition()};
  TStreamPtr Output = MakeStream(S, false);
  TCodecPtr Codec(opj_create_compress(Format == 0 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!Output || !Codec) {
    Progress.Abort();
    return;
  }
  Quiet(Codec.get());
  if (!opj_setup_encoder(Codec.get(), &Parameters, Image.get()) ||
      !opj_start_compress(Codec.get(), Image.get(), Output.get()) ||
      !opj_encode(Codec.get(), Output.get()) || !opj_end_compress(Codec.get(), Output.get()))
    Progress.Abort();
}

}  // namespace imaging
