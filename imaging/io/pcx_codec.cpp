/*
 * Reads and writes PCX images. ReadPCXStream pulls the whole input into memory and checks the
 * 128-byte header. It fills Params with size, depth, resolution and colour map, then, unless only
 * parameters are wanted, decodes each row's plane lines through one TLineDecoder into a 1-bit or
 * 24-bit bitmap, expanding palette indices and planes into colour triples. WritePCXStream picks a
 * depth from Params and quantises 4- and 8-bit output to a palette. It then writes the header,
 * each row's planes raw or through EncodePCXLine, and an 8-bit image's palette after the data.
 * Both directions report failure, and are stopped, through the progress record's abort flag.
 */
#include "imaging/io/pcx_codec.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_color_ops.h"
#include "imaging/core/px_memory_mapped.h"
#include "imaging/core/px_quantizer.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/internal/codec_data.h"
#include "imaging/io/internal/decode_budget.h"
#include "imaging/io/internal/writer_images.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/streams.h"

namespace imaging {

namespace {

constexpr Integer kHeaderSize = 128;
// 256 colours of three bytes each: the 8-bit palette stored after the pixel data.
constexpr Integer kPaletteSize = 768;
// The byte just before that trailing palette; the reader looks for it 769 bytes from the end, and
// the writer puts it there.
constexpr Byte kPaletteMarker = 12;
// A run header yields at most 63 bytes.
constexpr int64_t kMaxRunBytes = 63;

// Decodes plane lines one after the other; a run may carry into the next
// line. Bytes past the end of the data read as 0 and set Short.
class TLineDecoder {
 public:
  // Data is not copied and must outlive the decoder; with Encoded false every byte is read
  // literally.
  TLineDecoder(const Byte* Data, size_t Length, bool Encoded)
      : FData(Data), FLength(Length), FEncoded(Encoded) {}
  // Fills exactly Count bytes of Dest: first from a run left over by the previous call, then from
  // literals and new runs. A run longer than the rest of the line stays in FPending and finishes
  // the next line, which may be the next plane of the same row.
  void Line(Byte* Dest, size_t Count) {
    for (size_t i = 0; i < Count;) {
      if (FPending > 0) {
        const size_t n = std::min<size_t>(FPending, Count - i);
        std::memset(Dest + i, FValue, n);
        FPending -= Integer(n);
        i += n;
        continue;
      }
      // Out of data: the rest of the line is zeros, and Short stays set for all later lines.
      if (FPos >= FLength) {
        std::memset(Dest + i, 0, Count - i);
        FShort = true;
        return;
      }
      const Byte b = FData[FPos++];
      // A byte with both top bits set is a run header: its low six bits count repeats of the
      // following byte, so 0xC5 0x22 gives five bytes of 0x22.
      if (FEncoded && b >= 0xC0) {
        // A header that is the last byte has no value; the loop goes round and the end-of-data
        // branch zero-fills the rest.
        if (FPos >= FLength) {
          FShort = true;
          continue;
        }
        FValue = FData[FPos++];
        FPending = b & 0x3F;  // a count of 0 produces nothing
      } else {
        Dest[i++] = b;
      }
    }
  }
  bool Short() const { return FShort; }

 private:
  const Byte* FData;
  size_t FLength;
  bool FEncoded;
  size_t FPos = 0;
  Integer FPending = 0;
  Byte FValue = 0;
  bool FShort = false;
};

// Index counts three-byte entries; the bytes go to the triple in reverse order, so the first
// stored byte lands in the member the writer fills from Red.
TPxRGBTriple PaletteAt(const Byte* Rgb, Integer Index) {
  const Byte* p = Rgb + 3 * Index;
  return TPxRGBTriple{p[2], p[1], p[0]};
}

}  // namespace

void ReadPCXStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool ParamsOnly,
                   TPxCodecProgress& Progress, int64_t Size) {
  // A Size of 0 or less reads to the end of the stream; the whole image is then parsed from
  // memory.
  const std::vector<Byte> Data = internal::ReadStreamData(Stream, Size > 0 ? Size : -1);
  internal::TDataReader R(Data);
  const Byte* H = R.Take(kHeaderSize);
  // Byte 0 must be 10, the encoding byte 0 or 1, and bits per plane at most 8; anything else is
  // refused before Params are touched.
  if (H == nullptr || H[0] != 10 || H[3] > 8 || H[2] > 1) {
    Progress.Abort();
    return;
  }
  // Little-endian 16-bit field at header offset o.
  auto U16 = [&](int o) { return Integer(H[o] | H[o + 1] << 8); };
  const Integer Bits = H[3], Planes = H[65], LineBytes = U16(66);
  // The window is inclusive: xmin 0 and xmax 639 make a width of 640; an xmax below xmin gives 0
  // or less and is refused below.
  const Integer Width = U16(8) - U16(4) + 1, Height = U16(10) - U16(6) + 1;
  const bool Bilevel = Bits == 1 && Planes == 1;
  const bool FourPlanes = Bits == 1 && Planes == 4;
  const bool Supported = (Planes == 1 && (Bits == 1 || Bits == 4 || Bits == 8)) ||
                         (Planes == 3 && Bits == 8) || FourPlanes;
  // The bytes a plane line needs for the width.
  const int64_t Need = Bits == 8 ? Width : Bits == 4 ? (int64_t(Width) + 1) / 2 : (int64_t(Width) + 7) / 8;
  const int64_t DataBytes = int64_t(Data.size()) - kHeaderSize;
  const int64_t Total = int64_t(LineBytes) * Planes * Height;
  const bool Encoded = H[2] == 1;
  // Raw data must hold every line. Encoded data yields at most 63 bytes per data byte, so more
  // than 63 times its size cannot be filled. LineBytes below Need is refused: for width 5, Need is
  // 5 at 8 bits, 3 at 4 bits and 1 at 1 bit.
  if (!Supported || Width < 1 || Height < 1 || LineBytes < Need ||
      (!Encoded && Total > DataBytes) || (Encoded && Total > DataBytes * kMaxRunBytes)) {
    Progress.Abort();
    return;
  }
  // An 8-bit image keeps its palette after the data, behind the marker;
  // without one it reads as grey.
  Byte EndPalette[kPaletteSize];
  const bool HasEndPalette = DataBytes > kPaletteSize &&
                             Data[Data.size() - kPaletteSize - 1] == kPaletteMarker;
  // Without the palette, entry k is grey k: bytes 3k to 3k+2 each hold k, since i/3 is k for all
  // three.
  for (Integer i = 0; i < kPaletteSize; ++i)
    EndPalette[i] = HasEndPalette ? Data[Data.size() - kPaletteSize + size_t(i)] : Byte(i / 3);
  // The 16-entry header palette at offset 16 serves 1-bit, 4-bit and four-plane images.
  const Byte* HeaderPalette = H + 16;

  // Four 1-bit planes form one 4-bit index per pixel, so they are reported as a single 4-bit
  // sample.
  Params->BitsPerSample = FourPlanes ? 4 : Bits;
  Params->SamplesPerPixel = FourPlanes ? 1 : Planes;
  Params->Width = Width;
  Params->Height = Height;
  Params->DpiX = U16(12);
  Params->DpiY = U16(14);
  // A zero resolution in either direction falls back to the screen's in both.
  if (Params->DpiX == 0 || Params->DpiY == 0) {
    Params->DpiX = ScreenDpiX;
    Params->DpiY = ScreenDpiY;
  }
  Params->PcxVersion = H[1];
  // Three planes carry colour directly and have no map; otherwise the map has 2, 16 or 256 entries
  // by bits per pixel, and 16 for four planes.
  const Integer Colors = Planes == 3 ? 0 : FourPlanes ? 16 : 1 << Bits;
  Params->ColorMapCount = Colors;
  Params->ColorMap.reset();
  if (Colors > 0) {
    Params->ColorMap = std::make_unique<TPxRGBTriple[]>(size_t(Colors));
    for (Integer i = 0; i < Colors; ++i)
      Params->ColorMap[size_t(i)] = PaletteAt(Bits == 8 ? EndPalette : HeaderPalette, i);
  }
  if (ParamsOnly) return;

  try {
    plat::TDecodeBudget Budget;
    // Only a single 1-bit plane stays 1-bit; every other layout is expanded to 24-bit colour. An
    // allocation failure is caught below.
    internal::AllocateFromBudget(Budget, Bitmap, Width, Height, Bilevel ? pxpk1Bit : pxpk24RGB);
    Progress.PerRow = 100.0 / Height;
    // For 8-bit images the trailing palette and its marker are cut off, so they are never decoded
    // as pixels.
    TLineDecoder Decoder(Data.data() + kHeaderSize,
                         size_t(DataBytes - (HasEndPalette && Bits == 8 ? kPaletteSize + 1 : 0)),
                         Encoded);
    // One row: all plane lines back to back, with plane p at offset p times LineBytes.
    std::vector<Byte> Lines(size_t(LineBytes) * size_t(Planes));
    for (Integer y = 0; y < Height; ++y) {
      Progress.DoProgress(Integer(std::trunc(y * Progress.PerRow)));
      // An abort stops before the next row; rows already written stay.
      if (Progress.Aborting()) return;
      // One decoder serves all planes in order, so a run may carry from one plane line into the
      // next.
      for (Integer p = 0; p < Planes; ++p) Decoder.Line(Lines.data() + size_t(p) * LineBytes, size_t(LineBytes));
      Byte* Dst = Bitmap->GetScanline(y);
      auto* Px = reinterpret_cast<TPxRGBTriple*>(Dst);
      const Byte* L = Lines.data();
      if (Bilevel) {
        // Packed bits copy straight across; the last byte's bits past the width come along.
        std::memcpy(Dst, L, size_t(Width + 7) / 8);
      } else if (Planes == 3) {
        for (Integer x = 0; x < Width; ++x)
          Px[x] = TPxRGBTriple{L[2 * LineBytes + x], L[LineBytes + x], L[x]};
      } else if (FourPlanes) {
        // Bit x of plane p becomes bit p of the index: a pixel set in planes 0 and 2 gets index 5.
        for (Integer x = 0; x < Width; ++x) {
          Integer Index = 0;
          for (Integer p = 0; p < 4; ++p)
            if (GetRowBit(L + p * LineBytes, x)) Index |= 1 << p;
          Px[x] = PaletteAt(HeaderPalette, Index);
        }
      } else if (Bits == 4) {
        // Two pixels per byte, high nibble first: x 3 reads the low nibble of byte 1.
        for (Integer x = 0; x < Width; ++x)
          Px[x] = PaletteAt(HeaderPalette, x & 1 ? L[x / 2] & 15 : L[x / 2] >> 4);
      } else {
        for (Integer x = 0; x < Width; ++x) Px[x] = PaletteAt(EndPalette, L[x]);
      }
      // Checked after storing, so the row that ran out is kept with its zero-filled tail before
      // the read stops.
      if (Decoder.Short()) {
        Progress.Abort();
        return;
      }
    }
  } catch (const std::exception&) {
    // Allocation and other library failures end the read as an abort instead of propagating.
    Progress.Abort();
  }
}

void ReadPCXFile(const std::string& FileName, TPxBitmap* Bitmap, TIOParamsVals* Params,
                 TPxCodecProgress& Progress) {
  TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
  ReadPCXStream(&File, Bitmap, Params, false, Progress, File.GetSize());
}

std::vector<Byte> EncodePCXLine(const Byte* Samples, Integer Count) {
  std::vector<Byte> Out;
  // Worst case: every byte escaped as two, plus the pad.
  Out.reserve(size_t(Count) * 2 + 1);
  for (Integer i = 0; i < Count;) {
    Integer Run = 1;
    while (i + Run < Count && Run < 63 && Samples[i + Run] == Samples[i]) ++Run;
    // A lone byte of 0xC0 or more would read as a run header, so it is written as a run of one.
    // 0xC5 alone becomes 0xC1 0xC5, and five zeros become 0xC5 0x00.
    if (Run > 1 || Samples[i] >= 0xC0)
      Out.insert(Out.end(), {Byte(0xC0 + Run), Samples[i]});
    else
      Out.push_back(Samples[i]);
    i += Run;
  }
  // The pad is a plain 0 literal that brings the decoded line to the even LineBytes.
  if (Count & 1) Out.push_back(0);
  return Out;
}

void WritePCXStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                    TPxCodecProgress& Progress) {
  const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  // The header holds width and height minus one in 16 bits, so 65536 is the largest size.
  if (w < 1 || h < 1 || w > 0x10000 || h > 0x10000) {
    Progress.Abort();
    return;
  }
  internal::TAbortRef Abort(Progress.AbortFlag);
  // A BitsPerSample of 1 means 1-bit output whatever the samples; otherwise the depth is the
  // product, e.g. 8 x 3 = 24 and 8 x 1 = 8.
  Integer Depth = Params->BitsPerSample == 1 ? 1 : Params->BitsPerSample * Params->SamplesPerPixel;
  // Depths the format cannot hold (16-bit samples, 15-bit colour) are
  // written as true colour.
  if (Depth != 1 && Depth != 4 && Depth != 8) Depth = 24;
  internal::TWriterImage Source =
      Depth == 1 ? internal::OneBitImage(Bitmap) : internal::TrueColorImage(Bitmap);
  TPxBitmap* Image = Source.Image;

  std::vector<Byte> Head(kHeaderSize, 0);
  Head[0] = 10;
  Head[1] = Byte(Params->PcxVersion);
  Head[2] = Params->PcxCompressed ? 1 : 0;
  internal::SetU16(&Head[8], Cardinal(w - 1));
  internal::SetU16(&Head[10], Cardinal(h - 1));
  internal::SetU16(&Head[12], Cardinal(Params->DpiX));
  internal::SetU16(&Head[14], Cardinal(Params->DpiY));
  Integer Samples;  // bytes of one plane line before padding
  std::vector<TPxRGBTriple> Palette;
  std::unique_ptr<TPxQuantizer> Quantizer;
  switch (Depth) {
    case 1:
      Head[3] = 1, Head[65] = 1, Samples = (w + 7) / 8;
      Palette = {Source.Color0, Source.Color1};
      break;
    case 4:
      Head[3] = 4, Head[65] = 1, Samples = (w + 1) / 2;
      Palette.resize(16);
      // The quantiser fills the 16 or 256 Palette entries from the image; each pixel is mapped to
      // one of them in the row loop.
      Quantizer = std::make_unique<TPxQuantizer>(Image, Palette.data(), 16, -1, 0);
      break;
    case 8:
      Head[3] = 8, Head[65] = 1, Samples = w;
      Palette.resize(256);
      Quantizer = std::make_unique<TPxQuantizer>(Image, Palette.data(), 256, -1, 0);
      break;
    default: Head[3] = 8, Head[65] = 3, Samples = w; break;
  }
  // Each plane line is padded to an even length: width 5 at 8 bits gives 5 samples and 6 bytes.
  const Integer LineBytes = Samples + (Samples & 1);
  internal::SetU16(&Head[66], Cardinal(LineBytes));
  internal::SetU16(&Head[68], Depth == 24 ? 0 : 1);
  // Only the 1- and 4-bit palettes go in the header's 16 entries; the 8-bit one is written after
  // the data.
  if (Depth <= 4)
    for (size_t i = 0; i < Palette.size(); ++i) {
      Head[16 + 3 * i] = Palette[i].Red;
      Head[17 + 3 * i] = Palette[i].Green;
      Head[18 + 3 * i] = Palette[i].Blue;
    }
  StreamWriteChecked(Stream, Abort.Get(), Head.data(), kHeaderSize);

  Progress.PerRow = 100.0 / h;
  const Integer Planes = Depth == 24 ? 3 : 1;
  std::vector<Byte> Line(size_t(LineBytes) + 1);
  for (Integer y = 0; y < h; ++y) {
    Progress.DoProgress(Integer(std::trunc(y * Progress.PerRow)));
    if (Abort.IsSet()) return;
    const Byte* Src = Image->GetScanline(y);
    const auto* Px = reinterpret_cast<const TPxRGBTriple*>(Src);
    for (Integer p = 0; p < Planes; ++p) {
      // Cleared for each plane, so the 4-bit OR below starts from zero and the pad byte is 0.
      std::fill(Line.begin(), Line.end(), Byte(0));
      switch (Depth) {
        case 1: std::memcpy(Line.data(), Src, size_t(Samples)); break;
        case 4:
          for (Integer x = 0; x < w; ++x) {
            const auto i = Byte(Quantizer->ColorIndex(Px[x]));
            // Even x fills the high nibble: indices 3 then 5 give 0x35.
            Line[size_t(x / 2)] |= Byte(x & 1 ? i : i << 4);
          }
          break;
        case 8:
          for (Integer x = 0; x < w; ++x) Line[size_t(x)] = Byte(Quantizer->ColorIndex(Px[x]));
          break;
        default:
          for (Integer x = 0; x < w; ++x)
            Line[size_t(x)] = p == 0 ? Px[x].Red : p == 1 ? Px[x].Green : Px[x].Blue;
          break;
      }
      if (Params->PcxCompressed) {
        // Only the Samples bytes are encoded; EncodePCXLine adds the pad itself.
        const std::vector<Byte> Coded = EncodePCXLine(Line.data(), Samples);
        StreamWriteChecked(Stream, Abort.Get(), Coded.data(), Integer(Coded.size()));
      } else {
        StreamWriteChecked(Stream, Abort.Get(), Line.data(), LineBytes);
      }
    }
  }
  // The marker and 256 three-byte entries, 769 bytes, go where the reader looks for them; they are
  // skipped after an abort.
  if (Depth == 8 && !Abort.IsSet()) {
    std::vector<Byte> Tail = {kPaletteMarker};
    for (const auto& c : Palette) Tail.insert(Tail.end(), {c.Red, c.Green, c.Blue});
    StreamWriteChecked(Stream, Abort.Get(), Tail.data(), Integer(Tail.size()));
  }
}

}  // namespace imaging
