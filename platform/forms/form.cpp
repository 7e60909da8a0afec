/*
 * Implements top-level forms. Construction adds the form to Screen's list and destruction removes
 * it, fires OnDestroy at most once, then destroys the window, the children and the owned
 * components in that order. Show and Hide go through SetVisible, and Dispatch's CM_VISIBLECHANGED
 * then creates the handle, positions the form, fires OnShow or OnHide and shows or hides the
 * window. Close and ShowModal share CloseQuery and DoClose; the modal loop polls FModalResult and
 * calls CloseModal. Since any handler may delete the form, a TFreeWatch or Survives check follows
 * each event before a member is touched again.
 */
#include <algorithm>
#include <cctype>

#include "platform/forms/control_canvas.h"
#include "platform/forms/forms.h"
#include "platform/forms/forms_messages.h"
#include "platform/forms/internal/paint_on.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/thread.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "platform/user/settings.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TCustomForm, TWinControl, &NewComponent<TCustomForm>)
PLAT_IMPLEMENT_CLASS(TForm, TCustomForm, &NewComponent<TForm>)

namespace {

// The windows ShowModal disabled, to enable again afterwards.
struct TDisabledWindows {
  // Handles disabled by DisableTaskWindows, which only EnableTaskWindows turns back on.
  std::vector<HWND> Windows;
};

// Takes only visible, enabled windows, so a window that was already disabled stays disabled
// afterwards. Returns TRUE so the enumeration goes on.
BOOL CollectEnabled(HWND Wnd, LPARAM Param) {
  auto* List = reinterpret_cast<TDisabledWindows*>(Param);
  if (IsWindowVisible(Wnd) && IsWindowEnabled(Wnd)) List->Windows.push_back(Wnd);
  return TRUE;
}

// Disables the thread's visible, enabled top-level windows except Keep.
TDisabledWindows DisableTaskWindows(HWND Keep) {
  TDisabledWindows List;
  EnumThreadWindows(GetCurrentThreadId(), &CollectEnabled, reinterpret_cast<LPARAM>(&List));
  // Drops Keep before disabling, so the modal form itself stays usable.
  List.Windows.erase(std::remove(List.Windows.begin(), List.Windows.end(), Keep),
                     List.Windows.end());
  for (HWND Wnd : List.Windows) EnableWindow(Wnd, FALSE);
  return List;
}

void EnableTaskWindows(const TDisabledWindows& List) {
  // Skips windows destroyed while the modal loop ran.
  for (HWND Wnd : List.Windows)
    if (IsWindow(Wnd)) EnableWindow(Wnd, TRUE);
}

// Integer centring: a 320x240 form in a 1920x1040 area at (0, 0) goes to (800, 400). A form larger
// than the area gets negative offsets and overhangs both sides equally.
TRect CenteredIn(const TRect& Area, Integer Width, Integer Height) {
  return Bounds(Area.Left + (Area.Width() - Width) / 2, Area.Top + (Area.Height() - Height) / 2,
                Width, Height);
}

}  // namespace

// --- Helpers ---------------------------------------------------------------------------

TCustomForm* GetParentForm(TControl* Control) {
  while (Control != nullptr && Control->GetParent() != nullptr) Control = Control->GetParent();
  // Climbs to the topmost parent. A form docked in another form therefore yields the outer form,
  // and nullptr comes back when the root is no form.
  return dynamic_cast<TCustomForm*>(Control);
}

// Only the first single '&' decides: "Save &As" matches 'A', "R&&D" has no accelerator, and a
// trailing '&' is never read because the loop stops before the last character. Only VK's low byte
// is compared, case-insensitively.
bool IsAccel(Word VK, const std::string& Str) {
  for (size_t i = 0; i + 1 < Str.size(); ++i) {
    if (Str[i] != '&') continue;
    if (Str[i + 1] == '&') {
      ++i;  // "&&" is a plain ampersand
      continue;
    }
    return std::toupper(static_cast<unsigned char>(Str[i + 1])) ==
           std::toupper(static_cast<int>(VK & 0xFF));
  }
  return false;
}

std::string GetShortHint(const std::string& Hint) {
  // Only the first '|' splits: "Open|Opens a file|x" gives "Open".
  const size_t Bar = Hint.find('|');
  return Bar == std::string::npos ? Hint : Hint.substr(0, Bar);
}

std::string GetLongHint(const std::string& Hint) {
  const size_t Bar = Hint.find('|');
  // After the first '|': "Open|Opens a file" gives "Opens a file".
  return Bar == std::string::npos ? Hint : Hint.substr(Bar + 1);
}

TWinControl* FindWinControlAt(const TPoint& Pos) {
  // Walks up the parents only while the window has WS_CHILD, so the search stops at the top-level
  // window. It returns the nearest window that FindControl maps to a control.
  for (HWND Wnd = WindowFromPoint(Pos); Wnd != nullptr;
       Wnd = (GetWindowLong(Wnd, GWL_STYLE) & WS_CHILD) ? GetParent(Wnd) : nullptr)
    if (TWinControl* Control = FindControl(Wnd)) return Control;
  return nullptr;
}

// --- TCustomForm ---------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  // A new form starts hidden at (0, 0), 320x240, with its own colour and font rather than its
  // parent's.
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                   csDoubleClicks};
  FVisible = false;
  FLeft = 0;
  FTop = 0;
  FWidth = 320;
  FHeight = 240;
  SetColor(clBtnFace);
  FParentColor = false;
  FParentFont = false;
  // The form owns this canvas; the destructor deletes it last.
  auto* Canvas = new TControlCanvas();
  Canvas->SetControl(this);
  FCanvas = Canvas;
  // Registered only when Screen exists; the destructor removes it again.
  if (Screen != nullptr) Screen->FForms.push_back(this);
}

TCustomForm::~TCustomForm() {
  // FDestroyed keeps OnDestroy to one call. An exception it throws is handled here so it cannot
  // leave the destructor.
  Destroying();
  if (!FDestroyed) {
    FDestroyed = true;
    try {
      DoDestroy();
    } catch (...) {
      HandleControlException(this);
    }
  }
  // Clears Screen's pointers to this form so they do not outlive it.
  if (Screen != nullptr) {
    auto& Forms = Screen->FForms;
    Forms.erase(std::remove(Forms.begin(), Forms.end(), this), Forms.end());
    if (Screen->FActiveForm == this) {
      Screen->FActiveForm = nullptr;
      Screen->FActiveControl = nullptr;
    }
  }
  if (Application != nullptr && Application->FMainForm == this) Application->FMainForm = nullptr;
  // The window goes first, as for every windowed control, so that what
  // watches the form's messages sees its WM_DESTROY while the form's
  // children and components are still whole.
  DestroyHandle();
  // The children go while the form is still a form.
  while (GetControlCount() > 0) {
    // Takes the last child and removes it before deleting it, so the count falls by one on each
    // pass.
    TControl* Child = GetControl(GetControlCount() - 1);
    RemoveControl(Child);
    delete Child;
  }
  // Owned components go after the children.
  DestroyComponents();
  delete FCanvas;
  FCanvas = nullptr;
}

bool TCustomForm::ReadDescription() {
  return InitComponentRes(this);
}

// Create<T> calls this after ReadDescription, so OnCreate sees the loaded properties.
void TCustomForm::AfterConstruction() { DoCreate(); }

void TCustomForm::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  inherited::GetChildren(Proc, Root);
  // Components without a parent are reported only when this form is the root being written.
  if (Root != this) return;
  for (Integer i = 0; i < GetComponentCount(); ++i) {
    TComponent* Owned = GetComponent(i);
    if (!Owned->HasParent()) Proc(Owned);
  }
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::PaintWindow(HDC DC) {
  if (!OnPaint) {
    inherited::PaintWindow(DC);
    return;
  }
  // OnPaint may free the form: PaintHandler asks after this.
  static_cast<void>(forms_internal::PaintOn(FCanvas, DC, [this] { Paint(); }));
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // Clears every frame bit the base class may set, so only the switch below decides the frame.
  Params.Style &= ~DWORD(WS_CHILD | WS_POPUP | WS_CAPTION | WS_BORDER | WS_THICKFRAME |
                         WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_DLGFRAME);
  Params.Style |= WS_CLIPCHILDREN;
  TBorderIcons Icons = FBorderIcons;
  switch (FBorderStyle) {
    case bsNone:
      Params.Style |= WS_POPUP;
      // A borderless form gets no system menu, minimise, maximise or help button, whatever
      // FBorderIcons holds.
      Icons = {};
      break;
    case bsSingle:
      Params.Style |= WS_CAPTION | WS_BORDER;
      break;
    case bsSizeable:
      Params.Style |= WS_CAPTION | WS_THICKFRAME;
      break;
    case bsDialog:
      Params.Style |= WS_POPUP | WS_CAPTION;
      Params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      // A dialog keeps at most the system menu and help icons.
      Icons = Icons * TBorderIcons{biSystemMenu, biHelp};
      break;
    case bsToolWindow:
      Params.Style |= WS_CAPTION;
      Params.ExStyle |= WS_EX_TOOLWINDOW;
      Icons = Icons * TBorderIcons{biSystemMenu};
      break;
    case bsSizeToolWin:
      Params.Style |= WS_CAPTION | WS_THICKFRAME;
      Params.ExStyle |= WS_EX_TOOLWINDOW;
      Icons = Icons * TBorderIcons{biSystemMenu};
      break;
  }
  if (Icons.Contains(biSystemMenu)) Params.Style |= WS_SYSMENU;
  if (Icons.Contains(biMinimize)) Params.Style |= WS_MINIMIZEBOX;
  if (Icons.Contains(biMaximize)) Params.Style |= WS_MAXIMIZEBOX;
  // The context-help button is shown only when there is neither a minimise nor a maximise box.
  if (Icons.Contains(biHelp) && !Icons.Contains(biMinimize) && !Icons.Contains(biMaximize))
    Params.ExStyle |= WS_EX_CONTEXTHELP;
  if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
  // A form placed in another control (docked) is a plain child window.
  if (FParent != nullptr) {
    // A docked form loses every frame, popup, topmost and tool-window bit set above and becomes a
    // WS_CHILD of FParent.
    Params.Style &= ~DWORD(WS_POPUP | WS_CAPTION | WS_BORDER | WS_THICKFRAME | WS_SYSMENU |
                           WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_DLGFRAME);
    Params.Style |= WS_CHILD;
    Params.ExStyle &= ~DWORD(WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE |
                             WS_EX_CONTEXTHELP | WS_EX_TOPMOST);
    // The return skips the owner step below. An undocked form is owned by the main form's window
    // only when that window exists and is not this form; otherwise it has no owner.
    Params.WndParent = FParent->GetHandle();
    return;
  }
  // Dialogs stay above the main form.
  if (Application != nullptr && Application->FMainForm != nullptr &&
      Application->FMainForm != this && Application->FMainForm->HandleAllocated())
    Params.WndParent = Application->FMainForm->GetWindowHandle();
  else
    Params.WndParent = nullptr;
}

void TCustomForm::AdjustClientRect(TRect& Rect) {
  inherited::AdjustClientRect(Rect);
  // Insets each side by FBorderWidth: a 200x100 client rect with a border width of 4 becomes
  // 192x92.
  Rect = TRect{Rect.Left + FBorderWidth, Rect.Top + FBorderWidth, Rect.Right - FBorderWidth,
               Rect.Bottom - FBorderWidth};
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The border style only takes effect in CreateParams, so the window is rebuilt.
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  if (FBorderIcons == Value) return;
  FBorderIcons = Value;
  // Border icons also live only in CreateParams, hence the rebuild.
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (FFormStyle == Value) return;
  FFormStyle = Value;
  // Topmost-ness changes on the live window without a rebuild; CreateParams covers windows created
  // later.
  if (HWND Wnd = GetWindowHandle())
    SetWindowPos(Wnd, Value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TWindowState TCustomForm::GetWindowState() const {
  HWND Wnd = GetWindowHandle();
  // Without a handle the stored state is returned; with one the real window decides, so minimising
  // by the user shows up here.
  if (Wnd == nullptr) return FWindowState;
  if (IsIconic(Wnd)) return wsMinimized;
  if (IsZoomed(Wnd)) return wsMaximized;
  return wsNormal;
}

void TCustomForm::SetWindowState(TWindowState Value) {
  // Always stored, but applied only to a visible window; otherwise CM_VISIBLECHANGED applies it
  // when the form is shown.
  FWindowState = Value;
  HWND Wnd = GetWindowHandle();
  if (Wnd == nullptr || !FVisible) return;
  ShowWindow(Wnd, Value == wsMinimized   ? SW_MINIMIZE
                  : Value == wsMaximized ? SW_SHOWMAXIMIZED
                                         : SW_RESTORE);
}

void TCustomForm::SetBorderWidth(Integer Value) {
  // Negative widths and unchanged values are ignored.
  if (Value < 0 || Value == FBorderWidth) return;
  FBorderWidth = Value;
  Realign();
}

void TCustomForm::ApplyPosition() {
  // Centres in the first monitor's work area, or in an empty rect when there is no Screen.
  TRect Area = Screen != nullptr ? Screen->GetWorkAreaRect() : Rect(0, 0, 0, 0);
  TControl* Center = nullptr;
  // Screen and desktop centring both use that work area. Every other position returns here and
  // leaves the bounds as they are.
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
      break;
    case poOwnerFormCenter:
      Center = dynamic_cast<TCustomForm*>(GetOwner());
      if (Center == nullptr && Application != nullptr) Center = Application->FMainForm;
      break;
    case poMainFormCenter:
      if (Application != nullptr) Center = Application->FMainForm;
      break;
    default:
      return;
  }
  // A form never centres on itself; it falls back to the work area.
  if (Center == this) Center = nullptr;
  if (Center != nullptr) Area = Center->GetBoundsRect();
  const TRect R = CenteredIn(Area, FWidth, FHeight);
  SetBounds(R.Left, R.Top, R.Width(), R.Height());
}

void TCustomForm::Show() {
  // BringToFront runs only when showing did not free the form.
  if (Survives(this, [&] { SetVisible(true); })) BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

bool TCustomForm::CloseQuery() {
  bool CanClose = true;
  if (OnCloseQuery) OnCloseQuery(this, CanClose);
  return CanClose;
}

void TCustomForm::Close() {
  // For a modal form, setting mrCancel lets the ShowModal loop run CloseModal, which asks the
  // handlers.
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  // OnCloseQuery and OnClose may free the form themselves.
  TFreeWatch Watch(this);
  if (!CloseQuery() || Watch.Freed()) return;
  TCloseAction Action = caHide;
  DoClose(Action);
  if (Watch.Freed() || Action == caNone) return;
  // The main form ends the application for any action but caNone, even caFree or caMinimize.
  if (Application != nullptr && Application->FMainForm == this) {
    Application->Terminate();
    Hide();
  } else if (Action == caHide) {
    Hide();
  } else if (Action == caMinimize) {
    SetWindowState(wsMinimized);
  } else {
    Release();
  }
}

void TCustomForm::Release() {
  // Deletion is deferred: Dispatch deletes the form when CM_RELEASE arrives, after the running
  // handlers return. Without a handle nothing is posted.
  if (HWND Wnd = GetHandle()) PostMessage(Wnd, CM_RELEASE, 0, 0);
}

void TCustomForm::CloseModal() {
  TFreeWatch Watch(this);
  TCloseAction Action = caNone;
  // A refusal leaves Action at caNone.
  if (CloseQuery() && !Watch.Freed()) {
    Action = caHide;
    DoClose(Action);
  }
  if (Watch.Freed()) return;
  // caNone resets ModalResult to mrNone so the modal loop keeps running. caHide and caMinimize
  // keep the result, and the loop then ends; caFree also releases the form.
  if (Action == caNone)
    FModalResult = mrNone;
  else if (Action == caFree)
    Release();
}

Integer TCustomForm::ShowModal() {
  // Only a hidden, enabled form that is not already modal may run modally.
  if (FVisible || !FEnabled || FFormState.Contains(fsModal))
    throw EInvalidOperation("Cannot make a visible window modal");
  // Ends any mouse capture so another window cannot keep the input during the loop.
  if (HWND Captured = GetCapture()) {
    SendMessage(Captured, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  FFormState.Include(fsModal);
  HWND ActiveWindow = GetActiveWindow();
  // The handle must exist first so that DisableTaskWindows can leave it enabled.
  HandleNeeded();
  TDisabledWindows Disabled = DisableTaskWindows(GetWindowHandle());
  // A handler run by the loop may free the form: the loop ends, the other
  // windows come back, and the form's answer is Cancel.
  TFreeWatch Watch(this);
  try {
    FModalResult = mrNone;
    Show();
    if (!Watch.Freed()) SetActiveWindow(GetWindowHandle());
    // One message per pass. Termination forces mrCancel and ends the loop without running
    // CloseModal.
    while (!Watch.Freed() && FModalResult == mrNone) {
      Application->HandleMessage();
      if (Watch.Freed()) break;
      if (Application->GetTerminated())
        FModalResult = mrCancel;
      else if (FModalResult != mrNone)
        CloseModal();
    }
  } catch (...) {
    // On an exception the windows and the modal flag are restored before rethrowing.
    EnableTaskWindows(Disabled);
    if (!Watch.Freed()) FFormState.Exclude(fsModal);
    throw;
  }
  // The others come back before this one goes, so one of them is activated.
  EnableTaskWindows(Disabled);
  // Gives the activation back to the window that was active before ShowModal, when it still
  // exists.
  if (ActiveWindow != nullptr && IsWindow(ActiveWindow)) SetActiveWindow(ActiveWindow);
  if (Watch.Freed()) return mrCancel;
  FFormState.Exclude(fsModal);
  const TModalResult Result = FModalResult;
  Hide();
  // Hide runs OnHide, which may free the form; then the result saved before it is returned,
  // otherwise the current one, which OnHide may have changed.
  return Watch.Freed() ? Result : FModalResult;
}

// --- Focus ------------------------------------------------------------------------------------

void TCustomForm::SetActiveControl(TWinControl* Control) {
  // nullptr is accepted. A control equal to the form, on another form or unable to focus throws.
  // FreeNotification makes Notification clear the pointer when the control is freed.
  if (FActiveControl == Control) return;
  if (Control != nullptr && (Control == this || GetParentForm(Control) != this || !Control->CanFocus()))
    throw EInvalidOperation(sCannotFocus);
  FActiveControl = Control;
  if (Control != nullptr) Control->FreeNotification(this);
  if (FActive) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* Control) {
  const bool WasActive = FActive;
  SetActiveControl(Control);
  // An active form was already focused by SetActiveControl; an inactive one is focused here
  // explicitly.
  if (!WasActive && Control != nullptr) Control->SetFocus();
}

void TCustomForm::SetWindowFocus() {
  // Falls back to the form when there is no focusable active control.
  TWinControl* Target = FActiveControl != nullptr && FActiveControl->CanFocus() ? FActiveControl : this;
  if (HWND Wnd = Target->GetHandle())
    if (GetFocus() != Wnd) ::plat::SetFocus(Wnd);
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
  // When the focused control lies inside the removed Control, the focus record moves up to
  // Control's parent.
  if (Removing && FFocusedControl != nullptr && Control->ContainsControl(FFocusedControl))
    FFocusedControl = Control->GetParent();
  if (FActiveControl != nullptr && Control->ContainsControl(FActiveControl)) {
    FActiveControl = nullptr;
    // The focus goes back to the form itself.
    if (FActive && !GetComponentState().Contains(csDestroying))
      if (HWND Wnd = GetWindowHandle()) ::plat::SetFocus(Wnd);
  }
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
  // The form itself is recorded as no active control, while Screen still gets the control as
  // given.
  FActiveControl = Control != this ? Control : nullptr;
  if (FActiveControl != nullptr) FActiveControl->FreeNotification(this);
  if (Screen != nullptr) {
    Screen->FActiveControl = Control;
    Screen->FActiveForm = this;
  }
  return inherited::SetFocusedControl(Control);
}

void TCustomForm::SendCancelMode(TControl* Sender) {
  // Both the active control and the capture control get CM_CANCELMODE with Sender in LPARAM, even
  // when they are the same control.
  if (FActive && FActiveControl != nullptr)
    FActiveControl->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
  if (TControl* Captured = GetCaptureControl())
    Captured->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Clears every pointer to a component being freed.
  if (AComponent == FActiveControl) FActiveControl = nullptr;
  if (AComponent == FFocusedControl) FFocusedControl = nullptr;
  if (Screen != nullptr && AComponent == Screen->FActiveControl) Screen->FActiveControl = nullptr;
}

// --- Messages -----------------------------------------------------------------------------------

void TCustomForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ENTERIDLE:
      // A message box or standard dialog this form owns has nothing to do:
      // the application's idle step runs as in its own loops.
      if (Application != nullptr) Application->DoIdle();
      return;
    case CM_VISIBLECHANGED:
      // Showing: handle, position, OnShow under fsShowing, then the window shown in the stored
      // state, then the first tab stop as the active control when there is none.
      if (FVisible) {
        HandleNeeded();
        ApplyPosition();
        FFormState.Include(fsShowing);
        // OnShow, and the activation showing brings, may free the form.
        TFreeWatch Watch(this);
        try {
          DoShow();
        } catch (...) {
          if (!Watch.Freed()) FFormState.Exclude(fsShowing);
          throw;
        }
        if (Watch.Freed()) return;
        FFormState.Exclude(fsShowing);
        if (!FVisible) return;  // OnShow hid it again
        HWND Wnd = GetWindowHandle();
        ShowWindow(Wnd, FWindowState == wsMinimized   ? SW_SHOWMINIMIZED
                        : FWindowState == wsMaximized ? SW_SHOWMAXIMIZED
                                                      : SW_SHOW);
        if (Watch.Freed()) return;
        if (FActiveControl == nullptr) {
          // The first control in tab order gets the focus.
          if (TWinControl* First = FindNextControl(nullptr, true, true, false))
            FActiveControl = First;
        }
        // Focus moves only when this form is the active window.
        if (GetActiveWindow() == Wnd) SetWindowFocus();
      } else {
        // Hiding: OnHide first; the window is hidden only if the form survived it.
        if (!Survives(this, [&] { DoHide(); })) return;
        if (HWND Wnd = GetWindowHandle()) ShowWindow(Wnd, SW_HIDE);
      }
      return;
    case WM_ACTIVATE: {
      // The focus the activation moves (OnEnter, OnExit) and OnActivate
      // may free the form.
      TFreeWatch Watch(this);
      inherited::Dispatch(Message);
      if (Watch.Freed()) return;
      // The low word of WParam carries the activation state.
      if (LOWORD(uint32_t(Message.WParam)) != WA_INACTIVE) {
        Perform(CM_ACTIVATE, 0, 0);
        if (!Watch.Freed()) SetWindowFocus();
      } else {
        Perform(CM_DEACTIVATE, 0, 0);
      }
      return;
    }
    case CM_ACTIVATE:
      FActive = true;
      if (Screen != nullptr) {
        Screen->FActiveForm = this;
        Screen->FActiveControl = FActiveControl;
      }
      Activate();
      return;
    case CM_DEACTIVATE:
      FActive = false;
      Deactivate();
      return;
    case WM_CLOSE:
      Close();
      return;
    case CM_RELEASE:
      // Nothing may touch the form after this.
      delete this;
      return;
    case WM_SETFOCUS:
      // The form passes the focus on to its active control without taking
      // it itself first: recorded as focused, the form would forget that
      // control, and a form activated again (a modal form closed over it)
      // would keep the focus instead of giving it back.
      if (FActiveControl != nullptr && FActiveControl != this && FActiveControl->CanFocus()) {
        ::plat::SetFocus(FActiveControl->GetHandle());
        return;
      }
      inherited::Dispatch(Message);
      return;
    case CM_DIALOGKEY: {
      // A negative GetKeyState means held. With Alt held every key goes to the base class. Tab
      // without Ctrl moves to the next control, or to the previous one with Shift; Ctrl+Tab also
      // goes to the base class.
      if (GetKeyState(VK_MENU) >= 0) {
        switch (Message.WParam) {
          case VK_TAB:
            if (GetKeyState(VK_CONTROL) >= 0) {
              SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
              Message.Result = 1;
              return;
            }
            break;
          case VK_LEFT:
          case VK_RIGHT:
          case VK_UP:
          case VK_DOWN:
            // Arrows move among the active control's siblings, right and down forward. Result 1
            // marks the key handled. Without a parented active control the arrow returns unhandled
            // and never reaches the base class.
            if (FActiveControl != nullptr && FActiveControl->GetParent() != nullptr) {
              FActiveControl->GetParent()->SelectNext(
                  FActiveControl, Message.WParam == VK_RIGHT || Message.WParam == VK_DOWN, false);
              Message.Result = 1;
            }
            return;
          default:
            break;
        }
      }
      inherited::Dispatch(Message);
      return;
    }
    default:
      inherited::Dispatch(Message);
  }
}

}  // namespace plat
