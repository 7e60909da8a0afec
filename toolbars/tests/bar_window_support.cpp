// The test windows and the fixture of bar_window_support.h.
#include "toolbars/tests/bar_window_support.h"

namespace toolbars::testing {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TTestToolbar, TcbBarControl, nullptr)
PLAT_IMPLEMENT_CLASS(TTestMenu, TcbBarSubMenuControl, nullptr)

void TTestMenu::SetMarkState(Integer State) {
  // Only state 2 is acted on. After the base handles it, the recent-item limit is set to -1 and
  // the links are laid out again, so links the limit had hidden get cells.
  TcbBarSubMenuControl::SetMarkState(State);
  if (State != 2) return;
  GetItemLinks()->SetShownRecentCount(-1);
  RecalcBar();
}

void TBarWindowFixture::SetUp() {
  TToolbarsTest::SetUp();
  FForm = MakeForm();
  // Fixed bounds make window and screen positions the same in every test.
  FForm->SetBounds(50, 40, 400, 300);
  FManager = MakeManager(FForm);
}

void TBarWindowFixture::TearDown() {
  // The UI kit's objects are released before the base tear-down runs.
  TUITest::ReleaseAll();
  TToolbarsTest::TearDown();
}

TTestToolbar* TBarWindowFixture::MakeToolbar(const std::vector<std::string>& Captions) {
  // FBar is set first because MakeWindow passes it to the toolbar window's constructor.
  FBar = FManager->GetBars()->Add();
  return MakeWindow<TTestToolbar>(Captions, FBar->GetItemLinks());
}

TTestMenu* TBarWindowFixture::MakeMenu(const std::vector<std::string>& Captions) {
  auto* Menu = new TcbBarSubItem(FForm);
  TTestMenu* Window = MakeWindow<TTestMenu>(Captions, Menu->GetItemLinks());
  // MakeWindow has already laid the links out in a row. These fields are set afterwards, so
  // RecalcBar runs again to lay them out in a column with menu drawing.
  Window->Column = true;
  Window->DrawKind = dkMenu;
  Window->RecalcBar();
  return Window;
}

TcbBarItemControl* TBarWindowFixture::ControlOf(TCustomcbBarControl* Window, Integer Index) {
  return Window->GetItemLinks()->GetItem(Index)->GetControl();
}

TcbBarButton* TBarWindowFixture::ButtonOf(TCustomcbBarControl* Window, Integer Index) {
  return dynamic_cast<TcbBarButton*>(Window->GetItemLinks()->GetItem(Index)->GetItem());
}

std::string TBarWindowFixture::Selected(TCustomcbBarControl* Window) {
  TcbBarItemControl* Control = Window->GetSelectedControl();
  // Returns an empty string both when nothing is selected and when the selected control has no
  // item.
  return Control != nullptr && Control->GetItem() != nullptr ? Control->GetItem()->GetCaption() : "";
}

void TBarWindowFixture::Key(TCustomcbBarControl* Window, Word Key) {
  // SendMessage delivers the key straight to the window's handle and returns after it is handled.
  SendMessage(Window->GetHandle(), WM_KEYDOWN, Key, 0);
}

}  // namespace toolbars::testing
