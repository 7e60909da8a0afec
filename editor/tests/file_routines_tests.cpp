// The routines over files, settings and typed numbers: the file-type table,
// loading pictures and GIF files, saving, the palette settings and the
// check of a typed integer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/tests/editor_test_support.h"
#include "testing/byte_writer.h"
#include "platform/forms/controls.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/files.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/modules.h"

namespace editortest {
namespace {

using ztest::MakeBitmap24;

TEST_F(EditorTest, FileTypesComeFromTheExtensionTable) {
  const char* Listed[] = {".gif", ".jpg", ".bmp", ".jif", ".dcx", ".ico", ".pbm",
                          ".pcx", ".ljp", ".pgm", ".pic", ".png", ".ppm", ".rle",
                          ".tga", ".tif", ".wmf", ".wpg", ".avi"};
  for (Integer i = 0; i < 19; ++i)
    EXPECT_EQ(FileTypeOfName(std::string("/pictures/a") + Listed[i]), i) << Listed[i];
  struct Case {
    const char* Name;
    Integer Type;
  };
  // Every other extension the image library reads goes to it.
  for (const Case& C : {Case{"ANIM.GIF", 0}, Case{"photo.Png", 11}, Case{"photo.jpeg", 19},
                        Case{"photo.JPE", 19}, Case{"scan.tiff", 19}, Case{"grey.pnm", 19},
                        Case{"drawing.emf", 19}, Case{"clip.xyz", 20}, Case{"README", 20},
                        Case{"/my.pictures/clip", 20}, Case{"/my.gif/clip", 20},
                        Case{"archive.tar.bmp", 2}, Case{"", 20}})
    EXPECT_EQ(FileTypeOfName(C.Name), C.Type) << C.Name;
}

// The picture dialogs offer every extension the image library reads, in
// "All pictures" and in its format's entry, and every one offered is
// taken; "All files" comes last.
TEST_F(EditorTest, ThePictureFilterOffersEveryPictureTheEditorTakes) {
  std::vector<std::string> Parts;
  const std::string Filter = PictureFilter();
  for (size_t Start = 0;;) {
    const size_t Bar = Filter.find('|', Start);
    Parts.push_back(Filter.substr(Start, Bar - Start));
    if (Bar == std::string::npos) break;
    Start = Bar + 1;
  }
  ASSERT_EQ(Parts.size() % 2, 0u);
  ASSERT_GE(Parts.size(), 8u);
  EXPECT_EQ(Parts[0].rfind("All pictures (", 0), 0u);
  EXPECT_EQ(Parts[2].rfind("CompuServe Bitmap (*.gif)", 0), 0u);  // the editor's own first
  EXPECT_EQ(Parts[Parts.size() - 2], "All files (*.*)");
  EXPECT_EQ(Parts.back(), "*.*");
  auto Patterns = [](const std::string& List) {
    std::vector<std::string> Out;
    for (size_t Start = 0;;) {
      const size_t Semi = List.find(';', Start);
      Out.push_back(List.substr(Start, Semi - Start));
      if (Semi == std::string::npos) return Out;
      Start = Semi + 1;
    }
  };
  const std::vector<std::string> All = Patterns(Parts[1]);
  for (size_t i = 2; i + 2 < Parts.size(); i += 2)
    for (const std::string& Pattern : Patterns(Parts[i + 1])) {
      ASSERT_EQ(Pattern.rfind("*.", 0), 0u) << Pattern;
      EXPECT_NE(FileTypeOfName("a" + Pattern.substr(1)), ftUnknown) << Pattern;
      EXPECT_NE(std::find(All.begin(), All.end(), Pattern), All.end()) << Pattern;
    }
  for (const char* Wanted : {"*.gif", "*.jpg", "*.jpeg", "*.jpe", "*.JPG", "*.tif", "*.tiff",
                             "*.png", "*.pcx", "*.tga", "*.pbm", "*.pgm", "*.ppm", "*.pnm",
                             "*.bmp", "*.ico", "*.wmf", "*.emf"})
    EXPECT_NE(std::find(All.begin(), All.end(), Wanted), All.end()) << Wanted;
  // Raw fax pages are not offered: no reader reads them (a TIFF file under
  // such a name still is one).
  for (const char* Fax : {"fax", "g3n", "g3f"}) {
    EXPECT_EQ(Filter.find(std::string("*.") + Fax), std::string::npos) << Fax;
    EXPECT_EQ(Filter.find(std::string("*.") + UpperCase(Fax)), std::string::npos) << Fax;
    EXPECT_EQ(FileTypeOfName(std::string("page.") + Fax), ftPicture) << Fax;
  }
}

// The image library's picture component, as the main window hands it over.
class TFakePictor : public TPictorReader {
 public:
  enum TMode { fpReads, fpAborts, fpRaises };
  explicit TFakePictor(TMode Mode) : FMode(Mode) {}
  void LoadFromFile(const std::string& FileName) override {
    FCalls += "load " + ExtractFileName(FileName) + ";";
    if (FMode == fpRaises) throw EInvalidGraphic("Unknown picture format");
    FAborted = FMode == fpAborts;
    if (!FAborted) MakeBitmap24(FBitmap, 3, 2, clTeal);
  }
  bool GetAbortFlag() override { return FAborted; }
  void ConvertTo(Integer NColors, Byte BWMethod) override {
    FCalls += "convert " + std::to_string(NColors) + " " + std::to_string(BWMethod) + ";";
  }
  TBitmap* GetBitmap() override { return &FBitmap; }
  const std::string& Calls() const { return FCalls; }

 private:
  TMode FMode;
  bool FAborted = false;
  TBitmap FBitmap;
  std::string FCalls;
};

TEST_F(EditorTest, LoadingPicturesTellsTheUserOfEveryPictureThatCannotBeRead) {
  const std::string Gif2 = FFiles / "two.gif", Gif1 = FFiles / "one.gif";
  {
    TGIFImage Image;
    MakeAnimation(Image, 2, 5, 4);
    Image.SaveToFile(Gif2);
    TGIFImage Single;
    MakeAnimation(Single, 1, 7, 3);
    Single.SaveToFile(Gif1);
  }
  ztest::WriteFile(FFiles / "bad.bmp", "BM this is not a bitmap");
  ztest::WriteFile(FFiles / "bad.gif", "GIF89a\x05");
  ztest::WriteFile(FFiles / "photo.png", "\x89PNG");
  ztest::WriteFile(FFiles / "scan.dcx", "DCX");
  ztest::WriteFile(FFiles / "notes.xyz", "text");
  TBitmap Good;
  MakeBitmap24(Good, 2, 5, clNavy);
  Good.SaveToFile(FFiles / "good.bmp");

  struct Case {
    std::string Name;
    TFakePictor::TMode Mode;
    bool FirstFrameOnly;
    std::string Message;  // "" for none
    Integer Result;
    Integer Width;  // the bitmap's afterwards; 1 is as it was
  };
  const std::string Missing = FFiles / "missing.gif";
  // Every picture that cannot be read is told alike.
  const auto ErrorLoading = [](const std::string& Name) {
    return "Warning: Error loading " + Name +
           "! Zandrel does not support the file type or it is a corrupted file.";
  };
  const Case Cases[] = {
      {Missing, TFakePictor::fpReads, false, ErrorLoading(Missing), -1, 1},
      {FFiles / "notes.xyz", TFakePictor::fpReads, false,
       "Warning: notes.xyz is an unrecognized file type!", -1, 1},
      {FFiles / "bad.bmp", TFakePictor::fpReads, false, ErrorLoading(FFiles / "bad.bmp"), -1, 1},
      {FFiles / "good.bmp", TFakePictor::fpReads, false, "", 0, 2},
      {FFiles / "photo.png", TFakePictor::fpAborts, false, ErrorLoading(FFiles / "photo.png"), -1,
       1},
      {FFiles / "scan.dcx", TFakePictor::fpRaises, false, ErrorLoading(FFiles / "scan.dcx"), -1,
       1},
      {FFiles / "photo.png", TFakePictor::fpReads, false, "", 0, 3},
      {Gif2, TFakePictor::fpReads, false, "", 0, 1},
      {Gif2, TFakePictor::fpReads, true, "", 0, 5},
      {Gif1, TFakePictor::fpReads, false, "", 0, 7},
      {FFiles / "bad.gif", TFakePictor::fpReads, false, ErrorLoading(FFiles / "bad.gif"), -1, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(ExtractFileName(C.Name) + (C.FirstFrameOnly ? " first frame" : ""));
    TFakePictor Pictor(C.Mode);
    TBitmap Bitmap;
    MakeBitmap24(Bitmap, 1, 1, clFuchsia);
    Integer Result = 0;
    const auto Shown = BoxesShownBy([&] {
      Result = LoadPictureFile(C.Name, &Bitmap, FileTypeOfName(C.Name), C.FirstFrameOnly, &Pictor);
    });
    EXPECT_EQ(Result, C.Result);
    EXPECT_EQ(Shown,
              C.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Message});
    EXPECT_EQ(Bitmap.GetWidth(), C.Width);
    if (C.Width == 1) {
      EXPECT_EQ(ztest::Pixel24(Bitmap, 0, 0), clFuchsia);
    }
  }

  // The reader reduces what it read to 256 colours before it is copied.
  TFakePictor Pictor(TFakePictor::fpReads);
  TBitmap Bitmap;
  EXPECT_EQ(LoadPictureFile(FFiles / "photo.png", &Bitmap, 11, false, &Pictor), 0);
  EXPECT_EQ(Pictor.Calls(), "load photo.png;convert 256 0;");
  EXPECT_EQ(Bitmap.GetCanvas()->GetPixel(2, 1), clTeal);
  // Without the image library's reader such files cannot be read either.
  Integer Result = 0;
  EXPECT_EQ(BoxesShownBy([&] {
              Result = LoadPictureFile(FFiles / "photo.png", &Bitmap, 11, false, nullptr);
            }),
            std::vector<std::string>{ErrorLoading(FFiles / "photo.png")});
  EXPECT_EQ(Result, -1);
}

// A 32-bit BMP of 3 x 2, top row first, each pixel red with its alpha
// (the fourth byte).
std::string Bmp32(const std::vector<int>& Alpha) {
  ztest::TByteWriter W;
  W.Text("BM").U32(54 + 24).U32(0).U32(54);
  W.U32(40).U32(3).U32(2).U16(1).U16(32).U32(0).U32(24).U32(2835).U32(2835).U32(0).U32(0);
  for (int Row : {1, 0})  // bottom up
    for (int x = 0; x < 3; ++x) W.U8(0).U8(0).U8(0xFF).U8(static_cast<uint8_t>(Alpha[Row * 3 + x]));
  return std::string(W.B.begin(), W.B.end());
}

// A 32-bit BMP's alpha makes the frame clear where it is less than half
// opaque, as a PNG's does; a file that leaves the fourth byte 0 everywhere
// uses none, and is opaque.
TEST_F(EditorTest, A32BitBmpIsClearWhereItsAlphaSaysSo) {
  struct TCase {
    const char* Name;
    std::vector<int> Alpha;
    std::vector<bool> Clear;
  };
  const TCase Cases[] = {
      {"alpha", {255, 0, 127, 128, 255, 1}, {false, true, true, false, false, true}},
      {"unused fourth byte", {0, 0, 0, 0, 0, 0}, {false, false, false, false, false, false}},
      {"opaque", {255, 255, 255, 255, 255, 255}, {false, false, false, false, false, false}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ztest::WriteFile(FFiles / "alpha.bmp", Bmp32(Case.Alpha));
    TBitmap Bitmap;
    ASSERT_EQ(LoadPictureFile(FFiles / "alpha.bmp", &Bitmap, ftBMP, false, nullptr), 0);
    TGIFImage Image;
    TGIFSubImage* Frame = FrameOf(Image, AddFrameFromBitmap(&Image, &Bitmap, 0));
    const bool AnyClear = std::find(Case.Clear.begin(), Case.Clear.end(), true) != Case.Clear.end();
    ASSERT_EQ(Frame->GetTransparent(), AnyClear);
    for (Integer i = 0; i < 6; ++i) {
      const Integer x = i % 3, y = i / 3;
      if (Case.Clear[size_t(i)]) {
        EXPECT_EQ(Frame->PixelAt(x, y),
                  Frame->GetGraphicControlExtension()->GetTransparentColorIndex())
            << x << "," << y;
      } else {
        EXPECT_EQ(Frame->EffectiveColorMap()->ColorAt(Frame->PixelAt(x, y)), clRed)
            << x << "," << y;
      }
    }
  }
}

// The cost of making a frame of a picture counts against the memory a
// document may take, as its reading does: a picture past it is refused
// with its size, whichever reader read it.
TEST_F(EditorTest, APictureTooLargeForADocumentIsRefusedWithItsSize) {
  {
    TGIFImage Single;
    MakeAnimation(Single, 1, 7, 3);
    Single.SaveToFile(FFiles / "one.gif");
  }
  TBitmap Good;
  MakeBitmap24(Good, 2, 5, clNavy);
  Good.SaveToFile(FFiles / "good.bmp");
  ztest::WriteFile(FFiles / "photo.png", "\x89PNG");
  struct TCase {
    const char* Name;
    const char* Size;
  };
  const TCase Cases[] = {{"good.bmp", "2 x 5"}, {"photo.png", "3 x 2"}, {"one.gif", "7 x 3"}};
  struct TCapBack {
    ~TCapBack() { SetDecodeMemoryCap(uint64_t{4} << 30); }
  } Back;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    for (const bool Small : {true, false}) {
      // Each picture needs fewer bytes to be read than this, and more to
      // become a frame.
      SetDecodeMemoryCap(Small ? 60 : uint64_t{4} << 30);
      TFakePictor Pictor(TFakePictor::fpReads);
      TBitmap Bitmap;
      Integer Result = 0;
      const std::vector<std::string> Shown = BoxesShownBy([&] {
        Result = LoadPictureFile(FFiles / Case.Name, &Bitmap, FileTypeOfName(Case.Name), false,
                                 &Pictor);
      });
      if (Small) {
        EXPECT_EQ(Result, -1);
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_NE(Shown[0].find(std::string(Case.Name) + " is too large to insert: a picture of " +
                                Case.Size + " pixels"),
                  std::string::npos)
            << Shown[0];
        EXPECT_EQ(Bitmap.GetWidth(), 0);
      } else {
        EXPECT_EQ(Result, 0);
        EXPECT_TRUE(Shown.empty());
      }
    }
  }
}

TEST_F(EditorTest, LoadingAGifFileTellsOfFailureAndBeeps) {
  // The plain beep of a failed read; the warning box sounds its own.
  Integer Beeps = 0;
  TBeepSink Old = SetMessageBeepSink([&](UINT Type) { Beeps += Type == MB_OK ? 1 : 0; });
  ztest::WriteFile(FFiles / "bad.gif", "GIF89a\x05");
  TGIFImage Image;
  Screen->SetCursor(crCross);
  bool Loaded = true;
  auto Shown = BoxesShownBy([&] { Loaded = LoadGifFile(&Image, FFiles / "bad.gif"); });
  EXPECT_FALSE(Loaded);
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Beeps, 1);
  EXPECT_EQ(Screen->GetCursor(), crCross);

  // A missing file is told without a beep.
  Shown = BoxesShownBy([&] { Loaded = LoadGifFile(&Image, FFiles / "none.gif"); });
  EXPECT_FALSE(Loaded);
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Beeps, 1);
  SetMessageBeepSink(Old);
}

// A damaged file opens with what could be read, and says so once, with
// how many frames were read whole and which one the damage cut short; a
// file read to its end whose frames lack their last pixels says that
// instead.
TEST_F(EditorTest, ADamagedGifFileOpensWhatCanBeReadAndSaysSo) {
  TGIFImage Ten;
  MakeAnimation(Ten, 10);
  for (Integer i = 0; i < 10; ++i) AddControl(FrameOf(Ten, i), 10);
  Ten.SaveToFile(FFiles / "ten.gif");
  const std::string Whole = ztest::ReadFile(FFiles / "ten.gif");
  // The same header and first five frames, so its bytes before the trailer
  // are where the sixth frame starts.
  while (Ten.GetImages()->GetCount() > 5) Ten.GetImages()->Delete(5);
  Ten.SaveToFile(FFiles / "five.gif");
  const size_t Sixth = ztest::ReadFile(FFiles / "five.gif").size() - 1;
  // Four frames of 34 x 26 in a scatter of two colours, their data some
  // hundred bytes each; cut halfway through the fourth frame's data, the
  // frame keeps the pixels read.
  TGIFImage Four;
  MakeAnimation(Four, 4, 34, 26);
  for (Integer i = 0; i < 4; ++i)
    for (Integer p = 0; p < 34 * 26; ++p)
      FrameOf(Four, i)->GetData()[p] = Byte((p * 7 + p / 5 + p / 13 + i) % 3 == 0);
  Four.SaveToFile(FFiles / "four.gif");
  const std::string WholeFour = ztest::ReadFile(FFiles / "four.gif");
  Four.GetImages()->Delete(3);
  Four.SaveToFile(FFiles / "three.gif");
  const size_t Fourth = ztest::ReadFile(FFiles / "three.gif").size() - 1;
  // Three 8 x 1 frames whose codes run out after five pixels, then the end
  // mark.
  std::string Short = std::string("GIF89a\x08\x00\x01\x00\x80\x00\x00", 13) +
                      std::string("\x00\x00\x00\xff\xff\xff", 6);
  for (int i = 0; i < 3; ++i)
    Short += std::string("\x2c\x00\x00\x00\x00\x08\x00\x01\x00\x00", 10) +
             std::string("\x02\x02\x4c\x12\x00", 5);
  Short += ";";
  struct TCase {
    const char* Name;
    std::string Bytes;
    Integer Frames;  // read; 0: no message
    bool RestLost = true;
    std::vector<Integer> Partly = {};  // the frames read in part, counted from 1
  };
  const TCase Cases[] = {
      {"frames whose data end before their last pixels", Short, 3, false, {1, 2, 3}},
      {"cut halfway through the fourth frame's data",
       WholeFour.substr(0, (Fourth + WholeFour.size()) / 2), 4, true, {4}},
      {"whole", Whole, 0},
      {"cut between the fifth and the sixth frame", Whole.substr(0, Sixth), 5},
      {"cut in the sixth frame's data", Whole.substr(0, Sixth + 20), 5},
      {"cut in the sixth frame's descriptor", Whole.substr(0, Sixth + 12), 5},
      {"a block no reader knows after the fifth frame",
       Whole.substr(0, Sixth) + "X" + Whole.substr(Sixth), 5},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ztest::WriteFile(FFiles / "case.gif", Case.Bytes);
    TGIFImage Image;
    bool Loaded = false;
    const std::vector<std::string> Shown =
        BoxesShownBy([&] { Loaded = LoadGifFile(&Image, FFiles / "case.gif"); });
    ASSERT_TRUE(Loaded);
    if (Case.Frames == 0) {
      EXPECT_TRUE(Shown.empty());
      EXPECT_EQ(Image.GetImages()->GetCount(), 10);
      continue;
    }
    EXPECT_EQ(Image.GetImages()->GetCount(), Case.Frames);
    const std::string Name = FFiles / "case.gif";
    const Integer Partly = Integer(Case.Partly.size());
    std::string Named;
    for (const Integer Number : Case.Partly)
      Named += (Named.empty() ? "" : ", ") + std::to_string(Number);
    const std::string Said =
        !Case.RestLost ? Format(sDamagedFrames, {Name, Partly, Case.Frames})
        : Partly > 0   ? Format(sDamagedFileAndFrames, {Name, Case.Frames - Partly, Named})
                       : Format(sDamagedFile, {Name, Case.Frames});
    EXPECT_EQ(Shown, (std::vector<std::string>{"Warning: " + Said}));
  }
}

TEST_F(EditorTest, SavingWritesOverAnExistingFileUnlessForced) {
  TGIFImage Image;
  MakeAnimation(Image, 2);
  AddLoop(FrameOf(Image, 1), 4);
  const std::string Name = FFiles / "saved.gif";
  const std::string Message = "Warning: Error saving file! Unable to save " + Name + " to disk.";

  bool Saved = true;
  auto Shown = BoxesShownBy([&] { Saved = SaveGifFile(&Image, Name, true, false); });
  EXPECT_FALSE(Saved);
  EXPECT_EQ(Shown, std::vector<std::string>{Message});
  EXPECT_FALSE(FileExists(Name));

  Shown = BoxesShownBy([&] { Saved = SaveGifFile(&Image, Name, true, true); });
  EXPECT_TRUE(Saved);
  EXPECT_TRUE(Shown.empty());
  TGIFImage Read;
  Read.LoadFromFile(Name);
  ASSERT_EQ(Read.GetImages()->GetCount(), 2);
  EXPECT_EQ(GetLoopCount(&Read), 0);  // prepared: the loop moved to frame 0
  EXPECT_EQ(ExtensionsOf(FrameOf(Read, 1)), "");

  // Over the existing file now; a folder in the way fails and keeps it.
  Shown = BoxesShownBy([&] { Saved = SaveGifFile(&Image, Name, false, false); });
  EXPECT_TRUE(Saved);
  const std::string Before = ztest::ReadFile(Name);
  Shown = BoxesShownBy([&] { Saved = SaveGifFile(&Image, FFiles / "no/such.gif", true, true); });
  EXPECT_FALSE(Saved);
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_EQ(ztest::ReadFile(Name), Before);
}

// ---- Settings

struct TPaletteSettings {
  Integer PaletteType = -1, DitherMethod = -1, MaxColorCount = -1, MaxImportCount = -1;
  bool PaletteDefaults = true;
  // "PaletteType DitherMethod MaxColorCount MaxImportCount PaletteDefaults"
  std::string Read() {
    ReadPaletteSettings(PaletteType, DitherMethod, MaxColorCount, MaxImportCount, PaletteDefaults);
    return Format("%d %d %d %d %d", {PaletteType, DitherMethod, MaxColorCount, MaxImportCount,
                                     PaletteDefaults ? 1 : 0});
  }
};

TEST_F(EditorTest, PaletteSettingsFallBackToTheirDefaults) {
  TPaletteSettings S;
  EXPECT_EQ(S.Read(), "2 0 256 256 0");

  WriteSetting("PaletteType", "0");
  WriteSetting("DitherMethod", "one");
  WriteSetting("MaxColorCount", " 64");
  WriteSetting("MaxImportCount", "");
  WriteSetting("PaletteDefaults", "1");
  EXPECT_EQ(S.Read(), "0 0 64 256 1");

  // A flag is set by "1" only; a value of another type gives the default.
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(kSettingsKey, false));
  Reg.WriteInteger("Number", 1);
  struct Case {
    const char* Text;
    bool Flag;
  };
  for (const Case& C : {Case{"1", true}, Case{"true", false}, Case{"01", false}, Case{"", false}}) {
    Reg.WriteString("ClipFrame", C.Text);
    EXPECT_EQ(ReadRegFlag(&Reg, "ClipFrame", false), C.Flag) << C.Text;
  }
  EXPECT_FALSE(ReadRegFlag(&Reg, "Missing", true));  // reads as "", which is not "1"
  EXPECT_TRUE(ReadRegFlag(&Reg, "Number", true));
  EXPECT_EQ(ReadRegInt(&Reg, "Number", 17), 17);
  EXPECT_EQ(ReadRegInt(&Reg, "Missing", 17), 17);
}

TEST_F(EditorTest, AKeyThatCannotBeOpenedGivesEveryDefault) {
  // The settings folder's name is taken by a file.
  ztest::WriteFile(Config() / "zandrel", "");
  TPaletteSettings S;
  EXPECT_EQ(S.Read(), "2 0 256 256 0");
}

// ---- Typed numbers

TEST_F(EditorTest, DigitsOrSpaces) {
  struct Case {
    const char* Text;
    bool Result;
  };
  for (const Case& C : {Case{"", false}, Case{" ", true}, Case{"1 2", true}, Case{"12", true},
                        Case{"-1", false}, Case{"1.5", false}, Case{"1a", false}})
    EXPECT_EQ(IsDigitsOrSpaces(C.Text), C.Result) << '"' << C.Text << '"';
}

TEST_F(EditorTest, ATypedIntegerOutOfRangeIsPutBack) {
  TForm* Form = new TForm(Application);
  Form->SetBounds(20, 20, 200, 100);
  auto* Edit = new TCustomControl(Form);
  Edit->SetParent(Form);
  Edit->SetTabStop(true);
  Edit->SetBounds(10, 10, 80, 20);
  Edit->SetTag(25);
  auto* Other = new TCustomControl(Form);
  Other->SetParent(Form);
  Other->SetTabStop(true);
  Other->SetBounds(10, 40, 80, 20);
  Form->Show();

  struct Case {
    const char* Text;
    bool SignedLimit;
    bool Valid;
  };
  const Case Cases[] = {
      {"70000", false, false}, {"65535", false, true},        {"40000", true, false},
      {"32767", true, true},   {" 12 ", true, true},          {"1 2", true, false},
      {"", false, false},      {"99999999999", false, false},
  };
  for (const Case& C : Cases) {
    Other->SetFocus();
    Edit->SetText(C.Text);
    bool Valid = !C.Valid;
    const auto Shown = BoxesShownBy([&] { Valid = ValidateIntegerEdit(Edit, C.SignedLimit); });
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(Valid, C.Valid);
    if (C.Valid) {
      EXPECT_TRUE(Shown.empty());
      EXPECT_EQ(Edit->GetText(), C.Text);
      EXPECT_TRUE(Other->Focused());
    } else {
      EXPECT_EQ(Shown, std::vector<std::string>{"Error: '" + std::string(C.Text) +
                                                "' is not a valid integer value."});
      EXPECT_EQ(Edit->GetText(), "25");
      EXPECT_TRUE(Edit->Focused());
    }
  }
  delete Form;
}

}  // namespace
}  // namespace editortest
