// The editor along its whole road, as a user meets it, in one script:
// a new animation from the wizard, pictures of all ten formats and a
// three-frame GIF inserted, the panels' edits, the preview played, the
// optimiser, saved through the save dialog, read back by giflib and by
// ImageMagick and opened again, a video from ffmpeg imported, saved and
// exported as a Flash movie, its HTML tag copied, and the program left
// with no question. Every input is made here by the peer programs that
// write it; every dialog is answered by the script, and any other one
// fails the test with its caption and text.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/frame_size_form.h"
#include "editor/gif_html_code_form.h"
#include "editor/gif_optimize_form.h"
#include "editor/palette_dialog.h"
#include "editor/swf_html_form.h"
#include "editor/tests/live_main_support.h"
#include "gif/gif_extensions.h"
#include "platform/controls/button.h"
#include "platform/controls/filedlg.h"
#include "platform/forms/clipbrd.h"
#include "platform/rtl/resources.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "testing/giflib/giflib_reference.h"
#include "testing/golden.h"
#include "testing/metafile_builder.h"
#include "testing/run_program.h"
#include "toolbars/bar_button.h"

namespace editortest {
namespace {

// The texts a form shows, for the failure of an unexpected one.
std::string TextsOf(TWinControl* Parent) {
  std::string Out;
  for (Integer i = 0; i < Parent->GetControlCount(); ++i) {
    TControl* Child = Parent->GetControl(i);
    const std::string Text = Child->GetText();
    if (!Text.empty()) Out += " [" + Text + "]";
    if (auto* Inner = dynamic_cast<TWinControl*>(Child)) Out += TextsOf(Inner);
  }
  return Out;
}

// While it lives, a message box, modal form or file dialog that no step
// answers fails the test with its caption and text and is closed, so the
// script goes on rather than waiting for ever. The kit's answers come
// first: each one hands back to these when it is used.
class TUnexpectedDialogs {
 public:
  TUnexpectedDialogs() {
    SetMessageBoxHook([](HWND Box) {
      ADD_FAILURE() << "unexpected message box \"" << GetWindowText(Box)
                    << "\": " << GetWindowText(GetDlgItem(Box, 0xFFFF));
      for (int Id : {IDCANCEL, IDNO, IDOK, IDABORT})
        if (HWND Button = GetDlgItem(Box, Id)) {
          SendMessage(Button, BM_CLICK, 0, 0);
          return;
        }
    });
    SetFileDialogHook([](HWND Dialog) {
      ADD_FAILURE() << "unexpected file dialog \"" << GetWindowText(Dialog) << "\"";
      SendMessage(GetDlgItem(Dialog, IDCANCEL), BM_CLICK, 0, 0);
    });
    Application->OnIdle = [](TObject*, bool&) {
      for (Integer i = Screen->GetFormCount() - 1; i >= 0; --i) {
        TCustomForm* Form = Screen->GetForms(i);
        if (!Form->GetFormState().Contains(fsModal)) continue;
        ADD_FAILURE() << "unexpected dialog \"" << Form->GetCaption() << "\":" << TextsOf(Form);
        Form->SetModalResult(mrCancel);
        return;
      }
    };
  }
  ~TUnexpectedDialogs() {
    Application->OnIdle = nullptr;
    SetFileDialogHook(nullptr);
    SetMessageBoxHook(nullptr);
  }
  TUnexpectedDialogs(const TUnexpectedDialogs&) = delete;
  TUnexpectedDialogs& operator=(const TUnexpectedDialogs&) = delete;
};

// A delay as the panel's spin edit shows it: seconds with two decimals.
std::string DelayShown(Integer Hundredths) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.2f", static_cast<double>(Hundredths) / 100.0);
  return Text;
}

Integer DelayOf(TGIFSubImage* Frame) {
  return Frame->GetGraphicControlExtension() != nullptr
             ? Frame->GetGraphicControlExtension()->GetDelayTime()
             : 0;
}

Integer DisposalOf(TGIFSubImage* Frame) {
  return Frame->GetGraphicControlExtension() != nullptr
             ? Frame->GetGraphicControlExtension()->GetDisposalMethod()
             : 0;
}

// The names the rows show after "Frame n - ".
std::vector<std::string> RowNames(TfrmGifMain* Form) {
  std::vector<std::string> Names;
  for (Integer i = 0; i < Form->lvFiles->GetItems()->GetCount(); ++i) {
    const std::string Caption = Form->lvFiles->GetItems()->GetItem(i)->GetCaption();
    const size_t Dash = Caption.find(" - ");
    Names.push_back(Dash == std::string::npos ? Caption : Caption.substr(Dash + 3));
  }
  return Names;
}

// The tab's colour, which shows through where a frame shows nothing.
constexpr const char* kTabColour = "#F7F6F5";

// The scenario's window is made as main() makes it, by the application's
// CreateForm, which reads the description named after the form's class:
// the main window's description is registered under the test class's name
// too while a test runs.
class EndToEndTest : public LiveMainTest {
 protected:
  void SetUp() override {
    LiveMainTest::SetUp();
    HRSRC Main = FindResource(HInstance, "TfrmGifMain", RT_RCDATA);
    ASSERT_NE(Main, nullptr);
    FAlias = {"TLiveMain.dfm", Main->Data, Main->Size};
    RegisterResourceFiles(&FAlias, 1);
    FAliased = true;
  }
  void TearDown() override {
    delete FLive;
    FLive = nullptr;
    if (FAliased) UnregisterResourceFiles(&FAlias, 1);
    LiveMainTest::TearDown();
  }
  // The program's start: the application titled, the main window made its
  // main form and shown, as its message loop shows it first.
  TLiveMain* StartAsTheProgramDoes() {
    Application->Initialize();
    Application->SetTitle("Morvane Zandrel");
    Application->CreateForm(FLive);
    EXPECT_EQ(Application->GetMainForm(), FLive);
    FLive->Show();
    TUITest::RunUntilIdle();
    return FLive;
  }
  void MakePicture(const std::string& Name, const std::string& Size, const std::string& Colour,
                   const std::vector<std::string>& Options = {}) {
    std::vector<std::string> Args{"convert", "-size", Size, "xc:" + Colour};
    Args.insert(Args.end(), Options.begin(), Options.end());
    Args.push_back(FFiles / Name);
    ASSERT_EQ(ztest::RunProgram(Args).Status, 0) << Name;
  }
  void Select(const std::vector<Integer>& Rows) {
    FLive->lvFiles->ClearSelection();
    for (Integer Row : Rows) FLive->lvFiles->GetItems()->GetItem(Row)->SetSelected(true);
    TUITest::RunUntilIdle();
  }
  // Each row, selected alone, shows its own frame's delay and disposal.
  void ExpectPanelsShowEachFrame() {
    for (Integer i = 0; i < FLive->FrameRowCount(); ++i) {
      Select({i});
      TGIFSubImage* Frame = FrameOf(*FLive->Document, i);
      EXPECT_EQ(FLive->spinDelay->GetText(), DelayShown(DelayOf(Frame))) << "row " << i;
      EXPECT_EQ(FLive->cboDisposal->GetItemIndex(), DisposalOf(Frame)) << "row " << i;
    }
  }
  // Plays the tab's preview, moving the test clock, until the first pass has
  // shown every frame. A frame's caption comes as it is about to be
  // drawn, so Seen(i) runs at the caption of the frame after i, with
  // frame i on the tab.
  void PlayOnePass(const std::function<void(Integer Frame)>& Seen = nullptr) {
    const Integer Count = FLive->Document->GetImages()->GetCount();
    FLive->Shown.clear();
    FLive->AfterFramePainted = [Seen, Count](TLiveMain* Form) {
      const Integer Next = static_cast<Integer>(Form->Shown.size()) - 1;
      if (!Seen || Next < 1 || Next > Count) return;
      TUITest::RunUntilIdle();  // the drawn frame reaches the window
      Seen(Next - 1);
    };
    ClickToolbar(FLive, FLive->btnPlayAnimation);
    ASSERT_TRUE(FLive->Playing);
    // Ten milliseconds a step: the frames last up to a second.
    ASSERT_TRUE(ServeUntil([&] { return static_cast<Integer>(FLive->Shown.size()) > Count; }, 10));
    FLive->AfterFramePainted = nullptr;
  }

  ztest::TTempFolder FFiles;

 private:
  TResourceFile FAlias{};
  bool FAliased = false;
};

// The window's shortcuts work while the floating preview has the focus.
TEST_F(EndToEndTest, ShortcutsWorkFromTheFloatingPreview) {
  TLiveMain* Form = StartAsTheProgramDoes();
  ClickToolbar(Form, Form->btnTogglePreviewWindow);
  ASSERT_NE(GifPreviewWindow(), nullptr);
  // The user clicks the floating window.
  TUITest::Click(GifPreviewWindow());
  TUITest::RunUntilIdle();
  ASSERT_EQ(GetActiveWindow(), GifPreviewWindow()->GetHandle());
  ASSERT_EQ(GetFocus(), GifPreviewWindow()->GetHandle());
  std::string Shown;
  TUITest::AnswerNextFileDialog("", [&Shown](const std::string& Caption, const std::string&) {
    Shown = Caption;
  });
  TUITest::PressKey('O', TShiftState{ssCtrl});
  TUITest::RunUntilIdle();
  EXPECT_EQ(Shown, "Open");
}

TEST_F(EndToEndTest, TheWholeRoad) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const bool HaveFfmpeg = ztest::RunProgram({"ffmpeg", "-version"}).Status == 0 &&
                          ztest::RunProgram({"ffprobe", "-version"}).Status == 0;
  if (!HaveFfmpeg) GTEST_SKIP() << "ffmpeg is not installed";
  TUnexpectedDialogs Unexpected;

  // The inputs: two pictures for the wizard; one of each format the
  // editor reads, of different sizes, the TIFF file uncompressed and the
  // PCX file 24-bit; a three-frame GIF; a five-frame video.
  MakePicture("first.png", "20x10", "red");
  MakePicture("second.jpg", "20x10", "blue");
  struct TPicture {
    std::string Name, Size;
    std::vector<std::string> Options;
  };
  const std::vector<TPicture> Pictures = {
      {"p.gif", "14x9", {}},
      {"p.jpg", "16x12", {}},
      {"p.bmp", "8x8", {}},
      {"p.ico", "16x16", {}},
      {"p.pcx", "20x6", {"-type", "TrueColor"}},
      {"p.ppm", "10x10", {}},
      {"p.png", "24x18", {}},
      {"p.tga", "6x5", {}},
      {"p.tif", "12x30", {"-compress", "None"}},
  };
  std::string Names;
  for (const TPicture& P : Pictures) {
    MakePicture(P.Name, P.Size, "orange", P.Options);
    Names += "\"" + P.Name + "\" ";
  }
  // No peer writes a metafile: a placeable one of 10 x 8 at 96 units an
  // inch, a filled rectangle on it.
  const ztest::TBytes Wmf = ztest::TWmfBuilder()
                                .Record(0x041B, {8, 10, 0, 0})  // a rectangle
                                .Placeable(0, 0, 10, 8, 96, 0);
  ztest::WriteFile(FFiles / "p.wmf", std::string(Wmf.begin(), Wmf.end()));
  Names += "\"p.wmf\"";
  ASSERT_EQ(ztest::RunProgram({"convert", "-delay", "20", "-size", "8x8", "xc:green", "xc:navy",
                               "xc:purple", FFiles / "three.gif"})
                .Status,
            0);
  ASSERT_EQ(ztest::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                               "testsrc=size=32x24:rate=5", "-frames:v", "5", "-c:v", "rawvideo",
                               "-pix_fmt", "bgr24", FFiles / "clip.avi"})
                .Status,
            0);

  // 1. Started as the program starts: an untitled, empty animation.
  TLiveMain* Form = StartAsTheProgramDoes();
  Form->SetBounds(0, 0, 1000, 900);  // every panel's buttons in sight
  ASSERT_EQ(Form->GetCaption(), "Morvane Zandrel Version 7.0 - [UNTITLED]");
  ExpectRowsMatchFrames(Form, {});

  // 2. New: played three times, half a second a frame, two pictures
  // chosen together in the file dialog of the wizard's images page.
  ASSERT_TRUE(NewThroughTheWizard(Form, FFiles.Path(), 3, 0.5, "\"first.png\" \"second.jpg\""));
  ExpectRowsMatchFrames(Form, {"first.png", "second.jpg"});
  EXPECT_TRUE(Form->optLoopSpecified->GetChecked());
  EXPECT_EQ(Form->spinPlayTimes->GetIntegerValue(), 3);
  for (Integer i = 0; i < 2; ++i) {
    EXPECT_EQ(DelayOf(FrameOf(*Form->Document, i)), 50) << i;
    EXPECT_FALSE(FrameOf(*Form->Document, i)->GetTransparent()) << i;
  }

  // 3. Insert Frame with the ten pictures chosen together, the first row
  // selected: they go in after it, in the order they were chosen. The
  // JPEG picture is the first larger than the animation: asked once,
  // answered "change the animation size" and "make this the default",
  // which answers the later larger ones.
  Select({0});
  Form->ImageFolder = FFiles.Path();
  Integer Asked = 0;
  TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
    ++Asked;
    auto* Dialog = dynamic_cast<TfrmFrameSize*>(Shown);
    ASSERT_NE(Dialog, nullptr) << Shown->GetCaption();
    EXPECT_EQ(Dialog->GetCaption(), "Frame Size Difference");
    EXPECT_EQ(Dialog->optChange->GetCaption(),
              "&Change the animation size to match the frame size");
    EXPECT_EQ(Dialog->chkDefault->GetCaption(), "&Make this the Default Action");
    Dialog->optChange->SetChecked(true);
    Dialog->chkDefault->SetChecked(true);
    TUITest::Click(Dialog->btnOk);
  });
  TUITest::AnswerNextFileDialog(Names);
  Form->Modified = false;
  Form->RunCommand(cmdInsertFrame);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Asked, 1);
  EXPECT_TRUE(Form->Modified);
  std::vector<std::string> Expected = {"first.png", "p.gif", "p.jpg", "p.bmp",
                                       "p.ico",     "p.pcx", "p.ppm", "p.png",
                                       "p.tga",     "p.tif", "p.wmf", "second.jpg"};
  ExpectRowsMatchFrames(Form, Expected);
  // The animation grows to hold each larger picture in turn: the PNG
  // picture's width and the TIFF picture's height.
  EXPECT_EQ(Form->Document->GetWidth(), 24);
  EXPECT_EQ(Form->Document->GetHeight(), 30);
  // The wizard's frames keep their delays through the change of size; the
  // pictures' frames show a second each.
  for (Integer i = 0; i < 12; ++i)
    EXPECT_EQ(DelayOf(FrameOf(*Form->Document, i)), i == 0 || i == 11 ? 50 : 100) << Expected[i];
  // A GIF file of several frames goes in after the selected row too, its
  // frames with their own delays.
  Select({3});
  TUITest::AnswerNextFileDialog("three.gif");
  Form->RunCommand(cmdInsertFrame);
  TUITest::RunUntilIdle();
  Expected.insert(Expected.begin() + 4, 3, "three.gif");
  ExpectRowsMatchFrames(Form, Expected);
  for (Integer i = 4; i < 7; ++i) EXPECT_EQ(DelayOf(FrameOf(*Form->Document, i)), 20) << i;

  // 4. The panels, each edit marking the animation modified: the image
  // transparency box on, off and on again, a colour picked from one frame's
  // palette as its transparent colour, a delay typed with two rows
  // selected, a disposal on one, Loop Forever then Play 5, a frame moved
  // up and the last one removed.
  bool PaletteShown = false;
  TColor Picked = clNone;
  Integer Disposal = -1;
  struct TPanelEdit {
    const char* What;
    std::function<void()> Do;
    std::function<void()> Check;
  };
  const std::vector<TPanelEdit> Edits = {
      {"transparency on", [&] { TUITest::Click(Form->chkAnimationTrans); },
       [&] { EXPECT_TRUE(FrameOf(*Form->Document, 0)->GetTransparent()); }},
      {"transparency off", [&] { TUITest::Click(Form->chkAnimationTrans); },
       [&] { EXPECT_FALSE(FrameOf(*Form->Document, 0)->GetTransparent()); }},
      {"transparency on again", [&] { TUITest::Click(Form->chkAnimationTrans); },
       [&] { EXPECT_TRUE(FrameOf(*Form->Document, 0)->GetTransparent()); }},
      {"frame colour",
       [&] {
         Select({3});
         Disposal = DisposalOf(FrameOf(*Form->Document, 3));
         TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
           auto* Dialog = dynamic_cast<TfrmPalette*>(Shown);
           ASSERT_NE(Dialog, nullptr) << Shown->GetCaption();
           PaletteShown = true;
           EXPECT_EQ(Dialog->GetCaption(), "Transparent Color");
           // A pixel of the frame's picture.
           TUITest::ClickAt(Dialog->pbImage, 1, 1);
           TUITest::RunUntilIdle();
           Picked = Dialog->GetSelectedColor();
           TUITest::Click(Dialog->btnOk);
         });
         TUITest::Click(Form->btnSelectFrameTransColor);
         TUITest::RunUntilIdle();
       },
       [&] {
         EXPECT_TRUE(PaletteShown);
         gif::TGIFGraphicControlExtension* Control =
             FrameOf(*Form->Document, 3)->GetGraphicControlExtension();
         ASSERT_NE(Control, nullptr);
         EXPECT_TRUE(Control->GetTransparent());
         EXPECT_EQ(Control->GetTransparentColor(), Picked);
         EXPECT_EQ(Control->GetDisposalMethod(), Disposal);
       }},
      {"delay",
       [&] {
         Select({0, 1});
         Form->spinDelay->SetText("0.75");
       },
       [&] {
         EXPECT_EQ(DelayOf(FrameOf(*Form->Document, 0)), 75);
         EXPECT_EQ(DelayOf(FrameOf(*Form->Document, 1)), 75);
         EXPECT_EQ(DelayOf(FrameOf(*Form->Document, 2)), 100);
       }},
      {"disposal",
       [&] {
         Select({2});
         TUITest::Click(Form->cboDisposal);
         TUITest::PressKey(VK_END);
         TUITest::PressKey(VK_RETURN);
         TUITest::RunUntilIdle();
       },
       [&] { EXPECT_EQ(DisposalOf(FrameOf(*Form->Document, 2)), 3); }},
      {"loop forever", [&] { TUITest::Click(Form->optLoopForever); },
       [&] { EXPECT_TRUE(Form->optLoopForever->GetChecked()); }},
      {"play 5",
       [&] {
         TUITest::Click(Form->optLoopSpecified);
         Form->spinPlayTimes->SetValue(5);
       },
       [&] { EXPECT_EQ(Form->spinPlayTimes->GetIntegerValue(), 5); }},
      {"move up",
       [&] {
         Select({2});
         Form->RunCommand(cmdMoveFrameUp);
         TUITest::RunUntilIdle();
       },
       [&] {
         std::swap(Expected[1], Expected[2]);
         ExpectRowsMatchFrames(Form, Expected);
         EXPECT_EQ(DisposalOf(FrameOf(*Form->Document, 1)), 3);
       }},
      {"remove",
       [&] {
         Select({14});
         Form->RunCommand(cmdRemoveFrame);
         TUITest::RunUntilIdle();
       },
       [&] {
         Expected.pop_back();
         ExpectRowsMatchFrames(Form, Expected);
       }},
  };
  for (const TPanelEdit& Edit : Edits) {
    SCOPED_TRACE(Edit.What);
    Form->Modified = false;
    Edit.Do();
    EXPECT_TRUE(Form->Modified);
    Edit.Check();
  }
  ExpectPanelsShowEachFrame();

  // 5. Play: one pass, each frame captioned in order; the floating
  // window shows beside it; Pause returns to the still.
  const Integer Count = Form->Document->GetImages()->GetCount();
  ASSERT_NO_FATAL_FAILURE(PlayOnePass());
  std::vector<std::string> Captions = Form->Captions();
  Captions.resize(static_cast<size_t>(Count));
  std::vector<std::string> InOrder;
  for (Integer i = 0; i < Count; ++i)
    InOrder.push_back("Playing Frame " + std::to_string(i) + " of " + std::to_string(Count - 1));
  EXPECT_EQ(Captions, InOrder);
  ClickToolbar(Form, Form->btnTogglePreviewWindow);
  ASSERT_NE(GifPreviewWindow(), nullptr);
  EXPECT_TRUE(GifPreviewWindow()->GetVisible());
  Form->SetFocus();
  ClickToolbar(Form, Form->btnPauseAnimation);
  EXPECT_FALSE(Form->Playing);
  EXPECT_TRUE(Form->imgPreview->GetVisible());
  ClickToolbar(Form, Form->btnTogglePreviewWindow);  // hidden again
  EXPECT_FALSE(GifPreviewWindow() != nullptr && GifPreviewWindow()->GetVisible());

  // 6. Optimize my Animation through the wizard to Finish: the rows are
  // built again from the optimised animation.
  bool Optimised = false;
  TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
    auto* Wizard = dynamic_cast<TfrmGifOptimize*>(Shown);
    ASSERT_NE(Wizard, nullptr) << Shown->GetCaption();
    Optimised = true;
    for (int i = 0; i < 3; ++i) TUITest::Click(Wizard->btnNext);
  });
  Form->Modified = false;
  Form->RunCommand(cmdOptimize);
  TUITest::RunUntilIdle();
  ASSERT_TRUE(Optimised);
  EXPECT_TRUE(Form->Modified);
  const Integer Left = Form->Document->GetImages()->GetCount();
  ASSERT_GT(Left, 0);
  ExpectRowsMatchFrames(Form, RowNames(Form));
  struct TShownFrame {
    Integer Delay, Disposal;
    bool Transparent;
  };
  std::vector<TShownFrame> Before;
  for (Integer i = 0; i < Left; ++i) {
    TGIFSubImage* Frame = FrameOf(*Form->Document, i);
    Before.push_back({DelayOf(Frame), DisposalOf(Frame), Frame->GetTransparent()});
  }

  // 7. Save As through the save dialog, then opened again: the same rows,
  // plays, delays and disposals.
  Form->dlgSave->SetInitialDir(FFiles.Path());
  TUITest::AnswerNextFileDialog("road.gif");
  ASSERT_TRUE(Form->SaveAnimationAs());
  TUITest::RunUntilIdle();
  EXPECT_FALSE(Form->Modified);
  ASSERT_TRUE(Form->LoadAnimation(FFiles / "road.gif"));
  TUITest::RunUntilIdle();
  ExpectRowsMatchFrames(Form, std::vector<std::string>(static_cast<size_t>(Left), "road.gif"));
  EXPECT_TRUE(Form->optLoopSpecified->GetChecked());
  EXPECT_EQ(Form->spinPlayTimes->GetIntegerValue(), 5);
  EXPECT_FALSE(Form->Modified);
  ExpectPanelsShowEachFrame();
  // giflib reads what the editor showed, and four repetitions after the
  // first pass (five plays).
  const ztest::TRefImage Read = ztest::GiflibDecodeFile(FFiles / "road.gif");
  ASSERT_EQ(static_cast<Integer>(Read.Frames.size()), Left);
  EXPECT_EQ(Read.LoopCount, 4);
  for (Integer i = 0; i < Left; ++i) {
    const ztest::TRefFrame& Frame = Read.Frames[static_cast<size_t>(i)];
    TGIFSubImage* Shown = FrameOf(*Form->Document, i);
    EXPECT_EQ(Frame.Delay, Before[static_cast<size_t>(i)].Delay) << i;
    EXPECT_EQ(Frame.Delay, DelayOf(Shown)) << i;
    EXPECT_EQ(Frame.Disposal, Before[static_cast<size_t>(i)].Disposal) << i;
    EXPECT_EQ(Frame.Transparent, Before[static_cast<size_t>(i)].Transparent) << i;
    EXPECT_EQ(Frame.Transparent, Shown->GetTransparent()) << i;
    if (Frame.Transparent && Shown->GetTransparent()) {
      EXPECT_EQ(Frame.TransparentIndex,
                Shown->GetGraphicControlExtension()->GetTransparentColorIndex())
          << i;
    }
  }
  // Each frame as ImageMagick coalesces it, over the tab's colour, is the
  // picture the preview painted for it.
  const Integer W = Form->Document->GetWidth(), H = Form->Document->GetHeight();
  const ztest::TRun Coalesced =
      ztest::RunProgram({"convert", FFiles / "road.gif", "-coalesce", "-background", kTabColour,
                         "-alpha", "remove", "-alpha", "off", "-depth", "8", "rgb:-"});
  ASSERT_EQ(Coalesced.Status, 0);
  ASSERT_EQ(Coalesced.Output.size(), static_cast<size_t>(Left * W * H * 3));
  std::map<Integer, Integer> Differing;
  ASSERT_NO_FATAL_FAILURE(PlayOnePass([&](Integer Index) {
    ztest::TPicturePixels Shot;
    ASSERT_TRUE(headless::CaptureWindow(Form->tsPreview->GetHandle(), Shot));
    const Integer X0 = Form->ImageGIF->GetLeft() + (Form->ImageGIF->GetWidth() - W) / 2;
    const Integer Y0 = Form->ImageGIF->GetTop() + (Form->ImageGIF->GetHeight() - H) / 2;
    const size_t Base = static_cast<size_t>(Index * W * H * 3);
    for (Integer y = 0; y < H; ++y)
      for (Integer x = 0; x < W; ++x) {
        const size_t At = Base + static_cast<size_t>((y * W + x) * 3);
        const uint32_t Want = (uint32_t(uint8_t(Coalesced.Output[At])) << 16) |
                              (uint32_t(uint8_t(Coalesced.Output[At + 1])) << 8) |
                              uint32_t(uint8_t(Coalesced.Output[At + 2]));
        if ((Shot.At(X0 + x, Y0 + y) & 0xFFFFFF) != Want) ++Differing[Index];
      }
  }));
  ClickToolbar(Form, Form->btnPauseAnimation);
  EXPECT_TRUE(Differing.empty()) << "frames differing from ImageMagick's: " << [&] {
    std::string Out;
    for (const auto& [Index, Pixels] : Differing)
      Out += std::to_string(Index) + " (" + std::to_string(Pixels) + " pixels) ";
    return Out;
  }();

  // 8. Import AVI: an untitled, modified animation of five frames,
  // looping forever; the saved one goes without a question.
  Form->dlgOpenAVI->SetInitialDir(FFiles.Path());
  TUITest::AnswerNextFileDialog("clip.avi");
  Form->RunCommand(cmdImportAvi);
  TUITest::RunUntilIdle();
  ASSERT_EQ(Form->Document->GetImages()->GetCount(), 5);
  ExpectRowsMatchFrames(Form, std::vector<std::string>(5, "clip.avi"));
  EXPECT_TRUE(Form->Modified);
  EXPECT_EQ(Form->GetCaption(), "Morvane Zandrel Version 7.0 - [UNTITLED]");
  EXPECT_TRUE(Form->optLoopForever->GetChecked());
  EXPECT_EQ(Form->Document->GetWidth(), 32);
  EXPECT_EQ(Form->Document->GetHeight(), 24);

  // 9. Saved, then Save As Macromedia Flash with the real converter, which
  // plays the animation in real time rather than on the test clock: a
  // movie of the animation's size, named by the snippet.
  Form->dlgSave->SetInitialDir(FFiles.Path());
  TUITest::AnswerNextFileDialog("clip.gif");
  ASSERT_TRUE(Form->SaveAnimationAs());
  TUITest::RunUntilIdle();
  EXPECT_FALSE(Form->Modified);
  EXPECT_EQ(Form->GetCaption(), "Morvane Zandrel Version 7.0 - " + (FFiles / "clip.gif"));
  const ztest::TRefImage Clip = ztest::GiflibDecodeFile(FFiles / "clip.gif");
  EXPECT_EQ(Clip.Frames.size(), 5u);
  EXPECT_EQ(Clip.LoopCount, 0);
  std::string Snippet;
  TUITest::AnswerNextFileDialog("clip.swf");
  TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
    auto* Dialog = dynamic_cast<TSWFHTMLFrm*>(Shown);
    ASSERT_NE(Dialog, nullptr) << Shown->GetCaption();
    Snippet = Dialog->mmoFlash->GetText();
    Dialog->SetModalResult(mrOk);
  });
  UninstallTestClock();
  Form->RunCommand(cmdSaveAsFlash);
  InstallTestClock();
  TUITest::RunUntilIdle();
  const ztest::TRun Probe =
      ztest::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                         "stream=width,height", "-of", "csv=p=0", FFiles / "clip.swf"});
  ASSERT_EQ(Probe.Status, 0) << Probe.Output;
  EXPECT_EQ(Probe.Output.substr(0, Probe.Output.find_last_not_of("\r\n") + 1), "32,24");
  // The clip plays for ever: the player loops the movie.
  EXPECT_EQ(Snippet, BuildFlashHtml(32, 24, "clip.swf", true));

  // 10. Get HTML Code: a link and an alternative text typed, copied, and
  // the confirmation answered.
  std::string Copied, Confirmed;
  TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
    auto* Dialog = dynamic_cast<TfrmGifHTMLCode*>(Shown);
    ASSERT_NE(Dialog, nullptr) << Shown->GetCaption();
    Dialog->txtLink->SetText("index.html");
    Dialog->txtHint->SetText("Test card");
    TUITest::AnswerNextMessageBox(
        IDOK, [&](const std::string&, const std::string& Text) { Confirmed = Text; });
    TUITest::Click(Dialog->btnCopy);
    Copied = Clipboard()->GetAsText();
    TUITest::Click(Dialog->btnCancel);
  });
  Form->RunCommand(cmdGetHtmlCode);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Copied,
            "<a href=\"index.html\"><img src=\"clip.gif\" height=\"24\" width=\"32\" "
            "alt=\"Test card\" border=\"0\"></a>");
  EXPECT_NE(Confirmed.find("HTML Code successfully copied to clipboard."), std::string::npos)
      << Confirmed;

  // 11. Exit: everything is saved, so the window closes without a
  // question (any box would fail the test above) and the program's message
  // loop ends.
  Form->RunCommand(cmdExit);
  TUITest::RunUntilIdle();
  EXPECT_FALSE(Form->GetVisible());
  ASSERT_TRUE(Application->GetTerminated()) << "the program's loop would go on";
  Application->Run();  // returns at once: the loop has ended
}

}  // namespace
}  // namespace editortest
