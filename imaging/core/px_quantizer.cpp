#include "imaging/core/px_quantizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "imaging/core/px_trained_quantizers.h"
#include "imaging/core/px_bitmap.h"
#include "platform/rtl/memory.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxQuantizer, TObject, nullptr)

namespace {

Cardinal Pack(const TPxRGBTriple& C) {
  return Cardinal(C.Blue) | Cardinal(C.Green) << 8 | Cardinal(C.Red) << 16;
}

// Rounds of refinement: the palette moves little after these.
constexpr Integer kRefineRounds = 6;
// The refinement works on cells of 6 bits a channel, each with the mean of
// the pixels in it.
constexpr Integer kCellBits = 6;

// The palette indexes of the colours last asked for, direct-mapped: 2^Bits
// slots, made at first use, each holding (index << 32 | colour | 1 << 24),
// so an empty slot (0) matches no colour.
template <Integer Bits>
class TColorIndexCache {
 public:
  // The index held for C, or Compute()'s, which the slot then holds.
  template <class TCompute>
  Integer Get(const TPxRGBTriple& C, TCompute Compute) {
    const Cardinal Key = Pack(C) | kFilled;
    const size_t Slot = (Key * 2654435761u) >> (32 - Bits);
    if (FSlots.empty()) FSlots.assign(size_t(1) << Bits, 0);
    const uint64_t Held = FSlots[Slot];
    if (Cardinal(Held) == Key) return Integer(Held >> 32);
    const Integer Index = Compute();
    FSlots[Slot] = uint64_t(Index) << 32 | Key;
    return Index;
  }

 private:
  static constexpr Cardinal kFilled = 0x1000000;
  std::vector<uint64_t> FSlots;
};

}  // namespace

// The nearest palette entry of a colour by squared distance (the lowest
// index of equals). The entries are kept sorted by green, and a search
// walks out from the colour's green until green alone is farther than the
// best found; a direct-mapped cache remembers the colours asked for.
class TNearestColor {
 public:
  TNearestColor(const TPxRGBTriple* Palette, Integer Count) {
    FSorted.reserve(size_t(Count));
    for (Integer i = 0; i < Count; ++i)
      FSorted.push_back({Palette[i].Red, Palette[i].Green, Palette[i].Blue, i});
    std::stable_sort(FSorted.begin(), FSorted.end(),
                     [](const TEntry& a, const TEntry& b) { return a.G < b.G; });
    size_t k = 0;
    for (Integer g = 0; g < 256; ++g) {
      while (k < FSorted.size() && FSorted[k].G < g) ++k;
      FGreenStart[size_t(g)] = Integer(k);
    }
  }

  Integer Find(const TPxRGBTriple& C) const {
    return FCache.Get(C, [&] { return Search(C.Red, C.Green, C.Blue); });
  }

  Integer Search(Integer R, Integer G, Integer B) const {
    const auto n = Integer(FSorted.size());
    Integer Best = 0, BestIndex = INT32_MAX, BestDist = INT32_MAX;
    const auto Try = [&](const TEntry& e) {
      const Integer d = (e.R - R) * (e.R - R) + (e.G - G) * (e.G - G) + (e.B - B) * (e.B - B);
      if (d < BestDist || (d == BestDist && e.Index < BestIndex)) {
        BestDist = d;
        BestIndex = e.Index;
        Best = e.Index;
      }
    };
    const Integer Start = FGreenStart[size_t(std::clamp(G, 0, 255))];
    for (Integer i = Start, j = Start - 1; i < n || j >= 0;) {
      if (i < n) {
        const Integer GreenGap = FSorted[size_t(i)].G - G;
        if (GreenGap * GreenGap > BestDist)
          i = n;
        else
          Try(FSorted[size_t(i++)]);
      }
      if (j >= 0) {
        const Integer GreenGap = G - FSorted[size_t(j)].G;
        if (GreenGap * GreenGap > BestDist)
          j = -1;
        else
          Try(FSorted[size_t(j--)]);
      }
    }
    return Best;
  }

 private:
  struct TEntry {
    Integer R, G, B, Index;
  };
  std::vector<TEntry> FSorted;
  Integer FGreenStart[256] = {};
  mutable TColorIndexCache<16> FCache;
};

// The entries of an exact palette by colour, looked up for every pixel: an
// open-addressed table, at most half full, of (index << 32 | colour | 1 <<
// 24) with 0 for a free slot; and the colours it lacks with their nearest
// entries, direct-mapped as they are asked for.
class TExactColors {
 public:
  TExactColors() { Grow(kFirstSlots); }

  // The index of Colour's entry; -1 when it has none.
  Integer Find(Cardinal Colour) const {
    const uint32_t Key = Colour | kFilled;
    for (size_t Slot = SlotOf(Key);; Slot = (Slot + 1) & FMask) {
      const uint64_t Held = FSlots[Slot];
      if (Held == 0) return -1;
      if (uint32_t(Held) == Key) return Integer(Held >> 32);
    }
  }

  // A colour the table does not hold yet.
  void Add(Cardinal Colour, Integer Index) {
    if (2 * (FCount + 1) > FSlots.size()) Grow(2 * FSlots.size());
    Put(Colour | kFilled, Index);
    ++FCount;
  }

  // The nearest entry of Palette to a colour it lacks, by the sum of the
  // channels' differences (the first of equals).
  Integer Nearest(const TPxRGBTriple& Color, const std::vector<TPxRGBTriple>& Palette) const {
    return FMisses.Get(Color, [&] {
      Integer Best = 0, BestDist = INT32_MAX;
      for (size_t i = 0; i < Palette.size(); ++i) {
        const TPxRGBTriple& p = Palette[i];
        const Integer d = std::abs(p.Red - Color.Red) + std::abs(p.Green - Color.Green) +
                          std::abs(p.Blue - Color.Blue);
        if (d < BestDist) {
          BestDist = d;
          Best = Integer(i);
        }
      }
      return Best;
    });
  }

 private:
  static constexpr uint32_t kFilled = 0x1000000;
  static constexpr size_t kFirstSlots = 1024;

  size_t SlotOf(uint32_t Key) const { return size_t((Key * 2654435761u) >> 8) & FMask; }

  void Put(uint32_t Key, Integer Index) {
    size_t Slot = SlotOf(Key);
    while (FSlots[Slot] != 0) Slot = (Slot + 1) & FMask;
    FSlots[Slot] = uint64_t(Index) << 32 | Key;
  }

  void Grow(size_t Slots) {
    std::vector<uint64_t> Old;
    CheckedAlloc([&] { Old = std::exchange(FSlots, std::vector<uint64_t>(Slots, 0)); });
    FMask = Slots - 1;
    for (const uint64_t Held : Old)
      if (Held != 0) Put(uint32_t(Held), Integer(Held >> 32));
  }

  std::vector<uint64_t> FSlots;
  size_t FMask = 0;
  size_t FCount = 0;
  mutable TColorIndexCache<12> FMisses;
};

namespace {

// Moves the Count palette entries to the means of the colours nearest to
// each (k-means), over the image's colours gathered into cells; entries no
// colour chooses stay where they are.
void RefinePalette(TPxBitmap* Bitmap, TPxRGBTriple* Palette, Integer Count) {
  if (Count < 1) return;
  constexpr Integer Shift = 8 - kCellBits;
  constexpr size_t Cells = size_t(1) << (3 * kCellBits);
  struct TCell {
    Integer R, G, B;  // the mean colour, rounded
    int64_t Weight;
    int64_t Sum[3];
  };
  std::vector<TCell> List;
  {
    std::vector<uint32_t> Counts;
    std::vector<uint64_t> Sums;
    SetLength(Counts, int64_t(Cells));
    SetLength(Sums, int64_t(Cells) * 3);
    for (Integer y = 0; y < Bitmap->GetHeight(); ++y) {
      const auto* Row = reinterpret_cast<const TPxRGBTriple*>(Bitmap->GetScanline(y));
      for (Integer x = 0; x < Bitmap->GetWidth(); ++x) {
        const TPxRGBTriple& c = Row[x];
        const size_t Cell = size_t(c.Red >> Shift) << (2 * kCellBits) |
                            size_t(c.Green >> Shift) << kCellBits | size_t(c.Blue >> Shift);
        ++Counts[Cell];
        Sums[3 * Cell] += c.Red;
        Sums[3 * Cell + 1] += c.Green;
        Sums[3 * Cell + 2] += c.Blue;
      }
    }
    for (size_t Cell = 0; Cell < Cells; ++Cell) {
      const int64_t n = Counts[Cell];
      if (n == 0) continue;
      const int64_t r = int64_t(Sums[3 * Cell]), g = int64_t(Sums[3 * Cell + 1]),
                    b = int64_t(Sums[3 * Cell + 2]);
      CheckedAlloc([&] {
        List.push_back({Integer((r + n / 2) / n), Integer((g + n / 2) / n), Integer((b + n / 2) / n),
                        n, {r, g, b}});
      });
    }
  }
  std::vector<int64_t> Weight(static_cast<size_t>(Count)), Acc(static_cast<size_t>(Count) * 3);
  for (Integer Round = 0; Round < kRefineRounds; ++Round) {
    const TNearestColor Nearest(Palette, Count);
    std::fill(Weight.begin(), Weight.end(), 0);
    std::fill(Acc.begin(), Acc.end(), 0);
    for (const TCell& c : List) {
      const auto k = size_t(Nearest.Search(c.R, c.G, c.B));
      Weight[k] += c.Weight;
      for (size_t a = 0; a < 3; ++a) Acc[3 * k + a] += c.Sum[a];
    }
    bool Moved = false;
    for (Integer k = 0; k < Count; ++k) {
      const int64_t n = Weight[size_t(k)];
      if (n == 0) continue;
      const auto Mean = [&](size_t a) { return Byte((Acc[3 * size_t(k) + a] + n / 2) / n); };
      const TPxRGBTriple Next{Mean(2), Mean(1), Mean(0)};
      Moved = Moved || !(Next == Palette[k]);
      Palette[k] = Next;
    }
    if (!Moved) break;
  }
}

}  // namespace

bool IsGrayscale(TPxBitmap* Bitmap) {
  if (Bitmap->GetPixelFormat() != pxpk24RGB) return false;
  for (Integer y = 0; y < Bitmap->GetHeight(); ++y) {
    const auto* Row = reinterpret_cast<const TPxRGBTriple*>(Bitmap->GetScanline(y));
    for (Integer x = 0; x < Bitmap->GetWidth(); ++x)
      if (Row[x].Red != Row[x].Green || Row[x].Green != Row[x].Blue) return false;
  }
  return true;
}

TPxQuantizer::TPxQuantizer(TPxBitmap* Bitmap, TPxRGBTriple* Palette, Integer NColors,
                           Integer Quality, Integer Method)
    : FNColors(NColors) {
  if (Bitmap->GetPixelFormat() != pxpk24RGB || NColors < 1) {
    FHasExactPalette = true;  // empty: every colour maps to 0
    return;
  }
  FGrayIdentity = NColors == 256 && IsGrayscale(Bitmap);
  if (FGrayIdentity) {
    for (Integer i = 0; i < 256; ++i) Palette[i] = TPxRGBTriple{Byte(i), Byte(i), Byte(i)};
    return;
  }
  if (BuildExactPalette(Bitmap, Palette)) return;
  FMethod = NColors < 128 ? 1 : 0;
  Integer Count = NColors;
  if (FMethod == 1) {
    Count = TVarianceQuantizer(Bitmap, Palette, NColors).GetBoxCount();
  } else {
    TNeuralNet Net(Bitmap, Quality, NColors);
    Net.Learn();
    Net.Unbias();
    Net.WritePalette(Palette);
  }
  RefinePalette(Bitmap, Palette, Count);
  FNearest = std::make_unique<TNearestColor>(Palette, Count);
}

TPxQuantizer::~TPxQuantizer() = default;

bool TPxQuantizer::BuildExactPalette(TPxBitmap* Bitmap, TPxRGBTriple* Palette) {
  // A hash index instead of the linear search; the order of first
  // appearance is the same.
  FExactIndex = std::make_unique<TExactColors>();
  for (Integer y = 0; y < Bitmap->GetHeight(); ++y) {
    const auto* Row = reinterpret_cast<const TPxRGBTriple*>(Bitmap->GetScanline(y));
    for (Integer x = 0; x < Bitmap->GetWidth(); ++x) {
      Cardinal Key = Pack(Row[x]);
      if (FExactIndex->Find(Key) >= 0) continue;
      if (Integer(FExactPalette.size()) >= FNColors) {
        FExactPalette.clear();
        FExactIndex.reset();
        return false;
      }
      FExactIndex->Add(Key, Integer(FExactPalette.size()));
      CheckedAlloc([&] { FExactPalette.push_back(Row[x]); });
    }
  }
  std::copy(FExactPalette.begin(), FExactPalette.end(), Palette);
  FHasExactPalette = true;
  return true;
}

Integer TPxQuantizer::ColorIndex(const TPxRGBTriple& Color) const {
  if (FHasExactPalette) {
    // No index: a picture that gives no palette, whose every colour maps to 0.
    if (FExactIndex == nullptr) return 0;
    const Integer Index = FExactIndex->Find(Pack(Color));
    // A colour the image did not have: the nearest entry.
    return Index >= 0 ? Index : FExactIndex->Nearest(Color, FExactPalette);
  }
  if (FGrayIdentity) return Color.Red;
  if (FNearest) return FNearest->Find(Color);
  return 0;
}

Integer ConvertPixelRow(const Byte* Src, Byte* Dst, Integer SrcBits, const TPxQuantizer* Quantizer,
                        const TPxRGBTriple* Palette, Integer Count, Integer DstBits) {
  Count = std::max(Count, 0);
  auto Bit = [&](Integer X) { return (Src[X >> 3] >> (7 - (X & 7))) & 1; };
  auto Nibble = [&](Integer X) { return (X & 1) ? Src[X >> 1] & 0x0F : Src[X >> 1] >> 4; };
  auto OrNibble = [&](Integer X, Integer V) {
    Dst[X >> 1] |= static_cast<Byte>((X & 1) ? (V & 0x0F) : (V & 0x0F) << 4);
  };
  auto PutColour = [&](Integer X, const TPxRGBTriple& C) { std::memcpy(Dst + 3 * X, &C, 3); };
  auto Index = [&](Integer X) {
    TPxRGBTriple c;
    std::memcpy(&c, Src + 3 * X, 3);
    return Quantizer->ColorIndex(c);
  };
  switch (SrcBits * 100 + DstBits) {
    case 101: std::memcpy(Dst, Src, size_t(Count + 7) / 8); break;
    case 104: for (Integer x = 0; x < Count; ++x) OrNibble(x, Bit(x)); break;
    case 108: for (Integer x = 0; x < Count; ++x) Dst[x] = Byte(Bit(x)); break;
    case 124: for (Integer x = 0; x < Count; ++x) PutColour(x, Palette[Bit(x)]); break;
    case 404: std::memcpy(Dst, Src, size_t(Count + 1) / 2); break;
    case 408: for (Integer x = 0; x < Count; ++x) Dst[x] = Byte(Nibble(x)); break;
    case 424: for (Integer x = 0; x < Count; ++x) PutColour(x, Palette[Nibble(x)]); break;
    case 801:
      std::memset(Dst, 0, size_t(Count + 7) / 8);
      for (Integer x = 0; x < Count; ++x)
        Dst[x >> 3] |= static_cast<Byte>((Src[x] & 1) << (7 - (x & 7)));
      break;
    case 808: std::memcpy(Dst, Src, size_t(Count)); break;
    case 824: for (Integer x = 0; x < Count; ++x) PutColour(x, Palette[Src[x]]); break;
    case 2404: for (Integer x = 0; x < Count; ++x) OrNibble(x, Index(x)); break;
    case 2408: for (Integer x = 0; x < Count; ++x) Dst[x] = Byte(Index(x)); break;
    case 2424: std::memcpy(Dst, Src, size_t(Count) * 3); break;
    case 3224: for (Integer x = 0; x < Count; ++x) std::memcpy(Dst + 3 * x, Src + 4 * x, 3); break;
    default: break;
  }
  switch (DstBits) {
    case 1: return (Count + 7) / 8;
    case 4: return (Count + 1) / 2;
    case 8: return Count;
    case 24: return 3 * Count;
    default: return 0;
  }
}

}  // namespace imaging
