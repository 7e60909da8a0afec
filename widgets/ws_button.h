// The widget set's owner-painted buttons.
// - TWsCustomButton: the base of every clickable widget that paints itself:
//   the pressed look while the left button is held inside (or Space is
//   held), hot tracking, captions drawn raised, recessed or shadowed, a
//   disabled look, transparency over the parent.
// - TWsButton: the push button, styled, classic 3D, or with HotTrack the
//   flat look with cut corners and hot and focus rings derived on the HSL
//   scale; Default, Cancel and ModalResult; grouped toggle buttons; Space,
//   Enter, Escape and accelerators; the default look following the focus.
// - TWsBitBtn: a push button with a glyph strip or an image-list picture
//   beside its caption, in four layouts, and ten stock kinds.
// Implemented in ws_button.cpp and ws_bit_btn.cpp.
#pragma once

#include <string>

#include "platform/forms/buttons.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "widgets/ws_common.h"

namespace widgets {

enum TAlignmentVertical : uint8_t { avTop, avBottom, avCenter };
enum TTextStyle : uint8_t { tsNormal, tsRaised, tsRecessed, tsShadow };
enum TWsHotTrackColorType : uint8_t { htctComplement, htctActual };

// Keeps the grouped buttons of one parent exclusive: WParam the group,
// LParam the button that went down.
inline constexpr UINT CM_WSBUTTONPRESSED = 0x2421;

class TWsCustomButton : public TCustomControl {
  PLAT_DECLARE_CLASS(TWsCustomButton, TCustomControl)
  // 115 x 17, a tab stop, capturing the mouse.
  explicit TWsCustomButton(TComponent* AOwner);

  TAlignmentVertical GetAlignmentVertical() const { return FAlignmentVertical; }
  virtual void SetAlignmentVertical(TAlignmentVertical Value);
  bool GetHotTrack() const { return FHotTrack; }
  virtual void SetHotTrack(bool Value);
  TColor GetHighlightColor() const { return FHighlightColor; }
  virtual void SetHighlightColor(TColor Value);
  TColor GetHotTrackColor() const { return FHotTrackColor; }
  void SetHotTrackColor(TColor Value) { FHotTrackColor = Value; }
  TWsHotTrackColorType GetHotTrackColorType() const { return FHotTrackColorType; }
  void SetHotTrackColorType(TWsHotTrackColorType Value) { FHotTrackColorType = Value; }
  bool GetLightTextStyle() const { return FLightTextStyle; }
  virtual void SetLightTextStyle(bool Value);
  TTextStyle GetTextStyle() const { return FTextStyle; }
  virtual void SetTextStyle(TTextStyle Value);
  TColor GetTextHighlightColor() const { return FTextHighlightColor; }
  virtual void SetTextHighlightColor(TColor Value);
  TColor GetTextShadowColor() const { return FTextShadowColor; }
  virtual void SetTextShadowColor(TColor Value);
  Integer GetTextShadowDepth() const { return FTextShadowDepth; }
  virtual void SetTextShadowDepth(Integer Value);
  bool GetThemeAware() const { return FThemeAware; }
  virtual void SetThemeAware(bool Value);
  bool GetTransparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);

  // The pressed look is shown, the mouse is over the button.
  bool GetPressed() const { return FPressed; }
  bool GetMouseOver() const { return FMouseOver; }
  // ThemeAware and the theme services' styling is active.
  bool Styled() const;

  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  // The pressed look changed.
  virtual void UpdateDisplay() {}
  // The focus came or went.
  virtual void UpdateFocus() { Repaint(); }
  virtual void GetHotTrackRect(TRect& R) { R = GetClientRect(); }
  // The caption in R with DrawText's Flags, in the text style.
  virtual void DrawCaption(TCanvas* Canvas, const TRect& R, UINT Flags);
  // A completed click: a press and release inside, or Space.
  virtual void PerformClick() = 0;
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void SetPressed(bool Value) { FPressed = Value; }
  bool GetDragging() const { return FDragging; }

 private:
  TAlignmentVertical FAlignmentVertical = avCenter;
  bool FHotTrack = false;
  TColor FHighlightColor;
  TColor FHotTrackColor;
  TWsHotTrackColorType FHotTrackColorType = htctComplement;
  bool FLightTextStyle = false;
  TTextStyle FTextStyle = tsNormal;
  TColor FTextHighlightColor;
  TColor FTextShadowColor;
  Integer FTextShadowDepth = 2;
  bool FThemeAware = true;
  bool FTransparent = false;
  bool FDragging = false;
  bool FPressed = false;
  bool FMouseOver = false;
};

enum TWsButtonState : uint8_t { wbsUp, wbsExclusive };

class TWsButton : public TWsCustomButton {
  PLAT_DECLARE_CLASS(TWsButton, TWsCustomButton)
  // 75 x 25, clBtnFace.
  explicit TWsButton(TComponent* AOwner);

  TAlignment GetAlignment() const { return FAlignment; }
  virtual void SetAlignment(TAlignment Value);
  bool GetDefault() const { return FDefault; }
  // Every button of the form decides again which one looks like the
  // default.
  virtual void SetDefault(bool Value);
  bool GetCancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  bool GetAllowAllUp() const { return FAllowAllUp; }
  virtual void SetAllowAllUp(bool Value);
  bool GetDown() const { return FDown; }
  // Only a grouped button stays down; one down in a group without
  // AllowAllUp cannot be put up this way.
  virtual void SetDown(bool Value);
  Integer GetGroupIndex() const { return FGroupIndex; }
  virtual void SetGroupIndex(Integer Value);
  TModalResult GetModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  bool GetShowDownPattern() const { return FShowDownPattern; }
  virtual void SetShowDownPattern(bool Value);
  bool GetShowFocusRect() const { return FShowFocusRect; }
  virtual void SetShowFocusRect(bool Value);
  bool GetDropDownOnEnter() const { return FDropDownOnEnter; }
  void SetDropDownOnEnter(bool Value) { FDropDownOnEnter = Value; }
  // Also makes the button transparent, so its cut corners show the parent.
  void SetHotTrack(bool Value) override;

  TWsButtonState GetState() const { return FState; }
  // Shows the default-button look now.
  bool GetActive() const { return FActive; }

  // Sets the parent form's ModalResult, then OnClick.
  void Click() override;
  void Dispatch(TMessage& Message) override;

 protected:
  void Paint() override;
  void UpdateDisplay() override { Invalidate(); }
  void PerformClick() override;
  virtual void GetTextRect(TRect& R);
  virtual void DrawContents();
  // An 8 x 8 checker of Color and clSilver (clGray on silver).
  virtual void BuildDownPattern(TBitmap* Bitmap);
  void CreateWnd() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  // Reads the obsolete "FrameFlat" into HotTrack.
  void DefineProperties(TFiler* Filer) override;
  // The button looks pressed (grouped: down or pressed; else pressed).
  bool LooksDown() const;

 private:
  void NotifyGroup();
  void PaintHotTrack(const TRect& Client);
  void PaintClassic(const TRect& Client);
  void PaintStyled(const TRect& Client);

  TAlignment FAlignment = taCenter;
  bool FDefault = false;
  bool FCancel = false;
  bool FAllowAllUp = false;
  bool FDown = false;
  Integer FGroupIndex = 0;
  TModalResult FModalResult = mrNone;
  bool FShowDownPattern = true;
  bool FShowFocusRect = true;
  bool FDropDownOnEnter = true;
  TWsButtonState FState = wbsUp;
  bool FActive = false;
  bool FKeyToggle = false;
  bool FClicking = false;
};

// The kinds (TBitBtnKind) and layouts (TButtonLayout) are the platform's
// (platform/forms/buttons.h).

class TWsBitBtn : public TWsButton {
  PLAT_DECLARE_CLASS(TWsBitBtn, TWsButton)
  explicit TWsBitBtn(TComponent* AOwner);
  ~TWsBitBtn() override;

  // A strip of NumGlyphs pictures (up, disabled); its bottom-left pixel is
  // the transparent colour. A glyph set from outside makes the kind custom.
  TBitmap* GetGlyph() const { return FGlyph; }
  virtual void SetGlyph(TBitmap* Value);
  Integer GetNumGlyphs() const { return FNumGlyphs; }
  virtual void SetNumGlyphs(Integer Value);
  // A stock kind sets Default, Cancel, the caption (kept while loading when
  // one was read), ModalResult and the stock glyph. It reads back as
  // bkCustom once any of those no longer match.
  virtual TBitBtnKind GetKind();
  virtual void SetKind(TBitBtnKind Value);
  TButtonLayout GetLayout() const { return FLayout; }
  virtual void SetLayout(TButtonLayout Value);
  // Pixels from the edge to the picture; -1 centres picture and caption
  // as a block. Values below -1 are refused.
  Integer GetMargin() const { return FMargin; }
  virtual void SetMargin(Integer Value);
  Integer GetSpacing() const { return FSpacing; }
  virtual void SetSpacing(Integer Value);
  TCustomImageList* GetImages() const { return FImages; }
  virtual void SetImages(TCustomImageList* Value);
  Integer GetImageIndex() const { return FImageIndex; }
  virtual void SetImageIndex(Integer Value);
  Integer GetDisabledIndex() const { return FDisabledIndex; }
  virtual void SetDisabledIndex(Integer Value);
  // The kind's stock values hold (for the stored rules).
  bool IsCustom() { return GetKind() == bkCustom; }
  bool IsCaptionStored();

  HPALETTE GetPalette() override;

  // The rectangles the caption and the picture take now.
  TRect TextRect() {
    TRect R;
    GetTextRect(R);
    return R;
  }
  TRect GlyphRect() {
    TRect R;
    GetGlyphRect(R);
    return R;
  }

 protected:
  virtual void GetGlyphSize(TSize& Size);
  virtual void GetGlyphRect(TRect& R);
  virtual void DrawImage(const TRect& R);
  virtual void DrawBitmapGlyph(const TRect& R);
  void GetTextRect(TRect& R) override;
  void DrawContents() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  void ChangeScale(Integer M, Integer D) override;

 private:
  void GlyphChanged(TObject* Sender);
  void ImageListChange(TObject* Sender);
  bool HasPicture();
  // The caption's height in the font, as DrawText lays it out.
  Integer CaptionHeight();

  TBitmap* FGlyph;
  Integer FNumGlyphs = 1;
  bool FModifiedGlyph = false;
  TBitBtnKind FKind = bkCustom;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FMargin = 2;
  Integer FSpacing = 4;
  TCustomImageList* FImages = nullptr;
  Integer FImageIndex = -1;
  Integer FDisabledIndex = -1;
  TChangeLink* FChangeLink;
};

// The stock glyph of a kind, loaded on first request into a cache the
// widget set's unit frees; nil for bkCustom or a missing resource.
TBitmap* KindGlyph(TBitBtnKind Kind);
// The stock caption of a kind ("" for bkCustom).
std::string KindCaption(TBitBtnKind Kind);

}  // namespace widgets
