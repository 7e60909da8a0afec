// Frames composed as the animation shows them (frame_composer.h).
#include "editor/frame_composer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"

namespace editor {

namespace {

// Screens kept on the way: at most this many, and at most this many bytes
// in all, so a step back costs a bounded share of the frames before it.
constexpr size_t kMostKeptScreens = 16;
constexpr size_t kKeptScreenBytes = size_t(32) << 20;

gif::TDisposalMethod DisposalOf(gif::TGIFSubImage* Frame) {
  gif::TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
  return Control != nullptr ? Control->GetDisposalMethod() : gif::dpNone;
}

TRect Clipped(const TRect& Area, Integer Width, Integer Height) {
  return TRect{std::max(Area.Left, 0), std::max(Area.Top, 0), std::min(Area.Right, Width),
               std::min(Area.Bottom, Height)};
}

}  // namespace

TFrameComposer::TFrameComposer() = default;
TFrameComposer::~TFrameComposer() = default;

void TFrameComposer::Reset() {
  FTarget = nullptr;
  FImage = nullptr;
  FShown = -1;
  FFrames.clear();
  FUnder.Bytes.clear();
  FKept.clear();
  FSpacing = 0;
}

bool TFrameComposer::SameSetting(gif::TGIFImage* Image, TColor Background, TBitmap* Target) const {
  return Image == FImage && Target == FTarget && Background == FBackground &&
         Image->GetWidth() == FWidth && Image->GetHeight() == FHeight &&
         Target->GetWidth() == FWidth && Target->GetHeight() == FHeight &&
         Target->GetPixelFormat() == pf24bit;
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
  if (FShown >= static_cast<Integer>(Same)) FShown = -1;
}

Integer TFrameComposer::StartFor(gif::TGIFImage* Image, Integer Index, bool& Resume) const {
  Resume = false;
  Integer Start = 0;
  if (FShown >= 0 && FShown < Index) {
    Start = FShown + 1;
    Resume = true;
  }
  auto Kept = FKept.upper_bound(Index);
  if (Kept != FKept.begin() && (--Kept)->first > Start) {
    Start = Kept->first;
    Resume = false;
  }
  // A frame that covers the screen with opaque pixels and gives back
  // nothing needs no frame before it.
  gif::TGIFImageList* Frames = Image->GetImages();
  for (Integer i = Index; i > Start; --i) {
    gif::TGIFSubImage* Frame = Frames->FrameAt(i);
    if (!Frame->IsEmpty() && Frame->GetLeft() == 0 && Frame->GetTop() == 0 &&
        Frame->GetWidth() >= FWidth && Frame->GetHeight() >= FHeight && !Frame->GetTransparent() &&
        DisposalOf(Frame) != gif::dpPrevious) {
      Resume = false;
      return i;
    }
  }
  return Start;
}

void TFrameComposer::Compose(gif::TGIFImage* Image, Integer Index, TColor Background,
                             TBitmap* Target) {
  if (Image == nullptr || Target == nullptr) return;
  if (!SameSetting(Image, Background, Target)) {
    Reset();
    FImage = Image;
    FTarget = Target;
    FBackground = Background;
    const TColor Rgb = ColorToRGB(Background);
    FBackgroundRgb = (uint32_t(Rgb & 0xFF) << 16) | (uint32_t(Rgb) & 0xFF00) | ((Rgb >> 16) & 0xFF);
    FWidth = std::max(Image->GetWidth(), 0);
    FHeight = std::max(Image->GetHeight(), 0);
    Target->SetPixelFormat(pf24bit);
    Target->SetSize(FWidth, FHeight);
  }
  if (FWidth == 0 || FHeight == 0) return;
  Check(Image);
  gif::TGIFImageList* Frames = Image->GetImages();
  const TRect Screen{0, 0, FWidth, FHeight};
  if (Index < 0 || Index >= Frames->GetCount()) {
    Fill(Screen);
    FShown = -1;
    return;
  }
  if (Index == FShown) return;
  if (FSpacing == 0) {
    const size_t ScreenBytes = size_t(FWidth) * 3 * size_t(FHeight);
    FMostKept = std::min(kMostKeptScreens, kKeptScreenBytes / ScreenBytes);
    FSpacing = std::max<Integer>(16, (Frames->GetCount() + 15) / 16);
  }
  bool Resume = false;
  const Integer Start = StartFor(Image, Index, Resume);
  // Whether Target holds the screen the frame at i is drawn over.
  bool Known = true;
  if (Resume) {
    Dispose(FFrames[size_t(FShown)]);
  } else if (auto Kept = FKept.find(Start); Kept != FKept.end()) {
    Restore(Kept->second, Screen);
  } else if (Start == 0) {
    Fill(Screen);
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
    if (Known && i > 0 && i % FSpacing == 0 && FKept.size() < FMostKept && FKept.count(i) == 0)
      Save(FKept[i], Screen);
    if (DisposalOf(Frame) == gif::dpPrevious)
      Save(FUnder, Clipped(Frame->PlacementIn(Screen), FWidth, FHeight));
    DrawFrame(Frame);
    Known = true;
    if (i < Index) Dispose(Frame);
  }
  FShown = Index;
}

void TFrameComposer::Fill(const TRect& Area) {
  const Byte Pixel[3] = {Byte(FBackgroundRgb), Byte(FBackgroundRgb >> 8), Byte(FBackgroundRgb >> 16)};
  for (Integer y = Area.Top; y < Area.Bottom; ++y) {
    auto* Row = static_cast<Byte*>(FTarget->GetScanLine(y)) + size_t(Area.Left) * 3;
    for (Integer x = Area.Left; x < Area.Right; ++x, Row += 3) std::memcpy(Row, Pixel, 3);
  }
}

void TFrameComposer::DrawFrame(gif::TGIFSubImage* Frame) {
  if (Frame->IsEmpty()) return;
  const TRect Screen{0, 0, FWidth, FHeight};
  if (FImage->UseDither()) {
    // Dithering is the frame's own business: its rendering, through its mask.
    if (FRendering == nullptr) FRendering = std::make_unique<TBitmap>();
    HBITMAP Mask = nullptr;
    if (Frame->RenderInto(FRendering.get(), Mask))
      Frame->PaintRendering(FTarget->GetCanvas(), Screen, true, false, FRendering.get(), Mask);
    if (Mask != nullptr) DeleteObject(Mask);
    return;
  }
  std::array<uint32_t, 256> Colors;
  Frame->RenderColors(Colors);
  gif::TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
  const bool Masked = Frame->GetTransparent() && Control != nullptr;
  const Byte Clear = Masked ? Control->GetTransparentColorIndex() : 0;
  const TRect Area = Clipped(Frame->PlacementIn(Screen), FWidth, FHeight);
  const Integer Width = Frame->GetWidth();
  for (Integer y = Area.Top; y < Area.Bottom; ++y) {
    const Byte* Src = Frame->GetData() + int64_t{y - Frame->GetTop()} * Width +
                      (Area.Left - Frame->GetLeft());
    auto* Dst = static_cast<Byte*>(FTarget->GetScanLine(y)) + size_t(Area.Left) * 3;
    for (Integer x = Area.Left; x < Area.Right; ++x, ++Src, Dst += 3) {
      if (Masked && *Src == Clear) continue;
      const uint32_t c = Colors[*Src];
      Dst[0] = Byte(c);
      Dst[1] = Byte(c >> 8);
      Dst[2] = Byte(c >> 16);
    }
  }
}

void TFrameComposer::Dispose(gif::TGIFSubImage* Frame) {
  const TRect Area = Clipped(Frame->PlacementIn(TRect{0, 0, FWidth, FHeight}), FWidth, FHeight);
  switch (DisposalOf(Frame)) {
    case gif::dpBackground: Fill(Area); break;
    case gif::dpPrevious: Restore(FUnder, Area); break;
    default: break;
  }
}

void TFrameComposer::Save(TPixels& Into, const TRect& Area) {
  const size_t RowBytes = size_t(std::max(Area.Width(), 0)) * 3;
  Into.Bytes.resize(RowBytes * size_t(std::max(Area.Height(), 0)));
  Byte* Out = Into.Bytes.data();
  for (Integer y = Area.Top; y < Area.Bottom; ++y, Out += RowBytes)
    std::memcpy(Out, static_cast<Byte*>(FTarget->GetScanLine(y)) + size_t(Area.Left) * 3, RowBytes);
}

void TFrameComposer::Restore(const TPixels& From, const TRect& Area) {
  const size_t RowBytes = size_t(std::max(Area.Width(), 0)) * 3;
  if (From.Bytes.size() != RowBytes * size_t(std::max(Area.Height(), 0))) return;
  const Byte* In = From.Bytes.data();
  for (Integer y = Area.Top; y < Area.Bottom; ++y, In += RowBytes)
    std::memcpy(static_cast<Byte*>(FTarget->GetScanLine(y)) + size_t(Area.Left) * 3, In, RowBytes);
}

}  // namespace editor
