// Handlers that free their own control, or the form it is on, from each
// way the user reaches them (a click, a held button, a key, an
// accelerator, a paint, the mouse entering or leaving): the widget does
// nothing more once its handler returns, the sanitizer build proves that
// nothing freed is touched, the mouse capture is given back and the rest
// of the program goes on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "testing/ui/ui_test_kit.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_button.h"
#include "widgets/ws_combo_box.h"
#include "widgets/ws_edit.h"
#include "widgets/ws_list_view.h"
#include "widgets/ws_page_control.h"
#include "widgets/ws_panel.h"
#include "widgets/ws_rad_chk.h"
#include "widgets/ws_spin_buttons.h"
#include "widgets/ws_spin_edit.h"
#include "widgets/ws_tabs.h"

namespace widgetstest {
namespace {

// A framed edit that shows its drop button.
class TFreeingDropEdit : public TWsCustomEdit {
 public:
  using TWsCustomEdit::TWsCustomEdit;
  using TWsCustomEdit::SetDropButtonVisible;
};

// Fixture for handlers that free their control or their form. Each case builds a form with
// NewForm, shows it, acts, then lets idle work and timers run. TearDown frees whatever form is
// left; FForm is null after a case freed the form, and deleting null does nothing.
class FreeingHandlerTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    FDisplay.UseFixedMetricFonts();
  }
  void TearDown() override {
    TUITest::ReleaseAll();
    delete FForm;
    WidgetsTest::TearDown();
  }
  void NewForm() {
    // Any earlier form goes first, so each case starts from one empty 320×240 form.
    delete FForm;
    FForm = new TForm(Application);
    FForm->SetBounds(0, 0, 320, 240);
  }
  void Show() {
    // Running until idle lets the form finish showing, including its first paint, before the case
    // acts.
    FForm->Show();
    TUITest::RunUntilIdle();
  }
  TWsSpinButtons* MakeSpin() {
    auto* Spin = new TWsSpinButtons(FForm);
    Spin->SetParent(FForm);
    Spin->SetBounds(20, 20, 16, 30);
    // A tab stop lets the key cases give the buttons focus before pressing Up or Down.
    Spin->SetTabStop(true);
    return Spin;
  }
  TWsSpinEdit* MakeSpinEdit() {
    auto* Edit = new TWsSpinEdit(FForm);
    Edit->SetParent(FForm);
    Edit->SetBounds(20, 20, 80, 22);
    Edit->SetMax(100);
    return Edit;
  }
  TWsPageControl* MakePages() {
    auto* Pages = new TWsPageControl(FForm);
    Pages->SetParent(FForm);
    Pages->SetBounds(10, 10, 280, 180);
    // The ampersands make C the accelerator of the second page, which the Alt+C case uses. The
    // first page is active, so clicking the second tab changes page and clicking the first hits
    // the selected tab.
    for (const char* Caption : {"&General", "&Colours", "&Sizes"}) {
      auto* Page = new TWsTabSheet(FForm);
      Page->SetCaption(Caption);
      Page->SetPageControl(Pages);
    }
    Pages->SetShowCloseButton(true);
    Pages->SetTabStop(true);
    Pages->SetActivePage(Pages->Pages(0));
    return Pages;
  }
  TWsCustomTabControl* MakeTabs() {
    auto* Tabs = new TWsCustomTabControl(FForm);
    Tabs->SetParent(FForm);
    Tabs->SetBounds(10, 10, 280, 100);
    for (const char* Caption : {"&One", "&Two", "T&hree"}) {
      auto* Tab = new TWsTabData;
      Tab->SetCaption(Caption);
      Tabs->GetTabDataList()->Add(Tab);
    }
    Tabs->SetShowCloseButton(true);
    Tabs->SetTabStop(true);
    Tabs->UpdateTabs();
    Tabs->SetTabIndex(0);
    return Tabs;
  }
  static void ClickTab(TWsCustomTabControl* Tabs, Integer Index) {
    // UpdateLayout runs first so that TabRect gives the tab's current place. The click goes to the
    // tab's centre: a rect of (10,2)-(70,22) gives client point (40,12), which becomes a screen
    // point before anything is pressed.
    Tabs->UpdateLayout();
    const TRect R = Tabs->TabRect(Index);
    // In screen coordinates: the press may free the tabs.
    const TPoint At = Tabs->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    TUITest::ClickAt(nullptr, At.X, At.Y);
  }
  static void Wait(uint64_t Ms) {
    // Moves the test clock 10 ms at a time and runs idle work after each step, so timers fire as
    // they fall due. Wait(500) takes 50 steps, and a length that is not a multiple of 10 rounds
    // up: 505 takes 51 steps.
    for (uint64_t i = 0; i < Ms; i += 10) {
      AdvanceTestClock(10);
      TUITest::RunUntilIdle();
    }
  }

  ztest::TDisplayGuard FDisplay;
  // The current form, or null once a case has freed it.
  TForm* FForm = nullptr;
};

TEST_F(FreeingHandlerTest, AHandlerThatFreesItsControlOrItsFormIsTheLastThingTheControlDoes) {
  // vControl frees the made control alone; vForm frees the whole form and everything on it.
  enum TVictim { vControl, vForm };
  // Made on the form, with Free to call from the handler under test; Act
  // is what the user does.
  using TMake = std::function<TControl*(const std::function<void()>& Free)>;
  using TAct = std::function<void(TControl* Control)>;
  // Each factory takes a hook that attaches Free to one handler, and returns a TMake that builds
  // the control on the current form. The hooks are plain function pointers, so only lambdas that
  // capture nothing, like UpRight below, can be passed.
  auto Spin = [this](void (*Hook)(TWsSpinButtons*, std::function<void()>)) -> TMake {
    return [this, Hook](const std::function<void()>& Free) {
      TWsSpinButtons* Made = MakeSpin();
      Hook(Made, Free);
      return Made;
    };
  };
  auto UpRight = [](TWsSpinButtons* Made, std::function<void()> Free) {
    Made->OnUpRightClick = [Free](TObject*) { Free(); };
  };
  auto DownLeft = [](TWsSpinButtons* Made, std::function<void()> Free) {
    Made->OnDownLeftClick = [Free](TObject*) { Free(); };
  };
  auto Edit = [this](void (*Hook)(TWsSpinEdit*, std::function<void()>)) -> TMake {
    return [this, Hook](const std::function<void()>& Free) {
      TWsSpinEdit* Made = MakeSpinEdit();
      Hook(Made, Free);
      return Made;
    };
  };
  auto Pages = [this](void (*Hook)(TWsCustomTabControl*, std::function<void()>)) -> TMake {
    return [this, Hook](const std::function<void()>& Free) {
      TWsPageControl* Made = MakePages();
      Hook(Made, Free);
      return Made;
    };
  };
  auto Tabs = [this](void (*Hook)(TWsCustomTabControl*, std::function<void()>)) -> TMake {
    return [this, Hook](const std::function<void()>& Free) {
      TWsCustomTabControl* Made = MakeTabs();
      Hook(Made, Free);
      return Made;
    };
  };
  auto OnClose = [](TWsCustomTabControl* Made, std::function<void()> Free) {
    Made->OnClose = [Free](TObject*, bool& Allow) {
      // Allow is set to true so the close goes ahead, and then Free runs.
      Allow = true;
      Free();
    };
  };
  auto OnChange = [](TWsCustomTabControl* Made, std::function<void()> Free) {
    Made->OnChange = [Free](TObject*) { Free(); };
  };
  auto OnChanging = [](TWsCustomTabControl* Made, std::function<void()> Free) {
    Made->OnChanging = [Free](TObject*, Integer, bool&) { Free(); };
  };
  auto OnTabClick = [](TWsCustomTabControl* Made, std::function<void()> Free) {
    Made->OnTabClick = [Free](TObject*) { Free(); };
  };
  auto OnMouseDown = [](TWsCustomTabControl* Made, std::function<void()> Free) {
    Made->OnMouseDown = [Free](TObject*, TMouseButton, TShiftState, Integer, Integer) { Free(); };
  };
  // These click a sub-button the control exposes, not a point on the screen.
  auto ClickUp = [](TControl* Made) { TUITest::Click(static_cast<TWsSpinButtons*>(Made)->GetUpRightButton()); };
  auto ClickDown = [](TControl* Made) {
    TUITest::Click(static_cast<TWsSpinButtons*>(Made)->GetDownLeftButton());
  };
  auto Key = [](Word Pressed, TShiftState Shift = {}) -> TAct {
    // The control gets focus first so the key reaches it. Shift defaults to no modifiers.
    return [Pressed, Shift](TControl* Made) {
      static_cast<TWinControl*>(Made)->SetFocus();
      TUITest::PressKey(Pressed, Shift);
    };
  };
  auto CloseButton = [](TControl* Made) { TUITest::Click(static_cast<TWsCustomTabControl*>(Made)->GetCloseButton()); };
  // Tab 1 is not selected, so clicking it changes tab. Tab 0 is the selected one, so clicking it
  // brings no change and only the press handler frees.
  auto SecondTab = [](TControl* Made) { ClickTab(static_cast<TWsCustomTabControl*>(Made), 1); };
  auto FirstTab = [](TControl* Made) { ClickTab(static_cast<TWsCustomTabControl*>(Made), 0); };
  auto EditUp = [](TControl* Made) { TUITest::Click(static_cast<TWsSpinEdit*>(Made)->ButtonOf(0)); };
  // At the control's centre, taken first: the press may free it already.
  auto Click = [](TControl* Made) {
    // For a 90×25 button the client point is (45,12).
    const TPoint At = Made->ClientToScreen(TPoint{Made->GetWidth() / 2, Made->GetHeight() / 2});
    TUITest::ClickAt(nullptr, At.X, At.Y);
  };
  auto OnClick = [this](TControl* Made, const std::function<void()>& Free) {
    // Shared by the button, check box and radio button: it places the new control on the form and
    // makes its OnClick call Free.
    Made->SetParent(FForm);
    Made->SetBounds(20, 20, 90, 25);
    Made->OnClick = [Free](TObject*) { Free(); };
    return Made;
  };
  auto Button = [this, OnClick](const std::function<void()>& Free) -> TControl* {
    return OnClick(new TWsButton(FForm), Free);
  };
  auto CheckBox = [this, OnClick](const std::function<void()>& Free) -> TControl* {
    return OnClick(new TWsCheckBox(FForm), Free);
  };
  auto Radio = [this, OnClick](const std::function<void()>& Free) -> TControl* {
    return OnClick(new TWsRadioButton(FForm), Free);
  };
  // OnChange frees it, or OnClick (which comes first) with ByClick, or
  // OnResize with ByResize.
  auto Combo = [this](TComboBoxStyle Style, bool ByClick = false, bool ByResize = false) -> TMake {
    return [this, Style, ByClick, ByResize](const std::function<void()>& Free) -> TControl* {
      auto* Box = new TWsComboBox(FForm);
      Box->SetParent(FForm);
      Box->SetBounds(20, 20, 120, 21);
      Box->SetStyle(Style);
      // The items begin with A, B and C, so typing "b" or "c" picks Banana or Cherry and changes
      // the box.
      for (const char* Item : {"Apple", "Banana", "Cherry"}) Box->GetItems()->Add(Item);
      // The ternary picks which event member receives the handler; the others stay empty.
      if (ByResize)
        Box->OnResize = [Free](TObject*) { Free(); };
      else
        (ByClick ? Box->OnClick : Box->OnChange) = [Free](TObject*) { Free(); };
      return Box;
    };
  };
  auto Type = [](const char* Text) -> TAct {
    return [Text](TControl* Made) {
      static_cast<TWinControl*>(Made)->SetFocus();
      TUITest::TypeText(Text);
    };
  };
  auto DropButton = [this](const std::function<void()>& Free) -> TControl* {
    auto* Edit = new TFreeingDropEdit(FForm);
    Edit->SetParent(FForm);
    Edit->SetBounds(20, 20, 120, 21);
    // SetDropButtonVisible is made reachable by the subclass above, so the button shows and
    // Alt+Down can open it.
    Edit->SetDropButtonVisible(true);
    Edit->OnDropOpen = [Free](TObject*) { Free(); };
    return Edit;
  };

  // Painted again, as a window over it going would ask.
  auto Repaint = [](TControl* Made) {
    // Invalidate marks the whole control and UpdateWindow paints it at once, so the paint handlers
    // run inside the act and not at a later idle.
    Made->Invalidate();
    UpdateWindow(static_cast<TWinControl*>(Made)->GetHandle());
  };
  auto OnPaintBackground = [](TWsCustomTabControl* Made, std::function<void()> Free) {
    Made->OnPaintBackground = [Free](TObject*, TCanvas*, const TRect&, bool&) { Free(); };
  };
  auto OnPaintTabBackground = [](TWsCustomTabControl* Made, std::function<void()> Free) {
    Made->OnPaintTabBackground = [Free](TObject*, TCanvas*, Integer, const TRect&, bool&) { Free(); };
  };
  auto OnPaintCardBackground = [](TWsCustomTabControl* Made, std::function<void()> Free) {
    Made->OnPaintCardBackground = [Free](TObject*, TCanvas*, Integer, const TRect&, bool&) { Free(); };
  };
  auto OnGetTextColor = [](TWsCustomTabControl* Made, std::function<void()> Free) {
    Made->OnGetTextColor = [Free](TObject*, Integer, TWsTextStyle, TColor&, bool&) { Free(); };
  };
  // The second tab disabled: its caption asks twice, for the highlight and
  // for the shadow.
  auto OnGetTextColorDisabled = [](TWsCustomTabControl* Made, std::function<void()> Free) {
    // Frees only on the disabled-highlight request, so the colour requests of the enabled tabs,
    // and the other disabled request, never free.
    Made->GetTabDataList()->Items(1)->SetEnabled(false);
    Made->OnGetTextColor = [Free](TObject*, Integer, TWsTextStyle Style, TColor&, bool&) {
      if (Style == txDisabledHighlight) Free();
    };
  };
  auto OnResize = [](TWsCustomTabControl* Made, std::function<void()> Free) {
    Made->OnResize = [Free](TObject*) { Free(); };
  };
  auto SpinResize = [](TWsSpinButtons* Made, std::function<void()> Free) {
    Made->OnResize = [Free](TObject*) { Free(); };
  };
  auto SpinEditResize = [](TWsSpinEdit* Made, std::function<void()> Free) {
    Made->OnResize = [Free](TObject*) { Free(); };
  };
  // A new size, given from code as an alignment would.
  auto Resize = [](TControl* Made) {
    // Width grows by 30 and height by 20, so the 280×100 tab control becomes 310×120.
    Made->SetBounds(Made->GetLeft(), Made->GetTop(), Made->GetWidth() + 30, Made->GetHeight() + 20);
  };
  auto OwnerDrawnCombo = [this](const std::function<void()>& Free) -> TControl* {
    auto* Box = new TWsComboBox(FForm);
    Box->SetParent(FForm);
    Box->SetBounds(20, 20, 120, 21);
    Box->SetStyle(csOwnerDrawFixed);
    for (const char* Item : {"Apple", "Banana", "Cherry"}) Box->GetItems()->Add(Item);
    // An item is selected so the box has an item to draw in its field.
    Box->SetItemIndex(0);
    Box->OnDrawItem = [Free](TWinControl*, Integer, TRect, TOwnerDrawState) { Free(); };
    return Box;
  };
  auto Panel = [this](const std::function<void()>& Free) -> TControl* {
    auto* Made = new TWsPanel(FForm);
    Made->SetParent(FForm);
    Made->SetBounds(20, 20, 120, 80);
    Made->SetCaption("Panel");
    // The panel frees itself, or its form, from inside its own paint.
    Made->OnPaint = [Free](TObject*) { Free(); };
    return Made;
  };
  // A page's own background.
  auto SheetBackground = [this](const std::function<void()>& Free) -> TControl* {
    TWsPageControl* Made = MakePages();
    Made->Pages(0)->OnPaintBackground = [Free](TObject*, TCanvas*, const TRect&, bool&) { Free(); };
    return Made;
  };
  // Page 0 is repainted rather than the page control, since the handler sits on that page.
  auto RepaintSheet = [Repaint](TControl* Made) { Repaint(static_cast<TWsPageControl*>(Made)->Pages(0)); };
  // The mouse moved onto the control from off the form, or off the form
  // from the control.
  auto MoveOnto = [](TControl* Made) {
    // (700,500) lies off the 320×240 form, so the move back to the centre is an entry onto the
    // control.
    const TPoint At = Made->ClientToScreen(TPoint{Made->GetWidth() / 2, Made->GetHeight() / 2});
    TUITest::MouseMove(nullptr, 700, 500);
    TUITest::MouseMove(nullptr, At.X, At.Y);
  };
  auto MoveOff = [MoveOnto](TControl* Made) {
    // It enters first so there is something to leave, then goes back off the form.
    MoveOnto(Made);
    TUITest::MouseMove(nullptr, 700, 500);
  };
  auto LeavingButton = [this](const std::function<void()>& Free) -> TControl* {
    auto* Made = new TWsButton(FForm);
    Made->SetParent(FForm);
    Made->SetBounds(20, 20, 90, 25);
    // The button's own OnMouseLeave frees it, or the form, as the mouse goes off the form.
    Made->OnMouseLeave = [Free](TObject*) { Free(); };
    return Made;
  };
  // A panel on a panel whose OnMouseEnter (or OnMouseLeave), which hears
  // of the mouse entering (or leaving) the inner one, frees.
  auto InnerPanel = [this](bool ByLeave) -> TMake {
    return [this, ByLeave](const std::function<void()>& Free) -> TControl* {
      auto* Outer = new TWsPanel(FForm);
      Outer->SetParent(FForm);
      Outer->SetBounds(20, 20, 200, 150);
      (ByLeave ? Outer->OnMouseLeave : Outer->OnMouseEnter) = [Free](TObject*) { Free(); };
      auto* Made = new TWsPanel(FForm);
      // The inner panel sits at (40,40) inside the 200×150 outer one, so its centre lies inside
      // both. For vControl only this inner panel is freed, and the outer one stays.
      Made->SetParent(Outer);
      Made->SetBounds(40, 40, 100, 60);
      return Made;
    };
  };
  auto DrawnList = [this](const std::function<void()>& Free) -> TControl* {
    auto* Made = new TWsListView(FForm);
    Made->SetParent(FForm);
    Made->SetBounds(20, 20, 200, 120);
    // A report view with one column and three items, so custom drawing is asked for each item row.
    Made->SetViewStyle(vsReport);
    Made->GetColumns()->Add()->SetWidth(100);
    for (const char* Caption : {"One", "Two", "Three"})
      Made->GetItems()->Add()->SetCaption(Caption);
    Made->OnCustomDrawItem = [Free](TCustomListView*, TListItem*, TCustomDrawState, bool&) {
      Free();
    };
    return Made;
  };

  const struct {
    const char* Name;
    TVictim Victim;
    TMake Make;
    TAct Act;
  } Cases[] = {
      {"spin buttons: OnUpRightClick, a click", vControl, Spin(UpRight), ClickUp},
      {"spin buttons: OnUpRightClick, a click, the form", vForm, Spin(UpRight), ClickUp},
      {"spin buttons: OnDownLeftClick, a click", vControl, Spin(DownLeft), ClickDown},
      {"spin buttons: OnUpRightClick, the Up key", vControl, Spin(UpRight), Key(VK_UP)},
      {"spin buttons: OnDownLeftClick, the Down key", vControl, Spin(DownLeft), Key(VK_DOWN)},
      {"spin edit: OnChanging, its up button", vControl,
       Edit([](TWsSpinEdit* Made, std::function<void()> Free) {
         Made->OnChanging = [Free](TObject*, bool&) { Free(); };
       }),
       EditUp},
      {"spin edit: OnButtonClick, its up button, the form", vForm,
       Edit([](TWsSpinEdit* Made, std::function<void()> Free) {
         Made->OnButtonClick = [Free](TObject*, TSpinButtonType) { Free(); };
       }),
       EditUp},
      {"spin edit: OnChanging, the Up key", vControl,
       Edit([](TWsSpinEdit* Made, std::function<void()> Free) {
         Made->OnChanging = [Free](TObject*, bool&) { Free(); };
       }),
       Key(VK_UP)},
      {"page control: OnClose, the close button", vControl, Pages(OnClose), CloseButton},
      {"page control: OnClose, the close button, the form", vForm, Pages(OnClose), CloseButton},
      {"page control: OnChange, a click on a tab", vControl, Pages(OnChange), SecondTab},
      {"page control: OnChange, a click on a tab, the form", vForm, Pages(OnChange), SecondTab},
      {"page control: OnChanging, a click on a tab", vControl, Pages(OnChanging), SecondTab},
      {"page control: OnTabClick, a click on a tab", vControl, Pages(OnTabClick), SecondTab},
      {"page control: OnMouseDown, a click on the selected tab", vControl, Pages(OnMouseDown), FirstTab},
      {"page control: OnChange, the Right key", vControl, Pages(OnChange), Key(VK_RIGHT)},
      {"page control: OnChange, an accelerator", vControl, Pages(OnChange),
       [](TControl* Made) {
         // Typed on the form: the keys' releases go to its window.
         SetFocus(GetParentForm(Made)->GetHandle());
         // Alt+C picks "&Colours", the second page, which changes page and fires OnChange.
         TUITest::PressKey('C', TShiftState{ssAlt});
       }},
      {"tab control: OnClose, the close button", vControl, Tabs(OnClose), CloseButton},
      {"tab control: OnChange, a click on a tab", vControl, Tabs(OnChange), SecondTab},
      {"tab control: OnChanging, the Right key", vControl, Tabs(OnChanging), Key(VK_RIGHT)},
      {"tab control: OnTabClick, the Right key", vControl, Tabs(OnTabClick), Key(VK_RIGHT)},
      {"button: OnClick, a click", vControl, Button, Click},
      {"button: OnClick, a click, the form", vForm, Button, Click},
      {"button: OnClick, the Space key", vControl, Button, Key(VK_SPACE)},
      {"check box: OnClick, a click", vControl, CheckBox, Click},
      {"check box: OnClick, the Space key", vControl, CheckBox, Key(VK_SPACE)},
      {"radio button: OnClick, a click", vControl, Radio, Click},
      {"combo box: OnChange, a letter typed in its list", vControl, Combo(csDropDownList), Type("b")},
      {"combo box: OnChange, a letter typed in its field", vControl, Combo(csDropDown), Type("c")},
      {"combo box: OnClick, the wheel", vControl, Combo(csDropDownList, true),
       [](TControl* Made) {
         static_cast<TWinControl*>(Made)->SetFocus();
         // A wheel notch at (5,5) inside the focused box. With ByClick set, OnClick is the handler
         // that frees.
         TUITest::MouseWheel(Made, 5, 5, -1);
       }},
      {"edit: OnDropOpen, Alt+Down", vControl, DropButton, Key(VK_DOWN, TShiftState{ssAlt})},
      {"page control: OnPaintBackground, painted", vControl, Pages(OnPaintBackground), Repaint},
      {"page control: OnPaintBackground, painted, the form", vForm, Pages(OnPaintBackground), Repaint},
      {"page control: OnPaintTabBackground, painted", vControl, Pages(OnPaintTabBackground), Repaint},
      {"page control: OnPaintTabBackground, painted, the form", vForm, Pages(OnPaintTabBackground), Repaint},
      {"page control: OnPaintCardBackground, painted", vControl, Pages(OnPaintCardBackground), Repaint},
      {"page control: OnGetTextColor, painted", vControl, Pages(OnGetTextColor), Repaint},
      {"page control: OnGetTextColor, painted, the form", vForm, Pages(OnGetTextColor), Repaint},
      {"page control: OnGetTextColor of a disabled tab, painted", vControl, Pages(OnGetTextColorDisabled),
       Repaint},
      {"page control: a page's OnPaintBackground, painted", vControl, SheetBackground, RepaintSheet},
      {"page control: a page's OnPaintBackground, painted, the form", vForm, SheetBackground, RepaintSheet},
      {"tab control: OnPaintBackground, painted", vControl, Tabs(OnPaintBackground), Repaint},
      {"tab control: OnPaintTabBackground, painted", vControl, Tabs(OnPaintTabBackground), Repaint},
      {"tab control: OnGetTextColor, painted, the form", vForm, Tabs(OnGetTextColor), Repaint},
      {"tab control: OnResize, a new size", vControl, Tabs(OnResize), Resize},
      {"page control: OnResize, a new size, the form", vForm, Pages(OnResize), Resize},
      {"spin buttons: OnResize, a new size", vControl, Spin(SpinResize), Resize},
      {"spin edit: OnResize, a new size", vControl, Edit(SpinEditResize), Resize},
      {"combo box: OnResize, a new size", vControl, Combo(csDropDown, false, true), Resize},
      {"combo box: OnDrawItem, painted", vControl, OwnerDrawnCombo, Repaint},
      {"combo box: OnDrawItem, painted, the form", vForm, OwnerDrawnCombo, Repaint},
      {"panel: OnPaint, painted", vControl, Panel, Repaint},
      {"panel: OnPaint, painted, the form", vForm, Panel, Repaint},
      {"button: OnMouseLeave, the mouse moved off the form", vControl, LeavingButton, MoveOff},
      {"button: OnMouseLeave, the mouse moved off the form, the form", vForm, LeavingButton,
       MoveOff},
      {"panel: its parent panel's OnMouseEnter, the mouse moved onto it", vControl,
       InnerPanel(false), MoveOnto},
      {"panel: its parent panel's OnMouseEnter, the mouse moved onto it, the form", vForm,
       InnerPanel(false), MoveOnto},
      {"panel: its parent panel's OnMouseLeave, the mouse moved off the form", vControl,
       InnerPanel(true), MoveOff},
      {"list view: OnCustomDrawItem, painted", vControl, DrawnList, Repaint},
      {"list view: OnCustomDrawItem, painted, the form", vForm, DrawnList, Repaint},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    NewForm();
    bool Freed = false;
    // Handlers that run while the form is shown (its first paint) free
    // nothing yet: what the user does frees.
    bool Armed = false;
    TControl* Made = nullptr;
    // Made is captured by reference and receives the result of Make, so Free deletes the control
    // built here. Freed keeps a second call, such as a later paint, from deleting again, and Armed
    // keeps the events of showing the form from freeing anything.
    Made = c.Make([&] {
      if (Freed || !Armed) return;
      Freed = true;
      if (c.Victim == vForm) {
        // Deleting the form frees the controls it owns. FForm is nulled so that NewForm and
        // TearDown do not delete it again.
        delete FForm;
        FForm = nullptr;
      } else {
        delete Made;
      }
    });
    Show();
    Armed = true;
    c.Act(Made);
    // Runs whatever the act left queued, so any message still aimed at what was freed is delivered
    // now.
    TUITest::RunUntilIdle();
    EXPECT_TRUE(Freed);
    // Neither the system capture nor the control capture may be left set once the handler has
    // freed.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    TUITest::ReleaseAll();
    // Later timers find nothing of what went.
    Wait(500);
    // The loop stops at the first failing case so later cases do not start from the state it left
    // behind.
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace widgetstest
