// The editor's road through its frame list: 1,000 frames added one at a
// time (caption and size sub-item, no update bracket, as frames are
// appended while a file loads), then one paint of the list, on the widget
// set's framed list view with FillLastColumn on and its frame visible,
// beside the same work on the platform's plain TListView. The "items/s"
// column counts frames added. "--show" puts the framed list on the desktop
// instead, to look at and try by hand (header clicks sort it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/list_view.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/units.h"
#include "platform/user/paint.h"
#include "widgets/ws_list_view.h"
#include "widgets/ws_startup.h"

namespace {

using namespace plat;

constexpr int kFrames = 1000;

template <class TList>
struct TFrameRoad {
  TFrameRoad() {
    InitializeUnit(FormsUnit());
    InitializeUnit(ComCtrlsUnit());
    InitializeUnit(widgets::WidgetsUnit());
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 520, 320);
    List = new TList(Form);
    List->SetBounds(0, 0, 500, 300);
    List->SetViewStyle(vsReport);
    List->SetMultiSelect(true);
    List->SetRowSelect(true);
    List->SetReadOnly(true);
    const std::pair<const char*, int> Columns[] = {{"Frame", 296}, {"Size", 195}};
    for (const auto& [Caption, Width] : Columns) {
      TListColumn* Column = List->GetColumns()->Add();
      Column->SetCaption(Caption);
      Column->SetWidth(Width);
    }
    List->SetParent(Form);
    List->HandleNeeded();
    HDC Screen = GetDC(nullptr);
    Dc = CreateCompatibleDC(Screen);
    Bits = CreateCompatibleBitmap(Screen, 500, 300);
    ReleaseDC(nullptr, Screen);
    Old = SelectObject(Dc, Bits);
  }
  ~TFrameRoad() {
    SelectObject(Dc, Old);
    DeleteObject(Bits);
    DeleteDC(Dc);
    delete Form;
    FinalizeUnit(widgets::WidgetsUnit());
    FinalizeUnit(ComCtrlsUnit());
    FinalizeUnit(FormsUnit());
  }
  void Run() {
    List->GetItems()->Clear();
    for (int i = 0; i < kFrames; ++i) {
      TListItem* Item = List->GetItems()->Add();
      Item->SetCaption("Frame " + std::to_string(i + 1));
      Item->GetSubItems()->Add("100 x 100");
    }
    List->PaintTo(Dc, 0, 0);
  }
  TForm* Form;
  TList* List;
  HDC Dc;
  HBITMAP Bits;
  HGDIOBJ Old;
};

void PlainListView(benchmark::State& State) {
  TFrameRoad<TListView> Road;
  for (auto _ : State) Road.Run();
  State.SetItemsProcessed(State.iterations() * kFrames);
}

void FramedListView(benchmark::State& State) {
  TFrameRoad<widgets::TWsListView> Road;
  Road.List->SetFrameVisible(true);
  Road.List->SetFillLastColumn(true);
  for (auto _ : State) Road.Run();
  State.SetItemsProcessed(State.iterations() * kFrames);
}

// The framed list with a few frames, up until its form is closed.
int ShowList() {
  TFrameRoad<widgets::TWsListView> Road;
  widgets::TWsListView* List = Road.List;
  List->SetFrameHotTrack(true);
  List->SetFrameHotColor(clHighlight);
  List->SetAlphaSortAll(true);
  for (int i = 0; i < 12; ++i) {
    TListItem* Item = List->GetItems()->Add();
    Item->SetCaption("Frame " + std::to_string((i * 7) % 12 + 1));
    Item->GetSubItems()->Add(std::to_string(10 + (i * 5) % 12) + " x 32");
  }
  List->SetLeft(8);
  List->SetTop(8);
  Road.Form->SetCaption("Frames");
  Road.Form->OnClose = [](TObject*, TCloseAction&) { Application->Terminate(); };
  Road.Form->Show();
  while (!Application->GetTerminated()) Application->HandleMessage();
  return 0;
}

}  // namespace

BENCHMARK(PlainListView);
BENCHMARK(FramedListView);

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--show") == 0) return ShowList();
  setenv("ZANDREL_BACKEND", "headless", 0);
  return RunWithRatios(argc, argv, "PlainListView", "vs plain list view", "items_per_second",
                       "items/s", 1.0);
}
