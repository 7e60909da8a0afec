/*
 * Converts component trees to form text and back. TReader reads the rest of a stream as text and
 * parses it into a TFormObject tree. ReadRootComponent prepares the root and calls its ReadState;
 * ReadData applies the current object's properties and reads its children, and ReadComponent
 * creates each child, points FObject at it and calls its ReadState. Component references are kept
 * as fixups and bound once the whole tree exists, and Loaded then runs on every read component.
 * TWriter builds a TFormObject from published properties and children and prints it. Unpublished
 * data goes through DefinePropertiesOf: the reader answers one requested name, while the writer
 * collects every defined property.
 */
#include "platform/rtl/filer.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/collections.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/internal/form_text.h"
#include "platform/rtl/published.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/rtl_messages.h"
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

// Sub-objects that reach back to their owner must not write forever.
constexpr int kMaxWriteDepth = 16;

// Only identifier values match, compared with SameText, so a quoted string "True" never counts as
// a boolean.
bool IsIdent(const TFormValue& Value, const char* Text) {
  return Value.Type == detail::fvIdent && SameText(Value.Text, Text);
}

// Splits on every dot and keeps empty pieces, so the result is never empty: "Font.Color" gives
// {Font, Color}, "A..B" gives {A, "", B}, and "" gives {""}.
std::vector<std::string> SplitPath(const std::string& Name) {
  std::vector<std::string> Parts;
  size_t Start = 0;
  for (;;) {
    const size_t Dot = Name.find('.', Start);
    Parts.push_back(Name.substr(Start, Dot == std::string::npos ? std::string::npos : Dot - Start));
    if (Dot == std::string::npos) return Parts;
    Start = Dot + 1;
  }
}

// Used both for an unknown leaf name and for a dotted path whose middle step is not a non-null
// sub-object.
[[noreturn]] void NoProperty(const std::string& Name) {
  throw EReadError(Format(sUnknownProperty, {Name}));
}

}  // namespace

// Flips one flag in the component's FState; the reader and writer use it for csLoading, csReading
// and csWriting.
void TFiler::SetComponentState(TComponent* Component, TComponentStateItem Item, bool On) {
  if (On)
    Component->FState.Include(Item);
  else
    Component->FState.Exclude(Item);
}

// ---------------------------------------------------------------- reader

struct TReader::TFixup {
  // The object whose property receives the reference once the whole tree exists.
  TPersistent* Instance;
  // The property to set; its PropClass, when present, is checked against the component that is
  // found.
  const TPropInfo* Prop;
  // The reference as written: either a single name or Root.Component.
  std::string Name;
  // Root.Object.PropertyPath at the time the value was read, used as the location in error
  // messages.
  std::string Where;
};

// A position in a run of sibling values: Count values from First, with Index the next one to read.
// ReadDefinedProperty starts a one-value cursor, each ReadListBegin pushes a cursor over the
// list's items and ReadListEnd pops it.
struct TReader::TCursor {
  const TFormValue* First;
  size_t Count;
  size_t Index;
};

TReader::TReader(TStream* Stream) : FStream(Stream) {}

// Defaulted here, where TFixup and TCursor are complete types, so the members holding them can be
// destroyed.
TReader::~TReader() = default;

TComponent* TReader::ReadRootComponent(TComponent* Root) {
  if (FStream == nullptr) throw EReadError(sNoFormDescription);
  // Reads from the current position to the end; a negative remainder or one above kMaxFormTextSize
  // is refused before any buffer is allocated.
  const int64_t Size = FStream->GetSize() - FStream->GetPosition();
  if (Size < 0 || Size > static_cast<int64_t>(detail::kMaxFormTextSize))
    throw EReadError(Format(sErrorReading, {"form", sFormTooLarge}));
  std::string Text(static_cast<size_t>(Size), '\0');
  if (Size > 0) FStream->ReadBuffer(Text.data(), static_cast<int32_t>(Size));
  // FTree stays alive for the whole read because FObject, the cursors and FDefinedValue all point
  // into it.
  FTree = std::make_unique<TFormObject>(detail::ParseFormText(Text));
  const TFormObject& Object = *FTree;

  std::unique_ptr<TComponent> OwnRoot;
  // With no Root given, the class named in the text is created with no owner and held by OwnRoot,
  // so a failure later deletes it; the release at the end hands it to the caller.
  if (Root == nullptr) {
    try {
      TClass Cls = FindClass(Object.ClassName);
      if (!Cls->InheritsFrom(TComponent::StaticClass()))
        throw EReadError(Format(sNotComponentClass, {Object.ClassName}));
      OwnRoot.reset(static_cast<TComponent*>(Cls->Create(nullptr)));
    } catch (Exception& E) {
      std::unique_ptr<Exception> Copy(E.Clone());
      Copy->Message = Format(sErrorReading, {Object.Name, E.Message});
      Copy->Raise();
    }
    Root = OwnRoot.get();
  }
  // At the top level the root is owner and parent of the children; ReadData saves and restores
  // both around each deeper level.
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
    // A root that already has a name keeps it; the name from the text only goes to an unnamed
    // root.
    if (Root->GetName().empty() && !Object.Name.empty()) {
      FPropPath = "Name";
      Root->SetName(Object.Name);
      FPropPath.clear();
    }
    FObject = &Object;
    // FObject is the tree's root object, so a ReadData call made during ReadState applies the
    // top-level properties and children.
    Root->ReadState(this);
    // Fixups run only after the whole tree is read, so a property can refer to a component
    // declared later in the text.
    ResolveFixups();
  } catch (...) {
    // Nothing half-read stays: the components made here go, the last first
    // so that none outlives its owner.
    for (auto It = FCreated.rbegin(); It != FCreated.rend(); ++It) delete *It;
    FCreated.clear();
    FLoaded.clear();
    // Only the root's flags are cleared; a root held by OwnRoot is deleted as the rethrow unwinds.
    SetComponentState(Root, csReading, false);
    SetComponentState(Root, csLoading, false);
    throw;
  }
  // On success csReading is cleared on every loaded component first, then Loaded runs on each in
  // the order they were read, root first.
  for (TComponent* c : FLoaded) SetComponentState(c, csReading, false);
  // The list is moved out and the reader's lists are emptied before any Loaded call, which runs
  // outside the cleanup above.
  const std::vector<TComponent*> Loaded = std::move(FLoaded);
  FLoaded.clear();
  FCreated.clear();
  for (TComponent* c : Loaded) c->Loaded();
  // Ownership of a root created here passes to the caller.
  OwnRoot.release();
  return Root;
}

// Does nothing when no form object is current. Children are created with the parent and owner the
// instance reports, with the owner falling back to the root when GetChildOwner gives null; both
// are restored afterwards so that siblings see the outer values.
void TReader::ReadData(TComponent* Instance) {
  if (FObject == nullptr) return;
  const TFormObject& Object = *FObject;
  ReadProperties(Instance, Object.Properties);
  TComponent* OldParent = FParent;
  TComponent* OldOwner = FOwner;
  FParent = Instance->GetChildParent();
  FOwner = Instance->GetChildOwner();
  if (FOwner == nullptr) FOwner = FRoot;
  for (const TFormObject& Child : Object.Children) ReadComponent(Child);
  FParent = OldParent;
  FOwner = OldOwner;
  // Each child set and reset FObject around its own ReadState; this puts the current object back
  // explicitly.
  FObject = &Object;
}

void TReader::ReadComponent(const TFormObject& Object) {
  // Errors while creating or naming the component are located as Root.Name, for example
  // Form1.Button1.
  const std::string Where = FRoot->GetName() + "." + Object.Name;
  TComponent* Instance = nullptr;
  try {
    TClass Cls = FindClass(Object.ClassName);
    if (!Cls->InheritsFrom(TComponent::StaticClass()))
      throw EReadError(Format(sNotComponentClass, {Object.ClassName}));
    // Recorded in FCreated right after creation, so a failure anywhere later in the read deletes
    // it.
    Instance = static_cast<TComponent*>(Cls->Create(FOwner));
    FCreated.push_back(Instance);
    SetComponentState(Instance, csLoading, true);
    SetComponentState(Instance, csReading, true);
    Instance->SetName(Object.Name);
  } catch (Exception& E) {
    // A message that already starts with sErrorReadingPrefix was located by an inner read and is
    // rethrown unchanged, so the location appears only once.
    if (E.Message.rfind(sErrorReadingPrefix, 0) == 0) throw;
    std::unique_ptr<Exception> Copy(E.Clone());
    Copy->Message = Format(sErrorReading, {Where, E.Message});
    Copy->Raise();
  }
  // Only components that report HasParent are attached to the current parent; the others just have
  // an owner.
  if (Instance->HasParent()) Instance->SetParentComponent(FParent);
  FLoaded.push_back(Instance);
  // FObject is switched to this object for ReadState and put back afterwards, so the caller's loop
  // continues with its own object.
  const TFormObject* Outer = FObject;
  FObject = &Object;
  Instance->ReadState(this);
  FObject = Outer;
}

// FPropPath holds the dotted path of the property being read. It is the bare name at the top level
// and Items[0].Caption inside a collection item. Prefix is restored after the loop and on error,
// so a path never leaks into the next property.
void TReader::ReadProperties(TPersistent* Instance, const std::vector<TFormProperty>& Props) {
  const std::string Prefix = FPropPath;
  for (const TFormProperty& p : Props) {
    FPropPath = Prefix + p.Name;
    try {
      ReadProperty(Instance, p);
    } catch (Exception& E) {
      if (E.Message.rfind(sErrorReadingPrefix, 0) == 0) throw;
      // For root Form1, object Button1 and path Font.Color the location is
      // Form1.Button1.Font.Color; properties of the root object itself leave out the middle part.
      std::string Where = FRoot->GetName();
      if (FObject != nullptr && FObject != FTree.get()) Where += "." + FObject->Name;
      Where += "." + FPropPath;
      std::unique_ptr<Exception> Copy(E.Clone());
      Copy->Message = Format(sErrorReading, {Where, E.Message});
      FPropPath = Prefix;
      Copy->Raise();
    }
  }
  FPropPath = Prefix;
}

// Every part except the last must be a tkClass property holding a non-null TPersistent, so for
// Font.Color the Font object is followed and Color is set on it. A last part with no published
// property is offered to the instance's defined properties.
void TReader::ReadProperty(TPersistent* Instance, const TFormProperty& Prop) {
  const std::vector<std::string> Parts = SplitPath(Prop.Name);
  TPersistent* Target = Instance;
  for (size_t i = 0; i + 1 < Parts.size(); ++i) {
    const TPropInfo* Info = GetPropInfo(Target, Parts[i]);
    if (Info == nullptr || Info->Kind != tkClass) NoProperty(Prop.Name);
    Target = dynamic_cast<TPersistent*>(Info->GetObject(Target));
    if (Target == nullptr) NoProperty(Prop.Name);
  }
  const TPropInfo* Info = GetPropInfo(Target, Parts.back());
  if (Info != nullptr)
    SetPropValue(Target, *Info, Prop.Value);
  else
    ReadDefinedProperty(Target, Parts.back(), Prop.Value);
}

// Converts one parsed value to the property's kind and rejects any mismatched value type with
// InvalidValue; read-only properties are refused before anything else.
void TReader::SetPropValue(TPersistent* Instance, const TPropInfo& Info, const TFormValue& Value) {
  if (Info.IsReadOnly()) throw EReadError(Format(sReadOnlyProperty, {Info.Name}));
  switch (Info.Kind) {
    case tkInteger: {
      int64_t v = Value.Integer;
      // A number, or a name of the property's type (clBtnFace, crHandPoint).
      if (Value.Type != detail::fvInteger &&
          (Value.Type != detail::fvIdent || Info.IntegerType == nullptr ||
           !IdentToInt(*Info.IntegerType, Value.Text, v)))
        InvalidValue();
      Info.SetOrd(Instance, v);
      return;
    }
    // Only the identifiers True and False are accepted, without regard to case; 1 or a string
    // "True" are invalid.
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
      // GetEnumValue gives a negative number for an unknown name, and such a name is refused.
      const int64_t v = GetEnumValue(*Info.EnumType, Value.Text);
      if (v < 0) InvalidValue();
      Info.SetOrd(Instance, v);
      return;
    }
    case tkSet: {
      if (Value.Type != detail::fvSet) InvalidValue();
      // Each name sets the bit of its ordinal, and ordinals of 64 or more cannot fit: names with
      // ordinals 0 and 2 give 1|4 = 5.
      uint64_t Bits = 0;
      for (const std::string& Name : Value.Names) {
        const int64_t v = GetEnumValue(*Info.EnumType, Name);
        if (v < 0 || v >= 64) InvalidValue();
        Bits |= uint64_t{1} << v;
      }
      Info.SetOrd(Instance, static_cast<int64_t>(Bits));
      return;
    }
    case tkString:
      if (Value.Type != detail::fvString) InvalidValue();
      Info.SetStr(Instance, Value.Text);
      return;
    case tkFloat:
      // Integers are widened, so a value written as 3 can fill a float property.
      if (Value.Type == detail::fvFloat)
        Info.SetFloat(Instance, Value.Float);
      else if (Value.Type == detail::fvInteger)
        Info.SetFloat(Instance, static_cast<double>(Value.Integer));
      else
        InvalidValue();
      return;
    // Only nil is set at once. Any other name, with its location, goes to FFixups, because the
    // target may be created later in the text.
    case tkComponent:
      if (Value.Type != detail::fvIdent) InvalidValue();
      if (SameText(Value.Text, "nil")) {
        Info.SetObject(Instance, nullptr);
        return;
      }
      {
        std::string Where = FRoot->GetName();
        if (FObject != nullptr && FObject != FTree.get()) Where += "." + FObject->Name;
        FFixups.push_back(TFixup{Instance, &Info, Value.Text, Where + "." + FPropPath});
      }
      return;
    case tkMethod: {
      if (Value.Type != detail::fvIdent) InvalidValue();
      // nil returns without touching the handler, so the existing one stays.
      if (SameText(Value.Text, "nil")) return;
      // Handlers must be published methods of the root's class, with an EventType equal to the
      // property's, and they are bound to the root.
      const TMethodInfo* Method = FindPublishedMethod(FRoot->ClassType(), Value.Text);
      if (Method == nullptr) throw EMethodNotFound(Format(sMethodNotFound, {Value.Text}));
      if (Method->EventType != Info.EventType)
        throw EReadError(Format(sMethodMismatch, {Value.Text, Info.Name}));
      Info.SetMethod(Instance, Method->Bind(FRoot));
      return;
    }
    case tkClass:
      // A sub-object is read through its own properties (Font.Color).
      if (IsIdent(Value, "nil")) return;
      InvalidValue();
    // The collection is cleared and rebuilt one item per parsed item inside BeginUpdate; EndUpdate
    // runs on both the normal and the error path, so every BeginUpdate is matched.
    case tkCollection: {
      if (Value.Type != detail::fvCollection) InvalidValue();
      auto* Collection = dynamic_cast<TCollection*>(Info.GetObject(Instance));
      if (Collection == nullptr) InvalidValue();
      Collection->BeginUpdate();
      const std::string Outer = FPropPath;
      try {
        Collection->Clear();
        for (size_t i = 0; i < Value.CollectionItems.size(); ++i) {
          TCollectionItem* Item = Collection->Add();
          // Item paths take the form Items[2]., so an error inside an item names it.
          FPropPath = Outer + "[" + std::to_string(i) + "].";
          ReadProperties(Item, Value.CollectionItems[i].Properties);
        }
      } catch (...) {
        FPropPath = Outer;
        Collection->EndUpdate();
        throw;
      }
      FPropPath = Outer;
      Collection->EndUpdate();
      return;
    }
  }
}

// Sets up a lookup for one name, then lets the instance define its properties; DefineProperty and
// DefineBinaryProperty ignore every other name. A name that no definition claims is reported as
// unknown.
void TReader::ReadDefinedProperty(TPersistent* Instance, const std::string& Name,
                                  const TFormValue& Value) {
  FDefinedName = Name;
  FDefinedFound = false;
  FDefinedValue = &Value;
  // A single cursor with Count 1, so the defining reader can take this value or enter it with
  // ReadListBegin, but a second top-level read fails.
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

// Runs only the first definition whose name matches and that has a reader; FDefinedFound is set
// before the reader runs, so later duplicates are skipped.
void TReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                             const TWriterProc&, bool) {
  if (FDefinedFound || FDefinedValue == nullptr || !ReadData || !SameText(Name, FDefinedName))
    return;
  FDefinedFound = true;
  ReadData(this);
}

// The stored bytes are copied into a memory stream rewound to the start, so the reader sees
// exactly them; an empty value gives an empty stream.
void TReader::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                   const TStreamProc&, bool) {
  if (FDefinedFound || FDefinedValue == nullptr || !ReadData || !SameText(Name, FDefinedName))
    return;
  FDefinedFound = true;
  const TFormValue& Value = Take();
  if (Value.Type != detail::fvBinary) InvalidValue();
  TMemoryStream Data;
  if (!Value.Text.empty())
    Data.WriteBuffer(Value.Text.data(), static_cast<int32_t>(Value.Text.size()));
  Data.SetPosition(0);
  ReadData(&Data);
}

// A single name matches the root's own name first, then FindComponent on the root. Two parts need
// the root's name first, so with root Form1 "Form1.Button1" looks up Button1. Any other shape,
// such as Other.Button1 or A.B.C, is unresolved. The target must also inherit from PropClass when
// one is given.
void TReader::ResolveFixups() {
  for (const TFixup& f : FFixups) {
    TComponent* Target = nullptr;
    const std::vector<std::string> Parts = SplitPath(f.Name);
    if (Parts.size() == 1) {
      Target = SameText(f.Name, FRoot->GetName()) ? FRoot : FRoot->FindComponent(f.Name);
    } else if (Parts.size() == 2 && SameText(Parts[0], FRoot->GetName())) {
      Target = FRoot->FindComponent(Parts[1]);
    }
    std::string Problem;
    if (Target == nullptr)
      Problem = Format(sInvalidReference, {f.Name});
    else if (f.Prop->PropClass != nullptr && !Target->InheritsFrom(f.Prop->PropClass))
      Problem = Format(sReferenceMismatch, {f.Name, f.Prop->PropClass->Name});
    // The first failing fixup ends the read, and the error carries the location recorded when the
    // value was read.
    if (!Problem.empty()) throw EReadError(Format(sErrorReading, {f.Where, Problem}));
    try {
      f.Prop->SetObject(f.Instance, Target);
    } catch (Exception& E) {
      std::unique_ptr<Exception> Copy(E.Clone());
      Copy->Message = Format(sErrorReading, {f.Where, E.Message});
      Copy->Raise();
    }
  }
  FFixups.clear();
}

// Raised without a location; ReadProperties adds one.
void TReader::InvalidValue() { throw EReadError(sInvalidPropertyValue); }

// Fails when no cursor is open or the current run is used up, so reading past the end of a list or
// of a defined value raises EReadError.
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

// Gives vaNull at the end of the current run instead of failing, so callers can loop until it;
// True, False and nil get their own codes, and any other identifier is vaIdent.
TValueType TReader::NextValue() {
  if (FCursors.empty() || FCursors.back().Index >= FCursors.back().Count) return vaNull;
  const TFormValue& v = Peek();
  switch (v.Type) {
    case detail::fvInteger:
      return vaInteger;
    case detail::fvFloat:
      return vaExtended;
    case detail::fvString:
      return vaString;
    case detail::fvSet:
      return vaSet;
    case detail::fvList:
      return vaList;
    case detail::fvCollection:
      return vaCollection;
    case detail::fvBinary:
      return vaBinary;
    case detail::fvIdent:
      break;
  }
  if (IsIdent(v, "True")) return vaTrue;
  if (IsIdent(v, "False")) return vaFalse;
  if (IsIdent(v, "nil")) return vaNil;
  return vaIdent;
}

// Checks the value before taking it, so a wrong value is refused without moving the cursor.
bool TReader::ReadBoolean() {
  const TFormValue& v = Peek();
  bool Result = false;
  if (IsIdent(v, "True"))
    Result = true;
  else if (!IsIdent(v, "False"))
    InvalidValue();
  Take();
  return Result;
}

std::string TReader::ReadIdent() {
  const TFormValue& v = Peek();
  if (v.Type != detail::fvIdent) InvalidValue();
  return Take().Text;
}

// Reads 64 bits and refuses anything outside the 32-bit range: 3000000000 fails here but passes
// ReadInt64.
Integer TReader::ReadInteger() {
  const int64_t v = ReadInt64();
  if (v < INT32_MIN || v > INT32_MAX) InvalidValue();
  return static_cast<Integer>(v);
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

// Takes the list as one value and pushes a cursor over its items; reads then come from the list
// until ReadListEnd.
void TReader::ReadListBegin() {
  if (Peek().Type != detail::fvList) InvalidValue();
  const TFormValue& List = Take();
  FCursors.push_back(TCursor{List.Items.data(), List.Items.size(), 0});
}

bool TReader::EndOfList() {
  return FCursors.empty() || FCursors.back().Index >= FCursors.back().Count;
}

// At least two cursors are required, so the base cursor of a defined value is never popped, and a
// list with unread items cannot be closed.
void TReader::ReadListEnd() {
  if (FCursors.size() < 2 || !EndOfList()) InvalidValue();
  FCursors.pop_back();
}

// Skips one value at the current level; a list counts as one value, items included.
void TReader::SkipValue() { Take(); }

// ---------------------------------------------------------------- writer

TWriter::TWriter(TStream* Stream) : FStream(Stream) {}

TWriter::~TWriter() = default;

// The whole tree is built in memory and written with a single WriteBuffer, so nothing reaches the
// stream if building fails.
void TWriter::WriteRootComponent(TComponent* Root) {
  FRoot = Root;
  TFormObject Object;
  BuildComponent(Root, Object);
  const std::string Text = detail::PrintFormText(Object);
  FStream->WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
}

// Instance becomes the root only when none is set yet; method and reference names are resolved
// against the root.
void TWriter::WriteComponent(TComponent* Instance) {
  if (FRoot == nullptr) FRoot = Instance;
  TFormObject Object;
  BuildComponent(Instance, Object);
  const std::string Text = detail::PrintFormText(Object);
  FStream->WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
}

// csWriting stays set while this component and its children are built; the local guard clears it
// on every way out, exceptions included.
void TWriter::BuildComponent(TComponent* Instance, TFormObject& Object) {
  struct TWriting {
    TComponent* C;
    ~TWriting() { SetComponentState(C, csWriting, false); }
  } Writing{Instance};
  SetComponentState(Instance, csWriting, true);
  Object.Name = Instance->GetName();
  Object.ClassName = Instance->ClassName();
  BuildProperties(Instance, std::string(), Object.Properties, 0);
  // GetChildren gets FRoot and a callback that appends one child object per call and fills it
  // recursively.
  Instance->GetChildren(
      [&](TComponent* Child) {
        Object.Children.emplace_back();
        BuildComponent(Child, Object.Children.back());
      },
      FRoot);
}

// Sub-objects are flattened under Prefix into entries such as Font.Color, and nothing is written
// below depth kMaxWriteDepth. A property is left out when its Stored callback returns false or
// when it equals what is assumed on reading: the default, an empty string, a zero float, an empty
// collection or no reference.
void TWriter::BuildProperties(TPersistent* Instance, const std::string& Prefix,
                              std::vector<TFormProperty>& Out, int Depth) {
  if (Instance == nullptr || Depth > kMaxWriteDepth) return;
  auto Add = [&](const TPropInfo* Info, TFormValue Value) {
    Out.push_back(TFormProperty{Prefix + Info->Name, std::move(Value), 0});
  };
  for (const TPropInfo* Info : GetPropList(Instance->ClassType())) {
    if (Info->Stored && !Info->Stored(Instance)) continue;
    TFormValue Value;
    switch (Info->Kind) {
      case tkInteger:
      case tkEnumeration:
      case tkBoolean:
      case tkSet: {
        // Only ordinal properties with a setter are written.
        if (!Info->SetOrd) continue;
        const int64_t v = Info->GetOrd(Instance);
        if (Info->Default && *Info->Default == v) continue;
        if (Info->Kind == tkInteger) {
          // An integer that has a name in its IntegerType is written as that identifier, any other
          // as a number, matching what SetPropValue accepts.
          if (Info->IntegerType == nullptr || !IntToIdent(*Info->IntegerType, v, Value.Text)) {
            Value.Type = detail::fvInteger;
            Value.Integer = v;
          }
        } else if (Info->Kind == tkBoolean) {
          Value.Text = v != 0 ? "True" : "False";
        } else if (Info->Kind == tkEnumeration) {
          Value.Text = GetEnumName(*Info->EnumType, v);
          // Bit i stands for the i-th enum name; bits past the name list or past 63 are dropped,
          // so v = 5 writes names 0 and 2.
          if (Value.Text.empty()) continue;  // no name to store it by
        } else {
          Value.Type = detail::fvSet;
          for (size_t i = 0; i < Info->EnumType->Names.size() && i < 64; ++i)
            if ((static_cast<uint64_t>(v) >> i) & 1)
              Value.Names.push_back(Info->EnumType->Names[i]);
        }
        Add(Info, std::move(Value));
        break;
      }
      case tkString: {
        if (!Info->SetStr) continue;
        Value.Type = detail::fvString;
        Value.Text = Info->GetStr(Instance);
        if (Value.Text.empty()) continue;
        Add(Info, std::move(Value));
        break;
      }
      case tkFloat: {
        if (!Info->SetFloat) continue;
        Value.Type = detail::fvFloat;
        Value.Float = Info->GetFloat(Instance);
        // NaN and infinities are left out together with zero.
        if (Value.Float == 0 || !std::isfinite(Value.Float)) continue;
        Add(Info, std::move(Value));
        break;
      }
      case tkClass: {
        auto* Sub = dynamic_cast<TPersistent*>(Info->GetObject(Instance));
        // A component is a reference, not a part of this object.
        if (Sub == nullptr || dynamic_cast<TComponent*>(Sub) != nullptr) continue;
        // A sub-object's properties are written under its name with one more level of depth, so a
        // cycle stops at the limit.
        BuildProperties(Sub, Prefix + Info->Name + ".", Out, Depth + 1);
        break;
      }
      case tkCollection: {
        auto* Collection = dynamic_cast<TCollection*>(Info->GetObject(Instance));
        if (Collection == nullptr || Collection->GetCount() == 0) continue;
        Value.Type = detail::fvCollection;
        // Each item gets its own entry list with unprefixed names, the form ReadProperties applies
        // to a fresh item.
        for (int32_t i = 0; i < Collection->GetCount(); ++i) {
          Value.CollectionItems.emplace_back();
          BuildProperties(Collection->GetItem(i), std::string(),
                          Value.CollectionItems.back().Properties, Depth + 1);
        }
        Add(Info, std::move(Value));
        break;
      }
      case tkComponent: {
        if (!Info->SetObject) continue;
        auto* Component = dynamic_cast<TComponent*>(Info->GetObject(Instance));
        if (Component == nullptr) continue;
        // A component that ReferenceName cannot name is left out.
        Value.Text = ReferenceName(Component);
        if (Value.Text.empty()) continue;
        Add(Info, std::move(Value));
        break;
      }
      case tkMethod: {
        if (!Info->SetMethod || FRoot == nullptr) continue;
        // A handler is stored by the name of the root method that FindMethodOf finds; a handler
        // without such a method is left out.
        const TMethodInfo* Method = FindMethodOf(FRoot, *Info, Info->GetMethod(Instance));
        if (Method == nullptr) continue;
        Value.Text = Method->Name;
        Add(Info, std::move(Value));
        break;
      }
    }
  }
  // This instance's defined properties go into Out under Prefix; the outer targets are saved and
  // restored around the call, on both paths.
  std::vector<TFormProperty>* OuterOut = FDefinedOut;
  const std::string OuterPrefix = FDefinedPrefix;
  FDefinedOut = &Out;
  FDefinedPrefix = Prefix;
  try {
    DefinePropertiesOf(Instance, this);
  } catch (...) {
    FDefinedOut = OuterOut;
    FDefinedPrefix = OuterPrefix;
    // Values still collected from a failed definition are dropped.
    FValues.clear();
    throw;
  }
  FDefinedOut = OuterOut;
  FDefinedPrefix = OuterPrefix;
}

// WriteData writes into a fresh one-level FValues. The result must be exactly one top-level value,
// which may be a list; an unclosed list leaves more than one level, and zero or several values
// also fail.
void TWriter::DefineProperty(const std::string& Name, const TReaderProc&,
                             const TWriterProc& WriteData, bool HasData) {
  if (!HasData || !WriteData || FDefinedOut == nullptr) return;
  FValues.assign(1, {});
  WriteData(this);
  if (FValues.size() != 1 || FValues[0].size() != 1)
    throw EWriteError(Format(sWriteOneValue, {Name}));
  FDefinedOut->push_back(TFormProperty{FDefinedPrefix + Name, std::move(FValues[0][0]), 0});
  FValues.clear();
}

// Whatever WriteData puts into the memory stream is stored as one binary value.
void TWriter::DefineBinaryProperty(const std::string& Name, const TStreamProc&,
                                   const TStreamProc& WriteData, bool HasData) {
  if (!HasData || !WriteData || FDefinedOut == nullptr) return;
  TMemoryStream Data;
  WriteData(&Data);
  TFormValue Value;
  Value.Type = detail::fvBinary;
  Value.Text.assign(static_cast<const char*>(Data.GetMemory()),
                    static_cast<size_t>(Data.GetSize()));
  FDefinedOut->push_back(TFormProperty{FDefinedPrefix + Name, std::move(Value), 0});
}

// Values go to the innermost open level; outside a DefineProperty callback FValues is empty and
// writing fails.
void TWriter::AddValue(TFormValue Value) {
  if (FValues.empty()) throw EWriteError(sNoPropertyWritten);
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

// NaN and infinities are refused with EWriteError.
void TWriter::WriteFloat(double Value) {
  if (!std::isfinite(Value)) throw EWriteError(sInvalidFloat);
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

// Opens a new level; values written until WriteListEnd collect in it.
void TWriter::WriteListBegin() {
  if (FValues.empty()) throw EWriteError(sNoPropertyWritten);
  FValues.emplace_back();
}

// Closes the innermost list and adds it as one value to the level below; the base level opened by
// DefineProperty cannot be closed.
void TWriter::WriteListEnd() {
  if (FValues.size() < 2) throw EWriteError(sListEndWithoutList);
  TFormValue List;
  List.Type = detail::fvList;
  List.Items = std::move(FValues.back());
  FValues.pop_back();
  AddValue(std::move(List));
}

// Returns the root's name for the root, the bare name for a component owned by the root, and
// Owner.Name one level down, so Button1 owned by Frame1 gives Frame1.Button1. Unnamed components,
// and components whose owner is not a named component, give an empty name and are not written.
std::string TWriter::ReferenceName(TComponent* Component) const {
  if (Component == FRoot) return FRoot->GetName();
  if (Component->GetName().empty()) return std::string();
  TPersistent* Owner = Component->GetOwner();
  if (Owner == FRoot) return Component->GetName();
  auto* OwnerComponent = dynamic_cast<TComponent*>(Owner);
  if (OwnerComponent == nullptr || OwnerComponent->GetName().empty()) return std::string();
  return OwnerComponent->GetName() + "." + Component->GetName();
}

// ---------------------------------------------------------------- helpers

TComponent* ReadComponentFromStream(TStream* Stream, TComponent* Instance) {
  // The reader exists only for this call, so its parsed tree and cursors go with it.
  TReader Reader(Stream);
  return Reader.ReadRootComponent(Instance);
}

void WriteComponentToStream(TStream* Stream, TComponent* Instance) {
  TWriter Writer(Stream);
  Writer.WriteRootComponent(Instance);
}

// Returns false without reading when no RCDATA resource of that name exists; errors while reading
// still throw.
bool ReadComponentRes(const std::string& ResName, TComponent* Instance) {
  if (FindResource(HInstance, ResName, RT_RCDATA) == nullptr) return false;
  TResourceStream Stream(HInstance, ResName, RT_RCDATA);
  ReadComponentFromStream(&Stream, Instance);
  return true;
}

// The resource is looked up under the instance's class name.
bool InitComponentRes(TComponent* Instance) {
  return ReadComponentRes(Instance->ClassName(), Instance);
}

namespace {
// Copies from the input's current position to its end; nothing is copied when the position is at
// or past the end.
void CopyRest(TStream* Input, TStream* Output) {
  const int64_t Count = Input->GetSize() - Input->GetPosition();
  if (Count > 0) Output->CopyFrom(Input, Count);
}
}  // namespace

void ObjectBinaryToText(TStream* Input, TStream* Output) { CopyRest(Input, Output); }

void ObjectTextToBinary(TStream* Input, TStream* Output) { CopyRest(Input, Output); }

}  // namespace plat
