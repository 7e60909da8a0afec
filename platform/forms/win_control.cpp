/*
 * Implements the control that owns a native window. The window is made lazily: GetHandle or
 * HandleNeeded builds parents first, and CreateWnd registers the class with InitWndProc. The first
 * message then binds the window to the control, records it in a process-wide handle table and
 * switches its procedure to the control's object instance, through which MainWndProc and Dispatch
 * handle every message. Windowed and windowless children are kept in two lists, with windowless
 * ones indexed first, beside a separate tab-order list. Focus moves through SetFocusedControl on
 * the top parent, which sends CM_EXIT and CM_ENTER along the parent chain, while handlers that may
 * free controls are guarded with Survives and TFreeWatch.
 */
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/forms/control_canvas.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/forms/forms_messages.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TWinControl, TControl, &NewComponent<TWinControl>)

namespace {

// Windows to the controls that own them; read from any thread.
struct THandleMap {
  // Held for every lookup, insert and erase on Controls.
  std::mutex Lock;
  std::unordered_map<HWND, TWinControl*> Controls;
};
// The map is never destroyed, so lookups made during static destruction still find a live map.
THandleMap& HandleMap() {
  static TNeverDestroyed<THandleMap> Map;
  return *Map;
}
void MapHandle(HWND Wnd, TWinControl* Control) {
  THandleMap& Map = HandleMap();
  std::lock_guard<std::mutex> Guard(Map.Lock);
  Map.Controls[Wnd] = Control;
}
// Erases only while the entry still names this control, so a handle already mapped to another
// control keeps that mapping.
void UnmapHandle(HWND Wnd, TWinControl* Control) {
  THandleMap& Map = HandleMap();
  std::lock_guard<std::mutex> Guard(Map.Lock);
  auto It = Map.Controls.find(Wnd);
  if (It != Map.Controls.end() && It->second == Control) Map.Controls.erase(It);
}

// The control whose window is being made; its first message binds them.
thread_local TWinControl* CreationControl = nullptr;

// The frame a window of these styles puts around its client area, and the
// window scroll bars inside it.
TRect FrameInsets(const TCreateParams& Params) {
  // AdjustWindowRectEx grows a zero rectangle by the frame, which leaves left and top negative;
  // negating them gives the inset widths. For example, a 2-pixel edge gives R of -2,-2,2,2 and
  // insets of 2,2,2,2.
  RECT R{0, 0, 0, 0};
  AdjustWindowRectEx(&R, Params.Style, FALSE, Params.ExStyle);
  TRect Insets{-R.Left, -R.Top, R.Right, R.Bottom};
  if (Params.Style & WS_VSCROLL) Insets.Right += GetSystemMetrics(SM_CXVSCROLL);
  if (Params.Style & WS_HSCROLL) Insets.Bottom += GetSystemMetrics(SM_CYHSCROLL);
  return Insets;
}

}  // namespace

// Returns null for a null handle or for a window not mapped to a control.
TWinControl* FindControl(HWND Handle) {
  if (Handle == nullptr) return nullptr;
  THandleMap& Map = HandleMap();
  std::lock_guard<std::mutex> Guard(Map.Lock);
  auto It = Map.Controls.find(Handle);
  return It == Map.Controls.end() ? nullptr : It->second;
}

// Walks up the parent chain, so a window inside a control's window resolves to the nearest
// control.
TWinControl* FindControlOrParent(HWND Handle) {
  for (HWND Wnd = Handle; Wnd != nullptr; Wnd = GetParent(Wnd))
    if (TWinControl* Control = FindControl(Wnd)) return Control;
  return nullptr;
}

// Starts from Window's parent, so a window is never its own ancestor.
bool IsAncestorWindow(HWND Window, HWND Ancestor) {
  if (Window == nullptr || Ancestor == nullptr) return false;
  for (HWND Wnd = GetParent(Window); Wnd != nullptr; Wnd = GetParent(Wnd))
    if (Wnd == Ancestor) return true;
  return false;
}

// Point is in Window's client coordinates. Each step converts it into the child's client
// coordinates and goes one level down. The loop ends when no visible child lies under the point,
// or when ChildWindowFromPointEx answers with the window itself.
HWND ChildWindowAtPoint(HWND Window, TPoint Point) {
  HWND Result = Window;
  POINT P = Point;
  while (Result != nullptr) {
    HWND Child = ChildWindowFromPointEx(Result, P, CWP_SKIPINVISIBLE);
    if (Child == nullptr || Child == Result) break;
    MapWindowPoints(Result, Child, &P, 1);
    Result = Child;
  }
  return Result;
}

HWND WindowAtScreenPoint(TPoint Point) {
  // The window system skips disabled children; going down from its answer
  // finds them.
  HWND Wnd = WindowFromPoint(Point);
  if (Wnd == nullptr) return nullptr;
  POINT P = Point;
  // Converts the point into Wnd's client coordinates, as ChildWindowAtPoint expects.
  ScreenToClient(Wnd, &P);
  return ChildWindowAtPoint(Wnd, P);
}

// Every class that CreateWnd registers starts here. The first message sent during CreateWindowEx
// finds the control in CreationControl, records and maps the handle, points the window at the
// control's object instance and forwards that first message to it. A window of the class made with
// no control pending gets DefWindowProc. Clearing CreationControl first keeps a window created
// during the forwarded message from binding to this control.
LRESULT TWinControl::InitWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TWinControl* Control = CreationControl;
  if (Control == nullptr) return DefWindowProc(Wnd, Msg, WParam, LParam);
  CreationControl = nullptr;
  Control->FHandle = Wnd;
  MapHandle(Wnd, Control);
  SetWindowLongPtr(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Control->FObjectInstance));
  return CallWindowProc(Control->FObjectInstance, Wnd, Msg, WParam, LParam);
}

// The object instance turns window-procedure calls into MainWndProc calls on this control; the
// brush starts with the control's colour, and CM_COLORCHANGED keeps the two in step.
TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  FObjectInstance = MakeObjectInstance([this](TMessage& Message) { MainWndProc(Message); });
  FBrush = new TBrush();
  FBrush->SetColor(FColor);
}

// The control leaves its parent before its handle goes, and DestroyHandle takes the children's
// windows with its own before the children are deleted. Any handle still recorded is unmapped
// before the object instance is freed, so FindControl cannot return this control afterwards.
TWinControl::~TWinControl() {
  Destroying();
  SiteDestroying();
  DockDestroying();
  if (FParent != nullptr) FParent->RemoveControl(this);
  DestroyHandle();
  // Taking the last child each time means that removing it never shifts the index of the next one.
  while (GetControlCount() > 0) {
    TControl* Child = GetControl(GetControlCount() - 1);
    RemoveControl(Child);
    delete Child;
  }
  HWND Left = FHandle.exchange(nullptr);
  if (Left != nullptr) UnmapHandle(Left, this);
  FreeObjectInstance(FObjectInstance);
  delete FBrush;
}

// --- The window --------------------------------------------------------------

HWND TWinControl::GetHandle() {
  // Makes the window, and any missing parent windows, on first use; CreateWnd may throw.
  HandleNeeded();
  return FHandle.load();
}

// Parents come first, since a child window needs its parent's handle.
void TWinControl::HandleNeeded() {
  if (FHandle.load() != nullptr) return;
  if (FParent != nullptr) FParent->HandleNeeded();
  CreateHandle();
}

// Starts from defaults and derives the styles from the control's state; subclasses call this and
// then add to it. The class's default procedure is DefWindowProc, which CreateWnd records in
// FDefWndProc for DefWndProc to call.
void TWinControl::CreateParams(TCreateParams& Params) {
  Params = TCreateParams{};
  Params.Caption = FText;
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  // A control that holds children clips them when it paints and lets dialog navigation go into
  // them.
  if (FControlStyle.Contains(csAcceptsControls)) {
    Params.Style |= WS_CLIPCHILDREN;
    Params.ExStyle |= WS_EX_CONTROLPARENT;
  }
  if (FControlStyle.Contains(csFramed)) {
    // The frame follows Ctl3D: a sunken client edge or a flat line.
    if (FCtl3D && NewStyleControls)
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
  if (!FEnabled) Params.Style |= WS_DISABLED;
  if (FTabStop) Params.Style |= WS_TABSTOP;
  Params.X = FLeft;
  Params.Y = FTop;
  Params.Width = FWidth;
  Params.Height = FHeight;
  if (FParent != nullptr) {
    // CreateWnd makes the parent's window before calling this, so the parent handle exists here.
    Params.WndParent = FParent->GetWindowHandle();
  } else if (FParentWindow != nullptr) {
    Params.WndParent = FParentWindow;
  } else {
    // Without a parent the control is a window of its own on the screen.
    Params.Style = (Params.Style & ~WS_CHILD) | WS_POPUP;
  }
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  Params.WindowClass.lpfnWndProc = &DefWindowProc;
  Params.WindowClass.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW));
  // The class is registered under the control's class name, so all controls of one class share one
  // registration.
  Params.WinClassName = ClassName();
}

// Copies a registered system class so the control's window behaves like it; the copied procedure
// becomes FDefWndProc in CreateWnd. The name is cleared so CreateWnd's own class name is used, and
// CS_GLOBALCLASS is dropped. An unknown or null name leaves Params as they were.
void TWinControl::CreateSubClass(TCreateParams& Params, const char* ControlClassName) {
  WNDCLASS Info;
  if (ControlClassName == nullptr || !GetClassInfo(nullptr, ControlClassName, &Info)) return;
  Params.WindowClass = Info;
  Params.WindowClass.lpszClassName = nullptr;
  Params.WindowClass.style &= ~UINT(CS_GLOBALCLASS);
}

// A new child window is placed just below the nearest later sibling in FWinControls that has a
// window, or at the top when there is none. This keeps the z-order the same as the list, with the
// last entry on top.
void TWinControl::CreateHandle() {
  if (FHandle.load() != nullptr) return;
  CreateWnd();
  if (FParent != nullptr)
    SetWindowPos(FHandle, FParent->PrecedingWindow(this), 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Hidden children get their windows too, so a call that needs one finds
  // it and their state lives in the window from the start.
  for (size_t i = 0; i < FWinControls.size(); ++i) FWinControls[i]->CreateHandle();
  // Reads back the bounds the window system gave, then aligns the children.
  UpdateBounds();
  Realign();
}

// Throws EInvalidOperation when a child style has no parent window, and EOutOfResources when the
// class cannot be registered or no window results. A class of the same name with another procedure
// is unregistered and registered again, so every window of the class starts in InitWndProc.
void TWinControl::CreateWnd() {
  if (FParent != nullptr) FParent->HandleNeeded();
  TCreateParams Params;
  CreateParams(Params);
  if ((Params.Style & WS_CHILD) && Params.WndParent == nullptr)
    throw EInvalidOperation(Format(sParentRequired, {GetName()}));
  FDefWndProc = Params.WindowClass.lpfnWndProc;
  WNDCLASS Existing;
  const bool Registered = GetClassInfo(nullptr, Params.WinClassName.c_str(), &Existing) != FALSE;
  if (!Registered || Existing.lpfnWndProc != &InitWndProc) {
    if (Registered) UnregisterClass(Params.WinClassName.c_str(), nullptr);
    WNDCLASS Class = Params.WindowClass;
    Class.lpfnWndProc = &InitWndProc;
    Class.lpszClassName = Params.WinClassName.c_str();
    if (RegisterClass(&Class) == 0) throw EOutOfResources(sWindowClass);
  }
  // CreationControl is set only around CreateWindowHandle and is cleared even when it throws, so a
  // later, unrelated window of the class does not bind to this control.
  CreationControl = this;
  try {
    CreateWindowHandle(Params);
  } catch (...) {
    CreationControl = nullptr;
    throw;
  }
  CreationControl = nullptr;
  // InitWndProc sets FHandle on the first message, so a null handle here means no window was made.
  if (FHandle.load() == nullptr) throw EOutOfResources(sWindowCreate);
  // A top-level control's visibility is applied here, since CreateWindowHandle adds WS_VISIBLE
  // only for children.
  if (FParent == nullptr && FParentWindow == nullptr) UpdateControlState();
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  DWORD Style = Params.Style;
  // A child shows with its parent; a top-level window when it is shown.
  if ((Style & WS_CHILD) && FVisible) Style |= WS_VISIBLE;
  // Every child window gets an id of its own, so notifications that name
  // their sender by id find their way back to it.
  static std::atomic<int> NextId{0};
  HMENU Id = nullptr;
  if (Style & WS_CHILD) {
    // Ids count up from 1; once the counter wraps to zero or below, it starts again at 1.
    int Value = ++NextId;
    if (Value <= 0) Value = NextId = 1;
    Id = reinterpret_cast<HMENU>(static_cast<intptr_t>(Value));
  }
  CreateWindowEx(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(), Style,
                 Params.X, Params.Y, Params.Width, Params.Height, Params.WndParent, Id, nullptr,
                 Params.Param);
}

// Children's windows go first, each saving its text, before this window is destroyed.
void TWinControl::DestroyHandle() {
  if (FHandle.load() == nullptr) return;
  for (TWinControl* Child : FWinControls) Child->DestroyHandle();
  DestroyWnd();
}

void TWinControl::DestroyWnd() {
  // The text lives in the window while there is one.
  FText = GetWindowText(FHandle.load());
  DestroyWindowHandle();
}

// csDestroyingHandle is set while DestroyWindow runs, so handlers of the messages it sends can
// tell. The handle is unmapped here only if WM_NCDESTROY has not already cleared FHandle.
void TWinControl::DestroyWindowHandle() {
  FControlState.Include(csDestroyingHandle);
  HWND Wnd = FHandle.load();
  FreeDeviceContexts(Wnd);
  DestroyWindow(Wnd);
  FControlState.Exclude(csDestroyingHandle);
  if (FHandle.exchange(nullptr) != nullptr) UnmapHandle(Wnd, this);
}

// Goes through CM_RECREATEWND so Dispatch can keep focus and visibility across the rebuild; does
// nothing without a window.
void TWinControl::RecreateWnd() {
  if (FHandle.load() != nullptr) Perform(CM_RECREATEWND, 0, 0);
}

// Binds a window made elsewhere: its current procedure becomes FDefWndProc and is replaced by the
// object instance. The old window gets its procedure back only if the object instance is still
// installed, so a procedure set on it later stays in place.
void TWinControl::SetWindowHandle(HWND Value) {
  HWND Old = FHandle.load();
  if (Old == Value) return;
  if (Old != nullptr) {
    if (GetWindowLongPtr(Old, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(FObjectInstance))
      SetWindowLongPtr(Old, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FDefWndProc));
    UnmapHandle(Old, this);
  }
  FHandle = Value;
  if (Value != nullptr) {
    FDefWndProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(Value, GWLP_WNDPROC));
    MapHandle(Value, this);
    SetWindowLongPtr(Value, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FObjectInstance));
  }
}

// Ignored when the control has a parent control. Moving an existing window from one foreign parent
// to another reparents it; any other change destroys the handle, and UpdateControlState makes a
// new one when the new state calls for it.
void TWinControl::SetParentWindow(HWND Value) {
  if (FParent != nullptr || FParentWindow == Value) return;
  HWND Wnd = FHandle.load();
  if (Wnd != nullptr && FParentWindow != nullptr && Value != nullptr) {
    FParentWindow = Value;
    ::plat::SetParent(Wnd, Value);
  } else {
    DestroyHandle();
    FParentWindow = Value;
  }
  UpdateControlState();
}

// Used as the insert-after window; returns HWND_TOP when Control is not a child here, or when no
// later sibling has a window.
HWND TWinControl::PrecedingWindow(TWinControl* Control) const {
  auto It = std::find(FWinControls.begin(), FWinControls.end(), Control);
  if (It == FWinControls.end()) return HWND_TOP;
  for (++It; It != FWinControls.end(); ++It)
    if ((*It)->HandleAllocated()) return (*It)->GetWindowHandle();
  return HWND_TOP;
}

// A child gets its window once its parent has one; after that it is only shown or hidden, without
// activation. A top-level window with a window is shown or hidden only when its style disagrees
// with FVisible.
void TWinControl::UpdateControlState() {
  if (GetComponentState().Contains(csDestroying)) return;
  HWND Wnd = FHandle.load();
  if (FParent != nullptr || FParentWindow != nullptr) {
    if (FParent != nullptr && !FParent->HandleAllocated()) return;
    if (Wnd == nullptr) {
      CreateHandle();
      return;
    }
    ShowWindow(Wnd, FVisible ? SW_SHOWNA : SW_HIDE);
    return;
  }
  // A top-level window is made when it is first shown or asked for.
  if (Wnd == nullptr) {
    if (!FVisible || GetComponentState().Contains(csLoading)) return;
    CreateHandle();
    return;
  }
  const bool Shown = (GetWindowLong(Wnd, GWL_STYLE) & WS_VISIBLE) != 0;
  if (Shown != FVisible) ShowWindow(Wnd, FVisible ? SW_SHOW : SW_HIDE);
}

// Reads the window rectangle, maps it into the parent's client coordinates for a child, and
// updates the fields and anchor rules only when something changed. For example, a child at screen
// 110,220 in a parent whose client origin is 100,200 gets FLeft 10 and FTop 20.
void TWinControl::UpdateBounds() {
  HWND Wnd = FHandle.load();
  if (Wnd == nullptr) return;
  RECT R;
  GetWindowRect(Wnd, &R);
  if (GetWindowLong(Wnd, GWL_STYLE) & WS_CHILD)
    MapWindowPoints(nullptr, ::plat::GetParent(Wnd), reinterpret_cast<POINT*>(&R), 2);
  if (R.Left == FLeft && R.Top == FTop && R.Width() == FWidth && R.Height() == FHeight) return;
  FLeft = R.Left;
  FTop = R.Top;
  FWidth = R.Width();
  FHeight = R.Height();
  UpdateAnchorRules();
}

std::string TWinControl::RealGetText() {
  HWND Wnd = FHandle.load();
  // FText is returned only while no window exists.
  return Wnd != nullptr ? GetWindowText(Wnd) : FText;
}

// --- Messages ---------------------------------------------------------------------

void TWinControl::MainWndProc(TMessage& Message) {
  // Every message from the window enters here; an exception from any handler goes to
  // HandleControlException instead of unwinding into the window system's call.
  try {
    FWindowProc(Message);
  } catch (...) {
    HandleControlException(this);
  }
}

// Passes the message to the procedure recorded in FDefWndProc, which is a subclassed system
// control's or DefWindowProc; does nothing without a window.
void TWinControl::DefWndProc(TMessage& Message) {
  HWND Wnd = FHandle.load();
  if (Wnd == nullptr) return;
  WNDPROC Proc = FDefWndProc != nullptr ? FDefWndProc : &DefWindowProc;
  Message.Result = CallWindowProc(Proc, Wnd, Message.Msg, Message.WParam, Message.LParam);
}

void TWinControl::DefaultHandler(TMessage& Message) {
  if (FHandle.load() != nullptr)
    DefWndProc(Message);
  else
    TControl::DefaultHandler(Message);
}

// Input messages go to DispatchInput first. The cases below return without reaching
// TControl::Dispatch, and any other message goes to it.
void TWinControl::Dispatch(TMessage& Message) {
  if (DispatchInput(Message)) return;
  switch (Message.Msg) {
    case CM_DOCKCLIENT:
    case CM_UNDOCKCLIENT:
    case CM_DOCKNOTIFICATION:
      DockMessage(Message);
      return;
    case WM_PAINT:
      // A window without windowless children, painted by its class, paints
      // as its class does.
      if (!FControlState.Contains(csCustomPaint) && GetControlCount() == 0)
        DefaultHandler(Message);
      else
        PaintHandler(Message);
      return;
    case WM_SIZE:
      // The children's OnResize, as they align, may free this control.
      DefaultHandler(Message);
      UpdateBounds();
      if (!Survives(this, [this] { Realign(); })) return;
      if (!GetComponentState().Contains(csLoading)) Resize();
      return;
    case WM_MOVE:
    case WM_WINDOWPOSCHANGED:
      // The window's own handling sends WM_SIZE, whose OnResize may free
      // the control.
      if (Survives(this, [&] { DefaultHandler(Message); })) UpdateBounds();
      return;
    // Constraints are applied after the default handling has set the track sizes, and only limits
    // above zero override them.
    case WM_GETMINMAXINFO: {
      DefaultHandler(Message);
      auto* Info = reinterpret_cast<MINMAXINFO*>(Message.LParam);
      if (Info == nullptr) return;
      if (FConstraints->GetMinWidth() > 0) Info->ptMinTrackSize.X = FConstraints->GetMinWidth();
      if (FConstraints->GetMinHeight() > 0) Info->ptMinTrackSize.Y = FConstraints->GetMinHeight();
      if (FConstraints->GetMaxWidth() > 0) Info->ptMaxTrackSize.X = FConstraints->GetMaxWidth();
      if (FConstraints->GetMaxHeight() > 0) Info->ptMaxTrackSize.Y = FConstraints->GetMaxHeight();
      return;
    }
    case WM_ERASEBKGND: {
      // A double-buffered control erases into its buffer (the buffer's DC
      // comes in both parameters), never on the window itself.
      if (FDoubleBuffered && Message.LParam != static_cast<LPARAM>(Message.WParam)) {
        Message.Result = 1;
        return;
      }
      RECT R;
      ::plat::GetClientRect(FHandle.load(), &R);
      // Otherwise the client area is filled with the control's brush, and the result reports the
      // background as erased.
      FillRect(reinterpret_cast<HDC>(Message.WParam), &R, FBrush->GetHandle());
      Message.Result = 1;
      return;
    }
    case WM_SETFOCUS: {
      DefaultHandler(Message);
      // Records this as the focused control of its top parent, which sends CM_EXIT and CM_ENTER
      // along the way.
      TopParent()->SetFocusedControl(this);
      return;
    }
    case CM_CURSORCHANGED: {
      // A new cursor shows at once while the pointer is over the window.
      HWND Wnd = FHandle.load();
      POINT P;
      if (Wnd != nullptr && GetCursorPos(&P) && WindowFromPoint(P) == Wnd)
        Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Wnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      return;
    }
    case WM_SETCURSOR: {
      // The screen's cursor, while set, stands for every control's.
      if (Screen != nullptr && Screen->GetCursor() != crDefault) {
        ::plat::SetCursor(Screen->GetCursors(Screen->GetCursor()));
        Message.Result = 1;
        return;
      }
      // Applies only to this window's client area. The cursor is that of the windowless child
      // under the pointer, or else this control's; when both are crDefault, the default handling
      // decides. Screen's cursor table is used when a Screen exists.
      if (reinterpret_cast<HWND>(Message.WParam) == FHandle.load() &&
          LOWORD(uint32_t(Message.LParam)) == HTCLIENT) {
        POINT P;
        GetCursorPos(&P);
        ::plat::ScreenToClient(FHandle.load(), &P);
        TControl* Child = ControlAtPos(P, false);
        TCursor Cursor = Child != nullptr ? Child->GetCursor() : TCursor(crDefault);
        if (Cursor == crDefault) Cursor = FCursor;
        if (HCURSOR C = Cursor == crDefault ? nullptr
                        : Screen != nullptr ? Screen->GetCursors(Cursor)
                                            : StandardCursor(Cursor)) {
          ::plat::SetCursor(C);
          Message.Result = 1;
          return;
        }
      }
      DefaultHandler(Message);
      return;
    }
    case WM_NCDESTROY: {
      DefaultHandler(Message);
      // Clearing FHandle here makes DestroyWindowHandle skip its own unmapping.
      HWND Wnd = FHandle.exchange(nullptr);
      if (Wnd != nullptr) UnmapHandle(Wnd, this);
      return;
    }
    case WM_SYSCOLORCHANGE:
      DefaultHandler(Message);
      Perform(CM_SYSCOLORCHANGE, 0, 0);
      return;
    case WM_ACTIVATE: {
      DefaultHandler(Message);
      // On a palette display the window made active realises its palette
      // first, and the others follow in the background.
      HWND Wnd = FHandle.load();
      if (LOWORD(uint32_t(Message.WParam)) == WA_INACTIVE || FParent != nullptr || Wnd == nullptr)
        return;
      HDC Screen = GetDC(nullptr);
      const bool Paletted = (GetDeviceCaps(Screen, RASTERCAPS) & RC_PALETTE) != 0;
      ReleaseDC(nullptr, Screen);
      // Only a window that realised a palette tells the other windows.
      if (Paletted && Perform(WM_QUERYNEWPALETTE, 0, 0) != 0)
        PostMessage(HWND_BROADCAST, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(Wnd), 0);
      return;
    }
    case WM_QUERYNEWPALETTE:
      Message.Result = PaletteChanged(true) ? 1 : 0;
      return;
    case WM_PALETTECHANGED:
      // The window that caused the change ignores it; the others realise their palettes in the
      // background.
      if (reinterpret_cast<HWND>(Message.WParam) != FHandle.load()) PaletteChanged(false);
      return;
    case CM_SYSCOLORCHANGE:
      Invalidate();
      NotifyControls(CM_SYSCOLORCHANGE);
      return;
    case CM_COLORCHANGED:
      FBrush->SetColor(FColor);
      NotifyControls(CM_PARENTCOLORCHANGED);
      Invalidate();
      return;
    case CM_FONTCHANGED:
      // The window gets the new font directly, and then the children are told.
      if (HandleAllocated()) Perform(WM_SETFONT, reinterpret_cast<WPARAM>(FFont->GetHandle()), 0);
      NotifyControls(CM_PARENTFONTCHANGED);
      Invalidate();
      return;
    case CM_SHOWHINTCHANGED:
      NotifyControls(CM_PARENTSHOWHINTCHANGED);
      return;
    case CM_CTL3DCHANGED:
      if (FControlStyle.Contains(csFramed)) RecreateWnd();
      NotifyControls(CM_PARENTCTL3DCHANGED);
      return;
    case CM_PARENTCTL3DCHANGED:
      if (FParentCtl3D && FParent != nullptr) {
        SetCtl3D(FParent->GetCtl3D());
        // SetCtl3D clears FParentCtl3D, so it is set again here to keep following the parent.
        FParentCtl3D = true;
      }
      return;
    case CM_ENABLEDCHANGED:
      // A disabled control gives up its place in the top parent's focus record before its window
      // is disabled.
      if (!FEnabled && FParent != nullptr) TopParent()->DefocusChild(this, false);
      if (HWND Wnd = FHandle.load()) EnableWindow(Wnd, FEnabled ? TRUE : FALSE);
      return;
    case CM_VISIBLECHANGED:
      if (!FVisible && FParent != nullptr) TopParent()->DefocusChild(this, false);
      UpdateControlState();
      return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CM_FOCUSCHANGED:
      // Passes the message to the children in order until one sets a nonzero Result.
      Broadcast(Message);
      return;
    case CM_RECREATEWND: {
      // Rebuilding means destroying and creating the window, so focus inside it and a top-level
      // window's visibility are noted first and put back on the new windows.
      TWinControl* FocusedOne = FindControl(GetFocus());
      const bool KeepFocus =
          FocusedOne != nullptr && (FocusedOne == this || ContainsControl(FocusedOne));
      HWND Old = FHandle.load();
      const bool WasShown = Old != nullptr && (GetWindowLong(Old, GWL_STYLE) & WS_VISIBLE) != 0;
      DestroyHandle();
      CreateHandle();
      HWND Wnd = FHandle.load();
      if (Wnd != nullptr && FParent == nullptr && FParentWindow == nullptr && WasShown)
        ShowWindow(Wnd, SW_SHOWNA);
      if (KeepFocus && FocusedOne->HandleAllocated()) ::plat::SetFocus(FocusedOne->GetWindowHandle());
      return;
    }
    default:
      TControl::Dispatch(Message);
  }
}

// --- Children --------------------------------------------------------------------------

TControl* TWinControl::GetControl(Integer Index) const {
  // Indices run over windowless children first, then windowed ones; with 2 windowless and 3
  // windowed children, index 3 is FWinControls[1]. An index out of range calls ListIndexError.
  if (Index < 0 || Index >= GetControlCount())
    ListIndexError(Index);
  const auto Windowless = static_cast<Integer>(FControls.size());
  if (Index < Windowless) return FControls[size_t(Index)];
  return FWinControls[size_t(Index - Windowless)];
}

void TWinControl::InsertControl(TControl* AControl) {
  // CM_CONTROLLISTCHANGE goes out before the child joins, and CM_CONTROLCHANGE after. A windowed
  // child goes last in both FWinControls and the tab list. While the child is being read,
  // inheriting colour, font, hints and Ctl3D, making its window and aligning it are all skipped.
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
  auto* Win = dynamic_cast<TWinControl*>(AControl);
  if (Win != nullptr) {
    FWinControls.push_back(Win);
    FTabList.push_back(Win);
  } else {
    FControls.push_back(AControl);
  }
  AControl->FParent = this;
  if (!AControl->GetComponentState().Contains(csReading)) {
    AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
    AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    if (Win != nullptr) {
      Win->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
      Win->UpdateControlState();
    } else if (HandleAllocated()) {
      AControl->Invalidate();
    }
    AControl->UpdateAnchorRules();
    AlignControl(AControl);
  }
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
}

void TWinControl::RemoveControl(TControl* AControl) {
  // This is the reverse of InsertControl: CM_CONTROLCHANGE comes first and CM_CONTROLLISTCHANGE
  // last. A windowed child loses its window and its tab place; a windowless one repaints the area
  // it covered. A control in neither list returns after the notification, focus and capture steps.
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  // The focus record of the top-level control must not outlive the child.
  if (auto* Leaving = dynamic_cast<TWinControl*>(AControl))
    if (Leaving->FParent == this) TopParent()->DefocusChild(Leaving, true);
  if (GetCaptureControl() == AControl) SetCaptureControl(nullptr);
  auto Win = std::find(FWinControls.begin(), FWinControls.end(), AControl);
  if (Win != FWinControls.end()) {
    TWinControl* Child = *Win;
    Child->DestroyHandle();
    FWinControls.erase(std::find(FWinControls.begin(), FWinControls.end(), Child));
    FTabList.erase(std::find(FTabList.begin(), FTabList.end(), Child));
  } else {
    auto It = std::find(FControls.begin(), FControls.end(), AControl);
    if (It == FControls.end()) return;
    AControl->InvalidateControl(AControl->FVisible, false);
    FControls.erase(It);
  }
  AControl->FParent = nullptr;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  Realign();
}

// True also for the control itself.
bool TWinControl::ContainsControl(TControl* Control) const {
  while (Control != nullptr && Control != this) Control = Control->FParent;
  return Control != nullptr;
}

// Pos is in client coordinates. Windowed children are searched before windowless ones, each list
// from last to first, so the topmost wins. A match must be visible, enabled unless AllowDisabled,
// contain Pos in its bounds, and give a nonzero CM_HITTEST answer for the point relative to its
// own origin.
TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled,
                                    bool AllowWinControls) {
  auto Hit = [&](TControl* C) {
    const TRect R = C->GetBoundsRect();
    return C->FVisible && (C->GetEnabled() || AllowDisabled) && Pos.X >= R.Left &&
           Pos.X < R.Right && Pos.Y >= R.Top && Pos.Y < R.Bottom &&
           C->Perform(CM_HITTEST, 0, MAKELPARAM(Pos.X - R.Left, Pos.Y - R.Top)) != 0;
  };
  if (AllowWinControls)
    for (auto It = FWinControls.rbegin(); It != FWinControls.rend(); ++It)
      if (Hit(*It)) return *It;
  for (auto It = FControls.rbegin(); It != FControls.rend(); ++It)
    if (Hit(*It)) return *It;
  return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
  // A child's handler (an accelerator's click, the focus it takes) may
  // free this control.
  TFreeWatch Watch(this);
  // GetControlCount is read again on each pass, since a handler may change the list.
  for (Integer i = 0; i < GetControlCount(); ++i) {
    TControl* Child = GetControl(i);
    Child->FWindowProc(Message);
    if (Message.Result != 0 || Watch.Freed()) return;
  }
}

void TWinControl::NotifyControls(UINT Msg) {
  TMessage Message{Msg, 0, 0, 0};
  Broadcast(Message);
}

// Reports only children owned by Root, in GetControl order.
void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (Integer i = 0; i < GetControlCount(); ++i) {
    TControl* Child = GetControl(i);
    if (Child->GetOwner() == Root) Proc(Child);
  }
}

void TWinControl::Loaded() {
  inherited::Loaded();
  // SetTabOrder only stores FTabOrder while loading, so the stored orders are applied here.
  FixupTabList();
  Realign();
}

// --- Bounds and painting -------------------------------------------------------------------

void TWinControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // With a window, the new bounds go to SetWindowPos and the fields follow from the window's
  // reply. Without one, or while the window is minimised, the fields are set directly, and a size
  // change aligns and resizes here. In both cases the anchor rules are updated and alignment is
  // requested.
  if (!CheckNewSize(AWidth, AHeight)) return;
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  HWND Wnd = FHandle.load();
  // OnResize, the control's own or its children's as they align, may free
  // the control.
  if (Wnd != nullptr && !IsIconic(Wnd)) {
    // The window reports its new bounds back (WM_WINDOWPOSCHANGED, WM_SIZE).
    if (!Survives(this, [&] {
          SetWindowPos(Wnd, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        }))
      return;
  } else {
    const bool Resized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    if (Resized) {
      if (!Survives(this, [this] { Realign(); })) return;
      if (!GetComponentState().Contains(csLoading) && !Survives(this, [this] { Resize(); })) return;
    }
  }
  UpdateAnchorRules();
  RequestAlign();
}

// Without a window, the client size is estimated from the bounds less the frame and scroll-bar
// insets of the styles CreateParams would give, never below zero; 100 wide with 2-pixel client
// edges gives 96.
TRect TWinControl::GetClientRect() {
  if (HWND Wnd = FHandle.load()) {
    RECT R;
    ::plat::GetClientRect(Wnd, &R);
    return R;
  }
  TCreateParams Params;
  CreateParams(Params);
  const TRect Insets = FrameInsets(Params);
  return Rect(0, 0, std::max(0, FWidth - Insets.Left - Insets.Right),
              std::max(0, FHeight - Insets.Top - Insets.Bottom));
}

// Without a window, the origin is the parent's client origin (or that of the foreign parent
// window) plus this control's position and its frame insets.
TPoint TWinControl::GetClientOrigin() {
  if (HWND Wnd = FHandle.load()) {
    POINT P{0, 0};
    ::plat::ClientToScreen(Wnd, &P);
    return P;
  }
  TPoint P;
  if (FParent != nullptr) {
    P = FParent->GetClientOrigin();
  } else if (FParentWindow != nullptr) {
    ::plat::ClientToScreen(FParentWindow, &P);
  }
  TCreateParams Params;
  CreateParams(Params);
  const TRect Insets = FrameInsets(Params);
  return TPoint{P.X + FLeft + Insets.Left, P.Y + FTop + Insets.Top};
}

bool TWinControl::GetShowing() const {
  HWND Wnd = FHandle.load();
  return Wnd != nullptr && IsWindowVisible(Wnd);
}

void TWinControl::Invalidate() {
  // Opaque controls are invalidated without erasing the background.
  if (HWND Wnd = FHandle.load())
    InvalidateRect(Wnd, nullptr, FControlStyle.Contains(csOpaque) ? FALSE : TRUE);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::Update() {
  if (HWND Wnd = FHandle.load()) UpdateWindow(Wnd);
}

// Moves the control to the end (top) or start (bottom) of its parent's FWinControls, which
// CreateHandle and ControlAtPos treat as the z-order, and restacks the window if there is one.
void TWinControl::SetZOrder(bool TopMost) {
  if (FParent != nullptr) {
    auto& List = FParent->FWinControls;
    List.erase(std::find(List.begin(), List.end(), this));
    if (TopMost)
      List.push_back(this);
    else
      List.insert(List.begin(), this);
  }
  if (HWND Wnd = FHandle.load())
    SetWindowPos(Wnd, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Alignment is held off while the children and then this control scale, and is released even on an
// exception. M equal to D, or D zero, does nothing.
void TWinControl::ChangeScale(Integer M, Integer D) {
  if (M == D || D == 0) return;
  DisableAlign();
  try {
    for (Integer i = 0; i < GetControlCount(); ++i) GetControl(i)->ChangeScale(M, D);
    TControl::ChangeScale(M, D);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

// Children are asked from last to first. Only the first one that realises a palette does so in the
// foreground; the rest, and this control, do so in the background. The result tells whether any of
// them did.
bool TWinControl::PaletteChanged(bool Foreground) {
  bool Result = false;
  for (Integer i = GetControlCount() - 1; i >= 0; --i) {
    if (GetControl(i)->PaletteChanged(Foreground && !Result)) Result = true;
  }
  if (TControl::PaletteChanged(Foreground && !Result)) Result = true;
  return Result;
}

// The new size is the extent of the visible children plus the frame, taken as the difference
// between bounds and client size. Children reaching 180,90 in a 200x100 control with a 196x96
// client give 184x94. Without children, the size is left as passed.
bool TWinControl::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  if (GetControlCount() == 0) return true;
  Integer Right = 0;
  Integer Bottom = 0;
  for (Integer i = 0; i < GetControlCount(); ++i) {
    TControl* C = GetControl(i);
    if (!C->FVisible) continue;
    Right = std::max(Right, C->FLeft + C->FWidth);
    Bottom = std::max(Bottom, C->FTop + C->FHeight);
  }
  const TRect Client = GetClientRect();
  NewWidth = Right + (FWidth - Client.Width());
  NewHeight = Bottom + (FHeight - Client.Height());
  return true;
}

// --- Looks ---------------------------------------------------------------------------------

void TWinControl::SetCtl3D(bool Value) {
  // Setting the value explicitly stops following the parent; framed controls then recreate their
  // window.
  if (FCtl3D == Value) return;
  FCtl3D = Value;
  FParentCtl3D = false;
  Perform(CM_CTL3DCHANGED, 0, 0);
}

// Turning this on takes the parent's value at once, unless the control is being read.
void TWinControl::SetParentCtl3D(bool Value) {
  if (FParentCtl3D == Value) return;
  FParentCtl3D = Value;
  if (Value && FParent != nullptr && !GetComponentState().Contains(csReading))
    Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

void TWinControl::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
}

// --- Focus and tab order ---------------------------------------------------------------------

TWinControl* TWinControl::TopParent() {
  TWinControl* Top = this;
  while (Top->FParent != nullptr) Top = Top->FParent;
  return Top;
}

// Returns the position in the parent's tab list, or -1 without a parent or when the control is not
// in the list.
Integer TWinControl::GetTabOrder() const {
  if (FParent == nullptr) return -1;
  const auto& List = FParent->FTabList;
  auto It = std::find(List.begin(), List.end(), this);
  return It == List.end() ? -1 : static_cast<Integer>(It - List.begin());
}

void TWinControl::SetTabOrder(Integer Value) {
  // While loading, or without a parent, the value is only stored, to be applied by FixupTabList.
  if (GetComponentState().Contains(csLoading) || FParent == nullptr) {
    FTabOrder = Value;
    return;
  }
  UpdateTabOrder(Value);
}

// The value is clamped to the list (9 in a list of 4 becomes 3), then the control is removed and
// reinserted there, which shifts the others.
void TWinControl::UpdateTabOrder(Integer Value) {
  if (FParent == nullptr) return;
  auto& List = FParent->FTabList;
  const Integer Current = GetTabOrder();
  if (Current < 0) return;
  const auto Count = static_cast<Integer>(List.size());
  if (Value < 0) Value = 0;
  if (Value >= Count) Value = Count - 1;
  if (Value == Current) return;
  List.erase(List.begin() + Current);
  List.insert(List.begin() + Value, this);
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

// Applies the stored tab orders in ascending order, so each move lands in its final place. A value
// outside the list is ignored; when two controls share a value, the later one in FWinControls
// takes the slot. FTabOrder is reset to -1 once applied.
void TWinControl::FixupTabList() {
  const size_t Count = FWinControls.size();
  std::vector<TWinControl*> Ordered(Count, nullptr);
  for (TWinControl* C : FWinControls)
    if (C->FTabOrder >= 0 && size_t(C->FTabOrder) < Count) Ordered[size_t(C->FTabOrder)] = C;
  for (size_t i = 0; i < Count; ++i) {
    if (Ordered[i] == nullptr) continue;
    Ordered[i]->FTabOrder = -1;
    Ordered[i]->UpdateTabOrder(static_cast<Integer>(i));
  }
}

void TWinControl::SetTabStop(bool Value) {
  if (FTabStop == Value) return;
  FTabStop = Value;
  // Changes the window style in place instead of recreating the window.
  if (HWND Wnd = FHandle.load()) {
    LONG Style = GetWindowLong(Wnd, GWL_STYLE);
    SetWindowLong(Wnd, GWL_STYLE, Value ? (Style | LONG(WS_TABSTOP)) : (Style & ~LONG(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

bool TWinControl::CanFocus() {
  // Every control up the parent chain must be visible and enabled.
  for (TWinControl* C = this; C != nullptr; C = C->FParent)
    if (!C->FVisible || !C->GetEnabled()) return false;
  return true;
}

bool TWinControl::Focused() {
  HWND Wnd = FHandle.load();
  return Wnd != nullptr && GetFocus() == Wnd;
}

void TWinControl::SetFocus() {
  // Throws EInvalidOperation when CanFocus fails; GetHandle makes the window if needed.
  if (!CanFocus()) throw EInvalidOperation(sCannotFocus);
  ::plat::SetFocus(GetHandle());
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  // Depth first: each child is followed by its own tab list.
  for (TWinControl* C : FTabList) {
    List.push_back(C);
    C->GetTabOrderList(List);
  }
}

// Searches the flattened tab list cyclically from CurControl, skipping CurControl itself. When
// CurControl is not in the list, the first step lands on the first entry going forward, or the
// last going back. A candidate must be focusable, have TabStop when CheckTabStop is set, and be a
// direct child when CheckParent is set; the result is null when none qualifies.
TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward,
                                          bool CheckTabStop, bool CheckParent) {
  std::vector<TWinControl*> List;
  GetTabOrderList(List);
  if (List.empty()) return nullptr;
  const auto Count = static_cast<Integer>(List.size());
  auto It = std::find(List.begin(), List.end(), CurControl);
  Integer Start = It == List.end() ? (GoForward ? Count - 1 : 0)
                                   : static_cast<Integer>(It - List.begin());
  Integer i = Start;
  do {
    if (GoForward) {
      if (++i == Count) i = 0;
    } else {
      if (i == 0) i = Count;
      --i;
    }
    TWinControl* C = List[size_t(i)];
    if (C != CurControl && C->CanFocus() && (!CheckTabStop || C->FTabStop) &&
        (!CheckParent || C->FParent == this))
      return C;
  } while (i != Start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  // Without the tab-stop check, only direct children are candidates.
  if (TWinControl* C = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop))
    C->SetFocus();
}

void TWinControl::SelectFirst() {
  // Prefers the first tab stop, or else the first focusable control of any kind.
  TWinControl* C = FindNextControl(nullptr, true, true, false);
  if (C == nullptr) C = FindNextControl(nullptr, true, false, false);
  if (C != nullptr) C->SetFocus();
}

void TWinControl::ShowControl(TControl* AControl) {
  // Passes the request up the parent chain.
  if (FParent != nullptr) FParent->ShowControl(this);
}

void TWinControl::DefocusChild(TWinControl* Control, bool Removing) {
  // When the focused control is Control or lies inside it, the record moves to Control's parent.
  if (FFocusedControl != nullptr && Control->ContainsControl(FFocusedControl))
    FFocusedControl = Control->FParent;
}

bool TWinControl::SetFocusedControl(TWinControl* Control) {
  if (FFocusedControl == nullptr) FFocusedControl = this;
  // Returns false when Control is null, or is neither this nor inside it. FFocusCount marks this
  // call, so a focus change started by a handler stops this one. Moving from A.B to A.C: B gets
  // CM_EXIT, FFocusedControl becomes A, then C gets CM_ENTER, and CM_FOCUSCHANGED is broadcast at
  // the end.
  if (Control == nullptr || !(Control == this || ContainsControl(Control))) return false;
  const Integer Count = ++FFocusCount;
  if (FFocusedControl != Control) {
    // OnExit and OnEnter may free this control, or the one focused.
    TFreeWatch Watch(this);
    TFreeWatch Focusing(Control);
    // Leave up to the first control that also holds the new one...
    while (FFocusedControl != nullptr && !FFocusedControl->ContainsControl(Control)) {
      TWinControl* Leaving = FFocusedControl;
      FFocusedControl = Leaving->FParent;
      Leaving->Perform(CM_EXIT, 0, 0);
      if (Watch.Freed() || Focusing.Freed() || Count != FFocusCount) return false;
    }
    // ...and enter down to it.
    while (FFocusedControl != Control) {
      TWinControl* Entering = Control;
      while (Entering->FParent != FFocusedControl) Entering = Entering->FParent;
      FFocusedControl = Entering;
      Entering->Perform(CM_ENTER, 0, 0);
      if (Watch.Freed() || Focusing.Freed() || Count != FFocusCount) return false;
    }
  }
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
  return true;
}

}  // namespace plat
