// Rendering a frame into its cached bitmap and transparency mask, or into
// a bitmap of the caller's, and drawing a rendering onto a canvas.

#include "gif/gif_render.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include "gif/gif_color_lookup.h"
#include "gif/gif_common.h"
#include "gif/gif_dib.h"
#include "gif/gif_dither.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_records.h"
#include "gif/gif_subimage.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/numeric.h"
#include "platform/rtl/syserror.h"

namespace gif {

bool MaskedStretchBlt(HDC DstDC, Integer DstX, Integer DstY, Integer DstW, Integer DstH, HDC SrcDC,
                      Integer SrcX, Integer SrcY, Integer SrcW, Integer SrcH, HDC MaskDC,
                      Integer MaskX, Integer MaskY) {
  // The drawing layer chooses source or destination per pixel in one pass,
  // so copies with and without stretching come out alike.
  TransparentStretchBlt(DstDC, DstX, DstY, DstW, DstH, SrcDC, SrcX, SrcY, SrcW, SrcH, MaskDC, MaskX,
                        MaskY);
  return true;
}

namespace {

// The transparency mask in memory: one bit per pixel, rows padded to 16
// bits, the leftmost pixel in the highest bit, set where the pixel is
// transparent.
class TMaskBits {
 public:
  // Rows are padded to 16 bits, the word alignment CreateBitmap expects: width 20 takes 4 bytes a
  // row. Bits start clear, so every pixel is opaque until set.
  TMaskBits(Integer Width, Integer Height)
      : FWidth(Width),
        FHeight(Height),
        FRowBytes(AlignedRowBytes(Width, 1, 16)),
        FBits(static_cast<size_t>(FRowBytes * Height), 0) {}

  void Set(Integer X, Integer Y) {
    // X 10 sets bit 0x20 of the row's second byte.
    FBits[static_cast<size_t>(Y * FRowBytes + X / 8)] |= static_cast<Byte>(0x80 >> (X & 7));
    FAny = true;
  }

  // The monochrome bitmap of the bits; 0 when no bit is set.
  HBITMAP MakeBitmap() const {
    // A frame whose transparent index never occurs gets no mask, so it is drawn unmasked.
    if (!FAny) return nullptr;
    return GDICheck(CreateBitmap(FWidth, FHeight, 1, 1, FBits.data()));
  }

 private:
  Integer FWidth, FHeight;
  int64_t FRowBytes;
  std::vector<Byte> FBits;
  bool FAny = false;
};

// The colours of raster indexes. An index beyond the map's entries takes
// entry 0 (black for an empty map); the first such index is reported.
class TIndexColors {
 public:
  // The table is filled once, so an index beyond the map reads the fallback, never past the map's
  // data.
  explicit TIndexColors(TGIFColorMap* Map) : FMap(Map), FCount(Map->GetCount()) {
    const TGIFColor Fallback = FCount > 0 ? Map->GetData()[0] : TGIFColor{0, 0, 0};
    for (Integer i = 0; i < MaxColors; ++i)
      FColors[static_cast<size_t>(i)] = i < FCount ? Map->GetData()[i] : Fallback;
  }

  const TGIFColor& operator[](Byte Index) {
    // Only the first bad index met by this table is reported.
    if (Index >= FCount && !FWarned) {
      FWarned = true;
      FMap->ReportWarning(1, sBadColorIndex);
    }
    return FColors[Index];
  }

 private:
  TGIFColorMap* FMap;
  Integer FCount;
  bool FWarned = false;
  std::array<TGIFColor, MaxColors> FColors;
};

}  // namespace

// ---- Rendering ----

TBitmap* TGIFSubImage::GetBitmap() {
  // A frame renders once: a held rendering or an empty frame returns at once. Finish reports the
  // end and, when the document's palette changed, tells the document so; it runs on every path,
  // with 0 for an abort, which leaves FBitmap unset, and before any other error is rethrown.
  if (FBitmap != nullptr || IsEmpty()) return FBitmap;
  Progress(psStarting, 0, false, sRendering);
  const auto Finish = [this](Byte Percent) {
    const bool Redraw = FImage != nullptr && FImage->GetPaletteModified();
    Progress(psEnding, Percent, Redraw, sRendering);
    if (Redraw) FImage->Changed(this);
  };
  Byte Percent = 100;
  try {
    Byte TransparentIndex;
    const bool MakeMask = StartMask(TransparentIndex);
    HBITMAP Mask = nullptr;
    TBitmap* Bitmap = FImage != nullptr && FImage->UseDither()
                          ? RenderDithered(MakeMask, TransparentIndex, Mask, true)
                          : Render(MakeMask, TransparentIndex, Mask, true);
    if (MakeMask) SetMaskBitmap(Mask);
    SetRendering(Bitmap);
  } catch (const EAbort&) {
    // A silent abort leaves the frame without a rendering.
    Percent = 0;
  } catch (...) {
    Finish(0);
    throw;
  }
  Finish(Percent);
  return FBitmap;
}

// Reports every 32nd row, never row 0: row 64 of 256 gives 25.
void TGIFSubImage::RowProgress(Integer Row, const char* Msg) {
  if (Row > 0 && Row % 32 == 0)
    Progress(psRunning, static_cast<Byte>(int64_t{Row} * 100 / GetHeight()), false, Msg);
}

bool TGIFSubImage::StartMask(Byte& TransparentIndex) {
  // FNeedMask is cleared here so the mask is built once per request; a mask needs a graphic
  // control to name the index.
  const bool MakeMask = FNeedMask && FTransparent && FGraphicControl != nullptr;
  FNeedMask = false;
  TransparentIndex = MakeMask ? FGraphicControl->GetTransparentColorIndex() : 0;
  return MakeMask;
}

void TGIFSubImage::SetMaskBitmap(HBITMAP Mask) {
  // Takes the mask over and deletes the one it replaces.
  if (FMask != nullptr) DeleteObject(FMask);
  FMask = Mask;
}

void TGIFSubImage::RenderColors(std::array<uint32_t, 256>& Colors) const {
  Colors.fill(0);
  if (FImage != nullptr && FImage->UseDither()) {
    // The web palette, in the order WebSafePalette gives it.
    Integer i = 0;
    // Index 36r + 6g + b holds the colour at 51 per step: index 51 (r 1, g 2, b 3) is 0x336699;
    // entries 216 to 255 stay black.
    for (uint32_t r = 0; r < 6; ++r)
      for (uint32_t g = 0; g < 6; ++g)
        for (uint32_t b = 0; b < 6; ++b) Colors[size_t(i++)] = (51 * r << 16) | (51 * g << 8) | 51 * b;
    return;
  }
  // The maps the palettes of GetPalette are made from, in the same order:
  // the local map, the document's global map, or the first frame's map.
  const TGIFColorMap* Map = FColorMap;
  // Raises when the fallback would be this frame or a frame without colours; with no document, or
  // no frames and no global map, the empty local map leaves every colour black.
  if (Map->GetCount() == 0 && FImage != nullptr) {
    TGIFImageList* Frames = FImage->GetImages();
    if (FImage->GetGlobalColorMap()->GetCount() > 0) {
      Map = FImage->GetGlobalColorMap();
    } else if (Frames->GetCount() > 0) {
      TGIFSubImage* First = Frames->FrameAt(0);
      if (First == this || First->FColorMap->GetCount() == 0) RaiseGIFException(sNoColorTable);
      Map = First->FColorMap;
    }
  }
  const Integer Count = std::min<Integer>(Map->GetCount(), MaxColors);
  for (Integer i = 0; i < Count; ++i) Colors[size_t(i)] = RgbOf(Map->GetData()[i]);
}

// Renders into the caller's bitmap at 32 bits instead of the cached one. The caller's old mask is
// deleted first, so after false Mask is null. In dither mode Emit gets web indexes that match
// RenderColors' web order, otherwise raster indexes; the mask always comes from the raster
// indexes.
bool TGIFSubImage::RenderInto(TBitmap* Target, HBITMAP& Mask) {
  if (Mask != nullptr) DeleteObject(Mask);
  Mask = nullptr;
  if (IsEmpty()) return false;
  const Integer W = GetWidth(), H = GetHeight();
  std::array<uint32_t, 256> Colors;
  RenderColors(Colors);
  const bool MakeMask = FTransparent && FGraphicControl != nullptr;
  const Byte TransparentIndex = MakeMask ? FGraphicControl->GetTransparentColorIndex() : 0;
  // Only a new size makes new pixels; the same size writes over the old.
  Target->SetPixelFormat(pf32bit);
  Target->SetSize(W, H);
  std::optional<TMaskBits> Bits;
  if (MakeMask) Bits.emplace(W, H);
  const auto Emit = [&](Integer y, const Byte* Indexes) {
    const Byte* Src = RasterRow(y);
    auto* Dst = static_cast<uint32_t*>(Target->GetScanLine(y));
    for (Integer x = 0; x < W; ++x) {
      Dst[x] = Colors[Indexes[x]];
      if (MakeMask && Src[x] == TransparentIndex) Bits->Set(x, y);
    }
  };
  if (FImage != nullptr && FImage->UseDither())
    DitherRows(MakeMask, TransparentIndex, false, Emit);
  else
    for (Integer y = 0; y < H; ++y) Emit(y, RasterRow(y));
  if (MakeMask) Mask = Bits->MakeBitmap();
  return true;
}

// An 8-bit copy of the raster indexes on RenderPalette; the caller owns the result. Report adds
// row progress.
TBitmap* TGIFSubImage::Render(bool MakeMask, Byte TransparentIndex, HBITMAP& MaskBitmap,
                              bool Report) {
  const Integer W = GetWidth(), H = GetHeight();
  auto Result = std::make_unique<TBitmap>();
  TDIBWriter Writer(Result.get(), pf8bit, W, H, RenderPalette());
  std::optional<TMaskBits> Mask;
  if (MakeMask) Mask.emplace(W, H);
  for (Integer y = 0; y < H; ++y) {
    if (Report) RowProgress(y, sRendering);
    const Byte* Src = RasterRow(y);
    std::memcpy(Writer.ScanLine(y), Src, static_cast<size_t>(W));
    if (MakeMask)
      for (Integer x = 0; x < W; ++x)
        if (Src[x] == TransparentIndex) Mask->Set(x, y);
  }
  Writer.Finish();
  if (MakeMask) MaskBitmap = Mask->MakeBitmap();
  return Result.release();
}

void TGIFSubImage::DitherRows(bool MakeMask, Byte TransparentIndex, bool Report,
                              const std::function<void(Integer, const Byte*)>& Emit) {
  const Integer W = GetWidth(), H = GetHeight();
  // Each pixel's map colour is dithered by the Floyd-Steinberg ditherer onto the web lookup, so
  // the indexes Emit gets are web indexes.
  TNetscapeColorLookup Lookup;
  TFloydSteinbergDitherer Ditherer(W, &Lookup);
  TIndexColors Colors(EffectiveColorMap());
  std::vector<Byte> Row(static_cast<size_t>(W), 0);
  Byte FillIndex = 0;
  if (MakeMask) {
    // One above the web index of an exact web colour; kept as the files
    // written with it have it.
    const TGIFColor& c = Colors[TransparentIndex];
    // Web colour 51, 102, 153 has web index 51, so its fill index is 52; white gives 216.
    FillIndex =
        static_cast<Byte>((MulDiv(36, c.Red, 51) + MulDiv(6, c.Green, 51) + c.Blue / 51 + 1) % 256);
  }
  for (Integer y = 0; y < H; ++y) {
    if (Report) RowProgress(y, sRendering);
    const Byte* Src = RasterRow(y);
    // Transparent pixels are never written below, so they keep the fill index on every row.
    if (MakeMask) std::memset(Row.data(), FillIndex, Row.size());
    for (Integer x = Ditherer.GetPosition(); x >= 0 && x < W; x = Ditherer.GetPosition()) {
      // The ditherer moves on past a transparent pixel without dithering it.
      if (MakeMask && Src[x] == TransparentIndex) {
        Ditherer.SkipPixel();
        continue;
      }
      const TGIFColor& c = Colors[Src[x]];
      Byte R, G, B;
      Row[size_t(x)] = Ditherer.DitherPixel(c.Red, c.Green, c.Blue, R, G, B);
    }
    Ditherer.StartNextRow();
    Emit(y, Row.data());
  }
}

TBitmap* TGIFSubImage::RenderDithered(bool MakeMask, Byte TransparentIndex, HBITMAP& MaskBitmap,
                                      bool Report) {
  const Integer W = GetWidth(), H = GetHeight();
  auto Result = std::make_unique<TBitmap>();
  TDIBWriter Writer(Result.get(), pf8bit, W, H, RenderPalette());
  std::optional<TMaskBits> Mask;
  if (MakeMask) Mask.emplace(W, H);
  // The mask comes from the raster indexes, not the dithered ones.
  DitherRows(MakeMask, TransparentIndex, Report, [&](Integer y, const Byte* Indexes) {
    std::memcpy(Writer.ScanLine(y), Indexes, static_cast<size_t>(W));
    if (!MakeMask) return;
    const Byte* Src = RasterRow(y);
    for (Integer x = 0; x < W; ++x)
      if (Src[x] == TransparentIndex) Mask->Set(x, y);
  });
  Writer.Finish();
  if (MakeMask) MaskBitmap = Mask->MakeBitmap();
  return Result.release();
}

// While a mask is still wanted, the rendering is dropped and made again so StartMask builds it;
// null afterwards means no pixel had the transparent index.
bool TGIFSubImage::MaskReady() {
  if (FNeedMask && FTransparent) {
    FreeBitmap();
    GetBitmap();
  }
  return FMask != nullptr;
}

void TGIFSubImage::SetRendered(bool Value) {
  if (Value)
    GetBitmap();
  else
    FreeBitmap();
}

// A null Value only frees the rendering.
void TGIFSubImage::SetBitmap(TBitmap* Value) {
  FreeBitmap();
  if (Value != nullptr) Assign(Value);
}

void TGIFSubImage::AssignTo(TPersistent* Dest) {
  // A bitmap gets the frame's rendering; an empty frame has none.
  if (auto* Bitmap = dynamic_cast<TBitmap*>(Dest)) {
    Bitmap->Assign(GetBitmap());
    return;
  }
  inherited::AssignTo(Dest);
}

// ---- Drawing ----

TSize TGIFSubImage::ScreenSize() const {
  // With no document, the screen ends at the frame's right and bottom edges.
  if (FImage != nullptr) return TSize{FImage->GetWidth(), FImage->GetHeight()};
  return TSize{GetLeft() + GetWidth(), GetTop() + GetHeight()};
}

TRect TGIFSubImage::PlacementIn(const TRect& Rect) const {
  const TSize Screen = ScreenSize();
  // The frame's edges are scaled by Rect's size over the screen's: screen 100 wide, frame at 20
  // and 30 wide, Rect 200 wide from 0 gives 40 to 100.
  return TRect{Rect.Left + MulDiv(GetLeft(), Rect.Width(), Screen.cx),
               Rect.Top + MulDiv(GetTop(), Rect.Height(), Screen.cy),
               Rect.Left + MulDiv(GetLeft() + GetWidth(), Rect.Width(), Screen.cx),
               Rect.Top + MulDiv(GetTop() + GetHeight(), Rect.Height(), Screen.cy)};
}

void TGIFSubImage::PaintFrame(TCanvas* ACanvas, const TRect& Rect, bool ATransparent, bool Tile) {
  // Tiling takes the whole Rect, since TilePositions adds the frame's own offset.
  DrawStretched(ACanvas, Tile ? Rect : PlacementIn(Rect), ATransparent, Tile);
}

std::vector<TPoint> TGIFSubImage::TilePositions(const TRect& Rect) const {
  // A file may declare a screen smaller than its frames; its cells are then
  // the frame's own extent, so tiling always moves on.
  const TSize Screen = ScreenSize();
  const Integer StepX = Screen.cx > 0 ? Screen.cx : GetLeft() + GetWidth();
  const Integer StepY = Screen.cy > 0 ? Screen.cy : GetTop() + GetHeight();
  std::vector<TPoint> Tiles;
  if (StepX <= 0 || StepY <= 0) return Tiles;
  // Columns outer, rows inner, each tile at the frame's offset plus whole screens: Rect 0 to 250,
  // screen 100, frame left 10 gives X 10, 110 and 210. 64-bit counters keep the stepping from
  // overflowing near Rect's far edge.
  for (int64_t X = int64_t{Rect.Left} + GetLeft(); X < Rect.Right; X += StepX)
    for (int64_t Y = int64_t{Rect.Top} + GetTop(); Y < Rect.Bottom; Y += StepY)
      Tiles.push_back(TPoint{static_cast<Integer>(X), static_cast<Integer>(Y)});
  return Tiles;
}

void TGIFSubImage::DrawStretched(TCanvas* ACanvas, const TRect& Rect, bool ATransparent,
                                 bool Tile) {
  // Masked is worked out first, so a rendering that MaskReady remakes is the one GetBitmap
  // returns.
  const bool Masked = ATransparent && FTransparent && MaskReady();
  DrawRendering(ACanvas, Rect, Tile, GetBitmap(), Masked ? FMask : nullptr);
}

void TGIFSubImage::PaintRendering(TCanvas* ACanvas, const TRect& Rect, bool ATransparent,
                                  bool Tile, TBitmap* Bitmap, HBITMAP Mask) {
  // Bitmap and Mask are the caller's, as RenderInto makes them; nothing is deleted here.
  DrawRendering(ACanvas, Tile ? Rect : PlacementIn(Rect), Tile, Bitmap,
                ATransparent && FTransparent ? Mask : nullptr);
}

void TGIFSubImage::DrawRendering(TCanvas* ACanvas, const TRect& Rect, bool Tile, TBitmap* Bitmap,
                                 HBITMAP Mask) {
  if (Bitmap == nullptr) return;
  const Integer W = GetWidth(), H = GetHeight();
  if (Mask != nullptr) {
    // The mask is selected into a memory DC for the copy, and the source canvas is locked while
    // its handle is used; both are undone on the error path and the normal one alike.
    HDC MaskDC = GDICheck(CreateCompatibleDC(nullptr));
    HGDIOBJ OldMask = SelectObject(MaskDC, Mask);
    TCanvas* Source = Bitmap->GetCanvas();
    Source->Lock();
    try {
      HDC Dst = ACanvas->GetHandle();
      HDC Src = Source->GetHandle();
      if (Tile) {
        // Tiles are drawn at the frame's own size; without tiling, the rendering is stretched over
        // Rect.
        for (const TPoint& P : TilePositions(Rect))
          MaskedStretchBlt(Dst, P.X, P.Y, W, H, Src, 0, 0, W, H, MaskDC, 0, 0);
      } else {
        MaskedStretchBlt(Dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Src, 0, 0, W, H,
                         MaskDC, 0, 0);
      }
      ACanvas->Changed();
    } catch (...) {
      Source->Unlock();
      SelectObject(MaskDC, OldMask);
      DeleteDC(MaskDC);
      throw;
    }
    Source->Unlock();
    SelectObject(MaskDC, OldMask);
    DeleteDC(MaskDC);
    return;
  }
  if (Tile) {
    for (const TPoint& P : TilePositions(Rect))
      ACanvas->StretchDraw(TRect{P.X, P.Y, P.X + W, P.Y + H}, Bitmap);
  } else {
    ACanvas->StretchDraw(Rect, Bitmap);
  }
}

}  // namespace gif
