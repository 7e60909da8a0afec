// TFreeWatch: tells whether a component was freed while other code ran. A
// handler may free its own control, or the form it is on; the code that
// called it asks Freed() before it touches the component again.
//
// Survives: the one way to fire a handler (or anything that may run one)
// and learn whether its sender outlived it. It is [[nodiscard]], so a call
// whose answer is dropped, the code then going on with a freed sender, does
// not compile.
//
// TFreeMarks and TFreeMark: the same for an object that is not a component
// (a collection, or an item of one): it holds a TFreeMarks, which tells
// every mark made on it as the object goes.
#pragma once

#include <utility>

#include "platform/rtl/components.h"

namespace plat {

class TFreeWatch final : public TComponent {
 public:
  explicit TFreeWatch(TComponent* Watched) : TComponent(nullptr), FWatched(Watched) {
    if (FWatched != nullptr) FWatched->FreeNotification(this);
  }
  ~TFreeWatch() override {
    if (FWatched != nullptr) FWatched->RemoveFreeNotification(this);
  }
  TFreeWatch(const TFreeWatch&) = delete;
  TFreeWatch& operator=(const TFreeWatch&) = delete;
  // True once the watched component went (or when there was none).
  bool Freed() const { return FWatched == nullptr; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FWatched) FWatched = nullptr;
  }

 private:
  TComponent* FWatched;
};

class TFreeMark;

class TFreeMarks {
 public:
  TFreeMarks() = default;
  TFreeMarks(const TFreeMarks&) = delete;
  TFreeMarks& operator=(const TFreeMarks&) = delete;
  inline ~TFreeMarks();

 private:
  friend class TFreeMark;
  TFreeMark* FFirst = nullptr;
};

// Made on the TFreeMarks of a live object (nil: none), before code that
// may free it runs.
class TFreeMark {
 public:
  explicit TFreeMark(TFreeMarks* Marks) : FMarks(Marks) {
    if (FMarks == nullptr) return;
    FNext = FMarks->FFirst;
    if (FNext != nullptr) FNext->FPrev = this;
    FMarks->FFirst = this;
  }
  ~TFreeMark() {
    if (FMarks == nullptr) return;
    if (FPrev != nullptr)
      FPrev->FNext = FNext;
    else
      FMarks->FFirst = FNext;
    if (FNext != nullptr) FNext->FPrev = FPrev;
  }
  TFreeMark(const TFreeMark&) = delete;
  TFreeMark& operator=(const TFreeMark&) = delete;
  // True once the object went (or when there was none).
  bool Freed() const { return FMarks == nullptr; }

 private:
  friend class TFreeMarks;
  TFreeMarks* FMarks;
  TFreeMark* FPrev = nullptr;
  TFreeMark* FNext = nullptr;
};

TFreeMarks::~TFreeMarks() {
  for (TFreeMark* m = FFirst; m != nullptr;) {
    TFreeMark* Next = m->FNext;
    m->FMarks = nullptr;
    m->FPrev = m->FNext = nullptr;
    m = Next;
  }
}

// Calls Handler() and answers whether Sender still lives afterwards (false
// for a nil Sender). A handler that freed its sender, or the form that
// owns it, leaves nothing of the sender for the caller to touch: on false
// the caller returns at once.
template <class F>
[[nodiscard]] bool Survives(TComponent* Sender, F&& Handler) {
  const TFreeWatch Watch(Sender);
  std::forward<F>(Handler)();
  return !Watch.Freed();
}

}  // namespace plat
