// Handlers that free their own control, or the form it is on, from each
// way the user reaches them (a click, a double click, a key, typing, an
// accelerator, the focus moving, the close box, a drop, a dock drag, a
// timer, a paint, a resize, a sort, an item deleted): the framework
// touches nothing freed once the handler returns (the sanitizer build
// proves it), no mouse capture or key stays held, and the program goes on
// taking input.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/controls/tabctrl.h"
#include "platform/forms/actions.h"
#include "platform/forms/buttons.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/list_view.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_edits.h"
#include "platform/forms/std_lists.h"
#include "platform/forms/tests/com_ctrls_test_support.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/clock.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "testing/ui/ui_test_kit.h"

using namespace plat;

namespace {

// Every case builds a fresh form with NewForm, places its controls through Place, and hooks one
// handler to a Free callback. The loop in the test then acts and checks the capture, the drag and
// the input afterwards. Wait drives the test clock in 10 ms steps.
class FreeingHandlers : public plat::testing::CommonControlsTest {
 protected:
  void TearDown() override {
    // Input the last case left held is let go here, while the controls unit is still initialised,
    // before the base fixture pumps and finalises it.
    TUITest::ReleaseAll();
    CommonControlsTest::TearDown();
  }
  void NewForm() {
    // FForm may already be null here, because the form cases delete it and then null it, and
    // deleting null does nothing. In the control cases the form that survived the previous case is
    // freed here.
    delete FForm;
    FForm = new TForm(Application);
    FForm->SetBounds(40, 40, 360, 260);
  }
  // A control of class T on the form.
  template <class T>
  T* Place(Integer Left, Integer Top, Integer Width, Integer Height) {
    // The control is owned by FForm, so freeing the form frees it too; SetParent is what puts it
    // on the form's window.
    auto* Control = new T(FForm);
    Control->SetParent(FForm);
    Control->SetBounds(Left, Top, Width, Height);
    return Control;
  }
  static void Wait(uint64_t Ms) {
    // Each step advances the clock 10 ms and then runs to idle, so timers due at that moment fire
    // in order. For example, Wait(300) takes 30 steps, and Wait(15) takes 2, rounding up.
    for (uint64_t i = 0; i < Ms; i += 10) {
      AdvanceTestClock(10);
      TUITest::RunUntilIdle();
    }
  }
  // The program takes input again: typing reaches a new form's edit as
  // plain characters, with no key left down.
  void ExpectInputGoesOn() {
    // The probe form has no owner and lives on the stack, so it and its edit go when this method
    // returns, without touching FForm, which may be null by now.
    TForm Probe(nullptr);
    Probe.SetBounds(60, 60, 200, 100);
    auto* Edit = new TEdit(&Probe);
    Edit->SetParent(&Probe);
    Edit->SetBounds(10, 10, 120, 22);
    // Shown and run to idle before SetFocus, so the edit has a visible window that can take the
    // focus.
    Probe.Show();
    TUITest::RunUntilIdle();
    Edit->SetFocus();
    TUITest::TypeText("go on");
    // After the text check, each listed key must read as up: GetKeyState gives a negative value
    // while a key is down, so a modifier or a mouse button left pressed by the case shows up here.
    EXPECT_EQ(Edit->GetText(), "go on");
    for (int Key : {VK_MENU, VK_SHIFT, VK_CONTROL, VK_LBUTTON, VK_RBUTTON})
      EXPECT_GE(GetKeyState(Key), 0) << "key " << Key << " still down";
  }
};

// Screen points are taken before the input: the first message may free
// the control already.
TPoint CentreOf(TControl* Control) {
  // The centre is computed in client coordinates and then mapped to the screen. For example, a
  // 75x25 button gives the client point (37, 12).
  return Control->ClientToScreen(TPoint{Control->GetWidth() / 2, Control->GetHeight() / 2});
}

// The window itself is asked, through WM_NCHITTEST, which point is its close box. The search
// covers a strip 30 rows deep at the top and 39 columns wide at the right, and the first point
// that answers HTCLOSE is returned.
TPoint CloseBoxOf(HWND Wnd) {
  RECT R;
  GetWindowRect(Wnd, &R);
  // Rows run from R.Top to R.Top+29, and columns from R.Right-1 leftward to R.Right-39, so the
  // first hit found is the topmost one, and within that row the rightmost.
  for (Integer y = R.Top; y < R.Top + 30; ++y)
    for (Integer x = R.Right - 1; x > R.Right - 40; --x)
      if (SendMessage(Wnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) return TPoint{x, y};
  // A failure is recorded, but a point near the top-right corner is still returned, so the case
  // goes on and the checks after the act still run.
  ADD_FAILURE() << "no close box";
  return TPoint{R.Right - 5, R.Top + 5};
}

// Each case pairs a maker, which builds controls on a fresh form and gives one handler the Free
// callback, with an act, which is the user's input. The loop runs every pair and checks that the
// free happened and that nothing stayed captured, dragged or held.
TEST_F(FreeingHandlers, AHandlerThatFreesItsControlOrItsFormIsTheLastThingDoneWithThem) {
  // The victim decides what Free deletes: vControl deletes the component the maker returned, and
  // vForm deletes the whole form along with everything it owns.
  enum TVictim { vControl, vForm };
  using TFree = std::function<void()>;
  // Made on the form, with Free to call from the handler under test.
  using TMake = std::function<TComponent*(const TFree& Free)>;
  // What the user does.
  using TAct = std::function<void(TComponent* Made)>;

  // Edit turns a hook into a maker. The maker places a 120x22 edit at (20, 20), lets the hook set
  // a handler on it, and returns that edit as the component the act works on.
  auto Edit = [this](std::function<void(TEdit*, const TFree&)> Hook) -> TMake {
    return [this, Hook](const TFree& Free) {
      auto* Made = Place<TEdit>(20, 20, 120, 22);
      Hook(Made, Free);
      return Made;
    };
  };
  // A second edit the focus starts in (first in tab order), the control
  // under test after it.
  auto AfterAnEdit = [this](TMake Make) -> TMake {
    // The extra edit must be placed before Make runs for it to come first in the tab order.
    // Otherwise the control under test would take the focus, and fire OnEnter, while the form is
    // shown and still disarmed, so the click would bring no OnEnter at all.
    return [this, Make](const TFree& Free) {
      Place<TEdit>(20, 200, 120, 22);
      return Make(Free);
    };
  };
  // The button named "Other" is placed after the control under test, so Tab from the edit moves to
  // it, and ClickOther can find it by name through the form.
  auto WithButton = [this](TMake Make) -> TMake {
    return [this, Make](const TFree& Free) {
      TComponent* Made = Make(Free);
      auto* Button = Place<TButton>(200, 200, 75, 25);
      Button->SetName("Other");
      return Made;
    };
  };
  // The generic parameter lets this work for any control whose OnClick takes a TObject*, and it
  // returns the control so a maker can return it directly.
  auto OnClick = [](auto* Made, const TFree& Free) {
    Made->OnClick = [Free](TObject*) { Free(); };
    return Made;
  };
  // The "&Go" caption gives Alt+G as the accelerator, and SetDefault makes Enter on the form click
  // the button; both are used as acts on this same maker.
  auto Button = [this, OnClick](const TFree& Free) -> TComponent* {
    auto* Made = Place<TButton>(20, 20, 75, 25);
    Made->SetCaption("&Go");
    Made->SetDefault(true);
    return OnClick(Made, Free);
  };
  auto Panel = [this](std::function<void(TPanel*, const TFree&)> Hook) -> TMake {
    return [this, Hook](const TFree& Free) {
      auto* Made = Place<TPanel>(20, 20, 100, 60);
      Hook(Made, Free);
      return Made;
    };
  };
  auto PaintBox = [this](std::function<void(TPaintBox*, const TFree&)> Hook) -> TMake {
    return [this, Hook](const TFree& Free) {
      auto* Made = Place<TPaintBox>(20, 20, 100, 60);
      Hook(Made, Free);
      return Made;
    };
  };
  auto Speed = [this](std::function<void(TSpeedButton*, const TFree&)> Hook) -> TMake {
    return [this, Hook](const TFree& Free) {
      auto* Made = Place<TSpeedButton>(20, 20, 60, 25);
      Made->SetCaption("&Speed");
      Hook(Made, Free);
      return Made;
    };
  };
  auto Combo = [this](std::function<void(TComboBox*, const TFree&)> Hook) -> TMake {
    return [this, Hook](const TFree& Free) {
      auto* Made = Place<TComboBox>(20, 20, 120, 21);
      // A drop-down list style with three items gives the Down and F4 keys something to change or
      // drop. The hooks for the editable and owner-drawn cases change the style after this.
      Made->SetStyle(csDropDownList);
      for (const char* Item : {"Apple", "Banana", "Cherry"}) Made->GetItems()->Add(Item);
      Hook(Made, Free);
      return Made;
    };
  };
  auto List = [this, OnClick](const TFree& Free) -> TComponent* {
    // The act clicks at client point (20, 25), inside the 120x80 box near its left edge.
    auto* Made = Place<TListBox>(20, 20, 120, 80);
    for (const char* Item : {"Apple", "Banana", "Cherry"}) Made->GetItems()->Add(Item);
    return OnClick(Made, Free);
  };
  auto View = [this](std::function<void(TListView*, const TFree&)> Hook) -> TMake {
    return [this, Hook](const TFree& Free) {
      auto* Made = Place<TListView>(20, 20, 200, 120);
      // Report style with row select lets ClickRow hit any point along the label. SetTabStop lets
      // Key focus the view before it presses.
      Made->SetViewStyle(vsReport);
      Made->SetRowSelect(true);
      TListColumn* Column = Made->GetColumns()->Add();
      Column->SetCaption("Frame");
      Column->SetWidth(100);
      for (const char* Caption : {"One", "Two", "Three"}) Made->GetItems()->Add()->SetCaption(Caption);
      Made->SetTabStop(true);
      Hook(Made, Free);
      return Made;
    };
  };
  auto UpDown = [this](std::function<void(TUpDown*, const TFree&)> Hook) -> TMake {
    return [this, Hook](const TFree& Free) {
      // The 17x30 up-down has a maximum of 10. The act's click at (8, 7) falls in its upper half,
      // near the centre line.
      auto* Made = Place<TUpDown>(20, 20, 17, 30);
      Made->SetMax(10);
      Hook(Made, Free);
      return Made;
    };
  };
  auto Pages = [this](std::function<void(TPageControl*, const TFree&)> Hook) -> TMake {
    return [this, Hook](const TFree& Free) {
      auto* Made = Place<TPageControl>(10, 10, 300, 200);
      for (const char* Caption : {"First", "Second"}) {
        // The sheets and their edits are owned by the form, not by the page control, so freeing
        // the form frees them. The edit parented on each sheet is that sheet's only control, which
        // is why GetControl(0) finds it later.
        auto* Sheet = new TTabSheet(FForm);
        Sheet->SetCaption(Caption);
        Sheet->SetPageControl(Made);
        auto* Inside = new TEdit(FForm);
        Inside->SetParent(Sheet);
        Inside->SetBounds(5, 5, 80, 22);
      }
      Made->SetTabStop(true);
      Hook(Made, Free);
      return Made;
    };
  };
  auto Track = [this](const TFree& Free) -> TComponent* {
    // Positions run from 0 to 100 with a page of 10. The act clicks at (140, 20), toward the right
    // end of the 150-wide bar, so that OnChange fires from the click.
    auto* Made = Place<TTrackBar>(20, 20, 150, 45);
    Made->SetMax(100);
    Made->SetPageSize(10);
    Made->OnChange = [Free](TObject*) { Free(); };
    return Made;
  };
  // A panel dragged onto another, whose OnDragDrop frees the dragged one.
  auto Dragged = [this](const TFree& Free) -> TComponent* {
    // Automatic drag mode lets the mouse down and move of the Drag act start a drag without any
    // code.
    auto* Source = Place<TPanel>(20, 20, 80, 60);
    Source->SetDragMode(dmAutomatic);
    auto* Target = Place<TPanel>(200, 20, 80, 60);
    Target->SetName("Target");
    // Accepting in OnDragOver is what lets the release over Target become a drop, and so reach
    // OnDragDrop.
    Target->OnDragOver = [](TObject*, TObject*, Integer, Integer, TDragState, bool& Accept) {
      Accept = true;
    };
    // In the control case, Free deletes the source, which is the object being dropped, while the
    // drop is still being delivered.
    Target->OnDragDrop = [Free](TObject*, TObject*, Integer, Integer) { Free(); };
    return Source;
  };
  // A panel that docks into a site; Hook sets the site's handler.
  auto Docked = [this](std::function<void(TPanel* Site, TPanel* Client, const TFree&)> Hook) -> TMake {
    return [this, Hook](const TFree& Free) {
      // The site is named "Site" so DockToSite can find it through the form. The client, with a
      // dock drag kind, is what the maker returns.
      auto* Site = Place<TPanel>(150, 20, 150, 150);
      Site->SetName("Site");
      Site->SetDockSite(true);
      auto* Client = Place<TPanel>(20, 20, 80, 60);
      Client->SetDragKind(dkDock);
      Hook(Site, Client, Free);
      return Client;
    };
  };
  // Two dock sites: the later one, asked first, frees from its
  // OnGetSiteInfo; the earlier one reads the client it is asked about (it
  // takes only a narrow one).
  auto SiteInfoFrees = Docked([](TPanel* Site, TPanel* Client, const TFree& Free) {
    // Automatic drag mode lets DockDrag start the dock drag with the mouse alone. The earlier
    // site's handler reads Asking's width, so if that site were asked after the later one had
    // freed the client, it would touch freed memory.
    Client->SetDragMode(dmAutomatic);
    Site->OnGetSiteInfo = [](TObject*, TControl* Asking, TRect&, TPoint, bool& CanDock) {
      CanDock = Asking->GetWidth() < 150;
    };
    // The later site shares the first site's owner and parent, which is the form, and lies at (20,
    // 180), below the client.
    auto* Later = new TPanel(Site->GetOwner());
    Later->SetParent(Site->GetParent());
    Later->SetBounds(20, 180, 100, 50);
    Later->SetDockSite(true);
    Later->OnGetSiteInfo = [Free](TObject*, TControl*, TRect&, TPoint, bool&) { Free(); };
  });
  auto ActionButton = [this](const TFree& Free) -> TComponent* {
    // The action is owned by the form, and the button is linked to it, so a click on the button
    // runs OnExecute instead of an OnClick of the button's own.
    auto* Action = new TAction(FForm);
    Action->SetCaption("Run");
    Action->OnExecute = [Free](TObject*) { Free(); };
    auto* Made = Place<TButton>(20, 20, 75, 25);
    Made->SetAction(Action);
    return Made;
  };
  auto OwnerDrawnList = [this](std::function<void(TListBox*, const TFree&)> Hook) -> TMake {
    return [this, Hook](const TFree& Free) {
      auto* Made = Place<TListBox>(20, 20, 120, 80);
      // Variable-height owner drawing makes the list ask OnMeasureItem for each item added and
      // OnDrawItem for each item painted.
      Made->SetStyle(lbOwnerDrawVariable);
      for (const char* Item : {"Apple", "Banana", "Cherry"}) Made->GetItems()->Add(Item);
      Hook(Made, Free);
      return Made;
    };
  };
  // A virtual list of three rows.
  auto Virtual = [this](std::function<void(TListView*, const TFree&)> Hook) -> TMake {
    return [this, Hook](const TFree& Free) {
      auto* Made = Place<TListView>(20, 20, 200, 120);
      Made->SetViewStyle(vsReport);
      // With owner data the view keeps no captions of its own: the count of 3 makes rows, and
      // OnData fills each row with "Row" whenever it is asked.
      Made->SetOwnerData(true);
      Made->GetColumns()->Add()->SetWidth(100);
      Made->GetItems()->SetCount(3);
      Made->OnData = [](TObject*, TListItem* Item) { Item->SetCaption("Row"); };
      Hook(Made, Free);
      return Made;
    };
  };
  auto OnDataFrees = [](TListView* Made, const TFree& Free) {
    // The caption is still set before Free, so the item being asked about gets its text even as
    // the view goes.
    Made->OnData = [Free](TObject*, TListItem* Item) {
      Item->SetCaption("Row");
      Free();
    };
  };
  auto OnDeletionFrees = [](TListView* Made, const TFree& Free) {
    Made->OnDeletion = [Free](TObject*, TListItem*) { Free(); };
  };
  // A view sorted before it has a window (none of the form's children).
  auto Unplaced = [this](const TFree& Free) -> TComponent* {
    // Owned by the form but given no parent, the view has no window, so AlphaSort runs the compare
    // on the items alone.
    auto* Made = new TListView(FForm);
    for (const char* Caption : {"One", "Two", "Three", "Four"})
      Made->GetItems()->Add()->SetCaption(Caption);
    Made->OnCompare = [Free](TObject*, TListItem*, TListItem*, Integer, Integer&) { Free(); };
    return Made;
  };
  // A paint box on a form painted through a buffer.
  auto Buffered = [this](const TFree& Free) -> TComponent* {
    // Double buffering is switched on before the paint box is placed, so its first paint already
    // goes through the buffer.
    FForm->SetDoubleBuffered(true);
    auto* Made = Place<TPaintBox>(20, 20, 100, 60);
    Made->OnPaint = [Free](TObject*) { Free(); };
    return Made;
  };
  auto Status = [this](const TFree& Free) -> TComponent* {
    // Both panels are 80 wide and owner drawn, so any paint of the bar calls OnDrawPanel.
    auto* Made = new TStatusBar(FForm);
    Made->SetParent(FForm);
    for (Integer i = 0; i < 2; ++i) {
      TStatusPanel* Panel = Made->GetPanels()->Add();
      Panel->SetWidth(80);
      Panel->SetStyle(psOwnerDraw);
    }
    Made->OnDrawPanel = [Free](TStatusBar*, TStatusPanel*, const TRect&) { Free(); };
    return Made;
  };
  auto Timer = [this](const TFree& Free) -> TComponent* {
    // With a 100 ms interval the timer is due well within the 300 ms the Later act waits. Once
    // Free has run, the Freed flag makes any further tick do nothing.
    auto* Made = new TTimer(FForm);
    Made->SetInterval(100);
    Made->SetOnTimer([Free](TObject*) { Free(); });
    return Made;
  };
  auto Form = [this](std::function<void(TForm*, const TFree&)> Hook) -> TMake {
    return [this, Hook](const TFree& Free) {
      // The hook sets a handler on FForm itself, and FForm is the component the act works on;
      // these makers are used only in form cases.
      Hook(FForm, Free);
      return FForm;
    };
  };

  auto Click = [](TComponent* Made) {
    const TPoint At = CentreOf(static_cast<TControl*>(Made));
    TUITest::ClickAt(nullptr, At.X, At.Y);
  };
  auto RightClick = [](TComponent* Made) {
    const TPoint At = CentreOf(static_cast<TControl*>(Made));
    TUITest::ClickAt(nullptr, At.X, At.Y, mbRight);
  };
  auto DoubleClick = [](TComponent* Made) {
    const TPoint At = CentreOf(static_cast<TControl*>(Made));
    TUITest::DoubleClickAt(nullptr, At.X, At.Y);
  };
  auto ClickAt = [](Integer X, Integer Y) -> TAct {
    // X and Y are in Made's client coordinates and are mapped to the screen before the click.
    return [X, Y](TComponent* Made) {
      const TPoint At = static_cast<TControl*>(Made)->ClientToScreen(TPoint{X, Y});
      TUITest::ClickAt(nullptr, At.X, At.Y);
    };
  };
  auto ClickOther = [](TComponent* Made) {
    // "Other" is looked up through Made's owner, which is the form, so this act pairs only with
    // the WithButton makers.
    auto* Other = static_cast<TControl*>(static_cast<TControl*>(Made)->GetOwner()->FindComponent("Other"));
    const TPoint At = CentreOf(Other);
    TUITest::ClickAt(nullptr, At.X, At.Y);
  };
  auto Key = [](Word Pressed, TShiftState Shift = {}) -> TAct {
    return [Pressed, Shift](TComponent* Made) {
      // Only a windowed control that can take the focus is focused. A graphic control has no focus
      // of its own, so the key goes to whatever control holds it.
      if (auto* Win = dynamic_cast<TWinControl*>(Made); Win != nullptr && Win->CanFocus())
        Win->SetFocus();
      TUITest::PressKey(Pressed, Shift);
    };
  };
  // Keys typed on the form, where the focus is.
  auto FormKey = [](Word Pressed, TShiftState Shift = {}) -> TAct {
    // Made is ignored: the key goes wherever the focus already is, which for the AfterAnEdit
    // makers is the extra edit.
    return [Pressed, Shift](TComponent*) { TUITest::PressKey(Pressed, Shift); };
  };
  auto Type = [](const char* Text) -> TAct {
    return [Text](TComponent* Made) {
      // The cast assumes Made is a windowed control, so this act is paired only with edits.
      static_cast<TWinControl*>(Made)->SetFocus();
      TUITest::TypeText(Text);
    };
  };
  auto Wheel = [](TComponent* Made) {
    // Focus comes first, then one notch of the wheel at the centre, with a delta of -1.
    static_cast<TWinControl*>(Made)->SetFocus();
    const TPoint At = CentreOf(static_cast<TControl*>(Made));
    TUITest::MouseWheel(nullptr, At.X, At.Y, -1);
  };
  auto CloseBox = [](TComponent* Made) {
    // Made must be the form, because the close box is looked up on its window handle, and the
    // point is taken before the click frees anything.
    const TPoint At = CloseBoxOf(static_cast<TWinControl*>(Made)->GetHandle());
    TUITest::ClickAt(nullptr, At.X, At.Y);
  };
  auto Drag = [](TComponent* Made) {
    auto* Source = static_cast<TControl*>(Made);
    const TPoint From = CentreOf(Source);
    const TPoint To = CentreOf(static_cast<TControl*>(Source->GetOwner()->FindComponent("Target")));
    // The first move of 20 px starts the drag near the source, before the pointer jumps to Target
    // and is released there.
    TUITest::MouseDown(nullptr, From.X, From.Y);
    TUITest::MouseMove(nullptr, From.X + 20, From.Y);
    TUITest::MouseMove(nullptr, To.X, To.Y);
    TUITest::MouseUp(nullptr, To.X, To.Y);
  };
  auto ClickTab = [](Integer Tab) -> TAct {
    return [Tab](TComponent* Made) {
      auto* Pages = static_cast<TPageControl*>(Made);
      RECT R{};
      // The tab's rectangle comes back in the page control's client coordinates; its centre is
      // then mapped to the screen and clicked.
      SendMessage(Pages->GetHandle(), TCM_GETITEMRECT, static_cast<WPARAM>(Tab),
                  reinterpret_cast<LPARAM>(&R));
      const TPoint At = Pages->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
      TUITest::ClickAt(nullptr, At.X, At.Y);
    };
  };
  auto ClickRow = [](Integer Row) -> TAct {
    return [Row](TComponent* Made) {
      auto* List = static_cast<TListView*>(Made);
      // The label rectangle of the row is clicked 5 px in from its left edge, halfway down its
      // height.
      const TRect R = List->GetItems()->GetItem(Row)->DisplayRect(drLabel);
      const TPoint At = List->ClientToScreen(TPoint{R.Left + 5, (R.Top + R.Bottom) / 2});
      TUITest::ClickAt(nullptr, At.X, At.Y);
    };
  };
  // 300 ms on the test clock, run in 10 ms steps, is enough for the 100 ms timer to fire.
  auto Later = [](TComponent*) { Wait(300); };
  // The control painted again, as a window over it going would ask.
  auto Repaint = [](TComponent* Made) {
    auto* Control = static_cast<TControl*>(Made);
    // A graphic control has no window of its own, so its parent's window is the one brought up to
    // date.
    TWinControl* Window =
        Is<TWinControl>(Control) ? static_cast<TWinControl*>(Control) : Control->GetParent();
    HWND Wnd = Window->GetHandle();
    Control->Invalidate();
    // UpdateWindow paints the invalid area now, inside the act, instead of leaving the paint
    // queued for the next run to idle.
    UpdateWindow(Wnd);
  };
  // A new size, given from code as an alignment would.
  auto Resize = [](TComponent* Made) {
    auto* Control = static_cast<TControl*>(Made);
    // Width grows by 30 and height by 20. For example, the 100x60 panel becomes 130x80, and the
    // 360x260 form becomes 390x280, which its client-aligned panel follows.
    Control->SetBounds(Control->GetLeft(), Control->GetTop(), Control->GetWidth() + 30,
                       Control->GetHeight() + 20);
  };
  auto Sort = [](TComponent* Made) { static_cast<TListView*>(Made)->AlphaSort(); };
  // The panel dragged by the mouse, let go on a form beside: a window is
  // there to take the release whatever the drag freed.
  auto DockDrag = [](TComponent* Made) {
    // From is taken before the beside form is shown. Beside lives on the stack, so it goes when
    // the act returns, after the release.
    const TPoint From = CentreOf(static_cast<TControl*>(Made));
    TForm Beside(nullptr);
    Beside.SetBounds(420, 40, 120, 100);
    Beside.Show();
    const TPoint To = CentreOf(&Beside);
    TUITest::MouseDown(nullptr, From.X, From.Y);
    TUITest::MouseMove(nullptr, From.X + 20, From.Y);
    TUITest::MouseMove(nullptr, To.X, To.Y);
    TUITest::MouseUp(nullptr, To.X, To.Y);
  };
  // Index 1 is the second of the three items.
  auto DeleteRow = [](TComponent* Made) { static_cast<TListView*>(Made)->GetItems()->Delete(1); };
  auto DockToSite = [](TComponent* Made) {
    auto* Client = static_cast<TControl*>(Made);
    // ManualDock docks the client onto the form's "Site" from code, with no mouse involved.
    Client->ManualDock(static_cast<TWinControl*>(Client->GetOwner()->FindComponent("Site")));
  };
  // The form shown modally, its button clicked in the modal loop.
  auto Modal = [](TComponent* Made) {
    // The form is hidden first so that ShowModal shows it again. The answer runs once the modal
    // form is up, and it takes Made's centre only then. ShowModal is expected to return mrCancel
    // once the click has run the handler.
    TCustomForm* Form = GetParentForm(static_cast<TControl*>(Made));
    Form->Hide();
    TUITest::AnswerNextModalForm([Made](TCustomForm*) {
      const TPoint At = CentreOf(static_cast<TControl*>(Made));
      TUITest::ClickAt(nullptr, At.X, At.Y);
    });
    EXPECT_EQ(Form->ShowModal(), mrCancel);
  };
  // Another form takes the activation, then a click on the form takes it
  // back.
  auto ActivateAgain = [](TComponent* Made) {
    // The other form is owned by this one, so freeing this form frees it too. Activations count as
    // follows: the first Show gives 1, the other form then takes the activation, and the click at
    // (10, 10) on this form gives 2, which frees.
    auto* Form = static_cast<TForm*>(Made);
    auto* Other = new TForm(Form);
    Other->SetBounds(250, 250, 100, 80);
    Other->Show();
    TUITest::RunUntilIdle();
    TUITest::ClickAt(Form, 10, 10);
  };

  // Each row gives a name for SCOPED_TRACE, the victim, the maker and the act. Several makers are
  // shared between a control row and a form row.
  const struct {
    const char* Name;
    TVictim Victim;
    TMake Make;
    TAct Act;
  } Cases[] = {
      {"edit: OnKeyDown, a key", vControl,
       Edit([](TEdit* Made, const TFree& Free) {
         // Free runs on the first key down, while the key is still going through the edit's
         // handling.
         Made->OnKeyDown = [Free](TObject*, Word&, TShiftState) { Free(); };
       }),
       Key('A')},
      {"edit: OnKeyDown, a key, the form", vForm,
       Edit([](TEdit* Made, const TFree& Free) {
         Made->OnKeyDown = [Free](TObject*, Word&, TShiftState) { Free(); };
       }),
       Key('A')},
      {"edit: OnKeyDown, Alt+X, the form", vForm,
       Edit([](TEdit* Made, const TFree& Free) {
         Made->OnKeyDown = [Free](TObject*, Word& Pressed, TShiftState) {
           // Only the X key frees, so the Alt key's own key down, which reaches the same handler
           // first, leaves the edit standing.
           if (Pressed == 'X') Free();
         };
       }),
       Key('X', TShiftState{ssAlt})},
      {"edit: OnKeyPress, typing", vControl,
       Edit([](TEdit* Made, const TFree& Free) {
         // The first character, 'a', frees. The rest of "abc" is still typed, and if the handler
         // is reached again the Freed flag makes it do nothing.
         Made->OnKeyPress = [Free](TObject*, char&) { Free(); };
       }),
       Type("abc")},
      {"edit: OnKeyUp, a key", vControl,
       Edit([](TEdit* Made, const TFree& Free) {
         Made->OnKeyUp = [Free](TObject*, Word&, TShiftState) { Free(); };
       }),
       Key('A')},
      {"edit: the form's OnKeyDown with KeyPreview, a key", vControl,
       Edit([this](TEdit*, const TFree& Free) {
         // With KeyPreview set, the form's OnKeyDown sees the key before the edit does, so the
         // edit is freed from the form's handler while its own handling is still to come.
         FForm->SetKeyPreview(true);
         FForm->OnKeyDown = [Free](TObject*, Word&, TShiftState) { Free(); };
       }),
       Key('A')},
      {"edit: OnChange, typing, the form", vForm,
       Edit([](TEdit* Made, const TFree& Free) { Made->OnChange = [Free](TObject*) { Free(); }; }),
       Type("abc")},
      {"edit: OnChange, its text set", vControl,
       Edit([](TEdit* Made, const TFree& Free) { Made->OnChange = [Free](TObject*) { Free(); }; }),
       [](TComponent* Made) { static_cast<TEdit*>(Made)->SetText("set"); }},
      {"edit: OnMouseWheel, the wheel", vControl,
       Edit([](TEdit* Made, const TFree& Free) {
         Made->OnMouseWheel = [Free](TObject*, TShiftState, Integer, TPoint, bool&) { Free(); };
       }),
       Wheel},
      {"edit: OnEnter, a click", vControl,
       AfterAnEdit(Edit([](TEdit* Made, const TFree& Free) {
         // OnEnter fires as the click moves the focus from the extra edit to this one, so the
         // control is freed during the focus change.
         Made->OnEnter = [Free](TObject*) { Free(); };
       })),
       Click},
      {"edit: OnEnter, a click, the form", vForm,
       AfterAnEdit(Edit([](TEdit* Made, const TFree& Free) {
         Made->OnEnter = [Free](TObject*) { Free(); };
       })),
       Click},
      {"edit: OnExit, the Tab key, the form", vForm,
       WithButton(Edit([](TEdit* Made, const TFree& Free) {
         // OnExit fires as the focus leaves for "Other", so the form goes in the middle of the
         // focus change that Tab or the click began.
         Made->OnExit = [Free](TObject*) { Free(); };
       })),
       Key(VK_TAB)},
      {"edit: OnExit, a click on a button, the form", vForm,
       WithButton(Edit([](TEdit* Made, const TFree& Free) {
         Made->OnExit = [Free](TObject*) { Free(); };
       })),
       ClickOther},
      {"button: OnClick, a click", vControl, Button, Click},
      {"button: OnClick, a click, the form", vForm, Button, Click},
      {"button: OnClick, the Space key, the form", vForm, Button, Key(VK_SPACE)},
      {"button: OnClick, Enter on the default button, the form", vForm, AfterAnEdit(Button),
       FormKey(VK_RETURN)},
      {"button: OnClick, its accelerator, the form", vForm, AfterAnEdit(Button),
       FormKey('G', TShiftState{ssAlt})},
      {"button: OnEnter, a click", vControl, AfterAnEdit([this](const TFree& Free) -> TComponent* {
         auto* Made = Place<TButton>(20, 20, 75, 25);
         // OnEnter fires as the click moves the focus into the button, before its click is
         // delivered.
         Made->OnEnter = [Free](TObject*) { Free(); };
         return Made;
       }),
       Click},
      {"button: its action's OnExecute, a click", vControl, ActionButton, Click},
      {"button: its action's OnExecute, a click, the form", vForm, ActionButton, Click},
      {"button: its action's OnUpdate, the idle step, the form", vForm,
       [this](const TFree& Free) -> TComponent* {
         auto* Action = new TAction(FForm);
         // OnUpdate is hooked only after the button is linked, and the act calls
         // Application->DoIdle directly. The idle steps run while the form is shown happen while
         // it is disarmed, so they free nothing.
         Action->OnExecute = [](TObject*) {};
         auto* Made = Place<TButton>(20, 20, 75, 25);
         Made->SetAction(Action);
         Action->OnUpdate = [Free](TObject*) { Free(); };
         return Made;
       },
       [](TComponent*) { Application->DoIdle(); }},
      {"button: OnClick in the form's modal loop, the form", vForm, Button, Modal},
      {"close button: OnClose, a click, the form", vForm,
       [this](const TFree& Free) -> TComponent* {
         auto* Made = Place<TBitBtn>(20, 20, 75, 25);
         // The bkClose kind makes a click close the form, which reaches the form's OnClose.
         Made->SetKind(bkClose);
         FForm->OnClose = [Free](TObject*, TCloseAction&) { Free(); };
         return Made;
       },
       Click},
      {"check box: OnClick, a click", vControl,
       [this, OnClick](const TFree& Free) -> TComponent* {
         // The check box is 97x17, and the click lands at its centre.
         return OnClick(Place<TCheckBox>(20, 20, 97, 17), Free);
       },
       Click},
      {"check box: OnEnter, its accelerator", vControl,
       AfterAnEdit([this](const TFree& Free) -> TComponent* {
         auto* Made = Place<TCheckBox>(20, 20, 97, 17);
         // The "&Loop" caption makes Alt+L move the focus to the check box, which fires OnEnter.
         Made->SetCaption("&Loop");
         Made->OnEnter = [Free](TObject*) { Free(); };
         return Made;
       }),
       FormKey('L', TShiftState{ssAlt})},
      {"radio button: OnClick, a click", vControl,
       [this, OnClick](const TFree& Free) -> TComponent* {
         return OnClick(Place<TRadioButton>(20, 20, 113, 17), Free);
       },
       Click},
      {"radio button: OnEnter, its accelerator, the form", vForm,
       AfterAnEdit([this](const TFree& Free) -> TComponent* {
         auto* Made = Place<TRadioButton>(20, 20, 113, 17);
         // The "&Web" caption makes Alt+W focus the radio button, which fires OnEnter.
         Made->SetCaption("&Web");
         Made->OnEnter = [Free](TObject*) { Free(); };
         return Made;
       }),
       FormKey('W', TShiftState{ssAlt})},
      {"panel: OnClick, a click", vControl,
       Panel([](TPanel* Made, const TFree& Free) { Made->OnClick = [Free](TObject*) { Free(); }; }),
       Click},
      {"panel: OnDblClick, a double click", vControl,
       Panel([](TPanel* Made, const TFree& Free) { Made->OnDblClick = [Free](TObject*) { Free(); }; }),
       DoubleClick},
      {"panel: OnContextPopup, a right click", vControl,
       Panel([](TPanel* Made, const TFree& Free) {
         // The right click reaches OnContextPopup, which frees the panel before any menu could be
         // shown.
         Made->OnContextPopup = [Free](TObject*, TPoint, bool&) { Free(); };
       }),
       RightClick},
      {"panel: a drop target's OnDragDrop frees the dragged panel", vControl, Dragged, Drag},
      {"panel: a drop target's OnDragDrop, the form", vForm, Dragged, Drag},
      {"panel: a dock site's OnDockDrop, docked from code, the form", vForm,
       Docked([](TPanel* Site, TPanel*, const TFree& Free) {
         // OnDockDrop fires on the site during the ManualDock of the act.
         Site->OnDockDrop = [Free](TObject*, TDragDockObject*, Integer, Integer) { Free(); };
       }),
       DockToSite},
      {"panel: its dock site's OnUnDock, floated from code", vControl,
       Docked([](TPanel* Site, TPanel* Client, const TFree& Free) {
         // The client is docked in the maker, and OnUnDock is set only afterwards, so the act's
         // ManualFloat to (300, 300, 80x60) is what undocks it.
         Client->ManualDock(Site);
         Site->OnUnDock = [Free](TObject*, TControl*, TWinControl*, bool&) { Free(); };
       }),
       [](TComponent* Made) { static_cast<TControl*>(Made)->ManualFloat(Bounds(300, 300, 80, 60)); }},
      {"panel: a dock site's OnGetSiteInfo, a dock drag, frees the dragged panel", vControl,
       SiteInfoFrees, DockDrag},
      {"panel: a dock site's OnGetSiteInfo, a dock drag, the form", vForm, SiteInfoFrees, DockDrag},
      {"paint box: OnClick, a click", vControl,
       PaintBox([](TPaintBox* Made, const TFree& Free) { Made->OnClick = [Free](TObject*) { Free(); }; }),
       Click},
      {"paint box: OnClick, a click, the form", vForm,
       PaintBox([](TPaintBox* Made, const TFree& Free) { Made->OnClick = [Free](TObject*) { Free(); }; }),
       Click},
      {"paint box: OnDblClick, a double click", vControl,
       PaintBox([](TPaintBox* Made, const TFree& Free) {
         Made->OnDblClick = [Free](TObject*) { Free(); };
       }),
       DoubleClick},
      {"paint box: OnContextPopup, a right click", vControl,
       PaintBox([](TPaintBox* Made, const TFree& Free) {
         Made->OnContextPopup = [Free](TObject*, TPoint, bool&) { Free(); };
       }),
       RightClick},
      {"speed button: OnMouseDown, a click", vControl,
       Speed([](TSpeedButton* Made, const TFree& Free) {
         // The mouse down frees the button, so the mouse up of the same click arrives with the
         // button gone.
         Made->OnMouseDown = [Free](TObject*, TMouseButton, TShiftState, Integer, Integer) { Free(); };
       }),
       Click},
      {"speed button: OnMouseUp, a click", vControl,
       Speed([](TSpeedButton* Made, const TFree& Free) {
         Made->OnMouseUp = [Free](TObject*, TMouseButton, TShiftState, Integer, Integer) { Free(); };
       }),
       Click},
      {"speed button: OnClick, its accelerator, the form", vForm,
       AfterAnEdit(Speed([](TSpeedButton* Made, const TFree& Free) {
         // The "&Speed" caption makes Alt+S click the speed button, even though the focus is in
         // the extra edit.
         Made->OnClick = [Free](TObject*) { Free(); };
       })),
       FormKey('S', TShiftState{ssAlt})},
      {"combo box: OnClick, the Down key", vControl,
       Combo([](TComboBox* Made, const TFree& Free) { Made->OnClick = [Free](TObject*) { Free(); }; }),
       Key(VK_DOWN)},
      {"combo box: OnDropDown, the F4 key", vControl,
       Combo([](TComboBox* Made, const TFree& Free) { Made->OnDropDown = [Free](TObject*) { Free(); }; }),
       Key(VK_F4)},
      {"combo box: OnKeyPress, Enter", vControl,
       Combo([](TComboBox* Made, const TFree& Free) {
         // The editable drop-down style is set so that Enter reaches the combo as a key press.
         Made->SetStyle(csDropDown);
         Made->OnKeyPress = [Free](TObject*, char&) { Free(); };
       }),
       Key(VK_RETURN)},
      {"list box: OnClick, a click", vControl, List, ClickAt(20, 25)},
      {"list box: OnClick, a click, the form", vForm, List, ClickAt(20, 25)},
      {"list view: OnSelectItem, a click", vControl,
       View([](TListView* Made, const TFree& Free) {
         // Clicking row 1, the second, selects it and fires OnSelectItem.
         Made->OnSelectItem = [Free](TObject*, TListItem*, bool) { Free(); };
       }),
       ClickRow(1)},
      {"list view: OnSelectItem, a click, the form", vForm,
       View([](TListView* Made, const TFree& Free) {
         Made->OnSelectItem = [Free](TObject*, TListItem*, bool) { Free(); };
       }),
       ClickRow(1)},
      {"list view: OnChange, the Down key", vControl,
       View([](TListView* Made, const TFree& Free) {
         Made->OnChange = [Free](TObject*, TListItem*, TItemChange) { Free(); };
       }),
       Key(VK_DOWN)},
      {"list view: OnChanging, a click", vControl,
       View([](TListView* Made, const TFree& Free) {
         // OnChanging fires before the state of row 2 changes, so the view is freed while it is
         // still asking whether it may make the change.
         Made->OnChanging = [Free](TObject*, TListItem*, TItemChange, bool&) { Free(); };
       }),
       ClickRow(2)},
      {"up-down: OnChanging, a click on an arrow", vControl,
       UpDown([](TUpDown* Made, const TFree& Free) {
         // The click on the upper half fires OnChanging before the position moves.
         Made->OnChanging = [Free](TObject*, bool&) { Free(); };
       }),
       ClickAt(8, 7)},
      {"up-down: OnClick, a click on an arrow, the form", vForm,
       UpDown([](TUpDown* Made, const TFree& Free) {
         Made->OnClick = [Free](TObject*, TUDBtnType) { Free(); };
       }),
       ClickAt(8, 7)},
      {"page control: OnChanging, Ctrl+Tab", vControl,
       Pages([](TPageControl* Made, const TFree& Free) {
         // Ctrl+Tab asks to change page, which fires OnChanging before the page switches.
         Made->OnChanging = [Free](TObject*, bool&) { Free(); };
       }),
       Key(VK_TAB, TShiftState{ssCtrl})},
      {"page control: OnChange, a click on a tab", vControl,
       Pages([](TPageControl* Made, const TFree& Free) {
         Made->OnChange = [Free](TObject*) { Free(); };
       }),
       ClickTab(1)},
      {"page control: OnChange, a click on a tab, the form", vForm,
       Pages([](TPageControl* Made, const TFree& Free) {
         Made->OnChange = [Free](TObject*) { Free(); };
       }),
       ClickTab(1)},
      {"page control: an edit's OnExit, a click on another tab, the form", vForm,
       Pages([](TPageControl* Made, const TFree& Free) {
         // Page 0's only control is the edit the maker placed there.
         auto* Inside = static_cast<TEdit*>(Made->GetPage(0)->GetControl(0));
         Inside->OnExit = [Free](TObject*) { Free(); };
       }),
       [ClickTab](TComponent* Made) {
         // The edit on the first page is focused first, so the click on the second tab takes the
         // focus from it and fires OnExit.
         static_cast<TEdit*>(static_cast<TPageControl*>(Made)->GetPage(0)->GetControl(0))->SetFocus();
         ClickTab(1)(Made);
       }},
      {"track bar: OnChange, a click on its channel", vControl, Track, ClickAt(140, 20)},
      {"form: OnShow, shown again", vForm,
       Form([](TForm* Made, const TFree& Free) {
         // The count is held in a shared_ptr because the handler is copied into OnShow. The first
         // Show in the loop, while disarmed, counts 1, and the act's Hide and Show counts 2 and
         // frees.
         auto Shown = std::make_shared<int>(0);
         Made->OnShow = [Free, Shown](TObject*) {
           if (++*Shown == 2) Free();
         };
       }),
       [](TComponent* Made) {
         // OnShow fires again only because the form is hidden first.
         static_cast<TForm*>(Made)->Hide();
         static_cast<TForm*>(Made)->Show();
       }},
      {"form: OnHide, hidden", vForm,
       Form([](TForm* Made, const TFree& Free) { Made->OnHide = [Free](TObject*) { Free(); }; }),
       [](TComponent* Made) { static_cast<TForm*>(Made)->Hide(); }},
      {"form: OnActivate, a click taking the activation back", vForm,
       Form([](TForm* Made, const TFree& Free) {
         auto Activations = std::make_shared<int>(0);
         Made->OnActivate = [Free, Activations](TObject*) {
           if (++*Activations == 2) Free();
         };
       }),
       ActivateAgain},
      {"form: OnCloseQuery, the close box", vForm,
       Form([](TForm* Made, const TFree& Free) {
         // The form is freed while the close is still only being asked about.
         Made->OnCloseQuery = [Free](TObject*, bool&) { Free(); };
       }),
       CloseBox},
      {"form: OnClose, the close box", vForm,
       Form([](TForm* Made, const TFree& Free) {
         // The form is freed inside OnClose, before the close action that OnClose returns is
         // applied.
         Made->OnClose = [Free](TObject*, TCloseAction&) { Free(); };
       }),
       CloseBox},
      {"timer: OnTimer, the form", vForm, Timer, Later},
      {"paint box: OnPaint, painted", vControl,
       PaintBox([](TPaintBox* Made, const TFree& Free) {
         Made->OnPaint = [Free](TObject*) { Free(); };
       }),
       Repaint},
      {"paint box: OnPaint, painted, the form", vForm,
       PaintBox([](TPaintBox* Made, const TFree& Free) {
         Made->OnPaint = [Free](TObject*) { Free(); };
       }),
       Repaint},
      {"paint box: OnPaint, painted on a double-buffered form", vControl, Buffered, Repaint},
      {"paint box: OnPaint, painted on a double-buffered form, the form", vForm, Buffered, Repaint},
      {"panel: OnResize, a new size", vControl,
       Panel([](TPanel* Made, const TFree& Free) {
         Made->OnResize = [Free](TObject*) { Free(); };
       }),
       Resize},
      {"panel: OnResize, a new size, the form", vForm,
       Panel([](TPanel* Made, const TFree& Free) {
         Made->OnResize = [Free](TObject*) { Free(); };
       }),
       Resize},
      {"panel: OnResize, aligned to the form's client area, the form resized", vControl,
       Panel([](TPanel* Made, const TFree& Free) {
         // With alClient the panel is resized whenever the form is, so the act resizes the form
         // and OnResize fires through the alignment.
         Made->SetAlign(alClient);
         Made->OnResize = [Free](TObject*) { Free(); };
       }),
       [Resize](TComponent* Made) { Resize(GetParentForm(static_cast<TControl*>(Made))); }},
      {"panel: OnResize, aligned to the form's client area, the form resized, the form", vForm,
       Panel([](TPanel* Made, const TFree& Free) {
         Made->SetAlign(alClient);
         Made->OnResize = [Free](TObject*) { Free(); };
       }),
       [Resize](TComponent* Made) { Resize(GetParentForm(static_cast<TControl*>(Made))); }},
      {"list box: OnDrawItem, painted", vControl,
       OwnerDrawnList([](TListBox* Made, const TFree& Free) {
         Made->OnDrawItem = [Free](TWinControl*, Integer, TRect, TOwnerDrawState) { Free(); };
       }),
       Repaint},
      {"list box: OnDrawItem, painted, the form", vForm,
       OwnerDrawnList([](TListBox* Made, const TFree& Free) {
         Made->OnDrawItem = [Free](TWinControl*, Integer, TRect, TOwnerDrawState) { Free(); };
       }),
       Repaint},
      {"list box: OnMeasureItem, an item added", vControl,
       OwnerDrawnList([](TListBox* Made, const TFree& Free) {
         // Adding "Damson" to the variable-height list asks OnMeasureItem for its height, and that
         // call frees.
         Made->OnMeasureItem = [Free](TWinControl*, Integer, Integer&) { Free(); };
       }),
       [](TComponent* Made) { static_cast<TListBox*>(Made)->GetItems()->Add("Damson"); }},
      {"combo box: OnDrawItem, painted", vControl,
       Combo([](TComboBox* Made, const TFree& Free) {
         Made->SetStyle(csOwnerDrawFixed);
         // Selecting item 0 gives the closed combo an item to draw in its own area when it is
         // painted.
         Made->SetItemIndex(0);
         Made->OnDrawItem = [Free](TWinControl*, Integer, TRect, TOwnerDrawState) { Free(); };
       }),
       Repaint},
      {"combo box: OnDrawItem, painted, the form", vForm,
       Combo([](TComboBox* Made, const TFree& Free) {
         Made->SetStyle(csOwnerDrawFixed);
         Made->SetItemIndex(0);
         Made->OnDrawItem = [Free](TWinControl*, Integer, TRect, TOwnerDrawState) { Free(); };
       }),
       Repaint},
      {"combo box: OnDrawItem, its list dropped", vControl,
       Combo([](TComboBox* Made, const TFree& Free) {
         Made->SetStyle(csOwnerDrawFixed);
         Made->OnDrawItem = [Free](TWinControl*, Integer Index, TRect, TOwnerDrawState) {
           // A call with a negative index is ignored; only a call for one of the three items,
           // drawn once F4 drops the list, frees.
           if (Index >= 0) Free();
         };
       }),
       Key(VK_F4)},
      {"status bar: OnDrawPanel, painted", vControl, Status, Repaint},
      {"status bar: OnDrawPanel, painted, the form", vForm, Status, Repaint},
      {"list view: OnCustomDraw, painted", vControl,
       View([](TListView* Made, const TFree& Free) {
         Made->OnCustomDraw = [Free](TCustomListView*, const TRect&, bool&) { Free(); };
       }),
       Repaint},
      {"list view: OnCustomDraw, painted, the form", vForm,
       View([](TListView* Made, const TFree& Free) {
         Made->OnCustomDraw = [Free](TCustomListView*, const TRect&, bool&) { Free(); };
       }),
       Repaint},
      {"list view: OnCustomDrawItem, painted", vControl,
       View([](TListView* Made, const TFree& Free) {
         Made->OnCustomDrawItem = [Free](TCustomListView*, TListItem*, TCustomDrawState, bool&) {
           Free();
         };
       }),
       Repaint},
      {"list view: OnCustomDrawItem, painted, the form", vForm,
       View([](TListView* Made, const TFree& Free) {
         Made->OnCustomDrawItem = [Free](TCustomListView*, TListItem*, TCustomDrawState, bool&) {
           Free();
         };
       }),
       Repaint},
      {"list view: OnCompare, sorted", vControl,
       View([](TListView* Made, const TFree& Free) {
         Made->OnCompare = [Free](TObject*, TListItem*, TListItem*, Integer, Integer&) { Free(); };
       }),
       Sort},
      {"list view: OnCompare, sorted, the form", vForm,
       View([](TListView* Made, const TFree& Free) {
         Made->OnCompare = [Free](TObject*, TListItem*, TListItem*, Integer, Integer&) { Free(); };
       }),
       Sort},
      {"list view: OnData, painted", vControl, Virtual(OnDataFrees), Repaint},
      {"list view: OnData, painted, the form", vForm, Virtual(OnDataFrees), Repaint},
      {"list view: OnDeletion, a virtual list's item deleted", vControl, Virtual(OnDeletionFrees),
       DeleteRow},
      {"list view: OnInsert, an item inserted in a virtual list", vControl,
       Virtual([](TListView* Made, const TFree& Free) {
         // Insert(1) on the virtual list fires OnInsert for the new item.
         Made->OnInsert = [Free](TObject*, TListItem*) { Free(); };
       }),
       [](TComponent* Made) { static_cast<TListView*>(Made)->GetItems()->Insert(1); }},
      {"list view: OnChange, a selection of two cleared", vControl,
       View([](TListView* Made, const TFree& Free) {
         Made->SetMultiSelect(true);
         // SelectAll selects every item, so ClearSelection changes each of them and fires
         // OnChange.
         Made->SelectAll();
         Made->OnChange = [Free](TObject*, TListItem*, TItemChange) { Free(); };
       }),
       [](TComponent* Made) { static_cast<TListView*>(Made)->ClearSelection(); }},
      {"list view: OnCompare, sorted at the end of an update", vControl,
       View([](TListView* Made, const TFree& Free) {
         // With text sorting on, the EndUpdate call sorts the items, including "Four", which was
         // added during the update, so OnCompare runs inside it.
         Made->SetSortType(stText);
         Made->OnCompare = [Free](TObject*, TListItem*, TListItem*, Integer, Integer&) { Free(); };
       }),
       [](TComponent* Made) {
         TListItems* Items = static_cast<TListView*>(Made)->GetItems();
         Items->BeginUpdate();
         Items->Add()->SetCaption("Four");
         Items->EndUpdate();
       }},
      {"list view: OnChange, an item's caption set", vControl,
       View([](TListView* Made, const TFree& Free) {
         Made->OnChange = [Free](TObject*, TListItem*, TItemChange) { Free(); };
       }),
       [](TComponent* Made) {
         // Setting the caption of the second item fires OnChange.
         static_cast<TListView*>(Made)->GetItems()->GetItem(1)->SetCaption("New");
       }},
      {"list view: OnDeletion, an item deleted", vControl, View(OnDeletionFrees), DeleteRow},
      {"list view: OnDeletion, an item deleted, the form", vForm, View(OnDeletionFrees), DeleteRow},
      {"list view: OnDeletion, the items cleared", vControl, View(OnDeletionFrees),
       [](TComponent* Made) { static_cast<TListView*>(Made)->GetItems()->Clear(); }},
      {"list view: OnCompare, sorted without a window", vControl, Unplaced, Sort},
      {"list view: OnCompare, sorted without a window, the form", vForm, Unplaced, Sort},
  };
  for (const auto& c : Cases) {
    // The case name is attached to every failure reported in this iteration.
    SCOPED_TRACE(c.Name);
    NewForm();
    // Freed lets only the first call free, so a handler that runs again after the free returns at
    // once.
    bool Freed = false;
    // Handlers that run while the form is shown (its first paint) free
    // nothing yet: what the user does frees.
    bool Armed = false;
    // Made is declared before Make is called, so Free can capture it by reference. It is set only
    // when Make returns, and a call before that is stopped by the Armed check.
    TComponent* Made = nullptr;
    Made = c.Make([&] {
      if (Freed || !Armed) return;
      Freed = true;
      // Freeing the form frees every control it owns. FForm is then set to null so that NewForm
      // and the base teardown do not free it again. In the control case only Made goes, and the
      // form is freed by the next NewForm.
      if (c.Victim == vForm) {
        delete FForm;
        FForm = nullptr;
      } else {
        delete Made;
      }
    });
    // Show and the first run to idle happen while disarmed, so the first paint, the first focus
    // and the first activation free nothing.
    FForm->Show();
    TUITest::RunUntilIdle();
    Armed = true;
    // The act must be what reaches the handler; some acts wait or pump inside themselves.
    c.Act(Made);
    TUITest::RunUntilIdle();
    EXPECT_TRUE(Freed);
    // After the free, no window and no control may still hold the mouse capture, and no drag may
    // be in progress.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    EXPECT_EQ(DragControl(), nullptr);
    // Input still held after the checks is let go, so the wait and the probe start from a clean
    // input state.
    TUITest::ReleaseAll();
    // Later timers find nothing of what went.
    Wait(300);
    ExpectInputGoesOn();
    // HasFailure also counts failures from earlier cases, so the loop stops at the first case that
    // fails rather than piling up failures after it.
    if (HasFailure()) break;
  }
}

}  // namespace
