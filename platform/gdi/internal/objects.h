// The drawing layer's object model: the thread-safe handle table and the
// objects behind the handles (bitmaps, palettes, brushes, pens, fonts; device
// contexts are in dc.h). Objects are shared: a handle keeps its object alive
// while it is in the table, and every operation holds its own reference, so
// deleting a handle on one thread never pulls an object from under another.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_pixels.h"
#include "platform/rtl/syserror.h"

namespace plat::gdi {

constexpr BOOL kOk = 1;
constexpr BOOL kFail = 0;

// A failed call that the API documents with a last error: sets it and
// gives the null handle back.
inline std::nullptr_t FailWith(DWORD error) {
  SetLastError(error);
  return nullptr;
}

class TGdiObject {
 public:
  explicit TGdiObject(DWORD type) : Type(type) {}
  virtual ~TGdiObject() = default;
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;

  const DWORD Type;
  HGDIOBJ Handle = nullptr;  // set once, when the object enters the table
  bool Stock = false;        // stock objects are never deleted
};

// Enters an object into the handle table and returns its new handle (null
// when the table is full). A handle carries its slot and the slot's
// generation, so a stale handle never reaches a later object in that slot.
HGDIOBJ RegisterObject(std::shared_ptr<TGdiObject> obj);
// The live object of a handle, or null.
std::shared_ptr<TGdiObject> FindObject(HGDIOBJ handle);
// Takes a handle out of the table; false when it was dead.
bool UnregisterObject(HGDIOBJ handle);

template <class T>
std::shared_ptr<T> Find(HGDIOBJ handle) {
  auto obj = FindObject(handle);
  if (!obj || !T::Accepts(obj->Type)) return nullptr;
  return std::static_pointer_cast<T>(obj);
}

template <class T>
HGDIOBJ Register(std::shared_ptr<T> obj) {
  return RegisterObject(std::static_pointer_cast<TGdiObject>(std::move(obj)));
}

class TBitmapObj : public TGdiObject {
 public:
  static bool Accepts(DWORD type) { return type == OBJ_BITMAP; }
  explicit TBitmapObj(std::shared_ptr<TSurface> surface)
      : TGdiObject(OBJ_BITMAP), FSurface(std::move(surface)) {}

  // What a bitmap holds. MoveBitmapContents replaces it while other
  // threads may read it, so readers take an owning copy under the lock and
  // keep the surface alive for as long as they use it.
  struct TContents {
    std::shared_ptr<TSurface> Surface;
    bool IsDIBSection = false;
    BITMAPINFOHEADER DibHeader{};  // a DIB section's header as created
  };
  TContents Contents() const;
  void SetContents(TContents contents);
  std::shared_ptr<TSurface> Surface() const;
  bool IsDIBSection() const;
  // Changes a copy of an indexed bitmap's colour table through `edit` and
  // puts it in on a new surface over the same rows, so no reader ever sees
  // a table change under it. False, changing nothing, for a true-colour
  // bitmap or when `edit` says false.
  bool EditTable(const std::function<bool(std::vector<uint32_t>&)>& edit);
  // Counts the changes of the contents; a DC compares it with the count it
  // last showed to follow a new surface.
  uint64_t Generation() const { return FGeneration.load(std::memory_order_acquire); }

  // A bitmap is selected into at most one device context (the stock bitmap
  // into any number); a deleted bitmap into none.
  bool TrySelect(const void* dc);
  void Deselect(const void* dc);
  bool IsSelected() const { return FSelectedIn.load() != nullptr; }
  // Marks the bitmap deleted unless it is selected; false when it is.
  bool MarkDeleted();

 private:
  mutable std::mutex FLock;
  std::shared_ptr<TSurface> FSurface;
  bool FIsDIBSection = false;
  BITMAPINFOHEADER FDibHeader{};
  std::atomic<uint64_t> FGeneration{0};
  std::atomic<const void*> FSelectedIn{nullptr};
  std::atomic<bool> FDeleted{false};
};

class TPaletteObj : public TGdiObject {
 public:
  static bool Accepts(DWORD type) { return type == OBJ_PAL; }
  explicit TPaletteObj(std::vector<PALETTEENTRY> entries)
      : TGdiObject(OBJ_PAL), FEntries(std::move(entries)) {}

  std::vector<PALETTEENTRY> Entries() const;
  size_t Count() const;
  // Reads or writes entries [start, start + count) as far as they exist;
  // returns the number handled.
  UINT Get(UINT start, UINT count, PALETTEENTRY* out) const;
  UINT Set(UINT start, UINT count, const PALETTEENTRY* in);
  // The rgb32 colour of entry i (entry 0 when i is past the end).
  uint32_t Color(UINT index) const;

 private:
  mutable std::mutex FLock;
  std::vector<PALETTEENTRY> FEntries;
};

class TBrushObj : public TGdiObject {
 public:
  static bool Accepts(DWORD type) { return type == OBJ_BRUSH; }
  explicit TBrushObj(const LOGBRUSH& log) : TGdiObject(OBJ_BRUSH), Log(log) {}
  LOGBRUSH Log;
  // A pattern brush's own copy of its bitmap (lbHatch keeps the handle it
  // was made from, as the description reports it).
  std::shared_ptr<const TSurface> Pattern;
  // The system colour a system colour brush follows, or -1.
  int SysColor = -1;
  // The description, with a system colour brush's colour as it is now.
  LOGBRUSH Current() const;
};

class TPenObj : public TGdiObject {
 public:
  static bool Accepts(DWORD type) { return type == OBJ_PEN; }
  explicit TPenObj(const LOGPEN& log) : TGdiObject(OBJ_PEN), Log(log) {}
  LOGPEN Log;
};

class TFontObj : public TGdiObject {
 public:
  static bool Accepts(DWORD type) { return type == OBJ_FONT; }
  explicit TFontObj(const LOGFONT& log) : TGdiObject(OBJ_FONT), Log(log) {}
  LOGFONT Log;
};

// Icons and cursors live in the handle table too, under a type no GDI
// object has (GetObjectType answers 0 and DeleteObject refuses them).
constexpr DWORD kIconType = 0x1000;
class TIconObj : public TGdiObject {
 public:
  static bool Accepts(DWORD type) { return type == kIconType; }
  TIconObj() : TGdiObject(kIconType) {}
  ~TIconObj() override;
  ICONINFO Info{};  // the object's own bitmaps
  // The icon as it was made (from a resource or its bitmaps), which copies
  // at other sizes keep; nil for that icon itself.
  std::shared_ptr<const TIconObj> Resource;
};

// The stock 1x1 monochrome bitmap every new memory device context holds.
constexpr int kStockBitmap = 21;
// The 8x8 chequer brush focus rectangles invert with, made once: lists
// draw one on every paint of their focused row.
constexpr int kStockFocusBrush = 22;
// A stock object by GetStockObject index (or one of the internal ones
// above); null for an unknown index.
std::shared_ptr<TGdiObject> StockObject(int index);

template <class T>
std::shared_ptr<T> StockAs(int index) {
  return std::static_pointer_cast<T>(StockObject(index));
}

}  // namespace plat::gdi
