// The colour-map merger: every colour map of a document merged into one
// global map of at most 256 colours, most used first, and every frame
// remapped to it. TGIFImage::MergeLocalColorMaps runs it.
#pragma once

#include <memory>
#include <vector>

#include "gif/gif_fwd.h"
#include "gif/gif_records.h"
#include "gif/gif_types.h"

namespace gif {

class TColorMapOptimizer : public TObject {
 public:
  explicit TColorMapOptimizer(TGIFImage* AImage);
  ~TColorMapOptimizer() override;
  TColorMapOptimizer(const TColorMapOptimizer&) = delete;
  TColorMapOptimizer& operator=(const TColorMapOptimizer&) = delete;

  // Counts, merges, builds the new global map and remaps the frames. An
  // index beyond its map warns "Color not in color table" and becomes 0.
  // False when colours had to be reduced; without AllowLoss they are not,
  // and the maps stay as they are. With NeverLarger the maps also stay
  // when the merged map would make the tables and frames, as written,
  // larger than they were.
  bool MergeMaps(bool AllowLoss = true, bool NeverLarger = false);

  // One entry of a counted map.
  struct TColorRecord {
    Cardinal UseCount = 0;
    Integer OldIndex = 0;
    Integer NewIndex = MaxMapEntries;  // not yet decided
    Cardinal Rgb = 0;                  // red << 16 | green << 8 | blue
    TColorRecord* MergedInto = nullptr;
  };
  static constexpr Integer MaxMapEntries = 256;

 private:
  class THistogram;
  void Count();
  void Merge();
  // The Limit most used colours become the new map; every other colour
  // takes its nearest kept one.
  void Place(Integer Limit);
  void Apply();

  TGIFImage* FImage;
  std::vector<std::unique_ptr<THistogram>> FHistograms;
  std::vector<TColorRecord*> FAllEntries;
  TGIFColor FNewMap[MaxMapEntries]{};
  Integer FFinalCount = 0;
  bool FUseTransparency = false;
  bool FLossless = true;  // every colour shown found a place in the new map
  Byte FNewTransparentIndex = 0;
};

}  // namespace gif
