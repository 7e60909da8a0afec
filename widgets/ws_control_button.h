// TWsControlButton: a small windowless button that draws a glyph, an
// arrow in one of four directions or a drop-down arrow; flat (a face only
// when pressed or under the mouse), styled when the theme services are
// active, or classic. With RepeatClicks it clicks again while held: after
// InitialDelay, then every Delay, while it is down and holds the mouse
// capture, and once more on a release inside it.
#pragma once

#include "platform/forms/controls.h"
#include "widgets/ws_common.h"

namespace widgets {

enum TWsControlButtonStyle : uint8_t { cbsNone, cbsLeft, cbsUp, cbsRight, cbsDown, cbsDropDown };

class TWsControlButton : public TGraphicControl {
  PLAT_DECLARE_CLASS(TWsControlButton, TGraphicControl)
  // 17 x 21, clBtnFace, capturing the mouse.
  explicit TWsControlButton(TComponent* AOwner);
  ~TWsControlButton() override;

  TWsControlButtonStyle GetStyle() const { return FStyle; }
  virtual void SetStyle(TWsControlButtonStyle Value);
  bool GetFlat() const { return FFlat; }
  virtual void SetFlat(bool Value);
  // A strip of NumGlyphs pictures (up, disabled); its bottom-left pixel is
  // the transparent colour. A new glyph whose width is 1 to 4 times its
  // height sets NumGlyphs to that ratio.
  TBitmap* GetGlyph() const { return FGlyph; }
  virtual void SetGlyph(TBitmap* Value);
  Integer GetNumGlyphs() const { return FNumGlyphs; }
  virtual void SetNumGlyphs(Integer Value);
  bool GetRepeatClicks() const { return FRepeatClicks; }
  void SetRepeatClicks(bool Value) { FRepeatClicks = Value; }
  Word GetInitialDelay() const { return FInitialDelay; }
  void SetInitialDelay(Word Value) { FInitialDelay = Value; }
  Word GetDelay() const { return FDelay; }
  void SetDelay(Word Value) { FDelay = Value; }
  // Pressed now, and the mouse over it (as the button last heard).
  bool GetDown() const { return FDown; }
  bool GetMouseOver() const { return FMouseOver; }
  // The repeat timer, once a press has made it.
  TTimer* GetRepeatTimer() const { return FTimer; }

  void Click() override;
  HPALETTE GetPalette() override;
  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  // After every change of the glyph, with the glyph as Sender.
  TNotifyEvent OnGlyphChange;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  virtual void DrawGlyphFace(TRect& R);
  virtual void DrawArrowFace(TRect& R);
  virtual void DrawDropDownFace(TRect& R);
  virtual void DrawBitmapGlyph(const TRect& R);
  virtual void GetGlyphSize(TSize& Size);
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();

 private:
  void GlyphChanged(TObject* Sender);
  void TimerTick(TObject* Sender);
  // Pressed, or under the mouse while enabled.
  bool Active();
  // The classic or flat face with R becoming what is left inside.
  void PaintPlainFace(TRect& R);
  // The styled face of Element's details First (normal), First + 1 (hot),
  // + 2 (pressed), + 3 (disabled); false when styling is off.
  bool PaintStyledFace(TRect& R, uint8_t Element, Integer First, bool Arrow);

  TWsControlButtonStyle FStyle = cbsNone;
  bool FFlat = false;
  TBitmap* FGlyph;
  Integer FNumGlyphs = 1;
  bool FRepeatClicks = false;
  Word FInitialDelay = 400;
  Word FDelay = 100;
  bool FDown = false;
  bool FDragging = false;
  bool FMouseOver = false;
  TTimer* FTimer = nullptr;
};

}  // namespace widgets
