// The optimiser must not change what an animation shows: ImageMagick's
// coalesced frames of a file saved before and after optimising are equal,
// pixel for pixel (runs of equal pictures counted once, since a frame that
// shows nothing new may go). Runs over the fuzz corpora, mutations of them
// and animations made here; files ImageMagick cannot read are still
// optimised, for the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "gif/tests/gif_test_support.h"
#include "gif/tests/peer_files.h"
#include "testing/gif_animations.h"
#include "testing/giflib/giflib_reference.h"
#include "testing/tests_folder.h"

using namespace gif;
using namespace giftest;
using ztest::AddScreenFrame;
using ztest::BuildScreenRecording;

namespace {

using TBytes = std::vector<Byte>;
void WriteFile(const std::string& Name, const TBytes& Data) {
  std::ofstream(Name, std::ios::binary)
      .write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
}

TBytes ReadBytes(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(In), {});
}

TBytes SavedBytes(TGIFImage& Image) {
  TMemoryStream Stream;
  Image.SaveToStream(&Stream);
  return Contents(Stream);
}

// The distinct colours the frames' pixels show.
size_t ColoursShown(TGIFImage& Image) {
  std::set<TColor> Colors;
  for (Integer i = 0; i < Image.GetImages()->GetCount(); ++i) {
    TGIFSubImage* F = Image.GetImages()->FrameAt(i);
    TGIFColorMap* Map = F->EffectiveColorMap();
    for (int64_t n = 0; n < F->GetDataSize(); ++n)
      if (F->GetData()[n] < Map->GetCount()) Colors.insert(Map->ColorAt(F->GetData()[n]));
  }
  return Colors.size();
}

struct OptimizerPeer : PeerFiles {
  int Compared = 0;

  // Optimises the file's document; when ImageMagick reads the file saved
  // before, the one saved after must show the same.
  void Check(const TBytes& File, const std::string& Name) {
    TGIFImage Image;
    Image.OnWarning = [](TObject*, Integer, const std::string&) {};
    TMemoryStream In;
    if (!File.empty()) In.WriteBuffer(File.data(), Integer(File.size()));
    In.SetPosition(0);
    TBytes Before;
    try {
      Image.LoadFromStream(&In);
      Before = SavedBytes(Image);
    } catch (const GIFException&) {
      // Optimised all the same, for the sanitizers.
    }
    // Merging loses colours beyond 256; it runs only where none are lost,
    // and is asked to make nothing larger: one map of all colours may hold
    // the black that readers supply past a short table of the file.
    const bool Merge = ColoursShown(Image) < 255;
    Integer Pictures = 0;
    for (Integer i = 0; i < Image.GetImages()->GetCount(); ++i)
      Pictures += !Image.GetImages()->FrameAt(i)->IsEmpty();
    TColor Background = clBlack;
    if (Image.GetBackgroundColorIndex() < Image.GetGlobalColorMap()->GetCount())
      Background = Image.GetBackgroundColor();
    // A background index beyond the map shows whatever a reader makes of it.
    const bool Comparable = Image.GetGlobalColorMap()->GetCount() == 0 ||
                            Image.GetBackgroundColorIndex() < Image.GetGlobalColorMap()->GetCount();
    try {
      Image.Optimize(opTrim | opMaskUnchanged | opStripHidden | opSortColorMaps);
      if (Merge) Image.MergeLocalColorMaps(true, true);
    } catch (const GIFException&) {
      return;
    }
    // A file of extensions only keeps nothing.
    if (Before.empty() || !Comparable || (Pictures == 0 && Image.GetImages()->GetCount() == 0))
      return;
    TBytes After;
    try {
      After = SavedBytes(Image);
    } catch (const GIFException& e) {
      ADD_FAILURE() << Name << ": the optimised document cannot be saved: " << e.Message;
      return;
    }
    ++Compared;
    // Optimising never makes the document's file larger.
    EXPECT_LE(After.size(), Before.size()) << Name;
    if (After == Before) return;
    WriteFile(Path("before.gif"), Before);
    WriteFile(Path("after.gif"), After);
    std::vector<TRgbPicture> Expected, Actual;
    if (!Coalesced(Path("before.gif"), Background, Expected)) return;
    ASSERT_TRUE(Coalesced(Path("after.gif"), Background, Actual)) << Name;
    EXPECT_TRUE(Actual == Expected)
        << Name << ": " << Expected.size() << " pictures became " << Actual.size();
  }
};

TEST_F(OptimizerPeer, CorporaAndTheirMutationsShowTheSameAfterOptimising) {
  const std::filesystem::path Corpora = ztest::TestsFile("../fuzz/corpus");
  ASSERT_TRUE(std::filesystem::is_directory(Corpora));
  std::vector<std::filesystem::path> Files;
  for (const auto& Entry : std::filesystem::recursive_directory_iterator(Corpora))
    if (Entry.is_regular_file()) Files.push_back(Entry.path());
  std::sort(Files.begin(), Files.end());
  uint32_t Seed = 7;
  auto Next = [&Seed] { return Seed = Seed * 1664525u + 1013904223u; };
  std::set<TBytes> Seen;  // corpora share files
  for (const auto& Path : Files) {
    const TBytes Original = ReadBytes(Path.string());
    if (!Seen.insert(Original).second) continue;
    Check(Original, Path.string());
    // A few bytes changed after the signature, in three ways.
    for (int m = 0; m < 3 && Original.size() > 13; ++m) {
      TBytes Mutant = Original;
      for (int k = 0; k < 1 + m % 3; ++k)
        Mutant[6 + Next() % (Mutant.size() - 6)] = static_cast<Byte>(Next() >> 24);
      Check(Mutant, Path.string() + " mutation " + std::to_string(m));
    }
  }
  EXPECT_GT(Compared, 10);
}

TEST_F(OptimizerPeer, AnimationsMadeHereShowTheSameAfterOptimising) {
  // A recorder's full frames.
  {
    TGIFImage Image;
    BuildScreenRecording(Image, 96, 64, 12);
    Check(SavedBytes(Image), "screen recording");
  }
  // Full 256-entry maps: sprites over a photo of 255 colours, a picture of
  // all 256 repeated, and a fade.
  struct TFull {
    const char* Name;
    int Width, Height;
    ztest::TAnimation Animation;
  };
  const TFull Full[] = {
      {"sprites on a photo", 64, 48, ztest::MakeSpritesOnPhoto(64, 48, 6)},
      {"repeated frames", 40, 30, ztest::MakeRepeatedFrames(40, 30, 4)},
      {"fade", 48, 32, ztest::MakeFade(48, 32, 6)},
      // Frames whose codes fill the string table, written with it kept full.
      {"fade of large frames", 240, 160, ztest::MakeFade(240, 160, 4)},
  };
  for (const TFull& F : Full) {
    TGIFImage Image;
    ztest::BuildAnimationDocument(Image, F.Animation, F.Width, F.Height, 8, dpKeep);
    Check(SavedBytes(Image), F.Name);
  }
  // Offsets, local maps, transparency, every disposal, repeated frames and
  // a frame that shows nothing.
  {
    TGIFImage Image;
    const std::vector<TColor> Colors = {clWhite, clBlack, clRed, clLime, clBlue, clYellow};
    Image.GetHeader()->SetWidth(24);
    Image.GetHeader()->SetHeight(16);
    for (TColor c : Colors) Image.GetGlobalColorMap()->AddColor(c);
    std::vector<Byte> Base(24 * 16);
    for (size_t i = 0; i < Base.size(); ++i) Base[i] = Byte((i / 5 + i / 24) % 6);
    std::vector<Byte> Changed = Base;
    for (int x = 3; x < 9; ++x) Changed[size_t(7 * 24 + x)] = 2;
    AddScreenFrame(Image, Base, 10, dpNone);
    std::vector<Byte> Patch(10 * 8, 3);
    for (int i = 0; i < 20; ++i) Patch[size_t(i * 3 % 80)] = 0;
    TGIFSubImage* F =
        MakeFrame(Image, Rect(2, 2, 12, 10), {clLime, clNavy, clBlack, clRed}, Patch, 3);
    F->GetGraphicControlExtension()->SetDisposalMethod(dpBackground);
    F->GetGraphicControlExtension()->SetDelayTime(10);
    AddScreenFrame(Image, Changed, 10, dpPrevious);
    AddScreenFrame(Image, Changed, 10, dpNone);
    AddScreenFrame(Image, Changed, 10, dpKeep);
    TGIFSubImage* Empty =
        MakeFrame(Image, Rect(10, 5, 16, 11), {clRed, clBlack}, std::vector<Byte>(36, 1), 1);
    Empty->GetGraphicControlExtension()->SetDelayTime(20);
    AddScreenFrame(Image, Base, 10, dpBackground);
    AddScreenFrame(Image, Base, 10, dpNone);
    Check(SavedBytes(Image), "mixed disposals");
  }
  // What ImageMagick writes for a moving shape.
  Convert({"-size",
           "32x24",
           "xc:white",
           "(",
           "+clone",
           "-fill",
           "red",
           "-draw",
           "rectangle 4,4 12,12",
           ")",
           "(",
           "+clone",
           "-fill",
           "white",
           "-draw",
           "rectangle 4,4 12,12",
           "-fill",
           "red",
           "-draw",
           "rectangle 8,6 16,14",
           ")",
           "(",
           "+clone",
           ")",
           "-loop",
           "0"},
          "moving.gif");
  Check(ReadBytes(Path("moving.gif")), "moving.gif");
  EXPECT_EQ(Compared, 7);
}

// Files peers wrote, each smaller than our coder writes it at first: nine
// tiles of two colours each coded at two bits under a 16-colour map;
// gifsicle's -O2 of a dithered zoom, whose frames are flagged transparent
// at an index beyond their local maps and whose global map, sorted by
// use, would code some frames wider and lose gifsicle's smaller coding;
// gifsicle's checkerboard tiles, coded without an end code; and
// ImageMagick's sprites over a picture of 100 colours, disposed to what
// was before, each with a local map of two entries that one map of all
// colours would code at seven bits. Optimised by each option alone, by
// the merge alone, by all the options, and by all of them as the
// optimisation wizard runs them, with the maps sorted again and merged,
// none grows past its input, the wizard's run is no larger than all the
// options', and each shows what it showed.
TEST_F(OptimizerPeer, FilesCodedSmallerThanWeCodeThemNeverGrow) {
  if (!HaveProgram("gifsicle")) GTEST_SKIP() << "gifsicle is not installed";
  std::vector<std::string> Colors{"-size", "24x24"}, Tiles{"gifsicle", "--loopcount=0", "--delay",
                                                          "5", "--logical-screen", "200x60"};
  std::vector<std::string> Boards{"gifsicle", "--no-app-extensions", "--loopcount=0", "--delay",
                                  "5", "--logical-screen", "40x20"};
  const char* Places[] = {"0,0",  "30,0",  "60,0",  "90,0", "120,0",
                          "0,30", "30,30", "60,30", "90,30"};
  for (int i = 0; i < 9; ++i) {
    Colors.push_back("xc:hsl(" + std::to_string(i * 30) + ",100%,50%)");
    Tiles.insert(Tiles.end(), {"--position", Places[i], Path("t" + std::to_string(i) + ".gif")});
  }
  Colors.push_back("+adjoin");
  Convert(Colors, "t%d.gif");
  Tiles.insert(Tiles.end(), {"-o", Path("tiles.gif")});
  ASSERT_EQ(RunProgram(Tiles).Status, 0);
  for (int i = 0; i < 6; ++i) {
    const std::string Board = "b" + std::to_string(i) + ".gif";
    Convert({"-size", "8x8", "pattern:checkerboard", "-fill",
             "hsl(" + std::to_string(i * 40) + ",100%,50%)", "-opaque", "black", "-colors", "2"},
            Board);
    Boards.insert(Boards.end(), {"--position", std::to_string(i % 3 * 10) + "," +
                                                   std::to_string(i / 3 * 10), Path(Board)});
  }
  Boards.insert(Boards.end(), {"-o", Path("boards.gif")});
  ASSERT_EQ(RunProgram(Boards).Status, 0);
  Convert({"rose:", "-duplicate", "9", "-distort", "SRT", "%[fx:1+t*0.08] 0", "-dither",
           "FloydSteinberg", "-colors", "64", "-delay", "5", "-loop", "0"},
          "zoom.gif");
  ASSERT_EQ(RunProgram({"gifsicle", "-O2", Path("zoom.gif"), "-o", Path("zoom-O2.gif")}).Status, 0);
  std::vector<std::string> Sprites{"-dispose", "None", "(", "-size", "64x48", "gradient:red-blue",
                                   "-colors", "100", ")", "-dispose", "Previous", "-delay", "10"};
  const char* SpritePlaces[] = {"+2+2",   "+10+8",  "+18+14", "+26+20",
                                "+34+26", "+42+30", "+48+20", "+40+10"};
  for (int i = 0; i < 8; ++i)
    Sprites.insert(Sprites.end(), {"(", "-size", "12x12", "xc:none", "-fill",
                                   "hsl(" + std::to_string(i * 45) + ",100%,40%)", "-draw",
                                   "circle 6,6 6,1", "-repage",
                                   std::string("64x48") + SpritePlaces[i], ")"});
  Sprites.insert(Sprites.end(), {"-loop", "0"});
  Convert(Sprites, "sprites.gif");

  // Each run of the optimiser over a document as read.
  struct TRun {
    const char* Name;
    TOptimizeOptions Options;
    bool Merge;
    bool Wizard;  // OptimizeAsTheWizard rather than the above
  };
  const TRun Runs[] = {
      {"trimming", opTrim, false, false},
      {"masking", opMaskUnchanged, false, false},
      {"stripping", opStripHidden, false, false},
      {"sorting the maps", opSortColorMaps, false, false},
      {"merging the maps", 0, true, false},
      {"every option", opAll, false, false},
      {"as the wizard", 0, false, true},
  };
  for (const char* Name : {"tiles.gif", "zoom-O2.gif", "boards.gif", "sprites.gif"}) {
    const TBytes Input = ReadBytes(Path(Name));
    size_t EveryOption = 0;
    for (const TRun& Run : Runs) {
      SCOPED_TRACE(std::string(Name) + ", " + Run.Name);
      TGIFImage Image;
      Image.OnWarning = [](TObject*, Integer, const std::string&) {};
      Image.LoadFromFile(Path(Name));
      // Written as an optimised document is, each frame in the smaller of
      // its codings.
      Image.SetCompactCoding(true);
      ASSERT_NO_THROW({
        if (Run.Options != 0) Image.Optimize(Run.Options);
        if (Run.Merge) Image.MergeLocalColorMaps(false, true);
        if (Run.Wizard) OptimizeAsTheWizard(Image);
      });
      const TBytes Output = SavedBytes(Image);
      EXPECT_LE(Output.size(), Input.size());
      if (Run.Options == opAll) EveryOption = Output.size();
      if (!Run.Wizard) continue;
      // Sorting and merging the maps after the options add nothing.
      EXPECT_LE(Output.size(), EveryOption);
      WriteFile(Path("after.gif"), Output);
      std::vector<TRgbPicture> Expected, Actual;
      ASSERT_TRUE(Coalesced(Path(Name), clFuchsia, Expected));
      ASSERT_TRUE(Coalesced(Path("after.gif"), clFuchsia, Actual));
      EXPECT_TRUE(Actual == Expected);
    }
  }
}

// gifsicle's rewrite of a video encoder's animation of one still picture:
// a global table of the 32 colours the first frame shows, its transparent
// index among them, and four single-pixel frames flagged transparent at
// index 32, past the table. Optimised by each option alone, by all of
// them, and as the optimisation wizard runs them, it is never written
// larger than it was read, its table stays at 32 entries, and it shows what
// it showed.
TEST_F(OptimizerPeer, ATransparentIndexPastTheTableGrowsNoFile) {
  if (!HaveProgram("gifsicle") || RunProgram({"ffmpeg", "-version"}).Status != 0)
    GTEST_SKIP() << "gifsicle or ffmpeg is not installed";
  ASSERT_EQ(RunProgram({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "rgbtestsrc=size=100x100:rate=5:duration=1", "-frames:v", "5", "-vf",
                        "split[a][b];[a]palettegen=max_colors=32[p];[b][p]paletteuse",
                        Path("video.gif")})
                .Status,
            0);
  ASSERT_EQ(RunProgram({"gifsicle", "-i", Path("video.gif"), "-o", Path("still.gif")}).Status, 0);
  const TBytes Input = ReadBytes(Path("still.gif"));
  {
    // What the peers wrote: the table of 32, index 32 flagged past it.
    const ztest::TRefImage Ref = ztest::GiflibDecode(Input);
    ASSERT_EQ(Ref.GlobalColors.size(), 32u);
    ASSERT_EQ(Ref.Frames.size(), 5u);
    EXPECT_EQ(Ref.Frames[1].TransparentIndex, 32);
  }
  std::vector<TRgbPicture> Expected, Actual;
  ASSERT_TRUE(Coalesced(Path("still.gif"), clFuchsia, Expected));
  for (const TOptimizeOptions Options :
       {opTrim, opMaskUnchanged, opStripHidden, opSortColorMaps, opReduceColors, opAll,
        TOptimizeOptions{0}}) {
    const bool Wizard = Options == 0;
    SCOPED_TRACE(Wizard ? "as the wizard" : "options " + std::to_string(Options));
    TGIFImage Image;
    Image.LoadFromFile(Path("still.gif"));
    Image.SetCompactCoding(true);
    if (Wizard)
      OptimizeAsTheWizard(Image);
    else
      Image.Optimize(Options);
    const TBytes Output = SavedBytes(Image);
    EXPECT_LE(Output.size(), Input.size());
    EXPECT_LE(ztest::GiflibDecode(Output).GlobalColors.size(), 32u);
    WriteFile(Path("after.gif"), Output);
    ASSERT_TRUE(Coalesced(Path("after.gif"), clFuchsia, Actual));
    EXPECT_TRUE(Actual == Expected);
  }
}

// A first frame that covers the screen with a transparent border is
// trimmed; the screen it no longer covers must still read transparent, not
// in the background colour, for readers that tell the two apart.
TEST_F(OptimizerPeer, TrimmingTheFirstFrameKeepsTheUncoveredScreenTransparent) {
  TGIFImage Image;
  Image.GetHeader()->SetWidth(30);
  Image.GetHeader()->SetHeight(20);
  for (TColor C : {clLime, clRed, clBlue, clBlack}) Image.GetGlobalColorMap()->AddColor(C);
  Image.GetHeader()->SetBackgroundColorIndex(0);
  std::vector<Byte> First(30 * 20, 3);
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 25; ++x) First[size_t(y * 30 + x)] = Byte(1 + (x + y) % 2);
  std::vector<Byte> Second = First;
  for (int y = 8; y < 11; ++y)
    for (int x = 12; x < 16; ++x) Second[size_t(y * 30 + x)] = 2;
  AddScreenFrame(Image, First, 20, dpNone)->GetGraphicControlExtension()->SetTransparent(true);
  Image.GetImages()->FrameAt(0)->GetGraphicControlExtension()->SetTransparentColorIndex(3);
  AddScreenFrame(Image, Second, 20, dpNone)->GetGraphicControlExtension()->SetTransparent(true);
  Image.GetImages()->FrameAt(1)->GetGraphicControlExtension()->SetTransparentColorIndex(3);
  const TBytes Before = SavedBytes(Image);
  Image.Optimize(opTrim | opMaskUnchanged | opStripHidden | opSortColorMaps);
  EXPECT_TRUE(Image.MergeLocalColorMaps());
  EXPECT_NE(Image.GetImages()->FrameAt(0)->PlacementRect(), Rect(0, 0, 30, 20));
  WriteFile(Path("before.gif"), Before);
  WriteFile(Path("after.gif"), SavedBytes(Image));
  // Transparent places read as a colour the animation never shows.
  std::vector<TRgbPicture> Expected, Actual;
  ASSERT_TRUE(Coalesced(Path("before.gif"), clFuchsia, Expected));
  ASSERT_TRUE(Coalesced(Path("after.gif"), clFuchsia, Actual));
  EXPECT_TRUE(Actual == Expected);
  EXPECT_NE(Expected.front()[0], 0);  // the corner reads transparent
}

}  // namespace
