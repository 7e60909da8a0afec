// The view's painting: the off-screen bitmap, rendering the layers over a
// background style, the selection's fill and the pixel grid, and the copy
// to the window through DrawDib.
#include <algorithm>
#include <exception>
#include <string>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_dib.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_utils.h"
#include "imaging/view/pictor_view.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/debug_output.h"

namespace imaging {

void TPictorView::Paint() {
  try {
    // With no window or a zero-sized view nothing is painted and FRepaintAll stays set.
    if (!HasParentWindow() || GetViewWidth() == 0 || GetViewHeight() == 0) return;
    // While locked the off-screen bitmap is not touched, but ants and OnPaint still run.
    if (FLockCount == 0) {
      TRect Refresh = Rect(0, 0, GetViewWidth(), GetViewHeight());
      if (!FRepaintAll) {
        Refresh = GetCanvas()->GetClipRect();
        // A clip rectangle with a zero right or bottom edge is widened to the view's size, so a
        // clip of 0,0,0,0 repaints everything.
        if (Refresh.Right == 0 || Refresh.Bottom == 0) {
          Refresh.Right = GetViewWidth();
          Refresh.Bottom = GetViewHeight();
        }
      }
      PaintOffscreen(Refresh);
    }
    // Cleared even while locked, so a full repaint request is used up by the next paint.
    FRepaintAll = false;
    // While a rectangle is being moved the ants are not drawn.
    if (!FMovingRect) DrawAnts(this, false);
    if (OnPaint) OnPaint(this);
  } catch (const std::exception& Error) {
    // The client keeps what it showed; the failure is not hidden.
    OutputDebugString(std::string("TPictorView.Paint: ") + Error.what());
  }
}

void TPictorView::PaintOffscreen(const TRect& Rect) {
  if (!HasParentWindow()) return;
  const Integer Width = GetViewWidth(), Height = GetViewHeight();
  // A new size re-allocates the bitmap, so the row pointers are taken again for every scan line
  // and the contents are marked stale.
  if (FOffscreen->GetWidth() != Width || FOffscreen->GetHeight() != Height) {
    FOffscreen->SetSize(Width, Height);
    FRowTable.assign(size_t(std::max(Height, 0)), nullptr);
    for (Integer y = 0; y < Height; ++y)
      FRowTable[size_t(y)] = static_cast<Byte*>(FOffscreen->GetScanLine(y));
    FOffscreenOutOfDate = true;
  }
  // A zero-height view leaves no rows to copy.
  if (FRowTable.empty()) return;
  // Rendering happens only when the contents are stale, and only within the refresh rectangle;
  // otherwise the bitmap is copied as it is.
  if (FOffscreenOutOfDate) {
    const TRect Clip = Rect;
    PaintTo(FOffscreen.get(), FRowTable.data(), &Clip);
    FOffscreenOutOfDate = false;
  }
  BITMAPINFOHEADER Header{};
  // 40 is the size of BITMAPINFOHEADER in bytes.
  Header.biSize = 40;
  Header.biWidth = Width;
  Header.biHeight = Height;  // rows bottom-up
  Header.biPlanes = 1;
  Header.biBitCount = 24;
  Header.biCompression = BI_RGB;
  // Only what lies on the off-screen bitmap is copied, wherever the
  // refresh rectangle starts.
  const Integer Left = std::max(Rect.Left, 0), Top = std::max(Rect.Top, 0);
  const Integer Right = std::min(Rect.Right, Width), Bottom = std::min(Rect.Bottom, Height);
  if (Right <= Left || Bottom <= Top) return;
  // The last row's address is the start of the bottom-up block.
  CallDrawDibDraw(FDrawDib, GetCanvas()->GetHandle(), Left, Top, Right - Left, Bottom - Top,
                  &Header, FRowTable.back(), Left, Top, Right - Left, Bottom - Top, 0);
}

void TPictorView::DrawLayersBackground(TBitmap* Dest, const TRect* ClipRect) {
  TCanvas* Canvas = Dest->GetCanvas();
  HDC DC = Canvas->GetHandle();
  // The clip rectangle is treated as inclusive, hence the +1 on the right and bottom edges.
  if (ClipRect != nullptr)
    IntersectClipRect(DC, ClipRect->Left, ClipRect->Top, ClipRect->Right + 1, ClipRect->Bottom + 1);
  // The image's screen rectangle is passed so the cropped styles can draw an edge or shadow around
  // it.
  DrawBackground(GetComponentState().Contains(csDesigning), Canvas, FBackgroundStyle,
                 FChessBrushStyle, FChessSize, FOffsetX, FOffsetY, FOffsetX + FDstWidth,
                 FOffsetY + FDstHeight, Dest->GetWidth(), Dest->GetHeight(), GetBackground());
  // The clip region is removed again so later drawing on the bitmap is not confined to it.
  if (ClipRect != nullptr) SelectClipRgn(DC, nullptr);
}

void TPictorView::PaintTo(TBitmap* Dest, Byte* const* RowTable, const TRect* ClipRect) {
  // Layers and the visible rectangle are updated before any early return, so design-time and empty
  // images still get them.
  SyncLayers();
  ComputeVisibleRect();
  if (GetComponentState().Contains(csDesigning)) return;
  const Integer Width = FCurrent->GetWidth(), Height = FCurrent->GetHeight();
  // An empty image leaves the bitmap untouched, background included.
  if (Width == 0 || Height == 0) return;
  if (FCurrent->HasAlphaChannel()) {
    TPxBitmap* Alpha = FCurrent->GetAlphaChannel();
    // An alpha channel whose size differs from the image stops painting entirely.
    if (Alpha->GetWidth() != Width || Alpha->GetHeight() != Height) return;
  }
  bool Drawn = false;
  // Layers are drawn in list order, each over the ones before it.
  for (const auto& Layer : FLayers) {
    if (!Layer->Visible) continue;
    // A zero-sized destination ends the loop; the background is still drawn below because no layer
    // counted as drawn.
    if (FDstWidth == 0 || FDstHeight == 0) break;
    TPxBitmap* Image = Layer->Bitmap;
    if (!Drawn) {
      // An opaque first layer over the whole destination hides the
      // background, so it is not drawn.
      const bool Opaque =
          Layer->Transparency > 254 && (!FEnableAlphaChannel || !Image->HasAlphaChannel() ||
                                        Image->GetAlphaChannel()->GetFull());
      // The background is skipped only when the image starts at the top-left, covers the whole
      // bitmap and the first visible layer is fully opaque: transparency 255 with no alpha, alpha
      // disabled, or a full alpha channel.
      if (!(FOffsetX < 1 && FOffsetY < 1 && FDstWidth >= Dest->GetWidth() &&
            FDstHeight >= Dest->GetHeight() && Opaque))
        DrawLayersBackground(Dest, ClipRect);
    }
    // Resampling is used only away from 100 percent and when no delayed filtering is pending.
    const TResampleFilter Filter = FDelayedFilterCount <= 0 && FZoom != 100 ? FZoomFilter : rfNone;
    Image->RenderToTBitmap(Dest, RowTable, FScreenToImageXTable.data(), FScreenToImageYTable.data(),
                           ClipRect, FOffsetX, FOffsetY, FDstWidth, FDstHeight, FSrcX, FSrcY,
                           FSrcWidth, FSrcHeight, FEnableAlphaChannel,
                           !Drawn && FBackgroundStyle == pxbsSolid, Layer->Transparency, Filter);
    Drawn = true;
  }
  // With no visible layer the bitmap shows the background alone.
  if (!Drawn) DrawLayersBackground(Dest, ClipRect);

  // Only a non-empty one-bit mask of a visible outline is drawn.
  if (FCurrentOutline->Visible && !FSelectionMask->IsEmpty() &&
      FSelectionMask->GetBitsPerPixel() == 1 && FDstWidth > 0 && FDstHeight > 0) {
    if (FSelectionOptions.Contains(pxsoFilled))
      FSelectionMask->DrawInverted(Dest->GetCanvas(), FOffsetX, FOffsetY, FDstWidth, FDstHeight,
                                   FSrcX, FSrcY, FSrcWidth, FSrcHeight);
    if (FSelectionOptions.Contains(pxsoMarkOuter))
      FSelectionMask->DrawMarkOuter(Dest, FOffsetX, FOffsetY, FDstWidth, FDstHeight, FSrcX, FSrcY,
                                    FSrcWidth, FSrcHeight);
  }

  // The grid appears from zoom 400, four screen pixels per image pixel, and is drawn with pmNot so
  // it shows on any colour.
  if (FPixelGrid && FZoom >= 400) {
    TCanvas* Canvas = Dest->GetCanvas();
    TPen* Pen = Canvas->GetPen();
    Pen->SetMode(pmNot);
    Pen->SetStyle(psSolid);
    Pen->SetWidth(1);
    const Integer Left = ImageToScreenX(FSrcX), Right = ImageToScreenX(FSrcX + FSrcWidth);
    const Integer Top = ImageToScreenY(FSrcY), Bottom = ImageToScreenY(FSrcY + FSrcHeight);
    // Bounds are inclusive, so FSrcHeight rows get FSrcHeight + 1 lines: 10 rows give 11.
    for (Integer r = FSrcY; r <= FSrcY + FSrcHeight; ++r) {
      const Integer y = ImageToScreenY(r);
      Canvas->MoveTo(Left, y);
      Canvas->LineTo(Right, y);
    }
    for (Integer c = FSrcX; c <= FSrcX + FSrcWidth; ++c) {
      const Integer x = ImageToScreenX(c);
      Canvas->MoveTo(x, Top);
      Canvas->LineTo(x, Bottom);
    }
    Pen->SetMode(pmCopy);
  }
}

void TPictorView::DrawBackground(bool Designing, TCanvas* Canvas, TPxBackgroundStyle Style,
                                 TBrushStyle ChessBrushStyle, Integer ChessSize, Integer ImageLeft,
                                 Integer ImageTop, Integer ImageRight, Integer ImageBottom,
                                 Integer Width, Integer Height, TColor Color) {
  TBrush* Brush = Canvas->GetBrush();
  const TRect All = Rect(0, 0, Width, Height);
  // Inverting the 24 colour bits of a resolved colour: a system colour's
  // own value inverted would name no colour at all.
  const TColor Rgb = ColorToRGB(Color) & 0xFFFFFF;
  const TColor Inverted = Rgb ^ 0xFFFFFF;
  auto Solid = [&](TColor Fill) {
    Brush->SetStyle(bsSolid);
    Brush->SetColor(Fill);
    Canvas->FillRect(All);
  };
  // At design time the cropped styles fall back to solid.
  if (Designing && (Style == pxbsCropped || Style == pxbsCropShadow)) Style = pxbsSolid;
  // An image under 2 pixels wide or tall gets no edge or shadow.
  const bool ImageShown = ImageRight - ImageLeft >= 2 && ImageBottom - ImageTop >= 2;
  switch (Style) {
    case pxbsSolid:
      Solid(Color);
      break;
    case pxbsHorizontal:
    case pxbsVertical:
    case pxbsFDiagonal:
    case pxbsBDiagonal:
    case pxbsCross:
    case pxbsDiagCross: {
      static constexpr TBrushStyle Hatches[] = {bsHorizontal, bsVertical, bsFDiagonal,
                                                bsBDiagonal,  bsCross,    bsDiagCross};
      // A hatch draws only its lines; white gaps rather than whatever the
      // bitmap held before (a previous rendering of the view).
      Solid(clWhite);
      Brush->SetColor(Color);
      // The index relies on the six hatch styles following pxbsHorizontal in the order of Hatches.
      Brush->SetStyle(Hatches[Style - pxbsHorizontal]);
      Canvas->FillRect(All);
      break;
    }
    case pxbsChessboard: {
      // A size below 1 falls back to solid, which also keeps the loops from stepping by zero.
      if (ChessSize < 1) {
        Solid(Color);
        break;
      }
      Brush->SetStyle(ChessBrushStyle);
      Integer Row = 0;
      for (Integer y = 0; y < Height; y += ChessSize, ++Row) {
        Integer Column = 0;
        for (Integer x = 0; x < Width; x += ChessSize, ++Column) {
          // Even rows start with the inverted colour, odd ones with Color.
          Brush->SetColor((Row + Column) % 2 == 0 ? Inverted : Rgb);
          Canvas->FillRect(Rect(x, y, x + ChessSize, y + ChessSize));
        }
      }
      break;
    }
    case pxbsDiagonals: {
      Solid(Color);
      TPen* Pen = Canvas->GetPen();
      Pen->SetStyle(psSolid);
      Pen->SetMode(pmCopy);
      // The inverted colour keeps the two diagonals visible over the fill.
      Pen->SetColor(Inverted);
      Canvas->MoveTo(0, 0);
      Canvas->LineTo(Width, Height);
      Canvas->MoveTo(Width, 0);
      Canvas->LineTo(0, Height);
      break;
    }
    case pxbsCropped:
      Solid(clBtnFace);
      if (ImageShown) {
        // The sunken edge sits outside the image by the view's edge size on each side.
        RECT Edge{ImageLeft - ViewEdgeX(), ImageTop - ViewEdgeY(), ImageRight + ViewEdgeX(),
                  ImageBottom + ViewEdgeY()};
        DrawEdge(Canvas->GetHandle(), &Edge, EDGE_SUNKEN, BF_RECT);
      }
      break;
    case pxbsCropShadow:
      Solid(clBtnFace);
      if (ImageShown) {
        // One shadow strip runs down the image's right side, 5 pixels wide, and another along its
        // bottom, 5 pixels tall.
        DrawRightShadow(Canvas, ImageRight, ImageTop, ImageRight + 5, ImageBottom + 3, 2);
        DrawBottomShadow(Canvas, ImageLeft, ImageBottom, ImageRight + 4, ImageBottom + 5, 2);
      }
      break;
  }
}

}  // namespace imaging
