// The main window's pictures with the built-in font.
#include "editor/tests/main_form_support.h"
#include "testing/golden.h"
#include "testing/picture_support.h"

namespace editortest {
namespace {

TEST_F(MainFormTest, TheWindowAtItsMinimumSizeWithoutADocument) {
  ztest::TDisplayGuard Display;
  Display.UseFixedMetricFonts();
  TRecordingMain* Form = MakeForm();
  Form->SetBounds(0, 0, 100, 100);  // the constraints keep the minimum
  TUITest::RunUntilIdle();
  EXPECT_EQ(Form->GetWidth(), 535);
  EXPECT_EQ(Form->GetHeight(), 441);
  EXPECT_TRUE(ztest::MatchesGolden(Form->GetHandle(), "golden/main_window_empty.png"));
}

}  // namespace
}  // namespace editortest
