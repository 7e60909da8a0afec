#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

#include "gif/gif_extensions.h"
#include "gif/gif_file.h"
#include "gif/gif_messages.h"
#include "gif/tests/gif_codec_support.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/memstatus.h"
#include "testing/giflib/giflib_reference.h"
#include "testing/memory_limit.h"
#include "testing/temp_folder.h"

using namespace gif;
using namespace giftest;

namespace {

// A 2 x 1 frame holding pixels 1, 0 (codes of 3 bits).
Bytes_t SmallFrame(int Left = 0) {
  return Cat({Descriptor(Left, 0, 2, 1), ImageData(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}})});
}

TEST(GIFReader, Signatures) {
  struct Case {
    Bytes_t Prefix;
    std::string Signature;
    std::string Error;
  };
  const Case Cases[] = {
      {{}, "GIF89a", ""},
      {{}, "GIF87a", ""},
      {{1, 2, 3, 4}, "GIF89a", ""},
      {{1, 2, 3}, "GIF89a", sBadSignature},
      {{1, 2, 3, 4, 5}, "GIF89a", sBadSignature},
      {{}, "gif89a", ""},
      {{}, "GiFxyz", ""},
      {{}, "JIF89a", sBadSignature},
  };
  for (const Case& c : Cases) {
    TGIFImage Image;
    const Bytes_t File = Cat({c.Prefix, Screen(4, 1, 0x81, c.Signature), SmallFrame(), {0x3B}});
    EXPECT_EQ(Load(Image, File), c.Error) << c.Signature << " after " << c.Prefix.size();
    EXPECT_EQ(Image.GetImages()->GetCount(), c.Error.empty() ? 1 : 0);
  }
  TGIFImage Image;
  EXPECT_EQ(Load(Image, Append(Bytes({}), "GIF8")), sOutOfData);
}

TEST(GIFReader, BlockLoopAndTrailer) {
  struct Case {
    const char* Name;
    Bytes_t Blocks;
    Integer Frames;
    std::vector<std::string> Warnings;
  };
  const Case Cases[] = {
      {"zero bytes between frames", Cat({SmallFrame(), {0, 0, 0}, SmallFrame(2), {0x3B}}), 2, {}},
      {"no trailer", Cat({SmallFrame(), SmallFrame(2)}), 2, {}},
      {"an unknown block ends the file",
       Cat({SmallFrame(), {'X'}, SmallFrame(2), {0x3B}}),
       1,
       {sUnknownBlockType, sBadTrailer}},
      {"a frame of zero size takes the screen's",
       Cat({Descriptor(0, 0, 0, 1), ImageData(2, {{4, 3}, {1, 3}, {5, 3}}), {0x3B}}),
       1,
       {sScreenSizeExceeded}},
  };
  for (const Case& c : Cases) {
    TGIFImage Image;
    TWarnings Warnings;
    Warnings.Attach(Image);
    ASSERT_EQ(Load(Image, Cat({Screen(4, 3, 0x81), c.Blocks})), "") << c.Name;
    EXPECT_EQ(Image.GetImages()->GetCount(), c.Frames) << c.Name;
    EXPECT_EQ(Warnings.Messages, c.Warnings) << c.Name;
  }
  TGIFImage Image;
  TWarnings Warnings;
  Warnings.Attach(Image);
  ASSERT_EQ(Load(Image, Cat({Screen(4, 3, 0x81), SmallFrame(), {'X'}})), "");
  ASSERT_EQ(Warnings.Senders.size(), 2u);
  EXPECT_EQ(Warnings.Senders[0], Image.GetImages());
  ASSERT_EQ(Load(Image, Cat({Screen(4, 3, 0x81),
                             Descriptor(0, 0, 0, 0),
                             ImageData(2, {{4, 3}, {1, 3}, {5, 3}}),
                             {0x3B}})),
            "");
  TGIFSubImage* Frame = Image.GetImages()->FrameAt(0);
  EXPECT_EQ(Frame->GetWidth(), 4);
  EXPECT_EQ(Frame->GetHeight(), 3);

  // With no screen width to lend, an interlaced frame of width 0 stays
  // empty; its data is passed over and the next frame reads whole.
  Warnings.Messages.clear();
  ASSERT_EQ(Load(Image, Cat({Screen(0, 4, 0x81),
                             Descriptor(0, 0, 0, 4, 0x40),
                             ImageData(2, {{4, 3}, {1, 3}, {5, 3}}),
                             SmallFrame(),
                             {0x3B}})),
            "");
  ASSERT_EQ(Image.GetImages()->GetCount(), 2);
  EXPECT_TRUE(Image.GetImages()->FrameAt(0)->IsEmpty());
  EXPECT_EQ(Image.GetImages()->FrameAt(1)->GetData()[0], 1);
  EXPECT_EQ(Warnings.Messages, std::vector<std::string>{sScreenSizeExceeded});
}

// Where a file ends, in its blocks or in a frame's image data, the reader
// tells what it kept: a frame its data gave no pixel is not kept, nor the
// extensions before an image the file lost; each kept frame tells how many
// of its pixels came from its data (a code's bits too few for a code are
// none, a code whole in the bytes read is one), and the document whether
// it read the trailer. Damage is warned once a frame.
TEST(GIFReader, AFileCutShortKeepsWhatItsDataHold) {
  // Eight pixels of a 8 x 1 frame in codes of 3 bits, then of 4 from the
  // fifth code on; codes end at bits 3, 6, 9, 12, 16, 20, 24, 28, 32.
  const std::vector<TCode> Codes{{4, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 4},
                                 {1, 4}, {1, 4}, {1, 4}, {1, 4}, {5, 4}};
  const Bytes_t Head = Cat({Screen(8, 1, 0x81), Descriptor(0, 0, 8, 1)});
  const Bytes_t Data = ImageData(2, Codes);
  const Bytes_t Bytewise = ImageData(2, Codes, true, 1);
  auto Cut = [](const Bytes_t& Bytes, size_t Size) {
    return Bytes_t(Bytes.begin(), Bytes.begin() + Size);
  };
  struct TCase {
    const char* Name;
    Bytes_t File;
    Integer Frames;
    int64_t LastRead;  // of the last frame kept
    bool TrailerRead;
    std::vector<std::string> Warnings;
  };
  const TCase Cases[] = {
      {"whole", Cat({Head, Data, {0x3B}}), 1, 8, true, {}},
      {"ending after its data", Cat({Head, Data}), 1, 8, false, {}},
      {"cut after the descriptor", Head, 0, 0, false, {sOutOfData}},
      {"cut after the minimum code size", Cat({Head, {2}}), 0, 0, false, {sOutOfData}},
      {"cut after the first sub-block's length", Cat({Head, {2, 1}}), 0, 0, false, {sOutOfData}},
      {"cut between sub-blocks, a code ending with the first two",
       Cat({Head, Cut(Bytewise, 5)}),
       1,
       4,
       false,
       {sOutOfData}},
      {"cut in a sub-block, a code ending with its third byte",
       Cat({Head, Cut(Data, 5)}),
       1,
       6,
       false,
       {sOutOfData}},
      {"data ending with a code's bits too few for a code",
       Cat({Head, ImageData(2, {{4, 3}, {1, 3}}), {0x3B}}),
       1,
       1,
       true,
       {sDecoderUnderrun}},
      {"the end code before the last pixel",
       Cat({Head, ImageData(2, {{4, 3}, {1, 3}, {1, 3}, {5, 3}}), {0x3B}}),
       1,
       2,
       true,
       {}},
      // The delay's low byte is the trailer's.
      {"cut in the next frame's graphic control",
       Cat({Head, Data, Cut(GraphicControl(0, 0x3B, 0), 5)}),
       1,
       8,
       false,
       {sOutOfData}},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage Image;
    TWarnings Warnings;
    Warnings.Attach(Image);
    EXPECT_EQ(Load(Image, c.File), "");
    EXPECT_EQ(Image.GetImages()->GetCount(), c.Frames);
    EXPECT_EQ(Image.GetTrailerRead(), c.TrailerRead);
    EXPECT_EQ(Warnings.Messages, c.Warnings);
    if (c.Frames == 0 || Image.GetImages()->GetCount() == 0) continue;
    TGIFSubImage* Frame = Image.GetImages()->FrameAt(0);
    EXPECT_EQ(Frame->GetPixelsRead(), c.LastRead);
    EXPECT_EQ(Frame->GetReadInPart(), c.LastRead < 8);
    const Bytes_t Pixels = Raster(Frame);
    for (size_t i = 0; i < Pixels.size(); ++i)
      EXPECT_EQ(Pixels[i], int64_t(i) < c.LastRead ? 1 : 0) << i;
  }
}

// 4 x 4 without any colour map, rows of indexes 0, 3, 2, 1 (a zero byte
// stands before the frame).
const Bytes_t kNoMap = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00,
                        0x02, 0x0a, 0xc4, 0xa8, 0x10, 0xa3, 0x42, 0x8c, 0x0a, 0x31, 0x2a, 0x05,
                        0x00, 0x3b};

// A colour map that names fewer colours than the frame's pixels use is
// padded with black, as readers show those pixels: the frame keeps its
// indexes, the file saves with the table it held (the padding is the
// readers' own, so it is not written), and one warning tells of it however
// many frames have it. Pixels of the transparent index beyond the map show
// no colour and warn nothing. A file without any map is given one (a grey
// ramp, below), with the warning that it has none.
TEST(GIFReader, AMapShorterThanItsPixelsIsPaddedWithBlackAndSaves) {
  // 4 x 4 under a 2-entry global map, rows of indexes 0, 1, 2, 3.
  const Bytes_t Short = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x04, 0x00, 0x80,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x2c, 0x00, 0x00,
                         0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00, 0x02, 0x0a, 0x44, 0xa8,
                         0x11, 0xa1, 0x46, 0x84, 0x1a, 0x11, 0x6a, 0x05, 0x00, 0x3b};
  // Pixels 1, 3 (codes of 3 bits), after a graphic control extension.
  auto Frame = [](int LocalPacked, int Transparent) {
    return Cat({Transparent >= 0 ? GraphicControl(1, 0, Transparent) : Bytes_t{},
                Descriptor(0, 0, 2, 1, LocalPacked),
                LocalPacked != 0 ? Bytes_t{9, 9, 9, 8, 8, 8} : Bytes_t{},
                ImageData(2, {{4, 3}, {1, 3}, {3, 3}, {5, 3}})});
  };
  struct TCase {
    const char* Name;
    Bytes_t File;
    bool Local;        // the frame's own map is the short one
    Integer MapCount;  // after the load
    std::vector<std::string> Warnings;
    bool Padded = true;
  };
  const TCase Cases[] = {
      {"a global map of 2, indexes to 3", Short, false, 4, {sInvalidColor}},
      {"two frames beyond a global map of 2",
       Cat({Screen(2, 1, 0x80), Frame(0, -1), Frame(0, -1), {0x3B}}),
       false,
       4,
       {sInvalidColor}},
      {"a local map of 2, indexes to 3",
       Cat({Screen(2, 1, 0x81), Frame(0x80, -1), {0x3B}}),
       true,
       4,
       {sInvalidColor}},
      {"only the transparent index beyond the map",
       Cat({Screen(2, 1, 0x80), Frame(0, 3), {0x3B}}),
       false,
       4,
       {}},
      {"a map that covers its pixels",
       Cat({Screen(2, 1, 0x81), Frame(0, -1), {0x3B}}),
       false,
       4,
       {},
       false},
      {"no map at all", kNoMap, false, 4, {sNoColorTable}, false},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage Image;
    TWarnings Warnings;
    Warnings.Attach(Image);
    ASSERT_EQ(Load(Image, c.File), "");
    EXPECT_EQ(Warnings.Messages, c.Warnings);
    TGIFSubImage* First = Image.GetImages()->FrameAt(0);
    TGIFColorMap* Map = c.Local ? static_cast<TGIFColorMap*>(First->GetColorMap())
                                : Image.GetGlobalColorMap();
    ASSERT_EQ(Map->GetCount(), c.MapCount);
    const Byte Highest =
        *std::max_element(First->GetData(), First->GetData() + First->GetDataSize());
    EXPECT_EQ(Highest, 3);
    // Shown black, as the padding says.
    std::array<uint32_t, 256> Colors{};
    First->RenderColors(Colors);
    EXPECT_EQ(Colors[3] == 0, c.Padded);
    // Saved, the indexes and the table as read stay, and giflib reads the
    // same.
    Bytes_t Saved;
    ASSERT_EQ(GIFError([&] { Saved = Save(Image); }), "");
    const ztest::TRefImage Theirs = ztest::GiflibDecode(Saved);
    ASSERT_EQ(Theirs.Frames.size(), size_t(Image.GetImages()->GetCount()));
    EXPECT_EQ(Theirs.Frames[0].Pixels, Raster(First));
    const std::vector<ztest::TRefColor>& Table = Theirs.ColorsOf(Theirs.Frames[0]);
    ASSERT_EQ(Table.size(), c.Padded ? 2u : 4u);
    if (!c.Padded) {
      EXPECT_NE(Table[3], ztest::TRefColor{});
    }
  }
}

// Without any colour map in the file, the reader supplies the colours: a
// grey ramp from black to white over the indexes the frames use, in the
// global map, grown when a later frame uses more; one warning says the
// file has none. Every frame then renders, and the document saves and
// reads back with its indexes and those colours.
TEST(GIFReader, AFileWithoutAnyMapGetsAGreyRamp) {
  // Pixels 1, 0; and one pixel of index 5.
  const Bytes_t Two = Cat({Descriptor(0, 0, 2, 1), ImageData(2, {{4, 3}, {1, 3}, {0, 3}, {5, 3}})});
  const Bytes_t Five = Cat({Descriptor(0, 0, 1, 1), ImageData(3, {{8, 4}, {5, 4}, {9, 4}})});
  struct TCase {
    const char* Name;
    Bytes_t File;
    std::vector<uint32_t> Ramp;
  };
  const TCase Cases[] = {
      {"indexes 0 to 3", kNoMap, {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}},
      {"indexes 0 and 1: black and white", Cat({Screen(2, 1), Two, {0x3B}}), {0x000000, 0xFFFFFF}},
      {"a later frame with index 5",
       Cat({Screen(2, 1), Two, Five, {0x3B}}),
       {0x000000, 0x242424, 0x494949, 0x6D6D6D, 0x929292, 0xB6B6B6, 0xDBDBDB, 0xFFFFFF}},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage Image;
    TWarnings Warnings;
    Warnings.Attach(Image);
    ASSERT_EQ(Load(Image, c.File), "");
    EXPECT_EQ(Warnings.Messages, std::vector<std::string>{sNoColorTable});
    TGIFColorMap* Map = Image.GetGlobalColorMap();
    ASSERT_EQ(Map->GetCount(), Integer(c.Ramp.size()));
    for (Integer i = 0; i < Image.GetImages()->GetCount(); ++i) {
      TGIFSubImage* Frame = Image.GetImages()->FrameAt(i);
      EXPECT_NE(Frame->GetBitmap(), nullptr);
      std::array<uint32_t, 256> Colors{};
      Frame->RenderColors(Colors);
      EXPECT_EQ(std::vector<uint32_t>(Colors.begin(), Colors.begin() + Map->GetCount()), c.Ramp);
    }
    Bytes_t Saved;
    ASSERT_EQ(GIFError([&] { Saved = Save(Image); }), "");
    const ztest::TRefImage Theirs = ztest::GiflibDecode(Saved);
    ASSERT_EQ(Theirs.Frames.size(), size_t(Image.GetImages()->GetCount()));
    for (size_t f = 0; f < Theirs.Frames.size(); ++f) {
      EXPECT_EQ(Theirs.Frames[f].Pixels, Raster(Image.GetImages()->FrameAt(Integer(f))));
      const auto Colors = Theirs.ColorsOf(Theirs.Frames[f]);
      ASSERT_GE(Colors.size(), c.Ramp.size());
      EXPECT_EQ(Colors[c.Ramp.size() - 1], (ztest::TRefColor{255, 255, 255}));
    }
  }
  // A document made without any map is written so, its frames coded as
  // wide as their indexes need.
  TGIFImage Made;
  TGIFSubImage* Frame = new TGIFSubImage(&Made);
  Made.AddFrame(Frame);
  Frame->SetPlacementAll(0, 0, 2, 1);
  Frame->PixelAt(0, 0) = 3;
  Frame->PixelAt(1, 0) = 1;
  Bytes_t Saved;
  ASSERT_EQ(GIFError([&] { Saved = Save(Made); }), "");
  TGIFImage Read;
  Read.OnWarning = [](TObject*, Integer, const std::string&) {};
  ASSERT_EQ(Load(Read, Saved), "");
  EXPECT_EQ(Raster(Read.GetImages()->FrameAt(0)), Bytes({3, 1}));
}

TEST(GIFReader, AFailedLoadRestoresThePositionAndKeepsEarlierFrames) {
  struct Case {
    const char* Name;
    Bytes_t File;
    std::string Error;
    Integer Frames;
  };
  const Bytes_t Head = Screen(4, 3, 0x81);
  const Bytes_t HeadAndFrame = Cat({Head, SmallFrame()});
  const Case Cases[] = {
      {"short global table", Bytes_t(Head.begin(), Head.end() - 4), sOutOfData, 0},
      {"short screen descriptor", Bytes_t(Head.begin(), Head.begin() + 10), sOutOfData, 0},
      {"short frame descriptor", Cat({HeadAndFrame, Bytes({0x2C, 0, 0, 0})}), sOutOfData, 1},
      {"short local table", Cat({HeadAndFrame, Descriptor(0, 0, 1, 1, 0x82), Bytes({1, 2, 3})}),
       sOutOfData, 1},
      {"unregistered extension label", Cat({HeadAndFrame, Bytes({0x21, 0x77, 0}), SmallFrame()}),
       sUnknownExtension, 1},
      {"a frame too large to hold", Cat({HeadAndFrame, Descriptor(0, 0, 65535, 65535), {2}}),
       sImageTooLarge, 1},
  };
  for (const Case& c : Cases) {
    TGIFImage Image;
    std::vector<std::pair<TProgressStage, int>> Progress;
    Image.OnProgress = [&](TObject*, TProgressStage Stage, Byte Percent, bool, const TRect&,
                           const std::string& Message) {
      EXPECT_EQ(Message, sLoading);
      Progress.push_back({Stage, Percent});
    };
    TMemoryStream Stream;
    Fill(Stream, Cat({Bytes({7, 7, 7}), c.File}));
    Stream.SetPosition(3);
    EXPECT_EQ(GIFError([&] { Image.LoadFromStream(&Stream); }), c.Error) << c.Name;
    EXPECT_EQ(Stream.GetPosition(), 3) << c.Name;
    EXPECT_EQ(Image.GetImages()->GetCount(), c.Frames) << c.Name;
    ASSERT_GE(Progress.size(), 2u);
    EXPECT_EQ(Progress.front(), std::make_pair(psStarting, 0)) << c.Name;
    EXPECT_EQ(Progress.back(), std::make_pair(psEnding, 0)) << c.Name;
  }
}

// ---- Writer ----

void AddColors(TGIFColorMap* Map, int Count) {
  for (int i = 0; i < Count; ++i) Map->AddColor(RGB(i + 1, i + 2, i + 3));
}

// A frame costs no more than its own data can describe. Eight frames declaring
// 40000 x 40000 pixels over a clear and an end code each are refused before
// anything is allocated for them (checked under a small address-space
// limit where the build allows one), the frame before them kept; a large
// frame whose data describe it loads.
TEST(GIFReader, FramesLargerThanTheirDataCanDescribeAreRefused) {
  Bytes_t File = Cat({Screen(40000, 40000, 0x81), SmallFrame()});
  for (int i = 0; i < 8; ++i)
    File = Cat({File, Descriptor(0, 0, 40000, 40000), ImageData(2, {{4, 3}, {5, 3}})});
  File = Cat({File, {0x3B}});
  auto Refused = [&] {
    TGIFImage Image;
    const std::string Error = Load(Image, File);
    if (Error != sImageTooLargeForData) return 1;
    return Image.GetImages()->GetCount() == 1 ? 0 : 2;
  };
  if (ztest::AddressSpaceLimitWorks())
    EXPECT_EQ(ztest::RunWithAddressSpaceLimit(32 << 20, Refused), 0)
        << "1: not refused for its data, 2: earlier frame lost";
  else
    EXPECT_EQ(Refused(), 0);

  // Bombs of little data: the small-frame allowance serves the document
  // once, and a trailing comment describes no pixels. Each is refused
  // within a fraction of what it declares.
  Bytes_t Comment = {0x21, 0xFE};
  for (int i = 0; i < 1600; ++i) {
    Comment.push_back(255);
    Comment.insert(Comment.end(), 255, 'x');
  }
  Comment.push_back(0);
  struct Case {
    const char* Name;
    int Side, Count;
    bool Commented;
    int Kept;  // frames loaded before the refusal, the small one included
  };
  for (const Case& c : {Case{"300 frames at the allowance", 4096, 300, false, 2},
                        Case{"two huge frames, a long comment", 40000, 2, true, 1},
                        Case{"300 frames of 1 M pixels", 1000, 300, false, -1}}) {
    Bytes_t Bomb = Cat({Screen(c.Side, c.Side, 0x81), SmallFrame()});
    for (int i = 0; i < c.Count; ++i)
      Bomb = Cat({Bomb, Descriptor(0, 0, c.Side, c.Side), ImageData(2, {{4, 3}, {5, 3}})});
    if (c.Commented) Bomb = Cat({Bomb, Comment});
    Bomb = Cat({Bomb, {0x3B}});
    auto Bounded = [&] {
      TGIFImage Image;
      if (Load(Image, Bomb) != sImageTooLargeForData) return 1;
      const int Kept = Image.GetImages()->GetCount();
      // Small frames are bounded by the file's bytes as a whole.
      const int64_t Pixels = int64_t{Kept - 1} * c.Side * c.Side;
      if (c.Kept >= 0 ? Kept != c.Kept : Pixels > (int64_t{100} << 20)) return 2;
      return 0;
    };
    if (ztest::AddressSpaceLimitWorks())
      EXPECT_EQ(ztest::RunWithAddressSpaceLimit(uint64_t{200} << 20, Bounded), 0) << c.Name;
    else
      EXPECT_EQ(Bounded(), 0) << c.Name;
  }

  const int Side = 6000;  // 36 M pixels, past the small-frame allowance
  const Bytes_t Data = Encoded(Bytes_t(size_t(Side) * Side, 1), Side, Side, 2);
  TGIFImage Image;
  ASSERT_EQ(Load(Image, Cat({Screen(Side, Side, 0x81), Descriptor(0, 0, Side, Side), Data, {0x3B}})),
            "");
  ASSERT_EQ(Image.GetImages()->GetCount(), 1);
  const TGIFSubImage* Frame = Image.GetImages()->FrameAt(0);
  EXPECT_EQ(Frame->GetData()[0], 1);
  EXPECT_EQ(Frame->GetData()[size_t(Side) * Side - 1], 1);
}

// The frames of a document take no more than the memory the runtime
// reports available (less a reserve) nor the cap: past either, loading
// stops with EOutOfMemory and the frames read so far stay.
TEST(GIFReader, ADocumentNeverTakesMoreThanTheMemoryThereIs) {
  struct TLimits {
    ~TLimits() {
      SetReportedAvailableMemory(0);
      SetDecodeMemoryCap(uint64_t{4} << 30);
    }
  } Restore;
  const int Side = 1000;  // 1 MB a frame
  const Bytes_t Frame =
      Cat({Descriptor(0, 0, Side, Side), Encoded(Bytes_t(size_t(Side) * Side, 1), Side, Side, 2)});
  const Bytes_t File = Cat({Screen(Side, Side, 0x81), Frame, Frame, Frame, {0x3B}});
  for (const bool ByCap : {false, true}) {
    SCOPED_TRACE(ByCap ? "cap" : "available memory");
    if (ByCap)
      SetDecodeMemoryCap(uint64_t{3} << 19);  // 1.5 MB
    else
      SetReportedAvailableMemory(uint64_t{2} << 20);  // 2 MB, of which 1.5 MB may be taken
    TGIFImage Image;
    TMemoryStream Stream;
    Fill(Stream, File);
    EXPECT_THROW(Image.LoadFromStream(&Stream), EOutOfMemory);
    EXPECT_EQ(Image.GetImages()->GetCount(), 1);
    SetReportedAvailableMemory(0);
    SetDecodeMemoryCap(uint64_t{4} << 30);
    EXPECT_EQ(Load(Image, File), "");
    EXPECT_EQ(Image.GetImages()->GetCount(), 3);
  }
}

// Memory running out under a frame within the bounds raises EOutOfMemory,
// the frame before it kept.
TEST(GIFReader, RunningOutOfMemoryRaisesOutOfMemory) {
  if (!ztest::AddressSpaceLimitWorks()) GTEST_SKIP() << "sanitizer allocators ignore the limit";
  const Bytes_t File = Cat({Screen(4000, 4000, 0x81), SmallFrame(), Descriptor(0, 0, 4000, 4000),
                            ImageData(2, {{4, 3}, {5, 3}}), {0x3B}});
  const int Status = ztest::RunWithAddressSpaceLimit(8 << 20, [&] {
    TGIFImage Image;
    TMemoryStream Stream;
    Fill(Stream, File);
    try {
      Image.LoadFromStream(&Stream);
    } catch (const EOutOfMemory&) {
      return Image.GetImages()->GetCount() == 1 ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(Status, 0) << "1: loaded, 2: earlier frame lost, 123: another exception";
}

// Comments of no text one after another are kept as one: a file of a
// million of them before its frame, three bytes each, loads in a few
// times its size.
TEST(GIFReader, EmptyCommentsInARowTakeNoMemory) {
  if (!ztest::AddressSpaceLimitWorks()) GTEST_SKIP() << "sanitizer allocators ignore the limit";
  Bytes_t File = Screen(4, 1, 0x81);
  for (int i = 0; i < 1000000; ++i) File.insert(File.end(), {0x21, 0xFE, 0});
  File = Cat({File, SmallFrame(), {0x21, 0xFE, 0, 0x3B}});
  const int Status = ztest::RunWithAddressSpaceLimit(File.size() * 5, [&] {
    TGIFImage Image;
    TMemoryStream Stream;
    Fill(Stream, File);
    try {
      Image.LoadFromStream(&Stream);
    } catch (const std::exception&) {
      return 2;
    }
    const bool Read = Image.GetImages()->GetCount() >= 1 &&
                      !Image.GetImages()->FrameAt(0)->IsEmpty() &&
                      Image.GetImages()->FrameAt(0)->GetExtensions()->GetCount() == 1;
    return Read ? 0 : 1;
  });
  EXPECT_EQ(Status, 0) << "1: read otherwise, 2: ran out of memory";
}

TEST(GIFWriter, PackedBytesFollowTheMaps) {
  TGIFImage Image;
  AddColors(Image.GetGlobalColorMap(), 3);
  TGIFSubImage* Local = AddFrame(Image, 2, 2);
  AddColors(Local->GetColorMap(), 256);
  Local->SetInterlaced(true);
  TGIFSubImage* Global = AddFrame(Image, 2, 2);
  // The reserved bits and the interlace bit stay; the table bits go.
  Global->ImageDescriptor().PackedFields = 0x80 | 0x40 | 0x20 | 0x18 | 0x05;

  const Bytes_t File = Save(Image);
  ASSERT_GT(File.size(), 13u + 12u + 10u + 768u);
  EXPECT_EQ(std::string(File.begin(), File.begin() + 6), "GIF87a");
  EXPECT_EQ(File[10], 0x80 | 0x70 | 0x01);
  const Bytes_t Table(File.begin() + 13, File.begin() + 25);
  EXPECT_EQ(Table, Bytes({1, 2, 3, 2, 3, 4, 3, 4, 5, 0, 0, 0}));
  const Byte* Frame = File.data() + 25;
  EXPECT_EQ(Frame[0], 0x2C);
  EXPECT_EQ(Frame[9], 0x80 | 0x40 | 0x07);
  EXPECT_EQ(Frame[10], 1);        // the first local entry's red
  EXPECT_EQ(Frame[10 + 768], 8);  // the minimum code size after 256 entries

  TGIFImage Copy;
  ASSERT_EQ(Load(Copy, File), "");
  ASSERT_EQ(Copy.GetImages()->GetCount(), 2);
  EXPECT_EQ(Copy.GetGlobalColorMap()->GetCount(), 4);
  EXPECT_EQ(Copy.GetImages()->FrameAt(0)->GetColorMap()->GetCount(), 256);
  EXPECT_TRUE(Copy.GetImages()->FrameAt(0)->GetInterlaced());
  EXPECT_EQ(Copy.GetImages()->FrameAt(1)->ImageDescriptor().PackedFields, 0x40 | 0x18);
}

TEST(GIFWriter, VersionFollowsFramesAndHeader) {
  struct Case {
    const char* Name;
    std::function<void(TGIFImage&, TGIFSubImage*)> Setup;
    std::string Version;
  };
  const Case Cases[] = {
      {"plain", [](TGIFImage&, TGIFSubImage*) {}, "87a"},
      {"a graphic control extension",
       [](TGIFImage&, TGIFSubImage* F) {
         F->GetExtensions()->Add(new TGIFGraphicControlExtension(F));
       },
       "89a"},
      {"a sorted local map", [](TGIFImage&, TGIFSubImage* F) { F->GetColorMap()->SetSorted(true); },
       "89a"},
      {"a sorted global map",
       [](TGIFImage& I, TGIFSubImage*) { I.GetGlobalColorMap()->SetSorted(true); }, "89a"},
      {"an aspect ratio", [](TGIFImage& I, TGIFSubImage*) { I.GetHeader()->SetAspectRatio(49); },
       "89a"},
  };
  for (const Case& c : Cases) {
    TGIFImage Image;
    AddColors(Image.GetGlobalColorMap(), 2);
    TGIFSubImage* Frame = AddFrame(Image, 1, 1);
    AddColors(Frame->GetColorMap(), 2);
    c.Setup(Image, Frame);
    const Bytes_t File = Save(Image);
    EXPECT_EQ(std::string(File.begin() + 3, File.begin() + 6), c.Version) << c.Name;
  }
  TGIFImage Empty;
  TMemoryStream Stream;
  EXPECT_EQ(GIFError([&] { Empty.SaveToStream(&Stream); }), sUnsupportedVersion);
}

// An animation of three frames at different places with a loop
// extension, graphic control extensions, a local and an interlaced frame,
// and a comment after the last image.
void BuildAnimation(TGIFImage& Image) {
  AddColors(Image.GetGlobalColorMap(), 6);
  Image.SetWidth(30);
  Image.SetHeight(20);
  const TFramePlan Frames[] = {{0, 0, 30, 20, 0, false, 10, dpKeep, -1, ptRuns},
                               {3, 4, 17, 9, 0, true, 25, dpBackground, 2, ptRuns},
                               {10, 1, 20, 19, 64, false, 500, dpPrevious, 40, ptRuns}};
  unsigned Seed = 1;
  for (const TFramePlan& f : Frames) AddPlannedFrame(Image, f, Seed++);
  AddLoop(Image.GetImages()->FrameAt(0), 5);
  auto* Tail = new TGIFSubImage(&Image);
  Image.AddFrame(Tail);
  auto* Comment = new TGIFCommentExtension(Tail);
  Comment->GetText()->Add("made here");
  Tail->GetExtensions()->Add(Comment);
}

TEST(GIFWriter, AnAnimationRoundTripsByteForByte) {
  for (TEncoderKind Kind : {ekLZW, ekRLE}) {
    TGIFImage Original;
    BuildAnimation(Original);
    Original.SetEncoderKind(Kind);
    const Bytes_t File = Save(Original);
    EXPECT_EQ(std::string(File.begin(), File.begin() + 6), "GIF89a");
    // The comment stands right before the trailer.
    const Bytes_t End = Append(Bytes({0x21, 0xFE, 9}), "made here");
    ASSERT_GT(File.size(), End.size() + 2);
    EXPECT_TRUE(std::equal(End.begin(), End.end(), File.end() - End.size() - 2)) << Kind;

    TGIFImage Copy;
    TWarnings Warnings;
    Warnings.Attach(Copy);
    ASSERT_EQ(Load(Copy, File), "") << Kind;
    EXPECT_TRUE(Warnings.Messages.empty()) << Kind;
    Copy.SetEncoderKind(Kind);
    EXPECT_TRUE(Save(Copy) == File) << Kind;

    ASSERT_EQ(Copy.GetImages()->GetCount(), 4);
    EXPECT_EQ(Copy.GetWidth(), 30);
    EXPECT_EQ(Copy.GetHeight(), 20);
    for (Integer i = 0; i < 3; ++i) {
      TGIFSubImage* A = Original.GetImages()->FrameAt(i);
      TGIFSubImage* B = Copy.GetImages()->FrameAt(i);
      EXPECT_EQ(B->PlacementRect(), A->PlacementRect()) << i;
      EXPECT_EQ(B->GetInterlaced(), A->GetInterlaced()) << i;
      EXPECT_EQ(B->GetColorMap()->GetCount(), A->GetColorMap()->GetCount()) << i;
      EXPECT_TRUE(Raster(B) == Raster(A)) << i;
      EXPECT_EQ(B->GetTransparent(), A->GetTransparent()) << i;
      TGIFGraphicControlExtension* GA = A->GetGraphicControlExtension();
      TGIFGraphicControlExtension* GB = B->GetGraphicControlExtension();
      ASSERT_NE(GB, nullptr);
      EXPECT_EQ(GB->GetDelayTime(), GA->GetDelayTime()) << i;
      EXPECT_EQ(GB->GetDisposalMethod(), GA->GetDisposalMethod()) << i;
      EXPECT_EQ(GB->GetTransparentColorIndex(), GA->GetTransparentColorIndex()) << i;
    }
    auto* Loop = dynamic_cast<TGIFAppExtNSLoop*>(
        Copy.GetImages()->FrameAt(0)->GetExtensions()->ExtensionAt(0));
    ASSERT_NE(Loop, nullptr);
    EXPECT_EQ(Loop->GetLoopCount(), 5);
    TGIFSubImage* Tail = Copy.GetImages()->FrameAt(3);
    EXPECT_TRUE(Tail->IsEmpty());
    ASSERT_EQ(Tail->GetExtensions()->GetCount(), 1);
  }
}

TEST(GIFWriter, ProgressReportsEachFrame) {
  TGIFImage Image;
  BuildAnimation(Image);
  std::vector<std::tuple<TProgressStage, int, std::string>> Events;
  auto Record = [&](TObject*, TProgressStage Stage, Byte Percent, bool, const TRect&,
                    const std::string& Message) { Events.emplace_back(Stage, Percent, Message); };
  Image.OnProgress = Record;
  const Bytes_t File = Save(Image);
  const std::vector<std::tuple<TProgressStage, int, std::string>> Saving = {
      {psStarting, 0, sSaving}, {psRunning, 25, sSaving},  {psRunning, 50, sSaving},
      {psRunning, 75, sSaving}, {psRunning, 100, sSaving}, {psEnding, 100, sSaving}};
  EXPECT_EQ(Events, Saving);

  Events.clear();
  TGIFImage Copy;
  Copy.OnProgress = Record;
  ASSERT_EQ(Load(Copy, File), "");
  ASSERT_EQ(Events.size(), 6u);
  EXPECT_EQ(Events.front(), std::make_tuple(psStarting, 0, std::string(sLoading)));
  EXPECT_EQ(Events.back(), std::make_tuple(psEnding, 100, std::string(sLoading)));
  int Last = 0;
  for (size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(std::get<0>(Events[i]), psRunning);
    EXPECT_GT(std::get<1>(Events[i]), Last);
    Last = std::get<1>(Events[i]);
  }
  EXPECT_LT(Last, 100);  // the trailer is still to come
}

TEST(GIFCopy, ACopySavesTheSameBytesTrailingExtensionsIncluded) {
  TGIFImage Original;
  BuildAnimation(Original);
  TGIFImage Copy;
  Copy.Assign(&Original);
  ASSERT_EQ(Copy.GetImages()->GetCount(), Original.GetImages()->GetCount());
  EXPECT_TRUE(Save(Copy) == Save(Original));
}

TEST(GIFCopy, AFrameOverhangingItsScreenIsCopiedAsItIs) {
  // A file may declare a screen smaller than its frames; reading takes it
  // as it is, and so does a copy.
  TGIFImage Original;
  TGIFSubImage* Frame = MakeFrame(Original, Rect(0, 0, 10, 10), {clRed, clBlue},
                                  std::vector<Byte>(100, 1));
  Original.GetHeader()->SetWidth(4);
  Original.GetHeader()->SetHeight(4);
  TWarnings Warnings;
  Warnings.Attach(Original);
  TGIFImage Copy;
  Copy.Assign(&Original);
  Original.OnWarning = nullptr;
  EXPECT_TRUE(Warnings.Messages.empty());
  EXPECT_EQ(Copy.GetWidth(), 4);
  EXPECT_EQ(Copy.GetHeight(), 4);
  TGIFSubImage* Copied = Copy.GetImages()->FrameAt(0);
  EXPECT_EQ(Copied->PlacementRect(), Frame->PlacementRect());
  EXPECT_EQ(Copied->GetDataSize(), 100);
  EXPECT_EQ(Copied->PixelAt(9, 9), 1);
}

TEST(GIFReader, RenderOnLoadRendersEachFrameAsItIsRead) {
  TGIFImage Original;
  BuildAnimation(Original);
  const Bytes_t File = Save(Original);
  for (bool Render : {false, true}) {
    const bool Before = GIFRenderOnLoad;
    GIFRenderOnLoad = Render;
    TGIFImage Copy;
    std::vector<bool> Redraws;
    Copy.OnProgress = [&](TObject*, TProgressStage Stage, Byte, bool Redraw, const TRect&,
                          const std::string& Message) {
      if (Stage == psRunning && Message == sLoading) Redraws.push_back(Redraw);
    };
    const std::string Error = Load(Copy, File);
    GIFRenderOnLoad = Before;
    ASSERT_EQ(Error, "");
    EXPECT_EQ(Redraws, std::vector<bool>(4, Render));
    for (Integer i = 0; i < 3; ++i) EXPECT_EQ(Copy.GetImages()->FrameAt(i)->GetRendered(), Render);
  }
}

using ztest::ReadFile;

TEST(GIFWriter, FilesAreReplacedOnlyByACompleteSave) {
  const ztest::TTempFolder Dir;
  const std::string Name = Dir / "a.gif";
  TGIFImage Image;
  BuildAnimation(Image);
  Image.SaveToFile(Name);
  const std::string Saved = ReadFile(Name);

  // A pixel outside its frame's table fails the second save.
  Image.GetImages()->FrameAt(2)->PixelAt(0, 0) = 64;
  EXPECT_EQ(GIFError([&] { Image.SaveToFile(Name); }), sInvalidColor);
  EXPECT_EQ(ReadFile(Name), Saved);

  TGIFImage Loaded;
  Loaded.LoadFromFile(Name);
  EXPECT_EQ(Loaded.GetImages()->GetCount(), 4);
}

}  // namespace
