// The glyph-and-caption buttons: a 13 x 13 state glyph beside the caption,
// drawn into an off-screen bitmap over a cached background.
// - TWsCustomGlyphButton: the glyph from a custom strip, the visual style,
//   a colour-keyed template resource (HotTrack) or the platform's frame
//   control, through the key-colour steps (TransparentColor, WinMaskColor
//   to clWindow, clGreen blended with the frame colour); a frame-controller
//   client.
// - TWsRadioButton: exclusive among the radio buttons of one parent, a tab
//   stop only while checked, checked by keyboard focus.
// - TWsCustomCheckBox / TWsCheckBox: unchecked, checked and, with
//   AllowGrayed, grayed; Space and Escape.
// - TWsCheckedActionLink: an action's Checked on these controls.
#pragma once

#include "platform/forms/actions.h"
#include "platform/forms/std_ctrls.h"
#include "widgets/ws_button.h"
#include "widgets/ws_frame_controller.h"

namespace widgets {

class TWsCustomGlyphButton : public TWsCustomButton, public IWsFrameControllerClient {
  PLAT_DECLARE_CLASS(TWsCustomGlyphButton, TWsCustomButton)
  explicit TWsCustomGlyphButton(TComponent* AOwner);
  ~TWsCustomGlyphButton() override;

  // Copies FrameColor and DisabledColor while the controller shows frames.
  void ApplyFrameController() override;
  // A colour painted into a glyph, kept off the mask colours: one equal to
  // TransparentColor, WinMaskColor or clGray gets its red channel moved one
  // step (255 down to 254, anything else up by 1).
  virtual TColor SafeColor(TColor Color);

  Integer GetNumStates() const { return FNumStates; }
  Integer GetGlyphWidth() const { return FGlyphWidth; }
  Integer GetGlyphHeight() const { return FGlyphHeight; }
  TBitmap* GetCustomGlyphs() const { return FCustomGlyphs; }
  virtual void SetCustomGlyphs(TBitmap* Value);
  bool GetUseCustomGlyphs() const { return FUseCustomGlyphs; }
  virtual void SetUseCustomGlyphs(bool Value);
  TColor GetFrameColor() const { return FFrameColor; }
  virtual void SetFrameColor(TColor Value);
  TColor GetDisabledColor() const { return FDisabledColor; }
  virtual void SetDisabledColor(TColor Value);
  TColor GetTransparentColor() const { return FTransparentColor; }
  virtual void SetTransparentColor(TColor Value);
  TColor GetWinMaskColor() const { return FWinMaskColor; }
  virtual void SetWinMaskColor(TColor Value);
  // taRightJustify: the caption right of the glyph; taLeftJustify: the
  // glyph at the right edge.
  TAlignment GetAlignment() const { return FAlignment; }
  virtual void SetAlignment(TAlignment Value);
  bool GetTabOnEnter() const { return FTabOnEnter; }
  void SetTabOnEnter(bool Value) { FTabOnEnter = Value; }
  TWsFrameController* GetFrameController() const { return FFrameLink.Get(); }
  virtual void SetFrameController(TWsFrameController* Value);
  virtual bool GetChecked() { return false; }
  virtual void SetChecked(bool Value) {}
  void SetTransparent(bool Value) override;
  // Where the glyph goes.
  TRect GlyphRect();

  void Dispatch(TMessage& Message) override;

 protected:
  virtual void SelectGlyph(TBitmap* Bitmap) = 0;
  // Draws the glyph on Canvas (the off-screen bitmap) at GlyphRect.
  virtual void DrawGlyph(TCanvas* Canvas);
  // Picture Index (Width x Height) of Strip into Bitmap; nothing outside
  // the strip is read.
  virtual void CopyGlyphFrame(Integer Index, TBitmap* Bitmap, Integer Height, Integer Width,
                              TBitmap* Strip);
  void Paint() override;
  void UpdateDisplay() override { Repaint(); }
  void UpdateFocus() override { Repaint(); }
  void GetHotTrackRect(TRect& R) override { R = GlyphRect(); }
  void KeyPress(char& Key) override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  TControlActionLink* CreateActionLink() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Reads the obsolete "Flat" into HotTrack.
  void DefineProperties(TFiler* Filer) override;
  void SetNumStates(Integer Value) {
    FNumStates = Value;
    UpdateGlyphSize();
  }
  // The hot colours: the light and dark shades and the pressed background
  // (all clWindow without full colour).
  void HotColors(TColor& Light, TColor& Dark, TColor& PressedBack);
  // The template ResName with OldColors replaced by NewColors into Bitmap.
  void LoadTemplate(TBitmap* Bitmap, const char* ResName, const std::vector<TColor>& OldColors,
                    const std::vector<TColor>& NewColors);
  // A frame-control glyph: TransparentColor behind DrawFrameControl.
  void FrameControlGlyph(TBitmap* Bitmap, UINT State);
  // The styled glyph of a button-class detail, over Color.
  void StyledGlyph(TBitmap* Bitmap, Integer Detail, bool OverParent);
  bool KeyToggle() const { return FKeyToggle; }
  void SetKeyToggle(bool Value) { FKeyToggle = Value; }

 private:
  void CustomGlyphsChanged(TObject* Sender);
  void UpdateGlyphSize();

  Integer FNumStates = 2;
  Integer FGlyphWidth = 13;
  Integer FGlyphHeight = 13;
  TBitmap* FCustomGlyphs;
  bool FUseCustomGlyphs = false;
  TColor FFrameColor;
  TColor FDisabledColor;
  TColor FTransparentColor = 0x008080;
  TColor FWinMaskColor = 0x00FF00;
  TAlignment FAlignment = taRightJustify;
  bool FTabOnEnter = false;
  TWsFrameControllerLink FFrameLink;
  TBitmap* FBackground;
  bool FBackgroundStale = true;
  bool FKeyToggle = false;
};

class TWsRadioButton : public TWsCustomGlyphButton {
  PLAT_DECLARE_CLASS(TWsRadioButton, TWsCustomGlyphButton)
  explicit TWsRadioButton(TComponent* AOwner);

  bool GetChecked() override { return FChecked; }
  // Checking unchecks the other radio buttons of the parent (without their
  // events) and then fires OnClick; unchecking fires nothing. TabStop
  // follows.
  void SetChecked(bool Value) override;

  void Dispatch(TMessage& Message) override;

 protected:
  void SelectGlyph(TBitmap* Bitmap) override;
  void PerformClick() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  bool FChecked = false;
  bool FUsingMouse = false;
};

class TWsCustomCheckBox : public TWsCustomGlyphButton {
  PLAT_DECLARE_CLASS(TWsCustomCheckBox, TWsCustomGlyphButton)
  explicit TWsCustomCheckBox(TComponent* AOwner);

  TCheckBoxState GetState() const { return FState; }
  // Fires OnClick on a change.
  virtual void SetState(TCheckBoxState Value);
  bool GetChecked() override { return FState == cbChecked; }
  void SetChecked(bool Value) override { SetState(Value ? cbChecked : cbUnchecked); }
  bool GetAllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }

  void Dispatch(TMessage& Message) override;

 protected:
  void SelectGlyph(TBitmap* Bitmap) override;
  // Unchecked, grayed (with AllowGrayed), checked, unchecked.
  void PerformClick() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void DoExit() override;

 private:
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
};

class TWsCheckBox : public TWsCustomCheckBox {
  PLAT_DECLARE_CLASS(TWsCheckBox, TWsCustomCheckBox)
  using TWsCustomCheckBox::TWsCustomCheckBox;
};

// An action's Checked carried to a glyph button.
class TWsCheckedActionLink : public TControlActionLink {
  PLAT_DECLARE_CLASS(TWsCheckedActionLink, TControlActionLink)
  explicit TWsCheckedActionLink(TObject* AClient) : TControlActionLink(AClient) {
    TWsCheckedActionLink::AssignClient(AClient);
  }
  bool IsCheckedLinked() override;
  void SetChecked(bool Value) override;

 protected:
  void AssignClient(TObject* AClient) override;
  TWsCustomGlyphButton* FGlyphClient = nullptr;
};

}  // namespace widgets
