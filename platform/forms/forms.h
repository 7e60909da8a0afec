// Forms, the application and the screen. A form is a top-level windowed
// control made from its form description (Create<T>) or bare (the
// constructor); it is shown modeless (Show) or modal (ShowModal: a nested
// loop with the thread's other windows disabled until ModalResult is set),
// tracks its active control and runs the dialog keys (Tab order, arrows,
// Enter and Esc through CM_DIALOGKEY, "&" accelerators through
// CM_DIALOGCHAR). The application runs the message loop with idle
// processing and catches what escapes a handler; the screen holds the
// global cursor, the registered cursors and the forms; Mouse the pointer.
//
// TCustomForm is implemented in form.cpp, TApplication and THintWindow in
// application.cpp, TScreen and TMouse in screen.cpp.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/rtl/rtl_fwd.h"

namespace plat {

enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TPosition : uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter,
};
// Multiple-document styles are never used.
enum TFormStyle : uint8_t { fsNormal, fsStayOnTop };
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
enum TFormStateItem : uint8_t { fsCreating, fsVisible, fsShowing, fsModal, fsActivated };
using TFormState = TSet<TFormStateItem>;

using TModalResult = Integer;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;
using TExceptionEvent = TEvent<void(TObject* Sender, Exception* E)>;
using TIdleEvent = TEvent<void(TObject* Sender, bool& Done)>;

class TCustomForm : public TWinControl {
  PLAT_DECLARE_CLASS(TCustomForm, TWinControl)
  // A bare form: nothing read (the design's CreateNew).
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  // A form of class T read from the description stored under T's class
  // name (when there is one), then OnCreate.
  template <class T>
  static T* Create(TComponent* AOwner) {
    T* Form = new T(AOwner);
    try {
      Form->ReadDescription();
      Form->AfterConstruction();
    } catch (...) {
      delete Form;
      throw;
    }
    return Form;
  }
  // Reads the stored description of the form's class; false when none.
  bool ReadDescription();
  // Fires OnCreate; Create<T> calls it once the form is read.
  virtual void AfterConstruction();

  void Show();
  void Hide();
  // Asks OnCloseQuery, then OnClose with the action caHide: hides, frees
  // (through Release), minimises or keeps the form; the main form ends the
  // application. A modal form only sets ModalResult to mrCancel.
  void Close();
  virtual bool CloseQuery();
  // Frees the form once the handlers now running have returned.
  void Release();
  // Runs a nested loop until ModalResult is set, with the thread's other
  // windows disabled; returns the result.
  virtual Integer ShowModal();
  TModalResult GetModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }

  TWinControl* GetActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Control);
  void FocusControl(TWinControl* Control);
  // Moves the focus off Control (hidden, disabled or removed).
  void DefocusControl(TWinControl* Control, bool Removing);
  // Ends the mouse capture, dropped lists and pressed buttons.
  void SendCancelMode(TControl* Sender);
  bool GetActive() const { return FActive; }
  TFormState GetFormState() const { return FFormState; }
  // There is no designer at run time.
  TObject* GetDesigner() const { return nullptr; }

  TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons GetBorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  TPosition GetPosition() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TFormStyle GetFormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  TWindowState GetWindowState() const;
  void SetWindowState(TWindowState Value);
  bool GetKeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }
  Integer GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(Integer Value);
  TCanvas* GetCanvas() const { return FCanvas; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;
  TNotifyEvent OnDestroy;

  void Dispatch(TMessage& Message) override;
  void PaintWindow(HDC DC) override;
  // The controls, then (for the form's own description) the components it
  // owns that are no controls: timers, menus, non-visual components.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void AdjustClientRect(TRect& Rect) override;
  bool PreviewKeys() override { return FKeyPreview; }
  bool SetFocusedControl(TWinControl* Control) override;
  void DefocusChild(TWinControl* Control, bool Removing) override {
    DefocusControl(Control, Removing);
  }
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void Activate();
  virtual void Deactivate();
  virtual void DoClose(TCloseAction& Action);
  virtual void Paint();
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TApplication;
  void CloseModal();
  void ApplyPosition();
  void SetWindowFocus();

  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition FPosition = poDesigned;
  TFormStyle FFormStyle = fsNormal;
  TWindowState FWindowState = wsNormal;
  bool FKeyPreview = false;
  Integer FBorderWidth = 0;
  TModalResult FModalResult = mrNone;
  TFormState FFormState;
  TWinControl* FActiveControl = nullptr;
  bool FActive = false;
  bool FDestroyed = false;
  TCanvas* FCanvas;
};

class TForm : public TCustomForm {
  PLAT_DECLARE_CLASS(TForm, TCustomForm)
  using TCustomForm::TCustomForm;
};

// The form a control is on, or nil.
TCustomForm* GetParentForm(TControl* Control);
// Whether Str marks VK (a character key) as its accelerator ("&Save": S).
bool IsAccel(Word VK, const std::string& Str);
// The hint text before "|", and after it (the whole text without one).
std::string GetShortHint(const std::string& Hint);
std::string GetLongHint(const std::string& Hint);
// The windowed control under a screen point, or nil.
TWinControl* FindWinControlAt(const TPoint& Pos);

// A small top-level window showing a hint.
class THintWindow : public TCustomControl {
  PLAT_DECLARE_CLASS(THintWindow, TCustomControl)
  explicit THintWindow(TComponent* AOwner);
  // Shows Hint in Rect (screen coordinates).
  virtual void ActivateHint(const TRect& Rect, const std::string& Hint);
  // The rectangle the hint needs, at (0, 0).
  virtual TRect CalcHintRect(Integer MaxWidth, const std::string& Hint);
  void ReleaseHandle() { DestroyHandle(); }
  void Paint() override;

 protected:
  void CreateParams(TCreateParams& Params) override;
};

class TApplication : public TComponent {
  PLAT_DECLARE_CLASS(TApplication, TComponent)
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  void Initialize() {}
  // Makes a form of class T owned by the application (read from its
  // description); the first one becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = TCustomForm::Create<T>(this);
    if (FMainForm == nullptr) {
      Reference->HandleNeeded();
      FMainForm = Reference;
    }
  }
  // Shows the main form and runs the message loop until the application
  // ends (the main form closes or Terminate is called).
  void Run();
  void Terminate();
  bool GetTerminated() const { return FTerminated; }
  // Handles everything waiting, input and paints included, without waiting.
  void ProcessMessages();
  // Handles one message, or goes idle (and then waits) when there is none.
  void HandleMessage();
  // The idle step without the wait: OnIdle, then (when it is done) the
  // controls' action updates, then the control DCs handed back. Message
  // loops of their own call it whenever their queue is empty, before they
  // wait; the loops of the application, of modal forms and (through
  // WM_ENTERIDLE to their owner form) of the standard dialogs already do.
  // Returns OnIdle's Done: false asks to be called again before waiting.
  // Exceptions of the idle handlers go to HandleException.
  bool DoIdle();
  // The exception being caught: shown, unless it is EAbort or OnException
  // takes it.
  void HandleException(TObject* Sender);
  virtual void ShowException(Exception* E);
  Integer MessageBox(const std::string& Text, const std::string& Caption, Integer Flags);
  // Help is not provided: both answer false.
  bool HelpContext(Integer Context) { return false; }
  bool HelpCommand(Integer Command, intptr_t Data) { return false; }
  void Minimize();
  void Restore();

  TCustomForm* GetMainForm() const { return FMainForm; }
  const std::string& GetTitle() const { return FTitle; }
  void SetTitle(const std::string& Value);
  std::string GetExeName() const;
  // The hidden application window (subclassable, may hold the capture).
  HWND GetHandle();
  bool GetActive() const;
  bool GetShowMainForm() const { return FShowMainForm; }
  void SetShowMainForm(bool Value) { FShowMainForm = Value; }

  // Hints.
  const std::string& GetHint() const { return FHint; }
  void SetHint(const std::string& Value);
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  Integer GetHintPause() const { return FHintPause; }
  void SetHintPause(Integer Value) { FHintPause = Value; }
  Integer GetHintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(Integer Value) { FHintHidePause = Value; }
  bool GetHintShortCuts() const { return FHintShortCuts; }
  void SetHintShortCuts(bool Value) { FHintShortCuts = Value; }
  void CancelHint();
  THintWindow* GetHintWindow() const { return FHintWindow; }

  TNotifyEvent OnHint;
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;
  TIdleEvent OnIdle;
  TExceptionEvent OnException;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TCustomForm;
  bool ProcessMessage(MSG& Msg);
  void Idle();
  void HintMouseMessage(TControl* Control, const MSG& Msg);
  void HintTimerExpired();
  void AppWndProc(TMessage& Message);

  TCustomForm* FMainForm = nullptr;
  std::string FTitle;
  std::string FHint;
  HWND FHandle = nullptr;
  WNDPROC FObjectInstance = nullptr;
  bool FTerminated = false;
  bool FInIdle = false;
  bool FShowMainForm = true;
  bool FShowHint = true;
  bool FHintShortCuts = true;
  Integer FHintPause = 500;
  Integer FHintHidePause = 2500;
  THintWindow* FHintWindow = nullptr;
  TControl* FHintControl = nullptr;
  bool FHintActive = false;
};

class TScreen : public TComponent {
  PLAT_DECLARE_CLASS(TScreen, TComponent)
  explicit TScreen(TComponent* AOwner) : TComponent(AOwner) {}

  // A cursor for the whole application while not crDefault (set and
  // restore around long work).
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // The cursor of an id: registered ones, the standard ones, the arrow.
  HCURSOR GetCursors(Integer Index) const;
  void SetCursors(Integer Index, HCURSOR Handle);
  Integer GetFormCount() const { return static_cast<Integer>(FForms.size()); }
  TCustomForm* GetForms(Integer Index) const;
  TCustomForm* GetActiveForm() const { return FActiveForm; }
  TWinControl* GetActiveControl() const { return FActiveControl; }
  Integer GetPixelsPerInch() const;
  Integer GetWidth() const;
  Integer GetHeight() const;
  Integer GetMonitorCount() const;
  // A monitor's bounds and work area (screen coordinates).
  TRect GetMonitorBounds(Integer Index) const;
  TRect GetMonitorWorkArea(Integer Index) const;
  TRect GetWorkAreaRect() const { return GetMonitorWorkArea(0); }

 private:
  friend class TCustomForm;
  TCursor FCursor = crDefault;
  std::map<Integer, HCURSOR> FCursors;
  std::vector<TCustomForm*> FForms;
  TCustomForm* FActiveForm = nullptr;
  TWinControl* FActiveControl = nullptr;
};

class TMouse {
 public:
  TPoint GetCursorPos() const;
  void SetCursorPos(const TPoint& Value);
  // The window holding the mouse, or nil; setting nil releases it.
  HWND GetCapture() const;
  void SetCapture(HWND Value);
  Integer GetWheelScrollLines() const;
};

// The application's objects, made by the forms unit.
extern TApplication* Application;
extern TScreen* Screen;
extern TMouse* Mouse;

// Starts the controls unit, registers the forms' classes and properties,
// and makes Application, Screen and Mouse.
const TUnitInfo* FormsUnit();

}  // namespace plat
