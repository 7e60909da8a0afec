// The frame list's and the property panels' handlers: what a selected
// row shows, the delay and disposal of the selected frames, the loop
// controls, image transparency, removing and moving frames; the rows are
// checked against the frames after each step.
#include <string>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/tests/live_main_support.h"
#include "gif/gif_image.h"
#include "testing/giflib/giflib_reference.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "testing/golden.h"
#include "toolbars/bar_button.h"

namespace editortest {
namespace {

class PanelTest : public LiveMainTest {
 protected:
  // Count frames of 8 x 6 without extensions, their rows, untitled.
  TLiveMain* MakeWithFrames(Integer Count) {
    TLiveMain* Form = MakeLive();
    MakeAnimation(*Form->Document, Count, 8, 6);
    Form->HasDocument = true;
    Form->FillFrameList();
    Form->UpdateCommandStates();
    return Form;
  }
  static void Select(TfrmGifMain* Form, const std::vector<Integer>& Rows) {
    Form->lvFiles->ClearSelection();
    for (Integer Row : Rows) Form->lvFiles->GetItems()->GetItem(Row)->SetSelected(true);
    TUITest::RunUntilIdle();  // the still picture is drawn when the window is idle
  }
  static std::vector<std::string> Names(Integer Count) {
    return std::vector<std::string>(Count, "");
  }
  static TGIFGraphicControlExtension* ControlOf(TfrmGifMain* Form, Integer Index) {
    return FrameOf(*Form->Document, Index)->GetGraphicControlExtension();
  }
  // The document as a save writes it.
  static std::string EncodedBytes(TGIFImage& Image) {
    TMemoryStream Stream;
    Image.SaveToStream(&Stream);
    return std::string(static_cast<const char*>(Stream.GetMemory()),
                       static_cast<size_t>(Stream.GetSize()));
  }

  ztest::TTempFolder FFiles;
};

// Looking at a frame without a graphic control extension changes
// nothing: it shows 0 and "None", and a delay or disposal the user sets
// gives it one holding that and what the panel showed for the rest.
TEST_F(PanelTest, LookingAtAFrameChangesNothingAndAChangeKeepsWhatThePanelShowed) {
  TLiveMain* Form = MakeWithFrames(3);
  Form->spinDelay->SetValue(3);
  Form->cboDisposal->SetItemIndex(1);
  const std::string Before = EncodedBytes(*Form->Document);
  for (Integer Row : {1, 0, 2, 1}) {
    Select(Form, {Row});
    EXPECT_EQ(ControlOf(Form, Row), nullptr) << Row;
    EXPECT_EQ(Form->spinDelay->GetText(), "0.00") << Row;
    EXPECT_EQ(Form->cboDisposal->GetItemIndex(), 0) << Row;
    EXPECT_EQ(Form->shpTransColor->GetBrush()->GetColor(), clNone) << Row;
    EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Frame " + std::to_string(Row + 1));
  }
  EXPECT_EQ(Form->imgPreview->GetPicture()->GetWidth(), 8);
  Select(Form, {0, 1, 2});
  EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Multi-Select");
  EXPECT_FALSE(Form->Modified);
  EXPECT_EQ(EncodedBytes(*Form->Document), Before);
  // A delay on frame 1, a disposal on frame 2.
  Select(Form, {1});
  Form->spinDelay->SetText("1.5");
  Select(Form, {2});
  Form->cboDisposal->SetItemIndex(3);
  Form->cboDisposalChange(Form->cboDisposal);
  struct TExpected {
    Integer Frame;
    Word Delay;
    TDisposalMethod Disposal;
  };
  for (const TExpected& E : {TExpected{1, 150, dpNone}, TExpected{2, 0, dpPrevious}}) {
    ASSERT_NE(ControlOf(Form, E.Frame), nullptr) << E.Frame;
    EXPECT_EQ(ControlOf(Form, E.Frame)->GetDelayTime(), E.Delay) << E.Frame;
    EXPECT_EQ(ControlOf(Form, E.Frame)->GetDisposalMethod(), E.Disposal) << E.Frame;
    EXPECT_FALSE(ControlOf(Form, E.Frame)->GetTransparent()) << E.Frame;
  }
  EXPECT_EQ(ControlOf(Form, 0), nullptr);
  EXPECT_TRUE(Form->Modified);
}

TEST_F(PanelTest, DelayAndDisposalGoToEverySelectedFrame) {
  struct TCase {
    const char* Text;
    Word Hundredths;
  };
  TLiveMain* Form = MakeWithFrames(3);
  Select(Form, {0, 2});
  for (const TCase& Case : {TCase{"0.125", 12}, TCase{"0.379", 37}, TCase{"0.29", 29},
                            TCase{"0.57", 57}, TCase{"1.15", 115}, TCase{"10000", 65535}}) {
    Form->Modified = false;
    Form->spinDelay->SetText(Case.Text);
    EXPECT_EQ(ControlOf(Form, 0)->GetDelayTime(), Case.Hundredths) << Case.Text;
    EXPECT_EQ(ControlOf(Form, 2)->GetDelayTime(), Case.Hundredths) << Case.Text;
    EXPECT_TRUE(Form->Modified);
  }
  EXPECT_EQ(ControlOf(Form, 1), nullptr);  // not selected, never touched
  for (Integer Index : {3, 1}) {
    TUITest::Click(Form->cboDisposal);
    TUITest::PressKey(Index == 3 ? VK_END : VK_UP);
    TUITest::PressKey(VK_RETURN);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Form->cboDisposal->GetItemIndex(), Index == 3 ? 3 : 2);
    EXPECT_EQ(ControlOf(Form, 0)->GetDisposalMethod(), Form->cboDisposal->GetItemIndex());
    EXPECT_EQ(ControlOf(Form, 2)->GetDisposalMethod(), Form->cboDisposal->GetItemIndex());
  }
  ExpectRowsMatchFrames(Form, Names(3));
}

// The delay and play-count boxes take what the user types, and the arrow
// keys step them, as the frames and the loop see.
TEST_F(PanelTest, TypingInTheSpinEditsReachesTheFrames) {
  TLiveMain* Form = MakeWithFrames(2);
  Select(Form, {0, 1});
  Form->optLoopSpecified->SetChecked(true);
  struct TCase {
    widgets::TWsSpinEdit* Edit;
    const char* Typed;
    Word Key;  // pressed after typing, 0 for none
    const char* Text;
  };
  const TCase Cases[] = {
      {Form->spinDelay, "0.5", 0, "0.5"},
      {Form->spinDelay, "2", VK_UP, "2.10"},
      {Form->spinPlayTimes, "4", 0, "4"},
      {Form->spinPlayTimes, "7", VK_DOWN, "6"},
  };
  for (const TCase& Case : Cases) {
    TUITest::Click(Case.Edit);
    TUITest::RunUntilIdle();
    ASSERT_TRUE(Case.Edit->Focused()) << Case.Edit->GetName();
    Case.Edit->SelectAll();
    TUITest::TypeText(Case.Typed);
    if (Case.Key != 0) TUITest::PressKey(Case.Key);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Case.Edit->GetText(), Case.Text) << Case.Edit->GetName() << " " << Case.Typed;
  }
  EXPECT_EQ(ControlOf(Form, 0)->GetDelayTime(), 210);
  EXPECT_EQ(ControlOf(Form, 1)->GetDelayTime(), 210);
  EXPECT_EQ(ExtensionsOf(FrameOf(*Form->Document, 0)), "Loop 5, GCE 210");
}

// A number box the user empties stays empty while the user types, and
// nothing changes until it holds a number: emptied, then 7, gives 7. Left
// empty, it shows what the animation has again; a number past its range
// is used clamped.
TEST_F(PanelTest, AnEmptiedNumberBoxWaitsForTheTypedNumber) {
  TLiveMain* Form = MakeWithFrames(2);
  Select(Form, {0, 1});
  Form->spinDelay->SetValue(0.5);
  Form->optLoopSpecified->SetChecked(true);
  Form->spinPlayTimes->SetValue(4);
  TUITest::RunUntilIdle();
  ASSERT_EQ(ControlOf(Form, 1)->GetDelayTime(), 50);
  ASSERT_EQ(GetLoopCount(Form->Document), 4);
  struct TCase {
    widgets::TWsSpinEdit* Edit;
    const char* Typed;
    const char* Text;   // shown after typing
    Integer Value;      // the frames' delay or the plays, after typing
    const char* Left;   // shown after the focus leaves
    Integer LeftValue;  // and the value then
  };
  const TCase Cases[] = {
      {Form->spinDelay, "", "", 50, "0.50", 50},
      {Form->spinDelay, "7", "7", 700, "7.00", 700},
      {Form->spinDelay, ".", ".", 700, "7.00", 700},
      {Form->spinPlayTimes, "", "", 4, "4", 4},
      {Form->spinPlayTimes, "7", "7", 7, "7", 7},
      {Form->spinPlayTimes, "99999", "99999", 65536, "65536", 65536},
  };
  auto Value = [Form](widgets::TWsSpinEdit* Edit) {
    return Edit == Form->spinDelay ? Integer(ControlOf(Form, 1)->GetDelayTime())
                                   : GetLoopCount(Form->Document);
  };
  Integer Step = 0;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Edit->GetName()) + " '" + Case.Typed + "'");
    // Each click beside the last: the same place twice at once is a double
    // click.
    TUITest::ClickAt(Case.Edit, 10 + 4 * Step++, 8);
    TUITest::RunUntilIdle();
    ASSERT_TRUE(Case.Edit->Focused());
    Case.Edit->SelectAll();
    TUITest::PressKey(VK_BACK);
    TUITest::TypeText(Case.Typed);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Case.Edit->GetText(), Case.Text);
    EXPECT_EQ(Value(Case.Edit), Case.Value);
    TUITest::PressKey(VK_TAB);  // the focus leaves the box
    TUITest::RunUntilIdle();
    EXPECT_FALSE(Case.Edit->Focused());
    EXPECT_EQ(Case.Edit->GetText(), Case.Left);
    EXPECT_EQ(Value(Case.Edit), Case.LeftValue);
    EXPECT_EQ(ControlOf(Form, 0)->GetDelayTime(), ControlOf(Form, 1)->GetDelayTime());
  }
}

TEST_F(PanelTest, TheLoopControlsStorePlaysMinusOneAndMarkTheChange) {
  struct TCase {
    const char* What;
    bool HadLoop;
    bool Forever;
    Integer Plays;
    const char* Frame0;  // frame 0's extensions after
  };
  const TCase Cases[] = {
      {"play 3 with a loop", true, false, 3, "Loop 2"},
      {"play 3 without", false, false, 3, "Loop 2"},
      {"play 1", true, false, 1, ""},
      {"forever", false, true, 0, "Loop 0"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TLiveMain* Form = MakeWithFrames(2);
    if (Case.HadLoop) AddLoop(FrameOf(*Form->Document, 0), 7);
    Form->optLoopSpecified->SetChecked(true);
    if (Case.Forever) Form->optLoopForever->SetChecked(true);
    if (!Case.Forever) Form->spinPlayTimes->SetValue(Case.Plays);
    EXPECT_EQ(ExtensionsOf(FrameOf(*Form->Document, 0)), Case.Frame0);
    EXPECT_EQ(Form->spinPlayTimes->GetEnabled(), !Case.Forever);
    EXPECT_TRUE(Form->Modified);
    delete FLive;
    FLive = nullptr;
  }
}

// "Use Image Transparency" changes every frame's transparency and nothing
// else; clicked back to where it stood, it leaves the animation as it was,
// each frame with what it held (not one setting for all), whichever state
// the box started in.
TEST_F(PanelTest, TheTransparencyBoxChangesTransparencyAloneAndClickedBackChangesNothing) {
  for (Integer StartRow : {0, 2}) {
    SCOPED_TRACE(StartRow);
    // Frame 0 without a control, frame 1 opaque, frame 2 clear where its
    // black is: the box starts unticked on row 0, ticked on row 2.
    TLiveMain* Form = MakeWithFrames(3);
    AddControl(FrameOf(*Form->Document, 1), 40);
    AddControl(FrameOf(*Form->Document, 2), 20, true)->SetDisposalMethod(dpPrevious);
    Select(Form, {StartRow});
    const bool Started = StartRow == 2;
    ASSERT_EQ(Form->chkAnimationTrans->GetChecked(), Started);
    const std::string Before = EncodedBytes(*Form->Document);
    for (bool Back : {false, true, false, true}) {
      Form->chkAnimationTrans->SetChecked(!Form->chkAnimationTrans->GetChecked());
      TUITest::RunUntilIdle();
      const bool On = Back ? Started : !Started;
      EXPECT_EQ(Form->chkAnimationTrans->GetChecked(), On);
      EXPECT_EQ(Form->btnSelectTransColor->GetEnabled(), On);
      EXPECT_EQ(Form->Document->GetTransparent(), On);
      EXPECT_TRUE(Form->Modified);
      if (Back) {
        EXPECT_EQ(EncodedBytes(*Form->Document), Before);
        continue;
      }
      // Every frame takes the box's state (frame 0 an extension holding
      // only that, when it needs one); delays and disposals stay.
      EXPECT_EQ(FrameOf(*Form->Document, 0)->GetTransparent(), On);
      EXPECT_EQ(ExtensionsOf(FrameOf(*Form->Document, 0)), On ? "GCE 0" : "");
      if (On) {
        EXPECT_EQ(ControlOf(Form, 0)->GetDisposalMethod(), dpNone);
      }
      for (Integer i = 1; i < 3; ++i) {
        ASSERT_NE(ControlOf(Form, i), nullptr) << i;
        EXPECT_EQ(ControlOf(Form, i)->GetTransparent(), On) << i;
      }
      EXPECT_EQ(ControlOf(Form, 1)->GetDelayTime(), 40);
      EXPECT_EQ(ControlOf(Form, 1)->GetDisposalMethod(), dpKeep);
      EXPECT_EQ(ControlOf(Form, 2)->GetDisposalMethod(), dpPrevious);
      EXPECT_EQ(ControlOf(Form, 2)->GetTransparentColorIndex(), 1);
    }
    // Under suppression the box only switches its controls.
    Form->SuppressTransparency = true;
    Form->chkAnimationTrans->SetChecked(!Started);
    EXPECT_EQ(Form->btnSelectTransColor->GetEnabled(), !Started);
    EXPECT_EQ(EncodedBytes(*Form->Document), Before);
    delete FLive;
    FLive = nullptr;
  }
}

TEST_F(PanelTest, RemoveRefusesToEmptyTheAnimationAndRenumbersWhatStays) {
  struct TCase {
    const char* What;
    Integer Rows;
    std::vector<Integer> Selected;
    bool Refused;
    Integer RowsAfter;
    Integer SelectedAfter;
  };
  const TCase Cases[] = {
      {"the only row", 1, {0}, true, 1, 0},
      {"every row", 3, {0, 1, 2}, true, 3, 0},
      {"rows 2 and 3 of five", 5, {2, 3}, false, 3, 1},
      {"frame 0", 3, {0}, false, 2, 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TLiveMain* Form = MakeWithFrames(Case.Rows);
    for (Integer i = 0; i < Case.Rows; ++i) SetFrameDelay(FrameOf(*Form->Document, i), 10 + i);
    Select(Form, Case.Selected);
    Form->Modified = false;
    const std::vector<std::string> Boxes =
        BoxesShownBy([Form] { Form->RunCommand(cmdRemoveFrame); });
    if (Case.Refused)
      EXPECT_EQ(Boxes, std::vector<std::string>{std::string(sCantDeleteFrame) + ": " +
                                                sAtLeastOneFrame});
    else
      EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Form->Modified, !Case.Refused);
    ExpectRowsMatchFrames(Form, Names(Case.RowsAfter));
    if (!Case.Refused) {
      ASSERT_NE(Form->lvFiles->GetSelected(), nullptr);
      EXPECT_EQ(Form->lvFiles->GetSelected()->GetIndex(), Case.SelectedAfter);
    }
    delete FLive;
    FLive = nullptr;
  }
}

// A screen past the small-picture allowance is shown while its frames
// cover enough of it: here a 200 x 200 frame makes a 4100 x 4100 screen
// showable, with tiny frames in its corners. A removal that leaves frames
// lying too far apart for what they cover is refused with the screen's
// size and changes nothing; one that leaves frames lying together is
// made. Either way Save As writes a file that opens again.
TEST_F(PanelTest, RemoveRefusesToLeaveAScreenTheFramesLeftCannotShow) {
  struct TCase {
    const char* What;
    std::vector<Integer> Selected;
    bool Refused;
  };
  const TCase Cases[] = {
      {"the frame that covers enough", {0}, true},
      {"it and the frame beside it", {0, 3}, true},
      {"the far corner's frame", {2}, false},
      {"the frame that covers enough and the far corner's", {0, 2}, false},
  };
  constexpr Integer Side = 4100;
  Integer Run = 0;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TLiveMain* Form = MakeLive();
    Form->Document->SetWidth(Side);
    Form->Document->SetHeight(Side);
    AddPlainFrame(*Form->Document, 100, 100, 200, 200);
    AddPlainFrame(*Form->Document, 0, 0, 4, 4);
    AddPlainFrame(*Form->Document, Side - 4, Side - 4, 4, 4);
    AddPlainFrame(*Form->Document, 50, 50, 4, 4);
    Form->HasDocument = true;
    Form->FillFrameList();
    Select(Form, Case.Selected);
    Form->Modified = false;
    const std::vector<std::string> Boxes =
        BoxesShownBy([Form] { Form->RunCommand(cmdRemoveFrame); });
    if (Case.Refused)
      EXPECT_EQ(Boxes, std::vector<std::string>{std::string(sCantDeleteFrame) + ": " +
                                                Format(sFramesHoldTheScreen, {Side, Side})});
    else
      EXPECT_TRUE(Boxes.empty());
    const Integer Left = Case.Refused ? 4 : 4 - static_cast<Integer>(Case.Selected.size());
    EXPECT_EQ(Form->Document->GetImages()->GetCount(), Left);
    EXPECT_EQ(Form->FrameRowCount(), Left);
    EXPECT_EQ(Form->Modified, !Case.Refused);
    EXPECT_EQ(Form->Document->GetWidth(), Side);

    Form->ImageFolder = FFiles.Path();
    const std::string Saved = FFiles / ("saved" + std::to_string(++Run) + ".gif");
    TUITest::AnswerNextFileDialog(Saved);
    ASSERT_TRUE(Form->SaveAnimationAs());
    bool Opened = false;
    EXPECT_TRUE(BoxesShownBy([&] { Opened = Form->LoadAnimation(Saved); }).empty());
    EXPECT_TRUE(Opened);
    EXPECT_EQ(Form->FrameRowCount(), Left);
    delete FLive;
    FLive = nullptr;
  }
}

TEST_F(PanelTest, RemovingFrameZeroKeepsTheLoopCountInTheSavedFile) {
  TLiveMain* Form = MakeWithFrames(3);
  Form->optLoopSpecified->SetChecked(true);
  Form->spinPlayTimes->SetValue(3);
  ASSERT_EQ(ExtensionsOf(FrameOf(*Form->Document, 0)), "Loop 2");
  Select(Form, {0});
  Form->RunCommand(cmdRemoveFrame);
  ExpectRowsMatchFrames(Form, Names(2));
  EXPECT_EQ(GetLoopCount(Form->Document), 3);
  Form->ImageFolder = FFiles.Path();
  TUITest::AnswerNextFileDialog(FFiles / "two.gif");
  ASSERT_TRUE(Form->SaveAnimationAs());
  EXPECT_EQ(ztest::GiflibDecodeFile(FFiles / "two.gif").LoopCount, 2);  // three plays
}

TEST_F(PanelTest, MovingSwapsRowsAndFramesAndTheLoopStaysFirst) {
  TLiveMain* Form = MakeLive();
  Form->Document->SetWidth(8);
  Form->Document->SetHeight(8);
  for (Integer i = 0; i < 3; ++i) AddPlainFrame(*Form->Document, 0, 0, 8 - i, 8 - i);
  AddLoop(FrameOf(*Form->Document, 0), 4);
  Form->HasDocument = true;
  Form->FillFrameList();
  Select(Form, {0});
  Form->RunCommand(cmdMoveFrameDown);
  EXPECT_EQ(FrameOf(*Form->Document, 0)->GetWidth(), 7);
  EXPECT_EQ(FrameOf(*Form->Document, 1)->GetWidth(), 8);
  EXPECT_EQ(Form->lvFiles->GetItems()->GetItem(0)->GetSubItems()->Get(0), "7 x 7");
  EXPECT_EQ(Form->lvFiles->GetItems()->GetItem(1)->GetSubItems()->Get(0), "8 x 8");
  EXPECT_EQ(ExtensionsOf(FrameOf(*Form->Document, 0)).rfind("Loop 4", 0), 0u);
  ASSERT_NE(Form->lvFiles->GetSelected(), nullptr);
  EXPECT_EQ(Form->lvFiles->GetSelected()->GetIndex(), 1);
  EXPECT_TRUE(Form->Modified);
  Form->RunCommand(cmdMoveFrameDown);
  Form->RunCommand(cmdMoveFrameUp);
  ExpectRowsMatchFrames(Form, Names(3));
  EXPECT_EQ(Form->lvFiles->GetSelected()->GetIndex(), 1);
}

// The panels follow the first selected row while a selection is let go
// row by row; only a row the user selects gives its frame a graphic
// control extension.
TEST_F(PanelTest, FramesOnlyPassedOverWhileASelectionNarrowsGainNothing) {
  TLiveMain* Form = MakeWithFrames(4);
  Select(Form, {0, 1, 2, 3});
  for (Integer Row : {0, 1, 2}) Form->lvFiles->GetItems()->GetItem(Row)->SetSelected(false);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Frame 4");
  EXPECT_EQ(ControlOf(Form, 1), nullptr);
  EXPECT_EQ(ControlOf(Form, 2), nullptr);
}

TEST_F(PanelTest, APressOnTheListEnablesRemoveForASelectedRowOfSeveral) {
  TLiveMain* Form = MakeWithFrames(2);
  Select(Form, {1});
  Form->btnRemoveFrame->SetEnabled(false);
  Form->lvFilesMouseDown(Form->lvFiles, mbLeft, TShiftState{}, 1, 1);
  EXPECT_TRUE(Form->btnRemoveFrame->GetEnabled());
}

TEST_F(PanelTest, ThePanelsWithOneFrameAndWithTwoSelected) {
  ztest::TDisplayGuard Display;
  Display.UseFixedMetricFonts();
  TLiveMain* Form = MakeWithFrames(3);
  Form->SetBounds(0, 0, 535, 441);
  SetFrameDelay(FrameOf(*Form->Document, 1), 125);
  SetFrameDisposal(FrameOf(*Form->Document, 1), dpPrevious);
  Form->chkAnimationTrans->SetChecked(true);
  Select(Form, {1});
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(Form->GetHandle(), "golden/panels_one_frame.png"));
  Select(Form, {0, 2});
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(Form->GetHandle(), "golden/panels_two_selected.png"));
}

}  // namespace
}  // namespace editortest
