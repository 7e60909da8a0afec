// The bilevel fax codec: code tables, decode trees, decoders and encoders.
#include "imaging/io/ccitt_codec.h"

#include <algorithm>
#include <cstring>

#include "imaging/core/px_memory_mapped.h"
#include "platform/rtl/decode_limits.h"

namespace imaging {

namespace {

// Run-code table entries: 0-63 terminating codes, 64-103 make-up codes of
// 64 .. 2560, 104 EOL, 105-107 zeros ending in a one (ignored), 108-127
// fill zeros before an EOL.
constexpr Integer kRunCodes = 128;
// Table index of the EOL code in each colour's run table, the slot between the extended make-up
// codes and the ignored codes.
constexpr Integer kEOLIndex = 104;
// Both special Run values are negative, so DecodeRun's `C.Run < 0` test stops on either of them,
// while CCITTDecode1DRow tells them apart.
constexpr Integer kSpecialIgnored = -1;
constexpr Integer kSpecialEOL = -3;
// Marks a tree node that ends no code. It lies above every run-table index (0 .. 127), so
// CCITTDecodeRunCode can also return it to mean that the bits form no code.
constexpr int16_t kInnerNode = 128;

// Indexed by run length: entry i is the code for a white run of exactly i pixels, written most
// significant bit first.
const char* const kWhiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",
    "1111",     "10011",    "10100",    "00111",    "01000",    "001000",   "000011",
    "110100",   "110101",   "101010",   "101011",   "0100111",  "0001100",  "0001000",
    "0010111",  "0000011",  "0000100",  "0101000",  "0101011",  "0010011",  "0100100",
    "0011000",  "00000010", "00000011", "00011010", "00011011", "00010010", "00010011",
    "00010100", "00010101", "00010110", "00010111", "00101000", "00101001", "00101010",
    "00101011", "00101100", "00101101", "00000100", "00000101", "00001010", "00001011",
    "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011",
    "00110100"};
// Entry i is the white make-up code for (i + 1) * 64 pixels, 64 .. 1728, as the constructor
// assigns them.
const char* const kWhiteMakeUp[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011"};
// Black terminating codes, indexed by run length like the white table.
const char* const kBlackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",
    "0011",         "0010",         "00011",        "000101",       "000100",
    "0000100",      "0000101",      "0000111",      "00000100",     "00000111",
    "000011000",    "0000010111",   "0000011000",   "0000001000",   "00001100111",
    "00001101000",  "00001101100",  "00000110111",  "00000101000",  "00000010111",
    "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010",
    "000011010011", "000011010100", "000011010101", "000011010110", "000011010111",
    "000001101100", "000001101101", "000011011010", "000011011011", "000001010100",
    "000001010101", "000001010110", "000001010111", "000001100100", "000001100101",
    "000001010010", "000001010011", "000000100100", "000000110111", "000000111000",
    "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111"};
// Black make-up codes for 64 .. 1728, laid out like kWhiteMakeUp.
const char* const kBlackMakeUp[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",
    "000000110100",  "000000110101",  "0000001101100", "0000001101101", "0000001001010",
    "0000001001011", "0000001001100", "0000001001101", "0000001110010", "0000001110011",
    "0000001110100", "0000001110101", "0000001110110", "0000001110111", "0000001010010",
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", "0000001011011",
    "0000001100100", "0000001100101"};
// Runs 1792 .. 2560, the same for both colours.
const char* const kExtendedMakeUp[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111"};

// The two-dimensional mode codes: 0 twelve zeros, 1 pass, 2 horizontal,
// 3-9 vertical -3 .. +3, 10 and 11 uncompressed-mode entries, 12 EOL.
const char* const kModeCodes[13] = {"000000000000", "0001",         "001",         "0000010",
                                    "000010",       "010",          "1",           "011",
                                    "000011",       "0000011",      "0000001111",  "000000001111",
                                    "000000000001"};
// Only the modes the code tests by name get a value. A vertical mode is kModeV0 plus its offset,
// so 3 .. 9 stand for -3 .. +3.
enum : Integer {
  kModeZeros = 0,
  kModePass = 1,
  kModeHorizontal = 2,
  kModeV0 = 6,
  kModeUncompressed2D = 10,
  kModeUncompressed1D = 11,
  kModeEOL = 12
};

// One code: its Length bits right-aligned in Bits, with the first bit transmitted as the most
// significant.
struct TCode {
  Byte Length = 0;
  Cardinal Bits = 0;
  Integer Run = 0;  // run length, or a special value
};

// Node of a binary decode tree. Child[0] and Child[1] index into the same vector, and -1 means no
// child. Value holds a run-table index at a node that ends a code, and kInnerNode elsewhere.
struct TNode {
  int16_t Value = kInnerNode;
  int16_t Child[2] = {-1, -1};
};

// Reads the text one character at a time, shifting left and setting the low bit on '1'. For
// example, "011" gives Bits 3 and Length 3.
TCode ParseCode(const char* Text, Integer Run) {
  TCode Code;
  Code.Run = Run;
  for (; *Text != 0; ++Text) {
    Code.Bits = (Code.Bits << 1) | Cardinal(*Text == '1');
    ++Code.Length;
  }
  return Code;
}

// Runs[c][i] holds the code for table index i of colour c. Trees[c] decodes the same 128 entries
// bit by bit. Modes holds the 13 two-dimensional mode codes in kModeCodes order.
struct TCCITTTables {
  TCode Runs[2][kRunCodes];  // [0] white, [1] black
  TCode Modes[13];
  std::vector<TNode> Trees[2];

  TCCITTTables() {
    for (int Black = 0; Black < 2; ++Black) {
      TCode* T = Runs[Black];
      for (Integer i = 0; i < 64; ++i)
        T[i] = ParseCode(Black ? kBlackTerminating[i] : kWhiteTerminating[i], i);
      for (Integer i = 0; i < 27; ++i)
        T[64 + i] = ParseCode(Black ? kBlackMakeUp[i] : kWhiteMakeUp[i], (i + 1) * 64);
      // The extended make-up codes fill indexes 91 .. 103 with runs of 1792 .. 2560, right after
      // the 27 colour-specific make-ups at 64 .. 90. Index 63 + n therefore always means n * 64
      // pixels, for n from 1 to 40.
      for (Integer i = 0; i < 13; ++i) T[91 + i] = ParseCode(kExtendedMakeUp[i], 1792 + i * 64);
      T[kEOLIndex] = ParseCode("000000000001", kSpecialEOL);
      // Codes of 9, 10 and 11 bits with value 1, that is 8 .. 10 zeros and then a one. They decode
      // to kSpecialIgnored.
      for (Integer i = 0; i < 3; ++i) T[105 + i] = TCode{Byte(9 + i), 1, kSpecialIgnored};
      // Codes of 13 .. 32 bits with value 1: an EOL preceded by 1 .. 20 fill zeros. A 32-bit fetch
      // can then still recognise a padded EOL.
      for (Integer i = 0; i < 20; ++i) T[108 + i] = TCode{Byte(13 + i), 1, kSpecialEOL};
      // Node 0 is the root that every code path starts from.
      Trees[Black].emplace_back();
      for (Integer i = 0; i < kRunCodes; ++i) CCITTAddTreeCode(Trees[Black], T[i], i);
    }
    for (Integer i = 0; i < 13; ++i) Modes[i] = ParseCode(kModeCodes[i], 0);
  }

  // Follows the code's bits from the most significant one, creating missing children as it goes,
  // and stores Index at the last node. Child indexes are taken before emplace_back, because
  // growing the vector may move the nodes.
  static void CCITTAddTreeCode(std::vector<TNode>& Tree, const TCode& Code, Integer Index) {
    size_t Node = 0;
    for (Integer b = Code.Length - 1; b >= 0; --b) {
      const int Bit = (Code.Bits >> b) & 1;
      if (Tree[Node].Child[Bit] < 0) {
        Tree[Node].Child[Bit] = static_cast<int16_t>(Tree.size());
        Tree.emplace_back();
      }
      Node = size_t(Tree[Node].Child[Bit]);
    }
    Tree[Node].Value = static_cast<int16_t>(Index);
  }
};

// Built on first use; C++ makes that initialisation safe across threads,
// and the tables are only read afterwards.
const TCCITTTables& Tables() {
  static const TCCITTTables Instance;
  return Instance;
}

// Out-of-range indexes read as 0, so fetches near or past the end see zero bits instead of
// touching memory. Decoders therefore stop on their own EndBits checks. FillOrder other than 1
// reverses the bits of the byte by swapping nibbles, then pairs, then single bits: 0x01 becomes
// 0x80, and 0x0F becomes 0xF0.
Byte SourceByte(const Byte* Source, Integer SourceBytes, int64_t Index, Integer FillOrder) {
  if (Index < 0 || Index >= SourceBytes) return 0;
  Byte B = Source[Index];
  if (FillOrder != 1) {
    B = Byte((B & 0xF0) >> 4 | (B & 0x0F) << 4);
    B = Byte((B & 0xCC) >> 2 | (B & 0x33) << 2);
    B = Byte((B & 0xAA) >> 1 | (B & 0x55) << 1);
  }
  return B;
}

// Bit BitPos of the stream counted from the first byte's most significant bit, after fill-order
// correction.
bool BitAt(const Byte* Source, Integer SourceBytes, Integer BitPos, Integer FillOrder) {
  return (SourceByte(Source, SourceBytes, BitPos >> 3, FillOrder) >> (7 - (BitPos & 7))) & 1;
}

// Table index of the run code at BitPos in the colour's tree, or
// kInnerNode when the bits form no code.
Integer CCITTDecodeRunCode(const Byte* Source, Integer SourceBytes, Integer BitPos,
                           Integer FillOrder, bool Black) {
  // Indexing with the bool picks the white tree for false and the black tree for true.
  const std::vector<TNode>& Tree = Tables().Trees[Black];
  // Takes 32 bits at once, enough for the longest table code (32 bits for the longest
  // fill-plus-EOL). The walk then stops at the first node that carries a value.
  const Cardinal Bits = CCITTFetch32(Source, SourceBytes, BitPos, FillOrder);
  size_t Node = 0;
  for (int b = 31; b >= 0; --b) {
    const int16_t Next = Tree[Node].Child[(Bits >> b) & 1];
    if (Next < 0) return kInnerNode;
    Node = size_t(Next);
    if (Tree[Node].Value != kInnerNode) return Tree[Node].Value;
  }
  return kInnerNode;
}

Integer CCITTDecodeModeCode(const Byte* Source, Integer SourceBytes, Integer BitPos,
                            Integer FillOrder) {
  // Modes are compared in table order, so the twelve-zero entry 0 is tried before EOL, entry 12.
  // When nothing matches, the result is kModeZeros, and the caller then skips 12 bits.
  const Cardinal Bits = CCITTFetch32(Source, SourceBytes, BitPos, FillOrder);
  for (Integer i = 0; i < 13; ++i) {
    const TCode& M = Tables().Modes[i];
    if ((Bits >> (32 - M.Length)) == M.Bits) return i;
  }
  return kModeZeros;
}

// Decoded rows use bit 1 for white, most significant bit first.
bool IsWhite(const Byte* Row, Integer x) { return (Row[x >> 3] >> (7 - (x & 7))) & 1; }

// Paints [From, To) black (bit 0), clipped to the row; whole bytes at once.
void ClearBitRun(Byte* Row, Integer Width, Integer From, Integer To) {
  // For example, From 3 and To 20 clear bits 3 .. 7 singly, byte 1 by memset, then bits 16 .. 19
  // singly.
  From = std::max(From, 0);
  To = std::min(To, Width);
  for (; From < To && (From & 7) != 0; ++From) Row[From >> 3] &= Byte(~(0x80 >> (From & 7)));
  if (const Integer Bytes = (To - From) / 8; Bytes > 0) {
    std::memset(Row + (From >> 3), 0, size_t(Bytes));
    From += Bytes * 8;
  }
  for (; From < To; ++From) Row[From >> 3] &= Byte(~(0x80 >> (From & 7)));
}

// Whether pixel x is black: bit 0 in decoded rows, bit 1 in encoder rows
// (OneIsBlack).
bool BlackAt(const Byte* Row, Integer x, bool OneIsBlack) {
  return IsWhite(Row, x) == OneIsBlack;
}

// The first pixel at or after x not of the colour Black (Width when none);
// whole bytes of that colour are passed at once, so a blank row costs its
// bytes, not its pixels.
Integer NextOtherColour(const Byte* Row, Integer Width, Integer x, bool Black, bool OneIsBlack) {
  // The byte value a full byte of the sought colour has. With OneIsBlack, a black byte is 0xFF.
  // With decoded rows, a white byte is 0xFF.
  const Byte Same = Black == OneIsBlack ? 0xFF : 0x00;
  while (x < Width) {
    if ((x & 7) == 0 && Width - x >= 8 && Row[x >> 3] == Same) {
      x += 8;
      continue;
    }
    if (BlackAt(Row, x, OneIsBlack) != Black) return x;
    ++x;
  }
  return Width;
}

// The first changing element of a row right of A0 (A0 = -1 searches from
// the start) whose colour is black when Black; Width when there is none.
// OneIsBlack: the row's polarity (encoder rows) or not (decoded rows).
Integer NextChange(const Byte* Row, Integer Width, Integer A0, bool Black,
                   bool OneIsBlack = false) {
  // A0 = -1 stands for the imaginary white pixel before the row, so the search starts at 0.
  Integer x = std::max(A0 + 1, 0);
  // The colour before x: white before the row.
  bool Colour = x > 0 && x <= Width && BlackAt(Row, x - 1, OneIsBlack);
  while (x < Width) {
    // Each stop is a colour change. Only changes into the requested colour are returned; the
    // others are stepped past.
    x = NextOtherColour(Row, Width, x, Colour, OneIsBlack);
    if (x >= Width) break;
    Colour = !Colour;  // the colour changes at x
    if (Colour == Black) return x;
    ++x;
  }
  return Width;
}

// Sums make-up codes up to a terminating code; negative when a special or
// unknown code comes first.
Integer DecodeRun(const Byte* Source, Integer SourceBytes, Integer& BitPos, Integer FillOrder,
                  bool Black) {
  // Kept in 64 bits and capped at 1 << 24, so a long chain of make-up codes cannot overflow
  // Integer.
  int64_t Sum = 0;
  const int64_t EndBits = int64_t(SourceBytes) * 8;
  while (BitPos < EndBits) {
    const Integer Index = CCITTDecodeRunCode(Source, SourceBytes, BitPos, FillOrder, Black);
    if (Index == kInnerNode) return -1;
    const TCode& C = Tables().Runs[Black][Index];
    BitPos += C.Length;
    if (C.Run < 0) return -1;
    Sum = std::min<int64_t>(Sum + C.Run, 1 << 24);
    // Indexes below 64 are terminating codes and end the run. Make-up codes only add to Sum and
    // loop.
    if (Index < 64) return Integer(Sum);
  }
  return -1;
}

}  // namespace

Cardinal CCITTFetch32(const Byte* Source, Integer SourceBytes, Integer BitPos, Integer FillOrder) {
  // Five bytes hold the 32 wanted bits wherever BitPos falls. For BitPos 3, V holds 40 bits, and
  // shifting right by 5 leaves 35 bits. The Cardinal cast then drops the three bits before BitPos.
  const int64_t First = BitPos >> 3;
  uint64_t V = 0;
  for (int i = 0; i < 5; ++i) V = (V << 8) | SourceByte(Source, SourceBytes, First + i, FillOrder);
  return Cardinal(V >> (8 - (BitPos & 7)));
}

Cardinal CCITTPeekBits(const Byte* Source, Integer SourceBytes, Integer BitPos, Integer N,
                       Integer FillOrder) {
  if (N <= 0) return 0;
  const Cardinal V = CCITTFetch32(Source, SourceBytes, BitPos, FillOrder);
  // N of 32 or more returns the whole fetch, because shifting a 32-bit value by 0 is the only
  // valid shift in that branch.
  return N >= 32 ? V : V >> (32 - N);
}

Integer CCITTDecode1DRow(Byte* Row, const Byte* Source, Integer SourceBytes, Integer Width,
                         Integer FillOrder, Integer BitPos) {
  if (Width <= 0 || SourceBytes < 0) return BitPos;
  // The row starts all white, and only black runs are painted.
  std::memset(Row, 0xFF, size_t(Width + 7) / 8);
  const int64_t EndBits = int64_t(SourceBytes) * 8;
  bool Black = false;
  Integer A0 = 0;
  Integer RowStart = BitPos;
  bool MakeUp = false;
  // MakeUp keeps the loop going after A0 reaches Width, so the terminating code that must follow a
  // make-up code is still consumed.
  while ((A0 < Width || MakeUp) && BitPos < EndBits) {
    const Integer Index = CCITTDecodeRunCode(Source, SourceBytes, BitPos, FillOrder, Black);
    // Bits that form no code are skipped one at a time. RowStart moves along with BitPos, so an
    // EOL after the skipped bits still counts as a leading EOL.
    if (Index == kInnerNode) {
      ++BitPos;
      ++RowStart;
      continue;
    }
    const TCode& C = Tables().Runs[Black][Index];
    if (C.Run == kSpecialEOL) {
      // EOLs before any run are skipped. An EOL after runs ends the row, and the rest is painted
      // black if the current run is black.
      if (BitPos == RowStart) {
        BitPos += C.Length;
        continue;
      }
      BitPos += C.Length;
      if (Black) ClearBitRun(Row, Width, A0, Width);
      break;
    }
    BitPos += C.Length;
    if (C.Run == kSpecialIgnored) continue;
    if (Black) ClearBitRun(Row, Width, A0, A0 + C.Run);
    // Runs past the row end are clipped, so A0 never exceeds Width.
    A0 = std::min(A0 + C.Run, Width);
    MakeUp = Index >= 64;
    if (!MakeUp) Black = !Black;
  }
  return BitPos;
}

Integer CCITTDecodeMHRow(Byte* Row, const Byte* Source, Integer SourceBytes, Integer Width,
                         Integer FillOrder) {
  // Each row is decoded from bit 0 of its own data. The bit count is rounded up to whole bytes, so
  // the caller can advance to the next byte-aligned row.
  const Integer End = CCITTDecode1DRow(Row, Source, SourceBytes, Width, FillOrder, 0);
  return (End + 7) / 8;
}

Integer CCITTDecode2DRow(Byte* Row, const Byte* Source, Integer SourceBytes, bool FillBits,
                         Integer FillOrder, Integer BitPos, Byte* RefLine, Integer Width) {
  if (Width <= 0 || SourceBytes < 0) return BitPos;
  const size_t RowBytes = size_t(Width + 7) / 8;
  std::memset(Row, 0xFF, RowBytes);
  const int64_t EndBits = int64_t(SourceBytes) * 8;
  // A0 starts at -1, the imaginary white pixel before the row, as the reference search expects.
  Integer A0 = -1;
  bool Black = false;
  bool FirstCode = true;
  while (A0 < Width && BitPos < EndBits) {
    const Integer CodeStart = BitPos;
    Integer Mode = CCITTDecodeModeCode(Source, SourceBytes, BitPos, FillOrder);
    BitPos += Tables().Modes[Mode].Length;
    // With FillBits, a run of zeros is fill before an EOL: the zeros up to the next one bit are
    // skipped and the code is treated as EOL. Without FillBits, twelve zeros are passed over.
    if (Mode == kModeZeros) {
      if (!FillBits) {
        FirstCode = false;
        continue;
      }
      while (BitPos < EndBits && !BitAt(Source, SourceBytes, BitPos, FillOrder)) ++BitPos;
      ++BitPos;
      Mode = kModeEOL;
    }
    if (Mode == kModeEOL) {
      // A leading EOL is followed by one tag bit: 1 means the row is coded one-dimensionally and
      // goes to CCITTDecode1DRow, and 0 means two-dimensional codes follow.
      if (FirstCode) {
        FirstCode = false;
        const bool OneDimensional = BitAt(Source, SourceBytes, BitPos, FillOrder);
        ++BitPos;
        if (OneDimensional) {
          BitPos = CCITTDecode1DRow(Row, Source, SourceBytes, Width, FillOrder, BitPos);
          break;
        }
        continue;
      }
      if (Black) ClearBitRun(Row, Width, A0, Width);
      // An EOL after codes ends this row but is left unread: BitPos goes back to the code's start,
      // so the next row's call sees it as its leading EOL.
      BitPos = CodeStart;
      break;
    }
    FirstCode = false;
    // b1 is the first change in the reference line right of A0 into the colour opposite the
    // current one, and b2 is the change after b1.
    const Integer B1 = NextChange(RefLine, Width, A0, !Black);
    const Integer B2 = NextChange(RefLine, Width, B1, Black);
    const Integer Start = std::max(A0, 0);
    switch (Mode) {
      case kModePass:
        if (Black) ClearBitRun(Row, Width, Start, B2);
        // Pass mode moves A0 to b2 without changing colour. For example, with Start 10, b2 18 and
        // Black set, pixels 10 .. 17 are painted.
        A0 = std::max(B2, Start);
        break;
      case kModeHorizontal: {
        // Horizontal mode gives two runs: the first in the current colour, the second in the other
        // one. Colour is not flipped afterwards because both runs have been used. A malformed run
        // leaves A0 where it was.
        const Integer Run1 = DecodeRun(Source, SourceBytes, BitPos, FillOrder, Black);
        if (Run1 < 0) break;
        const Integer Run2 = DecodeRun(Source, SourceBytes, BitPos, FillOrder, !Black);
        if (Run2 < 0) break;
        const Integer A1 = std::min(Start + Run1, Width);
        const Integer A2 = std::min(A1 + Run2, Width);
        ClearBitRun(Row, Width, Black ? Start : A1, Black ? A1 : A2);
        A0 = A2;
        break;
      }
      case kModeUncompressed2D:
      case kModeUncompressed1D: {
        A0 = Start;
        while (A0 < Width && BitPos < EndBits) {
          // Each code is k - 1 zeros and a one, found by peeking 11 bits. With k of 5 or less, the
          // code is k - 1 white pixels and one black pixel. With k of 6, it is five white pixels.
          // With k of 7 or more, it is k - 7 white pixels followed by an exit, and the next bit
          // gives the colour. Eleven zeros end the mode.
          const Cardinal Bits = CCITTPeekBits(Source, SourceBytes, BitPos, 11, FillOrder);
          if (Bits == 0) {
            BitPos += 11;
            break;
          }
          Integer k = 1;
          while (!((Bits >> (11 - k)) & 1)) ++k;
          BitPos += k;
          if (k <= 5) {
            ClearBitRun(Row, Width, A0 + k - 1, A0 + k);
            A0 += k;
          } else if (k == 6) {
            A0 += 5;
          } else {
            A0 += k - 7;
            Black = BitAt(Source, SourceBytes, BitPos, FillOrder);
            ++BitPos;
            break;
          }
        }
        A0 = std::min(A0, Width);
        break;
      }
      default: {  // vertical
        // The vertical offset is Mode - kModeV0, from -3 to +3. A1 is clamped into [Start, Width],
        // so a bad offset cannot move A0 back or past the row.
        const Integer A1 = std::clamp(B1 + (Mode - kModeV0), Start, Width);
        if (Black) ClearBitRun(Row, Width, Start, A1);
        A0 = A1;
        Black = !Black;
        break;
      }
    }
  }
  // The decoded row becomes the reference line for the next call.
  std::memcpy(RefLine, Row, RowBytes);
  return BitPos;
}

namespace {

// Bits of one strip on their way to the stream: whole bytes go out after
// each row; the bits of a partial byte wait for the next call.
class TBitSink {
 public:
  // Pending is the number of bits already used in PendingByte. Only those top bits are kept:
  // Pending 3 with PendingByte 0xFF starts the buffer with 0xE0.
  TBitSink(Integer Pending, Byte PendingByte) : FCount(Pending & 7) {
    if (FCount > 0) FBytes.push_back(Byte(PendingByte & Byte(0xFF00 >> FCount)));
  }
  void Put(Cardinal Bits, Integer Length) {
    // Bits go out most significant first. A new zero byte is opened each time FCount wraps to 0.
    for (Integer b = Length - 1; b >= 0; --b) {
      if (FCount == 0) FBytes.push_back(0);
      if ((Bits >> b) & 1) FBytes.back() |= Byte(0x80 >> FCount);
      FCount = (FCount + 1) & 7;
    }
  }
  void PutCode(const TCode& Code) { Put(Code.Bits, Code.Length); }
  // Treats the current partial byte as complete, so Flush writes it and reports no pending bits.
  void PadToByte() { FCount = 0; }
  // Writes the complete bytes and hands back the partial one.
  void Flush(TStream* Stream, bool& Aborting, Integer& Pending, Byte& PendingByte) {
    // The last byte is held back while partial. The caller passes it to the next sink's
    // constructor, so strips continue mid-byte.
    const size_t Whole = FBytes.size() - (FCount > 0 ? 1 : 0);
    if (Whole > 0) StreamWriteChecked(Stream, Aborting, FBytes.data(), Integer(Whole));
    Pending = FCount;
    PendingByte = FCount > 0 ? FBytes.back() : 0;
  }

 private:
  std::vector<Byte> FBytes;
  Integer FCount;
};

// Encoder rows use bit 1 for black, the opposite polarity of decoded rows.
bool IsBlackBit(const Byte* Row, Integer x) { return (Row[x >> 3] >> (7 - (x & 7))) & 1; }

Integer EncNextChange(const Byte* Row, Integer Width, Integer A0, bool Black) {
  return NextChange(Row, Width, A0, Black, true);
}

void CCITTPutRun(TBitSink& Sink, Integer Run, bool Black) {
  const TCode* T = Tables().Runs[Black];
  while (Run >= 64) {
    // At most 40 make-ups (2560 pixels) go in one code. For example, Run 3000 writes index 103
    // (2560), then index 69 (384), then terminating code 56.
    const Integer MakeUp = std::min(Run / 64, 40);
    Sink.PutCode(T[63 + MakeUp]);
    Run -= MakeUp * 64;
  }
  Sink.PutCode(T[Run]);
}

// The first run is always white. A row that starts black therefore begins with a white run of
// length 0.
void CCITTEncode1DRuns(TBitSink& Sink, const Byte* Row, Integer Width) {
  Integer A0 = 0;
  bool Black = false;
  while (A0 < Width) {
    Integer A1 = A0;
    while (A1 < Width && IsBlackBit(Row, A1) == Black) ++A1;
    CCITTPutRun(Sink, A1 - A0, Black);
    A0 = A1;
    Black = !Black;
  }
}

void CCITTEncode2DRuns(TBitSink& Sink, const Byte* Row, const Byte* Ref, Integer Width) {
  const TCCITTTables& T = Tables();
  Integer A0 = -1;
  bool Black = false;
  while (A0 < Width) {
    const Integer A1 = EncNextChange(Row, Width, A0, !Black);
    const Integer B1 = EncNextChange(Ref, Width, A0, !Black);
    const Integer B2 = EncNextChange(Ref, Width, B1, Black);
    // b2 left of a1 gives pass mode. Otherwise, a1 within 3 of b1 gives a vertical code, and
    // anything else gives a horizontal pair of runs from a0 to a1 to a2.
    if (B2 < A1) {
      Sink.PutCode(T.Modes[kModePass]);
      A0 = B2;
    } else if (A1 - B1 >= -3 && A1 - B1 <= 3) {
      Sink.PutCode(T.Modes[kModeV0 + (A1 - B1)]);
      A0 = A1;
      Black = !Black;
    } else {
      const Integer A2 = EncNextChange(Row, Width, A1, Black);
      const Integer Start = std::max(A0, 0);
      Sink.PutCode(T.Modes[kModeHorizontal]);
      CCITTPutRun(Sink, A1 - Start, Black);
      CCITTPutRun(Sink, A2 - A1, !Black);
      A0 = A2;
    }
  }
}

}  // namespace

void CCITTEncodeMHRow(const Byte* Row, Integer Width, TStream* Stream, bool& Aborting) {
  // Each row is coded on its own and padded, so no bits carry over to the next row.
  TBitSink Sink(0, 0);
  CCITTEncode1DRuns(Sink, Row, Width);
  Sink.PadToByte();
  Integer Pending = 0;
  Byte PendingByte = 0;
  Sink.Flush(Stream, Aborting, Pending, PendingByte);
}

void CCITTEncode1DRow(const Byte* Row, Integer Width, TStream* Stream, bool& Aborting,
                      Integer& Pending, Byte& PendingByte) {
  TBitSink Sink(Pending, PendingByte);
  // A null Row ends the strip: the pending partial byte is padded and written, and Pending becomes
  // 0.
  if (Row == nullptr)
    Sink.PadToByte();
  else
    CCITTEncode1DRuns(Sink, Row, Width);
  Sink.Flush(Stream, Aborting, Pending, PendingByte);
}

void CCITTEncodeG3Row(const Byte* Row, Integer Width, TStream* Stream, bool& Aborting,
                      std::vector<Byte>& RefLine, Integer& Pending, Byte& PendingByte) {
  TBitSink Sink(Pending, PendingByte);
  // Every row, and the end of the strip, starts with an EOL.
  Sink.PutCode(Tables().Modes[kModeEOL]);
  if (Row == nullptr) {
    Sink.PadToByte();
    RefLine.clear();
    RefLine.shrink_to_fit();
  } else {
    const size_t RowBytes = size_t(Width + 7) / 8;
    if (RefLine.empty()) {
      // The tag bit after the EOL is 1 for a one-dimensional row, used when there is no reference
      // line yet, and 0 for a row coded against the previous one.
      Sink.Put(1, 1);
      CCITTEncode1DRuns(Sink, Row, Width);
    } else {
      Sink.Put(0, 1);
      CCITTEncode2DRuns(Sink, Row, RefLine.data(), Width);
    }
    RefLine.assign(Row, Row + RowBytes);
  }
  Sink.Flush(Stream, Aborting, Pending, PendingByte);
}

void CCITTEncodeG4Row(const Byte* Row, Integer Width, TStream* Stream, bool& Aborting,
                      std::vector<Byte>& RefLine, Integer& Pending, Byte& PendingByte) {
  TBitSink Sink(Pending, PendingByte);
  if (Row == nullptr) {
    Sink.PutCode(Tables().Modes[kModeEOL]);
    // The end of the strip is two EOL codes, then padding. RefLine is released, so the next strip
    // starts from a blank reference.
    Sink.PutCode(Tables().Modes[kModeEOL]);
    Sink.PadToByte();
    RefLine.clear();
    RefLine.shrink_to_fit();
  } else {
    const size_t RowBytes = size_t(Width + 7) / 8;
    // The first row of a strip is coded against an all-zero line, which is all white in encoder
    // polarity.
    if (RefLine.size() != RowBytes) RefLine.assign(RowBytes, 0);
    CCITTEncode2DRuns(Sink, Row, RefLine.data(), Width);
    RefLine.assign(Row, Row + RowBytes);
  }
  Sink.Flush(Stream, Aborting, Pending, PendingByte);
}

bool CCITTDataCanDescribe(Integer Width, Integer Rows, int64_t SourceBytes) {
  // An empty picture needs no data and passes, unless a dimension is negative.
  if (Width <= 0 || Rows <= 0) return Width >= 0 && Rows >= 0;
  const int64_t Pixels = int64_t{Width} * Rows;
  // Both limit checks must accept SourceBytes for this many pixels. The first uses Width * 8 as
  // its third argument, and the second uses kCCITTPixelsPerByte.
  return plat::DataCanDescribe(Pixels, SourceBytes, int64_t{Width} * 8) &&
         plat::DataCanDescribe(Pixels, SourceBytes, kCCITTPixelsPerByte);
}

}  // namespace imaging
