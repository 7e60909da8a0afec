// The fax codec: the coding rules that are easy to get wrong, round trips of
// random rows through every coding, damaged input, and files of a peer tool
// read here and files written here read by it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/io/ccitt_codec.h"
#include "platform/rtl/streams.h"
#include "testing/byte_writer.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

using namespace imaging;
using ztest::TBytes;

namespace {

enum TCoding { cdMH, cdG3_1D, cdG3_2D, cdG4 };

using TRows = std::vector<TBytes>;  // one bit a pixel, 1 = black

Integer RowBytes(Integer Width) { return (Width + 7) / 8; }

TBytes StreamBytes(TMemoryStream& S) {
  const Byte* P = static_cast<const Byte*>(S.GetMemory());
  return TBytes(P, P + S.GetSize());
}

TBytes Encode(TCoding Coding, const TRows& Rows, Integer Width) {
  TMemoryStream S;
  bool Aborting = false;
  Integer Pending = 0;
  Byte PendingByte = 0;
  std::vector<Byte> Ref;
  for (const TBytes& R : Rows) {
    switch (Coding) {
      case cdMH: CCITTEncodeMHRow(R.data(), Width, &S, Aborting); break;
      case cdG3_1D: CCITTEncode1DRow(R.data(), Width, &S, Aborting, Pending, PendingByte); break;
      case cdG3_2D: CCITTEncodeG3Row(R.data(), Width, &S, Aborting, Ref, Pending, PendingByte); break;
      case cdG4: CCITTEncodeG4Row(R.data(), Width, &S, Aborting, Ref, Pending, PendingByte); break;
    }
  }
  if (Coding == cdG3_1D) CCITTEncode1DRow(nullptr, Width, &S, Aborting, Pending, PendingByte);
  if (Coding == cdG3_2D) CCITTEncodeG3Row(nullptr, Width, &S, Aborting, Ref, Pending, PendingByte);
  if (Coding == cdG4) CCITTEncodeG4Row(nullptr, Width, &S, Aborting, Ref, Pending, PendingByte);
  EXPECT_FALSE(Aborting);
  EXPECT_EQ(Pending, 0);
  EXPECT_TRUE(Ref.empty());
  return StreamBytes(S);
}

// Decodes Height rows the way the strip reader does, and turns them back
// to 1 = black. The source is copied to a buffer of its exact size so that
// the sanitizers see any read past it.
TRows Decode(TCoding Coding, const TBytes& Data, Integer Width, Integer Height,
             Integer FillOrder = 1, bool FillBits = false) {
  std::unique_ptr<Byte[]> Src(new Byte[Data.size()]);
  if (!Data.empty()) std::memcpy(Src.get(), Data.data(), Data.size());
  const Integer Size = Integer(Data.size());
  TRows Rows;
  std::vector<Byte> Ref(RowBytes(Width), 0xFF);
  Integer BitPos = 0, BytePos = 0;
  for (Integer y = 0; y < Height; ++y) {
    TBytes Row(RowBytes(Width), 0x5A);
    switch (Coding) {
      case cdMH:
        BytePos += CCITTDecodeMHRow(Row.data(), Src.get() + std::min(BytePos, Size),
                                    Size - std::min(BytePos, Size), Width, FillOrder);
        break;
      case cdG3_1D:
        BitPos = CCITTDecode1DRow(Row.data(), Src.get(), Size, Width, FillOrder, BitPos);
        break;
      case cdG3_2D:
      case cdG4:
        BitPos = CCITTDecode2DRow(Row.data(), Src.get(), Size, FillBits, FillOrder, BitPos,
                                  Ref.data(), Width);
        break;
    }
    for (Byte& B : Row) B = Byte(~B);
    if (Width % 8) Row.back() &= Byte(0xFF00 >> (Width % 8));
    Rows.push_back(Row);
  }
  return Rows;
}

// Random rows made of runs, so that every mode and long runs appear.
TRows RandomRows(Integer Width, Integer Height, unsigned Seed) {
  std::mt19937 Gen(Seed);
  TRows Rows;
  for (Integer y = 0; y < Height; ++y) {
    TBytes Row(RowBytes(Width), 0);
    const Integer MaxRun = (y % 3 == 0) ? 4 : (y % 3 == 1 ? 40 : 3000);
    bool Black = Gen() & 1;
    for (Integer x = 0; x < Width;) {
      const Integer Run = 1 + Integer(Gen() % MaxRun);
      for (Integer i = x; i < std::min(x + Run, Width); ++i)
        if (Black) Row[i >> 3] |= Byte(0x80 >> (i & 7));
      x += Run;
      Black = !Black;
    }
    // Some rows repeat the previous one with small shifts of its edges.
    if (y > 0 && y % 4 == 3) Row = Rows.back();
    Rows.push_back(Row);
  }
  return Rows;
}

TBytes Joined(const TRows& Rows) {
  TBytes Raw;
  for (const TBytes& R : Rows) Raw.insert(Raw.end(), R.begin(), R.end());
  return Raw;
}

std::string Bits(const TBytes& B, size_t Count) {
  std::string S;
  for (size_t i = 0; i < Count && i / 8 < B.size(); ++i) S += (B[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
  return S;
}

}  // namespace

TEST(Ccitt, RoundTripsRandomRowsThroughEveryCoding) {
  for (TCoding Coding : {cdMH, cdG3_1D, cdG3_2D, cdG4})
    for (Integer Width : {1, 7, 8, 13, 100, 1728, 5000}) {
      const TRows Rows = RandomRows(Width, 24, unsigned(Width * 7 + Coding));
      const TBytes Data = Encode(Coding, Rows, Width);
      EXPECT_EQ(Decode(Coding, Data, Width, 24), Rows) << "coding " << Coding << " width " << Width;
    }
}

TEST(Ccitt, WhiteRunOf3000UsesTwoMakeUpCodesAndATerminatingCode) {
  const TBytes Row(RowBytes(3000), 0);
  const TBytes Data = Encode(cdMH, {Row}, 3000);
  // make-up 2560, make-up 384, terminating 56, then zero padding
  EXPECT_EQ(Bits(Data, Data.size() * 8), std::string("000000011111") + "00110111" + "01011001" + "0000");
}

TEST(Ccitt, AllWhiteTwoDimensionalRowIsOneV0) {
  const TBytes White(RowBytes(1728), 0);
  const TBytes Data = Encode(cdG3_2D, {White, White}, 1728);
  // EOL 1 <white 1728 = make-up 1728 + terminating 0>, EOL 0 V0, EOL, padding
  const std::string Expected = std::string("000000000001") + "1" + "010011011" + "00110101" +
                               "000000000001" + "0" + "1" + "000000000001";
  EXPECT_EQ(Bits(Data, Expected.size()), Expected);
  EXPECT_EQ(Data.size(), (Expected.size() + 7) / 8);
}

TEST(Ccitt, G4PageEndsWithTwoEOLsAndPadding) {
  const TBytes White(RowBytes(16), 0);
  const TBytes Data = Encode(cdG4, {White}, 16);
  // V0, EOL, EOL, padding to the byte
  EXPECT_EQ(Bits(Data, Data.size() * 8), "1" "000000000001" "000000000001" "0000000");
}

TEST(Ccitt, OneDimensionalRowAfterEOLs) {
  // A row "4 white, 3 black, 1 white" of width 8: 1011 10 000111
  const std::string Row = "1011" "10" "000111";
  const std::string EOL = "000000000001";
  struct {
    const char* Name;
    std::string Code;
    Byte Expected;  // decoded, 1 = white
  } Cases[] = {
      {"plain", Row, 0xF1},
      {"one EOL", EOL + Row, 0xF1},
      {"fill zeros and EOL", "0000000" + EOL + Row, 0xF1},
      {"two EOLs end the row white", EOL + EOL + Row, 0xFF},
  };
  for (const auto& C : Cases) {
    TBytes Data((C.Code.size() + 7) / 8, 0);
    for (size_t i = 0; i < C.Code.size(); ++i)
      if (C.Code[i] == '1') Data[i / 8] |= Byte(0x80 >> (i % 8));
    Byte Out = 0;
    CCITTDecode1DRow(&Out, Data.data(), Integer(Data.size()), 8, 1, 0);
    EXPECT_EQ(Out, C.Expected) << C.Name;
  }
}

TEST(Ccitt, FillOrder2DecodesLikeItsReversedTwin) {
  const Integer Width = 200;
  const TRows Rows = RandomRows(Width, 12, 99);
  for (TCoding Coding : {cdMH, cdG3_1D, cdG3_2D, cdG4}) {
    TBytes Data = Encode(Coding, Rows, Width);
    for (Byte& B : Data) {
      Byte R = 0;
      for (int i = 0; i < 8; ++i) R |= Byte(((B >> i) & 1) << (7 - i));
      B = R;
    }
    EXPECT_EQ(Decode(Coding, Data, Width, 12, 2), Rows) << "coding " << Coding;
  }
}

TEST(Ccitt, UncompressedModePaintsItsPixels) {
  // G4 row of width 10: uncompressed entry, "1" (black), "01" (white,
  // black), "000001" (5 white), exit "0000001" + tag 0, then V0 for the
  // rest against the all-white reference: pixels B W B W W W W W W W
  const std::string Code = std::string("0000001111") + "1" + "01" + "000001" + "0000001" + "0" + "1";
  TBytes Data((Code.size() + 7) / 8, 0);
  for (size_t i = 0; i < Code.size(); ++i)
    if (Code[i] == '1') Data[i / 8] |= Byte(0x80 >> (i % 8));
  const TRows Rows = Decode(cdG4, Data, 10, 1);
  EXPECT_EQ(Bits(Rows[0], 10), "1010000000");
}

// Once past the small-picture allowance a page may declare no more rows
// than its data can code (a bit a row), nor more pixels than 64 K a byte.
TEST(Ccitt, DeclaredRowsAreBoundedByTheData) {
  struct {
    Integer Width, Rows;
    int64_t Bytes;
    bool Fits;
  } const Cases[] = {
      {1728, 2200, 0, true},           // a fax page is within the allowance
      {60000, 60000, 100, false},      // 3.6 G pixels from 100 bytes
      {4960, 7016, 877, true},         // a blank A4 page at 600 dpi: a bit a row
      {4960, 7016, 876, false},
      {8192, 60000, 7500, true},       // blank rows of 8,192 pixels
      {65535, 65535, 8192, false},     // a blank 65535 x 65535 page in a bit a row
      {65535, 65535, 65535, true},     // 64 K pixels a byte
      {65535, 65535, 65534, false},
      {-1, 10, 100, false},
  };
  for (const auto& c : Cases)
    EXPECT_EQ(CCITTDataCanDescribe(c.Width, c.Rows, c.Bytes), c.Fits)
        << c.Width << " x " << c.Rows << " from " << c.Bytes;
}

TEST(Ccitt, DamagedInputStaysInsideItsBuffers) {
  const Integer Width = 300;
  const TRows Rows = RandomRows(Width, 20, 5);
  std::mt19937 Gen(17);
  for (TCoding Coding : {cdMH, cdG3_1D, cdG3_2D, cdG4}) {
    const TBytes Data = Encode(Coding, Rows, Width);
    // Truncated: the rows that were complete decode as before.
    const TBytes Half(Data.begin(), Data.begin() + Data.size() / 2);
    const TRows Got = Decode(Coding, Half, Width, 20, 1, true);
    EXPECT_EQ(Got[0], Rows[0]) << "coding " << Coding;
    // Garbage and vertical codes that point backwards: every row ends.
    for (int Round = 0; Round < 20; ++Round) {
      TBytes Junk(1 + Gen() % 64);
      for (Byte& B : Junk) B = Byte(Gen());
      Decode(Coding, Junk, Width, 40, 1 + Round % 2, Round % 3 == 0);
    }
    Decode(Coding, TBytes{}, Width, 3);
  }
}

// ----- the peer: a TIFF tool that recodes strips -----

namespace {

struct TTiffStrip {
  TBytes Data;
  Integer Compression = 0, FillOrder = 1, T4Options = 0;
};

// A one-strip little-endian bilevel TIFF (0 = white).
TBytes MakeTiff(const TBytes& Strip, Integer Width, Integer Height, Integer Compression,
                Integer T4Options) {
  ztest::TByteWriter W;
  W.U8('I').U8('I').U16(42).U32(8);
  struct TEntry {
    uint16_t Tag, Type;
    uint32_t Value;
  };
  std::vector<TEntry> E = {{256, 4, uint32_t(Width)}, {257, 4, uint32_t(Height)},
                           {258, 3, 1},               {259, 3, uint32_t(Compression)},
                           {262, 3, 0},               {273, 4, 0},
                           {277, 3, 1},               {278, 4, uint32_t(Height)},
                           {279, 4, uint32_t(Strip.size())}};
  if (Compression == 3) E.push_back({292, 4, uint32_t(T4Options)});
  const uint32_t DataOffset = 8 + 2 + 12 * uint32_t(E.size()) + 4;
  W.U16(uint16_t(E.size()));
  for (TEntry& En : E) {
    if (En.Tag == 273) En.Value = DataOffset;
    W.U16(En.Tag).U16(En.Type).U32(1);
    if (En.Type == 3)
      W.U16(uint16_t(En.Value)).U16(0);
    else
      W.U32(En.Value);
  }
  W.U32(0).Raw(Strip);
  return W.B;
}

uint32_t Le(const std::string& F, size_t At, int Size) {
  if (At + Size > F.size()) return 0;
  uint32_t V = 0;
  for (int i = Size - 1; i >= 0; --i) V = V << 8 | uint8_t(F[At + i]);
  return V;
}

// The tool answers no version option, so it is looked for on the path.
bool HaveTiffcp() {
  const char* Path = std::getenv("PATH");
  std::string Dirs = Path != nullptr ? Path : "/usr/bin";
  for (size_t Start = 0; Start <= Dirs.size();) {
    size_t End = Dirs.find(':', Start);
    if (End == std::string::npos) End = Dirs.size();
    if (End > Start && access((Dirs.substr(Start, End - Start) + "/tiffcp").c_str(), X_OK) == 0)
      return true;
    Start = End + 1;
  }
  return false;
}

// The first strip of a little-endian TIFF written with one strip.
TTiffStrip ReadTiffStrip(const std::string& F) {
  TTiffStrip S;
  if (F.size() < 8 || F[0] != 'I') return S;
  const size_t Ifd = Le(F, 4, 4);
  const uint32_t Count = Le(F, Ifd, 2);
  uint32_t Offset = 0, Bytes = 0;
  for (uint32_t i = 0; i < Count; ++i) {
    const size_t At = Ifd + 2 + 12 * i;
    const uint32_t Tag = Le(F, At, 2), Type = Le(F, At + 2, 2);
    const uint32_t Value = Type == 3 ? Le(F, At + 8, 2) : Le(F, At + 8, 4);
    if (Tag == 259) S.Compression = Integer(Value);
    if (Tag == 266) S.FillOrder = Integer(Value);
    if (Tag == 273) Offset = Value;
    if (Tag == 279) Bytes = Value;
    if (Tag == 292) S.T4Options = Integer(Value);
  }
  if (size_t(Offset) + Bytes <= F.size()) S.Data.assign(F.begin() + Offset, F.begin() + Offset + Bytes);
  return S;
}

}  // namespace

TEST(Ccitt, PeerFilesDecodeToTheSameRows) {
  if (!HaveTiffcp()) GTEST_SKIP() << "tiffcp is not installed";
  const Integer Width = 1000, Height = 30;
  const TRows Rows = RandomRows(Width, Height, 3);
  const TBytes Raw = Joined(Rows);
  ztest::TTempFolder Tmp;
  ztest::WriteFile(Tmp / "raw.tif",
                   [&] { TBytes T = MakeTiff(Raw, Width, Height, 1, 0); return std::string(T.begin(), T.end()); }());
  struct {
    const char* Option;
    TCoding Coding;
    const char* FillOrder;
  } Cases[] = {{"g3", cdG3_1D, "msb2lsb"},       {"g3:fill", cdG3_1D, "msb2lsb"},
               {"g3:2d", cdG3_2D, "msb2lsb"},    {"g3:2d:fill", cdG3_2D, "msb2lsb"},
               {"g4", cdG4, "msb2lsb"},          {"g4", cdG4, "lsb2msb"},
               {"g3:2d", cdG3_2D, "lsb2msb"}};
  for (const auto& C : Cases) {
    const std::string Out = Tmp / (std::string(C.Option) + C.FillOrder + ".tif");
    ASSERT_EQ(ztest::RunProgram({"tiffcp", "-c", C.Option, "-f", C.FillOrder, "-r", "1000",
                                 Tmp / "raw.tif", Out}).Status, 0);
    const TTiffStrip S = ReadTiffStrip(ztest::ReadFile(Out));
    ASSERT_FALSE(S.Data.empty()) << C.Option;
    EXPECT_EQ(Decode(C.Coding, S.Data, Width, Height, S.FillOrder, (S.T4Options & 4) != 0), Rows)
        << C.Option << " " << C.FillOrder;
  }
}

TEST(Ccitt, PeerReadsWhatIsWrittenHere) {
  if (!HaveTiffcp()) GTEST_SKIP() << "tiffcp is not installed";
  const Integer Width = 777, Height = 25;
  const TRows Rows = RandomRows(Width, Height, 11);
  const TBytes Raw = Joined(Rows);
  ztest::TTempFolder Tmp;
  struct {
    TCoding Coding;
    Integer Compression, T4Options;
  } Cases[] = {{cdMH, 2, 0}, {cdG3_2D, 3, 1}, {cdG4, 4, 0}};
  for (const auto& C : Cases) {
    const TBytes T = MakeTiff(Encode(C.Coding, Rows, Width), Width, Height, C.Compression, C.T4Options);
    ztest::WriteFile(Tmp / "in.tif", std::string(T.begin(), T.end()));
    ASSERT_EQ(ztest::RunProgram({"tiffcp", "-c", "none", "-r", "1000", Tmp / "in.tif", Tmp / "out.tif"}).Status, 0)
        << "compression " << C.Compression;
    EXPECT_EQ(ReadTiffStrip(ztest::ReadFile(Tmp / "out.tif")).Data, Raw) << "compression " << C.Compression;
  }
}
