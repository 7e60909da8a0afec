// The common-control framework classes' unit: ComCtrlsUnit registers the
// list view (list_view.h) and its columns for form streaming.
#pragma once

#include "platform/rtl/units.h"

namespace plat {

// Starts the controls unit first.
const TUnitInfo* ComCtrlsUnit();

}  // namespace plat
