// TPxQuantizer: the palette of at most NColors colours for a 24-bit image,
// and the index of the entry that stands for any colour. The grey identity
// serves a grey image at 256 colours, an exact palette an image with few
// enough colours, and otherwise a variance-based quantiser below 128
// colours or a neural-net quantiser from 128 up chooses the first palette,
// which a few rounds of k-means over the image's colours then refine; each
// colour then takes its nearest entry.
#pragma once

#include <memory>
#include <vector>

#include "imaging/core/px_types.h"

namespace imaging {

class TPxBitmap;

class TVarianceQuantizer;
class TNeuralNet;
class TNearestColor;
class TExactColors;

// True for a 24-bit image whose every pixel has red = green = blue.
bool IsGrayscale(TPxBitmap* Bitmap);

class TPxQuantizer : public TObject {
  PLAT_DECLARE_CLASS(TPxQuantizer, TObject)
  // Writes palette entries (Palette has room for NColors, 256 for a grey
  // image) and keeps what the lookups need. Quality is -1 (automatic) or
  // 0..100 and steers only the neural net; Method is not consulted. An
  // image that is not 24-bit gives nothing: the palette is left alone and
  // every colour maps to 0.
  TPxQuantizer(TPxBitmap* Bitmap, TPxRGBTriple* Palette, Integer NColors, Integer Quality,
               Integer Method);
  ~TPxQuantizer() override;
  TPxQuantizer(const TPxQuantizer&) = delete;
  TPxQuantizer& operator=(const TPxQuantizer&) = delete;

  // Always an index into the palette: a colour missing from an exact
  // palette gets its nearest entry, as every colour of a trained palette
  // does. Not for concurrent calls: the lookups keep a cache of the
  // colours asked for.
  Integer ColorIndex(const TPxRGBTriple& Color) const;

  // 0 neural net, 1 variance-based; meaningful without grey or exact.
  Integer GetMethod() const { return FMethod; }
  bool GetGrayIdentity() const { return FGrayIdentity; }
  // The colours of an exact palette, in order of first appearance.
  const std::vector<TPxRGBTriple>& GetExactPalette() const { return FExactPalette; }
  bool HasExactPalette() const { return FHasExactPalette; }
  Integer GetNColors() const { return FNColors; }

 private:
  bool BuildExactPalette(TPxBitmap* Bitmap, TPxRGBTriple* Palette);

  Integer FMethod = 0;
  std::unique_ptr<TNearestColor> FNearest;
  bool FGrayIdentity = false;
  bool FHasExactPalette = false;
  std::vector<TPxRGBTriple> FExactPalette;
  std::unique_ptr<TExactColors> FExactIndex;
  Integer FNColors;
};

// Converts one row of Count pixels between 1, 4, 8, 24 and 32 bits per
// pixel (indices expand through Palette; colours become indices through
// Quantizer) and returns the bytes the destination row takes, which depend
// on DstBits alone. 4-bit destinations must be zeroed first: nibbles are
// OR-ed in. Unsupported pairs write nothing.
Integer ConvertPixelRow(const Byte* Src, Byte* Dst, Integer SrcBits, const TPxQuantizer* Quantizer,
                        const TPxRGBTriple* Palette, Integer Count, Integer DstBits);

}  // namespace imaging
