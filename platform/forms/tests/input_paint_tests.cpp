/*
 * Tests that form controls paint, take mouse and key input, reflect child notifications and drag
 * the way the application expects. Each test builds a small control tree with MakeTop and Add,
 * creates the handles, injects headless input and then calls Pump or PumpWithKeys. Results are
 * checked against captured pixels or against the records kept by the helper controls. TBox records
 * its paints and mouse calls, TSurface records keys, default-handled characters and reflected
 * messages, and TDialogTop records the dialog keys offered to it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/control_canvas.h"
#include "platform/forms/controls.h"
#include "platform/forms/menus.h"
#include "platform/forms/tests/forms_test_support.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"

using namespace plat;
using plat::testing::FormsTest;
using plat::testing::Rgb;
using plat::testing::TMessageLog;

namespace {

// A container painting nothing but its background.
class TPaintPanel : public TWinControl {
  PLAT_DECLARE_CLASS(TPaintPanel, TWinControl)
  explicit TPaintPanel(TComponent* AOwner) : TWinControl(AOwner) {
    // Marks the panel as able to hold the test controls that are parented to it.
    FControlStyle.Include(csAcceptsControls);
    // A white background is what the probes expect wherever no child covers the panel, such as
    // (5,5) in the z-order test.
    SetColor(clWhite);
  }
};
PLAT_IMPLEMENT_CLASS(TPaintPanel, TWinControl, nullptr)

// Records what the mouse does to it, in client coordinates.
struct TMouseRecord {
  // Holds "move", "down", "rdown" or "up", as TBox writes them.
  std::string What;
  TShiftState Shift;
  // Client coordinates of the box. A move to screen (25,30) over a box at (20,20) is stored as
  // (5,10).
  TPoint Pos;
};

// A windowless control filling itself with its colour, recording its mouse.
class TBox : public TGraphicControl {
  PLAT_DECLARE_CLASS(TBox, TGraphicControl)
  using TGraphicControl::TGraphicControl;
  // Paints counts each call, so a hidden box can be shown never to paint.
  void Paint() override {
    ++Paints;
    GetCanvas()->GetBrush()->SetColor(GetColor());
    GetCanvas()->FillRect(Rect(0, 0, GetWidth(), GetHeight()));
  }
  // The base handling runs before the record is kept. The right button is recorded as "rdown" and
  // every other button as "down".
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    inherited::MouseDown(Button, Shift, X, Y);
    Mouse.push_back({Button == mbRight ? "rdown" : "down", Shift, Point(X, Y)});
  }
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override {
    inherited::MouseMove(Shift, X, Y);
    Mouse.push_back({"move", Shift, Point(X, Y)});
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    inherited::MouseUp(Button, Shift, X, Y);
    Mouse.push_back({"up", Shift, Point(X, Y)});
  }
  int Paints = 0;
  std::vector<TMouseRecord> Mouse;
};
PLAT_IMPLEMENT_CLASS(TBox, TGraphicControl, nullptr)

// A windowed control drawing with its canvas, in and outside paints.
class TSurface : public TCustomControl {
  PLAT_DECLARE_CLASS(TSurface, TCustomControl)
  using TCustomControl::TCustomControl;
  // Paint fills only a 4x4 blue square at the top left, so the rest of the control shows its erase
  // colour. The PaintTo test relies on this split.
  void Paint() override {
    GetCanvas()->GetBrush()->SetColor(clBlue);
    GetCanvas()->FillRect(Rect(0, 0, 4, 4));
  }
  // The key is recorded on entry, so a key zeroed earlier by key preview never appears here.
  void KeyDown(Word& Key, TShiftState Shift) override {
    Keys.push_back(Key);
    inherited::KeyDown(Key, Shift);
  }
  // Only characters that reach default handling are logged, so characters consumed by OnKeyPress
  // are absent.
  void DefaultHandler(TMessage& Message) override {
    if (Message.Msg == WM_CHAR) DefaultChars.push_back(char(Message.WParam));
    inherited::DefaultHandler(Message);
  }
  void Dispatch(TMessage& Message) override {
    // Messages numbered from CN_BASE upward are the notifications reflected from the parent.
    if (Message.Msg >= CN_BASE) Reflected.push_back(Message);
    // When WantsSpecialKeys is set, the control claims every special key with Result 1 and skips
    // the base dispatch. Otherwise the base class gives the answer.
    if (Message.Msg == CM_WANTSPECIALKEY && WantsSpecialKeys) {
      Message.Result = 1;
      return;
    }
    inherited::Dispatch(Message);
  }
  std::vector<Word> Keys;
  std::vector<char> DefaultChars;
  std::vector<TMessage> Reflected;
  bool WantsSpecialKeys = false;
};
PLAT_IMPLEMENT_CLASS(TSurface, TCustomControl, nullptr)

// A top-level control that may take the dialog keys of its controls.
class TDialogTop : public TPaintPanel {
  PLAT_DECLARE_CLASS(TDialogTop, TPaintPanel)
  using TPaintPanel::TPaintPanel;
  void Dispatch(TMessage& Message) override {
    // Every dialog key offered is recorded. The answer is 1 (taken) only when TakesDialogKeys is
    // set, otherwise 0, and the base class never sees the message.
    if (Message.Msg == CM_DIALOGKEY) {
      DialogKeys.push_back(Word(Message.WParam));
      Message.Result = TakesDialogKeys ? 1 : 0;
      return;
    }
    inherited::Dispatch(Message);
  }
  // When Preview is set, this top-level control sees keys before the focused control.
  bool PreviewKeys() override { return Preview; }
  std::vector<Word> DialogKeys;
  bool TakesDialogKeys = false;
  bool Preview = false;
};
PLAT_IMPLEMENT_CLASS(TDialogTop, TPaintPanel, nullptr)

template <class T>
T* Add(TWinControl* Parent, const char* Name, TRect Bounds, TColor Color = clNone) {
  // The control is created without an owner and named, then given its bounds and colour. The
  // colour is set only when one other than clNone is given. Parenting comes last, and the raw
  // pointer is returned.
  T* C = new T(nullptr);
  C->SetName(Name);
  C->SetBoundsRect(Bounds);
  if (Color != clNone) C->SetColor(Color);
  C->SetParent(Parent);
  return C;
}

template <class T = TPaintPanel>
std::unique_ptr<T> MakeTop(Integer Width, Integer Height) {
  // The top-level control is created at the origin without a parent and without a handle. Tests
  // call HandleNeeded before injecting input.
  auto Top = std::make_unique<T>(nullptr);
  Top->SetName("Top");
  Top->SetBounds(0, 0, Width, Height);
  return Top;
}

uint32_t PixelAt(TWinControl* Top, int x, int y) {
  // A fresh capture is taken on each call, so every probe reads the window as it is at that
  // moment.
  headless::TScreenshot Shot;
  EXPECT_TRUE(headless::CaptureWindow(Top->GetHandle(), Shot));
  return Shot.At(x, y);
}

// The message loop as the application runs it: keys are offered to the
// controls first.
void PumpWithKeys() {
  MSG m;
  // Messages for which IsKeyMsg returns true are dropped as already handled. The rest are
  // translated, which turns key downs into characters, and dispatched until the queue is empty.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (IsKeyMsg(m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

using InputPaint = FormsTest;

// --- Painting ------------------------------------------------------------------------

TEST_F(InputPaint, WindowlessControlsPaintInZOrderInsideTheParentsPaint) {
  // Low covers 10..50 by 10..50 and High covers 30..70 by 20..50. At (35,25) and (49,49) both
  // overlap, and the later High wins with lime. (60,45) is High alone, and (85,5) lies under the
  // hidden box, which stays white.
  auto Top = MakeTop(100, 60);
  auto* Low = Add<TBox>(Top.get(), "Low", Bounds(10, 10, 40, 40), clRed);
  auto* High = Add<TBox>(Top.get(), "High", Bounds(30, 20, 40, 30), clLime);
  auto* Hidden = Add<TBox>(Top.get(), "Hidden", Bounds(80, 0, 10, 10), clBlue);
  Hidden->Hide();
  Top->HandleNeeded();
  Pump();
  struct TProbe {
    int x, y;
    TColor Expected;
  };
  const TProbe Before[] = {{5, 5, clWhite},  {15, 15, clRed},  {35, 25, clLime},
                           {49, 49, clLime}, {60, 45, clLime}, {85, 5, clWhite}};
  for (const TProbe& P : Before) EXPECT_EQ(PixelAt(Top.get(), P.x, P.y), Rgb(P.Expected)) << P.x << "," << P.y;
  EXPECT_EQ(Hidden->Paints, 0);

  // After Low is raised, the overlap at (35,25) turns red while High's own area at (60,45) stays
  // lime.
  Low->BringToFront();
  Pump();
  EXPECT_EQ(PixelAt(Top.get(), 35, 25), Rgb(clRed));
  EXPECT_EQ(PixelAt(Top.get(), 60, 45), Rgb(clLime));
  // A colour change repaints only through the parent's paint.
  High->SetColor(clYellow);
  Pump();
  EXPECT_EQ(PixelAt(Top.get(), 60, 45), Rgb(clYellow));
}

TEST_F(InputPaint, PaintToPaintsAWholeControlIntoAMemoryDC) {
  // No handle is created before PaintTo, so the painting goes straight to the memory DC.
  auto Top = MakeTop(60, 40);
  Add<TBox>(Top.get(), "Box", Bounds(5, 5, 10, 10), clRed);
  auto* Surface = Add<TSurface>(Top.get(), "Surface", Bounds(30, 10, 20, 20));
  Surface->SetColor(clYellow);
  // The screen DC serves only to make the memory DC and bitmap compatible, and it is released at
  // once.
  HDC Screen = GetDC(nullptr);
  HDC Memory = CreateCompatibleDC(Screen);
  HBITMAP Bits = CreateCompatibleBitmap(Screen, 80, 60);
  ReleaseDC(nullptr, Screen);
  // The previous bitmap is kept so it can be selected back before Bits is deleted.
  HGDIOBJ Old = SelectObject(Memory, Bits);
  // With an offset of 10,10 the box lands at 15..25, so (16,16) is red. The surface lands at
  // 40..60 by 20..40. Its 4x4 paint makes (41,21) blue and its erase makes (45,25) yellow. (5,5)
  // lies outside Top's area and is expected black.
  Top->PaintTo(Memory, 10, 10);
  struct TProbe {
    int x, y;
    TColor Expected;
  };
  // Background, the windowless box, the custom control's erase and paint.
  const TProbe Probes[] = {{12, 12, clWhite}, {16, 16, clRed},   {41, 21, clBlue},
                           {45, 25, clYellow}, {5, 5, clBlack}};
  for (const TProbe& P : Probes)
    EXPECT_EQ(GetPixel(Memory, P.x, P.y), COLORREF(ColorToRGB(P.Expected))) << P.x << "," << P.y;
  SelectObject(Memory, Old);
  DeleteObject(Bits);
  DeleteDC(Memory);
}

TEST_F(InputPaint, ControlCanvasesDrawOutsideThePaintCycle) {
  auto Top = MakeTop(60, 40);
  auto* Surface = Add<TSurface>(Top.get(), "Surface", Bounds(10, 10, 20, 20), clWhite);
  auto* Box = Add<TBox>(Top.get(), "Box", Bounds(40, 5, 10, 10), clWhite);
  Top->HandleNeeded();
  // Pumping first lets the initial paints finish, so later pixels come only from the direct canvas
  // calls.
  Pump();
  // Straight into the backing store, no paint message in between.
  Surface->GetCanvas()->GetBrush()->SetColor(clRed);
  // The fill of 5..8 inside the surface at (10,10) lands at 15..18 on Top, where (16,16) is
  // probed.
  Surface->GetCanvas()->FillRect(Rect(5, 5, 8, 8));
  Box->GetCanvas()->GetBrush()->SetColor(clLime);
  // The fill asks for 50x50, but the box is 10 wide at x=40, so x=51 stays white.
  Box->GetCanvas()->FillRect(Rect(0, 0, 50, 50));
  EXPECT_EQ(PixelAt(Top.get(), 16, 16), Rgb(clRed));
  EXPECT_EQ(PixelAt(Top.get(), 45, 10), Rgb(clLime));
  EXPECT_EQ(PixelAt(Top.get(), 51, 10), Rgb(clWhite));  // clipped to the box
  // Paint called directly draws too.
  Surface->Paint();
  // The blue 4x4 from Paint lands at 10..14 on Top.
  EXPECT_EQ(PixelAt(Top.get(), 11, 11), Rgb(clBlue));

  // A canvas on a foreign DC, and one whose window goes.
  TControlCanvas Canvas;
  // A separate canvas bound to the surface draws at the surface's origin, so Top's (10,10) turns
  // yellow.
  Canvas.SetControl(Surface);
  Canvas.GetBrush()->SetColor(clYellow);
  Canvas.FillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(PixelAt(Top.get(), 10, 10), Rgb(clYellow));
  Surface->RecreateWnd();
  // After the window is recreated, the canvas still draws and holds a handle.
  Canvas.FillRect(Rect(0, 0, 2, 2));
  EXPECT_TRUE(Canvas.HandleAllocated());
}

// The image control's part of the change chain: a picture whose bitmap is
// drawn on repaints the control that shows it.
class TPictureBox : public TGraphicControl {
  PLAT_DECLARE_CLASS(TPictureBox, TGraphicControl)
  explicit TPictureBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    // Every change to the picture invalidates the box. The lambda captures this, and the picture
    // is a member, so the handler never outlives the control.
    FPicture.OnChange = [this](TObject*) { Invalidate(); };
  }
  TPicture* GetPicture() { return &FPicture; }
  // The picture's graphic is drawn unscaled at the top left.
  void Paint() override { GetCanvas()->Draw(0, 0, FPicture.GetGraphic()); }

 private:
  TPicture FPicture;
};
PLAT_IMPLEMENT_CLASS(TPictureBox, TGraphicControl, nullptr)

TEST_F(InputPaint, DrawingOnAPicturesBitmapRepaintsTheControlShowingIt) {
  auto Top = MakeTop(40, 40);
  auto* Image = Add<TPictureBox>(Top.get(), "Image", Bounds(10, 10, 20, 20));
  TBitmap* Bitmap = Image->GetPicture()->GetBitmap();
  Bitmap->SetSize(20, 20);
  Top->HandleNeeded();
  // Pumping first clears the pending updates, so the update region checked below comes only from
  // drawing on the bitmap.
  Pump();
  Bitmap->GetCanvas()->GetBrush()->SetColor(clFuchsia);
  Bitmap->GetCanvas()->FillRect(Rect(0, 0, 20, 20));
  RECT Update;
  // A windowless control has no window of its own, so the invalidation shows up as an update
  // region on Top.
  EXPECT_TRUE(GetUpdateRect(Top->GetHandle(), &Update, FALSE));
  Pump();
  // (15,15) lies inside the image at 10..30.
  EXPECT_EQ(PixelAt(Top.get(), 15, 15), Rgb(clFuchsia));
}

// --- Mouse -------------------------------------------------------------------------------

TEST_F(InputPaint, MouseReachesWindowlessControlsAndTheirCapture) {
  auto Top = MakeTop(100, 100);
  auto* Box = Add<TBox>(Top.get(), "Box", Bounds(20, 20, 30, 30), clRed);
  int Clicks = 0;
  Box->OnClick = [&](TObject*) { ++Clicks; };
  Top->HandleNeeded();
  headless::InjectMouseMove(25, 30);
  headless::InjectButton(0, true);
  Pump();
  // Pressing the button over the box makes it the capture control, although it has no window.
  EXPECT_EQ(GetCaptureControl(), Box);
  // Held, the mouse stays with the box outside it.
  headless::InjectMouseMove(90, 95);
  headless::InjectButton(0, false);
  Pump();
  // The four records are the move, the down, the captured move and the up. The move to (90,95)
  // relative to the box at (20,20) gives (70,75).
  ASSERT_EQ(Box->Mouse.size(), 4u);
  EXPECT_EQ(Box->Mouse[0].What, "move");
  EXPECT_EQ(Box->Mouse[0].Pos, Point(5, 10));
  EXPECT_EQ(Box->Mouse[1].What, "down");
  EXPECT_TRUE(Box->Mouse[1].Shift == TShiftState{ssLeft});
  EXPECT_EQ(Box->Mouse[2].What, "move");
  EXPECT_EQ(Box->Mouse[2].Pos, Point(70, 75));
  EXPECT_EQ(Box->Mouse[3].What, "up");
  EXPECT_EQ(Clicks, 0);  // released outside
  EXPECT_EQ(GetCaptureControl(), nullptr);
  // A press and release both inside the box count as a click.
  headless::InjectClick(30, 30);
  Pump();
  EXPECT_EQ(Clicks, 1);
}

TEST_F(InputPaint, MouseShiftStates) {
  struct TShiftCase {
    const char* Name;
    std::vector<WORD> Held;
    int Button;
    bool Twice;
    std::string What;
    TShiftState Expected;
  };
  const TShiftCase Cases[] = {
      {"Plain", {}, 0, false, "down", {ssLeft}},
      {"Shift", {VK_SHIFT}, 0, false, "down", {ssShift, ssLeft}},
      {"Ctrl", {VK_CONTROL}, 0, false, "down", {ssCtrl, ssLeft}},
      {"Alt", {VK_MENU}, 0, false, "down", {ssAlt, ssLeft}},
      {"Right", {}, 1, false, "rdown", {ssRight}},
      {"Double", {}, 0, true, "down", {ssLeft, ssDouble}},
  };
  for (const TShiftCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Each case starts a fresh tree, so Box->Mouse holds only that case's records.
    auto Top = MakeTop(100, 100);
    auto* Box = Add<TBox>(Top.get(), "Box", Bounds(0, 0, 50, 50), clRed);
    Top->HandleNeeded();
    // Advancing the clock keeps clicks from the previous case from pairing with this one into a
    // double click.
    AdvanceTestClock(1000);  // no double click with the last case's clicks
    // Modifier keys are pressed before the click and released after it, so the down sees them
    // held.
    for (WORD Vk : Case.Held) headless::InjectKey(Vk, true);
    headless::InjectClick(10, 10, Case.Button);
    if (Case.Twice) headless::InjectClick(10, 10, Case.Button);
    for (WORD Vk : Case.Held) headless::InjectKey(Vk, false);
    Pump();
    std::vector<TMouseRecord> Downs;
    for (const TMouseRecord& R : Box->Mouse)
      if (R.What == Case.What) Downs.push_back(R);
    ASSERT_FALSE(Downs.empty());
    // The last matching down is checked, so in the Double case it is the second click that must
    // carry ssDouble.
    EXPECT_TRUE(Downs.back().Shift == Case.Expected);
  }
}

TEST_F(InputPaint, MouseEnterAndLeaveBetweenWindowedAndWindowlessControls) {
  auto Top = MakeTop(200, 100);
  Add<TBox>(Top.get(), "Box", Bounds(10, 10, 30, 30), clRed);
  auto* Window = Add<TPaintPanel>(Top.get(), "Window", Bounds(100, 10, 50, 50));
  Top->HandleNeeded();
  TMessageLog Log;
  // Top, its first control (the box) and the child window are watched for enter and leave only.
  for (TControl* C : {static_cast<TControl*>(Top.get()), Top->GetControl(0),
                      static_cast<TControl*>(Window)})
    Log.Watch(C, {CM_MOUSEENTER, CM_MOUSELEAVE});
  using TTrail = std::vector<std::pair<std::string, UINT>>;
  // Step clears the log, moves the mouse, pumps and returns only the messages caused by that move.
  auto Step = [&](int x, int y) {
    Log.Clear();
    headless::InjectMouseMove(x, y);
    Pump();
    return Log.Entries();
  };
  EXPECT_EQ(Step(5, 80), (TTrail{{"Top", CM_MOUSEENTER}}));
  // Onto the windowless box: the parent hears of it.
  EXPECT_EQ(Step(20, 20),
            (TTrail{{"Top", CM_MOUSELEAVE}, {"Box", CM_MOUSEENTER}, {"Top", CM_MOUSEENTER}}));
  // A move within the same box produces no messages.
  EXPECT_EQ(Step(25, 25), TTrail{});
  // From the box into the child window.
  EXPECT_EQ(Step(120, 20), (TTrail{{"Box", CM_MOUSELEAVE},
                                   {"Top", CM_MOUSELEAVE},
                                   {"Window", CM_MOUSEENTER},
                                   {"Top", CM_MOUSEENTER}}));
  // Leaving the child window for Top's own area makes Top leave and enter again.
  EXPECT_EQ(Step(60, 80), (TTrail{{"Window", CM_MOUSELEAVE},
                                  {"Top", CM_MOUSELEAVE},
                                  {"Top", CM_MOUSEENTER}}));
  // Off the window entirely.
  EXPECT_EQ(Step(500, 500), (TTrail{{"Top", CM_MOUSELEAVE}}));
}

TEST_F(InputPaint, WheelAndContextPopups) {
  auto Top = MakeTop(100, 100);
  auto* Inner = Add<TSurface>(Top.get(), "Inner", Bounds(0, 0, 50, 50));
  auto* Box = Add<TBox>(Top.get(), "Box", Bounds(60, 60, 20, 20), clRed);
  Top->HandleNeeded();
  // Inner is focused, so it receives the wheel first.
  Inner->SetFocus();
  // An unhandled turn goes to the parent.
  std::vector<std::string> Wheel;
  Top->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& Handled) {
    Wheel.push_back("top down");
    Handled = true;
  };
  headless::InjectMouseMove(10, 10);
  // Inner has no handler yet, so the negative turn moves up to Top's OnMouseWheelDown.
  headless::InjectWheel(-WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Wheel, std::vector<std::string>{"top down"});
  Inner->OnMouseWheel = [&](TObject*, TShiftState, Integer Delta, TPoint, bool& Handled) {
    Wheel.push_back("inner " + std::to_string(Delta));
    Handled = true;
  };
  headless::InjectWheel(WHEEL_DELTA);
  Pump();
  // Inner's handler sees the positive delta of WHEEL_DELTA, recorded as 120, and since it handles
  // the turn, Top hears nothing.
  EXPECT_EQ(Wheel, (std::vector<std::string>{"top down", "inner 120"}));
  // A turn nobody takes asks each control once on its way up.
  Wheel.clear();
  // Neither handler sets Handled, so the turn asks Inner and then Top, once each.
  Inner->OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool&) { Wheel.push_back("inner"); };
  Top->OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool&) { Wheel.push_back("top"); };
  headless::InjectWheel(WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Wheel, (std::vector<std::string>{"inner", "top"}));

  // A right click over the windowless box is its context popup, in its
  // coordinates; handling it keeps the parent's menu shut.
  TPopupMenu Menu(nullptr);
  int Popups = 0;
  Menu.OnPopup = [&](TObject*) { ++Popups; };
  Top->SetPopupMenu(&Menu);
  std::vector<TPoint> Asked;
  Box->OnContextPopup = [&](TObject*, TPoint Pos, bool& Handled) {
    Asked.push_back(Pos);
    Handled = true;
  };
  // A right click at (65,70) over the box at (60,60) reaches its handler as (5,10). Handling it
  // leaves Top's popup unopened.
  headless::InjectClick(65, 70, 1);
  Pump();
  EXPECT_EQ(Asked, std::vector<TPoint>{Point(5, 10)});
  EXPECT_EQ(Popups, 0);
  // (90,5) lies outside the box, so Top's own popup menu opens.
  headless::InjectClick(90, 5, 1);
  Pump();
  EXPECT_EQ(Popups, 1);
  // Menu is a local that is destroyed before Top, so Top's reference to it is cleared first.
  Top->SetPopupMenu(nullptr);
}

// --- Keys --------------------------------------------------------------------------------------

TEST_F(InputPaint, KeysSpecialKeysAndConsumedCharacters) {
  struct TKeyCase {
    const char* Name;
    bool Wants;
    bool TopTakes;
    bool ReachesKeyDown;
  };
  // If the control wants special keys, they reach KeyDown and Top is never asked. Otherwise Top is
  // offered each key, and KeyDown sees it only when Top refuses.
  const TKeyCase Cases[] = {
      {"ClaimedByTheControl", true, true, true},
      {"TakenAsDialogKey", false, true, false},
      {"LeftByTheForm", false, false, true},
  };
  for (const TKeyCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Top = MakeTop<TDialogTop>(100, 100);
    Top->TakesDialogKeys = Case.TopTakes;
    auto* Edit = Add<TSurface>(Top.get(), "Edit", Bounds(0, 0, 50, 20));
    Edit->WantsSpecialKeys = Case.Wants;
    Top->HandleNeeded();
    Edit->SetFocus();
    for (WORD Vk : {WORD(VK_TAB), WORD(VK_LEFT), WORD(VK_RETURN)}) headless::InjectKeyPress(Vk);
    // PumpWithKeys is needed because it routes keys through IsKeyMsg, where the special-key and
    // dialog-key steps happen.
    PumpWithKeys();
    const std::vector<Word> Special{VK_TAB, VK_LEFT, VK_RETURN};
    EXPECT_EQ(Edit->Keys, Case.ReachesKeyDown ? Special : std::vector<Word>{});
    EXPECT_EQ(Top->DialogKeys, Case.Wants ? std::vector<Word>{} : Special);
  }

  // A key press set to #0 is consumed; others reach the default handling.
  auto Top = MakeTop<TDialogTop>(100, 100);
  auto* Edit = Add<TSurface>(Top.get(), "Edit", Bounds(0, 0, 50, 20));
  Top->HandleNeeded();
  Edit->SetFocus();
  // 'a' becomes '\0' and is consumed, 'b' is changed to 'B', and 'c' passes unchanged, which gives
  // {'B','c'}.
  Edit->OnKeyPress = [](TObject*, char& Key) {
    if (Key == 'a') Key = '\0';
    if (Key == 'b') Key = 'B';
  };
  headless::InjectText("abc");
  PumpWithKeys();
  EXPECT_EQ(Edit->DefaultChars, (std::vector<char>{'B', 'c'}));
  // With key preview the top-level control sees the keys first.
  Top->Preview = true;
  Top->OnKeyDown = [](TObject*, Word& Key, TShiftState) {
    if (Key == 'X') Key = 0;
  };
  // The typed text has already recorded keys, so the list is cleared before the preview check.
  Edit->Keys.clear();
  // With preview, Top's OnKeyDown zeroes 'X' before Edit sees it, so only 'Y' reaches KeyDown.
  headless::InjectKeyPress('X');
  headless::InjectKeyPress('Y');
  PumpWithKeys();
  EXPECT_EQ(Edit->Keys, std::vector<Word>{'Y'});
}

TEST_F(InputPaint, ChildNotificationsAreReflectedToTheChild) {
  auto Top = MakeTop(100, 100);
  auto* Child = Add<TSurface>(Top.get(), "Child", Bounds(0, 0, 50, 20));
  Child->SetColor(clYellow);
  Child->GetFont()->SetColor(clNavy);
  Top->HandleNeeded();
  HWND Wnd = Child->GetHandle();
  const WPARAM Id = static_cast<WPARAM>(GetDlgCtrlID(Wnd));
  // Routing uses the child's control ID, so a zero ID would leave the messages below with no child
  // to reach.
  ASSERT_NE(Id, 0u);
  // Each message is sent to the parent and must arrive at the child as its CN_ counterpart, with
  // its parameters unchanged.
  SendMessage(Top->GetHandle(), WM_COMMAND, MAKEWPARAM(int(Id), 5), reinterpret_cast<LPARAM>(Wnd));
  SendMessage(Top->GetHandle(), WM_NOTIFY, Id, 1234);
  HDC DC = GetDC(Wnd);
  // The child answers the reflected colour request with its font colour, its background colour and
  // its own brush.
  const LRESULT Brush = SendMessage(Top->GetHandle(), WM_CTLCOLOREDIT,
                                    reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(Wnd));
  EXPECT_EQ(GetTextColor(DC), COLORREF(clNavy));
  EXPECT_EQ(GetBkColor(DC), COLORREF(clYellow));
  ReleaseDC(Wnd, DC);
  EXPECT_EQ(Brush, reinterpret_cast<LRESULT>(Child->GetBrush()->GetHandle()));
  // Exactly three reflected messages arrive, in the order they were sent.
  ASSERT_EQ(Child->Reflected.size(), 3u);
  EXPECT_EQ(Child->Reflected[0].Msg, UINT(CN_COMMAND));
  EXPECT_EQ(Child->Reflected[0].WParam, MAKEWPARAM(int(Id), 5));
  EXPECT_EQ(Child->Reflected[1].Msg, UINT(CN_NOTIFY));
  EXPECT_EQ(Child->Reflected[1].LParam, 1234);
  EXPECT_EQ(Child->Reflected[2].Msg, UINT(CN_CTLCOLOREDIT));
}

// --- Dragging -------------------------------------------------------------------------------------

TEST_F(InputPaint, DraggingStartsPastTheThresholdAndDropsWhereAccepted) {
  struct TDropCase {
    const char* Name;
    bool Accepts;
  };
  for (const TDropCase& Case : {TDropCase{"Accepted", true}, TDropCase{"Refused", false}}) {
    SCOPED_TRACE(Case.Name);
    auto Top = MakeTop(200, 100);
    // The source covers 10..30 and the target covers 100..150 by 10..60.
    auto* Source = Add<TBox>(Top.get(), "Source", Bounds(10, 10, 20, 20), clRed);
    auto* Target = Add<TPaintPanel>(Top.get(), "Target", Bounds(100, 10, 50, 50));
    Source->SetDragMode(dmAutomatic);
    std::vector<std::string> Trail;
    Target->OnDragOver = [&](TObject*, TObject* From, Integer X, Integer Y, TDragState State,
                             bool& Accept) {
      Trail.push_back(std::string(State == dsDragEnter   ? "enter"
                                  : State == dsDragLeave ? "leave"
                                                         : "move") +
                      (From == Source ? "" : "?"));
      Accept = Case.Accepts;
    };
    Target->OnDragDrop = [&](TObject*, TObject* From, Integer X, Integer Y) {
      Trail.push_back("drop " + std::to_string(X) + "," + std::to_string(Y));
    };
    Source->OnEndDrag = [&](TObject*, TObject* At, Integer, Integer) {
      Trail.push_back(At == Target ? "end on target" : "end on nothing");
    };
    Top->HandleNeeded();
    headless::InjectMouseMove(15, 15);
    headless::InjectButton(0, true);
    // A move of exactly SM_CXDRAG makes the source the pending drag control without starting the
    // drag.
    headless::InjectMouseMove(15 + GetSystemMetrics(SM_CXDRAG), 15);
    Pump();
    EXPECT_EQ(DragControl(), Source);
    EXPECT_FALSE(Source->Dragging());  // not beyond the threshold yet
    headless::InjectMouseMove(110, 20);
    // The first move over the target gives "enter" and the second gives "move". The drop at
    // (112,22) becomes target coordinates (12,12).
    headless::InjectMouseMove(112, 22);
    Pump();
    EXPECT_TRUE(Source->Dragging());
    headless::InjectButton(0, false);
    Pump();
    EXPECT_EQ(DragControl(), nullptr);
    const std::vector<std::string> Expected =
        Case.Accepts ? std::vector<std::string>{"enter", "move", "drop 12,12", "end on target"}
                     : std::vector<std::string>{"enter", "move", "leave", "end on nothing"};
    EXPECT_EQ(Trail, Expected);
  }

  // Released before the threshold: a plain click; Escape cancels a drag.
  auto Top = MakeTop(200, 100);
  auto* Source = Add<TBox>(Top.get(), "Source", Bounds(10, 10, 20, 20), clRed);
  Source->SetDragMode(dmAutomatic);
  int Clicks = 0;
  Source->OnClick = [&](TObject*) { ++Clicks; };
  Top->HandleNeeded();
  // With no move between press and release, automatic drag mode still gives a plain click and
  // leaves no drag control.
  headless::InjectClick(15, 15);
  Pump();
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(DragControl(), nullptr);
  // Top takes the focus so the injected Escape reaches the active drag.
  Top->SetFocus();
  headless::InjectMouseMove(15, 15);
  headless::InjectButton(0, true);
  Pump();
  headless::InjectMouseMove(60, 60);
  Pump();
  EXPECT_TRUE(Source->Dragging());
  headless::InjectKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(DragControl(), nullptr);
  // Releasing after the cancel starts no new drag.
  headless::InjectButton(0, false);
  Pump();
  // (15,15) lies over the windowless source, while (50,50) is over no child and resolves to Top.
  EXPECT_EQ(FindDragTarget(Point(15, 15), false), Source);
  EXPECT_EQ(FindDragTarget(Point(50, 50), false), Top.get());
}

}  // namespace
