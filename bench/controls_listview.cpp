// The report list view with 10,000 items: inserting them, and painting one
// screen of a short and of a long list, beside filling a plain vector of
// the same texts. The "items/s" column counts items inserted, or screens
// painted; painting the long list costs what painting the short one does
// when only the rows on screen are touched.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/controls/listview.h"
#include "platform/gdi/gdi.h"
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

}  // namespace

BENCHMARK(BaseVectorOfTexts);
BENCHMARK(InsertItems);
BENCHMARK(PaintOneScreen)->Arg(100)->Arg(kItems);

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  return RunWithRatios(argc, argv, "BaseVectorOfTexts", "vs vector", "items_per_second", "items/s",
                       1.0);
}
