// TcbBarItem, the abstract command of the framework: its attributes
// (caption, hint, glyph, image index, shortcut, enabling, visibility,
// alignment, category, action), the links that show it on bars and in
// menus, the fan-out of every change to the controls of those links, and
// the click path (shortcut or control -> the manager's OnClickItem -> the
// item's OnClick or its action).
//
// Implemented in bar_item.cpp; the action link is in bar_action_link.h.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/forms_fwd.h"
#include "platform/rtl/components.h"
#include "platform/rtl/rtl_fwd.h"
#include "toolbars/bar_types.h"

namespace toolbars {

using plat::TComponent;
using plat::TOperation;

class TcbBarItem : public TComponent {
  PLAT_DECLARE_CLASS(TcbBarItem, TComponent)
  // Joins the manager of its form (or the first manager there is).
  explicit TcbBarItem(TComponent* AOwner);
  ~TcbBarItem() override;

  // --- Attributes --------------------------------------------------------------
  plat::TBasicAction* GetAction() const;
  void SetAction(plat::TBasicAction* Value);
  TcbBarItemActionLink* GetActionLink() const { return FActionLink; }
  TcbBarItemAlign GetAlign() const { return FAlign; }
  void SetAlign(TcbBarItemAlign Value);
  TcbBarManager* GetBarManager() const { return FBarManager; }
  void SetBarManager(TcbBarManager* Value);
  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  Integer GetCategory() const { return FCategory; }
  void SetCategory(Integer Value);
  // Stores a category index without any check (the categories' renumbering).
  void StoreCategory(Integer Value) { FCategory = Value; }
  // Stores a caption without the setter's hint update and repaints (for
  // items the framework makes and captions itself).
  void StoreCaption(const std::string& Value) { FCaption = Value; }
  const std::string& GetDescription() const { return FDescription; }
  void SetDescription(const std::string& Value);
  // True while the manager customises at run time for items with a
  // category; otherwise the stored flag.
  virtual bool GetEnabled() const;
  void SetEnabled(bool Value);
  plat::TBitmap* GetGlyph() const { return FGlyph; }
  void SetGlyph(plat::TBitmap* Value);
  THelpContext GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(THelpContext Value) { FHelpContext = Value; }
  const std::string& GetHint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  TShortCut GetShortCut() const { return FShortCut; }
  virtual void SetShortCut(TShortCut Value);
  bool GetUnclickAfterDoing() const { return FUnclickAfterDoing; }
  void SetUnclickAfterDoing(bool Value) { FUnclickAfterDoing = Value; }
  TcbBarItemVisible GetVisible() const { return FVisible; }
  void SetVisible(TcbBarItemVisible Value);
  TcbBarItemVisible GetLoadedVisible() const { return FLoadedVisible; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDestroy;

  // --- Derived values ----------------------------------------------------------
  // ivAlways, or ivInCustomizing while the manager customises.
  bool ActuallyVisible() const;
  // The first link whose control is pressed (a sub-menu item's open link).
  TcbBarItemLink* PressedLink() const;
  // The caption without its first "&" and then its first "...".
  std::string PlainCaption() const;
  bool FlatStyle() const;
  Integer GetIndex() const;
  Integer GetLinkCount() const { return static_cast<Integer>(FLinks.size()); }
  // Links[Index]; nil outside 0..LinkCount-1.
  TcbBarItemLink* GetLink(Integer Index) const;
  bool HasControls() const;
  bool ImageIndexValid() const;
  // The link whose control is being clicked, while Click runs from one.
  TcbBarItemLink* GetClickItemLink() const { return FClickItemLink; }
  void SetClickItemLink(TcbBarItemLink* Value) { FClickItemLink = Value; }
  // Called by the links as they show and stop showing the item.
  void AddLink(TcbBarItemLink* Link);
  void RemoveLink(TcbBarItemLink* Link);
  // Frees every link, the last first.
  void ClearLinks();

  // --- Virtual operations ------------------------------------------------------
  virtual void BarManagerChanged() {}
  virtual bool CanClicked() const { return true; }
  virtual void CaptionChanged();
  virtual void EnabledChanged();
  virtual bool HiddenInCustomizing() const { return false; }
  virtual void GlyphChanged();
  virtual bool CanAccelerate(TcbBarItemLink* Link) const { return GetEnabled(); }
  virtual void LargeImagesChanged() {}
  virtual void HotImagesChanged() {}
  virtual void LinkHidden(TcbBarItemControl* Control) {}
  virtual bool WantsLinkHidden() const { return false; }
  virtual void BarNotification(TOperation Operation, TcbBar* Bar) {}
  virtual void ShortCutChanged();
  virtual void RepaintControls();
  virtual void RecalcBars();
  virtual bool WantsLargeImagesChanged() const { return false; }
  virtual bool WantsHotImagesChanged() const { return false; }
  virtual void VisibleChanged();

  // --- Click path --------------------------------------------------------------
  // The shortcut path: Click when CanClicked.
  virtual void DirectClick();
  // Nothing when disabled; the manager's OnClickItem, then DoClick, with
  // every exception handed to the application's handler.
  virtual void Click();
  // OnClick, or the action when OnClick is the action's own OnExecute.
  virtual void DoClick();
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);
  virtual TClass GetActionLinkClass() const;
  void DoActionChange(TObject* Sender);

  // --- Component overrides -----------------------------------------------------
  void Loaded() override;
  void ReadState(plat::TReader* Reader) override;
  void SetName(const std::string& NewName) override;
  bool HasParent() const override { return FCategory >= 0; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;

 protected:
  void AssignTo(plat::TPersistent* Dest) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void AlignChanged();
  bool IsLoading() const;
  bool IsDesigning() const;

  TcbBarItemActionLink* FActionLink = nullptr;
  TcbBarItemAlign FAlign = iaLeft;
  TcbBarManager* FBarManager = nullptr;
  std::string FCaption;
  Integer FCategory = -1;
  TcbBarItemLink* FClickItemLink = nullptr;
  std::string FDescription;
  bool FEnabled = true;
  plat::TBitmap* FGlyph = nullptr;
  THelpContext FHelpContext = 0;
  std::string FHint;
  Integer FImageIndex = -1;
  std::vector<TcbBarItemLink*> FLinks;
  TcbBarItemVisible FLoadedVisible = ivAlways;
  TShortCut FShortCut = 0;
  bool FUnclickAfterDoing = false;
  TcbBarItemVisible FVisible = ivAlways;

 private:
  void GlyphBitmapChanged(TObject* Sender);

  // True from the start of the destructor: a manager that OnDestroy frees
  // lets the item go instead of freeing it again.
  friend class TcbBarManager;
  bool FDestroying = false;
};

// Frees, walking from the last to the first, every temporary item
// (bar_registry.h) none of whose links has a control. Called only before a
// menu of the framework makes new temporary items.
void FreeUnusedTempItems();

// Whether any live item of the program has ShortCut (never for 0): a key
// that none has needs no search of the bars, nor their actions updated.
bool AnyItemHasShortCut(TShortCut ShortCut);

}  // namespace toolbars
