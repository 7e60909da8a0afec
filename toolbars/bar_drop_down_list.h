// TcbBarDropDownListBox, the drop-down list of a combo item: a top-most
// owner-drawn list box that hot-tracks and hands the chosen row to the
// combo control.
//
// Implemented in bar_combo.cpp.
#pragma once

#include "platform/forms/std_lists.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_types.h"

namespace toolbars {

class TcbBarDropDownListBox : public plat::TCustomListBox {
  PLAT_DECLARE_CLASS(TcbBarDropDownListBox, plat::TCustomListBox)
  explicit TcbBarDropDownListBox(plat::TComponent* AOwner);
  ~TcbBarDropDownListBox() override;
  // The hidden window that owns the list while it is open.
  plat::HWND OwnerWindow();
  TcbBarCustomCombo* GetCombo() const { return FCombo; }
  void SetCombo(TcbBarCustomCombo* Value) { FCombo = Value; }
  bool GetCapturedByPress() const { return FCapturedByPress; }
  void SetCapturedByPress(bool Value) { FCapturedByPress = Value; }
  void Dispatch(plat::TMessage& Message) override;

 protected:
  // A top-most tool window owned by the window it opens from.
  void CreateParams(plat::TCreateParams& Params) override;
  void CreateWnd() override;
  void DrawItem(Integer Index, const TRect& Rect, plat::TOwnerDrawState State) override;
  void Click() override;

 private:
  TcbBarCustomCombo* FCombo = nullptr;
  bool FCapturedByPress = false;
  plat::HWND FOwnerWindow = nullptr;
  TcbWindowProcedure FOwnerInstance = nullptr;
};

}  // namespace toolbars
