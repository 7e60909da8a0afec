// The status bar, progress bar, up-down and track bar framework classes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls/progress.h"
#include "platform/controls/statusbar.h"
#include "platform/controls/trackbar.h"
#include "platform/controls/updown.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/control_canvas.h"
#include "platform/forms/internal/paint_on.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/free_watch.h"
#include "platform/user/nonclient.h"

namespace plat {

// TStatusPanels passes no factory, because its constructor needs the owning bar.
PLAT_IMPLEMENT_CLASS(TStatusPanel, TCollectionItem, &NewCollectionItem<TStatusPanel>)
PLAT_IMPLEMENT_CLASS(TStatusPanels, TCollection, nullptr)
PLAT_IMPLEMENT_CLASS(TStatusBar, TWinControl, &NewComponent<TStatusBar>)
PLAT_IMPLEMENT_CLASS(TProgressBar, TWinControl, &NewComponent<TProgressBar>)
PLAT_IMPLEMENT_CLASS(TUpDown, TWinControl, &NewComponent<TUpDown>)
PLAT_IMPLEMENT_CLASS(TTrackBar, TWinControl, &NewComponent<TTrackBar>)

namespace {

// Sends the control's font to a standard control's window made just now.
void GiveFont(TWinControl* Control, HWND Window) {
  // lParam 0 means the window is not asked to redraw at once.
  SendMessage(Window, WM_SETFONT, reinterpret_cast<WPARAM>(Control->GetFont()->GetHandle()), 0);
}

}  // namespace

// --- TStatusPanel -----------------------------------------------------------------

TStatusPanel::TStatusPanel(TCollection* Collection) : TCollectionItem(Collection) {}

void TStatusPanel::SetText(const std::string& Value) {
  if (Value == FText) return;
  FText = Value;
  // Text, style, bevel and alignment pass false and touch only this panel; SetWidth and Assign
  // pass true because every later panel's edge moves.
  Changed(false);
}

void TStatusPanel::SetWidth(Integer Value) {
  if (Value == FWidth) return;
  // Negative widths are stored as 0.
  FWidth = std::max<Integer>(0, Value);
  Changed(true);
}

void TStatusPanel::SetStyle(TStatusPanelStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel Value) {
  if (Value == FBevel) return;
  FBevel = Value;
  Changed(false);
}

void TStatusPanel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Changed(false);
}

// A panel with no text falls back to the base display name.
std::string TStatusPanel::GetDisplayName() const {
  return FText.empty() ? TCollectionItem::GetDisplayName() : FText;
}

void TStatusPanel::Assign(TPersistent* Source) {
  // Fields are copied directly rather than through the setters, so the parts are laid out again
  // only once, by the single Changed(true).
  if (auto* Panel = dynamic_cast<TStatusPanel*>(Source)) {
    FText = Panel->FText;
    FWidth = Panel->FWidth;
    FStyle = Panel->FStyle;
    FBevel = Panel->FBevel;
    FAlignment = Panel->FAlignment;
    Changed(true);
    return;
  }
  TCollectionItem::Assign(Source);
}

// --- TStatusPanels ----------------------------------------------------------------

TStatusPanels::TStatusPanels(TStatusBar* AOwner)
    : TCollection(TStatusPanel::StaticClass()), FOwner(AOwner) {}

TPersistent* TStatusPanels::GetOwner() { return FOwner; }

void TStatusPanels::Update(TCollectionItem* Item) {
  // A null Item means the whole collection changed, so every part is rebuilt; otherwise only that
  // panel's flags and text are sent again.
  if (Item != nullptr)
    FOwner->UpdatePanel(Item->GetIndex());
  else
    FOwner->UpdatePanels();
}

// --- TStatusBar -------------------------------------------------------------------

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner) {
  // Other controls may sit on the bar; WS_CLIPCHILDREN in CreateParams keeps them painted above
  // it.
  FControlStyle.Include(csAcceptsControls);
  FControlStyle.Include(csOpaque);
  FWidth = 150;
  FHeight = kStatusBarHeight;
  FAlign = alBottom;
  FParentColor = false;
  FColor = clBtnFace;
  // The brush matches the colour because Dispatch hands it to the canvas that fills owner-drawn
  // parts.
  GetBrush()->SetColor(clBtnFace);
  FPanels = new TStatusPanels(this);
  // This canvas draws on the device context of each owner-draw message.
  auto* Canvas = new TControlCanvas();
  Canvas->SetControl(this);
  FCanvas = Canvas;
}

TStatusBar::~TStatusBar() {
  // The window is destroyed before the panels and canvas it draws with are freed.
  Destroying();
  if (HandleAllocated()) DestroyHandle();
  delete FPanels;
  delete FCanvas;
}

void TStatusBar::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  CreateSubClass(Params, STATUSCLASSNAME);
  // The framework places the bar (Align); its children stay on top of it.
  Params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | WS_CLIPCHILDREN;
  // A size grip is a creation style, so SetSizeGrip recreates the window.
  if (FSizeGrip) Params.Style |= SBARS_SIZEGRIP;
}

void TStatusBar::CreateWnd() {
  inherited::CreateWnd();
  GiveFont(this, GetWindowHandle());
  // Every new window, including one made by RecreateWnd, gets its parts and texts again from
  // FPanels, which keeps them while no window exists.
  UpdatePanels();
}

void TStatusBar::SetSizeGrip(bool Value) {
  if (Value == FSizeGrip) return;
  FSizeGrip = Value;
  RecreateWnd();
}

void TStatusBar::UpdatePanels() {
  HWND W = GetWindowHandle();
  // Without a window nothing is sent; CreateWnd sends everything later.
  if (W == nullptr) return;
  // Each part ends where the widths so far add up; the last runs to the end.
  const Integer Count = FPanels->GetCount();
  // The vector always has at least one entry, so an empty collection still sends one part of -1
  // that fills the bar. Widths 50, 80, 30 give {50, 130, -1}; the last panel's own width is never
  // used.
  std::vector<int> Edges(static_cast<size_t>(std::max<Integer>(Count, 1)), -1);
  Integer Edge = 0;
  for (Integer i = 0; i + 1 < Count; ++i) {
    Edge += FPanels->GetItem(i)->GetWidth();
    Edges[static_cast<size_t>(i)] = Edge;
  }
  SendMessage(W, SB_SETPARTS, Edges.size(), reinterpret_cast<LPARAM>(Edges.data()));
  // With no panels, the single part's text is cleared.
  if (Count == 0) SendMessage(W, SB_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  for (Integer i = 0; i < Count; ++i) UpdatePanel(i);
}

void TStatusBar::UpdatePanel(Integer Index) {
  HWND W = GetWindowHandle();
  // Indexes outside the collection are ignored.
  if (W == nullptr || Index < 0 || Index >= FPanels->GetCount()) return;
  TStatusPanel* Panel = FPanels->GetItem(Index);
  // The part index sits in the low bits of wParam, and the drawing flags are ORed into the same
  // value; a lowered bevel adds no flag.
  WPARAM Flags = static_cast<WPARAM>(Index);
  if (Panel->GetBevel() == pbNone) Flags |= SBT_NOBORDERS;
  if (Panel->GetBevel() == pbRaised) Flags |= SBT_POPOUT;
  if (Panel->GetStyle() == psOwnerDraw) {
    // For owner-draw the panel pointer is sent as lParam, but Dispatch finds the panel by itemID.
    SendMessage(W, SB_SETTEXT, Flags | SBT_OWNERDRAW, reinterpret_cast<LPARAM>(Panel));
    return;
  }
  // The bar centres what follows one tab and right-aligns what follows two.
  const std::string Text = (Panel->GetAlignment() == taCenter         ? "\t"
                            : Panel->GetAlignment() == taRightJustify ? "\t\t"
                                                                      : "") +
                           Panel->GetText();
  SendMessage(W, SB_SETTEXT, Flags, reinterpret_cast<LPARAM>(Text.c_str()));
}

TRect TStatusBar::PanelRect(Integer Index) {
  TRect R{};
  HWND W = GetWindowHandle();
  // Returns an empty rect when there is no window or the index is not a part.
  if (W == nullptr ||
      SendMessage(W, SB_GETRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&R)) == 0)
    return TRect{};
  return R;
}

void TStatusBar::DrawPanel(TStatusPanel* Panel, const TRect& Rect) {
  // With no handler the part is only filled with the brush that Dispatch copied into the canvas.
  if (OnDrawPanel)
    OnDrawPanel(this, Panel, Rect);
  else
    FCanvas->FillRect(Rect);
}

void TStatusBar::Dispatch(TMessage& Message) {
  // Only owner-draw notifications reflected to the bar are handled here.
  if (Message.Msg != CN_DRAWITEM) {
    inherited::Dispatch(Message);
    return;
  }
  auto* Draw = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
  // Result is set before any early return, so the message counts as handled even for an unknown
  // part.
  Message.Result = 1;
  if (Draw == nullptr || Draw->itemID >= static_cast<UINT>(FPanels->GetCount())) return;
  TStatusPanel* Panel = FPanels->GetItem(static_cast<Integer>(Draw->itemID));
  // OnDrawPanel may free the bar; nothing of it is touched afterwards.
  static_cast<void>(forms_internal::PaintOn(FCanvas, Draw->hDC, [&] {
    // Font and brush are copied on every draw because the control's may have changed since the
    // last one.
    FCanvas->SetFont(GetFont());
    FCanvas->SetBrush(GetBrush());
    DrawPanel(Panel, Draw->rcItem);
  }));
}

// --- TProgressBar -------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 150;
  FHeight = 16;
}

void TProgressBar::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  CreateSubClass(Params, PROGRESS_CLASS);
  // These styles are read only at creation, which is why SetSmooth and SetOrientation recreate the
  // window.
  if (FSmooth) Params.Style |= PBS_SMOOTH;
  if (FOrientation == pbVertical) Params.Style |= PBS_VERTICAL;
}

void TProgressBar::CreateWnd() {
  inherited::CreateWnd();
  HWND W = Window();
  // The range is sent before the position, so the position is taken within the new range.
  SendMessage(W, PBM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
  SendMessage(W, PBM_SETSTEP, static_cast<WPARAM>(FStep), 0);
  SendMessage(W, PBM_SETPOS, static_cast<WPARAM>(FPosition), 0);
}

void TProgressBar::DestroyWnd() {
  // The position is read from the window before it goes, so CreateWnd can restore it.
  FPosition = GetPosition();
  inherited::DestroyWnd();
}

void TProgressBar::SetMin(Integer Value) {
  if (Value == FMin) return;
  FMin = Value;
  // With a window, the control keeps its own position in range. Without one, SetPosition clamps
  // the stored value again: position 80 and SetMax(50) leave 50.
  if (HWND W = Window())
    SendMessage(W, PBM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
  else
    SetPosition(FPosition);
}

void TProgressBar::SetMax(Integer Value) {
  if (Value == FMax) return;
  FMax = Value;
  if (HWND W = Window())
    SendMessage(W, PBM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
  else
    SetPosition(FPosition);
}

Integer TProgressBar::GetPosition() const {
  // While a window exists, its position is the real one; FPosition catches up only in DestroyWnd.
  if (HWND W = Window()) return static_cast<Integer>(SendMessage(W, PBM_GETPOS, 0, 0));
  return FPosition;
}

void TProgressBar::SetPosition(Integer Value) {
  if (HWND W = Window()) {
    SendMessage(W, PBM_SETPOS, static_cast<WPARAM>(Value), 0);
    return;
  }
  // The upper bound is max(Min, Max), so with Min 10 and Max 5 the position becomes 10.
  FPosition = std::clamp(Value, FMin, std::max(FMin, FMax));
}

void TProgressBar::SetStep(Integer Value) {
  FStep = Value;
  if (HWND W = Window()) SendMessage(W, PBM_SETSTEP, static_cast<WPARAM>(Value), 0);
}

void TProgressBar::StepBy(Integer Delta) {
  if (HWND W = Window()) {
    SendMessage(W, PBM_DELTAPOS, static_cast<WPARAM>(Delta), 0);
    return;
  }
  // The sum is 64-bit so a large Delta cannot overflow Integer before the clamp.
  SetPosition(static_cast<Integer>(
      std::clamp<int64_t>(int64_t(FPosition) + Delta, FMin, std::max(FMin, FMax))));
}

void TProgressBar::StepIt() {
  if (HWND W = Window()) {
    SendMessage(W, PBM_STEPIT, 0, 0);
    return;
  }
  // As the bar does: past the end it starts again from the beginning.
  int64_t Next = int64_t(FPosition) + FStep;
  const int64_t Span = int64_t(FMax) - FMin;
  // Min 0, Max 100, Step 30 at 90: Next 120 exceeds Max and becomes 0 + 120 % 100 = 20.
  if (Span > 0 && Next > FMax) Next = FMin + (Next - FMin) % Span;
  // A negative step wraps from the top: at 10 with Step -30, Next -20 becomes 100 - 20 % 100 = 80.
  // With a Span of zero or less only the clamp applies.
  if (Span > 0 && Next < FMin) Next = FMax - (FMin - Next) % Span;
  SetPosition(static_cast<Integer>(std::clamp<int64_t>(Next, FMin, std::max(FMin, FMax))));
}

void TProgressBar::SetSmooth(bool Value) {
  if (Value == FSmooth) return;
  FSmooth = Value;
  RecreateWnd();
}

void TProgressBar::SetOrientation(TProgressBarOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  RecreateWnd();
}

// --- TUpDown ---------------------------------------------------------------------------

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 17;
  FHeight = 25;
  FTabStop = false;
  FControlStyle.Exclude(csSetCaption);
}

void TUpDown::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  CreateSubClass(Params, UPDOWN_CLASS);
  // The control writes its position as text into the buddy.
  Params.Style |= UDS_SETBUDDYINT;
  Params.Style |= FAlignButton == udRight ? UDS_ALIGNRIGHT : UDS_ALIGNLEFT;
  if (FArrowKeys) Params.Style |= UDS_ARROWKEYS;
  // These styles are read only at creation, which is why their setters recreate the window.
  if (!FThousands) Params.Style |= UDS_NOTHOUSANDS;
  if (FWrap) Params.Style |= UDS_WRAP;
  if (FOrientation == udHorizontal) Params.Style |= UDS_HORZ;
}

void TUpDown::CreateWnd() {
  inherited::CreateWnd();
  HWND W = Window();
  // The range is sent before the position, then the buddy is attached again to the new window.
  SendMessage(W, UDM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
  SendMessage(W, UDM_SETPOS32, 0, FPosition);
  UpdateBuddy();
}

void TUpDown::DestroyWnd() {
  FPosition = GetPosition();
  // The buddy gets back the width the window took from it, so the next
  // window (a style change) takes it again instead of shrinking the buddy.
  if (FBuddyAligned && FAssociate != nullptr && FAssociate->HandleAllocated() &&
      !GetComponentState().Contains(csDestroying)) {
    const TRect Buddy = FAssociate->GetBoundsRect();
    // On the left side the buddy grows back to the up-down's left edge. A buddy at Left 40, width
    // 60, with a 17-wide up-down at Left 23 becomes Left 23, width 77.
    const Integer Left = FAlignedSide == udLeft ? std::min(Buddy.Left, FLeft) : Buddy.Left;
    FAssociate->SetBounds(Left, Buddy.Top, Buddy.Width() + FWidth, Buddy.Height());
  }
  // Cleared so a second DestroyWnd with no window in between does not widen the buddy again.
  FBuddyAligned = false;
  inherited::DestroyWnd();
}

void TUpDown::UpdateBuddy() {
  HWND W = Window();
  if (W == nullptr) return;
  HWND Buddy = nullptr;
  // The associate is made a buddy only when it has a parent control or a parent window; otherwise
  // the window is given no buddy.
  if (FAssociate != nullptr && (FAssociate->GetParent() != nullptr ||
                                FAssociate->GetParentWindow() != nullptr)) {
    FAssociate->HandleNeeded();
    Buddy = FAssociate->GetWindowHandle();
  }
  SendMessage(W, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Buddy), 0);
  // Records whether the window aligned itself against a buddy, and on which side, so DestroyWnd
  // can undo it.
  FBuddyAligned = Buddy != nullptr;
  FAlignedSide = FAlignButton;
}

void TUpDown::SetAssociate(TWinControl* Value) {
  if (Value == FAssociate) return;
  // The free notification follows the associate, so Notification can clear the pointer when that
  // control is freed.
  if (FAssociate != nullptr) FAssociate->RemoveFreeNotification(this);
  FAssociate = Value;
  if (FAssociate != nullptr) FAssociate->FreeNotification(this);
  UpdateBuddy();
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FAssociate) {
    FAssociate = nullptr;
    if (HWND W = Window()) SendMessage(W, UDM_SETBUDDY, 0, 0);
  }
}

void TUpDown::SetMin(Integer Value) {
  if (Value == FMin) return;
  FMin = Value;
  // Unlike TProgressBar, the stored position is not clamped again here.
  if (HWND W = Window()) SendMessage(W, UDM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
}

void TUpDown::SetMax(Integer Value) {
  if (Value == FMax) return;
  FMax = Value;
  if (HWND W = Window()) SendMessage(W, UDM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
}

Integer TUpDown::GetPosition() {
  if (HWND W = Window()) {
    BOOL Error = FALSE;
    const auto Value =
        static_cast<Integer>(SendMessage(W, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&Error)));
    // Error is set when the buddy's text is not a valid position; the last good FPosition is then
    // kept and returned.
    if (Error == FALSE) FPosition = Value;
  }
  return FPosition;
}

void TUpDown::SetPosition(Integer Value) {
  // Clamped between the smaller and the larger of Min and Max, so a reversed range of Min 10 and
  // Max 0 still allows 0 to 10.
  FPosition = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
  if (HWND W = Window()) SendMessage(W, UDM_SETPOS32, 0, FPosition);
}

// Applied only when an arrow steps: Dispatch multiplies the window's delta by it.
void TUpDown::SetIncrement(Integer Value) { FIncrement = Value; }

void TUpDown::SetAlignButton(TUDAlignButton Value) {
  if (Value == FAlignButton) return;
  FAlignButton = Value;
  RecreateWnd();
}

void TUpDown::SetOrientation(TUDOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  RecreateWnd();
}

void TUpDown::SetArrowKeys(bool Value) {
  if (Value == FArrowKeys) return;
  FArrowKeys = Value;
  RecreateWnd();
}

void TUpDown::SetThousands(bool Value) {
  if (Value == FThousands) return;
  FThousands = Value;
  RecreateWnd();
}

void TUpDown::SetWrap(bool Value) {
  if (Value == FWrap) return;
  FWrap = Value;
  RecreateWnd();
}

bool TUpDown::CanChange() {
  bool Allow = true;
  // The handler may set Allow to false to veto the step.
  if (OnChanging) OnChanging(this, Allow);
  return Allow;
}

void TUpDown::Click(TUDBtnType Button) {
  if (OnClick) OnClick(this, Button);
}

void TUpDown::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_NOTIFY: {
      auto* Note = reinterpret_cast<NMUPDOWN*>(Message.LParam);
      // Notifications other than UDN_DELTAPOS fall through to the inherited Dispatch.
      if (Note == nullptr || Note->hdr.code != UDN_DELTAPOS) break;
      // OnChanging may free the up-down: then no step is taken.
      TFreeWatch Watch(this);
      if (!CanChange() || Watch.Freed()) {
        // A result of 1 tells the window to reject the step.
        Message.Result = 1;
        return;
      }
      // The arrow pressed, whichever way the range runs.
      FStepping = (Note->iDelta > 0) == (FMax >= FMin) ? btNext : btPrev;
      // Scales the window's one-unit step, so an Increment of 5 turns +1 into +5.
      Note->iDelta *= FIncrement;
      Message.Result = 0;
      return;
    }
    case CN_HSCROLL:
    case CN_VSCROLL:
      // The window moved: the step the user asked for is done.
      if (LOWORD(static_cast<uint32_t>(Message.WParam)) == SB_THUMBPOSITION) {
        FPosition = GetPosition();
        // Reports the arrow that was recorded at UDN_DELTAPOS, now that FPosition holds the new
        // value.
        Click(FStepping);
      }
      Message.Result = 0;
      return;
    default:
      break;
  }
  inherited::Dispatch(Message);
}

// --- TTrackBar --------------------------------------------------------------------------

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 150;
  FHeight = 45;
  FTabStop = true;
}

void TTrackBar::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  CreateSubClass(Params, TRACKBAR_CLASS);
  // TBS_FIXEDLENGTH lets TBM_SETTHUMBLENGTH take effect; other tick styles add neither tick flag.
  Params.Style |= TBS_FIXEDLENGTH | (FOrientation == trVertical ? TBS_VERT : TBS_HORZ);
  if (FTickStyle == tsNone) Params.Style |= TBS_NOTICKS;
  if (FTickStyle == tsAuto) Params.Style |= TBS_AUTOTICKS;
}

void TTrackBar::CreateWnd() {
  inherited::CreateWnd();
  HWND W = Window();
  // Every message except the final TBM_SETPOS passes FALSE for redraw, so the bar repaints once.
  SendMessage(W, TBM_SETRANGEMIN, FALSE, FMin);
  SendMessage(W, TBM_SETRANGEMAX, FALSE, FMax);
  SendMessage(W, TBM_SETTICFREQ, static_cast<WPARAM>(FFrequency), 0);
  SendMessage(W, TBM_SETLINESIZE, 0, FLineSize);
  SendMessage(W, TBM_SETPAGESIZE, 0, FPageSize);
  SendMessage(W, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(FThumbLength), 0);
  SendMessage(W, TBM_SETPOS, TRUE, FPosition);
}

void TTrackBar::DestroyWnd() {
  FPosition = GetPosition();
  inherited::DestroyWnd();
}

void TTrackBar::SetRange(Integer AMin, Integer AMax) {
  FMin = AMin;
  FMax = AMax;
  if (HWND W = Window()) {
    SendMessage(W, TBM_SETRANGEMIN, FALSE, FMin);
    // Only the second message redraws. With a window, the control keeps its own position in range.
    SendMessage(W, TBM_SETRANGEMAX, TRUE, FMax);
  } else {
    // Without a window, the stored position is clamped to the new range.
    FPosition = std::clamp(FPosition, FMin, std::max(FMin, FMax));
  }
}

void TTrackBar::SetMin(Integer Value) {
  if (Value != FMin) SetRange(Value, FMax);
}

void TTrackBar::SetMax(Integer Value) {
  if (Value != FMax) SetRange(FMin, Value);
}

Integer TTrackBar::GetPosition() const {
  if (HWND W = Window()) return static_cast<Integer>(SendMessage(W, TBM_GETPOS, 0, 0));
  return FPosition;
}

void TTrackBar::SetPosition(Integer Value) {
  // FPosition is stored even when a window exists, because Dispatch compares the window's position
  // against it.
  FPosition = std::clamp(Value, FMin, std::max(FMin, FMax));
  if (HWND W = Window()) SendMessage(W, TBM_SETPOS, TRUE, FPosition);
}

void TTrackBar::SetThumbLength(Integer Value) {
  FThumbLength = Value;
  if (HWND W = Window()) SendMessage(W, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(Value), 0);
}

void TTrackBar::SetFrequency(Integer Value) {
  FFrequency = Value;
  if (HWND W = Window()) SendMessage(W, TBM_SETTICFREQ, static_cast<WPARAM>(Value), 0);
}

void TTrackBar::SetLineSize(Integer Value) {
  FLineSize = Value;
  if (HWND W = Window()) SendMessage(W, TBM_SETLINESIZE, 0, Value);
}

void TTrackBar::SetPageSize(Integer Value) {
  FPageSize = Value;
  if (HWND W = Window()) SendMessage(W, TBM_SETPAGESIZE, 0, Value);
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  RecreateWnd();
}

void TTrackBar::SetTickStyle(TTickStyle Value) {
  if (Value == FTickStyle) return;
  FTickStyle = Value;
  RecreateWnd();
}

void TTrackBar::Changed() {
  if (OnChange) OnChange(this);
}

void TTrackBar::Dispatch(TMessage& Message) {
  if (Message.Msg != CN_HSCROLL && Message.Msg != CN_VSCROLL) {
    inherited::Dispatch(Message);
    return;
  }
  // The user moved the thumb (the bar tells each step, then TB_ENDTRACK).
  const Integer Now = GetPosition();
  Message.Result = 0;
  // OnChange fires only when the position differs from the last one seen. A move from 3 to 4 fires
  // once; a later notification still at 4 fires nothing.
  if (Now == FPosition) return;
  FPosition = Now;
  Changed();
}

}  // namespace plat
