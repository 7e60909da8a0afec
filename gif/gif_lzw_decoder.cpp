// The LZW decoder: turns a frame's image data (minimum code size, data
// sub-blocks, zero terminator) into its raster, rows top to bottom.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "gif/gif_codecs.h"
#include "gif/gif_common.h"
#include "gif/gif_extensions.h"
#include "gif/gif_messages.h"
#include "gif/gif_stream.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/decode_limits.h"

namespace gif {

namespace {

// LZW codes are at least three bits long and each yields at most 4096
// pixels: no more pixels than this per byte of image data.
constexpr int64_t kLzwPixelsPerByte = 4096 * 8 / 3 + 1;

constexpr Integer TableSize = GIFCodeMax + 1;
constexpr Integer StackSize = 8192;
// Results of a decoding step other than a string.
constexpr Integer DataExhausted = -1;
constexpr Integer EndOfInformation = -2;

// Copies Count bytes that do not overlap, touching none past them: short
// strings, the common case, in a move or two.
[[gnu::always_inline]] inline void CopyString(Byte* To, const Byte* From, Integer Count) {
  if (Count >= 8) {
    if (Count > 16) {
      std::memcpy(To, From, static_cast<size_t>(Count));
      return;
    }
    uint64_t Head, Tail;
    std::memcpy(&Head, From, 8);
    std::memcpy(&Tail, From + Count - 8, 8);
    std::memcpy(To, &Head, 8);
    std::memcpy(To + Count - 8, &Tail, 8);
  } else if (Count >= 4) {
    uint32_t Head, Tail;
    std::memcpy(&Head, From, 4);
    std::memcpy(&Tail, From + Count - 4, 4);
    std::memcpy(To, &Head, 4);
    std::memcpy(To + Count - 4, &Tail, 4);
  } else {
    To[0] = From[0];
    To[Count / 2] = From[Count / 2];
    To[Count - 1] = From[Count - 1];
  }
}

// How many of a string's first pixels its entry keeps, packed in a word
// with the first pixel lowest and zeros behind a shorter string: most
// strings are that short, and are written from the table with one store,
// reading no output that was just written.
constexpr Integer kHeadSize = 8;

// A head with Pixel appended to a string of Length pixels.
[[gnu::always_inline]] inline uint64_t AppendToHead(uint64_t Head, Integer Length, Integer Pixel) {
  return Length < kHeadSize ? Head | (uint64_t{static_cast<Byte>(Pixel)} << (8 * Length)) : Head;
}

// Stores all kHeadSize pixels of Head at To, the first one first.
[[gnu::always_inline]] inline void StoreHead(Byte* To, uint64_t Head) {
  if constexpr (std::endian::native == std::endian::big) Head = __builtin_bswap64(Head);
  std::memcpy(To, &Head, sizeof Head);
}

// Copies Count bytes in 16-byte moves, writing up to 15 bytes of junk
// beyond them. From must not lie within the Count bytes at To, but may lie
// in the junk: each move reads its 16 bytes before it writes.
[[gnu::always_inline]] inline void CopyOver(Byte* To, const Byte* From, Integer Count) {
  for (Integer Done = 0; Done < Count; Done += 16) {
    Byte Block[16];
    std::memcpy(Block, From + Done, 16);
    std::memcpy(To + Done, Block, 16);
  }
}

// The state of decoding one raster.
class TLZWDecoder {
 public:
  // KeepsOutput: what was stored stays where it was, so strings may be
  // copied from it; without it (a buffer used again for every row) they
  // are always built from the table.
  TLZWDecoder(TGIFSubImage* AFrame, TStream* AStream, bool KeepsOutput = true)
      : FRame(AFrame), FStream(AStream), FKeepsOutput(KeepsOutput) {}

  // Reads the minimum code size; false when there is none.
  bool Start();
  // Stores up to Count pixels at Dest; returns how many, fewer when the
  // codes ended.
  int64_t Fill(Byte* Dest, int64_t Count);
  // How many pixels the last Fill stored before it raised.
  int64_t StoredBeforeError() const { return FStoredBeforeError; }
  // After a full raster: one more pixel is asked for, which normally reads
  // the end code; then, unless the terminator was reached, the rest of the
  // image data is skipped so the next block is read from its start.
  void Finish(bool RasterFull);
  // Damage goes unreported; Sound tells whether there was any.
  void SetQuiet() { FQuiet = true; }
  // No damage was met: no warning, no code that names no string.
  bool Sound() const { return !FWarned && !FUnsound; }
  // After a full raster: whether the data end with its last pixel: the end
  // code follows, or only fewer bits than a code or the zero bits that fill
  // up the last byte do (writers may leave the end code out, or cut it to
  // the byte, as every reader stops at a full raster).
  bool EndsWithRaster();

 private:
  // Decodes codes straight into Out for as long as each is a sound string
  // that its head holds or whose place is known, and which fits in Room
  // with 15 bytes to spare, the code's bits already at hand; stops before
  // the first code that is not, leaving it unread. Returns the pixels
  // written.
  int64_t DecodeRun(Byte* Out, int64_t Room);
  // Pushes the next string's pixels (last pixel first) on the stack;
  // returns 0, or DataExhausted or EndOfInformation.
  Integer DecodeCode() { return DecodeGiven(ReadCode(FCodeWidth)); }
  // DecodeCode for a code already read (or a negative result of reading).
  Integer DecodeGiven(Integer Code);
  // Decodes the next code straight into Out when its string is known to be
  // sound and fits in Room; otherwise as DecodeCode. Returns the pixels
  // written to Out (0 when they went to the stack), or a negative result.
  [[gnu::always_inline]] int64_t DecodeInto(Byte* Out, int64_t Room);
  // Adds the previous string plus the current lead pixel to the table;
  // At is where that string stands whole in the output, or null.
  [[gnu::always_inline]] void AddEntry(const Byte* At = nullptr);
  // Writes the string of a sound entry at Out: from its head when that is
  // all of it, else copied from where it stands in the output already, or
  // walked back from its last pixel.
  [[gnu::always_inline]] void WriteString(Byte* Out, Integer Code, Integer Length) const;
  [[gnu::always_inline]] Integer ReadCode(Integer Size);
  void FillFrom(Byte* Dest, int64_t Count, int64_t& Stored);
  // Reads sub-blocks until Size bits are at hand; false when the data ends
  // first.
  bool FillBits(Integer Size);
  // Reads the next sub-block behind the two bytes kept from the last one;
  // false when no length byte can be read.
  bool ReadSubBlock();
  // Skips sub-blocks up to and including the zero terminator.
  void SkipSubBlocks();
  void ResetTable();
  void Warn(const char* Message) {
    if (FQuiet)
      FWarned = true;
    else
      FRame->ReportWarning(1, Message);
  }
  // The file ends inside the data: told once, in a sub-block cut short or
  // where the next one should start.
  void WarnCutShort() {
    if (!FCutShort) Warn(sOutOfData);
    FCutShort = true;
  }
  // The length of Code's string, 0 for one not sound or not yet added
  // since the last clear.
  Integer LengthOf(Integer Code) const { return Code < FNextFree ? FLength[Code] : 0; }
  void Push(Integer Pixel) {
    // Only a damaged table yields a string longer than the stack.
    if (FStackTop >= StackSize) RaiseGIFException(sDecodeCircular);
    FStack[FStackTop++] = static_cast<uint16_t>(Pixel);
  }

  TGIFSubImage* FRame;
  TStream* FStream;
  bool FKeepsOutput;
  Integer FMinCodeSize = 0;
  Integer FCodeWidth = 0;
  Integer FClearCode = 0, FEndCode = 0;
  Integer FNextFree = 0;
  Integer FWidenAt = 0;
  Integer FLeadPixel = 0, FPreviousCode = 0;
  // Every table has one spare entry behind the last code: see FHead.
  uint16_t FParent[TableSize + 1];
  uint16_t FTail[TableSize + 1];
  // Length of each entry whose string is sound (built only from earlier
  // entries); a length of 0 marks a string that damaged data made, which
  // only the stack path decodes. Entries not added since the last clear are
  // never read: they count as length 0, tail 0 and prefix 0 (see LengthOf
  // and DecodeGiven), so a clear need not wipe the table. A sound string's
  // first pixel is the first one it wrote to the output.
  uint16_t FLength[TableSize + 1];
  // The first kHeadSize pixels of each sound entry's string, as its
  // length says (see kHeadSize); a spare entry behind the table takes what
  // a full table adds, so the run loop need not test for it.
  uint64_t FHead[TableSize + 1];
  // Where each entry's string stands whole in the output, or null; read
  // only for sound strings longer than their head, and only while the
  // output is kept. An entry is the previous string and the first pixel of
  // the one after it, so when both went to the output one after the other,
  // the new entry stands where the previous string starts. Left unset until
  // an entry is added (only added entries are read): clearing 32 KB for
  // every frame cost small frames most of their decoding time.
  const Byte* FWhere[TableSize + 1];
  // The string of the previous code where it stands whole in the output
  // (written straight there, or taken from the stack whole); null when it
  // does not.
  const Byte* FLastStart = nullptr;
  const Byte* FLastEnd = nullptr;
  uint16_t FStack[StackSize];
  Integer FStackTop = 0;
  // The stack holds the whole string of the previous code.
  bool FStackWhole = false;
  int64_t FStoredBeforeError = 0;
  // Two bytes carried over from the last sub-block, then the current one,
  // then room for reading eight bytes from the last one.
  Byte FBitBuffer[2 + 255 + 8] = {};
  Integer FBitPos = 0, FBitEnd = 0, FByteEnd = 2;
  bool FStarting = true;
  bool FDataEnded = false;    // the zero terminator was read
  bool FStreamEnded = false;  // no length byte could be read
  bool FEndSkipped = false;   // the end code skipped the rest of the data
  bool FFinishing = false;    // the raster is done: only the end is looked for
  bool FQuiet = false;        // damage is noted, not reported
  bool FWarned = false;       // damage was noted
  bool FCutShort = false;     // the file's end inside the data was told
  bool FUnsound = false;      // a code named no string of the table
};

bool TLZWDecoder::Start() {
  Byte Size;
  if (!StreamReadByte(FStream, Size)) return false;
  // The clear code and the first entries must fit the 4096-entry table.
  if (Size > 11) RaiseGIFException(sInvalidData);
  FMinCodeSize = Size;
  FCodeWidth = FMinCodeSize + 1;
  FClearCode = 1 << FMinCodeSize;
  FEndCode = FClearCode + 1;
  FWidenAt = 2 * FClearCode;
  FNextFree = FClearCode + 2;
  // Roots never change; the clear and end codes are entries of no string.
  for (Integer c = 0; c < FClearCode; ++c) {
    FTail[c] = static_cast<uint16_t>(c);
    FParent[c] = 0;
    FLength[c] = 1;
    FHead[c] = static_cast<Byte>(c);
    FWhere[c] = nullptr;
  }
  for (Integer c = FClearCode; c < FClearCode + 2; ++c) {
    FTail[c] = FParent[c] = FLength[c] = 0;
    FHead[c] = 0;
    FWhere[c] = nullptr;
  }
  return true;
}

int64_t TLZWDecoder::Fill(Byte* Dest, int64_t Count) {
  int64_t Stored = 0;
  try {
    FillFrom(Dest, Count, Stored);
  } catch (...) {
    FStoredBeforeError = Stored;
    throw;
  }
  return Stored;
}

void TLZWDecoder::FillFrom(Byte* Dest, int64_t Count, int64_t& Stored) {
  while (Stored < Count) {
    if (FStackTop == 0) {
      Stored += DecodeRun(Dest + Stored, Count - Stored);
      if (Stored == Count) break;
      const int64_t Written = DecodeInto(Dest + Stored, Count - Stored);
      if (Written < 0) break;
      Stored += Written;
      continue;
    }
    const int64_t n = std::min<int64_t>(FStackTop, Count - Stored);
    // A string taken from the stack whole stands in the output like one
    // written straight there.
    Byte* Start = Dest + Stored;
    const bool Whole = FStackWhole && n == FStackTop;
    FStackWhole = false;
    for (int64_t i = 0; i < n; ++i) Dest[Stored++] = static_cast<Byte>(FStack[--FStackTop]);
    FLastStart = Whole ? Start : nullptr;
    FLastEnd = Whole ? Start + n : nullptr;
  }
}

void TLZWDecoder::Finish(bool RasterFull) {
  FFinishing = true;
  if (RasterFull) {
    if (FStackTop > 0)
      --FStackTop;
    else
      DecodeCode();
  }
  if (!FDataEnded && !FStreamEnded && !FEndSkipped) SkipSubBlocks();
}

bool TLZWDecoder::EndsWithRaster() {
  if (FStackTop != 0) return false;
  // Running out of data here is no damage: the raster is whole.
  FFinishing = true;
  const Integer Left = FBitEnd - FBitPos;
  if (Left < FCodeWidth || (Left < 8 && (FBitBuffer[FBitPos >> 3] >> (FBitPos & 7)) == 0)) {
    if (FDataEnded) return true;
    Byte Length;
    if (!StreamReadByte(FStream, Length)) return false;
    if (Length == 0) {
      FDataEnded = true;
      return true;
    }
    FStream->Seek(-1, soFromCurrent);
  }
  return DecodeCode() == EndOfInformation;
}

void TLZWDecoder::ResetTable() {
  FCodeWidth = FMinCodeSize + 1;
  FWidenAt = 2 * FClearCode;
  FNextFree = FClearCode + 2;
  FStackTop = 0;
}

inline void TLZWDecoder::AddEntry(const Byte* At) {
  // A full table adds nothing and keeps 12-bit codes until a clear.
  if (FNextFree >= TableSize) return;
  // A string that is not sound, or output that is not kept, leaves no
  // place to copy from.
  FWhere[FNextFree] = !FKeepsOutput || LengthOf(FPreviousCode) == 0 ? nullptr : At;
  FParent[FNextFree] = static_cast<uint16_t>(FPreviousCode);
  FTail[FNextFree] = static_cast<uint16_t>(FLeadPixel);
  // Entries at or beyond the next free one have length 0, so a string that
  // grows from an undefined code, or from the clear or end code taken as a
  // pixel, stays marked.
  const Integer PreviousLength = LengthOf(FPreviousCode);
  FLength[FNextFree] = PreviousLength == 0 ? 0 : static_cast<uint16_t>(PreviousLength + 1);
  FHead[FNextFree] =
      PreviousLength == 0 ? 0 : AppendToHead(FHead[FPreviousCode], PreviousLength, FLeadPixel);
  ++FNextFree;
  if (FNextFree >= FWidenAt && FWidenAt < TableSize) {
    FWidenAt *= 2;
    ++FCodeWidth;
  }
}

inline void TLZWDecoder::WriteString(Byte* Out, Integer Code, Integer Length) const {
  if (Length <= kHeadSize) {
    Byte Head[kHeadSize];
    StoreHead(Head, FHead[Code]);
    CopyString(Out, Head, Length);
    return;
  }
  // A copy only from before Out: output after it is not written yet.
  if (const Byte* From = FWhere[Code]; FKeepsOutput && From != nullptr && From + Length <= Out) {
    CopyString(Out, From, Length);
    return;
  }
  // Written from the last pixel back; a sound string ends at a root.
  Byte* p = Out + Length - 1;
  Integer c = Code;
  while (c >= FClearCode) {
    *p-- = static_cast<Byte>(FTail[c]);
    c = FParent[c];
  }
  *p = static_cast<Byte>(c);
}

inline int64_t TLZWDecoder::DecodeInto(Byte* Out, int64_t Room) {
  const Integer Code = ReadCode(FCodeWidth);
  if (Code < 0 || Code == FClearCode || Code == FEndCode) {
    FLastStart = FLastEnd = nullptr;
    return DecodeGiven(Code);
  }
  // The previous string, when it ends where this one starts.
  const Byte* Previous = FLastEnd == Out ? FLastStart : nullptr;
  Integer Length;
  if (Code < FNextFree) {
    Length = FLength[Code];
    if (Length == 0 || Length > Room) {
      FLastStart = FLastEnd = nullptr;
      return DecodeGiven(Code);
    }
    WriteString(Out, Code, Length);
    FLeadPixel = Out[0];
  } else {
    // The code being defined: the previous string and its own first pixel.
    const Integer PreviousLength = LengthOf(FPreviousCode);
    if (Code != FNextFree || PreviousLength == 0 || PreviousLength + 1 > Room) {
      FLastStart = FLastEnd = nullptr;
      return DecodeGiven(Code);
    }
    if (Previous != nullptr && PreviousLength > kHeadSize)
      CopyString(Out, Previous, PreviousLength);
    else
      WriteString(Out, FPreviousCode, PreviousLength);
    Out[PreviousLength] = static_cast<Byte>(FLeadPixel);
    Length = PreviousLength + 1;
  }
  AddEntry(Previous);
  FPreviousCode = Code;
  FLastStart = Out;
  FLastEnd = Out + Length;
  return Length;
}

int64_t TLZWDecoder::DecodeRun(Byte* Out, int64_t Room) {
  // The state lives in locals here: stores through Out could otherwise
  // alias every field.
  const Byte* const Bits = FBitBuffer;
  const Integer BitEnd = FBitEnd;
  Integer BitPos = FBitPos;
  Integer Width = FCodeWidth;
  Cardinal Mask = (1u << Width) - 1;
  Integer BitStop = BitEnd - Width;
  Integer NextFree = FNextFree;
  // Once codes are 12 bits wide they widen no more.
  Integer WidenAt = FWidenAt < TableSize ? FWidenAt : TableSize + 1;
  Integer Previous = FPreviousCode;
  Integer PreviousLength = LengthOf(Previous);
  uint64_t PreviousHead = PreviousLength == 0 ? 0 : FHead[Previous];
  const Byte* PreviousStart = FLastEnd == Out ? FLastStart : nullptr;
  const bool Keeps = FKeepsOutput;
  Byte* p = Out;
  Byte* const Limit = Out + Room;
  // Up to here any string fits with the 15 bytes its moves may spill;
  // beyond, each is measured against the room left.
  Byte* const RoomyEnd = Room > TableSize + 15 ? Limit - (TableSize + 15) : Out;
  // As ReadCode: a code reaching the last bit at hand takes the slow path.
  while (BitPos < BitStop) {
    uint64_t Window;
    std::memcpy(&Window, Bits + (BitPos >> 3), 8);
    const Integer Code = static_cast<Integer>((Window >> (BitPos & 7)) & Mask);
    Integer Length;
    uint64_t Head;
    if (Code < NextFree) {
      Length = FLength[Code];
      Head = FHead[Code];
      if (p >= RoomyEnd && Length + 15 > Limit - p) break;
      // Clear and end codes, and strings that are not sound, have length 0.
      if (static_cast<Cardinal>(Length - 1) < static_cast<Cardinal>(kHeadSize)) [[likely]] {
        StoreHead(p, Head);
      } else {
        // A longer string is copied from output before p, where it stands
        // whole.
        const Byte* From = FWhere[Code];
        if (Length == 0 || !Keeps || From == nullptr || From + Length > p) break;
        CopyOver(p, From, Length);
      }
    } else {
      // The code being defined: the previous string and its first pixel.
      if ((Code != NextFree) | (PreviousLength == 0)) break;
      Length = PreviousLength + 1;
      if (p >= RoomyEnd && Length + 15 > Limit - p) break;
      Head = AppendToHead(PreviousHead, PreviousLength, static_cast<Byte>(PreviousHead));
      if (Length <= kHeadSize) {
        StoreHead(p, Head);
      } else {
        if (PreviousStart == nullptr) break;
        CopyOver(p, PreviousStart, PreviousLength);
        p[PreviousLength] = static_cast<Byte>(PreviousHead);
      }
    }
    const Byte Lead = static_cast<Byte>(Head);
    BitPos += Width;
    // A full table adds nothing and keeps 12-bit codes until a clear: the
    // entry then goes to the spare one behind the table, which no code
    // reads.
    FWhere[NextFree] = PreviousStart;
    FParent[NextFree] = static_cast<uint16_t>(Previous);
    FTail[NextFree] = Lead;
    FLength[NextFree] = static_cast<uint16_t>(PreviousLength + (PreviousLength != 0));
    FHead[NextFree] = AppendToHead(PreviousHead, PreviousLength, Lead);
    NextFree += NextFree < TableSize;
    if (NextFree >= WidenAt) [[unlikely]] {
      WidenAt = WidenAt * 2 < TableSize ? WidenAt * 2 : TableSize + 1;
      ++Width;
      Mask = (1u << Width) - 1;
      BitStop = BitEnd - Width;
    }
    Previous = Code;
    PreviousLength = Length;
    PreviousHead = Head;
    PreviousStart = p;
    p += Length;
  }
  if (p == Out) return 0;
  FBitPos = BitPos;
  FCodeWidth = Width;
  FNextFree = NextFree;
  FWidenAt = WidenAt > TableSize ? TableSize : WidenAt;
  FPreviousCode = Previous;
  FLeadPixel = static_cast<Byte>(PreviousHead);
  FLastStart = PreviousStart;
  FLastEnd = p;
  return p - Out;
}

Integer TLZWDecoder::DecodeGiven(Integer Code) {
  if (Code < 0) return Code;

  if (Code == FClearCode) {
    ResetTable();
    do Code = ReadCode(FCodeWidth);
    while (Code == FClearCode);
    if (Code < 0) return Code;
    // An end code right after a clear ends the data: what the frame lacks
    // keeps the fill.
    if (Code == FEndCode) {
      if (!FFinishing) Warn(sOutOfData);
      return DecodeGiven(Code);
    }
    // A string starts from a root; anything else is the stream's damage.
    if (Code > FEndCode) FUnsound = true;
    FLeadPixel = FPreviousCode = Code;
    Push(Code);
    FStackWhole = true;
    return 0;
  }

  if (Code == FEndCode) {
    if (!FDataEnded) {
      SkipSubBlocks();
      FEndSkipped = true;
    }
    return EndOfInformation;
  }

  const Integer ThisCode = Code;
  if (Code >= FNextFree) {
    // Not yet in the table: the previous string and its own first pixel.
    // Only the entry being defined may be named so.
    if (Code > FNextFree) FUnsound = true;
    Push(FLeadPixel);
    Code = FPreviousCode;
  }
  while (Code >= FClearCode) {
    const bool Added = Code < FNextFree;
    if (!Added || Code <= FEndCode) FUnsound = true;
    Push(Added ? FTail[Code] : 0);
    const Integer Parent = Added ? FParent[Code] : 0;
    if (Parent == Code) RaiseGIFException(sDecodeCircular);
    Code = Parent;
  }
  FLeadPixel = FTail[Code];
  Push(FLeadPixel);
  FStackWhole = true;
  AddEntry();
  FPreviousCode = ThisCode;
  return 0;
}

inline Integer TLZWDecoder::ReadCode(Integer Size) {
  // Before the first code BitEnd is 0, so the start takes the slow path.
  if (FBitPos + Size >= FBitEnd) [[unlikely]] {
    if (FStarting) {
      // Every raster starts with a fresh table, clear code or not.
      FStarting = false;
      return FClearCode;
    }
    if (!FillBits(Size)) return DataExhausted;
  }
  const Integer Index = FBitPos >> 3;
  const Cardinal Bits = Cardinal(FBitBuffer[Index]) | (Cardinal(FBitBuffer[Index + 1]) << 8) |
                        (Cardinal(FBitBuffer[Index + 2]) << 16);
  const Integer Shift = FBitPos & 7;
  FBitPos += Size;
  return static_cast<Integer>((Bits >> Shift) & ((1u << Size) - 1));
}

bool TLZWDecoder::FillBits(Integer Size) {
  // Short sub-blocks may take several reads before a code is whole; a code
  // is never taken from bytes that were not read, and a code whole in the
  // bytes at hand is taken however the data go on.
  while (FBitPos + Size > FBitEnd) {
    if (FDataEnded) {
      // Past a whole raster the data may end anywhere; before it, the bits
      // of a code cut short are no pixels.
      if (!FFinishing) Warn(sDecoderUnderrun);
      return false;
    }
    if (!ReadSubBlock()) return false;
  }
  return true;
}

bool TLZWDecoder::ReadSubBlock() {
  // The unread bits (fewer than a code) are in the last two bytes.
  FBitBuffer[0] = FBitBuffer[FByteEnd - 2];
  FBitBuffer[1] = FBitBuffer[FByteEnd - 1];
  Byte Length;
  if (!StreamReadByte(FStream, Length)) {
    FStreamEnded = true;
    // Past a whole raster the file may end here.
    if (!FFinishing) WarnCutShort();
    return false;
  }
  Integer Count = 0;
  if (Length == 0) {
    FDataEnded = true;
  } else {
    Count = std::max(FStream->Read(FBitBuffer + 2, Length), 0);
    if (Count < Length) WarnCutShort();
  }
  FByteEnd = Count + 2;
  FBitPos = FBitPos - FBitEnd + 16;
  FBitEnd = FByteEnd * 8;
  return true;
}

void TLZWDecoder::SkipSubBlocks() {
  Byte Length;
  while (StreamReadByte(FStream, Length) && Length != 0) FStream->Seek(Length, soFromCurrent);
}

// Frames larger than this have their own data counted before their raster
// is allocated; smaller ones are bounded by the document's data as a whole.
constexpr int64_t kCountDataAbove = int64_t{1} << 20;

}  // namespace

int64_t ImageDataBytes(TStream* Stream) {
  const int64_t Start = Stream->GetPosition();
  int64_t Bytes = 0;
  Byte Length;
  if (StreamReadByte(Stream, Length)) {
    const int64_t End = Stream->GetSize();
    while (StreamReadByte(Stream, Length) && Length != 0) {
      const int64_t At = Stream->GetPosition();
      Bytes += std::min<int64_t>(Length, std::max<int64_t>(End - At, 0));
      if (At + Length >= End) break;
      Stream->Seek(Length, soFromCurrent);
    }
  }
  Stream->SetPosition(Start);
  return Bytes;
}

namespace {

// Moves the rows of Data from the order an interlaced raster stores them
// (rows 0, 8, 16, ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, ...) to
// top to bottom, following each cycle of the order with one spare row.
void Deinterlace(Byte* Data, Integer Width, Integer Height) {
  if (Height < 3) return;  // rows 0 and 1 come in order
  // Source[r]: the stored position of row r.
  std::vector<Integer> Source(static_cast<size_t>(Height));
  Integer Stored = 0;
  for (const auto& [Start, Step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
    for (Integer r = Start; r < Height; r += Step) Source[static_cast<size_t>(r)] = Stored++;
  const auto Row = [&](Integer r) { return Data + int64_t{r} * Width; };
  const auto RowBytes = static_cast<size_t>(Width);
  std::vector<Byte> Spare(RowBytes);
  std::vector<bool> Done(static_cast<size_t>(Height));
  for (Integer r = 0; r < Height; ++r) {
    if (Done[static_cast<size_t>(r)] || Source[static_cast<size_t>(r)] == r) continue;
    // Row r's place is taken by the row stored there, and so on round the
    // cycle until it comes back to r.
    std::memcpy(Spare.data(), Row(r), RowBytes);
    Integer To = r;
    for (Integer From = Source[static_cast<size_t>(r)]; From != r;
         From = Source[static_cast<size_t>(From)]) {
      std::memcpy(Row(To), Row(From), RowBytes);
      Done[static_cast<size_t>(To)] = true;
      To = From;
    }
    std::memcpy(Row(To), Spare.data(), RowBytes);
    Done[static_cast<size_t>(To)] = true;
  }
}

// Skips a frame's image data, read or not.
void SkipImageData(TStream* Stream) {
  Byte Length;
  if (!StreamReadByte(Stream, Length)) return;
  while (StreamReadByte(Stream, Length) && Length != 0) Stream->Seek(Length, soFromCurrent);
}

// The decoder of one raster, in a block the thread keeps for its next
// one: a block of the decoder's size (some 100 KB) taken and given back
// for every frame makes the C library's heap grow and shrink again, a page
// fault for each of its pages every time. A decoder made while the
// thread's own is in use (a warning's handler reading another file) has a
// block of its own.
class TDecoderLease {
 public:
  template <class... TArgs>
  explicit TDecoderLease(TArgs&&... Args) {
    if (FBusy) {
      FOwn = std::make_unique<TLZWDecoder>(std::forward<TArgs>(Args)...);
      FDecoder = FOwn.get();
      return;
    }
    if (!FKept) FKept.reset(new TBlock);
    FDecoder = new (FKept->Bytes) TLZWDecoder(std::forward<TArgs>(Args)...);
    FBusy = true;
  }
  ~TDecoderLease() {
    if (FOwn) return;
    FDecoder->~TLZWDecoder();
    FBusy = false;
  }
  TDecoderLease(const TDecoderLease&) = delete;
  TDecoderLease& operator=(const TDecoderLease&) = delete;
  TLZWDecoder* operator->() const { return FDecoder; }

 private:
  struct TBlock {
    alignas(TLZWDecoder) unsigned char Bytes[sizeof(TLZWDecoder)];
  };
  static thread_local std::unique_ptr<TBlock> FKept;
  static thread_local bool FBusy;
  TLZWDecoder* FDecoder = nullptr;
  std::unique_ptr<TLZWDecoder> FOwn;
};
thread_local std::unique_ptr<TDecoderLease::TBlock> TDecoderLease::FKept;
thread_local bool TDecoderLease::FBusy = false;

}  // namespace

void TGIFSubImage::DecodeRaster(TStream* Stream) {
  const int64_t Size = int64_t{GetWidth()} * int64_t{GetHeight()};
  if (Size == 0) {
    // A frame of no area (its size said so, and the screen had none to
    // lend) has no raster to decode into.
    SkipImageData(Stream);
    FPixelsRead = 0;
    return;
  }
  if (Size > GIFMaxRasterSize) RaiseGIFException(sImageTooLarge);
  // A large frame may cost no more than its own data can describe; what a
  // frame whose data ends early takes beyond that comes out of the
  // small-picture allowance, once for the whole document.
  int64_t Undescribed = 0;
  if (Size > kCountDataAbove)
    Undescribed = std::max<int64_t>(Size - ImageDataBytes(Stream) * kLzwPixelsPerByte, 0);
  TGIFImage::TLoadTally* Tally = FImage != nullptr ? FImage->GetLoadTally() : nullptr;
  if (Tally != nullptr) {
    // The document may take no more than the file's bytes can describe,
    // and no more than its memory budget.
    if (Undescribed > kDecodeAllowancePixels - Tally->Undescribed ||
        Size > Tally->FileBytes * kLzwPixelsPerByte + kDecodeAllowancePixels - Tally->Pixels)
      RaiseGIFException(sImageTooLargeForData);
  } else if (Undescribed > kDecodeAllowancePixels ||
             !DataCanDescribe(Size, Stream->GetSize() - Stream->GetPosition(), kLzwPixelsPerByte)) {
    RaiseGIFException(sImageTooLargeForData);
  }
  // The budget counts what the raster takes.
  if (FImage != nullptr && FImage->GetLoadBudget() != nullptr)
    FImage->GetLoadBudget()->Take(TFrameRaster::BytesTaken(Size));
  if (Tally != nullptr) {
    Tally->Pixels += Size;
    Tally->Undescribed += Undescribed;
  }
  // Pixels the data does not cover take the fill, written only where
  // decoding stopped, so no pixel is written twice. An interlaced raster
  // is decoded in the order of its rows in the data, then put in place.
  TDecoderLease Decoder(this, Stream);
  AllocateRaster(false);
  const Byte Fill =
      FTransparent && FGraphicControl != nullptr ? FGraphicControl->GetTransparentColorIndex() : 0;
  auto FillFrom = [&](int64_t From) {
    if (From < FDataSize) std::memset(FData.Get() + From, Fill, static_cast<size_t>(FDataSize - From));
    if (GetInterlaced()) Deinterlace(FData.Get(), GetWidth(), GetHeight());
  };

  bool Full = true;
  int64_t Stored = 0;
  try {
    if (Decoder->Start()) {
      Stored = Decoder->Fill(FData.Get(), FDataSize);
    } else {
      // The file ends before the minimum code size.
      ReportWarning(1, sOutOfData);
      Full = false;
    }
  } catch (...) {
    FillFrom(Decoder->StoredBeforeError());
    throw;
  }
  FillFrom(Stored);
  FPixelsRead = Stored;
  if (!Full) return;
  Decoder->Finish(Stored == FDataSize);
}

namespace {

// The caller's bytes read as a stream, in place: checking a coding copies
// nothing.
class TBytesStream : public TStream {
 public:
  TBytesStream(const Byte* Data, int64_t Size) : FData(Data), FSize(Size) {}
  int32_t Read(void* Buffer, int32_t Count) override {
    const int64_t n = std::clamp<int64_t>(FSize - FPosition, 0, Count);
    if (n > 0) std::memcpy(Buffer, FData + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return static_cast<int32_t>(n);
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t Offset, uint16_t Origin) override {
    const int64_t From = Origin == soFromBeginning ? 0 : Origin == soFromCurrent ? FPosition : FSize;
    FPosition = std::max<int64_t>(From + Offset, 0);
    return FPosition;
  }
  int64_t GetSize() override { return FSize; }

 private:
  const Byte* FData;
  int64_t FSize;
  int64_t FPosition = 0;
};

}  // namespace

bool TGIFSubImage::CodesRaster(const Byte* Data, int64_t Size) {
  if (FData.Get() == nullptr || FDataSize == 0 || Size < 2 || Size > GIFMaxRasterSize ||
      Data[0] < 2 || Data[0] > 8)
    return false;
  // The sub-blocks end with the terminator as the last byte: the frame's
  // next block is written right after it.
  int64_t At = 1;
  while (At < Size && Data[At] != 0) At += 1 + Data[At];
  if (At != Size - 1) return false;
  const Integer Width = GetWidth(), Height = GetHeight();
  if (int64_t{Width} * Height != FDataSize) return false;
  TBytesStream Stream(Data, Size);
  TDecoderLease Decoder(this, &Stream);
  Decoder->SetQuiet();
  // Rows are compared as they come, in the order the data hold them, so
  // data coding other pixels are turned away at their first different row.
  // The decoder reads strings back from the pixels it wrote, so they go
  // into one block, which the thread keeps for the next frame; one past
  // 16 MB goes once it has served.
  static thread_local std::vector<Byte> Pixels;
  struct TTrim {
    ~TTrim() {
      if (Pixels.capacity() > (size_t{1} << 24)) std::vector<Byte>().swap(Pixels);
    }
  } Trim;
  if (Pixels.size() < static_cast<size_t>(FDataSize)) Pixels.resize(static_cast<size_t>(FDataSize));
  try {
    if (!Decoder->Start()) return false;
    Integer Done = 0;
    auto Rows = [&](Integer Row, Integer Count) {
      const int64_t At = int64_t{Done} * Width, Length = int64_t{Count} * Width;
      Done += Count;
      return Decoder->Fill(Pixels.data() + At, Length) == Length &&
             std::memcmp(Pixels.data() + At, FData.Get() + int64_t{Row} * Width,
                         static_cast<size_t>(Length)) == 0;
    };
    if (GetInterlaced()) {
      for (const auto& [Start, Step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (Integer r = Start; r < Height; r += Step)
          if (!Rows(r, 1)) return false;
    } else {
      const Integer Chunk = std::max<Integer>(1, 16384 / Width);
      for (Integer r = 0; r < Height; r += Chunk)
        if (!Rows(r, std::min(Chunk, Height - r))) return false;
    }
    if (!Decoder->EndsWithRaster()) return false;
  } catch (const GIFException&) {
    return false;
  }
  return Decoder->Sound() && Stream.GetPosition() == Stream.GetSize();
}

void TGIFSubImage::DecodeRasterRows(
    TStream* Stream, const std::function<void(Integer Row, const Byte* Pixels)>& RowDone) {
  const Integer Width = GetWidth(), Height = GetHeight();
  if (Width == 0 || Height == 0) {
    SkipImageData(Stream);
    return;
  }
  // The place of each row the data hold, in their order.
  std::vector<Integer> Order(static_cast<size_t>(Height));
  Integer Stored = 0;
  if (GetInterlaced()) {
    for (const auto& [Start, Step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (Integer r = Start; r < Height; r += Step) Order[static_cast<size_t>(Stored++)] = r;
  } else {
    for (Integer r = 0; r < Height; ++r) Order[static_cast<size_t>(r)] = r;
  }
  TDecoderLease Decoder(this, Stream, false);
  const Byte Fill =
      FTransparent && FGraphicControl != nullptr ? FGraphicControl->GetTransparentColorIndex() : 0;
  std::vector<Byte> Row(static_cast<size_t>(Width));
  const bool Started = Decoder->Start();
  // Once the codes end no more are read: the rest takes the fill.
  bool Full = Started;
  for (Integer i = 0; i < Height; ++i) {
    const int64_t Got = Full ? Decoder->Fill(Row.data(), Width) : 0;
    if (Got < Width) {
      std::memset(Row.data() + Got, Fill, static_cast<size_t>(Width - Got));
      Full = false;
    }
    RowDone(Order[static_cast<size_t>(i)], Row.data());
  }
  if (Started) Decoder->Finish(Full);
}

}  // namespace gif
