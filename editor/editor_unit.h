// The editor's unit: starts the units of everything the editor's windows
// are made of (the forms and their standard controls, the picture views,
// the widget set, the toolbar framework and the editor's own resources)
// and registers the windows for form streaming. The GIF library's unit is
// started apart (InitializeGIFUnit), as it keeps its own count.
#pragma once

#include "platform/rtl/units.h"

namespace editor {

const plat::TUnitInfo* EditorUnit();

}  // namespace editor
