// The system colour table. The default scheme uses only colours of the
// default palette, so it looks the same on a palette display.
#include <array>
#include <atomic>

#include <mutex>

#include "platform/gdi/gdi_syscolor_hook.h"
#include "platform/gdi/internal/objects.h"
#include "platform/rtl/never_destroyed.h"

namespace plat::gdi {

namespace {

constexpr std::array<COLORREF, kSysColorCount> kDefaultScheme = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(192, 192, 192),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3-D dark shadow
    RGB(192, 192, 192),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
    RGB(192, 192, 192),  // (unused)
    RGB(0, 0, 255),      // hot-tracked item
    RGB(0, 0, 128),      // active caption gradient
    RGB(128, 128, 128),  // inactive caption gradient
    RGB(0, 0, 128),      // highlighted menu item
    RGB(192, 192, 192),  // menu bar
};

struct TSysColors {
  std::array<std::atomic<COLORREF>, kSysColorCount> Colors;
  std::array<std::shared_ptr<TBrushObj>, kSysColorCount> Brushes;

  TSysColors() {
    for (int i = 0; i < kSysColorCount; ++i) {
      Colors[size_t(i)].store(kDefaultScheme[size_t(i)]);
      auto brush = std::make_shared<TBrushObj>(LOGBRUSH{BS_SOLID, kDefaultScheme[size_t(i)], 0});
      brush->SysColor = i;
      brush->Stock = true;
      RegisterObject(brush);
      Brushes[size_t(i)] = std::move(brush);
    }
  }
};

TSysColors& SysColors() {
  static TNeverDestroyed<TSysColors> colors;
  return *colors;
}

std::mutex& HookLock() {
  static TNeverDestroyed<std::mutex> m;
  return *m;
}
TSysColorChangeHook& ChangeHook() {
  static TNeverDestroyed<TSysColorChangeHook> h;
  return *h;
}

bool ValidIndex(int index) { return index >= 0 && index < kSysColorCount; }

}  // namespace

}  // namespace plat::gdi

namespace plat {

using namespace gdi;

DWORD GetSysColor(int index) {
  return ValidIndex(index) ? SysColors().Colors[size_t(index)].load() : 0;
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors) {
  if (count < 0 || (count > 0 && (!indexes || !colors))) return kFail;
  for (int i = 0; i < count; ++i)
    if (!ValidIndex(indexes[i])) return kFail;
  for (int i = 0; i < count; ++i)
    SysColors().Colors[size_t(indexes[i])].store(colors[i] & 0xFFFFFF);
  TSysColorChangeHook hook;
  {
    std::lock_guard lock(HookLock());
    hook = ChangeHook();
  }
  if (hook && count > 0) hook();
  return kOk;
}

void SetSysColorChangeHook(TSysColorChangeHook hook) {
  std::lock_guard lock(HookLock());
  ChangeHook() = std::move(hook);
}

HBRUSH GetSysColorBrush(int index) {
  if (!ValidIndex(index)) return nullptr;
  return static_cast<HBRUSH>(SysColors().Brushes[size_t(index)]->Handle);
}

}  // namespace plat
