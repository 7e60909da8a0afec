/*
 * Runs TTimer on a hidden popup window. AllocateHWnd makes that window with the default procedure
 * and, when given a method, puts in an object instance that passes its messages to that method.
 * Each timer owns one such window. Its setters call UpdateTimer to arm or stop it, and WM_TIMER
 * calls Timer.
 */
#include "platform/forms/ext_ctrls.h"

#include "platform/forms/controls.h"
#include "platform/forms/forms_messages.h"
#include "platform/rtl/exceptions.h"
#include "platform/user/queue.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TTimer, TComponent, &NewComponent<TTimer>)

namespace {

constexpr const char* kUtilWindowClass = "TPUtilWindow";
// The single timer id on each timer window, so UpdateTimer can kill and set it again.
constexpr UINT_PTR kTimerId = 1;

}  // namespace

HWND AllocateHWnd(TWndMethod Method) {
  WNDCLASS Class;
  if (!GetClassInfo(nullptr, kUtilWindowClass, &Class)) {
    Class = WNDCLASS{};
    Class.lpfnWndProc = &DefWindowProc;
    Class.lpszClassName = kUtilWindowClass;
    RegisterClass(&Class);
  }
  HWND Wnd = CreateWindowEx(WS_EX_TOOLWINDOW, kUtilWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, nullptr, nullptr);
  if (Wnd == nullptr) throw EOutOfResources(sWindowCreate);
  if (Method)
    SetWindowLongPtr(Wnd, GWLP_WNDPROC,
                     reinterpret_cast<LONG_PTR>(MakeObjectInstance(std::move(Method))));
  return Wnd;
}

void DeallocateHWnd(HWND Wnd) {
  if (Wnd == nullptr) return;
  // Read before the window is destroyed, so the object instance AllocateHWnd installed can be
  // freed; a window still on DefWindowProc frees nothing.
  auto Instance = reinterpret_cast<WNDPROC>(GetWindowLongPtr(Wnd, GWLP_WNDPROC));
  DestroyWindow(Wnd);
  if (Instance != nullptr && Instance != &DefWindowProc) FreeObjectInstance(Instance);
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  FWindowHandle = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
}

TTimer::~TTimer() {
  FEnabled = false;
  if (FWindowHandle != nullptr) KillTimer(FWindowHandle, kTimerId);
  DeallocateHWnd(FWindowHandle);
}

void TTimer::UpdateTimer() {
  // Killing first makes a new interval start the count again; the timer is set again only with a
  // nonzero interval, Enabled and OnTimer.
  KillTimer(FWindowHandle, kTimerId);
  if (FInterval != 0 && FEnabled && FOnTimer) {
    if (SetTimer(FWindowHandle, kTimerId, FInterval, nullptr) == 0) throw EOutOfResources(sNoTimers);
  }
}

void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
  FOnTimer = std::move(Value);
  UpdateTimer();
}

void TTimer::Timer() {
  if (FEnabled && FOnTimer) FOnTimer(this);
}

void TTimer::WndProc(TMessage& Message) {
  if (Message.Msg != WM_TIMER) {
    Message.Result = DefWindowProc(FWindowHandle, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  // An exception from OnTimer goes to HandleControlException instead of leaving the window
  // procedure.
  try {
    Timer();
  } catch (...) {
    HandleControlException(this);
  }
}

}  // namespace plat
