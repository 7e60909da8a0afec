#include "imaging/io/tiff_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_geometry.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_row_reducer.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/ccitt_codec.h"
#include "imaging/io/internal/codec_data.h"
#include "imaging/io/internal/decode_budget.h"
#include "imaging/io/internal/jpeg_parts.h"
#include "imaging/io/io_params.h"
#include "imaging/io/iptc.h"
#include "imaging/io/jpeg_codec.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/memory.h"
#include "platform/rtl/streams.h"

namespace imaging {

namespace {

constexpr Integer kMaxSide = 1 << 20;
// The most bytes of rows one byte of a strip or tile can give, by
// compression: a PackBits run of two bytes gives 128; an LZW code of at
// least 9 bits gives at most 4096 bytes.
constexpr int64_t kPackBitsBytesPerByte = 64;
constexpr int64_t kLzwBytesPerByte = 4096 * 8 / 9 + 1;
// The most pixels a byte of a JPEG stream describes (as the JPEG reader
// bounds its own files).
constexpr int64_t kJpegPixelsPerByte = 1024;

enum : Word {
  kTypeShort = 3,
  kTypeLong = 4,
};

// Byte size of one value of an entry type; unknown types count as bytes.
size_t TypeSize(Word Type) {
  switch (Type) {
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
    case 13:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 1;
  }
}

// Clamps to Integer range; NaN gives 0.
Integer TruncInt(double V) {
  if (!(V == V)) return 0;
  if (V >= 2147483647.0) return std::numeric_limits<Integer>::max();
  if (V <= -2147483648.0) return std::numeric_limits<Integer>::min();
  return static_cast<Integer>(std::trunc(V));
}

struct TIFFEntry {
  Word Tag = 0;
  Word Type = 0;
  Cardinal Count = 0;
  Byte Raw[4] = {};  // the value field as stored
};

// The file's bytes from the base offset on, read from the stream as they
// are needed: a directory, a value array or a strip at a time, never the
// whole file. Reads past the end give fewer bytes (0 values).
class TTiffData {
 public:
  TTiffData(TStream* Stream, int64_t Base)
      : FStream(Stream), FBase(Base), FSize(uint64_t(std::max<int64_t>(Stream->GetSize() - Base, 0))) {}

  uint64_t Size() const { return FSize; }
  bool Has(uint64_t Offset, uint64_t Count) const {
    return Offset <= FSize && Count <= FSize - Offset;
  }
  // Up to Count bytes at Offset into Dest; returns how many were read.
  size_t Read(uint64_t Offset, void* Dest, size_t Count) const {
    if (Offset >= FSize) return 0;
    Count = size_t(std::min<uint64_t>(Count, FSize - Offset));
    FStream->SetPosition(FBase + int64_t(Offset));
    auto* Out = static_cast<Byte*>(Dest);
    size_t Done = 0;
    while (Done < Count) {
      const auto n = int32_t(std::min<size_t>(Count - Done, size_t(1) << 30));
      const int32_t Got = FStream->Read(Out + Done, n);
      if (Got <= 0) break;
      Done += size_t(Got);
    }
    return Done;
  }
  // Count bytes at Offset, cut to the bytes present; a block the machine
  // cannot hold raises EOutOfMemory.
  std::vector<Byte> Bytes(uint64_t Offset, uint64_t Count) const {
    std::vector<Byte> Out;
    if (Offset >= FSize) return Out;
    plat::SetLength(Out, int64_t(std::min<uint64_t>(Count, FSize - Offset)));
    Out.resize(Read(Offset, Out.data(), Out.size()));
    return Out;
  }

 private:
  TStream* FStream;
  int64_t FBase;
  uint64_t FSize;
};

// One directory of the file; offsets count from the base offset. Values
// that do not fit an entry are read from the data when asked for.
class TIFFDirectory {
 public:
  TIFFDirectory(const TTiffData& Data, bool Intel) : FData(Data), FIntel(Intel) {}

  bool Intel() const { return FIntel; }
  const TTiffData& Data() const { return FData; }
  uint64_t Size() const { return FData.Size(); }

  Word U16(const Byte* P) const { return FIntel ? Word(P[0] | P[1] << 8) : Word(P[0] << 8 | P[1]); }
  Cardinal U32(const Byte* P) const {
    return FIntel ? Cardinal(P[0]) | Cardinal(P[1]) << 8 | Cardinal(P[2]) << 16 |
                        Cardinal(P[3]) << 24
                  : Cardinal(P[3]) | Cardinal(P[2]) << 8 | Cardinal(P[1]) << 16 |
                        Cardinal(P[0]) << 24;
  }
  Word U16At(uint64_t Offset) const {
    Byte B[2];
    return FData.Read(Offset, B, 2) == 2 ? U16(B) : 0;
  }
  Cardinal U32At(uint64_t Offset) const {
    Byte B[4];
    return FData.Read(Offset, B, 4) == 4 ? U32(B) : 0;
  }

  const TIFFEntry* Find(Word Tag) const {
    for (const TIFFEntry& E : FEntries)
      if (E.Tag == Tag) return &E;
    return nullptr;
  }
  Cardinal Offset(const TIFFEntry& E) const { return U32(E.Raw); }
  // The first SHORT of a SHORT entry, else the whole value field.
  Cardinal GetValue(Word Tag, Cardinal Default) const {
    const TIFFEntry* E = Find(Tag);
    if (E == nullptr) return Default;
    return E->Type == kTypeShort ? U16(E->Raw) : U32(E->Raw);
  }
  double GetRationalAt(Word Tag, Cardinal Index) const {
    const TIFFEntry* E = Find(Tag);
    if (E == nullptr || Index >= E->Count) return 0.0;
    const uint64_t At = uint64_t(Offset(*E)) + uint64_t(Index) * 8;
    const auto Num = static_cast<int32_t>(U32At(At));
    auto Den = static_cast<int32_t>(U32At(At + 4));
    if (Den == 0) Den = 1;
    return double(Num) / double(Den);
  }
  double GetRational(Word Tag) const { return GetRationalAt(Tag, 0); }
  Cardinal EntryArrayValue(const TIFFEntry& E, Cardinal Index) const {
    if (E.Type == kTypeLong) return U32At(uint64_t(Offset(E)) + uint64_t(Index) * 4);
    if (E.Type == kTypeShort) {
      if (E.Count <= 2) return Index == 0 ? U16(E.Raw) : Index == 1 ? U16(E.Raw + 2) : 0;
      return U16At(uint64_t(Offset(E)) + uint64_t(Index) * 2);
    }
    return 0;
  }
  // EntryArrayValue for indexes 0 to Count - 1, read in one go.
  std::vector<Cardinal> EntryArrayValues(const TIFFEntry& E, Cardinal Count) const {
    std::vector<Cardinal> A(Count, 0);
    if (E.Type == kTypeShort && E.Count <= 2) {
      for (Cardinal i = 0; i < Count && i < 2; ++i) A[i] = EntryArrayValue(E, i);
      return A;
    }
    if (E.Type != kTypeShort && E.Type != kTypeLong) return A;
    const size_t Item = E.Type == kTypeShort ? 2 : 4;
    const std::vector<Byte> Raw = FData.Bytes(Offset(E), uint64_t(Count) * Item);
    for (size_t i = 0; i < Raw.size() / Item; ++i)
      A[i] = Item == 2 ? U16(Raw.data() + i * 2) : U32(Raw.data() + i * 4);
    return A;
  }
  Cardinal GetArrayValue(Word Tag, Cardinal Index) const {
    const TIFFEntry* E = Find(Tag);
    return E == nullptr ? 0 : EntryArrayValue(*E, Index);
  }
  // Elements of a count larger than the data could hold are not there:
  // the array stops where the data do. Read in one go.
  std::vector<Cardinal> GetArray(Word Tag) const {
    std::vector<Cardinal> A;
    const TIFFEntry* E = Find(Tag);
    if (E == nullptr || E->Count == 0) return A;
    if (E->Count == 1) {
      A.push_back(E->Type == kTypeShort ? U16(E->Raw) : U32(E->Raw));
      return A;
    }
    if (E->Type == kTypeShort && E->Count <= 2) {
      A = {U16(E->Raw), U16(E->Raw + 2)};
      return A;
    }
    if (E->Type != kTypeShort && E->Type != kTypeLong) {
      // Values of other types read as 0, as many as the data could hold.
      const uint64_t Off = Offset(*E);
      const uint64_t Avail = Off < Size() ? (Size() - Off) / TypeSize(E->Type) : 0;
      plat::SetLength(A, int64_t(std::min<uint64_t>(E->Count, Avail)));
      return A;
    }
    const size_t Item = E->Type == kTypeShort ? 2 : 4;
    const std::vector<Byte> Raw = FData.Bytes(Offset(*E), uint64_t(E->Count) * Item);
    plat::SetLength(A, int64_t(Raw.size() / Item));
    for (size_t i = 0; i < A.size(); ++i)
      A[i] = Item == 2 ? U16(Raw.data() + i * 2) : U32(Raw.data() + i * 4);
    return A;
  }
  // Count x the type's size bytes: in the entry when they fit there, else
  // at the offset, cut to the bytes present.
  std::vector<Byte> GetBytes(Word Tag) const {
    const TIFFEntry* E = Find(Tag);
    if (E == nullptr) return {};
    const uint64_t Length = uint64_t(E->Count) * TypeSize(E->Type);
    if (Length <= 4) return std::vector<Byte>(E->Raw, E->Raw + Length);
    return FData.Bytes(Offset(*E), Length);
  }
  // Count characters, the terminating NUL included as stored.
  std::string GetText(Word Tag) const {
    const TIFFEntry* E = Find(Tag);
    if (E == nullptr) return {};
    const uint64_t Length = E->Count;
    if (Length <= 4) return std::string(reinterpret_cast<const char*>(E->Raw), size_t(Length));
    const std::vector<Byte> Text = FData.Bytes(Offset(*E), Length);
    return std::string(Text.begin(), Text.end());
  }
  std::string GetInlineText(Word Tag) const {
    const TIFFEntry* E = Find(Tag);
    if (E == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(E->Raw), std::min<size_t>(E->Count, 4));
  }

  // Walks the chain from FirstOffset and loads directory Index. Count
  // receives the directories met (a directory whose entry count can be
  // read); a chain that comes back to a directory already seen ends there.
  bool ReadDirectory(Integer Index, Cardinal FirstOffset, Integer& Count) {
    Count = 0;
    bool Loaded = false;
    std::set<Cardinal> Seen;
    Cardinal Off = FirstOffset;
    while (Off != 0 && Seen.insert(Off).second) {
      if (!FData.Has(Off, 2)) break;
      const Word n = U16At(Off);
      const uint64_t EntriesAt = uint64_t(Off) + 2;
      if (Count == Index) {
        const std::vector<Byte> Raw = FData.Bytes(EntriesAt, uint64_t(n) * 12);
        FEntries.resize(Raw.size() / 12);
        for (size_t i = 0; i < FEntries.size(); ++i) {
          const Byte* P = Raw.data() + i * 12;
          FEntries[i].Tag = U16(P);
          FEntries[i].Type = U16(P + 2);
          FEntries[i].Count = U32(P + 4);
          std::memcpy(FEntries[i].Raw, P + 8, 4);
        }
        Loaded = true;
      }
      ++Count;
      const uint64_t NextAt = EntriesAt + uint64_t(n) * 12;
      if (!FData.Has(NextAt, 4)) break;
      Cardinal Next = U32At(NextAt);
      if (Next == Off) Next = 0;
      Off = Next;
    }
    return Loaded;
  }

 private:
  const TTiffData& FData;
  bool FIntel;
  std::vector<TIFFEntry> FEntries;
};

// How the samples of a row become pixels.
enum class TRowKind {
  Unsupported,
  Bilevel,
  Rgb8,
  Rgb16,
  Rgb555,
  PaletteAlpha,
  Palette,
  Grey,
  Grey16,
  GreyAlpha,
  Cmyk,
  Lab
};

struct TTIFFVars {
  Integer ImageWidth = 0;
  Integer ImageLength = 0;
  Integer SamplesPerPixel = 1;
  Integer BitsPerSample = 1;
  Integer RowsPerStrip = 0;
  Integer TileWidth = -1;
  Integer TileLength = -1;
  Word Photometric = 2;
  Word PlanarConfiguration = 1;
  Word Orientation = 1;
  Word Compression = 1;
  std::vector<Cardinal> StripOffsets, StripByteCounts, TileOffsets, TileByteCounts;
  std::vector<TPxRGBTriple> ColorMap;
  Integer Predictor = 1;
  std::vector<Byte> JPEGTables;
  Integer T4Options = 0;
  Integer FillOrder = 1;
  Integer JPEGProc = 0;
  Cardinal JPEGInterchangeFormat = 0;
  Cardinal JPEGInterchangeFormatLength = 0;
  Integer ExtraSamples = 0;
  TPxTiffLZWDecompressor LZW;
  TPxMask* Mask = nullptr;
  bool IgnoreAlpha = false;
  bool Intel = true;
  TRowKind Kind = TRowKind::Unsupported;
};

TRowKind RowKindOf(const TTIFFVars& V) {
  const Integer P = V.Photometric, S = V.SamplesPerPixel, B = V.BitsPerSample;
  if (P == 2 && (S == 3 || S == 4) && B == 8) return TRowKind::Rgb8;
  if (P == 2 && (S == 3 || S == 4) && B == 16) return TRowKind::Rgb16;
  if (P == 2 && S == 1 && B == 16) return TRowKind::Rgb555;
  if (P == 3 && S == 2 && B == 8) return TRowKind::PaletteAlpha;
  if (P == 3 && S == 1 && B <= 8) return TRowKind::Palette;
  if (P <= 1 && S == 1 && (B == 8 || B == 4)) return TRowKind::Grey;
  if (P <= 1 && S == 1 && B == 16) return TRowKind::Grey16;
  if (P <= 1 && S == 2 && (B == 8 || B == 16)) return TRowKind::GreyAlpha;
  if (P <= 1 && S == 1 && B == 1) return TRowKind::Bilevel;
  if (P == 5 && S == 4 && B == 8) return TRowKind::Cmyk;
  if (P == 8 && S == 3 && B == 8) return TRowKind::Lab;
  return TRowKind::Unsupported;
}

// One strip, tile or plane being decoded. Compressed chunks are read
// whole (Data points into Bytes); raw ones are read a row at a time from
// Source at Offset.
struct TChunk {
  TChunk() = default;
  TChunk(TChunk&&) = default;  // Data stays valid: the moved buffer is the same
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  const Byte* Data = nullptr;
  size_t Size = 0;
  size_t Pos = 0;
  Integer BitPos = 0;
  std::vector<Byte> RefLine;
  void* LZWState = nullptr;
  std::vector<Byte> Bytes;
  const TTiffData* Source = nullptr;
  uint64_t Offset = 0;
};

enum class TRowResult { Ok, Missing, Failed };

// The frame size a JPEG stream's start-of-frame marker declares; false when
// the markers before it cannot be walked.
bool JpegFrameSize(const Byte* Data, size_t Size, Integer& Width, Integer& Height) {
  if (Size < 4 || Data[0] != 0xFF || Data[1] != 0xD8) return false;
  size_t At = 2;
  while (At + 4 <= Size) {
    if (Data[At] != 0xFF) return false;
    const Byte Marker = Data[At + 1];
    if (Marker == 0xFF) {  // fill byte
      ++At;
      continue;
    }
    const size_t Length = size_t(Data[At + 2]) << 8 | Data[At + 3];
    const bool Frame = Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 &&
                       Marker != 0xCC;
    if (Frame) {
      if (At + 9 > Size || Length < 7) return false;
      Height = Integer(Data[At + 5]) << 8 | Data[At + 6];
      Width = Integer(Data[At + 7]) << 8 | Data[At + 8];
      return true;
    }
    if (Marker == 0xDA || Marker == 0xD9 || Length < 2) return false;
    At += 2 + Length;
  }
  return false;
}

// PackBits into Out (RowBytes), bounded by the chunk on one side and the
// row on the other.
bool UnpackBitsRow(TChunk& C, Byte* Out, size_t RowBytes) {
  size_t Done = 0;
  while (Done < RowBytes) {
    if (C.Pos >= C.Size) return false;
    const auto n = static_cast<int8_t>(C.Data[C.Pos++]);
    if (n >= 0) {
      const size_t Count = size_t(n) + 1;
      if (Count > C.Size - C.Pos) return false;
      const size_t Keep = std::min(Count, RowBytes - Done);
      std::memcpy(Out + Done, C.Data + C.Pos, Keep);
      C.Pos += Count;
      Done += Keep;
    } else if (n != -128) {
      if (C.Pos >= C.Size) return false;
      const Byte V = C.Data[C.Pos++];
      const size_t Keep = std::min(size_t(1 - n), RowBytes - Done);
      std::memset(Out + Done, V, Keep);
      Done += Keep;
    }
  }
  return true;
}

// Decodes one row of Pixels pixels into Row (its samples widened to a byte
// each below 8 bits, bilevel rows kept packed).
TRowResult DecodeRow(const TTIFFVars& V, TChunk& C, Byte* Row, size_t RowBytes, Integer Pixels,
                     Integer Samples) {
  const Integer B = V.BitsPerSample;
  switch (V.Compression) {
    case 1:
      if (RowBytes > C.Size - std::min(C.Pos, C.Size)) return TRowResult::Missing;
      if (C.Data != nullptr)
        std::memcpy(Row, C.Data + C.Pos, RowBytes);
      else if (C.Source == nullptr || C.Source->Read(C.Offset + C.Pos, Row, RowBytes) != RowBytes)
        return TRowResult::Missing;
      C.Pos += RowBytes;
      break;
    case 2: {
      if (C.Pos >= C.Size) return TRowResult::Missing;
      const Integer Used = CCITTDecodeMHRow(Row, C.Data + C.Pos, Integer(C.Size - C.Pos), Pixels,
                                            V.FillOrder);
      C.Pos += size_t(std::max<Integer>(Used, 1));
      break;
    }
    case 3:
    case 4: {
      if (int64_t(C.BitPos) >= int64_t(C.Size) * 8) return TRowResult::Missing;
      if (V.Compression == 3 && (V.T4Options & 1) == 0)
        C.BitPos = CCITTDecode1DRow(Row, C.Data, Integer(C.Size), Pixels, V.FillOrder, C.BitPos);
      else
        C.BitPos = CCITTDecode2DRow(Row, C.Data, Integer(C.Size),
                                    V.Compression == 3 && (V.T4Options & 4) != 0, V.FillOrder,
                                    C.BitPos, C.RefLine.data(), Pixels);
      break;
    }
    case 5: {
      const Byte* Out = V.LZW(C.Data, Integer(C.Size), Integer(RowBytes), C.LZWState);
      if (Out == nullptr) return TRowResult::Failed;
      std::memcpy(Row, Out, RowBytes);
      break;
    }
    case 32773:
      if (!UnpackBitsRow(C, Row, RowBytes)) return TRowResult::Missing;
      break;
    default:
      return TRowResult::Failed;
  }
  if (V.Kind == TRowKind::Bilevel) return TRowResult::Ok;
  const size_t Count = size_t(Pixels) * size_t(Samples);
  if (B == 4) {
    for (size_t i = RowBytes; i-- > 0;) {
      Row[2 * i + 1] = Byte(Row[i] & 15);
      Row[2 * i] = Byte(Row[i] >> 4);
    }
  } else if (B < 8) {
    // Samples unpacked from the end backwards, most significant bit first.
    for (size_t i = Count; i-- > 0;) {
      const size_t Bit = i * size_t(B);
      Integer Value = 0;
      for (Integer k = 0; k < B; ++k) {
        const size_t At = Bit + size_t(k);
        Value = Value << 1 | ((Row[At / 8] >> (7 - At % 8)) & 1);
      }
      Row[i] = Byte(Value);
    }
  }
  // Each sample follows the same sample of the pixel before, whatever the
  // number of samples a pixel holds (an alpha sample too).
  if (V.Predictor == 2 && V.Compression == 5 && Pixels > 1) {
    if (B == 8) {
      for (size_t i = size_t(Samples); i < Count; ++i) Row[i] = Byte(Row[i] + Row[i - Samples]);
    } else if (B == 16) {
      const bool Intel = V.Intel;
      const auto Get16 = [Intel](const Byte* P) {
        return Intel ? Word(P[0] | P[1] << 8) : Word(P[0] << 8 | P[1]);
      };
      for (size_t i = size_t(Samples); i < Count; ++i) {
        Byte* P = Row + 2 * i;
        const Byte* Q = P - 2 * Samples;
        const Word R = Word(Get16(P) + Get16(Q));
        P[0] = Byte(Intel ? R : R >> 8);
        P[1] = Byte(Intel ? R >> 8 : R);
      }
    }
  }
  if (B == 4 && V.Photometric < 2)
    for (size_t i = 0; i < Count; ++i) Row[i] = Byte(Row[i] * 17);  // 15 is white
  return TRowResult::Ok;
}

// A colour stored multiplied by its alpha, divided back (rounded; no
// channel above 255). Fully transparent pixels keep what they hold.
TPxRGBTriple Unpremultiplied(TPxRGBTriple C, Byte Alpha) {
  if (Alpha == 0 || Alpha == 255) return C;
  const auto Undo = [Alpha](Byte V) {
    return Byte(std::min<Integer>(255, (V * 255 + Alpha / 2) / Alpha));
  };
  return {Undo(C.Blue), Undo(C.Green), Undo(C.Red)};
}

// A 16-bit sample stored multiplied by its 16-bit alpha, divided back from
// the full values (rounded, at most 65535) and given as its high byte, as
// every 16-bit sample is: the high bytes alone would lose nearly all of a
// nearly transparent pixel's colour. Alpha 0 keeps what the sample holds.
Byte Unpremultiplied16(Cardinal Value, Cardinal Alpha) {
  if (Alpha == 0 || Alpha == 65535) return Byte(Value >> 8);
  const uint64_t Undone = (uint64_t(Value) * 65535 + Alpha / 2) / Alpha;
  return Byte(std::min<uint64_t>(Undone, 65535) >> 8);
}

// Sets (or clears) pixel x of a 1-bit row.
void PutBit(Byte* Row, Integer x, bool On) {
  const Byte Bit = Byte(0x80 >> (x & 7));
  if (On)
    Row[x >> 3] |= Bit;
  else
    Row[x >> 3] &= Byte(~Bit);
}

// The bytes of a row of Pixels pixels of Samples samples of Bits bits.
size_t RowBytesOf(int64_t Pixels, Integer Samples, Integer Bits) {
  return size_t((Pixels * Samples * Bits + 7) / 8);
}

// Whether DataBytes of data in the compression can give Rows rows of
// Pixels pixels (RowBytes bytes each) at its greatest expansion: a fax row
// takes at least a bit; raw rows are their own size.
bool CodedCanDescribe(Word Compression, int64_t Rows, int64_t Pixels, size_t RowBytes,
                      int64_t DataBytes) {
  const int64_t Area = Rows * Pixels;
  // The pixels a row byte holds.
  const auto Bytes = std::max<int64_t>(int64_t(RowBytes), 1);
  const int64_t PixelsPerRowByte = std::max<int64_t>(1, (Pixels + Bytes - 1) / Bytes);
  switch (Compression) {
    case 2:
    case 3:
    case 4:
      return Pixels <= std::numeric_limits<Integer>::max() &&
             Rows <= std::numeric_limits<Integer>::max() &&
             CCITTDataCanDescribe(Integer(Pixels), Integer(Rows), DataBytes);
    case 5: return plat::DataCanDescribe(Area, DataBytes, kLzwBytesPerByte * PixelsPerRowByte);
    case 32773:
      return plat::DataCanDescribe(Area, DataBytes, kPackBitsBytesPerByte * PixelsPerRowByte);
    case 6:
    case 7: return plat::DataCanDescribe(Area, DataBytes, kJpegPixelsPerByte);
    default: return plat::DataCanDescribe(Area, DataBytes, PixelsPerRowByte);
  }
}

// The bytes of chunk i: its byte count, or the rest of the data when that
// is 0 or missing, never past the data (nor past what one read can take).
uint64_t ChunkSize(uint64_t DataSize, const std::vector<Cardinal>& Offsets,
                   const std::vector<Cardinal>& Counts, size_t i) {
  const uint64_t Off = Offsets[i];
  if (Off >= DataSize) return 0;
  uint64_t Size = DataSize - Off;
  if (i < Counts.size() && Counts[i] != 0) Size = std::min<uint64_t>(Size, Counts[i]);
  return std::min<uint64_t>(Size, uint64_t(std::numeric_limits<int32_t>::max()));
}

// The bytes the chunks cover, each byte counted once however many chunks
// name it (a chunk may name the bytes of another, or overlap it).
uint64_t DistinctChunkBytes(uint64_t DataSize, const std::vector<Cardinal>& Offsets,
                            const std::vector<Cardinal>& Counts) {
  std::vector<std::pair<uint64_t, uint64_t>> Spans;
  Spans.reserve(Offsets.size());
  for (size_t i = 0; i < Offsets.size(); ++i)
    if (const uint64_t n = ChunkSize(DataSize, Offsets, Counts, i); n > 0)
      Spans.emplace_back(Offsets[i], Offsets[i] + n);
  std::sort(Spans.begin(), Spans.end());
  uint64_t Total = 0, Reached = 0;
  for (const auto& [From, To] : Spans) {
    if (To <= Reached) continue;
    Total += To - std::max(From, Reached);
    Reached = To;
  }
  return Total;
}

class TStripDecoder {
 public:
  // Rows go into Bitmap, or, with a reducer, into it (Bitmap untouched).
  TStripDecoder(const TIFFDirectory& Dir, TTIFFVars& V, TPxBitmap* Bitmap,
                TPxCodecProgress& Progress, TPxRowReducer* Reducer = nullptr)
      : FDir(Dir), FV(V), FBitmap(Bitmap), FProgress(Progress), FReducer(Reducer) {}

  void ReadStrips() {
    const auto& Offsets = FV.StripOffsets;
    const Integer H = FV.ImageLength;
    FProgress.PerRow = 100.0 / H;
    FProgress.PerStrip = 100.0 / double(Offsets.size());
    FProgress.RowCounter = 0;
    FChunkCount = Offsets.size();
    FChunkRows = FV.RowsPerStrip;
    const int64_t Rows = FV.RowsPerStrip;
    if (FV.PlanarConfiguration == 1) {
      int64_t First = 0;
      for (size_t i = 0; i < Offsets.size() && First < H; ++i) {
        TChunk C = ChunkAt(Offsets, FV.StripByteCounts, i);
        ConvertRows(C, Integer(First), Integer(std::min<int64_t>(Rows, H - First)),
                    FV.ImageWidth, 0);
        First += Rows;
        if (FProgress.Aborting()) break;
      }
      return;
    }
    const size_t n = Offsets.size() / 3;
    int64_t First = 0;
    for (size_t i = 0; i < n && First < H; ++i) {
      TChunk Planes[3] = {ChunkAt(Offsets, FV.StripByteCounts, i),
                          ChunkAt(Offsets, FV.StripByteCounts, n + i),
                          ChunkAt(Offsets, FV.StripByteCounts, 2 * n + i)};
      ConvertPlanarRows(Planes, Integer(First), Integer(std::min<int64_t>(Rows, H - First)));
      First += Rows;
      if (FProgress.Aborting()) break;
    }
    if (n == 0) FProgress.Abort();
  }

  void ReadTiles() {
    const Integer W = FV.ImageWidth, H = FV.ImageLength;
    const Integer TW = FV.TileWidth, TL = FV.TileLength;
    const int64_t Across = (int64_t(W) + TW - 1) / TW;
    const int64_t Down = (int64_t(H) + TL - 1) / TL;
    const size_t Grid = size_t(Across * Down);
    const size_t Count = std::min(Grid, FV.TileOffsets.size());
    FProgress.PerRow = 100.0 / H;
    FProgress.PerStrip = 100.0 / double(std::max<size_t>(Count, 1));
    FProgress.RowCounter = 0;
    FChunkCount = Count;
    FChunkRows = TL;
    for (size_t i = 0; i < Count; ++i) {
      TChunk C = ChunkAt(FV.TileOffsets, FV.TileByteCounts, i);
      const auto Col = Integer((int64_t(i) % Across) * TW);
      const auto Row = Integer((int64_t(i) / Across) * TL);
      ConvertRows(C, Row, TL, TW, Col);
      if (FProgress.Aborting()) break;
    }
    if (Count < Grid) FProgress.Abort();
  }

 private:
  // Chunk i: its byte count, or the rest of the data when that is 0 or
  // missing, never past the data; compressed ones read into memory.
  TChunk ChunkAt(const std::vector<Cardinal>& Offsets, const std::vector<Cardinal>& Counts,
                 size_t i) const {
    TChunk C;
    const uint64_t Size = ChunkSize(FDir.Size(), Offsets, Counts, i);
    if (Size == 0) return C;
    C.Size = size_t(Size);
    C.Source = &FDir.Data();
    C.Offset = Offsets[i];
    if (FV.Compression != 1) {
      C.Bytes = FDir.Data().Bytes(C.Offset, Size);
      C.Data = C.Bytes.data();
      C.Size = C.Bytes.size();
    }
    return C;
  }

  // Whether the chunk's bytes can code Rows rows of Pixels pixels
  // (RowBytes bytes each) at its compression's greatest expansion; a fax
  // row takes at least a bit.
  bool ChunkCanDescribe(const TChunk& C, Integer Rows, Integer Pixels, size_t RowBytes) const {
    // Raw rows are checked row by row, so a short chunk keeps the rows it has.
    return FV.Compression == 1 ||
           CodedCanDescribe(FV.Compression, Rows, Pixels, RowBytes, int64_t(C.Size));
  }

  size_t RowBytesFor(Integer Pixels, Integer Samples) const {
    return RowBytesOf(Pixels, Samples, FV.BitsPerSample);
  }

  bool Invert() const {
    const Word P = FV.Photometric, C = FV.Compression;
    return (P == 0 && (C == 1 || C > 4)) || (P == 1 && C >= 2 && C <= 4);
  }

  void RowDone() {
    ++FProgress.RowCounter;
    FProgress.DoRowProgress();
  }

  // Copies a converted row into the bitmap at (Col, y), cut to the image.
  void PutRow(Integer y, Integer Col, Integer Pixels) {
    if (FReducer != nullptr) {
      const Integer n = std::min(Pixels, FV.ImageWidth - Col);
      if (n <= 0) return;
      if (FV.Kind == TRowKind::Bilevel)
        for (Integer x = 0; x < n; ++x)
          FPixels[size_t(x)] = (FRow[size_t(x >> 3)] & (0x80 >> (x & 7))) != 0
                                   ? TPxRGBTriple{255, 255, 255}
                                   : TPxRGBTriple{};
      FReducer->Add(y, Col, 1, n, FPixels.data());
      return;
    }
    const Integer W = FBitmap->GetWidth();
    if (y < 0 || y >= FBitmap->GetHeight() || Col >= W) return;
    const Integer n = std::min(Pixels, W - Col);
    Byte* Dest = FBitmap->GetScanline(y);
    if (FV.Kind == TRowKind::Bilevel) {
      if (Col % 8 == 0) {
        std::memcpy(Dest + Col / 8, FRow.data(), size_t(n + 7) / 8);
      } else {
        for (Integer x = 0; x < n; ++x) PutBit(Dest, Col + x, (FRow[x >> 3] & (0x80 >> (x & 7))) != 0);
      }
      return;
    }
    std::memcpy(Dest + size_t(Col) * 3, FPixels.data(), size_t(n) * 3);
    if (FAlphaUsed && FV.Mask != nullptr) {
      for (Integer x = 0; x < n; ++x) FV.Mask->SetPixel(Col + x, y, FAlpha[size_t(x)]);
      FV.Mask->SetFull(false);
    }
  }

  // Turns the decoded samples in FRow into FPixels (and FAlpha).
  void ConvertSamples(Integer Pixels, size_t RowBytes) {
    const Integer S = FV.SamplesPerPixel;
    const bool Intel = FDir.Intel();
    const Byte* R = FRow.data();
    const auto Map = [&](Byte i) {
      return i < FV.ColorMap.size() ? FV.ColorMap[i] : TPxRGBTriple{};
    };
    FAlphaUsed = false;
    for (Integer x = 0; x < Pixels; ++x) {
      TPxRGBTriple& Out = FPixels[size_t(x)];
      switch (FV.Kind) {
        case TRowKind::Rgb8: {
          const Byte* p = R + size_t(x) * S;
          Out = {p[2], p[1], p[0]};
          // Associated alpha: the colours were multiplied by it.
          if (S == 4 && FV.ExtraSamples == 1) Out = Unpremultiplied(Out, p[3]);
          if (S == 4 && !FV.IgnoreAlpha) {
            FAlpha[size_t(x)] = p[3];
            FAlphaUsed = true;
          }
          break;
        }
        case TRowKind::Rgb16: {
          // The high byte of each sample.
          const Byte* p = R + size_t(x) * S * 2 + (Intel ? 1 : 0);
          Out = {p[4], p[2], p[0]};
          if (S == 4 && FV.ExtraSamples == 1) {
            // Associated alpha: the colours were multiplied by it.
            const Byte* q = R + size_t(x) * S * 2;
            const auto Sample = [&](size_t i) {
              return Intel ? Cardinal(q[2 * i] | q[2 * i + 1] << 8)
                           : Cardinal(q[2 * i] << 8 | q[2 * i + 1]);
            };
            const Cardinal Alpha = Sample(3);
            Out = {Unpremultiplied16(Sample(2), Alpha), Unpremultiplied16(Sample(1), Alpha),
                   Unpremultiplied16(Sample(0), Alpha)};
          }
          if (S == 4 && !FV.IgnoreAlpha) {
            FAlpha[size_t(x)] = p[6];
            FAlphaUsed = true;
          }
          break;
        }
        case TRowKind::Rgb555: {
          const Byte* p = R + size_t(x) * 2;
          const Integer v = p[0] | p[1] << 8;
          Out = internal::From555(Cardinal(v));
          break;
        }
        case TRowKind::PaletteAlpha:
          Out = Map(R[size_t(x) * 2]);
          FAlpha[size_t(x)] = Byte(255 - R[size_t(x) * 2 + 1]);
          FAlphaUsed = true;
          break;
        case TRowKind::Palette:
          Out = Map(R[x]);
          break;
        case TRowKind::Grey: {
          const Byte g = FV.Photometric == 1 ? R[x] : Byte(255 - R[x]);
          Out = {g, g, g};
          break;
        }
        case TRowKind::Grey16: {
          const Byte* p = R + size_t(x) * 2;
          const Integer v = Intel ? p[0] | p[1] << 8 : p[0] << 8 | p[1];
          const auto g = Byte((FV.Photometric == 1 ? v : 65535 - v) >> 8);
          Out = {g, g, g};
          break;
        }
        case TRowKind::GreyAlpha: {
          // Grey and an extra sample, which is alpha when the file says so
          // (ExtraSamples 1, associated, or 2); an unspecified one is left.
          Cardinal Grey, Alpha, Full = 255;
          if (FV.BitsPerSample == 16) {
            const Byte* p = R + size_t(x) * 4;
            Grey = Intel ? Cardinal(p[0] | p[1] << 8) : Cardinal(p[0] << 8 | p[1]);
            Alpha = Intel ? Cardinal(p[2] | p[3] << 8) : Cardinal(p[2] << 8 | p[3]);
            Full = 65535;
          } else {
            Grey = R[size_t(x) * 2];
            Alpha = R[size_t(x) * 2 + 1];
          }
          // Associated alpha: the grey was multiplied by it, in the sense
          // the file stores it.
          Byte g = Full == 65535 ? Byte(Grey >> 8) : Byte(Grey);
          if (FV.ExtraSamples == 1)
            g = Full == 65535 ? Unpremultiplied16(Grey, Alpha)
                              : Unpremultiplied({g, g, g}, Byte(Alpha)).Blue;
          if (FV.Photometric == 0) g = Byte(255 - g);
          Out = {g, g, g};
          if ((FV.ExtraSamples == 1 || FV.ExtraSamples == 2) && !FV.IgnoreAlpha) {
            FAlpha[size_t(x)] = Byte(Alpha >> (Full == 65535 ? 8 : 0));
            FAlphaUsed = true;
          }
          break;
        }
        case TRowKind::Cmyk: {
          const Byte* p = R + size_t(x) * 4;
          const Integer k = 255 - p[3];
          Out = {Byte((255 - p[2]) * k / 255), Byte((255 - p[1]) * k / 255),
                 Byte((255 - p[0]) * k / 255)};
          break;
        }
        case TRowKind::Lab: {
          const Byte* p = R + size_t(x) * 3;
          Out = CIELabToRGB(p[0], p[1], p[2]);
          break;
        }
        default:
          break;
      }
    }
    (void)RowBytes;
  }

  void ConvertRows(TChunk& C, Integer FirstRow, Integer Rows, Integer Pixels, Integer Col) {
    if (FV.Compression == 7) {
      ConvertJpeg(C, FirstRow, Rows, Pixels, Col);
      return;
    }
    const Integer S = FV.SamplesPerPixel;
    const size_t RowBytes = RowBytesFor(Pixels, S);
    if (!ChunkCanDescribe(C, Rows, Pixels, RowBytes)) {
      FProgress.Abort();
      return;
    }
    PrepareBuffers(Pixels, S, RowBytes);
    if (FV.Kind == TRowKind::Bilevel) C.RefLine.assign(RowBytes, 0xFF);
    const bool Inv = Invert();
    for (Integer r = 0; r < Rows && !FProgress.Aborting(); ++r) {
      std::fill(FRow.begin(), FRow.end(), 0);
      const TRowResult Res = DecodeRow(FV, C, FRow.data(), RowBytes, Pixels, S);
      if (Res != TRowResult::Ok) {
        FProgress.Abort();
        break;
      }
      if (FV.Kind == TRowKind::Bilevel) {
        if (Inv)
          for (size_t i = 0; i < RowBytes; ++i) FRow[i] = Byte(~FRow[i]);
      } else {
        ConvertSamples(Pixels, RowBytes);
      }
      PutRow(FirstRow + r, Col, Pixels);
      RowDone();
    }
    ReleaseLZW(C);
  }

  void ConvertPlanarRows(TChunk (&Planes)[3], Integer FirstRow, Integer Rows) {
    const Integer Pixels = FV.ImageWidth;
    const auto RowBytes = size_t(Pixels);
    for (const TChunk& P : Planes)
      if (!ChunkCanDescribe(P, Rows, Pixels, RowBytes)) {
        FProgress.Abort();
        return;
      }
    PrepareBuffers(Pixels, 3, RowBytes);
    std::vector<Byte> Plane[3];
    for (auto& P : Plane) P.assign(RowBytes * 2 + 16, 0);
    TTIFFVars One = FV;
    One.SamplesPerPixel = 1;
    One.Kind = TRowKind::Grey;
    for (Integer r = 0; r < Rows && !FProgress.Aborting(); ++r) {
      for (int p = 0; p < 3; ++p) {
        if (DecodeRow(One, Planes[p], Plane[p].data(), RowBytes, Pixels, 1) != TRowResult::Ok) {
          FProgress.Abort();
          break;
        }
      }
      if (FProgress.Aborting()) break;
      for (Integer x = 0; x < Pixels; ++x)
        FPixels[size_t(x)] = {Plane[2][size_t(x)], Plane[1][size_t(x)], Plane[0][size_t(x)]};
      FAlphaUsed = false;
      PutRow(FirstRow + r, 0, Pixels);
      RowDone();
    }
    for (TChunk& P : Planes) ReleaseLZW(P);
  }

  void ConvertJpeg(TChunk& C, Integer FirstRow, Integer Rows, Integer Pixels, Integer Col) {
    // A strip or tile's picture is no larger than its place in the image (a
    // last strip may be coded at the full strip height): a larger one would
    // cost more than the image, once for every chunk that shares its data.
    Integer FrameWidth = 0, FrameHeight = 0;
    if (JpegFrameSize(C.Data, C.Size, FrameWidth, FrameHeight) &&
        (FrameWidth > Pixels || FrameHeight > std::max(Rows, FChunkRows))) {
      FProgress.Abort();
      return;
    }
    // A chunk naming the bytes of the chunk before it is the same picture:
    // decoded and its work counted once.
    if (!FDecodedValid || C.Size == 0 || C.Offset != FDecodedOffset || C.Size != FDecodedSize) {
      FDecodedValid = false;
      DecodeJpeg(C);
      if (FProgress.Aborting()) return;
      FDecodedValid = true;
      FDecodedOffset = C.Offset;
      FDecodedSize = C.Size;
    } else if (FChunkCount != 1) {
      ++FProgress.RowCounter;
      FProgress.DoProgress(TruncInt(FProgress.RowCounter * FProgress.PerStrip));
    }
    TPxBitmap& Decoded = FDecoded;
    if (Decoded.GetPixelFormat() != pxpk24RGB ||
        (FReducer == nullptr && FBitmap->GetPixelFormat() != pxpk24RGB)) {
      FProgress.Abort();
      return;
    }
    if (FReducer != nullptr) {
      for (Integer r = 0; r < Decoded.GetHeight() && FirstRow + r < FV.ImageLength; ++r)
        FReducer->Add(FirstRow + r, Col, 1, std::min(Decoded.GetWidth(), FV.ImageWidth - Col),
                      reinterpret_cast<const TPxRGBTriple*>(Decoded.GetScanline(r)));
      return;
    }
    const Integer W = FBitmap->GetWidth();
    if (Col >= W) return;
    const Integer n = std::min(Decoded.GetWidth(), W - Col);
    for (Integer r = 0; r < Decoded.GetHeight(); ++r) {
      const Integer y = FirstRow + r;
      if (y >= FBitmap->GetHeight()) break;
      std::memcpy(FBitmap->GetScanline(y) + size_t(Col) * 3, Decoded.GetScanline(r),
                  size_t(n) * 3);
    }
  }

  // The chunk's JPEG stream into FDecoded, its scans counted against the
  // picture's work.
  void DecodeJpeg(const TChunk& C) {
    TMemoryStream Strip;
    if (C.Size > 0) Strip.WriteBuffer(C.Data, int32_t(C.Size));
    Strip.SetPosition(0);
    TMemoryStream Tables;
    if (!FV.JPEGTables.empty()) {
      Tables.WriteBuffer(FV.JPEGTables.data(), int32_t(FV.JPEGTables.size()));
      Tables.SetPosition(0);
    }
    TIOParamsVals JpegParams;
    TPxCodecProgress Sub;
    Sub.AbortFlag = FProgress.AbortFlag;
    bool LocalAbort = false;
    if (Sub.AbortFlag == nullptr) Sub.AbortFlag = &LocalAbort;
    if (FChunkCount == 1) {
      Sub.OnProgress = FProgress.OnProgress;
      Sub.Sender = FProgress.Sender;
    }
    // The JPEG binding turns RGB and YCbCr streams into our pixel order
    // itself; its raw mode would give YCbCr, which RGB streams cannot make.
    try {
      internal::ReadJPEGStreamOfPicture(&Strip, FV.JPEGTables.empty() ? nullptr : &Tables,
                                        &FDecoded, Sub, &JpegParams, FJpegWork);
    } catch (const Exception&) {
      Sub.Abort();
    }
    if (LocalAbort) FProgress.Abort();
    if (FChunkCount != 1) {
      ++FProgress.RowCounter;
      FProgress.DoProgress(TruncInt(FProgress.RowCounter * FProgress.PerStrip));
    }
  }

  void PrepareBuffers(Integer Pixels, Integer Samples, size_t RowBytes) {
    const size_t Widened = std::max(RowBytes * 2, size_t(Pixels) * size_t(Samples) * 2) + 8;
    if (FRow.size() < Widened) FRow.assign(Widened, 0);
    FPixels.assign(size_t(Pixels), TPxRGBTriple{});
    FAlpha.assign(size_t(Pixels), 255);
  }

  void ReleaseLZW(TChunk& C) const {
    if (FV.Compression == 5 && FV.LZW) FV.LZW(nullptr, 0, 0, C.LZWState);
  }

  const TIFFDirectory& FDir;
  TTIFFVars& FV;
  TPxBitmap* FBitmap;
  TPxCodecProgress& FProgress;
  TPxRowReducer* FReducer;
  size_t FChunkCount = 0;
  Integer FChunkRows = 0;  // the rows a strip or tile holds
  // The JPEG work of every chunk of the picture.
  plat::TJpegScanWork FJpegWork;
  // The JPEG chunk decoded last and the bytes it came from.
  TPxBitmap FDecoded;
  bool FDecodedValid = false;
  uint64_t FDecodedOffset = 0;
  size_t FDecodedSize = 0;
  std::vector<Byte> FRow;
  std::vector<TPxRGBTriple> FPixels;
  std::vector<Byte> FAlpha;
  bool FAlphaUsed = false;
};

// BitsPerSample: 1 when missing; every element must be equal.
bool ReadBitsPerSample(const TIFFDirectory& Dir, Integer& Bits) {
  const TIFFEntry* E = Dir.Find(258);
  if (E == nullptr) {
    Bits = 1;
    return true;
  }
  if (E->Count <= 1) {
    Bits = Integer(Dir.GetValue(258, 1));
    return true;
  }
  const std::vector<Cardinal> All = Dir.GetArray(258);
  if (All.empty()) return false;
  for (const Cardinal B : All)
    if (B != All[0]) return false;
  Bits = Integer(All.back());
  return true;
}

void ReadExifFields(const TIFFDirectory& Main, const TIFFDirectory* Exif, TIOParamsVals* P) {
  P->ExifMake = Main.GetText(271);
  P->ExifModel = Main.GetText(272);
  P->ExifDateTime = Main.GetText(306);
  P->ExifOrientation = Integer(Main.GetValue(274, 0));
  P->ExifXResolution = Main.GetRational(282);
  P->ExifYResolution = Main.GetRational(283);
  P->ExifResolutionUnit = Integer(Main.GetValue(296, 0));
  P->ExifSoftware = Main.GetText(305);
  for (Integer i = 0; i < 2; ++i) P->SetExifWhitePoint(i, Main.GetRationalAt(318, Cardinal(i)));
  for (Integer i = 0; i < 6; ++i)
    P->SetExifPrimaryChromaticities(i, Main.GetRationalAt(319, Cardinal(i)));
  for (Integer i = 0; i < 3; ++i)
    P->SetExifYCbCrCoefficients(i, Main.GetRationalAt(529, Cardinal(i)));
  P->ExifYCbCrPositioning = Integer(Main.GetValue(531, 0));
  for (Integer i = 0; i < 6; ++i)
    P->SetExifReferenceBlackWhite(i, Main.GetRationalAt(532, Cardinal(i)));
  P->ExifCopyright = Main.GetText(33432);

  const TIFFDirectory Empty(Main.Data(), true);  // no entries: every value its default
  const TIFFDirectory& E = Exif != nullptr ? *Exif : Empty;
  P->ExifExposureTime = E.GetRational(33434);
  P->ExifFNumber = E.GetRational(33437);
  P->ExifExposureProgram = Integer(E.GetValue(34850, 0));
  P->SetExifISOSpeedRatings(0, Integer(E.GetArrayValue(34855, 0)));
  P->SetExifISOSpeedRatings(1, Integer(E.GetArrayValue(34855, 1)));
  P->ExifVersion = E.GetInlineText(36864);
  P->ExifDateTimeOriginal = E.GetText(36867);
  P->ExifDateTimeDigitized = E.GetText(36868);
  P->ExifCompressedBitsPerPixel = E.GetRational(37122);
  P->ExifShutterSpeedValue = E.GetRational(37377);
  P->ExifApertureValue = E.GetRational(37378);
  P->ExifBrightnessValue = E.GetRational(37379);
  P->ExifExposureBiasValue = E.GetRational(37380);
  P->ExifMaxApertureValue = E.GetRational(37381);
  P->ExifSubjectDistance = E.GetRational(37382);
  P->ExifMeteringMode = Integer(E.GetValue(37383, 0));
  P->ExifLightSource = Integer(E.GetValue(37384, 0));
  P->ExifFlash = Integer(E.GetValue(37385, 0));
  P->ExifFocalLength = E.GetRational(37386);
  P->ExifSubsecTime = E.GetText(37520);
  P->ExifSubsecTimeOriginal = E.GetText(37521);
  P->ExifSubsecTimeDigitized = E.GetText(37522);
  P->ExifFlashPixVersion = E.GetInlineText(40960);
  P->ExifColorSpace = Integer(E.GetValue(40961, 0));
  P->ExifPixelXDimension = Integer(E.GetValue(40962, 0));
  P->ExifPixelYDimension = Integer(E.GetValue(40963, 0));
  P->ExifRelatedSoundFile = E.GetText(40964);
  P->ExifFocalPlaneXResolution = E.GetRational(41486);
  P->ExifFocalPlaneYResolution = E.GetRational(41487);
  P->ExifFocalPlaneResolutionUnit = Integer(E.GetValue(41488, 0));
  P->ExifExposureIndex = E.GetRational(41493);
  P->ExifSensingMethod = Integer(E.GetValue(41495, 0));
  P->ExifFileSource = Integer(E.GetValue(41728, 0));
  P->ExifSceneType = Integer(E.GetValue(41729, 0));
  const std::string Comment = E.GetText(37510);
  P->ExifUserCommentCode = Comment.substr(0, 8);
  P->ExifUserComment = Comment.size() > 8 ? Comment.substr(8) : std::string();
}

Byte TiffCompressionOf(Word Compression, Integer T4Options) {
  switch (Compression) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 3:
      return (T4Options & 1) != 0 ? 3 : 2;
    case 4:
    case 5:
    case 6:
    case 7:
      return Byte(Compression);
    case 32773:
      return 8;
    default:
      return 9;
  }
}

void ReadOldJpeg(const TIFFDirectory& Dir, const TTIFFVars& V, TPxBitmap* Bitmap,
                 TPxCodecProgress& Progress) {
  const uint64_t Off = V.JPEGInterchangeFormat;
  if (Off >= Dir.Size()) {
    Progress.Abort();
    return;
  }
  uint64_t Length = Dir.Size() - Off;
  if (V.JPEGInterchangeFormatLength != 0)
    Length = std::min<uint64_t>(Length, V.JPEGInterchangeFormatLength);
  Length = std::min<uint64_t>(Length, uint64_t(std::numeric_limits<int32_t>::max()));
  TIOParamsVals JpegParams;
  try {
    TMemoryStream Jpeg;
    Jpeg.SetSize(int64_t(Length));
    Jpeg.SetSize(int64_t(Dir.Data().Read(Off, Jpeg.GetMemory(), size_t(Length))));
    Jpeg.SetPosition(0);
    ReadJPEGStream(&Jpeg, nullptr, Bitmap, false, false, Progress, &JpegParams);
  } catch (const Exception&) {
    Progress.Abort();
  }
}

void TurnUpright(TPxBitmap* Bitmap, Word Orientation) {
  const auto Rotate = [&](double Angle) {
    RotateBitmap(Bitmap, 0, nullptr, TPxProgressEvent(), TPxRGBTriple{}, Angle);
  };
  switch (Orientation) {
    case 2:
      FlipBitmap(Bitmap, 0);
      break;
    case 3:
      FlipBitmap(Bitmap, 1);
      FlipBitmap(Bitmap, 0);
      break;
    case 4:
      FlipBitmap(Bitmap, 1);
      break;
    case 5:
      Rotate(90);
      FlipBitmap(Bitmap, 0);
      break;
    case 6:
      Rotate(-90);
      break;
    case 7:
      Rotate(-90);
      FlipBitmap(Bitmap, 0);
      break;
    case 8:
      Rotate(90);
      break;
    default:
      break;
  }
}

}  // namespace

namespace {

// Reduced to the box while it is read when BoxWidth > 0 and the picture is
// larger than the box (see ReadTIFFStreamReduced).
void ReadPage(TPxBitmap* Bitmap, TStream* Stream, Integer& PageCount, bool IgnoreAlpha,
              bool RelativeOffsets, std::unique_ptr<TPxMask>& Mask, bool ParamsOnly,
              TPxCodecProgress& Progress, TIOParamsVals* Params, Integer BoxWidth = 0,
              Integer BoxHeight = 0) {
  const int64_t Start = Stream->GetPosition();
  const int64_t Base = RelativeOffsets ? Start : 0;
  const TTiffData Data(Stream, Base);
  const auto HeaderAt = uint64_t(Start - Base);
  Byte Header[8] = {};
  if (Data.Read(HeaderAt, Header, 8) != 8 ||
      !((Header[0] == 'I' && Header[1] == 'I') || (Header[0] == 'M' && Header[1] == 'M'))) {
    Progress.Abort();
    return;
  }
  TIFFDirectory Dir(Data, Header[0] == 'I');
  const Cardinal First = Dir.U32(Header + 4);
  const Integer Wanted = Params != nullptr ? Params->TiffImageIndex : -1;
  const bool Loaded = First != 0 && Dir.ReadDirectory(Wanted, First, PageCount);
  if (Params != nullptr) Params->ImageCount = PageCount;
  // A file with no readable directory (cut before it, or pointing at none)
  // holds no picture at all; a page past a readable chain is only absent.
  if (PageCount == 0) {
    Progress.Abort();
    return;
  }
  if (!Loaded || Params == nullptr) return;

  TIFFDirectory ExifDir(Data, Dir.Intel());
  const Cardinal ExifAt = Dir.GetValue(34665, 0);
  bool HasExif = false;
  if (ExifAt > 0) {
    Integer Ignored = 0;
    HasExif = ExifDir.ReadDirectory(0, ExifAt, Ignored);
  }

  TTIFFVars V;
  V.IgnoreAlpha = IgnoreAlpha;
  V.Intel = Dir.Intel();
  V.ImageWidth = Integer(Dir.GetValue(256, 0));
  V.ImageLength = Integer(Dir.GetValue(257, 0));
  V.SamplesPerPixel = Integer(Dir.GetValue(277, 1));
  if (!ReadBitsPerSample(Dir, V.BitsPerSample) || V.BitsPerSample < 1 || V.BitsPerSample > 16) {
    Progress.Abort();
    return;
  }
  V.RowsPerStrip = Integer(Dir.GetValue(278, Cardinal(V.ImageLength)));
  if (V.RowsPerStrip == -1 || V.RowsPerStrip == 0) V.RowsPerStrip = V.ImageLength;
  V.TileWidth = Integer(Dir.GetValue(322, Cardinal(-1)));
  V.TileLength = Integer(Dir.GetValue(323, Cardinal(-1)));
  V.Photometric = Word(Dir.GetValue(262, 2));
  V.PlanarConfiguration = Word(Dir.GetValue(284, 1));
  V.Orientation = Word(Dir.GetValue(274, 1));
  V.Compression = Word(Dir.GetValue(259, 1));
  V.Predictor = Integer(Dir.GetValue(317, 1));
  const Integer ResolutionUnit = Integer(Dir.GetValue(296, 2));
  const double XResolution = Dir.GetRational(282);
  const double YResolution = Dir.GetRational(283);
  V.T4Options = Integer(Dir.GetValue(292, 0));
  V.FillOrder = Integer(Dir.GetValue(266, 1));
  const double XPosition = Dir.GetRational(286);
  const double YPosition = Dir.GetRational(287);
  V.JPEGProc = Integer(Dir.GetValue(512, 0));
  V.JPEGInterchangeFormat = Dir.GetValue(513, 0);
  V.JPEGInterchangeFormatLength = Dir.GetValue(514, 0);
  V.ExtraSamples = Integer(Dir.GetValue(338, 0));
  V.StripOffsets = Dir.GetArray(273);
  V.StripByteCounts = Dir.GetArray(279);
  V.TileOffsets = Dir.GetArray(324);
  V.TileByteCounts = Dir.GetArray(325);
  V.JPEGTables = Dir.GetBytes(347);
  if (const TIFFEntry* Map = Dir.Find(320)) {
    const Cardinal n = Cardinal(1) << V.BitsPerSample;
    const std::vector<Cardinal> Values = Dir.EntryArrayValues(*Map, 3 * n);
    V.ColorMap.resize(n);
    for (Cardinal i = 0; i < n; ++i)
      V.ColorMap[i] = {Byte(Values[2 * n + i] >> 8), Byte(Values[n + i] >> 8),
                       Byte(Values[i] >> 8)};
  }
  if (V.BitsPerSample == 1 && V.SamplesPerPixel == 1 && V.Compression >= 1 &&
      V.Compression <= 4 && V.Photometric == 2)
    V.Photometric = 0;

  const std::vector<Byte> Iptc = Dir.GetBytes(33723);
  if (Dir.Find(33723) != nullptr)
    Params->IptcInfo->LoadFromBuffer(Iptc.data(), Integer(Iptc.size()));
  else
    Params->IptcInfo->Clear();

  Params->BitsPerSample = V.BitsPerSample;
  Params->SamplesPerPixel = V.SamplesPerPixel;
  Params->Width = V.ImageWidth;
  Params->Height = V.ImageLength;
  Params->TiffOrientation = V.Orientation;
  Params->TiffCompression = TiffCompressionOf(V.Compression, V.T4Options);
  if (V.Photometric <= 6)
    Params->TiffPhotometric = Byte(V.Photometric);
  else if (V.Photometric == 8)
    Params->TiffPhotometric = 7;
  Params->TiffPlanarConfig = V.PlanarConfiguration;
  Params->TiffDocumentName = Dir.GetText(269);
  Params->TiffImageDescription = Dir.GetText(270);
  Params->TiffPageName = Dir.GetText(285);
  Params->TiffPageNumber = Integer(Dir.GetArrayValue(297, 0));
  Params->TiffPageCount = Integer(Dir.GetArrayValue(297, 1));
  ReadExifFields(Dir, HasExif ? &ExifDir : nullptr, Params);
  Params->ColorMap.reset();
  Params->ColorMapCount = 0;
  if (!V.ColorMap.empty()) {
    Params->ColorMapCount = Integer(V.ColorMap.size());
    Params->ColorMap = std::make_unique<TPxRGBTriple[]>(V.ColorMap.size());
    std::copy(V.ColorMap.begin(), V.ColorMap.end(), Params->ColorMap.get());
  }
  const double f = ResolutionUnit == 3 ? 2.54 : 1.0;
  Params->DpiX = TruncInt(XResolution * f);
  Params->DpiY = TruncInt(YResolution * f);
  if (Params->DpiX == 0) Params->DpiX = ScreenDpiX;
  if (Params->DpiY == 0) Params->DpiY = ScreenDpiY;
  Params->TiffXPos = TruncInt(XPosition * f);
  Params->TiffYPos = TruncInt(YPosition * f);
  if (V.Compression == 5) {
    V.LZW = Params->TiffLZWDecompressor ? Params->TiffLZWDecompressor : TiffLZWDefaultDecompressor;
    if (!V.LZW) {
      Progress.Abort();
      return;
    }
  }
  if (ParamsOnly) return;

  if (V.Compression == 6) {
    // Old-style JPEG: the interchange stream only; other processes are not read.
    if (V.JPEGProc < 2)
      ReadOldJpeg(Dir, V, Bitmap, Progress);
    else
      Progress.Abort();
    return;
  }

  // Everything checked before the image is touched.
  const Integer W = V.ImageWidth, H = V.ImageLength;
  const bool Tiled = V.TileWidth > 0 || V.TileLength > 0;
  if (Tiled && V.TileOffsets.empty()) {
    V.TileOffsets = V.StripOffsets;
    V.TileByteCounts = V.StripByteCounts;
  }
  V.Kind = RowKindOf(V);
  const bool Fax = V.Compression >= 2 && V.Compression <= 4;
  const bool Known = V.Compression == 1 || Fax || V.Compression == 5 || V.Compression == 7 ||
                     V.Compression == 32773;
  bool Bad = W <= 0 || H <= 0 || W > kMaxSide || H > kMaxSide || !Known ||
             (V.Kind == TRowKind::Unsupported && V.Compression != 7) ||
             (Fax && V.Kind != TRowKind::Bilevel) ||
             (V.Compression == 7 && V.Kind == TRowKind::Bilevel) ||
             (V.Kind == TRowKind::Palette && V.ColorMap.empty()) ||
             (V.Kind == TRowKind::PaletteAlpha && V.ColorMap.empty());
  if (Tiled) {
    Bad = Bad || V.TileWidth <= 0 || V.TileLength <= 0 || V.TileWidth > kMaxSide ||
          V.TileLength > kMaxSide || V.PlanarConfiguration != 1;
  } else {
    Bad = Bad || (V.PlanarConfiguration != 1 &&
                  !(V.PlanarConfiguration == 2 && V.Photometric == 2 &&
                    V.SamplesPerPixel == 3 && V.BitsPerSample == 8 && V.Compression != 7));
  }
  if (Bad) {
    Progress.Abort();
    return;
  }
  // The chunks' data, counted once however many chunks share it, must be
  // able to code the picture at its compression's greatest expansion. Every
  // tile is decoded whole, so the tiles' area is what the data must
  // describe: wide tiles over a narrow image would cost far more than it.
  const std::vector<Cardinal>& Offsets = Tiled ? V.TileOffsets : V.StripOffsets;
  const std::vector<Cardinal>& Counts = Tiled ? V.TileByteCounts : V.StripByteCounts;
  uint64_t LargestChunk = 0;
  for (size_t i = 0; i < Offsets.size(); ++i)
    LargestChunk = std::max(LargestChunk, ChunkSize(Data.Size(), Offsets, Counts, i));
  const uint64_t ChunkBytes = DistinctChunkBytes(Data.Size(), Offsets, Counts);
  {
    int64_t Across = W, Rows = H;
    if (Tiled) {
      Across = (int64_t(W) + V.TileWidth - 1) / V.TileWidth * V.TileWidth;
      Rows = (int64_t(H) + V.TileLength - 1) / V.TileLength * V.TileLength;
    }
    const bool Planar = V.PlanarConfiguration == 2;
    const Integer Samples = Planar ? 1 : V.SamplesPerPixel;
    if (Planar) Rows *= 3;
    if (!CodedCanDescribe(V.Compression, Rows, Across,
                          RowBytesOf(Across, Samples, V.BitsPerSample), int64_t(ChunkBytes))) {
      Progress.Abort();
      return;
    }
  }

  if (const TPxReduction By = TPxReduction::For(W, H, BoxWidth, BoxHeight); By.Reduces()) {
    // The reduced road: rows into a reducer, no mask and no picture of the
    // full size.
    try {
      plat::TDecodeBudget Budget;
      if (V.Compression != 1) Budget.Take(int64_t(LargestChunk));
      Budget.Take(TPxRowReducer::Cost(W, H, By));
      TPxRowReducer Reducer(W, H, By);
      V.Mask = nullptr;
      TStripDecoder Decoder(Dir, V, Bitmap, Progress, &Reducer);
      if (Tiled)
        Decoder.ReadTiles();
      else if (!V.StripOffsets.empty())
        Decoder.ReadStrips();
      Reducer.Finish(Bitmap);
    } catch (const Exception&) {
      Progress.Abort();
      return;
    }
    if (Params->TiffAdjustOrientation && V.Orientation != 1) TurnUpright(Bitmap, V.Orientation);
    return;
  }

  if (!IgnoreAlpha && ((V.SamplesPerPixel == 4 && V.ExtraSamples == 2) ||
                       (V.SamplesPerPixel == 2 && V.BitsPerSample == 8) ||
                       (V.SamplesPerPixel == 4 && V.Photometric == 2) ||
                       (V.Kind == TRowKind::GreyAlpha &&
                        (V.ExtraSamples == 1 || V.ExtraSamples == 2))) &&
      !Mask)
    Mask = std::make_unique<TPxMask>();
  try {
    // The whole cost is taken before anything is allocated.
    plat::TDecodeBudget Budget;
    if (Mask) Budget.Take(internal::ImageBytes(W, H, 8));
    // A compressed chunk is held whole while it is decoded.
    if (V.Compression != 1) Budget.Take(int64_t(LargestChunk));
    internal::AllocateFromBudget(Budget, Bitmap, W, H,
                                 V.Kind == TRowKind::Bilevel ? pxpk1Bit : pxpk24RGB);
    if (Mask) {
      Mask->Allocate(W, H, 8);
      Mask->Fill(255);
      Mask->SetFull(true);
    }
  } catch (const Exception&) {
    Progress.Abort();
    return;
  }
  V.Mask = IgnoreAlpha ? nullptr : Mask.get();

  TStripDecoder Decoder(Dir, V, Bitmap, Progress);
  if (Tiled)
    Decoder.ReadTiles();
  else if (!V.StripOffsets.empty())
    Decoder.ReadStrips();

  if (Params->TiffAdjustOrientation && V.Orientation != 1) TurnUpright(Bitmap, V.Orientation);
}

}  // namespace

void ReadTIFFStream(TPxBitmap* Bitmap, TStream* Stream, Integer& PageCount, bool IgnoreAlpha,
                    bool RelativeOffsets, std::unique_ptr<TPxMask>& Mask, bool ParamsOnly,
                    TPxCodecProgress& Progress, TIOParamsVals* Params) {
  PageCount = 0;
  // Value arrays and chunks sized by the file may be more than the machine
  // can hold: a refusal, not a failure of the caller.
  try {
    ReadPage(Bitmap, Stream, PageCount, IgnoreAlpha, RelativeOffsets, Mask, ParamsOnly, Progress,
             Params);
  } catch (const EOutOfMemory&) {
    Progress.Abort();
  } catch (const std::bad_alloc&) {
    Progress.Abort();
  }
}

void ReadTIFFStreamReduced(TPxBitmap* Bitmap, TStream* Stream, Integer& PageCount,
                           bool RelativeOffsets, std::unique_ptr<TPxMask>& Mask,
                           Integer BoxWidth, Integer BoxHeight, TPxCodecProgress& Progress,
                           TIOParamsVals* Params) {
  PageCount = 0;
  try {
    ReadPage(Bitmap, Stream, PageCount, false, RelativeOffsets, Mask, false, Progress, Params,
             BoxWidth, BoxHeight);
  } catch (const EOutOfMemory&) {
    Progress.Abort();
  } catch (const std::bad_alloc&) {
    Progress.Abort();
  }
}

bool LoadEXIFFromBuffer(const Byte* Data, Integer Length, TIOParamsVals* Params) {
  if (Data == nullptr || Length < 6 || std::memcmp(Data, "Exif", 4) != 0 || Data[4] != 0)
    return false;
  TIOParamsVals Temp(Params->GetOwner());
  TMemoryStream Tiff;
  Tiff.WriteBuffer(Data + 6, Length - 6);
  bool Aborted = false;
  TPxCodecProgress Progress;
  Progress.AbortFlag = &Aborted;
  if (!Params->ExifThumbnail) Params->ExifThumbnail = std::make_unique<TPxBitmap>();
  std::unique_ptr<TPxMask> NoMask;
  Integer Pages = 0;
  Temp.TiffImageIndex = 0;
  Tiff.SetPosition(0);
  ReadTIFFStream(Params->ExifThumbnail.get(), &Tiff, Pages, true, true, NoMask, false, Progress,
                 &Temp);
  Params->ExifHasData = true;
  Params->ExifImageDescription = Temp.TiffImageDescription;
  static_cast<TPxExifFields&>(*Params) = static_cast<const TPxExifFields&>(Temp);
  Params->ExifHasData = true;
  Params->ExifImageDescription = Temp.TiffImageDescription;
  Temp.TiffImageIndex = 1;
  Tiff.SetPosition(0);
  Aborted = false;
  ReadTIFFStream(Params->ExifThumbnail.get(), &Tiff, Pages, true, true, NoMask, false, Progress,
                 &Temp);
  return true;
}

}  // namespace imaging
