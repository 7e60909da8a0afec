// Docking: controls moving into and out of dock sites, floating, the dock
// sites' default message handling and the default dock manager.
#include "platform/forms/docking.h"

#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/forms/internal/drag.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/free_watch.h"
#include "platform/user/paint.h"

namespace plat {

// Registers TDragDockObject and TDockTree as classes derived from TObject.
PLAT_IMPLEMENT_CLASS(TDragDockObject, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TDockTree, TObject, nullptr)

namespace {

// The dock sites of the thread, in the order they became sites.
thread_local std::vector<TWinControl*> DockSites;

// How far outside its bounds a site still takes a client by default.
constexpr Integer kInfluenceMargin = 10;

// Half-open test: the right and bottom edges are outside. Example: with R = (0,0,10,10), (9,9) is
// inside but (10,0) is not.
bool Contains(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// Walks the parent chain starting at Control itself. It is true when Control is Ancestor or lies
// anywhere inside it.
bool IsWithin(const TControl* Control, const TControl* Ancestor) {
  for (const TControl* C = Control; C != nullptr; C = C->GetParent())
    if (C == Ancestor) return true;
  return false;
}

// The control's bounds on the screen.
TRect ScreenBounds(TControl* Control) {
  const TRect B = Control->GetBoundsRect();
  // A control without a parent already has its bounds in screen coordinates. Otherwise its
  // top-left is converted from its parent's client coordinates.
  if (Control->GetParent() == nullptr) return B;
  const TPoint P = Control->GetParent()->ClientToScreen(Point(B.Left, B.Top));
  return Bounds(P.X, P.Y, B.Width(), B.Height());
}

}  // namespace

namespace forms_internal {

// Asks the sites newest first and returns the first whose influence rectangle, after GetSiteInfo,
// contains Pos and still allows docking. It skips sites that are the client or lie inside it,
// since a control cannot dock into itself, and sites not showing. Example: a site at screen
// (100,100,300,200) gets influence (90,90,310,210), so Pos (95,150) finds it.
TWinControl* FindDockSite(TControl* Client, const TPoint& Pos) {
  for (auto It = DockSites.rbegin(); It != DockSites.rend(); ++It) {
    TWinControl* Site = *It;
    if (IsWithin(Site, Client) || !Site->GetShowing()) continue;
    TRect Influence = ScreenBounds(Site);
    Influence = Rect(Influence.Left - kInfluenceMargin, Influence.Top - kInfluenceMargin,
                     Influence.Right + kInfluenceMargin, Influence.Bottom + kInfluenceMargin);
    bool CanDock = true;
    // OnGetSiteInfo may free the site, or the client (which ends the drag),
    // or the form of both: then no site takes the client, and the sites
    // left are not asked.
    const TFreeWatch ClientWatch(Client);
    if (!Survives(Site, [&] { Site->GetSiteInfo(Client, Influence, Pos, CanDock); }) ||
        ClientWatch.Freed())
      return nullptr;
    // GetSiteInfo may have changed both Influence and CanDock, so both are checked after the call.
    if (CanDock && Contains(Influence, Pos)) return Site;
  }
  return nullptr;
}

// Draws a frame 3 pixels thick by inverting four strips of the screen. For small rectangles the
// strips are clamped so that none overlaps another, because a pixel inverted twice would drop out.
// Example: with H = 5, the top strip is 3 rows, the bottom strip is min(3,2) = 2 rows, and no side
// strips are drawn. Calling it again with the same rectangle erases the frame.
void InvertDockFrame(const TRect& R) {
  // Inverting twice gives the screen back exactly.
  constexpr Integer kFrame = 3;
  HDC DC = GetDC(nullptr);
  if (DC == nullptr) return;
  const Integer W = R.Width();
  const Integer H = R.Height();
  PatBlt(DC, R.Left, R.Top, W, std::min(kFrame, H), DSTINVERT);
  if (H > kFrame) PatBlt(DC, R.Left, R.Bottom - std::min(kFrame, H - kFrame), W,
                         std::min(kFrame, H - kFrame), DSTINVERT);
  if (H > 2 * kFrame) {
    PatBlt(DC, R.Left, R.Top + kFrame, std::min(kFrame, W), H - 2 * kFrame, DSTINVERT);
    if (W > kFrame)
      PatBlt(DC, R.Right - std::min(kFrame, W - kFrame), R.Top + kFrame,
             std::min(kFrame, W - kFrame), H - 2 * kFrame, DSTINVERT);
  }
  ReleaseDC(nullptr, DC);
}

// Gives other framework code access to the screen-bounds helper of this file.
TRect ControlScreenBounds(TControl* Control) { return ScreenBounds(Control); }

}  // namespace forms_internal

// --- TControl -----------------------------------------------------------------

bool TControl::GetFloating() const {
  // Floating means hosted by no dock site, and either top-level or parented by this control's own
  // float host.
  return FHostDockSite == nullptr &&
         (FParent == nullptr || static_cast<TWinControl*>(FParent) == FFloatHost);
}

// A null site floats the control at its current screen bounds. Otherwise it builds a drag object
// as if the control were dropped at the site's centre, lets the site position DockRect, and sends
// CM_DOCKCLIENT. It reports true only if the control survived and that site now hosts it.
bool TControl::ManualDock(TWinControl* NewDockSite, TControl* DropControl, TAlign ControlSide) {
  if (NewDockSite == nullptr) return ManualFloat(ScreenBounds(this));
  if (!NewDockSite->GetDockSite()) return false;
  TDragDockObject Source(this);
  Source.DropAlign = ControlSide;
  Source.DropOnControl = DropControl;
  Source.DragTarget = NewDockSite;
  const TRect Site = ScreenBounds(NewDockSite);
  // Example: a site at screen (100,100,300,200) gives a drop point of (200,150).
  Source.DragPos = Point(Site.Left + Site.Width() / 2, Site.Top + Site.Height() / 2);
  NewDockSite->PositionDockRect(&Source);
  // The sites' handlers (OnUnDock, OnDockDrop) may free this control.
  TFreeWatch Watch(this);
  NewDockSite->Perform(CM_DOCKCLIENT, reinterpret_cast<WPARAM>(&Source),
                       reinterpret_cast<LPARAM>(&Source.DragPos));
  return !Watch.Freed() && FHostDockSite == NewDockSite;
}

bool TControl::ManualFloat(const TRect& ScreenPos) {
  TDragDockObject Source(this);
  Source.DockRect = ScreenPos;
  TFreeWatch Watch(this);
  // CM_FLOAT goes to this control itself, carrying the target screen rectangle in DockRect.
  Perform(CM_FLOAT, reinterpret_cast<WPARAM>(&Source), 0);
  return !Watch.Freed() && GetFloating();
}

// An undocked control has nothing to leave, so it returns true. It returns false when the site
// answers CM_UNDOCKCLIENT with 0 (OnUnDock refused) or when the control was freed. If the site
// itself was freed, its SiteDestroying already cleared its clients, so nothing is left to erase.
bool TControl::LeaveDockSite(TWinControl* NewTarget) {
  TWinControl* Old = FHostDockSite;
  if (Old == nullptr) return true;
  // OnUnDock may free the site (which lets its clients go) or this control.
  TFreeWatch Watch(this);
  TFreeWatch SiteWatch(Old);
  if (Old->Perform(CM_UNDOCKCLIENT, reinterpret_cast<WPARAM>(NewTarget),
                   reinterpret_cast<LPARAM>(this)) == 0 ||
      Watch.Freed())
    return false;
  if (SiteWatch.Freed()) return true;
  auto& Clients = Old->FDockClients;
  Clients.erase(std::remove(Clients.begin(), Clients.end(), this), Clients.end());
  FHostDockSite = nullptr;
  return true;
}

// FFloatHost is cleared before the delete. The control is detached only while the host is still
// its parent, so the host is deleted without this control as its child.
void TControl::FreeFloatHost() {
  TCustomForm* Host = FFloatHost;
  if (Host == nullptr) return;
  FFloatHost = nullptr;
  if (FParent == Host) SetParent(nullptr);
  delete Host;
}

// A control already floating is only moved. A float host keeps its size and takes only the new
// position, while a top-level control takes the whole rectangle. Otherwise the control must first
// leave its site, and nothing happens if that is refused. csDocking is set for the whole change of
// parent.
void TControl::FloatAt(const TRect& ScreenRect) {
  if (GetFloating() && (FParent == nullptr || FFloatHost != nullptr)) {
    // Already floating: only move.
    if (FFloatHost != nullptr)
      FFloatHost->SetBounds(ScreenRect.Left, ScreenRect.Top, FFloatHost->GetWidth(),
                            FFloatHost->GetHeight());
    else
      SetBoundsRect(ScreenRect);
    return;
  }
  if (!LeaveDockSite(nullptr)) return;
  FControlState.Include(csDocking);
  // A form floats as its own top-level window. Any other control gets a new tool-window form that
  // hosts it.
  if (auto* Form = dynamic_cast<TCustomForm*>(this)) {
    SetParent(nullptr);
    SetBoundsRect(ScreenRect);
    if (FVisible) Form->UpdateControlState();
  } else {
    auto* Host = new TCustomForm(nullptr);
    FFloatHost = Host;
    Host->SetBorderStyle(bsToolWindow);
    Host->SetCaption(GetText());
    Host->SetLeft(ScreenRect.Left);
    Host->SetTop(ScreenRect.Top);
    // The host's client area, not its outer size, is set to the rectangle, so the control at (0,0)
    // fills it exactly.
    Host->SetClientWidth(ScreenRect.Width());
    Host->SetClientHeight(ScreenRect.Height());
    SetParent(Host);
    SetBounds(0, 0, ScreenRect.Width(), ScreenRect.Height());
    if (FVisible) Host->Show();
  }
  FControlState.Exclude(csDocking);
}

// Docking again onto the current site only re-bounds the control, and only if it is still that
// site's child. Otherwise it leaves the old site (with the new one named as target) and is added
// to FDockClients before DoAddDockClient. If DoAddDockClient throws, that registration is undone
// and the exception rethrown.
void TControl::Dock(TWinControl* NewDockSite, const TRect& ARect) {
  if (NewDockSite == nullptr) return;
  if (NewDockSite == FHostDockSite) {
    if (FParent == NewDockSite) SetBoundsRect(ARect);
    return;
  }
  if (!LeaveDockSite(NewDockSite)) return;
  FControlState.Include(csDocking);
  // A top-level window becomes a child one: its window is made again.
  if (auto* Win = dynamic_cast<TWinControl*>(this))
    if (FParent == nullptr && Win->HandleAllocated()) Win->DestroyHandle();
  // The old float host is kept aside and freed only after DoAddDockClient has reparented the
  // control. By then FParent is the new site, so FreeFloatHost just deletes the host.
  TCustomForm* OldHost = FFloatHost;
  FHostDockSite = NewDockSite;
  NewDockSite->FDockClients.push_back(this);
  try {
    NewDockSite->DoAddDockClient(this, ARect);
  } catch (...) {
    // Not docked after all: the site does not keep it.
    auto& Clients = NewDockSite->FDockClients;
    Clients.erase(std::remove(Clients.begin(), Clients.end(), this), Clients.end());
    FHostDockSite = nullptr;
    FControlState.Exclude(csDocking);
    throw;
  }
  if (OldHost != nullptr) FreeFloatHost();
  FControlState.Exclude(csDocking);
}

// DragObject is passed by reference, so an OnStartDock handler can substitute a drag object of its
// own.
void TControl::DoStartDock(TDragDockObject*& DragObject) {
  if (OnStartDock) OnStartDock(this, DragObject);
}

void TControl::DoEndDock(TObject* Target, Integer X, Integer Y) {
  if (OnEndDock) OnEndDock(this, Target, X, Y);
}

// Unhooks this control from its site's client list and dock manager directly, without
// CM_UNDOCKCLIENT. No OnUnDock runs, so it cannot be refused. Then it frees any float host.
void TControl::DockDestroying() {
  if (FHostDockSite != nullptr) {
    TWinControl* Site = FHostDockSite;
    auto& Clients = Site->FDockClients;
    Clients.erase(std::remove(Clients.begin(), Clients.end(), this), Clients.end());
    if (Site->FDockManager != nullptr) Site->FDockManager->RemoveControl(this);
    FHostDockSite = nullptr;
  }
  FreeFloatHost();
}

// The control goes in WParam and the message in LParam. DockMessage uses CM_VISIBLECHANGED to
// re-zone the site.
void TControl::NotifyDockHost(TMessage& Message) {
  if (FHostDockSite != nullptr)
    FHostDockSite->Perform(CM_DOCKNOTIFICATION, reinterpret_cast<WPARAM>(this),
                           reinterpret_cast<LPARAM>(&Message));
}

// --- TWinControl ----------------------------------------------------------------

void TWinControl::SetDockSite(bool Value) {
  // Membership in DockSites follows the flag, which is what FindDockSite searches. A dock manager
  // is created only when UseDockManager is set. Turning docking off deletes the manager, whose
  // destructor puts the site's window procedure back.
  if (FDockSite == Value) return;
  FDockSite = Value;
  if (Value) {
    DockSites.push_back(this);
    if (FUseDockManager && FDockManager == nullptr) FDockManager = CreateDockManager();
  } else {
    DockSites.erase(std::remove(DockSites.begin(), DockSites.end(), this), DockSites.end());
    delete FDockManager;
    FDockManager = nullptr;
  }
}

void TWinControl::SetUseDockManager(bool Value) {
  if (FUseDockManager == Value) return;
  FUseDockManager = Value;
  // A manager created here receives the existing clients in their docking order. With alNone and
  // no drop control, each is appended to the end of the zones. Setting the flag while the control
  // is not a site creates nothing; SetDockSite creates the manager later.
  if (Value && FDockSite && FDockManager == nullptr) {
    FDockManager = CreateDockManager();
    for (TControl* Client : FDockClients) FDockManager->InsertControl(Client, alNone, nullptr);
  } else if (!Value) {
    delete FDockManager;
    FDockManager = nullptr;
  }
}

// The default manager is a TDockTree over this site.
TDockTree* TWinControl::CreateDockManager() { return new TDockTree(this); }

// ARect is in this site's client coordinates.
void TWinControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
  Client->SetParent(this);
  Client->SetBoundsRect(ARect);
}

void TWinControl::DoRemoveDockClient(TControl* Client) {}

// Allow starts true, so undocking goes ahead unless OnUnDock clears it.
bool TWinControl::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  bool Allow = true;
  if (OnUnDock) OnUnDock(this, Client, NewTarget, Allow);
  return Allow;
}

void TWinControl::DockOver(TDragDockObject* Source, Integer X, Integer Y, TDragState State,
                           bool& Accept) {
  // The dock rectangle is positioned before OnDockOver, so the handler sees the proposed rectangle
  // and may change it. Accept defaults to true.
  PositionDockRect(Source);
  Accept = true;
  if (OnDockOver) OnDockOver(this, Source, X, Y, State, Accept);
}

void TWinControl::GetSiteInfo(TControl* Client, TRect& InfluenceRect, const TPoint& MousePos,
                              bool& CanDock) {
  if (OnGetSiteInfo) OnGetSiteInfo(this, Client, InfluenceRect, MousePos, CanDock);
}

// With a manager, the rectangle is the zone the client would take. Without one, it sits at the
// site's client origin with the client's current size, in screen coordinates.
void TWinControl::PositionDockRect(TDragDockObject* Source) {
  TControl* Client = Source->GetControl();
  if (FUseDockManager && FDockManager != nullptr) {
    FDockManager->PositionDockRect(Client, Source->DropOnControl, Source->DropAlign,
                                   Source->DockRect);
    return;
  }
  const TPoint Origin = ClientToScreen(Point(0, 0));
  Source->DockRect = Bounds(Origin.X, Origin.Y, Client->GetWidth(), Client->GetHeight());
}

void TWinControl::DockDrop(TDragDockObject* Source, Integer X, Integer Y) {
  TControl* Client = Source->GetControl();
  // DockRect is in screen coordinates; its top-left is converted to this site's client coordinates
  // for Dock.
  const TPoint TopLeft = ScreenToClient(Point(Source->DockRect.Left, Source->DockRect.Top));
  // The old site's OnUnDock may free this site or the client.
  TFreeWatch Watch(this);
  TFreeWatch ClientWatch(Client);
  Client->Dock(this, Bounds(TopLeft.X, TopLeft.Y, Source->DockRect.Width(),
                            Source->DockRect.Height()));
  // Stops if the site or client was freed, or if Dock was refused (the client is not hosted here).
  if (Watch.Freed() || ClientWatch.Freed() || Client->GetHostDockSite() != this) return;
  // Dock does not tell the manager itself, so this insert is what gives the client its zone.
  // ResetBounds then replaces the bounds Dock set.
  if (FUseDockManager && FDockManager != nullptr)
    FDockManager->InsertControl(Client, Source->DropAlign, Source->DropOnControl);
  if (OnDockDrop) OnDockDrop(this, Source, X, Y);
}

void TWinControl::DockMessage(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DOCKCLIENT: {
      auto* Source = reinterpret_cast<TDragDockObject*>(Message.WParam);
      // The point in LParam is in screen coordinates. A zero LParam falls back to the drag
      // object's DragPos.
      const TPoint Pos = Message.LParam != 0 ? *reinterpret_cast<const TPoint*>(Message.LParam)
                                             : Source->DragPos;
      const TPoint P = ScreenToClient(Pos);
      DockDrop(Source, P.X, P.Y);
      // The message answers 1 even when the dock did not take place; ManualDock checks
      // FHostDockSite itself.
      Message.Result = 1;
      return;
    }
    case CM_UNDOCKCLIENT: {
      auto* Client = reinterpret_cast<TControl*>(Message.LParam);
      auto* NewTarget = reinterpret_cast<TWinControl*>(Message.WParam);
      TFreeWatch Watch(this);
      TFreeWatch ClientWatch(Client);
      if (!DoUnDock(NewTarget, Client)) {
        Message.Result = 0;
        return;
      }
      // A site OnUnDock freed has let its clients go; a client it freed
      // has left.
      if (Watch.Freed() || ClientWatch.Freed()) {
        // A freed site answers 1, so LeaveDockSite treats the leave as done. A freed client
        // answers 0, so LeaveDockSite reports failure.
        Message.Result = Watch.Freed() ? 1 : 0;
        return;
      }
      // The remaining clients are re-zoned before DoRemoveDockClient runs.
      if (FDockManager != nullptr) FDockManager->RemoveControl(Client);
      DoRemoveDockClient(Client);
      Message.Result = 1;
      return;
    }
    case CM_DOCKNOTIFICATION:
      // A client shown or hidden takes or gives back its zone.
      if (FDockManager != nullptr &&
          reinterpret_cast<TMessage*>(Message.LParam)->Msg == CM_VISIBLECHANGED)
        FDockManager->ResetBounds(true);
      Message.Result = 0;
      return;
    default:
      return;
  }
}

// Clients lose their host without CM_UNDOCKCLIENT, so no OnUnDock runs. SetDockSite(false) then
// takes the site out of DockSites and deletes its manager.
void TWinControl::SiteDestroying() {
  for (TControl* Client : FDockClients) Client->FHostDockSite = nullptr;
  FDockClients.clear();
  SetDockSite(false);
}

// --- TDockTree ------------------------------------------------------------------

TDockTree::TDockTree(TWinControl* DockSite) : FDockSite(DockSite) {
  // The site's window procedure is replaced by this tree's hook, keeping the old one, which the
  // hook calls and the destructor restores.
  FOldWndProc = DockSite->GetWindowProc();
  DockSite->SetWindowProc([this](TMessage& Message) { WindowProcHook(Message); });
}

TDockTree::~TDockTree() { FDockSite->SetWindowProc(FOldWndProc); }

// Sites aligned left or right stack zones top to bottom; every other alignment places them side by
// side.
bool TDockTree::Vertical() const {
  const TAlign A = FDockSite->GetAlign();
  return A == alLeft || A == alRight;
}

// Splits the adjusted client rectangle into Count equal zones along the site's long direction. The
// bounds are computed from the running fractions, so the zones leave no gap and share the
// rounding. Example: a length of 100 with N = 3 gives 0–33, 33–66 and 66–100. A count of zero
// gives no zones.
std::vector<TRect> TDockTree::Zones(size_t Count) const {
  std::vector<TRect> Result;
  if (Count == 0) return Result;
  // Inside what the site keeps for itself (borders, bevels).
  TRect Client = FDockSite->GetClientRect();
  FDockSite->AdjustClientRect(Client);
  const bool Column = Vertical();
  const Integer Length = Column ? Client.Height() : Client.Width();
  const auto N = static_cast<Integer>(Count);
  for (Integer i = 0; i < N; ++i) {
    const Integer From = Length * i / N;
    const Integer To = Length * (i + 1) / N;
    Result.push_back(Column ? Rect(Client.Left, Client.Top + From, Client.Right, Client.Top + To)
                            : Rect(Client.Left + From, Client.Top, Client.Left + To, Client.Bottom));
  }
  return Result;
}

// The control is removed first, so it is never listed twice. alLeft and alTop put it before
// DropCtl and any other alignment after it. A null or unknown DropCtl puts it at the end.
void TDockTree::InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl) {
  FZones.erase(std::remove(FZones.begin(), FZones.end(), Control), FZones.end());
  auto At = std::find(FZones.begin(), FZones.end(), DropCtl);
  if (DropCtl == nullptr || At == FZones.end())
    FZones.push_back(Control);
  else if (InsertAt == alLeft || InsertAt == alTop)
    FZones.insert(At, Control);
  else
    FZones.insert(At + 1, Control);
  ResetBounds(true);
}

// The site is re-zoned only if the control was actually listed.
void TDockTree::RemoveControl(TControl* Control) {
  const auto Before = FZones.size();
  FZones.erase(std::remove(FZones.begin(), FZones.end(), Control), FZones.end());
  if (FZones.size() != Before) ResetBounds(true);
}

// Hidden clients get no zone and keep their bounds. Each shown client gets its zone minus the
// grabber strip. Force sets the bounds even when they are unchanged.
void TDockTree::ResetBounds(bool Force) {
  std::vector<TControl*> Shown;
  for (TControl* C : FZones)
    if (C->GetVisible()) Shown.push_back(C);
  const std::vector<TRect> Rects = Zones(Shown.size());
  for (size_t i = 0; i < Shown.size(); ++i) {
    TRect R = Rects[i];
    AdjustDockRect(Shown[i], R);
    if (Force || Shown[i]->GetBoundsRect() != R) Shown[i]->SetBoundsRect(R);
  }
  if (FDockSite->HandleAllocated()) FDockSite->Invalidate();
}

// The full zone, grabber included. A hidden or unlisted control gets an empty rectangle.
TRect TDockTree::GetZoneRect(TControl* Control) const {
  std::vector<TControl*> Shown;
  for (TControl* C : FZones)
    if (C->GetVisible()) Shown.push_back(C);
  const std::vector<TRect> Rects = Zones(Shown.size());
  for (size_t i = 0; i < Shown.size(); ++i)
    if (Shown[i] == Control) return Rects[i];
  return TRect{};
}

// Lays out the shown clients other than Client, plus one extra zone, so a client re-docked into
// its own site does not count itself twice. Example: with [A, B] shown, dropping on A with alRight
// gives Index 1 in Zones(3). The result is converted to screen coordinates, and DockRect's
// incoming value is not read.
void TDockTree::PositionDockRect(TControl* Client, TControl* DropCtl, TAlign DropAlign,
                                 TRect& DockRect) {
  std::vector<TControl*> Shown;
  for (TControl* C : FZones)
    if (C != Client && C->GetVisible()) Shown.push_back(C);
  auto At = std::find(Shown.begin(), Shown.end(), DropCtl);
  size_t Index = Shown.size();
  if (DropCtl != nullptr && At != Shown.end())
    Index = static_cast<size_t>(At - Shown.begin()) +
            (DropAlign == alLeft || DropAlign == alTop ? 0 : 1);
  const std::vector<TRect> Rects = Zones(Shown.size() + 1);
  const TRect R = Rects[Index];
  const TPoint TopLeft = FDockSite->ClientToScreen(Point(R.Left, R.Top));
  DockRect = Bounds(TopLeft.X, TopLeft.Y, R.Width(), R.Height());
}

// Takes a strip of kGrabberSize off the top of a vertical site's zone, or off the left otherwise.
// The edge is clamped so a zone thinner than the grabber collapses to empty rather than inverting.
void TDockTree::AdjustDockRect(TControl* Control, TRect& ARect) {
  if (Vertical())
    ARect.Top = std::min(ARect.Top + kGrabberSize, ARect.Bottom);
  else
    ARect.Left = std::min(ARect.Left + kGrabberSize, ARect.Right);
}

void TDockTree::PaintDockFrame(TCanvas* Canvas, TControl* Control, const TRect& ARect) {
  // Two raised bars along the grabber.
  TPen* Pen = Canvas->GetPen();
  for (Integer Bar = 0; Bar < 2; ++Bar) {
    // The two bars sit 3 and 7 pixels into the grabber. Each is a highlight line with a shadow
    // line one pixel after it, which gives the raised look.
    const Integer At = 3 + Bar * 4;
    if (Vertical()) {
      const Integer Y = ARect.Top + At;
      Pen->SetColor(clBtnHighlight);
      Canvas->MoveTo(ARect.Left + 2, Y + 1);
      Canvas->LineTo(ARect.Left + 2, Y);
      Canvas->LineTo(ARect.Right - 2, Y);
      Pen->SetColor(clBtnShadow);
      Canvas->MoveTo(ARect.Left + 2, Y + 1);
      Canvas->LineTo(ARect.Right - 2, Y + 1);
    } else {
      const Integer X = ARect.Left + At;
      Pen->SetColor(clBtnHighlight);
      Canvas->MoveTo(X + 1, ARect.Top + 2);
      Canvas->LineTo(X, ARect.Top + 2);
      Canvas->LineTo(X, ARect.Bottom - 2);
      Pen->SetColor(clBtnShadow);
      Canvas->MoveTo(X + 1, ARect.Top + 2);
      Canvas->LineTo(X + 1, ARect.Bottom - 2);
    }
  }
}

// The canvas is lent the DC only for the painting and is handed null again before it goes out of
// scope.
void TDockTree::PaintSite(HDC DC) {
  TCanvas Canvas;
  Canvas.SetHandle(DC);
  for (TControl* C : FZones)
    if (C->GetVisible()) PaintDockFrame(&Canvas, C, GetZoneRect(C));
  Canvas.SetHandle(nullptr);
}

// P is in the site's client coordinates. It is on a grabber when it lies in a shown zone but
// outside what AdjustDockRect leaves of that zone. The first such zone in order wins.
TControl* TDockTree::GrabberAt(const TPoint& P) {
  for (TControl* C : FZones) {
    if (!C->GetVisible()) continue;
    // The grabber is what AdjustDockRect takes off the zone.
    const TRect Zone = GetZoneRect(C);
    TRect Left = Zone;
    AdjustDockRect(C, Left);
    if (Contains(Zone, P) && !Contains(Left, P)) return C;
  }
  return nullptr;
}

void TDockTree::WindowProcHook(TMessage& Message) {
  // The site's own paint and resize handlers may free it, and this tree
  // with it.
  TWinControl* Site = FDockSite;
  // Site is copied before any call, since the freed site would take this tree, and its FDockSite,
  // with it.
  switch (Message.Msg) {
    case WM_PAINT:
      // A WParam of 0 means an ordinary paint. The hook calls BeginPaint itself and passes the DC
      // in WParam, so the old procedure paints into it and the grabbers are drawn afterwards.
      // EndPaint runs on both the normal and the exceptional path.
      if (Message.WParam == 0 && FDockSite->HandleAllocated()) {
        // The site paints into our DC, then the grabbers go on top.
        HWND Wnd = FDockSite->GetWindowHandle();
        PAINTSTRUCT PS{};
        HDC DC = BeginPaint(Wnd, &PS);
        Message.WParam = reinterpret_cast<WPARAM>(DC);
        try {
          if (Survives(Site, [&] { FOldWndProc(Message); })) PaintSite(DC);
        } catch (...) {
          EndPaint(Wnd, &PS);
          throw;
        }
        EndPaint(Wnd, &PS);
        Message.WParam = 0;
        return;
      }
      // A DC supplied in WParam is painted into directly and the grabbers are drawn over it.
      if (Survives(Site, [&] { FOldWndProc(Message); }))
        PaintSite(reinterpret_cast<HDC>(Message.WParam));
      return;
    case WM_SIZE:
      // After a resize the zones are re-laid without Force, so only clients whose bounds changed
      // are set.
      if (Survives(Site, [&] { FOldWndProc(Message); })) ResetBounds(false);
      return;
    case WM_LBUTTONDOWN: {
      // The coordinates are read as signed 16-bit words, so positions left of or above the client
      // area stay negative.
      const TPoint P = Point(static_cast<int16_t>(LOWORD(uint32_t(Message.LParam))),
                             static_cast<int16_t>(HIWORD(uint32_t(Message.LParam))));
      // A press on the grabber of a client whose drag kind is dkDock starts dragging that client.
      // The press is then not passed to the site.
      if (TControl* Client = GrabberAt(P); Client != nullptr && Client->GetDragKind() == dkDock) {
        Client->BeginDrag(false);
        return;
      }
      FOldWndProc(Message);
      return;
    }
    default:
      FOldWndProc(Message);
  }
}

}  // namespace plat
