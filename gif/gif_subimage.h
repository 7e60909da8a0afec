// TGIFSubImage: one frame of a GIF document: its placement, its raster of
// colour indexes, its local colour map, the extensions that precede it in
// the file, and the cached renderings derived from them.
#pragma once

#include <cstdint>
#include <memory>

#include "gif/gif_colormap.h"
#include "gif/gif_item.h"
#include "platform/graphics/graphic.h"

namespace gif {

class TGIFGraphicControlExtension;

class TGIFSubImage : public TGIFItem {
  PLAT_DECLARE_CLASS(TGIFSubImage, TGIFItem)
  explicit TGIFSubImage(TGIFImage* AImage);
  // Takes itself out of its document's frame list.
  ~TGIFSubImage() override;
  TGIFSubImage(const TGIFSubImage&) = delete;
  TGIFSubImage& operator=(const TGIFSubImage&) = delete;

  // Frees extensions, local colour map, raster and renderings; left and top
  // stay, width and height become 0.
  void Clear();
  bool IsEmpty() const;

  // The raster: one colour index per pixel, rows top to bottom, Width bytes
  // a row.
  Byte* GetData() const { return FData.get(); }
  int64_t GetDataSize() const { return FDataSize; }
  // A new raster of Width x Height zero bytes; a size that cannot be held
  // raises GIFException and leaves the frame without a raster.
  void AllocateRaster();
  void ReleaseRaster();
  // Allocates when needed; raises "Image is empty" for a frame of no area.
  void RequireRaster();
  // Bounds-checked access; raise "Invalid pixel coordinates".
  Byte& PixelAt(Integer X, Integer Y);
  Byte* RowAddress(Integer Y);

  // Placement: 1 left, 2 top, 3 width, 4 height; other indexes give 0 and
  // set nothing.
  Word GetPlacement(Integer Index) const;
  void SetPlacement(Integer Index, Word Value);
  // A new width or height reallocates the raster (contents lost); a frame
  // beyond the logical screen grows it, with warnings when it was not empty.
  void SetPlacementAll(Word Left, Word Top, Word Width, Word Height);
  TRect PlacementRect() const;
  Word GetLeft() const { return FImageDescriptor.Left; }
  Word GetTop() const { return FImageDescriptor.Top; }
  Word GetWidth() const { return FImageDescriptor.Width; }
  Word GetHeight() const { return FImageDescriptor.Height; }
  void SetLeft(Word Value) { SetPlacement(1, Value); }
  void SetTop(Word Value) { SetPlacement(2, Value); }
  void SetWidth(Word Value) { SetPlacement(3, Value); }
  void SetHeight(Word Value) { SetPlacement(4, Value); }

  bool GetInterlaced() const { return (FImageDescriptor.PackedFields & 0x40) != 0; }
  void SetInterlaced(bool Value);
  Integer GetColorResolution() const { return FColorMap->BitsPerPixel() - 1; }
  Integer GetBitsPerPixel() const { return FColorMap->BitsPerPixel(); }
  Byte RequiredVersion() override;

  TFrameDescriptorRec& ImageDescriptor() { return FImageDescriptor; }
  TGIFLocalColorMap* GetColorMap() const { return FColorMap; }
  // The local map when it has entries or the global map has none;
  // otherwise the document's global map.
  TGIFColorMap* EffectiveColorMap() const;
  TGIFExtensionList* GetExtensions() const { return FExtensions; }
  // Mirrors the transparent flag of the frame's graphic control extension.
  bool GetTransparent() const { return FTransparent; }
  // The first graphic control extension made for this frame, or nullptr.
  TGIFGraphicControlExtension* GetGraphicControlExtension() const { return FGraphicControl; }

  // The frame's palette, owned by the frame: the cached rendering's, a
  // cached one, the web palette when the document dithers, the document's
  // when the local map is empty, else one made from the local map.
  HPALETTE GetPalette();
  // Replaces the cached palette (0 drops it) and the renderings made with it.
  void SetPalette(HPALETTE Value);

  bool GetRendered() const { return FBitmap != nullptr; }
  bool GetNeedMask() const { return FNeedMask; }
  HBITMAP GetMask() const { return FMask; }
  void FreeBitmap();
  void FreeMask();

  // From itself: nothing; from nil: Clear; from another frame: a deep copy
  // (placement, flags, raster, local map, extensions, rendering).
  void Assign(TPersistent* Source) override;

  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;

 protected:
  TGraphic* FBitmap = nullptr;  // the cached rendering, owned

 private:
  friend class TGIFGraphicControlExtension;

  HBITMAP FMask = nullptr;  // transparency mask of the rendering, owned
  bool FNeedMask = true;
  HPALETTE FLocalPalette = nullptr;  // owned
  std::unique_ptr<Byte[]> FData;
  int64_t FDataSize = 0;
  TGIFLocalColorMap* FColorMap;
  TFrameDescriptorRec FImageDescriptor{};
  TGIFExtensionList* FExtensions;
  bool FTransparent = false;
  TGIFGraphicControlExtension* FGraphicControl = nullptr;  // owned by FExtensions
};

}  // namespace gif
