// Shared by the toolbar tests: the fixture (test clock, default screen, the
// forms unit and the toolbar unit started, fixed-metric fonts), a form
// with a manager, small helpers, and the check of what must hold between a
// link collection and its lists.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/rtl/units.h"
#include "testing/controls_fixture.h"
#include "testing/picture_support.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/toolbars_unit.h"

namespace toolbars::testing {

// Checks what must hold between the collection and its lists.
inline void ExpectInvariants(TcbBarItemLinks* Links, const std::string& Step) {
  std::vector<TcbBarItemLink*> Available, Visible;
  for (Integer i = 0; i < Links->GetCount(); ++i) {
    TcbBarItemLink* Link = Links->GetItem(i);
    if (Link->GetItem() == nullptr || !Link->GetItem()->ActuallyVisible()) continue;
    Available.push_back(Link);
    if (Link->GetVisible()) Visible.push_back(Link);
  }
  ASSERT_EQ(Links->AvailableItemCount(), Integer(Available.size())) << Step;
  for (size_t i = 0; i < Available.size(); ++i) ASSERT_EQ(Links->AvailableItems(Integer(i)), Available[i]) << Step;
  ASSERT_EQ(Links->VisibleItemCount(), Integer(Visible.size())) << Step;
  for (size_t i = 0; i < Visible.size(); ++i) ASSERT_EQ(Links->VisibleItems(Integer(i)), Visible[i]) << Step;
  // The recent order holds every link exactly once.
  ASSERT_EQ(Links->RecentCount(), Links->GetCount()) << Step;
  std::set<TcbBarItemLink*> Seen;
  for (Integer i = 0; i < Links->RecentCount(); ++i) {
    TcbBarItemLink* Link = Links->RecentItems(i);
    ASSERT_EQ(Link->GetCollection(), Links) << Step;
    ASSERT_TRUE(Seen.insert(Link).second) << Step;
  }
  // Shown: all visible links, or the first of the recent order, in
  // collection order.
  std::vector<TcbBarItemLink*> Shown;
  if (Links->GetShownRecentCount() == -1) {
    Shown = Visible;
  } else {
    for (Integer i = 0; i < Links->RecentCount(); ++i) {
      TcbBarItemLink* Link = Links->RecentItems(i);
      if (Integer(Shown.size()) < Links->GetShownRecentCount() &&
          std::find(Visible.begin(), Visible.end(), Link) != Visible.end())
        Shown.push_back(Link);
    }
    std::sort(Shown.begin(), Shown.end(), [&](TcbBarItemLink* a, TcbBarItemLink* b) {
      return std::find(Visible.begin(), Visible.end(), a) < std::find(Visible.begin(), Visible.end(), b);
    });
  }
  ASSERT_EQ(Links->ShownItemCount(), Integer(Shown.size())) << Step;
  for (size_t i = 0; i < Shown.size(); ++i) ASSERT_EQ(Links->ShownItems(Integer(i)), Shown[i]) << Step;
}

class TToolbarsTest : public ztest::TControlsTest {
 protected:
  void SetUp() override {
    ztest::TControlsTest::SetUp();
    FDisplay.UseFixedMetricFonts();
    plat::InitializeUnit(plat::FormsUnit());
    plat::InitializeUnit(ToolbarsUnit());
  }
  void TearDown() override {
    Pump();
    FForms.clear();
    plat::FinalizeUnit(ToolbarsUnit());
    plat::FinalizeUnit(plat::FormsUnit());
    ztest::TControlsTest::TearDown();
  }

  // A bare form (not shown) with a manager on it; the form owns both.
  plat::TForm* MakeForm(const std::string& Name = "Form1") {
    auto* Form = new plat::TForm(nullptr);
    Form->SetName(Name);
    FForms.emplace_back(Form);
    return Form;
  }
  // The fixture frees Form with the others.
  void AdoptForm(plat::TForm* Form) { FForms.emplace_back(Form); }
  // For a form the test freed itself.
  void ForgetForm(plat::TForm* Form) {
    for (auto& Owned : FForms)
      if (Owned.get() == Form) (void)Owned.release();
  }
  TcbBarManager* MakeManager(plat::TForm* Form) {
    auto* Manager = new TcbBarManager(Form);
    Manager->SetName("cbBarManager1");
    return Manager;
  }

 private:
  ztest::TDisplayGuard FDisplay;
  std::vector<std::unique_ptr<plat::TForm>> FForms;
};

}  // namespace toolbars::testing
