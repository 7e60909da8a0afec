// How the tab control paints: shapes and their region cache, the card
// frame's opening and the shadow over the parent, what lies inside a tab
// (accelerators, images, text colours, flat fills at reduced colour),
// golden sheets of every style on every side, and no handle lost over
// many paints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/img_list.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/exceptions.h"
#include "testing/golden.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_tabs.h"

namespace widgetstest {
namespace {

std::string Str(const TPoint& P) { return std::to_string(P.X) + "," + std::to_string(P.Y); }

class TabPaintTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    FDisplay.UseFixedMetricFonts();
    FForm = new TForm(Application);
    FForm->SetBounds(0, 0, 660, 400);
    FForm->SetColor(clBtnFace);
  }
  void TearDown() override {
    delete FForm;
    WidgetsTest::TearDown();
  }
  TWsCustomTabControl* Make(std::vector<std::string> Captions, Integer Left = 0, Integer Top = 0,
                            Integer W = 150, Integer H = 80) {
    auto* Tabs = new TWsCustomTabControl(FForm);
    Tabs->SetBounds(Left, Top, W, H);
    for (const std::string& c : Captions) {
      auto* Tab = new TWsTabData;
      Tab->SetCaption(c);
      Tabs->GetTabDataList()->Add(Tab);
    }
    Tabs->SetParent(FForm);
    Tabs->UpdateTabs();
    return Tabs;
  }
  // Stripes of navy and yellow, two pixels each, on the form.
  void PaintPattern() {
    FForm->OnPaint = [this](TObject*) {
      TCanvas* c = FForm->GetCanvas();
      for (int y = 0; y < FForm->GetClientHeight(); y += 2) {
        c->GetBrush()->SetColor(y % 4 == 0 ? clNavy : clYellow);
        c->FillRect(Rect(0, y, FForm->GetClientWidth(), y + 2));
      }
    };
  }
  void Show() {
    FForm->Show();
    Pump();
  }
  static TColor At(TWsCustomTabControl* Tabs, Integer X, Integer Y) {
    return Tabs->GetPaintBuffer()->GetCanvas()->GetPixel(X, Y);
  }
  static TWsTabData* Tab(TWsCustomTabControl* Tabs, Integer i) {
    return Tabs->GetTabDataList()->Items(i);
  }
  ztest::TDisplayGuard FDisplay;
  TForm* FForm = nullptr;
};

TEST_F(TabPaintTest, ShapesPerStyle) {
  struct Case {
    TWsTabStyle Style;
    std::vector<std::string> Points;
  };
  // The second tab put at strip 10,0,60,19 (h 19); a round strip starts 2
  // further in.
  const Case Cases[] = {
      {tsSingleSlant, {"10,19", "10,2", "12,0", "41,0", "60,19"}},
      {tsDoubleSlant, {"10,19", "29,0", "41,0", "60,19"}},
      {tsCutCorner, {"10,19", "10,0", "54,0", "60,6", "60,19"}},
      {tsRoundCorners, {"12,19", "12,2", "14,0", "60,0", "62,2", "62,19"}},
  };
  for (const Case& c : Cases) {
    TWsCustomTabControl* Tabs = Make({"A", "B"});
    Tabs->SetTabStyle(c.Style);
    Tabs->UpdateLayout();
    Tab(Tabs, 1)->SetRect(Rect(10, 0, 60, 19));
    std::vector<std::string> Points;
    for (const TPoint& P : Tabs->TabPolygon(1)) Points.push_back(Str(P));
    EXPECT_EQ(Points, c.Points) << int(c.Style);
    delete Tabs;
  }
}

TEST_F(TabPaintTest, TheRegionCacheKeepsTheMostRecent) {
  TWsTabRegionCache Cache;
  const TRect A = Rect(0, 0, 5, 5), B = Rect(5, 0, 10, 5), C = Rect(10, 0, 15, 5);
  const DWORD Regions = GetLiveObjectCount(OBJ_REGION);
  Cache.SetCapacity(2);
  for (const TRect& R : {A, B, C}) Cache.Add(R, CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom));
  ASSERT_EQ(Cache.Count(), 2);
  EXPECT_EQ(Cache.ItemRect(0), C);
  EXPECT_EQ(Cache.ItemRect(1), B);
  EXPECT_EQ(Cache.Find(A), nullptr);
  EXPECT_EQ(GetLiveObjectCount(OBJ_REGION), Regions + 2);  // A's region was deleted
  // Adding B again brings it to the front with its new region.
  HRGN Again = CreateRectRgn(0, 0, 1, 1);
  Cache.Add(B, Again);
  EXPECT_EQ(Cache.ItemRect(0), B);
  EXPECT_EQ(Cache.Find(B), Again);
  EXPECT_EQ(GetLiveObjectCount(OBJ_REGION), Regions + 2);
  for (Integer Bad : {0, -2, -100}) {
    try {
      Cache.SetCapacity(Bad);
      ADD_FAILURE() << Bad;
    } catch (const EInvalidOperation& E) {
      EXPECT_EQ(E.Message, "Capacity must be -1 (to cache all regions) or > 0");
    }
  }
  EXPECT_EQ(Cache.GetCapacity(), 2);
  Cache.SetCapacity(-1);
  for (Integer i = 0; i < 10; ++i) Cache.Add(Rect(i, 20, i + 1, 21), CreateRectRgn(0, 0, 1, 1));
  EXPECT_EQ(Cache.Count(), 12);
  Cache.SetCapacity(1);
  EXPECT_EQ(Cache.Count(), 1);
  Cache.Clear();
  EXPECT_EQ(GetLiveObjectCount(OBJ_REGION), Regions);
  // The control passes only -1 or a value above 0 on.
  TWsCustomTabControl* Tabs = Make({"A"});
  Tabs->SetRegionCacheCapacity(0);
  Tabs->SetRegionCacheCapacity(-5);
  EXPECT_EQ(Tabs->GetRegionCache()->GetCapacity(), 1);
  Tabs->SetRegionCacheCapacity(-1);
  EXPECT_EQ(Tabs->GetRegionCache()->GetCapacity(), -1);
}

TEST_F(TabPaintTest, TheFrameOpensUnderTheSelectedTabOnEverySide) {
  struct Case {
    TWsTabOrientation Side;
  };
  const TColor Frame = RGB(10, 20, 30);
  for (TWsTabOrientation Side : {toTop, toLeft, toBottom, toRight}) {
    for (bool Full : {true, false}) {
      TWsCustomTabControl* Tabs = Make({"One", "Two"}, 10, 10, 150, 90);
      Tabs->SetTabOrientation(Side);
      Tabs->SetShowFullFrame(Full);
      Tabs->SetShowShadow(false);
      Tabs->SetFlatColor(Frame);
      Tabs->SetTabIndex(1);
      Show();
      const std::string Where = std::to_string(int(Side)) + (Full ? " full" : " side only");
      const TRect Card = Tabs->CardRect(0);
      const TRect Selected = Tabs->TabRect(1), Other = Tabs->TabRect(0);
      // On the card edge along the tabs: open in the middle of the
      // selected tab's base, closed under the other one.
      auto EdgePoint = [&](const TRect& R) {
        switch (Side) {
          case toTop:
            return TPoint{(R.Left + R.Right) / 2, Card.Top};
          case toBottom:
            return TPoint{(R.Left + R.Right) / 2, Card.Bottom};
          case toLeft:
            return TPoint{Card.Left, (R.Top + R.Bottom) / 2};
          default:
            return TPoint{Card.Right, (R.Top + R.Bottom) / 2};
        }
      };
      const TPoint Open = EdgePoint(Selected), Closed = EdgePoint(Other);
      EXPECT_NE(At(Tabs, Open.X, Open.Y), Frame) << Where;
      EXPECT_EQ(At(Tabs, Closed.X, Closed.Y), Frame) << Where;
      // The far side of the card is framed only with the full frame.
      TPoint Far;
      switch (Side) {
        case toTop:
          Far = TPoint{(Card.Left + Card.Right) / 2, Card.Bottom};
          break;
        case toBottom:
          Far = TPoint{(Card.Left + Card.Right) / 2, Card.Top};
          break;
        case toLeft:
          Far = TPoint{Card.Right, (Card.Top + Card.Bottom) / 2};
          break;
        default:
          Far = TPoint{Card.Left, (Card.Top + Card.Bottom) / 2};
          break;
      }
      EXPECT_EQ(At(Tabs, Far.X, Far.Y) == Frame, Full) << Where;
      delete Tabs;
    }
  }
}

TEST_F(TabPaintTest, TheShadowDarkensTheParentOnlyForTopTabsInOrder) {
  PaintPattern();
  struct Case {
    TWsTabOrientation Side;
    TWsTabSequence Sequence;
    bool Shadow;
  };
  const Case Cases[] = {
      {toTop, tsStandard, true},
      {toTop, tsReverse, false},
      {toBottom, tsStandard, false},
      {toLeft, tsStandard, false},
  };
  for (const Case& c : Cases) {
    TWsCustomTabControl* Tabs = Make({"One", "Two"}, 20, 20, 160, 90);
    Tabs->SetTransparent(true);
    Tabs->SetTabOrientation(c.Side);
    Tabs->SetTabSequence(c.Sequence);
    Tabs->SetTabIndex(0);
    Show();
    const std::string Where = std::to_string(int(c.Side)) + " " + std::to_string(int(c.Sequence));
    // The parent's pattern at a control pixel.
    auto Pattern = [&](Integer Y) { return ((Y + 20) % 4) < 2 ? clNavy : clYellow; };
    const TRect Card = Tabs->CardRect(0);
    // Around the tabs the pattern shows through.
    const TRect Strip = Tabs->TabAreaRect();
    const Integer y = c.Side == toBottom ? Strip.Bottom - 1 : 1;
    const Integer x = c.Side == toLeft ? 1 : Tabs->GetWidth() - 10;
    EXPECT_EQ(At(Tabs, x, y), ColorToRGB(Pattern(y))) << Where;
    if (!c.Shadow) {
      // The frame runs along the control's right edge, undarkened.
      const Integer Y = (Card.Top + Card.Bottom) / 2;
      EXPECT_NE(At(Tabs, Card.Right, Y), MixColors(clBlack, Pattern(Y), 15)) << Where;
      EXPECT_NE(At(Tabs, Card.Right - 1, Y), MixColors(clBlack, Pattern(Y), 30)) << Where;
      delete Tabs;
      continue;
    }
    // The inner column and row at 30/255 black over the pattern, the outer
    // ones at 15/255.
    const Integer Right = Card.Right, Bottom = Card.Bottom;
    for (Integer Y = Card.Top + 1; Y <= Bottom - 1; ++Y) {
      EXPECT_EQ(At(Tabs, Right - 1, Y), MixColors(clBlack, Pattern(Y), 30)) << Where << " y " << Y;
      EXPECT_EQ(At(Tabs, Right, Y), MixColors(clBlack, Pattern(Y), 15)) << Where << " y " << Y;
    }
    for (Integer X = Card.Left + 1; X <= Right - 1; ++X) {
      EXPECT_EQ(At(Tabs, X, Bottom - 1), MixColors(clBlack, Pattern(Bottom - 1), 30))
          << Where << " x " << X;
      EXPECT_EQ(At(Tabs, X, Bottom), MixColors(clBlack, Pattern(Bottom), 15)) << Where << " x " << X;
    }
    delete Tabs;
  }
}

TEST_F(TabPaintTest, CaptionsShowTheirAcceleratorAndAskForTheirColour) {
  // Tabs of one width, none selected: the same background in each.
  TWsCustomTabControl* Tabs = Make({"&Fx", "Fx", "&&", "&"}, 0, 0, 300, 60);
  Tabs->SetTabWidth(50);
  Tabs->SetUseGradients(false);
  Tabs->SetHotTrack(false);
  Show();
  ASSERT_EQ(Tabs->GetTabIndex(), -1);
  auto Caption = [&](Integer Index, TColor Color) {
    const TRect R = Tabs->TabRect(Index);
    std::vector<std::string> Rows;
    for (Integer y = R.Top; y < R.Bottom; ++y) {
      std::string Row;
      for (Integer x = R.Left + 8; x < R.Right - 8; ++x)
        Row += At(Tabs, x, y) == ColorToRGB(Color) ? '#' : '.';
      Rows.push_back(Row);
    }
    return Rows;
  };
  // "&Fx" underlines F: one row differs from "Fx", under the letter only.
  const std::vector<std::string> Marked = Caption(0, clBtnText), Plain = Caption(1, clBtnText);
  Integer Differing = 0;
  for (size_t i = 0; i < Marked.size(); ++i) {
    if (Marked[i] == Plain[i]) continue;
    ++Differing;
    EXPECT_EQ(Plain[i].find('#'), std::string::npos) << Marked[i];
    const size_t From = Marked[i].find('#'), To = Marked[i].rfind('#');
    EXPECT_LE(To - From + 1, 6u) << Marked[i];
  }
  EXPECT_EQ(Differing, 1);
  // "&&" is one ampersand, as is an ampersand that ends the caption.
  EXPECT_EQ(Caption(2, clBtnText), Caption(3, clBtnText));

  // The text colour comes from OnGetTextColor when it answers.
  Tabs->OnGetTextColor = [](TObject*, Integer Index, TWsTextStyle Style, TColor& Color,
                            bool& Handled) {
    EXPECT_EQ(Style, txUnselected);
    if (Index == 1) {
      Color = clRed;
      Handled = true;
    }
  };
  Tabs->InvalidateTabs();
  Pump();
  EXPECT_EQ(Caption(1, clRed), Plain);
}

// BoldCurrentTab measures every tab bold and draws the selected one bold
// (an outline face, whose bold is wider).
TEST_F(TabPaintTest, TheSelectedTabIsBoldAndWasMeasuredSo) {
  TWsCustomTabControl* Tabs = Make({"Wide caption", "Wide caption"}, 0, 0, 400, 60);
  Tabs->GetFont()->SetName("Verdana");
  Tabs->SetUseGradients(false);
  Tabs->SetHotTrack(false);
  Tabs->SetTabIndex(0);
  Show();
  const Integer Plain = Tabs->TabContentSize(1).cx;
  auto Ink = [&](Integer Index) {
    const TRect R = Tabs->TabRect(Index);
    Integer n = 0;
    for (Integer y = R.Top; y < R.Bottom; ++y)
      for (Integer x = R.Left; x < R.Right; ++x) n += At(Tabs, x, y) == ColorToRGB(clBtnText);
    return n;
  };
  EXPECT_EQ(Ink(0), Ink(1));
  Tabs->SetBoldCurrentTab(true);
  Pump();
  EXPECT_GT(Tabs->TabContentSize(1).cx, Plain);
  EXPECT_GT(Ink(0), Ink(1) + 10);
}

// The highlight bar lies along the selected tab's outer edge on every side.
TEST_F(TabPaintTest, TheHighlightBarLiesAlongTheOuterEdge) {
  const TColor Bar = RGB(250, 10, 10);
  for (TWsTabOrientation Side : {toTop, toLeft, toBottom, toRight}) {
    TWsCustomTabControl* Tabs = Make({"One", "Two"}, 10, 10, 150, 90);
    Tabs->SetTabOrientation(Side);
    Tabs->GetTabColors()->SetHighlightBar(Bar);
    Tabs->SetTabIndex(1);
    Show();
    const TRect R = Tabs->TabRect(1);
    // Near the tab's start along the strip, clear of its slant.
    TPoint Outer, Inner;
    switch (Side) {
      case toTop:
        Outer = {R.Left + 6, R.Top + 2}, Inner = {R.Left + 6, R.Bottom - 2};
        break;
      case toLeft:
        Outer = {R.Left + 2, R.Bottom - 6}, Inner = {R.Right - 2, R.Bottom - 6};
        break;
      case toBottom:
        Outer = {R.Left + 6, R.Bottom - 2}, Inner = {R.Left + 6, R.Top + 2};
        break;
      default:
        Outer = {R.Right - 2, R.Top + 6}, Inner = {R.Left + 2, R.Top + 6};
        break;
    }
    EXPECT_EQ(At(Tabs, Outer.X, Outer.Y), Bar) << int(Side);
    EXPECT_NE(At(Tabs, Inner.X, Inner.Y), Bar) << int(Side);
    delete Tabs;
  }
}

TEST_F(TabPaintTest, ImagesOfDisabledTabs) {
  auto* Images = new TImageList(FForm);
  Images->SetWidth(8);
  Images->SetHeight(8);
  for (TColor c : {clRed, clLime}) {
    TBitmap Face;
    ztest::MakeBitmap24(Face, 8, 8, c);
    Images->Add(&Face, nullptr);
  }
  TWsCustomTabControl* Tabs = Make({"A", "B", "C"}, 0, 0, 300, 60);
  Tabs->SetImages(Images);
  Tabs->SetUseGradients(false);
  for (Integer i = 0; i < 3; ++i) Tab(Tabs, i)->SetImageIndex(0);
  Tab(Tabs, 1)->SetEnabled(false);
  Tab(Tabs, 2)->SetEnabled(false);
  Tab(Tabs, 2)->SetDisabledIndex(1);
  Tabs->SetTabIndex(0);
  Tabs->UpdateTabs();
  Show();
  auto Count = [&](Integer Index, TColor Color) {
    const TRect R = Tabs->TabRect(Index);
    Integer n = 0;
    for (Integer y = R.Top; y < R.Bottom; ++y)
      for (Integer x = R.Left; x < R.Right; ++x) n += At(Tabs, x, y) == ColorToRGB(Color);
    return n;
  };
  EXPECT_EQ(Count(0, clRed), 64);
  EXPECT_EQ(Count(1, clRed), 0);  // greyed
  EXPECT_EQ(Count(2, clRed), 0);
  EXPECT_EQ(Count(2, clLime), 64);  // its disabled image, in full colour
}

TEST_F(TabPaintTest, GradientsFillFlatOnAReducedScreen) {
  for (Integer Bits : {24, 8}) {
    FDisplay.SetBitsPerPixel(Bits);
    FDisplay.UseFixedMetricFonts();
    TWsCustomTabControl* Tabs = Make({"A", "B"});
    Tabs->GetTabColors()->SetUnselected(clWhite);
    Tabs->GetTabColors()->SetShadow(clBlack);
    Tabs->SetHotTrack(false);
    Tabs->SetTabIndex(0);
    Show();
    const TRect R = Tabs->TabRect(1);
    const Integer x = (R.Left + R.Right) / 2;
    const TColor Top = At(Tabs, x, R.Top + 3), Bottom = At(Tabs, x, R.Bottom - 2);
    EXPECT_EQ(Top == Bottom, Bits == 8) << Bits;
    delete Tabs;
  }
}

// No handle is lost over many paints whose captions change between them.
TEST_F(TabPaintTest, PaintingLosesNoHandle) {
  const DWORD Kinds[] = {OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION, OBJ_PAL, OBJ_MEMDC, OBJ_DC};
  for (Integer Capacity : {1, 2, -1}) {
    // Wide enough that no caption makes it scroll (the scroller would be
    // a new window of its own).
    TWsCustomTabControl* Tabs = Make({"One", "Two", "Three"}, 10, 10, 400, 80);
    Tabs->SetRegionCacheCapacity(Capacity);
    Tabs->SetBoldCurrentTab(true);
    Tabs->SetTabIndex(1);
    Show();
    Tabs->UpdateTabs();
    Tabs->Repaint();
    std::vector<DWORD> Before;
    for (DWORD Kind : Kinds) Before.push_back(GetLiveObjectCount(Kind));
    // Counts compare exactly, so one lost handle a paint shows at once;
    // each tab's caption changes ten times under each cache capacity.
    for (Integer i = 0; i < 30; ++i) {
      Tab(Tabs, i % 3)->SetCaption("Frame &" + std::to_string(i));
      Tabs->UpdateTabs();
      Tabs->Repaint();
    }
    // Back to the first captions: the cache and the canvas's tools are as
    // they were, so every count must be too.
    Tab(Tabs, 0)->SetCaption("One");
    Tab(Tabs, 1)->SetCaption("Two");
    Tab(Tabs, 2)->SetCaption("Three");
    Tabs->UpdateTabs();
    Tabs->Repaint();
    Pump();
    for (size_t k = 0; k < std::size(Kinds); ++k)
      EXPECT_EQ(GetLiveObjectCount(Kinds[k]), Before[k]) << "kind " << Kinds[k] << " capacity "
                                                         << Capacity;
    delete Tabs;
  }
}

// The caption fonts kept from paint to paint stay few however often the
// control's font changes, and go with the control.
TEST_F(TabPaintTest, KeptCaptionFontsStayFew) {
  const DWORD Fonts = GetLiveObjectCount(OBJ_FONT);
  TWsCustomTabControl* Tabs = Make({"One", "&Two", "Three"}, 10, 10, 400, 80);
  Tabs->SetBoldCurrentTab(true);
  Tabs->SetTabIndex(1);
  Show();
  for (Integer Size = 8; Size < 20; ++Size) {
    Tabs->GetFont()->SetSize(Size);
    Tabs->UpdateTabs();
    Tabs->Repaint();
    Pump();
    // The control's and its canvases' fonts, and the two kept: a font kept
    // for each size would be past this by the second change.
    EXPECT_LE(GetLiveObjectCount(OBJ_FONT), Fonts + 5) << Size;
  }
  delete Tabs;
  Pump();
  EXPECT_EQ(GetLiveObjectCount(OBJ_FONT), Fonts);
}

// Every style on every side, three tabs with the second selected and the
// third disabled, in one sequence per sheet.
TEST_F(TabPaintTest, StyleSheets) {
  for (TWsTabSequence Sequence : {tsStandard, tsReverse}) {
    std::vector<TWsCustomTabControl*> Made;
    for (Integer Style = 0; Style < 4; ++Style)
      for (Integer Side = 0; Side < 4; ++Side) {
        TWsCustomTabControl* Tabs =
            Make({"One", "Two", "Three"}, 5 + Side * 162, 5 + Style * 92, 156, 86);
        Tabs->SetTabStyle(TWsTabStyle(Style));
        Tabs->SetTabOrientation(TWsTabOrientation(Side));
        Tabs->SetTabSequence(Sequence);
        Tab(Tabs, 2)->SetEnabled(false);
        Tabs->SetTabIndex(1);
        Made.push_back(Tabs);
      }
    Show();
    EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), Sequence == tsStandard
                                                             ? "golden/tab_styles.png"
                                                             : "golden/tab_styles_reverse.png"));
    for (TWsCustomTabControl* Tabs : Made) delete Tabs;
  }
}

// Two rows; the frame on the tabs' side only; coloured tabs; gradients,
// then the same at reduced colour.
TEST_F(TabPaintTest, VariantSheet) {
  for (Integer Bits : {24, 8}) {
    FDisplay.SetBitsPerPixel(Bits);
    FDisplay.UseFixedMetricFonts();
    TWsCustomTabControl* Rows =
        Make({"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}, 5, 5, 200, 110);
    Rows->SetMultiLine(true);
    Rows->SetTabIndex(1);
    TWsCustomTabControl* Side = Make({"One", "Two", "Three"}, 215, 5, 200, 110);
    Side->SetShowFullFrame(false);
    Side->SetTabIndex(0);
    TWsCustomTabControl* Colored = Make({"Red", "Green", "Blue"}, 425, 5, 200, 110);
    Colored->SetUseColoredTabs(true);
    Tab(Colored, 0)->SetColor(RGB(250, 200, 200));
    Tab(Colored, 1)->SetColor(RGB(200, 250, 200));
    Tab(Colored, 2)->SetColor(RGB(200, 200, 250));
    Colored->SetTabIndex(1);
    Show();
    EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), Bits == 24 ? "golden/tab_variants.png"
                                                                    : "golden/tab_variants_8bit.png"));
    delete Rows;
    delete Side;
    delete Colored;
  }
}

}  // namespace
}  // namespace widgetstest
