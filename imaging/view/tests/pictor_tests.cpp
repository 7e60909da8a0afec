// The compound picture component: the editor's road (load, reduce to 256
// colours, copy the bitmap) for every format it reads, failed loads, the
// forwarded properties and the contract of the image core and the
// input/output component that the road rests on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/pictor_proc.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/pictor.h"
#include "imaging/view/tests/imaging_view_test_support.h"
#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "testing/form_descriptions.h"
#include "testing/icon_file.h"
#include "testing/temp_folder.h"

using namespace imaging;

namespace {

// Each test gets a form holding a hidden 69 by 57 view and a fresh temporary folder; the fixture
// keeps only a raw pointer to the view and never deletes it itself.
class PictorTest : public viewtest::TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    FForm = MakeForm();
    FPictor = PlaceView<TPictor>(FForm.get(), 69, 57);
    FPictor->SetVisible(false);
  }
  // The form is reset before the base fixture tears down, so the view on it is gone before the
  // base fixture's own teardown runs.
  void TearDown() override {
    FForm.reset();
    TViewFixture::TearDown();
  }
  // Writes a picture file through an input/output component of its own.
  std::string Write(const std::string& Leaf, const std::function<void(TPxBitmap&)>& Draw,
                    void (TPictorIO::*Save)(const std::string&), Integer Dpi = 0) {
    // The writer has no owner and its own bitmap, so writing a file never touches the view under
    // test.
    TPictorIO Writer(nullptr);
    Draw(*Writer.GetPxBitmap());
    // A Dpi of 0 keeps the writer's default resolution; any other value is set on both axes alike.
    if (Dpi != 0) Writer.GetParams()->DpiX = Writer.GetParams()->DpiY = Dpi;
    const std::string Name = FFolder / Leaf;
    (Writer.*Save)(Name);
    // This is EXPECT rather than ASSERT, so the name is still returned when saving fails and the
    // load that follows fails in its turn under the same trace.
    EXPECT_FALSE(Writer.AbortFlag) << Leaf;
    return Name;
  }
  // The 40 by 30 size is what the width and height checks below expect.
  static void Gradient(TPxBitmap& B) { viewtest::FillGradient(B, 40, 30); }

  ztest::TTempFolder FFolder;
  std::unique_ptr<TForm> FForm;
  TPictor* FPictor = nullptr;
};

// The editor's road through the component.
void Road(TPictor* Pictor, const std::string& Name, TBitmap& Out) {
  Pictor->LoadFromFile(Name);
  // An ASSERT inside this void helper only returns from Road; the calling test goes on with
  // whatever Out holds.
  ASSERT_FALSE(Pictor->GetIO()->AbortFlag) << Name;
  Pictor->ConvertTo(256, 0);
  Out.Assign(Pictor->GetBitmap());
}

}  // namespace

TEST_F(PictorTest, EveryFormatComesOutReducedTo256ColoursAtItsSize) {
  struct {
    const char* Leaf;
    void (TPictorIO::*Save)(const std::string&);
  } const Cases[] = {
      {"a.png", &TPictorIO::SaveToFilePNG},  {"a.jpg", &TPictorIO::SaveToFileJPEG},
      {"a.pcx", &TPictorIO::SaveToFilePCX},  {"a.tga", &TPictorIO::SaveToFileTGA},
      {"a.tif", &TPictorIO::SaveToFileTIFF}, {"a.ppm", &TPictorIO::SaveToFilePXM},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Leaf);
    const std::string Name = Write(C.Leaf, Gradient, C.Save);
    FPictor->LoadFromFile(Name);
    ASSERT_FALSE(FPictor->GetIO()->AbortFlag);
    // Checking for more than 256 colours first shows the reduction has real work to do, so the
    // later limit of 256 is earned.
    ASSERT_GT(viewtest::DistinctColors(*FPictor->GetBitmap()), 256u);
    FPictor->ConvertTo(256, 0);
    TBitmap Frame;
    Frame.Assign(FPictor->GetBitmap());
    EXPECT_EQ(Frame.GetPixelFormat(), pf24bit);
    EXPECT_EQ(Frame.GetWidth(), 40);
    EXPECT_EQ(Frame.GetHeight(), 30);
    EXPECT_LE(viewtest::DistinctColors(Frame), 256u);
    // The reduction leaves exactly one undo step, captioned with its colour count, in each case;
    // the load itself adds none that remains.
    EXPECT_EQ(FPictor->GetProc()->GetUndoCount(), 1);
    EXPECT_EQ(FPictor->GetProc()->GetUndoCaption(0), "ConvertTo 256");
  }
}

TEST_F(PictorTest, AOneBitPictureStaysOneBit) {
  const std::string Name = Write(
      "a.pbm",
      [](TPxBitmap& B) {
        // An odd width of 17 makes each one-bit row end partway through a byte.
        B.Allocate(17, 5, pxpk1Bit);
        B.GetScanline(2)[0] = 0xA5;
      },
      &TPictorIO::SaveToFilePXM);
  TBitmap Frame;
  Road(FPictor, Name, Frame);
  EXPECT_EQ(FPictor->GetPxBitmap()->GetPixelFormat(), pxpk1Bit);
  EXPECT_EQ(Frame.GetPixelFormat(), pf1bit);
  EXPECT_EQ(Frame.GetWidth(), 17);
  // No undo step means the reduction left the one-bit picture alone rather than converting it.
  EXPECT_EQ(FPictor->GetProc()->GetUndoCount(), 0);
}

// Icons and cursors whose picture is stored as a PNG file, as large icons
// are, come out on the editor's road as the PNG file itself does: the
// picture reaches the view's platform bitmap.
TEST_F(PictorTest, IconsAndCursorsHoldingAPngComeOutAsThePngDoes) {
  struct TCase {
    const char* Leaf;
    Word Type;  // 1 icon, 2 cursor
    Integer Side;
  } const Cases[] = {{"a.ico", 1, 48}, {"big.ico", 1, 256}, {"a.cur", 2, 32}};
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Leaf);
    const std::string Png = ztest::ReadFile(Write(
        "inside.png", [&](TPxBitmap& B) { viewtest::FillGradient(B, c.Side, c.Side); },
        &TPictorIO::SaveToFilePNG));
    // The icon directory keeps each side in one byte, where 0 stands for 256: 256 & 255 gives 0,
    // while 48 and 32 pass unchanged.
    const Byte Side = Byte(c.Side & 255);
    const ztest::TBytes File =
        ztest::IconFile(c.Type, {{Side, Side, 0, 1, 32, {Png.begin(), Png.end()}}});
    ztest::WriteFile(FFolder / c.Leaf, std::string(File.begin(), File.end()));
    TBitmap Expected, Seen;
    // The expected frame goes through the same road as the icon, so the reduction's effect is the
    // same on both and any pixel difference comes from the reading alone.
    Road(FPictor, FFolder / "inside.png", Expected);
    Road(FPictor, FFolder / c.Leaf, Seen);
    ASSERT_EQ(Seen.GetWidth(), c.Side);
    ASSERT_EQ(Seen.GetHeight(), c.Side);
    // Wrong counts the pixels whose 24-bit values differ between the two frames.
    Integer Wrong = 0;
    for (Integer y = 0; y < c.Side; ++y)
      for (Integer x = 0; x < c.Side; ++x)
        Wrong += ztest::Pixel24(Seen, x, y) != ztest::Pixel24(Expected, x, y);
    EXPECT_EQ(Wrong, 0);
  }
}

TEST_F(PictorTest, AFailedLoadLeavesNoPictureBehind) {
  const std::string Good = Write("good.png", Gradient, &TPictorIO::SaveToFilePNG);
  const std::string Png = ztest::ReadFile(Good);
  // Extensions the editor accepts but nothing reads, a file no reader can
  // decode, and a file cut short.
  ztest::WriteFile(FFolder / "a.jif", Png);
  ztest::WriteFile(FFolder / "a.pic", Png);
  // The file starts with the PNG signature but holds text after it, so the reader is chosen and
  // then fails.
  ztest::WriteFile(FFolder / "bad.png", "\x89PNG\r\n\x1a\n this is not a picture");
  ztest::WriteFile(FFolder / "cut.png", Png.substr(0, Png.size() / 3));
  for (const char* Leaf : {"a.jif", "a.pic", "bad.png", "cut.png"}) {
    SCOPED_TRACE(Leaf);
    // Reloading the good file before each case shows that a failed load clears a picture already
    // there.
    FPictor->LoadFromFile(Good);
    ASSERT_EQ(FPictor->GetPxBitmap()->GetWidth(), 40);
    Integer Finished = 0;
    std::vector<Integer> Progress;
    // Both handlers are set only for the failing load, so the good load just above does not count.
    FPictor->GetIO()->OnFinishWork = [&](TObject*) { ++Finished; };
    FPictor->SetOnProgress([&](TObject*, Integer Per) { Progress.push_back(Per); });
    EXPECT_NO_THROW(FPictor->LoadFromFile(FFolder / Leaf));
    EXPECT_TRUE(FPictor->GetIO()->AbortFlag);
    EXPECT_EQ(FPictor->GetPxBitmap()->GetWidth(), 0);
    EXPECT_EQ(FPictor->GetBitmap()->GetWidth(), 0);
    // Even a failed load finishes once, and its progress ends at 100, reporting 100 exactly once.
    EXPECT_EQ(Finished, 1);
    ASSERT_FALSE(Progress.empty());
    EXPECT_EQ(Progress.back(), 100);
    EXPECT_EQ(std::count(Progress.begin(), Progress.end(), 100), 1);
    // The handlers capture this iteration's locals by reference, so they are cleared before those
    // locals go out of scope; a later load would otherwise call into dead lambdas.
    FPictor->GetIO()->OnFinishWork = nullptr;
    FPictor->SetOnProgress(nullptr);
  }

  // A missing file raises, and leaves no picture either.
  FPictor->LoadFromFile(Good);
  // A missing file is the one failure that throws, here EFOpenError, instead of setting the abort
  // flag.
  EXPECT_THROW(FPictor->LoadFromFile(FFolder / "missing.png"), EFOpenError);
  EXPECT_EQ(FPictor->GetBitmap()->GetWidth(), 0);
}

TEST_F(PictorTest, ALoadRecordsTheFileAndGivesTheViewItsResolution) {
  const std::string Name = Write("a.png", Gradient, &TPictorIO::SaveToFilePNG, 150);
  Integer Changes = 0;
  // OnImageChange must fire once for a whole load, not once per step inside it.
  FPictor->OnImageChange = [&](TObject*) { ++Changes; };
  FPictor->LoadFromFile(Name);
  const TIOParamsVals* Params = FPictor->GetIOParams();
  EXPECT_EQ(Params->FileName, Name);
  EXPECT_EQ(Params->FileType, iftPNG);
  EXPECT_EQ(Params->DpiX, 150);
  EXPECT_EQ(FPictor->GetDpiX(), 150);
  EXPECT_EQ(FPictor->GetDpiY(), 150);
  EXPECT_EQ(Changes, 1);
  // The hidden view was brought up to date like any other.
  EXPECT_EQ(FPictor->GetSelectionMask()->GetWidth(), 40);
}

TEST_F(PictorTest, RepeatedLoadsKeepOneUndoCopy) {
  const std::string Name = Write("a.png", Gradient, &TPictorIO::SaveToFilePNG);
  // Three full passes through the road still leave a single undo step, so each load must drop the
  // one the previous reduction made.
  for (int i = 0; i < 3; ++i) {
    TBitmap Frame;
    Road(FPictor, Name, Frame);
  }
  EXPECT_EQ(FPictor->GetProc()->GetUndoCount(), 1);
}

TEST_F(PictorTest, PropertiesLiveInTheOwnedComponents) {
  TPictorIO* IO = FPictor->GetIO();
  TPictorProc* Proc = FPictor->GetProc();
  FPictor->SetMsgLanguage(msGerman);
  EXPECT_EQ(Proc->GetMsgLanguage(), msGerman);
  EXPECT_EQ(IO->MsgLanguage, msGerman);
  // Setting the language on the processing component shows on the view, so the view's getter reads
  // from that component rather than keeping a value of its own.
  Proc->SetMsgLanguage(msFrench);
  EXPECT_EQ(FPictor->GetMsgLanguage(), msFrench);

  TFont Font;
  Font.SetHeight(-20);
  Font.SetName("Courier New");
  FPictor->SetPreviewFont(&Font);
  EXPECT_EQ(IO->GetPreviewFont()->GetHeight(), -20);
  EXPECT_EQ(Proc->GetPreviewFont()->GetHeight(), -20);
  EXPECT_EQ(Proc->GetPreviewFont()->GetName(), "Courier New");

  // Each setter here is checked on the owned component it should reach; the view itself keeps none
  // of these values.
  FPictor->SetAutoUndo(false);
  EXPECT_FALSE(Proc->GetAutoUndo());
  FPictor->SetStreamHeaders(true);
  EXPECT_TRUE(IO->StreamHeaders);
  FPictor->SetDialogsMeasureUnit(pxduCm);
  EXPECT_EQ(IO->DialogsMeasureUnit, pxduCm);
}

TEST_F(PictorTest, AssignTakesParametersFromComponentsAndImagesFromPictors) {
  const std::string Name = Write("a.png", Gradient, &TPictorIO::SaveToFilePNG, 150);
  auto* Other = PlaceView<TPictor>(FForm.get(), 69, 57);
  Other->LoadFromFile(Name);

  // From an input/output component: its parameters only.
  viewtest::FillGradient(*FPictor->GetPxBitmap(), 5, 4);
  TPictorIO Source(nullptr);
  Source.GetParams()->FileName = "elsewhere.tif";
  Source.GetParams()->DpiX = 33;
  FPictor->Assign(&Source);
  EXPECT_EQ(FPictor->GetIOParams()->FileName, "elsewhere.tif");
  EXPECT_EQ(FPictor->GetIOParams()->DpiX, 33);
  EXPECT_EQ(FPictor->GetPxBitmap()->GetWidth(), 5);

  // From another compound component: parameters and image.
  FPictor->Assign(Other);
  EXPECT_EQ(FPictor->GetIOParams()->FileName, Name);
  EXPECT_EQ(FPictor->GetPxBitmap()->GetWidth(), 40);
  // The pixel at 39, 29 is the last one of the 40 by 30 gradient.
  EXPECT_EQ(viewtest::PixelOf(*FPictor->GetPxBitmap(), 39, 29),
            viewtest::PixelOf(*Other->GetPxBitmap(), 39, 29));
}

TEST_F(PictorTest, TheEditorsFormDescriptionReadsAndWritesOnlyWhatDiffers) {
  const std::string Text =
      "object Host: TForm\n"
      "  Left = 0\n  Top = 0\n  Width = 500\n  Height = 300\n"
      "  object Pictor1: TPictor\n"
      "    Left = 364\n    Top = 148\n    Width = 69\n    Height = 57\n"
      "    Visible = False\n    ParentCtl3D = False\n    TabOrder = 9\n"
      "    PreviewFont.Height = -11\n    PreviewFont.Name = 'MS Sans Serif'\n"
      "    MsgLanguage = msItalian\n"
      "  end\n"
      "end\n";
  TMemoryStream Source, Binary;
  Source.Write(Text.data(), Integer(Text.size()));
  // The stream must be rewound after writing, or the conversion would start reading at its end;
  // the same holds for Binary below.
  Source.SetPosition(0);
  ObjectTextToBinary(&Source, &Binary);
  Binary.SetPosition(0);
  auto Form = std::make_unique<TForm>(nullptr);
  ReadComponentFromStream(&Binary, Form.get());
  auto* Pictor = dynamic_cast<TPictor*>(Form->FindComponent("Pictor1"));
  ASSERT_NE(Pictor, nullptr);
  // The image took the control's size and Background; nothing was laid out
  // while the form was read, and the first Update catches up.
  TPxBitmap* Image = Pictor->GetPxBitmap();
  // The image was sized from the control's Width and Height in the description, not from any file.
  ASSERT_EQ(Image->GetWidth(), 69);
  ASSERT_EQ(Image->GetHeight(), 57);
  const TColor Face = ColorToRGB(clBtnFace);
  // Two opposite corners and a point inside show the whole image was filled with the button face
  // colour.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{68, 56}, std::pair{33, 12}})
    EXPECT_EQ(ztest::Pixel24(*Pictor->GetBitmap(), x, y), Face);
  // Before Update the selection mask and zoomed width are still 0, because nothing was laid out
  // while the form was read.
  EXPECT_EQ(Pictor->GetSelectionMask()->GetWidth(), 0);
  EXPECT_EQ(Pictor->GetZoomedWidth(), 0);
  Pictor->Update();
  EXPECT_EQ(Pictor->GetSelectionMask()->GetWidth(), 69);
  EXPECT_EQ(Pictor->GetZoomedWidth(), 69);
  EXPECT_EQ(Pictor->GetIO()->GetPreviewFont()->GetHeight(), -11);
  EXPECT_EQ(Pictor->GetProc()->GetPreviewFont()->GetName(), "MS Sans Serif");
  EXPECT_EQ(Pictor->GetIO()->MsgLanguage, msItalian);

  const std::string Written = ztest::DescriptionText(Form.get());
  EXPECT_NE(Written.find("MsgLanguage = msItalian"), std::string::npos);
  // Only MsgLanguage differs from its default, so it alone of these is written; every name listed
  // must be absent from the text.
  for (const char* Default : {"AutoUndo", "StreamHeaders", "LegacyBitmap", "ScrollBars",
                              "SelectionOptions", "Cursor", "DialogsMeasureUnit"})
    EXPECT_EQ(Written.find(Default), std::string::npos) << Default;
}

// --- What the road rests on -------------------------------------------------------------

TEST_F(PictorTest, AnAttachedPlatformBitmapIsSharedAndReadAgainOnRequest) {
  struct {
    TPixelFormat Format;
    TPxPixelKind Kind;
  } const Cases[] = {{pf1bit, pxpk1Bit}, {pf8bit, pxpk8Palette}, {pf24bit, pxpk24RGB}};
  for (const auto& C : Cases) {
    TBitmap Pixels;
    Pixels.SetPixelFormat(C.Format);
    Pixels.SetSize(8, 4);
    TPxBitmap Image;
    Image.AttachTBitmap(&Pixels, false);
    EXPECT_EQ(Image.GetPixelFormat(), C.Kind);
    // The same memory, not a copy.
    EXPECT_EQ(static_cast<void*>(Image.GetScanline(3)), Pixels.GetScanLine(3));
    Pixels.SetPixelFormat(pf24bit);
    Pixels.SetSize(5, 9);
    // After the bitmap changes format and size, attaching again picks up the new 5 by 9 size and
    // its new memory.
    Image.AttachTBitmap(&Pixels, false);
    EXPECT_EQ(Image.GetPixelFormat(), pxpk24RGB);
    EXPECT_EQ(Image.GetWidth(), 5);
    EXPECT_EQ(Image.GetHeight(), 9);
    EXPECT_EQ(static_cast<void*>(Image.GetScanline(0)), Pixels.GetScanLine(0));
  }
}

TEST_F(PictorTest, ListenersAreToldInOrderAndOnceWhenTheViewGoes) {
  auto* View = PlaceView<TPictor>(FForm.get(), 30, 30);
  std::vector<std::string> Log;
  // Each listener captures Log by reference and its Name by value, so the log records which one
  // ran and with what flag.
  for (const char* Name : {"a", "b", "c"})
    View->AddChangeListener([&Log, Name](TPxView*, Integer Destroyed) {
      Log.push_back(std::string(Name) + std::to_string(Destroyed));
    });
  // A property change tells every listener in the order they were added, with Destroyed set to 0.
  View->SetLegacyBitmap(false);
  EXPECT_EQ(Log, (std::vector<std::string>{"a0", "b0", "c0"}));
  Log.clear();
  // Deleting the view tells each listener once more, now with Destroyed set to 1.
  delete View;
  EXPECT_EQ(Log, (std::vector<std::string>{"a1", "b1", "c1"}));
}
