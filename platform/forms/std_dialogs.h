// The common dialogs as components: TOpenDialog and TSaveDialog over the
// standard controls' file dialogs, TColorDialog over the colour dialog.
// Execute shows the dialog modally over the active window (else the main
// form) and returns true when the user confirmed it; the properties then
// hold the answer. Tests answer the dialogs through the hooks of
// platform/controls (SetFileDialogHook, SetColorDialogHook) or the UI test
// kit.
#pragma once

#include <string>

#include "platform/graphics/graphics_types.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/components.h"

namespace plat {

class TCommonDialog : public TComponent {
  PLAT_DECLARE_CLASS(TCommonDialog, TComponent)
  explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}

  virtual bool Execute() = 0;
  Integer GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer Value) { FHelpContext = Value; }

 private:
  Integer FHelpContext = 0;
};

enum TOpenOption : uint8_t {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing,
  ofDontAddToRecent,
  ofForceShowHidden,
};
using TOpenOptions = TSet<TOpenOption>;

// Filter: pairs of description and patterns joined with "|"
// ("GIF Image (*.gif)|*.gif|All|*.*"; a final "|" is allowed). FilterIndex
// counts from 1. FileName is the first file chosen, Files every file (full
// paths, in the order the user gave them). DefaultExt (without the dot) is
// added to a name typed without an extension.
class TOpenDialog : public TCommonDialog {
  PLAT_DECLARE_CLASS(TOpenDialog, TCommonDialog)
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;

  bool Execute() override;

  const std::string& GetFilter() const { return FFilter; }
  void SetFilter(const std::string& Value) { FFilter = Value; }
  Integer GetFilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(Integer Value) { FFilterIndex = Value; }
  const std::string& GetInitialDir() const { return FInitialDir; }
  void SetInitialDir(const std::string& Value) { FInitialDir = Value; }
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  TStrings* GetFiles() const { return FFiles; }
  const std::string& GetDefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const std::string& Value) { FDefaultExt = Value; }
  TOpenOptions GetOptions() const { return FOptions; }
  void SetOptions(TOpenOptions Value) { FOptions = Value; }
  const std::string& GetTitle() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }

 protected:
  // Runs the file dialog of the kind (open or save) over the record.
  bool DoExecute(bool Save);

 private:
  std::string FFilter;
  Integer FFilterIndex = 1;
  std::string FInitialDir;
  std::string FFileName;
  TStringList* FFiles;
  std::string FDefaultExt;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
  std::string FTitle;
};

class TSaveDialog : public TOpenDialog {
  PLAT_DECLARE_CLASS(TSaveDialog, TOpenDialog)
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

  bool Execute() override;
};

enum TColorDialogOption : uint8_t {
  cdFullOpen,
  cdPreventFullOpen,
  cdShowHelp,
  cdSolidColor,
  cdAnyColor
};
using TColorDialogOptions = TSet<TColorDialogOption>;

// Color is shown at first and holds the colour chosen after Execute; the
// custom colours the user defines are kept for the dialog's next showing.
class TColorDialog : public TCommonDialog {
  PLAT_DECLARE_CLASS(TColorDialog, TCommonDialog)
  explicit TColorDialog(TComponent* AOwner);

  bool Execute() override;

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TColorDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TColorDialogOptions Value) { FOptions = Value; }
  TColor GetCustomColor(Integer Index) const;

 private:
  TColor FColor;
  TColorDialogOptions FOptions;
  TColor FCustom[16];
};

// The text of the standard controls' filter list for a "|"-joined filter.
std::string FilterToList(const std::string& Filter);

}  // namespace plat
