// TcbBarItemControl, the on-screen part of one shown item link: a bar
// window creates one per shown link, lays out, paints, selects and
// hit-tests through its virtual operations; the item pushes attribute
// changes into it; it turns mouse and keyboard input into the item's click.
// The control classes are made through their class factories with the link
// (NewItemControl), as the item-class registry names them.
//
// Implemented in bar_item_control.cpp (and bar_item_draw.cpp for drawing).
#pragma once

#include <string>

#include "platform/forms/forms_fwd.h"
#include "platform/graphics/graphics_fwd.h"
#include "toolbars/bar_types.h"

namespace toolbars {

class TcbBarItemControl : public TObject {
  PLAT_DECLARE_CLASS(TcbBarItemControl, TObject)
  explicit TcbBarItemControl(TcbBarItemLink* ALink);
  TcbBarItemControl(const TcbBarItemControl&) = delete;
  TcbBarItemControl& operator=(const TcbBarItemControl&) = delete;
  ~TcbBarItemControl() override;

  // --- Notifications from the item and the link -------------------------------
  virtual void BarWindowDestroying() {}
  virtual void BeginGroupChanged();
  virtual void CaptionChanged();
  virtual void EnabledChanged();
  virtual void GlyphChanged();
  virtual void ClickingChanged();
  virtual void ShortCutChanged();
  virtual void VisibleChanged();
  virtual void AlignChanged();

  // --- Input ---------------------------------------------------------------------
  virtual bool CanClicked() const { return true; }
  virtual bool CanCustomize() const;
  virtual bool CanSelect() const;
  virtual void KeyClick(bool ByMouse);
  virtual void ControlActivate(bool Immediately);
  virtual void ControlInactivate(bool Immediately);
  virtual void ControlPress(bool ByMouse) {}
  // The click path: counts a use, closes the menus, runs the item's Click.
  virtual void ControlClick();
  virtual bool DrawSelected() const;
  virtual void KeyDown(Word Key) {}
  virtual bool WantsKey(Word Key) const { return false; }
  virtual void DblClick() {}
  virtual bool WantsDblClick() const;

  // --- What the control shows ------------------------------------------------------
  virtual std::string GetCaption() const;
  virtual bool GetEnabled() const;
  virtual plat::TBitmap* GetGlyph() const;
  virtual Integer GetImageIndex() const;
  virtual plat::TCustomImageList* GetImages() const;
  virtual std::string GetHint() const;
  virtual plat::TCustomImageList* GetHotImages() const;
  virtual plat::TCustomImageList* GetLargeImages() const;
  virtual TShortCut GetShortCut() const;
  virtual Integer GetCaptionOffset() const;
  virtual Integer GetHeight() const { return 0; }
  virtual Integer GetMinHeight() const { return 1; }
  virtual Integer GetMinWidth() const { return 1; }
  virtual Integer GetWidth() const { return 0; }
  virtual bool HasHint() const;
  virtual bool CloseMenusOnClick() const { return true; }
  virtual bool IsExpandable() const { return false; }
  virtual bool NeedsCaptureOnPress() const { return false; }
  // Kind: dkHorizontal, dkMenu or dkRotated.
  virtual void Draw(const TRect& R, Integer Kind) {}
  virtual void Repaint();

  // --- Derived values ---------------------------------------------------------------
  TcbBarItemLink* GetLink() const { return FLink; }
  TCustomcbBarControl* GetParent() const { return FParent; }
  TcbBarItem* GetItem() const;
  TcbBarManager* GetBarManager() const;
  bool Flat() const;
  bool IsSelected() const;
  bool HasImage() const;
  bool HasGlyph() const;
  bool IsPressedByMouse() const;
  bool CanSelectOrClick() const { return CanSelect() || CanClicked(); }
  Integer Height() const;
  Integer Width() const;
  TcbBarItemAlign EffectiveAlign() const;

  // --- Drawing, on the bar window's canvas --------------------------------------------
  // The glyph box of an item at the top left of R (the manager's button
  // size on toolbars, R in menus) in its states.
  void DrawGlyph(const TRect& R, Integer Kind, bool CaptionOnly, bool Selected, bool Down, bool Pressed);
  void PaintGlyph(const TRect& Box, const TRect& GlyphRect, Integer Kind, plat::TBitmap* Glyph,
                  plat::TCustomImageList* Images, Integer ImageIndex, bool NoGlyph, bool Selected, bool Down,
                  bool Pressed);
  // A menu row: glyph box, gap and caption; returns the caption area.
  TRect DrawMenuItem(const TRect& R, bool Down, bool ShowGlyph, bool Selected);
  // One line of text in R, horizontal (centred vertically, "&" marking the
  // accelerator) or turned for a vertical toolbar, in the colours of its
  // state.
  void DrawItemText(const std::string& Text, bool Vertical, bool Selected, bool Enabled, bool RightAligned,
                    const TRect& R);
  void GetArrowColors(bool Selected, bool DroppedDown, TColor& Color, plat::HBRUSH& Brush) const;
  // A sunken frame; R becomes its inside.
  void DrawLowerFrame(TRect& R);
  Integer MenuGlyphBaseSize() const;

  bool GetPressed() const { return FPressed; }
  bool GetClicking() const { return FClicking; }
  void SetClicking(bool Value);
  bool GetSelectedByMouse() const { return FSelectedByMouse; }
  void SetSelectedByMouse(bool Value) { FSelectedByMouse = Value; }
  bool GetIsWindowed() const { return FIsWindowed; }
  bool GetLineBreak() const { return FLineBreak; }
  void SetLineBreak(bool Value) { FLineBreak = Value; }
  bool GetLastInLine() const { return FLastInLine; }
  void SetLastInLine(bool Value) { FLastInLine = Value; }
  bool GetRecentBoundary() const { return FRecentBoundary; }
  void SetRecentBoundary(bool Value) { FRecentBoundary = Value; }
  bool GetNonRecent() const { return FNonRecent; }
  void SetNonRecent(bool Value) { FNonRecent = Value; }
  const TRect& GetSeparatorRect() const { return FSeparatorRect; }
  void SetSeparatorRect(const TRect& Value) { FSeparatorRect = Value; }

 protected:
  TRect FSeparatorRect;
  bool FLineBreak = false;
  bool FRecentBoundary = false;
  bool FIsWindowed = false;
  bool FPressed = false;
  TcbBarItemLink* FLink;
  bool FLastInLine = false;
  bool FNonRecent = false;
  TCustomcbBarControl* FParent;
  bool FClicking = false;
  bool FSelectedByMouse = false;
};

// The class factory of an item control class, for PLAT_IMPLEMENT_CLASS:
// `cls->Create(Link)` makes T for that link.
template <class T, class L = TcbBarItemLink>
TObject* NewItemControl(TObject* Link) {
  return new T(dynamic_cast<L*>(Link));
}

}  // namespace toolbars
