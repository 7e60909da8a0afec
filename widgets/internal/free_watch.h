// Internal to the widget set: tells whether a component was freed while
// application code ran (a handler may free its own control, or the form it
// is on), so that the widget touches nothing of itself afterwards.
#pragma once

#include "platform/rtl/components.h"

namespace widgets::internal {

class TFreeWatch final : public plat::TComponent {
 public:
  explicit TFreeWatch(plat::TComponent* Watched) : plat::TComponent(nullptr), FWatched(Watched) {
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
  void Notification(plat::TComponent* AComponent, plat::TOperation Operation) override {
    plat::TComponent::Notification(AComponent, Operation);
    if (Operation == plat::opRemove && AComponent == FWatched) FWatched = nullptr;
  }

 private:
  plat::TComponent* FWatched;
};

}  // namespace widgets::internal
