// The UI test kit: drives forms headless the way a user would. Components
// are found by a dotted name path from a root ("OptionsForm.LoopBox");
// clicks, double clicks, keys and typing go through the window system's
// injected input, so they take the path real input takes; the next message
// box or modal form is answered by a script; RunUntilIdle handles
// everything waiting without moving the clock; Screenshot saves a form as
// a PNG file. The next file or colour dialog is answered the same way.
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
  static void TypeText(const std::string& Text);
  // Handles every message waiting (paints and due timers included); the
  // clock does not move.
  static void RunUntilIdle();
  // The next message box is answered by clicking its button Id (IDOK,
  // IDYES...); Seen, when given, receives its caption and text first.
  static void AnswerNextMessageBox(
      int Id, std::function<void(const std::string& Caption, const std::string& Text)> Seen = {});
  // Script runs once the next modal form is up and idle; it ends the form
  // (ModalResult, a click) or the form stays up.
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
