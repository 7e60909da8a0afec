// Making a frame from another frame or from a platform picture: bitmaps of
// every depth (reduced to 256 colours by the document's settings when they
// show more), other graphics through a bitmap, and transparency masks.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "gif/gif_common.h"
#include "gif/gif_dib.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_quantizer.h"
#include "gif/gif_subimage.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_pixels.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/streams.h"

namespace gif {

namespace {

// Bits per pixel of the bitmap's pixels, whatever format it reports.
Integer BitmapBitCount(TBitmap* Bitmap) {
  BITMAP Info{};
  if (Bitmap->GetHandle() == nullptr || GetObject(Bitmap->GetHandle(), sizeof(Info), &Info) == 0)
    return 0;
  return Info.bmBitsPixel * Info.bmPlanes;
}

// The colours of a true-colour picture entered into a map in the order the
// picture shows them, with the last eight distinct colours remembered.
class TFirstSeenColors {
 public:
  explicit TFirstSeenColors(TGIFColorMap* Map) : FMap(Map) {}

  Byte IndexOf(TColor Color) {
    for (Integer n = 0, Slot = FNext; n < FFilled; ++n) {
      Slot = (Slot + kSlots - 1) % kSlots;
      if (FRecent[static_cast<size_t>(Slot)].Color == Color)
        return FRecent[static_cast<size_t>(Slot)].Index;
    }
    const Byte Index = static_cast<Byte>(FMap->AddColorUnique(Color));
    FRecent[static_cast<size_t>(FNext)] = TRecent{Color, Index};
    FNext = (FNext + 1) % kSlots;
    FFilled = std::min(FFilled + 1, kSlots);
    return Index;
  }

 private:
  static constexpr Integer kSlots = 8;
  struct TRecent {
    TColor Color;
    Byte Index;
  };
  TGIFColorMap* FMap;
  std::array<TRecent, kSlots> FRecent{};
  Integer FNext = 0;
  Integer FFilled = 0;
};

// A copy of a mask bitmap; the handle stays its owner's, untouched. None
// for a null handle.
std::unique_ptr<TBitmap> MaskCopy(HBITMAP Mask) {
  if (Mask == nullptr) return nullptr;
  TBitmap Wrapper;
  Wrapper.SetHandle(Mask);
  auto Copy = std::make_unique<TBitmap>();
  try {
    Copy->Assign(&Wrapper);
  } catch (...) {
    Wrapper.ReleaseHandle();
    throw;
  }
  Wrapper.ReleaseHandle();
  return Copy;
}

// The places of a Width x Height picture that Mask marks (not black), row
// by row; none beyond the mask's own size.
std::vector<bool> MarkedPixels(TBitmap* Mask, Integer Width, Integer Height) {
  std::vector<bool> Marked(size_t(Width) * size_t(Height), false);
  TDIBReader Reader(Mask, pf8bit);
  const Integer W = std::min<Integer>(Width, Mask->GetWidth());
  const Integer H = std::min<Integer>(Height, Mask->GetHeight());
  for (Integer y = 0; y < H; ++y) {
    const Byte* Src = static_cast<const Byte*>(Reader.ScanLine(y));
    for (Integer x = 0; x < W; ++x)
      if (Src[x] != 0) Marked[size_t(y) * size_t(Width) + size_t(x)] = true;
  }
  return Marked;
}

// A 24-bit copy of Bitmap in which each pixel Marked names shows the shown
// colour before it (the first shown one for those before any): what is
// reduced in its place, so that the colour a transparent place happens to
// hold takes no entry of the map and spreads no error into its neighbours.
std::unique_ptr<TBitmap> ShownColorsOnly(TBitmap* Bitmap, const std::vector<bool>& Marked) {
  auto Copy = std::make_unique<TBitmap>();
  Copy->Assign(Bitmap);
  Copy->SetTransparent(false);
  Copy->SetPixelFormat(pf24bit);
  const Integer W = Copy->GetWidth(), H = Copy->GetHeight();
  const auto IsMarked = [&](Integer x, Integer y) {
    return Marked[size_t(y) * size_t(W) + size_t(x)];
  };
  std::array<Byte, 3> Last{};
  bool Found = false;
  for (Integer y = 0; y < H && !Found; ++y) {
    const Byte* Row = static_cast<const Byte*>(Copy->GetScanLine(y));
    for (Integer x = 0; x < W && !Found; ++x)
      if (!IsMarked(x, y)) {
        std::copy_n(Row + 3 * x, 3, Last.begin());
        Found = true;
      }
  }
  for (Integer y = 0; y < H; ++y) {
    Byte* Row = static_cast<Byte*>(Copy->GetScanLine(y));
    for (Integer x = 0; x < W; ++x) {
      Byte* Pixel = Row + 3 * x;
      if (IsMarked(x, y))
        std::copy(Last.begin(), Last.end(), Pixel);
      else
        std::copy_n(Pixel, 3, Last.begin());
    }
  }
  return Copy;
}

// Whether Bitmap, read at 24 bits (it is converted in place, as a
// reduction converts it), shows at most Limit distinct colours; it stops
// at the first colour past them.
bool ShowsAtMostColors(TBitmap* Bitmap, Integer Limit) {
  TDIBReader Reader(Bitmap, pf24bit);
  // The colours met, in a table of open places four times the limit and
  // more, so that a search ends soon at an empty place.
  constexpr uint32_t kEmpty = 0xFFFFFFFF;
  size_t Size = 1;
  while (Size < 4 * size_t(std::max<Integer>(Limit, 1))) Size *= 2;
  std::vector<uint32_t> Met(Size, kEmpty);
  Integer Count = 0;
  uint32_t Last = kEmpty;
  const Integer W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
  for (Integer y = 0; y < H; ++y) {
    const Byte* Pixel = static_cast<const Byte*>(Reader.ScanLine(y));
    for (Integer x = 0; x < W; ++x, Pixel += 3) {
      const uint32_t Color =
          uint32_t(Pixel[0]) | uint32_t(Pixel[1]) << 8 | uint32_t(Pixel[2]) << 16;
      if (Color == Last) continue;
      Last = Color;
      size_t Place = (Color * 2654435761u) & (Size - 1);
      while (Met[Place] != kEmpty && Met[Place] != Color) Place = (Place + 1) & (Size - 1);
      if (Met[Place] == Color) continue;
      if (++Count > Limit) return false;
      Met[Place] = Color;
    }
  }
  return true;
}

// An 8-bit bitmap of the raster's indexes in the map's colours: what a
// frame whose colours went in as they are shows.
std::unique_ptr<TBitmap> IndexedRendering(TGIFColorMap* Map, const Byte* Raster, Integer Width,
                                          Integer Height) {
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetPixelFormat(pf8bit);
  Bitmap->SetPalette(Map->ToPalette());
  Bitmap->SetSize(Width, Height);
  for (Integer y = 0; y < Height; ++y)
    std::memcpy(Bitmap->GetScanLine(y), Raster + int64_t{y} * Width, size_t(Width));
  return Bitmap;
}

}  // namespace

void TGIFSubImage::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (Source == nullptr) {
    Clear();
  } else if (auto* Frame = dynamic_cast<TGIFSubImage*>(Source)) {
    AssignFrame(Frame);
  } else if (auto* Bitmap = dynamic_cast<TBitmap*>(Source)) {
    Clear();
    if (!Bitmap->GetEmpty()) ImportBitmap(Bitmap);
  } else if (auto* Graphic = dynamic_cast<TGraphic*>(Source)) {
    AssignGraphic(Graphic);
  } else if (auto* Picture = dynamic_cast<TPicture*>(Source)) {
    Assign(Picture->GetGraphic());
  } else {
    inherited::Assign(Source);
  }
}

void TGIFSubImage::AssignFrame(TGIFSubImage* Frame) {
  Clear();
  // The placement as it stands, like a frame that is read: a source that
  // overhangs its screen must not grow this document's screen.
  FImageDescriptor = Frame->FImageDescriptor;
  if (!Frame->IsEmpty()) {
    AllocateRaster();
    std::copy_n(Frame->FData.Get(), FDataSize, FData.Get());
  }
  // Its own coding as read, where both documents read from the same bytes.
  if (FImage != nullptr && Frame->FImage != nullptr &&
      FImage->GetSource() == Frame->FImage->GetSource()) {
    FSourceAt = Frame->FSourceAt;
    FSourceSize = Frame->FSourceSize;
  }
  FTransparent = Frame->FTransparent;
  FColorMap->Assign(Frame->FColorMap);
  // Through a stream, so the copies are this frame's own (with its own
  // graphic control link). A frame of extensions only keeps them too.
  TMemoryStream Stream;
  Frame->FExtensions->SaveToStream(&Stream);
  Stream.SetPosition(0);
  FExtensions->LoadFromStream(&Stream, this);
  if (Frame->FBitmap != nullptr) {
    auto Copy = std::make_unique<TBitmap>();
    Copy->Assign(Frame->FBitmap);
    SetRendering(Copy.release());
  }
}

void TGIFSubImage::AssignGraphic(TGraphic* Graphic) {
  Clear();
  if (Graphic->GetEmpty()) return;
  // Drawn onto a fresh bitmap, or over Background when one is given.
  auto Drawn = [Graphic](TColor Background = clNone) {
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(Graphic->GetWidth(), Graphic->GetHeight());
    if (Background != clNone) {
      Bitmap->GetCanvas()->GetBrush()->SetColor(Background);
      Bitmap->GetCanvas()->FillRect(Rect(0, 0, Bitmap->GetWidth(), Bitmap->GetHeight()));
    }
    Bitmap->GetCanvas()->Draw(0, 0, Graphic);
    return Bitmap;
  };
  auto Copied = [Graphic] {
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->Assign(Graphic);
    return Bitmap;
  };
  auto* Icon = dynamic_cast<TIcon*>(Graphic);
  auto* Metafile = dynamic_cast<TMetafile*>(Graphic);
  const bool DrawFirst = Icon != nullptr || Metafile != nullptr;
  std::unique_ptr<TBitmap> Bitmap;
  // Icons and metafiles are drawn (their transparent places come from a
  // mask below); other graphics copy themselves, and are drawn when they
  // cannot.
  try {
    Bitmap = DrawFirst ? Drawn() : Copied();
  } catch (const Exception&) {
    Bitmap = DrawFirst ? Copied() : Drawn();
  }
  Assign(Bitmap.get());
  if (Metafile != nullptr) {
    // What the metafile paints is the same on white and on black; what it
    // leaves shows the background, so the two differ there.
    auto Mask = Drawn(clWhite);
    const auto OnBlack = Drawn(clBlack);
    Mask->GetCanvas()->SetCopyMode(cmSrcInvert);
    Mask->GetCanvas()->Draw(0, 0, OnBlack.get());
    AddMask(Mask.get());
    return;
  }
  if (Icon == nullptr) return;
  ICONINFO Info{};
  if (GetIconInfo(Icon->GetHandle(), &Info) == FALSE) return;
  try {
    AddMaskHandle(Info.hbmMask);
  } catch (...) {
    DeleteObject(Info.hbmMask);
    DeleteObject(Info.hbmColor);
    throw;
  }
  DeleteObject(Info.hbmMask);
  DeleteObject(Info.hbmColor);
}

void TGIFSubImage::ImportBitmap(TBitmap* Bitmap) {
  const Integer W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
  if (W > 0xFFFF || H > 0xFFFF) RaiseGIFException(sFrameTooLarge);
  SetPlacementAll(GetLeft(), GetTop(), static_cast<Word>(W), static_cast<Word>(H));

  // The clear places, read before a reduction converts the picture in
  // place; none without a mask.
  std::vector<bool> Marked;
  if (Bitmap->GetTransparent())
    if (const std::unique_ptr<TBitmap> Mask = MaskCopy(Bitmap->GetMaskHandle()))
      Marked = MarkedPixels(Mask.get(), W, H);

  // Palette pictures are kept as they are. Deeper ones are read from
  // their shown colours alone: as they are when they show at most 256,
  // else reduced to 256 first.
  std::unique_ptr<TBitmap> Cached, Shown;
  TBitmap* Exact = nullptr;
  const Integer Bits = BitmapBitCount(Bitmap);
  const bool Indexed = Bits == 1 || Bits == 4 || Bits == 8;
  if (Indexed) {
    Cached = std::make_unique<TBitmap>();
    Cached->Assign(Bitmap);
  } else {
    const TReductionMethod Method =
        FImage != nullptr ? FImage->GetReductionMethod() : GIFDefaultReductionMethod;
    const TDitherMethod Dither =
        FImage != nullptr ? FImage->GetDitherMethod() : GIFDefaultDitherMethod;
    const Integer QuantizeBits =
        FImage != nullptr ? FImage->GetQuantizeBits() : GIFDefaultQuantizeBits;
    if (!Marked.empty()) Shown = ShownColorsOnly(Bitmap, Marked);
    TBitmap* Source = Shown != nullptr ? Shown.get() : Bitmap;
    // Without a reduction the colours go in as they are anyway (past 256
    // the map overflows).
    if (Method != crNone && ShowsAtMostColors(Source, MaxColors))
      Exact = Source;
    else
      Cached = ReduceBitmapColors(Source, Method, Dither, QuantizeBits, nullptr);
  }
  RequireRaster();
  Progress(psStarting, 0, false, sConverting);
  try {
    TBitmap* Read = Exact != nullptr ? Exact : Cached.get();
    const Integer ReadBits = BitmapBitCount(Read);
    const bool DeviceDependent = Read->GetHandleType() == bmDDB;
    const TPixelFormat Format = ReadBits == 1   ? pf1bit
                                : ReadBits == 4 ? pf4bit
                                : ReadBits == 8 ? pf8bit
                                                : pf24bit;
    TDIBReader Reader(Read, Format);
    if (Format == pf8bit && !DeviceDependent)
      FColorMap->ImportDIBColors(Read->GetCanvas()->GetHandle());
    else if (Format != pf24bit)
      FColorMap->LoadFromPalette(Read->GetPalette());
    TFirstSeenColors Colors(FColorMap);
    for (Integer y = 0; y < H; ++y) {
      RowProgress(y, sConverting);
      const Byte* Src = static_cast<const Byte*>(Reader.ScanLine(y));
      Byte* Dst = RasterRow(y);
      switch (Format) {
        case pf8bit:
          std::memcpy(Dst, Src, static_cast<size_t>(W));
          break;
        case pf4bit:
          for (Integer x = 0; x < W; ++x)
            Dst[x] = static_cast<Byte>((x & 1) == 0 ? Src[x / 2] >> 4 : Src[x / 2] & 0x0F);
          break;
        case pf1bit:
          for (Integer x = 0; x < W; ++x) Dst[x] = (Src[x / 8] >> (7 - (x & 7))) & 1;
          break;
        default:
          for (Integer x = 0; x < W; ++x, Src += 3)
            Dst[x] = Colors.IndexOf(static_cast<TColor>(RGB(Src[2], Src[1], Src[0])));
          break;
      }
    }
    // A reduction's map holds no places after its last colour in use: a
    // palette's padding would leave no room for a transparent entry.
    if (!Indexed)
      for (const Integer Used = HighestByte(FData.Get(), FDataSize) + 1;
           FColorMap->GetCount() > Used;)
        FColorMap->DeleteColor(FColorMap->GetCount() - 1);
    if (Exact != nullptr) {
      Shown.reset();
      Cached = IndexedRendering(FColorMap, FData.Get(), W, H);
    }
    SetRendering(Cached.release());
    if (!Marked.empty()) AddMask(Marked);
  } catch (...) {
    Progress(psEnding, 0, false, sConverting);
    throw;
  }
  Progress(psEnding, 100, false, sConverting);
}

void TGIFSubImage::AddMaskHandle(HBITMAP Mask) {
  if (std::unique_ptr<TBitmap> Copy = MaskCopy(Mask)) AddMask(Copy.get());
}

void TGIFSubImage::AddMask(TBitmap* Mask) { AddMask(MarkedPixels(Mask, GetWidth(), GetHeight())); }

void TGIFSubImage::AddMask(const std::vector<bool>& Marked) {
  FColorMap->Optimize();
  if (FColorMap->GetCount() == 0) return;
  const Integer W = GetWidth(), H = GetHeight();
  if (std::find(Marked.begin(), Marked.end(), true) == Marked.end()) return;
  const Byte TransparentIndex = TransparentEntry(Marked);
  for (Integer y = 0; y < H; ++y) {
    Byte* Dst = RasterRow(y);
    for (Integer x = 0; x < W; ++x)
      if (Marked[size_t(y) * size_t(W) + size_t(x)]) Dst[x] = TransparentIndex;
  }
  auto GCE = std::make_unique<TGIFGraphicControlExtension>(this);
  GCE->SetTransparent(true);
  GCE->SetTransparentColorIndex(TransparentIndex);
  FExtensions->Add(GCE.release());
}

Byte TGIFSubImage::TransparentEntry(const std::vector<bool>& Marked) {
  // Black appended, while the map has room.
  if (FColorMap->GetCount() < MaxColors) return static_cast<Byte>(FColorMap->AddColor(clBlack));
  // A full map: an entry that only marked pixels use is free. Free ones at
  // the end go, and black follows the rest; one among the others becomes
  // the black.
  const Integer W = GetWidth(), H = GetHeight();
  std::array<int64_t, MaxColors> Shown{};
  for (Integer y = 0; y < H; ++y) {
    const Byte* Row = RasterRow(y);
    for (Integer x = 0; x < W; ++x)
      if (!Marked[size_t(y) * size_t(W) + size_t(x)]) ++Shown[Row[x]];
  }
  if (Shown[MaxColors - 1] == 0) {
    while (FColorMap->GetCount() > 0 && Shown[size_t(FColorMap->GetCount() - 1)] == 0)
      FColorMap->DeleteColor(FColorMap->GetCount() - 1);
    return static_cast<Byte>(FColorMap->AddColor(clBlack));
  }
  Integer Free = -1;
  for (Integer i = 0; i < MaxColors && Free < 0; ++i)
    if (Shown[size_t(i)] == 0) Free = i;
  if (Free < 0) {
    // Every entry shows: the two nearest colours become one, the rarer
    // taking the other's, and its entry is free.
    const TGIFColor* Entries = FColorMap->GetData();
    uint32_t Nearest = std::numeric_limits<uint32_t>::max();
    Integer Kept = 0;
    for (Integer a = 0; a < MaxColors; ++a)
      for (Integer b = a + 1; b < MaxColors; ++b)
        if (const uint32_t D = gdi::RgbDistance2(RgbOf(Entries[a]), RgbOf(Entries[b]));
            D < Nearest) {
          Nearest = D;
          const bool ARarer = Shown[size_t(a)] <= Shown[size_t(b)];
          Free = ARarer ? a : b;
          Kept = ARarer ? b : a;
        }
    for (Integer y = 0; y < H; ++y) {
      Byte* Row = RasterRow(y);
      for (Integer x = 0; x < W; ++x)
        if (Row[x] == Free) Row[x] = static_cast<Byte>(Kept);
    }
    // The rendering shows a colour the frame no longer holds.
    FreeBitmap();
  }
  FColorMap->SetColorAt(Free, clBlack);
  return static_cast<Byte>(Free);
}

}  // namespace gif
