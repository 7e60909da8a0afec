// TGIFHeader: the logical screen descriptor and the global colour map of a
// GIF document. Implemented in gif_header.cpp, and in gif_file.cpp for
// reading and writing.
#pragma once

#include "gif/gif_colormap.h"
#include "gif/gif_item.h"
#include "gif/gif_records.h"

namespace gif {

class TGIFHeader : public TGIFItem {
  PLAT_DECLARE_CLASS(TGIFHeader, TGIFItem)
  explicit TGIFHeader(TGIFImage* AImage);
  ~TGIFHeader() override;
  TGIFHeader(const TGIFHeader&) = delete;
  TGIFHeader& operator=(const TGIFHeader&) = delete;

  // Empties the global map and zeroes the screen descriptor.
  void Clear();
  // From a header: descriptor and global map; from a colour map: Clear,
  // then the global map copies it.
  void Assign(TPersistent* Source) override;

  TScreenDescriptorRec& ScreenDescriptor() { return FScreenDescriptor; }
  TGIFGlobalColorMap* GetColorMap() const { return FColorMap; }
  Word GetWidth() const { return FScreenDescriptor.Width; }
  void SetWidth(Word Value) { FScreenDescriptor.Width = Value; }
  Word GetHeight() const { return FScreenDescriptor.Height; }
  void SetHeight(Word Value) { FScreenDescriptor.Height = Value; }
  Byte GetAspectRatio() const { return FScreenDescriptor.AspectRatio; }
  void SetAspectRatio(Byte Value) { FScreenDescriptor.AspectRatio = Value; }
  Byte GetBackgroundColorIndex() const { return FScreenDescriptor.BackgroundColorIndex; }
  // An index beyond a non-empty global map warns and stores 0.
  void SetBackgroundColorIndex(Byte Index);
  TColor GetBackgroundColor();
  // Adds the colour to the global map when missing and selects it.
  void SetBackgroundColor(TColor Color);
  Integer GetBitsPerPixel() const { return FColorMap->BitsPerPixel(); }
  Integer GetColorResolution() const { return GetBitsPerPixel() - 1; }
  Byte RequiredVersion() override;
  // Recomputes the descriptor's packed byte from the global map and the
  // document's deepest colour map.
  void Prepare();

  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;

 private:
  TScreenDescriptorRec FScreenDescriptor{};
  TGIFGlobalColorMap* FColorMap;
};

}  // namespace gif
