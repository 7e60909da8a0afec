/*
 * Tests docking: a panel subclass writes what reaches it as a dock site into a vector owned by the
 * fixture, and the fixture's OnDockDrop and OnUnDock handlers append to that same vector, so each
 * test checks the order of events. The fixture builds a 420x300 host form with a 300x90 dock site
 * at its client origin. AddClient makes panels below the site that drag as dock drags. Tests cover
 * manual docking and floating, dock manager layout and painting, dragging by a grabber, forwarded
 * notifications, and, in a derived fixture, dragging a form by its caption with injected mouse
 * input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/docking.h"
#include "platform/gdi/gdi.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/tests/forms_test_support.h"
#include "platform/user/input.h"
#include "testing/ui/ui_test_kit.h"

using namespace plat;
using namespace plat::testing;

namespace {

// A panel dock site that writes down what reaches it.
class TLogSite : public TPanel {
 public:
  // Log is not owned; it must outlive the site, and the fixture passes its own FEvents.
  explicit TLogSite(TComponent* AOwner, std::vector<std::string>* Log)
      : TPanel(AOwner), FLog(Log) {}

  // Where the dock manager places clients: inside the bevel.
  TRect Inner() {
    TRect R = GetClientRect();
    // AdjustClientRect takes off the bevel, so a 300x90 site gives (1,1,299,89), as the dock
    // manager test asserts.
    AdjustClientRect(R);
    return R;
  }

  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_DOCKNOTIFICATION) {
      // LParam of a dock notification is read as a pointer to the client's own message, and that
      // message's Msg picks the tag.
      const UINT Inner = reinterpret_cast<TMessage*>(Message.LParam)->Msg;
      FLog->push_back(Inner == WM_SETTEXT ? "notify:text" : Inner == CM_VISIBLECHANGED
                                                                ? "notify:visible"
                                                                : "notify:other");
    }
    // Logging happens first and the base still handles every message, so observing changes no
    // docking behaviour.
    TPanel::Dispatch(Message);
  }

 protected:
  void DoAddDockClient(TControl* Client, const TRect& ARect) override {
    // Logged before the base runs; the tests expect "add:" ahead of the "drop:" that OnDockDrop
    // writes.
    FLog->push_back("add:" + Client->GetName());
    TPanel::DoAddDockClient(Client, ARect);
  }
  void DoRemoveDockClient(TControl* Client) override {
    // Logged before the base removes the client; "remove:" follows the "undock:" entry in every
    // successful undock.
    FLog->push_back("remove:" + Client->GetName());
    TPanel::DoRemoveDockClient(Client);
  }

 private:
  // Borrowed pointer to the fixture's event list.
  std::vector<std::string>* FLog;
};

class DockingTest : public FormsUnitTest {
 protected:
  void SetUp() override {
    FormsUnitTest::SetUp();
    // Host and site are both owned by Application-created objects; deleting the host in TearDown
    // takes the site and every AddClient panel with it.
    FHost = new TForm(Application);
    FHost->SetBounds(40, 40, 420, 300);
    FSite = new TLogSite(FHost, &FEvents);
    FSite->SetName("Site");
    FSite->SetParent(FHost);
    FSite->SetBounds(0, 0, 300, 90);
    // Docking is enabled before any handler is attached.
    FSite->SetDockSite(true);
    FSite->OnDockDrop = [this](TObject*, TDragDockObject* Source, Integer, Integer) {
      FEvents.push_back("drop:" + Source->GetControl()->GetName());
    };
    FSite->OnUnDock = [this](TObject*, TControl* Client, TWinControl* NewTarget, bool& Allow) {
      // NewTarget is null when the client is floated, giving ">none"; Allow is taken from
      // FAllowUndock so a test can veto the undock.
      FEvents.push_back("undock:" + Client->GetName() + (NewTarget == nullptr ? ">none" : ">site"));
      Allow = FAllowUndock;
    };
    FHost->Show();
    // Lets the host be shown and laid out before any test docks.
    TUITest::RunUntilIdle();
  }
  void TearDown() override {
    TUITest::ReleaseAll();
    delete FHost;
    FormsUnitTest::TearDown();
  }
  TPanel* AddClient(const std::string& Name, Integer W, Integer H) {
    // Each client is owned by the host and starts at (20,150), below the 90-pixel site, so it
    // begins outside it; dkDock makes its drags dock drags.
    auto* Client = new TPanel(FHost);
    Client->SetName(Name);
    Client->SetParent(FHost);
    Client->SetBounds(20, 150, W, H);
    Client->SetDragKind(dkDock);
    return Client;
  }

  TForm* FHost = nullptr;
  TLogSite* FSite = nullptr;
  std::vector<std::string> FEvents;
  // Read on each undock through OnUnDock.
  bool FAllowUndock = true;
};

TEST_F(DockingTest, DockUndockAndDockAgainFreesTheFloatingHost) {
  TPanel* Client = AddClient("Client", 120, 50);
  // Manual docking reparents the client into the site and records the site as its host.
  EXPECT_TRUE(Client->ManualDock(FSite));
  EXPECT_EQ(Client->GetHostDockSite(), FSite);
  EXPECT_EQ(Client->GetParent(), FSite);
  EXPECT_FALSE(Client->GetFloating());
  // Without a dock manager the client keeps its size at the site's corner.
  EXPECT_EQ(Client->GetBoundsRect(), Bounds(0, 0, 120, 50));
  ASSERT_EQ(FSite->GetDockClientCount(), 1);
  EXPECT_EQ(FSite->GetDockClient(0), Client);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"add:Client", "drop:Client"}));

  // A site that refuses to let go keeps its client.
  FEvents.clear();
  FAllowUndock = false;
  // With the veto, ManualDock(nullptr) returns false and only the OnUnDock entry is logged, with
  // no "remove:".
  EXPECT_FALSE(Client->ManualDock(nullptr));
  EXPECT_EQ(Client->GetHostDockSite(), FSite);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"undock:Client>none"}));

  FEvents.clear();
  FAllowUndock = true;
  // Taken before undocking; the floating host's left must equal this x, so the client stays where
  // it was on screen.
  const TPoint Screen = Client->ClientToScreen(Point(0, 0));
  EXPECT_TRUE(Client->ManualDock(nullptr));
  EXPECT_EQ(FEvents, (std::vector<std::string>{"undock:Client>none", "remove:Client"}));
  EXPECT_EQ(Client->GetHostDockSite(), nullptr);
  EXPECT_EQ(FSite->GetDockClientCount(), 0);
  EXPECT_TRUE(Client->GetFloating());
  TCustomForm* Floater = Client->GetFloatingHost();
  ASSERT_NE(Floater, nullptr);
  EXPECT_EQ(Client->GetParent(), Floater);
  // The client is floated in a visible tool window whose client area matches its 120x50 size, with
  // the client at the window's origin.
  EXPECT_EQ(Floater->GetBorderStyle(), bsToolWindow);
  EXPECT_TRUE(Floater->GetVisible());
  EXPECT_EQ(Floater->GetClientWidth(), 120);
  EXPECT_EQ(Floater->GetClientHeight(), 50);
  EXPECT_EQ(Floater->GetLeft(), Screen.X);
  EXPECT_EQ(Client->GetBoundsRect(), Bounds(0, 0, 120, 50));
  // Lets the floating window settle before it is docked again.
  TUITest::RunUntilIdle();

  bool Freed = false;
  // Hooked only to see whether redocking destroys the floating host.
  Floater->OnDestroy = [&Freed](TObject*) { Freed = true; };
  FEvents.clear();
  EXPECT_TRUE(Client->ManualDock(FSite));
  // The floating host is already destroyed when ManualDock returns.
  EXPECT_TRUE(Freed);
  EXPECT_EQ(Client->GetFloatingHost(), nullptr);
  EXPECT_EQ(Client->GetParent(), FSite);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"add:Client", "drop:Client"}));

  // A client going away leaves its site's list.
  delete Client;
  EXPECT_EQ(FSite->GetDockClientCount(), 0);
}

TEST_F(DockingTest, DockManagerPlacesClientsSideBySide) {
  struct TCase {
    TAlign SiteAlign;
    TAlign Side;
    bool SecondFirst;  // the second client takes the first zone
  };
  const TCase Cases[] = {
      {alTop, alRight, false},   // a row: docked after the first
      {alTop, alLeft, true},     // docked on the first's left, it goes before
      {alLeft, alBottom, false}, // a left-aligned site stacks a column
      {alLeft, alTop, true},
  };
  // Every zone gives its first G pixels to a grabber.
  const Integer G = TDockTree::kGrabberSize;
  for (const TCase& C : Cases) {
    // Tags each case by number, e.g. alTop with alRight gives SiteAlign*10+Side.
    SCOPED_TRACE(int(C.SiteAlign) * 10 + int(C.Side));
    const bool Column = C.SiteAlign == alLeft;
    FSite->SetAlign(C.SiteAlign);
    // The site is 90 pixels thick across its alignment: its width in a column, its height in a
    // row.
    if (Column) FSite->SetWidth(90); else FSite->SetHeight(90);
    // The dock manager must exist before the clients dock for them to be laid out in zones.
    FSite->SetUseDockManager(true);
    ASSERT_NE(FSite->GetDockManager(), nullptr);
    const TRect R = FSite->Inner();
    ASSERT_EQ(R, Rect(1, 1, FSite->GetWidth() - 1, FSite->GetHeight() - 1));
    // For a row whose inner width is W, the two zones are 0..W/2 and W/2..W, each starting G
    // pixels in.
    const Integer Half = (Column ? R.Height() : R.Width()) / 2;
    // A zone less its grabber: on the left in a row, on top in a column.
    auto Zone = [&](Integer From, Integer To) {
      return Column ? Rect(R.Left, R.Top + From + G, R.Right, R.Top + To)
                    : Rect(R.Left + From + G, R.Top, R.Left + To, R.Bottom);
    };
    const Integer End = Column ? R.Height() : R.Width();
    TPanel* A = AddClient("A", 50, 30);
    TPanel* B = AddClient("B", 50, 30);
    ASSERT_TRUE(A->ManualDock(FSite));
    // A single client fills the whole inner length less its grabber, not its own 50x30.
    EXPECT_EQ(A->GetBoundsRect(), Zone(0, End));
    // Docking beside A: alRight or alBottom put B after A, alLeft or alTop before it.
    ASSERT_TRUE(B->ManualDock(FSite, A, C.Side));
    EXPECT_EQ(A->GetBoundsRect(), C.SecondFirst ? Zone(Half, End) : Zone(0, Half));
    EXPECT_EQ(B->GetBoundsRect(), C.SecondFirst ? Zone(0, Half) : Zone(Half, End));
    // Hidden, a client gives its zone back; its visibility reaches the site.
    FEvents.clear();
    // Hiding leaves B docked (no "remove:") but gives its zone to A, and the site only hears a
    // visibility notification.
    B->Hide();
    EXPECT_EQ(A->GetBoundsRect(), Zone(0, End));
    EXPECT_EQ(FEvents, (std::vector<std::string>{"notify:visible"}));
    delete A;
    delete B;
    EXPECT_EQ(FSite->GetDockClientCount(), 0);
    // Puts the site back as SetUp left it, so the next case starts from the same state.
    FSite->SetUseDockManager(false);
    FSite->SetAlign(alNone);
    FSite->SetBounds(0, 0, 300, 90);
  }
}

TEST_F(DockingTest, SitePaintsGrabbersAndPaintsTheSameDoubleBuffered) {
  FSite->SetUseDockManager(true);
  TPanel* Client = AddClient("Client", 50, 30);
  ASSERT_TRUE(Client->ManualDock(FSite));
  // Packs a COLORREF as 0xRRGGBB, the form the screenshot pixels are compared in.
  auto Rgb = [](COLORREF C) {
    return (uint32_t(GetRValue(C)) << 16) | (uint32_t(GetGValue(C)) << 8) | GetBValue(C);
  };
  std::vector<headless::TScreenshot> Shots;
  for (bool Buffered : {false, true}) {
    FSite->SetDoubleBuffered(Buffered);
    // Invalidate and RunUntilIdle force a fresh paint in the current mode before the capture.
    FSite->Invalidate();
    TUITest::RunUntilIdle();
    headless::TScreenshot Shot;
    ASSERT_TRUE(headless::CaptureWindow(FSite->GetHandle(), Shot));
    // The grabber's first bar, inside the bevel: a light line with a dark
    // one beside it.
    EXPECT_EQ(Shot.At(4, 45), Rgb(GetSysColor(COLOR_BTNHIGHLIGHT))) << Buffered;
    EXPECT_EQ(Shot.At(5, 45), Rgb(GetSysColor(COLOR_BTNSHADOW))) << Buffered;
    EXPECT_EQ(Shot.At(8, 45), Rgb(GetSysColor(COLOR_BTNHIGHLIGHT))) << Buffered;
    EXPECT_EQ(Shot.At(9, 45), Rgb(GetSysColor(COLOR_BTNSHADOW))) << Buffered;
    Shots.push_back(Shot);
  }
  // Beyond the sampled bars, both modes must give identical images.
  EXPECT_EQ(Shots[0].Pixels, Shots[1].Pixels);
}

TEST_F(DockingTest, DraggedByItsGrabberAClientLeavesForNowhereAndFloats) {
  FSite->SetUseDockManager(true);
  TPanel* Client = AddClient("Client", 50, 30);
  ASSERT_TRUE(Client->ManualDock(FSite));
  std::vector<std::string> Ends;
  Client->OnEndDock = [&](TObject*, TObject* Target, Integer, Integer) {
    // Logs "none" when the drag ends over no target.
    Ends.push_back(Target == nullptr ? "none" : "site");
  };
  FEvents.clear();
  // (4,40) falls within the grabber at the start of the site's single zone.
  const TPoint Grabber = FSite->ClientToScreen(Point(4, 40));
  const TPoint To = FHost->ClientToScreen(Point(200, 200));
  headless::InjectMouseMove(Grabber.X, Grabber.Y);
  // Press, then move in four steps, running the loop after each so the drag starts and tracks its
  // target.
  headless::InjectButton(0, true);
  TUITest::RunUntilIdle();
  for (int Step = 1; Step <= 4; ++Step) {
    // Step k moves k/4 of the way with integer division, so step 4 lands exactly on To.
    headless::InjectMouseMove(Grabber.X + (To.X - Grabber.X) * Step / 4,
                              Grabber.Y + (To.Y - Grabber.Y) * Step / 4);
    TUITest::RunUntilIdle();
  }
  // The drag must still be live just before release.
  EXPECT_TRUE(Client->Dragging());
  headless::InjectButton(0, false);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Ends, std::vector<std::string>{"none"});
  EXPECT_EQ(FEvents, (std::vector<std::string>{"undock:Client>none", "remove:Client"}));
  // Floating the only client leaves the dock manager with no zones.
  EXPECT_EQ(FSite->GetDockManager()->GetZoneCount(), 0);
  ASSERT_NE(Client->GetFloatingHost(), nullptr);
  // The floating host stands where the frame was dropped: moved with the mouse.
  const TRect Inner = FSite->Inner();
  // Was is the client's old screen position, one grabber width right of the inner left; the
  // floating host is expected there moved by the mouse's travel.
  const TPoint Was = FSite->ClientToScreen(Point(Inner.Left + TDockTree::kGrabberSize, Inner.Top));
  EXPECT_EQ(Client->GetFloatingHost()->GetLeft(), Was.X + To.X - Grabber.X);
  EXPECT_EQ(Client->GetFloatingHost()->GetTop(), Was.Y + To.Y - Grabber.Y);
}

TEST_F(DockingTest, CaptionAndVisibilityOfDockedClientsReachTheSite) {
  TPanel* Client = AddClient("Client", 80, 40);
  Client->SetCaption("one");
  ASSERT_TRUE(Client->ManualDock(FSite));
  FEvents.clear();
  Client->SetCaption("two");
  Client->Hide();
  Client->Show();
  // A caption change arrives as one text notification, and each of Hide and Show as a visibility
  // notification.
  EXPECT_EQ(FEvents, (std::vector<std::string>{"notify:text", "notify:visible", "notify:visible"}));
  // Floating, it has no site to tell.
  ASSERT_TRUE(Client->ManualDock(nullptr));
  FEvents.clear();
  Client->SetCaption("three");
  EXPECT_TRUE(FEvents.empty());
}

// A dockable form dragged by its caption with the mouse.
class CaptionDragTest : public DockingTest {
 protected:
  // A separate 150x100 form at (520,320) that drags as a dock drag; it starts floating, away from
  // the host.
  void SetUp() override {
    DockingTest::SetUp();
    FTool = new TForm(Application);
    FTool->SetName("Tool");
    FTool->SetBounds(520, 320, 150, 100);
    FTool->SetDragKind(dkDock);
    FTool->Show();
    TUITest::RunUntilIdle();
  }
  void TearDown() override {
    // Deleted before the base TearDown deletes the host, since the tool may by then be docked in
    // the host's site.
    delete FTool;
    DockingTest::TearDown();
  }
  static headless::TScreenshot Capture() {
    headless::TScreenshot Shot;
    EXPECT_TRUE(headless::CaptureScreen(Shot));
    return Shot;
  }
  // Presses on the caption and moves in steps to the screen point To.
  void PressAndMove(const TPoint& To) {
    // A negative y in client coordinates lies above the client area, on the form's caption.
    const TPoint Caption = FTool->ClientToScreen(Point(30, -6));
    headless::InjectMouseMove(Caption.X, Caption.Y);
    headless::InjectButton(0, true);
    TUITest::RunUntilIdle();
    // Same four-step interpolation as the grabber drag, with a loop run after each step.
    for (int Step = 1; Step <= 4; ++Step) {
      headless::InjectMouseMove(Caption.X + (To.X - Caption.X) * Step / 4,
                                Caption.Y + (To.Y - Caption.Y) * Step / 4);
      TUITest::RunUntilIdle();
    }
  }

  TForm* FTool = nullptr;
};

TEST_F(CaptionDragTest, DraggedOntoASiteTheFormDocksAndTheFrameGoes) {
  std::vector<TRect> Offered;
  FSite->OnDockOver = [&](TObject*, TDragDockObject* Source, Integer, Integer, TDragState State,
                         bool& Accept) {
    // DockRect is kept for every state but leaving; Accept arrives already true.
    if (State != dsDragLeave) Offered.push_back(Source->DockRect);
    EXPECT_TRUE(Accept);
  };
  std::vector<std::string> Events;
  FTool->OnStartDock = [&](TObject*, TDragDockObject*&) { Events.push_back("start"); };
  FTool->OnEndDock = [&](TObject*, TObject* Target, Integer, Integer) {
    Events.push_back(Target == FSite ? "end:site" : "end:none");
  };
  const headless::TScreenshot Before = Capture();
  PressAndMove(FSite->ClientToScreen(Point(150, 45)));
  EXPECT_EQ(Events, std::vector<std::string>{"start"});
  ASSERT_FALSE(Offered.empty());
  // Without a dock manager the site offers its corner at the form's size.
  const TPoint Corner = FSite->ClientToScreen(Point(0, 0));
  EXPECT_EQ(Offered.back(), Bounds(Corner.X, Corner.Y, 150, 100));
  // The drag frame is drawn on the screen itself, so the capture differs from before.
  EXPECT_NE(Capture().Pixels, Before.Pixels) << "the frame shows while dragging";

  headless::InjectButton(0, false);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Events, (std::vector<std::string>{"start", "end:site"}));
  EXPECT_EQ(FTool->GetHostDockSite(), FSite);
  EXPECT_EQ(FTool->GetParent(), FSite);
  // Docked without a dock manager, the form keeps its 150x100 size at the site's corner.
  EXPECT_EQ(FTool->GetBoundsRect(), Bounds(0, 0, 150, 100));
  ASSERT_TRUE(FTool->HandleAllocated());
  // The form's window has become a child window.
  EXPECT_TRUE(GetWindowLong(FTool->GetHandle(), GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"add:Tool", "drop:Tool"}));
}

TEST_F(CaptionDragTest, CancelledDragLeavesTheScreenAsItWas) {
  const headless::TScreenshot Before = Capture();
  PressAndMove(FSite->ClientToScreen(Point(150, 45)));
  EXPECT_NE(Capture().Pixels, Before.Pixels);
  // Pressing button 1 while button 0 is still held cancels the drag before the release.
  headless::InjectButton(1, true);
  TUITest::RunUntilIdle();
  headless::InjectButton(1, false);
  headless::InjectButton(0, false);
  TUITest::RunUntilIdle();
  EXPECT_EQ(FTool->GetHostDockSite(), nullptr);
  EXPECT_EQ(FTool->GetParent(), nullptr);
  const headless::TScreenshot After = Capture();
  ASSERT_EQ(After.Pixels.size(), Before.Pixels.size());
  size_t Differ = 0;
  TPoint FirstDiff{-1, -1};
  for (int y = 0; y < After.Height; ++y)
    for (int x = 0; x < After.Width; ++x)
      if (After.At(x, y) != Before.At(x, y) && Differ++ == 0) FirstDiff = Point(x, y);
  EXPECT_EQ(Differ, 0U) << "the frame is gone; first change at " << FirstDiff.X << ","
                        << FirstDiff.Y;
}

TEST_F(CaptionDragTest, SiteAnsweringCanDockFalseIsPassedOver) {
  bool Asked = false;
  FSite->OnGetSiteInfo = [&](TObject*, TControl* Client, TRect&, TPoint, bool& CanDock) {
    Asked = Client == FTool;
    // Refusing in OnGetSiteInfo takes the site out of the drag: OnDockOver is never called.
    CanDock = false;
  };
  bool OverAsked = false;
  FSite->OnDockOver = [&](TObject*, TDragDockObject*, Integer, Integer, TDragState, bool&) {
    OverAsked = true;
  };
  const TPoint To = FSite->ClientToScreen(Point(150, 45));
  const TPoint Caption = FTool->ClientToScreen(Point(30, -6));
  const TRect Was = FTool->GetBoundsRect();
  PressAndMove(To);
  headless::InjectButton(0, false);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(Asked);
  EXPECT_FALSE(OverAsked);
  EXPECT_EQ(FTool->GetHostDockSite(), nullptr);
  EXPECT_EQ(FTool->GetParent(), nullptr);
  // Dropped where no site takes it, the form floats there: it moved.
  EXPECT_EQ(FTool->GetBoundsRect(), Bounds(Was.Left + To.X - Caption.X, Was.Top + To.Y - Caption.Y,
                                          Was.Width(), Was.Height()));
}

}  // namespace
