// The system metrics table.
#include <array>
#include <atomic>

#include "platform/user/backend.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/user/metrics.h"

namespace plat {

namespace {

// Starting values that Reset copies into the table. Only the indices listed here become Known and
// can be changed through SetSystemMetric. Every other index below SM_CMETRICS reads 0. The screen
// and monitor indices are not listed, so they can never be set.
constexpr std::array<std::pair<int, int>, 48> kClassic = {{
    {SM_CXVSCROLL, 16},        {SM_CYHSCROLL, 16},       {SM_CYCAPTION, 19},
    {SM_CXBORDER, 1},          {SM_CYBORDER, 1},         {SM_CXDLGFRAME, 3},
    {SM_CYDLGFRAME, 3},        {SM_CYVTHUMB, 16},        {SM_CXHTHUMB, 16},
    {SM_CXICON, 32},           {SM_CYICON, 32},          {SM_CXCURSOR, 32},
    {SM_CYCURSOR, 32},         {SM_CYMENU, 19},          {SM_CYVSCROLL, 16},
    {SM_CXHSCROLL, 16},        {SM_SWAPBUTTON, 0},       {SM_CXMIN, 112},
    {SM_CYMIN, 27},            {SM_CXSIZE, 18},          {SM_CYSIZE, 18},
    {SM_CXFRAME, 4},           {SM_CYFRAME, 4},          {SM_CXMINTRACK, 112},
    {SM_CYMINTRACK, 27},       {SM_CXDOUBLECLK, 4},      {SM_CYDOUBLECLK, 4},
    {SM_CXICONSPACING, 75},    {SM_CYICONSPACING, 75},   {SM_MENUDROPALIGNMENT, 0},
    {SM_CXEDGE, 2},            {SM_CYEDGE, 2},           {SM_CXSMICON, 16},
    {SM_CYSMICON, 16},         {SM_CYSMCAPTION, 15},     {SM_CXSMSIZE, 12},
    {SM_CYSMSIZE, 14},         {SM_CXMENUSIZE, 18},      {SM_CYMENUSIZE, 18},
    {SM_CXMINIMIZED, 160},     {SM_CYMINIMIZED, 24},     {SM_CXDRAG, 4},
    {SM_CYDRAG, 4},            {SM_CXMENUCHECK, 13},     {SM_CYMENUCHECK, 13},
    {SM_MOUSEWHEELPRESENT, 1}, {SM_CXFOCUSBORDER, 1},    {SM_CYFOCUSBORDER, 1},
}};

struct TMetrics {
  // Indexed directly by the metric number, so every enum value must stay below SM_CMETRICS. Each
  // entry is an atomic of its own, so single reads and writes need no lock.
  std::array<std::atomic<int>, SM_CMETRICS> Values;
  // Marks the entries SetSystemMetric may overwrite. Reset sets it true only for the kClassic
  // indices.
  std::array<std::atomic<bool>, SM_CMETRICS> Known;
  TMetrics() { Reset(); }
  void Reset() {
    for (auto& v : Values) v = 0;
    for (auto& k : Known) k = false;
    // Applied after zeroing, so indices outside kClassic stay 0 and not Known.
    for (auto [index, value] : kClassic) {
      Values[size_t(index)] = value;
      Known[size_t(index)] = true;
    }
  }
};

// Built on first use and never destroyed, so calls made while static objects are torn down at exit
// still find the table.
TMetrics& Metrics() {
  static TNeverDestroyed<TMetrics> m;
  return *m;
}

// Entries that follow the monitors.
int ScreenMetric(int nIndex, bool& found) {
  // found starts true and is cleared only when no case matches, which lets the caller tell a real
  // 0, such as SM_XVIRTUALSCREEN at origin, from an index this function does not answer.
  found = true;
  auto monitors = Backend().Monitors();
  // With no monitors, the primary bounds fall back to 1024x768 at the origin, the work area equals
  // them, and SM_CMONITORS reports 0.
  TRect primary = monitors.empty() ? Bounds(0, 0, 1024, 768) : monitors.front().Bounds;
  TRect work = monitors.empty() ? primary : monitors.front().WorkArea;
  // Starts as the primary rectangle and grows to the union of all monitor bounds. For example,
  // primary 0,0-1920,1080 plus a monitor at -1280,0-0,1024 gives Left -1280 and Width 3200.
  TRect all = primary;
  for (auto& m : monitors) {
    all.Left = std::min(all.Left, m.Bounds.Left);
    all.Top = std::min(all.Top, m.Bounds.Top);
    all.Right = std::max(all.Right, m.Bounds.Right);
    all.Bottom = std::max(all.Bottom, m.Bounds.Bottom);
  }
  // Read from the table, so setting SM_CXFRAME or SM_CYFRAME also changes the maximized and
  // max-track sizes.
  int fx = Metrics().Values[SM_CXFRAME], fy = Metrics().Values[SM_CYFRAME];
  switch (nIndex) {
    case SM_CXSCREEN: return primary.Width();
    case SM_CYSCREEN: return primary.Height();
    case SM_CXFULLSCREEN: return work.Width();
    // Leaves out the caption: a work height of 1040 with SM_CYCAPTION 19 gives 1021.
    case SM_CYFULLSCREEN: return work.Height() - Metrics().Values[SM_CYCAPTION];
    // Adds one frame on each side, so a 1920-wide work area with fx 4 gives 1928.
    case SM_CXMAXIMIZED: return work.Width() + 2 * fx;
    case SM_CYMAXIMIZED: return work.Height() + 2 * fy;
    case SM_CXMAXTRACK: return all.Width() + 2 * fx;
    case SM_CYMAXTRACK: return all.Height() + 2 * fy;
    case SM_XVIRTUALSCREEN: return all.Left;
    case SM_YVIRTUALSCREEN: return all.Top;
    case SM_CXVIRTUALSCREEN: return all.Width();
    case SM_CYVIRTUALSCREEN: return all.Height();
    case SM_CMONITORS: return int(monitors.size());
  }
  found = false;
  return 0;
}

}  // namespace

// Monitor-driven indices are answered first and never read from the table. Any other index outside
// 0..SM_CMETRICS-1 gives 0.
int GetSystemMetrics(int nIndex) {
  bool found;
  int v = ScreenMetric(nIndex, found);
  if (found) return v;
  if (nIndex < 0 || nIndex >= SM_CMETRICS) return 0;
  return Metrics().Values[size_t(nIndex)];
}

bool SetSystemMetric(int nIndex, int value) {
  // Rejects indices outside the table and those not in kClassic. SM_CXSCREEN, for instance, is
  // never Known, so setting it returns false.
  if (nIndex < 0 || nIndex >= SM_CMETRICS || !Metrics().Known[size_t(nIndex)]) return false;
  Metrics().Values[size_t(nIndex)] = value;
  return true;
}

// Overwrites every entry, dropping all values set through SetSystemMetric.
void ResetSystemMetrics() { Metrics().Reset(); }

}  // namespace plat
