// Published properties, methods and fields: the per-class tables that form
// streaming and code reach objects through by name.
//
// A class registers its tables explicitly (from its unit's start-up), one
// small declarative table per class:
//
//   RegisterProperties(TSpin::StaticClass(), {
//       IntegerProperty<TSpin>("Max", &TSpin::GetMax, &TSpin::SetMax, 100),
//       EnumProperty<TSpin>("Kind", SpinKindInfo, &TSpin::GetKind, &TSpin::SetKind, skUp),
//       EventProperty<TSpin>("OnChange", &TSpin::OnChange),
//   });
//
// A class sees its ancestors' properties first, then its own; an entry
// named like an inherited one replaces it in place (a new default). Names
// compare ignoring ASCII case.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/rtl/sets.h"
#include "platform/rtl/system.h"

namespace plat {

class TComponent;
class TCollection;
class TPersistent;

enum TTypeKind {
  tkInteger,
  tkEnumeration,
  tkSet,
  tkBoolean,
  tkString,
  tkFloat,
  tkClass,       // an owned persistent sub-object, streamed as Name.Sub
  tkComponent,   // a reference to a component, streamed by name
  tkMethod,      // an event, streamed as the name of the root's method
  tkCollection,  // an owned collection, streamed as its items
};

// The names of an enumeration type, in ordinal order from 0 (at most 64
// for a set of it).
struct TEnumInfo {
  std::string TypeName;
  std::vector<std::string> Names;
};

std::string GetEnumName(const TEnumInfo& Info, int64_t Value);         // "" out of range
int64_t GetEnumValue(const TEnumInfo& Info, const std::string& Name);  // -1 unknown

// An integer type whose values may go by name in form descriptions (a
// colour, a cursor). Its properties point at it; the unit that knows the
// names registers them (RegisterIntegerConsts), and until then the values
// go as numbers.
struct TIntegerInfo {
  std::string TypeName;
};

struct TIdentMapEntry {
  int64_t Value;
  std::string Name;
};

// Raises Exception when the type has names already or two entries share a
// name.
void RegisterIntegerConsts(const TIntegerInfo& Type, std::vector<TIdentMapEntry> Map);
void UnRegisterIntegerConsts(const TIntegerInfo& Type);
// The value of a name (ignoring ASCII case), and the first name a value
// has; false when there is none.
bool IdentToInt(const TIntegerInfo& Type, const std::string& Ident, int64_t& Value);
bool IntToIdent(const TIntegerInfo& Type, int64_t Value, std::string& Ident);

struct TPropInfo {
  std::string Name;
  TTypeKind Kind = tkInteger;
  const TEnumInfo* EnumType = nullptr;  // tkEnumeration and tkSet
  // tkInteger of a type whose values have names, or nullptr.
  const TIntegerInfo* IntegerType = nullptr;
  // tkClass, tkComponent, tkCollection: the class of the value; tkMethod:
  // the event type.
  TClass PropClass = nullptr;
  std::type_index EventType = typeid(void);
  // The declared default of ordinal kinds; without one the value is always
  // written. Strings default to "" and floats to 0.
  std::optional<int64_t> Default;
  // When set and false for an instance, the property is not written.
  std::function<bool(TObject*)> Stored;

  std::function<int64_t(TObject*)> GetOrd;  // integer, enumeration, set, Boolean
  std::function<void(TObject*, int64_t)> SetOrd;
  std::function<std::string(TObject*)> GetStr;
  std::function<void(TObject*, const std::string&)> SetStr;
  std::function<double(TObject*)> GetFloat;
  std::function<void(TObject*, double)> SetFloat;
  std::function<TObject*(TObject*)> GetObject;  // class, component, collection
  std::function<void(TObject*, TObject*)> SetObject;
  std::function<std::any(TObject*)> GetMethod;  // the event, held as its own type
  std::function<void(TObject*, const std::any&)> SetMethod;
  std::function<bool(const std::any&, const std::any&)> SameMethod;

  bool IsReadOnly() const;
  TPropInfo& StoredWhen(std::function<bool(TObject*)> Rule) {
    Stored = std::move(Rule);
    return *this;
  }
};

// A published method: what an event property names in a form description.
struct TMethodInfo {
  std::string Name;
  std::type_index EventType = typeid(void);
  std::function<std::any(TObject* Instance)> Bind;  // the event calling it on Instance
};

// A form field that the component of the same name fills.
struct TFieldInfo {
  std::string Name;
  // Stores Component (or nullptr); false when it does not fit the field.
  std::function<bool(TObject* Instance, TComponent* Component)> Set;
};

// Registration; raises Exception for two entries of one name in a table or
// for a class registered twice.
void RegisterProperties(TClass Class, std::vector<TPropInfo> Properties);
void RegisterMethods(TClass Class, std::vector<TMethodInfo> Methods);
void RegisterFields(TClass Class, std::vector<TFieldInfo> Fields);
// Drops a class's tables (for unit shutdown).
void UnRegisterPublished(TClass Class);

// The published properties of Class with the inherited ones, in streaming
// order.
std::vector<const TPropInfo*> GetPropList(TClass Class);
// nullptr when the class has no such property.
const TPropInfo* GetPropInfo(TClass Class, const std::string& Name);
const TPropInfo* GetPropInfo(const TObject* Instance, const std::string& Name);
const TMethodInfo* FindPublishedMethod(TClass Class, const std::string& Name);
// The published method of Instance's class that Event (of the method
// property Prop) calls on Instance, or nullptr.
const TMethodInfo* FindMethodOf(TObject* Instance, const TPropInfo& Prop, const std::any& Event);
const TFieldInfo* FindPublishedField(TClass Class, const std::string& Name);

// Reflection for code. The setters return false, doing nothing, when the
// instance's class lacks the property or it is of another kind, so a
// setting pushed to several classes skips those without it.
bool IsPublishedProp(const TObject* Instance, const std::string& Name);
int64_t GetOrdProp(TObject* Instance, const std::string& Name);  // 0 when absent
bool SetOrdProp(TObject* Instance, const std::string& Name, int64_t Value);
std::string GetStrProp(TObject* Instance, const std::string& Name);
bool SetStrProp(TObject* Instance, const std::string& Name, const std::string& Value);
std::string GetEnumProp(TObject* Instance, const std::string& Name);
bool SetEnumProp(TObject* Instance, const std::string& Name, const std::string& Value);
// A set as text: "a,b" (with Brackets "[a,b]"). Setting takes either form,
// blanks allowed; an unknown name raises EPropertyConvertError.
std::string GetSetProp(TObject* Instance, const std::string& Name, bool Brackets = false);
bool SetSetProp(TObject* Instance, const std::string& Name, const std::string& Value);
std::string SetToString(const TEnumInfo& Info, uint64_t Bits, bool Brackets);
uint64_t StringToSet(const TEnumInfo& Info, const std::string& Text);

// Stores the component in its owner's field of the same name (Enable) or
// clears that field; components call it as they join, leave or are renamed.
void SetFieldReference(TComponent* Owner, TComponent* Component, bool Enable);

// Table builders. T is the class the table belongs to; Get and Set are its
// member functions (Set may be nullptr for a read-only property).
// A property record with only its name and kind (and enumeration) filled;
// the builders below add the accessors.
inline TPropInfo MakePropInfo(const std::string& Name, TTypeKind Kind,
                              const TEnumInfo* EnumType = nullptr) {
  TPropInfo Info;
  Info.Name = Name;
  Info.Kind = Kind;
  Info.EnumType = EnumType;
  return Info;
}

namespace detail {
[[noreturn]] void RaiseRangeError();
template <class M>
struct SetterArg;
template <class C, class R, class A>
struct SetterArg<R (C::*)(A)> {
  using Type = std::decay_t<A>;
};
template <class C, class R, class A>
struct SetterArg<R (C::*)(A) noexcept> {
  using Type = std::decay_t<A>;
};

template <class T, class G, class S>
void OrdinalAccess(TPropInfo& Info, G Get, S Set) {
  Info.GetOrd = [Get](TObject* I) -> int64_t {
    return static_cast<int64_t>((static_cast<T*>(I)->*Get)());
  };
  if constexpr (!std::is_same_v<S, std::nullptr_t>) {
    Info.SetOrd = [Set](TObject* I, int64_t V) {
      using A = typename SetterArg<S>::Type;
      if constexpr (std::is_same_v<A, bool>)
        (static_cast<T*>(I)->*Set)(V != 0);
      else
        (static_cast<T*>(I)->*Set)(static_cast<A>(V));
    };
  }
}
// Count is the number of the enumeration's values: only those are valid
// values of E.
template <class E>
uint64_t SetBits(TSet<E> Value, size_t Count) {
  uint64_t Bits = 0;
  for (unsigned i = 0; i < Count && i < 64; ++i)
    if (Value.Contains(static_cast<E>(i))) Bits |= uint64_t{1} << i;
  return Bits;
}
template <class E>
TSet<E> BitsSet(uint64_t Bits, size_t Count) {
  TSet<E> Value;
  for (unsigned i = 0; i < Count && i < 64; ++i)
    if ((Bits >> i) & 1) Value.Include(static_cast<E>(i));
  return Value;
}
}  // namespace detail

template <class T, class G, class S>
TPropInfo IntegerProperty(const std::string& Name, G Get, S Set,
                          std::optional<int64_t> Default = std::nullopt) {
  TPropInfo Info = MakePropInfo(Name, tkInteger);
  Info.Default = Default;
  detail::OrdinalAccess<T>(Info, Get, Set);
  return Info;
}

// An integer property of a type with named values (Color: TColor).
template <class T, class G, class S>
TPropInfo IntegerProperty(const std::string& Name, const TIntegerInfo& Type, G Get, S Set,
                          std::optional<int64_t> Default = std::nullopt) {
  TPropInfo Info = IntegerProperty<T>(Name, Get, Set, Default);
  Info.IntegerType = &Type;
  return Info;
}

template <class T, class G, class S>
TPropInfo BooleanProperty(const std::string& Name, G Get, S Set,
                          std::optional<bool> Default = std::nullopt) {
  TPropInfo Info = MakePropInfo(Name, tkBoolean);
  if (Default) Info.Default = *Default ? 1 : 0;
  detail::OrdinalAccess<T>(Info, Get, Set);
  return Info;
}

template <class T, class E, class G, class S>
TPropInfo EnumProperty(const std::string& Name, const TEnumInfo& Type, G Get, S Set,
                       std::optional<E> Default) {
  TPropInfo Info = MakePropInfo(Name, tkEnumeration, &Type);
  if (Default) Info.Default = static_cast<int64_t>(*Default);
  detail::OrdinalAccess<T>(Info, Get, Set);
  // Only named values are values of E.
  if (Info.SetOrd)
    Info.SetOrd = [Inner = std::move(Info.SetOrd), Count = Type.Names.size()](TObject* I,
                                                                              int64_t V) {
      if (V < 0 || static_cast<uint64_t>(V) >= Count) detail::RaiseRangeError();
      Inner(I, V);
    };
  return Info;
}

template <class T, class E, class G, class S>
TPropInfo SetProperty(const std::string& Name, const TEnumInfo& Type, G Get, S Set,
                      std::optional<TSet<E>> Default) {
  TPropInfo Info = MakePropInfo(Name, tkSet, &Type);
  const size_t Count = Type.Names.size();
  if (Default) Info.Default = static_cast<int64_t>(detail::SetBits(*Default, Count));
  Info.GetOrd = [Get, Count](TObject* I) -> int64_t {
    return static_cast<int64_t>(detail::SetBits<E>((static_cast<T*>(I)->*Get)(), Count));
  };
  if constexpr (!std::is_same_v<S, std::nullptr_t>)
    Info.SetOrd = [Set, Count](TObject* I, int64_t V) {
      (static_cast<T*>(I)->*Set)(detail::BitsSet<E>(static_cast<uint64_t>(V), Count));
    };
  return Info;
}

template <class T, class G, class S>
TPropInfo StringProperty(const std::string& Name, G Get, S Set) {
  TPropInfo Info = MakePropInfo(Name, tkString);
  Info.GetStr = [Get](TObject* I) -> std::string { return (static_cast<T*>(I)->*Get)(); };
  if constexpr (!std::is_same_v<S, std::nullptr_t>)
    Info.SetStr = [Set](TObject* I, const std::string& V) { (static_cast<T*>(I)->*Set)(V); };
  return Info;
}

template <class T, class G, class S>
TPropInfo FloatProperty(const std::string& Name, G Get, S Set) {
  TPropInfo Info = MakePropInfo(Name, tkFloat);
  Info.GetFloat = [Get](TObject* I) -> double {
    return static_cast<double>((static_cast<T*>(I)->*Get)());
  };
  if constexpr (!std::is_same_v<S, std::nullptr_t>)
    Info.SetFloat = [Set](TObject* I, double V) {
      using A = typename detail::SetterArg<S>::Type;
      (static_cast<T*>(I)->*Set)(static_cast<A>(V));
    };
  return Info;
}

// An owned sub-object (a font, a string list): streamed through its own
// properties; Set, when given, assigns a whole value.
template <class T, class V, class G, class S>
TPropInfo ObjectProperty(const std::string& Name, TTypeKind Kind, G Get, S Set) {
  TPropInfo Info = MakePropInfo(Name, Kind);
  Info.PropClass = V::StaticClass();
  Info.GetObject = [Get](TObject* I) -> TObject* { return (static_cast<T*>(I)->*Get)(); };
  if constexpr (!std::is_same_v<S, std::nullptr_t>)
    Info.SetObject = [Set](TObject* I, TObject* V2) {
      (static_cast<T*>(I)->*Set)(static_cast<V*>(V2));
    };
  return Info;
}
template <class T, class V, class G, class S = std::nullptr_t>
TPropInfo ClassProperty(const std::string& Name, G Get, S Set = nullptr) {
  return ObjectProperty<T, V>(Name, tkClass, Get, Set);
}
template <class T, class V, class G>
TPropInfo CollectionProperty(const std::string& Name, G Get) {
  return ObjectProperty<T, V>(Name, tkCollection, Get, nullptr);
}
// A reference to a component of class V (or nil).
template <class T, class V, class G, class S>
TPropInfo ComponentProperty(const std::string& Name, G Get, S Set) {
  return ObjectProperty<T, V>(Name, tkComponent, Get, Set);
}

namespace detail {
// An event property of type E without its access.
template <class E>
TPropInfo EventInfo(const std::string& Name) {
  TPropInfo Info = MakePropInfo(Name, tkMethod);
  Info.EventType = typeid(E);
  Info.SameMethod = [](const std::any& A, const std::any& B) {
    return std::any_cast<E>(A) == std::any_cast<E>(B);
  };
  return Info;
}
}  // namespace detail

// An event field of T (a TEvent).
template <class T, class E>
TPropInfo EventProperty(const std::string& Name, E T::*Field) {
  TPropInfo Info = detail::EventInfo<E>(Name);
  Info.GetMethod = [Field](TObject* I) -> std::any { return static_cast<T*>(I)->*Field; };
  Info.SetMethod = [Field](TObject* I, const std::any& V) {
    static_cast<T*>(I)->*Field = std::any_cast<E>(V);
  };
  return Info;
}

// An event read and written through T's getter and setter, for events
// whose setting has effects (a timer starts) or that live in another
// object.
template <class T, class E>
TPropInfo EventProperty(const std::string& Name, E (T::*Get)() const, void (T::*Set)(E)) {
  TPropInfo Info = detail::EventInfo<E>(Name);
  Info.GetMethod = [Get](TObject* I) -> std::any { return (static_cast<T*>(I)->*Get)(); };
  Info.SetMethod = [Set](TObject* I, const std::any& V) {
    (static_cast<T*>(I)->*Set)(std::any_cast<E>(V));
  };
  return Info;
}

// A method of T that events of type E can name.
template <class E, class T, class R, class... A>
TMethodInfo PublishedMethod(const std::string& Name, R (T::*Method)(A...)) {
  static_assert(std::is_constructible_v<E, T*, R (T::*)(A...)>);
  return TMethodInfo{Name, typeid(E),
                     [Method](TObject* I) -> std::any { return E(static_cast<T*>(I), Method); }};
}

// A component field of T named like the component that fills it.
template <class T, class C>
TFieldInfo PublishedField(const std::string& Name, C* T::*Field) {
  return TFieldInfo{Name, [Field](TObject* I, TComponent* Component) {
                      C* Value = nullptr;
                      if (Component != nullptr) {
                        Value = dynamic_cast<C*>(Component);
                        if (Value == nullptr) return false;
                      }
                      static_cast<T*>(I)->*Field = Value;
                      return true;
                    }};
}

}  // namespace plat
