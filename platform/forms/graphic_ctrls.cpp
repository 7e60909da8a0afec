// TShape, TImage and TPaintBox, and the registration of the panels,
// pictures and the scroll box for form streaming.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms_messages.h"
#include "platform/forms/scroll_box.h"
#include "platform/forms/internal/enum_infos.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/published.h"

namespace plat {

// Each of the three controls is tied to TGraphicControl as its parent class and gets
// NewComponent<T> as its factory, so it can be created by class.
PLAT_IMPLEMENT_CLASS(TShape, TGraphicControl, &NewComponent<TShape>)
PLAT_IMPLEMENT_CLASS(TImage, TGraphicControl, &NewComponent<TImage>)
PLAT_IMPLEMENT_CLASS(TPaintBox, TGraphicControl, &NewComponent<TPaintBox>)

namespace {

// The outline of a rectangle whose corners are quarters of an ellipse
// CornerW wide and CornerH high.
std::vector<TPoint> RoundRectOutline(Integer X1, Integer Y1, Integer X2, Integer Y2,
                                     Integer CornerW, Integer CornerH) {
  // The corner width and height are clamped to the rectangle's size and halved to give the radii.
  // For the box (0,0,65,65) with a corner of 16, Rx and Ry are 8. Right and bottom edges are
  // exclusive, so the centres are placed one pixel in from X2 and Y2, giving Cx {56,56,8,8} and Cy
  // {8,56,56,8}.
  const double Rx = std::min(CornerW, X2 - X1) / 2.0;
  const double Ry = std::min(CornerH, Y2 - Y1) / 2.0;
  // Centres of the four corner arcs, clockwise from the top right.
  const double Cx[4] = {X2 - 1 - Rx, X2 - 1 - Rx, X1 + Rx, X1 + Rx};
  const double Cy[4] = {Y1 + Ry, Y2 - 1 - Ry, Y2 - 1 - Ry, Y1 + Ry};
  // Eight steps give nine points for each quarter arc, so the outline has 36 points. The straight
  // sides are the edges between the last point of one corner and the first point of the next, and
  // between the last and first points when the polygon closes.
  constexpr int kSteps = 8;
  std::vector<TPoint> Points;
  for (int Corner = 0; Corner < 4; ++Corner)
    for (int i = 0; i <= kSteps; ++i) {
      // Corner 0 sweeps from -90 to 0 degrees and each later corner starts 90 degrees further on.
      // With y growing downward, -90 degrees is the top of an arc, so the corners follow in the
      // order top right, bottom right, bottom left, top left.
      const double A = (Corner * 90.0 - 90.0 + 90.0 * i / kSteps) * std::numbers::pi / 180.0;
      // lround rounds each point to the nearest pixel instead of cutting off the fraction.
      Points.push_back(Point(static_cast<Integer>(std::lround(Cx[Corner] + Rx * std::cos(A))),
                             static_cast<Integer>(std::lround(Cy[Corner] + Ry * std::sin(A)))));
    }
  return Points;
}

}  // namespace

// --- TShape ------------------------------------------------------------------------

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
  // The control starts at 65 by 65. Changes to its own pen or brush come back through StyleChanged
  // and repaint it.
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 65, 65);
  FPen = new TPen();
  FPen->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
  FBrush = new TBrush();
  FBrush->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
}

// The shape owns its pen and brush. SetPen and SetBrush copy into them with Assign and never
// replace them.
TShape::~TShape() {
  delete FPen;
  delete FBrush;
}

void TShape::SetShape(TShapeType Value) {
  if (FShape == Value) return;
  FShape = Value;
  Invalidate();
}

void TShape::SetPen(TPen* Value) { FPen->Assign(Value); }
void TShape::SetBrush(TBrush* Value) { FBrush->Assign(Value); }
void TShape::StyleChanged(TObject* Sender) { Invalidate(); }

// The figure is set half a pen width in from the edges, so a thick pen stays inside the control.
// With a 65x40 control and pen width 3: X=Y=1, W=63, H=38. With pen width 0, the offset is worked
// out as for width 1 and W and H lose one more pixel.
void TShape::Paint() {
  TCanvas* Canvas = GetCanvas();
  Canvas->SetPen(FPen);
  Canvas->SetBrush(FBrush);
  const Integer PenWidth = std::max<Integer>(FPen->GetWidth(), 1);
  Integer X = PenWidth / 2;
  Integer Y = X;
  Integer W = FWidth - PenWidth + 1;
  Integer H = FHeight - PenWidth + 1;
  if (FPen->GetWidth() == 0) {
    --W;
    --H;
  }
  const Integer S = std::min(W, H);
  // Square shapes and the circle use the shorter side and are centred along the longer one. With a
  // 65x40 control and pen width 1: S=40, X=(65-40)/2=12, so the circle is Ellipse(12,0,52,40).
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    X += (W - S) / 2;
    Y += (H - S) / 2;
    W = S;
    H = S;
  }
  switch (FShape) {
    case stRectangle:
    case stSquare:
      Canvas->Rectangle(X, Y, X + W, Y + H);
      break;
    case stRoundRect:
    case stRoundSquare: {
      // The corner arcs are a quarter of the shorter side wide for both round shapes, even for
      // stRoundRect, which is not squared. With S=40 the corner is 10 and each radius is 5.
      const std::vector<TPoint> Outline = RoundRectOutline(X, Y, X + W, Y + H, S / 4, S / 4);
      Canvas->Polygon(Outline);
      break;
    }
    case stEllipse:
    case stCircle:
      Canvas->Ellipse(X, Y, X + W, Y + H);
      break;
  }
}

// --- TImage ------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  // PictureChanged is hooked before SetBounds, so picture changes reach the control from the
  // start. The default size is 105 by 105.
  FControlStyle.Include(csReplicatable);
  FPicture = new TPicture();
  FPicture->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() {
  // The hook is cleared before the picture is deleted, so deleting it cannot call PictureChanged
  // on a control that is being destroyed.
  FPicture->OnChange = {};
  delete FPicture;
}

void TImage::SetPicture(TPicture* Value) { FPicture->Assign(Value); }

// Center, Stretch and Transparent each go through PictureChanged. That recomputes the opaque flag
// from the new placement or transparency and repaints.
void TImage::SetCenter(bool Value) {
  if (FCenter == Value) return;
  FCenter = Value;
  PictureChanged(this);
}

void TImage::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  PictureChanged(this);
}

void TImage::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  PictureChanged(this);
}

// This canvas belongs to the picture, not to the control. An empty picture first gets a bitmap the
// size of the control. Any graphic that is not a bitmap has no canvas to hand out, so
// EInvalidOperation is thrown.
TCanvas* TImage::GetCanvas() {
  if (FPicture->GetGraphic() == nullptr) {
    TBitmap Bitmap;
    Bitmap.SetSize(FWidth, FHeight);
    FPicture->SetGraphic(&Bitmap);
  }
  if (auto* Bitmap = dynamic_cast<TBitmap*>(FPicture->GetGraphic())) return Bitmap->GetCanvas();
  throw EInvalidOperation(sImageCanvasNeedsBitmap);
}

// Without Stretch the picture keeps its own size at the top left. With Stretch it takes the client
// size. Center then moves the rectangle by half the leftover space. A 40x30 picture centred in a
// 100x80 client gives (30,25,70,55). With Stretch and Center together, the result is the client
// rectangle.
TRect TImage::DestRect() {
  Integer W = FPicture->GetWidth();
  Integer H = FPicture->GetHeight();
  const TRect Client = GetClientRect();
  if (FStretch) {
    W = Client.Width();
    H = Client.Height();
  }
  TRect Result{0, 0, W, H};
  if (FCenter) {
    const Integer Dx = (Client.Width() - W) / 2;
    const Integer Dy = (Client.Height() - H) / 2;
    Result = TRect{Result.Left + Dx, Result.Top + Dy, Result.Right + Dx, Result.Bottom + Dy};
  }
  return Result;
}

void TImage::Paint() {
  TGraphic* Graphic = FPicture->GetGraphic();
  if (Graphic == nullptr) return;
  // FDrawing is saved and restored rather than simply cleared. PictureChanged calls that arrive
  // while the picture is being drawn then skip Invalidate, and a Paint that runs inside another
  // Paint does not reset the flag early. TGraphicControl::GetCanvas is called by name below
  // because the image's own GetCanvas returns the picture's bitmap.
  const bool Saved = FDrawing;
  FDrawing = true;
  try {
    // Through the graphic's own Draw: an animated picture starts playing
    // onto this canvas from there.
    TCanvas* Canvas = TGraphicControl::GetCanvas();
    const TRect Dest = DestRect();
    if (FStretch)
      Canvas->StretchDraw(Dest, Graphic);
    else
      Canvas->Draw(Dest.Left, Dest.Top, Graphic);
  } catch (...) {
    FDrawing = Saved;
    throw;
  }
  FDrawing = Saved;
}

// Only the sides that the alignment leaves free take the picture's size. alLeft and alRight change
// the width only, alTop and alBottom the height only, and alClient neither. An empty picture
// leaves both values as they are, and the result is always true.
bool TImage::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  if (FPicture->GetWidth() > 0 && FPicture->GetHeight() > 0) {
    if (FAlign == alNone || FAlign == alLeft || FAlign == alRight)
      NewWidth = FPicture->GetWidth();
    if (FAlign == alNone || FAlign == alTop || FAlign == alBottom)
      NewHeight = FPicture->GetHeight();
  }
  return true;
}

HPALETTE TImage::GetPalette() {
  TGraphic* Graphic = FPicture->GetGraphic();
  return Graphic != nullptr ? Graphic->GetPalette() : nullptr;
}

void TImage::PictureChanged(TObject* Sender) {
  // With AutoSize on, the control takes the picture's size and keeps its position. An empty
  // picture does not resize it.
  if (FAutoSize && FPicture->GetWidth() > 0 && FPicture->GetHeight() > 0)
    SetBounds(FLeft, FTop, FPicture->GetWidth(), FPicture->GetHeight());
  TGraphic* Graphic = FPicture->GetGraphic();
  if (Graphic != nullptr) {
    // Icons and metafiles keep their own transparency.
    if (!Is<TMetafile>(Graphic) && !Is<TIcon>(Graphic)) Graphic->SetTransparent(FTransparent);
    const TRect Dest = DestRect();
    // A picture covering the whole control hides what lies under it.
    if (!Graphic->GetTransparent() && Dest.Left <= 0 && Dest.Top <= 0 && Dest.Right >= FWidth &&
        Dest.Bottom >= FHeight)
      FControlStyle.Include(csOpaque);
    else
      FControlStyle.Exclude(csOpaque);
  } else {
    FControlStyle.Exclude(csOpaque);
  }
  // Changes raised while Paint is drawing do not invalidate again.
  if (!FDrawing) Invalidate();
}

// --- TPaintBox ------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 105, 105);
}

// The control's font and colour are put on the canvas before OnPaint runs, so the handler starts
// from them. Nothing is filled or drawn unless OnPaint draws it.
void TPaintBox::Paint() {
  TCanvas* Canvas = GetCanvas();
  Canvas->SetFont(FFont);
  Canvas->GetBrush()->SetColor(FColor);
  if (OnPaint) OnPaint(this);
}

// --- Registration ----------------------------------------------------------------------

namespace {

const TEnumInfo BevelCutInfo{"TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
const TEnumInfo BevelStyleInfo{"TBevelStyle", {"bsLowered", "bsRaised"}};
const TEnumInfo BevelShapeInfo{"TBevelShape",
                               {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine",
                                "bsRightLine", "bsSpacer"}};
const TEnumInfo ShapeTypeInfo{"TShapeType",
                              {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare",
                               "stEllipse", "stCircle"}};
const TEnumInfo PenStyleInfo{"TPenStyle",
                             {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot",
                              "psClear", "psInsideFrame"}};
const TEnumInfo BrushStyleInfo{"TBrushStyle",
                               {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}};

// Pen and brush get their own property tables, so the Pen and Brush class properties of TShape can
// write and read their fields. Their colours go through ColorInfo, with clBlack and clWhite as the
// defaults.
void StartExtCtrls() {
  RegisterProperties(TPen::StaticClass(),
                     {
                         IntegerProperty<TPen>("Color", ColorInfo, &TPen::GetColor, &TPen::SetColor, clBlack),
                         EnumProperty<TPen, TPenStyle>("Style", PenStyleInfo, &TPen::GetStyle,
                                                       &TPen::SetStyle, psSolid),
                         IntegerProperty<TPen>("Width", &TPen::GetWidth, &TPen::SetWidth, 1),
                     });
  RegisterProperties(TBrush::StaticClass(),
                     {
                         IntegerProperty<TBrush>("Color", ColorInfo, &TBrush::GetColor, &TBrush::SetColor,
                                                 clWhite),
                         EnumProperty<TBrush, TBrushStyle>("Style", BrushStyleInfo,
                                                           &TBrush::GetStyle, &TBrush::SetStyle,
                                                           bsSolid),
                     });
  RegisterProperties(
      TCustomPanel::StaticClass(),
      {
          EnumProperty<TCustomPanel, TAlignment>("Alignment", AlignmentInfo,
                                                 &TCustomPanel::GetAlignment,
                                                 &TCustomPanel::SetAlignment, taCenter),
          EnumProperty<TCustomPanel, TPanelBevel>("BevelInner", BevelCutInfo,
                                                  &TCustomPanel::GetBevelInner,
                                                  &TCustomPanel::SetBevelInner, bvNone),
          EnumProperty<TCustomPanel, TPanelBevel>("BevelOuter", BevelCutInfo,
                                                  &TCustomPanel::GetBevelOuter,
                                                  &TCustomPanel::SetBevelOuter, bvRaised),
          IntegerProperty<TCustomPanel>("BevelWidth", &TCustomPanel::GetBevelWidth,
                                        &TCustomPanel::SetBevelWidth, 1),
          IntegerProperty<TCustomPanel>("BorderWidth", &TCustomPanel::GetBorderWidth,
                                        &TCustomPanel::SetBorderWidth, 0),
          EnumProperty<TCustomPanel, TBorderStyle>("BorderStyle", BorderStyleInfo,
                                                   &TCustomPanel::GetBorderStyle,
                                                   &TCustomPanel::SetBorderStyle, bsNone),
          BooleanProperty<TCustomPanel>("FullRepaint", &TCustomPanel::GetFullRepaint,
                                        &TCustomPanel::SetFullRepaint, true),
          BooleanProperty<TCustomPanel>("Locked", &TCustomPanel::GetLocked,
                                        &TCustomPanel::SetLocked, false),
      });
  RegisterProperties(TBevel::StaticClass(),
                     {
                         EnumProperty<TBevel, TBevelShape>("Shape", BevelShapeInfo,
                                                           &TBevel::GetShape, &TBevel::SetShape,
                                                           bsBox),
                         EnumProperty<TBevel, TBevelStyle>("Style", BevelStyleInfo,
                                                           &TBevel::GetStyle, &TBevel::SetStyle,
                                                           bsLowered),
                     });
  // Setting Brush or Pen through these properties goes through SetBrush and SetPen, which copy the
  // fields into the shape's own objects.
  RegisterProperties(
      TShape::StaticClass(),
      {
          ClassProperty<TShape, TBrush>("Brush", &TShape::GetBrush, &TShape::SetBrush),
          ClassProperty<TShape, TPen>("Pen", &TShape::GetPen, &TShape::SetPen),
          EnumProperty<TShape, TShapeType>("Shape", ShapeTypeInfo, &TShape::GetShape,
                                           &TShape::SetShape, stRectangle),
      });
  RegisterProperties(
      TImage::StaticClass(),
      {
          BooleanProperty<TImage>("Center", &TImage::GetCenter, &TImage::SetCenter, false),
          BooleanProperty<TImage>("IncrementalDisplay", &TImage::GetIncrementalDisplay,
                                  &TImage::SetIncrementalDisplay, false),
          ClassProperty<TImage, TPicture>("Picture", &TImage::GetPicture, &TImage::SetPicture),
          BooleanProperty<TImage>("Stretch", &TImage::GetStretch, &TImage::SetStretch, false),
          BooleanProperty<TImage>("Transparent", &TImage::GetTransparent,
                                  &TImage::SetTransparent, false),
          EventProperty<TImage>("OnProgress", &TImage::OnProgress),
      });
  RegisterProperties(TPaintBox::StaticClass(),
                     {EventProperty<TPaintBox>("OnPaint", &TPaintBox::OnPaint)});
  RegisterScrollBoxProperties();
  // TPanel is registered as a class, while its base TCustomPanel is only given a property table.
  // The scroll box's properties come from RegisterScrollBoxProperties.
  for (TClass C : {TPanel::StaticClass(), TBevel::StaticClass(), TShape::StaticClass(),
                   TImage::StaticClass(), TPaintBox::StaticClass(), TScrollBox::StaticClass()})
    RegisterClass(C);
}

// Undoes StartExtCtrls in the reverse order: the classes first, then the scroll box properties,
// then each property table.
void StopExtCtrls() {
  for (TClass C : {TScrollBox::StaticClass(), TPaintBox::StaticClass(), TImage::StaticClass(),
                   TShape::StaticClass(), TBevel::StaticClass(), TPanel::StaticClass()})
    UnRegisterClass(C);
  UnRegisterScrollBoxProperties();
  for (TClass C : {TPaintBox::StaticClass(), TImage::StaticClass(), TShape::StaticClass(),
                   TBevel::StaticClass(), TCustomPanel::StaticClass(), TBrush::StaticClass(),
                   TPen::StaticClass()})
    UnRegisterPublished(C);
}

}  // namespace

// The unit record is a function-local static, built once on the first call. It depends on the
// controls unit and pairs StartExtCtrls with StopExtCtrls.
const TUnitInfo* ExtCtrlsUnit() {
  static const TUnitInfo Unit{"ExtCtrls", {ControlsUnit()}, &StartExtCtrls, &StopExtCtrls};
  return &Unit;
}

}  // namespace plat
