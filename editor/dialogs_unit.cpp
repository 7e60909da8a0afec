// The unit of the editor's dialogs (dialogs_unit.h).
#include "editor/dialogs_unit.h"

#include "editor/about_form.h"
#include "editor/dialog_commands.h"
#include "editor/gif_html_code_form.h"
#include "editor/gif_optimize_form.h"
#include "editor/list_box_hrz.h"
#include "editor/new_gif_wizard_form.h"
#include "editor/palette_dialog.h"
#include "editor/palette_prompt_form.h"
#include "editor/progress_form.h"
#include "editor/swf_html_form.h"
#include "platform/forms/buttons.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_edits.h"
#include "platform/forms/std_lists.h"
#include "platform/rtl/resources.h"
#include "widgets/ws_startup.h"

// Brings in res::ResourcesUnit_editor, which the dependency list below names among this unit's
// requirements; the editor's own unit uses the same line.
PLAT_DECLARE_RESOURCES(editor)

namespace editor {

namespace {

// Registers the horizontal list box and every dialog and window with form streaming first, then
// binds the main window's dialog commands last.
void Start() {
  RegisterListBoxHrz();
  RegisterPalettePrompt();
  RegisterPaletteDialog();
  RegisterNewGifWizard();
  RegisterGifOptimize();
  RegisterGifHtmlCode();
  RegisterSwfHtml();
  RegisterAboutBox();
  RegisterProgressForm();
  RegisterDialogCommands();
}

// Undoes Start in exactly the reverse order: the commands are unbound first, and the list box,
// registered first, goes last.
void Stop() {
  UnregisterDialogCommands();
  UnregisterProgressForm();
  UnregisterAboutBox();
  UnregisterSwfHtml();
  UnregisterGifHtmlCode();
  UnregisterGifOptimize();
  UnregisterNewGifWizard();
  UnregisterPaletteDialog();
  UnregisterPalettePrompt();
  UnregisterListBoxHrz();
}

}  // namespace

// A function-local static, built on the first call, so every call returns the same pointer; it
// names the platform's control units, the widget set and the editor's resources as its
// requirements, with Start and Stop as its hooks.
const TUnitInfo* EditorDialogsUnit() {
  static const TUnitInfo Unit{"EditorDialogs",
                              {FormsUnit(), StdCtrlsUnit(), StdEditsUnit(), StdListsUnit(),
                               ButtonsUnit(), ExtCtrlsUnit(), ComCtrlsUnit(),
                               widgets::WidgetsUnit(), res::ResourcesUnit_editor()},
                              &Start,
                              &Stop};
  return &Unit;
}

}  // namespace editor
