/*
 * Drives a headless UI the way a user would: each input helper injects events through the headless
 * backend, then calls RunUntilIdle so the handlers have run before the test goes on. The Answer
 * helpers install a one-shot hook (a dialog hook, or the application's OnIdle) that first puts
 * back the hook it replaced, then reports what the dialog shows and presses one of its buttons.
 * Find walks a dotted name path through FindComponent, and Screenshot saves a control's window
 * after pending paints have been handled.
 */
#include "platform/forms/ui_test_kit.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/controls/button.h"
#include "platform/controls/colordlg.h"
#include "platform/controls/filedlg.h"
#include "platform/controls/msgbox.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"

namespace plat {

namespace {

// Takes the integer midpoint of the client rectangle and maps it to screen coordinates; a client
// rect of 0,0,101,51 gives client point 50,25.
TPoint CentreOf(TControl* Control) {
  const TRect R = Control->GetClientRect();
  return Control->ClientToScreen(Point((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
}

// Presses (Down true) or releases the modifiers that Shift holds, in Shift, Ctrl, Alt order.
void Modifiers(TShiftState Shift, bool Down) {
  if (Shift.Contains(ssShift)) headless::InjectKey(VK_SHIFT, Down);
  if (Shift.Contains(ssCtrl)) headless::InjectKey(VK_CONTROL, Down);
  if (Shift.Contains(ssAlt)) headless::InjectKey(VK_MENU, Down);
}

}  // namespace

// Splits Path at each dot and looks up each name with the current component's FindComponent. The
// first segment is skipped when it equals Root's own name, so "OptionsForm.LoopBox" from a root
// named OptionsForm finds LoopBox. A missing name makes Current null, which ends the loop and is
// returned.
TComponent* TUITest::Find(TComponent* Root, const std::string& Path) {
  TComponent* Current = Root;
  size_t Start = 0;
  bool First = true;
  while (Current != nullptr && Start <= Path.size()) {
    const size_t Dot = Path.find('.', Start);
    const std::string Name =
        Path.substr(Start, Dot == std::string::npos ? std::string::npos : Dot - Start);
    if (!(First && Name == Root->GetName())) Current = Current->FindComponent(Name);
    First = false;
    if (Dot == std::string::npos) break;
    Start = Dot + 1;
  }
  return Current;
}

// Pending messages are run first so window positions are current before the centre is measured,
// and again afterwards so the click's handlers have run on return. mbLeft maps to 0, mbRight to 1
// and any other button to 2.
void TUITest::Click(TControl* Control, TMouseButton Button) {
  RunUntilIdle();
  const TPoint P = CentreOf(Control);
  headless::InjectMouseMove(P.X, P.Y);
  headless::InjectClick(P.X, P.Y, Button == mbLeft ? 0 : Button == mbRight ? 1 : 2);
  RunUntilIdle();
}

// The two clicks are injected back to back at the same point with no messages handled between
// them; no button is passed, so the injector's default is used.
void TUITest::DoubleClick(TControl* Control) {
  RunUntilIdle();
  const TPoint P = CentreOf(Control);
  headless::InjectMouseMove(P.X, P.Y);
  headless::InjectClick(P.X, P.Y);
  headless::InjectClick(P.X, P.Y);
  RunUntilIdle();
}

// The modifiers go down before the key and come up after it, so the key's handlers see them held.
void TUITest::PressKey(Word Key, TShiftState Shift) {
  Modifiers(Shift, true);
  headless::InjectKeyPress(Key);
  Modifiers(Shift, false);
  RunUntilIdle();
}

void TUITest::TypeText(const std::string& Text) {
  headless::InjectText(Text);
  RunUntilIdle();
}

// With an Application, its ProcessMessages handles the queue; otherwise the queue is drained until
// ProcessPendingMessages reports nothing more.
void TUITest::RunUntilIdle() {
  if (Application != nullptr) {
    Application->ProcessMessages();
  } else {
    while (ProcessPendingMessages()) {
    }
  }
}

// Previous is filled only after SetMessageBoxHook returns, so it lives on the heap and the hook
// captures the pointer. The hook puts the old hook back before doing anything else, so a box
// opened by Seen or by the button's click goes to the old hook. If no button has Id, nothing is
// clicked.
void TUITest::AnswerNextMessageBox(
    int Id, std::function<void(const std::string& Caption, const std::string& Text)> Seen) {
  auto Previous = std::make_shared<TMessageBoxHook>();
  *Previous = SetMessageBoxHook([Id, Seen, Previous](HWND Box) {
    SetMessageBoxHook(*Previous);  // one box only
    if (Seen) Seen(GetWindowText(Box), GetWindowText(GetDlgItem(Box, 0xFFFF)));
    if (HWND Button = GetDlgItem(Box, Id)) SendMessage(Button, BM_CLICK, 0, 0);
  });
}

void TUITest::AnswerNextFileDialog(
    const std::string& Names,
    std::function<void(const std::string& Caption, const std::string& Folder)> Seen) {
  // Uses the same one-shot scheme as AnswerNextMessageBox. If the dialog is still a window after
  // OK (empty Names, or a refused answer), Cancel is pressed so its modal loop ends.
  auto Previous = std::make_shared<TFileDialogHook>();
  *Previous = SetFileDialogHook([Names, Seen, Previous](HWND Dialog) {
    SetFileDialogHook(*Previous);  // one dialog only
    if (Seen) Seen(GetWindowText(Dialog), GetWindowText(GetDlgItem(Dialog, kFileFolderId)));
    if (!Names.empty()) {
      SetWindowText(GetDlgItem(Dialog, kFileNameId), Names.c_str());
      SendMessage(GetDlgItem(Dialog, IDOK), BM_CLICK, 0, 0);
    }
    // Still up: cancelled, or the answer was refused.
    if (IsWindow(Dialog)) SendMessage(GetDlgItem(Dialog, IDCANCEL), BM_CLICK, 0, 0);
  });
}

// Reads the dialog's red, green and blue boxes with atoi (text that is not a number reads as 0) to
// report the colour shown. With Ok, it writes Color's RGB parts into the boxes COLOR_RED,
// COLOR_RED + 1 and COLOR_RED + 2 before pressing OK, so the loop relies on the green and blue ids
// following COLOR_RED.
void TUITest::AnswerNextColorDialog(TColor Color, bool Ok, std::function<void(TColor Shown)> Seen) {
  auto Previous = std::make_shared<TColorDialogHook>();
  *Previous = SetColorDialogHook([Color, Ok, Seen, Previous](HWND Dialog) {
    SetColorDialogHook(*Previous);  // one dialog only
    auto Part = [Dialog](int Id) { return std::atoi(GetWindowText(GetDlgItem(Dialog, Id)).c_str()); };
    if (Seen) Seen(TColor(RGB(Part(COLOR_RED), Part(COLOR_GREEN), Part(COLOR_BLUE))));
    if (Ok) {
      const COLORREF Rgb = COLORREF(ColorToRGB(Color));
      const int Values[3] = {GetRValue(Rgb), GetGValue(Rgb), GetBValue(Rgb)};
      for (int k = 0; k < 3; ++k)
        SetWindowText(GetDlgItem(Dialog, COLOR_RED + k), std::to_string(Values[k]).c_str());
    }
    SendMessage(GetDlgItem(Dialog, Ok ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
  });
}

// Without an Application or a Screen, nothing is installed and the script never runs. Otherwise
// OnIdle is replaced; on each idle the new handler looks for a form whose state holds fsModal. The
// first one found gets the script, after OnIdle is restored and the script is cleared, so it runs
// only once. Until then the previous OnIdle keeps running.
void TUITest::AnswerNextModalForm(std::function<void(TCustomForm* Form)> Script) {
  if (Application == nullptr || Screen == nullptr) return;
  auto Previous = std::make_shared<TIdleEvent>(Application->OnIdle);
  auto Pending = std::make_shared<std::function<void(TCustomForm*)>>(std::move(Script));
  Application->OnIdle = [Previous, Pending](TObject* Sender, bool& Done) {
    for (Integer i = 0; i < Screen->GetFormCount(); ++i) {
      TCustomForm* Form = Screen->GetForms(i);
      if (!Form->GetFormState().Contains(fsModal) || !*Pending) continue;
      auto Run = std::move(*Pending);
      *Pending = nullptr;
      Application->OnIdle = *Previous;
      Run(Form);
      Done = false;  // the loop looks at the form's result before waiting
      return;
    }
    if (*Previous) (*Previous)(Sender, Done);
  };
}

// Pending paints are handled first so the image shows the current state; GetHandle makes the
// window if there is none.
bool TUITest::Screenshot(TWinControl* Control, const std::string& FileName) {
  RunUntilIdle();
  return headless::SaveWindowScreenshot(Control->GetHandle(), FileName);
}

}  // namespace plat
