#include "testing/ui/ui_test_kit.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <utility>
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

TPoint CentreOf(TControl* Control) {
  const TRect R = Control->GetClientRect();
  return Control->ClientToScreen(Point((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
}

TPoint ScreenPoint(TControl* Control, Integer X, Integer Y) {
  return Control != nullptr ? Control->ClientToScreen(Point(X, Y)) : Point(X, Y);
}

int ButtonIndex(TMouseButton Button) { return Button == mbLeft ? 0 : Button == mbRight ? 1 : 2; }

// What the kit holds down between calls: keys from KeyDown, buttons from
// MouseDown, and the modifiers a call's shift state pressed.
struct THeld {
  std::set<Word> Keys;
  std::set<int> Buttons;
  std::set<Word> Modifiers;
  // A left press outside a client area waits unhandled for its release:
  // the window system's modal loops there (scroll bar tracking, moving and
  // sizing) run until the button goes up, so they get the whole gesture
  // at once.
  bool PressPending = false;
};

THeld& Held() {
  static THeld State;
  return State;
}

constexpr std::pair<TShiftStateItem, Word> kModifierKeys[] = {
    {ssShift, VK_SHIFT}, {ssCtrl, VK_CONTROL}, {ssAlt, VK_MENU}};

// Brings the modifiers the kit pressed to Shift: presses the missing ones
// (unless KeyDown holds them) and lets go of those Shift no longer names.
void HoldModifiers(TShiftState Shift) {
  THeld& H = Held();
  for (const auto& [Item, Key] : kModifierKeys) {
    const bool Wanted = Shift.Contains(Item);
    const bool Pressed = H.Modifiers.count(Key) != 0;
    if (Wanted && !Pressed && H.Keys.count(Key) == 0) {
      headless::InjectKey(Key, true);
      H.Modifiers.insert(Key);
    } else if (!Wanted && Pressed) {
      headless::InjectKey(Key, false);
      H.Modifiers.erase(Key);
    }
  }
}

// Modifiers outlive a call only while a button is held.
void LetGoOfModifiers() {
  if (Held().Buttons.empty()) HoldModifiers(TShiftState{});
}

void MoveTo(const TPoint& P) { headless::InjectMouseMove(P.X, P.Y); }

// Whether a left press at P starts one of the window system's modal loops.
bool StartsModalLoop(const TPoint& P) {
  if (GetCapture() != nullptr) return false;
  HWND Target = WindowFromPoint(P);
  if (Target == nullptr) return false;
  const LRESULT Hit = SendMessage(Target, WM_NCHITTEST, 0, MAKELPARAM(P.X, P.Y));
  return Hit != HTCLIENT && Hit != HTTRANSPARENT && Hit != HTNOWHERE && Hit != HTERROR;
}

void Press(int Button) {
  headless::InjectButton(Button, true);
  Held().Buttons.insert(Button);
}

void Release(int Button) {
  headless::InjectButton(Button, false);
  Held().Buttons.erase(Button);
}

// Presses and lets go of a button Count times at one point, so two quick
// clicks make a double click.
void ClickTimes(TControl* Control, Integer X, Integer Y, TMouseButton Button, TShiftState Shift,
                int Count) {
  TUITest::RunUntilIdle();
  HoldModifiers(Shift);
  MoveTo(ScreenPoint(Control, X, Y));
  for (int i = 0; i < Count; ++i) {
    Press(ButtonIndex(Button));
    Release(ButtonIndex(Button));
  }
  LetGoOfModifiers();
  TUITest::RunUntilIdle();
}

}  // namespace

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

void TUITest::Click(TControl* Control, TMouseButton Button) {
  RunUntilIdle();
  const TPoint P = CentreOf(Control);
  headless::InjectMouseMove(P.X, P.Y);
  headless::InjectClick(P.X, P.Y, Button == mbLeft ? 0 : Button == mbRight ? 1 : 2);
  RunUntilIdle();
}

void TUITest::DoubleClick(TControl* Control) {
  RunUntilIdle();
  const TPoint P = CentreOf(Control);
  headless::InjectMouseMove(P.X, P.Y);
  headless::InjectClick(P.X, P.Y);
  headless::InjectClick(P.X, P.Y);
  RunUntilIdle();
}

void TUITest::PressKey(Word Key, TShiftState Shift) {
  HoldModifiers(Shift);
  headless::InjectKeyPress(Key);
  LetGoOfModifiers();
  RunUntilIdle();
}

void TUITest::MouseMove(TControl* Control, Integer X, Integer Y, TShiftState Shift) {
  RunUntilIdle();
  HoldModifiers(Shift);
  MoveTo(ScreenPoint(Control, X, Y));
  LetGoOfModifiers();
  RunUntilIdle();
}

void TUITest::MouseDown(TControl* Control, Integer X, Integer Y, TMouseButton Button,
                        TShiftState Shift) {
  RunUntilIdle();
  HoldModifiers(Shift);
  const TPoint P = ScreenPoint(Control, X, Y);
  MoveTo(P);
  if (Button == mbLeft && StartsModalLoop(P)) Held().PressPending = true;
  Press(ButtonIndex(Button));
  RunUntilIdle();
}

void TUITest::MouseUp(TControl* Control, Integer X, Integer Y, TMouseButton Button,
                      TShiftState Shift) {
  RunUntilIdle();
  HoldModifiers(Shift);
  MoveTo(ScreenPoint(Control, X, Y));
  Release(ButtonIndex(Button));
  if (Button == mbLeft) Held().PressPending = false;
  LetGoOfModifiers();
  RunUntilIdle();
}

void TUITest::ClickAt(TControl* Control, Integer X, Integer Y, TMouseButton Button,
                      TShiftState Shift) {
  ClickTimes(Control, X, Y, Button, Shift, 1);
}

void TUITest::DoubleClickAt(TControl* Control, Integer X, Integer Y, TMouseButton Button,
                            TShiftState Shift) {
  ClickTimes(Control, X, Y, Button, Shift, 2);
}

void TUITest::MouseWheel(TControl* Control, Integer X, Integer Y, Integer Notches,
                         TShiftState Shift) {
  RunUntilIdle();
  HoldModifiers(Shift);
  MoveTo(ScreenPoint(Control, X, Y));
  if (Notches != 0) headless::InjectWheel(Notches * WHEEL_DELTA);
  LetGoOfModifiers();
  RunUntilIdle();
}

void TUITest::KeyDown(Word Key) {
  THeld& H = Held();
  // A modifier the kit pressed for a held button now stays down for the key.
  H.Modifiers.erase(Key);
  headless::InjectKey(Key, true);
  H.Keys.insert(Key);
  RunUntilIdle();
}

void TUITest::KeyUp(Word Key) {
  headless::InjectKey(Key, false);
  Held().Keys.erase(Key);
  Held().Modifiers.erase(Key);
  RunUntilIdle();
}

void TUITest::ReleaseAll() {
  THeld& H = Held();
  for (int Button : std::set<int>(H.Buttons)) Release(Button);
  H.PressPending = false;
  for (Word Key : H.Keys) headless::InjectKey(Key, false);
  H.Keys.clear();
  HoldModifiers(TShiftState{});
  RunUntilIdle();
}

void TUITest::TypeText(const std::string& Text) {
  headless::InjectText(Text);
  RunUntilIdle();
}

void TUITest::RunUntilIdle() {
  if (Held().PressPending) return;
  if (Application != nullptr) {
    Application->ProcessMessages();
  } else {
    while (ProcessPendingMessages()) {
    }
  }
}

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

void TUITest::AnswerNextModalForm(std::function<void(TCustomForm* Form)> Script) {
  if (Application == nullptr || Screen == nullptr) return;
  auto Previous = std::make_shared<TIdleEvent>(Application->OnIdle);
  auto Pending = std::make_shared<std::function<void(TCustomForm*)>>(std::move(Script));
  Application->OnIdle = [Previous, Pending](TObject* Sender, bool& Done) {
    // The newest modal form is the one whose loop runs: a form a modal form
    // opened comes after it in the list.
    for (Integer i = Screen->GetFormCount() - 1; i >= 0; --i) {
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

bool TUITest::Screenshot(TWinControl* Control, const std::string& FileName) {
  RunUntilIdle();
  return headless::SaveWindowScreenshot(Control->GetHandle(), FileName);
}

}  // namespace plat
