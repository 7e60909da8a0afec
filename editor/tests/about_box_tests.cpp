// The about box.
#include "editor/about_form.h"
#include "editor/file_utils.h"
#include "editor/tests/dialog_test_support.h"
#include "platform/user/input.h"
#include "testing/golden.h"
#include "testing/picture_support.h"

namespace editortest {
namespace {

class AboutBoxTest : public DialogTest {};

TEST_F(AboutBoxTest, ShowsTheProductAndLinksToTheHelpPage) {
  // Fixed-metric fonts make the drawing independent of the fonts installed, so it can match the
  // golden picture.
  ztest::TDisplayGuard Display;
  Display.UseFixedMetricFonts();
  std::string Caption, Title, Address;
  bool Matched = false;
  TModalResult Result = mrNone;
  // The handler runs while the box is up; it only records what it reads, and the checks come after
  // ShowAboutBox returns.
  TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
    auto* Box = static_cast<TfrmAboutZandrel*>(Form);
    Caption = Box->GetCaption();
    Title = Box->lblTitle->GetCaption();
    Address = Box->lblHelpLink->GetURL();
    Matched = ztest::MatchesGolden(Box->GetHandle(), "golden/about_box.png");
    // OK is the default and the cancel button: Escape closes with OK.
    TUITest::PressKey(VK_ESCAPE);
    // Read after the key press, this is the result that Escape gave the box.
    Result = Box->GetModalResult();
  });
  ShowAboutBox();
  EXPECT_EQ(Caption, "About Morvane Zandrel");
  EXPECT_EQ(Title, "Morvane Zandrel 7.0");
  // The link points to the help index below the program's own folder.
  EXPECT_EQ(Address, ProgramFolder() + "help/index.html");
  EXPECT_TRUE(Matched);
  EXPECT_EQ(Result, mrOk);
}

}  // namespace
}  // namespace editortest
