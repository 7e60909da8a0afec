// Shared by the tests of toolbar windows and dock sites: an item class of
// fixed size (its control as wide and high as the item says), registered
// for the tests, and a fixture with a shown form, a manager and toolbar
// windows of such items.
#pragma once

#include <vector>

#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/tests/toolbars_test_support.h"

namespace toolbars::testing {

class TBoxItem : public TcbBarItem {
  PLAT_DECLARE_CLASS(TBoxItem, TcbBarItem)
  using TcbBarItem::TcbBarItem;
  Integer BoxWidth = 20;
  Integer BoxHeight = 22;
};

class TBoxControl : public TcbBarItemControl {
  PLAT_DECLARE_CLASS(TBoxControl, TcbBarItemControl)
  using TcbBarItemControl::TcbBarItemControl;
  Integer GetWidth() const override { return Box()->BoxWidth; }
  Integer GetHeight() const override { return Box()->BoxHeight; }
  Integer GetMinWidth() const override { return 10; }
  Integer GetMinHeight() const override { return 10; }

 private:
  TBoxItem* Box() const { return static_cast<TBoxItem*>(GetItem()); }
};

// One item: its size, whether its link starts a group, its alignment.
struct TBox {
  Integer W = 20;
  Integer H = 22;
  bool BeginGroup = false;
  TcbBarItemAlign Align = iaLeft;
};

// The form of the committed description shaped like the editor's main
// window: a manager with the menu bar "Main" and the bar "Toolbar" docked
// at the top.
class TEditorBarsForm : public plat::TForm {
  PLAT_DECLARE_CLASS(TEditorBarsForm, plat::TForm)
  using plat::TForm::TForm;
};

class TToolbarLayoutFixture : public TToolbarsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds links of box items to Links.
  void AddBoxes(TcbBarItemLinks* Links, const std::vector<TBox>& Items);
  // A toolbar window of a new bar in Style (not placed by a dock site) with
  // this client size; MultiLine sets the bar's flag. The mark is off unless
  // a test turns it on.
  TcbBarControl* MakeWindow(TcbBarDockingStyle Style, const std::vector<TBox>& Items, Integer ClientWidth,
                            Integer ClientHeight, bool MultiLine = false);
  void FreeWindow(TcbBarControl* Window);
  // A shown bar of box items docked in Site (a side site of Style when nil)
  // at Row.
  TcbBar* DockBar(TcbBarDockingStyle Style, const std::vector<TBox>& Items, Integer Row,
                  TcbBarDockControl* Site = nullptr);
  // The editor-like form read from its description, shown; the form is
  // freed with the fixture.
  TEditorBarsForm* MakeEditorForm();
  // Indexes of the shown links whose controls start a line.
  static std::vector<Integer> Breaks(TcbBarControl* Window);
  // Collection indexes of the shown links.
  static std::vector<Integer> ShownIndexes(TcbBarControl* Window);
  // How many shown links got a rectangle.
  static Integer PlacedCount(TcbBarControl* Window);

  plat::TForm* FForm = nullptr;
  TcbBarManager* FManager = nullptr;
};

}  // namespace toolbars::testing
