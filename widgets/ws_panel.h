// The panel and the group box of the widget set.
// - TWsCustomPanel / TWsPanel: over the platform's panel with its bevels
//   off: outer and inner frame-style borders on chosen sides with
//   BevelWidth and BorderWidth, a flat border colour with adjustment, an
//   optional grid, a caption aligned both ways, transparency over the
//   parent, disabling every child while remembering each one's state,
//   bottom- and right-aligned panels keeping their outer edge, only the
//   border strips invalidated on a resize when that is enough, and the
//   frame-controller client interface. Children are aligned inside the
//   borders. As a dock site its dock manager is a TWsPanelDockManager.
// - TWsPanelDockManager: the panel's dock manager; each docked client gets
//   a caption bar (its text, a close glyph, the caption colours of a
//   focused or unfocused window) along its top, or its left side in a top-
//   or bottom-aligned panel.
// - TWsCustomGroupBox / TWsGroupBox: a captioned frame in four looks
//   (standard, top line, flat, custom) or the styled look, its client area
//   below the caption, the accelerator focusing its first child.
#pragma once

#include <utility>
#include <vector>

#include "platform/forms/docking.h"
#include "platform/forms/ext_ctrls.h"
#include "widgets/ws_button.h"
#include "widgets/ws_frame_controller.h"

namespace widgets {

enum TWsGridStyle : uint8_t { gsDots, gsDottedLines, gsSolidLines };

class TWsCustomPanel : public TCustomPanel, public IWsFrameControllerClient {
  PLAT_DECLARE_CLASS(TWsCustomPanel, TCustomPanel)
  explicit TWsCustomPanel(TComponent* AOwner);
  ~TWsCustomPanel() override;

  TAlignmentVertical GetAlignmentVertical() const { return FAlignmentVertical; }
  virtual void SetAlignmentVertical(TAlignmentVertical Value);
  TFrameStyleEx GetBorderInner() const { return FBorderInner; }
  virtual void SetBorderInner(TFrameStyleEx Value);
  TFrameStyleEx GetBorderOuter() const { return FBorderOuter; }
  virtual void SetBorderOuter(TFrameStyleEx Value);
  TSides GetBorderSides() const { return FBorderSides; }
  virtual void SetBorderSides(TSides Value);
  TColor GetBorderColor() const { return FBorderColor; }
  virtual void SetBorderColor(TColor Value);
  TColor GetBorderHighlight() const { return FBorderHighlight; }
  virtual void SetBorderHighlight(TColor Value);
  TColor GetBorderShadow() const { return FBorderShadow; }
  virtual void SetBorderShadow(TColor Value);
  TColor GetFlatColor() const { return FFlatColor; }
  virtual void SetFlatColor(TColor Value);
  Integer GetFlatColorAdjustment() const { return FFlatColorAdjustment; }
  virtual void SetFlatColorAdjustment(Integer Value);
  TColor GetGridColor() const { return FGridColor; }
  virtual void SetGridColor(TColor Value);
  TWsGridStyle GetGridStyle() const { return FGridStyle; }
  virtual void SetGridStyle(TWsGridStyle Value);
  Word GetGridXSize() const { return FGridXSize; }
  virtual void SetGridXSize(Word Value);
  Word GetGridYSize() const { return FGridYSize; }
  virtual void SetGridYSize(Word Value);
  bool GetShowGrid() const { return FShowGrid; }
  virtual void SetShowGrid(bool Value);
  bool GetShowDockClientCaptions() const { return FShowDockClientCaptions; }
  void SetShowDockClientCaptions(bool Value) { FShowDockClientCaptions = Value; }
  bool GetTransparent() const { return FTransparent; }
  // Not opaque any more; the panel and its children are repainted.
  virtual void SetTransparent(bool Value);
  bool GetThemeAware() const { return FThemeAware; }
  virtual void SetThemeAware(bool Value);
  TWsFrameController* GetFrameController() const { return FFrameLink.Get(); }
  virtual void SetFrameController(TWsFrameController* Value);

  // The controller's look, written to the fields directly while it shows
  // frames.
  void ApplyFrameController() override;
  // Shrinks R by BorderWidth (when asked) and by the outer and inner
  // borders on BorderSides.
  virtual void AdjustBorderRect(TRect& R, bool IncludeBorderWidth);
  virtual void GetBorderRect(TRect& R) { R = Rect(0, 0, GetWidth(), GetHeight()); }
  // An aligned panel keeps its outer edge: alBottom its bottom, alRight
  // its right.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  // The platform's (BorderWidth), then the borders.
  void AdjustClientRect(TRect& R) override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnPaint;

 protected:
  // A TWsPanelDockManager for a dock site using a dock manager; with one
  // the panel paints double-buffered.
  TDockTree* CreateDockManager() override;
  // Never redrawn whole by the window system on a resize: the panel
  // decides what to repaint (FullRepaint, the border strips).
  void CreateParams(TCreateParams& Params) override;
  virtual void GetMousePosition(TPoint& Point);
  virtual void PaintCaption(const TRect& R);
  virtual void DrawGrid(const TRect& R);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Reads the obsolete "FrameSides" list and discards it.
  void DefineProperties(TFiler* Filer) override;
  void Changed() {
    Realign();
    Invalidate();
  }
  // What the caption is drawn with: a disabled panel's is embossed.
  void DrawCaptionText(TCanvas* Canvas, TRect R, UINT Flags);

  TAlignmentVertical FAlignmentVertical = avCenter;
  TFrameStyleEx FBorderInner = fsNone;
  TFrameStyleEx FBorderOuter = fsRaised;
  TSides FBorderSides = kAllSides;
  TColor FBorderColor;
  TColor FBorderHighlight;
  TColor FBorderShadow;
  TColor FFlatColor;
  Integer FFlatColorAdjustment = 30;
  TColor FGridColor;
  TWsGridStyle FGridStyle = gsDots;
  Word FGridXSize = 8;
  Word FGridYSize = 8;
  bool FShowGrid = false;
  bool FShowDockClientCaptions = true;
  bool FTransparent = false;
  bool FThemeAware = true;

 private:
  void EnabledChanged();

  TWsFrameControllerLink FFrameLink;
  // The children's enabling when the panel was disabled, by identity.
  std::vector<std::pair<TControl*, bool>> FChildStates;
};

class TWsPanelDockManager : public TDockTree {
  PLAT_DECLARE_CLASS(TWsPanelDockManager, TDockTree)
  explicit TWsPanelDockManager(TWsCustomPanel* Panel);
  ~TWsPanelDockManager() override;

  static constexpr Integer kCaptionBarSize = 14;
  TFont* GetCaptionFont() const { return FCaptionFont; }
  TFont* GetCloseFont() const { return FCloseFont; }
  // Where a client's caption bar and close glyph go in its zone ARect.
  TRect CaptionBarRect(const TRect& ARect) const;
  TRect CloseGlyphRect(const TRect& ARect) const;

  // The caption bar's side of the zone is the grabber.
  void AdjustDockRect(TControl* Control, TRect& ARect) override;
  // The caption bar, or the plain grabber without ShowDockClientCaptions.
  void PaintDockFrame(TCanvas* Canvas, TControl* Control, const TRect& ARect) override;
  // A command or a click in the site repaints it, so the bars follow the
  // focus.
  void WindowProcHook(TMessage& Message) override;

 private:
  // The bar runs down the client's left side rather than across its top.
  bool SideBars() const;
  TWsCustomPanel* FPanel;
  TFont* FCaptionFont;
  TFont* FCloseFont;
};

class TWsPanel : public TWsCustomPanel {
  PLAT_DECLARE_CLASS(TWsPanel, TWsCustomPanel)
  using TWsCustomPanel::TWsCustomPanel;
};

enum TWsGroupBoxStyle : uint8_t { gsStandard, gsCustom, gsTopLine, gsFlat };

class TWsCustomGroupBox : public TWsCustomPanel {
  PLAT_DECLARE_CLASS(TWsCustomGroupBox, TWsCustomPanel)
  explicit TWsCustomGroupBox(TComponent* AOwner);

  TWsGroupBoxStyle GetGroupStyle() const { return FGroupStyle; }
  // gsCustom and gsTopLine also turn ThemeAware off.
  virtual void SetGroupStyle(TWsGroupBoxStyle Value);
  // Only for gsCustom.
  void ApplyFrameController() override;
  void AdjustClientRect(TRect& R) override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;

 private:
  void PaintStyled(const TRect& Caption, Integer Top);
  void PaintFrame(const TRect& F);

  TWsGroupBoxStyle FGroupStyle = gsFlat;
};

class TWsGroupBox : public TWsCustomGroupBox {
  PLAT_DECLARE_CLASS(TWsGroupBox, TWsCustomGroupBox)
  using TWsCustomGroupBox::TWsCustomGroupBox;
};

}  // namespace widgets
