// TCanvas: drawing with a font, a pen and a brush on a device context —
// one the canvas makes itself (a bitmap's canvas) or one handed to it. The
// canvas selects its font, pen and brush into the context when a drawing
// call needs them; every drawing call is bracketed by Changing and Changed,
// which fire OnChanging and OnChange (a bitmap's canvas thereby reports
// drawing to its bitmap). Lock serialises threads that share a canvas.
#pragma once

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>

#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/persist.h"

namespace plat {

class TGraphic;
class TBitmap;

enum TCanvasStates : uint8_t { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = TSet<TCanvasStates>;
inline constexpr TCanvasState csAllValid{csHandleValid, csFontValid, csPenValid, csBrushValid};

class TCanvas : public TPersistent {
  PLAT_DECLARE_CLASS(TCanvas, TPersistent)
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context, made when the canvas makes its own (raises
  // EInvalidOperation "Canvas does not allow drawing" when it has none).
  HDC GetHandle();
  // Draws on a foreign device context from now on (0 detaches it); the
  // objects the canvas selected into the previous one are taken out again.
  void SetHandle(HDC Value);
  bool HandleAllocated() const { return FHandle != nullptr; }

  TFont* GetFont() { return FFont; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TPen* GetPen() { return FPen; }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TBrush* GetBrush() { return FBrush; }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  TCopyMode GetCopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }

  void MoveTo(Integer X, Integer Y);
  void LineTo(Integer X, Integer Y);
  TPoint GetPenPos();
  void SetPenPos(const TPoint& Value) { MoveTo(Value.X, Value.Y); }
  void Polygon(std::span<const TPoint> Points);
  void Polygon(std::initializer_list<TPoint> Points) { Polygon(std::span(Points)); }
  void Polyline(std::span<const TPoint> Points);
  void Polyline(std::initializer_list<TPoint> Points) { Polyline(std::span(Points)); }
  void Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  // Fills with the brush, without an outline.
  void FillRect(const TRect& Rect);
  // A one-pixel frame in the brush.
  void FrameRect(const TRect& Rect);
  // The inverting dotted frame of a focused item; drawing it twice
  // restores the pixels.
  void DrawFocusRect(const TRect& Rect);
  // Pixels[X, Y]: a plain colour, or -1 (CLR_INVALID) outside the surface.
  TColor GetPixel(Integer X, Integer Y);
  void SetPixel(Integer X, Integer Y, TColor Color);
  // The bounding box of the area drawing may touch.
  TRect GetClipRect();

  // Text in the font with its top-left at (X, Y), on the brush colour
  // unless the brush is clear; the pen position moves to the text's end.
  void TextOut(Integer X, Integer Y, const std::string& Text);
  // Text at (X, Y) clipped to Rect; a brush that is not clear fills Rect.
  void TextRect(const TRect& Rect, Integer X, Integer Y, const std::string& Text);
  // The unturned size of the text in the font.
  TSize TextExtent(const std::string& Text);
  Integer TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
  Integer TextHeight(const std::string& Text) { return TextExtent(Text).cy; }
  // ExtTextOut options added to every text call (ETO_...).
  Integer GetTextFlags() const { return FTextFlags; }
  void SetTextFlags(Integer Value) { FTextFlags = Value; }

  // Draws a graphic at (X, Y) at its own size, or stretched into Rect,
  // through the graphic's Draw. Nil and empty graphics draw nothing.
  void Draw(Integer X, Integer Y, TGraphic* Graphic);
  void StretchDraw(const TRect& Rect, TGraphic* Graphic);
  // Copies (stretching) the Source rectangle of another canvas to Dest with
  // CopyMode as the raster operation.
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  // Copies the Source rectangle of a bitmap to Dest, painting the brush
  // where the bitmap has Color. A monochrome bitmap paints the brush where
  // its bits are set (white) and leaves Dest where they are clear.
  void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);

  // Takes the font, pen and brush out of the device context; the next
  // drawing call selects them again.
  void Refresh();

  // A canvas shared between threads is drawn on under Lock. Locks nest on
  // one thread.
  void Lock();
  bool TryLock();
  void Unlock();
  Integer GetLockCount() const { return FLockCount.load(); }

  // Bracket every change of the canvas's pixels.
  virtual void Changing();
  virtual void Changed();

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  // Makes sure the device context and the selected objects named are in
  // place.
  void RequiredState(TCanvasState ReqState);

 protected:
  // Called when a drawing call needs a device context and there is none;
  // canvases that make their own override it and call SetHandle.
  virtual void CreateHandle() {}

  TCanvasState State;
  HDC FHandle = nullptr;

 private:
  friend class TBitmap;
  void SelectFont();
  void SelectPen();
  void SelectBrush();
  void DeselectHandles();
  void FontChanged(TObject* Sender);
  void PenChanged(TObject* Sender);
  void BrushChanged(TObject* Sender);

  TFont* FFont;
  TPen* FPen;
  TBrush* FBrush;
  TPoint FPenPos;
  TCopyMode FCopyMode = cmSrcCopy;
  Integer FTextFlags = 0;
  std::recursive_mutex FLock;
  std::atomic<Integer> FLockCount{0};
};

}  // namespace plat
