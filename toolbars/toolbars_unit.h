// The toolbar framework's unit: it starts the forms unit and its resources;
// its start-up makes the program-wide structures (the registries, the list
// of live managers, the checkered brush, the drag cursors) and registers
// the item and streamed classes, and its shutdown frees them, managers and
// temporary items still alive included.
//
// Implemented in toolbars_unit.cpp.
#pragma once

#include "platform/rtl/units.h"

namespace toolbars {

const plat::TUnitInfo* ToolbarsUnit();

}  // namespace toolbars
