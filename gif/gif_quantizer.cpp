/*
 * Reduces a picture's colours in two ways. An octree quantiser averages the pixels into at most a
 * given number of colours and turns them into palettes. A reduction dithers a bitmap into an 8-bit
 * copy on a palette chosen by method. ProcessImage hands each pixel to AddColor, which walks down
 * the tree creating nodes; NewNode files every inner node on its level's list, and ReduceTree pops
 * from those lists to merge leaves whenever the limit is passed. ReduceBitmapColors validates its
 * arguments, gets a palette and matching lookup, then lets the ditherer pick each pixel's index
 * row by row.
 */
#include "gif/gif_quantizer.h"

#include <algorithm>

#include "gif/gif_color_lookup.h"
#include "gif/gif_colormap.h"
#include "gif/gif_common.h"
#include "gif/gif_dib.h"
#include "gif/gif_dither.h"
#include "gif/gif_messages.h"
#include "gif/gif_records.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"

namespace gif {

PLAT_IMPLEMENT_CLASS(TOctreeNode, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TColorQuantizer, TObject, nullptr)

TColorQuantizer::TColorQuantizer(Integer AColorLimit, Integer ALeafLevel)
    : FColorLimit(std::max(AColorLimit, 1)), FLeafLevel(std::clamp(ALeafLevel, 1, 8)) {}

// A node at the leaf level is a leaf from the start and counts towards the limit. Any other node
// is pushed on the front of its level's list, so ReduceTree merges the most recently created inner
// node of a level first; inner levels run 0 to FLeafLevel - 1, at most 7, inside the eight lists.
TOctreeNode* TColorQuantizer::NewNode(Integer Level) {
  auto* Node = new TOctreeNode;
  if (Level == FLeafLevel) {
    Node->Leaf = true;
    ++FLeaves;
  } else {
    Node->NextReducible = FInnerLists[static_cast<size_t>(Level)];
    FInnerLists[static_cast<size_t>(Level)] = Node;
  }
  return Node;
}

void TColorQuantizer::AddColor(Byte Red, Byte Green, Byte Blue) {
  if (!FRoot) FRoot.reset(NewNode(0));
  TOctreeNode* Node = FRoot.get();
  // Each level takes one bit of every channel, most significant first, as a red-green-blue child
  // index: red 200, green 100, blue 50 read bits 1,0,0 (index 4) at level 0 and 1,1,0 (index 6) at
  // level 1. The walk stops at the first leaf, which is shallower than FLeafLevel where a merge
  // turned an inner node into a leaf, so later colours pool there.
  for (Integer Level = 0; !Node->Leaf; ++Level) {
    const Integer Shift = 7 - Level;
    const size_t Index = static_cast<size_t>((((Red >> Shift) & 1) << 2) |
                                             (((Green >> Shift) & 1) << 1) | ((Blue >> Shift) & 1));
    if (!Node->Child[Index]) Node->Child[Index].reset(NewNode(Level + 1));
    Node = Node->Child[Index].get();
  }
  ++Node->Pixels;
  Node->SumRed += Red;
  Node->SumGreen += Green;
  Node->SumBlue += Blue;
  // Merging a node with one child leaves the count as it was, so merging goes on until the limit
  // holds or no inner node is left.
  while (FLeaves > FColorLimit)
    if (!ReduceTree()) break;
}

bool TColorQuantizer::ReduceTree() {
  Integer Level = FLeafLevel - 1;
  while (Level > 0 && FInnerLists[static_cast<size_t>(Level)] == nullptr) --Level;
  TOctreeNode* Node = FInnerLists[static_cast<size_t>(Level)];
  if (Node == nullptr) return false;
  // Every deeper list is empty, so this node's children are all leaves and no node still on a list
  // is freed below. Inner nodes never receive pixels in AddColor, so the sums start from the
  // children alone.
  FInnerLists[static_cast<size_t>(Level)] = Node->NextReducible;
  Integer Children = 0;
  for (auto& Child : Node->Child) {
    if (!Child) continue;
    Node->Pixels += Child->Pixels;
    Node->SumRed += Child->SumRed;
    Node->SumGreen += Child->SumGreen;
    Node->SumBlue += Child->SumBlue;
    Child.reset();
    ++Children;
  }
  Node->Leaf = true;
  // The children become one leaf: merging three leaf children lowers the count by 2.
  FLeaves -= Children - 1;
  return true;
}

void TColorQuantizer::ProcessImage(TDIB* Reader) {
  TBitmap* Bitmap = Reader->GetBitmap();
  const Integer Width = Bitmap->GetWidth(), Height = Bitmap->GetHeight();
  for (Integer y = 0; y < Height; ++y) {
    const auto* p = static_cast<const Byte*>(Reader->ScanLine(y));
    // Three bytes per pixel in the order blue, green, red, hence p[2] as red.
    for (Integer x = 0; x < Width; ++x, p += 3) AddColor(p[2], p[1], p[0]);
  }
}

std::vector<TGIFColor> TColorQuantizer::GetColorTable() const {
  std::vector<TGIFColor> Table;
  // The lambda passes itself as Self to recurse. Averages truncate: red sums of 511 over 2 pixels
  // give 255.
  auto Visit = [&Table](const TOctreeNode* Node, auto& Self) -> void {
    if (Node->Leaf) {
      if (Node->Pixels == 0) {
        Table.push_back(TGIFColor{0, 0, 0});
      } else {
        Table.push_back(TGIFColor{static_cast<Byte>(Node->SumRed / Node->Pixels),
                                  static_cast<Byte>(Node->SumGreen / Node->Pixels),
                                  static_cast<Byte>(Node->SumBlue / Node->Pixels)});
      }
      return;
    }
    for (const auto& Child : Node->Child)
      if (Child) Self(Child.get(), Self);
  };
  if (FRoot) Visit(FRoot.get(), Visit);
  return Table;
}

// ---------------------------------------------------------------------------

HPALETTE CreateOctreePalette(TDIB* Reader, Integer Colors, Integer LeafLevel,
                             bool WithSystemColors) {
  std::vector<PALETTEENTRY> Entries;
  Integer First = 0;
  if (WithSystemColors) {
    // The picture's colours go between the first and the last ten static
    // colours.
    Entries.assign(256, PALETTEENTRY{});
    PALETTEENTRY Statics[20];
    const UINT n = GetPaletteEntries(DefaultStaticPalette(), 0, 20, Statics);
    for (UINT i = 0; i < std::min<UINT>(n, 10); ++i) Entries[i] = Statics[i];
    // Static entries 10 to 19 land in slots 246 to 255; with fewer than 20 statics the top slots
    // stay zero.
    for (UINT i = 10; i < n; ++i) Entries[236 + i] = Statics[i];
    Colors = 236;
    First = 10;
  } else {
    Colors = std::clamp(Colors, 0, 256);
    Entries.assign(static_cast<size_t>(Colors), PALETTEENTRY{});  // black after the last leaf
  }
  TColorQuantizer Quantizer(Colors, LeafLevel);
  Quantizer.ProcessImage(Reader);
  const std::vector<TGIFColor> Table = Quantizer.GetColorTable();
  // The quantiser keeps its limit at 1 or more, so for Colors 0 this bound keeps every colour out;
  // a table shorter than Colors leaves the last entries zeroed.
  const size_t Count = std::min(Table.size(), static_cast<size_t>(Colors));
  for (size_t i = 0; i < Count; ++i)
    Entries[static_cast<size_t>(First) + i] =
        PALETTEENTRY{Table[i].Red, Table[i].Green, Table[i].Blue, 0};
  return CreatePaletteOf(Entries.data(), static_cast<Integer>(Entries.size()));
}

HPALETTE MakeOptimizedPalette(TBitmap* Bitmap, Integer Colors, Integer LeafLevel,
                              bool WithSystemColors) {
  TDIBReader Reader(Bitmap, pf24bit);
  return CreateOctreePalette(&Reader, Colors, LeafLevel, WithSystemColors);
}

// ---------------------------------------------------------------------------

namespace {

// Deletes a palette made for one reduction (never the stock one).
struct TPaletteGuard {
  HPALETTE Palette = nullptr;
  bool Owned = true;
  ~TPaletteGuard() {
    if (Palette != nullptr && Owned) DeleteObject(Palette);
  }
};

std::unique_ptr<TColorLookup> MakePaletteAndLookup(TBitmap* Bitmap, TReductionMethod Method,
                                                   Integer QuantizeBits, HPALETTE CustomPalette,
                                                   TPaletteGuard& Palette) {
  switch (Method) {
    case crWindows20:
      // The stock palette is shared, so the guard must not delete it.
      Palette.Palette = DefaultStaticPalette();
      Palette.Owned = false;
      break;
    case crWindowsHalftone:
      Palette.Palette = MakeHalftonePalette();
      break;
    case crWindowsGray:
      Palette.Palette = MakeFourGreyPalette();
      break;
    case crMonochrome:
      Palette.Palette = MakeBlackWhitePalette();
      // These three methods come with lookups of their own; the rest look colours up in the
      // palette.
      return std::make_unique<TMonochromeLookup>();
    case crGrayScale:
      Palette.Palette = MakeGreyPalette();
      return std::make_unique<TGrayScaleLookup>();
    case crWebCube:
      Palette.Palette = WebSafePalette();
      return std::make_unique<TNetscapeColorLookup>();
    case crOctree:
      Palette.Palette = MakeOptimizedPalette(Bitmap, 1 << QuantizeBits, 8, false);
      break;
    case crBitmapOptimized:
      Palette.Palette = MakeOptimizedPalette(Bitmap, 256, 8, true);
      break;
    case crCustomPalette:
      Palette.Palette = CopyPalette(CustomPalette);
      break;
    case crNone:
      break;
  }
  return std::make_unique<TFastColorLookup>(Palette.Palette);
}

}  // namespace

std::unique_ptr<TBitmap> ReduceBitmapColors(TBitmap* Bitmap, TReductionMethod ReductionMethod,
                                            TDitherMethod DitherMethod, Integer QuantizeBits,
                                            HPALETTE CustomPalette) {
  auto Result = std::make_unique<TBitmap>();
  if (ReductionMethod == crNone) {
    Result->Assign(Bitmap);
    Result->SetPixelFormat(pf24bit);
    return Result;
  }
  // All checks run before the reader is made from Bitmap.
  if (ReductionMethod > crCustomPalette) RaiseGIFException(sInvalidReductionMethod);
  if (DitherMethod > dtBurkes) RaiseGIFException(sInvalidDitherMethod);
  if (ReductionMethod == crOctree && (QuantizeBits < 1 || QuantizeBits > 8))
    RaiseGIFException(sInvalidBitsPerPixel);

  const Integer Width = Bitmap->GetWidth(), Height = Bitmap->GetHeight();
  // Keeps the empty result small until the picture arrives.
  if (int64_t{Width} * Height > 500000) Result->SetPixelFormat(pf1bit);
  TDIBReader Reader(Bitmap, pf24bit);

  TPaletteGuard Palette;
  std::unique_ptr<TColorLookup> Lookup =
      MakePaletteAndLookup(Bitmap, ReductionMethod, QuantizeBits, CustomPalette, Palette);
  if (Lookup->GetColorCount() == 0) return Result;
  std::unique_ptr<TDitherEngine> Ditherer = CreateDitherer(DitherMethod, Width, Lookup.get());

  TDIBWriter Writer(Result.get(), pf8bit, Width, Height, Palette.Palette);
  for (Integer y = 0; y < Height; ++y) {
    const auto* Source = static_cast<const Byte*>(Reader.ScanLine(y));
    auto* Target = static_cast<Byte*>(Writer.ScanLine(y));
    // The ditherer sets the order pixels are visited in; the row ends once its position leaves 0
    // to Width - 1.
    for (Integer x = Ditherer->GetPosition(); x >= 0 && x < Width; x = Ditherer->GetPosition()) {
      const Byte* p = Source + 3 * static_cast<size_t>(x);
      Byte r, g, b;
      Target[x] = Ditherer->DitherPixel(p[2], p[1], p[0], r, g, b);
    }
    Ditherer->StartNextRow();
  }
  Writer.Finish();
  return Result;
}

}  // namespace gif
