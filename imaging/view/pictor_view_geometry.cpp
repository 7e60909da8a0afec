// The view's geometry: automatic fit, origin clamp, window scroll bars,
// layout, the visible source rectangle and the mapping tables between
// client and image coordinates.
#include <algorithm>
#include <climits>
#include <cmath>

#include "imaging/core/px_bitmap.h"
#include "imaging/view/pictor_view.h"
#include "platform/user/nonclient.h"

namespace imaging {

namespace {

// A double as an Integer, saturating; NaN gives 0.
Integer Saturated(double V) {
  if (std::isnan(V)) return 0;
  if (V >= double(INT_MAX)) return INT_MAX;
  if (V <= double(INT_MIN)) return INT_MIN;
  return static_cast<Integer>(V);
}

// Towards zero, as the design's trunc.
Integer Trunc(double V) { return Saturated(std::trunc(V)); }

// To the nearest integer, halves to the even neighbour (the default
// rounding mode, which nothing in the program changes).
Integer Nearest(double V) { return Saturated(std::nearbyint(V)); }

}  // namespace

// The zoom percentage is stored together with its two derived factors: FZoomD100 maps image pixels
// to zoomed pixels and FZoom100 maps back. For example, 200 gives 2 and 0.5. In this file the zoom
// is set only here, so the three values always agree.
void TPictorView::StoreZoom(double Value) {
  FZoom = Value;
  FZoomD100 = Value / 100;
  FZoom100 = 100 / Value;
}

// Margins stay 0 for any other background style. Cropped uses the view's edge sizes, and
// crop-shadow uses a fixed 5 on each side.
void TPictorView::GetMargins(Integer& MX, Integer& MY) {
  MX = MY = 0;
  if (FBackgroundStyle == pxbsCropped) {
    MX = ViewEdgeX();
    MY = ViewEdgeY();
  } else if (FBackgroundStyle == pxbsCropShadow) {
    MX = MY = 5;
  }
}

double TPictorView::GetFitZoom() {
  // Public, so an image without a size is answered, not divided by.
  if (FCommonWidth == 0 || FCommonHeight == 0) return 100;
  Integer MX, MY;
  GetMargins(MX, MY);
  // Takes the smaller ratio of the two axes so that the whole image fits. For example, a 400 by
  // 600 client with no margins and an 800 by 300 image gives min(400/8, 600/3) = min(50, 200) =
  // 50.
  const double Result = std::min((GetHeight() - 2.0 * MY) / (FCommonHeight / 100.0),
                                 (GetWidth() - 2.0 * MX) / (FCommonWidth / 100.0));
  return std::isfinite(Result) ? Result : 100;
}

void TPictorView::Fit() {
  // A zero image size leaves the current zoom untouched, whereas GetFitZoom would answer 100.
  if (FCommonWidth != 0 && FCommonHeight != 0) StoreZoom(GetFitZoom());
}

void TPictorView::AutoFitZoom() {
  const Integer W = FCommonWidth;
  const Integer H = FCommonHeight;
  double Zoom = 100;
  // A 1 by 1 or empty image stays at 100 percent; only images larger than a pixel on some axis are
  // considered for fitting.
  if (W > 1 || H > 1) {
    Integer MX, MY;
    GetMargins(MX, MY);
    const Integer CW = GetViewWidth() - 2 * MX;
    const Integer CH = GetViewHeight() - 2 * MY;
    // Zero sizes take 100 here rather than dividing by them.
    if (W != 0 && H != 0 && CW != 0 && CH != 0) {
      // The test uses the axis with the larger image-to-client ratio, because that axis limits the
      // fit. For example, W=1000, CW=500 (ratio 2) against H=300, CH=400 (ratio 0.75) picks width,
      // and 500 < 1000 makes it too large.
      const bool TooLarge = double(W) / CW > double(H) / CH ? CW < W : CH < H;
      // Shrinking needs FAutoShrink or FAutoFit, and enlarging needs FAutoStretch or FAutoFit;
      // otherwise the zoom stays at 100.
      const bool Fits = TooLarge ? (FAutoShrink || FAutoFit) : (FAutoStretch || FAutoFit);
      if (Fits) Zoom = GetFitZoom();
      if (!std::isfinite(Zoom)) Zoom = 100;
    }
  }
  // The 1 percent floor catches a negative or tiny fit zoom, which happens when the margins eat
  // the client. It keeps FZoom100 finite.
  StoreZoom(std::max(Zoom, 1.0));
}

void TPictorView::GetMaxOrigin(Integer& MaxX, Integer& MaxY) {
  MaxX = MaxY = 0;
  // A and B are the zoomed image sizes, including FImageSizeAddend, in screen pixels.
  const Integer A = Trunc((FCommonWidth + FImageSizeAddend) * FZoomD100);
  const Integer B = Trunc((FCommonHeight + FImageSizeAddend) * FZoomD100);
  if (A <= 0 || B <= 0) return;
  MaxX = A - GetViewWidth();
  MaxY = B - GetViewHeight();
  // An excess that maps back to image pixel 0 through the current mapping counts as no scroll
  // range.
  if (MaxX < 0 || ScreenToImageX(MaxX) == 0) MaxX = 0;
  if (MaxY < 0 || ScreenToImageY(MaxY) == 0) MaxY = 0;
  // If the control's full size, and not just the view area, holds the zoomed image, neither axis
  // scrolls.
  if (GetWidth() >= A && GetHeight() >= B) MaxX = MaxY = 0;
}

bool TPictorView::IsScrollable() {
  Integer MaxX, MaxY;
  GetMaxOrigin(MaxX, MaxY);
  return MaxX > 0 || MaxY > 0;
}

void TPictorView::SetScrollBarsState() {
  Integer MaxX, MaxY;
  GetMaxOrigin(MaxX, MaxY);
  bool Moved = false;
  // The origin is clamped to the new maximum first, and ViewChange(0) fires only if it moved. This
  // runs even without a parent window.
  if (FViewX > MaxX) {
    FViewX = MaxX;
    Moved = true;
  }
  if (FViewY > MaxY) {
    FViewY = MaxY;
    Moved = true;
  }
  if (Moved) ViewChange(0);
  if (!HasParentWindow()) return;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
    SetScrollBarState(SB_HORZ, MaxX, GetViewWidth(), FViewX, FHorzScale, FHorzShown);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth)
    SetScrollBarState(SB_VERT, MaxY, GetViewHeight(), FViewY, FVertScale, FVertShown);
}

void TPictorView::SetScrollBarState(Integer Bar, Integer Max, Integer ViewSize, Integer Origin,
                                    double& Scale, bool& Shown) {
  HWND Wnd = GetHandle();
  // With no range the bar is hidden, or shown disabled if FScrollBarsAlwaysVisible is set; Scale
  // keeps its old value on this path.
  if (Max < 1) {
    Shown = FScrollBarsAlwaysVisible;
    if (FScrollBarsAlwaysVisible) {
      EnableScrollBar(Wnd, UINT(Bar), ESB_DISABLE_BOTH);
      ShowScrollBar(Wnd, Bar, TRUE);
    } else {
      ShowScrollBar(Wnd, Bar, FALSE);
    }
    return;
  }
  Shown = true;
  // The bar's range is fixed; the scale maps it onto the origins.
  Scale = (double(ViewSize) + Max) / 65536;
  SCROLLINFO Info;
  Info.fMask = SIF_RANGE;
  Info.nMin = 0;
  Info.nMax = 65535;
  SetScrollInfo(Wnd, Bar, &Info, FALSE);
  Info.fMask = SIF_PAGE;
  Info.nPage = UINT(std::max(0, Trunc(ViewSize / Scale)));
  // Only the page update asks for a redraw; the range and position updates pass FALSE.
  SetScrollInfo(Wnd, Bar, &Info, TRUE);
  Info.fMask = SIF_POS;
  Info.nPos = Trunc(Origin / Scale);
  SetScrollInfo(Wnd, Bar, &Info, FALSE);
  EnableScrollBar(Wnd, UINT(Bar), ESB_ENABLE_BOTH);
  ShowScrollBar(Wnd, Bar, TRUE);
}

void TPictorView::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  // A view without a window has no bar to hide.
  if (HandleAllocated()) {
    // Only bars that the new style drops are hidden here, and their shown flags are cleared.
    if (Value != ssVertical && Value != ssBoth) {
      ShowScrollBar(GetHandle(), SB_VERT, FALSE);
      FVertShown = false;
    }
    if (Value != ssHorizontal && Value != ssBoth) {
      ShowScrollBar(GetHandle(), SB_HORZ, FALSE);
      FHorzShown = false;
    }
  }
  Update();
}

void TPictorView::LayoutView() {
  // The zoomed size rounds to nearest. The extent is the part of it that fits the view, and
  // centring splits the leftover evenly. For example, a view of 500 and a zoomed width of 300 give
  // an offset of 100.
  FZoomedWidth = Nearest(FCommonWidth * FZoomD100);
  FZoomedHeight = Nearest(FCommonHeight * FZoomD100);
  FOffsetX = FOffsetY = 0;
  const bool Designing = GetComponentState().Contains(csDesigning);
  // At design time the control's full size is used and nothing is centred.
  const Integer ViewWidth = Designing ? GetWidth() : GetViewWidth();
  const Integer ViewHeight = Designing ? GetHeight() : GetViewHeight();
  FExtentX = std::min(FZoomedWidth, ViewWidth);
  FExtentY = std::min(FZoomedHeight, ViewHeight);
  if (FCenter && !Designing) {
    if (FExtentX < ViewWidth) FOffsetX = (ViewWidth - FExtentX) >> 1;
    if (FExtentY < ViewHeight) FOffsetY = (ViewHeight - FExtentY) >> 1;
  }
}

// --- Zoom and origin ---------------------------------------------------------------------------

Integer TPictorView::GetLineUnit() const { return std::max(Trunc(FZoom / 100), 1); }

void TPictorView::StartCountdowns() {
  // Filtering waits until the view has settled; so do the ants.
  if (FDelayZoomFilter && FZoomFilter != rfNone && FZoom != 100) FDelayedFilterCount = 2;
  FSettleCount = 2;
}

void TPictorView::SetZoom(double Value) {
  // Non-positive zooms and the current zoom are ignored, which also covers wheel steps below zero.
  if (Value <= 0 || Value == FZoom) return;
  StartCountdowns();
  BeginPaintLock();
  // The image point at the client's centre stays there.
  const Integer CX = GetViewWidth() / 2;
  const Integer CY = GetViewHeight() / 2;
  // The client centre goes to image coordinates at the old zoom, with the centring offset removed
  // and rounded, then back out at the new zoom. For example, CX=200, FViewX=300, offset 0 and zoom
  // 100 give image x 500; at 200 percent the origin becomes 1000-200 = 800.
  Integer X = Trunc(Nearest((CX + FViewX - FOffsetX) * FZoom100) * Value / 100 - CX);
  Integer Y = Trunc(Nearest((CY + FViewY - FOffsetY) * FZoom100) * Value / 100 - CY);
  // Clamped against the old zoom's maximum; Update clamps to the new one.
  Integer MaxX, MaxY;
  GetMaxOrigin(MaxX, MaxY);
  FViewX = X > MaxX ? MaxX : std::max(X, 0);
  FViewY = Y > MaxY ? MaxY : std::max(Y, 0);
  StoreZoom(Value);
  Update();
  // The view is painted between the two updates. Each update runs inside its own paint lock, ended
  // quietly, before ViewChange(1) reports the zoom.
  EndPaintLockQuiet();
  Paint();
  BeginPaintLock();
  Update();
  EndPaintLockQuiet();
  ViewChange(1);
}

void TPictorView::ZoomAt(Integer X, Integer Y, double Value) {
  BeginPaintLock();
  // The image point is read before SetZoom, because SetZoom moves the origin and rebuilds the
  // mapping. That point is then placed at the view's centre, not left under (X, Y).
  const Integer BX = ScreenToImageX(X);
  const Integer BY = ScreenToImageY(Y);
  SetZoom(Value);
  SetViewOrigin(Trunc(BX * FZoomD100 - GetViewWidth() / 2),
                Trunc(BY * FZoomD100 - GetViewHeight() / 2));
  EndPaintLock();
}

void TPictorView::ZoomToSelection() {
  if (!FSelectionExists) return;
  const Integer X1 = GetSelectionLeft(), Y1 = GetSelectionTop();
  // The selection bounds are inclusive, hence the +1. Selections narrower than 2 pixels or
  // starting above or left of 0 are ignored.
  const Integer Width = GetSelectionRight() + 1 - X1;
  const Integer Height = GetSelectionBottom() + 1 - Y1;
  if (X1 < 0 || Y1 < 0 || Width < 2 || Height < 2) return;
  BeginPaintLock();
  Deselect();
  // The zoom comes from the control's full size. For example, a 100 by 50 selection in a 400 by
  // 300 control gives min(300/0.5, 400/1) = 400.
  SetZoom(std::min(GetHeight() / (Height / 100.0), GetWidth() / (Width / 100.0)));
  const double Z = FZoomD100;
  SetViewOrigin(Trunc(X1 * Z) - (GetViewWidth() - Trunc(Width * Z)) / 2,
                Trunc(Y1 * Z) - (GetViewHeight() - Trunc(Height * Z)) / 2);
  EndPaintLock();
}

void TPictorView::SetScrollPositions() {
  if (!HasParentWindow()) return;
  SCROLLINFO Info;
  Info.fMask = SIF_POS;
  // A scale of 0 or less means SetScrollBarState never computed one for this bar, so the position
  // is not sent.
  if ((FScrollBars == ssHorizontal || FScrollBars == ssBoth) && FHorzScale > 0) {
    Info.nPos = Trunc(FViewX / FHorzScale);
    SetScrollInfo(GetHandle(), SB_HORZ, &Info, TRUE);
  }
  if ((FScrollBars == ssVertical || FScrollBars == ssBoth) && FVertScale > 0) {
    Info.nPos = Trunc(FViewY / FVertScale);
    SetScrollInfo(GetHandle(), SB_VERT, &Info, TRUE);
  }
}

void TPictorView::SetViewOrigin(Integer X, Integer Y) {
  // The request is checked before and after clamping, so a request that clamps to the current
  // origin causes no repaint.
  if (X == FViewX && Y == FViewY) return;
  Integer MaxX, MaxY;
  GetMaxOrigin(MaxX, MaxY);
  X = std::max(std::min(X, MaxX), 0);
  Y = std::max(std::min(Y, MaxY), 0);
  if (X == FViewX && Y == FViewY) return;
  StartCountdowns();
  FViewX = X;
  FViewY = Y;
  // Any origin change invalidates the offscreen copy and forces a full repaint. The ants are
  // redrawn after the paint, and the bar is synced last.
  FOffscreenOutOfDate = true;
  FRepaintAll = true;
  Paint();
  ViewChange(0);
  if (FSelectionExists) DrawAnts(this, true);
  SetScrollPositions();
}

void TPictorView::SetViewOriginX(Integer X) {
  // Unlike SetViewOrigin, only the unclamped value is compared, so a request that clamps to the
  // current origin still repaints and notifies.
  if (X == FViewX) return;
  StartCountdowns();
  Integer MaxX, MaxY;
  GetMaxOrigin(MaxX, MaxY);
  FViewX = std::max(std::min(X, MaxX), 0);
  FOffscreenOutOfDate = true;
  FRepaintAll = true;
  Paint();
  ViewChange(0);
  if (FSelectionExists) DrawAnts(this, true);
  SetScrollPositions();
}

void TPictorView::SetViewOriginY(Integer Y) {
  if (Y == FViewY) return;
  StartCountdowns();
  Integer MaxX, MaxY;
  GetMaxOrigin(MaxX, MaxY);
  FViewY = std::max(std::min(Y, MaxY), 0);
  FOffscreenOutOfDate = true;
  FRepaintAll = true;
  Paint();
  ViewChange(0);
  if (FSelectionExists) DrawAnts(this, true);
  SetScrollPositions();
}

void TPictorView::ScrollMessage(bool Vertical, Integer Code, Integer ThumbPos) {
  const TPxScrollBarParams* Params = Vertical ? FVertParams.get() : FHorzParams.get();
  const Integer Origin = Vertical ? FViewY : FViewX;
  const Integer ClientSize = Vertical ? GetViewHeight() : GetViewWidth();
  const double Scale = Vertical ? FVertScale : FHorzScale;
  const Integer U = GetLineUnit();
  // An amount of -1 means one line unit or a whole client page; other amounts are multiples of the
  // line unit, which grows with zoom.
  const Integer Line = Params->LineAmount == -1 ? U : U * Params->LineAmount;
  const Integer Page = Params->PageAmount == -1 ? ClientSize : U * Params->PageAmount;
  Integer To;
  switch (Code) {
    case SB_LINEUP:
      To = Origin - Line;
      break;
    case SB_LINEDOWN:
      To = Origin + Line;
      break;
    case SB_PAGEUP:
      To = Origin - Page;
      break;
    case SB_PAGEDOWN:
      To = Origin + Page;
      break;
    case SB_THUMBTRACK:
      // Drag positions are ignored unless thumb tracking is on, while the final thumb position
      // always applies. Both go back through Scale, so 24576 at 2000/65536 gives 750.
      if (!Params->ThumbTracking) return;
      To = Trunc(ThumbPos * Scale);
      break;
    case SB_THUMBPOSITION:
      To = Trunc(ThumbPos * Scale);
      break;
    case SB_TOP:
      To = 0;
      break;
    case SB_BOTTOM: {
      Integer MaxX, MaxY;
      GetMaxOrigin(MaxX, MaxY);
      To = Vertical ? MaxY : MaxX;
      break;
    }
    default:  // SB_ENDSCROLL and anything after it
      return;
  }
  // Out-of-range targets, such as a line up from 0, are clamped by the per-axis setters.
  if (Vertical)
    SetViewOriginY(To);
  else
    SetViewOriginX(To);
}

void TPictorView::MouseWheelMessage(TMessage& Message) {
  const TPxMouseWheelParams& P = *FWheelParams;
  // Away from the user (a positive delta) scrolls up and zooms out.
  Integer Dir = int16_t(HIWORD(Message.WParam)) > 0 ? -1 : 1;
  if (P.Reverse) Dir = -Dir;
  // WheelAction 1 scrolls vertically and 2 zooms; any other value does nothing except set Result.
  if (P.WheelAction == 1) {
    const Integer Step = P.StepKind == 0
                             ? P.StepValue * GetLineUnit()
                             : std::max(Nearest(GetViewHeight() * double(P.StepValue) / 100), 1);
    SetViewOriginY(FViewY + Dir * Step);
  } else if (P.WheelAction == 2) {
    const double Step =
        P.StepKind == 0 ? P.StepValue : std::max(Nearest(P.StepValue * FZoom / 100), 1);
    const double Zoom = FZoom + Dir * Step;
    if (P.ZoomAnchor == 1) {
      // The message carries screen coordinates; the anchor is a client point.
      const TPoint At =
          ScreenToClient(TPoint{int16_t(LOWORD(Message.LParam)), int16_t(HIWORD(Message.LParam))});
      ZoomAt(At.X, At.Y, Zoom);
    } else {
      SetZoom(Zoom);
    }
  }
  Message.Result = 0;
}

// --- Mapping ---------------------------------------------------------------------------------

void TPictorView::ComputeVisibleRect() {
  FSrcX = FSrcY = FSrcWidth = FSrcHeight = 0;
  if (FZoomedWidth != 0) {
    // The source rectangle comes from the origin and extent scaled by image size over zoomed size.
    // For example, an image 1000 wide zoomed to 2000 with FViewX 300 and extent 500 gives FSrcX
    // 150 and width 250. The width loses one pixel if rounding runs past the image edge.
    FSrcX = Nearest(double(FViewX) * FCommonWidth / FZoomedWidth);
    FSrcWidth = Nearest(double(FCommonWidth) / FZoomedWidth * FExtentX);
    if (FSrcX + FSrcWidth > FCommonWidth) --FSrcWidth;
  }
  if (FZoomedHeight != 0) {
    FSrcY = Nearest(double(FViewY) * FCommonHeight / FZoomedHeight);
    FSrcHeight = Nearest(double(FCommonHeight) / FZoomedHeight * FExtentY);
    if (FSrcY + FSrcHeight > FCommonHeight) --FSrcHeight;
  }
  // Above 100 percent the destination covers whole source pixels. If that falls short of the
  // extent, one more source pixel is added, so the destination may overrun the extent. For
  // example, at 300 percent with extent 502, 167 pixels give 501, so 168 are used, giving 504.
  if (FZoom > 100) {
    // A partly shown last pixel is drawn too.
    FDstWidth = Trunc(FSrcWidth * FZoomD100);
    if (FDstWidth < FExtentX && FSrcX + FSrcWidth + 1 <= FCommonWidth) {
      ++FSrcWidth;
      FDstWidth = Trunc(FSrcWidth * FZoomD100);
    }
    FDstHeight = Trunc(FSrcHeight * FZoomD100);
    if (FDstHeight < FExtentY && FSrcY + FSrcHeight + 1 <= FCommonHeight) {
      ++FSrcHeight;
      FDstHeight = Trunc(FSrcHeight * FZoomD100);
    }
  } else {
    // At or below 100 percent the destination is exactly the extent.
    FDstWidth = FExtentX;
    FDstHeight = FExtentY;
  }
  BuildMappingTables();
}

void TPictorView::FreeMappingTables() {
  for (auto* Table : {&FScreenToImageXTable, &FScreenToImageYTable, &FImageToScreenXTable,
                      &FImageToScreenYTable}) {
    // clear plus shrink_to_fit releases the memory. Empty tables make the mapping functions use
    // their arithmetic fallback.
    Table->clear();
    Table->shrink_to_fit();
  }
}

namespace {

// Screen-to-image entries n = (step * n) >> 14 + Origin for n = 0 .. Dst;
// image-to-screen entries give the smallest screen position reaching each
// image position, gaps taking the next one. Steps are 14-bit fixed point;
// products are 64-bit, since wide images overflow 32 bits.
void BuildTables(Integer Src, Integer Origin, Integer Dst, std::vector<Integer>& ToImage,
                 std::vector<Integer>& ToScreen) {
  // Step is source pixels per screen pixel in 14-bit fixed point. For example, Src 250 over Dst
  // 500 gives 8192, so ToImage[n] = n/2 + Origin.
  const int64_t Step = int64_t(std::trunc(double(Src) / Dst * 16384));
  ToImage.resize(size_t(Dst) + 1);
  for (Integer n = 0; n <= Dst; ++n) ToImage[size_t(n)] = Integer((Step * n) >> 14) + Origin;
  // ToScreen has one entry per image offset, up to the last screen entry's offset.
  ToScreen.assign(size_t((Step * Dst) >> 14) + 1, 0);
  // Writing from Dst downwards leaves the smallest screen position on each image offset.
  for (Integer n = Dst; n >= 0; --n) ToScreen[size_t(ToImage[size_t(n)] - Origin)] = n;
  // When zoomed out, image offsets between two consecutive entries get the later screen position.
  // For example, with Src 500 and Dst 250 (step 32768), offset 1 maps to screen 1.
  for (Integer i = Dst; i >= 1; --i)
    for (Integer k = ToImage[size_t(i - 1)] + 1; k <= ToImage[size_t(i)]; ++k)
      ToScreen[size_t(k - Origin)] = i;
}

}  // namespace

void TPictorView::BuildMappingTables() {
  FreeMappingTables();
  // Any empty source or destination leaves all four tables empty.
  if (FDstHeight <= 0 || FDstWidth <= 0 || FSrcHeight <= 0 || FSrcWidth <= 0) return;
  BuildTables(FSrcWidth, FSrcX, FDstWidth, FScreenToImageXTable, FImageToScreenXTable);
  BuildTables(FSrcHeight, FSrcY, FDstHeight, FScreenToImageYTable, FImageToScreenYTable);
}

Integer TPictorView::ScreenToImageX(Integer X) {
  const int64_t XS = int64_t(X) - FOffsetX;
  // Inside the table the mapping is exact; outside it (for example left of the centring offset) it
  // falls back to scaling by FZoom100 from FSrcX.
  if (XS >= 0 && XS < int64_t(FScreenToImageXTable.size())) return FScreenToImageXTable[size_t(XS)];
  return Trunc(double(XS) * FZoom100 + FSrcX);
}

Integer TPictorView::ScreenToImageY(Integer Y) {
  const int64_t YS = int64_t(Y) - FOffsetY;
  if (YS >= 0 && YS < int64_t(FScreenToImageYTable.size())) return FScreenToImageYTable[size_t(YS)];
  return Trunc(double(YS) * FZoom100 + FSrcY);
}

Integer TPictorView::ImageToScreenX(Integer X) {
  const int64_t D = int64_t(X) - FSrcX;
  if (D >= 0 && D < int64_t(FImageToScreenXTable.size()))
    return FImageToScreenXTable[size_t(D)] + FOffsetX;
  // The fallback measures from the view origin converted to image pixels, then scales by FZoomD100
  // and adds the centring offset.
  return Nearest((double(X) - Nearest(FViewX * FZoom100)) * FZoomD100 + FOffsetX);
}

Integer TPictorView::ImageToScreenY(Integer Y) {
  const int64_t D = int64_t(Y) - FSrcY;
  if (D >= 0 && D < int64_t(FImageToScreenYTable.size()))
    return FImageToScreenYTable[size_t(D)] + FOffsetY;
  return Nearest((double(Y) - Nearest(FViewY * FZoom100)) * FZoomD100 + FOffsetY);
}

}  // namespace imaging
