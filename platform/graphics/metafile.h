// TMetafile: a picture kept as recorded drawing commands. It loads
// enhanced metafiles (.emf) and placeable old-style metafiles (.wmf), the
// latter converted to enhanced ones by the drawing layer (every record
// checked there; damaged data raise EInvalidGraphic and leave the picture
// as it was), and plays them when drawn. Its size is kept in the file's
// own units and given in pixels at the display's resolution.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/graphic.h"

namespace plat {

class TMetafile : public TGraphic {
  PLAT_DECLARE_CLASS(TMetafile, TGraphic)
  TMetafile() = default;
  ~TMetafile() override;
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  // Copies another metafile (its own copy of the metafile object); nil
  // empties.
  void Assign(TPersistent* Source) override;
  void Clear();

  // The enhanced metafile object, owned by the picture; 0 when empty.
  HENHMETAFILE GetHandle() const { return FHandle; }
  // Takes over a metafile object (0 empties the picture); the size comes
  // from its frame, and it is saved enhanced.
  void SetHandle(HENHMETAFILE Value);
  // Gives up the metafile object to the caller; the picture becomes empty.
  HENHMETAFILE ReleaseHandle();

  bool GetEmpty() override { return FHandle == nullptr; }
  // Pixels at the display's resolution.
  Integer GetWidth() override;
  Integer GetHeight() override;
  void SetWidth(Integer Value) override;
  void SetHeight(Integer Value) override;
  // The size in 0.01 mm.
  Integer GetMMWidth();
  Integer GetMMHeight();
  void SetMMWidth(Integer Value);
  void SetMMHeight(Integer Value);
  // Units per inch of a placeable old-style metafile; 0 for an enhanced one.
  Word GetInch() const { return FInch; }
  // Saved as an enhanced metafile (true) or as a placeable old-style one.
  bool GetEnhanced() const { return FEnhanced; }
  void SetEnhanced(bool Value);
  // A metafile paints only what it records.
  bool GetTransparent() override { return true; }

  // Enhanced or placeable old-style bytes, told apart by their header.
  void LoadFromStream(TStream* Stream) override;
  // Enhanced: the enhanced metafile's bytes. Old style: the placeable
  // header with the current size, then the old-style records as loaded; a
  // metafile that was never old-style cannot be saved so and raises
  // EInvalidGraphicOperation.
  void SaveToStream(TStream* Stream) override;

 protected:
  // Plays the metafile so that it fills Rect.
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  void Replace(HENHMETAFILE Value);
  // Sizes in the metafile's units to pixels at a resolution and back.
  Integer ToPixels(Integer Units, Integer PixelsPerInch) const;
  Integer FromPixels(Integer Pixels, Integer PixelsPerInch) const;
  // Sets a size field, firing the change event when it changes.
  void SetUnits(Integer& Field, Integer Units);
  HENHMETAFILE FHandle = nullptr;
  bool FEnhanced = true;
  // Enhanced: the frame's size in 0.01 mm. Old style: the bounds' size in
  // metafile units, FInch of them an inch.
  Integer FWidth = 0;
  Integer FHeight = 0;
  Word FInch = 0;
  // The old-style records as loaded (after the placeable header).
  std::vector<uint8_t> FOldStyle;
};

}  // namespace plat
