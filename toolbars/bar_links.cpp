// TcbBarItemLink: a placement of an item with its own overrides, its
// separator and visibility, and its control while shown.
#include "toolbars/bar_links.h"

#include <algorithm>

#include "platform/forms/controls.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "toolbars/bar_action_link.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbBarItemLink, TCollectionItem, &NewCollectionItem<TcbBarItemLink>)

TcbBarItemLink::TcbBarItemLink(TCollection* Collection) : TCollectionItem(Collection) {
  // The bitmap is made before the collection check, so even a link with no collection owns a user
  // glyph, which the destructor frees.
  FUserGlyph = new TBitmap();
  TcbBarItemLinks* Links = GetLinks();
  if (Links == nullptr) return;
  // A new link starts with the manager's initial use count; with no manager it keeps its default.
  if (Links->GetBarManager() != nullptr) FUseCount = Links->GetBarManager()->GetInitialUseCount();
  // A new link joins the end of the recent order, the same end SendToBottomInRecentList moves
  // links to.
  Links->FRecentOrder.push_back(this);
  TcbBarManager* Manager = Links->GetBarManager();
  // OnItemLinkAdd fires only when the manager is not loading.
  if (Manager != nullptr && !Manager->IsLoading() && Manager->OnItemLinkAdd)
    Manager->OnItemLinkAdd(Manager, this);
}

TcbBarItemLink::~TcbBarItemLink() {
  FDestroying = true;
  TcbBarManager* Manager = BarManager();
  // With no manager, or one being destroyed, no handler is called and no drag state is touched.
  bool ManagerGoing = Manager == nullptr || Manager->IsDestroying();
  if (!ManagerGoing && Manager->OnItemLinkDelete) {
    // OnItemLinkDelete may free the manager, or its form: the link's
    // collection and item, freed with them, let it go (the collection's
    // leaving it, the item forgotten), and nothing of them is touched.
    if (!Survives(Manager, [&] { Manager->OnItemLinkDelete(Manager, this); })) {
      Manager = nullptr;
      ManagerGoing = true;
    }
  }
  // Links is read only after the handler, since a collection freed by it has let this link go and
  // GetLinks then gives null.
  TcbBarItemLinks* Links = GetLinks();
  // A dragged link that is deleted hands its group separator on; not while
  // its links are in an update (all of them going with their bar), whose
  // derived lists may still name links already freed.
  TcbBarItemLink* Transfer = nullptr;
  // Example: among visible links, deleting the dragged link at 0 whose next link starts a group
  // picks that next link. So does deleting a dragged link at 2 that starts a group when link 3
  // does not.
  if (FItem != nullptr && !ManagerGoing && Manager->GetDraggingItemLink() == this && Links != nullptr &&
      Links->GetUpdateCount() == 0) {
    const Integer v = VisibleIndex();
    // The last visible link has no next link and hands nothing on.
    if (v >= 0 && v < Links->VisibleItemCount() - 1) {
      TcbBarItemLink* Next = Links->VisibleItems(v + 1);
      if ((v == 0 && Next->GetBeginGroup()) || (GetBeginGroup() && !Next->GetBeginGroup()))
        Transfer = Next;
    }
  }
  // Clears the manager's drag pointer so that it never names this freed link.
  if (!ManagerGoing && Manager->GetDraggingItemLink() == this) Manager->SetDraggingItemLink(nullptr);
  if (FControl != nullptr) {
    TCustomcbBarControl* Bar = FControl->GetParent();
    // The bar's selection is cleared before the control is freed, so that the bar does not keep a
    // freed control selected.
    if (Bar != nullptr && !Bar->IsDestroying() && Bar->GetSelectedControl() == FControl) {
      if (Manager != nullptr) Manager->StoreSelectedItem(nullptr);
      Bar->SetSelectedItem(nullptr);
    }
    DestroyControl();
  }
  if (FItem != nullptr) FItem->RemoveLink(this);
  FItem = nullptr;
  FreeAndNil(FUserGlyph);
  if (Links != nullptr) {
    auto& Order = Links->FRecentOrder;
    // Erase-remove drops every entry for this link from the recent order.
    Order.erase(std::remove(Order.begin(), Order.end(), this), Order.end());
    // Leaves the collection now, so that what follows sees it without
    // this link.
    SetCollection(nullptr);
  }
  // Its OnItemLinkChange may free the manager too, or only the bar or menu
  // of these links.
  if (Transfer != nullptr) {
    // The mark is taken before the call because SetBeginGroup ends in Changed, whose handler may
    // free these links; if they or the manager go, the bar is not touched.
    const TFreeMark LinksMark(Links->FreeMarks());
    if (!Survives(Manager,
                  [Transfer] { Transfer->SetBeginGroup(!Transfer->GetStoredBeginGroup()); }) ||
        LinksMark.Freed())
      return;
  }
  if (Links != nullptr) {
    TCustomcbBarControl* Bar = Links->GetBarControl();
    // The bar is recalculated only when it is still alive, has a window handle and is not being
    // destroyed.
    if (IsBarControlAlive(Bar) && Bar->HandleAllocated() && !Bar->IsDestroying()) {
      Bar->RecalcBar();
      if (Links->OnChange) Links->OnChange(Links);
    }
  }
}

TcbBarItemLinks* TcbBarItemLink::GetLinks() const {
  // The collection is taken to be a TcbBarItemLinks without a check.
  return static_cast<TcbBarItemLinks*>(GetCollection());
}

TCustomcbBarControl* TcbBarItemLink::BarControl() const {
  return GetLinks() != nullptr ? GetLinks()->GetBarControl() : nullptr;
}

TcbBarManager* TcbBarItemLink::BarManager() const {
  return GetLinks() != nullptr ? GetLinks()->GetBarManager() : nullptr;
}

// --- Published properties ------------------------------------------------------------

bool TcbBarItemLink::GetBeginGroup() const {
  // s is -1 for a link that is not shown and 0 for the first shown link.
  const Integer s = ShownIndex();
  // A link shown first never starts a group.
  if (FBeginGroup && s != 0) return true;
  if (s <= 0) return false;
  // The separator of a link hidden between the previous shown link and
  // this one passes to this one.
  TcbBarItemLinks* Links = GetLinks();
  const Integer From = Links->ShownItems(s - 1)->AvailableIndex();
  const Integer To = AvailableIndex();
  // Example: the previous shown link is available at 2 and this one at 5; if hidden link 3 or 4
  // has its own flag set, this link starts the group. A hidden link's ShownIndex is -1, so its
  // GetBeginGroup gives just its own flag and never recurses further.
  for (Integer a = From + 1; a < To; ++a)
    if (Links->AvailableItems(a)->GetBeginGroup()) return true;
  return false;
}

void TcbBarItemLink::SetBeginGroup(bool Value) {
  // An unchanged value returns early, so no Changed fires.
  if (FBeginGroup == Value) return;
  FBeginGroup = Value;
  if (FControl != nullptr) FControl->BeginGroupChanged();
  Changed();
}

void TcbBarItemLink::SetItem(TcbBarItem* Value) {
  if (Value == FItem) return;
  // The link leaves its old item before any check, so a rejected new item leaves it with no item
  // at all.
  if (FItem != nullptr) FItem->RemoveLink(this);
  FItem = Value;
  if (Value == nullptr) {
    // A null item frees the link; the caller must not touch it afterward.
    delete this;
    return;
  }
  try {
    TcbBarItemLinks* Links = GetLinks();
    auto* OwnerSubItem =
        Links != nullptr ? dynamic_cast<TCustomcbBarSubItem*>(Links->GetOwnerObject()) : nullptr;
    auto* SubValue = dynamic_cast<TCustomcbBarSubItem*>(Value);
    // Example: in the links of sub item S, choosing S itself, or a sub item whose links hold S at
    // any depth, throws before the link is added.
    if (OwnerSubItem != nullptr &&
        (Value == OwnerSubItem || (SubValue != nullptr && SubValue->GetItemLinks()->HasItem(OwnerSubItem)))) {
      FItem = nullptr;
      throw Exception(LoadStr(kStrRecursiveSubItems));
    }
    Value->AddLink(this);
    if (Links != nullptr) {
      Links->RebuildLists();
      auto* OwnerComponent = dynamic_cast<TComponent*>(Links->GetOwnerObject());
      // Most-recently-used state is applied only when the owner component is not loading.
      if (OwnerComponent != nullptr && !OwnerComponent->GetComponentState().Contains(csLoading))
        ApplyMostRecentlyUsed();
    }
  } catch (...) {
    // Changed fires even when setting fails, and the exception is then rethrown.
    Changed();
    throw;
  }
  Changed();
}

void TcbBarItemLink::SetMostRecentlyUsed(bool Value) {
  if (FMostRecentlyUsed == Value) return;
  FMostRecentlyUsed = Value;
  ApplyMostRecentlyUsed();
  if (TCustomcbBarControl* Bar = BarControl()) Bar->RecalcBar();
  Changed();
}

void TcbBarItemLink::SetUserCaption(const std::string& Value) {
  if (FUserCaption == Value) return;
  FUserCaption = Value;
  // Setting a caption always marks it as user defined, even when it matches the item's caption.
  FUserDefine.Include(udCaption);
  if (FControl != nullptr) FControl->CaptionChanged();
  Changed();
}

void TcbBarItemLink::SetUserDefine(TcbBarUserDefines Value) {
  if (FUserDefine == Value) return;
  FUserDefine = Value;
  // Each flag removed from the set resets its stored value, so a later flag set cannot bring back
  // an old override.
  if (!Value.Contains(udCaption)) FUserCaption.clear();
  if (!Value.Contains(udGlyph)) FUserGlyph->Assign(nullptr);
  if (!Value.Contains(udPaintStyle)) FUserPaintStyle = psStandard;
  if (!Value.Contains(udWidth)) FUserWidth = 0;
  if (FControl != nullptr) {
    FControl->CaptionChanged();
    if (FControl != nullptr) FControl->GlyphChanged();
  }
  Changed();
}

void TcbBarItemLink::SetUserGlyph(TBitmap* Value) {
  // There is no early return here: every call copies the bitmap, marks udGlyph and fires Changed.
  FUserGlyph->Assign(Value);
  FUserDefine.Include(udGlyph);
  if (FControl != nullptr) FControl->GlyphChanged();
  Changed();
}

void TcbBarItemLink::SetUserPaintStyle(TcbBarPaintStyle Value) {
  // The compare is against the effective style, so choosing the style the link already shows
  // leaves udPaintStyle unset.
  if (Value == GetPaintStyle()) return;
  FUserPaintStyle = Value;
  FUserDefine.Include(udPaintStyle);
  if (auto* Button = dynamic_cast<TcbBarButtonControl*>(FControl)) Button->PaintStyleChanged();
  Changed();
}

void TcbBarItemLink::SetUserWidth(Integer Value) {
  ClampItemWidth(Value);
  // As with paint style, a width equal to the effective one leaves udWidth unset.
  if (Value == GetWidth()) return;
  FUserWidth = Value;
  FUserDefine.Include(udWidth);
  if (auto* Edit = dynamic_cast<TcbBarEditControl*>(FControl)) Edit->WidthChanged();
  Changed();
}

void TcbBarItemLink::SetVisible(bool Value) {
  TcbBarItemLinks* Links = GetLinks();
  TcbBarManager* Manager = BarManager();
  // While loading or assigning, only FLoadedVisible is stored; FVisible, the lists and Changed are
  // left alone.
  if ((Manager != nullptr && Manager->IsLoading()) || (Links != nullptr && Links->GetAssigning())) {
    FLoadedVisible = Value;
    return;
  }
  if (FVisible == Value) return;
  FVisible = Value;
  // At design time only the flag changes and Changed fires; lists, recent order and controls stay
  // as they are.
  if (Manager == nullptr || !Manager->GetDesigning()) {
    if (Links != nullptr) Links->RebuildLists();
    if (Value) {
      BringToTopInRecentList(false);
      // A control is made only when there is a bar and the item itself is actually visible.
      if (BarControl() != nullptr && FItem != nullptr && FItem->ActuallyVisible()) {
        CreateControl();
        if (FControl != nullptr) FControl->VisibleChanged();
      }
    } else {
      SendToBottomInRecentList();
      if (FControl != nullptr) {
        FControl->VisibleChanged();
        DestroyControl();
      }
    }
  }
  Changed();
}

void TcbBarItemLink::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TcbBarItemLink*>(Source);
  if (Other == nullptr) {
    TCollectionItem::Assign(Source);
    return;
  }
  // Plain fields are copied first, with no notifications; the flags and item follow through
  // setters that do notify.
  FData = Other->FData;
  FUserCaption = Other->FUserCaption;
  FUserGlyph->Assign(Other->FUserGlyph);
  FUserPaintStyle = Other->FUserPaintStyle;
  FUserWidth = Other->FUserWidth;
  // Each setter may fire OnItemLinkChange, whose handler may free this
  // link or the source (with their bars, the manager or the form): the
  // copy ends with the first of them that goes.
  const TFreeMark Mine(FreeMarks()), Theirs(Other->FreeMarks());
  const auto Gone = [&] { return Mine.Freed() || Theirs.Freed(); };
  // Copying a null item frees this link, which the Mine mark then reports.
  SetItem(Other->FItem);
  if (Gone()) return;
  SetUserDefine(Other->FUserDefine);
  if (Gone()) return;
  // The derived value is copied, so a separator the source inherits from a hidden link becomes
  // this link's own flag.
  SetBeginGroup(Other->GetBeginGroup());
  if (Gone()) return;
  SetVisible(Other->FVisible);
}

void TcbBarItemLink::Changed() {
  TCustomcbBarControl* Bar = BarControl();
  TcbBarManager* Manager = BarManager();
  // The designer is told of the change only while the bar is customizing.
  if (Bar != nullptr && Bar->IsCustomizing() && Manager != nullptr) Manager->DesignerModified();
  if (Manager != nullptr && !Manager->IsLoading() && Manager->OnItemLinkChange)
    Manager->OnItemLinkChange(Manager, this);
}

// --- Derived values ---------------------------------------------------------------------

std::string TcbBarItemLink::GetCaption() const {
  // Without an item, the user values serve even when they are not flagged.
  if (FUserDefine.Contains(udCaption) || FItem == nullptr) return FUserCaption;
  return FItem->GetCaption();
}

TBitmap* TcbBarItemLink::GetGlyph() const {
  if (FUserDefine.Contains(udGlyph) || FItem == nullptr) return FUserGlyph;
  return FItem->GetGlyph();
}

TcbBarPaintStyle TcbBarItemLink::GetPaintStyle() const {
  if (FUserDefine.Contains(udPaintStyle) || FItem == nullptr) return FUserPaintStyle;
  if (auto* Button = dynamic_cast<TcbBarButton*>(FItem)) return Button->GetPaintStyle();
  return psStandard;
}

Integer TcbBarItemLink::GetWidth() const {
  if (FUserDefine.Contains(udWidth)) return FUserWidth;
  if (auto* Edit = dynamic_cast<TcbBarEdit*>(FItem)) return Edit->GetWidth();
  // Width is 0 for links whose item is not an edit and has no user width.
  return 0;
}

Integer TcbBarItemLink::AvailableIndex() const {
  // Links outside a collection give -1; the same holds for the next two indexes.
  return GetLinks() == nullptr ? -1 : GetLinks()->IndexOfAvailable(this);
}

Integer TcbBarItemLink::VisibleIndex() const {
  return GetLinks() == nullptr ? -1 : GetLinks()->IndexOfVisible(this);
}

Integer TcbBarItemLink::ShownIndex() const {
  return GetLinks() == nullptr ? -1 : GetLinks()->IndexOfShown(this);
}

bool TcbBarItemLink::RealVisible() const {
  return FItem != nullptr && FItem->ActuallyVisible() && FVisible;
}

// --- Operations ----------------------------------------------------------------------------

void TcbBarItemLink::ApplyMostRecentlyUsed() {
  // Switching on resets the use count to the initial one and raises the link; switching off zeroes
  // it and sinks the link.
  if (FMostRecentlyUsed) {
    if (BarManager() != nullptr) FUseCount = BarManager()->GetInitialUseCount();
    BringToTopInRecentList(false);
  } else {
    FUseCount = 0;
    SendToBottomInRecentList();
  }
}

namespace {

// Tells a docked toolbar window that a link it hid is now wanted.
void PostRecalc(TCustomcbBarControl* Window, TcbBarManager* Manager) {
  auto* Toolbar = dynamic_cast<TcbBarControl*>(Window);
  // Only a docked TcbBarControl with a handle, under a manager whose style is not bmsStandard,
  // gets the message.
  if (Toolbar == nullptr || Toolbar->GetDockingStyle() == dsNone || Manager == nullptr ||
      Manager->GetStyle() == bmsStandard || !Toolbar->HandleAllocated())
    return;
  PostMessage(Toolbar->GetHandle(), WM_CBBARRECALC, 0, 0);
}

}  // namespace

void TcbBarItemLink::BringToTopInRecentList(bool IncCount) {
  TcbBarItemLink* Link = this;
  // Guards against a chain of openers that comes back on itself.
  for (int Depth = 0; Link != nullptr && Depth < 64; ++Depth) {
    // The climb stops at the first link in the chain that is not really visible.
    if (!Link->RealVisible()) return;
    TcbBarItemLinks* Links = Link->GetLinks();
    if (Links == nullptr) return;
    // The shown index is read before the move; -1 means the link was hidden, so its toolbar is
    // asked to recalculate.
    const Integer Shown = Link->ShownIndex();
    Links->MoveInRecentOrder(Link, 0);
    // The use count stops at kMaxUseCount.
    if (IncCount && Link->FUseCount < kMaxUseCount) ++Link->FUseCount;
    // A link that is not in the visible list stops the climb before any message is posted.
    if (Link->VisibleIndex() < 0) return;
    if (Shown == -1) PostRecalc(Links->GetBarControl(), Links->GetBarManager());
    // On up to the link that opened this menu.
    TcbBarItem* Opener = nullptr;
    if (auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(Links->GetOwnerObject())) {
      Opener = SubItem;
    } else if (dynamic_cast<TcbBarPopupMenu*>(Links->GetOwnerObject()) != nullptr) {
      auto* Menu = dynamic_cast<TcbBarSubMenuControl*>(Links->GetBarControl());
      if (Menu != nullptr && Menu->GetDropDownButton() != nullptr)
        Opener = Menu->GetDropDownButton()->GetItem();
    }
    if (Opener == nullptr) return;
    TcbBarItemLink* Pressed = Opener->PressedLink();
    if (Pressed == nullptr) return;
    // When the pressed link has a source link, the climb goes on with that source instead.
    Link = Pressed->GetSourceLink() != nullptr ? Pressed->GetSourceLink() : Pressed;
  }
}

void TcbBarItemLink::SendToBottomInRecentList() {
  TcbBarItemLinks* Links = GetLinks();
  if (Links == nullptr) return;
  const Integer Shown = ShownIndex();
  Links->MoveInRecentOrder(this, Links->RecentCount() - 1);
  // A link that was shown before it sank gets a recalculation request, so its toolbar can hide it.
  if (Shown >= 0) PostRecalc(Links->GetBarControl(), Links->GetBarManager());
}

void TcbBarItemLink::MoveToRecentPosition(Integer Position) {
  TcbBarItemLinks* Links = GetLinks();
  if (Links == nullptr) {
    // Without a collection, the position is only kept in FRecentIndex.
    FRecentIndex = Position;
    return;
  }
  // Example: with 5 links, position 7 becomes 4 and -3 becomes 0.
  Links->MoveInRecentOrder(this, std::min(std::max(Position, 0), Links->RecentCount() - 1));
}

void TcbBarItemLink::CreateControl() {
  TCustomcbBarControl* Bar = BarControl();
  if (Bar == nullptr || FItem == nullptr || FControl != nullptr) return;
  // A window item on a rotated vertical toolbar is shown as a button rather than through its
  // registered control class.
  if (dynamic_cast<TcbBarWindowItem*>(FItem) != nullptr && IsRotatedVerticalToolbar(Bar)) {
    FControl = new TcbBarButtonControl(this);
    return;
  }
  // The class registered for exactly the item's class; none, no control.
  TClass ControlClass = GetItemControlClass(FItem->ClassType());
  if (ControlClass == nullptr) return;
  TObject* Made = ControlClass->Create(this);
  FControl = dynamic_cast<TcbBarItemControl*>(Made);
  // An object that is not a TcbBarItemControl is freed, and the link is left without a control.
  if (FControl == nullptr) delete Made;
}

void TcbBarItemLink::DestroyControl() {
  TcbBarItemControl* Control = FControl;
  // FControl is cleared before the delete, so anything the control's destructor reaches sees no
  // control.
  FControl = nullptr;
  delete Control;
}

bool TcbBarItemLink::HasItem(const TcbBarItem* AItem) const {
  if (FItem == nullptr) return false;
  if (FItem == AItem) return true;
  auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(FItem);
  // The search goes down through sub items' links to any depth.
  return SubItem != nullptr && SubItem->GetItemLinks()->HasItem(AItem);
}

void TcbBarItemLink::UpdateActions() {
  if (FItem != nullptr && FItem->GetActionLink() != nullptr) FItem->GetActionLink()->Update();
}

bool TcbBarItemLink::IsAccelerator(Word Key, TShiftState Shift) const {
  const std::string Caption = GetCaption();
  // The character after the last single "&"; "&&" is a literal ampersand.
  size_t Accel = std::string::npos;
  // Example: in "Save && &Exit" the "&&" is skipped and Accel points at 'E'; in "&File &Open" the
  // last one wins, 'O'; a trailing "&" is ignored.
  for (size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (i + 1 >= Caption.size()) break;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    Accel = i + 1;
  }
  if (Accel == std::string::npos) return false;
  // The whole character, however many bytes it takes.
  size_t Length = 1;
  const auto Lead = static_cast<unsigned char>(Caption[Accel]);
  // The lead byte gives the UTF-8 length: 0xF0 and up gives 4 bytes, 0xE0 gives 3, 0xC0 gives 2,
  // and anything else gives 1.
  if (Lead >= 0xF0)
    Length = 4;
  else if (Lead >= 0xE0)
    Length = 3;
  else if (Lead >= 0xC0)
    Length = 2;
  const std::string Char = Caption.substr(Accel, Length);
  const std::string Lower = AnsiLowerCase(Char);
  // For an upper-case accelerator such as 'E', Shift is dropped from the state, so Shift+E and E
  // both match the unshifted key for 'e'.
  if (Lower != Char) Shift.Exclude(ssShift);
  // Only a character the keyboard layout can type is an accelerator.
  if (Lower.size() != 1) return false;
  // VkKeyScan gives the virtual key in the low byte and the shift state in the high byte (bit 1
  // Shift, bit 2 Ctrl), or -1 when no key types it.
  const short Scan = VkKeyScan(Lower[0]);
  if (Scan == -1) return false;
  const auto ScanShift = static_cast<Byte>((Scan >> 8) & 0xFF);
  // Alt is not compared; only the key, Shift and Ctrl must match.
  return Key == Word(Scan & 0xFF) && Shift.Contains(ssShift) == ((ScanShift & 1) != 0) &&
         Shift.Contains(ssCtrl) == ((ScanShift & 2) != 0);
}

}  // namespace toolbars
