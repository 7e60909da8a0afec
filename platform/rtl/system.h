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
  TObject* (*Factory)(TObject* Arg);

  bool InheritsFrom(const TClassInfo* Ancestor) const;
  // Constructs an instance of exactly this class; raises EAbstractError for a
  // class registered without a constructor.
  TObject* Create(TObject* Arg = nullptr) const;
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
  bool ClassNameIs(const std::string& Name) const;
  bool InheritsFrom(TClass Ancestor) const { return ClassType()->InheritsFrom(Ancestor); }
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
void RegisterClass(TClass Cls);
void UnRegisterClass(TClass Cls);
TClass GetClass(const std::string& Name);   // nullptr when unknown
TClass FindClass(const std::string& Name);  // raises EClassNotFound

// Class-level virtual methods: methods called on a class reference rather
// than an object, which subclasses override. A TClassMethod object is the
// method's slot and holds the implementation of the class that declares it;
// a subclass overrides it with Override(Class, Impl), from the unit that
// defines the subclass when it starts (or when its registries are first
// built). A call through class reference Self runs the implementation of
// the nearest class from Self up through its parents, the declaring class's
// when none overrides it; every implementation receives Self.
using TClassHook = void (*)();
void SetClassHook(TClass Cls, const void* Slot, TClassHook Hook);  // nullptr removes it
TClassHook FindClassHook(TClass Cls, const void* Slot);            // nearest one, or nullptr

template <class Sig>
class TClassMethod;

template <class R, class... A>
class TClassMethod<R(A...)> {
 public:
  using TImpl = R (*)(TClass Self, A... Args);
  explicit constexpr TClassMethod(TImpl Base) : FBase(Base) {}
  TClassMethod(const TClassMethod&) = delete;
  TClassMethod& operator=(const TClassMethod&) = delete;

  void Override(TClass Cls, TImpl Impl) { SetClassHook(Cls, this, reinterpret_cast<TClassHook>(Impl)); }
  void RemoveOverride(TClass Cls) { SetClassHook(Cls, this, nullptr); }
  TImpl Resolve(TClass Self) const {
    TClassHook Hook = FindClassHook(Self, this);
    return Hook != nullptr ? reinterpret_cast<TImpl>(Hook) : FBase;
  }
  R operator()(TClass Self, A... Args) const { return Resolve(Self)(Self, std::forward<A>(Args)...); }

 private:
  TImpl FBase;
};

// Type tests: `Is<T>(obj)` is "obj is T"; `As<T>` raises EInvalidCast.
template <class T>
bool Is(const TObject* Obj) {
  return dynamic_cast<const T*>(Obj) != nullptr;
}
[[noreturn]] void RaiseInvalidCast();
template <class T>
T* As(TObject* Obj) {
  if (Obj == nullptr) return nullptr;
  T* r = dynamic_cast<T*>(Obj);
  if (r == nullptr) RaiseInvalidCast();
  return r;
}
// Interface query: does the object implement interface class I.
template <class I>
I* Supports(TObject* Obj) {
  return dynamic_cast<I*>(Obj);
}

// FreeAndNil: frees and clears the reference; nil is a no-op.
template <class T>
void FreeAndNil(T*& Obj) {
  T* p = Obj;
  Obj = nullptr;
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
  TEvent(F f) : FFn(std::move(f)), FId(NextId()) {}
  template <class T, class C>
  TEvent(T* Obj, R (C::*Method)(A...))
      : FFn([Obj, Method](A... Args) -> R { return (Obj->*Method)(std::forward<A>(Args)...); }),
        FObj(static_cast<const void*>(Obj)) {
    static_assert(sizeof(Method) <= sizeof(FMethod));
    std::memcpy(FMethod, &Method, sizeof(Method));
  }

  explicit operator bool() const { return static_cast<bool>(FFn); }
  R operator()(A... Args) const {
    auto Keep = FFn;
    return Keep(std::forward<A>(Args)...);
  }
  const void* Data() const { return FObj; }

  friend bool operator==(const TEvent& a, const TEvent& b) {
    if (!a.FFn || !b.FFn) return !a.FFn && !b.FFn;
    if (a.FObj != nullptr || b.FObj != nullptr)
      return a.FObj == b.FObj && std::memcmp(a.FMethod, b.FMethod, sizeof(a.FMethod)) == 0;
    return a.FId == b.FId;
  }

 private:
  static unsigned long NextId() {
    static std::atomic<unsigned long> Next{1};
    return Next++;
  }
  std::function<R(A...)> FFn;
  const void* FObj = nullptr;
  unsigned long FId = 0;
  alignas(void*) unsigned char FMethod[2 * sizeof(void*)] = {};
};

template <class Sig>
bool Assigned(const TEvent<Sig>& e) {
  return static_cast<bool>(e);
}
inline bool Assigned(const void* p) { return p != nullptr; }

template <class T, class C, class R, class... A>
TEvent<R(A...)> MakeEvent(T* Obj, R (C::*Method)(A...)) {
  return TEvent<R(A...)>(Obj, Method);
}

using TNotifyEvent = TEvent<void(TObject* Sender)>;

}  // namespace plat
