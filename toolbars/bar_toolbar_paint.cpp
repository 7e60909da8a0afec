// TcbBarControl's painting and non-client area: the docked border with its
// drag handle, the bottom strip with a size grip, the floating frame with
// its own small caption, close button and mark; hit-test classes; the
// client area with items, group separators, the main menu's close button
// and the more-buttons mark.
#include <algorithm>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/free_watch.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/settings.h"
#include "platform/user/user.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"

namespace toolbars {

using namespace plat;

namespace {

// Inverted rectangles count as empty as well as zero-sized ones, so {5,0,5,10} and {8,0,5,10} both
// return true.
bool IsEmptyRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Moves every edge by the same amount. Callers use it with ClientOffset to switch between client
// and window coordinates.
TRect Offset(TRect R, TPoint By) { return TRect{R.Left + By.X, R.Top + By.Y, R.Right + By.X, R.Bottom + By.Y}; }

// Negative amounts shrink the rectangle: Inflate({0,0,10,10}, -1, -1) gives {1,1,9,9}.
TRect Inflate(TRect R, Integer DX, Integer DY) {
  return TRect{R.Left - DX, R.Top - DY, R.Right + DX, R.Bottom + DY};
}

// The brush is created and deleted on each call, so the caller is left holding no GDI object.
void FillWith(HDC DC, const TRect& R, TColor SysColor) {
  HBRUSH Brush = CreateSolidBrush(ColorToRGB(SysColor));
  FillRect(DC, &R, Brush);
  DeleteObject(Brush);
}

void FrameWith(HDC DC, const TRect& R, HBRUSH Brush) { FrameRect(DC, &R, Brush); }

// Empty rectangles are skipped. Otherwise RGN_DIFF cuts R out of Region in place, and the
// temporary region is deleted.
void ExcludeFrom(HRGN Region, const TRect& R) {
  if (IsEmptyRect(R)) return;
  HRGN Part = CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
  CombineRgn(Region, Region, Part, RGN_DIFF);
  DeleteObject(Part);
}

// The old object is selected back before the pen is deleted, because GDI will not delete a pen
// that is still selected into a DC.
void PolylineIn(HDC DC, COLORREF Color, std::initializer_list<POINT> Points) {
  HPEN Pen = CreatePen(PS_SOLID, 1, Color);
  HGDIOBJ Old = SelectObject(DC, Pen);
  const std::vector<POINT> P(Points);
  Polyline(DC, P.data(), int(P.size()));
  SelectObject(DC, Old);
  DeleteObject(Pen);
}

// The pen and the brush share one colour, so the triangle comes out solid with no separate
// outline.
void TriangleIn(HDC DC, COLORREF Color, POINT A, POINT B, POINT C) {
  HPEN Pen = CreatePen(PS_SOLID, 1, Color);
  HBRUSH Brush = CreateSolidBrush(Color);
  HGDIOBJ OldPen = SelectObject(DC, Pen);
  HGDIOBJ OldBrush = SelectObject(DC, Brush);
  const POINT P[] = {A, B, C};
  Polygon(DC, P, 3);
  SelectObject(DC, OldPen);
  SelectObject(DC, OldBrush);
  DeleteObject(Pen);
  DeleteObject(Brush);
}

// The small caption's own height (the caption strip less its line).
Integer CaptionHeight() { return GetSystemMetrics(SM_CYSMCAPTION) - 1; }

}  // namespace

// --- Geometry ---------------------------------------------------------------------------------

TPoint TcbBarControl::ClientOffset() const {
  // Without a window handle the offset is zero. Otherwise it is the client origin's position
  // inside the window: with the window at screen (100,50) and the client origin at (103,72), the
  // result is (3,22).
  if (!HandleAllocated()) return TPoint{};
  TRect W;
  GetWindowRect(GetWindowHandle(), &W);
  POINT P{0, 0};
  ::plat::ClientToScreen(GetWindowHandle(), &P);
  return TPoint{P.X - W.Left, P.Y - W.Top};
}

// Returns window coordinates, inset by the manager's frame sizes. With FW=3, FH=3, width 120 and
// SM_CYSMCAPTION 15, the result is {3,3,117,17}.
TRect TcbBarControl::GetCaptionRect() const {
  const TRect W = GetWindowRectNoShadow();
  const Integer FW = FBarManager != nullptr ? FBarManager->FrameWidth() : 0;
  const Integer FH = FBarManager != nullptr ? FBarManager->FrameHeight() : 0;
  TRect R{FW, FH, W.Width() - FW, 0};
  R.Bottom = R.Top + CaptionHeight();
  return R;
}

// The caption lies above the client area, so in client coordinates its Top and Bottom are
// negative.
TRect TcbBarControl::GetCaptionRectClient() const {
  const TPoint O = ClientOffset();
  return Offset(GetCaptionRect(), TPoint{-O.X, -O.Y});
}

// A square as tall as the caption, taken from the caption's right end, in window coordinates.
TRect TcbBarControl::GetCloseButtonRect() const {
  TRect R = GetCaptionRect();
  R.Left = R.Right - CaptionHeight();
  return R;
}

// True only for a floating bar (dsNone) that has a caption and whose bar asks for the button.
bool TcbBarControl::CloseButtonShown() const {
  return FDockingStyle == dsNone && FHasCaption && FBar != nullptr && FBar->CloseButtonVisible();
}

// Returns client coordinates. A docked vertical bar gets an 11-pixel strip at the bottom, only the
// rightmost 9 pixels wide in the standard look. A horizontal bar gets an 11-pixel strip at the
// right, only 9 pixels tall in the standard look: with CW=200 that is {189,0,200,9}. Otherwise the
// mark sits in the caption, which has negative y.
TRect TcbBarControl::GetMarkRect() const {
  auto* Self = const_cast<TcbBarControl*>(this);
  const Integer CW = Self->GetClientWidth(), CH = Self->GetClientHeight();
  const bool Standard = FBarManager != nullptr && FBarManager->GetStyle() == bmsStandard;
  if (IsVertical()) return TRect{Standard ? CW - 9 : 0, CH - 11, CW, CH};
  if (IsHorizontal()) return TRect{CW - 11, 0, CW, Standard ? 9 : CH};
  const TRect C = GetCaptionRectClient();
  // In the flat look the mark is a caption-high square at the right. When the close button is
  // shown it moves left by CaptionHeight()+1, leaving a one-pixel column between the two. Its left
  // edge is clamped to the caption.
  if (FlatStyle()) {
    TRect R{C.Right - C.Height(), C.Top, C.Right, C.Bottom};
    if (CloseButtonShown()) {
      const Integer Shift = CaptionHeight() + 1;
      R.Left -= Shift;
      R.Right -= Shift;
    }
    R.Left = std::max(R.Left, C.Left);
    return R;
  }
  // The non-flat look puts a 13-pixel mark at the caption's left end instead.
  return TRect{C.Left, C.Top, C.Left + 13, C.Bottom};
}

TRect TcbBarControl::GetSizeGripRect() const {
  auto* Self = const_cast<TcbBarControl*>(this);
  const Integer CW = Self->GetClientWidth(), CH = Self->GetClientHeight();
  // Starts at CW, so the grip lies just right of the client area in the non-client border. It is
  // one scroll-bar arrow wide and tall and ends at the client bottom.
  return TRect{CW, CH - GetSystemMetrics(SM_CYHSCROLL), CW + GetSystemMetrics(SM_CXHSCROLL), CH};
}

TRect TcbBarControl::GetCloseOnlyButtonRect() const {
  auto* Self = const_cast<TcbBarControl*>(this);
  const Integer CW = Self->GetClientWidth(), CH = Self->GetClientHeight();
  const bool Vertical = IsVertical();
  const Integer Along = Vertical ? FMDIButtonHeight : FMDIButtonWidth;
  const Integer Across = Vertical ? FMDIButtonWidth : FMDIButtonHeight;
  const Integer Thick = Vertical ? CW : CH;
  // Along the bar's length the buttons end at the far edge, less 11 pixels when a docked bar shows
  // its mark strip.
  Integer End = (Vertical ? CH : CW) - (FDockingStyle != dsNone && MarkExists() ? 11 : 0);
  // Across the bar they are centred by default: with CH=22 and FMDIButtonHeight=14, Start is 4.
  Integer Start = (Thick - Across) / 2;
  TcbBarItemLinks* Links = GetItemLinks();
  if (Wraps() && Links != nullptr && Links->ShownItemCount() > 0) {
    // At the far side of the last line: on a line of their own when the
    // last line ends before their band, else centred in it.
    TcbBarItemLink* Last = Links->ShownItems(Links->ShownItemCount() - 1);
    const TRect L = Last->GetItemRect();
    const Integer LineEnd = Vertical ? L.Left : L.Bottom;
    // For a vertical bar, when the last column's left edge is at least Across, the buttons are
    // centred on that column's line; otherwise they start at 0.
    if (Vertical) {
      Start = LineEnd >= Across ? (L.Left + L.Right - Last->GetLineSize()) / 2 + (Last->GetLineSize() - Across) / 2
                                : 0;
    } else {
      // For a horizontal bar with Thick=40 and Across=14: if the last line ends at y<=26, Start is
      // 26 (a line of their own at the bottom). Otherwise they are centred on the last line's
      // band.
      const Integer LineTop = L.Top + (L.Height() - Last->GetLineSize()) / 2;
      Start = LineEnd <= Thick - Across ? Thick - Across : LineTop + (Last->GetLineSize() - Across) / 2;
    }
  }
  // A vertical bar stacks the buttons upward from End; a horizontal one runs them leftward from
  // End.
  return Vertical ? TRect{Start, End - Along, Start + Across, End} : TRect{End - Along, Start, End, Start + Across};
}

TColor TcbBarControl::CaptionColor() const {
  // The flat look draws its caption in the inactive-caption colour, the other looks in the active
  // one.
  return GetSysColor(FlatStyle() ? COLOR_INACTIVECAPTION : COLOR_ACTIVECAPTION);
}

// --- Hit test ------------------------------------------------------------------------------------

void TcbBarControl::WMNCHitTest(TMessage& Message) {
  // Default processing runs first, and its answer in Message.Result is then reinterpreted.
  // FHitCode keeps the place the bar acts on itself, which can differ from what is reported back.
  TCustomcbBarControl::Dispatch(Message);
  FHitCode = 0;
  if (!HandleAllocated()) return;
  const TPoint Screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  const TPoint P = ScreenToClient(Screen);
  Integer Result = Integer(Message.Result);
  // The window's own non-client parts answer as no particular place.
  if (Result == HTBORDER) Result = HTNOWHERE;
  // Only points inside the client rectangle can find an item. The item is usable if it can be
  // customised while customising, or selected or clicked otherwise.
  TcbBarItemControl* Item = PointInRect(GetClientRect(), P) ? ItemAtPos(P) : nullptr;
  const bool Usable =
      Item != nullptr && (IsCustomizing() ? Item->CanCustomize() : Item->CanSelectOrClick());
  // The MDI buttons run from the first one to where the lone close button sits.
  TRect ButtonsRect = GetCloseOnlyButtonRect();
  if (HasMDIButtons()) {
    ButtonsRect.Left = std::min(ButtonsRect.Left, GetMDIButtonRect(0).Left);
    ButtonsRect.Top = std::min(ButtonsRect.Top, GetMDIButtonRect(0).Top);
  }
  const bool OverButtons = HasCloseButtons() && PointInRect(ButtonsRect, P);
  const bool Standard = FBarManager != nullptr && FBarManager->GetStyle() == bmsStandard;
  // A docked bar reports HTCLIENT for everything except the size grip. It tells its own handling
  // apart through FHitCode, where HTCAPTION marks an area that drags the bar.
  if (FDockingStyle != dsNone) {
    if (Result == HTCLIENT && Usable) {
      FHitCode = HTCLIENT;
    } else if (Result == HTCLIENT || Result == HTNOWHERE) {
      // Points in the drag handle before the client origin have negative coordinates along the
      // bar, so they never count as buttons or mark.
      const bool Inside = IsVertical() ? P.Y >= 0 : P.X >= 0;
      // Over the buttons, or over the mark in a non-standard look, the default answer is returned
      // with FHitCode left at 0, so the client code handles the click.
      if (Inside && (OverButtons || (!Standard && MarkExists() && PointInRect(GetMarkRect(), P)))) {
        Message.Result = Result;
        return;
      }
      // The grip answers HTBOTTOMRIGHT to the system as well, so sizing from it is left to the
      // default window behaviour.
      if (FSizeGripShown && PointInRect(GetSizeGripRect(), P)) {
        FHitCode = HTBOTTOMRIGHT;
        Message.Result = HTBOTTOMRIGHT;
        return;
      }
      FHitCode = HTCAPTION;
    } else {
      FHitCode = Result;
    }
    Message.Result = HTCLIENT;
    return;
  }
  TRect W;
  GetWindowRect(GetWindowHandle(), &W);
  const Integer FH = FBarManager != nullptr ? FBarManager->FrameHeight() : 0;
  switch (Result) {
    case HTTOPLEFT:
    case HTTOPRIGHT:
      // Corners never size a floating bar: they are its edges.
      FHitCode = Screen.Y - W.Top < FH ? HTTOP : (Result == HTTOPLEFT ? HTLEFT : HTRIGHT);
      Message.Result = FHitCode;
      return;
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
      // Window bottoms are exclusive, so W.Bottom - Y runs from 1 to FH over the last FH rows. The
      // <= therefore matches the top case's < over rows 0 to FH-1.
      FHitCode = W.Bottom - Screen.Y <= FH ? HTBOTTOM : (Result == HTBOTTOMLEFT ? HTLEFT : HTRIGHT);
      Message.Result = FHitCode;
      return;
    case HTCLIENT:
      // Empty client space, outside any usable item or button, drags a floating bar. The system
      // still gets HTCLIENT.
      if (!Usable && !OverButtons) FHitCode = HTCAPTION;
      Message.Result = HTCLIENT;
      return;
    case HTNOWHERE: {
      // The close button's rectangle is in window coordinates, so the point is converted to window
      // coordinates for that test. The mark is tested in client coordinates.
      const TPoint Window{Screen.X - W.Left, Screen.Y - W.Top};
      Message.Result = HTCLIENT;
      if (!IsCustomizing() && MarkExists() && PointInRect(GetMarkRect(), P)) {
        FHitCode = HTCLIENT;
      } else if (CloseButtonShown() && PointInRect(GetCloseButtonRect(), Window)) {
        if (FlatStyle()) {
          FHitCode = HTCLOSE;
        } else {
          FHitCode = HTCLIENT;
          Message.Result = HTCLOSE;
        }
      } else {
        FHitCode = HTCAPTION;
      }
      return;
    }
    default:
      // Any other class, such as a side edge, passes through unchanged in both places.
      FHitCode = Result;
      return;
  }
}

// --- Non-client painting ----------------------------------------------------------------------------

void TcbBarControl::SetCloseButtonState(Integer State) {
  // Nothing happens when the state is unchanged. Otherwise only the button is redrawn straight
  // through the window DC, without invalidating the frame.
  if (FCloseButtonState == State) return;
  FCloseButtonState = State;
  if (!HandleAllocated() || !CloseButtonShown()) return;
  HDC DC = GetWindowDC(GetWindowHandle());
  DrawCloseButton(DC);
  ReleaseDC(GetWindowHandle(), DC);
}

void TcbBarControl::FillCaptionButton(HDC DC, const TRect& R, Integer State) {
  // States 1 and 2 get a highlight frame around a selection-brush fill. Any other value fills with
  // the caption colour.
  if (State == 1 || State == 2) {
    FrameWith(DC, R, GetSysColorBrush(COLOR_HIGHLIGHT));
    const TRect Inside = Inflate(R, -1, -1);
    FillRect(DC, &Inside, GetSelBrush());
  } else {
    FillWith(DC, R, CaptionColor());
  }
}

void TcbBarControl::DrawCloseButton(HDC DC) {
  const TRect B = GetCloseButtonRect();
  if (FlatStyle()) {
    FillCaptionButton(DC, B, FCloseButtonState);
    // The cross is inset 3 pixels from the sides and 4 from top and bottom, then cut to an
    // even-sided square. A 14x14 button gives 8x6, so a 6x6 cross.
    TRect X{B.Left + 3, B.Top + 4, B.Right - 3, B.Bottom - 4};
    Integer Side = std::min(X.Width(), X.Height());
    Side -= Side % 2;
    X.Right = X.Left + Side;
    X.Bottom = X.Top + Side;
    const COLORREF Color = GetSysColor(FCloseButtonState == 1 ? COLOR_BTNTEXT : COLOR_CAPTIONTEXT);
    // Each diagonal is drawn twice, one pixel apart, so the strokes are two pixels wide.
    for (Integer d = 0; d < 2; ++d) {
      PolylineIn(DC, Color, {POINT{X.Left + d, X.Top}, POINT{X.Right + d - 1, X.Bottom}});
      PolylineIn(DC, Color, {POINT{X.Right - 2 + d, X.Top}, POINT{X.Left + d - 1, X.Bottom}});
    }
    return;
  }
  HBRUSH Caption = CreateSolidBrush(CaptionColor());
  // The non-flat look frames the button in the caption colour and lets the system draw a close
  // glyph inside, pushed in state 2.
  FrameWith(DC, B, Caption);
  DeleteObject(Caption);
  TRect Inside = Inflate(B, -1, -1);
  DrawFrameControl(DC, &Inside, DFC_CAPTION, DFCS_CAPTIONCLOSE | (FCloseButtonState == 2 ? DFCS_PUSHED : 0));
}

void TcbBarControl::DrawMark(HDC DC) {
  // The mark rectangle is in client coordinates but this draws through the window DC, so it is
  // shifted by ClientOffset.
  const TRect M = Offset(GetMarkRect(), ClientOffset());
  COLORREF Arrow = GetSysColor(COLOR_CAPTIONTEXT);
  if (FlatStyle()) {
    if (CloseButtonShown()) {
      HBRUSH Caption = CreateSolidBrush(CaptionColor());
      // Fills the one-pixel column left between the mark and the close button by GetMarkRect's
      // extra shift.
      const TRect Column{M.Right, M.Top, M.Right + 1, M.Bottom};
      FillRect(DC, &Column, Caption);
      DeleteObject(Caption);
    }
    FillCaptionButton(DC, M, FMarkState);
    if (FMarkState == 1) Arrow = GetSysColor(COLOR_BTNTEXT);
  } else {
    FillWith(DC, M, CaptionColor());
  }
  // The arrow is 7 pixels wide and points down, centred in the mark.
  const Integer X0 = (M.Left + M.Right - 7) / 2;
  const Integer Sum = M.Top + M.Bottom - 4;
  // The division rounds toward negative infinity, so odd negative sums round like positive ones:
  // Sum=-5 gives -3, not -2.
  const Integer Y0 = Sum >= 0 ? Sum / 2 : (Sum - 1) / 2;
  TriangleIn(DC, Arrow, POINT{X0, Y0}, POINT{X0 + 6, Y0}, POINT{X0 + 3, Y0 + 3});
}

void TcbBarControl::RepaintMark() {
  if (!HandleAllocated()) return;
  // A docked mark lies in the client area, so it is invalidated without erasing and redrawn by
  // Paint. A floating mark lies in the caption and is drawn straight away.
  if (FDockingStyle != dsNone) {
    const TRect M = GetMarkRect();
    InvalidateRect(GetWindowHandle(), &M, FALSE);
    return;
  }
  if (!MarkExists()) return;
  HDC DC = GetWindowDC(GetWindowHandle());
  DrawMark(DC);
  ReleaseDC(GetWindowHandle(), DC);
}

void TcbBarControl::WMNCPaint(TMessage& Message) {
  // Default frame painting runs first, and the bar then paints its own frame over it.
  TCustomcbBarControl::Dispatch(Message);
  if (!HandleAllocated() || FBar == nullptr || FBarManager == nullptr) return;
  HDC DC = GetWindowDC(GetWindowHandle());
  PaintNonClient(DC);
  ReleaseDC(GetWindowHandle(), DC);
}

void TcbBarControl::PaintHandle(HDC DC, const TRect& R) {
  const bool Vertical = IsVertical();
  HBRUSH Face = GetFaceBrush();
  if (FlatStyle()) {
    // Lines across the handle, shadow and face in turn.
    const Integer Count = Vertical ? R.Width() : R.Height();
    for (Integer i = 0; i < Count; ++i) {
      const TRect Line = Vertical ? TRect{R.Left + i, R.Top, R.Left + i + 1, R.Bottom}
                                  : TRect{R.Left, R.Top + i, R.Right, R.Top + i + 1};
      if (i % 2 == 0)
        FillRect(DC, &Line, GetSysColorBrush(COLOR_BTNSHADOW));
      else
        FillRect(DC, &Line, Face);
    }
    return;
  }
  TRect Edge = R;
  DrawEdge(DC, &Edge, BDR_RAISEDINNER, BF_RECT);
  // The standard look sets one highlight pixel at the corner of the raised edge.
  if (FBarManager->GetStyle() == bmsStandard) {
    if (Vertical)
      SetPixel(DC, R.Right - 1, R.Top, GetSysColor(COLOR_BTNHIGHLIGHT));
    else
      SetPixel(DC, R.Left, R.Bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  }
  const TRect Inside = Inflate(R, -1, -1);
  if (!IsEmptyRect(Inside)) FillRect(DC, &Inside, GetSysColorBrush(COLOR_BTNFACE));
  // Removes the handle from the DC's clip region. PaintNonClient wraps its calls in
  // SaveDC/RestoreDC, which undoes this.
  ExcludeClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
}

void TcbBarControl::PaintNonClient(HDC DC) {
  const TRect W = GetWindowRectNoShadow();
  TRect R{0, 0, W.Width(), W.Height()};
  const TPoint O = ClientOffset();
  const TRect C{O.X, O.Y, O.X + GetClientWidth(), O.Y + GetClientHeight()};
  HBRUSH Face = GetFaceBrush();
  const bool Flat = FlatStyle();
  const TcbBarManagerStyle Look = FBarManager->GetStyle();
  if (FDockingStyle != dsNone) {
    if (FBar->GetBorderStyle() == bbsNone) {
      // A borderless docked bar paints nothing unless the bar reports BottomNoBorder. Then it
      // paints a 2-pixel face strip along the top and, if shown, the size grip.
      if (!FBar->BottomNoBorder()) return;
      const TRect Strip{R.Left, R.Top, R.Right, R.Top + 2};
      FillRect(DC, &Strip, GetSysColorBrush(COLOR_BTNFACE));
      if (FSizeGripShown) {
        TRect Grip = Offset(GetSizeGripRect(), O);
        // Fills the column beside the client area from the client top down to the grip, in the
        // face brush.
        const TRect Above{Grip.Left, C.Top, Grip.Right, Grip.Top};
        FillRect(DC, &Above, Face);
        DrawFrameControl(DC, &Grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
      }
      return;
    }
    // The ring between the outer pixel and the client area is filled with the face brush. The
    // client area is cut out so it is left untouched.
    HRGN Ring = CreateRectRgn(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
    ExcludeFrom(Ring, C);
    FillRgn(DC, Ring, Face);
    DeleteObject(Ring);
    if (Flat) {
      FrameWith(DC, R, GetSysColorBrush(COLOR_BTNFACE));
      const COLORREF Corner = GetSysColor(COLOR_BTNFACE);
      // Repaints the four inner corner pixels in the button-face colour.
      SetPixel(DC, R.Left + 1, R.Top + 1, Corner);
      SetPixel(DC, R.Right - 2, R.Top + 1, Corner);
      SetPixel(DC, R.Left + 1, R.Bottom - 2, Corner);
      SetPixel(DC, R.Right - 2, R.Bottom - 2, Corner);
    } else {
      TRect Edge = R;
      DrawEdge(DC, &Edge, BDR_RAISEDINNER, BF_RECT);
    }
    R = Inflate(R, -2, -2);
    const Integer Indent = FBarManager->GetGripIndent();
    // The handle is 3 pixels thick and sits Indent pixels from the start. Its ends are shortened
    // by 1 in the enhanced look, 3 in the flat look, and 0 otherwise. A horizontal 200x26 bar with
    // Indent 2 in the flat look gets {4,5,7,21}.
    const Integer Shorten = Look == bmsEnhanced ? 1 : Look == bmsFlat ? 3 : 0;
    TRect Handle = IsVertical() ? TRect{R.Left + Shorten, R.Top + Indent, R.Right - Shorten, R.Top + Indent + 3}
                                : TRect{R.Left + Indent, R.Top + Shorten, R.Left + Indent + 3, R.Bottom - Shorten};
    const Integer Saved = SaveDC(DC);
    PaintHandle(DC, Handle);
    if (Look == bmsStandard) {
      // The standard look doubles the handle.
      Handle = IsVertical() ? Offset(Handle, TPoint{0, 3}) : Offset(Handle, TPoint{3, 0});
      PaintHandle(DC, Handle);
    }
    RestoreDC(DC, Saved);
    return;
  }
  if (Flat) {
    // A floating flat bar gets three one-pixel frames inward: window frame, highlight, face.
    HBRUSH Frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameWith(DC, R, Frame);
    DeleteObject(Frame);
    R = Inflate(R, -1, -1);
    FrameWith(DC, R, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    R = Inflate(R, -1, -1);
    FrameWith(DC, R, Face);
  } else {
    TRect Edge = R;
    // The raised edge takes 2 pixels, followed by two one-pixel face frames.
    DrawEdge(DC, &Edge, EDGE_RAISED, BF_RECT);
    R = Inflate(R, -2, -2);
    FrameWith(DC, R, GetSysColorBrush(COLOR_BTNFACE));
    R = Inflate(R, -1, -1);
    FrameWith(DC, R, GetSysColorBrush(COLOR_BTNFACE));
  }
  if (!Flat && FHasCaption) {
    // Fills the margin around the client area, 4 pixels at the sides, 2 above and 1 below.
    HRGN Ring = CreateRectRgn(C.Left - 4, C.Top - 2, C.Right + 4, C.Bottom + 1);
    ExcludeFrom(Ring, C);
    FillRgn(DC, Ring, Face);
    DeleteObject(Ring);
  }
  if (!FHasCaption) return;
  TRect Caption = GetCaptionRect();
  // A one-pixel face line under the caption separates it from the client area.
  const TRect Line{Caption.Left, Caption.Bottom, Caption.Right, Caption.Bottom + 1};
  FillRect(DC, &Line, Face);
  if (CloseButtonShown()) {
    // The title area gives up the close button's width on the right.
    Caption.Right -= CaptionHeight();
    DrawCloseButton(DC);
  }
  TRect Text = Caption;
  Text.Left += 2;
  // The flat mark sits at the right, so the text ends at it. The non-flat mark sits at the left,
  // so the text starts 3 pixels past it.
  if (MarkExists()) {
    const TRect M = Offset(GetMarkRect(), O);
    if (Flat)
      Text.Right = M.Left;
    else
      Text.Left = M.Right + 3;
  }
  if (!IsEmptyRect(Caption)) {
    NONCLIENTMETRICS Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
    LOGFONT Log = Metrics.lfSmCaptionFont;
    // Starts from the system small-caption font. When the bar has its own font and the system font
    // is not in use, only the face name is copied, and a height smaller than 11 in magnitude is
    // set to -11.
    if (!FBarManager->GetUseSystemFont() && FBar->GetFont() != nullptr) {
      LOGFONT Own{};
      GetObject(FBar->GetFont()->GetHandle(), sizeof(Own), &Own);
      std::copy(std::begin(Own.lfFaceName), std::end(Own.lfFaceName), std::begin(Log.lfFaceName));
      if (std::abs(Log.lfHeight) < 11) Log.lfHeight = -11;
    }
    HFONT Font = CreateFontIndirect(&Log);
    HGDIOBJ OldFont = SelectObject(DC, Font);
    SetTextColor(DC, GetSysColor(COLOR_CAPTIONTEXT));
    SetBkColor(DC, CaptionColor());
    const std::string Title = FBar->GetCaption();
    SIZE Extent{};
    GetTextExtentPoint32(DC, Title.c_str(), int(Title.size()), &Extent);
    // Centres the text vertically in the caption.
    const Integer Y = Caption.Top + (Caption.Height() - Extent.cy) / 2;
    FillWith(DC, Caption, CaptionColor());
    const Integer Saved = SaveDC(DC);
    // The right edge is clamped to Text.Left, so the clip becomes empty rather than inverted when
    // the mark or close button leaves no room.
    IntersectClipRect(DC, Text.Left, Caption.Top, std::max(Text.Left, Text.Right), Caption.Bottom);
    ExtTextOut(DC, Text.Left, Y, ETO_OPAQUE | ETO_CLIPPED, &Text, Title.c_str(), UINT(Title.size()), nullptr);
    RestoreDC(DC, Saved);
    SelectObject(DC, OldFont);
    DeleteObject(Font);
  }
  // Drawn last because the caption fill above covers its area.
  if (MarkExists()) DrawMark(DC);
}

// --- Client painting ---------------------------------------------------------------------------------

void TcbBarControl::DrawItem(TcbBarItemControl* Control) {
  TCustomcbBarControl::DrawItem(Control);
  // The base class runs first. Painting is then skipped for items without a link, while the window
  // has no handle, or while updates are locked.
  if (Control == nullptr || Control->GetLink() == nullptr || !HandleAllocated() || FUpdateLock) return;
  const TRect R = GetItemRect(Control);
  if (IsEmptyRect(R)) return;
  HDC DC = GetCanvas()->GetHandle();
  const Integer Saved = SaveDC(DC);
  // Clipping to the item's rectangle keeps its drawing inside its own slot.
  IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
  // A combo's OnDrawItem may free the control, or this bar.
  if (!Survives(this, [&] {
        Control->Draw(R, IsRotatedVerticalToolbar(this) ? dkRotated : dkHorizontal);
      }))
    return;
  RestoreDC(DC, Saved);
  // The customising frame is drawn after the clip is restored, and only for controls this bar
  // owns.
  if (IsOwnControl(Control)) DrawCustomizingFrame(Control);
}

void TcbBarControl::PaintSeparator(HDC DC, const TRect& Band, bool Across) {
  HBRUSH Face = GetFaceBrush();
  FillRect(DC, &Band, GetCurrentBrush());
  // The margin centres a 1-pixel line in the flat look or a 2-pixel line otherwise. With
  // BeginGroupSize 6 in the flat look, the margin is 2 and the line band is 2 pixels.
  const Integer Margin = (BeginGroupSize() - (FlatStyle() ? 1 : 2)) / 2;
  TRect Line = Across ? TRect{Band.Left, Band.Top + Margin, Band.Right, Band.Bottom - Margin}
                      : TRect{Band.Left + Margin, Band.Top, Band.Right - Margin, Band.Bottom};
  // The flat look fills the band in face colour, then paints its first row or column in shadow
  // colour. Otherwise an etched edge is drawn along the top or left.
  if (FlatStyle()) {
    const TRect Shadow = Across ? TRect{Line.Left, Line.Top, Line.Right, Line.Top + 1}
                                : TRect{Line.Left, Line.Top, Line.Left + 1, Line.Bottom};
    FillRect(DC, &Line, Face);
    FillRect(DC, &Shadow, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    DrawEdge(DC, &Line, EDGE_ETCHED, Across ? BF_TOP : BF_LEFT);
  }
}

void TcbBarControl::Paint() {
  TCustomForm* Form = FBarManager != nullptr ? FBarManager->GetOwnerForm() : nullptr;
  // Nothing is painted while the owner form is missing, has no handle or is hidden, or while the
  // control or its bar is locked.
  if (Form == nullptr || !Form->HandleAllocated() || !IsWindowVisible(Form->GetWindowHandle()) || FUpdateLock ||
      (FBar != nullptr && FBar->GetLockUpdate()))
    return;
  TcbBarItemLinks* Links = GetItemLinks();
  if (Links == nullptr) return;
  // Item rectangles are laid out before use. Outside design mode, items that asked for it are told
  // when their link ended up with an empty rectangle.
  CalcItemRects();
  if (!GetComponentState().Contains(csDesigning))
    for (Integer i = 0; i < Links->VisibleItemCount(); ++i) {
      TcbBarItemLink* Link = Links->VisibleItems(i);
      if (IsEmptyRect(Link->GetItemRect()) && Link->GetItem() != nullptr && Link->GetItem()->WantsLinkHidden())
        Link->GetItem()->LinkHidden(Link->GetControl());
    }
  const bool Standard = FBarManager->GetStyle() == bmsStandard;
  // Other looks also force the frame to repaint in full (wParam 1).
  if (!Standard) SendMessage(GetWindowHandle(), WM_NCPAINT, 1, 0);
  HDC DC = GetCanvas()->GetHandle();
  const TRect Client = GetClientRect();
  // The background region starts as the whole client area. Each part painted below is cut out of
  // it, and the final fill covers only what remains.
  HRGN Background = CreateRectRgn(Client.Left, Client.Top, Client.Right, Client.Bottom);
  const bool Vertical = IsVertical();
  const bool Mark = MarkExists();
  const Integer BGS = BeginGroupSize();
  for (Integer i = 0; i < Links->ShownItemCount(); ++i) {
    TcbBarItemLink* Link = Links->ShownItems(i);
    TcbBarItemControl* Control = Link->GetControl();
    if (Control == nullptr) continue;
    const TRect R = Link->GetItemRect();
    if (IsEmptyRect(R)) {
      // Items with no room get their separator cleared.
      Control->SetSeparatorRect(TRect());
      continue;
    }
    // A combo's OnDrawItem may free the control with its link, or this bar.
    if (!Survives(this, [&] { DrawItem(Control); })) {
      DeleteObject(Background);
      return;
    }
    if (!IsOwnControl(Control)) continue;
    const TRect Line = GetItemRect(Control);
    ExcludeFrom(Background, Line);
    if (!Link->GetBeginGroup()) {
      Control->SetSeparatorRect(TRect());
      continue;
    }
    TRect Band;
    bool Across;
    // A group start gets a band across when it is below the top of a vertical bar, or starts a
    // later line of a horizontal bar. That band is BeginGroupSize tall above the item, and on a
    // docked bar with a mark it stops short of the 11-pixel mark strip.
    if ((Vertical && R.Top > 0) || (!Vertical && R.Left == 0 && R.Top > 0)) {
      // Between lines (or items of a column): a band across.
      Across = true;
      Band = Vertical ? TRect{Line.Left, R.Top - BGS, Line.Right, R.Top}
                      : TRect{0, Line.Top - BGS, Client.Right - (FDockingStyle != dsNone && Mark ? 11 : 0), Line.Top};
    } else {
      Across = false;
      if (Vertical)  // a new column: columns run from right to left
        Band = TRect{Line.Right, 0, Line.Right + BGS, Client.Bottom - (Mark ? 11 : 0)};
      else
        Band = TRect{R.Left - BGS, Line.Top, R.Left, Line.Bottom};
    }
    PaintSeparator(DC, Band, Across);
    ExcludeFrom(Background, Band);
    // The band is stored on the control and cut from the background.
    Control->SetSeparatorRect(Band);
  }
  if (HasMDIButtons()) {
    PaintMDIButtons(DC);
    // The three MDI button rectangles are excluded one by one.
    for (Integer i = 0; i < 3; ++i) ExcludeFrom(Background, GetMDIButtonRect(i));
  } else if (HasCloseButtons()) {
    const TRect B = GetCloseOnlyButtonRect();
    DrawCloseOnlyButton(DC, B);
    ExcludeFrom(Background, B);
  }
  if (FDockingStyle != dsNone && Mark) {
    const TRect M = GetMarkRect();
    PaintDockedMark(DC, M);
    ExcludeFrom(Background, M);
  }
  FillRgn(DC, Background, GetFaceBrush());
  DeleteObject(Background);
}

void TcbBarControl::DrawCloseOnlyButton(HDC DC, const TRect& B) {
  // The flat look applies when the bar's style is flat or the manager asks for a flat close
  // button.
  const bool FlatLook = FlatStyle() || FBarManager->GetFlatCloseButton();
  TRect R = B;
  const Integer Saved = SaveDC(DC);
  // In the flat look the clip is 1 pixel inside the button, so the system frame control's outer
  // border is not painted. A face frame or a raised edge is drawn there instead.
  if (FlatLook) IntersectClipRect(DC, B.Left + 1, B.Top + 1, B.Right - 1, B.Bottom - 1);
  DrawFrameControl(DC, &R, DFC_CAPTION, DFCS_CAPTIONCLOSE | (FlatLook ? DFCS_FLAT : 0));
  RestoreDC(DC, Saved);
  if (!FlatLook) return;
  R = B;
  if (FlatStyle())
    FrameWith(DC, R, GetFaceBrush());
  else
    DrawEdge(DC, &R, BDR_RAISEDINNER, BF_RECT);
}

void TcbBarControl::PaintDockedMark(HDC DC, const TRect& M) {
  const bool Standard = FBarManager->GetStyle() == bmsStandard;
  const bool Flat = FlatStyle();
  HBRUSH Face = GetFaceBrush();
  const COLORREF Text = GetSysColor(COLOR_BTNTEXT);
  // The standard look only clears the mark with the face colour, with no arrow. Other looks frame
  // the mark according to FMarkState: plain at 0, highlight in the flat look, raised at 1, sunken
  // otherwise.
  if (Standard) {
    FillRect(DC, &M, Face);
  } else {
    const TRect Inside = Inflate(M, -1, -1);
    if (FMarkState == 0) {
      FrameWith(DC, M, Face);
      FillRect(DC, &Inside, Face);
    } else if (Flat) {
      FrameWith(DC, M, GetSysColorBrush(COLOR_HIGHLIGHT));
      FillRect(DC, &Inside, GetSelBrush());
    } else {
      TRect Edge = M;
      DrawEdge(DC, &Edge, FMarkState == 1 ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
      FillRect(DC, &Inside, Face);
    }
    if (IsVertical()) {
      const Integer X = M.Left + 5, Y = M.Top + 3;
      // A vertical bar's arrow points left. A horizontal bar's points down and drops one pixel
      // when the mark is less than 17 pixels tall.
      TriangleIn(DC, Text, POINT{X, Y}, POINT{X, Y + 4}, POINT{X - 2, Y + 2});
    } else {
      const Integer X = M.Left + 3, Y = M.Bottom - 7 + (M.Height() < 17 ? 1 : 0);
      TriangleIn(DC, Text, POINT{X, Y}, POINT{X + 4, Y}, POINT{X + 2, Y + 2});
    }
  }
  if (!FTruncated) return;
  // Two chevrons pointing away from the items; embossed in the standard
  // look.
  const COLORREF Highlight = GetSysColor(COLOR_BTNHIGHLIGHT), Shadow = GetSysColor(COLOR_BTNSHADOW);
  // Each chevron is two three-point polylines offset by one pixel, giving 2-pixel strokes. D
  // shifts the whole shape for the embossed copy.
  auto Chevron = [&](Integer At, COLORREF Color, Integer D) {
    if (IsVertical()) {
      const Integer W = GetClientWidth() - (Standard ? 1 : 0);
      PolylineIn(DC, Color, {POINT{W - 8 + D, At + D}, POINT{W - 6 + D, At + 2 + D}, POINT{W - 3 + D, At - 1 + D}});
      PolylineIn(DC, Color,
                 {POINT{W - 8 + D, At + 1 + D}, POINT{W - 6 + D, At + 3 + D}, POINT{W - 3 + D, At + D}});
    } else {
      const Integer Y = Standard ? M.Top + 1 : (M.Height() < 17 ? 3 : 4);
      PolylineIn(DC, Color, {POINT{At + D, Y + D}, POINT{At + 2 + D, Y + 2 + D}, POINT{At - 1 + D, Y + 5 + D}});
      PolylineIn(DC, Color, {POINT{At + 1 + D, Y + D}, POINT{At + 3 + D, Y + 2 + D}, POINT{At + D, Y + 5 + D}});
    }
  };
  // The two chevrons sit 4 pixels apart: near the bottom of a vertical mark, near the left of a
  // horizontal one.
  const Integer First = IsVertical() ? M.Bottom - 9 : M.Left + 2;
  const Integer Second = IsVertical() ? M.Bottom - 5 : M.Left + 6;
  for (Integer At : {First, Second}) {
    if (Standard) {
      // The highlight copy is drawn one pixel down-right first, then the shadow copy on top.
      Chevron(At, Highlight, 1);
      Chevron(At, Shadow, 0);
    } else {
      Chevron(At, Text, 0);
    }
  }
}

}  // namespace toolbars
