// Shortcuts, and TPopupMenu.
//
// A shortcut (TShortCut) is a virtual key plus scShift, scCtrl and scAlt;
// ShortCutToText and TextToShortCut turn it into and out of menu text
// ("Ctrl+S", "Shift+Del", "F5").
//
// TPopupMenu: the base of context menus. A control names one in its
// PopupMenu; a right click (or the context-menu key) asks the menu to pop
// up at a screen point with the control as PopupComponent. Showing a menu
// is the business of the menu framework that derives from this class.
#pragma once

#include <string>

#include "platform/forms/controls.h"
#include "platform/rtl/components.h"

namespace plat {

using TShortCut = Word;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

// Key with the modifiers of Shift; 0 for a key above 0xFF.
TShortCut ShortCut(Word Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift);
// "Shift+", "Ctrl+" and "Alt+" (in that order) before the key's name; ""
// for a key without one.
std::string ShortCutToText(TShortCut ShortCut);
// The reverse, without regard to case ("^" also means Ctrl); 0 when the
// text names no key.
TShortCut TextToShortCut(std::string Text);
// A caption without its accelerator marks: "&" goes, "&&" becomes "&".
std::string StripHotkey(const std::string& Text);

class TPopupMenu : public TComponent {
  PLAT_DECLARE_CLASS(TPopupMenu, TComponent)
  explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}

  // Fires OnPopup; derived menus show themselves at (X, Y) afterwards.
  virtual void Popup(Integer X, Integer Y);
  TComponent* GetPopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value);
  bool GetAutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }
  // Where the last Popup was asked for.
  TPoint GetPopupPoint() const { return FPopupPoint; }

  TNotifyEvent OnPopup;

 protected:
  virtual void DoPopup(TObject* Sender);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TComponent* FPopupComponent = nullptr;
  TPoint FPopupPoint{-1, -1};
  bool FAutoPopup = true;
};

}  // namespace plat
