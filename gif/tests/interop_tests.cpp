// Files written by ImageMagick read here to the frames it reports, and
// files written here read back by ImageMagick to the same pixels. The
// files are made at test time; without ImageMagick the tests are skipped.
#include <gtest/gtest.h>

#include <sstream>

#include "gif/gif_extensions.h"
#include "gif/tests/gif_codec_support.h"
#include "gif/tests/peer_programs.h"

using namespace gif;
using namespace giftest;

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

TEST_F(PeerFiles, FilesImageMagickWritesReadTheSame) {
  bool SawLocalMap = false, SawInterlace = false, SawTransparency = false;
  for (const TPeerSample& c : ImageMagickSamples()) {
    ASSERT_TRUE(MakeSample(c)) << c.Name;

    TGIFImage Image;
    TWarnings Warnings;
    Warnings.Attach(Image);
    Image.LoadFromFile(Path(c.Name));
    EXPECT_TRUE(Warnings.Messages.empty()) << c.Name << ": " << Warnings.Messages.front();
    ExpectPeerAgrees(Image, Path(c.Name));
    if (c.Loop >= 0) {
      ASSERT_GT(Image.GetImages()->FrameAt(0)->GetExtensions()->GetCount(), 0);
      TGIFAppExtNSLoop* Loop = nullptr;
      TGIFExtensionList* List = Image.GetImages()->FrameAt(0)->GetExtensions();
      for (Integer i = 0; i < List->GetCount() && Loop == nullptr; ++i)
        Loop = dynamic_cast<TGIFAppExtNSLoop*>(List->ExtensionAt(i));
      ASSERT_NE(Loop, nullptr) << c.Name;
      EXPECT_EQ(Loop->GetLoopCount(), c.Loop) << c.Name;
      EXPECT_EQ(PeerIterations(Path(c.Name)), PlaysOfLoopCount(c.Loop)) << c.Name;
    }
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
}

// Written here: a global map and a local one, offsets, interlace,
// transparency, timing and a loop count; a 256-colour noise frame that
// makes the LZW table fill and clear.
void BuildDocument(TGIFImage& Image) {
  for (int i = 0; i < 256; ++i)
    Image.GetGlobalColorMap()->AddColor(RGB(i, (i * 7) & 0xFF, 255 - i));
  Image.SetWidth(120);
  Image.SetHeight(90);
  const TFrameSpec Frames[] = {{0, 0, 120, 90, 0, false, 5, dpNone, -1, ptRandom},
                               {10, 20, 61, 33, 5, true, 15, dpKeep, 3, ptRuns},
                               {50, 7, 70, 83, 0, false, 45, dpBackground, 200, ptStripes},
                               {1, 1, 1, 1, 2, false, 135, dpPrevious, -1, ptFlat}};
  unsigned Seed = 11;
  for (const TFrameSpec& f : Frames) AddSpecFrame(Image, f, Seed++);
  AddLoop(Image.GetImages()->FrameAt(0), 4);
}

TEST_F(PeerFiles, FilesWrittenHereReadTheSameInImageMagick) {
  for (TEncoderKind Kind : {ekLZW, ekRLE}) {
    TGIFImage Image;
    BuildDocument(Image);
    Image.SetEncoderKind(Kind);
    const std::string File = Path(Kind == ekLZW ? "lzw.gif" : "rle.gif");
    Image.SaveToFile(File);
    EXPECT_EQ(RunProgram({"identify", File}).Status, 0) << File;
    ExpectPeerAgrees(Image, File);
    EXPECT_EQ(PeerIterations(File), PlaysOfLoopCount(4)) << File;
  }
}

}  // namespace
