// The frame controller, the widgets' link to it, the obsolete-property
// readers and the settings-store description.
#include "widgets/ws_frame_controller.h"

#include <algorithm>

#include "platform/forms/controls.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/rtl_messages.h"
#include "widgets/internal/ws_published.h"
#include "widgets/ws_theme_srv.h"

namespace widgets {

PLAT_IMPLEMENT_CLASS(TWsFrameController, TComponent, &NewComponent<TWsFrameController>)
PLAT_IMPLEMENT_CLASS(TWsRegIniFile, TComponent, &NewComponent<TWsRegIniFile>)

namespace internal {

const TEnumInfo FrameStyleInfo{
    "TFrameStyle",
    {"fsNone", "fsFlat", "fsGroove", "fsBump", "fsLowered", "fsButtonDown", "fsRaised",
     "fsButtonUp", "fsStatus", "fsPopup", "fsFlatBold"}};
const TEnumInfo FrameStyleExInfo{
    "TFrameStyleEx",
    {"fsNone", "fsFlat", "fsGroove", "fsBump", "fsLowered", "fsButtonDown", "fsRaised",
     "fsButtonUp", "fsStatus", "fsPopup", "fsFlatBold", "fsFlatRounded"}};
const TEnumInfo SideInfo{"TSide", {"sdLeft", "sdTop", "sdRight", "sdBottom"}};
const TEnumInfo FramingPreferenceInfo{"TFramingPreference", {"fpCustomFraming", "fpXPThemes"}};

}  // namespace internal

// --- TWsFrameController -------------------------------------------------------------

TWsFrameController::TWsFrameController(TComponent* AOwner) : TComponent(AOwner), FColor(clWindow) {}

TWsFrameController::~TWsFrameController() = default;

// A source that is not a frame controller goes to the base Assign. HoldUpdates makes every
// PushToAll return at once, so the setters below only store values; ReleaseUpdates then pushes
// everything in one pass. The order matters. SetColor may overwrite FocusColor, so SetFocusColor
// comes after it. SetFrameHotTrack forces a visible frame and all sides, so SetFrameSides and
// SetFrameVisible come after it. SetColor clears ParentColor, so SetParentColor comes last.
void TWsFrameController::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TWsFrameController*>(Source);
  if (Other == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  HoldUpdates();
  SetColor(Other->FColor);
  SetDisabledColor(Other->FSettings.DisabledColor);
  SetFlatButtonColor(Other->FSettings.FlatButtonColor);
  SetFlatButtons(Other->FSettings.FlatButtons);
  SetFocusColor(Other->FSettings.FocusColor);
  SetFrameColor(Other->FSettings.FrameColor);
  SetFrameHotColor(Other->FSettings.FrameHotColor);
  SetFrameHotStyle(Other->FSettings.FrameHotStyle);
  SetFrameHotTrack(Other->FSettings.FrameHotTrack);
  SetFrameSides(Other->FSettings.FrameSides);
  SetFrameStyle(Other->FSettings.FrameStyle);
  SetFrameVisible(Other->FSettings.FrameVisible);
  SetFramingPreference(Other->FSettings.FramingPreference);
  SetParentColor(Other->FParentColor);
  ReleaseUpdates();
}

// A null control is ignored. The list is created on first use. A control already in the list is
// not added twice and gets no second push. A new control gets the full set of settings at once.
void TWsFrameController::RegisterControl(TControl* Control) {
  if (Control == nullptr) return;
  if (!FControls) FControls = std::make_unique<std::vector<TControl*>>();
  if (IsRegistered(Control)) return;
  FControls->push_back(Control);
  PushSettings(Control, fciAll);
}

// Once the last control goes, the list itself is freed, so IsRegistered and PushToAll see no list
// and return early.
void TWsFrameController::UnregisterControl(TControl* Control) {
  if (!FControls) return;
  auto It = std::find(FControls->begin(), FControls->end(), Control);
  if (It != FControls->end()) FControls->erase(It);
  if (FControls->empty()) FControls.reset();
}

bool TWsFrameController::IsRegistered(TControl* Control) const {
  return FControls && std::find(FControls->begin(), FControls->end(), Control) != FControls->end();
}

// Components that are not controls get nothing. A control that implements IWsFrameControllerClient
// pulls the settings itself, whatever Index asks for. Any other control gets the values through
// its published properties, by name.
void TWsFrameController::PushSettings(TComponent* Control, Integer Index) {
  if (dynamic_cast<TControl*>(Control) == nullptr) return;
  if (auto* Client = dynamic_cast<IWsFrameControllerClient*>(Control)) {
    Client->ApplyFrameController();
    return;
  }
  // Sets the property only when the control publishes it, so a control without, say, FocusColor is
  // left alone.
  auto Ord = [Control](const char* Name, int64_t Value) {
    if (IsPublishedProp(Control, Name)) SetOrdProp(Control, Name, Value);
  };
  // Enumerations are set by name. For example, a FrameStyle value of fsGroove is looked up in
  // FrameStyleInfo and set as the text "fsGroove".
  auto Enum = [Control](const char* Name, const TEnumInfo& Info, int64_t Value) {
    if (IsPublishedProp(Control, Name)) SetEnumProp(Control, Name, GetEnumName(Info, Value));
  };
  auto Push = [&](Integer i) {
    switch (i) {
      case fciColor:
        Ord("Color", FColor);
        break;
      case fciFocusColor:
        Ord("FocusColor", FSettings.FocusColor);
        break;
      case fciDisabledColor:
        Ord("DisabledColor", FSettings.DisabledColor);
        break;
      case fciParentColor:
        Ord("ParentColor", FParentColor);
        break;
      case fciFlatButtonColor:
        Ord("FlatButtonColor", FSettings.FlatButtonColor);
        break;
      case fciFlatButtons:
        Ord("FlatButtons", FSettings.FlatButtons);
        break;
      case fciFrameColor:
        Ord("FrameColor", FSettings.FrameColor);
        break;
      case fciFrameHotColor:
        Ord("FrameHotColor", FSettings.FrameHotColor);
        break;
      case fciFrameHotTrack:
        Ord("FrameHotTrack", FSettings.FrameHotTrack);
        break;
      case fciFrameHotStyle:
        Enum("FrameHotStyle", internal::FrameStyleInfo, FSettings.FrameHotStyle);
        break;
      case fciFrameSides:
        // As set text, whatever the control's own set type.
        if (IsPublishedProp(Control, "FrameSides"))
          SetSetProp(Control, "FrameSides", GetSetProp(this, "FrameSides"));
        break;
      case fciFrameStyle:
        Enum("FrameStyle", internal::FrameStyleInfo, FSettings.FrameStyle);
        break;
      case fciFrameVisible:
        Ord("FrameVisible", FSettings.FrameVisible);
        break;
      case fciFramingPreference:
        Enum("FramingPreference", internal::FramingPreferenceInfo, FSettings.FramingPreference);
        break;
      default:
        break;
    }
  };
  // A single index pushes just that setting. fciAll pushes them all in the fixed order below.
  if (Index != fciAll) {
    Push(Index);
    return;
  }
  // ParentColor goes first. Color is pushed only when ParentColor is off, so a control that
  // follows its parent's colour is not given the controller's own colour.
  Push(fciParentColor);
  if (!FParentColor) Push(fciColor);
  for (Integer i : {fciDisabledColor, fciFocusColor, fciFlatButtonColor, fciFlatButtons,
                    fciFrameColor, fciFrameHotColor, fciFrameHotTrack, fciFrameHotStyle,
                    fciFrameSides, fciFrameStyle, fciFrameVisible, fciFramingPreference})
    Push(i);
}

void TWsFrameController::PushToAll(Integer Index) {
  if (FHoldCount > 0 || !FControls) return;
  // A push may make a widget leave the list; walk a copy, skipping those gone.
  const std::vector<TControl*> Controls = *FControls;
  for (TControl* Control : Controls)
    if (IsRegistered(Control)) PushSettings(Control, Index);
}

// The count is clamped at zero, so an extra release cannot leave it negative. Every release that
// reaches zero pushes all settings, even if no setter changed anything.
void TWsFrameController::ReleaseUpdates() {
  --FHoldCount;
  if (FHoldCount <= 0) {
    FHoldCount = 0;
    PushToAll(fciAll);
  }
}

// Shared by the plain setters. An equal value neither stores nor pushes. For example,
// SetFrameColor(clRed) when FrameColor is already clRed does nothing.
void TWsFrameController::Set(Integer Index, auto& Field, auto Value) {
  if (Field == Value) return;
  Field = Value;
  PushToAll(Index);
}

// FocusColor follows the colour while the two are equal. For example, with both at clWindow,
// SetColor(clYellow) makes FocusColor clYellow too. A FocusColor set to something else is kept. An
// explicit colour also turns ParentColor off.
void TWsFrameController::SetColor(TColor Value) {
  if (Value == FColor) return;
  if (FSettings.FocusColor == FColor) FSettings.FocusColor = Value;
  FColor = Value;
  FParentColor = false;
  PushToAll(fciColor);
}

// Turning ParentColor off also pushes the controller's colour, so the controls stop showing their
// parent's colour.
void TWsFrameController::SetParentColor(bool Value) {
  if (Value == FParentColor) return;
  FParentColor = Value;
  PushToAll(fciParentColor);
  if (!Value) PushToAll(fciColor);
}

void TWsFrameController::SetDisabledColor(TColor Value) {
  Set(fciDisabledColor, FSettings.DisabledColor, Value);
}
void TWsFrameController::SetFocusColor(TColor Value) {
  Set(fciFocusColor, FSettings.FocusColor, Value);
}
void TWsFrameController::SetFlatButtons(bool Value) {
  Set(fciFlatButtons, FSettings.FlatButtons, Value);
}
void TWsFrameController::SetFlatButtonColor(TColor Value) {
  Set(fciFlatButtonColor, FSettings.FlatButtonColor, Value);
}
void TWsFrameController::SetFrameColor(TColor Value) {
  Set(fciFrameColor, FSettings.FrameColor, Value);
}
void TWsFrameController::SetFrameHotColor(TColor Value) {
  Set(fciFrameHotColor, FSettings.FrameHotColor, Value);
}
void TWsFrameController::SetFrameHotStyle(TFrameStyle Value) {
  Set(fciFrameHotStyle, FSettings.FrameHotStyle, Value);
}

// Turning hot tracking on also makes the frame visible. Outside loading it also sets all sides,
// while during loading the streamed FrameSides is kept. Turning it off leaves visibility and sides
// as they are.
void TWsFrameController::SetFrameHotTrack(bool Value) {
  if (Value == FSettings.FrameHotTrack) return;
  FSettings.FrameHotTrack = Value;
  if (Value) {
    SetFrameVisible(true);
    if (!GetComponentState().Contains(csLoading)) FSettings.FrameSides = kAllSides;
  }
  PushToAll(fciFrameHotTrack);
}

void TWsFrameController::SetFrameSides(TSides Value) {
  Set(fciFrameSides, FSettings.FrameSides, Value);
}
void TWsFrameController::SetFrameStyle(TFrameStyle Value) {
  Set(fciFrameStyle, FSettings.FrameStyle, Value);
}
void TWsFrameController::SetFrameVisible(bool Value) {
  Set(fciFrameVisible, FSettings.FrameVisible, Value);
}
void TWsFrameController::SetFramingPreference(TFramingPreference Value) {
  Set(fciFramingPreference, FSettings.FramingPreference, Value);
}

// The free notification moves from the old file to the new one, so Notification can clear
// FRegIniFile when that component is freed.
void TWsFrameController::SetRegIniFile(TWsRegIniFile* Value) {
  if (Value == FRegIniFile) return;
  if (FRegIniFile != nullptr) FRegIniFile->RemoveFreeNotification(this);
  FRegIniFile = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

// Besides the usual properties, reads the obsolete frame properties straight into the settings.
void TWsFrameController::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  TWsOldPropReader::DefineFrameProps(Filer, FSettings.FrameHotTrack, FSettings.FrameStyle,
                                     FSettings.FrameHotStyle);
}

// Pushes the full set once streaming is done, so every registered control matches the loaded
// values.
void TWsFrameController::Loaded() {
  TComponent::Loaded();
  PushToAll(fciAll);
}

void TWsFrameController::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The settings file being freed leaves a null pointer rather than a dangling one.
  if (AComponent == FRegIniFile) FRegIniFile = nullptr;
  // A widget going without unregistering leaves no reference behind. It is
  // found by address: while it is being freed it is no longer a control.
  if (!FControls) return;
  auto It = std::find_if(FControls->begin(), FControls->end(), [AComponent](TControl* c) {
    return static_cast<TComponent*>(c) == AComponent;
  });
  if (It != FControls->end()) UnregisterControl(*It);
}

// --- TWsFrameControllerLink -------------------------------------------------------

void TWsFrameControllerLink::Set(TControl* Widget, TWsFrameController* Value) {
  if (Value == FController) return;
  if (FController != nullptr) {
    FController->UnregisterControl(Widget);
    FController->RemoveFreeNotification(Widget);
  }
  FController = Value;
  if (Value != nullptr) {
    Value->FreeNotification(Widget);
    Value->RegisterControl(Widget);
  }
}

// Returns true only when the component being removed is the current controller. The link is then
// cleared without unregistering, because the controller itself is going. Any other notification
// returns false.
bool TWsFrameControllerLink::Removed(TComponent* AComponent, TOperation Operation) {
  if (Operation != opRemove || AComponent == nullptr || AComponent != FController) return false;
  FController = nullptr;
  return true;
}

// Both conditions must hold. With fpCustomFraming, or with styling inactive, the widget paints its
// own frame.
bool TWsFrameControllerLink::UseStyledFrame() const {
  return FFrame.FramingPreference == fpXPThemes && SharedThemeServices()->StylingActive();
}

void TWsFrameControllerLink::DefineFrameProps(TFiler* Filer) {
  TWsOldPropReader::DefineFrameProps(Filer, FFrame.FrameHotTrack, FFrame.FrameStyle,
                                     FFrame.FrameHotStyle);
}

// While FColorsUpdating is set, a colour change is not taken as the new normal colour. Otherwise
// FocusColor keeps following the normal colour while the two are equal, as in the controller's
// SetColor.
void TWsFrameControllerLink::ColorChanged(TColor Value) {
  if (FColorsUpdating) return;
  if (FFrame.FocusColor == FNormalColor) FFrame.FocusColor = Value;
  FNormalColor = Value;
}

// --- TWsOldPropReader -------------------------------------------------------------

void TWsOldPropReader::SkipIdentProp(TReader* Reader) { Reader->ReadIdent(); }

// The skip readers consume the value and drop it, which keeps the stream in step.
void TWsOldPropReader::SkipBooleanProp(TReader* Reader) { Reader->ReadBoolean(); }

void TWsOldPropReader::SkipStringListProp(TReader* Reader) {
  Reader->ReadListBegin();
  while (!Reader->EndOfList()) Reader->ReadString();
  Reader->ReadListEnd();
}

// A name that is not in FrameStyleInfo makes GetEnumValue return a negative value, and the read
// fails with EReadError.
TFrameStyle TWsOldPropReader::ReadFrameStyleProp(TReader* Reader) {
  const int64_t Value = GetEnumValue(internal::FrameStyleInfo, Reader->ReadIdent());
  if (Value < 0) throw EReadError(sInvalidPropertyValue);
  return TFrameStyle(Value);
}

// Each property is defined with no writer and with false, so the old names are read from old
// streams but never written again.
void TWsOldPropReader::DefineFrameProps(TFiler* Filer, bool& FrameHotTrack, TFrameStyle& FrameStyle,
                                        TFrameStyle& FrameHotStyle) {
  Filer->DefineProperty(
      "FrameFlat",
      [&](TReader* Reader) {
        // FrameFlat true turns hot tracking on with the fsStatus frame and the fsLowered hot
        // style. False only turns hot tracking off and leaves both styles as they were.
        const bool Flat = Reader->ReadBoolean();
        FrameHotTrack = Flat;
        if (Flat) {
          FrameStyle = fsStatus;
          FrameHotStyle = fsLowered;
        }
      },
      nullptr, false);
  Filer->DefineProperty(
      "FrameFocusStyle", [&](TReader* Reader) { FrameHotStyle = ReadFrameStyleProp(Reader); },
      nullptr, false);
  // FrameFlatStyle is read and dropped.
  Filer->DefineProperty("FrameFlatStyle", &SkipIdentProp, nullptr, false);
}

// --- TWsRegIniFile ----------------------------------------------------------------

void TWsRegIniFile::SetPath(const std::string& Value) {
  // Each of these setters only records a changed value and marks a refresh as needed. Nothing is
  // reloaded here, and an equal value leaves the flag alone.
  if (Value == FPath) return;
  FPath = Value;
  FRefreshNeeded = true;
}

void TWsRegIniFile::SetPathType(TWsPathType Value) {
  if (Value == FPathType) return;
  FPathType = Value;
  FRefreshNeeded = true;
}

void TWsRegIniFile::SetRegKey(TWsRegKey Value) {
  if (Value == FRegKey) return;
  FRegKey = Value;
  FRefreshNeeded = true;
}

void TWsRegIniFile::SetRegAccess(TWsRegAccess Value) {
  if (Value == FRegAccess) return;
  FRegAccess = Value;
  FRefreshNeeded = true;
}

}  // namespace widgets
