// The unit of the editor's dialogs: the list box, the wizards, the settings
// and snippet dialogs, the about box and the progress window registered for
// form streaming, with the platform's and the widget set's units their
// descriptions need. The editor's unit starts it.
#pragma once

#include "platform/rtl/units.h"

namespace editor {

using namespace plat;

const TUnitInfo* EditorDialogsUnit();

}  // namespace editor
