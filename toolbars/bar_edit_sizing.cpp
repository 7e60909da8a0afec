// Sizing the width of an in-place item on a toolbar while customising: the
// cursor near either edge of the selected edit arms the sizing, a drag shows
// the new width as an inverted frame on the screen, and the release gives
// the link that width.
#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/user.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_registry.h"

namespace toolbars {

using namespace plat;

namespace {

// How far inside an edge the cursor arms the sizing.
constexpr Integer kSizingZone = 7;
// Thickness in pixels of each side of the inverted sizing frame. Each of the four strips drawn in
// DrawEditSizingFrame is this wide.
constexpr Integer kStripWidth = 2;

}  // namespace

// Every sizing method goes through this check. If customising ends, the selection moves off the
// edit control, or the link goes away during a drag, the methods find no control and skip the work
// that needs one.
TcbBarItemControl* TcbBarControl::EditSizingControl() const {
  if (!IsCustomizing() || dynamic_cast<TcbBarEditControl*>(FSelectedControl) == nullptr) return nullptr;
  if (FSelectedControl->GetLink() == nullptr) return nullptr;
  return FSelectedControl;
}

// Returns false while another window holds the mouse capture, so hovering never arms sizing in the
// middle of another drag. While sizing holds the capture, the edge chosen at the press is kept and
// not recomputed.
bool TcbBarControl::EditSizingSetCursor() {
  if (GetCapture() != nullptr && !FEditSizingCaptured) return false;
  if (!FEditSizingCaptured) {
    FEditSizingEdge = 0;
    if (TcbBarItemControl* Control = EditSizingControl()) {
      POINT Cursor;
      GetCursorPos(&Cursor);
      const TPoint P = ScreenToClient(Cursor);
      const TRect R = Control->GetLink()->GetItemRect();
      // The item rect's Right and Bottom are exclusive. With Left=100 and Right=200, x from 100 to
      // 106 arms edge 1 and x from 193 to 199 arms edge 2, while x=200 arms nothing.
      if (P.Y >= R.Top && P.Y < R.Bottom) {
        if (P.X >= R.Left && P.X < R.Left + kSizingZone)
          FEditSizingEdge = 1;
        else if (P.X >= R.Right - kSizingZone && P.X < R.Right)
          FEditSizingEdge = 2;
      }
    }
  }
  // True tells the caller that the sizing cursor has been set here.
  if (FEditSizingEdge == 0) return false;
  ::plat::SetCursor(Screen->GetCursors(crcbBarEditSizing));
  return true;
}

// Relies on a preceding EditSizingSetCursor to have chosen the edge. A width of 0 marks that no
// frame is on the screen yet, and the capture sends later moves and the release to this bar.
bool TcbBarControl::EditSizingPress() {
  if (FEditSizingEdge == 0 || EditSizingControl() == nullptr) return false;
  FEditSizingCaptured = true;
  FEditSizingWidth = 0;
  SetCapture(GetWindowHandle());
  return true;
}

// The frame is drawn with DSTINVERT, so drawing the same width twice erases it. Callers erase by
// redrawing the last width, which only works if the edge and item rect are unchanged since it was
// drawn. It uses the screen DC so the frame is not clipped to the bar window.
void TcbBarControl::DrawEditSizingFrame(Integer Width) {
  TcbBarItemControl* Control = EditSizingControl();
  if (Control == nullptr || !HandleAllocated()) return;
  TcbBarItemLink* Link = Control->GetLink();
  TRect R = Link->GetItemRect();
  // The part of the item rect that the link width does not cover, kept outside the sized width. A
  // 150-pixel rect with a link width of 100 gives 50.
  const Integer CaptionPart = std::max(0, R.Width() - Link->GetWidth());
  // Edge 1 keeps the right side fixed and grows leftwards, and edge 2 keeps the left side fixed.
  // With Left=100, CaptionPart=50 and Width=120 on edge 2, Right becomes 270.
  if (FEditSizingEdge == 1)
    R.Left = R.Right - CaptionPart - Width;
  else
    R.Right = R.Left + CaptionPart + Width;
  // Only the top-left corner is converted to screen coordinates, and the size is carried over
  // unchanged.
  const TPoint TopLeft = ClientToScreen(TPoint{R.Left, R.Top});
  R = TRect{TopLeft.X, TopLeft.Y, TopLeft.X + R.Width(), TopLeft.Y + R.Height()};
  HDC DC = GetDC(nullptr);
  // Top and bottom strips span the full width, and the side strips fit between them, so no corner
  // pixel is inverted twice and cancelled.
  PatBlt(DC, R.Left, R.Top, R.Width(), kStripWidth, DSTINVERT);
  PatBlt(DC, R.Left, R.Bottom - kStripWidth, R.Width(), kStripWidth, DSTINVERT);
  PatBlt(DC, R.Left, R.Top + kStripWidth, kStripWidth, R.Height() - 2 * kStripWidth, DSTINVERT);
  PatBlt(DC, R.Right - kStripWidth, R.Top + kStripWidth, kStripWidth, R.Height() - 2 * kStripWidth, DSTINVERT);
  ReleaseDC(nullptr, DC);
}

// Returns false only when no sizing drag is captured. Otherwise the move is consumed, even if the
// control has gone.
bool TcbBarControl::EditSizingMove(TPoint Point) {
  if (!FEditSizingCaptured) return false;
  TcbBarItemControl* Control = EditSizingControl();
  if (Control == nullptr) return true;
  TcbBarItemLink* Link = Control->GetLink();
  const TRect R = Link->GetItemRect();
  const Integer CaptionPart = std::max(0, R.Width() - Link->GetWidth());
  // Distance from the fixed side to the cursor, less the caption part. On edge 2 with R.Left=100,
  // CaptionPart=50 and the cursor at x=300, this gives 150 before clamping.
  Integer Width = FEditSizingEdge == 1 ? R.Right - Point.X : Point.X - R.Left;
  Width -= CaptionPart;
  ClampItemWidth(Width);
  // An unchanged width redraws nothing, which keeps the inverted frames in erase/draw pairs.
  if (Width == FEditSizingWidth) return true;
  if (FEditSizingWidth != 0) {
    // Redrawing the previous width erases the frame already shown.
    DrawEditSizingFrame(FEditSizingWidth);
  } else {
    // The control is drawn afresh first, so the frame inverts its final
    // pixels.
    Control->Repaint();
    UpdateWindow(GetWindowHandle());
  }
  // Stored before drawing, so release or capture loss knows which frame to erase.
  FEditSizingWidth = Width;
  DrawEditSizingFrame(Width);
  return true;
}

bool TcbBarControl::EditSizingRelease() {
  if (!FEditSizingCaptured) return false;
  TcbBarItemControl* Control = EditSizingControl();
  // Copied because the field is cleared below.
  const Integer Width = FEditSizingWidth;
  if (Width != 0) DrawEditSizingFrame(Width);
  // State is cleared before the link is touched, so any sizing call made while the new width is
  // applied finds sizing ended.
  FEditSizingWidth = 0;
  FEditSizingCaptured = false;
  FEditSizingEdge = 0;
  // Width 0 means a press with no move, so nothing changes. A width equal to the current one only
  // repaints the control.
  if (Control != nullptr && Width != 0) {
    TcbBarItemLink* Link = Control->GetLink();
    if (Width == Link->GetWidth())
      Control->Repaint();
    else
      Link->SetUserWidth(Width);
  }
  // The capture is released only if this bar is still alive and still holds the capture.
  if (IsBarControlAlive(this) && GetCapture() == GetWindowHandle()) ReleaseCapture();
  return true;
}

// Abandons sizing without applying a width: the frame is erased and the control repainted. It also
// clears an edge armed only by hovering, and does nothing when neither is set.
void TcbBarControl::EditSizingCaptureLost() {
  if (!FEditSizingCaptured && FEditSizingEdge == 0) return;
  const Integer Width = FEditSizingWidth;
  if (Width != 0) DrawEditSizingFrame(Width);
  FEditSizingWidth = 0;
  FEditSizingCaptured = false;
  FEditSizingEdge = 0;
  if (TcbBarItemControl* Control = EditSizingControl(); Control != nullptr && Width != 0) Control->Repaint();
}

}  // namespace toolbars
