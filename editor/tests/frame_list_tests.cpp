// The frame list: what the main window's enabling rules and handlers rely
// on from the widget set's list view, and the rules over rows and the
// selection.
#include <string>
#include <vector>

#include "editor/tests/main_form_support.h"
#include "platform/forms/list_view.h"
#include "testing/golden.h"
#include "testing/picture_support.h"
#include "toolbars/bar_button.h"

namespace editortest {
namespace {

// Frame rows as the editor writes them.
void AddRows(TRecordingMain* Form, Integer Count) {
  for (Integer i = 0; i < Count; ++i) {
    TListItem* Item = Form->lvFiles->GetItems()->Add();
    Item->SetCaption("Frame " + std::to_string(i + 1) + " - ball" + std::to_string(i + 1) + ".bmp");
    Item->GetSubItems()->Add("48 x 48");
  }
}

void Select(TRecordingMain* Form, const std::vector<Integer>& Rows) {
  Form->lvFiles->ClearSelection();
  for (Integer Row : Rows) Form->lvFiles->GetItems()->GetItem(Row)->SetSelected(true);
}

TEST_F(MainFormTest, TheFrameListIsAReportOfWholeRowsBelowTheBars) {
  TRecordingMain* Form = MakeForm();
  widgets::TWsListView* List = Form->lvFiles;
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->GetViewStyle(), vsReport);
  EXPECT_TRUE(List->GetMultiSelect());
  EXPECT_TRUE(List->GetRowSelect());
  EXPECT_TRUE(List->GetReadOnly());
  EXPECT_FALSE(List->GetHideSelection());
  ASSERT_EQ(List->GetColumns()->GetCount(), 2);
  EXPECT_EQ(List->GetColumns()->GetItem(0)->GetCaption(), "Frame");
  EXPECT_EQ(List->GetColumns()->GetItem(0)->GetWidth(), 296);
  EXPECT_EQ(List->GetColumns()->GetItem(1)->GetCaption(), "Size");
  EXPECT_EQ(Form->FrameRowCount(), 0);
  // The menu bar and toolbar stay above the list, the properties below it.
  EXPECT_GT(List->GetTop(), 0);
  EXPECT_EQ(Form->pnlBottom->GetTop(), List->GetTop() + List->GetHeight());
}

// Every control of the property panels lies whole inside the window's
// client area above the status bar, at the window's first size and at its
// smallest; height the window gains goes to the frame list alone.
TEST_F(MainFormTest, EveryPanelControlShowsAndTheListTakesTheHeight) {
  TRecordingMain* Form = MakeForm();
  auto ExpectEveryControlShown = [Form](const char* Size) {
    SCOPED_TRACE(Size);
    TUITest::RunUntilIdle();
    const Integer StatusTop = Form->StatusBar->GetTop();
    ASSERT_GT(StatusTop, 0);
    std::vector<TControl*> Pending{Form->pnlProperties};
    Integer Checked = 0;
    while (!Pending.empty()) {
      TControl* Control = Pending.back();
      Pending.pop_back();
      if (auto* Parent = dynamic_cast<TWinControl*>(Control))
        for (Integer i = 0; i < Parent->GetControlCount(); ++i) Pending.push_back(Parent->GetControl(i));
      const TPoint TopLeft = Form->ScreenToClient(Control->ClientToScreen(TPoint{0, 0}));
      const TRect Shown{TopLeft.X, TopLeft.Y, TopLeft.X + Control->GetWidth(),
                        TopLeft.Y + Control->GetHeight()};
      EXPECT_GE(Shown.Left, 0) << Control->GetName();
      EXPECT_GE(Shown.Top, Form->lvFiles->GetTop() + Form->lvFiles->GetHeight()) << Control->GetName();
      EXPECT_LE(Shown.Right, Form->GetClientWidth()) << Control->GetName();
      EXPECT_LE(Shown.Bottom, StatusTop) << Control->GetName();
      ++Checked;
    }
    EXPECT_GT(Checked, 15);
    // The list keeps room for a few rows even at the smallest size.
    EXPECT_GE(Form->lvFiles->GetHeight(), 80);
  };
  ExpectEveryControlShown("first size");
  EXPECT_GE(Form->lvFiles->GetHeight(), 150);
  Form->SetBounds(0, 0, 100, 100);  // the constraints keep the smallest size
  ExpectEveryControlShown("smallest size");
  const Integer ListHeight = Form->lvFiles->GetHeight();
  const Integer BottomHeight = Form->pnlBottom->GetHeight();
  Form->SetBounds(0, 0, Form->GetWidth(), Form->GetHeight() + 300);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Form->lvFiles->GetHeight(), ListHeight + 300);
  EXPECT_EQ(Form->pnlBottom->GetHeight(), BottomHeight);
}

// The wheel over the frame list scrolls it, wherever the focus is.
TEST_F(MainFormTest, TheWheelOverTheFrameListScrollsIt) {
  TRecordingMain* Form = MakeForm();
  Form->HasDocument = true;
  AddRows(Form, 40);
  Select(Form, {0});
  Form->UpdateCommandStates();
  Form->spinDelay->SetFocus();
  TUITest::RunUntilIdle();
  const std::string Delay = Form->spinDelay->GetText();
  ASSERT_EQ(Form->lvFiles->GetTopItem()->GetIndex(), 0);
  TUITest::MouseWheel(Form->lvFiles, 100, 60, -2);  // toward the user: down
  TUITest::RunUntilIdle();
  EXPECT_GT(Form->lvFiles->GetTopItem()->GetIndex(), 0);
  EXPECT_EQ(Form->spinDelay->GetText(), Delay);
  TUITest::MouseWheel(Form->lvFiles, 100, 60, 2);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Form->lvFiles->GetTopItem()->GetIndex(), 0);
}

TEST_F(MainFormTest, EnablingFollowsTheRowsAndTheSelection) {
  TRecordingMain* Form = MakeForm();
  struct TCase {
    const char* What;
    Integer Rows;
    std::vector<Integer> Selected;
    bool Transparency;
    bool Play, Remove, Html, Up, Down, FromFrame, Delay;
  };
  const TCase Cases[] = {
      {"one row", 1, {}, false, false, false, false, false, false, false, false},
      {"two rows", 2, {}, false, true, false, false, false, false, false, false},
      {"first alone", 3, {0}, false, true, true, true, false, true, false, true},
      {"last alone", 3, {2}, true, true, true, true, true, false, true, true},
      {"middle alone", 3, {1}, false, true, true, true, true, true, false, true},
      {"two selected", 3, {0, 1}, true, true, true, true, false, false, false, true},
  };
  Form->HasDocument = true;
  for (const TCase& Case : Cases) {
    Form->lvFiles->GetItems()->Clear();
    AddRows(Form, Case.Rows);
    Select(Form, Case.Selected);
    // The box as a file opened so shows it (these rows have no frames).
    Form->SuppressTransparency = true;
    Form->chkAnimationTrans->SetChecked(Case.Transparency);
    Form->SuppressTransparency = false;
    Form->UpdateCommandStates();
    EXPECT_EQ(Form->CommandButton(cmdPlayAnimation)->GetEnabled(), Case.Play) << Case.What;
    EXPECT_EQ(Form->CommandButton(cmdRemoveFrame)->GetEnabled(), Case.Remove) << Case.What;
    EXPECT_EQ(Form->CommandButton(cmdGetHtmlCode)->GetEnabled(), Case.Html) << Case.What;
    EXPECT_EQ(Form->CommandButton(cmdOptimize)->GetEnabled(), Case.Html) << Case.What;
    EXPECT_EQ(Form->CommandButton(cmdMoveFrameUp)->GetEnabled(), Case.Up) << Case.What;
    EXPECT_EQ(Form->CommandButton(cmdMoveFrameDown)->GetEnabled(), Case.Down) << Case.What;
    EXPECT_EQ(Form->btnSelectFrameTransColor->GetEnabled(), Case.FromFrame) << Case.What;
    EXPECT_EQ(Form->spinDelay->GetEnabled(), Case.Delay) << Case.What;
    EXPECT_EQ(Form->cboDisposal->GetEnabled(), Case.Delay) << Case.What;
  }
}

TEST_F(MainFormTest, TheFrameListTellsEveryRowWhoseSelectionChanges) {
  TRecordingMain* Form = MakeForm();
  AddRows(Form, 4);
  std::vector<std::string> Events;
  Form->lvFiles->OnSelectItem = [&Events](TObject*, TListItem* Item, bool Selected) {
    Events.push_back(std::to_string(Item->GetIndex()) + (Selected ? "+" : "-"));
  };
  Form->lvFiles->GetItems()->GetItem(1)->SetSelected(true);
  Form->lvFiles->GetItems()->GetItem(3)->SetSelected(true);  // adds to the selection
  EXPECT_EQ(Events, (std::vector<std::string>{"1+", "3+"}));
  EXPECT_EQ(Form->lvFiles->GetSelCount(), 2);
  EXPECT_EQ(Form->lvFiles->GetSelected()->GetIndex(), 1);

  Events.clear();
  Form->RunCommand(cmdSelectAllFrames);  // only the rows that change
  EXPECT_EQ(Events, (std::vector<std::string>{"0+", "2+"}));
  EXPECT_EQ(Form->SelectedRowCount(), 4);

  // An insert moves the selection flags with their rows.
  Form->lvFiles->ClearSelection();
  Form->lvFiles->GetItems()->GetItem(2)->SetSelected(true);
  Form->lvFiles->GetItems()->Insert(0)->SetCaption("new");
  EXPECT_TRUE(Form->RowSelected(3));
  EXPECT_FALSE(Form->RowSelected(2));
  EXPECT_EQ(Form->lvFiles->GetSelected()->GetIndex(), 3);
}

TEST_F(MainFormTest, TheWindowWithThreeRowsAndOneSelected) {
  ztest::TDisplayGuard Display;
  Display.UseFixedMetricFonts();
  TRecordingMain* Form = MakeForm();
  Form->SetBounds(0, 0, 535, 441);
  Form->HasDocument = true;
  AddRows(Form, 3);
  Select(Form, {1});
  Form->UpdateCommandStates();
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(Form->GetHandle(), "golden/main_window_rows.png"));
}

}  // namespace
}  // namespace editortest
