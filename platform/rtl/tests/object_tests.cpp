#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/persist.h"
#include "platform/rtl/streams.h"

using namespace plat;

namespace {

// A source that knows how to copy itself into TTarget, a target that knows
// how to take a TSource, and a class that does neither.
class TTarget;
class TSource : public TPersistent {
  PLAT_DECLARE_CLASS(TSource, TPersistent)
  int Value = 7;

 protected:
  void AssignTo(TPersistent* Dest) override;
};

class TTarget : public TPersistent {
  PLAT_DECLARE_CLASS(TTarget, TPersistent)
  int Value = 0;
  void Assign(TPersistent* Source) override {
    if (auto* t = dynamic_cast<TTarget*>(Source)) {
      Value = t->Value + 100;
      return;
    }
    inherited::Assign(Source);
  }
};

class TOther : public TPersistent {
  PLAT_DECLARE_CLASS(TOther, TPersistent)
};

class TDerivedTarget : public TTarget {
  PLAT_DECLARE_CLASS(TDerivedTarget, TTarget)
};

void TSource::AssignTo(TPersistent* Dest) {
  if (auto* t = dynamic_cast<TTarget*>(Dest)) {
    t->Value = Value;
    return;
  }
  inherited::AssignTo(Dest);
}

PLAT_IMPLEMENT_CLASS(TSource, TPersistent, &NewObject<TSource>)
PLAT_IMPLEMENT_CLASS(TTarget, TPersistent, &NewObject<TTarget>)
PLAT_IMPLEMENT_CLASS(TOther, TPersistent, &NewObject<TOther>)
PLAT_IMPLEMENT_CLASS(TDerivedTarget, TTarget, &NewObject<TDerivedTarget>)

struct IShape {
  virtual ~IShape() = default;
  virtual int Corners() const = 0;
};
class TSquare : public TPersistent, public IShape {
  PLAT_DECLARE_CLASS(TSquare, TPersistent)
  int Corners() const override { return 4; }
};
PLAT_IMPLEMENT_CLASS(TSquare, TPersistent, &NewObject<TSquare>)

std::string AssignMessage(TPersistent* dest, TPersistent* source) {
  try {
    dest->Assign(source);
  } catch (const EConvertError& e) {
    return e.Message;
  }
  return "";
}

}  // namespace

TEST(ObjectModel, AssignChainTriesDestinationThenSource) {
  TSource source;
  TTarget target, other_target;
  other_target.Value = 5;
  target.Assign(&other_target);  // the destination handles it
  EXPECT_EQ(target.Value, 105);
  target.Assign(&source);  // falls back to the source's AssignTo
  EXPECT_EQ(target.Value, 7);

  TOther other;
  EXPECT_EQ(AssignMessage(&other, &source), "Cannot assign a TSource to a TOther");
  EXPECT_EQ(AssignMessage(&target, &other), "Cannot assign a TOther to a TTarget");
  EXPECT_EQ(AssignMessage(&target, nullptr), "Cannot assign a nil to a TTarget");
}

TEST(ObjectModel, ClassReferencesConstructAndCompare) {
  RegisterClass(TDerivedTarget::StaticClass());
  RegisterClass(TSource::StaticClass());
  TClass cls = FindClass("tderivedtarget");
  ASSERT_EQ(cls, TDerivedTarget::StaticClass());
  std::unique_ptr<TObject> obj(cls->Create());
  EXPECT_EQ(obj->ClassName(), "TDerivedTarget");
  EXPECT_TRUE(obj->ClassNameIs("TDERIVEDTARGET"));
  EXPECT_EQ(obj->ClassParent(), TTarget::StaticClass());
  // Exact-class identity beside "inherits from".
  EXPECT_TRUE(obj->InheritsFrom(TTarget::StaticClass()));
  EXPECT_TRUE(obj->InheritsFrom(TPersistent::StaticClass()));
  EXPECT_NE(obj->ClassType(), TTarget::StaticClass());
  EXPECT_FALSE(obj->InheritsFrom(TSource::StaticClass()));
  EXPECT_TRUE(Is<TTarget>(obj.get()));
  EXPECT_FALSE(Is<TSource>(obj.get()));
  EXPECT_THROW(As<TSource>(obj.get()), EInvalidCast);

  EXPECT_EQ(GetClass("TNoSuchClass"), nullptr);
  EXPECT_THROW(FindClass("TNoSuchClass"), EClassNotFound);
  UnRegisterClass(TSource::StaticClass());
  EXPECT_EQ(GetClass("TSource"), nullptr);
  // An abstract class has no constructor.
  EXPECT_THROW(TStream::StaticClass()->Create(), EAbstractError);
}

TEST(ObjectModel, InterfaceQuery) {
  TSquare square;
  TOther other;
  ASSERT_NE(Supports<IShape>(&square), nullptr);
  EXPECT_EQ(Supports<IShape>(&square)->Corners(), 4);
  EXPECT_EQ(Supports<IShape>(&other), nullptr);
}

TEST(ObjectModel, ExceptionsCloneAndReraiseWithTheirClass) {
  EFOpenError original("Cannot open file \"x\"");
  std::unique_ptr<Exception> copy(original.Clone());
  EXPECT_EQ(copy->ClassType(), EFOpenError::StaticClass());
  EXPECT_EQ(copy->Message, original.Message);
  EXPECT_TRUE(copy->InheritsFrom(EStreamError::StaticClass()));
  // Raised through the base pointer, it is caught as its own class.
  EXPECT_THROW(copy->Raise(), EFOpenError);
  EXPECT_THROW(Abort(), EAbort);
  EXPECT_THROW(OutOfMemoryError(), EOutOfMemory);

  TObject* nothing = nullptr;
  FreeAndNil(nothing);  // freeing nil does nothing
  EXPECT_EQ(nothing, nullptr);
}

namespace {
struct Counter {
  int hits = 0;
  void OnEvent(TObject*) { ++hits; }
  void OnOther(TObject*) { hits += 10; }
};
struct Holder {
  TNotifyEvent OnClick;
};
}  // namespace

TEST(ObjectModel, EventsCompareByObjectAndMethod) {
  Counter a, b;
  TNotifyEvent e1(&a, &Counter::OnEvent), e2(&a, &Counter::OnEvent);
  TNotifyEvent e3(&b, &Counter::OnEvent), e4(&a, &Counter::OnOther);
  EXPECT_TRUE(e1 == e2);
  EXPECT_FALSE(e1 == e3);
  EXPECT_FALSE(e1 == e4);
  TNotifyEvent empty;
  EXPECT_FALSE(Assigned(empty));
  EXPECT_TRUE(empty == TNotifyEvent(nullptr));
  EXPECT_FALSE(empty == e1);
  TNotifyEvent lambda = [](TObject*) {};
  TNotifyEvent lambda_copy = lambda;
  EXPECT_TRUE(lambda == lambda_copy);
  EXPECT_FALSE(lambda == TNotifyEvent([](TObject*) {}));
  e1(nullptr);
  e4(nullptr);
  EXPECT_EQ(a.hits, 11);

  // A handler may free the object that holds the event.
  auto* holder = new Holder;
  int calls = 0;
  holder->OnClick = [holder, &calls](TObject*) {
    delete holder;
    ++calls;
  };
  holder->OnClick(nullptr);
  EXPECT_EQ(calls, 1);
}
