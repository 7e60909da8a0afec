/*
 * Checks the shared TGraphic behaviour through TTextGraphic, whose stream form is simply its text.
 * The tests cover change events, progress reporting, equality by class and contents, and creation
 * through class references. They also check that the base class has no clipboard format and that
 * file saving replaces a file only after a complete save. FailSave makes a save throw after all
 * bytes have already been written.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics/graphic.h"
#include "platform/rtl/exceptions.h"
#include "testing/temp_folder.h"

using namespace plat;

namespace {

// A graphic whose stream form is its text.
class TTextGraphic : public TGraphic {
  PLAT_DECLARE_CLASS(TTextGraphic, TGraphic)
  std::string Text;
  // When set, SaveToStream throws only after writing every byte, so a partly written target can be
  // detected.
  bool FailSave = false;
  bool GetEmpty() override { return Text.empty(); }
  Integer GetWidth() override { return static_cast<Integer>(Text.size()); }
  void SetWidth(Integer) override {}
  Integer GetHeight() override { return 1; }
  void SetHeight(Integer) override {}
  void LoadFromStream(TStream* Stream) override {
    // Reads from the current position to the end, so a stream not at its start loads only the
    // rest.
    Text.assign(static_cast<size_t>(Stream->GetSize() - Stream->GetPosition()), '\0');
    Stream->ReadBuffer(Text.data(), static_cast<Integer>(Text.size()));
  }
  void SaveToStream(TStream* Stream) override {
    Stream->WriteBuffer(Text.data(), static_cast<Integer>(Text.size()));
    if (FailSave) throw EWriteError("disk full");
  }
  void Report(TObject* Sender) {
    // Exposes the protected Progress call with fixed values that the handler test checks.
    Progress(Sender, psRunning, 50, true, Rect(1, 2, 3, 4), "Working...");
  }

 protected:
  void Draw(TCanvas*, const TRect&) override {}
};
PLAT_IMPLEMENT_CLASS(TTextGraphic, TGraphic, &NewObject<TTextGraphic>)

class TOtherGraphic : public TTextGraphic {
  // Same contents as TTextGraphic but another class, for the Equals test.
  PLAT_DECLARE_CLASS(TOtherGraphic, TTextGraphic)
};
PLAT_IMPLEMENT_CLASS(TOtherGraphic, TTextGraphic, &NewObject<TOtherGraphic>)

TEST(Graphic, ChangeEventsAndFlags) {
  TTextGraphic G;
  std::vector<TObject*> Senders;
  G.OnChange = [&](TObject* Sender) { Senders.push_back(Sender); };
  // Clearing an already clear Modified fires nothing.
  G.SetModified(false);
  EXPECT_TRUE(Senders.empty());
  G.SetModified(true);
  EXPECT_TRUE(G.GetModified());
  G.SetTransparent(true);
  G.SetTransparent(true);
  EXPECT_TRUE(G.GetTransparent());
  // Setting Modified fires once and the first SetTransparent once; the repeated
  // SetTransparent(true) fires nothing.
  EXPECT_EQ(Senders, (std::vector<TObject*>{&G, &G}));
  // Clearing Modified changes the flag without firing OnChange.
  G.SetModified(false);
  EXPECT_FALSE(G.GetModified());
  EXPECT_EQ(Senders.size(), 2u);
}

TEST(Graphic, ProgressPassesItsSender) {
  TTextGraphic G, Part;
  TObject* Seen = nullptr;
  G.OnProgress = [&](TObject* Sender, TProgressStage Stage, Byte Percent, bool Redraw,
                     const TRect& R, const std::string& Msg) {
    Seen = Sender;
    EXPECT_EQ(Stage, psRunning);
    EXPECT_EQ(Percent, 50);
    EXPECT_TRUE(Redraw);
    EXPECT_EQ(R, Rect(1, 2, 3, 4));
    EXPECT_EQ(Msg, "Working...");
  };
  // The handler belongs to G, yet it receives Part because Progress forwards the sender it is
  // given.
  G.Report(&Part);
  EXPECT_EQ(Seen, &Part);
}

TEST(Graphic, EqualsComparesClassAndContents) {
  TTextGraphic A, B;
  TOtherGraphic C;
  EXPECT_TRUE(A.Equals(&B));  // both empty
  A.Text = "abc";
  EXPECT_FALSE(A.Equals(&B));
  B.Text = "abc";
  C.Text = "abc";
  EXPECT_TRUE(A.Equals(&B));
  // Equal text is not enough: a different class makes Equals false.
  EXPECT_FALSE(A.Equals(&C));
  EXPECT_FALSE(A.Equals(nullptr));
  B.Text = "abd";
  EXPECT_FALSE(A.Equals(&B));
}

TEST(Graphic, ClassReferencesConstructInstances) {
  std::unique_ptr<TObject> Made(TTextGraphic::StaticClass()->Create());
  EXPECT_NE(dynamic_cast<TTextGraphic*>(Made.get()), nullptr);
  // The base class reference refuses to create an abstract instance.
  EXPECT_THROW(TGraphic::StaticClass()->Create(), EAbstractError);
}

TEST(Graphic, TheBaseHasNoClipboardFormat) {
  TTextGraphic G;
  Word Format = 0;
  HANDLE Data = nullptr;
  HPALETTE Palette = nullptr;
  // Clipboard conversion is left to subclasses; the base throws for both directions.
  EXPECT_THROW(G.SaveToClipboardFormat(Format, Data, Palette), EAbstractError);
  EXPECT_THROW(G.LoadFromClipboardFormat(1, nullptr, nullptr), EAbstractError);
}

using ztest::ReadFile;

TEST(Graphic, FilesAreReplacedOnlyByACompleteSave) {
  const ztest::TTempFolder Dir;
  const std::string Name = Dir / "g.txt";
  TTextGraphic G;
  G.Text = "first";
  G.SaveToFile(Name);
  EXPECT_EQ(ReadFile(Name), "first");

  G.Text = "second, longer";
  G.FailSave = true;
  // This save wrote "second, longer" before throwing, yet the file must still hold "first".
  EXPECT_THROW(G.SaveToFile(Name), EWriteError);
  EXPECT_EQ(ReadFile(Name), "first");

  TTextGraphic Loaded;
  Loaded.LoadFromFile(Name);
  EXPECT_EQ(Loaded.Text, "first");
  // Loading a missing file throws EFOpenError.
  EXPECT_THROW(Loaded.LoadFromFile(Dir / "missing"), EFOpenError);
}

}  // namespace
