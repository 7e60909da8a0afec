/*
 * Reads and writes Targa images. IsTGA checks the 18-byte header and puts the stream back where it
 * was. ReadTGAStream buffers the stream and parses the header, the ID, the colour map and the
 * optional footer and extension area into Params. It then decodes rows through TPacketReader into
 * a 1-bit or 24-bit bitmap, plus an 8-bit mask when there is alpha. WriteTGAStream writes the
 * header, the ID, an optional palette and the rows, using EncodeTGARLERow for compressed 8-bit and
 * 24-bit rows. It ends with an extension area and a footer that points back to that area.
 */
#include "imaging/io/tga_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_memory_mapped.h"
#include "imaging/core/px_quantizer.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/internal/codec_data.h"
#include "imaging/io/internal/decode_budget.h"
#include "imaging/io/internal/writer_images.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/streams.h"

namespace imaging {

namespace {

constexpr Integer kHeaderSize = 18;
// The footer is two 32-bit offsets followed by the 18-byte signature with its zero byte.
constexpr Integer kFooterSize = 26;
constexpr Integer kExtensionSize = 495;
constexpr char kSignature[] = "TRUEVISION-XFILE.";
// An ID of up to 254 characters plus the writer's zero byte fits the header's one-byte length.
constexpr Integer kMaxImageId = 254;
// The writer copies at most 40 characters into a name field, so a zero byte always ends the field.
constexpr Integer kNameField = 41;

// Types 1 to 3 are uncompressed colour-mapped, true-colour and grey images; types 9 to 11 are
// their run-length encoded forms.
bool KnownType(Byte Type) { return (Type >= 1 && Type <= 3) || (Type >= 9 && Type <= 11); }
bool KnownDepth(Byte Depth) {
  return Depth == 1 || Depth == 4 || Depth == 8 || Depth == 16 || Depth == 24 || Depth == 32;
}

// Stops at the first zero byte; a field with no zero is taken whole.
std::string Field(const Byte* P, Integer Length) {
  Integer n = 0;
  while (n < Length && P[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(P), size_t(n));
}

// Packets may run across row ends; the decoder keeps what is left of one.
class TPacketReader {
 public:
  TPacketReader(internal::TDataReader& R, Integer Unit, bool Encoded)
      : FR(R), FUnit(Unit), FEncoded(Encoded) {}
  // Fills Count units; false when the data end first (the rest is 0).
  bool Row(Byte* Dest, Integer Count) {
    const auto Unit = size_t(FUnit);
    // An uncompressed row is read in one call; a short read zeroes the whole row.
    if (!FEncoded) return FR.Read(Dest, size_t(Count) * Unit) || Fail(Dest, 0, Count);
    for (Integer i = 0; i < Count;) {
      // A packet header starts a new packet. The low seven bits plus one give its length (1 to
      // 128), and the high bit marks a run. For example, 0x83 is four copies of the one unit that
      // follows, and 0x02 is three literal units.
      if (FLeft == 0) {
        const Byte h = FR.U8();
        if (FR.Failed()) return Fail(Dest, i, Count);
        FLeft = (h & 0x7F) + 1;
        FRun = (h & 0x80) != 0;
        if (FRun && !FR.Read(FValue, Unit)) return Fail(Dest, i, Count);
      }
      // A packet longer than the rest of the row is split. For example, a run of 10 with 4 units
      // left fills those 4, and FLeft keeps 6 for the next row.
      const Integer n = std::min(FLeft, Count - i);
      Byte* d = Dest + size_t(i) * Unit;
      if (!FRun) {
        if (!FR.Read(d, size_t(n) * Unit)) return Fail(Dest, i, Count);
      } else if (Unit == 1) {
        std::memset(d, FValue[0], size_t(n));
      } else {
        for (Integer k = 0; k < n; ++k) std::memcpy(d + size_t(k) * Unit, FValue, Unit);
      }
      FLeft -= n;
      i += n;
    }
    return true;
  }

 private:
  // Zeroes the row from unit From to its end, so a truncated row never holds stale bytes.
  bool Fail(Byte* Dest, Integer From, Integer Count) {
    std::memset(Dest + size_t(From) * size_t(FUnit), 0, size_t(Count - From) * size_t(FUnit));
    return false;
  }
  internal::TDataReader& FR;
  Integer FUnit;
  bool FEncoded;
  // The packet state lasts across Row calls; this is how packets that cross row ends continue.
  Integer FLeft = 0;
  bool FRun = false;
  // Holds one run value; 4 bytes covers the largest unit, a 32-bit pixel.
  Byte FValue[4] = {};
};

// The largest denominator (10000 down to 1) that keeps value x denominator
// in 16 bits.
void Ratio(double Value, Word& Numerator, Word& Denominator) {
  // A value that is zero, negative or NaN is written as 0/10000. For 2.2, 2.2 × 10000 = 22000
  // fits, giving 22000/10000. For 10, the denominator drops to 1000, giving 10000/1000. For 70000
  // the denominator reaches 1 and the numerator is clamped to 65535.
  if (!(Value > 0)) {
    Numerator = 0, Denominator = 10000;
    return;
  }
  Cardinal Den = 10000;
  while (Den > 1 && Value * Den > 65535) Den /= 10;
  Numerator = Word(std::min(std::trunc(Value * Den), 65535.0));
  Denominator = Word(Den);
}

}  // namespace

bool IsTGA(TStream* Stream) {
  const int64_t Start = Stream->GetPosition();
  Byte H[kHeaderSize];
  const bool Got = Stream->Read(H, kHeaderSize) == kHeaderSize;
  Stream->SetPosition(Start);
  // The map type must be 0 or 1, the same test the reader applies.
  return Got && KnownType(H[2]) && KnownDepth(H[16]) && H[1] < 2;
}

void ReadTGAStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool NoMask,
                   std::unique_ptr<TPxMask>& Mask, bool ParamsOnly, TPxCodecProgress& Progress) {
  const std::vector<Byte> Data = internal::ReadStreamData(Stream, -1);
  internal::TDataReader R(Data);
  const Byte* H = R.Take(kHeaderSize);
  if (H == nullptr || !KnownType(H[2]) || !KnownDepth(H[16]) || H[1] > 1) {
    Progress.Abort();
    return;
  }
  // Header fields are little-endian.
  auto U16 = [](const Byte* P) { return Integer(P[0] | P[1] << 8); };
  const Integer IdLength = H[0], MapType = H[1], Type = H[2];
  const Integer MapFirst = U16(H + 3), MapLength = U16(H + 5), EntryBits = H[7];
  const Integer Width = U16(H + 12), Height = U16(H + 14), Depth = H[16], Descriptor = H[17];
  const Byte* Id = R.Take(size_t(IdLength));

  // The palette: a 3-3-2 ramp, overwritten by the colour map.
  TPxRGBTriple Palette[256];
  // Index bits are split 3-3-2 across the three components. For example, index 255 (j=7, k=7, l=3)
  // gives 252, 252, 252.
  for (Integer j = 0; j < 8; ++j)
    for (Integer k = 0; k < 8; ++k)
      for (Integer l = 0; l < 4; ++l)
        Palette[32 * j + 4 * k + l] = MakeRGB(Byte(32 * j + 28), Byte(32 * k + 28), Byte(64 * l + 60));
  if (MapType == 1) {
    // 15-bit entries take 2 bytes and 24-bit entries take 3.
    const Integer EntryBytes = (EntryBits + 7) / 8;
    for (Integer i = 0; i < MapLength; ++i) {
      const Byte* e = R.Take(size_t(EntryBytes));
      if (e == nullptr) break;
      // Entries beyond index 255 are still read, so the data that follows stays aligned. Other
      // entry sizes keep the ramp colour.
      const Integer Index = MapFirst + i;
      if (Index > 255) continue;
      if (EntryBits == 15 || EntryBits == 16)
        Palette[Index] = internal::From555(Cardinal(e[0] | e[1] << 8));
      else if (EntryBits == 24 || EntryBits == 32)
        Palette[Index] = TPxRGBTriple{e[0], e[1], e[2]};
    }
  } else if (Depth == 8) {
    for (Integer i = 0; i < 256; ++i) Palette[i] = MakeRGB(Byte(i), Byte(i), Byte(i));
  } else if (Depth == 4) {
    // 4-bit greys step by 17, so index 15 is 255.
    for (Integer i = 0; i < 16; ++i) Palette[i] = MakeRGB(Byte(i * 17), Byte(i * 17), Byte(i * 17));
  } else if (Depth == 1) {
    Palette[0] = MakeRGB(0, 0, 0);
    Palette[1] = MakeRGB(255, 255, 255);
  }
  const bool Encoded = Type >= 9;
  // Bytes a pixel takes; 1-bit and 4-bit rows are packed bytes.
  const Integer Unit = Depth >= 8 ? Depth / 8 : 1;
  // Packed rows round up. For example, a width of 10 takes 5 bytes at 4 bits and 2 bytes at 1 bit.
  const int64_t Units = Depth >= 8 ? Width : Depth == 4 ? (int64_t(Width) + 1) / 2 : (int64_t(Width) + 7) / 8;
  const int64_t Need = Units * Unit * Height;
  const auto Left = int64_t(R.Remaining());
  // An uncompressed image needs all its bytes present. An encoded image cannot yield more than 128
  // units per remaining byte, so 1000×1000 units needs at least 7813 bytes left.
  if (R.Failed() || Width < 1 || Height < 1 || (!Encoded && Need > Left) ||
      (Encoded && Units * Height > Left * 128)) {
    Progress.Abort();
    return;
  }

  // The footer and the extension area.
  std::string Author, JobName;
  TDateTime Stamp = plat::Date();
  TPxRGBTriple Key;
  double Aspect = 1.0, Gamma = 2.2;
  // The extension area is used only when the signature matches, its offset is nonzero and all 495
  // bytes lie inside the data.
  if (Data.size() >= size_t(kFooterSize)) {
    const Byte* F = Data.data() + Data.size() - kFooterSize;
    const Cardinal Offset = F[0] | F[1] << 8 | F[2] << 16 | Cardinal(F[3]) << 24;
    if (Field(F + 8, 18) == kSignature && Offset != 0 &&
        int64_t(Offset) + kExtensionSize <= int64_t(Data.size())) {
      const Byte* E = Data.data() + Offset;
      Author = Field(E + 2, kNameField);
      JobName = Field(E + 379, kNameField);
      const Integer Month = U16(E + 367), Day = U16(E + 369), Year = U16(E + 371);
      const Integer Hour = U16(E + 373), Minute = U16(E + 375), Second = U16(E + 377);
      TDateTime D, T;
      // The stamp is kept only when every date part is nonzero, every field is in range and both
      // encodes succeed; otherwise it stays at plat::Date().
      if (Month != 0 && Day != 0 && Year != 0 && Year < 2500 && Month < 13 && Day < 32 &&
          Hour < 24 && Minute < 60 && Second < 60 &&
          plat::TryEncodeDate(Word(Year), Word(Month), Word(Day), D) &&
          plat::TryEncodeTime(Word(Hour), Word(Minute), Word(Second), 0, T))
        Stamp = D + T;
      Key = MakeRGB(E[471], E[472], E[473]);
      // A zero numerator or denominator keeps the default. For example, 22000/10000 gives a gamma
      // of 2.2.
      if (U16(E + 474) != 0 && U16(E + 476) != 0) Aspect = double(U16(E + 474)) / U16(E + 476);
      if (U16(E + 478) != 0 && U16(E + 480) != 0) Gamma = double(U16(E + 478)) / U16(E + 480);
    }
  }

  Params->TgaAuthor = Author;
  Params->TgaJobName = JobName;
  Params->TgaDate = Stamp;
  Params->TgaBackground = Key;
  Params->TgaAspectRatio = Aspect;
  Params->TgaGamma = Gamma;
  Params->TgaXPos = U16(H + 8);
  Params->TgaYPos = U16(H + 10);
  // The writer ends the ID with a zero byte; without it a save after a
  // load would lengthen the ID every time.
  Integer IdChars = IdLength;
  while (IdChars > 0 && Id[IdChars - 1] == 0) --IdChars;
  Params->TgaImageId.assign(reinterpret_cast<const char*>(Id), size_t(IdChars));
  // The map is reset on every read, so a previous file's map cannot linger; it is filled only for
  // colour-mapped files, at most 256 entries.
  Params->ColorMap.reset();
  Params->ColorMapCount = 0;
  if (MapType == 1) {
    const Integer Count = std::min(MapLength, 256);
    Params->ColorMapCount = Count;
    if (Count > 0) {
      Params->ColorMap = std::make_unique<TPxRGBTriple[]>(size_t(Count));
      std::copy(Palette, Palette + Count, Params->ColorMap.get());
    }
    Params->TgaGrayscale = false;
  } else if (Depth == 8) {
    // TgaGrayscale is left untouched for other depths without a map.
    Params->TgaGrayscale = true;
  }
  Params->TgaCompressed = Encoded;
  Params->Width = Width;
  Params->Height = Height;
  Params->DpiX = ScreenDpiX;
  Params->DpiY = ScreenDpiY;
  switch (Depth) {
    // 16-bit pixels are reported as three 5-bit samples; 1, 4 and 8 bits as one sample of that
    // depth.
    case 16: Params->BitsPerSample = 5, Params->SamplesPerPixel = 3; break;
    case 24: Params->BitsPerSample = 8, Params->SamplesPerPixel = 3; break;
    case 32: Params->BitsPerSample = 8, Params->SamplesPerPixel = 4; break;
    default: Params->BitsPerSample = Depth, Params->SamplesPerPixel = 1; break;
  }
  // Params are complete here; nothing is allocated for the pixels.
  if (ParamsOnly) return;

  try {
    plat::TDecodeBudget Budget;
    // Descriptor bit 3 is part of the alpha bit count; alpha is read only for 32-bit files where
    // it is set.
    const bool WithAlpha = !NoMask && Depth == 32 && (Descriptor & 8) != 0;
    // The whole cost is taken before either allocation.
    if (WithAlpha) Budget.Take(internal::ImageBytes(Width, Height, 8));
    // Only 1-bit files decode to a 1-bit bitmap; every other depth becomes 24-bit RGB.
    internal::AllocateFromBudget(Budget, Bitmap, Width, Height, Depth == 1 ? pxpk1Bit : pxpk24RGB);
    if (WithAlpha) {
      // A caller's mask is reused when present.
      if (!Mask) Mask = std::make_unique<TPxMask>();
      Mask->Allocate(Width, Height, 8);
      Mask->Fill(255);
      Mask->SetFull(false);
    }
    // Bit 5 marks rows stored top-down and bit 4 marks pixels stored right to left.
    const bool TopDown = (Descriptor & 0x20) != 0, Mirrored = (Descriptor & 0x10) != 0;
    Progress.PerRow = 100.0 / Height;
    Progress.RowCounter = 0;
    TPacketReader Packets(R, Unit, Encoded);
    std::vector<Byte> Raw(size_t(Units) * size_t(Unit));
    std::vector<Byte> Row(size_t(Bitmap->GetRowLength()));
    for (Integer r = 0; r < Height; ++r) {
      const bool Complete = Packets.Row(Raw.data(), Integer(Units));
      // A bottom-up file fills from the last scanline. For example, with a height of 3, r=0 goes
      // to y=2.
      const Integer y = TopDown ? r : Height - 1 - r;
      std::fill(Row.begin(), Row.end(), Byte(0));
      auto* Px = reinterpret_cast<TPxRGBTriple*>(Row.data());
      Byte* Alpha = WithAlpha ? Mask->GetScanline(y) : nullptr;
      for (Integer x = 0; x < Width; ++x) {
        const Integer Dx = Mirrored ? Width - 1 - x : x;
        switch (Depth) {
          case 1: SetRowBit(Row.data(), Dx, GetRowBit(Raw.data(), x)); break;
          // The high nibble is the first pixel: x=0 reads Raw[0]>>4 and x=1 reads Raw[0]&15.
          case 4: Px[Dx] = Palette[x & 1 ? Raw[size_t(x / 2)] & 15 : Raw[size_t(x / 2)] >> 4]; break;
          case 8: Px[Dx] = Palette[Raw[size_t(x)]]; break;
          case 16: Px[Dx] = internal::From555(Cardinal(Raw[2 * size_t(x)] | Raw[2 * size_t(x) + 1] << 8)); break;
          // 24-bit and 32-bit units copy their first three bytes; a 32-bit unit's fourth byte is
          // alpha.
          default: {
            const Byte* p = Raw.data() + size_t(x) * size_t(Unit);
            Px[Dx] = TPxRGBTriple{p[0], p[1], p[2]};
            if (Alpha != nullptr) Alpha[Dx] = p[3];
            break;
          }
        }
      }
      std::memcpy(Bitmap->GetScanline(y), Row.data(), Row.size());
      ++Progress.RowCounter;
      Progress.DoRowProgress();
      // The row just decoded keeps the zeroed tail that TPacketReader left before decoding stops.
      if (!Complete) {
        // The rows never reached stay black.
        for (Integer k = r + 1; k < Height; ++k)
          std::memset(Bitmap->GetScanline(TopDown ? k : Height - 1 - k), 0, Row.size());
        Progress.Abort();
        return;
      }
    }
  } catch (const std::exception&) {
    // Budget and allocation failures end in Abort instead of leaving the function as exceptions.
    Progress.Abort();
  }
}

// Equal neighbours of 2 to 128 pixels become run packets, and other pixels become raw packets of
// up to 127. For one-byte pixels A A A B C C, the output is 82 A, 00 B, 81 C.
std::vector<Byte> EncodeTGARLERow(const Byte* Pixels, Integer Count, Integer PixelBytes) {
  const auto n = size_t(PixelBytes);
  auto Same = [&](Integer a, Integer b) {
    return std::memcmp(Pixels + size_t(a) * n, Pixels + size_t(b) * n, n) == 0;
  };
  std::vector<Byte> Out;
  // This is the worst case: every pixel in its own packet.
  Out.reserve(size_t(Count) * (n + 1));
  for (Integer i = 0; i < Count;) {
    Integer Run = 1;
    while (i + Run < Count && Run < 128 && Same(i, i + Run)) ++Run;
    if (Run >= 2) {
      Out.push_back(Byte((Run - 1) | 0x80));
      Out.insert(Out.end(), Pixels + size_t(i) * n, Pixels + size_t(i + 1) * n);
      i += Run;
      continue;
    }
    // Raw: pixels that differ from their successor, the row's last pixel
    // included; a pixel equal to its successor starts the next packet.
    Integer Raw = 0;
    // A raw packet always takes at least its first pixel, since Run was 1.
    while (i + Raw < Count && Raw < 127) {
      if (i + Raw == Count - 1) {
        ++Raw;
        break;
      }
      if (Same(i + Raw, i + Raw + 1)) break;
      ++Raw;
    }
    Out.push_back(Byte(Raw - 1));
    Out.insert(Out.end(), Pixels + size_t(i) * n, Pixels + size_t(i + Raw) * n);
    i += Raw;
  }
  return Out;
}

void WriteTGAStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, TPxMask* Mask,
                    TPxCodecProgress& Progress) {
  using internal::PutU16;
  using internal::PutU32;
  const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  // The header holds width and height in 16 bits each.
  if (w < 1 || h < 1 || w > 0xFFFF || h > 0xFFFF) {
    Progress.Abort();
    return;
  }
  internal::TAbortRef Abort(Progress.AbortFlag);
  const int64_t Start = Stream->GetPosition();
  // The picture's depth: 1 and 4 bits are written a byte a pixel, as 8-bit
  // grey and 8-bit colour-mapped files of 16 colours, since no other
  // reader takes Targa files of fewer bits.
  Integer Bits = 24;
  // One sample of 1, 4 or 8 bits keeps that depth. Colour with a mask that is not full becomes
  // 32-bit; anything else becomes 24-bit.
  if (Params->SamplesPerPixel == 1 &&
      (Params->BitsPerSample == 1 || Params->BitsPerSample == 4 || Params->BitsPerSample == 8))
    Bits = Params->BitsPerSample;
  else if (Params->SamplesPerPixel != 1 && Mask != nullptr && !Mask->GetFull())
    Bits = 32;
  const Integer Depth = Bits < 8 ? 8 : Bits;
  // 32-bit output is never compressed, and the caller's Params is changed to say so.
  if (Depth == 32) Params->TgaCompressed = false;
  internal::TWriterImage Source =
      Bits == 1 ? internal::OneBitImage(Bitmap) : internal::TrueColorImage(Bitmap);
  TPxBitmap* Image = Source.Image;

  // Colour-mapped output takes a palette built from the image.
  std::vector<TPxRGBTriple> Palette;
  std::unique_ptr<TPxQuantizer> Quantizer;
  // The palette built here also replaces Params' colour map, and 4-bit images get 16 entries.
  if (Bits == 4 || Bits == 8) {
    Palette.resize(size_t(1) << Bits);
    Quantizer = std::make_unique<TPxQuantizer>(Image, Palette.data(), 1 << Bits, -1, 0);
    Params->ColorMapCount = Integer(Palette.size());
    Params->ColorMap = std::make_unique<TPxRGBTriple[]>(Palette.size());
    std::copy(Palette.begin(), Palette.end(), Params->ColorMap.get());
  }
  // 1-bit output is always grey; 4-bit output is always colour-mapped.
  const bool Grey = Bits == 1 || (Bits == 8 && Params->TgaGrayscale);
  const bool Mapped = (Bits == 4 || Bits == 8) && !Grey;
  const bool Encoded = Params->TgaCompressed;
  const std::string Id = Params->TgaImageId.substr(0, kMaxImageId);

  std::vector<Byte> Head;
  PutU16(Head, 0);  // ID length and map type, set below
  // The length counts the zero byte written after the ID.
  Head[0] = Byte(Id.size() + 1);
  Head[1] = Mapped ? 1 : 0;
  // Type 1 is colour-mapped, 3 is grey and 2 is true colour; adding 8 marks RLE.
  const Byte Type = Mapped ? 1 : Depth <= 8 ? 3 : 2;
  Head.push_back(Byte(Type + (Encoded ? 8 : 0)));
  PutU16(Head, 0);
  // The map starts at entry 0 and has 24-bit entries.
  PutU16(Head, Mapped ? Cardinal(Palette.size()) : 0);
  Head.push_back(Mapped ? 24 : 0);
  PutU16(Head, Cardinal(Params->TgaXPos));
  PutU16(Head, Cardinal(Params->TgaYPos));
  PutU16(Head, Cardinal(w));
  PutU16(Head, Cardinal(h));
  Head.push_back(Byte(Depth));
  // Bit 5 marks rows as stored top-down, matching the loop below that writes y from 0; 32-bit
  // output also declares 8 alpha bits.
  Head.push_back(Byte(0x20 | (Depth == 32 ? 8 : 0)));
  Head.insert(Head.end(), Id.begin(), Id.end());
  Head.push_back(0);
  if (Mapped)
    for (const auto& c : Palette) Head.insert(Head.end(), {c.Blue, c.Green, c.Red});
  StreamWriteChecked(Stream, Abort.Get(), Head.data(), Integer(Head.size()));

  Progress.PerRow = 100.0 / h;
  Progress.RowCounter = 0;
  // Alpha comes from the mask only when it matches the image size and has 8 bits per pixel;
  // otherwise every pixel is opaque.
  const bool MaskFits = Mask != nullptr && Mask->GetWidth() == w && Mask->GetHeight() == h &&
                        Mask->GetBitsPerPixel() == 8;
  // This is large enough for a 32-bit row, the widest case.
  std::vector<Byte> Row(size_t(w) * 4 + 8);
  for (Integer y = 0; y < h; ++y) {
    const Byte* Src = Image->GetScanline(y);
    std::fill(Row.begin(), Row.end(), Byte(0));
    Integer Bytes = 0;
    switch (Bits) {
      case 1:
        Bytes = w;
        for (Integer x = 0; x < w; ++x) Row[size_t(x)] = GetRowBit(Src, x) ? 255 : 0;
        break;
      case 4:
      case 8:
        // Row gets one 8-bit palette index per pixel. For grey output, each index is then replaced
        // by the grey level of its palette colour.
        Bytes = ConvertPixelRow(Src, Row.data(), 24, Quantizer.get(), nullptr, w, 8);
        if (Grey)
          for (Integer x = 0; x < w; ++x) Row[size_t(x)] = RGBToGray(Palette[Row[size_t(x)]]);
        break;
      case 24:
        Bytes = w * 3;
        std::memcpy(Row.data(), Src, size_t(Bytes));
        break;
      default: {
        const Byte* Alpha = MaskFits ? Mask->GetScanline(y) : nullptr;
        for (Integer x = 0; x < w; ++x) {
          std::memcpy(Row.data() + 4 * size_t(x), Src + 3 * size_t(x), 3);
          Row[4 * size_t(x) + 3] = Alpha != nullptr ? Alpha[x] : 255;
        }
        Bytes = w * 4;
        break;
      }
    }
    // Only 8-bit and 24-bit rows are run-length encoded.
    if (Encoded && (Depth == 8 || Depth == 24)) {
      const std::vector<Byte> Coded = EncodeTGARLERow(Row.data(), w, Depth / 8);
      StreamWriteChecked(Stream, Abort.Get(), Coded.data(), Integer(Coded.size()));
    } else {
      StreamWriteChecked(Stream, Abort.Get(), Row.data(), Bytes);
    }
    ++Progress.RowCounter;
    Progress.DoRowProgress();
  }

  // The offset is measured from where the image began, which matches the reader's offset into its
  // buffered data.
  const int64_t ExtensionOffset = Stream->GetPosition() - Start;
  std::vector<Byte> Ext(kExtensionSize, 0);
  // The area's first field holds its own size.
  internal::SetU16(Ext.data(), kExtensionSize);
  auto PutName = [&](size_t Offset, const std::string& S) {
    std::memcpy(Ext.data() + Offset, S.data(), std::min<size_t>(S.size(), kNameField - 1));
  };
  PutName(2, Params->TgaAuthor);
  PutName(379, Params->TgaJobName);
  Word Year, Month, Day, Hour, Minute, Second, MSec;
  plat::DecodeDate(Params->TgaDate, Year, Month, Day);
  plat::DecodeTime(Params->TgaDate, Hour, Minute, Second, MSec);
  // The order month, day, year, hour, minute, second matches the reader; milliseconds are dropped.
  const Word Stamp[6] = {Month, Day, Year, Hour, Minute, Second};
  for (int i = 0; i < 6; ++i) internal::SetU16(Ext.data() + 367 + 2 * i, Stamp[i]);
  Ext[471] = Params->TgaBackground.Red;
  Ext[472] = Params->TgaBackground.Green;
  Ext[473] = Params->TgaBackground.Blue;
  Word Num, Den;
  Ratio(Params->TgaAspectRatio, Num, Den);
  internal::SetU16(Ext.data() + 474, Num);
  internal::SetU16(Ext.data() + 476, Den);
  Ratio(Params->TgaGamma, Num, Den);
  internal::SetU16(Ext.data() + 478, Num);
  internal::SetU16(Ext.data() + 480, Den);
  // The footer is the extension offset, a zero developer offset and the signature, 26 bytes in
  // all.
  PutU32(Ext, Cardinal(ExtensionOffset));
  PutU32(Ext, 0);
  Ext.insert(Ext.end(), kSignature, kSignature + sizeof(kSignature));  // with its zero byte
  StreamWriteChecked(Stream, Abort.Get(), Ext.data(), Integer(Ext.size()));
}

}  // namespace imaging
