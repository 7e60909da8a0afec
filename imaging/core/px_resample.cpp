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
  if (x < 0.5) return 0.75 - x * x;
  if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
  return 0;
}

double BSplineFilter(double x) {
  x = std::fabs(x);
  if (x < 1) return x * x * x / 2 - x * x + 2.0 / 3;
  if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
  return 0;
}

double Sinc(double x) {
  if (x == 0) return 1;
  x *= Pi;
  return std::sin(x) / x;
}

double Lanczos3Filter(double x) { return std::fabs(x) < 3 ? Sinc(x) * Sinc(x / 3) : 0; }

double MitchellFilter(double x) {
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

double BoxFilter(double x) { return x > -0.5 && x <= 0.5 ? 1 : 0; }

double LinearFilter(double x) { return x >= -1 && x < 1 ? 1 - std::fabs(x) : 0; }

struct TFilterRow {
  TFilterFunc Kernel;
  double Support;
};
constexpr TFilterRow Filters[] = {
    {nullptr, 0},          {TriangleFilter, 1}, {HermiteFilter, 1},  {BellFilter, 1.5},
    {BSplineFilter, 2},    {Lanczos3Filter, 3}, {MitchellFilter, 2}, {BoxFilter, 1},
    {LinearFilter, 1},
};

// Fills Out with the row's pixels, Channels bytes each.
using TRowFetch = std::function<void(Integer Row, Byte* Out)>;
// Takes a finished destination row.
using TRowStore = std::function<void(Integer Row, const Byte* In)>;

void Report(const TPxProgressEvent& OnProgress, TObject* Sender, double Percent) {
  if (OnProgress) OnProgress(Sender, static_cast<Integer>(Percent));
}

struct TContributor {
  Integer Index;
  Integer Weight;
};

// For each destination index, its source indexes (mirrored at the borders)
// and weights x 256.
std::vector<std::vector<TContributor>> Contributors(Integer Src, Integer Dst,
                                                    const TFilterRow& Filter) {
  double scale = Src == 1 || Dst == 1 ? double(Dst) / Src : double(Dst - 1) / (Src - 1);
  std::vector<std::vector<TContributor>> lists;
  CheckedAlloc([&] { lists.resize(size_t(Dst)); });
  for (Integer i = 0; i < Dst; ++i) {
    double centre = i / scale;
    double width = scale >= 1 ? Filter.Support : Filter.Support / scale;
    Integer first = FloorToInt(centre - width), last = CeilToInt(centre + width);
    auto& list = lists[size_t(i)];
    list.reserve(size_t(last - first + 1));
    for (Integer j = first; j <= last; ++j) {
      // Rounded to nearest, halves to even (the default rounding mode).
      double weight = scale >= 1 ? Filter.Kernel(centre - j) * 256
                                 : Filter.Kernel((centre - j) * scale) * 256 * scale;
      auto w = static_cast<Integer>(std::nearbyint(weight));
      if (w == 0) continue;
      Integer k = j < 0 ? -j : j >= Src ? 2 * Src - 1 - j : j;
      list.push_back({IntClamp(k, 0, Src - 1), w});
    }
  }
  return lists;
}

// The weighted sum of one channel: sum div total, or, when the weights
// cancel, the sum shifted as an unsigned value.
inline Byte Weighted(int32_t Sum, int32_t Total) {
  if (Total != 0) return ClampByte(Sum / Total);
  return ClampByte(static_cast<Integer>(uint32_t(Sum) >> 8));
}

void KernelResample(Integer C, Integer W, Integer H, Integer w, Integer h,
                    const TFilterRow& Filter, const TRowFetch& Fetch, const TRowStore& Store,
                    TObject* Sender, const TPxProgressEvent& OnProgress) {
  auto columns = Contributors(W, w, Filter);
  auto rows = Contributors(H, h, Filter);
  TPxWorkBitmap work(w, H, 8 * C);
  std::vector<Byte> line;
  SetLength(line, int64_t(W) * C);
  double factor = 100 / (H + w + 0.5);
  for (Integer y = 0; y < H; ++y) {
    Fetch(y, line.data());
    Byte* out = work.GetScanline(y);
    for (Integer i = 0; i < w; ++i) {
      int32_t sum[3] = {0, 0, 0}, total = 0;
      for (const TContributor& c : columns[size_t(i)]) {
        const Byte* p = &line[size_t(c.Index) * size_t(C)];
        for (Integer k = 0; k < C; ++k) sum[k] += c.Weight * p[k];
        total += c.Weight;
      }
      for (Integer k = 0; k < C; ++k) out[size_t(i) * size_t(C) + size_t(k)] = Weighted(sum[k], total);
    }
    Report(OnProgress, Sender, (y + 1) * factor);
  }
  // Row by row rather than column by column: destination rows may live in
  // a file where only the current row is mapped.
  std::vector<int32_t> sums;
  SetLength(sums, int64_t(w) * C);
  SetLength(line, int64_t(w) * C);
  for (Integer j = 0; j < h; ++j) {
    std::fill(sums.begin(), sums.end(), 0);
    int32_t total = 0;
    for (const TContributor& c : rows[size_t(j)]) {
      const Byte* in = work.GetScanline(c.Index);
      for (size_t k = 0; k < sums.size(); ++k) sums[k] += c.Weight * in[k];
      total += c.Weight;
    }
    for (size_t k = 0; k < sums.size(); ++k) line[k] = Weighted(sums[k], total);
    Store(j, line.data());
    Report(OnProgress, Sender, (H + double(j + 1) * w / h) * factor);
  }
}

// Fast linear: interpolation in 17-bit fixed point where an axis enlarges
// (or always, with Interpolate), box averages where it shrinks.
void FastLinear(Integer C, Integer W, Integer H, Integer w, Integer h, bool Interpolate,
                const TRowFetch& Fetch, const TRowStore& Store, TObject* Sender,
                const TPxProgressEvent& OnProgress) {
  double sx = double(w) / W, sy = double(h) / H;
  bool lerpX = Interpolate || sx > 1, lerpY = Interpolate || sy > 1;
  struct TColumn {
    Integer Left, Right, End;
    int64_t Fraction;
  };
  std::vector<TColumn> cols;
  SetLength(cols, w);
  for (Integer i = 0; i < w; ++i) {
    double p = i / sx;
    Integer left = IntMin(static_cast<Integer>(p), W - 1);
    Integer end = static_cast<Integer>(std::min<double>(i + 1, w - 1) / sx + 1e-10);
    cols[size_t(i)] = {left, IntMin(left + 1, W - 1), IntClamp(end, left, W - 1),
                       static_cast<int64_t>((p - static_cast<Integer>(p)) * 131072)};
  }
  TPxWorkBitmap work(w, H, 8 * C);
  std::vector<Byte> line;
  SetLength(line, int64_t(W) * C);
  for (Integer y = 0; y < H; ++y) {
    Fetch(y, line.data());
    Byte* out = work.GetScanline(y);
    for (Integer i = 0; i < w; ++i) {
      const TColumn& col = cols[size_t(i)];
      for (Integer k = 0; k < C; ++k) {
        Integer v;
        if (lerpX) {
          int64_t a = line[size_t(col.Left) * C + k], b = line[size_t(col.Right) * C + k];
          v = static_cast<Integer>(a + (((b - a) * col.Fraction) >> 17));
        } else {
          Integer sum = 0;
          for (Integer x = col.Left; x <= col.End; ++x) sum += line[size_t(x) * C + k];
          v = sum / (col.End - col.Left + 1);
        }
        out[size_t(i) * C + k] = static_cast<Byte>(v);
      }
    }
    Report(OnProgress, Sender, y * 100 / (H + h + 0.5));
  }
  SetLength(line, int64_t(w) * C);
  std::vector<Integer> sums;
  SetLength(sums, int64_t(w) * C);
  size_t n = line.size();
  for (Integer j = 0; j < h; ++j) {
    double p = j / sy;
    Integer top = IntMin(static_cast<Integer>(p), H - 1);
    if (lerpY) {
      Integer next = IntMin(top + 1, H - 1);
      auto fraction = static_cast<int64_t>((p - static_cast<Integer>(p)) * 131072);
      const Byte* a = work.GetScanline(top);
      const Byte* b = work.GetScanline(next);
      for (size_t k = 0; k < n; ++k)
        line[k] = static_cast<Byte>(a[k] + (((int64_t(b[k]) - a[k]) * fraction) >> 17));
    } else {
      Integer bottom = static_cast<Integer>(std::min<double>(j + 1, h - 1) / sy);
      bottom = IntClamp(bottom, top, H - 1);
      std::fill(sums.begin(), sums.end(), 0);
      for (Integer r = top; r <= bottom; ++r) {
        const Byte* in = work.GetScanline(r);
        for (size_t k = 0; k < n; ++k) sums[k] += in[k];
      }
      for (size_t k = 0; k < n; ++k) line[k] = static_cast<Byte>(sums[k] / (bottom - top + 1));
    }
    Store(j, line.data());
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
    std::memcpy(Out, Source->GetScanline(Row), size_t(Source->GetWidth()) * size_t(Source->GetBitCount() / 8));
  };
}

TRowFetch FetchBits(TPxBitmap* Source) {
  return [Source](Integer Row, Byte* Out) {
    const Byte* in = Source->GetScanline(Row);
    for (Integer x = 0; x < Source->GetWidth(); ++x) Out[x] = GetRowBit(in, x) ? 255 : 0;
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
    auto* out = reinterpret_cast<TPxRGBTriple*>(Dest->GetScanline(Row));
    for (Integer x = 0; x < Dest->GetWidth(); ++x) out[x] = TPxRGBTriple{In[x], In[x], In[x]};
  };
}

TRowStore StoreMask(TPxMask* Dest) {
  return [Dest](Integer Row, const Byte* In) {
    std::memcpy(Dest->GetScanline(Row), In, size_t(Dest->GetWidth()));
  };
}

bool Is8BitMask(TPxMask* Mask) { return Mask && Mask->GetBitsPerPixel() == 8; }

// The four taps of the cubic convolution kernel (a = -1) at fraction X,
// computed once per piece rather than once per sample.
struct TCubicTaps {
  explicit TCubicTaps(double X) : W{K(X + 1), K(X), K(X - 1), K(X - 2)} {}
  static double K(double s) {
    s = std::fabs(s);
    if (s <= 1) return s * s * s - 2 * s * s + 1;
    if (s < 2) return -s * s * s + 5 * s * s - 8 * s + 4;
    return 0.0;
  }
  // Clamped to 0 .. 255.
  double Apply(double A, double B, double C, double D) const {
    double v = A * W[0] + B * W[1] + C * W[2] + D * W[3];
    return v < 0 ? 0 : v > 255 ? 255 : v;
  }
  double W[4];
};

// One axis of the grid overlay: a piece of source pixel I inside
// destination pixel D, its length, and where it ends inside I (1 at I's
// far edge).
struct TPiece {
  Integer I, D;
  double Length, End;
};

std::vector<TPiece> Pieces(Integer Src, Integer Dst) {
  double scale = double(Src) / Dst;
  std::vector<TPiece> pieces;
  CheckedAlloc([&] { pieces.reserve(size_t(Src) + size_t(Dst) + 1); });
  Integer i = 0, d = 0;
  double pos = 0;
  while (d < Dst && i < Src) {
    double sourceEdge = i + 1, destEdge = (d + 1) * scale;
    // A destination edge just past a source edge counts as reaching it.
    if (destEdge <= sourceEdge + 0.0001) {
      if (destEdge >= sourceEdge) {
        pieces.push_back({i, d, sourceEdge - pos, 1});
        pos = sourceEdge;
        ++i;
      } else {
        pieces.push_back({i, d, destEdge - pos, destEdge - i});
        pos = destEdge;
      }
      ++d;
    } else {
      pieces.push_back({i, d, sourceEdge - pos, 1});
      pos = sourceEdge;
      ++i;
    }
  }
  return pieces;
}

}  // namespace

TFilterFunc FilterKernel(TResampleFilter Filter) {
  return Filter >= rfTriangle && Filter <= rfLinear ? Filters[Filter].Kernel : nullptr;
}

double FilterSupport(TResampleFilter Filter) {
  return Filter >= rfTriangle && Filter <= rfLinear ? Filters[Filter].Support : 0;
}

double BicubicWeight(double A, double B, double C, double D, double X) {
  TCubicTaps t(X);
  return t.Apply(A, B, C, D);
}

void ResampleBitmap(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter, TObject* Sender,
                    const TPxProgressEvent& OnProgress) {
  if (Filter == rfFastLinear) return ResampleFastLinear(Source, Dest, Sender, OnProgress);
  if (Filter == rfBilinear) return ResampleBilinearBicubic(Source, Dest, 0, Sender, OnProgress);
  if (Filter == rfBicubic) return ResampleBilinearBicubic(Source, Dest, 1, Sender, OnProgress);
  if (!FilterKernel(Filter) || !ResizableRGB(Source, Dest)) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  if (W == 1 && H == 1) return;
  KernelResample(3, W, H, w, h, Filters[Filter], FetchBytes(Source), StoreBytes(Dest), Sender,
                 OnProgress);
}

void ResampleBilevel(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter) {
  if (Filter == rfFastLinear || Filter == rfBilinear || Filter == rfBicubic)
    return ResampleFastLinearBilevel(Source, Dest);
  if (!FilterKernel(Filter)) return;
  if (Source->GetPixelFormat() != pxpk1Bit || Dest->GetPixelFormat() != pxpk24RGB) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  if (Empty(W, H, w, h) || (W == 1 && H == 1)) return;
  KernelResample(1, W, H, w, h, Filters[Filter], FetchBits(Source), StoreGray(Dest), nullptr, {});
}

void ResampleMask(TPxMask* Source, TPxMask* Dest, TResampleFilter Filter) {
  if (Filter == rfFastLinear || Filter == rfBilinear || Filter == rfBicubic)
    return ResampleFastLinearMask(Source, Dest);
  if (!FilterKernel(Filter) || !Is8BitMask(Source) || !Is8BitMask(Dest) || Source == Dest) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  if (Empty(W, H, w, h) || (W == 1 && H == 1)) return;
  KernelResample(1, W, H, w, h, Filters[Filter], FetchMask(Source), StoreMask(Dest), nullptr, {});
}

void ResampleAlphaChannel(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter) {
  if (Source->GetPixelFormat() != pxpk8Gray || Dest->GetPixelFormat() != pxpk8Gray) return;
  TPxMask from, to;
  Source->CopyToTPxMask(&from);
  to.Allocate(Dest->GetWidth(), Dest->GetHeight(), 8);
  ResampleMask(&from, &to, Filter);
  Dest->CopyFromTPxMask(&to);
}

void ResampleFastLinear(TPxBitmap* Source, TPxBitmap* Dest, TObject* Sender,
                        const TPxProgressEvent& OnProgress) {
  if (!ResizableRGB(Source, Dest)) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  if (W == w && H == h) return Dest->Assign(Source);
  FastLinear(3, W, H, w, h, false, FetchBytes(Source), StoreBytes(Dest), Sender, OnProgress);
}

void ResampleFastLinearBilevel(TPxBitmap* Source, TPxBitmap* Dest, TObject* Sender,
                               const TPxProgressEvent& OnProgress) {
  if (Source->GetPixelFormat() != pxpk1Bit || Dest->GetPixelFormat() != pxpk24RGB) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  if (Empty(W, H, w, h)) return;
  if (W == w && H == h) {
    std::vector<Byte> line;
    SetLength(line, W);
    for (Integer y = 0; y < H; ++y) {
      FetchBits(Source)(y, line.data());
      StoreGray(Dest)(y, line.data());
    }
    return;
  }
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
  if (!ResizableRGB(Source, Dest)) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  double sx = double(W) / w, sy = double(H) / h;
  bool enlargeX = sx < 1, enlargeY = sy < 1, cubic = Mode == 1;
  std::vector<TPiece> across = Pieces(W, w), down = Pieces(H, h);
  size_t n = across.size();
  std::vector<TCubicTaps> xTaps;
  if (cubic && enlargeX)
    CheckedAlloc([&] {
      xTaps.reserve(n);
      for (const TPiece& p : across) xTaps.emplace_back(p.End);
    });

  // Each source row sampled along x at every piece, kept for four rows.
  std::vector<Byte> line;
  SetLength(line, int64_t(W) * 3);
  std::vector<double> sampled[4];
  Integer loaded[4] = {-1, -1, -1, -1};
  for (auto& s : sampled) SetLength(s, int64_t(n) * 3);
  auto row = [&](Integer r) -> const double* {
    r = IntClamp(r, 0, H - 1);
    Integer slot = r & 3;
    double* out = sampled[slot].data();
    if (loaded[slot] == r) return out;
    loaded[slot] = r;
    std::memcpy(line.data(), Source->GetScanline(r), line.size());
    auto P = [&](Integer i, Integer k) -> double { return line[size_t(IntClamp(i, 0, W - 1)) * 3 + size_t(k)]; };
    for (size_t p = 0; p < n; ++p) {
      const TPiece& piece = across[p];
      Integer i = piece.I;
      for (Integer k = 0; k < 3; ++k) {
        double v;
        if (!enlargeX)
          v = P(i, k);
        else if (cubic)
          v = std::trunc(xTaps[p].Apply(P(i - 1, k), P(i, k), P(i + 1, k), P(i + 2, k)) + 1e-6);
        else
          v = (1 - piece.End) * P(i, k) + piece.End * P(i + 1, k);
        out[p * 3 + size_t(k)] = v;
      }
    }
    return out;
  };

  std::vector<double> acc;
  SetLength(acc, int64_t(w) * 3);
  std::vector<Byte> out;
  SetLength(out, int64_t(w) * 3);
  double area = sx * sy;
  Integer rowsDone = 0;
  auto flush = [&](Integer d) {
    for (size_t k = 0; k < acc.size(); ++k) {
      // The pieces' areas add up to the pixel's only to rounding: a flat
      // picture must stay flat.
      double v = std::trunc(acc[k] / area + 1e-6);
      out[k] = static_cast<Byte>(v < 0 ? 0 : v > 255 ? 255 : v);
      acc[k] = 0;
    }
    std::memcpy(Dest->GetScanline(d), out.data(), out.size());
    ++rowsDone;
    Report(OnProgress, Sender, double(rowsDone) / h * 100);
  };
  for (size_t q = 0; q < down.size(); ++q) {
    const TPiece& piece = down[q];
    Integer j = piece.I;
    double fy = piece.End;
    const double* r0 = row(j);
    const double *rm = nullptr, *r1 = nullptr, *r2 = nullptr;
    const TCubicTaps yTaps(fy);
    if (enlargeY) {
      r1 = row(j + 1);
      if (cubic) {
        rm = row(j - 1);
        r2 = row(j + 2);
      }
    }
    for (size_t p = 0; p < n; ++p) {
      double weight = across[p].Length * piece.Length;
      double* a = &acc[size_t(across[p].D) * 3];
      for (size_t k = 0; k < 3; ++k) {
        size_t at = p * 3 + k;
        double v;
        if (!enlargeY)
          v = r0[at];
        else if (cubic)
          v = yTaps.Apply(rm[at], r0[at], r1[at], r2[at]);
        else
          v = (1 - fy) * r0[at] + fy * r1[at];
        a[k] += weight * v;
      }
    }
    if (q + 1 == down.size() || down[q + 1].D != piece.D) flush(piece.D);
  }
}

namespace {

// The box averages shared by the two bilevel shrinks: Rows(y1, y2) comes
// before each destination row with the image rows it reads, Bit(x, y)
// reads image pixel (x, y), both already limited to the image.
template <class TRows, class TBit, class TPut>
void BoxAverage(Integer ImageWidth, Integer ImageHeight, Integer X1, Integer Y1, Integer X2,
                Integer Y2, Integer w, Integer h, TRows Rows, TBit Bit, TPut Put) {
  double fx = double(X2 - X1 + 1) / w, fy = double(Y2 - Y1 + 1) / h;
  for (Integer i = 0; i < h; ++i) {
    Integer r1 = static_cast<Integer>(fy * i - fy / 2);
    Integer r2 = static_cast<Integer>(std::trunc(fy) / 2 + fy * i);
    r1 = IntClamp(r1 + Y1, 0, ImageHeight - 1);
    r2 = IntClamp(r2 + Y1, 0, ImageHeight - 1);
    Rows(r1, r2);
    for (Integer j = 0; j < w; ++j) {
      Integer c1 = IntClamp(X1 + static_cast<Integer>(fx * j - fx / 2), 0, ImageWidth - 1);
      Integer c2 = IntClamp(X1 + static_cast<Integer>(fx / 2 + fx * j), 0, ImageWidth - 1);
      int64_t sum = 0, count = 0;
      for (Integer y = r1; y <= r2; ++y)
        for (Integer c = c1; c <= c2; ++c, ++count)
          if (Bit(c, y)) sum += 255;
      Put(j, i, static_cast<Byte>(count ? sum / count : 0));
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
  std::vector<Byte> rows;
  Integer rowLength = Source->GetRowLength(), first = 0;
  std::vector<Byte> grey;
  SetLength(grey, w);
  Integer current = -1;
  BoxAverage(
      W, H, X1, Y1, X2, Y2, w, h,
      [&](Integer y1, Integer y2) {
        first = y1;
        SetLength(rows, int64_t(y2 - y1 + 1) * rowLength);
        for (Integer y = y1; y <= y2; ++y)
          std::memcpy(&rows[size_t(y - y1) * size_t(rowLength)], Source->GetScanline(y),
                      size_t(rowLength));
      },
      [&](Integer c, Integer y) { return GetRowBit(&rows[size_t(y - first) * size_t(rowLength)], c); },
      [&](Integer j, Integer i, Byte v) {
        if (i != current && current >= 0) StoreGray(Dest)(current, grey.data());
        current = i;
        grey[size_t(j)] = v;
      });
  if (current >= 0) StoreGray(Dest)(current, grey.data());
}

std::vector<Byte> StretchBilevelDIBToRGB(const Byte* Bits, Integer SrcWidth, Integer SrcHeight,
                                         Integer DstHeight, Integer DstWidth, Integer Y2,
                                         Integer X2, Integer Y1, Integer X1) {
  std::vector<Byte> block;
  if (!Bits || DstWidth < 1 || DstHeight < 1 || SrcWidth < 1 || SrcHeight < 1 || X2 < X1 || Y2 < Y1)
    return block;
  auto srcRow = static_cast<size_t>(BitmapRowLength(SrcWidth, 1));
  auto dstRow = static_cast<size_t>(BitmapRowLength(DstWidth, 24));
  SetLength(block, AllocSize(int64_t(dstRow), DstHeight));
  BoxAverage(
      SrcWidth, SrcHeight, X1, Y1, X2, Y2, DstWidth, DstHeight,
      [](Integer, Integer) {},
      [&](Integer c, Integer y) { return GetRowBit(Bits + size_t(SrcHeight - 1 - y) * srcRow, c); },
      [&](Integer j, Integer i, Byte v) {
        Byte* p = &block[size_t(DstHeight - 1 - i) * dstRow + size_t(j) * 3];
        p[0] = p[1] = p[2] = v;
      });
  return block;
}

}  // namespace imaging
