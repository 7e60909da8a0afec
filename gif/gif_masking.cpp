// Masking the frames of an animation: each frame cut to what changes the
// screen, its pixels that repeat the screen made transparent or shown in
// their colour again, the candidates weighed by the bytes they write, in
// blocks kept for the whole run; and the older masking against the frame
// before, where the screen cannot be played.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "gif/gif_codecs.h"
#include "gif/gif_common.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_lzw_choice.h"
#include "gif/gif_optimizer_steps.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/plat_assert.h"
#include "platform/rtl/streams.h"

namespace gif {

namespace {

bool SameColor(TGIFColorMap* MapA, Byte A, TGIFColorMap* MapB, Byte B) {
  if (MapA == MapB && A == B) return true;
  if (A >= MapA->GetCount() || B >= MapB->GetCount()) return false;
  const TGIFColor& CA = MapA->GetData()[A];
  const TGIFColor& CB = MapB->GetData()[B];
  return CA.Red == CB.Red && CA.Green == CB.Green && CA.Blue == CB.Blue;
}

// The end of the run of like marks (each 0 or 1) that starts at From, at most
// End: its first marks eight a read, as the runs of a changing screen are
// mostly too short for a search call to pay, and a longer run by a search.
Integer MarkRunEnd(const Byte* Marks, Integer From, Integer End) {
  static_assert(std::endian::native == std::endian::little);
  const Byte Mark = Marks[From];
  const uint64_t Like = Mark * uint64_t{0x0101010101010101};
  Integer x = From + 1;
  for (int Words = 0; Words < 4 && End - x >= 8; ++Words, x += 8) {
    uint64_t Word;
    std::memcpy(&Word, Marks + x, sizeof Word);
    if (const uint64_t Unlike = Word ^ Like; Unlike != 0)
      return x + std::countr_zero(Unlike) / 8;
  }
  if (End - x >= 8) {
    const void* Next = std::memchr(Marks + x, Mark ^ 1, static_cast<size_t>(End - x));
    return Next != nullptr ? static_cast<Integer>(static_cast<const Byte*>(Next) - Marks) : End;
  }
  while (x < End && Marks[x] == Mark) ++x;
  return x;
}

// The background colour's entry of the global map, to be found again after

}  // namespace

void TGIFSubImage::MaskUnchangedPixels(TGIFSubImage* Previous) { MaskUnchanged(Previous, false); }

void TGIFSubImage::MaskUnchanged(TGIFSubImage* Previous, bool TrimFollows) {
  if (IsEmpty() || Previous == nullptr || Previous->IsEmpty()) return;
  const TDisposalMethod PreviousDisposal = DisposalOf(Previous);
  if (PreviousDisposal == dpBackground || PreviousDisposal == dpPrevious) return;
  {
    const TRect Mine = PlacementRect(), Theirs = Previous->PlacementRect();
    if (std::max(Mine.Left, Theirs.Left) >= std::min(Mine.Right, Theirs.Right) ||
        std::max(Mine.Top, Theirs.Top) >= std::min(Mine.Bottom, Theirs.Bottom))
      return;
  }

  // Each step is kept only when the frame's bytes do not grow by it; the
  // frame as it was before a step is kept in its written form.
  TGIFGlobalColorMap* Global = FImage != nullptr ? FImage->GetGlobalColorMap() : nullptr;
  const Integer GlobalCount = Global != nullptr ? Global->GetCount() : 0;
  const bool GlobalSorted = Global != nullptr && Global->GetSorted();
  // The frame's bytes, and the global table's: a colour added there for
  // the transparent index costs the file its whole padded table.
  auto Written = [this, Global](TMemoryStream& Stream) {
    Stream.Clear();
    SaveToStream(&Stream);
    return Stream.GetSize() + (Global != nullptr ? Global->WrittenTableBytes() : 0);
  };
  TRect Changes;
  const bool AnyChange = ChangedBlock(Previous, Changes);
  // Nothing changes: wholly transparent, the frame goes when it is trimmed.
  if (!AnyChange && TrimFollows && MaskRepeats(Previous)) {
    FreeBitmap();
    FreeMask();
    return;
  }
  if (!AnyChange) {
    // Otherwise one pixel of it keeps its place and its time.
    const TRect Mine = PlacementRect(), Theirs = Previous->PlacementRect();
    const Integer X = std::max(Mine.Left, Theirs.Left) - GetLeft();
    const Integer Y = std::max(Mine.Top, Theirs.Top) - GetTop();
    Changes = Rect(X, Y, X + 1, Y + 1);
  }
  auto Kept = std::make_unique<TMemoryStream>(), Tried = std::make_unique<TMemoryStream>();
  int64_t KeptSize = Written(*Kept);
  for (const bool Mask : {false, true}) {
    if (Mask ? !MaskRepeats(Previous) : !CropTo(Changes)) continue;
    const int64_t Size = Written(*Tried);
    if (Size <= KeptSize) {
      std::swap(Kept, Tried);
      KeptSize = Size;
      continue;
    }
    Kept->SetPosition(0);
    {
      // Read back from its own bytes: a table shorter than its pixels was
      // told of when the document was read.
      struct TQuiet {
        TGIFImage* Image;
        TGIFWarningEvent Told;
        explicit TQuiet(TGIFImage* AImage) : Image(AImage) {
          if (Image != nullptr) std::swap(Told, Image->OnWarning);
        }
        ~TQuiet() {
          if (Image != nullptr) std::swap(Told, Image->OnWarning);
        }
        TQuiet(const TQuiet&) = delete;
        TQuiet& operator=(const TQuiet&) = delete;
      } Quiet(FImage);
      LoadFromStream(Kept.get());
    }
    // A colour added for the transparent index goes with it.
    if (Global != nullptr && Global->GetCount() > GlobalCount) {
      while (Global->GetCount() > GlobalCount) Global->DeleteColor(Global->GetCount() - 1);
      Global->SetSorted(GlobalSorted);
    }
  }
  FreeBitmap();
  FreeMask();
}

// The pixels of this frame that show what Previous shows below them: the
// same colour, or this frame's transparent colour. Calls Visit(Row, x) for
// each pixel of the overlap with Row pointing at this frame's row in screen
// columns, and Same telling whether it repeats the screen.
template <class F>
void TGIFSubImage::VisitOverlap(TGIFSubImage* Previous, F&& Visit) {
  const TRect Mine = PlacementRect(), Theirs = Previous->PlacementRect();
  const Integer X0 = std::max(Mine.Left, Theirs.Left), X1 = std::min(Mine.Right, Theirs.Right);
  const Integer Y0 = std::max(Mine.Top, Theirs.Top), Y1 = std::min(Mine.Bottom, Theirs.Bottom);
  Byte PreviousTI = 0;
  const bool PreviousTransparent = TransparentIndexOf(Previous, PreviousTI);
  for (Integer y = Y0; y < Y1; ++y) {
    Byte* Row = FData.Get() + int64_t{y - GetTop()} * GetWidth() - GetLeft();
    const Byte* PreviousRow = Previous->FData.Get() +
                              int64_t{y - Previous->GetTop()} * Previous->GetWidth() -
                              Previous->GetLeft();
    for (Integer x = X0; x < X1; ++x) {
      // Where Previous is transparent the screen shows what was before it.
      const bool Shown = !(PreviousTransparent && PreviousRow[x] == PreviousTI);
      Visit(Row, x, y, Shown, PreviousRow[x]);
    }
  }
}

bool TGIFSubImage::ChangedBlock(TGIFSubImage* Previous, TRect& Block) {
  const Integer W = GetWidth(), H = GetHeight();
  TGIFColorMap* MyMap = EffectiveColorMap();
  TGIFColorMap* TheirMap = Previous->EffectiveColorMap();
  Byte TI = 0;
  const bool Known = TransparentIndexOf(this, TI);
  Integer Left = W, Top = H, Right = -1, Bottom = -1;
  auto Include = [&](Integer x, Integer y) {
    Left = std::min(Left, x);
    Right = std::max(Right, x);
    Top = std::min(Top, y);
    Bottom = std::max(Bottom, y);
  };
  // Pixels outside the overlap change the screen as far as is known here.
  const TRect Mine = PlacementRect(), Theirs = Previous->PlacementRect();
  const Integer OX0 = std::max(Mine.Left, Theirs.Left) - GetLeft();
  const Integer OX1 = std::min(Mine.Right, Theirs.Right) - GetLeft();
  const Integer OY0 = std::max(Mine.Top, Theirs.Top) - GetTop();
  const Integer OY1 = std::min(Mine.Bottom, Theirs.Bottom) - GetTop();
  if (OY0 > 0 || OY1 < H || OX0 > 0 || OX1 < W) {
    const Byte* Data = FData.Get();
    for (Integer y = 0; y < H; ++y)
      for (Integer x = 0; x < W; ++x)
        if ((y < OY0 || y >= OY1 || x < OX0 || x >= OX1) &&
            !(Known && Data[int64_t{y} * W + x] == TI))
          Include(x, y);
  }
  VisitOverlap(Previous, [&](Byte* Row, Integer x, Integer y, bool Shown, Byte Below) {
    const Byte Pixel = Row[x];
    if (Known && Pixel == TI) return;
    if (Shown && SameColor(MyMap, Pixel, TheirMap, Below)) return;
    Include(x - GetLeft(), y - GetTop());
  });
  Block = Rect(Left, Top, Right + 1, Bottom + 1);
  return Right >= 0;
}

bool TGIFSubImage::CropTo(const TRect& Block) {
  // A frame cleared to the background afterwards clears its whole area.
  if (DisposalOf(this) == dpBackground) return false;
  if (Block.Left == 0 && Block.Top == 0 && Block.Right == GetWidth() &&
      Block.Bottom == GetHeight())
    return false;
  if (!CanMoveBy(Block.Left, Block.Top)) return false;
  CropRaster(Block.Left, Block.Top, Block.Right - 1, Block.Bottom - 1);
  return true;
}

bool TGIFSubImage::ChooseTransparentIndex(Byte& Index, const bool* Taken) {
  TGIFGlobalColorMap* Global = FImage != nullptr ? FImage->GetGlobalColorMap() : nullptr;
  const bool HasLocal = FColorMap->GetCount() > 0;
  if (!HasLocal && Global == nullptr) return false;
  bool Used[256] = {};
  if (Taken != nullptr) {
    std::copy_n(Taken, 256, Used);
  } else {
    const Byte* Data = FData.Get();
    for (int64_t n = 0; n < FDataSize; ++n) Used[Data[n]] = true;
  }
  TGIFColorMap* Map = HasLocal ? static_cast<TGIFColorMap*>(FColorMap) : Global;
  // Another frame's transparent index first, so that merged maps need one.
  TGIFImage::TTransparentUse* Use = FImage != nullptr ? FImage->GetTransparentUse() : nullptr;
  if (!HasLocal && Use != nullptr) {
    // The commonest index other frames take that this frame leaves free.
    Integer Best = -1;
    for (Integer i = 0; i < Global->GetCount(); ++i)
      if (!Used[i] && Use->Frames[i] > 0 && (Best < 0 || Use->Frames[i] > Use->Frames[Best]))
        Best = i;
    if (Best >= 0) {
      Index = static_cast<Byte>(Best);
      return true;
    }
  } else if (!HasLocal) {
    for (Integer i = 0; i < FImage->GetImages()->GetCount(); ++i) {
      TGIFSubImage* Other = FImage->GetImages()->FrameAt(i);
      Byte OtherIndex;
      if (Other != this && Other->GetColorMap()->GetCount() == 0 &&
          TransparentIndexOf(Other, OtherIndex) && OtherIndex < Global->GetCount() &&
          !Used[OtherIndex]) {
        Index = OtherIndex;
        return true;
      }
    }
  }
  // Any index this frame's own pixels do not use, or else a colour added.
  for (Integer i = Map->GetCount() - 1; i >= 0; --i)
    if (!Used[i]) {
      Index = static_cast<Byte>(i);
      return true;
    }
  if (Map->GetCount() >= MaxColors || (!HasLocal && Map->GetCount() == 0)) return false;
  Index = static_cast<Byte>(Map->AddColor(clBlack));
  return true;
}

namespace {

// Makes Frame transparent at Index, with a graphic control extension when it
// has none; counts the index for the frames of the global map.
void StartTransparency(TGIFSubImage* Frame, Byte Index) {
  TGIFGraphicControlExtension* GCE = GraphicControlOf(Frame);
  if (GCE == nullptr) {
    GCE = new TGIFGraphicControlExtension(Frame);
    Frame->GetExtensions()->Add(GCE);
  }
  GCE->SetTransparent(true);
  GCE->SetTransparentColorIndex(Index);
  TGIFImage* Image = Frame->GetImage();
  if (TGIFImage::TTransparentUse* Use = Image != nullptr ? Image->GetTransparentUse() : nullptr;
      Use != nullptr && Frame->GetColorMap()->GetCount() == 0)
    ++Use->Frames[Index];
}

}  // namespace

bool TGIFSubImage::MaskRepeats(TGIFSubImage* Previous) {
  Byte TI = 0;
  TGIFColorMap* MyMap = EffectiveColorMap();
  // An index beyond the map is chosen anew, as for an opaque frame.
  bool Known = TransparentIndexOf(this, TI) && TI < MyMap->GetCount();
  const bool Chosen = !Known;
  TGIFColorMap* TheirMap = Previous->EffectiveColorMap();
  bool Changed = false, Failed = false;
  VisitOverlap(Previous, [&](Byte* Row, Integer x, Integer, bool Shown, Byte Below) {
    if (Failed) return;
    const Byte Pixel = Row[x];
    if (Known && Pixel == TI) return;
    if (!Shown || !SameColor(MyMap, Pixel, TheirMap, Below)) return;
    // The transparent colour is chosen at the first pixel that needs it.
    if (!Known) {
      if (!ChooseTransparentIndex(TI)) {
        Failed = true;
        return;
      }
      Known = true;
      // Appending to the global map may have made it this frame's map.
      MyMap = EffectiveColorMap();
      TheirMap = Previous->EffectiveColorMap();
    }
    Row[x] = TI;
    Changed = true;
  });
  if (Chosen && Changed) StartTransparency(this, TI);
  return Changed;
}

namespace {

constexpr uint32_t kNothingShown = TGIFSubImage::TScreenCells::kNothingShown;
// Neither a colour (0x00RRGGBB) nor kNothingShown: no cell of the screen.
constexpr uint32_t kNeverShown = 0xFE000000;
// Blocks of this many pixels or more are weighed as MaskOver's Weigh says:
// a kind of candidate that lost one by far rests for kRestFrames of them,
// and after kQuietFrames of them in a row where no coding was shorter with
// its table kept full, that coding is tried on the winner first (and on
// every kQuietFrames-th large block as before).
constexpr size_t kLargeBlock = 32768;
constexpr Integer kRestFrames = 8;
constexpr int64_t kQuietFrames = 8;

// A value set back as it was when the scope ends.
struct TRestored {
  int64_t& Value;
  int64_t Was;
  ~TRestored() { Value = Was; }
};

// The colour of each index of Map as 0x00RRGGBB, black past its end.
void ColorsOf(TGIFColorMap* Map, uint32_t (&Colors)[256]) {
  const Integer Count = std::min<Integer>(Map->GetCount(), 256);
  const TGIFColor* Entries = Map->GetData();
  for (Integer i = 0; i < Count; ++i) Colors[i] = RgbOf(Entries[i]);
  std::fill(Colors + Count, Colors + 256, 0u);
}

// What the screen shows as Optimize plays the document, over the block the
// frames cover (nothing else ever shows anything): a colour, or nothing
// where nothing was drawn or a frame was cleared to the background, which
// readers show either transparent or in the background colour.
class TOptimizerScreen {
 public:
  // Nil when it cannot be played as every reader plays it (a disposal
  // beyond the four), or when the block is past the small-picture
  // allowance: weighing a frame against it costs several times the frame's
  // pixels, which a picture that large may not have to spare.
  static std::unique_ptr<TOptimizerScreen> Of(TGIFImage* Image) {
    TGIFImageList* Frames = Image->GetImages();
    TRect Box{0, 0, 0, 0};
    bool Any = false;
    for (Integer i = 0; i < Frames->GetCount(); ++i) {
      TGIFSubImage* Frame = Frames->FrameAt(i);
      if (DisposalOf(Frame) > dpPrevious) return nullptr;
      if (Frame->IsEmpty()) continue;
      const TRect R = Frame->PlacementRect();
      Box = Any ? TRect{std::min(Box.Left, R.Left), std::min(Box.Top, R.Top),
                        std::max(Box.Right, R.Right), std::max(Box.Bottom, R.Bottom)}
                : R;
      Any = true;
    }
    const int64_t Area = int64_t{Box.Width()} * Box.Height();
    if (!Any || Area > kDecodeAllowancePixels) return nullptr;
    auto Screen = std::unique_ptr<TOptimizerScreen>(new TOptimizerScreen(Box));
    return Screen;
  }

  TGIFSubImage::TScreenCells Cells() const {
    return {FCells.data(), FBox.Width(), FBox.Left, FBox.Top};
  }

  // Draws Frame, then disposes of it as its graphic control says. A frame
  // cleared to the background is kept instead when Next draws over every
  // pixel of it that shows something: the screen after Next is the same,
  // and Next may then repeat what the frame showed.
  void Play(TGIFSubImage* Frame, TGIFSubImage* Next) {
    if (Frame->IsEmpty()) return;
    uint32_t Colors[256];
    ColorsOf(Frame->EffectiveColorMap(), Colors);
    Byte TI = 0;
    const bool Transparent = TransparentIndexOf(Frame, TI);
    TDisposalMethod Disposal = DisposalOf(Frame);
    const Integer W = Frame->GetWidth(), H = Frame->GetHeight();
    if (Disposal == dpPrevious) FSaved.resize(static_cast<size_t>(int64_t{W} * H));
    for (Integer y = 0; y < H; ++y) {
      uint32_t* Row = Cell(Frame->GetLeft(), Frame->GetTop() + y);
      const Byte* Pixels = Frame->GetData() + int64_t{y} * W;
      if (Disposal == dpPrevious)
        std::copy(Row, Row + W, FSaved.begin() + static_cast<ptrdiff_t>(int64_t{y} * W));
      if (!Transparent) {
        for (Integer x = 0; x < W; ++x) Row[x] = Colors[Pixels[x]];
      } else {
        // Transparent pixels are mostly most of a frame: eight of them are
        // passed over at once.
        const uint64_t AllTransparent = uint64_t{TI} * 0x0101010101010101u;
        for (Integer x = 0; x < W;) {
          if (x + 8 <= W) {
            uint64_t Eight;
            std::memcpy(&Eight, Pixels + x, 8);
            if (Eight == AllTransparent) {
              x += 8;
              continue;
            }
          }
          const Integer End = std::min(x + 8, W);
          for (; x < End; ++x) Row[x] = Pixels[x] == TI ? Row[x] : Colors[Pixels[x]];
        }
      }
    }
    if (Disposal == dpBackground && Next != nullptr && CoversWhatShows(Frame, Next)) {
      GraphicControlOf(Frame)->SetDisposalMethod(dpNone);
      Disposal = dpNone;
    }
    for (Integer y = 0; y < H; ++y) {
      uint32_t* Row = Cell(Frame->GetLeft(), Frame->GetTop() + y);
      if (Disposal == dpBackground)
        std::fill(Row, Row + W, kNothingShown);
      else if (Disposal == dpPrevious)
        std::copy(FSaved.begin() + static_cast<ptrdiff_t>(int64_t{y} * W),
                  FSaved.begin() + static_cast<ptrdiff_t>(int64_t{y} * W + W), Row);
    }
  }

 private:
  // Whether Next, drawn, leaves no pixel of Frame's area that shows
  // something without an opaque pixel over it (Frame drawn, not cleared).
  bool CoversWhatShows(TGIFSubImage* Frame, TGIFSubImage* Next) {
    if (Next->IsEmpty() || DisposalOf(Next) == dpPrevious) return false;
    Byte NextTI = 0;
    const bool NextTransparent = TransparentIndexOf(Next, NextTI);
    const TRect Over = Next->PlacementRect();
    for (Integer y = Frame->GetTop(); y < Frame->GetTop() + Frame->GetHeight(); ++y) {
      const uint32_t* Row = Cell(Frame->GetLeft(), y);
      for (Integer x = Frame->GetLeft(); x < Frame->GetLeft() + Frame->GetWidth(); ++x) {
        if (Row[x - Frame->GetLeft()] == kNothingShown) continue;
        if (x < Over.Left || x >= Over.Right || y < Over.Top || y >= Over.Bottom) return false;
        const Byte v = Next->GetData()[int64_t{y - Over.Top} * Next->GetWidth() + x - Over.Left];
        if (NextTransparent && v == NextTI) return false;
      }
    }
    return true;
  }

  explicit TOptimizerScreen(const TRect& Box)
      : FBox(Box),
        FCells(static_cast<size_t>(int64_t{Box.Width()} * Box.Height()), kNothingShown) {}
  uint32_t* Cell(Integer x, Integer y) {
    return FCells.data() + int64_t{y - FBox.Top} * FBox.Width() + (x - FBox.Left);
  }

  TRect FBox;
  std::vector<uint32_t> FCells;
  std::vector<uint32_t> FSaved;  // a frame's area, while it is restored
};

// The first index of each colour of a map, to show a colour of the screen
// with the frame's own index: the colour asked last, else a table of 1024
// slots probed from a hash of the colour, so a lookup is nearly always one
// read.
class TColorIndex {
 public:
  explicit TColorIndex(const uint32_t (&Colors)[256], Integer Count) {
    std::fill(std::begin(FColors), std::end(FColors), kNothingShown);
    for (Integer i = 0; i < Count; ++i) {
      Cardinal Slot = Home(Colors[i]);
      while (FColors[Slot] != kNothingShown && FColors[Slot] != Colors[i]) Slot = (Slot + 1) & kMask;
      if (FColors[Slot] == kNothingShown) {
        FColors[Slot] = Colors[i];
        FIndexes[Slot] = static_cast<Byte>(i);
      }
    }
  }
  // -1 when the map lacks Color (a colour, never kNothingShown).
  Integer Find(uint32_t Color) {
    if (Color == FLastColor) return FLast;
    FLastColor = Color;
    for (Cardinal Slot = Home(Color);; Slot = (Slot + 1) & kMask) {
      if (FColors[Slot] == Color) return FLast = FIndexes[Slot];
      if (FColors[Slot] == kNothingShown) return FLast = -1;
    }
  }

 private:
  static constexpr Cardinal kMask = 1023;
  static Cardinal Home(uint32_t Color) { return (Color * 0x9E3779B1u) >> 22; }
  uint32_t FColors[1024];  // kNothingShown where free
  Byte FIndexes[1024];
  uint32_t FLastColor = kNothingShown;
  Integer FLast = -1;
};

}  // namespace

// The blocks masking works in, kept from frame to frame for the whole run,
// each as large as the largest frame so far: once the first frames have
// set their size, masking a frame and weighing its candidates allocate
// nothing, and no block of theirs grows and trims the top of the heap.
struct TGIFSubImage::TMaskWork {
  // The runs of pixels that repeat the screen in the block's rows, found
  // once for every candidate.
  struct TSpan {
    Integer Row, From, To;  // block coordinates, To past the end
    bool Holes;  // some of them only transparent shows
  };
  // A candidate weighed, with its pixels, its transparency, whether a
  // colour had been added to a map for it, and its bytes.
  struct TWeighed {
    Integer Run;
    std::unique_ptr<Byte[]> Data;
    bool UsesIndex, GrownThen;
    int64_t Bytes;
    int64_t Open;  // its first coding's bytes, not yet tried kept full; or -1
  };

  Integer Won = -2;  // the run that won the frame before; -2: none
  size_t Capacity = 0;  // the bytes of each block below
  // Of each pixel of the frame: the index that shows what it repeats, or
  // -1 where only transparent does, -2 where it changes the screen.
  std::unique_ptr<int16_t[]> Repeat;
  std::unique_ptr<Byte[]> Changes;       // 1 where a pixel changes the screen
  std::unique_ptr<Byte[]> Original;      // the frame's raster as it came
  std::unique_ptr<Byte[]> Again;         // its repeating pixels shown again
  std::unique_ptr<Byte[]> BlockChanges;  // Changes cut to the block
  std::vector<std::unique_ptr<Byte[]>> Spare;  // candidates' blocks not in use
  std::vector<TSpan> Spans;
  std::vector<TWeighed> Weighed;
  // A stream for the frame as it is, one for each run of candidates, and
  // one for checks; what each last wrote whole: where its image data
  // starts (-1: none written for this frame) and ends, and how it was
  // coded, so that the winner's goes to the save as it was written.
  struct TWrote {
    int64_t DataAt = -1, End = 0;
    Integer LocalCount = 0, GlobalCount = 0;  // the maps' colours then
    bool Hidden = false, AsRead = false;
  };
  static constexpr int kStreams = 8;
  TMemoryStream Streams[kStreams];
  TWrote Wrote[kStreams];
  // Of each run of candidates, by its stream: how many large blocks still
  // pass it by, having lost the last one it was weighed on by far.
  Integer Resting[kStreams] = {};
  // Large blocks weighed, and of them the last ones in a row where no
  // coding was shorter with its table kept full.
  int64_t LargeFrames = 0, Quiet = 0;

  // Blocks for a frame of Size pixels.
  void Reserve(size_t Size) {
    if (Size <= Capacity) return;
    Capacity = Size;
    Repeat = std::make_unique_for_overwrite<int16_t[]>(Size);
    Changes = std::make_unique_for_overwrite<Byte[]>(Size);
    Original = std::make_unique_for_overwrite<Byte[]>(Size);
    Again = std::make_unique_for_overwrite<Byte[]>(Size);
    BlockChanges = std::make_unique_for_overwrite<Byte[]>(Size);
    Spare.clear();
  }
  // A block for a candidate's pixels, to be handed back with Give.
  std::unique_ptr<Byte[]> Take() {
    if (Spare.empty()) return std::make_unique_for_overwrite<Byte[]>(Capacity);
    std::unique_ptr<Byte[]> Block = std::move(Spare.back());
    Spare.pop_back();
    return Block;
  }
  void Give(std::unique_ptr<Byte[]> Block) {
    if (Block != nullptr) Spare.push_back(std::move(Block));
  }
};

void TGIFSubImage::MaskOver(const TScreenCells& Screen, bool TrimFollows, TMaskWork& Work) {
  if (IsEmpty()) return;
  for (TMaskWork::TWrote& Wrote : Work.Wrote) Wrote.DataAt = -1;
  const Integer W = GetWidth(), H = GetHeight();
  TGIFColorMap* Map = EffectiveColorMap();
  uint32_t Colors[256];
  ColorsOf(Map, Colors);
  // Made when a pixel first needs it: only a transparent pixel looks up the
  // colour below it.
  std::optional<TColorIndex> Indexes;
  Byte TI = 0;
  // An index beyond the map (one no pixel takes, as some writers flag)
  // cannot be written in a pixel: the frame chooses one as if opaque.
  const bool WasTransparent = TransparentIndexOf(this, TI) && TI < Map->GetCount();
  const bool Clears = DisposalOf(this) == dpBackground;
  const Integer LocalCount = FColorMap->GetCount();
  const bool LocalSorted = FColorMap->GetSorted();

  // Each pixel: whether it shows what the screen shows, and then the index
  // that shows it in colour (-1: only transparent does). A frame without a
  // transparent index shows each such pixel in its own colour: its pixels
  // are their own indexes, and no table of them is kept.
  const bool OwnColors = !WasTransparent;
  const size_t Size = static_cast<size_t>(FDataSize);
  Work.Reserve(Size);
  Integer& Won = Work.Won;
  // Every entry of the frame's is written below. Changes is 1 where the
  // pixel changes the screen, for finding where that starts and stops a
  // word at a time.
  int16_t* const Repeat = Work.Repeat.get();
  Byte* const Changes = Work.Changes.get();
  Integer Left = W, Top = H, Right = -1, Bottom = -1;
  auto Include = [&](Integer x, Integer y) {
    Left = std::min(Left, x);
    Right = std::max(Right, x);
    Top = std::min(Top, y);
    Bottom = std::max(Bottom, y);
  };
  bool AnyChange = false;
  // The colour each index shows, and past the map's end a value no screen
  // cell holds.
  uint32_t Shows[256];
  const Integer MapCount = std::min<Integer>(Map->GetCount(), 256);
  std::copy_n(Colors, MapCount, Shows);
  std::fill(Shows + MapCount, Shows + 256, kNeverShown);
  // Without transparency no pixel takes the index.
  const Integer Transparent = WasTransparent ? TI : 256;
  for (Integer y = 0; y < H; ++y) {
    const uint32_t* Below = Screen.Cells + int64_t{GetTop() + y - Screen.Top} * Screen.Stride +
                            (GetLeft() - Screen.Left);
    const Byte* Row = FData.Get() + int64_t{y} * W;
    Byte* Changing = Changes + int64_t{y} * W;
    // The row's first and last pixels that the block must hold.
    Integer First = W, Last = -1;
    if (OwnColors && !Clears) {
      for (Integer x = 0; x < W; ++x) {
        const bool Differs = Below[x] != Shows[Row[x]];
        Changing[x] = Differs;
        Last = Differs ? x : Last;
      }
      if (Last >= 0) {
        First = static_cast<Integer>(
            static_cast<const Byte*>(std::memchr(Changing, 1, static_cast<size_t>(W))) - Changing);
        AnyChange = true;
      }
    } else {
      int16_t* Repeats = OwnColors ? nullptr : Repeat + int64_t{y} * W;
      for (Integer x = 0; x < W; ++x) {
        const Byte v = Row[x];
        const uint32_t Cell = Below[x];
        Changing[x] = 0;
        if (v == Transparent) {
          if (Cell != kNothingShown && !Indexes) Indexes.emplace(Colors, Map->GetCount());
          Repeats[x] = static_cast<int16_t>(Cell == kNothingShown ? -1 : Indexes->Find(Cell));
        } else if (Cell == Shows[v]) {
          if (Repeats != nullptr) Repeats[x] = v;
        } else {
          AnyChange = true;
          Changing[x] = 1;
          if (Repeats != nullptr) Repeats[x] = -2;
          First = std::min(First, x);
          Last = x;
          continue;
        }
        // A frame cleared to the background clears what it covers: where
        // the screen shows something, it keeps covering it.
        if (Clears && Cell != kNothingShown) {
          First = std::min(First, x);
          Last = x;
        }
      }
    }
    if (Last >= 0) {
      Include(First, y);
      Include(Last, y);
    }
  }

  TGIFGlobalColorMap* Global = FImage != nullptr ? FImage->GetGlobalColorMap() : nullptr;
  const Integer GlobalCount = Global != nullptr ? Global->GetCount() : 0;
  const bool GlobalSorted = Global != nullptr && Global->GetSorted();
  // A colour added for a transparent index no candidate kept goes again.
  auto DropAddedColor = [&] {
    if (LocalCount > 0 && FColorMap->GetCount() > LocalCount) {
      while (FColorMap->GetCount() > LocalCount) FColorMap->DeleteColor(FColorMap->GetCount() - 1);
      FColorMap->SetSorted(LocalSorted);
    }
    if (Global == nullptr || Global->GetCount() <= GlobalCount) return;
    while (Global->GetCount() > GlobalCount) Global->DeleteColor(Global->GetCount() - 1);
    Global->SetSorted(GlobalSorted);
  };

  // Nothing changes: wholly transparent, the frame goes when it is trimmed.
  // Every pixel takes the index, so any may.
  const bool Free[256] = {};
  if (!AnyChange && TrimFollows && !Clears &&
      (WasTransparent || ChooseTransparentIndex(TI, Free))) {
    std::fill(FData.Get(), FData.Get() + FDataSize, TI);
    if (!WasTransparent) StartTransparency(this, TI);
    FreeBitmap();
    FreeMask();
    return;
  }
  // Otherwise one pixel of it keeps its place and its time.
  if (Right < 0) Include(0, 0);
  // A block the frame's position cannot place starts where the frame does.
  if (!CanMoveBy(Left, 0)) Left = 0;
  if (!CanMoveBy(0, Top)) Top = 0;

  // The candidates: the frame cut to the block, its repeating pixels
  // transparent in runs of at least Run pixels (1: all of them; 0: none,
  // those that can shown in colour again) or left as they are (-1), and
  // each repeating pixel in colour or transparent as the LZW coder's
  // strings go (kChosen).
  constexpr Integer kChosen = -3;
  const TFrameDescriptorRec Descriptor = FImageDescriptor;
  Byte* const Original = Work.Original.get();
  std::copy_n(FData.Get(), Size, Original);
  TGIFGraphicControlExtension* OwnControl = GraphicControlOf(this);
  const Byte OwnIndex = OwnControl != nullptr ? OwnControl->GetTransparentColorIndex() : 0;
  const bool OwnFlag = OwnControl != nullptr && OwnControl->GetTransparent();
  const Integer BlockW = Right - Left + 1, BlockH = Bottom - Top + 1;
  bool Known = WasTransparent;
  using TSpan = TMaskWork::TSpan;
  std::vector<TSpan>& Spans = Work.Spans;
  Spans.clear();
  int64_t Repeating = 0;
  for (Integer y = 0; y < BlockH; ++y) {
    const Byte* Changing = Changes + int64_t{Top + y} * W + Left;
    for (Integer x = 0; x < BlockW;) {
      const Integer End = MarkRunEnd(Changing, x, BlockW);
      if (Changing[x] == 0) {
        Spans.push_back({y, x, End, false});
        Repeating += End - x;
      }
      x = End;
    }
  }
  // The block with its repeating pixels each shown again (in colour, or
  // transparent at AgainIndex where only that shows), made when a
  // candidate first needs it and again once the transparent index is
  // chosen.
  Byte* const Again = Work.Again.get();
  Integer AgainIndex = -1;
  bool AnyHoles = false;  // of the spans shown again
  auto ShowAgain = [&]() -> const Byte* {
    // In its own colours, the frame as it is.
    if (OwnColors) return Original;
    if (AgainIndex == TI) return Again;
    for (Integer y = 0; y < BlockH; ++y) {
      const int64_t From = int64_t{Top + y} * W + Left;
      std::copy_n(Original + From, BlockW, Again + From);
    }
    AnyHoles = false;
    for (TSpan& Span : Spans) {
      const int64_t From = int64_t{Top + Span.Row} * W + Left;
      const int16_t* Rep = Repeat + From;
      Byte* Out = Again + From;
      // The span's ends in locals: the bytes written could be them.
      const Integer To = Span.To;
      const Byte Hole = TI;
      bool Holes = false;
      for (Integer x = Span.From; x < To; ++x) {
        const int16_t c = Rep[x];
        Out[x] = c < 0 ? Hole : static_cast<Byte>(c);
        Holes |= c < 0;
      }
      Span.Holes = Holes;
      AnyHoles |= Holes;
    }
    AgainIndex = TI;
    return Again;
  };
  // The block shown again, each repeating pixel then left in colour or
  // made transparent by what lets the coder's strings run longer.
  int64_t ChosenDataSize = -1;  // its image data's bytes as the encoder writes them, or -1
  auto BuildChosen = [&](Byte* Into, bool& UsesIndex) {
    const Byte* Shown = ShowAgain();
    const size_t Count = static_cast<size_t>(int64_t{BlockW} * BlockH);
    // The pixels that change the screen, which keep their colour: the
    // frame's own marks where the block spans whole rows.
    const Byte* Fixed = Changes + int64_t{Top} * W;
    if (BlockW != W) {
      Byte* BlockChanges = Work.BlockChanges.get();
      for (Integer y = 0; y < BlockH; ++y)
        std::copy_n(Changes + int64_t{Top + y} * W + Left, BlockW,
                    BlockChanges + int64_t{y} * BlockW);
      Fixed = BlockChanges;
    }
    for (Integer y = 0; y < BlockH; ++y)
      std::copy_n(Shown + int64_t{Top + y} * W + Left, BlockW, Into + int64_t{y} * BlockW);
    // The code size the encoder takes for the pixels before the choice;
    // after it, their highest index may need fewer bits, and then the
    // choice's count of the coding's bytes does not hold.
    auto CodeSize = [&](Byte Highest) {
      const TRasterCoding Coding = RasterCoding(Highest);
      return Coding.Rle ? 0 : std::max(2, Coding.Bits);
    };
    const Byte Highest = std::max(HighestByte(Into, static_cast<int64_t>(Count)), TI);
    const Integer Bits = CodeSize(Highest);
    // Indexes past the codes (past the map: the encoder turns them away)
    // are chosen among as bytes, and not counted.
    const bool Counts = Bits > 0 && Highest < 1 << Bits;
    const TLZWChoice Choice =
        ChooseLZWPixels(Into, Fixed, static_cast<int64_t>(Count), TI, Counts ? Bits : 8);
    UsesIndex = Choice.Uses;
    ChosenDataSize =
        Counts && CodeSize(HighestByte(Into, static_cast<int64_t>(Count))) == Bits
            ? Choice.DataSize
            : -1;
  };
  // Rows of the frame as it is (Run -1, 1) or shown again (0, 4, 16), then
  // the spans of repeating pixels long enough made transparent. A pixel
  // that changes the screen is never the transparent index of a frame
  // that had one: that pixel repeats what is below or shows nothing.
  auto Build = [&](Integer Run, std::unique_ptr<Byte[]>& Into, bool& UsesIndex) {
    if (Into == nullptr) Into = Work.Take();
    UsesIndex = false;
    if (Run == kChosen) {
      BuildChosen(Into.get(), UsesIndex);
      return;
    }
    if (Run == 1 && static_cast<int64_t>(Spans.size()) * 16 >= int64_t{BlockW} * BlockH) {
      // Every repeating pixel transparent, where the runs are short: each
      // pixel of the block is its own or the index as its mark says, in
      // one pass rather than a copy and a fill for each run. The index in
      // a local: the bytes written could be it.
      const Byte Hole = TI;
      const uint64_t Holes = Hole * uint64_t{0x0101010101010101};
      for (Integer y = 0; y < BlockH; ++y) {
        const int64_t From = int64_t{Top + y} * W + Left;
        const Byte* In = Original + From;
        const Byte* Marks = Changes + From;
        Byte* Out = Into.get() + int64_t{y} * BlockW;
        // Eight pixels a read: a mark (0 or 1) times 0xFF keeps the
        // pixel's byte or the index's.
        Integer x = 0;
        for (; BlockW - x >= 8; x += 8) {
          uint64_t Own, Mark;
          std::memcpy(&Own, In + x, sizeof Own);
          std::memcpy(&Mark, Marks + x, sizeof Mark);
          const uint64_t Keep = Mark * 0xFF;
          const uint64_t Word = (Own & Keep) | (Holes & ~Keep);
          std::memcpy(Out + x, &Word, sizeof Word);
        }
        for (; x < BlockW; ++x) Out[x] = Marks[x] != 0 ? In[x] : Hole;
      }
      UsesIndex = !Spans.empty();
      return;
    }
    const bool Shown = Run == 0 || Run > 1;
    const Byte* Rows = Shown ? ShowAgain() : Original;
    for (Integer y = 0; y < BlockH; ++y) {
      const Byte* In = Rows + int64_t{Top + y} * W + Left;
      std::copy_n(In, BlockW, Into.get() + int64_t{y} * BlockW);
      if (Run < 0 && WasTransparent && !UsesIndex)
        UsesIndex = std::memchr(In, TI, static_cast<size_t>(BlockW)) != nullptr;
    }
    if (Run < 0) return;
    // Shown again whole: transparent where only that shows.
    if (Run == 0) {
      UsesIndex = AnyHoles;
      return;
    }
    for (const TSpan& Span : Spans) {
      if (Span.To - Span.From >= Run) {
        std::fill_n(Into.get() + int64_t{Span.Row} * BlockW + Span.From, Span.To - Span.From, TI);
        UsesIndex = true;
      } else {
        UsesIndex = UsesIndex || Span.Holes;
      }
    }
  };
  // The frame's own raster, kept aside while a candidate's pixels are in
  // the frame, so that it goes back without a copy.
  TFrameRaster Kept;
  bool Keeping = false;
  // The frame placed as the block, transparent where its pixels need it.
  auto Place = [&](bool UsesIndex) {
    FDataSize = int64_t{BlockW} * BlockH;
    FImageDescriptor.Left = static_cast<Word>(Descriptor.Left + Left);
    FImageDescriptor.Top = static_cast<Word>(Descriptor.Top + Top);
    FImageDescriptor.Width = static_cast<Word>(BlockW);
    FImageDescriptor.Height = static_cast<Word>(BlockH);
    if (UsesIndex && !WasTransparent) {
      if (GraphicControlOf(this) == nullptr)
        FExtensions->Add(new TGIFGraphicControlExtension(this));
      GraphicControlOf(this)->SetTransparent(true);
      GraphicControlOf(this)->SetTransparentColorIndex(TI);
    }
  };
  auto Install = [&](std::unique_ptr<Byte[]>& Data, bool UsesIndex) {
    if (!Keeping) {
      Kept.Swap(FData);
      Keeping = true;
    }
    FData.Reset(std::move(Data));
    Place(UsesIndex);
  };
  auto Uninstall = [&] {
    if (!WasTransparent) {
      TGIFGraphicControlExtension* GCE = GraphicControlOf(this);
      if (GCE != nullptr && GCE != OwnControl) {
        FExtensions->Delete(FExtensions->IndexOf(GCE));
      } else if (GCE != nullptr) {
        GCE->SetTransparent(OwnFlag);
        GCE->GetRecord().TransparentColorIndex = OwnIndex;
      }
    }
    FData.Reset();
    FData.Swap(Kept);
    Keeping = false;
    FDataSize = static_cast<int64_t>(Size);
    FImageDescriptor = Descriptor;
  };
  TMemoryStream& Stream = Work.Streams[TMaskWork::kStreams - 1];
  // The stream of the frame as it is (Run -2), or of a run of candidates.
  auto SlotOf = [](Integer Run) {
    switch (Run) {
      case -2: return 0;
      case -1: return 1;
      case 0: return 2;
      case 1: return 3;
      case 4: return 4;
      case 16: return 5;
      case kChosen: return 6;
      default: return TMaskWork::kStreams - 1;
    }
  };
  // The frame's bytes, and the global table's: a colour added there for
  // the transparent index costs the file its whole padded table. A
  // candidate longer than Limit (0 or more) can no longer win: its coding
  // stops there, kOver. Written in the stream of Slot; Hidden: the frame's
  // coding as read left aside.
  constexpr int64_t kOver = INT64_MAX;
  int64_t Around = 0;  // the bytes Written last wrote around the image data
  auto Written = [&](int64_t Limit, int Slot = TMaskWork::kStreams - 1, bool Hidden = false,
                     TTableTrial* Trial = nullptr) {
    const Integer Count = Global != nullptr ? Global->GetCount() : 0;
    const int64_t Table = Global != nullptr ? Global->WrittenTableBytes() : 0;
    TMemoryStream& Into = Work.Streams[Slot];
    TMaskWork::TWrote& Wrote = Work.Wrote[Slot];
    Wrote.DataAt = -1;
    if (Limit >= 0 && Limit < Table) return kOver;
    // The streams keep their blocks from one candidate to the next. The
    // image data follows the extensions, the descriptor and the local map.
    Into.SetPosition(0);
    FExtensions->SaveToStream(&Into);
    Into.WriteBuffer(&FImageDescriptor, sizeof(FImageDescriptor));
    FColorMap->SaveToStream(&Into);
    const int64_t DataAt = Into.GetPosition();
    Around = DataAt + Table;
    Into.SetPosition(0);
    if (!SaveWithin(&Into, Limit >= 0 ? Limit - Table : -1, Trial)) return kOver;
    if (!IsEmpty())
      Wrote = {DataAt, Into.GetPosition(), FColorMap->GetCount(), Count, Hidden, FWroteAsRead};
    return Into.GetPosition() + Table;
  };
  // The same for a candidate whose image data's bytes are known, held by
  // the frame: only the frame's extensions, descriptor and local map are
  // written, as they stand (a coding of the frame's own as read may go out
  // instead, where it is shorter still).
  auto WrittenAround = [&](int64_t DataSize) {
    const int64_t Table = Global != nullptr ? Global->WrittenTableBytes() : 0;
    Stream.SetPosition(0);
    FExtensions->SaveToStream(&Stream);
    Stream.WriteBuffer(&FImageDescriptor, sizeof(FImageDescriptor));
    FColorMap->SaveToStream(&Stream);
    return Stream.GetPosition() + DataSize + Table;
  };
  const bool Cut = BlockW != W || BlockH != H;
  const size_t BlockSize = static_cast<size_t>(int64_t{BlockW} * BlockH);
  // Runs are weighed only where enough pixels repeat the screen for them to
  // matter; with none, only the cut.
  const bool Runs = Repeating * 8 >= int64_t{BlockW} * BlockH;
  // Whether the counted bytes of chosen pixels are those their coding
  // writes (or more, where the frame's own coding as read goes out).
  [[maybe_unused]] auto CountHolds = [&](const std::unique_ptr<Byte[]>& Data, bool UsesIndex,
                                         int64_t Length) {
    std::unique_ptr<Byte[]> Trial(new Byte[BlockSize]);
    std::copy_n(Data.get(), BlockSize, Trial.get());
    Install(Trial, UsesIndex);
    const bool Own = RasterCoding().Own;
    const int64_t Coded = Written(-1);
    Uninstall();
    return Own ? Coded <= Length : Coded == Length;
  };
  // The choice follows the coder's order of pixels, so an interlaced frame
  // has none.
  const bool Chooses = Repeating > 0 && Runs && !GetInterlaced();
  // A colour added to a map for the transparent index: the maps are then
  // written larger than the frame as it is was weighed with.
  auto Grown = [&] {
    return FColorMap->GetCount() > LocalCount ||
           (Global != nullptr && Global->GetCount() > GlobalCount);
  };
  // The transparent colour is chosen when a candidate first needs it: one
  // no pixel left in colour takes.
  auto ChooseIndex = [&] {
    bool Used[256] = {};
    for (Integer y = Top; y <= Bottom; ++y) {
      const Byte* Row = Original + int64_t{y} * W;
      if (OwnColors) {
        // Four marks at a time: none waits on the one before.
        Integer x = Left;
        for (; x + 3 <= Right; x += 4) {
          Used[Row[x]] = true;
          Used[Row[x + 1]] = true;
          Used[Row[x + 2]] = true;
          Used[Row[x + 3]] = true;
        }
        for (; x <= Right; ++x) Used[Row[x]] = true;
        continue;
      }
      const int16_t* Repeats = Repeat + int64_t{y} * W;
      for (Integer x = Left; x <= Right; ++x) Used[Repeats[x] >= 0 ? Repeats[x] : Row[x]] = true;
    }
    return ChooseTransparentIndex(TI, Used);
  };
  // The bytes Measure finds while the frame holds a candidate's pixels,
  // which it then hands back, to be compared with the next.
  auto Holding = [&](std::unique_ptr<Byte[]>& Data, bool UsesIndex, auto Measure) {
    Install(Data, UsesIndex);
    const int64_t Length = Measure();
    Data.reset(FData.Release());
    Uninstall();
    return Length;
  };
  // A large block's candidate is coded both ways, as the save does, while
  // the table kept full shortens codings of the frames. Where it has
  // shortened none for some large frames (the table quiet), each candidate
  // is coded first only with the table that starts again when full, and
  // with the table kept full only where that first coding comes near the
  // shortest first coding of the frame, and only after the loop: on the
  // winner alone, and on the others only where it shortens the winner's (a
  // kept table shortens the candidates of one frame alike). The first
  // coding then goes on a twentieth past the shortest, so that a candidate
  // that loses by more shows it (LostFar): it then rests for the next large
  // frames, as its kind seldom wins again soon.
  const bool Large = BlockSize >= kLargeBlock;
  int64_t Shortest = -1;  // of the first codings, or -1
  const bool TriesNear = Work.Quiet < kQuietFrames || Work.LargeFrames % kQuietFrames == 0;
  bool LostFar = false;
  int64_t Open = -1;  // the bytes of the last coding Weigh left to try kept full, or -1
  bool KeptShorter = false;  // a coding of the frame was shorter kept full
  constexpr int Spare = TMaskWork::kStreams - 1;
  // What Written last wrote in the spare stream becomes Slot's (the padded
  // global table is counted in its bytes, not written).
  auto TakeSpare = [&](int Slot) {
    TMemoryStream& From = Work.Streams[Spare];
    TMemoryStream& Into = Work.Streams[Slot];
    Into.SetPosition(0);
    Into.WriteBuffer(From.GetMemory(), static_cast<Integer>(From.GetPosition()));
    Work.Wrote[Slot] = Work.Wrote[Spare];
  };
  // The frame's pixels coded with the table kept full, into Slot's stream
  // where that is shorter than Length, the candidate's bytes so far, and no
  // longer than Limit (0 or more): its bytes then, Length otherwise.
  auto TryKept = [&](int64_t Length, int64_t Limit, int Slot, bool Hidden, bool OwnLast = false,
                     const TTableTrial* After = nullptr) {
    // The same pixels: the coding found for them serves again.
    TTableTrial Kept = After != nullptr ? *After : TTableTrial();
    Kept.Codings = tcKeptFull;
    Kept.Own = OwnLast ? ocLeftOut : ocCompared;
    const int64_t Bound = Limit < 0 ? Length - 1 : std::min(Length - 1, Limit);
    const int64_t Shorter = Written(Bound, Spare, Hidden, &Kept);
    if (Shorter == kOver) return Length;
    TakeSpare(Slot);
    KeptShorter = true;
    return Shorter;
  };
  auto Weigh = [&](int64_t Limit, int Slot, bool Hidden = false) {
    LostFar = false;
    Open = -1;
    if (!Large) return Written(Limit, Slot, Hidden);
    // The frame's coding as read is compared last, with the shorter of ours,
    // as the save compares it: it is then read and decoded only where it
    // would go out.
    const bool OwnLast = !Hidden && FSourceSize > 0;
    TTableTrial Cleared;
    Cleared.Codings = tcCleared;
    Cleared.Own = ocLeftOut;
    auto Ours = [&](int64_t Length) {
      const int64_t Own = Around + FSourceSize;
      if (!OwnLast || Own >= Length || (Limit >= 0 && Own > Limit)) return Length;
      TTableTrial First = Cleared;
      First.Own = ocFirst;
      if (Written(Own, Spare, false, &First) == kOver || !Work.Wrote[Spare].AsRead) return Length;
      TakeSpare(Slot);
      // Shorter as read: whatever ours lost by, this candidate did not.
      LostFar = false;
      return Own;
    };
    if (TriesNear) {
      // Both codings, each given up past Limit, as the save weighs them.
      const int64_t Length = Written(Limit, Slot, Hidden, &Cleared);
      if (Length != kOver) Shortest = Shortest < 0 ? Length : std::min(Shortest, Length);
      if (!Cleared.Filled) return Ours(Length);
      return Ours(TryKept(Length, Limit, Slot, Hidden, OwnLast, &Cleared));
    }
    // The first coding alone, on past Limit to tell a loss by far.
    const int64_t Against = Shortest >= 0 ? Shortest : Limit;
    const int64_t Length =
        Written(Against < 0 ? -1 : Against + Against / 20, Slot, Hidden, &Cleared);
    if (Length == kOver) {
      LostFar = Against >= 0;
      return Ours(kOver);
    }
    Shortest = Shortest < 0 ? Length : std::min(Shortest, Length);
    if (Cleared.Filled && (Against < 0 || Length <= Against + Against / 32)) Open = Length;
    const int64_t Result = Ours(Length);
    return Result == Length && Limit >= 0 && Length > Limit ? kOver : Result;
  };
  // The frame's coding as read codes one raster only. Once it has gone out
  // for the frame as it came, a candidate of other pixels cannot take it,
  // and is written without that coding read and decoded to be compared.
  bool OwnCodesOriginal = false;
  // Code(Hide) while the frame holds a candidate's pixels, the coding as
  // read left aside where Hide says.
  auto Held = [&](std::unique_ptr<Byte[]>& Data, bool UsesIndex, auto Code) {
    const bool Hide = OwnCodesOriginal && (Cut || std::memcmp(Data.get(), Original, Size) != 0);
    return Holding(Data, UsesIndex, [&] {
      const TRestored Own{FSourceSize, FSourceSize};
      if (Hide) FSourceSize = 0;
      return Code(Hide);
    });
  };
  auto WrittenHeld = [&](Integer Run, std::unique_ptr<Byte[]>& Data, bool UsesIndex,
                         int64_t Limit) {
    return Held(Data, UsesIndex, [&](bool Hide) { return Weigh(Limit, SlotOf(Run), Hide); });
  };
  // The bytes of a candidate whose image data's bytes were counted as its
  // pixels were chosen: the frame holds it while the rest is written.
  auto Counted = [&](std::unique_ptr<Byte[]>& Data, bool UsesIndex) {
    const int64_t Length = Holding(Data, UsesIndex, [&] { return WrittenAround(ChosenDataSize); });
    PLAT_ASSERT(CountHolds(Data, UsesIndex, Length));
    return Length;
  };
  // Candidates weighed before the others, whose codings then stop once past
  // the smallest of them (and a frame's own coding as read, where longer,
  // goes unread): the pixels chosen, whose coding's bytes are counted as
  // they are chosen, and the candidate that won the frame before, which
  // mostly wins again. They are still weighed in their places below, so
  // that the fixed rules weigh and break ties as they do alone: every
  // candidate as short as the smallest is written whole. This needs the
  // transparent index first; where taking one adds a colour, which would
  // make the frame as it is look larger than it is, it is left for the
  // candidates that need it, and none goes first. Chosen pixels whose
  // bytes the choice could not count are kept for their place, not chosen
  // again, and go first where they won the frame before.
  struct TFirst {
    Integer Run = -2;  // -2: none
    std::unique_ptr<Byte[]> Data;
    bool UsesIndex = false;
    int64_t Bytes = kOver;  // -1: not yet weighed
    int64_t Open = -1;      // as in TWeighed
  };
  TFirst Firsts[2];
  if (!Known && (Chooses || Won >= 1 || Won == kChosen)) {
    Known = ChooseIndex();
    if (Known && Grown()) {
      DropAddedColor();
      Known = false;
    }
  }
  auto Weighs = [&](Integer Run) {
    if ((Run == -1 && !Cut) || (Run >= 0 && Repeating == 0) || (Run > 1 && !Runs)) return false;
    return Run != kChosen || Chooses;
  };
  int64_t Cap = kOver;
  if (Known && Chooses && !(Large && Work.Resting[SlotOf(kChosen)] > 0 && Won != kChosen)) {
    TFirst& First = Firsts[0];
    Build(kChosen, First.Data, First.UsesIndex);
    First.Run = kChosen;
    if (ChosenDataSize >= 0) {
      First.Bytes = Cap = Counted(First.Data, First.UsesIndex);
    } else if (Won == kChosen && Large) {
      First.Bytes = Cap = WrittenHeld(kChosen, First.Data, First.UsesIndex, -1);
      First.Open = Open;
    } else {
      First.Bytes = -1;
    }
  }
  if (Won != kChosen && Won != -2 && Weighs(Won) && (Known || Won <= 0)) {
    TFirst& First = Firsts[1];
    Build(Won, First.Data, First.UsesIndex);
    if (!First.UsesIndex || Known) {
      First.Run = Won;
      First.Bytes =
          WrittenHeld(Won, First.Data, First.UsesIndex, Cap == kOver ? -1 : Cap);
      First.Open = Open;
      Cap = std::min(Cap, First.Bytes);
    }
  }
  int64_t AsItIs = Weigh(Cap == kOver ? -1 : Cap, SlotOf(-2));
  const int64_t AsItIsOpen = Open;
  OwnCodesOriginal = FWroteAsRead;
  int64_t Best = AsItIs;
  Integer BestRun = -2;  // the frame as it is
  // The candidates weighed, each written as the same bytes as another that
  // has the same pixels, the same transparency and the same colour maps:
  // the bytes of the first serve for both.
  using TWeighed = TMaskWork::TWeighed;
  std::vector<TWeighed>& Weighed = Work.Weighed;
  Weighed.clear();
  auto Bytes = [&](const std::unique_ptr<Byte[]>& Data, bool UsesIndex) {
    const bool AddsIndex = UsesIndex && !WasTransparent;
    // The frame as it is, where the candidate keeps the whole frame, adds
    // no transparency and no colour was added for one.
    if (!Cut && !AddsIndex && !Grown() && std::memcmp(Data.get(), Original, Size) == 0)
      return AsItIs;
    for (const TWeighed& Other : Weighed)
      if ((Other.UsesIndex && !WasTransparent) == AddsIndex && Other.GrownThen == Grown() &&
          std::memcmp(Data.get(), Other.Data.get(), BlockSize) == 0)
        return Other.Bytes;
    return int64_t{-1};
  };
  // The chosen pixels come last, so that the fixed rules weigh and break
  // ties as they do alone.
  for (const Integer Run : {-1, 0, 1, 4, 16, kChosen}) {
    if (!Weighs(Run)) continue;
    std::unique_ptr<Byte[]> Data;
    bool UsesIndex = false;
    int64_t Length = -1;
    int64_t Opened = -1;
    TFirst* First = Firsts[0].Run == Run   ? &Firsts[0]
                    : Firsts[1].Run == Run ? &Firsts[1]
                                           : nullptr;
    Integer& Resting = Work.Resting[SlotOf(Run)];
    if (First == nullptr && Large && Resting > 0) {
      --Resting;
      continue;
    }
    if (First != nullptr) {
      Data = std::move(First->Data);
      UsesIndex = First->UsesIndex;
      Length = First->Bytes;
      Opened = First->Open;
      if (Length < 0) Length = Bytes(Data, UsesIndex);
    } else {
      // The choice takes the transparent index as one of its values.
      if (Run == kChosen && !Known) {
        if (!ChooseIndex()) continue;
        Known = true;
      }
      Build(Run, Data, UsesIndex);
      if (UsesIndex && !Known) {
        if (!ChooseIndex()) {
          Work.Give(std::move(Data));
          continue;
        }
        Known = true;
        Build(Run, Data, UsesIndex);
      }
      // A candidate wins by fewer bytes, or by as many as the frame as it
      // is where it cuts the frame: past Best it cannot.
      Length = Bytes(Data, UsesIndex);
      if (Length < 0 && Run == kChosen && ChosenDataSize >= 0) Length = Counted(Data, UsesIndex);
    }
    if (Length < 0) {
      Length = WrittenHeld(Run, Data, UsesIndex, std::min(Best, Cap));
      Opened = Open;
      Resting = LostFar ? kRestFrames : 0;
    }
    if (Length < Best || (Length == Best && BestRun == -2 && Cut)) {
      Best = Length;
      BestRun = Run;
    }
    Weighed.push_back({Run, std::move(Data), UsesIndex, Grown(), Length, Opened});
  }
  if (Large) {
    // Codings left to try kept full (the table quiet): the winner's, and
    // where that is shorter, those near the shortest first coding; then the
    // winner is chosen again as above, in the same order.
    const int64_t WinnerOpen =
        BestRun == -2 ? AsItIsOpen
                      : std::find_if(Weighed.begin(), Weighed.end(), [&](const TWeighed& W) {
                          return W.Run == BestRun;
                        })->Open;
    if (WinnerOpen >= 0) {
      const int64_t Near = Shortest + Shortest / 32;
      auto Try = [&](Integer Run, int64_t Limit) {
        if (Run == -2)
          return AsItIs = TryKept(std::min(AsItIsOpen, AsItIs), Limit, SlotOf(-2), false);
        TWeighed& W = *std::find_if(Weighed.begin(), Weighed.end(),
                                    [&](const TWeighed& C) { return C.Run == Run; });
        const int64_t Now = std::min(W.Open, W.Bytes);
        const int64_t Length = Held(W.Data, W.UsesIndex, [&](bool Hide) {
          return TryKept(Now, Limit, SlotOf(Run), Hide);
        });
        if (Length < Now) W.Bytes = Length;
        return Length;
      };
      const int64_t Was = Best;
      if (const int64_t Kept = Try(BestRun, -1); Kept < Was) {
        if (BestRun != -2 && AsItIsOpen >= 0 && AsItIsOpen <= Near) Try(-2, Kept);
        for (const TWeighed& W : Weighed)
          if (W.Run != BestRun && W.Open >= 0 && W.Open <= Near) Try(W.Run, Kept);
      }
      Best = AsItIs;
      BestRun = -2;
      for (const TWeighed& W : Weighed)
        if (W.Bytes < Best || (W.Bytes == Best && BestRun == -2 && Cut)) {
          Best = W.Bytes;
          BestRun = W.Run;
        }
    }
    ++Work.LargeFrames;
    Work.Quiet = KeptShorter ? 0 : Work.Quiet + 1;
  }
  Won = BestRun;
  if (BestRun != -2) {
    // The winner's pixels as weighed: the transparent index they hold has
    // not changed since.
    TWeighed& Chosen = *std::find_if(Weighed.begin(), Weighed.end(),
                                     [&](const TWeighed& W) { return W.Run == BestRun; });
    const bool UsesIndex = Chosen.UsesIndex;
    // The winner's block becomes the frame's where the frame's own is a
    // block of new[] as large as every working block, and joins them;
    // otherwise the pixels go into the frame's own block (a block of the
    // store stays there: handing it over would copy it), or, where that
    // is more than twice their size, into a block of their size.
    if (Size == Work.Capacity && FData.Get() != nullptr && !FData.FromStore() &&
        BlockSize * 2 >= Size && Size > static_cast<size_t>(TFrameRaster::InlineSize)) {
      std::unique_ptr<Byte[]> Own(FData.Release());
      FData.Reset(std::move(Chosen.Data));
      Work.Give(std::move(Own));
    } else if (BlockSize * 2 >= Size) {
      std::copy_n(Chosen.Data.get(), BlockSize, FData.Get());
    } else {
      TFrameRaster Block;
      Byte* Into = Block.Allocate(static_cast<int64_t>(BlockSize), false);
      if (Into == nullptr) OutOfMemoryError();
      std::copy_n(Chosen.Data.get(), BlockSize, Into);
      FData.Swap(Block);
    }
    Place(UsesIndex);
    if (UsesIndex && !WasTransparent) {
      TGIFImage::TTransparentUse* Use = FImage != nullptr ? FImage->GetTransparentUse() : nullptr;
      if (Use != nullptr && FColorMap->GetCount() == 0) ++Use->Frames[TI];
    }
    if (!UsesIndex && !WasTransparent) DropAddedColor();
  } else {
    DropAddedColor();
  }
  // The winner's image data as it was written, for the save to write
  // again where nothing it codes has changed by then. The frame holds the
  // pixels it was written from, at the place and interlacing it had; its
  // coding is the same where the maps are (a colour may have been added
  // or taken since), the coding as read left aside as it was then.
  if (FImage != nullptr) {
    const TMaskWork::TWrote& Wrote = Work.Wrote[SlotOf(BestRun)];
    if (Wrote.DataAt >= 0 && Wrote.LocalCount == FColorMap->GetCount() &&
        Wrote.GlobalCount == (Global != nullptr ? Global->GetCount() : 0)) {
      TRasterCoding Then = RasterCoding();
      if (Wrote.Hidden) {
        Then.Own = false;
        Then.OwnSize = 0;
      }
      TGIFImage::TKeptCoding& Kept = FImage->GetKeptCodings()[this];
      Kept.Coding = Then;
      Kept.Key = CodingKey(Then);
      Kept.Hidden = Wrote.Hidden;
      Kept.AsRead = Wrote.AsRead;
      const Byte* From = static_cast<const Byte*>(Work.Streams[SlotOf(BestRun)].GetMemory());
      Kept.Data.assign(From + Wrote.DataAt, From + Wrote.End);
    } else {
      FImage->GetKeptCodings().erase(this);
    }
  }
  for (TWeighed& Candidate : Weighed) Work.Give(std::move(Candidate.Data));
  Weighed.clear();
  for (TFirst& First : Firsts) Work.Give(std::move(First.Data));
  FreeBitmap();
  FreeMask();
}

void TGIFSubImage::MaskFrames(TGIFImage* Image, bool TrimFollows,
                              const std::function<void()>& Step) {
  TGIFImageList* Frames = Image->GetImages();
  const Integer Count = Frames->GetCount();
  if (auto Screen = TOptimizerScreen::Of(Image)) {
    // Each frame against what the screen shows when it comes, played from
    // the start; the first over a screen that shows nothing, which cuts it
    // to what it draws.
    TMaskWork Work;
    for (Integer i = 0; i < Count; ++i) {
      TGIFSubImage* Frame = Frames->FrameAt(i);
      Frame->MaskOver(Screen->Cells(), TrimFollows, Work);
      Screen->Play(Frame, i + 1 < Count ? Frames->FrameAt(i + 1) : nullptr);
      if (i > 0) Step();
    }
    return;
  }
  // From the end, so that every frame is compared with its unmasked
  // predecessor.
  for (Integer i = Count - 1; i >= 1; --i) {
    Integer p = i - 1;
    while (p > 0 && DisposalOf(Frames->FrameAt(p)) == dpPrevious) --p;
    Frames->FrameAt(i)->MaskUnchanged(Frames->FrameAt(p), TrimFollows);
    Step();
  }
}

}  // namespace gif
