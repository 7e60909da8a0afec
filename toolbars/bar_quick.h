// The quick customising menu a toolbar's mark opens: TcbBarQuickControl (a
// small toolbar window of the links that do not fit, then "Add or Remove
// Buttons", "Reset Toolbar" and "Customize...") and its entries,
// TcbBarQuickCustItem and TcbBarQuickCustExtButton, with their controls.
//
// Implemented in bar_quick.cpp.
#pragma once

#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"

namespace toolbars {

class TcbBarQuickCustItem : public TcbBarButton {
  PLAT_DECLARE_CLASS(TcbBarQuickCustItem, TcbBarButton)
  explicit TcbBarQuickCustItem(TComponent* AOwner);
  // The inherited click, then the represented toolbar link shows or hides.
  void DoClick() override;
};

class TcbBarQuickCustExtButton : public TcbBarButton {
  PLAT_DECLARE_CLASS(TcbBarQuickCustExtButton, TcbBarButton)
  explicit TcbBarQuickCustExtButton(TComponent* AOwner);
};

class TcbBarQuickCustItemControl : public TcbBarButtonControl {
  PLAT_DECLARE_CLASS(TcbBarQuickCustItemControl, TcbBarButtonControl)
  explicit TcbBarQuickCustItemControl(TcbBarItemLink* ALink);
  void ControlClick() override;
  std::string GetCaption() const override;
  plat::TBitmap* GetGlyph() const override;
  Integer GetImageIndex() const override;
  plat::TCustomImageList* GetImages() const override;
  std::string GetHint() const override;
  TShortCut GetShortCut() const override;
  bool CloseMenusOnClick() const override { return false; }
  void Draw(const TRect& R, Integer Kind) override;
  Integer GetLength() const override;

 private:
  // The toolbar link the entry stands for.
  TcbBarItemLink* Represented() const;
};

class TcbBarQuickCustExtButtonControl : public TcbBarButtonControl {
  PLAT_DECLARE_CLASS(TcbBarQuickCustExtButtonControl, TcbBarButtonControl)
  explicit TcbBarQuickCustExtButtonControl(TcbBarItemLink* ALink);
  Integer GetCaptionOffset() const override;
  void Draw(const TRect& R, Integer Kind) override;
  Integer GetLength() const override;
};

// The quick customising window; at most one exists. It shows the links of
// a temporary hidden bar of its own in the manager's Bars (freed with it).
class TcbBarQuickControl : public TcbBarControl {
  PLAT_DECLARE_CLASS(TcbBarQuickControl, TcbBarControl)
  // Copies the toolbar's links that are not shown or cut off, then adds
  // "Add or Remove Buttons".
  TcbBarQuickControl(TcbBarManager* AOwner, TcbBarControl* AToolbar);
  ~TcbBarQuickControl() override;

  plat::HBRUSH GetFaceBrush() const override;
  bool IsPopup() const override { return true; }
  // Closes the menu: the toolbar's mark turns normal, which frees this
  // window.
  void HideAll() override;
  // Sizes and shows the window next to the mark (a screen rectangle).
  void PlaceQuick(const TRect& MarkRect);
  // Starts the one-shot check that closes the menu once another bar chain
  // holds the selection.
  static void StartQuickCheck();
  TcbBarControl* GetToolbar() const { return FToolbar; }
  TcbBarSubItem* GetAddRemoveSubItem() const { return FAddRemoveSubItem; }
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(plat::TCreateParams& Params) override;

 private:
  // Fills "Add or Remove Buttons" each time it opens.
  void FillAddRemove(TObject* Sender);
  TcbBarSubItem* FAddRemoveSubItem = nullptr;
  TcbBarControl* FToolbar;
  TcbBarQuickCustItem* FEntryItem = nullptr;
};

// A press on Toolbar's mark that closed its quick menu: true once, so that
// the same press does not open the menu again.
bool TakeMarkPress(const TcbBarControl* Toolbar);

// The quick customising window while one is open, else nil.
TcbBarQuickControl* QuickControl();
// Closes the open quick customising window (its mark turns normal); saving
// a layout does this first, so the window's temporary bar is never saved.
void CloseQuickControl();
// Whether Bar is the temporary bar of the open quick customising window.
bool IsQuickControlBar(const TcbBar* Bar);

}  // namespace toolbars
