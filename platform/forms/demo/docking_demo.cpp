// Docking on the desktop: a main window with a dock site along its top
// holding two docked panels (drag one out by its grabber: it floats in a
// tool window of its own), and a dockable tool window (drag it by its
// caption onto the site: the dock frame shows where it would go). Run it:
//   build/release/platform/forms/docking_demo
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/units.h"

using namespace plat;

namespace {

TPanel* MakePanel(TComponent* Owner, TWinControl* Parent, const char* Name, TColor Color) {
  auto* Panel = new TPanel(Owner);
  Panel->SetName(Name);
  Panel->SetCaption(Name);
  Panel->SetColor(Color);
  Panel->SetParent(Parent);
  Panel->SetBounds(10, 150, 140, 60);
  Panel->SetDragKind(dkDock);
  return Panel;
}

}  // namespace

int main() {
  for (const TUnitInfo* U : {FormsUnit(), ExtCtrlsUnit()}) InitializeUnit(U);
  Application->Initialize();

  auto* Main = new TForm(nullptr);
  Main->SetCaption("Docking");
  Main->SetBounds(60, 60, 520, 360);
  auto* Site = new TPanel(Main);
  Site->SetName("Site");
  Site->SetCaption("");
  Site->SetParent(Main);
  Site->SetAlign(alTop);
  Site->SetHeight(110);
  Site->SetColor(clSilver);
  Site->SetUseDockManager(true);
  Site->SetDockSite(true);
  MakePanel(Main, Main, "Red", TColor(0x4040E0))->ManualDock(Site);
  MakePanel(Main, Main, "Green", TColor(0x40B040))->ManualDock(Site);

  auto* Tool = new TForm(nullptr);
  Tool->SetBorderStyle(bsToolWindow);
  Tool->SetCaption("Tool");
  Tool->SetBounds(200, 300, 200, 120);
  Tool->SetColor(TColor(0xE0A040));
  Tool->SetDragKind(dkDock);

  Main->OnClose = [](TObject*, TCloseAction&) { Application->Terminate(); };
  Main->Show();
  Tool->Show();
  while (!Application->GetTerminated()) Application->HandleMessage();
  delete Tool;
  delete Main;
  return 0;
}
