/*
 * Wraps a device context and selects the canvas's font, pen and brush into it only when a drawing
 * call needs them. State records which of the handle, font, pen and brush are currently valid.
 * RequiredState makes the handle through the virtual CreateHandle and selects only what is
 * missing. When the font, pen or brush reports a change, its flag is cleared and a stock object is
 * swapped in, so the next call picks up the edit. Each drawing method calls Changing, then
 * RequiredState, then the drawing call, then Changed. SetHandle keeps the pen position across
 * handle swaps.
 */
#include "platform/graphics/canvas.h"

#include "platform/graphics/graphics_messages.h"

#include <cstdlib>

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphic.h"
#include "platform/rtl/exceptions.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TCanvas, TPersistent, &NewObject<TCanvas>)

namespace {

// Where the source (S) is set the pattern (brush), elsewhere the
// destination stays.
constexpr DWORD ROP_DSPDxax = 0x00E20746;

// Keeps only the low 24 bits, the red, green and blue bytes of the resolved colour, for the GDI
// colour calls.
COLORREF Rgb(TColor Color) { return COLORREF(ColorToRGB(Color)) & 0xFFFFFF; }

// Locks a canvas for a scope.
class TCanvasLock {
 public:
  explicit TCanvasLock(TCanvas* Canvas) : canvas_(Canvas) { canvas_->Lock(); }
  ~TCanvasLock() { canvas_->Unlock(); }
  TCanvasLock(const TCanvasLock&) = delete;
  TCanvasLock& operator=(const TCanvasLock&) = delete;

 private:
  TCanvas* canvas_;
};

}  // namespace

// Linking each object's OnChange to this canvas is what lets later edits of the font, pen or brush
// invalidate their selection.
TCanvas::TCanvas() : FFont(new TFont()), FPen(new TPen()), FBrush(new TBrush()) {
  FFont->OnChange = TNotifyEvent(this, &TCanvas::FontChanged);
  FPen->OnChange = TNotifyEvent(this, &TCanvas::PenChanged);
  FBrush->OnChange = TNotifyEvent(this, &TCanvas::BrushChanged);
}

TCanvas::~TCanvas() {
  // Releasing the handle first swaps stock objects into the context, so the font, pen and brush
  // are no longer selected when they are deleted.
  SetHandle(nullptr);
  delete FFont;
  delete FPen;
  delete FBrush;
}

HDC TCanvas::GetHandle() {
  // OnChanging fires because a caller holding the raw handle may draw on it directly.
  Changing();
  RequiredState(csAllValid);
  return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
  if (FHandle == Value) return;
  if (FHandle != nullptr) {
    DeselectHandles();
    // The context's current position is saved here and replayed into the next handle by MoveToEx
    // below.
    FPenPos = GetPenPos();
    FHandle = nullptr;
    State.Exclude(csHandleValid);
  }
  if (Value != nullptr) {
    State.Include(csHandleValid);
    FHandle = Value;
    MoveToEx(FHandle, FPenPos.X, FPenPos.Y, nullptr);
  }
}

void TCanvas::RequiredState(TCanvasState ReqState) {
  // This is a set difference: with State {handle, font} and a request for {handle, pen, brush},
  // only the pen and brush are selected.
  TCanvasState Needed = ReqState - State;
  if (Needed.Empty()) return;
  if (Needed.Contains(csHandleValid)) {
    CreateHandle();
    // CreateHandle may leave FHandle unset; drawing then stops with EInvalidOperation instead of
    // using a null context.
    if (FHandle == nullptr) throw EInvalidOperation(sNoCanvasHandle);
  }
  // The handle must exist before any object can be selected into it, hence this order.
  if (Needed.Contains(csFontValid)) SelectFont();
  if (Needed.Contains(csPenValid)) SelectPen();
  if (Needed.Contains(csBrushValid)) SelectBrush();
}

void TCanvas::SelectFont() {
  SelectObject(FHandle, FFont->GetHandle());
  SetTextColor(FHandle, Rgb(FFont->GetColor()));
  State.Include(csFontValid);
}

void TCanvas::SelectPen() {
  SelectObject(FHandle, FPen->GetHandle());
  SetROP2(FHandle, PenModeToRop2(FPen->GetMode()));
  State.Include(csPenValid);
}

void TCanvas::SelectBrush() {
  SelectObject(FHandle, FBrush->GetHandle());
  if (FBrush->GetStyle() == bsSolid) {
    SetBkColor(FHandle, Rgb(FBrush->GetColor()));
    SetBkMode(FHandle, OPAQUE);
  } else {
    // Hatches show only their lines; the gaps keep what is below.
    SetBkColor(FHandle, ~Rgb(FBrush->GetColor()) & 0xFFFFFF);
    SetBkMode(FHandle, TRANSPARENT);
  }
  State.Include(csBrushValid);
}

void TCanvas::DeselectHandles() {
  if (FHandle == nullptr) return;
  // Stock objects are swapped in only when one of the canvas's own objects might be selected; the
  // flags are cleared either way.
  if (State.Contains(csFontValid) || State.Contains(csPenValid) || State.Contains(csBrushValid)) {
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
    SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
    SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  }
  State = State - TCanvasState{csFontValid, csPenValid, csBrushValid};
}

void TCanvas::FontChanged(TObject*) {
  // An object that is not selected needs nothing here; the next RequiredState selects it afresh.
  if (!State.Contains(csFontValid)) return;
  State.Exclude(csFontValid);
  SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
}

void TCanvas::PenChanged(TObject*) {
  if (!State.Contains(csPenValid)) return;
  State.Exclude(csPenValid);
  SelectObject(FHandle, GetStockObject(BLACK_PEN));
}

void TCanvas::BrushChanged(TObject*) {
  if (!State.Contains(csBrushValid)) return;
  State.Exclude(csBrushValid);
  SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
}

void TCanvas::Refresh() { DeselectHandles(); }

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void TCanvas::Lock() {
  // The count is changed only by the thread that holds the mutex.
  FLock.lock();
  ++FLockCount;
}

bool TCanvas::TryLock() {
  if (!FLock.try_lock()) return false;
  ++FLockCount;
  return true;
}

void TCanvas::Unlock() {
  // The count is decremented before the unlock, while the mutex is still held.
  --FLockCount;
  FLock.unlock();
}

void TCanvas::MoveTo(Integer X, Integer Y) {
  // Moving draws nothing, so neither OnChanging nor OnChange fires.
  RequiredState({csHandleValid});
  MoveToEx(FHandle, X, Y, nullptr);
  FPenPos = Point(X, Y);
}

void TCanvas::LineTo(Integer X, Integer Y) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::plat::LineTo(FHandle, X, Y);
  FPenPos = Point(X, Y);
  Changed();
}

TPoint TCanvas::GetPenPos() {
  // While a handle exists, the context's own position wins, because drawing calls such as LineTo
  // move it.
  if (FHandle != nullptr) GetCurrentPositionEx(FHandle, &FPenPos);
  return FPenPos;
}

void TCanvas::Polygon(std::span<const TPoint> Points) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::plat::Polygon(FHandle, Points.data(), int(Points.size()));
  Changed();
}

void TCanvas::Polyline(std::span<const TPoint> Points) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::plat::Polyline(FHandle, Points.data(), int(Points.size()));
  Changed();
}

void TCanvas::TextOut(Integer X, Integer Y, const std::string& Text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  ExtTextOut(FHandle, X, Y, UINT(FTextFlags), nullptr, Text.data(), UINT(Text.size()), nullptr);
  // Advancing the pen by the text's width lets a following call continue after the text.
  MoveTo(X + TextWidth(Text), Y);
  Changed();
}

void TCanvas::TextRect(const TRect& Rect, Integer X, Integer Y, const std::string& Text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  UINT Options = ETO_CLIPPED | UINT(FTextFlags);
  // A clear brush leaves whatever is behind the text; any other style first fills Rect with the
  // background colour.
  if (FBrush->GetStyle() != bsClear) Options |= ETO_OPAQUE;
  ExtTextOut(FHandle, X, Y, Options, &Rect, Text.data(), UINT(Text.size()), nullptr);
  Changed();
}

TSize TCanvas::TextExtent(const std::string& Text) {
  // Measuring changes nothing, so no change events fire.
  RequiredState({csHandleValid, csFontValid});
  TSize Result{0, 0};
  GetTextExtentPoint32(FHandle, Text.data(), int(Text.size()), &Result);
  return Result;
}

void TCanvas::Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  Changing();
  RequiredState({csHandleValid, csBrushValid, csPenValid});
  ::plat::Rectangle(FHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::plat::Ellipse(FHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::FillRect(const TRect& Rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::plat::FillRect(FHandle, &Rect, FBrush->GetHandle());
  Changed();
}

void TCanvas::FrameRect(const TRect& Rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::plat::FrameRect(FHandle, &Rect, FBrush->GetHandle());
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& Rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::plat::DrawFocusRect(FHandle, &Rect);
  Changed();
}

TColor TCanvas::GetPixel(Integer X, Integer Y) {
  RequiredState({csHandleValid});
  return TColor(::plat::GetPixel(FHandle, X, Y));
}

void TCanvas::SetPixel(Integer X, Integer Y, TColor Color) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  ::plat::SetPixel(FHandle, X, Y, Rgb(Color));
  Changed();
}

TRect TCanvas::GetClipRect() {
  RequiredState({csHandleValid});
  TRect R;
  GetClipBox(FHandle, &R);
  return R;
}

void TCanvas::Draw(Integer X, Integer Y, TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->GetEmpty()) return;
  // For example, a 16×16 graphic drawn at (10,5) is stretched into (10,5,26,21), which is its own
  // size.
  StretchDraw(Rect(X, Y, X + Graphic->GetWidth(), Y + Graphic->GetHeight()), Graphic);
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->GetEmpty()) return;
  Changing();
  RequiredState({csHandleValid});
  // Monochrome pictures draw in the canvas's colours.
  SetBkColor(FHandle, Rgb(FBrush->GetColor()));
  SetTextColor(FHandle, Rgb(FFont->GetColor()));
  Graphic->Draw(this, Rect);
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  // The source needs only its handle and brush; FCopyMode is passed to StretchBlt as the raster
  // operation.
  Canvas->RequiredState({csHandleValid, csBrushValid});
  StretchBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Canvas->FHandle,
             Source.Left, Source.Top, Source.Width(), Source.Height(), DWORD(FCopyMode));
  Changed();
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
  // Paints the canvas's brush wherever the Source part of the bitmap has Color, drawing the rest
  // of the bitmap unchanged. Both canvases stay locked for the whole operation.
  if (Bitmap == nullptr || Bitmap->GetEmpty()) return;
  TCanvasLock Guard(this);
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  TCanvas* SrcCanvas = Bitmap->GetCanvas();
  TCanvasLock SrcGuard(SrcCanvas);
  SrcCanvas->RequiredState({csHandleValid});
  HDC Src = SrcCanvas->FHandle;
  const int DestW = Dest.Width(), DestH = Dest.Height();
  const int SrcW = Source.Width(), SrcH = Source.Height();

  HPALETTE Palette = Bitmap->GetPalette();
  HPALETTE OldSrcPal = nullptr, OldDestPal = nullptr;
  if (Palette != nullptr) {
    // The bitmap's palette is selected into both contexts as a background palette so that both map
    // colours the same way.
    OldSrcPal = SelectPalette(Src, Palette, 1);
    RealizePalette(Src);
    OldDestPal = SelectPalette(FHandle, Palette, 1);
    RealizePalette(FHandle);
  }
  // With black text and white background, a monochrome source's 0 bits arrive as black and its 1
  // bits as white, so ROP_DSPDxax reads the mask exactly.
  const COLORREF OldText = SetTextColor(FHandle, RGB(0, 0, 0));
  const COLORREF OldBack = SetBkColor(FHandle, RGB(255, 255, 255));
  // A monochrome bitmap serves as its own mask: its white pixels take the brush, and Color is not
  // used.
  if (Bitmap->GetMonochrome()) {
    StretchBlt(FHandle, Dest.Left, Dest.Top, DestW, DestH, Src, Source.Left, Source.Top, SrcW, SrcH,
               ROP_DSPDxax);
  } else if (SrcW > 0 && SrcH > 0) {
    // A mask that is set where the bitmap has Color, then the bitmap, then
    // the brush through the mask.
    HBITMAP Mask = CreateBitmap(SrcW, SrcH, 1, 1, nullptr);
    HDC MaskDC = CreateCompatibleDC(nullptr);
    HGDIOBJ OldMask = SelectObject(MaskDC, Mask);
    // When a colour source is copied into a monochrome bitmap, pixels equal to the source's
    // background colour become 1, so the mask is set exactly where the bitmap has Color.
    const COLORREF SrcBack = SetBkColor(Src, Rgb(Color));
    BitBlt(MaskDC, 0, 0, SrcW, SrcH, Src, Source.Left, Source.Top, SRCCOPY);
    SetBkColor(Src, SrcBack);
    // The bitmap is drawn first; the brush then overwrites only the masked pixels.
    StretchBlt(FHandle, Dest.Left, Dest.Top, DestW, DestH, Src, Source.Left, Source.Top, SrcW, SrcH,
               SRCCOPY);
    // The mask is stretched with the same sizes as the bitmap, so its pixels line up with the copy
    // just drawn.
    StretchBlt(FHandle, Dest.Left, Dest.Top, DestW, DestH, MaskDC, 0, 0, SrcW, SrcH, ROP_DSPDxax);
    SelectObject(MaskDC, OldMask);
    DeleteDC(MaskDC);
    DeleteObject(Mask);
  }
  // The colours are restored so that later text and monochrome drawing on this canvas is not
  // affected.
  SetTextColor(FHandle, OldText);
  SetBkColor(FHandle, OldBack);
  if (Palette != nullptr) {
    SelectPalette(Src, OldSrcPal, 1);
    SelectPalette(FHandle, OldDestPal, 1);
  }
  Changed();
}

}  // namespace plat
