// TFreeWatch: tells whether a component was freed while other code ran. A
// handler may free its own control, or the form it is on; the code that
// called it asks Freed() before it touches the component again.
//
// Survives: the one way to fire a handler (or anything that may run one)
// and learn whether its sender outlived it. It is [[nodiscard]], so a call
// whose answer is dropped, the code then going on with a freed sender, does
// not compile.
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
