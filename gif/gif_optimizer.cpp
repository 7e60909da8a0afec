// Making an animation smaller without changing how it plays: the frame by
// frame optimiser of the document, the frame operations it uses, and the
// colour-map merger.
#include "gif/gif_optimizer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "gif/gif_common.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/classes.h"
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
  if (Left < 0 || Top < 0 || W <= 0 || H <= 0 || Right >= GetWidth() || Bottom >= GetHeight())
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
  CropRaster(Block.Left, Block.Top, Block.Right - 1, Block.Bottom - 1);
  return true;
}

bool TGIFSubImage::MaskRepeats(TGIFSubImage* Previous) {
  TGIFGlobalColorMap* Global = FImage != nullptr ? FImage->GetGlobalColorMap() : nullptr;
  const bool HasLocal = FColorMap->GetCount() > 0;
  if (!HasLocal && Global == nullptr) return false;
  const bool WasTransparent = GetTransparent() && GraphicControlOf(this) != nullptr;
  Byte TI = 0;
  bool Known = TransparentIndexOf(this, TI);
  TGIFColorMap* MyMap = EffectiveColorMap();
  TGIFColorMap* TheirMap = Previous->EffectiveColorMap();

  // Chooses the transparent colour at the first pixel that needs it: any
  // index this frame's own pixels do not use, or else a colour added.
  // Another frame's transparent index first, so that merged maps need one.
  auto Choose = [&]() -> bool {
    bool Used[256] = {};
    const Byte* Data = FData.Get();
    for (int64_t n = 0; n < FDataSize; ++n) Used[Data[n]] = true;
    TGIFColorMap* Map = HasLocal ? static_cast<TGIFColorMap*>(FColorMap) : Global;
    TGIFImage::TTransparentUse* Use = FImage != nullptr ? FImage->GetTransparentUse() : nullptr;
    if (!HasLocal && Use != nullptr) {
      // The commonest index other frames take that this frame leaves free.
      Integer Best = -1;
      for (Integer i = 0; i < Global->GetCount(); ++i)
        if (!Used[i] && Use->Frames[i] > 0 && (Best < 0 || Use->Frames[i] > Use->Frames[Best]))
          Best = i;
      if (Best >= 0) {
        TI = static_cast<Byte>(Best);
        return true;
      }
    } else if (!HasLocal) {
      for (Integer i = 0; i < FImage->GetImages()->GetCount(); ++i) {
        TGIFSubImage* Other = FImage->GetImages()->FrameAt(i);
        Byte Index;
        if (Other != this && Other->GetColorMap()->GetCount() == 0 &&
            TransparentIndexOf(Other, Index) && Index < Global->GetCount() && !Used[Index]) {
          TI = Index;
          return true;
        }
      }
    }
    for (Integer i = Map->GetCount() - 1; i >= 0; --i)
      if (!Used[i]) {
        TI = static_cast<Byte>(i);
        return true;
      }
    if (Map->GetCount() >= MaxColors || (!HasLocal && Map->GetCount() == 0)) return false;
    TI = static_cast<Byte>(Map->AddColor(clBlack));
    return true;
  };

  bool Changed = false, Failed = false;
  VisitOverlap(Previous, [&](Byte* Row, Integer x, Integer, bool Shown, Byte Below) {
    if (Failed) return;
    const Byte Pixel = Row[x];
    if (Known && Pixel == TI) return;
    if (!Shown || !SameColor(MyMap, Pixel, TheirMap, Below)) return;
    if (!Known) {
      if (!Choose()) {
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
  if (!WasTransparent && Changed) {
    TGIFGraphicControlExtension* GCE = GraphicControlOf(this);
    if (GCE == nullptr) {
      GCE = new TGIFGraphicControlExtension(this);
      FExtensions->Add(GCE);
    }
    GCE->SetTransparent(true);
    GCE->SetTransparentColorIndex(TI);
    if (TGIFImage::TTransparentUse* Use = FImage != nullptr ? FImage->GetTransparentUse() : nullptr;
        Use != nullptr && !HasLocal)
      ++Use->Frames[TI];
  }
  return Changed;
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
        TBackgroundKeeper Background(this);
        GetGlobalColorMap()->Optimize();
        Background.Restore();
      }
      for (Integer i = 0; i < Count(); ++i) {
        if (Frame(i)->GetColorMap()->GetCount() > 0) Frame(i)->GetColorMap()->Optimize();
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
      for (Integer i = Count() - 1; i >= 1; --i) {
        Integer p = i - 1;
        while (p > 0 && DisposalOf(Frame(p)) == dpPrevious) --p;
        Frame(i)->MaskUnchanged(Frame(p), (Options & opTrim) != 0);
        Steps.Step();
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
          // that frame. Otherwise a single transparent pixel keeps its
          // place and its time.
          const bool Deletable =
              i > 0 ? DisposalOf(Frame(i - 1)) == dpNone || DisposalOf(Frame(i - 1)) == dpKeep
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
              if (Target != nullptr)
                Target->SetDelayTime(
                    static_cast<Word>(std::min<Integer>(Target->GetDelayTime() + Delay, 0xFFFF)));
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

bool TGIFImage::MergeLocalColorMaps(bool AllowLoss) {
  TColorMapOptimizer Optimizer(this);
  return Optimizer.MergeMaps(AllowLoss);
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
      const TGIFColor& C = AColorMap->GetData()[i];
      TColorRecord& R = FEntries[static_cast<size_t>(i)];
      R.OldIndex = i;
      R.Rgb = Cardinal{C.Red} << 16 | Cardinal{C.Green} << 8 | C.Blue;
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
    for (int64_t n = 0; n < Size; ++n, ++p) {
      if (Transparent && *p == T) {
        UsesTransparency = true;
        continue;
      }
      if (*p >= FEntryCount) {
        FColorMap->ReportWarning(1, sInvalidColor);
        *p = 0;
      }
      // An empty map has no entry to count.
      if (FEntryCount == 0) continue;
      if (++FEntries[*p].UseCount >= Limit) break;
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

  // Gives each transparent frame a transparent index of its own in a map
  // every entry of which is a colour: one its pixels do not take there.
  // False when a frame shows every colour of the map.
  bool ChooseOwnTransparency() {
    Byte Table[MaxMapEntries];
    NewIndexes(Table);
    for (size_t f = 0; f < FFrames.size(); ++f) {
      Byte T = 0;
      if (!TransparentIndexOf(FFrames[f], T)) continue;
      bool Taken[MaxMapEntries] = {};
      const Byte* p = FFrames[f]->GetData();
      for (int64_t n = FFrames[f]->GetDataSize(); n > 0; --n, ++p)
        if (*p != T) Taken[Table[*p]] = true;
      Integer Free = MaxMapEntries - 1;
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
      Byte* p = Frame->GetData();
      for (int64_t n = Frame->GetDataSize(); n > 0; --n, ++p)
        *p = Transparent && *p == T ? To : Table[*p];
      if (Transparent) GraphicControlOf(Frame)->GetRecord().TransparentColorIndex = To;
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

bool TColorMapOptimizer::MergeMaps(bool AllowLoss) {
  if (FImage == nullptr) return true;
  const TPaintersHeld Held(FImage);
  TBackgroundKeeper Background(FImage);
  Count();
  Merge();
  if (!FLossless && !AllowLoss) return false;
  Apply();
  Background.Restore();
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
  // own; each transparent frame may still take an index its pixels leave.
  const auto Used = std::count_if(FAllEntries.begin(), FAllEntries.end(),
                                  [](const TColorRecord* R) { return R->UseCount > 0; });
  if (FUseTransparency && Used == MaxMapEntries) {
    Place(MaxMapEntries);
    bool Room = true;
    for (auto& H : FHistograms) Room = Room && H->ChooseOwnTransparency();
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
