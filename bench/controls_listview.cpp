// The report list view with 10,000 items: inserting them, and painting one
// screen of a short and of a long list, beside filling a plain vector of
// the same texts. The "items/s" column counts items inserted, or screens
// painted; painting the long list costs what painting the short one does
// when only the rows on screen are touched.
//
// A virtual list of 1,000 and of 1,000,000 items: one round opens it (sets
// the count and paints the first screen), clicks the first row, scrolls to
// the end, paints, Shift+clicks the last row (a range over every item) and
// empties the list. Its "items/s" counts rounds; heap_bytes is what the
// list held with the whole range selected. Neither should depend on the
// count.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/controls/listview.h"
#include "platform/gdi/gdi.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"

namespace {

using namespace plat;

constexpr int kItems = 10000;

std::string ItemText(int i) { return "Frame " + std::to_string(i + 1); }

void BaseVectorOfTexts(benchmark::State& State) {
  for (auto _ : State) {
    std::vector<std::string> Texts;
    for (int i = 0; i < kItems; ++i) Texts.push_back(ItemText(i));
    benchmark::DoNotOptimize(Texts.data());
  }
  State.SetItemsProcessed(State.iterations() * kItems);
}

HWND MakeList() {
  InitControls();
  HWND List = CreateWindowEx(0, WC_LISTVIEW, "", WS_POPUP | LVS_REPORT, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
  LVCOLUMN Col;
  Col.mask = LVCF_TEXT | LVCF_WIDTH;
  Col.pszText = const_cast<char*>("Frame");
  Col.cx = 200;
  SendMessage(List, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&Col));
  return List;
}

void Fill(HWND List, int Count) {
  for (int i = 0; i < Count; ++i) {
    std::string Text = ItemText(i);
    LVITEM Item;
    Item.mask = LVIF_TEXT | LVIF_PARAM;
    Item.iItem = i;
    Item.pszText = Text.data();
    Item.lParam = i;
    SendMessage(List, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&Item));
  }
}

void InsertItems(benchmark::State& State) {
  HWND List = MakeList();
  for (auto _ : State) {
    SendMessage(List, LVM_DELETEALLITEMS, 0, 0);
    Fill(List, kItems);
  }
  DestroyWindow(List);
  State.SetItemsProcessed(State.iterations() * kItems);
}

// One screen painted into a memory DC; the count of items in the list
// (not on screen) is the argument.
void PaintOneScreen(benchmark::State& State) {
  HWND List = MakeList();
  Fill(List, int(State.range(0)));
  HDC Screen = GetDC(nullptr);
  HDC Dc = CreateCompatibleDC(Screen);
  HBITMAP Bits = CreateCompatibleBitmap(Screen, 400, 300);
  ReleaseDC(nullptr, Screen);
  HGDIOBJ Old = SelectObject(Dc, Bits);
  for (auto _ : State) SendMessage(List, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Dc), 0);
  SelectObject(Dc, Old);
  DeleteObject(Bits);
  DeleteDC(Dc);
  DestroyWindow(List);
  State.SetItemsProcessed(State.iterations());
}

HDC MemoryDc(HBITMAP& Bits) {
  HDC Screen = GetDC(nullptr);
  HDC Dc = CreateCompatibleDC(Screen);
  Bits = CreateCompatibleBitmap(Screen, 400, 300);
  ReleaseDC(nullptr, Screen);
  SelectObject(Dc, Bits);
  return Dc;
}

void VirtualRound(benchmark::State& State) {
  InitControls();
  HWND List = CreateWindowEx(0, WC_LISTVIEW, "", WS_POPUP | LVS_REPORT | LVS_OWNERDATA, 0, 0, 400,
                             300, nullptr, nullptr, nullptr, nullptr);
  LVCOLUMN Col;
  Col.mask = LVCF_TEXT | LVCF_WIDTH;
  Col.pszText = const_cast<char*>("Frame");
  Col.cx = 200;
  SendMessage(List, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&Col));
  HBITMAP Bits = nullptr;
  HDC Dc = MemoryDc(Bits);
  const int Count = int(State.range(0));
  auto Row = [&](int i) {
    RECT R;
    R.Left = LVIR_BOUNDS;
    SendMessage(List, LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&R));
    return MAKELPARAM(20, (R.Top + R.Bottom) / 2);
  };
  int64_t Held = 0;
  for (auto _ : State) {
    const auto Before = int64_t(mallinfo2().uordblks);
    SendMessage(List, LVM_SETITEMCOUNT, WPARAM(Count), 0);
    SendMessage(List, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Dc), 0);
    SendMessage(List, WM_LBUTTONDOWN, 0, Row(0));
    SendMessage(List, WM_VSCROLL, SB_BOTTOM, 0);
    SendMessage(List, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Dc), 0);
    SendMessage(List, WM_LBUTTONDOWN, MK_SHIFT, Row(Count - 1));
    Held = std::max(Held, int64_t(mallinfo2().uordblks) - Before);
    if (SendMessage(List, LVM_GETSELECTEDCOUNT, 0, 0) != Count) State.SkipWithError("no range");
    SendMessage(List, LVM_DELETEALLITEMS, 0, 0);
  }
  State.counters["heap_bytes"] = double(Held);
  DeleteDC(Dc);
  DeleteObject(Bits);
  DestroyWindow(List);
  State.SetItemsProcessed(State.iterations());
}

}  // namespace

BENCHMARK(BaseVectorOfTexts);
BENCHMARK(VirtualRound)->Arg(1000)->Arg(1000000);
BENCHMARK(InsertItems);
BENCHMARK(PaintOneScreen)->Arg(100)->Arg(kItems);

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  return RunWithRatios(argc, argv, "BaseVectorOfTexts", "vs vector", "items_per_second", "items/s",
                       1.0);
}
