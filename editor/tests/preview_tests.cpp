// The previews: the tab playing the animation with its frame captions,
// the command states while playing, changes made while it plays, the
// floating window's lifetime and copies, and stopping painters from every
// place without a deadlock. Painters are threads, so every suite here is a
// Threads one.
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/palette_dialog.h"
#include "editor/preview_form.h"
#include "gif/gif_extensions.h"
#include "editor/tests/live_main_support.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/sysutils.h"
#include "testing/golden.h"
#include "testing/picture_support.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"
#include "toolbars/bar_button.h"

namespace editortest {

PLAT_IMPLEMENT_CLASS(TLiveMain, TfrmGifMain, nullptr)

namespace {

// Five frames with delays of 10 to 50 hundredths, playing Plays times;
// one row per frame, the first selected.
void LoadFiveFrames(TLiveMain* Form, Integer Plays) {
  MakeAnimation(*Form->Document, 5, 8, 6);
  for (Integer i = 0; i < 5; ++i)
    SetFrameDelay(FrameOf(*Form->Document, i), static_cast<Word>(10 * (i + 1)));
  SetLoopCount(Form->Document, Plays);
  for (Integer i = 0; i < 5; ++i) {
    TListItem* Item = Form->lvFiles->GetItems()->Add();
    Item->SetCaption("Frame " + std::to_string(i + 1) + " - ");
    Item->GetSubItems()->Add("8 x 6");
  }
  Form->HasDocument = true;
  Form->lvFiles->GetItems()->GetItem(0)->SetSelected(true);
  Form->UpdateCommandStates();
}

// Waits, serving nothing but moving the test clock for the painters,
// until Done; false when it never held.
bool WaitUnserved(const std::function<bool()>& Done) {
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > GiveUp) return false;
    if (TestClockWaiters() > 0)
      AdvanceTestClock(1);
    else
      std::this_thread::yield();
  }
  return true;
}

// The painters run on threads of their own; the test clock moves only
// while the test serves or waits (ServeUntil, WaitUnserved), so these also
// run under ThreadSanitizer.
class ThreadsPreviewTest : public LiveMainTest {};

TEST_F(ThreadsPreviewTest, PlayShowsEachFrameAtItsDelayAndAFinitePlayReturnsToTheStill) {
  TLiveMain* Form = MakeLive();
  LoadFiveFrames(Form, 2);
  // A comment after the last picture: nothing to play or count. (With a
  // global map, as a file holding one, the Document plays as it is.)
  Form->Document->GetGlobalColorMap()->Assign(FrameOf(*Form->Document, 0)->GetColorMap());
  auto* Trailing = new TGIFSubImage(Form->Document);
  Form->Document->GetImages()->Add(Trailing);
  AddCommentExtension(Trailing, "the end");
  struct TStates {
    bool Play, Pause, First;
  };
  auto States = [Form] {
    return TStates{Form->btnPlayAnimation->GetEnabled(), Form->btnPauseAnimation->GetEnabled(),
                   Form->btnGotoFirstFrame->GetEnabled()};
  };
  EXPECT_TRUE(States().Play);
  EXPECT_FALSE(States().Pause || States().First);

  ClickToolbar(Form, Form->btnPlayAnimation);
  ASSERT_TRUE(Form->Playing);
  EXPECT_TRUE(Form->ImageGIF->GetVisible());
  EXPECT_FALSE(Form->imgPreview->GetVisible());
  EXPECT_FALSE(States().Play);
  EXPECT_TRUE(States().Pause && States().First);
  // The Document itself plays: nothing is copied.
  ASSERT_NE(Form->PreviewPainter(), nullptr);
  EXPECT_EQ(Form->PreviewPainter()->GetImage(), Form->Document);
  EXPECT_EQ(Form->PreviewPainter()->GetOptions(), 0x060F);

  ASSERT_TRUE(ServeUntil([Form] { return !Form->Playing; }));
  std::vector<std::string> Expected;
  for (int Pass = 0; Pass < 2; ++Pass)
    for (int i = 0; i < 5; ++i) Expected.push_back("Playing Frame " + std::to_string(i) + " of 4");
  Expected.push_back("Preview - Frame 1");  // the end: back to the still frame
  EXPECT_EQ(Form->Captions(), Expected);
  ASSERT_EQ(Form->Shown.size(), Expected.size());
  for (Integer i = 0; i + 1 < 5; ++i)
    EXPECT_EQ(Form->Shown[i + 1].Time - Form->Shown[i].Time,
              static_cast<DWORD>(gif::FrameDelayUnits(FrameOf(*Form->Document, i), true) *
                                 gif::kDelayUnitMs))
        << i;
  EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Frame 1");
  EXPECT_TRUE(Form->imgPreview->GetVisible());
  EXPECT_FALSE(Form->ImageGIF->GetVisible());
  EXPECT_TRUE(States().Play);
  EXPECT_FALSE(States().Pause || States().First);
}

// A Document that the preparation for playing would play otherwise plays
// from a prepared copy, and keeps what it holds: a loop extension on a
// later frame that the first lacks (the copy loops from the first frame
// for ever), a frame with two graphic control extensions (the copy keeps
// the last one's delay).
TEST_F(ThreadsPreviewTest, DocumentsThePreparationChangesPlayFromAPreparedCopy) {
  struct TCase {
    const char* Name;
    std::function<void(TGIFImage&)> Make;
    std::vector<std::string> Captions;  // the first seven shown
    Integer Longest;                    // the frame shown 70 hundredths, -1 none
    std::string Kept;                   // what the changed frame holds afterwards
    Integer Frame;
  };
  auto Playing = [](std::vector<int> Frames) {
    std::vector<std::string> Out;
    for (int f : Frames) Out.push_back("Playing Frame " + std::to_string(f) + " of 4");
    return Out;
  };
  const TCase Cases[] = {
      {"a loop on a later frame", [](TGIFImage& I) { AddLoop(FrameOf(I, 3), 0); },
       Playing({0, 1, 2, 3, 4, 0, 1}), -1, "GCE 40, Loop 0", 3},
      {"two controls on a frame",
       [](TGIFImage& I) {
         auto* Second = new TGIFGraphicControlExtension(FrameOf(I, 1));
         FrameOf(I, 1)->GetExtensions()->Add(Second);
         Second->SetDelayTime(70);
       },
       Playing({0, 1, 2, 3, 4}), 1, "GCE 20, GCE 70", 1},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TLiveMain* Form = MakeLive();
    LoadFiveFrames(Form, 1);
    Case.Make(*Form->Document);
    ClickToolbar(Form, Form->btnPlayAnimation);
    ASSERT_NE(Form->PreviewPainter(), nullptr);
    EXPECT_NE(Form->PreviewPainter()->GetImage(), Form->Document);
    ASSERT_TRUE(ServeUntil([&] { return Form->Shown.size() >= Case.Captions.size(); }));
    const std::vector<std::string> Captions = Form->Captions();
    EXPECT_EQ(std::vector<std::string>(Captions.begin(), Captions.begin() + Case.Captions.size()),
              Case.Captions);
    if (Case.Longest >= 0) {
      EXPECT_EQ(Form->Shown[size_t(Case.Longest) + 1].Time - Form->Shown[size_t(Case.Longest)].Time,
                70u * gif::kDelayUnitMs);
    }
    EXPECT_EQ(ExtensionsOf(FrameOf(*Form->Document, Case.Frame)), Case.Kept);
    Form->RunCommand(cmdPauseAnimation);
    delete FLive;
    FLive = nullptr;
  }
}

// Every change made while the tab plays the Document stops its painter
// before the Document changes, and a preview that plays on afterwards
// plays the Document as it now is (under the thread sanitizer a change
// made under a painter still playing shows as a race; under the address
// sanitizer frames it still reads after they went show).
TEST_F(ThreadsPreviewTest, ChangesWhilePlayingStopThePainterFirstAndPlayTheChange) {
  ztest::TTempFolder Files;
  const std::string Three = Files / "three.gif";
  {
    TGIFImage Image;
    MakeAnimation(Image, 3, 8, 6);
    Image.SaveToFile(Three);
  }
  struct TCase {
    const char* Name;
    std::function<void(TLiveMain*)> Change;
    bool PlaysOn;
    Integer Frames;  // the Document's frames afterwards
  };
  const TCase Cases[] = {
      {"a delay typed", [](TLiveMain* F) { F->spinDelay->SetText("0.5"); }, true, 5},
      {"a disposal chosen",
       [](TLiveMain* F) {
         F->cboDisposal->SetItemIndex(2);
         F->cboDisposalChange(F->cboDisposal);
       },
       true, 5},
      {"a play count", [](TLiveMain* F) { TUITest::Click(F->optLoopSpecified); }, true, 5},
      {"transparency", [](TLiveMain* F) { TUITest::Click(F->chkAnimationTrans); }, true, 5},
      {"frames inserted",
       [&](TLiveMain* F) {
         TUITest::AnswerNextFileDialog(Three);
         F->RunCommand(cmdInsertFrame);
       },
       true, 8},
      {"the colour from the image",
       [](TLiveMain* F) {
         TUITest::AnswerNextModalForm([](TCustomForm* Dialog) {
           TUITest::ClickAt(static_cast<TfrmPalette*>(Dialog)->pbPalette, 3 + 15 + 5, 8);
           TUITest::Click(static_cast<TfrmPalette*>(Dialog)->btnOk);
         });
         F->btnSelectTransColorClick(F->btnSelectTransColor);
       },
       true, 5},
      {"a frame removed", [](TLiveMain* F) { F->RunCommand(cmdRemoveFrame); }, false, 4},
      {"a frame moved", [](TLiveMain* F) { F->RunCommand(cmdMoveFrameDown); }, false, 5},
      {"a save",
       [&](TLiveMain* F) {
         F->FileName = Files / "saved.gif";
         F->RunCommand(cmdSave);
       },
       false, 5},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TLiveMain* Form = MakeLive();
    Form->SetBounds(0, 0, 1000, 900);
    LoadFiveFrames(Form, 0);
    ClickToolbar(Form, Form->btnPlayAnimation);
    ASSERT_TRUE(ServeUntil([Form] { return Form->Shown.size() >= 2; }));
    Case.Change(Form);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Form->Playing, Case.PlaysOn);
    EXPECT_EQ(Form->Document->GetImages()->GetCount(), Case.Frames);
    if (Case.PlaysOn) {
      // Frame after frame of the changed Document.
      Form->Shown.clear();
      ASSERT_TRUE(ServeUntil([Form] { return Form->Shown.size() >= 3; }));
      ASSERT_NE(Form->PreviewPainter(), nullptr);
      EXPECT_EQ(Form->PreviewPainter()->GetImage(), Form->Document);
      const std::string Of = " of " + std::to_string(Case.Frames - 1);
      for (const std::string& Caption : Form->Captions())
        EXPECT_EQ(Caption.substr(Caption.size() - Of.size()), Of) << Caption;
    } else {
      EXPECT_EQ(Form->PreviewPainter(), nullptr);
    }
    Form->RunCommand(cmdPauseAnimation);
    delete FLive;
    FLive = nullptr;
  }
}

TEST_F(ThreadsPreviewTest, PauseAndFirstFrameStopThePainterAndShowTheStill) {
  struct TCase {
    toolbars::TcbBarButton* TfrmGifMain::*Button;
    Integer SelectedBefore;
  };
  for (const TCase& Case :
       {TCase{&TfrmGifMain::btnPauseAnimation, 0}, TCase{&TfrmGifMain::btnGotoFirstFrame, 3}}) {
    TLiveMain* Form = MakeLive();
    LoadFiveFrames(Form, 0);
    Form->lvFiles->ClearSelection();
    Form->lvFiles->GetItems()->GetItem(Case.SelectedBefore)->SetSelected(true);
    ClickToolbar(Form, Form->btnPlayAnimation);
    ASSERT_TRUE(ServeUntil([Form] { return Form->Shown.size() >= 3; }));
    ClickToolbar(Form, Form->*Case.Button);
    EXPECT_FALSE(Form->Playing);
    EXPECT_EQ(Form->PreviewPainter(), nullptr);
    EXPECT_TRUE(Form->imgPreview->GetVisible());
    ASSERT_NE(Form->lvFiles->GetSelected(), nullptr);
    EXPECT_EQ(Form->lvFiles->GetSelected()->GetIndex(),
              Case.Button == &TfrmGifMain::btnGotoFirstFrame ? 0 : Case.SelectedBefore);
    delete FLive;
    FLive = nullptr;
  }
}

// A tiny file may declare a vast screen. Where its frames lie close
// together the still picture, the playing tab and the floating window show
// just where they lie, never a bitmap of the whole screen; where they lie
// too far apart for that, the file is refused with a message naming the
// screen's size, and the window keeps what it showed.
TEST_F(ThreadsPreviewTest, AVastScreenShowsWhereItsFramesLieOrIsRefusedByItsSize) {
  ztest::TTempFolder Files;
  auto Write = [&](const std::string& Name, Integer Screen, Integer Far) {
    TGIFImage Image;
    Image.SetWidth(Screen);
    Image.SetHeight(Screen);
    AddPlainFrame(Image, 100, 200, 8, 8, clRed);
    AddControl(AddPlainFrame(Image, Far, Far + 100, 8, 8, clBlue), 10, false);
    AddControl(FrameOf(Image, 0), 10, false);
    Image.SaveToFile(Files / Name);
    return Files / Name;
  };
  const std::string Near = Write("near.gif", 20000, 108);
  const std::string Apart = Write("apart.gif", 40000, 39000);
  TLiveMain* Form = MakeLive();
  ASSERT_TRUE(BoxesShownBy([&] { EXPECT_TRUE(Form->LoadAnimation(Near)); }).empty());
  TUITest::RunUntilIdle();
  TBitmap* Still = Form->imgPreview->GetPicture()->GetBitmap();
  ASSERT_EQ(Still->GetWidth(), 16);
  ASSERT_EQ(Still->GetHeight(), 16);
  const TColor Page = ColorToRGB(Form->tsPreview->GetColor());
  EXPECT_EQ(Still->GetCanvas()->GetPixel(0, 0), ColorToRGB(clRed));
  EXPECT_EQ(Still->GetCanvas()->GetPixel(12, 12), Page);
  Form->lvFiles->ClearSelection();
  Form->lvFiles->GetItems()->GetItem(1)->SetSelected(true);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Still->GetCanvas()->GetPixel(0, 0), ColorToRGB(clRed));
  EXPECT_EQ(Still->GetCanvas()->GetPixel(12, 12), ColorToRGB(clBlue));

  Form->RunCommand(cmdPlayAnimation);
  TBitmap* Playing = Form->ImageGIF->GetPicture()->GetBitmap();
  EXPECT_EQ(Playing->GetWidth(), 16);
  EXPECT_EQ(Playing->GetHeight(), 16);
  // The caption changes as the painter is about to draw a frame: the
  // picture holds the first frame once the painter has drawn it, and the
  // second waits for the clock, which stands still meanwhile.
  ASSERT_TRUE(ServeUntil([&] {
    return !Form->Shown.empty() && Playing->GetCanvas()->GetPixel(0, 0) == ColorToRGB(clRed);
  }));
  Form->RunCommand(cmdPauseAnimation);
  ClickToolbar(Form, Form->btnTogglePreviewWindow);
  ASSERT_NE(GifPreviewWindow(), nullptr);
  // As tall as the frames' place; as wide as its title bar lets it be.
  EXPECT_EQ(GifPreviewWindow()->GetClientHeight(), 16);
  EXPECT_LT(GifPreviewWindow()->GetClientWidth(), 200);
  auto* Copy = dynamic_cast<TGIFImage*>(GifPreviewWindow()->imgPreview->GetPicture()->GetGraphic());
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy->GetWidth(), 16);
  EXPECT_EQ(FrameOf(*Copy, 1)->GetLeft(), 8);
  ClickToolbar(Form, Form->btnTogglePreviewWindow);

  const std::vector<std::string> Boxes = BoxesShownBy([&] { EXPECT_FALSE(Form->LoadAnimation(Apart)); });
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find(Format(sScreenTooLarge, {Apart, 40000, 40000})), std::string::npos) << Boxes[0];
  EXPECT_EQ(Form->FileName, Near);
  EXPECT_EQ(Form->FrameRowCount(), 2);
}

TEST_F(ThreadsPreviewTest, TheFloatingWindowIsOneWindowWithAFreshCopy) {
  TLiveMain* Form = MakeLive();
  LoadFiveFrames(Form, 2);
  auto Copy = [] {
    return dynamic_cast<gif::TGIFImage*>(
        GifPreviewWindow()->imgPreview->GetPicture()->GetGraphic());
  };
  for (bool Shown : {true, false, true}) {
    ClickToolbar(Form, Form->btnTogglePreviewWindow);
    ASSERT_NE(GifPreviewWindow(), nullptr);
    EXPECT_EQ(GifPreviewWindow()->GetVisible(), Shown);
    EXPECT_EQ(GifPreviewWindow()->GetCaption(), "Preview");
  }
  TfrmGifPreview* First = GifPreviewWindow();
  ASSERT_NE(Copy(), nullptr);
  EXPECT_EQ(Copy()->GetImages()->GetCount(), 5);
  // Every command hands it the animation as it is now.
  AddPlainFrame(*Form->Document, 0, 0, 8, 6);
  Form->RunCommand(cmdSelectAllFrames);
  EXPECT_EQ(Copy()->GetImages()->GetCount(), 6);

  // Its close box forgets it; the next toggle makes a new one.
  First->Close();
  TUITest::RunUntilIdle();
  EXPECT_EQ(GifPreviewWindow(), nullptr);
  ClickToolbar(Form, Form->btnTogglePreviewWindow);
  ASSERT_NE(GifPreviewWindow(), nullptr);
  EXPECT_TRUE(GifPreviewWindow()->GetVisible());

  // Closing the main window releases it.
  TCloseAction Action = caHide;
  Form->FormClose(Form, Action);
  EXPECT_EQ(GifPreviewWindow(), nullptr);
}

TEST_F(ThreadsPreviewTest, TheFloatingWindowsEndStopsTheMainPreviewToo) {
  // The tab's own end leaves its painter to end by itself; the floating
  // copy's end, later, goes through the Document's end handler, which
  // stops the main preview again: either way the tab ends still, with no
  // painter left.
  for (bool Floating : {false, true}) {
    TLiveMain* Form = MakeLive();
    LoadFiveFrames(Form, 1);
    ClickToolbar(Form, Form->btnPlayAnimation);
    if (Floating) ClickToolbar(Form, Form->btnTogglePreviewWindow);
    ASSERT_TRUE(ServeUntil([Form] { return !Form->Playing; }));
    ASSERT_TRUE(ServeUntil([Form] { return Form->PreviewPainter() == nullptr; }));
    if (Floating) {
      auto* Copy = dynamic_cast<gif::TGIFImage*>(
          GifPreviewWindow()->imgPreview->GetPicture()->GetGraphic());
      ASSERT_NE(Copy, nullptr);
      ASSERT_TRUE(ServeUntil([Copy] { return Copy->GetShowPainter() == nullptr; }));
      EXPECT_FALSE(Form->Playing);
    }
    delete FLive;
    FLive = nullptr;
    ReleaseGifPreviewWindow();
  }
}

TEST_F(ThreadsPreviewTest, StoppingFromEveryPlaceEndsWithoutADeadlock) {
  enum TWay { PauseInsideEvent, PauseWhileCallWaits, CloseFloating, CloseMain };
  for (TWay Way : {PauseInsideEvent, PauseWhileCallWaits, CloseFloating, CloseMain}) {
    SCOPED_TRACE(Way);
    TLiveMain* Form = MakeLive();
    LoadFiveFrames(Form, 0);
    if (Way == CloseFloating || Way == CloseMain) ClickToolbar(Form, Form->btnTogglePreviewWindow);
    if (Way == PauseInsideEvent)
      Form->AfterFramePainted = [](TLiveMain* F) {
        if (F->Shown.size() == 2) F->RunCommand(cmdPauseAnimation);
      };
    ClickToolbar(Form, Form->btnPlayAnimation);
    ASSERT_TRUE(ServeUntil([Form] { return Form->Shown.size() >= 2; }));
    switch (Way) {
      case PauseInsideEvent:
        EXPECT_FALSE(Form->Playing);
        // Its painter ends once the event returned; the next play starts
        // from the first frame.
        Form->AfterFramePainted = nullptr;
        Form->Shown.clear();
        ClickToolbar(Form, Form->btnPlayAnimation);
        ASSERT_TRUE(ServeUntil([Form] { return !Form->Shown.empty(); }));
        EXPECT_EQ(Form->Shown[0].Caption, "Playing Frame 0 of 4");
        Form->RunCommand(cmdPauseAnimation);
        break;
      case PauseWhileCallWaits:
        // The painter asks for its next call and waits; the stop serves it.
        ASSERT_TRUE(
            WaitUnserved([] { return WaitForSingleObject(SyncEvent(), 0) == WAIT_OBJECT_0; }));
        Form->RunCommand(cmdPauseAnimation);
        break;
      case CloseFloating:
        GifPreviewWindow()->Close();
        TUITest::RunUntilIdle();
        EXPECT_EQ(GifPreviewWindow(), nullptr);
        Form->RunCommand(cmdPauseAnimation);
        break;
      case CloseMain: {
        TCloseAction Action = caHide;
        Form->FormClose(Form, Action);
        EXPECT_EQ(GifPreviewWindow(), nullptr);
        break;
      }
    }
    EXPECT_FALSE(Form->Playing);
    EXPECT_EQ(Form->PreviewPainter(), nullptr);
    delete FLive;
    FLive = nullptr;
    ReleaseGifPreviewWindow();
  }
}

TEST_F(ThreadsPreviewTest, ADelayTypedWhilePlayingRestartsWithTheNewDelay) {
  TLiveMain* Form = MakeLive();
  LoadFiveFrames(Form, 0);
  ASSERT_EQ(Form->spinDelay->GetText(), "0.10");
  ClickToolbar(Form, Form->btnPlayAnimation);
  ASSERT_TRUE(ServeUntil([Form] { return Form->Shown.size() >= 2; }));
  // Each keystroke changes the text and fires the change; typed keys do
  // not reach the spin edit through the headless input yet, so the text is
  // changed as a keystroke changes it.
  Form->Shown.clear();
  for (const char* Text : {"", "0", "0.", "0.5"}) Form->spinDelay->SetText(Text);
  EXPECT_EQ(Form->spinDelay->GetText(), "0.5");
  EXPECT_TRUE(Form->Playing);
  EXPECT_TRUE(Form->Modified);
  // A fresh copy plays from the first frame, which now lasts half a second.
  auto Restarted = [Form] {
    for (size_t i = 0; i + 1 < Form->Shown.size(); ++i)
      if (Form->Shown[i].Caption == "Playing Frame 0 of 4") return i;
    return Form->Shown.size();
  };
  ASSERT_TRUE(ServeUntil([&] { return Restarted() < Form->Shown.size(); }));
  const size_t First = Restarted();
  EXPECT_EQ(Form->Shown[First + 1].Caption, "Playing Frame 1 of 4");
  EXPECT_EQ(Form->Shown[First + 1].Time - Form->Shown[First].Time, 50u * gif::kDelayUnitMs);
  Form->RunCommand(cmdPauseAnimation);
}

// The tab after the fourth frame of an animation whose earlier frames
// keep, clear to the background and restore what they covered, each with
// transparent pixels, shows what ImageMagick's coalesced fourth frame
// shows over the tab's colour.
TEST_F(ThreadsPreviewTest, TheTabShowsWhatImageMagickCoalesces) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ztest::TTempFolder Files;
  const std::string Anim = Files / "disposals.gif";
  auto Sprite = [](const char* Color, const char* Place, const char* Disposal) {
    return std::vector<std::string>{"-dispose", Disposal, "(",   "-size", "4x3",
                                    "xc:none",  "-fill",  Color, "-draw", "rectangle 0,0 2,1",
                                    "-repage",  Place,    ")"};
  };
  std::vector<std::string> Args = {"convert", "-dispose", "none", "-size", "12x8",
                                   "xc:none", "-fill",    "red",  "-draw", "rectangle 0,0 7,5"};
  for (const auto& S : {Sprite("blue", "+2+1", "background"), Sprite("lime", "+6+4", "previous"),
                        Sprite("yellow", "+4+3", "none"), Sprite("blue", "+0+0", "none")})
    Args.insert(Args.end(), S.begin(), S.end());
  Args.insert(Args.end(), {"-set", "page", "12x8", "-loop", "0", Anim});
  ASSERT_EQ(ztest::RunProgram(Args).Status, 0);
  const ztest::TRun Expected = ztest::RunProgram(
      {"convert", Anim, "-coalesce", "-background", "#F7F6F5", "-alpha", "remove", "-alpha", "off",
       "-delete", "0-2", "-delete", "1--1", "-depth", "8", "rgb:-"});
  ASSERT_EQ(Expected.Status, 0);
  ASSERT_EQ(Expected.Output.size(), 12u * 8u * 3u);

  ztest::TDisplayGuard Display;
  Display.UseFixedMetricFonts();
  TLiveMain* Form = MakeLive();
  Form->SetBounds(0, 0, 535, 441);
  std::vector<std::string> Boxes = BoxesShownBy([&] { Form->LoadAnimation(Anim); });
  ASSERT_TRUE(Boxes.empty());
  for (Integer i = 0; i < 5; ++i)
    SetFrameDelay(FrameOf(*Form->Document, i), i == 3 ? 65535 : 5);  // the fourth one stays
  ClickToolbar(Form, Form->btnPlayAnimation);
  ASSERT_TRUE(ServeUntil([Form] {
    return !Form->Shown.empty() && Form->Shown.back().Caption == "Playing Frame 3 of 4";
  }));
  // Drawn, the painter waits out the fourth frame's delay.
  ASSERT_TRUE(ServeUntil([] { return TestClockWaiters() > 0; }));
  TUITest::RunUntilIdle();
  TUITest::RunUntilIdle();

  ztest::TPicturePixels Shot;
  ASSERT_TRUE(headless::CaptureWindow(Form->tsPreview->GetHandle(), Shot));
  const Integer Left = Form->ImageGIF->GetLeft() + (Form->ImageGIF->GetWidth() - 12) / 2;
  const Integer Top = Form->ImageGIF->GetTop() + (Form->ImageGIF->GetHeight() - 8) / 2;
  int Differ = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      const size_t At = (size_t(y) * 12 + size_t(x)) * 3;
      const uint32_t Want = (uint32_t(uint8_t(Expected.Output[At])) << 16) |
                            (uint32_t(uint8_t(Expected.Output[At + 1])) << 8) |
                            uint32_t(uint8_t(Expected.Output[At + 2]));
      const uint32_t Got = Shot.At(Left + x, Top + y) & 0xFFFFFF;
      if (Got != Want && Differ++ < 5)
        ADD_FAILURE() << x << "," << y << ": " << ztest::detail::Hex(Got) << " not "
                      << ztest::detail::Hex(Want);
    }
  EXPECT_EQ(Differ, 0);
  EXPECT_TRUE(
      ztest::MatchesGolden(Form->pcPreview->GetHandle(), "golden/preview_fourth_frame.png"));
  Form->RunCommand(cmdPauseAnimation);
}

}  // namespace
}  // namespace editortest
