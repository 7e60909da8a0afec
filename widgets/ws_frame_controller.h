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
  TColor GetDisabledColor() const { return FDisabledColor; }
  virtual void SetDisabledColor(TColor Value);
  TColor GetFocusColor() const { return FFocusColor; }
  virtual void SetFocusColor(TColor Value);
  bool GetFlatButtons() const { return FFlatButtons; }
  virtual void SetFlatButtons(bool Value);
  TColor GetFlatButtonColor() const { return FFlatButtonColor; }
  virtual void SetFlatButtonColor(TColor Value);
  TColor GetFrameColor() const { return FFrameColor; }
  virtual void SetFrameColor(TColor Value);
  TColor GetFrameHotColor() const { return FFrameHotColor; }
  virtual void SetFrameHotColor(TColor Value);
  TFrameStyle GetFrameHotStyle() const { return FFrameHotStyle; }
  virtual void SetFrameHotStyle(TFrameStyle Value);
  bool GetFrameHotTrack() const { return FFrameHotTrack; }
  // Switching it on also makes the frame visible and, unless loading, puts
  // it on all four sides.
  virtual void SetFrameHotTrack(bool Value);
  TSides GetFrameSides() const { return FFrameSides; }
  virtual void SetFrameSides(TSides Value);
  TFrameStyle GetFrameStyle() const { return FFrameStyle; }
  virtual void SetFrameStyle(TFrameStyle Value);
  bool GetFrameVisible() const { return FFrameVisible; }
  virtual void SetFrameVisible(bool Value);
  TFramingPreference GetFramingPreference() const { return FFramingPreference; }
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
  TColor FDisabledColor;
  TColor FFocusColor;
  bool FFlatButtons = true;
  TColor FFlatButtonColor;
  TColor FFrameColor;
  TColor FFrameHotColor;
  TFrameStyle FFrameHotStyle = fsFlatBold;
  bool FFrameHotTrack = false;
  TSides FFrameSides = kAllSides;
  TFrameStyle FFrameStyle = fsFlat;
  bool FFrameVisible = false;
  TFramingPreference FFramingPreference = fpXPThemes;
  TWsRegIniFile* FRegIniFile = nullptr;
};

// A framed widget's reference to its controller: setting it unregisters
// the widget from the old controller and registers it with the new one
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

 private:
  TWsFrameController* FController = nullptr;
};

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
