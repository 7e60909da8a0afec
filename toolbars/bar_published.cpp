// The published properties of the framework's streamed classes, registered
// with the platform's form streaming at start-up: the manager, its groups
// and bars, the items, the item links, the popup menus and the placed dock
// sites.
#include "platform/forms/actions.h"
#include "platform/forms/controls.h"
#include "platform/forms/img_list.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/published.h"
#include "toolbars/bar.h"
#include "toolbars/bar_action_link.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/dock_control.h"
#include "toolbars/internal/globals.h"

namespace toolbars::internal {

using namespace plat;

namespace {

// Names follow the order of the enum's values, so a streamed name reads back to the same value
// only while each list matches its enum. ItemVisibleInfo serves both the group's Visible and the
// item's Visible.
const TEnumInfo ItemVisibleInfo{"TcbBarItemVisible", {"ivNever", "ivInCustomizing", "ivAlways"}};
// Used only by the item's Align, whose default is iaLeft.
const TEnumInfo ItemAlignInfo{"TcbBarItemAlign", {"iaLeft", "iaCenter", "iaRight", "iaClient"}};
// One table serves both an enum and a set. The bars' DockingStyle and DockedDockingStyle stream
// one name, while the NotDocking of the manager and of the bars streams a set of names, empty by
// default.
const TEnumInfo DockingStyleInfo{"TcbBarDockingStyle", {"dsNone", "dsLeft", "dsTop", "dsRight", "dsBottom"}};
// Used by the manager's Style, whose default is bmsEnhanced.
const TEnumInfo ManagerStyleInfo{"TcbBarManagerStyle", {"bmsStandard", "bmsEnhanced", "bmsFlat"}};
// Used by the manager's MenuAnimations, whose default is maNone.
const TEnumInfo MenuAnimationsInfo{"TcbBarMenuAnimations", {"maNone", "maRandom", "maUnfold", "maSlide"}};
// Shared by the button's PaintStyle and the item link's UserPaintStyle, both defaulting to
// psStandard.
const TEnumInfo PaintStyleInfo{"TcbBarPaintStyle",
                               {"psStandard", "psCaption", "psCaptionInMenu", "psCaptionGlyph"}};
// Used as a set by the item link's UserDefine, which defaults to the empty set.
const TEnumInfo UserDefineInfo{"TcbBarUserDefine", {"udCaption", "udGlyph", "udPaintStyle", "udWidth"}};
// Used by the button's ButtonStyle, default bsDefault.
const TEnumInfo ButtonStyleInfo{"TcbBarButtonStyle", {"bsDefault", "bsChecked", "bsDropDown"}};
// Used by the bar's BorderStyle, default bbsSingle.
const TEnumInfo BorderStyleInfo{"TcbBarBorderStyle", {"bbsNone", "bbsSingle"}};
// Used by the dock control's Align, which is registered with std::nullopt and so has no default.
const TEnumInfo DockAlignInfo{"TcbBarDockAlign", {"dalNone", "dalTop", "dalBottom", "dalLeft", "dalRight"}};

// A property is not stored while the item's action supplies its value.
template <class Test>
std::function<bool(TObject*)> UnlessLinked(Test IsLinked) {
  // Builds a stored-predicate from a TcbBarItemActionLink member-function pointer. The property is
  // written when the item has no action link, or when the link says it does not supply that value.
  // For example, with IsCaptionLinked, an item whose action supplies the caption leaves Caption
  // out. The instance is cast to TcbBarItem unchecked, so this predicate may only be attached to
  // properties of item objects.
  return [IsLinked](TObject* Instance) {
    TcbBarItemActionLink* Link = static_cast<TcbBarItem*>(Instance)->GetActionLink();
    return Link == nullptr || !(Link->*IsLinked)();
  };
}

// Registers the manager's properties and then those of TcbBarGroup.
void RegisterManager() {
  using M = TcbBarManager;
  // Each entry pairs a streamed name with a getter and setter, and a trailing value is the
  // default: true for AllowReset, 9 for ButtonArrowWidth, 95 for MostRecentItemsPercents. Entries
  // without one, such as UseSystemFont, IniFileName and RegistryPath, have no default. Bars and
  // PopupMenuLinks are collections reached through their getters only. DockColor is written only
  // while AutoDockColor is off. Event entries take the address of the event field itself.
  RegisterProperties(
      M::StaticClass(),
      {
          BooleanProperty<M>("AllowCallFromAnotherForm", &M::GetAllowCallFromAnotherForm,
                             &M::SetAllowCallFromAnotherForm, false),
          BooleanProperty<M>("AllowReset", &M::GetAllowReset, &M::SetAllowReset, true),
          BooleanProperty<M>("AlwaysMerge", &M::GetAlwaysMerge, &M::SetAlwaysMerge, false),
          BooleanProperty<M>("AlwaysSaveText", &M::GetAlwaysSaveText, &M::SetAlwaysSaveText, false),
          BooleanProperty<M>("AutoDockColor", &M::GetAutoDockColor, &M::SetAutoDockColor, true),
          BooleanProperty<M>("AutoHideEmptyBars", &M::GetAutoHideEmptyBars, &M::SetAutoHideEmptyBars,
                             false),
          BooleanProperty<M>("Scaled", &M::GetScaled, &M::SetScaled, true),
          ClassProperty<M, TFont>("Font", &M::GetFont, &M::SetFont),
          CollectionProperty<M, TcbBars>("Bars", &M::GetBars),
          IntegerProperty<M>("ButtonArrowWidth", &M::GetButtonArrowWidth, &M::SetButtonArrowWidth, 9),
          BooleanProperty<M>("CanCustomize", &M::GetCanCustomize, &M::SetCanCustomize, true),
          ClassProperty<M, TStrings>("Categories", &M::GetCategories, &M::SetCategories),
          IntegerProperty<M>("DockColor", &M::GetDockColor, &M::SetDockColor)
              .StoredWhen([](TObject* I) { return !static_cast<M*>(I)->GetAutoDockColor(); }),
          BooleanProperty<M>("FlatCloseButton", &M::GetFlatCloseButton, &M::SetFlatCloseButton, false),
          ClassProperty<M, TBitmap>("HelpButtonGlyph", &M::GetHelpButtonGlyph, &M::SetHelpButtonGlyph),
          IntegerProperty<M>("HelpContext", &M::GetHelpContext, &M::SetHelpContext, 0),
          ComponentProperty<M, TCustomImageList>("HotImages", &M::GetHotImages, &M::SetHotImages),
          IntegerProperty<M>("ImageListBkColor", &M::GetImageListBkColor, &M::SetImageListBkColor,
                             0xFF00FF),
          ComponentProperty<M, TCustomImageList>("Images", &M::GetImages, &M::SetImages),
          StringProperty<M>("IniFileName", &M::GetIniFileName, &M::SetIniFileName),
          ComponentProperty<M, TCustomImageList>("LargeImages", &M::GetLargeImages, &M::SetLargeImages),
          IntegerProperty<M>("LargeButtonArrowWidth", &M::GetLargeButtonArrowWidth,
                             &M::SetLargeButtonArrowWidth, 14),
          BooleanProperty<M>("LargeIcons", &M::GetLargeIcons, &M::SetLargeIcons, false),
          EnumProperty<M, TcbBarMenuAnimations>("MenuAnimations", MenuAnimationsInfo,
                                                &M::GetMenuAnimations, &M::SetMenuAnimations, maNone),
          BooleanProperty<M>("MenusShowRecentItemsFirst", &M::GetMenusShowRecentItemsFirst,
                             &M::SetMenusShowRecentItemsFirst, true),
          IntegerProperty<M>("MostRecentItemsPercents", &M::GetMostRecentItemsPercents,
                             &M::SetMostRecentItemsPercents, 95),
          SetProperty<M, TcbBarDockingStyle>("NotDocking", DockingStyleInfo, &M::GetNotDocking,
                                             &M::SetNotDocking, TcbBarDockingStyles{}),
          CollectionProperty<M, TcbBarPopupMenuLinks>("PopupMenuLinks", &M::GetPopupMenuLinks),
          StringProperty<M>("RegistryPath", &M::GetRegistryPath, &M::SetRegistryPath),
          BooleanProperty<M>("ShowCloseButton", &M::GetShowCloseButton, &M::SetShowCloseButton, false),
          BooleanProperty<M>("ShowFullMenusAfterDelay", &M::GetShowFullMenusAfterDelay,
                             &M::SetShowFullMenusAfterDelay, true),
          BooleanProperty<M>("ShowHelpButton", &M::GetShowHelpButton, &M::SetShowHelpButton, false),
          BooleanProperty<M>("ShowHint", &M::GetShowHint, &M::SetShowHint, true),
          BooleanProperty<M>("ShowHintForDisabledItems", &M::GetShowHintForDisabledItems,
                             &M::SetShowHintForDisabledItems, true),
          BooleanProperty<M>("ShowShortCutInHint", &M::GetShowShortCutInHint, &M::SetShowShortCutInHint,
                             false),
          BooleanProperty<M>("StoreInIniFile", &M::GetStoreInIniFile, &M::SetStoreInIniFile, false),
          BooleanProperty<M>("StoreInRegistry", &M::GetStoreInRegistry, &M::SetStoreInRegistry, false),
          BooleanProperty<M>("StretchGlyphs", &M::GetStretchGlyphs, &M::SetStretchGlyphs, true),
          EnumProperty<M, TcbBarManagerStyle>("Style", ManagerStyleInfo, &M::GetStyle, &M::SetStyle,
                                              bmsEnhanced),
          BooleanProperty<M>("SunkenBorder", &M::GetSunkenBorder, &M::SetSunkenBorder, false),
          BooleanProperty<M>("UseF10ForMenu", &M::GetUseF10ForMenu, &M::SetUseF10ForMenu, true),
          BooleanProperty<M>("UseFullReset", &M::GetUseFullReset, &M::SetUseFullReset, false),
          BooleanProperty<M>("UseSystemFont", &M::GetUseSystemFont, &M::SetUseSystemFont),
          IntegerProperty<M>("WaitForDockingTime", &M::GetWaitForDockingTime, &M::SetWaitForDockingTime,
                             21),
          EventProperty<M>("OnBeforeShortCut", &M::OnBeforeShortCut),
          EventProperty<M>("OnBarAdd", &M::OnBarAdd),
          EventProperty<M>("OnBarAfterReset", &M::OnBarAfterReset),
          EventProperty<M>("OnBarBeforeReset", &M::OnBarBeforeReset),
          EventProperty<M>("OnBarClose", &M::OnBarClose),
          EventProperty<M>("OnBarDelete", &M::OnBarDelete),
          EventProperty<M>("OnBarDockingStyleChange", &M::OnBarDockingStyleChange),
          EventProperty<M>("OnBarVisibleChange", &M::OnBarVisibleChange),
          EventProperty<M>("OnItemLinkAdd", &M::OnItemLinkAdd),
          EventProperty<M>("OnItemLinkChange", &M::OnItemLinkChange),
          EventProperty<M>("OnItemLinkDelete", &M::OnItemLinkDelete),
          EventProperty<M>("OnCloseButtonClick", &M::OnCloseButtonClick),
          EventProperty<M>("OnDocking", &M::OnDocking),
          EventProperty<M>("OnHelpButtonClick", &M::OnHelpButtonClick),
          EventProperty<M>("OnHideCustomizingForm", &M::OnHideCustomizingForm),
          EventProperty<M>("OnMenuMerge", &M::OnMenuMerge),
          EventProperty<M>("OnShowCustomizingForm", &M::OnShowCustomizingForm),
          EventProperty<M>("OnShowCustomizingPopup", &M::OnShowCustomizingPopup),
          EventProperty<M>("OnShowToolbarsPopup", &M::OnShowToolbarsPopup),
          EventProperty<M>("OnClickItem", &M::OnClickItem),
      });
  using G = TcbBarGroup;
  // A group streams only Enabled, default true, and Visible, default ivAlways.
  RegisterProperties(G::StaticClass(),
                     {
                         BooleanProperty<G>("Enabled", &G::GetEnabled, &G::SetEnabled, true),
                         EnumProperty<G, TcbBarItemVisible>("Visible", ItemVisibleInfo, &G::GetVisible,
                                                            &G::SetVisible, ivAlways),
                     });
}

// Registers TcbBar and then TcbBarItemLink.
void RegisterBars() {
  using B = TcbBar;
  // Each docking style is written only while its matching dock control is nil: DockedDockingStyle
  // without a DockedDockControl, DockingStyle without a DockControl. When the control is streamed,
  // the style is left out. Font is written only while UseOwnFont is set. The positions and sizes,
  // OneOnRow, Row, UseOwnFont, Visible and WholeRow carry no default, while Hidden, IsMainMenu and
  // MultiLine default to false.
  RegisterProperties(
      B::StaticClass(),
      {
          BooleanProperty<B>("AllowClose", &B::GetAllowClose, &B::SetAllowClose, true),
          BooleanProperty<B>("AllowCustomizing", &B::GetAllowCustomizing, &B::SetAllowCustomizing, true),
          BooleanProperty<B>("AllowQuickCustomizing", &B::GetAllowQuickCustomizing,
                             &B::SetAllowQuickCustomizing, true),
          BooleanProperty<B>("AllowReset", &B::GetAllowReset, &B::SetAllowReset, true),
          EnumProperty<B, TcbBarBorderStyle>("BorderStyle", BorderStyleInfo, &B::GetBorderStyle,
                                             &B::SetBorderStyle, bbsSingle),
          StringProperty<B>("Caption", &B::GetCaption, &B::SetCaption),
          ComponentProperty<B, TcbBarDockControl>("DockControl", &B::GetDockControl, &B::SetDockControl),
          ComponentProperty<B, TcbBarDockControl>("DockedDockControl", &B::GetDockedDockControl,
                                                  &B::SetDockedDockControl),
          EnumProperty<B, TcbBarDockingStyle>("DockedDockingStyle", DockingStyleInfo,
                                              &B::GetDockedDockingStyle, &B::SetDockedDockingStyle,
                                              std::nullopt)
              .StoredWhen([](TObject* I) { return static_cast<B*>(I)->GetDockedDockControl() == nullptr; }),
          IntegerProperty<B>("DockedLeft", &B::GetDockedLeft, &B::SetDockedLeft),
          IntegerProperty<B>("DockedTop", &B::GetDockedTop, &B::SetDockedTop),
          EnumProperty<B, TcbBarDockingStyle>("DockingStyle", DockingStyleInfo, &B::GetDockingStyle,
                                              &B::SetDockingStyle, std::nullopt)
              .StoredWhen([](TObject* I) { return static_cast<B*>(I)->GetDockControl() == nullptr; }),
          IntegerProperty<B>("FloatLeft", &B::GetFloatLeft, &B::SetFloatLeft),
          IntegerProperty<B>("FloatTop", &B::GetFloatTop, &B::SetFloatTop),
          IntegerProperty<B>("FloatClientWidth", &B::GetFloatClientWidth, &B::SetFloatClientWidth),
          IntegerProperty<B>("FloatClientHeight", &B::GetFloatClientHeight, &B::SetFloatClientHeight),
          ClassProperty<B, TFont>("Font", &B::GetFont, &B::SetFont)
              .StoredWhen([](TObject* I) { return static_cast<B*>(I)->GetUseOwnFont(); }),
          BooleanProperty<B>("Hidden", &B::GetHidden, &B::SetHidden, false),
          BooleanProperty<B>("IsMainMenu", &B::GetIsMainMenu, &B::SetIsMainMenu, false),
          CollectionProperty<B, TcbBarItemLinks>("ItemLinks", &B::GetItemLinks),
          BooleanProperty<B>("MultiLine", &B::GetMultiLine, &B::SetMultiLine, false),
          StringProperty<B>("Name", &B::GetName, &B::SetName),
          SetProperty<B, TcbBarDockingStyle>("NotDocking", DockingStyleInfo, &B::GetNotDocking,
                                             &B::SetNotDocking, TcbBarDockingStyles{}),
          BooleanProperty<B>("OneOnRow", &B::GetOneOnRow, &B::SetOneOnRow),
          BooleanProperty<B>("RotateWhenVertical", &B::GetRotateWhenVertical, &B::SetRotateWhenVertical,
                             true),
          IntegerProperty<B>("Row", &B::GetRow, &B::SetRow),
          BooleanProperty<B>("ShowMark", &B::GetShowMark, &B::SetShowMark, true),
          BooleanProperty<B>("SizeGrip", &B::GetSizeGrip, &B::SetSizeGrip, true),
          BooleanProperty<B>("UseOwnFont", &B::GetUseOwnFont, &B::SetUseOwnFont),
          BooleanProperty<B>("UseRecentItems", &B::GetUseRecentItems, &B::SetUseRecentItems, true),
          BooleanProperty<B>("UseRestSpace", &B::GetUseRestSpace, &B::SetUseRestSpace, false),
          BooleanProperty<B>("Visible", &B::GetVisible, &B::SetVisible),
          BooleanProperty<B>("WholeRow", &B::GetWholeRow, &B::SetWholeRow),
      });
  using L = TcbBarItemLink;
  // An item link streams its item as a component reference, and the UserCaption, UserGlyph,
  // UserPaintStyle and UserWidth properties beside the UserDefine set that names them.
  // MostRecentlyUsed defaults to true and Visible has no default.
  RegisterProperties(
      L::StaticClass(),
      {
          BooleanProperty<L>("BeginGroup", &L::GetBeginGroup, &L::SetBeginGroup, false),
          ComponentProperty<L, TcbBarItem>("Item", &L::GetItem, &L::SetItem),
          BooleanProperty<L>("MostRecentlyUsed", &L::GetMostRecentlyUsed, &L::SetMostRecentlyUsed, true),
          StringProperty<L>("UserCaption", &L::GetUserCaption, &L::SetUserCaption),
          SetProperty<L, TcbBarUserDefine>("UserDefine", UserDefineInfo, &L::GetUserDefine,
                                           &L::SetUserDefine, TcbBarUserDefines{}),
          ClassProperty<L, TBitmap>("UserGlyph", &L::GetUserGlyph, &L::SetUserGlyph),
          EnumProperty<L, TcbBarPaintStyle>("UserPaintStyle", PaintStyleInfo, &L::GetUserPaintStyle,
                                            &L::SetUserPaintStyle, psStandard),
          IntegerProperty<L>("UserWidth", &L::GetUserWidth, &L::SetUserWidth, 0),
          BooleanProperty<L>("Visible", &L::GetVisible, &L::SetVisible),
      });
}

// Registers TcbBarItem, TcbBarButton, TCustomcbBarSubItem and TcbBarSubItem in that order.
void RegisterItems() {
  using I = TcbBarItem;
  // Caption, Enabled, HelpContext, Hint and Visible are left out while the item's action link
  // supplies them. Visible takes std::nullopt and so has no default. Category and Description also
  // have none.
  RegisterProperties(
      I::StaticClass(),
      {
          IntegerProperty<I>("Tag", &I::GetTag, &I::SetTag, 0),
          ComponentProperty<I, TBasicAction>("Action", &I::GetAction, &I::SetAction),
          EnumProperty<I, TcbBarItemAlign>("Align", ItemAlignInfo, &I::GetAlign, &I::SetAlign, iaLeft),
          StringProperty<I>("Caption", &I::GetCaption, &I::SetCaption)
              .StoredWhen(UnlessLinked(&TcbBarItemActionLink::IsCaptionLinked)),
          IntegerProperty<I>("Category", &I::GetCategory, &I::SetCategory),
          StringProperty<I>("Description", &I::GetDescription, &I::SetDescription),
          BooleanProperty<I>("Enabled", &I::GetEnabled, &I::SetEnabled, true)
              .StoredWhen(UnlessLinked(&TcbBarItemActionLink::IsEnabledLinked)),
          IntegerProperty<I>("HelpContext", &I::GetHelpContext, &I::SetHelpContext, 0)
              .StoredWhen(UnlessLinked(&TcbBarItemActionLink::IsHelpContextLinked)),
          StringProperty<I>("Hint", &I::GetHint, &I::SetHint)
              .StoredWhen(UnlessLinked(&TcbBarItemActionLink::IsHintLinked)),
          EnumProperty<I, TcbBarItemVisible>("Visible", ItemVisibleInfo, &I::GetVisible, &I::SetVisible,
                                             std::nullopt)
              .StoredWhen(UnlessLinked(&TcbBarItemActionLink::IsVisibleLinked)),
          EventProperty<I>("OnDestroy", &I::OnDestroy),
      });
  // The three lambdas build entries shared by the button and the custom sub-item. Each takes a
  // typed null pointer only to pick the class; for example, Glyph(static_cast<B*>(nullptr)) gives
  // a TBitmap property of TcbBarButton bound to its GetGlyph and SetGlyph.
  auto Glyph = [](auto* Class) {
    using T = std::remove_pointer_t<decltype(Class)>;
    return ClassProperty<T, TBitmap>("Glyph", &T::GetGlyph, &T::SetGlyph);
  };
  auto ImageIndex = [](auto* Class) {
    using T = std::remove_pointer_t<decltype(Class)>;
    // ImageIndex defaults to -1 and is left out while the action link supplies the image index.
    return IntegerProperty<T>("ImageIndex", &T::GetImageIndex, &T::SetImageIndex, -1)
        .StoredWhen(UnlessLinked(&TcbBarItemActionLink::IsImageIndexLinked));
  };
  auto OnClick = [](auto*) {
    // The argument is ignored, so both classes get the same entry bound to TcbBarItem::OnClick. It
    // is left out while the action link supplies the execute handler.
    return EventProperty<TcbBarItem>("OnClick", &TcbBarItem::OnClick)
        .StoredWhen(UnlessLinked(&TcbBarItemActionLink::IsOnExecuteLinked));
  };
  using B = TcbBarButton;
  // Down and ShortCut are left out while the action link supplies the checked state and the
  // shortcut. DropDownMenu streams a reference to a TcbBarPopupMenu. AllowAllUp, Down and Lowered
  // default to false, and CloseSubMenuOnClick, DropDownEnabled and UnclickAfterDoing to true.
  RegisterProperties(
      B::StaticClass(),
      {
          BooleanProperty<B>("AllowAllUp", &B::GetAllowAllUp, &B::SetAllowAllUp, false),
          EnumProperty<B, TcbBarButtonStyle>("ButtonStyle", ButtonStyleInfo, &B::GetButtonStyle,
                                             &B::SetButtonStyle, bsDefault),
          BooleanProperty<B>("CloseSubMenuOnClick", &B::GetCloseSubMenuOnClick, &B::SetCloseSubMenuOnClick,
                             true),
          BooleanProperty<B>("DropDownEnabled", &B::GetDropDownEnabled, &B::SetDropDownEnabled, true),
          IntegerProperty<B>("GroupIndex", &B::GetGroupIndex, &B::SetGroupIndex, 0),
          BooleanProperty<B>("Down", &B::GetDown, &B::SetDown, false)
              .StoredWhen(UnlessLinked(&TcbBarItemActionLink::IsCheckedLinked)),
          ComponentProperty<B, TcbBarPopupMenu>("DropDownMenu", &B::GetDropDownMenu, &B::SetDropDownMenu),
          Glyph(static_cast<B*>(nullptr)),
          ImageIndex(static_cast<B*>(nullptr)),
          BooleanProperty<B>("Lowered", &B::GetLowered, &B::SetLowered, false),
          EnumProperty<B, TcbBarPaintStyle>("PaintStyle", PaintStyleInfo, &B::GetPaintStyle, &B::SetPaintStyle,
                                            psStandard),
          IntegerProperty<B>("ShortCut", &B::GetShortCut, &B::SetShortCut, 0)
              .StoredWhen(UnlessLinked(&TcbBarItemActionLink::IsShortCutLinked)),
          BooleanProperty<B>("UnclickAfterDoing", &B::GetUnclickAfterDoing, &B::SetUnclickAfterDoing, true),
          OnClick(static_cast<B*>(nullptr)),
      });
  using S = TCustomcbBarSubItem;
  // DetachingBar defaults to -1, BarSize to 0, Detachable to false and ShowCaption to true.
  // OnDetaching and OnPaintBar are registered beside the shared OnClick.
  RegisterProperties(
      S::StaticClass(),
      {
          IntegerProperty<S>("BarSize", &S::GetBarSize, &S::SetBarSize, 0),
          BooleanProperty<S>("Detachable", &S::GetDetachable, &S::SetDetachable, false),
          IntegerProperty<S>("DetachingBar", &S::GetDetachingBar, &S::SetDetachingBar, -1),
          Glyph(static_cast<S*>(nullptr)),
          ImageIndex(static_cast<S*>(nullptr)),
          BooleanProperty<S>("ShowCaption", &S::GetShowCaption, &S::SetShowCaption, true),
          OnClick(static_cast<S*>(nullptr)),
          EventProperty<S>("OnDetaching", &S::OnDetaching),
          EventProperty<S>("OnPaintBar", &S::OnPaintBar),
      });
  using U = TcbBarSubItem;
  // TcbBarSubItem adds AllowCustomizing and its ItemLinks collection. Its OnCloseUp and OnPopup
  // entries are built with TCustomcbBarSubItem member pointers.
  RegisterProperties(U::StaticClass(),
                     {
                         BooleanProperty<U>("AllowCustomizing", &U::GetAllowCustomizing,
                                            &U::SetAllowCustomizing, true),
                         CollectionProperty<U, TcbBarItemLinks>("ItemLinks", &U::GetItemLinks),
                         EventProperty<S>("OnCloseUp", &S::OnCloseUp),
                         EventProperty<S>("OnPopup", &S::OnPopup),
                     });
}

// Registers TcbBarPopupMenu and then TcbBarDockControl.
void RegisterPopupMenusAndDocks() {
  using P = TcbBarPopupMenu;
  // BarManager streams a manager reference, and its setter moves the menu into that manager's
  // popup-menu list. Font is written only while UseOwnFont is set. UseOwnFont and UseRecentItems
  // default to false, in step with the menu's initial fields.
  RegisterProperties(
      P::StaticClass(),
      {
          ComponentProperty<P, TcbBarManager>("BarManager", &P::GetBarManager, &P::SetBarManager),
          IntegerProperty<P>("BarSize", &P::GetBarSize, &P::SetBarSize, 0),
          ClassProperty<P, TFont>("Font", &P::GetFont, &P::SetFont)
              .StoredWhen([](TObject* I) { return static_cast<P*>(I)->GetUseOwnFont(); }),
          CollectionProperty<P, TcbBarItemLinks>("ItemLinks", &P::GetItemLinks),
          BooleanProperty<P>("UseOwnFont", &P::GetUseOwnFont, &P::SetUseOwnFont, false),
          BooleanProperty<P>("UseRecentItems", &P::GetUseRecentItems, &P::SetUseRecentItems, false),
          EventProperty<P>("OnCloseUp", &P::OnCloseUp),
          EventProperty<P>("OnPaintBar", &P::OnPaintBar),
          EventProperty<P>("OnPopup", &P::OnPopup),
      });
  using D = TcbBarDockControl;
  // Align goes through GetDockAlign and SetDockAlign with no default. SunkenBorder is written only
  // while UseOwnSunkenBorder is set, and the three remaining flags other than AllowDocking default
  // to false.
  RegisterProperties(
      D::StaticClass(),
      {
          EnumProperty<D, TcbBarDockAlign>("Align", DockAlignInfo, &D::GetDockAlign, &D::SetDockAlign,
                                           std::nullopt),
          BooleanProperty<D>("AllowDocking", &D::GetAllowDocking, &D::SetAllowDocking, true),
          BooleanProperty<D>("AllowZeroSizeInDesignTime", &D::GetAllowZeroSizeInDesignTime,
                             &D::SetAllowZeroSizeInDesignTime, false),
          ComponentProperty<D, TcbBarManager>("BarManager", &D::GetBarManager, &D::SetBarManager),
          BooleanProperty<D>("SunkenBorder", &D::GetSunkenBorder, &D::SetSunkenBorder)
              .StoredWhen([](TObject* I) { return static_cast<D*>(I)->GetUseOwnSunkenBorder(); }),
          BooleanProperty<D>("UseOwnColor", &D::GetUseOwnColor, &D::SetUseOwnColor, false),
          BooleanProperty<D>("UseOwnSunkenBorder", &D::GetUseOwnSunkenBorder, &D::SetUseOwnSunkenBorder,
                             false),
      });
}

// Lists each class given to RegisterProperties above, ten in all. UnregisterPublished walks only
// this array, so a class registered above but missing here would stay registered.
TClass const kPublishedClasses[] = {
    TcbBarManager::StaticClass(),   TcbBarGroup::StaticClass(),   TcbBar::StaticClass(),
    TcbBarItemLink::StaticClass(),  TcbBarItem::StaticClass(),    TcbBarButton::StaticClass(),
    TCustomcbBarSubItem::StaticClass(), TcbBarSubItem::StaticClass(), TcbBarPopupMenu::StaticClass(),
    TcbBarDockControl::StaticClass()};

}  // namespace

// Runs the four helpers in turn; UnregisterPublished reverses them through kPublishedClasses.
void RegisterPublished() {
  RegisterManager();
  RegisterBars();
  RegisterItems();
  RegisterPopupMenusAndDocks();
}

void UnregisterPublished() {
  // Removes the published properties of each listed class, in the array's order.
  for (TClass Cls : kPublishedClasses) UnRegisterPublished(Cls);
}

}  // namespace toolbars::internal
