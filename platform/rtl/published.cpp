/*
 * Keeps run-time information for published members: per class one table each of properties,
 * methods and fields, plus name tables for integer types, all in one never-destroyed registry
 * behind a shared mutex. Registration checks names for duplicates, then writes under the exclusive
 * lock; lookups take the shared lock and walk from a class up its Parent chain so the nearest
 * declaration wins. The typed Get/Set helpers resolve a property by name and kind through
 * PropOfKind and call its accessors, and the set routines convert between bit masks and comma
 * lists of enumeration names.
 */
#include "platform/rtl/published.h"
#include "platform/rtl/never_destroyed.h"

#include <map>
#include <mutex>
#include <shared_mutex>

#include "platform/rtl/components.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/rtl/sysutils.h"

namespace plat {

namespace {

// Every name match in the registry, for members and identifiers alike, goes through this one
// comparison.
bool SameName(const std::string& A, const std::string& B) { return SameText(A, B); }

// A class's published tables; each Has flag records that its table was registered, so a second
// registration of the same kind raises even when the first list was empty.
struct TClassTables {
  std::vector<TPropInfo> Properties;
  std::vector<TMethodInfo> Methods;
  std::vector<TFieldInfo> Fields;
  bool HasProperties = false;
  bool HasMethods = false;
  bool HasFields = false;
};

struct TPublishedRegistry {
  std::shared_mutex Lock;
  // Entries are never moved once registered: lookups hand out pointers.
  std::map<TClass, TClassTables> Tables;
  // Keyed by the address of the TIntegerInfo object, so two types with equal names stay apart.
  std::map<const TIntegerInfo*, std::vector<TIdentMapEntry>> IntegerNames;
};

TPublishedRegistry& Registry() {
  static TNeverDestroyed<TPublishedRegistry> Shared;
  return *Shared;
}

// Pairwise check over the caller's list, done before the lock is taken, so a rejected list leaves
// the registry untouched.
template <class Entry>
void CheckUnique(TClass Class, const std::vector<Entry>& Entries, const char* What) {
  for (size_t i = 0; i < Entries.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (SameName(Entries[i].Name, Entries[j].Name))
        throw Exception(Format(sPublishedTwice, {Class->Name, What, Entries[i].Name}));
}

TClassTables& TablesFor(TClass Class, bool TClassTables::*Flag, const char* What) {
  // operator[] creates an empty entry for a class first seen here; callers hold the exclusive
  // lock. Flag picks which of the three Has flags is tested and set.
  TClassTables& Tables = Registry().Tables[Class];
  if (Tables.*Flag) throw Exception(Format(sRegisteredTwice, {Class->Name, What}));
  Tables.*Flag = true;
  return Tables;
}

// Walks Class and its ancestors, the root class first.
template <class Fn>
void ForEachAncestorTables(TClass Class, Fn&& Visit) {
  std::vector<TClass> Chain;
  // Collected child first, then visited in reverse so a derived table comes after its ancestors'
  // and can override them. Callers hold the lock.
  for (TClass c = Class; c != nullptr; c = c->Parent) Chain.push_back(c);
  auto& Tables = Registry().Tables;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
    auto Found = Tables.find(*It);
    if (Found != Tables.end()) Visit(Found->second);
  }
}

// Null for a missing instance, an unknown name or a Kind not among Kinds, so the callers below
// treat all three alike.
const TPropInfo* PropOfKind(TObject* Instance, const std::string& Name,
                            std::initializer_list<TTypeKind> Kinds) {
  if (Instance == nullptr) return nullptr;
  const TPropInfo* Info = GetPropInfo(Instance, Name);
  if (Info == nullptr) return nullptr;
  for (TTypeKind k : Kinds)
    if (Info->Kind == k) return Info;
  return nullptr;
}

// Strips only spaces and tabs from both ends.
std::string Trimmed(const std::string& S) {
  size_t b = 0, e = S.size();
  while (b < e && (S[b] == ' ' || S[b] == '\t')) ++b;
  while (e > b && (S[e - 1] == ' ' || S[e - 1] == '\t')) --e;
  return S.substr(b, e - b);
}

}  // namespace

void detail::RaiseRangeError() { throw ERangeError(sRangeError); }

bool TPropInfo::IsReadOnly() const {
  switch (Kind) {
    case tkString:
      return !SetStr;
    case tkFloat:
      return !SetFloat;
    case tkClass:
    case tkCollection:
      return false;  // streamed into the existing object
    case tkComponent:
      return !SetObject;
    case tkMethod:
      return !SetMethod;
    default:
      return !SetOrd;
  }
}

std::string GetEnumName(const TEnumInfo& Info, int64_t Value) {
  // Any value outside the name list, negative included, gives an empty string.
  if (Value < 0 || Value >= static_cast<int64_t>(Info.Names.size())) return std::string();
  return Info.Names[static_cast<size_t>(Value)];
}

int64_t GetEnumValue(const TEnumInfo& Info, const std::string& Name) {
  for (size_t i = 0; i < Info.Names.size(); ++i)
    if (SameName(Info.Names[i], Name)) return static_cast<int64_t>(i);
  return -1;
}

// The duplicate check runs before locking; a second registration for the same type raises and
// leaves the first map in place.
void RegisterIntegerConsts(const TIntegerInfo& Type, std::vector<TIdentMapEntry> Map) {
  for (size_t i = 0; i < Map.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (SameName(Map[i].Name, Map[j].Name))
        throw Exception(Format(sPublishedTwice, {Type.TypeName, "name", Map[i].Name}));
  std::unique_lock Lock(Registry().Lock);
  if (!Registry().IntegerNames.emplace(&Type, std::move(Map)).second)
    throw Exception(Format(sRegisteredTwice, {Type.TypeName, "names"}));
}

void UnRegisterIntegerConsts(const TIntegerInfo& Type) {
  std::unique_lock Lock(Registry().Lock);
  Registry().IntegerNames.erase(&Type);
}

bool IdentToInt(const TIntegerInfo& Type, const std::string& Ident, int64_t& Value) {
  std::shared_lock Lock(Registry().Lock);
  auto Found = Registry().IntegerNames.find(&Type);
  if (Found == Registry().IntegerNames.end()) return false;
  for (const TIdentMapEntry& e : Found->second)
    if (SameName(e.Name, Ident)) {
      Value = e.Value;
      return true;
    }
  return false;
}

bool IntToIdent(const TIntegerInfo& Type, int64_t Value, std::string& Ident) {
  std::shared_lock Lock(Registry().Lock);
  auto Found = Registry().IntegerNames.find(&Type);
  if (Found == Registry().IntegerNames.end()) return false;
  // The first entry with the value wins, so of several names for one value only the earliest is
  // given back.
  for (const TIdentMapEntry& e : Found->second)
    if (e.Value == Value) {
      Ident = e.Name;
      return true;
    }
  return false;
}

void RegisterProperties(TClass Class, std::vector<TPropInfo> Properties) {
  CheckUnique(Class, Properties, "property");
  // Enumeration and set properties need their name table; a set is held in a 64-bit mask, so a
  // type with more than 64 names is refused.
  for (const TPropInfo& p : Properties)
    if ((p.Kind == tkEnumeration || p.Kind == tkSet) &&
        (p.EnumType == nullptr || (p.Kind == tkSet && p.EnumType->Names.size() > 64)))
      throw Exception(Format(sPropertyWithoutType, {Class->Name, p.Name}));
  std::unique_lock Lock(Registry().Lock);
  TablesFor(Class, &TClassTables::HasProperties, "properties").Properties = std::move(Properties);
}

void RegisterMethods(TClass Class, std::vector<TMethodInfo> Methods) {
  CheckUnique(Class, Methods, "method");
  std::unique_lock Lock(Registry().Lock);
  TablesFor(Class, &TClassTables::HasMethods, "methods").Methods = std::move(Methods);
}

void RegisterFields(TClass Class, std::vector<TFieldInfo> Fields) {
  CheckUnique(Class, Fields, "field");
  std::unique_lock Lock(Registry().Lock);
  TablesFor(Class, &TClassTables::HasFields, "fields").Fields = std::move(Fields);
}

void UnRegisterPublished(TClass Class) {
  std::unique_lock Lock(Registry().Lock);
  // Erasing frees the class's tables, so pointers handed out for it earlier no longer point at
  // live entries.
  Registry().Tables.erase(Class);
}

std::vector<const TPropInfo*> GetPropList(TClass Class) {
  std::vector<const TPropInfo*> List;
  std::shared_lock Lock(Registry().Lock);
  // Merges root first: a redeclared name replaces the ancestor's pointer in its original place, so
  // base A, B with derived B, C gives A, B (derived), C.
  ForEachAncestorTables(Class, [&](const TClassTables& Tables) {
    for (const TPropInfo& p : Tables.Properties) {
      bool Replaced = false;
      for (const TPropInfo*& q : List)
        if (SameName(q->Name, p.Name)) {
          q = &p;
          Replaced = true;
          break;
        }
      if (!Replaced) List.push_back(&p);
    }
  });
  return List;
}

const TPropInfo* GetPropInfo(TClass Class, const std::string& Name) {
  if (Class == nullptr) return nullptr;
  std::shared_lock Lock(Registry().Lock);
  auto& Tables = Registry().Tables;
  // The nearest class wins, so a redeclared property has its new default.
  for (TClass c = Class; c != nullptr; c = c->Parent) {
    auto Found = Tables.find(c);
    if (Found == Tables.end()) continue;
    for (const TPropInfo& p : Found->second.Properties)
      if (SameName(p.Name, Name)) return &p;
  }
  return nullptr;
}

const TPropInfo* GetPropInfo(const TObject* Instance, const std::string& Name) {
  return Instance == nullptr ? nullptr : GetPropInfo(Instance->ClassType(), Name);
}

const TMethodInfo* FindPublishedMethod(TClass Class, const std::string& Name) {
  std::shared_lock Lock(Registry().Lock);
  auto& Tables = Registry().Tables;
  for (TClass c = Class; c != nullptr; c = c->Parent) {
    auto Found = Tables.find(c);
    if (Found == Tables.end()) continue;
    for (const TMethodInfo& m : Found->second.Methods)
      if (SameName(m.Name, Name)) return &m;
  }
  return nullptr;
}

const TMethodInfo* FindMethodOf(TObject* Instance, const TPropInfo& Prop, const std::any& Event) {
  if (Instance == nullptr || !Prop.SameMethod) return nullptr;
  std::vector<const TMethodInfo*> Candidates;
  {
    std::shared_lock Lock(Registry().Lock);
    auto& Tables = Registry().Tables;
    for (TClass c = Instance->ClassType(); c != nullptr; c = c->Parent) {
      auto Found = Tables.find(c);
      if (Found == Tables.end()) continue;
      for (const TMethodInfo& m : Found->second.Methods)
        if (m.EventType == Prop.EventType) Candidates.push_back(&m);
    }
  }
  // The comparisons run after the shared lock is released, so Bind and SameMethod run with no
  // registry lock held; candidates are tried nearest class first.
  for (const TMethodInfo* m : Candidates)
    if (Prop.SameMethod(m->Bind(Instance), Event)) return m;
  return nullptr;
}

const TFieldInfo* FindPublishedField(TClass Class, const std::string& Name) {
  std::shared_lock Lock(Registry().Lock);
  auto& Tables = Registry().Tables;
  for (TClass c = Class; c != nullptr; c = c->Parent) {
    auto Found = Tables.find(c);
    if (Found == Tables.end()) continue;
    for (const TFieldInfo& f : Found->second.Fields)
      if (SameName(f.Name, Name)) return &f;
  }
  return nullptr;
}

bool IsPublishedProp(const TObject* Instance, const std::string& Name) {
  return GetPropInfo(Instance, Name) != nullptr;
}

int64_t GetOrdProp(TObject* Instance, const std::string& Name) {
  const TPropInfo* Info = PropOfKind(Instance, Name, {tkInteger, tkEnumeration, tkSet, tkBoolean});
  // 0 both for a real zero and for a missing or mismatched property.
  return Info == nullptr ? 0 : Info->GetOrd(Instance);
}

bool SetOrdProp(TObject* Instance, const std::string& Name, int64_t Value) {
  const TPropInfo* Info = PropOfKind(Instance, Name, {tkInteger, tkEnumeration, tkSet, tkBoolean});
  // false covers a missing property, a wrong kind and a read-only one alike.
  if (Info == nullptr || !Info->SetOrd) return false;
  Info->SetOrd(Instance, Value);
  return true;
}

std::string GetStrProp(TObject* Instance, const std::string& Name) {
  const TPropInfo* Info = PropOfKind(Instance, Name, {tkString});
  return Info == nullptr ? std::string() : Info->GetStr(Instance);
}

bool SetStrProp(TObject* Instance, const std::string& Name, const std::string& Value) {
  const TPropInfo* Info = PropOfKind(Instance, Name, {tkString});
  if (Info == nullptr || !Info->SetStr) return false;
  Info->SetStr(Instance, Value);
  return true;
}

std::string GetEnumProp(TObject* Instance, const std::string& Name) {
  const TPropInfo* Info = PropOfKind(Instance, Name, {tkEnumeration});
  // Enumeration properties always carry EnumType, since RegisterProperties refuses them without
  // it.
  return Info == nullptr ? std::string() : GetEnumName(*Info->EnumType, Info->GetOrd(Instance));
}

bool SetEnumProp(TObject* Instance, const std::string& Name, const std::string& Value) {
  const TPropInfo* Info = PropOfKind(Instance, Name, {tkEnumeration});
  if (Info == nullptr || !Info->SetOrd) return false;
  // The name is trimmed before lookup, but the error quotes Value as given.
  const int64_t v = GetEnumValue(*Info->EnumType, Trimmed(Value));
  if (v < 0) throw EPropertyConvertError(Format(sInvalidPropertyElement, {Value}));
  Info->SetOrd(Instance, v);
  return true;
}

std::string SetToString(const TEnumInfo& Info, uint64_t Bits, bool Brackets) {
  std::string Text;
  // Bit i names entry i, joined by commas without spaces; bits past the names are dropped: names
  // a, b, c with Bits 5 give [a,c].
  for (size_t i = 0; i < Info.Names.size() && i < 64; ++i)
    if ((Bits >> i) & 1) {
      if (!Text.empty()) Text += ',';
      Text += Info.Names[i];
    }
  return Brackets ? "[" + Text + "]" : Text;
}

uint64_t StringToSet(const TEnumInfo& Info, const std::string& Text) {
  std::string Body = Trimmed(Text);
  // Brackets are optional, but an opening one needs its closing one.
  if (!Body.empty() && Body.front() == '[') {
    if (Body.back() != ']') throw EPropertyConvertError(Format(sInvalidPropertyElement, {Text}));
    Body = Body.substr(1, Body.size() - 2);
  }
  uint64_t Bits = 0;
  size_t Start = 0;
  // The <= lets the piece after the last comma be read. An empty piece raises only when a comma
  // follows it, so a trailing comma and an empty text pass while ,, or a leading comma raise; [a,
  // c] over names a, b, c gives 5.
  while (Start <= Body.size()) {
    size_t Comma = Body.find(',', Start);
    if (Comma == std::string::npos) Comma = Body.size();
    const std::string Name = Trimmed(Body.substr(Start, Comma - Start));
    if (!Name.empty()) {
      const int64_t v = GetEnumValue(Info, Name);
      // Names past the 64th cannot be stored in the mask, whatever table is passed.
      if (v < 0 || v >= 64) throw EPropertyConvertError(Format(sInvalidPropertyElement, {Text}));
      Bits |= uint64_t{1} << v;
    } else if (Comma < Body.size()) {
      throw EPropertyConvertError(Format(sInvalidPropertyElement, {Text}));
    }
    Start = Comma + 1;
  }
  return Bits;
}

std::string GetSetProp(TObject* Instance, const std::string& Name, bool Brackets) {
  const TPropInfo* Info = PropOfKind(Instance, Name, {tkSet});
  if (Info == nullptr) return std::string();
  return SetToString(*Info->EnumType, static_cast<uint64_t>(Info->GetOrd(Instance)), Brackets);
}

bool SetSetProp(TObject* Instance, const std::string& Name, const std::string& Value) {
  const TPropInfo* Info = PropOfKind(Instance, Name, {tkSet});
  if (Info == nullptr || !Info->SetOrd) return false;
  Info->SetOrd(Instance, static_cast<int64_t>(StringToSet(*Info->EnumType, Value)));
  return true;
}

void SetFieldReference(TComponent* Owner, TComponent* Component, bool Enable) {
  if (Owner == nullptr || Component == nullptr || Component->GetName().empty()) return;
  // A going owner's own fields are gone already.
  if (Owner->GetComponentState().Contains(csDestroying)) return;
  const TFieldInfo* Field = FindPublishedField(Owner->ClassType(), Component->GetName());
  // Only an owner with a published field named like the component is touched.
  if (Field == nullptr) return;
  if (!Enable) {
    Field->Set(Owner, nullptr);
  } else if (!Field->Set(Owner, Component)) {
    throw EComponentError(
        Format(sFieldMismatch, {Component->GetName(), Owner->ClassName(), Component->ClassName()}));
  }
}

}  // namespace plat
