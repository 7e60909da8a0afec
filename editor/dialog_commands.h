// The main window's commands that the editor's dialogs and exporters carry
// out: New's wizard, Flash export (106), AVI import (107), the palette and
// frame-size defaults (401, 402), the HTML code (403), the optimisation
// wizard (404) and the about box (502), registered with the window's
// command table by the dialogs' unit.
#pragma once

namespace editor {

void RegisterDialogCommands();
void UnregisterDialogCommands();

}  // namespace editor
