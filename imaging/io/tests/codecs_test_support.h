// Helpers of the codec tests: images built from a pixel rule, streams over
// byte strings, a stream that refuses writes, and PPM/PGM files for
// exchanging pixels with peer programs.
#pragma once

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
