// TcbBarDropDownListBox, the drop-down list of a combo item: a top-most
// owner-drawn list box that hot-tracks and hands the chosen row to the
// combo control.
//
// Implemented in bar_combo.cpp.
#pragma once

#include "platform/forms/std_lists.h"
#include "toolbars/bar_types.h"

namespace toolbars {

class TcbBarDropDownListBox : public plat::TCustomListBox {
  PLAT_DECLARE_CLASS(TcbBarDropDownListBox, plat::TCustomListBox)
  explicit TcbBarDropDownListBox(plat::TComponent* AOwner);
  TcbBarCustomCombo* GetCombo() const { return FCombo; }
  void SetCombo(TcbBarCustomCombo* Value) { FCombo = Value; }
  bool GetCapturedByPress() const { return FCapturedByPress; }
  void SetCapturedByPress(bool Value) { FCapturedByPress = Value; }

 private:
  TcbBarCustomCombo* FCombo = nullptr;
  bool FCapturedByPress = false;
};

}  // namespace toolbars
