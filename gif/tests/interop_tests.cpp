// Proof against peers. Files written by ImageMagick and by gifsicle read
// here to the frames ImageMagick and giflib report, and files written here
// read back by both to the same frames. The peers' files are made at test
// time in a temporary folder; without a tool its tests are skipped (giflib
// is linked into the tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "gif/gif_extensions.h"
#include "gif/gif_records.h"
#include "gif/tests/gif_codec_support.h"
#include "testing/giflib/giflib_reference.h"
#include "gif/tests/peer_files.h"

using namespace gif;
using namespace giftest;
using namespace ztest;

namespace {

// What ImageMagick reports of one frame.
struct TPeerFrame {
  int Width, Height, Left, Top, Delay;
  std::string Dispose;
};

std::vector<TPeerFrame> PeerFrames(const std::string& File) {
  const TRun R = RunProgram({"identify", "-format", "%w %h %X %Y %T %D\n", File});
  EXPECT_EQ(R.Status, 0) << File;
  std::vector<TPeerFrame> Frames;
  std::istringstream In(R.Output);
  TPeerFrame f;
  while (In >> f.Width >> f.Height >> f.Left >> f.Top >> f.Delay >> f.Dispose) Frames.push_back(f);
  return Frames;
}

// The plays ImageMagick reads from a loop count: the count is repeats
// after the first play, 0 playing forever.
int PlaysOfLoopCount(int LoopCount) { return LoopCount == 0 ? 0 : LoopCount + 1; }

// The plays ImageMagick reads, or -1 when it names none.
int PeerIterations(const std::string& File) {
  const TRun R = RunProgram({"identify", "-verbose", File + "[0]"});
  const size_t At = R.Output.find("Iterations:");
  if (At == std::string::npos) return -1;
  return std::stoi(R.Output.substr(At + 11));
}

const char* DisposeName(TDisposalMethod Method) {
  static const char* Names[] = {"Undefined", "None", "Background", "Previous"};
  return Method < 4 ? Names[Method] : "?";
}

// The frame's pixels through its colour map against ImageMagick's RGBA of
// the same frame (the frame alone, at its own size).
void ExpectSamePixels(TGIFImage& Image, Integer Index, const std::string& File) {
  TGIFSubImage* Frame = Image.GetImages()->FrameAt(Index);
  const TRun R =
      RunProgram({"convert", File + "[" + std::to_string(Index) + "]", "-depth", "8", "rgba:-"});
  ASSERT_EQ(R.Status, 0);
  const int64_t Count = Frame->GetDataSize();
  ASSERT_EQ(static_cast<int64_t>(R.Output.size()), Count * 4) << File << "[" << Index << "]";
  const TGIFColorMap* Map = Frame->EffectiveColorMap();
  TGIFGraphicControlExtension* GCE = Frame->GetGraphicControlExtension();
  const int Transparent =
      Frame->GetTransparent() && GCE != nullptr ? GCE->GetTransparentColorIndex() : -1;
  int64_t Mismatches = 0, First = -1;
  for (int64_t i = 0; i < Count; ++i) {
    const Byte Pixel = Frame->GetData()[i];
    const auto* Peer = reinterpret_cast<const Byte*>(R.Output.data()) + i * 4;
    bool Same;
    if (Pixel == Transparent) {
      Same = Peer[3] == 0;
    } else {
      ASSERT_LT(Pixel, Map->GetCount()) << File << "[" << Index << "] pixel " << i;
      const TGIFColor& c = Map->GetData()[Pixel];
      Same = Peer[3] == 255 && Peer[0] == c.Red && Peer[1] == c.Green && Peer[2] == c.Blue;
    }
    if (!Same && Mismatches++ == 0) First = i;
  }
  EXPECT_EQ(Mismatches, 0) << File << "[" << Index << "] first at " << First;
}

// Frames, placements, timing and pixels as ImageMagick reads them.
void ExpectPeerAgrees(TGIFImage& Image, const std::string& File) {
  const std::vector<TPeerFrame> Peer = PeerFrames(File);
  Integer Images = 0;
  for (Integer i = 0; i < Image.GetImages()->GetCount(); ++i)
    if (!Image.GetImages()->FrameAt(i)->IsEmpty()) ++Images;
  ASSERT_EQ(static_cast<Integer>(Peer.size()), Images) << File;
  for (Integer i = 0; i < Images; ++i) {
    TGIFSubImage* Frame = Image.GetImages()->FrameAt(i);
    ASSERT_FALSE(Frame->IsEmpty());
    EXPECT_EQ(Frame->GetWidth(), Peer[i].Width) << File << "[" << i << "]";
    EXPECT_EQ(Frame->GetHeight(), Peer[i].Height) << File << "[" << i << "]";
    EXPECT_EQ(Frame->GetLeft(), Peer[i].Left) << File << "[" << i << "]";
    EXPECT_EQ(Frame->GetTop(), Peer[i].Top) << File << "[" << i << "]";
    TGIFGraphicControlExtension* GCE = Frame->GetGraphicControlExtension();
    EXPECT_EQ(GCE != nullptr ? GCE->GetDelayTime() : 0, Peer[i].Delay) << File << "[" << i << "]";
    EXPECT_EQ(DisposeName(GCE != nullptr ? GCE->GetDisposalMethod() : dpNone), Peer[i].Dispose)
        << File << "[" << i << "]";
    ExpectSamePixels(Image, i, File);
  }
}

// The loop count of the first loop extension in frame order, or -1.
int LoopCountOf(TGIFImage& Image) {
  for (Integer f = 0; f < Image.GetImages()->GetCount(); ++f) {
    TGIFExtensionList* List = Image.GetImages()->FrameAt(f)->GetExtensions();
    for (Integer i = 0; i < List->GetCount(); ++i)
      if (auto* Loop = dynamic_cast<TGIFAppExtNSLoop*>(List->ExtensionAt(i)))
        return Loop->GetLoopCount();
  }
  return -1;
}

// A colour table as stored in the file against the map it came from (or
// went to): the file holds the map's entries padded with black to a power
// of two of at least 2, or nothing for an empty map.
void ExpectSameTable(const TGIFColorMap* Map, const std::vector<TRefColor>& Stored,
                     const std::string& What) {
  const Integer Count = Map->GetCount();
  const size_t Size = Count > 0 ? std::max<size_t>(2, std::bit_ceil(size_t(Count))) : 0;
  ASSERT_EQ(Stored.size(), Size) << What;
  for (size_t i = 0; i < Size; ++i) {
    const TRefColor Want =
        i < size_t(Count)
            ? TRefColor{Map->GetData()[i].Red, Map->GetData()[i].Green, Map->GetData()[i].Blue}
            : TRefColor{};
    EXPECT_TRUE(Stored[i] == Want) << What << " entry " << i;
  }
}

// The document against giflib's reading of the same file: screen, global
// table, loop count, and per frame its placement, interlace flag, local
// table, raster and graphic control. Frames that hold only trailing
// extensions are no frames to giflib.
void ExpectGiflibAgrees(TGIFImage& Image, const TRefImage& Ref, const std::string& What) {
  EXPECT_EQ(Image.GetWidth(), Ref.Width) << What;
  EXPECT_EQ(Image.GetHeight(), Ref.Height) << What;
  ExpectSameTable(Image.GetGlobalColorMap(), Ref.GlobalColors, What + " global table");
  EXPECT_EQ(LoopCountOf(Image), Ref.LoopCount) << What;
  std::vector<TGIFSubImage*> Frames;
  for (Integer i = 0; i < Image.GetImages()->GetCount(); ++i)
    if (!Image.GetImages()->FrameAt(i)->IsEmpty()) Frames.push_back(Image.GetImages()->FrameAt(i));
  ASSERT_EQ(Frames.size(), Ref.Frames.size()) << What;
  for (size_t i = 0; i < Frames.size(); ++i) {
    TGIFSubImage* Frame = Frames[i];
    const TRefFrame& R = Ref.Frames[i];
    const std::string At = What + "[" + std::to_string(i) + "]";
    EXPECT_EQ(Frame->GetLeft(), R.Left) << At;
    EXPECT_EQ(Frame->GetTop(), R.Top) << At;
    ASSERT_EQ(Frame->GetWidth(), R.Width) << At;
    ASSERT_EQ(Frame->GetHeight(), R.Height) << At;
    EXPECT_EQ(Frame->GetInterlaced(), R.Interlaced) << At;
    ExpectSameTable(Frame->GetColorMap(), R.LocalColors, At + " local table");
    ASSERT_EQ(size_t(Frame->GetDataSize()), R.Pixels.size()) << At;
    size_t Mismatches = 0, First = 0;
    for (size_t p = 0; p < R.Pixels.size(); ++p)
      if (Frame->GetData()[p] != R.Pixels[p] && Mismatches++ == 0) First = p;
    EXPECT_EQ(Mismatches, 0u) << At << " pixels, first at " << First;

    TGIFGraphicControlExtension* GCE = Frame->GetGraphicControlExtension();
    ASSERT_EQ(GCE != nullptr, R.HasControl) << At;
    if (GCE == nullptr) continue;
    EXPECT_EQ(GCE->GetDelayTime(), R.Delay) << At;
    EXPECT_EQ(int(GCE->GetDisposalMethod()), R.Disposal) << At;
    EXPECT_EQ(GCE->GetUserInput(), R.UserInput) << At;
    EXPECT_EQ(Frame->GetTransparent(), R.Transparent) << At;
    if (R.Transparent) {
      EXPECT_EQ(GCE->GetTransparentColorIndex(), R.TransparentIndex) << At;
    }
  }
}

// Reads a peer's file, which must give no warning.
void LoadClean(TGIFImage& Image, const std::string& File) {
  TWarnings Warnings;
  Warnings.Attach(Image);
  Image.LoadFromFile(File);
  EXPECT_TRUE(Warnings.Messages.empty()) << File << ": " << Warnings.Messages.front();
}

TEST_F(PeerFiles, FilesImageMagickWritesReadTheSame) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    int Loop;  // the loop count in the file; -1: none
  };
  const Case Cases[] = {
      {"gradient.gif", {"-size", "37x23", "gradient:red-blue", "-colors", "13"}, -1},
      {"checker.gif", {"-size", "33x17", "pattern:checkerboard"}, -1},
      {"colors4.gif", {"rose:", "-colors", "4"}, -1},
      {"colors128.gif", {"rose:", "-colors", "128"}, -1},
      {"rose.gif", {"rose:", "-colors", "256"}, -1},
      {"interlaced.gif", {"rose:", "-colors", "200", "-interlace", "GIF"}, -1},
      {"transparent.gif",
       {"-size", "20x20", "xc:none", "-fill", "blue", "-draw", "circle 10,10 10,4"},
       -1},
      {"animation.gif",
       {"-delay",
        "7",
        "-dispose",
        "Background",
        "-size",
        "40x30",
        "gradient:red-blue",
        "(",
        "-delay",
        "12",
        "-dispose",
        "Previous",
        "-size",
        "20x10",
        "gradient:green-yellow",
        "-repage",
        "+5+7",
        ")",
        "(",
        "-delay",
        "3",
        "-dispose",
        "None",
        "-size",
        "40x30",
        "xc:none",
        "-fill",
        "red",
        "-draw",
        "rectangle 5,5 14,14",
        ")",
        "-loop",
        "3"},
       2},
  };
  bool SawLocalMap = false, SawInterlace = false, SawTransparency = false;
  std::set<Integer> TableSizes;
  for (const Case& c : Cases) {
    Convert(c.Args, c.Name);
    TGIFImage Image;
    LoadClean(Image, Path(c.Name));
    ExpectPeerAgrees(Image, Path(c.Name));
    ExpectGiflibAgrees(Image, GiflibDecodeFile(Path(c.Name)), c.Name);
    EXPECT_EQ(LoopCountOf(Image), c.Loop) << c.Name;
    if (c.Loop >= 0) {
      EXPECT_EQ(PeerIterations(Path(c.Name)), PlaysOfLoopCount(c.Loop)) << c.Name;
    }
    TableSizes.insert(Image.GetGlobalColorMap()->GetCount());
    for (Integer i = 0; i < Image.GetImages()->GetCount(); ++i) {
      TGIFSubImage* Frame = Image.GetImages()->FrameAt(i);
      SawLocalMap |= Frame->GetColorMap()->GetCount() > 0;
      SawInterlace |= Frame->GetInterlaced();
      SawTransparency |= Frame->GetTransparent();
    }
  }
  // The files cover what they are meant to.
  EXPECT_TRUE(SawLocalMap);
  EXPECT_TRUE(SawInterlace);
  EXPECT_TRUE(SawTransparency);
  for (Integer Size : {2, 4, 8, 128, 256}) EXPECT_EQ(TableSizes.count(Size), 1u) << Size;
}

// gifsicle's rewrites of animations made by convert: optimised frames
// (cropped, with transparency and disposal), interlace, fewer colours, new
// loop counts, timing and disposal, and local tables where two inputs hold
// more colours than one table can.
TEST_F(PeerFiles, FilesGifsicleWritesReadTheSame) {
  if (!HaveProgram("gifsicle")) GTEST_SKIP() << "gifsicle is not installed";
  const std::vector<std::string> Moving = {"-delay",
                                           "10",
                                           "-size",
                                           "80x60",
                                           "gradient:navy-gold",
                                           "-colors",
                                           "64",
                                           "(",
                                           "-clone",
                                           "0",
                                           "-fill",
                                           "red",
                                           "-draw",
                                           "circle 20,30 20,22",
                                           ")",
                                           "(",
                                           "-clone",
                                           "0",
                                           "-fill",
                                           "red",
                                           "-draw",
                                           "circle 40,30 40,22",
                                           ")",
                                           "(",
                                           "-clone",
                                           "0",
                                           "-fill",
                                           "red",
                                           "-draw",
                                           "circle 60,30 60,22",
                                           ")",
                                           "(",
                                           "-clone",
                                           "0",
                                           "-fill",
                                           "lime",
                                           "-draw",
                                           "rectangle 30,10 50,20",
                                           ")",
                                           "-delete",
                                           "0",
                                           "-loop",
                                           "0"};
  Convert(Moving, "moving.gif");
  Convert({"-seed", "3", "-size", "64x48", "plasma:", "-colors", "200"}, "plasma1.gif");
  Convert({"-seed", "4", "-size", "64x48", "plasma:red-blue", "-colors", "230"}, "plasma2.gif");
  const std::string In = Path("moving.gif");
  const std::string Plasma1 = Path("plasma1.gif"), Plasma2 = Path("plasma2.gif");

  const std::vector<std::vector<std::string>> Cases = {
      {"-O2", In},
      {"-O3", In},
      {"--interlace", "-O2", In},
      {"--colors", "2", In},
      {"--colors", "7", "--interlace", In},
      {"--loopcount=7", In},
      {"--no-loopcount", In},
      {"--disposal=background", "--delay", "25", In},
      {"--disposal=previous", In},
      {"--transparent", "#ff0000", In},
      {"--crop", "10,5+50x40", In},
      {"--no-extensions", "-O2", In},
      {"--loopcount=2", Plasma1, Plasma2},
      {"-O3", "--interlace", Plasma1, Plasma2, In},
  };
  bool SawOffset = false, SawLocalMap = false, SawInterlace = false, SawTransparency = false;
  std::set<int> Loops, Disposals;
  for (size_t c = 0; c < Cases.size(); ++c) {
    const std::string Out = Path("gifsicle" + std::to_string(c) + ".gif");
    std::vector<std::string> Args{"gifsicle", "--no-warnings"};
    Args.insert(Args.end(), Cases[c].begin(), Cases[c].end());
    Args.insert(Args.end(), {"-o", Out});
    ASSERT_EQ(RunProgram(Args).Status, 0) << "case " << c;

    const TRefImage Ref = GiflibDecodeFile(Out);
    TGIFImage Image;
    LoadClean(Image, Out);
    ExpectGiflibAgrees(Image, Ref, "case " + std::to_string(c));
    Loops.insert(Ref.LoopCount);
    for (const TRefFrame& f : Ref.Frames) {
      SawOffset |= f.Top > 0 && f.Height < Ref.Height;
      SawLocalMap |= !f.LocalColors.empty();
      SawInterlace |= f.Interlaced;
      SawTransparency |= f.Transparent;
      Disposals.insert(f.Disposal);
    }
  }
  EXPECT_TRUE(SawOffset);
  EXPECT_TRUE(SawLocalMap);
  EXPECT_TRUE(SawInterlace);
  EXPECT_TRUE(SawTransparency);
  EXPECT_EQ(Loops, (std::set<int>{-1, 0, 2, 7}));
  EXPECT_EQ(Disposals, (std::set<int>{0, 1, 2, 3}));
}

// Documents written here, each frame with a graphic control extension.
struct TDocumentPlan {
  const char* Name;
  int GlobalColors;  // 0: no global table
  Word Width, Height;
  std::vector<TFramePlan> Frames;
  int Loop;  // -1: no loop extension
};

const TDocumentPlan Documents[] = {
    // A global table and a local one, offsets, interlace, transparency,
    // timing and a loop count; a 256-colour noise frame that makes the LZW
    // table fill and clear.
    {"mixed",
     256,
     120,
     90,
     {{0, 0, 120, 90, 0, false, 5, dpNone, -1, ptRandom},
      {10, 20, 61, 33, 5, true, 15, dpKeep, 3, ptRuns},
      {50, 7, 70, 83, 0, false, 45, dpBackground, 200, ptStripes},
      {1, 1, 1, 1, 2, false, 135, dpPrevious, -1, ptFlat}},
     4},
    // A global table padded from 3 entries to 4; a full local table on an
    // interlaced noise frame; a 2-colour local table; playing forever.
    {"padded",
     3,
     64,
     64,
     {{0, 0, 64, 64, 256, true, 2, dpBackground, 255, ptRandom},
      {3, 9, 40, 17, 2, false, 0, dpNone, 1, ptRuns},
      {0, 0, 64, 64, 0, true, 100, dpKeep, -1, ptLongRuns}},
     0},
    // No global table: every frame brings its own; interlaced heights
    // whose passes are partly empty.
    {"local only",
     0,
     33,
     20,
     {{0, 0, 7, 1, 2, true, 1, dpNone, -1, ptRandom},
      {2, 3, 7, 2, 16, true, 1, dpNone, 0, ptStripes},
      {4, 5, 9, 3, 128, true, 1, dpKeep, -1, ptRandom},
      {0, 0, 33, 5, 4, true, 1, dpPrevious, 2, ptRuns},
      {1, 0, 31, 9, 64, true, 1, dpBackground, -1, ptRandom},
      {0, 0, 33, 20, 8, false, 7, dpNone, -1, ptFlat}},
     -1},
};

void BuildDocument(TGIFImage& Image, const TDocumentPlan& Plan) {
  for (int i = 0; i < Plan.GlobalColors; ++i)
    Image.GetGlobalColorMap()->AddColor(RGB(i, (i * 7) & 0xFF, 255 - i));
  Image.SetWidth(Plan.Width);
  Image.SetHeight(Plan.Height);
  unsigned Seed = 11;
  for (const TFramePlan& f : Plan.Frames) AddPlannedFrame(Image, f, Seed++);
  if (Plan.Loop >= 0) AddLoop(Image.GetImages()->FrameAt(0), static_cast<Word>(Plan.Loop));
}

TEST_F(PeerFiles, FilesWrittenHereReadTheSameInImageMagick) {
  for (TEncoderKind Kind : {ekLZW, ekRLE}) {
    TGIFImage Image;
    BuildDocument(Image, Documents[0]);
    Image.SetEncoderKind(Kind);
    const std::string File = Path(Kind == ekLZW ? "lzw.gif" : "rle.gif");
    Image.SaveToFile(File);
    EXPECT_EQ(RunProgram({"identify", File}).Status, 0) << File;
    ExpectPeerAgrees(Image, File);
    EXPECT_EQ(PeerIterations(File), PlaysOfLoopCount(4)) << File;
  }
}

TEST(GiflibReads, FilesWrittenHereToTheSameFrames) {
  for (const TDocumentPlan& Plan : Documents)
    for (TEncoderKind Kind : {ekLZW, ekRLE}) {
      TGIFImage Image;
      BuildDocument(Image, Plan);
      Image.SetEncoderKind(Kind);
      const std::string What = std::string(Plan.Name) + (Kind == ekLZW ? " (LZW)" : " (RLE)");
      ExpectGiflibAgrees(Image, GiflibDecode(Save(Image)), What);
    }
}

}  // namespace
