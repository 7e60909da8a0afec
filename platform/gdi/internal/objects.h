// The drawing layer's object model: the thread-safe handle table and the
// objects behind the handles (bitmaps, palettes, brushes, pens, fonts; device
// contexts are in dc.h). Objects are shared: a handle keeps its object alive
// while it is in the table, and every operation holds its own reference, so
// deleting a handle on one thread never pulls an object from under another.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_pixels.h"

namespace plat::gdi {

constexpr BOOL kOk = 1;
constexpr BOOL kFail = 0;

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
      : TGdiObject(OBJ_BITMAP), Surface(std::move(surface)) {}

  std::shared_ptr<TSurface> Surface;
  bool IsDIBSection = false;
  BITMAPINFOHEADER DibHeader{};  // a DIB section's header as created

  // A bitmap is selected into at most one device context (the stock bitmap
  // into any number); a deleted bitmap into none.
  bool TrySelect(const void* dc);
  void Deselect(const void* dc);
  bool IsSelected() const { return selectedIn_.load() != nullptr; }
  // Marks the bitmap deleted unless it is selected; false when it is.
  bool MarkDeleted();

 private:
  std::atomic<const void*> selectedIn_{nullptr};
  std::atomic<bool> deleted_{false};
};

class TPaletteObj : public TGdiObject {
 public:
  static bool Accepts(DWORD type) { return type == OBJ_PAL; }
  explicit TPaletteObj(std::vector<PALETTEENTRY> entries)
      : TGdiObject(OBJ_PAL), entries_(std::move(entries)) {}

  std::vector<PALETTEENTRY> Entries() const;
  size_t Count() const;
  // Reads or writes entries [start, start + count) as far as they exist;
  // returns the number handled.
  UINT Get(UINT start, UINT count, PALETTEENTRY* out) const;
  UINT Set(UINT start, UINT count, const PALETTEENTRY* in);
  // The rgb32 colour of entry i (entry 0 when i is past the end).
  uint32_t Color(UINT index) const;

 private:
  mutable std::mutex lock_;
  std::vector<PALETTEENTRY> entries_;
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

// The stock 1x1 monochrome bitmap every new memory device context holds.
constexpr int kStockBitmap = 21;
// A stock object by GetStockObject index (or kStockBitmap); null for an
// unknown index.
std::shared_ptr<TGdiObject> StockObject(int index);

template <class T>
std::shared_ptr<T> StockAs(int index) {
  return std::static_pointer_cast<T>(StockObject(index));
}

}  // namespace plat::gdi
