

/*
 * Implements GIF colour tables as growable arrays of RGB entries, with reading, writing and
 * conversion to and from platform palettes. Every change of the entry count goes through SetCount,
 * so a change in bit depth is reported. FFileCount lets a map padded with black be written back at
 * the size of the table the file held. Optimisation counts pixel use through the virtual
 * CountUsage and sorts entries most-used first. It then remaps the served pixels and transparent
 * index through a translation table and drops unused entries. The global map serves every frame
 * whose effective map it is, and the local map serves its own frame.
 */
#include "gif/gif_colormap.h"
#include <algorithm>
#include <cstring>
#include "gif/gif_common.h"
#include "gif/gif_extensions.h"
#include "gif/gif_header.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_records.h"
#include "gif/gif_stream.h"
#include "gif/gif_subimage.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/syserror.h"

namespace gif {

PLAT_IMPLEMENT_CLASS(TGIFColorMap, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TGIFGlobalColorMap, TGIFColorMap, nullptr)
PLAT_IMPLEMENT_CLASS(TGIFLocalColorMap, TGIFColorMap, nullptr)

namespace {

TGIFColor ToEntry(TColor Color) {
  return TGIFColor{GetRValue(static_cast<COLORREF>(Color)), GetGValue(static_cast<COLORREF>(Color)),
                   GetBValue(static_cast<COLORREF>(Color))};
}

TColor FromEntry(const TGIFColor& Entry) {
  return static_cast<TColor>(RGB(Entry.Red, Entry.Green, Entry.Blue));
}

bool SameEntry(const TGIFColor& A, const TGIFColor& B) {
  return A.Red == B.Red && A.Green == B.Green && A.Blue == B.Blue;
}

// Highest usage first. Records of equal usage end in whatever order this
// partitioning leaves them; written palettes depend on it.
void QuickSortByUsage(TColorMapHistogram& H, Integer L, Integer R) {
  Integer I;
  do {
    I = L;
    Integer J = R;
    // This is a Hoare partition around the middle record's count, with the comparisons reversed so
    // the order is descending. The outer loop takes the place of recursing on the right part.
    const Integer P = H[static_cast<size_t>((L + R) / 2)].Count;
    do {
      while (H[static_cast<size_t>(I)].Count > P) ++I;
      while (H[static_cast<size_t>(J)].Count < P) --J;
      if (I <= J) {
        std::swap(H[static_cast<size_t>(I)], H[static_cast<size_t>(J)]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) QuickSortByUsage(H, L, J);
    L = I;
  } while (I < R);
}

// Every index starts as its own unused record, so pixels that lie beyond the
// entries count harmlessly and keep their value.
void ResetHistogram(TColorMapHistogram& H) {
  // Index i records that the record began as entry i; OptimizeByUsage reads it back to build the
  // translation.
  for (Integer i = 0; i < MaxColors; ++i) H[static_cast<size_t>(i)] = TColorMapUsage{0, i};
}

void CountFramePixels(TGIFSubImage* Frame, TColorMapHistogram& H) {
  const Byte* p = Frame->GetData();
  if (p == nullptr) return;
  // Each pixel byte indexes the 256-record histogram directly, so every byte value is in range.
  for (int64_t n = Frame->GetDataSize(); n > 0; --n, ++p) ++H[*p].Count;
}

void RemapFramePixels(TGIFSubImage* Frame, const TColorMapTranslation& T) {
  Byte* p = Frame->GetData();
  if (p != nullptr)
    for (int64_t n = Frame->GetDataSize(); n > 0; --n, ++p) *p = T[*p];
  // An index the table leaves alone (one beyond the entries) is not touched,
  // since the validating setter would turn it into 0.
  TGIFGraphicControlExtension* GCE = Frame->GetGraphicControlExtension();
  if (Frame->GetTransparent() && GCE != nullptr) {
    const Byte Index = GCE->GetTransparentColorIndex();
    if (T[Index] != Index) GCE->SetTransparentColorIndex(T[Index]);
  }
}

}  // namespace

// ---- TGIFColorMap ----

void TGIFColorMap::Clear() {
  FEntries.clear();
  // After clear, size() (this class's capacity) is 0, so the next SetCapacity grows from nothing.
  FEntries.shrink_to_fit();
  // SetCount is used instead of assigning FCount, so a drop to 0 bits reaches BitsChanged.
  SetCount(0);
  FSorted = false;
  FFileCount = 0;
}

void TGIFColorMap::SetCount(Integer Count) {
  const Integer OldBits = BitsPerPixel();
  FCount = Count;
  const Integer NewBits = BitsPerPixel();
  // BitsChanged fires only when the bits needed actually differ, not on every count change.
  if (NewBits != OldBits) BitsChanged(OldBits, NewBits);
}

void TGIFColorMap::SetCapacity(Integer Count) {
  // Capacity only grows. A Count equal to the current capacity recomputes the same size.
  if (Count < GetCapacity()) return;
  // Up to 16 entries get 16 slots, and beyond that a multiple of 32: 17 -> 32, 33 -> 64, 250 ->
  // 256, capped at 256.
  Integer Capacity = Count <= 16 ? 16 : (Count + 31) / 32 * 32;
  Capacity = std::min(Capacity, MaxColors);
  FEntries.resize(static_cast<size_t>(Capacity), TGIFColor{0, 0, 0});
}

Integer TGIFColorMap::FindColor(TColor Color) const {
  const TGIFColor c = ToEntry(Color);
  // A sorted map searches from the front so the earliest duplicate wins; an unsorted one searches
  // from the back so the latest added wins.
  if (FSorted) {
    for (Integer i = 0; i < FCount; ++i)
      if (SameEntry(FEntries[static_cast<size_t>(i)], c)) return i;
  } else {
    for (Integer i = FCount - 1; i >= 0; --i)
      if (SameEntry(FEntries[static_cast<size_t>(i)], c)) return i;
  }
  return -1;
}

Integer TGIFColorMap::AddColor(TColor Color) {
  // The limit is checked before growing, so a full map raises with its entries untouched.
  if (FCount >= MaxColors) RaiseGIFException(sTooManyColors);
  if (FCount >= GetCapacity()) SetCapacity(FCount + 1);
  FEntries[static_cast<size_t>(FCount)] = ToEntry(Color);
  const Integer Index = FCount;
  SetCount(FCount + 1);
  // An appended entry breaks any usage order, so the sorted flag is cleared.
  FSorted = false;
  NotifyChanged();
  return Index;
}

Integer TGIFColorMap::AddColorUnique(TColor Color) {
  Integer Index = FindColor(Color);
  return Index >= 0 ? Index : AddColor(Color);
}

void TGIFColorMap::DeleteColor(Integer Index) {
  if (Index < 0 || Index >= FCount) RaiseGIFException(sBadColorIndex);
  // Deleting inside the file's table shortens that table by one, so FFileCount still marks where
  // the padding begins.
  if (Index < FFileCount) --FFileCount;
  FEntries.erase(FEntries.begin() + Index);
  // Pushing black after the erase keeps size(), and so the capacity, unchanged.
  FEntries.push_back(TGIFColor{0, 0, 0});
  SetCount(FCount - 1);
  FSorted = false;
  NotifyChanged();
}

TColor TGIFColorMap::ColorAt(Integer Index) {
  if (Index < 0 || Index >= FCount) {
    ReportWarning(1, sBadColorIndex);
    // An empty map has no entry 0 to fall back on, so it raises after the warning.
    if (FCount == 0) RaiseGIFException(sEmptyColorMap);
    Index = 0;
  }
  return FromEntry(FEntries[static_cast<size_t>(Index)]);
}

void TGIFColorMap::SetColorAt(Integer Index, TColor Color) {
  if (Index < 0 || Index >= FCount) RaiseGIFException(sBadColorIndex);
  FEntries[static_cast<size_t>(Index)] = ToEntry(Color);
  NotifyChanged();
}

Integer TGIFColorMap::BitsPerPixel() const { return BitsNeededForColors(FCount); }

void TGIFColorMap::PadBeyondFile(Integer Count) {
  const Integer Held = WrittenCount();
  // Held is taken before padding, so a map padded again still points at the original table's end.
  // FSorted is saved because AddColor clears it and black padding does not reorder anything.
  const bool Sorted = FSorted;
  while (FCount < Count) AddColor(clBlack);
  FSorted = Sorted;
  FFileCount = Held;
}

Integer TGIFColorMap::WrittenCount() const {
  // With FFileCount 3, eight entries and entries 3..7 all black, three are written. Any non-black
  // entry among them makes all eight written.
  if (FFileCount <= 0 || FFileCount >= FCount) return FCount;
  const TGIFColor Black{};
  for (Integer i = FFileCount; i < FCount; ++i)
    if (!SameEntry(FEntries[static_cast<size_t>(i)], Black)) return FCount;
  return FFileCount;
}

Integer TGIFColorMap::WrittenBits() const { return BitsNeededForColors(WrittenCount()); }

int64_t TGIFColorMap::WrittenTableBytes() const {
  const Integer Count = WrittenCount();
  // The table always holds 2^bits entries; if the entries need 3 bits, that is 3 << 3 = 24 bytes.
  return Count > 0 ? int64_t{3} << BitsNeededForColors(Count) : 0;
}

void TGIFColorMap::SaveToStream(TStream* Stream) const {
  const Integer Count = WrittenCount();
  if (Count == 0) return;
  // Entries are written as raw memory, three bytes each in red, green, blue order.
  Stream->WriteBuffer(FEntries.data(), Count * 3);
  static const TGIFColor Black[MaxColors] = {};
  // Black padding fills the table up to the power of two implied by WrittenBits, taken from a
  // static table large enough for any padding.
  const Integer Padding = (1 << WrittenBits()) - Count;
  if (Padding > 0) Stream->WriteBuffer(Black, Padding * 3);
}

void TGIFColorMap::LoadFromStream(TStream* Stream, Integer Count) {
  Clear();
  // Clear runs first, so a bad count leaves the map empty before raising.
  if (Count < 0 || Count > MaxColors) RaiseGIFException(sTooManyColors);
  if (Count == 0) return;
  SetCapacity(Count);
  ReadExact(Stream, FEntries.data(), Count * 3);
  // The count is set only after the entries are filled.
  SetCount(Count);
}

void TGIFColorMap::SetEntries(const TGIFColor* Table, Integer Count) {
  // The table may be this map's own entries.
  TGIFColor Copy[MaxColors];
  Count = std::clamp(Count, 0, MaxColors);
  // No table need be given for no entries.
  if (Count > 0) std::memcpy(Copy, Table, sizeof(TGIFColor) * static_cast<size_t>(Count));
  // Clear empties FEntries, which Table may point into, so it runs only after the copy to the
  // local buffer.
  Clear();
  if (Count == 0) return;
  SetCapacity(Count);
  std::memcpy(FEntries.data(), Copy, sizeof(TGIFColor) * static_cast<size_t>(Count));
  SetCount(Count);
  NotifyChanged();
}

void TGIFColorMap::LoadFromPalette(HPALETTE Palette) {
  Clear();
  PALETTEENTRY Pal[MaxColors];
  const Integer Count =
      Palette != nullptr ? static_cast<Integer>(GetPaletteEntries(Palette, 0, MaxColors, Pal)) : 0;
  if (Count <= 0) return;
  SetCapacity(Count);
  for (Integer i = 0; i < Count; ++i)
    FEntries[static_cast<size_t>(i)] = TGIFColor{Pal[i].peRed, Pal[i].peGreen, Pal[i].peBlue};
  SetCount(Count);
  NotifyChanged();
}

void TGIFColorMap::LoadFromQuads(const RGBQUAD* Quads, Integer Count) {
  Clear();
  Count = std::clamp(Count, 0, MaxColors);
  if (Count == 0) return;
  SetCapacity(Count);
  for (Integer i = 0; i < Count; ++i)
    FEntries[static_cast<size_t>(i)] =
        TGIFColor{Quads[i].rgbRed, Quads[i].rgbGreen, Quads[i].rgbBlue};
  SetCount(Count);
  NotifyChanged();
}

void TGIFColorMap::ImportDIBColors(HDC DC) {
  RGBQUAD Quads[MaxColors] = {};
  const UINT Count = GetDIBColorTable(DC, 0, MaxColors, Quads);
  LoadFromQuads(Quads, static_cast<Integer>(Count));
  // This extra notification covers a table of 0 entries, where LoadFromQuads returns without
  // notifying.
  NotifyChanged();
}

namespace {

// Room for the largest table.
struct TMaxLogPalette {
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[MaxColors];
};

HPALETTE MakePalette(const TMaxLogPalette& Pal) {
  return GDICheck(CreatePaletteFrom(Pal.palPalEntry, Pal.palNumEntries));
}

}  // namespace

HPALETTE TGIFColorMap::ToPalette() const {
  if (FCount == 0) return nullptr;
  TMaxLogPalette Pal{};
  // FCount is at most 256, so it fits a WORD.
  Pal.palNumEntries = static_cast<WORD>(FCount);
  for (Integer i = 0; i < FCount; ++i) {
    const TGIFColor& c = FEntries[static_cast<size_t>(i)];
    Pal.palPalEntry[i] = PALETTEENTRY{c.Red, c.Green, c.Blue, PC_NOCOLLAPSE};
  }
  return MakePalette(Pal);
}

HPALETTE WebSafePalette() {
  TMaxLogPalette Pal{};
  Pal.palNumEntries = 216;
  Integer i = 0;
  // Blue varies fastest, giving entry 36r + 6g + b, which is the index TNetscapeColorLookup
  // computes.
  for (Byte r = 0; r < 6; ++r)
    for (Byte g = 0; g < 6; ++g)
      for (Byte b = 0; b < 6; ++b)
        Pal.palPalEntry[i++] = PALETTEENTRY{static_cast<BYTE>(51 * r), static_cast<BYTE>(51 * g),
                                            static_cast<BYTE>(51 * b), 0};
  return MakePalette(Pal);
}

void TGIFColorMap::Assign(TPersistent* Source) {
  auto* Map = dynamic_cast<TGIFColorMap*>(Source);
  if (Map == nullptr) {
    inherited::Assign(Source);
    return;
  }
  // Assigning a map to itself would clear the source before copying from it, so it returns early.
  if (Map == this) return;
  Clear();
  // The copy takes the source's capacity as well as its used entries.
  FEntries.assign(static_cast<size_t>(Map->GetCapacity()), TGIFColor{0, 0, 0});
  std::copy_n(Map->FEntries.begin(), Map->FCount, FEntries.begin());
  SetCount(Map->FCount);
  FSorted = Map->FSorted;
  // FFileCount is copied, so a padded copy still writes as the file's table.
  FFileCount = Map->FFileCount;
  NotifyChanged();
}

bool TGIFColorMap::OrderByUsage(TColorMapHistogram& H) {
  ResetHistogram(H);
  CountUsage(H);
  // Only the first FCount records are sorted; records past the map keep their own indexes.
  QuickSortByUsage(H, 0, FCount - 1);
  // Entries already in order of use stay as they are, unused ones included.
  // The sort may shuffle records of equal usage, so only the used records
  // (which come first) are compared; the rest are the unused entries.
  for (Integer k = 0; k < FCount && H[static_cast<size_t>(k)].Count > 0; ++k)
    if (H[static_cast<size_t>(k)].Index != k) return true;
  return false;
}

bool TGIFColorMap::OptimizeByUsage(
    const std::function<void(const TColorMapTranslation& Order)>& Moving) {
  // A map with 0 or 1 entries has nothing to reorder and is not marked sorted.
  if (FCount <= 1) return false;
  TColorMapHistogram H;
  // When no used entry moves, the map is only marked sorted. In that case not even unused entries
  // are dropped.
  if (!OrderByUsage(H)) {
    FSorted = true;
    return true;
  }

  TColorMapTranslation T;
  // The table starts as the identity for all 256 values, so pixel values beyond the map map to
  // themselves.
  for (Integer i = 0; i < MaxColors; ++i) T[static_cast<size_t>(i)] = static_cast<Byte>(i);
  for (Integer k = 0; k < FCount; ++k)
    T[static_cast<size_t>(H[static_cast<size_t>(k)].Index)] = static_cast<Byte>(k);
  if (Moving) Moving(T);
  FSorted = true;
  // The entries move: the padding is no longer where the file ended.
  FFileCount = 0;
  RemapPixels(T);

  std::vector<TGIFColor> Moved(FEntries.size(), TGIFColor{0, 0, 0});
  for (Integer i = 0; i < FCount; ++i)
    Moved[T[static_cast<size_t>(i)]] = FEntries[static_cast<size_t>(i)];
  FEntries.swap(Moved);
  // Used records come first after the sort, so the first zero count gives how many entries are
  // kept. If no count is zero, every entry stays.
  for (Integer k = 0; k < FCount; ++k)
    if (H[static_cast<size_t>(k)].Count == 0) {
      SetCount(k);
      break;
    }
  NotifyChanged();
  return true;
}

// ---- TGIFGlobalColorMap ----

TGIFGlobalColorMap::~TGIFGlobalColorMap() {
  // The destructor clears and notifies so the document's cached palette is dropped along with the
  // map.
  Clear();
  NotifyChanged();
}

TGIFImage* TGIFGlobalColorMap::GetImage() const {
  return FHeader != nullptr ? FHeader->GetImage() : nullptr;
}

std::vector<TGIFSubImage*> TGIFGlobalColorMap::ServedFrames() const {
  std::vector<TGIFSubImage*> Frames;
  if (TGIFImage* Image = GetImage())
    for (Integer i = 0; i < Image->GetImages()->GetCount(); ++i) {
      TGIFSubImage* Frame = Image->GetImages()->FrameAt(i);
      // Only frames whose effective map is this one are served, which leaves out frames with their
      // own local map.
      if (Frame->EffectiveColorMap() == this) Frames.push_back(Frame);
    }
  return Frames;
}

void TGIFGlobalColorMap::ReportWarning(Integer Severity, const std::string& Message) {
  // Without a document, the warning is dropped.
  if (TGIFImage* Image = GetImage()) Image->ReportWarning(this, Severity, Message);
}

void TGIFGlobalColorMap::CountUsage(TColorMapHistogram& Histogram) {
  ResetHistogram(Histogram);
  for (TGIFSubImage* Frame : ServedFrames()) CountFramePixels(Frame, Histogram);
}

void TGIFGlobalColorMap::RemapPixels(const TColorMapTranslation& Table) {
  for (TGIFSubImage* Frame : ServedFrames()) RemapFramePixels(Frame, Table);
}

bool TGIFGlobalColorMap::Optimize() {
  TGIFImage* Image = GetImage();
  // With no document or no frames there is no use to count, so it returns false without sorting.
  if (Image == nullptr || Image->GetImages()->GetCount() == 0) return false;
  return OptimizeByUsage();
}

void TGIFGlobalColorMap::NotifyChanged() {
  if (TGIFImage* Image = GetImage()) Image->SetPalette(nullptr);
}

// ---- TGIFLocalColorMap ----

TGIFLocalColorMap::~TGIFLocalColorMap() {
  Clear();
  NotifyChanged();
}

void TGIFLocalColorMap::ReportWarning(Integer Severity, const std::string& Message) {
  if (FFrame != nullptr && FFrame->GetImage() != nullptr)
    FFrame->GetImage()->ReportWarning(this, Severity, Message);
}

void TGIFLocalColorMap::CountUsage(TColorMapHistogram& Histogram) {
  ResetHistogram(Histogram);
  if (FFrame != nullptr) CountFramePixels(FFrame, Histogram);
}

void TGIFLocalColorMap::RemapPixels(const TColorMapTranslation& Table) {
  if (FFrame != nullptr) RemapFramePixels(FFrame, Table);
}

// Without a frame every count is 0, so OrderByUsage finds nothing moved and a map of two or more
// entries is only marked sorted.
bool TGIFLocalColorMap::Optimize() { return OptimizeByUsage(); }

void TGIFLocalColorMap::NotifyChanged() {
  if (FFrame != nullptr) FFrame->SetPalette(nullptr);
}

void TGIFLocalColorMap::BitsChanged(Integer OldBits, Integer NewBits) {
  // The local map passes bit changes to its frame, which keeps its document's deepest map up to
  // date.
  if (FFrame != nullptr) FFrame->LocalBitsChanged(OldBits, NewBits);
}

}  // namespace gif
