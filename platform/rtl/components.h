// TComponent: objects with an owner, a name unique within that owner, a tag,
// a state, free notification and the hooks that form streaming drives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rtl/persist.h"
#include "platform/rtl/sets.h"

namespace plat {

enum TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,  // never set at run time
  csAncestor,
  csUpdating,
  csFreeNotification,
};
using TComponentState = TSet<TComponentStateItem>;

enum TOperation { opInsert, opRemove };

class TComponent;
class TReader;
using TGetChildProc = std::function<void(TComponent* Child)>;

// Ownership: an owner frees its components when it goes, the last created
// first. Every component in an owner's tree hears of components inserted
// into or removed from that owner (Notification with opInsert/opRemove);
// FreeNotification extends that to components of other owners, both ways.
// Notifications arrive before the freed component's memory goes. A
// component may instead hear only of what it asked about (see
// HearOnlyFreeNotifications), so that owners of many such components insert
// and free each in time independent of their number.
//
// C++ destroys a class's own part before ~TComponent runs, so during the
// notifications from ~TComponent the freed component is only a TComponent:
// compare its pointer, do not test its class. A class whose owned
// components reach back into it while they go calls Destroying() and
// DestroyComponents() at the start of its own destructor.
class TComponent : public TPersistent {
  PLAT_DECLARE_CLASS(TComponent, TPersistent)
  explicit TComponent(TComponent* AOwner);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override;

  // Ownership.
  TComponent* GetOwner() override { return FOwner; }
  int32_t GetComponentCount() const { return static_cast<int32_t>(FComponents.size()); }
  // Components[Index]; EListError for a bad index.
  TComponent* GetComponent(int32_t Index) const;
  // The position in the owner's Components (-1 without an owner); setting
  // it moves the component, the value clamped to the list.
  int32_t GetComponentIndex() const;
  void SetComponentIndex(int32_t Value);
  // Takes AComponent over (from its previous owner, if any); raises
  // EComponentError when its name is taken here.
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component, the last first.
  void DestroyComponents();
  // The owned component named AName (ignoring case), or nullptr.
  TComponent* FindComponent(const std::string& AName) const;

  const std::string& GetName() const { return FName; }
  // An identifier ("" allowed), unique within the owner ignoring case;
  // otherwise EComponentError.
  virtual void SetName(const std::string& NewName);
  intptr_t GetTag() const { return FTag; }
  void SetTag(intptr_t Value) { FTag = Value; }

  TComponentState GetComponentState() const { return FState; }
  // Marks this component and its owned ones csDestroying.
  void Destroying();
  virtual void Updating() { FState.Include(csUpdating); }
  virtual void Updated() { FState.Exclude(csUpdating); }

  // Asks to be told (Notification with opRemove) when AComponent is freed,
  // and tells AComponent when this one is; marks this one
  // csFreeNotification.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);
  // Whether this component hears of the components inserted into and
  // removed from its owner (true unless HearOnlyFreeNotifications was
  // called).
  bool HearsOwnerNotifications() const { return FHearsOwner; }

  // Streaming hooks. The reader calls Loaded once per component after the
  // whole form description is read; the base clears csLoading.
  virtual void Loaded();
  // The base has Reader read this component's properties and children.
  virtual void ReadState(TReader* Reader);
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* Value) {}
  // Calls Proc for each child to stream, in streaming order.
  virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root) {}
  virtual void SetChildOrder(TComponent* Child, int32_t Order) {}
  // The owner and parent the reader gives the children it reads.
  virtual TComponent* GetChildOwner() { return nullptr; }
  virtual TComponent* GetChildParent() { return this; }

  std::string GetNamePath() override { return FName; }

 protected:
  // The base removes a freed component from the free-notification lists and
  // passes the news on to the owned components.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  virtual void ValidateRename(TComponent* AComponent, const std::string& CurName,
                              const std::string& NewName);
  void ChangeName(const std::string& NewName);
  // For a class whose Notification acts only on components it linked
  // itself to through FreeNotification (either way), called in its
  // constructor before any such link: its owner's news of other components
  // no longer reach it (nor its own components through it), and its links
  // to components of the same owner are kept in the free-notification
  // lists too, so it still hears when those go.
  void HearOnlyFreeNotifications();

 private:
  friend class TFiler;
  void RemoveNotification(TComponent* AComponent);
  // The index of the owned components' names, kept as they come, go and
  // are renamed.
  void IndexName(TComponent* AComponent);
  void UnindexName(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::string FName;
  intptr_t FTag = 0;
  TComponentState FState;
  std::vector<TComponent*> FComponents;
  // The owned components that hear of others coming and going, in the
  // order of FComponents.
  std::vector<TComponent*> FHearing;
  bool FHearsOwner = true;
  // Owned components by folded name, so a look-up takes the same time
  // however many there are; the first of a name when a descendant's
  // ValidateRename lets names repeat (FRepeatedNames counts those).
  std::unordered_map<std::string, TComponent*> FNameIndex;
  int32_t FRepeatedNames = 0;
  std::vector<TComponent*> FFreeNotifies;
};

// The class factory of a component class, for PLAT_IMPLEMENT_CLASS:
// `cls->Create(Owner)` constructs T with that owner (nullptr for none).
template <class T>
TObject* NewComponent(TObject* Owner) {
  TComponent* OwnerComponent = nullptr;
  if (Owner != nullptr) {
    OwnerComponent = dynamic_cast<TComponent*>(Owner);
    if (OwnerComponent == nullptr) RaiseInvalidCast();
  }
  return new T(OwnerComponent);
}

}  // namespace plat
