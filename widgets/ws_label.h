// The styled label and the link label of the widget set.
// - TWsLabel: the platform's label drawing its caption raised, recessed or
//   with a drop shadow, turned flat to any angle with an angled font or
//   bent along an ellipse one character at a time, inside outer and inner
//   borders, shortened with an ellipsis, blinking with every other label
//   through the shared blink list, and in the fly-by colour under the
//   mouse. AutoSize counts the borders, the shadow and the turn. A frame
//   controller client. Windowless: it hears the mouse and the blink list
//   through Perform.
// - TWsURLLabel: a link: underlined, in the unvisited or visited colour,
//   with the hand cursor; a click opens its URL (or its caption) through
//   the desktop's opener and marks it visited.
// Implemented in ws_label.cpp, which also registers both for form streaming.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/std_ctrls.h"
#include "widgets/ws_button.h"
#include "widgets/ws_common.h"
#include "widgets/ws_frame_controller.h"

namespace widgets {

enum TRotation : uint8_t { roNone, roFlat, roCurve };
// The pivot of a curved caption (and the centre of its ellipse).
enum TCenterPoint : uint8_t {
  cpUpperLeft,
  cpUpperCenter,
  cpUpperRight,
  cpLeftCenter,
  cpCenter,
  cpRightCenter,
  cpLowerLeft,
  cpLowerCenter,
  cpLowerRight
};
enum TWsCondenseCaption : uint8_t { ccNone, ccAtEnd, ccWithinPath };

// One character of a curved caption: where its base line's centre goes
// (client coordinates) and its font's escapement in tenths of a degree.
struct TWsCurvedChar {
  std::string Text;
  TPoint At;
  Integer Escapement = 0;
};

// The screen cursor slot that holds the link label's hand cursor.
inline constexpr TCursor crWsHandPoint = 26000;

class TWsLabel : public TLabel, public IWsFrameControllerClient {
  PLAT_DECLARE_CLASS(TWsLabel, TLabel)
  explicit TWsLabel(TComponent* AOwner);
  ~TWsLabel() override;

  // The controller's look while it shows frames.
  void ApplyFrameController() override;
  // True shows BlinkColor, False the font colour.
  virtual void SetBlinkPhase(bool Phase);
  // The inverse of ShrinkForBorders, plus the shadow and the turn of the
  // caption: the size a caption of R's size needs.
  virtual void GrowForBorders(TRect& R);
  // Takes BorderWidth (when asked) and the outer and inner borders on
  // BorderSides off R.
  virtual void ShrinkForBorders(TRect& R, bool WithBorderWidth);

  Integer GetAngle() const { return FAngle; }
  // Kept in 0..359; turning a label with a bitmap font switches the font
  // to "Verdana"; a turn asks roFlat of an unrotated label.
  virtual void SetAngle(Integer Value);
  TRotation GetRotation() const { return FRotation; }
  // roNone and roFlat put Angle back to 0.
  virtual void SetRotation(TRotation Value);
  TCenterPoint GetCenterPoint() const { return FCenterPoint; }
  virtual void SetCenterPoint(TCenterPoint Value);
  TTextStyle GetTextStyle() const { return FTextStyle; }
  virtual void SetTextStyle(TTextStyle Value);
  bool GetLightTextStyle() const { return FLightTextStyle; }
  virtual void SetLightTextStyle(bool Value);
  TColor GetHighlightColor() const { return FHighlightColor; }
  virtual void SetHighlightColor(TColor Value);
  TColor GetShadowColor() const { return FShadowColor; }
  virtual void SetShadowColor(TColor Value);
  Integer GetShadowDepth() const { return FShadowDepth; }
  virtual void SetShadowDepth(Integer Value);
  bool GetBlinking() const { return FBlinking; }
  virtual void SetBlinking(bool Value);
  TColor GetBlinkColor() const { return FBlinkColor; }
  virtual void SetBlinkColor(TColor Value);
  // The shared blink list's phases: common to every label.
  virtual Word GetBlinkIntervalOff() const;
  virtual void SetBlinkIntervalOff(Word Value);
  virtual Word GetBlinkIntervalOn() const;
  virtual void SetBlinkIntervalOn(Word Value);
  bool GetFlyByEnabled() const { return FFlyByEnabled; }
  virtual void SetFlyByEnabled(bool Value);
  TColor GetFlyByColor() const { return FFlyByColor; }
  virtual void SetFlyByColor(TColor Value);
  TWsCondenseCaption GetCondenseCaption() const { return FCondenseCaption; }
  // Shortening turns AutoSize off.
  virtual void SetCondenseCaption(TWsCondenseCaption Value);
  TFrameStyleEx GetBorderOuter() const { return FBorderOuter; }
  virtual void SetBorderOuter(TFrameStyleEx Value);
  TFrameStyleEx GetBorderInner() const { return FBorderInner; }
  virtual void SetBorderInner(TFrameStyleEx Value);
  TSides GetBorderSides() const { return FBorderSides; }
  virtual void SetBorderSides(TSides Value);
  Integer GetBorderWidth() const { return FBorderWidth; }
  virtual void SetBorderWidth(Integer Value);
  Integer GetBevelWidth() const { return FBevelWidth; }
  virtual void SetBevelWidth(Integer Value);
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
  TWsFrameController* GetFrameController() const { return FFrameLink.Get(); }
  virtual void SetFrameController(TWsFrameController* Value);
  virtual TTextLayout GetLayout() const { return TLabel::GetLayout(); }
  virtual void SetLayout(TTextLayout Value) { TLabel::SetLayout(Value); }

  // The colour the caption shows now (the font's, or BlinkColor in the
  // blink phase).
  TColor GetDisplayColor() const { return FDisplayColor; }
  // Where a curved caption's characters go; empty when the label is too
  // small for its ellipse.
  std::vector<TWsCurvedChar> CurvedLayout();

  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  void Paint() override;
  void AdjustBounds() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Reads the obsolete "FrameSides" list and discards it.
  void DefineProperties(TFiler* Filer) override;
  // A new font colour from the label's own logic: while the fly-by colour
  // shows, it becomes the colour the mouse's leaving puts back.
  void SetFontColor(TColor Value);

 private:
  bool Loading() const;
  void SwitchToOutlineFace();
  UINT CondenseFlag() const;
  UINT TextFlags() const;
  TPoint Pivot() const;
  TPoint Radii() const;
  std::vector<TWsCurvedChar> CurvedLayoutOn(TCanvas* Canvas);
  void DrawPasses(const std::function<void(Integer Dx, Integer Dy, TColor Color)>& Draw,
                  Integer ShadowDx, Integer ShadowDy, Integer MainDx, Integer MainDy);
  void PaintStraight(TCanvas* Canvas, const TRect& Inside);
  void PaintFlat(TCanvas* Canvas, const TRect& Inside);
  void PaintCurved(TCanvas* Canvas);

  Integer FAngle = 0;
  TRotation FRotation = roNone;
  TCenterPoint FCenterPoint = cpCenter;
  TTextStyle FTextStyle = tsNormal;
  bool FLightTextStyle = false;
  TColor FHighlightColor;
  TColor FShadowColor;
  Integer FShadowDepth = 2;
  bool FBlinking = false;
  TColor FBlinkColor;
  bool FFlyByEnabled = false;
  TColor FFlyByColor;
  TWsCondenseCaption FCondenseCaption = ccNone;
  TFrameStyleEx FBorderOuter = fsNone;
  TFrameStyleEx FBorderInner = fsNone;
  TSides FBorderSides = kAllSides;
  Integer FBorderWidth = 0;
  Integer FBevelWidth = 1;
  TColor FBorderColor;
  TColor FBorderHighlight;
  TColor FBorderShadow;
  TColor FFlatColor;
  Integer FFlatColorAdjustment = 30;
  TWsFrameControllerLink FFrameLink;
  TColor FDisplayColor;
  TColor FSavedFontColor;
  bool FConstructing = false;
  bool FFlyByShown = false;
  TColor FMouseColor;
};

class TWsURLLabel : public TWsLabel {
  PLAT_DECLARE_CLASS(TWsURLLabel, TWsLabel)
  explicit TWsURLLabel(TComponent* AOwner);

  // The font colour from Visited.
  virtual void UpdateLinkColor();
  const std::string& GetURL() const { return FURL; }
  void SetURL(const std::string& Value) { FURL = Value; }
  bool GetVisited() const { return FVisited; }
  virtual void SetVisited(bool Value);
  TColor GetUnvisitedColor() const { return FUnvisitedColor; }
  virtual void SetUnvisitedColor(TColor Value);
  TColor GetVisitedColor() const { return FVisitedColor; }
  virtual void SetVisitedColor(TColor Value);

 protected:
  // OnClick, then the URL (or the caption when the URL is blank) opened;
  // success marks the label visited, failure changes nothing.
  void Click() override;

 private:
  std::string FURL;
  bool FVisited = false;
  TColor FUnvisitedColor;
  TColor FVisitedColor;
};

}  // namespace widgets
