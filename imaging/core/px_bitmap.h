// TPxBitmap: the image container of the image library. Pixels of one of
// five kinds live in a heap block, in a memory-mapped temporary file (for
// images above half the available memory) or in a platform TBitmap, and
// are reached only through GetScanline. With temporary-file storage a row
// pointer stays valid only until the next GetScanline call on the same
// bitmap: finish a row before fetching the next.
//
// Implemented in px_bitmap.cpp (storage, reshaping, copies),
// px_bitmap_convert.cpp (pixel kinds, platform bitmaps, masks, DIBs) and
// px_render.cpp (drawing into a platform bitmap at a view's zoom).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/core/px_types.h"
#include "platform/graphics/graphics_fwd.h"

namespace imaging {

class TPxMemoryMapped;
class TPxMask;
class TPxDibbitmap;

class TPxBaseBitmap : public TObject {
  PLAT_DECLARE_CLASS(TPxBaseBitmap, TObject)
  // Row 0 is the top row; Row must lie inside the image.
  virtual Byte* GetScanline(Integer Row) = 0;
  virtual Integer GetBitCount() = 0;
  virtual Integer GetHeight() = 0;
  virtual Integer GetWidth() = 0;
  virtual TPxPixelKind GetPixelFormat() = 0;
  virtual Integer GetRowLength() = 0;
  // Discards the contents and makes an image of that size and kind.
  virtual void Allocate(Integer Width, Integer Height, TPxPixelKind PixelFormat) = 0;
  virtual void Assign(TObject* Source) = 0;
};

class TPxBitmap : public TPxBaseBitmap {
  PLAT_DECLARE_CLASS(TPxBitmap, TPxBaseBitmap)
  // An empty image whose first allocation chooses between memory and a
  // temporary file.
  TPxBitmap();
  // An alpha channel: 8-bit grey, wholly 255. iskPlatformBitmap becomes
  // iskMemory.
  static std::unique_ptr<TPxBitmap> CreateAsAlpha(Integer Width, Integer Height,
                                                  TPxStorageKind Location,
                                                  uint64_t MemoryThreshold = 0);
  ~TPxBitmap() override;
  TPxBitmap(const TPxBitmap&) = delete;
  TPxBitmap& operator=(const TPxBitmap&) = delete;

  Byte* GetScanline(Integer Row) override;
  Integer GetBitCount() override { return FBitCount; }
  Integer GetHeight() override { return FHeight; }
  Integer GetWidth() override { return FWidth; }
  TPxPixelKind GetPixelFormat() override { return FPixelFormat; }
  Integer GetRowLength() override { return FRowLength; }
  // Sizes that cannot be stored raise EOutOfMemory before anything is
  // allocated; a failed allocation leaves the bitmap empty. While a
  // platform bitmap is attached, that bitmap is reshaped.
  void Allocate(Integer Width, Integer Height, TPxPixelKind PixelFormat) override;
  // From a TPxBitmap: pixels, palette, Full and the alpha channel (which
  // always follows the source's). Other sources are ignored.
  void Assign(TObject* Source) override;
  // As Assign, but Full is cleared and the own alpha channel is kept when
  // the size stays the same (else dropped).
  void AssignWithoutAlpha(TPxBitmap* Source);

  // Releases the image; PixelFormat, Location, the threshold and the dither
  // method survive. An attached platform bitmap is left alive.
  void FreeImage();
  // Hands the whole image (pixels, palette, Full, the alpha channel) to
  // Dest and leaves this bitmap empty. Dest keeps its kind of storage and
  // its settings: storage of the kind Dest would choose for the image goes
  // over without a copy; into any other, a platform bitmap above all (its
  // own, or one its caller attached and reads), the pixels are copied.
  void MoveContentsTo(TPxBitmap* Dest);

  // Created wholly opaque on first use; nullptr on an alpha channel.
  TPxBitmap* GetAlphaChannel();
  bool HasAlphaChannel() const { return FAlphaChannel != nullptr; }
  void FreeAlphaChannel();
  bool GetIsAlpha() const { return FIsAlpha; }

  // Keep the top-left contents (the alpha channel follows); new pixels are
  // 0.
  void SetWidth(Integer NewWidth);
  void SetHeight(Integer NewHeight);
  // Places the old contents by alignment (0 left/top, 1 centre, 2
  // right/bottom) and fills the rest with FillValue, the alpha channel's
  // with AlphaFillValue. Fill values read per kind as in FillRect.
  void Resize(Integer NewWidth, Integer NewHeight, Integer FillValue, Integer AlphaFillValue,
              Byte HorizAlign, Byte VertAlign);

  // 1-bit: any Value > 0 sets every bit; 8-bit: the low byte; 16-bit: the
  // word; 24-bit: a colour value (system colours resolved). Sets Full when
  // the value is the kind's largest.
  void Fill(Integer Value);
  // The inclusive rectangle, which must lie inside the image.
  void FillRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer Value);
  // Copies a clipped rectangle into Dest of the same kind (else nothing);
  // 1-bit copies keep Dest's other bits.
  void CopyRectangleTo(TPxBitmap* Dest, Integer SrcX, Integer SrcY, Integer DstX, Integer DstY,
                       Integer Width, Integer Height);
  // Moves the inclusive rectangle to (DstX, DstY), filling where it was.
  void MoveRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer DstX, Integer DstY,
                Integer FillValue);

  // Converts the pixels when Kind differs (ConvertPixelFormat). The alpha
  // channel stays; Full ends cleared.
  void SetPixelFormat(TPxPixelKind Kind);
  // To 1 bit: BWDitherMethod 0 the ordered matrix, else a threshold at the
  // mean luminance; to a palette: the 256-colour quantiser for 24-bit
  // images. Platform-bitmap storage is converted in step with its rows.
  void ConvertPixelFormat(TPxPixelKind Kind);
  // A copy of a platform bitmap of any pixel format: pf1bit monochrome to
  // 1-bit, other palette formats to a palette, the rest to 24-bit;
  // pfDevice and pfCustom leave the image untouched.
  void AssignTBitmap(TBitmap* Bitmap);
  // Makes Bitmap a copy of the image (16-bit grey as 8-bit grey).
  void AssignToTBitmap(TBitmap* Bitmap);
  // The mask as a 1-bit or 8-bit grey image (nil: Fill(255)); Full follows
  // the mask's.
  void CopyFromTPxMask(TPxMask* Mask);
  // A 1-bit or 8-bit grey image into the mask; Full follows.
  void CopyToTPxMask(TPxMask* Mask);
  // A copy of a 1-bit or 24-bit DIB.
  void AssignTPxDibbitmap(TPxDibbitmap* Dib);

  // Draws the source rectangle of a 1-bit or 24-bit image into the
  // destination rectangle of a pf24bit Dest (other kinds draw nothing):
  // zoomed in 14-bit fixed point, or resampled with ZoomFilter when it is
  // not rfNone and the sizes differ. Transparency below 255 and, with
  // UseAlpha, an alpha channel that is not Full blend the pixels over Dest.
  // RowTable (Dest's row pointers) and XMap / YMap (source column and row
  // of each destination column and row) may be passed to save building
  // them. ReuseRows copies a destination row whose source row repeats the
  // one above. Drawing is clipped to ClipRect (inclusive) and always to
  // Dest; any failure ends it silently, partly drawn.
  void RenderToTBitmap(TBitmap* Dest, Byte* const* RowTable, const Integer* XMap,
                       const Integer* YMap, const TRect* ClipRect, Integer DstX, Integer DstY,
                       Integer DstWidth, Integer DstHeight, Integer SrcX, Integer SrcY,
                       Integer SrcWidth, Integer SrcHeight, bool UseAlpha, bool ReuseRows,
                       Integer Transparency, TResampleFilter ZoomFilter);

  TPxStorageKind GetLocation() const { return FLocation; }
  // Moves pixels, palette and alpha channel to another storage place (the
  // size rule still decides between memory and file). 16-bit grey placed
  // in a platform bitmap becomes 8-bit grey.
  void SetLocation(TPxStorageKind Kind);
  // The canvas of the platform bitmap, moving the image there first.
  TCanvas* GetCanvas();
  // Uses Bitmap as the storage without a copy (pf1bit, pf8bit with its
  // palette, pf24bit; other formats are converted to pf24bit first). The
  // caller keeps ownership. Calling it again on the same bitmap picks up a
  // change of size or format.
  void AttachTBitmap(TBitmap* Bitmap, bool FreeFirst);
  TBitmap* GetTBitmap() const { return FPlatformBitmap; }
  bool GetExternalBitmap() const { return FExternalBitmap; }
  // Who owns the platform bitmap: an external one is never freed here. A
  // view hands its bitmap over (False) or takes one over (True) this way.
  void SetExternalBitmap(bool Value) { FExternalBitmap = Value; }

  TPxRGBTriple* GetPalette() { return FPalette.empty() ? nullptr : FPalette.data(); }
  Integer GetPaletteCount() const { return static_cast<Integer>(FPalette.size()); }
  // Black for an index outside the palette.
  TPxRGBTriple GetPaletteEntry(Integer Index) const;
  void SetPaletteEntry(Integer Index, const TPxRGBTriple& Value);
  // Writes the palette into the platform bitmap's colour table.
  void SyncTBitmapPalette();
  // The pixel's colour for any kind; (X, Y) must lie inside the image.
  TPxRGBTriple GetPixelRGB(Integer X, Integer Y);

  bool GetFull() const { return FFull; }
  void SetFull(bool Value) { FFull = Value; }
  Byte GetBWDitherMethod() const { return FBWDitherMethod; }
  void SetBWDitherMethod(Byte Value) { FBWDitherMethod = Value; }
  // Pixel areas larger than this go to a temporary file.
  uint64_t GetMemoryThreshold() const { return FMemoryThreshold; }
  void SetMemoryThreshold(uint64_t Value) { FMemoryThreshold = Value; }

 private:
  void ReleaseStorage(bool KeepExternal);
  // MoveContentsTo whatever storage Dest had: Dest takes this storage.
  void MoveStorageTo(TPxBitmap* Dest);
  void AllocateStorage(Integer Width, Integer Height, TPxPixelKind Kind);
  // Where an image of Size bytes goes by the size rule, from the place set.
  TPxStorageKind StorageFor(uint64_t Size) const;
  void ShapePlatformBitmap();
  void BuildScanlineTable();
  void AssignPixels(TPxBitmap* Source, bool WithAlpha);
  void ConvertRows(TPxBitmap* Source);
  void ResizeImage(Integer NewWidth, Integer NewHeight, Integer FillValue, Byte HorizAlign,
                   Byte VertAlign);

  std::unique_ptr<TPxMemoryMapped> FStorage;
  Integer FWidth = 0;
  Integer FHeight = 0;
  Integer FBitCount = 0;
  // The mapped window of the storage file, which may hold several rows.
  Byte* FRowView = nullptr;
  uint64_t FViewStart = 0;
  uint64_t FViewLength = 0;
  Integer FRowLength = 0;
  TPxPixelKind FPixelFormat = pxpkNone;
  std::vector<TPxRGBTriple> FPalette;
  std::unique_ptr<TPxBitmap> FAlphaChannel;
  bool FIsAlpha = false;
  Byte* FMemory = nullptr;
  TBitmap* FPlatformBitmap = nullptr;
  std::vector<Byte*> FScanlineTable;
  TPxStorageKind FLocation = iskTempFile;
  bool FFull = false;
  bool FExternalBitmap = false;
  uint64_t FMemoryThreshold = 0;
  Byte FBWDitherMethod = 1;
};

}  // namespace imaging
