// The toolbars popup and the customising popup.
#include "toolbars/bar_toolbars_popup.h"

#include "platform/controls/msgbox.h"
#include "platform/forms/forms.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/resources.h"
#include "platform/user/user.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_registry.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbBarToolbarsPopup, TcbBarSubMenuControl, nullptr)
PLAT_IMPLEMENT_CLASS(TcbBarCustomizingPopup, TcbBarSubMenuControl, nullptr)

namespace {

// The one customising popup now open: a new one closes it before taking its place, and both its
// destructor and DestroyWnd clear it.
TcbBarCustomizingPopup* ThePopup = nullptr;
// The link the customising entries act on, set by PrepareForLink. The static click and change
// handlers read it rather than their popup, and the delete entry clears it before freeing the
// link.
TcbBarItemLink* TheLink = nullptr;

// The paint-style entries are exclusive among themselves.
constexpr Integer kStyleGroup = -1000;
// Entry indices are also the entries' tags and their positions in kEntryStrings: 0 reset, 1
// delete, 2 name edit, 3 to 6 the paint styles in TcbBarPaintStyle order, 7 begin group, 8 visible
// and 9 most recently used.
constexpr Integer kNameEntry = 2;
constexpr Integer kFirstStyleEntry = 3;
constexpr Integer kBeginGroupEntry = 7;
constexpr Integer kVisibleEntry = 8;
constexpr Integer kRecentEntry = 9;

constexpr Integer kEntryStrings[] = {kStrPopupReset,          kStrPopupDelete,         kStrPopupName,
                                     kStrPopupDefaultStyle,   kStrPopupTextOnlyAlways, kStrPopupTextOnlyInMenus,
                                     kStrPopupImageAndText,   kStrPopupBeginGroup,     kStrPopupVisible,
                                     kStrPopupMostRecentlyUsed};

// Links owned by the popup window itself, with recent-item use turned off.
TcbBarItemLinks* MakeOwnLinks(TcbBarManager* Manager, TcbBarSubMenuControl* Window) {
  auto* Links = new TcbBarItemLinks(Manager);
  Links->SetOwnerObject(Window);
  Links->SetUseRecentItems(false);
  return Links;
}

}  // namespace

TcbBarCustomizingPopup* CurrentCustomizingPopup() { return ThePopup; }

TcbBarItemLink* CurrentCustomizingLink() { return TheLink; }

// --- The toolbars popup ------------------------------------------------------------------------

TcbBarToolbarsPopup::TcbBarToolbarsPopup(TcbBarManager* AOwner) : TcbBarSubMenuControl(AOwner) {
  // Temporary items from earlier popups that are no longer used go before this popup adds its own.
  FreeUnusedTempItems();
  SetItemLinks(MakeOwnLinks(AOwner, this));
  FItemLinks->SetBarControl(this);
  // The manager fills the links here. The program's OnShowToolbarsPopup handler runs inside this
  // call, so anything it frees is gone when the constructor returns.
  AOwner->BuildToolbarsPopup(FItemLinks);
}

TcbBarToolbarsPopup::~TcbBarToolbarsPopup() {
  // The window goes before the links its controls show.
  if (HandleAllocated() && !FClosing) {
    FClosing = true;
    DestroyHandle();
  }
  DestroyControls();
  // The pointer is kept first, because after SetItemLinks(nullptr) FItemLinks no longer reaches
  // the links that are deleted below.
  TcbBarItemLinks* Links = FItemLinks;
  SetItemLinks(nullptr);
  // Freeing links frees the window still set in them.
  Links->SetBarControl(nullptr);
  delete Links;
}

void ShowToolbarsPopup(TcbBarManager* Manager, TPoint ScreenPoint) {
  if (Manager == nullptr || Manager->IsCustomizing()) return;
  // Building the entries fires OnShowToolbarsPopup, which may free the
  // manager (or its form), and the popup it owns with it.
  TcbBarToolbarsPopup* Popup = nullptr;
  // If the manager does not outlive the construction, Popup may already be freed, so it is not
  // touched.
  if (!Survives(Manager, [&] { Popup = new TcbBarToolbarsPopup(Manager); })) return;
  // A manager that built no entries gets nothing shown.
  if (Popup->GetItemLinks()->GetCount() == 0) {
    delete Popup;
    return;
  }
  Manager->HideAll();
  // Only the position is set; the width and height stay as the built entries made them.
  Popup->SetBounds(ScreenPoint.X, ScreenPoint.Y, Popup->GetWidth(), Popup->GetHeight());
  Popup->SetAnimate(true);
  Popup->ShowMenu();
}

// --- The customising popup ---------------------------------------------------------------------

TcbBarCustomizingPopup::TcbBarCustomizingPopup(TcbBarManager* AOwner) : TcbBarSubMenuControl(AOwner) {
  FreeUnusedTempItems();
  // A popup still open for another link gives way.
  if (ThePopup != nullptr && ThePopup != this) ThePopup->CloseMenu();
  ThePopup = this;
  FLinks = MakeOwnLinks(AOwner, this);
  SetItemLinks(FLinks);
  // Eight entries (0 to 7) at run time. At design time Visible is added, and for a style other
  // than bmsStandard also Most recently used: bmsFlat gives 10, entries 0 to 9.
  Integer Count = 8;
  if (AOwner->GetDesigning()) Count = AOwner->GetStyle() == bmsStandard ? 9 : 10;
  for (Integer i = 0; i < Count; ++i) {
    TcbBarItem* Item = nullptr;
    if (i == kNameEntry) {
      Item = new TcbBarEdit(nullptr);
    } else {
      auto* Button = new TcbBarButton(nullptr);
      // Entries from 3 on toggle. Entries 3 to 6 share kStyleGroup, so pressing one style releases
      // the other three.
      if (i >= kFirstStyleEntry) Button->SetButtonStyle(bsChecked);
      if (i >= kFirstStyleEntry && i < kBeginGroupEntry) Button->SetGroupIndex(kStyleGroup);
      Item = Button;
    }
    AddTempItem(Item);
    Item->SetCaption(LoadStr(kEntryStrings[i]));
    Item->SetTag(i);
    // The entry's menu is freed before its click runs: the handler keeps to
    // the current link.
    if (i != kNameEntry) Item->OnClick = [](TObject* Sender) { TcbBarCustomizingPopup::EntryClick(Sender); };
    TcbBarItemLink* Link = FLinks->Add();
    Link->SetItem(Item);
    // Separators go before the name edit, the first style entry and the begin-group entry.
    Link->SetBeginGroup(i == kNameEntry || i == kFirstStyleEntry || i == kBeginGroupEntry);
  }
  FLinks->SetBarControl(this);
  // The manager's handler can still change these links before the popup shows.
  AOwner->DoShowCustomizingPopup(FLinks);
}

TcbBarCustomizingPopup::~TcbBarCustomizingPopup() {
  if (HandleAllocated() && !FClosing) {
    FClosing = true;
    DestroyHandle();
  }
  DestroyControls();
  if (ThePopup == this) ThePopup = nullptr;
  SetItemLinks(nullptr);
  FLinks->SetBarControl(nullptr);
  delete FLinks;
}

// Returns null for an index past the built count; for example, Entry(9) with eight entries gives
// null. This is why the visible and recent entries are reached through checked casts.
TcbBarItem* TcbBarCustomizingPopup::Entry(Integer Index) const {
  return Index >= 0 && Index < FLinks->GetCount() ? FLinks->GetItem(Index)->GetItem() : nullptr;
}

void TcbBarCustomizingPopup::PrepareForLink(TcbBarItemLink* Link) {
  TheLink = Link;
  if (Link == nullptr) return;
  if (auto* Name = dynamic_cast<TcbBarEdit*>(Entry(kNameEntry))) {
    // The handler is detached while the link's own caption is loaded, so loading it does not count
    // as a rename.
    Name->OnChange = nullptr;
    Name->SetText(Link->GetCaption());
    Name->OnChange = [](TObject* Sender) { TcbBarCustomizingPopup::NameChange(Sender); };
  }
  const bool Styled = dynamic_cast<TcbBarButton*>(Link->GetItem()) != nullptr;
  // A button's paint style picks the pressed entry: psCaptionInMenu (2) gives entry 5. For other
  // items the style entries are disabled and entry 3 is pressed.
  const Integer DownEntry = Styled ? kFirstStyleEntry + Integer(Link->GetPaintStyle()) : kFirstStyleEntry;
  for (Integer i = kFirstStyleEntry; i < kBeginGroupEntry; ++i) {
    auto* Button = static_cast<TcbBarButton*>(Entry(i));
    Button->SetEnabled(Styled);
    if (i == DownEntry) Button->SetDown(true);
  }
  auto* Group = static_cast<TcbBarButton*>(Entry(kBeginGroupEntry));
  // The first link (index 0) cannot begin a group.
  Group->SetEnabled(Link->GetIndex() > 0);
  Group->SetDown(Link->GetStoredBeginGroup());
  if (auto* Visible = dynamic_cast<TcbBarButton*>(Entry(kVisibleEntry))) Visible->SetDown(Link->GetVisible());
  if (auto* Recent = dynamic_cast<TcbBarButton*>(Entry(kRecentEntry)))
    Recent->SetDown(Link->GetMostRecentlyUsed());
}

void TcbBarCustomizingPopup::EntryClick(TObject* Sender) {
  // The entry's own menu has closed by now: only the current link counts.
  auto* Item = dynamic_cast<TcbBarItem*>(Sender);
  TcbBarItemLink* Link = TheLink;
  if (Item == nullptr || Link == nullptr) return;
  // The tag set in the constructor is the entry's index.
  const auto Index = Integer(Item->GetTag());
  switch (Index) {
    case 0:
      Link->SetUserDefine(TcbBarUserDefines());
      break;
    case 1:
      // The current link is cleared before the delete, so later handlers find no link.
      TheLink = nullptr;
      delete Link;
      break;
    case 3:
    case 4:
    case 5:
    case 6:
      // Entry 3 maps to psStandard and entry 6 to psCaptionGlyph.
      Link->SetUserPaintStyle(TcbBarPaintStyle(Index - kFirstStyleEntry));
      break;
    case kBeginGroupEntry:
      Link->SetBeginGroup(!Link->GetStoredBeginGroup());
      break;
    case kVisibleEntry:
      Link->SetVisible(!Link->GetVisible());
      break;
    case kRecentEntry:
      Link->SetMostRecentlyUsed(!Link->GetMostRecentlyUsed());
      break;
    default:
      break;
  }
}

void TcbBarCustomizingPopup::NameChange(TObject* Sender) {
  auto* Name = dynamic_cast<TcbBarEdit*>(Sender);
  if (Name == nullptr || TheLink == nullptr) return;
  const std::string Text = Name->GetText();
  // An empty name is never applied: the popup closes and an error box shows instead.
  if (!Text.empty()) {
    TheLink->SetUserCaption(Text);
    return;
  }
  // The edit's own window ends its handling once the menu is gone.
  if (ThePopup != nullptr) ThePopup->CloseMenu();
  Application->MessageBox(LoadStr(kStrBlankCommandName), Application->GetTitle(), MB_OK | MB_ICONERROR);
}

void TcbBarCustomizingPopup::DoCloseUp() {
  TcbBarItemLink* Link = TheLink;
  TcbBarManager* Manager = Link != nullptr ? Link->BarManager() : nullptr;
  // Outside customising, the link's window drops its selection if the link's control is still the
  // selected one.
  if (Manager != nullptr && !Manager->IsCustomizing()) {
    TCustomcbBarControl* Window = Link->BarControl();
    if (Window != nullptr && IsBarControlAlive(Window) && Link->GetControl() != nullptr &&
        Window->GetSelectedControl() == Link->GetControl()) {
      Manager->SetSelectedItem(nullptr);
      // The window is checked again, because the manager's call came in between.
      if (IsBarControlAlive(Window)) Window->SetSelectedItem(nullptr);
    }
  }
  TcbBarSubMenuControl::DoCloseUp();
}

void TcbBarCustomizingPopup::DestroyWnd() {
  TcbBarSubMenuControl::DestroyWnd();
  // The current popup is cleared once its window is gone, even while the object lives on.
  if (ThePopup == this) ThePopup = nullptr;
}

void ShowCustomizingPopup(TcbBarManager* Manager, TcbBarItemLink* Link, TPoint ScreenPoint) {
  if (Manager == nullptr || Link == nullptr) return;
  auto* Popup = new TcbBarCustomizingPopup(Manager);
  Popup->SetBounds(ScreenPoint.X, ScreenPoint.Y, Popup->GetWidth(), Popup->GetHeight());
  Popup->SetAnimate(false);
  // The entry states are set from the link before the menu shows.
  Popup->PrepareForLink(Link);
  Popup->ShowMenu();
}

}  // namespace toolbars
