// Making an animation smaller without changing how it plays: the frame by
// frame optimiser of the document, the frame operations it uses, and the
// colour-map merger.
#include "gif/gif_optimizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "gif/gif_codecs.h"
#include "gif/gif_common.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_lzw_choice.h"
#include "gif/gif_messages.h"
#include "gif/gif_optimizer_steps.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/plat_assert.h"
#include "platform/rtl/streams.h"

namespace gif {

namespace {

// Stops every painter of the document and keeps its painter list locked
// meanwhile, so that none starts while the frames change under it.
class TPaintersHeld {
 public:
  explicit TPaintersHeld(TGIFImage* Image) : FList(Image->GetPainterList()) {
    Image->StopAllPainters();
    FList->LockList();
  }
  ~TPaintersHeld() { FList->UnlockList(); }
  TPaintersHeld(const TPaintersHeld&) = delete;
  TPaintersHeld& operator=(const TPaintersHeld&) = delete;

 private:
  TThreadList* FList;
};

bool RasterContains(const TGIFSubImage* Frame, Byte Value) {
  const int64_t Size = Frame->GetDataSize();
  const Byte* Data = Frame->GetData();
  return Data != nullptr && Size > 0 && std::memchr(Data, Value, static_cast<size_t>(Size));
}

bool RasterContainsOther(const TGIFSubImage* Frame, Byte Value) {
  const Byte* Data = Frame->GetData();
  const int64_t Size = Data != nullptr ? Frame->GetDataSize() : 0;
  return std::any_of(Data, Data + Size, [Value](Byte b) { return b != Value; });
}

bool IsInside(const TRect& Inner, const TRect& Outer) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
         Inner.Bottom <= Outer.Bottom;
}

// Readers that paint the screen the first frame leaves uncovered take its
// transparency as the word to leave that screen transparent rather than in
// the background colour: while it leaves some uncovered, its flag stays
// whether or not a pixel uses it.
bool FlagShowsOnScreen(const TGIFSubImage* Frame) {
  TGIFImage* Image = Frame->GetImage();
  if (Image == nullptr || Image->GetImages()->GetCount() == 0 ||
      Image->GetImages()->FrameAt(0) != Frame)
    return false;
  return !IsInside(Rect(0, 0, Image->GetWidth(), Image->GetHeight()), Frame->PlacementRect());
}

// A transparent frame none of whose pixels is transparent shows the same
// without the flag.
void DropUnusedTransparency(TGIFSubImage* Frame) {
  Byte Index;
  if (TransparentIndexOf(Frame, Index) && !RasterContains(Frame, Index) &&
      !FlagShowsOnScreen(Frame))
    GraphicControlOf(Frame)->SetTransparent(false);
}

// the map is reordered: the screen outside the frames shows it.
class TBackgroundKeeper {
 public:
  explicit TBackgroundKeeper(TGIFImage* Image) : FImage(Image) {
    TGIFColorMap* Map = Image->GetGlobalColorMap();
    const Byte Index = Image->GetHeader()->GetBackgroundColorIndex();
    FKnown = Index < Map->GetCount();
    if (FKnown) FColor = Map->GetData()[Index];
  }
  // Points the background index at the colour again: the same entry, else
  // a new one when there is room, else the nearest.
  void Restore() {
    if (!FKnown) return;
    TGIFColorMap* Map = FImage->GetGlobalColorMap();
    Integer Best = -1, BestDistance = 766;
    for (Integer i = 0; i < Map->GetCount(); ++i) {
      const TGIFColor& C = Map->GetData()[i];
      const Integer Distance = std::abs(C.Red - FColor.Red) + std::abs(C.Green - FColor.Green) +
                               std::abs(C.Blue - FColor.Blue);
      if (Distance < BestDistance) {
        Best = i;
        BestDistance = Distance;
      }
    }
    if (BestDistance != 0 && Map->GetCount() < MaxColors && Shown()) {
      const bool Sorted = Map->GetSorted();  // an unused entry last keeps the order
      Best = Map->AddColor(static_cast<TColor>(RGB(FColor.Red, FColor.Green, FColor.Blue)));
      Map->SetSorted(Sorted);
    }
    if (Best >= 0) FImage->GetHeader()->SetBackgroundColorIndex(static_cast<Byte>(Best));
  }

 private:
  // Whether the screen may show the background: the first frame leaves
  // some of it uncovered, or a frame is disposed to it.
  bool Shown() const {
    TGIFImageList* Frames = FImage->GetImages();
    if (Frames->GetCount() == 0) return false;
    const TRect Screen = Rect(0, 0, FImage->GetWidth(), FImage->GetHeight());
    if (!IsInside(Screen, Frames->FrameAt(0)->PlacementRect()) || Frames->FrameAt(0)->IsEmpty())
      return true;
    for (Integer i = 0; i < Frames->GetCount(); ++i)
      if (DisposalOf(Frames->FrameAt(i)) == dpBackground) return true;
    return false;
  }

  TGIFImage* FImage;
  bool FKnown = false;
  TGIFColor FColor{};
};

// The colours of a document as it is written, to weigh a change of its
// colour maps (a sort, a merge): every colour map, the background index,
// and for each frame given its transparency and how its raster is coded.
// A change that makes the tables and those frames larger than they were is
// taken back.
//
// Such a change mostly renumbers a frame's indexes one to one, and then
// the frame's coding keeps its length where its code size stays and no
// refused string is in play, unless its coding as read went out before.
// Each frame's growth starts as bounds from what is known for nothing; the
// frames are coded, cheapest step first, only until the bounds decide. A
// renumbered frame is put back by the inverse renumbering; a frame the
// change may otherwise rewrite is weighed before it, and kept whole.
class TColorTrial {
 public:
  // Takes the state before the change.
  TColorTrial(TGIFImage* Image, const std::vector<TGIFSubImage*>& Frames) : FImage(Image) {
    TGIFHeader* Header = Image->GetHeader();
    FGlobal = StateOf(Header->GetColorMap());
    FBackground = Header->GetBackgroundColorIndex();
    FFrames.reserve(Frames.size());
    for (TGIFSubImage* Frame : Frames) {
      TFrameState State;
      State.Frame = Frame;
      State.Local = StateOf(Frame->GetColorMap());
      if (const TGIFGraphicControlExtension* GCE = GraphicControlOf(Frame)) {
        State.Flag = GCE->GetTransparent();
        State.Index = GCE->GetTransparentColorIndex();
      }
      State.Empty = Frame->IsEmpty();
      if (!State.Empty) {
        State.Highest = HighestByte(Frame->GetData(), Frame->GetDataSize());
        State.Coding = Frame->RasterCoding(State.Highest);
        // A frame that cannot be written now (an index its map lacks)
        // gives the document no size to keep.
        if (!Writable(State.Highest, State.Coding)) FWeighed = false;
      }
      FIndexOf.emplace(Frame, FFrames.size());
      FFrames.push_back(std::move(State));
    }
    FTablesBefore = TableBytes();
  }
  TColorTrial(const TColorTrial&) = delete;
  TColorTrial& operator=(const TColorTrial&) = delete;

  // Before the change: it renumbers Frame's indexes by Order, Used marking
  // every index its pixels hold (nullptr: any index). Where Order is not
  // one to one on those, the frame counts as rewritten.
  void Renumber(const TGIFSubImage* Frame, const TColorMapTranslation& Order,
                const std::array<bool, MaxColors>* Used) {
    const auto Found = FIndexOf.find(Frame);
    if (Found == FIndexOf.end()) return;
    TFrameState& State = FFrames[Found->second];
    if (State.Empty) return;
    bool Taken[MaxColors] = {};
    bool Moves = false;
    State.Back.fill(0);
    for (Integer v = 0; v <= State.Highest; ++v) {
      if (Used != nullptr && !(*Used)[static_cast<size_t>(v)]) continue;
      const Byte To = Order[static_cast<size_t>(v)];
      if (Taken[To]) return;  // two indexes become one
      Taken[To] = true;
      State.Back[To] = static_cast<Byte>(v);
      Moves = Moves || To != v;
    }
    State.Order = Order;
    State.Change = Moves ? fcRenumbered : fcSame;
  }

  // Before the change, once the frames it renumbers are told: the frames
  // it may rewrite otherwise are weighed and kept.
  void Expect() {
    if (!FWeighed) return;
    for (TFrameState& State : FFrames) {
      if (State.Empty || State.Change != fcRewritten) continue;
      const Byte* Data = State.Frame->GetData();
      State.Raster.assign(Data, Data + State.Frame->GetDataSize());
      State.Before = Written(State.Frame);
    }
  }

  // Keeps the change when the tables and frames take no more bytes than
  // before; otherwise puts back what was. True when it was kept.
  bool Settle() {
    if (!FWeighed) return true;
    bool Kept = false;
    try {
      Kept = Weigh();
    } catch (const GIFException&) {
      // The change left a frame that cannot be written.
    }
    if (!Kept) Restore();
    return Kept;
  }

  void Restore() {
    if (!FWeighed) return;
    TGIFHeader* Header = FImage->GetHeader();
    Put(Header->GetColorMap(), FGlobal);
    Header->ScreenDescriptor().BackgroundColorIndex = FBackground;
    for (TFrameState& State : FFrames) {
      TGIFSubImage* Frame = State.Frame;
      Put(Frame->GetColorMap(), State.Local);
      if (TGIFGraphicControlExtension* GCE = GraphicControlOf(Frame)) {
        GCE->SetTransparent(State.Flag);
        GCE->GetRecord().TransparentColorIndex = State.Index;
      }
      if (State.Change == fcRenumbered)
        RemapRaster(Frame, State.Back);
      else if (State.Change == fcRewritten && !State.Raster.empty())
        std::memcpy(Frame->GetData(), State.Raster.data(), State.Raster.size());
      Frame->FreeBitmap();
      Frame->FreeMask();
      Frame->SetPalette(nullptr);
    }
    FImage->FreeBitmap();
    FImage->SetPalette(nullptr);
  }

 private:
  struct TMapState {
    std::vector<TGIFColor> Entries;
    bool Sorted = false;
    Integer FileCount = 0;
  };
  enum TFrameChange { fcSame, fcRenumbered, fcRewritten };
  // How a frame's growth is found after the change.
  enum TFrameWeighing {
    fwNone,      // known: nothing
    fwAsRead,    // renumbered at its code size: its coding as read decides
    fwNarrower,  // renumbered to a smaller LZW code size
    fwCoded,     // coded before and after
  };
  struct TFrameState {
    TGIFSubImage* Frame = nullptr;
    TMapState Local;
    bool Flag = false;
    Byte Index = 0;
    bool Empty = true;
    Byte Highest = 0;
    TGIFSubImage::TRasterCoding Coding;
    TFrameChange Change = fcRewritten;  // until told otherwise
    TColorMapTranslation Order{};       // renumbered: each index's new one
    TColorMapTranslation Back{};        // and each new index's old one
    std::vector<Byte> Raster;           // rewritten: the raster before
    int64_t Before = -1;                // rewritten: its coding then
    // After the change: its growth lies in [Lo, Hi] (open where not Has).
    TFrameWeighing Weighing = fwNone;
    Integer Steps = 0;   // taken towards the exact growth
    Byte HighestNow = 0;  // after the change: the highest index
    Integer SizeNow = 0;  // and the minimum code size
    int64_t Lo = 0, Hi = 0;
    bool HasLo = false, HasHi = false;
  };

  static TMapState StateOf(const TGIFColorMap* Map) {
    return {std::vector<TGIFColor>(Map->GetData(), Map->GetData() + Map->GetCount()),
            Map->GetSorted(), Map->GetFileCount()};
  }
  static void Put(TGIFColorMap* Map, const TMapState& State) {
    Map->SetEntries(State.Entries.data(), static_cast<Integer>(State.Entries.size()));
    Map->SetSorted(State.Sorted);
    Map->SetFileCount(State.FileCount);
  }
  static void RemapRaster(TGIFSubImage* Frame, const TColorMapTranslation& Table) {
    Byte* p = Frame->GetData();
    for (int64_t n = Frame->GetDataSize(); n > 0; --n, ++p) *p = Table[*p];
  }
  static Integer MinCodeSize(const TGIFSubImage::TRasterCoding& Coding) {
    return std::max<Integer>(Coding.Bits, 2);
  }
  // Every pixel up to Highest codes under Coding.
  static bool Writable(Byte Highest, const TGIFSubImage::TRasterCoding& Coding) {
    return Highest < Coding.ColorLimit && Highest < (1 << MinCodeSize(Coding));
  }
  // The tables written: the global one and the frames' (a frame without
  // pixels writes none).
  int64_t TableBytes() const {
    int64_t Total = FImage->GetGlobalColorMap()->WrittenTableBytes();
    for (const TFrameState& State : FFrames)
      if (!State.Empty) Total += State.Frame->GetColorMap()->WrittenTableBytes();
    return Total;
  }

  // The size of Frame's coding as EncodeRaster writes it now; Ours receives
  // the encoder's own.
  int64_t Written(TGIFSubImage* Frame, int64_t* Ours = nullptr) {
    FCoding.Clear();
    Frame->EncodeRaster(&FCoding, -1, Ours);
    return FCoding.GetSize();
  }
  // Whether the frame's coding as read coded its raster before the change.
  bool CodedAsReadBefore(TFrameState& State) {
    if (State.Change == fcSame) return State.Frame->CodedAsRead();
    // The raster as it was, for as long as the check takes.
    struct TRenumbered {
      TFrameState& State;
      ~TRenumbered() { RemapRaster(State.Frame, State.Order); }
    } Again{State};
    RemapRaster(State.Frame, State.Back);
    return State.Frame->CodedAsRead();
  }
  // The size of the coding written before the change.
  int64_t WrittenBefore(TFrameState& State) {
    if (State.Before >= 0) return State.Before;
    const TGIFSubImage* Frame = State.Frame;
    const Byte* Raster = Frame->GetData();
    if (State.Change == fcRenumbered) {
      FRaster.resize(static_cast<size_t>(Frame->GetDataSize()));
      for (size_t n = 0; n < FRaster.size(); ++n) FRaster[n] = State.Back[Raster[n]];
      Raster = FRaster.data();
    }
    FCoding.Clear();
    Frame->EncodeRasterWith(&FCoding, Raster, State.Coding);
    const int64_t Ours = FCoding.GetSize();
    if (!State.Coding.Own || State.Coding.OwnSize >= Ours) return Ours;
    return CodedAsReadBefore(State) ? State.Coding.OwnSize : Ours;
  }

  // The weighing's sums: of the tables' growth and every frame's bounds.
  void Count(const TFrameState& State, int Sign) {
    if (State.HasLo) FLo += Sign * State.Lo; else FOpenLo += Sign;
    if (State.HasHi) FHi += Sign * State.Hi; else FOpenHi += Sign;
  }
  void SetBounds(TFrameState& State, bool HasLo, int64_t Lo, bool HasHi, int64_t Hi) {
    Count(State, -1);
    State.HasLo = HasLo;
    State.Lo = Lo;
    State.HasHi = HasHi;
    State.Hi = Hi;
    Count(State, 1);
  }
  void SetGrowth(TFrameState& State, int64_t Growth) {
    SetBounds(State, true, Growth, true, Growth);
    State.Weighing = fwNone;
  }

  // What is known of the frame's growth without coding it.
  void Start(TFrameState& State) {
    TGIFSubImage* Frame = State.Frame;
    const bool Same = State.Change == fcSame;
    const Byte Highest = Same ? State.Highest : HighestByte(Frame->GetData(), Frame->GetDataSize());
    const TGIFSubImage::TRasterCoding Now = Frame->RasterCoding(Highest);
    if (!Writable(Highest, Now)) RaiseGIFException(sInvalidColor);
    const Integer Size = MinCodeSize(State.Coding), SizeNow = MinCodeSize(Now);
    State.SizeNow = SizeNow;
    State.HighestNow = Highest;
    Count(State, 1);
    if (Same && SizeNow == Size) {
      // The raster as it was, coded as it was.
      SetGrowth(State, 0);
    } else if (State.Change == fcRenumbered && SizeNow == Size &&
               (State.Coding.Rle || LZWRenumberingKeepsLength(Size, Frame->GetDataSize()))) {
      if (!State.Coding.Own) {
        SetGrowth(State, 0);
      } else {
        // The encoder's coding keeps its length; the coding as read went
        // out where smaller and coding the raster, and can code the
        // renumbered raster only where it did not: such a frame could
        // shrink, but counts here as growing by nothing at least, which
        // can only make the change look dearer.
        State.Weighing = fwAsRead;
        SetBounds(State, true, 0, false, 0);
      }
    } else if (State.Change != fcRewritten && SizeNow < Size && !State.Coding.Rle) {
      State.Weighing = fwNarrower;
    } else {
      State.Weighing = fwCoded;
    }
  }

  // Takes the frame's next step towards its exact growth.
  void Step(TFrameState& State) {
    TGIFSubImage* Frame = State.Frame;
    ++State.Steps;
    switch (State.Weighing) {
      case fwAsRead: {
        // The encoder codes the renumbered raster to the length it did.
        int64_t Ours = 0;
        const int64_t After = Written(Frame, &Ours);
        const int64_t Before = State.Coding.OwnSize >= Ours  ? Ours
                               : CodedAsReadBefore(State) ? State.Coding.OwnSize
                                                          : Ours;
        SetGrowth(State, After - Before);
        break;
      }
      case fwNarrower:
        if (State.Steps == 1) {
          // Coded clearing its table when full: where that table neither
          // filled nor could refuse a string, so no other coding differs,
          // the raster before took the same codes, none narrower, and its
          // coding as read, if it went out, was no smaller.
          TGIFSubImage::TRasterCoding Clearing = Frame->RasterCoding(State.HighestNow);
          Clearing.Compact = false;
          FCoding.Clear();
          Frame->EncodeRasterWith(&FCoding, Frame->GetData(), Clearing);
          const int64_t Ours = FCoding.GetSize();
          if (LZWHoldsAtMostCodes(Ours, State.SizeNow, LZWUnboundedCodes(MinCodeSize(State.Coding))) &&
              (!State.Coding.Own || State.Coding.OwnSize >= Ours)) {
            SetBounds(State, false, 0, true, 0);
            break;
          }
        }
        SetGrowth(State, Written(Frame) - WrittenBefore(State));
        break;
      case fwCoded:
        SetGrowth(State, Written(Frame) - WrittenBefore(State));
        break;
      case fwNone:
        break;
    }
  }

  // Whether the change costs no bytes, the frames coded only until that is
  // known.
  bool Weigh() {
    FLo = FHi = TableBytes() - FTablesBefore;
    FOpenLo = FOpenHi = 0;
    for (TFrameState& State : FFrames)
      if (!State.Empty) Start(State);
    for (Integer Round = 0;; ++Round) {
      bool Stepped = false;
      for (TFrameState& State : FFrames) {
        if (FOpenHi == 0 && FHi <= 0) return true;
        if (FOpenLo == 0 && FLo > 0) return false;
        if (State.Empty || State.Weighing == fwNone || State.Steps > Round) continue;
        Step(State);
        Stepped = true;
      }
      if (!Stepped) return FOpenHi == 0 && FHi <= 0;
    }
  }

  TGIFImage* FImage;
  TMapState FGlobal;
  Byte FBackground = 0;
  std::vector<TFrameState> FFrames;
  std::unordered_map<const TGIFSubImage*, size_t> FIndexOf;
  int64_t FTablesBefore = 0;
  bool FWeighed = true;  // every frame could be written before the change
  int64_t FLo = 0, FHi = 0;            // the growth's bounds, over the
  Integer FOpenLo = 0, FOpenHi = 0;    // frames that bound it (others open)
  TMemoryStream FCoding;               // a coding being weighed
  std::vector<Byte> FRaster;           // a raster as it was
};

// Sorts Map by use, its unused entries dropped, when that does not make
// the tables and the frames it serves larger as written: a frame coded at
// a code size its highest index now needs, or no longer in the smaller
// coding it was read in, may grow by more than the table saves.
void SortByUseNoLarger(TGIFImage* Image, TGIFColorMap* Map, const std::vector<TGIFSubImage*>& Frames) {
  std::optional<TColorTrial> Trial;
  std::optional<TBackgroundKeeper> Background;
  Map->OptimizeByUsage([&](const TColorMapTranslation& Order) {
    Trial.emplace(Image, Frames);
    for (const TGIFSubImage* Frame : Frames) Trial->Renumber(Frame, Order, nullptr);
    Trial->Expect();
    if (Map == Image->GetGlobalColorMap()) Background.emplace(Image);
  });
  // Nothing moved: the map is only marked sorted.
  if (!Trial) return;
  if (Background) Background->Restore();
  Trial->Settle();
}

// "Optimizing..." progress over six steps for every frame the document had
// at the start; skipped steps count as done.
class TOptimizeProgress {
 public:
  TOptimizeProgress(TGIFImage* Image, Integer FrameCount)
      : FImage(Image), FTotal(std::max<int64_t>(int64_t{FrameCount} * 6, 1)) {}
  void Start() { Report(psStarting, 0); }
  void Step(Integer Frames = 1) {
    FDone = std::min(FDone + Frames, FTotal);
    Report(psRunning, static_cast<Byte>(FDone * 100 / FTotal));
  }
  void Finish(bool Failed) { Report(psEnding, Failed ? 0 : 100); }

 private:
  void Report(TProgressStage Stage, Byte Percent) {
    FImage->Progress(FImage, Stage, Percent, false, TRect{}, sOptimizing);
  }
  TGIFImage* FImage;
  int64_t FTotal;
  int64_t FDone = 0;
};

}  // namespace

// ---- Frame operations ----

void TGIFSubImage::CropRaster(Integer Left, Integer Top, Integer Right, Integer Bottom) {
  const Integer W = Right - Left + 1, H = Bottom - Top + 1;
  if (Left < 0 || Top < 0 || W <= 0 || H <= 0 || Right >= GetWidth() || Bottom >= GetHeight() ||
      !CanMoveBy(Left, Top))
    RaiseGIFException(sInvalidPixelCoord);
  std::unique_ptr<Byte[]> Cropped(new Byte[static_cast<size_t>(int64_t{W} * H)]);
  for (Integer y = 0; y < H; ++y)
    std::memcpy(Cropped.get() + int64_t{y} * W, FData.Get() + int64_t{Top + y} * GetWidth() + Left,
                static_cast<size_t>(W));
  FData.Reset(std::move(Cropped));
  FDataSize = int64_t{W} * H;
  // The descriptor is set directly: the frame only shrinks, and the new
  // raster is already in place.
  FImageDescriptor.Left = static_cast<Word>(GetLeft() + Left);
  FImageDescriptor.Top = static_cast<Word>(GetTop() + Top);
  FImageDescriptor.Width = static_cast<Word>(W);
  FImageDescriptor.Height = static_cast<Word>(H);
  FreeBitmap();
  FreeMask();
}

void TGIFSubImage::TrimTransparentBorder() {
  Byte T;
  if (IsEmpty() || !TransparentIndexOf(this, T)) return;
  const Integer W = GetWidth(), H = GetHeight();
  const Byte* Data = FData.Get();
  auto Opaque = [&](Integer x, Integer y) { return Data[int64_t{y} * W + x] != T; };
  auto ColumnUsed = [&](Integer x) {
    for (Integer y = 0; y < H; ++y)
      if (Opaque(x, y)) return true;
    return false;
  };
  Integer Left = 0;
  while (Left < W && !ColumnUsed(Left)) ++Left;
  if (Left == W) {
    Clear();
    return;
  }
  Integer Right = W - 1;
  while (Right > Left && !ColumnUsed(Right)) --Right;
  auto RowUsed = [&](Integer y) {
    for (Integer x = Left; x <= Right; ++x)
      if (Opaque(x, y)) return true;
    return false;
  };
  Integer Top = 0;
  while (Top < H && !RowUsed(Top)) ++Top;
  Integer Bottom = H - 1;
  while (Bottom > Top && !RowUsed(Bottom)) --Bottom;
  if (Left == 0 && Top == 0 && Right == W - 1 && Bottom == H - 1) return;
  if (!CanMoveBy(Left, Top)) return;
  CropRaster(Left, Top, Right, Bottom);
}


// ---- The document's optimiser ----

void TGIFImage::Optimize(TOptimizeOptions Options, TReductionMethod ReductionMethod,
                         Integer QuantizeBits, TDitherMethod DitherMethod) {
  (void)QuantizeBits;
  (void)DitherMethod;
  if (FImages->GetCount() == 0) return;
  // An optimised document is written as small as its codes allow.
  if (Options != 0) FCompactCoding = true;
  const TPaintersHeld Held(this);
  TOptimizeProgress Steps(this, FImages->GetCount());
  Steps.Start();
  try {
    auto Count = [this] { return FImages->GetCount(); };
    auto Frame = [this](Integer i) { return FImages->FrameAt(i); };

    // 1. Colour maps sorted by use, unused entries dropped.
    if ((Options & opSortColorMaps) != 0) {
      // A transparent index that no pixel uses would be dropped with its
      // entry; the flag goes first, since it shows nothing.
      for (Integer i = 0; i < Count(); ++i) DropUnusedTransparency(Frame(i));
      if (GetGlobalColorMap()->GetCount() > 0) {
        std::vector<TGIFSubImage*> Served;
        for (Integer i = 0; i < Count(); ++i)
          if (Frame(i)->EffectiveColorMap() == GetGlobalColorMap()) Served.push_back(Frame(i));
        SortByUseNoLarger(this, GetGlobalColorMap(), Served);
      }
      for (Integer i = 0; i < Count(); ++i) {
        if (Frame(i)->GetColorMap()->GetCount() > 0)
          SortByUseNoLarger(this, Frame(i)->GetColorMap(), {Frame(i)});
        Steps.Step();
      }
    } else {
      Steps.Step(Count());
    }

    // 2. Transparency that no pixel uses.
    if ((Options & opStripHidden) != 0)
      for (Integer i = 0; i < Count(); ++i) {
        DropUnusedTransparency(Frame(i));
        Steps.Step();
      }
    else
      Steps.Step(Count());

    // 3. A disposal that the next, opaque frame covers wholly. Not when
    // that frame restores what was before it: that is the disposed state.
    if ((Options & opStripHidden) != 0) {
      for (Integer i = 0; i + 1 < Count(); ++i) {
        TGIFGraphicControlExtension* GCE = GraphicControlOf(Frame(i));
        TGIFSubImage* Next = Frame(i + 1);
        if (GCE != nullptr &&
            (GCE->GetDisposalMethod() == dpBackground || GCE->GetDisposalMethod() == dpPrevious) &&
            !Next->GetTransparent() && DisposalOf(Next) != dpPrevious && !Next->IsEmpty() &&
            IsInside(Frame(i)->PlacementRect(), Next->PlacementRect()))
          GCE->SetDisposalMethod(dpNone);
        Steps.Step();
      }
      Steps.Step();
    } else {
      Steps.Step(Count());
    }

    // 4. Pixels that repeat what the screen already shows.
    if ((Options & opMaskUnchanged) != 0) {
      TTransparentUse Use;
      for (Integer i = 0; i < Count(); ++i) {
        Byte Index;
        if (Frame(i)->GetColorMap()->GetCount() == 0 && TransparentIndexOf(Frame(i), Index))
          ++Use.Frames[Index];
      }
      struct TUseScope {
        TTransparentUse*& Slot;
        ~TUseScope() { Slot = nullptr; }
      } Scope{FTransparentUse};
      FTransparentUse = &Use;
      TGIFSubImage::MaskFrames(this, (Options & opTrim) != 0, [&] { Steps.Step(); });
      Steps.Step();
    } else {
      Steps.Step(Count());
    }

    // 5. Transparent borders; frames that show nothing go, their delay
    // passed on to the frame before so the timing stays.
    if ((Options & opTrim) != 0) {
      for (Integer i = Count() - 1; i >= 0; --i) {
        TGIFSubImage* F = Frame(i);
        TGIFGraphicControlExtension* GCE = GraphicControlOf(F);
        // A frame that clears its area afterwards must keep its area.
        if (!F->IsEmpty() && F->GetTransparent() && GCE != nullptr &&
            GCE->GetDisposalMethod() != dpBackground) {
          const Word Delay = GCE->GetDelayTime();
          Byte T = GCE->GetTransparentColorIndex();
          const bool Invisible = !RasterContainsOther(F, T);
          // A frame that shows nothing may go when the screen it leaves
          // is the one the frame before it left, and its delay can go to
          // that frame: the sum fits the 16-bit field. Otherwise a single
          // transparent pixel keeps its place and its time.
          const TGIFGraphicControlExtension* BeforeControl =
              i > 0 ? GraphicControlOf(Frame(i - 1)) : nullptr;
          const Integer DelayBefore = BeforeControl != nullptr ? BeforeControl->GetDelayTime() : 0;
          const bool Deletable =
              i > 0 ? (DisposalOf(Frame(i - 1)) == dpNone || DisposalOf(Frame(i - 1)) == dpKeep) &&
                          DelayBefore + Delay <= 0xFFFF
                    : Delay == 0 && F->GetExtensions()->GetCount() == 1;
          if (Invisible && !Deletable) {
            if (F->GetWidth() > 1 || F->GetHeight() > 1) F->CropRaster(0, 0, 0, 0);
          } else if (Invisible) {
            if (i > 0) {
              TGIFSubImage* Before = Frame(i - 1);
              TGIFGraphicControlExtension* Target = GraphicControlOf(Before);
              if (Target == nullptr && Delay != 0) {
                Target = new TGIFGraphicControlExtension(Before);
                Before->GetExtensions()->Add(Target);
              }
              if (Target != nullptr) Target->SetDelayTime(static_cast<Word>(DelayBefore + Delay));
            }
            FImages->Delete(i);
          } else {
            F->TrimTransparentBorder();
          }
        }
        Steps.Step();
      }
    } else {
      Steps.Step(Count());
    }

    // 6. Extensions and frames that show nothing.
    if ((Options & opStripHidden) != 0) {
      for (Integer i = Count() - 1; i >= 0; --i) {
        TGIFSubImage* F = Frame(i);
        TGIFExtensionList* Extensions = F->GetExtensions();
        const bool Single = Count() == 1;
        for (Integer e = Extensions->GetCount() - 1; e >= 0; --e) {
          TGIFExtension* Ext = Extensions->ExtensionAt(e);
          if (Is<TGIFCommentExtension>(Ext) || Is<TGIFTextExtension>(Ext) ||
              Is<TGIFUnknownAppExtension>(Ext) || (Is<TGIFAppExtNSLoop>(Ext) && (i != 0 || Single)))
            Extensions->Delete(e);
        }
        TGIFGraphicControlExtension* GCE = GraphicControlOf(F);
        if (GCE != nullptr && (GCE->GetDelayTime() == 0 || Single) && !GCE->GetTransparent() &&
            !GCE->GetUserInput() &&
            (GCE->GetDisposalMethod() == dpNone || GCE->GetDisposalMethod() == dpKeep || Single))
          Extensions->Delete(Extensions->IndexOf(GCE));
        if (F->IsEmpty() && Extensions->GetCount() == 0) FImages->Delete(i);
        Steps.Step();
      }
    } else {
      Steps.Step(Count());
    }

    if ((Options & opStripHidden) == 0 && (Options & opReduceColors) != 0 &&
        ReductionMethod == crCustomPalette)
      RaiseGIFException(sInvalidReductionMethod);
  } catch (...) {
    Steps.Finish(true);
    throw;
  }
  FreeBitmap();
  Steps.Finish(false);
}

bool TGIFImage::MergeLocalColorMaps(bool AllowLoss, bool NeverLarger) {
  TColorMapOptimizer Optimizer(this);
  return Optimizer.MergeMaps(AllowLoss, NeverLarger);
}

void TGIFImage::WriteData(TStream* Stream) {
  if (GIFOptimizeOnSave) Optimize(opAll, crNone, 8, dtNearest);
  inherited::WriteData(Stream);
}

// ---- The colour-map merger ----

// The use of every entry of one colour map by the frames counted with it.
class TColorMapOptimizer::THistogram {
 public:
  explicit THistogram(TGIFColorMap* AColorMap) : FColorMap(AColorMap) {
    FEntryCount = AColorMap->GetCount();
    for (Integer i = 0; i < FEntryCount; ++i) {
      TColorRecord& R = FEntries[static_cast<size_t>(i)];
      R.OldIndex = i;
      R.Rgb = RgbOf(AColorMap->GetData()[i]);
    }
  }

  // Counts the frame's pixels; transparent ones mark the frame as using
  // transparency instead. True when it does.
  bool CountFrame(TGIFSubImage* Frame) {
    FFrames.push_back(Frame);
    FOwnTransparent.push_back(-1);
    Byte T = 0;
    const bool Transparent = TransparentIndexOf(Frame, T);
    bool UsesTransparency = false;
    Byte* p = Frame->GetData();
    const int64_t Size = Frame->GetDataSize();
    constexpr Cardinal Limit = std::numeric_limits<int32_t>::max();
    // A pixel at a time: one past the map warns and becomes the first
    // colour; a count that reaches the limit stops the frame's counting.
    auto CountEach = [&](Byte* From, int64_t Count) {
      for (; Count > 0; --Count, ++From) {
        if (Transparent && *From == T) {
          UsesTransparency = true;
          continue;
        }
        if (*From >= FEntryCount) {
          FColorMap->ReportWarning(1, sInvalidColor);
          *From = 0;
        }
        // An empty map has no entry to count.
        if (FEntryCount == 0) continue;
        if (++FEntries[*From].UseCount >= Limit) return false;
      }
      return true;
    };
    // Blocks of pixels all within the map (or transparent) whose counts
    // stay below the limit are counted into four tables at once, which
    // keeps runs of one colour from waiting on their own count; others a
    // pixel at a time.
    constexpr int64_t kBlock = 1 << 16;
    for (int64_t n = 0; n < Size; n += kBlock) {
      const int64_t Count = std::min(kBlock, Size - n);
      Byte* Block = p + n;
      bool Counted = false;
      if (FEntryCount > 0) {
        Cardinal Tables[4][MaxMapEntries] = {};
        int64_t i = 0;
        for (; i + 4 <= Count; i += 4) {
          ++Tables[0][Block[i]];
          ++Tables[1][Block[i + 1]];
          ++Tables[2][Block[i + 2]];
          ++Tables[3][Block[i + 3]];
        }
        for (; i < Count; ++i) ++Tables[0][Block[i]];
        Cardinal Sums[MaxMapEntries];
        bool Fits = true;
        for (Integer v = 0; v < MaxMapEntries; ++v) {
          Sums[v] = Tables[0][v] + Tables[1][v] + Tables[2][v] + Tables[3][v];
          if (Transparent && v == T) continue;
          if (Sums[v] > 0 && (v >= FEntryCount || FEntries[v].UseCount + Sums[v] >= Limit))
            Fits = false;
        }
        if (Fits) {
          for (Integer v = 0; v < FEntryCount; ++v)
            if (!(Transparent && v == T)) FEntries[v].UseCount += Sums[v];
          if (Transparent && Sums[T] > 0) UsesTransparency = true;
          Counted = true;
        }
      }
      if (!Counted && !CountEach(Block, Count)) break;
    }
    // A flag that must stay keeps a transparent entry of its own.
    if (Transparent && !UsesTransparency && FlagShowsOnScreen(Frame)) UsesTransparency = true;
    if (Transparent && !UsesTransparency) {
      GraphicControlOf(Frame)->SetTransparent(false);
      GraphicControlOf(Frame)->GetRecord().TransparentColorIndex = 0;
    }
    return UsesTransparency;
  }

  // The used records, most used first.
  void Sort(std::vector<TColorRecord*>& AllEntries) {
    std::vector<TColorRecord*> Used;
    for (Integer i = 0; i < FEntryCount; ++i)
      if (FEntries[static_cast<size_t>(i)].UseCount > 0)
        Used.push_back(&FEntries[static_cast<size_t>(i)]);
    std::stable_sort(Used.begin(), Used.end(), [](const TColorRecord* A, const TColorRecord* B) {
      return A->UseCount > B->UseCount;
    });
    AllEntries.insert(AllEntries.end(), Used.begin(), Used.end());
  }

  // Gives each transparent frame a transparent index of its own in a map of
  // Count entries, every one a colour: one its pixels do not take there.
  // False when a frame shows every colour of the map.
  bool ChooseOwnTransparency(Integer Count) {
    Byte Table[MaxMapEntries];
    NewIndexes(Table);
    for (size_t f = 0; f < FFrames.size(); ++f) {
      Byte T = 0;
      if (!TransparentIndexOf(FFrames[f], T)) continue;
      bool Taken[MaxMapEntries] = {};
      const Byte* p = FFrames[f]->GetData();
      for (int64_t n = FFrames[f]->GetDataSize(); n > 0; --n, ++p)
        if (*p != T) Taken[Table[*p]] = true;
      Integer Free = Count - 1;
      while (Free >= 0 && Taken[Free]) --Free;
      if (Free < 0) return false;
      FOwnTransparent[f] = Free;
    }
    return true;
  }

  // Every pixel to its new index; transparent pixels to NewTransparent, or
  // to the frame's own transparent index when it was given one.
  void Remap(bool UseTransparency, Byte NewTransparent) {
    Byte Table[MaxMapEntries];
    NewIndexes(Table);
    for (size_t f = 0; f < FFrames.size(); ++f) {
      TGIFSubImage* Frame = FFrames[f];
      Byte T = 0;
      const bool Transparent = UseTransparency && TransparentIndexOf(Frame, T);
      const Byte To =
          FOwnTransparent[f] >= 0 ? static_cast<Byte>(FOwnTransparent[f]) : NewTransparent;
      // The frame's own table: its transparent index goes to To.
      Byte Own[MaxMapEntries];
      std::copy_n(Table, MaxMapEntries, Own);
      if (Transparent) Own[T] = To;
      Byte* p = Frame->GetData();
      int64_t n = Frame->GetDataSize();
      // Eight pixels read before any is written: the writes cannot then
      // make the compiler read the table again.
      for (; n >= 8; n -= 8, p += 8) {
        Byte v[8];
        for (Integer k = 0; k < 8; ++k) v[k] = Own[p[k]];
        std::memcpy(p, v, 8);
      }
      for (; n > 0; --n, ++p) *p = Own[*p];
      if (Transparent) GraphicControlOf(Frame)->GetRecord().TransparentColorIndex = To;
    }
  }

  // Calls Visit(Frame, Order, Used) for each frame: Remap renumbers its
  // pixels by Order, and Used marks every index they hold.
  template <class F>
  void VisitRenumberings(bool UseTransparency, Byte NewTransparent, F&& Visit) const {
    Byte Table[MaxMapEntries];
    NewIndexes(Table);
    std::array<bool, MaxMapEntries> Used{};
    for (Integer i = 0; i < FEntryCount; ++i) {
      const TColorRecord& R = FEntries[static_cast<size_t>(i)];
      // A colour merged into an equal one had its use passed on; a count
      // that reached its limit stopped counting the frame's other pixels.
      Used[static_cast<size_t>(i)] = R.UseCount > 0 || R.MergedInto != nullptr;
      if (R.UseCount >= static_cast<Cardinal>(std::numeric_limits<int32_t>::max())) Used.fill(true);
    }
    for (size_t f = 0; f < FFrames.size(); ++f) {
      TColorMapTranslation Order;
      std::copy(std::begin(Table), std::end(Table), Order.begin());
      std::array<bool, MaxMapEntries> FrameUsed = Used;
      Byte T = 0;
      if (UseTransparency && TransparentIndexOf(FFrames[f], T)) {
        Order[T] = FOwnTransparent[f] >= 0 ? static_cast<Byte>(FOwnTransparent[f]) : NewTransparent;
        FrameUsed[T] = true;
      }
      Visit(FFrames[f], Order, FrameUsed);
    }
  }

  bool Empty() const { return FFrames.empty(); }

 private:
  // Old index -> new index; indexes beyond the map stand for entry 0.
  void NewIndexes(Byte (&Table)[MaxMapEntries]) const {
    for (Integer i = 0; i < MaxMapEntries; ++i) Table[i] = 0;
    for (Integer i = 0; i < FEntryCount; ++i) {
      const TColorRecord& R = FEntries[static_cast<size_t>(i)];
      if (R.NewIndex < MaxMapEntries) Table[i] = static_cast<Byte>(R.NewIndex);
    }
    for (Integer i = FEntryCount; i < MaxMapEntries; ++i) Table[i] = Table[0];
  }

  Integer FEntryCount;
  TGIFColorMap* FColorMap;
  std::vector<TGIFSubImage*> FFrames;
  std::vector<Integer> FOwnTransparent;  // per frame; -1: the shared entry
  TColorRecord FEntries[MaxMapEntries];
};

TColorMapOptimizer::TColorMapOptimizer(TGIFImage* AImage) : FImage(AImage) {}

TColorMapOptimizer::~TColorMapOptimizer() = default;

bool TColorMapOptimizer::MergeMaps(bool AllowLoss, bool NeverLarger) {
  if (FImage == nullptr) return true;
  const TPaintersHeld Held(FImage);
  std::optional<TColorTrial> Trial;
  if (NeverLarger) {
    std::vector<TGIFSubImage*> Frames;
    for (Integer i = 0; i < FImage->GetImages()->GetCount(); ++i)
      Frames.push_back(FImage->GetImages()->FrameAt(i));
    Trial.emplace(FImage, Frames);
  }
  TBackgroundKeeper Background(FImage);
  Count();
  Merge();
  if (!FLossless && !AllowLoss) {
    if (Trial) Trial->Restore();
    return false;
  }
  if (Trial) {
    // Most frames only have their indexes renumbered.
    for (auto& H : FHistograms)
      H->VisitRenumberings(FUseTransparency, FNewTransparentIndex,
                           [&](const TGIFSubImage* Frame, const TColorMapTranslation& Order,
                               const std::array<bool, MaxMapEntries>& Used) {
                             Trial->Renumber(Frame, Order, &Used);
                           });
    Trial->Expect();
  }
  Apply();
  Background.Restore();
  // One map of the colours of all can make each frame's codes wider than
  // its own small map did, by more than the tables save.
  if (Trial) Trial->Settle();
  return FLossless;
}

void TColorMapOptimizer::Count() {
  FUseTransparency = false;
  TGIFImageList* Frames = FImage->GetImages();
  TGIFGlobalColorMap* Global = FImage->GetGlobalColorMap();
  if (Global->GetCount() > 0) {
    auto H = std::make_unique<THistogram>(Global);
    for (Integer i = 0; i < Frames->GetCount(); ++i) {
      TGIFSubImage* Frame = Frames->FrameAt(i);
      if (!Frame->IsEmpty() && Frame->GetColorMap()->GetCount() == 0 && H->CountFrame(Frame))
        FUseTransparency = true;
    }
    if (!H->Empty()) FHistograms.push_back(std::move(H));
  }
  for (Integer i = 0; i < Frames->GetCount(); ++i) {
    TGIFSubImage* Frame = Frames->FrameAt(i);
    if (Frame->IsEmpty() || Frame->GetColorMap()->GetCount() == 0) continue;
    auto H = std::make_unique<THistogram>(Frame->GetColorMap());
    if (H->CountFrame(Frame)) FUseTransparency = true;
    FHistograms.push_back(std::move(H));
  }
}

void TColorMapOptimizer::Merge() {
  FAllEntries.clear();
  for (auto& H : FHistograms) H->Sort(FAllEntries);

  // Equal colours side by side; the first of each run takes the others' use.
  std::stable_sort(FAllEntries.begin(), FAllEntries.end(),
                   [](const TColorRecord* A, const TColorRecord* B) { return A->Rgb > B->Rgb; });
  for (size_t i = 0; i < FAllEntries.size();) {
    size_t j = i + 1;
    for (; j < FAllEntries.size() && FAllEntries[j]->Rgb == FAllEntries[i]->Rgb; ++j) {
      FAllEntries[i]->UseCount += FAllEntries[j]->UseCount;
      FAllEntries[j]->UseCount = 0;
      FAllEntries[j]->MergedInto = FAllEntries[i];
    }
    i = j;
  }

  std::stable_sort(
      FAllEntries.begin(), FAllEntries.end(),
      [](const TColorRecord* A, const TColorRecord* B) { return A->UseCount > B->UseCount; });
  // Colours that fill the map leave no room for a transparent entry of its
  // own, and one that would double the table's size costs the file that;
  // each transparent frame may instead take an index its pixels leave.
  const auto Used = static_cast<Integer>(
      std::count_if(FAllEntries.begin(), FAllEntries.end(),
                    [](const TColorRecord* R) { return R->UseCount > 0; }));
  if (FUseTransparency && Used <= MaxMapEntries &&
      (Used == MaxMapEntries || BitsNeededForColors(Used + 1) > BitsNeededForColors(Used))) {
    Place(MaxMapEntries);
    bool Room = true;
    for (auto& H : FHistograms) Room = Room && H->ChooseOwnTransparency(FFinalCount);
    if (Room) return;
    for (TColorRecord* R : FAllEntries) R->NewIndex = MaxMapEntries;
  }
  Place(FUseTransparency ? MaxMapEntries - 1 : MaxMapEntries);
  if (FUseTransparency) {
    FNewTransparentIndex = static_cast<Byte>(FFinalCount);
    FNewMap[FFinalCount] = TGIFColor{0, 0, 0};
    ++FFinalCount;
  }
}

void TColorMapOptimizer::Place(Integer Limit) {
  FFinalCount = 0;
  while (FFinalCount < Limit && FFinalCount < static_cast<Integer>(FAllEntries.size()) &&
         FAllEntries[static_cast<size_t>(FFinalCount)]->UseCount > 0) {
    TColorRecord* R = FAllEntries[static_cast<size_t>(FFinalCount)];
    R->NewIndex = FFinalCount;
    FNewMap[FFinalCount] = TGIFColor{static_cast<Byte>(R->Rgb >> 16),
                                     static_cast<Byte>(R->Rgb >> 8), static_cast<Byte>(R->Rgb)};
    ++FFinalCount;
  }
  // A used colour beyond the map's room is reduced to its nearest.
  FLossless = FFinalCount >= static_cast<Integer>(FAllEntries.size()) ||
              FAllEntries[static_cast<size_t>(FFinalCount)]->UseCount == 0;
  auto Component = [](Cardinal Rgb, int Shift) {
    return static_cast<Integer>((Rgb >> Shift) & 0xFF);
  };
  for (size_t k = static_cast<size_t>(FFinalCount); k < FAllEntries.size(); ++k) {
    TColorRecord* R = FAllEntries[k];
    if (R->UseCount == 0 && R->MergedInto != nullptr) {
      R->NewIndex = R->MergedInto->NewIndex;
      continue;
    }
    Integer Best = 765, BestIndex = 0;
    for (Integer n = 0; n < FFinalCount; ++n) {
      const Cardinal Kept = FAllEntries[static_cast<size_t>(n)]->Rgb;
      const Integer Distance = std::abs(Component(R->Rgb, 16) - Component(Kept, 16)) +
                               std::abs(Component(R->Rgb, 8) - Component(Kept, 8)) +
                               std::abs(Component(R->Rgb, 0) - Component(Kept, 0));
      if (Distance < Best) {
        Best = Distance;
        BestIndex = n;
      }
    }
    R->NewIndex = BestIndex;
  }
}

void TColorMapOptimizer::Apply() {
  TGIFImageList* Frames = FImage->GetImages();
  for (Integer i = 0; i < Frames->GetCount(); ++i) Frames->FrameAt(i)->GetColorMap()->Clear();
  TGIFGlobalColorMap* Global = FImage->GetGlobalColorMap();
  Global->SetEntries(FNewMap, FFinalCount);
  Global->SetSorted(true);
  for (auto& H : FHistograms) H->Remap(FUseTransparency, FNewTransparentIndex);
  for (Integer i = 0; i < Frames->GetCount(); ++i) {
    TGIFSubImage* Frame = Frames->FrameAt(i);
    Frame->FreeBitmap();
    Frame->FreeMask();
    Frame->SetPalette(nullptr);
  }
  FImage->FreeBitmap();
  FImage->SetPalette(nullptr);
}

}  // namespace gif
