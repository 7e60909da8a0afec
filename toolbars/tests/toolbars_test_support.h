// Shared by the toolbar tests: the fixture (test clock, default screen, the
// forms unit and the toolbar unit started, fixed-metric fonts), a form
// with a manager, and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/rtl/units.h"
#include "testing/controls_fixture.h"
#include "testing/picture_support.h"
#include "toolbars/bar_globals.h"
#include "toolbars/bar_manager.h"

namespace toolbars::testing {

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
