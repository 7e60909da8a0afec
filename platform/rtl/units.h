// Unit start-up and shutdown in an explicit order. A unit names the units
// it uses; starting it starts them first, and stopping it stops them after
// it, so dependencies are honoured without relying on the order of C++
// static initialisation.
//
// A unit publishes itself through a function, so that its record is built
// on first use:
//
//   const TUnitInfo* GIFImageUnit() {
//     static const TUnitInfo unit{"GIFImage", {GraphicsUnit()}, &Start, &Stop};
//     return &unit;
//   }
//
// The program starts its top units before its main window exists and stops
// them at the end.
#pragma once

#include <vector>

namespace plat {

struct TUnitInfo {
  const char* Name;
  std::vector<const TUnitInfo*> Uses;
  void (*Initialization)();  // may be nil
  void (*Finalization)();    // may be nil
};

// Counts a start of Unit. The first start starts the units it uses (in the
// order listed), then runs its start-up code; later starts only count.
// When the start-up code raises, the units started for it are stopped again
// and the exception passes on. A unit that uses itself, directly or not,
// raises Exception.
void InitializeUnit(const TUnitInfo* Unit);
// Counts a stop of Unit. The stop matching its first start runs its
// shutdown code, then stops the units it uses in reverse order. Stopping a
// unit that is not started does nothing.
void FinalizeUnit(const TUnitInfo* Unit);
bool UnitInitialized(const TUnitInfo* Unit);

}  // namespace plat
