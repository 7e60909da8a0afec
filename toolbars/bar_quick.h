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

// The quick customising window; at most one exists.
class TcbBarQuickControl : public TcbBarControl {
  PLAT_DECLARE_CLASS(TcbBarQuickControl, TcbBarControl)
  TcbBarQuickControl(TcbBarManager* AOwner, TcbBarControl* AToolbar);
  ~TcbBarQuickControl() override;

  plat::HBRUSH GetFaceBrush() const override;
  bool IsPopup() const override { return true; }
  void HideAll() override;
  // Sizes and shows the window next to the mark (a screen rectangle).
  void PlaceQuick(const TRect& MarkRect);
  TcbBarControl* GetToolbar() const { return FToolbar; }

 private:
  TcbBarSubItem* FAddRemoveSubItem = nullptr;
  TcbBarControl* FToolbar;
  TcbBarQuickCustItem* FEntryItem = nullptr;
};

// The quick customising window while one is open, else nil.
TcbBarQuickControl* QuickControl();

}  // namespace toolbars
