// TcbBarItem: attributes and their fan-out to the controls of the item's
// links, loading, visibility changes, the click path and the action
// binding (TcbBarItemActionLink).
#include "toolbars/bar_item.h"
#include "platform/rtl/never_destroyed.h"

#include <algorithm>
#include <unordered_map>

#include "platform/forms/actions.h"
#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/filer.h"
#include "toolbars/bar_action_link.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_sub_item.h"
#include "platform/rtl/free_watch.h"
#include "toolbars/internal/globals.h"

namespace toolbars {

using namespace plat;

namespace {

TObject* NewItemActionLink(TObject* Client) { return new TcbBarItemActionLink(Client); }

// Restores the manager's update lock when it goes out of scope.
class TItemLockGuard {
 public:
  // Saves the manager's current lock flag and then locks. Without a manager nothing is locked or
  // restored. Nested guards each put back what they saw, so the outermost one restores the value
  // from before any of them.
  explicit TItemLockGuard(TcbBarManager* Manager) : FManager(Manager) {
    if (FManager == nullptr) return;
    FSaved = FManager->GetLockUpdate();
    FManager->SetLockUpdate(true);
  }
  TItemLockGuard(const TItemLockGuard&) = delete;
  TItemLockGuard& operator=(const TItemLockGuard&) = delete;
  ~TItemLockGuard() {
    if (FManager != nullptr) FManager->SetLockUpdate(FSaved);
  }

 private:
  TcbBarManager* FManager;
  bool FSaved = false;
};

// How many live items have each shortcut. Left to the end of the program,
// as items may outlive every other program-wide structure.
std::unordered_map<TShortCut, Integer>& ShortCutCounts() {
  // Kept in a never-destroyed holder, so items freed during program shutdown can still decrement
  // their counts.
  static TNeverDestroyed<std::unordered_map<TShortCut, Integer>> Counts;
  return *Counts;
}

// Shortcut 0 is never counted. An entry is erased once its count falls to zero or below, so a
// present key always means at least one live item. Example: two items with the same shortcut give
// 2, one freed gives 1, the second freed erases the key.
void CountShortCut(TShortCut ShortCut, Integer Delta) {
  if (ShortCut == 0) return;
  auto& Counts = ShortCutCounts();
  // operator[] inserts a zero entry when the key is absent. A -1 on an uncounted shortcut
  // therefore inserts it and erases it again at once.
  Integer& Count = Counts[ShortCut];
  Count += Delta;
  if (Count <= 0) Counts.erase(ShortCut);
}

// Removes only the first '&' and the first "...". Example: "&Save..." becomes "Save", and "A&&B"
// becomes "A&B".
std::string PlainCaptionOf(std::string Caption) {
  if (size_t Amp = Caption.find('&'); Amp != std::string::npos) Caption.erase(Amp, 1);
  if (size_t Dots = Caption.find("..."); Dots != std::string::npos) Caption.erase(Dots, 3);
  return Caption;
}

}  // namespace

PLAT_IMPLEMENT_CLASS(TcbBarItem, TComponent, nullptr)
PLAT_IMPLEMENT_CLASS(TcbBarItemActionLink, TActionLink, &NewItemActionLink)

TcbBarItem::TcbBarItem(TComponent* AOwner) : TComponent(AOwner) {
  // An item forgets only its action and what its class links to itself
  // (drop-down menus, made buttons), each through FreeNotification: a form
  // of thousands of commands makes and frees each without telling all the
  // others.
  HearOnlyFreeNotifications();
  // Picks the manager of the owning form first. Failing that, it takes the first manager in
  // BarManagers that is already constructed. With neither, the item is registered nowhere and
  // FBarManager stays null.
  TcbBarManager* Manager = nullptr;
  if (dynamic_cast<TCustomForm*>(AOwner) != nullptr) Manager = GetBarManagerByForm(AOwner);
  if (Manager == nullptr && BarManagers != nullptr)
    for (Integer i = 0; i < BarManagers->GetCount() && Manager == nullptr; ++i)
      if (BarManagers->GetManager(i)->IsConstructed()) Manager = BarManagers->GetManager(i);
  FBarManager = Manager;
  if (FBarManager != nullptr) FBarManager->AddItem(this);
  // The item owns this bitmap and frees it in the destructor. OnChange turns any edit of the
  // bitmap into GlyphChanged for the controls.
  FGlyph = new TBitmap();
  FGlyph->OnChange = TNotifyEvent(this, &TcbBarItem::GlyphBitmapChanged);
}

TcbBarItem::~TcbBarItem() {
  Destroying();
  FDestroying = true;
  if (OnDestroy) {
    // OnDestroy may free the manager, or the form that owns the item: the
    // item leaves its owner first, so the form does not free it again, and
    // nothing of a manager that went is touched.
    if (TComponent* Owner = GetOwner()) Owner->RemoveComponent(this);
    // When the handler freed the manager, the pointer is dropped, so the RemoveItem call below is
    // skipped.
    if (!Survives(FBarManager, [this] { OnDestroy(this); })) FBarManager = nullptr;
  }
  // Teardown order is temp list, then links and their controls, then the manager's registry, then
  // the action link, then the glyph. OnChange is cleared before the glyph is freed, so the freeing
  // bitmap reports no change to a dying item.
  RemoveTempItem(this);
  ClearLinks();
  if (FBarManager != nullptr) FBarManager->RemoveItem(this);
  FreeAndNil(FActionLink);
  FGlyph->OnChange = nullptr;
  FreeAndNil(FGlyph);
  // Matches the increment SetShortCut made for the current shortcut.
  CountShortCut(FShortCut, -1);
}

// Example: the item still carries csLoading, but its manager has already finished loading. The
// answer is false, so setters notify controls again.
bool TcbBarItem::IsLoading() const {
  // Items load with their manager: once the manager has loaded (its Loaded
  // runs before theirs) an item's setters act again.
  return GetComponentState().Contains(csLoading) &&
         (FBarManager == nullptr || FBarManager->IsLoading());
}

bool TcbBarItem::IsDesigning() const {
  return GetComponentState().Contains(csDesigning) ||
         (FBarManager != nullptr && FBarManager->GetDesigning());
}

// --- Attributes ------------------------------------------------------------------------

TBasicAction* TcbBarItem::GetAction() const {
  return FActionLink != nullptr ? FActionLink->GetAction() : nullptr;
}

// Passing nil frees the link. Otherwise one link is made and then reused for later actions.
// CheckDefaults is true while the action itself is loading, so only properties still at their
// defaults take the action's values. FreeNotification lets Notification drop the link when the
// action is freed.
void TcbBarItem::SetAction(TBasicAction* Value) {
  if (Value == nullptr) {
    FreeAndNil(FActionLink);
    return;
  }
  if (FActionLink == nullptr)
    FActionLink = dynamic_cast<TcbBarItemActionLink*>(GetActionLinkClass()->Create(this));
  FActionLink->SetAction(Value);
  FActionLink->OnChange = TNotifyEvent(this, &TcbBarItem::DoActionChange);
  ActionChange(Value, Value->GetComponentState().Contains(csLoading));
  Value->FreeNotification(this);
}

TClass TcbBarItem::GetActionLinkClass() const { return TcbBarItemActionLink::StaticClass(); }

void TcbBarItem::SetAlign(TcbBarItemAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  AlignChanged();
}

// Iterates over a copy of FLinks, so links added or removed while controls react do not upset the
// loop. The same pattern holds in the other fan-out methods below.
void TcbBarItem::AlignChanged() {
  if (IsLoading()) return;
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (Link->GetControl() != nullptr) Link->GetControl()->AlignChanged();
}

void TcbBarItem::SetBarManager(TcbBarManager* Value) {
  if (FBarManager == Value) return;
  if (FBarManager != nullptr) FBarManager->RemoveItem(this);
  FBarManager = Value;
  if (FBarManager != nullptr) FBarManager->AddItem(this);
}

// HintFollows is worked out before FCaption changes, against the old plain caption. Sub-items
// never get this. Example: caption "&Open" with hint "Open|Opens a file" set to "&Load" gives hint
// "Load|Opens a file". While loading, only FCaption is stored.
void TcbBarItem::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  // The hint follows the caption when it was empty or showed the old one.
  const bool HintFollows = dynamic_cast<TCustomcbBarSubItem*>(this) == nullptr &&
                           (FHint.empty() || GetShortHint(FHint) == PlainCaption());
  FCaption = Value;
  if (IsLoading()) return;
  if (HintFollows) {
    if (FHint.find('|') != std::string::npos)
      FHint = PlainCaption() + "|" + GetLongHint(FHint);
    else
      FHint = PlainCaption();
  }
  CaptionChanged();
}

// While loading, any value is stored unchecked. Afterwards a value is taken only if a manager
// exists and the value indexes one of its categories; anything else is silently ignored.
void TcbBarItem::SetCategory(Integer Value) {
  if (IsLoading()) {
    FCategory = Value;
    return;
  }
  if (FBarManager == nullptr || Value < 0 || Value >= FBarManager->GetCategories()->GetCount())
    return;
  FCategory = Value;
  FBarManager->DesignerModified();
}

void TcbBarItem::SetDescription(const std::string& Value) {
  if (FDescription == Value) return;
  FDescription = Value;
  if (FBarManager != nullptr) FBarManager->ItemChanged(this);
}

// At run time while the user customises, every item in a category (FCategory >= 0) reports
// enabled. Otherwise the stored flag is the answer.
bool TcbBarItem::GetEnabled() const {
  // Items the program disabled stay available while the user customises.
  if (FBarManager != nullptr && !FBarManager->GetDesigning() && FBarManager->IsCustomizing() &&
      FCategory >= 0)
    return true;
  return FEnabled;
}

void TcbBarItem::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  if (!IsLoading()) EnabledChanged();
}

void TcbBarItem::SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }

void TcbBarItem::GlyphBitmapChanged(TObject* Sender) { GlyphChanged(); }

// Unlike most setters, this notifies controls even while loading.
void TcbBarItem::SetImageIndex(Integer Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  GlyphChanged();
}

// The count moves even during loading, so AnyItemHasShortCut already sees shortcuts read from a
// stream.
void TcbBarItem::SetShortCut(TShortCut Value) {
  if (FShortCut == Value) return;
  CountShortCut(FShortCut, -1);
  CountShortCut(Value, 1);
  FShortCut = Value;
  if (!IsLoading()) ShortCutChanged();
}

// While loading, the value goes only to FLoadedVisible and FVisible is left as it is.
void TcbBarItem::SetVisible(TcbBarItemVisible Value) {
  if (IsLoading()) {
    FLoadedVisible = Value;
    return;
  }
  if (FVisible == Value) return;
  FVisible = Value;
  VisibleChanged();
}

// --- Derived values ----------------------------------------------------------------

bool TcbBarItem::ActuallyVisible() const {
  // ivInCustomizing counts only while the manager customises, so with no manager such an item is
  // hidden. Any other value than the two tested answers false.
  return FVisible == ivAlways ||
         (FVisible == ivInCustomizing && FBarManager != nullptr && FBarManager->IsCustomizing());
}

// Answers the first link, in list order, whose control is pressed.
TcbBarItemLink* TcbBarItem::PressedLink() const {
  for (TcbBarItemLink* Link : FLinks)
    if (Link->GetControl() != nullptr && Link->GetControl()->GetPressed()) return Link;
  return nullptr;
}

std::string TcbBarItem::PlainCaption() const { return PlainCaptionOf(FCaption); }

bool TcbBarItem::FlatStyle() const { return FBarManager != nullptr && FBarManager->IsFlat(); }

// -1 when the item belongs to no manager.
Integer TcbBarItem::GetIndex() const {
  return FBarManager == nullptr ? -1 : FBarManager->IndexOfItem(const_cast<TcbBarItem*>(this));
}

TcbBarItemLink* TcbBarItem::GetLink(Integer Index) const {
  if (Index < 0 || Index >= GetLinkCount()) return nullptr;
  return FLinks[size_t(Index)];
}

bool TcbBarItem::HasControls() const {
  return std::any_of(FLinks.begin(), FLinks.end(),
                     [](TcbBarItemLink* Link) { return Link->GetControl() != nullptr; });
}

// False without a manager or image list, or when the index is outside the list. Example: 5 images
// accept indexes 0 to 4.
bool TcbBarItem::ImageIndexValid() const {
  return FBarManager != nullptr && FBarManager->GetImages() != nullptr && FImageIndex >= 0 &&
         FImageIndex < FBarManager->GetImages()->GetCount();
}

// Keeps each link at most once. RemoveLink drops that single entry.
void TcbBarItem::AddLink(TcbBarItemLink* Link) {
  if (std::find(FLinks.begin(), FLinks.end(), Link) == FLinks.end()) FLinks.push_back(Link);
}

void TcbBarItem::RemoveLink(TcbBarItemLink* Link) {
  auto It = std::find(FLinks.begin(), FLinks.end(), Link);
  if (It != FLinks.end()) FLinks.erase(It);
}

void TcbBarItem::ClearLinks() {
  while (!FLinks.empty()) {
    TcbBarItemLink* Link = FLinks.back();
    if (Link->FDestroying) {
      // A link whose OnItemLinkDelete freed this item is going already: it
      // only forgets the item.
      Link->FItem = nullptr;
      FLinks.pop_back();
      continue;
    }
    delete Link;  // leaves the list itself
    if (!FLinks.empty() && FLinks.back() == Link) FLinks.pop_back();
  }
}

// --- Notifications to the controls ----------------------------------------------

void TcbBarItem::CaptionChanged() {
  // Links whose user-defined set includes udCaption keep their own caption and are skipped. The
  // manager is told in every case. GlyphChanged does the same with udGlyph.
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (Link->GetControl() != nullptr && !Link->GetUserDefine().Contains(udCaption))
      Link->GetControl()->CaptionChanged();
  if (FBarManager != nullptr) FBarManager->ItemChanged(this);
}

void TcbBarItem::EnabledChanged() {
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (Link->GetControl() != nullptr) Link->GetControl()->EnabledChanged();
}

void TcbBarItem::GlyphChanged() {
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (Link->GetControl() != nullptr && !Link->GetUserDefine().Contains(udGlyph))
      Link->GetControl()->GlyphChanged();
  if (FBarManager != nullptr) FBarManager->ItemChanged(this);
}

void TcbBarItem::ShortCutChanged() {
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (Link->GetControl() != nullptr) Link->GetControl()->ShortCutChanged();
  if (FBarManager != nullptr) FBarManager->ItemChanged(this);
}

namespace {
// A control selected on a window of the active chain keeps its look.
bool SelectedOnActiveWindow(TcbBarItemControl* Control) {
  return Control->IsSelected() && Control->GetParent() != nullptr &&
         Control->GetParent()->GetIsActive();
}
}  // namespace

void TcbBarItem::RepaintControls() {
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (TcbBarItemControl* Control = Link->GetControl(); Control != nullptr && !SelectedOnActiveWindow(Control))
      Control->Repaint();
}

// Each control's parent bar is recalculated. A bar holding several links of this item is
// recalculated once per link.
void TcbBarItem::RecalcBars() {
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (TcbBarItemControl* Control = Link->GetControl();
        Control != nullptr && !SelectedOnActiveWindow(Control) && Control->GetParent() != nullptr)
      Control->GetParent()->RecalcBar();
}

// Does nothing at design time. The manager's update lock covers every link and is released before
// ItemChanged. A visible item moves each link to the top of the recent list and makes a missing
// control. A hidden one moves it to the bottom and notifies the control before destroying it.
void TcbBarItem::VisibleChanged() {
  if (IsDesigning()) return;
  {
    TItemLockGuard Lock(FBarManager);
    for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks)) {
      if (Link->GetLinks() != nullptr) Link->GetLinks()->RebuildLists();
      if (ActuallyVisible()) {
        Link->BringToTopInRecentList(false);
        if (Link->GetControl() == nullptr) Link->CreateControl();
        if (Link->GetControl() != nullptr) Link->GetControl()->VisibleChanged();
      } else {
        Link->SendToBottomInRecentList();
        if (Link->GetControl() != nullptr) {
          Link->GetControl()->VisibleChanged();
          Link->DestroyControl();
        }
      }
    }
  }
  if (FBarManager != nullptr) FBarManager->ItemChanged(this);
}

// --- Click path ------------------------------------------------------------------------

void TcbBarItem::DirectClick() {
  // Runs Click only when CanClicked allows it.
  if (CanClicked()) Click();
}

// Uses GetEnabled, so an item the program disabled still clicks while customising. The watch keeps
// DoClick from running on an item freed by the manager's OnClickItem. Any exception from either
// call goes to HandleControlException with this address.
void TcbBarItem::Click() {
  if (!GetEnabled()) return;
  try {
    // The manager's OnClickItem may free this item: its own click is gone
    // with it.
    plat::TFreeWatch Watch(this);
    if (FBarManager != nullptr) FBarManager->DoClickItem(this);
    if (!Watch.Freed()) DoClick();
  } catch (...) {
    // OnClick may have freed the item: only its address goes on.
    HandleControlException(this);
  }
}

// OnClick runs directly unless it is the action's own OnExecute. In that case, and when OnClick is
// empty, the action link executes, but never at design time. Example: an item whose OnClick was
// copied from its action runs through the link's Execute.
void TcbBarItem::DoClick() {
  TBasicAction* Action = GetAction();
  if (OnClick && (Action == nullptr || !(OnClick == Action->OnExecute))) {
    OnClick(this);
    return;
  }
  if (!IsDesigning() && FActionLink != nullptr) FActionLink->Execute();
}

// With CheckDefaults true, only values still at their defaults are replaced: empty caption, button
// not down, enabled, help context 0, empty hint, image -1, shortcut 0, ivAlways, no OnClick. With
// false, everything is copied. FHelpContext and FHint are written directly, without notifying
// controls.
void TcbBarItem::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* Action = dynamic_cast<TCustomAction*>(Sender);
  if (Action == nullptr) return;
  if (!CheckDefaults || FCaption.empty()) SetCaption(Action->GetCaption());
  if (auto* Button = dynamic_cast<TcbBarButton*>(this))
    if (!CheckDefaults || !Button->GetDown()) Button->SetDown(Action->GetChecked());
  if (!CheckDefaults || GetEnabled()) SetEnabled(Action->GetEnabled());
  if (!CheckDefaults || FHelpContext == 0) FHelpContext = Action->GetHelpContext();
  if (!CheckDefaults || FHint.empty()) FHint = Action->GetHint();
  if (!CheckDefaults || FImageIndex == -1) SetImageIndex(Action->GetImageIndex());
  if (!CheckDefaults || FShortCut == 0) SetShortCut(Action->GetShortCut());
  if (!CheckDefaults || FVisible == ivAlways) SetVisible(BoolToItemVisible(Action->GetVisible()));
  if (!CheckDefaults || !OnClick) OnClick = Action->OnExecute;
}

// Changes reported by anything other than the current action are ignored.
void TcbBarItem::DoActionChange(TObject* Sender) {
  if (Sender != nullptr && Sender == GetAction()) ActionChange(Sender, false);
}

// --- Component overrides --------------------------------------------------------------

void TcbBarItem::Loaded() {
  // Applies the action with CheckDefaults true, so values streamed for the item itself win over
  // the action's.
  TComponent::Loaded();
  if (GetAction() != nullptr) ActionChange(GetAction(), true);
}

// The manager is set before the inherited reading, so IsLoading and the setters called while
// reading properties already see it.
void TcbBarItem::ReadState(TReader* Reader) {
  if (auto* Manager = dynamic_cast<TcbBarManager*>(Reader->GetParent())) {
    SetBarManager(Manager);
    BarManagerChanged();
  }
  TComponent::ReadState(Reader);
}

void TcbBarItem::SetName(const std::string& NewName) {
  const std::string OldName = GetName();
  TComponent::SetName(NewName);
  // The manager finds its items by name; the customising dialog's lists
  // show them.
  if (FBarManager != nullptr && GetName() != OldName) FBarManager->ItemRenamed(this, OldName);
}

// Items with a negative category report no parent component.
TComponent* TcbBarItem::GetParentComponent() const {
  return FCategory >= 0 ? FBarManager : nullptr;
}

// Ignored while loading, when ReadState has already taken the manager from the reader.
void TcbBarItem::SetParentComponent(TComponent* Value) {
  if (IsLoading()) return;
  if (auto* Manager = dynamic_cast<TcbBarManager*>(Value)) {
    SetBarManager(Manager);
    BarManagerChanged();
  }
}

// The reverse of ActionChange. Down is copied only from buttons, and visibility is left untouched
// for ivInCustomizing, which has no boolean form.
void TcbBarItem::AssignTo(TPersistent* Dest) {
  auto* Action = dynamic_cast<TCustomAction*>(Dest);
  if (Action == nullptr) {
    TComponent::AssignTo(Dest);
    return;
  }
  Action->SetCaption(FCaption);
  if (auto* Button = dynamic_cast<TcbBarButton*>(this)) Action->SetChecked(Button->GetDown());
  Action->SetEnabled(GetEnabled());
  Action->SetHelpContext(FHelpContext);
  Action->SetHint(FHint);
  Action->SetImageIndex(FImageIndex);
  Action->SetShortCut(FShortCut);
  if (FVisible != ivInCustomizing) Action->SetVisible(FVisible == ivAlways);
  Action->SetOnExecute(OnClick);
}

// Reacts only to opRemove with a link present. The link is cleared when it already lost its
// action, or when the removed component is that action.
void TcbBarItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove || FActionLink == nullptr) return;
  // A freed action has already let its links go.
  if (FActionLink->GetAction() == nullptr ||
      static_cast<TComponent*>(FActionLink->GetAction()) == AComponent)
    SetAction(nullptr);
}

// --- TcbBarItemActionLink ----------------------------------------------------------------

TcbBarItemActionLink::TcbBarItemActionLink(TObject* AClient) : TActionLink(AClient) {
  TcbBarItemActionLink::AssignClient(AClient);
}

void TcbBarItemActionLink::AssignClient(TObject* AClient) {
  // FClient is null when the client is not a TcbBarItem.
  FClient = dynamic_cast<TcbBarItem*>(AClient);
}

namespace {
TcbBarButton* AsButton(TcbBarItem* Item) { return dynamic_cast<TcbBarButton*>(Item); }
}  // namespace

// Each Is*Linked answers true only while the base rule allows it and the item's value still equals
// the action's. A value changed on the item itself is then no longer overwritten. Example: an
// action caption "Save" with the item renamed "Store" gives false, so the action's new caption
// does not reach the item.
bool TcbBarItemActionLink::IsCaptionLinked() {
  return TActionLink::IsCaptionLinked() && FClient->GetCaption() == CustomAction()->GetCaption();
}

// False for any item that is not a button. SetChecked can therefore use AsButton's result without
// a null check.
bool TcbBarItemActionLink::IsCheckedLinked() {
  TcbBarButton* Button = AsButton(FClient);
  return TActionLink::IsCheckedLinked() && Button != nullptr &&
         Button->GetDown() == CustomAction()->GetChecked();
}

bool TcbBarItemActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && FClient->GetEnabled() == CustomAction()->GetEnabled();
}

bool TcbBarItemActionLink::IsHelpContextLinked() {
  return TActionLink::IsHelpContextLinked() &&
         FClient->GetHelpContext() == CustomAction()->GetHelpContext();
}

bool TcbBarItemActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && FClient->GetHint() == CustomAction()->GetHint();
}

bool TcbBarItemActionLink::IsImageIndexLinked() {
  return TActionLink::IsImageIndexLinked() &&
         FClient->GetImageIndex() == CustomAction()->GetImageIndex();
}

bool TcbBarItemActionLink::IsShortCutLinked() {
  return TActionLink::IsShortCutLinked() && FClient->GetShortCut() == CustomAction()->GetShortCut();
}

// Compares after mapping the action's boolean to an item visibility, since ivInCustomizing never
// equals either mapped value.
bool TcbBarItemActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() &&
         FClient->GetVisible() == BoolToItemVisible(CustomAction()->GetVisible());
}

bool TcbBarItemActionLink::IsOnExecuteLinked() {
  return TActionLink::IsOnExecuteLinked() && FClient->OnClick == GetAction()->OnExecute;
}

// Each setter forwards the action's new value only while the matching Is*Linked holds.
void TcbBarItemActionLink::SetCaption(const std::string& Value) {
  if (IsCaptionLinked()) FClient->SetCaption(Value);
}

void TcbBarItemActionLink::SetChecked(bool Value) {
  if (IsCheckedLinked()) AsButton(FClient)->SetDown(Value);
}

void TcbBarItemActionLink::SetEnabled(bool Value) {
  if (IsEnabledLinked()) FClient->SetEnabled(Value);
}

void TcbBarItemActionLink::SetHelpContext(Integer Value) {
  if (IsHelpContextLinked()) FClient->SetHelpContext(Value);
}

void TcbBarItemActionLink::SetHint(const std::string& Value) {
  if (IsHintLinked()) FClient->SetHint(Value);
}

void TcbBarItemActionLink::SetImageIndex(Integer Value) {
  if (IsImageIndexLinked()) FClient->SetImageIndex(Value);
}

void TcbBarItemActionLink::SetShortCut(TShortCut Value) {
  if (IsShortCutLinked()) FClient->SetShortCut(Value);
}

void TcbBarItemActionLink::SetVisible(bool Value) {
  if (IsVisibleLinked()) FClient->SetVisible(BoolToItemVisible(Value));
}

void TcbBarItemActionLink::SetOnExecute(const TNotifyEvent& Value) {
  if (IsOnExecuteLinked()) FClient->OnClick = Value;
}

// --- Temporary items ----------------------------------------------------------------

void FreeUnusedTempItems() {
  // Walks from last to first and frees each temp item that no link shows with a control.
  for (Integer i = TempItemCount() - 1; i >= 0; --i) {
    // Freeing an item may free others (the items of its sub-menu): take
    // the index again against the list as it is now.
    if (i >= TempItemCount()) continue;
    TcbBarItem* Item = TempItem(i);
    if (!Item->HasControls()) delete Item;
  }
}

bool AnyItemHasShortCut(TShortCut ShortCut) {
  // Shortcut 0 always answers false.
  return ShortCut != 0 && ShortCutCounts().count(ShortCut) != 0;
}

namespace internal {

// Takes items off the list one at a time until it is empty, then frees the list itself.
void FreeTempItems() {
  // Each item is out of the list before it goes.
  while (TcbBarItem* Item = TakeLastTempItem()) delete Item;
  FreeTempItemList();
}

}  // namespace internal

}  // namespace toolbars
