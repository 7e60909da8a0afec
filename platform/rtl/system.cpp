/*
 * Holds the class registry and the class-hook table behind TObject's run-time class information.
 * Classes are TClassInfo records chained through Parent, and their names match without regard to
 * ASCII case. The registry is a mutex-guarded vector searched from the front. Hooks are a map from
 * class and slot to a function, read under a shared lock and searched from a class up through its
 * ancestors. Both tables are never destroyed.
 */
#include "platform/rtl/system.h"
#include "platform/rtl/never_destroyed.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

namespace {

// Only A-Z fold to lower case, so "TMemoryStream" equals "tmemorystream", while bytes of 128 and
// above must match exactly. Different lengths return false before any byte is compared.
bool SameAsciiText(const char* a, const std::string& b) {
  size_t n = std::strlen(a);
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

struct Registry {
  std::mutex lock;
  std::vector<TClass> classes;
};

Registry& ClassRegistry() {
  static TNeverDestroyed<Registry> r;
  return *r;
}

}  // namespace

TClass TObject::StaticClass() {
  // TObject's record has no parent, so every InheritsFrom and hook walk ends here.
  static const TClassInfo Info{"TObject", nullptr, &NewObject<TObject>};
  return &Info;
}

bool TObject::ClassNameIs(const std::string& Name) const {
  return SameAsciiText(ClassType()->Name, Name);
}

bool TClassInfo::InheritsFrom(const TClassInfo* Ancestor) const {
  // The walk starts with this class, so a class inherits from itself.
  for (const TClassInfo* c = this; c != nullptr; c = c->Parent)
    if (c == Ancestor) return true;
  return false;
}

TObject* TClassInfo::Create(TObject* Arg) const {
  // A class with a null factory is abstract: creating it raises an error that names the class.
  if (Factory == nullptr) throw EAbstractError(std::string(sAbstractClass) + Name);
  return Factory(Arg);
}

void RegisterClass(TClass Cls) {
  Registry& r = ClassRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  // Registering the same class again keeps a single entry.
  if (std::find(r.classes.begin(), r.classes.end(), Cls) == r.classes.end())
    r.classes.push_back(Cls);
}

void UnRegisterClass(TClass Cls) {
  Registry& r = ClassRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  r.classes.erase(std::remove(r.classes.begin(), r.classes.end(), Cls), r.classes.end());
}

TClass GetClass(const std::string& Name) {
  Registry& r = ClassRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  // When two registered names differ only in case, the one registered first wins.
  for (TClass c : r.classes)
    if (SameAsciiText(c->Name, Name)) return c;
  return nullptr;
}

TClass FindClass(const std::string& Name) {
  TClass c = GetClass(Name);
  if (c == nullptr) throw EClassNotFound("Class " + Name + " not found");
  return c;
}

namespace {

// The overrides of class-level methods, by class and slot. Written at unit
// start-up, read on every call, so readers share the lock.
struct THookTable {
  std::shared_mutex FLock;
  std::map<std::pair<TClass, const void*>, TClassHook> FHooks;
};

THookTable& Hooks() {
  static TNeverDestroyed<THookTable> Table;  // outlives every unit's shutdown
  return *Table;
}

}  // namespace

void SetClassHook(TClass Cls, const void* Slot, TClassHook Hook) {
  THookTable& t = Hooks();
  std::unique_lock<std::shared_mutex> g(t.FLock);
  // A null hook removes the override, so lookups fall back to the ancestors' hooks.
  if (Hook != nullptr)
    t.FHooks[{Cls, Slot}] = Hook;
  else
    t.FHooks.erase({Cls, Slot});
}

TClassHook FindClassHook(TClass Cls, const void* Slot) {
  THookTable& t = Hooks();
  std::shared_lock<std::shared_mutex> g(t.FLock);
  // Returns at once when no hook was ever set, which is the common case on every call.
  if (t.FHooks.empty()) return nullptr;
  // The nearest class with a hook for Slot wins. For example, a hook set on TStream applies to
  // TMemoryStream unless TMemoryStream has its own.
  for (TClass c = Cls; c != nullptr; c = c->Parent) {
    auto It = t.FHooks.find({c, Slot});
    if (It != t.FHooks.end()) return It->second;
  }
  return nullptr;
}

void RaiseInvalidCast() { throw EInvalidCast(sInvalidCast); }

}  // namespace plat
