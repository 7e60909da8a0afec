#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "imaging/core/px_color_ops.h"
#include "imaging/core/px_memory_mapped.h"
#include "imaging/core/px_quantizer.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/ccitt_codec.h"
#include "imaging/io/internal/codec_data.h"
#include "imaging/io/internal/writer_images.h"
#include "imaging/io/io_params.h"
#include "imaging/io/iptc.h"
#include "imaging/io/jpeg_codec.h"
#include "imaging/io/tiff_codec.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

namespace imaging {

namespace {

enum : Word { kFieldAscii = 2, kFieldShort = 3, kFieldLong = 4, kFieldRational = 5 };

// Photometric kinds as the writer builds rows for them.
enum TKind : Byte {
  kBilevelCcitt = 0,
  kGrey = 1,
  kRgb = 2,
  kPalette = 3,
  kCmyk = 5,
  kYCbCr = 6,
  kLab = 7,
};

// Compression values of the file.
enum : Word {
  kNone = 1,
  kModifiedHuffman = 2,
  kGroup3 = 3,
  kGroup4 = 4,
  kLZW = 5,
  kJPEG = 7,
  kPackBits = 32773,
};

struct TIFFDirEntry {
  Word Tag;
  Word Type;
  Cardinal Count;
  Cardinal Value;
};

constexpr int64_t kMaxOffset = 0xFFFFFFFFLL;

// Entries and the values that do not fit them. A value that does not fit
// is written at the stream's position when its entry is made.
class TEntryWriter {
 public:
  TEntryWriter(TStream* Stream, bool& Aborting) : FStream(Stream), FAborting(Aborting) {}

  void Write(const void* Data, size_t Count) {
    if (Count > 0) StreamWriteChecked(FStream, FAborting, Data, Integer(Count));
  }
  Cardinal Here() const { return Cardinal(FStream->GetPosition()); }

  void AddLong(Word Tag, Cardinal Value) { FEntries.push_back({Tag, kFieldLong, 1, Value}); }
  void AddShort(Word Tag, Word Value) { FEntries.push_back({Tag, kFieldShort, 1, Value}); }
  void AddRational(Word Tag, Cardinal Numerator, Cardinal Denominator) {
    FEntries.push_back({Tag, kFieldRational, 1, Here()});
    std::vector<Byte> B;
    internal::PutU32(B, Numerator);
    internal::PutU32(B, Denominator);
    Write(B.data(), B.size());
  }
  // With its NUL; up to three characters fit the entry, where readers look
  // for values of four bytes or fewer.
  void AddText(Word Tag, const std::string& Text) {
    if (Text.empty()) return;
    const auto Count = Cardinal(Text.size() + 1);
    if (Count <= 4) {
      Byte B[4] = {};
      std::memcpy(B, Text.data(), Text.size());
      FEntries.push_back({Tag, kFieldAscii, Count, internal::GetU32(B)});
      return;
    }
    FEntries.push_back({Tag, kFieldAscii, Count, Here()});
    Write(Text.c_str(), Count);
  }
  void AddShortArray(Word Tag, const std::vector<Word>& Values) {
    std::vector<Byte> B;
    for (Word V : Values) internal::PutU16(B, V);
    if (B.size() <= 4) {
      B.resize(4, 0);
      FEntries.push_back({Tag, kFieldShort, Cardinal(Values.size()), internal::GetU32(B.data())});
      return;
    }
    FEntries.push_back({Tag, kFieldShort, Cardinal(Values.size()), Here()});
    Write(B.data(), B.size());
  }
  // The datasets as built (an even length); the count in longs covers the
  // last two bytes past them when the length is not a multiple of four.
  void AddIPTC(const std::vector<Byte>& Data) {
    FEntries.push_back({33723, kFieldLong, Cardinal((Data.size() + 3) / 4), Here()});
    Write(Data.data(), Data.size());
  }

  // The directory at the stream's position: entries in tag order, then the
  // next directory's offset.
  void WriteDirectory(Cardinal Next) {
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [](const TIFFDirEntry& a, const TIFFDirEntry& b) { return a.Tag < b.Tag; });
    std::vector<Byte> B;
    internal::PutU16(B, Cardinal(FEntries.size()));
    for (const TIFFDirEntry& E : FEntries) {
      internal::PutU16(B, E.Tag);
      internal::PutU16(B, E.Type);
      internal::PutU32(B, E.Count);
      internal::PutU32(B, E.Value);
    }
    internal::PutU32(B, Next);
    Write(B.data(), B.size());
  }

 private:
  TStream* FStream;
  bool& FAborting;
  std::vector<TIFFDirEntry> FEntries;
};

// Where an appended page goes: the link that will point at it, and what
// that link pointed at before.
struct TInsertPoint {
  int64_t LinkAt = 0;
  Cardinal Next = 0;
  Integer Pages = 0;
};

// Walks the directory chain of the Intel TIFF at Start (offsets are stream
// positions). False when the chain leaves the stream or comes back on
// itself: such a file is not extended.
bool FindInsertPoint(TStream* Stream, int64_t Start, Integer Index, TInsertPoint& Out) {
  const int64_t Size = Stream->GetSize();
  auto Read = [&](int64_t At, void* Buffer, int32_t Count) {
    if (At < 0 || At > Size - Count) return false;
    Stream->SetPosition(At);
    return Stream->Read(Buffer, Count) == Count;
  };
  Byte B[4];
  int64_t LinkAt = Start + 4;
  if (!Read(LinkAt, B, 4)) return false;
  Cardinal Pointer = internal::GetU32(B);
  Integer Pages = 0;
  bool Found = false;
  std::set<Cardinal> Seen;
  for (;;) {
    if (!Found && (Pages == Index || (Pointer == 0 && Pages < Index))) {
      Out.LinkAt = LinkAt;
      Out.Next = Pointer;
      Found = true;
    }
    if (Pointer == 0) break;
    if (!Seen.insert(Pointer).second || !Read(Pointer, B, 2)) return false;
    LinkAt = int64_t(Pointer) + 2 + int64_t(B[0] | B[1] << 8) * 12;
    if (!Read(LinkAt, B, 4)) return false;
    Pointer = internal::GetU32(B);
    ++Pages;
  }
  // A negative index appends, as one beyond the last page does.
  if (!Found) {
    Out.LinkAt = LinkAt;
    Out.Next = 0;
  }
  Out.Pages = Pages;
  return true;
}

// What the parameters settled on, and the strip coder's state.
struct TStripPlan {
  TKind Kind = kRgb;
  Word Compression = kNone;
  bool TwoD = false;
  bool Invert = false;
  Integer Predictor = 1;
  Integer Bits = 8;
  Integer JpegQuality = 80;
  TPxTiffLZWCompressor LZW;
  std::unique_ptr<TPxQuantizer> Quantizer;
  std::vector<TPxRGBTriple> Palette;
};

// The parameters' code for the compression value written.
Byte CompressionCode(const TStripPlan& Plan) {
  switch (Plan.Compression) {
    case kModifiedHuffman:
      return 1;
    case kGroup3:
      return Plan.TwoD ? 3 : 2;
    case kGroup4:
      return 4;
    case kLZW:
      return 5;
    case kJPEG:
      return 7;
    case kPackBits:
      return 8;
    default:
      return 0;
  }
}

// Settles depth, samples, kind and compression, and leaves in Params what
// is going to be written.
TStripPlan Normalise(TIOParamsVals& P, TPxBitmap* Work) {
  TStripPlan Plan;
  const bool OneBit = Work->GetPixelFormat() == pxpk1Bit;
  Integer S = P.SamplesPerPixel, B = P.BitsPerSample;
  Integer Ph = P.TiffPhotometric, C = P.TiffCompression;
  if (!OneBit && S == 1 && B > 1 && B <= 8) {
    Ph = kPalette;
    Plan.Palette.resize(256);
    Plan.Quantizer =
        std::make_unique<TPxQuantizer>(Work, Plan.Palette.data(), Integer(1) << B, -1, 0);
    if (C != 5 && C != 8) C = 0;
    if (Plan.Quantizer->GetGrayIdentity()) Ph = kGrey;
  }
  if (Ph == kPalette && S > 1) Ph = kRgb;
  if (B > 8) S = 3, B = 8, Ph = kRgb;
  // Grey with several samples has no quantizer to index its pixels: it is
  // colour, as three 8-bit samples are.
  if (Ph <= kGrey && S > 1) Ph = kRgb;
  if (Ph == kRgb && S == 1 && B == 1) Ph = kGrey;
  if (Ph == kYCbCr && C != 7) Ph = kRgb;

  switch (Ph) {
    case 0:
    case 1:
      Plan.Kind = kGrey;
      break;
    case 3:
      Plan.Kind = kPalette;
      break;
    case 5:
      Plan.Kind = kCmyk;
      break;
    case 7:
      Plan.Kind = kLab;
      break;
    default:
      Plan.Kind = kRgb;
      break;
  }
  switch (C) {
    case 1:
      Plan.Compression = kModifiedHuffman;
      break;
    case 2:
      Plan.Compression = kGroup3;
      break;
    case 3:
      Plan.Compression = kGroup3;
      Plan.TwoD = true;
      break;
    case 4:
      Plan.Compression = kGroup4;
      break;
    case 5:
      Plan.LZW = P.TiffLZWCompressor ? P.TiffLZWCompressor : TiffLZWDefaultCompressor;
      Plan.Compression = Plan.LZW ? kLZW : kNone;
      break;
    case 7:
      Plan.Compression = kJPEG;
      Plan.JpegQuality = P.TiffJpegQuality;
      break;
    case 8:
      Plan.Compression = kPackBits;
      break;
    default:
      Plan.Compression = kNone;
      break;
  }
  const bool Fax = Plan.Compression >= kModifiedHuffman && Plan.Compression <= kGroup4;
  if (OneBit) {
    // A bilevel image is always written as such: no palette, colour or JPEG
    // kind can describe its rows.
    if (Plan.Compression == kJPEG) Plan.Compression = kNone;
    Plan.Kind = Fax ? kBilevelCcitt : kGrey;
    Plan.Invert = Fax;
    S = 1, B = 1;
  } else {
    if (Fax) Plan.Compression = kNone, Plan.TwoD = false;
    if (Plan.Compression == kJPEG) Plan.Kind = kYCbCr;
    if (Plan.Kind == kCmyk)
      S = 4, B = 8;
    else if (Plan.Kind != kGrey && Plan.Kind != kPalette)
      S = 3, B = 8;
  }
  if (!(Plan.Compression == kLZW && B == 8 && Plan.Kind == kRgb))
    Plan.Predictor = 1;
  else
    Plan.Predictor = 2;
  Plan.Bits = B;

  P.SamplesPerPixel = S;
  P.BitsPerSample = B;
  P.TiffPhotometric = Plan.Kind;
  P.TiffCompression = CompressionCode(Plan);
  return Plan;
}

// An EOL code (eleven zero bits and a one) into the fax encoder's bits:
// Pending bits wait at the top of PendingByte, whole bytes go out.
void PutEOL(TStream* Stream, bool& Aborting, Integer& Pending, Byte& PendingByte) {
  Integer Count = Pending + 12;
  const Cardinal Bits = (Pending > 0 ? Cardinal(PendingByte) >> (8 - Pending) : 0) << 12 | 1;
  Byte Out[2];
  Integer n = 0;
  while (Count >= 8) {
    Out[n++] = Byte(Bits >> (Count - 8));
    Count -= 8;
  }
  StreamWriteChecked(Stream, Aborting, Out, n);
  Pending = Count;
  PendingByte = Count > 0 ? Byte(Bits << (8 - Count)) : 0;
}

// The strip coder: rows of the working image in the plan's layout and
// compression, written at the stream's position.
class TStripWriter {
 public:
  TStripWriter(TStream* Stream, bool& Aborting, TStripPlan& Plan, TPxBitmap* Work,
               TPxCodecProgress& Progress)
      : FStream(Stream), FAborting(Aborting), FPlan(Plan), FWork(Work), FProgress(Progress) {}

  void Write() {
    if (FWork->GetPixelFormat() == pxpk1Bit)
      WriteBilevel();
    else if (FPlan.Compression == kJPEG)
      WriteJpeg();
    else
      WriteSamples();
  }

 private:
  void BeforeRow(Integer y, Integer h) const {
    if (FProgress.OnProgress) FProgress.DoProgress(Integer(std::trunc(y * (100.0 / h))));
  }

  void Put(const Byte* Data, size_t Count) {
    if (Count > 0) StreamWriteChecked(FStream, FAborting, Data, Integer(Count));
  }

  void WriteCoded(const Byte* Row, size_t RowBytes) {
    switch (FPlan.Compression) {
      case kLZW:
        try {
          FPlan.LZW(Row, Integer(RowBytes), FStream, FLZWState);
        } catch (const Exception&) {
          SetAbortFlag(FAborting, true);  // the coder's write failed
        }
        break;
      case kPackBits: {
        const std::vector<Byte> Coded = PackBitsEncodeRow(Row, Integer(RowBytes));
        Put(Coded.data(), Coded.size());
        break;
      }
      default:
        Put(Row, RowBytes);
        break;
    }
  }

  void CloseLZW() {
    if (FPlan.Compression != kLZW) return;
    try {
      FPlan.LZW(nullptr, 0, FStream, FLZWState);
    } catch (const Exception&) {
      SetAbortFlag(FAborting, true);
    }
  }

  void WriteBilevel() {
    const Integer w = FWork->GetWidth(), h = FWork->GetHeight();
    const auto RowBytes = size_t((w + 7) / 8);
    std::vector<Byte> RefLine;
    Integer Pending = 0;
    Byte PendingByte = 0;
    for (Integer y = 0; y < h; ++y) {
      BeforeRow(y, h);
      const Byte* Row = FWork->GetScanline(y);
      switch (FPlan.Compression) {
        case kModifiedHuffman:
          CCITTEncodeMHRow(Row, w, FStream, FAborting);
          break;
        case kGroup3:
          if (FPlan.TwoD) {
            CCITTEncodeG3Row(Row, w, FStream, FAborting, RefLine, Pending, PendingByte);
          } else {
            // Every one-dimensional row begins with an EOL, as readers of
            // this compression expect.
            PutEOL(FStream, FAborting, Pending, PendingByte);
            CCITTEncode1DRow(Row, w, FStream, FAborting, Pending, PendingByte);
          }
          break;
        case kGroup4:
          CCITTEncodeG4Row(Row, w, FStream, FAborting, RefLine, Pending, PendingByte);
          break;
        default:
          WriteCoded(Row, RowBytes);
          break;
      }
      if (AbortFlagSet(FAborting)) break;
    }
    if (FPlan.Compression == kGroup3 && FPlan.TwoD)
      CCITTEncodeG3Row(nullptr, w, FStream, FAborting, RefLine, Pending, PendingByte);
    else if (FPlan.Compression == kGroup3)
      CCITTEncode1DRow(nullptr, w, FStream, FAborting, Pending, PendingByte);
    else if (FPlan.Compression == kGroup4)
      CCITTEncodeG4Row(nullptr, w, FStream, FAborting, RefLine, Pending, PendingByte);
    CloseLZW();
  }

  void WriteJpeg() {
    TIOParamsVals JpegParams;
    JpegParams.JpegQuality = FPlan.JpegQuality;
    WriteJPEGStream(FStream, FWork, &JpegParams, FProgress);
  }

  void WriteSamples() {
    const Integer w = FWork->GetWidth(), h = FWork->GetHeight();
    const Integer n = FPlan.Kind == kCmyk                               ? 4
                      : (FPlan.Kind == kGrey || FPlan.Kind == kPalette) ? 1
                                                                        : 3;
    const auto RowBytes = size_t((int64_t(FPlan.Bits) * n * w + 7) / 8);
    std::vector<Byte> Row(RowBytes);
    for (Integer y = 0; y < h; ++y) {
      BeforeRow(y, h);
      BuildRow(reinterpret_cast<const TPxRGBTriple*>(FWork->GetScanline(y)), w, Row.data());
      WriteCoded(Row.data(), RowBytes);
      if (AbortFlagSet(FAborting)) break;
    }
    CloseLZW();
  }

  void BuildRow(const TPxRGBTriple* Px, Integer w, Byte* Out) const {
    switch (FPlan.Kind) {
      case kCmyk:
        for (Integer x = 0; x < w; ++x, Out += 4) {
          const TPxRGBTriple c = Px[x];
          Integer m = std::max({c.Red, c.Green, c.Blue});
          if (m == 0) m = 1;
          Out[0] = Byte(255 - c.Red * 255 / m);
          Out[1] = Byte(255 - c.Green * 255 / m);
          Out[2] = Byte(255 - c.Blue * 255 / m);
          Out[3] = Byte(255 - m);
        }
        break;
      case kLab:
        for (Integer x = 0; x < w; ++x, Out += 3) RGBToCIELab(Px[x], Out[0], Out[1], Out[2]);
        break;
      case kGrey:
      case kPalette: {
        const Integer B = FPlan.Bits;
        if (B == 8) {
          for (Integer x = 0; x < w; ++x) Out[x] = Byte(FPlan.Quantizer->ColorIndex(Px[x]));
          break;
        }
        // Indexes packed most significant bit first; at 3, 5, 6 or 7 bits
        // an index may straddle two bytes.
        const Cardinal Mask = (Cardinal(1) << B) - 1;
        Cardinal Pending = 0;
        Integer PendingBits = 0;
        for (Integer x = 0; x < w; ++x) {
          Pending = Pending << B | (Cardinal(FPlan.Quantizer->ColorIndex(Px[x])) & Mask);
          PendingBits += B;
          while (PendingBits >= 8) {
            PendingBits -= 8;
            *Out++ = Byte(Pending >> PendingBits);
          }
          Pending &= (Cardinal(1) << PendingBits) - 1;
        }
        if (PendingBits > 0) *Out = Byte(Pending << (8 - PendingBits));
        break;
      }
      default:
        for (Integer x = w - 1; x >= 0; --x) {
          Byte* p = Out + size_t(x) * 3;
          p[0] = Px[x].Red;
          p[1] = Px[x].Green;
          p[2] = Px[x].Blue;
          if (FPlan.Predictor == 2 && x > 0) {
            p[0] = Byte(p[0] - Px[x - 1].Red);
            p[1] = Byte(p[1] - Px[x - 1].Green);
            p[2] = Byte(p[2] - Px[x - 1].Blue);
          }
        }
        break;
    }
  }

  TStream* FStream;
  bool& FAborting;
  TStripPlan& FPlan;
  TPxBitmap* FWork;
  TPxCodecProgress& FProgress;
  void* FLZWState = nullptr;
};

}  // namespace

std::vector<Byte> PackBitsEncodeRow(const Byte* Row, Integer Count) {
  std::vector<Byte> Out;
  std::vector<Byte> Literal;
  const auto Flush = [&] {
    if (Literal.empty()) return;
    Out.push_back(Byte(Literal.size() - 1));
    Out.insert(Out.end(), Literal.begin(), Literal.end());
    Literal.clear();
  };
  for (Integer i = 0; i < Count;) {
    Integer Run = 1;
    while (i + Run < Count && Run < 128 && Row[i + Run] == Row[i]) ++Run;
    if (Run >= 4) {
      Flush();
      Out.push_back(Byte(1 - Run));
      Out.push_back(Row[i]);
      i += Run;
    } else {
      if (Literal.size() == 128) Flush();
      Literal.push_back(Row[i]);
      ++i;
    }
  }
  Flush();
  return Out;
}

Integer WriteTIFFStream(TStream* Stream, bool Append, TPxBitmap* Bitmap, TPxCodecProgress& Progress,
                        TIOParamsVals* Params) {
  internal::TAbortRef Abort(Progress.AbortFlag);
  const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  if (w < 1 || h < 1) {
    Abort.Set();
    return 0;
  }
  TIOParamsVals& P = *Params;
  // Two samples (grey or palette with alpha) are written as one: the alpha
  // is not stored, and one sample is what the grey and palette rows hold.
  if (P.SamplesPerPixel == 2) P.SamplesPerPixel = 1;
  internal::TWriterImage Work = (P.BitsPerSample > 1 || P.SamplesPerPixel > 1)
                                    ? internal::TrueColorImage(Bitmap)
                                    : internal::OneBitImage(Bitmap);
  TStripPlan Plan = Normalise(P, Work.Image);
  if (Plan.Invert) {
    if (!Work.Owned) {
      Work.Owned = std::make_unique<TPxBitmap>();
      Work.Owned->Assign(Work.Image);
      Work.Image = Work.Owned.get();
    }
    InvertBitmap(Work.Image);
  }

  const int64_t Start = Stream->GetPosition();
  TInsertPoint Insert;
  Integer Result = 1;
  if (Append) {
    Byte Head[4] = {};
    if (Stream->Read(Head, 4) != 4 || Head[0] != 'I' || Head[1] != 'I' ||
        !FindInsertPoint(Stream, Start, P.TiffImageIndex, Insert)) {
      Stream->SetPosition(Start);
      Abort.Set();
      return 0;
    }
    Result = Insert.Pages + 1;
    Stream->Seek(0, soFromEnd);
  } else {
    const Byte Placeholder[8] = {};
    StreamWriteChecked(Stream, Abort.Get(), Placeholder, 8);
  }

  TEntryWriter Dir(Stream, Abort.Get());
  const bool OneBit = Work.Image->GetPixelFormat() == pxpk1Bit;
  Dir.AddLong(256, Cardinal(w));
  Dir.AddLong(257, Cardinal(h));
  if (OneBit)
    Dir.AddShort(258, 1);
  else if (Plan.Kind == kGrey || Plan.Kind == kPalette)
    Dir.AddShort(258, Word(Plan.Bits));
  else if (Plan.Kind == kCmyk)
    Dir.AddShortArray(258, {8, 8, 8, 8});
  else
    Dir.AddShortArray(258, {8, 8, 8});
  Dir.AddShort(259, Plan.Compression);
  Dir.AddShort(262, Plan.Kind == kLab ? 8 : Plan.Kind);
  Dir.AddText(269, P.TiffDocumentName);
  Dir.AddText(270, P.TiffImageDescription);

  const int64_t StripAt = Stream->GetPosition();
  TStripWriter(Stream, Abort.Get(), Plan, Work.Image, Progress).Write();
  const int64_t StripEnd = Stream->GetPosition();
  if (Abort.IsSet()) return 0;

  Dir.AddLong(273, Cardinal(StripAt));
  const Integer Samples = Plan.Kind == kCmyk                                        ? 4
                          : (OneBit || Plan.Kind == kGrey || Plan.Kind == kPalette) ? 1
                                                                                    : 3;
  Dir.AddShort(277, Word(Samples));
  Dir.AddLong(278, Cardinal(h));
  Dir.AddLong(279, Cardinal(StripEnd - StripAt));
  Dir.AddRational(282, Cardinal(P.DpiX), 1);
  Dir.AddRational(283, Cardinal(P.DpiY), 1);
  Dir.AddText(285, P.TiffPageName);
  Dir.AddRational(286, Cardinal(int64_t(P.TiffXPos) * 10000), 10000);
  Dir.AddRational(287, Cardinal(int64_t(P.TiffYPos) * 10000), 10000);
  if (Plan.Compression == kGroup3) Dir.AddLong(292, Plan.TwoD ? 1 : 0);
  Dir.AddShort(296, 2);
  if (P.TiffPageNumber != 0 || P.TiffPageCount != 0)
    Dir.AddShortArray(297, {Word(P.TiffPageNumber), Word(P.TiffPageCount)});
  if (Plan.Predictor == 2) Dir.AddShort(317, 2);
  Dir.AddIPTC(P.IptcInfo->SaveToBuffer(false));
  if (Plan.Kind == kPalette) {
    const size_t n = size_t(1) << Plan.Bits;
    std::vector<Word> Map(n * 3);
    for (size_t i = 0; i < n; ++i) {
      // Full 16-bit scale, so that 255 is 65535 to every reader.
      Map[i] = Word(Plan.Palette[i].Red * 257);
      Map[n + i] = Word(Plan.Palette[i].Green * 257);
      Map[2 * n + i] = Word(Plan.Palette[i].Blue * 257);
    }
    Dir.AddShortArray(320, Map);
  }

  if (Stream->GetPosition() % 2 != 0) {
    const Byte Zero = 0;
    StreamWriteChecked(Stream, Abort.Get(), &Zero, 1);
  }
  const int64_t IfdAt = Stream->GetPosition();
  // Every offset of the page is a 32-bit stream position.
  if (Abort.IsSet() || IfdAt > kMaxOffset - 0x10000) {
    Abort.Set();
    return 0;
  }
  std::vector<Byte> Link;
  if (Append) {
    internal::PutU32(Link, Cardinal(IfdAt));
    Stream->SetPosition(Insert.LinkAt);
  } else {
    Link = {'I', 'I'};
    internal::PutU16(Link, 42);
    internal::PutU32(Link, Cardinal(IfdAt));
    Stream->SetPosition(Start);
  }
  StreamWriteChecked(Stream, Abort.Get(), Link.data(), Integer(Link.size()));
  Stream->SetPosition(IfdAt);
  Dir.WriteDirectory(Append ? Insert.Next : 0);
  return Abort.IsSet() ? 0 : Result;
}

void WriteTIFFFile(const std::string& FileName, TPxBitmap* Bitmap, TIOParamsVals* Params,
                   TPxCodecProgress& Progress) {
  // A flag of our own when the record has none, so that a failed write
  // never replaces the file.
  bool Local = false;
  TPxCodecProgress Own = Progress;
  if (Own.AbortFlag == nullptr) Own.AbortFlag = &Local;
  try {
    SafeSaveToFile(FileName, [&](TStream& Out) {
      WriteTIFFStream(&Out, false, Bitmap, Own, Params);
      if (Own.Aborting()) throw EAbort("");
    });
  } catch (const EAbort&) {
    // The abort flag tells the caller; the old file is still there.
  }
}

}  // namespace imaging
