/*
 * Tests the base control classes: alignment and anchors, client area, window lookups, streaming
 * with colour and cursor names, window creation and recreation, message dispatch, change notices,
 * mouse capture, focus and tab order, z-order, cursors, popup menus, scaling, palettes, exceptions
 * in handlers and invalidation from another thread. Small probe classes record what the framework
 * calls on them: Loaded, SetBounds, mouse messages, dispatch and palette changes. The Controls
 * fixture registers TTestPanel and TBoundsProbe so that descriptions can name them. MakeTop builds
 * a frameless top panel held in a unique_ptr, and MakeChild adds unowned children linked only to
 * their parent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/forms/controls.h"
#include "platform/forms/menus.h"
#include "platform/forms/tests/forms_test_support.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/published.h"
#include "platform/rtl/streams.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"

using namespace plat;
using plat::testing::FormsTest;
using plat::testing::TMessageLog;

namespace {

// A container, and a windowless control that records the bounds and the
// loading state its SetBounds override sees after the inherited call.
class TTestPanel : public TWinControl {
  PLAT_DECLARE_CLASS(TTestPanel, TWinControl)
  explicit TTestPanel(TComponent* AOwner) : TWinControl(AOwner) {
    // csAcceptsControls lets the panel take child controls, as the nested objects in the streamed
    // descriptions need.
    FControlStyle.Include(csAcceptsControls);
  }
  // The name is logged before inherited runs, so LoadedCalls shows the order in which the reader
  // calls Loaded.
  void Loaded() override {
    LoadedCalls.push_back(GetName());
    inherited::Loaded();
  }
  // The log is shared by every instance, so a test clears it before reading a description.
  static std::vector<std::string> LoadedCalls;
};
std::vector<std::string> TTestPanel::LoadedCalls;
PLAT_IMPLEMENT_CLASS(TTestPanel, TWinControl, &NewComponent<TTestPanel>)

struct TBoundsSeen {
  TRect Bounds;
  bool Loading;
};

class TBoundsProbe : public TControl {
  PLAT_DECLARE_CLASS(TBoundsProbe, TControl)
  using TControl::TControl;
  // The record is taken after inherited, so Seen holds the bounds already stored and whether
  // csLoading was still set at that point.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override {
    inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
    Seen.push_back({GetBoundsRect(), GetComponentState().Contains(csLoading)});
  }
  std::vector<TBoundsSeen> Seen;
};
PLAT_IMPLEMENT_CLASS(TBoundsProbe, TControl, &NewComponent<TBoundsProbe>)

// Records the mouse messages its message methods get and its clicks.
class TMouseProbe : public TWinControl {
  PLAT_DECLARE_CLASS(TMouseProbe, TWinControl)
  using TWinControl::TWinControl;
  void Dispatch(TMessage& Message) override {
    // WM_LBUTTONDOWN through WM_LBUTTONDBLCLK covers press, release and double-click. The capture
    // is read after a press has been dispatched, which is when the framework would have set it.
    if (Message.Msg >= WM_LBUTTONDOWN && Message.Msg <= WM_LBUTTONDBLCLK) {
      Seen.push_back(Message.Msg);
    }
    inherited::Dispatch(Message);
    if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK)
      CaptureWhileDown = GetCapture();
  }
  // Counts the clicks the framework turns presses into, then keeps the inherited behaviour.
  void Click() override {
    ++Clicks;
    inherited::Click();
  }
  std::vector<UINT> Seen;
  HWND CaptureWhileDown = nullptr;
  int Clicks = 0;
};
PLAT_IMPLEMENT_CLASS(TMouseProbe, TWinControl, &NewComponent<TMouseProbe>)

TRect WindowBoundsInParent(HWND Wnd) {
  RECT R;
  GetWindowRect(Wnd, &R);
  MapWindowPoints(nullptr, GetParent(Wnd), reinterpret_cast<POINT*>(&R), 2);
  return R;
}

// A top-level container on the screen at (0, 0), without a frame.
std::unique_ptr<TTestPanel> MakeTop(Integer Width, Integer Height, const char* Name = "Top") {
  auto Top = std::make_unique<TTestPanel>(nullptr);
  Top->SetName(Name);
  Top->SetBounds(0, 0, Width, Height);
  return Top;
}

// The bounds are set before SetParent, so the child joins with its final rectangle; any alignment
// or anchoring by the parent may still change it afterwards.
template <class T>
T* MakeChild(TWinControl* Parent, const char* Name, TRect Bounds) {
  T* C = new T(nullptr);
  C->SetName(Name);
  C->SetBoundsRect(Bounds);
  C->SetParent(Parent);
  return C;
}

class Controls : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Registration lets ReadComponentFromStream create these classes from their names in a
    // description; TearDown undoes it in reverse order.
    RegisterClass(TTestPanel::StaticClass());
    RegisterClass(TBoundsProbe::StaticClass());
  }
  void TearDown() override {
    UnRegisterClass(TBoundsProbe::StaticClass());
    UnRegisterClass(TTestPanel::StaticClass());
    FormsTest::TearDown();
  }
};

// --- Alignment -------------------------------------------------------------------

struct TChildLayout {
  TAlign Align;
  TRect Bounds;
  // Anchors are applied only to children that use alNone, and a constraint of 0 sets no limit, as
  // the table's 200-wide results show.
  TAnchors Anchors{akLeft, akTop};
  Integer MinHeight = 0;
  Integer MaxWidth = 0;
};
struct TAlignCase {
  const char* Name;
  std::vector<TChildLayout> Children;
  TSize ParentSize;  // the parent's size after the children are in
  std::vector<TRect> Expected;
};

// In the first case the top and bottom strips take the full width first, at 0..10 and 85..100.
// Left and right then fill the 75 between them, and the client gets the rest, 20..170. In the
// anchor case the parent grows from 200x100 to 300x150: the right-anchored child moves 100 right,
// the child anchored left, right and bottom widens by 100 and moves down 50, and the unanchored
// one moves half of each, to 140,65.
const TAlignCase AlignCases[] = {
    {"TopAndBottomBeforeLeftAndRight",
     {{alLeft, Bounds(0, 0, 20, 5)},
      {alTop, Bounds(0, 0, 5, 10)},
      {alRight, Bounds(0, 0, 30, 5)},
      {alBottom, Bounds(0, 0, 5, 15)},
      {alClient, Bounds(0, 0, 5, 5)}},
     {200, 100},
     {Rect(0, 10, 20, 85), Rect(0, 0, 200, 10), Rect(170, 10, 200, 85), Rect(0, 85, 200, 100),
      Rect(20, 10, 170, 85)}},
    {"StripsOfOneSideStackByPosition",
     {{alTop, Bounds(0, 50, 5, 10)}, {alTop, Bounds(0, 0, 5, 20)}, {alRight, Bounds(0, 0, 10, 5)},
      {alRight, Bounds(100, 0, 15, 5)}},
     {200, 100},
     // Each joins aligned at once, so the first right strip is on the edge
     // by the time the second (further left) comes.
     {Rect(0, 20, 200, 30), Rect(0, 0, 200, 20), Rect(190, 30, 200, 100),
      Rect(175, 30, 190, 100)}},
    {"AnchorsFollowTheParentsSize",
     {{alNone, Rect(10, 10, 50, 20), {akRight, akTop}},
      {alNone, Rect(10, 60, 190, 90), {akLeft, akRight, akBottom}},
      {alNone, Rect(90, 40, 110, 60), {}},
      {alNone, Rect(5, 5, 15, 15)}},
     {300, 150},
     {Rect(110, 10, 150, 20), Rect(10, 110, 290, 140), Rect(140, 65, 160, 85),
      Rect(5, 5, 15, 15)}},
    {"ConstraintsLimitAlignedSizes",
     {{alTop, Bounds(0, 0, 5, 10), {akLeft, akTop}, 25},
      {alClient, Bounds(0, 0, 5, 5), {akLeft, akTop}, 0, 50}},
     {200, 100},
     {Rect(0, 0, 200, 25), Rect(0, 25, 50, 100)}},
};

// Each case runs on a parent with a window and one without. With windows, the windowed client
// panel's native rectangle must match its bounds. In the last case MinHeight 25 raises the top
// strip from 10 to 25, and MaxWidth 50 narrows the client fill to 50 of the 200.
TEST_F(Controls, AlignmentTable) {
  for (bool WithHandle : {false, true}) {
    for (const TAlignCase& Case : AlignCases) {
      SCOPED_TRACE(std::string(Case.Name) + (WithHandle ? " with windows" : " without windows"));
      auto Top = MakeTop(200, 100);
      // The window is made before the children join, so the with-windows pass also covers children
      // added to a live window.
      if (WithHandle) Top->HandleNeeded();
      std::vector<TControl*> Children;
      for (const TChildLayout& Child : Case.Children) {
        // The client fill is windowed, so its window follows too.
        TControl* C = Child.Align == alClient ? static_cast<TControl*>(new TTestPanel(nullptr))
                                             : new TControl(nullptr);
        C->SetBoundsRect(Child.Bounds);
        C->GetConstraints()->SetMinHeight(Child.MinHeight);
        C->GetConstraints()->SetMaxWidth(Child.MaxWidth);
        C->SetAlign(Child.Align);
        if (Child.Align == alNone) C->SetAnchors(Child.Anchors);
        C->SetParent(Top.get());
        Children.push_back(C);
      }
      // The parent is resized only once all the children are in; in the anchor case this resize is
      // what moves them.
      Top->SetBounds(0, 0, Case.ParentSize.cx, Case.ParentSize.cy);
      for (size_t i = 0; i < Children.size(); ++i) {
        EXPECT_EQ(Children[i]->GetBoundsRect(), Case.Expected[i]) << "child " << i;
        auto* Win = dynamic_cast<TWinControl*>(Children[i]);
        if (Win != nullptr && WithHandle) {
          EXPECT_EQ(WindowBoundsInParent(Win->GetWindowHandle()), Case.Expected[i]);
        }
      }
    }
  }
}

TEST_F(Controls, DisabledAlignmentWaitsAndAutoSizeFitsChildren) {
  auto Top = MakeTop(200, 100);
  Top->DisableAlign();
  auto* Strip = new TControl(nullptr);
  Strip->SetBounds(0, 40, 10, 10);
  Strip->SetAlign(alTop);
  Strip->SetParent(Top.get());
  // While alignment is disabled the strip keeps the place it was given; EnableAlign applies the
  // pending alignment at once.
  EXPECT_EQ(Strip->GetBoundsRect(), Bounds(0, 40, 10, 10));
  Top->EnableAlign();
  EXPECT_EQ(Strip->GetBoundsRect(), Bounds(0, 0, 200, 10));

  auto* Box = MakeChild<TTestPanel>(Top.get(), "Box", Bounds(0, 20, 50, 50));
  MakeChild<TControl>(Box, "A", Bounds(5, 5, 30, 10));
  MakeChild<TControl>(Box, "B", Bounds(10, 20, 60, 12));
  // A ends at 35,15 and B at 70,32, so fitting the box to its furthest child gives 70 by 32 while
  // keeping the box's own position at 0,20.
  Box->SetAutoSize(true);
  EXPECT_EQ(Box->GetBoundsRect(), Bounds(0, 20, 70, 32));
}

// --- Bounds, client area, streaming --------------------------------------------------------

TEST_F(Controls, ClientAreaShrinksWithFrameAndScrollBars) {
  auto Top = MakeTop(100, 80);
  TCreateParams Params;
  auto* Framed = MakeChild<TTestPanel>(Top.get(), "Framed", Bounds(10, 10, 60, 40));
  // The frame shrinks the client rectangle, which is worked out from the styles until a window
  // exists.
  Framed->SetControlStyle(Framed->GetControlStyle() + TControlStyle{csFramed});
  // Without a window the frame is worked out from the styles; with one the
  // window tells.
  const TRect Before = Framed->GetClientRect();
  // Making the window must not change the client rectangle worked out before it existed.
  Framed->HandleNeeded();
  EXPECT_EQ(Framed->GetClientRect(), Before);
  EXPECT_LT(Before.Width(), 60);
  // Showing the vertical scroll bar narrows the client width by exactly SM_CXVSCROLL.
  ShowScrollBar(Framed->GetHandle(), SB_VERT, TRUE);
  EXPECT_EQ(Framed->GetClientWidth(), Before.Width() - GetSystemMetrics(SM_CXVSCROLL));
  // The client origin on the screen, and the points through it.
  POINT Origin{0, 0};
  ClientToScreen(Framed->GetHandle(), &Origin);
  EXPECT_EQ(Framed->GetClientOrigin(), Origin);
  auto* Dot = MakeChild<TControl>(Framed, "Dot", Bounds(3, 4, 5, 5));
  // Dot sits at 3,4 inside Framed, so its client point 1,1 is Framed's client point 4,5, and on
  // the screen that is the origin plus 4,5.
  EXPECT_EQ(Dot->ClientToScreen(Point(1, 1)), Point(Origin.X + 4, Origin.Y + 5));
  EXPECT_EQ(Dot->ScreenToClient(Point(Origin.X + 4, Origin.Y + 5)), Point(1, 1));
  // Setting the client width adjusts the outer width so the client comes out at exactly 30.
  Framed->SetClientWidth(30);
  EXPECT_EQ(Framed->GetClientWidth(), 30);
}

TEST_F(Controls, WindowLookupsFindDisabledChildrenAndSkipInvisibleOnes) {
  auto Top = MakeTop(300, 200);
  auto* Outer = MakeChild<TTestPanel>(Top.get(), "Outer", Bounds(10, 10, 200, 150));
  auto* Disabled = MakeChild<TTestPanel>(Outer, "Disabled", Bounds(20, 20, 60, 60));
  Disabled->SetEnabled(false);
  auto* Hidden = MakeChild<TTestPanel>(Outer, "Hidden", Bounds(100, 20, 60, 60));
  Hidden->SetVisible(false);
  Top->HandleNeeded();
  Disabled->HandleNeeded();
  ShowWindow(Top->GetHandle(), SW_SHOWNA);

  // Client points of the top, and the same on the screen.
  const TPoint InDisabled{10 + 20 + 5, 10 + 20 + 5};
  const TPoint InHidden{10 + 100 + 5, 10 + 20 + 5};
  const TPoint OnTop{250, 180};
  const HWND TopWnd = Top->GetHandle();
  // A disabled child is still found at its point, but a hidden one is not, so that point falls to
  // Outer; a point on no child gives the top window itself.
  EXPECT_EQ(ChildWindowAtPoint(TopWnd, InDisabled), Disabled->GetHandle());
  EXPECT_EQ(ChildWindowAtPoint(TopWnd, InHidden), Outer->GetHandle());
  EXPECT_EQ(ChildWindowAtPoint(TopWnd, OnTop), TopWnd);
  EXPECT_EQ(WindowAtScreenPoint(Top->ClientToScreen(InDisabled)), Disabled->GetHandle());
  EXPECT_EQ(WindowAtScreenPoint(Top->ClientToScreen(InHidden)), Outer->GetHandle());
  EXPECT_EQ(WindowAtScreenPoint(TPoint{5000, 5000}), nullptr);

  // The first argument is the descendant: the disabled panel is inside the top, and not the other
  // way round.
  EXPECT_TRUE(IsAncestorWindow(Disabled->GetHandle(), TopWnd));
  EXPECT_FALSE(IsAncestorWindow(TopWnd, Disabled->GetHandle()));
  EXPECT_EQ(FindControlOrParent(Disabled->GetHandle()), Disabled);
  // A window without a control of its own finds its parent's.
  InitControls();
  HWND Plain = CreateWindowEx(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, Disabled->GetHandle(), nullptr,
                              nullptr, nullptr);
  ASSERT_NE(Plain, nullptr);
  // The plain STATIC window has no control of its own, so the lookup climbs to its parent's
  // control.
  EXPECT_EQ(FindControlOrParent(Plain), Disabled);
  DestroyWindow(Plain);
}

TEST_F(Controls, UpdateBoundsRectRecordsWithoutMovingOrRealigning) {
  auto Top = MakeTop(200, 100);
  Top->HandleNeeded();
  auto* Box = MakeChild<TTestPanel>(Top.get(), "Box", Bounds(10, 10, 60, 40));
  auto* Strip = MakeChild<TControl>(Box, "Strip", Bounds(0, 0, 10, 10));
  Strip->SetAlign(alTop);
  Box->HandleNeeded();
  ASSERT_EQ(Strip->GetBoundsRect(), Bounds(0, 0, 60, 10));
  // Only the stored rectangle changes. The window stays at its old place, and the aligned Strip
  // keeps width 60 instead of following the recorded 100.
  Box->UpdateBoundsRect(Bounds(30, 20, 100, 50));
  EXPECT_EQ(Box->GetBoundsRect(), Bounds(30, 20, 100, 50));
  EXPECT_EQ(WindowBoundsInParent(Box->GetWindowHandle()), Bounds(10, 10, 60, 40));
  EXPECT_EQ(Strip->GetBoundsRect(), Bounds(0, 0, 60, 10));
  // Putting the record back leaves everything as it was.
  Box->UpdateBoundsRect(Bounds(10, 10, 60, 40));
  // After restoring the record, an explicit Realign confirms the layout matches the window again.
  Box->Realign();
  EXPECT_EQ(Strip->GetBoundsRect(), Bounds(0, 0, 60, 10));
}

TEST_F(Controls, StreamedControlsGetPropertiesParentLooksTabOrderAndLoaded) {
  static const char kForm[] =
      "object Root: TTestPanel\n"
      "  Width = 200\n"
      "  Height = 100\n"
      "  Caption = 'Root'\n"
      "  Color = 255\n"
      "  Font.Height = -20\n"
      "  ShowHint = True\n"
      "  object Strip: TTestPanel\n"
      "    Align = alTop\n"
      "    Height = 30\n"
      "    TabOrder = 1\n"
      "    Font.Height = -9\n"
      "  end\n"
      "  object Second: TTestPanel\n"
      "    Left = 10\n"
      "    Top = 50\n"
      "    Width = 20\n"
      "    Height = 20\n"
      "    TabOrder = 0\n"
      "    Color = 65280\n"
      "    Anchors = [akLeft, akTop, akRight]\n"
      "  end\n"
      "  object Probe: TBoundsProbe\n"
      "    Left = 5\n"
      "    Top = 6\n"
      "    Width = 30\n"
      "    Height = 40\n"
      "  end\n"
      "end\n";
  TTestPanel::LoadedCalls.clear();
  TMemoryStream Stream;
  // sizeof counts the terminating null, so one is subtracted to keep it out of the stream.
  Stream.WriteBuffer(kForm, sizeof(kForm) - 1);
  Stream.SetPosition(0);
  std::unique_ptr<TComponent> RootComponent(ReadComponentFromStream(&Stream, nullptr));
  auto* Root = dynamic_cast<TTestPanel*>(RootComponent.get());
  ASSERT_NE(Root, nullptr);
  auto* Strip = dynamic_cast<TTestPanel*>(Root->FindComponent("Strip"));
  auto* Second = dynamic_cast<TTestPanel*>(Root->FindComponent("Second"));
  auto* Probe = dynamic_cast<TBoundsProbe*>(Root->FindComponent("Probe"));
  ASSERT_TRUE(Strip && Second && Probe);

  // Loaded runs on the root and then on its children in stream order; Probe is not a TTestPanel,
  // so it logs nothing.
  EXPECT_EQ(TTestPanel::LoadedCalls, (std::vector<std::string>{"Root", "Strip", "Second"}));
  EXPECT_EQ(Root->GetCaption(), "Root");
  EXPECT_EQ(Strip->GetParent(), Root);
  EXPECT_EQ(Strip->GetBoundsRect(), Rect(0, 0, 200, 30));  // aligned once loaded
  // Looks not stored come from the parent; stored ones stay.
  EXPECT_EQ(Strip->GetColor(), 255);
  EXPECT_TRUE(Strip->GetParentColor());
  EXPECT_EQ(Second->GetColor(), 65280);
  EXPECT_FALSE(Second->GetParentColor());
  // Strip stores its own Font.Height, so it stops following its parent's font, while Second keeps
  // the root's -20 and still follows.
  EXPECT_EQ(Strip->GetFont()->GetHeight(), -9);
  EXPECT_FALSE(Strip->GetParentFont());
  EXPECT_EQ(Second->GetFont()->GetHeight(), -20);
  EXPECT_TRUE(Second->GetShowHint());
  // The stored TabOrder values win over stream order: Second gets 0 and Strip gets 1.
  EXPECT_EQ(Second->GetTabOrder(), 0);
  EXPECT_EQ(Strip->GetTabOrder(), 1);

  // The SetBounds override ran while loading for each stored coordinate,
  // and outside loading for a call from code.
  ASSERT_EQ(Probe->Seen.size(), 4u);
  for (const TBoundsSeen& S : Probe->Seen) EXPECT_TRUE(S.Loading);
  EXPECT_EQ(Probe->Seen.back().Bounds, Bounds(5, 6, 30, 40));
  Probe->SetBounds(1, 2, 3, 4);
  EXPECT_FALSE(Probe->Seen.back().Loading);
  EXPECT_EQ(Probe->Seen.back().Bounds, Bounds(1, 2, 3, 4));

  // The anchor rules were taken once loaded.
  Root->SetWidth(300);
  // Second sits at 10..30 inside a width of 200 and is anchored left and right, so widening the
  // root by 100 stretches it to 10..130.
  EXPECT_EQ(Second->GetBoundsRect(), Rect(10, 50, 130, 70));

  // Written back, only what differs from the defaults and the parent.
  TMemoryStream Out;
  WriteComponentToStream(&Out, Root);
  const std::string Text(static_cast<const char*>(Out.GetMemory()), size_t(Out.GetSize()));
  EXPECT_NE(Text.find("object Second: TTestPanel"), std::string::npos);
  // If ParentColor is written at all, its first appearance must be "ParentColor = False"; when
  // neither is written, both finds give npos and the check still holds.
  EXPECT_EQ(Text.find("ParentColor"), Text.find("ParentColor = False"));
  EXPECT_NE(Text.find("ParentFont = False"), std::string::npos);
}

// A root panel of an unnamed colour with one child read from a
// description's Body (the child's properties); the error text when reading
// fails, else "".
std::string ReadChild(const std::string& Body, std::unique_ptr<TComponent>& Root) {
  // The child's property lines go between its header and its end; the root's colour is stored as a
  // number.
  const std::string Text =
      "object Root: TTestPanel\n  Color = 1193046\n  object Child: TTestPanel\n" + Body +
      "  end\nend\n";
  TMemoryStream Stream;
  Stream.WriteBuffer(Text.data(), Integer(Text.size()));
  Stream.SetPosition(0);
  // A reader exception is turned into its message so tables can compare texts. Root is reset only
  // after a successful read, so a failed read leaves its previous content.
  try {
    Root.reset(ReadComponentFromStream(&Stream, nullptr));
  } catch (const Exception& E) {
    return E.Message;
  }
  return std::string();
}

std::string DescriptionOf(TComponent* Root) {
  TMemoryStream Out;
  WriteComponentToStream(&Out, Root);
  return std::string(static_cast<const char*>(Out.GetMemory()), size_t(Out.GetSize()));
}

TEST_F(Controls, ColoursAndCursorsReadAndWriteByName) {
  struct TNamed {
    const char* Name;
    int64_t Value;
    const char* Written = nullptr;  // another name of the same value
  };
  // clLtGray and clDkGray share their values with clSilver and clGray, so the writer uses the
  // latter names.
  const TNamed Colours[] = {
      {"clBlack", clBlack},
      {"clMaroon", clMaroon},
      {"clGreen", clGreen},
      {"clOlive", clOlive},
      {"clNavy", clNavy},
      {"clPurple", clPurple},
      {"clTeal", clTeal},
      {"clGray", clGray},
      {"clSilver", clSilver},
      {"clRed", clRed},
      {"clLime", clLime},
      {"clYellow", clYellow},
      {"clBlue", clBlue},
      {"clFuchsia", clFuchsia},
      {"clAqua", clAqua},
      {"clLtGray", clLtGray, "clSilver"},
      {"clDkGray", clDkGray, "clGray"},
      {"clWhite", clWhite},
      {"clMoneyGreen", clMoneyGreen},
      {"clSkyBlue", clSkyBlue},
      {"clCream", clCream},
      {"clMedGray", clMedGray},
      {"clScrollBar", clScrollBar},
      {"clBackground", clBackground},
      {"clActiveCaption", clActiveCaption},
      {"clInactiveCaption", clInactiveCaption},
      {"clMenu", clMenu},
      {"clWindow", clWindow},
      {"clWindowFrame", clWindowFrame},
      {"clMenuText", clMenuText},
      {"clWindowText", clWindowText},
      {"clCaptionText", clCaptionText},
      {"clActiveBorder", clActiveBorder},
      {"clInactiveBorder", clInactiveBorder},
      {"clAppWorkSpace", clAppWorkSpace},
      {"clHighlight", clHighlight},
      {"clHighlightText", clHighlightText},
      {"clBtnFace", clBtnFace},
      {"clBtnShadow", clBtnShadow},
      {"clGrayText", clGrayText},
      {"clBtnText", clBtnText},
      {"clInactiveCaptionText", clInactiveCaptionText},
      {"clBtnHighlight", clBtnHighlight},
      {"cl3DDkShadow", cl3DDkShadow},
      {"cl3DLight", cl3DLight},
      {"clInfoText", clInfoText},
      {"clInfoBk", clInfoBk},
      {"clHotLight", clHotLight},
      {"clGradientActiveCaption", clGradientActiveCaption},
      {"clGradientInactiveCaption", clGradientInactiveCaption},
      {"clMenuHighlight", clMenuHighlight},
      {"clMenuBar", clMenuBar},
      {"clNone", clNone},
      {"clDefault", clDefault},
  };
  // crSize shares its value with crSizeAll, and crSizeAll is the name written.
  const TNamed Cursors[] = {
      {"crDefault", crDefault},
      {"crNone", crNone},
      {"crArrow", crArrow},
      {"crCross", crCross},
      {"crIBeam", crIBeam},
      {"crSizeNESW", crSizeNESW},
      {"crSizeNS", crSizeNS},
      {"crSizeNWSE", crSizeNWSE},
      {"crSizeWE", crSizeWE},
      {"crUpArrow", crUpArrow},
      {"crHourGlass", crHourGlass},
      {"crDrag", crDrag},
      {"crNoDrop", crNoDrop},
      {"crHSplit", crHSplit},
      {"crVSplit", crVSplit},
      {"crMultiDrag", crMultiDrag},
      {"crSQLWait", crSQLWait},
      {"crNo", crNo},
      {"crAppStart", crAppStart},
      {"crHelp", crHelp},
      {"crHandPoint", crHandPoint},
      {"crSizeAll", crSizeAll},
      {"crSize", crSize, "crSizeAll"},
  };
  std::unique_ptr<TComponent> Root;
  // The lambda reads Root on each call because every ReadChild replaces the tree.
  auto Child = [&Root] { return static_cast<TControl*>(Root->FindComponent("Child")); };
  for (const TNamed& c : Colours) {
    SCOPED_TRACE(c.Name);
    const std::string Name = c.Name;
    // ParentColor False makes the child keep its own colour rather than follow the root's, so the
    // named colour is the one written back.
    ASSERT_EQ(ReadChild("    Color = " + Name + "\n    ParentColor = False\n    Font.Color = " +
                            Name + "\n",
                        Root),
              "");
    EXPECT_EQ(Child()->GetColor(), c.Value);
    EXPECT_EQ(Child()->GetFont()->GetColor(), c.Value);
    const std::string Written = c.Written != nullptr ? c.Written : c.Name;
    const std::string Text = DescriptionOf(Root.get());
    EXPECT_NE(Text.find("    Color = " + Written + "\n"), std::string::npos) << Text;
    // The font's default colour is not written.
    EXPECT_EQ(Text.find("    Font.Color = " + Written + "\n") == std::string::npos,
              c.Value == clWindowText)
        << Text;
  }
  for (const TNamed& c : Cursors) {
    SCOPED_TRACE(c.Name);
    const std::string Name = c.Name;
    ASSERT_EQ(ReadChild("    Cursor = " + Name + "\n    DragCursor = " + Name + "\n", Root), "");
    EXPECT_EQ(Child()->GetCursor(), c.Value);
    EXPECT_EQ(Child()->GetDragCursor(), c.Value);
    const std::string Written = c.Written != nullptr ? c.Written : c.Name;
    const std::string Text = DescriptionOf(Root.get());
    // Defaults are not written.
    EXPECT_EQ(Text.find("    Cursor = " + Written + "\n") == std::string::npos,
              c.Value == crDefault)
        << Text;
    EXPECT_EQ(Text.find("    DragCursor = " + Written + "\n") == std::string::npos,
              c.Value == crDrag)
        << Text;
  }

  // Numbers still read, and are written by name when they have one.
  ASSERT_EQ(ReadChild("    Color = 255\n    Cursor = -21\n    Font.Color = 1193046\n", Root), "");
  // 255 reads as clRed and -21 as crHandPoint; the font colour number matches no name, so it is
  // written back as digits.
  EXPECT_EQ(Child()->GetColor(), clRed);
  EXPECT_EQ(Child()->GetCursor(), crHandPoint);
  const std::string Text = DescriptionOf(Root.get());
  EXPECT_NE(Text.find("    Color = clRed\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("    Cursor = crHandPoint\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("    Font.Color = 1193046\n"), std::string::npos) << Text;

  // An unknown name, or a name of the other type, is the reader's error.
  struct TBad {
    const char* Body;
    const char* Message;
  } Bad[] = {
      {"    Color = clPuce\n", "Error reading Root.Child.Color: Invalid property value"},
      {"    Font.Color = crArrow\n",
       "Error reading Root.Child.Font.Color: Invalid property value"},
      {"    Cursor = clRed\n", "Error reading Root.Child.Cursor: Invalid property value"},
  };
  // Every bad value must fail the read with the message that names the full property path.
  for (const TBad& b : Bad) EXPECT_EQ(ReadChild(b.Body, Root), b.Message);
}

// --- Handles ----------------------------------------------------------------------------------

TEST_F(Controls, HandlesAreMadeOnDemandAlsoForHiddenControls) {
  auto Top = MakeTop(200, 100);
  auto* Hidden = new TTestPanel(nullptr);
  Hidden->SetVisible(false);
  Hidden->SetBounds(5, 5, 50, 20);
  Hidden->SetParent(Top.get());
  // A windowless parent creates no window when a child joins it.
  EXPECT_FALSE(Top->HandleAllocated());
  EXPECT_FALSE(Hidden->HandleAllocated());

  // A call that needs the window makes it, and its parent's.
  HWND Wnd = Hidden->GetHandle();
  ASSERT_NE(Wnd, nullptr);
  EXPECT_TRUE(Top->HandleAllocated());
  EXPECT_EQ(GetParent(Wnd), Top->GetWindowHandle());
  // The hidden control's window exists but is not visible, and FindControl maps that window back
  // to its control.
  EXPECT_FALSE(IsWindowVisible(Wnd));
  EXPECT_EQ(FindControl(Wnd), Hidden);

  // Joining a parent that has a window gives a hidden control its own at once.
  auto* Late = new TTestPanel(nullptr);
  Late->SetVisible(false);
  Late->SetParent(Top.get());
  EXPECT_TRUE(Late->HandleAllocated());
  Late->Show();
  EXPECT_TRUE(IsWindowVisible(Late->GetWindowHandle()));
  EXPECT_TRUE(Late->GetShowing());

  // Leaving the parent takes the window away.
  HWND LateWnd = Late->GetWindowHandle();
  Late->SetParent(nullptr);
  EXPECT_FALSE(IsWindow(LateWnd));
  EXPECT_FALSE(Late->HandleAllocated());
  delete Late;

  // A control without a parent window has none to be made under...
  auto* Orphan = new TTestPanel(nullptr);
  Orphan->SetParentWindow(Top->GetHandle());
  EXPECT_EQ(GetParent(Orphan->GetHandle()), Top->GetWindowHandle());
  Orphan->SetParentWindow(nullptr);
  // ...and without one it becomes a window of its own.
  EXPECT_EQ(GetParent(Orphan->GetHandle()), nullptr);
  // Without WS_CHILD the window is top-level.
  EXPECT_EQ(GetWindowLong(Orphan->GetHandle(), GWL_STYLE) & WS_CHILD, 0);
  delete Orphan;
}

TEST_F(Controls, RecreateWndKeepsTextBoundsChildrenOrderEnablingAndFocus) {
  auto Top = MakeTop(200, 100);
  auto* Box = MakeChild<TTestPanel>(Top.get(), "Box", Bounds(10, 10, 80, 60));
  auto* Inner = MakeChild<TTestPanel>(Box, "Inner", Bounds(5, 5, 20, 20));
  auto* Other = MakeChild<TTestPanel>(Top.get(), "Other", Bounds(100, 10, 50, 50));
  Other->SetEnabled(false);
  Top->HandleNeeded();
  Box->SetText("hello");
  SetWindowText(Inner->GetHandle(), "typed");  // text that lives only in the window
  Inner->SetFocus();
  ASSERT_EQ(GetFocus(), Inner->GetWindowHandle());

  // Box is recreated first, then Top, which recreates Box and Inner too. Handles change on every
  // pass, so the old ones are read again at the start of each pass.
  for (TWinControl* Target : {static_cast<TWinControl*>(Box), static_cast<TWinControl*>(Top.get())}) {
    SCOPED_TRACE(Target->GetName());
    HWND OldBox = Box->GetWindowHandle();
    HWND OldInner = Inner->GetWindowHandle();
    Target->RecreateWnd();
    EXPECT_FALSE(IsWindow(OldBox));
    EXPECT_FALSE(IsWindow(OldInner));
    ASSERT_TRUE(Box->HandleAllocated() && Inner->HandleAllocated() && Other->HandleAllocated());
    EXPECT_EQ(GetWindowText(Box->GetWindowHandle()), "hello");
    EXPECT_EQ(Inner->GetText(), "typed");
    EXPECT_EQ(WindowBoundsInParent(Box->GetWindowHandle()), Bounds(10, 10, 80, 60));
    EXPECT_EQ(GetParent(Inner->GetWindowHandle()), Box->GetWindowHandle());
    EXPECT_FALSE(IsWindowEnabled(Other->GetWindowHandle()));
    // Box stays below Other.
    EXPECT_EQ(GetWindow(Other->GetWindowHandle(), GW_HWNDNEXT), Box->GetWindowHandle());
    // Focus returns to Inner's new window, and the framework still sees Inner as focused.
    EXPECT_EQ(GetFocus(), Inner->GetWindowHandle());
    EXPECT_TRUE(Inner->Focused());
  }
}

// --- Messages -------------------------------------------------------------------------------------

class TDispatchProbe : public TControl {
  PLAT_DECLARE_CLASS(TDispatchProbe, TControl)
  using TControl::TControl;
  // The result is set but inherited still runs, and for this number inherited ends in
  // DefaultHandler, giving the two-step trail.
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_USER + 5) {
      Trail.push_back("own");
      Message.Result = 7;
    }
    inherited::Dispatch(Message);
  }
  void DefaultHandler(TMessage& Message) override {
    if (Message.Msg == WM_USER + 5) Trail.push_back("default");
    inherited::DefaultHandler(Message);
  }
  std::vector<std::string> Trail;
};
PLAT_IMPLEMENT_CLASS(TDispatchProbe, TControl, nullptr)

TEST_F(Controls, PerformReachesWindowlessControlsThroughWindowProc) {
  TDispatchProbe Probe(nullptr);
  // Message methods by number; "inherited" ends in the default handler.
  EXPECT_EQ(Probe.Perform(WM_USER + 5, 0, 0), 7);
  EXPECT_EQ(Probe.Trail, (std::vector<std::string>{"own", "default"}));
  Probe.SetText("abc");
  // A control without a window answers text messages from its stored text.
  EXPECT_EQ(Probe.Perform(WM_GETTEXTLENGTH, 0, 0), 3);
  char Buffer[3];
  // A 3-byte buffer takes two characters and the terminator, and the result counts only the
  // characters copied.
  EXPECT_EQ(Probe.Perform(WM_GETTEXT, sizeof(Buffer), reinterpret_cast<LPARAM>(Buffer)), 2);
  EXPECT_STREQ(Buffer, "ab");

  // A replaced WindowProc sees every message first and may keep it.
  std::vector<UINT> Watched;
  // The old WindowProc is kept so the replacement can chain to it for messages it does not keep.
  TWndMethod Old = Probe.GetWindowProc();
  Probe.SetWindowProc([&](TMessage& Message) {
    Watched.push_back(Message.Msg);
    if (Message.Msg == WM_USER + 9) {
      Message.Result = 42;
      return;
    }
    Old(Message);
  });
  // WM_USER+9 is kept by the replacement and never reaches Dispatch. WM_USER+5 is chained on and
  // logs "own" and "default" again, making four trail entries.
  EXPECT_EQ(Probe.Perform(WM_USER + 9, 0, 0), 42);
  EXPECT_EQ(Probe.Perform(WM_USER + 5, 0, 0), 7);
  EXPECT_EQ(Watched, (std::vector<UINT>{WM_USER + 9, WM_USER + 5}));
  EXPECT_EQ(Probe.Trail.size(), 4u);
}

struct TChangeCase {
  const char* Name;
  // P is the top, C and O are windowless children, and W is a windowed child; Expected lists the
  // logged messages as control name and message pairs.
  std::function<void(TWinControl* P, TControl* C, TControl* O, TWinControl* W)> Change;
  std::vector<std::pair<std::string, UINT>> Expected;
  std::function<void(TWinControl* P, TControl* C, TControl* O, TWinControl* W)> Check;
};

TEST_F(Controls, ChangesSendFrameworkMessagesAndChildrenFollowTheirParent) {
  const std::vector<UINT> Watched = {
      CM_COLORCHANGED,    CM_PARENTCOLORCHANGED, CM_FONTCHANGED,          CM_PARENTFONTCHANGED,
      CM_ENABLEDCHANGED,  CM_VISIBLECHANGED,     CM_TEXTCHANGED,          WM_SETTEXT,
      CM_SHOWHINTCHANGED, CM_PARENTSHOWHINTCHANGED, CM_CTL3DCHANGED,      CM_PARENTCTL3DCHANGED,
      CM_CURSORCHANGED,   CM_SYSCOLORCHANGE};
  // In the Color case, C follows its parent, so it gets the parent's notice and then a change of
  // its own. O has its own clLime and only hears the parent's notice, and W also repaints its
  // brush in the new colour.
  const std::vector<TChangeCase> Cases = {
      {"Color",
       [](auto P, auto, auto, auto) { P->SetColor(clRed); },
       {{"P", CM_COLORCHANGED},
        {"C", CM_PARENTCOLORCHANGED},
        {"C", CM_COLORCHANGED},
        {"O", CM_PARENTCOLORCHANGED},
        {"W", CM_PARENTCOLORCHANGED},
        {"W", CM_COLORCHANGED}},
       [](auto, auto C, auto O, auto W) {
         EXPECT_EQ(C->GetColor(), clRed);
         EXPECT_TRUE(C->GetParentColor());
         EXPECT_EQ(O->GetColor(), clLime);
         EXPECT_EQ(W->GetBrush()->GetColor(), clRed);
       }},
      {"Font",
       [](auto P, auto, auto, auto) { P->GetFont()->SetHeight(-20); },
       {{"P", CM_FONTCHANGED},
        {"C", CM_PARENTFONTCHANGED},
        {"C", CM_FONTCHANGED},
        {"O", CM_PARENTFONTCHANGED},
        {"W", CM_PARENTFONTCHANGED},
        {"W", CM_FONTCHANGED}},
       [](auto, auto C, auto O, auto W) {
         EXPECT_EQ(C->GetFont()->GetHeight(), -20);
         EXPECT_TRUE(C->GetParentFont());
         EXPECT_EQ(W->GetFont()->GetHeight(), -20);
         // O set its own height of -30 before the change, so it ignores the parent's new font.
         EXPECT_EQ(O->GetFont()->GetHeight(), -30);
       }},
      {"ShowHint",
       [](auto P, auto, auto, auto) { P->SetShowHint(true); },
       {{"P", CM_SHOWHINTCHANGED},
        {"C", CM_PARENTSHOWHINTCHANGED},
        {"C", CM_SHOWHINTCHANGED},
        {"O", CM_PARENTSHOWHINTCHANGED},
        {"W", CM_PARENTSHOWHINTCHANGED},
        {"W", CM_SHOWHINTCHANGED}},
       [](auto, auto C, auto O, auto) {
         EXPECT_TRUE(C->GetShowHint());
         // O turned ParentShowHint off, so it hears the parent's change but keeps its own setting.
         EXPECT_FALSE(O->GetShowHint());
       }},
      {"Ctl3D",
       [](auto P, auto, auto, auto) { P->SetCtl3D(false); },
       {{"P", CM_CTL3DCHANGED},
        {"C", CM_PARENTCTL3DCHANGED},
        {"O", CM_PARENTCTL3DCHANGED},
        {"W", CM_PARENTCTL3DCHANGED},
        {"W", CM_CTL3DCHANGED}},
       [](auto, auto, auto, auto W) {
         // W takes the parent's false yet keeps following it, while C and O only hear of the
         // parent's change.
         EXPECT_FALSE(W->GetCtl3D());
         EXPECT_TRUE(W->GetParentCtl3D());
       }},
      {"Enabled",
       [](auto P, auto, auto, auto W) {
         // Only P and W are disabled directly, and the expected log shows no enabling notice
         // reaching C or O.
         P->SetEnabled(false);
         W->SetEnabled(false);
       },
       {{"P", CM_ENABLEDCHANGED}, {"W", CM_ENABLEDCHANGED}},
       [](auto P, auto, auto, auto W) {
         EXPECT_FALSE(IsWindowEnabled(W->GetWindowHandle()));
         EXPECT_FALSE(IsWindowEnabled(P->GetWindowHandle()));
         EXPECT_FALSE(W->CanFocus());
       }},
      {"Visible",
       [](auto, auto C, auto, auto W) {
         C->SetVisible(false);
         W->SetVisible(false);
       },
       {{"C", CM_VISIBLECHANGED}, {"W", CM_VISIBLECHANGED}},
       [](auto, auto, auto, auto W) { EXPECT_FALSE(IsWindowVisible(W->GetWindowHandle())); }},
      {"Text",
       [](auto, auto C, auto, auto W) {
         // The second SetText with the same text sends nothing, so C logs WM_SETTEXT and
         // CM_TEXTCHANGED only once.
         C->SetText("x");
         C->SetText("x");
         W->SetText("y");
       },
       {{"C", WM_SETTEXT}, {"C", CM_TEXTCHANGED}, {"W", WM_SETTEXT}, {"W", CM_TEXTCHANGED}},
       [](auto, auto C, auto, auto W) {
         EXPECT_EQ(C->GetText(), "x");
         EXPECT_EQ(GetWindowText(W->GetWindowHandle()), "y");
       }},
      {"Cursor",
       [](auto, auto C, auto, auto) { C->SetCursor(crHandPoint); },
       {{"C", CM_CURSORCHANGED}},
       nullptr},
      {"SystemColours",
       [](auto, auto, auto, auto) {
         // Setting the button face to a new value and then back are two changes, and each sends
         // CM_SYSCOLORCHANGE to all four controls, starting with P.
         const int Index = COLOR_BTNFACE;
         const COLORREF Old = GetSysColor(Index);
         const COLORREF New = RGB(1, 2, 3);
         SetSysColors(1, &Index, &New);
         SetSysColors(1, &Index, &Old);
       },
       {{"P", CM_SYSCOLORCHANGE},
        {"C", CM_SYSCOLORCHANGE},
        {"O", CM_SYSCOLORCHANGE},
        {"W", CM_SYSCOLORCHANGE},
        {"P", CM_SYSCOLORCHANGE},
        {"C", CM_SYSCOLORCHANGE},
        {"O", CM_SYSCOLORCHANGE},
        {"W", CM_SYSCOLORCHANGE}},
       nullptr},
  };
  for (const TChangeCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto P = MakeTop(200, 100, "P");
    auto* C = MakeChild<TControl>(P.get(), "C", Bounds(0, 0, 10, 10));
    auto* O = MakeChild<TControl>(P.get(), "O", Bounds(0, 20, 10, 10));
    // O gets a colour, a font and a hint setting of its own, so the cases can show it not
    // following P.
    O->SetColor(clLime);
    O->GetFont()->SetHeight(-30);
    O->SetParentShowHint(false);
    auto* W = MakeChild<TTestPanel>(P.get(), "W", Bounds(20, 0, 30, 30));
    // Windows are made before logging starts, so creation messages do not reach the log.
    P->HandleNeeded();
    TMessageLog Log;
    for (TControl* Ctl : {static_cast<TControl*>(P.get()), C, O, static_cast<TControl*>(W)})
      Log.Watch(Ctl, Watched);
    Case.Change(P.get(), C, O, W);
    // Pump delivers posted messages before the log is compared.
    Pump();
    EXPECT_EQ(Log.Entries(), Case.Expected);
    if (Case.Check) Case.Check(P.get(), C, O, W);
  }
}

TEST_F(Controls, MouseCaptureAndDoubleClicksFollowTheControlStyle) {
  struct TStyleCase {
    TControlStyle Style;
    HWND (*ExpectedCapture)(TMouseProbe*);
    std::vector<UINT> Expected;
    int Clicks;
  };
  auto Own = [](TMouseProbe* P) { return P->GetWindowHandle(); };
  auto None = [](TMouseProbe*) { return static_cast<HWND>(nullptr); };
  // With csDoubleClicks the second press arrives as WM_LBUTTONDBLCLK. With csClickEvents a press
  // and release make Click, once when double clicks are on and twice when they are off. Without
  // csCaptureMouse no capture is held during the press.
  const TStyleCase Cases[] = {
      {{csCaptureMouse, csClickEvents, csDoubleClicks},
       Own,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
       1},
      // Without double clicks the second click is a second press.
      {{csCaptureMouse, csClickEvents},
       Own,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP},
       2},
      {{csDoubleClicks}, None, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, 0},
  };
  for (const TStyleCase& Case : Cases) {
    auto Top = MakeTop(200, 100);
    auto* Probe = MakeChild<TMouseProbe>(Top.get(), "Probe", Bounds(10, 10, 50, 50));
    Probe->SetControlStyle(Case.Style);
    Top->HandleNeeded();
    // The top is at 0,0 without a frame, so screen point 20,20 lies inside the probe at 10..60.
    headless::InjectClick(20, 20);
    Pump();
    EXPECT_EQ(Probe->CaptureWhileDown, Case.ExpectedCapture(Probe));
    headless::InjectClick(20, 20);
    Pump();
    EXPECT_EQ(Probe->Seen, Case.Expected);
    EXPECT_EQ(Probe->Clicks, Case.Clicks);
    // Every case must leave no capture behind once the button is released.
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// --- Focus, tab order, order ---------------------------------------------------------------------------

TEST_F(Controls, FocusChangesSendExitAndEnterAlongTheParentChain) {
  auto Top = MakeTop(300, 100, "Top");
  auto* A = MakeChild<TTestPanel>(Top.get(), "A", Bounds(0, 0, 100, 100));
  auto* A1 = MakeChild<TTestPanel>(A, "A1", Bounds(0, 0, 10, 10));
  auto* A2 = MakeChild<TTestPanel>(A, "A2", Bounds(20, 0, 10, 10));
  auto* B = MakeChild<TTestPanel>(Top.get(), "B", Bounds(150, 0, 10, 10));
  for (TWinControl* C : {A1, A2, B}) C->SetTabStop(true);
  Top->HandleNeeded();
  TMessageLog Log;
  for (TControl* C : {static_cast<TControl*>(Top.get()), static_cast<TControl*>(A),
                      static_cast<TControl*>(A1), static_cast<TControl*>(A2),
                      static_cast<TControl*>(B)})
    Log.Watch(C, {CM_ENTER, CM_EXIT});
  using TTrail = std::vector<std::pair<std::string, UINT>>;
  A1->SetFocus();
  // Focusing A1 enters its parent A first; Top contains both the old and the new focus, so it gets
  // nothing.
  EXPECT_EQ(Log.Entries(), (TTrail{{"A", CM_ENTER}, {"A1", CM_ENTER}}));
  Log.Clear();
  A2->SetFocus();
  EXPECT_EQ(Log.Entries(), (TTrail{{"A1", CM_EXIT}, {"A2", CM_ENTER}}));
  Log.Clear();
  B->SetFocus();
  // Leaving for B exits A2 and then A, innermost first.
  EXPECT_EQ(Log.Entries(), (TTrail{{"A2", CM_EXIT}, {"A", CM_EXIT}, {"B", CM_ENTER}}));

  // Tab order runs depth first and wraps; hidden and unstopped controls are
  // passed over.
  Top->SelectNext(B, true, true);
  EXPECT_TRUE(A1->Focused());
  // Going backwards from A1, the first control, wraps round to B.
  Top->SelectNext(A1, false, true);
  EXPECT_TRUE(B->Focused());
  // With tab order 0, A2 comes first in A, so SelectFirst picks it.
  A2->SetTabOrder(0);
  Top->SelectFirst();
  EXPECT_TRUE(A2->Focused());
  A->Hide();
  EXPECT_FALSE(A1->CanFocus());
  // Once A is hidden, its children are passed over, and from B the only candidate left is B
  // itself.
  Top->SelectNext(A2, true, true);
  EXPECT_TRUE(B->Focused());
  Top->SelectNext(B, true, true);
  EXPECT_TRUE(B->Focused());
  EXPECT_THROW(A1->SetFocus(), EInvalidOperation);
}

TEST_F(Controls, ZOrderAndControlAtPosCoverWindowlessControls) {
  auto Top = MakeTop(100, 100);
  auto* Low = MakeChild<TControl>(Top.get(), "Low", Bounds(0, 0, 50, 50));
  auto* High = MakeChild<TControl>(Top.get(), "High", Bounds(25, 25, 50, 50));
  // Later children are on top, so High wins at 30,30 where the two overlap.
  EXPECT_EQ(Top->ControlAtPos(Point(30, 30), false), High);
  Low->BringToFront();
  EXPECT_EQ(Top->ControlAtPos(Point(30, 30), false), Low);
  // After BringToFront, Low is last in the child list, above High.
  EXPECT_EQ(Top->GetControl(1), Low);
  Low->SendToBack();
  EXPECT_EQ(Top->ControlAtPos(Point(30, 30), false), High);
  High->SetEnabled(false);
  // Disabled controls are skipped unless the second argument allows them.
  EXPECT_EQ(Top->ControlAtPos(Point(30, 30), false), Low);
  EXPECT_EQ(Top->ControlAtPos(Point(30, 30), true), High);

  auto* W1 = MakeChild<TTestPanel>(Top.get(), "W1", Bounds(0, 0, 10, 10));
  auto* W2 = MakeChild<TTestPanel>(Top.get(), "W2", Bounds(0, 0, 10, 10));
  Top->HandleNeeded();
  // W2 was made later and so is above W1 in native order, which means the next window after W2 is
  // W1.
  EXPECT_EQ(GetWindow(W2->GetWindowHandle(), GW_HWNDNEXT), W1->GetWindowHandle());
  W1->BringToFront();
  EXPECT_EQ(GetWindow(W1->GetWindowHandle(), GW_HWNDNEXT), W2->GetWindowHandle());
  EXPECT_EQ(Top->ControlAtPos(Point(5, 5), false, true), W1);
}

TEST_F(Controls, CursorsPopupMenusAndScaling) {
  auto Top = MakeTop(100, 100);
  auto* Spot = MakeChild<TControl>(Top.get(), "Spot", Bounds(10, 10, 20, 20));
  Spot->SetCursor(crHandPoint);
  Top->HandleNeeded();
  // The point 15,15 is inside Spot, which covers 10..30 on a top placed at 0,0.
  SetCursorPos(15, 15);
  // The top's window answers WM_SETCURSOR with the cursor of the windowless Spot under the
  // pointer.
  SendMessage(Top->GetHandle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Top->GetHandle()),
              MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, MAKEINTRESOURCE(IDC_HAND)));

  // The context-menu key asks for the menu at the control.
  auto* Menu = new TPopupMenu(nullptr);
  int Popups = 0;
  Menu->OnPopup = [&](TObject*) { ++Popups; };
  Top->SetPopupMenu(Menu);
  // -1,-1 is the keyboard form of the message, so the menu is placed at the control's client
  // origin.
  SendMessage(Top->GetHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Top->GetHandle()),
              MAKELPARAM(-1, -1));
  EXPECT_EQ(Popups, 1);
  EXPECT_EQ(Menu->GetPopupComponent(), Top.get());
  EXPECT_EQ(Menu->GetPopupPoint(), Top->ClientToScreen(Point(0, 0)));
  // The mouse form carries a screen point, which is used as it stands.
  SendMessage(Top->GetHandle(), WM_CONTEXTMENU, 0, MAKELPARAM(40, 50));
  EXPECT_EQ(Menu->GetPopupPoint(), Point(40, 50));
  // Deleting the menu clears the control's reference to it.
  delete Menu;
  EXPECT_EQ(Top->GetPopupMenu(), nullptr);

  Spot->GetFont()->SetSize(10);
  // ScaleBy(3, 2) multiplies by 3/2: 100 becomes 150, 10 becomes 15, 20 becomes 30, and the font
  // size 10 becomes 15; the scaled font no longer follows the parent.
  Top->ScaleBy(3, 2);
  EXPECT_EQ(Top->GetBoundsRect(), Bounds(0, 0, 150, 150));
  EXPECT_EQ(Spot->GetBoundsRect(), Bounds(15, 15, 30, 30));
  EXPECT_EQ(Spot->GetFont()->GetSize(), 15);
  EXPECT_FALSE(Spot->GetParentFont());
}

// A windowless control painting with a palette of its own.
class TPaletteProbe : public TControl {
  PLAT_DECLARE_CLASS(TPaletteProbe, TControl)
  explicit TPaletteProbe(TComponent* AOwner) : TControl(AOwner) {
    // Each probe has a two-entry palette of its own, freed in the destructor.
    PALETTEENTRY Entries[2] = {{10, 20, 30, 0}, {200, 100, 50, 0}};
    FPalette = CreatePaletteFrom(Entries, 2);
  }
  ~TPaletteProbe() override { DeleteObject(FPalette); }
  HPALETTE GetPalette() override { return FPalette; }
  // The Foreground argument is logged before inherited runs, so the test sees which probes realise
  // in the foreground.
  bool PaletteChanged(bool Foreground) override {
    Calls.push_back(Foreground);
    return inherited::PaletteChanged(Foreground);
  }
  std::vector<bool> Calls;

 private:
  HPALETTE FPalette;
};
PLAT_IMPLEMENT_CLASS(TPaletteProbe, TControl, nullptr)

TEST_F(Controls, PalettesAreRealisedOnActivationOfAPaletteDisplay) {
  for (int Depth : {32, 8}) {
    SCOPED_TRACE(Depth);
    // At 32 bits no palette calls are expected; at 8 bits activation realises the palettes.
    headless::SetScreenFormat(Depth, 96);
    auto Top = MakeTop(100, 100);
    auto* First = MakeChild<TPaletteProbe>(Top.get(), "First", Bounds(0, 0, 10, 10));
    auto* Second = MakeChild<TPaletteProbe>(Top.get(), "Second", Bounds(20, 0, 10, 10));
    auto Other = MakeTop(50, 50, "Other");
    auto* Third = MakeChild<TPaletteProbe>(Other.get(), "Third", Bounds(0, 0, 10, 10));
    Other->HandleNeeded();
    Top->HandleNeeded();
    // Other is activated first and the logs are cleared, so only the calls caused by activating
    // Top are counted.
    SetActiveWindow(Other->GetHandle());
    Pump();
    for (TPaletteProbe* P : {First, Second, Third}) P->Calls.clear();
    SetActiveWindow(Top->GetHandle());
    Pump();
    if (Depth == 32) {
      EXPECT_TRUE(First->Calls.empty());
      EXPECT_TRUE(Third->Calls.empty());
    } else {
      // The topmost control realises in the foreground, the rest behind it,
      // and the other window hears of the change.
      EXPECT_EQ(Second->Calls, std::vector<bool>{true});
      EXPECT_EQ(First->Calls, std::vector<bool>{false});
      EXPECT_EQ(Third->Calls, std::vector<bool>{false});
    }
  }
  // The screen format is put back so later tests run at the default.
  headless::ResetScreen();
}

TEST_F(Controls, ExceptionsInHandlersStopAtTheWindowProcedure) {
  auto Top = MakeTop(100, 100);
  Top->HandleNeeded();
  std::vector<std::string> Caught;
  // The hook rethrows the current exception to read its message.
  ApplicationHandleException = [&](TObject* Sender) {
    try {
      throw;
    } catch (Exception& E) {
      Caught.push_back(E.Message);
    }
  };
  Top->OnResize = [](TObject*) { throw EInvalidOperation("boom"); };
  // The resize fires OnResize, and its exception goes to the hook instead of leaving the window
  // procedure, so the new width still stands.
  SetWindowPos(Top->GetHandle(), nullptr, 0, 0, 60, 60, SWP_NOMOVE | SWP_NOZORDER);
  // The hook is cleared before the checks so that no later call reaches a lambda holding a
  // reference to Caught.
  ApplicationHandleException = nullptr;
  EXPECT_EQ(Caught, (std::vector<std::string>{"boom"}));
  EXPECT_EQ(Top->GetWidth(), 60);
}

// --- Threads --------------------------------------------------------------------------------------------

class ThreadsControls : public Controls {};

TEST_F(ThreadsControls, InvalidateFromAWorkerPaintsOnTheOwningThread) {
  auto Top = MakeTop(100, 100, "Top");
  auto* Spot = MakeChild<TControl>(Top.get(), "Spot", Bounds(10, 10, 20, 20));
  auto* Box = MakeChild<TTestPanel>(Top.get(), "Box", Bounds(50, 50, 20, 20));
  Top->HandleNeeded();
  Pump();
  TMessageLog Log;
  Log.Watch(Top.get(), {WM_PAINT});
  Log.Watch(Box, {WM_PAINT});
  // Spot has no window, so its invalidation marks its rectangle in Top's window, while Box marks
  // its own.
  std::thread Worker([&] {
    for (int i = 0; i < 50; ++i) {
      Spot->Invalidate();
      Box->Invalidate();
    }
  });
  Worker.join();
  RECT R;
  // After join but before any pumping the update regions are already set, and Top's covers only
  // Spot's rectangle.
  EXPECT_TRUE(GetUpdateRect(Top->GetWindowHandle(), &R, FALSE));
  EXPECT_EQ(R, Bounds(10, 10, 20, 20));
  EXPECT_TRUE(GetUpdateRect(Box->GetWindowHandle(), &R, FALSE));
  // Pumping on the test thread paints each window once, with all fifty invalidations merged into
  // that one paint.
  Pump();
  EXPECT_EQ(Log.Count("Top", WM_PAINT), 1u);
  EXPECT_EQ(Log.Count("Box", WM_PAINT), 1u);
}

}  // namespace
