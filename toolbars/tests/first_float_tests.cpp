// A floating toolbar's size: a bar that has never floated (no stored
// floating width) floats at its natural size, all its links in one row;
// a stored width still breaks the links into lines.
#include <vector>

#include "testing/ui/ui_test_kit.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

class FirstFloatTest : public TToolbarLayoutFixture {};

TEST_F(FirstFloatTest, ANeverFloatedBarShowsAllItsLinksInOneRow) {
  const struct {
    const char* Name;
    Integer Stored;
    std::vector<Integer> Breaks;
  } Cases[] = {
      {"never floated", 0, {}},
      {"one column stored", 20, {1, 2}},
      {"two columns stored", 45, {2}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TcbBar* Bar = FManager->GetBars()->Add();
    AddBoxes(Bar->GetItemLinks(), {{20, 22}, {20, 22}, {20, 22}});
    Bar->SetFloatLeft(300);
    Bar->SetFloatTop(200);
    Bar->SetFloatClientWidth(Case.Stored);
    Bar->SetDockingStyle(dsNone);
    Bar->SetVisible(true);
    TUITest::RunUntilIdle();
    TcbBarControl* Window = Bar->GetControl();
    ASSERT_NE(Window, nullptr);
    EXPECT_EQ(PlacedCount(Window), 3);
    EXPECT_EQ(Breaks(Window), Case.Breaks);
    if (Case.Stored == 0) {
      EXPECT_GE(Window->GetClientWidth(), 3 * 20);
    }
    FManager->GetBars()->Delete(Bar->GetIndex());
    TUITest::RunUntilIdle();
  }
}

}  // namespace
}  // namespace toolbars::testing
