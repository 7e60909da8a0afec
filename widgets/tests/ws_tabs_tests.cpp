// The tab control's core and layout: captions and their accelerators, the
// selection protocol with its veto, the deferred layout and its
// re-selection, the setters' couplings, and the geometry (tab sizes, rows,
// positions, justification, the mapping to the four sides, cards and the
// page rectangle), with an invariant test over generated tab sets.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "testing/form_descriptions.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_tabs.h"

namespace widgetstest {
namespace {

std::string Str(const TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) +
         "," + std::to_string(R.Bottom);
}

class TabsTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    FDisplay.UseFixedMetricFonts();
    FForm = new TForm(Application);
    FForm->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    delete FForm;
    WidgetsTest::TearDown();
  }
  // A tab control of W x H (no window) with the given captions.
  TWsCustomTabControl* Make(std::vector<std::string> Captions, Integer W = 300, Integer H = 100) {
    auto* Tabs = new TWsCustomTabControl(FForm);
    Tabs->SetBounds(0, 0, W, H);
    for (const std::string& c : Captions) {
      auto* Tab = new TWsTabData;
      Tab->SetCaption(c);
      Tabs->GetTabDataList()->Add(Tab);
    }
    Tabs->UpdateTabs();
    return Tabs;
  }
  static TWsTabData* Tab(TWsCustomTabControl* Tabs, Integer i) {
    return Tabs->GetTabDataList()->Items(i);
  }
  static void Layout(TWsCustomTabControl* Tabs) {
    Tabs->UpdateTabs();
    Tabs->UpdateLayout();
  }
  ztest::TDisplayGuard FDisplay;
  TForm* FForm = nullptr;
};

// --- captions ------------------------------------------------------------------

TEST(TabCaptionTest, OneParserGivesTheShownTextAndTheAccelerator) {
  struct Case {
    const char* Line;
    const char* Text;
    Integer AccelPos;
  };
  const Case Cases[] = {
      {"&File", "File", 0},        {"Save &As", "Save As", 5}, {"&&Both", "&Both", -1},
      {"A&&B&C", "A&BC", 3},       {"End&", "End&", -1},       {"&&&x", "&x", 1},
      {"a&b&c", "abc", 1},         {"", "", -1},               {"&", "&", -1},
      {"\xC3\xA9&\xC3\xA0t", "\xC3\xA9\xC3\xA0t", 2},
  };
  for (const Case& c : Cases) {
    const TWsCaptionLine Parsed = ParseCaptionLine(c.Line);
    EXPECT_EQ(Parsed.Text, c.Text) << c.Line;
    EXPECT_EQ(Parsed.AccelPos, c.AccelPos) << c.Line;
  }
  EXPECT_EQ(ParseCaptionLine("\xC3\xA9&\xC3\xA0t").AccelLen, 2);
  EXPECT_EQ(SplitCaptionLines(""), std::vector<std::string>{});
  EXPECT_EQ(SplitCaptionLines("a\r\nb\r\n"), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(SplitCaptionLines("a\nb"), std::vector<std::string>{"a\nb"});
}

TEST_F(TabsTest, CaptionsAreMeasuredAsDrawnLineByLine) {
  TWsCustomTabControl* Tabs = Make({});
  struct Case {
    const char* Caption;
    Integer W, H;
  };
  // The built-in font: 6 by 11 a character.
  const Case Cases[] = {
      {"A", 6, 11},          {"&Abc", 18, 11},        {"A&&B", 18, 11}, {"x&&y&z", 24, 11},
      {"ab\r\nabcd", 24, 22}, {"one\r\n\r\nx", 18, 33}, {"", 0, 0},
  };
  for (const Case& c : Cases) {
    const TSize Size = Tabs->MeasureCaption(c.Caption);
    EXPECT_EQ(Size.cx, c.W) << c.Caption;
    EXPECT_EQ(Size.cy, c.H) << c.Caption;
  }
}

// --- selection ------------------------------------------------------------------

TEST_F(TabsTest, SelectionAsksOnChangingAndReportsOnlyChanges) {
  TWsCustomTabControl* Tabs = Make({"A", "B", "C"});
  std::vector<std::string> Log;
  bool Refuse = false;
  Tabs->OnChanging = [&](TObject*, Integer NewIndex, bool& Allow) {
    Log.push_back("changing " + std::to_string(NewIndex));
    if (Refuse) Allow = false;
  };
  Tabs->OnChange = [&](TObject*) { Log.push_back("change " + std::to_string(Tabs->GetTabIndex())); };
  struct Step {
    Integer Value;
    bool Refuse;
    Integer After;
    std::vector<std::string> Log;
  };
  const Step Steps[] = {
      {1, false, 1, {"changing 1", "change 1"}},
      {1, false, 1, {}},  // the current index again
      {2, true, 1, {"changing 2"}},
      {5, false, -1, {}},  // out of range selects nothing, silently
      {0, false, 0, {"changing 0", "change 0"}},
      {-3, false, -1, {}},
  };
  for (const Step& s : Steps) {
    Log.clear();
    Refuse = s.Refuse;
    Tabs->SetTabIndex(s.Value);
    EXPECT_EQ(Tabs->GetTabIndex(), s.After) << s.Value;
    EXPECT_EQ(Log, s.Log) << s.Value;
  }
  // Disabled and hidden tabs are never selected.
  Tab(Tabs, 1)->SetEnabled(false);
  Tab(Tabs, 2)->SetVisible(false);
  Tabs->SetTabIndex(1);
  Tabs->SetTabIndex(2);
  EXPECT_EQ(Tabs->GetTabIndex(), -1);
}

TEST_F(TabsTest, NoTabsMeansNoSelection) {
  TWsCustomTabControl* Tabs = Make({});
  Integer Changes = 0;
  Tabs->OnChange = [&](TObject*) { ++Changes; };
  for (Integer v : {0, 1, -1, 7}) Tabs->SetTabIndex(v);
  Tabs->UpdateLayout();
  EXPECT_EQ(Tabs->GetTabIndex(), -1);
  EXPECT_EQ(Changes, 0);
}

TEST_F(TabsTest, TheLayoutReselectsWhenTheSelectedTabCannotBe) {
  struct Case {
    const char* What;
    Integer Selected;
    std::vector<Integer> Hidden, Disabled;
    bool RefuseTwo;
    Integer Expected;
    std::vector<Integer> Asked;
  };
  const Case Cases[] = {
      {"the next one after it", 1, {1}, {}, false, 2, {2}},
      {"past a disabled one", 1, {1}, {2}, false, 3, {3}},
      {"the nearest before it at the end", 3, {3}, {}, false, 2, {2}},
      {"a refusal moves on", 1, {1}, {}, true, 3, {2, 3}},
      {"nothing left", 0, {0, 1, 2, 3}, {}, false, -1, {}},
  };
  for (const Case& c : Cases) {
    TWsCustomTabControl* Tabs = Make({"A", "B", "C", "D"});
    Tabs->SetTabIndex(c.Selected);
    Tabs->UpdateLayout();
    std::vector<Integer> Asked;
    Integer Changes = 0;
    Tabs->OnChanging = [&](TObject*, Integer NewIndex, bool& Allow) {
      Asked.push_back(NewIndex);
      if (c.RefuseTwo && NewIndex == 2) Allow = false;
    };
    Tabs->OnChange = [&](TObject*) { ++Changes; };
    for (Integer i : c.Hidden) Tab(Tabs, i)->SetVisible(false);
    for (Integer i : c.Disabled) Tab(Tabs, i)->SetEnabled(false);
    Tabs->UpdateTabs();
    Tabs->UpdateLayout();
    EXPECT_EQ(Tabs->GetTabIndex(), c.Expected) << c.What;
    EXPECT_EQ(Asked, c.Asked) << c.What;
    // Nothing selectable selects nothing, without OnChange.
    EXPECT_EQ(Changes, c.Expected == c.Selected || c.Expected < 0 ? 0 : 1) << c.What;
    // The layout ran once: a second call changes nothing and asks nobody.
    Asked.clear();
    Tabs->UpdateLayout();
    EXPECT_TRUE(Asked.empty()) << c.What;
    delete Tabs;
  }
}

TEST_F(TabsTest, APaintAskedForInsideTheLayoutComesAfterIt) {
  TWsCustomTabControl* Tabs = Make({"A", "B", "C"});
  Tabs->SetParent(FForm);
  FForm->Show();
  Pump();
  Tabs->SetTabIndex(1);
  Pump();
  Integer Nested = 0;
  Tabs->OnChanging = [&](TObject*, Integer, bool&) {
    ++Nested;
    Tabs->Repaint();  // application code repainting from inside the paint
  };
  Tab(Tabs, 1)->SetVisible(false);
  Tabs->UpdateTabs();
  Pump();
  EXPECT_EQ(Nested, 1);
  EXPECT_EQ(Tabs->GetTabIndex(), 2);
  EXPECT_FALSE(Tabs->GetLayoutDirty());
}

TEST_F(TabsTest, FormsStoreTheRowThicknessAndTheIndexSilently) {
  const char* FormText =
      "object Host: TForm\n"
      "  object Strip: TWsCustomTabControl\n"
      "    TabIndex = 2\n"
      "    FixedDimension = 19\n"
      "  end\n"
      "end\n";
  RegisterClass(TWsCustomTabControl::StaticClass());
  auto* Host = new TForm(Application);
  TMemoryStream Stream;
  Stream.WriteBuffer(FormText, int32_t(std::strlen(FormText)));
  Stream.SetPosition(0);
  ReadComponentFromStream(&Stream, Host);
  auto* Tabs = dynamic_cast<TWsCustomTabControl*>(Host->FindComponent("Strip"));
  ASSERT_NE(Tabs, nullptr);
  // Loaded puts the stored index back to 0; without tabs nothing is
  // selected, and nothing was announced.
  EXPECT_EQ(Tabs->GetTabIndex(), -1);
  EXPECT_EQ(Tabs->GetFixedDimension(), 19);
  const std::string Text = ztest::DescriptionText(Host);
  EXPECT_NE(Text.find("FixedDimension = 19\n"), std::string::npos) << Text;
  delete Host;
  UnRegisterClass(TWsCustomTabControl::StaticClass());
}

TEST_F(TabsTest, SettersKeepTheirCouplingsAndIgnoreNegativeSizes) {
  TWsCustomTabControl* Tabs = Make({"A"});
  Tabs->SetShowFullFrame(false);
  EXPECT_FALSE(Tabs->GetShowShadow());
  Tabs->SetShowShadow(true);
  EXPECT_TRUE(Tabs->GetShowFullFrame());
  for (auto Setter : {&TWsCustomTabControl::SetCutCornerSize, &TWsCustomTabControl::SetImageMargin,
                      &TWsCustomTabControl::SetMargin, &TWsCustomTabControl::SetRowIndent,
                      &TWsCustomTabControl::SetRowOverlap, &TWsCustomTabControl::SetTabHeight,
                      &TWsCustomTabControl::SetTabWidth})
    (Tabs->*Setter)(-1);
  EXPECT_EQ(Tabs->GetCutCornerSize(), 6);
  EXPECT_EQ(Tabs->GetImageMargin(), 2);
  EXPECT_EQ(Tabs->GetMargin(), 0);
  EXPECT_EQ(Tabs->GetRowIndent(), 5);
  EXPECT_EQ(Tabs->GetRowOverlap(), 5);
  EXPECT_EQ(Tabs->GetTabHeight(), 0);
  EXPECT_EQ(Tabs->GetTabWidth(), 0);
  // The background colour follows the parent until it is set.
  FForm->SetColor(clTeal);
  Tabs->SetParent(FForm);
  EXPECT_EQ(Tabs->GetBackgroundColor(), clTeal);
  Tabs->SetBackgroundColor(clRed);
  EXPECT_FALSE(Tabs->GetParentBackgroundColor());
  FForm->SetColor(clNavy);
  EXPECT_EQ(Tabs->GetBackgroundColor(), clRed);
  // Closing asks OnClose, which must allow it.
  Tabs->SetTabIndex(0);
  Integer Asked = 0;
  class TCounting : public TWsCustomTabControl {
   public:
    using TWsCustomTabControl::TWsCustomTabControl;
    Integer Closed = 0;
    bool Close() { return DoClose(); }
  };
  TCounting Counting(nullptr);
  EXPECT_FALSE(Counting.Close());
  Counting.OnClose = [&](TObject*, bool& Allow) {
    ++Asked;
    EXPECT_FALSE(Allow);
  };
  EXPECT_FALSE(Counting.Close());
  Counting.OnClose = [&](TObject*, bool& Allow) { Allow = true; };
  EXPECT_TRUE(Counting.Close());
  EXPECT_EQ(Asked, 1);
}

TEST_F(TabsTest, ColourSetsCopyFromTheirOwnKindOnly) {
  TWsCustomTabControl* A = Make({"A"});
  TWsCustomTabControl* B = Make({"B"});
  A->GetTabColors()->SetHighlightBar(clRed);
  A->GetTabColors()->SetShadow(clGreen);
  A->GetTabColors()->SetUnselected(clBlue);
  A->GetTextColors()->SetSelected(clYellow);
  A->GetTextColors()->SetDisabledShadow(clTeal);
  B->SetTabColors(A->GetTabColors());
  B->SetTextColors(A->GetTextColors());
  EXPECT_EQ(B->GetTabColors()->GetHighlightBar(), clRed);
  EXPECT_EQ(B->GetTabColors()->GetShadow(), clGreen);
  EXPECT_EQ(B->GetTabColors()->GetUnselected(), clBlue);
  EXPECT_EQ(B->GetTextColors()->GetSelected(), clYellow);
  EXPECT_EQ(B->GetTextColors()->GetDisabledShadow(), clTeal);
  EXPECT_EQ(B->GetTextColors()->GetUnselected(), clBtnText);
  EXPECT_THROW(B->GetTabColors()->Assign(A->GetTextColors()), EConvertError);
  // Tab records copy everything but their place.
  TWsTabData Source, Copy;
  Source.SetCaption("&Go");
  Source.SetHint("h");
  Source.SetImageIndex(3);
  Source.SetEnabled(false);
  Source.SetRect(Rect(1, 2, 3, 4));
  Copy.Assign(&Source);
  EXPECT_EQ(Copy.GetCaption(), "&Go");
  EXPECT_EQ(Copy.GetHint(), "h");
  EXPECT_EQ(Copy.GetImageIndex(), 3);
  EXPECT_FALSE(Copy.GetEnabled());
  EXPECT_EQ(Copy.GetRect(), TRect{});
}

TEST_F(TabsTest, VerticalTextNeedsAnOutlineFace) {
  TWsCustomTabControl* Tabs = Make({"A"});
  EXPECT_FALSE(FontIsTrueType(Tabs->GetFont()));
  Tabs->SetTextOrientation(orVertical);
  EXPECT_EQ(Tabs->GetFont()->GetName(), "Verdana");
  // The tab font follows the control's.
  Tabs->SetParent(FForm);
  EXPECT_EQ(Tabs->GetTabFont()->GetName(), "Verdana");
}

// --- geometry -------------------------------------------------------------------

// Vertical text: the caption's unrotated extent in the selected outline
// face, read here through a font of our own, swaps into the tab's size.
TEST_F(TabsTest, VerticalTextSwapsTheCaptionsExtent) {
  TWsCustomTabControl* Tabs = Make({"Vertical", "Hi"}, 200, 300);
  Tabs->SetTextOrientation(orVertical);
  Tabs->UpdateLayout();
  HDC DC = CreateCompatibleDC(nullptr);
  HFONT Font = CreateFont(Tabs->GetFont()->GetHeight(), 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0,
                          0, 0, 0, "Verdana");
  HGDIOBJ Old = SelectObject(DC, Font);
  SIZE Long{0, 0}, Short{0, 0};
  GetTextExtentPoint32(DC, "Vertical", 8, &Long);
  GetTextExtentPoint32(DC, "Hi", 2, &Short);
  SelectObject(DC, Old);
  DeleteObject(Font);
  DeleteDC(DC);
  ASSERT_GT(Long.cx, Long.cy);
  // Swapped: (line height, text width); the thickness of top tabs follows
  // the longest caption's width, the length each caption's line height.
  const TSize Content = Tabs->TabContentSize(0);
  EXPECT_EQ(Content.cx, 2 + Long.cy);
  EXPECT_EQ(Content.cy, Long.cx);
  EXPECT_EQ(Tabs->GetFixedDimension(), Long.cx + 2 + 4);
  const Integer Fd = Tabs->GetFixedDimension();
  for (Integer i = 0; i < 2; ++i) {
    const TRect R = Tab(Tabs, i)->GetRect();
    EXPECT_EQ(R.Bottom - R.Top, Fd) << i;
    EXPECT_EQ(R.Right - R.Left, 2 + (i == 0 ? Long.cy : Short.cy) + 2 + 4 + 2 * ((Fd) / 2)) << i;
  }
}

TEST_F(TabsTest, OneRowOnTopFromCaptions) {
  TWsCustomTabControl* Tabs = Make({"A", "Tab", "Longer tab"});
  Tabs->UpdateLayout();
  // "A": content 2 + 6 by 11, tab (8 + 2 + 4 + 2 * 8) by (11 + 2 + 4).
  EXPECT_EQ(Tabs->GetFixedDimension(), 17);
  EXPECT_EQ(Tabs->GetRowCount(), 1);
  // Neighbours overlap by SlantOffset(17) - 1 = 7.
  const char* Expected[] = {"0,0,30,17", "23,0,65,17", "58,0,142,17"};
  for (Integer i = 0; i < 3; ++i) EXPECT_EQ(Str(Tabs->TabRect(i)), Expected[i]) << i;
  EXPECT_FALSE(Tabs->GetScrollNeeded());
  EXPECT_EQ(Str(Tabs->CardRect(0)), "0,17,299,99");
  EXPECT_EQ(Str(Tabs->PageRect()), "1,18,297,97");
}

TEST_F(TabsTest, TabSizesPerStyleAndSide) {
  struct Case {
    TWsTabStyle Style;
    TWsTabOrientation Side;
    Integer TabWidth, TabHeight;
    const char* Rect0;
    Integer FixedDimension;
  };
  // Caption "Tab": content 2 + 18 by 11 (w 22, h 13 with the border);
  // left and right tabs run from the bottom and the top of a 310 x 110
  // control, whose strip is FixedDimension thick.
  const Case Cases[] = {
      {tsSingleSlant, toTop, 0, 0, "0,0,42,17", 17},     // w + 4 + 2 x (17 div 2)
      {tsDoubleSlant, toTop, 0, 0, "0,0,52,17", 17},     // w + 4 + 2 x 13
      {tsCutCorner, toTop, 0, 0, "0,0,40,18", 18},       // w + 2 x 6 + 6, h + 5
      {tsRoundCorners, toTop, 0, 0, "2,3,38,20", 17},    // w + 14, below the 3 of room
      {tsDoubleSlant, toTop, 60, 0, "0,0,60,17", 17},    // TabWidth wins
      {tsSingleSlant, toTop, 0, 30, "0,0,57,30", 30},    // + TabHeight div 2
      {tsSingleSlant, toLeft, 0, 0, "0,66,26,109", 26},  // h + 4 + 2 x (26 div 2)
      {tsCutCorner, toRight, 0, 0, "276,0,309,21", 33},  // w + 6 + 5, h + 8
  };
  for (const Case& c : Cases) {
    TWsCustomTabControl* Tabs = Make({"Tab"}, 310, 110);
    Tabs->SetTabStyle(c.Style);
    Tabs->SetTabOrientation(c.Side);
    Tabs->SetTabWidth(c.TabWidth);
    Tabs->SetTabHeight(c.TabHeight);
    Tabs->UpdateLayout();
    EXPECT_EQ(Str(Tabs->TabRect(0)), c.Rect0) << int(c.Style) << " " << int(c.Side);
    EXPECT_EQ(Tabs->GetFixedDimension(), c.FixedDimension) << int(c.Style) << " " << int(c.Side);
    delete Tabs;
  }
}

TEST_F(TabsTest, ATabLongerThanTheStripIsCut) {
  struct Case {
    TWsTabStyle Style;
    bool MultiLine;
    Integer Right;
  };
  // 100 wide, shadow: the strip is 97 long. One row keeps room for the
  // scroll arrows (2 x 15 + 2); a round tab is 4 shorter still and moves
  // 2 right.
  const Case Cases[] = {
      {tsSingleSlant, false, 65},
      {tsRoundCorners, false, 63},
      {tsSingleSlant, true, 97},
      {tsRoundCorners, true, 95},
  };
  for (const Case& c : Cases) {
    TWsCustomTabControl* Tabs = Make({"A much longer caption than fits"}, 100, 60);
    Tabs->SetTabStyle(c.Style);
    Tabs->SetMultiLine(c.MultiLine);
    Tabs->UpdateLayout();
    const TRect R = Tabs->GetTabDataList()->Items(0)->GetRect();
    EXPECT_EQ(Tabs->TabRect(0).Right, c.Right) << int(c.Style) << c.MultiLine;
    EXPECT_EQ(Tabs->GetRowCount(), 1);
    EXPECT_EQ(R.Right - R.Left, c.Right - (c.Style == tsRoundCorners ? 2 : 0));
    delete Tabs;
  }
}

TEST_F(TabsTest, MultiLineRowsStackOutwardAndTheSelectedRowComesToTheFront) {
  TWsCustomTabControl* Tabs = Make({"One", "Two", "Three", "A very long caption here", "Five"}, 200, 150);
  Tabs->SetMultiLine(true);
  Tabs->SetTabHeight(19);
  Tabs->UpdateLayout();
  // The long tab does not fit after the others and takes a row of its
  // own; "Five" goes on the next.
  EXPECT_EQ(Tabs->GetFixedDimension(), 19);
  ASSERT_EQ(Tabs->GetRowCount(), 3);
  EXPECT_EQ(Tabs->TabAreaThickness(), 19 + 14 + 14);
  std::vector<Integer> Rows;
  for (Integer i = 0; i < 5; ++i) Rows.push_back(Tab(Tabs, i)->GetRow());
  EXPECT_EQ(Rows, (std::vector<Integer>{0, 0, 0, 1, 2}));
  // Row 0 touches the card at 47; each row behind is 14 further out and
  // indented by 5.
  // "One": 22 + 4 + 16 + TabHeight div 2; the long tab 177 long.
  EXPECT_EQ(Str(Tabs->TabRect(0)), "0,28,51,47");
  EXPECT_EQ(Str(Tabs->TabRect(3)), "5,14,182,33");
  EXPECT_EQ(Tabs->TabRect(4).Top, 0);
  EXPECT_EQ(Tabs->TabRect(4).Left, 10);
  EXPECT_EQ(Str(Tabs->CardRect(1)), "5,33,194,135");
  EXPECT_EQ(Str(Tabs->CardRect(2)), "10,19,199,121");
  // Selecting "Five" rotates the rows: its row first, the others after in
  // their cyclic order.
  Tabs->SetTabIndex(4);
  Rows.clear();
  for (Integer i = 0; i < 5; ++i) Rows.push_back(Tab(Tabs, i)->GetRow());
  EXPECT_EQ(Rows, (std::vector<Integer>{1, 1, 1, 2, 0}));
  EXPECT_EQ(Tabs->TabRect(4).Bottom, 47);
  // A new arrangement keeps the selected row in front.
  Tabs->SetWidth(210);
  Layout(Tabs);
  EXPECT_EQ(Tab(Tabs, 4)->GetRow(), 0);
}

TEST_F(TabsTest, TwoRowsOfFixedDimensionNineteen) {
  TWsCustomTabControl* Tabs = Make({"Alpha", "Beta", "Gamma", "Delta"}, 150, 120);
  Tabs->SetMultiLine(true);
  Tabs->SetTabHeight(19);
  Tabs->UpdateLayout();
  ASSERT_EQ(Tabs->GetRowCount(), 2);
  EXPECT_EQ(Tabs->TabAreaThickness(), 33);
  for (Integer i = 0; i < 4; ++i) {
    const TRect R = Tab(Tabs, i)->GetRect();
    if (Tab(Tabs, i)->GetRow() == 0)
      EXPECT_EQ(R.Top, 14) << i;
    else
      EXPECT_EQ(R.Top, 0) << i;
    EXPECT_EQ(R.Bottom - R.Top, 19) << i;
  }
}

TEST_F(TabsTest, AlignTabsSharesTheFreeLengthFromTheFirstTab) {
  // Tabs of 30, 30 and 28 (an empty caption is 2 shorter than "A") with
  // overlaps of 7 end at 74 of a strip 84 long: 10 to share, 4, 3 and 3.
  TWsCustomTabControl* Tabs = Make({"A", "B", ""}, 85, 60);
  Tabs->SetMultiLine(true);
  Tabs->SetAlignTabs(true);
  Tabs->SetShowShadow(false);
  Tabs->UpdateLayout();
  const char* Expected[] = {"0,0,34,17", "27,0,60,17", "53,0,84,17"};
  for (Integer i = 0; i < 3; ++i) EXPECT_EQ(Str(Tab(Tabs, i)->GetRect()), Expected[i]) << i;
  // Not with a fixed tab length.
  Tabs->SetTabWidth(30);
  Tabs->UpdateLayout();
  EXPECT_EQ(Tab(Tabs, 2)->GetRect().Right - Tab(Tabs, 2)->GetRect().Left, 30);
}

TEST_F(TabsTest, ReverseSequenceStartsAtTheFarEnd) {
  TWsCustomTabControl* Tabs = Make({"A", "Tab"}, 300, 100);
  Tabs->SetTabSequence(tsReverse);
  Tabs->SetMargin(4);
  Tabs->UpdateLayout();
  // The strip ends at 297 (the shadow takes two columns).
  EXPECT_EQ(Str(Tabs->TabRect(0)), "263,0,293,17");
  EXPECT_EQ(Str(Tabs->TabRect(1)), "228,0,270,17");
}

// A reverse row is the mirror of a standard one: it needs the scroll arrows
// for exactly the same tabs and strip, its last tab's outer slant counted.
TEST_F(TabsTest, AReverseRowScrollsExactlyWhenTheStandardOneDoes) {
  for (TWsTabStyle Style : {tsSingleSlant, tsDoubleSlant, tsCutCorner, tsRoundCorners})
    for (Integer W = 100; W <= 260; W += 2) {
      bool Needed[2] = {};
      for (TWsTabSequence Sequence : {tsStandard, tsReverse}) {
        TWsCustomTabControl* Tabs = Make({"First", "Second", "Third"}, W, 60);
        Tabs->SetTabStyle(Style);
        Tabs->SetTabSequence(Sequence);
        Tabs->SetMargin(2);
        Tabs->UpdateLayout();
        Needed[Sequence] = Tabs->GetScrollNeeded();
        delete Tabs;
      }
      EXPECT_EQ(Needed[tsStandard], Needed[tsReverse]) << "style " << int(Style) << " width " << W;
    }
}

TEST_F(TabsTest, LogicalToPhysicalForEverySideAndSequence) {
  struct Case {
    TWsTabOrientation Side;
    TWsTabSequence Sequence;
    TPoint At;  // of strip point (10, 3)
  };
  // 200 x 100, one tab "A": 30 long on top and bottom, 31 on the sides.
  // The strip area is 0,0,197,17 on top, 0,82,199,99 at the bottom; the
  // side strips are 14 thick. A reverse strip's single tab ends its
  // overlap short of the far end (23 = 30 - 8 + 1; 25 on the sides).
  const Case Cases[] = {
      {toTop, tsStandard, {10, 3}},     {toTop, tsReverse, {184, 3}},
      {toLeft, tsStandard, {3, 89}},    {toLeft, tsReverse, {3, 15}},
      {toBottom, tsStandard, {10, 96}}, {toBottom, tsReverse, {186, 96}},
      {toRight, tsStandard, {196, 10}}, {toRight, tsReverse, {196, 84}},
  };
  for (const Case& c : Cases) {
    TWsCustomTabControl* Tabs = Make({"A"}, 200, 100);
    Tabs->SetTabOrientation(c.Side);
    Tabs->SetTabSequence(c.Sequence);
    Tabs->UpdateLayout();
    const TPoint P = Tabs->LogicalToPhysical(TPoint{10, 3});
    EXPECT_EQ(P.X, c.At.X) << int(c.Side) << int(c.Sequence);
    EXPECT_EQ(P.Y, c.At.Y) << int(c.Side) << int(c.Sequence);
    delete Tabs;
  }
}

TEST_F(TabsTest, CardsAndThePageRectangle) {
  TWsCustomTabControl* Tabs = Make({"A"}, 200, 100);
  Tabs->UpdateLayout();
  struct Case {
    bool CardFrame, FullFrame, Shadow;
    const char* Page;
  };
  const Case Cases[] = {
      {true, true, true, "1,18,197,97"},
      {true, true, false, "1,18,199,99"},
      {true, false, false, "0,18,200,100"},
      {false, true, false, "0,17,200,100"},
  };
  for (const Case& c : Cases) {
    Tabs->SetShowCardFrame(c.CardFrame);
    Tabs->SetShowFullFrame(c.FullFrame);
    Tabs->SetShowShadow(c.Shadow);
    Tabs->UpdateLayout();
    EXPECT_EQ(Str(Tabs->PageRect()), c.Page) << c.CardFrame << c.FullFrame << c.Shadow;
  }
  // A card with no room left is empty.
  Tabs->SetHeight(10);
  Layout(Tabs);
  EXPECT_EQ(Str(Tabs->CardRect(0)), "0,0,0,0");
  // Without a card the tabs are a bare strip: no page, and the card's
  // edges other than the one along the tabs lie outside the control.
  Tabs->SetHeight(100);
  Tabs->SetShowCard(false);
  Tabs->UpdateLayout();
  EXPECT_EQ(Str(Tabs->PageRect()), "-2,-2,-1,-1");
  EXPECT_EQ(Tabs->TabAreaThickness(), 99);
  EXPECT_EQ(Str(Tabs->CardRect(0)), "-3,99,202,102");
}

TEST_F(TabsTest, ARowThatDoesNotFitScrolls) {
  TWsCustomTabControl* Tabs =
      Make({"First", "Second", "Third", "Fourth", "Fifth", "Sixth"}, 200, 80);
  Tabs->UpdateLayout();
  ASSERT_TRUE(Tabs->GetScrollNeeded());
  EXPECT_EQ(Tabs->GetFirstShownTab(), 0);
  std::vector<bool> Shown;
  for (Integer i = 0; i < 6; ++i) Shown.push_back(Tabs->TabShown(i));
  EXPECT_EQ(Shown, (std::vector<bool>{true, true, true, false, false, false}));
  // Selecting a tab out of view scrolls it in, one tab at a time.
  Tabs->SetTabIndex(4);
  EXPECT_EQ(Tabs->GetFirstShownTab(), 2);
  EXPECT_TRUE(Tabs->TabShown(4));
  EXPECT_EQ(Tabs->TabRect(2).Left, 0);
  Tabs->ScrollTabs(true);
  EXPECT_EQ(Tabs->GetFirstShownTab(), 3);
  Tabs->ScrollTabs(true);  // the last one is shown: no further
  EXPECT_EQ(Tabs->GetFirstShownTab(), 3);
  Tabs->ScrollTabs(false);
  Tabs->ScrollTabs(false);
  Tabs->ScrollTabs(false);
  Tabs->ScrollTabs(false);
  EXPECT_EQ(Tabs->GetFirstShownTab(), 0);
  Tabs->SetTabIndex(1);
  EXPECT_EQ(Tabs->GetFirstShownTab(), 0);
}

// Generated tab sets: whatever the tabs, settings and size (down to none),
// shown tabs lie in the strip, neighbours overlap no more than their style
// does, rows stack by RowOverlap, the selected row touches the card, the
// page lies inside the control, and hit testing names only a shown tab
// whose rectangle holds the point.
TEST_F(TabsTest, GeneratedLayoutsKeepTheirInvariants) {
  std::mt19937 Random(20261213);
  auto Pick = [&](Integer N) { return Integer(Random() % uint32_t(N)); };
  const char Letters[] = "abcdefgWXYZ &&";
  for (Integer Round = 0; Round < 400; ++Round) {
    const Integer W = Pick(401), H = Pick(401);
    std::vector<std::string> Captions;
    for (Integer n = Pick(31); n > 0; --n) {
      std::string c;
      for (Integer k = Pick(21); k > 0; --k) {
        if (Pick(12) == 0)
          c += "\r\n";
        else
          c += Letters[Pick(sizeof(Letters) - 1)];
      }
      Captions.push_back(c);
    }
    TWsCustomTabControl* Tabs = Make(Captions, W, H);
    const Integer Count = Integer(Captions.size());
    for (Integer i = 0; i < Count; ++i) {
      Tab(Tabs, i)->SetVisible(Pick(6) != 0);
      Tab(Tabs, i)->SetEnabled(Pick(5) != 0);
    }
    Tabs->SetTabStyle(TWsTabStyle(Pick(4)));
    Tabs->SetTabOrientation(TWsTabOrientation(Pick(4)));
    Tabs->SetTabSequence(TWsTabSequence(Pick(2)));
    Tabs->SetMultiLine(Pick(2) == 0);
    Tabs->SetAlignTabs(Pick(2) == 0);
    Tabs->SetMargin(Pick(4));
    Tabs->SetShowShadow(Pick(2) == 0);
    if (Count > 0) Tabs->SetTabIndex(Pick(Count));
    Tabs->UpdateLayout();

    const std::string Where = "round " + std::to_string(Round) + " style " +
                              std::to_string(Tabs->GetTabStyle()) + " side " +
                              std::to_string(Tabs->GetTabOrientation()) + " sequence " +
                              std::to_string(Tabs->GetTabSequence()) + " multi " +
                              std::to_string(Tabs->GetMultiLine()) + " size " + std::to_string(W) +
                              "x" + std::to_string(H) + " rows " +
                              std::to_string(Tabs->GetRowCount()) + " scroll " +
                              std::to_string(Tabs->GetScrollNeeded());
    const TRect Strip = Tabs->TabAreaRect();
    const Integer Fd = Tabs->GetFixedDimension();
    const Integer Overlap = Tabs->SlantOffset(Fd) - 1;
    const bool Reverse = Tabs->GetTabSequence() == tsReverse;
    Integer Previous = -1;
    for (Integer i = 0; i < Count; ++i) {
      TWsTabData* t = Tab(Tabs, i);
      if (!t->GetVisible()) continue;
      const TRect S = t->GetRect();
      EXPECT_EQ(S.Bottom - S.Top, Fd) << Where;
      EXPECT_EQ(S.Top, Tabs->TabAreaThickness() - Fd - t->GetRow() * (Fd - Tabs->GetRowOverlap()))
          << Where;
      EXPECT_GE(t->GetRow(), 0) << Where;
      EXPECT_LT(t->GetRow(), Tabs->GetRowCount()) << Where;
      if (Previous >= 0 && Tab(Tabs, Previous)->GetRow() == t->GetRow()) {
        const TRect P = Tab(Tabs, Previous)->GetRect();
        if (Reverse)
          EXPECT_LE(S.Right, P.Left + Overlap) << Where << " tab " << i;
        else
          EXPECT_GE(S.Left, P.Right - Overlap) << Where << " tab " << i;
      }
      Previous = i;
      // Rows indented past the strip's length leave no room for a tab:
      // nothing can lie inside it then.
      const Integer Room = (Tabs->GetTabOrientation() == toTop || Tabs->GetTabOrientation() == toBottom
                                ? Strip.Width()
                                : Strip.Height()) -
                           2 * Tabs->GetMargin() - (Tabs->GetRowCount() - 1) * Tabs->GetRowIndent();
      if (i < Tabs->GetFirstShownTab() || !Tabs->TabShown(i) || Room < 40) continue;
      const TRect R = Tabs->TabRect(i);
      EXPECT_GE(R.Left, Strip.Left) << Where << " tab " << i;
      EXPECT_GE(R.Top, Strip.Top) << Where << " tab " << i;
      EXPECT_LE(R.Right, Strip.Right) << Where << " tab " << i;
      EXPECT_LE(R.Bottom, Strip.Bottom) << Where << " tab " << i;
    }
    const Integer Selected = Tabs->GetTabIndex();
    if (Selected >= 0) {
      EXPECT_TRUE(Tab(Tabs, Selected)->GetVisible() && Tab(Tabs, Selected)->GetEnabled()) << Where;
      EXPECT_EQ(Tab(Tabs, Selected)->GetRow(), 0) << Where;
      EXPECT_EQ(Tabs->StripRect(Selected).Bottom, Tabs->TabAreaThickness()) << Where;
    }
    for (Integer y = -2; y < H + 2; y += std::max<Integer>(1, H / 8))
      for (Integer x = -2; x < W + 2; x += std::max<Integer>(1, W / 8)) {
        const Integer Hit = Tabs->TabAtPos(x, y);
        if (Hit < 0) continue;
        ASSERT_LT(Hit, Count) << Where;
        EXPECT_TRUE(Tab(Tabs, Hit)->GetVisible() && Tabs->TabShown(Hit)) << Where << " tab " << Hit;
        const TRect R = Tabs->TabRect(Hit);
        EXPECT_TRUE(x >= R.Left && x < R.Right && y >= R.Top && y < R.Bottom)
            << Where << " tab " << Hit << " at " << x << "," << y;
      }
    const TRect Page = Tabs->PageRect();
    if (Page.Left < Page.Right && Page.Top < Page.Bottom) {
      EXPECT_GE(Page.Left, 0) << Where;
      EXPECT_GE(Page.Top, 0) << Where;
      EXPECT_LE(Page.Right, W) << Where;
      EXPECT_LE(Page.Bottom, H) << Where;
    }
    delete Tabs;
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace widgetstest
