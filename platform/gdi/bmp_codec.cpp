#include "platform/gdi/bmp_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace plat {

// The file structures are read and written with memcpy, as they lie.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr size_t kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);

[[noreturn]] void Fail(const char* Why) {
  throw EInvalidGraphic(std::string("Bitmap image is not valid: ") + Why);
}

template <class T>
T Load(std::span<const uint8_t> Data, size_t Offset) {
  T value;
  std::memcpy(&value, Data.data() + Offset, sizeof(T));
  return value;
}

bool KnownBitCount(int64_t Bits) {
  return Bits == 1 || Bits == 4 || Bits == 8 || Bits == 16 || Bits == 24 || Bits == 32;
}

const DWORD* DefaultMasks(int32_t Bits) {
  return Bits == 16 ? kBmpDefaultMasks16 : kBmpDefaultMasks32;
}

bool IsDefaultMasks(const DWORD* Masks, int32_t Bits) {
  return std::equal(Masks, Masks + 3, DefaultMasks(Bits));
}

// Each channel a non-empty run of bits inside the pixel, no two sharing a
// bit: anything else cannot be turned into colours.
bool ValidMasks(const DWORD* Masks, int32_t Bits) {
  DWORD seen = 0;
  for (int i = 0; i < 3; ++i) {
    const DWORD m = Masks[i];
    if (m == 0 || (m & seen) != 0) return false;
    if (Bits == 16 && m > 0xFFFF) return false;
    const DWORD run = m >> std::countr_zero(m);
    if ((run & (run + 1)) != 0) return false;
    seen |= m;
  }
  return true;
}

// What the information header says, widened so that nothing read from the
// data can overflow.
struct TInfo {
  DWORD HeaderSize = 0;
  int64_t Width = 0;
  int64_t Height = 0;  // negative for top-down rows
  int64_t Planes = 0;
  int64_t Bits = 0;
  DWORD Compression = BI_RGB;
  DWORD SizeImage = 0;
  LONG XPelsPerMeter = 0;
  LONG YPelsPerMeter = 0;
  DWORD ClrUsed = 0;
  DWORD ClrImportant = 0;
  DWORD Masks[3] = {0, 0, 0};
  bool HeaderMasks = false;  // the masks live in the header (V4, V5)
  size_t EntrySize = 4;      // colour-table entry: RGBTRIPLE after a core header
};

TInfo ReadInfo(std::span<const uint8_t> Data, size_t At) {
  if (Data.size() - At < sizeof(DWORD)) Fail("information header truncated");
  TInfo info;
  info.HeaderSize = Load<DWORD>(Data, At);
  switch (info.HeaderSize) {
    case sizeof(BITMAPCOREHEADER):
    case sizeof(BITMAPINFOHEADER):
    case sizeof(BITMAPV4HEADER):
    case sizeof(BITMAPV5HEADER):
      break;
    default:
      Fail("unsupported information header size");
  }
  if (Data.size() - At < info.HeaderSize) Fail("information header truncated");

  if (info.HeaderSize == sizeof(BITMAPCOREHEADER)) {
    const auto core = Load<BITMAPCOREHEADER>(Data, At);
    info.Width = core.bcWidth;
    info.Height = core.bcHeight;
    info.Planes = core.bcPlanes;
    info.Bits = core.bcBitCount;
    info.EntrySize = sizeof(RGBTRIPLE);
    if (info.Bits == 16 || info.Bits == 32) Fail("unsupported bit depth");
    return info;
  }
  const auto bi = Load<BITMAPINFOHEADER>(Data, At);
  info.Width = bi.biWidth;
  info.Height = bi.biHeight;
  info.Planes = bi.biPlanes;
  info.Bits = bi.biBitCount;
  info.Compression = bi.biCompression;
  info.SizeImage = bi.biSizeImage;
  info.XPelsPerMeter = bi.biXPelsPerMeter;
  info.YPelsPerMeter = bi.biYPelsPerMeter;
  info.ClrUsed = bi.biClrUsed;
  info.ClrImportant = bi.biClrImportant;
  if (info.HeaderSize >= sizeof(BITMAPV4HEADER)) {
    const auto v4 = Load<BITMAPV4HEADER>(Data, At);
    info.Masks[0] = v4.bV4RedMask;
    info.Masks[1] = v4.bV4GreenMask;
    info.Masks[2] = v4.bV4BlueMask;
    info.HeaderMasks = true;
  }
  return info;
}

// Expands RLE8 or RLE4 data into the image's bottom-up rows and returns the
// count of data bytes used. A run may spill into a row's padding (some
// encoders code whole stored rows); those pixels are dropped. Anything that
// would reach past the stored row or the top of the image is refused.
size_t DecodeRle(std::span<const uint8_t> Src, TDibImage& Dib) {
  const int64_t bits = Dib.BitCount();
  const int64_t width = Dib.Width();
  const int64_t height = Dib.Height();
  const int64_t rowBytes = Dib.RowBytes();
  const int64_t capacity = rowBytes * 8 / bits;
  int64_t x = 0, y = 0;
  size_t p = 0;

  auto put = [&](int64_t column, uint8_t index) {
    if (column >= width) return;
    uint8_t* row = Dib.Bits.data() + y * rowBytes;
    if (bits == 8) {
      row[column] = index;
    } else {
      uint8_t& b = row[column >> 1];
      b = (column & 1) ? uint8_t((b & 0xF0) | index) : uint8_t((b & 0x0F) | (index << 4));
    }
  };
  auto checkRun = [&](int64_t count) {
    if (y >= height) Fail("RLE run past the end of the image");
    if (x + count > capacity) Fail("RLE run past the end of a row");
  };

  for (;;) {
    if (p == Src.size()) {
      // Data that stop without an end-of-bitmap code are accepted only when
      // the image is complete.
      if (y >= height || (y == height - 1 && x >= width)) return p;
      Fail("RLE data truncated");
    }
    if (Src.size() - p < 2) Fail("RLE data truncated");
    const uint8_t n = Src[p];
    const uint8_t c = Src[p + 1];
    p += 2;
    if (n > 0) {  // encoded run
      checkRun(n);
      for (int64_t i = 0; i < n; ++i)
        put(x + i, bits == 8 ? c : uint8_t((i & 1) ? (c & 0x0F) : (c >> 4)));
      x += n;
      continue;
    }
    switch (c) {
      case 0:  // end of line
        x = 0;
        if (y < height) ++y;
        break;
      case 1:  // end of bitmap
        return p;
      case 2: {  // delta
        if (Src.size() - p < 2) Fail("RLE data truncated");
        x += Src[p];
        y += Src[p + 1];
        p += 2;
        if (x > capacity || y > height) Fail("RLE delta past the image");
        break;
      }
      default: {  // absolute run of c indexes, padded to a 16-bit boundary
        const size_t bytes = bits == 8 ? c : (c + 1u) / 2;
        if (Src.size() - p < bytes) Fail("RLE data truncated");
        checkRun(c);
        for (int64_t i = 0; i < c; ++i) {
          const uint8_t v = bits == 8 ? Src[p + i] : Src[p + i / 2];
          put(x + i, bits == 8 ? v : uint8_t((i & 1) ? (v & 0x0F) : (v >> 4)));
        }
        x += c;
        p += bytes;
        if ((bytes & 1) && p < Src.size()) ++p;
        break;
      }
    }
  }
}

// Decodes the image whose information header starts at InfoAt. For a file
// image PixelOffset is bfOffBits (0: right after the colour table) and
// FileSize is bfSize; a packed DIB's pixels always follow its colour table.
// Stores in Consumed where the image ends.
TDibImage DecodeAt(std::span<const uint8_t> Data, size_t InfoAt, bool IsFile, size_t PixelOffset,
                   size_t FileSize, size_t* Consumed) {
  TInfo info = ReadInfo(Data, InfoAt);

  if (info.Planes != 1) Fail("plane count is not 1");
  if (!KnownBitCount(info.Bits)) Fail("unsupported bit depth");
  switch (info.Compression) {
    case BI_RGB:
      break;
    case BI_RLE8:
      if (info.Bits != 8) Fail("RLE8 data need 8 bits per pixel");
      break;
    case BI_RLE4:
      if (info.Bits != 4) Fail("RLE4 data need 4 bits per pixel");
      break;
    case BI_BITFIELDS:
      if (info.Bits != 16 && info.Bits != 32) Fail("bit fields need 16 or 32 bits per pixel");
      break;
    default:
      Fail("unsupported compression");
  }
  const bool rle = info.Compression == BI_RLE8 || info.Compression == BI_RLE4;
  const bool topDown = info.Height < 0;
  const int64_t height = topDown ? -info.Height : info.Height;
  if (topDown && rle) Fail("RLE data cannot be stored top-down");
  if (info.Width < 0) Fail("negative width");
  if (info.Width > kMaxBmpDimension || height > kMaxBmpDimension)
    Fail("image dimensions too large");
  const int64_t rowBytes = DibRowBytes(info.Width, info.Bits);
  const int64_t pixelBytes = rowBytes * height;
  if (pixelBytes > kMaxBmpPixelBytes) Fail("image too large");

  const int32_t bits = static_cast<int32_t>(info.Bits);
  size_t at = InfoAt + info.HeaderSize;
  DWORD masks[3] = {0, 0, 0};
  if (info.Compression == BI_BITFIELDS) {
    if (info.HeaderMasks) {
      std::copy(info.Masks, info.Masks + 3, masks);
    } else {
      if (Data.size() - at < sizeof(masks)) Fail("bit-field masks truncated");
      std::memcpy(masks, Data.data() + at, sizeof(masks));
      at += sizeof(masks);
    }
    if (!ValidMasks(masks, bits)) Fail("invalid bit-field masks");
  } else if (bits == 16 || bits == 32) {
    std::copy(DefaultMasks(bits), DefaultMasks(bits) + 3, masks);
  }

  // Colour table: biClrUsed entries, or a full table for palette images
  // when it is 0. A pixel offset that lands inside the table shortens it.
  uint64_t declared = info.ClrUsed;
  if (declared == 0 && bits <= 8) declared = uint64_t{1} << bits;
  if (declared > 256) Fail("more than 256 colours");
  size_t count = static_cast<size_t>(declared);
  const size_t tableAt = at;
  if (IsFile && PixelOffset != 0) {
    if (PixelOffset < tableAt) Fail("pixel offset inside the headers");
    count = std::min(count, (PixelOffset - tableAt) / info.EntrySize);
  }
  if ((Data.size() - tableAt) / info.EntrySize < count) Fail("colour table truncated");
  const size_t pixelAt =
      IsFile && PixelOffset != 0 ? PixelOffset : tableAt + count * info.EntrySize;
  if (pixelAt > Data.size()) Fail("pixel offset beyond the data");

  TDibImage dib;
  const size_t kept = bits <= 8 ? std::min(count, size_t{1} << bits) : count;
  dib.Colors.resize(kept);
  for (size_t i = 0; i < kept; ++i) {
    const uint8_t* e = Data.data() + tableAt + i * info.EntrySize;
    dib.Colors[i] = RGBQUAD{e[0], e[1], e[2], 0};
  }
  std::copy(masks, masks + 3, dib.Masks);

  BITMAPINFOHEADER& h = dib.Header;
  h.biSize = kInfoHeaderSize;
  h.biWidth = static_cast<LONG>(info.Width);
  h.biHeight = static_cast<LONG>(height);
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression =
      (bits == 16 || bits == 32) && !IsDefaultMasks(masks, bits) ? BI_BITFIELDS : BI_RGB;
  h.biSizeImage = static_cast<DWORD>(pixelBytes);
  h.biXPelsPerMeter = info.XPelsPerMeter;
  h.biYPelsPerMeter = info.YPelsPerMeter;
  h.biClrUsed = static_cast<DWORD>(kept);
  h.biClrImportant = std::min<DWORD>(info.ClrImportant, static_cast<DWORD>(kept));

  const std::span<const uint8_t> pixels = Data.subspan(pixelAt);
  size_t end = pixelAt;
  if (rle) {
    std::span<const uint8_t> src = pixels;
    if (info.SizeImage != 0 && info.SizeImage < src.size()) src = src.first(info.SizeImage);
    dib.Bits.assign(static_cast<size_t>(pixelBytes), 0);
    end += DecodeRle(src, dib);
  } else if (pixelBytes > 0) {
    // The last row may lack its padding.
    const int64_t lastRow = (info.Width * info.Bits + 7) / 8;
    if (static_cast<int64_t>(pixels.size()) < (height - 1) * rowBytes + lastRow)
      Fail("pixel data truncated");
    dib.Bits.assign(static_cast<size_t>(pixelBytes), 0);
    for (int64_t i = 0; i < height; ++i) {
      const int64_t n = std::min<int64_t>(rowBytes, pixels.size() - i * rowBytes);
      const int64_t row = topDown ? height - 1 - i : i;
      std::memcpy(dib.Bits.data() + row * rowBytes, pixels.data() + i * rowBytes,
                  static_cast<size_t>(n));
    }
    end += static_cast<size_t>(std::min<int64_t>(pixelBytes, pixels.size()));
  }
  if (Consumed) {
    // A file-size field that covers the image tells where it really ends.
    if (IsFile && FileSize >= end && FileSize <= Data.size()) end = FileSize;
    *Consumed = end;
  }
  return dib;
}

}  // namespace

int64_t TDibImage::RowBytes() const { return DibRowBytes(Width(), BitCount()); }

size_t DecodeDibRle(std::span<const uint8_t> Data, TDibImage& Dib) {
  const int32_t bits = Dib.BitCount();
  if ((bits != 8 && bits != 4) || Dib.Width() < 0 || Dib.Height() < 0 ||
      static_cast<int64_t>(Dib.Bits.size()) != Dib.RowBytes() * Dib.Height())
    Fail("RLE data need a 4- or 8-bit image");
  return DecodeRle(Data, Dib);
}

TDibImage MakeDibImage(int32_t Width, int32_t Height, int32_t BitCount) {
  if (!KnownBitCount(BitCount)) Fail("unsupported bit depth");
  if (Width < 0 || Height < 0 || Width > kMaxBmpDimension || Height > kMaxBmpDimension)
    Fail("image dimensions out of range");
  const int64_t pixelBytes = DibRowBytes(Width, BitCount) * Height;
  if (pixelBytes > kMaxBmpPixelBytes) Fail("image too large");
  TDibImage dib;
  BITMAPINFOHEADER& h = dib.Header;
  h.biSize = kInfoHeaderSize;
  h.biWidth = Width;
  h.biHeight = Height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(BitCount);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(pixelBytes);
  if (BitCount == 16 || BitCount == 32)
    std::copy(DefaultMasks(BitCount), DefaultMasks(BitCount) + 3, dib.Masks);
  dib.Bits.assign(static_cast<size_t>(pixelBytes), 0);
  return dib;
}

TDibImage DecodeBmp(std::span<const uint8_t> Data, size_t* Consumed) {
  if (Data.size() < kFileHeaderSize) Fail("file header truncated");
  const auto fh = Load<BITMAPFILEHEADER>(Data, 0);
  if (fh.bfType != BMP_SIGNATURE) Fail("not a bitmap file");
  return DecodeAt(Data, kFileHeaderSize, true, fh.bfOffBits, fh.bfSize, Consumed);
}

TDibImage DecodePackedDib(std::span<const uint8_t> Data, size_t* Consumed) {
  return DecodeAt(Data, 0, false, 0, 0, Consumed);
}

std::vector<uint8_t> EncodeBmp(const TDibImage& Dib) {
  const int32_t bits = Dib.BitCount();
  if (!KnownBitCount(bits)) Fail("unsupported bit depth");
  if (Dib.Width() < 0 || Dib.Height() < 0) Fail("negative dimensions");
  const int64_t pixelBytes = Dib.RowBytes() * Dib.Height();
  if (pixelBytes != static_cast<int64_t>(Dib.Bits.size()))
    Fail("pixel block does not match the dimensions");
  if (Dib.Colors.size() > 256 || (bits <= 8 && Dib.Colors.size() > (size_t{1} << bits)))
    Fail("too many colours");

  // Zero masks on a 16- or 32-bit image mean the defaults.
  bool bitfields = false;
  if (bits == 16 || bits == 32) {
    const bool unset = Dib.Masks[0] == 0 && Dib.Masks[1] == 0 && Dib.Masks[2] == 0;
    if (!unset) {
      if (!ValidMasks(Dib.Masks, bits)) Fail("invalid bit-field masks");
      bitfields = !IsDefaultMasks(Dib.Masks, bits);
    }
  }

  const size_t masksSize = bitfields ? sizeof(Dib.Masks) : 0;
  const size_t tableSize = Dib.Colors.size() * sizeof(RGBQUAD);
  const size_t pixelAt = kFileHeaderSize + kInfoHeaderSize + masksSize + tableSize;
  const size_t total = pixelAt + Dib.Bits.size();
  if (total > 0xFFFFFFFFu) Fail("image too large to store");

  BITMAPFILEHEADER fh{};
  fh.bfType = BMP_SIGNATURE;
  fh.bfSize = static_cast<DWORD>(total);
  fh.bfOffBits = static_cast<DWORD>(pixelAt);
  BITMAPINFOHEADER bi{};
  bi.biSize = kInfoHeaderSize;
  bi.biWidth = Dib.Width();
  bi.biHeight = Dib.Height();
  bi.biPlanes = 1;
  bi.biBitCount = static_cast<WORD>(bits);
  bi.biCompression = bitfields ? BI_BITFIELDS : BI_RGB;
  bi.biSizeImage = static_cast<DWORD>(Dib.Bits.size());
  bi.biXPelsPerMeter = Dib.Header.biXPelsPerMeter;
  bi.biYPelsPerMeter = Dib.Header.biYPelsPerMeter;
  bi.biClrUsed = static_cast<DWORD>(Dib.Colors.size());
  bi.biClrImportant = std::min<DWORD>(Dib.Header.biClrImportant, bi.biClrUsed);

  std::vector<uint8_t> out(total);
  uint8_t* p = out.data();
  std::memcpy(p, &fh, sizeof fh);
  p += sizeof fh;
  std::memcpy(p, &bi, sizeof bi);
  p += sizeof bi;
  if (bitfields) {
    std::memcpy(p, Dib.Masks, masksSize);
    p += masksSize;
  }
  if (tableSize) {
    std::memcpy(p, Dib.Colors.data(), tableSize);
    p += tableSize;
  }
  if (!Dib.Bits.empty()) std::memcpy(p, Dib.Bits.data(), Dib.Bits.size());
  return out;
}

TDibImage ReadBmp(TStream& Stream) {
  const int64_t start = Stream.GetPosition();
  const int64_t remaining = std::clamp<int64_t>(Stream.GetSize() - start, 0, kMaxBmpFileBytes);
  std::vector<uint8_t> data(static_cast<size_t>(remaining));
  size_t got = 0;
  while (got < data.size()) {
    const int32_t chunk = static_cast<int32_t>(std::min<size_t>(data.size() - got, 1 << 24));
    const int32_t n = Stream.Read(data.data() + got, chunk);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  data.resize(got);
  size_t consumed = 0;
  TDibImage dib = DecodeBmp(data, &consumed);
  Stream.SetPosition(start + static_cast<int64_t>(consumed));
  return dib;
}

void WriteBmp(TStream& Stream, const TDibImage& Dib) {
  const std::vector<uint8_t> data = EncodeBmp(Dib);
  size_t done = 0;
  while (done < data.size()) {
    const int32_t chunk = static_cast<int32_t>(std::min<size_t>(data.size() - done, 1 << 24));
    Stream.WriteBuffer(data.data() + done, chunk);
    done += static_cast<size_t>(chunk);
  }
}

}  // namespace plat
