#include "imaging/io/bmp_codec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_color_ops.h"
#include "imaging/core/px_memory_mapped.h"
#include "imaging/core/px_quantizer.h"
#include "imaging/core/px_row_reducer.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/internal/codec_data.h"
#include "imaging/io/internal/decode_budget.h"
#include "imaging/io/internal/writer_images.h"
#include "imaging/io/io_params.h"
#include "platform/gdi/bmp_codec.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/memory.h"
#include "platform/rtl/streams.h"

namespace imaging {

using internal::TDataReader;

namespace {

constexpr Cardinal kBiRGB = 0, kBiRLE8 = 1, kBiRLE4 = 2, kBiBitFields = 3;

Integer PpmToDpi(int32_t Ppm, Integer Screen) {
  const auto Dpi = Integer(std::nearbyint(double(Ppm) / 100.0 * 2.54));
  return Dpi == 0 ? Screen : Dpi;
}

// The header's field holds any resolution read back, the largest a file
// can state included; beyond it (or below 0) it is clamped.
Cardinal DpiToPpm(Integer Dpi) {
  const double Ppm = std::nearbyint(Dpi / 2.54 * 100);
  return Cardinal(int32_t(std::clamp(Ppm, 0.0, double(INT32_MAX))));
}

// What the headers say, gathered before anything is changed.
struct TBmpHeader {
  Byte Version = 0;
  int64_t Width = 0;
  int64_t Height = 0;  // positive; TopDown tells the row order
  bool TopDown = false;
  Integer Bits = 0;
  Cardinal Compression = kBiRGB;
  Cardinal ImageSize = 0;
  Integer DpiX = 0, DpiY = 0;
  std::vector<TPxRGBTriple> Palette;
  Cardinal Masks[3] = {0x7C00, 0x03E0, 0x001F};
  Cardinal AlphaMask = 0;  // from headers of 56 bytes and more, with bit fields
};

// A channel of a bit-field pixel scaled to 8 bits; narrower channels are
// widened by repeating their bits, so their largest value is 255.
struct TChannel {
  Cardinal Mask = 0;
  Integer Shift = 0;
  Integer Width = 0;
  Byte Narrow[256] = {};  // the 8-bit value of each value of a channel below 8 bits
  explicit TChannel(Cardinal M) : Mask(M) {
    if (M == 0) return;
    while (((M >> Shift) & 1) == 0) ++Shift;
    Width = BitMaskWidth(M);
    if (Width < 8)
      for (Cardinal v = 0; v < (Cardinal(1) << Width); ++v)
        Narrow[v] = internal::WidenChannel(v, Width);
  }
  Byte Get(Cardinal V) const {
    if (Width == 0) return 0;
    const Cardinal c = (V & Mask) >> Shift;
    return Width >= 8 ? Byte(c >> (Width - 8)) : Narrow[c & 255];
  }
};

TPxRGBTriple PaletteColor(const std::vector<TPxRGBTriple>& Palette, Integer Index) {
  return Index < Integer(Palette.size()) ? Palette[size_t(Index)] : TPxRGBTriple{};
}

// The two colours of a 1-bit picture: its table's, black and white where
// the table stops short.
void OneBitColors(const TBmpHeader& H, TPxRGBTriple& Zero, TPxRGBTriple& One) {
  Zero = PaletteColor(H.Palette, 0);
  One = H.Palette.size() > 1 ? H.Palette[1] : MakeRGB(255, 255, 255);
}

// Whether a 1-bit picture is held as bits: black and white, either way
// round (white then black is turned over after reading).
bool HeldAsBits(const TBmpHeader& H) {
  TPxRGBTriple Zero, One;
  OneBitColors(H, Zero, One);
  return H.Bits == 1 &&
         (internal::IsBlackThenWhite(Zero, One) || internal::IsBlackThenWhite(One, Zero));
}

bool Supported(const TBmpHeader& H) {
  switch (H.Bits) {
    case 1:
    case 24: return H.Compression == kBiRGB;
    case 4: return H.Compression == kBiRGB || (H.Compression == kBiRLE4 && !H.TopDown);
    case 8: return H.Compression == kBiRGB || (H.Compression == kBiRLE8 && !H.TopDown);
    case 16:
    case 32: return H.Compression == kBiRGB || H.Compression == kBiBitFields;
    default: return false;
  }
}

// Reads the info header and colour table at the reader's position.
bool ReadInfoHeader(TDataReader& R, TBmpHeader& H) {
  const Cardinal HeaderSize = R.U32();
  if (R.Failed()) return false;
  if (HeaderSize == 12) {
    H.Version = 2;
    H.Width = R.U16();
    H.Height = R.U16();
    R.U16();
    H.Bits = R.U16();
    H.DpiX = ScreenDpiX;
    H.DpiY = ScreenDpiY;
    if (H.Bits <= 8) {
      H.Palette.resize(size_t(1) << H.Bits);
      for (auto& c : H.Palette) {
        c.Blue = R.U8();
        c.Green = R.U8();
        c.Red = R.U8();
      }
    }
    return !R.Failed();
  }
  if (HeaderSize < 16 || HeaderSize > R.Remaining() + 4) return false;
  Byte Buf[64] = {};
  const size_t Take = std::min<size_t>(HeaderSize, 64);
  internal::SetU32(Buf, HeaderSize);
  if (!R.Read(Buf + 4, Take - 4)) return false;
  R.Skip(HeaderSize - Take);
  auto U16 = [&](int o) { return Cardinal(Buf[o] | Buf[o + 1] << 8); };
  auto U32 = [&](int o) { return U16(o) | U16(o + 2) << 16; };
  H.Version = HeaderSize == 40 ? 1 : HeaderSize == 64 ? 3 : 0;
  H.Width = int32_t(U32(4));
  const auto Height = int32_t(U32(8));
  H.TopDown = Height < 0;
  H.Height = std::abs(int64_t(Height));
  H.Bits = Integer(U16(14));
  H.Compression = U32(16);
  H.ImageSize = U32(20);
  H.DpiX = PpmToDpi(int32_t(U32(24)), ScreenDpiX);
  H.DpiY = PpmToDpi(int32_t(U32(28)), ScreenDpiY);
  Cardinal Used = U32(32);
  if (Used > 256) Used = 0;
  if (Used == 0 && H.Bits >= 1 && H.Bits <= 8) Used = 1u << H.Bits;
  H.Palette.resize(Used);
  for (auto& c : H.Palette) {
    c.Blue = R.U8();
    c.Green = R.U8();
    c.Red = R.U8();
    R.U8();
  }
  if (H.Compression == kBiBitFields) {
    // Later headers hold their masks; the 40-byte one has them after the
    // colour table.
    if (HeaderSize >= 52) {
      for (int i = 0; i < 3; ++i) H.Masks[i] = U32(40 + 4 * i);
      if (HeaderSize >= 56 && (H.Bits == 16 || H.Bits == 32)) H.AlphaMask = U32(52);
    } else {
      for (auto& m : H.Masks) m = R.U32();
    }
  } else if (H.Bits == 32) {
    H.Masks[0] = 0xFF0000;
    H.Masks[1] = 0xFF00;
    H.Masks[2] = 0xFF;
  }
  return !R.Failed();
}

// Where decoded rows go: straight into the picture's rows, or through one
// row of 24-bit pixels into a reducer. Rows are asked for by their place
// from the top, each once, in any order; Done hands the row over.
class TBmpRows {
 public:
  TBmpRows(TPxBitmap* Bitmap, const TBmpHeader& H) : FBitmap(Bitmap), FWidth(Integer(H.Width)) {
    OneBitColors(H, FZero, FOne);
  }
  TBmpRows(TPxRowReducer* Reducer, const TBmpHeader& H)
      : FReducer(Reducer), FWidth(Integer(H.Width)) {
    SetLength(FRow, H.Width);
    OneBitColors(H, FZero, FOne);
  }
  bool Reduced() const { return FReducer != nullptr; }
  // The row's pixels, black until written; for a 1-bit picture read in
  // full, its packed bits.
  Byte* Row(Integer y) {
    if (FReducer == nullptr) return FBitmap->GetScanline(y);
    std::fill(FRow.begin(), FRow.end(), TPxRGBTriple{});
    return reinterpret_cast<Byte*>(FRow.data());
  }
  void Done(Integer y) {
    if (FReducer != nullptr) FReducer->AddRow(y, FRow.data());
  }
  // A row of packed bits (1-bit pictures): into a 1-bit picture as they
  // are, else as the table's two colours.
  void DoneBits(Integer y, const Byte* Bits) {
    if (FReducer != nullptr) {
      FReducer->AddBits(y, Bits, FZero, FOne);
    } else if (FBitmap->GetPixelFormat() == pxpk1Bit) {
      std::memcpy(FBitmap->GetScanline(y), Bits, size_t(FWidth + 7) / 8);
    } else {
      auto* Px = reinterpret_cast<TPxRGBTriple*>(FBitmap->GetScanline(y));
      for (Integer x = 0; x < FWidth; ++x) Px[x] = GetRowBit(Bits, x) ? FOne : FZero;
    }
  }

 private:
  TPxBitmap* FBitmap = nullptr;
  TPxRowReducer* FReducer = nullptr;
  Integer FWidth;
  std::vector<TPxRGBTriple> FRow;
  TPxRGBTriple FZero, FOne;
};

// Decodes run-length data into 24-bit rows; y counts file rows from the
// bottom. Runs are clipped at the row's end; decoding ends with the data,
// the end-of-bitmap code, a move above the top row or an abort.
template <class TReader>
void DecodeRLE(TReader& R, TBmpRows& Rows, const TBmpHeader& H, bool Four,
               TPxCodecProgress& Progress) {
  const Integer w = Integer(H.Width), h = Integer(H.Height);
  Integer x = 0, y = 0;
  TPxRGBTriple* Row = reinterpret_cast<TPxRGBTriple*>(Rows.Row(h - 1));
  auto Put = [&](Integer Index) {
    if (x < w) Row[x] = PaletteColor(H.Palette, Index);
    ++x;
  };
  auto MoveUp = [&](Integer Count) {
    Rows.Done(h - 1 - y);
    y += Count;
    if (y >= h) return false;
    Row = reinterpret_cast<TPxRGBTriple*>(Rows.Row(h - 1 - y));
    return true;
  };
  while (R.Remaining() >= 2) {
    const Byte n = R.U8(), c = R.U8();
    if (n > 0) {
      for (Integer i = 0; i < n && x < w; ++i) Put(Four ? (i & 1 ? c & 15 : c >> 4) : c);
      continue;
    }
    if (c == 0) {
      x = 0;
      if (!MoveUp(1)) return;
      Progress.DoProgress(Integer(std::trunc(y * Progress.PerRow)));
      if (Progress.Aborting()) break;
    } else if (c == 1) {
      break;
    } else if (c == 2) {
      if (R.Remaining() < 2) break;
      x += R.U8();
      const Byte Dy = R.U8();
      if (Dy > 0 && !MoveUp(Dy)) return;
    } else {
      const size_t Bytes = Four ? (c + 1u) / 2 : c;
      const Byte* P = R.Take(Bytes);
      if (P == nullptr) break;
      for (Integer i = 0; i < c; ++i) Put(Four ? (i & 1 ? P[i / 2] & 15 : P[i / 2] >> 4) : P[i]);
      if (Bytes & 1) R.Skip(1);
    }
  }
  Rows.Done(h - 1 - y);
}

// Alpha, when asked for, goes to the rows of Alpha.
template <class TReader>
void DecodeRows(TReader& R, TBmpRows& Rows, const TBmpHeader& H, TPxCodecProgress& Progress,
                TPxMask* Alpha) {
  const Integer w = Integer(H.Width), h = Integer(H.Height);
  const auto RowBytes = size_t(BitmapRowLength(w, H.Bits));
  const TChannel Red(H.Masks[0]), Green(H.Masks[1]), Blue(H.Masks[2]), Opacity(H.AlphaMask);
  for (Integer r = 0; r < h; ++r) {
    Progress.DoProgress(Integer(std::trunc(r * Progress.PerRow)));
    if (Progress.Aborting()) return;
    const Byte* Src = R.Take(RowBytes);
    if (Src == nullptr) return;  // the size was checked; kept as a guard
    const Integer y = H.TopDown ? r : h - 1 - r;
    if (H.Bits == 1) {
      Rows.DoneBits(y, Src);
      continue;
    }
    Byte* Dst = Rows.Row(y);
    auto* Px = reinterpret_cast<TPxRGBTriple*>(Dst);
    if (Alpha != nullptr) {
      Byte* A = Alpha->GetScanline(y);
      for (Integer x = 0; x < w; ++x)
        A[x] = Opacity.Get(H.Bits == 16 ? Cardinal(Src[2 * x] | Src[2 * x + 1] << 8)
                                        : internal::GetU32(Src + 4 * x));
    }
    switch (H.Bits) {
      case 4:
        for (Integer x = 0; x < w; ++x)
          Px[x] = PaletteColor(H.Palette, x & 1 ? Src[x / 2] & 15 : Src[x / 2] >> 4);
        break;
      case 8:
        for (Integer x = 0; x < w; ++x) Px[x] = PaletteColor(H.Palette, Src[x]);
        break;
      case 16:
        for (Integer x = 0; x < w; ++x) {
          const Cardinal v = Src[2 * x] | Src[2 * x + 1] << 8;
          Px[x] = TPxRGBTriple{Blue.Get(v), Green.Get(v), Red.Get(v)};
        }
        break;
      case 24: std::memcpy(Dst, Src, size_t(w) * 3); break;
      case 32:
        for (Integer x = 0; x < w; ++x) {
          const Byte* p = Src + 4 * x;
          const Cardinal v = p[0] | p[1] << 8 | p[2] << 16 | Cardinal(p[3]) << 24;
          Px[x] = TPxRGBTriple{Blue.Get(v), Green.Get(v), Red.Get(v)};
        }
        break;
      default: return;
    }
    Rows.Done(y);
  }
}

// Whether any pixel of the rows has alpha other than 0: files of writers
// that leave the byte unused hold 0 everywhere.
bool AlphaUsed(const Byte* Rows, const TBmpHeader& H) {
  const Integer w = Integer(H.Width), h = Integer(H.Height);
  const auto RowBytes = size_t(BitmapRowLength(w, H.Bits));
  for (Integer r = 0; r < h; ++r) {
    const Byte* Src = Rows + RowBytes * size_t(r);
    for (Integer x = 0; x < w; ++x) {
      const Cardinal v =
          H.Bits == 16 ? Cardinal(Src[2 * x] | Src[2 * x + 1] << 8) : internal::GetU32(Src + 4 * x);
      if ((v & H.AlphaMask) != 0) return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// Where the headers place the pixels, read from the file's first bytes
// (R), the whole file holding Total bytes from its start.
struct TBmpLayout {
  TBmpHeader H;
  bool Rle = false;
  int64_t PixelAt = 0;     // from the file's start
  int64_t DataLength = 0;  // of the run-length data
};

// False when the file is refused: no BMP, a kind not read, or sizes its
// bytes cannot hold.
bool ReadLayout(TDataReader& R, int64_t Total, int64_t Size, TBmpLayout& L) {
  if (R.U16() != 0x4D42) return false;
  const Cardinal FileSize = R.U32();
  R.U32();
  const Cardinal PixelOffset = R.U32();
  if (Size < 1 && FileSize != 0) Size = FileSize;
  TBmpHeader& H = L.H;
  if (!ReadInfoHeader(R, H) || !Supported(H) || H.Width < 1 || H.Height < 1 ||
      H.Width > INT32_MAX || H.Height > INT32_MAX)
    return false;
  L.PixelAt = PixelOffset != 0 ? int64_t(PixelOffset) : int64_t(R.GetPos());
  if (L.PixelAt > Total) return false;
  const int64_t Remaining = Total - L.PixelAt;
  // The run-length data: what the caller's size leaves, else the header's
  // image size (when that is 0 too, the rest of the stream), never more
  // than the stream holds.
  L.Rle = H.Compression == kBiRLE4 || H.Compression == kBiRLE8;
  L.DataLength = Size > 0 ? Size - L.PixelAt : H.ImageSize != 0 ? int64_t(H.ImageSize) : Remaining;
  L.DataLength = std::clamp<int64_t>(L.DataLength, 0, Remaining);
  // Divided, so that no product of the 31-bit sizes can overflow. An end
  // of line or of the picture leaves any number of pixels black, so
  // run-length data are held to what their bytes can describe past the
  // small-picture allowance, as the platform's reader holds them.
  const int64_t RowBytes = BitmapRowLength(H.Width, H.Bits);
  return L.Rle ? plat::DataCanDescribe(H.Width * H.Height, L.DataLength, plat::kBmpRlePixelsPerByte)
               : RowBytes <= Remaining / H.Height;
}

void FillParams(const TBmpLayout& L, TIOParamsVals* Params) {
  const TBmpHeader& H = L.H;
  Params->Width = Integer(H.Width);
  Params->Height = Integer(H.Height);
  Params->DpiX = H.DpiX;
  Params->DpiY = H.DpiY;
  Params->BmpVersion = H.Version;
  Params->BmpCompressed = L.Rle;
  switch (H.Bits) {
    case 16: Params->BitsPerSample = 5, Params->SamplesPerPixel = 3; break;
    case 24:
    case 32: Params->BitsPerSample = 8, Params->SamplesPerPixel = 3; break;
    default: Params->BitsPerSample = H.Bits, Params->SamplesPerPixel = 1; break;
  }
  Params->ColorMapCount = Integer(H.Palette.size());
  Params->ColorMap.reset();
  if (!H.Palette.empty()) {
    Params->ColorMap = std::make_unique<TPxRGBTriple[]>(H.Palette.size());
    std::copy(H.Palette.begin(), H.Palette.end(), Params->ColorMap.get());
  }
}

// The headers of any BMP lie in its first bytes; the reduced road reads the
// rest as it decodes.
constexpr int64_t kHeadBytes = int64_t{1} << 16;

// The reduced road: the pixels read from the stream row by row into a
// reducer; no alpha, and no picture of the full size. False when the
// picture fits the box and is to be read in full.
bool ReadReduced(TStream* Stream, TPxBitmap* Bitmap, int64_t Size, TPxCodecProgress& Progress,
                 TIOParamsVals* Params, Integer BoxWidth, Integer BoxHeight) {
  const int64_t Start = Stream->GetPosition();
  const int64_t Total = std::max<int64_t>(0, Stream->GetSize() - Start);
  TBmpLayout L;
  {
    const std::vector<Byte> Head = internal::ReadStreamData(Stream, std::min(Total, kHeadBytes));
    TDataReader R(Head);
    if (!ReadLayout(R, Total, Size, L)) {
      Stream->SetPosition(Start);
      Progress.Abort();
      return true;
    }
  }
  const TBmpHeader& H = L.H;
  const TPxReduction By =
      TPxReduction::For(Integer(H.Width), Integer(H.Height), BoxWidth, BoxHeight);
  if (!By.Reduces()) {
    Stream->SetPosition(Start);
    return false;
  }
  FillParams(L, Params);
  try {
    plat::TDecodeBudget Budget;
    Budget.Take(TPxRowReducer::Cost(Integer(H.Width), Integer(H.Height), By) +
                H.Width * int64_t(sizeof(TPxRGBTriple)) + BitmapRowLength(H.Width, H.Bits));
    TPxRowReducer Reducer(Integer(H.Width), Integer(H.Height), By);
    TBmpRows Rows(&Reducer, H);
    Progress.PerRow = 100.0 / double(H.Height);
    Stream->SetPosition(Start + L.PixelAt);
    if (L.Rle) {
      internal::TStreamDataReader Rl(Stream, L.DataLength);
      DecodeRLE(Rl, Rows, H, H.Compression == kBiRLE4, Progress);
    } else {
      internal::TStreamDataReader R(Stream, Total - L.PixelAt);
      DecodeRows(R, Rows, H, Progress, nullptr);
    }
    Reducer.Finish(Bitmap);
  } catch (const std::exception&) {
    Progress.Abort();
  }
  return true;
}

// The full road: the whole file in memory, the picture at its own size.
void ReadFull(TStream* Stream, TPxBitmap* Bitmap, int64_t Size, bool ParamsOnly,
              TPxCodecProgress& Progress, TIOParamsVals* Params, std::unique_ptr<TPxMask>* Mask) {
  const int64_t Start = Stream->GetPosition();
  const std::vector<Byte> Data = internal::ReadStreamData(Stream, -1);
  TDataReader R(Data);
  TBmpLayout L;
  if (!ReadLayout(R, int64_t(Data.size()), Size, L)) {
    if (Data.size() < 2 || Data[0] != 'B' || Data[1] != 'M') Stream->SetPosition(Start);
    Progress.Abort();
    return;
  }
  const TBmpHeader& H = L.H;
  const bool Rle = L.Rle;
  R.SetPos(size_t(L.PixelAt));
  FillParams(L, Params);
  if (ParamsOnly) return;

  const bool WithAlpha = Mask != nullptr && !Rle && H.AlphaMask != 0 &&
                         H.Compression == kBiBitFields && AlphaUsed(Data.data() + R.GetPos(), H);
  try {
    plat::TDecodeBudget Budget;
    if (WithAlpha) Budget.Take(internal::ImageBytes(Integer(H.Width), Integer(H.Height), 8));
    internal::AllocateFromBudget(Budget, Bitmap, Integer(H.Width), Integer(H.Height),
                                 HeldAsBits(H) ? pxpk1Bit : pxpk24RGB);
    if (WithAlpha) {
      if (!*Mask) *Mask = std::make_unique<TPxMask>();
      (*Mask)->Allocate(Integer(H.Width), Integer(H.Height), 8);
      (*Mask)->SetFull(false);
    }
    Progress.PerRow = 100.0 / double(H.Height);
    TBmpRows Rows(Bitmap, H);
    if (Rle) {
      // Pixels the codes never reach stay black.
      for (Integer y = 0; y < Integer(H.Height); ++y)
        std::memset(Bitmap->GetScanline(y), 0, size_t(Bitmap->GetRowLength()));
      TDataReader Rl(Data.data() + R.GetPos(), size_t(L.DataLength));
      DecodeRLE(Rl, Rows, H, H.Compression == kBiRLE4, Progress);
    } else {
      DecodeRows(R, Rows, H, Progress, WithAlpha ? Mask->get() : nullptr);
    }
    TPxRGBTriple Zero, One;
    OneBitColors(H, Zero, One);
    if (Bitmap->GetPixelFormat() == pxpk1Bit && internal::IsBlackThenWhite(One, Zero))
      InvertBitmap(Bitmap);
  } catch (const std::exception&) {
    Progress.Abort();
  }
}

}  // namespace

void ReadBMPStream(TStream* Stream, TPxBitmap* Bitmap, int64_t Size, bool ParamsOnly,
                   TPxCodecProgress& Progress, TIOParamsVals* Params,
                   std::unique_ptr<TPxMask>* Mask) {
  ReadFull(Stream, Bitmap, Size, ParamsOnly, Progress, Params, Mask);
}

void ReadBMPStreamReduced(TStream* Stream, TPxBitmap* Bitmap, int64_t Size,
                          TPxCodecProgress& Progress, TIOParamsVals* Params,
                          std::unique_ptr<TPxMask>* Mask, Integer BoxWidth, Integer BoxHeight) {
  if (!ReadReduced(Stream, Bitmap, Size, Progress, Params, BoxWidth, BoxHeight))
    ReadFull(Stream, Bitmap, Size, false, Progress, Params, Mask);
}

std::vector<Byte> EncodeBMPRLERow(const Byte* Indexes, Integer Count, Integer BitsPerPixel) {
  const bool Four = BitsPerPixel == 4;
  std::vector<Byte> Out;
  Out.reserve(size_t(Count) * 2 + 4);
  Integer Pos = 0, Lit = 0;
  auto Flush = [&] {
    while (Lit < Pos) {
      const Integer n = std::min(Pos - Lit, 255);
      const Byte* c = Indexes + Lit;
      if (n == 1) {
        Out.insert(Out.end(), {1, Byte(Four ? c[0] << 4 : c[0])});
      } else if (n == 2) {
        if (Four)
          Out.insert(Out.end(), {2, Byte(c[0] << 4 | c[1])});
        else
          Out.insert(Out.end(), {1, c[0], 1, c[1]});
      } else {
        Out.insert(Out.end(), {0, Byte(n)});
        if (Four) {
          for (Integer i = 0; i + 1 < n; i += 2) Out.push_back(Byte(c[i] << 4 | c[i + 1]));
          if (n & 1) Out.push_back(Byte(c[n - 1] << 4));
          if (((n + 1) / 2) & 1) Out.push_back(0);
        } else {
          Out.insert(Out.end(), c, c + n);
          if (n & 1) Out.push_back(0);
        }
      }
      Lit += n;
    }
  };
  while (Pos < Count) {
    if (Pos - Lit > 255) Flush();
    if (Pos + 1 < Count && Indexes[Pos + 1] == Indexes[Pos]) {
      Flush();
      Integer Run = 1;
      while (Pos + Run < Count && Run < 255 && Indexes[Pos + Run] == Indexes[Pos]) ++Run;
      const Byte c = Indexes[Pos];
      Out.insert(Out.end(), {Byte(Run), Byte(Four ? c << 4 | c : c)});
      Pos += Run;
      Lit = Pos;
    } else {
      ++Pos;
    }
  }
  Flush();
  Out.insert(Out.end(), {0, 0});
  return Out;
}

void WriteBMPStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                    TPxCodecProgress& Progress) {
  using internal::PutU16;
  using internal::PutU32;
  const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  if (w < 1 || h < 1) return;
  internal::TAbortRef Abort(Progress.AbortFlag);
  const Integer Bits = Params->BitsPerSample == 1   ? 1
                       : Params->BitsPerSample == 4 ? 4
                       : Params->SamplesPerPixel == 1 ? 8
                                                      : 24;
  // The 12-byte header holds 16-bit sizes only.
  Byte Version = Params->BmpVersion;
  if (Version == 2 && (w > 0xFFFF || h > 0xFFFF)) Version = 1;
  const bool Core = Version == 2;
  const bool Rle = !Core && Params->BmpCompressed && Bits <= 8 && Bits >= 4;

  const int64_t Start = Stream->GetPosition();
  std::vector<Byte> Head(14, 0);
  Head[0] = 'B';
  Head[1] = 'M';
  const Cardinal InfoSize = Core ? 12 : Version == 3 ? 64 : 40;
  std::vector<Byte> Info;
  PutU32(Info, InfoSize);
  if (Core) {
    PutU16(Info, Cardinal(w));
    PutU16(Info, Cardinal(h));
    PutU16(Info, 1);
    PutU16(Info, 0);
  } else {
    PutU32(Info, Cardinal(w));
    PutU32(Info, Cardinal(h));
    PutU16(Info, 1);
    PutU16(Info, 0);
    PutU32(Info, Rle ? (Bits == 4 ? kBiRLE4 : kBiRLE8) : kBiRGB);
    PutU32(Info, 0);
    PutU32(Info, DpiToPpm(Params->DpiX));
    PutU32(Info, DpiToPpm(Params->DpiY));
    PutU32(Info, Bits <= 8 ? 1u << Bits : 0);
    PutU32(Info, Bits <= 8 ? 1u << Bits : 1u << 24);
    Info.resize(InfoSize, 0);
  }
  StreamWriteChecked(Stream, Abort.Get(), Head.data(), Integer(Head.size()));
  StreamWriteChecked(Stream, Abort.Get(), Info.data(), Integer(Info.size()));

  internal::TWriterImage Source =
      Bits == 1 ? internal::OneBitImage(Bitmap) : internal::TrueColorImage(Bitmap);
  TPxBitmap* Image = Source.Image;
  std::unique_ptr<TPxQuantizer> Quantizer;
  std::vector<TPxRGBTriple> Palette;
  if (Bits <= 8) {
    Palette.resize(size_t(1) << Bits);
    if (Bits == 1) {
      Palette[0] = Source.Color0;
      Palette[1] = Source.Color1;
    } else {
      Quantizer = std::make_unique<TPxQuantizer>(Image, Palette.data(), 1 << Bits, -1, 0);
    }
    Params->ColorMapCount = Integer(Palette.size());
    Params->ColorMap = std::make_unique<TPxRGBTriple[]>(Palette.size());
    std::copy(Palette.begin(), Palette.end(), Params->ColorMap.get());
    std::vector<Byte> Table;
    for (const auto& c : Palette) {
      Table.insert(Table.end(), {c.Blue, c.Green, c.Red});
      if (!Core) Table.push_back(0);
    }
    StreamWriteChecked(Stream, Abort.Get(), Table.data(), Integer(Table.size()));
  }
  const int64_t PixelStart = Stream->GetPosition();
  Progress.PerRow = 100.0 / h;
  const auto RowBytes = size_t(BitmapRowLength(w, Bits));
  std::vector<Byte> Row(RowBytes);
  std::vector<Byte> Indexes(static_cast<size_t>(w));
  for (Integer r = 0; r < h; ++r) {
    Progress.DoProgress(Integer(std::trunc(r * Progress.PerRow)));
    if (Abort.IsSet()) return;
    const Byte* Src = Image->GetScanline(h - 1 - r);
    std::fill(Row.begin(), Row.end(), Byte(0));
    if (Bits == 1) {
      std::memcpy(Row.data(), Src, size_t(w + 7) / 8);
    } else if (Bits == 24) {
      std::memcpy(Row.data(), Src, size_t(w) * 3);
    } else {
      const auto* Px = reinterpret_cast<const TPxRGBTriple*>(Src);
      for (Integer x = 0; x < w; ++x) Indexes[size_t(x)] = Byte(Quantizer->ColorIndex(Px[x]));
      if (Rle) {
        const std::vector<Byte> Coded = EncodeBMPRLERow(Indexes.data(), w, Bits);
        StreamWriteChecked(Stream, Abort.Get(), Coded.data(), Integer(Coded.size()));
        continue;
      }
      for (Integer x = 0; x < w; ++x) {
        if (Bits == 8)
          Row[size_t(x)] = Indexes[size_t(x)];
        else
          Row[size_t(x / 2)] |= Byte(x & 1 ? Indexes[size_t(x)] : Indexes[size_t(x)] << 4);
      }
    }
    StreamWriteChecked(Stream, Abort.Get(), Row.data(), Integer(RowBytes));
  }
  if (Rle) {
    const Byte End[2] = {0, 1};
    StreamWriteChecked(Stream, Abort.Get(), End, 2);
  }
  if (Abort.IsSet()) return;
  const int64_t End = Stream->GetPosition();
  internal::SetU32(Head.data() + 2, Cardinal(End - Start));
  internal::SetU32(Head.data() + 10, Cardinal(PixelStart - Start));
  internal::SetU16(Info.data() + (Core ? 10 : 14), Cardinal(Bits));
  if (!Core) internal::SetU32(Info.data() + 20, Cardinal(End - PixelStart));
  Stream->SetPosition(Start);
  StreamWriteChecked(Stream, Abort.Get(), Head.data(), Integer(Head.size()));
  StreamWriteChecked(Stream, Abort.Get(), Info.data(), Integer(Info.size()));
  Stream->SetPosition(End);
}

}  // namespace imaging
