// The styled label and the link label.
#include "widgets/ws_label.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/media/shell_open.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/numeric.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/utf8.h"
#include "platform/user/user.h"
#include "platform/rtl/free_watch.h"
#include "widgets/internal/ws_published.h"
#include "widgets/ws_blink_list.h"
#include "widgets/ws_borders.h"

namespace widgets {

// Both classes are registered with the platform's class system, each created through NewComponent
// of its own type; the link label derives from the styled label.
PLAT_IMPLEMENT_CLASS(TWsLabel, TLabel, &NewComponent<TWsLabel>)
PLAT_IMPLEMENT_CLASS(TWsURLLabel, TWsLabel, &NewComponent<TWsURLLabel>)

namespace {

constexpr double kPi = std::numbers::pi;
// The face a turned caption needs when its own face has no outlines; the
// font engine puts an installed face in its place.
constexpr const char* kOutlineFace = "Verdana";

// The width a border look takes on each of its sides.
Integer StyleWidth(TFrameStyleEx Style, Integer BevelWidth) {
  // Border widths per look: fsFlat takes 1 pixel, fsStatus and fsPopup take BevelWidth, the
  // two-line bevels take 2, and fsNone or any other value takes 0. For example, fsStatus with
  // BevelWidth 3 takes 3 on each side it is drawn on.
  switch (Style) {
    case fsFlat:
      return 1;
    case fsStatus:
    case fsPopup:
      return BevelWidth;
    case fsGroove:
    case fsBump:
    case fsLowered:
    case fsButtonDown:
    case fsRaised:
    case fsButtonUp:
      return 2;
    default:
      return 0;
  }
}

Integer IntRound(double X) { return Integer(Round(X)); }

}  // namespace

// --- TWsLabel ----------------------------------------------------------------------

TWsLabel::TWsLabel(TComponent* AOwner)
    : TLabel(AOwner),
      FHighlightColor(clBtnHighlight),
      FShadowColor(clBtnShadow),
      FBlinkColor(clHighlight),
      FFlyByColor(clHighlight),
      FBorderColor(clBtnFace),
      FBorderHighlight(clBtnHighlight),
      FBorderShadow(clBtnShadow),
      FFlatColor(clBtnShadow),
      FDisplayColor(clWindowText),
      FSavedFontColor(clWindowText),
      FMouseColor(clWindowText) {
  // The label is marked opaque to the framework, so it is expected to cover its own client area
  // when painting.
  FControlStyle.Include(csOpaque);
  // While FConstructing is set, Dispatch drops CM_PARENTCOLORCHANGED. Setting Color first and
  // ParentColor after leaves ParentColor on when construction ends.
  FConstructing = true;
  SetColor(clBtnFace);
  SetParentColor(true);
  FConstructing = false;
  // FSavedFontColor is the font colour to return to, and FDisplayColor is what the main text pass
  // paints with. Both start at the font's colour.
  FSavedFontColor = FDisplayColor = GetFont()->GetColor();
  // The first label creates the shared blink list and every label joins it. The destructor takes
  // the label out again and lets the list go once it is empty.
  if (SharedBlinkList == nullptr) SharedBlinkList = new TWsBlinkingControlsList;
  SharedBlinkList->Add(this);
}

TWsLabel::~TWsLabel() {
  // Releasing the link unregisters the label from its controller, so the controller stops pushing
  // to a freed widget.
  FFrameLink.Release(this);
  // The Contains check keeps destruction harmless when the list is already gone or never held this
  // label.
  if (SharedBlinkList != nullptr && SharedBlinkList->Contains(this)) {
    SharedBlinkList->Remove(this);
    ReleaseBlinkListIfEmpty();
  }
}

bool TWsLabel::Loading() const { return GetComponentState().Contains(csLoading); }

// Turned captions need a face with outlines. Only the face name changes; size, style and colour
// stay.
void TWsLabel::SwitchToOutlineFace() { GetFont()->SetName(kOutlineFace); }

// Nothing is applied without a controller or while the controller's frame is invisible. Otherwise
// the label takes the frame style as its outer border, the controller's sides and frame colour
// with no flat adjustment, then Color and, after it, ParentColor. The border highlight and shadow
// are derived from the colour that results: lightened by 100 and darkened by 50.
void TWsLabel::ApplyFrameController() {
  TWsFrameController* Controller = FFrameLink.Get();
  if (Controller == nullptr || !Controller->GetFrameVisible()) return;
  FBorderOuter = Controller->GetFrameStyle();
  FBorderSides = Controller->GetFrameSides();
  FFlatColor = Controller->GetFrameColor();
  FFlatColorAdjustment = 0;
  SetColor(Controller->GetColor());
  SetParentColor(Controller->GetParentColor());
  FBorderHighlight = LightenColorBy(GetColor(), 100);
  FBorderShadow = DarkenColorBy(GetColor(), 50);
  Invalidate();
}

// The link unregisters the label from the old controller and registers it with the new one.
// Registering pushes everything, which reaches ApplyFrameController.
void TWsLabel::SetFrameController(TWsFrameController* Value) { FFrameLink.Set(this, Value); }

// The base handler runs first. The link then clears its reference if the component being removed
// is its controller.
void TWsLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TLabel::Notification(AComponent, Operation);
  FFrameLink.Removed(AComponent, Operation);
}

// A FrameSides value stored as a string list in older forms is read and dropped so loading does
// not fail; nothing is ever written under that name.
void TWsLabel::DefineProperties(TFiler* Filer) {
  TLabel::DefineProperties(Filer);
  Filer->DefineProperty("FrameSides", &TWsOldPropReader::SkipStringListProp, nullptr, false);
}

// --- Properties -----------------------------------------------------------------------

#define WS_LABEL_SETTER(Name, Type)      \
  void TWsLabel::Set##Name(Type Value) { \
    if (Value == F##Name) return;        \
    F##Name = Value;                     \
    Invalidate();                        \
  }
// These setters change only the look: an unchanged value returns at once, and a new one repaints
// without measuring again.
WS_LABEL_SETTER(CenterPoint, TCenterPoint)
WS_LABEL_SETTER(LightTextStyle, bool)
WS_LABEL_SETTER(HighlightColor, TColor)
WS_LABEL_SETTER(ShadowColor, TColor)
WS_LABEL_SETTER(BlinkColor, TColor)
WS_LABEL_SETTER(FlyByColor, TColor)
WS_LABEL_SETTER(BorderColor, TColor)
WS_LABEL_SETTER(BorderHighlight, TColor)
WS_LABEL_SETTER(BorderShadow, TColor)
WS_LABEL_SETTER(FlatColor, TColor)
WS_LABEL_SETTER(FlatColorAdjustment, Integer)
#undef WS_LABEL_SETTER

// What the size depends on: measured again.
#define WS_LABEL_SIZE_SETTER(Name, Type) \
  void TWsLabel::Set##Name(Type Value) { \
    if (Value == F##Name) return;        \
    F##Name = Value;                     \
    AdjustBounds();                      \
    Invalidate();                        \
  }
WS_LABEL_SIZE_SETTER(TextStyle, TTextStyle)
WS_LABEL_SIZE_SETTER(ShadowDepth, Integer)
WS_LABEL_SIZE_SETTER(BorderOuter, TFrameStyleEx)
WS_LABEL_SIZE_SETTER(BorderInner, TFrameStyleEx)
WS_LABEL_SIZE_SETTER(BorderSides, TSides)
WS_LABEL_SIZE_SETTER(BorderWidth, Integer)
WS_LABEL_SIZE_SETTER(BevelWidth, Integer)
#undef WS_LABEL_SIZE_SETTER

void TWsLabel::SetAngle(Integer Value) {
  // Any whole number of turns comes back into 0..359.
  const Integer Normal = ((Value % 360) + 360) % 360;
  // The value is first normalised into 0..359; for example -90 becomes 270 and 450 becomes 90. An
  // angle equal to the current one after normalising does nothing.
  if (Normal == FAngle) return;
  // While loading, the face switch is left to Loaded, which sees the final font and rotation
  // together.
  if (!Loading() && Normal != 0 && !FontIsTrueType(GetFont())) SwitchToOutlineFace();
  // A non-zero angle with no rotation mode turns on flat rotation, so the angle takes effect.
  if (Normal != 0 && FRotation == roNone) FRotation = roFlat;
  FAngle = Normal;
  AdjustBounds();
  // The label is repainted at once rather than only invalidated.
  Repaint();
}

void TWsLabel::SetRotation(TRotation Value) {
  // While loading, only the field is stored: no face switch, no angle reset and no measuring.
  if (Loading()) {
    // Angle and Rotation are read in either order; Loaded reconciles them.
    FRotation = Value;
    return;
  }
  // The face is switched only when moving to a turned mode different from the current one, and
  // only for a font without outlines.
  if (Value != FRotation && Value != roNone && !FontIsTrueType(GetFont())) SwitchToOutlineFace();
  FRotation = Value;
  // roNone and roFlat both put the angle back to 0, and roFlat also resets the pivot to the
  // centre. roCurve keeps both the angle and the pivot.
  if (Value == roNone || Value == roFlat) FAngle = 0;
  if (Value == roFlat) FCenterPoint = cpCenter;
  AdjustBounds();
  Invalidate();
}

void TWsLabel::SetCondenseCaption(TWsCondenseCaption Value) {
  if (Value == FCondenseCaption) return;
  FCondenseCaption = Value;
  // An ellipsis needs a width the text can overflow, so condensing turns AutoSize off. Going back
  // to ccNone leaves AutoSize as it is.
  if (Value != ccNone) SetAutoSize(false);
  Invalidate();
}

void TWsLabel::SetBlinking(bool Value) {
  if (Value == FBlinking) return;
  FBlinking = Value;
  // Switching blinking off restores the font colour at once. Switching it on changes nothing until
  // the blink list sends CM_BLINKSTATE.
  if (!Value) {
    FDisplayColor = FSavedFontColor;
    Repaint();
  }
}

void TWsLabel::SetBlinkPhase(bool Phase) {
  // True shows BlinkColor and false shows the saved font colour. Either way the label repaints
  // immediately.
  FDisplayColor = Phase ? FBlinkColor : FSavedFontColor;
  Repaint();
}

// The blink intervals belong to the shared list, so every label reads and sets the same two
// values. Without a list the getters report 500 and the setters do nothing.
Word TWsLabel::GetBlinkIntervalOff() const {
  return SharedBlinkList != nullptr ? SharedBlinkList->GetIntervalOff() : 500;
}
void TWsLabel::SetBlinkIntervalOff(Word Value) {
  if (SharedBlinkList != nullptr) SharedBlinkList->SetIntervalOff(Value);
}
Word TWsLabel::GetBlinkIntervalOn() const {
  return SharedBlinkList != nullptr ? SharedBlinkList->GetIntervalOn() : 500;
}
void TWsLabel::SetBlinkIntervalOn(Word Value) {
  if (SharedBlinkList != nullptr) SharedBlinkList->SetIntervalOn(Value);
}

void TWsLabel::SetFlyByEnabled(bool Value) {
  if (Value == FFlyByEnabled) return;
  FFlyByEnabled = Value;
  // When fly-by is turned off while the mouse is over the label, the font gets back the colour it
  // had before the mouse entered.
  if (!Value && FFlyByShown) {
    FFlyByShown = false;
    GetFont()->SetColor(FMouseColor);
  }
  Invalidate();
}

void TWsLabel::SetFontColor(TColor Value) {
  // While the fly-by colour is shown, a new colour is kept in FMouseColor and reaches the font on
  // mouse leave. Otherwise it goes to the font directly.
  if (FFlyByShown)
    FMouseColor = Value;
  else
    GetFont()->SetColor(Value);
}

// --- Geometry ---------------------------------------------------------------------------

void TWsLabel::ShrinkForBorders(TRect& R, bool WithBorderWidth) {
  // BorderWidth is taken from all four sides. Then the outer and the inner border widths are each
  // taken from every side in BorderSides. For example, a 100x20 rectangle with BorderWidth 2, an
  // fsLowered outer (2) and an fsFlat inner (1) on all sides loses 5 on every side and becomes
  // 90x10.
  if (WithBorderWidth)
    R = Rect(R.Left + FBorderWidth, R.Top + FBorderWidth, R.Right - FBorderWidth,
             R.Bottom - FBorderWidth);
  for (TFrameStyleEx Style : {FBorderOuter, FBorderInner}) {
    const Integer w = StyleWidth(Style, FBevelWidth);
    if (FBorderSides.Contains(sdLeft)) R.Left += w;
    if (FBorderSides.Contains(sdTop)) R.Top += w;
    if (FBorderSides.Contains(sdRight)) R.Right -= w;
    if (FBorderSides.Contains(sdBottom)) R.Bottom -= w;
  }
}

// This is the reverse of ShrinkForBorders for a measured text rectangle at the origin: only Right
// and Bottom grow, by twice BorderWidth plus both border widths for each side present.
void TWsLabel::GrowForBorders(TRect& R) {
  R.Right += 2 * FBorderWidth;
  R.Bottom += 2 * FBorderWidth;
  const Integer w = StyleWidth(FBorderOuter, FBevelWidth) + StyleWidth(FBorderInner, FBevelWidth);
  if (FBorderSides.Contains(sdLeft)) R.Right += w;
  if (FBorderSides.Contains(sdRight)) R.Right += w;
  if (FBorderSides.Contains(sdTop)) R.Bottom += w;
  if (FBorderSides.Contains(sdBottom)) R.Bottom += w;
  // Only a flat rotation at an angle other than 0 or 180 swaps or mixes width and height. Upright
  // text at 0 or 180 keeps its measured size plus the full shadow depth.
  const bool Turned = FRotation == roFlat && FAngle != 0 && FAngle != 180;
  if (!Turned) {
    if (FTextStyle == tsShadow) {
      R.Right += FShadowDepth;
      R.Bottom += FShadowDepth;
    }
    return;
  }
  if (FTextStyle == tsShadow) {
    R.Right += FShadowDepth / 2;
    R.Bottom += FShadowDepth / 2;
  }
  // p is the angle within its quarter turn. At 90 and 270 it becomes a right angle, so the cosine
  // and sine swap W and H: 100x20 at 90 gives 20x100. At 30, p is 30 degrees and 100x20 gives
  // about 97x67.
  double p = double(FAngle % 90) * kPi / 180;
  if (FAngle == 90 || FAngle == 270) p += kPi / 2;
  const double W = R.Width();
  const double H = R.Height();
  R.Right = R.Left + IntRound(W * std::cos(p) + H * std::sin(p));
  R.Bottom = R.Top + IntRound(W * std::sin(p) + H * std::cos(p));
}

UINT TWsLabel::CondenseFlag() const {
  switch (FCondenseCaption) {
    case ccAtEnd:
      return DT_END_ELLIPSIS;
    case ccWithinPath:
      return DT_PATH_ELLIPSIS;
    default:
      return 0;
  }
}

UINT TWsLabel::TextFlags() const {
  const TAlignment A = GetAlignment();
  // Alignment maps to the DrawText alignment flag, and tabs are always expanded. With accelerator
  // characters off, an ampersand is drawn as itself.
  UINT Flags = DT_EXPANDTABS | (A == taRightJustify ? DT_RIGHT : A == taCenter ? DT_CENTER : DT_LEFT);
  if (GetWordWrap()) Flags |= DT_WORDBREAK;
  if (!GetShowAccelChar()) Flags |= DT_NOPREFIX;
  return Flags;
}

void TWsLabel::AdjustBounds() {
  // Measuring is skipped while loading, because Loaded calls this once the properties are all
  // read, and also when AutoSize is off.
  if (Loading() || !GetAutoSize()) return;
  TRect R = GetClientRect();
  ShrinkForBorders(R, true);
  // The rectangle is moved to the origin with its size kept, and a negative width or height
  // becomes 0. The width limits word wrapping.
  R = Rect(0, 0, std::max(0, R.Width()), std::max(0, R.Height()));
  std::string Text = GetLabelText();
  // An empty caption, or a lone "&" that shows nothing, is measured as one space so the label
  // keeps the height of a line.
  if (Text.empty() || (GetShowAccelChar() && Text == "&")) Text += ' ';
  // Measured on a device context of its own: the label may have no
  // parent window yet.
  HDC DC = CreateCompatibleDC(nullptr);
  TCanvas* Canvas = GetCanvas();
  Canvas->SetHandle(DC);
  try {
    Canvas->SetFont(GetFont());
    Canvas->RequiredState(csAllValid);
    // DT_CALCRECT only resizes R to the text, drawing nothing. The condense flag is included so
    // the ellipsis rules match painting; alignment flags are not needed to measure.
    UINT Flags = DT_CALCRECT | DT_EXPANDTABS | CondenseFlag();
    if (GetWordWrap()) Flags |= DT_WORDBREAK;
    if (!GetShowAccelChar()) Flags |= DT_NOPREFIX;
    DrawText(DC, Text.c_str(), -1, &R, Flags);
  } catch (...) {
    // The canvas lets go of the handle before the DC is deleted, on both the failing and the
    // normal path.
    Canvas->SetHandle(nullptr);
    DeleteDC(DC);
    throw;
  }
  Canvas->SetHandle(nullptr);
  DeleteDC(DC);
  GrowForBorders(R);
  Integer X = GetLeft();
  // A right-justified label keeps its right edge. For example, Left 10 with Width 100 shrinking to
  // 60 moves Left to 50.
  if (GetAlignment() == taRightJustify) X += GetWidth() - R.Right;
  SetBounds(X, GetTop(), R.Right, R.Bottom);
}

// The pivot is the point CenterPoint names, inset by BorderWidth from each edge it touches. An
// unlisted value takes the middle.
TPoint TWsLabel::Pivot() const {
  const Integer W = GetWidth();
  const Integer H = GetHeight();
  const Integer b = FBorderWidth;
  switch (FCenterPoint) {
    case cpUpperLeft: return {b, b};
    case cpUpperCenter: return {W / 2, b};
    case cpUpperRight: return {W - b, b};
    case cpLeftCenter: return {b, H / 2};
    case cpRightCenter: return {W - b, H / 2};
    case cpLowerLeft: return {b, H - b};
    case cpLowerCenter: return {W / 2, H - b};
    case cpLowerRight: return {W - b, H - b};
    default: return {W / 2, H / 2};
  }
}

// The radii are half the dimension on a centred axis and the full dimension otherwise, less twice
// BorderWidth. For example, a 200x100 label with BorderWidth 2 and cpCenter gets 96 and 46.
TPoint TWsLabel::Radii() const {
  const Integer W = GetWidth();
  const Integer H = GetHeight();
  const Integer B = 2 * FBorderWidth;
  switch (FCenterPoint) {
    case cpUpperCenter:
    case cpLowerCenter: return {W / 2 - B, H - B};
    case cpLeftCenter:
    case cpRightCenter: return {W - B, H / 2 - B};
    case cpCenter: return {W / 2 - B, H / 2 - B};
    default: return {W - B, H - B};
  }
}

// Each code point sits on an ellipse around the pivot at angle t, which starts at Angle degrees.
// It is placed sin t across and cos t up, on radii shortened by the text height, so t 0 is
// straight above the pivot. t falls by the width of "w" plus 2 divided by the horizontal radius
// for each character, which walks the caption clockwise.
std::vector<TWsCurvedChar> TWsLabel::CurvedLayoutOn(TCanvas* Canvas) {
  std::vector<TWsCurvedChar> Chars;
  const TPoint Centre = Pivot();
  const TPoint Radius = Radii();
  // A label too small for its ellipse has no curve to follow (and the step
  // along it would divide by a radius of nothing).
  if (Radius.X <= 0) return Chars;
  Canvas->SetFont(GetFont());
  const Integer h = Canvas->TextHeight("Yy");
  const double Step = double(Canvas->TextWidth("w") + 2) / Radius.X;
  double t = double(FAngle) * kPi / 180;
  const std::string Caption = GetLabelText();
  for (size_t Pos = 0; Pos < Caption.size();) {
    const size_t Start = Pos;
    // NextCodePoint moves Pos past one whole UTF-8 code point, so a multi-byte character is never
    // split between two positions.
    NextCodePoint(Caption, Pos);
    TWsCurvedChar Char;
    Char.Text = Caption.substr(Start, Pos - Start);
    Char.At = {Centre.X - IntRound(std::sin(t) * (Radius.X - h)),
               Centre.Y - IntRound(std::cos(t) * (Radius.Y - h))};
    // The escapement is in tenths of a degree: a t of pi/2 gives 900, so each character leans
    // along the curve.
    Char.Escapement = IntRound(t * 1800 / kPi);
    Chars.push_back(std::move(Char));
    t -= Step;
  }
  return Chars;
}

std::vector<TWsCurvedChar> TWsLabel::CurvedLayout() {
  // This gives the layout without a paint cycle, using a memory DC of its own that is detached and
  // deleted on every path.
  HDC DC = CreateCompatibleDC(nullptr);
  TCanvas* Canvas = GetCanvas();
  Canvas->SetHandle(DC);
  std::vector<TWsCurvedChar> Chars;
  try {
    Chars = CurvedLayoutOn(Canvas);
  } catch (...) {
    Canvas->SetHandle(nullptr);
    DeleteDC(DC);
    throw;
  }
  Canvas->SetHandle(nullptr);
  DeleteDC(DC);
  return Chars;
}

// --- Painting ---------------------------------------------------------------------------

void TWsLabel::DrawPasses(const std::function<void(Integer Dx, Integer Dy, TColor Color)>& Draw,
                          Integer ShadowDx, Integer ShadowDy, Integer MainDx, Integer MainDy) {
  // A disabled label is always embossed: highlight offset by one pixel, then shadow on top. No
  // style or display-colour pass is drawn then.
  if (!GetEnabled()) {
    Draw(1, 1, clBtnHighlight);
    Draw(0, 0, clBtnShadow);
    return;
  }
  if (FTextStyle == tsRaised || FTextStyle == tsRecessed) {
    const TColor Lower = FTextStyle == tsRaised ? FShadowColor : FHighlightColor;
    const TColor Upper = FTextStyle == tsRaised ? FHighlightColor : FShadowColor;
    // Raised draws the shadow below-right and the highlight above-left; recessed swaps the
    // colours. LightTextStyle keeps only the highlight pass in both.
    if (FTextStyle == tsRecessed || !FLightTextStyle) Draw(1, 1, Lower);
    if (FTextStyle == tsRaised || !FLightTextStyle) Draw(-1, -1, Upper);
  } else if (FTextStyle == tsShadow) {
    Draw(ShadowDx, ShadowDy, FShadowColor);
  }
  // The main pass is drawn last, so it lies on top of any shadow or bevel pass.
  Draw(MainDx, MainDy, FDisplayColor);
}

void TWsLabel::Paint() {
  TCanvas* Canvas = GetCanvas();
  const TRect Client = GetClientRect();
  // With no parent, the label's own colour stands in for the parent's when the frame is painted.
  const TColor ParentColor = GetParent() != nullptr ? GetParent()->GetColor() : GetColor();
  const TRect Inside = PaintInnerOuterFrame(
      Canvas, Client, FBorderOuter, FBorderInner, FBorderSides, FBevelWidth, FBorderWidth,
      FBorderColor, FBorderHighlight, FBorderShadow, FFlatColor, FFlatColorAdjustment, GetColor(),
      ParentColor, GetTransparent());
  // A transparent label leaves whatever the frame painter left inside.
  if (!GetTransparent()) {
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(GetColor());
    Canvas->FillRect(Inside);
  }
  // A clear brush keeps the text passes from painting background boxes over one another.
  Canvas->GetBrush()->SetStyle(bsClear);
  TRect Text = Client;
  ShrinkForBorders(Text, true);
  if (FRotation == roCurve)
    PaintCurved(Canvas);
  else if (FRotation == roFlat)
    PaintFlat(Canvas, Text);
  else
    PaintStraight(Canvas, Text);
}

void TWsLabel::PaintStraight(TCanvas* Canvas, const TRect& Inside) {
  Canvas->SetFont(GetFont());
  HDC DC = Canvas->GetHandle();
  Canvas->RequiredState(csAllValid);
  SetBkMode(DC, TRANSPARENT);
  const std::string Text = GetLabelText();
  const UINT Flags = TextFlags() | CondenseFlag();
  TRect R = Inside;
  const TTextLayout Layout = GetLayout();
  if (Layout != tlTop) {
    RECT Calc = R;
    DrawText(DC, Text.c_str(), -1, &Calc, Flags | DT_CALCRECT);
    // Calc.Bottom is the text's bottom in client coordinates, so Offset is the room left below it.
    // For example, Height 40, BorderWidth 0 and text ending at 16 give 24 for bottom layout and 12
    // for centre.
    Integer Offset = GetHeight() - FBorderWidth - Calc.Bottom;
    if (Layout == tlCenter) Offset /= 2;
    R.Top += Offset;
    R.Bottom += Offset;
  }
  // The shadow is drawn at plus ShadowDepth. Right-justified or bottom-laid text is moved back by
  // that much so the shadow stays inside.
  if (FTextStyle == tsShadow) {
    if (GetAlignment() == taRightJustify) {
      R.Left -= FShadowDepth;
      R.Right -= FShadowDepth;
    }
    if (Layout == tlBottom) {
      R.Top -= FShadowDepth;
      R.Bottom -= FShadowDepth;
    }
  }
  DrawPasses(
      [&](Integer Dx, Integer Dy, TColor Color) {
        RECT At = Rect(R.Left + Dx, R.Top + Dy, R.Right + Dx, R.Bottom + Dy);
        SetTextColor(DC, COLORREF(ColorToRGB(Color)));
        DrawText(DC, Text.c_str(), -1, &At, Flags);
      },
      FShadowDepth, FShadowDepth, 0, 0);
}

void TWsLabel::PaintFlat(TCanvas* Canvas, const TRect& R) {
  Canvas->SetFont(GetFont());
  HDC DC = Canvas->GetHandle();
  Canvas->RequiredState(csAllValid);
  const std::string Caption = GetLabelText();
  // a is the direction at right angles to the baseline. Moving the anchor along it by a quarter of
  // the text height centres the glyphs on the anchor rather than on their baseline.
  const double a = double(FAngle + 90) * kPi / 180;
  const Integer h = Canvas->TextHeight("Pp");
  const double q = h / 4.0;
  const Integer w = Canvas->TextWidth(Caption);
  // With a shadow, the main pass is drawn at minus d and the shadow at plus d, half the depth
  // each, so the pair straddles the anchor.
  const Integer d = FTextStyle == tsShadow ? FShadowDepth / 2 : 0;
  const Integer e = w + d;
  const Integer H2 = h + d;
  const TAlignment Align = GetAlignment();
  Integer x = GetWidth() / 2;
  Integer y = GetHeight() / 2;
  UINT TextAlign = TA_BASELINE;
  // At 0, 90, 180 and 270 the anchor follows the alignment within R. Any other angle is centred on
  // the label's middle with a centred baseline.
  switch (FAngle) {
    case 0:
      TextAlign = TA_TOP;
      if (Align == taCenter)
        TextAlign |= TA_CENTER;
      else if (Align == taRightJustify)
        x = R.Right - w - 2 * d;
      else
        x = R.Left + d;
      y -= H2 / 2;
      break;
    case 90:
      x -= IntRound(std::cos(a) * q);
      y = Align == taCenter         ? R.Bottom - (R.Bottom - e) / 2
          : Align == taRightJustify ? R.Top + e + d
                                    : R.Bottom - d;
      break;
    case 180:
      x = Align == taCenter         ? R.Right - (R.Right - e) / 2
          : Align == taRightJustify ? R.Left + e
                                    : R.Right - d;
      y -= H2 / 4;
      break;
    case 270:
      x -= IntRound(std::cos(a) * q);
      y = Align == taCenter         ? (R.Bottom - e) / 2
          : Align == taRightJustify ? R.Bottom - e - d
                                    : R.Top + d;
      break;
    default:
      x -= IntRound(std::cos(a) * q);
      y += IntRound(std::sin(a) * q);
      TextAlign = TA_BASELINE | TA_CENTER;
      break;
  }
  // The turned font is selected for the passes, then the old font and text alignment are restored
  // and the turned font is deleted.
  HFONT Angled = CreateAngledFont(GetFont(), FAngle);
  HGDIOBJ Old = SelectObject(DC, Angled);
  const UINT OldAlign = SetTextAlign(DC, TextAlign);
  SetBkMode(DC, TRANSPARENT);
  const RECT Clip = R;
  DrawPasses(
      [&](Integer Dx, Integer Dy, TColor Color) {
        SetTextColor(DC, COLORREF(ColorToRGB(Color)));
        // ETO_CLIPPED keeps every pass inside the rectangle within the borders.
        ExtTextOut(DC, x + Dx, y + Dy, ETO_CLIPPED, &Clip, Caption.c_str(), UINT(Caption.size()),
                   nullptr);
      },
      d, d, -d, -d);
  SetTextAlign(DC, OldAlign);
  SelectObject(DC, Old);
  DeleteObject(Angled);
}

void TWsLabel::PaintCurved(TCanvas* Canvas) {
  const std::vector<TWsCurvedChar> Chars = CurvedLayoutOn(Canvas);
  // No characters means no ellipse fits, so nothing is drawn.
  if (Chars.empty()) return;
  HDC DC = Canvas->GetHandle();
  Canvas->RequiredState(csAllValid);
  LOGFONT Log{};
  // The label font's LOGFONT is copied once. Each character then gets a font with that escapement,
  // selected, used and deleted before the next.
  GetObject(GetFont()->GetHandle(), sizeof(Log), &Log);
  // Centring on the baseline puts each character's middle on its point of the ellipse.
  const UINT OldAlign = SetTextAlign(DC, TA_BASELINE | TA_CENTER);
  SetBkMode(DC, TRANSPARENT);
  for (const TWsCurvedChar& Char : Chars) {
    Log.lfEscapement = Char.Escapement;
    Log.lfOrientation = Char.Escapement;
    HFONT Font = CreateFontIndirect(&Log);
    HGDIOBJ Old = SelectObject(DC, Font);
    DrawPasses(
        [&](Integer Dx, Integer Dy, TColor Color) {
          SetTextColor(DC, COLORREF(ColorToRGB(Color)));
          TextOut(DC, Char.At.X + Dx, Char.At.Y + Dy, Char.Text.c_str(), int(Char.Text.size()));
        },
        FShadowDepth, FShadowDepth, 0, 0);
    SelectObject(DC, Old);
    DeleteObject(Font);
  }
  SetTextAlign(DC, OldAlign);
}

// --- Life and messages --------------------------------------------------------------------

void TWsLabel::Loaded() {
  TLabel::Loaded();
  // Angle and Rotation may have been read in either order. A stored angle without a rotation mode
  // turns on flat rotation, and the face switch the setters left out while loading is done here.
  if (FRotation == roNone && FAngle != 0) FRotation = roFlat;
  if (FRotation != roNone && !FontIsTrueType(GetFont())) SwitchToOutlineFace();
  // The font read from the form decides both the saved and the displayed colour.
  FSavedFontColor = FDisplayColor = GetFont()->GetColor();
  AdjustBounds();
}

void TWsLabel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER: {
      // The parents hear of it first, and their handlers may free this
      // label.
      if (!Survives(this, [&] { TLabel::Dispatch(Message); })) return;
      if (FFlyByEnabled && !FFlyByShown) {
        // The colour the font had is kept, so mouse leave can bring it back.
        FMouseColor = GetFont()->GetColor();
        GetFont()->SetColor(FFlyByColor);
        FFlyByShown = true;
      }
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    }
    case CM_MOUSELEAVE: {
      if (!Survives(this, [&] { TLabel::Dispatch(Message); })) return;
      if (FFlyByShown) {
        FFlyByShown = false;
        GetFont()->SetColor(FMouseColor);
      }
      if (OnMouseLeave) OnMouseLeave(this);
      return;
    }
    case CM_FONTCHANGED:
      TLabel::Dispatch(Message);
      if (!Loading()) {
        // While blinking the blink phase keeps showing; the font colour
        // comes back with the normal phase.
        const bool BlinkPhaseShown = FBlinking && FDisplayColor != FSavedFontColor;
        FSavedFontColor = GetFont()->GetColor();
        if (!BlinkPhaseShown) FDisplayColor = FSavedFontColor;
        // A font without outlines cannot be turned: the angle drops to 0, though the rotation mode
        // stays.
        if (FAngle != 0 && !FontIsTrueType(GetFont())) {
          FAngle = 0;
          AdjustBounds();
        }
      }
      return;
    case CM_TEXTCHANGED:
      TLabel::Dispatch(Message);
      // A new caption is measured again and repainted at once.
      AdjustBounds();
      Repaint();
      return;
    case CM_PARENTCOLORCHANGED:
      // The parent-colour message raised by the constructor's own SetParentColor is dropped here.
      if (FConstructing) return;
      TLabel::Dispatch(Message);
      return;
    case CM_BLINKQUERY:
      // The result is 1 for a blinking label and 0 otherwise.
      Message.Result = FBlinking ? 1 : 0;
      return;
    case CM_BLINKSTATE:
      // A non-zero WParam shows the blink colour and zero shows the font colour. A label that is
      // not blinking ignores the message.
      if (FBlinking) SetBlinkPhase(Message.WParam != 0);
      return;
    default:
      TLabel::Dispatch(Message);
  }
}

// --- TWsURLLabel ----------------------------------------------------------------------------

TWsURLLabel::TWsURLLabel(TComponent* AOwner)
    : TWsLabel(AOwner), FUnvisitedColor(clHighlight), FVisitedColor(clPurple) {
  GetFont()->SetColor(clHighlight);
  GetFont()->SetStyle(TFontStyles{fsUnderline});
  // crWsHandPoint is installed as the screen's crHandPoint cursor when a screen object exists. The
  // label names crWsHandPoint either way.
  if (Screen != nullptr) Screen->SetCursors(crWsHandPoint, Screen->GetCursors(crHandPoint));
  SetCursor(crWsHandPoint);
  SetTextStyle(tsNormal);
}

// The colour goes through SetFontColor, so while the fly-by colour is shown the link colour waits
// for mouse leave.
void TWsURLLabel::UpdateLinkColor() { SetFontColor(FVisited ? FVisitedColor : FUnvisitedColor); }

void TWsURLLabel::SetVisited(bool Value) {
  if (Value == FVisited) return;
  FVisited = Value;
  UpdateLinkColor();
  Invalidate();
}

void TWsURLLabel::SetUnvisitedColor(TColor Value) {
  if (Value == FUnvisitedColor) return;
  FUnvisitedColor = Value;
  UpdateLinkColor();
  Invalidate();
}

void TWsURLLabel::SetVisitedColor(TColor Value) {
  if (Value == FVisitedColor) return;
  FVisitedColor = Value;
  UpdateLinkColor();
  Invalidate();
}

void TWsURLLabel::Click() {
  // OnClick may free this label: nothing is opened then.
  if (!Survives(this, [&] { TWsLabel::Click(); })) return;
  // A blank URL falls back to the caption, and a target that is blank after trimming opens
  // nothing.
  const std::string Target = Trim(FURL).empty() ? GetCaption() : FURL;
  if (Trim(Target).empty()) return;
  // No process handle is asked for: the opener hands the target on and is
  // reaped by the platform.
  SHELLEXECUTEINFOA Info{};
  Info.cbSize = sizeof(Info);
  // The shell shows no error dialogs and waits for a DDE conversation to finish before returning.
  Info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_FLAG_DDEWAIT;
  Info.lpVerb = "open";
  Info.lpFile = Target.c_str();
  Info.nShow = SW_SHOWNORMAL;
  // Only a successful open marks the link visited, which recolours and repaints it.
  if (ShellExecuteEx(&Info)) SetVisited(true);
}

// --- Form streaming -------------------------------------------------------------------------

namespace internal {

namespace {

// The names are listed in the order of the enum's values; a stored identifier is matched to its
// value by its position here.
const TEnumInfo RotationInfo{"TRotation", {"roNone", "roFlat", "roCurve"}};
const TEnumInfo CenterPointInfo{
    "TCenterPoint",
    {"cpUpperLeft", "cpUpperCenter", "cpUpperRight", "cpLeftCenter", "cpCenter", "cpRightCenter",
     "cpLowerLeft", "cpLowerCenter", "cpLowerRight"}};
const TEnumInfo CondenseCaptionInfo{"TWsCondenseCaption", {"ccNone", "ccAtEnd", "ccWithinPath"}};
const TEnumInfo LabelTextStyleInfo{"TTextStyle", {"tsNormal", "tsRaised", "tsRecessed", "tsShadow"}};
const TEnumInfo TextLayoutInfo{"TTextLayout", {"tlTop", "tlCenter", "tlBottom"}};

}  // namespace

void RegisterLabelClasses() {
  using L = TWsLabel;
  // The last argument of each property is its default, matching the constructors' initial values.
  // Color is stored only while ParentColor is off, since the parent supplies it otherwise.
  RegisterProperties(
      L::StaticClass(),
      {
          IntegerProperty<L>("Angle", &L::GetAngle, &L::SetAngle, 0),
          EnumProperty<L, TRotation>("Rotation", RotationInfo, &L::GetRotation, &L::SetRotation,
                                     roNone),
          EnumProperty<L, TCenterPoint>("CenterPoint", CenterPointInfo, &L::GetCenterPoint,
                                        &L::SetCenterPoint, cpCenter),
          EnumProperty<L, TTextStyle>("TextStyle", LabelTextStyleInfo, &L::GetTextStyle,
                                      &L::SetTextStyle, tsNormal),
          BooleanProperty<L>("LightTextStyle", &L::GetLightTextStyle, &L::SetLightTextStyle, false),
          IntegerProperty<L>("HighlightColor", ColorInfo, &L::GetHighlightColor,
                             &L::SetHighlightColor, clBtnHighlight),
          IntegerProperty<L>("ShadowColor", ColorInfo, &L::GetShadowColor, &L::SetShadowColor,
                             clBtnShadow),
          IntegerProperty<L>("ShadowDepth", &L::GetShadowDepth, &L::SetShadowDepth, 2),
          BooleanProperty<L>("Blinking", &L::GetBlinking, &L::SetBlinking, false),
          IntegerProperty<L>("BlinkColor", ColorInfo, &L::GetBlinkColor, &L::SetBlinkColor,
                             clHighlight),
          IntegerProperty<L>("BlinkIntervalOn", &L::GetBlinkIntervalOn, &L::SetBlinkIntervalOn,
                             500),
          IntegerProperty<L>("BlinkIntervalOff", &L::GetBlinkIntervalOff, &L::SetBlinkIntervalOff,
                             500),
          BooleanProperty<L>("FlyByEnabled", &L::GetFlyByEnabled, &L::SetFlyByEnabled, false),
          IntegerProperty<L>("FlyByColor", ColorInfo, &L::GetFlyByColor, &L::SetFlyByColor,
                             clHighlight),
          EnumProperty<L, TWsCondenseCaption>("CondenseCaption", CondenseCaptionInfo,
                                              &L::GetCondenseCaption, &L::SetCondenseCaption,
                                              ccNone),
          EnumProperty<L, TFrameStyleEx>("BorderOuter", FrameStyleExInfo, &L::GetBorderOuter,
                                         &L::SetBorderOuter, fsNone),
          EnumProperty<L, TFrameStyleEx>("BorderInner", FrameStyleExInfo, &L::GetBorderInner,
                                         &L::SetBorderInner, fsNone),
          SetProperty<L, TSide>("BorderSides", SideInfo, &L::GetBorderSides, &L::SetBorderSides,
                                kAllSides),
          IntegerProperty<L>("BorderWidth", &L::GetBorderWidth, &L::SetBorderWidth, 0),
          IntegerProperty<L>("BevelWidth", &L::GetBevelWidth, &L::SetBevelWidth, 1),
          IntegerProperty<L>("BorderColor", ColorInfo, &L::GetBorderColor, &L::SetBorderColor,
                             clBtnFace),
          IntegerProperty<L>("BorderHighlight", ColorInfo, &L::GetBorderHighlight,
                             &L::SetBorderHighlight, clBtnHighlight),
          IntegerProperty<L>("BorderShadow", ColorInfo, &L::GetBorderShadow, &L::SetBorderShadow,
                             clBtnShadow),
          IntegerProperty<L>("FlatColor", ColorInfo, &L::GetFlatColor, &L::SetFlatColor,
                             clBtnShadow),
          IntegerProperty<L>("FlatColorAdjustment", &L::GetFlatColorAdjustment,
                             &L::SetFlatColorAdjustment, 30),
          ComponentProperty<L, TWsFrameController>("FrameController", &L::GetFrameController,
                                                   &L::SetFrameController),
          IntegerProperty<L>("Color", ColorInfo, &L::GetColor, &L::SetColor, clBtnFace)
              .StoredWhen([](TObject* I) { return !static_cast<L*>(I)->GetParentColor(); }),
          BooleanProperty<L>("ParentColor", &L::GetParentColor, &L::SetParentColor, true),
          EnumProperty<L, TTextLayout>("Layout", TextLayoutInfo, &L::GetLayout, &L::SetLayout,
                                       tlTop),
          EventProperty<L>("OnMouseEnter", &L::OnMouseEnter),
          EventProperty<L>("OnMouseLeave", &L::OnMouseLeave),
      });
  using U = TWsURLLabel;
  RegisterProperties(
      U::StaticClass(),
      {
          StringProperty<U>("URL", &U::GetURL, &U::SetURL),
          BooleanProperty<U>("Visited", &U::GetVisited, &U::SetVisited, false),
          IntegerProperty<U>("VisitedColor", ColorInfo, &U::GetVisitedColor, &U::SetVisitedColor,
                             clPurple),
          IntegerProperty<U>("UnvisitedColor", ColorInfo, &U::GetUnvisitedColor,
                             &U::SetUnvisitedColor, clHighlight),
      });
  // Registering the classes lets stored forms create the labels by class name.
  RegisterClass(TWsLabel::StaticClass());
  RegisterClass(TWsURLLabel::StaticClass());
}

// Registration is undone in reverse order, link label first, classes before their published
// properties.
void UnregisterLabelClasses() {
  UnRegisterClass(TWsURLLabel::StaticClass());
  UnRegisterClass(TWsLabel::StaticClass());
  UnRegisterPublished(TWsURLLabel::StaticClass());
  UnRegisterPublished(TWsLabel::StaticClass());
}

}  // namespace internal

}  // namespace widgets
