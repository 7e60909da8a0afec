#include "platform/rtl/components.h"

#include <algorithm>

#include "platform/rtl/casefold.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/published.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TComponent, TPersistent, &NewComponent<TComponent>)

namespace {

bool IsValidIdent(const std::string& S) {
  if (S.empty()) return false;
  for (size_t i = 0; i < S.size(); ++i) {
    const char c = S[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

void Erase(std::vector<TComponent*>& List, TComponent* Item) {
  const auto it = std::find(List.begin(), List.end(), Item);
  if (it != List.end()) List.erase(it);
}

}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  while (!free_notifies_.empty()) {
    TComponent* other = free_notifies_.back();
    free_notifies_.pop_back();
    other->RemoveNotification(this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

TComponent* TComponent::GetComponent(int32_t Index) const {
  if (Index < 0 || Index >= GetComponentCount())
    throw EListError(sListIndexPrefix + std::to_string(Index) + ")");
  return components_[Index];
}

int32_t TComponent::GetComponentIndex() const {
  if (owner_ == nullptr) return -1;
  const auto& list = owner_->components_;
  return static_cast<int32_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TComponent::SetComponentIndex(int32_t Value) {
  if (owner_ == nullptr) return;
  auto& list = owner_->components_;
  const int32_t current = GetComponentIndex();
  Value = std::clamp<int32_t>(Value, 0, static_cast<int32_t>(list.size()) - 1);
  if (Value == current) return;
  list.erase(list.begin() + current);
  list.insert(list.begin() + Value, this);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->owner_ == this) return;
  ValidateRename(AComponent, std::string(), AComponent->name_);
  // One owner at a time: two owners would free it twice.
  if (AComponent->owner_ != nullptr) AComponent->owner_->RemoveComponent(AComponent);
  components_.push_back(AComponent);
  AComponent->owner_ = this;
  SetFieldReference(this, AComponent, true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->owner_ != this) return;
  ValidateRename(AComponent, AComponent->name_, std::string());
  SetFieldReference(this, AComponent, false);
  Notification(AComponent, opRemove);
  Erase(components_, AComponent);
  AComponent->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* instance = components_.back();
    // Every component hears of each one going, so no reference between
    // siblings outlives its target while the rest are freed.
    RemoveComponent(instance);
    delete instance;
  }
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : components_)
    if (detail::SameTextFolded(c->name_, AName)) return c;
  return nullptr;
}

void TComponent::SetName(const std::string& NewName) {
  if (name_ == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (owner_ != nullptr)
    owner_->ValidateRename(this, name_, NewName);
  else
    ValidateRename(nullptr, name_, NewName);
  // The owner's field of the old name lets go, the one of the new name
  // takes the component.
  SetFieldReference(owner_, this, false);
  ChangeName(NewName);
  SetFieldReference(owner_, this, true);
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName) {
  if (AComponent == nullptr || NewName.empty() || detail::SameTextFolded(CurName, NewName)) return;
  const TComponent* existing = FindComponent(NewName);
  if (existing != nullptr && existing != AComponent)
    throw EComponentError("A component named " + NewName + " already exists");
}

void TComponent::Destroying() {
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent != nullptr && AComponent != this &&
      (owner_ == nullptr || AComponent->owner_ != owner_)) {
    if (std::find(free_notifies_.begin(), free_notifies_.end(), AComponent) ==
        free_notifies_.end()) {
      free_notifies_.push_back(AComponent);
      AComponent->FreeNotification(this);
    }
  }
  state_.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) { Erase(free_notifies_, AComponent); }

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
  // A handler may free components; walk by index and re-check the bound.
  for (size_t i = components_.size(); i-- > 0;)
    if (i < components_.size()) components_[i]->Notification(AComponent, Operation);
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

void TComponent::ReadState(TReader* Reader) { Reader->ReadData(this); }

}  // namespace plat
