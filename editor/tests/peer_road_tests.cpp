// The editor's road against its peers, the regression guard of what a
// user makes: files written at test time by ffmpeg, ImageMagick and
// gifsicle go through the editor's own commands (open, insert, the
// wizard, AVI import, save), and every file the editor saves is read back
// by ImageMagick and gifsicle, never by the editor. A missing peer skips.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/file_utils.h"
#include "editor/frame_size_form.h"
#include "editor/gif_optimize_form.h"
#include "editor/palette_dialog.h"
#include "editor/tests/live_main_support.h"
#include "gif/gif_image.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "testing/giflib/giflib_reference.h"
#include "testing/metafile_builder.h"
#include "testing/picture_support.h"
#include "testing/run_program.h"
#include "toolbars/bar_button.h"

namespace editortest {
namespace {

bool HavePeers() { return ztest::HaveImageMagick() && ztest::HaveProgram("gifsicle"); }

bool HaveFfmpeg() {
  static const bool Present = ztest::RunProgram({"ffmpeg", "-version"}).Status == 0;
  return Present;
}

// Pictures as 8-bit RGBA rows, top row first: what ImageMagick reads from a
// file, or coalesces from a GIF file (each frame the whole screen).
struct TPictures {
  Integer Width = 0, Height = 0;
  std::vector<std::string> Frames;
};

void SplitFrames(TPictures& Out, const std::string& Pixels, const std::string& Path) {
  const size_t FrameBytes = size_t(Out.Width) * size_t(Out.Height) * 4;
  if (FrameBytes == 0) return;
  EXPECT_EQ(Pixels.size() % FrameBytes, 0u) << Path;
  for (size_t At = 0; At + FrameBytes <= Pixels.size(); At += FrameBytes)
    Out.Frames.push_back(Pixels.substr(At, FrameBytes));
}

TPictures ReadRgba(const std::string& Path, const std::vector<std::string>& Options = {}) {
  TPictures Out;
  const ztest::TRun Size = ztest::RunProgram({"identify", "-format", "%W %H\n", Path + "[0]"});
  EXPECT_EQ(Size.Status, 0) << Path;
  std::istringstream(Size.Output) >> Out.Width >> Out.Height;
  std::vector<std::string> Args{"convert", Path};
  Args.insert(Args.end(), Options.begin(), Options.end());
  Args.insert(Args.end(), {"-depth", "8", "rgba:-"});
  const ztest::TRun Pixels = ztest::RunProgram(Args);
  EXPECT_EQ(Pixels.Status, 0) << Path;
  SplitFrames(Out, Pixels.Output, Path);
  return Out;
}

// A GIF file's frames as ImageMagick coalesces them, each the logical
// screen's size (read from the file's own header).
TPictures Coalesce(const std::string& Path) {
  TPictures Out;
  const std::string Bytes = ztest::ReadFile(Path);
  if (Bytes.size() < 10) {
    ADD_FAILURE() << Path << " is no GIF file";
    return Out;
  }
  Out.Width = uint8_t(Bytes[6]) | uint8_t(Bytes[7]) << 8;
  Out.Height = uint8_t(Bytes[8]) | uint8_t(Bytes[9]) << 8;
  const ztest::TRun Pixels =
      ztest::RunProgram({"convert", Path, "-coalesce", "-depth", "8", "rgba:-"});
  EXPECT_EQ(Pixels.Status, 0) << Path;
  SplitFrames(Out, Pixels.Output, Path);
  return Out;
}

// Pixels of two RGBA pictures that differ by more than Tolerance in a
// channel: two transparent pixels are alike whatever colour they carry.
Integer DifferingPixels(const std::string& A, const std::string& B, int Tolerance = 0) {
  if (A.size() != B.size()) return -1;
  Integer Count = 0;
  for (size_t i = 0; i + 3 < A.size(); i += 4) {
    const bool ClearA = A[i + 3] == 0, ClearB = B[i + 3] == 0;
    if (ClearA && ClearB) continue;
    bool Differs = ClearA != ClearB;
    for (size_t c = 0; c < 3; ++c)
      Differs = Differs || std::abs(int(uint8_t(A[i + c])) - int(uint8_t(B[i + c]))) > Tolerance;
    if (Differs) ++Count;
  }
  return Count;
}

// The pixels of a 24-bit picture that differ from an RGBA one laid over
// Background.
Integer DifferingFrom(TBitmap& Picture, const std::string& Rgba, Integer Width, TColor Background) {
  if (Picture.GetWidth() != Width ||
      size_t(Picture.GetWidth()) * size_t(Picture.GetHeight()) * 4 != Rgba.size())
    return -1;
  Integer Count = 0;
  for (Integer y = 0; y < Picture.GetHeight(); ++y)
    for (Integer x = 0; x < Width; ++x) {
      const size_t At = (size_t(y) * size_t(Width) + size_t(x)) * 4;
      const TColor Want = Rgba[At + 3] == 0
                              ? Background
                              : static_cast<TColor>(RGB(uint8_t(Rgba[At]), uint8_t(Rgba[At + 1]),
                                                        uint8_t(Rgba[At + 2])));
      if (ztest::Pixel24(Picture, x, y) != Want) ++Count;
    }
  return Count;
}

// What gifsicle tells of a file: its loop ("none", "forever" or the count
// of repetitions), each image's disposal ("" when it names none) and its
// line of disposal and delay ("" without), and the comment after the last
// image.
struct TGifsicleInfo {
  int Status = -1;
  std::string Loop = "none";
  std::vector<std::string> Disposals;
  std::vector<std::string> Timings;
  std::string EndComment;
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
    if (const size_t At = Line.find("end comment "); At != std::string::npos)
      Info.EndComment = Line.substr(At + 12);
    if (Line.find("+ image #") != std::string::npos) {
      Info.Disposals.emplace_back();
      Info.Timings.emplace_back();
    }
    if (Info.Disposals.empty()) continue;
    if (const size_t At = Line.find("disposal "); At != std::string::npos)
      std::istringstream(Line.substr(At + 9)) >> Info.Disposals.back();
    if (Line.find("disposal ") != std::string::npos || Line.find("delay ") != std::string::npos)
      Info.Timings.back() = Line.substr(Line.find_first_not_of(' '));
  }
  return Info;
}

// Pixels that differ (as DifferingPixels counts them) where Before does not
// show the opaque colour Color: what a command that makes Color transparent
// may not change.
Integer DifferingBesides(const std::string& Before, const std::string& After, TColor Color) {
  if (Before.size() != After.size()) return -1;
  Integer Count = 0;
  for (size_t i = 0; i + 3 < Before.size(); i += 4) {
    const bool ShowsColor = Before[i + 3] != 0 &&
                            RGB(uint8_t(Before[i]), uint8_t(Before[i + 1]),
                                uint8_t(Before[i + 2])) == static_cast<COLORREF>(Color);
    if (!ShowsColor && DifferingPixels(Before.substr(i, 4), After.substr(i, 4)) != 0) ++Count;
  }
  return Count;
}

// A frame's graphic control as giflib reads it: "none", or the delay, the
// disposal and the transparent colour.
std::string ControlOf(const ztest::TRefImage& Image, size_t Frame) {
  const ztest::TRefFrame& F = Image.Frames[Frame];
  if (!F.HasControl) return "none";
  std::string Out = std::to_string(F.Delay) + " " + std::to_string(F.Disposal);
  if (F.Transparent) {
    const std::vector<ztest::TRefColor>& Colors = Image.ColorsOf(F);
    const size_t T = size_t(F.TransparentIndex);
    Out += T < Colors.size() ? " clear " + std::to_string(Colors[T].Red) + "," +
                                   std::to_string(Colors[T].Green) + "," +
                                   std::to_string(Colors[T].Blue)
                             : " clear beyond";
  }
  return Out;
}

// How gifsicle names the loop of a number of plays (0: for ever).
std::string LoopNamed(Integer Plays) {
  return Plays == 0 ? "forever" : Plays == 1 ? "none" : std::to_string(Plays - 1);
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
  // A PNG file of Width x Height written by ImageMagick from raw pixels,
  // each Colour(x, y) 0xAARRGGBB (alpha 0 transparent); its path. (The
  // pictures go through PNG, whose writer keeps a few colours as they are,
  // because ImageMagick's reduction of raw pixels to a GIF's colours takes
  // seconds; a Palette PNG of at most 256 colours, which ImageMagick turns
  // into a GIF without reducing it again, half a second less a picture.)
  std::string WritePicture(const std::string& Name, int Width, int Height,
                           const std::function<uint32_t(int x, int y)>& Colour,
                           bool Palette = false) {
    std::string Bytes;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const uint32_t c = Colour(x, y);
        Bytes += {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c),
                  static_cast<char>(c >> 24)};
      }
    ztest::WriteFile(FFiles / (Name + ".rgba"), Bytes);
    const std::string Size = std::to_string(Width) + "x" + std::to_string(Height);
    Make({"convert", "-size", Size, "-depth", "8", "rgba:" + (FFiles / (Name + ".rgba")),
          (Palette ? "png8:" : "") + (FFiles / (Name + ".png"))});
    return FFiles / (Name + ".png");
  }
  // A GIF animation of Frames pictures of 40 x 30 written by ImageMagick,
  // each frame disposed as Dispose says.
  void MakeAnimation(const std::string& Name, int Frames, const std::string& Dispose,
                     const std::function<uint32_t(int f, int x, int y)>& Colour) {
    std::vector<std::string> Args = {"convert", "-delay", "10", "-dispose", Dispose};
    for (int f = 0; f < Frames; ++f)
      Args.push_back(WritePicture(Name + std::to_string(f), 40, 30,
                                  [&](int x, int y) { return Colour(f, x, y); }, true));
    Args.insert(Args.end(), {"-loop", "0", FFiles / Name});
    Make(Args);
  }
  TLiveMain* MakeRoad() {
    TLiveMain* Form = MakeLive();
    Form->SetBounds(0, 0, 1000, 900);
    Form->ImageFolder = FFiles.Path();
    return Form;
  }
  // Opens Name from the test's folder through the Open command's dialog.
  void Open(TLiveMain* Form, const std::string& Name) {
    TUITest::AnswerNextFileDialog(Name);
    Form->RunCommand(cmdOpen);
    TUITest::RunUntilIdle();
    ASSERT_EQ(Form->FileName, FFiles / Name);
  }
  // Saves through Save As under Name, in the test's folder, and has
  // gifsicle read it (each test has ImageMagick read it too).
  void SaveAs(TLiveMain* Form, const std::string& Name) {
    Form->dlgSave->SetInitialDir(FFiles.Path());
    TUITest::AnswerNextFileDialog(FFiles / Name);
    Form->RunCommand(cmdSaveAs);
    TUITest::RunUntilIdle();
    ASSERT_EQ(Form->FileName, FFiles / Name);
    ASSERT_EQ(GifsicleInfo(FFiles / Name).Status, 0) << Name;
  }
  // Clicks row Row of the frame list, as a user does.
  static void ClickRow(TfrmGifMain* Form, Integer Row, TShiftState Shift = TShiftState{}) {
    TListItem* Item = Form->lvFiles->GetItems()->GetItem(Row);
    Item->MakeVisible(false);
    const TRect R = Item->DisplayRect(drBounds);
    TUITest::ClickAt(Form->lvFiles, R.Left + 20, (R.Top + R.Bottom) / 2, mbLeft, Shift);
    TUITest::RunUntilIdle();
  }
  // The still preview against a coalesced frame over the tab's colour.
  static Integer PreviewDiffers(TfrmGifMain* Form, const TPictures& Coalesced, size_t Frame) {
    TBitmap Shown;
    Shown.Assign(Form->imgPreview->GetPicture()->GetGraphic());
    Shown.SetPixelFormat(pf24bit);
    return DifferingFrom(Shown, Coalesced.Frames[Frame], Coalesced.Width,
                         ColorToRGB(Form->tsPreview->GetColor()));
  }

  // What ImageMagick, gifsicle and giflib tell of a file in the test's
  // folder.
  struct TSeen {
    std::string Name;
    TPictures Magick;
    TGifsicleInfo Info;
    ztest::TRefImage Ref;
  };
  TSeen See(const std::string& Name) {
    TSeen Seen;
    Seen.Name = Name;
    Seen.Magick = Coalesce(FFiles / Name);
    Seen.Info = GifsicleInfo(FFiles / Name);
    Seen.Ref = ztest::GiflibDecodeFile(FFiles / Name);
    return Seen;
  }
  // ImageMagick shows After as it showed Before but where Before showed
  // the opaque colour Color (clNone: nowhere); the pixels that differ
  // there. The same for ffmpeg is checked by CheckWithFfmpeg.
  // With Merged, a frame that shows what the one before it shows counts
  // with it (an optimiser may drop it, its delay going to the one before),
  // and the time each picture shows is compared too.
  Integer ExpectShownAlike(const TSeen& Before, const TSeen& After, TColor Color,
                           bool Merged = false) {
    FFfmpegChecks.push_back({Before.Name, After.Name, Color, Merged});
    if (Merged) {
      const std::vector<Integer> WasShown = ShowingTimes(Before.Name, Before.Magick);
      EXPECT_EQ(ShowingTimes(After.Name, After.Magick), WasShown);
    }
    return ExpectFramesAlike(Before.Magick, After.Magick, Color, "ImageMagick", Merged);
  }
  // The pictures of a file, consecutive equal ones counted once.
  static TPictures Merge(TPictures Pictures) {
    std::vector<std::string> Kept;
    for (std::string& Frame : Pictures.Frames)
      if (Kept.empty() || DifferingPixels(Kept.back(), Frame) != 0) Kept.push_back(std::move(Frame));
    Pictures.Frames = std::move(Kept);
    return Pictures;
  }
  // How long each of those pictures shows, in hundredths (ImageMagick's
  // delays).
  std::vector<Integer> ShowingTimes(const std::string& Name, const TPictures& Pictures) {
    const ztest::TRun Run = ztest::RunProgram({"identify", "-format", "%T\n", FFiles / Name});
    std::istringstream Lines(Run.Output);
    std::vector<Integer> Times;
    for (size_t i = 0; i < Pictures.Frames.size(); ++i) {
      Integer Delay = 0;
      Lines >> Delay;
      if (i > 0 && DifferingPixels(Pictures.Frames[i - 1], Pictures.Frames[i]) == 0)
        Times.back() += Delay;
      else
        Times.push_back(Delay);
    }
    return Times;
  }
  static Integer ExpectFramesAlike(const TPictures& WasAll, const TPictures& IsAll, TColor Color,
                                   const char* Peer, bool Merged) {
    const TPictures Was = Merged ? Merge(WasAll) : WasAll;
    const TPictures Is = Merged ? Merge(IsAll) : IsAll;
    EXPECT_EQ(Is.Width, Was.Width) << Peer;
    EXPECT_EQ(Is.Height, Was.Height) << Peer;
    if (Is.Frames.size() != Was.Frames.size()) {
      ADD_FAILURE() << Peer << " shows " << Is.Frames.size() << " frames, not "
                    << Was.Frames.size();
      return -1;
    }
    Integer Changed = 0;
    for (size_t i = 0; i < Was.Frames.size(); ++i) {
      EXPECT_EQ(DifferingBesides(Was.Frames[i], Is.Frames[i], Color), 0)
          << Peer << " frame " << i;
      Changed += DifferingPixels(Was.Frames[i], Is.Frames[i]);
    }
    return Changed;
  }
  // The comparisons of ExpectShownAlike as ffmpeg decodes the files, every
  // file read by one run of ffmpeg (whose start costs more than a small
  // file), each frame the whole screen.
  void CheckWithFfmpeg() {
    std::vector<std::string> Names;
    for (const TFfmpegCheck& Check : FFfmpegChecks)
      for (const std::string& Name : {Check.Before, Check.After})
        if (std::find(Names.begin(), Names.end(), Name) == Names.end()) Names.push_back(Name);
    std::vector<std::string> Args = {"ffmpeg", "-v", "error", "-y"};
    for (const std::string& Name : Names) Args.insert(Args.end(), {"-i", FFiles / Name});
    for (size_t i = 0; i < Names.size(); ++i)
      Args.insert(Args.end(), {"-map", std::to_string(i) + ":v", "-fps_mode", "passthrough", "-f",
                               "rawvideo", "-pix_fmt", "rgba", FFiles / (Names[i] + ".ffmpeg")});
    ASSERT_EQ(ztest::RunProgram(Args).Status, 0);
    std::map<std::string, TPictures> Decoded;
    for (const std::string& Name : Names) {
      TPictures& Out = Decoded[Name];
      const std::string Bytes = ztest::ReadFile(FFiles / Name);
      ASSERT_GE(Bytes.size(), 10u) << Name;
      Out.Width = uint8_t(Bytes[6]) | uint8_t(Bytes[7]) << 8;
      Out.Height = uint8_t(Bytes[8]) | uint8_t(Bytes[9]) << 8;
      SplitFrames(Out, ztest::ReadFile(FFiles / (Name + ".ffmpeg")), Name);
    }
    for (const TFfmpegCheck& Check : FFfmpegChecks) {
      SCOPED_TRACE(Check.After);
      ExpectFramesAlike(Decoded[Check.Before], Decoded[Check.After], Check.Color, "ffmpeg",
                        Check.Merged);
    }
    FFfmpegChecks.clear();
  }
  // The first pixel of the frame that is not transparent, in the frame's
  // own place.
  static TPoint OpaquePixel(gif::TGIFSubImage* Frame) {
    gif::TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
    const Integer Clear =
        Frame->GetTransparent() && Control != nullptr ? Control->GetTransparentColorIndex() : -1;
    for (Integer y = 0; y < Frame->GetHeight(); ++y)
      for (Integer x = 0; x < Frame->GetWidth(); ++x)
        if (Frame->PixelAt(x, y) != Clear) return {x, y};
    return {-1, -1};
  }
  // Clicks Button, answers the palette dialog it opens with a click on the
  // pixel At of its picture and OK; the colour picked.
  static TColor PickColour(widgets::TWsButton* Button, TPoint At) {
    TColor Picked = clNone;
    TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
      auto* Dialog = dynamic_cast<TfrmPalette*>(Shown);
      ASSERT_NE(Dialog, nullptr) << Shown->GetCaption();
      TUITest::ClickAt(Dialog->pbImage, At.X, At.Y);
      TUITest::RunUntilIdle();
      Picked = Dialog->GetSelectedColor();
      TUITest::Click(Dialog->btnOk);
    });
    EXPECT_TRUE(Button->GetEnabled()) << Button->GetName();
    TUITest::Click(Button);
    TUITest::RunUntilIdle();
    return Picked;
  }
  // Selects every row as a user does (Ctrl+A in the list).
  static void SelectAll(TfrmGifMain* Form) {
    Form->lvFiles->SetFocus();
    TUITest::PressKey('A', TShiftState{ssCtrl});
    TUITest::RunUntilIdle();
    ASSERT_EQ(Form->SelectedRowCount(), Form->FrameRowCount());
  }

  ztest::TTempFolder FFiles;

 private:
  struct TFfmpegCheck {
    std::string Before, After;
    TColor Color;
    bool Merged;
  };
  std::vector<TFfmpegCheck> FFfmpegChecks;
};

// A disc that blinks over a checked ground (ImageMagick keeps it with
// "previous" disposals), and one that moves over a transparent ground
// (gifsicle clears it with "background" disposals).
uint32_t Blinking(int f, int x, int y) {
  const int Dx = x - (6 + f * 5), Dy = y - 15;
  if (f % 2 == 1 && Dx * Dx + Dy * Dy < 36) return 0xFFFF0000;
  return (x / 4 + y / 4) % 2 != 0 ? 0xFF000080 : 0xFFFFFFFF;
}

uint32_t Moving(int f, int x, int y) {
  const int Dx = x - (6 + f * 5), Dy = y - 15;
  if (Dx * Dx + Dy * Dy < 36) return 0xFFFF0000;
  return y >= 10 && y < 13 ? 0xFF000080 : 0;
}

// Delta-coded animations as each peer writes them: opened, each frame
// shows in the still preview as the animation shows it, and a save keeps
// every frame's picture and disposal.
TEST_F(PeerRoadTest, OpenShowAndSaveKeepEveryFrameAsItWas) {
  MakeAnimation("blinking.gif", 6, "None", Blinking);
  MakeAnimation("moving.gif", 6, "Background", Moving);
  // The moving disc kept under the next frame: transparent frames over
  // the whole screen that leave a trail.
  MakeAnimation("trail.gif", 6, "None", Moving);
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;  // none: the file as made above
  };
  std::vector<TCase> Cases = {
      {"trail.gif", {}},
      {"magick-blinking.gif",
       {"convert", FFiles / "blinking.gif", "-layers", "optimize", FFiles / "magick-blinking.gif"}},
      {"magick-moving.gif",
       {"convert", FFiles / "moving.gif", "-layers", "optimize", FFiles / "magick-moving.gif"}},
      {"gifsicle-moving.gif",
       {"gifsicle", "-O2", FFiles / "moving.gif", "-o", FFiles / "gifsicle-moving.gif"}},
  };
  // Life: every frame after the first the whole screen, transparent where
  // nothing changed, kept under the next.
  if (HaveFfmpeg())
    Cases.push_back({"ffmpeg-life.gif",
                     {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                      "life=size=48x32:rate=10:mold=10:ratio=0.3:seed=7", "-frames:v", "8",
                      "-pix_fmt", "rgb8", FFiles / "ffmpeg-life.gif"}});
  TLiveMain* Form = MakeRoad();
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    if (!Case.Args.empty()) Make(Case.Args);
    const TPictures Before = Coalesce(FFiles / Case.Name);
    ASSERT_NO_FATAL_FAILURE(Open(Form, Case.Name));
    ASSERT_EQ(Form->FrameRowCount(), static_cast<Integer>(Before.Frames.size()));
    for (Integer Row = 0; Row < Form->FrameRowCount(); ++Row) {
      ClickRow(Form, Row);
      EXPECT_EQ(PreviewDiffers(Form, Before, size_t(Row)), 0) << "row " << Row;
    }
    const std::string Saved = std::string("saved-") + Case.Name;
    ASSERT_NO_FATAL_FAILURE(SaveAs(Form, Saved));
    const TPictures After = Coalesce(FFiles / Saved);
    ASSERT_EQ(After.Width, Before.Width);
    ASSERT_EQ(After.Height, Before.Height);
    ASSERT_EQ(After.Frames.size(), Before.Frames.size());
    for (size_t i = 0; i < Before.Frames.size(); ++i)
      EXPECT_EQ(DifferingPixels(Before.Frames[i], After.Frames[i]), 0) << "frame " << i;
    EXPECT_EQ(GifsicleInfo(FFiles / Saved).Disposals, GifsicleInfo(FFiles / Case.Name).Disposals);
  }
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
}

// The still preview follows the selection however it changes: narrowed by
// a click to a row that was selected already, and after frames are moved.
TEST_F(PeerRoadTest, TheStillPreviewFollowsTheSelection) {
  MakeAnimation("blinking.gif", 6, "None", Blinking);
  Make({"convert", FFiles / "blinking.gif", "-layers", "optimize", FFiles / "delta.gif"});
  const TPictures Shown = Coalesce(FFiles / "delta.gif");
  ASSERT_EQ(Shown.Frames.size(), 6u);
  TLiveMain* Form = MakeRoad();
  ASSERT_NO_FATAL_FAILURE(Open(Form, "delta.gif"));
  Form->lvFiles->SetFocus();
  TUITest::PressKey('A', TShiftState{ssCtrl});  // Select All
  TUITest::RunUntilIdle();
  ASSERT_EQ(Form->SelectedRowCount(), 6);
  ClickRow(Form, 3);
  ASSERT_EQ(Form->SelectedRowCount(), 1);
  EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Frame 4");
  EXPECT_EQ(PreviewDiffers(Form, Shown, 3), 0);
  // Frame 1 (a blinking disc over the ground) moved down twice: the row it
  // reaches shows it over the frames now before it.
  ClickRow(Form, 1);
  for (int i = 0; i < 2; ++i) {
    TUITest::PressKey('D', TShiftState{ssCtrl});  // Move Frame Down
    TUITest::RunUntilIdle();
  }
  ASSERT_TRUE(Form->RowSelected(3));
  SaveAs(Form, "moved.gif");
  const TPictures Moved = Coalesce(FFiles / "moved.gif");
  ASSERT_EQ(Moved.Frames.size(), 6u);
  EXPECT_EQ(PreviewDiffers(Form, Moved, 3), 0);
}

// Frames that carry no graphic control extension (gifsicle's merges of
// stills, a GIF87a pair) and a comment after the last image: opened, each
// row selected and then every row, saved: every frame shows as it did to
// ImageMagick and ffmpeg, no frame gains an extension, the comment stays
// after the last image and is no row.
TEST_F(PeerRoadTest, FramesWithoutControlsAndATrailingCommentStayAsTheyWere) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  // Stills by ffmpeg (its writer is quick where ImageMagick's reduction to a
  // GIF's colours takes half a second a picture): a red square placed on a
  // test picture, without any extension (GIF87a); three stills merged,
  // plainly and optimised.
  Make({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=60x40", "-f", "lavfi", "-i",
        "color=red:size=20x20", "-f", "lavfi", "-i", "mandelbrot=size=40x30", "-f", "lavfi", "-i",
        "gradients=size=40x30", "-f", "lavfi", "-i", "cellauto=size=40x30", "-map", "0",
        "-frames:v", "1", "-pix_fmt", "rgb8", FFiles / "a.gif", "-map", "1", "-frames:v", "1",
        "-pix_fmt", "rgb8", FFiles / "b.gif", "-map", "2", "-frames:v", "1", "-pix_fmt", "rgb8",
        FFiles / "s1.gif", "-map", "3", "-frames:v", "1", "-pix_fmt", "rgb8", FFiles / "s2.gif",
        "-map", "4", "-frames:v", "1", "-pix_fmt", "rgb8", FFiles / "s3.gif"});
  const std::vector<std::string> Plain = {"--no-loopcount", "--disposal", "none"};
  const std::vector<std::string> Stills = {FFiles / "s1.gif", FFiles / "s2.gif", FFiles / "s3.gif"};
  auto Gifsicle = [&](std::vector<std::string> Args, const std::string& Name) {
    Args.insert(Args.begin(), Plain.begin(), Plain.end());
    Args.insert(Args.begin(), "gifsicle");
    Args.insert(Args.end(), {"-o", FFiles / Name});
    Make(Args);
  };
  Gifsicle({FFiles / "a.gif", "-p", "10,10", FFiles / "b.gif"}, "pair.gif");
  ASSERT_EQ(ztest::ReadFile(FFiles / "pair.gif").substr(0, 6), "GIF87a");
  Gifsicle({"--merge", Stills[0], Stills[1], Stills[2]}, "stills.gif");
  Gifsicle({"-O2", "--merge", Stills[0], Stills[1], Stills[2]}, "optimised-stills.gif");
  // The pair with a comment between its last image and the trailer.
  const std::string Pair = ztest::ReadFile(FFiles / "pair.gif");
  ASSERT_EQ(Pair.back(), ';');
  const std::string Words = "the end of the pair";
  ztest::WriteFile(FFiles / "comment.gif", Pair.substr(0, Pair.size() - 1) + "\x21\xFE" +
                                               char(Words.size()) + Words + '\0' + ';');
  TLiveMain* Form = MakeRoad();
  for (const char* Name : {"pair.gif", "stills.gif", "optimised-stills.gif", "comment.gif"}) {
    SCOPED_TRACE(Name);
    const TSeen Before = See(Name);
    ASSERT_GE(Before.Ref.Frames.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(Open(Form, Name));
    ASSERT_EQ(Form->FrameRowCount(), static_cast<Integer>(Before.Ref.Frames.size()));
    for (Integer Row = Form->FrameRowCount() - 1; Row >= 0; --Row) ClickRow(Form, Row);
    ASSERT_NO_FATAL_FAILURE(SelectAll(Form));
    EXPECT_FALSE(Form->Modified);
    const std::string Saved = std::string("saved-") + Name;
    ASSERT_NO_FATAL_FAILURE(SaveAs(Form, Saved));
    const TSeen After = See(Saved);
    EXPECT_EQ(ExpectShownAlike(Before, After, clNone), 0);
    EXPECT_EQ(After.Info.Timings, Before.Info.Timings);
    EXPECT_EQ(After.Info.EndComment, Before.Info.EndComment);
    ASSERT_EQ(After.Ref.Frames.size(), Before.Ref.Frames.size());
    for (size_t i = 0; i < Before.Ref.Frames.size(); ++i)
      EXPECT_EQ(ControlOf(After.Ref, i), ControlOf(Before.Ref, i)) << "frame " << i;
  }
  EXPECT_EQ(GifsicleInfo(FFiles / "saved-comment.gif").EndComment, Words);
  CheckWithFfmpeg();
}

// Commands on delta-coded files (each frame after the first holds what
// changed and is clear elsewhere), as gifsicle, ImageMagick and ffmpeg
// write them; after each, saved: ImageMagick and ffmpeg show what they
// showed but where the command's colour was, and every frame the command
// leaves alone keeps its delay, disposal and transparency (gifsicle and
// giflib read them).
TEST_F(PeerRoadTest, CommandsOnDeltaCodedFilesChangeOnlyWhatTheyName) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  // ffmpeg's own delta coding of a game of life, and a test picture in
  // whole frames (ffmpeg's deltas turned off) whose frames ImageMagick and
  // gifsicle code as changes over the frame before.
  Make({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
        "life=size=48x32:rate=10:mold=10:ratio=0.3:seed=7", "-f", "lavfi", "-i",
        "testsrc2=size=40x30:rate=5", "-map", "0", "-frames:v", "8", "-pix_fmt", "rgb8",
        FFiles / "ffmpeg.gif", "-map", "1", "-frames:v", "5", "-pix_fmt", "rgb8", "-gifflags",
        "-offsetting-transdiff", FFiles / "full.gif"});
  Make({"convert", FFiles / "full.gif", "-layers", "optimize", FFiles / "magick.gif"});
  Make({"gifsicle", "-O2", FFiles / "full.gif", "-o", FFiles / "gifsicle.gif"});
  const std::vector<std::string> Names = {"ffmpeg.gif", "magick.gif", "gifsicle.gif"};
  TLiveMain* Form = MakeRoad();
  for (const std::string& Name : Names) {
    SCOPED_TRACE(Name);
    const TSeen Before = See(Name);
    const size_t Frames = Before.Ref.Frames.size();
    auto Transparent = [Form](Integer Index) {
      return Form->Document->GetImages()->FrameAt(Index)->GetTransparent();
    };

    // Every row selected, "Use Image Transparency" clicked and clicked
    // back: nothing changes.
    ASSERT_NO_FATAL_FAILURE(Open(Form, Name));
    ASSERT_NO_FATAL_FAILURE(SelectAll(Form));
    const bool Ticked = Form->chkAnimationTrans->GetChecked();
    for (bool Back : {false, true}) {
      TUITest::Click(Form->chkAnimationTrans);
      TUITest::RunUntilIdle();
      EXPECT_EQ(Form->chkAnimationTrans->GetChecked(), Back ? Ticked : !Ticked);
    }
    ASSERT_NO_FATAL_FAILURE(SaveAs(Form, "box-" + Name));
    const TSeen Box = See("box-" + Name);
    EXPECT_EQ(ExpectShownAlike(Before, Box, clNone), 0);
    EXPECT_EQ(Box.Info.Timings, Before.Info.Timings);
    for (size_t i = 0; i < Frames; ++i)
      EXPECT_EQ(ControlOf(Box.Ref, i), ControlOf(Before.Ref, i)) << "box, frame " << i;

    // A colour of frame 0 made transparent in the whole animation, from
    // a row whose frame is transparent (the buttons are there): only
    // where it showed changes, every frame keeps its delay and disposal,
    // and a frame that changed names the colour picked.
    ASSERT_NO_FATAL_FAILURE(Open(Form, Name));
    Integer Row = 1;
    while (Row < Form->FrameRowCount() && !Transparent(Row)) ++Row;
    ASSERT_LT(Row, Form->FrameRowCount());
    ClickRow(Form, Row);
    const TColor Picked = PickColour(Form->btnSelectTransColor,
                                     OpaquePixel(Form->Document->GetImages()->FrameAt(0)));
    ASSERT_NO_FATAL_FAILURE(SaveAs(Form, "image-" + Name));
    const TSeen Image = See("image-" + Name);
    EXPECT_GT(ExpectShownAlike(Before, Image, Picked), 0);
    EXPECT_EQ(Image.Info.Timings, Before.Info.Timings);
    const std::string Clear = " clear " + std::to_string(GetRValue(Picked)) + "," +
                              std::to_string(GetGValue(Picked)) + "," +
                              std::to_string(GetBValue(Picked));
    ASSERT_EQ(Image.Ref.Frames.size(), Frames);
    for (size_t i = 0; i < Frames; ++i) {
      const std::string Was = ControlOf(Before.Ref, i), Is = ControlOf(Image.Ref, i);
      const std::string Timing = Was == "none" ? "0 0" : Was.substr(0, Was.find(" clear"));
      EXPECT_TRUE(Is == Was || Is == Timing + Clear) << "image, frame " << i << ": " << Is;
    }
    EXPECT_EQ(ControlOf(Image.Ref, 0).substr(ControlOf(Image.Ref, 0).find(" clear")), Clear);

    // A colour of a transparent frame in the middle made transparent in
    // that frame alone.
    ASSERT_NO_FATAL_FAILURE(Open(Form, Name));
    auto Shows = [Form](Integer Index) {
      return OpaquePixel(Form->Document->GetImages()->FrameAt(Index)).X >= 0;
    };
    Row = Form->FrameRowCount() / 2;
    while (Row < Form->FrameRowCount() && !(Transparent(Row) && Shows(Row))) ++Row;
    ASSERT_LT(Row, Form->FrameRowCount());
    ClickRow(Form, Row);
    gif::TGIFSubImage* Chosen = Form->Document->GetImages()->FrameAt(Row);
    const TColor FramePicked = PickColour(Form->btnSelectFrameTransColor, OpaquePixel(Chosen));
    ASSERT_NO_FATAL_FAILURE(SaveAs(Form, "frame-" + Name));
    const TSeen One = See("frame-" + Name);
    EXPECT_GT(ExpectShownAlike(Before, One, FramePicked), 0);
    EXPECT_EQ(One.Info.Timings, Before.Info.Timings);
    for (size_t i = 0; i < size_t(Row); ++i)
      EXPECT_EQ(DifferingPixels(Before.Magick.Frames[i], One.Magick.Frames[i]), 0) << i;
    ASSERT_EQ(One.Ref.Frames.size(), Frames);
    for (size_t i = 0; i < Frames; ++i) {
      const std::string Was = ControlOf(Before.Ref, i), Is = ControlOf(One.Ref, i);
      if (i != size_t(Row)) {
        EXPECT_EQ(Is, Was) << "frame button, frame " << i;
      } else {
        EXPECT_EQ(Is, Was.substr(0, Was.find(" clear")) + " clear " +
                          std::to_string(GetRValue(FramePicked)) + "," +
                          std::to_string(GetGValue(FramePicked)) + "," +
                          std::to_string(GetBValue(FramePicked)));
      }
    }

    // The optimisation wizard as it comes: the sizes it tells are the
    // file's and the saved result's, and the result shows every frame as
    // the file did; a result no smaller is not taken.
    ASSERT_NO_FATAL_FAILURE(Open(Form, Name));
    std::string Current, Optimized, Total;
    TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
      auto* Wizard = dynamic_cast<TfrmGifOptimize*>(Shown);
      ASSERT_NE(Wizard, nullptr) << Shown->GetCaption();
      TUITest::Click(Wizard->btnNext);
      TUITest::Click(Wizard->btnNext);
      Current = Wizard->lblCurrSize->GetCaption();
      Optimized = Wizard->lblOptimizedSize->GetCaption();
      Total = Wizard->lblTotal->GetCaption();
      TUITest::Click(Wizard->btnNext);  // Finish
    });
    Form->RunCommand(cmdOptimize);
    TUITest::RunUntilIdle();
    const int64_t FileSize = FileSizeOf(FFiles / Name);
    EXPECT_EQ(Current, FormatByteCount(FileSize));
    if (Total == "None") {
      EXPECT_FALSE(Form->Modified);
      EXPECT_EQ(Form->FileName, FFiles / Name);
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(SaveAs(Form, "optimized-" + Name));
    EXPECT_EQ(Optimized, FormatByteCount(FileSizeOf(FFiles / ("optimized-" + Name))));
    EXPECT_LT(FileSizeOf(FFiles / ("optimized-" + Name)), FileSize);
    EXPECT_EQ(ExpectShownAlike(Before, See("optimized-" + Name), clNone, true), 0);
  }
  CheckWithFfmpeg();
}

// Four quarters and a stripe: a picture that shows which way up it is.
uint32_t Quarters(int x, int y) {
  if (y == 2 && x < 10) return 0xFF000000;
  if (y < 8) return x < 12 ? 0xFFFF0000 : 0xFF00FF00;
  return x < 12 ? 0xFF0000FF : 0xFFFFFF00;
}

// One picture of each format the editor reads, written by ImageMagick (the
// metafile, which no peer writes, built here), inserted into an opened
// animation and saved: each inserted frame is the picture as ImageMagick
// reads it, JPEG's within its loss.
TEST_F(PeerRoadTest, InsertedPicturesAreThePicturesTheirFilesHold) {
  const std::string Opaque = WritePicture("quarters", 24, 16, Quarters);
  // The same with a clear band across it, for the formats that keep
  // transparency.
  const std::string Holes = WritePicture(
      "band", 24, 16, [](int x, int y) { return y >= 5 && y < 11 ? 0u : Quarters(x, y); });
  // Cleared after each frame, so a picture with holes shows none of them.
  Make({"convert", "-dispose", "Background", "-delay", "20", Opaque, Opaque, FFiles / "start.gif"});
  struct TPicture {
    std::string Name;
    std::vector<std::string> Options;  // before the name
    int Tolerance;
    bool WithHoles = false;
  };
  const std::vector<TPicture> Pictures = {
      {"p.gif", {}, 0},
      {"p.bmp", {}, 0},
      {"p.jpg", {"-quality", "95"}, 48},
      {"p8.png", {}, 0},
      {"p16.png", {"-depth", "16"}, 0},
      {"p.tif", {"-compress", "None"}, 0},
      {"p.pcx", {}, 0},
      {"bottom-left.tga", {}, 0},
      {"top-left.tga", {"-orient", "top-left"}, 0},
      {"bottom-left32.tga", {"-alpha", "on"}, 0},
      {"p.ico", {}, 0},
      {"p.ppm", {}, 0},
      {"holes.gif", {}, 0, true},
      {"holes.png", {}, 0, true},
      {"holes.tga", {}, 0, true},
      {"holes.ico", {}, 0, true},
      {"holes.bmp", {}, 0, true},  // 32 bits, its alpha in the fourth byte
      {"holes.tif", {"-compress", "None"}, 0, true},
      // Grey with an alpha sample, of 8 and of 16 bits (whose high byte
      // is read where the peer rounds).
      {"grey-holes.tif", {"-type", "GrayscaleAlpha", "-depth", "8", "-compress", "None"}, 0, true},
      {"grey16-holes.tif",
       {"-type", "GrayscaleAlpha", "-depth", "16", "-compress", "None"},
       1,
       true},
  };
  std::string Names;
  for (const TPicture& P : Pictures) {
    std::vector<std::string> Args{"convert"};
    if (P.WithHoles)
      Args.push_back(Holes);
    else
      Args.insert(Args.end(), {Opaque, "-alpha", "off"});
    Args.insert(Args.end(), P.Options.begin(), P.Options.end());
    Args.push_back((P.Name == "p8.png"    ? "png8:"
                    : P.Name == "p16.png" ? "png48:"
                                          : "") +
                   (FFiles / P.Name));
    Make(Args);
    Names += "\"" + P.Name + "\" ";
  }
  // No peer writes a metafile: a placeable one of 24 x 16 at 96 units an
  // inch, a rectangle of a red brush and the black pen over its top left
  // 12 x 8 (the ground is the reader's own).
  const ztest::TBytes Wmf = ztest::TWmfBuilder()
                                .Record(0x02FC, {0, 0x00FF, 0, 0})  // a solid red brush
                                .Record(0x012D, {0})                // selected
                                .Record(0x041B, {8, 12, 0, 0})      // the rectangle
                                .Placeable(0, 0, 24, 16, 96, 1);
  ztest::WriteFile(FFiles / "p.wmf", std::string(Wmf.begin(), Wmf.end()));
  Names += "\"p.wmf\"";

  TLiveMain* Form = MakeRoad();
  ASSERT_NO_FATAL_FAILURE(Open(Form, "start.gif"));
  TUITest::AnswerNextFileDialog(Names);
  Form->RunCommand(cmdInsertFrame);
  TUITest::RunUntilIdle();
  ASSERT_EQ(Form->FrameRowCount(), 2 + static_cast<Integer>(Pictures.size()) + 1);
  ASSERT_NO_FATAL_FAILURE(SaveAs(Form, "inserted.gif"));
  const TPictures Saved = Coalesce(FFiles / "inserted.gif");
  ASSERT_EQ(Saved.Frames.size(), Pictures.size() + 3);
  ASSERT_EQ(Saved.Width, 24);
  // Each row names the picture its frame came from (the pictures go in
  // after the first row; the two rows of the animation, reloaded, name
  // the saved file).
  const auto RowOf = [&](const std::string& Name) {
    for (Integer i = 1; i + 1 < Form->FrameRowCount(); ++i) {
      const std::string Caption = Form->lvFiles->GetItems()->GetItem(i)->GetCaption();
      if (Caption.size() > Name.size() && Caption.substr(Caption.size() - Name.size()) == Name &&
          Caption[Caption.size() - Name.size() - 1] == ' ')
        return i;
    }
    return Integer{-1};
  };
  for (const TPicture& P : Pictures) {
    SCOPED_TRACE(P.Name);
    const Integer Row = RowOf(P.Name);
    ASSERT_GE(Row, 1);
    // Upright as the file says (ImageMagick keeps a Targa file's rows as
    // they are stored unless asked).
    const TPictures Read = ReadRgba(FFiles / P.Name, {"-auto-orient"});
    ASSERT_EQ(Read.Frames.size(), 1u);
    EXPECT_LE(DifferingPixels(Read.Frames[0], Saved.Frames[size_t(Row)], P.Tolerance),
              P.Tolerance == 0 ? 0 : 24 * 16 / 50);
  }
  // The metafile's frame: the rectangle at the top left, its outline
  // black round red, the ground one colour.
  const std::string& Drawn = Saved.Frames[size_t(RowOf("p.wmf"))];
  const auto At = [&](int x, int y) { return Drawn.substr(size_t(y * 24 + x) * 4, 4); };
  const std::string Black("\0\0\0\xFF", 4), Red("\xFF\0\0\xFF", 4);
  Integer Wrong = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      const bool Inside = x < 12 && y < 8, Edge = Inside && (x == 0 || y == 0 || x == 11 || y == 7);
      if (At(x, y) != (Edge ? Black : Inside ? Red : At(23, 15))) ++Wrong;
    }
  EXPECT_EQ(Wrong, 0);
  EXPECT_NE(At(23, 15), Red);
}

// A delta-coded animation inserted among pictures, after the first row of
// an animation: its frames come in the dialog's order between the
// pictures and play as they did on their own (each coalesced frame the
// same), with their delays and disposals, as ImageMagick and gifsicle
// read the saved file.
TEST_F(PeerRoadTest, AnAnimationInsertedAmongPicturesPlaysAsItDid) {
  MakeAnimation("blinking.gif", 6, "None", Blinking);
  Make({"convert", FFiles / "blinking.gif", "-layers", "optimize", FFiles / "delta.gif"});
  Make({"gifsicle", FFiles / "delta.gif", "-d7", "#0", "-d23", "#1-3", "-d41", "#4-",
        "-o", FFiles / "anim.gif"});
  const std::string First = WritePicture("first", 40, 30, [](int x, int y) {
    return x < 20 ? 0xFF00A000u : (y < 15 ? 0xFFFFFF00u : 0xFF0000FFu);
  });
  Make({"convert", WritePicture("last", 40, 30, [](int x, int) {
          return x % 2 != 0 ? 0xFF800080u : 0xFFFFFFFFu;
        }),
        "-compress", "None", FFiles / "last.tif"});
  Make({"convert", "-dispose", "None", "-delay", "50",
        WritePicture("red", 40, 30, [](int, int) { return 0xFFFF0000u; }),
        WritePicture("grey", 40, 30, [](int, int) { return 0xFF808080u; }), "-loop", "0",
        FFiles / "start.gif"});
  const TPictures Animation = Coalesce(FFiles / "anim.gif"), Start = Coalesce(FFiles / "start.gif");
  ASSERT_EQ(Animation.Frames.size(), 6u);
  const TPictures FirstRead = ReadRgba(First), LastRead = ReadRgba(FFiles / "last.tif");

  TLiveMain* Form = MakeRoad();
  ASSERT_NO_FATAL_FAILURE(Open(Form, "start.gif"));
  TUITest::AnswerNextFileDialog("\"first.png\" \"anim.gif\" \"last.tif\"");
  Form->RunCommand(cmdInsertFrame);
  TUITest::RunUntilIdle();
  ASSERT_EQ(Form->FrameRowCount(), 10);
  ASSERT_NO_FATAL_FAILURE(SaveAs(Form, "inserted.gif"));
  const TPictures Saved = Coalesce(FFiles / "inserted.gif");
  ASSERT_EQ(Saved.Width, 40);
  ASSERT_EQ(Saved.Height, 30);
  ASSERT_EQ(Saved.Frames.size(), 10u);
  EXPECT_EQ(DifferingPixels(Saved.Frames[0], Start.Frames[0]), 0);
  EXPECT_EQ(DifferingPixels(Saved.Frames[1], FirstRead.Frames[0]), 0);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(DifferingPixels(Saved.Frames[2 + i], Animation.Frames[i]), 0) << "frame " << i;
  EXPECT_EQ(DifferingPixels(Saved.Frames[8], LastRead.Frames[0]), 0);
  EXPECT_EQ(DifferingPixels(Saved.Frames[9], Start.Frames[1]), 0);

  // gifsicle: each inserted frame's delay and disposal as they were, the
  // animation's own loop.
  const auto Lines = [](const std::string& Path, const std::string& Word) {
    std::vector<std::string> Out;
    std::istringstream Text(ztest::RunProgram({"gifsicle", "--info", Path}).Output);
    for (std::string Line; std::getline(Text, Line);) {
      if (Line.find("+ image #") != std::string::npos) Out.emplace_back();
      if (const size_t At = Line.find(Word); At != std::string::npos && !Out.empty())
        std::istringstream(Line.substr(At + Word.size())) >> Out.back();
    }
    return Out;
  };
  for (const char* Word : {"delay ", "disposal "}) {
    SCOPED_TRACE(Word);
    const std::vector<std::string> Before = Lines(FFiles / "anim.gif", Word);
    const std::vector<std::string> After = Lines(FFiles / "inserted.gif", Word);
    ASSERT_EQ(After.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(After.begin() + 2, After.begin() + 8), Before);
  }
  EXPECT_EQ(Lines(FFiles / "inserted.gif", "delay ")[1], "1.00s");  // a picture shows a second
  EXPECT_EQ(GifsicleInfo(FFiles / "inserted.gif").Loop, "forever");
}

// A file Open refuses, four small frames lying far apart on a screen of
// 65535 x 65535, is refused alike when it is inserted or chosen in the
// wizard (alone it would become the animation), with Open's message, and
// the animation stays as it was: Save As writes the file opened. A picture
// inserted into frames that lie together in a far corner of such a screen
// would leave them as far apart, and is refused too.
TEST_F(PeerRoadTest, InsertAndTheWizardRefuseWhatOpenRefuses) {
  Make({"convert", "-size", "4x4", "xc:red", FFiles / "red4.gif"});
  const std::string Red4 = FFiles / "red4.gif";
  Make({"gifsicle", "--logical-screen", "65535x65535", "-p", "0,0", Red4, "-p", "100,100", Red4,
        "-p", "1000,1000", Red4, "-p", "65000,65000", Red4, "-o", FFiles / "apart.gif"});
  Make({"gifsicle", "--logical-screen", "65535x65535", "-p", "65000,65000", Red4, "-p",
        "65100,65100", Red4, "-o", FFiles / "corner.gif"});
  Make({"convert", "-dispose", "None", "-delay", "20",
        WritePicture("green", 30, 30, [](int x, int) { return x < 15 ? 0xFF00A000u : 0xFFFFFF00u; }),
        WritePicture("grey", 30, 30, [](int, int y) { return y < 10 ? 0xFF808080u : 0xFF0000FFu; }),
        "-loop", "0", FFiles / "start.gif"});
  const TPictures Start = Coalesce(FFiles / "start.gif");
  ASSERT_EQ(Start.Frames.size(), 2u);
  TLiveMain* Form = MakeRoad();
  const auto Insert = [&](const std::string& Names) {
    return BoxesShownBy([&] {
      TUITest::AnswerNextFileDialog(Names);
      Form->RunCommand(cmdInsertFrame);
      TUITest::RunUntilIdle();
    });
  };

  // What Open says of the file.
  const std::vector<std::string> OpenSaid = BoxesShownBy([&] {
    TUITest::AnswerNextFileDialog("apart.gif");
    Form->RunCommand(cmdOpen);
    TUITest::RunUntilIdle();
  });
  ASSERT_EQ(OpenSaid.size(), 1u);
  EXPECT_NE(OpenSaid[0].find(Format(sScreenTooLarge, {FFiles / "apart.gif", 65535, 65535})),
            std::string::npos)
      << OpenSaid[0];

  ASSERT_NO_FATAL_FAILURE(Open(Form, "start.gif"));
  ClickRow(Form, 1);
  EXPECT_EQ(Insert("\"apart.gif\""), OpenSaid);
  EXPECT_EQ(Form->FrameRowCount(), 2);
  EXPECT_EQ(Form->Document->GetImages()->GetCount(), 2);
  EXPECT_EQ(Form->Document->GetWidth(), 30);
  EXPECT_EQ(Form->Document->GetHeight(), 30);
  EXPECT_FALSE(Form->Modified);
  ASSERT_NO_FATAL_FAILURE(SaveAs(Form, "kept.gif"));
  const TPictures Kept = Coalesce(FFiles / "kept.gif");
  ASSERT_EQ(Kept.Frames.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(DifferingPixels(Kept.Frames[i], Start.Frames[i]), 0);

  // The wizard: the file alone, and after a picture, which stays.
  for (const bool AfterPicture : {false, true}) {
    SCOPED_TRACE(AfterPicture ? "after a picture" : "alone");
    std::vector<std::string> Said;
    Said = BoxesShownBy([&] {
      ASSERT_TRUE(NewThroughTheWizard(Form, FFiles.Path(), 0, -1,
                                      AfterPicture ? "\"green.png\" \"apart.gif\"" : "\"apart.gif\""));
    });
    EXPECT_EQ(Said, OpenSaid);
    EXPECT_EQ(Form->FrameRowCount(), AfterPicture ? 1 : 0);
    EXPECT_EQ(Form->Document->GetImages()->GetCount(), AfterPicture ? 1 : 0);
    if (AfterPicture) {
      EXPECT_EQ(Form->Document->GetWidth(), 30);
    }
    Form->Modified = false;
  }

  // A picture into frames far from its place.
  ASSERT_NO_FATAL_FAILURE(Open(Form, "corner.gif"));
  const std::string Caption = OpenSaid[0].substr(0, OpenSaid[0].find(": ") + 2);
  EXPECT_EQ(Insert("\"green.png\""),
            std::vector<std::string>{
                Caption + Format(sScreenTooLarge, {FFiles / "green.png", 65535, 65535})});
  EXPECT_EQ(Form->FrameRowCount(), 2);
  EXPECT_EQ(Form->Document->GetImages()->GetCount(), 2);
  EXPECT_FALSE(Form->Modified);
}

// A damaged animation, its last frame's data cut short or the file cut
// after its first frames, inserted or chosen in the wizard: told as Open
// tells it, once (the frame read in part told apart from the whole ones),
// and the frames Open reads of it go in.
TEST_F(PeerRoadTest, ADamagedAnimationInsertedIsToldAsOpenTellsIt) {
  MakeAnimation("blinking.gif", 6, "None", Blinking);
  Make({"convert", FFiles / "blinking.gif", "-layers", "optimize", FFiles / "delta.gif"});
  const std::string Whole = ztest::ReadFile(FFiles / "delta.gif");
  MakeAnimation("start.gif", 2, "None", Moving);
  struct TCase {
    const char* Name;
    size_t Size;
    bool LastReadInPart;
  };
  const TCase Cases[] = {{"short-last.gif", Whole.size() - 12, true},
                         {"cut.gif", Whole.size() * 2 / 3, false}};
  TLiveMain* Form = MakeRoad();
  for (const auto& [Name, Size, LastReadInPart] : Cases) {
    SCOPED_TRACE(Name);
    ztest::WriteFile(FFiles / Name, Whole.substr(0, Size));
    const std::vector<std::string> OpenSaid = BoxesShownBy([&, Name = Name] {
      TUITest::AnswerNextFileDialog(Name);
      Form->RunCommand(cmdOpen);
      TUITest::RunUntilIdle();
    });
    ASSERT_EQ(OpenSaid.size(), 1u);
    ASSERT_EQ(Form->FileName, FFiles / Name);
    const Integer Frames = Form->FrameRowCount();
    ASSERT_GE(Frames, 2);
    const std::string Told =
        LastReadInPart
            ? Format(sDamagedFileAndFrames, {FFiles / Name, Frames - 1, std::to_string(Frames)})
            : Format(sDamagedFile, {FFiles / Name, Frames});
    EXPECT_NE(OpenSaid[0].find(Told), std::string::npos) << OpenSaid[0];

    ASSERT_NO_FATAL_FAILURE(Open(Form, "start.gif"));
    std::vector<std::string> Said = BoxesShownBy([&, Name = Name] {
      TUITest::AnswerNextFileDialog("\"" + std::string(Name) + "\"");
      Form->RunCommand(cmdInsertFrame);
      TUITest::RunUntilIdle();
    });
    EXPECT_EQ(Said, OpenSaid);
    EXPECT_EQ(Form->FrameRowCount(), 2 + Frames);

    Form->Modified = false;
    Said = BoxesShownBy([&, Name = Name] {
      ASSERT_TRUE(NewThroughTheWizard(Form, FFiles.Path(), 0, -1, "\"" + std::string(Name) + "\""));
    });
    EXPECT_EQ(Said, OpenSaid);
    EXPECT_EQ(Form->FrameRowCount(), Frames);
    Form->Modified = false;
  }
}

// A one-frame GIF of 30 x 20 at 10,10 on a screen of 50 x 40, its red half
// transparent (gifsicle's), inserted after the last frame: what it leaves
// undrawn and its transparent half show the frame before it, as
// ImageMagick and ffmpeg show the file alone over that frame.
TEST_F(PeerRoadTest, AOneFrameGifSmallerThanItsScreenInsertsWithItsUndrawnAreaClear) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  Make({"convert",
        WritePicture("rb", 30, 20, [](int x, int) { return x < 15 ? 0xFFFF0000u : 0xFF0000FFu; },
                     true),
        FFiles / "rbframe.gif"});
  Make({"gifsicle", "--screen", "50x40", "-t", "#ff0000", "-p", "10,10", FFiles / "rbframe.gif",
        "-o", FFiles / "rb.gif"});
  Make({"convert", "-dispose", "None", "-delay", "20",
        WritePicture("checks", 50, 40,
                     [](int x, int y) { return (x / 5 + y / 5) % 2 != 0 ? 0xFF00A000u : 0xFFFFFF00u; },
                     true),
        WritePicture("grey", 50, 40, [](int, int) { return 0xFF808080u; }, true), "-loop", "0",
        FFiles / "start.gif"});
  TLiveMain* Form = MakeRoad();
  ASSERT_NO_FATAL_FAILURE(Open(Form, "start.gif"));
  ClickRow(Form, 1);
  TUITest::AnswerNextFileDialog("\"rb.gif\"");
  Form->RunCommand(cmdInsertFrame);
  TUITest::RunUntilIdle();
  ASSERT_EQ(Form->FrameRowCount(), 3);
  ASSERT_NO_FATAL_FAILURE(SaveAs(Form, "inserted.gif"));

  // Each peer's pictures of the three files, every frame the whole screen.
  std::map<std::string, TPictures> Magick, Ffmpeg;
  std::vector<std::string> Args = {"ffmpeg", "-v", "error", "-y"};
  const std::vector<std::string> Names = {"start.gif", "rb.gif", "inserted.gif"};
  for (const std::string& Name : Names) Args.insert(Args.end(), {"-i", FFiles / Name});
  for (size_t i = 0; i < Names.size(); ++i)
    Args.insert(Args.end(), {"-map", std::to_string(i) + ":v", "-fps_mode", "passthrough", "-f",
                             "rawvideo", "-pix_fmt", "rgba", FFiles / (Names[i] + ".ffmpeg")});
  ASSERT_EQ(ztest::RunProgram(Args).Status, 0);
  for (const std::string& Name : Names) {
    Magick[Name] = Coalesce(FFiles / Name);
    TPictures& Out = Ffmpeg[Name];
    Out.Width = 50;
    Out.Height = 40;
    SplitFrames(Out, ztest::ReadFile(FFiles / (Name + ".ffmpeg")), Name);
  }
  for (auto* Peer : {&Magick, &Ffmpeg}) {
    SCOPED_TRACE(Peer == &Magick ? "ImageMagick" : "ffmpeg");
    TPictures& Start = (*Peer)["start.gif"];
    TPictures& Picture = (*Peer)["rb.gif"];
    TPictures& Saved = (*Peer)["inserted.gif"];
    ASSERT_EQ(Start.Frames.size(), 2u);
    ASSERT_EQ(Picture.Frames.size(), 1u);
    ASSERT_EQ(Saved.Frames.size(), 3u);
    // The picture's opaque pixels over the frame before it.
    std::string Expected = Start.Frames[1];
    Integer Clear = 0;
    for (size_t At = 0; At < Expected.size(); At += 4) {
      if (Picture.Frames[0][At + 3] != 0)
        Expected.replace(At, 4, Picture.Frames[0].substr(At, 4));
      else
        ++Clear;
    }
    EXPECT_EQ(Clear, 50 * 40 - 15 * 20);
    EXPECT_EQ(DifferingPixels(Saved.Frames[2], Expected), 0);
    EXPECT_EQ(DifferingPixels(Saved.Frames[1], Start.Frames[1]), 0);
  }
}

// The most ordinary overlays: a white disc on a clear ground (ImageMagick's),
// a yellow block of 21 x 13 at 7,9 on a screen of 40 x 30, its green
// transparent (gifsicle's), a silver ellipse of 37 x 29 at 9,4 on a screen
// of 48 x 44 (gifsicle's) and an orange disc on a clear icon of 48 x 48
// (ImageMagick's). Inserted after the last frame of an animation of 44 x 33
// that the first two fit, into an empty document and through the wizard,
// and saved; and inserted after the last frame of an animation of 36 x 20,
// on its own and through the wizard, the answer to the larger picture
// being to trim it or to grow the animation. The frame is transparent
// (gifsicle), and ImageMagick shows the picture where it is drawn (and
// kept) and what lies below everywhere else: the frame before it, or
// nothing.
TEST_F(PeerRoadTest, AnOverlayStaysClearOnEveryRoadIn) {
  Make({"convert", "-size", "30x24", "xc:none", "-fill", "white", "-draw", "circle 15,12 22,12",
        FFiles / "disc.gif"});
  Make({"convert", "-size", "21x13", "xc:yellow", "-fill", "#10a010", "-draw", "rectangle 5,3 12,8",
        FFiles / "yellow.gif"});
  Make({"gifsicle", "--logical-screen", "40x30", "-t", "#10a010", "-p", "7,9",
        FFiles / "yellow.gif", "-o", FFiles / "block.gif"});
  Make({"convert", "-size", "37x29", "xc:none", "-fill", "silver", "-draw",
        "ellipse 18,14 13,9 0,360", FFiles / "ellipse.gif"});
  Make({"gifsicle", "--logical-screen", "48x44", "-p", "9,4", FFiles / "ellipse.gif", "-o",
        FFiles / "off.gif"});
  Make({"convert", "-size", "48x48", "xc:none", "+antialias", "-fill", "orange", "-draw",
        "circle 24,24 24,6", FFiles / "disc.ico"});
  const auto Checks = [](int x, int y) {
    return (x / 4 + y / 4) % 2 != 0 ? 0xFF0000A0u : 0xFFC08040u;
  };
  const auto Stripes = [](int x, int) { return x % 6 < 3 ? 0xFF800000u : 0xFF008080u; };
  Make({"convert", "-dispose", "None", "-delay", "20", WritePicture("checks", 44, 33, Checks, true),
        WritePicture("stripes", 44, 33, Stripes, true), "-loop", "0", FFiles / "start.gif"});
  Make({"convert", "-dispose", "None", "-delay", "20",
        WritePicture("small-checks", 36, 20, Checks, true),
        WritePicture("small-stripes", 36, 20, Stripes, true), "-loop", "0", FFiles / "small.gif"});
  // Whether gifsicle reads the last image of a file as transparent.
  const auto LastIsTransparent = [](const std::string& Path) {
    const std::string Info = ztest::RunProgram({"gifsicle", "--info", Path}).Output;
    const size_t Last = Info.rfind("+ image #");
    return Last != std::string::npos && Info.find("transparent", Last) != std::string::npos;
  };
  enum TRoad { rdAfterAnAnimation, rdEmptyDocument, rdWizard, rdWizardAfterAnAnimation };
  enum TAnswer { anFits, anTrim, anChange };
  struct TRow {
    const char* Name;
    TRoad Road;
    TAnswer Answer;
  };
  std::vector<TRow> Rows;
  for (const char* Name : {"disc.gif", "block.gif", "off.gif", "disc.ico"}) {
    const std::string Picture = Name;
    if (Picture == "disc.gif" || Picture == "block.gif")
      for (const TRoad Road : {rdAfterAnAnimation, rdEmptyDocument, rdWizard})
        Rows.push_back({Name, Road, anFits});
    if (Picture != "disc.gif")
      for (const TRoad Road : {rdAfterAnAnimation, rdWizardAfterAnAnimation})
        for (const TAnswer Answer : {anTrim, anChange}) Rows.push_back({Name, Road, Answer});
  }
  // Each picture and animation as ImageMagick shows it.
  std::map<std::string, TPictures> Shown;
  for (const char* Name : {"disc.gif", "block.gif", "off.gif", "start.gif", "small.gif"})
    Shown[Name] = Coalesce(FFiles / Name);
  Shown["disc.ico"] = ReadRgba(FFiles / "disc.ico");
  Integer Saves = 0;
  for (const TRow& Row : Rows) {
    const std::string Name = Row.Name;
    SCOPED_TRACE(Name +
                 (Row.Road == rdAfterAnAnimation ? " after an animation"
                  : Row.Road == rdEmptyDocument  ? " into an empty document"
                  : Row.Road == rdWizard         ? " through the wizard"
                                                 : " through the wizard after an animation") +
                 (Row.Answer == anTrim ? ", trimmed" : Row.Answer == anChange ? ", grown to" : ""));
    const TPictures& Picture = Shown[Name];
    ASSERT_EQ(Picture.Frames.size(), 1u);
    Integer Clear = 0;
    for (size_t At = 3; At < Picture.Frames[0].size(); At += 4) Clear += Picture.Frames[0][At] == 0;
    ASSERT_GT(Clear, 0);
    const std::string Animation = Row.Answer == anFits ? "start.gif" : "small.gif";
    TLiveMain* Form = MakeRoad();
    bool Asked = false;
    if (Row.Answer != anFits)
      TUITest::AnswerNextModalForm([&](TCustomForm* Modal) {
        auto* Dialog = dynamic_cast<TfrmFrameSize*>(Modal);
        ASSERT_NE(Dialog, nullptr) << Modal->GetCaption();
        Asked = true;
        (Row.Answer == anTrim ? Dialog->optTrim : Dialog->optChange)->SetChecked(true);
        TUITest::Click(Dialog->btnOk);
      });
    if (Row.Road == rdWizard || Row.Road == rdWizardAfterAnAnimation) {
      ASSERT_TRUE(NewThroughTheWizard(
          Form, FFiles.Path(), 0, -1,
          (Row.Road == rdWizard ? "" : "\"" + Animation + "\" ") + "\"" + Name + "\""));
    } else {
      if (Row.Road == rdAfterAnAnimation) {
        ASSERT_NO_FATAL_FAILURE(Open(Form, Animation));
        ClickRow(Form, 1);
      }
      TUITest::AnswerNextFileDialog("\"" + Name + "\"");
      Form->RunCommand(cmdInsertFrame);
      TUITest::RunUntilIdle();
    }
    EXPECT_EQ(Asked, Row.Answer != anFits);
    const std::string Saving = "saved" + std::to_string(++Saves) + ".gif";
    ASSERT_NO_FATAL_FAILURE(SaveAs(Form, Saving));
    delete FLive;
    FLive = nullptr;
    EXPECT_TRUE(LastIsTransparent(FFiles / Saving));
    const TPictures Saved = Coalesce(FFiles / Saving);
    if (Row.Road == rdEmptyDocument || Row.Road == rdWizard) {
      ASSERT_EQ(Saved.Frames.size(), 1u);
      EXPECT_EQ(Saved.Width, Picture.Width);
      EXPECT_EQ(DifferingPixels(Saved.Frames[0], Picture.Frames[0]), 0);
      continue;
    }
    ASSERT_EQ(Saved.Frames.size(), 3u);
    const TPictures& Before = Shown[Animation];
    const bool Grown = Row.Answer == anChange;
    ASSERT_EQ(Saved.Width, Grown ? std::max(Before.Width, Picture.Width) : Before.Width);
    ASSERT_EQ(Saved.Height, Grown ? std::max(Before.Height, Picture.Height) : Before.Height);
    // The frame before it is the animation's last where that was, and the
    // picture's drawn pixels that the screen holds lie over it.
    std::string Expected = Saved.Frames[1], Was = Saved.Frames[1];
    for (Integer y = 0; y < Saved.Height; ++y)
      for (Integer x = 0; x < Saved.Width; ++x) {
        const size_t To = size_t(y * Saved.Width + x) * 4;
        if (x < Before.Width && y < Before.Height)
          Was.replace(To, 4, Before.Frames[1].substr(size_t(y * Before.Width + x) * 4, 4));
        const size_t From = size_t(y * Picture.Width + x) * 4;
        if (x < Picture.Width && y < Picture.Height && Picture.Frames[0][From + 3] != 0)
          Expected.replace(To, 4, Picture.Frames[0].substr(From, 4));
      }
    EXPECT_EQ(DifferingPixels(Saved.Frames[1], Was), 0);
    EXPECT_EQ(DifferingPixels(Saved.Frames[2], Expected), 0);
  }
}

// Loop counts of 1 (no loop extension), 2, 5 and for ever: a file gifsicle
// wrote opened and saved, and an animation made by the wizard, say what
// was chosen. The wizard's pictures stay as they are: a photo opaque, a
// picture with holes transparent where it is.
TEST_F(PeerRoadTest, LoopCountsSurviveOpenSaveAndTheWizard) {
  Make({"convert", WritePicture("red", 32, 24, [](int, int) { return 0xFFFF0000u; }, true),
        WritePicture("blue", 32, 24, [](int, int) { return 0xFF0000FFu; }, true),
        FFiles / "two.gif"});
  Make({"convert", "-size", "32x24", "gradient:red-maroon", FFiles / "photo.png"});
  Make({"convert",
        WritePicture("checks", 32, 24,
                     [](int x, int y) { return (x / 4 + y / 4) % 2 != 0 ? 0xFF008000u : 0u; },
                     true),
        FFiles / "holes.gif"});
  const TPictures Photo = ReadRgba(FFiles / "photo.png"), Holes = ReadRgba(FFiles / "holes.gif");
  TLiveMain* Form = MakeRoad();
  for (Integer Plays : {1, 2, 5, 0}) {
    SCOPED_TRACE(LoopNamed(Plays));
    const std::string Loop = Plays == 1 ? "--no-loopcount"
                                        : "--loopcount=" + (Plays == 0 ? std::string("forever")
                                                                       : std::to_string(Plays - 1));
    const std::string Name = "plays" + std::to_string(Plays) + ".gif";
    Make({"gifsicle", Loop, FFiles / "two.gif", "-o", FFiles / Name});
    ASSERT_NO_FATAL_FAILURE(Open(Form, Name));
    ASSERT_NO_FATAL_FAILURE(SaveAs(Form, "saved-" + Name));
    EXPECT_EQ(GifsicleInfo(FFiles / ("saved-" + Name)).Loop, LoopNamed(Plays));
    EXPECT_EQ(Coalesce(FFiles / ("saved-" + Name)).Frames.size(), 2u);

    ASSERT_TRUE(NewThroughTheWizard(Form, FFiles.Path(), Plays, -1, "\"photo.png\" \"holes.gif\""));
    ASSERT_NO_FATAL_FAILURE(SaveAs(Form, "made-" + Name));
    EXPECT_EQ(GifsicleInfo(FFiles / ("made-" + Name)).Loop, LoopNamed(Plays));
    const TPictures Made = Coalesce(FFiles / ("made-" + Name));
    ASSERT_EQ(Made.Frames.size(), 2u);
    // The photo's reds come through the reduction to 256 colours a little
    // changed, but every pixel opaque; the holes stay holes.
    EXPECT_EQ(DifferingPixels(Made.Frames[0], Photo.Frames[0], 16), 0);
    EXPECT_EQ(DifferingPixels(Made.Frames[1], Holes.Frames[0]), 0);
  }
}

// A video ffmpeg wrote, imported and saved: every frame as ffmpeg decodes
// it (two colours, which the palette made from the clip holds exactly),
// looping for ever.
TEST_F(PeerRoadTest, AnImportedVideoKeepsEveryFrame) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  // A square of red moving over blue, five frames of 32 x 24.
  std::string Raw;
  for (int f = 0; f < 5; ++f)
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool Square = x >= f * 5 && x < f * 5 + 8 && y >= 6 && y < 14;
        Raw += Square ? std::string("\xCC\0\0", 3) : std::string("\x33\x66\x99", 3);
      }
  ztest::WriteFile(FFiles / "frames.rgb", Raw);
  Make({"ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "32x24", "-r", "5",
        "-i", FFiles / "frames.rgb", "-c:v", "rawvideo", "-pix_fmt", "bgr24", FFiles / "clip.avi"});
  const ztest::TRun Decoded = ztest::RunProgram({"ffmpeg", "-v", "error", "-i", FFiles / "clip.avi",
                                                 "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  ASSERT_EQ(Decoded.Status, 0);
  ASSERT_EQ(Decoded.Output.size(), size_t(5 * 32 * 24 * 3));
  TLiveMain* Form = MakeRoad();
  Form->dlgOpenAVI->SetInitialDir(FFiles.Path());
  TUITest::AnswerNextFileDialog("clip.avi");
  Form->RunCommand(cmdImportAvi);
  TUITest::RunUntilIdle();
  ASSERT_EQ(Form->FrameRowCount(), 5);
  ASSERT_NO_FATAL_FAILURE(SaveAs(Form, "clip.gif"));
  EXPECT_EQ(GifsicleInfo(FFiles / "clip.gif").Loop, "forever");
  const TPictures Saved = Coalesce(FFiles / "clip.gif");
  ASSERT_EQ(Saved.Frames.size(), 5u);
  for (size_t f = 0; f < 5; ++f) {
    std::string Expected;
    for (size_t p = 0; p < size_t(32 * 24); ++p)
      Expected += Decoded.Output.substr((f * 32 * 24 + p) * 3, 3) + "\xFF";
    EXPECT_EQ(DifferingPixels(Saved.Frames[f], Expected), 0) << "frame " << f;
  }
}

}  // namespace
}  // namespace editortest
