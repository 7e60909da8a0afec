// TBitmap: a picture of pixels that is always a device-independent bitmap,
// its rows one bottom-up block (ScanLine[Height - 1] is the block's start).
// A new bitmap has the display's format and reports pfDevice (HandleType
// bmDDB) until a pixel format or bmDIB is set. Changing the size or the
// pixel format rebuilds the pixels in place: the bitmap's handle stays the
// same object. Drawing on its canvas fires OnChange. A bitmap may be made
// and drawn on any thread; threads that share one draw under Canvas.Lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi_fwd.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"

namespace plat {

// The canvas of a bitmap: a memory device context holding the bitmap,
// made on first use and given back whenever the bitmap is rebuilt.
class TBitmapCanvas : public TCanvas {
  PLAT_DECLARE_CLASS(TBitmapCanvas, TCanvas)
  explicit TBitmapCanvas(TBitmap* Bitmap) : FBitmap(Bitmap) {}
  ~TBitmapCanvas() override;

  // Deletes the device context; the next drawing call makes a new one.
  void FreeContext();

 protected:
  void CreateHandle() override;

 private:
  TBitmap* FBitmap;
  HGDIOBJ FOldBitmap = nullptr;
  HPALETTE FOldPalette = nullptr;
};

class TBitmap : public TGraphic {
  PLAT_DECLARE_CLASS(TBitmap, TGraphic)
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // From another bitmap: its pixels, size, format, handle type, palette and
  // transparency settings (nil: an empty pfDevice bitmap). Other graphics
  // copy themselves through their AssignTo; EConvertError when they cannot.
  void Assign(TPersistent* Source) override;

  bool GetEmpty() override { return FHandle == nullptr; }
  Integer GetWidth() override { return FWidth; }
  void SetWidth(Integer Value) override { SetSize(Value, FHeight); }
  Integer GetHeight() override { return FHeight; }
  void SetHeight(Integer Value) override { SetSize(FWidth, Value); }
  // The pixels of the common top-left part are kept; new pixels take the
  // canvas's solid brush colour (white without a canvas). Raises
  // EOutOfResources when the pixels cannot be made.
  void SetSize(Integer AWidth, Integer AHeight);

  // A palette image's palette is made from its colour table and stays the
  // bitmap's; a true-colour bitmap has the palette it was given, or 0.
  HPALETTE GetPalette() override;
  // Hands the palette over to the bitmap; a palette image takes its
  // entries as its colour table (pixels keep their indexes).
  void SetPalette(HPALETTE Value) override;
  // The palette, no longer owned by the bitmap.
  HPALETTE ReleasePalette();

  // pfDevice while the bitmap has the display's format by default (bmDDB);
  // otherwise the format of its pixels (pfCustom for unusual channel
  // masks).
  TPixelFormat GetPixelFormat();
  // Converts the pixels in place: pfDevice to the display's format, pf1bit
  // to black and white, pf4bit and pf8bit to the palette (the bitmap's own
  // colour table or palette when it has one, else the standard 16 colours
  // or the halftone table; with the standard tables black gives index 0
  // and every other colour a non-zero index), pf15bit, pf16bit, pf24bit
  // and pf32bit to their true-colour layouts. Palette images widened to a
  // larger palette format keep their indexes. pfCustom raises
  // EInvalidGraphic. An empty bitmap only records the format.
  void SetPixelFormat(TPixelFormat Value);
  TBitmapHandleType GetHandleType() { return FDeviceFormat ? bmDDB : bmDIB; }
  // bmDIB keeps the pixels and reports their format; bmDDB converts to the
  // display's format (a monochrome bitmap stays monochrome).
  void SetHandleType(TBitmapHandleType Value);
  bool GetMonochrome();
  // Converts to a black-and-white or a display-format bitmap (bmDDB).
  void SetMonochrome(bool Value);

  // The bitmap object (0 when empty), owned by the bitmap.
  HBITMAP GetHandle() { return FHandle; }
  // Takes over a bitmap object, deleting the previous one. An object that
  // is not a bottom-up DIB section is rebuilt as one under the same handle
  // (HandleType bmDDB unless it was a DIB section). Raises EInvalidGraphic
  // for a handle that is not a bitmap, EInvalidGraphicOperation when a
  // bitmap to rebuild is selected into a device context.
  void SetHandle(HBITMAP Value);
  // Gives the bitmap object up, alive, to the caller; the bitmap is then
  // empty.
  HBITMAP ReleaseHandle();

  // A monochrome bitmap of the same size, set where the pixels have the
  // transparent colour; owned by the bitmap (0 when empty).
  HBITMAP GetMaskHandle();
  HBITMAP ReleaseMaskHandle();
  // tmAuto: the colour of the bottom-left pixel (white for a monochrome
  // bitmap, clNone for an empty one); tmFixed: the colour set, resolved.
  TColor GetTransparentColor();
  // clDefault selects tmAuto, any other colour tmFixed.
  void SetTransparentColor(TColor Value);
  TTransparentMode GetTransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode Value);

  // The first byte of row Row, counted from the top. Raises
  // EInvalidGraphicOperation "Scan line index out of range" outside
  // 0..Height-1.
  void* GetScanLine(Integer Row);

  TCanvas* GetCanvas();

  // A BMP file image; nothing for an empty bitmap. Loading from a stream
  // with no bytes left gives an empty bitmap; bad data raise EInvalidGraphic
  // and leave the bitmap as it was.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  // The bitmap resource ResName of the program; EResNotFound when there is
  // none, EInvalidGraphic when it is not a valid bitmap (the bitmap is then
  // left as it was).
  void LoadFromResourceName(HINSTANCE Instance, const std::string& ResName);
  // CF_BITMAP with an HBITMAP (copied; the caller keeps it) and an optional
  // palette; anything else raises EInvalidGraphic "Unsupported clipboard
  // format". Saving gives a new HBITMAP and palette for the clipboard.
  void LoadFromClipboardFormat(Word AFormat, HANDLE AData, HPALETTE APalette) override;
  void SaveToClipboardFormat(Word& AFormat, HANDLE& AData, HPALETTE& APalette) override;

 protected:
  void Changed(TObject* Sender) override;
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  friend class TBitmapCanvas;

  gdi::TPixelLayout CurrentLayout() const;
  gdi::TPixelLayout DeviceLayout();
  gdi::TPixelLayout NewPixelsLayout();
  gdi::TPixelLayout TableLayout(int BitCount) const;
  // Makes Value the bitmap's pixels (keeping the handle when there is one).
  void Install(HBITMAP Value);
  void DropPixels();
  // Takes new pixels (nil: none), format, size and palette as a whole and
  // reports the change.
  void Adopt(HBITMAP Pixels, const gdi::TPixelLayout& Layout, bool DeviceFormat, Integer Width,
             Integer Height, HPALETTE Palette);
  void ConvertTo(const gdi::TPixelLayout& Target);
  void FreeContext();
  void DropMask();

  HBITMAP FHandle = nullptr;
  Integer FWidth = 0;
  Integer FHeight = 0;
  // The format of the pixels, kept while the bitmap is empty.
  std::unique_ptr<gdi::TPixelLayout> FLayout;
  bool FDeviceFormat = true;
  HPALETTE FPalette = nullptr;
  HBITMAP FMaskHandle = nullptr;
  bool FMaskValid = false;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
  TBitmapCanvas* FCanvas = nullptr;
};

// The program's bitmap resource ResName with every colour of OldColors
// replaced by the colour at the same place in NewColors (system colours
// resolved): a palette image has its colour table entries replaced, a
// true-colour image its pixels. The caller owns the result; 0 when there is
// no such resource or it is not a valid bitmap.
HBITMAP CreateMappedRes(HINSTANCE Instance, const std::string& ResName,
                        const std::vector<TColor>& OldColors,
                        const std::vector<TColor>& NewColors);

}  // namespace plat
