/*
 * Reads and writes icon pictures. ReadIcon checks the directory, the first entry and its bitmap
 * header against the byte count. It then builds a colour DIB and a monochrome mask DIB and joins
 * them into an icon object, with TIconBitmaps deleting both bitmaps on every exit. TIcon holds
 * that object in FHandle and caches its size through Replace, firing its change event only after a
 * load or handle swap has succeeded. Saving reads both bitmaps back as DIBs and writes a one-entry
 * file of 32 bits per pixel followed by the mask.
 */
#include "platform/graphics/icon.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/memory.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TIcon, TGraphic, &NewObject<TIcon>)

namespace {

// Files above 2^26 bytes are refused, which also keeps the size within the int32 passed to
// ReadBuffer.
constexpr int64_t kMaxIconFile = int64_t(1) << 26;
// Bounds each side, so DibStride and the plane sizes below stay small.
constexpr int32_t kMaxIconSide = 256;

#pragma pack(push, 1)
struct TIconDir {
  Word Reserved;
  Word Type;  // 1 icon, 2 cursor
  Word Count;
};
struct TIconDirEntry {
  Byte Width;
  Byte Height;
  Byte ColorCount;
  Byte Reserved;
  Word Planes;  // hot spot x in a cursor file
  Word BitCount;  // hot spot y in a cursor file
  uint32_t BytesInRes;
  uint32_t ImageOffset;
};
#pragma pack(pop)
static_assert(sizeof(TIconDir) == 6 && sizeof(TIconDirEntry) == 16);

// Bytes per row of a DIB, padded to 32 bits.
constexpr int64_t DibStride(int64_t Width, int Bits) { return ((Width * Bits + 31) / 32) * 4; }

[[noreturn]] void Invalid() { throw EInvalidGraphic(sInvalidIcon); }

// Owns the bitmaps an icon is made from.
struct TIconBitmaps {
  HBITMAP Color = nullptr, Mask = nullptr;
  // Runs on return and on every throw of the enclosing function.
  ~TIconBitmaps() {
    if (Color) DeleteObject(Color);
    if (Mask) DeleteObject(Mask);
  }
};

// Creates a DIB section laid out by Info and fills it with Bytes of pixel data that the caller has
// already checked lie inside the image; a failed creation raises EInvalidGraphic.
HBITMAP MakeDib(const BITMAPINFO* Info, const void* Bits, size_t Bytes) {
  void* Pixels = nullptr;
  HBITMAP Result = CreateDIBSection(nullptr, Info, DIB_RGB_COLORS, &Pixels, nullptr, 0);
  if (Result == nullptr) Invalid();
  std::memcpy(Pixels, Bits, Bytes);
  return Result;
}

// The icon of the first image of .ico (or .cur) bytes.
HICON ReadIcon(const std::vector<uint8_t>& Data) {
  const size_t Size = Data.size();
  TIconDir Dir;
  if (Size < sizeof Dir) Invalid();
  std::memcpy(&Dir, Data.data(), sizeof Dir);
  // Reserved must be zero, the type an icon (1) or a cursor (2), and at least one entry present.
  if (Dir.Reserved != 0 || (Dir.Type != 1 && Dir.Type != 2) || Dir.Count == 0) Invalid();
  // Every entry must fit, not only the first one read next; for example, Count 3 needs 6 + 48 = 54
  // bytes.
  if (sizeof Dir + sizeof(TIconDirEntry) * size_t(Dir.Count) > Size) Invalid();
  TIconDirEntry Entry;
  std::memcpy(&Entry, Data.data() + sizeof Dir, sizeof Entry);
  // Widened to 64 bits so that Offset + Length cannot wrap when both are near 2^32.
  const uint64_t Offset = Entry.ImageOffset, Length = Entry.BytesInRes;
  // The image must lie inside the data and hold at least the BITMAPINFOHEADER that the next copy
  // reads.
  if (Offset + Length > Size || Length < sizeof(BITMAPINFOHEADER)) Invalid();
  const uint8_t* Image = Data.data() + Offset;

  BITMAPINFOHEADER Header;
  std::memcpy(&Header, Image, sizeof Header);
  // biHeight covers the colour plane and the mask stacked, so it is twice the image's height.
  const int32_t W = Header.biWidth, H2 = Header.biHeight;
  const int Bits = Header.biBitCount;
  // Only uncompressed single-plane images of 1, 4, 8, 24 or 32 bits with sides of 1 to 256 pixels
  // pass; the header may be longer than BITMAPINFOHEADER but not longer than the image.
  if (Header.biSize < sizeof Header || Header.biSize > Length || W <= 0 || W > kMaxIconSide ||
      H2 <= 0 || H2 % 2 != 0 || H2 / 2 > kMaxIconSide || Header.biPlanes != 1 ||
      Header.biCompression != BI_RGB ||
      (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 24 && Bits != 32))
    Invalid();
  const int32_t H = H2 / 2;
  // Palette entries are biClrUsed when set, else 2^Bits, and none above 8 bits; for example, 4
  // bits with biClrUsed 0 gives 16 entries, which is 64 bytes.
  uint64_t Colors = Bits <= 8 ? (Header.biClrUsed ? Header.biClrUsed : 1u << Bits) : 0;
  // Caps the palette at 256 entries, the room InfoBytes reserves below.
  if (Bits <= 8 && Colors > (1u << Bits)) Invalid();
  const uint64_t Table = Header.biSize + Colors * 4;
  // Example: W 20 at 24 bits gives rows of ((480 + 31) / 32) * 4 = 60 bytes; the 1-bit mask of
  // that width has 4-byte rows.
  const uint64_t XorBytes = uint64_t(DibStride(W, Bits)) * uint64_t(H);
  const uint64_t AndBytes = uint64_t(DibStride(W, 1)) * uint64_t(H);
  // All three parts must lie within the image before any bitmap is made.
  if (Table + XorBytes + AndBytes > Length) Invalid();

  // The colour image with its table, as a DIB of the image's own depth.
  std::vector<uint8_t> InfoBytes(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto* Info = reinterpret_cast<BITMAPINFO*>(InfoBytes.data());
  // The header is reduced to the plain size, one plane's height and the checked palette length, so
  // a longer file header or a stray biSizeImage never reaches CreateDIBSection.
  Info->bmiHeader = Header;
  Info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  Info->bmiHeader.biHeight = H;
  Info->bmiHeader.biSizeImage = 0;
  Info->bmiHeader.biClrUsed = DWORD(Colors);
  std::memcpy(Info->bmiColors, Image + Header.biSize, size_t(Colors * 4));
  TIconBitmaps Parts;
  Parts.Color = MakeDib(Info, Image + Table, size_t(XorBytes));
  // The mask: a bottom-up monochrome DIB, 1 keeping the destination.
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[2];
  } MaskInfo{};
  // The mask shares the colour plane's width and height; palette entry 0 stays black and entry 1
  // is white.
  MaskInfo.Header = Info->bmiHeader;
  MaskInfo.Header.biBitCount = 1;
  MaskInfo.Header.biClrUsed = 2;
  MaskInfo.Colors[1] = RGBQUAD{255, 255, 255, 0};
  Parts.Mask = MakeDib(reinterpret_cast<BITMAPINFO*>(&MaskInfo), Image + Table + XorBytes,
                       size_t(AndBytes));
  // For a cursor, the entry's Planes and BitCount fields hold the hot spot; an icon gets 0, 0.
  ICONINFO Icon{Dir.Type == 1, Dir.Type == 2 ? Entry.Planes : 0u,
                Dir.Type == 2 ? Entry.BitCount : 0u, Parts.Mask, Parts.Color};
  HICON Result = CreateIconIndirect(&Icon);
  if (Result == nullptr) Invalid();
  return Result;
}

}  // namespace

TIcon::~TIcon() {
  if (FHandle != nullptr) DestroyIcon(FHandle);
}

void TIcon::Replace(HICON Value) {
  // Setting the current handle again keeps it alive instead of destroying it.
  if (FHandle != nullptr && FHandle != Value) DestroyIcon(FHandle);
  FHandle = Value;
  FWidth = FHeight = 0;
  ICONINFO Info{};
  if (FHandle != nullptr && GetIconInfo(FHandle, &Info)) {
    BITMAP Bm{};
    GetObject(Info.hbmMask, sizeof Bm, &Bm);
    FWidth = Bm.bmWidth;
    // An icon without a colour bitmap keeps both planes in a mask twice as tall, so its height is
    // halved.
    FHeight = Info.hbmColor != nullptr ? Bm.bmHeight : Bm.bmHeight / 2;
    // The bitmaps GetIconInfo filled in are deleted once the size is read.
    DeleteObject(Info.hbmMask);
    if (Info.hbmColor) DeleteObject(Info.hbmColor);
  }
}

void TIcon::SetHandle(HICON Value) {
  if (Value == FHandle) return;
  Replace(Value);
  Changed(this);
}

HICON TIcon::ReleaseHandle() {
  // FHandle is cleared first so no later Replace or destructor destroys the icon the caller now
  // holds; no change event fires.
  HICON Result = std::exchange(FHandle, nullptr);
  FWidth = FHeight = 0;
  return Result;
}

void TIcon::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    SetHandle(nullptr);
    return;
  }
  if (auto* Icon = dynamic_cast<TIcon*>(Source)) {
    // CopyIcon gives this icon a separate object, so each side destroys only its own.
    SetHandle(Icon->FHandle ? CopyIcon(Icon->FHandle) : nullptr);
    return;
  }
  inherited::Assign(Source);
}

void TIcon::SetWidth(Integer) { throw EInvalidGraphicOperation(sChangeIconSize); }
void TIcon::SetHeight(Integer) { throw EInvalidGraphicOperation(sChangeIconSize); }

void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (FHandle == nullptr) return;
  // DrawIconEx stretches the icon to the rectangle's size.
  DrawIconEx(ACanvas->GetHandle(), Rect.Left, Rect.Top, FHandle, Rect.Width(), Rect.Height(), 0,
             nullptr, DI_NORMAL);
}

void TIcon::LoadFromStream(TStream* Stream) {
  const int64_t Size = Stream->GetSize() - Stream->GetPosition();
  if (Size <= 0 || Size > kMaxIconFile) throw EInvalidGraphic(sInvalidIcon);
  std::vector<uint8_t> Data;
  SetLength(Data, Size);
  Stream->ReadBuffer(Data.data(), int32_t(Size));
  // ReadIcon raises on damaged data before Replace runs, so a failed load keeps the old icon.
  HICON Loaded = ReadIcon(Data);
  Replace(Loaded);
  Changed(this);
}

void TIcon::SaveToStream(TStream* Stream) {
  if (FHandle == nullptr) return;
  ICONINFO Info{};
  if (!GetIconInfo(FHandle, &Info)) throw EInvalidGraphic(sInvalidIcon);
  TIconBitmaps Parts{Info.hbmColor, Info.hbmMask};
  const int32_t W = FWidth, H = FHeight;
  // The colour plane is written at 32 bits, whose rows need no padding, while mask rows are padded
  // to 4 bytes; 32 x 32 gives 4096 pixel bytes and a 128-byte mask.
  const size_t XorBytes = size_t(W) * size_t(H) * 4, AndStride = size_t(DibStride(W, 1));
  std::vector<uint8_t> Pixels(XorBytes), Mask(AndStride * size_t(H * (Info.hbmColor ? 1 : 2)));
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[2];
  } Dib{};
  Dib.Header.biSize = sizeof(BITMAPINFOHEADER);
  Dib.Header.biWidth = W;
  Dib.Header.biPlanes = 1;
  HDC Dc = CreateCompatibleDC(nullptr);
  // A monochrome icon's mask bitmap holds both planes, so twice the rows are read.
  Dib.Header.biHeight = Info.hbmColor ? H : 2 * H;
  Dib.Header.biBitCount = 1;
  GetDIBits(Dc, Parts.Mask, 0, UINT(Dib.Header.biHeight), Mask.data(),
            reinterpret_cast<BITMAPINFO*>(&Dib), DIB_RGB_COLORS);
  Dib.Header.biHeight = H;
  Dib.Header.biBitCount = 32;
  if (Info.hbmColor != nullptr) {
    GetDIBits(Dc, Parts.Color, 0, UINT(H), Pixels.data(), reinterpret_cast<BITMAPINFO*>(&Dib),
              DIB_RGB_COLORS);
  } else {
    // A monochrome icon: the XOR plane (the upper rows of the bottom-up
    // mask's lower half) becomes black and white pixels.
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        // Bit x of row y, most significant bit first; a set bit becomes a white pixel and a clear
        // one black, with the alpha byte left zero.
        const uint8_t Bit = (Mask[size_t(y) * AndStride + size_t(x / 8)] >> (7 - x % 8)) & 1;
        std::memset(&Pixels[(size_t(y) * size_t(W) + size_t(x)) * 4], Bit ? 0xFF : 0, 3);
      }
    // Drops the XOR rows, leaving only the AND mask to write.
    Mask.erase(Mask.begin(), Mask.begin() + std::ptrdiff_t(AndStride * size_t(H)));
  }
  DeleteDC(Dc);

  TIconDir Dir{0, 1, 1};
  BITMAPINFOHEADER Header{};
  Header.biSize = sizeof Header;
  Header.biWidth = W;
  Header.biHeight = 2 * H;
  Header.biPlanes = 1;
  Header.biBitCount = 32;
  // Example: 32 x 32 gives 40 + 4096 + 128 = 4264 bytes.
  const uint32_t Bytes = uint32_t(sizeof Header + Pixels.size() + Mask.size());
  // A side of 256 is stored as 0 in the byte fields; the image starts right after the 22 bytes of
  // directory and entry.
  TIconDirEntry Entry{Byte(W >= 256 ? 0 : W), Byte(H >= 256 ? 0 : H), 0, 0, 1, 32, Bytes,
                      uint32_t(sizeof Dir + sizeof Entry)};
  Stream->WriteBuffer(&Dir, sizeof Dir);
  Stream->WriteBuffer(&Entry, sizeof Entry);
  Stream->WriteBuffer(&Header, sizeof Header);
  Stream->WriteBuffer(Pixels.data(), int32_t(Pixels.size()));
  Stream->WriteBuffer(Mask.data(), int32_t(Mask.size()));
}

}  // namespace plat
