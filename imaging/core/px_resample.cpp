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
  double Scale = Src == 1 || Dst == 1 ? double(Dst) / Src : double(Dst - 1) / (Src - 1);
  std::vector<std::vector<TContributor>> Lists;
  CheckedAlloc([&] { Lists.resize(size_t(Dst)); });
  for (Integer i = 0; i < Dst; ++i) {
    double Centre = i / Scale;
    double Width = Scale >= 1 ? Filter.Support : Filter.Support / Scale;
    Integer First = FloorToInt(Centre - Width), Last = CeilToInt(Centre + Width);
    auto& List = Lists[size_t(i)];
    List.reserve(size_t(Last - First + 1));
    for (Integer j = First; j <= Last; ++j) {
      // Rounded to nearest, halves to even (the default rounding mode).
      double Weight = Scale >= 1 ? Filter.Kernel(Centre - j) * 256
                                 : Filter.Kernel((Centre - j) * Scale) * 256 * Scale;
      auto w = static_cast<Integer>(std::nearbyint(Weight));
      if (w == 0) continue;
      Integer k = j < 0 ? -j : j >= Src ? 2 * Src - 1 - j : j;
      List.push_back({IntClamp(k, 0, Src - 1), w});
    }
  }
  return Lists;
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
  auto Columns = Contributors(W, w, Filter);
  auto Rows = Contributors(H, h, Filter);
  TPxWorkBitmap Work(w, H, 8 * C);
  std::vector<Byte> Line;
  SetLength(Line, int64_t(W) * C);
  double Factor = 100 / (H + w + 0.5);
  for (Integer y = 0; y < H; ++y) {
    Fetch(y, Line.data());
    Byte* Out = Work.GetScanline(y);
    for (Integer i = 0; i < w; ++i) {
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
      for (size_t k = 0; k < Sums.size(); ++k) Sums[k] += c.Weight * In[k];
      Total += c.Weight;
    }
    for (size_t k = 0; k < Sums.size(); ++k) Line[k] = Weighted(Sums[k], Total);
    Store(j, Line.data());
    Report(OnProgress, Sender, (H + double(j + 1) * w / h) * Factor);
  }
}

// Fast linear: interpolation in 17-bit fixed point where an axis enlarges
// (or always, with Interpolate), box averages where it shrinks.
void FastLinear(Integer C, Integer W, Integer H, Integer w, Integer h, bool Interpolate,
                const TRowFetch& Fetch, const TRowStore& Store, TObject* Sender,
                const TPxProgressEvent& OnProgress) {
  double Sx = double(w) / W, Sy = double(h) / H;
  bool LerpX = Interpolate || Sx > 1, LerpY = Interpolate || Sy > 1;
  struct TColumn {
    Integer Left, Right, End;
    int64_t Fraction;
  };
  std::vector<TColumn> Cols;
  SetLength(Cols, w);
  for (Integer i = 0; i < w; ++i) {
    double p = i / Sx;
    Integer Left = IntMin(static_cast<Integer>(p), W - 1);
    Integer End = static_cast<Integer>(std::min<double>(i + 1, w - 1) / Sx + 1e-10);
    Cols[size_t(i)] = {Left, IntMin(Left + 1, W - 1), IntClamp(End, Left, W - 1),
                       static_cast<int64_t>((p - static_cast<Integer>(p)) * 131072)};
  }
  TPxWorkBitmap Work(w, H, 8 * C);
  std::vector<Byte> Line;
  SetLength(Line, int64_t(W) * C);
  for (Integer y = 0; y < H; ++y) {
    Fetch(y, Line.data());
    Byte* Out = Work.GetScanline(y);
    for (Integer i = 0; i < w; ++i) {
      const TColumn& Col = Cols[size_t(i)];
      for (Integer k = 0; k < C; ++k) {
        Integer v;
        if (LerpX) {
          int64_t a = Line[size_t(Col.Left) * C + k], b = Line[size_t(Col.Right) * C + k];
          v = static_cast<Integer>(a + (((b - a) * Col.Fraction) >> 17));
        } else {
          Integer Sum = 0;
          for (Integer x = Col.Left; x <= Col.End; ++x) Sum += Line[size_t(x) * C + k];
          v = Sum / (Col.End - Col.Left + 1);
        }
        Out[size_t(i) * C + k] = static_cast<Byte>(v);
      }
    }
    Report(OnProgress, Sender, y * 100 / (H + h + 0.5));
  }
  SetLength(Line, int64_t(w) * C);
  std::vector<Integer> Sums;
  SetLength(Sums, int64_t(w) * C);
  size_t n = Line.size();
  for (Integer j = 0; j < h; ++j) {
    double p = j / Sy;
    Integer Top = IntMin(static_cast<Integer>(p), H - 1);
    if (LerpY) {
      Integer Next = IntMin(Top + 1, H - 1);
      auto Fraction = static_cast<int64_t>((p - static_cast<Integer>(p)) * 131072);
      const Byte* a = Work.GetScanline(Top);
      const Byte* b = Work.GetScanline(Next);
      for (size_t k = 0; k < n; ++k)
        Line[k] = static_cast<Byte>(a[k] + (((int64_t(b[k]) - a[k]) * Fraction) >> 17));
    } else {
      Integer Bottom = static_cast<Integer>(std::min<double>(j + 1, h - 1) / Sy);
      Bottom = IntClamp(Bottom, Top, H - 1);
      std::fill(Sums.begin(), Sums.end(), 0);
      for (Integer r = Top; r <= Bottom; ++r) {
        const Byte* In = Work.GetScanline(r);
        for (size_t k = 0; k < n; ++k) Sums[k] += In[k];
      }
      for (size_t k = 0; k < n; ++k) Line[k] = static_cast<Byte>(Sums[k] / (Bottom - Top + 1));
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
    std::memcpy(Out, Source->GetScanline(Row), size_t(Source->GetWidth()) * size_t(Source->GetBitCount() / 8));
  };
}

TRowFetch FetchBits(TPxBitmap* Source) {
  return [Source](Integer Row, Byte* Out) {
    const Byte* In = Source->GetScanline(Row);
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
    for (Integer x = 0; x < Dest->GetWidth(); ++x) Out[x] = TPxRGBTriple{In[x], In[x], In[x]};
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
  double Scale = double(Src) / Dst;
  std::vector<TPiece> Pieces;
  CheckedAlloc([&] { Pieces.reserve(size_t(Src) + size_t(Dst) + 1); });
  Integer i = 0, d = 0;
  double Pos = 0;
  while (d < Dst && i < Src) {
    double SourceEdge = i + 1, DestEdge = (d + 1) * Scale;
    // A destination edge just past a source edge counts as reaching it.
    if (DestEdge <= SourceEdge + 0.0001) {
      if (DestEdge >= SourceEdge) {
        Pieces.push_back({i, d, SourceEdge - Pos, 1});
        Pos = SourceEdge;
        ++i;
      } else {
        Pieces.push_back({i, d, DestEdge - Pos, DestEdge - i});
        Pos = DestEdge;
      }
      ++d;
    } else {
      Pieces.push_back({i, d, SourceEdge - Pos, 1});
      Pos = SourceEdge;
      ++i;
    }
  }
  return Pieces;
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
  if (W == w && H == h) return Dest->Assign(Source);
  FastLinear(3, W, H, w, h, false, FetchBytes(Source), StoreBytes(Dest), Sender, OnProgress);
}

void ResampleFastLinearBilevel(TPxBitmap* Source, TPxBitmap* Dest, TObject* Sender,
                               const TPxProgressEvent& OnProgress) {
  if (Source->GetPixelFormat() != pxpk1Bit || Dest->GetPixelFormat() != pxpk24RGB) return;
  Integer W = Source->GetWidth(), H = Source->GetHeight(), w = Dest->GetWidth(), h = Dest->GetHeight();
  if (Empty(W, H, w, h)) return;
  if (W == w && H == h) {
    std::vector<Byte> Line;
    SetLength(Line, W);
    for (Integer y = 0; y < H; ++y) {
      FetchBits(Source)(y, Line.data());
      StoreGray(Dest)(y, Line.data());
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
  double Sx = double(W) / w, Sy = double(H) / h;
  bool EnlargeX = Sx < 1, EnlargeY = Sy < 1, Cubic = Mode == 1;
  std::vector<TPiece> Across = Pieces(W, w), Down = Pieces(H, h);
  size_t n = Across.size();
  std::vector<TCubicTaps> XTaps;
  if (Cubic && EnlargeX)
    CheckedAlloc([&] {
      XTaps.reserve(n);
      for (const TPiece& p : Across) XTaps.emplace_back(p.End);
    });

  // Each source row sampled along x at every piece, kept for four rows.
  std::vector<Byte> Line;
  SetLength(Line, int64_t(W) * 3);
  std::vector<double> Sampled[4];
  Integer Loaded[4] = {-1, -1, -1, -1};
  for (auto& s : Sampled) SetLength(s, int64_t(n) * 3);
  auto Row = [&](Integer r) -> const double* {
    r = IntClamp(r, 0, H - 1);
    Integer Slot = r & 3;
    double* Out = Sampled[Slot].data();
    if (Loaded[Slot] == r) return Out;
    Loaded[Slot] = r;
    std::memcpy(Line.data(), Source->GetScanline(r), Line.size());
    auto P = [&](Integer i, Integer k) -> double { return Line[size_t(IntClamp(i, 0, W - 1)) * 3 + size_t(k)]; };
    for (size_t p = 0; p < n; ++p) {
      const TPiece& Piece = Across[p];
      Integer i = Piece.I;
      for (Integer k = 0; k < 3; ++k) {
        double v;
        if (!EnlargeX)
          v = P(i, k);
        else if (Cubic)
          v = std::trunc(XTaps[p].Apply(P(i - 1, k), P(i, k), P(i + 1, k), P(i + 2, k)) + 1e-6);
        else
          v = (1 - Piece.End) * P(i, k) + Piece.End * P(i + 1, k);
        Out[p * 3 + size_t(k)] = v;
      }
    }
    return Out;
  };

  std::vector<double> Acc;
  SetLength(Acc, int64_t(w) * 3);
  std::vector<Byte> Out;
  SetLength(Out, int64_t(w) * 3);
  double Area = Sx * Sy;
  Integer RowsDone = 0;
  auto Flush = [&](Integer d) {
    for (size_t k = 0; k < Acc.size(); ++k) {
      // The pieces' areas add up to the pixel's only to rounding: a flat
      // picture must stay flat.
      double v = std::trunc(Acc[k] / Area + 1e-6);
      Out[k] = static_cast<Byte>(v < 0 ? 0 : v > 255 ? 255 : v);
      Acc[k] = 0;
    }
    std::memcpy(Dest->GetScanline(d), Out.data(), Out.size());
    ++RowsDone;
    Report(OnProgress, Sender, double(RowsDone) / h * 100);
  };
  for (size_t q = 0; q < Down.size(); ++q) {
    const TPiece& Piece = Down[q];
    Integer j = Piece.I;
    double Fy = Piece.End;
    const double* R0 = Row(j);
    const double *Rm = nullptr, *R1 = nullptr, *R2 = nullptr;
    const TCubicTaps YTaps(Fy);
    if (EnlargeY) {
      R1 = Row(j + 1);
      if (Cubic) {
        Rm = Row(j - 1);
        R2 = Row(j + 2);
      }
    }
    for (size_t p = 0; p < n; ++p) {
      double Weight = Across[p].Length * Piece.Length;
      double* a = &Acc[size_t(Across[p].D) * 3];
      for (size_t k = 0; k < 3; ++k) {
        size_t At = p * 3 + k;
        double v;
        if (!EnlargeY)
          v = R0[At];
        else if (Cubic)
          v = YTaps.Apply(Rm[At], R0[At], R1[At], R2[At]);
        else
          v = (1 - Fy) * R0[At] + Fy * R1[At];
        a[k] += Weight * v;
      }
    }
    if (q + 1 == Down.size() || Down[q + 1].D != Piece.D) Flush(Piece.D);
  }
}

namespace {

// The box averages shared by the two bilevel shrinks: Rows(y1, y2) comes
// before each destination row with the image rows it reads, Bit(x, y)
// reads image pixel (x, y), both already limited to the image.
template <class TRows, class TBit, class TPut>
void BoxAverage(Integer ImageWidth, Integer ImageHeight, Integer X1, Integer Y1, Integer X2,
                Integer Y2, Integer w, Integer h, TRows Rows, TBit Bit, TPut Put) {
  double Fx = double(X2 - X1 + 1) / w, Fy = double(Y2 - Y1 + 1) / h;
  for (Integer i = 0; i < h; ++i) {
    Integer R1 = static_cast<Integer>(Fy * i - Fy / 2);
    Integer R2 = static_cast<Integer>(std::trunc(Fy) / 2 + Fy * i);
    R1 = IntClamp(R1 + Y1, 0, ImageHeight - 1);
    R2 = IntClamp(R2 + Y1, 0, ImageHeight - 1);
    Rows(R1, R2);
    for (Integer j = 0; j < w; ++j) {
      Integer C1 = IntClamp(X1 + static_cast<Integer>(Fx * j - Fx / 2), 0, ImageWidth - 1);
      Integer C2 = IntClamp(X1 + static_cast<Integer>(Fx / 2 + Fx * j), 0, ImageWidth - 1);
      int64_t Sum = 0, Count = 0;
      for (Integer y = R1; y <= R2; ++y)
        for (Integer c = C1; c <= C2; ++c, ++Count)
          if (Bit(c, y)) Sum += 255;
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
  Integer RowLength = Source->GetRowLength(), First = 0;
  std::vector<Byte> Grey;
  SetLength(Grey, w);
  Integer Current = -1;
  BoxAverage(
      W, H, X1, Y1, X2, Y2, w, h,
      [&](Integer FirstRow, Integer LastRow) {
        First = FirstRow;
        SetLength(Rows, int64_t(LastRow - FirstRow + 1) * RowLength);
        for (Integer y = FirstRow; y <= LastRow; ++y)
          std::memcpy(&Rows[size_t(y - FirstRow) * size_t(RowLength)], Source->GetScanline(y),
                      size_t(RowLength));
      },
      [&](Integer c, Integer y) { return GetRowBit(&Rows[size_t(y - First) * size_t(RowLength)], c); },
      [&](Integer j, Integer i, Byte v) {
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
  if (!Bits || DstWidth < 1 || DstHeight < 1 || SrcWidth < 1 || SrcHeight < 1 || X2 < X1 || Y2 < Y1)
    return Block;
  auto SrcRow = static_cast<size_t>(BitmapRowLength(SrcWidth, 1));
  auto DstRow = static_cast<size_t>(BitmapRowLength(DstWidth, 24));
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
