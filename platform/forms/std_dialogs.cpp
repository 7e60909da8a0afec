/*
 * Wraps the system's open, save and color dialogs as components whose settings can be streamed.
 * TOpenDialog::DoExecute converts the bar-separated Filter with FilterToList and maps Options to
 * OFN flags through kOptionFlags. It then runs GetOpenFileName or GetSaveFileName on one large
 * buffer and parses the answer back into Files, FileName, FilterIndex and two options. TSaveDialog
 * differs only in the call it makes. TColorDialog passes its sixteen custom colors through
 * ChooseColor and keeps what the user left in them. RegisterStandardDialogs and
 * UnregisterStandardDialogs publish and withdraw the properties and classes.
 */
#include "platform/forms/std_dialogs.h"

#include <algorithm>
#include <vector>

#include "platform/controls/colordlg.h"
#include "platform/controls/filedlg.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/forms.h"
#include "platform/forms/internal/std_dialogs_unit.h"
#include "platform/rtl/published.h"
#include "platform/user/input.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TCommonDialog, TComponent, nullptr)
PLAT_IMPLEMENT_CLASS(TOpenDialog, TCommonDialog, &NewComponent<TOpenDialog>)
PLAT_IMPLEMENT_CLASS(TSaveDialog, TOpenDialog, &NewComponent<TSaveDialog>)
PLAT_IMPLEMENT_CLASS(TColorDialog, TCommonDialog, &NewComponent<TColorDialog>)

namespace {

// Room for the answer: a folder and many names when several may be chosen.
constexpr size_t kFileBufferSize = 64 * 1024;

// Options with no entry in kOptionFlags, such as ofShowHelp or ofCreatePrompt, are never passed to
// the dialog.
struct TOptionFlag {
  TOpenOption Option;
  DWORD Flag;
};
constexpr TOptionFlag kOptionFlags[] = {
    {ofReadOnly, OFN_READONLY},
    {ofOverwritePrompt, OFN_OVERWRITEPROMPT},
    {ofHideReadOnly, OFN_HIDEREADONLY},
    {ofNoChangeDir, OFN_NOCHANGEDIR},
    {ofNoValidate, OFN_NOVALIDATE},
    {ofAllowMultiSelect, OFN_ALLOWMULTISELECT},
    {ofExtensionDifferent, OFN_EXTENSIONDIFFERENT},
    {ofPathMustExist, OFN_PATHMUSTEXIST},
    {ofFileMustExist, OFN_FILEMUSTEXIST},
    {ofEnableSizing, OFN_ENABLESIZING},
    {ofForceShowHidden, OFN_FORCESHOWHIDDEN},
};

}  // namespace

// "Text|*.txt|All|*.*" becomes "Text\0*.txt\0All\0*.*\0\0". An empty filter yields only "\0",
// which DoExecute passes as no filter.
std::string FilterToList(const std::string& Filter) {
  std::vector<std::string> Parts;
  size_t Start = 0;
  // The <= test keeps the empty part after a final bar; substr at size() returns "".
  while (Start <= Filter.size()) {
    const size_t Bar = Filter.find('|', Start);
    Parts.push_back(
        Filter.substr(Start, Bar == std::string::npos ? std::string::npos : Bar - Start));
    if (Bar == std::string::npos) break;
    Start = Bar + 1;
  }
  // Whole pairs only: a final "|" (or a description left alone) adds none.
  std::string List;
  for (size_t i = 0; i + 1 < Parts.size(); i += 2) {
    // An empty pair would put a double zero in the middle and end the list there, so "a|b||" keeps
    // only the first pair.
    if (Parts[i].empty() && Parts[i + 1].empty()) continue;
    List += Parts[i];
    List.push_back('\0');
    List += Parts[i + 1];
    List.push_back('\0');
  }
  // The extra zero after the last pair's zero ends the list.
  List.push_back('\0');
  return List;
}

// --- TOpenDialog ---------------------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(new TStringList) {}

TOpenDialog::~TOpenDialog() { delete FFiles; }

bool TOpenDialog::Execute() { return DoExecute(false); }

bool TOpenDialog::DoExecute(bool Save) {
  const std::string List = FilterToList(FFilter);
  std::vector<char> Buffer(kFileBufferSize, '\0');
  // The buffer is zero-filled and at most size minus 2 characters are copied, so the name always
  // ends in zeros. A longer name is cut off.
  FFileName.copy(Buffer.data(), std::min(FFileName.size(), Buffer.size() - 2));
  OPENFILENAME Ofn;
  Ofn.hwndOwner = DialogOwnerWindow();
  Ofn.lpstrFilter = List.size() > 1 ? List.c_str() : nullptr;
  // A negative FilterIndex is passed as 0.
  Ofn.nFilterIndex = DWORD(std::max<Integer>(FFilterIndex, 0));
  Ofn.lpstrFile = Buffer.data();
  Ofn.nMaxFile = DWORD(Buffer.size() - 1);  // the last zero stays
  Ofn.lpstrInitialDir = FInitialDir.empty() ? nullptr : FInitialDir.c_str();
  Ofn.lpstrTitle = FTitle.empty() ? nullptr : FTitle.c_str();
  Ofn.lpstrDefExt = FDefaultExt.empty() ? nullptr : FDefaultExt.c_str();
  // Each chosen option with an entry in the table adds its flag.
  for (const TOptionFlag& F : kOptionFlags)
    if (FOptions.Contains(F.Option)) Ofn.Flags |= F.Flag;
  // With OFN_EXPLORER, several chosen files come back separated by zeros rather than spaces.
  Ofn.Flags |= OFN_EXPLORER;
  const BOOL Ok = Save ? GetSaveFileName(&Ofn) : GetOpenFileName(&Ofn);
  if (!Ok) return false;

  FFiles->Clear();
  const char* First = Buffer.data();
  const size_t FirstLength = std::char_traits<char>::length(First);
  // After a multiple choice, the first string is the folder and nFileOffset points past its zero.
  // For "/data\0a.txt\0b.txt\0\0", FirstLength is 5 and the offset is 6, giving "/data/a.txt" and
  // "/data/b.txt". For a single file the offset lies inside the path.
  if (Ofn.nFileOffset > FirstLength) {
    // A folder, then the names.
    std::string Folder(First, FirstLength);
    // The root folder already ends in "/", so none is added.
    if (Folder != "/") Folder.push_back('/');
    for (const char* Name = First + FirstLength + 1; *Name != '\0';
         Name += std::char_traits<char>::length(Name) + 1)
      FFiles->Add(Folder + Name);
  } else {
    FFiles->Add(std::string(First, FirstLength));
  }
  FFileName = FFiles->Get(0);
  FFilterIndex = Integer(Ofn.nFilterIndex);
  // The dialog can change these two flags (the read-only check box, a different extension), so
  // each is copied back both ways into Options.
  for (TOpenOption Option : {ofReadOnly, ofExtensionDifferent}) {
    const DWORD Flag = Option == ofReadOnly ? OFN_READONLY : OFN_EXTENSIONDIFFERENT;
    if (Ofn.Flags & Flag)
      FOptions.Include(Option);
    else
      FOptions.Exclude(Option);
  }
  return true;
}

bool TSaveDialog::Execute() { return DoExecute(true); }

// --- TColorDialog --------------------------------------------------------------------------------

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner), FColor(clBlack) {
  // Every custom slot starts white and the chosen color black.
  std::fill(std::begin(FCustom), std::end(FCustom), clWhite);
}

TColor TColorDialog::GetCustomColor(Integer Index) const {
  // An index outside 0 to 15 reads clWhite instead of memory outside the array.
  return Index >= 0 && Index < 16 ? FCustom[Index] : clWhite;
}

bool TColorDialog::Execute() {
  COLORREF Custom[16];
  // Each framework color is resolved to a plain RGB value the dialog understands.
  for (int i = 0; i < 16; ++i) Custom[i] = COLORREF(ColorToRGB(FCustom[i]));
  CHOOSECOLOR Cc;
  Cc.hwndOwner = DialogOwnerWindow();
  Cc.rgbResult = COLORREF(ColorToRGB(FColor));
  Cc.lpCustColors = Custom;
  // CC_RGBINIT makes the dialog open at rgbResult, the current Color.
  Cc.Flags = CC_RGBINIT;
  if (FOptions.Contains(cdFullOpen)) Cc.Flags |= CC_FULLOPEN;
  if (FOptions.Contains(cdPreventFullOpen)) Cc.Flags |= CC_PREVENTFULLOPEN;
  if (FOptions.Contains(cdSolidColor)) Cc.Flags |= CC_SOLIDCOLOR;
  if (FOptions.Contains(cdAnyColor)) Cc.Flags |= CC_ANYCOLOR;
  const BOOL Ok = ChooseColor(&Cc);
  // The custom colors are copied back even after Cancel, so the user's edits to them are kept.
  for (int i = 0; i < 16; ++i) FCustom[i] = TColor(Custom[i]);
  if (Ok) FColor = TColor(Cc.rgbResult);
  return Ok != FALSE;
}

// --- Streaming -----------------------------------------------------------------------------------

namespace {

// The names follow TOpenOption's order. Several name options absent from kOptionFlags, which
// stream but change nothing in DoExecute.
const TEnumInfo OpenOptionInfo{
    "TOpenOption",
    {"ofReadOnly",         "ofOverwritePrompt",    "ofHideReadOnly",        "ofNoChangeDir",
     "ofShowHelp",         "ofNoValidate",         "ofAllowMultiSelect",    "ofExtensionDifferent",
     "ofPathMustExist",    "ofFileMustExist",      "ofCreatePrompt",        "ofShareAware",
     "ofNoReadOnlyReturn", "ofNoTestFileCreate",   "ofNoNetworkButton",     "ofNoLongNames",
     "ofOldStyleDialog",   "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing",
     "ofDontAddToRecent",  "ofForceShowHidden"}};
const TEnumInfo ColorDialogOptionInfo{
    "TColorDialogOption",
    {"cdFullOpen", "cdPreventFullOpen", "cdShowHelp", "cdSolidColor", "cdAnyColor"}};

}  // namespace

// TSaveDialog registers nothing of its own. The defaults (FilterIndex 1; Options ofHideReadOnly
// and ofEnableSizing) are the values taken as standard for streaming.
void RegisterStandardDialogs() {
  RegisterProperties(TCommonDialog::StaticClass(),
                     {IntegerProperty<TCommonDialog>("HelpContext", &TCommonDialog::GetHelpContext,
                                                     &TCommonDialog::SetHelpContext, 0)});
  RegisterProperties(
      TOpenDialog::StaticClass(),
      {
          StringProperty<TOpenDialog>("DefaultExt", &TOpenDialog::GetDefaultExt,
                                      &TOpenDialog::SetDefaultExt),
          StringProperty<TOpenDialog>("FileName", &TOpenDialog::GetFileName,
                                      &TOpenDialog::SetFileName),
          StringProperty<TOpenDialog>("Filter", &TOpenDialog::GetFilter, &TOpenDialog::SetFilter),
          IntegerProperty<TOpenDialog>("FilterIndex", &TOpenDialog::GetFilterIndex,
                                       &TOpenDialog::SetFilterIndex, 1),
          StringProperty<TOpenDialog>("InitialDir", &TOpenDialog::GetInitialDir,
                                      &TOpenDialog::SetInitialDir),
          SetProperty<TOpenDialog, TOpenOption>("Options", OpenOptionInfo, &TOpenDialog::GetOptions,
                                                &TOpenDialog::SetOptions,
                                                TOpenOptions{ofHideReadOnly, ofEnableSizing}),
          StringProperty<TOpenDialog>("Title", &TOpenDialog::GetTitle, &TOpenDialog::SetTitle),
      });
  RegisterProperties(TColorDialog::StaticClass(),
                     {
                         IntegerProperty<TColorDialog>("Color", ColorInfo, &TColorDialog::GetColor,
                                                       &TColorDialog::SetColor, clBlack),
                         SetProperty<TColorDialog, TColorDialogOption>(
                             "Options", ColorDialogOptionInfo, &TColorDialog::GetOptions,
                             &TColorDialog::SetOptions, TColorDialogOptions{}),
                     });
  for (TClass C :
       {TOpenDialog::StaticClass(), TSaveDialog::StaticClass(), TColorDialog::StaticClass()})
    RegisterClass(C);
}

// The classes go first, then the published properties of the three classes given them in
// RegisterStandardDialogs.
void UnregisterStandardDialogs() {
  for (TClass C :
       {TOpenDialog::StaticClass(), TSaveDialog::StaticClass(), TColorDialog::StaticClass()})
    UnRegisterClass(C);
  for (TClass C :
       {TCommonDialog::StaticClass(), TOpenDialog::StaticClass(), TColorDialog::StaticClass()})
    UnRegisterPublished(C);
}

}  // namespace plat
