// Tabs dragged and windows docked on the desktop: a page control with four
// pages whose tabs can be dragged to reorder them and which takes docked
// windows as pages, a left-aligned panel whose docked clients get caption
// bars, and a dockable tool window (drag it by its caption onto either).
// Run it:
//   build/release/widgets/widgets_docking_demo
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_edits.h"
#include "platform/rtl/units.h"
#include "widgets/ws_page_control.h"
#include "widgets/ws_panel.h"
#include "widgets/ws_startup.h"

using namespace plat;
using namespace widgets;

int main() {
  for (const TUnitInfo* U : {FormsUnit(), ExtCtrlsUnit(), StdEditsUnit(), WidgetsUnit()})
    InitializeUnit(U);
  Application->Initialize();

  auto* Main = new TForm(nullptr);
  Main->SetCaption("Docking widgets");
  Main->SetBounds(40, 40, 560, 380);
  auto* Side = new TWsPanel(Main);
  Side->SetParent(Main);
  Side->SetAlign(alLeft);
  Side->SetWidth(170);
  Side->SetBorderOuter(fsFlat);
  Side->SetDockSite(true);
  for (const char* Name : {"Notes", "Names"}) {
    auto* Edit = new TEdit(Main);
    Edit->SetParent(Main);
    Edit->SetText(Name);
    Edit->SetDragKind(dkDock);
    Edit->ManualDock(Side);
  }
  auto* Pages = new TWsPageControl(Main);
  Pages->SetParent(Main);
  Pages->SetAlign(alClient);
  Pages->SetAllowTabDragging(true);
  Pages->SetDockSite(true);
  for (const char* Caption : {"First", "Second", "Third", "Fourth"}) {
    auto* Page = new TWsTabSheet(Main);
    Page->SetCaption(Caption);
    Page->SetPageControl(Pages);
  }
  Pages->SetActivePage(Pages->Pages(0));

  auto* Tool = new TForm(nullptr);
  Tool->SetBorderStyle(bsToolWindow);
  Tool->SetCaption("Tool");
  Tool->SetBounds(300, 460, 200, 100);
  Tool->SetDragKind(dkDock);

  Main->OnClose = [](TObject*, TCloseAction&) { Application->Terminate(); };
  Main->Show();
  Tool->Show();
  while (!Application->GetTerminated()) Application->HandleMessage();
  delete Tool;
  delete Main;
  return 0;
}
