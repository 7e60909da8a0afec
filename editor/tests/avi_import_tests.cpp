// Importing AVI files: the delay and the BMP image of a frame, whole
// imports of files of every kind of video, and the command around them
// with its limit, its messages, its cancel and its failures.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "editor/avi_import.h"
#include "editor/editor_messages.h"
#include "editor/file_utils.h"
#include "editor/progress_form.h"
#include "editor/tests/avi_test_support.h"
#include "editor/tests/dialog_test_support.h"
#include "editor/tests/editor_test_support.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "platform/media/avi_decoder.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"
#include "testing/run_program.h"

namespace editortest {
namespace {

TEST(AviImport, TheFrameDelay) {
  struct TCase {
    DWORD Scale, Rate;
    Word Expected;
  };
  const TCase Cases[] = {
      {1, 15, 7},             // 6.67 rounds up
      {1, 10, 10},            //
      {1, 30, 3},             // 3.33 rounds down
      {1, 200, 1},            // 0.5 rounds away from zero
      {250, 0, 2},            // no rate: the scale in hundredths
      {1000000, 1, 65535},    // what the field holds, no more
      {0xFFFFFFFF, 1, 65535}, // no overflow on the way
      {1, 0xFFFFFFFF, 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.Scale) + "/" + std::to_string(Case.Rate));
    EXPECT_EQ(AviFrameDelay(Case.Scale, Case.Rate), Case.Expected);
  }
}

// A packed DIB as the frame reader gives it.
std::vector<uint8_t> PackedDib(int32_t Width, int32_t Height, uint16_t Bits,
                               uint32_t Compression = 0, int32_t ImageSizeChange = 0) {
  const uint32_t Stride = static_cast<uint32_t>((Width * Bits + 31) / 32 * 4);
  const size_t Table = Bits <= 8 ? (size_t(1) << Bits) * 4 : Compression == 3 ? 12 : 0;
  BITMAPINFOHEADER Header{};
  Header.biSize = 40;
  Header.biWidth = Width;
  Header.biHeight = Height;
  Header.biPlanes = 1;
  Header.biBitCount = Bits;
  Header.biCompression = Compression;
  Header.biSizeImage = Stride * static_cast<uint32_t>(Height) + ImageSizeChange;
  std::vector<uint8_t> Dib(40 + Table + Stride * static_cast<uint32_t>(Height), 0x5A);
  std::memcpy(Dib.data(), &Header, sizeof(Header));
  return Dib;
}

TEST(AviImport, TheBmpImageOfAFrame) {
  struct TCase {
    const char* Name;
    uint16_t Bits;
    uint32_t Compression;
    uint32_t PixelOffset;
  };
  const TCase Cases[] = {
      {"8 bits", 8, 0, 1078}, {"4 bits", 4, 0, 118},         {"1 bit", 1, 0, 62},
      {"24 bits", 24, 0, 54}, {"bit fields", 16, 3, 66},     {"32 bits", 32, 0, 54},
  };
  // One stream takes every image in turn, as the import's does frame after
  // frame: each holds that image alone, whatever it held before.
  TMemoryStream Into;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::vector<uint8_t> Dib = PackedDib(5, 3, Case.Bits, Case.Compression);
    AviFrameToBmp(reinterpret_cast<const BITMAPINFOHEADER*>(Dib.data()), "bad", Into);
    EXPECT_EQ(Into.GetPosition(), 0);
    const std::string Bmp(static_cast<const char*>(Into.GetMemory()), size_t(Into.GetSize()));
    BITMAPFILEHEADER File;
    std::memcpy(&File, Bmp.data(), sizeof(File));
    const WORD Type = File.bfType;
    const DWORD Offset = File.bfOffBits;
    EXPECT_EQ(Type, 0x4D42);
    EXPECT_EQ(Offset, Case.PixelOffset);
    EXPECT_EQ(Bmp.size(), 14 + Dib.size());
    EXPECT_EQ(Bmp.substr(14), std::string(Dib.begin(), Dib.end()));
  }
  // Headers that describe no frame the reader gives fail with the message
  // passed, before a byte past them is read.
  std::vector<std::vector<uint8_t>> Bad = {PackedDib(5, 3, 8, 0, 1), PackedDib(5, 3, 8, 1),
                                           PackedDib(5, 3, 12), PackedDib(0, 3, 24)};
  for (const auto& Dib : Bad)
    EXPECT_THROW(
        {
          try {
            AviFrameToBmp(reinterpret_cast<const BITMAPINFOHEADER*>(Dib.data()), "bad frame",
                          Into);
          } catch (const Exception& E) {
            EXPECT_EQ(E.Message, "bad frame");
            throw;
          }
        },
        Exception);
  EXPECT_THROW(AviFrameToBmp(nullptr, "bad frame", Into), Exception);
  EXPECT_EQ(Into.GetSize(), int64_t(14 + PackedDib(5, 3, 32).size()));  // the last image stays
}

TEST(AviImport, StreamColoursReplaceOnlyWhatBothHold) {
  struct TCase {
    const char* Name;
    uint32_t Used;
    size_t Held;  // entries after the format's header
    size_t Copied;
  };
  const TCase Cases[] = {
      {"two used", 2, 4, 2},
      {"none used", 0, 4, 0},
      {"more claimed than held", 300, 4, 4},
      {"more than the frame holds", 300, 300, 256},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<uint8_t> Frame = PackedDib(2, 2, 8);
    std::vector<uint8_t> Format(40 + Case.Held * 4, 0xC3);
    BITMAPINFOHEADER Header{};
    Header.biSize = 40;
    Header.biClrUsed = Case.Used;
    std::memcpy(Format.data(), &Header, sizeof(Header));
    CopyStreamColors(Frame.data(), Format.data(), Format.size());
    size_t Copied = 0;
    while (Copied < 256 && Frame[40 + Copied * 4] == 0xC3) ++Copied;
    EXPECT_EQ(Copied, Case.Copied);
    EXPECT_EQ(Frame[40 + 256 * 4], 0x5A);  // the pixels stay
  }
}

// A progress that records the texts and asks to stop at a chosen check,
// or at the first check after a chosen text.
class TTestProgress : public TAviImportProgress {
 public:
  void SetText(const std::string& Text) override {
    Texts.push_back(Text);
    if (StopAfter != nullptr && Text == StopAfter) Stopping = true;
  }
  void SetBarRange(Integer Min, Integer Max) override { BarMax = Max; }
  void SetBarPosition(Integer Position) override { Steps = Position; }
  void StepBar() override { ++Steps; }
  bool Cancelled() override { return (++Checks >= CancelAt && CancelAt > 0) || Stopping; }

  std::vector<std::string> Texts;
  Integer BarMax = -1;
  Integer Steps = 0;
  Integer Checks = 0;
  Integer CancelAt = 0;
  const char* StopAfter = nullptr;
  bool Stopping = false;
};

// Web-cube colours, so the import keeps every pixel exactly.
const std::vector<uint32_t> kWebPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                           0xFFFFFF, 0x3366CC, 0xCC9933, 0x99FF66};

// Three 4 x 2 frames of 8-bit pixels, each a different order of the colours.
TAviLayout EightBitLayout() {
  TAviLayout S;
  S.Palette = kWebPalette;
  for (int f = 0; f < 3; ++f) {
    ztest::TBytes Rows;
    for (int i = 0; i < 8; ++i) Rows.push_back(static_cast<uint8_t>((i + f * 3) % 8));
    S.Frames.push_back(Rows);
  }
  return S;
}

TColor FrameColor(TGIFSubImage* Frame, Integer X, Integer Y) {
  return Frame->EffectiveColorMap()->ColorAt(Frame->PixelAt(X, Y));
}

class AviFileTest : public DialogTest {
 protected:
  std::string Write(const std::string& Name, const ztest::TBytes& Bytes) {
    ztest::WriteFile(FFiles / Name, AsString(Bytes));
    return FFiles / Name;
  }
  // The frame count, the delays, the loop and the comment of an import.
  static std::string Summary(TGIFImage& Image) {
    std::string Text = std::to_string(Image.GetImages()->GetCount()) + " frames:";
    for (Integer i = 0; i < Image.GetImages()->GetCount(); ++i)
      Text += " [" + ExtensionsOf(FrameOf(Image, i)) + "]";
    return Text;
  }
};

TEST_F(AviFileTest, EveryKindOfVideoBecomesAnAnimation) {
  TAviLayout Eight = EightBitLayout();
  TAviLayout True = Eight;
  True.Bits = 24;
  True.Palette.clear();
  True.Rate = 15;
  for (ztest::TBytes& Frame : True.Frames) Frame.assign(24, 0x80);  // 2 rows of 4 pixels
  TAviLayout Fields = True;
  Fields.Bits = 16;
  Fields.Compression = 3;
  Fields.Rate = 10;
  for (ztest::TBytes& Frame : Fields.Frames) Frame.assign(16, 0x1F);
  // Run-length frames: a whole first frame, then one that changes a row
  // and ends early, keeping the rest of the frame before.
  TAviLayout Rle = Eight;
  Rle.Compression = 1;
  Rle.Frames = {ztest::Bytes({4, 1, 0, 0, 4, 2, 0, 0, 0, 1}), ztest::Bytes({4, 3, 0, 1}),
                ztest::Bytes({0, 2, 1, 1, 2, 4, 0, 1})};
  // The smaller depths: rows of 4 bytes, whatever the pixels they hold.
  TAviLayout Four = Eight;
  Four.Bits = 4;
  for (int f = 0; f < 3; ++f)
    Four.Frames[f] = ztest::Bytes({uint8_t(0x01 + f), 0x23, 0, 0, 0x45, uint8_t(0x67 - f), 0, 0});
  TAviLayout One = Four;
  One.Bits = 1;
  One.Palette.resize(2);
  TAviLayout Rle4 = Four;
  Rle4.Compression = 2;
  Rle4.Frames = {ztest::Bytes({4, 0x12, 0, 0, 4, 0x34, 0, 0, 0, 1}), ztest::Bytes({2, 0x56, 0, 1}),
                 ztest::Bytes({0, 2, 1, 1, 2, 0x77, 0, 1})};
  TAviLayout ThirtyTwo = True;
  ThirtyTwo.Bits = 32;
  for (ztest::TBytes& Frame : ThirtyTwo.Frames) Frame.assign(32, 0x40);
  TAviLayout Sixteen = True;
  Sixteen.Bits = 16;
  for (ztest::TBytes& Frame : Sixteen.Frames) Frame.assign(16, 0x21);
  struct TCase {
    const char* Name;
    TAviLayout Layout;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"8 bits", Eight, "3 frames: [Loop 0, GCE 10, Comment] [GCE 10] [GCE 10]"},
      {"24 bits", True, "3 frames: [Loop 0, GCE 7, Comment] [GCE 7] [GCE 7]"},
      {"bit fields", Fields, "3 frames: [Loop 0, GCE 10, Comment] [GCE 10] [GCE 10]"},
      {"run-length", Rle, "3 frames: [Loop 0, GCE 10, Comment] [GCE 10] [GCE 10]"},
      {"4 bits", Four, "3 frames: [Loop 0, GCE 10, Comment] [GCE 10] [GCE 10]"},
      {"1 bit", One, "3 frames: [Loop 0, GCE 10, Comment] [GCE 10] [GCE 10]"},
      {"4-bit run-length", Rle4, "3 frames: [Loop 0, GCE 10, Comment] [GCE 10] [GCE 10]"},
      {"32 bits", ThirtyTwo, "3 frames: [Loop 0, GCE 7, Comment] [GCE 7] [GCE 7]"},
      {"16 bits", Sixteen, "3 frames: [Loop 0, GCE 7, Comment] [GCE 7] [GCE 7]"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Name = Write("clip.avi", BuildAvi(Case.Layout));
    TGIFImage Image;
    TTestProgress Progress;
    ImportAviToGif(&Image, Name, &Progress);
    EXPECT_EQ(Summary(Image), Case.Expected);
    // Each frame is read twice: for the palette, then as a frame.
    EXPECT_EQ(Progress.BarMax, 5);
    EXPECT_EQ(Progress.Steps, 6);
    EXPECT_EQ(Progress.Texts.back(), sAviOptimizingPalette);
  }
}

TEST_F(AviFileTest, AWebCubePaletteKeepsEveryPixel) {
  const TAviLayout Layout = EightBitLayout();
  TGIFImage Image;
  TTestProgress Progress;
  ImportAviToGif(&Image, Write("clip.avi", BuildAvi(Layout)), &Progress);
  ASSERT_EQ(Image.GetImages()->GetCount(), 3);
  for (Integer f = 0; f < 3; ++f)
    for (Integer y = 0; y < 2; ++y)
      for (Integer x = 0; x < 4; ++x) {
        // Rows are stored bottom up; palette entries are 0x00RRGGBB.
        const uint32_t Rgb = kWebPalette[Layout.Frames[f][(1 - y) * 4 + x]];
        const TColor Expected = TColor(((Rgb >> 16) & 0xFF) | (Rgb & 0xFF00) | ((Rgb & 0xFF) << 16));
        EXPECT_EQ(FrameColor(FrameOf(Image, f), x, y), Expected) << f << " " << x << "," << y;
      }
}

TEST_F(AviFileTest, ProgressTextsInOrderAndCancelStopsBetweenFrames) {
  TGIFImage Image;
  TTestProgress Progress;
  ImportAviToGif(&Image, Write("clip.avi", BuildAvi(EightBitLayout())), &Progress);
  const std::vector<std::string> Start = {sAviOpeningFile,   sAviOpeningStream, sAviScanningInfo,
                                          sAviGettingFormat, sAviReadingStart,  sAviReadingFrames,
                                          "Decompressing AVI frames (Total 2)...",
                                          sAviReadingPalette, sAviReadingPalette,
                                          sAviReadingPalette, "Creating GIF frame 0...",
                                          "Creating GIF frame 1...", "Creating GIF frame 2...",
                                          sAviOptimizingPalette};
  EXPECT_EQ(Progress.Texts, Start);
  // Every check later than the first is a place to stop; the frames read
  // before the stop are all there is.
  for (Integer At = 1; At <= Progress.Checks; ++At) {
    SCOPED_TRACE(At);
    TGIFImage Stopped;
    TTestProgress Cancelling;
    Cancelling.CancelAt = At;
    ImportAviToGif(&Stopped, FFiles / "clip.avi", &Cancelling);
    EXPECT_EQ(Cancelling.Checks, At);
    EXPECT_LT(Stopped.GetImages()->GetCount(), 3);
  }
}

// Run-length frames of one end code each over Width x Height: the first a
// picture of colour 0, each after it the same again.
TAviLayout EndCodes(int32_t Width, int32_t Height, size_t Frames) {
  TAviLayout S = EightBitLayout();
  S.Compression = 1;
  S.Width = Width;
  S.Height = Height;
  S.Frames.assign(Frames, ztest::Bytes({0, 1}));
  return S;
}

// A clip is refused only for the memory its animation would take, a byte
// a pixel of every frame, against the memory there is: 2,000 frames of
// 4096 x 4096 in 52 KB are refused before a frame is read, with a message
// naming them; 257 still frames of 512 x 512 in a few hundred bytes
// import, however many pixels each byte of the file stands for; and with
// the memory held to what 10 frames of 64 x 48 take, those import and one
// byte less refuses them.
TEST_F(AviFileTest, AClipIsRefusedOnlyForTheMemoryItsAnimationWouldTake) {
  struct TCase {
    const char* Name;
    TAviLayout Layout;
    int64_t Memory;  // 0: the memory there is
    Integer Frames;  // 0: refused
    const char* Refusal;
  };
  const TCase Cases[] = {
      {"2,000 frames of 4096 x 4096", EndCodes(4096, 4096, 2000), 0, 0,
       "clip.avi is too large to import: its 2000 frames of 4096 x 4096 pixels need more memory "
       "than Zandrel may use."},
      {"257 frames of 512 x 512", EndCodes(512, 512, 257), 0, 257, ""},
      {"as much as the memory", EndCodes(64, 48, 10), 10 * 64 * 48, 10, ""},
      {"a byte more than the memory", EndCodes(64, 48, 10), 10 * 64 * 48 - 1, 0,
       "clip.avi is too large to import: its 10 frames of 64 x 48 pixels need more memory than "
       "Zandrel may use."},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Name = Write("clip.avi", BuildAvi(Case.Layout));
    const TDecodeAllowance Memory(Case.Memory > 0 ? Case.Memory : INT64_MAX);
    TGIFImage Image;
    TTestProgress Progress;
    std::string Refusal;
    try {
      ImportAviToGif(&Image, Name, &Progress);
    } catch (const EAviTooLarge& E) {
      Refusal = E.Message;
    }
    EXPECT_EQ(Refusal, Case.Refusal);
    EXPECT_EQ(Image.GetImages()->GetCount(), Case.Frames);
    EXPECT_EQ(Progress.Texts.back(), Case.Frames == 0 ? sAviReadingFrames : sAviOptimizingPalette);
  }
}

// Within a frame's work too the import asks whether to stop, at least once
// for each million pixels each pass works through, so that even the
// largest frame answers a cancel at once; each question is a place to
// stop, after which nothing is made or asked.
TEST_F(AviFileTest, CancelIsAskedWithinAFramesWork) {
  const auto Checks = [&](const TAviLayout& Layout, Integer CancelAt) {
    TGIFImage Image;
    TTestProgress Progress;
    Progress.CancelAt = CancelAt;
    ImportAviToGif(&Image, Write("clip.avi", BuildAvi(Layout)), &Progress);
    EXPECT_EQ(Image.GetImages()->GetCount(), CancelAt == 0 ? 1 : 0) << CancelAt;
    return Progress.Checks;
  };
  const Integer Small = Checks(EndCodes(4, 2, 1), 0);
  const TAviLayout Large = EndCodes(2048, 1024, 1);
  const Integer All = Checks(Large, 0);
  EXPECT_GE(All - Small, 2 * (2048 * 1024 >> 20));
  for (Integer At = 1; At <= All; ++At) EXPECT_EQ(Checks(Large, At), At);
}

TEST_F(AviFileTest, EachBrokenFileFailsWithItsMessage) {
  TAviLayout Sound = EightBitLayout();
  Sound.StreamType = "auds";
  TAviLayout Unknown = EightBitLayout();
  Unknown.Compression = FourCC("ZQZQ");
  const ztest::TBytes Good = BuildAvi(EightBitLayout());
  TAviLayout Unprintable = EightBitLayout();
  Unprintable.Compression = 0x01020304;
  struct TCase {
    const char* Name;
    ztest::TBytes Bytes;
    std::string Message;
  };
  const TCase Cases[] = {
      {"missing", {}, sAviOpenFile},
      {"truncated", ztest::TBytes(Good.begin(), Good.begin() + Good.size() / 2), sAviOpenFile},
      {"garbage", ztest::TBytes(300, 0xA7), sAviOpenFile},
      {"no video stream", BuildAvi(Sound), sAviOpenStream},
      // Named by its code.
      {"a codec no decoder takes", BuildAvi(Unknown),
       "Failed to start AVI decompression: no decoder takes the video codec \"ZQZQ\""},
      {"a code that is no text", BuildAvi(Unprintable),
       "Failed to start AVI decompression: no decoder takes the video codec \"0x01020304\""},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Name = FFiles / "broken.avi";
    DeleteFile(Name);
    if (!Case.Bytes.empty()) Write("broken.avi", Case.Bytes);
    TGIFImage Image;
    TTestProgress Progress;
    try {
      ImportAviToGif(&Image, Name, &Progress);
      ADD_FAILURE() << "no failure";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message, Case.Message);
    }
    EXPECT_EQ(Image.GetImages()->GetCount(), 0);
  }
}

TEST_F(AviFileTest, CompressedVideoComesThroughTheReadersDecoders) {
  if (ztest::RunProgram({"ffmpeg", "-version"}).Status != 0 ||
      ztest::RunProgram({"ffprobe", "-version"}).Status != 0)
    GTEST_SKIP() << "ffmpeg is not installed";
  const std::string Name = FFiles / "motion.avi";
  ASSERT_EQ(ztest::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                               "testsrc=size=32x24:rate=15", "-frames:v", "4", "-c:v", "mjpeg",
                               "-y", Name})
                .Status,
            0);
  const ztest::TRun Count = ztest::RunProgram({"ffprobe", "-v", "error", "-count_frames",
                                               "-select_streams", "v:0", "-show_entries",
                                               "stream=nb_read_frames", "-of", "csv=p=0", Name});
  TGIFImage Image;
  TTestProgress Progress;
  ImportAviToGif(&Image, Name, &Progress);
  EXPECT_EQ(std::to_string(Image.GetImages()->GetCount()), Trim(Count.Output));
  EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), "Loop 0, GCE 7, Comment");
  EXPECT_EQ(Image.GetWidth(), 32);
  EXPECT_EQ(Image.GetHeight(), 24);
}

// Each frame is decoded once: the frames read for the palette are kept
// to become the animation's frames. With memory for one frame kept, the
// others are decoded again, into the same frames.
TEST_F(AviFileTest, EachFrameIsDecodedOnce) {
  // A picture of two greys a chunk, counted: its first byte in the bottom
  // row, one lighter in the top row.
  class TCountingDecoder : public TAviDecoder {
   public:
    explicit TCountingDecoder(Integer& Count) : FCount(Count) {}
    int32_t OutputBitCount() const override { return 24; }
    void Reset() override {}
    void Decode(std::span<const uint8_t> Chunk, int32_t Index, const TEmit& Emit) override {
      ++FCount;
      TDibImage Picture = MakeDibImage(4, 2, 24);
      for (int32_t Row = 0; Row < 2; ++Row)
        std::fill_n(Picture.Row(Row), Picture.RowBytes(), uint8_t(Chunk[0] + Row));
      Emit(Picture, Index);
    }

   private:
    Integer& FCount;
  };
  Integer Decoded = 0;
  // The readers' decoders come back however the test ends.
  struct TDecodersBack {
    TAviDecoderFactory Previous;
    ~TDecodersBack() { SetAviCompressedDecoders(Previous); }
  } Back{SetAviCompressedDecoders(
      [&](const TAviVideoFormat&) { return std::make_unique<TCountingDecoder>(Decoded); })};
  TAviLayout S;
  S.Bits = 24;
  S.Compression = FourCC("ZZZZ");
  S.Frames = {{10}, {90}, {200}, {30}, {140}, {250}};
  // Each frame a key frame, so a frame read again is decoded alone.
  S.KeyFrames = true;
  const std::string Clip = Write("counted.avi", BuildAvi(S));
  struct TCase {
    const char* Name;
    int64_t Memory;  // 0: the memory there is
    Integer Decodes;  // six for the palette, again each frame not kept
  };
  // The animation's byte a pixel of every frame, one frame's rows (12
  // bytes a row), and a byte less than another's.
  const TCase Cases[] = {{"every frame kept", 0, 6},
                         {"one frame kept", 4 * 2 * 6 + 12 * 2 + 12 * 2 - 1, 6 + 5}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TDecodeAllowance Memory(Case.Memory > 0 ? Case.Memory : INT64_MAX);
    Decoded = 0;
    TGIFImage Image;
    TTestProgress Progress;
    ImportAviToGif(&Image, Clip, &Progress);
    ASSERT_EQ(Image.GetImages()->GetCount(), 6);
    EXPECT_EQ(Decoded, Case.Decodes);
    for (Integer f = 0; f < 6; ++f)
      for (Integer y = 0; y < 2; ++y) {
        const TColor Grey = TColor(0x010101 * (S.Frames[size_t(f)][0] + 1 - y));
        for (Integer x = 0; x < 4; ++x) EXPECT_EQ(FrameColor(FrameOf(Image, f), x, y), Grey);
      }
  }
}

// The peak signal-to-noise ratio of Shown against Wanted, both rows of
// 8-bit red, green, blue; 0 for pictures of different sizes.
double Psnr(const std::string& Shown, const std::string& Wanted) {
  if (Shown.size() != Wanted.size() || Shown.empty()) return 0;
  double Squares = 0;
  for (size_t i = 0; i < Shown.size(); ++i) {
    const double d = double(uint8_t(Shown[i])) - double(uint8_t(Wanted[i]));
    Squares += d * d;
  }
  if (Squares == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * double(Shown.size()) / Squares);
}

bool HaveFfmpeg() { return ztest::RunProgram({"ffmpeg", "-version"}).Status == 0; }

// The frames of Image as rows of 8-bit red, green, blue, top down, one
// frame after another, as ffmpeg writes "rawvideo" of "rgb24".
std::string ShownColors(TGIFImage& Image) {
  std::string Shown;
  for (Integer f = 0; f < Image.GetImages()->GetCount(); ++f) {
    TGIFSubImage* Frame = FrameOf(Image, f);
    EXPECT_EQ(Frame->PlacementRect(), Rect(0, 0, Image.GetWidth(), Image.GetHeight())) << f;
    for (Integer y = 0; y < Frame->GetHeight(); ++y)
      for (Integer x = 0; x < Frame->GetWidth(); ++x) {
        const TColor Color = Frame->EffectiveColorMap()->ColorAt(Frame->PixelAt(x, y));
        Shown += {char(GetRValue(Color)), char(GetGValue(Color)), char(GetBValue(Color))};
      }
  }
  return Shown;
}

// Every codec the reader takes, in clips ffmpeg makes of a still picture
// and of a moving one, imports as ffmpeg decodes it: as many frames, each
// within what one palette of 256 colours for the whole clip loses, with
// the stream's delay. The clips of one picture are made in one run of
// ffmpeg and decoded, each frame as it is stored, in another; a codec
// this ffmpeg cannot write is left out. Uncompressed depths ffmpeg cannot write, and run-length frames,
// are built byte by byte above.
TEST_F(AviFileTest, EveryCodecStillAndMovingImportsAsFfmpegDecodesIt) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  struct TCodec {
    const char* Name;
    std::vector<std::string> Coding;  // "-c:v" and the encoder first
  };
  const TCodec AllCodecs[] = {
      {"uncompressed 24 bits", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}},
      {"uncompressed 32 bits", {"-c:v", "rawvideo", "-pix_fmt", "bgra"}},
      {"uncompressed 16 bits", {"-c:v", "rawvideo", "-pix_fmt", "rgb555le"}},
      {"uncompressed 8 bits with a palette", {"-c:v", "rawvideo", "-pix_fmt", "pal8"}},
      {"uncompressed grey", {"-c:v", "rawvideo", "-pix_fmt", "gray"}},
      {"MJPEG", {"-c:v", "mjpeg", "-q:v", "3"}},
      {"H.264", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}},
      {"MPEG-4 with B-frames", {"-c:v", "mpeg4", "-q:v", "3", "-bf", "2"}},
      {"MPEG-4 (XVID)", {"-c:v", "libxvid", "-q:v", "3"}},
      {"MS MPEG-4 v2", {"-c:v", "msmpeg4v2", "-q:v", "3"}},
      {"MS MPEG-4 v3", {"-c:v", "msmpeg4", "-q:v", "3"}},
      {"WMV1", {"-c:v", "wmv1", "-q:v", "3"}},
      {"WMV2", {"-c:v", "wmv2", "-q:v", "3"}},
      {"H.263", {"-c:v", "h263", "-q:v", "3"}},
      {"FLV1", {"-c:v", "flv", "-q:v", "3"}},
      {"MPEG-1", {"-c:v", "mpeg1video", "-q:v", "3"}},
      {"MPEG-2", {"-c:v", "mpeg2video", "-q:v", "3"}},
      {"VP8", {"-c:v", "libvpx", "-b:v", "1M"}},
      {"VP9", {"-c:v", "libvpx-vp9", "-b:v", "1M"}},
      {"Cinepak", {"-c:v", "cinepak"}},
      {"MS Video 1", {"-c:v", "msvideo1"}},
      {"RPZA", {"-c:v", "rpza"}},
      {"RPZA tagged in its own order", {"-c:v", "rpza", "-tag:v", "RPZA"}},
      {"HuffYUV", {"-c:v", "huffyuv", "-pix_fmt", "rgb24"}},
      {"FFVHuff", {"-c:v", "ffvhuff"}},
      {"FFV1", {"-c:v", "ffv1"}},
      {"UtVideo", {"-c:v", "utvideo", "-pix_fmt", "gbrp"}},
      {"UtVideo with alpha", {"-c:v", "utvideo", "-pix_fmt", "gbrap"}},
      {"UtVideo 4:4:4", {"-c:v", "utvideo", "-pix_fmt", "yuv444p"}},
      {"UtVideo BT.709", {"-c:v", "utvideo", "-pix_fmt", "yuv420p", "-colorspace", "bt709"}},
      {"PNG", {"-c:v", "png", "-pix_fmt", "rgb24"}},
      {"PNG with a palette", {"-c:v", "png", "-pix_fmt", "pal8"}},
      {"PNG grey", {"-c:v", "png", "-pix_fmt", "gray"}},
      {"zlib", {"-c:v", "zlib"}},
      {"ZMBV", {"-c:v", "zmbv", "-pix_fmt", "bgr0"}},
  };
  const std::string Encoders =
      ztest::RunProgram({"ffmpeg", "-v", "error", "-encoders"}).Output;
  std::vector<TCodec> Codecs;
  for (const TCodec& Codec : AllCodecs)
    if (Encoders.find(" " + Codec.Coding[1] + " ") != std::string::npos) Codecs.push_back(Codec);
  ASSERT_FALSE(Codecs.empty());
  // 128 x 96 is a size every coder takes, 25 frames a second a rate.
  const std::pair<const char*, const char*> Sources[] = {
      {"still", "smptehdbars=size=128x96:rate=25"}, {"moving", "testsrc2=size=128x96:rate=25"}};
  constexpr size_t kFrameBytes = 128 * 96 * 3;
  for (const auto& [Motion, Source] : Sources) {
    std::vector<std::string> Make = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", Source};
    std::vector<std::string> Decode = {"ffmpeg", "-v", "error", "-y"};
    for (size_t c = 0; c < Codecs.size(); ++c) {
      const std::string Clip = FFiles / ("clip" + std::to_string(c) + ".avi");
      Make.insert(Make.end(), {"-frames:v", "12"});
      Make.insert(Make.end(), Codecs[c].Coding.begin(), Codecs[c].Coding.end());
      Make.push_back(Clip);
      Decode.insert(Decode.end(), {"-i", Clip});
    }
    for (size_t c = 0; c < Codecs.size(); ++c)
      Decode.insert(Decode.end(), {"-map", std::to_string(c) + ":v", "-vsync", "passthrough",
                                   "-f", "rawvideo", "-pix_fmt", "rgb24",
                                   FFiles / ("clip" + std::to_string(c) + ".rgb")});
    ASSERT_EQ(ztest::RunProgram(Make).Status, 0) << Motion;
    ASSERT_EQ(ztest::RunProgram(Decode).Status, 0) << Motion;
    for (size_t c = 0; c < Codecs.size(); ++c) {
      SCOPED_TRACE(std::string(Codecs[c].Name) + ", " + Motion);
      const std::string Video = ztest::ReadFile(FFiles / ("clip" + std::to_string(c) + ".rgb"));
      ASSERT_EQ(Video.size() % kFrameBytes, 0u);
      TGIFImage Image;
      TTestProgress Progress;
      ImportAviToGif(&Image, FFiles / ("clip" + std::to_string(c) + ".avi"), &Progress);
      ASSERT_EQ(size_t(Image.GetImages()->GetCount()), Video.size() / kFrameBytes);
      ASSERT_GT(Image.GetImages()->GetCount(), 0);
      EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), "Loop 0, GCE 4, Comment");
      const std::string Shown = ShownColors(Image);
      ASSERT_EQ(Shown.size(), Video.size());
      double Worst = 99;
      for (size_t At = 0; At < Video.size(); At += kFrameBytes)
        Worst = std::min(Worst, Psnr(Shown.substr(At, kFrameBytes), Video.substr(At, kFrameBytes)));
      EXPECT_GE(Worst, 30.0);
    }
  }
}

// Ordinary screen recordings, whose inter-frame coding packs a still
// screen at well over a thousand pixels a byte, are read: a still screen
// of 640 x 480 at 15 frames a second for 20 seconds, of 320 x 240 at 30
// for a minute and of 800 x 600 at 10 for a minute, and a square moving
// over 640 x 480 for 15 seconds, all H.264. The moving one is imported
// whole; the others as far as the first frame read for the palette,
// which a refused clip never reaches (their whole reading is the same
// work over more frames).
TEST_F(AviFileTest, OrdinaryScreenRecordingsImport) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  // A desktop: a light screen with a grid of icons and a window with its
  // title bar.
  const auto Screen = [](Integer Width, Integer Height, Integer Rate) {
    const std::string Window = ":w=" + std::to_string(Width / 2) + ":h=";
    return "color=c=0xD8D8E0:size=" + std::to_string(Width) + "x" + std::to_string(Height) +
           ":rate=" + std::to_string(Rate) + ",drawgrid=w=48:h=48:t=2:c=0x4060A0" +
           ",drawbox=x=60:y=40" + Window + std::to_string(Height / 2) + ":c=white:t=fill" +
           ",drawbox=x=60:y=40" + Window + "20:c=0x203080:t=fill";
  };
  struct TRecording {
    const char* Name;
    std::string Source;
    Integer Width, Height, Seconds, Frames;
    bool Whole;
  };
  const TRecording Recordings[] = {
      {"640 x 480, still, 15 a second", Screen(640, 480, 15), 640, 480, 20, 300, false},
      {"320 x 240, still, 30 a second", Screen(320, 240, 30), 320, 240, 60, 1800, false},
      {"800 x 600, still, 10 a second", Screen(800, 600, 10), 800, 600, 60, 600, false},
      {"640 x 480, a moving square",
       Screen(640, 480, 15) +
           "[screen];color=c=red:size=40x40:rate=15[square];"
           "[screen][square]overlay=x='mod(t*80,600)':y=200",
       640, 480, 15, 225, true},
  };
  for (const TRecording& Recording : Recordings) {
    SCOPED_TRACE(Recording.Name);
    const std::string Name = FFiles / "recording.avi";
    ASSERT_EQ(ztest::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 Recording.Source, "-t", std::to_string(Recording.Seconds),
                                 "-c:v", "libx264", "-pix_fmt", "yuv420p", Name})
                  .Status,
              0);
    // An ordinary recording: well within the file limit, with more than a
    // thousand pixels to each byte of it.
    const int64_t Bytes = FileSizeOf(Name);
    ASSERT_LT(Bytes, kMaxAviFileSize);
    ASSERT_GT(int64_t{Recording.Width} * Recording.Height * Recording.Frames / Bytes, 1024);
    TGIFImage Image;
    TTestProgress Progress;
    if (!Recording.Whole) Progress.StopAfter = sAviReadingPalette;
    ImportAviToGif(&Image, Name, &Progress);
    const std::string Total = Format(sAviDecompressing, {Recording.Frames - 1});
    EXPECT_NE(std::find(Progress.Texts.begin(), Progress.Texts.end(), Total),
              Progress.Texts.end());
    if (!Recording.Whole) {
      EXPECT_EQ(Progress.Texts.back(), sAviReadingPalette);
      continue;
    }
    EXPECT_EQ(Image.GetImages()->GetCount(), Recording.Frames);
    EXPECT_EQ(Image.GetWidth(), Recording.Width);
    EXPECT_EQ(Image.GetHeight(), Recording.Height);
    if (Image.GetImages()->GetCount() > 0) {
      EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), "Loop 0, GCE 7, Comment");
    }
  }
}

// A compressed clip's frames come as close to the video, as ffmpeg decodes
// it, as ffmpeg's own GIF of the clip with one palette made from all its
// frames (dithered): closer with each pixel its nearest colour (the
// setting's default), as close within a fraction of a decibel with
// Floyd-Steinberg, whose errors a flat picture pays for.
TEST_F(AviFileTest, ImportedFramesAreAsCloseToTheVideoAsAPeersOnePaletteGif) {
  if (ztest::RunProgram({"ffmpeg", "-version"}).Status != 0)
    GTEST_SKIP() << "ffmpeg is not installed";
  const auto Decoded = [](const std::string& Name) {
    const ztest::TRun Run =
        ztest::RunProgram({"ffmpeg", "-v", "error", "-i", Name, "-f", "rawvideo", "-pix_fmt",
                           "rgb24", "-"});
    EXPECT_EQ(Run.Status, 0) << Name;
    return Run.Output;
  };
  for (const char* Source : {"testsrc2", "mandelbrot", "smptehdbars"}) {
    SCOPED_TRACE(Source);
    const std::string Clip = FFiles / (std::string(Source) + ".avi");
    const std::string Peer = FFiles / (std::string(Source) + ".gif");
    ASSERT_EQ(ztest::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 std::string(Source) + "=size=96x72:rate=10", "-frames:v", "12",
                                 "-c:v", "mjpeg", "-q:v", "3", Clip})
                  .Status,
              0);
    ASSERT_EQ(ztest::RunProgram({"ffmpeg", "-v", "error", "-y", "-i", Clip, "-vf",
                                 "split[a][b];[a]palettegen[p];[b][p]paletteuse", Peer})
                  .Status,
              0);
    const std::string Video = Decoded(Clip);
    ASSERT_EQ(Video.size(), size_t(12 * 96 * 72 * 3));
    const double PeerPsnr = Psnr(Decoded(Peer), Video);
    for (const char* Dither : {"0", "1"}) {
      SCOPED_TRACE(std::string("dithering ") + Dither);
      WriteSetting("DitherMethod", Dither);
      TGIFImage Image;
      TTestProgress Progress;
      ImportAviToGif(&Image, Clip, &Progress);
      ASSERT_EQ(Image.GetImages()->GetCount(), 12);
      std::string Shown;
      for (Integer f = 0; f < 12; ++f) {
        TGIFSubImage* Frame = FrameOf(Image, f);
        ASSERT_EQ(Frame->PlacementRect(), Rect(0, 0, 96, 72));
        for (Integer y = 0; y < 72; ++y)
          for (Integer x = 0; x < 96; ++x) {
            const TColor Color = Frame->EffectiveColorMap()->ColorAt(Frame->PixelAt(x, y));
            Shown += {char(GetRValue(Color)), char(GetGValue(Color)), char(GetBValue(Color))};
          }
      }
      const double Ours = Psnr(Shown, Video);
      EXPECT_GE(Ours, PeerPsnr - (*Dither == '1' ? 0.5 : 0.0))
          << "ours " << Ours << " dB, ffmpeg's " << PeerPsnr << " dB";
    }
  }
}

// The command, with a window of its own standing in for the main window's
// place.
class AviCommandTest : public AviFileTest {
 protected:
  void SetUp() override {
    AviFileTest::SetUp();
    FMain.reset(new TForm(Application));
    FMain->Show();
    FHost.MainWindow = FMain.get();
    FHost.StopPreview = [this] { FCalls += "stop "; };
    FHost.SetStatusText = [this](const std::string& Text, Integer Panel) {
      FCalls += "status" + std::to_string(Panel) + "(" + Text + ") ";
    };
    FHost.LoadAnimation = [this](const std::string& Name) {
      FLoaded.reset(new TGIFImage());
      FLoaded->LoadFromFile(Name);
      FLoadedName = Name;
      FCalls += "load ";
      return true;
    };
    FHost.MarkUntitledModified = [this] { FCalls += "untitled "; };
    FHost.MakeTempFile = [this] { return TempFileName(FTemp.Path(), "~ZL"); };
  }
  void TearDown() override {
    FMain.reset();
    AviFileTest::TearDown();
  }
  // Runs the command; the boxes it shows, answered with OK.
  std::vector<std::string> Import(const std::string& Name) {
    return BoxesShownBy([&] { FResult = ImportAviFile(FHost, Name); });
  }

  std::unique_ptr<TForm> FMain;
  TAviImportHost FHost;
  ztest::TTempFolder FTemp;
  std::string FCalls;
  std::unique_ptr<TGIFImage> FLoaded;
  std::string FLoadedName;
  bool FResult = false;
};

TEST_F(AviCommandTest, AnImportOpensTheTemporaryGifAndRemovesIt) {
  const std::string Name = Write("clip.avi", BuildAvi(EightBitLayout()));
  EXPECT_TRUE(Import(Name).empty());
  EXPECT_TRUE(FResult);
  EXPECT_EQ(FCalls,
            "stop status2(Preparing clip.avi for AVI to GIF import...) status2(" +
                std::string(sAviReadingResult) + ") load untitled status2() status1() ");
  ASSERT_NE(FLoaded, nullptr);
  EXPECT_EQ(Summary(*FLoaded), "3 frames: [Loop 0, GCE 10, Comment] [GCE 10] [GCE 10]");
  EXPECT_EQ(ExtractFileName(FLoadedName).substr(0, 3), "~ZL");
  EXPECT_EQ(FTemp.Listing(), "");
  EXPECT_TRUE(FMain->GetEnabled());
}

TEST_F(AviCommandTest, TheSizeLimit) {
  TAviLayout Layout = EightBitLayout();
  Layout.PadTo = 499999;
  const std::string Accepted = Write("small.avi", BuildAvi(Layout));
  ASSERT_EQ(FileSizeOf(Accepted), 499999);
  EXPECT_TRUE(Import(Accepted).empty());
  EXPECT_TRUE(FResult);
  Layout.PadTo = 500000;
  const std::string Refused = Write("large.avi", BuildAvi(Layout));
  ASSERT_EQ(FileSizeOf(Refused), 500000);
  FCalls.clear();
  EXPECT_EQ(Import(Refused),
            (std::vector<std::string>{"Information: You can only import AVI files less than 500 KB."}));
  EXPECT_FALSE(FResult);
  EXPECT_EQ(FCalls, "stop ");
}

// A clip whose animation would take more memory than there is gets a
// warning that names its frames and their size, never the message of a
// failed import, and leaves everything as it was.
TEST_F(AviCommandTest, AClipTooLargeForTheMemoryIsRefusedWithItsFramesAndTheirSize) {
  const std::string Name = Write("clip.avi", BuildAvi(EightBitLayout()));
  const TDecodeAllowance Memory(3 * 4 * 2 - 1);
  EXPECT_EQ(Import(Name), (std::vector<std::string>{
                              "Warning: clip.avi is too large to import: its 3 frames of 4 x 2 "
                              "pixels need more memory than Zandrel may use."}));
  EXPECT_FALSE(FResult);
  EXPECT_EQ(FLoaded, nullptr);
  EXPECT_EQ(FCalls, "stop status2(Preparing clip.avi for AVI to GIF import...) status2() status1() ");
  EXPECT_EQ(FTemp.Listing(), "");
  EXPECT_TRUE(FMain->GetEnabled());
}

TEST_F(AviCommandTest, FailuresLeaveTheDocumentAndNoTemporaryFile) {
  // The video interface's failures pass on to the application's handler,
  // the status bar cleared.
  TAviLayout Unknown = EightBitLayout();
  Unknown.Compression = FourCC("ULZZ");
  const std::pair<std::string, std::string> Failures[] = {
      {Write("garbage.avi", ztest::TBytes(300, 0xA7)), sAviOpenFile},
      {Write("unknown.avi", BuildAvi(Unknown)),
       "Failed to start AVI decompression: no decoder takes the video codec \"ULZZ\""}};
  for (const auto& [Name, Message] : Failures) {
    FCalls.clear();
    try {
      ImportAviFile(FHost, Name);
      ADD_FAILURE() << "no failure";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message, Message);
    }
    EXPECT_EQ(FCalls, "stop status2(Preparing " + ExtractFileName(Name) +
                          " for AVI to GIF import...) status2() status1() ");
    EXPECT_EQ(FLoaded, nullptr);
    EXPECT_TRUE(FMain->GetEnabled());
  }
  // A temporary file that cannot be made.
  FHost.MakeTempFile = [] { return std::string(); };
  const std::vector<std::string> Boxes = Import(Write("clip.avi", BuildAvi(EightBitLayout())));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("Error saving file! Unable to save"), std::string::npos);
  EXPECT_FALSE(FResult);
  EXPECT_EQ(FLoaded, nullptr);
  // A file whose stream has no frames.
  TAviLayout Empty = EightBitLayout();
  Empty.Frames.clear();
  FHost.MakeTempFile = [this] { return TempFileName(FTemp.Path(), "~ZL"); };
  const std::string EmptyName = Write("empty.avi", BuildAvi(Empty));
  EXPECT_EQ(Import(EmptyName),
            (std::vector<std::string>{"Error: Error importing " + EmptyName + " to GIF."}));
  EXPECT_EQ(FLoaded, nullptr);
  EXPECT_EQ(FTemp.Listing(), "");
  EXPECT_TRUE(FMain->GetEnabled());
  // A load that fails with an exception passes it on, the temporary file
  // gone all the same.
  FHost.LoadAnimation = [](const std::string& Name) -> bool {
    throw Exception("cannot load " + ExtractFileName(Name).substr(0, 3));
  };
  try {
    ImportAviFile(FHost, Write("clip.avi", BuildAvi(EightBitLayout())));
    ADD_FAILURE() << "no failure";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, "cannot load ~ZL");
  }
  EXPECT_EQ(FTemp.Listing(), "");
  EXPECT_TRUE(FMain->GetEnabled());
}

TEST_F(AviCommandTest, CancelInTheProgressWindowAfterTheSecondFrame) {
  Integer Frames = 0;
  bool MainDisabled = false;
  FHost.OnProgress = [&](TObject*, TProgressStage Stage, Byte, bool, const TRect&,
                         const std::string&) {
    if (Stage != psEnding || ++Frames != 2) return;
    MainDisabled = !FMain->GetEnabled();
    for (Integer i = 0; i < Application->GetComponentCount(); ++i)
      if (auto* Window = dynamic_cast<TfrmProgress*>(Application->GetComponent(i)))
        TUITest::Click(Window->btnCancel);
  };
  const std::vector<std::string> Boxes = Import(Write("clip.avi", BuildAvi(EightBitLayout())));
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Information: AVI import was cancelled by the user."}));
  EXPECT_TRUE(MainDisabled);
  EXPECT_FALSE(FResult);
  EXPECT_EQ(FLoaded, nullptr);
  EXPECT_TRUE(FMain->GetEnabled());
  EXPECT_EQ(FTemp.Listing(), "");
}

}  // namespace
}  // namespace editortest
