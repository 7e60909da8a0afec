#include "editor/gif_routines.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/frame_composer.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_records.h"
#include "imaging/io/file_formats.h"
#include "platform/forms/controls.h"
#include "platform/forms/cursor_scope.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/forms.h"
#include "platform/gdi/bmp_codec.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/buffered_stream.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/modules.h"

namespace editor {

PLAT_IMPLEMENT_CLASS(TCmdColorMap, TGIFColorMap, nullptr)

namespace {

void Warn(const char* Text, const std::string& Name) {
  MessageDlg(Format(Text, {Name}), mtWarning, TMsgDlgButtons{mbOK});
}

// 8, 15, 16, 24 and 32 bits per pixel; 1-bit, 4-bit and custom bitmaps are
// not. A device-format bitmap (a new or a cut one) holds the display's
// pixels, true colour on this platform's displays.
bool HasEightToThirtyTwoBits(TBitmap* Bitmap) {
  switch (Bitmap->GetPixelFormat()) {
    case pf8bit:
    case pf15bit:
    case pf16bit:
    case pf24bit:
    case pf32bit:
      return true;
    case pfDevice:
      return GetDisplaySettings().BitsPerPixel >= 8;
    default:
      return false;
  }
}

void LoadWebPalette(TGIFColorMap* Map) {
  HPALETTE Palette = WebSafePalette();
  try {
    Map->LoadFromPalette(Palette);
  } catch (...) {
    DeleteObject(Palette);
    throw;
  }
  DeleteObject(Palette);
}

TGIFAppExtNSLoop* LoopExtensionAt(TGIFExtensionList* List, Integer Index) {
  return dynamic_cast<TGIFAppExtNSLoop*>(List->ExtensionAt(Index));
}

// A loop extension first in Frame's list.
TGIFAppExtNSLoop* PutLoopFirst(TGIFSubImage* Frame) {
  auto Loop = std::make_unique<TGIFAppExtNSLoop>(Frame);
  TGIFExtensionList* List = Frame->GetExtensions();
  if (List->GetCount() > 0)
    List->Insert(0, Loop.get());
  else
    List->Add(Loop.get());
  return Loop.release();
}

// The stored count of a number of plays: repetitions after the first pass,
// 0 for ever.
Word StoredLoops(Integer PlayCount) {
  return PlayCount == 0 ? Word{0} : static_cast<Word>(std::min<Integer>(PlayCount - 1, 0xFFFF));
}

// Moves the first loop extension of From, as it is, to the front of To.
void CarryLoopExtension(TGIFSubImage* From, TGIFSubImage* To) {
  TGIFExtensionList* List = From->GetExtensions();
  for (Integer e = 0; e < List->GetCount(); ++e) {
    if (TGIFAppExtNSLoop* Loop = LoopExtensionAt(List, e)) {
      const Word Loops = Loop->GetLoopCount();
      const Cardinal BufferSize = Loop->GetBufferSize();
      const std::string Identifier = Loop->GetIdentifier();
      List->Delete(e);
      TGIFAppExtNSLoop* Carried = PutLoopFirst(To);
      Carried->SetIdentifier(Identifier);
      Carried->SetLoopCount(Loops);
      Carried->SetBufferSize(BufferSize);
      return;
    }
  }
}

// A frame follows the first graphic control extension made for it. When
// that one is gone and Kept remains, a copy of Kept takes its place, so the
// frame's delay, disposal and transparency are the ones its file carries.
void SettleGraphicControl(TGIFSubImage* Frame, TGIFGraphicControlExtension* Kept) {
  if (Frame->GetGraphicControlExtension() == Kept) {
    // Deleting a transparent sibling cleared the frame's flag.
    Kept->SetTransparent(Kept->GetTransparent());
    return;
  }
  TMemoryStream Stream;
  Kept->SaveToStream(&Stream);
  TGIFExtensionList* List = Frame->GetExtensions();
  const Integer Index = List->IndexOf(Kept);
  List->Delete(Index);
  auto Copy = std::make_unique<TGIFGraphicControlExtension>(Frame);
  Stream.SetPosition(0);
  Copy->LoadFromStream(&Stream);
  Copy->SetTransparent(Copy->GetTransparent());
  List->Insert(Index, Copy.release());
}

// Marks the pixels Clear names (row by row, Width x Height) transparent:
// they take a colour the picture does not use, which becomes the bitmap's
// transparent colour, so a frame made of it is transparent exactly there.
void MakeClearWhere(TBitmap* Bitmap, const std::vector<bool>& Clear) {
  const Integer Width = Bitmap->GetWidth(), Height = Bitmap->GetHeight();
  if (Clear.size() != size_t(Width) * size_t(Height) ||
      std::find(Clear.begin(), Clear.end(), true) == Clear.end())
    return;
  Bitmap->SetPixelFormat(pf24bit);
  std::set<TColor> Used;
  for (Integer y = 0; y < Height; ++y) {
    const Byte* Row = static_cast<const Byte*>(Bitmap->GetScanLine(y));
    for (Integer x = 0; x < Width; ++x, Row += 3)
      Used.insert(static_cast<TColor>(RGB(Row[2], Row[1], Row[0])));
  }
  // A picture of at most 256 colours leaves one of the first 257 free.
  TColor Key = static_cast<TColor>(RGB(255, 0, 255));
  for (Integer i = 0; Used.count(Key) != 0; ++i) Key = static_cast<TColor>(RGB(i, 255 - i, 128));
  for (Integer y = 0; y < Height; ++y) {
    Byte* Row = static_cast<Byte*>(Bitmap->GetScanLine(y));
    for (Integer x = 0; x < Width; ++x)
      if (Clear[size_t(y) * size_t(Width) + size_t(x)]) {
        Row[3 * x] = GetBValue(Key);
        Row[3 * x + 1] = GetGValue(Key);
        Row[3 * x + 2] = GetRValue(Key);
      }
  }
  Bitmap->SetTransparentColor(Key);
  Bitmap->SetTransparent(true);
}

// The screen's pixels frame 0 of Image leaves clear: its transparent
// ones and those it does not cover, which a decoder shows as what lies
// below (the screen's rendering is white there).
std::vector<bool> TransparentPixelsOf(TGIFImage* Image) {
  const Integer Width = Image->GetWidth(), Height = Image->GetHeight();
  std::vector<bool> Clear(size_t(Width) * size_t(Height), true);
  TGIFSubImage* Frame = Image->GetImages()->FrameAt(0);
  TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
  const Integer Index =
      Frame->GetTransparent() && Control != nullptr ? Control->GetTransparentColorIndex() : -1;
  for (Integer y = 0; y < Frame->GetHeight(); ++y)
    for (Integer x = 0; x < Frame->GetWidth(); ++x) {
      const Integer Sx = Frame->GetLeft() + x, Sy = Frame->GetTop() + y;
      if (Sx < Width && Sy < Height)
        Clear[size_t(Sy) * size_t(Width) + size_t(Sx)] = Frame->PixelAt(x, y) == Index;
    }
  return Clear;
}

// The names raw fax pages go by. The TIFF reader takes them, but reads
// only a TIFF file so named, never the raw pages such files hold: they
// are not offered, and a file so named is read if it is a TIFF file.
bool IsFaxExtension(const std::string& Extension) {
  const std::string Lower = LowerCase(Extension);
  return Lower == "fax" || Lower == "g3n" || Lower == "g3f";
}

// The screen at least Width x Height and large enough for every frame of
// Image and of Others (may be nullptr), as GrowScreen makes it.
TPoint GrownScreen(TGIFImage* Image, Integer Width, Integer Height, TGIFImageList* Others) {
  Width = std::max(Width, Image->GetWidth());
  Height = std::max(Height, Image->GetHeight());
  for (TGIFImageList* List : {Image->GetImages(), Others}) {
    for (Integer i = 0; List != nullptr && i < List->GetCount(); ++i) {
      // Blocks without a picture are not copied from Others.
      if (List == Others && List->FrameAt(i)->IsEmpty()) continue;
      const TRect Placed = List->FrameAt(i)->PlacementRect();
      Width = std::max(Width, Placed.Right);
      Height = std::max(Height, Placed.Bottom);
    }
  }
  return TPoint{std::min<Integer>(Width, 0xFFFF), std::min<Integer>(Height, 0xFFFF)};
}

// The screen grows to GrownScreen: it only ever grows.
void GrowScreen(TGIFImage* Image, Integer Width, Integer Height, TGIFImageList* Others) {
  const TPoint Grown = GrownScreen(Image, Width, Height, Others);
  if (Grown.X > Image->GetWidth()) Image->SetWidth(Grown.X);
  if (Grown.Y > Image->GetHeight()) Image->SetHeight(Grown.Y);
}

// What inserting a picture costs a byte a pixel beyond its reading: the
// reader's 24-bit picture (3), the editor's copy of it (3), the copy of a
// picture with clear places that is reduced in its stead (3), the reduced
// copy (1), the frame's raster (1) and the 24-bit screen the still preview
// shows it on (3).
constexpr int64_t kInsertBytesPerPixel = 14;

void TellTooLarge(const std::string& FileName, Integer Width, Integer Height) {
  MessageDlg(Format(sPictureTooLarge, {ExtractFileName(FileName), Width, Height}), mtWarning,
             TMsgDlgButtons{mbOK});
}

// Whether a picture of Width x Height may become a frame within the
// memory a document may take (the reading's own allowance and the cap
// every reader keeps to); one that may not is refused, with its size told.
bool InsertFits(const std::string& FileName, Integer Width, Integer Height) {
  try {
    TDecodeBudget Budget;
    Budget.Take(int64_t{std::max<Integer>(Width, 0)} * std::max<Integer>(Height, 0) *
                kInsertBytesPerPixel);
    return true;
  } catch (const EOutOfMemory&) {
    TellTooLarge(FileName, Width, Height);
    return false;
  }
}

// The pixels a 32-bit bitmap's alpha leaves clear (less than half opaque),
// row by row; none when the fourth byte is 0 throughout, as writers leave
// it that do not use it.
std::vector<bool> AlphaClearPixels(TBitmap* Bitmap) {
  if (Bitmap->GetPixelFormat() != pf32bit) return {};
  const Integer Width = Bitmap->GetWidth(), Height = Bitmap->GetHeight();
  std::vector<bool> Clear(size_t(Width) * size_t(Height), false);
  bool Used = false;
  for (Integer y = 0; y < Height; ++y) {
    const Byte* Row = static_cast<const Byte*>(Bitmap->GetScanLine(y));
    for (Integer x = 0; x < Width; ++x) {
      const Byte Alpha = Row[4 * x + 3];
      Used = Used || Alpha != 0;
      Clear[size_t(y) * size_t(Width) + size_t(x)] = Alpha < 128;
    }
  }
  if (!Used) return {};
  return Clear;
}

// What a BMP file's headers declare of its picture, read from the first
// bytes of the file alone; false when they are missing or no BMP's.
struct TBmpDeclared {
  Integer Width = 0, Height = 0, Bits = 0;
};

bool ReadBmpDeclared(const std::string& FileName, TBmpDeclared& Declared) {
  // The file header (14 bytes), then the information header's size, and
  // its width, height, planes and bits: 16-bit fields in a 12-byte core
  // header, a 32-bit width and height (negative: rows top down) in the
  // larger ones.
  Byte Head[30] = {};
  int32_t Got = 0;
  try {
    TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    Got = File.Read(Head, sizeof(Head));
  } catch (const std::exception&) {
    return false;
  }
  const auto U16 = [&](int At) { return Integer(Head[At] | Head[At + 1] << 8); };
  const auto U32 = [&](int At) { return uint32_t(U16(At)) | uint32_t(U16(At + 2)) << 16; };
  if (Got < 26 || Head[0] != 'B' || Head[1] != 'M') return false;
  const uint32_t HeaderSize = U32(14);
  if (HeaderSize == 12) {
    Declared = {U16(18), U16(20), U16(24)};
    return true;
  }
  if (HeaderSize < 40 || Got < 30) return false;
  const auto Width = static_cast<int32_t>(U32(18)), Height = static_cast<int32_t>(U32(22));
  if (Width < 0 || Height == INT32_MIN) return false;
  Declared = {Width, Height < 0 ? -Height : Height, U16(28)};
  return true;
}

// Whether the platform's BMP codec refuses a picture of that size outright.
bool PastBmpLimits(const TBmpDeclared& Declared) {
  return Declared.Width > kMaxBmpDimension || Declared.Height > kMaxBmpDimension ||
         DibStride(Declared.Width, std::max<Integer>(Declared.Bits, 1)) * Declared.Height >
             kMaxBmpPixelBytes;
}

}  // namespace

void TPictorReader::PictureSize(Integer& Width, Integer& Height) {
  TBitmap* Picture = GetBitmap();
  Width = Picture != nullptr ? Picture->GetWidth() : 0;
  Height = Picture != nullptr ? Picture->GetHeight() : 0;
}

// ---- Frames

Integer AddFrameFromBitmap(TGIFImage* Image, TBitmap* Bitmap, Integer Index) {
  TGIFImageList* Frames = Image->GetImages();
  const Integer Count = Frames->GetCount();
  Integer PaletteType, DitherMethod, MaxColorCount, MaxImportCount;
  bool PaletteDefaults;
  ReadPaletteSettings(PaletteType, DitherMethod, MaxColorCount, MaxImportCount, PaletteDefaults);
  bool MergeMaps = PaletteType == 0;

  auto Frame = std::make_unique<TGIFSubImage>(Image);
  std::optional<TCursorScope> Busy;
  if (HasEightToThirtyTwoBits(Bitmap)) {
    // True colour gets the best reduction whatever the settings say.
    Busy.emplace(crHourGlass);
    MergeMaps = SetupColorReduction(Image, 0, 1, 256);
  }
  Frame->Assign(Bitmap);

  if (Index >= 0 && Index < Frames->GetCount()) {
    Frames->Insert(Index, Frame.get());
  } else {
    Index = Frames->Add(Frame.get());
  }
  TGIFSubImage* Added = Frame.release();
  Image->FreeBitmap();

  // The loop extension belongs to the animation: a frame put in front takes it.
  if (Count > 0 && Index == 0) CarryLoopExtension(Frames->FrameAt(1), Added);
  InitNewFrame(Added, Index, 0, 100);
  // A picture with holes over the whole screen is cleared after it is
  // shown, as the other inserted frames are, so none of them shows another
  // through its holes. Set here, where the user sees and may change it: a
  // save writes every frame's disposal as it is.
  if (Added->GetTransparent() && Added->GetWidth() == Image->GetWidth() &&
      Added->GetHeight() == Image->GetHeight())
    SetFrameDisposal(Added, dpBackground);
  if (Count == 0) AddCommentExtension(Added, "");
  if (MergeMaps && Frames->GetCount() > 1) OptimizeColorMaps(Image);
  Image->Changed(Image);
  return Index;
}

Integer InsertAnimationFrames(TGIFImage* Image, TGIFImage* Source, Integer Index) {
  TGIFImageList* Frames = Image->GetImages();
  if (Index < 0 || Index > Frames->GetCount()) Index = Frames->GetCount();
  TGIFImageList* From = Source->GetImages();
  // Frames placed on a larger screen keep their places: the screen grows
  // first, so a screen that cannot hold them leaves the animation as it was.
  GrowScreen(Image, Source->GetWidth(), Source->GetHeight(), From);
  TGIFSubImage* First = Frames->GetCount() > 0 ? Frames->FrameAt(0) : nullptr;
  Integer At = Index;
  for (Integer i = 0; i < From->GetCount(); ++i) {
    TGIFSubImage* Original = From->FrameAt(i);
    // Blocks without a picture (a comment after the last image) show
    // nothing, and among other frames would join the next one.
    if (Original->IsEmpty()) continue;
    auto Frame = std::make_unique<TGIFSubImage>(Image);
    Frame->Assign(Original);
    // The colours it is shown in come with it: its file's global map
    // becomes its own.
    TGIFColorMap* Shown = Original->EffectiveColorMap();
    if (Frame->GetColorMap()->GetCount() == 0 && Shown != nullptr && Shown->GetCount() > 0)
      Frame->GetColorMap()->Assign(Shown);
    // The loop count is the animation's, not the frame's.
    TGIFExtensionList* List = Frame->GetExtensions();
    for (Integer e = List->GetCount() - 1; e >= 0; --e)
      if (LoopExtensionAt(List, e) != nullptr) List->Delete(e);
    if (At < Frames->GetCount())
      Frames->Insert(At, Frame.get());
    else
      Frames->Add(Frame.get());
    Frame.release();
    ++At;
  }
  if (At == Index) return Index - 1;
  if (First != nullptr && Frames->FrameAt(0) != First) CarryLoopExtension(First, Frames->FrameAt(0));
  Image->FreeBitmap();
  Image->Changed(Image);
  return At - 1;
}

bool AnimationInsertShows(TGIFImage* Image, TGIFImage* Source, Integer& Width, Integer& Height) {
  TGIFImageList* From = Source->GetImages();
  const TPoint Grown = GrownScreen(Image, Source->GetWidth(), Source->GetHeight(), From);
  Width = Grown.X;
  Height = Grown.Y;
  std::vector<TRect> Added;
  for (Integer i = 0; i < From->GetCount(); ++i)
    if (!From->FrameAt(i)->IsEmpty()) Added.push_back(From->FrameAt(i)->PlacementRect());
  TRect Area;
  return TFrameComposer::ComposedArea(Image, Width, Height, Added, Area);
}

bool RemovalShows(TGIFImage* Image, const std::vector<Integer>& Indexes) {
  TGIFImageList* Frames = Image->GetImages();
  std::vector<bool> Gone(static_cast<size_t>(Frames->GetCount()), false);
  for (Integer i : Indexes)
    if (i >= 0 && i < Frames->GetCount()) Gone[static_cast<size_t>(i)] = true;
  std::vector<TRect> Left;
  for (Integer i = 0; i < Frames->GetCount(); ++i)
    if (!Gone[static_cast<size_t>(i)]) Left.push_back(Frames->FrameAt(i)->PlacementRect());
  TRect Area;
  return TFrameComposer::ComposedArea(Image->GetWidth(), Image->GetHeight(), Left, Area);
}

bool SetupColorReduction(TGIFImage* Image, Integer PaletteType, Integer DitherMethod,
                         Integer Colors) {
  bool Merge = false;
  switch (PaletteType) {
    case 0:
    case 2: {
      Image->SetReductionMethod(crOctree);
      constexpr Integer kCounts[] = {8, 16, 32, 64, 128, 256};
      for (Integer Bits = 3; Bits <= 8; ++Bits)
        if (kCounts[Bits - 3] == Colors) Image->SetQuantizeBits(Bits);
      Merge = PaletteType == 0;
      break;
    }
    case 1:
      Image->SetReductionMethod(crWebCube);
      Image->SetQuantizeBits(8);
      Merge = true;
      break;
    default:
      break;
  }
  if (DitherMethod == 0) Image->SetDitherMethod(dtNearest);
  if (DitherMethod == 1) Image->SetDitherMethod(dtFloydSteinberg);
  return Merge;
}

void InitNewFrame(TGIFSubImage* Frame, Integer Index, Integer LoopCount, Integer Delay) {
  TGIFImage* Image = Frame->GetImage();
  if (Image == nullptr) return;
  // Only the first frame of a new animation: one that is there already has
  // its loop count, extension or none, and its own delays.
  TGIFImageList* Frames = Image->GetImages();
  for (Integer i = 0; i < Frames->GetCount(); ++i)
    if (Frames->FrameAt(i) != Frame) return;
  AddLoopExtension(Image, 0, LoopCount);
  // A picture is shown on its own: cleared after it is shown, unless its
  // picture gave it a disposal already.
  if (Frame->GetGraphicControlExtension() == nullptr) SetFrameDisposal(Frame, dpBackground);
  SetFrameDelay(Frame, static_cast<Word>(Delay));
  TGIFLocalColorMap* Local = Frame->GetColorMap();
  if (Local->GetCount() > 0) Local->Optimize();
  TGIFGlobalColorMap* Global = Image->GetGlobalColorMap();
  if (Global->GetCount() == 0) {
    if (Local->GetCount() > 0)
      Global->Assign(Local);
    else
      LoadWebPalette(Global);
  }
}

TGIFGraphicControlExtension* FrameControlAsShown(TGIFSubImage* Frame) {
  if (TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension()) return Control;
  // A new extension holds zeros: no delay, dpNone, opaque.
  auto Made = std::make_unique<TGIFGraphicControlExtension>(Frame);
  Frame->GetExtensions()->Add(Made.get());
  return Made.release();
}

void SetFrameDisposal(TGIFSubImage* Frame, TDisposalMethod Disposal) {
  FrameControlAsShown(Frame)->SetDisposalMethod(Disposal);
}

void SetFrameDelay(TGIFSubImage* Frame, Word Delay) { FrameControlAsShown(Frame)->SetDelayTime(Delay); }

void AddCommentExtension(TGIFSubImage* Frame, const std::string& Text) {
  auto Comment = std::make_unique<TGIFCommentExtension>(Frame);
  Comment->GetText()->SetText(Text);
  Frame->GetExtensions()->Add(Comment.get());
  Comment.release();
}

// ---- The loop extension of frame 0

bool HasLoopExtension(TGIFImage* Image) {
  if (Image->GetImages()->GetCount() == 0) return false;
  TGIFExtensionList* List = Image->GetImages()->FrameAt(0)->GetExtensions();
  for (Integer e = 0; e < List->GetCount(); ++e)
    if (LoopExtensionAt(List, e) != nullptr) return true;
  return false;
}

Integer GetLoopCount(TGIFImage* Image) {
  if (Image->GetImages()->GetCount() == 0) return 1;
  TGIFExtensionList* List = Image->GetImages()->FrameAt(0)->GetExtensions();
  // The first one counts, as it does for every player.
  for (Integer e = 0; e < List->GetCount(); ++e)
    if (TGIFAppExtNSLoop* Loop = LoopExtensionAt(List, e))
      return Loop->GetLoopCount() == 0 ? 0 : Loop->GetLoopCount() + 1;
  return 1;
}

void SetLoopCount(TGIFImage* Image, Integer Count) {
  if (Image->GetImages()->GetCount() == 0 || Count < 0 || Count > kMaxPlayCount) return;
  TGIFExtensionList* List = Image->GetImages()->FrameAt(0)->GetExtensions();
  bool Found = false;
  for (Integer e = List->GetCount() - 1; e >= 0; --e) {
    if (TGIFAppExtNSLoop* Loop = LoopExtensionAt(List, e)) {
      Found = true;
      // Playing once is no extension at all.
      if (Count == 1)
        List->Delete(e);
      else
        Loop->SetLoopCount(StoredLoops(Count));
    }
  }
  if (!Found) AddLoopExtension(Image, 0, Count);
}

void AddLoopExtension(TGIFImage* Image, Integer FrameIndex, Integer PlayCount) {
  if (PlayCount == 1 || PlayCount < 0 || PlayCount > kMaxPlayCount) return;
  if (FrameIndex < 0 || FrameIndex >= Image->GetImages()->GetCount()) return;
  PutLoopFirst(Image->GetImages()->FrameAt(FrameIndex))->SetLoopCount(StoredLoops(PlayCount));
}

void MoveFrame(Integer From, Integer To, TGIFImage* Image) {
  if (From == -1 || Image == nullptr) return;
  TGIFImageList* Frames = Image->GetImages();
  const Integer Count = Frames->GetCount();
  if (From < 0 || From >= Count || To < 0 || To >= Count) return;

  // The loop extension belongs to the animation, not to the frame: it is
  // carried to whichever frame ends up first, as it was.
  TGIFSubImage* First = Frames->FrameAt(0);
  Frames->Move(From, To);
  if (Frames->FrameAt(0) != First) {
    CarryLoopExtension(First, Frames->FrameAt(0));
    Image->FreeBitmap();
  }
}

// ---- Whole animations

void PrepareAnimation(TGIFImage* Image, bool PreviewMode, Integer LoopCount, TColor SwatchColor) {
  TGIFImageList* Frames = Image->GetImages();
  if (Frames->GetCount() == 0) return;
  TCursorScope Busy(crHourGlass);
  if (Image->GetGlobalColorMap()->GetCount() == 0) LoadWebPalette(Image->GetGlobalColorMap());

  const Integer ScreenWidth = Image->GetWidth(), ScreenHeight = Image->GetHeight();
  bool LoopRemoved = false;
  for (Integer i = 0; i < Frames->GetCount(); ++i) {
    TGIFSubImage* Frame = Frames->FrameAt(i);
    if (i == 0 && PreviewMode && SwatchColor != clNone && Image->HasTransparentFrame() &&
        (Frame->GetHeight() < ScreenHeight || Frame->GetWidth() < ScreenWidth))
      Image->GetHeader()->SetBackgroundColor(SwatchColor);

    TGIFExtensionList* List = Frame->GetExtensions();
    TGIFGraphicControlExtension* Kept = nullptr;
    bool Dropped = false;
    for (Integer e = List->GetCount() - 1; e >= 0; --e) {
      TGIFExtension* Extension = List->ExtensionAt(e);
      if (i > 0 && Is<TGIFAppExtNSLoop>(Extension)) {
        List->Delete(e);
        LoopRemoved = true;
      } else if (auto* Comment = dynamic_cast<TGIFCommentExtension*>(Extension);
                 Comment != nullptr && !PreviewMode && Comment->GetText()->GetText().empty()) {
        // Written, an empty comment is its terminator alone, which readers
        // built on giflib take for the start of a longer block and fail.
        List->Delete(e);
      } else if (auto* Control = dynamic_cast<TGIFGraphicControlExtension*>(Extension)) {
        if (Kept == nullptr) {
          Kept = Control;
        } else {
          List->Delete(e);
          Dropped = true;
        }
      }
    }
    if (Dropped) SettleGraphicControl(Frame, Kept);
  }
  // Only when frame 0 has none: a second one in front of it would outvote
  // the count the user chose.
  if (LoopRemoved && !HasLoopExtension(Image)) AddLoopExtension(Image, 0, LoopCount);
}

void RenderFrameAsShown(TGIFImage* Image, Integer Index, TColor Background, TBitmap* Target) {
  TFrameComposer Composer;
  Composer.Compose(Image, Index, Background, Target);
}

bool MakeColorTransparent(TGIFSubImage* Frame, TColor Color, Integer Index) {
  if (Frame->IsEmpty()) return false;
  TGIFColorMap* Map = Frame->EffectiveColorMap();
  if (Map == nullptr) return false;
  const Integer Count = std::min<Integer>(Map->GetCount(), 256);
  const TColor Wanted = ColorToRGB(Color);
  std::array<bool, 256> Clear{};
  Integer First = -1;
  for (Integer i = 0; i < Count; ++i)
    if (Map->ColorAt(i) == Wanted) {
      Clear[size_t(i)] = true;
      if (First < 0) First = i;
    }
  if (First < 0) return false;
  Byte* Data = Frame->GetData();
  const int64_t Size = Frame->GetDataSize();
  if (std::none_of(Data, Data + Size, [&Clear](Byte p) { return Clear[p]; })) return false;

  TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
  const bool WasTransparent = Control != nullptr && Frame->GetTransparent();
  const Byte Old = WasTransparent ? Control->GetTransparentColorIndex() : Byte{0};
  Byte New;
  if (WasTransparent && Clear[Old])
    New = Old;
  else if (Index >= 0 && Index < Count && Clear[size_t(Index)])
    New = static_cast<Byte>(Index);
  else
    New = static_cast<Byte>(First);
  // The pixels that were clear stay clear under the new index.
  if (WasTransparent) Clear[Old] = true;
  bool Changed = !WasTransparent || Old != New;
  for (int64_t n = 0; n < Size; ++n)
    if (Data[n] != New && Clear[Data[n]]) {
      Data[n] = New;
      Changed = true;
    }
  if (!Changed) return false;
  Control = FrameControlAsShown(Frame);
  Control->SetTransparentColorIndex(New);
  Control->SetTransparent(true);
  Frame->FreeBitmap();
  Frame->FreeMask();
  return true;
}

Integer PictureFrameCount(TGIFImage* Image) {
  TGIFImageList* Frames = Image->GetImages();
  Integer Count = Frames->GetCount();
  while (Count > 0 && Frames->FrameAt(Count - 1)->IsEmpty()) --Count;
  return Count;
}

void TTransparencyMemo::Take(TGIFImage* Image) {
  FFrames.clear();
  TGIFImageList* Frames = Image->GetImages();
  for (Integer i = 0; i < Frames->GetCount(); ++i) {
    TGIFSubImage* Frame = Frames->FrameAt(i);
    TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
    FFrames.push_back({Frame, Control != nullptr, Control != nullptr && Frame->GetTransparent(),
                       Control != nullptr ? Control->GetTransparentColorIndex() : Byte{0}});
  }
}

bool TTransparencyMemo::Holds(TGIFImage* Image) const {
  TGIFImageList* Frames = Image->GetImages();
  if (FFrames.empty() || static_cast<Integer>(FFrames.size()) != Frames->GetCount()) return false;
  for (Integer i = 0; i < Frames->GetCount(); ++i)
    if (FFrames[size_t(i)].Frame != Frames->FrameAt(i)) return false;
  return true;
}

bool TTransparencyMemo::Rebind(TGIFImage* Image) {
  TGIFImageList* Frames = Image->GetImages();
  if (static_cast<Integer>(FFrames.size()) != Frames->GetCount()) {
    FFrames.clear();
    return false;
  }
  for (Integer i = 0; i < Frames->GetCount(); ++i) FFrames[size_t(i)].Frame = Frames->FrameAt(i);
  return !FFrames.empty();
}

void TTransparencyMemo::Put(const TFrameState& State) {
  TGIFSubImage* Frame = State.Frame;
  TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
  if (Control == nullptr) return;
  if (!State.HadControl && Control->GetDelayTime() == 0 && Control->GetDisposalMethod() == dpNone &&
      !Control->GetUserInput()) {
    // Made for the transparency alone: the frame goes back to none.
    TGIFExtensionList* List = Frame->GetExtensions();
    List->Delete(List->IndexOf(Control));
  } else {
    Control->GetRecord().TransparentColorIndex = State.Index;
    Control->SetTransparent(State.Transparent);
  }
  Frame->FreeMask();
}

bool TTransparencyMemo::Restore(TGIFImage* Image) {
  if (!Holds(Image)) return false;
  for (const TFrameState& State : FFrames) Put(State);
  return true;
}

bool TTransparencyMemo::RestoreFrame(TGIFImage* Image, TGIFSubImage* Frame) {
  if (!Holds(Image)) return false;
  for (const TFrameState& State : FFrames)
    if (State.Frame == Frame) Put(State);
  return true;
}

namespace {

// The running command's answer to the colour-map question, once asked.
struct TMergeQuestionState {
  bool Open = false;
  std::optional<bool> Reduce;
};
TMergeQuestionState& MergeQuestion() {
  static TMergeQuestionState State;
  return State;
}

}  // namespace

TMergeQuestionScope::TMergeQuestionScope() : FOuter(!MergeQuestion().Open) {
  if (FOuter) MergeQuestion() = {true, std::nullopt};
}

TMergeQuestionScope::~TMergeQuestionScope() {
  if (FOuter) MergeQuestion() = {};
}

void OptimizeColorMaps(TGIFImage* Image) {
  Image->Optimize(opSortColorMaps, gif::crNone, 8, dtNearest);
  if (Image->MergeLocalColorMaps(false)) return;
  TMergeQuestionState& State = MergeQuestion();
  bool Reduce;
  if (State.Open && State.Reduce.has_value()) {
    Reduce = *State.Reduce;
  } else {
    Reduce = MessageDlg(sReduceToOneMap, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) == mrYes;
    if (State.Open) State.Reduce = Reduce;
  }
  if (Reduce) Image->MergeLocalColorMaps(true);
}

// ---- Files

Integer FileTypeOfName(const std::string& FileName) {
  static constexpr const char* kExtensions[] = {
      ".gif", ".jpg", ".bmp", ".jif", ".dcx", ".ico", ".pbm", ".pcx", ".ljp", ".pgm",
      ".pic", ".png", ".ppm", ".rle", ".tga", ".tif", ".wmf", ".wpg", ".avi"};
  const std::string Extension = LowerCase(ExtractFileExt(FileName));
  for (Integer i = 0; i < static_cast<Integer>(std::size(kExtensions)); ++i)
    if (Extension == kExtensions[i]) return i;
  if (Extension.size() > 1) {
    const imaging::TPxFileFormatInfo* Format = imaging::FindFileFormatInfo(Extension.substr(1));
    if (Format != nullptr && Format->ReadFunction != nullptr) return ftPicture;
  }
  return ftUnknown;
}

std::string PictureFilter() {
  struct TEntry {
    std::string Name;
    std::string Shown;     // "*.tif;*.tiff"
    std::string Patterns;  // "*.tif;*.TIF;*.tiff;*.TIFF"
  };
  std::vector<TEntry> Entries;
  std::vector<imaging::TPxFileType> Codes{imaging::iftGIF};
  for (imaging::TPxFileType Code = imaging::iftTIFF; Code <= imaging::iftJ2K; ++Code)
    if (Code != imaging::iftGIF) Codes.push_back(Code);
  TEntry All{"All pictures", "", ""};
  for (imaging::TPxFileType Code : Codes) {
    const imaging::TPxFileFormatInfo* Format = imaging::GetFileFormatInfo(Code);
    if (Format == nullptr || Format->ReadFunction == nullptr) continue;
    TEntry Entry{Format->FullName, "", ""};
    for (Integer i = 0; i < imaging::GetFileExtCount(Code); ++i) {
      const std::string Extension = imaging::GetFileExt(Code, i);
      if (IsFaxExtension(Extension)) continue;
      const std::string Lower = "*." + LowerCase(Extension);
      const std::string Both = Lower + ";*." + UpperCase(Extension);
      for (TEntry* Target : {&Entry, &All}) {
        Target->Shown += (Target->Shown.empty() ? "" : ";") + Lower;
        Target->Patterns += (Target->Patterns.empty() ? "" : ";") + Both;
      }
    }
    Entries.push_back(Entry);
  }
  Entries.insert(Entries.begin(), All);
  Entries.push_back({"All files", "*.*", "*.*"});
  std::string Filter;
  for (const TEntry& Entry : Entries)
    Filter += (Filter.empty() ? "" : "|") + Entry.Name + " (" + Entry.Shown + ")|" + Entry.Patterns;
  return Filter;
}

Integer GifFilePicture(TGIFImage* Image, const std::string& FileName, TBitmap* Bitmap) {
  const Integer Width = Image->GetWidth(), Height = Image->GetHeight();
  if (!InsertFits(FileName, Width, Height)) return -1;
  // The picture is the whole screen, which the GIF library renders only
  // while its frames could fill it, past the small-picture allowance.
  if (TRect Area; !TFrameComposer::ComposedArea(Image, Area) || !(Area == TRect{0, 0, Width, Height})) {
    TellTooLarge(FileName, Width, Height);
    return -1;
  }
  Bitmap->Assign(Image->GetBitmap());
  MakeClearWhere(Bitmap, TransparentPixelsOf(Image));
  return 0;
}

Integer LoadPictureFile(const std::string& FileName, TBitmap* Bitmap, Integer FileType,
                        bool FirstFrameOnly, TPictorReader* Reader) {
  if (!FileExists(FileName)) {
    Warn(sErrorLoading, FileName);
    return -1;
  }
  switch (FileType) {
    case ftGIF: {
      auto Image = std::make_unique<TGIFImage>();
      if (!LoadGifFile(Image.get(), FileName)) return -1;
      // Animations are taken frame by frame elsewhere.
      if (FirstFrameOnly || !HasSeveralFrames(Image.get()))
        return GifFilePicture(Image.get(), FileName, Bitmap);
      return 0;
    }
    case ftBMP: {
      // A picture too large to insert is refused for the size its headers
      // declare, before its pixels are read; so is one the codec refuses
      // for that size.
      TBmpDeclared Declared;
      const bool Known = ReadBmpDeclared(FileName, Declared);
      if (Known && !InsertFits(FileName, Declared.Width, Declared.Height)) return -1;
      try {
        TBitmap Loaded;
        Loaded.LoadFromFile(FileName);
        if (!InsertFits(FileName, Loaded.GetWidth(), Loaded.GetHeight())) return -1;
        const std::vector<bool> Clear = AlphaClearPixels(&Loaded);
        Bitmap->Assign(&Loaded);
        MakeClearWhere(Bitmap, Clear);
        return 0;
      } catch (const std::exception&) {
        if (Known && PastBmpLimits(Declared)) {
          TellTooLarge(FileName, Declared.Width, Declared.Height);
          return -1;
        }
        Warn(sErrorLoading, FileName);
        return -1;
      }
    }
    case ftUnknown:
      Warn(sUnrecognizedFileType, ExtractFileName(FileName));
      return -1;
    default:
      // Every picture that cannot be read is told alike: no reader for
      // its extension, a reader that refused it, or one that failed.
      try {
        if (Reader != nullptr) {
          // A picture too large to insert is refused for the size it
          // declares before any of its pixels are read.
          Integer Width = 0, Height = 0;
          Reader->DeclaredSizeOf(FileName, Width, Height);
          if (Width > 0 && Height > 0 && !InsertFits(FileName, Width, Height)) return -1;
          Reader->LoadFromFile(FileName);
          if (!Reader->GetAbortFlag()) {
            Reader->PictureSize(Width, Height);
            if (!InsertFits(FileName, Width, Height)) return -1;
            Reader->ConvertTo(256, 0);
            Bitmap->Assign(Reader->GetBitmap());
            MakeClearWhere(Bitmap, Reader->TransparentPixels());
            return 0;
          }
        }
      } catch (const std::exception&) {
      }
      // A picture refused for the size it declares is told by that size.
      if (Reader != nullptr) {
        Integer Width = 0, Height = 0;
        Reader->DeclaredSize(Width, Height);
        if (Width > 0 && Height > 0 && !InsertFits(FileName, Width, Height)) return -1;
      }
      Warn(sErrorLoading, FileName);
      return -1;
  }
}

bool LoadGifFile(TGIFImage* Image, const std::string& FileName) {
  TCursorScope Busy(crHourGlass);
  bool Loaded = false;
  // The file ends, or fails, before its end mark: what followed is gone.
  bool RestLost = false;
  if (FileExists(FileName)) {
    // The damage is told once, below, from what the reader kept.
    const TGIFWarningEvent Saved = Image->OnWarning;
    Image->OnWarning = [](TObject*, Integer, const std::string&) {};
    try {
      TBufferedFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
      Image->LoadFromStream(&Stream);
      RestLost = !Image->GetTrailerRead();
    } catch (const std::exception&) {
      // The frames read before the damage stay.
      RestLost = true;
    }
    Image->OnWarning = Saved;
    // A damaged file of which no frame could be read is refused.
    Loaded = !RestLost || PictureFrameCount(Image) > 0;
    if (!Loaded) MessageBeep(MB_OK);
  }
  if (!Loaded) {
    Warn(sErrorLoading, FileName);
    return false;
  }
  // Counted as the rows show them (a block after the last picture is no
  // frame); those whose data held fewer pixels than they have are named.
  const Integer Frames = PictureFrameCount(Image);
  Integer Short = 0;
  std::string ShortNumbers;
  for (Integer i = 0; i < Frames; ++i)
    if (Image->GetImages()->FrameAt(i)->GetReadInPart())
      ShortNumbers += (Short++ == 0 ? "" : ", ") + std::to_string(i + 1);
  // A file read to its end mark lost only the pixels its frames lacked;
  // one that lost its rest tells a frame it read in part apart from the
  // whole ones.
  if (!RestLost && Short > 0)
    MessageDlg(Format(sDamagedFrames, {FileName, Short, Frames}), mtWarning, TMsgDlgButtons{mbOK});
  else if (RestLost && Short > 0)
    MessageDlg(Format(sDamagedFileAndFrames, {FileName, Frames - Short, ShortNumbers}), mtWarning,
               TMsgDlgButtons{mbOK});
  else if (RestLost)
    MessageDlg(Format(sDamagedFile, {FileName, Frames}), mtWarning, TMsgDlgButtons{mbOK});
  return true;
}

bool SaveGifFile(TGIFImage* Image, const std::string& FileName, bool FinalSave, bool Force,
                 TColor SwatchColor) {
  bool Saved = false;
  if (Force || FileExists(FileName)) {
    try {
      PrepareAnimation(Image, !FinalSave, 0, SwatchColor);
      Image->SaveToFile(FileName);
      Saved = true;
    } catch (const std::exception&) {
      Saved = false;
    }
  }
  if (!Saved) Warn(sErrorSaving, FileName);
  return Saved;
}

// ---- Sizes

void FitFrameSize(TGIFImage* Image, TBitmap* Bitmap, Integer Mode) {
  TGIFImageList* Frames = Image->GetImages();
  if (Frames->GetCount() == 0) return;
  if (Mode == 0) {
    // The question is asked because the picture is larger: the screen
    // grows to hold it, and no frame already there loses a pixel.
    GrowScreen(Image, Bitmap->GetWidth(), Bitmap->GetHeight(), nullptr);
  } else if (Mode == 1) {
    CropBitmap(Bitmap, std::min(Image->GetHeight(), Bitmap->GetHeight()),
               std::min(Image->GetWidth(), Bitmap->GetWidth()));
  }
}

void TrimFramesToSize(TGIFImage* Image, TBitmap* Size) {
  const Integer Width = Size->GetWidth(), Height = Size->GetHeight();
  TGIFImageList* Frames = Image->GetImages();
  for (Integer i = 0; i < Frames->GetCount(); ++i) {
    TGIFSubImage* Frame = Frames->FrameAt(i);
    const Integer Left = Frame->GetLeft(), Top = Frame->GetTop();
    const Integer OldWidth = Frame->GetWidth(), OldHeight = Frame->GetHeight();
    if (!Frame->IsEmpty()) {
      // The raster is cut where it stands, so colours, extensions and the
      // transparent index stay what they were.
      const Integer NewWidth = Width < Left + OldWidth ? std::max(Width - Left, 1) : OldWidth;
      const Integer NewHeight = Height < Top + OldHeight ? std::max(Height - Top, 1) : OldHeight;
      if (NewWidth != OldWidth || NewHeight != OldHeight)
        Frame->CropRaster(0, 0, NewWidth - 1, NewHeight - 1);
    }
    // A frame wholly outside the new size moves to its edge.
    if (Frame->GetLeft() + Frame->GetWidth() > Width)
      Frame->SetLeft(static_cast<Word>(std::max(Width - Frame->GetWidth(), 0)));
    if (Frame->GetTop() + Frame->GetHeight() > Height)
      Frame->SetTop(static_cast<Word>(std::max(Height - Frame->GetHeight(), 0)));
  }
  Image->FreeBitmap();
}

void CropBitmap(TBitmap* Bitmap, Integer Height, Integer Width) {
  TBitmap Cropped;
  Cropped.SetSize(Width, Height);
  const TRect Area = Rect(0, 0, Width, Height);
  Cropped.GetCanvas()->CopyRect(Area, Bitmap->GetCanvas(), Area);
  // The places the picture leaves clear stay clear: the cut is marked by
  // the same colour, fixed, as the bottom-left pixel that may have named it
  // is cut away.
  if (Bitmap->GetTransparent()) {
    Cropped.SetTransparentColor(Bitmap->GetTransparentColor());
    Cropped.SetTransparent(true);
  }
  Bitmap->Assign(&Cropped);
}

// ---- Small questions

Integer BottomLeftPixel(TGIFSubImage* Frame) { return Frame->PixelAt(0, Frame->GetHeight() - 1); }

TColor BottomLeftColor(TGIFSubImage* Frame) {
  try {
    TGIFColorMap* Map = Frame->EffectiveColorMap();
    if (Map == nullptr) return clWhite;
    const Integer Index = BottomLeftPixel(Frame);
    if (Index >= Map->GetCount()) return clWhite;
    return Map->ColorAt(Index);
  } catch (const std::exception&) {
    return clWhite;
  }
}

bool HasSeveralFrames(TGIFImage* Image) {
  TGIFImageList* Frames = Image->GetImages();
  Integer Shown = 0;
  for (Integer i = 0; i < Frames->GetCount(); ++i)
    if (!Frames->FrameAt(i)->IsEmpty() && ++Shown >= 2) return true;
  return false;
}

Integer EncodedSize(TGIFImage* Image) {
  TMemoryStream Stream;
  Image->SaveToStream(&Stream);
  return static_cast<Integer>(Stream.GetSize());
}

int64_t SavedSize(TGIFImage* Image, bool Compact) {
  TGIFImage Copy;
  Copy.Assign(Image);
  PrepareAnimation(&Copy, false, 0);
  Copy.SetEncoderKind(GIFDefaultEncoderKind);
  Copy.SetCompactCoding(Compact);
  TMemoryStream Stream;
  Copy.SaveToStream(&Stream);
  return Stream.GetSize();
}

// ---- Settings

bool ReadRegFlag(TRegistry* Reg, const std::string& Name, bool Default) {
  try {
    return Reg->ReadString(Name) == "1";
  } catch (const std::exception&) {
    return Default;
  }
}

Integer ReadRegInt(TRegistry* Reg, const std::string& Name, Integer Default) {
  try {
    return StrToIntDef(Reg->ReadString(Name), Default);
  } catch (const std::exception&) {
    return Default;
  }
}

void ReadPaletteSettings(Integer& PaletteType, Integer& DitherMethod, Integer& MaxColorCount,
                         Integer& MaxImportCount, bool& PaletteDefaults) {
  PaletteType = 2;
  DitherMethod = 0;
  MaxColorCount = 256;
  MaxImportCount = 256;
  PaletteDefaults = false;
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  try {
    // Reading makes no key: a store that cannot be written still reads.
    if (!Reg.OpenKey(kSettingsKey, false)) return;
  } catch (const std::exception&) {
    return;
  }
  PaletteType = ReadRegInt(&Reg, "PaletteType", PaletteType);
  MaxColorCount = ReadRegInt(&Reg, "MaxColorCount", MaxColorCount);
  DitherMethod = ReadRegInt(&Reg, "DitherMethod", DitherMethod);
  MaxImportCount = ReadRegInt(&Reg, "MaxImportCount", MaxImportCount);
  PaletteDefaults = ReadRegFlag(&Reg, "PaletteDefaults", PaletteDefaults);
}

// ---- Typed numbers

bool IsDigitsOrSpaces(const std::string& Text) {
  return !Text.empty() && std::all_of(Text.begin(), Text.end(),
                                      [](char C) { return C == ' ' || (C >= '0' && C <= '9'); });
}

bool ValidateIntegerEdit(TControl* Control, bool SignedLimit) {
  const std::string Text = Control->GetText();
  int32_t Value = 0;
  // Spaces around the digits are allowed, not between them.
  if (IsDigitsOrSpaces(Text) && TryStrToInt(Trim(Text), Value) &&
      Value <= (SignedLimit ? 32767 : 65535))
    return true;
  MessageDlg(Format(sNotValidInteger, {Text}), mtError, TMsgDlgButtons{mbOK});
  Control->SetText(IntToStr(Control->GetTag()));
  if (auto* Edit = dynamic_cast<TWinControl*>(Control); Edit != nullptr && Edit->CanFocus())
    Edit->SetFocus();
  return false;
}

}  // namespace editor
