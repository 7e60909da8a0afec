// The TIFF writer: how the parameters settle the layout, the directory it
// writes, PackBits, round trips through the reader for every compression
// and kind, inserted pages, failures, the safe save and the peers' view.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "codecs_test_support.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/io_params.h"
#include "imaging/io/iptc.h"
#include "imaging/io/tiff_codec.h"
#include "imaging_io_test_support.h"
#include "platform/rtl/files.h"

using namespace imaging;
using namespace iotest;

namespace {

// One entry of a written directory, read independently of the reader:
// its type, count and values (SHORT and LONG values, wherever they lie).
struct TEntryView {
  Word Type = 0;
  Cardinal Count = 0;
  Cardinal Field = 0;  // the raw value field
  std::vector<Cardinal> Values;
};

Cardinal Le16(const TBytes& B, size_t At) {
  return At + 2 <= B.size() ? B[At] | B[At + 1] << 8 : 0;
}
Cardinal Le32(const TBytes& B, size_t At) {
  return At + 4 <= B.size() ? Le16(B, At) | Le16(B, At + 2) << 16 : 0;
}

// The entries of the directory at Offset (the first one when 0), and the
// next directory's offset.
std::map<Word, TEntryView> Directory(const TBytes& File, Cardinal Offset = 0,
                                     Cardinal* Next = nullptr) {
  std::map<Word, TEntryView> Out;
  if (Offset == 0) Offset = Le32(File, 4);
  const Cardinal n = Le16(File, Offset);
  for (Cardinal i = 0; i < n; ++i) {
    const size_t At = Offset + 2 + i * 12;
    TEntryView E;
    E.Type = Word(Le16(File, At + 2));
    E.Count = Le32(File, At + 4);
    E.Field = Le32(File, At + 8);
    const size_t Size = E.Type == 3 ? 2 : 4;
    const bool Inline = E.Count * Size <= 4;
    for (Cardinal k = 0; k < E.Count && k < 4096 && (E.Type == 3 || E.Type == 4); ++k) {
      const size_t Where = Inline ? At + 8 + k * Size : E.Field + k * Size;
      E.Values.push_back(Size == 2 ? Le16(File, Where) : Le32(File, Where));
    }
    Out[Word(Le16(File, At))] = E;
  }
  if (Next != nullptr) *Next = Le32(File, Offset + 2 + n * 12);
  return Out;
}

Cardinal ValueOf(const std::map<Word, TEntryView>& Dir, Word Tag) {
  const auto It = Dir.find(Tag);
  return It == Dir.end() || It->second.Values.empty() ? 0 : It->second.Values[0];
}

struct TWritten {
  TBytes File;
  bool Aborted = false;
  Integer Pages = 0;
};

TWritten Write(TPxBitmap* Image, TIOParamsVals& Params) {
  plat::TMemoryStream S;
  TProgressProbe Probe;
  TWritten W;
  W.Pages = WriteTIFFStream(&S, false, Image, Probe.Progress, &Params);
  W.Aborted = Probe.Aborted;
  W.File = StreamBytes(S);
  return W;
}

// Written with the depth, samples, photometric and compression asked.
TWritten WriteAs(TPxBitmap* Image, TIOParamsVals& Params, Integer B, Integer S, Integer P,
                 Integer C) {
  Params.BitsPerSample = B;
  Params.SamplesPerPixel = S;
  Params.TiffPhotometric = Byte(P);
  Params.TiffCompression = Byte(C);
  return Write(Image, Params);
}

// The largest difference of any channel between two images of one size.
Integer WorstDifference(TPxBitmap* A, TPxBitmap* B) {
  Integer Worst = 0;
  for (Integer y = 0; y < A->GetHeight(); ++y)
    for (Integer x = 0; x < A->GetWidth(); ++x) {
      const TPxRGBTriple a = A->GetPixelRGB(x, y), b = B->GetPixelRGB(x, y);
      Worst = std::max(
          {Worst, std::abs(a.Red - b.Red), std::abs(a.Green - b.Green), std::abs(a.Blue - b.Blue)});
    }
  return Worst;
}

// The page read back by the reader.
std::unique_ptr<TPxBitmap> ReadBack(const TBytes& File, TIOParamsVals* Params = nullptr,
                                    Integer Index = 0) {
  auto Stream = StreamOf(File);
  auto Out = std::make_unique<TPxBitmap>();
  TIOParamsVals Own;
  TIOParamsVals* P = Params != nullptr ? Params : &Own;
  P->TiffImageIndex = Index;
  Integer Pages = 0;
  std::unique_ptr<TPxMask> Mask;
  TProgressProbe Probe;
  ReadTIFFStream(Out.get(), Stream.get(), Pages, true, false, Mask, false, Probe.Progress, P);
  if (Probe.Aborted) return nullptr;
  return Out;
}

TPxRGBTriple AllGrey(Integer x, Integer y) {
  const auto g = Byte(x * 16 + y * 3);
  return MakeRGB(g, g, g);
}

TPxRGBTriple FourColours(Integer x, Integer y) {
  static const TPxRGBTriple C[4] = {MakeRGB(10, 20, 30), MakeRGB(200, 0, 0), MakeRGB(0, 90, 0),
                                    MakeRGB(250, 250, 250)};
  return C[(x / 2 + y) % 4];
}

bool Checker(Integer x, Integer y) { return (x / 3 + y / 2) % 2 == 0 || x == y; }

enum TSource { kColour, kGreyImage, kBilevel };

std::unique_ptr<TPxBitmap> Source(TSource Kind, Integer W = 37, Integer H = 11) {
  switch (Kind) {
    case kGreyImage:
      return MakeImage(W, H, AllGrey);
    case kBilevel:
      return MakeBilevel(W, H, Checker);
    default:
      return MakeImage(W, H, Pattern);
  }
}

// How the parameters settle: what the directory says and what the
// parameters are left with.
TEST(TiffWriter, ParametersSettleTheLayout) {
  constexpr Cardinal kAbsent = 0xFFFF;
  struct {
    const char* Name;
    TSource Image;
    Integer B, S, P, C;
    // entries: BitsPerSample (first), Compression, Photometric, Samples,
    // Predictor, T4Options, ColorMap count; then the parameters after
    Cardinal EBits, ECompression, EPhotometric, ESamples, EPredictor, ET4, EMap;
    Integer B2, S2, P2, C2;
  } const Cases[] = {
      {"palette 4 bits, fax compression reset", kColour, 4, 1, 2, 1, 4, 1, 3, 1, kAbsent, kAbsent,
       48, 4, 1, 3, 0},
      {"all grey 8 bits", kGreyImage, 8, 1, 2, 0, 8, 1, 1, 1, kAbsent, kAbsent, kAbsent, 8, 1, 1,
       0},
      {"palette 8 bits PackBits", kColour, 8, 1, 2, 8, 8, 32773, 3, 1, kAbsent, kAbsent, 768, 8, 1,
       3, 8},
      {"bilevel Group 4", kBilevel, 1, 1, 1, 4, 1, 4, 0, 1, kAbsent, kAbsent, kAbsent, 1, 1, 0, 4},
      {"bilevel none", kBilevel, 1, 1, 1, 0, 1, 1, 1, 1, kAbsent, kAbsent, kAbsent, 1, 1, 1, 0},
      {"bilevel Group 3 2-D", kBilevel, 1, 1, 1, 3, 1, 3, 0, 1, kAbsent, 1, kAbsent, 1, 1, 0, 3},
      {"bilevel Group 3 1-D", kBilevel, 1, 1, 1, 2, 1, 3, 0, 1, kAbsent, 0, kAbsent, 1, 1, 0, 2},
      {"bilevel modified Huffman", kBilevel, 1, 1, 2, 1, 1, 2, 0, 1, kAbsent, kAbsent, kAbsent, 1,
       1, 0, 1},
      {"LZW with the predictor", kColour, 8, 3, 2, 5, 8, 5, 2, 3, 2, kAbsent, kAbsent, 8, 3, 2, 5},
      {"LZW palette", kColour, 8, 1, 3, 5, 8, 5, 3, 1, kAbsent, kAbsent, 768, 8, 1, 3, 5},
      {"RGB 16 bits", kColour, 16, 3, 2, 0, 8, 1, 2, 3, kAbsent, kAbsent, kAbsent, 8, 3, 2, 0},
      {"grey asked with three samples", kColour, 8, 3, 1, 0, 8, 1, 2, 3, kAbsent, kAbsent, kAbsent,
       8, 3, 2, 0},
      {"CMYK", kColour, 8, 3, 5, 0, 8, 1, 5, 4, kAbsent, kAbsent, kAbsent, 8, 4, 5, 0},
      {"CIE Lab", kColour, 8, 3, 7, 8, 8, 32773, 8, 3, kAbsent, kAbsent, kAbsent, 8, 3, 7, 8},
      {"JPEG", kColour, 8, 3, 2, 7, 8, 7, 6, 3, kAbsent, kAbsent, kAbsent, 8, 3, 6, 7},
      {"YCbCr without JPEG", kColour, 8, 3, 6, 0, 8, 1, 2, 3, kAbsent, kAbsent, kAbsent, 8, 3, 2,
       0},
      {"fax compression on colour", kColour, 8, 3, 2, 4, 8, 1, 2, 3, kAbsent, kAbsent, kAbsent, 8,
       3, 2, 0},
      // Layouts the rows could not be built for, written as the nearest
      // kind the rows can hold.
      {"grey with two samples", kGreyImage, 8, 2, 1, 0, 8, 1, 1, 1, kAbsent, kAbsent, kAbsent, 8, 1,
       1, 0},
      {"grey with alpha, 4 bits", kColour, 4, 2, 1, 0, 4, 1, 3, 1, kAbsent, kAbsent, 48, 4, 1, 3,
       0},
      {"RGB of 4-bit samples", kColour, 4, 3, 2, 0, 8, 1, 2, 3, kAbsent, kAbsent, kAbsent, 8, 3, 2,
       0},
      {"bilevel asked as JPEG", kBilevel, 1, 1, 2, 7, 1, 1, 1, 1, kAbsent, kAbsent, kAbsent, 1, 1,
       1, 0},
      {"bilevel asked as palette", kBilevel, 1, 1, 3, 8, 1, 32773, 1, 1, kAbsent, kAbsent, kAbsent,
       1, 1, 1, 8},
      {"bilevel asked as CMYK", kBilevel, 1, 1, 5, 0, 1, 1, 1, 1, kAbsent, kAbsent, kAbsent, 1, 1,
       1, 0},
      {"bilevel asked as Lab, Group 4", kBilevel, 1, 1, 7, 4, 1, 4, 0, 1, kAbsent, kAbsent, kAbsent,
       1, 1, 0, 4},
  };
  for (const auto& c : Cases) {
    auto Image = Source(c.Image);
    TIOParamsVals Params;
    const TWritten W = WriteAs(Image.get(), Params, c.B, c.S, c.P, c.C);
    ASSERT_FALSE(W.Aborted) << c.Name;
    EXPECT_EQ(W.Pages, 1) << c.Name;
    const auto Dir = Directory(W.File);
    const auto Get = [&](Word Tag) {
      const auto It = Dir.find(Tag);
      if (It == Dir.end()) return kAbsent;
      return It->second.Values.empty() ? It->second.Count : It->second.Values[0];
    };
    EXPECT_EQ(Get(258), c.EBits) << c.Name;
    EXPECT_EQ(Get(259), c.ECompression) << c.Name;
    EXPECT_EQ(Get(262), c.EPhotometric) << c.Name;
    EXPECT_EQ(Get(277), c.ESamples) << c.Name;
    EXPECT_EQ(Get(317), c.EPredictor) << c.Name;
    EXPECT_EQ(Get(292), c.ET4) << c.Name;
    EXPECT_EQ(Dir.count(320) ? Dir.at(320).Count : kAbsent, c.EMap) << c.Name;
    if (Dir.count(258)) {
      EXPECT_EQ(Dir.at(258).Count, Cardinal(c.ESamples)) << c.Name;
    }
    EXPECT_EQ(Params.BitsPerSample, c.B2) << c.Name;
    EXPECT_EQ(Params.SamplesPerPixel, c.S2) << c.Name;
    EXPECT_EQ(Params.TiffPhotometric, c.P2) << c.Name;
    EXPECT_EQ(Params.TiffCompression, c.C2) << c.Name;
    // Whatever was asked, the reader takes the page.
    EXPECT_NE(ReadBack(W.File), nullptr) << c.Name;
  }
  // A host that takes the LZW coder away gets the rows uncompressed.
  const TNoDefaultCoders NoCoders;
  auto Image = Source(kColour);
  TIOParamsVals Params;
  const TWritten W = WriteAs(Image.get(), Params, 8, 3, 2, 5);
  ASSERT_FALSE(W.Aborted);
  EXPECT_EQ(ValueOf(Directory(W.File), 259), 1u);
  EXPECT_EQ(Directory(W.File).count(317), 0u);
  EXPECT_EQ(Params.TiffCompression, 0);
}

// The fax codings store 0 for white: bits are inverted on the way; a plain
// strip holds the rows as they are, 1 for white.
TEST(TiffWriter, BilevelStripsKeepOrInvertTheBits) {
  auto Image = MakeBilevel(16, 2, [](Integer x, Integer) { return x < 4; });
  TIOParamsVals Params;
  Params.BitsPerSample = 1;
  Params.SamplesPerPixel = 1;
  Params.TiffCompression = 0;
  TWritten W = Write(Image.get(), Params);
  auto Dir = Directory(W.File);
  const Cardinal Strip = ValueOf(Dir, 273);
  ASSERT_EQ(ValueOf(Dir, 279), 4u);
  EXPECT_EQ(TBytes(W.File.begin() + Strip, W.File.begin() + Strip + 4),
            (TBytes{0xF0, 0x00, 0xF0, 0x00}));
  // Modified Huffman of the same rows: 4 white, 12 black; white 4 is 1011,
  // black 12 is 0000111.
  Params.TiffCompression = 1;
  W = Write(Image.get(), Params);
  Dir = Directory(W.File);
  EXPECT_EQ(ValueOf(Dir, 262), 0u);
  EXPECT_EQ(W.File[ValueOf(Dir, 273)], 0xB0);
  EXPECT_EQ(W.File[ValueOf(Dir, 273) + 1], 0xE0);
  // Group 3 one-dimensional rows each begin with an EOL: 0000 0000 0001,
  // then the row's 1011 0000111, then the next EOL.
  Params.TiffCompression = 2;
  W = Write(Image.get(), Params);
  Dir = Directory(W.File);
  const Cardinal At = ValueOf(Dir, 273);
  EXPECT_EQ(TBytes(W.File.begin() + At, W.File.begin() + At + 4), (TBytes{0x00, 0x1B, 0x0E, 0x00}));
}

// Texts, resolution, position, page numbers and IPTC datasets go into the
// directory; the reader gives them back.
TEST(TiffWriter, TagsRoundTrip) {
  auto Image = MakeImage(5, 3, Gradient);
  TIOParamsVals Params;
  Params.DpiX = 300;
  Params.DpiY = 150;
  Params.TiffDocumentName = "Document";
  Params.TiffImageDescription = "A longer description";
  Params.TiffPageName = "P1";
  Params.TiffXPos = 12;
  Params.TiffYPos = 7;
  Params.TiffPageNumber = 2;
  Params.TiffPageCount = 5;
  Params.IptcInfo->AddItem(2, 120, 5, "hello");
  const TWritten W = Write(Image.get(), Params);
  ASSERT_FALSE(W.Aborted);
  const auto Dir = Directory(W.File);
  EXPECT_EQ(Dir.at(297).Field, 2u | 5u << 16);
  // Texts carry their NUL; three characters and less lie in the entry.
  EXPECT_EQ(Dir.at(269).Count, 9u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&W.File[Dir.at(269).Field])), "Document");
  EXPECT_EQ(Dir.at(285).Count, 3u);
  EXPECT_EQ(Dir.at(285).Field, Cardinal('P' | '1' << 8));
  Cardinal Previous = 0;
  for (const auto& [Tag, E] : Dir) EXPECT_GT(Tag, Previous), Previous = Tag;

  TIOParamsVals Read;
  auto Back = ReadBack(W.File, &Read);
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(PixelDifference(Image.get(), Back.get()), "");
  EXPECT_EQ(Read.DpiX, 300);
  EXPECT_EQ(Read.DpiY, 150);
  EXPECT_EQ(Read.TiffDocumentName, std::string("Document", 9));
  EXPECT_EQ(Read.TiffImageDescription, std::string("A longer description", 21));
  EXPECT_EQ(Read.TiffPageName, std::string("P1", 3));
  EXPECT_EQ(Read.TiffXPos, 12);
  EXPECT_EQ(Read.TiffYPos, 7);
  EXPECT_EQ(Read.TiffPageNumber, 2);
  EXPECT_EQ(Read.TiffPageCount, 5);
  // The record-version dataset comes first in the file.
  ASSERT_EQ(Read.IptcInfo->Count(), 2);
  EXPECT_EQ(Read.IptcInfo->DataSetNumber(0), 0);
  EXPECT_EQ(Read.IptcInfo->DataSetNumber(1), 120);

  // Nothing to say: no texts and no page numbers, but the IPTC tag always,
  // its record-version dataset padded to 8 bytes.
  TIOParamsVals Plain;
  const auto Bare = Directory(Write(Image.get(), Plain).File);
  EXPECT_EQ(Bare.count(269) + Bare.count(270) + Bare.count(285) + Bare.count(297), 0u);
  ASSERT_EQ(Bare.count(33723), 1u);
  EXPECT_EQ(Bare.at(33723).Type, 4);
  EXPECT_EQ(Bare.at(33723).Count, 2u);
}

TEST(TiffWriter, PackBitsRows) {
  struct {
    const char* Name;
    TBytes Row, Coded;
  } Cases[] = {
      {"200 equal", TBytes(200, 7), {Byte(-127), 7, Byte(-71), 7}},
      {"three equal stay literal", {5, 5, 5}, {2, 5, 5, 5}},
      {"four equal make a run", {1, 9, 9, 9, 9, 2}, {0, 1, Byte(-3), 9, 0, 2}},
      {"empty", {}, {}},
  };
  TBytes Long(300);
  for (size_t i = 0; i < Long.size(); ++i) Long[i] = Byte(i * 7);
  // No run: literals of at most 128 bytes, 128 + 128 + 44.
  TBytes LongCoded;
  for (size_t i = 0; i < Long.size(); ++i) {
    if (i % 128 == 0) LongCoded.push_back(Byte(std::min<size_t>(128, Long.size() - i) - 1));
    LongCoded.push_back(Long[i]);
  }
  for (const auto& c : Cases)
    EXPECT_EQ(PackBitsEncodeRow(c.Row.data(), Integer(c.Row.size())), c.Coded) << c.Name;
  EXPECT_EQ(PackBitsEncodeRow(Long.data(), Integer(Long.size())), LongCoded);
}

// A test-only LZW stand-in behind the hooks: rows are stored as they are,
// so the strip shows what the writer handed to the coder.
void StoreRow(const Byte* Row, Integer RowBytes, TStream* Stream, void*& State) {
  if (Row == nullptr) {
    State = reinterpret_cast<void*>(intptr_t(-1));  // closed
    return;
  }
  Stream->WriteBuffer(Row, RowBytes);
}
const Byte* TakeRow(const Byte* Data, Integer, Integer RowBytes, void*& State) {
  if (Data == nullptr) return nullptr;
  const auto At = reinterpret_cast<intptr_t>(State);
  State = reinterpret_cast<void*>(At + RowBytes);
  return Data + At;
}

// Every compression of every kind comes back through the reader: exactly
// for the lossless ones, near for JPEG, CMYK and CIE L*a*b*.
TEST(TiffWriter, RoundTripsThroughTheReader) {
  struct {
    const char* Name;
    TSource Image;
    TColorFn Colours;  // for colour sources
    Integer B, S, P;
    Integer Tolerance;
  } const Kinds[] = {
      {"bilevel", kBilevel, nullptr, 1, 1, 1, 0},
      {"palette 2 bits", kColour, FourColours, 2, 1, 3, 0},
      {"palette 4 bits", kColour, Pattern, 4, 1, 3, 0},
      {"palette 8 bits", kColour, Pattern, 8, 1, 3, 0},
      {"grey", kGreyImage, AllGrey, 8, 1, 1, 0},
      {"RGB", kColour, Gradient, 8, 3, 2, 0},
      {"CMYK", kColour, Gradient, 8, 4, 5, 2},
      {"CIE Lab", kColour, Pattern, 8, 3, 7, 12},
  };
  for (const auto& k : Kinds)
    for (Integer C : {0, 1, 2, 3, 4, 5, 7, 8}) {
      const bool Fax = C >= 1 && C <= 4;
      if (Fax && k.Image != kBilevel) continue;
      if (C == 7 && (k.Image == kBilevel || k.P != 2)) continue;
      const std::string Name = std::string(k.Name) + " compression " + std::to_string(C);
      // JPEG is measured on a smooth picture, which it keeps well.
      const TColorFn Smooth = [](Integer x, Integer y) {
        return MakeRGB(Byte(x * 6), Byte(y * 20), 128);
      };
      auto Image =
          k.Image == kBilevel ? Source(kBilevel) : MakeImage(37, 11, C == 7 ? Smooth : k.Colours);
      TIOParamsVals Params;
      if (C == 5) Params.TiffLZWCompressor = StoreRow;
      const TWritten W = WriteAs(Image.get(), Params, k.B, k.S, k.P, C);
      ASSERT_FALSE(W.Aborted) << Name;
      if (C == 5) {
        EXPECT_EQ(ValueOf(Directory(W.File), 259), 5u) << Name;
      }
      TIOParamsVals Read;
      Read.TiffLZWDecompressor = TakeRow;
      auto Back = ReadBack(W.File, &Read);
      ASSERT_NE(Back, nullptr) << Name;
      const Integer Tolerance = C == 7 ? 16 : k.Tolerance;
      if (Tolerance == 0) {
        EXPECT_EQ(PixelDifference(Image.get(), Back.get()), "") << Name;
      } else {
        ASSERT_EQ(Back->GetWidth(), Image->GetWidth()) << Name;
        EXPECT_LE(WorstDifference(Image.get(), Back.get()), Tolerance) << Name;
      }
    }
}

// The horizontal predictor goes with LZW on 8-bit RGB: what the coder gets
// is each pixel's difference from the one before.
TEST(TiffWriter, LzwRowsCarryThePredictor) {
  auto Image = MakeImage(
      3, 1, [](Integer x, Integer) { return MakeRGB(Byte(10 + x * 100), Byte(200), Byte(5 - x)); });
  TIOParamsVals Params;
  Params.TiffCompression = 5;
  Params.TiffLZWCompressor = StoreRow;
  const TWritten W = Write(Image.get(), Params);
  const auto Dir = Directory(W.File);
  EXPECT_EQ(ValueOf(Dir, 317), 2u);
  const Cardinal At = ValueOf(Dir, 273);
  EXPECT_EQ(TBytes(W.File.begin() + At, W.File.begin() + At + 9),
            (TBytes{10, 200, 5, 100, 0, 255, 100, 0, 255}));
}

// Pages inserted into an existing file: beyond the last page they are
// appended, at an index they come before the page there.
TEST(TiffWriter, AppendInsertsPages) {
  auto Red = MakeImage(4, 3, [](Integer, Integer) { return MakeRGB(255, 0, 0); });
  auto Blue = MakeImage(6, 2, [](Integer, Integer) { return MakeRGB(0, 0, 255); });
  auto Green = MakeImage(2, 5, [](Integer, Integer) { return MakeRGB(0, 255, 0); });
  plat::TMemoryStream S;
  TProgressProbe Probe;
  TIOParamsVals Params;
  EXPECT_EQ(WriteTIFFStream(&S, false, Red.get(), Probe.Progress, &Params), 1);
  Params.TiffImageIndex = 9;
  S.SetPosition(0);
  EXPECT_EQ(WriteTIFFStream(&S, true, Blue.get(), Probe.Progress, &Params), 2);
  Params.TiffImageIndex = 0;
  S.SetPosition(0);
  EXPECT_EQ(WriteTIFFStream(&S, true, Green.get(), Probe.Progress, &Params), 3);
  ASSERT_FALSE(Probe.Aborted);
  const TBytes File = StreamBytes(S);
  TPxBitmap* Expected[] = {Green.get(), Red.get(), Blue.get()};
  for (Integer i = 0; i < 3; ++i) {
    TIOParamsVals Read;
    auto Back = ReadBack(File, &Read, i);
    ASSERT_NE(Back, nullptr) << i;
    EXPECT_EQ(Read.ImageCount, 3) << i;
    EXPECT_EQ(PixelDifference(Expected[i], Back.get()), "") << i;
  }
}

// Files that cannot take a page are left alone: not Intel TIFF, or a chain
// that loops or leaves the file.
TEST(TiffWriter, AppendRefusesFilesItCannotExtend) {
  auto Image = MakeImage(2, 2, Gradient);
  TIOParamsVals Params;
  const TBytes Good = Write(Image.get(), Params).File;
  const Cardinal Ifd = Le32(Good, 4);
  const size_t LinkAt = Ifd + 2 + Le16(Good, Ifd) * 12;
  TBytes Loop = Good, Outside = Good;
  const auto Patch = [&](TBytes& B, Cardinal V) {
    for (int i = 0; i < 4; ++i) B[LinkAt + size_t(i)] = Byte(V >> (8 * i));
  };
  Patch(Loop, Ifd);
  Patch(Outside, 0x7FFFFFF0);
  TBytes Motorola = Good;
  Motorola[0] = Motorola[1] = 'M';
  struct {
    const char* Name;
    TBytes File;
  } const Cases[] = {{"Motorola", Motorola},
                     {"loop", Loop},
                     {"outside", Outside},
                     {"empty", {}},
                     {"short", {'I', 'I', 42}}};
  for (const auto& c : Cases) {
    auto S = StreamOf(c.File);
    TProgressProbe Probe;
    EXPECT_EQ(WriteTIFFStream(S.get(), true, Image.get(), Probe.Progress, &Params), 0) << c.Name;
    EXPECT_TRUE(Probe.Aborted) << c.Name;
    EXPECT_EQ(StreamBytes(*S), c.File) << c.Name;
  }
}

// A short write or a cancel stops the strip; no directory is written and
// the header stays a placeholder.
TEST(TiffWriter, FailuresWriteNoDirectory) {
  auto Image = MakeImage(20, 10, Gradient);
  TIOParamsVals Params;
  plat::TMemoryStream Full;
  TProgressProbe Probe;
  WriteTIFFStream(&Full, false, Image.get(), Probe.Progress, &Params);
  ASSERT_FALSE(Probe.Aborted);
  EXPECT_EQ(Probe.Reports, (std::vector<Integer>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));

  TProgressProbe Cancel;
  Cancel.Progress.OnProgress = [&](TObject*, Integer Per) {
    Cancel.Reports.push_back(Per);
    if (Per >= 30) Cancel.Aborted = true;
  };
  plat::TMemoryStream S;
  EXPECT_EQ(WriteTIFFStream(&S, false, Image.get(), Cancel.Progress, &Params), 0);
  EXPECT_EQ(Cancel.Reports.back(), 30);
  // The placeholder, the BitsPerSample array and the rows up to the cancel.
  EXPECT_EQ(S.GetSize(), 8 + 6 + 4 * 60);
  EXPECT_EQ(StreamBytes(S).front(), 0);

  for (const int64_t Limit : {int64_t(4), int64_t(200), Full.GetSize() - 3}) {
    codectest::TShortStream Short(Limit);
    TProgressProbe P;
    EXPECT_EQ(WriteTIFFStream(&Short, false, Image.get(), P.Progress, &Params), 0) << Limit;
    EXPECT_TRUE(P.Aborted) << Limit;
  }
  TPxBitmap Empty;
  TProgressProbe P;
  EXPECT_EQ(WriteTIFFStream(&Full, false, &Empty, P.Progress, &Params), 0);
  EXPECT_TRUE(P.Aborted);
}

// The file form goes through the safe save: a failed save leaves the old
// file as it was.
TEST(TiffWriter, FileSaveKeepsTheOldFileOnFailure) {
  TCodecFolder Folder;
  const std::string Path = Folder / "page.tif";
  ztest::WriteFile(Path, "old contents");
  auto Image = MakeImage(8, 8, Gradient);
  TIOParamsVals Params;
  TProgressProbe Cancel;
  Cancel.Progress.OnProgress = [&](TObject*, Integer Per) { Cancel.Aborted = Per >= 50; };
  WriteTIFFFile(Path, Image.get(), &Params, Cancel.Progress);
  EXPECT_TRUE(Cancel.Aborted);
  EXPECT_EQ(ztest::ReadFile(Path), "old contents");

  TProgressProbe Probe;
  WriteTIFFFile(Path, Image.get(), &Params, Probe.Progress);
  EXPECT_FALSE(Probe.Aborted);
  auto Back = ReadBack(AsBytes(ztest::ReadFile(Path)));
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(PixelDifference(Image.get(), Back.get()), "");
}

// The peers take every file written here: tiffinfo finds a valid page and
// ImageMagick reads the same pixels as the reader does.
TEST(TiffWriter, PeersReadWhatIsWritten) {
  // tiffinfo has no version option; its usage answers with status 0.
  if (!ztest::HaveImageMagick() || ztest::RunProgram({"tiffinfo", "-h"}).Status != 0)
    GTEST_SKIP() << "ImageMagick or tiffinfo missing";
  TCodecFolder Folder;
  struct {
    const char* Name;
    TSource Image;
    Integer B, S, P, C;
    Integer Tolerance;
  } const Cases[] = {
      {"bilevel none", kBilevel, 1, 1, 1, 0, 0}, {"bilevel MH", kBilevel, 1, 1, 1, 1, 0},
      {"bilevel G3", kBilevel, 1, 1, 1, 2, 0},   {"bilevel G3 2-D", kBilevel, 1, 1, 1, 3, 0},
      {"bilevel G4", kBilevel, 1, 1, 1, 4, 0},   {"bilevel PackBits", kBilevel, 1, 1, 1, 8, 0},
      {"palette 4", kColour, 4, 1, 3, 0, 0},     {"palette 8 PackBits", kColour, 8, 1, 3, 8, 0},
      {"grey", kGreyImage, 8, 1, 1, 0, 0},       {"RGB", kColour, 8, 3, 2, 0, 0},
      {"RGB PackBits", kColour, 8, 3, 2, 8, 0},  {"CMYK", kColour, 8, 4, 5, 0, 2},
      {"RGB LZW", kColour, 8, 3, 2, 5, 0},       {"palette 8 LZW", kColour, 8, 1, 3, 5, 0},
      {"bilevel LZW", kBilevel, 1, 1, 1, 5, 0},  {"grey LZW", kGreyImage, 8, 1, 1, 5, 0},
      {"JPEG", kColour, 8, 3, 2, 7, 12},
  };
  for (const auto& c : Cases) {
    auto Image = Source(c.Image);
    TIOParamsVals Params;
    const TWritten W = WriteAs(Image.get(), Params, c.B, c.S, c.P, c.C);
    ASSERT_FALSE(W.Aborted) << c.Name;
    const std::string Path = Folder / "peer.tif";
    ztest::WriteFile(Path, AsString(W.File));
    const ztest::TRun Info = ztest::RunProgram({"tiffinfo", "-D", Path});
    EXPECT_EQ(Info.Status, 0) << c.Name;
    EXPECT_NE(Info.Output.find("Image Width: 37 Image Length: 11"), std::string::npos)
        << c.Name << "\n"
        << Info.Output;
    auto Ours = ReadBack(W.File);
    auto Theirs = PeerPixels(Path);
    ASSERT_NE(Ours, nullptr) << c.Name;
    ASSERT_NE(Theirs, nullptr) << c.Name;
    EXPECT_EQ(Theirs->GetWidth(), 37) << c.Name;
    EXPECT_LE(WorstDifference(Ours.get(), Theirs.get()), c.Tolerance) << c.Name;
  }
}

// Every sample depth packs its indexes across byte boundaries as libtiff
// hands them out: ImageMagick (which unpacks libtiff's rows itself) reads
// back the picture written at each depth, and so does tiff2rgba at the
// depths libtiff's own expansion takes (1, 2, 4 and 8 bits).
TEST(TiffWriter, EveryDepthPacksAsLibtiffReadsIt) {
  if (!ztest::HaveImageMagick() ||
      ztest::RunProgram({"sh", "-c", "command -v tiff2rgba"}).Status != 0)
    GTEST_SKIP() << "ImageMagick or tiff2rgba is not installed";
  TCodecFolder Folder;
  const std::string Path = Folder / "in.tif";
  for (Integer B = 1; B <= 8; ++B) {
    const std::string Name = std::to_string(B) + " bits";
    auto Image = B == 1 ? Source(kBilevel) : MakeImage(37, 11, B < 4 ? FourColours : Pattern);
    TIOParamsVals Params;
    const TWritten W = WriteAs(Image.get(), Params, B, 1, B == 1 ? 1 : 3, 0);
    ASSERT_FALSE(W.Aborted) << Name;
    EXPECT_EQ(ValueOf(Directory(W.File), 258), Cardinal(B)) << Name;
    ztest::WriteFile(Path, AsString(W.File));
    auto Magick = PeerPixels(Path);
    ASSERT_NE(Magick, nullptr) << Name;
    EXPECT_EQ(PixelDifference(Image.get(), Magick.get()), "") << Name;
    if ((B & (B - 1)) == 0) {
      ASSERT_EQ(ztest::RunProgram({"tiff2rgba", "-c", "none", Path, Folder / "rgba.tif"}).Status,
                0)
          << Name;
      auto Expanded = ReadBack(AsBytes(ztest::ReadFile(Folder / "rgba.tif")));
      ASSERT_NE(Expanded, nullptr) << Name;
      EXPECT_EQ(PixelDifference(Image.get(), Expanded.get()), "") << Name;
    }
    auto Ours = ReadBack(W.File);
    ASSERT_NE(Ours, nullptr) << Name;
    EXPECT_EQ(PixelDifference(Image.get(), Ours.get()), "") << Name;
  }
}

// The LZW strips written here are the ones libtiff writes: tiffcp takes
// ours apart to the picture written, and ours read tiffcp's, with and
// without the predictor, over a picture large enough to fill the table
// again and again.
TEST(TiffWriter, LzwStripsAgreeWithLibtiff) {
  if (ztest::RunProgram({"sh", "-c", "command -v tiffcp"}).Status != 0)
    GTEST_SKIP() << "tiffcp is not installed";
  TCodecFolder Folder;
  const auto Noise = [](Integer x, Integer y) {
    const auto v = Cardinal(x * 7919 + y * 104729) * 2654435761u;
    return y < 60 ? MakeRGB(Byte(x / 9 * 40), Byte(y * 4), 77)
                  : MakeRGB(Byte(v >> 24), Byte(v >> 16), Byte(v >> 8));
  };
  for (const bool Grey : {false, true}) {
    SCOPED_TRACE(Grey ? "grey" : "RGB");
    auto Image = Grey ? MakeImage(401, 157, [&](Integer x, Integer y) {
      const Byte g = Noise(x, y).Green;
      return MakeRGB(g, g, g);
    })
                      : MakeImage(401, 157, Noise);
    TIOParamsVals Params;
    const TWritten W = WriteAs(Image.get(), Params, 8, Grey ? 1 : 3, Grey ? 1 : 2, 5);
    ASSERT_FALSE(W.Aborted);
    ASSERT_EQ(ValueOf(Directory(W.File), 259), 5u);
    ztest::WriteFile(Folder / "ours.tif", AsString(W.File));
    ASSERT_EQ(ztest::RunProgram({"tiffcp", "-c", "none", Folder / "ours.tif", Folder / "plain.tif"})
                  .Status,
              0);
    auto Plain = ReadBack(AsBytes(ztest::ReadFile(Folder / "plain.tif")));
    ASSERT_NE(Plain, nullptr);
    EXPECT_EQ(PixelDifference(Image.get(), Plain.get()), "");
    for (const char* Coding : {"lzw", "lzw:2"}) {
      SCOPED_TRACE(Coding);
      ASSERT_EQ(ztest::RunProgram({"tiffcp", "-c", Coding, "-r", "40", Folder / "plain.tif",
                                   Folder / "theirs.tif"})
                    .Status,
                0);
      auto Theirs = ReadBack(AsBytes(ztest::ReadFile(Folder / "theirs.tif")));
      ASSERT_NE(Theirs, nullptr);
      EXPECT_EQ(PixelDifference(Image.get(), Theirs.get()), "");
    }
  }
}

}  // namespace
