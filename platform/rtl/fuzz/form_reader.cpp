// Arbitrary bytes as a form description read into a test form: the reader
// must reject damaged text with an exception, never crash or hang, and
// leave no component of a failed read behind. What it accepts writes back
// as text that reads and writes again to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/collections.h"
#include "platform/rtl/components.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/published.h"
#include "platform/rtl/streams.h"

using namespace plat;

namespace {

enum TFuzzKind { fkA, fkB, fkC };
// Names in enumerator order, used to read and write Kind and Kinds as text.
const TEnumInfo FuzzKindInfo{"TFuzzKind", {"fkA", "fkB", "fkC"}};
using TFuzzKinds = TSet<TFuzzKind>;

class TFuzzItem : public TCollectionItem {
  PLAT_DECLARE_CLASS(TFuzzItem, TCollectionItem)
  using TCollectionItem::TCollectionItem;
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value) { FWidth = Value; }
  // Starts at 1, the same default that Width is registered with below.
  int32_t FWidth = 1;
};
PLAT_IMPLEMENT_CLASS(TFuzzItem, TCollectionItem, &NewCollectionItem<TFuzzItem>)

class TFuzzPart : public TComponent {
  PLAT_DECLARE_CLASS(TFuzzPart, TComponent)
  explicit TFuzzPart(TComponent* AOwner)
      : TComponent(AOwner), FItems(this, TFuzzItem::StaticClass()) {}
  int32_t GetSize() const { return FSize; }
  void SetSize(int32_t Value) { FSize = Value; }
  TFuzzKind GetKind() const { return FKind; }
  void SetKind(TFuzzKind Value) { FKind = Value; }
  TFuzzKinds GetKinds() const { return FKinds; }
  void SetKinds(TFuzzKinds Value) { FKinds = Value; }
  bool GetOn() const { return FOn; }
  void SetOn(bool Value) { FOn = Value; }
  std::string GetText() const { return FText; }
  void SetText(const std::string& Value) { FText = Value; }
  double GetScale() const { return FScale; }
  void SetScale(double Value) { FScale = Value; }
  // Lines and Items are member objects handed out by pointer and filled in place through their
  // class and collection properties.
  TStringList* GetLines() { return &FLines; }
  TOwnedCollection* GetItems() { return &FItems; }
  TFuzzPart* GetLink() const { return FLink; }
  // Moves the free notification from the old link to the new one, so Notification clears FLink if
  // the linked part is freed.
  void SetLink(TFuzzPart* Value) {
    if (FLink != nullptr) FLink->RemoveFreeNotification(this);
    FLink = Value;
    if (Value != nullptr) Value->FreeNotification(this);
  }
  bool HasParent() const override { return true; }
  // A part keeps its children in the order they were placed, so writing a
  // form of many parts takes time in step with their number.
  void SetParentComponent(TComponent* Value) override {
    FParent = Value;
    // Only a part parent keeps a child list. Parts placed on a form are found instead by
    // TFuzzForm::GetChildren scanning the form's components.
    if (auto* Part = dynamic_cast<TFuzzPart*>(Value)) Part->FKids.push_back(this);
  }
  TComponent* GetParentComponent() const override { return FParent; }
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    // Kids are written in the order they were placed.
    for (TFuzzPart* Kid : FKids) Proc(Kid);
  }

  TNotifyEvent OnChange;
  TComponent* FParent = nullptr;
  std::vector<TFuzzPart*> FKids;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FLink) FLink = nullptr;
    if (AComponent == FParent) FParent = nullptr;
    // A freed component is dropped as link, as parent and as kid, so no pointer to it remains.
    FKids.erase(std::remove(FKids.begin(), FKids.end(), AComponent), FKids.end());
  }
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Values",
        [this](TReader* Reader) {
          // Reading replaces the list rather than appending to it.
          FValues.clear();
          Reader->ReadListBegin();
          while (!Reader->EndOfList()) FValues.push_back(Reader->ReadInteger());
          Reader->ReadListEnd();
        },
        [this](TWriter* Writer) {
          Writer->WriteListBegin();
          for (int32_t v : FValues) Writer->WriteInteger(v);
          Writer->WriteListEnd();
        },
        !FValues.empty());
    Filer->DefineBinaryProperty(
        "Data",
        [this](TStream* Stream) {
          // The binary value fills the whole stream handed to the reader, so the stream's size
          // sets FData's.
          FData.assign(static_cast<size_t>(Stream->GetSize()), '\0');
          if (!FData.empty()) Stream->ReadBuffer(FData.data(), static_cast<int32_t>(FData.size()));
        },
        [this](TStream* Stream) {
          if (!FData.empty()) Stream->WriteBuffer(FData.data(), static_cast<int32_t>(FData.size()));
        },
        !FData.empty());
  }

 private:
  int32_t FSize = 0;
  TFuzzKind FKind = fkA;
  TFuzzKinds FKinds;
  bool FOn = false;
  std::string FText;
  double FScale = 0;
  TStringList FLines;
  TOwnedCollection FItems;
  TFuzzPart* FLink = nullptr;
  std::vector<int32_t> FValues;
  std::string FData;
};
PLAT_IMPLEMENT_CLASS(TFuzzPart, TComponent, &NewComponent<TFuzzPart>)

class TFuzzForm : public TComponent {
  PLAT_DECLARE_CLASS(TFuzzForm, TComponent)
  using TComponent::TComponent;
  // Published so that a part's OnChange in the text can name it.
  void PartChange(TObject*) {}
  // The root writes the components without a parent first, as forms do;
  // every form writes the parts placed on it.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    // HasParent is true for every part, so this first pass writes only the root's other
    // components.
    if (this == Root)
      for (int32_t i = 0; i < Root->GetComponentCount(); ++i)
        if (!Root->GetComponent(i)->HasParent()) Proc(Root->GetComponent(i));
    for (int32_t i = 0; i < Root->GetComponentCount(); ++i) {
      auto* Part = dynamic_cast<TFuzzPart*>(Root->GetComponent(i));
      // Parts placed on this form. Parts placed on parts are written by their parent part.
      if (Part != nullptr && Part->FParent == this) Proc(Part);
    }
  }
  // A published field; the fuzz target checks that it is null again after a failed read.
  TFuzzPart* Part1 = nullptr;
};
PLAT_IMPLEMENT_CLASS(TFuzzForm, TComponent, &NewComponent<TFuzzForm>)

void Register() {
  // Runs once per process, through call_once in the fuzz target.
  RegisterProperties(
      TFuzzItem::StaticClass(),
      {IntegerProperty<TFuzzItem>("Width", &TFuzzItem::GetWidth, &TFuzzItem::SetWidth, 1)});
  RegisterProperties(
      TFuzzPart::StaticClass(),
      {IntegerProperty<TFuzzPart>("Size", &TFuzzPart::GetSize, &TFuzzPart::SetSize, 0),
       EnumProperty<TFuzzPart, TFuzzKind>("Kind", FuzzKindInfo, &TFuzzPart::GetKind,
                                          &TFuzzPart::SetKind, fkA),
       SetProperty<TFuzzPart, TFuzzKind>("Kinds", FuzzKindInfo, &TFuzzPart::GetKinds,
                                         &TFuzzPart::SetKinds, TFuzzKinds{}),
       BooleanProperty<TFuzzPart>("On", &TFuzzPart::GetOn, &TFuzzPart::SetOn, false),
       StringProperty<TFuzzPart>("Text", &TFuzzPart::GetText, &TFuzzPart::SetText),
       FloatProperty<TFuzzPart>("Scale", &TFuzzPart::GetScale, &TFuzzPart::SetScale),
       ClassProperty<TFuzzPart, TStringList>("Lines", &TFuzzPart::GetLines),
       CollectionProperty<TFuzzPart, TOwnedCollection>("Items", &TFuzzPart::GetItems),
       ComponentProperty<TFuzzPart, TFuzzPart>("Link", &TFuzzPart::GetLink, &TFuzzPart::SetLink),
       EventProperty<TFuzzPart>("OnChange", &TFuzzPart::OnChange)});
  RegisterMethods(TFuzzForm::StaticClass(),
                  {PublishedMethod<TNotifyEvent>("PartChange", &TFuzzForm::PartChange)});
  RegisterFields(TFuzzForm::StaticClass(), {PublishedField("Part1", &TFuzzForm::Part1)});
  RegisterClass(TFuzzPart::StaticClass());
  RegisterClass(TFuzzForm::StaticClass());
}

std::string Write(TComponent* Root) {
  TMemoryStream Stream;
  WriteComponentToStream(&Stream, Root);
  // The bytes are copied out so that two writes can be compared.
  return std::string(static_cast<const char*>(Stream.GetMemory()),
                     static_cast<size_t>(Stream.GetSize()));
}

bool Read(const std::string& Text, TComponent* Root) {
  TMemoryStream Stream;
  // Empty input writes nothing. The stream is rewound so the reader starts at the first byte.
  if (!Text.empty()) Stream.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
  Stream.SetPosition(0);
  try {
    ReadComponentFromStream(&Stream, Root);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static std::once_flag Once;
  std::call_once(Once, Register);
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  // A fresh form with no owner for each input, so nothing read from one input carries over.
  TFuzzForm Form(nullptr);
  if (!Read(Text, &Form)) {
    // A rejected read must have freed every component it made and cleared Part1.
    if (Form.GetComponentCount() != 0 || Form.Part1 != nullptr) __builtin_trap();
    return 0;
  }
  // Accepted input need not match its own rewrite byte for byte. The first write is the canonical
  // form, which must read into a new form and write back identically.
  const std::string Written = Write(&Form);
  TFuzzForm Copy(nullptr);
  if (!Read(Written, &Copy)) __builtin_trap();
  if (Write(&Copy) != Written) __builtin_trap();
  return 0;
}
