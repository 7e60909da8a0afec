#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codecs_test_support.h"
#include "imaging/io/jpeg_codec.h"
#include "imaging/io/jpeg_markers.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

// After the project headers: the library defines TRUE and FALSE as macros.
#include <jpeglib.h>

using namespace imaging;
using namespace codectest;

namespace {

// Colours without sharp edges, so the coding loss stays small.
TPxRGBTriple Smooth(Integer x, Integer y) {
  return TPxRGBTriple{static_cast<Byte>(40 + x * 2), static_cast<Byte>(200 - y * 2),
                      static_cast<Byte>(90 + x + y)};
}

std::string Encode(TPxBitmap* B, TIOParamsVals& Params) {
  TProgressProbe Probe;
  TMemoryStream S;
  WriteJPEGStream(&S, B, &Params, Probe.Progress);
  EXPECT_FALSE(Probe.Aborted);
  return BytesOf(S);
}

std::string Encode(TPxBitmap* B) {
  TIOParamsVals Params;
  return Encode(B, Params);
}

struct TDecoded {
  TPxBitmap Bitmap;
  TIOParamsVals Params;
  TProgressProbe Probe;
};

std::unique_ptr<TDecoded> Decode(const std::string& File, bool ParamsOnly = false,
                                 const std::function<void(TIOParamsVals&)>& Setup = nullptr,
                                 const std::string* Tables = nullptr, bool RawColor = false) {
  auto D = std::make_unique<TDecoded>();
  if (Setup) Setup(D->Params);
  auto S = StreamOf(File);
  std::unique_ptr<TMemoryStream> T;
  if (Tables != nullptr) T = StreamOf(*Tables);
  ReadJPEGStream(S.get(), T.get(), &D->Bitmap, RawColor, ParamsOnly, D->Probe.Progress, &D->Params);
  return D;
}

TEST(JpegCodec, FindsTheHeaderOnlyWithinTheFirstHundredBytes) {
  const std::string Jpeg = Encode(MakeImage(16, 16, Smooth).get());
  for (const int Garbage : {0, 50, 99, 100}) {
    SCOPED_TRACE(Garbage);
    const std::string File = "xy" + std::string(size_t(Garbage), '\x55') + Jpeg;
    auto S = StreamOf(File);
    S->SetPosition(2);
    EXPECT_EQ(JPEGFindHeader(S.get()), Garbage < 100 ? 2 + Garbage : -1);
    EXPECT_EQ(S->GetPosition(), 2);

    auto D = Decode(File.substr(2));
    EXPECT_EQ(D->Probe.Aborted, Garbage == 100);
    EXPECT_EQ(D->Bitmap.GetWidth(), Garbage == 100 ? 0 : 16);
    if (Garbage < 100) {
      EXPECT_LE(MaxDifference(&D->Bitmap, Smooth), 6);
    }
  }
}

TEST(JpegCodec, AutomaticScaleTakesTheLargestReductionThatCoversTheWantedSize) {
  auto Big = MakeImage(1600, 1200, Shades);
  const std::string File = Encode(Big.get());
  struct TCase {
    Byte Scale;
    Integer WantW, WantH;
    Integer Denominator, W, H;
  } Cases[] = {
      {0, 300, 200, 4, 400, 300},
      {0, 100, 100, 8, 200, 150},
      {0, 1600, 1200, 1, 1600, 1200},
      {0, 0, 0, 1, 1600, 1200},
      {2, 0, 0, 2, 800, 600},
      {4, 5000, 5000, 8, 200, 150},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << int(C.Scale) << " " << C.WantW << "x" << C.WantH);
    auto D = Decode(File, true, [&](TIOParamsVals& P) {
      P.JpegScale = C.Scale;
      P.Width = C.WantW;
      P.Height = C.WantH;
    });
    EXPECT_FALSE(D->Probe.Aborted);
    EXPECT_EQ(D->Params.JpegScaleDenominator, C.Denominator);
    EXPECT_EQ(D->Params.Width, C.W);
    EXPECT_EQ(D->Params.Height, C.H);
    EXPECT_EQ(D->Params.JpegOriginalWidth, 1600);
    EXPECT_EQ(D->Bitmap.GetWidth(), 0);  // parameters only
  }
}

TEST(JpegCodec, DensityUnitsGiveDotsPerInch) {
  std::string File = Encode(MakeImage(8, 8, Shades).get());
  // The JFIF header follows the SOI: unit at 13, densities at 14 and 16.
  ASSERT_EQ(File.substr(6, 4), "JFIF");
  struct TCase {
    int Unit, X, Y;
    Integer DpiX, DpiY;
  } Cases[] = {{2, 118, 40, 299, 101}, {1, 300, 72, 300, 72}, {0, 1, 2, 1, 2}, {3, 5, 5, 7, 9}};
  for (const auto& C : Cases) {
    File[13] = static_cast<char>(C.Unit);
    File[14] = static_cast<char>(C.X >> 8);
    File[15] = static_cast<char>(C.X & 0xFF);
    File[16] = static_cast<char>(C.Y >> 8);
    File[17] = static_cast<char>(C.Y & 0xFF);
    auto D = Decode(File, true, [](TIOParamsVals& P) {
      P.DpiX = 7;
      P.DpiY = 9;
    });
    EXPECT_EQ(D->Params.DpiX, C.DpiX) << C.Unit;
    EXPECT_EQ(D->Params.DpiY, C.DpiY) << C.Unit;
  }
}

TEST(JpegCodec, ColourSpacesRoundTrip) {
  auto Image = MakeImage(32, 24, Smooth);
  struct TCase {
    Byte Space;
    Integer Samples;
  } Cases[] = {{0, 3}, {2, 3}, {3, 4}, {4, 4}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(int(C.Space));
    TIOParamsVals Params;
    Params.JpegColorSpace = C.Space;
    Params.JpegQuality = 95;
    auto D = Decode(Encode(Image.get(), Params));
    ASSERT_FALSE(D->Probe.Aborted);
    EXPECT_EQ(D->Params.JpegColorSpace, C.Space);
    EXPECT_EQ(D->Params.SamplesPerPixel, C.Samples);
    EXPECT_LE(MaxDifference(&D->Bitmap, Smooth), 8);
  }
}

TEST(JpegCodec, GreyFilesGiveEqualChannels) {
  auto Image = MakeImage(16, 8, Shades);
  TIOParamsVals Params;
  Params.JpegColorSpace = 1;
  auto D = Decode(Encode(Image.get(), Params));
  ASSERT_FALSE(D->Probe.Aborted);
  EXPECT_EQ(D->Params.SamplesPerPixel, 1);
  EXPECT_EQ(D->Params.JpegColorSpace, 1);
  ASSERT_EQ(D->Bitmap.GetPixelFormat(), pxpk24RGB);
  for (Integer y = 0; y < 8; ++y)
    for (Integer x = 0; x < 16; ++x) {
      const TPxRGBTriple P = D->Bitmap.GetPixelRGB(x, y);
      ASSERT_TRUE(P.Red == P.Green && P.Green == P.Blue);
    }
}

TEST(JpegCodec, MarkersAreKeptWithoutTheLeadingJfifHeader) {
  TIOParamsVals Params;
  const std::string Second = "second APP0", Exif = "Exif-ish", Note = "a comment";
  Params.JpegMarkers->AddMarker(0xE0, Second.data(), static_cast<Integer>(Second.size()));
  Params.JpegMarkers->AddMarker(0xE1, Exif.data(), static_cast<Integer>(Exif.size()));
  Params.JpegMarkers->AddMarker(0xFE, Note.data(), static_cast<Integer>(Note.size()));
  std::vector<Byte> Long(65533, 0x5A);
  Params.JpegMarkers->AddMarker(0xEF, Long.data(), 65533);
  auto D = Decode(Encode(MakeImage(8, 8, Shades).get(), Params));
  ASSERT_FALSE(D->Probe.Aborted);
  EXPECT_EQ(*D->Params.JpegMarkers, *Params.JpegMarkers);

  // A file without a JFIF header keeps its first marker.
  TIOParamsVals Cmyk;
  Cmyk.JpegColorSpace = 3;  // an Adobe APP14 header, no JFIF
  auto C = Decode(Encode(MakeImage(8, 8, Shades).get(), Cmyk));
  ASSERT_EQ(C->Params.JpegMarkers->MarkerCount(), 1);
  EXPECT_EQ(C->Params.JpegMarkers->GetMarkerType(0), 0xEE);
}

TEST(JpegCodec, IptcTravelsThroughTheApp13Marker) {
  TIOParamsVals Params;
  const std::string Other = "Photoshop 3.0";  // a marker to be replaced
  Params.JpegMarkers->AddMarker(0xED, Other.data(), static_cast<Integer>(Other.size()));
  JpegMarkersToIptc(&Params);  // a list just read is unchanged
  EXPECT_EQ(Params.IptcInfo->Count(), 0);
  JpegIptcToMarkers(&Params);  // so it is not written back
  EXPECT_EQ(Params.JpegMarkers->GetMarkerLength(0), static_cast<Integer>(Other.size()));

  const std::string Caption = "Harbour at dusk";
  Params.IptcInfo->AddItem(2, 120, static_cast<Integer>(Caption.size()), Caption.data());
  JpegIptcToMarkers(&Params);
  ASSERT_EQ(Params.JpegMarkers->MarkerCount(), 1);

  auto D = Decode(Encode(MakeImage(8, 8, Shades).get(), Params));
  JpegMarkersToIptc(&D->Params);
  EXPECT_EQ(*D->Params.IptcInfo, *Params.IptcInfo);
  EXPECT_FALSE(D->Params.IptcInfo->GetUserChanged());

  TIOParamsVals Fresh;  // no APP13 yet: one is added
  Fresh.IptcInfo->AddItem(2, 5, 3, "abc");
  JpegIptcToMarkers(&Fresh);
  EXPECT_EQ(Fresh.JpegMarkers->IndexOfMarkerType(0xED), 0);
}

TEST(JpegCodec, TruncatedFilesFinishWithAWarningAndCorruptOnesAbort) {
  auto Image = MakeImage(64, 64, Shades);  // sharp edges: a long file
  TIOParamsVals Params;
  Params.JpegQuality = 100;
  const std::string File = Encode(Image.get(), Params);
  auto Whole = Decode(File);
  auto Cut = Decode(File.substr(0, File.size() / 2));
  EXPECT_FALSE(Cut->Probe.Aborted);
  EXPECT_GT(Cut->Params.JpegWarningCount, 0);
  EXPECT_NE(Cut->Params.JpegWarningCode, 0);
  EXPECT_EQ(Cut->Bitmap.GetHeight(), 64);
  EXPECT_EQ(Cut->Probe.Progress.RowCounter, 64);
  EXPECT_EQ(Cut->Probe.Reports.back(), 100);
  for (Integer y = 0; y < 8; ++y)
    for (Integer x = 0; x < 64; ++x)
      ASSERT_EQ(Cut->Bitmap.GetPixelRGB(x, y), Whole->Bitmap.GetPixelRGB(x, y)) << x << "," << y;

  std::string Bad = File;
  Bad[3] = '\xC0';  // the JFIF marker becomes a frame header with nonsense
  auto Corrupt = Decode(Bad);
  EXPECT_TRUE(Corrupt->Probe.Aborted);

  auto HeaderOnly = Decode(File.substr(0, 3));
  EXPECT_TRUE(HeaderOnly->Probe.Aborted);
}

TEST(JpegCodec, WriteFailures) {
  TIOParamsVals Params;
  TProgressProbe Probe;
  TPxBitmap Empty;
  TMemoryStream S;
  EXPECT_THROW(WriteJPEGStream(&S, &Empty, &Params, Probe.Progress), EPxJpegException);

  TProgressProbe ShortProbe;
  auto Big = MakeImage(300, 300, [](Integer x, Integer y) {
    return TPxRGBTriple{static_cast<Byte>(x * y), static_cast<Byte>(x ^ y), static_cast<Byte>(x * 7)};
  });
  Params.JpegQuality = 100;
  TShortStream Short(1000);
  WriteJPEGStream(&Short, Big.get(), &Params, ShortProbe.Progress);
  EXPECT_TRUE(ShortProbe.Aborted);
}

TEST(JpegCodec, AbbreviatedImageReadsWithItsTablesStream) {
  auto Image = MakeImage(16, 16, Smooth);
  // The tables and the image as separate streams, made by the library.
  std::string Tables, Abbreviated;
  {
    jpeg_compress_struct C{};
    jpeg_error_mgr E{};
    C.err = jpeg_std_error(&E);
    jpeg_create_compress(&C);
    C.image_width = 16;
    C.image_height = 16;
    C.input_components = 3;
    C.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&C);
    unsigned char* Mem = nullptr;
    unsigned long Size = 0;
    jpeg_mem_dest(&C, &Mem, &Size);
    jpeg_write_tables(&C);
    Tables.assign(reinterpret_cast<char*>(Mem), Size);
    free(Mem);
    Mem = nullptr;
    Size = 0;
    jpeg_mem_dest(&C, &Mem, &Size);
    jpeg_start_compress(&C, FALSE);
    for (Integer y = 0; y < 16; ++y) {
      JSAMPROW Row = Image->GetScanline(y);
      jpeg_write_scanlines(&C, &Row, 1);
    }
    jpeg_finish_compress(&C);
    Abbreviated.assign(reinterpret_cast<char*>(Mem), Size);
    free(Mem);
    jpeg_destroy_compress(&C);
  }
  auto Alone = Decode(Abbreviated);
  EXPECT_TRUE(Alone->Probe.Aborted);
  auto D = Decode(Abbreviated, false, nullptr, &Tables);
  ASSERT_FALSE(D->Probe.Aborted);
  EXPECT_LE(MaxDifference(&D->Bitmap, Smooth), 6);
}

TEST(JpegCodec, RawColourGivesTheUnconvertedSamples) {
  auto Grey = MakeImage(16, 16, [](Integer, Integer) { return TPxRGBTriple{90, 90, 90}; });
  auto D = Decode(Encode(Grey.get()), false, nullptr, nullptr, true);
  ASSERT_FALSE(D->Probe.Aborted);
  const Byte* Row = D->Bitmap.GetScanline(5);
  EXPECT_NEAR(Row[0], 90, 1);   // Y
  EXPECT_NEAR(Row[1], 128, 1);  // Cb
  EXPECT_NEAR(Row[2], 128, 1);  // Cr
}

// A grey that changes slowly, as in a photograph's sky.
TPxRGBTriple Sky(Integer x, Integer y) {
  const auto V = static_cast<Byte>(60 + (x + y) / 16);
  return TPxRGBTriple{V, V, V};
}

// A progressive grey picture of Side x Side whose every coefficient comes
// in Levels scans of one coefficient each: its top bits first, then one
// refinement a bit. 64 x Levels scans, each a pass over the picture.
std::string ProgressiveGreyByBits(Integer Side, int Levels) {
  std::vector<jpeg_scan_info> Script;
  for (int Level = Levels - 1; Level >= 0; --Level)
    for (int k = 0; k < DCTSIZE2; ++k) {
      jpeg_scan_info Scan{};
      Scan.comps_in_scan = 1;
      Scan.Ss = Scan.Se = k;
      Scan.Ah = Level == Levels - 1 ? 0 : Level + 1;
      Scan.Al = Level;
      Script.push_back(Scan);
    }
  jpeg_compress_struct C{};
  jpeg_error_mgr E{};
  C.err = jpeg_std_error(&E);
  jpeg_create_compress(&C);
  C.image_width = C.image_height = static_cast<JDIMENSION>(Side);
  C.input_components = 1;
  C.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&C);
  C.scan_info = Script.data();
  C.num_scans = static_cast<int>(Script.size());
  unsigned char* Mem = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&C, &Mem, &Size);
  jpeg_start_compress(&C, TRUE);
  std::vector<JSAMPLE> Row(static_cast<size_t>(Side));
  for (Integer y = 0; y < Side; ++y) {
    for (Integer x = 0; x < Side; ++x) Row[size_t(x)] = Sky(x, y).Red;
    JSAMPROW P = Row.data();
    jpeg_write_scanlines(&C, &P, 1);
  }
  jpeg_finish_compress(&C);
  std::string Out(reinterpret_cast<char*>(Mem), Size);
  free(Mem);
  jpeg_destroy_compress(&C);
  return Out;
}

// The file with its last scan given Times more: a scan of end-of-band runs
// over the whole picture takes some tens of bytes.
std::string WithLastScanRepeated(const std::string& File, int Times) {
  const size_t Last = File.rfind("\xFF\xDA");
  const size_t End = File.size() - 2;  // the end-of-image marker
  std::string Out = File.substr(0, End);
  for (int i = 0; i < Times; ++i) Out += File.substr(Last, End - Last);
  return Out + File.substr(End);
}

// A progressive file costs what its scans are worth. Each scan visits the
// blocks of its components whatever its size, so scans are counted in
// passes over the picture: on a small picture every scan script a few
// hundred scans long reads; scans that add a bit to no coefficient, as a
// repeated scan, read a few times but not a hundred; and even scans that
// each add a bit may not make many hundreds of passes over a picture, nor
// much more than a hundred over a large one. A refused file leaves the
// bitmap empty.
TEST(JpegCodec, ProgressiveScansCostWhatTheyAdd) {
  constexpr Integer kSide = 1024;
  auto Image = MakeImage(kSide, kSide, Sky);
  TIOParamsVals Params;
  Params.JpegColorSpace = 1;
  Params.JpegProgressive = true;
  const std::string Simple = Encode(Image.get(), Params);
  struct TCase {
    const char* Name;
    Integer Side;
    std::string File;
    bool Read;
  };
  const TCase Cases[] = {
      {"the library's progression", kSide, Simple, true},
      {"its last scan once more", kSide, WithLastScanRepeated(Simple, 1), true},
      // Some tens of passes, within the bound of all scans.
      {"its last scan a hundred times more", kSide, WithLastScanRepeated(Simple, 100), false},
      {"its last scan a thousand times more", kSide, WithLastScanRepeated(Simple, 1000), false},
      {"320 scans of one bit of one coefficient", kSide, ProgressiveGreyByBits(kSide, 5), true},
      {"704 scans of one bit of one coefficient", kSide, ProgressiveGreyByBits(kSide, 11), false},
      {"320 scans of one bit over four times the area", 2 * kSide,
       ProgressiveGreyByBits(2 * kSide, 5), false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto D = Decode(C.File);
    EXPECT_TRUE(D->Params.JpegProgressive);
    EXPECT_EQ(D->Probe.Aborted, !C.Read);
    if (C.Read) {
      ASSERT_EQ(D->Bitmap.GetWidth(), C.Side);
      // A refinement given twice moves a few coefficients a little.
      EXPECT_LE(MaxDifference(&D->Bitmap, Sky), 8);
    } else {
      EXPECT_EQ(D->Bitmap.GetWidth(), 0);
    }
  }
}

// The decoded pixels equal the library's own tools' for the same options.
TEST(JpegCodec, PixelsEqualDjpegBothWays) {
  if (ztest::RunProgram({"cjpeg", "-version"}).Status != 0 ||
      ztest::RunProgram({"djpeg", "-version"}).Status != 0)
    GTEST_SKIP() << "cjpeg and djpeg are not installed";
  ztest::TTempFolder Tmp;
  auto Image = MakeImage(37, 23, Shades);
  ztest::WriteFile(Tmp / "in.ppm", PpmOf(Image.get()));
  struct TCase {
    std::vector<std::string> Cjpeg, Djpeg;
    Byte Scale, Dct;
  } Cases[] = {
      {{}, {}, 1, 0},
      {{"-progressive"}, {}, 1, 0},
      {{"-grayscale"}, {}, 1, 0},
      {{"-rgb"}, {}, 1, 0},
      {{"-quality", "30"}, {"-scale", "1/2"}, 2, 0},
      {{}, {"-scale", "1/8"}, 4, 0},
      {{}, {"-dct", "fast"}, 1, 1},
      {{}, {"-dct", "float"}, 1, 2},
  };
  for (const auto& C : Cases) {
    std::vector<std::string> Args = {"cjpeg"};
    Args.insert(Args.end(), C.Cjpeg.begin(), C.Cjpeg.end());
    Args.insert(Args.end(), {"-outfile", Tmp / "peer.jpg", Tmp / "in.ppm"});
    ASSERT_EQ(ztest::RunProgram(Args).Status, 0);
    for (const bool Ours : {false, true}) {
      SCOPED_TRACE(testing::Message() << (C.Cjpeg.empty() ? "" : C.Cjpeg[0]) << " "
                                      << (C.Djpeg.empty() ? "" : C.Djpeg[1]) << " ours " << Ours);
      std::string File = ztest::ReadFile(Tmp / "peer.jpg");
      if (Ours) {
        // Written here from what was read, then decoded by both.
        auto Read = Decode(File);
        TIOParamsVals Params;
        File = Encode(&Read->Bitmap, Params);
        ztest::WriteFile(Tmp / "ours.jpg", File);
      }
      std::vector<std::string> D = {"djpeg", "-pnm"};
      D.insert(D.end(), C.Djpeg.begin(), C.Djpeg.end());
      D.insert(D.end(), {"-outfile", Tmp / "peer.pnm", Ours ? Tmp / "ours.jpg" : Tmp / "peer.jpg"});
      ASSERT_EQ(ztest::RunProgram(D).Status, 0);
      TPnm Peer;
      ASSERT_TRUE(ParsePnm(ztest::ReadFile(Tmp / "peer.pnm"), Peer));
      auto Here = Decode(File, false, [&](TIOParamsVals& P) {
        P.JpegScale = C.Scale;
        P.JpegDCTMethod = C.Dct;
      });
      ASSERT_FALSE(Here->Probe.Aborted);
      ASSERT_EQ(Here->Bitmap.GetWidth(), Peer.Width);
      ASSERT_EQ(Here->Bitmap.GetHeight(), Peer.Height);
      EXPECT_EQ(MaxDifference(&Here->Bitmap, [&](Integer x, Integer y) { return Peer.At(x, y); }), 0);
    }
  }
}

// A photograph's tones with some fine detail, as a PPM file.
std::string PhotoPpm(Integer Side) {
  std::string Ppm = "P6\n" + std::to_string(Side) + " " + std::to_string(Side) + "\n255\n";
  const size_t Header = Ppm.size();
  Ppm.resize(Header + size_t(Side) * Side * 3);
  char* P = Ppm.data() + Header;
  for (Integer y = 0; y < Side; ++y)
    for (Integer x = 0; x < Side; ++x)
      for (Integer c = 0; c < 3; ++c) {
        const Integer Wave = ((x + 40 * c) / 3 + (y * (c + 1)) / 5) % 256;
        *P++ = char((Wave < 128 ? Wave : 255 - Wave) + (x * 7 + y * 13 + c) % 23 + 60);
      }
  return Ppm;
}

// A scan script of cjpeg and jpegtran with as many scans as they take
// (100): every coefficient of the first component its own first scan, the
// others' in one, then the refinements.
std::string HundredScanScript(bool Colour) {
  std::string Script = Colour ? "0 1 2: 0 0 0 1;\n" : "0: 0 0 0 1;\n";
  for (int k = 1; k < DCTSIZE2; ++k)
    Script += "0: " + std::to_string(k) + " " + std::to_string(k) + " 0 1;\n";
  if (Colour) Script += "1: 1 63 0 1;\n2: 1 63 0 1;\n";
  Script += Colour ? "0 1 2: 0 0 1 0;\n" : "0: 0 0 1 0;\n";
  // The first component's refinements, one coefficient a scan until the
  // script has 100 scans, the rest in one.
  const int Single = Colour ? 30 : 34;
  for (int k = 1; k <= Single; ++k)
    Script += "0: " + std::to_string(k) + " " + std::to_string(k) + " 1 0;\n";
  Script += "0: " + std::to_string(Single + 1) + " 63 1 0;\n";
  if (Colour) Script += "1: 1 63 1 0;\n2: 1 63 1 0;\n";
  return Script;
}

size_t ScanCount(const std::string& File) {
  size_t Count = 0;
  for (size_t At = File.find("\xFF\xDA"); At != std::string::npos;
       At = File.find("\xFF\xDA", At + 2))
    ++Count;
  return Count;
}

// Files as the peers write them read whole, pixel for pixel as djpeg
// decodes them, at a size whose scans may make no more passes than the
// most any of them writes: the JPEG library's tools' progressions and
// scan scripts of the most scans they take, grey and in colour, the
// lossless transcoder's, ImageMagick's progression and ffmpeg's file.
TEST(JpegCodec, EveryWritersFilesReadWhole) {
  if (ztest::RunProgram({"cjpeg", "-version"}).Status != 0 ||
      ztest::RunProgram({"djpeg", "-version"}).Status != 0)
    GTEST_SKIP() << "cjpeg and djpeg are not installed";
  constexpr Integer kSide = 2048;
  ztest::TTempFolder Tmp;
  const std::string In = Tmp / "in.ppm", Plain = Tmp / "plain.jpg", Out = Tmp / "out.jpg";
  ztest::WriteFile(In, PhotoPpm(kSide));
  ztest::WriteFile(Tmp / "colour.txt", HundredScanScript(true));
  ztest::WriteFile(Tmp / "grey.txt", HundredScanScript(false));
  ASSERT_EQ(ztest::RunProgram({"cjpeg", "-outfile", Plain, In}).Status, 0);
  struct TCase {
    const char* Name;
    std::vector<std::string> Writer;
    size_t Scans;  // 0: as the writer chooses
  };
  const TCase Cases[] = {
      {"cjpeg -progressive", {"cjpeg", "-progressive", "-outfile", Out, In}, 0},
      {"cjpeg -progressive -grayscale",
       {"cjpeg", "-progressive", "-grayscale", "-outfile", Out, In},
       0},
      {"cjpeg, 100 scans", {"cjpeg", "-scans", Tmp / "colour.txt", "-outfile", Out, In}, 100},
      {"cjpeg, 100 scans, grey",
       {"cjpeg", "-grayscale", "-scans", Tmp / "grey.txt", "-outfile", Out, In},
       100},
      {"jpegtran -progressive", {"jpegtran", "-progressive", "-outfile", Out, Plain}, 0},
      {"jpegtran, 100 scans",
       {"jpegtran", "-scans", Tmp / "colour.txt", "-outfile", Out, Plain},
       100},
      {"ImageMagick, progressive", {"convert", In, "-interlace", "Plane", Out}, 0},
      {"ffmpeg", {"ffmpeg", "-v", "error", "-y", "-i", In, Out}, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::remove(Out.c_str());
    // Each writer answers -version (not --version) with status 0.
    if (ztest::RunProgram({C.Writer[0], "-version"}).Status != 0) {
      std::printf("%s is not installed: skipped\n", C.Writer[0].c_str());
      continue;
    }
    ASSERT_EQ(ztest::RunProgram(C.Writer).Status, 0);
    const std::string File = ztest::ReadFile(Out);
    if (C.Scans != 0) {
      EXPECT_EQ(ScanCount(File), C.Scans);
    }
    ASSERT_EQ(ztest::RunProgram({"djpeg", "-pnm", "-outfile", Tmp / "peer.pnm", Out}).Status, 0);
    TPnm Peer;
    ASSERT_TRUE(ParsePnm(ztest::ReadFile(Tmp / "peer.pnm"), Peer));
    auto Here = Decode(File);
    ASSERT_FALSE(Here->Probe.Aborted);
    ASSERT_EQ(Here->Bitmap.GetWidth(), kSide);
    ASSERT_EQ(Here->Bitmap.GetHeight(), kSide);
    ASSERT_EQ(Peer.Width, kSide);
    // Row by row: the peer's samples in file order, ours blue first.
    Integer Differing = 0;
    for (Integer y = 0; y < kSide; ++y) {
      const Byte* Row = Here->Bitmap.GetScanline(y);
      const Byte* Theirs = Peer.Pixels.data() + size_t(y) * kSide * Peer.Channels;
      for (Integer x = 0; x < kSide; ++x)
        for (Integer c = 0; c < 3; ++c)
          Differing +=
              Row[x * 3 + c] != Theirs[x * Peer.Channels + (Peer.Channels == 1 ? 0 : 2 - c)];
    }
    EXPECT_EQ(Differing, 0);
  }
}

}  // namespace
