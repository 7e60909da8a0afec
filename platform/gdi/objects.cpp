/*
 * Maps handle values to shared GDI objects through one process-wide slot table, and builds on it
 * the stock objects and the public calls that look handles up. RegisterObject stores an object,
 * stamps its Handle and counts it by type. FindObject returns a shared owner, so an object stays
 * alive while a caller holds it even if DeleteObject unregisters it meanwhile. Stock objects are
 * made and registered on the first StockObject call, and DeleteObject leaves them in place.
 * Bitmaps and palettes guard their contents with their own locks, and a bitmap records the one DC
 * it is selected into so it cannot be deleted while selected.
 */
#include "platform/gdi/internal/objects.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

#include "platform/gdi/internal/dc.h"
#include "platform/rtl/never_destroyed.h"

namespace plat::gdi {

namespace {

// Handle value: bits 0-23 hold the slot number + 1, bits 24-62 the slot's
// generation, which grows each time the slot is freed. A 39-bit generation
// cannot wrap in practice, so stale handles stay dead.
constexpr uint32_t kMaxSlots = (1u << 24) - 1;
// Freed slots wait in line until this many are free, so a handle value is
// not handed out again right after it died.
constexpr size_t kReuseDelay = 1024;

// Slot table behind every handle. A slot keeps its index for life. Removal bumps the slot's
// generation and queues the index in FFree, so an old handle to a reused slot no longer decodes to
// a matching generation. FLive counts registered objects per type under the same lock.
class THandleTable {
 public:
  HGDIOBJ Add(std::shared_ptr<TGdiObject> obj) {
    std::lock_guard<std::mutex> guard(FLock);
    uint32_t index;
    // A freed slot is reused only once more than kReuseDelay slots wait, or when the table cannot
    // grow. Otherwise a new slot is appended, and with neither possible the add fails with
    // nullptr. FFree is first in, first out, so the oldest freed slot comes back first.
    if (!FFree.empty() && (FFree.size() > kReuseDelay || FSlots.size() >= kMaxSlots)) {
      index = FFree.front();
      FFree.pop_front();
    } else if (FSlots.size() < kMaxSlots) {
      index = uint32_t(FSlots.size());
      FSlots.push_back(TSlot{});
    } else {
      return nullptr;
    }
    TSlot& slot = FSlots[index];
    // For example, slot 0 at its first generation gives (1 << 24) | 1 = 0x1000001, and after one
    // removal the same slot yields 0x2000001. The + 1 keeps the low bits non-zero, so no handle
    // equals nullptr.
    uint64_t value = (slot.Generation << 24) | (index + 1);
    HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(value));
    obj->Handle = handle;
    // Types outside the counted range are tallied in entry 0, which Live reports only when asked
    // for type 0.
    ++FLive[obj->Type < kTypeSlots ? obj->Type : 0];
    slot.Object = std::move(obj);
    return handle;
  }

  DWORD Live(DWORD type) {
    std::lock_guard<std::mutex> guard(FLock);
    return type < kTypeSlots ? FLive[type] : 0;
  }

  std::shared_ptr<TGdiObject> Find(HGDIOBJ handle) {
    uint32_t index;
    uint64_t generation;
    // Decoding needs no lock; the slot lookup does. A handle whose generation no longer matches,
    // or whose slot is now empty, yields null.
    if (!Decode(handle, index, generation)) return nullptr;
    std::lock_guard<std::mutex> guard(FLock);
    if (index >= FSlots.size() || FSlots[index].Generation != generation) return nullptr;
    return FSlots[index].Object;
  }

  bool Remove(HGDIOBJ handle) {
    uint32_t index;
    uint64_t generation;
    if (!Decode(handle, index, generation)) return false;
    std::shared_ptr<TGdiObject> dying;  // released after the lock
    std::lock_guard<std::mutex> guard(FLock);
    if (index >= FSlots.size()) return false;
    TSlot& slot = FSlots[index];
    // A second Remove of the same handle fails here, because the first one moved the generation
    // on.
    if (slot.Generation != generation || !slot.Object) return false;
    --FLive[slot.Object->Type < kTypeSlots ? slot.Object->Type : 0];
    // The slot is emptied. The old object is freed only when dying leaves scope, which happens
    // after guard unlocks because dying was declared first.
    dying = std::move(slot.Object);
    ++slot.Generation;
    FFree.push_back(index);
    return true;
  }

 private:
  struct TSlot {
    std::shared_ptr<TGdiObject> Object;
    uint64_t Generation = 1;
  };

  // Splits a handle back into slot index and generation. A value whose low 24 bits are zero,
  // nullptr among them, is rejected; range and generation are checked by the callers under the
  // lock.
  static bool Decode(HGDIOBJ handle, uint32_t& index, uint64_t& generation) {
    uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
    uint32_t low = uint32_t(value & 0xFFFFFF);
    if (low == 0) return false;
    index = low - 1;
    generation = value >> 24;
    return true;
  }

  // Live handles by object type (OBJ_PEN .. OBJ_ENHMETAFILE; 0 for any
  // other).
  static constexpr DWORD kTypeSlots = OBJ_ENHMETAFILE + 1;

  std::mutex FLock;
  std::vector<TSlot> FSlots;
  std::deque<uint32_t> FFree;
  DWORD FLive[kTypeSlots] = {};
};

// Built on the first call. The language makes that first construction thread-safe, so any thread
// may be the first to register.
THandleTable& Table() {
  static TNeverDestroyed<THandleTable> table;
  return *table;
}

// Builds a LOGFONT with every other field zero. strncpy copies at most LF_FACESIZE - 1 characters,
// and the value-initialised last byte keeps the face name terminated when it is cut short.
LOGFONT MakeFont(LONG height, LONG width, LONG weight, BYTE charset, BYTE pitch, const char* face) {
  LOGFONT f{};
  f.lfHeight = height;
  f.lfWidth = width;
  f.lfWeight = weight;
  f.lfCharSet = charset;
  f.lfPitchAndFamily = pitch;
  std::strncpy(f.lfFaceName, face, LF_FACESIZE - 1);
  return f;
}

// Holds the stock objects indexed by stock number, with kStockBitmap and kStockFocusBrush as extra
// slots past the public ones. Entries left null get no handle.
class TStockObjects {
 public:
  TStockObjects() {
    auto brush = [](UINT style, COLORREF color) {
      return std::make_shared<TBrushObj>(LOGBRUSH{style, color, 0});
    };
    auto pen = [](UINT style, COLORREF color) {
      return std::make_shared<TPenObj>(LOGPEN{style, POINT{0, 0}, color});
    };
    auto font = [](const LOGFONT& log) { return std::make_shared<TFontObj>(log); };
    FObjects[WHITE_BRUSH] = brush(BS_SOLID, RGB(255, 255, 255));
    FObjects[LTGRAY_BRUSH] = brush(BS_SOLID, RGB(192, 192, 192));
    FObjects[GRAY_BRUSH] = brush(BS_SOLID, RGB(128, 128, 128));
    FObjects[DKGRAY_BRUSH] = brush(BS_SOLID, RGB(64, 64, 64));
    FObjects[BLACK_BRUSH] = brush(BS_SOLID, RGB(0, 0, 0));
    FObjects[NULL_BRUSH] = brush(BS_NULL, 0);
    FObjects[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
    FObjects[BLACK_PEN] = pen(PS_SOLID, RGB(0, 0, 0));
    FObjects[NULL_PEN] = pen(PS_NULL, 0);
    // Face names are the generic families the font back end resolves.
    FObjects[OEM_FIXED_FONT] =
        font(MakeFont(12, 8, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Monospace"));
    FObjects[ANSI_FIXED_FONT] =
        font(MakeFont(12, 9, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Monospace"));
    FObjects[ANSI_VAR_FONT] =
        font(MakeFont(12, 9, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "Sans"));
    FObjects[SYSTEM_FONT] =
        font(MakeFont(16, 7, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "Sans"));
    FObjects[DEVICE_DEFAULT_FONT] =
        font(MakeFont(16, 7, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "Sans"));
    FObjects[SYSTEM_FIXED_FONT] =
        font(MakeFont(16, 8, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Monospace"));
    // The dialogs the platform draws itself (file dialogs, message boxes)
    // take the face the programs' windows use by default, so they match.
    FObjects[DEFAULT_GUI_FONT] = font(
        MakeFont(-11, 0, FW_NORMAL, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"));
    // The default palette carries the static colours; each value is split into red, green and blue
    // bytes taken from bits 16-23, 8-15 and 0-7.
    std::vector<PALETTEENTRY> entries;
    for (uint32_t c : StaticColors())
      entries.push_back(PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0});
    FObjects[DEFAULT_PALETTE] = std::make_shared<TPaletteObj>(std::move(entries));
    FObjects[kStockBitmap] =
        std::make_shared<TBitmapObj>(TSurface::Create(1, 1, TPixelLayout::Default(1), true));
    // White inverts every bit of a pixel, black leaves it.
    if (auto chequer = TSurface::Create(8, 8, TPixelLayout::Default(32), true)) {
      for (int32_t y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(chequer->Row(y));
        // Pixels where x + y is even are white, so the 8 by 8 pattern alternates both ways: (0,0)
        // white, (1,0) black, (1,1) white.
        for (int32_t x = 0; x < 8; ++x) row[x] = ((x + y) & 1) == 0 ? 0xFFFFFF : 0;
      }
      // If the surface cannot be made, the focus brush slot stays null and the loop below skips
      // it.
      auto focus = std::make_shared<TBrushObj>(LOGBRUSH{BS_PATTERN, 0, 0});
      focus->Pattern = std::move(chequer);
      FObjects[kStockFocusBrush] = std::move(focus);
    }
    // Stock is set before registering, so DeleteObject, TrySelect and SetBitmapColorTable already
    // treat these objects as shared; DeleteObject reports success on them without removing them.
    for (auto& obj : FObjects) {
      if (!obj) continue;
      obj->Stock = true;
      RegisterObject(obj);
    }
  }
  // Any index outside the array, negative ones included, gives null.
  std::shared_ptr<TGdiObject> Get(int index) const {
    if (index < 0 || index >= int(std::size(FObjects))) return nullptr;
    return FObjects[index];
  }

 private:
  std::shared_ptr<TGdiObject> FObjects[kStockFocusBrush + 1];
};

}  // namespace

// A null object registers nothing. When the table is full, the result comes from FailWith with
// ERROR_NOT_ENOUGH_MEMORY.
HGDIOBJ RegisterObject(std::shared_ptr<TGdiObject> obj) {
  if (!obj) return nullptr;
  HGDIOBJ handle = Table().Add(std::move(obj));
  return handle != nullptr ? handle : FailWith(ERROR_NOT_ENOUGH_MEMORY);
}

std::shared_ptr<TGdiObject> FindObject(HGDIOBJ handle) { return Table().Find(handle); }

bool UnregisterObject(HGDIOBJ handle) { return Table().Remove(handle); }

}  // namespace plat::gdi

namespace plat {

// Counts handles registered and not yet removed, stock objects included; type values past
// OBJ_ENHMETAFILE report 0.
DWORD GetLiveObjectCount(DWORD type) { return gdi::Table().Live(type); }

}  // namespace plat

namespace plat::gdi {

// The first call constructs TStockObjects, which registers every stock object, so stock handles
// exist only from then on.
std::shared_ptr<TGdiObject> StockObject(int index) {
  static const TNeverDestroyed<TStockObjects> stock;
  return stock->Get(index);
}

TBitmapObj::TContents TBitmapObj::Contents() const {
  std::lock_guard<std::mutex> guard(FLock);
  return TContents{FSurface, FIsDIBSection, FDibHeader};
}

// The surface, DIB flag and header are replaced together under the lock, so Contents never returns
// a mix of old and new. Both SetContents and EditTable raise FGeneration on each change.
void TBitmapObj::SetContents(TContents contents) {
  std::shared_ptr<TSurface> old;  // released outside the lock
  std::lock_guard<std::mutex> guard(FLock);
  old = std::exchange(FSurface, std::move(contents.Surface));
  FIsDIBSection = contents.IsDIBSection;
  FDibHeader = contents.DibHeader;
  FGeneration.fetch_add(1, std::memory_order_release);
}

// Changes the colour table of an indexed bitmap. The edit works on a copy of the layout. If it
// returns false, or the bitmap has no surface or is not indexed, nothing changes. Otherwise a
// surface with the new layout replaces the old one, which is freed after the lock is released.
bool TBitmapObj::EditTable(const std::function<bool(std::vector<uint32_t>&)>& edit) {
  std::shared_ptr<TSurface> old;  // released outside the lock
  std::lock_guard<std::mutex> guard(FLock);
  if (!FSurface || !FSurface->Layout.IsIndexed()) return false;
  TPixelLayout layout = FSurface->Layout;
  if (!edit(layout.Table)) return false;
  auto next = TSurface::WithLayout(*FSurface, std::move(layout));
  old = std::exchange(FSurface, std::move(next));
  FGeneration.fetch_add(1, std::memory_order_release);
  return true;
}

std::shared_ptr<TSurface> TBitmapObj::Surface() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FSurface;
}

bool TBitmapObj::IsDIBSection() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FIsDIBSection;
}

// Claims the bitmap for one DC. A stock bitmap may be in any number of DCs. If another DC already
// holds the bitmap, the call fails; asking again from the holding DC succeeds.
bool TBitmapObj::TrySelect(const void* dc) {
  if (Stock) return true;
  const void* expected = nullptr;
  if (!FSelectedIn.compare_exchange_strong(expected, dc)) return expected == dc;
  // Pairs with MarkDeleted: either the deleter sees the selection or this
  // sees the deletion.
  if (FDeleted.load()) {
    // Releasing the claim undoes the compare-exchange. A delete and a select that race can both
    // fail, but they never both succeed.
    FSelectedIn.store(nullptr);
    return false;
  }
  return true;
}

// Only the DC that holds the bitmap can release it; a call from any other DC leaves it selected.
void TBitmapObj::Deselect(const void* dc) {
  if (Stock) return;
  const void* expected = dc;
  FSelectedIn.compare_exchange_strong(expected, nullptr);
}

// Sets FDeleted before reading FSelectedIn, the mirror of TrySelect's order; with the default
// sequentially consistent atomics, at least one side sees the other. When the bitmap is selected,
// the flag is cleared again and deletion is refused.
bool TBitmapObj::MarkDeleted() {
  FDeleted.store(true);
  if (FSelectedIn.load() != nullptr) {
    FDeleted.store(false);
    return false;
  }
  return true;
}

std::vector<PALETTEENTRY> TPaletteObj::Entries() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FEntries;
}

size_t TPaletteObj::Count() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FEntries.size();
}

// Copies at most the entries from start to the end: with 16 entries, start 10 and count 20 copy 6.
// A start at or past the end copies nothing and returns 0.
UINT TPaletteObj::Get(UINT start, UINT count, PALETTEENTRY* out) const {
  std::lock_guard<std::mutex> guard(FLock);
  if (start >= FEntries.size()) return 0;
  UINT n = UINT(std::min<size_t>(count, FEntries.size() - start));
  std::copy_n(FEntries.begin() + start, n, out);
  return n;
}

// Clamps exactly as Get does, but writes into the palette.
UINT TPaletteObj::Set(UINT start, UINT count, const PALETTEENTRY* in) {
  std::lock_guard<std::mutex> guard(FLock);
  if (start >= FEntries.size()) return 0;
  UINT n = UINT(std::min<size_t>(count, FEntries.size() - start));
  std::copy_n(in, n, FEntries.begin() + start);
  return n;
}

// Returns the entry as 0xRRGGBB. An index past the end falls back to entry 0, and an empty palette
// gives 0.
uint32_t TPaletteObj::Color(UINT index) const {
  std::lock_guard<std::mutex> guard(FLock);
  if (FEntries.empty()) return 0;
  const PALETTEENTRY& e = FEntries[index < FEntries.size() ? index : 0];
  return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
}

std::shared_ptr<TSurface> BitmapSurface(HBITMAP bitmap) {
  auto obj = Find<TBitmapObj>(bitmap);
  return obj ? obj->Surface() : nullptr;
}

bool IsDIBSection(HBITMAP bitmap) {
  auto obj = Find<TBitmapObj>(bitmap);
  return obj && obj->IsDIBSection();
}

// Stock bitmaps are refused, so the shared stock objects keep their table. The lambda moves table
// in, consuming the caller's vector.
bool SetBitmapColorTable(HBITMAP bitmap, std::vector<uint32_t> table) {
  auto obj = Find<TBitmapObj>(bitmap);
  return obj && !obj->Stock && obj->EditTable([&](std::vector<uint32_t>& current) {
    current = std::move(table);
    return true;
  });
}

}  // namespace plat::gdi

namespace plat {

using namespace gdi;

// A negative index passes this test and comes back null from the range check in
// TStockObjects::Get.
HGDIOBJ GetStockObject(int index) {
  if (index >= kStockBitmap) return nullptr;  // internal only
  auto obj = StockObject(index);
  return obj ? obj->Handle : nullptr;
}

// Stock objects succeed without being removed. DCs and icons are refused. A bitmap still selected
// into a DC is refused before its handle is dropped. Callers that got the object through
// FindObject keep it alive until they let go.
BOOL DeleteObject(HGDIOBJ handle) {
  auto obj = FindObject(handle);
  if (!obj) return kFail;
  if (obj->Stock) return kOk;
  if (obj->Type == OBJ_DC || obj->Type == OBJ_MEMDC || obj->Type == kIconType) return kFail;
  if (obj->Type == OBJ_BITMAP && !static_cast<TBitmapObj&>(*obj).MarkDeleted()) return kFail;
  return UnregisterObject(handle) ? kOk : kFail;
}

// Icons live in the table but report type 0.
DWORD GetObjectType(HGDIOBJ handle) {
  auto obj = FindObject(handle);
  return obj && obj->Type != kIconType ? obj->Type : 0;
}

int GetObject(HGDIOBJ handle, int size, void* buffer) {
  auto obj = FindObject(handle);
  if (!obj || size < 0) return 0;
  // With a null buffer, the needed size is returned and nothing is copied. A buffer smaller than
  // the record gives 0, except where partial is set (fonts); then the first size bytes are copied
  // and size is returned.
  auto put = [&](const void* data, int bytes, bool partial) -> int {
    if (buffer == nullptr) return bytes;
    if (size < bytes) {
      if (!partial) return 0;
      bytes = size;
    }
    std::memcpy(buffer, data, size_t(bytes));
    return bytes;
  };
  switch (obj->Type) {
    case OBJ_BITMAP: {
      const TBitmapObj::TContents bmp = static_cast<TBitmapObj&>(*obj).Contents();
      const TSurface& s = *bmp.Surface;
      DIBSECTION ds{};
      ds.dsBm.bmWidth = s.Width;
      ds.dsBm.bmHeight = s.Height;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = WORD(s.Layout.BitCount);
      if (!bmp.IsDIBSection) {
        // Device bitmaps report rows padded to 16 bits and no bits pointer.
        ds.dsBm.bmWidthBytes = LONG(((int64_t(s.Width) * s.Layout.BitCount + 15) / 16) * 2);
        return put(&ds.dsBm, sizeof(BITMAP), false);
      }
      ds.dsBm.bmWidthBytes = LONG(s.Stride);
      ds.dsBm.bmBits = s.Bits;
      // A DIB section read into a buffer smaller than DIBSECTION gets only its BITMAP part, bits
      // pointer included. A null buffer is told the full DIBSECTION size.
      if (buffer != nullptr && size < int(sizeof(DIBSECTION)))
        return put(&ds.dsBm, sizeof(BITMAP), false);
      ds.dsBmih = bmp.DibHeader;
      // Colour masks are filled only for non-indexed layouts; indexed ones leave them zero.
      if (!s.Layout.IsIndexed()) {
        ds.dsBitfields[0] = s.Layout.Red.Mask;
        ds.dsBitfields[1] = s.Layout.Green.Mask;
        ds.dsBitfields[2] = s.Layout.Blue.Mask;
      }
      return put(&ds, sizeof(DIBSECTION), false);
    }
    case OBJ_PAL: {
      // A palette reports only its entry count, as a WORD capped at 0xFFFF.
      WORD count = WORD(std::min<size_t>(static_cast<TPaletteObj&>(*obj).Count(), 0xFFFF));
      return put(&count, sizeof(WORD), false);
    }
    case OBJ_BRUSH: {
      LOGBRUSH log = static_cast<TBrushObj&>(*obj).Current();
      return put(&log, sizeof(LOGBRUSH), false);
    }
    case OBJ_PEN:
      return put(&static_cast<TPenObj&>(*obj).Log, sizeof(LOGPEN), false);
    case OBJ_FONT:
      return put(&static_cast<TFontObj&>(*obj).Log, sizeof(LOGFONT), true);
    default:
      return 0;
  }
}

BOOL GdiFlush() {
  // Drawing is synchronous: there is never anything pending.
  return kOk;
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (font == nullptr) return nullptr;
  LOGFONT log = *font;
  // The copy is forced to end in a terminator, so a face name that fills the whole array is cut to
  // LF_FACESIZE - 1 characters.
  log.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Register(std::make_shared<TFontObj>(log)));
}

}  // namespace plat
