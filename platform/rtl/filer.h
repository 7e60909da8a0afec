// Form streaming: TFiler, the base of TReader and TWriter, through which
// objects declare their unpublished data (DefineProperties), and the reader
// and writer of form descriptions.
//
// A form description is text, one object per block:
//
//   object Form1: TForm1
//     Caption = 'Open'#13#10'file'
//     Options = [opA, opB]
//     Font.Color = clRed
//     Items.Strings = (
//       'one'
//       'two')
//     Columns = <
//       item
//         Width = 40
//       end>
//     Picture.Data = {
//       0A0B0C}
//     OnClick = Form1Click
//     object Button1: TButton
//       Left = 8
//     end
//   end
//
// Two spaces indent each level. Only text is stored, so the conversions
// between the stored and the text form copy their input.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/components.h"

namespace plat {

class TStream;
class TReader;
class TWriter;
struct TPropInfo;
namespace detail {
struct TFormObject;
struct TFormValue;
struct TFormProperty;
}  // namespace detail

using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;
using TStreamProc = std::function<void(TStream* Stream)>;

enum TValueType {
  vaNull,  // the end of a list
  vaList,
  vaInteger,
  vaExtended,
  vaString,
  vaIdent,
  vaFalse,
  vaTrue,
  vaBinary,
  vaSet,
  vaNil,
  vaCollection,
};

class TFiler : public TObject {
  PLAT_DECLARE_CLASS(TFiler, TObject)
  // Declares an unpublished property of the object being streamed: a
  // reader calls ReadData when the description holds it, a writer calls
  // WriteData (which writes exactly one value) when HasData is set. A
  // property only read (WriteData nil) maps obsolete stored data.
  virtual void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                              const TWriterProc& WriteData, bool HasData) = 0;
  // The same for raw bytes, kept as a hex block in the text.
  virtual void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                    const TStreamProc& WriteData, bool HasData) = 0;
  TComponent* GetRoot() const { return FRoot; }

 protected:
  // Asks Instance to declare its unpublished properties to Filer.
  static void DefinePropertiesOf(TPersistent* Instance, TFiler* Filer) {
    Instance->DefineProperties(Filer);
  }
  // The reader and writer mark the components they work on (csLoading,
  // csReading, csWriting, csAncestor).
  static void SetComponentState(TComponent* Component, TComponentStateItem Item, bool On);

  TComponent* FRoot = nullptr;
};

// Reads a form description. Reading is in two steps: the whole text is
// parsed and checked first (sizes, counts and nesting are bounded), so a
// damaged description creates nothing; then the components are created by
// class name (RegisterClass) with the root as owner, their properties set
// in stored order, component references fixed up once everything is read,
// events bound to the root's published methods and components to its
// published fields by name, and Loaded called on every component read,
// the root first. Errors raise with "Error reading Form.Component.Property:"
// before the cause's own text, and the components created by the failed
// read are freed.
class TReader : public TFiler {
  PLAT_DECLARE_CLASS(TReader, TFiler)
  explicit TReader(TStream* Stream = nullptr);
  ~TReader() override;

  // Reads the description into Root, or into a new unowned instance of the
  // stored class when Root is nil; returns the root. A root without a name
  // takes the stored one.
  TComponent* ReadRootComponent(TComponent* Root);
  // Reads Instance's stored properties and children; TComponent::ReadState
  // calls it.
  virtual void ReadData(TComponent* Instance);

  void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                      const TWriterProc& WriteData, bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                            const TStreamProc& WriteData, bool HasData) override;

  // The values of a defined property, in order. A value of another type
  // raises EReadError "Invalid property value".
  TValueType NextValue();
  bool ReadBoolean();
  std::string ReadIdent();
  Integer ReadInteger();
  int64_t ReadInt64();
  double ReadFloat();
  std::string ReadString();
  void ReadListBegin();
  bool EndOfList();
  // Raises when the list has values left; SkipValue passes over them.
  void ReadListEnd();
  void SkipValue();

  // The component whose children are read, and their owner.
  TComponent* GetParent() const { return FParent; }
  TComponent* GetOwner() const { return FOwner; }

 private:
  struct TFixup;
  struct TCursor;
  void ReadComponent(const detail::TFormObject& Object);
  void ReadProperties(TPersistent* Instance, const std::vector<detail::TFormProperty>& Props);
  void ReadProperty(TPersistent* Instance, const detail::TFormProperty& Prop);
  void SetPropValue(TPersistent* Instance, const TPropInfo& Info, const detail::TFormValue& Value);
  void ReadDefinedProperty(TPersistent* Instance, const std::string& Name,
                           const detail::TFormValue& Value);
  void ResolveFixups();
  const detail::TFormValue& Take();
  const detail::TFormValue& Peek();
  [[noreturn]] void InvalidValue();

  TStream* FStream;
  std::unique_ptr<detail::TFormObject> FTree;
  const detail::TFormObject* FObject = nullptr;  // the object being read
  TComponent* FParent = nullptr;
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FLoaded;
  std::vector<TComponent*> FCreated;
  std::vector<TFixup> FFixups;
  std::string FPropPath;  // of the property being set, for messages
  // The defined property asked for, and the values it reads.
  std::string FDefinedName;
  bool FDefinedFound = false;
  const detail::TFormValue* FDefinedValue = nullptr;
  std::vector<TCursor> FCursors;
};

// Writes a form description: the root and, through GetChildren, its
// children; of the published properties only those whose stored rule holds
// and whose value differs from the declared default.
class TWriter : public TFiler {
  PLAT_DECLARE_CLASS(TWriter, TFiler)
  explicit TWriter(TStream* Stream);
  ~TWriter() override;

  void WriteRootComponent(TComponent* Root);
  // Writes Instance as an object of the current root.
  void WriteComponent(TComponent* Instance);

  void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                      const TWriterProc& WriteData, bool HasData) override;
  void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                            const TStreamProc& WriteData, bool HasData) override;

  // Values of a defined property.
  void WriteBoolean(bool Value);
  void WriteIdent(const std::string& Value);
  void WriteInteger(int64_t Value);
  void WriteFloat(double Value);
  void WriteString(const std::string& Value);
  void WriteListBegin();
  void WriteListEnd();

 private:
  void BuildComponent(TComponent* Instance, detail::TFormObject& Object);
  void BuildProperties(TPersistent* Instance, const std::string& Prefix,
                       std::vector<detail::TFormProperty>& Out, int Depth);
  void AddValue(detail::TFormValue Value);
  std::string ReferenceName(TComponent* Component) const;

  TStream* FStream;
  std::vector<detail::TFormProperty>* FDefinedOut = nullptr;
  std::string FDefinedPrefix;
  // The values written by the current defined property; the last entry is
  // the list being filled.
  std::vector<std::vector<detail::TFormValue>> FValues;
};

// Reads and writes a component through a stream (the stream's form).
TComponent* ReadComponentFromStream(TStream* Stream, TComponent* Instance);
void WriteComponentToStream(TStream* Stream, TComponent* Instance);
// Reads the description stored as the RT_RCDATA resource ResName; false
// when there is none.
bool ReadComponentRes(const std::string& ResName, TComponent* Instance);
// Reads the resource named after Instance's class.
bool InitComponentRes(TComponent* Instance);

// Conversions between the stored and the text form of a description.
void ObjectBinaryToText(TStream* Input, TStream* Output);
void ObjectTextToBinary(TStream* Input, TStream* Output);

}  // namespace plat
