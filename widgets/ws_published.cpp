// The widget set's classes registered for form streaming.
#include "widgets/internal/ws_published.h"

#include "platform/forms/controls.h"
#include "widgets/ws_frame_controller.h"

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

}  // namespace

void RegisterWidgetClasses() {
  using C = TWsFrameController;
  RegisterProperties(
      C::StaticClass(),
      {
          IntegerProperty<C>("Color", ColorInfo, &C::GetColor, &C::SetColor, clWindow)
              .StoredWhen([](TObject* I) { return !static_cast<C*>(I)->GetParentColor(); }),
          BooleanProperty<C>("ParentColor", &C::GetParentColor, &C::SetParentColor, false),
          IntegerProperty<C>("DisabledColor", ColorInfo, &C::GetDisabledColor, &C::SetDisabledColor,
                             clBtnFace),
          IntegerProperty<C>("FocusColor", ColorInfo, &C::GetFocusColor, &C::SetFocusColor, clWindow),
          BooleanProperty<C>("FlatButtons", &C::GetFlatButtons, &C::SetFlatButtons, true),
          IntegerProperty<C>("FlatButtonColor", ColorInfo, &C::GetFlatButtonColor, &C::SetFlatButtonColor,
                             clBtnFace),
          IntegerProperty<C>("FrameColor", ColorInfo, &C::GetFrameColor, &C::SetFrameColor, clBtnShadow),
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
  UnRegisterClass(TWsRegIniFile::StaticClass());
  UnRegisterClass(TWsFrameController::StaticClass());
  UnRegisterPublished(TWsRegIniFile::StaticClass());
  UnRegisterPublished(TWsFrameController::StaticClass());
}

}  // namespace widgets::internal
