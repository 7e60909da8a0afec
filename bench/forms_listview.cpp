// The framework's list view with 10,000 items: adding them (caption and one
// sub-item, as the editor's frame list does) through the items of a
// TListView on a form, and painting one screen of a short and of a long
// list, beside filling a plain vector of the same texts. The "items/s"
// column counts items added, or screens painted; painting the long list
// costs what painting the short one does when only the rows on screen are
// touched.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/list_view.h"
#include "platform/gdi/gdi.h"
#include "platform/user/paint.h"
#include "platform/rtl/units.h"

namespace {

using namespace plat;

constexpr int kItems = 10000;

std::string ItemText(int i) { return "Frame " + std::to_string(i + 1) + " - a.gif"; }

void BaseVectorOfTexts(benchmark::State& State) {
  for (auto _ : State) {
    std::vector<std::string> Texts;
    for (int i = 0; i < kItems; ++i) {
      Texts.push_back(ItemText(i));
      Texts.push_back("100 x 100");
    }
    benchmark::DoNotOptimize(Texts.data());
  }
  State.SetItemsProcessed(State.iterations() * kItems);
}

struct TFrameList {
  TFrameList() {
    InitializeUnit(FormsUnit());
    InitializeUnit(ComCtrlsUnit());
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 420, 320);
    List = new TListView(Form);
    List->SetBounds(0, 0, 400, 300);
    List->SetViewStyle(vsReport);
    List->SetMultiSelect(true);
    List->SetRowSelect(true);
    for (const char* Caption : {"Frame", "Size"}) {
      TListColumn* Column = List->GetColumns()->Add();
      Column->SetCaption(Caption);
      Column->SetWidth(190);
    }
    List->SetParent(Form);
    List->HandleNeeded();
  }
  ~TFrameList() {
    delete Form;
    FinalizeUnit(ComCtrlsUnit());
    FinalizeUnit(FormsUnit());
  }
  void Fill(int Count) {
    List->GetItems()->BeginUpdate();
    for (int i = 0; i < Count; ++i) {
      TListItem* Item = List->GetItems()->Add();
      Item->SetCaption(ItemText(i));
      Item->GetSubItems()->Add("100 x 100");
    }
    List->GetItems()->EndUpdate();
  }
  TForm* Form;
  TListView* List;
};

void AddItems(benchmark::State& State) {
  TFrameList Frames;
  for (auto _ : State) {
    Frames.List->GetItems()->Clear();
    Frames.Fill(kItems);
  }
  State.SetItemsProcessed(State.iterations() * kItems);
}

// One screen painted into a memory DC; the count of items in the list
// (not on screen) is the argument.
void PaintOneScreen(benchmark::State& State) {
  TFrameList Frames;
  Frames.Fill(int(State.range(0)));
  HDC Screen = GetDC(nullptr);
  HDC Dc = CreateCompatibleDC(Screen);
  HBITMAP Bits = CreateCompatibleBitmap(Screen, 400, 300);
  ReleaseDC(nullptr, Screen);
  HGDIOBJ Old = SelectObject(Dc, Bits);
  for (auto _ : State) Frames.List->PaintTo(Dc, 0, 0);
  SelectObject(Dc, Old);
  DeleteObject(Bits);
  DeleteDC(Dc);
  State.SetItemsProcessed(State.iterations());
}

}  // namespace

BENCHMARK(BaseVectorOfTexts);
BENCHMARK(AddItems);
BENCHMARK(PaintOneScreen)->Arg(100)->Arg(kItems);

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  return RunWithRatios(argc, argv, "BaseVectorOfTexts", "vs vector", "items_per_second", "items/s",
                       1.0);
}
