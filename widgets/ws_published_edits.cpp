// The widget set's edits and combo box registered for form streaming.
#include "platform/forms/controls.h"
#include "platform/graphics/bitmap.h"
#include "widgets/internal/ws_published.h"
#include "widgets/ws_combo_box.h"
#include "widgets/ws_frame_controller.h"
#include "widgets/ws_spin_edit.h"

namespace widgets::internal {

namespace {

// Only two names are listed, so the edits' Alignment offers left and right justification but no
// centre.
const TEnumInfo LeftRightInfo{"TLeftRight", {"taLeftJustify", "taRightJustify"}};
// These repeat the lists in ws_published.cpp, whose copies sit in an anonymous namespace and are
// visible only there.
const TEnumInfo SpinDirectionNames{"TSpinDirection", {"sdUpDown", "sdLeftRight"}};
const TEnumInfo OrientationNames{"TOrientation", {"orHorizontal", "orVertical"}};

// The framing properties every framed edit publishes; a frame controller
// stands for all of them, so none is stored while one is set.
std::vector<TPropInfo> FramedEditProperties(TAlignment Alignment) {
  using E = TWsCustomEdit;
  // Free is true only while no frame controller is set. Every framing property except
  // FrameController and FramingPreference is stored only under this condition.
  auto Free = [](TObject* I) { return static_cast<E*>(I)->GetFrameController() == nullptr; };
  // The Alignment default comes from the caller, and RegisterSpinEdit passes taRightJustify. The
  // Color entry uses TControl's accessors, yet its predicate casts to TWsCustomEdit to reach the
  // frame controller.
  return {
      EnumProperty<E, TAlignment>("Alignment", LeftRightInfo, &E::GetAlignment, &E::SetAlignment,
                                  Alignment),
      IntegerProperty<TControl>("Color", ColorInfo, &TControl::GetColor, &TControl::SetColor,
                                clWindow)
          .StoredWhen([](TObject* I) {
            auto* Edit = static_cast<E*>(I);
            // Color is stored only with no controller, while enabled, and while ParentColor is
            // false. A disabled edit leaves its colour out altogether.
            return Edit->GetFrameController() == nullptr && Edit->GetEnabled() &&
                   !Edit->GetParentColor();
          }),
      IntegerProperty<E>("DisabledColor", ColorInfo, &E::GetDisabledColor, &E::SetDisabledColor,
                         clBtnFace)
          .StoredWhen(Free),
      IntegerProperty<E>("FocusColor", ColorInfo, &E::GetFocusColor, &E::SetFocusColor, clWindow)
          .StoredWhen([](TObject* I) {
            auto* Edit = static_cast<E*>(I);
            // Both colours pass through ColorToRGB before comparison, so two colour values that
            // resolve to the same RGB count as equal. For example, FocusColor and Color both
            // clWindow gives no stored FocusColor.
            return Edit->GetFrameController() == nullptr &&
                   ColorToRGB(Edit->GetFocusColor()) != ColorToRGB(Edit->GetColor());
          }),
      BooleanProperty<E>("FlatButtons", &E::GetFlatButtons, &E::SetFlatButtons, false)
          .StoredWhen(Free),
      IntegerProperty<E>("FrameColor", ColorInfo, &E::GetFrameColor, &E::SetFrameColor,
                         clBtnShadow)
          .StoredWhen(Free),
      IntegerProperty<E>("FrameHotColor", ColorInfo, &E::GetFrameHotColor, &E::SetFrameHotColor,
                         clBtnShadow)
          .StoredWhen(Free),
      BooleanProperty<E>("FrameHotTrack", &E::GetFrameHotTrack, &E::SetFrameHotTrack, false)
          .StoredWhen(Free),
      EnumProperty<E, TFrameStyle>("FrameHotStyle", FrameStyleInfo, &E::GetFrameHotStyle,
                                   &E::SetFrameHotStyle, fsFlatBold)
          .StoredWhen(Free),
      SetProperty<E, TSide>("FrameSides", SideInfo, &E::GetFrameSides, &E::SetFrameSides,
                            kAllSides)
          .StoredWhen(Free),
      EnumProperty<E, TFrameStyle>("FrameStyle", FrameStyleInfo, &E::GetFrameStyle,
                                   &E::SetFrameStyle, fsFlat)
          .StoredWhen(Free),
      BooleanProperty<E>("FrameVisible", &E::GetFrameVisible, &E::SetFrameVisible, false)
          .StoredWhen(Free),
      ComponentProperty<E, TWsFrameController>("FrameController", &E::GetFrameController,
                                               &E::SetFrameController),
      EnumProperty<E, TFramingPreference>("FramingPreference", FramingPreferenceInfo,
                                          &E::GetFramingPreference, &E::SetFramingPreference,
                                          fpXPThemes),
      BooleanProperty<E>("TabOnEnter", &E::GetTabOnEnter, &E::SetTabOnEnter, false),
      EventProperty<E>("OnMouseEnter", &E::OnMouseEnter),
      EventProperty<E>("OnMouseLeave", &E::OnMouseLeave),
  };
}

// The spin edit starts from the shared framed edit list with right justification, then appends its
// own entries to it.
void RegisterSpinEdit() {
  using S = TWsSpinEdit;
  std::vector<TPropInfo> Props = FramedEditProperties(taRightJustify);
  // This is the same controller test as in FramedEditProperties, but it casts to TWsSpinEdit for
  // FlatButtonColor.
  auto Free = [](TObject* I) { return static_cast<S*>(I)->GetFrameController() == nullptr; };
  // Custom(true) and Custom(false) read the custom-glyph flags from the spin edit's embedded
  // TWsSpinButtons. GetButtons must return non-null for any spin edit being streamed, because the
  // result is used without a check.
  auto Custom = [](bool Up) {
    return [Up](TObject* I) {
      TWsSpinButtons* Buttons = static_cast<S*>(I)->GetButtons();
      return Up ? Buttons->GetCustomGlyphUpRight() : Buttons->GetCustomGlyphDownLeft();
    };
  };
  // Unless builds a predicate that is true when a double getter differs exactly from Default. With
  // Max at 100 nothing is written; with Max at 99.5 it is written. Min, Value and BlankValue
  // receive no predicate.
  auto Unless = [](double (S::*Get)() const, double Default) {
    return [Get, Default](TObject* I) { return (static_cast<S*>(I)->*Get)() != Default; };
  };
  // Text and Caption use predicates that always return false, so neither is ever stored. Each
  // copied entry is then moved into Props, as in PanelProperties.
  for (TPropInfo Info : {
           // The text is stored as Value.
           StringProperty<TControl>("Text", &TControl::GetText, &TControl::SetText)
               .StoredWhen([](TObject*) { return false; }),
           StringProperty<TControl>("Caption", &TControl::GetCaption, &TControl::SetCaption)
               .StoredWhen([](TObject*) { return false; }),
           BooleanProperty<S>("AllowBlank", &S::GetAllowBlank, &S::SetAllowBlank, false),
           FloatProperty<S>("BlankValue", &S::GetBlankValue, &S::SetBlankValue),
           BooleanProperty<S>("AllowKeyEdit", &S::GetAllowKeyEdit, &S::SetAllowKeyEdit, false),
           ClassProperty<S, TBitmap>("ButtonUpGlyph", &S::GetButtonUpGlyph, &S::SetButtonUpGlyph)
               .StoredWhen(Custom(true)),
           ClassProperty<S, TBitmap>("ButtonDownGlyph", &S::GetButtonDownGlyph,
                                     &S::SetButtonDownGlyph)
               .StoredWhen(Custom(false)),
           IntegerProperty<S>("ButtonUpNumGlyphs", &S::GetButtonUpNumGlyphs,
                              &S::SetButtonUpNumGlyphs, 2)
               .StoredWhen(Custom(true)),
           IntegerProperty<S>("ButtonDownNumGlyphs", &S::GetButtonDownNumGlyphs,
                              &S::SetButtonDownNumGlyphs, 2)
               .StoredWhen(Custom(false)),
           IntegerProperty<S>("ButtonWidth", &S::GetButtonWidth, &S::SetButtonWidth, 17),
           BooleanProperty<S>("CheckRange", &S::GetCheckRange, &S::SetCheckRange, false),
           IntegerProperty<S>("Decimals", &S::GetDecimals, &S::SetDecimals, 0),
           EnumProperty<S, TSpinDirection>("Direction", SpinDirectionNames, &S::GetDirection,
                                           &S::SetDirection, sdUpDown),
           IntegerProperty<TWsCustomEdit>("FlatButtonColor", ColorInfo,
                                          &TWsCustomEdit::GetFlatButtonColor,
                                          &TWsCustomEdit::SetFlatButtonColor, clBtnFace)
               .StoredWhen(Free),
           FloatProperty<S>("Increment", &S::GetIncrement, &S::SetIncrement)
               .StoredWhen(Unless(&S::GetIncrement, 1)),
           BooleanProperty<S>("IntegersOnly", &S::GetIntegersOnly, &S::SetIntegersOnly, true),
           FloatProperty<S>("Max", &S::GetMax, &S::SetMax).StoredWhen(Unless(&S::GetMax, 100)),
           FloatProperty<S>("Min", &S::GetMin, &S::SetMin),
           EnumProperty<S, TOrientation>("Orientation", OrientationNames, &S::GetOrientation,
                                         &S::SetOrientation, orVertical),
           FloatProperty<S>("PageSize", &S::GetPageSize, &S::SetPageSize)
               .StoredWhen(Unless(&S::GetPageSize, 10)),
           FloatProperty<S>("Value", &S::GetValue, &S::SetValue),
           EventProperty<S>("OnChanging", &S::OnChanging),
           EventProperty<S>("OnButtonClick", &S::OnButtonClick),
       })
    Props.push_back(std::move(Info));
  // Props is moved into the registration, and only afterwards is the class registered.
  RegisterProperties(S::StaticClass(), std::move(Props));
  RegisterClass(S::StaticClass());
}

// The combo box repeats the framed edit rules inline through TWsCustomComboBox accessors rather
// than using FramedEditProperties. It also adds FlatButtonColor, DropDownWidth and its own events.
void RegisterComboBox() {
  using C = TWsCustomComboBox;
  auto Free = [](TObject* I) { return static_cast<C*>(I)->GetFrameController() == nullptr; };
  RegisterProperties(
      TWsComboBox::StaticClass(),
      {
          BooleanProperty<C>("AllowEdit", &C::GetAllowEdit, &C::SetAllowEdit, true),
          BooleanProperty<C>("AutoComplete", &C::GetAutoComplete, &C::SetAutoComplete, true),
          BooleanProperty<C>("AutoDropDown", &C::GetAutoDropDown, &C::SetAutoDropDown, false),
          BooleanProperty<C>("BeepOnInvalidKey", &C::GetBeepOnInvalidKey, &C::SetBeepOnInvalidKey,
                             true),
          IntegerProperty<TControl>("Color", ColorInfo, &TControl::GetColor, &TControl::SetColor,
                                    clWindow)
              .StoredWhen([](TObject* I) {
                auto* Box = static_cast<C*>(I);
                // As for edits, Color is stored only with no controller, while enabled, and when
                // ParentColor is false.
                return Box->GetFrameController() == nullptr && Box->GetEnabled() &&
                       !Box->GetParentColor();
              }),
          IntegerProperty<C>("DisabledColor", ColorInfo, &C::GetDisabledColor, &C::SetDisabledColor,
                             clBtnFace)
              .StoredWhen(Free),
          IntegerProperty<C>("DropDownWidth", &C::GetDropDownWidth, &C::SetDropDownWidth, 0),
          IntegerProperty<C>("FlatButtonColor", ColorInfo, &C::GetFlatButtonColor,
                             &C::SetFlatButtonColor, clBtnFace)
              .StoredWhen(Free),
          BooleanProperty<C>("FlatButtons", &C::GetFlatButtons, &C::SetFlatButtons, false)
              .StoredWhen(Free),
          IntegerProperty<C>("FocusColor", ColorInfo, &C::GetFocusColor, &C::SetFocusColor,
                             clWindow)
              .StoredWhen([](TObject* I) {
                auto* Box = static_cast<C*>(I);
                // FocusColor is skipped when a controller is set or when it resolves to the same
                // RGB value as Color.
                return Box->GetFrameController() == nullptr &&
                       ColorToRGB(Box->GetFocusColor()) != ColorToRGB(Box->GetColor());
              }),
          IntegerProperty<C>("FrameColor", ColorInfo, &C::GetFrameColor, &C::SetFrameColor,
                             clBtnShadow)
              .StoredWhen(Free),
          IntegerProperty<C>("FrameHotColor", ColorInfo, &C::GetFrameHotColor,
                             &C::SetFrameHotColor, clBtnShadow)
              .StoredWhen(Free),
          ComponentProperty<C, TWsFrameController>("FrameController", &C::GetFrameController,
                                                   &C::SetFrameController),
          BooleanProperty<C>("FrameHotTrack", &C::GetFrameHotTrack, &C::SetFrameHotTrack, false)
              .StoredWhen(Free),
          EnumProperty<C, TFrameStyle>("FrameHotStyle", FrameStyleInfo, &C::GetFrameHotStyle,
                                       &C::SetFrameHotStyle, fsFlatBold)
              .StoredWhen(Free),
          SetProperty<C, TSide>("FrameSides", SideInfo, &C::GetFrameSides, &C::SetFrameSides,
                                kAllSides)
              .StoredWhen(Free),
          EnumProperty<C, TFrameStyle>("FrameStyle", FrameStyleInfo, &C::GetFrameStyle,
                                       &C::SetFrameStyle, fsFlat)
              .StoredWhen(Free),
          BooleanProperty<C>("FrameVisible", &C::GetFrameVisible, &C::SetFrameVisible, false)
              .StoredWhen(Free),
          EnumProperty<C, TFramingPreference>("FramingPreference", FramingPreferenceInfo,
                                              &C::GetFramingPreference,
                                              &C::SetFramingPreference, fpXPThemes),
          BooleanProperty<C>("KeepSearchCase", &C::GetKeepSearchCase, &C::SetKeepSearchCase,
                             false),
          BooleanProperty<C>("ReadOnly", &C::GetReadOnly, &C::SetReadOnly, false),
          BooleanProperty<C>("TabOnEnter", &C::GetTabOnEnter, &C::SetTabOnEnter, false),
          EventProperty<C>("OnMatch", &C::OnMatch),
          EventProperty<C>("OnNotInList", &C::OnNotInList),
          EventProperty<C>("OnSelEndOk", &C::OnSelEndOk),
          EventProperty<C>("OnSelEndCancel", &C::OnSelEndCancel),
          EventProperty<C>("OnMouseEnter", &C::OnMouseEnter),
          EventProperty<C>("OnMouseLeave", &C::OnMouseLeave),
          EventProperty<C>("OnDeleteItem", &C::OnDeleteItem),
      });
  // Only TWsComboBox is registered, although the accessors above come from TWsCustomComboBox.
  RegisterClass(TWsComboBox::StaticClass());
}

}  // namespace

// Registers the spin edit first, then the combo box. RegisterWidgetClasses calls this right after
// RegisterButtons.
void RegisterEditClasses() {
  RegisterSpinEdit();
  RegisterComboBox();
}

// For each class, UnRegisterClass runs before UnRegisterPublished, the same pairing
// UnregisterWidgetClasses uses.
void UnregisterEditClasses() {
  UnRegisterClass(TWsComboBox::StaticClass());
  UnRegisterPublished(TWsComboBox::StaticClass());
  UnRegisterClass(TWsSpinEdit::StaticClass());
  UnRegisterPublished(TWsSpinEdit::StaticClass());
}

}  // namespace widgets::internal
