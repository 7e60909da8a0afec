/*
 * Tests TPicture: taking a graphic by class on Assign, switching to a bitmap on request, building
 * filter and extension strings from registered file formats, loading by extension with progress
 * passed on, and clipboard formats. TNoteGraphic, a graphic holding a text, and its descendant
 * TOtherNote serve as registrable formats. The fixture initializes the graphics unit before each
 * test and unregisters the note class before finalizing it, so formats one test registers are gone
 * in the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics/icon.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "testing/picture_support.h"
#include "testing/temp_folder.h"

using namespace plat;
using namespace ztest;

namespace {

// A graphic whose content is a text, reporting progress while it loads.
class TNoteGraphic : public TGraphic {
  // Gives the class the class identity (StaticClass, ClassType) that the tests compare against the
  // class of the graphic a picture holds.
  PLAT_DECLARE_CLASS(TNoteGraphic, TGraphic)
  std::string Text;
  bool GetEmpty() override { return Text.empty(); }
  // The width is the text's length in characters, so "hello" gives 5; the height is always 1 and
  // both setters ignore their value.
  Integer GetWidth() override { return Integer(Text.size()); }
  void SetWidth(Integer) override {}
  Integer GetHeight() override { return 1; }
  void SetHeight(Integer) override {}
  // Only another note, or a descendant of one, is copied here, with one change raised; any other
  // source, a TPicture included, goes to the inherited Assign.
  void Assign(TPersistent* Source) override {
    if (auto* Note = dynamic_cast<TNoteGraphic*>(Source)) {
      Text = Note->Text;
      Changed(this);
      return;
    }
    inherited::Assign(Source);
  }
  void LoadFromStream(TStream* Stream) override {
    Progress(this, psStarting, 0, false, TRect{}, "Loading...");
    // Takes every byte from the stream's position to its end (size minus position), so a stream
    // already at its end gives an empty, and so empty, note.
    Text.assign(size_t(Stream->GetSize() - Stream->GetPosition()), '\0');
    Stream->ReadBuffer(Text.data(), Integer(Text.size()));
    // The three reports come in the order psStarting, psRunning, psEnding with this graphic as
    // sender, which LoadFromFileByExtensionWithProgress expects.
    Progress(this, psRunning, 50, false, TRect{}, "Loading...");
    Progress(this, psEnding, 100, false, TRect{}, "Loading...");
  }
  void SaveToStream(TStream* Stream) override {
    // Raw text with no header, so a file written here reads back through LoadFromStream unchanged.
    Stream->WriteBuffer(Text.data(), Integer(Text.size()));
  }
  void SetText(const std::string& Value) {
    Text = Value;
    Changed(this);
  }

 protected:
  void Draw(TCanvas*, const TRect&) override {}
};
// The factory lets a picture create a note when it is asked for this class.
PLAT_IMPLEMENT_CLASS(TNoteGraphic, TGraphic, &NewObject<TNoteGraphic>)

class TOtherNote : public TNoteGraphic {
  // Adds nothing but a class of its own, so the tests can tell an exact-class copy from one made
  // as the base class.
  PLAT_DECLARE_CLASS(TOtherNote, TNoteGraphic)
};
PLAT_IMPLEMENT_CLASS(TOtherNote, TNoteGraphic, &NewObject<TOtherNote>)

class Picture : public testing::Test {
 protected:
  void SetUp() override { InitializeUnit(GraphicsUnit()); }
  void TearDown() override {
    // Unregistering the base class removes TOtherNote's format too.
    TPicture::UnregisterGraphicClass(TNoteGraphic::StaticClass());
    FinalizeUnit(GraphicsUnit());
  }
  std::string File(const std::string& Name) { return FDir / Name; }

 private:
  ztest::TTempFolder FDir;
};

// Assigning a graphic gives the picture a new graphic of the source's exact class (TOtherNote, not
// its base) and one change event, sent with the picture itself as sender.
TEST_F(Picture, AssignClonesByClass) {
  TOtherNote Note;
  Note.Text = "hello";
  TPicture P;
  int Changes = 0;
  P.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &P);
    ++Changes;
  };
  P.Assign(&Note);
  ASSERT_NE(P.GetGraphic(), nullptr);
  EXPECT_NE(P.GetGraphic(), &Note);
  EXPECT_EQ(P.GetGraphic()->ClassType(), TOtherNote::StaticClass());
  EXPECT_EQ(static_cast<TNoteGraphic*>(P.GetGraphic())->Text, "hello");
  EXPECT_EQ(P.GetWidth(), 5);
  EXPECT_EQ(Changes, 1);

  TPicture Q;
  Q.Assign(&P);
  EXPECT_NE(Q.GetGraphic(), P.GetGraphic());
  EXPECT_EQ(Q.GetGraphic()->ClassType(), TOtherNote::StaticClass());

  // A picture assigns its graphic to a graphic of a class it inherits from.
  TNoteGraphic Target;
  Target.Assign(&Q);
  EXPECT_EQ(Target.Text, "hello");
  TBitmap NotANote;
  // A bitmap refuses a picture that holds a note.
  EXPECT_THROW(NotANote.Assign(&Q), EConvertError);

  // Assigning null empties the picture, and its width is then 0.
  Q.Assign(nullptr);
  EXPECT_EQ(Q.GetGraphic(), nullptr);
  EXPECT_EQ(Q.GetWidth(), 0);
}

// GetBitmap puts an empty bitmap in place of a graphic of another class, with one change event;
// called again on a bitmap, it changes nothing.
TEST_F(Picture, BitmapReplacesAnotherGraphicAndForwardsChanges) {
  TPicture P;
  TNoteGraphic Note;
  Note.Text = "x";
  P.SetGraphic(&Note);
  int Changes = 0;
  P.OnChange = [&](TObject*) { ++Changes; };
  TBitmap* B = P.GetBitmap();
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(P.GetGraphic(), B);
  EXPECT_TRUE(B->GetEmpty());
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(P.GetBitmap(), B);  // already a bitmap
  EXPECT_EQ(Changes, 1);

  // Drawing on the held bitmap's canvas reaches the picture's holder.
  B->SetSize(4, 4);
  // Resizing may raise changes of its own, so the count is taken after it.
  const int AfterResize = Changes;
  B->GetCanvas()->FillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(Changes, AfterResize + 1);
}

// A filter starts with "All" joining the extensions of every format whose class is the given one
// or a descendant, then lists each as "Description (*.ext)|*.ext", the latest registered first:
// onote before note, both before the built-in bmp, ico, emf and wmf.
TEST_F(Picture, GraphicFilterAndExtension) {
  EXPECT_EQ(GraphicFilter(TBitmap::StaticClass()), "Bitmaps (*.bmp)|*.bmp");
  TPicture::RegisterFileFormat("note", "Note Picture", TNoteGraphic::StaticClass());
  TPicture::RegisterFileFormat("onote", "Other Note", TOtherNote::StaticClass());
  EXPECT_EQ(GraphicFilter(TOtherNote::StaticClass()), "Other Note (*.onote)|*.onote");
  EXPECT_EQ(GraphicFilter(TNoteGraphic::StaticClass()),
            "All (*.onote;*.note)|*.onote;*.note|Other Note (*.onote)|*.onote|"
            "Note Picture (*.note)|*.note");
  EXPECT_EQ(GraphicFilter(TGraphic::StaticClass()),
            "All (*.onote;*.note;*.bmp;*.ico;*.emf;*.wmf)|*.onote;*.note;*.bmp;*.ico;*.emf;*.wmf|"
            "Other Note (*.onote)|*.onote|Note Picture (*.note)|*.note|Bitmaps (*.bmp)|*.bmp|"
            "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
  EXPECT_EQ(GraphicExtension(TNoteGraphic::StaticClass()), "note");
  EXPECT_EQ(GraphicExtension(TBitmap::StaticClass()), "bmp");
  TPicture::UnregisterGraphicClass(TNoteGraphic::StaticClass());  // and its descendants
  // After its base class is unregistered, a descendant has no extension.
  EXPECT_EQ(GraphicExtension(TOtherNote::StaticClass()), "");
  EXPECT_EQ(GraphicFilter(TGraphic::StaticClass()),
            "All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|"
            "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
  EXPECT_EQ(GraphicExtension(TIcon::StaticClass()), "ico");
}

TEST_F(Picture, LoadFromFileByExtensionWithProgress) {
  // Registered as "NOTE" but loaded from "a.note", and below "b.BMP" is read as a bitmap:
  // extensions are matched without case.
  TPicture::RegisterFileFormat("NOTE", "Note Picture", TNoteGraphic::StaticClass());
  const std::string Name = File("a.note");
  {
    TNoteGraphic Note;
    Note.Text = "stored";
    Note.SaveToFile(Name);
  }
  TPicture P;
  std::vector<TProgressStage> Stages;
  TObject* Reporter = nullptr;
  P.OnProgress = [&](TObject* Sender, TProgressStage Stage, Byte, bool, const TRect&,
                     const std::string& Msg) {
    Reporter = Sender;
    Stages.push_back(Stage);
    EXPECT_EQ(Msg, "Loading...");
  };
  P.LoadFromFile(Name);
  ASSERT_NE(P.GetGraphic(), nullptr);
  EXPECT_EQ(static_cast<TNoteGraphic*>(P.GetGraphic())->Text, "stored");
  EXPECT_EQ(Stages, (std::vector<TProgressStage>{psStarting, psRunning, psEnding}));
  // The report's sender is the loaded graphic, not the picture.
  EXPECT_EQ(Reporter, P.GetGraphic());

  // A bitmap file comes back as a bitmap.
  TBitmap B;
  MakeBitmap24(B, 3, 2, clTeal);
  const std::string Bmp = File("b.BMP");
  B.SaveToFile(Bmp);
  P.LoadFromFile(Bmp);
  ASSERT_TRUE(Is<TBitmap>(P.GetGraphic()));
  EXPECT_EQ(Pixel24(*P.GetBitmap(), 2, 1), clTeal);

  // Neither an unknown extension nor a missing file replaces the graphic held.
  TGraphic* Before = P.GetGraphic();
  try {
    P.LoadFromFile(File("c.xyz"));
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message, "Unknown picture file extension (.xyz)");
  }
  EXPECT_THROW(P.LoadFromFile(File("missing.note")), EFOpenError);
  EXPECT_EQ(P.GetGraphic(), Before);

  const std::string Saved = File("d.bmp");
  // The picture holds the teal bitmap, so it is written as a .bmp file.
  P.SaveToFile(Saved);
  TBitmap Back;
  Back.LoadFromFile(Saved);
  EXPECT_EQ(Pixel24(Back, 0, 0), clTeal);
}

TEST_F(Picture, ClipboardFormats) {
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_BITMAP));
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(0xC123));
  TBitmap B;
  MakeBitmap24(B, 2, 2, clOlive);
  Word Format = 0;
  HANDLE Data = nullptr;
  HPALETTE Palette = nullptr;
  B.SaveToClipboardFormat(Format, Data, Palette);
  TPicture P;
  P.LoadFromClipboardFormat(Format, Data, Palette);
  ASSERT_TRUE(Is<TBitmap>(P.GetGraphic()));
  EXPECT_EQ(Pixel24(*P.GetBitmap(), 1, 1), clOlive);
  // The caller frees the handle SaveToClipboardFormat gave once the picture has loaded from it.
  DeleteObject(Data);
  EXPECT_THROW(P.LoadFromClipboardFormat(0xC123, nullptr, nullptr), EInvalidGraphic);

  TPicture::RegisterClipboardFormat(0xC123, TNoteGraphic::StaticClass());
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(0xC123));
  // The note graphic has no clipboard format of its own: the base refuses.
  EXPECT_THROW(P.LoadFromClipboardFormat(0xC123, nullptr, nullptr), EAbstractError);
  // The refused load leaves the bitmap in place.
  EXPECT_TRUE(Is<TBitmap>(P.GetGraphic()));
}

}  // namespace
