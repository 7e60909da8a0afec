// The manager's dock sites are the form's outermost strips: the form's own
// aligned panels, made before the manager (as a form description reads them),
// lie inside them on every side, both when built in code and when read.
#include <memory>
#include <string>

#include "platform/forms/ext_ctrls.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "testing/form_descriptions.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_manager.h"
#include "toolbars/dock_control.h"
#include "toolbars/tests/toolbars_test_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// The fixture registers the panel class so that reading a form description can make panels by
// class name; it unregisters it before the base teardown.
class DockSiteOrderTest : public TToolbarsTest {
 protected:
  void SetUp() override {
    TToolbarsTest::SetUp();
    RegisterClass(TPanel::StaticClass());
  }
  void TearDown() override {
    UnRegisterClass(TPanel::StaticClass());
    TToolbarsTest::TearDown();
  }
};

// A 400x300 form with a panel on each side, then a manager with a bar on
// each of its four sites.
TForm* BuildForm() {
  auto* Form = new TForm(nullptr);
  Form->SetName("frmSites");
  Form->SetClientWidth(400);
  Form->SetClientHeight(300);
  struct Side {
    const char* Name;
    TAlign Align;
    TRect Bounds;
  };
  // The panels come before the manager in creation order, with bounds where alignment puts them in
  // the 400x300 client area: the left panel is 60 wide and the top panel 30 tall.
  for (const Side& S : {Side{"pnlLeft", alLeft, {0, 0, 60, 300}}, Side{"pnlTop", alTop, {0, 0, 400, 30}},
                        Side{"pnlRight", alRight, {340, 0, 400, 300}},
                        Side{"pnlBottom", alBottom, {0, 270, 400, 300}}}) {
    auto* Panel = new TPanel(Form);
    Panel->SetName(S.Name);
    Panel->SetParent(Form);
    Panel->SetBoundsRect(S.Bounds);
    Panel->SetAlign(S.Align);
  }
  // The manager is made after the panels, as in a form description, so its sites must still end up
  // outside them.
  auto* Manager = new TcbBarManager(Form);
  Manager->SetName("cbBarManager1");
  auto* Button = new TcbBarButton(Form);
  Button->SetName("btnOne");
  Button->SetCaption("One");
  // Each side gets one bar so that every site takes space; all four bars link the same button.
  for (TcbBarDockingStyle Style : {dsLeft, dsTop, dsRight, dsBottom}) {
    TcbBar* Bar = Manager->GetBars()->Add();
    // The numeric docking style makes each bar's caption distinct.
    Bar->SetCaption("Bar" + std::to_string(int(Style)));
    Bar->SetDockingStyle(Style);
    Bar->GetItemLinks()->Add()->SetItem(Button);
    Bar->SetVisible(true);
  }
  return Form;
}

// Takes ownership of Original: its description text is kept, the form is deleted, and a new form
// is read from the text and returned.
TForm* ReadBack(TForm* Original) {
  const std::string Text = ztest::DescriptionText(Original);
  delete Original;
  TMemoryStream Stream;
  Stream.WriteBuffer(Text.data(), Integer(Text.size()));
  // Rewinds the stream so reading starts at the text's first byte.
  Stream.SetPosition(0);
  auto* Form = new TForm(nullptr);
  ReadComponentFromStream(&Stream, Form);
  return Form;
}

TEST_F(DockSiteOrderTest, SitesLieOutsideTheFormsOwnAlignedPanels) {
  // Runs the same checks on the form built in code and on the same form read back from its
  // description.
  for (bool Read : {false, true}) {
    SCOPED_TRACE(Read ? "read from a description" : "built in code");
    TForm* Form = BuildForm();
    if (Read) Form = ReadBack(Form);
    AdoptForm(Form);
    TcbBarManager* Manager = GetBarManagerByForm(Form);
    ASSERT_NE(Manager, nullptr);
    auto Site = [&](TcbBarDockingStyle Style) { return Manager->GetBars()->GetDockControl(Style); };
    auto Panel = [&](const char* Name) { return static_cast<TControl*>(Form->FindComponent(Name)); };
    const TRect Client = Form->GetClientRect();
    const TRect Left = Site(dsLeft)->GetBoundsRect(), Top = Site(dsTop)->GetBoundsRect();
    const TRect Right = Site(dsRight)->GetBoundsRect(), Bottom = Site(dsBottom)->GetBoundsRect();
    // Every site must hold its bar, so that the edge checks below compare real strips.
    for (const TRect& R : {Left, Top, Right, Bottom}) ASSERT_GT(R.Width() * R.Height(), 0);
    EXPECT_EQ(Top.Top, 0);
    EXPECT_EQ(Bottom.Bottom, Client.Bottom);
    EXPECT_EQ(Left.Left, 0);
    EXPECT_EQ(Right.Right, Client.Right);
    // The left site starts at the top panel's bottom, so the top panel spans the full width
    // between the top site and the side sites.
    EXPECT_EQ(Left.Top, Panel("pnlTop")->GetBoundsRect().Bottom);
    EXPECT_EQ(Panel("pnlTop")->GetTop(), Top.Bottom);
    EXPECT_EQ(Panel("pnlBottom")->GetBoundsRect().Bottom, Bottom.Top);
    EXPECT_EQ(Panel("pnlLeft")->GetLeft(), Left.Right);
    EXPECT_EQ(Panel("pnlRight")->GetBoundsRect().Right, Right.Left);
    // Laid out again (a resize), the order holds.
    Form->SetClientWidth(500);
    // At width 500 the left site still starts at 0 and the left panel right after it, while the
    // right site ends at the new client width.
    EXPECT_EQ(Site(dsLeft)->GetLeft(), 0);
    EXPECT_EQ(Panel("pnlLeft")->GetLeft(), Site(dsLeft)->GetWidth());
    EXPECT_EQ(Site(dsRight)->GetBoundsRect().Right, Form->GetClientWidth());
  }
}

}  // namespace
}  // namespace toolbars::testing
