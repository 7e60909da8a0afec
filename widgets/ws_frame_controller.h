// The frame controller: a non-visual component holding one set of frame
// and colour settings that it pushes to every widget naming it in its
// FrameController property, by published-property name to ordinary
// widgets and through IWsFrameControllerClient to labels, panels and glyph
// buttons. With it: the link every framed widget keeps to its controller,
// the readers of obsolete stored properties, and TWsRegIniFile, which only
// describes a settings store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms_fwd.h"
#include "platform/rtl/components.h"
#include "platform/rtl/rtl_fwd.h"
#include "widgets/ws_common.h"

namespace widgets {

class TWsRegIniFile;

// Widgets that copy what they need from their own controller when told,
// instead of being set property by property.
class IWsFrameControllerClient {
 public:
  virtual ~IWsFrameControllerClient() = default;
  virtual void ApplyFrameController() = 0;
};

// The settings by index, as PushSettings and PushToAll take them; 0 is all
// of them.
enum : Integer {
  fciAll,
  fciColor,
  fciFocusColor,
  fciDisabledColor,
  fciParentColor,
  fciFlatButtonColor,
  fciFlatButtons,
  fciFrameColor,
  fciFrameHotColor,
  fciFrameHotTrack,
  fciFrameHotStyle,
  fciFrameSides,
  fciFrameStyle,
  fciFrameVisible,
  fciFramingPreference
};

// The frame and colour settings a controller pushes and every framed
// widget keeps: one value in the controller and one in each widget's
// controller link. The defaults are the widgets'.
struct TWsFrameSettings {
  TColor DisabledColor = clBtnFace;
  TColor FocusColor = clWindow;
  bool FlatButtons = false;
  TColor FlatButtonColor = clBtnFace;
  TColor FrameColor = clBtnShadow;
  TColor FrameHotColor = clBtnShadow;
  TFrameStyle FrameHotStyle = fsFlatBold;
  bool FrameHotTrack = false;
  TSides FrameSides = kAllSides;
  TFrameStyle FrameStyle = fsFlat;
  bool FrameVisible = false;
  TFramingPreference FramingPreference = fpXPThemes;
};

class TWsFrameController : public TComponent {
  PLAT_DECLARE_CLASS(TWsFrameController, TComponent)
  explicit TWsFrameController(TComponent* AOwner);
  // Frees the list without telling the widgets: each clears its own
  // reference through the free notification it asked for.
  ~TWsFrameController() override;

  // From another controller: all fourteen settings, pushed once at the end.
  void Assign(TPersistent* Source) override;

  // Adds a widget and pushes everything to it; one already registered is
  // left alone.
  void RegisterControl(TControl* Control);
  void UnregisterControl(TControl* Control);
  bool IsRegistered(TControl* Control) const;
  Integer ControlCount() const { return FControls ? Integer(FControls->size()) : 0; }

  // The setting Index to one widget: a framing client is told to apply its
  // controller; any other control gets the published properties it has.
  virtual void PushSettings(TComponent* Control, Integer Index);
  // The setting Index to every widget, in registration order, unless
  // updates are held.
  virtual void PushToAll(Integer Index);
  void HoldUpdates() { ++FHoldCount; }
  // Releasing more often than holding keeps the count at 0; every release
  // that reaches 0 pushes everything.
  void ReleaseUpdates();
  Integer GetHoldCount() const { return FHoldCount; }

  TColor GetColor() const { return FColor; }
  // Moves FocusColor along when it equalled the old colour and clears
  // ParentColor; only the colour is pushed.
  virtual void SetColor(TColor Value);
  bool GetParentColor() const { return FParentColor; }
  virtual void SetParentColor(bool Value);
  TColor GetDisabledColor() const { return FSettings.DisabledColor; }
  virtual void SetDisabledColor(TColor Value);
  TColor GetFocusColor() const { return FSettings.FocusColor; }
  virtual void SetFocusColor(TColor Value);
  bool GetFlatButtons() const { return FSettings.FlatButtons; }
  virtual void SetFlatButtons(bool Value);
  TColor GetFlatButtonColor() const { return FSettings.FlatButtonColor; }
  virtual void SetFlatButtonColor(TColor Value);
  TColor GetFrameColor() const { return FSettings.FrameColor; }
  virtual void SetFrameColor(TColor Value);
  TColor GetFrameHotColor() const { return FSettings.FrameHotColor; }
  virtual void SetFrameHotColor(TColor Value);
  TFrameStyle GetFrameHotStyle() const { return FSettings.FrameHotStyle; }
  virtual void SetFrameHotStyle(TFrameStyle Value);
  bool GetFrameHotTrack() const { return FSettings.FrameHotTrack; }
  // Switching it on also makes the frame visible and, unless loading, puts
  // it on all four sides.
  virtual void SetFrameHotTrack(bool Value);
  TSides GetFrameSides() const { return FSettings.FrameSides; }
  virtual void SetFrameSides(TSides Value);
  TFrameStyle GetFrameStyle() const { return FSettings.FrameStyle; }
  virtual void SetFrameStyle(TFrameStyle Value);
  bool GetFrameVisible() const { return FSettings.FrameVisible; }
  virtual void SetFrameVisible(bool Value);
  TFramingPreference GetFramingPreference() const { return FSettings.FramingPreference; }
  virtual void SetFramingPreference(TFramingPreference Value);
  TWsRegIniFile* GetRegIniFile() const { return FRegIniFile; }
  virtual void SetRegIniFile(TWsRegIniFile* Value);

 protected:
  // Reads the obsolete FrameFlat, FrameFocusStyle and FrameFlatStyle.
  void DefineProperties(TFiler* Filer) override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Set(Integer Index, auto& Field, auto Value);

  std::unique_ptr<std::vector<TControl*>> FControls;
  Integer FHoldCount = 0;
  TColor FColor;
  bool FParentColor = false;
  // Flat buttons are the controller's default, unlike the widgets'.
  TWsFrameSettings FSettings{.FlatButtons = true};
  TWsRegIniFile* FRegIniFile = nullptr;
};

// A framed widget's reference to its controller, with the widget's frame
// and colour settings and its colours by state. Setting the controller
// unregisters the widget from the old one and registers it with the new one
// (which pushes everything to it), and asks for the new one's free
// notification; the reference clears itself when the controller goes.
class TWsFrameControllerLink {
 public:
  TWsFrameController* Get() const { return FController; }
  void Set(TControl* Widget, TWsFrameController* Value);
  // For the widget's Notification: true when it was the controller going.
  bool Removed(TComponent* AComponent, TOperation Operation);
  // For the widget's destructor.
  void Release(TControl* Widget) { Set(Widget, nullptr); }

  TWsFrameSettings& Frame() { return FFrame; }
  const TWsFrameSettings& Frame() const { return FFrame; }
  // The frame is the visual style's: styled painting is in use and
  // preferred.
  bool UseStyledFrame() const;
  // The obsolete frame properties, read into the settings (see
  // TWsOldPropReader::DefineFrameProps).
  void DefineFrameProps(TFiler* Filer);

  // The colour the widget shows while neither disabled nor focused.
  TColor GetNormalColor() const { return FNormalColor; }
  // Sets the widget's Color from its state: DisabledColor while disabled,
  // FocusColor while Focused, else the normal colour; nothing while it is
  // loading.
  template <class TWidget>
  void UpdateColors(TWidget* Widget, bool Focused);
  // The widget's Color became Value. A change UpdateColors did not make is
  // the user's: Value becomes the normal colour, and a focus colour that
  // was the normal one follows it.
  void ColorChanged(TColor Value);

 private:
  TWsFrameController* FController = nullptr;
  TWsFrameSettings FFrame;
  TColor FNormalColor = clWindow;
  bool FColorsUpdating = false;
};

template <class TWidget>
void TWsFrameControllerLink::UpdateColors(TWidget* Widget, bool Focused) {
  if (Widget->GetComponentState().Contains(csLoading)) return;
  const TColor Color = !Widget->GetEnabled() ? FFrame.DisabledColor
                       : Focused             ? FFrame.FocusColor
                                             : FNormalColor;
  FColorsUpdating = true;
  try {
    Widget->SetColor(Color);
  } catch (...) {
    FColorsUpdating = false;
    throw;
  }
  FColorsUpdating = false;
}

// The readers of obsolete stored properties: each consumes its value
// fully and is never written. A value of another kind gives the form
// reader's error.
class TWsOldPropReader {
 public:
  static void SkipIdentProp(TReader* Reader);
  static void SkipBooleanProp(TReader* Reader);
  static void SkipStringListProp(TReader* Reader);
  // An identifier naming a TFrameStyle.
  static TFrameStyle ReadFrameStyleProp(TReader* Reader);
  // The three obsolete frame properties of the controller and the framed
  // edits, lists and combo boxes: "FrameFlat" (a Boolean: FrameHotTrack
  // and, when True, FrameStyle fsStatus and FrameHotStyle fsLowered),
  // "FrameFocusStyle" (FrameHotStyle by name) and "FrameFlatStyle"
  // (discarded). The targets are written as fields: no push, no repaint.
  static void DefineFrameProps(TFiler* Filer, bool& FrameHotTrack, TFrameStyle& FrameStyle,
                               TFrameStyle& FrameHotStyle);
};

enum TWsPathType : uint8_t { ptIniFile, ptRegistry };
enum TWsRegKey : uint8_t {
  hkeyClassesRoot,
  hkeyCurrentUser,
  hkeyLocalMachine,
  hkeyUsers,
  hkeyPerformanceData,
  hkeyCurrentConfig,
  hkeyDynData
};
enum TWsRegAccessKey : uint8_t {
  keyQueryValue,
  keySetValue,
  keyCreateSubKey,
  keyEnumerateSubKeys,
  keyNotify,
  keyCreateLink,
  keyRead,
  keyWrite,
  keyExecute,
  keyAllAccess
};
using TWsRegAccess = TSet<TWsRegAccessKey>;

// The description of a settings store; nothing reads or writes through it.
class TWsRegIniFile : public TComponent {
  PLAT_DECLARE_CLASS(TWsRegIniFile, TComponent)
  explicit TWsRegIniFile(TComponent* AOwner) : TComponent(AOwner) {}

  const std::string& GetPath() const { return FPath; }
  void SetPath(const std::string& Value);
  TWsPathType GetPathType() const { return FPathType; }
  void SetPathType(TWsPathType Value);
  TWsRegKey GetRegKey() const { return FRegKey; }
  void SetRegKey(TWsRegKey Value);
  TWsRegAccess GetRegAccess() const { return FRegAccess; }
  void SetRegAccess(TWsRegAccess Value);
  // A described setting changed since the flag was cleared (True at
  // creation).
  bool GetRefreshNeeded() const { return FRefreshNeeded; }
  void ClearRefreshNeeded() { FRefreshNeeded = false; }

 private:
  std::string FPath;
  TWsPathType FPathType = ptIniFile;
  TWsRegKey FRegKey = hkeyCurrentUser;
  TWsRegAccess FRegAccess{keyAllAccess};
  bool FRefreshNeeded = true;
};

}  // namespace widgets
