#include "platform/gdi/internal/blit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/internal/dib_desc.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PLAT_GDI_AVX2 1
#endif

namespace plat::gdi {

namespace {

int64_t Abs64(int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); }

int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A source coordinate; every place left of or above the surface becomes -1
// and every place too far right or down INT32_MAX, so the order of
// coordinates, and with it the test for the run inside the surface, holds.
int32_t SourceCoord(int64_t v) { return int32_t(std::clamp<int64_t>(v, -1, INT32_MAX)); }

// The source index under the centre of destination pixel i when n
// destination pixels cover m source pixels.
inline int64_t Sample(int64_t i, int64_t m, int64_t n) {
  // Extents reach 2^32, and the product then needs 128 bits; below 2^31 a
  // 64-bit division does, at a fraction of the cost.
  if (m < (int64_t(1) << 31) && n < (int64_t(1) << 31)) return (2 * i + 1) * m / (2 * n);
  return int64_t((__int128(2 * i + 1) * m) / (2 * n));
}

#if defined(PLAT_GDI_AVX2)
// The column kernels of 32-bit copies in 32-byte moves, for processors that
// have them: a copy's speed is bounded by memory, and half-width moves left
// a stretch well short of a plain copy.
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// d[i] = s[-i]; returns how many pixels it did (a multiple of 8, every one
// read is one wanted).
[[gnu::target("avx2")]] size_t ReverseAvx2(uint32_t* d, const uint32_t* s, size_t n) {
  const __m256i order = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s - ptrdiff_t(i) - 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_permutevar8x32_epi32(v, order));
  }
  return i;
}

// d[i] = s[2i]; the last pixel read (the odd one after the eighth) stays
// before the last one wanted.
[[gnu::target("avx2")]] size_t EvenAvx2(uint32_t* d, const uint32_t* s, size_t n) {
  size_t i = 0;
  for (; i + 8 < n; i += 8) {
    const __m256 a = _mm256_loadu_ps(reinterpret_cast<const float*>(s + 2 * i));
    const __m256 b = _mm256_loadu_ps(reinterpret_cast<const float*>(s + 2 * i + 8));
    // a0 a2 b0 b2 | a4 a6 b4 b6, then the middle quarters swapped.
    const __m256 e = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    _mm256_storeu_ps(reinterpret_cast<float*>(d + i),
                     _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(e), 0xD8)));
  }
  return i;
}

// d[2j] = d[2j + 1] = s[j] for 16 destination pixels at a time; returns the
// destination pixels done.
[[gnu::target("avx2")]] size_t PairsAvx2(uint32_t* d, const uint32_t* s, size_t n) {
  const __m256i low = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i high = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  size_t i = 0;
  for (; i + 16 <= n; i += 16, s += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_permutevar8x32_epi32(v, low));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 8),
                        _mm256_permutevar8x32_epi32(v, high));
  }
  return i;
}
#endif

template <size_t B>
void GatherPixels(uint8_t* d, const uint8_t* srow, const int32_t* xs, size_t n) {
  for (size_t i = 0; i < n; ++i) std::memcpy(d + i * B, srow + size_t(xs[i]) * B, B);
}

// d[i] = source pixel xs[i], for whole-byte pixels.
void Gather(uint8_t* d, const uint8_t* srow, const int32_t* xs, size_t n, size_t bytesPP) {
  switch (bytesPP) {
    case 1:
      GatherPixels<1>(d, srow, xs, n);
      break;
    case 2:
      GatherPixels<2>(d, srow, xs, n);
      break;
    case 3:
      GatherPixels<3>(d, srow, xs, n);
      break;
    default:
      GatherPixels<4>(d, srow, xs, n);
      break;
  }
}

}  // namespace

TPixelConverter::TPixelConverter(const TPixelLayout& src, TKind kind) : FKind(kind), FSrc(src) {}

TPixelConverter::TPixelConverter(const TPixelLayout& src, const TPixelLayout& dst)
    : FKind(TKind::Channels), FSrc(src) {
  if (src.SameAs(dst)) {
    FKind = TKind::Identity;
  } else if (src.BitCount == 24 && dst.BitCount == 32 && src.Red.Mask == dst.Red.Mask &&
             src.Green.Mask == dst.Green.Mask && src.Blue.Mask == dst.Blue.Mask &&
             src.Red.Bits == 8 && src.Green.Bits == 8 && src.Blue.Bits == 8) {
    // Eight bits a channel in the same places: a 24-bit value is the
    // 32-bit one, only stored in fewer bytes.
    FKind = TKind::SameValues;
  } else if (src.IsIndexed()) {
    FKind = TKind::Lookup;
    TColorEncoder encode(dst);
    FLookup.resize(size_t(1) << src.BitCount);
    for (size_t i = 0; i < FLookup.size(); ++i) FLookup[i] = encode(src.Decode(uint32_t(i)));
  } else {
    FEncoder.emplace(dst);
  }
}

TPixelConverter TPixelConverter::BetweenDCs(const TPixelLayout& src, const TPixelLayout& dst,
                                            uint32_t srcBk, uint32_t dstText, uint32_t dstBk) {
  if (src.IsMono() && dst.IsMono()) return TPixelConverter(src, TKind::Identity);
  if (src.IsMono()) {
    TPixelConverter c(src, TKind::Lookup);
    c.FLookup = {dst.Encode(dstText), dst.Encode(dstBk)};
    return c;
  }
  if (dst.IsMono()) {
    TPixelConverter c(src, TKind::ToMono);
    c.FKeyMask =
        src.IsIndexed() ? src.PixelMask() : (src.Red.Mask | src.Green.Mask | src.Blue.Mask);
    c.FKey = src.Encode(srcBk) & c.FKeyMask;
    return c;
  }
  return TPixelConverter(src, dst);
}

void TPixelConverter::Convert(uint32_t* v, int32_t n) {
  switch (FKind) {
    case TKind::Identity:
    case TKind::SameValues:
      return;
    case TKind::Lookup: {
      const uint32_t last = uint32_t(FLookup.size() - 1);
      for (int32_t i = 0; i < n; ++i) v[i] = FLookup[std::min(v[i], last)];
      return;
    }
    case TKind::ToMono:
      for (int32_t i = 0; i < n; ++i) v[i] = (v[i] & FKeyMask) == FKey ? 1 : 0;
      return;
    case TKind::Channels:
      for (int32_t i = 0; i < n; ++i) v[i] = (*FEncoder)(FSrc.Decode(v[i]));
      return;
  }
}

uint32_t EncodeColor(const TDCObj& dc, const TPixelLayout& layout, COLORREF color) {
  return layout.Encode(dc.ResolveRgb(color));
}

namespace {

// One run of the blit engine, split by what varies: the plan (flags, the
// clipped destination box, the column map), the whole-row copy for plain
// copies between equal formats, and the span blend for everything else
// (mask or colour key, pattern, raster operation).
class TBlitRun {
 public:
  explicit TBlitRun(const TBlit& blit) : FBlit(blit), FDc(*blit.Dest) {}

  // False when the operation needs a source and has none.
  bool Run();

 private:
  // Flags and the destination box cut to the clip; false when nothing
  // is drawn.
  bool Plan();
  // The source column of every destination column; only columns whose
  // source lies inside the source surface stay. False when none does.
  bool BuildColumnMap();
  // Finds a column map of a plain 32-bit copy that a simple loop can follow.
  void ClassifyColumns();
  // Copies n 32-bit pixels of the source row to d along the column map
  // from map index j.
  void CopyColumns(uint32_t* d, const uint32_t* srow, size_t j, size_t n) const;
  int32_t SourceRow(int32_t y) const;
  // Asks for the source pixels of row sy that the column map reads.
  void PrefetchSourceRow(int32_t sy) const;
  void CopyRow(int32_t sy, int32_t dy);
  void BlendSpan(int32_t a, int32_t e, int32_t y, int32_t sy, int32_t dy);

  const TBlit& FBlit;
  TDCObj& FDc;
  TSurface* FDst = nullptr;
  const TSurface* FSrc = nullptr;
  uint8_t FFore = 0xCC, FBack = 0xCC;
  bool FMasked = false, FUseS = false, FUseP = false, FUseD = false, FKeyed = false;
  bool FSourced = false;   // source positions are needed
  bool FStraight = false;  // source columns run one to one, left to right
  bool FSame = false, FUpward = false, FLeftward = false;
  bool FCopy = false, FPatternGaps = false;
  // 32-bit pixels combined in place in the destination row, read straight
  // from the source row (both rows word-aligned, different surfaces).
  bool FDirect = false;
  // How the column map of a 32-bit copy runs: every k-th source pixel
  // (k = FStep, mirrored when negative), or each source pixel twice
  // (FPairPhase: 1 when the map starts on the second of a pair).
  enum class TColumns { Gather, Step, Pairs };
  TColumns FColumns = TColumns::Gather;
  int32_t FStep = 0, FPairPhase = 0;
  // The bytes of a source row that the column map reads.
  size_t FReadFrom = 0, FReadTo = 0;
  int64_t FNW = 0, FNH = 0, FSW = 0, FSH = 0;
  int32_t FX0 = 0, FX1 = 0, FY0 = 0, FY1 = 0;
  size_t FBytesPP = 0;
  std::vector<int32_t> FXMap;
  TPattern FPattern;
  TRopSpan FForeSpan = nullptr, FBackSpan = nullptr;
  std::vector<uint32_t> FSBuf, FPBuf, FDBuf, FTBuf, FOBuf;
  std::vector<uint8_t> FMBuf, FGBuf;
  std::vector<std::pair<int32_t, int32_t>> FSpans, FPrevSpans;
  // Enlarging repeats source rows: a repeated row is copied from the
  // destination row made from it just before.
  int32_t FPrevSy = -1, FPrevDy = -1;
};

bool TBlitRun::Plan() {
  const TBlit& b = FBlit;
  FDst = FDc.Surface.get();
  FMasked = b.Mask.Kind != TBlitMask::TKind::None;
  FFore = b.Fore;
  FBack = FMasked ? b.Back : b.Fore;
  FUseS = RopUsesSource(FFore) || RopUsesSource(FBack);
  FUseP = RopUsesPattern(FFore) || RopUsesPattern(FBack);
  FUseD = RopUsesDest(FFore) || RopUsesDest(FBack) || FMasked;
  FKeyed = b.Mask.Kind == TBlitMask::TKind::ColorKey;
  FSrc = (FUseS || FKeyed) ? b.Source.Surface : nullptr;
  FSourced = FUseS || FMasked;

  FNW = Abs64(b.W);
  FNH = Abs64(b.H);
  FSW = FSourced ? Abs64(b.Source.W) : FNW;
  FSH = FSourced ? Abs64(b.Source.H) : FNH;
  if (FSW == 0 || FSH == 0) return false;

  // The destination's device columns and rows, cut to the clip's box.
  const int64_t xLo = b.W > 0 ? b.X : b.X - FNW + 1, yLo = b.H > 0 ? b.Y : b.Y - FNH + 1;
  FX0 = int32_t(std::max<int64_t>(xLo, FDc.ClipBox.Left));
  FX1 = int32_t(std::min<int64_t>(xLo + FNW, FDc.ClipBox.Right));
  FY0 = int32_t(std::max<int64_t>(yLo, FDc.ClipBox.Top));
  FY1 = int32_t(std::min<int64_t>(yLo + FNH, FDc.ClipBox.Bottom));
  if (FX0 >= FX1 || FY0 >= FY1) return false;
  if (FSourced && !BuildColumnMap()) return false;

  // Copying within one surface: walk away from the source, so no pixel is
  // overwritten before it has been read.
  FSame = FSrc == FDst;
  FUpward = FSame && FY0 + FDc.Origin.Y > SourceRow(FY0);
  FLeftward = FSame && FX0 + FDc.Origin.X > FXMap[0];

  if (FUseP) {
    FPattern = RealizeBrush(FDc, FDst->Layout);
    if (FPattern.Null) return false;  // a hollow brush paints nothing
  }

  const size_t width = size_t(FX1 - FX0);
  FSBuf.resize(FUseS || FKeyed ? width : 0);
  FPBuf.resize(FUseP ? width : 0);
  FDBuf.resize(width);
  FTBuf.resize(FMasked ? width : 0);
  FMBuf.resize(FMasked ? width : 0);
  // A transparent brush leaves the destination where it does not paint.
  FPatternGaps = FUseP && FPattern.Transparent();
  FGBuf.resize(FPatternGaps ? width : 0);
  FOBuf.resize(FPatternGaps ? width : 0);
  if (FUseP && FPattern.Solid()) std::fill(FPBuf.begin(), FPBuf.end(), FPattern.Pixels[0]);
  FForeSpan = RopSpan(FFore);
  FBackSpan = RopSpan(FBack);

  const int bpp = FDst->Layout.BitCount;
  FCopy = !FMasked && FFore == 0xCC && (bpp % 8) == 0 && b.Converter && b.Converter->IsIdentity();
  FBytesPP = size_t(bpp / 8);
  const auto aligned = [](const TSurface* t) {
    return t == nullptr || (reinterpret_cast<uintptr_t>(t->Row(0)) % 4 == 0 && t->Stride % 4 == 0);
  };
  FDirect = !FMasked && !FPatternGaps && bpp == 32 && aligned(FDst) &&
            (FSrc == nullptr || (FSrc->Layout.BitCount == 32 && !FSame && aligned(FSrc) &&
                                 b.Converter && b.Converter->IsIdentity()));
  if (FCopy && FBytesPP == 4 && aligned(FDst) && aligned(FSrc)) ClassifyColumns();
  if (FSourced && FSrc) {
    const auto [lo, hi] = std::minmax_element(FXMap.begin(), FXMap.end());
    FReadFrom = size_t(*lo) * FBytesPP;
    FReadTo = (size_t(*hi) + 1) * FBytesPP;
  }
  return true;
}

void TBlitRun::ClassifyColumns() {
  const size_t n = FXMap.size();
  if (n < 2) return;
  const int64_t step = int64_t(FXMap[1]) - FXMap[0];
  bool even = step != 0;
  for (size_t i = 2; even && i < n; ++i) even = int64_t(FXMap[i]) - FXMap[i - 1] == step;
  if (even) {
    FColumns = TColumns::Step;
    FStep = int32_t(step);
    return;
  }
  // Doubling: xs[i] = xs[0] - phase/2 + (i + phase) / 2.
  const int32_t phase = FXMap[1] == FXMap[0] ? 0 : 1;
  for (size_t i = 0; i < n; ++i)
    if (int64_t(FXMap[i]) != int64_t(FXMap[0]) + (int64_t(i) + phase) / 2) return;
  FColumns = TColumns::Pairs;
  FPairPhase = phase;
}

bool TBlitRun::BuildColumnMap() {
  const TBlit& b = FBlit;
  FXMap.resize(size_t(FX1 - FX0));
  for (int32_t x = FX0; x < FX1; ++x) {
    int64_t i = b.W > 0 ? x - int64_t(b.X) : int64_t(b.X) - x;
    int64_t k = Sample(i, FSW, FNW);
    FXMap[size_t(x - FX0)] = SourceCoord(b.Source.W > 0 ? b.Source.X + k : b.Source.X - k);
  }
  FStraight = FNW == FSW && (b.W > 0) == (b.Source.W > 0) && b.W > 0;
  if (FSrc == nullptr) return true;
  auto inside = [&](int32_t x) { return x >= 0 && x < FSrc->Width; };
  int32_t a = FX0, e = FX1;
  while (a < e && !inside(FXMap[size_t(a - FX0)])) ++a;
  while (e > a && !inside(FXMap[size_t(e - 1 - FX0)])) --e;
  if (a >= e) return false;
  FXMap.erase(FXMap.begin() + (e - FX0), FXMap.end());
  FXMap.erase(FXMap.begin(), FXMap.begin() + (a - FX0));
  FX0 = a;
  FX1 = e;
  return true;
}

int32_t TBlitRun::SourceRow(int32_t y) const {
  const TBlit& b = FBlit;
  int64_t j = b.H > 0 ? y - int64_t(b.Y) : int64_t(b.Y) - y;
  int64_t k = Sample(j, FSH, FNH);
  return SourceCoord(b.Source.H > 0 ? b.Source.Y + k : b.Source.Y - k);
}

void TBlitRun::CopyRow(int32_t sy, int32_t dy) {
  uint8_t* drow = FDst->Row(dy);
  if (!FSame && sy == FPrevSy && FSpans == FPrevSpans) {
    const uint8_t* prow = FDst->Row(FPrevDy);
    for (auto [a, e] : FSpans) {
      size_t off = size_t(a + FDc.Origin.X) * FBytesPP;
      std::memcpy(drow + off, prow + off, size_t(e - a) * FBytesPP);
    }
    return;
  }
  const uint8_t* srow = FSrc->Row(sy);
  for (auto [a, e] : FSpans) {
    const int32_t* xs = &FXMap[size_t(a - FX0)];
    uint8_t* d = drow + size_t(a + FDc.Origin.X) * FBytesPP;
    const size_t n = size_t(e - a);
    if (FStraight) {
      std::memmove(d, srow + size_t(xs[0]) * FBytesPP, n * FBytesPP);
    } else if (FColumns != TColumns::Gather && !FSame) {
      CopyColumns(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(srow),
                  size_t(a - FX0), n);
    } else {
      Gather(d, srow, xs, n, FBytesPP);
    }
  }
  FPrevSy = sy;
  FPrevDy = dy;
  FPrevSpans = FSpans;
}

void TBlitRun::PrefetchSourceRow(int32_t sy) const {
  if (sy < 0 || sy >= FSrc->Height) return;
  const uint8_t* row = FSrc->Row(sy);
  for (size_t at = FReadFrom; at < FReadTo; at += 64) __builtin_prefetch(row + at);
}

void TBlitRun::CopyColumns(uint32_t* d, const uint32_t* srow, size_t j, size_t n) const {
  if (FColumns == TColumns::Step) {
    const uint32_t* s = srow + FXMap[j];
    const ptrdiff_t k = FStep;
    if (k == -1) {
      size_t i = 0;
#if defined(PLAT_GDI_AVX2)
      if (HasAvx2()) i = ReverseAvx2(d, s, n);
#endif
#if defined(__SSE2__)
      // Four pixels reversed at a time; every one read is one wanted.
      for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s - ptrdiff_t(i) - 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)));
      }
#endif
      for (; i < n; ++i) d[i] = *(s - ptrdiff_t(i));
    } else if (k == 2) {
      size_t i = 0;
#if defined(PLAT_GDI_AVX2)
      if (HasAvx2()) i = EvenAvx2(d, s, n);
#endif
#if defined(__SSE2__)
      // The even pixels of eight at a time; the last pixel read (the odd
      // one after the fourth) stays before the last one wanted.
      for (; i + 4 < n; i += 4) {
        const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(s + 2 * i));
        const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(s + 2 * i + 4));
        _mm_storeu_ps(reinterpret_cast<float*>(d + i), _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
      }
#endif
      for (; i < n; ++i) d[i] = s[2 * i];
    } else {
      for (size_t i = 0; i < n; ++i) d[i] = *(s + ptrdiff_t(i) * k);
    }
    return;
  }
  // Pairs: a lone second half first, then two pixels per source pixel.
  size_t i = 0;
  const uint32_t* s = srow + FXMap[j];
  if ((j + size_t(FPairPhase)) % 2 == 1) {
    d[i++] = *s++;
  }
#if defined(PLAT_GDI_AVX2)
  if (HasAvx2()) {
    const size_t done = PairsAvx2(d + i, s, n - i);
    i += done;
    s += done / 2;
  }
#endif
  for (; i + 2 <= n; i += 2, ++s) {
    const uint64_t twice = uint64_t(*s) | (uint64_t(*s) << 32);
    std::memcpy(d + i, &twice, 8);
  }
  if (i < n) d[i] = *s;
}

void TBlitRun::BlendSpan(int32_t a, int32_t e, int32_t y, int32_t sy, int32_t dy) {
  const TBlit& b = FBlit;
  const int32_t n = e - a;
  const int32_t* xs = FSourced ? &FXMap[size_t(a - FX0)] : nullptr;
  if (FDirect) {
    // The operation runs on the rows themselves: no copies in and out.
    const uint32_t* s = nullptr;
    if (FSrc && FStraight) {
      s = reinterpret_cast<const uint32_t*>(FSrc->Row(sy)) + xs[0];
    } else if (FSrc) {
      ReadSpanAt(*FSrc, sy, xs, n, FSBuf.data());
      s = FSBuf.data();
    }
    if (FUseP && !FPattern.Solid()) FPattern.Row(a, y, n, FPBuf.data());
    uint32_t* d = reinterpret_cast<uint32_t*>(FDst->Row(dy)) + (a + FDc.Origin.X);
    FForeSpan(d, s, FPBuf.data(), size_t(n));
    return;
  }
  if (FSrc) {
    if (FStraight)
      ReadSpan(*FSrc, xs[0], sy, n, FSBuf.data());
    else
      ReadSpanAt(*FSrc, sy, xs, n, FSBuf.data());
  }
  if (b.Mask.Kind == TBlitMask::TKind::Bits) {
    const TSurface& m = *b.Mask.Surface;
    const int64_t my = sy + b.Mask.DY;
    for (int32_t i = 0; i < n; ++i) {
      const int64_t mx = xs[i] + b.Mask.DX;
      if (my < 0 || my >= m.Height || mx < 0 || mx >= m.Width) {
        FMBuf[size_t(i)] = 0;
      } else {
        FMBuf[size_t(i)] = (m.Row(int32_t(my))[mx >> 3] >> (7 - (mx & 7))) & 1;
      }
    }
  } else if (FKeyed) {
    for (int32_t i = 0; i < n; ++i)
      FMBuf[size_t(i)] = FSrc->Layout.Decode(FSBuf[size_t(i)]) == b.Mask.Key ? 1 : 0;
  }
  if (FUseS) b.Converter->Convert(FSBuf.data(), n);
  if (FUseP && !FPattern.Solid())
    FPattern.Row(a, y, n, FPBuf.data(), FPatternGaps ? FGBuf.data() : nullptr);
  const int32_t dx = a + FDc.Origin.X;
  if (FUseD || FPatternGaps) ReadSpan(*FDst, dx, dy, n, FDBuf.data());
  if (FPatternGaps) std::copy_n(FDBuf.begin(), n, FOBuf.begin());
  if (FMasked) {
    std::copy_n(FDBuf.begin(), n, FTBuf.begin());
    FForeSpan(FDBuf.data(), FSBuf.data(), FPBuf.data(), size_t(n));
    FBackSpan(FTBuf.data(), FSBuf.data(), FPBuf.data(), size_t(n));
    for (int32_t i = 0; i < n; ++i)
      if (!FMBuf[size_t(i)]) FDBuf[size_t(i)] = FTBuf[size_t(i)];
  } else {
    FForeSpan(FDBuf.data(), FSBuf.data(), FPBuf.data(), size_t(n));
  }
  if (FPatternGaps)
    for (int32_t i = 0; i < n; ++i)
      if (!FGBuf[size_t(i)]) FDBuf[size_t(i)] = FOBuf[size_t(i)];
  WriteSpan(*FDst, dx, dy, n, FDBuf.data());
}

bool TBlitRun::Run() {
  const TBlit& b = FBlit;
  if (!FDc.Surface || b.W == 0 || b.H == 0) return true;
  const bool masked = b.Mask.Kind != TBlitMask::TKind::None;
  const bool needsSource = RopUsesSource(b.Fore) || (masked && RopUsesSource(b.Back)) ||
                           b.Mask.Kind == TBlitMask::TKind::ColorKey;
  if (needsSource && (b.Source.Surface == nullptr || b.Converter == nullptr)) return false;
  if (!Plan()) return true;

  for (int32_t step = 0; step < FY1 - FY0; ++step) {
    const int32_t y = FUpward ? FY1 - 1 - step : FY0 + step;
    const int32_t sy = FSourced ? SourceRow(y) : 0;
    if (FSrc && (sy < 0 || sy >= FSrc->Height)) continue;
    FDc.ClipSpans(y, FX0, FX1, FSpans);
    if (FSpans.empty()) continue;
    if (FLeftward) std::reverse(FSpans.begin(), FSpans.end());
    const int32_t dy = y + FDc.Origin.Y;
    if (FCopy) {
      // A shrinking copy skips source rows, and the processor's own
      // prefetch starts afresh on each row it reaches: ask for the next
      // row's pixels while this one is copied.
      if (FSrc && FSH > FNH && step + 1 < FY1 - FY0)
        PrefetchSourceRow(SourceRow(FUpward ? y - 1 : y + 1));
      CopyRow(sy, dy);
      continue;
    }
    for (auto [a, e] : FSpans) BlendSpan(a, e, y, sy, dy);
  }
  return true;
}

}  // namespace

bool RunBlit(const TBlit& blit) { return TBlitRun(blit).Run(); }

}  // namespace plat::gdi

namespace plat {

using namespace gdi;

namespace {

uint8_t Rop3(DWORD rop) { return uint8_t(rop >> 16); }

// A DC's logical rectangle as a device start point and signed extents.
void ToDevice(const TDCObj& dc, int x, int y, int w, int h, int32_t& devX, int32_t& devY,
              int32_t& devW, int32_t& devH) {
  TPoint p0 = dc.ToDevice(TPoint{x, y});
  TPoint p1 = dc.ToDevice(TPoint{Clamp32(int64_t(x) + w), Clamp32(int64_t(y) + h)});
  devX = p0.X;
  devY = p0.Y;
  devW = Clamp32(int64_t(p1.X) - p0.X);
  devH = Clamp32(int64_t(p1.Y) - p0.Y);
}

// The source of a DC-to-DC transfer, in the source surface's coordinates.
bool SourceFromDC(const TDCObj& dc, int x, int y, int w, int h, TBlitSource& s) {
  if (!dc.Surface) return false;
  ToDevice(dc, x, y, w, h, s.X, s.Y, s.W, s.H);
  s.X = Clamp32(int64_t(s.X) + dc.Origin.X);
  s.Y = Clamp32(int64_t(s.Y) + dc.Origin.Y);
  s.Surface = dc.Surface.get();
  return true;
}

TPixelConverter DCConverter(const TDCObj& src, const TDCObj& dst) {
  return TPixelConverter::BetweenDCs(
      src.Surface->Layout, dst.Surface->Layout, src.ResolveRgb(src.State.BkColor),
      dst.ResolveRgb(dst.State.TextColor), dst.ResolveRgb(dst.State.BkColor));
}

// The shared body of BitBlt, StretchBlt and the masked stretches.
BOOL StretchBetweenDCs(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src,
                       int xSrc, int ySrc, int srcWidth, int srcHeight, uint8_t fore, uint8_t back,
                       TBlitMask mask, bool needsSource) {
  auto d = FindDC(dest);
  if (!d) return kFail;
  std::shared_ptr<TDCObj> s;
  TBlit b;
  b.Dest = d.get();
  b.Fore = fore;
  b.Back = back;
  ToDevice(*d, xDest, yDest, destWidth, destHeight, b.X, b.Y, b.W, b.H);
  std::optional<TPixelConverter> converter;
  if (needsSource) {
    s = FindDC(src);
    if (!s || !SourceFromDC(*s, xSrc, ySrc, srcWidth, srcHeight, b.Source)) return kFail;
    if (!d->Surface) return kOk;
    converter.emplace(DCConverter(*s, *d));
    b.Converter = &*converter;
  } else {
    // Without a source the mask lines up with the destination pixels.
    b.Source = TBlitSource{nullptr, 0, 0, Clamp32(Abs64(b.W)), Clamp32(Abs64(b.H))};
  }
  if (mask.Kind == TBlitMask::TKind::Bits) {
    mask.DX -= b.Source.X;
    mask.DY -= b.Source.Y;
  }
  b.Mask = mask;
  return RunBlit(b) ? kOk : kFail;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  uint8_t r = Rop3(rop);
  return StretchBetweenDCs(dest, x, y, width, height, src, xSrc, ySrc, width, height, r, r,
                           TBlitMask{}, RopUsesSource(r));
}

BOOL StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc,
                int ySrc, int srcWidth, int srcHeight, DWORD rop) {
  uint8_t r = Rop3(rop);
  return StretchBetweenDCs(dest, xDest, yDest, destWidth, destHeight, src, xSrc, ySrc, srcWidth,
                           srcHeight, r, r, TBlitMask{}, RopUsesSource(r));
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  uint8_t r = Rop3(rop);
  auto d = FindDC(dc);
  if (!d || RopUsesSource(r)) return kFail;
  TBlit b;
  b.Dest = d.get();
  b.Fore = b.Back = r;
  ToDevice(*d, x, y, width, height, b.X, b.Y, b.W, b.H);
  // A pattern fill covers its rectangle whichever way the extents point.
  if (b.W < 0) {
    b.X = Clamp32(int64_t(b.X) + b.W);
    b.W = Clamp32(-int64_t(b.W));
  }
  if (b.H < 0) {
    b.Y = Clamp32(int64_t(b.Y) + b.H);
    b.H = Clamp32(-int64_t(b.H));
  }
  return RunBlit(b) ? kOk : kFail;
}

BOOL MaskBlt(HDC dest, int xDest, int yDest, int width, int height, HDC src, int xSrc, int ySrc,
             HBITMAP mask, int xMask, int yMask, DWORD rop4) {
  uint8_t fore = Rop3(rop4), back = uint8_t(rop4 >> 24);
  if (mask == nullptr)
    return BitBlt(dest, xDest, yDest, width, height, src, xSrc, ySrc, rop4 & 0xFFFFFF);
  auto m = Find<TBitmapObj>(mask);
  const auto maskSurface = m ? m->Surface() : nullptr;  // held through the blit
  if (!maskSurface || !maskSurface->Layout.IsMono() || width < 0 || height < 0) return kFail;
  const TSurface& ms = *maskSurface;
  if (xMask < 0 || yMask < 0 || int64_t(xMask) + width > ms.Width ||
      int64_t(yMask) + height > ms.Height)
    return kFail;
  TBlitMask bm;
  bm.Kind = TBlitMask::TKind::Bits;
  bm.Surface = &ms;
  bm.DX = xMask;
  bm.DY = yMask;
  bool needsSource = RopUsesSource(fore) || RopUsesSource(back);
  return StretchBetweenDCs(dest, xDest, yDest, width, height, src, xSrc, ySrc, width, height, fore,
                           back, bm, needsSource);
}

BOOL TransparentStretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src,
                           int xSrc, int ySrc, int srcWidth, int srcHeight, HDC mask, int xMask,
                           int yMask) {
  auto m = FindDC(mask);
  if (!m || !m->Surface || !m->Surface->Layout.IsMono()) return kFail;
  TPoint mp = m->ToDevice(TPoint{xMask, yMask});
  TBlitMask bm;
  bm.Kind = TBlitMask::TKind::Bits;
  bm.Surface = m->Surface.get();
  bm.DX = int64_t(mp.X) + m->Origin.X;
  bm.DY = int64_t(mp.Y) + m->Origin.Y;
  // Set mask bits keep the destination; clear ones take the source.
  return StretchBetweenDCs(dest, xDest, yDest, destWidth, destHeight, src, xSrc, ySrc, srcWidth,
                           srcHeight, 0xAA, 0xCC, bm, true);
}

BOOL TransparentBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src,
                    int xSrc, int ySrc, int srcWidth, int srcHeight, UINT transparent) {
  auto s = FindDC(src);
  if (!s || !s->Surface || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
    return kFail;
  const TPixelLayout& layout = s->Surface->Layout;
  uint32_t key = s->ResolveRgb(transparent);
  TBlitMask bm;
  bm.Kind = TBlitMask::TKind::ColorKey;
  // The key as the source can hold it.
  bm.Key = layout.IsIndexed() ? key : layout.Decode(layout.Encode(key));
  return StretchBetweenDCs(dest, xDest, yDest, destWidth, destHeight, src, xSrc, ySrc, srcWidth,
                           srcHeight, 0xAA, 0xCC, bm, true);
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop) {
  auto d = FindDC(dc);
  if (!d || !bits) return 0;
  auto desc = ParseBitmapInfo(info, SIZE_MAX, usage, d.get());
  if (!desc) return 0;
  uint8_t r = Rop3(rop);
  if (!d->Surface) return srcHeight < 0 ? -srcHeight : srcHeight;
  TSurface view(desc->Width, desc->Height, desc->Layout, desc->TopDown,
                static_cast<uint8_t*>(const_cast<void*>(bits)), desc->Stride);
  TPixelConverter converter(view.Layout, d->Surface->Layout);
  TBlit b;
  b.Dest = d.get();
  b.Fore = b.Back = r;
  ToDevice(*d, xDest, yDest, destWidth, destHeight, b.X, b.Y, b.W, b.H);
  b.Source.Surface = &view;
  b.Source.X = xSrc;
  b.Source.W = srcWidth;
  b.Source.H = srcHeight;
  // Source rows count from the bottom of a bottom-up DIB: the rectangle's
  // top row lies srcHeight rows above ySrc.
  b.Source.Y = desc->TopDown ? ySrc : Clamp32(int64_t(desc->Height) - ySrc - srcHeight);
  b.Converter = &converter;
  if (!RunBlit(b)) return 0;
  return srcHeight < 0 ? -srcHeight : srcHeight;
}

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
  auto d = FindDC(dc);
  if (!d || !bits) return 0;
  auto desc = ParseBitmapInfo(info, SIZE_MAX, usage, d.get());
  if (!desc || startScan >= UINT(desc->Height) || width > INT32_MAX || height > INT32_MAX) return 0;
  // The buffer holds scan lines startScan .. startScan + lines - 1 only.
  int32_t count = int32_t(std::min<int64_t>(lines, int64_t(desc->Height) - startScan));
  if (count <= 0) return 0;
  if (!d->Surface) return count;
  TSurface view(desc->Width, count, desc->Layout, desc->TopDown,
                static_cast<uint8_t*>(const_cast<void*>(bits)), desc->Stride);
  TPixelConverter converter(view.Layout, d->Surface->Layout);
  TBlit b;
  b.Dest = d.get();
  TPoint p = d->ToDevice(TPoint{xDest, yDest});
  b.X = p.X;
  b.Y = p.Y;
  b.W = int32_t(width);
  b.H = int32_t(height);
  b.Source.Surface = &view;
  b.Source.X = xSrc;
  b.Source.W = b.W;
  b.Source.H = b.H;
  int64_t y = desc->TopDown ? int64_t(ySrc) - startScan
                            : int64_t(startScan) + count - ySrc - int64_t(height);
  b.Source.Y = Clamp32(y);
  b.Converter = &converter;
  return RunBlit(b) ? count : 0;
}

}  // namespace plat
