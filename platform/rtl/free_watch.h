// TFreeWatch: tells whether a component was freed while other code ran. A
// handler may free its own control, or the form it is on; the code that
// called it asks Freed() before it touches the component again.
#pragma once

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

}  // namespace plat
