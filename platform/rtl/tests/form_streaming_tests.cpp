/*
 * Tests the text format that describes a root component, the components it owns and their
 * published properties. It covers reading that text into objects, writing it back, and the errors
 * raised on bad input. The test classes are registered once, with tables of properties, methods
 * and fields. TSpin has a property of each kind plus defined properties that no table covers,
 * TSmallSpin redeclares a default, and TTestForm holds published fields and the method that event
 * properties bind to. ReadText and WriteText pass text through a memory stream to the library's
 * reader and writer, and components append to the shared Events vector while they load so tests
 * can check the order of calls.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/collections.h"
#include "platform/rtl/components.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/published.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/units.h"

// Declares the resource unit that the resources test initializes in order to read a stored form by
// name.
PLAT_DECLARE_RESOURCES(rtl_tests)

using namespace plat;

namespace {

enum TSpinKind { skUp, skDown, skBoth };
enum TSide { sdLeft, sdTop, sdRight, sdBottom };
using TSides = TSet<TSide>;
// Names are listed in the enum's order, so each name's index is its value; the reflection test
// sees 3 refused because only three names exist.
const TEnumInfo SpinKindInfo{"TSpinKind", {"skUp", "skDown", "skBoth"}};
const TEnumInfo SideInfo{"TSide", {"sdLeft", "sdTop", "sdRight", "sdBottom"}};
// This is also the default of Sides, so a spin that keeps every side writes no Sides line, and
// Spin2's empty set is written as 'Sides = []'.
const TSides AllSides{sdLeft, sdTop, sdRight, sdBottom};
// The spin font's colours, named only while a test registers names.
const TIntegerInfo SpinColorInfo{"TSpinColor"};

// What the components saw while they were read.
std::vector<std::string> Events;

// A persistent sub-object streamed as dotted properties of its owner, as in 'Font.Color = 255';
// Color is an integer type whose values can be given names.
class TSpinFont : public TPersistent {
  PLAT_DECLARE_CLASS(TSpinFont, TPersistent)
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t Value) { FColor = Value; }
  int32_t FColor = 0;
};
PLAT_IMPLEMENT_CLASS(TSpinFont, TPersistent, &NewObject<TSpinFont>)

class TSpinColumn : public TCollectionItem {
  // Each 'item ... end' block under Columns creates one of these; because Width defaults to 50, an
  // empty item reads back with Width 50 and writes no lines.
  PLAT_DECLARE_CLASS(TSpinColumn, TCollectionItem)
  using TCollectionItem::TCollectionItem;
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value) { FWidth = Value; }
  std::string GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  int32_t FWidth = 50;
  std::string FCaption;
};
PLAT_IMPLEMENT_CLASS(TSpinColumn, TCollectionItem, &NewCollectionItem<TSpinColumn>)

// A component with a property of every kind. Position is clamped to Min
// and Max, except while loading, where Loaded clamps it once both are set.
class TSpin : public TComponent {
  PLAT_DECLARE_CLASS(TSpin, TComponent)
  explicit TSpin(TComponent* AOwner)
      : TComponent(AOwner), FColumns(this, TSpinColumn::StaticClass()) {}

  int32_t GetMin() const { return FMin; }
  void SetMin(int32_t Value) { FMin = Value; }
  int32_t GetMax() const { return FMax; }
  // Records an event only while both the loading and the reading flags are set, which lets the
  // first test show that properties are assigned during the read itself and not at Loaded.
  void SetMax(int32_t Value) {
    if (GetComponentState().Contains(csLoading) && GetComponentState().Contains(csReading))
      Events.push_back(GetName() + ".Max while reading");
    FMax = Value;
  }
  int32_t GetPosition() const { return FPosition; }
  void SetPosition(int32_t Value) {
    // Outside loading, with Min 0 and Max 100, SetPosition(150) stores 100; while loading, 150 is
    // stored as given.
    FPosition = GetComponentState().Contains(csLoading) ? Value : std::clamp(Value, FMin, FMax);
  }
  TSpinKind GetKind() const { return FKind; }
  void SetKind(TSpinKind Value) { FKind = Value; }
  TSides GetSides() const { return FSides; }
  void SetSides(TSides Value) { FSides = Value; }
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  std::string GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  double GetRatio() const { return FRatio; }
  void SetRatio(double Value) { FRatio = Value; }
  // These getters return pointers to members, so the reader fills the font, the string list and
  // the collection in place rather than through a setter.
  TSpinFont* GetFont() { return &FFont; }
  TStringList* GetItems() { return &FItems; }
  TOwnedCollection* GetColumns() { return &FColumns; }
  TSpin* GetBuddy() const { return FBuddy; }
  void SetBuddy(TSpin* Value) { FBuddy = Value; }
  int32_t GetPageIndex() const { return 0; }
  // Every assignment throws EListError; the error test uses this to check that a setter's own
  // exception keeps its class when reading adds context to its message.
  void SetPageIndex(int32_t Value) {
    throw EListError(std::to_string(Value) +
                     " is an invalid PageIndex value. PageIndex must be between 0 and 0");
  }

  // Returning true lets the reader give each nested object its enclosing component through
  // SetParentComponent, which stores it in FParent.
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return FParent; }
  void SetParentComponent(TComponent* Value) override { FParent = Value; }
  // Every spin is owned by the root, so children are found by scanning the root's components for
  // those whose FParent is this spin; this is what nests Spin2 inside Spin1 in written text.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    for (int32_t i = 0; i < Root->GetComponentCount(); ++i) {
      auto* Spin = dynamic_cast<TSpin*>(Root->GetComponent(i));
      if (Spin != nullptr && Spin->FParent == this) Proc(Spin);
    }
  }
  // The event notes whether csLoading is still set on entry. Position is set again after the base
  // Loaded so that the value stored raw during reading goes through the clamp, which keeps 150
  // within Max 200 in the first test.
  void Loaded() override {
    Events.push_back(GetName() + ".Loaded" +
                     (GetComponentState().Contains(csLoading) ? " loading" : ""));
    inherited::Loaded();
    SetPosition(FPosition);
  }

  // Bound by name to a published method of the root: 'OnChange = SpinChange' finds
  // TTestForm::SpinChange, and an unknown name fails the read.
  TNotifyEvent OnChange;
  // FMarks and FBlob are streamed only through DefineProperties, and they are public so tests can
  // inspect them.
  std::vector<int32_t> FMarks;
  std::string FBlob;
  TComponent* FParent = nullptr;

 protected:
  // The last argument of each definition says whether the value is written, so Marks and Blob are
  // left out when empty, and the reader-only definitions are never written.
  void DefineProperties(TFiler* Filer) override {
    inherited::DefineProperties(Filer);
    Filer->DefineProperty(
        "Marks",
        [this](TReader* Reader) {
          // Items are read until the end marker, so a list of any length, including an empty one,
          // is consumed and the property after it reads normally.
          Reader->ReadListBegin();
          FMarks.clear();
          while (!Reader->EndOfList()) FMarks.push_back(Reader->ReadInteger());
          Reader->ReadListEnd();
        },
        [this](TWriter* Writer) {
          Writer->WriteListBegin();
          for (int32_t m : FMarks) Writer->WriteInteger(m);
          Writer->WriteListEnd();
        },
        !FMarks.empty());
    // Obsolete: read and mapped, never written.
    Filer->DefineProperty(
        "Flat", [this](TReader* Reader) { FKind = Reader->ReadBoolean() ? skBoth : FKind; },
        nullptr, false);
    // Skips every value, nested lists such as '( 1 2 )' included, so older text carrying this
    // property still reads and nothing of it is kept.
    Filer->DefineProperty(
        "OldLines",
        [](TReader* Reader) {
          Reader->ReadListBegin();
          while (!Reader->EndOfList()) Reader->SkipValue();
          Reader->ReadListEnd();
        },
        nullptr, false);
    // In text, binary data is hex inside braces; the reader hands over a stream of the decoded
    // bytes, so its size is the length, e.g. '00FF7F' gives 3 bytes.
    Filer->DefineBinaryProperty(
        "Blob",
        [this](TStream* Stream) {
          // The string is sized first so that ReadBuffer can fill it in place; an empty stream
          // leaves FBlob empty.
          FBlob.assign(static_cast<size_t>(Stream->GetSize()), '\0');
          Stream->ReadBuffer(FBlob.data(), static_cast<int32_t>(FBlob.size()));
        },
        [this](TStream* Stream) {
          Stream->WriteBuffer(FBlob.data(), static_cast<int32_t>(FBlob.size()));
        },
        !FBlob.empty());
  }

 private:
  int32_t FMin = 0;
  int32_t FMax = 100;
  int32_t FPosition = 0;
  TSpinKind FKind = skUp;
  TSides FSides = AllSides;
  bool FEnabled = true;
  std::string FCaption;
  double FRatio = 0;
  TSpinFont FFont;
  TStringList FItems;
  // Owned by this spin, the collection creates TSpinColumn items, as set up in the constructor's
  // initializer.
  TOwnedCollection FColumns;
  TSpin* FBuddy = nullptr;
};
PLAT_IMPLEMENT_CLASS(TSpin, TComponent, &NewComponent<TSpin>)

// A spin whose Max defaults to 10.
class TSmallSpin : public TSpin {
  // Its constructor sets Max to 10, matching the default redeclared in RegisterTestClasses, so Max
  // 10 writes no line here while Max 100 does.
  PLAT_DECLARE_CLASS(TSmallSpin, TSpin)
  explicit TSmallSpin(TComponent* AOwner) : TSpin(AOwner) { SetMax(10); }
};
PLAT_IMPLEMENT_CLASS(TSmallSpin, TSpin, &NewComponent<TSmallSpin>)

class TTestForm : public TComponent {
  // The root of each test form: the reader assigns components named Spin1 and Spin2 to the
  // published fields, and SpinChange is the method that event values resolve to.
  PLAT_DECLARE_CLASS(TTestForm, TComponent)
  using TComponent::TComponent;
  std::string GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  void SpinChange(TObject* Sender) { Events.push_back("SpinChange"); }
  // Only spins whose FParent is the form are yielded, so a spin parented by another spin is
  // written inside that spin's block rather than at top level.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    for (int32_t i = 0; i < GetComponentCount(); ++i) {
      auto* Spin = dynamic_cast<TSpin*>(GetComponent(i));
      if (Spin != nullptr && Spin->FParent == this) Proc(Spin);
    }
  }
  void Loaded() override {
    Events.push_back("form.Loaded");
    inherited::Loaded();
  }

  TSpin* Spin1 = nullptr;
  TSpin* Spin2 = nullptr;
  std::string FCaption;
};
PLAT_IMPLEMENT_CLASS(TTestForm, TComponent, &NewComponent<TTestForm>)

void RegisterTestClasses() {
  // Registration runs once per process because SetUp calls this before every test, and registering
  // a class's properties twice throws, as the last form test checks.
  static std::once_flag Once;
  std::call_once(Once, [] {
    RegisterProperties(
        TSpinFont::StaticClass(),
        {IntegerProperty<TSpinFont>("Color", SpinColorInfo, &TSpinFont::GetColor,
                                     &TSpinFont::SetColor, 0)});
    RegisterProperties(
        TSpinColumn::StaticClass(),
        {IntegerProperty<TSpinColumn>("Width", &TSpinColumn::GetWidth, &TSpinColumn::SetWidth, 50),
         StringProperty<TSpinColumn>("Caption", &TSpinColumn::GetCaption,
                                     &TSpinColumn::SetCaption)});
    RegisterProperties(
        TSpin::StaticClass(),
        {IntegerProperty<TSpin>("Min", &TSpin::GetMin, &TSpin::SetMin, 0),
         IntegerProperty<TSpin>("Max", &TSpin::GetMax, &TSpin::SetMax, 100),
         IntegerProperty<TSpin>("Position", &TSpin::GetPosition, &TSpin::SetPosition, 0),
         EnumProperty<TSpin, TSpinKind>("Kind", SpinKindInfo, &TSpin::GetKind, &TSpin::SetKind,
                                        skUp),
         SetProperty<TSpin, TSide>("Sides", SideInfo, &TSpin::GetSides, &TSpin::SetSides, AllSides),
         BooleanProperty<TSpin>("Enabled", &TSpin::GetEnabled, &TSpin::SetEnabled, true),
         StringProperty<TSpin>("Caption", &TSpin::GetCaption, &TSpin::SetCaption),
         FloatProperty<TSpin>("Ratio", &TSpin::GetRatio, &TSpin::SetRatio),
         ClassProperty<TSpin, TSpinFont>("Font", &TSpin::GetFont),
         ClassProperty<TSpin, TStringList>("Items", &TSpin::GetItems),
         CollectionProperty<TSpin, TOwnedCollection>("Columns", &TSpin::GetColumns),
         ComponentProperty<TSpin, TSpin>("Buddy", &TSpin::GetBuddy, &TSpin::SetBuddy),
         IntegerProperty<TSpin>("PageIndex", &TSpin::GetPageIndex, &TSpin::SetPageIndex, 0),
         EventProperty<TSpin>("OnChange", &TSpin::OnChange)});
    // Redeclares Max with default 10 for TSmallSpin only: lookups on TSmallSpin find this entry,
    // while TSpin keeps 100 and the property count stays the same.
    RegisterProperties(TSmallSpin::StaticClass(),
                       {IntegerProperty<TSmallSpin>("Max", &TSpin::GetMax, &TSpin::SetMax, 10)});
    RegisterProperties(
        TTestForm::StaticClass(),
        {StringProperty<TTestForm>("Caption", &TTestForm::GetCaption, &TTestForm::SetCaption)});
    RegisterMethods(TTestForm::StaticClass(),
                    {PublishedMethod<TNotifyEvent>("SpinChange", &TTestForm::SpinChange)});
    // The reader assigns each component to the field of the same name, and that field is cleared
    // when the component is destroyed.
    RegisterFields(TTestForm::StaticClass(), {PublishedField("Spin1", &TTestForm::Spin1),
                                              PublishedField("Spin2", &TTestForm::Spin2)});
    // Only these classes can be named in an 'object Name: Class' line; any other class name, such
    // as TNoSuchClass, fails the read with Class not found.
    for (TClass c : {TSpin::StaticClass(), TSmallSpin::StaticClass(), TTestForm::StaticClass()})
      RegisterClass(c);
  });
}

// Canonical text: writing what it describes gives it back byte for byte.
const char kForm[] =
    "object Form1: TTestForm\n"
    "  Caption = 'It''s'#13#10'two lines'\n"
    "  object Spin1: TSpin\n"
    "    Max = 200\n"
    "    Position = 150\n"
    "    Kind = skDown\n"
    "    Sides = [sdLeft, sdBottom]\n"
    "    Enabled = False\n"
    "    Ratio = 0.25\n"
    "    Font.Color = 255\n"
    "    Items.Strings = (\n"
    "      'one'\n"
    "      'two')\n"
    "    Columns = <\n"
    "      item\n"
    "        Width = 20\n"
    "        Caption = 'first'\n"
    "      end\n"
    "      item\n"
    "      end>\n"
    "    Buddy = Spin2\n"
    "    OnChange = SpinChange\n"
    "    Marks = (\n"
    "      1\n"
    "      -2\n"
    "      3)\n"
    "    Blob = {\n"
    "      00FF7F}\n"
    "    object Spin2: TSmallSpin\n"
    "      Max = 100\n"
    "      Sides = []\n"
    "    end\n"
    "  end\n"
    "end\n";

// Writes the whole tree under Root as text and copies out exactly GetSize bytes, so the result
// holds nothing beyond the written text.
std::string WriteText(TComponent* Root) {
  TMemoryStream Stream;
  WriteComponentToStream(&Stream, Root);
  return std::string(static_cast<const char*>(Stream.GetMemory()),
                     static_cast<size_t>(Stream.GetSize()));
}

// The stream is rewound after the copy because writing leaves the position at the end and reading
// starts from the current position.
void ReadText(const std::string& Text, TComponent* Root) {
  TMemoryStream Stream;
  Stream.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
  Stream.SetPosition(0);
  ReadComponentFromStream(&Stream, Root);
}

// Exists only so that two properties whose names differ only in case can be registered; Get and
// Set just fill the table.
class TDup : public TComponent {
  PLAT_DECLARE_CLASS(TDup, TComponent)
  using TComponent::TComponent;
  int32_t Get() const { return 0; }
  void Set(int32_t) {}
};
PLAT_IMPLEMENT_CLASS(TDup, TComponent, &NewComponent<TDup>)

class FormStreaming : public ::testing::Test {
 protected:
  // Events is global and shared by all tests, so it is emptied after registration and holds only
  // what this test's reads record.
  void SetUp() override {
    RegisterTestClasses();
    Events.clear();
  }
};

}  // namespace

TEST_F(FormStreaming, ReadsComponentsPropertiesReferencesAndEvents) {
  TTestForm Form(nullptr);
  ReadText(kForm, &Form);

  EXPECT_EQ(Form.GetName(), "Form1");
  // A doubled quote inside a quoted piece stands for one quote, and #13#10 adds a CR LF pair
  // between the quoted pieces.
  EXPECT_EQ(Form.GetCaption(), "It's\r\ntwo lines");
  ASSERT_NE(Form.Spin1, nullptr);
  ASSERT_NE(Form.Spin2, nullptr);
  TSpin& S1 = *Form.Spin1;
  TSpin& S2 = *Form.Spin2;
  EXPECT_EQ(S1.GetOwner(), &Form);
  EXPECT_EQ(S2.GetOwner(), &Form);
  EXPECT_EQ(S1.FParent, &Form);
  // Spin2 is owned by the form, but its parent is Spin1 because its object block is nested inside
  // Spin1's.
  EXPECT_EQ(S2.FParent, &S1);
  EXPECT_EQ(S2.ClassType(), TSmallSpin::StaticClass());
  // Position was stored before it fitted (Max came first); Loaded kept it.
  EXPECT_EQ(S1.GetPosition(), 150);
  EXPECT_EQ(S1.GetKind(), skDown);
  EXPECT_TRUE(S1.GetSides() == (TSides{sdLeft, sdBottom}));
  EXPECT_TRUE(S2.GetSides().Empty());
  EXPECT_FALSE(S1.GetEnabled());
  EXPECT_DOUBLE_EQ(S1.GetRatio(), 0.25);
  EXPECT_EQ(S1.GetFont()->GetColor(), 255);
  ASSERT_EQ(S1.GetColumns()->GetCount(), 2);
  auto* C0 = static_cast<TSpinColumn*>(S1.GetColumns()->GetItem(0));
  auto* C1 = static_cast<TSpinColumn*>(S1.GetColumns()->GetItem(1));
  EXPECT_EQ(C0->GetWidth(), 20);
  EXPECT_EQ(C0->GetCaption(), "first");
  EXPECT_EQ(C1->GetWidth(), 50);
  EXPECT_EQ(S1.GetBuddy(), &S2);  // a forward reference
  // The list's text ends every line with CR LF, the last line included.
  EXPECT_EQ(S1.GetItems()->GetText(), "one\r\ntwo\r\n");
  EXPECT_EQ(S1.FMarks, (std::vector<int32_t>{1, -2, 3}));
  EXPECT_EQ(S1.FBlob, std::string("\x00\xFF\x7F", 3));
  // The text's Max = 100 replaced the 10 that TSmallSpin's constructor set.
  EXPECT_EQ(S2.GetMax(), 100);

  // Properties were set while reading; Loaded ran after everything, root
  // first, each component still loading then; nothing is left marked.
  EXPECT_EQ(Events, (std::vector<std::string>{"Spin1.Max while reading", "Spin2.Max while reading",
                                              "form.Loaded", "Spin1.Loaded loading",
                                              "Spin2.Loaded loading"}));
  // The loading and reading flags are cleared on every component in the tree once reading ends.
  for (TComponent* c : std::vector<TComponent*>{&Form, Form.Spin1, Form.Spin2})
    EXPECT_TRUE(c->GetComponentState().Empty());
  ASSERT_TRUE(Assigned(S1.OnChange));
  // The bound event runs the form's SpinChange, which appends its entry to Events.
  S1.OnChange(&S1);
  EXPECT_EQ(Events.back(), "SpinChange");

  // A field lets go of a component that leaves.
  delete Form.Spin2;
  // Deleting the component notifies its owner, which clears the published field that pointed at
  // it.
  EXPECT_EQ(Form.Spin2, nullptr);
}

TEST_F(FormStreaming, WritesOnlyWhatDiffersAndRoundTripsByteForByte) {
  TTestForm Form(nullptr);
  ReadText(kForm, &Form);
  // Properties are written in registration order, defined properties after published ones, and
  // child objects last, which reproduces kForm exactly.
  EXPECT_EQ(WriteText(&Form), kForm);

  TTestForm Copy(nullptr);
  // A copy read from written text writes the same bytes, so no value changes across repeated round
  // trips.
  ReadText(WriteText(&Form), &Copy);
  EXPECT_EQ(WriteText(&Copy), kForm);

  // Defaults are left out, a redeclared default included; obsolete data
  // read in is not written back.
  TTestForm Fresh(nullptr);
  Fresh.SetName("Fresh");
  auto* Spin = new TSpin(&Fresh);
  Spin->SetName("Spin1");
  Spin->FParent = &Fresh;
  auto* Small = new TSmallSpin(&Fresh);
  Small->SetName("Spin2");
  Small->FParent = &Fresh;
  // Not loading, so Position is clamped to Min 0 and Max 10 and 5 stays 5; it differs from the
  // default 0 and is Spin2's only written line.
  Small->SetPosition(5);
  // Spin1 writes no properties since all are defaults, and Spin2 writes no Max because 10 is its
  // redeclared default.
  EXPECT_EQ(WriteText(&Fresh),
            "object Fresh: TTestForm\n"
            "  object Spin1: TSpin\n"
            "  end\n"
            "  object Spin2: TSmallSpin\n"
            "    Position = 5\n"
            "  end\n"
            "end\n");

  TTestForm Old(nullptr);
  ReadText(
      "object Form1: TTestForm\n"
      "  object Spin1: TSpin\n"
      "    Flat = True\n"
      "    OldLines = (\n"
      "      'a'\n"
      "      ( 1 2 )\n"
      "      'c')\n"
      "  end\n"
      "end\n",
      &Old);
  // Flat = True set Kind to skBoth, while OldLines was skipped whole, nested list included.
  EXPECT_EQ(Old.Spin1->GetKind(), skBoth);
  // Only the mapped Kind is written back; neither Flat nor OldLines appears.
  EXPECT_EQ(WriteText(&Old),
            "object Form1: TTestForm\n"
            "  object Spin1: TSpin\n"
            "    Kind = skBoth\n"
            "  end\n"
            "end\n");
}

// A description of 10,000 components: each name is checked and each
// reference found by name, ignoring case, and the references land on the
// right components. (Walking the components read before each one made
// this description take seconds to read.)
TEST_F(FormStreaming, ADescriptionOfManyComponentsReadsByName) {
  constexpr int kCount = 10000;
  std::string Text = "object Form1: TTestForm\n";
  // Each Buddy names the next spin in upper case and the last wraps round to Spin0, so all but the
  // last reference point forward and every lookup ignores case.
  for (int i = 0; i < kCount; ++i)
    Text += "  object Spin" + std::to_string(i) + ": TSpin\n    Buddy = SPIN" +
            std::to_string((i + 1) % kCount) + "\n  end\n";
  Text += "end\n";
  TTestForm Form(nullptr);
  ReadText(Text, &Form);
  ASSERT_EQ(Form.GetComponentCount(), kCount);
  // Samples every 101st spin, looking each one up by a lower-case name.
  for (int i = 0; i < kCount; i += 101) {
    auto* Spin = dynamic_cast<TSpin*>(Form.FindComponent("spin" + std::to_string(i)));
    ASSERT_NE(Spin, nullptr) << i;
    EXPECT_EQ(Spin->GetBuddy(), Form.FindComponent("Spin" + std::to_string((i + 1) % kCount)));
  }
  // A repeated name is refused, as in a short description.
  EXPECT_THROW(ReadText("object Form1: TTestForm\n  object SPIN0: TSpin\n  end\nend\n", &Form),
               EComponentError);
  // The refused read adds nothing and leaves the 10,000 components already there untouched.
  EXPECT_EQ(Form.GetComponentCount(), kCount);
}

TEST_F(FormStreaming, DefinedListOfAnyLengthIsConsumed) {
  // The counts 0, 1 and 5000 cover an empty list, a single item and a long list.
  for (int Count : {0, 1, 5000}) {
    std::string Text = "object Form1: TTestForm\n  object Spin1: TSpin\n    Marks = (";
    for (int i = 0; i < Count; ++i) Text += " " + std::to_string(i);
    // Max follows the list so the test can see that reading resumes at the right place after the
    // closing parenthesis.
    Text += ")\n    Max = 7\n  end\nend\n";
    TTestForm Form(nullptr);
    ReadText(Text, &Form);
    EXPECT_EQ(Form.Spin1->FMarks.size(), static_cast<size_t>(Count));
    EXPECT_EQ(Form.Spin1->GetMax(), 7);  // the property after the list
  }
}

TEST_F(FormStreaming, ErrorsNameFormComponentAndPropertyAndLeaveNothingHalfRead) {
  const std::string Head = "object Form1: TTestForm\n  object Spin1: TSpin\n";
  const std::string Tail = "  end\nend\n";
  struct Case {
    std::string Body;
    std::string Message;
  } Cases[] = {
      {"    Kind = skSideways\n", "Error reading Form1.Spin1.Kind: Invalid property value"},
      {"    Max = 'ten'\n", "Error reading Form1.Spin1.Max: Invalid property value"},
      {"    Sides = [sdLeft, sdMiddle]\n",
       "Error reading Form1.Spin1.Sides: Invalid property value"},
      {"    Height = 3\n", "Error reading Form1.Spin1.Height: Property Height does not exist"},
      {"    Font.Size = 3\n", "Error reading Form1.Spin1.Font.Size: Property Size does not exist"},
      {"    Buddy = Spin9\n", "Error reading Form1.Spin1.Buddy: Invalid reference Spin9"},
      {"    OnChange = NoSuchMethod\n",
       "Error reading Form1.Spin1.OnChange: Method NoSuchMethod not found"},
      {"    Marks = (1 'x')\n", "Error reading Form1.Spin1.Marks: Invalid property value"},
      {"    Columns = <\n      item\n        Width = 'w'\n      end>\n",
       "Error reading Form1.Spin1.Columns[0].Width: Invalid property value"},
      {"    PageIndex = 5\n",
       "Error reading Form1.Spin1.PageIndex: 5 is an invalid PageIndex value. PageIndex must be "
       "between 0 and 0"},
      {"    Caption = 'open\n", "Error reading Form1.Spin1.Caption: unterminated string on line 3"},
      {"    Blob = {ABC}\n", "Error reading Form1.Spin1.Blob: odd number of hex digits on line 3"},
      {"    Max = 99999999999999999999\n",
       "Error reading Form1.Spin1.Max: number out of range on line 3"},
      {"    object Spin1: TSpin\n    end\n",
       "Error reading Form1.Spin1: A component named Spin1 already exists"},
      {"    object X: TNoSuchClass\n    end\n",
       "Error reading Form1.X: Class TNoSuchClass not found"},
  };
  // Each case reads into a fresh form. The message names the form, the component and the property
  // path, and the form ends with no components, a null Spin1 and no state flags.
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Body);
    TTestForm Form(nullptr);
    try {
      ReadText(Head + c.Body + Tail, &Form);
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message, c.Message);
    }
    EXPECT_EQ(Form.GetComponentCount(), 0);
    EXPECT_EQ(Form.Spin1, nullptr);
    EXPECT_TRUE(Form.GetComponentState().Empty());
  }
  // A setter's own exception keeps its class.
  TTestForm Form(nullptr);
  // The same failure as the PageIndex case above is still thrown as EListError, the setter's
  // class.
  EXPECT_THROW(ReadText(Head + "    PageIndex = 5\n" + Tail, &Form), EListError);
}

TEST_F(FormStreaming, IntegerTypesReadAndWriteTheirValuesByName) {
  const std::string Head = "object Form1: TTestForm\n  object Spin1: TSpin\n    Font.Color = ";
  const std::string Tail = "\n  end\nend\n";
  const std::string Refused = "Error reading Form1.Spin1.Font.Color: Invalid property value";
  // Returns the message of the exception the read raises, or an empty string if the read succeeds.
  auto ReadError = [&](const std::string& Value) {
    TTestForm Form(nullptr);
    try {
      ReadText(Head + Value + Tail, &Form);
    } catch (const Exception& E) {
      return E.Message;
    }
    return std::string();
  };
  // Until the type has names, a name is refused.
  EXPECT_EQ(ReadError("scLime"), Refused);

  // scLime and scGreenish share a value, and the cases expect the first one registered to be
  // written for both.
  RegisterIntegerConsts(SpinColorInfo, {{0x00FF00, "scLime"},
                                        {-2147483643, "scWindow"},
                                        {0x00FF00, "scGreenish"}});
  // Unregisters the names whenever the test exits, even through a failed ASSERT, so that no other
  // test sees them.
  struct TNamesGone {
    ~TNamesGone() { UnRegisterIntegerConsts(SpinColorInfo); }
  } Gone;
  struct Case {
    std::string Text;
    int32_t Value;
    std::string Written;
  } Cases[] = {
      {"scLime", 0x00FF00, "scLime"},
      {"SCWINDOW", -2147483643, "scWindow"},
      {"scGreenish", 0x00FF00, "scLime"},  // the first name of a value is written
      {"65280", 0x00FF00, "scLime"},
      {"-2147483643", -2147483643, "scWindow"},
      {"255", 255, "255"},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Text);
    TTestForm Form(nullptr);
    ReadText(Head + c.Text + Tail, &Form);
    ASSERT_NE(Form.Spin1, nullptr);
    EXPECT_EQ(Form.Spin1->GetFont()->GetColor(), c.Value);
    EXPECT_NE(WriteText(&Form).find("    Font.Color = " + c.Written + "\n"), std::string::npos)
        << WriteText(&Form);
  }
  // Unknown names, quoted strings and set syntax are all refused for an integer property, even
  // when the text inside names a known value.
  for (const char* Bad : {"scPurple", "'scLime'", "[scLime]"}) EXPECT_EQ(ReadError(Bad), Refused);

  // A type names its values once, each name once.
  EXPECT_THROW(RegisterIntegerConsts(SpinColorInfo, {{1, "scOne"}}), Exception);
  const TIntegerInfo Other{"TOther"};
  // Names equal ignoring case are refused, and the failed registration keeps none of its names, so
  // oOne does not resolve afterward.
  EXPECT_THROW(RegisterIntegerConsts(Other, {{1, "oOne"}, {2, "OONE"}}), Exception);
  int64_t v = 0;
  EXPECT_FALSE(IdentToInt(Other, "oOne", v));
}

TEST_F(FormStreaming, DamagedTextIsRejectedWithinBounds) {
  std::string Deep = "object Form1: TTestForm\n  Caption = ";
  // 100,000 open parentheses and 1000 nested objects check that deep nesting ends in an error
  // rather than being read without limit.
  for (int i = 0; i < 100000; ++i) Deep += '(';
  std::string DeepObjects;
  for (int i = 0; i < 1000; ++i) DeepObjects += "object A" + std::to_string(i) + ": TSpin\n";
  // Covers empty text, truncated headers and values, text after the root's end, a character code
  // too large, and a '+' with nothing after it.
  const std::string Texts[] = {
      "",
      "object",
      "object Form1: TTestForm",
      "object Form1: TTestForm\n  Caption = \nend\n",
      "object Form1: TTestForm\nend\nobject",
      "object Form1: TTestForm\n  Caption = #99999999\nend",
      Deep,
      DeepObjects,
      "object Form1: TTestForm\n  Caption = 'a' + \nend\n",
  };
  for (const std::string& Text : Texts) {
    TTestForm Form(nullptr);
    // Every damaged text raises EReadError and adds no component to the form.
    EXPECT_THROW(ReadText(Text, &Form), EReadError) << Text.substr(0, 60);
    EXPECT_EQ(Form.GetComponentCount(), 0);
  }
}

TEST_F(FormStreaming, ReadsIntoANewUnownedRootAndFromResources) {
  TMemoryStream Text;
  Text.WriteBuffer(kForm, sizeof(kForm) - 1);
  Text.SetPosition(0);
  TMemoryStream Stored;
  // Converts the text to the stored binary form and back; the unchanged size shows that kForm
  // survives the conversion.
  ObjectTextToBinary(&Text, &Stored);
  TMemoryStream Back;
  Stored.SetPosition(0);
  ObjectBinaryToText(&Stored, &Back);
  ASSERT_EQ(Back.GetSize(), static_cast<int64_t>(sizeof(kForm) - 1));

  Back.SetPosition(0);
  // With no root given, the reader creates one of the class named in the text with no owner, and
  // the caller takes ownership.
  std::unique_ptr<TComponent> Root(ReadComponentFromStream(&Back, nullptr));
  ASSERT_EQ(Root->ClassType(), TTestForm::StaticClass());
  EXPECT_EQ(Root->GetOwner(), nullptr);
  EXPECT_EQ(Root->GetName(), "Form1");
  EXPECT_NE(static_cast<TTestForm*>(Root.get())->Spin2, nullptr);

  // Stored forms can be read only while their unit is initialized; a name that is not stored
  // returns false instead of throwing.
  InitializeUnit(res::ResourcesUnit_rtl_tests());
  TTestForm FromResource(nullptr);
  EXPECT_TRUE(ReadComponentRes("TestForm", &FromResource));
  EXPECT_EQ(FromResource.GetCaption(), "Test");
  EXPECT_FALSE(ReadComponentRes("NoSuchForm", &FromResource));
  FinalizeUnit(res::ResourcesUnit_rtl_tests());
}

TEST_F(FormStreaming, ReflectionByName) {
  TTestForm Form(nullptr);
  TSmallSpin Spin(nullptr);
  // Property lookup by name ignores case.
  ASSERT_NE(GetPropInfo(&Spin, "max"), nullptr);
  EXPECT_EQ(GetPropInfo(&Spin, "Max")->Default, 10);  // the redeclared default
  EXPECT_EQ(GetPropInfo(TSpin::StaticClass(), "Max")->Default, 100);
  // The redeclared Max replaces TSpin's entry rather than adding another one.
  EXPECT_EQ(GetPropList(TSmallSpin::StaticClass()).size(),
            GetPropList(TSpin::StaticClass()).size());

  EXPECT_TRUE(SetOrdProp(&Spin, "Kind", skBoth));
  EXPECT_EQ(GetEnumProp(&Spin, "Kind"), "skBoth");
  EXPECT_TRUE(SetEnumProp(&Spin, "Kind", "skDown"));
  EXPECT_EQ(GetOrdProp(&Spin, "Kind"), skDown);
  // Kind has three names, so 3 is out of range.
  EXPECT_THROW(SetOrdProp(&Spin, "Kind", 3), ERangeError);  // no such value
  // A property the class lacks, or of another kind, is skipped.
  EXPECT_FALSE(SetOrdProp(&Form, "Kind", 1));
  EXPECT_FALSE(SetOrdProp(&Spin, "Caption", 1));
  EXPECT_FALSE(SetSetProp(&Form, "Sides", "[]"));

  struct SetCase {
    std::string In;
    std::string Out;
  } Sets[] = {{"[sdTop,sdBottom]", "sdTop,sdBottom"},
              {" sdBottom , sdLeft ", "sdLeft,sdBottom"},
              {"[]", ""},
              {"", ""}};
  // Input may carry brackets, spaces and any order; output lists members in declaration order,
  // separated by commas, with no spaces or brackets.
  for (const SetCase& c : Sets) {
    ASSERT_TRUE(SetSetProp(&Spin, "Sides", c.In));
    EXPECT_EQ(GetSetProp(&Spin, "Sides"), c.Out) << c.In;
  }
  // The third argument asks for brackets, so the empty set gives '[]'.
  EXPECT_EQ(GetSetProp(&Spin, "Sides", true), "[]");
  for (const char* Bad : {"[sdNowhere]", "[sdTop", "sdTop,,sdLeft"})
    EXPECT_THROW(SetSetProp(&Spin, "Sides", Bad), EPropertyConvertError) << Bad;
}

TEST_F(FormStreaming, TablesAreCheckedOnRegistration) {
  // The fixture has already registered TSpin, so a second table throws even when it is empty.
  EXPECT_THROW(RegisterProperties(TSpin::StaticClass(), {}), Exception);  // twice
  // Property names in one table must differ when case is ignored.
  EXPECT_THROW(
      RegisterProperties(TDup::StaticClass(), {IntegerProperty<TDup>("A", &TDup::Get, &TDup::Set),
                                               IntegerProperty<TDup>("a", &TDup::Get, &TDup::Set)}),
      Exception);
}
