/*
 * Tests the GIF reader and writer against hand-built files, ImageMagick and giflib. MakeGif builds
 * files whose image data are raw indexes rather than LZW codes, so reads of them plug in
 * iotest::RawGifDecoder. Writes plug in LiteralEncoder, a minimal real LZW encoder, or use the
 * library's default coders. Read and Write wrap the stream functions, and TRead keeps one read's
 * bitmap, parameters, mask and progress probe together. Tests that hold a TNoDefaultCoders and
 * give no coder expect the read or write to abort.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codecs_test_support.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/gif_codec.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "imaging/core/px_utils.h"
#include "testing/byte_writer.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

using namespace imaging;
using namespace codectest;

namespace {

// One frame for MakeGif: its position and size, an optional graphic control extension with flags,
// delay and transparent index, an optional local table, interlacing and a comment.
struct TFrameSpec {
  Integer X = 0, Y = 0, W = 2, H = 2;
  bool Gce = true;
  // Bit 0 is the transparency flag; the decoding test expects GifTransparent exactly when it is
  // set.
  Byte GceFlags = 0;
  Integer Delay = 0;
  Byte TransIndex = 0;
  std::vector<TPxRGBTriple> Local;  // empty: none
  bool Interlaced = false;
  std::string Comment;
  std::vector<Byte> Indexes;  // stored raw: only the test decoder reads them
};

ztest::TByteWriter& Table(ztest::TByteWriter& B, const std::vector<TPxRGBTriple>& T) {
  for (const auto& C : T) B.U8(C.Red).U8(C.Green).U8(C.Blue);
  return B;
}

// Returns the smallest exponent of at least 1 whose power of two holds Count entries: 2 entries
// give 1, 3 or 4 give 2, and 5 give 3.
Byte TableBits(size_t Count) {
  Byte Bits = 1;
  while ((size_t{1} << Bits) < Count) ++Bits;
  return Bits;
}

// Writes a 40x30 GIF89a screen with aspect byte 49 and Background as its background index. Each
// frame then gets an optional comment, a plain-text extension, the control extension, the
// descriptor, the local table and the data, and the trailer ends the file. Comments and index
// lists must each fit one 255-byte sub-block.
std::string MakeGif(const std::vector<TFrameSpec>& Frames, const std::vector<TPxRGBTriple>& Global,
                    Byte Background = 0) {
  ztest::TByteWriter B;
  B.Text("GIF89a").U16(40).U16(30);
  // The flag byte has 0x80 for a global table and TableBits - 1 as its size field, so the
  // four-entry kGlobal gives 0x81; with no table the byte is 0 and no entries follow.
  B.U8(Global.empty() ? 0 : static_cast<uint8_t>(0x80 | (TableBits(Global.size()) - 1)))
      .U8(Background)
      .U8(49);
  Table(B, Global);
  for (const auto& F : Frames) {
    if (!F.Comment.empty())
      B.U8('!').U8(0xFE).U8(static_cast<uint8_t>(F.Comment.size())).Text(F.Comment).U8(0);
    B.U8('!').U8(0x01).U8(2).U8(7).U8(7).U8(0);  // a plain-text extension, skipped
    if (F.Gce) B.U8('!').U8(0xF9).U8(4).U8(F.GceFlags).U16(static_cast<uint16_t>(F.Delay)).U8(F.TransIndex).U8(0);
    B.U8(',').U16(static_cast<uint16_t>(F.X)).U16(static_cast<uint16_t>(F.Y));
    B.U16(static_cast<uint16_t>(F.W)).U16(static_cast<uint16_t>(F.H));
    B.U8(static_cast<uint8_t>((F.Local.empty() ? 0 : 0x80 | (TableBits(F.Local.size()) - 1)) |
                              (F.Interlaced ? 0x40 : 0)));
    Table(B, F.Local);
    // Minimum code size 2, then a single sub-block holding the indexes as they are.
    B.U8(2).U8(static_cast<uint8_t>(F.Indexes.size()));
    B.Raw(F.Indexes).U8(0);
  }
  B.U8(';');
  return std::string(B.B.begin(), B.B.end());
}

// Real LZW of literal codes only, with a clear code before the table would
// widen the codes: what any GIF decoder reads.
void LiteralEncoder(TStream* Stream, Integer Height, Integer Width, Integer Bits, const Byte* Pixels,
                    bool) {
  // The code size is at least 2; Clear is 2^CodeSize, the end code is Clear + 1, and every code is
  // CodeSize + 1 bits wide.
  const int CodeSize = std::max(Bits, 2);
  const int Clear = 1 << CodeSize;
  std::vector<Byte> Data;
  uint32_t Acc = 0;
  int Count = 0;
  auto Emit = [&](int Code) {
    Acc |= uint32_t(Code) << Count;
    Count += CodeSize + 1;
    while (Count >= 8) {
      Data.push_back(static_cast<Byte>(Acc & 0xFF));
      Acc >>= 8;
      Count -= 8;
    }
  };
  Emit(Clear);
  int Since = 0;
  for (Integer i = 0; i < Width * Height; ++i) {
    // After a clear, the decoder adds one table entry per literal except the first, so k literals
    // leave the next code at Clear + 1 + k. Clearing after Clear - 2 literals keeps that below 2 *
    // Clear, the point at which the width would grow. With CodeSize 2 this gives Clear 4, 3-bit
    // codes, a clear after every two literals, and a next code of at most 7.
    if (Since == Clear - 2) {
      Emit(Clear);
      Since = 0;
    }
    Emit(Pixels[i]);
    ++Since;
  }
  Emit(Clear + 1);
  if (Count > 0) Data.push_back(static_cast<Byte>(Acc & 0xFF));
  const Byte Size = static_cast<Byte>(CodeSize);
  Stream->Write(&Size, 1);
  // The data go out in sub-blocks of at most 255 bytes, each after its length byte, and a
  // zero-length block ends them.
  for (size_t Pos = 0; Pos < Data.size(); Pos += 255) {
    const Byte N = static_cast<Byte>(std::min<size_t>(255, Data.size() - Pos));
    Stream->Write(&N, 1);
    Stream->Write(Data.data() + Pos, N);
  }
  const Byte End = 0;
  Stream->Write(&End, 1);
}

const std::vector<TPxRGBTriple> kGlobal = {{0, 0, 0}, {255, 255, 255}, {0, 0, 200}, {0, 200, 0}};

// Five 2x2 frames at (i, 2i) with delays of 10 + i and comments "frame i". Frame 2 alone is 3x1
// and interlaced, is transparent at index 1 and has a two-entry local table. Reading it gives
// position (2, 4), delay 12, and the local table's second colour as the transparent colour.
std::vector<TFrameSpec> FiveFrames() {
  std::vector<TFrameSpec> F(5);
  for (Integer i = 0; i < 5; ++i) {
    F[size_t(i)].X = i;
    F[size_t(i)].Y = 2 * i;
    F[size_t(i)].Delay = 10 + i;
    F[size_t(i)].Comment = "frame " + std::to_string(i);
    F[size_t(i)].Indexes = {0, 1, 2, 3};
  }
  F[2].W = 3;
  F[2].H = 1;
  F[2].GceFlags = 1;
  F[2].TransIndex = 1;
  F[2].Interlaced = true;
  F[2].Local = {{10, 20, 30}, {40, 50, 60}};
  F[2].Indexes = {0, 1, 0};
  return F;
}

struct TRead {
  TPxBitmap Bitmap;
  TIOParamsVals Params;
  std::unique_ptr<TPxMask> Mask;
  TProgressProbe Probe;
  // Starts at -1, so a count the reader never sets shows up.
  Integer Frames = -1;
};

std::unique_ptr<TRead> Read(const std::string& File, Integer Index, bool ParamsOnly,
                            bool WithDecoder = false) {
  auto R = std::make_unique<TRead>();
  R->Params.GifImageIndex = Index;
  if (WithDecoder) R->Params.GifLZWDecompressor = iotest::RawGifDecoder;  // reads what MakeGif stores
  auto S = StreamOf(File);
  ReadGIFStream(S.get(), &R->Bitmap, R->Frames, false, R->Mask, ParamsOnly, R->Probe.Progress,
                &R->Params);
  return R;
}

// Frame 2's position, size, delay and transparency come from its own blocks, the background is
// kGlobal[2] through index 2, and Frames and GifImageCount both come out as 2.
TEST(GifCodec, WithoutADecoderTheWantedFrameIsDescribedAndTheReadAborts) {
  const iotest::TNoDefaultCoders NoCoders;
  auto R = Read(MakeGif(FiveFrames(), kGlobal, 2), 2, false);
  EXPECT_TRUE(R->Probe.Aborted);
  EXPECT_EQ(R->Frames, 2);
  EXPECT_EQ(R->Params.GifImageCount, 2);
  EXPECT_EQ(R->Params.GifVersion, std::string("GIF89a\0", 7));
  EXPECT_EQ(R->Params.GifScreenWidth, 40);
  EXPECT_EQ(R->Params.GifScreenHeight, 30);
  EXPECT_EQ(R->Params.GifAspectRatio, 49);
  EXPECT_EQ(R->Params.GifBackground, (TPxRGBTriple{0, 0, 200}));
  EXPECT_EQ(R->Params.GifXPos, 2);
  EXPECT_EQ(R->Params.GifYPos, 4);
  EXPECT_EQ(R->Params.Width, 3);
  EXPECT_EQ(R->Params.Height, 1);
  EXPECT_EQ(R->Params.GifDelayTime, 12);
  EXPECT_TRUE(R->Params.GifTransparent);
  EXPECT_EQ(R->Params.GifTransparentColor, (TPxRGBTriple{40, 50, 60}));
  EXPECT_TRUE(R->Params.GifInterlaced);
  EXPECT_EQ(R->Params.ColorMapCount, 0);  // the table comes only after the pixels
  EXPECT_EQ(R->Bitmap.GetWidth(), 0);
  EXPECT_EQ(R->Mask, nullptr);
}

// A parameters-only read goes past the wanted frame to count all five frames and collect all five
// comments. The colour map and the bit count still come from frame 2's two-entry local table, and
// progress goes 0, 30, 100.
TEST(GifCodec, ParamsOnlyCountsEveryFrameAndCollectsEveryComment) {
  auto R = Read(MakeGif(FiveFrames(), kGlobal), 2, true);
  EXPECT_FALSE(R->Probe.Aborted);
  EXPECT_EQ(R->Frames, 5);
  ASSERT_EQ(R->Params.GifComments->GetCount(), 5);
  EXPECT_EQ(R->Params.GifComments->Get(4), "frame 4");
  ASSERT_EQ(R->Params.ColorMapCount, 2);
  EXPECT_EQ(R->Params.ColorMap[1], (TPxRGBTriple{40, 50, 60}));
  EXPECT_EQ(R->Params.BitsPerSample, 1);
  EXPECT_EQ(R->Params.GifDelayTime, 12);
  EXPECT_EQ(R->Probe.Reports, (std::vector<Integer>{0, 30, 100}));
}

TEST(GifCodec, DecodedFramesGiveColoursBitsAndTheTransparencyMask) {
  struct TCase {
    const char* Name;
    TFrameSpec Frame;
    std::vector<TPxRGBTriple> Global;
    TPxPixelKind Kind;
    std::vector<TPxRGBTriple> Pixels;
    std::vector<Integer> Mask;
  } Cases[] = {
      {"no control extension", {0, 0, 2, 2, false, 0, 0, 0, {}, false, "", {0, 1, 2, 3}}, kGlobal,
       pxpk24RGB, {{0, 0, 0}, {255, 255, 255}, {0, 0, 200}, {0, 200, 0}}, {255, 255, 255, 255}},
      {"transparent index", {0, 0, 2, 2, true, 1, 0, 3, {}, false, "", {3, 1, 3, 0}}, kGlobal,
       pxpk24RGB, {{0, 200, 0}, {255, 255, 255}, {0, 200, 0}, {0, 0, 0}}, {0, 255, 0, 255}},
      {"black and white table", {0, 0, 2, 2, true, 0, 0, 0, {}, false, "", {1, 0, 0, 1}},
       {{0, 0, 0}, {255, 255, 255}}, pxpk1Bit,
       {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}}, {255, 255, 255, 255}},
      {"index past the table", {0, 0, 2, 1, true, 0, 0, 0, {{1, 2, 3}, {4, 5, 6}}, false, "", {1, 9}},
       {}, pxpk24RGB, {{4, 5, 6}, {0, 0, 0}}, {255, 255}},
  };
  // Without a control extension every pixel is opaque, and transparent index 3 clears the mask
  // where index 3 lies. A two-entry table of black and white gives a 1-bit bitmap. Index 9, past a
  // two-entry local table with no global one, reads as zero.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto R = Read(MakeGif({C.Frame}, C.Global), 0, false, true);
    ASSERT_FALSE(R->Probe.Aborted);
    EXPECT_EQ(R->Frames, 1);
    ASSERT_EQ(R->Bitmap.GetPixelFormat(), C.Kind);
    EXPECT_EQ(R->Params.GifTransparent, (C.Frame.GceFlags & 1) != 0);
    for (size_t i = 0; i < C.Pixels.size(); ++i) {
      // Pixel i sits at column i % W of row i / W.
      const auto x = static_cast<Integer>(i) % C.Frame.W, y = static_cast<Integer>(i) / C.Frame.W;
      EXPECT_EQ(R->Bitmap.GetPixelRGB(x, y), C.Pixels[i]) << i;
      EXPECT_EQ(R->Mask->GetPixel(x, y), C.Mask[i]) << i;
    }
    // Decoding adds a report at 70 between 30 and 100.
    EXPECT_EQ(R->Probe.Reports, (std::vector<Integer>{0, 30, 70, 100}));
  }
}

TEST(GifCodec, DamagedFilesEndTheReadSafely) {
  TFrameSpec Plain;
  Plain.Indexes = {0, 1, 0, 1};
  const std::string Good = MakeGif({Plain}, kGlobal, 250);  // background past the table
  // "Header only" keeps the 13-byte header and kGlobal's 12-byte table, and "short global table"
  // stops inside that table. "Cut in the descriptor" drops the last 14 bytes: the 8 after the
  // descriptor and 6 of its 10. The last two cases end without an abort but also without a bitmap.
  struct TCase {
    const char* Name;
    std::string File;
    bool Abort;
  } Cases[] = {
      {"no signature", "GIX89a" + Good.substr(6), true},
      {"header only", Good.substr(0, 13 + 12), true},
      {"short global table", Good.substr(0, 20), true},
      {"no colour table at all", MakeGif({Plain}, {}), true},
      // A sub-block length running past the end: the skip must stop.
      {"stale length", Good.substr(0, 13 + 12) + std::string("!\x01\xF0xx", 5), false},
      {"cut in the descriptor", Good.substr(0, Good.size() - 14), false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (const bool ParamsOnly : {false, true}) {
      auto R = Read(C.File, 0, ParamsOnly, true);
      EXPECT_EQ(R->Probe.Aborted, C.Abort);
      EXPECT_EQ(R->Bitmap.GetWidth(), 0);
    }
  }
  auto R = Read(Good, 0, false, true);
  EXPECT_FALSE(R->Probe.Aborted);
  // The background index 250 lies past the four-entry table and gives a zero triple.
  EXPECT_EQ(R->Params.GifBackground, TPxRGBTriple{});
}

// Writes B into memory and returns every byte written, with Abort taken from the probe.
std::string Write(TPxBitmap* B, TIOParamsVals& Params, bool& Abort) {
  TProgressProbe Probe;
  TMemoryStream S;
  WriteGIFStream(&S, B, &Params, Probe.Progress);
  Abort = Probe.Aborted;
  return BytesOf(S);
}

TEST(GifCodec, WriterLayoutWithoutAnEncoderStopsAfterTheDescriptor) {
  const iotest::TNoDefaultCoders NoCoders;
  auto Image = MakeImage(6, 5, Shades);
  struct TCase {
    Integer Bits;
    std::string Version;
    Byte Flags;
    std::string Signature;
  } Cases[] = {{1, "GIF89a", 0x80, "GIF89a"},
               {4, "GIF87a", 0xB3, "GIF87a"},
               {8, "GIF89a", 0xF7, "GIF89a"},
               {16, "GIF8", 0xF7, "GIF89a"}};  // clamped to 8 bits; the version completed
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Bits);
    TIOParamsVals Params;
    Params.BitsPerSample = C.Bits;
    Params.GifVersion = C.Version;
    bool Abort = false;
    const std::string File = Write(Image.get(), Params, Abort);
    EXPECT_TRUE(Abort);
    // With no encoder, the file stops after the 13-byte header, a table of 2^Bits entries, the
    // 8-byte control extension and the 10-byte descriptor. The flag byte holds 0x80 and puts Bits
    // - 1 in both the colour resolution and size fields, so 4 bits give 0x80 | 0x30 | 0x03 = 0xB3.
    // A request for 16 bits is written as 8.
    const Integer Entries = 1 << std::min<Integer>(C.Bits, 8);
    ASSERT_EQ(File.size(), size_t(13 + 3 * Entries + 8 + 10));
    EXPECT_EQ(File.substr(0, 6), C.Signature);
    // Byte 6 is the low byte of the screen width, 6.
    EXPECT_EQ(Byte(File[6]), 6);
    EXPECT_EQ(Byte(File[10]), C.Flags);
    if (C.Bits == 1) {
      EXPECT_EQ(File.substr(13, 6), std::string("\0\0\0\xFF\xFF\xFF", 6));
    }
    EXPECT_EQ(File.substr(13 + 3 * size_t(Entries), 3), "\x21\xF9\x04");
    EXPECT_EQ(Byte(File[13 + 3 * size_t(Entries) + 8]), 0x2C);
  }
}

TEST(GifCodec, CommentsAreSplitIntoSubBlocksAndEmptyOnesLeftOut) {
  auto Image = MakeImage(4, 4, Shades);
  TIOParamsVals Params;
  Params.GifLZWCompressor = LiteralEncoder;
  const std::string Long(300, 'c');
  Params.GifComments->Add(Long);
  Params.GifComments->Add("");
  Params.GifComments->Add("after");
  bool Abort = true;
  const std::string File = Write(Image.get(), Params, Abort);
  EXPECT_FALSE(Abort);
  EXPECT_EQ(File.back(), ';');
  auto R = Read(File, 0, true);
  EXPECT_FALSE(R->Probe.Aborted);
  EXPECT_EQ(R->Frames, 1);
  // The 300-character comment comes back as two entries that join to the original, the empty one
  // is left out, and "after" follows, three in all.
  ASSERT_EQ(R->Params.GifComments->GetCount(), 3);
  EXPECT_EQ(R->Params.GifComments->Get(0) + R->Params.GifComments->Get(1), Long);
  EXPECT_EQ(R->Params.GifComments->Get(2), "after");
}

TEST(GifCodec, PeersReadWhatIsWrittenAndDescribeTheSameFrames) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ztest::TTempFolder Tmp;
  // Four colours, so the table holds each exactly.
  auto Image = MakeImage(9, 7, [](Integer x, Integer y) { return kGlobal[size_t((x + 2 * y) % 4)]; });
  // Both the 2-bit and the 8-bit write must come back through ImageMagick's PPM with no channel
  // differing.
  for (const Integer Bits : {2, 8}) {
    SCOPED_TRACE(Bits);
    TIOParamsVals Params;
    Params.BitsPerSample = Bits;
    Params.GifLZWCompressor = LiteralEncoder;
    TProgressProbe Probe;
    WriteGIFFile(Tmp / "ours.gif", Image.get(), &Params, Probe.Progress);
    ASSERT_FALSE(Probe.Aborted);
    ASSERT_EQ(ztest::RunProgram({"convert", Tmp / "ours.gif", Tmp / "ours.ppm"}).Status, 0);
    TPnm Peer;
    ASSERT_TRUE(ParsePnm(ztest::ReadFile(Tmp / "ours.ppm"), Peer));
    EXPECT_EQ(MaxDifference(Image.get(), [&](Integer x, Integer y) { return Peer.At(x, y); }), 0);
  }
  // An animation the peer writes: frames, delays and comments as it says.
  ASSERT_EQ(ztest::RunProgram({"convert", "-size", "5x4", "-comment", "made by peer", "-delay", "7",
                               "xc:red", "-delay", "9", "xc:blue", "-delay", "11", "xc:lime",
                               Tmp / "peer.gif"})
                .Status,
            0);
  // Frame 1 of the peer's three-frame animation is read with parameters only: it has delay 9 and
  // the comment the peer was given.
  TRead R;
  R.Params.GifImageIndex = 1;
  ReadGIFFile(Tmp / "peer.gif", &R.Bitmap, R.Frames, false, R.Mask, true, R.Probe.Progress, &R.Params);
  EXPECT_FALSE(R.Probe.Aborted);
  EXPECT_EQ(R.Frames, 3);
  EXPECT_EQ(R.Params.GifDelayTime, 9);
  ASSERT_GE(R.Params.GifComments->GetCount(), 1);
  EXPECT_EQ(R.Params.GifComments->Get(0), "made by peer");
}

// giflib, the reference reader, decodes what is written here to the same
// indexes, and finds the control extension and the comment.
TEST(GifCodec, GiflibReadsTheWrittenFrame) {
  auto Image = MakeImage(13, 6, [](Integer x, Integer y) { return kGlobal[size_t((x * y + x) % 4)]; });
  TIOParamsVals Params;
  Params.BitsPerSample = 2;
  Params.GifDelayTime = 33;
  Params.GifXPos = 3;
  Params.GifLZWCompressor = LiteralEncoder;
  Params.GifComments->Add("note");
  bool Abort = true;
  const std::string File = Write(Image.get(), Params, Abort);
  ASSERT_FALSE(Abort);
  struct TSource {
    const std::string* Data;
    size_t Pos;
  } Source{&File, 0};
  int Error = 0;
  // The read callback copies at most what is left of File and returns that count, so giflib meets
  // the end of the data.
  GifFileType* Gif = DGifOpen(&Source, [](GifFileType* G, GifByteType* Buf, int N) {
    auto* S = static_cast<TSource*>(G->UserData);
    const size_t Take = std::min<size_t>(size_t(N), S->Data->size() - S->Pos);
    std::memcpy(Buf, S->Data->data() + S->Pos, Take);
    S->Pos += Take;
    return static_cast<int>(Take);
  }, &Error);
  ASSERT_NE(Gif, nullptr);
  ASSERT_EQ(DGifSlurp(Gif), GIF_OK);
  ASSERT_EQ(Gif->ImageCount, 1);
  const SavedImage& Frame = Gif->SavedImages[0];
  EXPECT_EQ(Frame.ImageDesc.Left, 3);
  ASSERT_EQ(Frame.ImageDesc.Width, 13);
  const ColorMapObject* Map = Gif->SColorMap;
  ASSERT_NE(Map, nullptr);
  for (Integer y = 0; y < 6; ++y)
    for (Integer x = 0; x < 13; ++x) {
      const GifColorType C = Map->Colors[Frame.RasterBits[y * 13 + x]];
      ASSERT_EQ((TPxRGBTriple{C.Blue, C.Green, C.Red}), Image->GetPixelRGB(x, y)) << x << "," << y;
    }
  GraphicsControlBlock Control;
  ASSERT_EQ(DGifSavedExtensionToGCB(Gif, 0, &Control), GIF_OK);
  EXPECT_EQ(Control.DelayTime, 33);
  // giflib finds the control extension written ahead of the frame, with delay 33 and background
  // disposal.
  EXPECT_EQ(Control.DisposalMode, DISPOSE_BACKGROUND);
  bool Comment = false;
  for (int i = 0; i < Gif->ExtensionBlockCount; ++i) {
    const ExtensionBlock& E = Gif->ExtensionBlocks[i];
    if (E.Function == COMMENT_EXT_FUNC_CODE)
      Comment = std::string(reinterpret_cast<char*>(E.Bytes), size_t(E.ByteCount)) == "note";
  }
  EXPECT_TRUE(Comment);
  DGifCloseFile(Gif, &Error);
}

TEST(GifCodec, AnAbortedFileWriteKeepsTheOldFile) {
  ztest::TTempFolder Tmp;
  ztest::WriteFile(Tmp / "old.gif", "previous contents");
  auto Image = MakeImage(3, 3, Shades);
  const iotest::TNoDefaultCoders NoCoders;
  TIOParamsVals Params;  // no encoder: the write aborts
  TProgressProbe Probe;
  WriteGIFFile(Tmp / "old.gif", Image.get(), &Params, Probe.Progress);
  EXPECT_TRUE(Probe.Aborted);
  EXPECT_EQ(ztest::ReadFile(Tmp / "old.gif"), "previous contents");
}

}  // namespace

namespace {

// The library's own LZW coders, with no hook given: what they write,
// ImageMagick and giflib read to the same pixels, and what ImageMagick
// writes, they read to the pixels ImageMagick reads.
TEST(GifCodec, TheDefaultCodersAgreeWithThePeers) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ztest::TTempFolder Tmp;
  // Runs and noise, so codes of every width and a full table occur.
  const auto Colours = [](Integer x, Integer y) {
    // The first 40 rows hold runs of seven pixels of one colour each, and the rest take a colour
    // from the mixing formula, so both long and short matches occur.
    const Integer i = y < 40 ? (x / 7) % 4 : (x * 7919 + y * 104729) % 251 % 4;
    return kGlobal[size_t(i)];
  };
  auto Image = MakeImage(301, 97, Colours);
  for (const Integer Bits : {1, 2, 8})
    for (const bool Interlaced : {false, true}) {
      SCOPED_TRACE(std::to_string(Bits) + (Interlaced ? " bits, interlaced" : " bits"));
      // Only kGlobal's white entry has red 255, so the 1-bit source is white where Colours is
      // white and black elsewhere, two colours that a 1-bit table holds.
      auto Source = Bits == 1 ? MakeImage(301, 97, [&](Integer x, Integer y) {
        return Colours(x, y).Red == 255 ? TPxRGBTriple{255, 255, 255} : TPxRGBTriple{};
      })
                              : MakeImage(301, 97, Colours);
      TIOParamsVals Params;
      Params.BitsPerSample = Bits;
      Params.GifInterlaced = Interlaced;
      TProgressProbe Probe;
      WriteGIFFile(Tmp / "ours.gif", Source.get(), &Params, Probe.Progress);
      ASSERT_FALSE(Probe.Aborted);
      // Each written file is checked three ways: against ImageMagick's pixels, by a complete
      // giflib read, and by the library's own reader.
      auto Peer = iotest::PeerPixels(Tmp / "ours.gif");
      ASSERT_NE(Peer, nullptr);
      EXPECT_EQ(iotest::PixelDifference(Source.get(), Peer.get()), "");
      int Error = 0;
      GifFileType* Gif = DGifOpenFileName((Tmp / "ours.gif").c_str(), &Error);
      ASSERT_NE(Gif, nullptr);
      EXPECT_EQ(DGifSlurp(Gif), GIF_OK) << GifErrorString(Gif->Error);
      DGifCloseFile(Gif, &Error);
      auto R = std::make_unique<TRead>();
      ReadGIFFile(Tmp / "ours.gif", &R->Bitmap, R->Frames, false, R->Mask, false, R->Probe.Progress,
                  &R->Params);
      EXPECT_FALSE(R->Probe.Aborted);
      EXPECT_EQ(iotest::PixelDifference(Source.get(), &R->Bitmap), "");
    }
  ztest::WriteFile(Tmp / "in.ppm", iotest::PPMOf(Image.get()));
  // ImageMagick then writes the reference image plain and interlaced, and the library's reader
  // must give the same pixels ImageMagick reads.
  for (const char* Interlace : {"none", "GIF"}) {
    SCOPED_TRACE(Interlace);
    ASSERT_EQ(ztest::RunProgram({"convert", Tmp / "in.ppm", "-interlace", Interlace,
                                 Tmp / "peer.gif"})
                  .Status,
              0);
    auto R = std::make_unique<TRead>();
    ReadGIFFile(Tmp / "peer.gif", &R->Bitmap, R->Frames, false, R->Mask, false, R->Probe.Progress,
                &R->Params);
    EXPECT_FALSE(R->Probe.Aborted);
    auto Peer = iotest::PeerPixels(Tmp / "peer.gif");
    ASSERT_NE(Peer, nullptr);
    EXPECT_EQ(iotest::PixelDifference(Peer.get(), &R->Bitmap), "");
  }
}

}  // namespace
