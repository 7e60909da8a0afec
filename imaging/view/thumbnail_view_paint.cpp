// The thumbnail view's layout, scrolling and painting.
#include <algorithm>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_dib.h"
#include "imaging/core/px_resample.h"
#include "imaging/core/px_utils.h"
#include "imaging/core/px_virtual_dib_list.h"
#include "imaging/view/pictor_view.h"
#include "imaging/view/px_transition_effects.h"
#include "imaging/view/thumbnail_view.h"
#include "imaging/view/thumbnail_view_internal.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/graphics/picture.h"
#include "platform/forms/control_messages.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"

namespace imaging {

// --- Layout ------------------------------------------------------------------------

Integer TPictorMView::GetGridColumns() {
  // A grid width other than -1 fixes the column count. Otherwise as many cells fit as the client
  // width allows after one leading border: width 500, border 4 and thumb 96 give 496 / 100 = 4
  // columns. Too narrow a client gives 0, and ComputeLayout then never wraps, so every image lands
  // in one row.
  if (FGridWidth != -1) return FGridWidth;
  return std::max(0, (GetClientWidth() - FHorizBorder) / (FHorizBorder + FThumbWidth));
}

// Places every record in row-major order and records the extent the scroll range is taken from.
// The lock is held because the starter thread reads the same records under it.
void TPictorMView::ComputeLayout() {
  TLoadLockGuard Guard;
  Integer Columns = GetGridColumns();
  FLayoutWidth = 0;
  FLayoutHeight = 0;
  Integer I = 0;
  Integer A = 0;
  for (auto& Rec : FImages) {
    // In grid mode a cell's origin is its pitch times its column or row, plus one leading border:
    // with thumb 96, border 4 and 4 columns, image 5 sits at column 1, row 1, X = 104. In single
    // mode the column resets after each image and the row never advances, so every record is
    // placed at 0,0.
    Rec->X = I * (FThumbWidth + FHorizBorder);
    Rec->Y = A * (FThumbHeight + FVertBorder);
    if (FDisplayMode == mdGrid) {
      Rec->X += FHorizBorder;
      Rec->Y += FVertBorder;
    }
    Rec->Row = A;
    Rec->Col = I;
    // The extent follows the largest cell origin; adding one pitch afterwards makes it cover the
    // last cell and its trailing border.
    FLayoutWidth = std::max(FLayoutWidth, Rec->X);
    FLayoutHeight = std::max(FLayoutHeight, Rec->Y);
    ++I;
    if (FDisplayMode == mdSingle || I == Columns) {
      I = 0;
      if (FDisplayMode == mdGrid) ++A;
    }
  }
  FLayoutWidth += FThumbWidth + FHorizBorder;
  FLayoutHeight += FThumbHeight + FVertBorder;
}

// Row-major: no check is made that the column lies inside the grid, and an index past the end is
// rejected by Record in the caller.
Integer TPictorMView::ImageIndexAt(Integer Row, Integer Col) {
  return Col + Row * GetGridColumns();
}

// Converts client coordinates to layout coordinates and picks a cell by dividing by the pitch. The
// point must then lie inside that cell's picture rectangle, so a click on a border returns -1.
// With pitch 100 and a leading border of 4, layout X 102 picks column 1, whose picture starts at
// 104, so the result is -1.
Integer TPictorMView::ImageAtPos(Integer X, Integer Y) {
  TLoadLockGuard Guard;
  Integer LX = X + FViewX;
  Integer LY = Y + FViewY;
  if (LX < 0 || LY < 0) return -1;
  Integer Index = ImageIndexAt(LY / (FVertBorder + FThumbHeight), LX / (FHorizBorder + FThumbWidth));
  TImageRecord* Rec = Record(Index);
  if (!Rec) return -1;
  Integer L = Rec->X - FViewX;
  Integer T = Rec->Y - FViewY;
  return PointInRect(X, Y, L, T, L + FThumbWidth - 1, T + FThumbHeight) ? Index : -1;
}

// Measured against the whole control's size, not its client area. The loading code uses it to drop
// queued loads and abandon running ones that scrolled away.
bool TPictorMView::IsImageVisible(Integer Index) {
  TImageRecord* Rec = Record(Index);
  if (!Rec) return false;
  Integer L = Rec->X - FViewX;
  Integer T = Rec->Y - FViewY;
  return RectsOverlap(L, T, L + FThumbWidth - 1, T + FThumbHeight - 1, 0, 0, GetWidth() - 1,
                      GetHeight() - 1);
}

// Returns 0 for an index without a record; otherwise whatever RectOverlapKind reports for the
// client area against the cell.
Integer TPictorMView::ImageVisibility(Integer Index) {
  TImageRecord* Rec = Record(Index);
  if (!Rec) return 0;
  Integer L = Rec->X - FViewX;
  Integer T = Rec->Y - FViewY;
  return RectOverlapKind(0, 0, GetClientWidth() - 1, GetClientHeight() - 1, L, T,
                         L + FThumbWidth - 1, T + FThumbHeight - 1);
}

// Zero when the layout fits, so the origin can never go negative.
void TPictorMView::GetMaxOrigin(Integer& MaxX, Integer& MaxY) {
  MaxX = std::max(FLayoutWidth - GetClientWidth(), 0);
  MaxY = std::max(FLayoutHeight - GetClientHeight(), 0);
}

// --- Scrolling ---------------------------------------------------------------------

void TPictorMView::SetViewOriginX(Integer X) {
  // The early return compares the unclamped request. The bar position is the origin divided by the
  // scale that UpdateScrollBar set, because the bar's range is fixed.
  if (X == FViewX) return;
  Integer MaxX, MaxY;
  GetMaxOrigin(MaxX, MaxY);
  FViewX = std::clamp(X, 0, MaxX);
  Invalidate();
  if ((FScrollBars == ssHorizontal || FScrollBars == ssBoth) && HandleAllocated())
    SetScrollPos(GetHandle(), SB_HORZ, Integer(FViewX / FHorzScale), TRUE);
}

void TPictorMView::SetViewOriginY(Integer Y) {
  if (Y == FViewY) return;
  Integer MaxX, MaxY;
  GetMaxOrigin(MaxX, MaxY);
  FViewY = std::clamp(Y, 0, MaxY);
  Invalidate();
  if ((FScrollBars == ssVertical || FScrollBars == ssBoth) && HandleAllocated())
    SetScrollPos(GetHandle(), SB_VERT, Integer(FViewY / FVertScale), TRUE);
}

// Skipped only when both coordinates are unchanged; each axis still does its own check.
void TPictorMView::SetViewOrigin(Integer X, Integer Y) {
  if (X == FViewX && Y == FViewY) return;
  SetViewOriginX(X);
  SetViewOriginY(Y);
}

// With nothing to scroll the bar is disabled and hidden, and the scale is left as it was.
void TPictorMView::UpdateScrollBar(Integer Bar, Integer Max, Integer ClientSize, Integer Origin,
                                   double& Scale) {
  HWND Wnd = GetHandle();
  if (Max <= 0) {
    EnableScrollBar(Wnd, UINT(Bar), ESB_DISABLE_BOTH);
    ShowScrollBar(Wnd, Bar, FALSE);
    return;
  }
  // The bar's range is fixed; the scale maps it onto the origins.
  Scale = (double(ClientSize) + Max - 1) / 65536;
  // The whole scrollable extent is mapped onto 65536 bar units, because the position a scroll
  // message carries is 16 bits. With client 400 and Max 600 the scale is 999 / 65536 ≈ 0.01524,
  // the page is 26240 units and an origin of 300 shows at about 19680.
  SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = SIF_RANGE;
  Info.nMin = 0;
  Info.nMax = 65535;
  SetScrollInfo(Wnd, Bar, &Info, FALSE);
  Info.fMask = SIF_PAGE;
  Info.nPage = UINT(std::max(0, Integer(ClientSize / Scale)));
  SetScrollInfo(Wnd, Bar, &Info, TRUE);
  Info.fMask = SIF_POS;
  Info.nPos = Integer(Origin / Scale);
  SetScrollInfo(Wnd, Bar, &Info, FALSE);
  EnableScrollBar(Wnd, UINT(Bar), ESB_ENABLE_BOTH);
  ShowScrollBar(Wnd, Bar, TRUE);
}

void TPictorMView::ViewChange(Integer Change) {
  if (OnViewChange) OnViewChange(this, Change);
}

// Returns at once while a paint lock is held, during a nested call, while being destroyed or
// without a parent. Display copies are flushed because they were drawn at the old cell size.
void TPictorMView::Update() {
  if (FLockPaint > 0 || FUpdating || FDestroying || !GetParent()) return;
  FUpdating = true;
  FlushDisplayCache();
  ComputeLayout();
  // Showing or hiding a scroll bar changes the client size. That changes the automatic column
  // count and the extent, which can flip a bar again, so the passes repeat until the size holds,
  // at most nine times.
  for (Integer Pass = 0; Pass < 9; ++Pass) {
    Integer W = GetClientWidth();
    Integer H = GetClientHeight();
    Integer MaxX, MaxY;
    GetMaxOrigin(MaxX, MaxY);
    bool Moved = false;
    // An origin beyond the new maximum is clamped here directly, without SetViewOrigin, and
    // listeners are told through ViewChange(0).
    if (FViewX > MaxX) FViewX = MaxX, Moved = true;
    if (FViewY > MaxY) FViewY = MaxY, Moved = true;
    if (Moved) ViewChange(0);
    if (HandleAllocated()) {
      if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        UpdateScrollBar(SB_HORZ, MaxX, GetClientWidth(), FViewX, FHorzScale);
      if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        UpdateScrollBar(SB_VERT, MaxY, GetClientHeight(), FViewY, FVertScale);
    }
    if (W == GetClientWidth() && H == GetClientHeight()) break;
    // The bars took or gave back room: a grid that fills the width reflows.
    ComputeLayout();
  }
  NotifyChangeListeners();
  FUpdating = false;
  Invalidate();
}

// Paint locks nest. Only the call that brings the count to zero runs Update, and a call with no
// lock held does nothing. Both versions return the depth that remains.
Integer TPictorMView::EndPaintLock() {
  if (FLockPaint > 0 && --FLockPaint == 0) Update();
  return FLockPaint;
}

// Drops one level without the relayout and repaint that EndPaintLock would trigger.
Integer TPictorMView::EndPaintLockQuiet() {
  if (FLockPaint > 0) --FLockPaint;
  return FLockPaint;
}

// A LineAmount or PageAmount of -1 means one cell pitch or one client page. Thumb positions come
// in bar units and are multiplied back by the scale. Range clamping is left to SetViewOriginX and
// SetViewOriginY.
void TPictorMView::ScrollMessage(bool Vertical, Integer Code, Integer Position) {
  TPxScrollBarParams* Params = Vertical ? FVertParams.get() : FHorzParams.get();
  Integer Origin = Vertical ? FViewY : FViewX;
  Integer Step = Vertical ? FThumbHeight + FVertBorder : FThumbWidth + FHorizBorder;
  Integer Page = Vertical ? GetClientHeight() : GetClientWidth();
  double Scale = Vertical ? FVertScale : FHorzScale;
  Integer MaxX, MaxY;
  GetMaxOrigin(MaxX, MaxY);
  Integer Line = Params->LineAmount == -1 ? Step : Params->LineAmount;
  Integer PageStep = Params->PageAmount == -1 ? Page : Params->PageAmount;
  switch (Code) {
    case SB_LINEUP: Origin -= Line; break;
    case SB_LINEDOWN: Origin += Line; break;
    case SB_PAGEUP: Origin -= PageStep; break;
    case SB_PAGEDOWN: Origin += PageStep; break;
    case SB_THUMBTRACK:
      // Dragging moves the view only when ThumbTracking is on; the final SB_THUMBPOSITION still
      // applies the position either way.
      if (!Params->ThumbTracking) return;
      Origin = Integer(Position * Scale);
      break;
    case SB_THUMBPOSITION: Origin = Integer(Position * Scale); break;
    case SB_TOP: Origin = 0; break;
    case SB_BOTTOM: Origin = Vertical ? MaxY : MaxX; break;
    default: return;
  }
  if (Vertical)
    SetViewOriginY(Origin);
  else
    SetViewOriginX(Origin);
}

// The base handler runs first for size, focus, scroll and wheel messages, so its state is current
// before the view reacts.
void TPictorMView::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE:
      TPxView::WndProc(Message);
      if (FTransition) FTransition->Stop();
      Update();
      return;
    case WM_ERASEBKGND:
      // Nothing is erased: PaintAround fills whatever the cells leave, so an erase would only
      // paint twice.
      Message.Result = 0;
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TPxView::WndProc(Message);
      Invalidate();
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      TPxView::WndProc(Message);
      ScrollMessage(Message.Msg == WM_VSCROLL, LOWORD(uint32_t(Message.WParam)),
                    HIWORD(uint32_t(Message.WParam)));
      return;
    case WM_LBUTTONDBLCLK:
      FSkipMouseDown = true;
      TPxView::WndProc(Message);
      return;
    case CM_WANTSPECIALKEY:
      TPxView::WndProc(Message);
      // Page keys, Home, End and the arrows move the selection.
      if (Message.WParam >= VK_PRIOR && Message.WParam <= VK_DOWN) Message.Result = 1;
      return;
    case WM_TIMER:
      // Timer 1 drives frame playback; any other timer is left to the base class.
      if (Message.WParam == 1) {
        ShowNextFrame();
        return;
      }
      TPxView::WndProc(Message);
      return;
    // Posted by a loader worker when it finishes. The result is stored here, on the view's thread.
    case ThumbLoadDoneMessage:
      CompleteLoads();
      return;
    case ThumbLoadProgressMessage:
      // WParam carries the percentage that the worker's OnProgress posted.
      if (OnIOProgress) OnIOProgress(this, Integer(Message.WParam));
      return;
    case WM_MOUSEWHEEL: {
      TPxView::WndProc(Message);
      // The sign of the signed 16-bit delta chooses the direction; any notch moves exactly one row
      // pitch, whatever its size.
      auto Delta = int16_t(HIWORD(uint32_t(Message.WParam)));
      Integer Row = FThumbHeight + FVertBorder;
      SetViewOriginY(Delta > 0 ? FViewY - Row : FViewY + Row);
      return;
    }
    default:
      TPxView::WndProc(Message);
  }
}

// --- Painting ----------------------------------------------------------------------

void TPictorMView::Paint() {
  // Nothing is painted while a paint lock is held; the last EndPaintLock runs Update, which
  // invalidates.
  if (FLockPaint == 0) PaintTo(GetCanvas());
}

void TPictorMView::PaintTo(TCanvas* Canvas) {
  HDC DC = Canvas->GetHandle();
  // Drawing each cell excludes it from the clip region, so the DC is saved to let the background
  // fill skip the cells and is then restored.
  Integer Saved = SaveDC(DC);
  Integer N = 0;
  {
    // Held across the pass, and entered again on this thread by QueueLoad and DrawThumbnail.
    TLoadLockGuard Guard;
    bool Restart = true;
    while (Restart) {
      Restart = false;
      Integer Count = GetImageCount();
      // Single mode draws only the play image, clamped into range; grid mode visits every index
      // once, starting at 0.
      N = FDisplayMode == mdSingle && Count > 0 ? 1 : Count;
      Integer P = FDisplayMode == mdSingle ? std::clamp(PlayIndex, 0, std::max(0, Count - 1)) : 0;
      for (Integer K = 0; K < N; ++K) {
        // Reported only when more than one image is drawn: with 4 images, step 1 reports 25.
        if (OnDrawProgress && N > 1) OnDrawProgress(this, Integer(double(K) / N * 100), P);
        if (IsImageVisible(P)) {
          TImageRecord* Rec = Record(P);
          // Others than the selected image load in the background when the
          // pool has threads; drawn empty until they are in.
          bool Ok = (Rec->Stored && !Rec->Failed) ||
                    (!Rec->Failed && P != FSelected && ThreadPoolSize > 0 && QueueLoad(P)) ||
                    (!Rec->Failed && LoadImage(P));
          if (!Ok && FRemoveCorrupted) {
            // Deleting shifts every later index and the layout, so the pass starts over from the
            // beginning.
            DeleteImage(P);
            ComputeLayout();
            Restart = true;
            break;
          }
          bool Selected = P == FSelected || (FEnableMultiSelect && IsMultiSelected(P));
          DrawThumbnail(Canvas, Record(P), P,
                        Selected && FVisibleSelection && FDisplayMode == mdGrid);
        }
        P = P + 1 >= Count ? 0 : P + 1;
      }
    }
  }
  if (OnDrawProgress && N > 1) OnDrawProgress(this, 100, 0);
  PaintAround(Canvas);
  RestoreDC(DC, Saved);
}

// The normal style draws the wallpaper once at the origin and excludes it so the fill does not
// cover it. Stretch and tile cover the client area and return. A tile of zero size falls through
// to the plain background fill. All drawing honours the clip left by the cells.
void TPictorMView::PaintAround(TCanvas* Canvas) {
  TRect Client{0, 0, GetClientWidth(), GetClientHeight()};
  TGraphic* Paper = FWallPaper->GetGraphic();
  if (Paper && !Paper->GetEmpty()) {
    Integer W = Paper->GetWidth();
    Integer H = Paper->GetHeight();
    switch (FWallPaperStyle) {
      case pxwoNormal:
        Canvas->Draw(0, 0, Paper);
        ExcludeClipRect(Canvas->GetHandle(), 0, 0, W, H);
        break;
      case pxwoStretch:
        Canvas->StretchDraw(Client, Paper);
        return;
      case pxwoTile:
        if (W > 0 && H > 0) {
          for (Integer Y = 0; Y < Client.Bottom; Y += H)
            for (Integer X = 0; X < Client.Right; X += W) Canvas->Draw(X, Y, Paper);
          return;
        }
        break;
    }
  }
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->GetBrush()->SetColor(GetBackground());
  Canvas->FillRect(Client);
}

void TPictorMView::ExcludeFrame(TCanvas* Canvas, Integer L, Integer T, Integer N) {
  // Removes the cell plus N pixels on every side from the clip, so later fills leave the cell and
  // its frame intact.
  ExcludeClipRect(Canvas->GetHandle(), L - N, T - N, L + FThumbWidth + N, T + FThumbHeight + N);
}

void TPictorMView::DrawCaption(TCanvas* Canvas, TPxMText* Caption, bool Selected, Integer X,
                               Integer Y) {
  Canvas->SetFont(Caption->GetFont());
  Canvas->GetBrush()->SetStyle(bsSolid);
  // Only the ACD selection style recolours captions; otherwise the caption keeps its own font
  // colour and background.
  if (Selected && FSelectionStyle == pxssACD) {
    Canvas->GetFont()->SetColor(clHighlightText);
    Canvas->GetBrush()->SetColor(clHighlight);
  } else {
    Canvas->GetBrush()->SetColor(Caption->Background);
  }
  Canvas->TextOut(X, Y, Caption->Text);
}

void TPictorMView::DrawThumbnail(TCanvas* Canvas, TImageRecord* Rec, Integer Index,
                                 bool Selected) {
  // The clip is saved so everything up to the restore is confined to the cell.
  TLoadLockGuard Guard;
  HDC DC = Canvas->GetHandle();
  Integer L = Rec->X - FViewX;
  Integer T = Rec->Y - FViewY;
  if (OnBeforeImageDraw) OnBeforeImageDraw(this, Index, L, T, Canvas);
  // Everything of the cell stays inside it, however large its parts.
  Integer Saved = SaveDC(DC);
  IntersectClipRect(DC, L, T, L + FThumbWidth, T + FThumbHeight);
  TPxMText* Gap = Rec->Texts[2].get();
  Integer G = 0;
  if (!Gap->Text.empty()) {
    Canvas->SetFont(Gap->GetFont());
    G = Canvas->TextHeight(Gap->Text);
  }
  // The picture's height is the cell minus both gaps and the lower caption: a cell of 120, gaps 4
  // and 4 and a caption of 14 leave 98.
  Integer H = FThumbHeight - (FBottomGap + FUpperGap + G);
  TColor Around = Selected && FSelectionStyle == pxssACD ? clHighlight
                  : FDrawImageBackground                 ? Rec->Background
                                                         : ThumbnailsBackground;
  Integer X = L, Y = T, W = 0, V = 0;
  if (Rec->Stored) {
    auto Place = [&] {
      // Signed centring: a picture larger than its cell is clipped to it.
      X = L + (FThumbWidth - W) / 2;
      Y = (H - V) / 2 + FUpperGap + T;
    };
    // A display copy was already drawn at its final size, so it is blitted one to one without
    // resampling.
    if (Rec->Display) {
      W = FDisplayCache->WidthOfItem(Rec->Display);
      V = FDisplayCache->HeightOfItem(Rec->Display);
      Place();
      const BITMAPINFO* Info = FDisplayCache->GetItemBitmapInfo(Rec->Display);
      Byte* Bits = FDisplayCache->GetItemBits(Rec->Display);
      if (Info && Bits)
        CallDrawDibDraw(FDrawDib, DC, X, Y, W, V, &Info->bmiHeader, Bits, 0, 0, W, V, 0);
    } else {
      Integer SW = FImageCache->WidthOfItem(Rec->Stored);
      Integer SH = FImageCache->HeightOfItem(Rec->Stored);
      Integer Bpp = FImageCache->BitCountOfItem(Rec->Stored);
      // Shrinks to fit when the picture is larger than its area, or always with AlwaysFit: 400x300
      // into 96 by 80 becomes 96x72. Smaller pictures keep their own size.
      if (AlwaysFit || SW > FThumbWidth || SH > H) {
        TSize Fit = FitThumbSize(SW, SH, FThumbWidth, std::max(1, H));
        W = Fit.cx;
        V = Fit.cy;
      } else {
        W = SW;
        V = SH;
      }
      Place();
      const BITMAPINFO* Info = FImageCache->GetItemBitmapInfo(Rec->Stored);
      Byte* Bits = FImageCache->GetItemBits(Rec->Stored);
      if (Info && Bits) {
        BITMAPINFOHEADER Header = Info->bmiHeader;
        std::vector<Byte> Averaged;
        const void* Source = Bits;
        Integer FromW = SW, FromH = SH;
        // The header is rewritten to describe the 24-bit buffer at the target size, so DrawDib
        // copies it one to one.
        if (Bpp == 1 && (W < SW || V < SH)) {
          // A shrunk 1-bit picture reads better averaged to grey.
          Averaged = StretchBilevelDIBToRGB(Bits, SW, SH, V, W, SH - 1, SW - 1, 0, 0);
          Header.biWidth = W;
          Header.biHeight = V;
          Header.biBitCount = 24;
          Header.biClrUsed = 0;
          Header.biSizeImage = 0;
          Source = Averaged.data();
          FromW = W;
          FromH = V;
        }
        // The picture is rendered once at its drawn size into the display cache, so later paints
        // take the display-copy path.
        if (KeepDisplayCopies) {
          TBitmap Copy;
          Copy.SetPixelFormat(pf24bit);
          Copy.SetWidth(W);
          Copy.SetHeight(V);
          CallDrawDibDraw(FDrawDib, Copy.GetCanvas()->GetHandle(), 0, 0, W, V, &Header, Source,
                          0, 0, FromW, FromH, 0);
          TPxBitmap Wrapped;
          Wrapped.AttachTBitmap(&Copy, false);
          Rec->Display = FDisplayCache->AddPxBitmap(&Wrapped);
          Wrapped.AttachTBitmap(nullptr, false);
          if (Rec->Display && !Rec->Display->View) {
            // Unmapped, the copy holds no pixels: draw from the image again next time.
            FDisplayCache->Delete(Rec->Display);
            Rec->Display = nullptr;
          }
          if (Rec->Display) ++FDisplayCopiesMade;
          // The store may have moved the image cache's views: read again.
          Info = FImageCache->GetItemBitmapInfo(Rec->Stored);
          Bits = FImageCache->GetItemBits(Rec->Stored);
          if (Averaged.empty()) Source = Bits;
        }
        if (Source)
          CallDrawDibDraw(FDrawDib, DC, X, Y, W, V, &Header, Source, 0, 0, FromW, FromH, 0);
      }
    }
    // Only the four strips around the picture are filled (left, right, above and below), so the
    // picture itself is never painted over.
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(Around);
    Canvas->FillRect(TRect{L, T, X, T + FThumbHeight});
    Canvas->FillRect(TRect{X + W, T, L + FThumbWidth, T + FThumbHeight});
    Canvas->FillRect(TRect{X, T, X + W, Y});
    Canvas->FillRect(TRect{X, Y + V, X + W, T + FThumbHeight});
  } else {
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(Selected && FSelectionStyle == pxssACD ? clHighlight
                                                                          : ThumbnailsBackground);
    // Unloaded cells are filled whole; a queued image shows only this fill until its load
    // completes.
    Canvas->FillRect(TRect{L, T, L + FThumbWidth, T + FThumbHeight});
    if (Rec->Failed) {
      // The store had no room even for the placeholder: draw it directly.
      TPxBitmap Wrong;
      DrawWrongImage(&Wrong, Index);
      TBitmap Shown;
      Wrong.AssignToTBitmap(&Shown);
      if (Shown.GetWidth() > 0 && Shown.GetHeight() > 0)
        Canvas->Draw(L + (FThumbWidth - Shown.GetWidth()) / 2,
                     T + (FThumbHeight - Shown.GetHeight()) / 2, &Shown);
    }
  }
  // Texts[0] is centred on the top edge, Texts[2] sits above the bottom gap, and Texts[1] is a
  // filled band across the bottom. B keeps the band height plus 3 for the ACD frames.
  TPxMText* Top = Rec->Texts[0].get();
  if (!Top->Text.empty()) {
    Canvas->SetFont(Top->GetFont());
    Integer TW = Canvas->TextWidth(Top->Text);
    DrawCaption(Canvas, Top, Selected, L + (FThumbWidth - TW) / 2, T);
  }
  if (!Gap->Text.empty()) {
    Canvas->SetFont(Gap->GetFont());
    Integer TW = Canvas->TextWidth(Gap->Text);
    DrawCaption(Canvas, Gap, Selected, L + (FThumbWidth - TW) / 2,
                T + FThumbHeight - FBottomGap - G);
  }
  TPxMText* Band = Rec->Texts[1].get();
  Integer B = 0;
  if (!Band->Text.empty()) {
    Canvas->SetFont(Band->GetFont());
    Integer TW = Canvas->TextWidth(Band->Text);
    Integer TH = Canvas->TextHeight(Band->Text);
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(Selected && FSelectionStyle == pxssACD ? clHighlight
                                                                          : Band->Background);
    Canvas->FillRect(TRect{L, T + FThumbHeight - TH - 1, L + FThumbWidth, T + FThumbHeight});
    DrawCaption(Canvas, Band, Selected, L + (FThumbWidth - TW - 2) / 2 + 1,
                T + FThumbHeight - TH - 1);
    B = TH + 3;
  }
  // ACD style frames the picture, the area above the band (only when gaps or a lower caption
  // exist) and the band.
  if (FStyle == pxmsACD) {
    if (Rec->Stored && W > 0 && V > 0)
      Draw3DFrame(Canvas, X, Y, X + W - 1, Y + V - 1, clWhite, TColor(0x808080));
    if (FBottomGap + FUpperGap > 0 || !Gap->Text.empty())
      Draw3DFrame(Canvas, L, T, L + FThumbWidth - 1, T + FThumbHeight - B - 1, clBlack, clWhite);
    if (B > 0)
      Draw3DFrame(Canvas, L, T + FThumbHeight - B + 2, L + FThumbWidth - 1, T + FThumbHeight - 1,
                  clWhite, TColor(0x808080));
  }
  // The cell clip is lifted here, so OnImageDraw and the frames may draw outside the cell.
  RestoreDC(DC, Saved);
  if (OnImageDraw) OnImageDraw(this, Index, L, T, Canvas);
  auto Frame = [&](TColor Color, Integer N) {
    TPen* Pen = Canvas->GetPen();
    Pen->SetStyle(psSolid);
    Pen->SetWidth(1);
    Pen->SetColor(Color);
    Canvas->GetBrush()->SetStyle(bsClear);
    for (Integer J = 1; J <= N; ++J)
      Canvas->Rectangle(L - J, T - J, L + FThumbWidth + J, T + FThumbHeight + J);
    ExcludeFrame(Canvas, L, T, N);
  };
  // Rings are drawn from 1 to N pixels outside the cell. The border frame comes second and paints
  // over the inner selection rings. Even with a border width of 0 it still excludes the cell from
  // the clip.
  if (Selected && FSelectionStyle == pxssAround) Frame(FSelectionColor, Focused() ? FSelectionWidth : 1);
  Frame(FThumbnailsBorderColor, FThumbnailsBorderWidth);
}

// --- Properties --------------------------------------------------------------------

void TPictorMView::SetBackground(TColor Color) {
  TPxView::SetBackground(Color);
  Update();
}

// A cell's pitch (its size and border) stays at least one pixel: the
// layout, hit testing and scrolling divide by it.

void TPictorMView::SetThumbWidth(Integer Value) {
  // The width stays at least 1 and keeps the pitch at least 1: with a border of -10, a value of 5
  // becomes 11.
  FThumbWidth = std::max({1, Value, 1 - FHorizBorder});
  FlushDisplayCache();
  Update();
}

void TPictorMView::SetThumbHeight(Integer Value) {
  FThumbHeight = std::max({1, Value, 1 - FVertBorder});
  FlushDisplayCache();
  Update();
}

void TPictorMView::SetHorizBorder(Integer Value) {
  // A negative border is allowed only as far as the pitch stays 1: thumb 96 with -200 gives -95.
  FHorizBorder = std::max(Value, 1 - FThumbWidth);
  Update();
}
void TPictorMView::SetVertBorder(Integer Value) {
  FVertBorder = std::max(Value, 1 - FThumbHeight);
  Update();
}
void TPictorMView::SetBottomGap(Integer Value) { FBottomGap = Value; Update(); }
void TPictorMView::SetUpperGap(Integer Value) { FUpperGap = Value; Update(); }
void TPictorMView::SetVisibleSelection(bool Value) { FVisibleSelection = Value; Update(); }
void TPictorMView::SetDisplayMode(TPxMDisplayMode Value) {
  // Play keeps single mode; the mode given now is the one play restores.
  if (FPlaying) {
    FSavedDisplayMode = Value;
    return;
  }
  FDisplayMode = Value;
  Update();
}
void TPictorMView::SetGridWidth(Integer Value) { FGridWidth = Value; Update(); }
void TPictorMView::SetSelectionWidth(Integer Value) { FSelectionWidth = Value; Update(); }
void TPictorMView::SetSelectionColor(TColor Value) { FSelectionColor = Value; Update(); }
void TPictorMView::SetRemoveCorrupted(bool Value) { FRemoveCorrupted = Value; Update(); }
void TPictorMView::SetDrawImageBackground(bool Value) { FDrawImageBackground = Value; Update(); }

void TPictorMView::SetImageCacheSize(Integer Value) {
  // The image cache is also used by the loading code, which holds the same lock.
  FImageCacheSize = std::max(1, Value);
  TLoadLockGuard Guard;
  FImageCache->SetMaxMappedItems(FImageCacheSize);
}

void TPictorMView::SetStyle(TPxMStyle Value) {
  // Setting the same value again skips the relayout and repaint.
  if (Value == FStyle) return;
  FStyle = Value;
  Update();
}

void TPictorMView::SetSelectionStyle(TPxSStyle Value) {
  if (Value == FSelectionStyle) return;
  FSelectionStyle = Value;
  Update();
}

void TPictorMView::SetThumbnailsBorderWidth(Integer Value) {
  if (Value == FThumbnailsBorderWidth) return;
  FThumbnailsBorderWidth = Value;
  Update();
}

void TPictorMView::SetThumbnailsBorderColor(TColor Value) {
  if (Value == FThumbnailsBorderColor) return;
  FThumbnailsBorderColor = Value;
  Update();
}

void TPictorMView::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  // Only bars that are no longer wanted are hidden here; UpdateScrollBar in Update shows the
  // wanted ones.
  if (GetParent() && HandleAllocated()) {
    if (Value != ssHorizontal && Value != ssBoth) ShowScrollBar(GetHandle(), SB_HORZ, FALSE);
    if (Value != ssVertical && Value != ssBoth) ShowScrollBar(GetHandle(), SB_VERT, FALSE);
  }
  Update();
}

void TPictorMView::SetWallPaper(TPicture* Value) {
  FWallPaper->Assign(Value);
  Update();
}

void TPictorMView::SetWallPaperStyle(TPxWallPaperStyle Value) {
  if (Value == FWallPaperStyle) return;
  FWallPaperStyle = Value;
  Update();
}

}  // namespace imaging
