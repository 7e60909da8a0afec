// How the tab control answers the user: hit testing through the tab
// regions, selection by mouse, keys and accelerators, hot tracking on a
// hover timer, per-tab hints; and its two companions, the scroll arrows
// and the close button.
#include <cctype>

#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "platform/rtl/free_watch.h"
#include "widgets/ws_borders.h"
#include "widgets/ws_tabs.h"
#include "widgets/ws_theme_srv.h"

namespace widgets {

// Each companion class is registered with the class system, with NewComponent of its own type as
// the way to make one from an owner.
PLAT_IMPLEMENT_CLASS(TWsTabScroller, TCustomControl, &NewComponent<TWsTabScroller>)
PLAT_IMPLEMENT_CLASS(TWsTabCloseButton, TCustomControl, &NewComponent<TWsTabCloseButton>)

namespace {

// The id of the hover timer set on the control's own handle; StopHoverTimer kills it by the id
// that SetTimer returned.
constexpr UINT_PTR kHoverTimerId = 1;
// The hover timer's period in milliseconds. HoverTimerTick polls the cursor at this rate, so hot
// tracking ends even when the cursor leaves the tabs without a MouseMove reaching this control.
constexpr UINT kHoverPeriod = 60;

// A half-open test: Right and Bottom are outside. For example, Rect(0, 0, 10, 10) holds (9, 9) but
// not (10, 9).
bool TabPointIn(const TRect& R, Integer X, Integer Y) {
  return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

// The char is cast to unsigned char before std::toupper, so bytes above 0x7F never reach it as
// negative values.
char AsciiUpper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

// --- hit testing, mouse ----------------------------------------------------------

Integer TWsCustomTabControl::TabAtPos(Integer X, Integer Y) {
  // Hit testing needs the layout the next paint would show; a handler it
  // asks may free the control (the caller watches for that).
  if (!UpdateLayout()) return -1;
  // The selected tab is tried first, and then every tab once, in the order the strip shows them.
  const Integer Count = FTabDataList->Count();
  // A negative first shown tab means nothing is shown to hit.
  if (Count == 0 || FFirstShownTab < 0) return -1;
  // A tab is hit only when it is visible, scrolled into view, inside its bounding rectangle and
  // inside its shape region. The rectangle test rejects a point cheaply before the region is
  // looked up in the cache, and a missing region counts as a miss.
  auto Hit = [&](Integer i) {
    if (!FTabDataList->Items(i)->GetVisible() || !TabShown(i)) return false;
    const TRect R = TabRect(i);
    if (!TabPointIn(R, X, Y)) return false;
    HRGN Region = TabRegion(i, R);
    return Region != nullptr && PtInRegion(Region, X, Y) != 0;
  };
  // The selected tab lies over its neighbours.
  if (FTabIndex >= 0 && FTabIndex < Count && Hit(FTabIndex)) return FTabIndex;
  // The scan starts at the first shown tab and wraps around. With Count 5 and FFirstShownTab 3 the
  // order is 3, 4, 0, 1, 2, and where two unselected tabs overlap, the earlier one in that order
  // wins.
  for (Integer k = 0; k < Count; ++k) {
    const Integer i = (FFirstShownTab + k) % Count;
    if (i != FTabIndex && Hit(i)) return i;
  }
  // The point is over empty strip space, the card or outside the control.
  return -1;
}

// A left press selects the tab under it. OnTabClick follows only when the selection really became
// that tab.
void TWsCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown, the focus's handlers, OnChanging and OnChange may each
  // free this control.
  plat::TFreeWatch Watch(this);
  // The base runs first, so OnMouseDown sees the press before any selection changes.
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // A disabled control still answers clicks while designing.
  if (Watch.Freed() || Button != mbLeft || !(GetEnabled() || IsDesigning())) return;
  const Integer Tab = TabAtPos(X, Y);
  // A click on a disabled tab does nothing.
  if (Tab < 0 || !FTabDataList->Items(Tab)->GetEnabled()) return;
  // Clicking the tab that is already selected only takes the focus. When the focus is refused or
  // moved away, OnTabClick is not fired.
  if (GetTabStop() && Tab == FTabIndex && !IsDesigning()) {
    if (CanFocus()) SetFocus();
    if (Watch.Freed() || !Focused()) return;
  }
  SetTabIndex(Tab);
  // When OnChanging vetoed the change, FTabIndex differs from Tab, so no OnTabClick fires.
  if (!Watch.Freed() && FTabIndex == Tab) DoTabClick();
}

void TWsCustomTabControl::StopHoverTimer() {
  // Without a handle there is no timer left to kill, but the id is still cleared so the next hot
  // tab starts a new timer.
  if (FHoverTimer == 0) return;
  if (HandleAllocated()) KillTimer(GetHandle(), FHoverTimer);
  FHoverTimer = 0;
}

// Ends hot tracking: no hot tab, the tab area repainted without erasing, and the control's own
// hint put back.
void TWsCustomTabControl::EndHotTrack() {
  StopHoverTimer();
  FHotTab = -1;
  if (HandleAllocated()) {
    const RECT Area = TabAreaRect();
    InvalidateRect(GetHandle(), &Area, FALSE);
  }
  SetHint(FSavedHint);
  FHintReplaced = false;
}

void TWsCustomTabControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // The layout's OnChanging and OnMouseMove may free this control.
  plat::TFreeWatch Watch(this);
  // Hot tracking and tab hints are both off while designing.
  if (!IsDesigning() && (FHotTrack || FTabHints)) {
    // The control's own hint, while no tab's stands in for it (also for a
    // control made in code, which was never loaded).
    if (FTabHints && !FHintReplaced) FSavedHint = GetHint();
    const Integer Tab = TabAtPos(X, Y);
    if (Watch.Freed()) return;
    // The cursor is on no tab: either over empty strip space or outside the strip.
    if (Tab < 0) {
      const bool InStrip = TabPointIn(TabAreaRect(), X, Y);
      std::string Kept;
      if (FTabHints) {
        // Any hint showing is cancelled when the cursor leaves a hot tab or is still inside the
        // strip.
        if ((FHotTab >= 0 || InStrip) && Application != nullptr) Application->CancelHint();
        // The saved hint is moved aside and emptied, so the EndHotTrack below sets an empty hint.
        // It is then put back with FHintReplaced set, so the next move does not save the empty
        // hint as the control's own.
        if (InStrip) {
          Kept = FSavedHint;
          FSavedHint.clear();
        }
      }
      // Over empty strip space no hint shows; outside the strip the
      // control's own hint is back.
      EndHotTrack();
      if (FTabHints && InStrip) {
        FSavedHint = Kept;
        FHintReplaced = true;
      }
    }
    // After EndHotTrack FHotTab is already -1. A move off the tabs therefore fails this test and
    // starts no new timer.
    if (Tab != FHotTab) {
      FHotTab = Tab;
      // Only the tab area is invalidated, without erasing, so the card is not repainted for a
      // change of hot tab.
      if (FHotTrack) {
        FHotRepaint = true;
        const RECT Area = TabAreaRect();
        InvalidateRect(GetHandle(), &Area, FALSE);
      }
      if (FTabHints) {
        if (Application != nullptr) Application->CancelHint();
        // A tab with an empty hint leaves the control's current hint as it stands.
        if (Tab >= 0 && !FTabDataList->Items(Tab)->GetHint().empty()) {
          SetHint(FTabDataList->Items(Tab)->GetHint());
          FHintReplaced = true;
        }
      }
      // One timer serves a whole hot-tracking spell; EndHotTrack stops it.
      if (FHoverTimer == 0)
        FHoverTimer = SetTimer(GetHandle(), kHoverTimerId, kHoverPeriod, nullptr);
    }
  }
  // The base handler runs after the hot-tracking state is updated, so OnMouseMove sees the new hot
  // tab.
  TCustomControl::MouseMove(Shift, X, Y);
  if (Watch.Freed()) return;
  // A press on a tab, moved past the drag threshold, drags the control.
  if (FAllowTabDragging && Shift.Contains(ssLeft) && !Dragging() && TabAtPos(X, Y) >= 0 && !Watch.Freed())
    BeginDrag(false);
}

// --- dragging tabs ----------------------------------------------------------------

TRect TWsCustomTabControl::DropMarkerBounds(const TRect& Tab, Integer FixedDimension,
                                            TWsTabOrientation Side, TWsTabStyle Style,
                                            bool Before) {
  // Half the strip's fixed dimension is how far a slanted outline moves the marker. For a top
  // strip, a drop before a tab with Left 100 spans x 92..107. With tsDoubleSlant and
  // FixedDimension 20, Shift is 10 and the span becomes 102..117.
  const Integer Half = FixedDimension / 2;
  const bool Slanted = Style == tsSingleSlant || Style == tsDoubleSlant;
  const bool Rounded = Style == tsCutCorner || Style == tsRoundCorners;
  // Along the strip: a span of 15 around the tab's leading or trailing
  // edge, moved to where the slanted or rounded outline meets the strip.
  Integer From = 0, Shift = 0;
  if (Side == toTop || Side == toBottom) {
    if (Before) {
      From = Tab.Left - 8;
      if (Style == tsDoubleSlant) Shift = Half;
    } else {
      From = Tab.Right - 7;
      Shift = Slanted ? -Half : Rounded ? 1 : 0;
    }
    // The marker is 8 high. On top it starts 2 above the tab's top; at the bottom it ends 2 past
    // the tab's bottom (Bottom - 6 + 8).
    const Integer Top = Side == toTop ? Tab.Top - 2 : Tab.Bottom - 6;
    return Rect(From + Shift, Top, From + Shift + 15, Top + 8);
  }
  // On a left strip the marker lies across the tab's left edge, from Left - 2 to Left + 6. The
  // leading edge here is the bottom, so a drop before a tab goes there.
  if (Side == toLeft) {
    if (Before) {
      From = Tab.Bottom - 7;
      Shift = Style == tsDoubleSlant ? -Half : Rounded ? 1 : 0;
    } else {
      From = Tab.Top - 8;
      if (Slanted) Shift = Half;
    }
    return Rect(Tab.Left - 2, From + Shift, Tab.Left + 6, From + Shift + 15);
  }
  // On a right strip the marker lies across the right edge, from Right - 5 to Right + 3, and the
  // leading edge is the top.
  if (Before) {
    From = Tab.Top - 8;
    if (Style == tsDoubleSlant) Shift = Half + 1;
  } else {
    From = Tab.Bottom - 7;
    Shift = Slanted ? -Half : Rounded ? 1 : 0;
  }
  return Rect(Tab.Right - 5, From + Shift, Tab.Right + 3, From + Shift + 15);
}

TRect TWsCustomTabControl::DropMarkerRect(Integer Target) {
  UpdateLayout();
  // In the standard sequence, a target before the selected tab takes the marker at its leading
  // edge. With tab 3 selected, target 1 gets the leading edge and target 5 the trailing edge;
  // tsReverse swaps these.
  const bool Before = FTabSequence == tsStandard ? Target < FTabIndex : Target > FTabIndex;
  return DropMarkerBounds(TabRect(Target), FFixedDimension, FTabOrientation, FTabStyle, Before);
}

void TWsCustomTabControl::DrawDropMarker(const TRect& R) {
  const Integer W = R.Width(), H = R.Height();
  // An empty rectangle or a control without a window draws nothing, so a later RemoveDropMarker
  // with the same rectangle also does nothing.
  if (W <= 0 || H <= 0 || !HandleAllocated()) return;
  // The shadow colour left uncovered by two black triangles is an arrow
  // pointing toward the card; black leaves the screen as it is under XOR.
  TBitmap Marker;
  Marker.SetWidth(W);
  Marker.SetHeight(H);
  TCanvas* C = Marker.GetCanvas();
  C->GetBrush()->SetColor(clBtnShadow);
  C->FillRect(Rect(0, 0, W, H));
  C->GetBrush()->SetColor(clBlack);
  C->GetPen()->SetColor(clBlack);
  // Each case blackens two corner triangles. For toTop with W 15 and H 8, the triangles meet at
  // (7, 8), leaving a shadow-coloured shape that narrows from the full top edge down to that
  // point.
  switch (FTabOrientation) {
    case toTop:  // down
      C->Polygon({Point(0, 0), Point(W / 2, H), Point(0, H)});
      C->Polygon({Point(W - 1, 0), Point(W - 1, H), Point(W / 2, H)});
      break;
    case toBottom:  // up
      C->Polygon({Point(0, H - 1), Point(W / 2, -1), Point(0, -1)});
      C->Polygon({Point(W - 1, H - 1), Point(W - 1, -1), Point(W / 2, -1)});
      break;
    case toLeft:  // right
      C->Polygon({Point(0, 0), Point(W, H / 2), Point(W, 0)});
      C->Polygon({Point(0, H - 1), Point(W, H / 2), Point(W, H - 1)});
      break;
    case toRight:  // left
      C->Polygon({Point(W - 1, 0), Point(-1, H / 2), Point(-1, 0)});
      C->Polygon({Point(W - 1, H - 1), Point(-1, H / 2), Point(-1, H - 1)});
      break;
  }
  // The marker goes onto the screen's DC in screen coordinates, not into the paint buffer, so no
  // repaint of the control covers or erases it.
  const TPoint Corner = ClientToScreen(Point(R.Left, R.Top));
  HDC Screen = GetDC(nullptr);
  if (Screen == nullptr) return;
  // SRCINVERT XORs the bitmap into the screen. Drawing the same rectangle again restores the
  // pixels, which is how RemoveDropMarker erases the marker.
  BitBlt(Screen, Corner.X, Corner.Y, W, H, C->GetHandle(), 0, 0, SRCINVERT);
  ReleaseDC(nullptr, Screen);
}

void TWsCustomTabControl::RemoveDropMarker() {
  if (!FMarkerShown) return;
  // The flag is cleared before the redraw, so the marker is never erased twice.
  FMarkerShown = false;
  DrawDropMarker(FMarkerRect);
}

void TWsCustomTabControl::DragOver(TObject* Source, Integer X, Integer Y, TDragState State,
                                   bool& Accept) {
  // OnDragOver and the layout's OnChanging may free this control.
  plat::TFreeWatch Watch(this);
  TCustomControl::DragOver(Source, X, Y, State, Accept);
  if (Watch.Freed() || !FAllowTabDragging) return;
  // When the drag leaves the control, the marker is erased and the target forgotten, so a return
  // draws it afresh.
  if (State == dsDragLeave) {
    RemoveDropMarker();
    FDropTarget = -1;
    return;
  }
  const Integer Target = TabAtPos(X, Y);
  if (Watch.Freed()) return;
  // Only a tab other than the selected one accepts the drop.
  Accept = Target != -1 && Target != FTabIndex;
  // When the target is unchanged, the marker already on screen stays as it is. Accept is still set
  // above on every call.
  if (Target == FDropTarget) return;
  FDropTarget = Target;
  // The old marker must be XORed off before a new one is drawn, or its image would stay on the
  // screen.
  RemoveDropMarker();
  if (!Accept) return;
  // The rectangle is kept so the erase later draws exactly the same place.
  FMarkerRect = DropMarkerRect(Target);
  DrawDropMarker(FMarkerRect);
  FMarkerShown = true;
}

void TWsCustomTabControl::DragDrop(TObject* Source, Integer X, Integer Y) {
  plat::TFreeWatch Watch(this);
  TCustomControl::DragDrop(Source, X, Y);
  if (Watch.Freed() || !FAllowTabDragging) return;
  // The marker is removed before the move, so its XOR image does not stay over the repainted tabs.
  RemoveDropMarker();
  FDropTarget = -1;
  const Integer Target = TabAtPos(X, Y);
  // MoveActiveTab does nothing in this class; a descendant that owns the tabs does the move.
  if (Target != -1) MoveActiveTab(Target);
}

void TWsCustomTabControl::HoverTimerTick() {
  POINT Cursor{0, 0};
  GetCursorPos(&Cursor);
  // The timer carries no position, so the cursor is read and mapped to client coordinates here.
  const TPoint P = ScreenToClient(TPoint{Cursor.X, Cursor.Y});
  plat::TFreeWatch Watch(this);
  // TabAtPos may run the layout and its handlers, so the watch is checked before EndHotTrack
  // touches the control.
  if (TabAtPos(P.X, P.Y) < 0 && !Watch.Freed()) EndHotTrack();
}

// --- keys ---------------------------------------------------------------------------

void TWsCustomTabControl::KeyDown(Word& Key, TShiftState Shift) {
  // OnKeyDown, OnChanging (asked of each candidate) and OnChange may free
  // this control. A freed control uses the key up.
  plat::TFreeWatch Watch(this);
  // Once the control is freed, the key is zeroed so nothing else acts on it.
  auto Gone = [&] {
    if (Watch.Freed()) Key = 0;
    return Watch.Freed();
  };
  TCustomControl::KeyDown(Key, Shift);
  if (Gone()) return;
  const Integer Count = FTabDataList->Count();
  if (Count == 0) return;
  // Result starts at the current tab, so a walk that finds nothing leaves the selection as it is.
  Integer Result = FTabIndex;
  // Walk asks CanSelectTab, and so OnChanging, of each position in turn from Start by Step, and
  // takes the first that agrees. It stops at the current tab, after Count + 1 steps, or without
  // Wrap past either end. With 4 tabs, tab 1 selected and Right pressed, tabs 2 and 3 refuse and
  // it wraps to 0.
  auto Walk = [&](Integer Start, Integer Step, bool Wrap) {
    Integer i = Start;
    for (Integer n = 0; n < Count + 1; ++n) {
      if (i == FTabIndex && n > 0) return;
      if (!Wrap && (i < 0 || i >= Count)) return;
      // The index is normalised into 0..Count - 1, so -1 becomes Count - 1 when wrapping.
      i = (i % Count + Count) % Count;
      if (i == FTabIndex) return;
      if (CanSelectTab(i)) {
        Result = i;
        return;
      }
      // A handler that was asked may have freed the control, so the walk stops.
      if (Watch.Freed()) return;
      i += Step;
    }
  };
  const bool Reverse = FTabSequence == tsReverse;
  switch (Key) {
    // Home walks forward from the first tab and End backward from the last, without wrapping. Home
    // with tab 0 already selected stops at once.
    case VK_HOME:
      Walk(0, 1, false);
      break;
    case VK_END:
      Walk(Count - 1, -1, false);
      break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      const bool Back = Key == VK_LEFT || Key == VK_UP;
      // Left and Up step back in the standard sequence; tsReverse flips this, so Left then steps
      // +1.
      const Integer Step = Back != Reverse ? -1 : 1;
      // Without a selection the walk starts at the end it steps from.
      const Integer From = FTabIndex >= 0 ? FTabIndex + Step : (Step > 0 ? 0 : Count - 1);
      Walk(From, Step, true);
      break;
    }
    default:
      return;
  }
  if (Gone() || Result == FTabIndex) return;
  // The candidate was asked already.
  FSuppressVeto = true;
  // If SetTabIndex throws, the flag is reset so later selections ask OnChanging again. A freed
  // control is not touched.
  try {
    SetTabIndex(Result);
  } catch (...) {
    if (!Watch.Freed()) FSuppressVeto = false;
    throw;
  }
  if (Gone()) return;
  FSuppressVeto = false;
  // A selection by key fires OnTabClick like a click does; Gone then zeroes the key if that
  // handler freed the control.
  DoTabClick();
  Gone();
}

bool TWsCustomTabControl::DialogChar(Word Char) {
  // Only ASCII characters take part, and a control that cannot take the focus claims none.
  if (!CanFocus() || Char == 0 || Char > 0x7F) return false;
  for (Integer i = 0; i < FTabDataList->Count(); ++i) {
    TWsTabData* Tab = FTabDataList->Items(i);
    if (!Tab->GetEnabled() || !Tab->GetVisible()) continue;
    bool Match = false;
    // Only the first line that has an accelerator counts, and an accelerator longer than one byte
    // never matches. A caption "&Files" parses to Text "Files" with AccelPos 0, so 'f' or 'F'
    // selects it.
    for (const std::string& Line : SplitCaptionLines(Tab->GetCaption())) {
      const TWsCaptionLine Parsed = ParseCaptionLine(Line);
      if (Parsed.AccelPos < 0) continue;
      Match = Parsed.AccelLen == 1 &&
              AsciiUpper(Parsed.Text[size_t(Parsed.AccelPos)]) == AsciiUpper(char(Char));
      break;
    }
    if (!Match) continue;
    // The focus's handlers, OnChanging and OnChange may free this control.
    plat::TFreeWatch Watch(this);
    // The focus comes first; the tab is selected only if the focus actually arrived.
    SetFocus();
    if (!Watch.Freed() && Focused()) {
      SetTabIndex(i);
      if (!Watch.Freed() && FTabIndex == i) DoTabClick();
    }
    // A matching tab consumes the character even when focus or OnChanging kept the selection as it
    // was.
    return true;
  }
  return false;
}

// --- the companions -----------------------------------------------------------------

void TWsCustomTabControl::FrameColorChanged() {
  // This is the frame colour each companion gets when it is created, recomputed here for both.
  const TColor Frame = ShiftColorLightness(FFlatColor, FFlatColorAdjustment);
  if (FScroller != nullptr) FScroller->SetFrameColor(Frame);
  if (FCloseButton != nullptr) FCloseButton->SetFrameColor(Frame);
}

void TWsCustomTabControl::EnsureScroller() {
  if (FScroller != nullptr) return;
  // The scroller is made on first need and owned by the control as a component. SetParent comes
  // last, after its colour and events are in place.
  FScroller = new TWsTabScroller(this);
  FScroller->SetFrameColor(ShiftColorLightness(FFlatColor, FFlatColorAdjustment));
  FScroller->OnDownLeftClick = TNotifyEvent(this, &TWsCustomTabControl::ScrollDownLeft);
  FScroller->OnUpRightClick = TNotifyEvent(this, &TWsCustomTabControl::ScrollUpRight);
  FScroller->SetParent(this);
}

void TWsCustomTabControl::EnsureCloseButton() {
  if (FCloseButton != nullptr) return;
  FCloseButton = new TWsTabCloseButton(this);
  FCloseButton->SetFrameColor(ShiftColorLightness(FFlatColor, FFlatColorAdjustment));
  FCloseButton->OnClose = TNotifyEvent(this, &TWsCustomTabControl::CloseClicked);
  // The button starts visible or hidden according to ShowCloseButton.
  FCloseButton->SetVisible(FShowCloseButton);
  FCloseButton->SetParent(this);
}

// The arrow pointing toward the end of the tab sequence scrolls forward.
void TWsCustomTabControl::ScrollDownLeft(TObject* /*Sender*/) {
  // On a right strip the roles of the arrows are swapped, matching the end half in HalfEnabled. On
  // top in the standard sequence this scrolls back; on the right it scrolls forward.
  const bool Reverse = FTabSequence == tsReverse;
  ScrollTabs(FTabOrientation == toRight ? !Reverse : Reverse);
}

void TWsCustomTabControl::ScrollUpRight(TObject* /*Sender*/) {
  const bool Reverse = FTabSequence == tsReverse;
  ScrollTabs(FTabOrientation == toRight ? Reverse : !Reverse);
}

void TWsCustomTabControl::CloseClicked(TObject* /*Sender*/) {
  // With nothing selected there is nothing to close, and OnClose is not asked.
  if (FTabIndex == -1) return;
  // OnClose may free this control, or its form.
  plat::TFreeWatch Watch(this);
  // DoClose hands OnClose an AllowClose of false, so the tab closes only when the handler sets it
  // true. In this class CloseActiveTab does nothing.
  if (DoClose() && !Watch.Freed()) CloseActiveTab();
}

// --- TWsTabScroller ---------------------------------------------------------------

TWsTabScroller::TWsTabScroller(TComponent* AOwner)
    : TCustomControl(AOwner), FTabControl(dynamic_cast<TWsCustomTabControl*>(AOwner)) {
  FControlStyle.Include(csNoDesignVisible);
  // The default 31 by 16 gives two 16-pixel halves that share column 15 (see Paint).
  SetBounds(0, 0, 31, 16);
}

void TWsTabScroller::SetOrientation(TOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  Invalidate();
}

void TWsTabScroller::SetFrameColor(TColor Value) {
  if (Value == FFrameColor) return;
  FFrameColor = Value;
  Invalidate();
}

Integer TWsTabScroller::HalfAt(Integer X, Integer Y) const {
  // Half 1 is the upper half of a vertical scroller or the right half of a horizontal one. With H
  // 31, Y 15 is in half 1 and Y 16 in half 0.
  if (FOrientation == orVertical) return Y <= GetHeight() / 2 ? 1 : 0;
  return X >= GetWidth() / 2 ? 1 : 0;
}

bool TWsTabScroller::HalfEnabled(Integer Half) {
  if (FTabControl == nullptr) return false;
  const bool Reverse = FTabControl->GetTabSequence() == tsReverse;
  const bool RightSide = FTabControl->GetTabOrientation() == toRight;
  // The end half scrolls toward the end of the sequence: half 1 for the standard sequence, half 0
  // for reverse, with the two swapped on a right strip.
  const Integer EndHalf = (RightSide ? Reverse : !Reverse) ? 1 : 0;
  // The end half is enabled while the last visible tab is scrolled out; the other half while the
  // first shown tab is past 0.
  if (Half == EndHalf) return !FTabControl->TabShown(FTabControl->LastVisibleTab());
  return FTabControl->GetFirstShownTab() > 0;
}

void TWsTabScroller::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  plat::TFreeWatch Watch(this);
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Watch.Freed() || Button != mbLeft) return;
  // The pressed half is remembered, and the mouse is captured so moves and the release arrive even
  // outside the scroller.
  FPressedHalf = HalfAt(X, Y);
  FTracking = true;
  FPressedIn = true;
  Invalidate();
  SetCaptureControl(this);
}

void TWsTabScroller::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  plat::TFreeWatch Watch(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (Watch.Freed() || !FTracking) return;
  // The half shows as pressed only while the cursor stays inside and over the half that was
  // pressed; sliding onto the other half releases it.
  const bool In = X >= 0 && Y >= 0 && X < GetWidth() && Y < GetHeight() && HalfAt(X, Y) == FPressedHalf;
  if (In == FPressedIn) return;
  FPressedIn = In;
  Invalidate();
}

void TWsTabScroller::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseUp and the click's handler may free this control with its tab
  // control.
  plat::TFreeWatch Watch(this);
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Watch.Freed() || !FTracking) return;
  // The capture is released before the click's handler runs.
  SetCaptureControl(nullptr);
  FTracking = false;
  if (FPressedIn) {
    FPressedIn = false;
    // Half 0 is the down-left arrow, half 1 the up-right one.
    if (FPressedHalf == 0) {
      if (OnDownLeftClick) OnDownLeftClick(this);
    } else if (OnUpRightClick) {
      OnUpRightClick(this);
    }
    if (Watch.Freed()) return;
  }
  // A release outside the pressed half fires nothing, but still repaints the arrows unpressed.
  Invalidate();
}

void TWsTabScroller::Paint() {
  TCanvas* Canvas = GetCanvas();
  const Integer W = GetWidth(), H = GetHeight();
  const bool Vertical = FOrientation == orVertical;
  // Each half one pixel longer, so that the two share the middle line.
  const TRect Halves[2] = {
      Vertical ? Rect(0, H / 2, W, H) : Rect(0, 0, W / 2 + 1, H),
      Vertical ? Rect(0, 0, W, H / 2 + 1) : Rect(W / 2, 0, W, H),
  };
  TThemeServices* Services = SharedThemeServices();
  for (Integer Half = 0; Half < 2; ++Half) {
    const bool Enabled = HalfEnabled(Half);
    const bool Pressed = FPressedIn && FPressedHalf == Half;
    if (Services->StylingActive()) {
      // Spin parts: up, down, up horizontal, down horizontal; four states
      // each (normal, hot, pressed, disabled).
      Integer First = Vertical ? (Half == 1 ? 2 : 6) : (Half == 1 ? 10 : 14);
      // The state is chosen as disabled (First + 3), else pressed (First + 2), else normal. For
      // the upper half of a vertical scroller, First is 2, so pressed gives 4 and disabled 5.
      const Integer Detail = !Enabled ? First + 3 : Pressed ? First + 2 : First;
      Services->PaintPart(Canvas->GetHandle(), TThemeServices::ResolvePart(teSpin, Detail),
                          Halves[Half]);
      continue;
    }
    const Byte Direction = Vertical ? (Half == 1 ? 0 : 1) : (Half == 1 ? 3 : 2);
    PaintPointingArrow(Canvas, Halves[Half], false, Direction, Pressed, Enabled);
    // The frame is drawn with a clear brush, so only its outline is laid over the arrow.
    Canvas->GetPen()->SetStyle(psSolid);
    Canvas->GetPen()->SetColor(FFrameColor);
    Canvas->GetBrush()->SetStyle(bsClear);
    Canvas->Rectangle(Halves[Half]);
    Canvas->GetBrush()->SetStyle(bsSolid);
  }
}

void TWsTabScroller::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DESIGNHITTEST) {
    Message.Result = 1;
    return;
  }
  // Paint covers the whole client area, so the background is never erased; answering 1 reports the
  // erase as handled.
  if (Message.Msg == WM_ERASEBKGND) {
    Message.Result = 1;
    return;
  }
  TCustomControl::Dispatch(Message);
}

// --- TWsTabCloseButton ---------------------------------------------------------------

TWsTabCloseButton::TWsTabCloseButton(TComponent* AOwner)
    : TCustomControl(AOwner), FTabControl(dynamic_cast<TWsCustomTabControl*>(AOwner)) {
  FControlStyle.Include(csNoDesignVisible);
  SetBounds(0, 0, 16, 16);
}

void TWsTabCloseButton::SetFrameColor(TColor Value) {
  if (Value == FFrameColor) return;
  FFrameColor = Value;
  Invalidate();
}

void TWsTabCloseButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  plat::TFreeWatch Watch(this);
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Watch.Freed() || Button != mbLeft) return;
  FTracking = true;
  FPressedIn = true;
  Invalidate();
  SetCaptureControl(this);
}

void TWsTabCloseButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  plat::TFreeWatch Watch(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (Watch.Freed() || !FTracking) return;
  // The button shows as pressed only while the captured cursor is inside it.
  const bool In = X >= 0 && Y >= 0 && X < GetWidth() && Y < GetHeight();
  if (In == FPressedIn) return;
  FPressedIn = In;
  Invalidate();
}

void TWsTabCloseButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnMouseUp and the close, which asks the tab control's OnClose, may free
  // this button with its tab control or form.
  plat::TFreeWatch Watch(this);
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Watch.Freed() || !FTracking) return;
  SetCaptureControl(nullptr);
  FTracking = false;
  if (FPressedIn) {
    FPressedIn = false;
    // The handler set by the tab control is CloseClicked, which asks the tab control's OnClose.
    if (OnClose) OnClose(this);
    if (Watch.Freed()) return;
  }
  Invalidate();
}

void TWsTabCloseButton::Paint() {
  TCanvas* Canvas = GetCanvas();
  const TRect R = Rect(0, 0, GetWidth(), GetHeight());
  // Without a selected tab, or without a tab control as owner, the button is drawn disabled.
  const bool NoTab = FTabControl == nullptr || FTabControl->GetTabIndex() < 0;
  TThemeServices* Services = SharedThemeServices();
  if (Services->StylingActive()) {
    // The window class's small close button: normal, hot, pushed, disabled.
    constexpr Integer kSmallClose = 56;
    // The state is chosen as disabled (kSmallClose + 3), else pushed (kSmallClose + 2), else
    // normal.
    const Integer Detail = NoTab ? kSmallClose + 3 : FPressedIn ? kSmallClose + 2 : kSmallClose;
    Services->PaintPart(Canvas->GetHandle(), TThemeServices::ResolvePart(teWindow, Detail), R);
    return;
  }
  RECT Face = R;
  UINT State = DFCS_CAPTIONCLOSE | DFCS_FLAT;
  if (FPressedIn) State |= DFCS_PUSHED;
  if (NoTab) State |= DFCS_INACTIVE;
  // The canvas is brought to its complete state before the raw DrawFrameControl call draws on its
  // handle, and refreshed after it before the frame is drawn through the canvas.
  Canvas->RequiredState(csAllValid);
  DrawFrameControl(Canvas->GetHandle(), &Face, DFC_CAPTION, State);
  Canvas->Refresh();
  Canvas->GetPen()->SetStyle(psSolid);
  Canvas->GetPen()->SetColor(FFrameColor);
  Canvas->GetBrush()->SetStyle(bsClear);
  Canvas->Rectangle(R);
  Canvas->GetBrush()->SetStyle(bsSolid);
}

void TWsTabCloseButton::Dispatch(TMessage& Message) {
  // The button's Paint fills the whole client area, so the background erase is skipped as handled.
  if (Message.Msg == CM_DESIGNHITTEST || Message.Msg == WM_ERASEBKGND) {
    Message.Result = 1;
    return;
  }
  TCustomControl::Dispatch(Message);
}

}  // namespace widgets
