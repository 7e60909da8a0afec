// TcbBarManager, the non-visual component at the centre of the framework:
// one per form, owning the bars, the items' list, the categories, the
// groups, the dock sites' list, the popup menus' list, the image-list links,
// the fonts, brushes and button metrics, and the options every bar and menu
// of the form shares; TcbBarManagerCategories, the categories that sort the
// items; TcbBarGroup, items and groups switched on and off together.
//
// Implemented in bar_manager.cpp (construction, options, metrics, fonts,
// items, Loaded), bar_categories.cpp (categories and groups) and
// bar_customize.cpp (the customising drag, the insertion mark and the
// toolbars popup's entries). With them, the list of live managers.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/forms/forms_fwd.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/components.h"
#include "platform/rtl/rtl_fwd.h"
#include "toolbars/bar_types.h"

namespace toolbars {

using plat::TComponent;
using plat::TOperation;

// The categories: a string list whose strings are the category names and
// whose objects are each category's settings record (made on first need).
// Deleting, inserting, exchanging and moving renumber the items' Category.
class TcbBarManagerCategories : public plat::TStringList {
  PLAT_DECLARE_CLASS(TcbBarManagerCategories, plat::TStringList)
  explicit TcbBarManagerCategories(TcbBarManager* ABarManager);
  ~TcbBarManagerCategories() override;

  void Delete(Integer Index) override;
  void Insert(Integer Index, const std::string& S) override;
  void Exchange(Integer Index1, Integer Index2) override;
  void Move(Integer CurIndex, Integer NewIndex) override;
  void Clear() override;
  // Copies the names only: the settings records stay with their list.
  void Assign(plat::TPersistent* Source) override;

  TcbBarManager* GetBarManager() const { return FBarManager; }

 protected:
  void DefineProperties(plat::TFiler* Filer) override;

 private:
  friend class TcbBarManager;
  struct TSettings;
  TSettings* Settings(Integer Index) const;
  TSettings* NeedSettings(Integer Index);
  // Every category item of Category gets To (no notifications).
  void SetItemsCategory(Integer From, Integer To);
  // Applies the ItemsVisible values read while the manager loaded.
  void ApplyLoaded();
  void ReadItemsVisibles(plat::TReader* Reader);
  void WriteItemsVisibles(plat::TWriter* Writer);
  void ReadVisibles(plat::TReader* Reader);
  void WriteVisibles(plat::TWriter* Writer);

  TcbBarManager* FBarManager;
  bool FMoving = false;
};

class TcbBarManager : public TComponent {
  PLAT_DECLARE_CLASS(TcbBarManager, TComponent)
  // Raises (string 39004) without a form owner (a nil owner takes the
  // application's main form) and (39003) when the form has a manager.
  explicit TcbBarManager(TComponent* AOwner);
  ~TcbBarManager() override;

  // --- State queries -----------------------------------------------------------
  // Set at the end of a successful constructor; managers without it are
  // invisible to the lookups and hooks.
  bool IsConstructed() const { return FConstructed; }
  bool IsCustomizing() const { return FCustomizing || FDesigning; }
  bool IsLoading() const;
  bool IsDestroying() const;
  bool IsFlat() const { return FStyle == bmsFlat; }
  bool IsKeyboardMode() const { return FKeyboardBarControl != nullptr; }
  bool RecentItemsFirst() const { return FStyle != bmsStandard && FMenusShowRecentItemsFirst; }
  bool CanReset() const { return FReadStateCount == 1 && FAllowReset; }
  bool GetDesigning() const { return FDesigning; }
  bool GetCustomizing() const { return FCustomizing; }
  bool GetDetaching() const { return FDetaching; }
  void SetDetaching(bool Value) { FDetaching = Value; }
  bool GetModified() const { return FModified; }
  Integer GetReadStateCount() const { return FReadStateCount; }
  plat::TCustomForm* GetOwnerForm() const { return FOwnerForm; }
  // The toolbar window of the main-menu bar, nil when none or not created.
  TcbBarControl* MainMenuControl() const;
  TcbBar* GetMainMenuBar() const { return FMainMenuBar; }
  void SetMainMenuBar(TcbBar* Value) { FMainMenuBar = Value; }
  Integer FrameWidth() const;
  Integer FrameHeight() const;
  // The window that holds the mouse while a toolbar or link is dragged.
  plat::HWND CaptureWindow() const;
  TcbBarControl* GetKeyboardBarControl() const { return FKeyboardBarControl; }
  void SetKeyboardBarControl(TcbBarControl* Value) { FKeyboardBarControl = Value; }
  bool GetStyleChanging() const { return FStyleChanging; }
  bool GetLoadingDockControls() const { return FLoadingDockControls; }
  bool GetInFormActivation() const { return FInFormActivation; }

  // --- Items ----------------------------------------------------------------------
  Integer GetItemCount() const { return static_cast<Integer>(FItems.size()); }
  // Items[Index]; nil outside 0..ItemCount-1.
  TcbBarItem* GetItem(Integer Index) const;
  Integer IndexOfItem(TcbBarItem* Item) const;
  // The first item named Name ignoring case, nil when none.
  TcbBarItem* ItemByName(const std::string& Name) const;
  // Clears List (TcbBarItem pointers) and fills it with the items of the
  // category; 0 for a category outside the list.
  Integer GetItemsByCategory(Integer Category, std::vector<TcbBarItem*>& List) const;
  // The same, at run time only the items actually visible and not hidden in
  // customising.
  Integer GetVisibleItemsByCategory(Integer Category, std::vector<TcbBarItem*>& List) const;
  void MoveItem(Integer CurIndex, Integer NewIndex);
  void ExchangeItems(Integer Index1, Integer Index2);
  // Frees every item, the last first.
  void DestroyItems();
  void ItemChanged(TcbBarItem* Item);
  // Called by the items as they join and leave the manager, and as one of
  // its items takes another name.
  void AddItem(TcbBarItem* Item);
  void RemoveItem(TcbBarItem* Item);
  void ItemRenamed(TcbBarItem* Item, const std::string& OldName);

  // --- Bars, dock sites, popup menus, groups --------------------------------
  TcbBars* GetBars() const { return FBars; }
  void SetBars(TcbBars* Value);
  TcbBar* BarByCaption(const std::string& Caption) const;
  TcbBar* BarByName(const std::string& Name) const;
  Integer GetDockControlCount() const { return static_cast<Integer>(FDockControls.size()); }
  TcbDockControl* GetDockControl(Integer Index) const;
  void AddDockControl(TcbDockControl* DockControl);
  void RemoveDockControl(TcbDockControl* DockControl);
  Integer GetPopupMenuCount() const { return static_cast<Integer>(FPopupMenus.size()); }
  TcbBarPopupMenu* GetPopupMenu(Integer Index) const;
  void AddPopupMenu(TcbBarPopupMenu* PopupMenu);
  void RemovePopupMenu(TcbBarPopupMenu* PopupMenu);
  Integer GetGroupCount() const { return static_cast<Integer>(FGroups.size()); }
  TcbBarGroup* GetGroup(Integer Index) const;
  Integer IndexOfGroup(TcbBarGroup* Group) const;
  void MoveGroup(Integer CurIndex, Integer NewIndex);
  // A new group owned by the manager's form.
  TcbBarGroup* CreateGroup();
  void AddGroup(TcbBarGroup* Group);
  void RemoveGroup(TcbBarGroup* Group);
  TcbBarPopupMenuLinks* GetPopupMenuLinks() const { return FPopupMenuLinks; }
  void SetPopupMenuLinks(TcbBarPopupMenuLinks* Value);

  // --- Categories -------------------------------------------------------------------
  plat::TStrings* GetCategories() const;
  void SetCategories(plat::TStrings* Value);
  // ivNever / False outside the list; ivAlways / True without a record.
  TcbBarItemVisible CategoryItemsVisible(Integer Index) const;
  bool CategoryVisible(Integer Index) const;
  void SetCategoryItemsVisible(Integer Index, TcbBarItemVisible Value);
  void SetCategoryVisible(Integer Index, bool Value);
  // The index of the N-th visible category (N itself at design time); -1.
  Integer VisibleCategoryIndex(Integer N) const;

  // --- Metrics and drawing state ------------------------------------------------
  Integer GetGlyphSize() const { return FGlyphSize; }
  Integer GetButtonWidth() const { return FButtonWidth; }
  Integer GetButtonHeight() const { return FButtonHeight; }
  Integer GetDropDownArrowWidth() const { return FDropDownArrowWidth; }
  Integer GetGripIndent() const { return FGripIndent; }
  Integer GetGripSize() const { return FGripSize; }
  Integer GetMenuSeparatorIndent() const { return FMenuSeparatorIndent; }
  Integer GetInitialUseCount() const { return FInitialUseCount; }
  plat::HBRUSH GetFlatFaceBrush() const { return FFlatFaceBrush; }
  plat::HBRUSH GetFlatDownBrush() const { return FFlatDownBrush; }
  plat::HBRUSH GetFlatSelFaceBrush() const { return FFlatSelFaceBrush; }
  plat::HBRUSH GetFlatSelBrush() const { return FFlatSelBrush; }
  plat::HBRUSH GetMidGrayBrush() const { return FMidGrayBrush; }
  plat::HFONT GetMenuFontHandle() const { return FMenuFontHandle; }
  // The four flat brushes, remade from the system colours.
  void CreateBrushes();
  void DestroyBrushes();
  void CalcButtonMetrics();

  // --- Update lock, selection, customising ------------------------------------------
  // Callers save the old value, set True and restore it in a finally block.
  // Bars whose windows went with a dock site being re-made; nil until a
  // site makes it.
  std::vector<TcbBar*>* GetPendingVisibleBars() const { return FPendingVisibleBars; }
  void MakePendingVisibleBars();
  bool GetLockUpdate() const { return FLockUpdate; }
  void SetLockUpdate(bool Value);
  void DesignerModified();
  TcbBarItemControl* GetSelectedItem() const { return FSelectedItem; }
  void SetSelectedItem(TcbBarItemControl* Value);
  // Stores the selection without the setter's side effects (a bar window
  // selecting outside customising).
  void StoreSelectedItem(TcbBarItemControl* Value) { FSelectedItem = Value; }
  void SetCustomizing(bool Value);
  // Closes the active chain of bar windows; nil when none was active.
  TCustomcbBarControl* HideAll();
  // Runs the modal drag of Item (Link nil: a new link) or of Link: moves,
  // copies (Ctrl), inserts or removes links on bars and in menus, or
  // toggles the separator before Link with a short drag along its bar.
  // Returns when the left button is released or Escape is pressed.
  void DragItem(TcbBarItem* Item, TcbBarItemLink* Link);
  // Draws the inverted insertion mark at Control (drawing it again at the
  // same place erases it).
  void DrawInsertMark(TcbBarItemControl* Control, bool Outside, bool Vertical, bool Before);
  // Whether a drop at Control with these flags would change anything for
  // the dragged link (always for a new item or a copy).
  bool MarkUseful(TcbBarItemControl* Control, bool Outside, bool Before, bool Copying) const;
  // The toolbars popup: a check command per closable, not hidden bar, then
  // the customise command.
  void BuildToolbarsPopup(TcbBarItemLinks* Links);
  // "&Customize..." as a temporary item of ItemClass, when CanCustomize.
  void AddCustomizeLink(TcbBarItemLinks* Links, bool BeginGroup, plat::TClass ItemClass);
  // Tag 1000 turns customising on; another tag shows or hides that bar.
  void ToolbarsPopupClick(TObject* Sender);
  bool GetDragging() const { return FDragging; }
  // Set by the drag loop while a link is dragged in customising.
  void SetDragging(bool Value) { FDragging = Value; }
  // The window of a menu closed while a link of it is dragged: the drag
  // goes on over it, so it stays (hidden, without its object) until the
  // drag ends and destroys it.
  plat::HWND GetDragMenuWindow() const { return FDragMenuWindow; }
  void SetDragMenuWindow(plat::HWND Value) { FDragMenuWindow = Value; }
  TcbBarItem* GetDraggingItem() const { return FDraggingItem; }
  void SetDraggingItem(TcbBarItem* Value) { FDraggingItem = Value; }
  TcbBarItemLink* GetDraggingItemLink() const { return FDraggingItemLink; }
  void SetDraggingItemLink(TcbBarItemLink* Value) { FDraggingItemLink = Value; }

  // --- Hints, form messages, layouts ----------------------------------------------
  // The single entry of hint requests (Show with the selected control's hint,
  // or Text forced); the timing lives in bar_hint.cpp.
  void UpdateHint(bool Show, const std::string& Text);
  // Shows the hint now (the selected control's, under the cursor, or the
  // forced text).
  void ShowHintWindow();
  // A message of the owner form, before its own window procedure
  // (bar_form_message.cpp).
  void FormMessage(plat::UINT Msg, plat::WPARAM WParam, plat::LPARAM LParam);
  // Shows the floating bars (not while the form is minimised), or hides
  // them unless OtherWindow, the window taking the activation, is one the
  // bars may stay over.
  void ShowFloatingBars(bool Show, plat::HWND OtherWindow);
  // Moves every floating bar that lies outside the work area nearest the
  // form's centre back into it.
  void CheckFloatingBarsPos();
  void UpdateSystemFont();
  // --- Multiple-document frames (bar_mdi.cpp) ----------------------------------------
  // The form's active MDI child (WM_MDIGETACTIVE to its MDI client); nil
  // when the form is no MDI frame or has no child.
  plat::HWND ActiveMDIChild() const;
  bool IsMDIFrame() const;
  bool IsMDIChild() const;
  // Follows the frame's active child after it was activated, maximised,
  // restored or destroyed: its system-menu item and its merged menu.
  void UpdateMDIMenu();
  void MergeChildMenu(plat::HWND Child, bool Activate, bool SystemMenuOnly, bool Switching);
  plat::HWND GetActiveMDIChildHandle() const { return FActiveMDIChildHandle; }
  bool GetMDIChildMaximized() const { return FMDIChildMaximized; }
  // The user's layout in the settings store (under HKEY_CURRENT_USER at
  // Path) and in the INI file FileName (bar_layout_store.cpp); an empty
  // Path or FileName does nothing. A failed save leaves the stored layout
  // as it was; a stored layout is outside input, read within bounds. A
  // failure of a whole load or save goes to Application->HandleException.
  void LoadFromRegistry(const std::string& Path);
  void SaveToRegistry(const std::string& Path);
  void LoadFromIniFile(const std::string& FileName);
  void SaveToIniFile(const std::string& FileName);
  // A new unowned form holding a copy of the manager as designed, read from
  // the owner form's embedded description with no event handlers and both
  // Store flags cleared; nil when there is no description or no block of
  // this manager in it. A failed read raises and leaves nothing. The caller
  // frees the form.
  plat::TCustomForm* CreateResetForm();
  // Asks (Yes/No, No the default) and gives every bar and named sub-item
  // the designed recent-use settings back.
  void ResetUsageData();

  // --- Click path ------------------------------------------------------------------
  // Fires OnClickItem(manager, Item) when assigned.
  virtual void DoClickItem(TcbBarItem* Item);
  virtual bool CanDock(TcbBar* Bar, TcbBarDockingStyle Style, TcbDockControl* DockControl);
  virtual void DoBarAfterReset(TcbBar* Bar);
  virtual void DoBarBeforeReset(TcbBar* Bar);
  virtual void DoBarClose(TcbBar* Bar);
  virtual void DoBarDockingStyleChange(TcbBar* Bar);
  virtual void DoCloseButtonClick();
  virtual void DoHelpButtonClick();
  virtual void DoShowCustomizingPopup(TcbBarItemLinks* Links);
  virtual void DoShowToolbarsPopup(TcbBarItemLinks* Links);

  // --- Published options ------------------------------------------------------------
  bool GetAllowCallFromAnotherForm() const { return FAllowCallFromAnotherForm; }
  void SetAllowCallFromAnotherForm(bool Value) { FAllowCallFromAnotherForm = Value; }
  bool GetAllowReset() const { return FAllowReset; }
  void SetAllowReset(bool Value) { FAllowReset = Value; }
  bool GetAlwaysMerge() const { return FAlwaysMerge; }
  void SetAlwaysMerge(bool Value) { FAlwaysMerge = Value; }
  bool GetAlwaysSaveText() const { return FAlwaysSaveText; }
  void SetAlwaysSaveText(bool Value) { FAlwaysSaveText = Value; }
  bool GetAutoDockColor() const { return FAutoDockColor; }
  void SetAutoDockColor(bool Value);
  bool GetAutoHideEmptyBars() const { return FAutoHideEmptyBars; }
  void SetAutoHideEmptyBars(bool Value);
  bool GetScaled() const { return FScaled; }
  void SetScaled(bool Value);
  plat::TFont* GetFont() const { return FFont; }
  void SetFont(plat::TFont* Value);
  Integer GetButtonArrowWidth() const { return FButtonArrowWidth; }
  void SetButtonArrowWidth(Integer Value);
  bool GetCanCustomize() const { return FCanCustomize; }
  void SetCanCustomize(bool Value) { FCanCustomize = Value; }
  TColor GetDockColor() const;
  void SetDockColor(TColor Value);
  bool GetFlatCloseButton() const { return FFlatCloseButton; }
  void SetFlatCloseButton(bool Value);
  plat::TBitmap* GetHelpButtonGlyph() const { return FHelpButtonGlyph; }
  void SetHelpButtonGlyph(plat::TBitmap* Value);
  THelpContext GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(THelpContext Value) { FHelpContext = Value; }
  plat::TCustomImageList* GetHotImages() const { return FHotImages; }
  void SetHotImages(plat::TCustomImageList* Value);
  TColor GetImageListBkColor() const { return FImageListBkColor; }
  void SetImageListBkColor(TColor Value);
  plat::TCustomImageList* GetImages() const { return FImages; }
  void SetImages(plat::TCustomImageList* Value);
  const std::string& GetIniFileName() const { return FIniFileName; }
  void SetIniFileName(const std::string& Value) { FIniFileName = Value; }
  plat::TCustomImageList* GetLargeImages() const { return FLargeImages; }
  void SetLargeImages(plat::TCustomImageList* Value);
  Integer GetLargeButtonArrowWidth() const { return FLargeButtonArrowWidth; }
  void SetLargeButtonArrowWidth(Integer Value);
  bool GetLargeIcons() const { return FLargeIcons; }
  void SetLargeIcons(bool Value);
  TcbBarMenuAnimations GetMenuAnimations() const { return FMenuAnimations; }
  void SetMenuAnimations(TcbBarMenuAnimations Value);
  bool GetMenusShowRecentItemsFirst() const { return FMenusShowRecentItemsFirst; }
  void SetMenusShowRecentItemsFirst(bool Value);
  Byte GetMostRecentItemsPercents() const { return FMostRecentItemsPercents; }
  void SetMostRecentItemsPercents(Byte Value);
  TcbBarDockingStyles GetNotDocking() const { return FNotDocking; }
  void SetNotDocking(TcbBarDockingStyles Value) { FNotDocking = Value; }
  const std::string& GetRegistryPath() const { return FRegistryPath; }
  void SetRegistryPath(const std::string& Value) { FRegistryPath = Value; }
  bool GetShowCloseButton() const { return FShowCloseButton; }
  void SetShowCloseButton(bool Value);
  bool GetShowFullMenusAfterDelay() const { return FShowFullMenusAfterDelay; }
  void SetShowFullMenusAfterDelay(bool Value);
  bool GetShowHelpButton() const { return FShowHelpButton; }
  void SetShowHelpButton(bool Value);
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool GetShowHintForDisabledItems() const { return FShowHintForDisabledItems; }
  void SetShowHintForDisabledItems(bool Value) { FShowHintForDisabledItems = Value; }
  bool GetShowShortCutInHint() const { return FShowShortCutInHint; }
  void SetShowShortCutInHint(bool Value);
  bool GetStoreInIniFile() const { return FStoreInIniFile; }
  void SetStoreInIniFile(bool Value) { FStoreInIniFile = Value; }
  bool GetStoreInRegistry() const { return FStoreInRegistry; }
  void SetStoreInRegistry(bool Value) { FStoreInRegistry = Value; }
  bool GetStretchGlyphs() const { return FStretchGlyphs; }
  void SetStretchGlyphs(bool Value) { FStretchGlyphs = Value; }
  TcbBarManagerStyle GetStyle() const { return FStyle; }
  void SetStyle(TcbBarManagerStyle Value);
  bool GetSunkenBorder() const { return FSunkenBorder; }
  void SetSunkenBorder(bool Value);
  bool GetUseF10ForMenu() const { return FUseF10ForMenu; }
  void SetUseF10ForMenu(bool Value) { FUseF10ForMenu = Value; }
  bool GetUseFullReset() const { return FUseFullReset; }
  void SetUseFullReset(bool Value) { FUseFullReset = Value; }
  bool GetUseSystemFont() const { return FUseSystemFont; }
  void SetUseSystemFont(bool Value);
  Integer GetWaitForDockingTime() const { return FWaitForDockingTime; }
  void SetWaitForDockingTime(Integer Value);

  TcbBarEvent OnBarAdd;
  TcbBarEvent OnBarAfterReset;
  TcbBarEvent OnBarBeforeReset;
  TcbBarEvent OnBarClose;
  TcbBarEvent OnBarDelete;
  TcbBarEvent OnBarDockingStyleChange;
  TcbBarVisibleChangeEvent OnBarVisibleChange;
  TcbBarItemLinkEvent OnItemLinkAdd;
  TcbBarItemLinkEvent OnItemLinkChange;
  TcbBarItemLinkEvent OnItemLinkDelete;
  TNotifyEvent OnCloseButtonClick;
  TcbBarCanDockingEvent OnDocking;
  TNotifyEvent OnHelpButtonClick;
  TNotifyEvent OnHideCustomizingForm;
  TcbBarMenuMergeEvent OnMenuMerge;
  TNotifyEvent OnShowCustomizingForm;
  TcbBarShowPopupEvent OnShowCustomizingPopup;
  TcbBarShowPopupEvent OnShowToolbarsPopup;
  TcbBarClickItemEvent OnClickItem;
  TcbBarBeforeShortCutEvent OnBeforeShortCut;

  // --- Component overrides -------------------------------------------------------
  void Loaded() override;
  void ReadState(plat::TReader* Reader) override;
  void SetName(const std::string& NewName) override;
  // The groups the form owns, then its categorised items.
  void GetChildren(const plat::TGetChildProc& Proc, TComponent* Root) override;

 protected:
  void DefineProperties(plat::TFiler* Filer) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TcbBarManagerCategories;
  // Keeps FItemNames as an item of FItems comes (AtEnd: it is the last of
  // them) or goes under Name.
  void IndexItemName(TcbBarItem* Item, bool AtEnd);
  void UnindexItemName(TcbBarItem* Item, const std::string& Name);
  void IndexItemNames();
  void FontChanged(TObject* Sender);
  void HelpButtonGlyphChanged(TObject* Sender);
  void RefreshHelpButton();
  void ImagesChanged(TObject* Sender);
  void LargeImagesChanged(TObject* Sender);
  void HotImagesChanged(TObject* Sender);
  void SetImageList(plat::TCustomImageList*& Field, plat::TChangeLink* Link,
                    plat::TCustomImageList* Value);
  void CloseButtonOptionChanged();
  void CustomizingOptionChanged();
  void RecalcBarControls();
  void RepaintBarControls();
  void UpdateDockControls();
  void CalcInitialUseCount();
  void ReadDockControlHeights(plat::TReader* Reader);
  void WriteDockControlHeights(plat::TWriter* Writer);
  void CategoriesChanged(TObject* Sender);
  // The MDI rows of FormMessage (bar_mdi.cpp).
  void ActivateMDIChildToo(plat::WPARAM WParam, plat::LPARAM LParam);
  void SysColorChangeMDIChildren();

  // Construction.
  bool FCreateFailed = true;
  bool FConstructed = false;
  bool FDesigning = false;
  bool FDetaching = false;
  // Options.
  bool FAllowCallFromAnotherForm = false;
  bool FAllowReset = true;
  bool FAlwaysMerge = false;
  bool FAlwaysSaveText = false;
  bool FAutoDockColor = true;
  bool FAutoHideEmptyBars = false;
  bool FScaled = true;
  bool FCanCustomize = true;
  bool FFlatCloseButton = false;
  bool FLargeIcons = false;
  bool FMenusShowRecentItemsFirst = true;
  bool FShowCloseButton = false;
  bool FShowFullMenusAfterDelay = true;
  bool FShowHelpButton = false;
  bool FShowHint = true;
  bool FShowHintForDisabledItems = true;
  bool FShowShortCutInHint = false;
  bool FStoreInIniFile = false;
  bool FStoreInRegistry = false;
  bool FStretchGlyphs = true;
  bool FSunkenBorder = false;
  bool FUseF10ForMenu = true;
  bool FUseFullReset = false;
  bool FUseSystemFont = false;
  Integer FButtonArrowWidth = 9;
  Integer FLargeButtonArrowWidth = 14;
  Integer FWaitForDockingTime = 21;
  Byte FMostRecentItemsPercents = 95;
  TColor FDockColor;
  TColor FImageListBkColor = 0xFF00FF;
  THelpContext FHelpContext = 0;
  TcbBarMenuAnimations FMenuAnimations = maNone;
  TcbBarDockingStyles FNotDocking;
  TcbBarManagerStyle FStyle = bmsStandard;
  std::string FIniFileName;
  std::string FRegistryPath;
  // Owned objects.
  TcbBars* FBars = nullptr;
  TcbBarManagerCategories* FCategories = nullptr;
  plat::TFont* FFont = nullptr;
  plat::TBitmap* FHelpButtonGlyph = nullptr;
  TcbBarPopupMenuLinks* FPopupMenuLinks = nullptr;
  plat::TChangeLink* FImagesChangeLink = nullptr;
  plat::TChangeLink* FLargeImagesChangeLink = nullptr;
  plat::TChangeLink* FHotImagesChangeLink = nullptr;
  plat::TCustomImageList* FImages = nullptr;
  plat::TCustomImageList* FLargeImages = nullptr;
  plat::TCustomImageList* FHotImages = nullptr;
  plat::HBRUSH FFlatFaceBrush = nullptr;
  plat::HBRUSH FFlatDownBrush = nullptr;
  plat::HBRUSH FFlatSelFaceBrush = nullptr;
  plat::HBRUSH FFlatSelBrush = nullptr;
  plat::HBRUSH FMidGrayBrush = nullptr;
  plat::HFONT FMenuFontHandle = nullptr;
  // Lists.
  std::vector<TcbBarItem*> FItems;
  // The items of FItems, and the first of each name (its key as ItemByName
  // compares), so an item joins, leaves and is found by its name in the
  // same time however many there are; FRepeatedItemNames counts the items
  // whose name an earlier one has.
  std::unordered_set<TcbBarItem*> FItemSet;
  std::unordered_map<std::string, TcbBarItem*> FItemNames;
  Integer FRepeatedItemNames = 0;
  std::vector<TcbBarGroup*> FGroups;
  std::vector<TcbDockControl*> FDockControls;
  std::vector<TcbBarPopupMenu*> FPopupMenus;
  std::vector<TcbBar*>* FPendingVisibleBars = nullptr;
  // State.
  bool FDragging = false;
  TcbBarItem* FDraggingItem = nullptr;
  TcbBarItemLink* FDraggingItemLink = nullptr;
  plat::HWND FDragMenuWindow = nullptr;
  bool FModified = false;
  TcbBarControl* FKeyboardBarControl = nullptr;
  bool FCustomizing = false;
  bool FLockUpdate = false;
  plat::TCustomForm* FOwnerForm = nullptr;
  TcbBar* FMainMenuBar = nullptr;
  Integer FInitialUseCount = 20;
  plat::HWND FActiveMDIChildHandle = nullptr;
  bool FChildMainMenuVisible = false;
  bool FMDIChildMaximized = false;
  // The main menu's update lock as UpdateMDIMenu found it.
  bool FMDIMenuLock = false;
  Integer FReadStateCount = 0;
  TcbBarItemControl* FSelectedItem = nullptr;
  bool FInFormActivation = false;
  Integer FGripIndent = 0;
  Integer FGripSize = 0;
  Integer FMenuSeparatorIndent = 0;
  Integer FGlyphSize = 16;
  Integer FButtonWidth = 23;
  Integer FButtonHeight = 22;
  Integer FDropDownArrowWidth = 9;
  bool FStyleChanging = false;
  bool FLoadingDockControls = false;
  bool FInFontChanged = false;
};

// Items and groups switched on and off together. Members are items and
// other groups; a group never contains itself at any depth.
class TcbBarGroup : public TComponent {
  PLAT_DECLARE_CLASS(TcbBarGroup, TComponent)
  explicit TcbBarGroup(TComponent* AOwner);
  ~TcbBarGroup() override;

  Integer GetCount() const;
  TComponent* GetItem(Integer Index) const;
  Integer IndexOf(TComponent* Component) const;
  void MoveItem(Integer CurIndex, Integer NewIndex);
  // Ignores nil, a member, and anything but an item or a group; raises
  // (string 39012) for a group that holds this one at any depth.
  void Add(TComponent* Component);
  void Remove(TComponent* Component);
  // The group's place in the manager's groups.
  Integer GetIndex() const;
  void SetIndex(Integer Value);
  TcbBarManager* GetBarManager() const { return FBarManager; }
  void SetBarManager(TcbBarManager* Value) { FBarManager = Value; }
  // Whether Group is this group or a member of it at any depth.
  bool Contains(const TcbBarGroup* Group) const;

  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TcbBarItemVisible GetVisible() const { return FVisible; }
  void SetVisible(TcbBarItemVisible Value);

  void Loaded() override;
  // A group read inside a manager's description joins that manager.
  void ReadState(plat::TReader* Reader) override;
  void SetName(const std::string& NewName) override;
  bool HasParent() const override { return FBarManager != nullptr; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;

 protected:
  void DefineProperties(plat::TFiler* Filer) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ReadItems(plat::TReader* Reader);
  void WriteItems(plat::TWriter* Writer);

  TcbBarManager* FBarManager = nullptr;
  bool FEnabled = true;
  std::vector<TComponent*> FItems;
  std::vector<std::string>* FItemNames = nullptr;
  TcbBarItemVisible FVisible = ivAlways;
};

// The live managers, in creation order. Managers add and remove themselves
// (AddBarManager, RemoveBarManager); freeing the list frees every manager
// still in it.
class TcbBarManagerList : public plat::TObject {
  PLAT_DECLARE_CLASS(TcbBarManagerList, plat::TObject)
  TcbBarManagerList();
  TcbBarManagerList(const TcbBarManagerList&) = delete;
  TcbBarManagerList& operator=(const TcbBarManagerList&) = delete;
  ~TcbBarManagerList() override;

  Integer GetCount() const;
  // Managers[Index]; nil outside 0..Count-1.
  TcbBarManager* GetManager(Integer Index) const;
  // The first manager that customises (or is designed), nil when none.
  TcbBarManager* CustomizingManager() const;
  Integer IndexOf(TcbBarManager* Manager) const;

 private:
  friend void AddBarManager(TcbBarManager* Manager);
  friend void RemoveBarManager(TcbBarManager* Manager);
  plat::TList* FList;
};

// Nil outside the time between the unit's start-up and its shutdown.
extern TcbBarManagerList* BarManagers;

// Called by the manager's constructor and destructor: the manager list, the
// shared hint window and the thread hooks the first manager installs and
// the last one removes.
void AddBarManager(TcbBarManager* Manager);
void RemoveBarManager(TcbBarManager* Manager);
// The live, fully constructed manager serving Component (its OwnerForm);
// nil for nil, before start-up or when none matches.
TcbBarManager* GetBarManagerByForm(plat::TComponent* Component);
// Tells the manager (when there is one) that its design changed.
void BarManagerModified(TcbBarManager* Manager);

}  // namespace toolbars
