#include "platform/rtl/filer.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/collections.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/internal/form_text.h"
#include "platform/rtl/published.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TFiler, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TReader, TFiler, nullptr)
PLAT_IMPLEMENT_CLASS(TWriter, TFiler, nullptr)

using detail::TFormItem;
using detail::TFormObject;
using detail::TFormProperty;
using detail::TFormValue;

namespace {

constexpr const char* kErrorPrefix = "Error reading ";
// Sub-objects that reach back to their owner must not write forever.
constexpr int kMaxWriteDepth = 16;

bool IsIdent(const TFormValue& Value, const char* Text) {
  return Value.Type == detail::fvIdent && SameText(Value.Text, Text);
}

std::vector<std::string> SplitPath(const std::string& Name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = Name.find('.', start);
    parts.push_back(Name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

[[noreturn]] void NoProperty(const std::string& Name) {
  throw EReadError("Property " + Name + " does not exist");
}

}  // namespace

void TFiler::SetComponentState(TComponent* Component, TComponentStateItem Item, bool On) {
  if (On)
    Component->state_.Include(Item);
  else
    Component->state_.Exclude(Item);
}

// ---------------------------------------------------------------- reader

struct TReader::TFixup {
  TPersistent* Instance;
  const TPropInfo* Prop;
  std::string Name;
  std::string Where;
};

struct TReader::TCursor {
  const TFormValue* First;
  size_t Count;
  size_t Index;
};

TReader::TReader(TStream* Stream) : FStream(Stream) {}

TReader::~TReader() = default;

TComponent* TReader::ReadRootComponent(TComponent* Root) {
  if (FStream == nullptr) throw EReadError("No form description to read");
  const int64_t size = FStream->GetSize() - FStream->GetPosition();
  if (size < 0 || size > static_cast<int64_t>(detail::kMaxFormTextSize))
    throw EReadError(std::string(kErrorPrefix) + "form: the description is too large");
  std::string text(static_cast<size_t>(size), '\0');
  if (size > 0) FStream->ReadBuffer(text.data(), static_cast<int32_t>(size));
  FTree = std::make_unique<TFormObject>(detail::ParseFormText(text));
  const TFormObject& object = *FTree;

  std::unique_ptr<TComponent> ownRoot;
  if (Root == nullptr) {
    try {
      TClass cls = FindClass(object.ClassName);
      if (!cls->InheritsFrom(TComponent::StaticClass()))
        throw EReadError(object.ClassName + " is not a component class");
      ownRoot.reset(static_cast<TComponent*>(cls->Create(nullptr)));
    } catch (Exception& E) {
      std::unique_ptr<Exception> copy(E.Clone());
      copy->Message = kErrorPrefix + object.Name + ": " + E.Message;
      copy->Raise();
    }
    Root = ownRoot.get();
  }
  FRoot = Root;
  FOwner = Root;
  FParent = Root;
  FLoaded.clear();
  FCreated.clear();
  FFixups.clear();
  try {
    SetComponentState(Root, csLoading, true);
    SetComponentState(Root, csReading, true);
    FLoaded.push_back(Root);
    if (Root->GetName().empty() && !object.Name.empty()) {
      FPropPath = "Name";
      Root->SetName(object.Name);
      FPropPath.clear();
    }
    FObject = &object;
    Root->ReadState(this);
    ResolveFixups();
  } catch (...) {
    // Nothing half-read stays: the components made here go, the last first
    // so that none outlives its owner.
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) delete *it;
    FCreated.clear();
    FLoaded.clear();
    SetComponentState(Root, csReading, false);
    SetComponentState(Root, csLoading, false);
    throw;
  }
  for (TComponent* c : FLoaded) SetComponentState(c, csReading, false);
  const std::vector<TComponent*> loaded = std::move(FLoaded);
  FLoaded.clear();
  FCreated.clear();
  for (TComponent* c : loaded) c->Loaded();
  ownRoot.release();
  return Root;
}

void TReader::ReadData(TComponent* Instance) {
  if (FObject == nullptr) return;
  const TFormObject& object = *FObject;
  ReadProperties(Instance, object.Properties);
  TComponent* oldParent = FParent;
  TComponent* oldOwner = FOwner;
  FParent = Instance->GetChildParent();
  FOwner = Instance->GetChildOwner();
  if (FOwner == nullptr) FOwner = FRoot;
  for (const TFormObject& child : object.Children) ReadComponent(child);
  FParent = oldParent;
  FOwner = oldOwner;
  FObject = &object;
}

void TReader::ReadComponent(const TFormObject& Object) {
  const std::string where = FRoot->GetName() + "." + Object.Name;
  TComponent* instance = nullptr;
  try {
    TClass cls = FindClass(Object.ClassName);
    if (!cls->InheritsFrom(TComponent::StaticClass()))
      throw EReadError(Object.ClassName + " is not a component class");
    instance = static_cast<TComponent*>(cls->Create(FOwner));
    FCreated.push_back(instance);
    SetComponentState(instance, csLoading, true);
    SetComponentState(instance, csReading, true);
    instance->SetName(Object.Name);
  } catch (Exception& E) {
    if (E.Message.rfind(kErrorPrefix, 0) == 0) throw;
    std::unique_ptr<Exception> copy(E.Clone());
    copy->Message = kErrorPrefix + where + ": " + E.Message;
    copy->Raise();
  }
  if (instance->HasParent()) instance->SetParentComponent(FParent);
  FLoaded.push_back(instance);
  const TFormObject* outer = FObject;
  FObject = &Object;
  instance->ReadState(this);
  FObject = outer;
}

void TReader::ReadProperties(TPersistent* Instance, const std::vector<TFormProperty>& Props) {
  const std::string prefix = FPropPath;
  for (const TFormProperty& p : Props) {
    FPropPath = prefix + p.Name;
    try {
      ReadProperty(Instance, p);
    } catch (Exception& E) {
      if (E.Message.rfind(kErrorPrefix, 0) == 0) throw;
      std::string where = FRoot->GetName();
      if (FObject != nullptr && FObject != FTree.get()) where += "." + FObject->Name;
      where += "." + FPropPath;
      std::unique_ptr<Exception> copy(E.Clone());
      copy->Message = kErrorPrefix + where + ": " + E.Message;
      FPropPath = prefix;
      copy->Raise();
    }
  }
  FPropPath = prefix;
}

void TReader::ReadProperty(TPersistent* Instance, const TFormProperty& Prop) {
  const std::vector<std::string> parts = SplitPath(Prop.Name);
  TPersistent* target = Instance;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const TPropInfo* info = GetPropInfo(target, parts[i]);
    if (info == nullptr || info->Kind != tkClass) NoProperty(Prop.Name);
    target = dynamic_cast<TPersistent*>(info->GetObject(target));
    if (target == nullptr) NoProperty(Prop.Name);
  }
  const TPropInfo* info = GetPropInfo(target, parts.back());
  if (info != nullptr)
    SetPropValue(target, *info, Prop.Value);
  else
    ReadDefinedProperty(target, parts.back(), Prop.Value);
}

void TReader::SetPropValue(TPersistent* Instance, const TPropInfo& Info, const TFormValue& Value) {
  if (Info.IsReadOnly()) throw EReadError("Property " + Info.Name + " is read-only");
  switch (Info.Kind) {
    case tkInteger:
      if (Value.Type != detail::fvInteger) InvalidValue();
      Info.SetOrd(Instance, Value.Integer);
      return;
    case tkBoolean:
      if (IsIdent(Value, "True"))
        Info.SetOrd(Instance, 1);
      else if (IsIdent(Value, "False"))
        Info.SetOrd(Instance, 0);
      else
        InvalidValue();
      return;
    case tkEnumeration: {
      if (Value.Type != detail::fvIdent) InvalidValue();
      const int64_t v = GetEnumValue(*Info.EnumType, Value.Text);
      if (v < 0) InvalidValue();
      Info.SetOrd(Instance, v);
      return;
    }
    case tkSet: {
      if (Value.Type != detail::fvSet) InvalidValue();
      uint64_t bits = 0;
      for (const std::string& name : Value.Names) {
        const int64_t v = GetEnumValue(*Info.EnumType, name);
        if (v < 0 || v >= 64) InvalidValue();
        bits |= uint64_t{1} << v;
      }
      Info.SetOrd(Instance, static_cast<int64_t>(bits));
      return;
    }
    case tkString:
      if (Value.Type != detail::fvString) InvalidValue();
      Info.SetStr(Instance, Value.Text);
      return;
    case tkFloat:
      if (Value.Type == detail::fvFloat)
        Info.SetFloat(Instance, Value.Float);
      else if (Value.Type == detail::fvInteger)
        Info.SetFloat(Instance, static_cast<double>(Value.Integer));
      else
        InvalidValue();
      return;
    case tkComponent:
      if (Value.Type != detail::fvIdent) InvalidValue();
      if (SameText(Value.Text, "nil")) {
        Info.SetObject(Instance, nullptr);
        return;
      }
      {
        std::string where = FRoot->GetName();
        if (FObject != nullptr && FObject != FTree.get()) where += "." + FObject->Name;
        FFixups.push_back(TFixup{Instance, &Info, Value.Text, where + "." + FPropPath});
      }
      return;
    case tkMethod: {
      if (Value.Type != detail::fvIdent) InvalidValue();
      if (SameText(Value.Text, "nil")) return;
      const TMethodInfo* method = FindPublishedMethod(FRoot->ClassType(), Value.Text);
      if (method == nullptr) throw EMethodNotFound("Method " + Value.Text + " not found");
      if (method->EventType != Info.EventType)
        throw EReadError("Method " + Value.Text + " does not fit " + Info.Name);
      Info.SetMethod(Instance, method->Bind(FRoot));
      return;
    }
    case tkClass:
      // A sub-object is read through its own properties (Font.Color).
      if (IsIdent(Value, "nil")) return;
      InvalidValue();
    case tkCollection: {
      if (Value.Type != detail::fvCollection) InvalidValue();
      auto* collection = dynamic_cast<TCollection*>(Info.GetObject(Instance));
      if (collection == nullptr) InvalidValue();
      collection->BeginUpdate();
      const std::string outer = FPropPath;
      try {
        collection->Clear();
        for (size_t i = 0; i < Value.CollectionItems.size(); ++i) {
          TCollectionItem* item = collection->Add();
          FPropPath = outer + "[" + std::to_string(i) + "].";
          ReadProperties(item, Value.CollectionItems[i].Properties);
        }
      } catch (...) {
        FPropPath = outer;
        collection->EndUpdate();
        throw;
      }
      FPropPath = outer;
      collection->EndUpdate();
      return;
    }
  }
}

void TReader::ReadDefinedProperty(TPersistent* Instance, const std::string& Name,
                                  const TFormValue& Value) {
  FDefinedName = Name;
  FDefinedFound = false;
  FDefinedValue = &Value;
  FCursors.assign(1, TCursor{&Value, 1, 0});
  try {
    DefinePropertiesOf(Instance, this);
  } catch (...) {
    FCursors.clear();
    FDefinedValue = nullptr;
    throw;
  }
  FCursors.clear();
  FDefinedValue = nullptr;
  // The value was parsed whole, so whatever the reader left of it is gone
  // with it: the next property starts cleanly.
  if (!FDefinedFound) NoProperty(Name);
}

void TReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                             const TWriterProc&, bool) {
  if (FDefinedFound || FDefinedValue == nullptr || !ReadData || !SameText(Name, FDefinedName))
    return;
  FDefinedFound = true;
  ReadData(this);
}

void TReader::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                   const TStreamProc&, bool) {
  if (FDefinedFound || FDefinedValue == nullptr || !ReadData || !SameText(Name, FDefinedName))
    return;
  FDefinedFound = true;
  const TFormValue& value = Take();
  if (value.Type != detail::fvBinary) InvalidValue();
  TMemoryStream data;
  if (!value.Text.empty())
    data.WriteBuffer(value.Text.data(), static_cast<int32_t>(value.Text.size()));
  data.SetPosition(0);
  ReadData(&data);
}

void TReader::ResolveFixups() {
  for (const TFixup& f : FFixups) {
    TComponent* target = nullptr;
    const std::vector<std::string> parts = SplitPath(f.Name);
    if (parts.size() == 1) {
      target = SameText(f.Name, FRoot->GetName()) ? FRoot : FRoot->FindComponent(f.Name);
    } else if (parts.size() == 2 && SameText(parts[0], FRoot->GetName())) {
      target = FRoot->FindComponent(parts[1]);
    }
    std::string problem;
    if (target == nullptr)
      problem = "Invalid reference " + f.Name;
    else if (f.Prop->PropClass != nullptr && !target->InheritsFrom(f.Prop->PropClass))
      problem = f.Name + " is not a " + f.Prop->PropClass->Name;
    if (!problem.empty()) throw EReadError(kErrorPrefix + f.Where + ": " + problem);
    try {
      f.Prop->SetObject(f.Instance, target);
    } catch (Exception& E) {
      std::unique_ptr<Exception> copy(E.Clone());
      copy->Message = kErrorPrefix + f.Where + ": " + E.Message;
      copy->Raise();
    }
  }
  FFixups.clear();
}

void TReader::InvalidValue() { throw EReadError("Invalid property value"); }

const TFormValue& TReader::Peek() {
  if (FCursors.empty()) InvalidValue();
  const TCursor& c = FCursors.back();
  if (c.Index >= c.Count) InvalidValue();
  return c.First[c.Index];
}

const TFormValue& TReader::Take() {
  const TFormValue& v = Peek();
  ++FCursors.back().Index;
  return v;
}

TValueType TReader::NextValue() {
  if (FCursors.empty() || FCursors.back().Index >= FCursors.back().Count) return vaNull;
  const TFormValue& v = Peek();
  switch (v.Type) {
    case detail::fvInteger: return vaInteger;
    case detail::fvFloat: return vaExtended;
    case detail::fvString: return vaString;
    case detail::fvSet: return vaSet;
    case detail::fvList: return vaList;
    case detail::fvCollection: return vaCollection;
    case detail::fvBinary: return vaBinary;
    case detail::fvIdent: break;
  }
  if (IsIdent(v, "True")) return vaTrue;
  if (IsIdent(v, "False")) return vaFalse;
  if (IsIdent(v, "nil")) return vaNil;
  return vaIdent;
}

bool TReader::ReadBoolean() {
  const TFormValue& v = Peek();
  bool result = false;
  if (IsIdent(v, "True"))
    result = true;
  else if (!IsIdent(v, "False"))
    InvalidValue();
  Take();
  return result;
}

std::string TReader::ReadIdent() {
  const TFormValue& v = Peek();
  if (v.Type != detail::fvIdent) InvalidValue();
  return Take().Text;
}

int32_t TReader::ReadInteger() {
  const int64_t v = ReadInt64();
  if (v < INT32_MIN || v > INT32_MAX) throw EReadError("Invalid property value");
  return static_cast<int32_t>(v);
}

int64_t TReader::ReadInt64() {
  if (Peek().Type != detail::fvInteger) InvalidValue();
  return Take().Integer;
}

double TReader::ReadFloat() {
  const TFormValue& v = Peek();
  if (v.Type == detail::fvFloat) return Take().Float;
  if (v.Type == detail::fvInteger) return static_cast<double>(Take().Integer);
  InvalidValue();
}

std::string TReader::ReadString() {
  if (Peek().Type != detail::fvString) InvalidValue();
  return Take().Text;
}

void TReader::ReadListBegin() {
  if (Peek().Type != detail::fvList) InvalidValue();
  const TFormValue& list = Take();
  FCursors.push_back(TCursor{list.Items.data(), list.Items.size(), 0});
}

bool TReader::EndOfList() {
  return FCursors.empty() || FCursors.back().Index >= FCursors.back().Count;
}

void TReader::ReadListEnd() {
  if (FCursors.size() < 2 || !EndOfList()) InvalidValue();
  FCursors.pop_back();
}

void TReader::SkipValue() { Take(); }

// ---------------------------------------------------------------- writer

TWriter::TWriter(TStream* Stream) : FStream(Stream) {}

TWriter::~TWriter() = default;

void TWriter::WriteRootComponent(TComponent* Root) {
  FRoot = Root;
  TFormObject object;
  BuildComponent(Root, object);
  const std::string text = detail::PrintFormText(object);
  FStream->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TWriter::WriteComponent(TComponent* Instance) {
  if (FRoot == nullptr) FRoot = Instance;
  TFormObject object;
  BuildComponent(Instance, object);
  const std::string text = detail::PrintFormText(object);
  FStream->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TWriter::BuildComponent(TComponent* Instance, TFormObject& Object) {
  struct TWriting {
    TComponent* C;
    ~TWriting() { SetComponentState(C, csWriting, false); }
  } writing{Instance};
  SetComponentState(Instance, csWriting, true);
  Object.Name = Instance->GetName();
  Object.ClassName = Instance->ClassName();
  BuildProperties(Instance, std::string(), Object.Properties, 0);
  Instance->GetChildren(
      [&](TComponent* Child) {
        Object.Children.emplace_back();
        BuildComponent(Child, Object.Children.back());
      },
      FRoot);
}

void TWriter::BuildProperties(TPersistent* Instance, const std::string& Prefix,
                              std::vector<TFormProperty>& Out, int Depth) {
  if (Instance == nullptr || Depth > kMaxWriteDepth) return;
  auto add = [&](const TPropInfo* Info, TFormValue Value) {
    Out.push_back(TFormProperty{Prefix + Info->Name, std::move(Value), 0});
  };
  for (const TPropInfo* info : GetPropList(Instance->ClassType())) {
    if (info->Stored && !info->Stored(Instance)) continue;
    TFormValue value;
    switch (info->Kind) {
      case tkInteger:
      case tkEnumeration:
      case tkBoolean:
      case tkSet: {
        if (!info->SetOrd) continue;
        const int64_t v = info->GetOrd(Instance);
        if (info->Default && *info->Default == v) continue;
        if (info->Kind == tkInteger) {
          value.Type = detail::fvInteger;
          value.Integer = v;
        } else if (info->Kind == tkBoolean) {
          value.Text = v != 0 ? "True" : "False";
        } else if (info->Kind == tkEnumeration) {
          value.Text = GetEnumName(*info->EnumType, v);
          if (value.Text.empty()) continue;  // no name to store it by
        } else {
          value.Type = detail::fvSet;
          for (size_t i = 0; i < info->EnumType->Names.size() && i < 64; ++i)
            if ((static_cast<uint64_t>(v) >> i) & 1) value.Names.push_back(info->EnumType->Names[i]);
        }
        add(info, std::move(value));
        break;
      }
      case tkString: {
        if (!info->SetStr) continue;
        value.Type = detail::fvString;
        value.Text = info->GetStr(Instance);
        if (value.Text.empty()) continue;
        add(info, std::move(value));
        break;
      }
      case tkFloat: {
        if (!info->SetFloat) continue;
        value.Type = detail::fvFloat;
        value.Float = info->GetFloat(Instance);
        if (value.Float == 0 || !std::isfinite(value.Float)) continue;
        add(info, std::move(value));
        break;
      }
      case tkClass: {
        auto* sub = dynamic_cast<TPersistent*>(info->GetObject(Instance));
        // A component is a reference, not a part of this object.
        if (sub == nullptr || dynamic_cast<TComponent*>(sub) != nullptr) continue;
        BuildProperties(sub, Prefix + info->Name + ".", Out, Depth + 1);
        break;
      }
      case tkCollection: {
        auto* collection = dynamic_cast<TCollection*>(info->GetObject(Instance));
        if (collection == nullptr || collection->GetCount() == 0) continue;
        value.Type = detail::fvCollection;
        for (int32_t i = 0; i < collection->GetCount(); ++i) {
          value.CollectionItems.emplace_back();
          BuildProperties(collection->GetItem(i), std::string(),
                          value.CollectionItems.back().Properties, Depth + 1);
        }
        add(info, std::move(value));
        break;
      }
      case tkComponent: {
        if (!info->SetObject) continue;
        auto* component = dynamic_cast<TComponent*>(info->GetObject(Instance));
        if (component == nullptr) continue;
        value.Text = ReferenceName(component);
        if (value.Text.empty()) continue;
        add(info, std::move(value));
        break;
      }
      case tkMethod: {
        if (!info->SetMethod || FRoot == nullptr) continue;
        const TMethodInfo* method = FindMethodOf(FRoot, *info, info->GetMethod(Instance));
        if (method == nullptr) continue;
        value.Text = method->Name;
        add(info, std::move(value));
        break;
      }
    }
  }
  std::vector<TFormProperty>* outerOut = FDefinedOut;
  const std::string outerPrefix = FDefinedPrefix;
  FDefinedOut = &Out;
  FDefinedPrefix = Prefix;
  try {
    DefinePropertiesOf(Instance, this);
  } catch (...) {
    FDefinedOut = outerOut;
    FDefinedPrefix = outerPrefix;
    FValues.clear();
    throw;
  }
  FDefinedOut = outerOut;
  FDefinedPrefix = outerPrefix;
}

void TWriter::DefineProperty(const std::string& Name, const TReaderProc&,
                             const TWriterProc& WriteData, bool HasData) {
  if (!HasData || !WriteData || FDefinedOut == nullptr) return;
  FValues.assign(1, {});
  WriteData(this);
  if (FValues.size() != 1 || FValues[0].size() != 1)
    throw EWriteError("Property " + Name + " must write one value");
  FDefinedOut->push_back(TFormProperty{FDefinedPrefix + Name, std::move(FValues[0][0]), 0});
  FValues.clear();
}

void TWriter::DefineBinaryProperty(const std::string& Name, const TStreamProc&,
                                   const TStreamProc& WriteData, bool HasData) {
  if (!HasData || !WriteData || FDefinedOut == nullptr) return;
  TMemoryStream data;
  WriteData(&data);
  TFormValue value;
  value.Type = detail::fvBinary;
  value.Text.assign(static_cast<const char*>(data.GetMemory()),
                    static_cast<size_t>(data.GetSize()));
  FDefinedOut->push_back(TFormProperty{FDefinedPrefix + Name, std::move(value), 0});
}

void TWriter::AddValue(TFormValue Value) {
  if (FValues.empty()) throw EWriteError("No property is being written");
  FValues.back().push_back(std::move(Value));
}

void TWriter::WriteBoolean(bool Value) { WriteIdent(Value ? "True" : "False"); }

void TWriter::WriteIdent(const std::string& Value) {
  TFormValue v;
  v.Type = detail::fvIdent;
  v.Text = Value;
  AddValue(std::move(v));
}

void TWriter::WriteInteger(int64_t Value) {
  TFormValue v;
  v.Type = detail::fvInteger;
  v.Integer = Value;
  AddValue(std::move(v));
}

void TWriter::WriteFloat(double Value) {
  if (!std::isfinite(Value)) throw EWriteError("Invalid floating point value");
  TFormValue v;
  v.Type = detail::fvFloat;
  v.Float = Value;
  AddValue(std::move(v));
}

void TWriter::WriteString(const std::string& Value) {
  TFormValue v;
  v.Type = detail::fvString;
  v.Text = Value;
  AddValue(std::move(v));
}

void TWriter::WriteListBegin() {
  if (FValues.empty()) throw EWriteError("No property is being written");
  FValues.emplace_back();
}

void TWriter::WriteListEnd() {
  if (FValues.size() < 2) throw EWriteError("List end without a list");
  TFormValue list;
  list.Type = detail::fvList;
  list.Items = std::move(FValues.back());
  FValues.pop_back();
  AddValue(std::move(list));
}

std::string TWriter::ReferenceName(TComponent* Component) const {
  if (Component == FRoot) return FRoot->GetName();
  if (Component->GetName().empty()) return std::string();
  TPersistent* owner = Component->GetOwner();
  if (owner == FRoot) return Component->GetName();
  auto* ownerComponent = dynamic_cast<TComponent*>(owner);
  if (ownerComponent == nullptr || ownerComponent->GetName().empty()) return std::string();
  return ownerComponent->GetName() + "." + Component->GetName();
}

// ---------------------------------------------------------------- helpers

TComponent* ReadComponentFromStream(TStream* Stream, TComponent* Instance) {
  TReader reader(Stream);
  return reader.ReadRootComponent(Instance);
}

void WriteComponentToStream(TStream* Stream, TComponent* Instance) {
  TWriter writer(Stream);
  writer.WriteRootComponent(Instance);
}

bool ReadComponentRes(const std::string& ResName, TComponent* Instance) {
  if (FindResource(HInstance, ResName, RT_RCDATA) == nullptr) return false;
  TResourceStream stream(HInstance, ResName, RT_RCDATA);
  ReadComponentFromStream(&stream, Instance);
  return true;
}

bool InitComponentRes(TComponent* Instance) {
  return ReadComponentRes(Instance->ClassName(), Instance);
}

namespace {
void CopyRest(TStream* Input, TStream* Output) {
  const int64_t count = Input->GetSize() - Input->GetPosition();
  if (count > 0) Output->CopyFrom(Input, count);
}
}  // namespace

void ObjectBinaryToText(TStream* Input, TStream* Output) { CopyRest(Input, Output); }

void ObjectTextToBinary(TStream* Input, TStream* Output) { CopyRest(Input, Output); }

}  // namespace plat
