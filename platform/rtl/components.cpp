#include "platform/rtl/components.h"

#include <algorithm>
#include <iterator>

#include "platform/rtl/utf8.h"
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
    const bool Letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!Letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// From the end: components mostly go in the reverse order they came.
void Erase(std::vector<TComponent*>& List, TComponent* Item) {
  const auto It = std::find(List.rbegin(), List.rend(), Item);
  if (It != List.rend()) List.erase(std::next(It).base());
}

}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  while (!FFreeNotifies.empty()) {
    TComponent* Other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    Other->RemoveNotification(this);
    Other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

TComponent* TComponent::GetComponent(int32_t Index) const {
  if (Index < 0 || Index >= GetComponentCount())
    ListIndexError(Index);
  return FComponents[Index];
}

int32_t TComponent::GetComponentIndex() const {
  if (FOwner == nullptr) return -1;
  const auto& List = FOwner->FComponents;
  return static_cast<int32_t>(std::find(List.begin(), List.end(), this) - List.begin());
}

void TComponent::SetComponentIndex(int32_t Value) {
  if (FOwner == nullptr) return;
  auto& List = FOwner->FComponents;
  const int32_t Current = GetComponentIndex();
  Value = std::clamp<int32_t>(Value, 0, static_cast<int32_t>(List.size()) - 1);
  if (Value == Current) return;
  List.erase(List.begin() + Current);
  List.insert(List.begin() + Value, this);
  if (!FHearsOwner) return;
  auto& Hearing = FOwner->FHearing;
  Hearing.clear();
  for (TComponent* c : List)
    if (c->FHearsOwner) Hearing.push_back(c);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->FOwner == this) return;
  ValidateRename(AComponent, std::string(), AComponent->FName);
  // One owner at a time: two owners would free it twice.
  if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  if (AComponent->FHearsOwner) FHearing.push_back(AComponent);
  AComponent->FOwner = this;
  IndexName(AComponent);
  SetFieldReference(this, AComponent, true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->FOwner != this) return;
  ValidateRename(AComponent, AComponent->FName, std::string());
  SetFieldReference(this, AComponent, false);
  Notification(AComponent, opRemove);
  UnindexName(AComponent);
  Erase(FComponents, AComponent);
  if (AComponent->FHearsOwner) Erase(FHearing, AComponent);
  AComponent->FOwner = nullptr;
}

void TComponent::IndexName(TComponent* AComponent) {
  if (AComponent->FName.empty()) return;
  if (!FNameIndex.emplace(FoldedText(AComponent->FName), AComponent).second)
    ++FRepeatedNames;
}

void TComponent::UnindexName(TComponent* AComponent) {
  if (AComponent->FName.empty()) return;
  const std::string Key = FoldedText(AComponent->FName);
  const auto It = FNameIndex.find(Key);
  if (It == FNameIndex.end()) return;
  if (It->second != AComponent) {
    --FRepeatedNames;
    return;
  }
  FNameIndex.erase(It);
  if (FRepeatedNames == 0) return;
  // The next of the same name, in the owner's order, takes its place.
  for (TComponent* c : FComponents) {
    if (c != AComponent && !c->FName.empty() && FoldedText(c->FName) == Key) {
      FNameIndex.emplace(Key, c);
      --FRepeatedNames;
      return;
    }
  }
}

void TComponent::ChangeName(const std::string& NewName) {
  if (FOwner != nullptr) FOwner->UnindexName(this);
  FName = NewName;
  if (FOwner != nullptr) FOwner->IndexName(this);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* Instance = FComponents.back();
    // Every component hears of each one going, so no reference between
    // siblings outlives its target while the rest are freed.
    RemoveComponent(Instance);
    delete Instance;
  }
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  const auto It = FNameIndex.find(FoldedText(AName));
  return It == FNameIndex.end() ? nullptr : It->second;
}

void TComponent::SetName(const std::string& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (FOwner != nullptr)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  // The owner's field of the old name lets go, the one of the new name
  // takes the component.
  SetFieldReference(FOwner, this, false);
  ChangeName(NewName);
  SetFieldReference(FOwner, this, true);
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName) {
  if (AComponent == nullptr || NewName.empty() || SameTextFolded(CurName, NewName)) return;
  const TComponent* Existing = FindComponent(NewName);
  if (Existing != nullptr && Existing != AComponent)
    throw EComponentError("A component named " + NewName + " already exists");
}

void TComponent::Destroying() {
  if (FState.Contains(csDestroying)) return;
  FState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent) {
  // Components of one owner hear of each other through it, unless one of
  // them hears only its free notifications.
  if (AComponent != nullptr && AComponent != this &&
      (FOwner == nullptr || AComponent->FOwner != FOwner || !FHearsOwner ||
       !AComponent->FHearsOwner)) {
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
      FFreeNotifies.push_back(AComponent);
      AComponent->FreeNotification(this);
    }
  }
  FState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) { Erase(FFreeNotifies, AComponent); }

void TComponent::HearOnlyFreeNotifications() {
  if (!FHearsOwner) return;
  FHearsOwner = false;
  if (FOwner != nullptr) Erase(FOwner->FHearing, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // The free-notification lists hold each pair both ways, so with an empty
  // list there is nothing to take out (the common case, cheap for owners
  // of many components).
  if (Operation == opRemove && AComponent != nullptr && !FFreeNotifies.empty())
    RemoveFreeNotification(AComponent);
  // A handler may free components; walk by index and re-check the bound.
  for (size_t i = FHearing.size(); i-- > 0;)
    if (i < FHearing.size()) FHearing[i]->Notification(AComponent, Operation);
}

void TComponent::Loaded() { FState.Exclude(csLoading); }

void TComponent::ReadState(TReader* Reader) { Reader->ReadData(this); }

}  // namespace plat
