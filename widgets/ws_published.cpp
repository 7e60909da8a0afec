// The widget set's classes registered for form streaming.
#include "widgets/internal/ws_published.h"

#include "platform/forms/controls.h"
#include "platform/forms/img_list.h"
#include "platform/graphics/bitmap.h"
#include "widgets/ws_button.h"
#include "widgets/ws_control_button.h"
#include "widgets/ws_frame_controller.h"
#include "widgets/ws_panel.h"
#include "widgets/ws_rad_chk.h"
#include "widgets/ws_spin_buttons.h"

namespace widgets::internal {

namespace {

const TEnumInfo PathTypeInfo{"TWsPathType", {"ptIniFile", "ptRegistry"}};
const TEnumInfo RegKeyInfo{"TWsRegKey",
                           {"hkeyClassesRoot", "hkeyCurrentUser", "hkeyLocalMachine", "hkeyUsers",
                            "hkeyPerformanceData", "hkeyCurrentConfig", "hkeyDynData"}};
const TEnumInfo RegAccessInfo{
    "TWsRegAccessKey",
    {"keyQueryValue", "keySetValue", "keyCreateSubKey", "keyEnumerateSubKeys", "keyNotify",
     "keyCreateLink", "keyRead", "keyWrite", "keyExecute", "keyAllAccess"}};

const TEnumInfo ControlButtonStyleInfo{
    "TWsControlButtonStyle", {"cbsNone", "cbsLeft", "cbsUp", "cbsRight", "cbsDown", "cbsDropDown"}};
const TEnumInfo SpinDirectionInfo{"TSpinDirection", {"sdUpDown", "sdLeftRight"}};
const TEnumInfo OrientationInfo{"TOrientation", {"orHorizontal", "orVertical"}};

const TEnumInfo AlignmentVerticalInfo{"TAlignmentVertical", {"avTop", "avBottom", "avCenter"}};
const TEnumInfo TextStyleInfo{"TTextStyle", {"tsNormal", "tsRaised", "tsRecessed", "tsShadow"}};
const TEnumInfo HotTrackColorTypeInfo{"TWsHotTrackColorType", {"htctComplement", "htctActual"}};
const TEnumInfo AlignmentInfo{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
const TEnumInfo BitBtnKindInfo{"TBitBtnKind",
                               {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo",
                                "bkClose", "bkAbort", "bkRetry", "bkIgnore", "bkAll"}};
const TEnumInfo ButtonLayoutInfo{"TButtonLayout",
                                 {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}};

// Registers the published property lists of TWsButton and TWsBitBtn first, then registers both
// classes. UnregisterWidgetClasses undoes this in the opposite order: it unregisters each class
// before dropping its property list.
void RegisterPushButtons() {
  using P = TWsButton;
  // Several accessors are named through TWsCustomButton rather than P, such as the two mouse
  // events. So the member pointers belong to the base class, while the list is filed under
  // TWsButton's class. Color is written only while ParentColor is false. When the colour comes
  // from the parent, the stored value would just repeat it.
  RegisterProperties(
      P::StaticClass(),
      {
          EnumProperty<P, TAlignmentVertical>("AlignmentVertical", AlignmentVerticalInfo,
                                              &P::GetAlignmentVertical, &P::SetAlignmentVertical,
                                              avCenter),
          IntegerProperty<P>("HighlightColor", ColorInfo, &P::GetHighlightColor,
                             &P::SetHighlightColor, clHighlight),
          BooleanProperty<P>("HotTrack", &P::GetHotTrack, &P::SetHotTrack, false),
          IntegerProperty<P>("HotTrackColor", ColorInfo, &P::GetHotTrackColor, &P::SetHotTrackColor,
                             clHighlight),
          EnumProperty<P, TWsHotTrackColorType>("HotTrackColorType", HotTrackColorTypeInfo,
                                                &P::GetHotTrackColorType, &P::SetHotTrackColorType,
                                                htctComplement),
          BooleanProperty<P>("LightTextStyle", &P::GetLightTextStyle, &P::SetLightTextStyle, false),
          IntegerProperty<P>("TextHighlightColor", ColorInfo, &P::GetTextHighlightColor,
                             &P::SetTextHighlightColor, clBtnHighlight),
          IntegerProperty<P>("TextShadowColor", ColorInfo, &P::GetTextShadowColor,
                             &P::SetTextShadowColor, clBtnShadow),
          IntegerProperty<P>("TextShadowDepth", &P::GetTextShadowDepth, &P::SetTextShadowDepth, 2),
          EnumProperty<P, TTextStyle>("TextStyle", TextStyleInfo, &P::GetTextStyle,
                                      &P::SetTextStyle, tsNormal),
          BooleanProperty<P>("ThemeAware", &P::GetThemeAware, &P::SetThemeAware, true),
          BooleanProperty<P>("Transparent", &P::GetTransparent, &P::SetTransparent, false),
          EnumProperty<P, TAlignment>("Alignment", AlignmentInfo, &P::GetAlignment,
                                      &P::SetAlignment, taCenter),
          BooleanProperty<P>("AllowAllUp", &P::GetAllowAllUp, &P::SetAllowAllUp, false),
          BooleanProperty<P>("Cancel", &P::GetCancel, &P::SetCancel, false),
          IntegerProperty<P>("Color", ColorInfo, &P::GetColor, &P::SetColor, clBtnFace)
              .StoredWhen([](TObject* I) { return !static_cast<P*>(I)->GetParentColor(); }),
          BooleanProperty<P>("Default", &P::GetDefault, &P::SetDefault, false),
          BooleanProperty<P>("Down", &P::GetDown, &P::SetDown, false),
          BooleanProperty<P>("DropDownOnEnter", &P::GetDropDownOnEnter, &P::SetDropDownOnEnter,
                             true),
          IntegerProperty<P>("GroupIndex", &P::GetGroupIndex, &P::SetGroupIndex, 0),
          IntegerProperty<P>("ModalResult", &P::GetModalResult, &P::SetModalResult, 0),
          BooleanProperty<P>("ShowDownPattern", &P::GetShowDownPattern, &P::SetShowDownPattern,
                             true),
          BooleanProperty<P>("ShowFocusRect", &P::GetShowFocusRect, &P::SetShowFocusRect, true),
          BooleanProperty<P>("TabStop", &P::GetTabStop, &P::SetTabStop, true),
          EventProperty<TWsCustomButton>("OnMouseEnter", &TWsCustomButton::OnMouseEnter),
          EventProperty<TWsCustomButton>("OnMouseLeave", &TWsCustomButton::OnMouseLeave),
      });
  using G = TWsBitBtn;
  // A single predicate is shared by Cancel, Default, ModalResult, Glyph and NumGlyphs. Each of
  // these is stored only while the button reports IsCustom. Otherwise the Kind value stands in for
  // all five.
  auto Custom = [](TObject* I) { return static_cast<G*>(I)->IsCustom(); };
  // These entries go into a separate list under TWsBitBtn's class, so Cancel, Default and
  // ModalResult appear here a second time with their own storage rules. Kind receives std::nullopt
  // where the other enum properties receive a default enumerator.
  RegisterProperties(
      G::StaticClass(),
      {
          StringProperty<G>("Caption", &G::GetCaption, &G::SetCaption).StoredWhen([](TObject* I) {
            // The decision for Caption is left entirely to the button's IsCaptionStored, rather
            // than being tested against a fixed default.
            return static_cast<G*>(I)->IsCaptionStored();
          }),
          BooleanProperty<G>("Cancel", &G::GetCancel, &G::SetCancel, false).StoredWhen(Custom),
          BooleanProperty<G>("Default", &G::GetDefault, &G::SetDefault, false).StoredWhen(Custom),
          IntegerProperty<G>("ModalResult", &G::GetModalResult, &G::SetModalResult, 0)
              .StoredWhen(Custom),
          EnumProperty<G, TBitBtnKind>("Kind", BitBtnKindInfo, &G::GetKind, &G::SetKind,
                                       std::nullopt),
          ClassProperty<G, TBitmap>("Glyph", &G::GetGlyph, &G::SetGlyph).StoredWhen(Custom),
          IntegerProperty<G>("NumGlyphs", &G::GetNumGlyphs, &G::SetNumGlyphs, 1).StoredWhen(Custom),
          EnumProperty<G, TButtonLayout>("Layout", ButtonLayoutInfo, &G::GetLayout, &G::SetLayout,
                                         blGlyphLeft),
          IntegerProperty<G>("Margin", &G::GetMargin, &G::SetMargin, 2),
          IntegerProperty<G>("Spacing", &G::GetSpacing, &G::SetSpacing, 4),
          ComponentProperty<G, TCustomImageList>("Images", &G::GetImages, &G::SetImages),
          IntegerProperty<G>("ImageIndex", &G::GetImageIndex, &G::SetImageIndex, -1),
          IntegerProperty<G>("DisabledIndex", &G::GetDisabledIndex, &G::SetDisabledIndex, -1),
      });
  // Both classes are registered only after their property lists have been handed over.
  RegisterClass(TWsButton::StaticClass());
  RegisterClass(TWsBitBtn::StaticClass());
}

// The cbUnchecked, cbChecked, cbGrayed order is the name list for the check box State property
// appended in RegisterGlyphButtons.
const TEnumInfo CheckBoxStateInfo{"TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"}};

// The published properties of a glyph button class T.
template <class T>
std::vector<TPropInfo> GlyphButtonProperties(bool TabStop) {
  using B = TWsCustomButton;
  using G = TWsCustomGlyphButton;
  // Every entry is declared through TWsCustomButton or TWsCustomGlyphButton, so one list serves
  // both the radio button and the check box. Only the TabStop default varies, and it comes from
  // the argument. Alignment defaults to taRightJustify and AlignmentVertical to avTop, unlike
  // TWsButton, which uses taCenter and avCenter.
  return {
      IntegerProperty<B>("HighlightColor", ColorInfo, &B::GetHighlightColor, &B::SetHighlightColor,
                         clHighlight),
      BooleanProperty<B>("HotTrack", &B::GetHotTrack, &B::SetHotTrack, false),
      IntegerProperty<B>("HotTrackColor", ColorInfo, &B::GetHotTrackColor, &B::SetHotTrackColor,
                         clHighlight),
      EnumProperty<B, TWsHotTrackColorType>("HotTrackColorType", HotTrackColorTypeInfo,
                                            &B::GetHotTrackColorType, &B::SetHotTrackColorType,
                                            htctComplement),
      BooleanProperty<B>("LightTextStyle", &B::GetLightTextStyle, &B::SetLightTextStyle, false),
      IntegerProperty<B>("TextHighlightColor", ColorInfo, &B::GetTextHighlightColor,
                         &B::SetTextHighlightColor, clBtnHighlight),
      IntegerProperty<B>("TextShadowColor", ColorInfo, &B::GetTextShadowColor,
                         &B::SetTextShadowColor, clBtnShadow),
      IntegerProperty<B>("TextShadowDepth", &B::GetTextShadowDepth, &B::SetTextShadowDepth, 2),
      EnumProperty<B, TTextStyle>("TextStyle", TextStyleInfo, &B::GetTextStyle, &B::SetTextStyle,
                                  tsNormal),
      EnumProperty<G, TAlignment>("Alignment", AlignmentInfo, &G::GetAlignment, &G::SetAlignment,
                                  taRightJustify),
      EnumProperty<B, TAlignmentVertical>("AlignmentVertical", AlignmentVerticalInfo,
                                          &B::GetAlignmentVertical, &B::SetAlignmentVertical,
                                          avTop),
      BooleanProperty<G>("Checked", &G::GetChecked, &G::SetChecked, false)
          .StoredWhen([](TObject* I) {
            // Checked is stored when the control has no action link.
            TControlActionLink* Link = static_cast<G*>(I)->GetActionLink();
            // With a link, the value is stored only if the link does not report Checked as linked.
            // In that case the action, not the form data, supplies the state.
            return Link == nullptr || !Link->IsCheckedLinked();
          }),
      IntegerProperty<G>("Color", ColorInfo, &G::GetColor, &G::SetColor, clWindow)
          .StoredWhen([](TObject* I) { return !static_cast<G*>(I)->GetParentColor(); }),
      ClassProperty<G, TBitmap>("CustomGlyphs", &G::GetCustomGlyphs, &G::SetCustomGlyphs),
      IntegerProperty<G>("DisabledColor", ColorInfo, &G::GetDisabledColor, &G::SetDisabledColor,
                         clBtnFace),
      IntegerProperty<G>("FrameColor", ColorInfo, &G::GetFrameColor, &G::SetFrameColor,
                         clBtnShadow),
      ComponentProperty<G, TWsFrameController>("FrameController", &G::GetFrameController,
                                               &G::SetFrameController),
      BooleanProperty<G>("TabOnEnter", &G::GetTabOnEnter, &G::SetTabOnEnter, false),
      BooleanProperty<G>("TabStop", &G::GetTabStop, &G::SetTabStop, TabStop),
      BooleanProperty<B>("Transparent", &B::GetTransparent, &B::SetTransparent, false),
      IntegerProperty<G>("TransparentColor", ColorInfo, &G::GetTransparentColor,
                         &G::SetTransparentColor, 32896),
      BooleanProperty<G>("UseCustomGlyphs", &G::GetUseCustomGlyphs, &G::SetUseCustomGlyphs, false),
      IntegerProperty<G>("WinMaskColor", ColorInfo, &G::GetWinMaskColor, &G::SetWinMaskColor,
                         65280),
      EventProperty<B>("OnMouseEnter", &B::OnMouseEnter),
      EventProperty<B>("OnMouseLeave", &B::OnMouseLeave),
  };
}

// The radio button gets the shared list with TabStop defaulting to false. The check box gets its
// own copy, with TabStop true and two extra properties.
void RegisterGlyphButtons() {
  RegisterProperties(TWsRadioButton::StaticClass(), GlyphButtonProperties<TWsRadioButton>(false));
  using C = TWsCustomCheckBox;
  // GlyphButtonProperties returns a fresh vector by value, so appending to Check leaves the radio
  // button's registered list untouched.
  std::vector<TPropInfo> Check = GlyphButtonProperties<TWsCheckBox>(true);
  Check.push_back(BooleanProperty<C>("AllowGrayed", &C::GetAllowGrayed, &C::SetAllowGrayed, false));
  // State is given std::nullopt instead of a default enumerator, as Kind is for the bit button.
  Check.push_back(EnumProperty<C, TCheckBoxState>("State", CheckBoxStateInfo, &C::GetState,
                                                  &C::SetState, std::nullopt));
  // Check is moved into the registration, so it must not be used after this line.
  RegisterProperties(TWsCheckBox::StaticClass(), std::move(Check));
  // Class registration comes after both property lists, as it does in RegisterPushButtons.
  RegisterClass(TWsRadioButton::StaticClass());
  RegisterClass(TWsCheckBox::StaticClass());
}

const TEnumInfo GridStyleInfo{"TWsGridStyle", {"gsDots", "gsDottedLines", "gsSolidLines"}};
// GroupBoxStyleInfo supplies the names for the group box GroupStyle property, which defaults to
// gsFlat.
const TEnumInfo GroupBoxStyleInfo{"TWsGroupBoxStyle",
                                  {"gsStandard", "gsCustom", "gsTopLine", "gsFlat"}};

// The published properties of the panel classes; the group box leaves out
// AlignmentVertical, the bevel colours and the grid.
std::vector<TPropInfo> PanelProperties(bool GroupBox) {
  using P = TWsCustomPanel;
  // The shared entries pick their defaults from GroupBox. For a group box, Alignment defaults to
  // taLeftJustify and BorderOuter to fsNone. For a panel, they default to taCenter and fsRaised.
  std::vector<TPropInfo> Props = {
      EnumProperty<P, TAlignment>("Alignment", AlignmentInfo, &P::GetAlignment, &P::SetAlignment,
                                  GroupBox ? taLeftJustify : taCenter),
      EnumProperty<P, TFrameStyleEx>("BorderInner", FrameStyleExInfo, &P::GetBorderInner,
                                     &P::SetBorderInner, fsNone),
      EnumProperty<P, TFrameStyleEx>("BorderOuter", FrameStyleExInfo, &P::GetBorderOuter,
                                     &P::SetBorderOuter, GroupBox ? fsNone : fsRaised),
      SetProperty<P, TSide>("BorderSides", SideInfo, &P::GetBorderSides, &P::SetBorderSides,
                            kAllSides),
      IntegerProperty<P>("BorderColor", ColorInfo, &P::GetBorderColor, &P::SetBorderColor,
                         clBtnFace),
      IntegerProperty<P>("BevelWidth", &P::GetBevelWidth, &P::SetBevelWidth, 1),
      IntegerProperty<P>("BorderWidth", &P::GetBorderWidth, &P::SetBorderWidth, 0),
      IntegerProperty<P>("FlatColor", ColorInfo, &P::GetFlatColor, &P::SetFlatColor, clBtnShadow),
      IntegerProperty<P>("FlatColorAdjustment", &P::GetFlatColorAdjustment,
                         &P::SetFlatColorAdjustment, 30),
      ComponentProperty<P, TWsFrameController>("FrameController", &P::GetFrameController,
                                               &P::SetFrameController),
      BooleanProperty<P>("FullRepaint", &P::GetFullRepaint, &P::SetFullRepaint, true),
      BooleanProperty<P>("Locked", &P::GetLocked, &P::SetLocked, false),
      BooleanProperty<P>("ShowDockClientCaptions", &P::GetShowDockClientCaptions,
                         &P::SetShowDockClientCaptions, true),
      BooleanProperty<P>("Transparent", &P::GetTransparent, &P::SetTransparent, false),
      IntegerProperty<P>("Color", ColorInfo, &P::GetColor, &P::SetColor, clBtnFace)
          .StoredWhen([](TObject* I) { return !static_cast<P*>(I)->GetParentColor(); }),
      BooleanProperty<P>("ParentColor", &P::GetParentColor, &P::SetParentColor, false),
      BooleanProperty<P>("TabStop", &P::GetTabStop, &P::SetTabStop, false),
      BooleanProperty<P>("UseDockManager", &P::GetUseDockManager, &P::SetUseDockManager, true),
      EventProperty<P>("OnMouseEnter", &P::OnMouseEnter),
      EventProperty<P>("OnMouseLeave", &P::OnMouseLeave),
      EventProperty<P>("OnPaint", &P::OnPaint),
  };
  // Only the panel gets these eight entries, which cover vertical alignment, the two bevel colours
  // and the grid settings.
  if (!GroupBox) {
    // The range loop copies each TPropInfo out of the braced list, whose elements are const. Info
    // is that copy, so moving it into Props leaves the list itself unchanged.
    for (TPropInfo Info : {
             EnumProperty<P, TAlignmentVertical>("AlignmentVertical", AlignmentVerticalInfo,
                                                 &P::GetAlignmentVertical, &P::SetAlignmentVertical,
                                                 avCenter),
             IntegerProperty<P>("BorderHighlight", ColorInfo, &P::GetBorderHighlight,
                                &P::SetBorderHighlight, clBtnHighlight),
             IntegerProperty<P>("BorderShadow", ColorInfo, &P::GetBorderShadow, &P::SetBorderShadow,
                                clBtnShadow),
             IntegerProperty<P>("GridColor", ColorInfo, &P::GetGridColor, &P::SetGridColor,
                                clBtnShadow),
             EnumProperty<P, TWsGridStyle>("GridStyle", GridStyleInfo, &P::GetGridStyle,
                                           &P::SetGridStyle, gsDots),
             IntegerProperty<P>("GridXSize", &P::GetGridXSize, &P::SetGridXSize, 8),
             IntegerProperty<P>("GridYSize", &P::GetGridYSize, &P::SetGridYSize, 8),
             BooleanProperty<P>("ShowGrid", &P::GetShowGrid, &P::SetShowGrid, false),
         })
      Props.push_back(std::move(Info));
  } else {
    using G = TWsCustomGroupBox;
    // The group box instead gets ThemeAware through the panel base class and GroupStyle through
    // TWsCustomGroupBox accessors. As a result, the group box list is six entries shorter than the
    // panel's.
    Props.push_back(BooleanProperty<P>("ThemeAware", &P::GetThemeAware, &P::SetThemeAware, true));
    Props.push_back(EnumProperty<G, TWsGroupBoxStyle>(
        "GroupStyle", GroupBoxStyleInfo, &G::GetGroupStyle, &G::SetGroupStyle, gsFlat));
  }
  // Props is a local variable, so it is returned by move or elision, not copied.
  return Props;
}

// PanelProperties builds a new vector on each call, so the two classes receive independent lists.
void RegisterPanels() {
  RegisterProperties(TWsPanel::StaticClass(), PanelProperties(false));
  RegisterProperties(TWsGroupBox::StaticClass(), PanelProperties(true));
  RegisterClass(TWsPanel::StaticClass());
  RegisterClass(TWsGroupBox::StaticClass());
}

// Runs the push button, panel and glyph button registrations first, then registers
// TWsControlButton and TWsSpinButtons here. Both are unregistered together further below.
void RegisterButtons() {
  RegisterPushButtons();
  RegisterPanels();
  RegisterGlyphButtons();
  using B = TWsControlButton;
  // The auto-repeat timing defaults are InitialDelay 400 and Delay 100. These are kept apart from
  // RepeatClicks, which defaults to false.
  RegisterProperties(
      B::StaticClass(),
      {
          EnumProperty<B, TWsControlButtonStyle>("Style", ControlButtonStyleInfo, &B::GetStyle,
                                                 &B::SetStyle, cbsNone),
          BooleanProperty<B>("Flat", &B::GetFlat, &B::SetFlat, false),
          ClassProperty<B, TBitmap>("Glyph", &B::GetGlyph, &B::SetGlyph),
          IntegerProperty<B>("NumGlyphs", &B::GetNumGlyphs, &B::SetNumGlyphs, 1),
          BooleanProperty<B>("RepeatClicks", &B::GetRepeatClicks, &B::SetRepeatClicks, false),
          IntegerProperty<B>("InitialDelay", &B::GetInitialDelay, &B::SetInitialDelay, 400),
          IntegerProperty<B>("Delay", &B::GetDelay, &B::SetDelay, 100),
          EventProperty<B>("OnMouseEnter", &B::OnMouseEnter),
          EventProperty<B>("OnMouseLeave", &B::OnMouseLeave),
      });
  using S = TWsSpinButtons;
  // Custom is a factory: Custom(true) returns a predicate that reads GetCustomGlyphUpRight, and
  // Custom(false) returns one that reads GetCustomGlyphDownLeft. Each side's glyph and glyph count
  // are therefore stored only when that side uses custom glyphs.
  auto Custom = [](bool UpRight) {
    return [UpRight](TObject* I) {
      // The cast assumes the registration only ever hands this predicate a TWsSpinButtons, because
      // it is attached to that class's list alone.
      auto* Spin = static_cast<S*>(I);
      return UpRight ? Spin->GetCustomGlyphUpRight() : Spin->GetCustomGlyphDownLeft();
    };
  };
  // NumGlyphsUpRight and NumGlyphsDownLeft default to 2 here, whereas the control button's
  // NumGlyphs defaults to 1.
  RegisterProperties(
      S::StaticClass(),
      {
          EnumProperty<S, TSpinDirection>("Direction", SpinDirectionInfo, &S::GetDirection,
                                          &S::SetDirection, sdUpDown),
          BooleanProperty<S>("Flat", &S::GetFlat, &S::SetFlat, false),
          ComponentProperty<S, TWinControl>("FocusControl", &S::GetFocusControl,
                                            &S::SetFocusControl),
          ClassProperty<S, TBitmap>("GlyphUpRight", &S::GetGlyphUpRight, &S::SetGlyphUpRight)
              .StoredWhen(Custom(true)),
          ClassProperty<S, TBitmap>("GlyphDownLeft", &S::GetGlyphDownLeft, &S::SetGlyphDownLeft)
              .StoredWhen(Custom(false)),
          IntegerProperty<S>("NumGlyphsUpRight", &S::GetNumGlyphsUpRight, &S::SetNumGlyphsUpRight,
                             2)
              .StoredWhen(Custom(true)),
          IntegerProperty<S>("NumGlyphsDownLeft", &S::GetNumGlyphsDownLeft,
                             &S::SetNumGlyphsDownLeft, 2)
              .StoredWhen(Custom(false)),
          EnumProperty<S, TOrientation>("Orientation", OrientationInfo, &S::GetOrientation,
                                        &S::SetOrientation, orVertical),
          EventProperty<S>("OnUpRightClick", &S::OnUpRightClick),
          EventProperty<S>("OnDownLeftClick", &S::OnDownLeftClick),
      });
  // Both classes are registered after both of their property lists.
  RegisterClass(TWsControlButton::StaticClass());
  RegisterClass(TWsSpinButtons::StaticClass());
}

}  // namespace

// Runs the button, edit, list view, label and tab registrations in turn. It then registers the
// frame controller and the TWsRegIniFile its RegIniFile property refers to.
void RegisterWidgetClasses() {
  RegisterButtons();
  RegisterEditClasses();
  RegisterListViewClasses();
  RegisterLabelClasses();
  RegisterTabClasses();
  using C = TWsFrameController;
  // Like the widgets, the frame controller stores Color only while ParentColor is false. Its
  // FrameHotStyle and FrameStyle defaults, fsFlatBold and fsFlat, match those the edits use.
  RegisterProperties(
      C::StaticClass(),
      {
          IntegerProperty<C>("Color", ColorInfo, &C::GetColor, &C::SetColor, clWindow)
              .StoredWhen([](TObject* I) { return !static_cast<C*>(I)->GetParentColor(); }),
          BooleanProperty<C>("ParentColor", &C::GetParentColor, &C::SetParentColor, false),
          IntegerProperty<C>("DisabledColor", ColorInfo, &C::GetDisabledColor, &C::SetDisabledColor,
                             clBtnFace),
          IntegerProperty<C>("FocusColor", ColorInfo, &C::GetFocusColor, &C::SetFocusColor,
                             clWindow),
          BooleanProperty<C>("FlatButtons", &C::GetFlatButtons, &C::SetFlatButtons, true),
          IntegerProperty<C>("FlatButtonColor", ColorInfo, &C::GetFlatButtonColor,
                             &C::SetFlatButtonColor, clBtnFace),
          IntegerProperty<C>("FrameColor", ColorInfo, &C::GetFrameColor, &C::SetFrameColor,
                             clBtnShadow),
          IntegerProperty<C>("FrameHotColor", ColorInfo, &C::GetFrameHotColor, &C::SetFrameHotColor,
                             clBtnShadow),
          EnumProperty<C, TFrameStyle>("FrameHotStyle", FrameStyleInfo, &C::GetFrameHotStyle,
                                       &C::SetFrameHotStyle, fsFlatBold),
          BooleanProperty<C>("FrameHotTrack", &C::GetFrameHotTrack, &C::SetFrameHotTrack, false),
          SetProperty<C, TSide>("FrameSides", SideInfo, &C::GetFrameSides, &C::SetFrameSides,
                                kAllSides),
          EnumProperty<C, TFrameStyle>("FrameStyle", FrameStyleInfo, &C::GetFrameStyle,
                                       &C::SetFrameStyle, fsFlat),
          BooleanProperty<C>("FrameVisible", &C::GetFrameVisible, &C::SetFrameVisible, false),
          EnumProperty<C, TFramingPreference>("FramingPreference", FramingPreferenceInfo,
                                              &C::GetFramingPreference, &C::SetFramingPreference,
                                              fpXPThemes),
          ComponentProperty<C, TWsRegIniFile>("RegIniFile", &C::GetRegIniFile, &C::SetRegIniFile),
      });
  using R = TWsRegIniFile;
  // Path is registered with no default argument. RegAccess is a set property whose default is the
  // one-member set holding keyAllAccess.
  RegisterProperties(
      R::StaticClass(),
      {
          StringProperty<R>("Path", &R::GetPath, &R::SetPath),
          EnumProperty<R, TWsPathType>("PathType", PathTypeInfo, &R::GetPathType, &R::SetPathType,
                                       ptIniFile),
          EnumProperty<R, TWsRegKey>("RegKey", RegKeyInfo, &R::GetRegKey, &R::SetRegKey,
                                     hkeyCurrentUser),
          SetProperty<R, TWsRegAccessKey>("RegAccess", RegAccessInfo, &R::GetRegAccess,
                                          &R::SetRegAccess, TWsRegAccess{keyAllAccess}),
      });
  // The frame controller and TWsRegIniFile classes are registered last, after every other
  // registration call in this function.
  RegisterClass(TWsFrameController::StaticClass());
  RegisterClass(TWsRegIniFile::StaticClass());
}

// For each pair of classes, both are removed from the class registry before either property list
// is dropped. The sequence runs from labels, list views, edits and tabs through to the frame
// controller.
void UnregisterWidgetClasses() {
  UnregisterLabelClasses();
  UnregisterListViewClasses();
  UnregisterEditClasses();
  UnregisterTabClasses();
  // Panels and group boxes are removed before the glyph and push buttons, although RegisterButtons
  // registers them in the opposite order.
  UnRegisterClass(TWsGroupBox::StaticClass());
  UnRegisterClass(TWsPanel::StaticClass());
  UnRegisterPublished(TWsGroupBox::StaticClass());
  UnRegisterPublished(TWsPanel::StaticClass());
  UnRegisterClass(TWsCheckBox::StaticClass());
  UnRegisterClass(TWsRadioButton::StaticClass());
  UnRegisterPublished(TWsCheckBox::StaticClass());
  UnRegisterPublished(TWsRadioButton::StaticClass());
  UnRegisterClass(TWsBitBtn::StaticClass());
  UnRegisterClass(TWsButton::StaticClass());
  UnRegisterPublished(TWsBitBtn::StaticClass());
  UnRegisterPublished(TWsButton::StaticClass());
  UnRegisterClass(TWsSpinButtons::StaticClass());
  UnRegisterClass(TWsControlButton::StaticClass());
  UnRegisterPublished(TWsSpinButtons::StaticClass());
  UnRegisterPublished(TWsControlButton::StaticClass());
  // TWsRegIniFile and the frame controller were registered last, and they are also the last pair
  // removed.
  UnRegisterClass(TWsRegIniFile::StaticClass());
  UnRegisterClass(TWsFrameController::StaticClass());
  UnRegisterPublished(TWsRegIniFile::StaticClass());
  UnRegisterPublished(TWsFrameController::StaticClass());
}

}  // namespace widgets::internal
