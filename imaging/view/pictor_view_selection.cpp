// The view's selection: the outline and the mask, rectangles, polygons
// and the magic wand, moving and resizing by grips, the selection stream
// and its undo stack, and the marching-ants step.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_magic_wand.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_utils.h"
#include "imaging/view/pictor_view.h"
#include "platform/forms/controls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/numeric.h"
#include "platform/rtl/streams.h"

namespace imaging {

namespace {

bool IsSeparator(const TPoint& P) { return P.X == PolygonSeparator && P.Y == PolygonSeparator; }

// The stream's integers are 32-bit little-endian whatever the host.
void PutInt(TStream* Stream, Integer Value) {
  const auto U = static_cast<uint32_t>(Value);
  const Byte Bytes[4] = {Byte(U), Byte(U >> 8), Byte(U >> 16), Byte(U >> 24)};
  Stream->WriteBuffer(Bytes, 4);
}

void PutByte(TStream* Stream, Byte Value) { Stream->WriteBuffer(&Value, 1); }

// Reads from a stream that may end early or hold anything.
class TSelectionReader {
 public:
  explicit TSelectionReader(TStream* Stream) : FStream(Stream) {}
  bool Int(Integer& Value) {
    Byte Bytes[4];
    if (FStream->Read(Bytes, 4) != 4) return false;
    Value = static_cast<Integer>(uint32_t(Bytes[0]) | uint32_t(Bytes[1]) << 8 |
                                 uint32_t(Bytes[2]) << 16 | uint32_t(Bytes[3]) << 24);
    return true;
  }
  bool Flag(bool& Value) {
    Byte B;
    if (FStream->Read(&B, 1) != 1 || B > 1) return false;
    Value = B == 1;
    return true;
  }
  bool Bytes(Byte* Buffer, Integer Count) { return FStream->Read(Buffer, Count) == Count; }
  int64_t Left() { return FStream->GetSize() - FStream->GetPosition(); }

 private:
  TStream* FStream;
};

// Point and box coordinates a stream may hold: any the outline can take
// (the separator's value bounds them), so no later line walk or fill runs
// without end.
bool InOutlineRange(Integer V) { return V >= -PolygonSeparator && V <= PolygonSeparator; }

}  // namespace

bool TPxSelectionOutline::IsRectangle() const {
  if (Points.size() != 4) return false;
  bool Horizontal = Points[0].Y == Points[1].Y;
  for (size_t i = 0; i < 4; ++i) {
    const TPoint& A = Points[i];
    const TPoint& B = Points[(i + 1) % 4];
    if (Horizontal ? A.Y != B.Y : A.X != B.X) return false;
    Horizontal = !Horizontal;
  }
  return true;
}

const TPoint* TPictorView::GetSelectionPoints() {
  return FCurrentOutline->Points.empty() ? nullptr : FCurrentOutline->Points.data();
}

Integer TPictorView::GetSelectionPointCount() {
  return static_cast<Integer>(FCurrentOutline->Points.size());
}

// --- The outline ---------------------------------------------------------------------------

void TPictorView::ClearOutline() {
  FCurrentOutline->Points.clear();
  if (FLockCount == 0) Paint();
}

void TPictorView::HideSelection(bool Repaint) {
  FCurrentOutline->Visible = false;
  if (Repaint && FLockCount == 0) Paint();
}

void TPictorView::ShowSelection(bool RedrawAnts) {
  FCurrentOutline->Visible = true;
  if (RedrawAnts) DrawAnts(this, true);
}

void TPictorView::AddSeparator() {
  std::vector<TPoint>& Points = FCurrentOutline->Points;
  if (!Points.empty() && !IsSeparator(Points.back()))
    Points.push_back(TPoint{PolygonSeparator, PolygonSeparator});
}

void TPictorView::AddPoint(Integer X, Integer Y) {
  TPxSelectionOutline& O = *FCurrentOutline;
  O.Points.push_back(TPoint{X, Y});
  if (O.Points.size() == 2) {
    const TPoint A = O.Points[0];
    O.X1 = std::min(A.X, X);
    O.Y1 = std::min(A.Y, Y);
    O.X2 = std::max(A.X, X);
    O.Y2 = std::max(A.Y, Y);
  } else if (O.Points.size() > 2) {
    O.X1 = std::min(O.X1, X);
    O.Y1 = std::min(O.Y1, Y);
    O.X2 = std::max(O.X2, X);
    O.Y2 = std::max(O.Y2, Y);
  }
  FSelectionExists = true;
}

void TPictorView::AddPolygonPoint(Integer X, Integer Y) {
  if (FSelectionBase == pxsbClientArea) {
    // The image's width and height themselves are allowed: a polygon's
    // right column and bottom row are not filled.
    X = std::clamp(ScreenToImageX(X), 0, std::max(FCurrent->GetWidth(), 0));
    Y = std::clamp(ScreenToImageY(Y), 0, std::max(FCurrent->GetHeight(), 0));
  }
  AddPoint(X, Y);
  if (FLockCount == 0) Paint();
  ShowSelection(true);
}

void TPictorView::AddSelPoint(Integer X, Integer Y) {
  AddPolygonPoint(X, Y);
  if (FCurrentOutline->Points.size() > 2) {
    FSelectionMask->Clear();
    EndSelect();
  }
  FOffscreenOutOfDate = true;
  Paint();
}

void TPictorView::RemoveLastPolygon() {
  std::vector<TPoint>& Points = FCurrentOutline->Points;
  size_t Count = Points.size();
  while (Count > 0 && !IsSeparator(Points[Count - 1])) --Count;
  // Count now stands after the last separator (or at 0): drop it too.
  Points.resize(Count > 0 ? Count - 1 : 0);
  if (Points.empty())
    ClearOutline();
  else if (FLockCount == 0)
    Paint();
}

void TPictorView::DropTrailingPoints() {
  std::vector<TPoint>& Points = FCurrentOutline->Points;
  if (Points.empty()) return;
  Points.pop_back();
  while (!Points.empty() && IsSeparator(Points.back())) Points.pop_back();
}

// --- Making selections ---------------------------------------------------------------------

void TPictorView::SelectRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer Op,
                             bool Square) {
  if (X1 == X2 || Y1 == Y2) return;
  if (FSelectionBase == pxsbClientArea) {
    X1 = ScreenToImageX(X1);
    Y1 = ScreenToImageY(Y1);
    X2 = ScreenToImageX(X2);
    Y2 = ScreenToImageY(Y2);
  }
  FSelectionExists = true;
  if (Op == 1 && !FCurrentOutline->Points.empty())
    AddSeparator();
  else
    ClearOutline();
  if (Op == 0) FSelectionMask->Clear();
  if (Square) Y2 = X2 + Y1 - X1;
  const Integer W = FCurrent->GetWidth(), H = FCurrent->GetHeight();
  X1 = std::clamp(X1, 0, std::max(W - 1, 0));
  X2 = std::clamp(X2, 0, std::max(W - 1, 0));
  Y1 = std::clamp(Y1, 0, std::max(H - 1, 0));
  Y2 = std::clamp(Y2, 0, std::max(H - 1, 0));
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  ++X2;
  ++Y2;
  AddPoint(X1, Y1);
  AddPoint(X2, Y1);
  AddPoint(X2, Y2);
  AddPoint(X1, Y2);
  ShowSelection(true);
}

void TPictorView::Select(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer Op) {
  SelectRect(X1, Y1, X2, Y2, Op, false);
  if (Op == 0) FSelectionMask->Clear();
  EndSelect();
  FOffscreenOutOfDate = true;
  Paint();
}

void TPictorView::EndSelect() {
  const std::vector<TPoint>& Points = FCurrentOutline->Points;
  FSelectionMask->FillPolygons(1, Points.data(), static_cast<Integer>(Points.size()));
  if (FSelectionMask->IsEmpty()) {
    FSelectionExists = false;
    ClearOutline();
  }
}

void TPictorView::SelectMagicWand(Integer X, Integer Y, Integer Op) {
  if (FSelectionBase == pxsbClientArea) {
    X = ScreenToImageX(X);
    Y = ScreenToImageY(Y);
  }
  const Integer W = FCurrent->GetWidth(), H = FCurrent->GetHeight();
  // The image's width and height are already outside it: no wand mode may
  // read there.
  if (X < 0 || X >= W || Y < 0 || Y >= H) return;
  if (FWandMode == 1 || FWandMode == 2) {
    if (Op == 0) {
      ClearOutline();
      FSelectionMask->Clear();
    }
    if (FWandMode == 1)
      MagicWandFill(FCurrent, X, Y, FSelectionMask.get(), FWandTolerance, FWandMaxFilter);
    else
      MagicWandGlobal(FCurrent, X, Y, FSelectionMask.get(), FWandTolerance);
    FSelectionExists = !FSelectionMask->IsEmpty();
    ShowSelection(true);
  } else {
    const std::vector<TPoint> Outline =
        MagicWandOutline(FCurrent, X, Y, FWandTolerance, FWandMaxFilter);
    if (!Outline.empty()) {
      FSelectionExists = true;
      if (Op == 1 && !FCurrentOutline->Points.empty()) {
        AddSeparator();
      } else {
        ClearOutline();
        FSelectionMask->Clear();
      }
      for (const TPoint& P : Outline) AddPoint(std::clamp(P.X, 0, W), std::clamp(P.Y, 0, H));
      if (Op == 0) FSelectionMask->Clear();
      EndSelect();
      ShowSelection(true);
    }
  }
  FOffscreenOutOfDate = true;
  Paint();
}

void TPictorView::Deselect() {
  if (FSelectionExists) {
    FSelectionExists = false;
    HideSelection(true);
  }
  ClearOutline();
  FSelectionMask->Clear();
  FSelectionExists = false;
  FPolygonSelecting = FLassoSelecting = FRectSelecting = FCircleSelecting = false;
  FGrip = FMoving = -1;
  SetCursor(FViewCursor);
}

bool TPictorView::OutlineInUse() const {
  return FPolygonSelecting || FRectSelecting || FCircleSelecting || FGrip >= 0 || FMovingRect;
}

Integer TPictorView::GetSelectionLeft() const {
  return OutlineInUse() ? FCurrentOutline->X1 : FSelectionMask->FX1;
}
Integer TPictorView::GetSelectionTop() const {
  return OutlineInUse() ? FCurrentOutline->Y1 : FSelectionMask->FY1;
}
Integer TPictorView::GetSelectionRight() const {
  return OutlineInUse() ? FCurrentOutline->X2 - 1 : FSelectionMask->FX2;
}
Integer TPictorView::GetSelectionBottom() const {
  return OutlineInUse() ? FCurrentOutline->Y2 - 1 : FSelectionMask->FY2;
}

// --- Moving and resizing -------------------------------------------------------------------

Integer TPictorView::GetMoveCode(Integer X, Integer Y, TShiftState Shift) {
  if (Shift.Contains(ssShift) || FSelectionMask->IsEmpty() || FRectSelecting ||
      FPolygonSelecting || FCircleSelecting)
    return -1;
  if (FSelectionMask->IsPixelSet(ScreenToImageX(X), ScreenToImageY(Y)))
    return FSelectionOptions.Contains(pxsoMoveable) ? 0 : -1;
  return -1;
}

Integer TPictorView::GetGripAt(Integer X, Integer Y, TShiftState Shift) {
  const TPxSelectionOutline& O = *FCurrentOutline;
  if (Shift.Contains(ssShift) || !O.Visible || !O.Sizeable || !O.IsRectangle() || FRectSelecting)
    return -1;
  for (Integer i = 0; i < 4; ++i) {
    const Integer SX = ImageToScreenX(O.Points[size_t(i)].X);
    const Integer SY = ImageToScreenY(O.Points[size_t(i)].Y);
    if (X >= SX - FGripSize && X <= SX + FGripSize && Y >= SY - FGripSize && Y <= SY + FGripSize)
      return i;
  }
  const Integer L = ImageToScreenX(O.Points[0].X), T = ImageToScreenY(O.Points[0].Y);
  const Integer R = ImageToScreenX(O.Points[2].X), B = ImageToScreenY(O.Points[2].Y);
  if (DistanceToSegment(X, Y, L, T, L, B) < 3) return 4;
  if (DistanceToSegment(X, Y, R, T, R, B) < 3) return 5;
  if (DistanceToSegment(X, Y, L, T, R, T) < 3) return 6;
  if (DistanceToSegment(X, Y, L, B, R, B) < 3) return 7;
  return -1;
}

void TPictorView::MoveOutline(Integer DX, Integer DY, bool CutBorders) {
  if (DX == 0 && DY == 0) return;
  if (FLockCount == 0) Paint();
  TPxSelectionOutline& O = *FCurrentOutline;
  const Integer W = FCurrent->GetWidth(), H = FCurrent->GetHeight();
  if (!CutBorders) {
    if (O.X1 + DX < 0) DX = -O.X1;
    if (O.X2 + DX >= W) DX = W - O.X2;
    if (O.Y1 + DY < 0) DY = -O.Y1;
    if (O.Y2 + DY >= H) DY = H - O.Y2;
  }
  if (O.X1 + DX >= W || O.Y1 + DY >= H || O.X2 + DX <= 0 || O.Y2 + DY <= 0) return;
  O.X1 = std::clamp(O.X1 + DX, 0, W);
  O.Y1 = std::clamp(O.Y1 + DY, 0, H);
  O.X2 = std::clamp(O.X2 + DX, 0, W);
  O.Y2 = std::clamp(O.Y2 + DY, 0, H);
  for (TPoint& P : O.Points) {
    if (IsSeparator(P)) continue;
    P.X = std::clamp(P.X + DX, 0, W);
    P.Y = std::clamp(P.Y + DY, 0, H);
  }
}

Integer TPictorView::MoveSelection(Integer Code, Integer DX, Integer DY) {
  const bool CutBorders = FSelectionOptions.Contains(pxsoCutBorders);
  FMovingRect = FCurrentOutline->IsRectangle();
  if (!FMovingRect) FSelectionMask->Translate(DX, DY, CutBorders);
  if (DX != 0 || DY != 0) {
    MoveOutline(DX, DY, CutBorders);
    DrawAnts(this, true);
  }
  return Code;
}

Integer TPictorView::ResizeByGrip(Integer Grip, Integer X, Integer Y, bool Proportional) {
  TPxSelectionOutline& O = *FCurrentOutline;
  if (!O.IsRectangle()) return Grip;
  Integer C = ScreenToImageX(X);
  Integer D = ScreenToImageY(Y);
  Integer E = Grip;
  if (Proportional) {
    // Outside a drag the box as it is now is where the drag begins.
    Integer X10 = O.X1, Y10 = O.Y1, X20 = O.X2, Y20 = O.Y2;
    if (FGrip >= 0) {
      X10 = FGripX1;
      Y10 = FGripY1;
      X20 = FGripX2;
      Y20 = FGripY2;
    }
    if (Y10 == Y20 + 1) return Grip;
    const double M = double(X20 - X10 + 1) / double(Y20 - Y10 + 1);
    switch (Grip) {
      case 0:
      case 4:
        E = 0;
        D = Integer(Round(1 + Y20 + (C - X20 - 1) / M));
        break;
      case 1:
        D = Integer(Round(Y20 + (X10 - C - 1) / M));
        break;
      case 2:
      case 5:
        E = 2;
        D = Integer(Round(Y10 - 1 + (C - X10 + 1) / M));
        break;
      case 3:
        D = Integer(Round(1 + Y10 + (X20 - C + 1) / M));
        break;
      case 6:
        E = 0;
        C = Integer(Round(M * D - M * Y20 - M + X20 + 1));
        break;
      case 7:
        E = 2;
        C = Integer(Round(M + M * D - M * Y10 + X10 - 1));
        break;
      default:
        break;
    }
  }
  if (E == 1 || E == 2 || E == 5) ++C;
  if (E == 2 || E == 3 || E == 7) ++D;
  Integer X1 = O.X1, Y1 = O.Y1, X2 = O.X2, Y2 = O.Y2;
  if (E == 0 || E == 3 || E == 4) X1 = C == X2 ? C - 1 : C;
  if (E == 1 || E == 2 || E == 5) X2 = C == X1 ? C + 1 : C;
  if (E == 0 || E == 1 || E == 6) Y1 = D == Y2 ? D - 1 : D;
  if (E == 2 || E == 3 || E == 7) Y2 = D == Y1 ? D + 1 : D;
  // Crossing the opposite side hands the drag to the mirrored grip.
  if (X2 < X1) {
    static constexpr Integer Mirror[8] = {1, 0, 3, 2, 5, 4, 6, 7};
    if (Grip >= 0 && Grip < 8) Grip = Mirror[Grip];
  }
  if (Y2 < Y1) {
    static constexpr Integer Mirror[8] = {3, 2, 1, 0, 4, 5, 7, 6};
    if (Grip >= 0 && Grip < 8) Grip = Mirror[Grip];
  }
  ClearOutline();
  const Integer W = FCurrent->GetWidth(), H = FCurrent->GetHeight();
  OrderRect(X1, Y1, X2, Y2);
  X1 = std::clamp(X1, 0, W);
  X2 = std::clamp(X2, 0, W);
  Y1 = std::clamp(Y1, 0, H);
  Y2 = std::clamp(Y2, 0, H);
  OrderRect(X1, Y1, X2, Y2);
  AddPoint(X1, Y1);
  AddPoint(X2, Y1);
  AddPoint(X2, Y2);
  AddPoint(X1, Y2);
  ShowSelection(true);
  return Grip;
}

// --- The selection stream ------------------------------------------------------------------

void TPictorView::SaveSelectionToStream(TStream* Stream) {
  TPxMask& Mask = *FSelectionMask;
  const TPxSelectionOutline& O = *FCurrentOutline;
  PutInt(Stream, Mask.GetWidth());
  PutInt(Stream, Mask.GetHeight());
  PutInt(Stream, static_cast<Integer>(O.Points.size()));
  for (const TPoint& P : O.Points) {
    PutInt(Stream, P.X);
    PutInt(Stream, P.Y);
  }
  for (Integer V : {O.X1, O.Y1, O.X2, O.Y2}) PutInt(Stream, V);
  PutByte(Stream, FSelectionExists ? 1 : 0);
  PutInt(Stream, Mask.GetBitsPerPixel());
  for (Integer V : {Mask.FX1, Mask.FY1, Mask.FX2, Mask.FY2}) PutInt(Stream, V);
  PutByte(Stream, Mask.GetFull() ? 1 : 0);
  // Rows as stored: the bottom row first.
  for (Integer y = Mask.GetHeight() - 1; y >= 0; --y)
    Stream->WriteBuffer(Mask.GetScanline(y), Mask.GetRowLength());
}

bool TPictorView::LoadSelectionFromStream(TStream* Stream) {
  TSelectionReader In(Stream);
  Integer Width, Height;
  if (!In.Int(Width) || !In.Int(Height)) return false;
  // The layers' size as the image has it now.
  SyncLayers();
  if (Width != FCommonWidth || Height != FCommonHeight) return false;

  // Everything is read into temporaries and checked before any of it is
  // taken, so a short or damaged stream changes nothing.
  Integer Count;
  if (!In.Int(Count) || Count < 0) return false;
  // The points, the outline box, the flag, the bits per pixel, the mask box
  // and its full flag must fit in what is left.
  if (int64_t(Count) * 8 + 16 + 1 + 4 + 16 + 1 > In.Left()) return false;
  std::vector<TPoint> Points(static_cast<size_t>(Count));
  for (TPoint& P : Points) {
    if (!In.Int(P.X) || !In.Int(P.Y)) return false;
    if (!InOutlineRange(P.X) || !InOutlineRange(P.Y)) return false;
  }
  Integer Box[4];
  for (Integer& V : Box)
    if (!In.Int(V) || !InOutlineRange(V)) return false;
  bool Exists;
  if (!In.Flag(Exists)) return false;
  Integer Bits;
  if (!In.Int(Bits) || (Bits != 1 && Bits != 8)) return false;
  Integer MaskBox[4];
  for (Integer& V : MaskBox)
    if (!In.Int(V)) return false;
  const bool EmptyBox = MaskBox[0] == INT_MAX;
  if (!EmptyBox && (MaskBox[0] < 0 || MaskBox[0] > MaskBox[2] || MaskBox[2] >= Width ||
                    MaskBox[1] < 0 || MaskBox[1] > MaskBox[3] || MaskBox[3] >= Height))
    return false;
  bool Full;
  if (!In.Flag(Full)) return false;
  auto Mask = std::make_unique<TPxMask>();
  Mask->Allocate(Width, Height, Bits);
  if (int64_t(Mask->GetRowLength()) * Height > In.Left()) return false;
  for (Integer y = Height - 1; y >= 0; --y)
    if (!In.Bytes(Mask->GetScanline(y), Mask->GetRowLength())) return false;
  if (EmptyBox) {
    Mask->FX1 = Mask->FY1 = INT_MAX;
    Mask->FX2 = Mask->FY2 = 0;
  } else {
    Mask->FX1 = MaskBox[0];
    Mask->FY1 = MaskBox[1];
    Mask->FX2 = MaskBox[2];
    Mask->FY2 = MaskBox[3];
  }
  Mask->SetFull(Full);

  TPxSelectionOutline& O = *FCurrentOutline;
  O.Points = std::move(Points);
  O.X1 = Box[0];
  O.Y1 = Box[1];
  O.X2 = Box[2];
  O.Y2 = Box[3];
  FSelectionExists = Exists;
  FSelectionMask = std::move(Mask);
  ShowSelection(true);
  Update();
  return true;
}

void TPictorView::PushSelection() {
  auto Stream = std::make_unique<TMemoryStream>();
  SaveSelectionToStream(Stream.get());
  FSelectionUndo.push_back(std::move(Stream));
}

bool TPictorView::PopSelection() {
  if (FSelectionUndo.empty()) return false;
  std::unique_ptr<TMemoryStream> Stream = std::move(FSelectionUndo.back());
  FSelectionUndo.pop_back();
  Stream->SetPosition(0);
  return LoadSelectionFromStream(Stream.get());
}

// --- Marching ants -------------------------------------------------------------------------

void TPictorView::DrawAntsLine(TPxSelectionOutline& Outline, Integer X1, Integer Y1, Integer X2,
                               Integer Y2) {
  struct TWalk {
    TPxSelectionOutline* Outline;
    TCanvas* Canvas;
  } Walk{&Outline, GetCanvas()};
  LineDDA(
      X1, Y1, X2, Y2,
      [](int x, int y, LPARAM Data) {
        auto* W = reinterpret_cast<TWalk*>(Data);
        Integer& Counter = W->Outline->DashCounter;
        if (Counter > 7) Counter = 0;
        W->Canvas->SetPixel(x, y, Counter < 4 ? W->Outline->Color1 : W->Outline->Color2);
        ++Counter;
      },
      reinterpret_cast<LPARAM>(&Walk));
}

void TPictorView::DrawGrips(TPxSelectionOutline& Outline) {
  TCanvas* Canvas = GetCanvas();
  Canvas->GetBrush()->SetStyle(FGripBrushStyle);
  Canvas->GetBrush()->SetColor(FGripBrushColor);
  Canvas->GetPen()->SetColor(FGripPenColor);
  Canvas->GetPen()->SetMode(pmCopy);
  Canvas->GetPen()->SetStyle(psSolid);
  Canvas->GetPen()->SetWidth(1);
  const auto Square = [&](Integer X, Integer Y) {
    Canvas->Rectangle(X - FGripSize, Y - FGripSize, X + FGripSize, Y + FGripSize);
  };
  for (const TPoint& P : Outline.Points) Square(ImageToScreenX(P.X), ImageToScreenY(P.Y));
  if (!FMiddleGrips) return;
  const Integer L = ImageToScreenX(Outline.Points[0].X), T = ImageToScreenY(Outline.Points[0].Y);
  const Integer R = ImageToScreenX(Outline.Points[2].X), B = ImageToScreenY(Outline.Points[2].Y);
  const Integer MX = (L + R) / 2, MY = (T + B) / 2;
  Square(MX, T);
  Square(L, MY);
  Square(R, MY);
  Square(MX, B);
}

void TPictorView::DrawAnts(TObject* Sender, bool LockedTest) {
  if (!HasParentWindow()) return;
  const bool Tick = dynamic_cast<TTimer*>(Sender) != nullptr;
  const bool Drawing = FRectSelecting || FPolygonSelecting || FCircleSelecting;
  bool Animated = false;
  for (const auto& Record : FOutlines) {
    TPxSelectionOutline& O = *Record;
    if (!O.Visible) continue;
    Animated = Animated || O.Animated;
    // The ants march on timer ticks only, and not while the selection is
    // being drawn, resized or moved.
    if (O.Animated && Tick && !Drawing && FGrip < 0 && FMoving < 0) {
      O.Phase = O.Phase == 9 ? 0 : O.Phase + 1;
      ++FAntsPhase;
    }
    // Drawing on a canvas someone else holds would mix into their drawing.
    if (FLockCount > 0 || (LockedTest && GetCanvas()->GetLockCount() > 0) || FAntsSuspended)
      continue;
    const bool Rectangle = O.IsRectangle();
    if (O.Sizeable && Rectangle && !FRectSelecting && FMoving < 0) DrawGrips(O);
    if (&O == FCurrentOutline && !FSelectionMask->IsEmpty() && !Drawing && FGrip < 0 &&
        !FMovingRect) {
      if (!(FHideAntsWhileSettling && FSettleCount != 0) &&
          FSelectionMask->GetBitsPerPixel() == 1 && FDstWidth > 0 && FDstHeight > 0)
        FSelectionMask->DrawOutline(GetCanvas(), FOffsetX, FOffsetY, FDstWidth, FDstHeight, FSrcX,
                                    FSrcY, FSrcWidth, FSrcHeight, FAntsPhase, FAntsColor1,
                                    FAntsColor2);
      continue;
    }
    if (O.Points.empty()) continue;
    if (Rectangle) {
      const Integer X0 = ImageToScreenX(O.Points[0].X), Y0 = ImageToScreenY(O.Points[0].Y);
      const Integer X2 = ImageToScreenX(O.Points[2].X) - 1;
      const Integer Y2 = ImageToScreenY(O.Points[2].Y) - 1;
      const Integer Edges[4][4] = {
          {X0, Y0, X2, Y0}, {X2, Y0, X2, Y2}, {X2, Y2, X0, Y2}, {X0, Y0, X0, Y2}};
      // Each edge starts the dash pattern afresh.
      for (const auto& E : Edges) {
        O.DashCounter = O.Phase;
        DrawAntsLine(O, E[0], E[1], E[2], E[3]);
      }
      continue;
    }
    O.DashCounter = O.Phase;
    size_t First = 0;
    for (size_t i = 0; i < O.Points.size(); ++i) {
      if (IsSeparator(O.Points[i])) {
        First = i + 1;
        continue;
      }
      const bool Last = i + 1 == O.Points.size() || IsSeparator(O.Points[i + 1]);
      // Each polygon closes back to its first point, except the one still
      // being drawn.
      if (Last && FPolygonSelecting && i + 1 == O.Points.size()) break;
      const TPoint& A = O.Points[i];
      const TPoint& B = Last ? O.Points[First] : O.Points[i + 1];
      DrawAntsLine(O, ImageToScreenX(A.X), ImageToScreenY(A.Y), ImageToScreenX(B.X),
                   ImageToScreenY(B.Y));
    }
  }
  FAntsTimer->SetEnabled(FDelayedFilterCount != 0 || FSettleCount != 0 || Animated);
  if (FDelayedFilterCount > 0) {
    --FDelayedFilterCount;
    // The filtered rendering follows the last zoom or scroll.
    if (FDelayedFilterCount == 0) Update();
  }
  if (FSettleCount > 0) --FSettleCount;
}

}  // namespace imaging
