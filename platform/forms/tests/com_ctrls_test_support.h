// Shared by the common-control classes' tests: the built-in font for stable
// pixels, the forms and common-control units started, and a form to put
// the controls on (shown by Show).
#pragma once

#include "platform/forms/com_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/tests/forms_test_support.h"
#include "platform/gdi/gdi.h"
#include "testing/ui/ui_test_kit.h"

namespace plat::testing {

class CommonControlsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    FSavedDisplay = GetDisplaySettings();
    TDisplaySettings Fixed = FSavedDisplay;
    Fixed.FixedMetricFonts = true;
    SetDisplaySettings(Fixed);
    InitializeUnit(FormsUnit());
    InitializeUnit(ComCtrlsUnit());
    FForm = new TForm(Application);
    FForm->SetBounds(40, 40, 420, 320);
  }
  void TearDown() override {
    delete FForm;
    FinalizeUnit(ComCtrlsUnit());
    FinalizeUnit(FormsUnit());
    SetDisplaySettings(FSavedDisplay);
    FormsTest::TearDown();
  }
  void Show() {
    FForm->Show();
    TUITest::RunUntilIdle();
  }

  TDisplaySettings FSavedDisplay;
  TForm* FForm = nullptr;
};

}  // namespace plat::testing
