// The editor's preview page control while an animation plays: its one tab's
// caption rewritten ("Playing Frame N of M") and the control repainted
// after each rewrite, which lays the tabs out again and composes the whole
// control in its buffer. Beside it, a frame delay of 10 ms (one unit of a
// GIF frame's delay, timed by hand, not slept): the ratio says how many
// caption updates fit in that delay. With --show, the page control (with
// two more pages) stays up on the desktop until its form is closed, to look
// at it and try it by hand.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/forms/forms.h"
#include "platform/rtl/units.h"
#include "widgets/ws_page_control.h"
#include "widgets/ws_startup.h"

namespace {

using namespace plat;
using namespace widgets;

constexpr int kUpdates = 1000;

void BaseFrameDelay(benchmark::State& State) {
  for (auto _ : State) State.SetIterationTime(0.010);
  State.SetItemsProcessed(State.iterations());
}

// The page control as the editor's main window sets it up.
struct TPreview {
  TPreview() {
    InitializeUnit(WidgetsUnit());
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 640, 480);
    Pages = new TWsPageControl(Form);
    Pages->SetBounds(8, 8, 600, 420);
    Pages->SetColor(TColor(16119543));
    Pages->SetFlatColor(TColor(10263441));
    Pages->SetHotTrackColor(TColor(3983359));
    Pages->SetHotTrackColorType(htctActual);
    Pages->GetTabColors()->SetHighlightBar(TColor(3983359));
    Pages->SetParent(Form);
    Page = new TWsTabSheet(Form);
    Page->SetColor(TColor(16119543));
    Page->SetCaption("Preview - Frame 1");
    Page->SetPageControl(Pages);
    Pages->SetActivePage(Page);
    Form->Show();
    Pages->Repaint();
  }
  ~TPreview() {
    delete Form;
    FinalizeUnit(WidgetsUnit());
  }
  TForm* Form;
  TWsPageControl* Pages;
  TWsTabSheet* Page;
};

void CaptionUpdate(benchmark::State& State) {
  TPreview Preview;
  int Frame = 0;
  for (auto _ : State) {
    for (int i = 0; i < kUpdates; ++i) {
      Preview.Page->SetCaption("Playing Frame " + std::to_string(Frame % 200 + 1) + " of 200");
      Preview.Pages->Repaint();
      ++Frame;
    }
  }
  State.SetItemsProcessed(State.iterations() * kUpdates);
}

int ShowPages() {
  TPreview Preview;
  for (const char* Caption : {"&Animation Palette(s)", "&Importing Hi-Color images (24 bit)"}) {
    auto* Page = new TWsTabSheet(Preview.Form);
    Page->SetColor(TColor(16119543));
    Page->SetCaption(Caption);
    Page->SetPageControl(Preview.Pages);
  }
  Preview.Pages->SetTabHints(true);
  Preview.Form->SetCaption("Pages");
  Preview.Form->OnClose = [](TObject*, TCloseAction&) { Application->Terminate(); };
  while (!Application->GetTerminated()) Application->HandleMessage();
  return 0;
}

}  // namespace

BENCHMARK(BaseFrameDelay)->UseManualTime();
BENCHMARK(CaptionUpdate)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--show") == 0) return ShowPages();
  setenv("ZANDREL_BACKEND", "headless", 0);
  return RunWithRatios(argc, argv, "BaseFrameDelay", "per 10 ms", "items_per_second", "updates/s",
                       1.0);
}
