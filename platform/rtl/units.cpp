#include "platform/rtl/units.h"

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
  static UnitRegistry r;
  return r;
}

}  // namespace

void InitializeUnit(const TUnitInfo* Unit) {
  UnitRegistry& r = Units();
  std::lock_guard<std::recursive_mutex> g(r.lock);
  UnitState& state = r.states[Unit];
  if (state.Starting) throw Exception(std::string(sCircularUnit) + Unit->Name);
  if (state.Count > 0) {
    ++state.Count;
    return;
  }
  state.Starting = true;
  size_t started = 0;
  try {
    for (; started < Unit->Uses.size(); ++started) InitializeUnit(Unit->Uses[started]);
    if (Unit->Initialization != nullptr) Unit->Initialization();
  } catch (...) {
    state.Starting = false;
    while (started > 0) FinalizeUnit(Unit->Uses[--started]);
    throw;
  }
  state.Starting = false;
  state.Count = 1;
}

void FinalizeUnit(const TUnitInfo* Unit) {
  UnitRegistry& r = Units();
  std::lock_guard<std::recursive_mutex> g(r.lock);
  auto it = r.states.find(Unit);
  if (it == r.states.end() || it->second.Count == 0) return;
  if (--it->second.Count > 0) return;
  // The units used are stopped even when this unit's shutdown raises.
  std::exception_ptr error;
  try {
    if (Unit->Finalization != nullptr) Unit->Finalization();
  } catch (...) {
    error = std::current_exception();
  }
  for (size_t i = Unit->Uses.size(); i > 0; --i) FinalizeUnit(Unit->Uses[i - 1]);
  if (error) std::rethrow_exception(error);
}

bool UnitInitialized(const TUnitInfo* Unit) {
  UnitRegistry& r = Units();
  std::lock_guard<std::recursive_mutex> g(r.lock);
  auto it = r.states.find(Unit);
  return it != r.states.end() && it->second.Count > 0;
}

}  // namespace plat
