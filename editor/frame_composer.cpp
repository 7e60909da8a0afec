// Frames composed as the animation shows them (frame_composer.h).
#include "editor/frame_composer.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/decode_limits.h"

namespace editor {

namespace {

// Screens kept on the way: every few frames, at most this many and at most
// this many bytes in all, so a jump costs a bounded share of the frames
// before it.
constexpr size_t kMostKeptScreens = 4096;
constexpr size_t kKeptScreenBytes = size_t(32) << 20;
constexpr Integer kLeastSpacing = 8;
// Screens kept behind the frame composed last: those of the frames back
// to the kept screen before it, within this many bytes.
constexpr size_t kBehindScreenBytes = size_t(16) << 20;
// The picture's pixels: 32 bits, as the window's own, so showing it is a
// copy of its rows.
constexpr size_t kPixelBytes = 4;

gif::TDisposalMethod DisposalOf(gif::TGIFSubImage* Frame) {
  gif::TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
  return Control != nullptr ? Control->GetDisposalMethod() : gif::dpNone;
}

TRect Intersected(const TRect& A, const TRect& B) {
  return TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
               std::min(A.Bottom, B.Bottom)};
}

bool IsEmptyArea(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

int64_t PixelsOf(const TRect& R) {
  return IsEmptyArea(R) ? 0 : int64_t{R.Width()} * R.Height();
}

// The GIF library's rule for a rendering of a screen: within the
// small-picture allowance, or costing no more than the frames' own pixels
// past it.
bool DrawableWithin(int64_t Pixels, int64_t FramePixels) {
  return Pixels <= kDecodeAllowancePixels || Pixels - kDecodeAllowancePixels <= FramePixels;
}

// A row of a frame's colour indexes put on the picture's 32-bit pixels
// through Colors: every pixel, or (Masked) every pixel but those of the
// clear index. Four pixels a turn: the lookups leave nothing to vectorise,
// so the loop's own steps are what is saved.
void MapRow(Byte* __restrict Dst, const Byte* __restrict Src, const uint32_t* __restrict Colors,
            size_t Count, bool Masked, Byte Clear) {
  size_t x = 0;
  if (!Masked) {
    for (; x + 4 <= Count; x += 4) {
      const uint32_t Quad[4] = {Colors[Src[x]], Colors[Src[x + 1]], Colors[Src[x + 2]],
                                Colors[Src[x + 3]]};
      std::memcpy(Dst + x * kPixelBytes, Quad, sizeof Quad);
    }
    for (; x < Count; ++x) std::memcpy(Dst + x * kPixelBytes, &Colors[Src[x]], kPixelBytes);
    return;
  }
  for (; x < Count; ++x)
    if (Src[x] != Clear) std::memcpy(Dst + x * kPixelBytes, &Colors[Src[x]], kPixelBytes);
}

// The size of the system's large pages, which the screen store is laid out
// on.
constexpr size_t kLargePage = size_t(2) << 20;

}  // namespace

// The room of the screens kept: one mapping of as many slots as may be
// kept, backed by large pages where the system offers them, so that keeping
// a screen costs its copy and not a fresh block whose every page is found
// missing on its first touch (dear where pages are mapped by a hypervisor).
// A slot given back is taken again first.
class TFrameComposer::TScreenStore {
 public:
  TScreenStore(size_t SlotBytes, size_t Slots) : FSlotBytes(std::max<size_t>(SlotBytes, 1)), FSlots(Slots) {
    const size_t Bytes = (FSlotBytes * FSlots + kLargePage - 1) / kLargePage * kLargePage;
    if (Bytes == 0) return;
    // Mapped a large page longer, then cut to start on one.
    void* Mapped = mmap(nullptr, Bytes + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (Mapped == MAP_FAILED) return;
    auto* Start = static_cast<Byte*>(Mapped);
    const size_t Skip = (kLargePage - reinterpret_cast<uintptr_t>(Start) % kLargePage) % kLargePage;
    if (Skip > 0) munmap(Start, Skip);
    if (kLargePage - Skip > 0) munmap(Start + Skip + Bytes, kLargePage - Skip);
    FBase = Start + Skip;
    FMapped = Bytes;
    madvise(FBase, FMapped, MADV_HUGEPAGE);
  }
  ~TScreenStore() {
    if (FBase != nullptr) munmap(FBase, FMapped);
  }
  TScreenStore(const TScreenStore&) = delete;
  TScreenStore& operator=(const TScreenStore&) = delete;

  size_t SlotBytes() const { return FSlotBytes; }
  size_t Slots() const { return FSlots; }
  // A free slot; nil when every slot is taken or there is no mapping.
  Byte* Take() {
    if (!FFree.empty()) {
      Byte* Slot = FFree.back();
      FFree.pop_back();
      return Slot;
    }
    if (FBase == nullptr || FNext >= FSlots) return nullptr;
    return FBase + FSlotBytes * FNext++;
  }
  void Give(Byte* Slot) { FFree.push_back(Slot); }

 private:
  size_t FSlotBytes, FSlots;
  Byte* FBase = nullptr;
  size_t FMapped = 0;
  size_t FNext = 0;
  std::vector<Byte*> FFree;
};

TFrameComposer::TPixels::~TPixels() {
  if (Store != nullptr)
    Store->Give(Bytes);
  else
    delete[] Bytes;
}

TFrameComposer::TPixels::TPixels(TPixels&& Other) noexcept
    : Bytes(std::exchange(Other.Bytes, nullptr)), Size(std::exchange(Other.Size, 0)),
      Store(std::exchange(Other.Store, nullptr)) {}

TFrameComposer::TPixels& TFrameComposer::TPixels::operator=(TPixels&& Other) noexcept {
  if (this == &Other) return *this;
  TPixels Gone(std::move(*this));
  Bytes = std::exchange(Other.Bytes, nullptr);
  Size = std::exchange(Other.Size, 0);
  Store = std::exchange(Other.Store, nullptr);
  return *this;
}

TFrameComposer::TFrameComposer() = default;
TFrameComposer::~TFrameComposer() = default;

bool TFrameComposer::ComposedArea(gif::TGIFImage* Image, TRect& Area) {
  return ComposedArea(Image, Image->GetWidth(), Image->GetHeight(), {}, Area);
}

bool TFrameComposer::ComposedArea(gif::TGIFImage* Image, Integer Width, Integer Height,
                                  const std::vector<TRect>& Added, TRect& Area) {
  // A screen within the allowance asks nothing of its frames.
  if (PixelsOf(TRect{0, 0, Width, Height}) <= kDecodeAllowancePixels)
    return ComposedArea(Width, Height, {}, Area);
  std::vector<TRect> Frames;
  gif::TGIFImageList* Own = Image->GetImages();
  Frames.reserve(static_cast<size_t>(Own->GetCount()) + Added.size());
  for (Integer i = 0; i < Own->GetCount(); ++i) Frames.push_back(Own->FrameAt(i)->PlacementRect());
  Frames.insert(Frames.end(), Added.begin(), Added.end());
  return ComposedArea(Width, Height, Frames, Area);
}

bool TFrameComposer::ComposedArea(Integer Width, Integer Height, const std::vector<TRect>& Frames,
                                  TRect& Area) {
  const TRect Screen{0, 0, std::max(Width, 0), std::max(Height, 0)};
  Area = Screen;
  if (PixelsOf(Screen) <= kDecodeAllowancePixels) return true;
  int64_t FramePixels = 0;
  TRect Covered{0, 0, 0, 0};
  for (const TRect& Frame : Frames) {
    FramePixels += PixelsOf(Frame);
    const TRect Placed = Intersected(Frame, Screen);
    if (IsEmptyArea(Placed)) continue;
    Covered = IsEmptyArea(Covered)
                  ? Placed
                  : TRect{std::min(Covered.Left, Placed.Left), std::min(Covered.Top, Placed.Top),
                          std::max(Covered.Right, Placed.Right),
                          std::max(Covered.Bottom, Placed.Bottom)};
  }
  if (DrawableWithin(PixelsOf(Screen), FramePixels)) return true;
  Area = IsEmptyArea(Covered) ? TRect{0, 0, 0, 0} : Covered;
  return DrawableWithin(PixelsOf(Area), FramePixels);
}

void TFrameComposer::Reset() {
  FTarget = nullptr;
  FImage = nullptr;
  FShown = -1;
  FCheckedCount = -1;
  FFrames.clear();
  FUnder = TPixels{};
  FKept.clear();
  FBehind.clear();
  FSpacing = 0;
}

bool TFrameComposer::SameSetting(gif::TGIFImage* Image, TColor Background, TBitmap* Target) const {
  if (Image != FImage || Target != FTarget || Background != FBackground ||
      Image->GetWidth() != FWidth || Image->GetHeight() != FHeight)
    return false;
  // Only a screen larger than the frames fill is composed where they lie,
  // which the frames may have changed.
  if (PixelsOf(TRect{0, 0, FWidth, FHeight}) > kDecodeAllowancePixels) {
    TRect Area;
    if (ComposedArea(Image, Area) == FRefused || !(Area == FArea)) return false;
  }
  return FRefused || (Target->GetWidth() == FArea.Width() &&
                      Target->GetHeight() == FArea.Height() && Target->GetPixelFormat() == pf32bit);
}

void TFrameComposer::Check(gif::TGIFImage* Image) {
  gif::TGIFImageList* Frames = Image->GetImages();
  const size_t Count = static_cast<size_t>(Frames->GetCount());
  size_t Same = 0;
  while (Same < FFrames.size() && Same < Count &&
         FFrames[Same] == Frames->FrameAt(static_cast<Integer>(Same)))
    ++Same;
  if (Same == FFrames.size()) return;
  // What was composed from the first frame that changed on is gone; the
  // screens a frame up to it was drawn over stay true.
  FFrames.resize(Same);
  FKept.erase(FKept.upper_bound(static_cast<Integer>(Same)), FKept.end());
  FBehind.erase(FBehind.upper_bound(static_cast<Integer>(Same)), FBehind.end());
  if (FShown >= static_cast<Integer>(Same)) FShown = -1;
}

bool TFrameComposer::Composed(Integer i) const {
  return size_t(i) < FFrames.size() && FFrames[size_t(i)] == FImage->GetImages()->FrameAt(i);
}

const TFrameComposer::TPixels* TFrameComposer::ScreenBefore(Integer i) const {
  if (auto Kept = FKept.find(i); Kept != FKept.end()) return &Kept->second;
  if (auto Behind = FBehind.find(i); Behind != FBehind.end()) return &Behind->second;
  return nullptr;
}

Integer TFrameComposer::StartFor(gif::TGIFImage* Image, Integer Index, bool& Resume) const {
  Resume = false;
  Integer Start = 0;
  if (FShown >= 0 && FShown < Index) {
    Start = FShown + 1;
    Resume = true;
  }
  for (const std::map<Integer, TPixels>* Screens : {&FKept, &FBehind}) {
    auto Before = Screens->upper_bound(Index);
    if (Before != Screens->begin() && (--Before)->first > Start) {
      Start = Before->first;
      Resume = false;
    }
  }
  // A frame that covers the picture with opaque pixels and gives back
  // nothing needs no frame before it.
  gif::TGIFImageList* Frames = Image->GetImages();
  const TRect Whole{0, 0, FArea.Width(), FArea.Height()};
  for (Integer i = Index; i > Start; --i) {
    gif::TGIFSubImage* Frame = Frames->FrameAt(i);
    if (!Frame->IsEmpty() && Placed(Frame) == Whole && !Frame->GetTransparent() &&
        DisposalOf(Frame) != gif::dpPrevious) {
      Resume = false;
      return i;
    }
  }
  return Start;
}

void TFrameComposer::KeepBehind(Integer i, Integer Last) {
  if (FMostBehind == 0 || int64_t{Last} - i >= int64_t(FMostBehind) || FKept.count(i) != 0 ||
      FBehind.count(i) != 0)
    return;
  const TRect Whole{0, 0, FArea.Width(), FArea.Height()};
  if (FBehind.size() < FMostBehind) {
    Save(FBehind[i], Whole, true);
    return;
  }
  // The screen farthest from the last frame makes room, its bytes reused.
  auto First = FBehind.begin(), End = std::prev(FBehind.end());
  auto Far = Last - First->first >= End->first - Last ? First : End;
  if (std::abs(Far->first - Last) <= Last - i) return;
  auto Node = FBehind.extract(Far);
  Node.key() = i;
  Save(Node.mapped(), Whole, true);
  FBehind.insert(std::move(Node));
}

bool TFrameComposer::Compose(gif::TGIFImage* Image, Integer Index, TColor Background,
                             TBitmap* Target) {
  if (Image == nullptr || Target == nullptr) return false;
  if (!SameSetting(Image, Background, Target)) {
    Reset();
    FImage = Image;
    FTarget = Target;
    FBackground = Background;
    const TColor Rgb = ColorToRGB(Background);
    FBackgroundRgb = (uint32_t(Rgb & 0xFF) << 16) | (uint32_t(Rgb) & 0xFF00) | ((Rgb >> 16) & 0xFF);
    FWidth = Image->GetWidth();
    FHeight = Image->GetHeight();
    FRefused = !ComposedArea(Image, FArea);
    if (FRefused) FArea = TRect{0, 0, 0, 0};
    Target->SetPixelFormat(pf32bit);
    Target->SetSize(FArea.Width(), FArea.Height());
  }
  if (FRefused) return false;
  if (IsEmptyArea(FArea)) return true;
  FindRows();
  gif::TGIFImageList* Frames = Image->GetImages();
  // The frames are walked whole only when their count changed; otherwise
  // those this picture is made of are checked as they are used, so a step
  // costs the same however many frames there are (every other change of
  // the frames resets the composer).
  if (Frames->GetCount() != FCheckedCount || (FShown >= 0 && !Composed(FShown))) Check(Image);
  FCheckedCount = Frames->GetCount();
  const TRect Whole{0, 0, FArea.Width(), FArea.Height()};
  if (Index < 0 || Index >= Frames->GetCount()) {
    Fill(Whole);
    FShown = -1;
    return true;
  }
  if (Index == FShown) return true;
  if (FSpacing == 0) {
    const size_t ScreenBytes = size_t(Whole.Right) * kPixelBytes * size_t(Whole.Bottom);
    FMostKept = std::min(kMostKeptScreens, kKeptScreenBytes / ScreenBytes);
    const auto Count = int64_t{Frames->GetCount()};
    FSpacing = Integer(std::max<int64_t>(
        kLeastSpacing, FMostKept > 0 ? (Count + int64_t(FMostKept) - 1) / int64_t(FMostKept) : Count));
    FMostBehind = std::min(size_t(FSpacing), kBehindScreenBytes / ScreenBytes);
    // The store stays while the screen's size does: its pages are in
    // memory already.
    const size_t Slots = FMostKept + FMostBehind;
    if (FStore == nullptr || FStore->SlotBytes() != ScreenBytes || FStore->Slots() < Slots) {
      FStore.reset();
      FStore = std::make_unique<TScreenStore>(ScreenBytes, Slots);
    }
  }
  bool Resume = false;
  Integer Start = StartFor(Image, Index, Resume);
  for (Integer i = Start; i <= Index && size_t(i) < FFrames.size(); ++i)
    if (!Composed(i)) {
      Check(Image);
      Start = StartFor(Image, Index, Resume);
      break;
    }
  // Whether Target holds the screen the frame at i is drawn over.
  bool Known = true;
  if (Resume) {
    Dispose(FFrames[size_t(FShown)]);
  } else if (const TPixels* Before = ScreenBefore(Start)) {
    Restore(*Before, Whole);
  } else if (Start == 0) {
    Fill(Whole);
  } else {
    Known = false;  // a frame that covers it all
  }
  FShown = -1;
  if (FFrames.size() < size_t(Index) + 1) {
    const size_t From = FFrames.size();
    FFrames.resize(size_t(Index) + 1);
    for (size_t i = From; i < FFrames.size(); ++i) FFrames[i] = Frames->FrameAt(Integer(i));
  }
  for (Integer i = Start; i <= Index; ++i) {
    gif::TGIFSubImage* Frame = Frames->FrameAt(i);
    if (Known) {
      if (i > 0 && i % FSpacing == 0 && FKept.size() < FMostKept && FKept.count(i) == 0)
        Save(FKept[i], Whole, true);
      else if (!Resume)
        KeepBehind(i, Index);  // a step forward needs none: a step back comes by them
    }
    if (DisposalOf(Frame) == gif::dpPrevious) Save(FUnder, Placed(Frame));
    DrawFrame(Frame);
    Known = true;
    if (i < Index) Dispose(Frame);
  }
  FShown = Index;
  return true;
}

TRect TFrameComposer::Placed(gif::TGIFSubImage* Frame) const {
  const TRect Cut = Intersected(Frame->PlacementIn(TRect{0, 0, FWidth, FHeight}), FArea);
  if (IsEmptyArea(Cut)) return TRect{0, 0, 0, 0};
  return TRect{Cut.Left - FArea.Left, Cut.Top - FArea.Top, Cut.Right - FArea.Left,
               Cut.Bottom - FArea.Top};
}

void TFrameComposer::FindRows() {
  FFirstRow = nullptr;
  FRowStep = 0;
  const Integer Height = FTarget->GetHeight();
  if (FTarget->GetWidth() <= 0 || Height <= 0) return;
  FFirstRow = static_cast<Byte*>(FTarget->GetScanLine(0));
  if (Height > 1) FRowStep = static_cast<Byte*>(FTarget->GetScanLine(1)) - FFirstRow;
}

void TFrameComposer::Fill(const TRect& Area) {
  const uint32_t Pixel = FBackgroundRgb;
  const Integer Left = Area.Left, Right = Area.Right;
  for (Integer y = Area.Top; y < Area.Bottom; ++y) {
    Byte* Line = Row(y);
    for (Integer x = Left; x < Right; ++x)
      std::memcpy(Line + size_t(x) * kPixelBytes, &Pixel, kPixelBytes);
  }
}

void TFrameComposer::DrawFrame(gif::TGIFSubImage* Frame) {
  if (Frame->IsEmpty()) return;
  if (FImage->UseDither()) {
    // Dithering is the frame's own business: its rendering, through its mask.
    if (FRendering == nullptr) FRendering = std::make_unique<TBitmap>();
    HBITMAP Mask = nullptr;
    const TRect Screen{-FArea.Left, -FArea.Top, FWidth - FArea.Left, FHeight - FArea.Top};
    if (Frame->RenderInto(FRendering.get(), Mask))
      Frame->PaintRendering(FTarget->GetCanvas(), Screen, true, false, FRendering.get(), Mask);
    if (Mask != nullptr) DeleteObject(Mask);
    FindRows();  // drawn through the canvas: the rows are asked for again
    return;
  }
  const TRect Area = Placed(Frame);
  if (IsEmptyArea(Area)) return;
  std::array<uint32_t, 256> Colors;
  Frame->RenderColors(Colors);
  for (uint32_t& c : Colors) c &= 0xFFFFFF;
  gif::TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
  const bool Masked = Frame->GetTransparent() && Control != nullptr;
  const Byte Clear = Masked ? Control->GetTransparentColorIndex() : 0;
  const Integer Width = Frame->GetWidth();
  // The frame's own pixel under Target's (x, y).
  const Integer Left = FArea.Left - Frame->GetLeft(), Top = FArea.Top - Frame->GetTop();
  const auto Count = size_t(Area.Width());
  for (Integer y = Area.Top; y < Area.Bottom; ++y) {
    const Byte* Src = Frame->GetData() + int64_t{y + Top} * Width + (Area.Left + Left);
    MapRow(Row(y) + size_t(Area.Left) * kPixelBytes, Src, Colors.data(), Count, Masked, Clear);
  }
}

void TFrameComposer::Dispose(gif::TGIFSubImage* Frame) {
  const TRect Area = Placed(Frame);
  switch (DisposalOf(Frame)) {
    case gif::dpBackground: Fill(Area); break;
    case gif::dpPrevious: Restore(FUnder, Area); break;
    default: break;
  }
}

void TFrameComposer::Save(TPixels& Into, const TRect& Area, bool Screen) {
  const size_t RowBytes = size_t(std::max(Area.Width(), 0)) * kPixelBytes;
  const size_t Size = RowBytes * size_t(std::max(Area.Height(), 0));
  // Every byte is written next: new room is not cleared first. A whole
  // screen kept takes a slot of the store while one is free.
  if (Into.Size != Size || (Size != 0 && Into.Bytes == nullptr)) {
    Into = TPixels{};
    if (Screen && FStore != nullptr && Size == FStore->SlotBytes()) {
      Into.Bytes = FStore->Take();
      if (Into.Bytes != nullptr) Into.Store = FStore.get();
    }
    if (Into.Bytes == nullptr && Size != 0) Into.Bytes = new Byte[Size];
    Into.Size = Size;
  }
  Byte* Out = Into.Bytes;
  for (Integer y = Area.Top; y < Area.Bottom; ++y, Out += RowBytes)
    std::memcpy(Out, Row(y) + size_t(Area.Left) * kPixelBytes, RowBytes);
}

void TFrameComposer::Restore(const TPixels& From, const TRect& Area) {
  const size_t RowBytes = size_t(std::max(Area.Width(), 0)) * kPixelBytes;
  if (From.Size != RowBytes * size_t(std::max(Area.Height(), 0))) return;
  const Byte* In = From.Bytes;
  for (Integer y = Area.Top; y < Area.Bottom; ++y, In += RowBytes)
    std::memcpy(Row(y) + size_t(Area.Left) * kPixelBytes, In, RowBytes);
}

}  // namespace editor
