// Internal to platform/forms: what the mouse tracking tells the dragging
// when a control goes away.
#pragma once

#include "platform/forms/forms_fwd.h"

namespace plat::forms_internal {

void DragControlDestroyed(TControl* Control);

}  // namespace plat::forms_internal
