/*
 * Tests the plat object model. It covers the TPersistent Assign/AssignTo chain, class references
 * registered and found by name, class-level methods with overrides per class, interface queries,
 * exceptions that clone and re-raise, and comparison of TNotifyEvent values. Small classes in an
 * anonymous namespace get their class records through PLAT_DECLARE_CLASS and PLAT_IMPLEMENT_CLASS,
 * each with a parent and a factory. TSource copies itself into any TTarget through AssignTo,
 * TTarget takes another TTarget through Assign, and TOther supports neither. Together they walk
 * every step of the assignment fallback and its error message.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
  // Reached only when the destination's Assign cannot take this source.
  void AssignTo(TPersistent* Dest) override;
};

class TTarget : public TPersistent {
  PLAT_DECLARE_CLASS(TTarget, TPersistent)
  int Value = 0;
  // Adds 100 when the source is a TTarget, so the test can tell this path (5 gives 105) from
  // TSource::AssignTo (7 stays 7). Every other source goes to the inherited Assign, which the
  // tests show ending in the source's AssignTo or in an EConvertError.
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

// Copies Value unchanged into any TTarget, TDerivedTarget included. Other destinations go to the
// inherited AssignTo, which produces "Cannot assign a TSource to a TOther".
void TSource::AssignTo(TPersistent* Dest) {
  if (auto* t = dynamic_cast<TTarget*>(Dest)) {
    t->Value = Value;
    return;
  }
  inherited::AssignTo(Dest);
}

// The last argument is the factory that Create calls through a class reference. TDerivedTarget
// records TTarget as its parent, which ClassParent and InheritsFrom report.
PLAT_IMPLEMENT_CLASS(TSource, TPersistent, &NewObject<TSource>)
PLAT_IMPLEMENT_CLASS(TTarget, TPersistent, &NewObject<TTarget>)
PLAT_IMPLEMENT_CLASS(TOther, TPersistent, &NewObject<TOther>)
PLAT_IMPLEMENT_CLASS(TDerivedTarget, TTarget, &NewObject<TDerivedTarget>)

struct IShape {
  virtual ~IShape() = default;
  virtual int Corners() const = 0;
};
// IShape is a second base outside TPersistent, so Supports<IShape> finds it on TSquare and not on
// TOther.
class TSquare : public TPersistent, public IShape {
  PLAT_DECLARE_CLASS(TSquare, TPersistent)
  int Corners() const override { return 4; }
};
PLAT_IMPLEMENT_CLASS(TSquare, TPersistent, &NewObject<TSquare>)

std::string AssignMessage(TPersistent* Dest, TPersistent* Source) {
  try {
    Dest->Assign(Source);
  } catch (const EConvertError& e) {
    return e.Message;
  }
  return "";
}

}  // namespace

TEST(ObjectModel, AssignChainTriesDestinationThenSource) {
  TSource Source;
  TTarget Target, OtherTarget;
  OtherTarget.Value = 5;
  Target.Assign(&OtherTarget);  // the destination handles it
  EXPECT_EQ(Target.Value, 105);
  // TTarget::Assign does not take a TSource, so the inherited Assign hands over to
  // TSource::AssignTo. The result is 7, not 107.
  Target.Assign(&Source);  // falls back to the source's AssignTo
  EXPECT_EQ(Target.Value, 7);

  TOther Other;
  EXPECT_EQ(AssignMessage(&Other, &Source), "Cannot assign a TSource to a TOther");
  EXPECT_EQ(AssignMessage(&Target, &Other), "Cannot assign a TOther to a TTarget");
  // A null source is named "nil" in the message.
  EXPECT_EQ(AssignMessage(&Target, nullptr), "Cannot assign a nil to a TTarget");
}

TEST(ObjectModel, ClassReferencesConstructAndCompare) {
  // Registration is what lets FindClass below find the class by name, and the lookup ignores case.
  RegisterClass(TDerivedTarget::StaticClass());
  RegisterClass(TSource::StaticClass());
  TClass Cls = FindClass("tderivedtarget");
  ASSERT_EQ(Cls, TDerivedTarget::StaticClass());
  std::unique_ptr<TObject> Obj(Cls->Create());
  EXPECT_EQ(Obj->ClassName(), "TDerivedTarget");
  EXPECT_TRUE(Obj->ClassNameIs("TDERIVEDTARGET"));
  EXPECT_EQ(Obj->ClassParent(), TTarget::StaticClass());
  // Exact-class identity beside "inherits from".
  EXPECT_TRUE(Obj->InheritsFrom(TTarget::StaticClass()));
  EXPECT_TRUE(Obj->InheritsFrom(TPersistent::StaticClass()));
  // ClassType is the exact class, so it differs from TTarget even though the object inherits from
  // it.
  EXPECT_NE(Obj->ClassType(), TTarget::StaticClass());
  EXPECT_FALSE(Obj->InheritsFrom(TSource::StaticClass()));
  EXPECT_TRUE(Is<TTarget>(Obj.get()));
  EXPECT_FALSE(Is<TSource>(Obj.get()));
  // Where Is answers false, As raises instead of returning null.
  EXPECT_THROW(As<TSource>(Obj.get()), EInvalidCast);

  EXPECT_EQ(GetClass("TNoSuchClass"), nullptr);
  EXPECT_THROW(FindClass("TNoSuchClass"), EClassNotFound);
  // Once unregistered, the class is no longer found by name, though it was registered above.
  UnRegisterClass(TSource::StaticClass());
  EXPECT_EQ(GetClass("TSource"), nullptr);
  // An abstract class has no constructor.
  EXPECT_THROW(TStream::StaticClass()->Create(), EAbstractError);
}

// A class-level method called through a class reference runs the override
// of the nearest class up its ancestry, the declaring class's when none
// has one; slots are independent of each other.
TEST(ObjectModel, ClassMethodsDispatchToTheNearestOverride) {
  // The default receives the class it was called through, so Self->Name names that class and not
  // TPersistent.
  static TClassMethod<std::string(int)> Describe(
      [](TClass Self, int n) { return "base " + std::string(Self->Name) + std::to_string(n); });
  static TClassMethod<std::string(int)> Other(
      [](TClass, int) { return std::string("other base"); });
  auto Expect = [](std::initializer_list<std::pair<TClass, const char*>> Cases) {
    for (const auto& [Cls, Want] : Cases) EXPECT_EQ(Describe(Cls, 1), Want) << Cls->Name;
  };
  const TClass Base = TPersistent::StaticClass(), Target = TTarget::StaticClass(),
               Derived = TDerivedTarget::StaticClass(), Unrelated = TOther::StaticClass();

  Expect({{Derived, "base TDerivedTarget1"}, {Target, "base TTarget1"}});
  // TDerivedTarget has no override of its own, so it takes TTarget's. TPersistent and TOther are
  // not below TTarget, so they keep the default.
  Describe.Override(Target, [](TClass Self, int n) {
    return "target " + std::string(Self->Name) + std::to_string(n);
  });
  Expect({{Derived, "target TDerivedTarget1"},
          {Target, "target TTarget1"},
          {Base, "base TPersistent1"},
          {Unrelated, "base TOther1"}});
  Describe.Override(Derived, [](TClass, int) { return std::string("derived"); });
  Expect({{Derived, "derived"}, {Target, "target TTarget1"}});
  // Overrides of Describe leave the separate Other slot untouched.
  EXPECT_EQ(Other(Derived, 1), "other base");
  // With both overrides removed, each class falls back to the default again.
  Describe.RemoveOverride(Derived);
  Describe.RemoveOverride(Target);
  Expect({{Derived, "base TDerivedTarget1"}, {Target, "base TTarget1"}});
}

TEST(ObjectModel, InterfaceQuery) {
  TSquare Square;
  TOther Other;
  ASSERT_NE(Supports<IShape>(&Square), nullptr);
  EXPECT_EQ(Supports<IShape>(&Square)->Corners(), 4);
  EXPECT_EQ(Supports<IShape>(&Other), nullptr);
}

TEST(ObjectModel, ExceptionsCloneAndReraiseWithTheirClass) {
  EFOpenError Original("Cannot open file \"x\"");
  // The clone keeps the exact class and the message, as the checks below show.
  std::unique_ptr<Exception> Copy(Original.Clone());
  EXPECT_EQ(Copy->ClassType(), EFOpenError::StaticClass());
  EXPECT_EQ(Copy->Message, Original.Message);
  EXPECT_TRUE(Copy->InheritsFrom(EStreamError::StaticClass()));
  // Raised through the base pointer, it is caught as its own class.
  EXPECT_THROW(Copy->Raise(), EFOpenError);
  EXPECT_THROW(Abort(), EAbort);
  EXPECT_THROW(OutOfMemoryError(), EOutOfMemory);

  TObject* Nothing = nullptr;
  FreeAndNil(Nothing);  // freeing nil does nothing
  EXPECT_EQ(Nothing, nullptr);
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
  // E1 and E2 share object and method. E3 differs only in the object and E4 only in the method.
  TNotifyEvent E1(&a, &Counter::OnEvent), E2(&a, &Counter::OnEvent);
  TNotifyEvent E3(&b, &Counter::OnEvent), E4(&a, &Counter::OnOther);
  EXPECT_TRUE(E1 == E2);
  EXPECT_FALSE(E1 == E3);
  EXPECT_FALSE(E1 == E4);
  TNotifyEvent Empty;
  EXPECT_FALSE(Assigned(Empty));
  EXPECT_TRUE(Empty == TNotifyEvent(nullptr));
  EXPECT_FALSE(Empty == E1);
  // A copy of a lambda-built event compares equal, but a second lambda with the same body does
  // not.
  TNotifyEvent Lambda = [](TObject*) {};
  TNotifyEvent LambdaCopy = Lambda;
  EXPECT_TRUE(Lambda == LambdaCopy);
  EXPECT_FALSE(Lambda == TNotifyEvent([](TObject*) {}));
  E1(nullptr);
  E4(nullptr);
  // E1 adds 1 and E4 adds 10 to a.hits, giving 11.
  EXPECT_EQ(a.hits, 11);

  // A handler may free the object that holds the event.
  auto* Owner = new Holder;
  int Calls = 0;
  // The handler deletes the Holder whose OnClick is running. Calls reaching 1 shows the call
  // finishes after its holder is gone.
  Owner->OnClick = [Owner, &Calls](TObject*) {
    delete Owner;
    ++Calls;
  };
  Owner->OnClick(nullptr);
  EXPECT_EQ(Calls, 1);
}
