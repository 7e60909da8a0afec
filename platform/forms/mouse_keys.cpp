// The framework's mouse and keyboard: shift states, the mouse events, the
// routing of a window's mouse messages to its windowless controls, mouse
// enter and leave, the wheel, keys with their pre-processing, and the
// reflection of child notifications back to the child control.
#include "platform/controls/controls.h"
#include "platform/forms/controls.h"
#include "platform/forms/internal/drag.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/free_watch.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"

namespace plat {

namespace {

// List box key notifications, with the sender's window in lParam.
constexpr UINT kVKeyToItem = 0x002E;
constexpr UINT kCharToItem = 0x002F;

// Bit 29 of a key message's data: Alt is down.
constexpr LPARAM kAltDown = LPARAM(1) << 29;

// The control the mouse is over, for CM_MOUSEENTER and CM_MOUSELEAVE.
thread_local TControl* MouseControl = nullptr;
// Above zero while a mouse wheel turn goes up the window tree from a
// control's window procedure.
thread_local int WheelPassedUp = 0;

TShiftState HeldKeys() {
  TShiftState Shift;
  if (GetKeyState(VK_SHIFT) < 0) Shift.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) Shift.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) Shift.Include(ssAlt);
  return Shift;
}

// Sends Message to the control owning Child as its CN_ form.
bool DoControlMsg(HWND Child, TMessage& Message) {
  TWinControl* Control = FindControl(Child);
  if (Control == nullptr) return false;
  Message.Result = Control->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
  return true;
}

}  // namespace

TShiftState KeysToShiftState(WPARAM Keys) {
  TShiftState Shift;
  if (Keys & MK_SHIFT) Shift.Include(ssShift);
  if (Keys & MK_CONTROL) Shift.Include(ssCtrl);
  if (Keys & MK_LBUTTON) Shift.Include(ssLeft);
  if (Keys & MK_RBUTTON) Shift.Include(ssRight);
  if (Keys & MK_MBUTTON) Shift.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) Shift.Include(ssAlt);
  return Shift;
}

TShiftState KeyboardStateToShiftState(const BYTE* KeyboardState) {
  TShiftState Shift;
  if (KeyboardState == nullptr) return Shift;
  if (KeyboardState[VK_SHIFT] & 0x80) Shift.Include(ssShift);
  if (KeyboardState[VK_CONTROL] & 0x80) Shift.Include(ssCtrl);
  if (KeyboardState[VK_MENU] & 0x80) Shift.Include(ssAlt);
  if (KeyboardState[VK_LBUTTON] & 0x80) Shift.Include(ssLeft);
  if (KeyboardState[VK_RBUTTON] & 0x80) Shift.Include(ssRight);
  if (KeyboardState[VK_MBUTTON] & 0x80) Shift.Include(ssMiddle);
  return Shift;
}

TShiftState GetKeyboardShiftState() {
  BYTE State[256] = {};
  GetKeyboardState(State);
  return KeyboardStateToShiftState(State);
}

TShiftState KeyDataToShiftState(LPARAM KeyData) {
  TShiftState Shift = HeldKeys();
  if (KeyData & kAltDown) Shift.Include(ssAlt);
  return Shift;
}

// --- TControl: mouse events ------------------------------------------------------

void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  MouseDown(Button, KeysToShiftState(Message.WParam) + Shift, GET_X_LPARAM(Message.LParam),
            GET_Y_LPARAM(Message.LParam));
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  MouseUp(Button, KeysToShiftState(Message.WParam), GET_X_LPARAM(Message.LParam),
          GET_Y_LPARAM(Message.LParam));
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos) {
  bool Handled = false;
  if (OnMouseWheel) {
    TFreeWatch Watch(this);
    OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
    // A control its handler freed has used up the turn.
    if (Watch.Freed()) return true;
  }
  if (Handled) return true;
  return WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
}

bool TControl::DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) {
  bool Handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, Handled);
  return Handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) {
  bool Handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, Handled);
  return Handled;
}

void TControl::DoContextPopup(const TPoint& MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

// --- TWinControl: routing and tracking -------------------------------------------------

void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEMOVE: {
      const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      TControl* Target = ControlAtPos(P, false);
      if (Target == nullptr) Target = this;
      if (Target != MouseControl) {
        // The controls' enter and leave handlers may free this control.
        TFreeWatch Watch(this);
        TControl* Old = MouseControl;
        MouseControl = Target;
        if (Old != nullptr) Old->Perform(CM_MOUSELEAVE, 0, 0);
        if (MouseControl == Target && !Watch.Freed()) Target->Perform(CM_MOUSEENTER, 0, 0);
        if (Watch.Freed()) return;
      }
      if (HWND Wnd = FHandle.load()) {
        TRACKMOUSEEVENT Track;
        Track.dwFlags = TME_LEAVE;
        Track.hwndTrack = Wnd;
        Track.dwHoverTime = 0;
        TrackMouseEvent(&Track);
      }
      [[fallthrough]];
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      // A release queued before the drag took the mouse still ends it.
      if (Message.Msg == WM_LBUTTONUP && DragControl() != nullptr) {
        DragControl()->EndDrag(true);
        return;
      }
      // The window is read first: the windowless control's handlers may
      // free this control, and its window with it.
      if (HWND Wnd = FHandle.load(); IsControlMouseMsg(Message)) {
        // What the windowless control left to the window (a context menu
        // from a right click) still happens.
        if (Message.Result == 0 && Wnd != nullptr && IsWindow(Wnd))
          DefWindowProc(Wnd, Message.Msg, Message.WParam, Message.LParam);
        return;
      }
      break;
    case WM_MOUSELEAVE:
      if (MouseControl != nullptr &&
          (MouseControl == this ||
           (MouseControl->FParent == this && !Is<TWinControl>(MouseControl)))) {
        TControl* Old = MouseControl;
        MouseControl = nullptr;
        // The leave handlers may free this control.
        if (!Survives(this, [Old] { Old->Perform(CM_MOUSELEAVE, 0, 0); })) return;
      }
      break;
    case WM_KEYDOWN:
      if (Message.WParam == VK_ESCAPE && DragControl() != nullptr) {
        DragControl()->EndDrag(false);
        return;
      }
      break;
    default:
      break;
  }
  TControl::WndProc(Message);
}

bool TWinControl::IsControlMouseMsg(TMessage& Message) {
  TControl* Control = nullptr;
  HWND Wnd = FHandle.load();
  const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  if (Wnd != nullptr && GetCapture() == Wnd) {
    TControl* Captured = GetCaptureControl();
    if (Captured != nullptr && Captured != this && Captured->FParent == this) Control = Captured;
  } else {
    Control = ControlAtPos(P, false);
  }
  if (Control == nullptr) return false;
  Message.Result = Control->Perform(Message.Msg, Message.WParam,
                                    MAKELPARAM(P.X - Control->FLeft, P.Y - Control->FTop));
  return true;
}

void ControlDestroyed(TControl* Control) {
  if (MouseControl == Control) MouseControl = nullptr;
  forms_internal::DragControlDestroyed(Control);
}

// --- TWinControl: keys ---------------------------------------------------------------------

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

// A key whose handler (the form's, with KeyPreview, or the control's own)
// freed the control is used up: nothing of the control is touched again.
bool TWinControl::DoKeyDown(TMessage& Message) {
  TFreeWatch Watch(this);
  TWinControl* Top = TopParent();
  if (Top != this && Top->PreviewKeys() && Top->DoKeyDown(Message)) return true;
  if (Watch.Freed()) return true;
  auto Key = static_cast<Word>(Message.WParam);
  KeyDown(Key, KeyDataToShiftState(Message.LParam));
  Message.WParam = Key;
  return Key == 0 || Watch.Freed();
}

bool TWinControl::DoKeyUp(TMessage& Message) {
  TFreeWatch Watch(this);
  TWinControl* Top = TopParent();
  if (Top != this && Top->PreviewKeys() && Top->DoKeyUp(Message)) return true;
  if (Watch.Freed()) return true;
  auto Key = static_cast<Word>(Message.WParam);
  KeyUp(Key, KeyDataToShiftState(Message.LParam));
  Message.WParam = Key;
  return Key == 0 || Watch.Freed();
}

bool TWinControl::DoKeyPress(TMessage& Message) {
  TFreeWatch Watch(this);
  TWinControl* Top = TopParent();
  if (Top != this && Top->PreviewKeys() && Top->DoKeyPress(Message)) return true;
  if (Watch.Freed()) return true;
  // A character past one byte reaches the handlers as '?' (so a filter of
  // digits refuses it rather than seeing its low byte); unless a handler
  // changes the key, the window gets the character whole.
  const char Given = Message.WParam > 0xFF ? '?' : static_cast<char>(Message.WParam);
  char Key = Given;
  KeyPress(Key);
  if (Key != Given) Message.WParam = static_cast<unsigned char>(Key);
  return Key == '\0' || Watch.Freed();
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

bool IsKeyMsg(MSG& Msg) {
  if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
  TWinControl* Control = nullptr;
  for (HWND Wnd = Msg.hwnd; Wnd != nullptr && Control == nullptr;
       Wnd = (GetWindowLong(Wnd, GWL_STYLE) & WS_CHILD) ? GetParent(Wnd) : nullptr)
    Control = FindControl(Wnd);
  if (Control == nullptr) return false;
  return Control->Perform(CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

// Handled here so the one Dispatch in win_control.cpp stays readable: the
// key pre-processing, the reflected notifications and their CN_ answers.
bool TWinControl::DispatchInput(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!DoKeyDown(Message)) DefaultHandler(Message);
      return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (!DoKeyUp(Message)) DefaultHandler(Message);
      return true;
    case WM_CHAR:
      if (!DoKeyPress(Message)) DefaultHandler(Message);
      return true;
    case CM_ENTER:
      DoEnter();
      return true;
    case CM_EXIT:
      DoExit();
      return true;
    case WM_MOUSEWHEEL: {
      // A turn no control of the chain took goes to the window's own
      // procedure, whose default passes it up to the parent window. That
      // parent's controls have been asked already: there it only goes on up.
      if (WheelPassedUp == 0) {
        TFreeWatch Watch(this);
        Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
        if (Message.Result != 0 || Watch.Freed()) return true;
      }
      struct TPassing {
        TPassing() { ++WheelPassedUp; }
        ~TPassing() { --WheelPassedUp; }
      } Passing;
      DefaultHandler(Message);
      return true;
    }
    case WM_CONTEXTMENU: {
      // A right click over a windowless control is its context menu first.
      const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      if (!(P.X == -1 && P.Y == -1) && FHandle.load() != nullptr) {
        TControl* Child = ControlAtPos(ScreenToClient(P), false);
        if (Child != nullptr) {
          TFreeWatch Watch(this);
          Message.Result = Child->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
          if (Message.Result != 0 || Watch.Freed()) return true;
        }
      }
      return false;
    }
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: {
      Message.Result = 1;
      LRESULT Mask = 0;
      switch (Message.WParam) {
        case VK_TAB: Mask = DLGC_WANTTAB; break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: Mask = DLGC_WANTARROWS; break;
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_CANCEL: Mask = DLGC_WANTALLKEYS; break;
        default: break;
      }
      // A special key the control neither claims nor wants is a dialog key
      // of its form.
      if (Mask != 0 && Perform(CM_WANTSPECIALKEY, Message.WParam, Message.LParam) == 0 &&
          (Perform(WM_GETDLGCODE, 0, 0) & Mask) == 0 &&
          TopParent()->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam) != 0)
        return true;
      Message.Result = 0;
      return true;
    }
    case CN_CHAR:
    case CN_SYSCHAR:
      Message.Result = 1;
      // Alt+letter is an accelerator of the form whatever the control does
      // with plain characters.
      if ((Message.Msg == CN_SYSCHAR || (Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0) &&
          TopParent()->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0)
        return true;
      Message.Result = 0;
      return true;
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORDLG:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORMSGBOX:
    case CN_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSTATIC: {
      // A standard control paints in the control's font colour and brush.
      HDC DC = reinterpret_cast<HDC>(Message.WParam);
      SetTextColor(DC, COLORREF(ColorToRGB(FFont->GetColor())));
      SetBkColor(DC, COLORREF(ColorToRGB(FBrush->GetColor())));
      Message.Result = reinterpret_cast<LRESULT>(FBrush->GetHandle());
      return true;
    }
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case kVKeyToItem:
    case kCharToItem:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return Message.LParam != 0 && DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message);
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM: {
      HWND Wnd = FHandle.load();
      if (Wnd == nullptr || Message.WParam == 0) return false;
      HWND Child = GetDlgItem(Wnd, static_cast<int>(Message.WParam));
      return Child != nullptr && DoControlMsg(Child, Message);
    }
    default:
      return false;
  }
}

}  // namespace plat
