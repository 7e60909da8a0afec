// The in-place window controls: TcbBarWinControl keeps a subclassed child
// window of the platform's edit class, shows it over the editor part while
// active and routes its keys, focus and mouse; TcbBarEditControl makes that
// window and paints the caption, frame and value while inactive.
#include <string>

#include "platform/controls/controls.h"
#include "platform/controls/edit.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_hooks.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "platform/rtl/free_watch.h"

namespace toolbars {

using namespace plat;

// Implements the in-place editing controls of window items. TcbBarWinControl subclasses an edit
// window: the window's procedure is replaced by an object instance that runs WndProc first, and
// CallPrevWndProc passes messages on to the original procedure. SetFocused fills the window from
// the item's Text, shows it over FEditRect and gives it the focus; on leaving, it reads the text
// back, hides the window, returns the focus and may save the text. TcbBarEditControl creates the
// window in its constructor, subclasses it and paints the caption, frame and value; Draw records
// FEditRect, which SetFocused needs. Each call into item handlers is followed by a check that the
// bar still owns this control.
PLAT_IMPLEMENT_CLASS(TcbBarWinControl, TcbBarItemControl, nullptr)
PLAT_IMPLEMENT_CLASS(TcbBarEditControl, TcbBarWinControl, &NewItemControl<TcbBarEditControl>)

namespace {

// The high bit of GetAsyncKeyState is set while the key is down at the time of the call, not at
// the time the message was queued.
bool AsyncKeyHeld(int Key) { return (GetAsyncKeyState(Key) & 0x8000) != 0; }

}  // namespace

// --- TcbBarWinControl ----------------------------------------------------------------------

TcbBarWinControl::TcbBarWinControl(TcbBarItemLink* ALink) : TcbBarItemControl(ALink) { FIsWindowed = true; }

// DestroyWindow puts the original window procedure back before the window is destroyed, so no
// later message reaches the freed object instance.
TcbBarWinControl::~TcbBarWinControl() { DestroyWindow(); }

TcbBarWindowItem* TcbBarWinControl::WindowItem() const { return dynamic_cast<TcbBarWindowItem*>(GetItem()); }

// The field behaves as a button only on a rotated vertical toolbar; everywhere else a click
// activates the editor.
bool TcbBarWinControl::CanClicked() const { return IsRotatedVerticalToolbar(FParent); }

void TcbBarWinControl::ControlInactivate(bool Immediately) {
  TcbBarItemControl::ControlInactivate(Immediately);
  // Unfocusing after the base inactivation reads the editor's text back, hides the window and
  // returns the focus.
  SetFocused(false);
}

void TcbBarWinControl::ControlPress(bool ByMouse) { SetFocused(true); }

void TcbBarWinControl::CreateWindow() {
  // Subclassing runs once per window: nothing happens without a window or when an instance is
  // already set. The previous procedure is stored before the new one is installed, so
  // CallPrevWndProc can forward to it from the first message on.
  if (FWindow == nullptr || FInstance != nullptr) return;
  FPrevWndProc = reinterpret_cast<TcbWindowProcedure>(GetWindowLongPtr(FWindow, GWLP_WNDPROC));
  FInstance = MakeObjectInstance([this](TMessage& Message) { WndProc(Message); });
  SetWindowLongPtr(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FInstance));
}

void TcbBarWinControl::DestroyWindow() {
  if (FWindow == nullptr) return;
  // Unfocusing first, while the window still exists, saves the text and moves the focus away from
  // it.
  SetFocused(false);
  HWND Window = FWindow;
  if (FInstance != nullptr) {
    // The original procedure is restored before the window is destroyed, so its WM_DESTROY goes
    // straight to the edit class and WndProc's WM_DESTROY branch does not run.
    SetWindowLongPtr(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FPrevWndProc));
    FreeObjectInstance(FInstance);
    FInstance = nullptr;
  }
  FWindow = nullptr;
  ::plat::DestroyWindow(Window);
}

std::string TcbBarWinControl::GetEditText() const {
  if (FWindow == nullptr) return std::string();
  // The whole text, however long: its length first.
  const auto Length = static_cast<size_t>(SendMessage(FWindow, WM_GETTEXTLENGTH, 0, 0));
  if (Length == 0) return std::string();
  // One byte more than the length leaves room for the terminator. For example, "abc" gives Length
  // 3 and a 4-byte buffer; WM_GETTEXT copies 3 characters plus the terminator and returns 3, and
  // the resize trims the buffer back to 3.
  std::string Text(Length + 1, '\0');
  const auto Got = static_cast<size_t>(
      SendMessage(FWindow, WM_GETTEXT, WPARAM(Text.size()), reinterpret_cast<LPARAM>(Text.data())));
  Text.resize(std::min(Got, Length));
  return Text;
}

bool TcbBarWinControl::BelongsTo(const TcbBarItemControl* Control, TCustomcbBarControl* Parent) {
  // Liveness is checked before Parent is used, so a freed bar is never dereferenced.
  return IsBarControlAlive(Parent) && Parent->IsOwnControl(Control);
}

void TcbBarWinControl::SetEditText(const std::string& Text) {
  if (FWindow == nullptr) return;
  // Parent is copied first because SetWindowText can run handlers that free this control; only the
  // local copy is safe to test afterwards.
  TCustomcbBarControl* Parent = FParent;
  // The window tells its change at once, to the item's handler.
  SetWindowText(FWindow, Text.c_str());
  if (!BelongsTo(this, Parent)) return;
  // With the editor hidden, the field paints the text itself, so it has to repaint.
  if (TcbBarWindowItem* Item = WindowItem(); Item != nullptr && Item->GetHideEditor()) Repaint();
}

void TcbBarWinControl::SetFocused(bool Active) {
  // Nothing happens when the control is already in the requested state, has no window or has no
  // parent bar.
  if (FFocused == Active || FWindow == nullptr || FParent == nullptr) return;
  TcbBarManager* Manager = GetBarManager();
  TCustomForm* Form = Manager != nullptr ? Manager->GetOwnerForm() : nullptr;
  if (Active) {
    // Remembers the window to give the focus back to; a missing or invisible one is replaced by
    // the owner form.
    FPrevFocus = GetFocus();
    if ((FPrevFocus == nullptr || !IsWindowVisible(FPrevFocus)) && Form != nullptr && Form->HandleAllocated())
      FPrevFocus = Form->GetHandle();
    SendMessage(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(FParent->GetFontHandle()), 0);
    // Non-flat fields get 2-pixel left and right margins; flat fields instead get a formatting
    // rectangle inset by 2 on every side, once the window is shown.
    if (!Flat()) SendMessage(FWindow, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 2));
    TCustomcbBarControl* Parent = FParent;
    // Activating the control can run handlers that free it or its bar, so the check after it
    // returns before anything of this is touched.
    if (!FPressed) ControlActivate(true);
    if (!IsBarControlAlive(Parent) || !Parent->IsOwnControl(this) || FWindow == nullptr) return;
    const TRect R = GetEditRect();
    // FALSE skips the repaint on the move; the window is shown right after it.
    MoveWindow(FWindow, R.Left, R.Top, R.Width(), R.Height(), FALSE);
    ShowWindow(FWindow, SW_SHOW);
    if (Flat()) {
      TRect Client;
      GetClientRect(FWindow, &Client);
      TRect Text{Client.Left + 2, Client.Top + 2, Client.Right - 2, Client.Bottom - 2};
      SendMessage(FWindow, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&Text));
    }
    // FSettingText keeps the EN_CHANGE caused by this fill from reaching OnCurChange in
    // TcbBarEditControl::WndProc.
    FSettingText = true;
    if (TcbBarWindowItem* Item = WindowItem()) SetEditText(Item->GetText());
    FSettingText = false;
    // FFocused is set before SetFocus, so the window's WM_SETFOCUS and any later WM_KILLFOCUS find
    // the field focused.
    FFocused = true;
    SetFocus(FWindow);
    return;
  }
  // Cleared first so that the WM_KILLFOCUS caused by moving the focus below takes WndProc's
  // unfocused path, which does not close the chain again.
  FFocused = false;
  // The text leaves the window before the focus does (a focus handler may
  // free this control).
  const std::string Text = GetEditText();
  // Text is saved only when the manager always saves text and the user is not cancelling. Escape
  // held alone discards the text; Escape held together with Ctrl or Alt still saves it.
  const bool Save = Manager != nullptr && Manager->GetAlwaysSaveText() &&
                    (!AsyncKeyHeld(VK_ESCAPE) || AsyncKeyHeld(VK_CONTROL) || AsyncKeyHeld(VK_MENU));
  ShowWindow(FWindow, SW_HIDE);
  HWND Previous = FPrevFocus;
  FPrevFocus = nullptr;
  TcbBarItem* Item = GetItem();
  // The watch tells whether the focus handlers run below freed the item, which SetText must not
  // then be called on.
  plat::TFreeWatch ItemWatch(Item);
  // During form activation the focus is not moved.
  if (Manager == nullptr || !Manager->GetInFormActivation()) {
    // Focus goes to the remembered window if it still exists and is visible, else to the owner
    // form if it is visible, else to the window after the form.
    if (Previous != nullptr && IsWindow(Previous) && IsWindowVisible(Previous))
      SetFocus(Previous);
    else if (Form != nullptr && Form->HandleAllocated() && IsWindowVisible(Form->GetHandle()))
      SetFocus(Form->GetHandle());
    else if (Form != nullptr && Form->HandleAllocated())
      SetFocus(::plat::GetWindow(Form->GetHandle(), GW_HWNDNEXT));
  }
  // Saving goes through SetText, so OnChange fires only when the text differs from Text.
  if (Save && !ItemWatch.Freed())
    if (auto* WindowItem = dynamic_cast<TcbBarWindowItem*>(Item)) WindowItem->SetText(Text);
}

TRect TcbBarWinControl::GetEditRect() const {
  // A disabled field has an empty editor rectangle, so the window would be shown with zero size.
  if (!GetEnabled()) return TRect();
  TRect R = FEditRect;
  // A hidden editor collapses to zero width at its left edge: the window still takes the focus and
  // keys, but the field paints the text.
  if (TcbBarWindowItem* Item = WindowItem(); Item != nullptr && Item->GetHideEditor()) R.Right = R.Left;
  return R;
}

void TcbBarWinControl::CallPrevWndProc(TMessage& Message) {
  // Without a stored procedure or window the message is dropped and its Result is left as it was.
  if (FPrevWndProc == nullptr || FWindow == nullptr) return;
  Message.Result = CallWindowProc(FPrevWndProc, FWindow, Message.Msg, Message.WParam, Message.LParam);
}

void TcbBarWinControl::RemovePendingChars() {
  if (FWindow == nullptr) return;
  MSG Msg;
  // Drains every WM_CHAR queued for the window, so a Tab, Enter or Escape that left the field does
  // not also arrive as a typed character.
  while (PeekMessage(&Msg, FWindow, WM_CHAR, WM_CHAR, PM_REMOVE)) {
  }
}

void TcbBarWinControl::WndProc(TMessage& Message) {
  // Parent and Item are read before any handler runs, because a handler may free this control;
  // Alive tests only these copies.
  TCustomcbBarControl* Parent = FParent;
  TcbBarWindowItem* Item = WindowItem();
  // Every handler below may run application code that frees the window,
  // its bar or its item.
  auto Alive = [this, Parent] { return IsBarControlAlive(Parent) && Parent->IsOwnControl(this); };
  switch (Message.Msg) {
    case WM_SETFOCUS:
      if (Item != nullptr) Item->DoEnter();
      if (Alive()) CallPrevWndProc(Message);
      return;
    case WM_KILLFOCUS: {
      // The item hears it has lost the focus, unless a handler of the
      // bars' closing freed it.
      plat::TFreeWatch ItemWatch(Item);
      auto Exit = [Item, &ItemWatch] {
        if (Item != nullptr && !ItemWatch.Freed()) Item->DoExit();
      };
      // A focused field losing the focus closes the whole chain of bars, then the item hears
      // OnExit.
      if (FFocused) {
        CallPrevWndProc(Message);
        if (Alive()) Parent->HideAll();
        Exit();
        return;
      }
      // An unfocused field on a toolbar keeps the chain open when the focus moves to the bar
      // window itself or to one of the bar's windows.
      if (dynamic_cast<TcbBarControl*>(Parent) != nullptr) {
        // Where the focus goes: the bar window itself, or a window of it.
        HWND Gets = reinterpret_cast<HWND>(Message.WParam);
        if (Gets != nullptr && Gets != Parent->GetHandle()) {
          // Climbs at most two parents from the receiving window: one step, then a second unless
          // the first parent is already a bar control or the bar itself.
          Gets = ::plat::GetParent(Gets);
          if (Gets != nullptr && Gets != Parent->GetHandle() &&
              dynamic_cast<TcbBarControl*>(FindControl(Gets)) == nullptr)
            Gets = ::plat::GetParent(Gets);
        }
        // Focus leaving for any other window: queued characters are dropped, the chain closes and
        // the item hears OnExit.
        if (Gets != Parent->GetHandle()) {
          CallPrevWndProc(Message);
          RemovePendingChars();
          if (Alive()) Parent->HideAll();
          Exit();
          return;
        }
      }
      CallPrevWndProc(Message);
      return;
    }
    case WM_KEYDOWN:
    case WM_KEYUP: {
      Word Key = Word(Message.WParam);
      if (Item != nullptr) {
        const TShiftState Shift = KeyDataToShiftState(Message.LParam);
        // A key handler may change Key or set it to 0 to swallow the message.
        if (Message.Msg == WM_KEYDOWN)
          Item->DoKeyDown(Key, Shift);
        else
          Item->DoKeyUp(Key, Shift);
        if (!Alive()) return;
      }
      // A zeroed Key ends here; a changed Key replaces the original in the message.
      if (Key == 0) return;
      Message.WParam = Key;
      if (Message.Msg == WM_KEYDOWN) {
        if (Key == VK_TAB) {
          RemovePendingChars();
          // Tab is sent to the bar window instead of the edit window, with its queued character
          // dropped.
          SendMessage(Parent->GetHandle(), Message.Msg, Message.WParam, Message.LParam);
          return;
        }
        if (Key == VK_RETURN || Key == VK_ESCAPE) {
          // Leaving the field runs OnCloseUp and OnExit, which may free
          // this control or its bar.
          Parent->SetKeySelectedItem(nullptr);
          if (!Alive()) return;
          RemovePendingChars();
          // Escape reselects this control on the bar, keeping the bar open; Enter closes the whole
          // chain.
          if (Key == VK_ESCAPE)
            Parent->SetSelectedItem(this);
          else
            Parent->HideAll();
          return;
        }
      }
      CallPrevWndProc(Message);
      return;
    }
    case WM_CHAR: {
      char Key = char(Message.WParam);
      // Only single-byte characters reach OnKeyPress; the handler may replace the character or
      // swallow it by setting it to 0.
      if (Item != nullptr && Message.WParam < 0x100) {
        Item->DoKeyPress(Key);
        if (!Alive()) return;
        if (Key == 0) return;
        Message.WParam = WPARAM(static_cast<unsigned char>(Key));
      }
      CallPrevWndProc(Message);
      return;
    }
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      if (Message.Msg == WM_SYSKEYDOWN) {
        // FSysKeyCount counts the system key-downs this window has seen, so a key-up whose
        // key-down went elsewhere is dropped.
        ++FSysKeyCount;
      } else if (FSysKeyCount == 0) {
        return;
      } else {
        --FSysKeyCount;
      }
      // Alt going down on its own passes to the window unchanged.
      if (Message.Msg == WM_SYSKEYDOWN && Message.WParam == VK_MENU) {
        CallPrevWndProc(Message);
        return;
      }
      // Any other system key resets the count and closes the chain; Shift+F10 ends there.
      FSysKeyCount = 0;
      Parent->HideAll();
      if (Message.WParam == VK_F10 && AsyncKeyHeld(VK_SHIFT)) return;
      // The chain is closed: the keyboard hook sees the key first (a lone
      // Alt or F10 opens the main menu), and only a key it leaves goes on
      // as the window's own.
      if (Message.WParam == VK_MENU) AltPressed = true;
      // InPlaceKeyCall is set only for the duration of the hook call and is cleared on both normal
      // return and exception.
      InPlaceKeyCall = true;
      LRESULT Handled = 0;
      try {
        Handled = BarKeyboardHookProc(HC_ACTION, Message.WParam, Message.LParam);
      } catch (...) {
        InPlaceKeyCall = false;
        throw;
      }
      InPlaceKeyCall = false;
      // A key the hook did not handle goes to the window, if the control and its window still
      // exist.
      if (Handled == 0 && Alive() && FWindow != nullptr) CallPrevWndProc(Message);
      return;
    }
    case WM_RBUTTONDOWN: {
      POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      // A right click is converted to the bar's client coordinates and sent to the bar window
      // instead of the edit.
      MapWindowPoints(FWindow, Parent->GetHandle(), &P, 1);
      SendMessage(Parent->GetHandle(), WM_RBUTTONDOWN, Message.WParam, MAKELPARAM(P.X, P.Y));
      return;
    }
    case WM_DESTROY: {
      // The window is being destroyed by something other than DestroyWindow: the control
      // unfocuses, lets the edit class finish, removes its subclass and forgets the window.
      SetFocused(false);
      CallPrevWndProc(Message);
      if (FInstance != nullptr && FWindow != nullptr) {
        SetWindowLongPtr(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FPrevWndProc));
        FreeObjectInstance(FInstance);
        FInstance = nullptr;
      }
      FWindow = nullptr;
      return;
    }
    default:
      break;
  }
  // Mouse messages from WM_MOUSEMOVE through WM_MOUSEWHEEL are checked against the item's parts.
  if (Message.Msg >= WM_MOUSEMOVE && Message.Msg <= WM_MOUSEWHEEL && FLink != nullptr) {
    // The caption part of an active field takes no mouse.
    POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    // Wheel messages carry screen coordinates and the others window coordinates; both are
    // converted to the bar's client coordinates.
    if (Message.Msg == WM_MOUSEWHEEL) ScreenToClient(Parent->GetHandle(), &P);
    else MapWindowPoints(FWindow, Parent->GetHandle(), &P, 1);
    const TPoint At{P.X, P.Y};
    // A point inside the item but outside the editor rectangle lies over the caption, and the
    // message is swallowed there.
    if (!PointInRect(GetEditRect(), At) && PointInRect(FLink->GetItemRect(), At)) return;
  }
  CallPrevWndProc(Message);
}

// --- TcbBarEditControl ---------------------------------------------------------------------

TcbBarEditControl::TcbBarEditControl(TcbBarItemLink* ALink) : TcbBarWinControl(ALink) { CreateWindow(); }

void TcbBarEditControl::CreateWindow() {
  // A parent bar with a window handle is needed; without one FWindow stays nil.
  if (FWindow != nullptr || FParent == nullptr || !FParent->HandleAllocated()) return;
  // Created without WS_VISIBLE; SetFocused sizes the window and shows it.
  FWindow = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 100, 100, FParent->GetHandle(),
                           nullptr, nullptr, nullptr);
  if (FWindow == nullptr) return;
  auto* Edit = dynamic_cast<TcbBarEdit*>(GetItem());
  if (Edit != nullptr) {
    // The initial fill is marked as the control's own, so it does not report OnCurChange.
    FSettingText = true;
    SetEditText(Edit->GetText());
    FSettingText = false;
    // A MaxLength of 0 sets the edit class's own largest limit.
    SendMessage(FWindow, EM_LIMITTEXT, WPARAM(Edit->GetMaxLength()), 0);
  }
  // Subclassing comes last, once the window exists and holds the item's text.
  TcbBarWinControl::CreateWindow();
}

void TcbBarEditControl::ControlPress(bool ByMouse) {
  TCustomcbBarControl* Parent = FParent;
  TcbBarWinControl::ControlPress(ByMouse);
  // Focusing the field runs OnEnter, which may free this control or its bar.
  if (BelongsTo(this, Parent) && FFocused && FWindow != nullptr) SendMessage(FWindow, EM_SETSEL, 0, LPARAM(-1));
}

bool TcbBarEditControl::DrawSelected() const {
  // A field is never drawn selected while its bar is being customized.
  return TcbBarWinControl::DrawSelected() && (FParent == nullptr || !FParent->IsCustomizing());
}

void TcbBarEditControl::SetFocused(bool Active) {
  if (Active && !FFocused && FWindow != nullptr) {
    auto* Edit = dynamic_cast<TcbBarEdit*>(GetItem());
    // A hidden editor is made read-only too; the flag is set before the base class shows the
    // window.
    const bool ReadOnly = Edit != nullptr && (Edit->GetReadOnly() || Edit->GetHideEditor());
    SendMessage(FWindow, EM_SETREADONLY, ReadOnly ? TRUE : FALSE, 0);
  }
  TcbBarWinControl::SetFocused(Active);
}

void TcbBarEditControl::SetEditText(const std::string& Text) {
  TCustomcbBarControl* Parent = FParent;
  TcbBarWinControl::SetEditText(Text);
  // Setting the text selects all of it, if the control and its window survived the change
  // handlers.
  if (BelongsTo(this, Parent) && FWindow != nullptr) SendMessage(FWindow, EM_SETSEL, 0, LPARAM(-1));
}

void TcbBarEditControl::WndProc(TMessage& Message) {
  // Enter and Tab commit the editor's text through SetText before the base handling; Enter also
  // brings the link, or its source link, to the top of the recent list.
  if (Message.Msg == WM_KEYDOWN && (Message.WParam == VK_RETURN || Message.WParam == VK_TAB)) {
    if (Message.WParam == VK_RETURN && FLink != nullptr) {
      TcbBarItemLink* Link = FLink->GetSourceLink() != nullptr ? FLink->GetSourceLink() : FLink;
      Link->BringToTopInRecentList(true);
    }
    TCustomcbBarControl* Parent = FParent;
    HWND Window = FWindow;
    if (TcbBarWindowItem* Item = WindowItem()) Item->SetText(GetEditText());
    // A handler that closed the bar ends it here.
    if (!IsBarControlAlive(Parent) || !Parent->IsOwnControl(this) || FWindow != Window || Window == nullptr ||
        !IsWindowVisible(Window))
      return;
  } else if (Message.Msg == WM_COMMAND && HIWORD(uint32_t(Message.WParam)) == EN_CHANGE) {
    // EN_CHANGE reports typed edits through OnCurChange, leaving out fills made by the control
    // itself; the message is not passed on.
    if (!FSettingText)
      if (TcbBarWindowItem* Item = WindowItem()) Item->DoCurChange();
    return;
  }
  TcbBarWinControl::WndProc(Message);
}

bool TcbBarEditControl::ShowsCaption() const {
  auto* Edit = dynamic_cast<TcbBarEdit*>(GetItem());
  // Off toolbars the caption is always shown; on a toolbar it is shown only with ShowCaption.
  return dynamic_cast<TcbBarControl*>(FParent) == nullptr || (Edit != nullptr && Edit->GetShowCaption());
}

Integer TcbBarEditControl::GetCaptionWidth() const {
  if (!ShowsCaption() || FParent == nullptr || !FParent->HandleAllocated()) return 0;
  const std::string Caption = StripHotkey(GetCaption());
  TCanvas* Canvas = FParent->GetCanvas();
  Canvas->GetFont()->Assign(FParent->GetFont());
  // The extra pixels match DrawEditCaption's layout. For example, a 40-pixel caption takes 51
  // pixels when flat (40 + 11) and 46 otherwise (40 + 2 + 4 of gap).
  return Canvas->TextWidth(Caption) + (Flat() ? 11 : 6);
}

Integer TcbBarEditControl::GetHeight() const {
  if (FParent == nullptr) return 0;
  Integer Result = FParent->GetButtonHeight();
  // With a caption shown, the field is at least as tall as the bar's items.
  if (ShowsCaption()) Result = std::max(Result, FParent->GetItemHeight());
  return Result;
}

// The smallest width keeps 20 pixels for the editor beside the caption.
Integer TcbBarEditControl::GetMinWidth() const { return GetCaptionWidth() + 20; }

Integer TcbBarEditControl::GetWidth() const {
  return GetCaptionWidth() + (FLink != nullptr ? FLink->GetWidth() : 0);
}

void TcbBarEditControl::WidthChanged() {
  if (FParent != nullptr) FParent->RecalcBar();
}

void TcbBarEditControl::Draw(const TRect& R, Integer Kind) {
  // Nothing is painted for a rectangle with no width, or without a parent bar or bar manager.
  if (R.Width() <= 0 || FParent == nullptr || GetBarManager() == nullptr) return;
  const bool Selected = DrawSelected();
  TRect Rest = R;
  if (ShowsCaption()) DrawEditCaption(Rest, Selected);
  DrawEditFrame(Rest, Selected);
  // FEditRect is recorded only while the field is enabled; GetEditRect returns an empty rectangle
  // for a disabled field anyway.
  if (GetEnabled()) FEditRect = Rest;
  // While focused, the edit window covers the value, so the value is painted only when the field
  // is not focused or is disabled.
  if (!FFocused || !GetEnabled()) DrawEditValue(Rest);
}

void TcbBarEditControl::DrawEditCaption(TRect& R, bool Selected) {
  TCanvas* Canvas = FParent->GetCanvas();
  Canvas->GetFont()->Assign(FParent->GetFont());
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  const bool InMenu = dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr;
  const bool IsFlat = Flat();
  const bool SelectedInMenu = Selected && InMenu;
  const Integer TextWidth = Canvas->TextWidth(StripHotkey(GetCaption()));
  TRect Part = R;
  // The caption part is the text width plus 11 when flat, or plus 2 and then a 4-pixel gap; the
  // rest of R starts after that.
  Part.Right = Part.Left + TextWidth + (IsFlat ? 11 : 2);
  R.Left = Part.Right + (IsFlat ? 0 : 4);
  // Flat and selected in a menu: a selection frame one pixel wider, with the fill inside it.
  if (IsFlat && SelectedInMenu) {
    ++Part.Right;
    DrawSelectionFrame(DC, Part);
    Part = TRect{Part.Left + 1, Part.Top + 1, Part.Right - 1, Part.Bottom - 1};
  }
  FillRect(DC, &Part, SelectedInMenu ? FParent->GetSelBrush() : FParent->GetCurrentBrush());
  // Flat captions keep 5 pixels free to the right of the text.
  if (IsFlat) Part.Right -= 5;
  DrawItemText(GetCaption(), false, SelectedInMenu, GetEnabled(), true, Part);
  if (!IsFlat) {
    // Non-flat fields fill the gap between the caption and the frame in the bar colour.
    const TRect Gap{Part.Right, R.Top, R.Left, R.Bottom};
    FillRect(DC, &Gap, FParent->GetCurrentBrush());
  }
}

void TcbBarEditControl::DrawEditFrame(TRect& R, bool Selected) {
  TCanvas* Canvas = FParent->GetCanvas();
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  const bool IsFlat = Flat();
  const bool OnToolbar = dynamic_cast<TcbBarControl*>(FParent) != nullptr;
  const bool Enabled = GetEnabled();
  // Selected: the selection frame when flat, a sunken edge otherwise. Unselected: the bar colour,
  // except flat fields in menus or disabled on a toolbar, which get the button-shadow colour.
  if (Selected) {
    if (IsFlat) {
      DrawSelectionFrame(DC, R);
    } else {
      TRect Edge = R;
      DrawEdge(DC, &Edge, BDR_SUNKENOUTER, BF_RECT);
    }
  } else if (!IsFlat || (OnToolbar && Enabled)) {
    FrameRect(DC, &R, FParent->GetCurrentBrush());
  } else {
    FrameRect(DC, &R, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  // R shrinks by one pixel for the outer frame and, when not flat, by one more for an inner frame,
  // which is highlight-coloured when disabled.
  R = TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
  if (!IsFlat) {
    FrameRect(DC, &R, Enabled ? FParent->GetCurrentBrush() : GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    R = TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
  }
}

void TcbBarEditControl::DrawEditValue(const TRect& R) {
  // An empty or inverted rectangle paints nothing.
  if (R.Right <= R.Left || R.Bottom <= R.Top) return;
  TCanvas* Canvas = FParent->GetCanvas();
  const bool Enabled = GetEnabled();
  // A disabled non-flat field shows no value, only the bar colour.
  if (!Enabled && !Flat()) {
    Canvas->RequiredState(csAllValid);
    FillRect(Canvas->GetHandle(), &R, FParent->GetCurrentBrush());
    return;
  }
  auto* Edit = dynamic_cast<TcbBarEdit*>(GetItem());
  if (Edit == nullptr) return;
  Canvas->GetFont()->Assign(FParent->GetFont());
  if (Enabled) {
    Canvas->GetFont()->SetColor(clWindowText);
    Canvas->GetBrush()->SetColor(clWindow);
  } else {
    Canvas->GetFont()->SetColor(clGrayText);
    Canvas->GetBrush()->SetColor(clBtnFace);
  }
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  // Clips drawing to the value rectangle; the DC is restored only when the bar survives, since the
  // DC belongs to that bar.
  const int Saved = SaveDC(DC);
  IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
  // A combo's OnDrawItem may free the item, or the bar whose DC this is.
  if (Survives(FParent, [&] { Edit->DrawValue(Canvas, R, FLink); })) RestoreDC(DC, Saved);
}

}  // namespace toolbars
