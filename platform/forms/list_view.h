// The list view framework classes over the standard LISTVIEW control in its
// four view styles: TListColumn/TListColumns (the report header's columns),
// TListItem/TListItems (items with sub-items, a data pointer and their
// selection, focus and check state) and TCustomListView/TListView.
//
// The items live in TListItems in row order; the window mirrors them and
// holds the states while it exists (each window row's data value is its
// TListItem), asking the items for their texts when it shows them
// (LPSTR_TEXTCALLBACK) rather than keeping copies. A changed state is reported exactly as the window reports it:
// once per changed item, for changes made by the user and by code alike
// (OnChanging may veto, then OnChange and, for the selection, OnSelectItem).
// Without a window the same events come from the items themselves.
//
// With OwnerData the list is virtual: Items.Count is set, the window keeps
// only the states, and an item (one object, refilled for each index asked
// for) gets its caption, sub-items and image from OnData. OnDataFind
// answers the window's searches (typed prefixes), OnDataStateChange
// reports a run of items whose states changed together. A virtual list is
// never sorted.
//
// Implemented in list_view.cpp; the classes are registered for form
// streaming by ComCtrlsUnit (com_ctrls_unit.cpp).
#pragma once

#include <string>
#include <vector>

#include "platform/controls/listview.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/block_store.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/collections.h"

namespace plat {

class TCustomListView;
class TListItem;
class TListItems;
class TChangeLink;

enum TViewStyle : uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };
enum TListArrangement : uint8_t {
  arAlignBottom,
  arAlignLeft,
  arAlignRight,
  arAlignTop,
  arDefault,
  arSnapToGrid
};
enum TItemState : uint8_t { isNone, isCut, isDropHilited, isFocused, isSelected, isActivating };
using TItemStates = TSet<TItemState>;
enum TItemRequestItem : uint8_t { irText, irImage, irParam, irState, irIndent };
using TItemRequest = TSet<TItemRequestItem>;
enum TItemFind : uint8_t { ifData, ifPartialString, ifExactString, ifNearest };
enum TSearchDirection : uint8_t { sdLeft, sdRight, sdAbove, sdBelow, sdAll };
enum TSortType : uint8_t { stNone, stData, stText, stBoth };
enum TItemChange : uint8_t { ctText, ctImage, ctState };
enum TDisplayCode : uint8_t { drBounds, drIcon, drLabel, drSelectBounds };
enum TCustomDrawTarget : uint8_t { dtControl, dtItem, dtSubItem };
enum TCustomDrawStage : uint8_t { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
enum TCustomDrawStateItem : uint8_t {
  cdsSelected,
  cdsGrayed,
  cdsDisabled,
  cdsChecked,
  cdsFocused,
  cdsDefault,
  cdsHot,
  cdsMarked,
  cdsIndeterminate,
};
using TCustomDrawState = TSet<TCustomDrawStateItem>;

// Column widths that size a column to its texts or to its header.
inline constexpr Integer ColumnTextWidth = LVSCW_AUTOSIZE;
inline constexpr Integer ColumnHeaderWidth = LVSCW_AUTOSIZE_USEHEADER;

// Compares two items (TListItem pointers) for CustomSort: negative when the
// first goes first.
using TLVCompare = PFNLVCOMPARE;

class TListColumn : public TCollectionItem {
  PLAT_DECLARE_CLASS(TListColumn, TCollectionItem)
  explicit TListColumn(TCollection* Collection);

  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  // The width the window shows (the user may drag it).
  Integer GetWidth();
  void SetWidth(Integer Value);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  std::string GetDisplayName() const override;
  void Assign(TPersistent* Source) override;

 private:
  friend class TCustomListView;
  TCustomListView* ListView() const;
  std::string FCaption;
  Integer FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
  Integer FImageIndex = -1;
};

class TListColumns : public TCollection {
  PLAT_DECLARE_CLASS(TListColumns, TCollection)
  explicit TListColumns(TCustomListView* AOwner);
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* GetItem(Integer Index) const {
    return static_cast<TListColumn*>(TCollection::GetItem(Index));
  }
  TCustomListView* GetOwnerView() const { return FOwner; }
  TPersistent* GetOwner() override;

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TCustomListView* FOwner;
};

class TListItems : public TPersistent {
  PLAT_DECLARE_CLASS(TListItems, TPersistent)
  explicit TListItems(TCustomListView* AOwner);
  ~TListItems() override;

  TListItem* Add();
  // A new item before Index (0 to Count).
  TListItem* Insert(Integer Index);
  // Frees the item at Index (OnDeletion first).
  void Delete(Integer Index);
  void Clear();
  Integer GetCount() const;
  // A virtual list's count; for another list 0 clears it and any other
  // value is only a hint of its size.
  void SetCount(Integer Value);
  // Items[Index]; EListError for a bad index. In a virtual list the one
  // item object, filled for Index by OnData.
  TListItem* GetItem(Integer Index) const;
  Integer IndexOf(const TListItem* Value) const;
  // Changes inside are drawn once, at the outermost EndUpdate; a sorted
  // list sorts then.
  void BeginUpdate();
  void EndUpdate();
  Integer GetUpdateCount() const { return FUpdateCount; }
  TCustomListView* GetOwnerView() const { return FOwner; }
  TPersistent* GetOwner() override;
  void Assign(TPersistent* Source) override;

 private:
  friend class TListItem;
  friend class TCustomListView;
  void Reindex(size_t From);
  void Remove(TListItem* Item);

  TCustomListView* FOwner;
  std::vector<TListItem*> FItems;
  Integer FUpdateCount = 0;
  // A virtual list: its count and the item every index is filled into.
  Integer FVirtualCount = 0;
  TListItem* FVirtualItem = nullptr;
};

// One row. Its sub-items are the texts of the columns after the first.
class TListItem : public TPersistent {
  PLAT_DECLARE_CLASS(TListItem, TPersistent)
  // A list may hold a large document's items by the hundred thousand.
  PLAT_STORED_IN_BLOCKS
  explicit TListItem(TListItems* AOwner);
  ~TListItem() override;

  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TStrings* GetSubItems() const;
  void SetSubItems(TStrings* Value);
  void* GetData() const { return FData; }
  void SetData(void* Value);
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  // The position in the list; -1 once the item has left it.
  Integer GetIndex() const { return FIndex; }
  bool GetSelected() const;
  // Selected, the item also becomes the focus row when that is not a
  // selected one, so the keys go on from the selection.
  void SetSelected(bool Value);
  bool GetFocused() const;
  void SetFocused(bool Value);
  bool GetChecked() const;
  void SetChecked(bool Value);
  // The item's rectangle in the list's client area (empty without a
  // window).
  TRect DisplayRect(TDisplayCode Code) const;
  // Scrolls the list until the item shows.
  void MakeVisible(bool PartialOK);
  // Removes the item from its list and frees it.
  void Delete();
  TListItems* GetOwner() const { return FOwner; }
  // The same owner through the persistent interface, so neither hides the
  // other.
  TListItems* GetOwner() override { return FOwner; }
  TCustomListView* GetListView() const;
  void Assign(TPersistent* Source) override;

 private:
  friend class TListItems;
  friend class TCustomListView;
  friend class TSubItems;
  // The state bits (LVIS_...) the window holds, or the kept ones.
  UINT GetState(UINT Mask) const;
  void SetState(UINT State, UINT Mask);
  void SubItemsChanged();
  // An item of a virtual list: it only stands for the index it was filled
  // for.
  bool Virtual() const;

  TListItems* FOwner;
  std::string FCaption;
  TStrings* FSubItems;
  void* FData = nullptr;
  Integer FImageIndex = -1;
  Integer FIndex = -1;
  // The states while there is no window.
  UINT FState = 0;
  // True from the start of the destructor: a view that OnDeletion frees
  // lets the item finish going instead of freeing it again.
  bool FDestroying = false;
};

using TLVNotifyEvent = TEvent<void(TObject* Sender, TListItem* Item)>;
using TLVSelectItemEvent = TEvent<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVChangeEvent = TEvent<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVChangingEvent =
    TEvent<void(TObject* Sender, TListItem* Item, TItemChange Change, bool& AllowChange)>;
using TLVColumnClickEvent = TEvent<void(TObject* Sender, TListColumn* Column)>;
using TLVEditingEvent = TEvent<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = TEvent<void(TObject* Sender, TListItem* Item, std::string& S)>;
using TLVCompareEvent = TEvent<void(TObject* Sender, TListItem* Item1, TListItem* Item2,
                                    Integer Data, Integer& Compare)>;
using TLVCustomDrawEvent =
    TEvent<void(TCustomListView* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TLVCustomDrawItemEvent = TEvent<void(TCustomListView* Sender, TListItem* Item,
                                           TCustomDrawState State, bool& DefaultDraw)>;
using TLVOwnerDataEvent = TEvent<void(TObject* Sender, TListItem* Item)>;
using TLVOwnerDataFindEvent =
    TEvent<void(TObject* Sender, TItemFind Find, const std::string& FindString,
                const TPoint& FindPosition, void* FindData, Integer StartIndex,
                TSearchDirection Direction, bool Wrap, Integer& Index)>;
using TLVOwnerDataStateChangeEvent =
    TEvent<void(TObject* Sender, Integer StartIndex, Integer EndIndex, TItemStates OldState,
                TItemStates NewState)>;

class TCustomListView : public TWinControl {
  PLAT_DECLARE_CLASS(TCustomListView, TWinControl)
  explicit TCustomListView(TComponent* AOwner);
  ~TCustomListView() override;

  TListColumns* GetColumns() const { return FColumns; }
  void SetColumns(TListColumns* Value) { FColumns->Assign(Value); }
  TListColumn* Column(Integer Index) const { return FColumns->GetItem(Index); }
  TListItems* GetItems() const { return FItems; }
  void SetItems(TListItems* Value) { FItems->Assign(Value); }

  // The first selected item, nil when none; setting it selects that item
  // alone (nil clears the selection).
  TListItem* GetSelected() const;
  void SetSelected(TListItem* Value);
  TListItem* GetItemFocused() const;
  void SetItemFocused(TListItem* Value);
  Integer GetSelCount() const;
  // Selects every item (a multi-selection list only).
  void SelectAll();
  void ClearSelection();
  // The item after Start (nil: from the first) with all of the states
  // LVNI_SELECTED/LVNI_FOCUSED asked for, or nil.
  TListItem* GetNextItem(TListItem* StartItem, UINT States) const;
  TListItem* GetItemAt(Integer X, Integer Y);
  TListItem* GetTopItem();
  Integer GetVisibleRowCount();
  void Scroll(Integer DX, Integer DY);
  bool IsEditing();

  TViewStyle GetViewStyle() const { return FViewStyle; }
  virtual void SetViewStyle(TViewStyle Value);
  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  bool GetRowSelect() const { return FRowSelect; }
  void SetRowSelect(bool Value);
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  bool GetCheckboxes() const { return FCheckboxes; }
  void SetCheckboxes(bool Value);
  bool GetGridLines() const { return FGridLines; }
  void SetGridLines(bool Value);
  bool GetColumnClick() const { return FColumnClick; }
  void SetColumnClick(bool Value);
  // bsSingle (a client edge, the default) or bsNone.
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool GetShowColumnHeaders() const { return FShowColumnHeaders; }
  void SetShowColumnHeaders(bool Value);
  TCustomImageList* GetSmallImages() const { return FSmallImages; }
  void SetSmallImages(TCustomImageList* Value);
  // The images of the icon view.
  TCustomImageList* GetLargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* Value);
  // A virtual list (see above); changing it empties the list.
  bool GetOwnerData() const { return FOwnerData; }
  void SetOwnerData(bool Value);
  // Lays the icon views out again: in rows from the top (arAlignTop,
  // arDefault), or in columns from the left (arAlignLeft).
  void Arrange(TListArrangement Code);
  TSortType GetSortType() const { return FSortType; }
  void SetSortType(TSortType Value);

  // Sorts by OnCompare, or by caption without it. A virtual list is not
  // sorted: false.
  bool AlphaSort();
  // Sorts with Compare (nil: as AlphaSort) called with two items and Param.
  bool CustomSort(TLVCompare SortProc, LPARAM Param);

  // The canvas custom drawing paints with (bound during NM_CUSTOMDRAW).
  TCanvas* GetCanvas() const { return FCanvas; }
  // The window of the column header (child id 0), nil without a window.
  HWND GetHeaderHandle();

  TLVChangeEvent OnChange;
  TLVChangingEvent OnChanging;
  TLVSelectItemEvent OnSelectItem;
  TLVColumnClickEvent OnColumnClick;
  TLVCompareEvent OnCompare;
  TLVNotifyEvent OnDeletion;
  TLVNotifyEvent OnInsert;
  TLVEditingEvent OnEditing;
  TLVEditedEvent OnEdited;
  TLVCustomDrawEvent OnCustomDraw;
  TLVCustomDrawItemEvent OnCustomDrawItem;
  TLVOwnerDataEvent OnData;
  TLVOwnerDataFindEvent OnDataFind;
  TLVOwnerDataStateChangeEvent OnDataStateChange;

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // The points where the notifications of the window become events;
  // descendants override them.
  virtual bool CanChange(TListItem* Item, TItemChange Change);
  virtual void Change(TListItem* Item, TItemChange Change);
  virtual void DoSelectItem(TListItem* Item, bool Selected);
  virtual void ColClick(TListColumn* Column);
  virtual bool CanEdit(TListItem* Item);
  virtual void Edit(TListItem* Item, std::string& S);
  virtual void Delete(TListItem* Item);
  virtual void InsertItem(TListItem* Item);
  // Whether custom drawing is asked for at this target and stage.
  virtual bool IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage);
  // False skips the default drawing. After CustomDrawItem the canvas font
  // colour and brush colour become the item's text and background colours.
  virtual bool CustomDraw(const TRect& ARect, TCustomDrawStage Stage);
  virtual bool CustomDrawItem(TListItem* Item, TCustomDrawState State, TCustomDrawStage Stage);
  // Compares two items as AlphaSort does: OnCompare, else by SortType
  // (data pointers for stData, captions otherwise).
  virtual Integer CompareItems(TListItem* Item1, TListItem* Item2, Integer Data);
  // A virtual list's answers: OnData fills the item, OnDataFind finds one
  // (-1: none), OnDataStateChange hears a run of changed states.
  virtual bool OwnerDataFetch(TListItem* Item, TItemRequest Request);
  virtual Integer OwnerDataFind(TItemFind Find, const std::string& FindString,
                                const TPoint& FindPosition, void* FindData, Integer StartIndex,
                                TSearchDirection Direction, bool Wrap);
  virtual bool OwnerDataStateChange(Integer StartIndex, Integer EndIndex, TItemStates OldState,
                                    TItemStates NewState);

 private:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumn;
  friend class TListColumns;
  HWND Window() const { return GetWindowHandle(); }
  bool Mirrored() const { return Window() != nullptr && !FSyncing; }
  // The window's rows, columns and styles from the items.
  void FillWindow();
  void UpdateColumn(Integer Index);
  void UpdateColumns();
  void UpdateExtendedStyle();
  void ItemTextsToWindow(TListItem* Item);
  void InsertRow(TListItem* Item);
  void ItemInserted(TListItem* Item);
  void ItemChangedWithoutWindow(TListItem* Item, UINT State, UINT Mask);
  void SortIfNeeded(bool DataChanged);
  TListItem* ItemOf(int Index, LPARAM Param) const;
  void NotifyFromWindow(TMessage& Message);
  LRESULT CustomDrawNotify(NMLVCUSTOMDRAW* Draw);
  void ImageListChange(TObject* Sender);
  void ReadColumnWidths();
  static int DefaultSort(LPARAM Item1, LPARAM Item2, LPARAM Data);

  TListColumns* FColumns;
  TListItems* FItems;
  // The text of a sub-item the window asked for, until it copied it.
  std::string FDispText;
  TCanvas* FCanvas;
  TChangeLink* FSmallChangeLink;
  TChangeLink* FLargeChangeLink;
  TCustomImageList* FSmallImages = nullptr;
  TCustomImageList* FLargeImages = nullptr;
  TViewStyle FViewStyle = vsIcon;
  TSortType FSortType = stNone;
  TBorderStyle FBorderStyle = bsSingle;
  bool FMultiSelect = false;
  bool FRowSelect = false;
  bool FReadOnly = false;
  bool FHideSelection = true;
  bool FCheckboxes = false;
  bool FGridLines = false;
  bool FColumnClick = true;
  bool FShowColumnHeaders = true;
  bool FOwnerData = false;
  // Set while the window is filled from the items or given back, so its
  // notifications are not events.
  bool FSyncing = false;
  // Set while columns are given to the window.
  bool FColumnsBusy = false;
};

class TListView : public TCustomListView {
  PLAT_DECLARE_CLASS(TListView, TCustomListView)
  using TCustomListView::TCustomListView;
};

}  // namespace plat
