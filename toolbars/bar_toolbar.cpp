// TcbBarControl, the window of one bar: its sizes for each docking style,
// line breaking, item placement, recalculation, its font and the sizing
// limits of a floating window.
#include <algorithm>

#include "platform/controls/controls.h"
#include "platform/forms/control_messages.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/free_watch.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_quick.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_toolbars_popup.h"
#include "toolbars/dock_control.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbBarControl, TCustomcbBarControl, nullptr)

namespace {

// Room the more-buttons mark takes at the end of a docked window.
constexpr Integer kMarkRoom = 11;

// dsNone is neither a side style nor a row style, so a floating window counts as neither
// horizontal nor vertical.
bool IsSideStyle(TcbBarDockingStyle Style) { return Style == dsLeft || Style == dsRight; }
bool IsRowStyle(TcbBarDockingStyle Style) { return Style == dsTop || Style == dsBottom; }

TcbBarItemControl* ControlOf(TcbBarItemLink* Link) {
  // Controls are made on demand, so measuring can run before the bar has built its controls.
  if (Link->GetControl() == nullptr) Link->CreateControl();
  return Link->GetControl();
}

Integer SizeOf(TcbBarItemControl* Control, bool AlongX) {
  // A missing control measures 0. AlongX picks its width, otherwise its height.
  if (Control == nullptr) return 0;
  return AlongX ? Control->Width() : Control->Height();
}

}  // namespace

TcbBarControl::TcbBarControl(TcbBarManager* AOwner, TcbBar* ABar) : TCustomcbBarControl(AOwner), FBar(ABar) {
  // The window's text is the bar's caption. CaptionChanged keeps it in step afterwards.
  if (FBar != nullptr) SetText(FBar->GetCaption());
}

TcbBarControl::~TcbBarControl() {
  // Menus are closed first. The quick-customising control is unhooked before it is deleted, so
  // nothing reached from its deletion finds it still set.
  HideAll();
  if (TcbBarQuickControl* Quick = FQuickControl) {
    FQuickControl = nullptr;
    delete Quick;
  }
  SetMoving(false);
  // The bar is taken off its dock site only while that site is not being destroyed itself.
  if (FDockControl != nullptr && !FDockControl->GetComponentState().Contains(csDestroying))
    FDockControl->RemoveBar(this, nullptr, true);
  // Freed with its dock site rather than hidden through its bar: the bar
  // is hidden now.
  if (FBar != nullptr && FBar->GetControl() == this) FBar->WindowFreed();
}

void TcbBarControl::CreateParams(TCreateParams& Params) {
  TCustomcbBarControl::CreateParams(Params);
  Params.ExStyle = 0;
  // Double clicks are needed for the caption double click that toggles docking in Dispatch. The
  // redraw styles repaint the whole window whenever it is resized.
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // A floating window has no parent control: it is owned by the form.
  if (GetParent() == nullptr) {
    // A floating window is a popup with a sizing frame. It is owned by the manager's form only
    // when that form already has a window handle.
    Params.Style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_SYSMENU | WS_THICKFRAME;
    TCustomForm* Form = FBarManager != nullptr ? FBarManager->GetOwnerForm() : nullptr;
    if (Form != nullptr && Form->HandleAllocated()) Params.WndParent = Form->GetWindowHandle();
  } else {
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  }
}

void TcbBarControl::CalcMetrics() {
  TCustomcbBarControl::CalcMetrics();
  // The MDI buttons take the system's menu-bar button size, less a margin on each axis.
  FMDIButtonWidth = GetSystemMetrics(SM_CXMENUSIZE) - 2;
  FMDIButtonHeight = GetSystemMetrics(SM_CYMENUSIZE) - 4;
}

// A floating window always breaks its items into lines. A docked window does so only when its bar
// is multi-line.
bool TcbBarControl::Wraps() const { return FDockingStyle == dsNone || (FBar != nullptr && FBar->GetMultiLine()); }

bool TcbBarControl::AllowItemAlign() const { return !Wraps(); }

bool TcbBarControl::DefaultNCCalcSize() const { return !(FDockingStyle == dsNone && FlatStyle()); }

bool TcbBarControl::CanCustomize() const {
  return TCustomcbBarControl::CanCustomize() || (FBar != nullptr && FBar->GetAllowCustomizing());
}

Integer TcbBarControl::BeginGroupSize() const { return FlatStyle() ? 5 : 6; }

HFONT TcbBarControl::GetFontHandle() const {
  if (FBar != nullptr && FBar->GetUseOwnFont() && FBar->GetFontHandle() != nullptr) return FBar->GetFontHandle();
  return TCustomcbBarControl::GetFontHandle();
}

// The base rectangle is narrowed across the line to the link's line size and centred. For example,
// in a horizontal bar with a height of 30 and a line size of 22, Top moves down 4 and Bottom
// becomes Top + 22.
TRect TcbBarControl::GetItemRect(TcbBarItemControl* Control) const {
  TRect R = TCustomcbBarControl::GetItemRect(Control);
  if (Control == nullptr || Control->GetLink() == nullptr) return R;
  const Integer LineSize = Control->GetLink()->GetLineSize();
  if (IsVertical()) {
    R.Left += (R.Width() - LineSize) / 2;
    R.Right = R.Left + LineSize;
  } else {
    R.Top += (R.Height() - LineSize) / 2;
    R.Bottom = R.Top + LineSize;
  }
  return R;
}

HBRUSH TcbBarControl::GetFaceBrush() const {
  // A flat main-menu bar, or a bar without a bottom border, paints with the plain button-face
  // colour.
  if (FlatStyle() && FBar != nullptr && (FBar->GetIsMainMenu() || FBar->BottomNoBorder()))
    return GetSysColorBrush(COLOR_BTNFACE);
  return TCustomcbBarControl::GetFaceBrush();
}

bool TcbBarControl::MarkExists() const {
  // The mark shows when the bar asks for it and either items were cut off or a non-standard
  // manager allows quick customising on this bar.
  return FBar != nullptr && FBar->GetShowMark() &&
         (FTruncated || (FBarManager != nullptr && FBarManager->GetStyle() != bmsStandard &&
                         FBar->GetAllowQuickCustomizing()));
}

void TcbBarControl::SetDockingStyle(TcbBarDockingStyle Style) {
  // FTruncated belongs to the old style's layout. It is cleared here and set again only by
  // CalcItemRects.
  if (Style != FDockingStyle) FTruncated = false;
  TCustomcbBarControl::SetDockingStyle(Style);
}

void TcbBarControl::InitFont() {
  if (FBar != nullptr) GetFont()->Assign(FBar->GetFont());
}

void TcbBarControl::HideAll() {
  // The keyboard mode ends before anything else, and only then is the alive check made.
  EndKeyboardMode();
  // Leaving a field runs OnCloseUp and OnExit, which may free this bar.
  if (IsBarControlAlive(this)) TCustomcbBarControl::HideAll();
}

void TcbBarControl::CaptionChanged() {
  if (FBar != nullptr) SetText(FBar->GetCaption());
  // The caption is drawn in the non-client area, so it is repainted through WM_NCPAINT.
  if (HandleAllocated()) SendMessage(GetWindowHandle(), WM_NCPAINT, 0, 0);
}

bool TcbBarControl::IsHorizontal() const { return IsRowStyle(FDockingStyle); }

bool TcbBarControl::IsVertical() const { return IsSideStyle(FDockingStyle); }

void TcbBarControl::UpdateFrame() {
  // SWP_FRAMECHANGED makes the window recompute its non-client area through WM_NCCALCSIZE, so
  // changed borders and grips take effect.
  if (HandleAllocated())
    SetWindowPos(GetWindowHandle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TcbBarControl::FrameChanged() {
  UpdateFrame();
  RecalcBar();
}

void TcbBarControl::StyleChanged() {
  UpdateDoubleClicks();
  // A docked window only recomputes its frame. A visible floating bar is hidden and shown again
  // through its bar.
  if (FDockingStyle != dsNone) {
    FrameChanged();
  } else if (FBar != nullptr && FBar->GetVisible()) {
    // The bar is copied into a local, so the second call does not read a member of this window
    // after the first call.
    TcbBar* Bar = FBar;
    Bar->SetVisible(false);
    Bar->SetVisible(true);
  }
}

void TcbBarControl::SetDockingParams(TcbBarDockingStyle Style, TcbDockControl* DockControl) {
  // While the window is being dragged, the new style and site go to the moving logic instead of
  // being applied here.
  if (FMoving) {
    MovingDockingParams(Style, DockControl);
    return;
  }
  FDockControl = DockControl;
  SetDockingStyle(Style);
}

// --- Sizes ---------------------------------------------------------------------------------

bool TcbBarControl::HasCloseButtons() const {
  return HasMDIButtons() || (FBar != nullptr && FBar->GetIsMainMenu() && FBarManager != nullptr &&
                             FBarManager->GetShowCloseButton());
}

Integer TcbBarControl::MDIButtonsWidth() const {
  // With MDI buttons in a row there are three buttons plus 2 pixels, so a button width of 16 gives
  // 50. Otherwise the room is one button's size.
  return HasMDIButtons() && !IsVertical() ? 3 * FMDIButtonWidth + 2 : FMDIButtonWidth;
}

Integer TcbBarControl::MDIButtonsHeight() const {
  return HasMDIButtons() && IsVertical() ? 3 * FMDIButtonHeight + 2 : FMDIButtonHeight;
}

Integer TcbBarControl::MinLength(TcbBarDockingStyle Style, bool AlongX) {
  TcbBarItemLinks* Links = GetItemLinks();
  const Integer Saved = Links->GetShownRecentCount();
  // Every link is shown while measuring. The personalised count is restored before returning.
  Links->SetShownRecentCount(-1);
  const Integer Default = AlongX ? FBarManager->GetButtonWidth() : FBarManager->GetButtonHeight();
  const Integer Buttons = HasCloseButtons() ? (AlongX ? MDIButtonsWidth() : MDIButtonsHeight()) : 0;
  Integer Result;
  // Across the lines, or in a wrapping window, the least length is the widest item, or one default
  // button when no link is shown. MDI buttons make it at least their own size.
  if ((AlongX ? IsSideStyle(Style) : IsRowStyle(Style)) || Wraps()) {
    // Across the lines: the widest item.
    Result = Links->ShownItemCount() == 0 ? Default : 0;
    for (Integer i = 0; i < Links->ShownItemCount(); ++i)
      Result = std::max(Result, SizeOf(ControlOf(Links->ShownItems(i)), AlongX));
    Result = std::max(Result, Buttons);
  } else {
    // Along the line: the first item of the shortest personalised row.
    Links->SetShownRecentCount(1);
    Result = Links->ShownItemCount() == 0 ? Default : SizeOf(ControlOf(Links->ShownItems(0)), AlongX);
    Result += Buttons;
  }
  // The mark's room counts only along the axis this window runs on now, which may differ from the
  // style being asked about.
  if ((AlongX ? IsHorizontal() : IsVertical()) && MarkExists()) Result += kMarkRoom;
  Links->SetShownRecentCount(Saved);
  return Result;
}

Integer TcbBarControl::MaxLength(TcbBarDockingStyle Style, bool AlongX) {
  TcbBarItemLinks* Links = GetItemLinks();
  const Integer Saved = Links->GetShownRecentCount();
  Links->SetShownRecentCount(-1);
  const Integer Buttons = HasCloseButtons() ? (AlongX ? MDIButtonsWidth() : MDIButtonsHeight()) : 0;
  Integer Result = 0;
  // Along a line the greatest length is every shown item with its group gaps, plus the MDI buttons
  // and the mark. Across it, the greatest length is the thickest item.
  if ((AlongX ? IsRowStyle(Style) : IsSideStyle(Style)) || Wraps()) {
    for (Integer i = 0; i < Links->ShownItemCount(); ++i) {
      TcbBarItemLink* Link = Links->ShownItems(i);
      Result += SizeOf(ControlOf(Link), AlongX) + (Link->GetBeginGroup() ? BeginGroupSize() : 0);
    }
    Result += Buttons;
    if ((AlongX ? IsHorizontal() : IsVertical()) && MarkExists()) Result += kMarkRoom;
  } else {
    for (Integer i = 0; i < Links->ShownItemCount(); ++i)
      Result = std::max(Result, SizeOf(ControlOf(Links->ShownItems(i)), AlongX));
    Result = std::max(Result, Buttons);
  }
  Links->SetShownRecentCount(Saved);
  // The greatest length is never less than the least one.
  return std::max(Result, MinLength(Style, AlongX));
}

Integer TcbBarControl::GetMinWidth(TcbBarDockingStyle Style) { return MinLength(Style, true); }
Integer TcbBarControl::GetMinHeight(TcbBarDockingStyle Style) { return MinLength(Style, false); }
Integer TcbBarControl::GetMaxWidth(TcbBarDockingStyle Style) { return MaxLength(Style, true); }
Integer TcbBarControl::GetMaxHeight(TcbBarDockingStyle Style) { return MaxLength(Style, false); }

// Takes items from the first one while they fit in Room. The first item is always taken, even when
// it is too long. For example, with Room 50 and three items of 23, two fit (46), the third would
// need 69, and Count becomes 2.
TPoint TcbBarControl::FitItems(Integer Room, bool AlongX, Integer& Count) {
  TcbBarItemLinks* Links = GetItemLinks();
  Integer Along = 0, Across = 0;
  Count = 0;
  for (Integer i = 0; i < Links->ShownItemCount(); ++i) {
    TcbBarItemLink* Link = Links->ShownItems(i);
    TcbBarItemControl* Control = ControlOf(Link);
    const Integer Length = SizeOf(Control, AlongX) + (Link->GetBeginGroup() ? BeginGroupSize() : 0);
    if (i > 0 && Along + Length > Room) break;
    Along += Length;
    Across = std::max(Across, SizeOf(Control, !AlongX));
    ++Count;
  }
  // The result is turned back into a width and a height whatever the axis was.
  return AlongX ? TPoint{Along, Across} : TPoint{Across, Along};
}

TPoint TcbBarControl::SizeForLength(TcbBarDockingStyle Style, Integer Length, bool AlongX) {
  TcbBarItemLinks* Links = GetItemLinks();
  // Each measure starts with all links shown. Only the recent-items search below narrows them.
  Links->SetShownRecentCount(-1);
  TPoint Size;
  if (Wraps()) {
    // A window whose lines run across the asked length narrows one pixel
    // at a time until it is long enough; the other breaks its lines.
    if (AlongX ? IsSideStyle(Style) : !IsSideStyle(Style)) {
      // The search starts from the window's longest extent across the asked axis and shortens that
      // extent by one pixel at a time. It stops when the asked length is reached, when the extent
      // would reach zero, when shortening changes nothing, or after Limit steps.
      Size = SizeForLength(Style, AlongX ? GetMaxHeight(Style) : GetMaxWidth(Style), !AlongX);
      const Integer Limit = AlongX ? Size.Y : Size.X;
      for (Integer Guard = 0; Guard <= Limit; ++Guard) {
        if ((AlongX ? Size.X : Size.Y) >= Length) break;
        const Integer Shorter = (AlongX ? Size.Y : Size.X) - 1;
        if (Shorter <= 0) break;
        const TPoint Next = SizeForLength(Style, Shorter, !AlongX);
        if ((AlongX ? Next.Y : Next.X) == (AlongX ? Size.Y : Size.X)) break;
        Size = Next;
      }
    } else {
      // Here CalcWrap breaks the lines to fit Length, starting from the least size. The mark's
      // room is taken off only for a docked window.
      Size = TPoint{GetMinWidth(Style), GetMinHeight(Style)};
      CalcWrap(Style != dsNone, Length, Size);
    }
    return Size;
  }
  // A single-line window asked for its length across the line has a fixed size: least across,
  // greatest along.
  if (AlongX ? IsSideStyle(Style) : IsRowStyle(Style))
    return AlongX ? TPoint{GetMinWidth(Style), GetMaxHeight(Style)} : TPoint{GetMaxWidth(Style), GetMinHeight(Style)};
  const TPoint Start{GetMinWidth(Style), GetMinHeight(Style)};
  const bool Buttons = HasCloseButtons();
  // The room is at least the least length. The MDI buttons and the mark then take their share of
  // it.
  Integer Room = std::max(Length, AlongX ? Start.X : Start.Y);
  if (Buttons) Room -= AlongX ? MDIButtonsWidth() : MDIButtonsHeight();
  Links->SetShownRecentCount(-1);
  // With no visible item, the window keeps its least size.
  if (Links->VisibleItemCount() == 0) return Start;
  const bool Mark = MarkExists();
  if (Mark) Room -= kMarkRoom;
  Integer Count = 0;
  TPoint Row = FitItems(Room, AlongX, Count);
  if (Links->UsesRecentItems() && !GetComponentState().Contains(csDesigning)) {
    // The largest leading part of the recent order that fits.
    const Integer All = Links->VisibleItemCount();
    Integer Shown = All;
    for (Integer n = 1; n <= All; ++n) {
      Links->SetShownRecentCount(n);
      const TPoint Fit = FitItems(Room, AlongX, Count);
      if (Count < Links->ShownItemCount()) {
        Shown = n - 1;
        break;
      }
      Row = Fit;
    }
    Links->SetShownRecentCount(Shown == All ? -1 : Shown);
    // The fit is redone for the final count. With a count of 0 no pass stored a Row, and Count
    // still holds the failed pass's value.
    if (Shown != All) Row = FitItems(Room, AlongX, Count);
  }
  if (AlongX) {
    // The mark's room is added back along the line, and the window is never shorter than its least
    // size. The MDI buttons lengthen the line and make it at least as thick as they are.
    Size = TPoint{std::max(Start.X, Row.X + (Mark ? kMarkRoom : 0)), Row.Y};
    if (Buttons) {
      Size.X += MDIButtonsWidth();
      Size.Y = std::max(Size.Y, MDIButtonsHeight());
    }
  } else {
    Size = TPoint{Row.X, std::max(Start.Y, Row.Y + (Mark ? kMarkRoom : 0))};
    if (Buttons) {
      Size.Y += MDIButtonsHeight();
      Size.X = std::max(Size.X, MDIButtonsWidth());
    }
  }
  return Size;
}

TPoint TcbBarControl::GetSizeForWidth(TcbBarDockingStyle Style, Integer Width) {
  return SizeForLength(Style, Width, true);
}

TPoint TcbBarControl::GetSizeForHeight(TcbBarDockingStyle Style, Integer Height) {
  return SizeForLength(Style, Height, false);
}

TPoint TcbBarControl::GetSizeForStyle(TcbBarDockingStyle Style) {
  TcbBarItemLinks* Links = GetItemLinks();
  const Integer Saved = Links->GetShownRecentCount();
  // The site is the current dock site, or else the one the bar would dock to.
  TcbDockControl* Site = FDockControl != nullptr ? FDockControl : (FBar != nullptr ? FBar->RealDockControl() : nullptr);
  // A whole-row bar fills its site's client length. Its items are fitted to that length less the
  // bar's borders.
  const bool WholeRow = FBar != nullptr && FBar->GetWholeRow() && Site != nullptr;
  TPoint Size;
  if (Style == dsNone) {
    // A bar that has never floated has no floating width of its own yet: it
    // floats at its natural size, all its links in one row.
    const Integer Stored = FBar != nullptr ? FBar->GetFloatClientWidth() : 0;
    // A stored floating width of 0 or less means the bar has never floated. In that case the
    // greatest width is used, which puts all links in one row.
    Size = GetSizeForWidth(dsNone, Stored > 0 ? Stored : GetMaxWidth(dsNone));
    Size.X += FBar != nullptr ? FBar->BorderSizeX(dsNone) : 0;
    Size.Y += FBar != nullptr ? FBar->BorderSizeY(dsNone) : 0;
  } else if (IsSideStyle(Style)) {
    const Integer SiteHeight = WholeRow ? Site->GetClientHeight() : 0;
    Size = GetSizeForHeight(Style, WholeRow ? SiteHeight - FBar->BorderSizeY(Style) : GetMaxHeight(Style));
    Size.X += FBar != nullptr ? FBar->BorderSizeX(Style) : 0;
    Size.Y = WholeRow ? SiteHeight : Size.Y + (FBar != nullptr ? FBar->BorderSizeY(Style) : 0);
  } else {
    const Integer SiteWidth = WholeRow ? Site->GetClientWidth() : 0;
    Size = GetSizeForWidth(Style, WholeRow ? SiteWidth - FBar->BorderSizeX(Style) : GetMaxWidth(Style));
    Size.X = WholeRow ? SiteWidth : Size.X + (FBar != nullptr ? FBar->BorderSizeX(Style) : 0);
    Size.Y += FBar != nullptr ? FBar->BorderSizeY(Style) : 0;
  }
  // The personalised count that the measuring changed is restored before the item rectangles are
  // recomputed.
  Links->SetShownRecentCount(Saved);
  CalcItemRects();
  return Size;
}

// --- Lines and item rectangles ---------------------------------------------------------

void TcbBarControl::CalcWrap(bool WithMark, Integer Length, TPoint& Size) {
  TcbBarItemLinks* Links = GetItemLinks();
  const bool Vertical = IsVertical();
  Integer& SizeAlong = Vertical ? Size.Y : Size.X;
  Integer& SizeAcross = Vertical ? Size.X : Size.Y;
  // The line is never shorter than the size already there. The mark's room comes off only when
  // WithMark is asked for and the mark exists.
  Length = std::max(Length, SizeAlong);
  if (WithMark && MarkExists()) Length -= kMarkRoom;
  Integer Pos = 0, Thick = 0, Sum = 0, Widest = 0;
  Integer GroupLink = -1, GroupPos = 0, GroupThick = 0;
  // Retry forces a break at the group start that was just stepped back to. CleanStart false means
  // the last break was not at a group start, so the next group start also breaks.
  bool CleanStart = true, Retry = false;
  const Integer Count = Links->ShownItemCount();
  // Each step back to a group start is followed by a break there, so the
  // walk visits every link at most twice.
  for (Integer i = 0, Steps = 0; i < Count && Steps <= 2 * Count + 2; ++Steps) {
    TcbBarItemLink* Link = Links->ShownItems(i);
    TcbBarItemControl* Control = ControlOf(Link);
    Integer Gap = 0;
    if (Link->GetBeginGroup() && Pos > 0) {
      Gap = BeginGroupSize();
      GroupLink = i;
      GroupPos = Pos;
      GroupThick = Thick;
    }
    const Integer Along = SizeOf(Control, !Vertical), Across = SizeOf(Control, Vertical);
    // Every break marks the item's control. When a group began earlier on this line, the walk goes
    // back to that group and breaks before it instead, so the group starts the new line.
    if ((Pos > 0 && Pos + Gap + Along > Length) || Retry || (Gap > 0 && !CleanStart)) {
      if (Control != nullptr) Control->SetLineBreak(true);
      CleanStart = false;
      if (GroupLink >= 0 && !Retry) {
        // Break before the group instead.
        i = GroupLink;
        Pos = GroupPos;
        Thick = GroupThick;
        CleanStart = true;
        Retry = true;
        continue;
      }
      if (GroupLink >= 0) {
        CleanStart = true;
        Retry = false;
      }
      Widest = std::max(Widest, Pos);
      Pos = Along;
      GroupLink = -1;
      // The finished line's thickness, plus the gap when the break falls at a group, is added to
      // the lines across.
      Sum += Gap + Thick;
      Thick = 0;
    } else {
      if (Control != nullptr) Control->SetLineBreak(false);
      Pos += Gap + Along;
    }
    Thick = std::max(Thick, Across);
    ++i;
  }
  // For example, two lines of 22 with a group gap of 6 between them give 22 + 6 + 22 = 50 across.
  if (Count > 0) SizeAcross = Thick + Sum;
  // The MDI buttons end the last line if they fit in the room left. Otherwise they make the window
  // thicker by their own size across.
  if (HasCloseButtons()) {
    const Integer Room = Vertical ? MDIButtonsHeight() : MDIButtonsWidth();
    if (Pos + Room <= Length)
      Pos += Room;
    else
      SizeAcross += Vertical ? MDIButtonsWidth() : MDIButtonsHeight();
  }
  Widest = std::max(Widest, Pos);
  SizeAlong = std::max(SizeAlong, Widest);
  CalcItemRects();
}

void TcbBarControl::CalcItemRects() {
  TcbBarItemLinks* Links = GetItemLinks();
  if (Links == nullptr) return;
  // Rectangles are cleared first, so links that are not placed below keep empty rectangles.
  Links->EmptyItemRects();
  const bool Vertical = IsVertical(), Wrapping = Wraps();
  const TRect Client = GetClientRect();
  const bool Mark = MarkExists();
  Integer Avail, Thick;
  // A wrapping window has the full client length; only a docked one leaves room for the mark. A
  // single-line window also leaves room for the MDI buttons, and centres its items across the
  // whole client thickness.
  if (Wrapping) {
    Avail = Vertical ? Client.Height() : Client.Width();
    if (FDockingStyle != dsNone && Mark) Avail -= kMarkRoom;
    Thick = 0;
  } else if (Vertical) {
    Avail = Client.Height() - (Mark ? kMarkRoom : 0) - (HasCloseButtons() ? MDIButtonsHeight() : 0);
    Thick = Client.Width();
  } else {
    Avail = Client.Width() - (Mark ? kMarkRoom : 0) - (HasCloseButtons() ? MDIButtonsWidth() : 0);
    Thick = Client.Height();
  }
  const Integer ClientWidth = Client.Width();
  Integer Start = 0, Pos = 0, Offset = 0, Last = -1;
  // Wrapped lines are centred across their thickest item.
  auto FinishLine = [&](Integer From, Integer To) {
    for (Integer j = From; j <= To; ++j) {
      TcbBarItemLink* Link = Links->ShownItems(j);
      const Integer Shift = (Thick - SizeOf(Link->GetControl(), Vertical)) / 2;
      TRect R = Link->GetItemRect();
      if (Vertical) {
        R.Left -= Shift;
        R.Right -= Shift;
      } else {
        R.Top += Shift;
        R.Bottom += Shift;
      }
      Link->SetItemRect(R);
      Link->SetLineSize(Thick);
    }
  };
  const Integer Count = Links->ShownItemCount();
  for (Integer i = 0; i < Count; ++i) {
    TcbBarItemLink* Link = Links->ShownItems(i);
    TcbBarItemControl* Control = ControlOf(Link);
    if (Control == nullptr) continue;
    Control->SetLastInLine(false);
    const Integer Along = SizeOf(Control, !Vertical), Across = SizeOf(Control, Vertical);
    Integer Gap = Link->GetBeginGroup() && Pos > 0 ? BeginGroupSize() : 0;
    // An item that overflows, or in a wrapping window one already marked by CalcWrap to start a
    // line, starts a new line. A single-line window stops placing instead, and the rest keep empty
    // rectangles.
    if ((Pos > 0 && Pos + Gap + Along > Avail) || (Wrapping && Control->GetLineBreak() && i > Start)) {
      if (!Wrapping) break;
      if (Last >= 0) Links->ShownItems(Last)->GetControl()->SetLastInLine(true);
      FinishLine(Start, i - 1);
      // The next line starts after the previous line's thickness and the group gap. Vertical lines
      // are laid from the right edge leftwards.
      Offset += Thick + Gap;
      Pos = 0;
      Gap = 0;
      Thick = 0;
      Start = i;
    }
    TRect R;
    if (Wrapping && Vertical)
      R = TRect{ClientWidth - Offset - Across, Pos + Gap, ClientWidth - Offset, Pos + Gap + Along};
    else if (Wrapping)
      R = TRect{Pos + Gap, Offset, Pos + Gap + Along, Offset + Across};
    else if (Vertical)
      R = TRect{(Thick - Across) / 2, Pos + Gap, (Thick - Across) / 2 + Across, Pos + Gap + Along};
    else
      R = TRect{Pos + Gap, (Thick - Across) / 2, Pos + Gap + Along, (Thick - Across) / 2 + Across};
    const TcbBarItemAlign Align = Control->EffectiveAlign();
    if (Align != iaLeft) {
      Integer& From = Vertical ? R.Top : R.Left;
      Integer& To = Vertical ? R.Bottom : R.Right;
      // iaClient stretches the item to the end of the room. iaCenter and other alignments shift
      // it. For example, with Avail 200, an item ending at 60 and iaCenter, the shift is 70.
      if (Align == iaClient) {
        To = std::max(Avail, From + Along);
      } else {
        const Integer Shift = Align == iaCenter ? (Avail - To) / 2 : Avail - To;
        From += Shift;
        To += Shift;
      }
      // An aligned item fills its line: whatever follows is cut off.
      Pos = Avail;
      if (i < Count - 1) FTruncated = true;
    }
    Link->SetItemRect(R);
    // In a wrapping window this is only the thickness so far. FinishLine sets the line's final
    // thickness afterwards.
    Link->SetLineSize(Thick);
    if (Align == iaLeft) Pos += Gap + Along;
    Thick = std::max(Thick, Across);
    Last = i;
  }
  if (Wrapping && Last >= 0) FinishLine(Start, Last);
  // The last placed item always ends its line.
  if (Last >= 0) Links->ShownItems(Last)->GetControl()->SetLastInLine(true);
}

// --- Recalculation, font, sizing ----------------------------------------------------------

void TcbBarControl::RecalcBar() {
  // Nothing is done while the manager or the bar is locked, without a window handle, or without
  // links.
  if (FBarManager == nullptr || FBarManager->GetLockUpdate() || (FBar != nullptr && FBar->GetLockUpdate()) ||
      !HandleAllocated() || GetItemLinks() == nullptr)
    return;
  TcbBarItemLink* Remembered = nullptr;
  // While customising, the selected link is remembered because its control is destroyed and made
  // anew below. The new control is then selected again.
  if (IsCustomizing()) {
    TcbBarItemControl* Selected = FBarManager->GetSelectedItem();
    if (Selected != nullptr && Selected->GetParent() == this) {
      Remembered = Selected->GetLink();
      FBarManager->SetSelectedItem(nullptr);
    }
    ClearSelectedControl();
  }
  DestroyControls();
  CreateControls();
  if (Remembered != nullptr && Remembered->GetControl() != nullptr) SetKeySelectedItem(Remembered->GetControl());
  // A docked window lets its dock site lay it out again. A floating one resizes its client to fit
  // its current width.
  if (FDockingStyle != dsNone) {
    if (FDockControl != nullptr) FDockControl->UpdateDockFor(this);
  } else {
    const TPoint Size = GetSizeForWidth(dsNone, GetClientWidth());
    SetClientWidth(Size.X);
    SetClientHeight(Size.Y);
  }
  CalcItemRects();
  Invalidate();
}

void TcbBarControl::FontChanged(TMessage& Message) {
  // A rotated vertical toolbar draws with the font turned by -900 tenths of a degree, a quarter
  // turn. Only TrueType fonts can be rotated. FRotating sends a font change raised meanwhile to
  // the plain branch.
  if (IsRotatedVerticalToolbar(this) && !FRotating) {
    FRotating = true;
    LOGFONT Log{};
    GetObject(GetFont()->GetHandle(), sizeof(Log), &Log);
    Log.lfEscapement = Log.lfOrientation = -900;
    Log.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    GetCanvas()->GetFont()->SetHandle(CreateFontIndirect(&Log));
    FRotating = false;
  } else {
    GetCanvas()->GetFont()->Assign(GetFont());
  }
  if (HandleAllocated()) {
    CalcMetrics();
    if (!IsPlacing()) {
      // The mouse selection is cleared before RecalcBar rebuilds the controls it points to.
      SetMouseSelectedItem(nullptr);
      RecalcBar();
    }
  }
  TCustomcbBarControl::Dispatch(Message);
}

void TcbBarControl::WMSizing(TMessage& Message) {
  TCustomcbBarControl::Dispatch(Message);
  // Only a floating window snaps its sizing rectangle to a size that fits its items.
  if (FDockingStyle != dsNone || FBar == nullptr || Message.LParam == 0) return;
  auto* R = reinterpret_cast<RECT*>(Message.LParam);
  const Integer BorderX = FBar->BorderSizeX(dsNone), BorderY = FBar->BorderSizeY(dsNone);
  switch (Message.WParam) {
    case WMSZ_LEFT:
    case WMSZ_RIGHT: {
      // Dragging a side edge fits the items to the new width and sets the height to match. The
      // opposite edge stays where it was.
      const TPoint Size = GetSizeForWidth(dsNone, (R->Right - R->Left) - BorderX);
      if (Message.WParam == WMSZ_LEFT)
        R->Left = R->Right - (Size.X + BorderX);
      else
        R->Right = R->Left + Size.X + BorderX;
      R->Bottom = R->Top + Size.Y + BorderY;
      break;
    }
    case WMSZ_TOP:
    case WMSZ_BOTTOM: {
      const TPoint Size = GetSizeForHeight(dsNone, (R->Bottom - R->Top) - BorderY);
      R->Right = R->Left + Size.X + BorderX;
      if (Message.WParam == WMSZ_TOP)
        R->Top = R->Bottom - (Size.Y + BorderY);
      else
        R->Bottom = R->Top + Size.Y + BorderY;
      break;
    }
    default:
      // Corners do not size a floating bar.
      *R = TRect{GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()};
      break;
  }
  // The sizing rectangle's top is kept no higher than -15. Returning 1 tells the system that the
  // rectangle was changed.
  if (R->Top < -15) R->Top = -15;
  Message.Result = 1;
}

void TcbBarControl::WMNCCalcSize(TMessage& Message) {
  TCustomcbBarControl::Dispatch(Message);
  if (FBar == nullptr || Message.LParam == 0) return;
  FSizeGripShown = FBar->SizeGripVisible();
  // When WParam is nonzero, the first rectangle of the NCCALCSIZE_PARAMS is the one to shrink;
  // otherwise LParam is a plain RECT.
  RECT* R = Message.WParam != 0 ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                : reinterpret_cast<RECT*>(Message.LParam);
  if (FDockingStyle != dsNone) {
    // A docked single-border bar loses 2 pixels on each side, plus the grip size at the top when
    // vertical or at the left when horizontal.
    if (FBar->GetBorderStyle() == bbsSingle) {
      R->Left += 2;
      R->Top += 2;
      R->Right -= 2;
      R->Bottom -= 2;
      // The drag handle stands along the leading edge.
      const Integer Grip = FBarManager != nullptr ? FBarManager->GetGripSize() : 0;
      if (IsVertical())
        R->Top += Grip;
      else
        R->Left += Grip;
    } else if (FBar->BottomNoBorder()) {
      // A bar without a bottom border loses 2 pixels at the top, and a scroll bar's width at the
      // right while its size grip shows.
      R->Top += 2;
      if (FSizeGripShown) R->Right -= GetSystemMetrics(SM_CXHSCROLL);
    }
    return;
  }
  if (FlatStyle() && FBarManager != nullptr) {
    R->Left += FBarManager->FrameWidth();
    R->Right -= FBarManager->FrameWidth();
    R->Top += FBarManager->FrameHeight();
    R->Bottom -= FBarManager->FrameHeight();
  }
  // A floating window then loses its small caption at the top. Without the flat style it also
  // loses a further frame margin.
  if (!FHasCaption) return;
  R->Top += GetSystemMetrics(SM_CYSMCAPTION);
  if (!FlatStyle()) {
    R->Left += 4;
    R->Right -= 4;
    R->Top += 2;
    R->Bottom -= 1;
  }
}

void TcbBarControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // A floating window keeps the limits of its sizing frame for sizes set
  // from code too.
  if (FDockingStyle == dsNone) {
    // These are the same limits that WM_GETMINMAXINFO gives the system below.
    AWidth = std::clamp<Integer>(AWidth, 10, 30000);
    AHeight = std::clamp<Integer>(AHeight, 10, 30000);
  }
  TCustomcbBarControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TcbBarControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_FONTCHANGED:
      FontChanged(Message);
      return;
    case WM_GETMINMAXINFO: {
      auto* Info = reinterpret_cast<MINMAXINFO*>(Message.LParam);
      if (Info != nullptr) {
        Info->ptMinTrackSize = POINT{10, 10};
        Info->ptMaxSize = Info->ptMaxPosition = Info->ptMaxTrackSize = POINT{30000, 30000};
      }
      Message.Result = 0;
      return;
    }
    case WM_SIZING:
      WMSizing(Message);
      return;
    case WM_NCCALCSIZE:
      WMNCCalcSize(Message);
      return;
    case WM_NCHITTEST:
      WMNCHitTest(Message);
      return;
    case WM_NCPAINT:
      WMNCPaint(Message);
      return;
    case WM_SIZE:
      // Size changes are ignored while the window is being destroyed.
      if (IsDestroying()) return;
      break;
    case WM_KEYDOWN:
      WMKeyDown(Message);
      return;
    case WM_LBUTTONDOWN:
      WMLButtonDown(Message);
      return;
    case WM_LBUTTONUP:
      WMLButtonUp(Message);
      return;
    case WM_LBUTTONDBLCLK:
      // A double click on the caption toggles docking unless the manager is designing. Otherwise
      // the mark may take the click, and the base sees it only if the window survived.
      if (FHitCode == HTCAPTION && !FBarManager->GetDesigning()) {
        ToggleDocking();
        return;
      }
      CheckMarkClick(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
      if (IsBarControlAlive(this)) TCustomcbBarControl::Dispatch(Message);
      return;
    case WM_MOUSEMOVE:
      WMMouseMove(Message);
      return;
    case WM_NCMOUSEMOVE:
      WMNCMouseMove(Message);
      return;
    case WM_MOUSELEAVE:
      // An active window keeps its selection; only a selected button
      // repaints as the cursor leaves.
      if (FIsActive) {
        if (dynamic_cast<TcbBarButtonControl*>(FSelectedControl) != nullptr) FSelectedControl->Repaint();
        return;
      }
      TCustomcbBarControl::Dispatch(Message);
      if (IsBarControlAlive(this)) SetCloseButtonState(0);
      return;
    case WM_RBUTTONDOWN:
      // Nothing more is done if releasing the capture destroyed the window. The toolbars popup
      // opens only outside customising.
      if (!Survives(this, [&] { ReleaseCapture(); })) return;
      if (IsCustomizing()) SetIsActive(false);
      if (!IsBarControlAlive(this)) return;
      TCustomcbBarControl::Dispatch(Message);
      if (IsBarControlAlive(this) && !IsCustomizing())
        ShowToolbarsPopup(FBarManager, ClientToScreen(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}));
      return;
    case WM_NCLBUTTONDOWN:
      WMNCLButtonDown(Message);
      return;
    case WM_MOUSEACTIVATE:
      TCustomcbBarControl::Dispatch(Message);
      // An inactive floating window is raised to the top without taking activation.
      if (FDockingStyle == dsNone && !FIsActive && HandleAllocated())
        SetWindowPos(GetWindowHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return;
    case WM_CANCELMODE:
      // A pressed MDI button is let go, then the base handles the message.
      MDIButtonCancel();
      break;
    case WM_CAPTURECHANGED:
      // Losing the capture ends any close-button or MDI-button press before the base runs. An edit
      // sizing drag is ended only if the window survived.
      FCloseOnlyPressed = false;
      MDIButtonCancel();
      TCustomcbBarControl::Dispatch(Message);
      if (IsBarControlAlive(this)) EditSizingCaptureLost();
      return;
    case WM_SETCURSOR:
      if (EditSizingSetCursor()) {
        Message.Result = 1;
        return;
      }
      TCustomcbBarControl::Dispatch(Message);
      return;
    case WM_WINDOWPOSCHANGING:
      WMWindowPosChanging(Message);
      return;
    case WM_WINDOWPOSCHANGED:
      WMWindowPosChanged(Message);
      return;
    case WM_TIMER:
      // Timer 1 drives the mark. Other timers go to the base.
      if (Message.WParam == 1) {
        MarkTimerTick();
        return;
      }
      break;
    case WM_GETDLGCODE:
      // The window asks for arrows, tab and all keys, so keyboard navigation reaches the bar
      // instead of being taken by dialog handling.
      Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
      return;
    case WM_DESTROY: {
      // The mark's timer is stopped before the window goes. The bar is queued to be shown again
      // only outside placing and while the form lives, and at most once.
      StopMarkTimer();
      TCustomcbBarControl::Dispatch(Message);
      TCustomForm* Form = FBarManager != nullptr ? FBarManager->GetOwnerForm() : nullptr;
      if (FBar == nullptr || IsPlacing() || (Form != nullptr && Form->GetComponentState().Contains(csDestroying)))
        return;
      // The dock site's window is being made anew: the bar is shown again
      // when it is.
      if (std::vector<TcbBar*>* Pending = FBarManager->GetPendingVisibleBars())
        if (std::find(Pending->begin(), Pending->end(), FBar) == Pending->end()) Pending->push_back(FBar);
      return;
    }
    default:
      break;
  }
  TCustomcbBarControl::Dispatch(Message);
}

}  // namespace toolbars
