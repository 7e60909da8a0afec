// The forms unit: the form classes and their published properties, and the
// application's objects.
#include "platform/controls/controls.h"
#include "platform/forms/actions.h"
#include "platform/forms/clipbrd.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/img_list.h"
#include "platform/forms/internal/std_dialogs_unit.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/published.h"

namespace plat {

// These globals are null until StartForms creates them and null again once StopForms has freed
// them, so any code that can run outside that window has to test them first.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TMouse* Mouse = nullptr;

namespace {

// Each TEnumInfo pairs a type name with the names of its values. The property registrations below
// use them to read and write these enums and sets by name instead of by number.
const TEnumInfo FormBorderStyleInfo{
    "TFormBorderStyle",
    {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const TEnumInfo BorderIconInfo{"TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}};
const TEnumInfo PositionInfo{"TPosition",
                             {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                              "poScreenCenter", "poDesktopCenter", "poMainFormCenter",
                              "poOwnerFormCenter"}};
const TEnumInfo FormStyleInfo{"TFormStyle", {"fsNormal", "fsStayOnTop"}};
const TEnumInfo WindowStateInfo{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};
const TEnumInfo DrawingStyleInfo{"TDrawingStyle",
                                 {"dsFocus", "dsSelected", "dsNormal", "dsTransparent"}};
const TEnumInfo ImageTypeInfo{"TImageType", {"itImage", "itMask"}};

// Publishes the properties of the timer, the image list and the actions, registers their concrete
// classes and then the standard dialogs. In each property entry the last argument gives the
// default value, for example 1000 for a timer's Interval and -1 for an action's ImageIndex.
void RegisterServices() {
  RegisterProperties(
      TTimer::StaticClass(),
      {
          BooleanProperty<TTimer>("Enabled", &TTimer::GetEnabled, &TTimer::SetEnabled, true),
          IntegerProperty<TTimer>("Interval", &TTimer::GetInterval, &TTimer::SetInterval, 1000),
          EventProperty<TTimer, TNotifyEvent>("OnTimer", &TTimer::GetOnTimer, &TTimer::SetOnTimer),
      });
  // BlendColor and BkColor go through ColorInfo, so colour names such as clNone are written in
  // place of raw numbers. clNone is also their default.
  RegisterProperties(
      TCustomImageList::StaticClass(),
      {
          IntegerProperty<TCustomImageList>("AllocBy", &TCustomImageList::GetAllocBy,
                                            &TCustomImageList::SetAllocBy, 4),
          IntegerProperty<TCustomImageList>("BlendColor", ColorInfo, &TCustomImageList::GetBlendColor,
                                            &TCustomImageList::SetBlendColor, clNone),
          IntegerProperty<TCustomImageList>("BkColor", ColorInfo, &TCustomImageList::GetBkColor,
                                            &TCustomImageList::SetBkColor, clNone),
          EnumProperty<TCustomImageList, TDrawingStyle>(
              "DrawingStyle", DrawingStyleInfo, &TCustomImageList::GetDrawingStyle,
              &TCustomImageList::SetDrawingStyle, dsNormal),
          IntegerProperty<TCustomImageList>("Height", &TCustomImageList::GetHeight,
                                            &TCustomImageList::SetHeight, 16),
          EnumProperty<TCustomImageList, TImageType>("ImageType", ImageTypeInfo,
                                                     &TCustomImageList::GetImageType,
                                                     &TCustomImageList::SetImageType, itImage),
          BooleanProperty<TCustomImageList>("Masked", &TCustomImageList::GetMasked,
                                            &TCustomImageList::SetMasked, true),
          IntegerProperty<TCustomImageList>("Width", &TCustomImageList::GetWidth,
                                            &TCustomImageList::SetWidth, 16),
          EventProperty<TCustomImageList>("OnChange", &TCustomImageList::OnChange),
      });
  RegisterProperties(TBasicAction::StaticClass(),
                     {
                         EventProperty<TBasicAction>("OnExecute", &TBasicAction::OnExecute),
                         EventProperty<TBasicAction>("OnUpdate", &TBasicAction::OnUpdate),
                     });
  RegisterProperties(
      TCustomAction::StaticClass(),
      {
          StringProperty<TCustomAction>("Caption", &TCustomAction::GetCaption,
                                        &TCustomAction::SetCaption),
          BooleanProperty<TCustomAction>("Checked", &TCustomAction::GetChecked,
                                         &TCustomAction::SetChecked, false),
          BooleanProperty<TCustomAction>("Enabled", &TCustomAction::GetEnabled,
                                         &TCustomAction::SetEnabled, true),
          IntegerProperty<TCustomAction>("HelpContext", &TCustomAction::GetHelpContext,
                                         &TCustomAction::SetHelpContext, 0),
          StringProperty<TCustomAction>("Hint", &TCustomAction::GetHint,
                                        &TCustomAction::SetHint),
          IntegerProperty<TCustomAction>("ImageIndex", &TCustomAction::GetImageIndex,
                                         &TCustomAction::SetImageIndex, -1),
          IntegerProperty<TCustomAction>("ShortCut", &TCustomAction::GetShortCut,
                                         &TCustomAction::SetShortCut, 0),
          BooleanProperty<TCustomAction>("Visible", &TCustomAction::GetVisible,
                                         &TCustomAction::SetVisible, true),
          EventProperty<TCustomAction>("OnHint", &TCustomAction::OnHint),
      });
  // Only TTimer, TImageList and TAction are registered as classes. TCustomImageList, TBasicAction
  // and TCustomAction get property tables but no class registration here.
  for (TClass C : {TTimer::StaticClass(), TImageList::StaticClass(), TAction::StaticClass()})
    RegisterClass(C);
  RegisterStandardDialogs();
}

// Undoes RegisterServices in reverse order: the dialogs first, then the three class registrations,
// then the property tables of all four classes that RegisterServices published.
void UnregisterServices() {
  UnregisterStandardDialogs();
  for (TClass C : {TTimer::StaticClass(), TImageList::StaticClass(), TAction::StaticClass()})
    UnRegisterClass(C);
  for (TClass C : {TTimer::StaticClass(), TCustomImageList::StaticClass(),
                   TBasicAction::StaticClass(), TCustomAction::StaticClass()})
    UnRegisterPublished(C);
}

// InitControls runs before anything else here. The form properties and classes are then registered
// before the services, and only after that are the global application, screen and mouse objects
// created.
void StartForms() {
  InitControls();
  RegisterProperties(
      TCustomForm::StaticClass(),
      {
          EnumProperty<TCustomForm, TFormBorderStyle>("BorderStyle", FormBorderStyleInfo,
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
  // Both the concrete TForm and its base TCustomForm are registered as classes.
  RegisterClass(TForm::StaticClass());
  RegisterClass(TCustomForm::StaticClass());
  RegisterServices();
  // These objects are created with no owner, so nothing frees them except StopForms.
  Application = new TApplication(nullptr);
  Screen = new TScreen(nullptr);
  Mouse = new TMouse();
  // Hands an exception, together with its sender, to the application object. The null test keeps a
  // call that arrives when no application exists from dereferencing a null pointer.
  ApplicationHandleException = [](TObject* Sender) {
    if (Application != nullptr) Application->HandleException(Sender);
  };
  // Failures that no caller is left to take (a worker's, an animation
  // painter's) are shown like those of a message handler.
  SetApplicationExceptionHandler([](std::exception_ptr Error) {
    try {
      // Rethrowing turns the stored error into the exception being handled inside the catch block,
      // and HandleControlException is called from there.
      std::rethrow_exception(Error);
    } catch (...) {
      HandleControlException(nullptr);
    }
  });
}

// Both exception hooks are cleared first, so that nothing is routed to the application while it
// and the screen are being deleted.
void StopForms() {
  SetApplicationExceptionHandler(nullptr);
  ApplicationHandleException = nullptr;
  // The application frees its forms while the screen still lists them.
  delete Application;
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
  delete Mouse;
  Mouse = nullptr;
  // SetClipboard(nullptr) clears the clipboard object and returns the previous one, which is
  // deleted here.
  delete SetClipboard(nullptr);
  // Registrations are removed only after the objects above are gone, in the reverse of the order
  // StartForms made them.
  UnregisterServices();
  UnRegisterClass(TCustomForm::StaticClass());
  UnRegisterClass(TForm::StaticClass());
  UnRegisterPublished(TCustomForm::StaticClass());
}

}  // namespace

// The unit record is a function-local static, built once on the first call. It lists the controls
// unit as its only dependency and pairs StartForms with StopForms.
const TUnitInfo* FormsUnit() {
  static const TUnitInfo Unit{"Forms", {ControlsUnit()}, &StartForms, &StopForms};
  return &Unit;
}

}  // namespace plat
