#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/components.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/exceptions.h"

using namespace plat;

namespace {

// Logs its destruction and the notifications it receives into a shared log,
// and keeps a reference to another component that it clears on removal.
class TLogged : public TComponent {
  PLAT_DECLARE_CLASS(TLogged, TComponent)
  explicit TLogged(TComponent* AOwner, std::string* Log = nullptr)
      : TComponent(AOwner), log_(Log) {}
  ~TLogged() override {
    if (!log_) return;
    *log_ += "~" + GetName() + " ";
    if (Ref) *log_ += "(still " + Ref->GetName() + ") ";
  }
  TComponent* Ref = nullptr;
  // Seen in Notification: the name of the freed component, read while its
  // memory must still be there.
  std::string Seen;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (log_ && Operation == opInsert) *log_ += GetName() + "+" + AComponent->GetName() + " ";
    if (Operation == opRemove && AComponent == Ref) {
      Seen += AComponent->GetName() + " ";
      Ref = nullptr;
    }
  }

 private:
  std::string* log_;
};
PLAT_IMPLEMENT_CLASS(TLogged, TComponent, &NewComponent<TLogged>)

TLogged* Make(TComponent* owner, const std::string& name, std::string* log = nullptr) {
  auto* c = new TLogged(owner, log);
  c->SetName(name);
  return c;
}

}  // namespace

TEST(Components, OwnerFreesItsComponentsLastCreatedFirst) {
  std::string log;
  auto* owner = Make(nullptr, "Form", &log);
  Make(owner, "A", &log);
  auto* b = Make(owner, "B", &log);
  Make(b, "B1", &log);
  Make(b, "B2", &log);
  Make(owner, "C", &log);
  EXPECT_EQ(owner->GetComponentCount(), 3);
  EXPECT_EQ(owner->GetComponent(1), b);
  EXPECT_EQ(b->GetOwner(), owner);
  EXPECT_EQ(b->GetComponentIndex(), 1);
  EXPECT_THROW(owner->GetComponent(3), EListError);
  log.clear();
  delete owner;
  EXPECT_EQ(log, "~Form ~C ~B ~B2 ~B1 ~A ");
}

TEST(Components, FreeNotificationsClearReferencesBothWays) {
  // Two owners, so only free notification links them.
  std::unique_ptr<TLogged> left(Make(nullptr, "Left"));
  std::unique_ptr<TLogged> right(Make(nullptr, "Right"));
  auto* view = Make(left.get(), "View");
  auto* io = Make(right.get(), "IO");
  io->Ref = view;
  view->FreeNotification(io);  // io hears when view goes ...
  view->Ref = io;              // ... and view when io goes
  EXPECT_TRUE(view->GetComponentState().Contains(csFreeNotification));
  EXPECT_TRUE(io->GetComponentState().Contains(csFreeNotification));

  delete view;
  EXPECT_EQ(io->Ref, nullptr);
  EXPECT_EQ(io->Seen, "View ");  // read before the memory went
  // io's list no longer holds view: freeing io touches nothing freed.
  right.reset();

  // After RemoveFreeNotification nothing arrives.
  auto* a = Make(left.get(), "A");
  std::unique_ptr<TLogged> b(Make(nullptr, "B"));
  b->Ref = a;
  a->FreeNotification(b.get());
  a->RemoveFreeNotification(b.get());
  delete a;
  EXPECT_EQ(b->Ref, a);
  EXPECT_EQ(b->Seen, "");
}

TEST(Components, SiblingsHearOfEachOtherThroughTheirOwner) {
  std::string log;
  auto* form = Make(nullptr, "Form", &log);
  auto* first = Make(form, "First", &log);
  auto* second = Make(form, "Second", &log);
  first->Ref = second;
  second->Ref = first;
  // The owner's tree hears of inserted components.
  log.clear();
  Make(form, "Third", &log)->SetName("Third2");
  EXPECT_EQ(log, "Second+ First+ Form+ ");  // the new one has no name yet

  delete second;  // freed on its own
  EXPECT_EQ(first->Ref, nullptr);
  EXPECT_EQ(first->Seen, "Second ");
  // While the owner frees the rest, the later-created goes first and the
  // earlier one is told.
  auto* fourth = Make(form, "Fourth", &log);
  fourth->Ref = first;
  first->Ref = fourth;
  log.clear();
  delete form;
  EXPECT_EQ(log, "~Form ~Fourth (still First) ~Third2 ~First ");
}

TEST(Components, NamesAreValidatedAndUniqueWithinTheOwner) {
  TComponent owner(nullptr);
  auto* button = Make(&owner, "Button1");
  auto* other = Make(&owner, "");
  Make(&owner, "");  // several unnamed ones are fine

  struct Case {
    TComponent* target;
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {other, "Button1", "A component named Button1 already exists"},
      {other, "BUTTON1", "A component named BUTTON1 already exists"},
      {other, "1st", "'1st' is not a valid component name"},
      {other, "has space", "'has space' is not a valid component name"},
      {other, "dotted.name", "'dotted.name' is not a valid component name"},
  };
  for (const Case& c : cases) {
    try {
      c.target->SetName(c.name);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const EComponentError& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
  EXPECT_EQ(other->GetName(), "");
  button->SetName("BUTTON1");  // its own name in another case
  other->SetName("_btn2");
  EXPECT_EQ(owner.FindComponent("button1"), button);
  EXPECT_EQ(owner.FindComponent("_BTN2"), other);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  EXPECT_EQ(owner.FindComponent("missing"), nullptr);

  // A named component cannot join an owner that has the name already.
  std::unique_ptr<TComponent> stray(Make(nullptr, "Button1"));
  EXPECT_THROW(owner.InsertComponent(stray.get()), EComponentError);
  EXPECT_EQ(stray->GetOwner(), nullptr);
  // Moving to another owner leaves the first.
  TComponent second_owner(nullptr);
  second_owner.InsertComponent(button);
  EXPECT_EQ(button->GetOwner(), &second_owner);
  EXPECT_EQ(owner.FindComponent("Button1"), nullptr);
  EXPECT_EQ(owner.GetComponentCount(), 2);
}

TEST(Components, VirtualConstructionWithAnOwner) {
  RegisterClass(TLogged::StaticClass());
  TComponent owner(nullptr);
  TClass cls = FindClass("TLogged");
  TObject* made = cls->Create(&owner);
  ASSERT_TRUE(Is<TLogged>(made));
  EXPECT_EQ(static_cast<TComponent*>(made)->GetOwner(), &owner);
  std::unique_ptr<TObject> unowned(cls->Create(nullptr));
  EXPECT_EQ(static_cast<TComponent*>(unowned.get())->GetOwner(), nullptr);
  TObject not_a_component;
  EXPECT_THROW(cls->Create(&not_a_component), EInvalidCast);
  UnRegisterClass(TLogged::StaticClass());
}

namespace {

// A component whose own destructor frees its components first, so that
// its overridden Notification hears of them.
class TContainer : public TComponent {
 public:
  explicit TContainer(std::vector<std::string>* Heard) : TComponent(nullptr), heard_(Heard) {}
  ~TContainer() override {
    Destroying();
    DestroyComponents();
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) {
      heard_->push_back(AComponent->GetName());
      // The component is still whole here.
      EXPECT_TRUE(AComponent->GetComponentState().Contains(csDestroying));
      EXPECT_TRUE(GetComponentState().Contains(csDestroying));
    }
  }

 private:
  std::vector<std::string>* heard_;
};

}  // namespace

TEST(Components, StateDuringDestructionAndEarlyDestroyComponents) {
  std::vector<std::string> heard;
  auto* container = new TContainer(&heard);
  Make(container, "One");
  Make(container, "Two");
  EXPECT_TRUE(container->GetComponentState().Empty());
  delete container;
  EXPECT_EQ(heard, (std::vector<std::string>{"Two", "One"}));
}

namespace {

// A parent component that streams its children in its own order, and a
// reader that drives the hooks as the form reader does: mark everything
// loading, read each component, then call Loaded on each once.
class TPage : public TComponent {
  PLAT_DECLARE_CLASS(TPage, TComponent)
  using TComponent::TComponent;
  TComponent* Parent = nullptr;
  int PropertiesRead = 0;
  int LoadedCalls = 0;
  bool LoadingSeenInLoaded = false;
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return Parent; }
  void SetParentComponent(TComponent* Value) override { Parent = Value; }
  void Loaded() override {
    LoadingSeenInLoaded = GetComponentState().Contains(csLoading);
    ++LoadedCalls;
    inherited::Loaded();
  }
};
PLAT_IMPLEMENT_CLASS(TPage, TComponent, &NewComponent<TPage>)

class TPageControl : public TComponent {
  PLAT_DECLARE_CLASS(TPageControl, TComponent)
  using TComponent::TComponent;
  std::vector<TComponent*> Pages;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    for (TComponent* p : Pages) Proc(p);
  }
  void SetChildOrder(TComponent* Child, int32_t Order) override {
    std::erase(Pages, Child);
    Pages.insert(Pages.begin() + Order, Child);
  }
};
PLAT_IMPLEMENT_CLASS(TPageControl, TComponent, &NewComponent<TPageControl>)

class TTestReader : public TReader {
 public:
  std::vector<TComponent*> Read;
  void DefineBinaryProperty(const std::string&, const TStreamProc&, const TStreamProc&,
                            bool) override {}
  void Load(TComponent* Root, const std::vector<TComponent*>& All) {
    for (TComponent* c : All) SetComponentState(c, csLoading, true);
    for (TComponent* c : All) {
      SetComponentState(c, csReading, true);
      c->ReadState(this);
      SetComponentState(c, csReading, false);
    }
    for (TComponent* c : All) c->Loaded();
  }
  void ReadData(TComponent* Instance) override {
    Read.push_back(Instance);
    EXPECT_TRUE(Instance->GetComponentState() == (TComponentState{csLoading, csReading}));
    if (auto* page = dynamic_cast<TPage*>(Instance)) ++page->PropertiesRead;
  }
};

}  // namespace

TEST(Components, StreamingHooksRunInOrder) {
  TComponent form(nullptr);
  auto* pages = new TPageControl(&form);
  auto* p1 = new TPage(&form);
  auto* p2 = new TPage(&form);
  for (TPage* p : {p1, p2}) p->SetParentComponent(pages);
  pages->Pages = {p1, p2};
  pages->SetChildOrder(p2, 0);
  std::vector<TComponent*> streamed;
  pages->GetChildren([&](TComponent* c) { streamed.push_back(c); }, &form);
  EXPECT_EQ(streamed, (std::vector<TComponent*>{p2, p1}));
  EXPECT_EQ(p1->GetParentComponent(), pages);
  EXPECT_FALSE(pages->HasParent());

  TTestReader reader;
  reader.Load(&form, {pages, p2, p1});
  EXPECT_EQ(reader.Read, (std::vector<TComponent*>{pages, p2, p1}));
  for (TPage* p : {p1, p2}) {
    EXPECT_EQ(p->PropertiesRead, 1);
    EXPECT_EQ(p->LoadedCalls, 1);
    EXPECT_TRUE(p->LoadingSeenInLoaded);
    EXPECT_TRUE(p->GetComponentState().Empty());
  }
}

TEST(Components, ComponentIndexAndUpdatingState) {
  TComponent owner(nullptr);
  auto* a = Make(&owner, "A");
  auto* b = Make(&owner, "B");
  auto* c = Make(&owner, "C");
  c->SetComponentIndex(0);
  EXPECT_EQ(owner.GetComponent(0), c);
  a->SetComponentIndex(99);  // clamped to the end
  EXPECT_EQ(owner.GetComponent(2), a);
  EXPECT_EQ(b->GetComponentIndex(), 1);
  EXPECT_EQ(owner.GetComponentIndex(), -1);

  b->Updating();
  EXPECT_TRUE(b->GetComponentState() == TComponentState{csUpdating});
  b->Updated();
  EXPECT_TRUE(b->GetComponentState().Empty());
  b->SetTag(202);
  EXPECT_EQ(b->GetTag(), 202);
}
