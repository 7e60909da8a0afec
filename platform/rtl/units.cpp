/*
 * Keeps one start count per unit record in a process-wide registry and walks each record's Uses
 * list recursively. InitializeUnit starts a unit's dependencies before its own start-up, and
 * FinalizeUnit stops them after its shutdown, in reverse order. A Starting flag marks the units
 * still on the start path, which is how a cycle is caught. A single recursive mutex covers the
 * whole walk, so start-up and shutdown code may call back in.
 */
#include "platform/rtl/units.h"
#include "platform/rtl/never_destroyed.h"

#include <exception>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

namespace {

struct UnitState {
  int Count = 0;
  bool Starting = false;
};

// Start-up code may start other units, so the lock is re-entrant. Map
// elements keep their address as the map grows.
struct UnitRegistry {
  std::recursive_mutex lock;
  std::unordered_map<const TUnitInfo*, UnitState> states;
};

UnitRegistry& Units() {
  static TNeverDestroyed<UnitRegistry> r;
  return *r;
}

}  // namespace

void InitializeUnit(const TUnitInfo* Unit) {
  UnitRegistry& r = Units();
  std::lock_guard<std::recursive_mutex> g(r.lock);
  // The first time a unit is seen it gets a zero state here; FinalizeUnit and UnitInitialized use
  // find, so they add nothing.
  UnitState& State = r.states[Unit];
  if (State.Starting) throw Exception(std::string(sCircularUnit) + Unit->Name);
  if (State.Count > 0) {
    ++State.Count;
    return;
  }
  State.Starting = true;
  size_t Started = 0;
  try {
    for (; Started < Unit->Uses.size(); ++Started) InitializeUnit(Unit->Uses[Started]);
    if (Unit->Initialization != nullptr) Unit->Initialization();
  } catch (...) {
    // Started counts only the dependencies that finished starting, so if the second of two fails,
    // only the first is stopped.
    State.Starting = false;
    while (Started > 0) FinalizeUnit(Unit->Uses[--Started]);
    throw;
  }
  State.Starting = false;
  State.Count = 1;
}

void FinalizeUnit(const TUnitInfo* Unit) {
  UnitRegistry& r = Units();
  std::lock_guard<std::recursive_mutex> g(r.lock);
  auto It = r.states.find(Unit);
  if (It == r.states.end() || It->second.Count == 0) return;
  if (--It->second.Count > 0) return;
  // The units used are stopped even when this unit's shutdown raises.
  std::exception_ptr Error;
  try {
    if (Unit->Finalization != nullptr) Unit->Finalization();
  } catch (...) {
    Error = std::current_exception();
  }
  for (size_t i = Unit->Uses.size(); i > 0; --i) FinalizeUnit(Unit->Uses[i - 1]);
  if (Error) std::rethrow_exception(Error);
}

bool UnitInitialized(const TUnitInfo* Unit) {
  UnitRegistry& r = Units();
  std::lock_guard<std::recursive_mutex> g(r.lock);
  auto It = r.states.find(Unit);
  return It != r.states.end() && It->second.Count > 0;
}

}  // namespace plat
