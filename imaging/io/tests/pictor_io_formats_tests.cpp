// The input/output component's per-format loads and saves over the real
// codecs: round trips through files and streams, transparency through the
// alpha channel, stream headers, the JPEG metadata steps, resolution to
// the view and the hand-off of count-returning loads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_view.h"
#include "imaging/io/pictor_io.h"
#include "imaging/io/tests/codecs_test_support.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "imaging/io/tests/pictor_io_test_support.h"
#include "platform/rtl/buffered_stream.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/streams.h"
#include "testing/controls_fixture.h"
#include "testing/icon_file.h"

using namespace imaging;
using namespace iotest;
using codectest::MaxDifference;

namespace {

// A view that owns its bitmap, so a loader attached to it has an image to fill and the test can
// read the view's resolution afterwards.
class TImageView : public TPxView {
 public:
  explicit TImageView(TComponent* AOwner) : TPxView(AOwner), FImage(std::make_unique<TPxBitmap>()) {}
  TPxBitmap* GetPxBitmap() override { return FImage.get(); }
  std::unique_ptr<TPxBitmap> FImage;
};

class PictorIOFormats : public TPictorIOFixture {
 protected:
  // Copies a source image into the component's bitmap, the one every save writes from.
  void Put(TPxBitmap* Image) { FIO->GetPxBitmap()->Assign(Image); }
};

// One row per format. Member pointers to the file and stream save and load calls let a single loop
// drive every format through ->*.
struct TFormatCase {
  const char* Name;
  TPxFileType FileType;
  void (TPictorIO::*SaveFile)(const std::string&);
  void (TPictorIO::*LoadFile)(const std::string&);
  void (TPictorIO::*SaveStream)(TStream*);
  void (TPictorIO::*LoadStream)(TStream*);
  Integer Tolerance;  // largest channel difference after the round trip
};

}  // namespace

// Each format is saved to a file, cleared and loaded back, then saved into a stream after five
// junk bytes and loaded from position 5. Pixels are checked against the Gradient generator itself;
// only JPEG may differ, by up to 100 per channel.
TEST_F(PictorIOFormats, RoundTripsThroughFilesAndStreams) {
  const TFormatCase Cases[] = {
      {"bmp", iftBMP, &TPictorIO::SaveToFileBMP, &TPictorIO::LoadFromFileBMP,
       &TPictorIO::SaveToStreamBMP, &TPictorIO::LoadFromStreamBMP, 0},
      {"pcx", iftPCX, &TPictorIO::SaveToFilePCX, &TPictorIO::LoadFromFilePCX,
       &TPictorIO::SaveToStreamPCX, &TPictorIO::LoadFromStreamPCX, 0},
      {"png", iftPNG, &TPictorIO::SaveToFilePNG, &TPictorIO::LoadFromFilePNG,
       &TPictorIO::SaveToStreamPNG, &TPictorIO::LoadFromStreamPNG, 0},
      {"tga", iftTGA, &TPictorIO::SaveToFileTGA, &TPictorIO::LoadFromFileTGA,
       &TPictorIO::SaveToStreamTGA, &TPictorIO::LoadFromStreamTGA, 0},
      {"ppm", iftPXM, &TPictorIO::SaveToFilePXM, &TPictorIO::LoadFromFilePXM,
       &TPictorIO::SaveToStreamPXM, &TPictorIO::LoadFromStreamPXM, 0},
      {"jpg", iftJPEG, &TPictorIO::SaveToFileJPEG, &TPictorIO::LoadFromFileJPEG,
       &TPictorIO::SaveToStreamJPEG, &TPictorIO::LoadFromStreamJPEG, 100},
      {"jp2", iftJP2, &TPictorIO::SaveToFileJP2, &TPictorIO::LoadFromFileJP2,
       &TPictorIO::SaveToStreamJP2, &TPictorIO::LoadFromStreamJP2, 0},
      {"j2k", iftJ2K, &TPictorIO::SaveToFileJ2K, &TPictorIO::LoadFromFileJ2K,
       &TPictorIO::SaveToStreamJ2K, &TPictorIO::LoadFromStreamJ2K, 0},
  };
  const auto Source = MakeImage(13, 7, Gradient);
  for (const TFormatCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    const std::string File = Name(std::string("a.") + c.Name);
    Put(Source.get());
    FFinished = 0;
    (FIO.get()->*c.SaveFile)(File);
    ASSERT_FALSE(FIO->AbortFlag);
    FIO->GetPxBitmap()->FreeImage();
    (FIO.get()->*c.LoadFile)(File);
    ASSERT_FALSE(FIO->AbortFlag);
    // FFinished was zeroed before the save, so 2 means the save and the load each finished once.
    EXPECT_EQ(FFinished.load(), 2);
    EXPECT_EQ(FIO->GetParams()->FileType, c.FileType);
    EXPECT_EQ(FIO->GetParams()->FileName, File);
    ASSERT_EQ(FIO->GetPxBitmap()->GetWidth(), 13);
    ASSERT_EQ(FIO->GetPxBitmap()->GetHeight(), 7);
    EXPECT_LE(MaxDifference(FIO->GetPxBitmap(), Gradient), c.Tolerance);

    // A stream after other bytes: the load starts where the data start and
    // ends at their end.
    TMemoryStream Stream;
    // The five bytes put the encoded data at position 5, which is where the stream load is
    // started.
    Stream.WriteBuffer("junk!", 5);
    Put(Source.get());
    (FIO.get()->*c.SaveStream)(&Stream);
    ASSERT_FALSE(FIO->AbortFlag);
    Stream.SetPosition(5);
    FIO->GetPxBitmap()->FreeImage();
    (FIO.get()->*c.LoadStream)(&Stream);
    ASSERT_FALSE(FIO->AbortFlag);
    // A stream load reports no file name, even right after a file load set one.
    EXPECT_EQ(FIO->GetParams()->FileName, "");
    EXPECT_EQ(FIO->GetParams()->FileType, c.FileType);
    ASSERT_EQ(FIO->GetPxBitmap()->GetWidth(), 13);
    EXPECT_LE(MaxDifference(FIO->GetPxBitmap(), Gradient), c.Tolerance);
  }
}

TEST_F(PictorIOFormats, TiffRoundTripsAndHeadedImagesFollowEachOther) {
  const auto Source = MakeImage(9, 5, Gradient);
  Put(Source.get());
  FIO->SaveToFileTIFF(Name("a.tif"));
  ASSERT_FALSE(FIO->AbortFlag);
  FIO->GetPxBitmap()->FreeImage();
  // The TIFF loads return the number of images read, 1 for a lone image.
  EXPECT_EQ(FIO->LoadFromFileTIFF(Name("a.tif")), 1);
  EXPECT_EQ(FIO->GetParams()->FileType, iftTIFF);
  EXPECT_EQ(MaxDifference(FIO->GetPxBitmap(), Gradient), 0);

  // Two headed images in one stream, behind other bytes.
  FIO->StreamHeaders = true;
  TMemoryStream Stream;
  Stream.WriteBuffer("abc", 3);
  const auto Second = MakeImage(4, 6, Pattern);
  Put(Source.get());
  FIO->SaveToStreamTIFF(&Stream);
  // Recorded so the test can check that the first load leaves the stream exactly at the end of its
  // own image, where the second load then starts.
  const int64_t FirstEnd = Stream.GetPosition();
  Put(Second.get());
  FIO->SaveToStreamTIFF(&Stream);
  Stream.SetPosition(3);
  EXPECT_EQ(FIO->LoadFromStreamTIFF(&Stream), 1);
  EXPECT_EQ(Stream.GetPosition(), FirstEnd);
  EXPECT_EQ(MaxDifference(FIO->GetPxBitmap(), Gradient), 0);
  EXPECT_EQ(FIO->LoadFromStreamTIFF(&Stream), 1);
  EXPECT_EQ(Stream.GetPosition(), Stream.GetSize());
  EXPECT_EQ(MaxDifference(FIO->GetPxBitmap(), Pattern), 0);

  // A wrong tag: refused, 0.
  Stream.SetPosition(0);
  // Position 0 puts the three leading bytes where a header is expected.
  EXPECT_EQ(FIO->LoadFromStreamTIFF(&Stream), 0);
  EXPECT_TRUE(FIO->AbortFlag);
}

TEST_F(PictorIOFormats, PcxStreamsReadTheirEndPaletteWhereTheDataEnd) {
  // 8-bit PCX keeps its palette after the pixel data: a reader told the
  // wrong length looks for it in the wrong place.
  const auto Source = MakeImage(10, 6, Pattern);
  TIOParamsVals* P = FIO->GetParams();
  for (bool Headers : {false, true}) {
    SCOPED_TRACE(Headers ? "headed" : "bare");
    FIO->StreamHeaders = Headers;
    TMemoryStream Stream;
    // Seven leading bytes make the PCX data start mid-stream.
    Stream.WriteBuffer("0123456", 7);
    Put(Source.get());
    // Eight bits in one sample choose the layout that ends with a palette.
    P->BitsPerSample = 8;
    P->SamplesPerPixel = 1;
    FIO->SaveToStreamPCX(&Stream);
    // Only a header says where the data end.
    if (Headers) Stream.WriteBuffer("trailing", 8);
    // Without headers nothing follows the file, so the end of the stream is the end of the data
    // and the palette is found there. With headers, the eight trailing bytes are skipped by the
    // length the header gives.
    Stream.SetPosition(7);
    FIO->LoadFromStreamPCX(&Stream);
    ASSERT_FALSE(FIO->AbortFlag);
    EXPECT_EQ(MaxDifference(FIO->GetPxBitmap(), Pattern), 0);
  }
}

// Alpha 0 at (3, 2) and 128 at (1, 1) are written into the plane. After a PNG and a TGA round trip
// both values must come back, and the untouched (0, 0) must read 255.
TEST_F(PictorIOFormats, TransparencyTravelsThroughTheAlphaChannel) {
  const auto Source = MakeImage(6, 4, Gradient);
  for (const char* Ext : {"png", "tga"}) {
    SCOPED_TRACE(Ext);
    Put(Source.get());
    TPxBitmap* Alpha = FIO->GetPxBitmap()->GetAlphaChannel();
    Alpha->GetScanline(2)[3] = 0;
    Alpha->GetScanline(1)[1] = 128;
    Alpha->SetFull(false);
    const std::string File = Name(std::string("t.") + Ext);
    // The first letter of the extension tells png from tga.
    if (Ext[0] == 'p') {
      FIO->SaveToFilePNG(File);
      FIO->GetPxBitmap()->FreeImage();
      FIO->LoadFromFilePNG(File);
    } else {
      FIO->SaveToFileTGA(File);
      FIO->GetPxBitmap()->FreeImage();
      FIO->LoadFromFileTGA(File);
    }
    ASSERT_FALSE(FIO->AbortFlag);
    ASSERT_TRUE(FIO->GetPxBitmap()->HasAlphaChannel());
    TPxBitmap* Read = FIO->GetPxBitmap()->GetAlphaChannel();
    EXPECT_EQ(Read->GetScanline(2)[3], 0);
    EXPECT_EQ(Read->GetScanline(1)[1], 128);
    EXPECT_EQ(Read->GetScanline(0)[0], 255);
  }
}

TEST_F(PictorIOFormats, IconAndCursorMasksBecomeTheAlphaChannel) {
  // A 2 x 2 image of 32 bits (blue, green, red, alpha), bottom row first,
  // with its AND mask.
  auto Icon = [](Word Type) {
    ztest::TByteWriter w;
    // A 40-byte bitmap header: width 2, height 4 (the image and its mask stacked), one plane, 32
    // bits, no compression, and zero in every other field.
    w.U32(40).U32(2).U32(4).U16(1).U16(32).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    // The bottom row is red opaque, then green with alpha 0. The top row is blue opaque, then grey
    // 9 with alpha 77.
    const Byte Pixels[4][4] = {{0, 0, 255, 255}, {0, 255, 0, 0}, {255, 0, 0, 255}, {9, 9, 9, 77}};
    for (const auto& p : Pixels) w.U8(p[0]).U8(p[1]).U8(p[2]).U8(p[3]);
    // The AND mask is two rows of four zero bytes, so the zero alpha at (1, 1) comes from the
    // pixel's own alpha byte.
    w.U32(0).U32(0);
    const ztest::TBytes File = ztest::IconFile(Type, {{2, 2, 0, 1, Word(Type == 2 ? 1 : 32), w.B}});
    return std::string(File.begin(), File.end());
  };
  for (Word Type : {Word(1), Word(2)}) {
    SCOPED_TRACE(Type);
    const std::string File = Name(Type == 1 ? "a.ico" : "a.cur");
    ztest::WriteFile(File, Icon(Type));
    if (Type == 1)
      FIO->LoadFromFileICO(File);
    else
      FIO->LoadFromFileCUR(File);
    ASSERT_FALSE(FIO->AbortFlag);
    EXPECT_EQ(FIO->GetParams()->FileType, Type == 1 ? iftICO : iftCUR);
    ASSERT_TRUE(FIO->GetPxBitmap()->HasAlphaChannel());
    TPxBitmap* Alpha = FIO->GetPxBitmap()->GetAlphaChannel();
    // The top row is the file's second: blue opaque, then alpha 77.
    EXPECT_EQ(Alpha->GetScanline(0)[0], 255);
    EXPECT_EQ(Alpha->GetScanline(0)[1], 77);
    // Scanline 1 is the file's first row; its right pixel, the green one, carries alpha 0.
    EXPECT_EQ(Alpha->GetScanline(1)[1], 0);

    // The same bytes must also load with an alpha channel when they come from a stream.
    TMemoryStream Stream;
    Stream.WriteBuffer(Icon(Type).data(), Integer(Icon(Type).size()));
    Stream.SetPosition(0);
    if (Type == 1)
      FIO->LoadFromStreamICO(&Stream);
    else
      FIO->LoadFromStreamCUR(&Stream);
    EXPECT_FALSE(FIO->AbortFlag);
    EXPECT_TRUE(FIO->GetPxBitmap()->HasAlphaChannel());
  }
}

// The alpha channel a load makes from the codec's mask is a plane of its
// own: counted with the rest of the picture, a picture that then takes more
// than the memory there is keeps no alpha and raises the flag.
TEST_F(PictorIOFormats, TheAlphaPlaneIsCountedInTheMemoryBudget) {
  // Puts the cap back to 4 GiB however the test leaves, even through an assertion that returns
  // early.
  struct TCap {
    ~TCap() { plat::SetDecodeMemoryCap(uint64_t{4} << 30); }
  } Restore;
  const auto Source = MakeImage(300, 300, Gradient);
  Put(Source.get());
  TPxBitmap* Alpha = FIO->GetPxBitmap()->GetAlphaChannel();
  // The alpha value equals x, one byte per pixel, so the plane is 300 x 300 = 90000 bytes and (77,
  // 5) holds 77.
  for (Integer y = 0; y < 300; ++y)
    for (Integer x = 0; x < 300; ++x) Alpha->GetScanline(y)[x] = Byte(x);
  Alpha->SetFull(false);
  FIO->SaveToFilePNG(Name("alpha.png"));
  ASSERT_FALSE(FIO->AbortFlag);
  // The reader's own share (pixels, mask and a row) fits; with the alpha
  // plane it does not.
  plat::SetDecodeMemoryCap(400000);
  FIO->GetPxBitmap()->FreeImage();
  FIO->LoadFromFilePNG(Name("alpha.png"));
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_FALSE(FIO->GetPxBitmap()->HasAlphaChannel());
  // With the cap restored, the same file loads fully, alpha included.
  plat::SetDecodeMemoryCap(uint64_t{4} << 30);
  FIO->LoadFromFilePNG(Name("alpha.png"));
  EXPECT_FALSE(FIO->AbortFlag);
  ASSERT_TRUE(FIO->GetPxBitmap()->HasAlphaChannel());
  EXPECT_EQ(FIO->GetPxBitmap()->GetAlphaChannel()->GetScanline(5)[77], 77);
}

// RawGifEncoder and RawGifDecoder are installed for both the save and the load. The transparent
// colour is the pixel at (0, 0) and the background the one at (1, 0). GifTransparent is cleared
// before loading, so any transparency found must come from the file. After the load the reported
// background is the transparent colour, and (0, 0) gets alpha 0.
TEST_F(PictorIOFormats, GifFramesTransparencyAndBackground) {
  TIOParamsVals* P = FIO->GetParams();
  P->GifLZWCompressor = RawGifEncoder;
  P->GifLZWDecompressor = RawGifDecoder;
  const auto Source = MakeImage(5, 3, Pattern);
  Put(Source.get());
  P->BitsPerSample = 8;
  P->GifTransparent = true;
  P->GifTransparentColor = Pattern(0, 0);
  P->GifBackground = Pattern(1, 0);
  FIO->SaveToFileGIF(Name("a.gif"));
  ASSERT_FALSE(FIO->AbortFlag);
  P->GifTransparent = false;
  EXPECT_EQ(FIO->LoadFromFileGIF(Name("a.gif")), 1);
  ASSERT_FALSE(FIO->AbortFlag);
  EXPECT_EQ(FIO->GetParams()->FileType, iftGIF);
  EXPECT_EQ(FIO->GetBackground(), RGBToTColor(Pattern(0, 0)));
  ASSERT_TRUE(FIO->GetPxBitmap()->HasAlphaChannel());
  EXPECT_EQ(FIO->GetPxBitmap()->GetAlphaChannel()->GetScanline(0)[0], 0);

  TMemoryStream Stream;
  FIO->SaveToStreamGIF(&Stream);
  Stream.SetPosition(0);
  // The same image saved to a stream loads back from position 0 as one image.
  EXPECT_EQ(FIO->LoadFromStreamGIF(&Stream), 1);

  // Without a decoder the read stops with the flag at the frame's pixels.
  const TNoDefaultCoders NoCoders;
  P->GifLZWDecompressor = nullptr;
  FIO->LoadFromFileGIF(Name("a.gif"));
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_EQ(FIO->GetParams()->FileType, iftGIF);
}

// One IPTC item is saved, and StreamHeaders makes the stream begin with the four bytes JFIF. After
// the list is cleared, the load must skip that header, stop just before the four bytes appended
// after the image, and bring the item back.
TEST_F(PictorIOFormats, JpegMetadataThroughTheWrappers) {
  const auto Source = MakeImage(8, 8, Gradient);
  Put(Source.get());
  TIOParamsVals* P = FIO->GetParams();
  P->IptcInfo->AddItem(2, 120, 9, "a caption");
  TPxIPTCInfoList Expected;
  Expected.AddItem(2, 120, 9, "a caption");
  FIO->StreamHeaders = true;
  TMemoryStream Stream;
  FIO->SaveToStreamJPEG(&Stream);
  const auto* Bytes = static_cast<const Byte*>(Stream.GetMemory());
  EXPECT_EQ(std::string(Bytes, Bytes + 4), "JFIF");
  Stream.WriteBuffer("next", 4);
  // The header is skipped even without StreamHeaders; the IPTC data came
  // back through the APP13 marker.
  FIO->StreamHeaders = false;
  P->IptcInfo->Clear();
  Stream.SetPosition(0);
  FIO->LoadFromStreamJPEG(&Stream);
  ASSERT_FALSE(FIO->AbortFlag);
  EXPECT_EQ(Stream.GetPosition(), Stream.GetSize() - 4);
  EXPECT_TRUE(*P->IptcInfo == Expected);
}

// The view's resolution is set to 50 before each load. Afterwards the view holds the loaded DpiX
// only where that load path passes resolution on: BMP from files only, PNG from files and streams,
// PPM from neither.
TEST_F(PictorIOFormats, ResolutionReachesTheViewFromTheLoadsThatGiveIt) {
  TImageView View(nullptr);
  FIO->SetAttachedPictor(&View);
  const auto Source = MakeImage(4, 4, Gradient);
  struct TCase {
    const char* Leaf;
    void (TPictorIO::*Save)(const std::string&);
    void (TPictorIO::*LoadFile)(const std::string&);
    void (TPictorIO::*LoadStream)(TStream*);
    bool FromFile;
    bool FromStream;
  } Cases[] = {
      {"a.bmp", &TPictorIO::SaveToFileBMP, &TPictorIO::LoadFromFileBMP, &TPictorIO::LoadFromStreamBMP,
       true, false},
      {"a.png", &TPictorIO::SaveToFilePNG, &TPictorIO::LoadFromFilePNG, &TPictorIO::LoadFromStreamPNG,
       true, true},
      {"a.ppm", &TPictorIO::SaveToFilePXM, &TPictorIO::LoadFromFilePXM, &TPictorIO::LoadFromStreamPXM,
       false, false},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Leaf);
    Put(Source.get());
    FIO->GetParams()->DpiX = 200;
    FIO->GetParams()->DpiY = 200;
    (FIO.get()->*c.Save)(Name(c.Leaf));
    View.SetDPI(50, 50);
    (FIO.get()->*c.LoadFile)(Name(c.Leaf));
    // Compared with the DpiX the load reported rather than with the saved 200.
    EXPECT_EQ(View.GetDpiX(), c.FromFile ? FIO->GetParams()->DpiX : 50);
    View.SetDPI(50, 50);
    // A read-only buffered stream over the saved file feeds the stream load.
    TBufferedFileStream File(Name(c.Leaf), fmOpenRead);
    (FIO.get()->*c.LoadStream)(&File);
    EXPECT_EQ(View.GetDpiX(), c.FromStream ? FIO->GetParams()->DpiX : 50);
  }
}

class ThreadsPictorIOFormats : public PictorIOFormats {};

// With Asynchronous set, a load into the component's own image still runs at once and returns its
// count, 1. With a caller's bitmap attached, the load goes to a worker and returns -1 at once.
// After WaitThreads, the count, the caller's width and the flag show the worker's result.
TEST_F(ThreadsPictorIOFormats, ACountingLoadHandedToAWorkerReturnsMinusOne) {
  TIOParamsVals* P = FIO->GetParams();
  P->GifLZWCompressor = RawGifEncoder;
  P->GifLZWDecompressor = RawGifDecoder;
  const auto Source = MakeImage(5, 3, Pattern);
  Put(Source.get());
  FIO->SaveToFileGIF(Name("a.gif"));
  ASSERT_FALSE(FIO->AbortFlag);

  // The own image never goes to a worker.
  FIO->Asynchronous = true;
  EXPECT_EQ(FIO->LoadFromFileGIF(Name("a.gif")), 1);

  TPxBitmap Caller;
  FIO->SetAttachedPxBitmap(&Caller);
  // Zeroed so the 1 seen after waiting can only come from the worker's load.
  P->GifImageCount = 0;
  EXPECT_EQ(FIO->LoadFromFileGIF(Name("a.gif")), -1);
  FIO->WaitThreads(false);
  EXPECT_EQ(P->GifImageCount, 1);
  EXPECT_EQ(Caller.GetWidth(), 5);
  EXPECT_FALSE(FIO->AbortFlag);
}
