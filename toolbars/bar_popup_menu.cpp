// TcbBarPopupMenu with its popup-menu links.
#include "toolbars/bar_popup_menu.h"

#include "platform/forms/control_messages.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/resources.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "platform/user/queue.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/internal/capture_loop.h"
#include "platform/rtl/free_watch.h"
#include "toolbars/internal/globals.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars {

using namespace plat;

// TcbBarPopupMenuLinks has no factory, so streaming cannot create it on its own; its only
// constructor needs a manager.
PLAT_IMPLEMENT_CLASS(TcbBarPopupMenu, TComponent, &NewComponent<TcbBarPopupMenu>)
PLAT_IMPLEMENT_CLASS(TcbBarPopupMenuLink, TCollectionItem, &NewCollectionItem<TcbBarPopupMenuLink>)
PLAT_IMPLEMENT_CLASS(TcbBarPopupMenuLinks, TCollection, nullptr)

namespace {

// Returns the first manager in the global list that reports IsConstructed. It returns nil when
// there is no list or no such manager.
TcbBarManager* FirstManager() {
  if (BarManagers == nullptr) return nullptr;
  for (Integer i = 0; i < BarManagers->GetCount(); ++i)
    if (BarManagers->GetManager(i)->IsConstructed()) return BarManagers->GetManager(i);
  return nullptr;
}

}  // namespace

TcbBarPopupMenu::TcbBarPopupMenu(TComponent* AOwner) : TComponent(AOwner) {
  // Prefers the manager of the owner's form and falls back to the first constructed one. Having
  // none throws, so a popup menu never exists without a manager.
  TcbBarManager* Manager = GetBarManagerByForm(AOwner);
  if (Manager == nullptr) Manager = FirstManager();
  if (Manager == nullptr) throw Exception(LoadStr(kStrNoManagers));
  FFont = new TFont();
  // The manager's font is copied before OnChange is hooked, so this copy neither sets FUseOwnFont
  // nor creates a font handle.
  FFont->Assign(Manager->GetFont());
  FFont->OnChange = TNotifyEvent(this, &TcbBarPopupMenu::FontChanged);
  FItemLinks = new TcbBarItemLinks(Manager);
  FItemLinks->SetOwnerObject(this);
  // Recent items start off, in step with the false default of FUseRecentItems.
  FItemLinks->SetUseRecentItems(false);
  SetBarManager(Manager);
}

TcbBarPopupMenu::~TcbBarPopupMenu() {
  // Destroying puts csDestroying in the component state, and only that lets SetBarManager accept
  // nil.
  Destroying();
  FreeAndNil(FItemLinks);
  // OnChange is cleared first so freeing the font cannot call FontChanged during teardown.
  FFont->OnChange = nullptr;
  FreeAndNil(FFont);
  if (FFontHandle != nullptr) DeleteObject(FFontHandle);
  if (FBarManager != nullptr) FBarManager->RemovePopupMenu(this);
}

void TcbBarPopupMenu::SetBarManager(TcbBarManager* Value) {
  if (Value == FBarManager) return;
  // Outside destruction nil is ignored, so a live menu keeps its manager. At construction
  // FBarManager is nil, so the first call adds the menu to the new manager's list.
  if (Value == nullptr && !GetComponentState().Contains(csDestroying)) return;
  if (FBarManager != nullptr) FBarManager->RemovePopupMenu(this);
  FBarManager = Value;
  if (FBarManager != nullptr) FBarManager->AddPopupMenu(this);
  if (FItemLinks != nullptr) FItemLinks->SetBarManager(Value);
}

void TcbBarPopupMenu::SetFont(TFont* Value) { FFont->Assign(Value); }

// Any change to FFont, SetFont included, marks the font as the menu's own. It then replaces the
// owned handle copy, deleting the old one first.
void TcbBarPopupMenu::FontChanged(TObject* Sender) {
  FUseOwnFont = true;
  if (FFontHandle != nullptr) DeleteObject(FFontHandle);
  FFontHandle = CopyFontHandle(FFont->GetHandle());
}

void TcbBarPopupMenu::SetItemLinks(TcbBarItemLinks* Value) { FItemLinks->Assign(Value); }

// True only sets the flag. False reloads the manager's font, which fires FontChanged and sets the
// flag and a handle, and the steps after it undo both.
void TcbBarPopupMenu::SetUseOwnFont(bool Value) {
  if (Value) {
    FUseOwnFont = true;
    return;
  }
  if (FBarManager != nullptr) FFont->Assign(FBarManager->GetFont());
  if (FFontHandle != nullptr) DeleteObject(FFontHandle);
  FFontHandle = nullptr;
  FUseOwnFont = false;
}

void TcbBarPopupMenu::SetUseRecentItems(bool Value) {
  FUseRecentItems = Value;
  FItemLinks->SetUseRecentItems(Value);
}

void TcbBarPopupMenu::Popup(Integer X, Integer Y) {
  // Returns at once while the links already have a bar control, so a menu that is already open is
  // not shown a second time.
  if (FItemLinks == nullptr || FItemLinks->GetBarControl() != nullptr) return;
  auto* Form = dynamic_cast<TCustomForm*>(GetOwner());
  if (Form == nullptr && FBarManager != nullptr) Form = FBarManager->GetOwnerForm();
  // Cancels the form's mouse modes and any window's capture, so a drag or a pressed control does
  // not keep the mouse while the menu is open.
  if (Form != nullptr) Form->SendCancelMode(nullptr);
  if (HWND Captured = GetCapture()) {
    SendMessage(Captured, CM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  // A bar control that is not a submenu control abandons the popup.
  auto* Menu = dynamic_cast<TcbBarSubMenuControl*>(FItemLinks->CreateBarControl());
  if (Menu == nullptr) return;
  // The exclusion size is 0 unless PopupExcluding set it for this call.
  Menu->SetBounds(X, Y, Menu->GetWidth(), Menu->GetHeight());
  Menu->SetExclusionWidth(FExclusionWidth);
  Menu->SetExclusionHeight(FExclusionHeight);
  // The owner window is passed only when the owner is a windowed control whose handle already
  // exists.
  if (auto* Owner = dynamic_cast<TWinControl*>(GetOwner()); Owner != nullptr && Owner->HandleAllocated())
    Menu->SetOwnerWindow(Owner->GetWindowHandle());
  // Closing the menu clears FInLoop, which ends the loop below, and then fires OnCloseUp.
  Menu->CloseUpHandler = [this](TObject*) {
    FInLoop = false;
    if (OnCloseUp) OnCloseUp(this);
  };
  Menu->PopupHandler = [this](TObject*) {
    if (OnPopup) OnPopup(this);
  };
  Menu->SetAnimate(FAnimate);
  // Set before showing: the menu may close while it shows.
  FInLoop = !FDropDown;
  // Application code runs in the loop and may free this popup menu.
  internal::TCaptureLoop Loop;
  Loop.Watch(this);
  try {
    Menu->ShowMenu();
  } catch (...) {
    if (Loop.Alive()) FInLoop = false;
    throw;
  }
  // A button's drop-down is served by its bar's menu mode.
  if (!Loop.Alive() || FDropDown) return;
  // Pumps messages while FInLoop stays true, dropping WM_COMMAND and dispatching all others.
  Loop.Run(
      [](MSG& Msg) {
        // Deliberately dropped: a command posted while the menu is open
        // would run against the state the menu is about to change.
        return Msg.message == WM_COMMAND ? internal::laDrop : internal::laDispatch;
      },
      [this] { return FInLoop; });
  // The same freed-object guard as in the exception path.
  if (Loop.Alive()) FInLoop = false;
}

void TcbBarPopupMenu::PopupAtCursor() {
  POINT P;
  // The cursor position is already in screen coordinates, which is what Popup expects.
  GetCursorPos(&P);
  Popup(P.X, P.Y);
}

// The exclusion size and animation apply to this one popup. Afterwards, on return or on an
// exception, they go back to 0, 0 and true, unless the menu was freed meanwhile.
void TcbBarPopupMenu::PopupExcluding(Integer X, Integer Y, Integer ExclusionWidth,
                                     Integer ExclusionHeight, bool Animate) {
  FExclusionWidth = ExclusionWidth;
  FExclusionHeight = ExclusionHeight;
  FAnimate = Animate;
  // Application code runs in the popup and may free this menu.
  plat::TFreeWatch Watch(this);
  try {
    Popup(X, Y);
  } catch (...) {
    if (!Watch.Freed()) {
      FExclusionWidth = FExclusionHeight = 0;
      FAnimate = true;
    }
    throw;
  }
  if (Watch.Freed()) return;
  FExclusionWidth = FExclusionHeight = 0;
  FAnimate = true;
}

TcbBarSubMenuControl* TcbBarPopupMenu::GetSubMenuControl() const {
  // Gives nil when no bar control exists or when it is not a submenu control.
  return FItemLinks != nullptr ? dynamic_cast<TcbBarSubMenuControl*>(FItemLinks->GetBarControl()) : nullptr;
}

void TcbBarPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
}

// --- Popup-menu links --------------------------------------------------------------------

TcbBarPopupMenuLink::TcbBarPopupMenuLink(TCollection* Collection) : TCollectionItem(Collection) {}

TcbBarManager* TcbBarPopupMenuLink::GetBarManager() const {
  // The cast assumes the owning collection is a TcbBarPopupMenuLinks. It gives nil when the link
  // is in no collection.
  auto* Links = static_cast<TcbBarPopupMenuLinks*>(GetCollection());
  return Links != nullptr ? Links->GetBarManager() : nullptr;
}

void TcbBarPopupMenuLink::SetControl(TWinControl* Value) {
  TcbBarManager* Manager = GetBarManager();
  // A control is kept only when its parent form is the manager's owner form. Without a manager any
  // control is stored as nil.
  if (Value != nullptr && (Manager == nullptr || GetParentForm(Value) != Manager->GetOwnerForm()))
    Value = nullptr;
  FControl = Value;
  // The manager, not the link, is asked to be told when the control is freed.
  if (Value != nullptr && Manager != nullptr) Value->FreeNotification(Manager);
}

void TcbBarPopupMenuLink::SetPopupMenu(TcbBarPopupMenu* Value) {
  FPopupMenu = Value;
  // The menu is kept whatever form it is on, and the manager is registered for its free
  // notification when there is one.
  if (Value != nullptr && GetBarManager() != nullptr) Value->FreeNotification(GetBarManager());
}

// Copying goes through the setters, so the form check and free notifications apply for this link's
// own manager. Sources of other types go to the inherited Assign.
void TcbBarPopupMenuLink::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TcbBarPopupMenuLink*>(Source);
  if (Other == nullptr) {
    TCollectionItem::Assign(Source);
    return;
  }
  SetControl(Other->FControl);
  SetPopupMenu(Other->FPopupMenu);
}

TcbBarPopupMenuLinks::TcbBarPopupMenuLinks(TcbBarManager* ABarManager)
    : TCollection(TcbBarPopupMenuLink::StaticClass()), FBarManager(ABarManager) {}

TcbBarPopupMenuLink* TcbBarPopupMenuLinks::Add() {
  return static_cast<TcbBarPopupMenuLink*>(TCollection::Add());
}

TcbBarPopupMenuLink* TcbBarPopupMenuLinks::GetItem(Integer Index) const {
  return static_cast<TcbBarPopupMenuLink*>(TCollection::GetItem(Index));
}

// Reports the manager as the collection's owner.
TPersistent* TcbBarPopupMenuLinks::GetOwner() { return FBarManager; }

namespace {

// Lets the popup-menu links offer a request to a control's own
// context-popup handling.
class TContextPopupAccess : public TControl {
 public:
  // Inside a TControl subclass the protected DoContextPopup can have its address taken. That gives
  // a TControl member pointer, which can then be called on any control.
  static void Offer(TControl* Control, const TPoint& MousePos, bool& Handled) {
    auto Handler = &TContextPopupAccess::DoContextPopup;
    (Control->*Handler)(MousePos, Handled);
  }
};

// A popup asked for from inside the mouse hook waits for the message loop:
// the hook runs while input is delivered, where a loop of its own would
// get no new input.
struct TPendingPopup {
  // An owned watch on the popup menu. PopupMenu is used only while the watch says the menu was not
  // freed.
  plat::TFreeWatch* Menu = nullptr;
  TcbBarPopupMenu* PopupMenu = nullptr;
  HWND Window = nullptr;
  TPoint At;
};
// Holds at most one request, and a newer request replaces an older one.
TPendingPopup Pending;
// The hidden window is created by the first deferred popup and freed by FreePendingPopup.
HWND PendingWindow = nullptr;
// The message goes only to the hidden window, whose handler tests just this value.
constexpr UINT kShowPendingPopup = WM_USER + 1;

void ShowPopupAt(TcbBarPopupMenu* Menu, HWND Window, TPoint At) {
  // Focus moves only to a window that still exists and is enabled. Popup then returns after the
  // menu closes.
  if (Window != nullptr && IsWindow(Window) && IsWindowEnabled(Window)) ::plat::SetFocus(Window);
  Menu->Popup(At.X, At.Y);
}

void ShowPendingPopup() {
  // The request is copied and cleared before showing, so a new request made during the menu's loop
  // is kept rather than wiped. The watch is deleted before Popup runs.
  TPendingPopup Request = Pending;
  Pending = TPendingPopup{};
  if (Request.Menu == nullptr) return;
  const bool Alive = !Request.Menu->Freed();
  delete Request.Menu;
  if (Alive) ShowPopupAt(Request.PopupMenu, Request.Window, Request.At);
}

void DeferPopup(TcbBarPopupMenu* Menu, HWND Window, TPoint At) {
  // Deleting the old watch drops any request still waiting.
  delete Pending.Menu;
  Pending = TPendingPopup{new plat::TFreeWatch(Menu), Menu, Window, At};
  if (PendingWindow == nullptr)
    PendingWindow = AllocateHWnd([](TMessage& Message) {
      if (Message.Msg == kShowPendingPopup)
        ShowPendingPopup();
      else
        Message.Result = DefWindowProc(PendingWindow, Message.Msg, Message.WParam, Message.LParam);
    });
  // Posting queues the request behind the current input, so ShowPendingPopup runs from the message
  // loop.
  PostMessage(PendingWindow, kShowPendingPopup, 0, 0);
}

// One link's handling of a request from Window at Point (screen; -1, -1
// from the keyboard). Links are the link's own.
bool HandleLinkRequest(TcbBarPopupMenuLinks* Links, TcbBarPopupMenuLink* Link, HWND Window, TPoint Point,
                       bool Defer) {
  TWinControl* Control = Link->GetControl();
  MSG Queued;
  // Removes any WM_CONTEXTMENU already queued for Window, so none is dispatched after this request
  // has been handled.
  while (PeekMessage(&Queued, Window, WM_CONTEXTMENU, WM_CONTEXTMENU, PM_REMOVE)) {
  }
  // X of -1 marks the keyboard. The point is then the caret when Window owns it, else the client
  // origin (0, 0).
  const bool ByMouse = Point.X != -1;
  POINT P{0, 0};
  if (ByMouse) {
    P = Point;
    ScreenToClient(Window, &P);
  } else if (GetCaretWindow() == Window) {
    GetCaretPos(&P);
  }
  HWND ControlWnd = Control->HandleAllocated() ? Control->GetWindowHandle() : Window;
  POINT InControl = P;
  // The control's handler gets a point in the control's own window. For example, a child at (10,
  // 20) in the control maps its client point (5, 5) to (15, 25).
  MapWindowPoints(Window, ControlWnd, &InControl, 1);
  plat::TFreeWatch ControlWatch(Control);
  bool Handled = false;
  TContextPopupAccess::Offer(Control, ByMouse ? TPoint{InControl.X, InControl.Y} : TPoint{-1, -1}, Handled);
  if (Handled) return true;
  // A freed control ends the request without a menu.
  if (ControlWatch.Freed()) return false;
  TcbBarPopupMenu* Menu = Link->GetPopupMenu();
  // AllowPopup starts true only when the link has a menu. OnAction may change it and move X and Y,
  // given in the control's coordinates.
  bool AllowPopup = Menu != nullptr;
  if (Link->OnAction) {
    Integer X = InControl.X;
    Integer Y = InControl.Y;
    Link->OnAction(Link, X, Y, ByMouse, AllowPopup);
    // OnAction may free the control, the link or the form with them all.
    if (ControlWatch.Freed() || !IsWindow(Window)) return AllowPopup;
    bool LinkLives = false;
    // The link is searched for by pointer in Links, so a link that OnAction deleted is never
    // dereferenced.
    for (Integer i = 0; i < Links->GetCount() && !LinkLives; ++i) LinkLives = Links->GetItem(i) == Link;
    if (!LinkLives) return AllowPopup;
    // The handler's point goes back into Window's client coordinates. The menu is read again
    // because the handler may have replaced it.
    P = POINT{X, Y};
    MapWindowPoints(ControlWnd, Window, &P, 1);
    Menu = Link->GetPopupMenu();
  }
  if (AllowPopup && Menu != nullptr) {
    // Converts to screen coordinates; a request from the mouse hook is deferred, any other is
    // shown now.
    ClientToScreen(Window, &P);
    if (Defer)
      DeferPopup(Menu, Window, TPoint{P.X, P.Y});
    else
      ShowPopupAt(Menu, Window, TPoint{P.X, P.Y});
  }
  return AllowPopup;
}

}  // namespace

bool TcbBarPopupMenuLinks::ShowPopupMenu(TWinControl* Control, HWND Window, TPoint Point, bool FromMouseHook) {
  // Nothing is offered while the manager is designing, or when the control or manager is missing
  // or no window can be found.
  if (Control == nullptr || FBarManager == nullptr || FBarManager->GetDesigning()) return false;
  if (Window == nullptr) Window = Control->HandleAllocated() ? Control->GetWindowHandle() : nullptr;
  if (Window == nullptr) return false;
  // The request's handling runs application code that may free the
  // manager, and these links with it.
  plat::TFreeWatch ManagerWatch(FBarManager);
  // Links are tried in order, and only those for Control. The first that handles the request ends
  // the scan.
  for (Integer i = 0; i < GetCount(); ++i) {
    TcbBarPopupMenuLink* Link = GetItem(i);
    if (Link->GetControl() != Control) continue;
    if (HandleLinkRequest(this, Link, Window, Point, FromMouseHook)) return true;
    // The request's handling may have changed the links.
    if (ManagerWatch.Freed() || i >= GetCount()) break;
  }
  return false;
}

namespace internal {

void FreePendingPopup() {
  // Drops any waiting request and the hidden window. A later DeferPopup creates the window again.
  delete Pending.Menu;
  Pending = TPendingPopup{};
  if (PendingWindow != nullptr) DeallocateHWnd(PendingWindow);
  PendingWindow = nullptr;
}

}  // namespace internal

}  // namespace toolbars
