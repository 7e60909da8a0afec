// The item control and the button control: the click path (clicking look,
// closing menus, sound, use counts), selection drawing, controls freed
// while selected, glyph boxes, sizes, accelerators on bars, check-button
// groups and the drop-down point.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/menus.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/media/sound.h"
#include "platform/user/paint.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/tests/bar_window_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

class ItemControlTest : public TBarWindowFixture {
 protected:
  // A 16 by 16 glyph in one colour; its bottom-left pixel, the transparent
  // colour, is magenta.
  TBitmap* SolidGlyph(TColor Color) {
    auto* Glyph = new TBitmap();
    FGlyphs.emplace_back(Glyph);
    Glyph->SetWidth(16);
    Glyph->SetHeight(16);
    Glyph->GetCanvas()->GetBrush()->SetColor(Color);
    Glyph->GetCanvas()->FillRect({0, 0, 16, 16});
    Glyph->GetCanvas()->SetPixel(0, 15, TColor(0xFF00FF));
    return Glyph;
  }
  // The bounding box of the pixels of Color in R of the window.
  static TRect BoxOf(TCustomcbBarControl* Window, const TRect& R, TColor Color) {
    HDC DC = GetDC(Window->GetHandle());
    // Starts inverted, with each edge at the far side of R, so the first matching pixel sets all
    // four edges through min and max; if no pixel matches, the box stays inverted with Right below
    // Left.
    TRect Box{R.Right, R.Bottom, R.Left, R.Top};
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X)
        if (GetPixel(DC, X, Y) == COLORREF(Color)) {
          Box.Left = std::min(Box.Left, X);
          Box.Top = std::min(Box.Top, Y);
          // Right and Bottom are exclusive, hence the +1: a single match at X = 100 gives Left
          // 100, Right 101 and a width of 1.
          Box.Right = std::max(Box.Right, X + 1);
          Box.Bottom = std::max(Box.Bottom, Y + 1);
        }
    // Each call gets and releases its own device context, so nothing is held between measurements.
    ReleaseDC(Window->GetHandle(), DC);
    return Box;
  }

  // Owns every glyph SolidGlyph makes; callers only get raw pointers to hand to the buttons.
  std::vector<std::unique_ptr<TBitmap>> FGlyphs;
};

// --- The click path -------------------------------------------------------------------------

TEST_F(ItemControlTest, ClickShowsItsLookClosesMenusAndCountsAUse) {
  // For each case: whether the window is a menu, the button's CloseSubMenuOnClick, what OnClick
  // sees of the window and its control, how much the link's use count grows, and whether the
  // MenuCommand sound plays. In the closing menu case, the window is already gone when OnClick
  // runs. The kept-open menu stays alive but counts no use.
  const struct {
    const char* Name;
    bool Menu, CloseSubMenuOnClick;
    bool AliveDuringClick, ClickingDuringClick;
    Integer Uses;
    bool Sound;
  } Cases[] = {
      {"toolbar", false, true, true, true, 1, false},
      {"menu", true, true, false, false, 1, true},
      {"menu kept open", true, false, true, true, 0, true},
  };
  for (const auto& c : Cases) {
    // Both kinds hold one "&Open" item, so the click at (10, 10) lands on that item in either
    // window.
    TCustomcbBarControl* Window =
        c.Menu ? static_cast<TCustomcbBarControl*>(MakeMenu({"&Open"})) : MakeToolbar({"&Open"});
    TcbBarItemLink* Link = Window->GetItemLinks()->GetItem(0);
    auto* Button = dynamic_cast<TcbBarButton*>(Link->GetItem());
    Button->SetCloseSubMenuOnClick(c.CloseSubMenuOnClick);
    TcbBarItemControl* Control = Link->GetControl();
    bool Alive = false, Clicking = false, Drawn = false;
    // Reads the control only while the window is alive, because a menu that closes on click has
    // freed its window and controls before OnClick runs.
    Button->OnClick = [&](TObject*) {
      Alive = IsBarControlAlive(Window);
      Clicking = Alive && Control->GetClicking();
      Drawn = Alive && Control->DrawSelected();
    };
    std::vector<std::string> Sounds;
    // Captures the names of played sounds instead of playing them; the old recorder is put back
    // right after the click, so later tests are unaffected.
    TSoundRecorder Old = SetSoundRecorder([&Sounds](const std::string& Sound, DWORD) { Sounds.push_back(Sound); });
    // Baseline, so the expectation below compares only the growth caused by this click.
    const Integer Uses = Link->GetUseCount();
    Window->SetIsActive(true);
    TUITest::ClickAt(Window, 10, 10);
    SetSoundRecorder(std::move(Old));
    EXPECT_EQ(Alive, c.AliveDuringClick) << c.Name;
    EXPECT_EQ(Clicking, c.ClickingDuringClick) << c.Name;
    EXPECT_EQ(Drawn, c.ClickingDuringClick) << c.Name;  // the clicking look shows it selected
    EXPECT_EQ(Link->GetUseCount() - Uses, c.Uses) << c.Name;
    EXPECT_EQ(Sounds, c.Sound ? std::vector<std::string>{"MenuCommand"} : std::vector<std::string>{}) << c.Name;
    // Only a surviving window can be checked: its control must have left the clicking state.
    // HideAll may itself free the window, so it is checked again before the delete.
    if (IsBarControlAlive(Window)) {
      EXPECT_FALSE(Control->GetClicking()) << c.Name;
      Window->HideAll();
      if (IsBarControlAlive(Window)) delete Window;
    }
  }
}

// Hovering with the mouse makes the disabled control the window's selected control but does not
// draw it as selected; reaching it from the keyboard does.
TEST_F(ItemControlTest, DisabledControlIsDrawnSelectedOnlyFromTheKeyboard) {
  TTestToolbar* Window = MakeToolbar({"&Open", "&Save"});
  ButtonOf(Window, 1)->SetEnabled(false);
  TcbBarItemControl* Disabled = ControlOf(Window, 1);
  // 10 + kCell lands inside the second cell, the disabled button.
  TUITest::MouseMove(Window, 10 + kCell, 10);
  EXPECT_EQ(Window->GetSelectedControl(), Disabled);
  EXPECT_FALSE(Disabled->IsSelected());
  Window->SetIsActive(true);
  // Home selects the first item, then Right moves on to the second one, which is disabled.
  Key(Window, VK_HOME);
  Key(Window, VK_RIGHT);
  EXPECT_EQ(Window->GetSelectedControl(), Disabled);
  EXPECT_TRUE(Disabled->IsSelected());
}

TEST_F(ItemControlTest, FreeingTheSelectedControlClearsBothSelections) {
  // Runs once with the link still visible and once with it hidden before its control is freed.
  for (bool StillShown : {true, false}) {
    TTestToolbar* Window = MakeToolbar({"&Open", "&Save"});
    TcbBarItemLink* Link = Window->GetItemLinks()->GetItem(1);
    Window->SetIsActive(true);
    // End selects the last item, which is the link at index 1.
    Key(Window, VK_END);
    // The manager now stores the same control, so freeing it must clear two references: the
    // window's selection and the manager's stored item.
    FManager->StoreSelectedItem(Link->GetControl());
    if (!StillShown) Link->SetVisible(false);  // the lists drop it first
    Link->DestroyControl();
    EXPECT_EQ(Window->GetSelectedControl(), nullptr) << StillShown;
    EXPECT_EQ(FManager->GetSelectedItem(), nullptr) << StillShown;
    Window->PaintItems();  // nothing left points at the freed control
    Window->HideAll();
  }
}

// --- Glyph boxes --------------------------------------------------------------------------------

TEST_F(ItemControlTest, GlyphIsStretchedToTheMenuBoxOrDoubledForLargeIcons) {
  // Each case gives the manager style, the kind of drawing, the large-icons flag, the side of the
  // square cell, and the side the 16-pixel glyph should end up with.
  const struct {
    TcbBarManagerStyle Style;
    Integer Kind;
    bool LargeIcons;
    Integer Box, Expected;
  } Cases[] = {
      {bmsEnhanced, dkMenu, false, 26, 22},  // 16 * 26 / 19
      {bmsFlat, dkMenu, false, 26, 21},      // 16 * 26 / 20
      {bmsEnhanced, dkMenu, true, 19, 16},   // large icons leave menus alone
      {bmsEnhanced, dkHorizontal, true, 40, 32},
      {bmsEnhanced, dkHorizontal, false, 40, 16},
  };
  // One toolbar serves every case; only the manager's style and large-icons setting change between
  // cases.
  TTestToolbar* Window = MakeToolbar({"&Open"});
  ButtonOf(Window, 0)->SetGlyph(SolidGlyph(TColor(0x0000FF)));
  for (const auto& c : Cases) {
    FManager->SetStyle(c.Style);
    FManager->SetLargeIcons(c.LargeIcons);
    TcbBarItemControl* Control = ControlOf(Window, 0);
    ASSERT_NE(Control, nullptr);
    // Repaints the client area in the face colour first, so glyph pixels left by the previous,
    // larger case are not measured again.
    Window->GetCanvas()->GetBrush()->SetColor(clBtnFace);
    Window->GetCanvas()->FillRect(Window->GetClientRect());
    // The scan area below (90..150 by 0..50) holds the largest cell, which is 40 wide and spans
    // 100..140 by 2..42.
    const TRect Cell{100, 2, 100 + c.Box, 2 + c.Box};
    Control->DrawGlyph(Cell, c.Kind, false, false, false, false);
    // The magenta corner cannot shrink the box: the rest of its row and column are in the glyph
    // colour, so the box spans the whole drawn glyph whether or not the corner is painted.
    const TRect Box = BoxOf(Window, {90, 0, 150, 50}, TColor(0x0000FF));
    EXPECT_EQ(Box.Width(), c.Expected) << c.Style << " " << c.Kind << " " << c.LargeIcons;
    EXPECT_EQ(Box.Height(), c.Expected) << c.Style << " " << c.Kind << " " << c.LargeIcons;
  }
}

// --- Sizes ------------------------------------------------------------------------------------

TEST_F(ItemControlTest, ButtonSizesFollowPaintStyleArrowShortcutAndLowering) {
  TTestToolbar* Toolbar = MakeToolbar({"&Print"});
  TcbBarButton* B = ButtonOf(Toolbar, 0);
  // Looked up again on every use rather than held across the changes below.
  auto Control = [&] { return dynamic_cast<TcbBarButtonControl*>(ControlOf(Toolbar, 0)); };
  TCanvas* Canvas = Toolbar->GetCanvas();
  // TextWidth gets the caption without its '&'; the font's point size is the padding of a
  // caption-only button.
  const Integer Text = Canvas->TextWidth("Print"), Points = Toolbar->GetFont()->GetSize();
  // Without a glyph the standard style shows the caption.
  EXPECT_EQ(Control()->ToolbarPaintStyle(), psCaption);
  // Example: a text width of 30 with an 8-point font gives a width of 38.
  EXPECT_EQ(Control()->Width(), Text + Points);
  B->SetGlyph(SolidGlyph(TColor(0x0000FF)));
  EXPECT_EQ(Control()->Width(), FManager->GetButtonWidth());
  EXPECT_EQ(Control()->Height(), FManager->GetButtonHeight());
  B->SetPaintStyle(psCaptionGlyph);
  // A caption next to a glyph takes the text, the plain button width and 4 pixels between them.
  EXPECT_EQ(Control()->Width(), Text + FManager->GetButtonWidth() + 4);
  B->SetPaintStyle(psStandard);
  B->SetButtonStyle(bsDropDown);
  EXPECT_EQ(Control()->Width(), FManager->GetButtonWidth() + FManager->GetDropDownArrowWidth());
  B->SetLowered(true);
  // Lowering adds 2 pixels to both the width and the height, on top of the drop-down arrow.
  EXPECT_EQ(Control()->Width(), FManager->GetButtonWidth() + FManager->GetDropDownArrowWidth() + 2);
  EXPECT_EQ(Control()->Height(), FManager->GetButtonHeight() + 2);

  // Menu rows are checked in both styles; the flat style widens each row by 9 and heightens it by
  // 2.
  for (bool Flat : {false, true}) {
    FManager->SetStyle(Flat ? bmsFlat : bmsEnhanced);
    TTestMenu* Menu = MakeMenu({"&Open"});
    TcbBarItemControl* Row = ControlOf(Menu, 0);
    const Integer Item = Menu->GetItemHeight();
    const Integer Plain = Row->Width();
    // Example: text 24 and item height 20 give 24 + 40 + 6 = 70, or 79 in the flat style.
    EXPECT_EQ(Plain, Menu->GetCanvas()->TextWidth("Open") + 2 * Item + 6 + (Flat ? 9 : 0)) << Flat;
    EXPECT_EQ(Row->Height(), Item + (Flat ? 2 : 0)) << Flat;
    ButtonOf(Menu, 0)->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
    // A shortcut widens the row by the width of its text plus one item height less 6: with
    // "Ctrl+O" 30 wide and an item height of 20, that is 44.
    EXPECT_EQ(Row->Width() - Plain, Menu->GetCanvas()->TextWidth("Ctrl+O") + Item - 6) << Flat;
    Menu->HideAll();
  }
}

TEST_F(ItemControlTest, GivingAStandardButtonAGlyphLaysTheBarOutAgain) {
  TTestToolbar* Window = MakeToolbar({"&Print", "&Open"});
  Window->Measured = true;
  Window->RecalcBar();
  // Where the second item sat while the first still showed its caption.
  const Integer Second = Window->GetItemLinks()->GetItem(1)->GetItemRect().Left;
  ButtonOf(Window, 0)->SetGlyph(SolidGlyph(TColor(0x0000FF)));
  // Setting the glyph alone lays the bar out again; the first item shrinks to the plain button
  // width, so the second item starts there. The EXPECT_NE below shows the position really moved.
  EXPECT_EQ(Window->GetItemLinks()->GetItem(1)->GetItemRect().Left, FManager->GetButtonWidth());
  EXPECT_NE(Second, FManager->GetButtonWidth());
}

TEST_F(ItemControlTest, OnABarOnlyCaptionsHaveAccelerators) {
  TTestToolbar* Toolbar = MakeToolbar({"&Print"});
  TTestMenu* Menu = MakeMenu({"&Print"});
  TcbBarItemLink* OnBar = Toolbar->GetItemLinks()->GetItem(0);
  TcbBarItemLink* InMenu = Menu->GetItemLinks()->GetItem(0);
  TcbBarButton* B = ButtonOf(Toolbar, 0);
  TcbBarButton* M = ButtonOf(Menu, 0);
  EXPECT_TRUE(B->CanAccelerate(OnBar));  // no glyph: the caption shows
  B->SetGlyph(SolidGlyph(TColor(0x0000FF)));
  M->SetGlyph(SolidGlyph(TColor(0x0000FF)));
  // On the bar, a glyph in the standard paint style hides the caption, so there is no accelerator;
  // the same glyph in a menu keeps one.
  EXPECT_FALSE(B->CanAccelerate(OnBar));
  EXPECT_TRUE(M->CanAccelerate(InMenu));
  B->SetPaintStyle(psCaptionGlyph);
  EXPECT_TRUE(B->CanAccelerate(OnBar));
  M->SetEnabled(false);
  // Disabling removes the accelerator even where the caption shows.
  EXPECT_FALSE(M->CanAccelerate(InMenu));
  Menu->HideAll();
}

// --- Check-button groups ---------------------------------------------------------------------

// Logs each change of Down with the group's state at that moment.
class TLoggedButton : public TcbBarButton {
 public:
  using TcbBarButton::TcbBarButton;
  // Log and Group must both be set before Down first changes, because DownChanged writes through
  // them.
  std::vector<std::string>* Log = nullptr;
  std::vector<TLoggedButton*>* Group = nullptr;
  // The base runs first, so the entry records the group after this change: the caption, + or -,
  // then the captions of every button now down, in group order.
  void DownChanged() override {
    TcbBarButton::DownChanged();
    std::string Entry = GetCaption() + (GetDown() ? "+" : "-") + " [";
    for (TLoggedButton* B : *Group) Entry += B->GetDown() ? B->GetCaption() : "";
    Log->push_back(Entry + "]");
  }
};

TEST_F(ItemControlTest, GroupKeepsOneCheckButtonDown) {
  std::vector<std::string> Log;
  std::vector<TLoggedButton*> Group;
  TTestToolbar* Window = MakeToolbar({});
  for (const char* Caption : {"A", "B", "C"}) {
    // Owned by the form; the toolbar only links to it.
    auto* B = new TLoggedButton(FForm);
    B->SetCaption(Caption);
    B->Log = &Log;
    B->Group = &Group;
    B->SetButtonStyle(bsChecked);
    // The same group index on every check button ties all three buttons into one group.
    B->SetGroupIndex(1);
    Group.push_back(B);
    Window->GetItemLinks()->Add()->SetItem(B);
  }
  // Lays the bar out so the click step below finds C in the third cell.
  Window->RecalcBar();
  TLoggedButton *A = Group[0], *B = Group[1], *C = Group[2];
  // Each step is an action and the exact log entries it must cause; an empty list means Down did
  // not change at all.
  const struct {
    std::function<void()> Do;
    std::vector<std::string> Logged;
  } Steps[] = {
      {[&] { A->SetDown(true); }, {"A+ [A]"}},
      {[&] { A->SetDown(false); }, {}},  // the only one down stays down
      // The new one goes down before the old one comes up.
      {[&] { B->SetDown(true); }, {"B+ [AB]", "A- [B]"}},
      {[&] {
         // The click path takes the same route as SetDown: C goes down before B comes up.
         Window->SetIsActive(true);
         TUITest::ClickAt(Window, 10 + 2 * kCell, 10);
       },
       {"C+ [BC]", "B- [C]"}},
      {[&] { C->SetAllowAllUp(true); }, {}},
      {[&] { C->SetDown(false); }, {"C- []"}},  // allowed for the whole group now
      {[&] { A->SetDown(true); }, {"A+ [A]"}},
      {[&] { A->SetButtonStyle(bsDefault); }, {"A- []"}},
      {[&] { A->SetDown(true); }, {}},
  };
  // The log is cleared before each step, so each comparison sees only that step's changes.
  for (size_t i = 0; i < std::size(Steps); ++i) {
    Log.clear();
    Steps[i].Do();
    EXPECT_EQ(Log, Steps[i].Logged) << "step " << i;
  }
  // AllowAllUp was set on C, yet B reports it too, since it holds for the whole group.
  EXPECT_TRUE(B->GetAllowAllUp());
  A->SetGroupIndex(2);  // not a check button any more
  // A is a plain button since the earlier style step, so its new group index is dropped back to 0.
  EXPECT_EQ(A->GetGroupIndex(), 0);
}

// --- Drop-down -------------------------------------------------------------------------------

class TRecordingPopup : public TcbBarPopupMenu {
 public:
  using TcbBarPopupMenu::TcbBarPopupMenu;
  // One entry per Popup call: the point it was asked for, and whether the menu thought a button
  // had dropped it down at that moment.
  std::vector<std::pair<TPoint, bool>> Shown;
  // Records the call instead of showing a menu, so DropDown does not wait on an open menu in the
  // test.
  void Popup(Integer X, Integer Y) override { Shown.push_back({TPoint{X, Y}, GetDroppedDownByButton()}); }
};

TEST_F(ItemControlTest, DropDownOpensItsMenuBelowOrBesideTheButton) {
  auto* Popup = new TRecordingPopup(FForm);
  Popup->SetBarManager(FManager);
  TTestToolbar* Toolbar = MakeToolbar({"&Open"});
  TTestMenu* Menu = MakeMenu({"&Recent"});
  Menu->SetTop(100);
  // The same popup serves the toolbar button and the menu row in turn; its record is cleared at
  // the end of each round.
  for (TCustomcbBarControl* Window : {static_cast<TCustomcbBarControl*>(Toolbar), static_cast<TCustomcbBarControl*>(Menu)}) {
    TcbBarButton* B = ButtonOf(Window, 0);
    auto* Control = dynamic_cast<TcbBarButtonControl*>(ControlOf(Window, 0));
    B->SetButtonStyle(bsDropDown);
    Control->DropDown(false);  // no menu yet
    B->SetDropDownMenu(Popup);
    // With drop-down disabled, DropDown must not reach Popup, just as it does not without a menu.
    B->SetDropDownEnabled(false);
    Control->DropDown(false);
    EXPECT_TRUE(Popup->Shown.empty());
    B->SetDropDownEnabled(true);
    Control->DropDown(false);
    ASSERT_EQ(Popup->Shown.size(), 1u);
    const TRect R = Window->GetItemLinks()->GetItem(0)->GetItemRect();
    // In a menu the popup opens beside the row, at its right edge, raised by the menu's border
    // inset; on a toolbar it opens at the row's bottom-left corner. Both points are compared in
    // screen coordinates.
    const TPoint Expected = Window == Menu ? Window->ClientToScreen(TPoint{R.Right, R.Top - Menu->MenuBorderInset()})
                                           : Window->ClientToScreen(TPoint{R.Left, R.Bottom});
    EXPECT_EQ(Popup->Shown[0].first.X, Expected.X);
    EXPECT_EQ(Popup->Shown[0].first.Y, Expected.Y);
    EXPECT_TRUE(Popup->Shown[0].second);  // shown as a button's drop-down
    // Nothing stayed open: the button is up again.
    EXPECT_FALSE(Control->GetDroppedDown());
    EXPECT_FALSE(Control->GetPressed());
    EXPECT_FALSE(Popup->GetDroppedDownByButton());
    Popup->Shown.clear();
  }
  Menu->HideAll();
}

}  // namespace
}  // namespace toolbars::testing
