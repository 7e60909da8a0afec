/*
 * Runs the application's message loop and its mouse hints. ProcessMessage takes one message off
 * the queue, passes mouse and key messages to the hint logic, dispatches the message unless
 * IsKeyMsg claims it, then frees the device contexts the handlers used. When the queue is empty,
 * Idle runs OnIdle, brings every visible form's action clients up to date and then waits. A hidden
 * application window, made on demand by GetHandle and routed to AppWndProc, receives the two hint
 * timers and WM_ENTERIDLE. A move onto a new control arms the show timer, its expiry opens a
 * THintWindow below the cursor and arms the hide timer, and CancelHint stops both timers and hides
 * the window.
 */
#include <algorithm>
#include <deque>
#include <typeinfo>
#include <vector>

#include "platform/controls/msgbox.h"
#include "platform/forms/control_canvas.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/free_watch.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TApplication, TComponent, nullptr)
PLAT_IMPLEMENT_CLASS(THintWindow, TCustomControl, &NewComponent<THintWindow>)

namespace {

// Timer identifiers on the application window; AppWndProc tells the two WM_TIMER messages apart
// only by these values, so they must differ.
constexpr UINT_PTR kHintShowTimer = 1;
constexpr UINT_PTR kHintHideTimer = 2;
// Window class of the hidden application window, registered once by GetHandle on first need.
constexpr const char* kApplicationClass = "TApplication";

// The hint of a control, or of the first parent that has one.
std::string HintOf(TControl* Control) {
  // Walks up the parent chain. For example, a button with no hint on a panel whose hint is set
  // yields the panel's hint; with no hint anywhere on the chain the result is empty.
  for (; Control != nullptr; Control = Control->GetParent())
    if (!Control->GetHint().empty()) return Control->GetHint();
  return std::string();
}

// The control under the mouse of a message: the window's control, or its
// windowless child there.
TControl* MouseTarget(const MSG& Msg) {
  // A message for a window with no control gives nullptr, which HintMouseMessage treats as the
  // mouse being over no control.
  TWinControl* Window = FindControl(Msg.hwnd);
  if (Window == nullptr) return nullptr;
  // Msg.pt is in screen coordinates, so it is turned into the window's client coordinates before
  // the child lookup.
  const TPoint P = Window->ScreenToClient(Msg.pt);
  TControl* Child = Window->ControlAtPos(P, false);
  return Child != nullptr ? Child : Window;
}

// Control as a windowed control, or nil. Whether its class is one is
// learnt once per class: the walk below visits every control of every
// form at each idle step, and asking the type system each time was most
// of its cost.
TWinControl* AsWindowed(TControl* Control) {
  struct TKnownClass {
    const std::type_info* Type;
    bool Windowed;
  };
  // One cache per thread, searched linearly by type_info address; it gains one entry for each
  // distinct class seen and is never emptied.
  thread_local std::vector<TKnownClass> Known;
  const std::type_info* Type = &typeid(*Control);
  auto It = std::find_if(Known.begin(), Known.end(), [Type](const TKnownClass& k) { return k.Type == Type; });
  // The dynamic_cast runs only on a class's first visit; later visits reuse its answer, and the
  // static_cast below is valid because the answer belongs to the class, not the instance.
  if (It == Known.end()) It = Known.insert(Known.end(), {Type, dynamic_cast<TWinControl*>(Control) != nullptr});
  return It->Windowed ? static_cast<TWinControl*>(Control) : nullptr;
}

// The action clients of Control's tree (csActionClient: a control with an
// action), in the tree's order.
void CollectActionClients(TControl* Control, std::vector<TControl*>& Clients) {
  // Depth first, a parent before its children, so Clients follows the tree's order.
  if (Control->GetControlStyle().Contains(csActionClient)) Clients.push_back(Control);
  if (auto* Win = AsWindowed(Control))
    for (Integer i = 0; i < Win->GetControlCount(); ++i)
      CollectActionClients(Win->GetControl(i), Clients);
}

// Brings the actions of Root's tree up to date. Only an action client has
// one to update, so the tree is walked first, touching nothing; an action's
// OnUpdate may then free controls, another client or its form among them,
// so each client is watched until its turn.
void InitiateActions(TControl* Root) {
  std::vector<TControl*> Clients;
  CollectActionClients(Root, Clients);
  if (Clients.empty()) return;
  // A deque's emplace_back never moves the watches already built.
  std::deque<TFreeWatch> Watches;
  // Every client is watched before any OnUpdate runs, so a client freed by an earlier client's
  // update is seen as freed.
  for (TControl* Client : Clients) Watches.emplace_back(Client);
  for (size_t i = 0; i < Clients.size(); ++i)
    if (!Watches[i].Freed()) Clients[i]->InitiateAction();
}

}  // namespace

// --- THintWindow ------------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  // Starts hidden; only ActivateHint shows it.
  FVisible = false;
  SetColor(clInfoBk);
  GetFont()->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // A bordered popup that stays on top and never takes activation, so the form under the mouse
  // keeps its focus; with no parent it is a top-level window of its own.
  Params.Style = WS_POPUP | WS_BORDER;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  Params.WindowClass.style |= CS_SAVEBITS;
  Params.WndParent = nullptr;
}

TRect THintWindow::CalcHintRect(Integer MaxWidth, const std::string& Hint) {
  // The handle is needed so the canvas can measure with the window's font; the canvas DC is given
  // back right after.
  HandleNeeded();
  TSize Extent = GetCanvas()->TextExtent(Hint);
  GetCanvas()->Refresh();
  static_cast<TControlCanvas*>(GetCanvas())->FreeHandle();
  // Adds 8 pixels across and 6 down for the border and text inset. For example, text measuring 100
  // by 13 gives a 108 by 19 rectangle, unless MaxWidth is smaller.
  const Integer Width = std::min(MaxWidth, Extent.cx + 8);
  return Rect(0, 0, Width, Extent.cy + 6);
}

void THintWindow::ActivateHint(const TRect& Rect, const std::string& Hint) {
  SetText(Hint);
  TRect R = Rect;
  // Kept on the screen.
  if (Screen != nullptr) {
    // Only the first monitor's bounds are used. Right and bottom are corrected first, so a hint
    // larger than the area ends up aligned to its left and top. For example, with the area's right
    // edge at 1920, a 108-wide hint at left 1850 moves to left 1812.
    const TRect Area = Screen->GetMonitorBounds(0);
    if (R.Right > Area.Right) R = Bounds(Area.Right - R.Width(), R.Top, R.Width(), R.Height());
    if (R.Bottom > Area.Bottom)
      R = Bounds(R.Left, Area.Bottom - R.Height(), R.Width(), R.Height());
    if (R.Left < Area.Left) R = Bounds(Area.Left, R.Top, R.Width(), R.Height());
    if (R.Top < Area.Top) R = Bounds(R.Left, Area.Top, R.Width(), R.Height());
  }
  SetBoundsRect(R);
  HWND Wnd = GetHandle();
  // Shown topmost without activation; FVisible is set by hand to match the shown window.
  SetWindowPos(Wnd, HWND_TOPMOST, R.Left, R.Top, R.Width(), R.Height(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FVisible = true;
  // Repaints with the new text.
  Invalidate();
}

void THintWindow::Paint() {
  TCanvas* Canvas = GetCanvas();
  Canvas->GetBrush()->SetColor(GetColor());
  // The background is filled first; the text is then drawn with a clear brush, 3 pixels in from
  // the left and 2 from the top.
  Canvas->FillRect(GetClientRect());
  Canvas->GetFont()->Assign(GetFont());
  Canvas->GetBrush()->SetStyle(bsClear);
  Canvas->TextOut(3, 2, GetText());
}

// --- TApplication ---------------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  // The title is the module name after its last '/'. For example, "/opt/app/editor" gives
  // "editor"; a name with no '/' is kept whole.
  std::string Name = GetModuleFileName();
  const size_t Slash = Name.find_last_of('/');
  if (Slash != std::string::npos) Name = Name.substr(Slash + 1);
  FTitle = Name;
}

TApplication::~TApplication() {
  // Hints are cancelled while FHandle can still take KillTimer, and before DestroyComponents frees
  // the owned components, the hint window among them.
  Destroying();
  CancelHint();
  DestroyComponents();
  // The window goes before the object instance that serves as its window procedure.
  if (FHandle != nullptr) DestroyWindow(FHandle);
  if (FObjectInstance != nullptr) FreeObjectInstance(FObjectInstance);
}

HWND TApplication::GetHandle() {
  // The handle is reused while it names a live window; if the window has been destroyed, a new one
  // is made.
  if (FHandle != nullptr && IsWindow(FHandle)) return FHandle;
  WNDCLASS Class;
  // The class is registered with DefWindowProc, so messages sent during CreateWindowEx get default
  // handling; AppWndProc is put in place only after creation.
  if (!GetClassInfo(nullptr, kApplicationClass, &Class)) {
    Class = WNDCLASS{};
    Class.lpfnWndProc = &DefWindowProc;
    Class.lpszClassName = kApplicationClass;
    RegisterClass(&Class);
  }
  FHandle = CreateWindowEx(WS_EX_TOOLWINDOW, kApplicationClass, FTitle.c_str(),
                           WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                           0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // The object instance is made once and kept across re-created windows.
  if (FObjectInstance == nullptr)
    FObjectInstance = MakeObjectInstance([this](TMessage& Message) { AppWndProc(Message); });
  // If creation failed, nothing is replaced and nullptr is returned.
  if (FHandle != nullptr)
    SetWindowLongPtr(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FObjectInstance));
  return FHandle;
}

void TApplication::AppWndProc(TMessage& Message) {
  try {
    if (Message.Msg == WM_TIMER && Message.WParam == kHintShowTimer) {
      // The show timer is killed first so it fires only once; the hide timer keeps running until
      // CancelHint kills it.
      KillTimer(FHandle, kHintShowTimer);
      HintTimerExpired();
      return;
    }
    if (Message.Msg == WM_TIMER && Message.WParam == kHintHideTimer) {
      CancelHint();
      return;
    }
    if (Message.Msg == WM_ENTERIDLE) {  // a standard dialog it owns waits
      DoIdle();
      return;
    }
    // Every other message gets the default window handling.
    Message.Result = DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
  } catch (...) {
    // Errors from hint or idle code are reported here and do not leave the window procedure.
    HandleException(this);
  }
}

void TApplication::SetTitle(const std::string& Value) {
  FTitle = Value;
  // Only a live window is renamed; a window made later by GetHandle takes FTitle.
  if (FHandle != nullptr) SetWindowText(FHandle, Value.c_str());
}

std::string TApplication::GetExeName() const { return GetModuleFileName(); }

bool TApplication::GetActive() const {
  HWND Active = GetActiveWindow();
  // True when the active window is the application window or any window that has a control.
  return Active != nullptr && (Active == FHandle || FindControl(Active) != nullptr);
}

bool TApplication::ProcessMessage(MSG& Msg) {
  // Does not block; false means the queue was empty.
  if (!PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    // Run's loop ends on FTerminated. True is returned so HandleMessage does not go idle.
    FTerminated = true;
    return true;
  }
  // MouseTarget may be nullptr, which ends any hint.
  if ((Msg.message >= WM_MOUSEFIRST && Msg.message <= WM_MOUSELAST) ||
      (Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST))
    HintMouseMessage(MouseTarget(Msg), Msg);
  // What the handlers drew on control canvases is given back with the DCs.
  try {
    // A message for which IsKeyMsg returns true is neither translated nor dispatched.
    if (!IsKeyMsg(Msg)) {
      TranslateMessage(&Msg);
      DispatchMessage(&Msg);
    }
  } catch (...) {
    // DCs are freed on both paths, and the error goes on to the caller's handler.
    FreeDeviceContexts();
    throw;
  }
  FreeDeviceContexts();
  return true;
}

void TApplication::HandleMessage() {
  MSG Msg;
  try {
    // Idle runs only when no message was waiting.
    if (!ProcessMessage(Msg)) Idle();
  } catch (...) {
    HandleException(this);
  }
}

// Drains the queue without idling or waiting. An error in one message is reported and the draining
// goes on, even after WM_QUIT has set FTerminated.
void TApplication::ProcessMessages() {
  MSG Msg;
  for (;;) {
    try {
      if (!ProcessMessage(Msg)) return;
    } catch (...) {
      HandleException(this);
    }
  }
}

bool TApplication::DoIdle() {
  // An idle handler that runs a loop of its own is not called into again.
  if (FInIdle) return true;
  FInIdle = true;
  // OnIdle may clear Done to be called again at once. Idle then skips WaitMessage, and the action
  // update below is skipped too.
  bool Done = true;
  try {
    if (OnIdle) OnIdle(this, Done);
    if (Done && Screen != nullptr) {
      // What the controls show of their actions is brought up to date.
      for (Integer i = 0; i < Screen->GetFormCount(); ++i) {
        TCustomForm* Form = Screen->GetForms(i);
        // Hidden forms are skipped.
        if (Form->GetVisible()) InitiateActions(Form);
      }
    }
  } catch (...) {
    FInIdle = false;
    FreeDeviceContexts();
    HandleException(this);
    // After an error the loop is told idle work is done, so it waits.
    return true;
  }
  FInIdle = false;
  // What the idle handlers drew goes back before the loop waits.
  FreeDeviceContexts();
  return Done;
}

void TApplication::Idle() {
  // Blocks until a new message arrives, only when idle work is done and the loop is not ending.
  if (DoIdle() && !FTerminated) WaitMessage();
}

void TApplication::Run() {
  // The main form is shown once before the loop if ShowMainForm asks for it and the form is
  // hidden.
  if (FMainForm != nullptr && FShowMainForm && !FMainForm->GetVisible()) FMainForm->Show();
  while (!FTerminated) HandleMessage();
}

// Only posts WM_QUIT; FTerminated is set when ProcessMessage reads it.
void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleException(TObject* Sender) {
  // Meant for catch blocks: it rethrows the current exception to sort it by type, and with none
  // there is nothing to rethrow.
  if (!std::current_exception()) return;
  try {
    throw;
  } catch (EAbort&) {
  } catch (Exception& E) {
    if (OnException)
      OnException(Sender, &E);
    else
      ShowException(&E);
  } catch (std::exception& E) {
    // A standard exception is wrapped so OnException and ShowException always get an Exception.
    Exception Wrapped(E.what());
    if (OnException)
      OnException(Sender, &Wrapped);
    else
      ShowException(&Wrapped);
  } catch (...) {
    // Anything else goes only to debug output.
    OutputDebugString("Unknown exception");
  }
}

void TApplication::ShowException(Exception* E) {
  std::string Text = E->Message;
  // A message not ending in punctuation gets its full stop.
  if (!Text.empty() && static_cast<unsigned char>(Text.back()) > '.') Text += '.';
  MessageBox(Text, FTitle, MB_OK | MB_ICONSTOP);
}

Integer TApplication::MessageBox(const std::string& Text, const std::string& Caption,
                                 Integer Flags) {
  // Owner is the active window, else the main form's window, else none.
  HWND Owner = GetActiveWindow();
  if (Owner == nullptr && FMainForm != nullptr) Owner = FMainForm->GetWindowHandle();
  return ::plat::MessageBox(Owner, Text.c_str(), Caption.c_str(), static_cast<UINT>(Flags));
}

void TApplication::Minimize() {
  // The window is minimized only if the main form has a handle; OnMinimize fires either way.
  if (FMainForm != nullptr && FMainForm->HandleAllocated())
    ShowWindow(FMainForm->GetWindowHandle(), SW_MINIMIZE);
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  if (FMainForm != nullptr && FMainForm->HandleAllocated())
    ShowWindow(FMainForm->GetWindowHandle(), SW_RESTORE);
  if (OnRestore) OnRestore(this);
}

// --- Hints --------------------------------------------------------------------------------------

void TApplication::SetHint(const std::string& Value) {
  // OnHint fires only on a change.
  if (FHint == Value) return;
  FHint = Value;
  if (OnHint) OnHint(this);
}

void TApplication::SetShowHint(bool Value) {
  if (FShowHint == Value) return;
  FShowHint = Value;
  // Turning hints off kills both timers and hides a shown hint.
  if (!Value) CancelHint();
}

void TApplication::HintMouseMessage(TControl* Control, const MSG& Msg) {
  if (Msg.message != WM_MOUSEMOVE) {
    // A click or a key ends the hint.
    if (Msg.message != WM_MOUSEWHEEL) CancelHint();
    return;
  }
  // Staying on the same control leaves the timers running and a shown hint up.
  if (Control == FHintControl) return;
  CancelHint();
  // The free notification moves to the new control, so Notification clears FHintControl if the
  // control is freed.
  if (FHintControl != nullptr) FHintControl->RemoveFreeNotification(this);
  FHintControl = Control;
  if (Control != nullptr) Control->FreeNotification(this);
  const std::string Hint = HintOf(Control);
  // The long part goes to Hint on every change of control, shown or not; the show timer is armed
  // only when the short part has text.
  SetHint(GetLongHint(Hint));
  // OnHint may free the control (FHintControl follows it).
  if (FHintControl != Control) return;
  if (Control != nullptr && FShowHint && Control->GetShowHint() &&
      !GetShortHint(Hint).empty())
    SetTimer(GetHandle(), kHintShowTimer, static_cast<UINT>(FHintPause), nullptr);
}

void TApplication::HintTimerExpired() {
  // The control may have been freed and cleared by Notification while the timer ran.
  if (FHintControl == nullptr) return;
  const std::string Text = GetShortHint(HintOf(FHintControl));
  if (Text.empty()) return;
  // Made on first use and owned by the application, so Notification clears FHintWindow when it is
  // freed.
  if (FHintWindow == nullptr) FHintWindow = new THintWindow(this);
  POINT P;
  GetCursorPos(&P);
  // The largest width is the screen width, or 1024 when there is no Screen.
  TRect R = FHintWindow->CalcHintRect(Screen != nullptr ? Screen->GetWidth() : 1024, Text);
  // Placed 20 pixels below the cursor: a cursor at (500, 300) gives a top-left of (500, 320).
  // ActivateHint then keeps it on the monitor.
  R = Bounds(P.X, P.Y + 20, R.Width(), R.Height());
  FHintWindow->ActivateHint(R, Text);
  FHintActive = true;
  // Its expiry calls CancelHint, so a hint stays up at most FHintHidePause milliseconds.
  SetTimer(GetHandle(), kHintHideTimer, static_cast<UINT>(FHintHidePause), nullptr);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Only removals matter here.
  if (Operation != opRemove) return;
  if (AComponent == FHintControl) {
    FHintControl = nullptr;
    // Cleared before cancelling, so a pending timer finds no control.
    CancelHint();
  }
  if (AComponent == FHintWindow) FHintWindow = nullptr;
  if (AComponent == FMainForm) FMainForm = nullptr;
}

void TApplication::CancelHint() {
  // Timers exist only on the window, so without a handle there are none to kill.
  if (FHandle != nullptr) {
    KillTimer(FHandle, kHintShowTimer);
    KillTimer(FHandle, kHintHideTimer);
  }
  // The window is touched only when a hint is shown; FHintActive is reset in every case.
  if (FHintWindow != nullptr && FHintActive) {
    FHintWindow->ReleaseHandle();
    FHintWindow->SetVisible(false);
  }
  FHintActive = false;
}

}  // namespace plat
