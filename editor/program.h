// The editor program's body, which main() calls: the units started, the
// application initialised and titled, the main window made the main form,
// the message loop run until the window closes, the units stopped again.
// The backend is the window system's choice: the desktop when a display
// is present, headless otherwise, ZANDREL_BACKEND overriding.
#pragma once

#include <functional>

namespace editor {

class TfrmGifMain;

// Called once, the first time the application goes idle with the main
// window up (a test's child program closes the window from here).
using TMainFormUpHook = std::function<void(TfrmGifMain* MainForm)>;

// The program's exit status: 0 after the main window closed, 1 when the
// program could not start: among others when it was started for a desktop
// (a display present, or ZANDREL_BACKEND=sdl) that cannot be used, where it
// would run unseen.
int RunEditorProgram(const TMainFormUpHook& OnMainFormUp = nullptr);

}  // namespace editor
