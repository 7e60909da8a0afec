// The UI test kit: drives forms headless the way a user would. Components
// are found by a dotted name path from a root ("OptionsForm.LoopBox");
// clicks, double clicks, presses, moves and releases at any point, the
// wheel, held buttons, keys and modifiers, and typing go through the
// window system's injected input, so they take the path real input takes; the next message
// box or modal form is answered by a script; RunUntilIdle handles
// everything waiting without moving the clock; Screenshot saves a form as
// a PNG file. The next file or colour dialog is answered the same way.
//
// The separate library testing_ui, linked by the test programs (and fuzz
// targets) that name it; it keeps the framework's namespace, as the tests
// it serves read it beside the framework's own classes.
#pragma once

#include <functional>
#include <string>

#include "platform/forms/forms.h"

namespace plat {

class TUITest {
 public:
  // The component at Path below Root (names separated by "."; the first
  // may name Root itself), nil when a name is missing.
  static TComponent* Find(TComponent* Root, const std::string& Path);
  // Moves the pointer to the control's centre and clicks there.
  static void Click(TControl* Control, TMouseButton Button = mbLeft);
  static void DoubleClick(TControl* Control);
  // Presses and releases Key with the modifiers of Shift held.
  static void PressKey(Word Key, TShiftState Shift = TShiftState{});

  // The pointer at a point in Control's client coordinates, which may lie
  // outside its client area (on a window scroll bar, a caption, another
  // control); a nil Control takes screen coordinates. Every press, move and
  // release first moves the pointer there. The modifiers of Shift (ssShift,
  // ssCtrl, ssAlt; the button items are ignored) are held for the call;
  // those held with a button stay down until that button's release, and
  // those the call no longer names go up. Keys held with KeyDown stay down
  // whatever Shift says. A left press outside every client area (a scroll
  // bar, a caption, a sizing border) starts a modal loop of the window
  // system that runs until the release: it waits unhandled, with the moves
  // after it, until MouseUp (or ReleaseAll) hands the loop the whole drag.
  static void MouseMove(TControl* Control, Integer X, Integer Y, TShiftState Shift = TShiftState{});
  static void MouseDown(TControl* Control, Integer X, Integer Y, TMouseButton Button = mbLeft,
                        TShiftState Shift = TShiftState{});
  static void MouseUp(TControl* Control, Integer X, Integer Y, TMouseButton Button = mbLeft,
                      TShiftState Shift = TShiftState{});
  static void ClickAt(TControl* Control, Integer X, Integer Y, TMouseButton Button = mbLeft,
                      TShiftState Shift = TShiftState{});
  // Two presses at the point with no time between them: a double click for
  // windows that take them (the window system counts a press at the same
  // place just before as the first of the pair).
  static void DoubleClickAt(TControl* Control, Integer X, Integer Y, TMouseButton Button = mbLeft,
                            TShiftState Shift = TShiftState{});
  // Notches of the wheel with the pointer at the point: positive turns it
  // away from the user (WHEEL_DELTA each), negative toward. The window
  // system gives the wheel to the focused window.
  static void MouseWheel(TControl* Control, Integer X, Integer Y, Integer Notches = 1,
                         TShiftState Shift = TShiftState{});
  // A key pressed and held (repeated presses repeat it), and released;
  // keys stay held across any other input until KeyUp or ReleaseAll.
  static void KeyDown(Word Key);
  static void KeyUp(Word Key);
  // Lets go of every button and key the kit holds (a test's tear-down).
  static void ReleaseAll();
  static void TypeText(const std::string& Text);
  // Handles every message waiting (paints and due timers included); the
  // clock does not move. Nothing is handled while a left press outside a
  // client area waits for its release (see MouseDown).
  static void RunUntilIdle();
  // The next message box is answered by clicking its button Id (IDOK,
  // IDYES...); Seen, when given, receives its caption and text first.
  static void AnswerNextMessageBox(
      int Id, std::function<void(const std::string& Caption, const std::string& Text)> Seen = {});
  // Script runs once the next modal form is up and idle (the newest, when
  // one modal form opened another); it ends the form (ModalResult, a
  // click) or the form stays up. An idle handler is not called into
  // again, so a script cannot answer a modal form it opens itself.
  static void AnswerNextModalForm(std::function<void(TCustomForm* Form)> Script);
  // The next file dialog gets Names typed into its file name box (several
  // in quotes: "\"a.gif\" \"b.gif\"") and its OK button pressed; empty Names
  // press Cancel. Seen, when given, first receives its caption and the
  // folder it shows. When the dialog refuses the answer (a message box has
  // said why, answered meanwhile), it is cancelled, so the test goes on.
  static void AnswerNextFileDialog(
      const std::string& Names,
      std::function<void(const std::string& Caption, const std::string& Folder)> Seen = {});
  // The next colour dialog is answered with Color (OK), or cancelled.
  // Shown, when given, first receives the colour it shows.
  static void AnswerNextColorDialog(TColor Color, bool Ok = true,
                                    std::function<void(TColor Shown)> Seen = {});
  // Saves the window of Control as a PNG file; false on failure.
  static bool Screenshot(TWinControl* Control, const std::string& FileName);
};

}  // namespace plat
