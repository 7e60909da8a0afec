// Helpers of the codec tests: images built from a pixel rule, streams over
// byte strings, a stream that refuses writes, and PPM/PGM files for
// exchanging pixels with peer programs, and PNG files made by libpng.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/io/codec_progress.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "platform/rtl/streams.h"

namespace codectest {

using namespace imaging;

using TPixelRule = std::function<TPxRGBTriple(Integer x, Integer y)>;

// One image maker, stream maker and progress probe for every codec test.
using iotest::MakeImage;
using iotest::StreamOf;
using iotest::TProgressProbe;

// Colours that vary in every channel, so a swapped channel shows.
inline TPxRGBTriple Shades(Integer x, Integer y) {
  return TPxRGBTriple{static_cast<Byte>(x * 13 + y * 7), static_cast<Byte>(x * 3 + 100),
                      static_cast<Byte>(y * 29 + 5)};
}

inline std::unique_ptr<TMemoryStream> StreamOf(const std::string& Bytes) {
  auto S = std::make_unique<TMemoryStream>();
  if (!Bytes.empty()) S->Write(Bytes.data(), static_cast<int32_t>(Bytes.size()));
  S->SetPosition(0);
  return S;
}

inline std::string BytesOf(TMemoryStream& S) {
  return std::string(static_cast<const char*>(S.GetMemory()), static_cast<size_t>(S.GetSize()));
}

// Accepts Limit bytes, then writes nothing more.
class TShortStream : public TMemoryStream {
 public:
  explicit TShortStream(int64_t Limit) : FLimit(Limit) {}
  int32_t Write(const void* Buffer, int32_t Count) override {
    const int64_t Room = std::max<int64_t>(0, FLimit - GetPosition());
    return TMemoryStream::Write(Buffer, static_cast<int32_t>(std::min<int64_t>(Count, Room)));
  }

 private:
  int64_t FLimit;
};

// Binary PPM (P6) or PGM (P5) of byte samples, as peers write them.
struct TPnm {
  Integer Width = 0, Height = 0, Channels = 0, MaxVal = 255;
  std::vector<Byte> Pixels;  // top row first, R G B or grey, as stored
  TPxRGBTriple At(Integer x, Integer y) const {
    const Byte* P = Pixels.data() + (size_t(y) * Width + x) * Channels;
    return Channels == 1 ? TPxRGBTriple{P[0], P[0], P[0]} : TPxRGBTriple{P[2], P[1], P[0]};
  }
};

inline bool ParsePnm(const std::string& Data, TPnm& Out) {
  size_t Pos = 0;
  auto Token = [&]() -> std::string {
    while (Pos < Data.size()) {
      if (Data[Pos] == '#') {
        while (Pos < Data.size() && Data[Pos] != '\n') ++Pos;
      } else if (isspace(static_cast<unsigned char>(Data[Pos]))) {
        ++Pos;
      } else {
        break;
      }
    }
    const size_t Start = Pos;
    while (Pos < Data.size() && !isspace(static_cast<unsigned char>(Data[Pos]))) ++Pos;
    return Data.substr(Start, Pos - Start);
  };
  const std::string Magic = Token();
  if (Magic != "P6" && Magic != "P5") return false;
  Out.Channels = Magic == "P6" ? 3 : 1;
  Out.Width = std::stoi(Token());
  Out.Height = std::stoi(Token());
  Out.MaxVal = std::stoi(Token());
  if (Out.MaxVal < 1 || Out.MaxVal > 255) return false;
  ++Pos;
  const size_t N = size_t(Out.Width) * Out.Height * Out.Channels;
  if (Data.size() < Pos + N) return false;
  Out.Pixels.assign(Data.begin() + static_cast<std::ptrdiff_t>(Pos),
                    Data.begin() + static_cast<std::ptrdiff_t>(Pos + N));
  return true;
}

inline std::string PpmOf(TPxBitmap* B) {
  std::string Out = "P6\n" + std::to_string(B->GetWidth()) + " " + std::to_string(B->GetHeight()) +
                    "\n255\n";
  for (Integer y = 0; y < B->GetHeight(); ++y)
    for (Integer x = 0; x < B->GetWidth(); ++x) {
      const TPxRGBTriple C = B->GetPixelRGB(x, y);
      Out += static_cast<char>(C.Red);
      Out += static_cast<char>(C.Green);
      Out += static_cast<char>(C.Blue);
    }
  return Out;
}

// A PNG made by libpng itself, independently of the codec: rows as the file
// holds them (packed, big-endian 16-bit samples).
struct TPngLayout {
  Integer Width = 4, Height = 3;
  int ColorType = PNG_COLOR_TYPE_RGB;
  int Depth = 8;
  bool Interlaced = false;
  std::vector<png_color> Palette;
  std::vector<png_byte> Trns;
  std::function<std::vector<Byte>(Integer y)> Row;
  bool Keyed = false;  // a tRNS colour key of grey or RGB images
  png_color_16 Key{};
};

inline std::string EncodePng(const TPngLayout& S) {
  std::string Out;
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  std::vector<std::vector<Byte>> Rows;
  for (Integer y = 0; y < S.Height; ++y) Rows.push_back(S.Row(y));
  std::vector<png_bytep> Pointers;
  for (auto& R : Rows) Pointers.push_back(R.data());
  if (setjmp(png_jmpbuf(Png)) == 0) {
    png_set_write_fn(
        Png, &Out,
        [](png_structp P, png_bytep D, size_t N) {
          static_cast<std::string*>(png_get_io_ptr(P))->append(reinterpret_cast<char*>(D), N);
        },
        nullptr);
    png_set_IHDR(Png, Info, S.Width, S.Height, S.Depth, S.ColorType,
                 S.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!S.Palette.empty())
      png_set_PLTE(Png, Info, S.Palette.data(), static_cast<int>(S.Palette.size()));
    if (!S.Trns.empty()) png_set_tRNS(Png, Info, S.Trns.data(), static_cast<int>(S.Trns.size()), nullptr);
    if (S.Keyed) png_set_tRNS(Png, Info, nullptr, 0, &S.Key);
    png_write_info(Png, Info);
    png_write_image(Png, Pointers.data());
    png_write_end(Png, nullptr);
  } else {
    Out.clear();
  }
  png_destroy_write_struct(&Png, &Info);
  return Out;
}

// The largest difference of any channel between the image and the rule.
inline Integer MaxDifference(TPxBitmap* B, const std::function<TPxRGBTriple(Integer, Integer)>& Rule) {
  Integer Worst = 0;
  for (Integer y = 0; y < B->GetHeight(); ++y)
    for (Integer x = 0; x < B->GetWidth(); ++x) {
      const TPxRGBTriple A = B->GetPixelRGB(x, y), E = Rule(x, y);
      Worst = std::max({Worst, std::abs(A.Red - E.Red), std::abs(A.Green - E.Green),
                        std::abs(A.Blue - E.Blue)});
    }
  return Worst;
}

}  // namespace codectest
