// TPopupMenu: the base of context menus. A control names one in its
// PopupMenu; a right click (or the context-menu key) asks the menu to pop
// up at a screen point with the control as PopupComponent. Showing a menu
// is the business of the menu framework that derives from this class.
#pragma once

#include "platform/rtl/components.h"

namespace plat {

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
