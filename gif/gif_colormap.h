// Colour maps: GIF colour tables as objects. The base holds up to 256 RGB
// entries; the global map (owned by the header) and the local map (owned by
// a frame) add usage counting, pixel remapping, optimisation and change
// notification for the pixels they serve.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gif/gif_fwd.h"
#include "gif/gif_records.h"
#include "gif/gif_types.h"
#include "platform/gdi/gdi_types.h"
#include "platform/rtl/persist.h"
#include "platform/rtl/streams.h"

namespace gif {

struct TColorMapUsage {
  Integer Count;
  Integer Index;
};
// Usage per colour index: (how many pixels use it, which entry it was).
using TColorMapHistogram = std::array<TColorMapUsage, 256>;
// Old colour index -> new colour index.
using TColorMapTranslation = std::array<Byte, 256>;

constexpr Integer MaxColors = 256;

class TGIFColorMap : public TPersistent {
  PLAT_DECLARE_CLASS(TGIFColorMap, TPersistent)
  TGIFColorMap() = default;
  // Descendants notify their owner from their own destructors.
  ~TGIFColorMap() override = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;

  // Drops every entry (no notification).
  void Clear();
  // The matching entry: the first one of a sorted map, the last one of an
  // unsorted map; -1 when none.
  Integer FindColor(TColor Color) const;
  // Appends; raises "Color table overflow" when 256 entries are held.
  Integer AddColor(TColor Color);
  Integer AddColorUnique(TColor Color);
  void DeleteColor(Integer Index);
  // Out of range warns and uses entry 0; raises when the map is empty.
  TColor ColorAt(Integer Index);
  void SetColorAt(Integer Index, TColor Color);

  Integer GetCount() const { return FCount; }
  Integer GetCapacity() const { return static_cast<Integer>(FEntries.size()); }
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value) { FSorted = Value; }
  // The entries in file order (red, green, blue); GetCount() of them.
  const TGIFColor* GetData() const { return FEntries.data(); }
  // Bits per index needed for the entries held (0 for an empty map).
  Integer BitsPerPixel() const;

  // Appends black entries until the map holds Count, for pixels beyond the
  // table a file held, which readers show black. While every entry past
  // that table's is black, the map is written as that table was: its
  // pixels keep their indexes and the file gains no entries.
  void PadBeyondFile(Integer Count);
  // The entries written: all of them, or the table a file held when the
  // map was padded beyond it (PadBeyondFile) and the padding is still
  // black.
  Integer WrittenCount() const;
  // Bits per index of the table as written (0 when none is).
  Integer WrittenBits() const;
  // The bytes the table takes in a file: 2^WrittenBits entries of three
  // bytes, 0 when none is written.
  int64_t WrittenTableBytes() const;
  // The entries the file held before the padding; 0 when none was added.
  // Kept by Assign, dropped by every change that replaces the entries.
  Integer GetFileCount() const { return FFileCount; }
  void SetFileCount(Integer Value) { FFileCount = Value; }

  // Writes the entries written (WrittenCount) padded with black to
  // 2^WrittenBits entries.
  void SaveToStream(TStream* Stream) const;
  // Replaces the entries with Count entries read from Stream.
  void LoadFromStream(TStream* Stream, Integer Count);
  // Replaces the entries with the first Count of a 256-entry table.
  void SetEntries(const TGIFColor* Table, Integer Count);
  // Replaces the entries with those of a platform palette (up to 256).
  void LoadFromPalette(HPALETTE Palette);
  // Replaces the entries with Count platform colour-table entries.
  void LoadFromQuads(const RGBQUAD* Quads, Integer Count);
  // Replaces the entries with the colour table of the DIB section selected
  // into DC.
  void ImportDIBColors(HDC DC);
  // A new palette of the entries (0 for an empty map); the caller owns it.
  HPALETTE ToPalette() const;

  void Assign(TPersistent* Source) override;

  virtual void ReportWarning(Integer Severity, const std::string& Message) = 0;
  virtual void CountUsage(TColorMapHistogram& Histogram) = 0;
  virtual void RemapPixels(const TColorMapTranslation& Table) = 0;
  // Sorts the entries by use and drops the unused ones; true when the map
  // was marked sorted.
  virtual bool Optimize() = 0;
  // The optimisation of a map that serves pixels (Optimize's, for a map
  // with frames to serve). When the sort moves a used entry, Moving is told
  // first, before anything changes, where each index goes: Order[i] is the
  // new index of entry i, for every i below 256 (the unused entries go
  // after the used ones and are then dropped; indexes past the map stay).
  bool OptimizeByUsage(const std::function<void(const TColorMapTranslation& Order)>& Moving = {});
  virtual void NotifyChanged() = 0;

 protected:
  // The entries' use counted into H and sorted, most used first; true when
  // that moves a used entry.
  bool OrderByUsage(TColorMapHistogram& H);
  // Makes room for Count entries by the capacity rule.
  void SetCapacity(Integer Count);
  TGIFColor* Entries() { return FEntries.data(); }
  // Every change of the entry count goes through here.
  void SetCount(Integer Count);
  // Told when the bits per pixel change with the count.
  virtual void BitsChanged(Integer OldBits, Integer NewBits) {
    (void)OldBits;
    (void)NewBits;
  }

 private:
  std::vector<TGIFColor> FEntries;  // size() is the capacity
  Integer FCount = 0;
  bool FSorted = false;
  Integer FFileCount = 0;
};

// A new 216-colour palette: entry 36r + 6g + b is (51r, 51g, 51b).
HPALETTE WebSafePalette();

// Serves every frame whose effective colour map is the global one.
class TGIFGlobalColorMap : public TGIFColorMap {
  PLAT_DECLARE_CLASS(TGIFGlobalColorMap, TGIFColorMap)
  explicit TGIFGlobalColorMap(TGIFHeader* AHeader) : FHeader(AHeader) {}
  ~TGIFGlobalColorMap() override;
  TGIFHeader* GetHeader() const { return FHeader; }
  void ReportWarning(Integer Severity, const std::string& Message) override;
  void CountUsage(TColorMapHistogram& Histogram) override;
  void RemapPixels(const TColorMapTranslation& Table) override;
  bool Optimize() override;
  // Drops the document's cached palette and bitmap.
  void NotifyChanged() override;

 private:
  TGIFImage* GetImage() const;
  // The frames whose effective colour map this is.
  std::vector<TGIFSubImage*> ServedFrames() const;
  TGIFHeader* FHeader;
};

// Serves its own frame.
class TGIFLocalColorMap : public TGIFColorMap {
  PLAT_DECLARE_CLASS(TGIFLocalColorMap, TGIFColorMap)
  explicit TGIFLocalColorMap(TGIFSubImage* AFrame) : FFrame(AFrame) {}
  ~TGIFLocalColorMap() override;
  TGIFSubImage* GetFrame() const { return FFrame; }
  void ReportWarning(Integer Severity, const std::string& Message) override;
  void CountUsage(TColorMapHistogram& Histogram) override;
  void RemapPixels(const TColorMapTranslation& Table) override;
  bool Optimize() override;
  // Drops the frame's cached palette and bitmap.
  void NotifyChanged() override;

 protected:
  // Tells the frame's document, which keeps its deepest map known.
  void BitsChanged(Integer OldBits, Integer NewBits) override;

 private:
  TGIFSubImage* FFrame;
};

}  // namespace gif
