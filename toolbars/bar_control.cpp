// TCustomcbBarControl, the base of the bar windows: item controls of its
// links, selection, the active chain, metrics and brushes; and
// TcbBarControl, the window of one bar.
#include "toolbars/bar_control.h"

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "toolbars/bar.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_globals.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TCustomcbBarControl, TCustomControl, nullptr)
PLAT_IMPLEMENT_CLASS(TcbBarControl, TCustomcbBarControl, nullptr)

TCustomcbBarControl::TCustomcbBarControl(TcbBarManager* AOwner)
    : TCustomControl(AOwner), FBarManager(AOwner) {
  AddBarControl(this);
  FControlStyle.Exclude(csCaptureMouse);
  UpdateDoubleClicks();
  SetColor(clBtnFace);
  SetVisible(false);
  SetBounds(100, 100, 50, 30);
}

TCustomcbBarControl::~TCustomcbBarControl() {
  // A toolbar window has closed its chain in its own destructor.
  SetIsActive(false);
  if (FBarManager != nullptr && FBarManager->GetSelectedItem() != nullptr &&
      FBarManager->GetSelectedItem()->GetParent() == this)
    FBarManager->StoreSelectedItem(nullptr);
  if (FItemLinks != nullptr) {
    // The window's controls go with it; the links forget both.
    for (Integer i = 0; i < FItemLinks->GetCount(); ++i) FItemLinks->GetItem(i)->DestroyControl();
    if (FItemLinks->GetBarControl() == this) FItemLinks->SetBarControl(nullptr);
  }
  RemoveBarControl(this);
}

bool TCustomcbBarControl::FlatStyle() const { return FBarManager != nullptr && FBarManager->IsFlat(); }

bool TCustomcbBarControl::IsDestroying() const {
  return GetComponentState().Contains(csDestroying);
}

bool TCustomcbBarControl::HasShadow() const { return FlatStyle() && FDockingStyle == dsNone; }

TRect TCustomcbBarControl::GetWindowRectNoShadow() const {
  TRect R;
  if (HandleAllocated()) GetWindowRect(GetWindowHandle(), &R);
  if (HasShadow()) {
    R.Right -= 2;
    R.Bottom -= 2;
  }
  return R;
}

// --- Item controls ----------------------------------------------------------------------

void TCustomcbBarControl::CreateControls() {
  if (FItemLinks == nullptr) return;
  for (Integer i = 0; i < FItemLinks->VisibleItemCount(); ++i) FItemLinks->VisibleItems(i)->CreateControl();
}

void TCustomcbBarControl::DestroyControls() {
  if (FItemLinks == nullptr) return;
  const bool Saved = FUpdateLock;
  FUpdateLock = true;
  for (Integer i = 0; i < FItemLinks->VisibleItemCount(); ++i) FItemLinks->VisibleItems(i)->DestroyControl();
  FUpdateLock = Saved;
}

void TCustomcbBarControl::CalcMetrics() {
  // Measured with the window's fonts once bar windows paint.
}

bool TCustomcbBarControl::CanCustomize() const {
  return FBarManager != nullptr && FBarManager->GetDesigning();
}

HFONT TCustomcbBarControl::GetFontHandle() const {
  return FBarManager != nullptr ? FBarManager->GetMenuFontHandle() : nullptr;
}

TRect TCustomcbBarControl::GetItemRect(TcbBarItemControl* Control) const {
  if (Control == nullptr || Control->GetLink() == nullptr) return TRect();
  return Control->GetLink()->GetItemRect();
}

bool TCustomcbBarControl::IsCustomizing() const {
  return FBarManager != nullptr && FBarManager->IsCustomizing();
}

TRect TCustomcbBarControl::GetItemRectEx(TcbBarItemControl* Control, bool Flag) const {
  return GetItemRect(Control);
}

HRGN TCustomcbBarControl::GetItemRegion(TcbBarItemControl* Control) const {
  const TRect R = GetItemRectEx(Control, false);
  return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
}

HBRUSH TCustomcbBarControl::GetFaceBrush() const {
  return FlatStyle() ? FBarManager->GetFlatFaceBrush() : GetSysColorBrush(COLOR_BTNFACE);
}

HBRUSH TCustomcbBarControl::GetDownBrush() const {
  return FlatStyle() ? FBarManager->GetFlatDownBrush() : CheckeredBrush;
}

HBRUSH TCustomcbBarControl::GetSelFaceBrush() const {
  return FlatStyle() ? FBarManager->GetFlatSelFaceBrush() : GetSysColorBrush(COLOR_BTNFACE);
}

HBRUSH TCustomcbBarControl::GetSelBrush() const {
  return FlatStyle() ? FBarManager->GetFlatSelBrush() : GetSysColorBrush(COLOR_HIGHLIGHT);
}

bool TCustomcbBarControl::IsChildBar(const TCustomcbBarControl* Bar) const {
  for (int Depth = 0; Bar != nullptr && Depth < 64; ++Depth, Bar = Bar->FParentBar)
    if (Bar == this) return true;
  return false;
}

TcbBarItemControl* TCustomcbBarControl::ItemAtPosEx(TPoint Point, bool& OutsideRect, bool& Vertical,
                                                    bool& BeforeHalf) {
  // The insertion test of customising drags comes with customising.
  OutsideRect = false;
  Vertical = false;
  BeforeHalf = false;
  return nullptr;
}

bool TCustomcbBarControl::IgnoreMouseMove(TPoint Point) const {
  return IsCustomizing() || Point == FLastMousePos;
}

void TCustomcbBarControl::DrawItem(TcbBarItemControl* Control) { FCurrentBrush = GetFaceBrush(); }

void TCustomcbBarControl::RepaintSelection(TcbBarItemControl* OldControl) {
  if (FUpdateLock) return;
  if (OldControl != nullptr && IsOwnControl(OldControl) && OldControl->GetItem() != nullptr &&
      !OldControl->GetItem()->GetComponentState().Contains(csDestroying))
    DrawItem(OldControl);
  if (FSelectedControl != nullptr) DrawItem(FSelectedControl);
}

void TCustomcbBarControl::SetDockingStyle(TcbBarDockingStyle Style) {
  if (FDockingStyle == Style) return;
  FDockingStyle = Style;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TCustomcbBarControl::SetIsActive(bool Value) {
  if (FBarManager != nullptr) FBarManager->UpdateHint(false, std::string());
  if (Value == FIsActive) return;
  if (Value) {
    FIsActive = true;
    FNextActive = ActiveBarControl();
    SetActiveBarControl(this);
    if (!IsCustomizing() && FItemLinks != nullptr) FItemLinks->UpdateActions();
    return;
  }
  if (IsCustomizing())
    FSelectedControl = nullptr;
  else
    SetKeySelectedItem(nullptr);
  FIsActive = false;
  if (ActiveBarControl() == this) {
    TCustomcbBarControl* Next = FNextActive;
    SetActiveBarControl(IsBarControlAlive(Next) && Next->FIsActive ? Next : nullptr);
  }
  FNextActive = nullptr;
}

void TCustomcbBarControl::SetKeySelectedItem(TcbBarItemControl* Control) {
  if (Control == FSelectedControl) return;
  TcbBarItemControl* Old = FSelectedControl;
  if (Old != nullptr && Old->GetPressed()) Old->ControlInactivate(true);
  if (!IsBarControlAlive(this)) return;
  if (Control != nullptr) Control->SetSelectedByMouse(false);
  SetSelectedItem(Control);
}

void TCustomcbBarControl::SetMouseSelectedItem(TcbBarItemControl* Control) {
  if (!HandleAllocated() || Control == FSelectedControl) return;
  TcbBarItemControl* Old = FSelectedControl;
  if (Old != nullptr && Old->GetPressed()) Old->ControlInactivate(false);
  if (Control != nullptr) Control->SetSelectedByMouse(true);
  SetSelectedItem(Control);
  if (IsBarControlAlive(this) && FSelectedControl != nullptr) FSelectedControl->ControlActivate(false);
}

void TCustomcbBarControl::SetSelectedItem(TcbBarItemControl* Control) {
  if (Control == FSelectedControl) return;
  TcbBarItemControl* Old = FSelectedControl;
  FSelectedControl = Control;
  if (FBarManager != nullptr) {
    if (IsCustomizing()) {
      FBarManager->SetSelectedItem(Control);
      if (!IsBarControlAlive(this)) return;
    } else {
      FBarManager->StoreSelectedItem(Control);
    }
  }
  RepaintSelection(Old);
  POINT P;
  GetCursorPos(&P);
  FLastMousePos = P;
  if (FSelectedControl == nullptr) SetCursor(crDefault);
}

void TCustomcbBarControl::HideAll() {
  TCustomcbBarControl* Parent = FParentBar;
  SetIsActive(false);
  if (IsBarControlAlive(this) && IsBarControlAlive(Parent)) Parent->HideAll();
}

bool TCustomcbBarControl::LeavesClient(Integer HitTest) const { return HitTest != HTCLIENT; }

void TCustomcbBarControl::DoubleClickItem(TcbBarItemControl* Control) {
  if (Control != nullptr && !Control->IsExpandable()) Control->DblClick();
}

// --- Non-virtual operations ---------------------------------------------------------------

TcbBarItemControl* TCustomcbBarControl::ItemAtPos(TPoint Point) const {
  if (FItemLinks == nullptr || (IsCustomizing() && !CanCustomize())) return nullptr;
  for (Integer i = 0; i < FItemLinks->ShownItemCount(); ++i) {
    TcbBarItemLink* Link = FItemLinks->ShownItems(i);
    const TRect& R = Link->GetItemRect();
    if (Point.X >= R.Left && Point.X < R.Right && Point.Y >= R.Top && Point.Y < R.Bottom)
      return Link->GetControl();
  }
  return nullptr;
}

bool TCustomcbBarControl::IsOwnControl(const TcbBarItemControl* Control) const {
  if (FItemLinks == nullptr || Control == nullptr) return false;
  for (Integer i = 0; i < FItemLinks->GetCount(); ++i)
    if (FItemLinks->GetItem(i)->GetControl() == Control) return true;
  return false;
}

bool TCustomcbBarControl::SelectedWantsKey(Word Key) {
  if (FSelectedControl == nullptr || !FSelectedControl->GetEnabled() || !FSelectedControl->WantsKey(Key))
    return false;
  FSelectedControl->KeyDown(Key);
  return true;
}

void TCustomcbBarControl::UpdateDoubleClicks() {
  if (FBarManager != nullptr && (FBarManager->GetStyle() != bmsStandard || FBarManager->IsCustomizing()))
    FControlStyle.Include(csDoubleClicks);
  else
    FControlStyle.Exclude(csDoubleClicks);
}

bool TCustomcbBarControl::IsCursorOverWindow() const {
  POINT P;
  GetCursorPos(&P);
  return HandleAllocated() && WindowAtScreenPoint(P) == GetWindowHandle();
}

bool TCustomcbBarControl::IsInActiveChain() const {
  for (TCustomcbBarControl* Bar = ActiveBarControl(); Bar != nullptr; Bar = Bar->FParentBar)
    if (Bar == this) return true;
  return false;
}

void TCustomcbBarControl::DrawCustomizingFrame(TcbBarItemControl* Control) {
  // Drawn while customising, which comes later.
}

// --- Platform overrides ----------------------------------------------------------------------

void TCustomcbBarControl::CreateWindowHandle(const TCreateParams& Params) {
  TCustomControl::CreateWindowHandle(Params);
  CreateControls();
}

void TCustomcbBarControl::CreateWnd() {
  TCustomControl::CreateWnd();
  InitFont();
  CalcMetrics();
}

void TCustomcbBarControl::DestroyWindowHandle() {
  if (HandleAllocated() && FItemLinks != nullptr) {
    for (Integer i = 0; i < FItemLinks->VisibleItemCount(); ++i)
      if (TcbBarItemControl* Control = FItemLinks->VisibleItems(i)->GetControl()) Control->BarWindowDestroying();
    DestroyControls();
  }
  TCustomControl::DestroyWindowHandle();
}

void TCustomcbBarControl::WndProc(TMessage& Message) {
  // The bar windows' own handling of mouse, keys and painting comes with
  // the toolbar and menu windows.
  if (Message.Msg == WM_MOUSEACTIVATE) {
    Message.Result = MA_NOACTIVATE;
    return;
  }
  if (Message.Msg == WM_CBBARRECALC) {
    RecalcBar();
    return;
  }
  TCustomControl::WndProc(Message);
}

// --- TcbBarControl -------------------------------------------------------------------------------

TcbBarControl::TcbBarControl(TcbBarManager* AOwner, TcbBar* ABar) : TCustomcbBarControl(AOwner), FBar(ABar) {}

TcbBarControl::~TcbBarControl() { HideAll(); }

void TcbBarControl::CalcMetrics() { TCustomcbBarControl::CalcMetrics(); }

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
  if (FlatStyle() && FBar != nullptr && (FBar->GetIsMainMenu() || FBar->BottomNoBorder()))
    return GetSysColorBrush(COLOR_BTNFACE);
  return TCustomcbBarControl::GetFaceBrush();
}

bool TcbBarControl::MarkExists() const {
  return FBar != nullptr && FBar->GetShowMark() &&
         (FTruncated || (FBarManager != nullptr && FBarManager->GetStyle() != bmsStandard &&
                         FBar->GetAllowQuickCustomizing()));
}

void TcbBarControl::SetDockingStyle(TcbBarDockingStyle Style) {
  if (Style != FDockingStyle) FTruncated = false;
  TCustomcbBarControl::SetDockingStyle(Style);
}

void TcbBarControl::InitFont() {
  if (FBar != nullptr) GetFont()->Assign(FBar->GetFont());
}

void TcbBarControl::SetMarkState(Integer State) {
  // The mark's states come with the toolbar windows' painting.
  FMarkState = State;
}

void TcbBarControl::HideAll() {
  EndKeyboardMode();
  TCustomcbBarControl::HideAll();
}

void TcbBarControl::RecalcBar() {
  // Layout comes with the toolbar windows.
}

void TcbBarControl::CaptionChanged() {
  if (FBar != nullptr) SetText(FBar->GetCaption());
  if (HandleAllocated()) SendMessage(GetWindowHandle(), WM_NCPAINT, 0, 0);
}

void TcbBarControl::BeginKeyboardMode(TcbBarItemControl* Control) {
  // Keyboard mode comes with the toolbar windows' interaction.
}

void TcbBarControl::EndKeyboardMode() {
  if (FBarManager != nullptr && FBarManager->GetKeyboardBarControl() == this)
    FBarManager->SetKeyboardBarControl(nullptr);
  FDropDownMode = false;
}

bool TcbBarControl::IsHorizontal() const { return FDockingStyle == dsTop || FDockingStyle == dsBottom; }

bool TcbBarControl::IsVertical() const { return FDockingStyle == dsLeft || FDockingStyle == dsRight; }

void TcbBarControl::UpdateFrame() {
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
  if (FDockingStyle != dsNone) FrameChanged();
}

void TcbBarControl::SetDockingParams(TcbBarDockingStyle Style, TcbDockControl* DockControl) {
  FDockControl = DockControl;
  SetDockingStyle(Style);
}

void TcbBarControl::StorePosition() {
  // Positions are stored back into the bar by the dock sites' layout.
}

}  // namespace toolbars
