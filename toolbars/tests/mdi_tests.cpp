// Multiple-document frames. The window system has no MDI frames and no
// system menus: with its answers nothing of this happens on a form with a
// main menu. A stand-in host presents the fixture's form as a frame and
// other forms as its children, with a system menu given as data, to run the
// frame manager's merging of the active child's menu, the system-menu item
// built from that menu, the main menu's caption buttons and the hooks' and
// form messages' MDI paths; every window, icon and message is real.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/forms/menus.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/clock.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "platform/user/nonclient.h"
#include "platform/user/settings.h"
#include "platform/user/user.h"
#include "testing/golden.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/bar_system.h"
#include "toolbars/internal/mdi.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// A child that keeps the system commands and activations it receives
// instead of acting on them.
class TRecordingChildForm : public TForm {
 public:
  using TForm::TForm;
  // Holds the WParam of each WM_SYSCOMMAND in arrival order. Tests compare it with the exact ids
  // they expect, such as {SC_CLOSE, kOddId} after two menu clicks.
  std::vector<WPARAM> Commands;
  Integer Activations = 0;
  // Destroys only the window handle and leaves the form object alive, so a test can make the
  // child's window go before, or without, freeing the form.
  void DropWindow() { DestroyHandle(); }
  void Dispatch(TMessage& Message) override {
    // A system command is recorded and returned before TForm::Dispatch, so SC_CLOSE or SC_RESTORE
    // from the caption buttons or system menu neither closes nor resizes the child.
    if (Message.Msg == WM_SYSCOMMAND) {
      Commands.push_back(Message.WParam);
      return;
    }
    // Counts the frame's click activation passed on.
    if (Message.Msg == WM_ACTIVATE && Message.WParam == WA_CLICKACTIVE) ++Activations;
    // Every other message, including the counted click activation, still gets the form's usual
    // handling.
    TForm::Dispatch(Message);
  }
};

// One entry of a stand-in menu.
struct TFakeEntry {
  std::string Text;
  UINT Id = 0;
  UINT Type = MFT_STRING;
  UINT State = 0;
  int SubMenu = -1;  // index of the host's menu it opens
  // Returned as hbmpItem only to a caller whose record is at least sizeof(MENUITEMINFO). The
  // system menu puts HBMMENU_POPUP_* values here for the window-button entries.
  intptr_t ItemBitmap = 0;
  // Handed out as hbmpChecked under MIIM_CHECKMARKS. "Always on top" uses the fixture's 8-pixel
  // tick, so its glyph is expected to be 8 wide.
  HBITMAP Checked = nullptr;
  HBITMAP Unchecked = nullptr;
  HBITMAP Bitmap = nullptr;  // of an MFT_BITMAP entry
};

// Answers every MDI and menu query from plain fields. Frame is the only frame, windows listed in
// Children are its children, Active and Maximized describe the client's current child, and Menus
// holds menu contents addressed by handle index.
class TFakeMDIHost : public internal::TMDIHost {
 public:
  // The only window for which MDIClientOf reports a client. SetUp points it at the fixture's form.
  HWND Frame = nullptr;
  std::vector<HWND> Children;
  // Reported only when MDIGetActive is asked about Client(). Tests set it, with Maximized, before
  // the message or UpdateMDIMenu call that makes the manager look.
  HWND Active = nullptr;
  // Counts only for the Active window, so IsZoomed is false for every other child even while this
  // is true.
  bool Maximized = false;
  // False makes GetSystemMenu return null for every child. The caption-button test uses this to
  // make the MDI buttons disappear.
  bool WithSystemMenu = true;
  // Returned for any known menu whatever its entries hold. The double-click test switches it to
  // SC_MAXIMIZE.
  UINT DefaultItem = SC_CLOSE;
  // Menus[0] is every child's system menu.
  std::vector<std::vector<TFakeEntry>> Menus;

  // A fixed handle value that is never a created window. It is only ever compared for equality, in
  // MDIClientOf and MDIGetActive.
  static HWND Client() { return reinterpret_cast<HWND>(intptr_t(0x4D440000)); }
  // Encodes an index into Menus by adding it to a fixed base. MenuOf subtracts the same base, so
  // MenuHandle(3) maps back to Menus[3].
  static HMENU MenuHandle(size_t Index) { return reinterpret_cast<HMENU>(intptr_t(0x4D450000 + Index)); }

  // A null window gives null even when Frame itself is still null.
  HWND MDIClientOf(HWND Wnd) override { return Wnd != nullptr && Wnd == Frame ? Client() : nullptr; }
  HWND MDIGetActive(HWND Wnd) override { return Wnd == Client() ? Active : nullptr; }
  // Only listed children have a frame. Tests erase or clear Children as a child's window goes, so
  // the host stops treating it as a child.
  HWND MDIFrameOf(HWND Wnd) override { return IsChild(Wnd) ? Frame : nullptr; }
  bool IsZoomed(HWND Wnd) override { return Wnd != nullptr && Wnd == Active && Maximized; }
  // Every child shares Menus[0] as its system menu; the revert flag is ignored. The result is null
  // when no menus were built or WithSystemMenu is false.
  HMENU GetSystemMenu(HWND Wnd, BOOL) override {
    return IsChild(Wnd) && WithSystemMenu && !Menus.empty() ? MenuHandle(0) : nullptr;
  }
  // Gives -1 for a handle that does not map into Menus.
  int GetMenuItemCount(HMENU Menu) override {
    const std::vector<TFakeEntry>* Entries = MenuOf(Menu);
    return Entries != nullptr ? int(Entries->size()) : -1;
  }
  // Fills only the fields whose fMask bits are set, much as the window system does, so the reader
  // sees exactly what it asked for.
  BOOL GetMenuItemInfo(HMENU Menu, UINT Item, BOOL ByPosition, MENUITEMINFO* Info) override {
    const TFakeEntry* Entry = EntryAt(Menu, Item);
    // Only lookups by position are answered. A lookup by command, an out-of-range position or a
    // missing record fails with FALSE and leaves the record untouched.
    if (Entry == nullptr || !ByPosition || Info == nullptr) return FALSE;
    if ((Info->fMask & MIIM_STATE) != 0) Info->fState = Entry->State;
    if ((Info->fMask & MIIM_ID) != 0) Info->wID = Entry->Id;
    // A SubMenu index becomes a handle through MenuHandle. This lets the reader follow "Mo&re"
    // into Menus[1] and down the chain of levels.
    if ((Info->fMask & MIIM_SUBMENU) != 0)
      Info->hSubMenu = Entry->SubMenu >= 0 ? MenuHandle(size_t(Entry->SubMenu)) : nullptr;
    if ((Info->fMask & MIIM_CHECKMARKS) != 0) {
      Info->hbmpChecked = Entry->Checked;
      Info->hbmpUnchecked = Entry->Unchecked;
    }
    // A bitmap entry hands its bitmap through dwTypeData and leaves cch alone. A string entry
    // copies its text into the caller's buffer, capped by cch, and sets cch to the number of bytes
    // copied.
    if ((Info->fMask & MIIM_TYPE) != 0) {
      Info->fType = Entry->Type;
      if ((Entry->Type & MFT_BITMAP) != 0)
        Info->dwTypeData = reinterpret_cast<char*>(Entry->Bitmap);
      else
        Info->cch = UINT(CopyText(Entry->Text, Info->dwTypeData, int(Info->cch)));
    }
    // Only the long record has the item bitmap.
    if (Info->cbSize >= sizeof(MENUITEMINFO)) Info->hbmpItem = reinterpret_cast<HBITMAP>(Entry->ItemBitmap);
    return TRUE;
  }
  // Works only by position; any other lookup reads as empty text with length 0.
  int GetMenuString(HMENU Menu, UINT Item, char* Text, int Max, UINT Flags) override {
    const TFakeEntry* Entry = (Flags & MF_BYPOSITION) != 0 ? EntryAt(Menu, Item) : nullptr;
    return Entry != nullptr ? CopyText(Entry->Text, Text, Max) : 0;
  }
  // Every menu reports the same default item, so a test changes the default by setting the
  // DefaultItem field.
  UINT GetMenuDefaultItem(HMENU Menu, UINT, UINT) override {
    return MenuOf(Menu) != nullptr ? DefaultItem : UINT(-1);
  }
  // Works only by command id and reports just the grey, disabled and check bits of the first
  // matching entry. The caption-button test edits the State of the Close and Restore entries to
  // drive MDIButtonEnabled.
  UINT GetMenuState(HMENU Menu, UINT Id, UINT Flags) override {
    const std::vector<TFakeEntry>* Entries = MenuOf(Menu);
    // An unknown menu, a lookup by position or an id with no entry all give UINT(-1).
    if (Entries == nullptr || (Flags & MF_BYPOSITION) != 0) return UINT(-1);
    for (const TFakeEntry& Entry : *Entries)
      if (Entry.Id == Id) return Entry.State & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    return UINT(-1);
  }

 private:
  // A window counts as a child only while its handle is in Children.
  bool IsChild(HWND Wnd) const {
    return Wnd != nullptr && std::find(Children.begin(), Children.end(), Wnd) != Children.end();
  }
  // A negative or past-the-end index gives null, so no handle except one from MenuHandle maps to a
  // menu; a null handle gives a negative index.
  const std::vector<TFakeEntry>* MenuOf(HMENU Menu) const {
    const intptr_t Index = reinterpret_cast<intptr_t>(Menu) - 0x4D450000;
    return Index >= 0 && size_t(Index) < Menus.size() ? &Menus[size_t(Index)] : nullptr;
  }
  // Both the menu handle and the position are bounds-checked, so callers only need to test the
  // result for null.
  const TFakeEntry* EntryAt(HMENU Menu, UINT Item) const {
    const std::vector<TFakeEntry>* Entries = MenuOf(Menu);
    return Entries != nullptr && Item < Entries->size() ? &(*Entries)[Item] : nullptr;
  }
  // As the window system copies: at most Max - 1 bytes, cut anywhere.
  static int CopyText(const std::string& Source, char* Text, int Max) {
    // A null buffer or a size of zero copies nothing and returns 0, so no terminator is written
    // out of bounds.
    if (Text == nullptr || Max <= 0) return 0;
    // With the 1,200-byte long entry and Max 1024, Length is 1023. Since every character is two
    // bytes, the last byte copied is the first half of a pair, and the reader must drop it.
    const size_t Length = std::min(Source.size(), size_t(Max - 1));
    std::memcpy(Text, Source.data(), Length);
    Text[Length] = '\0';
    return int(Length);
  }
};

// Ids for the system menu's own entries, distinct from the SC_* values, so Commands shows which of
// those entries was chosen.
constexpr UINT kOnTopId = 0x0100, kLongId = 0x0110, kPictureId = 0x0120, kOddId = 0x0130;

// Builds a frame form with a main menu of "&File" and "&Window", installs FHost as the MDI host,
// and supplies helpers that add children and activate them.
class MDITest : public TToolbarLayoutFixture {
 protected:
  void SetUp() override {
    // The pictures are of the window system's own menu font, whatever an
    // earlier test chose.
    ResetSystemParameters();
    // The base setup runs before the host is installed, and Frame is then read from the fixture's
    // form.
    TToolbarLayoutFixture::SetUp();
    // Keeps the previously installed host so TearDown can put it back.
    FSavedHost = internal::SetMDIHost(&FHost);
    FHost.Frame = FForm->GetHandle();
    // A tick on white.
    std::vector<uint32_t> Tick(8 * 8, 0xFFFFFF);
    // For x from 1 to 6 the row is 3+x while x < 3 (rows 4 and 5), then 8-x (rows 5, 4, 3, 2).
    // This draws a short stroke down and a longer one up, and index row*8+x picks the pixel.
    for (int x = 1; x < 7; ++x) Tick[size_t((x < 3 ? 3 + x : 8 - x) * 8 + x)] = 0;
    // An 8 by 8, 32-bit bitmap used as the check mark of "Always on top".
    FCheckMark = CreateBitmap(8, 8, 1, 32, Tick.data());
    // A 12 by 10 bitmap without pixel data. Its width, 12, is the glyph width expected for the
    // Picture entry.
    FPicture = CreateBitmap(12, 10, 1, 32, nullptr);
    // BuildSystemMenu stores FCheckMark and FPicture in its entries, so it must run after both
    // bitmaps exist.
    BuildSystemMenu();
    FFrameMenu = MakeMainMenu(FManager, FForm, {"&File", "&Window"});
  }
  void TearDown() override {
    // The window system's answers again before the forms go.
    internal::SetMDIHost(FSavedHost);
    // Clears any MDI-button press left by a test so it cannot carry into the next one.
    internal::MDIButtonState = {};
    // Tests switch IsWin98OrW2K; the value captured when the fixture was built is put back.
    IsWin98OrW2K = FSavedWin98;
    TToolbarLayoutFixture::TearDown();
    // Icons and bitmaps are freed only after the base teardown, once the forms that use them are
    // gone.
    for (HICON Icon : FIcons) DestroyIcon(Icon);
    DeleteObject(FCheckMark);
    DeleteObject(FPicture);
  }

  void BuildSystemMenu() {
    // Grows by two bytes per pass until it reaches 1,200 bytes, which is 600 two-byte characters.
    std::string Long;
    while (Long.size() < 1200) Long += "\xC3\xA9";  // two-byte characters across the 1,024-byte buffer
    // Menus[0] has 12 entries. Tests reach Restore as [0][0], Close as [0][5] and the long entry
    // as [0][9]. The two separators produce no links, so the reader yields 10 commands.
    FHost.Menus.push_back({
        {"&Restore", SC_RESTORE, MFT_STRING, MFS_GRAYED, -1, HBMMENU_POPUP_RESTORE},
        {"&Move", SC_MOVE},
        {"Mi&nimize", SC_MINIMIZE, MFT_STRING, 0, -1, HBMMENU_POPUP_MINIMIZE},
        {"Ma&ximize", SC_MAXIMIZE, MFT_STRING, MF_DISABLED, -1, HBMMENU_POPUP_MAXIMIZE},
        {"", 0, MFT_SEPARATOR},
        {"&Close\tCtrl+F4", SC_CLOSE, MFT_STRING, 0, -1, HBMMENU_POPUP_CLOSE},
        {"", 0, MFT_SEPARATOR},
        {"Always on &top", kOnTopId, MFT_STRING, MFS_CHECKED, -1, 0, FCheckMark, nullptr},
        {"Mo&re", 0, MFT_STRING, 0, 1},
        {Long, kLongId},
        {"Picture", kPictureId, MFT_BITMAP, 0, -1, 0, nullptr, nullptr, FPicture},
        {"Odd\tNot a key", kOddId},
    });
    // A chain of sub-menus deeper than the reader follows.
    for (int Level = 1; Level <= 20; ++Level)
      FHost.Menus.push_back({{"Level " + std::to_string(Level), 0, MFT_STRING, 0, Level + 1}});
    // Menus[1] to Menus[20] each hold one "Level n" entry that opens the next menu. Level 20 opens
    // Menus[21], which holds the single "Bottom" command.
    FHost.Menus.push_back({{"Bottom", 0x200}});
  }

  // Adds a main-menu bar to Manager with one sub-item per title, owned by Owner. It runs until
  // idle so the bar's control exists before tests read item rectangles.
  TcbBar* MakeMainMenu(TcbBarManager* Manager, TForm* Owner, const std::vector<std::string>& Titles) {
    TcbBar* Bar = Manager->GetBars()->Add();
    Bar->SetCaption("Menu");
    Bar->SetIsMainMenu(true);
    for (const std::string& Title : Titles) {
      auto* Item = new TcbBarSubItem(Owner);
      Item->SetCaption(Title);
      Bar->GetItemLinks()->Add()->SetItem(Item);
    }
    Bar->SetDockingStyle(dsTop);
    Bar->SetVisible(true);
    TUITest::RunUntilIdle();
    return Bar;
  }

  struct TChild {
    // Created without an owner and adopted by the fixture. A test that frees it first must call
    // ForgetForm.
    TRecordingChildForm* Form;
    TcbBarManager* Manager;
    TcbBar* Menu;
    HWND Wnd() const { return Form->GetHandle(); }
  };
  // A child form with its own manager and main menu (with a hidden link),
  // showing a small blue icon.
  TChild MakeChild(const std::string& Name, const std::vector<std::string>& Titles, Integer Left = 100) {
    // The form is created without an owner and handed to the fixture through AdoptForm.
    auto* Form = new TRecordingChildForm(nullptr);
    Form->SetName(Name);
    AdoptForm(Form);
    Form->SetBounds(Left, 120, 300, 200);
    TcbBarManager* Manager = MakeManager(Form);
    TcbBar* Menu = MakeMainMenu(Manager, Form, Titles);
    auto* Hidden = new TcbBarButton(Form);
    Hidden->SetCaption("Hidden");
    TcbBarItemLink* Link = Menu->GetItemLinks()->Add();
    Link->SetItem(Hidden);
    // The hidden link stays in the child's menu, yet no expected frame title contains "Hidden".
    // This checks that merging copies only visible links.
    Link->SetVisible(false);
    Form->Show();
    TUITest::RunUntilIdle();
    // The handle is registered as a child only after the form is shown, so the host treats it as
    // an ordinary window until then.
    FHost.Children.push_back(Form->GetHandle());
    // The small icon is set only after registration, on a window the host already treats as a
    // child.
    SendMessage(Form->GetHandle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(MakeIcon()));
    return {Form, Manager, Menu};
  }
  HICON MakeIcon() {
    std::vector<uint32_t> Pixels(16 * 16, 0x0000C0);
    // Pixels i*16+i and i*16+15-i paint both diagonals of the 16 by 16 square, drawing an X across
    // the background.
    for (int i = 0; i < 16; ++i) Pixels[size_t(i * 16 + i)] = Pixels[size_t(i * 16 + 15 - i)] = 0xFFFF00;
    HBITMAP Color = CreateBitmap(16, 16, 1, 32, Pixels.data());
    HBITMAP Mask = CreateBitmap(16, 16, 1, 1, nullptr);
    ICONINFO Info{TRUE, 0, 0, Mask, Color};
    HICON Icon = CreateIconIndirect(&Info);
    // CreateIconIndirect copies the colour and mask bitmaps into the icon, so both can be deleted
    // at once.
    DeleteObject(Color);
    DeleteObject(Mask);
    // Kept so TearDown can destroy every icon made.
    FIcons.push_back(Icon);
    return Icon;
  }

  // The child becomes the frame's active child, maximised or not, as the
  // window system tells the child's window.
  void Activate(const TChild& Child, bool Maximized) {
    // The host's answers change first, so anything that reads the host while handling the message
    // below sees the new active child and its state.
    FHost.Active = Child.Wnd();
    FHost.Maximized = Maximized;
    SendMessage(Child.Wnd(), WM_CHILDACTIVATE, 0, 0);
    TUITest::RunUntilIdle();
  }

  // The frame's main-menu titles, "<system>" for the system-menu item.
  std::vector<std::string> FrameTitles() const {
    // Lists the frame menu's titles in link order; the system-menu item's caption is never
    // compared, only its place.
    std::vector<std::string> Titles;
    TcbBarItemLinks* Links = FFrameMenu->GetItemLinks();
    for (Integer i = 0; i < Links->GetCount(); ++i) {
      TcbBarItem* Item = Links->GetItem(i)->GetItem();
      // The system item is recognised by its type, whatever caption it carries.
      Titles.push_back(dynamic_cast<TSystemMenuSubItem*>(Item) != nullptr ? "<system>" : Item->GetCaption());
    }
    return Titles;
  }
  TSystemMenuSubItem* SystemItem() const {
    TcbBarItemLinks* Links = FFrameMenu->GetItemLinks();
    // Only the first link is checked, because every expectation puts "<system>" at the front when
    // it is present.
    return Links->GetCount() > 0 ? dynamic_cast<TSystemMenuSubItem*>(Links->GetItem(0)->GetItem()) : nullptr;
  }
  TcbBarControl* MenuWindow() const { return FManager->MainMenuControl(); }
  // Integer halves: the rectangle (10, 0, 30, 20) gives (20, 10).
  static TPoint Centre(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

  TFakeMDIHost FHost;
  TcbBar* FFrameMenu = nullptr;
  HBITMAP FCheckMark = nullptr;
  HBITMAP FPicture = nullptr;

 private:
  internal::TMDIHost* FSavedHost = nullptr;
  // Captured when the fixture is constructed, before any test changes the flag.
  bool FSavedWin98 = IsWin98OrW2K;
  std::vector<HICON> FIcons;
};

using VS = std::vector<std::string>;

// Checks that with the window system's own answers nothing merges, though FHost would report an
// active, maximised child.
TEST_F(MDITest, TheWindowSystemsAnswersMakeNoFrameAndNoSystemMenuItem) {
  TChild Child = MakeChild("Child", {"&Edit"});
  // A null host means the window system's answers. The fake returned here is put back at the end
  // of the test.
  internal::TMDIHost* Fake = internal::SetMDIHost(nullptr);
  // FHost's fields are set anyway, to show that they are not consulted while the fake is out.
  FHost.Active = Child.Wnd();
  FHost.Maximized = true;
  SendMessage(Child.Wnd(), WM_CHILDACTIVATE, 0, 0);
  SendMessage(Child.Wnd(), WM_MDIACTIVATE, 0, reinterpret_cast<LPARAM>(Child.Wnd()));
  FManager->UpdateMDIMenu();
  TUITest::RunUntilIdle();
  EXPECT_FALSE(FManager->IsMDIFrame());
  EXPECT_FALSE(Child.Manager->IsMDIChild());
  EXPECT_EQ(FManager->ActiveMDIChild(), nullptr);
  EXPECT_FALSE(FManager->GetMDIChildMaximized());
  EXPECT_FALSE(MenuWindow()->HasMDIButtons());
  EXPECT_EQ(FrameTitles(), (VS{"&File", "&Window"}));
  // The child's menu stays shown because nothing merged it into the frame.
  EXPECT_TRUE(Child.Menu->GetVisible());
  internal::SetMDIHost(Fake);
}

// Each case activates a child, then flips its maximised state, and checks the frame's titles and
// whether the child's own bar is shown.
TEST_F(MDITest, MaximisingRestoringAndAlwaysMergeMergeTheChildsMenu) {
  struct TCase {
    const char* Name;
    bool AlwaysMerge;
    bool ByEvent;  // OnMenuMerge assigned
    bool Maximized;
    VS Active;  // the frame's titles while the child is active
    bool ChildMenuShown;
    VS Toggled;  // after the maximised state flips
    bool ToggledChildMenuShown;
  };
  // When maximised, the frame gains "<system>" in front and the child's titles after its own, and
  // the child's bar hides. AlwaysMerge merges a restored child without the system item. With
  // OnMenuMerge set, only the system item is added, and the handler runs with true, then false.
  const TCase Cases[] = {
      {"maximised", false, false, true, {"<system>", "&File", "&Window", "&Edit", "&View"}, false,
       {"&File", "&Window"}, true},
      {"restored", false, false, false, {"&File", "&Window"}, true,
       {"<system>", "&File", "&Window", "&Edit", "&View"}, false},
      {"always merged", true, false, false, {"&File", "&Window", "&Edit", "&View"}, false,
       {"<system>", "&File", "&Window", "&Edit", "&View"}, false},
      {"by the event", false, true, true, {"<system>", "&File", "&Window"}, false, {"&File", "&Window"}, true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The case's index, taken from the pointer difference, gives each case its own child name:
    // Child0 to Child3.
    TChild Child = MakeChild(std::string("Child") + std::to_string(&Case - Cases), {"&Edit", "&View"});
    FManager->SetAlwaysMerge(Case.AlwaysMerge);
    std::vector<std::pair<TcbBarManager*, bool>> Merges;
    if (Case.ByEvent)
      FManager->OnMenuMerge = [&](TcbBarManager* Sender, TcbBarManager* ChildManager, bool AddItems) {
        EXPECT_EQ(Sender, FManager);
        Merges.emplace_back(ChildManager, AddItems);
      };
    // Taken before activation, so the test can show that hiding and showing the child's menu bar
    // neither moved nor resized the child.
    RECT Before{};
    GetWindowRect(Child.Wnd(), &Before);
    const TRect Recorded = Child.Form->GetBoundsRect();

    Activate(Child, Case.Maximized);
    EXPECT_EQ(FrameTitles(), Case.Active);
    EXPECT_EQ(Child.Menu->GetVisible(), Case.ChildMenuShown);
    EXPECT_EQ(FManager->GetActiveMDIChildHandle(), Child.Wnd());
    EXPECT_EQ(MenuWindow()->HasMDIButtons(), Case.Maximized);
    // The system item exists only while a child is maximised, and it must belong to this child.
    if (SystemItem() != nullptr) {
      EXPECT_EQ(SystemItem()->GetWindow(), Child.Wnd());
    }
    // The same child activates again with the opposite state, which exercises merging in one
    // direction and unmerging in the other.
    Activate(Child, !Case.Maximized);
    EXPECT_EQ(FrameTitles(), Case.Toggled);
    EXPECT_EQ(Child.Menu->GetVisible(), Case.ToggledChildMenuShown);
    if (Case.ByEvent) {
      // The handler must run twice, adding the child's items and then removing them, with the
      // child's manager both times.
      EXPECT_EQ(Merges, (std::vector<std::pair<TcbBarManager*, bool>>{{Child.Manager, true}, {Child.Manager, false}}));
    }
    // Hiding and showing the child's menu moved nothing.
    RECT After{};
    GetWindowRect(Child.Wnd(), &After);
    EXPECT_EQ(TRect(After), TRect(Before));
    EXPECT_EQ(Child.Form->GetBoundsRect(), Recorded);

    // The child goes: the frame's menu is its own again.
    FHost.Active = nullptr;
    // WParam names the child losing activation and LParam is 0, so no child activates in its
    // place.
    FHost.Maximized = false;
    // Cleared before the unmerge, so the next case starts from defaults and no handler refers to
    // this case's locals.
    FManager->SetAlwaysMerge(false);
    FManager->OnMenuMerge = nullptr;
    SendMessage(Child.Wnd(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Child.Wnd()), 0);
    TUITest::RunUntilIdle();
    EXPECT_EQ(FrameTitles(), (VS{"&File", "&Window"}));
    EXPECT_EQ(FManager->GetActiveMDIChildHandle(), nullptr);
  }
}

TEST_F(MDITest, SwitchingChildrenUnmergesTheOldOneFirst) {
  TChild First = MakeChild("First", {"&Edit"});
  // Placed 40 pixels to the right of the first child, so the two windows do not line up.
  TChild Second = MakeChild("Second", {"&Picture", "&Help"}, 140);
  Activate(First, true);
  EXPECT_EQ(FrameTitles(), (VS{"<system>", "&File", "&Window", "&Edit"}));
  Activate(Second, true);
  EXPECT_EQ(FrameTitles(), (VS{"<system>", "&File", "&Window", "&Picture", "&Help"}));
  // Switching children merged out the first child's titles and showed its bar again before the
  // second child's titles went in.
  EXPECT_TRUE(First.Menu->GetVisible());
  EXPECT_FALSE(Second.Menu->GetVisible());
  ASSERT_NE(SystemItem(), nullptr);
  EXPECT_EQ(SystemItem()->GetWindow(), Second.Wnd());
  // Only one system-menu item was left alive.
  Integer SystemItems = 0;
  // Counts system-menu items among the fixture's temporary items. A second one would mean the
  // first child's item was still alive.
  for (Integer i = 0; i < TempItemCount(); ++i)
    if (dynamic_cast<TSystemMenuSubItem*>(TempItem(i)) != nullptr) ++SystemItems;
  EXPECT_EQ(SystemItems, 1);
}

TEST_F(MDITest, AChildThatGoesTakesItsItemsFromTheFramesMenu) {
  // One pass destroys only the child's window and leaves the form; the other frees the whole form.
  for (bool WindowFirst : {false, true}) {
    SCOPED_TRACE(WindowFirst ? "window destroyed first" : "form freed");
    // The passes use different names because the form from the window-only pass lives on until
    // teardown.
    TChild Child = MakeChild(WindowFirst ? "Second" : "First", {"&Edit", "&View"});
    Activate(Child, true);
    ASSERT_EQ(FrameTitles(), (VS{"<system>", "&File", "&Window", "&Edit", "&View"}));
    FHost.Active = nullptr;
    FHost.Maximized = false;
    if (WindowFirst) {
      // The frame hears of it only when the next child activates.
      HWND Gone = Child.Wnd();
      // The host forgets the handle before it is destroyed, as the window system would.
      FHost.Children.erase(std::find(FHost.Children.begin(), FHost.Children.end(), Gone));
      Child.Form->DropWindow();
      TUITest::RunUntilIdle();
      // Nothing else reports the lost child in this pass, so the frame is asked to recheck.
      FManager->UpdateMDIMenu();
    } else {
      // The fixture must forget the form before it is deleted here, or teardown would free it a
      // second time.
      ForgetForm(Child.Form);
      delete Child.Form;
      TUITest::RunUntilIdle();
    }
    EXPECT_EQ(FrameTitles(), (VS{"&File", "&Window"}));
    EXPECT_EQ(SystemItem(), nullptr);
    EXPECT_EQ(FManager->GetActiveMDIChildHandle(), nullptr);
  }
}

// Merging runs handlers as it goes: the frame's OnItemLinkChange and
// OnItemLinkDelete as the frame's menu takes the system-menu item and the
// child's links and gives them back (after a maximised child, or one whose
// window is gone), and the child's OnBarVisibleChange as its own menu bar
// is hidden and shown again. One that frees the frame's menu bar, the
// frame's manager or form, or the child's, ends the merge there: nothing
// freed is touched again (the sanitizer build proves it), and what stays
// works on.
TEST_F(MDITest, AHandlerThatFreesDuringAMergeEndsIt) {
  // Which way a merge ends: the child activating, the frame being asked to recheck with no active
  // child, or the child's window having gone first.
  enum TRoad { rMerge, rUnmerge, rChildGone };
  enum THandler { hLinkChange, hLinkDelete, hChildMenuShown };
  enum TVictim { vFrameMenu, vFrameManager, vFrameForm, vChildManager, vChildForm };
  const struct {
    const char* Name;
    TRoad Road;
    THandler Handler;
    int Nth;  // the handler's event that frees
    TVictim Victim;
  } Cases[] = {
      {"merged, the system-menu item's command set frees the frame's form", rMerge, hLinkChange, 1,
       vFrameForm},
      {"merged, the first link copied frees the frame's menu bar", rMerge, hLinkChange, 2,
       vFrameMenu},
      {"merged, the first link copied frees the frame's manager", rMerge, hLinkChange, 2,
       vFrameManager},
      {"merged, the first link copied frees the child's form", rMerge, hLinkChange, 2, vChildForm},
      {"merged, the child's menu bar hidden frees the child's form", rMerge, hChildMenuShown, 1,
       vChildForm},
      {"merged, the child's menu bar hidden frees the frame's manager", rMerge, hChildMenuShown, 1,
       vFrameManager},
      {"unmerged, the system-menu item going frees the frame's menu bar", rUnmerge, hLinkDelete, 1,
       vFrameMenu},
      {"unmerged, the first link going frees the frame's manager", rUnmerge, hLinkDelete, 2,
       vFrameManager},
      {"unmerged, the first link going frees the child's manager", rUnmerge, hLinkDelete, 2,
       vChildManager},
      {"unmerged, the child's menu bar shown frees the child's form", rUnmerge, hChildMenuShown, 1,
       vChildForm},
      {"the child's window gone, the first link going frees the frame's form", rChildGone,
       hLinkDelete, 2, vFrameForm},
      {"the child's window gone, the first link going frees the frame's menu bar", rChildGone,
       hLinkDelete, 2, vFrameMenu},
  };
  // Every case frees the frame's form at its end, so each one rebuilds the form, manager and menu
  // below and repoints Frame.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    if (FForm == nullptr) {
      FForm = MakeForm();
      FForm->SetBounds(50, 40, 600, 400);
      FForm->Show();
      FHost.Frame = FForm->GetHandle();
    }
    if (FManager == nullptr) FManager = MakeManager(FForm);
    if (FFrameMenu == nullptr) FFrameMenu = MakeMainMenu(FManager, FForm, {"&File", "&Window"});
    TChild Child =
        MakeChild(std::string("Child") + std::to_string(&Case - Cases), {"&Edit", "&View"});
    // These copies are cleared by Free, so later code can tell which child objects survive the
    // merge.
    TRecordingChildForm* ChildForm = Child.Form;
    TcbBarManager* ChildManager = Child.Manager;
    // The unmerge and window-gone roads start from a child already merged while maximised.
    if (Case.Road != rMerge) {
      Activate(Child, true);
      ASSERT_EQ(FrameTitles(), (VS{"<system>", "&File", "&Window", "&Edit", "&View"}));
    }
    // Fired counts the handler's calls, and Free acts only on call number Nth. An Nth of 1 frees
    // on the system item's event, 2 on the first copied or removed link, and Freed keeps later
    // calls from freeing again.
    int Fired = 0;
    bool Freed = false;
    auto Free = [&] {
      if (Freed || ++Fired < Case.Nth) return;
      Freed = true;
      switch (Case.Victim) {
        case vFrameMenu:
          delete FFrameMenu;
          FFrameMenu = nullptr;
          break;
        case vFrameManager:
          // The pointer to the frame's menu bar is cleared along with its manager, and neither is
          // touched again.
          delete FManager;
          FManager = nullptr;
          FFrameMenu = nullptr;
          break;
        case vFrameForm:
          // The manager and menu-bar pointers go with the form. ForgetForm keeps teardown from
          // deleting the form a second time.
          ForgetForm(FForm);
          delete FForm;
          FForm = nullptr;
          FManager = nullptr;
          FFrameMenu = nullptr;
          break;
        case vChildManager:
          delete ChildManager;
          ChildManager = nullptr;
          break;
        case vChildForm:
          // The window system forgets the child as its window goes.
          FHost.Children.clear();
          FHost.Active = nullptr;
          ForgetForm(ChildForm);
          delete ChildForm;
          ChildForm = nullptr;
          ChildManager = nullptr;
          break;
      }
    };
    if (Case.Road == rChildGone) {
      // The window goes before any handler is set, so the only unmerge in this road is the
      // UpdateMDIMenu call below.
      FHost.Children.clear();
      FHost.Active = nullptr;
      FHost.Maximized = false;
      ChildForm->DropWindow();
      TUITest::RunUntilIdle();
    }
    // Handlers are set only after setup, so setup's own merging does not count toward Nth.
    switch (Case.Handler) {
      case hLinkChange:
        FManager->OnItemLinkChange = [&](TcbBarManager*, TcbBarItemLink*) { Free(); };
        break;
      case hLinkDelete:
        FManager->OnItemLinkDelete = [&](TcbBarManager*, TcbBarItemLink*) { Free(); };
        break;
      case hChildMenuShown:
        ChildManager->OnBarVisibleChange = [&](TcbBarManager*, TcbBar*) { Free(); };
        break;
    }
    switch (Case.Road) {
      case rMerge:
        Activate(Child, true);
        break;
      case rUnmerge:
        FHost.Active = nullptr;
        FHost.Maximized = false;
        FManager->UpdateMDIMenu();
        break;
      case rChildGone:
        FManager->UpdateMDIMenu();
        break;
    }
    TUITest::RunUntilIdle();
    // Proves that the chosen event really occurred during the merge.
    EXPECT_TRUE(Freed);
    // What stays works on: the frame's menu goes back to its own, and the
    // child's menu bar, hidden by a frame menu that stays, shows again.
    FHost.Children.clear();
    FHost.Active = nullptr;
    FHost.Maximized = false;
    // The handlers capture this pass's locals by reference, so they are removed from surviving
    // managers before those locals go.
    if (ChildManager != nullptr) ChildManager->OnBarVisibleChange = nullptr;
    if (FManager != nullptr) {
      FManager->OnItemLinkChange = nullptr;
      FManager->OnItemLinkDelete = nullptr;
      FManager->UpdateMDIMenu();
      if (FFrameMenu != nullptr) {
        EXPECT_EQ(FrameTitles(), (VS{"&File", "&Window"}));
        // The child's bar is checked only if its manager survived and its window was never
        // dropped.
        if (ChildManager != nullptr && Case.Road != rChildGone) {
          EXPECT_TRUE(Child.Menu->GetVisible());
        }
      }
    }
    // An aborted merge must not leave the mouse captured.
    EXPECT_EQ(GetCapture(), nullptr);
    // A child form that survived is freed here, after the fixture forgets it.
    if (ChildForm != nullptr) {
      ForgetForm(ChildForm);
      delete ChildForm;
    }
    if (FForm != nullptr) {
      ForgetForm(FForm);
      delete FForm;
      FForm = nullptr;
      FManager = nullptr;
      FFrameMenu = nullptr;
    }
    // Stops at the first failing case, so later cases cannot pile failures on top of a broken
    // state.
    if (HasFailure()) return;
  }
}

TEST_F(MDITest, TheSystemMenuBecomesCommandsReadSafely) {
  TChild Child = MakeChild("Child", {"&Edit"});
  Activate(Child, true);
  TSystemMenuSubItem* Item = SystemItem();
  ASSERT_NE(Item, nullptr);
  for (bool Extended : {false, true}) {
    SCOPED_TRACE(Extended ? "extended record" : "short record");
    // Chooses between the short and extended record. Only the extended record gets hbmpItem, which
    // is why the HBMMENU_POPUP_* entries have 16-pixel glyphs in one pass and none in the other.
    IsWin98OrW2K = Extended;
    Item->Rebuild();
    TcbBarItemLinks* Links = Item->GetItemLinks();
    // 12 entries less 2 separators gives 10 commands.
    ASSERT_EQ(Links->GetCount(), 10);
    struct TRow {
      const char* Caption;
      TShortCut ShortCut;
      bool Enabled;
      bool Down;
      bool BeginGroup;
      Integer GlyphWidth;  // 0: no glyph
    };
    const Integer Sys = Extended ? 16 : 0;
    // Text after a tab becomes the shortcut ("Ctrl+F4"), or nothing ("Not a key"). A greyed or
    // disabled state disables the command. A separator sets BeginGroup on the next link, and a
    // checked entry makes its button Down.
    const TRow Rows[] = {
        {"&Restore", 0, false, false, false, Sys},
        {"&Move", 0, true, false, false, 0},
        {"Mi&nimize", 0, true, false, false, Sys},
        {"Ma&ximize", 0, false, false, false, Sys},
        {"&Close", TShortCut(0x4000 | VK_F4), true, false, true, Sys},
        {"Always on &top", 0, true, true, true, 8},
        {"Mo&re", 0, true, false, false, 0},
        {nullptr, 0, true, false, false, 0},  // the long text
        {"Picture", 0, true, false, false, 12},
        {"Odd", 0, true, false, false, 0},
    };
    for (Integer i = 0; i < Links->GetCount(); ++i) {
      SCOPED_TRACE(i);
      const TRow& Row = Rows[i];
      TcbBarItemLink* Link = Links->GetItem(i);
      TcbBarItem* Command = Link->GetItem();
      if (Row.Caption != nullptr) {
        EXPECT_EQ(Command->GetCaption(), Row.Caption);
      }
      EXPECT_EQ(Command->GetShortCut(), Row.ShortCut);
      EXPECT_EQ(Command->GetEnabled(), Row.Enabled);
      EXPECT_EQ(Link->GetBeginGroup(), Row.BeginGroup);
      if (auto* Button = dynamic_cast<TcbBarButton*>(Command)) {
        EXPECT_EQ(Button->GetDown(), Row.Down);
      }
      // An empty glyph counts as width 0. The other widths are 16 for the HBMMENU_POPUP_* entries,
      // 8 for the tick and 12 for the picture.
      EXPECT_EQ(Command->GetGlyph()->GetEmpty() ? 0 : Command->GetGlyph()->GetWidth(), Row.GlyphWidth);
    }
    // The long text stops inside the buffer, at a whole character.
    const std::string Long = Links->GetItem(7)->GetItem()->GetCaption();
    // The host copied 1023 of the 1,200 bytes into the buffer. The half pair at the end was
    // dropped, leaving 1022 bytes that end on a whole pair.
    EXPECT_EQ(Long.size(), 1022u);
    EXPECT_EQ(Long.substr(Long.size() - 2), "\xC3\xA9");
    // The chain of sub-menus is followed 16 levels deep.
    auto* Sub = dynamic_cast<TCustomcbBarSubItem*>(Links->GetItem(6)->GetItem());
    Integer Filled = 0;
    while (Sub != nullptr && Sub->GetItemLinks()->GetCount() > 0) {
      ++Filled;
      Sub = dynamic_cast<TCustomcbBarSubItem*>(Sub->GetItemLinks()->GetItem(0)->GetItem());
    }
    // The loop counts "Mo&re" and Levels 1 to 15, giving 16. Level 16 is left empty, and the loop
    // stops on it.
    EXPECT_EQ(Filled, 16);
    ASSERT_NE(Sub, nullptr);
    EXPECT_EQ(Sub->GetCaption(), "Level 16");
  }

  // Choosing a command sends its id to the child.
  Item->GetItemLinks()->GetItem(4)->GetItem()->Click();
  Item->GetItemLinks()->GetItem(9)->GetItem()->Click();
  EXPECT_EQ(Child.Form->Commands, (std::vector<WPARAM>{SC_CLOSE, kOddId}));

  // The next rebuild frees the previous opening's items.
  std::vector<TcbBarItem*> Previous;
  // Hooks each current command's destruction so the rebuild can be shown to free all of them.
  for (Integer i = 0; i < Item->GetItemLinks()->GetCount(); ++i) Previous.push_back(Item->GetItemLinks()->GetItem(i)->GetItem());
  Integer Freed = 0;
  for (TcbBarItem* Command : Previous) Command->OnDestroy = [&Freed](TObject*) { ++Freed; };
  const Integer Count = TempItemCount();
  Item->Rebuild();
  EXPECT_EQ(Freed, Integer(Previous.size()));
  // An unchanged count shows that the rebuild replaced the old items instead of adding to them.
  EXPECT_EQ(TempItemCount(), Count);
  EXPECT_EQ(Item->GetItemLinks()->GetCount(), 10);
}

TEST_F(MDITest, TheIconOpensTheSystemMenuAndItsDoubleClickRunsTheDefault) {
  TChild Child = MakeChild("Child", {"&Edit", "&View"});
  Activate(Child, true);
  TSystemMenuSubItem* Item = SystemItem();
  ASSERT_NE(Item, nullptr);
  EXPECT_TRUE(ztest::MatchesGolden(MenuWindow()->GetHandle(), "golden/mdi_main_menu.png"));

  // The system item is link 0, and the child's icon is drawn in its rectangle.
  const TPoint Icon = Centre(FFrameMenu->GetItemLinks()->GetItem(0)->GetItemRect());
  // The menu as a child shows it: the window-button glyphs, no overlong text.
  IsWin98OrW2K = true;
  // Removes the long entry, index 9, so the picture shows only entries of ordinary length.
  FHost.Menus[0].erase(FHost.Menus[0].begin() + 9);
  // Time passes between clicks so this click is not paired with an earlier one.
  AdvanceTestClock(1000);
  TUITest::ClickAt(MenuWindow(), Icon.X, Icon.Y);
  auto* Menu = dynamic_cast<TcbBarSubMenuControl*>(Item->GetItemLinks()->GetBarControl());
  ASSERT_NE(Menu, nullptr);
  EXPECT_TRUE(ztest::MatchesGolden(Menu->GetHandle(), "golden/mdi_system_menu.png"));
  // Escape is pressed twice so that no menu is left open before the double click.
  TUITest::PressKey(VK_ESCAPE);
  TUITest::PressKey(VK_ESCAPE);
  TUITest::RunUntilIdle();

  FHost.DefaultItem = SC_MAXIMIZE;
  AdvanceTestClock(1000);
  // The double click sends the menu's default item to the child.
  TUITest::DoubleClickAt(MenuWindow(), Icon.X, Icon.Y);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Child.Form->Commands, (std::vector<WPARAM>{SC_MAXIMIZE}));
  // No bar control is left active after the double click.
  EXPECT_EQ(ActiveBarControl(), nullptr);
}

TEST_F(MDITest, CaptionButtonsOfAMaximisedChild) {
  TChild Child = MakeChild("Child", {"&Edit"});
  Activate(Child, true);
  TcbBarControl* Window = MenuWindow();
  ASSERT_TRUE(Window->HasMDIButtons());
  // For example, if both menu-size metrics were 18, each button would be 16 by 14.
  const Integer W = GetSystemMetrics(SM_CXMENUSIZE) - 2, H = GetSystemMetrics(SM_CYMENUSIZE) - 4;
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(Window->GetMDIButtonRect(i).Width(), W);
    EXPECT_EQ(Window->GetMDIButtonRect(i).Height(), H);
  }
  // Minimise and restore touch, and a 2-pixel gap comes before close, so with W of 16 the total
  // width is 50.
  EXPECT_EQ(Window->GetMDIButtonRect(1).Left, Window->GetMDIButtonRect(0).Right);
  EXPECT_EQ(Window->GetMDIButtonRect(2).Left, Window->GetMDIButtonRect(1).Right + 2);
  EXPECT_EQ(Window->MDIButtonsWidth(), 3 * W + 2);

  // A greyed Close in the child's system menu makes the close button
  // inactive; the restore button is always active.
  struct TEnabledCase {
    // Close's state decides whether the close button is enabled. Restore's state varies only to
    // show that it is ignored.
    UINT CloseState;
    UINT RestoreState;
    bool CloseEnabled;
  };
  // Close is enabled only when its entry is neither MF_GRAYED nor MF_DISABLED.
  for (const TEnabledCase& Case : {TEnabledCase{0, MFS_GRAYED, true}, TEnabledCase{MF_GRAYED, MFS_GRAYED, false},
                                   TEnabledCase{MF_DISABLED, 0, false}}) {
    FHost.Menus[0][5].State = Case.CloseState;
    FHost.Menus[0][0].State = Case.RestoreState;
    EXPECT_EQ(Window->MDIButtonEnabled(2), Case.CloseEnabled);
    EXPECT_TRUE(Window->MDIButtonEnabled(1));
  }
  // Close is greyed just for the picture, then set back.
  FHost.Menus[0][5].State = MF_GRAYED;
  Window->Invalidate();
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(Window->GetHandle(), "golden/mdi_close_inactive.png"));
  FHost.Menus[0][5].State = 0;

  // The restore button sends SC_RESTORE only when press and release hit it.
  const TPoint Restore = Centre(Window->GetMDIButtonRect(1));
  // Pressing on restore and releasing over close must send nothing and must release the capture.
  const TPoint Close = Centre(Window->GetMDIButtonRect(2));
  TUITest::MouseDown(Window, Restore.X, Restore.Y);
  EXPECT_EQ(GetCapture(), Window->GetHandle());
  TUITest::MouseMove(Window, Close.X, Close.Y);
  TUITest::MouseUp(Window, Close.X, Close.Y);
  EXPECT_TRUE(Child.Form->Commands.empty());
  EXPECT_EQ(GetCapture(), nullptr);
  AdvanceTestClock(1000);  // not a double click
  TUITest::MouseDown(Window, Restore.X, Restore.Y);
  TUITest::MouseUp(Window, Restore.X, Restore.Y);
  EXPECT_EQ(Child.Form->Commands, (std::vector<WPARAM>{SC_RESTORE}));
  // WM_CANCELMODE while a button is held lets it go.
  AdvanceTestClock(1000);
  // A press on close is held and then cancelled. The later release sends nothing, so SC_RESTORE
  // stays the only command.
  TUITest::MouseDown(Window, Close.X, Close.Y);
  ASSERT_TRUE(internal::MDIButtonState.Pressed);
  SendMessage(Window->GetHandle(), WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(internal::MDIButtonState.Pressed);
  EXPECT_EQ(GetCapture(), nullptr);
  TUITest::MouseUp(Window, Close.X, Close.Y);
  EXPECT_EQ(Child.Form->Commands.size(), 1u);

  // Without a system menu there are no MDI buttons.
  FHost.WithSystemMenu = false;
  // With no system menu, the maximised child offers no MDI buttons.
  EXPECT_FALSE(Window->HasMDIButtons());
}

TEST_F(MDITest, FormMessagesReachTheActiveChildAndTheChildsManager) {
  TChild Child = MakeChild("Child", {"&Edit"});
  Activate(Child, false);
  // The frame's activation goes on to its active child.
  SendMessage(FForm->GetHandle(), WM_ACTIVATE, WA_CLICKACTIVE, 0);
  EXPECT_EQ(Child.Form->Activations, 1);

  // A system colour change of the frame remakes its children's brushes,
  // not those of another form's manager.
  TForm* Other = MakeForm("Other");
  // Another form's manager, used to show that the frame's colour change does not reach it.
  TcbBarManager* OtherManager = MakeManager(Other);
  // Brushes are recorded first, so a change after the message shows they were remade.
  const HBRUSH ChildBrush = Child.Manager->GetFlatFaceBrush(), OtherBrush = OtherManager->GetFlatFaceBrush();
  SendMessage(FForm->GetHandle(), WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_NE(Child.Manager->GetFlatFaceBrush(), ChildBrush);
  EXPECT_EQ(OtherManager->GetFlatFaceBrush(), OtherBrush);

  // The child's floating bar follows the child's MDI activation.
  TcbBar* Floating = Child.Manager->GetBars()->Add();
  // A bar with no docking, so it gets its own floating window, whose visibility the test then
  // tracks.
  Floating->SetCaption("Tools");
  auto* Tool = new TcbBarButton(Child.Form);
  Tool->SetCaption("Tool");
  Floating->GetItemLinks()->Add()->SetItem(Tool);
  Floating->SetDockingStyle(dsNone);
  Floating->SetVisible(true);
  TUITest::RunUntilIdle();
  ASSERT_NE(Floating->GetControl(), nullptr);
  HWND Tools = Floating->GetControl()->GetHandle();
  // LParam names the child that activates, and WParam names the one that loses activation.
  SendMessage(Child.Wnd(), WM_MDIACTIVATE, 0, reinterpret_cast<LPARAM>(Child.Wnd()));
  EXPECT_TRUE(IsWindowVisible(Tools));
  SendMessage(Child.Wnd(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Child.Wnd()), 0);
  EXPECT_FALSE(IsWindowVisible(Tools));
  SendMessage(Child.Wnd(), WM_MDIACTIVATE, 0, reinterpret_cast<LPARAM>(Child.Wnd()));
  EXPECT_TRUE(IsWindowVisible(Tools));
}

TEST_F(MDITest, KeysOfAFrameGoToItsActiveChildAndAChildWithoutAMenuToTheFrame) {
  std::vector<std::string> Runs;
  // Adds a command under the menu's first title with the given shortcut. Clicking it records its
  // caption in Runs.
  const auto AddCommand = [&](TcbBar* Menu, TForm* Owner, const char* Caption, TShortCut ShortCut) {
    auto* Title = dynamic_cast<TcbBarSubItem*>(Menu->GetItemLinks()->GetItem(0)->GetItem());
    auto* Command = new TcbBarButton(Owner);
    Command->SetCaption(Caption);
    Command->SetShortCut(ShortCut);
    Command->OnClick = [&Runs, Caption](TObject*) { Runs.emplace_back(Caption); };
    Title->GetItemLinks()->Add()->SetItem(Command);
  };
  AddCommand(FFrameMenu, FForm, "Open", TShortCut(0x4000 | 'O'));
  TChild Child = MakeChild("Child", {"&Edit"});
  AddCommand(Child.Menu, Child.Form, "Cut", TShortCut(0x4000 | 'X'));
  Activate(Child, false);

  // The frame active: its active child's manager serves.
  SetActiveWindow(FForm->GetHandle());
  // With the frame active, the child's Ctrl+X runs, but the frame's own Ctrl+O does not.
  TUITest::RunUntilIdle();
  ASSERT_EQ(GetActiveWindow(), FForm->GetHandle());
  TUITest::PressKey('X', TShiftState{ssCtrl});
  TUITest::PressKey('O', TShiftState{ssCtrl});
  EXPECT_EQ(Runs, (VS{"Cut"}));

  // A child without a manager of its own: the frame's serves.
  Runs.clear();
  // A form without a manager, made a child of the frame. Its Ctrl+O reaches the frame's manager
  // instead.
  TForm* Plain = MakeForm("Plain");
  Plain->SetBounds(120, 130, 200, 100);
  Plain->Show();
  TUITest::RunUntilIdle();
  FHost.Children.push_back(Plain->GetHandle());
  // Showing the form made it the active window, which the key presses below depend on.
  ASSERT_EQ(GetActiveWindow(), Plain->GetHandle());
  TUITest::PressKey('O', TShiftState{ssCtrl});
  EXPECT_EQ(Runs, (VS{"Open"}));
}

}  // namespace
}  // namespace toolbars::testing
