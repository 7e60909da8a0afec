/*
 * Reads and writes the P1 to P6 family of bitmap, greymap and pixmap files. NextToken is the
 * shared tokenizer: IsPXM and ReadPXMToken run it straight on the stream, and TTokens runs it over
 * TMemorySource or TStreamSource. ReadHeader validates the header against the bytes left, and
 * DecodeRows turns the data into packed 1-bit rows or 24-bit triples. The full read loads the
 * whole file and copies each row into Bitmap. The reduced read streams rows into TPxRowReducer, or
 * rewinds and reads in full when the box needs no reduction. WritePXMStream always emits P4, P5 or
 * P6 with a maxval of 255.
 */
#include "imaging/io/pxm_codec.h"

#include <cctype>
#include <cstring>
#include <exception>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_color_ops.h"
#include "imaging/core/px_memory_mapped.h"
#include "imaging/core/px_row_reducer.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/internal/codec_data.h"
#include "imaging/io/internal/decode_budget.h"
#include "imaging/io/internal/writer_images.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/memory.h"
#include "platform/rtl/streams.h"

namespace imaging {

namespace {

// Longer tokens are no number this codec can use; the rest is dropped.
constexpr size_t kMaxToken = 32;
// IsPXM reads at most this many tokens, comments included, before giving up.
constexpr Integer kProbeTokens = 501;

// Only ASCII letters and digits form tokens; whitespace, '-', '+' and all other bytes separate
// them, so "-5" reads as "5".
bool IsTokenByte(Byte c) { return std::isalnum(c) != 0 && c < 0x80; }

// Strips control bytes and spaces from both ends; an all-blank string gives an empty result.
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
  // An empty Token on return means the data ended before any token began.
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
  // The byte that ends a token is consumed too, so after a raw header's maxval exactly one
  // separator is eaten and the samples start right after it. Bytes beyond kMaxToken are read but
  // dropped, so a 40-digit token keeps 32 digits.
  do {
    if (Token.size() < kMaxToken) Token += char(c);
  } while (Get(c) && IsTokenByte(c));
}

// A decimal number, -1 when the token is none.
Integer TokenValue(const std::string& Token) {
  // Nine digits at most keeps v below 10^9, so it cannot overflow; "P5" or "12a" also give -1.
  if (Token.empty() || Token.size() > 9) return -1;
  Integer v = 0;
  for (char c : Token) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Maps 0..MaxVal onto 0..255 by truncation, clamping values above MaxVal to 255; MaxVal must be at
// least 1. Example: MaxVal 15, Value 7 gives 7*255/15 = 119.
Byte Scale(Integer Value, Integer MaxVal) {
  if (Value >= MaxVal) return 255;
  return Byte(int64_t(Value) * 255 / MaxVal);
}

// The picture's bytes from memory (the full road reads the file whole).
class TMemorySource {
 public:
  // Only a reference is kept, so Data must outlive the source.
  explicit TMemorySource(const std::vector<Byte>& Data) : FData(Data) {}
  bool Get(Byte& c) {
    if (FPos >= FData.size()) return false;
    c = FData[FPos++];
    return true;
  }
  // Count bytes in place, or nullptr when fewer remain.
  const Byte* Take(size_t Count) {
    if (Count > Remaining()) return nullptr;
    const Byte* P = FData.data() + FPos;
    FPos += Count;
    return P;
  }
  size_t Remaining() const { return FData.size() - FPos; }

 private:
  const std::vector<Byte>& FData;
  size_t FPos = 0;
};

// The picture's bytes read from the stream as they are needed (the reduced
// road holds a block of them, never the file).
class TStreamSource {
 public:
  TStreamSource(TStream* Stream, int64_t Length) : FReader(Stream, Length) {}
  bool Get(Byte& c) {
    // The source ends once the Length bytes it was given are used up.
    if (FReader.Remaining() == 0) return false;
    c = FReader.U8();
    return true;
  }
  const Byte* Take(size_t Count) { return FReader.Take(Count); }
  size_t Remaining() const { return FReader.Remaining(); }

 private:
  internal::TStreamDataReader FReader;
};

// Get and Take share one read position, so tokens and raw samples are taken in file order from the
// same place.
template <class TSource>
class TTokens {
 public:
  explicit TTokens(TSource& Source) : FSource(Source) {}
  void Next(std::string& Token) {
    NextToken([this](Byte& c) { return FSource.Get(c); }, Token);
  }
  // The next token that is not a comment.
  void NextValue(std::string& Token) {
    // The empty end-of-data token also ends the loop.
    do Next(Token);
    while (!Token.empty() && Token[0] == '#');
  }

 private:
  TSource& FSource;
};

// What the header says.
struct TPxmHeader {
  // Kind holds the magic's digit character, '1' to '6', and stays 0 until a valid magic is read;
  // -1 marks a field not read.
  char Kind = 0;
  Integer Width = -1, Height = -1, MaxVal = -1;
  bool Bilevel = false;
  Integer Samples = 1;
  Integer SampleBytes = 1;
  std::vector<std::string> Comments;
};

// Reads the header from Source; false when it cannot be used or the data
// left are shorter than the picture.
template <class TSource>
bool ReadHeader(TSource& Source, TPxmHeader& P) {
  // The first token that is not a comment must be the magic; P1 and P4 carry only width and
  // height, so MaxVal is preset to 1. An early end or a non-numeric field leaves -1 behind, which
  // fails the final check.
  TTokens<TSource> Tokens(Source);
  std::string Token;
  Integer Values[3] = {-1, -1, -1};
  Integer Count = 0, Wanted = 3;
  while (Count < Wanted) {
    Tokens.Next(Token);
    if (Token.empty()) break;
    if (Token[0] == '#') {
      P.Comments.push_back(Token.substr(1));
      continue;
    }
    if (P.Kind == 0) {
      if (Token.size() != 2 || Token[0] != 'P' || Token[1] < '1' || Token[1] > '6') break;
      P.Kind = Token[1];
      if (P.Kind == '1' || P.Kind == '4') Wanted = 2, Values[2] = 1;
      continue;
    }
    Values[Count++] = TokenValue(Token);
  }
  P.Width = Values[0], P.Height = Values[1], P.MaxVal = Values[2];
  P.Bilevel = P.Kind == '1' || P.Kind == '4';
  P.Samples = P.Kind == '3' || P.Kind == '6' ? 3 : 1;
  P.SampleBytes = P.MaxVal > 255 ? 2 : 1;
  const int64_t Pixels = int64_t(P.Width) * P.Height;
  // Example: a P6 file of 100 x 50 with maxval 65535 needs 100*50*3*2 = 30000 bytes; a P4 row of
  // width 10 packs into 2 bytes.
  const int64_t Need = P.Kind == '4'   ? (int64_t(P.Width) + 7) / 8 * P.Height
                       : P.Kind >= '5' ? Pixels * P.Samples * P.SampleBytes
                                       : Pixels * P.Samples;  // at least a byte a value
  return P.Kind != 0 && P.Width >= 1 && P.Height >= 1 && P.MaxVal >= 1 && P.MaxVal <= 65535 &&
         Need <= int64_t(Source.Remaining());
}

// Any earlier palette and comments are replaced. The file carries no resolution, so screen DPI is
// used, and 16-bit files report 8 bits because their samples are scaled down.
void FillParams(const TPxmHeader& P, TIOParamsVals* Params) {
  Params->PxmComments->Clear();
  for (const auto& c : P.Comments) Params->PxmComments->Add(c);
  Params->ColorMap.reset();
  Params->ColorMapCount = 0;
  Params->Width = P.Width;
  Params->Height = P.Height;
  Params->DpiX = ScreenDpiX;
  Params->DpiY = ScreenDpiY;
  Params->BitsPerSample = P.Bilevel ? 1 : 8;
  Params->SamplesPerPixel = P.Samples;
}

// Decodes the rows after the header into Row, one at a time, handing each
// to Done(y, Row); false when the data ended before the picture did (the
// rows after the last one handed are left to the caller).
template <class TSource, class TDone>
bool DecodeRows(TSource& Source, const TPxmHeader& P, std::vector<Byte>& Row,
                TPxCodecProgress& Progress, TDone&& Done) {
  // This starts where the header tokens stopped. Row is packed bits for bilevel files, else 24-bit
  // triples.
  TTokens<TSource> Tokens(Source);
  std::string Token;
  bool Short = false;
  const Integer Width = P.Width, MaxVal = P.MaxVal;
  // The header was checked against the data's length; a stream that gives
  // fewer bytes than it said is short data.
  auto Sample = [&]() -> Byte {
    const Byte* b = Source.Take(size_t(P.SampleBytes));
    if (b == nullptr) {
      Short = true;
      return 0;
    }
    // Two-byte samples are big-endian. Example: MaxVal 1000 and bytes 01 F4 give 500*255/1000 =
    // 127.
    if (P.SampleBytes == 2) return Scale(b[0] << 8 | b[1], MaxVal);
    return MaxVal == 255 ? b[0] : Scale(b[0], MaxVal);
  };
  auto PlainSample = [&] {
    Tokens.NextValue(Token);
    if (Token.empty()) Short = true;
    // A missing or non-numeric value becomes 0, and one above MaxVal becomes 255.
    return Scale(std::max(TokenValue(Token), 0), MaxVal);
  };
  for (Integer y = 0; y < P.Height; ++y) {
    // Zeroing first leaves the unread part of a short row at 0.
    std::fill(Row.begin(), Row.end(), Byte(0));
    auto* Px = reinterpret_cast<TPxRGBTriple*>(Row.data());
    switch (P.Kind) {
      case '1':
        // Character by character: "0" white, "1" black, all else skipped.
        for (Integer x = 0; x < Width;) {
          Byte c = 0;
          if (!Source.Get(c)) {
            Short = true;
            break;
          }
          // A set bit in the bitmap is white, the reverse of the file.
          if (c == '0') SetRowBit(Row.data(), x++, true);
          else if (c == '1') ++x;
        }
        break;
      case '4': {
        // Example: width 10 gives 2 bytes per row; inverting turns the file's set-is-black bits
        // into set-is-white.
        const size_t Bytes = size_t(Width + 7) / 8;
        const Byte* Raw = Source.Take(Bytes);
        if (Raw == nullptr) {
          Short = true;
          break;
        }
        for (size_t i = 0; i < Bytes; ++i) Row[i] = Byte(~Raw[i]);
        break;
      }
      default: {
        // Greys and colours, as decimal values (P2, P3) or raw (P5, P6).
        const bool Plain = P.Kind <= '3';
        const auto Next = [&] { return Plain ? PlainSample() : Sample(); };
        for (Integer x = 0; x < Width; ++x) {
          if (P.Samples == 1) {
            const Byte v = Next();
            Px[x] = TPxRGBTriple{v, v, v};
          } else {
            const Byte r = Next(), g = Next(), b = Next();
            // The triple is initialised blue first, so the file's red, green, blue order is
            // reversed here.
            Px[x] = TPxRGBTriple{b, g, r};
          }
        }
        break;
      }
    }
    // A short row is still handed over and counted before the early return.
    Done(y, Row);
    ++Progress.RowCounter;
    Progress.DoRowProgress();
    if (Short) return false;
  }
  return true;
}

}  // namespace

void ReadPXMToken(TStream* Stream, std::string& Token) {
  // Reads one byte per call and also consumes the separator that ends the token.
  NextToken([Stream](Byte& c) { return Stream->Read(&c, 1) == 1; }, Token);
}

// The stream position is restored whatever is found. The result is true once width and height
// parse as positive; maxval is never checked.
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
  // The file is held in memory whole, so the header check sees its true length.
  const std::vector<Byte> Data = internal::ReadStreamData(Stream, -1);
  TMemorySource Source(Data);
  TPxmHeader P;
  if (!ReadHeader(Source, P)) {
    Progress.Abort();
    return;
  }
  FillParams(P, Params);
  // Height is at least 1 here, so the division is safe.
  Progress.PerRow = 100.0 / P.Height;
  Progress.RowCounter = 0;
  if (ParamsOnly) return;

  // Any std::exception from allocation or decoding ends in an abort rather than a raise.
  try {
    plat::TDecodeBudget Budget;
    internal::AllocateFromBudget(Budget, Bitmap, P.Width, P.Height,
                                 P.Bilevel ? pxpk1Bit : pxpk24RGB);
    // The buffer matches the scanline length, padding included, so each memcpy fills a whole
    // scanline.
    const auto RowBytes = size_t(Bitmap->GetRowLength());
    std::vector<Byte> Row(RowBytes);
    const bool Whole = DecodeRows(Source, P, Row, Progress, [&](Integer y, const std::vector<Byte>& R) {
      std::memcpy(Bitmap->GetScanline(y), R.data(), RowBytes);
    });
    if (!Whole) {
      // The rows never reached stay black.
      for (Integer r = Progress.RowCounter; r < P.Height; ++r)
        std::memset(Bitmap->GetScanline(r), 0, RowBytes);
      Progress.Abort();
    }
  } catch (const std::exception&) {
    Progress.Abort();
  }
}

void ReadPXMStreamReduced(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                          Integer BoxWidth, Integer BoxHeight, TPxCodecProgress& Progress) {
  const int64_t Start = Stream->GetPosition();
  // The bytes from the current position to the end, never negative.
  const int64_t Length = std::max<int64_t>(0, Stream->GetSize() - Start);
  TStreamSource Source(Stream, Length);
  TPxmHeader P;
  if (!ReadHeader(Source, P)) {
    Progress.Abort();
    return;
  }
  const TPxReduction By = TPxReduction::For(P.Width, P.Height, BoxWidth, BoxHeight);
  if (!By.Reduces()) {
    // The full read reads the header again from the start.
    Stream->SetPosition(Start);
    ReadPXMStream(Stream, Bitmap, Params, false, Progress);
    return;
  }
  FillParams(P, Params);
  Progress.PerRow = 100.0 / P.Height;
  Progress.RowCounter = 0;
  try {
    const int64_t RowBytes = BitmapRowLength(P.Width, P.Bilevel ? 1 : 24);
    plat::TDecodeBudget Budget;
    // The reducer's cost plus one row buffer is charged to the decode budget before either is
    // allocated.
    Budget.Take(TPxRowReducer::Cost(P.Width, P.Height, By) + RowBytes);
    TPxRowReducer Reducer(P.Width, P.Height, By);
    std::vector<Byte> Row;
    SetLength(Row, RowBytes);
    // In these rows a set bit is white.
    const TPxRGBTriple Black{}, White{255, 255, 255};
    const bool Whole = DecodeRows(Source, P, Row, Progress, [&](Integer y, const std::vector<Byte>& R) {
      if (P.Bilevel)
        Reducer.AddBits(y, R.data(), Black, White);
      else
        Reducer.AddRow(y, reinterpret_cast<const TPxRGBTriple*>(R.data()));
    });
    // Finish runs even after short data, so the rows read so far reach Bitmap before the abort.
    Reducer.Finish(Bitmap);
    if (!Whole) Progress.Abort();
  } catch (const std::exception&) {
    Progress.Abort();
  }
}

void WritePXMStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals* Params,
                    TPxCodecProgress& Progress) {
  const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  // An empty bitmap writes nothing.
  if (w < 1 || h < 1) return;
  internal::TAbortRef Abort(Progress.AbortFlag);
  const Integer B = Params->BitsPerSample, S = Params->SamplesPerPixel;
  // P4 for one 1-bit sample or a 1-bit bitmap, P5 for one 8-bit sample; every other request,
  // 16-bit ones included, gives P6.
  const char Kind = (B == 1 && S == 1) || Bitmap->GetPixelFormat() == pxpk1Bit ? '4'
                    : B == 8 && S == 1                                        ? '5'
                                                                              : '6';
  // A bitmap of another depth is converted first, so the rows always mean
  // what the magic says.
  internal::TWriterImage Source =
      Kind == '4' ? internal::OneBitImage(Bitmap) : internal::TrueColorImage(Bitmap);
  // Each comment goes on its own "# " line. Example: a 3 x 2 P5 without comments starts "P5 3 2
  // 255\n".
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
      // Padding bits are cleared. Example: w = 10 gives n = 2 and the mask 0xFF << 6 cut to a
      // byte, 0xC0, keeping the last byte's two pixels.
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
