#include "platform/rtl/published.h"

#include <map>
#include <mutex>
#include <shared_mutex>

#include "platform/rtl/components.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

namespace plat {

namespace {

bool SameName(const std::string& A, const std::string& B) { return SameText(A, B); }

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
};

TPublishedRegistry& Registry() {
  static TPublishedRegistry registry;
  return registry;
}

template <class Entry>
void CheckUnique(TClass Class, const std::vector<Entry>& Entries, const char* What) {
  for (size_t i = 0; i < Entries.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (SameName(Entries[i].Name, Entries[j].Name))
        throw Exception(std::string(Class->Name) + " publishes the " + What + " " +
                        Entries[i].Name + " twice");
}

TClassTables& TablesFor(TClass Class, bool TClassTables::*Flag, const char* What) {
  TClassTables& tables = Registry().Tables[Class];
  if (tables.*Flag)
    throw Exception(std::string(Class->Name) + " registered its " + What + " twice");
  tables.*Flag = true;
  return tables;
}

// Walks Class and its ancestors, the root class first.
template <class Fn>
void ForEachAncestorTables(TClass Class, Fn&& Visit) {
  std::vector<TClass> chain;
  for (TClass c = Class; c != nullptr; c = c->Parent) chain.push_back(c);
  auto& tables = Registry().Tables;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto found = tables.find(*it);
    if (found != tables.end()) Visit(found->second);
  }
}

const TPropInfo* PropOfKind(TObject* Instance, const std::string& Name,
                            std::initializer_list<TTypeKind> Kinds) {
  if (Instance == nullptr) return nullptr;
  const TPropInfo* info = GetPropInfo(Instance, Name);
  if (info == nullptr) return nullptr;
  for (TTypeKind k : Kinds)
    if (info->Kind == k) return info;
  return nullptr;
}

std::string Trimmed(const std::string& S) {
  size_t b = 0, e = S.size();
  while (b < e && (S[b] == ' ' || S[b] == '\t')) ++b;
  while (e > b && (S[e - 1] == ' ' || S[e - 1] == '\t')) --e;
  return S.substr(b, e - b);
}

}  // namespace

void detail::RaiseRangeError() { throw ERangeError("Range check error"); }

bool TPropInfo::IsReadOnly() const {
  switch (Kind) {
    case tkString: return !SetStr;
    case tkFloat: return !SetFloat;
    case tkClass:
    case tkCollection: return false;  // streamed into the existing object
    case tkComponent: return !SetObject;
    case tkMethod: return !SetMethod;
    default: return !SetOrd;
  }
}

std::string GetEnumName(const TEnumInfo& Info, int64_t Value) {
  if (Value < 0 || Value >= static_cast<int64_t>(Info.Names.size())) return std::string();
  return Info.Names[static_cast<size_t>(Value)];
}

int64_t GetEnumValue(const TEnumInfo& Info, const std::string& Name) {
  for (size_t i = 0; i < Info.Names.size(); ++i)
    if (SameName(Info.Names[i], Name)) return static_cast<int64_t>(i);
  return -1;
}

void RegisterProperties(TClass Class, std::vector<TPropInfo> Properties) {
  CheckUnique(Class, Properties, "property");
  for (const TPropInfo& p : Properties)
    if ((p.Kind == tkEnumeration || p.Kind == tkSet) &&
        (p.EnumType == nullptr || (p.Kind == tkSet && p.EnumType->Names.size() > 64)))
      throw Exception(std::string(Class->Name) + "." + p.Name + " lacks a usable type");
  std::unique_lock lock(Registry().Lock);
  TablesFor(Class, &TClassTables::HasProperties, "properties").Properties = std::move(Properties);
}

void RegisterMethods(TClass Class, std::vector<TMethodInfo> Methods) {
  CheckUnique(Class, Methods, "method");
  std::unique_lock lock(Registry().Lock);
  TablesFor(Class, &TClassTables::HasMethods, "methods").Methods = std::move(Methods);
}

void RegisterFields(TClass Class, std::vector<TFieldInfo> Fields) {
  CheckUnique(Class, Fields, "field");
  std::unique_lock lock(Registry().Lock);
  TablesFor(Class, &TClassTables::HasFields, "fields").Fields = std::move(Fields);
}

void UnRegisterPublished(TClass Class) {
  std::unique_lock lock(Registry().Lock);
  Registry().Tables.erase(Class);
}

std::vector<const TPropInfo*> GetPropList(TClass Class) {
  std::vector<const TPropInfo*> list;
  std::shared_lock lock(Registry().Lock);
  ForEachAncestorTables(Class, [&](const TClassTables& Tables) {
    for (const TPropInfo& p : Tables.Properties) {
      bool replaced = false;
      for (const TPropInfo*& q : list)
        if (SameName(q->Name, p.Name)) {
          q = &p;
          replaced = true;
          break;
        }
      if (!replaced) list.push_back(&p);
    }
  });
  return list;
}

const TPropInfo* GetPropInfo(TClass Class, const std::string& Name) {
  if (Class == nullptr) return nullptr;
  std::shared_lock lock(Registry().Lock);
  auto& tables = Registry().Tables;
  // The nearest class wins, so a redeclared property has its new default.
  for (TClass c = Class; c != nullptr; c = c->Parent) {
    auto found = tables.find(c);
    if (found == tables.end()) continue;
    for (const TPropInfo& p : found->second.Properties)
      if (SameName(p.Name, Name)) return &p;
  }
  return nullptr;
}

const TPropInfo* GetPropInfo(const TObject* Instance, const std::string& Name) {
  return Instance == nullptr ? nullptr : GetPropInfo(Instance->ClassType(), Name);
}

const TMethodInfo* FindPublishedMethod(TClass Class, const std::string& Name) {
  std::shared_lock lock(Registry().Lock);
  auto& tables = Registry().Tables;
  for (TClass c = Class; c != nullptr; c = c->Parent) {
    auto found = tables.find(c);
    if (found == tables.end()) continue;
    for (const TMethodInfo& m : found->second.Methods)
      if (SameName(m.Name, Name)) return &m;
  }
  return nullptr;
}

const TMethodInfo* FindMethodOf(TObject* Instance, const TPropInfo& Prop, const std::any& Event) {
  if (Instance == nullptr || !Prop.SameMethod) return nullptr;
  std::vector<const TMethodInfo*> candidates;
  {
    std::shared_lock lock(Registry().Lock);
    auto& tables = Registry().Tables;
    for (TClass c = Instance->ClassType(); c != nullptr; c = c->Parent) {
      auto found = tables.find(c);
      if (found == tables.end()) continue;
      for (const TMethodInfo& m : found->second.Methods)
        if (m.EventType == Prop.EventType) candidates.push_back(&m);
    }
  }
  for (const TMethodInfo* m : candidates)
    if (Prop.SameMethod(m->Bind(Instance), Event)) return m;
  return nullptr;
}

const TFieldInfo* FindPublishedField(TClass Class, const std::string& Name) {
  std::shared_lock lock(Registry().Lock);
  auto& tables = Registry().Tables;
  for (TClass c = Class; c != nullptr; c = c->Parent) {
    auto found = tables.find(c);
    if (found == tables.end()) continue;
    for (const TFieldInfo& f : found->second.Fields)
      if (SameName(f.Name, Name)) return &f;
  }
  return nullptr;
}

bool IsPublishedProp(const TObject* Instance, const std::string& Name) {
  return GetPropInfo(Instance, Name) != nullptr;
}

int64_t GetOrdProp(TObject* Instance, const std::string& Name) {
  const TPropInfo* info = PropOfKind(Instance, Name, {tkInteger, tkEnumeration, tkSet, tkBoolean});
  return info == nullptr ? 0 : info->GetOrd(Instance);
}

bool SetOrdProp(TObject* Instance, const std::string& Name, int64_t Value) {
  const TPropInfo* info = PropOfKind(Instance, Name, {tkInteger, tkEnumeration, tkSet, tkBoolean});
  if (info == nullptr || !info->SetOrd) return false;
  info->SetOrd(Instance, Value);
  return true;
}

std::string GetStrProp(TObject* Instance, const std::string& Name) {
  const TPropInfo* info = PropOfKind(Instance, Name, {tkString});
  return info == nullptr ? std::string() : info->GetStr(Instance);
}

bool SetStrProp(TObject* Instance, const std::string& Name, const std::string& Value) {
  const TPropInfo* info = PropOfKind(Instance, Name, {tkString});
  if (info == nullptr || !info->SetStr) return false;
  info->SetStr(Instance, Value);
  return true;
}

std::string GetEnumProp(TObject* Instance, const std::string& Name) {
  const TPropInfo* info = PropOfKind(Instance, Name, {tkEnumeration});
  return info == nullptr ? std::string() : GetEnumName(*info->EnumType, info->GetOrd(Instance));
}

bool SetEnumProp(TObject* Instance, const std::string& Name, const std::string& Value) {
  const TPropInfo* info = PropOfKind(Instance, Name, {tkEnumeration});
  if (info == nullptr || !info->SetOrd) return false;
  const int64_t v = GetEnumValue(*info->EnumType, Trimmed(Value));
  if (v < 0) throw EPropertyConvertError("Invalid property value " + Value);
  info->SetOrd(Instance, v);
  return true;
}

std::string SetToString(const TEnumInfo& Info, uint64_t Bits, bool Brackets) {
  std::string text;
  for (size_t i = 0; i < Info.Names.size() && i < 64; ++i)
    if ((Bits >> i) & 1) {
      if (!text.empty()) text += ',';
      text += Info.Names[i];
    }
  return Brackets ? "[" + text + "]" : text;
}

uint64_t StringToSet(const TEnumInfo& Info, const std::string& Text) {
  std::string body = Trimmed(Text);
  if (!body.empty() && body.front() == '[') {
    if (body.back() != ']') throw EPropertyConvertError("Invalid property value " + Text);
    body = body.substr(1, body.size() - 2);
  }
  uint64_t bits = 0;
  size_t start = 0;
  while (start <= body.size()) {
    size_t comma = body.find(',', start);
    if (comma == std::string::npos) comma = body.size();
    const std::string name = Trimmed(body.substr(start, comma - start));
    if (!name.empty()) {
      const int64_t v = GetEnumValue(Info, name);
      if (v < 0 || v >= 64) throw EPropertyConvertError("Invalid property value " + Text);
      bits |= uint64_t{1} << v;
    } else if (comma < body.size()) {
      throw EPropertyConvertError("Invalid property value " + Text);
    }
    start = comma + 1;
  }
  return bits;
}

std::string GetSetProp(TObject* Instance, const std::string& Name, bool Brackets) {
  const TPropInfo* info = PropOfKind(Instance, Name, {tkSet});
  if (info == nullptr) return std::string();
  return SetToString(*info->EnumType, static_cast<uint64_t>(info->GetOrd(Instance)), Brackets);
}

bool SetSetProp(TObject* Instance, const std::string& Name, const std::string& Value) {
  const TPropInfo* info = PropOfKind(Instance, Name, {tkSet});
  if (info == nullptr || !info->SetOrd) return false;
  info->SetOrd(Instance, static_cast<int64_t>(StringToSet(*info->EnumType, Value)));
  return true;
}

void SetFieldReference(TComponent* Owner, TComponent* Component, bool Enable) {
  if (Owner == nullptr || Component == nullptr || Component->GetName().empty()) return;
  // A going owner's own fields are gone already.
  if (Owner->GetComponentState().Contains(csDestroying)) return;
  const TFieldInfo* field = FindPublishedField(Owner->ClassType(), Component->GetName());
  if (field == nullptr) return;
  if (!Enable) {
    field->Set(Owner, nullptr);
  } else if (!field->Set(Owner, Component)) {
    throw EComponentError("The field " + Component->GetName() + " of " + Owner->ClassName() +
                          " does not take a " + Component->ClassName());
  }
}

}  // namespace plat
