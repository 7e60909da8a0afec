// The forms unit: the form classes and their published properties, and the
// application's objects.
#include "platform/controls/controls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/published.h"

namespace plat {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TMouse* Mouse = nullptr;

namespace {

const TEnumInfo BorderStyleInfo{
    "TFormBorderStyle",
    {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const TEnumInfo BorderIconInfo{"TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}};
const TEnumInfo PositionInfo{"TPosition",
                             {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                              "poScreenCenter", "poDesktopCenter", "poMainFormCenter",
                              "poOwnerFormCenter"}};
const TEnumInfo FormStyleInfo{"TFormStyle", {"fsNormal", "fsStayOnTop"}};
const TEnumInfo WindowStateInfo{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};

void StartForms() {
  InitControls();
  RegisterProperties(
      TCustomForm::StaticClass(),
      {
          EnumProperty<TCustomForm, TFormBorderStyle>("BorderStyle", BorderStyleInfo,
                                                      &TCustomForm::GetBorderStyle,
                                                      &TCustomForm::SetBorderStyle, bsSizeable),
          SetProperty<TCustomForm, TBorderIcon>(
              "BorderIcons", BorderIconInfo, &TCustomForm::GetBorderIcons,
              &TCustomForm::SetBorderIcons, TBorderIcons{biSystemMenu, biMinimize, biMaximize}),
          EnumProperty<TCustomForm, TPosition>("Position", PositionInfo, &TCustomForm::GetPosition,
                                               &TCustomForm::SetPosition, poDesigned),
          EnumProperty<TCustomForm, TFormStyle>("FormStyle", FormStyleInfo,
                                                &TCustomForm::GetFormStyle,
                                                &TCustomForm::SetFormStyle, fsNormal),
          EnumProperty<TCustomForm, TWindowState>("WindowState", WindowStateInfo,
                                                  &TCustomForm::GetWindowState,
                                                  &TCustomForm::SetWindowState, wsNormal),
          BooleanProperty<TCustomForm>("KeyPreview", &TCustomForm::GetKeyPreview,
                                       &TCustomForm::SetKeyPreview, false),
          IntegerProperty<TCustomForm>("BorderWidth", &TCustomForm::GetBorderWidth,
                                       &TCustomForm::SetBorderWidth, 0),
          // Read from descriptions that size the client area; the bounds
          // are what is written.
          IntegerProperty<TCustomForm>("ClientWidth", &TCustomForm::GetClientWidth,
                                       &TCustomForm::SetClientWidth)
              .StoredWhen([](TObject*) { return false; }),
          IntegerProperty<TCustomForm>("ClientHeight", &TCustomForm::GetClientHeight,
                                       &TCustomForm::SetClientHeight)
              .StoredWhen([](TObject*) { return false; }),
          EventProperty<TCustomForm>("OnCreate", &TCustomForm::OnCreate),
          EventProperty<TCustomForm>("OnShow", &TCustomForm::OnShow),
          EventProperty<TCustomForm>("OnHide", &TCustomForm::OnHide),
          EventProperty<TCustomForm>("OnActivate", &TCustomForm::OnActivate),
          EventProperty<TCustomForm>("OnDeactivate", &TCustomForm::OnDeactivate),
          EventProperty<TCustomForm>("OnPaint", &TCustomForm::OnPaint),
          EventProperty<TCustomForm>("OnCloseQuery", &TCustomForm::OnCloseQuery),
          EventProperty<TCustomForm>("OnClose", &TCustomForm::OnClose),
          EventProperty<TCustomForm>("OnDestroy", &TCustomForm::OnDestroy),
      });
  RegisterClass(TForm::StaticClass());
  RegisterClass(TCustomForm::StaticClass());
  Application = new TApplication(nullptr);
  Screen = new TScreen(nullptr);
  Mouse = new TMouse();
  ApplicationHandleException = [](TObject* Sender) {
    if (Application != nullptr) Application->HandleException(Sender);
  };
}

void StopForms() {
  ApplicationHandleException = nullptr;
  // The application frees its forms while the screen still lists them.
  delete Application;
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
  delete Mouse;
  Mouse = nullptr;
  UnRegisterClass(TCustomForm::StaticClass());
  UnRegisterClass(TForm::StaticClass());
  UnRegisterPublished(TCustomForm::StaticClass());
}

}  // namespace

const TUnitInfo* FormsUnit() {
  static const TUnitInfo Unit{"Forms", {ControlsUnit()}, &StartForms, &StopForms};
  return &Unit;
}

}  // namespace plat
