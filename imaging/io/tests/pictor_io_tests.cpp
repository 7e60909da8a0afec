// The input/output component: the load and save frames around a codec
// (here a small one written in the test), stream headers, attachment,
// resolution adjustment and the JPEG metadata step.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_memory_mapped.h"
#include "imaging/core/px_view.h"
#include "imaging/io/file_formats.h"
#include "imaging/io/jpeg_codec.h"
#include "imaging/io/pictor_io.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/syncobjs.h"
#include "testing/controls_fixture.h"

using namespace imaging;
using namespace iotest;

namespace {

// The frames are the component's own; the test reaches them as a
// descendant would.
class TTestIO : public TPictorIO {
 public:
  using TPictorIO::TPictorIO;
  using TPictorIO::AlphaAsMask;
  using TPictorIO::HandOff;
  using TPictorIO::LoadFileFrame;
  using TPictorIO::LoadStreamFrame;
  using TPictorIO::SaveFileFrame;
  using TPictorIO::SaveStreamFrame;
};

// A view with an image of its own that counts its refreshes.
class TPlainImageView : public TPxView {
 public:
  // With WithImage false the view keeps no image of its own, so GetPxBitmap returns nullptr;
  // AttachmentStates relies on this to show that the component then takes the view's platform
  // bitmap and owns the image it works on.
  explicit TPlainImageView(TComponent* AOwner, bool WithImage = true) : TPxView(AOwner) {
    if (WithImage) FImage = std::make_unique<TPxBitmap>();
  }
  TPxBitmap* GetPxBitmap() override { return FImage.get(); }
  TBitmap* GetBitmap() override { return &FPlatform; }
  // Counts the change notifications a load sends to the view. The load tests expect exactly one,
  // after a successful codec and after a failed one alike.
  void ImageChange() override { ++FChanges; }
  // Puts a fresh image in place and tells the change listeners. An attached component must then
  // answer GetPxBitmap with the new image, as AttachmentStates checks.
  void ReplaceImage() {
    FImage = std::make_unique<TPxBitmap>();
    NotifyChangeListeners();
  }
  // Plain counter, not atomic; TPostedView adds an atomic one for the tests where a worker thread
  // is involved.
  Integer FChanges = 0;
  std::unique_ptr<TPxBitmap> FImage;
  TBitmap FPlatform;
};

class PictorIOTest : public ztest::TControlsTest {
 protected:
  // Progress and finish events are written into FLog as text, so each test can compare the exact
  // order of events against a list such as kFinished.
  void SetUp() override {
    TControlsTest::SetUp();
    FIO = std::make_unique<TTestIO>(nullptr);
    FIO->OnProgress = [this](TObject*, Integer Per) { FLog.push_back("progress " + std::to_string(Per)); };
    FIO->OnFinishWork = [this](TObject*) { FLog.emplace_back("finish"); };
  }
  void TearDown() override {
    FIO.reset();
    TControlsTest::TearDown();
  }
  // A codec that makes a W x H image and remembers what it was handed.
  std::function<void(TPxLoadCall&)> Codec(Integer W, Integer H, bool Fail = false) {
    // The returned codec records what the frame handed it: the size, whether a header was read,
    // where the stream stood and the abort flag on entry. It then reports 50 percent and either
    // aborts, or allocates a W x H 24-bit image and sets the parameters to that size at 150 dpi.
    return [this, W, H, Fail](TPxLoadCall& Call) {
      FSeenSize = Call.Size;
      FSeenHeaded = Call.Headed;
      FSeenPosition = Call.Stream->GetPosition();
      // Read on entry, this shows whether the frame cleared the flag before calling the codec; the
      // default of true means a codec that never ran cannot pass for one that saw a cleared flag.
      FSeenFlag = *Call.Progress.AbortFlag;
      Call.Progress.DoProgress(50);
      if (Fail) {
        Call.Progress.Abort();
        return;
      }
      FIO->GetPxBitmap()->Allocate(W, H, pxpk24RGB);
      FIO->GetParams()->Width = W;
      FIO->GetParams()->Height = H;
      // 150 is a value no default would give, so a view showing 150 dpi after the load proves the
      // codec's parameters were passed on to it.
      FIO->GetParams()->DpiX = 150;
      FIO->GetParams()->DpiY = 150;
    };
  }
  TCodecFolder FFolder;
  std::unique_ptr<TTestIO> FIO;
  std::vector<std::string> FLog;
  // The FSeen defaults are set against the values a proper call would leave, so a codec that was
  // never called cannot match what a test expects.
  int64_t FSeenSize = -1;
  int64_t FSeenPosition = -1;
  bool FSeenHeaded = false;
  bool FSeenFlag = true;
};

// A successful load with Codec logs the codec's 50, then the frame's own 100, then the finish
// event; failures skip the 50 but keep the last two.
const std::vector<std::string> kFinished = {"progress 50", "progress 100", "finish"};

}  // namespace

// --- The load frame --------------------------------------------------------------------------

TEST_F(PictorIOTest, LoadClearsTheFlagAndEndsWithProgressThenFinish) {
  const std::string Name = FFolder.Path() + "/a.bin";
  ztest::WriteFile(Name, std::string(10, 7));
  TPlainImageView View(nullptr);
  FIO->SetAttachedPictor(&View);
  // The flag is raised beforehand so the test can see that the frame lowers it before the codec
  // runs, not only after.
  FIO->AbortFlag = true;
  FIO->LoadFileFrame(Name, TPxLoadFormat{iftBMP}, Codec(4, 3));
  EXPECT_FALSE(FSeenFlag);
  EXPECT_FALSE(FIO->AbortFlag);
  EXPECT_EQ(FLog, kFinished);
  // The codec is given the file's full length: the ten bytes written above.
  EXPECT_EQ(FSeenSize, 10);
  EXPECT_EQ(View.FImage->GetWidth(), 4);
  EXPECT_EQ(FIO->GetParams()->FileName, Name);
  EXPECT_EQ(FIO->GetParams()->FileType, iftBMP);
  // The 150 dpi set by the codec reaches the attached view once the load is over.
  EXPECT_EQ(View.GetDpiX(), 150);
  EXPECT_EQ(View.FChanges, 1);
}

TEST_F(PictorIOTest, AFileThatCannotBeOpenedLeavesTheFlagAndFinishesOnce) {
  bool Called = false;
  // The open fails before any codec call. The error reaches the caller, yet the log still holds
  // the frame's 100 and the finish event, with no 50 from a codec.
  EXPECT_THROW(FIO->LoadFileFrame(FFolder.Path() + "/missing.bin", TPxLoadFormat{iftBMP},
                                  [&](TPxLoadCall&) { Called = true; }),
               EFOpenError);
  EXPECT_FALSE(Called);
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_EQ(FLog, (std::vector<std::string>{"progress 100", "finish"}));
}

TEST_F(PictorIOTest, ACodecFailureStillRunsTheRemainingSteps) {
  TPlainImageView View(nullptr);
  View.SetDPI(72, 72);
  FIO->SetAttachedPictor(&View);
  TMemoryStream Stream;
  Stream.WriteBuffer("abcd", 4);
  Stream.SetPosition(0);
  // Zeroed first, so the 300 the view reports can only have come from the codec that later
  // aborted.
  FIO->GetParams()->DpiX = 0;
  FIO->LoadStreamFrame(&Stream, TPxLoadFormat{iftPNG}, [&](TPxLoadCall& Call) {
    FIO->GetParams()->DpiX = 300;
    FIO->GetParams()->DpiY = 200;
    Call.Progress.Abort();
  });
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_EQ(FIO->GetParams()->FileType, iftPNG);
  // A stream load has no file, so the name is left empty while the file type is still recorded.
  EXPECT_EQ(FIO->GetParams()->FileName, "");
  // The resolution set before the abort still goes to the view, and the view still gets its one
  // change notification: a failed codec does not skip the remaining steps.
  EXPECT_EQ(View.GetDpiX(), 300);
  EXPECT_EQ(View.GetDpiY(), 200);
  EXPECT_EQ(View.FChanges, 1);
  EXPECT_EQ(FLog, (std::vector<std::string>{"progress 100", "finish"}));
}

TEST_F(PictorIOTest, ACodecExceptionReachesTheCallerAfterFinish) {
  TMemoryStream Stream;
  // The exception is passed on to the caller only after progress 100 and finish have been
  // reported.
  EXPECT_THROW(FIO->LoadStreamFrame(&Stream, TPxLoadFormat{iftPNG},
                                    [](TPxLoadCall&) { throw EInvalidGraphic("bad"); }),
               EInvalidGraphic);
  EXPECT_EQ(FLog, (std::vector<std::string>{"progress 100", "finish"}));
}

TEST_F(PictorIOTest, NoImageOnlyFinishes) {
  // With nothing attached, nullptr leaves the component without an image at all. Both frames then
  // skip their codec but still report 100 and finish, four entries in all.
  FIO->SetAttachedPxBitmap(nullptr);
  ASSERT_EQ(FIO->GetPxBitmap(), nullptr);
  TMemoryStream Stream;
  bool Called = false;
  FIO->LoadStreamFrame(&Stream, TPxLoadFormat{iftPNG}, [&](TPxLoadCall&) { Called = true; });
  FIO->SaveStreamFrame(&Stream, shNone, [&](TStream*, TPxCodecProgress&) { Called = true; });
  EXPECT_FALSE(Called);
  EXPECT_EQ(FLog, (std::vector<std::string>{"progress 100", "finish", "progress 100", "finish"}));
}

namespace {

// A registered reader that reads nothing and reports no failure.
void ReadNothing(TStream*, TPxBitmap*, TIOParamsVals&, bool, TPxCodecProgress&) {}

}  // namespace

// A read that leaves no picture has failed, whatever its reader reported:
// on the file and stream frames and on the registry's road.
TEST_F(PictorIOTest, AReadThatLeavesNoPictureFails) {
  // The extension matches the format registered further down, so LoadFromFile reaches ReadNothing
  // through the registry rather than through a frame called by hand.
  const std::string File = FFolder.Path() + "/nothing.znothing";
  ztest::WriteFile(File, "abc");
  struct TCase {
    const char* Name;
    std::function<void(TPxLoadCall&)> Codec;
  } Cases[] = {
      {"nothing read", [](TPxLoadCall&) {}},
      {"0 x 0", [this](TPxLoadCall&) { FIO->GetPxBitmap()->Allocate(0, 0, pxpk24RGB); }},
      {"rows without pixels",
       [this](TPxLoadCall&) { FIO->GetPxBitmap()->Allocate(0, 3, pxpk8Gray); }},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    // Frees any image left by the previous case or pass, so an old picture cannot count as one
    // this codec read.
    FIO->GetPxBitmap()->FreeImage();
    // Each case is run through the file frame and then the stream frame; in both, a codec that
    // leaves no image, a 0 x 0 image or rows with no pixels raises the flag, though none of these
    // codecs calls Abort.
    FIO->LoadFileFrame(File, TPxLoadFormat{iftBMP}, c.Codec);
    EXPECT_TRUE(FIO->AbortFlag);
    TMemoryStream Stream;
    FIO->LoadStreamFrame(&Stream, TPxLoadFormat{iftPNG}, c.Codec);
    EXPECT_TRUE(FIO->AbortFlag);
  }
  // The entry pairs the ZNOTHING extension with ReadNothing; its two nullptr members are left
  // empty.
  AppendFormatInfo({41, "Nothing", "ZNOTHING", ReadNothing, nullptr, nullptr});
  FIO->GetPxBitmap()->FreeImage();
  FIO->LoadFromFile(File);
  EXPECT_TRUE(FIO->AbortFlag);
  // A picture read is no failure.
  FIO->LoadFileFrame(File, TPxLoadFormat{iftBMP}, Codec(1, 1));
  EXPECT_FALSE(FIO->AbortFlag);
}

TEST_F(PictorIOTest, TheHandedBackMaskBecomesTheAlphaChannel) {
  TMemoryStream Stream;
  FIO->LoadStreamFrame(&Stream, TPxLoadFormat{iftTGA}, [&](TPxLoadCall& Call) {
    FIO->GetPxBitmap()->Allocate(3, 2, pxpk24RGB);
    Call.Mask = std::make_unique<TPxMask>();
    // The mask is the same 3 x 2 size as the image and has 8 bits a pixel, so it is taken as the
    // alpha channel pixel for pixel: the 40 at (1,1) shows up in scanline 1 at index 1.
    Call.Mask->Allocate(3, 2, 8);
    Call.Mask->Fill(255);
    Call.Mask->SetPixel(1, 1, 40);
  });
  TPxBitmap* Image = FIO->GetPxBitmap();
  ASSERT_TRUE(Image->HasAlphaChannel());
  EXPECT_EQ(Image->GetAlphaChannel()->GetScanline(1)[1], 40);
  EXPECT_EQ(Image->GetAlphaChannel()->GetScanline(0)[0], 255);

  // A mask of another size than the image is dropped; an old channel goes.
  FIO->LoadStreamFrame(&Stream, TPxLoadFormat{iftTGA}, [&](TPxLoadCall& Call) {
    // This 5 x 5 mask does not match the 3 x 2 image from the previous load, so it is not used,
    // and the alpha channel from that load is removed as well.
    Call.Mask = std::make_unique<TPxMask>();
    Call.Mask->Allocate(5, 5, 8);
  });
  EXPECT_FALSE(Image->HasAlphaChannel());
}

TEST_F(PictorIOTest, BackgroundComesFromTheGifAndPngFields) {
  TMemoryStream Stream;
  TIOParamsVals* P = FIO->GetParams();
  struct TCase {
    bool Gif;
    bool Transparent;
    TColor Expected;
  } Cases[] = {{true, true, 0x030201}, {true, false, 0x060504}, {false, false, 0x090807}};
  for (const TCase& c : Cases) {
    TPxLoadFormat Format{iftGIF};
    Format.GifBackground = c.Gif;
    Format.PngBackground = !c.Gif;
    FIO->LoadStreamFrame(&Stream, Format, [&](TPxLoadCall&) {
      P->GifTransparent = c.Transparent;
      P->GifTransparentColor = MakeRGB(1, 2, 3);
      P->GifBackground = MakeRGB(4, 5, 6);
      P->PngBackground = MakeRGB(7, 8, 9);
    });
    EXPECT_EQ(FIO->GetBackground(), c.Expected);
  }
  // The PNG file load hands the background to the reader first.
  const std::string Name = FFolder.Path() + "/a.png";
  ztest::WriteFile(Name, std::string(4, 0));
  FIO->SetBackground(0x332211);
  TPxLoadFormat Png{iftPNG};
  Png.PngBackground = true;
  TPxRGBTriple Seen{};
  // Before the codec runs, the PNG file frame copies the component's background into
  // PngBackground, so the reader sees 0x332211 already in place.
  FIO->LoadFileFrame(Name, Png, [&](TPxLoadCall&) { Seen = P->PngBackground; });
  EXPECT_EQ(RGBToTColor(Seen), 0x332211u);
}

// --- The save frame ------------------------------------------------------------------------

TEST_F(PictorIOTest, ASaveHandsTheCodecOneBitOr24BitImages) {
  const TPxPixelKind Kinds[] = {pxpk8Palette, pxpk8Gray, pxpk1Bit, pxpk24RGB};
  for (TPxPixelKind Kind : Kinds) {
    FIO->GetPxBitmap()->Allocate(4, 4, Kind);
    TPxPixelKind Seen = pxpkNone;
    TMemoryStream Stream;
    FIO->SaveStreamFrame(&Stream, shNone,
                         [&](TStream*, TPxCodecProgress&) { Seen = FIO->GetPxBitmap()->GetPixelFormat(); });
    // Only 1-bit images reach the writer unchanged. Palette, grey and 24-bit images all arrive as
    // 24-bit RGB, and the component's own image is left converted afterwards.
    const TPxPixelKind Expected = Kind == pxpk1Bit ? pxpk1Bit : pxpk24RGB;
    EXPECT_EQ(Seen, Expected) << Kind;
    // The image itself was converted.
    EXPECT_EQ(FIO->GetPxBitmap()->GetPixelFormat(), Expected) << Kind;
  }
}

TEST_F(PictorIOTest, AFailedFileSaveKeepsTheOldFile) {
  const std::string Name = FFolder.Path() + "/keep.bin";
  ztest::WriteFile(Name, "\x01\x02\x03");
  FIO->GetPxBitmap()->Allocate(2, 2, pxpk24RGB);
  // The codec writes two bytes and then aborts. Those bytes never reach the named file, whose old
  // three bytes must stay.
  FIO->SaveFileFrame(Name, [](TStream* S, TPxCodecProgress& P) {
    S->WriteBuffer("xx", 2);
    P.Abort();
  });
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_EQ(ztest::ReadFile(Name), "\x01\x02\x03");
  EXPECT_EQ(FLog, (std::vector<std::string>{"progress 100", "finish"}));

  // A save that does not abort replaces the old contents with exactly what the codec wrote.
  FIO->SaveFileFrame(Name, [](TStream* S, TPxCodecProgress&) { S->WriteBuffer("ok", 2); });
  EXPECT_FALSE(FIO->AbortFlag);
  EXPECT_EQ(ztest::ReadFile(Name), "ok");

  // A folder that does not exist: the flag stays raised and the error goes on.
  EXPECT_THROW(FIO->SaveFileFrame(FFolder.Path() + "/no/such.bin", [](TStream*, TPxCodecProgress&) {}),
               Exception);
  // When the target folder is missing, the save throws and the flag is left raised.
  EXPECT_TRUE(FIO->AbortFlag);
  // A name that is a folder: the written file cannot take its place.
  ::mkdir((FFolder.Path() + "/folder").c_str(), 0755);
  // A folder with the target name means the written data cannot be put in its place, and the save
  // fails with EFCreateError.
  EXPECT_THROW(FIO->SaveFileFrame(FFolder.Path() + "/folder",
                                  [](TStream* S, TPxCodecProgress&) { S->WriteBuffer("ok", 2); }),
               EFCreateError);
  EXPECT_TRUE(FIO->AbortFlag);
}

// A disk that fills up during a save (a file-size limit in a child
// process): the codec's flag becomes an error that names the file and the
// system's reason, and the old file stays.
TEST_F(PictorIOTest, AFullDiskSaysWhichFileAndWhy) {
  const std::string Name = FFolder.Path() + "/full.bin";
  ztest::WriteFile(Name, "old");
  FIO->GetPxBitmap()->Allocate(2, 2, pxpk24RGB);
  // Forking keeps the file-size limit inside the child process, so the test runner itself is never
  // limited.
  const pid_t Pid = ::fork();
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes is well under the 65536-byte block the codec writes, so the first checked write
    // fails.
    struct rlimit Limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    // The exit codes: 3 stays if nothing was thrown; 0 means the message named the quoted file and
    // the EFBIG reason with the flag raised; 2 means one of those was missing; 1 means another
    // exception.
    int Code = 3;
    try {
      FIO->SaveFileFrame(Name, [](TStream* S, TPxCodecProgress& P) {
        const std::string Block(65536, 'x');
        StreamWriteChecked(S, *P.AbortFlag, Block.data(), Integer(Block.size()));
      });
    } catch (const EWriteError& e) {
      const bool Says = e.Message.find("\"" + Name + "\"") != std::string::npos &&
                        e.Message.find(std::strerror(EFBIG)) != std::string::npos;
      Code = Says && FIO->AbortFlag ? 0 : 2;
    } catch (...) {
      Code = 1;
    }
    ::_exit(Code);
  }
  int Status = 0;
  ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0)
      << "1: another exception, 2: no file or reason, or no flag, 3: no exception";
  // The parent checks that the failed save left the old contents, proving the partial write never
  // replaced them.
  EXPECT_EQ(ztest::ReadFile(Name), "old");
}

TEST_F(PictorIOTest, TheAlphaChannelGoesToTheWriterAsAMask) {
  TPxBitmap* Image = FIO->GetPxBitmap();
  Image->Allocate(2, 2, pxpk24RGB);
  // An image without an alpha channel gives no mask. Calling GetAlphaChannel then gives the image
  // a channel whose untouched pixels read 255, as the checks below show.
  EXPECT_EQ(FIO->AlphaAsMask(), nullptr);
  Image->GetAlphaChannel()->GetScanline(0)[1] = 17;
  auto Mask = FIO->AlphaAsMask();
  ASSERT_NE(Mask, nullptr);
  EXPECT_EQ(Mask->GetPixel(1, 0), 17);
  EXPECT_EQ(Mask->GetPixel(0, 0), 255);
}

// --- Stream headers --------------------------------------------------------------------------

namespace {
// Writes Count bytes of Value.
std::function<void(TStream*, TPxCodecProgress&)> Writes(Integer Count, Byte Value, bool Fail = false) {
  // Writes Count bytes of Value and, when Fail is set, raises the abort flag after writing them,
  // so saves that fail partway can be tested.
  return [Count, Value, Fail](TStream* S, TPxCodecProgress& P) {
    std::vector<Byte> Data(size_t(Count), Value);
    S->WriteBuffer(Data.data(), Count);
    if (Fail) P.Abort();
  };
}
}  // namespace

TEST_F(PictorIOTest, HeadedStreamsFollowEachOtherAndReadBackInTurn) {
  FIO->StreamHeaders = true;
  FIO->GetPxBitmap()->Allocate(1, 1, pxpk24RGB);
  TMemoryStream Stream;
  FIO->SaveStreamFrame(&Stream, shTiff, Writes(30, 0xAA));
  FIO->SaveStreamFrame(&Stream, shTiff, Writes(7, 0xBB));
  // Each headed save puts a 12-byte header before its data: 12 + 30 + 12 + 7 = 61 bytes.
  ASSERT_EQ(Stream.GetSize(), 12 + 30 + 12 + 7);
  const ztest::TBytes Head(static_cast<const Byte*>(Stream.GetMemory()),
                           static_cast<const Byte*>(Stream.GetMemory()) + 12);
  // The header is a four-letter tag, four zero bytes, then the data length as a little-endian
  // 32-bit number, here 30.
  EXPECT_EQ(Head, (ztest::TBytes{'T', 'I', 'F', 'F', 0, 0, 0, 0, 30, 0, 0, 0}));

  Stream.SetPosition(0);
  // Each row gives the data position, the size and where the stream must stand afterwards. The
  // first image: data at 12, 30 bytes long, ending at 12 + 30 = 42. The second: header from 42 to
  // 54, 7 bytes of data, ending at 61.
  const int64_t Expected[][3] = {{12, 30, 42}, {54, 7, 61}};
  for (const auto& e : Expected) {
    EXPECT_TRUE(FIO->LoadStreamFrame(&Stream, TPxLoadFormat{iftTIFF, true, shTiff}, [&](TPxLoadCall& Call) {
      FSeenPosition = Call.Stream->GetPosition();
      FSeenSize = Call.Size;
      FSeenHeaded = Call.Headed;
      // The codec stops 3 bytes in, yet the frame leaves the stream at the end of the size named
      // in the header, so the next load starts at the next header.
      Call.Stream->Seek(3, soFromCurrent);  // a codec may stop anywhere
    }));
    EXPECT_EQ(FSeenPosition, e[0]);
    EXPECT_EQ(FSeenSize, e[1]);
    EXPECT_TRUE(FSeenHeaded);
    EXPECT_EQ(Stream.GetPosition(), e[2]);
  }
}

// A JFIF tag is read whether or not StreamHeaders is set. A PCX2 or TIFF tag is read only with
// StreamHeaders; without it the codec gets the whole stream. An old four-byte PCX tag is skipped
// with no length, so the rest of the stream, 16 - 4 = 12 bytes, goes to the codec unheaded. A
// missing or wrong tag when one is expected refuses the load without calling the codec.
TEST_F(PictorIOTest, StreamHeaderMatrix) {
  // Stream bytes, the format's header, StreamHeaders, then what the codec
  // sees: called, data position, size, headed; and the flag.
  const ztest::TBytes Jfif = {'J', 'F', 'I', 'F', 0, 0, 0, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7};
  const ztest::TBytes Pcx2 = {'P', 'C', 'X', '2', 0, 0, 0, 0, 4, 0, 0, 0, 10, 5, 1, 8, 9};
  const ztest::TBytes Pcx1 = {'P', 'C', 'X', '1', 0, 0, 0, 0, 0, 0, 0, 0, 10, 5, 1, 8};
  const ztest::TBytes Raw = {10, 5, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const ztest::TBytes Tiff = {'T', 'I', 'F', 'X', 0, 0, 0, 0, 4, 0, 0, 0, 'I', 'I', 42, 0};
  struct TCase {
    const char* Name;
    const ztest::TBytes* Bytes;
    TPxStreamHeaderKind Header;
    bool Headers;
    bool Called;
    int64_t Position;
    int64_t Size;
    bool Headed;
    bool Abort;
  } Cases[] = {
      {"JFIF skipped without StreamHeaders", &Jfif, shJpeg, false, true, 12, 5, true, false},
      {"JFIF skipped with StreamHeaders", &Jfif, shJpeg, true, true, 12, 5, true, false},
      {"JPEG without a header", &Raw, shJpeg, false, true, 0, 14, false, false},
      {"PCX2 header", &Pcx2, shPcx, true, true, 12, 4, true, false},
      {"old 4-byte PCX header", &Pcx1, shPcx, true, true, 4, 12, false, false},
      {"headed PCX without StreamHeaders", &Pcx2, shPcx, false, true, 0, 17, false, false},
      {"PCX expected, none there", &Raw, shPcx, true, false, 0, 0, false, true},
      {"wrong TIFF tag", &Tiff, shTiff, true, false, 0, 0, false, true},
      {"TIFF without StreamHeaders", &Tiff, shTiff, false, true, 0, 16, false, false},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    FIO->StreamHeaders = c.Headers;
    TMemoryStream Stream;
    Stream.WriteBuffer(c.Bytes->data(), Integer(c.Bytes->size()));
    Stream.SetPosition(0);
    bool Called = false;
    // Cleared on each pass so each case's log can be checked on its own: every case, refused or
    // not, ends with progress 100 and finish.
    FLog.clear();
    const bool Accepted = FIO->LoadStreamFrame(&Stream, TPxLoadFormat{iftPCX, true, c.Header},
                                               [&](TPxLoadCall& Call) {
                                                 Called = true;
                                                 FSeenPosition = Call.Stream->GetPosition();
                                                 FSeenSize = Call.Size;
                                                 FSeenHeaded = Call.Headed;
                                                 // The codec allocates a 1 x 1 image so the read
                                                 // counts as a picture and only the header decides
                                                 // acceptance.
                                                 FIO->GetPxBitmap()->Allocate(1, 1, pxpk24RGB);
                                               });
    EXPECT_EQ(Called, c.Called);
    EXPECT_EQ(Accepted, !c.Abort);
    EXPECT_EQ(FIO->AbortFlag, c.Abort);
    EXPECT_EQ(FLog, (std::vector<std::string>{"progress 100", "finish"}));
    if (!c.Called) continue;
    EXPECT_EQ(FSeenPosition, c.Position);
    EXPECT_EQ(FSeenSize, c.Size);
    EXPECT_EQ(FSeenHeaded, c.Headed);
  }
}

TEST_F(PictorIOTest, AFailedPcxSaveLeavesTheZeroPlaceholder) {
  FIO->StreamHeaders = true;
  FIO->GetPxBitmap()->Allocate(1, 1, pxpk24RGB);
  TMemoryStream Stream;
  FIO->SaveStreamFrame(&Stream, shPcx, Writes(5, 1, true));
  const auto* Bytes = static_cast<const Byte*>(Stream.GetMemory());
  // After a failed PCX save the 12 header bytes stay all zero: no tag and no length is written
  // over them.
  EXPECT_EQ(ztest::TBytes(Bytes, Bytes + 12), ztest::TBytes(12, 0));
  // A failed JPEG save still gets its header.
  TMemoryStream Jpeg;
  FIO->SaveStreamFrame(&Jpeg, shJpeg, Writes(5, 1, true));
  Bytes = static_cast<const Byte*>(Jpeg.GetMemory());
  // A JPEG save that fails still gets its full header, with the five bytes the codec wrote as the
  // length.
  EXPECT_EQ(ztest::TBytes(Bytes, Bytes + 12), (ztest::TBytes{'J', 'F', 'I', 'F', 0, 0, 0, 0, 5, 0, 0, 0}));
}

// --- Attachment ----------------------------------------------------------------------------------

TEST_F(PictorIOTest, AttachmentStates) {
  TPlainImageView WithImage(nullptr);
  TPlainImageView WithoutImage(nullptr, false);
  TPxBitmap Caller;
  TBitmap Platform;
  Platform.SetPixelFormat(pf24bit);
  Platform.SetWidth(3);
  Platform.SetHeight(2);
  FIO->Asynchronous = true;
  struct TCase {
    const char* Name;
    std::function<void()> Attach;
    // Each case gives the image GetPxBitmap should return (nullptr when the component uses its
    // own), the platform bitmap that should be attached, and whether the component owns its image.
    TPxBitmap* Image;  // nullptr: an own image
    TBitmap* Attached;
    bool Owns;
  } Cases[] = {
      {"nothing", [&] { FIO->SetAttachedBitmap(nullptr); }, nullptr, nullptr, true},
      {"platform bitmap", [&] { FIO->SetAttachedBitmap(&Platform); }, nullptr, &Platform, true},
      {"view with an image", [&] { FIO->SetAttachedPictor(&WithImage); }, WithImage.FImage.get(),
       nullptr, false},
      {"view without one", [&] { FIO->SetAttachedPictor(&WithoutImage); }, nullptr,
       &WithoutImage.FPlatform, true},
      {"caller's image", [&] { FIO->SetAttachedPxBitmap(&Caller); }, &Caller, nullptr, false},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    // Attaching a platform bitmap, or a view that has no image, leaves the component owning an
    // image tied to that platform bitmap. A view's image or a caller's image is used directly and
    // not owned.
    c.Attach();
    EXPECT_EQ(FIO->GetOwnsBitmap(), c.Owns);
    if (c.Image != nullptr) {
      EXPECT_EQ(FIO->GetPxBitmap(), c.Image);
    }
    EXPECT_EQ(FIO->GetAttachedBitmap(), c.Attached);
    if (c.Attached != nullptr) {
      EXPECT_EQ(FIO->GetPxBitmap()->GetTBitmap(), c.Attached);
    }
  }
  // A view's listener follows a replaced image.
  FIO->SetAttachedPictor(&WithImage);
  // The component's listener on the view picks up the replaced image without being attached again.
  WithImage.ReplaceImage();
  EXPECT_EQ(FIO->GetPxBitmap(), WithImage.FImage.get());
  // nil with a view attached only removes the listener.
  FIO->SetAttachedPxBitmap(nullptr);
  EXPECT_EQ(FIO->GetAttachedPictor(), &WithImage);
  EXPECT_EQ(WithImage.GetChangeListenerCount(), 0);
  EXPECT_EQ(FIO->GetPxBitmap(), WithImage.FImage.get());
}

TEST_F(PictorIOTest, AGoneViewLeavesTheComponentItsOwnImage) {
  auto View = std::make_unique<TPlainImageView>(nullptr);
  View->FImage->Allocate(5, 5, pxpk24RGB);
  FIO->SetAttachedPictor(View.get());
  // Destroying the view detaches it. The component goes back to an image of its own, and the next
  // load goes into that image.
  View.reset();
  EXPECT_EQ(FIO->GetAttachedPictor(), nullptr);
  EXPECT_TRUE(FIO->GetOwnsBitmap());
  TMemoryStream Stream;
  FIO->LoadStreamFrame(&Stream, TPxLoadFormat{iftBMP}, Codec(2, 2));
  EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 2);

  // Detaching keeps the view's image the view's, untouched.
  TPlainImageView Kept(nullptr);
  Kept.FImage->Allocate(3, 3, pxpk24RGB);
  FIO->SetAttachedPictor(&Kept);
  // Detaching leaves the view's image in the view, unchanged at 3 pixels wide, and removes the
  // listener.
  FIO->SetAttachedPictor(nullptr);
  EXPECT_NE(FIO->GetPxBitmap(), Kept.FImage.get());
  EXPECT_EQ(Kept.FImage->GetWidth(), 3);
  EXPECT_EQ(Kept.GetChangeListenerCount(), 0);
}

TEST_F(PictorIOTest, BackgroundFollowsTheView) {
  FIO->SetBackground(0x123456);
  EXPECT_EQ(FIO->GetBackground(), 0x123456u);
  TPlainImageView View(nullptr);
  View.SetBackground(0x00FF00);
  FIO->SetAttachedPictor(&View);
  // With a view attached, the view's background is the one reported, and setting the background on
  // the component leaves the view's colour in place.
  FIO->SetBackground(0x0000FF);
  EXPECT_EQ(FIO->GetBackground(), 0x00FF00u);
  EXPECT_EQ(View.GetBackground(), 0x00FF00u);
}

TEST_F(PictorIOTest, AnOutsideChangeToTheAttachedBitmapIsSeen) {
  TBitmap Platform;
  Platform.SetPixelFormat(pf24bit);
  Platform.SetWidth(2);
  Platform.SetHeight(2);
  FIO->SetAttachedBitmap(&Platform);
  // The width changes behind the component's back, and the modified mark is cleared, yet the save
  // below still sees the new width of 7.
  Platform.SetWidth(7);
  Platform.SetModified(false);
  TPxPixelKind Seen = pxpkNone;
  Integer SeenWidth = 0;
  TMemoryStream Stream;
  FIO->SaveStreamFrame(&Stream, shNone, [&](TStream*, TPxCodecProgress&) {
    SeenWidth = FIO->GetPxBitmap()->GetWidth();
    Seen = FIO->GetPxBitmap()->GetPixelFormat();
  });
  EXPECT_EQ(SeenWidth, 7);
  EXPECT_EQ(Seen, pxpk24RGB);
  // A load marks the platform bitmap modified.
  FIO->LoadStreamFrame(&Stream, TPxLoadFormat{iftBMP}, Codec(4, 4));
  EXPECT_TRUE(Platform.GetModified());
  EXPECT_EQ(Platform.GetWidth(), 4);
}

TEST_F(PictorIOTest, AcquiringAnImage) {
  TPxBitmap Acquired;
  Acquired.Allocate(6, 2, pxpk24RGB);
  TIOParamsVals* Out = nullptr;
  // A handler that sets Handled takes over: Out stays nullptr and the component's image stays
  // empty.
  FIO->OnAcquireBitmap = [](TObject*, TPxBitmap*, bool& Handled) { Handled = true; };
  FIO->AcquireBitmap(&Acquired, Out);
  EXPECT_EQ(Out, nullptr);
  EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 0);
  FIO->OnAcquireBitmap = nullptr;
  // Without a handler the acquired image is copied into the component, and Out points at the
  // component's own parameters.
  FIO->AcquireBitmap(&Acquired, Out);
  EXPECT_EQ(Out, FIO->GetParams());
  EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 6);
}

TEST_F(PictorIOTest, DoPreviewsHandledByTheEvent) {
  FIO->OnDoPreviews = [](TObject*, bool& Handled) { Handled = true; };
  EXPECT_TRUE(FIO->DoPreviews(0xFFFF));
  FIO->OnDoPreviews = nullptr;
  // Without the views' dialog nothing is shown.
  EXPECT_FALSE(FIO->DoPreviews(0xFFFF));
  TIOPreviewsPages Seen = 0;
  // IOPreviewsDialog is a global hook, so it is reset at the end of the test to keep it from
  // reaching other tests; the pages passed in reach it unchanged.
  IOPreviewsDialog = [&](TPictorIO*, TIOPreviewsPages Pages) {
    Seen = Pages;
    return true;
  };
  EXPECT_TRUE(FIO->DoPreviews(3));
  EXPECT_EQ(Seen, 3);
  IOPreviewsDialog = nullptr;
}

TEST_F(PictorIOTest, AssignParamsFromAComponentOrParameters) {
  TPictorIO Other(nullptr);
  Other.GetParams()->JpegQuality = 33;
  FIO->AssignParams(&Other);
  EXPECT_EQ(FIO->GetParams()->JpegQuality, 33);
  TIOParamsVals Params;
  Params.JpegQuality = 44;
  FIO->AssignParams(&Params);
  EXPECT_EQ(FIO->GetParams()->JpegQuality, 44);
  TPxBitmap NotParams;
  // An object that is neither a component nor parameters is ignored, and the earlier quality of 44
  // stays.
  FIO->AssignParams(&NotParams);
  EXPECT_EQ(FIO->GetParams()->JpegQuality, 44);
}

// --- Resolution adjustment ----------------------------------------------------------------------

TEST_F(PictorIOTest, AdjustDPIRescalesTheShorterSide) {
  // The shorter side is scaled to the other side's resolution and both resolutions then match. 100
  // x 50 at 200 x 100 gives a height of 50 * 200 / 100 = 100. 50 x 100 gives a width of 50 * 100 /
  // 200 = 25. A square image scales its width: 40 * 200 / 100 = 80. A zero or matching resolution
  // leaves the image alone.
  struct TCase {
    Integer W, H, DpiX, DpiY;
    Integer NewW, NewH, NewDpiX, NewDpiY;
  } Cases[] = {
      {100, 50, 200, 100, 100, 100, 200, 200},
      {50, 100, 200, 100, 25, 100, 100, 100},
      {40, 40, 100, 200, 80, 40, 200, 200},  // square: the width
      {40, 30, 100, 0, 40, 30, 100, 0},       // no resolution: nothing
      {40, 30, 90, 90, 40, 30, 90, 90},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " at " << c.DpiX << "x" << c.DpiY);
    TPxBitmap* Image = FIO->GetPxBitmap();
    Image->Allocate(c.W, c.H, pxpk24RGB);
    Image->Fill(0x00FF00);
    TIOParamsVals* P = FIO->GetParams();
    P->Width = c.W;
    P->Height = c.H;
    P->DpiX = c.DpiX;
    P->DpiY = c.DpiY;
    FIO->AdjustDPI();
    EXPECT_EQ(Image->GetWidth(), c.NewW);
    EXPECT_EQ(Image->GetHeight(), c.NewH);
    EXPECT_EQ(P->Width, c.NewW);
    EXPECT_EQ(P->Height, c.NewH);
    EXPECT_EQ(P->DpiX, c.NewDpiX);
    EXPECT_EQ(P->DpiY, c.NewDpiY);
    // The image was filled green, so the bottom-right pixel of the result must be green too: the
    // resize reaches the edge.
    EXPECT_EQ(Image->GetPixelRGB(c.NewW - 1, c.NewH - 1).Green, 255);
  }
}

TEST_F(PictorIOTest, AdjustDPIResizesTheAlphaChannelAndKeepsThePalette) {
  TPxBitmap* Image = FIO->GetPxBitmap();
  Image->Allocate(4, 2, pxpk8Palette);
  Image->SetPaletteEntry(1, MakeRGB(10, 20, 30));
  for (Integer x = 0; x < 4; ++x) Image->GetScanline(1)[x] = 1;
  TPxBitmap* Alpha = Image->GetAlphaChannel();
  Alpha->GetScanline(1)[3] = 9;
  TIOParamsVals* P = FIO->GetParams();
  P->Width = 4;
  P->Height = 2;
  P->DpiX = 100;
  P->DpiY = 50;
  // The 4 x 2 image at 100 x 50 dpi becomes 4 x 4. The alpha channel is resized with it, row 1's
  // value of 9 reaches row 3, and the palette colour is kept.
  FIO->AdjustDPI();
  ASSERT_EQ(Image->GetHeight(), 4);
  ASSERT_TRUE(Image->HasAlphaChannel());
  EXPECT_EQ(Image->GetAlphaChannel()->GetHeight(), 4);
  EXPECT_EQ(Image->GetAlphaChannel()->GetScanline(3)[3], 9);
  EXPECT_EQ(Image->GetAlphaChannel()->GetScanline(0)[3], 255);
  EXPECT_EQ(Image->GetPixelRGB(0, 3).Blue, 30);

  // Filtered: the image goes to 24 bits.
  FIO->FilteredAdjustDPI = true;
  P->DpiX = 50;
  P->DpiY = 100;
  // The image is now 4 x 4 square, so the width is scaled: 4 * 100 / 50 = 8. With filtering on,
  // the result is 24-bit, and the palette colour comes through as RGB.
  FIO->AdjustDPI();
  EXPECT_EQ(Image->GetPixelFormat(), pxpk24RGB);
  EXPECT_EQ(Image->GetWidth(), 8);
  EXPECT_EQ(Image->GetPixelRGB(7, 3).Blue, 30);
}

TEST_F(PictorIOTest, AutoAdjustDPIRunsAfterALoad) {
  FIO->AutoAdjustDPI = true;
  TMemoryStream Stream;
  FIO->LoadStreamFrame(&Stream, TPxLoadFormat{iftBMP}, [&](TPxLoadCall&) {
    FIO->GetPxBitmap()->Allocate(10, 6, pxpk24RGB);
    TIOParamsVals* P = FIO->GetParams();
    P->Width = 10;
    P->Height = 6;
    P->DpiX = 300;
    P->DpiY = 150;
  });
  // With AutoAdjustDPI set, the load ends with the adjustment: 6 * 300 / 150 = 12 rows.
  EXPECT_EQ(FIO->GetPxBitmap()->GetHeight(), 12);
}

// --- JPEG metadata -----------------------------------------------------------------------------------

namespace {
// An APP1 EXIF block: a little-endian TIFF header and one directory with
// XResolution, YResolution (Numerator / Denominator) and ResolutionUnit.
ztest::TBytes ExifBlock(Cardinal Numerator, Cardinal Denominator, Word Unit) {
  ztest::TByteWriter w;
  w.Text("Exif");
  // Two zero bytes follow the "Exif" text. Offsets in the block are counted from the TIFF header
  // that begins after them, which is why Tiff is recorded here.
  w.U16(0);
  const size_t Tiff = w.B.size();
  w.Text("II");
  w.U16(42);
  // The first directory starts 8 bytes into the TIFF data, right after this header.
  w.U32(8);
  w.U16(3);
  auto Entry = [&](Word Tag, Word Type, Cardinal Count, Cardinal Value) {
    w.U16(Tag);
    w.U16(Type);
    w.U32(Count);
    w.U32(Value);
  };
  // The rationals follow the 8-byte header, the 2-byte entry count, three 12-byte entries and the
  // 4-byte next-directory offset: 8 + 2 + 36 + 4 = 50.
  const Cardinal Rationals = 8 + 2 + 3 * 12 + 4;
  // Type 5 is the TIFF RATIONAL type and type 3 is SHORT, so the unit fits inside its entry while
  // both resolutions point at 8-byte values.
  Entry(282, 5, 1, Rationals);
  Entry(283, 5, 1, Rationals + 8);
  Entry(296, 3, 1, Unit);
  // A next-directory offset of zero ends the chain after this one directory.
  w.U32(0);
  EXPECT_EQ(w.B.size() - Tiff, Rationals);
  // X and Y get the same numerator and denominator.
  for (int i = 0; i < 2; ++i) {
    w.U32(Numerator);
    w.U32(Denominator);
  }
  return w.B;
}
}  // namespace

TEST_F(PictorIOTest, JpegExifResolutionReplacesAOneByOneDensity) {
  struct TCase {
    Cardinal Numerator, Denominator;
    Word Unit;
    Integer FileDpi;
    Integer Expected;
  } Cases[] = {
      {72, 1, 2, 1, 72},
      {2835, 100, 3, 1, 72},  // 28.35 per centimetre: Trunc(72.009)
      {300, 1, 2, 96, 96},    // the file's own density stays
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << c.Numerator << "/" << c.Denominator << " unit " << c.Unit);
    auto Image = MakeImage(8, 8, Gradient);
    TIOParamsVals Out;
    Out.DpiX = c.FileDpi;
    Out.DpiY = c.FileDpi;
    const ztest::TBytes Exif = ExifBlock(c.Numerator, c.Denominator, c.Unit);
    Out.JpegMarkers->AddMarker(0xE1, Exif.data(), Integer(Exif.size()));
    TMemoryStream Stream;
    bool Abort = false;
    TPxCodecProgress Progress;
    Progress.AbortFlag = &Abort;
    // The EXIF block is written into a real JPEG and read back, so JpegMetadataAfterLoad works on
    // markers that went through the writer and the reader.
    WriteJPEGStream(&Stream, Image.get(), &Out, Progress);
    Stream.SetPosition(0);
    TIOParamsVals In;
    TPxBitmap Read;
    ReadJPEGStream(&Stream, nullptr, &Read, false, false, Progress, &In);
    ASSERT_FALSE(Abort);
    // Before the metadata step, the density is still the one stored in the JPEG itself.
    ASSERT_EQ(In.DpiX, c.FileDpi);
    JpegMetadataAfterLoad(&In);
    EXPECT_TRUE(In.ExifHasData);
    EXPECT_EQ(In.DpiX, c.Expected);
    EXPECT_EQ(In.DpiY, c.Expected);
  }
}

TEST_F(PictorIOTest, JpegMetadataSkipsAnApp1ThatIsNotExif) {
  TIOParamsVals P;
  P.DpiX = P.DpiY = 1;
  const ztest::TBytes Xmp = {'h', 't', 't', 'p', ':', '/', '/'};
  const ztest::TBytes Exif = ExifBlock(200, 1, 2);
  P.JpegMarkers->AddMarker(0xE1, Xmp.data(), Integer(Xmp.size()));
  P.JpegMarkers->AddMarker(0xE1, Exif.data(), Integer(Exif.size()));
  // The first APP1 block does not start with Exif and is passed over, and the EXIF block after it
  // still sets 200 dpi.
  JpegMetadataAfterLoad(&P);
  EXPECT_EQ(P.DpiX, 200);
  // A resolution no image can have leaves the density alone.
  TIOParamsVals Huge;
  Huge.DpiX = Huge.DpiY = 1;
  const ztest::TBytes Big = ExifBlock(0xFFFFFFFF, 1, 3);
  Huge.JpegMarkers->AddMarker(0xE1, Big.data(), Integer(Big.size()));
  JpegMetadataAfterLoad(&Huge);
  EXPECT_EQ(Huge.DpiX, 1);
}

// --- Background workers ---------------------------------------------------------------------------------

TEST_F(PictorIOTest, ThreadsNoHandOffForTheOwnImage) {
  FIO->Asynchronous = true;
  bool Ran = false;
  // When the image is the component's own, HandOff refuses even with Asynchronous set, and the
  // call is not run at all.
  EXPECT_FALSE(FIO->HandOff([&] { Ran = true; }));
  EXPECT_FALSE(Ran);
}

class ThreadsPictorIO : public PictorIOTest {};

TEST_F(ThreadsPictorIO, AHandedOffCallRunsInAWorkerThatIsNotHandedOffAgain) {
  TPxBitmap Caller;
  FIO->SetAttachedPxBitmap(&Caller);
  FIO->Asynchronous = true;
  bool InWorker = false;
  bool AgainHandedOff = true;
  // Attached to a caller's image, the call runs in a worker. Inside it InWorkerThread is true, and
  // a nested HandOff is refused, so the work is not passed on a second time.
  ASSERT_TRUE(FIO->HandOff([&] {
    InWorker = FIO->InWorkerThread();
    AgainHandedOff = FIO->HandOff([] {});
    Caller.Allocate(3, 3, pxpk24RGB);
  }));
  // WaitThreads(false) returns once the worker has ended; afterwards no workers are counted and
  // the caller's image holds the worker's result.
  FIO->WaitThreads(false);
  EXPECT_TRUE(InWorker);
  EXPECT_FALSE(AgainHandedOff);
  EXPECT_FALSE(FIO->InWorkerThread());
  EXPECT_EQ(Caller.GetWidth(), 3);
  EXPECT_EQ(FIO->GetWorkerCount(), 0);

  // An exception in the worker only raises the flag.
  FIO->AbortFlag = false;
  // An exception in the worker does not reach the caller; all it leaves behind is the raised flag.
  ASSERT_TRUE(FIO->HandOff([] { throw EInvalidGraphic("bad"); }));
  FIO->WaitThreads(false);
  EXPECT_TRUE(FIO->AbortFlag);
}

namespace {
// A view with an image of its own whose window counts the update messages
// workers post.
class TPostedView : public TPlainImageView {
 public:
  using TPlainImageView::TPlainImageView;
  std::atomic<Integer> FPosted{0};
  std::atomic<Integer> FChangesSeen{0};
  void ImageChange() override { ++FChangesSeen; }

 protected:
  // Counts each PictorIOUpdateMessage the window receives and then passes the message on as usual.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == PictorIOUpdateMessage) ++FPosted;
    TPlainImageView::WndProc(Message);
  }
};
}  // namespace

TEST_F(ThreadsPictorIO, AFailedBackgroundLoadFinishesOnceAndRaisesTheFlag) {
  TPxBitmap Caller;
  FIO->SetAttachedPxBitmap(&Caller);
  FIO->Asynchronous = true;
  std::atomic<Integer> Finished{0};
  FIO->OnProgress = nullptr;
  FIO->OnFinishWork = [&](TObject*) { ++Finished; };
  // A background load of a missing file raises the flag and reports the finish exactly once.
  FIO->LoadFromFilePNG(FFolder.Path() + "/missing.png");
  FIO->WaitThreads(false);
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_EQ(Finished.load(), 1);
  EXPECT_EQ(FIO->GetWorkerCount(), 0);
}

TEST_F(ThreadsPictorIO, WaitThreadsWithAbortStopsARunningCodec) {
  TPxBitmap Caller;
  FIO->SetAttachedPxBitmap(&Caller);
  FIO->Asynchronous = true;
  FIO->OnProgress = nullptr;
  FIO->OnFinishWork = nullptr;
  TMemoryStream Stream;
  std::atomic<bool> Started{false};
  std::atomic<bool> SawAbort{false};
  ASSERT_TRUE(FIO->HandOff([&] {
    FIO->LoadStreamFrame(&Stream, TPxLoadFormat{iftBMP}, [&](TPxLoadCall& Call) {
      Started = true;
      // A codec between two rows: it stops once the flag is up.
      while (!std::atomic_ref<bool>(*Call.Progress.AbortFlag).load()) std::this_thread::yield();
      SawAbort = true;
    });
  }));
  while (!Started) std::this_thread::yield();
  FIO->WaitThreads(true);
  EXPECT_TRUE(SawAbort);
  EXPECT_EQ(FIO->GetWorkerCount(), 0);
}

TEST_F(ThreadsPictorIO, DestroyingTheComponentWaitsForItsWorker) {
  auto Caller = std::make_unique<TPxBitmap>();
  FIO->SetAttachedPxBitmap(Caller.get());
  FIO->Asynchronous = true;
  FIO->OnProgress = nullptr;
  std::atomic<bool> Go{false};
  std::atomic<Integer> Finished{0};
  FIO->OnFinishWork = [&](TObject*) { ++Finished; };
  TMemoryStream Stream;
  // A raw pointer is captured because FIO is reset while the worker may still be running.
  TTestIO* IO = FIO.get();
  ASSERT_TRUE(IO->HandOff([&Stream, &Go, IO] {
    IO->LoadStreamFrame(&Stream, TPxLoadFormat{iftBMP}, [&Go](TPxLoadCall&) {
      while (!Go) std::this_thread::yield();
    });
  }));
  Go = true;
  // Destroying the component waits for the worker, so the load's finish has been reported by the
  // time reset returns.
  FIO.reset();
  EXPECT_EQ(Finished.load(), 1);
}

TEST_F(ThreadsPictorIO, AWorkerPostsTheUpdateToTheViewsWindow) {
  for (bool DestroyFirst : {false, true}) {
    SCOPED_TRACE(DestroyFirst ? "view gone before the message" : "view alive");
    auto View = std::make_unique<TPostedView>(nullptr);
    // A window handle is created first, so the worker has a window to post its update to.
    View->HandleNeeded();
    FIO->SetAttachedPictor(View.get());
    ASSERT_FALSE(FIO->GetOwnsBitmap());
    FIO->Asynchronous = true;
    FIO->OnProgress = nullptr;
    FIO->OnFinishWork = nullptr;
    TMemoryStream Stream;
    ASSERT_TRUE(FIO->HandOff([&] {
      FIO->LoadStreamFrame(&Stream, TPxLoadFormat{iftBMP},
                           [&](TPxLoadCall&) { FIO->GetPxBitmap()->Allocate(2, 2, pxpk24RGB); });
    }));
    FIO->WaitThreads(false);
    // Nothing of the view runs in the worker: the update and the change wait
    // for the view's thread.
    EXPECT_EQ(View->FChangesSeen.load(), 0);
    EXPECT_EQ(View->FPosted.load(), 0);
    if (DestroyFirst) {
      View.reset();
      // Pumping after the view is gone must not reach the destroyed view, and the component ends
      // up with no view attached.
      Pump();
      EXPECT_EQ(FIO->GetAttachedPictor(), nullptr);
    } else {
      Pump();
      EXPECT_EQ(View->FPosted.load(), 1);
      // The view is detached before it is destroyed at the end of the pass, so the next pass
      // starts clean.
      FIO->SetAttachedPictor(nullptr);
    }
  }
}
