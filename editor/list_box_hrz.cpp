// TListBoxHrz (list_box_hrz.h).
#include "editor/list_box_hrz.h"

#include <algorithm>

#include "platform/controls/listbox.h"
#include "platform/forms/control_messages.h"
#include "platform/rtl/published.h"

namespace editor {

// Keeps the list box's horizontal scroll extent at least as wide as its widest entry. After the
// base window procedure handles an added, inserted or deleted string, a reset or a font change,
// the entries are measured on the canvas and the extent is written through the window. Reading and
// writing the extent do nothing without a window handle.
PLAT_IMPLEMENT_CLASS(TListBoxHrz, TListBox, &NewComponent<TListBoxHrz>)

Integer TListBoxHrz::GetCurrentWidth() {
  if (!HandleAllocated()) return 0;
  return static_cast<Integer>(SendMessage(GetHandle(), LB_GETHORIZONTALEXTENT, 0, 0));
}

void TListBoxHrz::SetCurrentWidth(Integer Value) {
  if (HandleAllocated()) SendMessage(GetHandle(), LB_SETHORIZONTALEXTENT, Value, 0);
}

Integer TListBoxHrz::TextWidthOf(const std::string& Text) {
  TCanvas* Canvas = GetCanvas();
  Canvas->SetFont(GetFont());
  // Two extra characters are measured with each entry as a margin.
  return Canvas->TextWidth(Text + "XX");
}

void TListBoxHrz::MeasureAllItems() {
  Integer Widest = 0;
  TStrings* Items = GetItems();
  for (Integer i = 0; i < Items->GetCount(); ++i)
    Widest = std::max(Widest, TextWidthOf(Items->Get(i)));
  // Every item is measured, so a deletion can also narrow the extent.
  SetCurrentWidth(Widest + GetTabWidth());
}

void TListBoxHrz::MeasureNewItem(const std::string& Text) {
  const Integer Width = TextWidthOf(Text);
  if (GetCurrentWidth() < Width) SetCurrentWidth(Width + GetTabWidth());
}

void TListBoxHrz::WndProc(TMessage& Message) {
  // The base handles the message first: after LB_DELETESTRING the removed string is gone from
  // Items, so remeasuring leaves it out.
  TListBox::WndProc(Message);
  switch (Message.Msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
      // LParam carries the string's text; a zero LParam is skipped.
      if (Message.LParam != 0) MeasureNewItem(reinterpret_cast<const char*>(Message.LParam));
      break;
    case LB_DELETESTRING: MeasureAllItems(); break;
    case LB_RESETCONTENT: SetCurrentWidth(0); break;
    case CM_FONTCHANGED:
      if (HandleAllocated()) MeasureAllItems();
      break;
    default: break;
  }
}

void RegisterListBoxHrz() {
  RegisterProperties(TListBoxHrz::StaticClass(),
                     {
                         IntegerProperty<TListBoxHrz>("CurrentWidth", &TListBoxHrz::GetCurrentWidth,
                                                      &TListBoxHrz::SetCurrentWidth, 0),
                     });
  RegisterClass(TListBoxHrz::StaticClass());
}

void UnregisterListBoxHrz() {
  UnRegisterClass(TListBoxHrz::StaticClass());
  // Undoes the registration in reverse order.
  UnRegisterPublished(TListBoxHrz::StaticClass());
}

}  // namespace editor
