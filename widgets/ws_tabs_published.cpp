// The tab control's published properties for form streaming, and the tab
// classes registered with the form reader.
#include "platform/forms/img_list.h"
#include "widgets/internal/ws_published.h"
#include "widgets/ws_page_control.h"
#include "widgets/ws_tabs.h"

namespace widgets::internal {

namespace {

// Each table pairs a type name with the identifier names that the matching EnumProperty below
// reads and writes. The names are spelled like the enumerators the properties use as defaults, for
// example toTop for TabOrientation.
const TEnumInfo TabOrientationInfo{"TWsTabOrientation", {"toTop", "toLeft", "toBottom", "toRight"}};
const TEnumInfo TabSequenceInfo{"TWsTabSequence", {"tsStandard", "tsReverse"}};
// TabStyle defaults to tsSingleSlant, the first name in this table. CutCornerSize, with default 6,
// is registered as a separate integer on the tab control.
const TEnumInfo TabStyleInfo{"TWsTabStyle",
                             {"tsSingleSlant", "tsDoubleSlant", "tsCutCorner", "tsRoundCorners"}};
// HotTrackStyle and HotTrackColorType are only streamed here. HotTrack, a separate boolean on the
// control that defaults to true, switches hot tracking on.
const TEnumInfo HotTrackStyleInfo{"TWsHotTrackStyle", {"htsTab", "htsText"}};
const TEnumInfo TabHotTrackColorTypeInfo{"TWsHotTrackColorType", {"htctComplement", "htctActual"}};
// The image properties and the text properties share this table and the vertical one below.
// ImageAlignment and TextAlignment both default to haCenter.
const TEnumInfo HorizontalAlignmentInfo{"TWsHorizontalAlignment", {"haLeft", "haCenter", "haRight"}};
const TEnumInfo VerticalAlignmentInfo{"TWsVerticalAlignment", {"vaTop", "vaCenter", "vaBottom"}};
// ImagePosition defaults to ipLeft. It sits alongside ImageMargin, with default 2, and the Images
// list reference on the tab control.
const TEnumInfo ImagePositionInfo{
    "TWsImagePosition", {"ipLeft", "ipRight", "ipTop", "ipBottom", "ipBack", "ipStretch"}};
// The type name here is TOrientation, without the TWs prefix the other tables use. It is used only
// for the control's TextOrientation property, which defaults to orHorizontal.
const TEnumInfo TabTextOrientationInfo{"TOrientation", {"orHorizontal", "orVertical"}};

// Registers the properties of the two colour objects that the tab control streams as the class
// properties TabColors and TextColors. RegisterTabClasses calls this first, before the control's
// own list.
void RegisterColorSets() {
  using C = TWsTabColors;
  // Each colour entry gives the streamed name, the ColorInfo type, the getter, the setter and,
  // last, the default colour. For example, HighlightBar defaults to clHighlight.
  RegisterProperties(C::StaticClass(),
                     {
                         IntegerProperty<C>("HighlightBar", ColorInfo, &C::GetHighlightBar,
                                            &C::SetHighlightBar, clHighlight),
                         IntegerProperty<C>("Shadow", ColorInfo, &C::GetShadow, &C::SetShadow,
                                            clBtnFace),
                         IntegerProperty<C>("Unselected", ColorInfo, &C::GetUnselected,
                                            &C::SetUnselected, clWindow),
                     });
  using X = TWsTextColors;
  // The text colours use the same entry layout. Selected and Unselected both default to clBtnText,
  // and the two disabled colours default to the button highlight and shadow colours.
  RegisterProperties(X::StaticClass(),
                     {
                         IntegerProperty<X>("DisabledHighlight", ColorInfo,
                                            &X::GetDisabledHighlight, &X::SetDisabledHighlight,
                                            clBtnHighlight),
                         IntegerProperty<X>("DisabledShadow", ColorInfo, &X::GetDisabledShadow,
                                            &X::SetDisabledShadow, clBtnShadow),
                         IntegerProperty<X>("Selected", ColorInfo, &X::GetSelected,
                                            &X::SetSelected, clBtnText),
                         IntegerProperty<X>("Unselected", ColorInfo, &X::GetUnselected,
                                            &X::SetUnselected, clBtnText),
                     });
}

}  // namespace

// Registers the published properties of the colour sets, the custom tab control, the page control
// and the tab sheet, in that order. Only the page control and the tab sheet are then registered as
// classes. UnregisterTabClasses undoes all of it in reverse.
void RegisterTabClasses() {
  RegisterColorSets();
  using T = TWsCustomTabControl;
  // The tab control's list covers booleans, integers, colours, enums, the Images reference, two
  // colour-set objects and eight events. Two properties depend on a parent flag: BackgroundColor
  // is written only while ParentBackgroundColor is false, and Color only while ParentColor is
  // false. A colour taken from the parent is therefore not saved. TabIndex defaults to -1, while
  // TabHeight, TabWidth, Margin and FlatColorAdjustment default to 0.
  RegisterProperties(
      T::StaticClass(),
      {
          BooleanProperty<T>("AlignTabs", &T::GetAlignTabs, &T::SetAlignTabs, false),
          BooleanProperty<T>("AllowTabDragging", &T::GetAllowTabDragging,
                             &T::SetAllowTabDragging, false),
          IntegerProperty<T>("BackgroundColor", ColorInfo, &T::GetBackgroundColor,
                             &T::SetBackgroundColor, clBtnFace)
              .StoredWhen([](TObject* I) { return !static_cast<T*>(I)->GetParentBackgroundColor(); }),
          BooleanProperty<T>("BoldCurrentTab", &T::GetBoldCurrentTab, &T::SetBoldCurrentTab,
                             false),
          IntegerProperty<T>("CutCornerSize", &T::GetCutCornerSize, &T::SetCutCornerSize, 6),
          IntegerProperty<T>("FlatColor", ColorInfo, &T::GetFlatColor, &T::SetFlatColor,
                             clBtnShadow),
          IntegerProperty<T>("FlatColorAdjustment", &T::GetFlatColorAdjustment,
                             &T::SetFlatColorAdjustment, 0),
          BooleanProperty<T>("HotTrack", &T::GetHotTrack, &T::SetHotTrack, true),
          IntegerProperty<T>("HotTrackColor", ColorInfo, &T::GetHotTrackColor,
                             &T::SetHotTrackColor, clHighlight),
          EnumProperty<T, TWsHotTrackColorType>("HotTrackColorType", TabHotTrackColorTypeInfo,
                                                &T::GetHotTrackColorType,
                                                &T::SetHotTrackColorType, htctComplement),
          EnumProperty<T, TWsHotTrackStyle>("HotTrackStyle", HotTrackStyleInfo,
                                            &T::GetHotTrackStyle, &T::SetHotTrackStyle, htsTab),
          EnumProperty<T, TWsHorizontalAlignment>("ImageAlignment", HorizontalAlignmentInfo,
                                                  &T::GetImageAlignment, &T::SetImageAlignment,
                                                  haCenter),
          EnumProperty<T, TWsVerticalAlignment>("ImageAlignmentVertical", VerticalAlignmentInfo,
                                                &T::GetImageAlignmentVertical,
                                                &T::SetImageAlignmentVertical, vaCenter),
          IntegerProperty<T>("ImageMargin", &T::GetImageMargin, &T::SetImageMargin, 2),
          EnumProperty<T, TWsImagePosition>("ImagePosition", ImagePositionInfo,
                                            &T::GetImagePosition, &T::SetImagePosition, ipLeft),
          ComponentProperty<T, TCustomImageList>("Images", &T::GetImages, &T::SetImages),
          IntegerProperty<T>("Margin", &T::GetMargin, &T::SetMargin, 0),
          BooleanProperty<T>("MultiLine", &T::GetMultiLine, &T::SetMultiLine, false),
          BooleanProperty<T>("ParentBackgroundColor", &T::GetParentBackgroundColor,
                             &T::SetParentBackgroundColor, true),
          IntegerProperty<T>("RowIndent", &T::GetRowIndent, &T::SetRowIndent, 5),
          IntegerProperty<T>("RowOverlap", &T::GetRowOverlap, &T::SetRowOverlap, 5),
          BooleanProperty<T>("ShowCardFrame", &T::GetShowCardFrame, &T::SetShowCardFrame, true),
          BooleanProperty<T>("ShowCloseButton", &T::GetShowCloseButton, &T::SetShowCloseButton,
                             false),
          BooleanProperty<T>("ShowFocusRect", &T::GetShowFocusRect, &T::SetShowFocusRect, true),
          BooleanProperty<T>("ShowFullFrame", &T::GetShowFullFrame, &T::SetShowFullFrame, true),
          BooleanProperty<T>("ShowShadow", &T::GetShowShadow, &T::SetShowShadow, true),
          ClassProperty<T, TWsTabColors>("TabColors", &T::GetTabColors, &T::SetTabColors),
          IntegerProperty<T>("TabHeight", &T::GetTabHeight, &T::SetTabHeight, 0),
          BooleanProperty<T>("TabHints", &T::GetTabHints, &T::SetTabHints, false),
          IntegerProperty<T>("TabIndex", &T::GetTabIndex, &T::SetTabIndex, -1),
          EnumProperty<T, TWsTabOrientation>("TabOrientation", TabOrientationInfo,
                                             &T::GetTabOrientation, &T::SetTabOrientation, toTop),
          EnumProperty<T, TWsTabSequence>("TabSequence", TabSequenceInfo, &T::GetTabSequence,
                                          &T::SetTabSequence, tsStandard),
          EnumProperty<T, TWsTabStyle>("TabStyle", TabStyleInfo, &T::GetTabStyle,
                                       &T::SetTabStyle, tsSingleSlant),
          IntegerProperty<T>("TabWidth", &T::GetTabWidth, &T::SetTabWidth, 0),
          EnumProperty<T, TWsHorizontalAlignment>("TextAlignment", HorizontalAlignmentInfo,
                                                  &T::GetTextAlignment, &T::SetTextAlignment,
                                                  haCenter),
          EnumProperty<T, TWsVerticalAlignment>("TextAlignmentVertical", VerticalAlignmentInfo,
                                                &T::GetTextAlignmentVertical,
                                                &T::SetTextAlignmentVertical, vaCenter),
          ClassProperty<T, TWsTextColors>("TextColors", &T::GetTextColors, &T::SetTextColors),
          EnumProperty<T, TOrientation>("TextOrientation", TabTextOrientationInfo,
                                        &T::GetTextOrientation, &T::SetTextOrientation,
                                        orHorizontal),
          BooleanProperty<T>("Transparent", &T::GetTransparent, &T::SetTransparent, false),
          BooleanProperty<T>("UseColoredTabs", &T::GetUseColoredTabs, &T::SetUseColoredTabs,
                             false),
          BooleanProperty<T>("UseGradients", &T::GetUseGradients, &T::SetUseGradients, true),
          IntegerProperty<T>("Color", ColorInfo, &T::GetColor, &T::SetColor, clBtnFace)
              .StoredWhen([](TObject* I) { return !static_cast<T*>(I)->GetParentColor(); }),
          BooleanProperty<T>("ParentColor", &T::GetParentColor, &T::SetParentColor, true),
          BooleanProperty<T>("TabStop", &T::GetTabStop, &T::SetTabStop, true),
          EventProperty<T>("OnChange", &T::OnChange),
          EventProperty<T>("OnChanging", &T::OnChanging),
          EventProperty<T>("OnClose", &T::OnClose),
          EventProperty<T>("OnGetTextColor", &T::OnGetTextColor),
          EventProperty<T>("OnPaintBackground", &T::OnPaintBackground),
          EventProperty<T>("OnPaintCardBackground", &T::OnPaintCardBackground),
          EventProperty<T>("OnPaintTabBackground", &T::OnPaintTabBackground),
          EventProperty<T>("OnTabClick", &T::OnTabClick),
      });
  using P = TWsPageControl;
  // The page control adds two tab-sheet references, ActivePage and ActivePageDefault, which are
  // streamed as component properties with no default. It also adds SaveResources, which defaults
  // to false.
  RegisterProperties(
      P::StaticClass(),
      {
          ComponentProperty<P, TWsTabSheet>("ActivePage", &P::GetActivePage, &P::SetActivePage),
          ComponentProperty<P, TWsTabSheet>("ActivePageDefault", &P::GetActivePageDefault,
                                            &P::SetActivePageDefault),
          BooleanProperty<P>("SaveResources", &P::GetSaveResources, &P::SetSaveResources, false),
      });
  using S = TWsTabSheet;
  // A predicate that always returns false. It is given to StoredWhen so that the property it is
  // attached to is never written, whatever its value.
  auto Never = [](TObject*) { return false; };
  // Sheet properties. DisabledIndex and ImageIndex default to -1, and PageIndex has no default
  // (std::nullopt). PageIndex and Visible are never stored, because both use the Never predicate.
  RegisterProperties(
      S::StaticClass(),
      {
          IntegerProperty<S>("Color", ColorInfo, &S::GetColor, &S::SetColor, clBtnFace),
          IntegerProperty<S>("DisabledIndex", &S::GetDisabledIndex, &S::SetDisabledIndex, -1),
          IntegerProperty<S>("ImageIndex", &S::GetImageIndex, &S::SetImageIndex, -1),
          // Pages stream in page order; a stored index is only checked.
          IntegerProperty<S>("PageIndex", &S::GetPageIndex, &S::SetPageIndex, std::nullopt)
              .StoredWhen(Never),
          BooleanProperty<S>("TabEnabled", &S::GetTabEnabled, &S::SetTabEnabled, true),
          BooleanProperty<S>("TabVisible", &S::GetTabVisible, &S::SetTabVisible, true),
          BooleanProperty<S>("Visible", &S::GetVisible, &S::SetVisible, false).StoredWhen(Never),
          EventProperty<S>("OnPaintBackground", &S::OnPaintBackground),
      });
  // RegisterClass makes the two concrete tab classes known to the form reader. TWsCustomTabControl
  // only has its properties registered, with no class registration.
  RegisterClass(TWsPageControl::StaticClass());
  RegisterClass(TWsTabSheet::StaticClass());
}

// Removes the class registrations before the property sets. The property sets are then removed in
// the reverse of the order RegisterTabClasses added them: sheet, page control, tab control, text
// colours, tab colours.
void UnregisterTabClasses() {
  UnRegisterClass(TWsTabSheet::StaticClass());
  UnRegisterClass(TWsPageControl::StaticClass());
  UnRegisterPublished(TWsTabSheet::StaticClass());
  UnRegisterPublished(TWsPageControl::StaticClass());
  UnRegisterPublished(TWsCustomTabControl::StaticClass());
  UnRegisterPublished(TWsTextColors::StaticClass());
  UnRegisterPublished(TWsTabColors::StaticClass());
}

}  // namespace widgets::internal
