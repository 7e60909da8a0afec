// Internal to the GIF library; its tests use it too.
//
// The octree colour quantiser and the palettes made from it; the reduction
// of any platform bitmap it serves is declared in gif_reduce.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/gif_fwd.h"
#include "gif/gif_records.h"
#include "gif/gif_reduce.h"
#include "gif/gif_types.h"
#include "platform/gdi/gdi_types.h"
#include "platform/graphics/graphics_fwd.h"

namespace gif {

class TOctreeNode : public TObject {
  PLAT_DECLARE_CLASS(TOctreeNode, TObject)
  TOctreeNode() = default;

  bool Leaf = false;
  // Pixels counted and their channel sums; 64 bits, so no picture the
  // bitmap can hold overflows a leaf.
  uint64_t Pixels = 0;
  uint64_t SumRed = 0;
  uint64_t SumGreen = 0;
  uint64_t SumBlue = 0;
  // The next inner node of the same level.
  TOctreeNode* NextReducible = nullptr;
  std::array<std::unique_ptr<TOctreeNode>, 8> Child;
};

// Gathers colours into a tree of up to LeafLevel levels (8: every leaf one
// exact colour), merging nodes so that it holds at most ColorLimit leaves
// after every colour added.
class TColorQuantizer : public TObject {
  PLAT_DECLARE_CLASS(TColorQuantizer, TObject)
  // LeafLevel is kept in 1..8 and ColorLimit at 1 or more.
  TColorQuantizer(Integer AColorLimit, Integer ALeafLevel);

  void AddColor(Byte Red, Byte Green, Byte Blue);
  // Every pixel of a 24-bit reader's bitmap, rows top to bottom, pixels
  // left to right.
  void ProcessImage(TDIB* Reader);
  // The leaf colours, depth first with children in index order; each the
  // average of its pixels (black for a leaf without any).
  std::vector<TGIFColor> GetColorTable() const;

  Integer GetLeaves() const { return FLeaves; }
  Integer GetColorLimit() const { return FColorLimit; }
  Integer GetLeafLevel() const { return FLeafLevel; }

 private:
  TOctreeNode* NewNode(Integer Level);
  // Merges the children of the inner node created last on the deepest
  // level that has inner nodes; false when no inner node is left.
  bool ReduceTree();

  std::unique_ptr<TOctreeNode> FRoot;
  Integer FLeaves = 0;
  std::array<TOctreeNode*, 8> FInnerLists{};
  Integer FColorLimit;
  Integer FLeafLevel;
};

// A new palette of the octree colours of a 24-bit reader's picture: Colors
// entries (at most 256) in the order of the colour table, the entries after
// the last leaf colour black. With system colours the palette has 256
// entries: the first and last ten of the default palette around 236 picture
// colours.
HPALETTE CreateOctreePalette(TDIB* Reader, Integer Colors, Integer LeafLevel,
                             bool WithSystemColors);
// Converts Bitmap to 24 bits in place and makes its octree palette.
HPALETTE MakeOptimizedPalette(TBitmap* Bitmap, Integer Colors, Integer LeafLevel,
                              bool WithSystemColors);

}  // namespace gif
