// The widget set's start-up services and its unit: COM (nothing to do on
// this platform), the common-controls file version the list view's header
// and the theme services read, and the unit that makes the visual-styles
// lock at start-up and frees the theme services and the library at
// shutdown.
#pragma once

#include <cstdint>

#include "platform/rtl/units.h"

namespace widgets {

using namespace plat;

// The common-controls file version read at start-up: the most significant
// dword (major shl 16 + minor) in the high 32 bits, the least significant
// (build shl 16 + revision) in the low ones; 0 when unreadable.
extern uint64_t ComCtlFileVersion;

// How the version is read: by default the platform's file-version query
// on "comctl32.dll" (6.0). Tests replace it; the previous query is
// returned. The theme services read the version through it too.
using TComCtlVersionQuery = uint64_t (*)();
uint64_t ReadComCtlFileVersion();
TComCtlVersionQuery SetComCtlVersionQuery(TComCtlVersionQuery Query);
uint64_t QueryComCtlVersion();

// Uses the forms unit.
const TUnitInfo* WidgetsUnit();

}  // namespace widgets
