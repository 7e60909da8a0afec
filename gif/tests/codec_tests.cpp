#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "gif/gif_codecs.h"
#include "gif/gif_extensions.h"
#include "gif/gif_file.h"
#include "gif/gif_lzw_choice.h"
#include "gif/gif_messages.h"
#include "gif/tests/gif_codec_support.h"
#include "testing/giflib/giflib_reference.h"
#include "testing/temp_folder.h"

using namespace gif;
using namespace giftest;

namespace {

// A file of one W x H frame (global table of 2^Bits greys) holding Data as
// its image data, followed by a 2 x 1 frame holding pixels 1, 0; the
// screen holds both.
Bytes_t OneFrameFile(int W, int H, int Bits, const Bytes_t& Data, int DescriptorPacked = 0,
                     const Bytes_t& Before = {}) {
  const Bytes_t Second = ImageData(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}});
  return Cat({Screen(std::max(W, 2), H, 0x80 | (std::max(Bits, 1) - 1)),
              Before,
              Descriptor(0, 0, W, H, DescriptorPacked),
              Data,
              Descriptor(0, 0, 2, 1),
              Second,
              {0x3B}});
}

void ExpectSecondFrameIntact(TGIFImage& Image) {
  ASSERT_EQ(Image.GetImages()->GetCount(), 2);
  EXPECT_EQ(Raster(Image.GetImages()->FrameAt(1)), Bytes({1, 0}));
}

struct TRoundTrip {
  int Width, Height, Bits;
  TPattern Pattern;
};

// Encoder output read back by the decoder: every size, depth, pattern and
// both encoders.
TEST(RasterCodec, EncodedRastersDecodeToThemselves) {
  std::vector<TRoundTrip> Cases;
  for (int Bits = 1; Bits <= 8; ++Bits)
    for (TPattern p : {ptRandom, ptRuns, ptLongRuns, ptStripes, ptFlat}) {
      Cases.push_back({1, 1, Bits, p});
      Cases.push_back({7, 5, Bits, p});
      Cases.push_back({300, 300, Bits, p});
    }
  Cases.push_back({1000, 1000, 8, ptRandom});
  Cases.push_back({1000, 1000, 3, ptRuns});
  for (TEncoderKind Kind : {ekLZW, ekRLE})
    for (const TRoundTrip& c : Cases) {
      const Bytes_t Original = MakeRaster(c.Width, c.Height, c.Bits, c.Pattern);
      const Bytes_t Data = Encoded(Original, c.Width, c.Height, c.Bits, false, Kind);
      TGIFImage Image;
      TWarnings Warnings;
      Warnings.Attach(Image);
      ASSERT_EQ(Load(Image, OneFrameFile(c.Width, c.Height, c.Bits, Data)), "");
      const std::string Name = std::to_string(Kind) + ": " + std::to_string(c.Width) + "x" +
                               std::to_string(c.Height) + " bits " + std::to_string(c.Bits) +
                               " pattern " + std::to_string(c.Pattern);
      EXPECT_TRUE(Raster(Image.GetImages()->FrameAt(0)) == Original) << Name;
      ExpectSecondFrameIntact(Image);
      EXPECT_TRUE(Warnings.Messages.empty()) << Name;
      EXPECT_LE(WalkCodes(Data).WidestCode, 12) << Name;
    }
}

TEST(RasterCodec, InterlacedRastersOfEveryHeightRoundTrip) {
  for (TEncoderKind Kind : {ekLZW, ekRLE})
    for (int Height = 1; Height <= 17; ++Height) {
      const Bytes_t Original = MakeRaster(11, Height, 4, ptRuns, Height);
      const Bytes_t Data = Encoded(Original, 11, Height, 4, true, Kind);
      TGIFImage Image;
      ASSERT_EQ(Load(Image, OneFrameFile(11, Height, 4, Data, 0x40)), "");
      EXPECT_TRUE(Raster(Image.GetImages()->FrameAt(0)) == Original) << Height;
      ExpectSecondFrameIntact(Image);
    }
}

TEST(RasterCodec, InterlacedRowsGoOutInPassOrder) {
  struct Case {
    int Height;
    Bytes_t Rows;
  };
  const Case Cases[] = {{3, Bytes({0, 2, 1})},
                        {2, Bytes({0, 1})},
                        {5, Bytes({0, 4, 2, 1, 3})},
                        {10, Bytes({0, 8, 4, 2, 6, 1, 3, 5, 7, 9})}};
  for (const Case& c : Cases) {
    Bytes_t Rows(c.Height);
    for (int i = 0; i < c.Height; ++i) Rows[i] = static_cast<Byte>(i);
    // Read back without the interlace bit, the rows stand in written order;
    // with it, the decoder puts them back.
    const Bytes_t Data = Encoded(Rows, 1, c.Height, 4, true);
    TGIFImage Plain, Interlaced;
    ASSERT_EQ(Load(Plain, OneFrameFile(1, c.Height, 4, Data)), "");
    ASSERT_EQ(Load(Interlaced, OneFrameFile(1, c.Height, 4, Data, 0x40)), "");
    EXPECT_EQ(Raster(Plain.GetImages()->FrameAt(0)), c.Rows) << c.Height;
    EXPECT_EQ(Raster(Interlaced.GetImages()->FrameAt(0)), Rows) << c.Height;
  }
}

// A warning's handler may read another file on the same thread while a
// raster is being decoded: each decoding keeps its own tables and stream.
// The file here ends inside a sub-block, so the warning comes while codes
// are still to be decoded from the bytes that came.
TEST(RasterCodec, AWarningsHandlerReadingAnotherFileLeavesTheDecodingWhole) {
  const Bytes_t Original = MakeRaster(40, 40, 8, ptRandom);
  const Bytes_t Data = Encoded(Original, 40, 40, 8);
  const Bytes_t Cut(Data.begin(), Data.begin() + std::ptrdiff_t(Data.size() / 3));
  const Bytes_t File = Cat({Screen(40, 40, 0x87), Descriptor(0, 0, 40, 40), Cut});
  const Bytes_t Other = MakeRaster(64, 64, 8, ptRuns, 7);
  const Bytes_t OtherFile = OneFrameFile(64, 64, 8, Encoded(Other, 64, 64, 8));

  TGIFImage Alone;
  TWarnings Said;
  Said.Attach(Alone);
  ASSERT_EQ(Load(Alone, File), "");
  ASSERT_FALSE(Said.Messages.empty());
  ASSERT_EQ(Alone.GetImages()->GetCount(), 1);

  TGIFImage Nested;
  std::vector<std::string> NestedSaid;
  int OtherLoads = 0;
  Nested.OnWarning = [&](TObject*, Integer, const std::string& Message) {
    NestedSaid.push_back(Message);
    TGIFImage Read;
    ++OtherLoads;
    ASSERT_EQ(Load(Read, OtherFile), "");
    EXPECT_EQ(Raster(Read.GetImages()->FrameAt(0)), Other);
  };
  ASSERT_EQ(Load(Nested, File), "");
  EXPECT_GT(OtherLoads, 0);
  EXPECT_EQ(NestedSaid, Said.Messages);
  ASSERT_EQ(Nested.GetImages()->GetCount(), 1);
  EXPECT_EQ(Raster(Nested.GetImages()->FrameAt(0)), Raster(Alone.GetImages()->FrameAt(0)));
}

TEST(LZWEncoder, OnePixelIsClearPixelEndInOneSubBlock) {
  // Codes of 3 bits: clear 4, pixel 1, end 5.
  EXPECT_EQ(Encoded(Bytes({1}), 1, 1, 1), Bytes({2, 2, 0x4C, 0x01, 0}));
}

TEST(LZWEncoder, CodesStayWithin12BitsAndClearAfterCode4094) {
  const Bytes_t Original = MakeRaster(512, 512, 8, ptRandom);
  const TCodeWalk Walk = WalkCodes(Encoded(Original, 512, 512, 8));
  EXPECT_EQ(Walk.WidestCode, 12);
  ASSERT_GT(Walk.NextFreeAtClear.size(), 10u);
  for (int NextFree : Walk.NextFreeAtClear) EXPECT_EQ(NextFree, 4095);
  EXPECT_EQ(Walk.Codes.front(), 256);
  EXPECT_EQ(Walk.Codes.back(), 257);
}

TEST(LZWEncoder, ACodeStreamOf255BytesIsOneFullSubBlock) {
  // Random pixels of a growing count until the codes fill exactly 255 bytes.
  Bytes_t Found;
  for (unsigned Seed = 1; Seed < 10 && Found.empty(); ++Seed)
    for (int Count = 200; Count < 240 && Found.empty(); ++Count) {
      const Bytes_t Data = Encoded(MakeRaster(Count, 1, 8, ptRandom, Seed), Count, 1, 8);
      if (Data.size() == 1 + 1 + 255 + 1) Found = Data;
    }
  ASSERT_FALSE(Found.empty());
  EXPECT_EQ(Found[1], 255);
  EXPECT_EQ(Found.back(), 0);
}

// The string table decides nothing giflib's does not: every raster codes to
// giflib's bytes, clears and widths included, whatever the depth, pattern,
// size or interlacing.
TEST(LZWEncoder, WritesTheBytesGiflibWrites) {
  struct TCase {
    int Width, Height, Bits;
    TPattern Pattern;
    bool Interlaced;
  };
  std::vector<TCase> Cases;
  for (int Bits = 1; Bits <= 8; ++Bits)
    for (TPattern p : {ptRandom, ptRuns, ptLongRuns, ptStripes, ptFlat, ptSteps})
      for (const auto& [w, h] : {std::pair{1, 1}, {7, 5}, {300, 200}}) Cases.push_back({w, h, Bits, p, false});
  // Large enough for many clears, at every depth of its own loop (two
  // colours, 4 to 64 and more).
  for (int Bits : {1, 2, 3, 4, 5, 6, 7, 8})
    for (TPattern p : {ptRandom, ptSteps}) Cases.push_back({1000, 700, Bits, p, false});
  for (int Bits : {1, 8}) Cases.push_back({1000, 700, Bits, ptRuns, false});
  // Runs long enough for the coder to skip along them.
  for (int Bits : {6, 8}) Cases.push_back({1000, 700, Bits, ptLongRuns, false});
  // Long strings of many colours sharing their beginnings, past many
  // clears; and rows of one to three pixels of many colours, where a row
  // ends a pixel or two after a string starts.
  for (int Bits : {6, 7, 8}) Cases.push_back({1000, 700, Bits, ptBlocks, false});
  Cases.push_back({1, 5000, 8, ptRandom, true});
  Cases.push_back({2, 3000, 8, ptRandom, true});
  Cases.push_back({3, 2000, 8, ptBlocks, true});
  Cases.push_back({301, 200, 8, ptLongRuns, true});
  Cases.push_back({37, 29, 5, ptRuns, true});
  Cases.push_back({640, 480, 8, ptRandom, true});
  // Rows of an odd width, coded two pixels a step, carry their string on.
  Cases.push_back({37, 29, 1, ptRandom, true});
  Cases.push_back({641, 480, 1, ptSteps, true});
  for (const TCase& c : Cases) {
    const Bytes_t Raster = MakeRaster(c.Width, c.Height, c.Bits, c.Pattern, unsigned(c.Width + c.Bits));
    EXPECT_EQ(Encoded(Raster, c.Width, c.Height, c.Bits, c.Interlaced),
              ztest::GiflibEncodeImageData(Raster, c.Width, c.Height, c.Bits, c.Interlaced))
        << c.Width << "x" << c.Height << " bits " << c.Bits << " pattern " << c.Pattern
        << (c.Interlaced ? " interlaced" : "");
  }
}

// The table that decides refusals, kept plainly: 8009 slots probed by
// doubling from a key's start slot.
struct TDoublingTable {
  std::vector<Cardinal> Keys = std::vector<Cardinal>(THashTable::SlotCount, ~0u);
  // False when the key's probe sequence holds no free slot.
  bool Insert(Cardinal Key) {
    Integer Slot = THashTable::StartSlot(Key);
    for (Integer Probes = 0; Probes < THashTable::SlotCount; ++Probes) {
      if (Keys[Slot] == ~0u) {
        Keys[Slot] = Key;
        return true;
      }
      Slot = THashTable::NextSlot(Slot);
    }
    return false;
  }
};

// Which slots lie on the doubling cycle of slot 1.
std::vector<bool> CycleOfOne() {
  std::vector<bool> In(THashTable::SlotCount);
  for (int s = 1; !In[s]; s = THashTable::NextSlot(s)) In[s] = true;
  return In;
}

// Pixels whose strings nearly all start in one doubling cycle of the
// table that decides refusals, so that it refuses a string well before it
// fills: each pixel ends the current string with a new string of that
// cycle where one can, or else grows it. Same: the pixel before is tried
// first, for runs.
Bytes_t CrowdedRaster(int Bits, size_t Count, bool Same) {
  const std::vector<bool> InCycleOfOne = CycleOfOne();
  const int Colors = 1 << Bits;
  const Cardinal FirstFree = (1u << std::max(Bits, 2)) + 2;
  std::map<Cardinal, Cardinal> Strings;
  Cardinal NextFree = FirstFree, Current = 0;
  Bytes_t Pixels{0};
  while (Pixels.size() < Count) {
    int Chosen = -1, Grows = -1;
    for (int k = 0; k < Colors && Chosen < 0; ++k) {
      const int Pixel = (Same ? Pixels.back() + k : int(Pixels.size()) * 7 + k) % Colors;
      const Cardinal Key = (Current << 8) | Cardinal(Pixel);
      const int Start = THashTable::StartSlot(Key);
      if (Strings.count(Key) != 0)
        Grows = Pixel;
      else if (Start != 0 && InCycleOfOne[Start])
        Chosen = Pixel;
    }
    if (Chosen < 0) Chosen = Grows >= 0 ? Grows : 0;
    const Cardinal Key = (Current << 8) | Cardinal(Chosen);
    if (const auto Found = Strings.find(Key); Found != Strings.end()) {
      Current = Found->second;
    } else {
      if (NextFree < 4095) {
        Strings[Key] = NextFree++;
      } else {
        Strings.clear();
        NextFree = FirstFree;
      }
      Current = Cardinal(Chosen);
    }
    Pixels.push_back(Byte(Chosen));
  }
  return Pixels;
}

// The codes of Pixels by a plain coder whose string table refuses a string
// where a table of 8009 slots probed by doubling has no free slot on its
// probe sequence, and clears then, as it clears once code 4094 is given.
// Refusals: how many strings it refused.
std::vector<int> DoublingTableCodes(const Bytes_t& Pixels, int Bits, int& Refusals) {
  const int Clear = 1 << std::max(Bits, 2), FirstFree = Clear + 2;
  TDoublingTable Slots;
  std::map<Cardinal, int> Strings;
  int NextFree = FirstFree;
  auto Restart = [&] {
    Slots = TDoublingTable();
    Strings.clear();
    NextFree = FirstFree;
  };
  Restart();
  std::vector<int> Codes{Clear};
  Refusals = 0;
  int Current = Pixels[0];
  for (size_t i = 1; i < Pixels.size(); ++i) {
    const Cardinal Key = (Cardinal(Current) << 8) | Pixels[i];
    if (const auto Found = Strings.find(Key); Found != Strings.end()) {
      Current = Found->second;
      continue;
    }
    Codes.push_back(Current);
    if (NextFree < GIFCodeMax && Slots.Insert(Key)) {
      Strings[Key] = NextFree++;
    } else {
      Refusals += NextFree < GIFCodeMax ? 1 : 0;
      Codes.push_back(Clear);
      Restart();
    }
    Current = Pixels[i];
  }
  Codes.push_back(Current);
  Codes.push_back(Clear + 1);
  return Codes;
}

// Files keep the clears of a string table that refused strings which
// crowd it (giflib's never refuses one): where that table refuses, the
// coder clears, in every loop that may meet a refusal (depths of 3 to 6
// bits; deeper ones run out of codes first), the hashed one of a small
// raster too; elsewhere it codes as giflib does.
TEST(LZWEncoder, ARefusedStringClearsTheTable) {
  struct TCase {
    int Width, Height, Bits;
    bool Same, Refused;
  };
  // The last has too few pixels to crowd the table.
  const TCase Cases[] = {
      {300, 200, 3, false, true}, {200, 100, 4, false, true}, {200, 100, 5, false, true},
      {200, 100, 5, true, true},  {200, 100, 6, false, true}, {200, 100, 6, true, true},
      {63, 65, 6, false, false},
  };
  for (const TCase& c : Cases) {
    const Bytes_t Raster = CrowdedRaster(c.Bits, size_t(c.Width) * c.Height, c.Same);
    int Refusals = 0;
    const std::vector<int> Expected = DoublingTableCodes(Raster, c.Bits, Refusals);
    const Bytes_t Ours = Encoded(Raster, c.Width, c.Height, c.Bits);
    EXPECT_EQ(Refusals > 0, c.Refused) << c.Width << "x" << c.Height << " bits " << c.Bits;
    EXPECT_EQ(WalkCodes(Ours).Codes, Expected)
        << c.Width << "x" << c.Height << " bits " << c.Bits << (c.Same ? " runs" : "");
    if (Refusals == 0) {
      EXPECT_EQ(Ours, ztest::GiflibEncodeImageData(Raster, c.Width, c.Height, c.Bits, false))
          << c.Width << "x" << c.Height << " bits " << c.Bits << (c.Same ? " runs" : "");
    }
  }
}

// A compact coding writes whichever is smaller of the cleared coding and
// one that keeps the full table to the raster's end, which decoders read as
// well: a long smooth gradient codes smaller with its table kept, noise
// and a small raster code as giflib's coder does.
TEST(LZWEncoder, ACompactCodingKeepsTheFullTableWhereThatIsSmaller) {
  Bytes_t Gradient(600 * 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) Gradient[size_t(y) * 600 + x] = Byte((x * 255 / 599 + y / 7) & 0xFF);
  struct TCase {
    const char* Name;
    int Width, Height;
    Bytes_t Raster;
    bool KeptSmaller;
  };
  const TCase Cases[] = {
      {"gradient", 600, 400, Gradient, true},
      {"noise", 300, 300, MakeRaster(300, 300, 8, ptRandom), false},
      {"small", 7, 5, MakeRaster(7, 5, 8, ptRuns), false},
  };
  for (const TCase& c : Cases) {
    TMemoryStream Plain, Compact;
    TLZWEncoder().Encode(&Plain, 8, 256, c.Raster.data(), false, c.Height, c.Width);
    TLZWEncoder(true).Encode(&Compact, 8, 256, c.Raster.data(), false, c.Height, c.Width);
    const Bytes_t Cleared = Contents(Plain), Data = Contents(Compact);
    const TCodeWalk Walk = WalkCodes(Data);
    if (c.KeptSmaller) {
      EXPECT_LT(Data.size(), Cleared.size()) << c.Name;
      EXPECT_TRUE(Walk.NextFreeAtClear.empty()) << c.Name;  // no clear once full
    } else {
      EXPECT_EQ(Data, Cleared) << c.Name;
    }
    EXPECT_LE(Walk.WidestCode, 12) << c.Name;
    // Our decoder and giflib's read the pixels back.
    const Bytes_t File = OneFrameFile(c.Width, c.Height, 8, Data);
    TGIFImage Image;
    ASSERT_EQ(Load(Image, File), "") << c.Name;
    EXPECT_TRUE(Raster(Image.GetImages()->FrameAt(0)) == c.Raster) << c.Name;
    const ztest::TRefImage Theirs = ztest::GiflibDecode(File);
    ASSERT_FALSE(Theirs.Frames.empty()) << c.Name;
    EXPECT_TRUE(Theirs.Frames[0].Pixels == c.Raster) << c.Name;
  }
}

// The coders tell pixels apart only by which equal which: a raster and a
// one-to-one renumbering of it code to the same length at one code size,
// under either table policy and the run coder, where the string table
// could not refuse a string (so the optimiser weighs a sorted or merged
// colour map without coding every frame again). Small rasters at every
// code size, and large ones that fill and clear the table, or keep it
// full, at 7 and 8 bits.
TEST(LZWEncoder, ARenumberedRasterCodesToTheSameLength) {
  struct TCase {
    int Width, Height, Bits;
    TPattern Pattern;
    bool Interlaced;
  };
  std::vector<TCase> Cases;
  for (int Bits = 1; Bits <= 8; ++Bits)
    for (TPattern p : {ptRandom, ptRuns, ptSteps, ptStripes}) Cases.push_back({63, 63, Bits, p, false});
  for (int Bits : {7, 8})
    for (TPattern p : {ptRandom, ptRuns, ptSteps, ptLongRuns})
      Cases.push_back({600, 400, Bits, p, false});
  Cases.push_back({61, 47, 3, ptRuns, true});
  Cases.push_back({300, 211, 8, ptSteps, true});
  bool Cleared = false, KeptFull = false;
  for (const TCase& c : Cases) {
    const std::string Name = std::to_string(c.Width) + "x" + std::to_string(c.Height) +
                             " bits " + std::to_string(c.Bits) + " pattern " +
                             std::to_string(c.Pattern) + (c.Interlaced ? " interlaced" : "");
    const int Colors = 1 << c.Bits;
    const int64_t Pixels = int64_t{c.Width} * c.Height;
    ASSERT_TRUE(LZWRenumberingKeepsLength(std::max(c.Bits, 2), Pixels)) << Name;
    const Bytes_t Raster = MakeRaster(c.Width, c.Height, c.Bits, c.Pattern, unsigned(c.Bits));
    std::vector<Byte> Order(static_cast<size_t>(Colors));
    std::iota(Order.begin(), Order.end(), Byte(0));
    std::shuffle(Order.begin(), Order.end(), std::mt19937(unsigned(Pixels)));
    Bytes_t Renumbered(Raster.size());
    for (size_t n = 0; n < Raster.size(); ++n) Renumbered[n] = Order[Raster[n]];
    auto Coded = [&](const Bytes_t& R, int Kind) {
      TMemoryStream Stream;
      TLZWEncoder Plain, Compact(true);
      TRLEEncoder Rle;
      TGIFEncoder* Encoders[] = {&Plain, &Compact, &Rle};
      Encoders[Kind]->Encode(&Stream, c.Bits, Colors, R.data(), c.Interlaced, c.Height, c.Width);
      return Contents(Stream);
    };
    for (int Kind = 0; Kind < 3; ++Kind) {
      const Bytes_t Data = Coded(Raster, Kind);
      EXPECT_EQ(Coded(Renumbered, Kind).size(), Data.size()) << Name << " coder " << Kind;
      if (Kind == 0) Cleared = Cleared || !WalkCodes(Data).NextFreeAtClear.empty();
      if (Kind == 1) KeptFull = KeptFull || Data.size() < Coded(Raster, 0).size();
    }
  }
  // The large rasters reach both table policies.
  EXPECT_TRUE(Cleared);
  EXPECT_TRUE(KeptFull);
}

// Few codes tell from a coding's length alone: at most as many codes
// between clears as LZWHoldsAtMostCodes says, never fewer than there are.
// Up to LZWUnboundedCodes of a larger code size, the raster parses into
// the same codes there, each as wide or wider, so it codes no smaller
// (the optimiser keeps a colour map's sort that narrows a frame's codes so
// without coding the frame at its old code size).
TEST(LZWEncoder, AFewCodesCodeNoSmallerAtALargerCodeSize) {
  struct TCase {
    int Width, Height, Bits, WiderBits;
    TPattern Pattern;
    bool Few;  // the coding at Bits holds at most LZWUnboundedCodes(WiderBits)
  };
  const TCase Cases[] = {
      {640, 480, 2, 6, ptLongRuns, true}, {640, 480, 3, 8, ptLongRuns, true},
      {40, 30, 4, 8, ptRandom, true},     {200, 20, 5, 6, ptRuns, true},
      {640, 480, 3, 6, ptRuns, false},    {300, 300, 6, 8, ptRandom, false},
      {300, 300, 2, 8, ptRandom, false},
  };
  for (const TCase& c : Cases) {
    const std::string Name = std::to_string(c.Width) + "x" + std::to_string(c.Height) +
                             " bits " + std::to_string(c.Bits) + " and " +
                             std::to_string(c.WiderBits) + " pattern " + std::to_string(c.Pattern);
    const Bytes_t Raster = MakeRaster(c.Width, c.Height, c.Bits, c.Pattern, 7);
    for (bool KeepFull : {false, true}) {
      auto Coded = [&](int Bits) {
        TMemoryStream Stream;
        TLZWEncoder(KeepFull).Encode(&Stream, Bits, 1 << Bits, Raster.data(), false, c.Height,
                                     c.Width);
        return Contents(Stream);
      };
      const Bytes_t Narrow = Coded(c.Bits), Wide = Coded(c.WiderBits);
      // The most codes between two clears, clear and end codes aside.
      auto MostCodes = [](const Bytes_t& Data) {
        const int Clear = 1 << Data[0];
        int Most = 0, Run = 0;
        for (int Code : WalkCodes(Data).Codes) {
          Run = Code == Clear ? 0 : Run + (Code != Clear + 1);
          Most = std::max(Most, Run);
        }
        return Most;
      };
      const int Codes = MostCodes(Narrow);
      EXPECT_FALSE(LZWHoldsAtMostCodes(int64_t(Narrow.size()), c.Bits, Codes - 1)) << Name;
      EXPECT_FALSE(LZWHoldsAtMostCodes(int64_t(Wide.size()), c.WiderBits, MostCodes(Wide) - 1))
          << Name;
      const bool Few =
          LZWHoldsAtMostCodes(int64_t(Narrow.size()), c.Bits, LZWUnboundedCodes(c.WiderBits));
      EXPECT_EQ(Few, c.Few) << Name;
      if (!Few) continue;
      EXPECT_EQ(MostCodes(Wide), Codes) << Name;
      EXPECT_GE(Wide.size(), Narrow.size()) << Name;
    }
  }
}

// A coding given a limit of bytes writes what it writes without one when
// that fits, to the byte, and answers "over" otherwise: at a limit one byte
// short, in every loop, plain and compact (whose kept-full coding is the
// smaller on the gradient), interlaced too, and with the run coder.
TEST(LZWEncoder, ACodingWithALimitIsTheWholeCodingOrOver) {
  Bytes_t Gradient(600 * 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) Gradient[size_t(y) * 600 + x] = Byte((x * 255 / 599 + y / 7) & 0xFF);
  struct TCase {
    int Width, Height, Bits;
    Bytes_t Raster;
  };
  std::vector<TCase> Cases{{600, 400, 8, Gradient}};
  for (int Bits : {1, 4, 6, 8})
    for (TPattern p : {ptRandom, ptSteps, ptRuns, ptLongRuns})
      Cases.push_back({300, 200, Bits, MakeRaster(300, 200, Bits, p, unsigned(Bits * 5 + p))});
  for (const TCase& c : Cases)
    for (int Kind = 0; Kind < 4; ++Kind) {
      const bool Interlaced = Kind == 2;
      auto Coder = [&]() -> std::unique_ptr<TGIFEncoder> {
        if (Kind == 3) return std::make_unique<TRLEEncoder>();
        return std::make_unique<TLZWEncoder>(Kind != 0);
      };
      auto Code = [&](TMemoryStream& Stream, int64_t Limit) {
        return Coder()->Encode(&Stream, c.Bits, 1 << c.Bits, c.Raster.data(), Interlaced, c.Height,
                               c.Width, Limit);
      };
      TMemoryStream Whole, AtSize, Short;
      ASSERT_TRUE(Code(Whole, -1));
      const Bytes_t Data = Contents(Whole);
      EXPECT_TRUE(Code(AtSize, int64_t(Data.size()))) << c.Bits << " kind " << Kind;
      EXPECT_EQ(Contents(AtSize), Data) << c.Bits << " kind " << Kind;
      EXPECT_FALSE(Code(Short, int64_t(Data.size()) - 1)) << c.Bits << " kind " << Kind;
    }
}

// A compact coding, where the coder keeps its table full to the raster's
// end when that is smaller, reads back in our decoder and giflib's, in
// every loop: few colours, and runs the coder skips along.
TEST(LZWEncoder, ACompactCodingReadsBackInEveryLoop) {
  for (int Bits : {1, 2, 3, 4, 8})
    for (TPattern p : {ptRandom, ptSteps, ptRuns, ptLongRuns}) {
      const Bytes_t Pixels = MakeRaster(700, 500, Bits, p, unsigned(Bits * 7 + p));
      TMemoryStream Stream;
      TLZWEncoder(true).Encode(&Stream, Bits, 1 << Bits, Pixels.data(), false, 500, 700);
      const Bytes_t File = OneFrameFile(700, 500, Bits, Contents(Stream));
      TGIFImage Image;
      ASSERT_EQ(Load(Image, File), "") << Bits << " " << p;
      EXPECT_TRUE(Raster(Image.GetImages()->FrameAt(0)) == Pixels) << Bits << " " << p;
      const ztest::TRefImage Theirs = ztest::GiflibDecode(File);
      ASSERT_FALSE(Theirs.Frames.empty()) << Bits << " " << p;
      EXPECT_TRUE(Theirs.Frames[0].Pixels == Pixels) << Bits << " " << p;
    }
}

// A pixel the minimum code size cannot name has no code: it is outside the
// colour table whatever limit the caller gives, and raises as such.
TEST(LZWEncoder, APixelTheCodeSizeCannotNameRaises) {
  Bytes_t Pixels = MakeRaster(64, 64, 2, ptRandom);
  Pixels[3000] = 7;
  TMemoryStream Stream;
  EXPECT_EQ(GIFError([&] { TLZWEncoder().Encode(&Stream, 2, 16, Pixels.data(), false, 64, 64); }),
            sInvalidColor);
}

// Optimising turns the compact coding on; a document saved plainly, or
// optimised with no option, codes as giflib does. A copy codes as its
// source does (the optimisation wizard works on a copy and gives it back).
TEST(LZWEncoder, OptimisingWritesCompactCodes) {
  for (TOptimizeOptions Options : {TOptimizeOptions(0), TOptimizeOptions(opStripHidden)}) {
    TGIFImage Image;
    EXPECT_FALSE(Image.GetCompactCoding());
    AddFrame(Image, 4, 1);
    Image.Optimize(Options);
    EXPECT_EQ(Image.GetCompactCoding(), Options != 0) << int(Options);
    TGIFImage Copy;
    Copy.Assign(&Image);
    EXPECT_EQ(Copy.GetCompactCoding(), Options != 0) << int(Options);
  }
}

// A compact coding takes the code size the frame's highest index needs,
// whatever the depth of its map; the run coder keeps the map's.
TEST(LZWEncoder, ACompactCodingTakesTheCodeSizeTheFrameIndexesNeed) {
  struct TCase {
    const char* Name;
    int MapColors;  // of a local map; 0: the frame uses a 256-colour global map
    Byte Highest;
    TEncoderKind Kind;
    int CodeSize;
  };
  const TCase Cases[] = {
      {"indexes to 3 of 16", 16, 3, ekLZW, 2},   {"indexes to 4 of 16", 16, 4, ekLZW, 3},
      {"indexes to 15 of 16", 16, 15, ekLZW, 4}, {"indexes to 1 of 256", 0, 1, ekLZW, 2},
      {"index 0 only", 16, 0, ekLZW, 2},         {"the run coder", 16, 3, ekRLE, 4},
  };
  for (const TCase& c : Cases) {
    TGIFImage Image;
    Image.SetCompactCoding(true);
    Image.SetEncoderKind(c.Kind);
    TGIFSubImage* Frame = AddFrame(Image, 8, 2);
    TGIFColorMap* Map = c.MapColors > 0 ? static_cast<TGIFColorMap*>(Frame->GetColorMap())
                                        : Image.GetGlobalColorMap();
    const int Colors = c.MapColors > 0 ? c.MapColors : 256;
    for (int i = 0; i < Colors; ++i) Map->AddColor(RGB(i, 255 - i, i / 2));
    for (int x = 0; x < 8; ++x) Frame->PixelAt(x, 1) = Byte(x * c.Highest / 7);
    TMemoryStream Stream;
    Frame->EncodeRaster(&Stream);
    const Bytes_t Data = Contents(Stream);
    EXPECT_EQ(Data[0], c.CodeSize) << c.Name;
    TGIFImage Copy;
    ASSERT_EQ(Load(Copy, OneFrameFile(8, 2, 8, Data)), "") << c.Name;
    EXPECT_EQ(Raster(Copy.GetImages()->FrameAt(0)), Raster(Frame)) << c.Name;
  }
}

// A frame of an optimised document keeps its own coding as it was read
// when that is the smaller and still codes its pixels: here one pixel
// coded without the leading clear, a byte less than a coder writes.
// Otherwise, or in a plain save, the frame is coded anew.
TEST(LZWEncoder, AnOptimisedFrameKeepsItsOwnCodingWhereThatIsSmallerAndCodesItsPixels) {
  const Bytes_t Own = ImageData(2, {{0, 3}, {5, 3}});
  const Bytes_t Other = ImageData(2, {{1, 3}, {5, 3}});  // the same size, pixel 1
  const Bytes_t File = Cat({Screen(1, 1, 0x80), Descriptor(0, 0, 1, 1), Own, {0x3B}});
  // The frame's image data in a saved file of one frame of one pixel.
  auto DataOf = [](const Bytes_t& Saved) {
    const size_t At = 6 + 7 + 6 + 10;
    return Bytes_t(Saved.begin() + At, Saved.end() - 1);
  };
  enum TFrom { frMemory, frFile, frFileChangedInPlace, frFileReplaced };
  struct TCase {
    const char* Name;
    TFrom From;
    bool Compact;
    Byte Pixel;  // the frame's pixel when saved
    bool OwnCoding;
  };
  const TCase Cases[] = {
      {"read from memory", frMemory, true, 0, true},
      {"read from a file", frFile, true, 0, true},
      {"a file replaced by another since", frFileReplaced, true, 0, true},
      {"a file whose bytes changed since", frFileChangedInPlace, true, 0, false},
      {"a pixel changed", frMemory, true, 1, false},
      {"a plain save", frMemory, false, 0, false},
  };
  const ztest::TTempFolder Dir;
  for (const TCase& c : Cases) {
    const std::string Name = Dir / "own.gif";
    ztest::WriteFile(Name, std::string(File.begin(), File.end()));
    TGIFImage Image;
    if (c.From == frMemory)
      ASSERT_EQ(Load(Image, File), "") << c.Name;
    else
      Image.LoadFromFile(Name);
    if (c.From == frFileChangedInPlace) {
      std::fstream Out(Name, std::ios::in | std::ios::out | std::ios::binary);
      Out.seekp(std::streamoff(6 + 7 + 6 + 10));
      Out.write(reinterpret_cast<const char*>(Other.data()), std::streamsize(Other.size()));
    } else if (c.From == frFileReplaced) {
      ztest::WriteFile(Dir / "other.gif", "GIF89a and more");
      std::filesystem::rename(Dir / "other.gif", Name);
    }
    Image.SetCompactCoding(c.Compact);
    Image.GetImages()->FrameAt(0)->PixelAt(0, 0) = c.Pixel;
    const Bytes_t Saved = Save(Image);
    EXPECT_EQ(DataOf(Saved) == Own, c.OwnCoding) << c.Name;
    // A copy reads from the same bytes.
    TGIFImage Copy;
    Copy.Assign(&Image);
    EXPECT_EQ(Save(Copy), Saved) << c.Name;
    TGIFImage Read;
    ASSERT_EQ(Load(Read, Saved), "") << c.Name;
    EXPECT_EQ(Raster(Read.GetImages()->FrameAt(0)), Bytes({c.Pixel})) << c.Name;
  }
}

// Every string of a raster of 16 colours or fewer has a home of its own,
// so few colours never crowd the table into long runs of taken slots; with
// more colours each home is shared by as many strings as any other.
// A document read from a memory stream keeps the stream's bytes without a
// copy: the stream itself moves to a copy of its own when it is next
// written, and an optimised save still finds each frame's coding as it was
// read, however the stream changed or whether it is gone.
TEST(LZWEncoder, ALoadFromMemoryKeepsTheStreamsBytesWithoutACopy) {
  const Bytes_t Own = ImageData(2, {{0, 3}, {5, 3}});
  const Bytes_t Other = ImageData(2, {{1, 3}, {5, 3}});
  const Bytes_t File = Cat({Screen(1, 1, 0x80), Descriptor(0, 0, 1, 1), Own, {0x3B}});
  const size_t DataAt = 6 + 7 + 6 + 10;
  for (bool FreeStream : {false, true}) {
    TGIFImage Image;
    {
      TMemoryStream Stream;
      Stream.WriteBuffer(File.data(), int32_t(File.size()));
      Stream.SetPosition(0);
      Image.LoadFromStream(&Stream);
      const void* Read = Stream.GetMemory();
      Stream.SetPosition(int64_t(DataAt));
      Stream.WriteBuffer(Other.data(), int32_t(Other.size()));
      EXPECT_NE(Stream.GetMemory(), Read) << FreeStream;
      if (!FreeStream) {
        Image.SetCompactCoding(true);
        const Bytes_t Saved = Save(Image);
        EXPECT_TRUE(Bytes_t(Saved.begin() + DataAt, Saved.end() - 1) == Own);
      }
    }
    Image.SetCompactCoding(true);
    const Bytes_t Saved = Save(Image);
    EXPECT_TRUE(Bytes_t(Saved.begin() + DataAt, Saved.end() - 1) == Own) << FreeStream;
  }
}

TEST(HashTable, FewColoursGiveEveryStringAHomeOfItsOwn) {
  for (Cardinal Colors : {2u, 4u, 16u, 256u}) {
    std::vector<int> Strings(THashTable::kSize);
    for (Cardinal Prefix = 0; Prefix < 4096; ++Prefix)
      for (Cardinal Pixel = 0; Pixel < Colors; ++Pixel) ++Strings[THashTable::Home(Prefix, Pixel)];
    const int Most = *std::max_element(Strings.begin(), Strings.end());
    EXPECT_EQ(Most, Colors <= 16 ? 1 : int(4096 * Colors / THashTable::kSize)) << Colors;
  }
}

TEST(HashTable, AFullProbeCycleEndsInsertAndLookup) {
  // Slots reached from slot 1 by doubling: one of the two probe cycles.
  const std::vector<bool> InCycle = CycleOfOne();
  THashTable Table;
  int Inserted = 0;
  Cardinal Key = 0, LastKey = 0;
  for (; Inserted < THashTable::SlotCount; ++Key) {
    if (!InCycle[THashTable::StartSlot(Key)]) continue;
    if (!Table.Insert(Key, static_cast<Word>(Key & 0xFFF))) break;
    LastKey = Key;
    ++Inserted;
  }
  EXPECT_EQ(Inserted, std::count(InCycle.begin(), InCycle.end(), true));
  EXPECT_LT(Inserted, 4096);
  EXPECT_EQ(Table.Lookup(Key), -1);
  EXPECT_EQ(Table.Lookup(LastKey), static_cast<Integer>(LastKey & 0xFFF));
}

// The table refuses a key exactly when a table of 8009 slots probed by
// doubling has no free slot on the key's probe sequence: the clears that
// follow a refusal are part of the file. Key sets that crowd one cycle, or
// start at slot 0, against that table kept plainly here.
TEST(HashTable, RefusesAsTheDoublingProbedTableDoes) {
  const std::vector<bool> InCycleOfOne = CycleOfOne();
  // Slot 0 leads into the cycle of slot 8008.
  auto Kind = [&](Cardinal Key) {
    const Integer Start = THashTable::StartSlot(Key);
    return Start == 0 ? 0 : InCycleOfOne[Start] == InCycleOfOne[8008] ? 1 : 2;
  };
  std::mt19937 Rng(5);
  std::set<Cardinal> Used;
  // Distinct keys of a kind (-1: any), none offered before.
  auto Keys = [&](int Wanted, size_t Count) {
    std::vector<Cardinal> Result;
    while (Result.size() < Count) {
      const Cardinal Key = Rng() % 0xFFFFF;
      if ((Wanted < 0 || Kind(Key) == Wanted) && Used.insert(Key).second) Result.push_back(Key);
    }
    return Result;
  };
  auto Cat = [](std::vector<Cardinal> a, const std::vector<Cardinal>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<Cardinal> Mixed;
  for (int Round = 0; Round < 60; ++Round) Mixed = Cat(Cat(Mixed, Keys(1, 70)), Keys(0, 1));
  const std::vector<Cardinal> Cases[] = {
      Keys(-1, 9000),
      Mixed,                               // slot 0 taken early, its keys go round
      Cat(Keys(1, 4100), Keys(0, 3)),      // the first key of slot 0 after the cycle filled
      Keys(2, 4100),
  };
  // Keys a coder holds elsewhere (every third one, in the second pass) are
  // refused as if the table had placed them.
  for (size_t c = 0; c < std::size(Cases); ++c)
    for (bool SomeHeld : {false, true}) {
      THashTable Table;
      TDoublingTable Plain;
      int Refused = 0;
      for (size_t i = 0; i < Cases[c].size(); ++i) {
        const Cardinal Key = Cases[c][i];
        const bool Expected = Plain.Insert(Key);
        if (SomeHeld && i % 3 == 0) {
          ASSERT_EQ(Table.Hold(Key), Expected) << c << " held " << Key;
        } else {
          ASSERT_EQ(Table.Insert(Key, static_cast<Word>(Key & 0xFFF)), Expected) << c << " " << SomeHeld << " " << Key;
          if (Expected) {
            EXPECT_EQ(Table.Lookup(Key), static_cast<Integer>(Key & 0xFFF));
          }
        }
        Refused += Expected ? 0 : 1;
      }
      EXPECT_GT(Refused, 0) << c;
    }
}

TEST(RLEEncoder, IntSqrtIsTheFloorOfTheRoot) {
  for (int64_t x = 0; x < 200000; x += (x < 1000 ? 1 : 997))
    EXPECT_EQ(TRLEEncoder::IntSqrt(x), static_cast<int64_t>(std::sqrt(double(x)))) << x;
}

TEST(RLEEncoder, RunsOfOneColourCodeAsRuns) {
  // 90000 pixels of one colour: an encoder that coded each pixel alone
  // would need over 30000 bytes.
  for (int Bits : {1, 8}) {
    const Bytes_t Data = Encoded(MakeRaster(300, 300, Bits, ptFlat), 300, 300, Bits, false, ekRLE);
    EXPECT_LT(Data.size(), 1000u) << Bits;
  }
}

// ---- Encoding from a frame ----

struct FrameEncoding : ::testing::Test {
  TGIFImage Image;
  TGIFSubImage* Frame = nullptr;
  void SetUp() override { Frame = AddFrame(Image, 4, 1); }
  Bytes_t Encode() {
    TMemoryStream Stream;
    Frame->EncodeRaster(&Stream);
    return Contents(Stream);
  }
  void AddColors(TGIFColorMap* Map, int Count) {
    for (int i = 0; i < Count; ++i) Map->AddColor(RGB(i, i, i));
  }
};

TEST_F(FrameEncoding, CodeSizeAndColourLimitFollowTheMaps) {
  AddColors(Frame->GetColorMap(), 2);
  Frame->PixelAt(3, 0) = 1;
  Bytes_t Data = Encode();
  EXPECT_EQ(Data[0], 2);
  EXPECT_EQ(WalkCodes(Data).Codes.front(), 4);  // a 3-bit clear code

  // Without a local map: the deepest map decides, not the global count.
  Frame->GetColorMap()->Clear();
  AddColors(Image.GetGlobalColorMap(), 3);
  auto* Other = AddFrame(Image, 1, 1);
  AddColors(Other->GetColorMap(), 16);
  Frame->PixelAt(3, 0) = 15;
  Data = Encode();
  EXPECT_EQ(Data[0], 4);
  TGIFImage Copy;
  ASSERT_EQ(Load(Copy, OneFrameFile(4, 1, 4, Data)), "");
  EXPECT_EQ(Raster(Copy.GetImages()->FrameAt(0)), Bytes({0, 0, 0, 15}));
}

TEST_F(FrameEncoding, APixelOutsideTheTableRaisesAfterWholeSubBlocks) {
  AddColors(Frame->GetColorMap(), 5);
  Frame->PixelAt(1, 0) = 1;
  Frame->PixelAt(2, 0) = 2;
  Frame->PixelAt(3, 0) = 5;
  for (TEncoderKind Kind : {ekLZW, ekRLE}) {
    Image.SetEncoderKind(Kind);
    TMemoryStream Stream;
    EXPECT_EQ(GIFError([&] { Frame->EncodeRaster(&Stream); }), sInvalidColor) << Kind;
    // The code size and the pending codes as one sub-block; no terminator.
    const Bytes_t Data = Contents(Stream);
    ASSERT_GE(Data.size(), 3u);
    EXPECT_EQ(Data[0], 3);
    EXPECT_EQ(Data.size(), 2u + Data[1]);
  }
}

// ---- Damaged and unusual image data ----

TEST(LZWDecoder, AnEarlyEndCodeLeavesTheFillValue) {
  // The codes of half the raster; the frame is transparent with index 3.
  const Bytes_t Half = MakeRaster(6, 3, 2, ptRandom);
  const Bytes_t Data = Encoded(Half, 6, 3, 2);
  TGIFImage Image;
  ASSERT_EQ(Load(Image, OneFrameFile(6, 6, 2, Data, 0, GraphicControl(1, 0, 3))), "");
  Bytes_t Expected = Half;
  Expected.resize(36, 3);
  EXPECT_EQ(Raster(Image.GetImages()->FrameAt(0)), Expected);
  ExpectSecondFrameIntact(Image);
}

TEST(LZWDecoder, AnInterlacedRasterCutShortKeepsTheFillInTheRowsNotReached) {
  struct Case {
    int Width, Height, Decoded;
    std::vector<int> RowOrder;  // rows in the order the data holds them
  };
  const Case Cases[] = {{8, 10, 40, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
                        {5, 7, 13, {0, 4, 2, 6, 1, 3, 5}},
                        {30, 3, 31, {0, 2, 1}}};
  for (const Case& c : Cases) {
    // The codes of the first Decoded pixels; the frame is transparent with
    // index 3.
    const Bytes_t Part = MakeRaster(c.Decoded, 1, 2, ptRandom, c.Height);
    const Bytes_t Data = Encoded(Part, c.Decoded, 1, 2);
    TGIFImage Image;
    ASSERT_EQ(Load(Image, OneFrameFile(c.Width, c.Height, 2, Data, 0x40, GraphicControl(1, 0, 3))),
              "");
    Bytes_t Expected(size_t(c.Width) * c.Height, 3);
    for (int i = 0; i < c.Decoded; ++i)
      Expected[size_t(c.RowOrder[i / c.Width]) * c.Width + i % c.Width] = Part[i];
    EXPECT_EQ(Raster(Image.GetImages()->FrameAt(0)), Expected) << c.Height;
    ExpectSecondFrameIntact(Image);
  }
}

// Root codes of a clear code above 256, each a pixel of the code's low
// byte, then the entry the first two made; enough of them that the raster
// has room to spare.
std::vector<TCode> HighRootCodes(int MinCodeSize, Bytes_t& Pixels) {
  const int Clear = 1 << MinCodeSize;
  std::vector<TCode> Codes{{Clear, MinCodeSize + 1}};
  for (int k = 0; k < 30; ++k) {
    const int Code = Clear - 1 - Clear / 64 * k;
    Codes.push_back({Code, MinCodeSize + 1});
    Pixels.push_back(static_cast<Byte>(Code));
  }
  Codes.push_back({Clear + 2, MinCodeSize + 1});
  Pixels.insert(Pixels.end(), {Pixels[0], Pixels[1]});
  Codes.push_back({Clear + 1, MinCodeSize + 1});
  return Codes;
}

TEST(LZWDecoder, HandMadeCodeStreams) {
  struct Case {
    const char* Name;
    int Width, Height, MinCodeSize;
    std::vector<TCode> Codes;
    Bytes_t Pixels;
    std::vector<std::string> Warnings;
  };
  Bytes_t High9, High11;
  const std::vector<TCode> High9Codes = HighRootCodes(9, High9);
  const std::vector<TCode> High11Codes = HighRootCodes(11, High11);
  const Case Cases[] = {
      {"roots of a 9-bit minimum code size are their low byte", 32, 1, 9, High9Codes, High9, {}},
      {"roots of an 11-bit minimum code size are their low byte", 32, 1, 11, High11Codes, High11,
       {}},
      {"with a leading clear",
       4,
       1,
       2,
       {{4, 3}, {1, 3}, {6, 3}, {2, 3}, {5, 4}},
       Bytes({1, 1, 1, 2}),
       {}},
      {"without a leading clear",
       4,
       1,
       2,
       {{1, 3}, {6, 3}, {2, 3}, {5, 4}},
       Bytes({1, 1, 1, 2}),
       {}},
      {"a code above the next entry reads as the next entry",
       3,
       1,
       2,
       {{4, 3}, {2, 3}, {7, 3}, {5, 3}},
       Bytes({2, 2, 2}),
       {}},
      {"the end code right after a clear ends the data",
       2,
       1,
       2,
       {{4, 3}, {5, 3}, {1, 3}, {5, 3}},
       Bytes({0, 0}),
       {sOutOfData}},
      {"a clear and the end code after the last pixel end it quietly",
       2,
       1,
       2,
       {{4, 3}, {1, 3}, {1, 3}, {4, 3}, {5, 3}},
       Bytes({1, 1}),
       {}},
      {"no end code after the last pixel, its code ending a byte",
       4,
       1,
       2,
       {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 4}},
       Bytes({1, 1, 1, 1}),
       {}},
      {"codes run out after the terminator",
       8,
       1,
       2,
       {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 4}, {1, 4}, {1, 4}},
       Bytes({1, 1, 1, 1, 1, 1, 0, 0}),
       {sDecoderUnderrun}},
      {"9-bit codes split over one-byte sub-blocks",
       10,
       1,
       8,
       {{256, 9}, {7, 9}, {3, 9}, {258, 9}, {259, 9}, {260, 9}, {1, 9}, {257, 9}},
       Bytes({7, 3, 7, 3, 3, 7, 7, 3, 3, 1}),
       {}},
  };
  for (const Case& c : Cases) {
    const int BlockSize = std::string(c.Name).find("one-byte") != std::string::npos ? 1 : 255;
    TGIFImage Image;
    TWarnings Warnings;
    Warnings.Attach(Image);
    const Bytes_t Data = ImageData(c.MinCodeSize, c.Codes, true, BlockSize);
    // A map of every colour the roots can name, up to 256.
    ASSERT_EQ(Load(Image, OneFrameFile(c.Width, c.Height, std::min(c.MinCodeSize, 8), Data)), "")
        << c.Name;
    EXPECT_EQ(Raster(Image.GetImages()->FrameAt(0)), c.Pixels) << c.Name;
    ExpectSecondFrameIntact(Image);
    EXPECT_EQ(Warnings.Messages, c.Warnings) << c.Name;
  }
}

// A frame's own image data is written back only when it codes the raster
// soundly: codes that name strings of the table, nothing after the last
// pixel but the end code or the zero bits of its byte, nothing any reader
// would take for damage.
TEST(LZWDecoder, OnlyASoundCodingOfTheRasterCodesIt) {
  Bytes_t High9;
  const std::vector<TCode> High9Codes = HighRootCodes(9, High9);
  struct TCase {
    const char* Name;
    int Width, Height, MinCodeSize;
    std::vector<TCode> Codes;
    bool Interlaced, ChangePixel, Expected;
    bool Unterminated = false;  // the terminator cut from the data
  };
  const TCase Cases[] = {
      {"with a leading clear", 4, 1, 2, {{4, 3}, {1, 3}, {6, 3}, {2, 3}, {5, 4}}, false, false,
       true},
      {"without a leading clear", 4, 1, 2, {{1, 3}, {6, 3}, {2, 3}, {5, 4}}, false, false, true},
      {"interlaced rows in pass order", 1, 3, 2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 4}}, true,
       false, true},
      {"a pixel changed since", 4, 1, 2, {{4, 3}, {1, 3}, {6, 3}, {2, 3}, {5, 4}}, false, true,
       false},
      {"interlaced, a pixel changed since", 1, 3, 2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 4}},
       true, true, false},
      {"a code above the next entry", 3, 1, 2, {{4, 3}, {2, 3}, {7, 3}, {5, 3}}, false, false,
       false},
      {"the end code right after a clear", 2, 1, 2, {{4, 3}, {5, 3}, {1, 3}, {5, 3}}, false,
       false, false},
      {"codes that run out", 8, 1, 2, {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 4}}, false, false,
       false},
      // Readers stop at a full raster: the end code may be left out or cut
      // short, with only the last byte's bits after the last pixel.
      {"no end code", 2, 1, 2, {{4, 3}, {1, 3}, {1, 3}}, false, false, true},
      {"no end code, the last code ending a byte", 4, 1, 2,
       {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 4}}, false, false, true},
      // As gifsicle writes it: five bits of the end code due, four written.
      {"the end code cut to the last byte", 8, 8, 2,
       {{4, 3}, {0, 3}, {6, 3}, {7, 3}, {8, 4}, {9, 4}, {10, 4}, {11, 4}, {12, 4}, {13, 4},
        {14, 4}, {13, 4}, {5, 4}},
       false, false, true},
      {"a code past the raster and no end code", 2, 1, 2, {{4, 3}, {1, 3}, {1, 3}, {1, 3}}, false,
       false, false},
      {"more pixels than the frame", 2, 1, 2, {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {5, 3}}, false,
       false, false},
      {"a code size beyond 8", 32, 1, 9, High9Codes, false, false, false},
      // Written so, the next block would be read as a sub-block.
      {"no terminator after the end code", 2, 1, 2, {{4, 3}, {1, 3}, {1, 3}, {5, 3}}, false, false,
       false, true},
  };
  for (const TCase& c : Cases) {
    const Bytes_t Data = ImageData(c.MinCodeSize, c.Codes);
    TGIFImage Image;
    Image.OnWarning = [](TObject*, Integer, const std::string&) {};
    ASSERT_EQ(Load(Image, OneFrameFile(c.Width, c.Height, 8, Data, c.Interlaced ? 0x40 : 0)), "")
        << c.Name;
    TGIFSubImage* Frame = Image.GetImages()->FrameAt(0);
    if (c.ChangePixel) Frame->PixelAt(0, 0) = 3;
    const Bytes_t Tested = c.Unterminated ? Bytes_t(Data.begin(), Data.end() - 1) : Data;
    EXPECT_EQ(Frame->CodesRaster(Tested.data(), int64_t(Tested.size())), c.Expected) << c.Name;
  }
}

// The choice keeps every pixel that may not change, gives each that may
// its own value or the transparent index, and counts the image data the
// encoder writes for what it chose, byte for byte, until its table would
// clear.
TEST(LZWChoice, ChoosesOnlyAllowedValuesAndCountsTheEncodersBytes) {
  struct TCase {
    const char* Name;
    int Width, Height, Bits;
    TPattern Pattern;
    int FreeEvery;  // pixel n may change where n / FreeEvery is even; 0: none may
    Byte Transparent;
    bool Counted;
    int WidestCode;  // of the coding of what was chosen
  };
  const TCase Cases[] = {
      {"one pixel", 1, 1, 2, ptFlat, 1, 0, true, 3},
      {"stripes, none may change", 40, 20, 4, ptStripes, 0, 15, true, 9},
      {"runs, spans that may change", 64, 64, 8, ptRuns, 7, 255, true, 11},
      {"two colours of noise, all may change", 33, 17, 2, ptRandom, 1, 3, true, 8},
      {"shading, codes widening to 12 bits", 100, 64, 6, ptSteps, 5, 40, true, 12},
      {"noise that fills the table", 256, 256, 8, ptRandom, 3, 0, false, 12},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    const Bytes_t Own = MakeRaster(c.Width, c.Height, c.Bits, c.Pattern);
    Bytes_t Fixed(Own.size()), Pixels = Own;
    for (size_t n = 0; n < Fixed.size(); ++n)
      Fixed[n] = !(c.FreeEvery > 0 && n / size_t(c.FreeEvery) % 2 == 0);
    const TLZWChoice Choice = ChooseLZWPixels(Pixels.data(), Fixed.data(), int64_t(Pixels.size()),
                                              c.Transparent, c.Bits);
    for (size_t n = 0; n < Pixels.size(); ++n)
      if (Pixels[n] != Own[n]) {
        ASSERT_TRUE(Fixed[n] == 0 && Pixels[n] == c.Transparent) << n;
      }
    EXPECT_EQ(Choice.Uses, std::count(Pixels.begin(), Pixels.end(), c.Transparent) > 0);
    const Bytes_t Data = Encoded(Pixels, c.Width, c.Height, c.Bits);
    EXPECT_EQ(Choice.DataSize, c.Counted ? int64_t(Data.size()) : -1);
    EXPECT_EQ(WalkCodes(Data).WidestCode, c.WidestCode);
  }
}

// Such a frame loads with the fill where its data end and saves: no pixel
// names a colour the map lacks.
TEST(LZWDecoder, AFrameEndedRightAfterAClearSaves) {
  TGIFImage Image;
  TWarnings Warnings;
  Warnings.Attach(Image);
  const Bytes_t Data = ImageData(2, {{4, 3}, {5, 3}});
  ASSERT_EQ(Load(Image, OneFrameFile(4, 2, 1, Data)), "");
  EXPECT_EQ(Raster(Image.GetImages()->FrameAt(0)), Bytes_t(8, 0));
  EXPECT_EQ(Warnings.Messages, std::vector<std::string>{sOutOfData});
  TGIFImage Again;
  EXPECT_EQ(GIFError([&] { ASSERT_EQ(Load(Again, Save(Image)), ""); }), "");
  ASSERT_EQ(Again.GetImages()->GetCount(), 2);
  EXPECT_EQ(Raster(Again.GetImages()->FrameAt(0)), Bytes_t(8, 0));
}

TEST(LZWDecoder, AFullTableKeeps12BitCodesUntilAClear) {
  // 3839 single pixels fill the table (entries 258..4095); then pixels go
  // on in 12 bits, and after a clear in 9 bits again.
  std::vector<TCode> Codes{{256, 9}};
  Bytes_t Expected;
  int NextFree = 258, Width = 9;
  for (int i = 0; i < 3839; ++i) {
    Codes.push_back({i % 251, Width});
    Expected.push_back(static_cast<Byte>(i % 251));
    if (i > 0 && NextFree < 4096 && ++NextFree == (1 << Width) && Width < 12) ++Width;
  }
  ASSERT_EQ(NextFree, 4096);
  ASSERT_EQ(Width, 12);
  for (int p : {200, 17, 4}) {
    Codes.push_back({p, 12});
    Expected.push_back(static_cast<Byte>(p));
  }
  Codes.push_back({256, 12});
  for (int p : {9, 9}) {
    Codes.push_back({p, 9});
    Expected.push_back(static_cast<Byte>(p));
  }
  Codes.push_back({258, 9});  // the string 9, 9 just entered
  Expected.insert(Expected.end(), {9, 9});
  Codes.push_back({257, 9});
  const int Count = static_cast<int>(Expected.size());
  TGIFImage Image;
  ASSERT_EQ(Load(Image, OneFrameFile(Count, 1, 8, ImageData(8, Codes))), "");
  EXPECT_TRUE(Raster(Image.GetImages()->FrameAt(0)) == Expected);
  ExpectSecondFrameIntact(Image);
}

TEST(LZWDecoder, MoreCodeDataThanPixelsStillLetsTheNextFrameLoad) {
  // The codes hold 40 x 40 pixels in several sub-blocks; the frame is
  // smaller, down to no area (a frame of no size on a screen of no size).
  const Bytes_t Data = Encoded(MakeRaster(40, 40, 8, ptRandom), 40, 40, 8);
  for (int Size : {2, 0, 39}) {
    TGIFImage Image;
    TWarnings Warnings;
    Warnings.Attach(Image);
    const Bytes_t Second = ImageData(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}});
    ASSERT_EQ(Load(Image, Cat({Screen(Size, Size, 0x87),
                               Descriptor(0, 0, Size, Size),
                               Data,
                               Descriptor(0, 0, 2, 1),
                               Second,
                               {0x3B}})),
              "")
        << Size;
    ExpectSecondFrameIntact(Image);
    for (const std::string& w : Warnings.Messages)
      EXPECT_TRUE(w == sScreenSizeExceeded && Size == 0) << Size << ": " << w;
  }
}

TEST(LZWDecoder, ATruncatedSubBlockDecodesWhatIsThere) {
  const Bytes_t Original = MakeRaster(40, 40, 8, ptRandom);
  const Bytes_t Data = Encoded(Original, 40, 40, 8);
  Bytes_t File =
      Cat({Screen(40, 40, 0x87), GraphicControl(1, 0, 7), Descriptor(0, 0, 40, 40), Data});
  ASSERT_GT(Data.size(), 600u);
  File.erase(File.end() - 300, File.end());  // inside the last full sub-block
  TGIFImage Image;
  TWarnings Warnings;
  Warnings.Attach(Image);
  ASSERT_EQ(Load(Image, File), "");
  EXPECT_EQ(Warnings.Messages, std::vector<std::string>{sOutOfData});
  const Bytes_t Got = Raster(Image.GetImages()->FrameAt(0));
  size_t Same = 0;
  while (Same < Got.size() && Got[Same] == Original[Same]) ++Same;
  EXPECT_GT(Same, 100u);
  EXPECT_LT(Same, 1600u);
  for (size_t i = Same; i < Got.size(); ++i) ASSERT_EQ(Got[i], 7) << i;
}

TEST(LZWDecoder, DamageThatFailsTheLoad) {
  struct Case {
    const char* Name;
    Bytes_t Data;
    std::string Error;
  };
  const Case Cases[] = {
      {"an entry that is its own prefix", ImageData(2, {{4, 3}, {6, 3}, {0, 3}, {6, 3}, {5, 3}}),
       sDecodeCircular},
      {"two entries naming each other", ImageData(2, {{4, 3}, {7, 3}, {6, 3}, {0, 3}, {7, 4}}),
       sDecodeCircular},
      {"minimum code size 12", Bytes({12, 2, 0, 0, 0}), sInvalidData},
  };
  for (const Case& c : Cases) {
    // A good frame first: it stays, and the stream goes back to the start.
    const Bytes_t Good =
        Cat({Descriptor(0, 0, 2, 1), ImageData(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}})});
    const Bytes_t File = Cat({Screen(4, 4, 0x81), Good, Descriptor(0, 0, 4, 4), c.Data, {0x3B}});
    TGIFImage Image;
    TMemoryStream Stream;
    Fill(Stream, Cat({Bytes({1, 2, 3}), File}));
    Stream.SetPosition(3);
    EXPECT_EQ(GIFError([&] { Image.LoadFromStream(&Stream); }), c.Error) << c.Name;
    EXPECT_EQ(Stream.GetPosition(), 3) << c.Name;
    ASSERT_EQ(Image.GetImages()->GetCount(), 1) << c.Name;
    EXPECT_EQ(Raster(Image.GetImages()->FrameAt(0)), Bytes({1, 0})) << c.Name;
  }
}

}  // namespace
