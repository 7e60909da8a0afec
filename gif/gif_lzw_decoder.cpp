// The LZW decoder: turns a frame's image data (minimum code size, data
// sub-blocks, zero terminator) into its raster, rows top to bottom.
#include <algorithm>
#include <cstring>

#include "gif/gif_codecs.h"
#include "gif/gif_common.h"
#include "gif/gif_extensions.h"
#include "gif/gif_messages.h"
#include "gif/gif_stream.h"
#include "gif/gif_subimage.h"

namespace gif {

namespace {

constexpr Integer TableSize = GIFCodeMax + 1;
constexpr Integer StackSize = 8192;
// Results of a decoding step other than a string.
constexpr Integer DataExhausted = -1;
constexpr Integer EndOfInformation = -2;

// The state of decoding one raster.
class TLZWDecoder {
 public:
  TLZWDecoder(TGIFSubImage* AFrame, TStream* AStream) : Frame(AFrame), Stream(AStream) {}

  // Reads the minimum code size; false when there is none.
  bool Start();
  // Stores up to Count pixels at Dest; returns how many, fewer when the
  // codes ended.
  int64_t Fill(Byte* Dest, int64_t Count);
  // After a full raster: one more pixel is asked for, which normally reads
  // the end code; then, unless the terminator was reached, the rest of the
  // image data is skipped so the next block is read from its start.
  void Finish(bool RasterFull);

 private:
  // Pushes the next string's pixels (last pixel first) on the stack;
  // returns 0, or DataExhausted or EndOfInformation.
  [[gnu::always_inline]] Integer DecodeCode();
  [[gnu::always_inline]] Integer ReadCode(Integer Size);
  // Reads sub-blocks until Size bits are at hand; false when the data ends
  // first.
  bool FillBits(Integer Size);
  // Reads the next sub-block behind the two bytes kept from the last one;
  // false when no length byte can be read.
  bool ReadSubBlock();
  // Skips sub-blocks up to and including the zero terminator.
  void SkipSubBlocks();
  void ResetTable();
  void Push(Integer Pixel) {
    // Only a damaged table yields a string longer than the stack.
    if (StackTop >= StackSize) RaiseGIFException(sDecodeCircular);
    Stack[StackTop++] = static_cast<uint16_t>(Pixel);
  }

  TGIFSubImage* Frame;
  TStream* Stream;
  Integer MinCodeSize = 0;
  Integer CodeWidth = 0;
  Integer ClearCode = 0, EndCode = 0;
  Integer NextFree = 0;
  Integer WidenAt = 0;
  Integer LeadPixel = 0, PreviousCode = 0;
  uint16_t Parent[TableSize];
  uint16_t Tail[TableSize];
  uint16_t Stack[StackSize];
  Integer StackTop = 0;
  // Two bytes carried over from the last sub-block, then the current one,
  // then room for reading a code that reaches the end.
  Byte BitBuffer[2 + 255 + 4] = {};
  Integer BitPos = 0, BitEnd = 0, ByteEnd = 2;
  bool Starting = true;
  bool DataEnded = false;    // the zero terminator was read
  bool StreamEnded = false;  // no length byte could be read
  bool EndSkipped = false;   // the end code skipped the rest of the data
};

bool TLZWDecoder::Start() {
  Byte Size;
  if (!StreamReadByte(Stream, Size)) return false;
  // The clear code and the first entries must fit the 4096-entry table.
  if (Size > 11) RaiseGIFException(sInvalidData);
  MinCodeSize = Size;
  CodeWidth = MinCodeSize + 1;
  ClearCode = 1 << MinCodeSize;
  EndCode = ClearCode + 1;
  WidenAt = 2 * ClearCode;
  NextFree = ClearCode + 2;
  return true;
}

int64_t TLZWDecoder::Fill(Byte* Dest, int64_t Count) {
  int64_t Stored = 0;
  while (Stored < Count) {
    if (StackTop == 0 && DecodeCode() < 0) break;
    const int64_t n = std::min<int64_t>(StackTop, Count - Stored);
    for (int64_t i = 0; i < n; ++i) Dest[Stored++] = static_cast<Byte>(Stack[--StackTop]);
  }
  return Stored;
}

void TLZWDecoder::Finish(bool RasterFull) {
  if (RasterFull) {
    if (StackTop > 0)
      --StackTop;
    else
      DecodeCode();
  }
  if (!DataEnded && !StreamEnded && !EndSkipped) SkipSubBlocks();
}

void TLZWDecoder::ResetTable() {
  for (Integer c = 0; c < ClearCode; ++c) {
    Tail[c] = static_cast<uint16_t>(c);
    Parent[c] = 0;
  }
  std::memset(Tail + ClearCode, 0, sizeof(Tail[0]) * (TableSize - ClearCode));
  std::memset(Parent + ClearCode, 0, sizeof(Parent[0]) * (TableSize - ClearCode));
  CodeWidth = MinCodeSize + 1;
  WidenAt = 2 * ClearCode;
  NextFree = ClearCode + 2;
  StackTop = 0;
}

inline Integer TLZWDecoder::DecodeCode() {
  Integer Code = ReadCode(CodeWidth);
  if (Code < 0) return Code;

  if (Code == ClearCode) {
    ResetTable();
    do Code = ReadCode(CodeWidth);
    while (Code == ClearCode);
    if (Code < 0) return Code;
    // Whatever follows a clear is a pixel, even the end code.
    LeadPixel = PreviousCode = Code;
    Push(Code);
    return 0;
  }

  if (Code == EndCode) {
    if (!DataEnded) {
      SkipSubBlocks();
      EndSkipped = true;
    }
    return EndOfInformation;
  }

  const Integer ThisCode = Code;
  if (Code >= NextFree) {
    // Not yet in the table: the previous string and its own first pixel.
    Push(LeadPixel);
    Code = PreviousCode;
  }
  while (Code >= ClearCode) {
    Push(Tail[Code]);
    if (Parent[Code] == Code) RaiseGIFException(sDecodeCircular);
    Code = Parent[Code];
  }
  LeadPixel = Tail[Code];
  Push(LeadPixel);

  // A full table adds nothing and keeps 12-bit codes until a clear.
  if (NextFree < TableSize) {
    Parent[NextFree] = static_cast<uint16_t>(PreviousCode);
    Tail[NextFree] = static_cast<uint16_t>(LeadPixel);
    ++NextFree;
    if (NextFree >= WidenAt && WidenAt < TableSize) {
      WidenAt *= 2;
      ++CodeWidth;
    }
  }
  PreviousCode = ThisCode;
  return 0;
}

inline Integer TLZWDecoder::ReadCode(Integer Size) {
  // Before the first code BitEnd is 0, so the start takes the slow path.
  if (BitPos + Size >= BitEnd) [[unlikely]] {
    if (Starting) {
      // Every raster starts with a fresh table, clear code or not.
      Starting = false;
      return ClearCode;
    }
    if (!FillBits(Size)) return DataExhausted;
  }
  const Integer Index = BitPos >> 3;
  const Cardinal Bits = Cardinal(BitBuffer[Index]) | (Cardinal(BitBuffer[Index + 1]) << 8) |
                        (Cardinal(BitBuffer[Index + 2]) << 16);
  const Integer Shift = BitPos & 7;
  BitPos += Size;
  return static_cast<Integer>((Bits >> Shift) & ((1u << Size) - 1));
}

bool TLZWDecoder::FillBits(Integer Size) {
  // Short sub-blocks may take several reads before a code is whole; a code
  // is never taken from bytes that were not read.
  do {
    if (DataEnded) {
      if (BitPos >= BitEnd) Frame->ReportWarning(1, sDecoderUnderrun);
      return false;
    }
    if (!ReadSubBlock()) return false;
  } while (BitPos + Size > BitEnd);
  return true;
}

bool TLZWDecoder::ReadSubBlock() {
  // The unread bits (fewer than a code) are in the last two bytes.
  BitBuffer[0] = BitBuffer[ByteEnd - 2];
  BitBuffer[1] = BitBuffer[ByteEnd - 1];
  Byte Length;
  if (!StreamReadByte(Stream, Length)) {
    StreamEnded = true;
    return false;
  }
  Integer Count = 0;
  if (Length == 0) {
    DataEnded = true;
  } else {
    Count = std::max(Stream->Read(BitBuffer + 2, Length), 0);
    if (Count < Length) Frame->ReportWarning(1, sOutOfData);
  }
  ByteEnd = Count + 2;
  BitPos = BitPos - BitEnd + 16;
  BitEnd = ByteEnd * 8;
  return true;
}

void TLZWDecoder::SkipSubBlocks() {
  Byte Length;
  while (StreamReadByte(Stream, Length) && Length != 0) Stream->Seek(Length, soFromCurrent);
}

}  // namespace

void TGIFSubImage::DecodeRaster(TStream* Stream) {
  AllocateRaster();
  const Byte Fill =
      FTransparent && FGraphicControl != nullptr ? FGraphicControl->GetTransparentColorIndex() : 0;
  if (FDataSize > 0) std::memset(FData.get(), Fill, static_cast<size_t>(FDataSize));

  auto Decoder = std::make_unique<TLZWDecoder>(this, Stream);
  if (!Decoder->Start()) return;
  const Integer Width = GetWidth(), Height = GetHeight();
  bool Full = true;
  if (!GetInterlaced()) {
    Full = Decoder->Fill(FData.get(), FDataSize) == FDataSize;
  } else {
    // Rows 0, 8, 16, ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, ...
    Integer Row = 0, Step = 8, Pass = 0;
    for (Integer i = 0; i < Height && Full; ++i) {
      Full = Decoder->Fill(FData.get() + int64_t{Row} * Width, Width) == Width;
      Row += Step;
      while (Row >= Height && Pass < 4) {
        if (Pass > 0) Step /= 2;
        ++Pass;
        Row = Step / 2;
      }
    }
  }
  Decoder->Finish(Full);
}

}  // namespace gif
