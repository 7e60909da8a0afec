// Small framed controls for the frame controller's tests and its fuzz
// target, registered for form streaming: one publishing every setting the
// controller pushes, one without FocusColor, and one taking its settings
// through the framing interface. Every setter call is logged as
// "Name.Property" in ProbeLog. Header only; needs the widget set's unit
// started before RegisterFrameProbes.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/published.h"
#include "widgets/ws_frame_controller.h"

namespace widgetstest {

using namespace widgets;

// One log shared by every probe; each logging setter appends "Name.Property" before it stores the
// value, and nothing in this header clears it.
inline std::vector<std::string> ProbeLog;

// Settings as plain fields with logging setters, and the link to a
// controller.
class TProbeBase : public TGraphicControl {
  PLAT_DECLARE_CLASS(TProbeBase, TGraphicControl)
  using TGraphicControl::TGraphicControl;
  // Passes itself to the link's Release in the destructor body, so the link gets this probe while
  // it is still a whole TProbeBase.
  ~TProbeBase() override { FLink.Release(this); }

  TWsFrameController* GetFrameController() const { return FLink.Get(); }
  // The controller is held only through FLink, which Notification below also feeds; tests read it
  // back through GetFrameController.
  void SetFrameController(TWsFrameController* Value) { FLink.Set(this, Value); }

// Each use makes a getter, a setter that logs and then stores, and a field F<Name> set to Initial.
// DefineProperties writes some of these fields directly, and those writes are not logged.
#define PROBE_PROPERTY(Type, Name, Initial)    \
  Type Get##Name() const { return F##Name; }   \
  void Set##Name(Type Value) {                 \
    ProbeLog.push_back(GetName() + "." #Name); \
    F##Name = Value;                           \
  }                                            \
  Type F##Name = Initial;
  // The start values (grey colours, false flags, fsNone, no sides, custom framing) let a test see
  // which settings a controller changed.
  PROBE_PROPERTY(TColor, DisabledColor, clGray)
  PROBE_PROPERTY(TColor, FocusColor, clGray)
  PROBE_PROPERTY(TColor, FlatButtonColor, clGray)
  PROBE_PROPERTY(bool, FlatButtons, false)
  PROBE_PROPERTY(TColor, FrameColor, clGray)
  PROBE_PROPERTY(TColor, FrameHotColor, clGray)
  PROBE_PROPERTY(bool, FrameHotTrack, false)
  PROBE_PROPERTY(TFrameStyle, FrameHotStyle, fsNone)
  PROBE_PROPERTY(TSides, FrameSides, TSides{})
  PROBE_PROPERTY(TFrameStyle, FrameStyle, fsNone)
  PROBE_PROPERTY(bool, FrameVisible, false)
  PROBE_PROPERTY(TFramingPreference, FramingPreference, fpCustomFraming)
#undef PROBE_PROPERTY

  void SetProbeColor(TColor Value) {
    // The inherited Color setter does not log, so the published "Color" entry points here; the log
    // line comes before the value is set.
    ProbeLog.push_back(GetName() + ".Color");
    SetColor(Value);
  }
  // Works like SetProbeColor, for ParentColor.
  void SetProbeParentColor(bool Value) {
    ProbeLog.push_back(GetName() + ".ParentColor");
    SetParentColor(Value);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TGraphicControl::Notification(AComponent, Operation);
    // The base class handles the notification first. Then the link sees the removal, so a
    // controller that is freed before the probe is not kept.
    FLink.Removed(AComponent, Operation);
  }
  // The obsolete frame properties, as the framed edits read them.
  void DefineProperties(TFiler* Filer) override {
    TGraphicControl::DefineProperties(Filer);
    // The old frame properties go straight into the three fields by reference, so reading an old
    // stream adds nothing to ProbeLog.
    TWsOldPropReader::DefineFrameProps(Filer, FFrameHotTrack, FFrameStyle, FFrameHotStyle);
    // The old FlatButtonParentColor value is read and thrown away; with a null writer and false,
    // it is never written back.
    Filer->DefineProperty("FlatButtonParentColor", &TWsOldPropReader::SkipBooleanProp, nullptr,
                          false);
  }

 private:
  TWsFrameControllerLink FLink;
};
// Registered with no factory, so streaming cannot create the base class itself, only the probes
// below.
inline PLAT_IMPLEMENT_CLASS(TProbeBase, TGraphicControl, nullptr)

    class TFramedProbe : public TProbeBase {
  PLAT_DECLARE_CLASS(TFramedProbe, TProbeBase)
  using TProbeBase::TProbeBase;
};
// Has the same code as TNoFocusProbe; the two differ only in the published table
// RegisterFrameProbes gives each.
inline PLAT_IMPLEMENT_CLASS(TFramedProbe, TProbeBase, &NewComponent<TFramedProbe>)

    class TNoFocusProbe : public TProbeBase {
  PLAT_DECLARE_CLASS(TNoFocusProbe, TProbeBase)
  using TProbeBase::TProbeBase;
};
inline PLAT_IMPLEMENT_CLASS(TNoFocusProbe, TProbeBase, &NewComponent<TNoFocusProbe>)

    // Copies what a label or panel copies, only while the controller's frame
    // is visible.
    class TClientProbe : public TGraphicControl,
                         public IWsFrameControllerClient {
  PLAT_DECLARE_CLASS(TClientProbe, TGraphicControl)
  using TGraphicControl::TGraphicControl;
  // Detaches from the controller the same way TProbeBase does.
  ~TClientProbe() override { FLink.Release(this); }

  TWsFrameController* GetFrameController() const { return FLink.Get(); }
  void SetFrameController(TWsFrameController* Value) { FLink.Set(this, Value); }

  // Applied counts every call, including calls that return early. With no controller, or with the
  // frame hidden, the fields keep their earlier values.
  void ApplyFrameController() override {
    ++Applied;
    TWsFrameController* c = FLink.Get();
    if (c == nullptr || !c->GetFrameVisible()) return;
    // Style, sides and frame colour go into plain fields. Colour and parent colour go through the
    // control's own setters, with ParentColor set last.
    BorderOuter = c->GetFrameStyle();
    BorderSides = c->GetFrameSides();
    FlatColor = c->GetFrameColor();
    SetColor(c->GetColor());
    SetParentColor(c->GetParentColor());
  }
  // Counts ApplyFrameController calls.
  int Applied = 0;
  TFrameStyle BorderOuter = fsNone;
  TSides BorderSides;
  TColor FlatColor = clNone;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TGraphicControl::Notification(AComponent, Operation);
    FLink.Removed(AComponent, Operation);
  }
  // A label's obsolete list of sides.
  void DefineProperties(TFiler* Filer) override {
    TGraphicControl::DefineProperties(Filer);
    // A label's old FrameSides string list is skipped and never written.
    Filer->DefineProperty("FrameSides", &TWsOldPropReader::SkipStringListProp, nullptr, false);
  }

 private:
  TWsFrameControllerLink FLink;
};
// Unlike TProbeBase, this class has a factory, so it can be created from a stream.
inline PLAT_IMPLEMENT_CLASS(TClientProbe, TGraphicControl, &NewComponent<TClientProbe>)

    inline const TEnumInfo ProbeFrameStyleInfo{
        "TFrameStyle",
        {"fsNone", "fsFlat", "fsGroove", "fsBump", "fsLowered", "fsButtonDown", "fsRaised",
         "fsButtonUp", "fsStatus", "fsPopup", "fsFlatBold"}};
// These name lists give the stream names of the values for the EnumProperty and SetProperty
// entries below.
inline const TEnumInfo ProbeSideInfo{"TSide", {"sdLeft", "sdTop", "sdRight", "sdBottom"}};
inline const TEnumInfo ProbePreferenceInfo{"TFramingPreference", {"fpCustomFraming", "fpXPThemes"}};

// The published table of a probe class, with or without FocusColor.
template <class T>
std::vector<TPropInfo> ProbeProperties(bool WithFocusColor) {
  // Color and ParentColor use the logging wrappers. ParentColor's last argument is true, its
  // default; no other entry is given a default.
  std::vector<TPropInfo> Props = {
      IntegerProperty<T>("Color", ColorInfo, &T::GetColor, &T::SetProbeColor),
      BooleanProperty<T>("ParentColor", &T::GetParentColor, &T::SetProbeParentColor, true),
      IntegerProperty<T>("DisabledColor", ColorInfo, &T::GetDisabledColor, &T::SetDisabledColor),
      IntegerProperty<T>("FlatButtonColor", ColorInfo, &T::GetFlatButtonColor, &T::SetFlatButtonColor),
      BooleanProperty<T>("FlatButtons", &T::GetFlatButtons, &T::SetFlatButtons),
      IntegerProperty<T>("FrameColor", ColorInfo, &T::GetFrameColor, &T::SetFrameColor),
      IntegerProperty<T>("FrameHotColor", ColorInfo, &T::GetFrameHotColor, &T::SetFrameHotColor),
      BooleanProperty<T>("FrameHotTrack", &T::GetFrameHotTrack, &T::SetFrameHotTrack),
      EnumProperty<T, TFrameStyle>("FrameHotStyle", ProbeFrameStyleInfo, &T::GetFrameHotStyle,
                                   &T::SetFrameHotStyle, std::nullopt),
      SetProperty<T, TSide>("FrameSides", ProbeSideInfo, &T::GetFrameSides, &T::SetFrameSides,
                            std::nullopt),
      EnumProperty<T, TFrameStyle>("FrameStyle", ProbeFrameStyleInfo, &T::GetFrameStyle,
                                   &T::SetFrameStyle, std::nullopt),
      BooleanProperty<T>("FrameVisible", &T::GetFrameVisible, &T::SetFrameVisible),
      EnumProperty<T, TFramingPreference>("FramingPreference", ProbePreferenceInfo,
                                          &T::GetFramingPreference, &T::SetFramingPreference,
                                          std::nullopt),
      ComponentProperty<T, TWsFrameController>("FrameController", &T::GetFrameController,
                                               &T::SetFrameController),
  };
  // FocusColor is added last, and only for the table that asks for it; TNoFocusProbe is registered
  // without it.
  if (WithFocusColor)
    Props.push_back(IntegerProperty<T>("FocusColor", ColorInfo, &T::GetFocusColor, &T::SetFocusColor));
  return Props;
}

// Registers the probes once for the life of the program.
inline void RegisterFrameProbes() {
  // call_once registers the property tables only once per process, however many tests call this.
  static std::once_flag Once;
  std::call_once(Once, [] {
    // TFramedProbe's table has FocusColor.
    RegisterProperties(TFramedProbe::StaticClass(), ProbeProperties<TFramedProbe>(true));
    // TNoFocusProbe's table has no FocusColor.
    RegisterProperties(TNoFocusProbe::StaticClass(), ProbeProperties<TNoFocusProbe>(false));
    // The client probe publishes only its controller; it takes all its settings through
    // ApplyFrameController.
    RegisterProperties(TClientProbe::StaticClass(),
                       {ComponentProperty<TClientProbe, TWsFrameController>(
                           "FrameController", &TClientProbe::GetFrameController,
                           &TClientProbe::SetFrameController)});
  });
  // Class names come and go with the units; register them every time.
  for (TClass c :
       {TFramedProbe::StaticClass(), TNoFocusProbe::StaticClass(), TClientProbe::StaticClass()})
    if (GetClass(c->Name) == nullptr) RegisterClass(c);
}

}  // namespace widgetstest
