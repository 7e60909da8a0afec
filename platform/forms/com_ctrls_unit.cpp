// The common-control framework classes' unit: registers their classes and
// published properties for form streaming.
#include "platform/forms/com_ctrls.h"
#include "platform/forms/controls.h"
#include "platform/forms/img_list.h"
#include "platform/forms/list_view.h"
#include "platform/rtl/published.h"

namespace plat {

namespace {

const TEnumInfo AlignmentInfo{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
const TEnumInfo ViewStyleInfo{"TViewStyle", {"vsIcon", "vsSmallIcon", "vsList", "vsReport"}};
const TEnumInfo SortTypeInfo{"TSortType", {"stNone", "stData", "stText", "stBoth"}};

void RegisterListView() {
  using C = TListColumn;
  RegisterProperties(C::StaticClass(),
                     {
                         StringProperty<C>("Caption", &C::GetCaption, &C::SetCaption),
                         IntegerProperty<C>("Width", &C::GetWidth, &C::SetWidth, 50),
                         EnumProperty<C, TAlignment>("Alignment", AlignmentInfo, &C::GetAlignment,
                                                     &C::SetAlignment, taLeftJustify),
                         IntegerProperty<C>("ImageIndex", &C::GetImageIndex, &C::SetImageIndex, -1),
                     });
  using L = TCustomListView;
  RegisterProperties(
      L::StaticClass(),
      {
          CollectionProperty<L, TListColumns>("Columns", &L::GetColumns),
          EnumProperty<L, TViewStyle>("ViewStyle", ViewStyleInfo, &L::GetViewStyle,
                                      &L::SetViewStyle, vsIcon),
          BooleanProperty<L>("MultiSelect", &L::GetMultiSelect, &L::SetMultiSelect, false),
          BooleanProperty<L>("RowSelect", &L::GetRowSelect, &L::SetRowSelect, false),
          BooleanProperty<L>("ReadOnly", &L::GetReadOnly, &L::SetReadOnly, false),
          BooleanProperty<L>("HideSelection", &L::GetHideSelection, &L::SetHideSelection, true),
          BooleanProperty<L>("Checkboxes", &L::GetCheckboxes, &L::SetCheckboxes, false),
          BooleanProperty<L>("GridLines", &L::GetGridLines, &L::SetGridLines, false),
          BooleanProperty<L>("ColumnClick", &L::GetColumnClick, &L::SetColumnClick, true),
          BooleanProperty<L>("ShowColumnHeaders", &L::GetShowColumnHeaders,
                             &L::SetShowColumnHeaders, true),
          ComponentProperty<L, TCustomImageList>("SmallImages", &L::GetSmallImages,
                                                 &L::SetSmallImages),
          EnumProperty<L, TSortType>("SortType", SortTypeInfo, &L::GetSortType, &L::SetSortType,
                                     stNone),
          BooleanProperty<TWinControl>("TabStop", &TWinControl::GetTabStop,
                                       &TWinControl::SetTabStop, true),
          EventProperty<L>("OnChange", &L::OnChange),
          EventProperty<L>("OnChanging", &L::OnChanging),
          EventProperty<L>("OnSelectItem", &L::OnSelectItem),
          EventProperty<L>("OnColumnClick", &L::OnColumnClick),
          EventProperty<L>("OnCompare", &L::OnCompare),
          EventProperty<L>("OnDeletion", &L::OnDeletion),
          EventProperty<L>("OnInsert", &L::OnInsert),
          EventProperty<L>("OnEditing", &L::OnEditing),
          EventProperty<L>("OnEdited", &L::OnEdited),
          EventProperty<L>("OnCustomDraw", &L::OnCustomDraw),
          EventProperty<L>("OnCustomDrawItem", &L::OnCustomDrawItem),
      });
}

constexpr TClass (*kStreamed[])() = {&TListView::StaticClass};
constexpr TClass (*kPublished[])() = {&TListColumn::StaticClass, &TCustomListView::StaticClass};

void StartComCtrls() {
  RegisterListView();
  for (auto Class : kStreamed) RegisterClass(Class());
}

void StopComCtrls() {
  for (auto Class : kStreamed) UnRegisterClass(Class());
  for (auto Class : kPublished) UnRegisterPublished(Class());
}

}  // namespace

const TUnitInfo* ComCtrlsUnit() {
  static const TUnitInfo Unit{"ComCtrls", {ControlsUnit()}, &StartComCtrls, &StopComCtrls};
  return &Unit;
}

}  // namespace plat
