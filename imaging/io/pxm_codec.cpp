#include "imaging/io/pxm_codec.h"

#include <cctype>
#include <cstring>
#include <exception>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_color_ops.h"
#include "imaging/core/px_memory_mapped.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/internal/codec_data.h"
#include "imaging/io/internal/decode_budget.h"
#include "imaging/io/internal/writer_images.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/streams.h"

namespace imaging {

namespace {

// Longer tokens are no number this codec can use; the rest is dropped.
constexpr size_t kMaxToken = 32;
constexpr Integer kProbeTokens = 501;

bool IsTokenByte(Byte c) { return std::isalnum(c) != 0 && c < 0x80; }

std::string Trim(const std::string& S) {
  size_t b = 0, e = S.size();
  while (b < e && Byte(S[b]) <= ' ') ++b;
  while (e > b && Byte(S[e - 1]) <= ' ') --e;
  return S.substr(b, e - b);
}

// The tokenizer over any byte source: Get(c) gives the next byte, false at
// the end.
template <class TGet>
void NextToken(TGet&& Get, std::string& Token) {
  Token.clear();
  Byte c = 0;
  for (;;) {
    if (!Get(c)) return;
    if (IsTokenByte(c)) break;
    if (c == '#') {
      std::string Text(1, '#');
      while (Get(c) && c != '\r' && c != '\n') Text.push_back(char(c));
      const std::string Trimmed = Trim(Text.substr(1));
      Token.assign(1, '#').append(Trimmed);
      return;
    }
  }
  do {
    if (Token.size() < kMaxToken) Token += char(c);
  } while (Get(c) && IsTokenByte(c));
}

// A decimal number, -1 when the token is none.
Integer TokenValue(const std::string& Token) {
  if (Token.empty() || Token.size() > 9) return -1;
  Integer v = 0;
  for (char c : Token) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

Byte Scale(Integer Value, Integer MaxVal) {
  if (Value >= MaxVal) return 255;
  return Byte(int64_t(Value) * 255 / MaxVal);
}

class TMemoryTokens {
 public:
  explicit TMemoryTokens(const std::vector<Byte>& Data) : FData(Data) {}
  void Next(std::string& Token) {
    NextToken(
        [this](Byte& c) {
          if (FPos >= FData.size()) return false;
          c = FData[FPos++];
          return true;
        },
        Token);
  }
  // The next token that is not a comment.
  void NextValue(std::string& Token) {
    do Next(Token);
    while (!Token.empty() && Token[0] == '#');
  }
  size_t GetPos() const { return FPos; }
  bool AtEnd() const { return FPos >= FData.size(); }

 private:
  const std::vector<Byte>& FData;
  size_t FPos = 0;
};

}  // namespace

void ReadPXMToken(TStream* Stream, std::string& Token) {
  NextToken([Stream](Byte& c) { return Stream->Read(&c, 1) == 1; }, Token);
}

bool IsPXM(TStream* Stream) {
  const int64_t Start = Stream->GetPosition();
  std::string Token, Magic;
  Integer Fields[3] = {-1, -1, -1};
  Integer Count = 0, Wanted = 0;
  for (Integer i = 0; i < kProbeTokens; ++i) {
    ReadPXMToken(Stream, Token);
    if (Token.empty()) break;
    if (Token[0] == '#') continue;
    if (Magic.empty()) {
      Magic = Token;
      if (Magic.size() != 2 || Magic[0] != 'P' || Magic[1] < '1' || Magic[1] > '6') break;
      Wanted = Magic[1] == '1' || Magic[1] == '4' ? 2 : 3;
      continue;
    }
    Fields[Count++] = TokenValue(Token);
    if (Count == Wanted) break;
  }
  Stream->SetPosition(Start);
  return Fields[0] > 0 && Fields[1] > 0;
}

void ReadPXMStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params, bool ParamsOnly,
                   TPxCodecProgress& Progress) {
  const std::vector<Byte> Data = internal::ReadStreamData(Stream, -1);
  TMemoryTokens Tokens(Data);
  std::vector<std::string> Comments;
  std::string Token;
  char Kind = 0;
  Integer Values[3] = {-1, -1, -1};
  Integer Count = 0, Wanted = 3;
  while (Count < Wanted) {
    Tokens.Next(Token);
    if (Token.empty()) break;
    if (Token[0] == '#') {
      Comments.push_back(Token.substr(1));
      continue;
    }
    if (Kind == 0) {
      if (Token.size() != 2 || Token[0] != 'P' || Token[1] < '1' || Token[1] > '6') break;
      Kind = Token[1];
      if (Kind == '1' || Kind == '4') Wanted = 2, Values[2] = 1;
      continue;
    }
    Values[Count++] = TokenValue(Token);
  }
  const Integer Width = Values[0], Height = Values[1], MaxVal = Values[2];
  const bool Bilevel = Kind == '1' || Kind == '4';
  const Integer Samples = Kind == '3' || Kind == '6' ? 3 : 1;
  const int64_t Pixels = int64_t(Width) * Height;
  const size_t Left = Data.size() - Tokens.GetPos();
  const Integer SampleBytes = MaxVal > 255 ? 2 : 1;
  const int64_t Need = Kind == '4'   ? (int64_t(Width) + 7) / 8 * Height
                       : Kind >= '5' ? Pixels * Samples * SampleBytes
                                     : Pixels * Samples;  // at least a byte a value
  if (Kind == 0 || Width < 1 || Height < 1 || MaxVal < 1 || MaxVal > 65535 ||
      Need > int64_t(Left)) {
    Progress.Abort();
    return;
  }
  Params->PxmComments->Clear();
  for (const auto& c : Comments) Params->PxmComments->Add(c);
  Params->ColorMap.reset();
  Params->ColorMapCount = 0;
  Params->Width = Width;
  Params->Height = Height;
  Params->DpiX = ScreenDpiX;
  Params->DpiY = ScreenDpiY;
  Params->BitsPerSample = Bilevel ? 1 : 8;
  Params->SamplesPerPixel = Samples;
  Progress.PerRow = 100.0 / Height;
  Progress.RowCounter = 0;
  if (ParamsOnly) return;

  try {
    plat::TDecodeBudget Budget;
    internal::AllocateFromBudget(Budget, Bitmap, Width, Height, Bilevel ? pxpk1Bit : pxpk24RGB);
    const Byte* Raw = Data.data() + Tokens.GetPos();
    const auto RowBytes = size_t(Bitmap->GetRowLength());
    std::vector<Byte> Row(RowBytes);
    bool Short = false;
    size_t RawPos = 0;
    size_t PlainPos = Tokens.GetPos();
    auto Sample = [&] {
      if (SampleBytes == 2) {
        const Integer v = Raw[RawPos] << 8 | Raw[RawPos + 1];
        RawPos += 2;
        return Scale(v, MaxVal);
      }
      const Byte v = Raw[RawPos++];
      return MaxVal == 255 ? v : Scale(v, MaxVal);
    };
    auto PlainSample = [&] {
      Tokens.NextValue(Token);
      if (Token.empty()) Short = true;
      return Scale(std::max(TokenValue(Token), 0), MaxVal);
    };
    for (Integer y = 0; y < Height; ++y) {
      std::fill(Row.begin(), Row.end(), Byte(0));
      auto* Px = reinterpret_cast<TPxRGBTriple*>(Row.data());
      switch (Kind) {
        case '1':
          // Character by character: "0" white, "1" black, all else skipped.
          for (Integer x = 0; x < Width;) {
            if (PlainPos >= Data.size()) {
              Short = true;
              break;
            }
            const Byte c = Data[PlainPos++];
            if (c == '0') SetRowBit(Row.data(), x++, true);
            else if (c == '1') ++x;
          }
          break;
        case '2':
          for (Integer x = 0; x < Width; ++x) {
            const Byte v = PlainSample();
            Px[x] = TPxRGBTriple{v, v, v};
          }
          break;
        case '3':
          for (Integer x = 0; x < Width; ++x) {
            const Byte r = PlainSample(), g = PlainSample(), b = PlainSample();
            Px[x] = TPxRGBTriple{b, g, r};
          }
          break;
        case '4':
          for (size_t i = 0; i < size_t(Width + 7) / 8; ++i) Row[i] = Byte(~Raw[RawPos++]);
          break;
        case '5':
          for (Integer x = 0; x < Width; ++x) {
            const Byte v = Sample();
            Px[x] = TPxRGBTriple{v, v, v};
          }
          break;
        default:
          for (Integer x = 0; x < Width; ++x) {
            const Byte r = Sample(), g = Sample(), b = Sample();
            Px[x] = TPxRGBTriple{b, g, r};
          }
          break;
      }
      std::memcpy(Bitmap->GetScanline(y), Row.data(), RowBytes);
      ++Progress.RowCounter;
      Progress.DoRowProgress();
      if (Short) {
        // The rows never reached stay black.
        for (Integer r = y + 1; r < Height; ++r)
          std::memset(Bitmap->GetScanline(r), 0, RowBytes);
        Progress.Abort();
        return;
      }
    }
  } catch (const std::exception&) {
    Progress.Abort();
  }
}

void WritePXMStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                    TPxCodecProgress& Progress) {
  const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  if (w < 1 || h < 1) return;
  internal::TAbortRef Abort(Progress.AbortFlag);
  const Integer B = Params->BitsPerSample, S = Params->SamplesPerPixel;
  const char Kind = (B == 1 && S == 1) || Bitmap->GetPixelFormat() == pxpk1Bit ? '4'
                    : B == 8 && S == 1                                        ? '5'
                                                                              : '6';
  // A bitmap of another depth is converted first, so the rows always mean
  // what the magic says.
  internal::TWriterImage Source =
      Kind == '4' ? internal::OneBitImage(Bitmap) : internal::TrueColorImage(Bitmap);
  std::string Head = {'P', Kind, ' '};
  for (Integer i = 0; i < Params->PxmComments->GetCount(); ++i) {
    Head.append("\n# ").append(Params->PxmComments->Get(i)).append("\n");
  }
  Head.append(std::to_string(w)).append(" ").append(std::to_string(h));
  Head.append(Kind == '4' ? "\n" : " 255\n");
  StreamWriteChecked(Stream, Abort.Get(), Head.data(), Integer(Head.size()));
  Progress.PerRow = 100.0 / h;
  Progress.RowCounter = 0;
  // Set bits are black in the file: a reduced image's clear bits hold its
  // darker colour.
  std::vector<Byte> Row(size_t(w) * 3);
  for (Integer y = 0; y < h; ++y) {
    const Byte* Src = Source.Image->GetScanline(y);
    const auto* Px = reinterpret_cast<const TPxRGBTriple*>(Src);
    size_t n = 0;
    if (Kind == '4') {
      n = size_t(w + 7) / 8;
      for (size_t i = 0; i < n; ++i) Row[i] = Byte(~Src[i]);
      if (w % 8 != 0) Row[n - 1] &= Byte(0xFF << (8 - w % 8));
    } else if (Kind == '5') {
      n = size_t(w);
      for (Integer x = 0; x < w; ++x) Row[size_t(x)] = RGBToGray(Px[x]);
    } else {
      for (Integer x = 0; x < w; ++x) {
        Row[n++] = Px[x].Red;
        Row[n++] = Px[x].Green;
        Row[n++] = Px[x].Blue;
      }
    }
    StreamWriteChecked(Stream, Abort.Get(), Row.data(), Integer(n));
    ++Progress.RowCounter;
    Progress.DoRowProgress();
  }
}

}  // namespace imaging
