// The GIF-to-Flash converter: movies read back by a small reader here and
// by ffmpeg, their timing and looping, the composited pictures, and
// failures that leave no file. The converter works on a thread of its
// own, so the suites are Threads ones.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/streams.h"
#include "swf/gif2swf.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

using namespace gif;
using namespace swf;

namespace {

using TBytes = std::vector<uint8_t>;

constexpr TColor Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255), Lime = RGB(0, 255, 0);
constexpr uint32_t R = 0xFFFF0000, B = 0xFF0000FF, L = 0xFF00FF00, Clear = 0;

// What the reader finds in a movie.
struct TReadMovie {
  std::string Signature;
  int Version = 0;
  int32_t Width = 0, Height = 0;  // twips
  double FrameRate = 0;
  int FrameCount = 0;
  std::vector<int> Tags;
  std::vector<std::vector<uint32_t>> Bitmaps;  // 0xAARRGGBB, rows top first
  std::vector<int> Placed;                     // the bitmap shown at each frame
  std::vector<TBytes> Actions;
  int ShownFrames = 0;
  int ActionFrame = -1;  // the frame the last action runs on
};

// Bits of a record, most significant first.
struct TBitReader {
  const TBytes& Data;
  size_t At;
  int Bit = 0;
  uint32_t Get(int Bits) {
    uint32_t V = 0;
    for (int i = 0; i < Bits; ++i) {
      if (At >= Data.size()) throw std::runtime_error("record beyond the data");
      V = (V << 1) | ((Data[At] >> (7 - Bit)) & 1);
      if (++Bit == 8) Bit = 0, ++At;
    }
    return V;
  }
  int32_t Signed(int Bits) {
    const uint32_t V = Get(Bits);
    return Bits > 0 && (V >> (Bits - 1)) != 0 ? int32_t(V | ~((1u << Bits) - 1)) : int32_t(V);
  }
  size_t End() const { return At + (Bit != 0); }
};

uint32_t U16(const TBytes& D, size_t At) {
  if (At + 2 > D.size()) throw std::runtime_error("short field");
  return D[At] | D[At + 1] << 8;
}
uint32_t U32(const TBytes& D, size_t At) { return U16(D, At) | U16(D, At + 2) << 16; }

TBytes Inflate(const uint8_t* Data, size_t Size, size_t Expected) {
  TBytes Out(Expected);
  uLongf Length = Expected;
  if (uncompress(Out.data(), &Length, Data, Size) != Z_OK || Length != Expected)
    throw std::runtime_error("bad zlib data");
  return Out;
}

TReadMovie ReadMovie(const TBytes& File) {
  TReadMovie M;
  if (File.size() < 8) throw std::runtime_error("no header");
  M.Signature.assign(File.begin(), File.begin() + 3);
  M.Version = File[3];
  const uint32_t Length = U32(File, 4);
  TBytes D(File.begin(), File.begin() + 8);
  if (M.Signature == "CWS") {
    const TBytes Rest = Inflate(File.data() + 8, File.size() - 8, Length - 8);
    D.insert(D.end(), Rest.begin(), Rest.end());
  } else {
    D = File;
  }
  if (D.size() != Length) throw std::runtime_error("length field differs");
  TBitReader Bits{D, 8};
  const int N = int(Bits.Get(5));
  const int32_t X0 = Bits.Signed(N), X1 = Bits.Signed(N), Y0 = Bits.Signed(N), Y1 = Bits.Signed(N);
  M.Width = X1 - X0;
  M.Height = Y1 - Y0;
  size_t At = Bits.End();
  M.FrameRate = U16(D, At) / 256.0;
  M.FrameCount = int(U16(D, At + 2));
  At += 4;
  std::vector<int> BitmapOfShape(65536, -1), BitmapIndex(65536, -1);
  int Current = -1;
  while (At < D.size()) {
    const uint32_t Head = U16(D, At);
    At += 2;
    const int Code = int(Head >> 6);
    size_t Size = Head & 0x3F;
    if (Size == 0x3F) Size = U32(D, At), At += 4;
    if (At + Size > D.size()) throw std::runtime_error("tag beyond the data");
    const TBytes Body(D.begin() + long(At), D.begin() + long(At + Size));
    At += Size;
    M.Tags.push_back(Code);
    if (Code == 36) {  // a lossless bitmap with alpha
      const int W = int(U16(Body, 3)), H = int(U16(Body, 5));
      EXPECT_EQ(Body[2], 5);
      const TBytes Px = Inflate(Body.data() + 7, Body.size() - 7, size_t(W) * H * 4);
      std::vector<uint32_t> Pixels;
      for (size_t i = 0; i < Px.size(); i += 4)
        Pixels.push_back(uint32_t(Px[i]) << 24 | Px[i + 1] << 16 | Px[i + 2] << 8 | Px[i + 3]);
      BitmapIndex[U16(Body, 0)] = int(M.Bitmaps.size());
      M.Bitmaps.push_back(Pixels);
    } else if (Code == 2) {  // its shape: the bitmap id follows the fill style type
      TBitReader Rect{Body, 2};
      const int RN = int(Rect.Get(5));
      Rect.Get(4 * RN);
      const size_t Fill = Rect.End();
      EXPECT_EQ(Body[Fill], 1);
      EXPECT_EQ(Body[Fill + 1], 0x41);
      BitmapOfShape[U16(Body, 0)] = BitmapIndex[U16(Body, Fill + 2)];
    } else if (Code == 26) {
      Current = BitmapOfShape[U16(Body, 3)];
    } else if (Code == 12) {
      M.Actions.push_back(Body);
      M.ActionFrame = M.ShownFrames;
    } else if (Code == 1) {
      M.Placed.push_back(Current);
      ++M.ShownFrames;
    } else if (Code == 0) {
      break;
    }
  }
  return M;
}

// A w x h screen over a global map of red, blue, lime and black.
void StartScreen(TGIFImage& Image, Word Width, Word Height) {
  Image.GetHeader()->SetWidth(Width);
  Image.GetHeader()->SetHeight(Height);
  for (TColor C : {Red, Blue, Lime, clBlack}) Image.GetGlobalColorMap()->AddColor(C);
}

// A frame of the global colours; index 3 (black) is transparent.
TGIFSubImage* AddFrame(TGIFImage& Image, Word Left, Word Top, Word Width, Word Height,
                       const std::vector<Byte>& Pixels, Word Delay, TDisposalMethod Disposal) {
  auto* Frame = new TGIFSubImage(&Image);
  Image.AddFrame(Frame);
  Frame->SetPlacementAll(Left, Top, Width, Height);
  std::copy(Pixels.begin(), Pixels.end(), Frame->GetData());
  auto* GCE = new TGIFGraphicControlExtension(Frame);
  Frame->GetExtensions()->Add(GCE);
  GCE->SetDelayTime(Delay);
  GCE->SetDisposalMethod(Disposal);
  GCE->SetTransparent(true);
  GCE->SetTransparentColorIndex(3);
  return Frame;
}

void AddLoop(TGIFSubImage* Frame, Word Count) {
  auto* Loop = new TGIFAppExtNSLoop(Frame);
  Loop->SetLoopCount(Count);
  Frame->GetExtensions()->Insert(0, Loop);
}

// Two frames on 3 x 2: red with a transparent corner, then a blue pixel
// over it; what each shows.
void BuildTwoFrames(TGIFImage& Image, Word Delay0, Word Delay1) {
  StartScreen(Image, 3, 2);
  AddFrame(Image, 0, 0, 3, 2, {0, 0, 3, 0, 0, 0}, Delay0, dpNone);
  AddFrame(Image, 1, 1, 1, 1, {1}, Delay1, dpNone);
}
const std::vector<std::vector<uint32_t>> TwoFramesShown = {{R, R, Clear, R, R, R},
                                                           {R, R, Clear, R, B, R}};

struct TFiles {
  ztest::TTempFolder Dir;
  std::string Path(const std::string& Name) const { return Dir / Name; }
  std::string Save(TGIFImage& Image, const std::string& Name) {
    Image.SaveToFile(Path(Name));
    return Path(Name);
  }
};

TBytes Convert(TGIFImage& Image, TFiles& Files) {
  const std::string Gif = Files.Save(Image, "in.gif"), Swf = Files.Path("out.swf");
  EXPECT_EQ(gif2swf(Gif.c_str(), Swf.c_str(), nullptr), kConverted);
  const std::string Bytes = ztest::ReadFile(Swf);
  return TBytes(Bytes.begin(), Bytes.end());
}

TEST(ThreadsGif2Swf, ATwoFrameAnimationBecomesAMovieOfItsPictures) {
  TFiles Files;
  TGIFImage Image;
  BuildTwoFrames(Image, 10, 30);
  AddLoop(Image.GetImages()->FrameAt(0), 0);
  const TReadMovie M = ReadMovie(Convert(Image, Files));
  EXPECT_EQ(M.Signature, "FWS");
  EXPECT_EQ(M.Version, 6);
  EXPECT_EQ(M.Width, 60);
  EXPECT_EQ(M.Height, 40);
  // 10 and 30 hundredths: 10 frames a second, one frame and three.
  EXPECT_EQ(M.FrameRate, 10.0);
  EXPECT_EQ(M.FrameCount, 4);
  EXPECT_EQ(M.ShownFrames, 4);
  EXPECT_EQ(M.Placed, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(M.Bitmaps, TwoFramesShown);
  // Looping for ever needs no action; the tags a player needs are there.
  EXPECT_TRUE(M.Actions.empty());
  EXPECT_EQ(M.Tags, (std::vector<int>{9, 36, 2, 26, 1, 36, 2, 26, 1, 1, 1, 0}));

  // The compressed form holds the same movie.
  const TReadMovie C = ReadMovie(WriteSWF(ComposeMovie(&Image), true));
  EXPECT_EQ(C.Signature, "CWS");
  EXPECT_EQ(C.Tags, M.Tags);
  EXPECT_EQ(C.Bitmaps, M.Bitmaps);
  EXPECT_EQ(C.FrameCount, M.FrameCount);
}

TEST(ThreadsGif2Swf, TenFramesComposeTheirDisposalsAndTransparency) {
  // A lime dot walks along a 5 x 2 blue strip; it moves by restoring the
  // background, by going back to the previous picture, or stays.
  TFiles Files;
  TGIFImage Image;
  StartScreen(Image, 5, 2);
  AddFrame(Image, 0, 0, 5, 2, {1, 1, 1, 1, 1, 3, 3, 3, 3, 3}, 5, dpNone);
  const TDisposalMethod Ways[] = {dpBackground, dpPrevious, dpNone};
  std::vector<std::vector<uint32_t>> Expected = {
      {B, B, B, B, B, Clear, Clear, Clear, Clear, Clear}};
  std::vector<uint32_t> Kept = Expected[0];
  for (int i = 0; i < 9; ++i) {
    const Word X = Word(i % 5);
    const TDisposalMethod Way = Ways[i % 3];
    AddFrame(Image, X, 1, 1, 1, {2}, 5, Way);
    std::vector<uint32_t> Shown = Kept;
    Shown[size_t(5 + X)] = L;
    Expected.push_back(Shown);
    if (Way == dpNone) Kept = Shown;  // the others leave the picture before them
  }
  const TReadMovie M = ReadMovie(Convert(Image, Files));
  EXPECT_EQ(M.FrameRate, 20.0);
  EXPECT_EQ(M.FrameCount, 10);
  ASSERT_EQ(M.Bitmaps.size(), 10u);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(M.Bitmaps[i], Expected[i]) << "frame " << i;
  // Without a loop extension it plays once.
  ASSERT_EQ(M.Actions.size(), 1u);
  EXPECT_EQ(M.Actions[0], (TBytes{0x07, 0x00}));
  EXPECT_EQ(M.ActionFrame, 9);
}

TEST(ThreadsGif2Swf, DelaysGiveTheFrameRateAndLoopsTheEnd) {
  struct Case {
    Word Delay0, Delay1;
    int LoopFrame;  // carries the loop extension; -1: none
    Word Count;
    double Rate;
    std::vector<int> Placed;
    TBytes Action;  // on the last frame
  };
  const Case Cases[] = {
      {10, 10, -1, 0, 10, {0, 1}, {0x07, 0x00}},
      {0, 25, -1, 0, 20, {0, 0, 1, 1, 1, 1, 1}, {0x07, 0x00}},  // no delay counts 10
      {3, 10, 0, 0, 100, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}},
      {50, 100, 0, 0, 2, {0, 1, 1}, {}},
      // Repeated twice after the first play, from the frame with the extension.
      {10, 10, 0, 2, 10, {0, 1, 0, 1, 0, 1}, {0x07, 0x00}},
      {10, 20, 1, 1, 10, {0, 1, 1, 1, 1}, {0x07, 0x00}},
      // For ever from the second frame: back to its first movie frame.
      {20, 10, 1, 0, 10, {0, 0, 1}, {0x81, 0x02, 0x00, 0x02, 0x00, 0x06, 0x00}},
  };
  TFiles Files;
  for (const Case& c : Cases) {
    TGIFImage Image;
    BuildTwoFrames(Image, c.Delay0, c.Delay1);
    if (c.LoopFrame >= 0) AddLoop(Image.GetImages()->FrameAt(c.LoopFrame), c.Count);
    const TReadMovie M = ReadMovie(Convert(Image, Files));
    EXPECT_EQ(M.FrameRate, c.Rate) << c.Delay0 << " " << c.Delay1;
    EXPECT_EQ(M.Placed, c.Placed) << c.Delay0 << " " << c.Delay1 << " " << c.Count;
    EXPECT_EQ(M.FrameCount, int(c.Placed.size()));
    EXPECT_EQ(M.Bitmaps.size(), 2u);
    if (c.Action.empty()) {
      EXPECT_TRUE(M.Actions.empty());
    } else {
      ASSERT_EQ(M.Actions.size(), 1u);
      EXPECT_EQ(M.Actions[0], c.Action);
      EXPECT_EQ(M.ActionFrame, int(c.Placed.size()) - 1);
    }
  }
}

TEST(ThreadsGif2Swf, FailuresLeaveNoMovie) {
  TFiles Files;
  TGIFImage Image;
  BuildTwoFrames(Image, 10, 10);
  const std::string Gif = Files.Save(Image, "in.gif");
  ztest::WriteFile(Files.Path("junk.gif"), "not a picture");
  const std::string Movie = Files.Path("out.swf");
  struct Case {
    std::string Source, Target;
  };
  const Case Cases[] = {
      {Files.Path("missing.gif"), Movie},
      {Files.Path("junk.gif"), Movie},
      {Gif, Files.Path("no/such/folder/out.swf")},
      {Gif, Files.Path("")},
  };
  for (const Case& c : Cases) {
    EXPECT_EQ(gif2swf(c.Source.c_str(), c.Target.c_str(), nullptr), kConversionFailed)
        << c.Source << " -> " << c.Target;
    EXPECT_FALSE(std::filesystem::exists(c.Target) && std::filesystem::is_regular_file(c.Target));
  }
  EXPECT_EQ(gif2swf(nullptr, Movie.c_str(), nullptr), kConversionFailed);
  // A movie that is there already stays as it was.
  ztest::WriteFile(Movie, "old");
  EXPECT_EQ(gif2swf(Files.Path("junk.gif").c_str(), Movie.c_str(), nullptr), kConversionFailed);
  EXPECT_EQ(ztest::ReadFile(Movie), "old");
  // An empty document makes no movie.
  TGIFImage Empty;
  EXPECT_THROW(ComposeMovie(&Empty), ESWFError);
}

// ffmpeg reads the movie: its size and the bitmaps, pixel for pixel.
TEST(ThreadsGif2SwfPeer, FfmpegDecodesTheSamePictures) {
  // They answer -version, not --version.
  if (ztest::RunProgram({"ffmpeg", "-version"}).Status != 0 ||
      ztest::RunProgram({"ffprobe", "-version"}).Status != 0)
    GTEST_SKIP() << "ffmpeg is not installed";
  TFiles Files;
  TGIFImage Image;
  BuildTwoFrames(Image, 10, 30);
  const TBytes File = Convert(Image, Files);
  const TReadMovie M = ReadMovie(File);
  const std::string Swf = Files.Path("out.swf");
  const ztest::TRun Probe = ztest::RunProgram(
      {"ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0", Swf});
  ASSERT_EQ(Probe.Status, 0);
  EXPECT_EQ(Probe.Output.substr(0, 3), "3,2");
  const ztest::TRun Decoded =
      ztest::RunProgram({"ffmpeg", "-v", "error", "-i", Swf, "-fps_mode", "passthrough", "-f",
                         "rawvideo", "-pix_fmt", "argb", "-"});
  ASSERT_EQ(Decoded.Status, 0);
  std::vector<std::vector<uint32_t>> Pictures;
  const std::string& S = Decoded.Output;
  for (size_t At = 0; At + 24 <= S.size(); At += 24) {
    std::vector<uint32_t> P;
    for (size_t i = At; i < At + 24; i += 4)
      P.push_back(uint32_t(uint8_t(S[i])) << 24 | uint8_t(S[i + 1]) << 16 | uint8_t(S[i + 2]) << 8 |
                  uint8_t(S[i + 3]));
    Pictures.push_back(P);
  }
  EXPECT_EQ(S.size() % 24, 0u);
  EXPECT_EQ(Pictures, M.Bitmaps);
}

}  // namespace
