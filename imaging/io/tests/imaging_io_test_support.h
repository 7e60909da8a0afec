// Test support of the image file codecs: images made from a colour
// function, streams over bytes, pixel comparison, and the peer tool's
// round trips through files in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_memory_mapped.h"
#include "imaging/core/px_row_reducer.h"
#include "imaging/io/codec_progress.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/streams.h"
#include "testing/byte_writer.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace iotest {

using imaging::Byte;
using imaging::Integer;
using imaging::TPxBitmap;
using imaging::TPxRGBTriple;
using ztest::TBytes;

// A temporary folder that also holds the pixels of file-backed images.
class TCodecFolder : public ztest::TTempFolder {
 public:
  TCodecFolder() { imaging::SetPxTempFolder(Path()); }
  ~TCodecFolder() { imaging::SetPxTempFolder(""); }
};

using TColorFn = std::function<TPxRGBTriple(Integer, Integer)>;

inline std::unique_ptr<TPxBitmap> MakeImage(Integer W, Integer H, const TColorFn& Color) {
  auto B = std::make_unique<TPxBitmap>();
  B->Allocate(W, H, imaging::pxpk24RGB);
  for (Integer y = 0; y < H; ++y) {
    auto* Row = reinterpret_cast<TPxRGBTriple*>(B->GetScanline(y));
    for (Integer x = 0; x < W; ++x) Row[x] = Color(x, y);
  }
  return B;
}

// A 1-bit image: Set(x, y) gives a white pixel.
inline std::unique_ptr<TPxBitmap> MakeBilevel(Integer W, Integer H,
                                              const std::function<bool(Integer, Integer)>& Set) {
  auto B = std::make_unique<TPxBitmap>();
  B->Allocate(W, H, imaging::pxpk1Bit);
  for (Integer y = 0; y < H; ++y) {
    std::vector<Byte> Row(size_t(B->GetRowLength()), 0);
    for (Integer x = 0; x < W; ++x) imaging::SetRowBit(Row.data(), x, Set(x, y));
    std::copy(Row.begin(), Row.end(), B->GetScanline(y));
  }
  return B;
}

// A picture of 12 colours in bands and blocks, exact at 4 bits and up.
inline TPxRGBTriple Pattern(Integer x, Integer y) {
  static const TPxRGBTriple Colors[12] = {
      imaging::MakeRGB(0, 0, 0),       imaging::MakeRGB(255, 255, 255),
      imaging::MakeRGB(255, 0, 0),     imaging::MakeRGB(0, 255, 0),
      imaging::MakeRGB(0, 0, 255),     imaging::MakeRGB(255, 255, 0),
      imaging::MakeRGB(0, 128, 255),   imaging::MakeRGB(128, 64, 32),
      imaging::MakeRGB(200, 200, 200), imaging::MakeRGB(16, 32, 48),
      imaging::MakeRGB(90, 0, 90),     imaging::MakeRGB(40, 160, 80)};
  return Colors[(x / 3 + y * 5 + (x * y) % 4) % 12];
}

// A picture of many colours, for the true-colour layouts.
inline TPxRGBTriple Gradient(Integer x, Integer y) {
  return imaging::MakeRGB(Byte(x * 37 + y), Byte(y * 23 + 7), Byte((x ^ y) * 11));
}

// The first pixel (x, y) where the images differ, as text; "" when they
// are the same size and every pixel's colour is equal.
inline std::string PixelDifference(TPxBitmap* A, TPxBitmap* B) {
  if (A->GetWidth() != B->GetWidth() || A->GetHeight() != B->GetHeight())
    return "size " + std::to_string(A->GetWidth()) + "x" + std::to_string(A->GetHeight()) +
           " against " + std::to_string(B->GetWidth()) + "x" + std::to_string(B->GetHeight());
  for (Integer y = 0; y < A->GetHeight(); ++y)
    for (Integer x = 0; x < A->GetWidth(); ++x) {
      const TPxRGBTriple a = A->GetPixelRGB(x, y), b = B->GetPixelRGB(x, y);
      if (!(a == b))
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
               std::to_string(a.Red) + "," + std::to_string(a.Green) + "," +
               std::to_string(a.Blue) + " against " + std::to_string(b.Red) + "," +
               std::to_string(b.Green) + "," + std::to_string(b.Blue);
    }
  return "";
}

// The full picture reduced as the reduced reads reduce it (a
// 1-bit one as black and white): what they must give.
inline std::unique_ptr<TPxBitmap> ReducedOf(TPxBitmap* Full, imaging::TPxReduction By) {
  imaging::TPxRowReducer Reducer(Full->GetWidth(), Full->GetHeight(), By);
  for (Integer y = 0; y < Full->GetHeight(); ++y) {
    if (Full->GetPixelFormat() == imaging::pxpk1Bit)
      Reducer.AddBits(y, Full->GetScanline(y), TPxRGBTriple{}, TPxRGBTriple{255, 255, 255});
    else
      Reducer.AddRow(y, reinterpret_cast<const TPxRGBTriple*>(Full->GetScanline(y)));
  }
  auto Out = std::make_unique<TPxBitmap>();
  Reducer.Finish(Out.get());
  return Out;
}

inline TBytes StreamBytes(imaging::TMemoryStream& S) {
  const auto* P = static_cast<const Byte*>(S.GetMemory());
  return TBytes(P, P + S.GetSize());
}

// A memory stream holding Bytes, positioned at the start.
inline std::unique_ptr<imaging::TMemoryStream> StreamOf(const TBytes& Bytes) {
  auto S = std::make_unique<imaging::TMemoryStream>();
  if (!Bytes.empty()) S->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  S->SetPosition(0);
  return S;
}

inline std::string AsString(const TBytes& B) { return std::string(B.begin(), B.end()); }
inline TBytes AsBytes(const std::string& S) { return TBytes(S.begin(), S.end()); }

// A progress record with its own abort flag.
struct TProgressProbe {
  bool Aborted = false;
  imaging::TPxCodecProgress Progress;
  std::vector<Integer> Reports;
  TProgressProbe() {
    Progress.AbortFlag = &Aborted;
    Progress.OnProgress = [this](imaging::TObject*, Integer Per) { Reports.push_back(Per); };
  }
};

// A binary P6 file of the image, written here by hand so that the peer
// tool gets a picture that does not come through the codecs under test.
inline std::string PPMOf(TPxBitmap* B) {
  std::string S = "P6\n" + std::to_string(B->GetWidth()) + " " + std::to_string(B->GetHeight()) +
                  "\n255\n";
  for (Integer y = 0; y < B->GetHeight(); ++y)
    for (Integer x = 0; x < B->GetWidth(); ++x) {
      const TPxRGBTriple c = B->GetPixelRGB(x, y);
      S += char(c.Red);
      S += char(c.Green);
      S += char(c.Blue);
    }
  return S;
}

// The pixels of a binary P6 file of maxval 255, or nullptr.
inline std::unique_ptr<TPxBitmap> PixelsOfPPM(const std::string& File) {
  size_t Pos = 0;
  Integer Fields[3] = {};
  for (int i = -1; i < 3; ++i) {
    // White space and comment lines (ImageMagick writes a picture's text
    // as one) between the fields.
    while (Pos < File.size() && (isspace(Byte(File[Pos])) || File[Pos] == '#')) {
      if (File[Pos] == '#')
        while (Pos < File.size() && File[Pos] != '\n') ++Pos;
      else
        ++Pos;
    }
    const size_t Begin = Pos;
    while (Pos < File.size() && isdigit(Byte(File[Pos]))) ++Pos;
    if (i == -1) {
      if (File.compare(0, 2, "P6") != 0) return nullptr;
      Pos = 2;
    } else {
      if (Pos == Begin || Pos - Begin > 6) return nullptr;
      Fields[i] = std::stoi(File.substr(Begin, Pos - Begin));
    }
  }
  ++Pos;
  const Integer W = Fields[0], H = Fields[1];
  if (Fields[2] != 255 || W < 1 || H < 1 || File.size() < Pos + size_t(W) * H * 3) return nullptr;
  const char* P = File.data() + Pos;
  return MakeImage(W, H, [&](Integer x, Integer y) {
    const char* p = P + (size_t(y) * W + x) * 3;
    return imaging::MakeRGB(Byte(p[0]), Byte(p[1]), Byte(p[2]));
  });
}

// The pixels a program writes as a P6 file to its standard output, or
// nullptr when it fails.
inline std::unique_ptr<TPxBitmap> PixelsOfCommand(const std::vector<std::string>& Command) {
  const ztest::TRun Run = ztest::RunProgram(Command);
  return Run.Status == 0 ? PixelsOfPPM(Run.Output) : nullptr;
}

// ffmpeg is installed (it answers -version, not --version).
inline bool HaveFfmpeg() {
  static const bool Present = ztest::RunProgram({"ffmpeg", "-version"}).Status == 0;
  return Present;
}

// The file's pixels as ImageMagick reads them (its first image, without
// alpha), or nullptr when it cannot.
inline std::unique_ptr<TPxBitmap> PeerPixels(const std::string& File) {
  return PixelsOfCommand({"convert", File + "[0]", "-alpha", "off", "-depth", "8", "ppm:-"});
}

// Takes the library's LZW coders away while it lives, for the paths a
// host without them takes.
struct TNoDefaultCoders {
  imaging::TPxGifLZWDecompressor GifDecoder = imaging::GifLZWDefaultDecompressor;
  imaging::TPxGifLZWCompressor GifEncoder = imaging::GifLZWDefaultCompressor;
  imaging::TPxTiffLZWDecompressor TiffDecoder = imaging::TiffLZWDefaultDecompressor;
  imaging::TPxTiffLZWCompressor TiffEncoder = imaging::TiffLZWDefaultCompressor;
  TNoDefaultCoders() {
    imaging::GifLZWDefaultDecompressor = nullptr;
    imaging::GifLZWDefaultCompressor = nullptr;
    imaging::TiffLZWDefaultDecompressor = nullptr;
    imaging::TiffLZWDefaultCompressor = nullptr;
  }
  ~TNoDefaultCoders() {
    imaging::GifLZWDefaultDecompressor = GifDecoder;
    imaging::GifLZWDefaultCompressor = GifEncoder;
    imaging::TiffLZWDefaultDecompressor = TiffDecoder;
    imaging::TiffLZWDefaultCompressor = TiffEncoder;
  }
  TNoDefaultCoders(const TNoDefaultCoders&) = delete;
  TNoDefaultCoders& operator=(const TNoDefaultCoders&) = delete;
};

// Raw indexes in place of LZW data, so the GIF wrappers run whole: a
// code-size byte, then sub-blocks of indexes.
inline void RawGifEncoder(imaging::TStream* Stream, Integer Height, Integer Width, Integer,
                          const Byte* Pixels, bool) {
  const Byte CodeSize = 8;
  Stream->WriteBuffer(&CodeSize, 1);
  const Integer Count = Width * Height;
  for (Integer At = 0; At < Count; At += 255) {
    const auto Length = static_cast<Byte>(std::min<Integer>(255, Count - At));
    Stream->WriteBuffer(&Length, 1);
    Stream->WriteBuffer(Pixels + At, Length);
  }
  const Byte End = 0;
  Stream->WriteBuffer(&End, 1);
}

inline void RawGifDecoder(imaging::TStream* Stream, Integer Height, Integer Width, Byte* Pixels, bool) {
  Byte CodeSize = 0;
  Byte Length = 0;
  Stream->Read(&CodeSize, 1);
  Integer At = 0;
  while (Stream->Read(&Length, 1) == 1 && Length != 0) {
    Byte Data[255];
    const int32_t Got = Stream->Read(Data, Length);
    for (int32_t i = 0; i < Got && At < Width * Height; ++i) Pixels[At++] = Data[i];
  }
}

}  // namespace iotest
