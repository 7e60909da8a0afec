// The quick customising menu of a toolbar's mark and its entries.
#include "toolbars/bar_quick.h"

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/resources.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/bar_system.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars {

using namespace plat;

// The two entry items are registered with NewComponent as their factory and their two controls
// with NewItemControl, while the window itself is registered with nullptr in place of a factory.
PLAT_IMPLEMENT_CLASS(TcbBarQuickCustItem, TcbBarButton, &NewComponent<TcbBarQuickCustItem>)
PLAT_IMPLEMENT_CLASS(TcbBarQuickCustExtButton, TcbBarButton, &NewComponent<TcbBarQuickCustExtButton>)
PLAT_IMPLEMENT_CLASS(TcbBarQuickCustItemControl, TcbBarButtonControl,
                     &NewItemControl<TcbBarQuickCustItemControl>)
PLAT_IMPLEMENT_CLASS(TcbBarQuickCustExtButtonControl, TcbBarButtonControl,
                     &NewItemControl<TcbBarQuickCustExtButtonControl>)
PLAT_IMPLEMENT_CLASS(TcbBarQuickControl, TcbBarControl, nullptr)

namespace {

// The one open quick window. The constructor sets it, and the destructor clears it only while it
// still points at that window, so a newer window is never unset by an older one.
TcbBarQuickControl* TheQuickControl = nullptr;
// Id of the pending one-shot check timer. 0 means none is pending, which is what lets
// StartQuickCheck arm it again.
UINT_PTR CheckTimer = 0;
// The toolbar whose mark holds the press that closed its quick menu.
const TcbBarControl* MarkPressToolbar = nullptr;

// Milliseconds between StartQuickCheck and QuickCheckProc.
constexpr UINT kQuickCheckDelay = 200;

// Kills the timer and zeroes the id, so a repeated call, or a call with no timer, does nothing.
void StopQuickCheck() {
  if (CheckTimer != 0) KillTimer(nullptr, CheckTimer);
  CheckTimer = 0;
}

// Stops its own timer first, which makes the check one-shot. If the manager's selected item lies
// in a bar chain whose top control is not the quick window, the toolbar's mark turns normal, which
// closes the menu. With no selection, nothing happens.
void QuickCheckProc(HWND, UINT, UINT_PTR, DWORD) {
  StopQuickCheck();
  TcbBarQuickControl* Quick = TheQuickControl;
  if (Quick == nullptr) return;
  try {
    TcbBarManager* Manager = Quick->GetBarManager();
    TcbBarItemControl* Selected = Manager != nullptr ? Manager->GetSelectedItem() : nullptr;
    if (Selected == nullptr) return;
    TcbBarControl* Top = GetItemTopToolbarControl(Selected);
    // IsBarControlAlive guards against a toolbar destroyed while the timer was pending.
    if (Top != Quick && Quick->GetToolbar() != nullptr && IsBarControlAlive(Quick->GetToolbar()))
      Quick->GetToolbar()->SetMarkState(0);
  } catch (...) {
    // A check that fails leaves the menu open.
  }
}

// The temporary bar whose links the window shows.
TcbBar* MakeQuickBar(TcbBarManager* Manager, TcbBarControl* Toolbar) {
  // Releases earlier temporary items before a new bar is added to the manager's Bars.
  FreeUnusedTempItems();
  TcbBar* Bar = Manager->GetBars()->Add();
  // The temporary bar cannot itself be quick-customised or closed, and stays hidden as a toolbar
  // of its own.
  Bar->SetAllowQuickCustomizing(false);
  Bar->SetAllowClose(false);
  Bar->SetHidden(true);
  // The menu takes its font from the toolbar's bar. Without a toolbar or bar, the new bar keeps
  // its own font.
  if (TcbBar* Source = Toolbar != nullptr ? Toolbar->GetBar() : nullptr) {
    Bar->GetFont()->Assign(Source->GetFont());
    Bar->SetUseOwnFont(Source->GetUseOwnFont());
  }
  return Bar;
}

}  // namespace

// Turning the mark normal can free the window. TheQuickControl is therefore compared again before
// the delete, so the window is freed once whichever way it goes.
void CloseQuickControl() {
  TcbBarQuickControl* Quick = TheQuickControl;
  if (Quick == nullptr) return;
  TcbBarControl* Toolbar = Quick->GetToolbar();
  // Only a live toolbar that still owns this window has its mark reset.
  if (Toolbar != nullptr && IsBarControlAlive(Toolbar) && Toolbar->GetQuickControl() == Quick)
    Toolbar->SetMarkState(0);
  // A mark that keeps its state (customising) still lets the window go.
  if (TheQuickControl == Quick) delete Quick;
}

// False when Bar is null or no window is open.
bool IsQuickControlBar(const TcbBar* Bar) {
  return Bar != nullptr && TheQuickControl != nullptr && TheQuickControl->GetBar() == Bar;
}

// Consumes the press recorded by HideAll. After HideAll records toolbar T, the first
// TakeMarkPress(T) returns true and clears the record, and any later call returns false.
bool TakeMarkPress(const TcbBarControl* Toolbar) {
  if (Toolbar == nullptr || MarkPressToolbar != Toolbar) return false;
  MarkPressToolbar = nullptr;
  return true;
}

TcbBarQuickControl* QuickControl() { return TheQuickControl; }

TcbBarQuickCustItem::TcbBarQuickCustItem(TComponent* AOwner) : TcbBarButton(AOwner) {}

void TcbBarQuickCustItem::DoClick() {
  TcbBarButton::DoClick();
  // The entry stands for the toolbar link in its link's Data.
  TcbBarItemLink* Clicked = GetClickItemLink();
  // FillAddRemove put the toolbar link into the entry link's Data, and the cast relies on that.
  auto* Represented = Clicked != nullptr ? static_cast<TcbBarItemLink*>(Clicked->GetData()) : nullptr;
  // Each click flips the represented link between shown and hidden on its toolbar.
  if (Represented != nullptr) Represented->SetVisible(!Represented->GetVisible());
}

TcbBarQuickCustExtButton::TcbBarQuickCustExtButton(TComponent* AOwner) : TcbBarButton(AOwner) {}

TcbBarQuickCustItemControl::TcbBarQuickCustItemControl(TcbBarItemLink* ALink) : TcbBarButtonControl(ALink) {}

// Null when the control has no link or the link carries no Data.
TcbBarItemLink* TcbBarQuickCustItemControl::Represented() const {
  return FLink != nullptr ? static_cast<TcbBarItemLink*>(FLink->GetData()) : nullptr;
}

// Parent is read before the inherited click runs. The repaint that shows the new check state
// happens only if that bar control is still alive and still owns this control afterwards.
void TcbBarQuickCustItemControl::ControlClick() {
  TCustomcbBarControl* Parent = FParent;
  TcbBarButtonControl::ControlClick();
  if (IsBarControlAlive(Parent) && Parent->IsOwnControl(this)) Repaint();
}

// The caption, glyph, image index, hint and shortcut all come from the represented link or its
// item. When either is missing they fall back to an empty string, nullptr, -1 or 0.
std::string TcbBarQuickCustItemControl::GetCaption() const {
  return Represented() != nullptr ? Represented()->GetCaption() : std::string();
}

TBitmap* TcbBarQuickCustItemControl::GetGlyph() const {
  return Represented() != nullptr ? Represented()->GetGlyph() : nullptr;
}

Integer TcbBarQuickCustItemControl::GetImageIndex() const {
  TcbBarItemLink* Link = Represented();
  return Link != nullptr && Link->GetItem() != nullptr ? Link->GetItem()->GetImageIndex() : -1;
}

// Images come from the manager, not from the represented item.
TCustomImageList* TcbBarQuickCustItemControl::GetImages() const {
  return GetBarManager() != nullptr ? GetBarManager()->GetImages() : nullptr;
}

std::string TcbBarQuickCustItemControl::GetHint() const {
  TcbBarItemLink* Link = Represented();
  return Link != nullptr && Link->GetItem() != nullptr ? Link->GetItem()->GetHint() : std::string();
}

TShortCut TcbBarQuickCustItemControl::GetShortCut() const {
  TcbBarItemLink* Link = Represented();
  return Link != nullptr && Link->GetItem() != nullptr ? Link->GetItem()->GetShortCut() : 0;
}

namespace {

// The flat look's selection over a whole entry: its frame, and a strip of
// StripWidth pixels that joins the check-box column to the caption.
void DrawFlatSelection(TCanvas* Canvas, const TRect& R, HBRUSH SelBrush, Integer StripWidth) {
  // The strip starts right of the square box column. For R = {10,0,110,20} and StripWidth 2, the
  // strip is {30,1,32,19}.
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  DrawSelectionFrame(DC, R);
  const TRect Strip{R.Left + R.Height(), R.Top + 1, R.Left + R.Height() + StripWidth, R.Bottom - 1};
  FillRect(DC, &Strip, SelBrush);
}

}  // namespace

// The box is a square as wide as R is high, at the left of R. In the flat look it is framed with
// the face brush unless selected, then shrunk by one pixel on each side. For example, R =
// {10,0,110,20} gives Box {10,0,30,20}, and in the flat look {11,1,29,19}.
void TcbBarQuickCustItemControl::Draw(const TRect& R, Integer Kind) {
  if (R.Width() <= 0 || FParent == nullptr || GetBarManager() == nullptr) return;
  const bool IsFlat = Flat();
  const bool Selected = DrawSelected();
  TCanvas* Canvas = FParent->GetCanvas();
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  TRect Box{R.Left, R.Top, R.Left + R.Height(), R.Bottom};
  if (IsFlat) {
    if (!Selected) FrameRect(DC, &Box, GetBarManager()->GetFlatFaceBrush());
    Box = TRect{Box.Left + 1, Box.Top + 1, Box.Left + 1 + (Box.Height() - 2), Box.Bottom - 1};
  }
  // The box shows whether the link the entry stands for is on its toolbar.
  TcbBarItemLink* Link = Represented();
  DrawGlyph(Box, dkMenu, true, Selected, Link != nullptr && Link->GetVisible(), false);
  // The inherited draw paints the caption part to the right of the box column, one pixel further
  // right in the flat look.
  const TRect Rest{R.Left + R.Height() + (IsFlat ? 1 : 0), R.Top, R.Right, R.Bottom};
  TcbBarButtonControl::Draw(Rest, Kind);
  // The flat selection is drawn last, so it lies over both the box and the caption part.
  if (IsFlat && Selected) DrawFlatSelection(Canvas, R, FParent->GetSelBrush(), 2);
}

// Adds one GetThickness to the inherited length to make room for the box column drawn left of the
// caption.
Integer TcbBarQuickCustItemControl::GetLength() const {
  return TcbBarButtonControl::GetLength() + GetThickness();
}

TcbBarQuickCustExtButtonControl::TcbBarQuickCustExtButtonControl(TcbBarItemLink* ALink)
    : TcbBarButtonControl(ALink) {}

// Shifts the caption by the same GetThickness, so these buttons' captions line up with the check
// entries' captions.
Integer TcbBarQuickCustExtButtonControl::GetCaptionOffset() const {
  return TcbBarButtonControl::GetCaptionOffset() + GetThickness();
}

void TcbBarQuickCustExtButtonControl::Draw(const TRect& R, Integer Kind) {
  if (R.Width() <= 0 || FParent == nullptr || GetBarManager() == nullptr) return;
  const bool IsFlat = Flat();
  const bool Selected = DrawSelected();
  TCanvas* Canvas = FParent->GetCanvas();
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  // An empty square in the check boxes' column keeps the captions in line.
  TRect Box{R.Left, R.Top, R.Left + R.Height(), R.Bottom};
  // Selected in the flat look, the square moves one pixel right and one pixel in at top and
  // bottom.
  if (IsFlat && Selected) Box = TRect{Box.Left + 1, Box.Top + 1, Box.Right + 1, Box.Bottom - 1};
  // Selected uses the parent's selection brush. Otherwise the flat look uses the manager's flat
  // face brush, and the other look uses the system button face.
  HBRUSH Brush = Selected ? FParent->GetSelBrush()
                 : IsFlat ? GetBarManager()->GetFlatFaceBrush()
                          : GetSysColorBrush(COLOR_BTNFACE);
  FillRect(DC, &Box, Brush);
  const TRect Rest{R.Left + R.Height() + (IsFlat ? 1 : 0), R.Top, R.Right, R.Bottom};
  TcbBarButtonControl::Draw(Rest, Kind);
  // These buttons draw a one-pixel joining strip, where the check entries draw two.
  if (IsFlat && Selected) DrawFlatSelection(Canvas, R, FParent->GetSelBrush(), 1);
}

Integer TcbBarQuickCustExtButtonControl::GetLength() const {
  return TcbBarButtonControl::GetLength() + GetThickness();
}

// --- The window ---------------------------------------------------------------------------------

TcbBarQuickControl::TcbBarQuickControl(TcbBarManager* AOwner, TcbBarControl* AToolbar)
    : TcbBarControl(AOwner, MakeQuickBar(AOwner, AToolbar)), FToolbar(AToolbar) {
  // Registers the window before the rest of the set-up.
  TheQuickControl = this;
  FHasCaption = false;
  // The temporary bar's links become this control's links and point back to it.
  TcbBarItemLinks* Links = FBar->GetItemLinks();
  SetItemLinks(Links);
  Links->SetBarControl(this);
  // The sub-item is owned by the manager's owner form and listed as a temporary item.
  FAddRemoveSubItem = new TcbBarSubItem(AOwner->GetOwnerForm());
  AddTempItem(FAddRemoveSubItem);
  FAddRemoveSubItem->SetCaption(LoadStr(kStrAddRemoveButtons));
  TcbBar* ToolbarBar = AToolbar != nullptr ? AToolbar->GetBar() : nullptr;
  // The popup handler is attached only when the toolbar's bar allows quick customising. A disabled
  // entry is never filled.
  const bool Allowed = ToolbarBar != nullptr && ToolbarBar->GetAllowQuickCustomizing();
  FAddRemoveSubItem->SetEnabled(Allowed);
  if (Allowed) FAddRemoveSubItem->OnPopup = TNotifyEvent(this, &TcbBarQuickControl::FillAddRemove);
  if (TcbBarItemLinks* Own = AToolbar != nullptr ? AToolbar->GetItemLinks() : nullptr) {
    for (Integer i = 0; i < Own->VisibleItemCount(); ++i) {
      TcbBarItemLink* Link = Own->VisibleItems(i);
      // A link counts as cut off when it is not shown, has no control, or has an empty rectangle.
      // Each copy keeps its source link.
      const bool CutOff = Link->ShownIndex() == -1 || Link->GetControl() == nullptr ||
                          Link->GetItemRect().Width() <= 0 || Link->GetItemRect().Height() <= 0;
      if (!CutOff) continue;
      TcbBarItemLink* Copy = Links->Add();
      Copy->Assign(Link);
      Copy->SetSourceLink(Link);
    }
  }
  // "Add or Remove Buttons" always comes last, after a group separator.
  TcbBarItemLink* Last = Links->Add();
  Last->SetItem(FAddRemoveSubItem);
  Last->SetBeginGroup(true);
}

// The order matters. The timer is stopped and the global cleared first, then the window and
// controls go, then the toolbar lets go of this window if it still holds it. The links are
// detached from this control before the temporary bar and the shared entry item are deleted.
TcbBarQuickControl::~TcbBarQuickControl() {
  StopQuickCheck();
  if (TheQuickControl == this) TheQuickControl = nullptr;
  if (HandleAllocated()) DestroyHandle();
  DestroyControls();
  if (FToolbar != nullptr && IsBarControlAlive(FToolbar) && FToolbar->GetQuickControl() == this)
    FToolbar->SetQuickControl(nullptr);
  TcbBar* Bar = FBar;
  if (Bar != nullptr) Bar->GetItemLinks()->SetBarControl(nullptr);
  SetItemLinks(nullptr);
  FBar = nullptr;
  delete FEntryItem;
  delete Bar;
}

void TcbBarQuickControl::CreateParams(TCreateParams& Params) {
  TcbBarControl::CreateParams(Params);
  // Not movable or sizable: the frame only borders the window.
  Params.Style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_THICKFRAME;
  // Topmost is the only extended style; any inherited extended style is replaced.
  Params.ExStyle = WS_EX_TOPMOST;
}

HBRUSH TcbBarQuickControl::GetFaceBrush() const {
  // The flat look always uses the window colour. Otherwise the face brush follows the toolbar
  // while it is alive.
  if (FlatStyle()) return GetSysColorBrush(COLOR_WINDOW);
  return FToolbar != nullptr && IsBarControlAlive(FToolbar) ? FToolbar->GetFaceBrush()
                                                            : TcbBarControl::GetFaceBrush();
}

// The toolbar is read before the inherited HideAll runs, because SetMarkState at the end frees
// this window.
void TcbBarQuickControl::HideAll() {
  TcbBarControl* Toolbar = FToolbar;
  TcbBarControl::HideAll();
  if (Toolbar == nullptr || !IsBarControlAlive(Toolbar)) return;
  // Checks whether the primary button (the right one when buttons are swapped) is down right now.
  // If it is, and the cursor lies in the mark's half-open client rectangle, the press is recorded.
  // With mark {100,2,112,24}, client point (105,10) is recorded, while x = 112 is not.
  if (Toolbar->HandleAllocated() && (GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000)) {
    POINT P;
    GetCursorPos(&P);
    const TPoint Client = Toolbar->ScreenToClient(P);
    const TRect Mark = Toolbar->GetMarkRect();
    if (Client.X >= Mark.Left && Client.X < Mark.Right && Client.Y >= Mark.Top && Client.Y < Mark.Bottom)
      MarkPressToolbar = Toolbar;
  }
  // Frees this window.
  Toolbar->SetMarkState(0);
}

void TcbBarQuickControl::StartQuickCheck() {
  // Arms the timer only when none is pending, so repeated calls do not stack checks.
  if (CheckTimer == 0) CheckTimer = SetTimer(nullptr, 0, kQuickCheckDelay, QuickCheckProc);
}

// GetSizeForWidth with width 0 gives the narrowest layout. Its X is then used as the width, so
// each row is as wide as the widest link. Both frames are added, plus 2 pixels for a shadow.
void TcbBarQuickControl::PlaceQuick(const TRect& MarkRect) {
  HandleNeeded();
  RecalcBar();
  // The links in rows as wide as the widest of them.
  const TPoint Narrow = GetSizeForWidth(dsNone, 0);
  TPoint Size = GetSizeForWidth(dsNone, Narrow.X);
  CalcItemRects();
  Size.X += 2 * FBarManager->FrameWidth();
  Size.Y += 2 * FBarManager->FrameHeight();
  if (HasShadow()) {
    Size.X += 2;
    Size.Y += 2;
  }
  const bool Vertical = FToolbar != nullptr && IsVerticalToolbar(FToolbar);
  TPoint At;
  // Vertical toolbars open to the right of the mark, top-aligned. A floating flat toolbar opens
  // below the mark, left-aligned. Any other toolbar opens below the mark with the right edges
  // aligned.
  if (Vertical)
    At = TPoint{MarkRect.Right, MarkRect.Top};
  else if (FToolbar != nullptr && FToolbar->GetDockingStyle() == dsNone && FlatStyle())
    At = TPoint{MarkRect.Left, MarkRect.Bottom};
  else
    At = TPoint{MarkRect.Right - Size.X, MarkRect.Bottom};
  // The window is kept inside the work area at the anchor. Horizontally, with mark {900,0,912,20}
  // and Size.X 200, At becomes (712,20). If the bottom would overflow, At.Y becomes 0 − Size.Y,
  // above the mark. Vertically, an overflow on the right flips the window to the mark's left side.
  const TRect Area = GetWorkAreaAt(At);
  if (Vertical) {
    if (At.X + Size.X > Area.Right) At.X = MarkRect.Left - Size.X;
    if (At.Y < Area.Top) At.Y = Area.Top;
    if (At.Y + Size.Y > Area.Bottom) At.Y = Area.Bottom - Size.Y;
  } else {
    if (At.X < Area.Left) At.X = Area.Left;
    if (At.X + Size.X > Area.Right) At.X = Area.Right - Size.X;
    if (At.Y + Size.Y > Area.Bottom) At.Y = MarkRect.Top - Size.Y;
  }
  // SWP_NOACTIVATE shows the window topmost without taking activation.
  SetWindowPos(GetWindowHandle(), HWND_TOPMOST, At.X, At.Y, Size.X, Size.Y, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // The item rectangles are computed again once the window has its final size.
  CalcItemRects();
  Invalidate();
}

// Rebuilds the entries on every popup. One new FEntryItem serves all entries, each carrying its
// toolbar link as Data. Links whose control refuses customising are skipped, while links with no
// control still get an entry.
void TcbBarQuickControl::FillAddRemove(TObject* Sender) {
  TcbBarSubItem* Sub = FAddRemoveSubItem;
  TcbBarControl* Toolbar = FToolbar;
  if (Sub == nullptr || Toolbar == nullptr || !IsBarControlAlive(Toolbar)) return;
  FreeUnusedTempItems();
  TcbBarItemLinks* Entries = Sub->GetItemLinks();
  Entries->Clear();
  delete FEntryItem;
  FEntryItem = new TcbBarQuickCustItem(FBarManager->GetOwnerForm());
  TcbBarItemLinks* Own = Toolbar->GetItemLinks();
  for (Integer i = 0; Own != nullptr && i < Own->AvailableItemCount(); ++i) {
    TcbBarItemLink* Link = Own->AvailableItems(i);
    if (Link->GetControl() != nullptr && !Link->GetControl()->CanCustomize()) continue;
    TcbBarItemLink* Entry = Entries->Add();
    Entry->SetItem(FEntryItem);
    Entry->SetData(Link);
  }
  bool ResetAdded = false;
  TcbBar* Bar = Toolbar->GetBar();
  // Reset is offered only when both the manager and the bar can reset.
  if (FBarManager->CanReset() && Bar != nullptr && Bar->CanReset()) {
    auto* Reset = new TcbBarQuickCustExtButton(nullptr);
    AddTempItem(Reset);
    Reset->SetCaption(LoadStr(kStrResetToolbar));
    // The menus are closed (and this window freed) before the click runs.
    Reset->OnClick = [Toolbar](TObject*) {
      if (IsBarControlAlive(Toolbar) && Toolbar->GetBar() != nullptr) Toolbar->GetBar()->ResetWithConfirmation();
    };
    TcbBarItemLink* Link = Entries->Add();
    Link->SetItem(Reset);
    Link->SetBeginGroup(true);
    ResetAdded = true;
  }
  // The customise entry is added with the ext button class. The flag passed is true only when no
  // Reset entry was added.
  FBarManager->AddCustomizeLink(Entries, !ResetAdded, TcbBarQuickCustExtButton::StaticClass());
}

void TcbBarQuickControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Any hit outside the client area reports as border, so the thick frame cannot be dragged.
    case WM_NCHITTEST:
      TcbBarControl::Dispatch(Message);
      if (Message.Result != HTCLIENT) Message.Result = HTBORDER;
      return;
    // A right-button press goes straight to DefaultHandler, bypassing the bar control's handling.
    case WM_RBUTTONDOWN:
      DefaultHandler(Message);
      return;
    // On hiding (WParam 0), the toolbar's mark turns normal if the toolbar still owns this window.
    case WM_SHOWWINDOW:
      TcbBarControl::Dispatch(Message);
      if (Message.WParam == 0 && FToolbar != nullptr && IsBarControlAlive(FToolbar) &&
          FToolbar->GetQuickControl() == this)
        FToolbar->SetMarkState(0);
      return;
    default:
      TcbBarControl::Dispatch(Message);
  }
}

}  // namespace toolbars
