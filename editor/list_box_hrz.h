// TListBoxHrz: a list box whose horizontal scroll range follows its widest
// entry, so a long file name can be scrolled into view. It measures after
// the list's own handling of every added, inserted or deleted string, of a
// reset and of a font change.
#pragma once

#include <string>

#include "platform/forms/std_lists.h"

namespace editor {

using namespace plat;

class TListBoxHrz : public TListBox {
  PLAT_DECLARE_CLASS(TListBoxHrz, TListBox)
  using TListBox::TListBox;

  // The list's horizontal scroll extent in pixels; 0 without a window.
  Integer GetCurrentWidth();
  void SetCurrentWidth(Integer Value);
  // CurrentWidth := the widest item followed by "XX" (0 without items),
  // plus the tab width.
  void MeasureAllItems();
  // Widens CurrentWidth to Text followed by "XX", plus the tab width, when
  // that is wider than it is now.
  void MeasureNewItem(const std::string& Text);

 protected:
  void WndProc(TMessage& Message) override;

 private:
  Integer TextWidthOf(const std::string& Text);
};

// Registers the class and its published property for form descriptions.
void RegisterListBoxHrz();
void UnregisterListBoxHrz();

}  // namespace editor
