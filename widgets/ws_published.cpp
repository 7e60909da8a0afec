// The widget set's classes registered for form streaming.
#include "widgets/internal/ws_published.h"

#include "platform/forms/controls.h"
#include "platform/graphics/bitmap.h"
#include "widgets/ws_control_button.h"
#include "widgets/ws_frame_controller.h"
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

void RegisterButtons() {
  using B = TWsControlButton;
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
  auto Custom = [](bool UpRight) {
    return [UpRight](TObject* I) {
      auto* Spin = static_cast<S*>(I);
      return UpRight ? Spin->GetCustomGlyphUpRight() : Spin->GetCustomGlyphDownLeft();
    };
  };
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
  RegisterClass(TWsControlButton::StaticClass());
  RegisterClass(TWsSpinButtons::StaticClass());
}

}  // namespace

void RegisterWidgetClasses() {
  RegisterButtons();
  using C = TWsFrameController;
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
  RegisterClass(TWsFrameController::StaticClass());
  RegisterClass(TWsRegIniFile::StaticClass());
}

void UnregisterWidgetClasses() {
  UnRegisterClass(TWsSpinButtons::StaticClass());
  UnRegisterClass(TWsControlButton::StaticClass());
  UnRegisterPublished(TWsSpinButtons::StaticClass());
  UnRegisterPublished(TWsControlButton::StaticClass());
  UnRegisterClass(TWsRegIniFile::StaticClass());
  UnRegisterClass(TWsFrameController::StaticClass());
  UnRegisterPublished(TWsRegIniFile::StaticClass());
  UnRegisterPublished(TWsFrameController::StaticClass());
}

}  // namespace widgets::internal
