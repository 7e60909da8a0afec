// The framework's thread hooks: keys (the main menu by Alt or F10,
// shortcuts, Alt accelerators, keys of the open menu or of a toolbar in
// keyboard mode, context-menu keys), the mouse (closing open menus on a
// click elsewhere, toolbars under a modal customising dialog, the quick
// customising window, popup menus on a right release) and the messages sent
// to a form with a manager.
#include "toolbars/bar_hooks.h"

#include <exception>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/free_watch.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "platform/user/nonclient.h"
#include "platform/user/user.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_drop_down_list.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_quick.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/internal/globals.h"
#include "toolbars/internal/mdi.h"

namespace toolbars {

using namespace plat;

bool KeysBlocked = false;
bool InPlaceKeyCall = false;
bool AltPressed = false;

namespace internal {

char* ClassNameBuffer = nullptr;
HHOOK KeyboardHook = nullptr;
HHOOK MouseHook = nullptr;
HHOOK CallWndProcHook = nullptr;

void InstallBarHooks() {
  if (KeyboardHook == nullptr) KeyboardHook = SetWindowsHookEx(WH_KEYBOARD, BarKeyboardHookProc, nullptr, 0);
  if (MouseHook == nullptr) MouseHook = SetWindowsHookEx(WH_MOUSE, BarMouseHookProc, nullptr, 0);
  if (CallWndProcHook == nullptr)
    CallWndProcHook = SetWindowsHookEx(WH_CALLWNDPROC, BarCallWndProcHookProc, nullptr, 0);
}

void RemoveBarHooks() {
  if (CallWndProcHook != nullptr) UnhookWindowsHookEx(CallWndProcHook);
  CallWndProcHook = nullptr;
  if (MouseHook != nullptr) UnhookWindowsHookEx(MouseHook);
  MouseHook = nullptr;
  if (KeyboardHook != nullptr) UnhookWindowsHookEx(KeyboardHook);
  KeyboardHook = nullptr;
  FreePendingPopup();
}

}  // namespace internal

namespace {

// The release of a key whose press went to a bar window is swallowed.
bool SwallowKeyUp = false;
WPARAM SwallowKeyCode = 0;
// The mouse hook is closing menus.
bool InMouseHook = false;
TBarHelpRequest HelpRequest;

bool KeyIsDown(int Key) { return (GetKeyState(Key) & 0x8000) != 0; }

bool IsManagerAlive(const TcbBarManager* Manager) {
  return Manager != nullptr && BarManagers != nullptr &&
         BarManagers->IndexOf(const_cast<TcbBarManager*>(Manager)) >= 0;
}

// Any key (or button) down in the thread's key state besides Key, the
// keystroke being handled, which the state does not hold yet.
bool AnyKeyDown(WPARAM Key) {
  BYTE State[256];
  if (!GetKeyboardState(State)) return false;
  for (int i = 0; i < 256; ++i) {
    if (WPARAM(i) == Key) continue;
    if (Key == VK_MENU && (i == VK_LMENU || i == VK_RMENU)) continue;
    if ((State[i] & 0x80) != 0) return true;
  }
  return false;
}

// The bar window that Wnd is, or that holds it (an in-place editor).
TCustomcbBarControl* BarWindowOf(HWND Wnd) {
  return dynamic_cast<TCustomcbBarControl*>(FindControlOrParent(Wnd));
}

// The manager that serves keys typed in the active window: the form's own,
// or for a form without one the main form's when it allows calls from
// other forms and its window is enabled.
TcbBarManager* ServingManager() {
  auto* Form = dynamic_cast<TCustomForm*>(FindControl(GetActiveWindow()));
  if (Form == nullptr || Form->GetComponentState().Contains(csDesigning)) return nullptr;
  // An MDI frame's keys go to its active child first.
  if (HWND Client = internal::MDIHost()->MDIClientOf(Form->GetWindowHandle()))
    if (auto* Child = dynamic_cast<TCustomForm*>(FindControl(internal::MDIHost()->MDIGetActive(Client))))
      Form = Child;
  TCustomForm* MainForm = Application != nullptr ? Application->GetMainForm() : nullptr;
  if (HWND Frame = Form->HandleAllocated() ? internal::MDIHost()->MDIFrameOf(Form->GetWindowHandle()) : nullptr) {
    // A child without a menu of its own is served by its frame's manager
    // (the main form's when the frame has none).
    TcbBarManager* Manager = GetBarManagerByForm(Form);
    if (Manager != nullptr && Manager->MainMenuControl() != nullptr) return Manager;
    if (TcbBarManager* FrameManager = GetBarManagerByForm(dynamic_cast<TCustomForm*>(FindControl(Frame))))
      return FrameManager;
    return MainForm != nullptr && MainForm != Form ? GetBarManagerByForm(MainForm) : nullptr;
  }
  if (TcbBarManager* Manager = GetBarManagerByForm(Form)) return Manager;
  if (MainForm == nullptr || MainForm == Form) return nullptr;
  TcbBarManager* Manager = GetBarManagerByForm(MainForm);
  if (Manager == nullptr || !Manager->GetAllowCallFromAnotherForm()) return nullptr;
  if (!MainForm->HandleAllocated() || !IsWindowEnabled(MainForm->GetWindowHandle())) return nullptr;
  return Manager;
}

// The main-menu bar first, then every other visible bar in order.
bool TryBarShortCut(TcbBarManager* Manager, TShortCut ShortCut) {
  TcbBar* MainMenu = Manager->GetMainMenuBar();
  if (MainMenu != nullptr && MainMenu->FindShortCut(ShortCut)) return true;
  if (!IsManagerAlive(Manager)) return false;
  TcbBars* Bars = Manager->GetBars();
  for (Integer i = 0; Bars != nullptr && i < Bars->GetCount(); ++i) {
    TcbBar* Bar = Bars->GetItem(i);
    if (Bar == MainMenu || !Bar->GetVisible()) continue;
    if (Bar->FindShortCut(ShortCut)) return true;
    if (!IsManagerAlive(Manager)) return false;
  }
  return false;
}

// The link whose caption's accelerator is Key: on the main-menu bar (when
// its window exists) first, then on the other visible bars in order.
TcbBarItemLink* FindAccelLink(TcbBarManager* Manager, Word Key, TShiftState Shift) {
  TcbBar* MainMenu = Manager->GetMainMenuBar();
  if (MainMenu != nullptr && MainMenu->GetControl() != nullptr)
    if (TcbBarItemLink* Link = MainMenu->GetItemLinks()->FindItemByAccel(Key, Shift, nullptr)) return Link;
  TcbBars* Bars = Manager->GetBars();
  for (Integer i = 0; Bars != nullptr && i < Bars->GetCount(); ++i) {
    TcbBar* Bar = Bars->GetItem(i);
    if (Bar == MainMenu || !Bar->GetVisible() || Bar->GetControl() == nullptr) continue;
    if (TcbBarItemLink* Link = Bar->GetItemLinks()->FindItemByAccel(Key, Shift, nullptr)) return Link;
  }
  return nullptr;
}

// A key press other than Alt for the serving manager: its shortcut, then
// its Alt accelerator. True when the key was used.
bool ProcessKeyDown(TcbBarManager* Manager, Word Key) {
  const bool Alt = KeyIsDown(VK_MENU);
  TShortCut ShortCut = Key;
  if (KeyIsDown(VK_SHIFT)) ShortCut |= 0x2000;
  if (KeyIsDown(VK_CONTROL)) ShortCut |= 0x4000;
  if (Alt) ShortCut |= 0x8000;
  if (Manager->OnBeforeShortCut) {
    bool Allow = true;
    Manager->OnBeforeShortCut(Manager, ShortCut, Allow);
    if (!Allow || !IsManagerAlive(Manager)) return false;
  }
  if (TryBarShortCut(Manager, ShortCut)) return true;
  if (!Alt || !IsManagerAlive(Manager)) return false;
  TShiftState Shift = GetKeyboardShiftState();
  Shift.Exclude(ssAlt);
  TcbBarItemLink* Found = FindAccelLink(Manager, Key, Shift);
  if (Found == nullptr || Found->GetItem() == nullptr || !Found->GetItem()->GetEnabled()) return false;
  TcbBarItemControl* Control = Found->GetControl();
  if (Control == nullptr) return false;
  TcbBarItemLink* Next = Found->GetLinks() != nullptr ? Found->GetLinks()->FindItemByAccel(Key, Shift, Found) : nullptr;
  const bool Unique = Next == nullptr || Next == Found;
  auto* Toolbar = dynamic_cast<TcbBarControl*>(Control->GetParent());
  if (Toolbar != nullptr && (!Control->CloseMenusOnClick() || !Unique)) {
    Toolbar->BeginKeyboardMode(Control);
    if (!IsBarControlAlive(Toolbar) || !Toolbar->IsOwnControl(Control)) return true;
  }
  if (Unique) {
    // A title opened from the keyboard puts its bar in drop-down mode, so
    // its menu opens with the first command selected.
    if (Toolbar != nullptr && dynamic_cast<TcbBarSubItemControl*>(Control) != nullptr) Toolbar->SetDropDownMode(true);
    Control->KeyClick(false);
  }
  return true;
}

// Asks the popup-menu links of the manager of Control's form to show a
// menu for Control; true when one showed.
bool PopupForControl(HWND Window, TPoint Point, bool FromMouseHook) {
  TWinControl* Control = FindControlOrParent(Window);
  if (Control == nullptr) return false;
  TcbBarManager* Manager = GetBarManagerByForm(GetParentForm(Control));
  if (Manager == nullptr || Manager->GetPopupMenuLinks() == nullptr) return false;
  return Manager->GetPopupMenuLinks()->ShowPopupMenu(Control, Window, Point, FromMouseHook);
}

// The steps of the keyboard hook before the next hook is called.
LRESULT KeyboardSteps(WPARAM Key, LPARAM KeyData) {
  const bool Release = (uint64_t(KeyData) & (uint64_t(1) << 31)) != 0;
  if (SwallowKeyUp && Key == SwallowKeyCode && Release) {
    SwallowKeyUp = false;
    return 1;
  }
  TCustomcbBarControl* Active = ActiveBarControl();
  if (Active != nullptr && Active->GetBarManager() != nullptr && !Active->GetBarManager()->GetDetaching()) {
    auto* InPlace = dynamic_cast<TcbBarWinControl*>(Active->GetSelectedControl());
    if (!Active->IsCustomizing() && !(InPlace != nullptr && InPlace->GetFocused())) {
      // A context menu the key already asked for would open over the menu.
      MSG Pending;
      if (HWND Focus = GetFocus()) PeekMessage(&Pending, Focus, WM_CONTEXTMENU, WM_CONTEXTMENU, PM_REMOVE);
      if (!Release) {
        SwallowKeyUp = true;
        SwallowKeyCode = Key;
      }
      if (Active->HandleAllocated())
        SendMessage(Active->GetWindowHandle(), Release ? WM_KEYUP : WM_KEYDOWN, Key, KeyData);
      if (ActiveBarControl() != nullptr || (GetAsyncKeyState(int(Key)) & 0x8000) == 0) SwallowKeyUp = false;
      return 1;
    }
    if (Active->IsCustomizing() && Key == VK_ESCAPE && Active->HandleAllocated() &&
        GetCapture() == Active->GetWindowHandle()) {
      ReleaseCapture();
      return 1;
    }
  }
  if (GetCapture() != nullptr) return 0;
  const bool OnlyShift = KeyIsDown(VK_SHIFT) && !KeyIsDown(VK_CONTROL) && !KeyIsDown(VK_MENU);
  if ((Key == VK_APPS && Release) || (Key == VK_F10 && !Release && OnlyShift)) {
    if (PopupForControl(GetFocus(), TPoint{-1, -1}, false)) return 1;
  }
  // A key let go that is neither Alt nor F10 only ends an Alt press: with
  // none to end there is nothing to look up.
  if (Release && Key != VK_MENU && Key != VK_F10 && !AltPressed) return 0;
  TcbBarManager* Manager = ServingManager();
  if (Manager == nullptr || Manager->IsCustomizing() || Manager->IsKeyboardMode()) return 0;
  if (!Release) {
    if (Key == VK_MENU) {
      AltPressed = true;
      return 0;
    }
    AltPressed = false;
    return ProcessKeyDown(Manager, Word(Key)) ? 1 : 0;
  }
  TcbBarControl* MainMenu = Manager->MainMenuControl();
  if (MainMenu == nullptr) return 0;
  const bool LoneAlt = Key == VK_MENU && AltPressed && !AnyKeyDown(Key);
  const bool LoneF10 = Manager->GetUseF10ForMenu() && Key == VK_F10 && !KeyIsDown(VK_SHIFT) &&
                       !KeyIsDown(VK_CONTROL) && !KeyIsDown(VK_MENU);
  AltPressed = false;
  if (!LoneAlt && !LoneF10) return 0;
  MainMenu->BeginKeyboardMode(nullptr);
  return 1;
}

bool IsButtonPress(WPARAM Msg) {
  switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

// The bar window under a screen point and the item control there.
TCustomcbBarControl* BarWindowAtPoint(POINT Point) { return BarWindowOf(WindowAtScreenPoint(Point)); }

TcbBarItemControl* ItemControlUnderMouse(POINT Point) {
  TCustomcbBarControl* Bar = BarWindowAtPoint(Point);
  if (Bar == nullptr || !Bar->HandleAllocated()) return nullptr;
  POINT P = Point;
  ScreenToClient(Bar->GetWindowHandle(), &P);
  return Bar->ItemAtPos(P);
}

// The chain runs from the innermost window through the windows that
// opened it; a drop-down menu's toolbar is not part of it, so a press there
// closes the menu (and the button keeps the press from opening it again).
// A combo's open drop-down list belongs to the window its field is on, so
// a press or release in the list is inside the chain.
bool IsMouseInActiveChain(POINT Point) {
  HWND Wnd = WindowAtScreenPoint(Point);
  if (auto* List = dynamic_cast<TcbBarDropDownListBox*>(FindControl(Wnd)); List != nullptr && List->GetCombo() != nullptr)
    if (TcbBarItemLink* Link = List->GetCombo()->PressedLink(); Link != nullptr && Link->BarControl() != nullptr)
      return Link->BarControl()->IsInActiveChain();
  TCustomcbBarControl* Bar = BarWindowOf(Wnd);
  return Bar != nullptr && Bar->IsInActiveChain();
}

// Closes the open chain of bar windows on a press outside it. True when
// the message goes on to its window.
bool CloseMenusOnMouse(WPARAM Msg, const MOUSEHOOKSTRUCT& Info) {
  const bool OtherRelease =
      Msg == WM_RBUTTONUP || Msg == WM_NCRBUTTONUP || Msg == WM_MBUTTONUP || Msg == WM_NCMBUTTONUP;
  const bool Counts = !OtherRelease || ItemControlUnderMouse(Info.pt) != nullptr || IsMouseInActiveChain(Info.pt);
  InMouseHook = true;
  try {
    TCustomcbBarControl* Active = ActiveBarControl();
    if (Counts && Active != nullptr && !(Active->GetBarManager() != nullptr && Active->GetBarManager()->GetDragging())) {
      for (Integer Guard = 0; Guard < 64 && (Active = ActiveBarControl()) != nullptr; ++Guard) {
        auto* Menu = dynamic_cast<TcbBarSubMenuControl*>(Active);
        const bool LeftRelease = Msg == WM_LBUTTONUP || Msg == WM_NCLBUTTONUP;
        bool Test;
        if (LeftRelease && ItemControlUnderMouse(Info.pt) == nullptr && !(Menu != nullptr && Menu->GetAnimate()) &&
            !Active->IsCustomizing() && (dynamic_cast<TcbBarControl*>(Active) != nullptr || Active->GetParentBar() != nullptr))
          Test = true;
        else
          Test = IsButtonPress(Msg);
        if (!Test || IsMouseInActiveChain(Info.pt)) break;
        Active->HideAll();
        // A window that stays active would be closed again for ever.
        if (ActiveBarControl() == Active) break;
      }
    }
  } catch (...) {
    InMouseHook = false;
    throw;
  }
  InMouseHook = false;
  return Counts && Info.hwnd != nullptr && IsWindowVisible(Info.hwnd);
}

// The quick customising window closes on a press anywhere but on itself
// and its toolbar's mark.
void CloseQuickOnMouse(WPARAM Msg, const MOUSEHOOKSTRUCT& Info) {
  TcbBarQuickControl* Quick = QuickControl();
  if (Quick == nullptr || Quick->IsInActiveChain()) return;
  if (!((Msg >= WM_LBUTTONDOWN && Msg <= 522) || (Msg >= WM_NCLBUTTONDOWN && Msg <= 169))) return;
  TCustomcbBarControl* Under = BarWindowOf(Info.hwnd);
  TcbBarControl* Toolbar = Quick->GetToolbar();
  bool Close;
  if (Under == nullptr)
    Close = true;
  else if (Under == Toolbar && Toolbar != nullptr) {
    POINT P = Info.pt;
    ScreenToClient(Toolbar->GetWindowHandle(), &P);
    const TRect Mark = Toolbar->GetMarkRect();
    const bool OnMark = P.X >= Mark.Left && P.X < Mark.Right && P.Y >= Mark.Top && P.Y < Mark.Bottom;
    Close = !OnMark || Msg == WM_RBUTTONDOWN;
  } else
    Close = Under != Quick;
  if (Close) Quick->HideAll();
}

// Under a modal customising dialog the toolbars of the customising manager
// still take the mouse: the toolbar under the cursor, when there is one.
TcbBarControl* RedirectTarget(const MOUSEHOOKSTRUCT& Info) {
  if (Info.wHitTestCode != UINT(HTERROR)) return nullptr;
  auto* Form = dynamic_cast<TCustomForm*>(FindControl(Info.hwnd));
  if (Form == nullptr || BarManagers == nullptr) return nullptr;
  TcbBarManager* Manager = GetBarManagerByForm(Form);
  if (Manager == nullptr || !Manager->IsCustomizing()) Manager = BarManagers->CustomizingManager();
  TCustomForm* Dialog = CustomizingForm();
  if (Manager == nullptr || !Manager->IsCustomizing() || Dialog == nullptr || Screen == nullptr ||
      Screen->GetActiveForm() != Dialog)
    return nullptr;
  TcbBars* Bars = Manager->GetBars();
  for (Integer i = 0; Bars != nullptr && i < Bars->GetCount(); ++i) {
    TcbBarControl* Window = Bars->GetItem(i)->GetControl();
    if (Window != nullptr && Window->HandleAllocated() && Window->IsCursorOverWindow()) return Window;
  }
  return nullptr;
}

void SendRedirected(TcbBarControl* Window, WPARAM Msg, POINT Point) {
  HWND Wnd = Window->GetWindowHandle();
  const LRESULT Hit = SendMessage(Wnd, WM_NCHITTEST, 0, MAKELPARAM(Point.X, Point.Y));
  if (!Survives(Window, [&] {
        SendMessage(Wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(Wnd),
                    MAKELPARAM(int(Hit), int(Msg)));
      }))
    return;
  UINT Message = UINT(Msg);
  if (Message >= WM_NCMOUSEMOVE && Message <= WM_NCMBUTTONDBLCLK) Message += WM_MOUSEMOVE - WM_NCMOUSEMOVE;
  POINT P = Point;
  ScreenToClient(Wnd, &P);
  if (Message != WM_MOUSEMOVE)
    if (TCustomForm* Dialog = CustomizingForm(); Dialog != nullptr && Dialog->HandleAllocated())
      SetForegroundWindow(Dialog->GetWindowHandle());
  const bool Swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  WPARAM Keys = 0;
  if (GetAsyncKeyState(VK_CONTROL) & 0x8000) Keys |= MK_CONTROL;
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000) Keys |= MK_SHIFT;
  if (GetAsyncKeyState(VK_MBUTTON) & 0x8000) Keys |= MK_MBUTTON;
  if (GetAsyncKeyState(Swapped ? VK_RBUTTON : VK_LBUTTON) & 0x8000) Keys |= MK_LBUTTON;
  if (GetAsyncKeyState(Swapped ? VK_LBUTTON : VK_RBUTTON) & 0x8000) Keys |= MK_RBUTTON;
  if (IsWindow(Wnd)) SendMessage(Wnd, Message, Keys, MAKELPARAM(P.X, P.Y));
}

LRESULT MouseSteps(int Code, WPARAM Msg, MOUSEHOOKSTRUCT& Info) {
  TcbBarControl* Redirect = RedirectTarget(Info);
  if (Redirect != nullptr) Info.hwnd = Redirect->GetWindowHandle();
  if (!InMouseHook && Code >= 0 && ActiveBarControl() != nullptr && !CloseMenusOnMouse(Msg, Info)) return 1;
  CloseQuickOnMouse(Msg, Info);
  if (Redirect != nullptr) {
    if (IsBarControlAlive(Redirect) && Redirect->HandleAllocated()) SendRedirected(Redirect, Msg, Info.pt);
    return 1;
  }
  if (Msg == WM_RBUTTONUP || Msg == WM_NCRBUTTONUP)
    if (PopupForControl(Info.hwnd, Info.pt, true)) return 1;
  return 0;
}

// The nearest form at or above Wnd.
TCustomForm* FormAtOrAbove(HWND Wnd) {
  for (HWND W = Wnd; W != nullptr; W = GetParent(W))
    if (auto* Form = dynamic_cast<TCustomForm*>(FindControl(W))) return Form;
  return nullptr;
}

// Runs Step; an exception it raises is kept for after the next hook.
template <typename TStep>
LRESULT Guarded(TStep Step, std::exception_ptr& Failure) {
  try {
    return Step();
  } catch (...) {
    Failure = std::current_exception();
    return 0;
  }
}

void ReportFailure(const std::exception_ptr& Failure) {
  if (!Failure) return;
  try {
    std::rethrow_exception(Failure);
  } catch (...) {
    if (Application != nullptr) Application->HandleException(nullptr);
  }
}

}  // namespace

LRESULT BarKeyboardHookProc(int Code, WPARAM VirtualKey, LPARAM KeyData) {
  std::exception_ptr Failure;
  LRESULT Result = 0;
  // While a bar moves its loop takes every key itself: no keyboard step
  // runs, and the key reaches that loop.
  if (!KeysBlocked && VirtualKey != VK_PROCESSKEY && Code >= 0)
    Result = Guarded([&] { return KeyboardSteps(VirtualKey, KeyData); }, Failure);
  if (InPlaceKeyCall) {
    ReportFailure(Failure);
    return Result;
  }
  const LRESULT Next = CallNextHookEx(internal::KeyboardHook, Code, VirtualKey, KeyData);
  ReportFailure(Failure);
  return Result != 0 ? Result : Next;
}

LRESULT BarMouseHookProc(int Code, WPARAM Message, LPARAM MouseHookStruct) {
  std::exception_ptr Failure;
  LRESULT Result = 0;
  if (auto* Info = reinterpret_cast<MOUSEHOOKSTRUCT*>(MouseHookStruct))
    Result = Guarded([&] { return MouseSteps(Code, Message, *Info); }, Failure);
  const LRESULT Next = CallNextHookEx(internal::MouseHook, Code, Message, MouseHookStruct);
  ReportFailure(Failure);
  return Result != 0 ? Result : Next;
}

LRESULT BarCallWndProcHookProc(int Code, WPARAM WParam, LPARAM CallWndProcStruct) {
  std::exception_ptr Failure;
  // An MDI child's activation and end concern its frame's manager, which
  // follows the active child once the child's window has had the message.
  TcbBarManager* FrameManager = nullptr;
  if (auto* Info = reinterpret_cast<CWPSTRUCT*>(CallWndProcStruct); Info != nullptr && Code >= 0) {
    Guarded(
        [&]() -> LRESULT {
          HWND Wnd = Info->hwnd;
          const UINT Msg = Info->message;
          if (Msg == WM_DESTROY || Msg == WM_CHILDACTIVATE || Msg == WM_MDIACTIVATE) {
            if (HWND Frame = internal::MDIHost()->MDIFrameOf(Wnd)) {
              // The child's own manager hears of it too (its floating bars
              // follow the child's activation).
              if (TcbBarManager* ChildManager = GetBarManagerByForm(dynamic_cast<TCustomForm*>(FindControl(Wnd))))
                ChildManager->FormMessage(Msg, Info->wParam, Info->lParam);
              FrameManager = GetBarManagerByForm(dynamic_cast<TCustomForm*>(FindControl(Frame)));
              if (FrameManager != nullptr && Msg == WM_DESTROY)
                FrameManager->FormMessage(Msg, Info->wParam, Info->lParam);
              return 0;
            }
          }
          if (Info->message == WM_HELP && ActiveBarControl() != nullptr) {
            TcbBarManager* Manager = ActiveBarControl()->GetBarManager();
            TCustomForm* Form = Manager != nullptr ? Manager->GetOwnerForm() : nullptr;
            if (Form != nullptr && Form != FormAtOrAbove(Wnd) && Form->HandleAllocated()) Wnd = Form->GetWindowHandle();
          }
          auto* Form = dynamic_cast<TCustomForm*>(FindControl(Wnd));
          if (TcbBarManager* Manager = GetBarManagerByForm(Form))
            Manager->FormMessage(Info->message, Info->wParam, Info->lParam);
          return 0;
        },
        Failure);
  }
  const LRESULT Next = CallNextHookEx(internal::CallWndProcHook, Code, WParam, CallWndProcStruct);
  if (FrameManager != nullptr && IsManagerAlive(FrameManager))
    Guarded(
        [&]() -> LRESULT {
          FrameManager->UpdateMDIMenu();
          return 0;
        },
        Failure);
  ReportFailure(Failure);
  return Next;
}

TBarHelpRequest SetBarHelpRequest(TBarHelpRequest Request) {
  TBarHelpRequest Old = HelpRequest;
  HelpRequest = std::move(Request);
  return Old;
}

bool BarHelpRequest(UINT Command, intptr_t Data) {
  if (HelpRequest) return HelpRequest(Command, Data);
  if (Application == nullptr) return false;
  if (Command == HELP_CONTEXT) return Application->HelpContext(Integer(Data));
  return Application->HelpCommand(Integer(Command), Data);
}

}  // namespace toolbars
