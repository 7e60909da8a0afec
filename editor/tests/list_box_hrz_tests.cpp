// The list box whose horizontal scroll range follows its widest entry.
#include <memory>

#include "editor/list_box_hrz.h"
#include "editor/tests/dialog_test_support.h"
#include "platform/graphics/graphics_objects.h"
#include "testing/picture_support.h"

namespace editortest {
namespace {

class ListBoxHrzTest : public DialogTest {
 protected:
  // Each test gets its own shown 300x200 host form with a 120x100 list inside it. The host owns
  // the list.
  void SetUp() override {
    DialogTest::SetUp();
    FHost.reset(new TForm(Application));
    FHost->SetBounds(0, 0, 300, 200);
    FList = new TListBoxHrz(FHost.get());
    FList->SetParent(FHost.get());
    FList->SetBounds(10, 10, 120, 100);
    FHost->Show();
  }
  void TearDown() override {
    // Destroying the host also frees FList, which it owns, before the base fixture tears down.
    FHost.reset();
    DialogTest::TearDown();
  }
  // The width of Text followed by "XX" in the list's font.
  Integer Measured(const std::string& Text) {
    // A scratch canvas with the list's font copied onto it measures the text the way the list is
    // expected to measure its entries, with the "XX" padding.
    std::unique_ptr<TBitmap> Scratch(new TBitmap());
    Scratch->GetCanvas()->GetFont()->Assign(FList->GetFont());
    return Scratch->GetCanvas()->TextWidth(Text + "XX");
  }

  std::unique_ptr<TForm> FHost;
  TListBoxHrz* FList = nullptr;
};

TEST_F(ListBoxHrzTest, TheExtentFollowsTheWidestEntryThroughAddDeleteAndClear) {
  // With a tab width of 0 and then 12, the extent is always the widest entry's measure plus the
  // tab width. Clear sets it back to 0.
  for (Integer Tab : {0, 12}) {
    SCOPED_TRACE(Tab);
    FList->SetTabWidth(Tab);
    FList->GetItems()->Add("a");
    EXPECT_EQ(FList->GetCurrentWidth(), Measured("a") + Tab);
    FList->GetItems()->Add("abcdef");
    EXPECT_EQ(FList->GetCurrentWidth(), Measured("abcdef") + Tab);
    // A narrower insert leaves the extent alone.
    FList->GetItems()->Insert(0, "ab");
    EXPECT_EQ(FList->GetCurrentWidth(), Measured("abcdef") + Tab);
    // After the insert the order is "ab", "a", "abcdef", so index 2 is the widest entry. The
    // extent then falls to the widest of the rest.
    FList->GetItems()->Delete(2);  // "abcdef"
    EXPECT_EQ(FList->GetCurrentWidth(), Measured("ab") + Tab);
    FList->GetItems()->Delete(0);
    EXPECT_EQ(FList->GetCurrentWidth(), Measured("a") + Tab);
    FList->Clear();
    EXPECT_EQ(FList->GetCurrentWidth(), 0);
  }
}

TEST_F(ListBoxHrzTest, AFontChangeMeasuresEveryEntryAgain) {
  FList->GetItems()->Add("abcdef");
  FList->GetItems()->Add("a");
  const Integer Before = FList->GetCurrentWidth();
  FList->GetFont()->SetSize(FList->GetFont()->GetSize() * 2);
  // The tab width is left at its default here, and the expected extent has no tab added.
  EXPECT_EQ(FList->GetCurrentWidth(), Measured("abcdef"));
  EXPECT_GT(FList->GetCurrentWidth(), Before);
  // Measuring again after a smaller font shrinks the extent too.
  FList->GetFont()->SetSize(FList->GetFont()->GetSize() / 4);
  EXPECT_EQ(FList->GetCurrentWidth(), Measured("abcdef"));
  EXPECT_LT(FList->GetCurrentWidth(), Before);
}

}  // namespace
}  // namespace editortest
