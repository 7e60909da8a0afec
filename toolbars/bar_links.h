// Item links place items on bars, in sub-menus and in popup menus:
// TcbBarItemLink carries a placement's own caption, glyph, paint style and
// width, its separator flag, its own visibility, its usage data for
// personalised menus and, while shown, its item control. TcbBarItemLinks,
// the links of one bar, sub-menu or popup menu, keeps the derived lists
// (available, visible, shown), the recent order of all its links, the
// cut-off that hides rarely used ones, accelerators and keyboard
// navigation over its links.
//
// Implemented in bar_links.cpp (links) and bar_recent.cpp (the lists, the
// recent order, accelerators and navigation).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/forms/forms_fwd.h"
#include "platform/graphics/graphics_fwd.h"
#include "platform/rtl/collections.h"
#include "platform/rtl/free_watch.h"
#include "toolbars/bar_types.h"

namespace toolbars {

class TcbBarItemLink : public plat::TCollectionItem {
  PLAT_DECLARE_CLASS(TcbBarItemLink, plat::TCollectionItem)
  explicit TcbBarItemLink(plat::TCollection* Collection);
  ~TcbBarItemLink() override;

  void Assign(plat::TPersistent* Source) override;

  // --- Published properties -------------------------------------------------
  // The effective separator flag: a link shown first starts no group, and a
  // link hidden by the cut-off or its own Visible passes its separator on.
  bool GetBeginGroup() const;
  bool GetStoredBeginGroup() const { return FBeginGroup; }
  void SetBeginGroup(bool Value);
  TcbBarItem* GetItem() const { return FItem; }
  // Nil frees the link; a sub-menu item inside its own links (at any depth)
  // raises (string 39009) and leaves the link without an item.
  void SetItem(TcbBarItem* Value);
  bool GetMostRecentlyUsed() const { return FMostRecentlyUsed; }
  void SetMostRecentlyUsed(bool Value);
  const std::string& GetUserCaption() const { return FUserCaption; }
  void SetUserCaption(const std::string& Value);
  TcbBarUserDefines GetUserDefine() const { return FUserDefine; }
  void SetUserDefine(TcbBarUserDefines Value);
  // Stores the mask as it is (the layout loaders read it straight in).
  void StoreUserDefine(TcbBarUserDefines Value) { FUserDefine = Value; }
  plat::TBitmap* GetUserGlyph() const { return FUserGlyph; }
  void SetUserGlyph(plat::TBitmap* Value);
  TcbBarPaintStyle GetUserPaintStyle() const { return FUserPaintStyle; }
  void SetUserPaintStyle(TcbBarPaintStyle Value);
  Integer GetUserWidth() const { return FUserWidth; }
  // Clamped to 20..600.
  void SetUserWidth(Integer Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);

  // --- Usage data and layout state ------------------------------------------
  // Use counts stay within 0..kMaxUseCount, whatever a stored layout says;
  // a use of a link at the ceiling keeps it there.
  static constexpr Integer kMaxUseCount = 1000000000;
  Integer GetUseCount() const { return FUseCount; }
  void SetUseCount(Integer Value) { FUseCount = std::clamp<Integer>(Value, 0, kMaxUseCount); }
  Integer GetLoadedUseCount() const { return FLoadedUseCount; }
  void SetLoadedUseCount(Integer Value) { FLoadedUseCount = std::clamp<Integer>(Value, 0, kMaxUseCount); }
  Integer GetLoadedRecentIndex() const { return FLoadedRecentIndex; }
  void SetLoadedRecentIndex(Integer Value) { FLoadedRecentIndex = Value; }
  bool GetLoadedVisible() const { return FLoadedVisible; }
  void SetLoadedVisible(bool Value) { FLoadedVisible = Value; }
  Integer GetRecentIndex() const { return FRecentIndex; }
  void SetRecentIndex(Integer Value) { FRecentIndex = Value; }
  TcbBarItemLink* GetSourceLink() const { return FSourceLink; }
  void SetSourceLink(TcbBarItemLink* Value) { FSourceLink = Value; }
  void* GetData() const { return FData; }
  void SetData(void* Value) { FData = Value; }
  const TRect& GetItemRect() const { return FItemRect; }
  void SetItemRect(const TRect& Value) { FItemRect = Value; }
  Integer GetLineSize() const { return FLineSize; }
  void SetLineSize(Integer Value) { FLineSize = Value; }
  TcbBarItemControl* GetControl() const { return FControl; }
  // Stores the control (the control clears it as it goes).
  void SetControl(TcbBarItemControl* Value) { FControl = Value; }

  // --- Derived values -------------------------------------------------------
  std::string GetCaption() const;
  plat::TBitmap* GetGlyph() const;
  TcbBarPaintStyle GetPaintStyle() const;
  Integer GetWidth() const;
  Integer AvailableIndex() const;
  Integer VisibleIndex() const;
  Integer ShownIndex() const;
  // The item is actually visible and the link's Visible is set.
  bool RealVisible() const;
  TcbBarItemLinks* GetLinks() const;
  TCustomcbBarControl* BarControl() const;
  TcbBarManager* BarManager() const;

  // --- Operations -----------------------------------------------------------
  // Moves the link to the front of the recent order (counting a use when
  // asked) and on up through the links that opened its menu.
  void BringToTopInRecentList(bool IncCount);
  void SendToBottomInRecentList();
  // Moves the link to recent position Position (min(p, count - 1)); a link
  // without a collection only stores it.
  void MoveToRecentPosition(Integer Position);
  // Creates the control the item-class registry names for the item (none
  // without a row), when the collection has a bar window.
  void CreateControl();
  void DestroyControl();
  bool HasItem(const TcbBarItem* AItem) const;
  void UpdateActions();
  // Whether Key with Shift is the caption's accelerator.
  bool IsAccelerator(Word Key, plat::TShiftState Shift) const;
  // Applies MostRecentlyUsed: the initial use count at the front, or 0 at
  // the end of the recent order.
  void ApplyMostRecentlyUsed();
  // Tells the owner of a change; fires the manager's OnItemLinkChange.
  using plat::TCollectionItem::Changed;
  void Changed();
  // Every setter may fire OnItemLinkChange, whose handler may free the
  // link (with its bar, manager or form): code that goes on with the link
  // afterwards makes a plat::TFreeMark on these first.
  plat::TFreeMarks* FreeMarks() { return &FFreeMarks; }

 private:
  friend class TcbBarItemLinks;
  friend class TcbBarItem;

  plat::TFreeMarks FFreeMarks;

  // True from the start of the destructor: a manager, collection or item
  // that OnItemLinkDelete frees lets the link go instead of freeing it
  // again.
  bool FDestroying = false;
  bool FBeginGroup = false;
  TcbBarItemControl* FControl = nullptr;
  void* FData = nullptr;
  TcbBarItem* FItem = nullptr;
  TRect FItemRect;
  Integer FLoadedRecentIndex = -1;
  Integer FLoadedUseCount = 0;
  bool FLoadedVisible = true;
  bool FMostRecentlyUsed = true;
  TcbBarItemLink* FSourceLink = nullptr;
  Integer FRecentIndex = -1;
  Integer FLineSize = 0;
  Integer FUseCount = 0;
  std::string FUserCaption;
  TcbBarUserDefines FUserDefine;
  plat::TBitmap* FUserGlyph = nullptr;
  TcbBarPaintStyle FUserPaintStyle = psStandard;
  Integer FUserWidth = 0;
  bool FVisible = true;
};

class TcbBarItemLinks : public plat::TCollection {
  PLAT_DECLARE_CLASS(TcbBarItemLinks, plat::TCollection)
  explicit TcbBarItemLinks(TcbBarManager* ABarManager);
  ~TcbBarItemLinks() override;

  void Assign(plat::TPersistent* Source) override;
  TcbBarItemLink* Add();
  TcbBarItemLink* GetItem(Integer Index) const;

  // The bar, sub-menu item or popup menu that owns the collection.
  TObject* GetOwnerObject() const { return FOwner; }
  void SetOwnerObject(TObject* Value) { FOwner = Value; }
  plat::TPersistent* GetOwner() override;
  TcbBarManager* GetBarManager() const { return FBarManager; }
  void SetBarManager(TcbBarManager* Value) { FBarManager = Value; }
  // The bar window showing the collection, nil when none.
  TCustomcbBarControl* GetBarControl() const { return FBarControl; }
  void SetBarControl(TCustomcbBarControl* Value) { FBarControl = Value; }
  // A toolbar window for a bar's links, a menu window otherwise.
  TCustomcbBarControl* CreateBarControl();
  bool GetAssigning() const { return FAssigning; }
  bool GetUseRecentItems() const { return FUseRecentItems; }
  void SetUseRecentItems(bool Value) { FUseRecentItems = Value; }
  bool HasItem(const TcbBarItem* AItem) const;

  // --- The derived lists ------------------------------------------------------
  Integer AvailableItemCount() const { return static_cast<Integer>(FAvailableItems.size()); }
  TcbBarItemLink* AvailableItems(Integer Index) const;
  Integer VisibleItemCount() const { return static_cast<Integer>(FVisibleItems.size()); }
  TcbBarItemLink* VisibleItems(Integer Index) const;
  Integer ShownItemCount() const { return static_cast<Integer>(FShownItems.size()); }
  TcbBarItemLink* ShownItems(Integer Index) const;
  Integer IndexOfAvailable(const TcbBarItemLink* Link) const;
  Integer IndexOfVisible(const TcbBarItemLink* Link) const;
  Integer IndexOfShown(const TcbBarItemLink* Link) const;
  void RebuildLists();

  // --- The recent order -------------------------------------------------------
  Integer RecentCount() const { return static_cast<Integer>(FRecentOrder.size()); }
  TcbBarItemLink* RecentItems(Integer Index) const;
  Integer RecentPosition(const TcbBarItemLink* Link) const;
  // Moves Link to Position in the recent order and rebuilds the lists.
  void MoveInRecentOrder(TcbBarItemLink* Link, Integer Position);
  // -1 (show all), or how many links of the recent order stay shown.
  Integer RecentItemCount() const;
  Integer GetShownRecentCount() const { return FShownRecentCount; }
  void SetShownRecentCount(Integer Count);
  void RestoreShownRecentCount();
  bool UsesRecentItems() const;
  // Applies the links' usage data, their visibility as loaded too when
  // ApplyVisibility, and their places as loaded; ends at once when a
  // handler that a link shown or hidden fires frees the links.
  void RefreshRecentOrder(bool ApplyVisibility);
  void AssignRecentSettings(TcbBarItemLinks* Other);
  void PackRecentOrder();
  // Takes Link out of the collection and its recent order without freeing
  // it (a menu showing generated links in its place).
  void ExtractLink(TcbBarItemLink* Link);
  // Puts an extracted link back at Index and at RecentPosition of the
  // recent order (both clamped).
  void InsertLink(TcbBarItemLink* Link, Integer Index, Integer RecentPosition);

  // --- Navigation and accelerators -------------------------------------------
  Integer CanVisibleItemCount() const;
  TcbBarItemLink* First() const;
  TcbBarItemLink* Last() const;
  TcbBarItemLink* Next(TcbBarItemLink* Link) const;
  TcbBarItemLink* Prev(TcbBarItemLink* Link) const;
  TcbBarItemLink* FindItemByAccel(Word Key, plat::TShiftState Shift,
                                  TcbBarItemLink* Start) const;
  void EmptyItemRects();
  void UpdateActions();

  // Its handler, like its links' handlers, may free the collection (with
  // its owner): code that goes on with it afterwards makes a
  // plat::TFreeMark on its FreeMarks() first.
  TNotifyEvent OnChange;

 protected:
  void Update(plat::TCollectionItem* Item) override;

 private:
  friend class TcbBarItemLink;
  bool CanSelectLink(const TcbBarItemLink* Link) const;

  TObject* FOwner = nullptr;
  TcbBarManager* FBarManager;
  TCustomcbBarControl* FBarControl = nullptr;
  bool FAssigning = false;
  bool FListsMade = false;
  std::vector<TcbBarItemLink*> FAvailableItems;
  std::vector<TcbBarItemLink*> FVisibleItems;
  std::vector<TcbBarItemLink*> FShownItems;
  std::vector<TcbBarItemLink*> FRecentOrder;
  Integer FShownRecentCount = -1;
  Integer FSavedShownRecentCount = -1;
  bool FUseRecentItems = true;
};

}  // namespace toolbars
