// The scrolling container: window scroll bars whose range follows the
// controls, and the scroll box.
#include "platform/forms/scroll_box.h"

#include <algorithm>

#include "platform/rtl/published.h"
#include "platform/user/nonclient.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TControlScrollBar, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TScrollingWinControl, TWinControl, &NewComponent<TScrollingWinControl>)
PLAT_IMPLEMENT_CLASS(TScrollBox, TScrollingWinControl, &NewComponent<TScrollBox>)

// --- TControlScrollBar ----------------------------------------------------------------

void TControlScrollBar::Assign(TPersistent* Source) {
  // Any other source type goes to the inherited Assign.
  auto* Other = dynamic_cast<TControlScrollBar*>(Source);
  if (Other == nullptr) {
    inherited::Assign(Source);
    return;
  }
  FIncrement = Other->FIncrement;
  FMargin = Other->FMargin;
  FTracking = Other->FTracking;
  FVisible = Other->FVisible;
  // SetRange switches the owner's AutoScroll off. The range is set before the position, so the
  // clamp in SetPosition uses the copied range.
  SetRange(Other->FRange);
  SetPosition(Other->FPosition);
}

Integer TControlScrollBar::ClientSize() {
  return FKind == sbHorizontal ? FControl->GetClientWidth() : FControl->GetClientHeight();
}

// With Range 500 and a client size of 200 this gives 300. A range smaller than the client gives 0.
Integer TControlScrollBar::GetMaxPosition() { return std::max<Integer>(FRange - ClientSize(), 0); }

bool TControlScrollBar::IsScrollBarVisible() { return FVisible && FRange > ClientSize(); }

void TControlScrollBar::SetMargin(Integer Value) {
  FMargin = std::max<Integer>(Value, 0);
  // The owner only recomputes while AutoScroll is set.
  FControl->CalcAutoRange();
}

void TControlScrollBar::SetRange(Integer Value) {
  // An explicit range ends AutoScroll. Internal callers use DoSetRange, which leaves that flag
  // alone.
  FControl->FAutoScroll = false;
  DoSetRange(Value);
}

void TControlScrollBar::DoSetRange(Integer Value) {
  FRange = std::max<Integer>(Value, 0);
  FControl->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  FControl->UpdateScrollBars();
}

void TControlScrollBar::SetPosition(Integer Value) {
  // While the owner is read, the range may come later.
  if (FControl->GetComponentState().Contains(csReading) ||
      FControl->GetComponentState().Contains(csLoading)) {
    // The value is stored unclamped and without scrolling.
    FPosition = Value;
    return;
  }
  Value = std::clamp<Integer>(Value, 0, GetMaxPosition());
  if (Value == FPosition) return;
  // The controls move opposite to the position. Going from 0 to 50 gives a Delta of -50, so the
  // controls move up or left by 50.
  const Integer Delta = FPosition - Value;
  FPosition = Value;
  if (FKind == sbHorizontal)
    FControl->ScrollBy(Delta, 0);
  else
    FControl->ScrollBy(0, Delta);
  // Without a window only the controls move. The next Update writes FPosition to the bar.
  if (HWND Wnd = FControl->GetWindowHandle())
    SetScrollPos(Wnd, FKind == sbHorizontal ? SB_HORZ : SB_VERT, FPosition, TRUE);
}

// Only controls that keep their place relative to the leading edge count: those aligned left or
// top, or unaligned and anchored only left or top. FPosition is added back to turn their scrolled
// positions into content positions. With position 30 and a control at 100 wide 50, the extent is
// 180. An alRight control of width 40 and a margin of 10 then make the range 230.
void TControlScrollBar::CalcAutoRange() {
  if (!FControl->FAutoScroll) return;
  Integer NewRange = 0;
  Integer AlignMargin = 0;
  for (Integer i = 0; i < FControl->GetControlCount(); ++i) {
    TControl* C = FControl->GetControl(i);
    if (!C->GetVisible()) continue;
    const TAnchors Anchors = C->GetAnchors();
    if (FKind == sbHorizontal) {
      const bool LeftBound = Anchors.Contains(akLeft) && !Anchors.Contains(akRight);
      if (C->GetAlign() == alLeft || (C->GetAlign() == alNone && LeftBound))
        NewRange = std::max(NewRange, FPosition + C->GetLeft() + C->GetWidth());
      else if (C->GetAlign() == alRight)
        AlignMargin += C->GetWidth();
    } else {
      const bool TopBound = Anchors.Contains(akTop) && !Anchors.Contains(akBottom);
      if (C->GetAlign() == alTop || (C->GetAlign() == alNone && TopBound))
        NewRange = std::max(NewRange, FPosition + C->GetTop() + C->GetHeight());
      else if (C->GetAlign() == alBottom)
        AlignMargin += C->GetHeight();
    }
  }
  // The range is stored directly. The caller, TScrollingWinControl::CalcAutoRange, then updates
  // the bars.
  FRange = NewRange + AlignMargin + FMargin;
}

void TControlScrollBar::Update() {
  HWND Wnd = FControl->GetWindowHandle();
  // Without a window nothing happens. CreateWnd updates the bars once the window exists.
  if (Wnd == nullptr) return;
  const int Bar = FKind == sbHorizontal ? SB_HORZ : SB_VERT;
  const bool Show = IsScrollBarVisible();
  // A shrinking range or a growing client area pulls the contents back.
  const Integer MaxPos = Show ? GetMaxPosition() : 0;
  if (FPosition > MaxPos) {
    const Integer Delta = FPosition - MaxPos;
    FPosition = MaxPos;
    if (FKind == sbHorizontal)
      FControl->ScrollBy(Delta, 0);
    else
      FControl->ScrollBy(0, Delta);
  }
  SCROLLINFO Info;
  Info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  Info.nMin = 0;
  // nMax is inclusive, hence FRange - 1. The client size as the page sizes the thumb, and a hidden
  // bar gets an empty range.
  Info.nMax = Show ? FRange - 1 : 0;
  Info.nPage = Show ? UINT(ClientSize()) : 0;
  Info.nPos = FPosition;
  SetScrollInfo(Wnd, Bar, &Info, TRUE);
  ShowScrollBar(Wnd, Bar, Show ? TRUE : FALSE);
}

void TControlScrollBar::ScrollMessage(TMessage& Message) {
  const Integer Page = ClientSize();
  // The low word of WParam carries the scroll request.
  switch (LOWORD(uint32_t(Message.WParam))) {
    case SB_LINEUP: SetPosition(FPosition - FIncrement); break;
    case SB_LINEDOWN: SetPosition(FPosition + FIncrement); break;
    case SB_PAGEUP: SetPosition(FPosition - Page); break;
    case SB_PAGEDOWN: SetPosition(FPosition + Page); break;
    case SB_THUMBTRACK:
      // Without tracking, drags are ignored until SB_THUMBPOSITION arrives when the thumb is
      // released.
      if (!FTracking) break;
      [[fallthrough]];
    case SB_THUMBPOSITION: {
      SCROLLINFO Info;
      // SIF_TRACKPOS asks for the thumb's current drag position.
      Info.fMask = SIF_TRACKPOS;
      if (HWND Wnd = FControl->GetWindowHandle())
        if (GetScrollInfo(Wnd, FKind == sbHorizontal ? SB_HORZ : SB_VERT, &Info))
          SetPosition(Info.nTrackPos);
      break;
    }
    case SB_TOP: SetPosition(0); break;
    case SB_BOTTOM: SetPosition(GetMaxPosition()); break;
    default: break;
  }
  Message.Result = 0;
}

// --- TScrollingWinControl --------------------------------------------------------------

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner) : TWinControl(AOwner) {
  // The control owns both bars and deletes them in its destructor.
  FHorzScrollBar = new TControlScrollBar(this, sbHorizontal);
  FVertScrollBar = new TControlScrollBar(this, sbVertical);
}

TScrollingWinControl::~TScrollingWinControl() {
  // The children leave while the bars still exist; they ask for ranges.
  Destroying();
  // Children are removed from the end, and each is detached before it is deleted.
  while (GetControlCount() > 0) {
    TControl* Child = GetControl(GetControlCount() - 1);
    RemoveControl(Child);
    delete Child;
  }
  delete FHorzScrollBar;
  delete FVertScrollBar;
  // Nulling the pointers makes CalcAutoRange and UpdateScrollBars return early from here on.
  FHorzScrollBar = nullptr;
  FVertScrollBar = nullptr;
}

void TScrollingWinControl::SetAutoScroll(bool Value) {
  if (FAutoScroll == Value) return;
  FAutoScroll = Value;
  if (Value) {
    CalcAutoRange();
  } else {
    // Zero ranges hide both bars. When a window exists, Update also scrolls any position back to
    // 0.
    FHorzScrollBar->DoSetRange(0);
    FVertScrollBar->DoSetRange(0);
  }
}

void TScrollingWinControl::CalcAutoRange() {
  // FHorzScrollBar is null once the destructor has deleted the bars.
  if (!FAutoScroll || FHorzScrollBar == nullptr || GetComponentState().Contains(csDestroying))
    return;
  FHorzScrollBar->CalcAutoRange();
  FVertScrollBar->CalcAutoRange();
  UpdateScrollBars();
}

void TScrollingWinControl::UpdateScrollBars() {
  if (!HandleAllocated() || FUpdatingScrollBars != 0 || FHorzScrollBar == nullptr ||
      GetComponentState().Contains(csLoading) || GetComponentState().Contains(csDestroying))
    return;
  // Updating a bar can change the client size and lead back here. While the count is nonzero,
  // nested calls return at once, and the catch path keeps the count balanced.
  ++FUpdatingScrollBars;
  try {
    // Showing one bar narrows the client area the other one measures.
    for (int Pass = 0; Pass < 2; ++Pass) {
      FHorzScrollBar->Update();
      // For example, a vertical bar that appears in the first pass narrows the client width, and
      // the second pass re-checks the horizontal bar against it.
      FVertScrollBar->Update();
    }
  } catch (...) {
    --FUpdatingScrollBars;
    throw;
  }
  --FUpdatingScrollBars;
}

void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  inherited::AlignControls(AControl, Rect);
  // After alignment, the ranges are recomputed, or with manual ranges the bars are only refreshed
  // for the new client size.
  if (FAutoScroll)
    CalcAutoRange();
  else
    UpdateScrollBars();
}

void TScrollingWinControl::CreateWnd() {
  inherited::CreateWnd();
  // Scroll bars can only be set on an existing window.
  UpdateScrollBars();
}

void TScrollingWinControl::ScrollBy(Integer DeltaX, Integer DeltaY) {
  if (DeltaX == 0 && DeltaY == 0) return;
  // Alignment is held off while each child moves. Both the normal and the exception paths
  // re-enable it.
  DisableAlign();
  try {
    for (Integer i = 0; i < GetControlCount(); ++i) {
      TControl* C = GetControl(i);
      C->SetBounds(C->GetLeft() + DeltaX, C->GetTop() + DeltaY, C->GetWidth(), C->GetHeight());
    }
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
  Invalidate();
}

void TScrollingWinControl::ScrollInView(TControl* AControl) {
  // Null, a control that is not contained, and the control itself are ignored.
  if (AControl == nullptr || !ContainsControl(AControl) || AControl == this) return;
  TRect R = AControl->GetBoundsRect();
  if (AControl->GetParent() != this) {
    // A deeper descendant's rectangle is converted through screen coordinates into this control's
    // client coordinates.
    const TPoint TopLeft = ScreenToClient(AControl->ClientToScreen(Point(0, 0)));
    R = Bounds(TopLeft.X, TopLeft.Y, AControl->GetWidth(), AControl->GetHeight());
  }
  // The bar's margin is kept clear around the control.
  R.Left -= FHorzScrollBar->FMargin;
  R.Right += FHorzScrollBar->FMargin;
  R.Top -= FVertScrollBar->FMargin;
  R.Bottom += FVertScrollBar->FMargin;
  const Integer W = GetClientWidth();
  const Integer H = GetClientHeight();
  // With a client width of 200 and R from 150 to 260, the position grows by 60. A control wider
  // than the client, 150 to 400, gets min(400, 350) - 200 = 150, which brings its left edge to 0.
  if (R.Left < 0)
    FHorzScrollBar->SetPosition(FHorzScrollBar->FPosition + R.Left);
  else if (R.Right > W)
    FHorzScrollBar->SetPosition(FHorzScrollBar->FPosition +
                                std::min(R.Right, R.Left + W) - W);
  if (R.Top < 0)
    FVertScrollBar->SetPosition(FVertScrollBar->FPosition + R.Top);
  else if (R.Bottom > H)
    FVertScrollBar->SetPosition(FVertScrollBar->FPosition +
                                std::min(R.Bottom, R.Top + H) - H);
}

void TScrollingWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_HSCROLL:
      // LParam 0 marks the window's own scroll bars. Messages from scroll bar controls carry their
      // handle and go to the inherited handler.
      if (Message.LParam == 0) {
        FHorzScrollBar->ScrollMessage(Message);
        return;
      }
      break;
    case WM_VSCROLL:
      if (Message.LParam == 0) {
        FVertScrollBar->ScrollMessage(Message);
        return;
      }
      break;
    default:
      break;
  }
  inherited::Dispatch(Message);
}

// --- TScrollBox --------------------------------------------------------------------------

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  // The inherited style set is replaced. Unlike the panel's set, it has no csOpaque.
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                   csDoubleClicks};
  SetBounds(0, 0, 185, 41);
}

void TScrollBox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // bsSingle gives the window's client edge.
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TScrollBox::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  RecreateWnd();
}

// --- Registration ------------------------------------------------------------------------

namespace {
// The names are listed in enum order, bsNone first.
const TEnumInfo ScrollBoxBorderInfo{"TBorderStyle", {"bsNone", "bsSingle"}};
}  // namespace

void RegisterScrollBoxProperties() {
  // The last argument of each property is its default value.
  RegisterProperties(
      TControlScrollBar::StaticClass(),
      {
          IntegerProperty<TControlScrollBar>("Increment", &TControlScrollBar::GetIncrement,
                                             &TControlScrollBar::SetIncrement, 8),
          IntegerProperty<TControlScrollBar>("Margin", &TControlScrollBar::GetMargin,
                                             &TControlScrollBar::SetMargin, 0),
          // The range is the controls' while AutoScroll is set.
          IntegerProperty<TControlScrollBar>("Range", &TControlScrollBar::GetRange,
                                             &TControlScrollBar::SetRange, 0)
              .StoredWhen([](TObject* I) {
                return !static_cast<TControlScrollBar*>(I)->GetControl()->GetAutoScroll();
              }),
          IntegerProperty<TControlScrollBar>("Position", &TControlScrollBar::GetPosition,
                                             &TControlScrollBar::SetPosition, 0),
          BooleanProperty<TControlScrollBar>("Tracking", &TControlScrollBar::GetTracking,
                                             &TControlScrollBar::SetTracking, false),
          BooleanProperty<TControlScrollBar>("Visible", &TControlScrollBar::GetVisible,
                                             &TControlScrollBar::SetVisible, true),
      });
  // The bar properties' setters copy into the existing bars through Assign and never replace the
  // pointers.
  RegisterProperties(
      TScrollingWinControl::StaticClass(),
      {
          BooleanProperty<TScrollingWinControl>("AutoScroll", &TScrollingWinControl::GetAutoScroll,
                                                &TScrollingWinControl::SetAutoScroll, true),
          ClassProperty<TScrollingWinControl, TControlScrollBar>(
              "HorzScrollBar", &TScrollingWinControl::GetHorzScrollBar,
              &TScrollingWinControl::SetHorzScrollBar),
          ClassProperty<TScrollingWinControl, TControlScrollBar>(
              "VertScrollBar", &TScrollingWinControl::GetVertScrollBar,
              &TScrollingWinControl::SetVertScrollBar),
      });
  RegisterProperties(TScrollBox::StaticClass(),
                     {EnumProperty<TScrollBox, TBorderStyle>(
                         "BorderStyle", ScrollBoxBorderInfo, &TScrollBox::GetBorderStyle,
                         &TScrollBox::SetBorderStyle, bsSingle)});
}

void UnRegisterScrollBoxProperties() {
  // Classes are unregistered in the reverse of their registration order.
  for (TClass C : {TScrollBox::StaticClass(), TScrollingWinControl::StaticClass(),
                   TControlScrollBar::StaticClass()})
    UnRegisterPublished(C);
}

}  // namespace plat
