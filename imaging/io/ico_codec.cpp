/*
 * Reads one image out of an icon or cursor directory. IsICO and IsCUR check the 6-byte header and
 * every 16-byte entry, then put the stream back where it was. ReadImage takes the rest of the
 * stream into memory and picks the entry by IcoImageIndex or CurImageIndex. An embedded PNG goes
 * to the PNG reader; otherwise the bitmap header, palette, bottom-up colour rows and AND rows are
 * decoded here. Params are filled before any pixel is touched, so ParamsOnly stops there, and
 * failures raise the abort flag instead of throwing.
 */
#include "imaging/io/ico_codec.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/bmp_codec.h"
#include "imaging/io/internal/codec_data.h"
#include "imaging/io/internal/decode_budget.h"
#include "imaging/io/io_params.h"
#include "imaging/io/png_codec.h"
#include "platform/rtl/streams.h"

namespace imaging {

using internal::TDataReader;

namespace {

// The directory's type word; IsDirectory compares it with byte 2 of the header.
constexpr Word kIconType = 1, kCursorType = 2;
// Images whose header width and height are both below this are taken at
// the header's size when the directory disagrees.
constexpr Integer kIconSizeRule = 2048;

// Needs more than 22 bytes (the header and one entry), a zero reserved word, the type, and a
// nonzero count whose entries fit. Each entry needs a zero byte 3, a nonzero data size and an
// offset at or past its own end. The position is restored even when a read fails.
bool IsDirectory(TStream* Stream, Word Type) {
  const int64_t Start = Stream->GetPosition();
  const int64_t Size = Stream->GetSize() - Start;
  if (Size <= 22) return false;
  Byte Head[6];
  bool Ok = Stream->Read(Head, 6) == 6;
  const Word Count = Word(Head[4] | Head[5] << 8);
  Ok = Ok && Head[0] == 0 && Head[1] == 0 && Head[2] == Type && Head[3] == 0 && Count != 0 &&
       6 + int64_t(Count) * 16 <= Size;
  for (Integer i = 0; Ok && i < Count; ++i) {
    Byte e[16];
    Ok = Stream->Read(e, 16) == 16;
    const Cardinal DataSize = e[8] | e[9] << 8 | e[10] << 16 | Cardinal(e[11]) << 24;
    const Cardinal Offset = e[12] | e[13] << 8 | e[14] << 16 | Cardinal(e[15]) << 24;
    // For example, the second entry (i = 1) must point at offset 38 or later.
    Ok = Ok && e[3] == 0 && DataSize != 0 && Offset >= Cardinal(6 + 16 * (i + 1));
  }
  Stream->SetPosition(Start);
  return Ok;
}

// Converts pixels per metre to dots per inch, for example 3780 -> 96. A result below 1, as from 0
// or a negative value, falls back to the screen's value.
Integer ResolutionDpi(int32_t Ppm, Integer Screen) {
  const auto Dpi = Integer(std::nearbyint(double(Ppm) / 100.0 * 2.54));
  return Dpi < 1 ? Screen : Dpi;
}

// An image stored as a PNG file: read by the PNG binding into its own
// bitmap, mask and parameters, which replace the caller's only once the
// whole image is read. With NoMask the PNG's alpha is dropped, as that of
// 32-bit images is.
void ReadPngImage(const Byte* Png, size_t Length, TPxBitmap* Bitmap, TIOParamsVals* Params,
                  bool NoMask, std::unique_ptr<TPxMask>& Mask, TPxCodecProgress& Progress,
                  bool ParamsOnly) {
  TMemoryStream Stream;
  // The length is capped because WriteBuffer takes a 32-bit count.
  Stream.WriteBuffer(Png, int32_t(std::min<size_t>(Length, INT32_MAX)));
  Stream.SetPosition(0);
  TIOParamsVals Read;
  TPxBitmap Image;
  std::unique_ptr<TPxMask> Alpha;
  bool Failed = false;
  // The copy points the PNG reader's aborts at the local Failed and drops the callback, so a bad
  // PNG is told apart from the caller's own cancel, which is checked next.
  TPxCodecProgress Own = Progress;
  Own.AbortFlag = &Failed;
  Own.OnProgress = nullptr;
  ReadPNGStream(&Stream, &Image, &Read, false, Alpha, ParamsOnly, Own);
  if (Failed || Progress.Aborting()) {
    Progress.Abort();
    return;
  }
  // The caller's Params change only after the PNG was read without failing.
  Params->Width = Read.Width;
  Params->Height = Read.Height;
  Params->DpiX = Read.DpiX;
  Params->DpiY = Read.DpiY;
  Params->BitsPerSample = Read.BitsPerSample;
  Params->SamplesPerPixel = Read.SamplesPerPixel;
  Params->ColorMapCount = Read.ColorMapCount;
  Params->ColorMap = std::move(Read.ColorMap);
  if (ParamsOnly) return;
  Image.MoveContentsTo(Bitmap);
  if (!NoMask) {
    if (!Mask) Mask = std::make_unique<TPxMask>();
    // The mask is created when empty, but only a PNG that gave alpha overwrites it.
    if (Alpha) Mask->Assign(Alpha.get());
  }
}

void ReadImage(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool NoMask,
               std::unique_ptr<TPxMask>& Mask, TPxCodecProgress& Progress, bool ParamsOnly,
               bool Cursor) {
  const int64_t Start = Stream->GetPosition();
  // Entry offsets count from Start, the first byte of Data.
  const std::vector<Byte> Data = internal::ReadStreamData(Stream, -1);
  // An icon file that is really a bitmap goes to the BMP reader, with the stream back at Start.
  if (!Cursor && Data.size() >= 2 && Data[0] == 'B' && Data[1] == 'M') {
    Stream->SetPosition(Start);
    ReadBMPStream(Stream, Bitmap, int64_t(Data.size()), ParamsOnly, Progress, Params,
                  NoMask ? nullptr : &Mask);
    return;
  }
  TDataReader R(Data);
  // The reserved and type words are skipped; the count sits at byte 4.
  R.U16();
  R.U16();
  const Integer Count = R.U16();
  if (R.Failed()) {
    Progress.Abort();
    return;
  }
  const Integer Index = Cursor ? Params->CurImageIndex : Params->IcoImageIndex;
  // An index out of range returns without aborting and changes nothing.
  if (Index < 0 || Index >= Count) return;
  // Entry i starts at 6 + 16 * i, so index 2 is at 38.
  R.SetPos(6 + size_t(Index) * 16);
  const Integer EntryWidth = R.U8(), EntryHeight = R.U8();
  Integer EntryColors = R.U8();
  R.U8();
  // For icons Field6 serves as a fallback depth; for cursors Field4 and Field6 become the hot
  // spot.
  const Word Field4 = R.U16(), Field6 = R.U16();
  const Cardinal DataSize = R.U32();
  const Cardinal Offset = R.U32();
  // A cursor entry's colour count of 255 is taken as 256.
  if (Cursor && EntryColors == 255) EntryColors = 256;
  R.SetPos(Offset);
  if (R.Failed()) {
    Progress.Abort();
    return;
  }
  // Large images are stored as PNG files.
  static constexpr Byte kPngSignature[4] = {0x89, 'P', 'N', 'G'};
  if (R.Remaining() >= 4 && std::memcmp(Data.data() + R.GetPos(), kPngSignature, 4) == 0) {
    // A data size of 0 means the rest of the data; any other size is capped to what remains.
    const size_t Length = DataSize != 0 ? std::min<size_t>(DataSize, R.Remaining()) : R.Remaining();
    ReadPngImage(Data.data() + R.GetPos(), Length, Bitmap, Params, NoMask, Mask, Progress,
                 ParamsOnly);
    return;
  }
  const size_t HeaderPos = R.GetPos();
  const Cardinal HeaderSize = R.U32();
  const auto HeaderWidth = int32_t(R.U32());
  const auto HeaderHeight = int32_t(R.U32());
  R.U16();
  const Integer HeaderBits = R.U16();
  R.U32();
  R.U32();
  const auto XPpm = int32_t(R.U32()), YPpm = int32_t(R.U32());
  // Only header sizes from 40 to 1024 are accepted; jumping to the header's end skips any longer
  // header's extra fields.
  if (R.Failed() || HeaderSize < 40 || HeaderSize > 1024) {
    Progress.Abort();
    return;
  }
  R.SetPos(HeaderPos + HeaderSize);

  Integer Depth = HeaderBits;
  // Depth comes from the header, then the icon entry's Field6, then the entry's colour count.
  if (Depth == 0 && !Cursor) Depth = Field6;
  if (Depth == 0) Depth = BitsForColorCount(EntryColors);
  if (Depth != 1 && Depth != 4 && Depth != 8 && Depth != 16 && Depth != 24 && Depth != 32) {
    Progress.Abort();
    return;
  }
  // The header height covers the colour half and the AND half, hence the halving; abs drops the
  // sign.
  const int64_t HalfHeight = std::abs(int64_t(HeaderHeight)) / 2;
  int64_t w = EntryWidth != 0 ? EntryWidth : HeaderWidth;
  int64_t h = EntryHeight != 0 ? EntryHeight : HalfHeight;
  // An entry of 48 with a 32 x 64 header gives 32 x 32.
  if (!Cursor && EntryWidth != 0 && HeaderWidth != 0 && EntryWidth != HeaderWidth &&
      HeaderWidth < kIconSizeRule && std::abs(HeaderHeight) < kIconSizeRule) {
    w = HeaderWidth;
    h = HalfHeight;
  }
  // Depths up to 8 read 2^Depth palette entries and deeper ones none; a cursor uses its entry's
  // count when it gives one. Each entry is four bytes, blue, green, red and an ignored byte.
  size_t Colors = Depth <= 8 ? size_t(1) << Depth : 0;
  if (Cursor && Depth <= 8 && EntryColors != 0) Colors = size_t(EntryColors);
  std::vector<TPxRGBTriple> Palette(Colors);
  for (auto& c : Palette) {
    c.Blue = R.U8();
    c.Green = R.U8();
    c.Red = R.U8();
    R.U8();
  }
  const int64_t XorRow = BitmapRowLength(w, Depth), AndRow = BitmapRowLength(w, 1);
  // The colour rows must all be there; missing AND rows read as opaque.
  if (R.Failed() || w < 1 || h < 1 || XorRow > int64_t(R.Remaining()) / h) {
    Progress.Abort();
    return;
  }

  Params->Width = Integer(w);
  Params->Height = Integer(h);
  Params->DpiX = ResolutionDpi(XPpm, ScreenDpiX);
  Params->DpiY = ResolutionDpi(YPpm, ScreenDpiY);
  // Icons deeper than 8 bits report 8-bit RGB; cursors report their stored depth.
  if (!Cursor && Depth > 8) {
    Params->BitsPerSample = 8;
    Params->SamplesPerPixel = 3;
  } else {
    Params->BitsPerSample = Depth;
    Params->SamplesPerPixel = 1;
  }
  if (Cursor) {
    Params->CurHotX = Field4;
    Params->CurHotY = Field6;
  }
  Params->ColorMapCount = Integer(Palette.size());
  Params->ColorMap.reset();
  if (!Palette.empty()) {
    Params->ColorMap = std::make_unique<TPxRGBTriple[]>(Palette.size());
    std::copy(Palette.begin(), Palette.end(), Params->ColorMap.get());
  }
  if (ParamsOnly) return;

  try {
    const TPxRGBTriple Background = Cursor ? Params->CurBackground : Params->IcoBackground;
    const bool WhiteBackground = Background == MakeRGB(255, 255, 255);
    // The mask's cost is taken first; AllocateFromBudget then takes the bitmap's.
    plat::TDecodeBudget Budget;
    // The whole cost is taken before either allocation.
    if (!NoMask) Budget.Take(internal::ImageBytes(Integer(w), Integer(h), 8));
    // A 1-bit image of two other colours than black then white is held
    // as its colours, as deeper ones are.
    const bool Bits =
        Depth == 1 && Palette.size() == 2 && internal::IsBlackThenWhite(Palette[0], Palette[1]);
    // Only a black-then-white 1-bit image stays 1-bit; all others become 24-bit.
    internal::AllocateFromBudget(Budget, Bitmap, Integer(w), Integer(h),
                                 Bits ? pxpk1Bit : pxpk24RGB);
    if (!NoMask) {
      if (!Mask) Mask = std::make_unique<TPxMask>();
      Mask->Allocate(Integer(w), Integer(h), 8);
      // The mask starts opaque; AND bits or alpha then clear it pixel by pixel.
      Mask->Fill(255);
      Mask->SetFull(false);
    }
    const Byte* Xor = Data.data() + R.GetPos();
    // The AND rows follow all h colour rows.
    const size_t AndStart = R.GetPos() + size_t(XorRow * h);
    std::vector<Byte> AndBits(size_t(AndRow), 0);
    // 32-bit images carry alpha; images whose alpha is all 0 predate it and
    // use the AND mask.
    bool UseAlpha = false;
    // Checks every fourth byte from offset 3 and stops at the first nonzero alpha.
    if (Depth == 32)
      for (int64_t i = 3; i < XorRow * h && !UseAlpha; i += 4) UseAlpha = Xor[i] != 0;
    const auto Columns = Integer(w);
    for (Integer r = 0; r < Integer(h); ++r) {
      if (Progress.Aborting()) return;
      // Rows are stored bottom-up: with h = 16, stored row 0 lands on y = 15.
      const Integer y = Integer(h) - 1 - r;
      const Byte* Src = Xor + size_t(XorRow) * size_t(r);
      std::fill(AndBits.begin(), AndBits.end(), Byte(0));
      const size_t AndPos = AndStart + size_t(AndRow) * size_t(r);
      // AND rows missing from the data stay zero, which reads as opaque.
      if (AndPos < Data.size())
        std::memcpy(AndBits.data(), Data.data() + AndPos,
                    std::min(size_t(AndRow), Data.size() - AndPos));
      Byte* Dst = Bitmap->GetScanline(y);
      auto* Px = reinterpret_cast<TPxRGBTriple*>(Dst);
      Byte* MaskRow = Mask && !NoMask ? Mask->GetScanline(y) : nullptr;
      for (Integer x = 0; x < Columns; ++x) {
        // A set AND bit marks the pixel transparent.
        const bool Clear = GetRowBit(AndBits.data(), x);
        switch (Depth) {
          case 1:
            if (Bits) {
              const bool Bit = GetRowBit(Src, x);
              // On a white background, a transparent pixel's 0 bit becomes 1 (white); any other
              // background keeps the bit.
              SetRowBit(Dst, x, Clear && WhiteBackground ? !Bit : Bit);
              break;
            }
            [[fallthrough]];
          case 4:
          case 8: {
            // With 4 bits, even columns take the high nibble and odd ones the low: x = 5 gives
            // Src[2] & 15.
            const Integer i = Depth == 8   ? Src[x]
                              : Depth == 1 ? Integer(GetRowBit(Src, x))
                              : x & 1      ? Src[x / 2] & 15
                                           : Src[x / 2] >> 4;
            // Transparent pixels take the background colour; an index past the palette gives a
            // zero colour.
            Px[x] = Clear ? Background
                          : i < Integer(Palette.size()) ? Palette[size_t(i)] : TPxRGBTriple{};
            break;
          }
          case 16: {
            // A little-endian 5-5-5 word, red in bits 10 to 14.
            const Integer v = Src[2 * x] | Src[2 * x + 1] << 8;
            Px[x] = internal::From555(Cardinal(v));
            break;
          }
          // Stored bytes are blue, green, red, the triple's own field order.
          case 24: Px[x] = TPxRGBTriple{Src[3 * x], Src[3 * x + 1], Src[3 * x + 2]}; break;
          // The default case is the 32-bit depth, whose fourth byte is alpha.
          default: Px[x] = TPxRGBTriple{Src[4 * x], Src[4 * x + 1], Src[4 * x + 2]}; break;
        }
        if (MaskRow != nullptr) {
          // With any nonzero alpha it becomes the mask; otherwise AND bits clear mask bytes to 0.
          if (UseAlpha)
            MaskRow[x] = Src[4 * x + 3];
          else if (Clear)
            MaskRow[x] = 0;
        }
      }
    }
  } catch (const std::exception&) {
    // A failed budget or allocation becomes an abort rather than an exception.
    Progress.Abort();
  }
}

}  // namespace

// Icon directories carry type 1, cursor directories type 2.
bool IsICO(TStream* Stream) { return IsDirectory(Stream, kIconType); }
bool IsCUR(TStream* Stream) { return IsDirectory(Stream, kCursorType); }

void ReadICOStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool NoMask,
                   std::unique_ptr<TPxMask>& Mask, TPxCodecProgress& Progress, bool ParamsOnly) {
  // The last argument false reads the entry as an icon: IcoImageIndex, IcoBackground, and the
  // check for plain bitmaps.
  ReadImage(Stream, Bitmap, Params, NoMask, Mask, Progress, ParamsOnly, false);
}

void ReadCURStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool NoMask,
                   std::unique_ptr<TPxMask>& Mask, TPxCodecProgress& Progress, bool ParamsOnly) {
  // true selects CurImageIndex and CurBackground, and fills the hot spot.
  ReadImage(Stream, Bitmap, Params, NoMask, Mask, Progress, ParamsOnly, true);
}

}  // namespace imaging
