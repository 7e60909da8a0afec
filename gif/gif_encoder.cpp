// The shared part of the raster encoders: code packing into sub-blocks, the
// frame's choice of encoder, code size and colour limit.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gif/gif_codecs.h"
#include "gif/gif_common.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_source.h"
#include "gif/gif_stream.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/plat_assert.h"

namespace gif {

namespace {

// A memory stream for a coding held aside, kept by the thread from one
// coding to the next, so that weighing a frame's candidates, which codes
// several, allocates none: written from its start, its length is its
// position. A coding that runs while the kept ones are out gets one of its
// own; one grown past a megabyte is not kept.
class TCodingStream {
 public:
  TCodingStream() {
    if (FKept.empty()) {
      FStream = std::make_unique<TMemoryStream>();
    } else {
      FStream = std::move(FKept.back());
      FKept.pop_back();
      FStream->SetPosition(0);
    }
  }
  ~TCodingStream() {
    if (FKept.size() < kKept && FStream->GetSize() <= kKeptBytes) FKept.push_back(std::move(FStream));
  }
  TCodingStream(const TCodingStream&) = delete;
  TCodingStream& operator=(const TCodingStream&) = delete;

  TMemoryStream* Get() const { return FStream.get(); }
  int64_t Length() const { return FStream->GetPosition(); }
  // Writes the coding to Stream.
  void CopyTo(TStream* Stream) const {
    Stream->WriteBuffer(FStream->GetMemory(), static_cast<Integer>(Length()));
  }

 private:
  static constexpr size_t kKept = 4;
  static constexpr int64_t kKeptBytes = int64_t{1} << 20;
  static thread_local std::vector<std::unique_ptr<TMemoryStream>> FKept;
  std::unique_ptr<TMemoryStream> FStream;
};
thread_local std::vector<std::unique_ptr<TMemoryStream>> TCodingStream::FKept;

}  // namespace

void TGIFWriter::Flush() {
  if (FCount == 0) return;
  FBuffer[0] = static_cast<Byte>(FCount);
  FTarget->WriteBuffer(FBuffer, FCount + 1);
  FWritten += FCount + 1;
  FCount = 0;
}

void TGIFWriter::Write(const Byte* Data, Integer Count) {
  while (Count > 0) {
    const Integer Part = std::min(Count, 255 - FCount);
    std::memcpy(FBuffer + 1 + FCount, Data, static_cast<size_t>(Part));
    FCount += Part;
    Data += Part;
    Count -= Part;
    if (FCount == 255) Flush();
  }
}

bool TGIFEncoder::Encode(TStream* Stream, Integer Bits, Integer AColorLimit, const Byte* ARaster,
                         bool AInterlaced, Integer AHeight, Integer AWidth, int64_t Limit) {
  if (!TriesFullTable() || FTables != tcBoth) {
    FKeepFullTable = TriesFullTable() && FTables == tcKeptFull;
    FFilledTable = false;
    const bool Fits =
        EncodeOnce(Stream, Bits, AColorLimit, ARaster, AInterlaced, AHeight, AWidth, Limit);
    FKeepFullTable = false;
    return Fits;
  }
  // Both codings in memory; the smaller goes out (the cleared one on a tie).
  // They differ only once the table is full: a raster whose table never
  // filled has one coding, and one given up before its table filled would
  // be given up the other way too.
  const TCodingStream Codings[2];
  FKeepFullTable = false;
  FFilledTable = false;
  const bool Fits = EncodeOnce(Codings[0].Get(), Bits, AColorLimit, ARaster, AInterlaced, AHeight,
                               AWidth, Limit);
  bool FullFits = false;
  if (FFilledTable) {
    // The full table's coding serves only when it is the smaller one.
    FKeepFullTable = true;
    FullFits = EncodeOnce(Codings[1].Get(), Bits, AColorLimit, ARaster, AInterlaced, AHeight,
                          AWidth, Fits ? Codings[0].Length() - 1 : Limit);
    FKeepFullTable = false;
  }
  if (!Fits && !FullFits) return false;
  (FullFits ? Codings[1] : Codings[0]).CopyTo(Stream);
  return true;
}

bool TGIFEncoder::EncodeOnce(TStream* Stream, Integer Bits, Integer AColorLimit,
                             const Byte* ARaster, bool AInterlaced, Integer AHeight, Integer AWidth,
                             int64_t Limit) {
  FColorLimit = AColorLimit;
  FMinCodeSize = Bits < 2 ? 2 : Bits;
  FRaster = ARaster;
  FInterlaced = AInterlaced;
  FHeight = AHeight;
  FWidth = AWidth;
  FStartWidth = FMinCodeSize + 1;
  StreamWriteByte(Stream, static_cast<Byte>(FMinCodeSize));

  FCodeWidth = FStartWidth;
  FWidthLimit = (1 << FCodeWidth) - 1;
  FClearCode = 1 << FMinCodeSize;
  FEndCode = FClearCode + 1;
  FIrstFree = FClearCode + 2;
  FBitAccumulator = 0;
  FBitCount = 0;

  TGIFWriter SubBlocks(Stream);
  // The minimum code size and the terminator take a byte each.
  if (Limit >= 0) SubBlocks.SetLimit(std::max<int64_t>(0, Limit - 2));
  FWriter = &SubBlocks;
  try {
    if (FRaster != nullptr && FWidth > 0 && FHeight > 0) EncodePixels();
    if (!SubBlocks.Over()) PutCode(FEndCode);
  } catch (...) {
    // What was coded stays in the stream as whole sub-blocks.
    FWriter = nullptr;
    SubBlocks.Flush();
    throw;
  }
  FWriter = nullptr;
  if (SubBlocks.Over()) return false;
  SubBlocks.Flush();
  StreamWriteByte(Stream, 0);
  return Limit < 0 || SubBlocks.Written() + 2 <= Limit;
}

void TGIFEncoder::PutCode(Integer Code) {
  if (FBitCount > 0)
    FBitAccumulator = (FBitAccumulator & ((1u << FBitCount) - 1)) + (Cardinal(Code) << FBitCount);
  else
    FBitAccumulator = Cardinal(Code);
  FBitCount += FCodeWidth;
  while (FBitCount >= 8) {
    FWriter->Put(static_cast<Byte>(FBitAccumulator));
    FBitAccumulator >>= 8;
    FBitCount -= 8;
  }
  // The end code's last byte is padded with zero bits.
  if (Code == FEndCode && FBitCount > 0) {
    FWriter->Put(static_cast<Byte>(FBitAccumulator));
    FBitAccumulator = 0;
    FBitCount = 0;
  }
}

void TGIFEncoder::Restart() {
  FJustCleared = true;
  PutCode(FClearCode);
}

void TGIFEncoder::RaiseInvalidColor() { RaiseGIFException(sInvalidColor); }

bool LZWRenumberingKeepsLength(Integer MinCodeSize, int64_t Pixels) {
  // A table refuses only once it holds kCountFrom strings; it holds at
  // most one string fewer than the codes it gave, each taking a pixel.
  return (1 << MinCodeSize) + 2 + THashTable::kCountFrom > GIFCodeMax ||
         Pixels <= THashTable::kCountFrom;
}

Integer LZWUnboundedCodes(Integer MinCodeSize) {
  // Each code after a clear adds a string but the last, and the table
  // fills with the codes from the first free one to GIFCodeMax - 1.
  return std::min<Integer>(GIFCodeMax + 1 - ((1 << MinCodeSize) + 2), THashTable::kCountFrom);
}

bool LZWHoldsAtMostCodes(int64_t Size, Integer MinCodeSize, Integer Codes) {
  // The n-th code after a clear (from 0) is as wide as 2^MinCodeSize + n + 1,
  // the decoder's next free entry then, needs, 12 bits at most; each
  // widening is counted here a code late, and the data as the whole less
  // the code size byte and the terminator.
  const int64_t Count = int64_t{Codes} + 1;
  int64_t Bits = 0;
  for (int64_t n = 0, Width = MinCodeSize + 1; n < Count; ++Width) {
    // The first code past those of this width.
    const int64_t End = Width < 12 ? (int64_t{1} << Width) - (int64_t{1} << MinCodeSize) : Count;
    Bits += (std::min(End, Count) - n) * Width;
    n = std::min(End, Count);
  }
  return (Size - 2) * 8 < Bits;
}

// ---- The frame's side ----

TGIFSubImage::TRasterCoding TGIFSubImage::RasterCoding(Integer Highest) const {
  TRasterCoding Coding;
  const bool HasPixels = FData.Get() != nullptr && FDataSize > 0;
  // A pass over the whole raster: left out where a map sets the code size.
  auto ColorsUsed = [&] {
    return (Highest >= 0 ? Highest : Integer{HighestByte(FData.Get(), FDataSize)}) + 1;
  };
  if (FColorMap->GetCount() > 0) {
    Coding.Bits = FColorMap->BitsPerPixel();
    Coding.ColorLimit = FColorMap->GetCount();
  } else {
    // Frames served by the global map may use every index the document's
    // deepest map can name; without any map, every index its own pixels
    // need (readers supply the colours).
    Coding.Bits = FImage != nullptr ? FImage->GetBitsPerPixel() : 0;
    if (Coding.Bits == 0 && HasPixels) Coding.Bits = BitsNeededForColors(ColorsUsed());
    Coding.ColorLimit = 1 << Coding.Bits;
  }
  Coding.Rle = FImage != nullptr && FImage->GetEncoderKind() == ekRLE;
  Coding.Compact = FImage != nullptr && FImage->GetCompactCoding() && !Coding.Rle;
  // Codes as wide as the frame's own indexes need, however deep its map.
  if (Coding.Compact && HasPixels)
    Coding.Bits = std::min(Coding.Bits, BitsNeededForColors(ColorsUsed()));
  Coding.Own = Coding.Compact && FImage->GetSource() != nullptr && FSourceAt >= 0 &&
               FSourceSize > 0;
  if (Coding.Own) Coding.OwnSize = FSourceSize;
  return Coding;
}

bool TGIFSubImage::ReadCodingAsRead(std::vector<Byte>& Own) {
  TGIFSource* Source = FImage != nullptr ? FImage->GetSource() : nullptr;
  if (Source == nullptr || FSourceAt < 0 || FSourceSize <= 0) return false;
  Own.resize(static_cast<size_t>(FSourceSize));
  return Source->Read(FSourceAt, Own.data(), FSourceSize) && CodesRaster(Own.data(), FSourceSize);
}

namespace {

// A frame's coding as read, read into a block the thread keeps from frame
// to frame; one grown past a megabyte goes once it has served.
std::vector<Byte>& KeptCoding() {
  static thread_local std::vector<Byte> Own;
  return Own;
}
struct TKeptCodingTrim {
  ~TKeptCodingTrim() {
    if (KeptCoding().capacity() > (size_t{1} << 20)) std::vector<Byte>().swap(KeptCoding());
  }
};

}  // namespace

bool TGIFSubImage::CodedAsRead() {
  const TKeptCodingTrim Trim;
  return ReadCodingAsRead(KeptCoding());
}

bool TGIFSubImage::EncodeRasterWith(TStream* Stream, const Byte* Raster,
                                    const TRasterCoding& Coding, int64_t Limit,
                                    TTableTrial* Trial) const {
  std::unique_ptr<TGIFEncoder> Encoder;
  if (Coding.Rle)
    Encoder = std::make_unique<TRLEEncoder>();
  else
    Encoder = std::make_unique<TLZWEncoder>(Coding.Compact);
  if (Trial != nullptr) Encoder->SetTables(Trial->Codings);
  const bool Fits = Encoder->Encode(Stream, Coding.Bits, Coding.ColorLimit, Raster,
                                    GetInterlaced(), GetHeight(), GetWidth(), Limit);
  // Only a coder that tries both tables codes otherwise with the other.
  if (Trial != nullptr) Trial->Filled = Coding.Compact && Encoder->FilledTable();
  return Fits;
}

uint64_t TGIFSubImage::CodingKey(const TRasterCoding& Coding) const {
  constexpr uint64_t kMultiplier = 0xFF51AFD7ED558CCDu;
  uint64_t Key = 0x9E3779B97F4A7C15u;
  auto Mix = [&](uint64_t Value) {
    Key = (Key ^ Value) * kMultiplier;
    Key ^= Key >> 32;
  };
  const Byte* Raster = FData.Get();
  const int64_t Size = Raster != nullptr ? FDataSize : 0;
  // Four lanes of eight bytes, none waiting on another, then folded.
  uint64_t Lanes[4] = {1, 2, 3, 4};
  int64_t At = 0;
  for (; At + 32 <= Size; At += 32)
    for (int i = 0; i < 4; ++i) {
      uint64_t Word;
      std::memcpy(&Word, Raster + At + 8 * i, 8);
      Lanes[i] = (Lanes[i] ^ Word) * kMultiplier;
      Lanes[i] ^= Lanes[i] >> 29;
    }
  for (const uint64_t Lane : Lanes) Mix(Lane);
  for (; At + 8 <= Size; At += 8) {
    uint64_t Word;
    std::memcpy(&Word, Raster + At, 8);
    Mix(Word);
  }
  uint64_t Tail = 0;
  if (At < Size) std::memcpy(&Tail, Raster + At, static_cast<size_t>(Size - At));
  Mix(Tail);
  Mix(static_cast<uint64_t>(Size));
  Mix(uint64_t{GetWidth()} | uint64_t{GetHeight()} << 16 | uint64_t{GetInterlaced()} << 32);
  Mix(static_cast<uint64_t>(Coding.Bits) | static_cast<uint64_t>(Coding.ColorLimit) << 8 |
      uint64_t{Coding.Rle} << 20 | uint64_t{Coding.Compact} << 21 | uint64_t{Coding.Own} << 22);
  Mix(static_cast<uint64_t>(Coding.OwnSize));
  Mix(static_cast<uint64_t>(FSourceAt));
  return Key;
}

bool TGIFSubImage::WriteKeptCoding(TStream* Stream, const TRasterCoding& Coding) {
  if (FImage == nullptr || FImage->GetKeptCodings().empty()) return false;
  auto& Codings = FImage->GetKeptCodings();
  const auto It = Codings.find(this);
  if (It == Codings.end()) return false;
  const TGIFImage::TKeptCoding Kept = std::move(It->second);
  Codings.erase(It);
  // Masking left the coding as read aside only for pixels other than the
  // ones it codes, which it cannot code: ours goes out then, as it did.
  TRasterCoding As = Coding;
  if (Kept.Hidden) {
    As.Own = false;
    As.OwnSize = 0;
  }
  const TRasterCoding& Then = Kept.Coding;
  if (Then.Bits != As.Bits || Then.ColorLimit != As.ColorLimit || Then.Rle != As.Rle ||
      Then.Compact != As.Compact || Then.Own != As.Own || Then.OwnSize != As.OwnSize ||
      Kept.Key != CodingKey(As))
    return false;
  [[maybe_unused]] auto CodedAlike = [&] {
    TMemoryStream Fresh;
    EncodeRaster(&Fresh);
    return Fresh.GetSize() == static_cast<int64_t>(Kept.Data.size()) &&
           std::memcmp(Fresh.GetMemory(), Kept.Data.data(), Kept.Data.size()) == 0;
  };
  PLAT_ASSERT(CodedAlike());
  Stream->WriteBuffer(Kept.Data.data(), static_cast<Integer>(Kept.Data.size()));
  FWroteAsRead = Kept.AsRead;
  return true;
}

bool TGIFSubImage::EncodeRaster(TStream* Stream, int64_t Limit, int64_t* OursSize,
                                TTableTrial* Trial) {
  FWroteAsRead = false;
  const TRasterCoding Coding = Trial != nullptr && Trial->Known ? Trial->Coding : RasterCoding();
  if (Trial != nullptr) {
    Trial->Coding = Coding;
    Trial->Known = true;
  }
  // A coding masking kept for these pixels, coded this way, goes out as it is.
  if (Limit < 0 && OursSize == nullptr && Trial == nullptr && WriteKeptCoding(Stream, Coding))
    return true;
  // The frame's own coding as read, where it still codes these pixels
  // (which this coding has checked against the colour map), read into a
  // buffer the thread keeps, as the codings are.
  auto WriteOwn = [&] {
    std::vector<Byte>& Own = KeptCoding();
    const TKeptCodingTrim Trim;
    if (!ReadCodingAsRead(Own)) return false;
    Stream->WriteBuffer(Own.data(), static_cast<Integer>(FSourceSize));
    FWroteAsRead = true;
    return true;
  };
  if (Coding.Own && Trial != nullptr && Trial->Own == ocFirst &&
      (Limit < 0 || FSourceSize <= Limit) && WriteOwn())
    return true;
  if (!Coding.Own || (Trial != nullptr && Trial->Own == ocLeftOut)) {
    const int64_t Start = OursSize != nullptr ? Stream->GetPosition() : 0;
    const bool Fits = EncodeRasterWith(Stream, FData.Get(), Coding, Limit, Trial);
    if (OursSize != nullptr) *OursSize = Stream->GetPosition() - Start;
    return Fits;
  }
  // The own coding, when it is the smaller. Ours given up past the limit is
  // longer than the own coding wherever that one fits.
  const TCodingStream Ours;
  const bool Fits = EncodeRasterWith(Ours.Get(), FData.Get(), Coding, Limit, Trial);
  if (OursSize != nullptr) *OursSize = Ours.Length();
  if ((!Fits || FSourceSize < Ours.Length()) && (Limit < 0 || FSourceSize <= Limit) && WriteOwn())
    return true;
  if (Fits) Ours.CopyTo(Stream);
  return Fits;
}

}  // namespace gif
