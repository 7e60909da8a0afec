/*
 * Checks how a frame's extension list and its extension objects read from and write to a byte
 * stream. It covers application extensions chosen by their identifier, the loop payload's
 * sub-blocks, comment and plain-text sub-blocks, graphic control fields and their warnings, and
 * where the list reader stops, warns or fails. A fixture holds a document with one 2 x 2 frame, a
 * memory stream and a warnings collector. Read fills the stream and loads the frame's list from
 * it; Written saves the list to a fresh stream. Separate tests cover the registry of extension
 * classes across nested unit starts, and one item saved to and loaded from a file.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "gif/gif_extensions.h"
#include "gif/gif_messages.h"
#include "gif/gif_records.h"
#include "gif/tests/gif_test_support.h"
#include "testing/temp_folder.h"

using namespace gif;
using namespace giftest;

namespace {

// A document with one frame whose extensions are read from and written to
// memory.
struct Extensions : ::testing::Test {
  TGIFImage Image;
  // Attached before the frame is made, so warnings raised while the frame or its extensions load
  // or change land in Messages.
  TWarnings Warnings;
  TGIFSubImage* Frame = nullptr;
  TMemoryStream Stream;
  void SetUp() override {
    Warnings.Attach(Image);
    Frame = AddFrame(Image, 2, 2);
  }
  TGIFExtensionList* List() { return Frame->GetExtensions(); }
  // Reads Data as the frame's extensions; returns the stream position after.
  int64_t Read(const std::vector<Byte>& Data) {
    Fill(Stream, Data);
    List()->LoadFromStream(&Stream, Frame);
    // Tests compare this position with the data's length to see whether the reader stopped before
    // a following block.
    return Stream.GetPosition();
  }
  std::vector<Byte> Written() {
    TMemoryStream Out;
    List()->SaveToStream(&Out);
    return Contents(Out);
  }
};

std::vector<Byte> AppBlock(const std::string& Ident, const std::vector<Byte>& Payload) {
  // Introducer 0x21, label 0xFF and a block size of 11, then the identifier text and the payload;
  // the identifier must be 11 characters for the size to match.
  return Append(Append(Bytes({0x21, 0xFF, 11}), Ident), Payload);
}

TEST_F(Extensions, ApplicationExtensionsByIdentifier) {
  // One sub-block of 3 bytes: id 1, then the loop count 5 as a little-endian word (5, 0), then the
  // terminating zero.
  const std::vector<Byte> Loop = Bytes({3, 1, 5, 0, 0});
  struct Case {
    std::string Ident;
    TClass Class;
  };
  const Case Cases[] = {
      {"NETSCAPE2.0", TGIFAppExtNSLoop::StaticClass()},
      {"ANIMEXTS1.0", TGIFAppExtNSLoop::StaticClass()},
      {"XMP DataXMP", TGIFUnknownAppExtension::StaticClass()},
  };
  for (const Case& c : Cases) {
    List()->Clear();
    // The trailing 0x2C starts an image; the list must stop in front of it, so the position is the
    // data's size less one.
    const std::vector<Byte> Data = Append(AppBlock(c.Ident, Loop), Bytes({0x2C}));
    EXPECT_EQ(Read(Data), static_cast<int64_t>(Data.size()) - 1) << c.Ident;
    ASSERT_EQ(List()->GetCount(), 1) << c.Ident;
    auto* App = dynamic_cast<TGIFApplicationExtension*>(List()->ExtensionAt(0));
    ASSERT_NE(App, nullptr);
    EXPECT_EQ(App->ClassType(), c.Class) << c.Ident;
    EXPECT_EQ(App->GetIdentifier(), c.Ident);
    if (auto* NSLoop = dynamic_cast<TGIFAppExtNSLoop*>(App)) {
      EXPECT_EQ(NSLoop->GetLoopCount(), 5);
    }
    // Both loop identifiers and the unknown one write back exactly the bytes read.
    EXPECT_EQ(Written(), AppBlock(c.Ident, Loop)) << c.Ident;
  }
}

TEST_F(Extensions, BlockSizeTenIsKeptAsUnknownAndWrittenWithEleven) {
  // With a size of 10 the identifier still takes eleven bytes, so the payload's length byte 3
  // becomes its last character; writing always uses 11.
  const std::vector<Byte> Data =
      Append(Append(Bytes({0x21, 0xFF, 10}), "NETSCAPE2."), Bytes({3, 1, 5, 0, 0}));
  Read(Data);
  ASSERT_EQ(List()->GetCount(), 1);
  auto* App = dynamic_cast<TGIFUnknownAppExtension*>(List()->ExtensionAt(0));
  ASSERT_NE(App, nullptr);
  EXPECT_EQ(App->GetIdentifier(), std::string("NETSCAPE2.") + '\3');
  EXPECT_EQ(Written(),
            Append(Append(Bytes({0x21, 0xFF, 11}), "NETSCAPE2."), Bytes({3, 3, 1, 5, 0, 0})));
}

TEST_F(Extensions, UnusualApplicationBlockSizes) {
  struct Case {
    std::vector<Byte> Data;
    std::string Error;
    std::vector<Byte> Written;
  };
  const std::vector<Byte> Payload = Bytes({2, 7, 8, 0});
  // Sizes 9 and 4 are refused. Size 12 is kept as unknown and written with 11, dropping the
  // twelfth byte. An identifier cut after eight characters runs out of data.
  const Case Cases[] = {
      {Append(Append(Bytes({0x21, 0xFF, 9}), "NETSCAPE2.0"), Payload), sInvalidAppBlockSize, {}},
      {Append(Bytes({0x21, 0xFF, 4}), Bytes({1, 2, 3, 4, 0})), sInvalidAppBlockSize, {}},
      {Append(Append(Bytes({0x21, 0xFF, 12}), "XMP DataXMP!"), Payload), "",
       AppBlock("XMP DataXMP", Payload)},
      {Append(Bytes({0x21, 0xFF, 11}), "NETSCAPE"), sOutOfData, {}},
  };
  for (const Case& c : Cases) {
    List()->Clear();
    Fill(Stream, c.Data);
    EXPECT_EQ(GIFError([&] { List()->LoadFromStream(&Stream, Frame); }), c.Error);
    if (c.Error.empty()) {
      ASSERT_EQ(List()->GetCount(), 1);
      EXPECT_NE(dynamic_cast<TGIFUnknownAppExtension*>(List()->ExtensionAt(0)), nullptr);
      EXPECT_EQ(Written(), c.Written);
    }
  }
}

TEST_F(Extensions, LoopPayloads) {
  struct Case {
    std::vector<Byte> Payload;
    Word Loops;
    Cardinal Buffer;
    std::string Error;
  };
  const Case Cases[] = {
      {Bytes({3, 9, 7, 0, 0}), 7, 0, ""},                      // id 9 counts as 1
      {Bytes({5, 1, 2, 0, 9, 9, 0}), 2, 0, ""},                // extra bytes skipped
      {Bytes({5, 2, 0, 1, 0, 0, 3, 1, 4, 0, 0}), 4, 256, ""},  // buffer size, then loops
      {Bytes({2, 4, 8, 3, 1, 6, 0, 0}), 6, 0, ""},             // other ids skipped
      {Bytes({2, 1, 5, 0}), 0, 0, sInvalidData},               // too short for a count
      {Bytes({4, 2, 1, 2, 3, 0}), 0, 0, sInvalidData},         // too short for a size
      {Bytes({3, 1, 5}), 0, 0, sOutOfData},                    // count cut off
      {Bytes({3}), 0, 0, ""},                                  // ends inside the header
  };
  for (const Case& c : Cases) {
    Fill(Stream, AppBlock("NETSCAPE2.0", c.Payload));
    TGIFAppExtNSLoop Loop(Frame);
    EXPECT_EQ(GIFError([&] { Loop.LoadFromStream(&Stream); }), c.Error);
    if (c.Error.empty()) {
      EXPECT_EQ(Loop.GetLoopCount(), c.Loops);
      EXPECT_EQ(Loop.GetBufferSize(), c.Buffer);
    }
  }
}

TEST_F(Extensions, LoopWritesItsBufferSizeOnlyWhenSet) {
  auto* Loop = new TGIFAppExtNSLoop(Frame);
  List()->Add(Loop);
  Loop->SetLoopCount(0x0102);
  // 0x0102 goes out little-endian as 2, 1. No buffer sub-block is written while the size is unset.
  EXPECT_EQ(Written(), AppBlock("NETSCAPE2.0", Bytes({3, 1, 2, 1, 0})));
  Loop->SetBufferSize(0x01020304);
  // The buffer sub-block of 5 bytes, id 2 then 4, 3, 2, 1, follows the loop sub-block.
  EXPECT_EQ(Written(), AppBlock("NETSCAPE2.0", Bytes({3, 1, 2, 1, 5, 2, 4, 3, 2, 1, 0})));
}

TEST_F(Extensions, CommentTextTravelsAsSubBlocks) {
  auto* Comment = new TGIFCommentExtension(Frame);
  List()->Add(Comment);
  const std::string Long(300, 'x');
  const std::string WithNul = std::string("a\0b", 3);
  Comment->GetText()->Add(Long);
  Comment->GetText()->Add("");
  Comment->GetText()->Add(WithNul);

  // The 300-character line splits into sub-blocks of 255 and 45. The empty line writes nothing,
  // since a zero length would end the data. The NUL is kept as an ordinary byte.
  std::vector<Byte> Expected = Bytes({0x21, 0xFE, 255});
  Expected = Append(Expected, Long.substr(0, 255));
  Expected = Append(Expected, Bytes({45}));
  Expected = Append(Expected, Long.substr(255));
  Expected = Append(Expected, Bytes({3}));
  Expected = Append(Expected, WithNul);
  Expected = Append(Expected, Bytes({0}));
  const std::vector<Byte> Data = Written();
  EXPECT_EQ(Data, Expected);

  List()->Clear();
  Read(Data);
  ASSERT_EQ(List()->GetCount(), 1);
  TStringList* Text = dynamic_cast<TGIFCommentExtension*>(List()->ExtensionAt(0))->GetText();
  // Each sub-block reads back as its own line, so the long line returns as two and the empty line
  // is gone: three lines in all.
  ASSERT_EQ(Text->GetCount(), 3);
  EXPECT_EQ(Text->Get(0), Long.substr(0, 255));
  EXPECT_EQ(Text->Get(1), Long.substr(255));
  EXPECT_EQ(Text->Get(2), WithNul);
}

TEST_F(Extensions, TextSubBlockCutShort) {
  // The sub-block declares 5 bytes but only 2 follow.
  Fill(Stream, Bytes({0x21, 0xFE, 5, 'a', 'b'}));
  TGIFCommentExtension Comment(Frame);
  EXPECT_EQ(GIFError([&] { Comment.LoadFromStream(&Stream); }), sOutOfData);
}

// A file that ends right after a comment's label holds an empty comment,
// as one that ends between its sub-blocks does: the label is not read again.
TEST_F(Extensions, CommentTheFileEndsBeforeIsEmpty) {
  Fill(Stream, Bytes({0x21, 0xFE}));
  TGIFCommentExtension Comment(Frame);
  // The text already held is cleared by the load, even though no sub-block is read.
  Comment.GetText()->Add("old");
  EXPECT_EQ(GIFError([&] { Comment.LoadFromStream(&Stream); }), "");
  EXPECT_EQ(Comment.GetText()->GetCount(), 0);
}

TEST_F(Extensions, PlainTextRoundTrip) {
  // Block size 12, then left 1, top 2, width 30 and height 40 as little-endian words, a cell of 8
  // x 16, foreground index 3 and background index 4; the text "hi" follows in one sub-block.
  std::vector<Byte> Data = Bytes({0x21, 0x01, 12, 1, 0, 2, 0, 30, 0, 40, 0, 8, 16, 3, 4});
  Data = Append(Data, Bytes({2, 'h', 'i', 0}));
  Read(Data);
  ASSERT_EQ(List()->GetCount(), 1);
  auto* Text = dynamic_cast<TGIFTextExtension*>(List()->ExtensionAt(0));
  ASSERT_NE(Text, nullptr);
  EXPECT_EQ(Word{Text->GetRecord().Width}, 30);
  EXPECT_EQ(Text->GetRecord().TextBGColorIndex, 4);
  EXPECT_EQ(Text->GetText()->Get(0), "hi");
  EXPECT_EQ(Written(), Data);
}

TEST_F(Extensions, GraphicControlFields) {
  TGIFGraphicControlExtension GCE(Frame);
  EXPECT_EQ(GCE.GetRecord().BlockSize, 4);
  GCE.GetRecord().PackedFields = 0x03;  // user input and transparent
  // Only the low three bits of 11 are kept, giving 3, which reads as dpPrevious. In bits 2 to 4
  // that is 0x0C, which with the existing 0x03 gives 0x0F.
  GCE.SetDisposalMethod(static_cast<TDisposalMethod>(11));
  EXPECT_EQ(GCE.GetDisposalMethod(), dpPrevious);
  EXPECT_EQ(GCE.GetRecord().PackedFields, 0x0F);
  EXPECT_TRUE(GCE.GetUserInput());

  // With no colours in the frame's map yet, index 200 is accepted without a warning.
  GCE.SetTransparentColorIndex(200);
  EXPECT_EQ(GCE.GetTransparentColorIndex(), 200);
  EXPECT_TRUE(Warnings.Messages.empty());
  for (int i = 0; i < 16; ++i) Frame->GetColorMap()->AddColor(RGB(i, i, i));
  // Now the map has 16 entries, so 200 is out of range; the index falls back to 0 and one warning
  // is raised.
  GCE.SetTransparentColorIndex(200);
  EXPECT_EQ(GCE.GetTransparentColorIndex(), 0);
  EXPECT_EQ(Warnings.Messages, std::vector<std::string>{sBadColorIndex});

  // A colour not among the 16 takes the next index, 16.
  GCE.SetTransparentColor(RGB(1, 2, 3));
  EXPECT_EQ(GCE.GetTransparentColorIndex(), 16);
  EXPECT_EQ(GCE.GetTransparentColor(), static_cast<TColor>(RGB(1, 2, 3)));
}

TEST_F(Extensions, GraphicControlBodies) {
  struct Case {
    std::vector<Byte> Data;
    TGraphicControlRec Expected;
    bool Transparent;
    bool Warned;
  };
  const Case Cases[] = {
      {Bytes({0x21, 0xF9, 4, 0x09, 10, 0, 7, 0}), {4, 0x09, 10, 7, 0}, true, false},
      {Bytes({0x21, 0xF9, 5, 0x08, 10, 0, 7, 0}), {5, 0x08, 10, 7, 0}, false, false},
      {Bytes({0x21, 0xF9, 4, 0x09, 10}), {4, 0x09, 10, 0, 0}, false, true},
  };
  for (const Case& c : Cases) {
    Warnings.Messages.clear();
    Fill(Stream, c.Data);
    TGIFGraphicControlExtension GCE(Frame);
    GCE.LoadFromStream(&Stream);
    EXPECT_EQ(std::memcmp(&GCE.GetRecord(), &c.Expected, sizeof(c.Expected)), 0);
    EXPECT_EQ(Frame->GetTransparent(), c.Transparent);
    EXPECT_EQ(Warnings.Messages.size(), c.Warned ? 1u : 0u);
    TMemoryStream Out;
    GCE.SaveToStream(&Out);
    // Saving always writes 8 bytes, whatever size was read: introducer, label, size, packed byte,
    // delay word, index and terminator.
    EXPECT_EQ(Out.GetSize(), 8);
  }
}

TEST_F(Extensions, ListReaderErrorsAndStops) {
  struct Case {
    std::vector<Byte> Data;
    std::string Error;
    std::vector<std::string> Warnings;
    int64_t StopsAt;
    Integer Count;
  };
  const std::vector<Byte> Comment = Bytes({0x21, 0xFE, 1, 'c', 0});
  // Comments of no text one after another are kept as one.
  const std::vector<Byte> Empty = Bytes({0x21, 0xFE, 0});
  const Case Cases[] = {
      {Append(Comment, Bytes({0x3B})), "", {}, 5, 1},
      {Append(Append(Empty, Comment), Bytes({0x3B})), "", {}, 8, 2},
      {Append(Append(Append(Empty, Empty), Empty), Bytes({0x2C})), "", {}, 9, 1},
      {Append(Append(Append(Empty, Comment), Empty), Bytes({0x2C})), "", {}, 11, 3},
      {Empty, "", {}, 3, 1},
      {Append(Comment, Bytes({0x2C})), "", {}, 5, 1},
      {Comment, "", {}, 5, 1},
      {Append(Comment, Bytes({0x42})), "", {sBadExtensionLabel}, 5, 1},
      {Bytes({0x21, 0x77, 0}), sUnknownExtension, {}, -1, 0},
      {Bytes({0x21}), sUnknownExtension, {}, -1, 0},
      {Bytes({0x2C}), "", {}, 0, 0},
      {Bytes({}), "", {}, 0, 0},
  };
  for (const Case& c : Cases) {
    List()->Clear();
    Warnings.Messages.clear();
    Fill(Stream, c.Data);
    EXPECT_EQ(GIFError([&] { List()->LoadFromStream(&Stream, Frame); }), c.Error);
    EXPECT_EQ(Warnings.Messages, c.Warnings);
    if (c.StopsAt >= 0) {
      EXPECT_EQ(Stream.GetPosition(), c.StopsAt);
    }
    EXPECT_EQ(List()->GetCount(), c.Count);
  }
}

TEST_F(Extensions, ObjectsCheckIntroducerAndLabel) {
  TGIFCommentExtension Comment(Frame);
  Fill(Stream, Bytes({0x2C, 0xFE, 0}));
  // Loading checks its own introducer, so 0x2C is refused as a bad label.
  EXPECT_EQ(GIFError([&] { Comment.LoadFromStream(&Stream); }), sBadExtensionLabel);
  Fill(Stream, Bytes({0x21, 0xF9, 0}));
  // A graphic control label read by a comment object is refused as the wrong kind.
  EXPECT_EQ(GIFError([&] { Comment.LoadFromStream(&Stream); }), sBadExtensionInstance);
}

TEST_F(Extensions, EveryExtensionNeedsTheNewerVersion) {
  TGIFCommentExtension Comment(Frame);
  TGIFGraphicControlExtension GCE(Frame);
  EXPECT_EQ(Comment.RequiredVersion(), 2);
  EXPECT_EQ(GCE.RequiredVersion(), 2);
}

class TCustomComment : public TGIFCommentExtension {
  // Exists only to give label 0xFE a replacement class; the factory below casts its owner to a
  // frame.
  PLAT_DECLARE_CLASS(TCustomComment, TGIFCommentExtension)
  using TGIFCommentExtension::TGIFCommentExtension;
};
PLAT_IMPLEMENT_CLASS(TCustomComment, TGIFCommentExtension, [](TObject* Frame) -> TObject* {
  return new TCustomComment(dynamic_cast<TGIFSubImage*>(Frame));
})

TEST(ExtensionRegistry, LaterRegistrationsWinAndShutdownRestoresTheStandardOnes) {
  InitializeGIFUnit();
  // The unit is started twice, and the standard classes come back only when the second finalize
  // runs.
  InitializeGIFUnit();
  EXPECT_EQ(FindExtension(0xFE), TGIFCommentExtension::StaticClass());
  RegisterExtension(0xFE, TCustomComment::StaticClass());
  EXPECT_EQ(FindExtension(0xFE), TCustomComment::StaticClass());
  FinalizeGIFUnit();
  // One finalize of the two leaves the later registration in place.
  EXPECT_EQ(FindExtension(0xFE), TCustomComment::StaticClass());
  FinalizeGIFUnit();
  EXPECT_EQ(FindExtension(0xFE), TGIFCommentExtension::StaticClass());
  EXPECT_EQ(FindExtension(0x02), nullptr);
  TAppIdentRec Ident;
  // Copies the eleven identifier characters without a terminator, which is exactly the record's
  // width.
  std::memcpy(&Ident, "ANIMEXTS1.0", 11);
  EXPECT_EQ(FindAppExtension(Ident), TGIFAppExtNSLoop::StaticClass());
}

}  // namespace

namespace {

TEST(ItemFiles, AnItemSavesToAndLoadsFromAFile) {
  const ztest::TTempFolder Dir;
  const std::string Name = Dir / "gce.bin";
  TGIFImage Image;
  TGIFSubImage* Frame = AddFrame(Image, 1, 1);
  TGIFGraphicControlExtension Saved(Frame);
  Saved.SetDelayTime(300);
  Saved.SetDisposalMethod(dpBackground);
  // The item writes its own bytes to a file in a temporary folder, and loading reads them back
  // into a second object.
  Saved.SaveToFile(Name);
  TGIFGraphicControlExtension Loaded(Frame);
  Loaded.LoadFromFile(Name);
  EXPECT_EQ(Loaded.GetDelayTime(), 300);
  EXPECT_EQ(Loaded.GetDisposalMethod(), dpBackground);
  std::remove(Name.c_str());
  // Once the file is removed, loading it raises EFOpenError.
  EXPECT_THROW(Loaded.LoadFromFile(Name), EFOpenError);
}

}  // namespace
