// Buttons with pictures: TBitBtn (a push button drawn by its owner, with a
// glyph beside its caption and stock kinds that set caption, glyph and
// modal result) and TSpeedButton (a windowless tool button that may stay
// down, alone or as one of a group). A glyph holds NumGlyphs pictures side
// by side: up, disabled, down and stay-down; its bottom-left pixel is the
// transparent colour. Without a disabled picture the up one is drawn
// embossed.
//
// Implemented in buttons.cpp; ButtonsUnit registers them for form
// streaming.
#pragma once

#include <string>

#include "platform/controls/controls.h"
#include "platform/forms/std_ctrls.h"
#include "platform/graphics/graphics_fwd.h"

namespace plat {

enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState : uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };
enum TBitBtnKind : uint8_t {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll,
};
using TNumGlyphs = Integer;  // 1 .. 4

// What the two button classes share: the glyph, its layout and drawing.
class TButtonGlyph {
 public:
  TButtonGlyph();
  ~TButtonGlyph();
  TButtonGlyph(const TButtonGlyph&) = delete;
  TButtonGlyph& operator=(const TButtonGlyph&) = delete;

  TBitmap* GetGlyph() const { return FGlyph; }
  // Copies Value; a glyph whose width is 1 to 4 times its height gets that
  // many pictures.
  void SetGlyph(TBitmap* Value);
  TNumGlyphs GetNumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(TNumGlyphs Value);
  // Draws the glyph and the caption in Client (moved by Offset) for State;
  // returns where the text went.
  TRect Draw(TCanvas* Canvas, const TRect& Client, const TPoint& Offset,
             const std::string& Caption, TButtonLayout Layout, Integer Margin, Integer Spacing,
             TButtonState State);
  // Told after every change of the glyph.
  TNotifyEvent OnChange;

 private:
  void GlyphChanged(TObject* Sender);
  void DrawGlyph(TCanvas* Canvas, const TPoint& Pos, TButtonState State);

  TBitmap* FGlyph;
  TNumGlyphs FNumGlyphs = 1;
};

class TBitBtn : public TButton {
  PLAT_DECLARE_CLASS(TBitBtn, TButton)
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;

  TBitmap* GetGlyph() const { return FButtonGlyph.GetGlyph(); }
  void SetGlyph(TBitmap* Value);
  TNumGlyphs GetNumGlyphs() const { return FButtonGlyph.GetNumGlyphs(); }
  void SetNumGlyphs(TNumGlyphs Value);
  // A stock kind sets the caption, the glyph, the modal result and Default
  // (OK, Yes) or Cancel (Cancel, No); bkClose closes the form.
  TBitBtnKind GetKind() const { return FKind; }
  void SetKind(TBitBtnKind Value);
  TButtonLayout GetLayout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  // Pixels from the edge to the glyph (-1: centred with the caption).
  Integer GetMargin() const { return FMargin; }
  void SetMargin(Integer Value);
  // Pixels between glyph and caption (-1: evenly spread).
  Integer GetSpacing() const { return FSpacing; }
  void SetSpacing(Integer Value);
  // Whether the glyph is the kind's own (not stored then).
  bool GetGlyphIsKinds() const { return FKindGlyph; }

  void Click() override;
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void SetButtonStyle(bool ADefault) override;
  void DrawItem(const DRAWITEMSTRUCT& Item);

 private:
  void GlyphChanged(TObject* Sender);

  TButtonGlyph FButtonGlyph;
  TCanvas* FCanvas;
  TBitBtnKind FKind = bkCustom;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FMargin = -1;
  Integer FSpacing = 4;
  bool FKindGlyph = false;
  bool FSettingKind = false;
};

class TSpeedButton : public TGraphicControl {
  PLAT_DECLARE_CLASS(TSpeedButton, TGraphicControl)
  explicit TSpeedButton(TComponent* AOwner);

  // Buttons of one parent with the same non-zero GroupIndex stay down one
  // at a time; with AllowAllUp the one down may also come up.
  Integer GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer Value);
  bool GetAllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  bool GetDown() const { return FDown; }
  void SetDown(bool Value);
  // A flat button shows its edge only under the mouse or while down.
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool Value);
  TBitmap* GetGlyph() const { return FButtonGlyph.GetGlyph(); }
  void SetGlyph(TBitmap* Value) { FButtonGlyph.SetGlyph(Value); }
  TNumGlyphs GetNumGlyphs() const { return FButtonGlyph.GetNumGlyphs(); }
  void SetNumGlyphs(TNumGlyphs Value) { FButtonGlyph.SetNumGlyphs(Value); }
  TButtonLayout GetLayout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  Integer GetMargin() const { return FMargin; }
  void SetMargin(Integer Value);
  Integer GetSpacing() const { return FSpacing; }
  void SetSpacing(Integer Value);
  // What the button shows now.
  TButtonState GetState() const { return FState; }
  bool GetMouseInControl() const { return FMouseInControl; }

  void Dispatch(TMessage& Message) override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // Tells the other buttons of the group that this one went down.
  void UpdateExclusive();

 private:
  void GlyphChanged(TObject* Sender) { Invalidate(); }

  TButtonGlyph FButtonGlyph;
  Integer FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FDown = false;
  bool FFlat = false;
  bool FDragging = false;
  bool FMouseInControl = false;
  TButtonState FState = bsUp;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FMargin = -1;
  Integer FSpacing = 4;
};

// The unit that registers the two classes and their published properties.
const TUnitInfo* ButtonsUnit();

}  // namespace plat
