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
      : TComponent(AOwner), FLog(Log) {}
  ~TLogged() override {
    if (!FLog) return;
    *FLog += "~" + GetName() + " ";
    if (Ref) *FLog += "(still " + Ref->GetName() + ") ";
  }
  TComponent* Ref = nullptr;
  // Seen in Notification: the name of the freed component, read while its
  // memory must still be there.
  std::string Seen;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (FLog && Operation == opInsert) *FLog += GetName() + "+" + AComponent->GetName() + " ";
    if (Operation == opRemove && AComponent == Ref) {
      Seen += AComponent->GetName() + " ";
      Ref = nullptr;
    }
  }

 private:
  std::string* FLog;
};
PLAT_IMPLEMENT_CLASS(TLogged, TComponent, &NewComponent<TLogged>)

TLogged* Make(TComponent* Owner, const std::string& Name, std::string* Log = nullptr) {
  auto* c = new TLogged(Owner, Log);
  c->SetName(Name);
  return c;
}

}  // namespace

TEST(Components, OwnerFreesItsComponentsLastCreatedFirst) {
  std::string Log;
  auto* Owner = Make(nullptr, "Form", &Log);
  Make(Owner, "A", &Log);
  auto* b = Make(Owner, "B", &Log);
  Make(b, "B1", &Log);
  Make(b, "B2", &Log);
  Make(Owner, "C", &Log);
  EXPECT_EQ(Owner->GetComponentCount(), 3);
  EXPECT_EQ(Owner->GetComponent(1), b);
  EXPECT_EQ(b->GetOwner(), Owner);
  EXPECT_EQ(b->GetComponentIndex(), 1);
  EXPECT_THROW(Owner->GetComponent(3), EListError);
  Log.clear();
  delete Owner;
  EXPECT_EQ(Log, "~Form ~C ~B ~B2 ~B1 ~A ");
}

TEST(Components, FreeNotificationsClearReferencesBothWays) {
  // Two owners, so only free notification links them.
  std::unique_ptr<TLogged> Left(Make(nullptr, "Left"));
  std::unique_ptr<TLogged> Right(Make(nullptr, "Right"));
  auto* View = Make(Left.get(), "View");
  auto* Io = Make(Right.get(), "IO");
  Io->Ref = View;
  View->FreeNotification(Io);  // io hears when view goes ...
  View->Ref = Io;              // ... and view when io goes
  EXPECT_TRUE(View->GetComponentState().Contains(csFreeNotification));
  EXPECT_TRUE(Io->GetComponentState().Contains(csFreeNotification));

  delete View;
  EXPECT_EQ(Io->Ref, nullptr);
  EXPECT_EQ(Io->Seen, "View ");  // read before the memory went
  // io's list no longer holds view: freeing io touches nothing freed.
  Right.reset();

  // After RemoveFreeNotification nothing arrives.
  auto* a = Make(Left.get(), "A");
  std::unique_ptr<TLogged> b(Make(nullptr, "B"));
  b->Ref = a;
  a->FreeNotification(b.get());
  a->RemoveFreeNotification(b.get());
  delete a;
  EXPECT_EQ(b->Ref, a);
  EXPECT_EQ(b->Seen, "");
}

TEST(Components, SiblingsHearOfEachOtherThroughTheirOwner) {
  std::string Log;
  auto* Form = Make(nullptr, "Form", &Log);
  auto* First = Make(Form, "First", &Log);
  auto* Second = Make(Form, "Second", &Log);
  First->Ref = Second;
  Second->Ref = First;
  // The owner's tree hears of inserted components.
  Log.clear();
  Make(Form, "Third", &Log)->SetName("Third2");
  EXPECT_EQ(Log, "Second+ First+ Form+ ");  // the new one has no name yet

  delete Second;  // freed on its own
  EXPECT_EQ(First->Ref, nullptr);
  EXPECT_EQ(First->Seen, "Second ");
  // While the owner frees the rest, the later-created goes first and the
  // earlier one is told.
  auto* Fourth = Make(Form, "Fourth", &Log);
  Fourth->Ref = First;
  First->Ref = Fourth;
  Log.clear();
  delete Form;
  EXPECT_EQ(Log, "~Form ~Fourth (still First) ~Third2 ~First ");
}

namespace {

// A TLogged that hears only of the components it linked itself to.
class TQuiet : public TLogged {
 public:
  explicit TQuiet(TComponent* AOwner, std::string* Log = nullptr) : TLogged(AOwner, Log) {
    HearOnlyFreeNotifications();
  }
};

TQuiet* MakeQuiet(TComponent* Owner, const std::string& Name, std::string* Log = nullptr) {
  auto* c = new TQuiet(Owner, Log);
  c->SetName(Name);
  return c;
}

}  // namespace

TEST(Components, QuietComponentsHearOnlyWhatTheyLinkedTo) {
  std::string Log;
  auto* Form = Make(nullptr, "Form", &Log);
  auto* Loud = Make(Form, "Loud", &Log);
  auto* Quiet = MakeQuiet(Form, "Quiet", &Log);
  EXPECT_TRUE(Loud->HearsOwnerNotifications());
  EXPECT_FALSE(Quiet->HearsOwnerNotifications());
  // Inserts reach the others, not the quiet one.
  Log.clear();
  auto* Menu = Make(Form, "Menu", &Log);
  EXPECT_EQ(Log, "Loud+ Form+ ");
  // A sibling it linked to reaches it when it goes; one it did not link to
  // does not.
  Quiet->Ref = Menu;
  Menu->FreeNotification(Quiet);
  delete Menu;
  EXPECT_EQ(Quiet->Ref, nullptr);
  EXPECT_EQ(Quiet->Seen, "Menu ");
  auto* Unlinked = Make(Form, "Unlinked");
  Quiet->Ref = Unlinked;
  delete Unlinked;
  EXPECT_EQ(Quiet->Seen, "Menu ");
  Quiet->Ref = nullptr;
  // The others still hear of it going.
  Loud->Ref = Quiet;
  delete Quiet;
  EXPECT_EQ(Loud->Ref, nullptr);

  // A component moved in its owner's list hears in its new place.
  Make(Form, "Last", &Log);
  MakeQuiet(Form, "Between", &Log);
  Loud->SetComponentIndex(Form->GetComponentCount() - 1);
  Log.clear();
  Make(Form, "Next", &Log);
  EXPECT_EQ(Log, "Loud+ Last+ Form+ ");

  // Linked both ways within the owner, whichever goes first the other
  // lets go, and freeing the owner touches nothing freed.
  auto* Early = MakeQuiet(Form, "Early", &Log);
  auto* Late = MakeQuiet(Form, "Late", &Log);
  Early->Ref = Late;
  Late->Ref = Early;
  Late->FreeNotification(Early);
  auto* Kept = Make(Form, "Kept", &Log);
  auto* Watcher = MakeQuiet(Form, "Watcher", &Log);
  Watcher->Ref = Kept;
  Kept->FreeNotification(Watcher);
  delete Watcher;
  Log.clear();
  delete Form;
  EXPECT_EQ(Log, "~Form ~Kept ~Late (still Early) ~Early ~Next ~Loud ~Between ~Last ");
}

TEST(Components, NamesAreValidatedAndUniqueWithinTheOwner) {
  TComponent Owner(nullptr);
  auto* Button = Make(&Owner, "Button1");
  auto* Other = Make(&Owner, "");
  Make(&Owner, "");  // several unnamed ones are fine

  struct Case {
    TComponent* target;
    const char* name;
    const char* message;
  };
  const Case Cases[] = {
      {Other, "Button1", "A component named Button1 already exists"},
      {Other, "BUTTON1", "A component named BUTTON1 already exists"},
      {Other, "1st", "'1st' is not a valid component name"},
      {Other, "has space", "'has space' is not a valid component name"},
      {Other, "dotted.name", "'dotted.name' is not a valid component name"},
  };
  for (const Case& c : Cases) {
    try {
      c.target->SetName(c.name);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const EComponentError& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
  EXPECT_EQ(Other->GetName(), "");
  Button->SetName("BUTTON1");  // its own name in another case
  Other->SetName("_btn2");
  EXPECT_EQ(Owner.FindComponent("button1"), Button);
  EXPECT_EQ(Owner.FindComponent("_BTN2"), Other);
  EXPECT_EQ(Owner.FindComponent(""), nullptr);
  EXPECT_EQ(Owner.FindComponent("missing"), nullptr);

  // A named component cannot join an owner that has the name already.
  std::unique_ptr<TComponent> Stray(Make(nullptr, "Button1"));
  EXPECT_THROW(Owner.InsertComponent(Stray.get()), EComponentError);
  EXPECT_EQ(Stray->GetOwner(), nullptr);
  // Moving to another owner leaves the first.
  TComponent SecondOwner(nullptr);
  SecondOwner.InsertComponent(Button);
  EXPECT_EQ(Button->GetOwner(), &SecondOwner);
  EXPECT_EQ(Owner.FindComponent("Button1"), nullptr);
  EXPECT_EQ(Owner.GetComponentCount(), 2);
}

TEST(Components, VirtualConstructionWithAnOwner) {
  RegisterClass(TLogged::StaticClass());
  TComponent Owner(nullptr);
  TClass Cls = FindClass("TLogged");
  TObject* Made = Cls->Create(&Owner);
  ASSERT_TRUE(Is<TLogged>(Made));
  EXPECT_EQ(static_cast<TComponent*>(Made)->GetOwner(), &Owner);
  std::unique_ptr<TObject> Unowned(Cls->Create(nullptr));
  EXPECT_EQ(static_cast<TComponent*>(Unowned.get())->GetOwner(), nullptr);
  TObject NotAComponent;
  EXPECT_THROW(Cls->Create(&NotAComponent), EInvalidCast);
  UnRegisterClass(TLogged::StaticClass());
}

namespace {

// A component whose own destructor frees its components first, so that
// its overridden Notification hears of them.
class TContainer : public TComponent {
 public:
  explicit TContainer(std::vector<std::string>* Heard) : TComponent(nullptr), FHeard(Heard) {}
  ~TContainer() override {
    Destroying();
    DestroyComponents();
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) {
      FHeard->push_back(AComponent->GetName());
      // The component is still whole here.
      EXPECT_TRUE(AComponent->GetComponentState().Contains(csDestroying));
      EXPECT_TRUE(GetComponentState().Contains(csDestroying));
    }
  }

 private:
  std::vector<std::string>* FHeard;
};

}  // namespace

TEST(Components, StateDuringDestructionAndEarlyDestroyComponents) {
  std::vector<std::string> Heard;
  auto* Container = new TContainer(&Heard);
  Make(Container, "One");
  Make(Container, "Two");
  EXPECT_TRUE(Container->GetComponentState().Empty());
  delete Container;
  EXPECT_EQ(Heard, (std::vector<std::string>{"Two", "One"}));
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
    if (auto* Page = dynamic_cast<TPage*>(Instance)) ++Page->PropertiesRead;
  }
};

}  // namespace

TEST(Components, StreamingHooksRunInOrder) {
  TComponent Form(nullptr);
  auto* Pages = new TPageControl(&Form);
  auto* P1 = new TPage(&Form);
  auto* P2 = new TPage(&Form);
  for (TPage* p : {P1, P2}) p->SetParentComponent(Pages);
  Pages->Pages = {P1, P2};
  Pages->SetChildOrder(P2, 0);
  std::vector<TComponent*> Streamed;
  Pages->GetChildren([&](TComponent* c) { Streamed.push_back(c); }, &Form);
  EXPECT_EQ(Streamed, (std::vector<TComponent*>{P2, P1}));
  EXPECT_EQ(P1->GetParentComponent(), Pages);
  EXPECT_FALSE(Pages->HasParent());

  TTestReader Reader;
  Reader.Load(&Form, {Pages, P2, P1});
  EXPECT_EQ(Reader.Read, (std::vector<TComponent*>{Pages, P2, P1}));
  for (TPage* p : {P1, P2}) {
    EXPECT_EQ(p->PropertiesRead, 1);
    EXPECT_EQ(p->LoadedCalls, 1);
    EXPECT_TRUE(p->LoadingSeenInLoaded);
    EXPECT_TRUE(p->GetComponentState().Empty());
  }
}

TEST(Components, ComponentIndexAndUpdatingState) {
  TComponent Owner(nullptr);
  auto* a = Make(&Owner, "A");
  auto* b = Make(&Owner, "B");
  auto* c = Make(&Owner, "C");
  c->SetComponentIndex(0);
  EXPECT_EQ(Owner.GetComponent(0), c);
  a->SetComponentIndex(99);  // clamped to the end
  EXPECT_EQ(Owner.GetComponent(2), a);
  EXPECT_EQ(b->GetComponentIndex(), 1);
  EXPECT_EQ(Owner.GetComponentIndex(), -1);

  b->Updating();
  EXPECT_TRUE(b->GetComponentState() == TComponentState{csUpdating});
  b->Updated();
  EXPECT_TRUE(b->GetComponentState().Empty());
  b->SetTag(202);
  EXPECT_EQ(b->GetTag(), 202);
}
