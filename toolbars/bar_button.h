// TcbBarButton, the command of the framework: a push button on a toolbar
// and a command row in a menu, optionally a check button of a group, or a
// split button whose arrow opens a popup menu; TcbBarButtonControl draws it
// and handles its press, click and drop-down.
//
// Implemented in bar_button.cpp.
#pragma once

#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"

namespace toolbars {

class TcbBarButton : public TcbBarItem {
  PLAT_DECLARE_CLASS(TcbBarButton, TcbBarItem)
  explicit TcbBarButton(TComponent* AOwner);

  bool GetAllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  TcbBarButtonStyle GetButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TcbBarButtonStyle Value);
  bool GetCloseSubMenuOnClick() const { return FCloseSubMenuOnClick; }
  void SetCloseSubMenuOnClick(bool Value) { FCloseSubMenuOnClick = Value; }
  bool GetDown() const { return FDown; }
  // Only check buttons go down; a group keeps one button down.
  void SetDown(bool Value);
  bool GetDropDownEnabled() const { return FDropDownEnabled; }
  void SetDropDownEnabled(bool Value);
  TcbBarPopupMenu* GetDropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TcbBarPopupMenu* Value);
  Integer GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer Value);
  bool GetLowered() const { return FLowered; }
  void SetLowered(bool Value);
  TcbBarPaintStyle GetPaintStyle() const { return FPaintStyle; }
  void SetPaintStyle(TcbBarPaintStyle Value);
  virtual void ButtonStyleChanged();
  virtual bool CanChangePaintStyle() const { return true; }
  virtual void DownChanged();
  virtual void DropDownEnabledChanged();
  virtual void PaintStyleChanged();
  virtual void DoDropDown(Integer X, Integer Y, bool ByMouse);

  bool CanAccelerate(TcbBarItemLink* Link) const override;
  void DirectClick() override;
  void SetShortCut(TShortCut Value) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool FAllowAllUp = false;
  TcbBarButtonStyle FButtonStyle = bsDefault;
  bool FCloseSubMenuOnClick = true;
  bool FDown = false;
  bool FDropDownEnabled = true;
  TcbBarPopupMenu* FDropDownMenu = nullptr;
  Integer FGroupIndex = 0;
  bool FLowered = false;
  TcbBarPaintStyle FPaintStyle = psStandard;
};

class TcbBarButtonControl : public TcbBarItemControl {
  PLAT_DECLARE_CLASS(TcbBarButtonControl, TcbBarItemControl)
  explicit TcbBarButtonControl(TcbBarItemLink* ALink);

  void GlyphChanged() override;
  void ControlInactivate(bool Immediately) override;
  void ControlPress(bool ByMouse) override;
  void ControlClick() override;
  bool DrawSelected() const override;
  void KeyDown(Word Key) override;
  bool WantsKey(Word Key) const override;
  Integer GetHeight() const override;
  Integer GetWidth() const override;
  bool CloseMenusOnClick() const override;
  bool NeedsCaptureOnPress() const override { return !FDroppedDown; }
  void Draw(const TRect& R, Integer Kind) override;

  virtual Integer GetDropDownArrowWidth() const;
  virtual void ButtonStyleChanged();
  virtual void DownChanged();
  virtual void DropDownEnabledChanged();
  virtual Integer GetThickness() const;
  virtual Integer GetLength() const;
  virtual void PaintStyleChanged();
  // Called by the drop-down menu window as it goes.
  virtual void CloseUp();
  virtual void DropDown(bool ByMouse);

  // psCaption in place of psStandard on a toolbar when there is no glyph.
  TcbBarPaintStyle ToolbarPaintStyle() const;
  bool IsArrowHit() const;
  bool IsArrowPressedByMouse() const;
  // The drop-down arrow part at the right of R.
  void DrawArrowPart(const TRect& R, bool Selected, Integer Kind);
  bool GetDroppedDown() const { return FDroppedDown; }
  bool GetAnimateDropDown() const { return FAnimateDropDown; }
  void SetAnimateDropDown(bool Value) { FAnimateDropDown = Value; }

 protected:
  TcbBarButton* Button() const;

  bool FDroppedDown = false;
  bool FAnimateDropDown = false;
};

}  // namespace toolbars
