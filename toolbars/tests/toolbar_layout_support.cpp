// The box items and the fixture of toolbar_layout_support.h.
#include "toolbars/tests/toolbar_layout_support.h"

#include "platform/rtl/resources.h"
#include "toolbars/bar_registry.h"
#include "toolbars/dock_control.h"

// Declares the toolbars_tests resource unit, which SetUp initialises and TearDown finalises around
// each test.
PLAT_DECLARE_RESOURCES(toolbars_tests)

namespace toolbars::testing {

using namespace plat;

// Registers the three test classes with their bases and factories; the box control gets the
// item-control factory, which SetUp pairs with TBoxItem through RegisterBarItem.
PLAT_IMPLEMENT_CLASS(TBoxItem, TcbBarItem, &NewComponent<TBoxItem>)
PLAT_IMPLEMENT_CLASS(TBoxControl, TcbBarItemControl, &NewItemControl<TBoxControl>)
PLAT_IMPLEMENT_CLASS(TEditorBarsForm, TForm, &NewComponent<TEditorBarsForm>)

void TToolbarLayoutFixture::SetUp() {
  // The base setup runs first, and the resource unit is initialised before the form class is
  // registered, so TEditorBarsForm can be made from its description.
  TToolbarsTest::SetUp();
  InitializeUnit(res::ResourcesUnit_toolbars_tests());
  RegisterClass(TEditorBarsForm::StaticClass());
  RegisterBarItem(TBoxItem::StaticClass(), TBoxControl::StaticClass(), false);
  // The form is placed at 50,40 and sized 600x400. The manager is made on it before it is shown,
  // so tests start with a visible form.
  FForm = MakeForm();
  FForm->SetBounds(50, 40, 600, 400);
  FManager = MakeManager(FForm);
  FForm->Show();
}

// Teardown runs in reverse order: UI objects are released while the form class and resource unit
// are still registered, and the unit is finalised only after the base teardown.
void TToolbarLayoutFixture::TearDown() {
  TUITest::ReleaseAll();
  UnRegisterClass(TEditorBarsForm::StaticClass());
  TToolbarsTest::TearDown();
  FinalizeUnit(res::ResourcesUnit_toolbars_tests());
}

// Boxes are added before the bar is docked, and a given Site takes precedence over Style.
// RunUntilIdle lets queued work run, so callers can read the bar's control at once.
TcbBar* TToolbarLayoutFixture::DockBar(TcbBarDockingStyle Style, const std::vector<TBox>& Items, Integer Row,
                                       TcbBarDockControl* Site) {
  TcbBar* Bar = FManager->GetBars()->Add();
  Bar->SetShowMark(false);
  AddBoxes(Bar->GetItemLinks(), Items);
  if (Site != nullptr)
    Bar->SetDockControl(Site);
  else
    Bar->SetDockingStyle(Style);
  Bar->SetRow(Row);
  Bar->SetOneOnRow(true);
  Bar->SetVisible(true);
  TUITest::RunUntilIdle();
  return Bar;
}

TEditorBarsForm* TToolbarLayoutFixture::MakeEditorForm() {
  // The form is created with no owner; AdoptForm hands it to the fixture.
  auto* Form = TCustomForm::Create<TEditorBarsForm>(nullptr);
  AdoptForm(Form);
  Form->Show();
  TUITest::RunUntilIdle();
  return Form;
}

// Each TBox becomes one link, in order, so while nothing is hidden shown link i is Items[i]. The
// items are owned by FForm, and their sizes are what TBoxControl reports.
void TToolbarLayoutFixture::AddBoxes(TcbBarItemLinks* Links, const std::vector<TBox>& Items) {
  for (const TBox& Box : Items) {
    auto* Item = new TBoxItem(FForm);
    Item->BoxWidth = Box.W;
    Item->BoxHeight = Box.H;
    Item->SetAlign(Box.Align);
    TcbBarItemLink* Link = Links->Add();
    Link->SetItem(Item);
    Link->SetBeginGroup(Box.BeginGroup);
  }
}

// Builds the window straight from the links, bypassing any dock site, and a floating (dsNone)
// window gets no parent. The handle exists before the client size is set, and CreateControls comes
// last so each link has a control to query.
TcbBarControl* TToolbarLayoutFixture::MakeWindow(TcbBarDockingStyle Style, const std::vector<TBox>& Items,
                                                 Integer ClientWidth, Integer ClientHeight, bool MultiLine) {
  TcbBar* Bar = FManager->GetBars()->Add();
  Bar->SetShowMark(false);
  Bar->SetMultiLine(MultiLine);
  AddBoxes(Bar->GetItemLinks(), Items);
  auto* Window = dynamic_cast<TcbBarControl*>(Bar->GetItemLinks()->CreateBarControl());
  Window->SetDockingParams(Style, nullptr);
  if (Style != dsNone) Window->SetParent(FForm);
  Window->HandleNeeded();
  Window->SetClientWidth(ClientWidth);
  Window->SetClientHeight(ClientHeight);
  Window->CreateControls();
  return Window;
}

// Only the window is deleted; its bar stays in the manager's collection.
void TToolbarLayoutFixture::FreeWindow(TcbBarControl* Window) { delete Window; }

// Results are positions among the shown links, not collection indexes.
std::vector<Integer> TToolbarLayoutFixture::Breaks(TcbBarControl* Window) {
  std::vector<Integer> Result;
  TcbBarItemLinks* Links = Window->GetItemLinks();
  for (Integer i = 0; i < Links->ShownItemCount(); ++i)
    if (Links->ShownItems(i)->GetControl()->GetLineBreak()) Result.push_back(i);
  return Result;
}

// With recent-use hiding these are collection indexes, for example {0, 2, 4} when links 1 and 3
// are hidden.
std::vector<Integer> TToolbarLayoutFixture::ShownIndexes(TcbBarControl* Window) {
  std::vector<Integer> Result;
  TcbBarItemLinks* Links = Window->GetItemLinks();
  for (Integer i = 0; i < Links->ShownItemCount(); ++i) Result.push_back(Links->ShownItems(i)->GetIndex());
  return Result;
}

// A link counts as placed when its rectangle has positive width; cut-off links have zero or
// negative width.
Integer TToolbarLayoutFixture::PlacedCount(TcbBarControl* Window) {
  Integer Result = 0;
  TcbBarItemLinks* Links = Window->GetItemLinks();
  for (Integer i = 0; i < Links->ShownItemCount(); ++i)
    if (Links->ShownItems(i)->GetItemRect().Width() > 0) ++Result;
  return Result;
}

}  // namespace toolbars::testing
