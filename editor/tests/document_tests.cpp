// The document road: New with the wizard's choices, Open with its
// messages, Save and Save As, Insert Frame's per-file dispatch and
// positions, the frame-size question, and the rows kept in step with the
// frames after every command.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/frame_size_form.h"
#include "editor/tests/live_main_support.h"
#include "gif/gif_image.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/io/io_params.h"
#include "imaging/io/pictor_io.h"
#include "platform/controls/button.h"
#include "platform/controls/msgbox.h"
#include "platform/gdi/gdi_pixels.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/files.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "testing/byte_writer.h"
#include "testing/giflib/giflib_reference.h"
#include "testing/icon_file.h"
#include "testing/picture_support.h"
#include "testing/run_program.h"
#include "testing/tests_folder.h"

namespace editortest {
namespace {

// A 24-bit BMP file of Width x Height in Color.
void WriteBmp(const std::string& Path, Integer Width, Integer Height, TColor Color = clBlue) {
  TBitmap Bitmap;
  ztest::MakeBitmap24(Bitmap, Width, Height, Color);
  Bitmap.SaveToFile(Path);
}

// A GIF file of Count plain frames on Width x Height, each with Delay, and
// a loop extension for Plays plays (1: none).
void WriteGif(const std::string& Path, Integer Count, Integer Width, Integer Height,
              Word Delay = 7, Integer Plays = 1) {
  TGIFImage Image;
  MakeAnimation(Image, Count, Width, Height);
  for (Integer i = 0; i < Count; ++i) SetFrameDelay(FrameOf(Image, i), Delay);
  SetLoopCount(&Image, Plays);
  Image.SaveToFile(Path);
}

std::string FileBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::string EncodedBytes(TGIFImage* Image) {
  TMemoryStream Stream;
  Image->SaveToStream(&Stream);
  return std::string(static_cast<const char*>(Stream.GetMemory()),
                     static_cast<size_t>(Stream.GetSize()));
}

std::vector<std::string> SizeTexts(TfrmGifMain* Form) {
  std::vector<std::string> Out;
  for (Integer i = 0; i < Form->FrameRowCount(); ++i)
    Out.push_back(Form->lvFiles->GetItems()->GetItem(i)->GetSubItems()->Get(0));
  return Out;
}

std::vector<Integer> SelectedRows(TfrmGifMain* Form) {
  std::vector<Integer> Out;
  for (Integer i = 0; i < Form->FrameRowCount(); ++i)
    if (Form->RowSelected(i)) Out.push_back(i);
  return Out;
}

// Quoted names for a multi-select answer.
std::string Quoted(const std::vector<std::string>& Names) {
  std::string Out;
  for (const std::string& Name : Names) Out += (Out.empty() ? "\"" : " \"") + Name + "\"";
  return Out;
}

// The kinds of file a picture with clear places comes in: a GIF with a
// transparent entry, a 32-bit BMP or icon whose alpha clears them, an
// icon of 8 bits whose 1-bit mask does, a PNG with alpha.
enum TClearKind { ckGif, ckBmp, ckIconAlpha, ckIconMask, ckPng };

// A bottom-up DIB of Width x Height as BMP and icon files hold it (from
// its header on): 32 bits with the clear places' alpha 0, or 8 bits over
// Colors and then a 1-bit mask setting them (an icon's, of twice the
// height). Shown is row by row, clNone where clear.
void WriteClearDib(ztest::TByteWriter& W, Integer Width, Integer Height,
                   const std::vector<TColor>& Colors, const std::vector<TColor>& Shown,
                   TClearKind Kind) {
  const bool Icon = Kind == ckIconAlpha || Kind == ckIconMask;
  const bool Masked = Kind == ckIconMask;
  const Integer Bits = Masked ? 8 : 32;
  const Integer Stride = (Width * Bits / 8 + 3) & ~3, MaskStride = (Width + 31) / 32 * 4;
  const Integer Size = Stride * Height + (Icon ? MaskStride * Height : 0);
  W.U32(40).U32(Width).U32(Icon ? 2 * Height : Height).U16(1).U16(Bits).U32(0).U32(Size);
  W.U32(2835).U32(2835).U32(Masked ? 256 : 0).U32(0);
  if (Masked)
    for (Integer i = 0; i < 256; ++i) {
      const auto c = COLORREF(i < Integer(Colors.size()) ? Colors[size_t(i)] : clBlack);
      W.U8(GetBValue(c)).U8(GetGValue(c)).U8(GetRValue(c)).U8(0);
    }
  const auto At = [&](Integer x, Integer y) { return Shown[size_t(y * Width + x)]; };
  for (Integer y = Height - 1; y >= 0; --y) {  // bottom up
    for (Integer x = 0; x < Width; ++x) {
      const bool Clear = At(x, y) == clNone;
      const auto c = COLORREF(Clear ? clBlack : At(x, y));
      if (Masked)
        W.U8(Byte(Clear ? 0 : std::find(Colors.begin(), Colors.end(), At(x, y)) - Colors.begin()));
      else
        W.U8(GetBValue(c)).U8(GetGValue(c)).U8(GetRValue(c)).U8(Clear ? 0 : 0xFF);
    }
    for (Integer x = Width * Bits / 8; x < Stride; ++x) W.U8(0);
  }
  if (!Icon) return;
  for (Integer y = Height - 1; y >= 0; --y)
    for (Integer Group = 0; Group < MaskStride; ++Group) {
      Byte Eight = 0;
      for (Integer x = Group * 8; x < Group * 8 + 8 && x < Width; ++x)
        if (Masked && At(x, y) == clNone) Eight |= Byte(0x80 >> (x % 8));
      W.U8(Eight);
    }
}

// A picture file of 40 x 30 of Kind with clear places, its shown places in
// Colors in turn; Shown becomes what it shows, row by row, clNone where it
// is clear. Drawn over the whole picture or (Undrawn) over 21 x 13 at 7,9,
// the rest clear (in a GIF, the rest of its screen left undrawn); every
// fourth place drawn clear too, in a GIF through a transparent entry after
// the colours. 256 colours leave a GIF no entry for it: their smaller frame
// is clear only around it.
std::string WriteClearPicture(const std::string& Folder, const std::vector<TColor>& Colors,
                              TClearKind Kind, bool Undrawn, std::vector<TColor>& Shown) {
  const Integer Width = 40, Height = 30;
  const TRect Drawn = Undrawn ? Rect(7, 9, 28, 22) : Rect(0, 0, Width, Height);
  const bool Keyed = Colors.size() < 256;
  Shown.assign(size_t(Width * Height), clNone);
  std::vector<Byte> Indexes(size_t(Width * Height), Byte(Colors.size()));
  size_t Next = 0;
  for (Integer y = Drawn.Top; y < Drawn.Bottom; ++y)
    for (Integer x = Drawn.Left; x < Drawn.Right; ++x) {
      if ((x + y) % 4 == 0 && (Keyed || Kind != ckGif)) continue;
      Indexes[size_t(y * Width + x)] = Byte(Next % Colors.size());
      Shown[size_t(y * Width + x)] = Colors[Next++ % Colors.size()];
    }
  const char* Extensions[] = {".gif", ".bmp", ".ico", ".ico", ".png"};
  const std::string Path = Folder + "/clear" + Extensions[Kind];
  if (Kind == ckBmp || Kind == ckIconAlpha || Kind == ckIconMask) {
    ztest::TByteWriter W;
    if (Kind == ckBmp) W.Text("BM").U32(54 + 4 * Width * Height).U32(0).U32(54);
    WriteClearDib(W, Width, Height, Colors, Shown, Kind);
    if (Kind != ckBmp) {  // one icon
      const auto Bits = Word(Kind == ckIconMask ? 8 : 32);
      W.B = ztest::IconFile(1, {{Byte(Width), Byte(Height), 0, 1, Bits, W.B}});
    }
    ztest::WriteFile(Path, std::string(W.B.begin(), W.B.end()));
    return Path;
  }
  if (Kind == ckPng) {
    imaging::TPictorIO Writer(nullptr);
    imaging::TPxBitmap* Image = Writer.GetPxBitmap();
    Image->Allocate(Width, Height, imaging::pxpk24RGB);
    imaging::TPxBitmap* Alpha = Image->GetAlphaChannel();
    Alpha->SetFull(false);  // written below
    for (Integer y = 0; y < Height; ++y) {
      auto* Row = reinterpret_cast<imaging::TPxRGBTriple*>(Image->GetScanline(y));
      Byte* Opacity = Alpha->GetScanline(y);
      for (Integer x = 0; x < Width; ++x) {
        const TColor Own = Shown[size_t(y * Width + x)];
        const auto c = COLORREF(Own == clNone ? clBlack : Own);
        Row[x] = {GetBValue(c), GetGValue(c), GetRValue(c)};
        Opacity[x] = Own == clNone ? 0 : 0xFF;
      }
    }
    Writer.SaveToFilePNG(Path);
    return Path;
  }
  TGIFImage Image;
  Image.SetWidth(Width);
  Image.SetHeight(Height);
  TGIFSubImage* Frame = AddPlainFrame(Image, Drawn.Left, Drawn.Top, Drawn.Right - Drawn.Left,
                                      Drawn.Bottom - Drawn.Top);
  TGIFColorMap* Map = Frame->GetColorMap();
  Map->Clear();
  for (TColor Color : Colors) Map->AddColor(Color);
  if (Keyed) {
    Map->AddColor(clBlack);
    AddControl(Frame, 0, true)->SetTransparentColorIndex(Byte(Colors.size()));
  }
  for (Integer y = Drawn.Top; y < Drawn.Bottom; ++y)
    for (Integer x = Drawn.Left; x < Drawn.Right; ++x)
      Frame->PixelAt(x - Drawn.Left, y - Drawn.Top) = Indexes[size_t(y * Width + x)];
  Image.SaveToFile(Path);
  return Path;
}

// The main window whose writes are counted and whose wizard is scripted.
class TDocumentMain : public TLiveMain {
  PLAT_DECLARE_CLASS(TDocumentMain, TLiveMain)
  using TLiveMain::TLiveMain;

  struct TWizard : TNewAnimationChoices {
    bool Ok = true;
    std::vector<std::string> Files;
    bool Forever = true;
    Integer Plays = 1;
    std::string Delay = "1";
    // Runs while the wizard shows.
    std::function<void()> WhileShown;
    bool Execute() override {
      if (WhileShown) WhileShown();
      return Ok;
    }
    std::vector<std::string> ImageFiles() override { return Files; }
    bool LoopForever() override { return Forever; }
    Integer PlayCount() override { return Plays; }
    std::string DelayText() override { return Delay; }
  };
  TWizard Wizard;
  Integer Writes = 0;
  bool WritesFail = false;  // every write fails, as on a full disk

  std::unique_ptr<TNewAnimationChoices> CreateNewAnimationWizard() override {
    return std::make_unique<TWizard>(Wizard);
  }
  void WriteAnimation(const std::string& AFileName) override {
    ++Writes;
    if (WritesFail) throw Exception("Cannot write file " + AFileName);
    TfrmGifMain::WriteAnimation(AFileName);
  }
};

PLAT_IMPLEMENT_CLASS(TDocumentMain, TLiveMain, nullptr)

class DocumentTest : public LiveMainTest {
 protected:
  TDocumentMain* MakeDocumentMain() {
    TDocumentMain* Form = MakeLiveAs<TDocumentMain>();
    Form->ImageFolder = FFiles.Path();
    return Form;
  }
  // Inserts the files through the command and the dialog, every message
  // box answered; the boxes seen.
  std::vector<std::string> Insert(TfrmGifMain* Form, const std::vector<std::string>& Names) {
    TUITest::AnswerNextFileDialog(Quoted(Names));
    return BoxesShownBy([Form] { Form->RunCommand(cmdInsertFrame); });
  }
  // As Insert, but the question whether colours that one map cannot hold
  // with the other frames' go into one is answered No: the picture keeps
  // a map of its own. The other boxes seen.
  std::vector<std::string> InsertKeepingMaps(TfrmGifMain* Form,
                                             const std::vector<std::string>& Names) {
    std::vector<std::string> Seen;
    std::function<void()> Arm = [&] {
      SetMessageBoxHook([&](HWND Box) {
        const std::string Text = GetWindowText(GetDlgItem(Box, 0xFFFF));
        const bool Question = Text == sReduceToOneMap;
        if (!Question) Seen.push_back(GetWindowText(Box) + ": " + Text);
        Arm();
        SendMessage(GetDlgItem(Box, Question ? IDNO : IDOK), BM_CLICK, 0, 0);
      });
    };
    Arm();
    TUITest::AnswerNextFileDialog(Quoted(Names));
    Form->RunCommand(cmdInsertFrame);
    SetMessageBoxHook(nullptr);
    return Seen;
  }
  // Opens Name through the command and the dialog.
  std::vector<std::string> Open(TfrmGifMain* Form, const std::string& Name) {
    TUITest::AnswerNextFileDialog(Name);
    return BoxesShownBy([Form] { Form->RunCommand(cmdOpen); });
  }

  ztest::TTempFolder FFiles;
};

TEST_F(DocumentTest, RenumberingKeepsWhatFollowsTheFirstDash) {
  struct TCase {
    const char* Caption;
    Integer Number;
    const char* Expected;
  };
  for (const TCase& Case : {TCase{"Frame 3 - a - b.gif", 5, "Frame 5 - a - b.gif"},
                            TCase{"Frame 3", 5, "Frame 5"}, TCase{"Frame 12 - ", 2, "Frame 2 - "}})
    EXPECT_EQ(TfrmGifMain::RenumberFrameCaption(Case.Caption, Case.Number), Case.Expected);
}

TEST_F(DocumentTest, DelaysAreReadFromTheDecimalText) {
  struct TCase {
    const char* Text;
    Word Hundredths;
  };
  for (const TCase& Case : {TCase{"0.125", 12}, TCase{"0.379", 37}, TCase{"0.29", 29},
                            TCase{"0.57", 57}, TCase{"1.15", 115}, TCase{"1", 100},
                            TCase{" 2.5 ", 250}, TCase{"655.35", 65535}, TCase{"10000", 65535},
                            TCase{"", 0}, TCase{"abc", 0}, TCase{"-1", 0}, TCase{"1.2x", 0}})
    EXPECT_EQ(DelayFromSecondsText(Case.Text), Case.Hundredths) << Case.Text;
}

TEST_F(DocumentTest, InsertedPicturesGoAfterTheSelectedRowAndStaySelected) {
  struct TCase {
    const char* What;
    Integer Frames;
    std::vector<Integer> Selected;
    std::vector<std::string> Files;
    std::vector<std::string> Sizes;  // the rows after the insert
    std::vector<Integer> SelectedAfter;
  };
  const TCase Cases[] = {
      {"after row 1",
       5,
       {1},
       {"A.bmp", "B.bmp", "C.bmp"},
       {"8 x 6", "8 x 6", "3 x 3", "4 x 4", "5 x 5", "8 x 6", "8 x 6", "8 x 6"},
       {2, 3, 4}},
      {"after the last row", 5, {4}, {"A.bmp", "B.bmp", "C.bmp"},
       {"8 x 6", "8 x 6", "8 x 6", "8 x 6", "8 x 6", "3 x 3", "4 x 4", "5 x 5"}, {5, 6, 7}},
      {"second to last", 5, {3}, {"A.bmp"}, {"8 x 6", "8 x 6", "8 x 6", "8 x 6", "3 x 3", "8 x 6"},
       {4}},
      {"the first of two", 2, {0}, {"A.bmp"}, {"8 x 6", "3 x 3", "8 x 6"}, {1}},
      {"none selected", 5, {}, {"A.bmp"}, {"3 x 3", "8 x 6", "8 x 6", "8 x 6", "8 x 6", "8 x 6"},
       {0}},
      {"one frame", 1, {}, {"A.bmp"}, {"3 x 3", "8 x 6"}, {0}},
  };
  WriteBmp(FFiles / "A.bmp", 3, 3);
  WriteBmp(FFiles / "B.bmp", 4, 4);
  WriteBmp(FFiles / "C.bmp", 5, 5);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TDocumentMain* Form = MakeDocumentMain();
    WriteGif(FFiles / "anim.gif", Case.Frames, 8, 6);
    ASSERT_TRUE(Form->LoadAnimation(FFiles / "anim.gif"));
    Form->lvFiles->ClearSelection();
    for (Integer Row : Case.Selected) Form->lvFiles->GetItems()->GetItem(Row)->SetSelected(true);
    EXPECT_TRUE(Insert(Form, Case.Files).empty());
    EXPECT_EQ(SizeTexts(Form), Case.Sizes);
    EXPECT_EQ(SelectedRows(Form), Case.SelectedAfter);
    // The inserted rows name their files (told apart by their sizes).
    std::vector<std::string> Names;
    for (const std::string& Size : Case.Sizes)
      Names.push_back(Size == "3 x 3" ? "A.bmp" : Size == "4 x 4" ? "B.bmp"
                                              : Size == "5 x 5" ? "C.bmp"
                                                                : "anim.gif");
    ExpectRowsMatchFrames(Form, Names);
    // An inserted picture shows for a second.
    TGIFGraphicControlExtension* Control =
        FrameOf(*Form->Document, Case.SelectedAfter[0])->GetGraphicControlExtension();
    ASSERT_NE(Control, nullptr);
    EXPECT_EQ(Control->GetDelayTime(), 100);
    EXPECT_TRUE(Form->Modified);
    EXPECT_TRUE(Form->HasDocument);
    delete FLive;
    FLive = nullptr;
  }
}

// The row Open or Insert selects is the one the keys go on from, and a
// dialog closed from the keyboard leaves the keys with the frame list: Down,
// the About box closed by Escape, Down again, and a typed delay lands on
// the frame two rows on.
TEST_F(DocumentTest, KeysGoOnFromTheRowOpenOrInsertSelectedAcrossADialog) {
  WriteGif(FFiles / "three.gif", 3, 8, 6);
  WriteBmp(FFiles / "A.bmp", 3, 3);
  struct TCase {
    const char* What;
    bool Insert;
    Integer Selected;  // the row selected by the command
  };
  const TCase Cases[] = {{"open", false, 0}, {"insert after row 1", true, 1}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TDocumentMain* Form = MakeDocumentMain();
    Form->SetActiveControl(Form->lvFiles);
    TUITest::AnswerNextFileDialog("three.gif");
    TUITest::PressKey('O', TShiftState{ssCtrl});
    if (Case.Insert) {
      TUITest::AnswerNextFileDialog("A.bmp");
      TUITest::PressKey('I', TShiftState{ssCtrl});
    }
    ASSERT_EQ(Form->FrameRowCount(), Case.Insert ? 4 : 3);
    EXPECT_EQ(SelectedRows(Form), std::vector<Integer>{Case.Selected});
    EXPECT_EQ(Form->lvFiles->GetItemFocused(), Form->lvFiles->GetItems()->GetItem(Case.Selected));
    TUITest::PressKey(VK_DOWN);
    EXPECT_EQ(SelectedRows(Form), std::vector<Integer>{Case.Selected + 1});
    bool AboutShown = false;
    TUITest::AnswerNextModalForm([&](TCustomForm*) {
      AboutShown = true;
      TUITest::PressKey(VK_ESCAPE);
    });
    TUITest::PressKey('H', TShiftState{ssAlt});
    TUITest::PressKey('A');
    EXPECT_TRUE(AboutShown);
    EXPECT_EQ(GetFocus(), Form->lvFiles->GetHandle());
    TUITest::PressKey(VK_DOWN);
    const Integer Target = Case.Selected + 2;
    EXPECT_EQ(SelectedRows(Form), std::vector<Integer>{Target});
    TUITest::Click(Form->spinDelay);
    TUITest::PressKey('A', TShiftState{ssCtrl});
    TUITest::TypeText("2.5");
    for (Integer i = 0; i < Form->FrameRowCount(); ++i) {
      TGIFGraphicControlExtension* Control = FrameOf(*Form->Document, i)->GetGraphicControlExtension();
      ASSERT_NE(Control, nullptr) << i;
      EXPECT_EQ(Control->GetDelayTime(), i == Target ? 250 : i == 1 && Case.Insert ? 100 : 7) << i;
    }
    delete FLive;
    FLive = nullptr;
  }
}

TEST_F(DocumentTest, ALargerPictureAsksWhetherToTrimItOrEnlargeTheAnimation) {
  enum TAnswer { NotAsked, TrimOk, ChangeOk, Cancel, CancelAsDefault };
  struct TCase {
    const char* What;
    Integer Width, Height;  // the picture's; the animation is 8 x 6
    TAnswer Answer;
    const char* ClipDefault;  // stored before, "" for none
    Integer Rows;             // after the insert
    Integer AnimationWidth, AnimationHeight, FrameWidth;
    const char* StoredDefault;  // after
    const char* StoredFrame;
  };
  const TCase Cases[] = {
      // Taken in whole; the screen grows to hold it.
      {"one pixel larger", 9, 7, NotAsked, "", 3, 9, 7, 9, "", ""},
      {"trim", 10, 6, TrimOk, "", 3, 8, 6, 8, "0", "1"},
      {"change", 10, 7, ChangeOk, "", 3, 10, 7, 10, "0", "0"},
      // Grown to the larger side each way: the frames there keep every row.
      {"change, wider and lower", 40, 2, ChangeOk, "", 3, 40, 6, 40, "0", "0"},
      // Cancel stores nothing, whatever the dialog showed.
      {"cancel", 10, 6, Cancel, "", 2, 8, 6, 0, "", ""},
      {"cancel made the default", 10, 6, CancelAsDefault, "", 2, 8, 6, 0, "", ""},
      {"stored default", 12, 6, NotAsked, "1", 3, 12, 6, 12, "1", "0"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    {
      TRegistry Reg;
      ASSERT_TRUE(Reg.OpenKey(kSettingsKey, true));
      for (const char* Name : {"ClipDefault", "ClipFrame"}) Reg.DeleteValue(Name);
      if (*Case.ClipDefault != 0) {
        Reg.WriteString("ClipDefault", Case.ClipDefault);
        Reg.WriteString("ClipFrame", "0");
      }
    }
    TDocumentMain* Form = MakeDocumentMain();
    WriteGif(FFiles / "anim.gif", 2, 8, 6);
    ASSERT_TRUE(Form->LoadAnimation(FFiles / "anim.gif"));
    WriteBmp(FFiles / "big.bmp", Case.Width, Case.Height);
    bool Asked = false;
    std::string Caption;
    TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
      Asked = true;
      Caption = Shown->GetCaption();
      auto* Dialog = dynamic_cast<TfrmFrameSize*>(Shown);
      ASSERT_NE(Dialog, nullptr);
      EXPECT_TRUE(Dialog->optChange->GetChecked());
      if (Case.Answer == TrimOk) Dialog->optTrim->SetChecked(true);
      if (Case.Answer == CancelAsDefault) Dialog->chkDefault->SetChecked(true);
      TUITest::Click(Case.Answer == TrimOk || Case.Answer == ChangeOk ? Dialog->btnOk
                                                                    : Dialog->btnCancel);
    });
    Insert(Form, {"big.bmp"});
    if (!Asked) TUITest::AnswerNextModalForm(nullptr);
    EXPECT_EQ(Asked, Case.Answer != NotAsked);
    if (Asked) {
      EXPECT_EQ(Caption, "Frame Size Difference");
    }
    EXPECT_EQ(Form->FrameRowCount(), Case.Rows);
    EXPECT_EQ(Form->Document->GetWidth(), Case.AnimationWidth);
    EXPECT_EQ(Form->Document->GetHeight(), Case.AnimationHeight);
    // The picture goes after the selected first row; no frame that was
    // there is cut.
    if (Case.FrameWidth > 0) {
      EXPECT_EQ(FrameOf(*Form->Document, 1)->GetWidth(), Case.FrameWidth);
    }
    for (Integer i : {Integer{0}, Case.Rows - 1})
      EXPECT_EQ(FrameOf(*Form->Document, i)->PlacementRect(), Rect(0, 0, 8, 6)) << i;
    std::vector<std::string> Names(Form->FrameRowCount(), "anim.gif");
    if (Case.Rows == 3) Names[1] = "big.bmp";
    ExpectRowsMatchFrames(Form, Names);
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(kSettingsKey, false));
    EXPECT_EQ(Reg.ValueExists("ClipDefault") ? Reg.ReadString("ClipDefault") : "",
              Case.StoredDefault);
    EXPECT_EQ(Reg.ValueExists("ClipFrame") ? Reg.ReadString("ClipFrame") : "", Case.StoredFrame);
    delete FLive;
    FLive = nullptr;
  }
}

// "Frame Size Defaults..." cancelled leaves the stored default as it was,
// whatever the dialog showed: trimming stays the answer for a larger
// picture.
TEST_F(DocumentTest, CancelInFrameSizeDefaultsKeepsTheStoredDefault) {
  WriteSetting("ClipDefault", "1");
  WriteSetting("ClipFrame", "1");
  TDocumentMain* Form = MakeDocumentMain();
  WriteGif(FFiles / "anim.gif", 2, 8, 6);
  ASSERT_TRUE(Form->LoadAnimation(FFiles / "anim.gif"));
  bool Shown = false;
  TUITest::AnswerNextModalForm([&](TCustomForm* Modal) {
    auto* Dialog = static_cast<TfrmFrameSize*>(Modal);
    Shown = true;
    EXPECT_TRUE(Dialog->optTrim->GetChecked());
    Dialog->optChange->SetChecked(true);
    Dialog->chkDefault->SetChecked(false);
    TUITest::Click(Dialog->btnCancel);
  });
  Form->RunCommand(cmdFrameSizeDefaults);
  TUITest::RunUntilIdle();
  ASSERT_TRUE(Shown);
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(kSettingsKey, false));
  EXPECT_EQ(Reg.ReadString("ClipDefault"), "1");
  EXPECT_EQ(Reg.ReadString("ClipFrame"), "1");
  WriteBmp(FFiles / "wide.bmp", 12, 6);
  Insert(Form, {"wide.bmp"});
  ASSERT_EQ(Form->FrameRowCount(), 3);
  EXPECT_EQ(Form->Document->GetWidth(), 8);
  EXPECT_EQ(FrameOf(*Form->Document, 1)->GetWidth(), 8);
}

TEST_F(DocumentTest, GifFilesOfSeveralFramesGoInAtTheInsertionPointOrBecomeTheAnimation) {
  WriteGif(FFiles / "multi.gif", 3, 6, 4, 33, 5);
  WriteGif(FFiles / "big.gif", 2, 20, 20, 33);
  // The same with a comment after its last frame.
  const std::string Multi = FileBytes(FFiles / "multi.gif");
  ztest::WriteFile(
      FFiles / "comment.gif",
      Multi.substr(0, Multi.size() - 1) + std::string{'\x21', '\xFE', 3, 'e', 'n', 'd', 0, ';'});
  WriteBmp(FFiles / "a.bmp", 6, 4);
  WriteBmp(FFiles / "b.bmp", 5, 4);
  struct TCase {
    const char* What;
    bool Open;  // an animation of two 8 x 6 frames first, row 1 selected
    std::vector<std::string> Files;
    std::vector<std::string> Names;  // the rows after
    Integer Plays;                   // the Document's loop count after
    Integer Width, Height;           // the screen's after
  };
  const TCase Cases[] = {
      {"after the selected row", true, {"multi.gif"},
       {"anim.gif", "multi.gif", "multi.gif", "multi.gif", "anim.gif"}, 1, 8, 6},
      {"in the dialog's order among pictures", true, {"a.bmp", "multi.gif", "b.bmp"},
       {"anim.gif", "a.bmp", "multi.gif", "multi.gif", "multi.gif", "b.bmp", "anim.gif"}, 1, 8, 6},
      // Nothing is cut: the screen grows to hold it, without a question.
      {"larger", true, {"big.gif"}, {"anim.gif", "big.gif", "big.gif", "anim.gif"}, 1, 20, 20},
      {"becomes the animation", false, {"multi.gif"}, {"multi.gif", "multi.gif", "multi.gif"}, 5,
       6, 4},
      {"becomes the animation with the comment after its frames, pictures after them", false,
       {"comment.gif", "a.bmp"}, {"comment.gif", "comment.gif", "comment.gif", "a.bmp"}, 5, 6, 4},
      {"after a picture of a fresh editor", false, {"a.bmp", "multi.gif"},
       {"a.bmp", "multi.gif", "multi.gif", "multi.gif"}, 0, 6, 4},  // a new animation loops
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TDocumentMain* Form = MakeDocumentMain();
    if (Case.Open) {
      WriteGif(FFiles / "anim.gif", 2, 8, 6);
      ASSERT_TRUE(Form->LoadAnimation(FFiles / "anim.gif"));
    }
    bool Asked = false;
    TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
      Asked = true;
      Shown->SetModalResult(mrCancel);
    });
    EXPECT_TRUE(Insert(Form, Case.Files).empty());
    TUITest::AnswerNextModalForm(nullptr);
    EXPECT_FALSE(Asked);
    ExpectRowsMatchFrames(Form, Case.Names);
    EXPECT_TRUE(Form->HasDocument);
    EXPECT_TRUE(Form->Modified);
    EXPECT_EQ(GetLoopCount(Form->Document), Case.Plays);
    EXPECT_EQ(Form->Document->GetWidth(), Case.Width);
    EXPECT_EQ(Form->Document->GetHeight(), Case.Height);
    // The animation's frames keep their own delays wherever they go.
    for (Integer i = 0; i < Form->FrameRowCount(); ++i) {
      const std::string Caption = Form->lvFiles->GetItems()->GetItem(i)->GetCaption();
      if (Caption.find(".gif") == std::string::npos || Caption.find("anim.gif") != std::string::npos)
        continue;
      TGIFGraphicControlExtension* Control = FrameOf(*Form->Document, i)->GetGraphicControlExtension();
      ASSERT_NE(Control, nullptr) << i;
      EXPECT_EQ(Control->GetDelayTime(), 33) << i;
    }
    delete FLive;
    FLive = nullptr;
  }
}

// An animation inserted shows as it plays on its own: each frame in its
// place on the screen, in its colours (its file's global map), with its
// delay, disposal and transparent colour; its loop count stays behind and
// the animation's stays on frame 0, also when the frames go in front.
TEST_F(DocumentTest, AnInsertedAnimationKeepsWhatEachOfItsFramesShows) {
  {
    TGIFImage Image;
    Image.SetWidth(8);
    Image.SetHeight(6);
    TGIFSubImage* Whole = AddPlainFrame(Image, 0, 0, 8, 6, clBlue);
    AddControl(Whole, 40);
    TGIFSubImage* Patch = AddPlainFrame(Image, 3, 2, 4, 3, clYellow);
    Patch->PixelAt(1, 1) = 1;
    TGIFGraphicControlExtension* Control = AddControl(Patch, 15, true);
    Control->SetDisposalMethod(dpPrevious);
    AddLoop(Whole, 4);
    // Drawn in the file's global colours: the frames' own maps go.
    Image.MergeLocalColorMaps();
    Image.SaveToFile(FFiles / "patch.gif");
  }
  for (const bool InFront : {false, true}) {
    SCOPED_TRACE(InFront ? "in front" : "after row 1");
    TDocumentMain* Form = MakeDocumentMain();
    WriteGif(FFiles / "anim.gif", 2, 8, 6, 7, 3);
    ASSERT_TRUE(Form->LoadAnimation(FFiles / "anim.gif"));
    if (InFront) Form->lvFiles->ClearSelection();
    EXPECT_TRUE(Insert(Form, {"patch.gif"}).empty());
    const Integer First = InFront ? 0 : 1;
    ExpectRowsMatchFrames(Form, InFront ? std::vector<std::string>{"patch.gif", "patch.gif",
                                                                    "anim.gif", "anim.gif"}
                                        : std::vector<std::string>{"anim.gif", "patch.gif",
                                                                   "patch.gif", "anim.gif"});
    TGIFSubImage* Whole = FrameOf(*Form->Document, First);
    TGIFSubImage* Patch = FrameOf(*Form->Document, First + 1);
    EXPECT_EQ(Whole->PlacementRect(), Rect(0, 0, 8, 6));
    EXPECT_EQ(Patch->PlacementRect(), Rect(3, 2, 7, 5));
    EXPECT_EQ(Whole->EffectiveColorMap()->ColorAt(Whole->PixelAt(2, 2)), clBlue);
    EXPECT_EQ(Patch->EffectiveColorMap()->ColorAt(Patch->PixelAt(0, 0)), clYellow);
    EXPECT_EQ(Whole->GetGraphicControlExtension()->GetDelayTime(), 40);
    EXPECT_EQ(Whole->GetGraphicControlExtension()->GetDisposalMethod(), dpKeep);
    TGIFGraphicControlExtension* Control = Patch->GetGraphicControlExtension();
    EXPECT_EQ(Control->GetDelayTime(), 15);
    EXPECT_EQ(Control->GetDisposalMethod(), dpPrevious);
    EXPECT_TRUE(Patch->GetTransparent());
    EXPECT_EQ(Patch->PixelAt(1, 1), Control->GetTransparentColorIndex());
    // One loop extension, the animation's own, on frame 0.
    EXPECT_EQ(GetLoopCount(Form->Document), 3);
    for (Integer i = 1; i < 4; ++i)
      EXPECT_EQ(ExtensionsOf(FrameOf(*Form->Document, i)).find("Loop"), std::string::npos) << i;
    // Written and read back, the frames are as they were.
    Form->FileName = FFiles / "saved.gif";
    Form->RunCommand(cmdSave);
    TGIFImage Saved;
    Saved.LoadFromFile(FFiles / "saved.gif");
    ASSERT_EQ(Saved.GetImages()->GetCount(), 4);
    EXPECT_EQ(FrameOf(Saved, First + 1)->PlacementRect(), Rect(3, 2, 7, 5));
    EXPECT_EQ(FrameOf(Saved, First + 1)->GetGraphicControlExtension()->GetDisposalMethod(),
              dpPrevious);
    EXPECT_EQ(GetLoopCount(&Saved), 3);
    delete FLive;
    FLive = nullptr;
  }
}

// A picture with clear places, of one opaque colour, two, 255 or 256,
// drawn over its whole screen or leaving some of it undrawn, inserted after
// a frame, into an empty document or through the wizard: where it is clear
// the frame shows what lies below (the frame before it, or the ground),
// everywhere else its own colours.
TEST_F(DocumentTest, ClearPlacesOfAPictureShowWhatLiesBelowOnEveryRoadIn) {
  // The animation a picture goes after: one checked frame of 44 x 33.
  {
    TGIFImage Below;
    Below.SetWidth(44);
    Below.SetHeight(33);
    TGIFSubImage* Frame = AddPlainFrame(Below, 0, 0, 44, 33, RGB(10, 20, 30));
    for (Integer y = 0; y < 33; ++y)
      for (Integer x = 0; x < 44; ++x) Frame->PixelAt(x, y) = Byte((x / 3 + y / 3) % 2);
    Below.SaveToFile(FFiles / "below.gif");
  }
  enum TRoad { rdAfterAFrame, rdEmptyDocument, rdWizard };
  const TColor Ground = RGB(1, 2, 3);
  for (const ztest::TNamedColors& Case : ztest::ClearPictureColors())
    for (const bool Undrawn : {false, true}) {
      std::vector<TColor> Shown;
      // Over the whole screen 256 colours come in a BMP, whose alpha has
      // room for every clear place.
      const TClearKind Kind = Case.Colors.size() < 256 || Undrawn ? ckGif : ckBmp;
      const std::string Path = WriteClearPicture(FFiles.Path(), Case.Colors, Kind, Undrawn, Shown);
      for (const TRoad Road : {rdAfterAFrame, rdEmptyDocument, rdWizard}) {
        SCOPED_TRACE(std::string(Case.Name) + (Undrawn ? ", undrawn area" : ", whole screen") +
                     (Road == rdAfterAFrame     ? ", after a frame"
                      : Road == rdEmptyDocument ? ", into an empty document"
                                                : ", through the wizard"));
        TDocumentMain* Form = MakeDocumentMain();
        if (Road == rdAfterAFrame) {
          ASSERT_TRUE(Form->LoadAnimation(FFiles / "below.gif"));
        }
        if (Road == rdWizard) {
          Form->Wizard.Files = {Path};
          BoxesShownBy([Form] { Form->RunCommand(cmdNew); });
        } else {
          InsertKeepingMaps(Form, {ExtractFileName(Path)});
        }
        const Integer Index = Road == rdAfterAFrame ? 1 : 0;
        ASSERT_EQ(Form->Document->GetImages()->GetCount(), Index + 1);
        TBitmap Below, Seen;
        if (Index > 0)
          RenderFrameAsShown(Form->Document, Index - 1, Ground, &Below);
        else
          ztest::MakeBitmap24(Below, Form->Document->GetWidth(), Form->Document->GetHeight(),
                              Ground);
        RenderFrameAsShown(Form->Document, Index, Ground, &Seen);
        Below.SetPixelFormat(pf24bit);
        Seen.SetPixelFormat(pf24bit);
        ASSERT_EQ(Seen.GetWidth(), Road == rdAfterAFrame ? 44 : 40);
        ASSERT_EQ(Seen.GetHeight(), Road == rdAfterAFrame ? 33 : 30);
        // Many colours are reduced to their neighbours' at worst.
        const uint32_t Near = Case.Colors.size() > 2 ? 51 : 0;
        Integer Clear = 0, Wrong = 0;
        for (Integer y = 0; y < Seen.GetHeight(); ++y)
          for (Integer x = 0; x < Seen.GetWidth(); ++x) {
            const TColor Own = x < 40 && y < 30 ? Shown[size_t(y * 40 + x)] : clNone;
            const TColor Is = ztest::Pixel24(Seen, x, y);
            if (Own == clNone) {
              ++Clear;
              Wrong += Is != ztest::Pixel24(Below, x, y);
            } else {
              Wrong += gdi::RgbDistance2(gdi::ColorRefToRgb(COLORREF(Is)),
                                         gdi::ColorRefToRgb(COLORREF(Own))) > Near;
            }
          }
        EXPECT_EQ(Wrong, 0);
        EXPECT_GT(Clear, 0);
        delete FLive;
        FLive = nullptr;
      }
    }
}

// A picture with clear places of every kind a file holds them in, inserted
// after an animation, into an empty document or through the wizard after
// an animation, where it fits, where it is larger and the answer (asked or
// stored) is to trim it or to grow the animation, and saved: in the saved
// file its frame is clear at every place the picture is clear, and shows
// its own colour at every other place.
TEST_F(DocumentTest, ClearPlacesOfAPictureStayClearWhateverTheFrameSizeAnswer) {
  // Two frames of 44 x 33, which a picture of 40 x 30 fits, and of 33 x 16,
  // which it does not.
  for (const auto& [Name, Width, Height] :
       {std::tuple{"fits.gif", 44, 33}, std::tuple{"small.gif", 33, 16}}) {
    TGIFImage Animation;
    MakeAnimation(Animation, 2, Width, Height);
    Animation.SaveToFile(FFiles / Name);
  }
  const std::vector<TColor> Colors{RGB(192, 192, 192), clWhite, RGB(16, 160, 16)};
  struct TKind {
    const char* Name;
    TClearKind Kind;
    bool Undrawn;
  };
  const TKind Kinds[] = {
      {"GIF, a frame at 7,9 on a larger screen", ckGif, true},
      {"GIF over its whole screen", ckGif, false},
      {"BMP, alpha", ckBmp, true},
      {"icon, alpha", ckIconAlpha, true},
      {"icon, 1-bit mask", ckIconMask, true},
      {"PNG, alpha", ckPng, true},
  };
  enum TRoad { rdAfterAnAnimation, rdEmptyDocument, rdWizard };
  enum TAnswer { anFits, anTrim, anChange, anStoredTrim, anStoredChange };
  const char* Answers[] = {"fits", "trim", "change", "trim by default", "change by default"};
  Integer Saves = 0;
  for (const TKind& Kind : Kinds) {
    std::vector<TColor> Shown;
    const std::string Path =
        WriteClearPicture(FFiles.Path(), Colors, Kind.Kind, Kind.Undrawn, Shown);
    for (const TRoad Road : {rdAfterAnAnimation, rdEmptyDocument, rdWizard})
      for (const TAnswer Answer : {anFits, anTrim, anChange, anStoredTrim, anStoredChange}) {
        // Into an empty document a picture goes whole, unasked.
        if (Road == rdEmptyDocument && Answer != anFits) continue;
        SCOPED_TRACE(std::string(Kind.Name) +
                     (Road == rdAfterAnAnimation ? ", after an animation"
                      : Road == rdEmptyDocument  ? ", into an empty document"
                                                 : ", through the wizard") +
                     ", " + Answers[Answer]);
        WriteSetting("ClipDefault", Answer == anStoredTrim || Answer == anStoredChange ? "1" : "0");
        WriteSetting("ClipFrame", Answer == anStoredTrim ? "1" : "0");
        const bool Trim = Answer == anTrim || Answer == anStoredTrim;
        const char* Animation = Answer == anFits ? "fits.gif" : "small.gif";
        TDocumentMain* Form = MakeDocumentMain();
        bool Asked = false;
        TUITest::AnswerNextModalForm([&](TCustomForm* Modal) {
          Asked = true;
          auto* Dialog = dynamic_cast<TfrmFrameSize*>(Modal);
          ASSERT_NE(Dialog, nullptr);
          (Answer == anTrim ? Dialog->optTrim : Dialog->optChange)->SetChecked(true);
          TUITest::Click(Dialog->btnOk);
        });
        if (Road == rdWizard) {
          Form->Wizard.Files = {FFiles / Animation, Path};
          BoxesShownBy([Form] { Form->RunCommand(cmdNew); });
        } else {
          if (Road == rdAfterAnAnimation) {
            ASSERT_TRUE(Form->LoadAnimation(FFiles / Animation));
            // End: the picture goes after the last frame.
            Form->lvFiles->ClearSelection();
            Form->lvFiles->GetItems()->GetItem(1)->SetSelected(true);
          }
          Insert(Form, {ExtractFileName(Path)});
        }
        if (!Asked) TUITest::AnswerNextModalForm(nullptr);
        EXPECT_EQ(Asked, Answer == anTrim || Answer == anChange);
        const std::string Saving = FFiles / ("saved" + std::to_string(++Saves) + ".gif");
        TUITest::AnswerNextFileDialog(Saving);
        EXPECT_TRUE(BoxesShownBy([Form] { Form->RunCommand(cmdSaveAs); }).empty());
        ASSERT_EQ(Form->FileName, Saving);
        delete FLive;
        FLive = nullptr;

        TGIFImage Saved;
        Saved.LoadFromFile(Saving);
        const Integer Index = Road == rdEmptyDocument ? 0 : 2;
        ASSERT_EQ(Saved.GetImages()->GetCount(), Index + 1);
        const Integer Width = Trim ? 33 : 40, Height = Trim ? 16 : 30;
        EXPECT_EQ(Saved.GetWidth(), Road != rdEmptyDocument && Answer == anFits ? 44 : Width);
        EXPECT_EQ(Saved.GetHeight(), Road != rdEmptyDocument && Answer == anFits ? 33 : Height);
        TGIFSubImage* Frame = Saved.GetImages()->FrameAt(Index);
        ASSERT_EQ(Frame->PlacementRect(), Rect(0, 0, Width, Height));
        TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
        const Integer Key =
            Frame->GetTransparent() && Control != nullptr ? Control->GetTransparentColorIndex() : -1;
        TGIFColorMap* Map = Frame->EffectiveColorMap();
        ASSERT_NE(Map, nullptr);
        Integer Clear = 0, Covered = 0, Miscoloured = 0;
        for (Integer y = 0; y < Height; ++y)
          for (Integer x = 0; x < Width; ++x) {
            const TColor Own = Shown[size_t(y * 40 + x)];
            const Integer Pixel = Frame->PixelAt(x, y);
            if (Own == clNone) {
              ++Clear;
              Covered += Pixel != Key;
            } else {
              Miscoloured += Pixel == Key || Pixel >= Map->GetCount() || Map->ColorAt(Pixel) != Own;
            }
          }
        EXPECT_GT(Clear, 0);
        EXPECT_EQ(Covered, 0);
        EXPECT_EQ(Miscoloured, 0);
      }
  }
}

// A picture as a peer reads it: its size and each place's colour, or
// clNone where it is less than half opaque.
struct TPeerPicture {
  Integer Width = 0, Height = 0;
  std::vector<TColor> Colors;
};

// The colours of Count places of Depth samples each (grey or red, green
// and blue, then alpha) from At on.
std::vector<TColor> PlaceColors(const std::string& Samples, size_t At, size_t Count, size_t Depth) {
  std::vector<TColor> Colors;
  for (size_t i = 0; i < Count; ++i) {
    const auto* P = reinterpret_cast<const Byte*>(Samples.data() + At + i * Depth);
    Colors.push_back(P[Depth - 1] < 128 ? clNone
                     : Depth == 2       ? TColor(RGB(P[0], P[0], P[0]))
                                        : TColor(RGB(P[0], P[1], P[2])));
  }
  return Colors;
}

// The picture as ImageMagick reads it; its rows as ffmpeg reads them with
// FfmpegRows (ImageMagick reads the TGA files it writes the other way up
// from ffmpeg and netpbm).
bool ReadPeerPicture(const std::string& File, TPeerPicture& Picture, bool FfmpegRows = false) {
  const ztest::TRun Run =
      ztest::RunProgram({"convert", File + "[0]", "-depth", "8", "-alpha", "on", "pam:-"});
  const std::string& Out = Run.Output;
  const size_t End = Out.find("ENDHDR\n");
  if (Run.Status != 0 || End == std::string::npos) return false;
  const auto Field = [&](const std::string& Name) {
    const size_t At = Out.find(Name + " ");
    return At < End ? std::stoi(Out.substr(At + Name.size() + 1)) : 0;
  };
  Picture.Width = Field("WIDTH");
  Picture.Height = Field("HEIGHT");
  const size_t Depth = size_t(Field("DEPTH"));
  const size_t Count = size_t(Picture.Width) * size_t(Picture.Height);
  if (Field("MAXVAL") != 255 || (Depth != 2 && Depth != 4) || Out.size() != End + 7 + Count * Depth)
    return false;
  if (!FfmpegRows) {
    Picture.Colors = PlaceColors(Out, End + 7, Count, Depth);
    return true;
  }
  const ztest::TRun Rows = ztest::RunProgram(
      {"ffmpeg", "-v", "error", "-i", File, "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
  if (Rows.Status != 0 || Rows.Output.size() != Count * 4) return false;
  Picture.Colors = PlaceColors(Rows.Output, 0, Count, 4);
  return true;
}

// A picture of at most 256 colours, in every pixel format a reader gives
// (1, 4 and 8-bit palettes, greys, 16-bit pixels and samples, true colour,
// with clear places, icons whose picture is a PNG file), goes in with
// exactly its colours on every road in:
// the frame shows what ImageMagick reads from the file, and so does the
// animation saved.
TEST_F(DocumentTest, APictureOfAtMost256ColoursGoesInWithExactlyThemOnEveryRoad) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const bool HaveFfmpeg = ztest::RunProgram({"ffmpeg", "-version"}).Status == 0;
  // The pictures the files are made of, 32 x 24: 49 greys, 256 colours,
  // 16, two, black and white, four blocks (a JPEG keeps them), and 255
  // colours (a frame's map holds them beside the transparent entry) and
  // the greys with a third of their places clear.
  const Integer W = 32, H = 24;
  const auto Source = [&](const std::string& Name, const char* Kind, Integer Depth,
                          const std::function<std::vector<Byte>(Integer, Integer)>& Sample) {
    std::string Pixels;
    for (Integer y = 0; y < H; ++y)
      for (Integer x = 0; x < W; ++x)
        for (Byte b : Sample(x, y)) Pixels.push_back(char(b));
    ztest::WriteFile(FFiles / (Name + ".pam"),
                     "P7\nWIDTH 32\nHEIGHT 24\nDEPTH " + std::to_string(Depth) +
                         "\nMAXVAL 255\nTUPLTYPE " + Kind + "\nENDHDR\n" + Pixels);
    // Without alpha also for the image library's reader.
    if (Depth == 1 || Depth == 3)
      ztest::WriteFile(FFiles / (Name + ".pnm"),
                       (Depth == 1 ? "P5 32 24 255\n" : "P6 32 24 255\n") + Pixels);
  };
  const auto Grey = [](Integer p) { return Byte((p * 5 % 49 * 255 + 24) / 48); };
  const auto Many = [](Integer p, Integer Count = 256) {
    const Integer i = p * 5 % Count;
    return std::vector<Byte>{Byte(i * 7), Byte(255 - i), Byte(i / 2 * 3)};
  };
  Source("greys", "GRAYSCALE", 1,
         [&](Integer x, Integer y) { return std::vector<Byte>{Grey(y * W + x)}; });
  Source("many", "RGB", 3, [&](Integer x, Integer y) { return Many(y * W + x); });
  Source("sixteen", "RGB", 3, [&](Integer x, Integer y) {
    const Integer i = (y * W + x) * 5 % 16;
    return std::vector<Byte>{Byte(i * 53), Byte(i * 97), Byte(i * 31)};
  });
  Source("two", "RGB", 3, [&](Integer x, Integer y) {
    return (x + y) % 3 == 0 ? std::vector<Byte>{255, 165, 0} : std::vector<Byte>{0, 0, 128};
  });
  Source("bilevel", "RGB", 3, [&](Integer x, Integer y) {
    return std::vector<Byte>(3, (x / 2 + y) % 2 == 0 ? 0 : 255);
  });
  const Byte Blocks[4][3] = {{255, 0, 0}, {0, 0, 255}, {255, 255, 0}, {0, 128, 0}};
  Source("blocks", "RGB", 3, [&](Integer x, Integer y) {
    const Byte* Color = Blocks[(x / 8 + y / 8) % 4];
    return std::vector<Byte>(Color, Color + 3);
  });
  const auto Clear = [](Integer x, Integer y) { return (x + y) % 3 == 1; };
  Source("manyclear", "RGB_ALPHA", 4, [&](Integer x, Integer y) {
    std::vector<Byte> Px = Many(y * W + x, 255);
    Px.push_back(Clear(x, y) ? 0 : 255);
    return Px;
  });
  Source("greysclear", "GRAYSCALE_ALPHA", 2, [&](Integer x, Integer y) {
    return std::vector<Byte>{Grey(y * W + x), Byte(Clear(x, y) ? 0 : 255)};
  });

  struct TCase {
    const char* File;
    const char* Source;                // nullptr: the options make the picture
    std::vector<std::string> Options;  // the last one prefixes the file
    // Written by the image library's own writer at these bits a pixel
    // (with run-length coding) when there are no options.
    Integer OwnBits = 0;
    bool OwnCompressed = false;
    // The PNG file written is held as the one picture of an icon.
    bool InIcon = false;
  };
  const std::vector<TCase> Cases = {
      {"bmp1.bmp", "two", {"-colors", "2", "-type", "Palette", "BMP3:"}},
      {"bmp4.bmp", "sixteen", {"-type", "Palette", "-compress", "none", "BMP3:"}},
      {"bmp4rle.bmp", "sixteen", {}, 4, true},
      {"bmp8.bmp", "many", {"-type", "Palette", "-compress", "none", "BMP3:"}},
      {"bmp8grey.bmp", "greys", {"-type", "Palette", "-compress", "none", "BMP3:"}},
      {"bmp8rle.bmp", "many", {"-type", "Palette", "-compress", "RLE", "BMP3:"}},
      {"bmp555.bmp", "many", {"-define", "bmp:subtype=RGB555", "BMP:"}},
      {"bmp565.bmp", "many", {"-define", "bmp:subtype=RGB565", "BMP:"}},
      {"bmp24.bmp", "greys", {"-type", "TrueColor", "BMP3:"}},
      {"bmp32.bmp", "manyclear", {"-define", "bmp:subtype=ARGB8888", "BMP:"}},
      {"bmp1.rle", "two", {"-colors", "2", "-type", "Palette", "BMP3:"}},
      {"bmp8.rle", "greys", {"-type", "Palette", "-compress", "RLE", "BMP3:"}},
      {"pcx4.pcx", "sixteen", {}, 4},
      {"pcx8.pcx", "many", {"-type", "Palette", "PCX:"}},
      {"pcx8grey.pcx", "greys", {}, 8},
      {"pcx24.pcx", "greys", {"PCX:"}},
      {"p1.pbm", "bilevel", {"-compress", "none", "PBM:"}},
      {"p2.pgm", "greys", {"-compress", "none", "PGM:"}},
      {"p3.ppm", "many", {"-compress", "none", "PPM:"}},
      {"p4.pbm", "bilevel", {"PBM:"}},
      {"p5.pgm", "greys", {"PGM:"}},
      {"p6.ppm", "many", {"PPM:"}},
      {"p5wide.pgm", "greys", {"-depth", "16", "PGM:"}},
      {"p6wide.ppm", "many", {"-depth", "16", "PPM:"}},
      {"tga8.tga", "many", {"-type", "Palette", "TGA:"}},
      {"tga8grey.tga", "greys", {"-type", "Grayscale", "TGA:"}},
      {"tga8rle.tga", "many", {"-type", "Palette", "-compress", "RLE", "TGA:"}},
      {"tga24.tga", "greys", {"-type", "TrueColor", "TGA:"}},
      {"tga24rle.tga", "many", {"-type", "TrueColor", "-compress", "RLE", "TGA:"}},
      {"tga32.tga", "manyclear", {"TGA:"}},
      {"tif1.tif", "bilevel", {"-type", "Bilevel", "-depth", "1", "-compress", "none", "TIFF:"}},
      {"tif4.tif", "sixteen", {"-type", "Palette", "-depth", "4", "-compress", "none", "TIFF:"}},
      {"tif8.tif", "many", {"-type", "Palette", "-compress", "LZW", "TIFF:"}},
      {"tif8grey.tif", "greys", {"-type", "Grayscale", "-compress", "LZW", "TIFF:"}},
      {"tif16grey.tif",
       "greys",
       {"-type", "Grayscale", "-depth", "16", "-compress", "none", "TIFF:"}},
      {"tif24.tif", "many", {"-type", "TrueColor", "-compress", "none", "TIFF:"}},
      {"tif48.tif", "many", {"-type", "TrueColor", "-depth", "16", "-compress", "none", "TIFF:"}},
      {"tif32.tif", "manyclear", {"-compress", "none", "TIFF:"}},
      {"png1.png", "bilevel", {"-type", "Bilevel", "PNG:"}},
      {"png1colours.png", "two", {"-define", "png:bit-depth=1", "PNG8:"}},
      {"png4.png", "sixteen", {"-define", "png:bit-depth=4", "PNG8:"}},
      {"png8.png", "many", {"PNG8:"}},
      {"png8clear.png", "manyclear", {"PNG8:"}},
      {"png8grey.png", "greys", {"-type", "Grayscale", "PNG:"}},
      {"png16grey.png",
       "greys",
       {"-depth", "16", "-define", "png:bit-depth=16", "-define", "png:color-type=0", "PNG:"}},
      {"pnggreyclear.png", "greysclear", {"-type", "GrayscaleAlpha", "PNG:"}},
      {"png24.png", "many", {"PNG24:"}},
      {"png48.png", "many", {"PNG48:"}},
      {"png32.png", "manyclear", {"PNG32:"}},
      {"png64.png", "manyclear", {"PNG64:"}},
      {"grey.jpg", "greys", {"-type", "Grayscale", "-quality", "90", "JPG:"}},
      {"blocks.jpg", "blocks", {"-quality", "100", "-sampling-factor", "1x1", "JPG:"}},
      {"orange.ico",
       nullptr,
       {"-size", "16x16", "xc:none", "-fill", "#ffa500", "-draw", "rectangle 3,3 12,12", "-colors",
        "4", "-type", "PaletteAlpha", "ICO:"}},
      {"ico1.ico", "two", {"-colors", "2", "-type", "Palette", "ICO:"}},
      {"ico4.ico", "sixteen", {"-type", "Palette", "ICO:"}},
      {"ico8.ico", "many", {"-type", "Palette", "ICO:"}},
      {"ico32.ico", "manyclear", {"ICO:"}},
      {"cur4.cur", "sixteen", {"-type", "Palette", "CUR:"}},
      // ImageMagick stores the picture of a 256 x 256 icon as a PNG file.
      {"png256.ico",
       nullptr,
       {"-size", "256x256", "xc:none", "-fill", "#1e90ff", "-draw", "circle 128,128 128,20",
        "-define", "icon:auto-resize=256", "ICO:"}},
      {"png48.ico", "manyclear", {"-sample", "48x48!", "PNG32:"}, 0, false, true},
      {"gif8.gif", "many", {"GIF:"}},
      {"gifclear.gif", "greysclear", {"GIF:"}},
  };
  // The animation a picture goes after: one frame of 44 x 33.
  {
    TGIFImage Below;
    Below.SetWidth(44);
    Below.SetHeight(33);
    AddPlainFrame(Below, 0, 0, 44, 33, RGB(10, 20, 30));
    Below.SaveToFile(FFiles / "below.gif");
  }
  // A picture larger than the animation enlarges it, unasked.
  WriteSetting("ClipDefault", "1");
  WriteSetting("ClipFrame", "0");
  enum TRoad { rdAfterAFrame, rdEmptyDocument, rdWizard };
  const TColor Ground = RGB(1, 2, 3);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.File);
    const std::string Path = FFiles / Case.File;
    if (Case.Options.empty()) {
      imaging::TPictorIO Writer(nullptr);
      Writer.LoadFromFile(FFiles / (std::string(Case.Source) + ".pnm"));
      Writer.GetParams()->BitsPerSample = Case.OwnBits;
      Writer.GetParams()->SamplesPerPixel = 1;
      Writer.GetParams()->BmpCompressed = Case.OwnCompressed;
      Writer.SaveToFile(Path);
    } else {
      std::vector<std::string> Args{"convert"};
      if (Case.Source != nullptr) Args.push_back(FFiles / (std::string(Case.Source) + ".pam"));
      Args.insert(Args.end(), Case.Options.begin(), Case.Options.end() - 1);
      Args.push_back(Case.Options.back() + Path);
      ASSERT_EQ(ztest::RunProgram(Args).Status, 0);
    }
    if (Case.InIcon) {
      // The directory of one image, its size read from the PNG's header.
      const std::string Png = ztest::ReadFile(Path);
      ASSERT_GT(Png.size(), 24u);
      const ztest::TBytes Icon =
          ztest::IconFile(1, {{Byte(Png[19]), Byte(Png[23]), 0, 1, 32, {Png.begin(), Png.end()}}});
      ztest::WriteFile(Path, std::string(Icon.begin(), Icon.end()));
    }
    const bool Targa = ExtractFileExt(Path) == ".tga";
    if (Targa && !HaveFfmpeg) continue;
    // The peer is given the file under its format's own name: ".rle" names
    // another format to it. The editor reads the name the case gives.
    std::string PeerPath = Path;
    if (ExtractFileExt(Path) == ".rle") {
      PeerPath = Path + ".bmp";
      ztest::WriteFile(PeerPath, ztest::ReadFile(Path));
    }
    TPeerPicture Peer;
    ASSERT_TRUE(ReadPeerPicture(PeerPath, Peer, Targa));
    std::set<TColor> Distinct(Peer.Colors.begin(), Peer.Colors.end());
    Distinct.erase(clNone);
    ASSERT_LE(Distinct.size(), 256u);
    for (const TRoad Road : {rdAfterAFrame, rdEmptyDocument, rdWizard}) {
      SCOPED_TRACE(Road == rdAfterAFrame     ? "after a frame"
                   : Road == rdEmptyDocument ? "into an empty document"
                                             : "through the wizard");
      TDocumentMain* Form = MakeDocumentMain();
      if (Road == rdAfterAFrame) {
        ASSERT_TRUE(Form->LoadAnimation(FFiles / "below.gif"));
      }
      if (Road == rdWizard) {
        Form->Wizard.Files = {Path};
        BoxesShownBy([Form] { Form->RunCommand(cmdNew); });
      } else {
        EXPECT_TRUE(InsertKeepingMaps(Form, {Case.File}).empty());
      }
      const Integer Index = Road == rdAfterAFrame ? 1 : 0;
      ASSERT_EQ(Form->Document->GetImages()->GetCount(), Index + 1);
      TGIFSubImage* Frame = FrameOf(*Form->Document, Index);
      ASSERT_EQ(Frame->GetWidth(), Peer.Width);
      ASSERT_EQ(Frame->GetHeight(), Peer.Height);
      TBitmap Below, Seen;
      if (Index > 0)
        RenderFrameAsShown(Form->Document, Index - 1, Ground, &Below);
      else
        ztest::MakeBitmap24(Below, Form->Document->GetWidth(), Form->Document->GetHeight(), Ground);
      RenderFrameAsShown(Form->Document, Index, Ground, &Seen);
      Below.SetPixelFormat(pf24bit);
      Seen.SetPixelFormat(pf24bit);
      Integer Wrong = 0;
      for (Integer y = 0; y < Peer.Height; ++y)
        for (Integer x = 0; x < Peer.Width; ++x) {
          const TColor Own = Peer.Colors[size_t(y * Peer.Width + x)];
          Wrong +=
              ztest::Pixel24(Seen, x, y) != (Own == clNone ? ztest::Pixel24(Below, x, y) : Own);
        }
      EXPECT_EQ(Wrong, 0);
      if (Road == rdEmptyDocument) {
        // Written, the frame holds the same, as giflib reads it.
        Form->FileName = FFiles / "saved.gif";
        Form->RunCommand(cmdSave);
        const ztest::TRefImage Saved = ztest::GiflibDecodeFile(FFiles / "saved.gif");
        ASSERT_EQ(Saved.Frames.size(), 1u);
        const ztest::TRefFrame& Written = Saved.Frames[0];
        ASSERT_EQ(Written.Pixels.size(), Peer.Colors.size());
        std::vector<TColor> Colors;
        for (const uint8_t Index : Written.Pixels) {
          const ztest::TRefColor c = Saved.ColorsOf(Written).at(Index);
          Colors.push_back(Written.Transparent && Index == Written.TransparentIndex
                               ? clNone
                               : TColor(RGB(c.Red, c.Green, c.Blue)));
        }
        EXPECT_EQ(Colors, Peer.Colors);
      }
      delete FLive;
      FLive = nullptr;
    }
  }
}

TEST_F(DocumentTest, FilesThatCannotBeReadAreToldAndSkipped) {
  WriteGif(FFiles / "one.gif", 1, 8, 6);
  WriteGif(FFiles / "three.gif", 1, 8, 6);
  {
    std::ofstream Out(FFiles / "two.gif", std::ios::binary);
    Out << "GIF89a\x08\x00";  // cut short
  }
  for (const char* Name : {"x.xyz", "y.doc"}) std::ofstream(FFiles / Name) << "data";
  // Pictures no reader can read: text under a picture's name, a cut
  // picture, a damaged bitmap, and a name no reader takes.
  std::ofstream(FFiles / "bad.png") << "These are notes, not a picture.";
  WriteBmp(FFiles / "whole.bmp", 8, 6);
  const std::string Whole = FileBytes(FFiles / "whole.bmp");
  std::ofstream(FFiles / "cut.bmp", std::ios::binary) << Whole.substr(0, 60);
  std::ofstream(FFiles / "clip.avi", std::ios::binary) << Whole;
  TDocumentMain* Form = MakeDocumentMain();
  const std::vector<std::string> Unreadable{"two.gif", "bad.png", "cut.bmp", "clip.avi"};
  const std::vector<std::string> Boxes = Insert(
      Form, {"one.gif", "two.gif", "bad.png", "three.gif", "cut.bmp", "clip.avi", "x.xyz", "y.doc"});
  // One message a picture, in the order they were chosen.
  ASSERT_EQ(Boxes.size(), 6u);
  for (size_t i = 0; i < Unreadable.size(); ++i)
    EXPECT_NE(Boxes[i].find(Format(sErrorLoading, {FFiles / Unreadable[i]})), std::string::npos)
        << Boxes[i];
  EXPECT_NE(Boxes[4].find("x.xyz is an unrecognized file type!"), std::string::npos);
  EXPECT_NE(Boxes[5].find("y.doc is an unrecognized file type!"), std::string::npos);
  ExpectRowsMatchFrames(Form, {"one.gif", "three.gif"});
  EXPECT_TRUE(Form->HasDocument);
}

// Pictures in the formats the dialog offers go in, whatever the case of
// their extension.
TEST_F(DocumentTest, EveryOfferedPictureFormatInserts) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const std::vector<std::string> Names{"a.jpeg", "b.jpe", "c.tiff", "d.pnm", "e.PNG", "f.tga", "g.pcx"};
  for (const std::string& Name : Names)
    ASSERT_EQ(ztest::RunProgram({"convert", "-size", "8x6", "xc:#3366CC", FFiles / Name}).Status, 0)
        << Name;
  TDocumentMain* Form = MakeDocumentMain();
  for (const std::string& Name : Names) EXPECT_TRUE(Insert(Form, {Name}).empty()) << Name;
  ExpectRowsMatchFrames(Form, Names);
}

// Pictures whose colours no one map holds: the question comes once for
// the command, and its answer holds for every picture of it.
TEST_F(DocumentTest, TheColourMapQuestionComesOncePerInsert) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  std::vector<std::string> Names;
  for (const char* Blue : {"0.1", "0.5", "0.9"}) {
    Names.push_back(std::string("colours") + Blue + ".bmp");
    ASSERT_EQ(ztest::RunProgram({"convert", "-size", "15x15", "xc:", "-channel", "R", "-fx", "i/w",
                                 "-channel", "G", "-fx", "j/h", "-channel", "B", "-fx", Blue,
                                 "+channel", "-type", "TrueColor", "BMP3:" + FFiles / Names.back()})
                  .Status,
              0);
  }
  TDocumentMain* Form = MakeDocumentMain();
  WriteGif(FFiles / "anim.gif", 2, 15, 15);
  ASSERT_TRUE(Form->LoadAnimation(FFiles / "anim.gif"));
  // Each box is answered No; a second box would be left to the guard.
  int Asked = 0;
  TUITest::AnswerNextMessageBox(IDNO, [&](const std::string&, const std::string& Text) {
    ++Asked;
    EXPECT_EQ(Text, sReduceToOneMap);
    TUITest::AnswerNextMessageBox(IDNO, [&](const std::string&, const std::string&) { ++Asked; });
  });
  TUITest::AnswerNextFileDialog(Quoted(Names));
  Form->RunCommand(cmdInsertFrame);
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(Asked, 1);
  ExpectRowsMatchFrames(Form, {"anim.gif", "colours0.1.bmp", "colours0.5.bmp", "colours0.9.bmp",
                               "anim.gif"});
}

TEST_F(DocumentTest, AFailedOpenChangesNothing) {
  TDocumentMain* Form = MakeDocumentMain();
  WriteGif(FFiles / "anim.gif", 3, 8, 6);
  ASSERT_TRUE(Form->LoadAnimation(FFiles / "anim.gif"));
  {
    std::ofstream Out(FFiles / "text.gif", std::ios::binary);
    Out << "not a picture";
  }
  const std::string Before = EncodedBytes(Form->Document);
  const std::string Caption = Form->GetCaption();
  struct TCase {
    const char* Name;
    std::vector<std::string> Boxes;
  };
  const TCase Cases[] = {
      {"missing.gif",
       {std::string(sFileNotFoundCaption) + ": " + sFileNotFound + (FFiles / "missing.gif")}},
      // Told once.
      {"text.gif", {"Warning: " + Format(sErrorLoading, {FFiles / "text.gif"})}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    bool Loaded = true;
    const std::vector<std::string> Boxes =
        BoxesShownBy([&] { Loaded = Form->LoadAnimation(FFiles / Case.Name); });
    EXPECT_FALSE(Loaded);
    EXPECT_EQ(Boxes.size(), Case.Boxes.size());
    for (size_t i = 0; i < Boxes.size() && i < Case.Boxes.size(); ++i)
      EXPECT_NE(Boxes[i].find(Case.Boxes[i].substr(Case.Boxes[i].find(": ") + 2)),
                std::string::npos)
          << Boxes[i];
    EXPECT_EQ(EncodedBytes(Form->Document), Before);
    EXPECT_EQ(Form->GetCaption(), Caption);
    EXPECT_EQ(Form->FileName, FFiles / "anim.gif");
    ExpectRowsMatchFrames(Form, {"anim.gif", "anim.gif", "anim.gif"});
  }
}

TEST_F(DocumentTest, OpenShowsTheLoopCountAndWritesNothingBack) {
  struct TCase {
    Integer Plays;  // stored as Plays - 1 repetitions; 1: no loop extension
    bool Forever;
    Integer Shown;
  };
  for (const TCase& Case : {TCase{1, false, 1}, TCase{0, true, 0}, TCase{501, false, 501},
                            TCase{65536, false, 65536}}) {
    SCOPED_TRACE(Case.Plays);
    TDocumentMain* Form = MakeDocumentMain();
    WriteGif(FFiles / "loop.gif", 2, 8, 6, 7, Case.Plays);
    const std::string Bytes = FileBytes(FFiles / "loop.gif");
    EXPECT_TRUE(Open(Form, "loop.gif").empty());
    EXPECT_EQ(Form->optLoopForever->GetChecked(), Case.Forever);
    EXPECT_EQ(Form->optLoopSpecified->GetChecked(), !Case.Forever);
    EXPECT_EQ(Form->spinPlayTimes->GetEnabled(), !Case.Forever);
    if (!Case.Forever) {
      EXPECT_EQ(Form->spinPlayTimes->GetIntegerValue(), Case.Shown);
    }
    EXPECT_FALSE(Form->Modified);
    EXPECT_EQ(GetLoopCount(Form->Document), Case.Plays);
    EXPECT_EQ(Form->GetCaption(), std::string(kMainTitle) + " - " + (FFiles / "loop.gif"));
    ASSERT_EQ(SelectedRows(Form), std::vector<Integer>{0});
    ExpectRowsMatchFrames(Form, {"loop.gif", "loop.gif"});
    // Saved again, the file keeps its count.
    Form->RunCommand(cmdSave);
    TGIFImage Again;
    Again.LoadFromFile(FFiles / "loop.gif");
    EXPECT_EQ(GetLoopCount(&Again), Case.Plays);
    delete FLive;
    FLive = nullptr;
  }
}

// Opening renders no frame: each row's size is its frame's own, and a
// frame of no pixels is "Unknown"; the blocks after the last picture (kept
// as a frame without pixels) are no row.
TEST_F(DocumentTest, OpeningRendersNoFrameAndTellsEachFramesOwnSize) {
  TDocumentMain* Form = MakeDocumentMain();
  {
    TGIFImage Image;
    MakeAnimation(Image, 2, 8, 6);
    AddPlainFrame(Image, 1, 2, 3, 4);
    Image.SaveToFile(FFiles / "sizes.gif");
  }
  EXPECT_TRUE(Open(Form, "sizes.gif").empty());
  EXPECT_EQ(SizeTexts(Form), (std::vector<std::string>{"8 x 6", "8 x 6", "3 x 4"}));
  for (Integer i = 0; i < 3; ++i) EXPECT_FALSE(FrameOf(*Form->Document, i)->GetRendered()) << i;
  Form->Document->GetImages()->Add(new TGIFSubImage(Form->Document));
  Form->FillFrameList();
  EXPECT_EQ(SizeTexts(Form), (std::vector<std::string>{"8 x 6", "8 x 6", "3 x 4"}));
  Form->Document->GetImages()->Insert(1, new TGIFSubImage(Form->Document));
  Form->FillFrameList();
  EXPECT_EQ(SizeTexts(Form), (std::vector<std::string>{"8 x 6", "Unknown", "8 x 6", "3 x 4"}));
}

// A save writes the Document itself, as a copy of it was written (the
// library's encoder, plain coding), and keeps no copy.
TEST_F(DocumentTest, SaveWritesTheDocumentAsACopyOfItAndKeepsNone) {
  TDocumentMain* Form = MakeDocumentMain();
  WriteGif(FFiles / "three.gif", 3, 8, 6);
  EXPECT_TRUE(Open(Form, "three.gif").empty());
  Form->Document->SetCompactCoding(true);
  Form->Document->SetEncoderKind(gif::ekRLE);
  Form->RunCommand(cmdSave);
  TGIFImage Copy;
  Copy.Assign(Form->Document);  // as the save prepared it
  EXPECT_EQ(FileBytes(FFiles / "three.gif"), EncodedBytes(&Copy));
  EXPECT_TRUE(Form->Document->GetCompactCoding());
  EXPECT_EQ(Form->Document->GetEncoderKind(), gif::ekRLE);
  EXPECT_EQ(dynamic_cast<TGIFImage*>(Form->ImageGIF->GetPicture()->GetGraphic()), nullptr);
}

TEST_F(DocumentTest, SaveAndSaveAsWriteTheirCopiesAndAFailureKeepsTheChanges) {
  TDocumentMain* Form = MakeDocumentMain();
  WriteBmp(FFiles / "a.bmp", 8, 6);
  Insert(Form, {"a.bmp"});
  ASSERT_TRUE(Form->Modified);
  // Untitled: Save goes to Save As, and a cancelled Save As writes nothing.
  TUITest::AnswerNextFileDialog("");
  EXPECT_FALSE(Form->SaveAnimation());
  EXPECT_EQ(Form->Writes, 0);
  EXPECT_TRUE(Form->Modified);
  // Save As writes, reads the file back and writes it again.
  TUITest::AnswerNextFileDialog(FFiles / "out.gif");
  EXPECT_TRUE(Form->SaveAnimation());
  EXPECT_EQ(Form->Writes, 2);
  EXPECT_FALSE(Form->Modified);
  EXPECT_EQ(Form->FileName, FFiles / "out.gif");
  EXPECT_EQ(Form->GetCaption(), std::string(kMainTitle) + " - " + (FFiles / "out.gif"));
  ExpectRowsMatchFrames(Form, {"a.bmp"});
  // Save right afterwards writes once.
  Form->Writes = 0;
  EXPECT_TRUE(Form->SaveAnimation());
  EXPECT_EQ(Form->Writes, 1);
  // A write that fails goes on to the application's handler.
  Form->FileName = FFiles / "no/such/folder/out.gif";
  Form->Modified = true;
  EXPECT_ANY_THROW(Form->RunCommand(cmdSave));
  EXPECT_TRUE(Form->Modified);
  // A Save As that fails keeps the name the animation had: the next Save
  // goes where the window's caption says.
  Form->FileName = FFiles / "out.gif";
  Form->WritesFail = true;
  TUITest::AnswerNextFileDialog(FFiles / "other.gif");
  EXPECT_ANY_THROW(Form->RunCommand(cmdSaveAs));
  EXPECT_EQ(Form->FileName, FFiles / "out.gif");
  EXPECT_TRUE(Form->Modified);
}

TEST_F(DocumentTest, NewAsksFirstThenBuildsTheWizardsAnimation) {
  WriteBmp(FFiles / "a.bmp", 8, 6);
  WriteBmp(FFiles / "b.bmp", 8, 6, clRed);
  // An animation whose frames carry no graphic control extension.
  {
    TGIFImage Multi;
    MakeAnimation(Multi, 2, 8, 6);
    Multi.SaveToFile(FFiles / "multi.gif");
  }
  enum TPrompt { NoPrompt, AnswerNo, AnswerCancel, AnswerYesCancelledSave };
  struct TCase {
    const char* What;
    TPrompt Prompt;
    bool Forever;
    Integer Plays;
    const char* Delay;
    bool WizardOk;
    bool Built;
  };
  const TCase Cases[] = {
      {"unmodified", NoPrompt, true, 0, "0.29", true, true},
      {"no", AnswerNo, false, 3, "1.15", true, true},
      {"cancel", AnswerCancel, true, 0, "1", true, false},
      {"yes, save cancelled", AnswerYesCancelledSave, true, 0, "1", true, false},
      {"wizard cancelled", NoPrompt, true, 0, "1", false, false},
      {"no, then wizard cancelled", AnswerNo, true, 0, "1", false, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TDocumentMain* Form = MakeDocumentMain();
    WriteGif(FFiles / "old.gif", 1, 8, 6);
    ASSERT_TRUE(Form->LoadAnimation(FFiles / "old.gif"));
    // Saved before, or (for the save that is cancelled) never.
    if (Case.Prompt == AnswerYesCancelledSave) Form->FileName.clear();
    const std::string Name = Form->FileName.empty() ? "the UNTITLED Image" : "old.gif";
    const std::string OldFileName = Form->FileName;
    Form->Modified = Case.Prompt != NoPrompt;
    Form->Wizard.Files = {FFiles / "b.bmp", FFiles / "multi.gif", FFiles / "a.bmp"};
    Form->Wizard.Forever = Case.Forever;
    Form->Wizard.Plays = Case.Plays;
    Form->Wizard.Delay = Case.Delay;
    Form->Wizard.Ok = Case.WizardOk;
    // The open animation stays in the window while the wizard asks.
    std::vector<std::string> RowsWhileAsked;
    Form->Wizard.WhileShown = [&] {
      for (Integer i = 0; i < Form->FrameRowCount(); ++i)
        RowsWhileAsked.push_back(Form->lvFiles->GetItems()->GetItem(i)->GetCaption());
      RowsWhileAsked.push_back(Form->GetCaption());
    };
    std::vector<std::string> Seen;
    if (Case.Prompt != NoPrompt)
      TUITest::AnswerNextMessageBox(Case.Prompt == AnswerNo       ? IDNO
                                    : Case.Prompt == AnswerCancel ? IDCANCEL
                                                                  : IDYES,
                                    [&](const std::string& Caption, const std::string& Text) {
                                      Seen.push_back(Caption + ": " + Text);
                                    });
    if (Case.Prompt == AnswerYesCancelledSave) TUITest::AnswerNextFileDialog("");
    Form->RunCommand(cmdNew);
    if (Case.Prompt != NoPrompt) {
      EXPECT_EQ(Seen, std::vector<std::string>{"Confirm: Would you like to save the changes to " +
                                               Name + " ?"});
    }
    const bool Asked = Case.Prompt != AnswerCancel && Case.Prompt != AnswerYesCancelledSave;
    if (Asked) {
      EXPECT_EQ(RowsWhileAsked,
                (std::vector<std::string>{"Frame 1 - old.gif", std::string(kMainTitle) + " - " + OldFileName}));
    } else {
      EXPECT_TRUE(RowsWhileAsked.empty());
    }
    if (!Case.Built) {
      ExpectRowsMatchFrames(Form, {"old.gif"});
      EXPECT_EQ(Form->FileName, OldFileName);
      EXPECT_EQ(Form->Modified, Case.Prompt != NoPrompt);
      EXPECT_TRUE(Form->HasDocument);
      EXPECT_EQ(SelectedRows(Form), std::vector<Integer>{0});
      delete FLive;
      FLive = nullptr;
      continue;
    }
    ExpectRowsMatchFrames(Form, {"b.bmp", "multi.gif", "multi.gif", "a.bmp"});
    EXPECT_EQ(Form->GetCaption(), std::string(kMainTitle) + " - [UNTITLED]");
    EXPECT_TRUE(Form->FileName.empty());
    EXPECT_TRUE(Form->Modified);
    EXPECT_EQ(GetLoopCount(Form->Document), Case.Forever ? 0 : Case.Plays);
    EXPECT_EQ(SelectedRows(Form), std::vector<Integer>{0});
    EXPECT_FALSE(Form->chkAnimationTrans->GetChecked());
    // Every frame shows for the delay chosen; a picture is cleared after
    // it is shown, the animation's frames play as they did.
    for (Integer i = 0; i < Form->FrameRowCount(); ++i) {
      TGIFGraphicControlExtension* Control =
          FrameOf(*Form->Document, i)->GetGraphicControlExtension();
      ASSERT_NE(Control, nullptr) << i;
      EXPECT_EQ(Control->GetDelayTime(), DelayFromSecondsText(Case.Delay)) << i;
      EXPECT_FALSE(Control->GetTransparent()) << i;
      const bool Picture = i == 0 || i == 3;
      EXPECT_EQ(Control->GetDisposalMethod(), Picture ? dpBackground : dpNone) << i;
    }
    delete FLive;
    FLive = nullptr;
  }
}

// ---- A GIF file cut anywhere

// After each code of a frame's image data (its sub-blocks' bytes joined):
// the bit the code ends at and the pixels the codes up to it give. An LZW
// walk of the strings' lengths alone, the stream taken as sound.
std::vector<std::pair<int64_t, int64_t>> CodeEnds(const std::string& Data, int MinCodeSize) {
  const int Clear = 1 << MinCodeSize, End = Clear + 1;
  std::vector<int64_t> Length(4096, 1);
  int Width = MinCodeSize + 1, Next = Clear + 2, Previous = -1;
  int64_t Bit = 0, Pixels = 0;
  std::vector<std::pair<int64_t, int64_t>> Out;
  while (Bit + Width <= 8 * int64_t(Data.size())) {
    int Code = 0;
    for (int i = 0; i < Width; ++i, ++Bit)
      Code |= ((uint8_t(Data[size_t(Bit / 8)]) >> (Bit % 8)) & 1) << i;
    if (Code == Clear) {
      Width = MinCodeSize + 1;
      Next = Clear + 2;
      Previous = -1;
      continue;
    }
    if (Code == End) break;
    // A code not yet in the table is the previous string and one pixel.
    Pixels += Code < Next ? Length[size_t(Code)] : Length[size_t(Previous)] + 1;
    if (Previous >= 0 && Next < 4096) {
      Length[size_t(Next)] = Length[size_t(Previous)] + 1;
      if (++Next == 1 << Width && Width < 12) ++Width;
    }
    Out.push_back({Bit, Pixels});
    Previous = Code;
  }
  return Out;
}

// Where a frame of a GIF file lies, read from the file's bytes alone.
struct TFrameBlocks {
  size_t Start = 0;   // its first block: an extension or its descriptor
  size_t DataAt = 0;  // its minimum code size
  size_t End = 0;     // past its terminator
  int64_t Pixels = 0;
  std::vector<std::pair<size_t, size_t>> Payloads;  // its sub-blocks' bytes, [from, to)
  std::vector<std::pair<int64_t, int64_t>> Codes;   // CodeEnds of them

  // The pixels read of it from the file's first Cut bytes: those of the
  // codes they hold whole.
  int64_t PixelsBefore(size_t Cut) const {
    int64_t Bits = 0;
    for (const auto& [From, To] : Payloads)
      if (Cut > From) Bits += 8 * int64_t(std::min(Cut, To) - From);
    int64_t Read = 0;
    for (const auto& [EndBit, Total] : Codes)
      if (EndBit <= Bits) Read = Total;
    return std::min(Read, Pixels);
  }
};

// The frames of a sound GIF file; HeaderEnd: where its first block starts.
std::vector<TFrameBlocks> FrameBlocksOf(const std::string& File, size_t& HeaderEnd) {
  auto At = [&](size_t i) { return i < File.size() ? uint8_t(File[i]) : uint8_t(0); };
  auto Table = [](uint8_t Packed) {
    return (Packed & 0x80) != 0 ? size_t(3 * (2 << (Packed & 7))) : 0;
  };
  size_t p = 13 + Table(At(10));
  HeaderEnd = p;
  std::vector<TFrameBlocks> Frames;
  TFrameBlocks Frame;
  Frame.Start = p;
  while (p < File.size() && At(p) != 0x3B) {
    if (At(p) == 0x21) {  // "!", a label, sub-blocks
      for (p += 2; At(p) != 0; p += 1 + At(p)) {
      }
      ++p;
      continue;
    }
    Frame.Pixels = int64_t(At(p + 5) | At(p + 6) << 8) * int64_t(At(p + 7) | At(p + 8) << 8);
    p += 10 + Table(At(p + 9));
    Frame.DataAt = p;
    const int MinCodeSize = At(p++);
    std::string Data;
    for (; At(p) != 0; p += 1 + At(p)) {
      Frame.Payloads.push_back({p + 1, p + 1 + At(p)});
      Data += File.substr(p + 1, At(p));
    }
    Frame.End = ++p;
    Frame.Codes = CodeEnds(Data, MinCodeSize);
    Frames.push_back(Frame);
    Frame = TFrameBlocks{};
    Frame.Start = p;
  }
  return Frames;
}

// What a file cut after its first Cut bytes holds, from where the cut falls
// among the blocks: the frames before it, whole, and the frame it falls in
// when the cut leaves a pixel of it; nothing when the cut leaves no frame.
struct TCutHolds {
  Integer Frames = 0;
  int64_t LastPixels = 0;  // of the last frame, read from its data
  bool LastInPart = false;
};

TCutHolds HeldBefore(const std::vector<TFrameBlocks>& Frames, size_t HeaderEnd, size_t Cut) {
  TCutHolds Holds;
  if (Cut < HeaderEnd) return Holds;
  for (const TFrameBlocks& Frame : Frames) {
    const int64_t Read = Cut >= Frame.End ? Frame.Pixels : Frame.PixelsBefore(Cut);
    if (Read == 0) break;
    ++Holds.Frames;
    Holds.LastPixels = Read;
    Holds.LastInPart = Read < Frame.Pixels;
    if (Cut < Frame.End) break;
  }
  return Holds;
}

// The colours a frame shows, row by row, in its own map or the global one.
std::vector<TColor> ColorsShown(TGIFSubImage* Frame) {
  std::vector<TColor> Out;
  TGIFColorMap* Map = Frame->EffectiveColorMap();
  for (Integer y = 0; y < Frame->GetHeight(); ++y)
    for (Integer x = 0; x < Frame->GetWidth(); ++x)
      Out.push_back(Map->ColorAt(Frame->PixelAt(x, y)));
  return Out;
}

// A five-frame animation of 43 x 31 made by ImageMagick (a graphic control
// and a comment before each frame, a loop block before the first, the
// global map for the first frame and local maps of 2, 16, 16 and 8
// colours for the others, one frame's data in three sub-blocks):
//   convert -size 43x31 -delay 10 -loop 0 -comment "cut me"
//     ( xc:red -fill blue -draw "circle 20,15 30,20" )
//     ( xc:white -fill green -draw "rectangle 5,5 30,20" )
//     ( plasma:fractal -seed 3 -colors 16 )
//     ( xc:yellow -fill black -draw "line 0,0 42,30" )
//     ( gradient:cyan-magenta -colors 8 ) cut_animation.gif
// cut after every number of bytes, from none to all but its trailer, and
// opened, inserted after an animation and into an empty document, and
// chosen in the wizard. Every road tells it alike: nothing read refuses
// the file; otherwise the frames read whole before the cut, and the one
// the cut left some pixels of, which is named, their pixels those of the
// whole file as far as the data went and the fill beyond. No frame the
// cut left no pixel of is kept, and nothing counts a block that is not a
// frame.
TEST_F(DocumentTest, AGifFileCutAnywhereIsToldAsItIsOnEveryRoadIn) {
  const std::string Whole = ztest::ReadFile(ztest::TestsFile("files/cut_animation.gif"));
  const ztest::TRefImage Intact =
      ztest::GiflibDecode(std::vector<uint8_t>(Whole.begin(), Whole.end()));
  size_t HeaderEnd = 0;
  const std::vector<TFrameBlocks> Blocks = FrameBlocksOf(Whole, HeaderEnd);
  ASSERT_EQ(Blocks.size(), Intact.Frames.size());
  // What frame f shows when Read of its pixels came from its data.
  auto Shown = [&](size_t f, int64_t Read) {
    const ztest::TRefFrame& Frame = Intact.Frames[f];
    const std::vector<ztest::TRefColor>& Colors = Intact.ColorsOf(Frame);
    const uint8_t Fill = Frame.Transparent ? uint8_t(Frame.TransparentIndex) : 0;
    std::vector<TColor> Out;
    for (size_t i = 0; i < Frame.Pixels.size(); ++i) {
      const ztest::TRefColor& c = Colors[int64_t(i) < Read ? Frame.Pixels[i] : Fill];
      Out.push_back(static_cast<TColor>(RGB(c.Red, c.Green, c.Blue)));
    }
    return Out;
  };
  WriteGif(FFiles / "start.gif", 2, 43, 31);
  const std::string Name = FFiles / "cut.gif";
  enum TRoad { rdOpen, rdAfterAnAnimation, rdEmptyDocument, rdWizard };
  TDocumentMain* Form = MakeDocumentMain();
  // The file cut after Cut bytes read by the routine every road takes, and
  // on the roads when Roads.
  auto Check = [&](size_t Cut, bool Roads) {
    SCOPED_TRACE("cut after " + std::to_string(Cut) + " bytes");
    ztest::WriteFile(Name, Whole.substr(0, Cut));
    const TCutHolds Holds = HeldBefore(Blocks, HeaderEnd, Cut);
    const std::string Said =
        Holds.Frames == 0 ? Format(sErrorLoading, {Name})
        : Holds.LastInPart
            ? Format(sDamagedFileAndFrames, {Name, Holds.Frames - 1, std::to_string(Holds.Frames)})
            : Format(sDamagedFile, {Name, Holds.Frames});
    const std::vector<std::string> Told = Cut == Whole.size()
                                              ? std::vector<std::string>{}
                                              : std::vector<std::string>{"Warning: " + Said};
    // Document holds Others frames and, from At on, the ones held.
    auto ExpectHeld = [&](TGIFImage* Document, Integer Others, Integer At) {
      ASSERT_EQ(Document->GetImages()->GetCount(), Others + Holds.Frames);
      for (Integer f = 0; f < Holds.Frames; ++f) {
        const int64_t Read = f + 1 < Holds.Frames ? Blocks[size_t(f)].Pixels : Holds.LastPixels;
        EXPECT_EQ(ColorsShown(FrameOf(*Document, At + f)), Shown(size_t(f), Read)) << "frame " << f;
      }
    };

    TGIFImage Image;
    bool Loaded = false;
    EXPECT_EQ(BoxesShownBy([&] { Loaded = LoadGifFile(&Image, Name); }), Told);
    EXPECT_EQ(Loaded, Holds.Frames > 0);
    if (Loaded) ExpectHeld(&Image, 0, 0);

    for (const TRoad Road : {rdOpen, rdAfterAnAnimation, rdEmptyDocument, rdWizard}) {
      if (!Roads) break;
      SCOPED_TRACE(Road == rdOpen               ? "opened"
                   : Road == rdAfterAnAnimation ? "inserted after an animation"
                   : Road == rdEmptyDocument    ? "inserted into an empty document"
                                                : "chosen in the wizard");
      Form->Modified = false;
      Integer Before = 0;
      std::vector<std::string> Boxes;
      if (Road == rdOpen || Road == rdAfterAnAnimation) {
        ASSERT_TRUE(Form->LoadAnimation(FFiles / "start.gif"));
        Before = Road == rdOpen && Loaded ? 0 : 2;
        Boxes = Road == rdOpen ? Open(Form, "cut.gif") : Insert(Form, {"cut.gif"});
      } else {
        Form->Wizard.Files = {};
        Form->RunCommand(cmdNew);
        Form->Modified = false;
        Form->Wizard.Files = {Name};
        Boxes = Road == rdWizard ? BoxesShownBy([Form] { Form->RunCommand(cmdNew); })
                                 : Insert(Form, {"cut.gif"});
      }
      EXPECT_EQ(Boxes, Told);
      EXPECT_EQ(Form->FrameRowCount(), Before + Holds.Frames);
      // Frames inserted after an animation go after its first.
      ExpectHeld(Form->Document, Before, Road == rdAfterAnAnimation ? 1 : 0);
    }
  };
  // Every cut through the routine; on the roads, which take what it
  // read, the first and the last cut of each outcome.
  std::map<std::pair<Integer, bool>, std::pair<size_t, size_t>> Outcomes;
  for (size_t Cut = 0; Cut <= Whole.size(); ++Cut) {
    Check(Cut, false);
    const TCutHolds Holds = HeldBefore(Blocks, HeaderEnd, Cut);
    Outcomes.try_emplace({Holds.Frames, Holds.LastInPart}, Cut, Cut).first->second.second = Cut;
  }
  for (const auto& [Outcome, Cuts] : Outcomes) {
    Check(Cuts.first, true);
    if (Cuts.second != Cuts.first) Check(Cuts.second, true);
  }
}

}  // namespace
}  // namespace editortest
