// The object model: TObject with class references, a class registry for
// construction by class and by name, run-time type tests, and events as
// method pointers.
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/rtl/wintypes.h"

namespace plat {

class TObject;

// A class reference: a class's identity, name, parent and virtual
// constructor. `arg` is what the hierarchy's constructor takes (the owner of
// a component, the collection of a collection item); plain classes ignore it.
struct TClassInfo {
  const char* Name;
  const TClassInfo* Parent;
  TObject* (*Factory)(TObject* arg);

  bool InheritsFrom(const TClassInfo* ancestor) const;
  // Constructs an instance of exactly this class; raises EAbstractError for a
  // class registered without a constructor.
  TObject* Create(TObject* arg = nullptr) const;
};
using TClass = const TClassInfo*;

class TObject {
 public:
  using inherited = void;
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;

  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  std::string ClassName() const { return ClassType()->Name; }
  bool ClassNameIs(const std::string& name) const;
  bool InheritsFrom(TClass ancestor) const { return ClassType()->InheritsFrom(ancestor); }
  TClass ClassParent() const { return ClassType()->Parent; }
};

// Construction helpers for the class macros.
template <class T>
TObject* NewObject(TObject*) {
  return new T();
}

}  // namespace plat

// Inside a class body: declares the class reference and `inherited`.
// Leaves the access at public.
#define PLAT_DECLARE_CLASS(Self, Parent)                                  \
 public:                                                                  \
  using inherited = Parent;                                               \
  static ::plat::TClass StaticClass();                                    \
  ::plat::TClass ClassType() const override { return Self::StaticClass(); }

// In one source file: defines the class reference. `Factory` is a function
// TObject*(TObject*) or nullptr for an abstract class.
#define PLAT_IMPLEMENT_CLASS(Self, Parent, Factory)                                     \
  ::plat::TClass Self::StaticClass() {                                                  \
    static const ::plat::TClassInfo info{#Self, Parent::StaticClass(), Factory};        \
    return &info;                                                                       \
  }

namespace plat {

// Class registry for lookups by name (names compare case-insensitively).
// Registration is explicit, from unit start-up, never from static
// initialisers.
void RegisterClass(TClass cls);
void UnRegisterClass(TClass cls);
TClass GetClass(const std::string& name);   // nullptr when unknown
TClass FindClass(const std::string& name);  // raises EClassNotFound

// Type tests: `Is<T>(obj)` is "obj is T"; `As<T>` raises EInvalidCast.
template <class T>
bool Is(const TObject* obj) {
  return dynamic_cast<const T*>(obj) != nullptr;
}
[[noreturn]] void RaiseInvalidCast();
template <class T>
T* As(TObject* obj) {
  if (obj == nullptr) return nullptr;
  T* r = dynamic_cast<T*>(obj);
  if (r == nullptr) RaiseInvalidCast();
  return r;
}
// Interface query: does the object implement interface class I.
template <class I>
I* Supports(TObject* obj) {
  return dynamic_cast<I*>(obj);
}

// FreeAndNil: frees and clears the reference; nil is a no-op.
template <class T>
void FreeAndNil(T*& obj) {
  T* p = obj;
  obj = nullptr;
  delete p;
}

// An event: a method pointer (object + method) or any callable. Events built
// from an object and a member function compare equal when both match; other
// callables compare equal only to copies of themselves. Calls go through a
// copy, so a handler may free the object that holds the event.
template <class Sig>
class TEvent;

template <class R, class... A>
class TEvent<R(A...)> {
 public:
  TEvent() = default;
  TEvent(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, A...> &&
                                              !std::is_same_v<std::decay_t<F>, TEvent>>>
  TEvent(F f) : fn_(std::move(f)), id_(NextId()) {}
  template <class T, class C>
  TEvent(T* obj, R (C::*method)(A...))
      : fn_([obj, method](A... args) -> R { return (obj->*method)(std::forward<A>(args)...); }),
        obj_(static_cast<const void*>(obj)) {
    static_assert(sizeof(method) <= sizeof(method_));
    std::memcpy(method_, &method, sizeof(method));
  }

  explicit operator bool() const { return static_cast<bool>(fn_); }
  R operator()(A... args) const {
    auto keep = fn_;
    return keep(std::forward<A>(args)...);
  }
  const void* Data() const { return obj_; }

  friend bool operator==(const TEvent& a, const TEvent& b) {
    if (!a.fn_ || !b.fn_) return !a.fn_ && !b.fn_;
    if (a.obj_ != nullptr || b.obj_ != nullptr)
      return a.obj_ == b.obj_ && std::memcmp(a.method_, b.method_, sizeof(a.method_)) == 0;
    return a.id_ == b.id_;
  }

 private:
  static unsigned long NextId() {
    static std::atomic<unsigned long> next{1};
    return next++;
  }
  std::function<R(A...)> fn_;
  const void* obj_ = nullptr;
  unsigned long id_ = 0;
  alignas(void*) unsigned char method_[2 * sizeof(void*)] = {};
};

template <class Sig>
bool Assigned(const TEvent<Sig>& e) {
  return static_cast<bool>(e);
}
inline bool Assigned(const void* p) { return p != nullptr; }

template <class T, class C, class R, class... A>
TEvent<R(A...)> MakeEvent(T* obj, R (C::*method)(A...)) {
  return TEvent<R(A...)>(obj, method);
}

using TNotifyEvent = TEvent<void(TObject* Sender)>;

}  // namespace plat
