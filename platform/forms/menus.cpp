/*
 * Converts shortcuts between key-plus-modifier words and menu text, removes accelerator marks from
 * captions, and provides TPopupMenu's popup request and PopupComponent tracking. KeyName is the
 * one name table that both ShortCutToText and TextToShortCut use, so a name added there is both
 * printed and parsed. TPopupMenu stores the asked-for point before firing OnPopup, and a free
 * notification clears PopupComponent when that component goes.
 */
#include "platform/forms/menus.h"

#include <cctype>

#include "platform/user/input.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TPopupMenu, TComponent, &NewComponent<TPopupMenu>)

namespace {

// The menu name of a key, "" for a key without one.
std::string KeyName(Word Key) {
  switch (Key) {
    case VK_BACK: return "BkSp";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    case VK_MULTIPLY: return "Num *";
    case VK_ADD: return "Num +";
    case VK_SUBTRACT: return "Num -";
    case VK_DECIMAL: return "Num Del";
    case VK_DIVIDE: return "Num /";
    case VK_OEM_1: return ";";
    case VK_OEM_PLUS: return "=";
    case VK_OEM_COMMA: return ",";
    case VK_OEM_MINUS: return "-";
    case VK_OEM_PERIOD: return ".";
    case VK_OEM_2: return "/";
    case VK_OEM_3: return "`";
    case VK_OEM_4: return "[";
    case VK_OEM_5: return "\\";
    case VK_OEM_6: return "]";
    case VK_OEM_7: return "'";
    default: break;
  }
  // Virtual key codes for digits and letters equal their ASCII characters, so such a key is its
  // own name.
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z'))
    return std::string(1, static_cast<char>(Key));
  // Numeric keypad digits get the same names as the top-row digits, so parsing "3" finds top-row
  // '3' (0x33) before VK_NUMPAD3.
  if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD0 + 9)
    return std::string(1, static_cast<char>('0' + (Key - VK_NUMPAD0)));
  // Covers F1 to F24: VK_F1 + 4 gives "F5".
  if (Key >= VK_F1 && Key <= VK_F1 + 23) return std::string("F").append(std::to_string(Key - VK_F1 + 1));
  return {};
}

// Removes Front from the start of Text (without regard to case) when it is
// there.
bool TakeFront(std::string& Text, const std::string& Front) {
  if (Text.size() < Front.size()) return false;
  for (size_t i = 0; i < Front.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(Text[i])) !=
        std::toupper(static_cast<unsigned char>(Front[i])))
      return false;
  // Text is consumed only after the whole prefix matched.
  Text.erase(0, Front.size());
  return true;
}

bool SameText(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(A[i])) !=
        std::toupper(static_cast<unsigned char>(B[i])))
      return false;
  return true;
}

}  // namespace

TShortCut ShortCut(Word Key, TShiftState Shift) {
  // The key must fit the low byte, because the modifier flags use bits 0x2000 and up.
  if (Key > 0xFF) return 0;
  TShortCut Result = Key;
  if (Shift.Contains(ssShift)) Result |= scShift;
  if (Shift.Contains(ssCtrl)) Result |= scCtrl;
  if (Shift.Contains(ssAlt)) Result |= scAlt;
  return Result;
}

void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift) {
  Key = ShortCut & 0xFF;
  Shift = TShiftState{};
  if (ShortCut & scShift) Shift.Include(ssShift);
  if (ShortCut & scCtrl) Shift.Include(ssCtrl);
  if (ShortCut & scAlt) Shift.Include(ssAlt);
}

std::string ShortCutToText(TShortCut ShortCut) {
  const std::string Name = KeyName(ShortCut & 0xFF);
  // A key without a name yields "" even when modifiers are set.
  if (Name.empty()) return {};
  std::string Result;
  if (ShortCut & scShift) Result += "Shift+";
  if (ShortCut & scCtrl) Result += "Ctrl+";
  if (ShortCut & scAlt) Result += "Alt+";
  return Result + Name;
}

TShortCut TextToShortCut(std::string Text) {
  TShortCut Shift = 0;
  // Modifier prefixes may come in any order and repeat; "ctrl+shift+s" sets Ctrl and then Shift
  // and leaves "s".
  for (;;) {
    if (TakeFront(Text, "Shift+"))
      Shift |= scShift;
    else if (TakeFront(Text, "^") || TakeFront(Text, "Ctrl+"))
      Shift |= scCtrl;
    else if (TakeFront(Text, "Alt+"))
      Shift |= scAlt;
    else
      break;
  }
  // Text made only of modifiers names no key.
  if (Text.empty()) return 0;
  // Names start at VK_BACK (0x08), and the first key whose name matches wins: "s" matches 'S'
  // (0x53), so the result is 0x53 | scShift | scCtrl = 0x6053.
  for (Word Key = 0x08; Key <= 0xFF; ++Key) {
    const std::string Name = KeyName(Key);
    if (!Name.empty() && SameText(Text, Name)) return Key | Shift;
  }
  return 0;
}

std::string StripHotkey(const std::string& Text) {
  std::string Result;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '&') {
      Result += Text[i];
      continue;
    }
    // "&&" keeps one '&', while a single or trailing '&' is dropped: "&Save && Exit" becomes "Save
    // & Exit".
    if (i + 1 < Text.size() && Text[i + 1] == '&') {
      Result += '&';
      ++i;
    }
  }
  return Result;
}

void TPopupMenu::Popup(Integer X, Integer Y) {
  // The point is stored first so OnPopup handlers can read it through GetPopupPoint.
  FPopupPoint = Point(X, Y);
  DoPopup(this);
}

void TPopupMenu::DoPopup(TObject* Sender) {
  if (OnPopup) OnPopup(Sender);
}

void TPopupMenu::SetPopupComponent(TComponent* Value) {
  if (FPopupComponent == Value) return;
  // The free notification moves from the old component to the new one, so whichever component is
  // held clears the pointer when it is freed.
  if (FPopupComponent != nullptr) FPopupComponent->RemoveFreeNotification(this);
  FPopupComponent = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

}  // namespace plat
