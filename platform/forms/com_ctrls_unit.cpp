// The common-control framework classes' unit: registers their classes and
// published properties for form streaming.
#include "platform/forms/com_ctrls.h"
#include "platform/forms/controls.h"
#include "platform/forms/img_list.h"
#include "platform/forms/list_view.h"
#include "platform/forms/internal/enum_infos.h"
#include "platform/rtl/published.h"

namespace plat {

namespace {

// Registers, for form streaming, the common-control classes of com_ctrls.h and list_view.h along
// with their published properties. Each class gets a list of named properties, each with a getter,
// usually a setter, and a default value. Enum properties also take a name table built here.
// StartComCtrls calls InitControls, then registers all property lists, and only then registers the
// streamable classes. StopComCtrls undoes both registrations. ComCtrlsUnit ties the two to the
// unit system and lists ControlsUnit as the unit this one depends on.
const TEnumInfo ViewStyleInfo{"TViewStyle", {"vsIcon", "vsSmallIcon", "vsList", "vsReport"}};
const TEnumInfo SortTypeInfo{"TSortType", {"stNone", "stData", "stText", "stBoth"}};
// The tables for com_ctrls.h enums list names in the enum's declaration order (pbNone, pbLowered,
// pbRaised matches TStatusPanelBevel), so reordering an enum means reordering its table too.
const TEnumInfo PanelStyleInfo{"TStatusPanelStyle", {"psText", "psOwnerDraw"}};
const TEnumInfo PanelBevelInfo{"TStatusPanelBevel", {"pbNone", "pbLowered", "pbRaised"}};
const TEnumInfo ProgressOrientationInfo{"TProgressBarOrientation", {"pbHorizontal", "pbVertical"}};
const TEnumInfo AlignButtonInfo{"TUDAlignButton", {"udLeft", "udRight"}};
const TEnumInfo UDOrientationInfo{"TUDOrientation", {"udHorizontal", "udVertical"}};
const TEnumInfo TrackOrientationInfo{"TTrackBarOrientation", {"trHorizontal", "trVertical"}};
const TEnumInfo TickStyleInfo{"TTickStyle", {"tsNone", "tsAuto", "tsManual"}};
const TEnumInfo TabPositionInfo{"TTabPosition", {"tpTop", "tpBottom"}};

// Registers the list column and list view properties; the defaults given here sit beside each
// property's getter and setter and should follow the classes' own initial values.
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
  // The properties are registered on TCustomListView, while TListView is the class registered for
  // streaming in kStreamed. TabStop is registered through TWinControl's accessors with a default
  // of true.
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
          EnumProperty<L, TBorderStyle>("BorderStyle", BorderStyleInfo, &L::GetBorderStyle,
                                        &L::SetBorderStyle, bsSingle),
          BooleanProperty<L>("ShowColumnHeaders", &L::GetShowColumnHeaders,
                             &L::SetShowColumnHeaders, true),
          ComponentProperty<L, TCustomImageList>("SmallImages", &L::GetSmallImages,
                                                 &L::SetSmallImages),
          ComponentProperty<L, TCustomImageList>("LargeImages", &L::GetLargeImages,
                                                 &L::SetLargeImages),
          BooleanProperty<L>("OwnerData", &L::GetOwnerData, &L::SetOwnerData, false),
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
          EventProperty<L>("OnData", &L::OnData),
          EventProperty<L>("OnDataFind", &L::OnDataFind),
          EventProperty<L>("OnDataStateChange", &L::OnDataStateChange),
      });
}

// Registers the panel, status bar, progress bar, up-down and track bar properties. Each default
// repeats a field initializer in com_ctrls.h, for example Width 50 and Bevel pbLowered for a
// panel, or Max 100 and Step 10 for a progress bar, so changing one means changing the other.
void RegisterBars() {
  using P = TStatusPanel;
  RegisterProperties(
      P::StaticClass(),
      {
          StringProperty<P>("Text", &P::GetText, &P::SetText),
          IntegerProperty<P>("Width", &P::GetWidth, &P::SetWidth, 50),
          EnumProperty<P, TStatusPanelStyle>("Style", PanelStyleInfo, &P::GetStyle, &P::SetStyle,
                                             psText),
          EnumProperty<P, TStatusPanelBevel>("Bevel", PanelBevelInfo, &P::GetBevel, &P::SetBevel,
                                             pbLowered),
          EnumProperty<P, TAlignment>("Alignment", AlignmentInfo, &P::GetAlignment,
                                      &P::SetAlignment, taLeftJustify),
      });
  using S = TStatusBar;
  // Panels is registered with only a getter, so streaming reaches the TStatusPanels object the bar
  // owns rather than going through SetPanels.
  RegisterProperties(S::StaticClass(),
                     {
                         CollectionProperty<S, TStatusPanels>("Panels", &S::GetPanels),
                         BooleanProperty<S>("SizeGrip", &S::GetSizeGrip, &S::SetSizeGrip, true),
                         EventProperty<S>("OnDrawPanel", &S::OnDrawPanel),
                     });
  using G = TProgressBar;
  RegisterProperties(
      G::StaticClass(),
      {
          IntegerProperty<G>("Min", &G::GetMin, &G::SetMin, 0),
          IntegerProperty<G>("Max", &G::GetMax, &G::SetMax, 100),
          IntegerProperty<G>("Position", &G::GetPosition, &G::SetPosition, 0),
          IntegerProperty<G>("Step", &G::GetStep, &G::SetStep, 10),
          BooleanProperty<G>("Smooth", &G::GetSmooth, &G::SetSmooth, false),
          EnumProperty<G, TProgressBarOrientation>("Orientation", ProgressOrientationInfo,
                                                   &G::GetOrientation, &G::SetOrientation,
                                                   pbHorizontal),
      });
  using U = TUpDown;
  // Position reads through the non-const GetPosition, which can take its value from the buddy's
  // text, so a stored position follows what the buddy shows.
  RegisterProperties(
      U::StaticClass(),
      {
          ComponentProperty<U, TWinControl>("Associate", &U::GetAssociate, &U::SetAssociate),
          IntegerProperty<U>("Min", &U::GetMin, &U::SetMin, 0),
          IntegerProperty<U>("Max", &U::GetMax, &U::SetMax, 100),
          IntegerProperty<U>("Position", &U::GetPosition, &U::SetPosition, 0),
          IntegerProperty<U>("Increment", &U::GetIncrement, &U::SetIncrement, 1),
          EnumProperty<U, TUDAlignButton>("AlignButton", AlignButtonInfo, &U::GetAlignButton,
                                          &U::SetAlignButton, udRight),
          EnumProperty<U, TUDOrientation>("Orientation", UDOrientationInfo, &U::GetOrientation,
                                          &U::SetOrientation, udVertical),
          BooleanProperty<U>("ArrowKeys", &U::GetArrowKeys, &U::SetArrowKeys, true),
          BooleanProperty<U>("Thousands", &U::GetThousands, &U::SetThousands, true),
          BooleanProperty<U>("Wrap", &U::GetWrap, &U::SetWrap, false),
          EventProperty<U>("OnClick", &U::OnClick),
          EventProperty<U>("OnChanging", &U::OnChanging),
      });
  using T = TTrackBar;
  // The track bar's defaults differ from the progress bar's (Max 10, PageSize 2, TickStyle
  // tsAuto), matching TTrackBar's initializers. TabStop again goes through TWinControl's accessors
  // with a default of true.
  RegisterProperties(
      T::StaticClass(),
      {
          IntegerProperty<T>("Min", &T::GetMin, &T::SetMin, 0),
          IntegerProperty<T>("Max", &T::GetMax, &T::SetMax, 10),
          IntegerProperty<T>("Position", &T::GetPosition, &T::SetPosition, 0),
          IntegerProperty<T>("ThumbLength", &T::GetThumbLength, &T::SetThumbLength, 20),
          IntegerProperty<T>("Frequency", &T::GetFrequency, &T::SetFrequency, 1),
          IntegerProperty<T>("LineSize", &T::GetLineSize, &T::SetLineSize, 1),
          IntegerProperty<T>("PageSize", &T::GetPageSize, &T::SetPageSize, 2),
          EnumProperty<T, TTrackBarOrientation>("Orientation", TrackOrientationInfo,
                                                &T::GetOrientation, &T::SetOrientation,
                                                trHorizontal),
          EnumProperty<T, TTickStyle>("TickStyle", TickStyleInfo, &T::GetTickStyle,
                                      &T::SetTickStyle, tsAuto),
          BooleanProperty<TWinControl>("TabStop", &TWinControl::GetTabStop,
                                       &TWinControl::SetTabStop, true),
          EventProperty<T>("OnChange", &T::OnChange),
      });
}

void RegisterPages() {
  // A tab sheet publishes only two properties. Visible gets a StoredWhen that returns false for
  // every object, so no sheet ever writes it.
  RegisterProperties(
      TTabSheet::StaticClass(),
      {
          BooleanProperty<TTabSheet>("TabVisible", &TTabSheet::GetTabVisible,
                                     &TTabSheet::SetTabVisible, true),
          // The page control shows its active page; the rest are hidden.
          BooleanProperty<TControl>("Visible", &TControl::GetVisible, &TControl::SetVisible, true)
              .StoredWhen([](TObject*) { return false; }),
      });
  using C = TPageControl;
  // ActivePage is stored as a reference to a TTabSheet component. TabStop is registered here as it
  // is for the list view and track bar.
  RegisterProperties(
      C::StaticClass(),
      {
          ComponentProperty<C, TTabSheet>("ActivePage", &C::GetActivePage, &C::SetActivePage),
          BooleanProperty<C>("HotTrack", &C::GetHotTrack, &C::SetHotTrack, false),
          EnumProperty<C, TTabPosition>("TabPosition", TabPositionInfo, &C::GetTabPosition,
                                        &C::SetTabPosition, tpTop),
          BooleanProperty<TWinControl>("TabStop", &TWinControl::GetTabStop,
                                       &TWinControl::SetTabStop, true),
          EventProperty<C>("OnChanging", &C::OnChanging),
          EventProperty<C>("OnChange", &C::OnChange),
      });
}

// Holds the StaticClass functions rather than their results, so the array can be constexpr and
// each class is fetched only when start or stop runs. The collection items TStatusPanel and
// TListColumn are absent, as is TCustomListView, so only these seven classes are registered for
// streaming.
constexpr TClass (*kStreamed[])() = {
    &TListView::StaticClass, &TStatusBar::StaticClass, &TProgressBar::StaticClass,
    &TUpDown::StaticClass,   &TTrackBar::StaticClass,  &TTabSheet::StaticClass,
    &TPageControl::StaticClass,
};
// Lists exactly the nine classes passed to RegisterProperties above. Any new RegisterProperties
// call needs its class added here, or StopComCtrls leaves that class's published information
// behind.
constexpr TClass (*kPublished[])() = {
    &TListColumn::StaticClass, &TCustomListView::StaticClass, &TStatusPanel::StaticClass,
    &TStatusBar::StaticClass,  &TProgressBar::StaticClass,    &TUpDown::StaticClass,
    &TTrackBar::StaticClass,   &TTabSheet::StaticClass,       &TPageControl::StaticClass,
};

// Runs InitControls before any registration. All property lists are registered before the classes
// themselves, so every class in kStreamed already has its properties when it becomes streamable.
void StartComCtrls() {
  InitControls();
  RegisterListView();
  RegisterBars();
  RegisterPages();
  for (auto Class : kStreamed) RegisterClass(Class());
}

// Removes the class registrations first, then the published property information. Nothing here
// undoes InitControls.
void StopComCtrls() {
  for (auto Class : kStreamed) UnRegisterClass(Class());
  for (auto Class : kPublished) UnRegisterPublished(Class());
}

}  // namespace

// The unit record is a function-local static built on the first call, so every call returns the
// same pointer. Its dependency list holds ControlsUnit().
const TUnitInfo* ComCtrlsUnit() {
  static const TUnitInfo Unit{"ComCtrls", {ControlsUnit()}, &StartComCtrls, &StopComCtrls};
  return &Unit;
}

}  // namespace plat
