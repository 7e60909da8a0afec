#include "platform/gdi/syscolors.h"

#include <array>
#include <memory>
#include <mutex>

#include "platform/gdi/objects.h"

namespace plat {

namespace {

using gdi::TBrushObj;

constexpr int kCount = COLOR_ENDCOLORS + 1;

// The classic scheme: grey faces, navy captions, a teal desktop.
constexpr std::array<COLORREF, kCount> kDefaults = {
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
    RGB(181, 181, 181),  // (unused slot)
    RGB(0, 0, 255),      // hot-tracked item
    RGB(16, 132, 208),   // active caption gradient
    RGB(181, 181, 181),  // inactive caption gradient
    RGB(0, 0, 128),      // highlighted menu item
    RGB(192, 192, 192),  // menu bar
};

struct TSysColors {
  std::mutex Lock;
  std::array<COLORREF, kCount> Colors = kDefaults;
  // Brushes are made on first request and kept forever, so every handle
  // ever given out stays valid.
  std::array<HBRUSH, kCount> Brushes{};
};

TSysColors& Table() {
  static TSysColors* table = new TSysColors();  // outlives every static destructor
  return *table;
}

bool ValidIndex(int index) { return index >= 0 && index < kCount; }

}  // namespace

DWORD GetSysColor(int index) {
  if (!ValidIndex(index)) return 0;
  TSysColors& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  return t.Colors[size_t(index)];
}

HBRUSH GetSysColorBrush(int index) {
  if (!ValidIndex(index)) return nullptr;
  TSysColors& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  HBRUSH& brush = t.Brushes[size_t(index)];
  if (brush == nullptr) {
    auto obj = std::make_shared<TBrushObj>(LOGBRUSH{BS_SOLID, t.Colors[size_t(index)], 0});
    obj->Stock = true;
    brush = static_cast<HBRUSH>(gdi::Register(std::move(obj)));
  }
  return brush;
}

BOOL SetSysColors(int count, const int* elements, const COLORREF* values) {
  if (count <= 0) return count == 0;
  if (elements == nullptr || values == nullptr) return 0;
  TSysColors& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  for (int i = 0; i < count; ++i) {
    if (!ValidIndex(elements[i])) continue;
    const size_t index = size_t(elements[i]);
    if (t.Colors[index] == (values[i] & 0xFFFFFF)) continue;
    t.Colors[index] = values[i] & 0xFFFFFF;
    t.Brushes[index] = nullptr;  // the old brush lives on with its colour
  }
  return 1;
}

void ResetSysColors() {
  TSysColors& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  for (size_t i = 0; i < kCount; ++i) {
    if (t.Colors[i] == kDefaults[i]) continue;
    t.Colors[i] = kDefaults[i];
    t.Brushes[i] = nullptr;
  }
}

}  // namespace plat
