// What the mouse and the keys do in the view: the MouseInteract set and its
// rules, click zoom, drag scrolling, rectangle, polygon, lasso, circle,
// zoom-rectangle and magic-wand selections with grips and moving, the
// scrolling while a drag leaves the image, the rubber line, the screen
// cursor of a drag, and the navigation keys the view claims.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_utils.h"
#include "imaging/view/pictor_view.h"
#include "platform/forms/control_messages.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/numeric.h"
#include "platform/user/input.h"
#include "platform/user/user.h"

namespace imaging {

namespace {

// The zoom steps of clicks below 100 percent.
constexpr double kZoomSteps[] = {2, 5, 10, 25, 33, 50, 75, 100};

// Selection coordinates are client pixels for the duration of a handler,
// whatever happens in it.
class TClientBase {
 public:
  // The caller's base is copied before it is overwritten, and the destructor writes that copy
  // back, so a return or exception anywhere in the handler still restores it.
  explicit TClientBase(TPxSelectionBase& Base) : FBase(Base), FSaved(Base) {
    Base = pxsbClientArea;
  }
  ~TClientBase() { FBase = FSaved; }
  // Copying is deleted so that exactly one object restores the saved base.
  TClientBase(const TClientBase&) = delete;
  TClientBase& operator=(const TClientBase&) = delete;

 private:
  TPxSelectionBase& FBase;
  TPxSelectionBase FSaved;
};

// A point with both coordinates at PolygonSeparator splits the point list into separate polygons;
// it is not a vertex, so the code below never snaps to it or draws a rubber line from it.
bool IsSeparator(const TPoint& P) { return P.X == PolygonSeparator && P.Y == PolygonSeparator; }

// An unassigned event is skipped, so each notification below can be fired without its own check.
void Fire(const TNotifyEvent& Event, TObject* Sender) {
  if (Event) Event(Sender);
}

}  // namespace

// --- The set ---------------------------------------------------------------------------------

void TPictorView::SetMouseInteract(TPxMouseInteract Value) {
  // Setting the same set again does nothing, which also keeps an unfinished polygon alive.
  if (Value == FMouseInteract) return;
  // Any other change while a polygon is being drawn abandons it, even when the new set still holds
  // miSelectPolygon: its trailing points are dropped, the mask is emptied before EndSelect, and
  // the flag and view are reset.
  if (FPolygonSelecting && FMouseInteract.Contains(miSelectPolygon)) {
    DropTrailingPoints();
    FSelectionMask->Clear();
    EndSelect();
    FPolygonSelecting = false;
    Invalidate();
  }
  // Only items switched on by this call count; items already in the set never decide what is kept.
  const auto Added = [&](TPxMouseInteractItem Item) {
    return Value.Contains(Item) && !FMouseInteract.Contains(Item);
  };
  const auto Keep = [&](TPxMouseInteract Kept) { Value = Value * Kept; };
  // The first newly added item in this order wins and strips the rest: going from {miZoom} to
  // {miZoom, miScroll, miSelect} leaves {miZoom, miScroll}. Polygon and magic wand keep nothing
  // else, so miZoom never joins them, and adding miZoom removes both. A call that only removes
  // items stores the set unchanged.
  if (Added(miScroll))
    Keep({miZoom, miScroll});
  else if (Added(miSelect))
    Keep({miZoom, miSelect});
  else if (Added(miSelectPolygon))
    Keep({miSelectPolygon});
  else if (Added(miSelectCircle))
    Keep({miZoom, miSelectCircle});
  else if (Added(miSelectLasso))
    Keep({miZoom, miSelectLasso});
  else if (Added(miSelectZoom))
    Keep({miZoom, miSelectZoom});
  else if (Added(miZoom))
    Value = Value - TPxMouseInteract{miSelectPolygon, miSelectMagicWand};
  else if (Added(miSelectMagicWand))
    Keep({miSelectMagicWand});
  FMouseInteract = Value;
}

// --- Helpers ---------------------------------------------------------------------------------

Integer TPictorView::ClampToImageX(Integer X) const {
  // The upper bound FOffsetX + FExtentX is included, one past the last column AutoScrollDrag
  // treats as inside; with offset 10 and extent 100 the result lies in 10..110.
  return std::clamp(X, FOffsetX, FOffsetX + FExtentX);
}

Integer TPictorView::ClampToImageY(Integer Y) const {
  return std::clamp(Y, FOffsetY, FOffsetY + FExtentY);
}

// Alt held or FForceSnap set turns on snapping for circles, rectangles, grips and polygon edges
// alike.
bool TPictorView::Snaps(TShiftState Shift) const { return Shift.Contains(ssAlt) || FForceSnap; }

// After the view origin moves by DX, DY, the image under the stored screen points has moved the
// opposite way, so these points are shifted back to stay on the same image pixels.
void TPictorView::OffsetMousePoints(Integer DX, Integer DY) {
  FLastX -= DX;
  FLastY -= DY;
  FPrevX -= DX;
  FPrevY -= DY;
}

// The cursor shown before the push is kept for PopScreenCursor.
void TPictorView::PushScreenCursor(TCursor Cursor) {
  FSavedScreenCursor = Screen->GetCursor();
  FScreenCursorPushed = true;
  Screen->SetCursor(Cursor);
}

void TPictorView::PopScreenCursor() {
  // Only what a push saved is given back.
  if (!FScreenCursorPushed) return;
  FScreenCursorPushed = false;
  Screen->SetCursor(FSavedScreenCursor);
}

bool TPictorView::AutoScrollDrag() {
  // The previous suspension is restored at the end rather than cleared, so a call made while ants
  // are already suspended leaves them suspended.
  const bool Suspended = FAntsSuspended;
  FAntsSuspended = true;
  bool Scrolled = false;
  // Each step scrolls by the pointer's distance from the image area; the
  // origin's limit or the pointer coming back ends it.
  for (;;) {
    POINT P;
    // The live pointer is read on each step, not the message's coordinates, so the loop follows
    // the pointer while it scrolls.
    GetCursorPos(&P);
    ::plat::ScreenToClient(GetHandle(), &P);
    Integer DX = 0, DY = 0;
    // The distance is measured from the last pixel inside: with offset 10 and extent 100 the last
    // column is 109, so a pointer at 115 gives DX 6 and one at 4 gives DX -6.
    if (P.X < FOffsetX)
      DX = P.X - FOffsetX;
    else if (P.X > FOffsetX + FExtentX - 1)
      DX = P.X - (FOffsetX + FExtentX - 1);
    if (P.Y < FOffsetY)
      DY = P.Y - FOffsetY;
    else if (P.Y > FOffsetY + FExtentY - 1)
      DY = P.Y - (FOffsetY + FExtentY - 1);
    if (DX == 0 && DY == 0) break;
    const Integer OldX = FViewX, OldY = FViewY;
    SetViewOrigin(FViewX + DX, FViewY + DY);
    // SetViewOrigin can leave the origin where it was at the edge of the scroll range; without
    // this test the loop would not end while the pointer stays outside.
    if (FViewX == OldX && FViewY == OldY) break;
    Scrolled = true;
    // The press point moves with the image too, so a rectangle or circle anchored at the press
    // keeps its image position after the scroll.
    FDownX += OldX - FViewX;
    FDownY += OldY - FViewY;
    OffsetMousePoints(FViewX - OldX, FViewY - OldY);
  }
  FAntsSuspended = Suspended;
  // True when at least one step moved the view; the callers in this file ignore it.
  return Scrolled;
}

void TPictorView::DrawRubberLine() {
  // Only a polygon in progress has a rubber line; the lasso adds points as the pointer moves and
  // has none.
  if (!FPolygonSelecting || FLassoSelecting || !HasParentWindow()) return;
  const std::vector<TPoint>& Points = FCurrentOutline->Points;
  if (Points.empty() || IsSeparator(Points.back())) return;
  TCanvas* Canvas = GetCanvas();
  // With pmNot, drawing the same line a second time restores the pixels, which is how MouseMove
  // erases the old line before drawing the new one.
  Canvas->GetPen()->SetMode(pmNot);
  Canvas->GetPen()->SetWidth(1);
  Canvas->GetPen()->SetStyle(psSolid);
  // The line runs from the pointer's last screen position to the last vertex, converted from image
  // to screen coordinates.
  Canvas->MoveTo(FLastX, FLastY);
  Canvas->LineTo(ImageToScreenX(Points.back().X), ImageToScreenY(Points.back().Y));
  Canvas->GetPen()->SetMode(pmCopy);
}

// --- Buttons ---------------------------------------------------------------------------------

void TPictorView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TPxView::MouseDown(Button, Shift, X, Y);
  // Focus lets KeyDown and KeyUp switch the cross cursor when Shift is pressed.
  if (CanFocus()) SetFocus();
  // Other buttons go on only when miZoom is in the set, where the right button zooms out on
  // release.
  if (Button != mbLeft && !FMouseInteract.Contains(miZoom)) return;
  // Saved so MouseUp can restore the filter whatever this press changes.
  FDownZoomFilter = FZoomFilter;
  // Unfiltered while the button is held: drags stay quick.
  if (!FMouseInteract.Contains(miScroll) && FDelayZoomFilter) FZoomFilter = rfNone;
  TClientBase Base(FSelectionBase);
  Integer x = ClampToImageX(X), y = ClampToImageY(Y);
  // Press, last and previous points start equal, so the first move measures its delta from the
  // press.
  FDownX = FLastX = FPrevX = x;
  FDownY = FLastY = FPrevY = y;
  FDownOriginX = FViewX;
  FDownOriginY = FViewY;
  // The point count at the press lets a Shift-drag remove only the part it added itself with
  // RemoveLastPolygon, leaving earlier parts.
  FDownCount = FCurrentOutline->Points.size();
  std::vector<TPoint>& Points = FCurrentOutline->Points;

  if (FMouseInteract.Contains(miSelectPolygon) || FMouseInteract.Contains(miSelectLasso)) {
    Fire(OnBeforeSelectionChange, this);
    // A move code of -1 means the press adds a vertex; any other value is kept in FMoving and
    // MouseMove moves the selection with it.
    FMoving = GetMoveCode(x, y, Shift);
    if (FMoving == -1) {
      if (Snaps(Shift) && !Points.empty() && !IsSeparator(Points.back()))
        // The anchor is where the last point shows, at any zoom.
        SnapTo45Degrees(ImageToScreenX(Points.back().X), ImageToScreenY(Points.back().Y), x, y);
      // On the first press of an outline, Shift keeps the existing selection and starts a new part
      // after a separator; without Shift the old selection goes.
      if (!FPolygonSelecting) {
        if (Shift.Contains(ssShift))
          AddSeparator();
        else
          Deselect();
      }
      AddPolygonPoint(x, y);
      FPolygonSelecting = true;
      // Polygon and lasso share the outline code; this flag tells the lasso apart for the rubber
      // line, the hover cursor and the release.
      FLassoSelecting = FMouseInteract.Contains(miSelectLasso);
      Fire(OnSelectionChanging, this);
    }
  } else if (FMouseInteract.Contains(miSelect)) {
    Fire(OnBeforeSelectionChange, this);
    // Grips are tested before the move area, and a rectangle is started only when neither is hit.
    FGrip = GetGripAt(x, y, Shift);
    if (FGrip == -1) FMoving = GetMoveCode(x, y, Shift);
    if (FGrip == -1 && FMoving == -1) {
      FRectSelecting = true;
      Fire(OnSelectionChanging, this);
    }
    if (FGrip >= 0) {
      FGripX1 = FCurrentOutline->X1;
      FGripY1 = FCurrentOutline->Y1;
      FGripX2 = FCurrentOutline->X2;
      FGripY2 = FCurrentOutline->Y2;
    }
  } else if (FMouseInteract.Contains(miSelectZoom)) {
    FRectSelecting = true;
    Fire(OnSelectionChanging, this);
    // The current selection is saved here and restored by PopSelection on release, so the zoom
    // rectangle never replaces it.
    PushSelection();
  } else if (FMouseInteract.Contains(miSelectCircle)) {
    Fire(OnBeforeSelectionChange, this);
    FMoving = GetMoveCode(x, y, Shift);
    if (FMoving == -1) {
      FCircleSelecting = true;
      ShowSelection(false);
      Fire(OnSelectionChanging, this);
    }
  } else if (FMouseInteract.Contains(miSelectMagicWand)) {
    Fire(OnBeforeSelectionChange, this);
    // The wand fills on release; the press only records whether the selection is to be moved.
    FMoving = GetMoveCode(x, y, Shift);
  }
  // The hand cursor shows while the view is dragged and is popped on release or by ClickZoom.
  if (Button == mbLeft && FMouseInteract.Contains(miScroll) && IsScrollable())
    PushScreenCursor(crPxHand);
}

void TPictorView::CircleMove(TShiftState Shift, Integer x, Integer y) {
  AutoScrollDrag();
  // With Shift, the circle this drag added on an earlier move is removed, found by the point count
  // differing from the one at the press, and a separator starts a new part; otherwise the whole
  // outline is rebuilt.
  if (Shift.Contains(ssShift)) {
    if (FCurrentOutline->Points.size() != FDownCount) RemoveLastPolygon();
    AddSeparator();
  } else {
    ClearOutline();
  }
  Integer RX = std::abs(FDownX - x), RY = std::abs(FDownY - y);
  // Snapping makes a circle with the larger of the two radii.
  if (Snaps(Shift)) RX = RY = std::max(RX, RY);
  // Screen radii become image radii: 50 screen pixels at zoom 200 give 25.
  const Integer H = Trunc(RX * 100 / FZoom), V = Trunc(RY * 100 / FZoom);
  // About one vertex per four image pixels of the smaller radius's circumference, at least 3: a
  // radius of 25 gives 157 / 4 = 39 vertices, a radius of 1 gives 3.
  const Integer N = std::max(Integer(Trunc(std::min(H, V) * 2 * std::numbers::pi) / 4), 3);
  // The press point is the centre, so the drag sets the radius, not a corner.
  const Integer CX = ScreenToImageX(FDownX), CY = ScreenToImageY(FDownY);
  const Integer W = FCurrent->GetWidth(), Hg = FCurrent->GetHeight();
  for (Integer r = 0; r < N; ++r) {
    const double Angle = 2 * std::numbers::pi / N * r;
    // Vertices are clamped to 0..width and 0..height, the image's far edge included.
    AddPoint(std::clamp(Integer(Trunc(CX + std::cos(Angle) * H)), 0, W),
             std::clamp(Integer(Trunc(CY + std::sin(Angle) * V)), 0, Hg));
  }
  DrawAnts(this, true);
  Fire(OnSelectionChanging, this);
}

void TPictorView::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TPxView::MouseMove(Shift, X, Y);
  TClientBase Base(FSelectionBase);
  Integer x = ClampToImageX(X), y = ClampToImageY(Y);
  if (GetMouseCapture()) {
    if (FMouseInteract.Contains(miScroll)) {
      // Raw coordinates let the drag go past the image; dragging 30 pixels right puts the origin
      // 30 left of where it was at the press, so the image follows the pointer.
      SetViewOrigin(FDownOriginX + FDownX - X, FDownOriginY + FDownY - Y);
    } else if (FGrip >= 0) {
      AutoScrollDrag();
      // ResizeByGrip's result replaces the grip, so the next move uses what it returns.
      FGrip = ResizeByGrip(FGrip, x, y, Snaps(Shift));
      Fire(OnSelectionChanging, this);
    } else if (FMoving >= 0) {
      if (FSelectionOptions.Contains(pxsoCanScroll)) AutoScrollDrag();
      // FPrevX and FPrevY were shifted by any scroll just made, so the delta includes the scroll;
      // both points are converted to image pixels before subtracting.
      MoveSelection(FMoving, ScreenToImageX(x) - ScreenToImageX(FPrevX),
                    ScreenToImageY(y) - ScreenToImageY(FPrevY));
      Fire(OnSelectionChanging, this);
    } else if (FRectSelecting) {
      AutoScrollDrag();
      if (Shift.Contains(ssShift)) {
        // As with circles, the rectangle added on the previous move of a Shift-drag is removed
        // before the new one is added with mode 1; without Shift mode 0 is used.
        if (FCurrentOutline->Points.size() != FDownCount) RemoveLastPolygon();
        SelectRect(FDownX, FDownY, x, y, 1, Snaps(Shift));
      } else {
        SelectRect(FDownX, FDownY, x, y, 0, Snaps(Shift));
      }
      Fire(OnSelectionChanging, this);
    } else if (FPolygonSelecting) {
      // A move message that did not move (the window system sends one
      // before a release) adds no point.
      if (x != FPrevX || y != FPrevY) {
        AutoScrollDrag();
        Paint();
        DrawRubberLine();
        // The vertex is stored in image coordinates, so it keeps its place after zooming or
        // scrolling.
        AddPoint(ScreenToImageX(x), ScreenToImageY(y));
        DrawAnts(this, true);
        Fire(OnSelectionChanging, this);
      }
    } else if (FCircleSelecting) {
      CircleMove(Shift, x, y);
    }
  } else if (!FPolygonSelecting || FLassoSelecting) {
    if (FMouseInteract.Contains(miSelect) || FMouseInteract.Contains(miSelectPolygon) ||
        FMouseInteract.Contains(miSelectCircle) || FMouseInteract.Contains(miSelectMagicWand) ||
        FMouseInteract.Contains(miSelectLasso)) {
      const Integer Grip = GetGripAt(x, y, Shift);
      // The event also gets -1 when the pointer is over no grip.
      if (OnMouseInResizingGrip) OnMouseInResizingGrip(this, Grip);
      // Grips 0 and 2 take the NW-SE cursor, 1 and 3 NE-SW, 4 and 5 WE, and any other the NS
      // cursor.
      switch (Grip) {
        case -1:
          SetCursor(GetMoveCode(x, y, Shift) >= 0 ? TCursor(crPxMove) : FViewCursor);
          break;
        case 0:
        case 2:
          SetCursor(crPxMoveNWSE);
          break;
        case 1:
        case 3:
          SetCursor(crPxMoveNESW);
          break;
        case 4:
        case 5:
          SetCursor(crPxMoveWE);
          break;
        default:
          SetCursor(crPxMoveNS);
          break;
      }
    }
  } else {
    // A polygon waits for its next click: the old rubber line is erased, the pointer is snapped if
    // wanted, and the line is drawn again to the new position.
    DrawRubberLine();
    const std::vector<TPoint>& Points = FCurrentOutline->Points;
    if (Snaps(Shift) && !Points.empty() && !IsSeparator(Points.back()))
      SnapTo45Degrees(ImageToScreenX(Points.back().X), ImageToScreenY(Points.back().Y), x, y);
    FLastX = x;
    FLastY = y;
    DrawRubberLine();
    Fire(OnSelectionChanging, this);
  }
  // OnMouseInSel fires on every move over a set mask pixel, dragging or not.
  if (FSelectionMask->IsPixelSet(ScreenToImageX(x), ScreenToImageY(y)))
    Fire(OnMouseInSel, this);
  // Saved for the next move's delta and rubber line.
  FLastX = x;
  FLastY = y;
  FPrevX = x;
  FPrevY = y;
}

void TPictorView::ClickZoom(TMouseButton Button, Integer X, Integer Y) {
  double Z = FZoom;
  if (Button == mbLeft) {
    if (FMouseInteract.Contains(miScroll)) PopScreenCursor();
    // From 100 up each click adds 100, so 100 becomes 200; below 100 the next larger step is
    // taken, so 30 becomes 33.
    if (FZoom >= 100) {
      Z = FZoom + 100;
    } else {
      for (double Step : kZoomSteps)
        if (Step > FZoom) {
          Z = Step;
          break;
        }
    }
    if (OnZoomIn) OnZoomIn(this, Z);
    // No zoom happens when the new factor equals the current one.
    if (Z != FZoom) ZoomAt(X, Y, Z);
  } else if (Button == mbRight) {
    // From 200 up each click subtracts 100; below it the largest step under the current zoom is
    // taken, so 150 becomes 100 and 100 becomes 75, and with no smaller step 2 is kept, so zoom 2
    // stays.
    if (FZoom >= 200) {
      Z = FZoom - 100;
    } else {
      Z = 2;
      for (auto It = std::rbegin(kZoomSteps); It != std::rend(kZoomSteps); ++It)
        if (*It < FZoom) {
          Z = *It;
          break;
        }
    }
    if (OnZoomOut) OnZoomOut(this, Z);
    if (Z != FZoom) ZoomAt(X, Y, Z);
  }
  // A zoom click ends any polygon in progress without finishing it.
  FPolygonSelecting = false;
}

void TPictorView::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TPxView::MouseUp(Button, Shift, X, Y);
  const Integer x = ClampToImageX(X), y = ClampToImageY(Y);
  TClientBase Base(FSelectionBase);
  const bool Left = Button == mbLeft;
  // Compared in clamped coordinates, so a press and release both past the same image edge count as
  // a click.
  const bool Clicked = x == FDownX && y == FDownY;
  // A zoom click takes precedence over every other mode.
  if (FMouseInteract.Contains(miZoom) && X == FDownX && Y == FDownY) {
    ClickZoom(Button, X, Y);
  } else if (Left && FMouseInteract.Contains(miScroll) && IsScrollable()) {
    SetViewOrigin(FDownOriginX + FDownX - X, FDownOriginY + FDownY - Y);
    PopScreenCursor();
  } else if (Left && FMouseInteract.Contains(miSelectZoom)) {
    // The view zooms to the rectangle just dragged before the earlier selection is put back.
    ZoomToSelection();
    FRectSelecting = false;
    // The selection from before the gesture comes back.
    PopSelection();
  } else if (Left && FMouseInteract.Contains(miSelect)) {
    if (Clicked && FGrip < 0 && FMoving < 0) {
      Deselect();
    } else {
      if (FRectSelecting || FGrip >= 0) {
        // Without Shift the mask is emptied first, so EndSelect's result replaces the old
        // selection instead of adding to it.
        if (!Shift.Contains(ssShift)) FSelectionMask->Clear();
        EndSelect();
      }
      FRectSelecting = false;
      FGrip = FMoving = -1;
      Fire(OnSelectionChange, this);
      Update();
    }
  } else if (Left && FMouseInteract.Contains(miSelectCircle)) {
    if (Clicked && FMoving < 0) {
      Deselect();
    } else {
      if (FCircleSelecting) {
        if (!Shift.Contains(ssShift)) FSelectionMask->Clear();
        EndSelect();
      }
      FCircleSelecting = false;
      FMoving = -1;
      Fire(OnSelectionChange, this);
      Update();
    }
  } else if (!(Left && FMouseInteract.Contains(miSelectLasso))) {
    if (Left && FMouseInteract.Contains(miSelectPolygon)) {
      // A polygon is finished by a double-click, not by a release; a release only ends a move.
      if (FMoving >= 0) {
        FMoving = -1;
        Fire(OnSelectionChange, this);
      }
      Update();
    } else if (Left && FMouseInteract.Contains(miSelectMagicWand)) {
      if (FMoving < 0) {
        // The hourglass shows while SelectMagicWand runs at the raw release point, with Shift
        // choosing mode 1.
        SetCursor(crHourGlass);
        SelectMagicWand(X, Y, Shift.Contains(ssShift) ? 1 : 0);
        SetCursor(FViewCursor);
      } else {
        FMoving = -1;
      }
      Fire(OnSelectionChange, this);
      Update();
    }
  } else {
    // A lasso ends on release, in the same way as a circle.
    if (Clicked && FMoving < 0) {
      Deselect();
    } else {
      if (FLassoSelecting) {
        if (!Shift.Contains(ssShift)) FSelectionMask->Clear();
        EndSelect();
      }
      FLassoSelecting = FPolygonSelecting = false;
      FMoving = -1;
      Fire(OnSelectionChange, this);
      Update();
    }
  }
  if (FMovingRect) {
    // A moved rectangle's mask follows its outline now that the drag ends.
    FSelectionMask->Clear();
    EndSelect();
    FMovingRect = false;
  }
  // The filter saved at the press comes back on every release.
  FZoomFilter = FDownZoomFilter;
  // Drag state is reset only for the left button, so a right-click zoom leaves it as it was.
  if (Left) {
    FMoving = FGrip = -1;
    FRectSelecting = FCircleSelecting = FLassoSelecting = false;
  }
}

void TPictorView::DoubleClickMessage(TMessage& Message) {
  // Only a polygon in progress is finished by a double-click; a lasso has already ended on
  // release.
  if (!FPolygonSelecting || FLassoSelecting) return;
  // The second click of the pair added its point again.
  DropTrailingPoints();
  // The message carries no TShiftState, so Shift is read from its MK_SHIFT bit.
  if ((Message.WParam & MK_SHIFT) == 0) FSelectionMask->Clear();
  EndSelect();
  Update();
  FPolygonSelecting = false;
  Fire(OnSelectionChange, this);
}

// --- Keys ------------------------------------------------------------------------------------

void TPictorView::KeyDown(Word& Key, TShiftState Shift) {
  TPxView::KeyDown(Key, Shift);
  // Shift pressed turns each of the two cross cursors into its Plus form; other cursors stay.
  if (!Shift.Contains(ssShift)) return;
  if (FViewCursor == crPxCross3)
    SetViewCursor(crPxCross3Plus);
  else if (FViewCursor == crPxCross2)
    SetViewCursor(crPxCross2Plus);
}

void TPictorView::KeyUp(Word& Key, TShiftState Shift) {
  TPxView::KeyUp(Key, Shift);
  // Once Shift is no longer held the Plus forms go back to plain crosses.
  if (Shift.Contains(ssShift)) return;
  if (FViewCursor == crPxCross3Plus)
    SetViewCursor(crPxCross3);
  else if (FViewCursor == crPxCross2Plus)
    SetViewCursor(crPxCross2);
}

}  // namespace imaging
