/*
 * Turns a BITMAPINFO block into a TDibDesc (size, orientation, row stride, pixel layout with its
 * colour table or masks, and how many header bytes precede the pixels), and builds the bitmap and
 * DIB functions on top of it. CreateDIBSection and SetDIBits parse the caller's header through
 * ParseBitmapInfo, while GetDIBits checks the header itself and writes the table or masks back
 * into it. GetDIBits and SetDIBits wrap the caller's buffer in a TSurface and move pixels one row
 * at a time through ReadSpan, a TPixelConverter and WriteSpan. The colour table functions act only
 * on a DIB section selected into the given DC.
 */
#include "platform/gdi/internal/dib_desc.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/internal/blit.h"

namespace plat::gdi {

namespace {

// The bit depths accepted by ParseBitmapInfo, CreateBitmap and GetDIBits.
bool ValidBitCount(int bpp) {
  return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// Packs the quad as 0x00RRGGBB, so red 0x12, green 0x34 and blue 0x56 give 0x123456; RgbToQuad
// reverses this, and because RGBQUAD stores blue first, the low byte becomes rgbBlue and the
// reserved byte is zero.
uint32_t QuadToRgb(const RGBQUAD& q) {
  return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

RGBQUAD RgbToQuad(uint32_t rgb) { return RGBQUAD{BYTE(rgb), BYTE(rgb >> 8), BYTE(rgb >> 16), 0}; }

// Bit-field masks: each a run of contiguous bits inside the pixel, no two
// overlapping.
bool ValidMasks(int bpp, const DWORD masks[3]) {
  // The highest value a mask may have: 0xFFFF for 16 bits, any DWORD for 32.
  uint64_t limit = bpp >= 32 ? 0xFFFFFFFFull : ((1ull << bpp) - 1);
  DWORD seen = 0;
  for (int i = 0; i < 3; ++i) {
    // Rejects a mask whose channel has no bits, one that reaches past the pixel width, or one
    // sharing a bit with an earlier mask.
    if (TChannel::FromMask(masks[i]).Bits == 0 || masks[i] > limit || (masks[i] & seen) != 0)
      return false;
    seen |= masks[i];
  }
  return true;
}

}  // namespace

// `available` is how many bytes can be read at `info`; SIZE_MAX means unknown and skips the colour
// table bounds check. `dc` supplies the palette for DIB_PAL_COLORS, and the stock default palette
// is used when it is null.
std::optional<TDibDesc> ParseBitmapInfo(const void* info, size_t available, UINT usage,
                                        const TDCObj* dc) {
  if (info == nullptr || available < sizeof(BITMAPINFOHEADER)) return std::nullopt;
  if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return std::nullopt;
  const uint8_t* p = static_cast<const uint8_t*>(info);
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  // From the plain header up to the largest one defined.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > sizeof(BITMAPV5HEADER) ||
      h.biSize > available)
    return std::nullopt;
  // A negative height marks a top-down DIB; INT32_MIN is rejected because negating it overflows.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1)
    return std::nullopt;
  const int bpp = h.biBitCount;
  if (!ValidBitCount(bpp)) return std::nullopt;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
    return std::nullopt;

  TDibDesc d;
  d.Width = h.biWidth;
  d.Height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  d.TopDown = h.biHeight < 0;
  d.Compression = h.biCompression;
  d.Stride = DibStride(d.Width, bpp);
  // Division keeps Stride * Height within kMaxSurfaceBytes without overflowing, and Height is
  // nonzero here.
  if (d.Stride > kMaxSurfaceBytes / d.Height) return std::nullopt;
  d.ImageSize = d.Stride * d.Height;

  // Counts the bytes consumed so far; the colour table starts here.
  uint64_t offset = h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    DWORD masks[3];
    // Headers of 52 or more bytes carry the three masks right after the plain 40-byte fields; with
    // a 40-byte header they follow it, so masks sit at bytes 40 to 51 and offset becomes 52.
    if (h.biSize >= sizeof(BITMAPINFOHEADER) + sizeof masks) {
      std::memcpy(masks, p + sizeof(BITMAPINFOHEADER), sizeof masks);
    } else {
      // Cannot underflow, since biSize was already checked against available.
      if (available - offset < sizeof masks) return std::nullopt;
      std::memcpy(masks, p + offset, sizeof masks);
      offset += sizeof masks;
    }
    if (!ValidMasks(bpp, masks)) return std::nullopt;
    d.Layout = TPixelLayout::TrueColor(bpp, masks[0], masks[1], masks[2]);
  } else if (bpp > 8) {
    // Indexed depths get their layout below, once the colour table is read.
    d.Layout = TPixelLayout::Default(bpp);
  }

  uint64_t entries = h.biClrUsed;
  // A zero count means a full table, so 8 bpp gives 256 entries.
  if (bpp <= 8 && entries == 0) entries = 1ull << bpp;
  const uint64_t entrySize = usage == DIB_PAL_COLORS ? sizeof(WORD) : sizeof(RGBQUAD);
  const uint64_t tableBytes = entries * entrySize;
  // tableBytes counts every declared entry, even more than the depth can index, so HeaderBytes
  // skips all of them.
  if (available != SIZE_MAX && tableBytes > available - offset) return std::nullopt;
  if (bpp <= 8) {
    // Only as many entries as the depth can index are read: 4 bpp with biClrUsed 20 reads 16 but
    // skips 80 bytes. A shorter biClrUsed yields a shorter table.
    const size_t n = size_t(std::min<uint64_t>(entries, 1ull << bpp));
    std::vector<uint32_t> table(n);
    const uint8_t* t = p + offset;
    if (usage == DIB_PAL_COLORS) {
      auto palette = dc ? dc->State.Palette : StockAs<TPaletteObj>(DEFAULT_PALETTE);
      for (size_t i = 0; i < n; ++i) {
        WORD index;
        std::memcpy(&index, t + 2 * i, sizeof index);
        table[i] = palette->Color(index);
      }
    } else {
      for (size_t i = 0; i < n; ++i) {
        RGBQUAD q;
        std::memcpy(&q, t + 4 * i, sizeof q);
        table[i] = QuadToRgb(q);
      }
    }
    d.Layout = TPixelLayout::Indexed(bpp, std::move(table));
  }
  // For a 40-byte header at 8 bpp with RGB colours and biClrUsed 0 this is 40 + 1024 = 1064.
  d.HeaderBytes = int64_t(offset + tableBytes);
  return d;
}

}  // namespace plat::gdi

namespace plat {

using namespace gdi;

namespace {

// A null surface gives a null handle without setting an error.
HBITMAP NewBitmap(std::shared_ptr<TSurface> surface) {
  if (!surface) return nullptr;
  return static_cast<HBITMAP>(Register(std::make_shared<TBitmapObj>(std::move(surface))));
}

// Zero-sized requests get this stock bitmap instead of a new object.
HBITMAP StockBitmap() { return static_cast<HBITMAP>(StockObject(kStockBitmap)->Handle); }

// The DIB section selected into a DC, if any.
std::shared_ptr<TBitmapObj> SelectedDIB(HDC dc) {
  auto d = FindDC(dc);
  if (!d || !d->State.Bitmap || !d->State.Bitmap->IsDIBSection()) return nullptr;
  return d->State.Bitmap;
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
  if (width < 0 || height < 0 || planes != 1 || !ValidBitCount(int(bitCount)))
    return FailWith(ERROR_INVALID_PARAMETER);
  if (width == 0 || height == 0) return StockBitmap();
  auto surface = TSurface::Create(width, height, TPixelLayout::Default(int(bitCount)), true);
  if (!surface) return FailWith(ERROR_NOT_ENOUGH_MEMORY);
  if (bits != nullptr) {
    // Caller rows are padded to 16 bits.
    const size_t srcStride = size_t(((int64_t(width) * bitCount + 15) / 16) * 2);
    const size_t used = size_t((int64_t(width) * bitCount + 7) / 8);
    const uint8_t* src = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < height; ++y) std::memcpy(surface->Row(y), src + y * srcStride, used);
  }
  return NewBitmap(std::move(surface));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  auto d = FindDCState(dc);
  // Unlike CreateBitmap, failures here return null without setting an error.
  if (!d || width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return StockBitmap();
  // A memory DC's bitmap sets the format, so a fresh memory DC, holding the
  // 1x1 monochrome bitmap, gives monochrome bitmaps.
  TPixelLayout layout = d->Surface ? d->Surface->Layout : DisplayLayout();
  return NewBitmap(TSurface::Create(width, height, std::move(layout), true));
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
  // Cleared first so any failure leaves the caller's pointer null.
  if (bits) *bits = nullptr;
  // Sections over file mappings are not supported: the bits are always ours.
  if (section != nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  std::shared_ptr<TDCObj> d;
  if (dc != nullptr && !(d = FindDCState(dc))) return FailWith(ERROR_INVALID_HANDLE);
  // The table size is not known here, so its bounds are not checked.
  auto desc = ParseBitmapInfo(info, SIZE_MAX, usage, d.get());
  if (!desc) return FailWith(ERROR_INVALID_PARAMETER);
  auto surface = TSurface::Create(desc->Width, desc->Height, desc->Layout, desc->TopDown);
  if (!surface) return FailWith(ERROR_NOT_ENOUGH_MEMORY);
  TBitmapObj::TContents contents{surface, true, {}};
  // Only the plain 40-byte header is kept, with biSizeImage set from the computed image size; the
  // masks and table live in the surface layout.
  std::memcpy(&contents.DibHeader, info, sizeof(BITMAPINFOHEADER));
  contents.DibHeader.biSize = sizeof(BITMAPINFOHEADER);
  contents.DibHeader.biSizeImage = DWORD(desc->ImageSize);
  auto bmp = std::make_shared<TBitmapObj>(nullptr);
  bmp->SetContents(std::move(contents));
  HBITMAP handle = static_cast<HBITMAP>(Register(bmp));
  // The bits pointer is handed out only once registration has succeeded.
  if (handle && bits) *bits = surface->Bits;
  return handle;
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
  auto bmp = Find<TBitmapObj>(bitmap);
  // The DC is not consulted, and only DIB_RGB_COLORS is served.
  if (!bmp || info == nullptr || usage != DIB_RGB_COLORS) return 0;
  const auto surface = bmp->Surface();  // held while the bits are read
  const TSurface& s = *surface;
  BITMAPINFOHEADER h;
  std::memcpy(&h, info, sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  uint8_t* raw = reinterpret_cast<uint8_t*>(info);

  // A zero bit count asks only for the bitmap's description, so no bits buffer may be passed.
  if (h.biBitCount == 0) {
    // Describe the bitmap without touching the colour table.
    if (bits != nullptr) return 0;
    const TPixelLayout def = TPixelLayout::Default(s.Layout.BitCount);
    h.biWidth = s.Width;
    h.biHeight = s.Height;
    h.biPlanes = 1;
    h.biBitCount = WORD(s.Layout.BitCount);
    // BI_BITFIELDS is reported only for a true-colour layout that differs from the default one for
    // its depth.
    h.biCompression = (!s.Layout.IsIndexed() && !s.Layout.SameAs(def)) ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = DWORD(s.ImageSize());
    h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
    h.biClrUsed = h.biClrImportant = 0;
    std::memcpy(raw, &h, sizeof h);
    return 1;
  }

  const int bpp = h.biBitCount;
  // The same header checks and size limit that ParseBitmapInfo applies.
  if (!ValidBitCount(bpp) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return 0;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
    return 0;
  const int32_t width = h.biWidth;
  const int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const bool topDown = h.biHeight < 0;
  const int64_t stride = DibStride(width, bpp);
  if (stride > kMaxSurfaceBytes / height) return 0;

  // The format asked for, with its colour table or masks written back.
  TPixelLayout layout;
  // Writes a full table of 1 << bpp entries after biSize bytes, even when bits is null: the
  // bitmap's own table if it has the same indexed depth, else the default one, padded with black.
  // 4 bpp writes 64 bytes.
  if (bpp <= 8) {
    const size_t n = size_t(1) << bpp;
    std::vector<uint32_t> table =
        (s.Layout.IsIndexed() && s.Layout.BitCount == bpp) ? s.Layout.Table : DefaultTable(bpp);
    table.resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
      RGBQUAD q = RgbToQuad(table[i]);
      std::memcpy(raw + h.biSize + 4 * i, &q, sizeof q);
    }
    layout = TPixelLayout::Indexed(bpp, std::move(table));
  } else if (h.biCompression == BI_BITFIELDS) {
    // Keeps the bitmap's masks when it is true colour at the same depth, else uses 5-6-5 for 16
    // bits or the default layout for 32.
    if (!s.Layout.IsIndexed() && s.Layout.BitCount == bpp)
      layout = s.Layout;
    else if (bpp == 16)
      layout = TPixelLayout::TrueColor(16, 0xF800, 0x07E0, 0x001F);
    else
      layout = TPixelLayout::Default(bpp);
    DWORD masks[3] = {layout.Red.Mask, layout.Green.Mask, layout.Blue.Mask};
    // Right after the plain header, or in the same place inside a larger one.
    std::memcpy(raw + sizeof(BITMAPINFOHEADER), masks, sizeof masks);
  } else {
    layout = TPixelLayout::Default(bpp);
  }
  h.biSizeImage = DWORD(stride * height);
  std::memcpy(raw, &h, sizeof h);
  // With no buffer, the header is filled and the bitmap's height is returned.
  if (bits == nullptr) return s.Height;

  // Buffer row i holds scan line start + i; scan lines count from the bottom
  // of a bottom-up DIB and from the top of a top-down one.
  TPixelConverter convert(s.Layout, layout);
  // Wraps the caller's buffer with the requested stride and at most `lines` rows.
  TSurface out(width, int32_t(std::min<int64_t>(lines, height)), layout, true,
               static_cast<uint8_t*>(bits), stride);
  // Columns past the narrower of the two widths are left untouched.
  const int32_t cols = std::min(width, s.Width);
  std::vector<uint32_t> buf(static_cast<size_t>(cols));
  int copied = 0;
  const int64_t last = std::min<int64_t>({int64_t(start) + lines, height, s.Height});
  for (int64_t scan = start; scan < last; ++scan) {
    // Bottom-up scan 0 maps to the bitmap's last row, counted from the bitmap's height rather than
    // the requested one.
    int32_t row = int32_t(topDown ? scan : s.Height - 1 - scan);
    ReadSpan(s, 0, row, cols, buf.data());
    convert.Convert(buf.data(), cols);
    WriteSpan(out, 0, int32_t(scan - start), cols, buf.data());
    ++copied;
  }
  return copied;
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
  auto bmp = Find<TBitmapObj>(bitmap);
  // The DC is looked up only to supply a palette for DIB_PAL_COLORS.
  if (!bmp || bits == nullptr) return 0;
  auto d = dc ? FindDC(dc) : nullptr;
  auto desc = ParseBitmapInfo(info, SIZE_MAX, usage, d.get());
  if (!desc) return 0;
  const auto surface = bmp->Surface();  // held while the bits are written
  TSurface& s = *surface;
  TPixelConverter convert(desc->Layout, s.Layout);
  const int32_t count = int32_t(std::min<int64_t>(lines, desc->Height));
  // Zero lines copy nothing.
  if (count <= 0) return 0;
  TSurface in(desc->Width, count, desc->Layout, true,
              static_cast<uint8_t*>(const_cast<void*>(bits)), desc->Stride);
  const int32_t cols = std::min(desc->Width, s.Width);
  std::vector<uint32_t> buf(static_cast<size_t>(cols));
  int copied = 0;
  const int64_t last = std::min<int64_t>({int64_t(start) + count, desc->Height, s.Height});
  for (int64_t scan = start; scan < last; ++scan) {
    // Same mapping as GetDIBits, using the orientation of the caller's header.
    int32_t row = int32_t(desc->TopDown ? scan : s.Height - 1 - scan);
    ReadSpan(in, 0, int32_t(scan - start), cols, buf.data());
    convert.Convert(buf.data(), cols);
    WriteSpan(s, 0, row, cols, buf.data());
    ++copied;
  }
  return copied;
}

// Returns how many entries were copied: a 16-entry table with start 10 and count 20 gives 6.
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
  auto bmp = SelectedDIB(dc);
  if (!bmp || colors == nullptr) return 0;
  const auto surface = bmp->Surface();
  const auto& table = surface->Layout.Table;
  if (start >= table.size()) return 0;
  UINT n = UINT(std::min<size_t>(count, table.size() - start));
  for (UINT i = 0; i < n; ++i) colors[i] = RgbToQuad(table[start + i]);
  return n;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
  auto bmp = SelectedDIB(dc);
  if (!bmp || colors == nullptr) return 0;
  UINT n = 0;
  // The lambda stores the number written in n and returns whether it wrote any entry.
  bmp->EditTable([&](std::vector<uint32_t>& table) {
    if (start >= table.size()) return false;
    n = UINT(std::min<size_t>(count, table.size() - start));
    for (UINT i = 0; i < n; ++i) table[start + i] = QuadToRgb(colors[i]);
    return n > 0;
  });
  return n;
}

}  // namespace plat
