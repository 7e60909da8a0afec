// Exporting a Flash movie (flash_export.h).
#include "editor/flash_export.h"

#include "platform/forms/cursor_scope.h"
#include "editor/editor_messages.h"
#include "editor/swf_html_form.h"
#include "platform/controls/msgbox.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/forms.h"
#include "platform/rtl/files.h"
#include "swf/gif2swf.h"

namespace editor {

Integer ConvertGifToFlash(const std::string& Source, const std::string& Target, HWND Owner) {
  return swf::gif2swf(Source.c_str(), Target.c_str(), Owner);
}

namespace {

// The save dialog and the status bar as they were, however the export ends.
class TExportScope {
 public:
  explicit TExportScope(const TFlashExportHost& Host)
      : FHost(Host), FFilter(Host.SaveDialog->GetFilter()) {}
  ~TExportScope() {
    FHost.SaveDialog->SetFilter(FFilter);
    FHost.SaveDialog->SetFileName("");
    if (FHost.SetStatusText) {
      FHost.SetStatusText(" ", 1);
      FHost.SetStatusText("", 2);
    }
  }
  TExportScope(const TExportScope&) = delete;
  TExportScope& operator=(const TExportScope&) = delete;

 private:
  const TFlashExportHost& FHost;
  std::string FFilter;
};

bool Unsaved(const TFlashExportHost& Host) { return Host.Modified() || Host.FileName().empty(); }

}  // namespace

bool ExportFlash(const TFlashExportHost& Host) {
  // An untitled animation has no file to convert, changed or not: it is
  // saved first too, so no empty name ever reaches the converter.
  if (Unsaved(Host)) {
    if (Application->MessageBox(sPleaseSaveFirst, sPleaseSaveFirstCaption,
                                MB_ICONQUESTION | MB_YESNO) != IDYES)
      return false;
    Host.SaveAnimation();
    if (Unsaved(Host)) return false;
  }
  const std::string Source = Host.FileName();
  std::string Target;
  bool Converted = false;
  {
    TExportScope Scope(Host);
    Host.SaveDialog->SetFilter(sFlashFilter);
    Host.SaveDialog->SetFileName(ChangeFileExt(ExtractFileName(Source), ".swf"));
    if (!Host.SaveDialog->Execute()) return false;
    TCursorScope Busy(crHourGlass);
    if (Host.SetStatusText) Host.SetStatusText(sFlashConverting, 2);
    Application->ProcessMessages();
    // A name typed without ".swf" gets it, whatever the dialog added.
    Target = ChangeFileExt(Host.SaveDialog->GetFileName(), ".swf");
    Converted = Host.Convert(Source, Target, Host.Owner) == swf::kConverted;
    Application->ProcessMessages();
    if (!Converted) MessageDlg(sFlashFailed, mtWarning, TMsgDlgButtons{mbOK});
    if (Host.HideProgressBar) Host.HideProgressBar();
  }
  if (Converted)
    ShowFlashHtml(Host.Width, Host.Height, false, ExtractFileName(Target),
                  Host.LoopsForever && Host.LoopsForever());
  return Converted;
}

}  // namespace editor
