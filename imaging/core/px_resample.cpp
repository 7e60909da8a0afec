/*
 * Resizes 24-bit bitmaps, 1-bit images (into 24-bit grey), 8-bit masks and alpha channels with
 * weighted kernel filters, a fast linear mode or box averages. The kernel and fast linear paths
 * work in two passes over rows. A TRowFetch callback supplies each source row as bytes, and the
 * horizontal pass writes a work bitmap of destination width and source height. The vertical pass
 * then combines its rows into destination rows, handing each to a TRowStore. Swapping the
 * callbacks lets the same passes serve three-channel colour, bits expanded to 0 or 255, and
 * one-channel masks. The public entry points check formats, sizes and distinct objects, and return
 * without writing when a check fails.
 */
#include "imaging/core/px_resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_dib.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_utils.h"
#include "platform/rtl/memory.h"

namespace imaging {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Each kernel takes the distance, in source pixels, from a sample to the point being computed; the
// kernels are even, hence the fabs.
double TriangleFilter(double x) {
  x = std::fabs(x);
  return x < 1 ? 1 - x : 0;
}

double HermiteFilter(double x) {
  x = std::fabs(x);
  return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}

double BellFilter(double x) {
  x = std::fabs(x);
  // Two quadratic pieces that both give 0.5 at x = 0.5 and fall to 0 at 1.5.
  if (x < 0.5) return 0.75 - x * x;
  if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
  return 0;
}

double BSplineFilter(double x) {
  x = std::fabs(x);
  // Cubic B-spline: 2/3 at 0 and 1/6 at 1, so it smooths rather than passing through the samples.
  if (x < 1) return x * x * x / 2 - x * x + 2.0 / 3;
  if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
  return 0;
}

double Sinc(double x) {
  // The limit of sin(pi x) / (pi x) at 0, which avoids dividing by zero.
  if (x == 0) return 1;
  x *= Pi;
  return std::sin(x) / x;
}

// Windowed to |x| < 3, which matches its support of 3 in the table.
double Lanczos3Filter(double x) { return std::fabs(x) < 3 ? Sinc(x) * Sinc(x / 3) : 0; }

double MitchellFilter(double x) {
  // Mitchell-Netravali with B = C = 1/3; at 0 it gives (6 - 2B) / 6 = 8/9.
  constexpr double B = 1.0 / 3, C = 1.0 / 3;
  x = std::fabs(x);
  double t = x * x;
  if (x < 1)
    return ((12 - 9 * B - 6 * C) * (x * t) + (-18 + 12 * B + 6 * C) * t + (6 - 2 * B)) / 6;
  if (x < 2)
    return ((-B - 6 * C) * (x * t) + (6 * B + 30 * C) * t + (-12 * B - 48 * C) * x +
            (8 * B + 24 * C)) /
           6;
  return 0;
}

// Half-open at ±0.5, so a sample lying exactly halfway between two pixels counts for one of them
// only.
double BoxFilter(double x) { return x > -0.5 && x <= 0.5 ? 1 : 0; }

double LinearFilter(double x) { return x >= -1 && x < 1 ? 1 - std::fabs(x) : 0; }

// Cubic convolution with a = -1/2 (Catmull-Rom): through every sample, and
// flat pictures stay flat.
double CatmullRomFilter(double x) {
  x = std::fabs(x);
  if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
  if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
  return 0;
}

struct TFilterRow {
  TFilterFunc Kernel;
  double Support;
};
// Indexed directly by the filter value: FilterKernel and FilterSupport read entry Filter for
// rfTriangle..rfLinear, so this order must follow the enumeration, and entry 0 has no kernel.
// Support is the distance beyond which each kernel is 0.
constexpr TFilterRow Filters[] = {
    {nullptr, 0},          {TriangleFilter, 1}, {HermiteFilter, 1},  {BellFilter, 1.5},
    {BSplineFilter, 2},    {Lanczos3Filter, 3}, {MitchellFilter, 2}, {BoxFilter, 1},
    {LinearFilter, 1},
};
// The kernels behind the bilinear and bicubic filters.
constexpr TFilterRow BilinearRow = {TriangleFilter, 1};
// rfBilinear shares the triangle kernel, and rfBicubic uses Catmull-Rom with support 2.
constexpr TFilterRow BicubicRow = {CatmullRomFilter, 2};

// Weights are kept as integers in this unit: 14 bits, so that the sums of
// a row stay well inside 32 bits.
constexpr double kWeightOne = 16384;

// Fills Out with the row's pixels, Channels bytes each.
using TRowFetch = std::function<void(Integer Row, Byte* Out)>;
// Takes a finished destination row.
using TRowStore = std::function<void(Integer Row, const Byte* In)>;

// The percentage is truncated to a whole number; with no handler, nothing is called.
void Report(const TPxProgressEvent& OnProgress, TObject* Sender, double Percent) {
  if (OnProgress) OnProgress(Sender, static_cast<Integer>(Percent));
}

struct TContributor {
  Integer Index;
  Integer Weight;
};

// For each destination index, its source indexes and integer weights. The
// centre of destination pixel i lies at (i + 0.5) / Scale - 0.5 in source
// pixels, pixel centres at whole numbers, so that the picture stays where
// it was; a reduction widens the kernel by the reduction. Taps outside the
// picture are left out, the sum of the rest divides the result.
std::vector<std::vector<TContributor>> Contributors(Integer Src, Integer Dst,
                                                    const TFilterRow& Filter) {
  // Example with TriangleFilter, Src 4, Dst 2: Scale is 0.5 and Width 2. For i = 0, Centre is 0.5
  // and taps 0..3 weigh 0.375, 0.375, 0.125 and 0, i.e. 6144, 6144, 2048 and none. The total is
  // 14336, not 16384, because the tap at -1 is left out.
  const double Scale = double(Dst) / Src;
  const double Width = Scale >= 1 ? Filter.Support : Filter.Support / Scale;
  std::vector<std::vector<TContributor>> Lists;
  CheckedAlloc([&] { Lists.resize(size_t(Dst)); });
  for (Integer i = 0; i < Dst; ++i) {
    const double Centre = (i + 0.5) / Scale - 0.5;
    const Integer First = std::max(FloorToInt(Centre - Width), 0);
    const Integer Last = std::min(CeilToInt(Centre + Width), Src - 1);
    auto& List = Lists[size_t(i)];
    List.reserve(size_t(std::max(Last - First + 1, 0)));
    for (Integer j = First; j <= Last; ++j) {
      // When shrinking, the kernel is stretched by 1 / Scale and its height scaled by Scale, so
      // the weights still sum to about 1.
      const double Weight = Scale >= 1 ? Filter.Kernel(Centre - j)
                                       : Filter.Kernel((Centre - j) * Scale) * Scale;
      const auto w = static_cast<Integer>(std::lround(Weight * kWeightOne));
      // Zero weights are dropped, so a list can be shorter than First..Last or even empty.
      if (w != 0) List.push_back({j, w});
    }
  }
  return Lists;
}

// The weighted sum of one channel divided by the weights' total, rounded
// to nearest (halves to even, so that no level is favoured); when the
// weights cancel, the sum as it stands.
inline Byte Weighted(int32_t Sum, int32_t Total) {
  // Total is 0 when a list is empty or its weights cancel; the sum is then divided by the nominal
  // 16384 instead.
  if (Total == 0) return ClampByte(Integer(Sum / int32_t(kWeightOne)));
  return ClampByte(static_cast<Integer>(std::nearbyint(double(Sum) / Total)));
}

// Sum / Count rounded to nearest, halves to even.
inline Byte Average(Integer Sum, Integer Count) {
  // Example: 5 / 2 gives 2 and 7 / 2 gives 4, the halves going to the even value.
  const Integer q = Sum / Count, r = Sum % Count;
  return static_cast<Byte>(2 * r > Count || (2 * r == Count && (q & 1) != 0) ? q + 1 : q);
}

void KernelResample(Integer C, Integer W, Integer H, Integer w, Integer h,
                    const TFilterRow& Filter, const TRowFetch& Fetch, const TRowStore& Store,
                    TObject* Sender, const TPxProgressEvent& OnProgress) {
  // The horizontal pass filters every source row to w pixels into Work, which is w wide and H high
  // at one byte per channel. The vertical pass then reads Work rows through the Rows lists.
  auto Columns = Contributors(W, w, Filter);
  auto Rows = Contributors(H, h, Filter);
  TPxWorkBitmap Work(w, H, 8 * C);
  std::vector<Byte> Line;
  SetLength(Line, int64_t(W) * C);
  // Progress counts H units for the first pass and w for the second, so both passes share one
  // scale that ends just below 100.
  double Factor = 100 / (H + w + 0.5);
  for (Integer y = 0; y < H; ++y) {
    Fetch(y, Line.data());
    Byte* Out = Work.GetScanline(y);
    for (Integer i = 0; i < w; ++i) {
      // Three sums cover C up to 3, the most any caller here passes.
      int32_t Sum[3] = {0, 0, 0}, Total = 0;
      for (const TContributor& c : Columns[size_t(i)]) {
        const Byte* p = &Line[size_t(c.Index) * size_t(C)];
        for (Integer k = 0; k < C; ++k) Sum[k] += c.Weight * p[k];
        Total += c.Weight;
      }
      for (Integer k = 0; k < C; ++k) Out[size_t(i) * size_t(C) + size_t(k)] = Weighted(Sum[k], Total);
    }
    Report(OnProgress, Sender, (y + 1) * Factor);
  }
  // Row by row rather than column by column: destination rows may live in
  // a file where only the current row is mapped.
  std::vector<int32_t> Sums;
  SetLength(Sums, int64_t(w) * C);
  SetLength(Line, int64_t(w) * C);
  for (Integer j = 0; j < h; ++j) {
    std::fill(Sums.begin(), Sums.end(), 0);
    int32_t Total = 0;
    for (const TContributor& c : Rows[size_t(j)]) {
      const Byte* In = Work.GetScanline(c.Index);
      // A Work row holds w * C channel bytes in destination order, so one flat loop filters every
      // channel of the row at once.
      for (size_t k = 0; k < Sums.size(); ++k) Sums[k] += c.Weight * In[k];
      Total += c.Weight;
    }
    for (size_t k = 0; k < Sums.size(); ++k) Line[k] = Weighted(Sums[k], Total);
    Store(j, Line.data());
    Report(OnProgress, Sender, (H + double(j + 1) * w / h) * Factor);
  }
}

// One axis of the fast linear routine: for each destination pixel, the two
// source pixels around its centre and the fraction between them (17-bit
// fixed point), or the first and last source pixels it covers.
struct TSpan {
  Integer First, Last;
  int64_t Fraction;
};

// Interpolated example: Src 2, Dst 4 gives p = 0.25 for i = 1, so Left 0, Last 1 and Fraction
// 32768. Because p is clamped, i = 0 gets p = 0 and the last pixel pairs with itself.
std::vector<TSpan> Spans(Integer Src, Integer Dst, bool Interpolate) {
  const double Scale = double(Dst) / Src;
  std::vector<TSpan> Out;
  SetLength(Out, Dst);
  for (Integer i = 0; i < Dst; ++i) {
    if (Interpolate) {
      const double p = std::clamp((i + 0.5) / Scale - 0.5, 0.0, double(Src - 1));
      const auto Left = static_cast<Integer>(p);
      Out[size_t(i)] = {Left, IntMin(Left + 1, Src - 1),
                        static_cast<int64_t>(std::lround((p - Left) * 131072))};
    } else {
      // Box example: Src 5, Dst 2 gives Scale 0.4 and boxes 0..2 and 2..4. The 1e-9 terms keep
      // exact boundaries from spilling into the next pixel, and Last is never below First.
      const Integer First = IntClamp(FloorToInt(i / Scale + 1e-9), 0, Src - 1);
      const Integer Last = IntClamp(CeilToInt((i + 1) / Scale - 1e-9) - 1, First, Src - 1);
      Out[size_t(i)] = {First, Last, 0};
    }
  }
  return Out;
}

// a to b at Fraction / 2^17, rounded.
inline Byte Lerp(Integer a, Integer b, int64_t Fraction) {
  // Example: a 0, b 200, Fraction 32768 gives (6553600 + 65536) >> 17 = 50.
  return static_cast<Byte>(a + (((int64_t(b) - a) * Fraction + 65536) >> 17));
}

// Fast linear: interpolation at the destination pixels' centres where an
// axis enlarges (or always, with Interpolate), averages of the source
// pixels each destination pixel covers where it shrinks.
void FastLinear(Integer C, Integer W, Integer H, Integer w, Integer h, bool Interpolate,
                const TRowFetch& Fetch, const TRowStore& Store, TObject* Sender,
                const TPxProgressEvent& OnProgress) {
  // Each axis chooses on its own: an enlarging axis interpolates, while a shrinking or equal one
  // averages boxes (one pixel wide when equal), unless Interpolate forces interpolation on both.
  const bool LerpX = Interpolate || w > W, LerpY = Interpolate || h > H;
  const std::vector<TSpan> Cols = Spans(W, w, LerpX), RowSpans = Spans(H, h, LerpY);
  TPxWorkBitmap Work(w, H, 8 * C);
  std::vector<Byte> Line;
  SetLength(Line, int64_t(W) * C);
  for (Integer y = 0; y < H; ++y) {
    Fetch(y, Line.data());
    Byte* Out = Work.GetScanline(y);
    for (Integer i = 0; i < w; ++i) {
      const TSpan& Col = Cols[size_t(i)];
      for (Integer k = 0; k < C; ++k) {
        if (LerpX) {
          Out[size_t(i) * C + k] =
              Lerp(Line[size_t(Col.First) * C + k], Line[size_t(Col.Last) * C + k], Col.Fraction);
        } else {
          Integer Sum = 0;
          for (Integer x = Col.First; x <= Col.Last; ++x) Sum += Line[size_t(x) * C + k];
          Out[size_t(i) * C + k] = Average(Sum, Col.Last - Col.First + 1);
        }
      }
    }
    Report(OnProgress, Sender, y * 100 / (H + h + 0.5));
  }
  SetLength(Line, int64_t(w) * C);
  std::vector<Integer> Sums;
  SetLength(Sums, int64_t(w) * C);
  const size_t n = Line.size();
  for (Integer j = 0; j < h; ++j) {
    const TSpan& Span = RowSpans[size_t(j)];
    if (LerpY) {
      const Byte* a = Work.GetScanline(Span.First);
      const Byte* b = Work.GetScanline(Span.Last);
      for (size_t k = 0; k < n; ++k) Line[k] = Lerp(a[k], b[k], Span.Fraction);
    } else {
      const Integer Count = Span.Last - Span.First + 1;
      std::fill(Sums.begin(), Sums.end(), 0);
      for (Integer r = Span.First; r <= Span.Last; ++r) {
        const Byte* In = Work.GetScanline(r);
        for (size_t k = 0; k < n; ++k) Sums[k] += In[k];
      }
      for (size_t k = 0; k < n; ++k) Line[k] = Average(Sums[k], Count);
    }
    Store(j, Line.data());
    Report(OnProgress, Sender, (H + j) * 100 / (H + h + 0.5));
  }
}

bool Empty(Integer W, Integer H, Integer w, Integer h) { return W <= 0 || H <= 0 || w <= 0 || h <= 0; }

// Two distinct 24-bit images, neither empty.
bool ResizableRGB(TPxBitmap* Source, TPxBitmap* Dest) {
  return Source != Dest && Source->GetPixelFormat() == pxpk24RGB &&
         Dest->GetPixelFormat() == pxpk24RGB &&
         !Empty(Source->GetWidth(), Source->GetHeight(), Dest->GetWidth(), Dest->GetHeight());
}

TRowFetch FetchBytes(TPxBitmap* Source) {
  return [Source](Integer Row, Byte* Out) {
    // Copies width times whole bytes per pixel; here that is always 24-bit rows.
    std::memcpy(Out, Source->GetScanline(Row), size_t(Source->GetWidth()) * size_t(Source->GetBitCount() / 8));
  };
}

TRowFetch FetchBits(TPxBitmap* Source) {
  return [Source](Integer Row, Byte* Out) {
    const Byte* In = Source->GetScanline(Row);
    // One byte per pixel, 255 for a set bit and 0 for a clear one, so a 1-bit image resamples as a
    // single grey channel.
    for (Integer x = 0; x < Source->GetWidth(); ++x) Out[x] = GetRowBit(In, x) ? 255 : 0;
  };
}

TRowFetch FetchMask(TPxMask* Source) {
  return [Source](Integer Row, Byte* Out) {
    std::memcpy(Out, Source->GetScanline(Row), size_t(Source->GetWidth()));
  };
}

TRowStore StoreBytes(TPxBitmap* Dest) {
  return [Dest](Integer Row, const Byte* In) {
    std::memcpy(Dest->GetScanline(Row), In, size_t(Dest->GetWidth()) * size_t(Dest->GetBitCount() / 8));
  };
}

TRowStore StoreGray(TPxBitmap* Dest) {
  return [Dest](Integer Row, const Byte* In) {
    auto* Out = reinterpret_cast<TPxRGBTriple*>(Dest->GetScanline(Row));
    // The single channel goes to all three bytes of each triple.
    for (Integer x = 0; x < Dest->GetWidth(); ++x) Out[x] = TPxRGBTriple{In[x], In[x], In[x]};
  };
}

TRowStore StoreMask(TPxMask* Dest) {
  return [Dest](Integer Row, const Byte* In) {
    std::memcpy(Dest->GetScanline(Row), In, size_t(Dest->GetWidth()));
  };
}

bool Is8BitMask(TPxMask* Mask) { return Mask && Mask->GetBitsPerPixel() == 8; }

}  // namespace

TFilterFunc FilterKernel(TResampleFilter Filter) {
  // Filters outside rfTriangle..rfLinear give nullptr here; KernelRow supplies rfBilinear and
  // rfBicubic itself.
  return Filter >= rfTriangle && Filter <= rfLinear ? Filters[Filter].Kernel : nullptr;
}

double FilterSupport(TResampleFilter Filter) {
  return Filter >= rfTriangle && Filter <= rfLinear ? Filters[Filter].Support : 0;
}

// Catmull-Rom through four samples at offsets -1, 0, 1 and 2, with X measured from B (0 at B, 1 at
// C), clamped to 0..255. At X = 0 the other taps weigh 0 and B comes back exactly.
double BicubicWeight(double A, double B, double C, double D, double X) {
  const double v = A * CatmullRomFilter(X + 1) + B * CatmullRomFilter(X) +
                   C * CatmullRomFilter(X - 1) + D * CatmullRomFilter(X - 2);
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

namespace {

// The kernel filters' rows, the bilinear and bicubic ones included;
// nullptr for the others.
const TFilterRow* KernelRow(TResampleFilter Filter) {
  if (Filter == rfBilinear) return &BilinearRow;
  if (Filter == rfBicubic) return &BicubicRow;
  return FilterKernel(Filter) ? &Filters[Filter] : nullptr;
}

}  // namespace

void ResampleBitmap(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter, TObject* Sender,
                    const TPxProgressEvent& OnProgress) {
  // rfFastLinear takes its own path and checks.
  if (Filter == rfFastLinear) return ResampleFastLinear(Source, Dest, Sender, OnProgress);
  const TFilterRow* Row = KernelRow(Filter);
  if (Row == nullptr || !ResizableRGB(Source, Dest)) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  // A single source pixel returns with Dest unchanged; the render path draws such images
  // unfiltered instead.
  if (W == 1 && H == 1) return;
  KernelResample(3, W, H, w, h, *Row, FetchBytes(Source), StoreBytes(Dest), Sender, OnProgress);
}

void ResampleBilevel(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter) {
  if (Filter == rfFastLinear) return ResampleFastLinearBilevel(Source, Dest);
  const TFilterRow* Row = KernelRow(Filter);
  if (Row == nullptr) return;
  if (Source->GetPixelFormat() != pxpk1Bit || Dest->GetPixelFormat() != pxpk24RGB) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  if (Empty(W, H, w, h) || (W == 1 && H == 1)) return;
  // One channel per pixel: bits are expanded on fetch and replicated into grey triples on store.
  KernelResample(1, W, H, w, h, *Row, FetchBits(Source), StoreGray(Dest), nullptr, {});
}

void ResampleMask(TPxMask* Source, TPxMask* Dest, TResampleFilter Filter) {
  if (Filter == rfFastLinear) return ResampleFastLinearMask(Source, Dest);
  const TFilterRow* Row = KernelRow(Filter);
  if (Row == nullptr || !Is8BitMask(Source) || !Is8BitMask(Dest) || Source == Dest) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  if (Empty(W, H, w, h) || (W == 1 && H == 1)) return;
  KernelResample(1, W, H, w, h, *Row, FetchMask(Source), StoreMask(Dest), nullptr, {});
}

void ResampleAlphaChannel(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter) {
  // Alpha channels are 8-bit grey bitmaps. They are copied into masks, resampled under
  // ResampleMask's checks, and copied back into Dest.
  if (Source->GetPixelFormat() != pxpk8Gray || Dest->GetPixelFormat() != pxpk8Gray) return;
  TPxMask From, To;
  Source->CopyToTPxMask(&From);
  To.Allocate(Dest->GetWidth(), Dest->GetHeight(), 8);
  ResampleMask(&From, &To, Filter);
  Dest->CopyFromTPxMask(&To);
}

void ResampleFastLinear(TPxBitmap* Source, TPxBitmap* Dest, TObject* Sender,
                        const TPxProgressEvent& OnProgress) {
  if (!ResizableRGB(Source, Dest)) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  // Equal sizes copy Source with Assign rather than resampling.
  if (W == w && H == h) return Dest->Assign(Source);
  FastLinear(3, W, H, w, h, false, FetchBytes(Source), StoreBytes(Dest), Sender, OnProgress);
}

void ResampleFastLinearBilevel(TPxBitmap* Source, TPxBitmap* Dest, TObject* Sender,
                               const TPxProgressEvent& OnProgress) {
  if (Source->GetPixelFormat() != pxpk1Bit || Dest->GetPixelFormat() != pxpk24RGB) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  if (Empty(W, H, w, h)) return;
  // Equal sizes still need conversion from bits to grey, so each row is expanded and stored
  // directly.
  if (W == w && H == h) {
    std::vector<Byte> Line;
    SetLength(Line, W);
    for (Integer y = 0; y < H; ++y) {
      FetchBits(Source)(y, Line.data());
      StoreGray(Dest)(y, Line.data());
    }
    return;
  }
  // Shrinking on both axes takes box averages over the whole image (note the Y2, X2 argument
  // order). Any other mix interpolates both axes, even a shrinking one.
  if (w < W && h < H) return ShrinkBilevelToGray(Source, 0, 0, Dest, H - 1, W - 1);
  FastLinear(1, W, H, w, h, true, FetchBits(Source), StoreGray(Dest), Sender, OnProgress);
}

void ResampleFastLinearMask(TPxMask* Source, TPxMask* Dest, TObject* Sender,
                            const TPxProgressEvent& OnProgress) {
  if (!Is8BitMask(Source) || !Is8BitMask(Dest) || Source == Dest) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  if (Empty(W, H, w, h)) return;
  if (W == w && H == h) return Dest->Assign(Source);
  FastLinear(1, W, H, w, h, false, FetchMask(Source), StoreMask(Dest), Sender, OnProgress);
}

void ResampleBilinearBicubic(TPxBitmap* Source, TPxBitmap* Dest, Integer Mode, TObject* Sender,
                             const TPxProgressEvent& OnProgress) {
  ResampleBitmap(Source, Dest, Mode == 1 ? rfBicubic : rfBilinear, Sender, OnProgress);
}

namespace {

// The box averages shared by the two bilevel shrinks: each destination
// pixel averages the source pixels it covers (its box starts where the one
// before ends, so the picture does not shift). Rows(y1, y2) comes before
// each destination row with the image rows it reads, Bit(x, y) reads image
// pixel (x, y), both already limited to the image.
template <class TRows, class TBit, class TPut>
void BoxAverage(Integer ImageWidth, Integer ImageHeight, Integer X1, Integer Y1, Integer X2,
                Integer Y2, Integer w, Integer h, TRows Rows, TBit Bit, TPut Put) {
  // Example: X1 0, X2 9, w 4 gives Fx 2.5 and column boxes 0..2, 2..4, 5..7 and 7..9, so a box
  // ending on a fractional boundary shares that pixel with the next. Box also clamps each range to
  // the image.
  double Fx = double(X2 - X1 + 1) / w, Fy = double(Y2 - Y1 + 1) / h;
  const auto Box = [](double F, Integer i, Integer Origin, Integer Limit, Integer& First,
                      Integer& Last) {
    First = IntClamp(Origin + FloorToInt(F * i + 1e-9), 0, Limit - 1);
    Last = IntClamp(Origin + CeilToInt(F * (i + 1) - 1e-9) - 1, First, Limit - 1);
  };
  for (Integer i = 0; i < h; ++i) {
    Integer R1, R2;
    Box(Fy, i, Y1, ImageHeight, R1, R2);
    // Rows is called once per destination row, before that row's Put calls, which arrive for j =
    // 0..w - 1; ShrinkBilevelToGray relies on this order.
    Rows(R1, R2);
    for (Integer j = 0; j < w; ++j) {
      Integer C1, C2;
      Box(Fx, j, X1, ImageWidth, C1, C2);
      int64_t Sum = 0, Count = 0;
      for (Integer y = R1; y <= R2; ++y)
        for (Integer c = C1; c <= C2; ++c, ++Count)
          if (Bit(c, y)) Sum += 255;
      // The integer division truncates, so a grey level can only round down.
      Put(j, i, static_cast<Byte>(Count ? Sum / Count : 0));
    }
  }
}

}  // namespace

void ShrinkBilevelToGray(TPxBitmap* Source, Integer X1, Integer Y1, TPxBitmap* Dest, Integer Y2,
                         Integer X2) {
  if (Source->GetPixelFormat() != pxpk1Bit || Dest->GetPixelFormat() != pxpk24RGB) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  if (Empty(W, H, w, h) || X2 < X1 || Y2 < Y1) return;
  // Rows are fetched one at a time: the few rows of one box are kept.
  std::vector<Byte> Rows;
  // First is the image row held at offset 0 of Rows, which lets Bit index the buffer by y - First.
  Integer RowLength = Source->GetRowLength(), First = 0;
  std::vector<Byte> Grey;
  SetLength(Grey, w);
  Integer Current = -1;
  BoxAverage(
      W, H, X1, Y1, X2, Y2, w, h,
      [&](Integer FirstRow, Integer LastRow) {
        First = FirstRow;
        // The buffer holds only the rows of the current box.
        SetLength(Rows, int64_t(LastRow - FirstRow + 1) * RowLength);
        for (Integer y = FirstRow; y <= LastRow; ++y)
          std::memcpy(&Rows[size_t(y - FirstRow) * size_t(RowLength)], Source->GetScanline(y),
                      size_t(RowLength));
      },
      [&](Integer c, Integer y) { return GetRowBit(&Rows[size_t(y - First) * size_t(RowLength)], c); },
      [&](Integer j, Integer i, Byte v) {
        // Grey gathers one destination row. It is stored when Put moves to a new row, and the last
        // row is stored after BoxAverage returns.
        if (i != Current && Current >= 0) StoreGray(Dest)(Current, Grey.data());
        Current = i;
        Grey[size_t(j)] = v;
      });
  if (Current >= 0) StoreGray(Dest)(Current, Grey.data());
}

std::vector<Byte> StretchBilevelDIBToRGB(const Byte* Bits, Integer SrcWidth, Integer SrcHeight,
                                         Integer DstHeight, Integer DstWidth, Integer Y2,
                                         Integer X2, Integer Y1, Integer X1) {
  std::vector<Byte> Block;
  // Invalid input gives an empty vector.
  if (!Bits || DstWidth < 1 || DstHeight < 1 || SrcWidth < 1 || SrcHeight < 1 || X2 < X1 || Y2 < Y1)
    return Block;
  auto SrcRow = static_cast<size_t>(BitmapRowLength(SrcWidth, 1));
  auto DstRow = static_cast<size_t>(BitmapRowLength(DstWidth, 24));
  // Block is a bottom-up 24-bit image of DstHeight padded rows, so destination row i is written at
  // DstHeight - 1 - i.
  SetLength(Block, AllocSize(int64_t(DstRow), DstHeight));
  BoxAverage(
      SrcWidth, SrcHeight, X1, Y1, X2, Y2, DstWidth, DstHeight,
      [](Integer, Integer) {},
      [&](Integer c, Integer y) { return GetRowBit(Bits + size_t(SrcHeight - 1 - y) * SrcRow, c); },
      [&](Integer j, Integer i, Byte v) {
        Byte* p = &Block[size_t(DstHeight - 1 - i) * DstRow + size_t(j) * 3];
        p[0] = p[1] = p[2] = v;
      });
  return Block;
}

}  // namespace imaging
