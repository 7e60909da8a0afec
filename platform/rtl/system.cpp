#include "platform/rtl/system.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

namespace {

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
  static Registry r;
  return r;
}

}  // namespace

TClass TObject::StaticClass() {
  static const TClassInfo info{"TObject", nullptr, &NewObject<TObject>};
  return &info;
}

bool TObject::ClassNameIs(const std::string& name) const {
  return SameAsciiText(ClassType()->Name, name);
}

bool TClassInfo::InheritsFrom(const TClassInfo* ancestor) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->Parent)
    if (c == ancestor) return true;
  return false;
}

TObject* TClassInfo::Create(TObject* arg) const {
  if (Factory == nullptr) throw EAbstractError(std::string(sAbstractClass) + Name);
  return Factory(arg);
}

void RegisterClass(TClass cls) {
  Registry& r = ClassRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  if (std::find(r.classes.begin(), r.classes.end(), cls) == r.classes.end())
    r.classes.push_back(cls);
}

void UnRegisterClass(TClass cls) {
  Registry& r = ClassRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  r.classes.erase(std::remove(r.classes.begin(), r.classes.end(), cls), r.classes.end());
}

TClass GetClass(const std::string& name) {
  Registry& r = ClassRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  for (TClass c : r.classes)
    if (SameAsciiText(c->Name, name)) return c;
  return nullptr;
}

TClass FindClass(const std::string& name) {
  TClass c = GetClass(name);
  if (c == nullptr) throw EClassNotFound("Class " + name + " not found");
  return c;
}

void RaiseInvalidCast() { throw EInvalidCast(sInvalidCast); }

}  // namespace plat
