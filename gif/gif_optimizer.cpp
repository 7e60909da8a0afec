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

TGIFGraphicControlExtension* GraphicControlOf(const TGIFSubImage* Frame) {
  return Frame->GetGraphicControlExtension();
}

TDisposalMethod DisposalOf(const TGIFSubImage* Frame) {
  const TGIFGraphicControlExtension* GCE = GraphicControlOf(Frame);
  return GCE != nullptr ? GCE->GetDisposalMethod() : dpNone;
}

// The transparent colour index of a transparent frame.
bool TransparentIndexOf(const TGIFSubImage* Frame, Byte& Index) {
  const TGIFGraphicControlExtension* GCE = GraphicControlOf(Frame);
  if (!Frame->GetTransparent() || GCE == nullptr) return false;
  Index = GCE->GetTransparentColorIndex();
  return true;
}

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

bool SameColor(TGIFColorMap* MapA, Byte A, TGIFColorMap* MapB, Byte B) {
  if (MapA == MapB && A == B) return true;
  if (A >= MapA->GetCount() || B >= MapB->GetCount()) return false;
  const TGIFColor& CA = MapA->GetData()[A];
  const TGIFColor& CB = MapB->GetData()[B];
  return CA.Red == CB.Red && CA.Green == CB.Green && CA.Blue == CB.Blue;
}

// The background colour's entry of the global map, to be found again after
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
            Map->GetSorted()};
  }
  static void Put(TGIFColorMap* Map, const TMapState& State) {
    Map->SetEntries(State.Entries.data(), static_cast<Integer>(State.Entries.size()));
    Map->SetSorted(State.Sorted);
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
  // A table as written: padded to a power of two.
  static int64_t TableBytes(const TGIFColorMap* Map) {
    return Map->GetCount() > 0 ? int64_t{3} << Map->BitsPerPixel() : 0;
  }
  // The tables written: the global one and the frames' (a frame without
  // pixels writes none).
  int64_t TableBytes() const {
    int64_t Total = TableBytes(FImage->GetGlobalColorMap());
    for (const TFrameState& State : FFrames)
      if (!State.Empty) Total += TableBytes(State.Frame->GetColorMap());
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
    const Integer Count = Global != nullptr ? Global->GetCount() : 0;
    return Stream.GetSize() + (Count > 0 ? int64_t{3} << Global->BitsPerPixel() : 0);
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
    LoadFromStream(Kept.get());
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

void TGIFSubImage::MaskOver(const TScreenCells& Screen, bool TrimFollows, Integer& Won) {
  if (IsEmpty()) return;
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
  // -2: the pixel changes the screen
  std::vector<int16_t> Repeat(OwnColors ? 0 : Size, -2);
  // 1 where the pixel changes the screen, for finding where that starts
  // and stops a word at a time; every byte is written below.
  std::unique_ptr<Byte[]> ChangesBlock(new Byte[Size]);
  Byte* const Changes = ChangesBlock.get();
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
      int16_t* Repeats = OwnColors ? nullptr : Repeat.data() + int64_t{y} * W;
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
  std::unique_ptr<Byte[]> Original(new Byte[Size]);
  std::copy_n(FData.Get(), Size, Original.get());
  TGIFGraphicControlExtension* OwnControl = GraphicControlOf(this);
  const Byte OwnIndex = OwnControl != nullptr ? OwnControl->GetTransparentColorIndex() : 0;
  const bool OwnFlag = OwnControl != nullptr && OwnControl->GetTransparent();
  const Integer BlockW = Right - Left + 1, BlockH = Bottom - Top + 1;
  bool Known = WasTransparent;
  // The block's rows as spans of pixels that change the screen and of
  // pixels that repeat it, found once for every candidate.
  struct TSpan {
    Integer Row, From, To;  // block coordinates, To past the end
    bool Repeats;
    bool Holes;  // of repeating pixels, some only transparent shows
  };
  std::vector<TSpan> Spans;
  int64_t Repeating = 0;
  for (Integer y = 0; y < BlockH; ++y) {
    const Byte* Changing = Changes + int64_t{Top + y} * W + Left;
    for (Integer x = 0; x < BlockW;) {
      const bool Repeats = Changing[x] == 0;
      const void* Next = std::memchr(Changing + x + 1, Repeats ? 1 : 0,
                                     static_cast<size_t>(BlockW - x - 1));
      const Integer End =
          Next != nullptr ? static_cast<Integer>(static_cast<const Byte*>(Next) - Changing) : BlockW;
      Spans.push_back({y, x, End, Repeats, false});
      if (Repeats) Repeating += End - x;
      x = End;
    }
  }
  // The block with its repeating pixels each shown again (in colour, or
  // transparent at AgainIndex where only that shows), made when a
  // candidate first needs it and again once the transparent index is
  // chosen.
  std::vector<Byte> Again;
  Integer AgainIndex = -1;
  auto ShowAgain = [&]() -> const Byte* {
    // In its own colours, the frame as it is.
    if (OwnColors) return Original.get();
    if (AgainIndex == TI) return Again.data();
    Again.resize(Size);
    for (Integer y = 0; y < BlockH; ++y) {
      const int64_t From = int64_t{Top + y} * W + Left;
      std::copy_n(Original.get() + From, BlockW, Again.data() + From);
    }
    for (TSpan& Span : Spans) {
      if (!Span.Repeats) continue;
      const int64_t From = int64_t{Top + Span.Row} * W + Left;
      const int16_t* Rep = Repeat.data() + From;
      Byte* Out = Again.data() + From;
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
    }
    AgainIndex = TI;
    return Again.data();
  };
  // The block shown again, each repeating pixel then left in colour or
  // made transparent by what lets the coder's strings run longer.
  int64_t ChosenDataSize = -1;  // its image data's bytes as the encoder writes them, or -1
  auto BuildChosen = [&](Byte* Into, bool& UsesIndex) {
    const Byte* Shown = ShowAgain();
    const size_t Count = static_cast<size_t>(int64_t{BlockW} * BlockH);
    // The pixels that change the screen, which keep their colour: the
    // frame's own marks where the block spans whole rows.
    std::vector<Byte> BlockChanges;
    const Byte* Fixed = Changes + int64_t{Top} * W;
    if (BlockW != W) {
      BlockChanges.resize(Count);
      for (Integer y = 0; y < BlockH; ++y)
        std::copy_n(Changes + int64_t{Top + y} * W + Left, BlockW,
                    BlockChanges.data() + int64_t{y} * BlockW);
      Fixed = BlockChanges.data();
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
    Into.reset(new Byte[static_cast<size_t>(int64_t{BlockW} * BlockH)]);
    UsesIndex = false;
    if (Run == kChosen) {
      BuildChosen(Into.get(), UsesIndex);
      return;
    }
    const bool Shown = Run == 0 || Run > 1;
    const Byte* Rows = Shown ? ShowAgain() : Original.get();
    for (Integer y = 0; y < BlockH; ++y) {
      const Byte* In = Rows + int64_t{Top + y} * W + Left;
      std::copy_n(In, BlockW, Into.get() + int64_t{y} * BlockW);
      if (Run < 0 && WasTransparent && !UsesIndex)
        UsesIndex = std::memchr(In, TI, static_cast<size_t>(BlockW)) != nullptr;
    }
    if (Run < 0) return;
    for (const TSpan& Span : Spans) {
      if (!Span.Repeats) continue;
      if (Run > 0 && Span.To - Span.From >= Run) {
        std::fill_n(Into.get() + int64_t{Span.Row} * BlockW + Span.From, Span.To - Span.From, TI);
        UsesIndex = true;
      } else {
        UsesIndex = UsesIndex || Span.Holes;
      }
    }
  };
  // The frame's own block, kept aside while a candidate's pixels are in
  // the frame, so that they go back without a copy.
  std::unique_ptr<Byte[]> Kept;
  auto Install = [&](std::unique_ptr<Byte[]>& Data, bool UsesIndex) {
    if (Kept == nullptr) Kept.reset(FData.Release());
    FData.Reset(std::move(Data));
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
    if (Kept != nullptr) {
      FData.Reset(std::move(Kept));
    } else {
      std::unique_ptr<Byte[]> Copy(new Byte[Size]);
      std::copy_n(Original.get(), Size, Copy.get());
      FData.Reset(std::move(Copy));
    }
    FDataSize = static_cast<int64_t>(Size);
    FImageDescriptor = Descriptor;
  };
  TMemoryStream Stream;
  // The frame's bytes, and the global table's: a colour added there for
  // the transparent index costs the file its whole padded table. A
  // candidate longer than Limit (0 or more) can no longer win: its coding
  // stops there, kOver.
  constexpr int64_t kOver = INT64_MAX;
  auto Written = [&](int64_t Limit) {
    const Integer Count = Global != nullptr ? Global->GetCount() : 0;
    const int64_t Table = Count > 0 ? int64_t{3} << Global->BitsPerPixel() : 0;
    if (Limit >= 0 && Limit < Table) return kOver;
    // The stream keeps its block from one candidate to the next.
    Stream.SetPosition(0);
    if (!SaveWithin(&Stream, Limit >= 0 ? Limit - Table : -1)) return kOver;
    return Stream.GetPosition() + Table;
  };
  // The same for a candidate whose image data's bytes are known, held by
  // the frame: only the frame's extensions, descriptor and local map are
  // written, as they stand (a coding of the frame's own as read may go out
  // instead, where it is shorter still).
  auto WrittenAround = [&](int64_t DataSize) {
    const Integer Count = Global != nullptr ? Global->GetCount() : 0;
    const int64_t Table = Count > 0 ? int64_t{3} << Global->BitsPerPixel() : 0;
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
      const Byte* Row = Original.get() + int64_t{y} * W;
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
      const int16_t* Repeats = Repeat.data() + int64_t{y} * W;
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
  // candidates that need it, and none goes first.
  struct TFirst {
    Integer Run = -2;  // -2: none
    std::unique_ptr<Byte[]> Data;
    bool UsesIndex = false;
    int64_t Bytes = kOver;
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
  if (Known && Chooses) {
    TFirst& First = Firsts[0];
    Build(kChosen, First.Data, First.UsesIndex);
    if (ChosenDataSize >= 0) {
      First.Run = kChosen;
      First.Bytes = Cap = Counted(First.Data, First.UsesIndex);
    } else {
      First.Data.reset();
    }
  }
  if (Won != kChosen && Won != -2 && Weighs(Won) && (Known || Won <= 0)) {
    TFirst& First = Firsts[1];
    Build(Won, First.Data, First.UsesIndex);
    if (!First.UsesIndex || Known) {
      First.Run = Won;
      First.Bytes =
          Holding(First.Data, First.UsesIndex, [&] { return Written(Cap == kOver ? -1 : Cap); });
      Cap = std::min(Cap, First.Bytes);
    }
  }
  const int64_t AsItIs = Written(Cap == kOver ? -1 : Cap);
  int64_t Best = AsItIs;
  Integer BestRun = -2;  // the frame as it is
  // The candidates weighed, each written as the same bytes as another that
  // has the same pixels, the same transparency and the same colour maps:
  // the bytes of the first serve for both.
  struct TWeighed {
    Integer Run;
    std::unique_ptr<Byte[]> Data;
    bool UsesIndex, GrownThen;
    int64_t Bytes;
  };
  std::vector<TWeighed> Weighed;
  auto Bytes = [&](const std::unique_ptr<Byte[]>& Data, bool UsesIndex) {
    const bool AddsIndex = UsesIndex && !WasTransparent;
    // The frame as it is, where the candidate keeps the whole frame, adds
    // no transparency and no colour was added for one.
    if (!Cut && !AddsIndex && !Grown() && std::memcmp(Data.get(), Original.get(), Size) == 0)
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
    if (TFirst* First = Firsts[0].Run == Run   ? &Firsts[0]
                        : Firsts[1].Run == Run ? &Firsts[1]
                                               : nullptr) {
      Data = std::move(First->Data);
      UsesIndex = First->UsesIndex;
      Length = First->Bytes;
    } else {
      // The choice takes the transparent index as one of its values.
      if (Run == kChosen && !Known) {
        if (!ChooseIndex()) continue;
        Known = true;
      }
      Build(Run, Data, UsesIndex);
      if (UsesIndex && !Known) {
        if (!ChooseIndex()) continue;
        Known = true;
        Build(Run, Data, UsesIndex);
      }
      // A candidate wins by fewer bytes, or by as many as the frame as it
      // is where it cuts the frame: past Best it cannot.
      Length = Bytes(Data, UsesIndex);
      if (Length < 0 && Run == kChosen && ChosenDataSize >= 0) Length = Counted(Data, UsesIndex);
      if (Length < 0)
        Length = Holding(Data, UsesIndex, [&] { return Written(std::min(Best, Cap)); });
    }
    if (Length < Best || (Length == Best && BestRun == -2 && Cut)) {
      Best = Length;
      BestRun = Run;
    }
    Weighed.push_back({Run, std::move(Data), UsesIndex, Grown(), Length});
  }
  Won = BestRun;
  if (BestRun != -2) {
    // The winner's pixels as weighed: the transparent index they hold has
    // not changed since.
    TWeighed& Chosen = *std::find_if(Weighed.begin(), Weighed.end(),
                                     [&](const TWeighed& W) { return W.Run == BestRun; });
    const bool UsesIndex = Chosen.UsesIndex;
    Install(Chosen.Data, UsesIndex);
    if (UsesIndex && !WasTransparent) {
      TGIFImage::TTransparentUse* Use = FImage != nullptr ? FImage->GetTransparentUse() : nullptr;
      if (Use != nullptr && FColorMap->GetCount() == 0) ++Use->Frames[TI];
    }
    if (!UsesIndex && !WasTransparent) DropAddedColor();
  } else {
    DropAddedColor();
  }
  FreeBitmap();
  FreeMask();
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

    // 4. Pixels that repeat what the screen already shows; from the end, so
    // that every frame is compared with its unmasked predecessor.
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
      const bool TrimFollows = (Options & opTrim) != 0;
      if (auto Screen = TOptimizerScreen::Of(this)) {
        // Each frame against what the screen shows when it comes,
        // played from the start; the first over a screen that shows
        // nothing, which cuts it to what it draws.
        auto After = [&](Integer i) { return i + 1 < Count() ? Frame(i + 1) : nullptr; };
        Integer Won = -2;
        for (Integer i = 0; i < Count(); ++i) {
          Frame(i)->MaskOver(Screen->Cells(), TrimFollows, Won);
          Screen->Play(Frame(i), After(i));
          if (i > 0) Steps.Step();
        }
      } else {
        // From the end, so that every frame is compared with its unmasked
        // predecessor.
        for (Integer i = Count() - 1; i >= 1; --i) {
          Integer p = i - 1;
          while (p > 0 && DisposalOf(Frame(p)) == dpPrevious) --p;
          Frame(i)->MaskUnchanged(Frame(p), TrimFollows);
          Steps.Step();
        }
      }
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
