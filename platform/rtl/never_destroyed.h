// TNeverDestroyed<T>: an object with static storage whose destructor never
// runs, for what other threads may still use while the process exits
// (locks, condition variables, system libraries, registries and what a
// static lock guards). Every such static is held in it; scripts/check-boundaries
// finds those that are not.
#pragma once

#include <initializer_list>
#include <type_traits>
#include <utility>

namespace plat {

// Holds a T made from the constructor's arguments and leaves it alive when
// static destructors run: a thread that still locks, waits on or reads it
// after exit() began finds it as it was. Declared static (a function's
// local is made at its first use), it is a constant for the rest of the
// program; a T with a constant constructor (a mutex) is made before any
// code runs. Use it through *, -> or Get(); it also converts to T&, so it
// goes where a reference to the T is taken.
template <class T>
class TNeverDestroyed {
 public:
  template <class... TArgs>
  constexpr explicit TNeverDestroyed(TArgs&&... Args) : FValue(std::forward<TArgs>(Args)...) {}
  // A table given as a list of its entries.
  template <class U = T>
  constexpr TNeverDestroyed(std::initializer_list<typename U::value_type> Entries)
      : FValue(Entries) {}
  TNeverDestroyed(const TNeverDestroyed&) = delete;
  TNeverDestroyed& operator=(const TNeverDestroyed&) = delete;
  // Leaves FValue alone: the union does not destroy its member.
  ~TNeverDestroyed() {}

  constexpr T& Get() noexcept { return FValue; }
  constexpr const T& Get() const noexcept { return FValue; }
  constexpr T& operator*() noexcept { return FValue; }
  constexpr const T& operator*() const noexcept { return FValue; }
  constexpr T* operator->() noexcept { return &FValue; }
  constexpr const T* operator->() const noexcept { return &FValue; }
  constexpr operator T&() noexcept { return FValue; }
  constexpr operator const T&() const noexcept { return FValue; }

 private:
  union {
    T FValue;
  };
};

}  // namespace plat
