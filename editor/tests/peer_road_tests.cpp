// The editor's road against its peers, the regression guard of what a
// user makes: files written at test time by ffmpeg, ImageMagick and
// gifsicle go through the editor's own commands (open, insert, the
// wizard, AVI import, save), and every file the editor saves is read back
// by ImageMagick and gifsicle, never by the editor. A missing peer skips.
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/tests/live_main_support.h"
#include "gif/gif_image.h"
#include "testing/run_program.h"

namespace editortest {
namespace {

bool HavePeers() { return ztest::HaveImageMagick() && ztest::HaveProgram("gifsicle"); }

// The frames ImageMagick coalesces from a GIF file: each the whole screen,
// 8-bit RGBA.
struct TCoalesced {
  Integer Width = 0, Height = 0;
  std::vector<std::string> Frames;
};

TCoalesced Coalesce(const std::string& Path) {
  TCoalesced Out;
  const ztest::TRun Size =
      ztest::RunProgram({"convert", Path, "-coalesce", "-format", "%w %h\n", "info:"});
  EXPECT_EQ(Size.Status, 0) << Path;
  std::istringstream(Size.Output) >> Out.Width >> Out.Height;
  const ztest::TRun Pixels =
      ztest::RunProgram({"convert", Path, "-coalesce", "-depth", "8", "rgba:-"});
  EXPECT_EQ(Pixels.Status, 0) << Path;
  const size_t FrameBytes = size_t(Out.Width) * size_t(Out.Height) * 4;
  if (FrameBytes == 0) return Out;
  EXPECT_EQ(Pixels.Output.size() % FrameBytes, 0u) << Path;
  for (size_t At = 0; At + FrameBytes <= Pixels.Output.size(); At += FrameBytes)
    Out.Frames.push_back(Pixels.Output.substr(At, FrameBytes));
  return Out;
}

// Pixels of two RGBA pictures that differ: two transparent pixels are
// alike whatever colour they carry.
Integer DifferingPixels(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return -1;
  Integer Count = 0;
  for (size_t i = 0; i + 3 < A.size(); i += 4) {
    const bool ClearA = A[i + 3] == 0, ClearB = B[i + 3] == 0;
    if (ClearA && ClearB) continue;
    if (ClearA != ClearB || A.compare(i, 4, B, i, 4) != 0) ++Count;
  }
  return Count;
}

// What gifsicle tells of a file: its loop ("none", "forever" or the count
// of repetitions) and each image's disposal ("" when it names none).
struct TGifsicleInfo {
  int Status = -1;
  std::string Loop = "none";
  std::vector<std::string> Disposals;
};

TGifsicleInfo GifsicleInfo(const std::string& Path) {
  TGifsicleInfo Info;
  const ztest::TRun Run = ztest::RunProgram({"gifsicle", "--info", Path});
  Info.Status = Run.Status;
  std::istringstream Lines(Run.Output);
  for (std::string Line; std::getline(Lines, Line);) {
    if (Line.find("loop forever") != std::string::npos) Info.Loop = "forever";
    if (const size_t At = Line.find("loop count "); At != std::string::npos)
      Info.Loop = Line.substr(At + 11);
    if (Line.find("+ image #") != std::string::npos) Info.Disposals.emplace_back();
    if (const size_t At = Line.find("disposal ");
        At != std::string::npos && !Info.Disposals.empty()) {
      std::istringstream(Line.substr(At + 9)) >> Info.Disposals.back();
    }
  }
  return Info;
}

class PeerRoadTest : public LiveMainTest {
 protected:
  void SetUp() override {
    LiveMainTest::SetUp();
    if (!HavePeers()) GTEST_SKIP() << "ImageMagick or gifsicle is not installed";
  }
  void Make(const std::vector<std::string>& Args) {
    ASSERT_EQ(ztest::RunProgram(Args).Status, 0) << Args.front() << " " << Args.back();
  }
  // Raw 8-bit RGB pixels of Width x Height for ImageMagick's "rgb:" reader,
  // each Colour(x, y) 0xRRGGBB.
  void WriteRgb(const std::string& Name, int Width, int Height,
                const std::function<uint32_t(int x, int y)>& Colour) {
    std::string Bytes;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const uint32_t c = Colour(x, y);
        Bytes += {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
      }
    ztest::WriteFile(FFiles / Name, Bytes);
  }
  // Opens Name from the test's folder through the Open command's dialog.
  void Open(TLiveMain* Form, const std::string& Name) {
    Form->ImageFolder = FFiles.Path();
    TUITest::AnswerNextFileDialog(Name);
    Form->RunCommand(cmdOpen);
    TUITest::RunUntilIdle();
  }
  // Saves through Save As under Name, in the test's folder; the file is
  // then checked by both peers.
  void SaveAs(TLiveMain* Form, const std::string& Name) {
    Form->dlgSave->SetInitialDir(FFiles.Path());
    TUITest::AnswerNextFileDialog(FFiles / Name);
    Form->RunCommand(cmdSaveAs);
    TUITest::RunUntilIdle();
    ASSERT_EQ(GifsicleInfo(FFiles / Name).Status, 0) << Name;
    ASSERT_EQ(ztest::RunProgram({"identify", FFiles / Name}).Status, 0) << Name;
  }

  ztest::TTempFolder FFiles;
};

// Delta-coded animations as each peer writes them: an open and a save keep
// every frame's picture and disposal.
TEST_F(PeerRoadTest, OpenAndSaveKeepEveryFrameAsItWas) {
  const bool HaveFfmpeg = ztest::RunProgram({"ffmpeg", "-version"}).Status == 0;
  // A disc moving over a stripe, the frames for ImageMagick's and
  // gifsicle's optimisers.
  std::vector<std::string> Frames = {"convert", "-delay", "10", "-size", "40x30", "-depth", "8"};
  for (int f = 0; f < 6; ++f) {
    const std::string Name = "disc" + std::to_string(f) + ".rgb";
    WriteRgb(Name, 40, 30, [f](int x, int y) -> uint32_t {
      const int Dx = x - (6 + f * 5), Dy = y - 15;
      if (Dx * Dx + Dy * Dy < 36) return 0xFF0000;
      return y >= 10 && y < 15 ? 0x000080 : 0xFFFFFF;
    });
    Frames.push_back("rgb:" + (FFiles / Name));
  }
  Frames.insert(Frames.end(), {"-loop", "0", FFiles / "plain.gif"});
  Make(Frames);
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;
  };
  std::vector<TCase> Cases = {
      {"magick.gif",
       {"convert", FFiles / "plain.gif", "-layers", "optimize", FFiles / "magick.gif"}},
      {"gifsicle.gif", {"gifsicle", "-O2", FFiles / "plain.gif", "-o", FFiles / "gifsicle.gif"}},
  };
  // Life: every frame after the first the whole screen, transparent where
  // nothing changed, kept under the next.
  if (HaveFfmpeg)
    Cases.push_back({"ffmpeg.gif",
                     {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                      "life=size=48x32:rate=10:mold=10:ratio=0.3:seed=7", "-frames:v", "24",
                      "-pix_fmt", "rgb8", FFiles / "ffmpeg.gif"}});
  TLiveMain* Form = MakeLive();
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Make(Case.Args);
    Open(Form, Case.Name);
    ASSERT_EQ(Form->FileName, FFiles / Case.Name);
    const std::string Saved = std::string("saved-") + Case.Name;
    ASSERT_NO_FATAL_FAILURE(SaveAs(Form, Saved));
    const TCoalesced Before = Coalesce(FFiles / Case.Name), After = Coalesce(FFiles / Saved);
    ASSERT_EQ(After.Width, Before.Width);
    ASSERT_EQ(After.Height, Before.Height);
    ASSERT_EQ(After.Frames.size(), Before.Frames.size());
    for (size_t i = 0; i < Before.Frames.size(); ++i)
      EXPECT_EQ(DifferingPixels(Before.Frames[i], After.Frames[i]), 0) << "frame " << i;
    EXPECT_EQ(GifsicleInfo(FFiles / Saved).Disposals, GifsicleInfo(FFiles / Case.Name).Disposals);
  }
  if (!HaveFfmpeg) GTEST_SKIP() << "ffmpeg is not installed";
}

}  // namespace
}  // namespace editortest
