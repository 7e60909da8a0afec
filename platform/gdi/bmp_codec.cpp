#include "platform/gdi/bmp_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform/rtl/decode_limits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/memory.h"
#include "platform/rtl/streams.h"

namespace plat {

// The file structures are read and written with memcpy, as they lie.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr size_t kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
// The largest information header with the masks that may follow it.
constexpr size_t kLargestHeaders = sizeof(BITMAPV5HEADER) + 3 * sizeof(DWORD);

[[noreturn]] void Fail(const char* why) {
  throw EInvalidGraphic(std::string("Bitmap image is not valid: ") + why);
}

template <class T>
T Load(std::span<const uint8_t> data, size_t offset) {
  T value;
  std::memcpy(&value, data.data() + offset, sizeof(T));
  return value;
}

bool KnownBitCount(int64_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

const DWORD* DefaultMasks(int32_t bits) {
  return bits == 16 ? kBmpDefaultMasks16 : kBmpDefaultMasks32;
}

bool IsDefaultMasks(const DWORD* masks, int32_t bits) {
  return std::equal(masks, masks + 3, DefaultMasks(bits));
}

// Each channel a non-empty run of bits inside the pixel, no two sharing a
// bit: anything else cannot be turned into colours.
bool ValidMasks(const DWORD* masks, int32_t bits) {
  DWORD seen = 0;
  for (int i = 0; i < 3; ++i) {
    const DWORD m = masks[i];
    if (m == 0 || (m & seen) != 0) return false;
    if (bits == 16 && m > 0xFFFF) return false;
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

TInfo ReadInfo(std::span<const uint8_t> data, size_t at) {
  if (data.size() - at < sizeof(DWORD)) Fail("information header truncated");
  TInfo info;
  info.HeaderSize = Load<DWORD>(data, at);
  switch (info.HeaderSize) {
    case sizeof(BITMAPCOREHEADER):
    case sizeof(BITMAPINFOHEADER):
    case sizeof(BITMAPV4HEADER):
    case sizeof(BITMAPV5HEADER):
      break;
    default:
      Fail("unsupported information header size");
  }
  if (data.size() - at < info.HeaderSize) Fail("information header truncated");

  if (info.HeaderSize == sizeof(BITMAPCOREHEADER)) {
    const auto core = Load<BITMAPCOREHEADER>(data, at);
    info.Width = core.bcWidth;
    info.Height = core.bcHeight;
    info.Planes = core.bcPlanes;
    info.Bits = core.bcBitCount;
    info.EntrySize = sizeof(RGBTRIPLE);
    if (info.Bits == 16 || info.Bits == 32) Fail("unsupported bit depth");
    return info;
  }
  const auto bi = Load<BITMAPINFOHEADER>(data, at);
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
    const auto v4 = Load<BITMAPV4HEADER>(data, at);
    info.Masks[0] = v4.bV4RedMask;
    info.Masks[1] = v4.bV4GreenMask;
    info.Masks[2] = v4.bV4BlueMask;
    info.HeaderMasks = true;
  }
  return info;
}

// A zeroed pixel block in an empty vector (its growth fills with zeros);
// running out of memory raises EOutOfMemory.
void AllocPixels(std::vector<uint8_t>& bits, int64_t size) { SetLength(bits, size); }

// Expands RLE8 or RLE4 data into the bottom-up rows of dib's size at
// pixels and returns the count of data bytes used. A run may spill into a
// row's padding (some encoders code whole stored rows); those pixels are
// dropped. Anything that would reach past the stored row or the top of the
// image is refused.
size_t DecodeRle(std::span<const uint8_t> src, const TDibImage& dib, uint8_t* pixels) {
  const int64_t bits = dib.BitCount();
  const int64_t width = dib.Width();
  const int64_t height = dib.Height();
  const int64_t rowBytes = dib.RowBytes();
  const int64_t capacity = rowBytes * 8 / bits;
  int64_t x = 0, y = 0;
  size_t p = 0;

  auto put = [&](int64_t column, uint8_t index) {
    if (column >= width) return;
    uint8_t* row = pixels + y * rowBytes;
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
    if (p == src.size()) {
      // Data that stop without an end-of-bitmap code are accepted only when
      // the image is complete.
      if (y >= height || (y == height - 1 && x >= width)) return p;
      Fail("RLE data truncated");
    }
    if (src.size() - p < 2) Fail("RLE data truncated");
    const uint8_t n = src[p];
    const uint8_t c = src[p + 1];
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
        if (src.size() - p < 2) Fail("RLE data truncated");
        x += src[p];
        y += src[p + 1];
        p += 2;
        if (x > capacity || y > height) Fail("RLE delta past the image");
        break;
      }
      default: {  // absolute run of c indexes, padded to a 16-bit boundary
        const size_t bytes = bits == 8 ? c : (c + 1u) / 2;
        if (src.size() - p < bytes) Fail("RLE data truncated");
        checkRun(c);
        for (int64_t i = 0; i < c; ++i) {
          const uint8_t v = bits == 8 ? src[p + i] : src[p + i / 2];
          put(x + i, bits == 8 ? v : uint8_t((i & 1) ? (v & 0x0F) : (v >> 4)));
        }
        x += c;
        p += bytes;
        if ((bytes & 1) && p < src.size()) ++p;
        break;
      }
    }
  }
}

// Where an image's parts lie and what they hold, as its headers say.
struct TPlan {
  TInfo Info;
  int32_t Bits = 0;
  int64_t Height = 0;
  bool TopDown = false;
  bool Rle = false;
  int64_t PixelBytes = 0;
  DWORD Masks[3] = {0, 0, 0};
  size_t TableAt = 0;
  size_t Count = 0;    // colour-table entries
  size_t PixelAt = 0;  // may lie past the data
};

// Reads and checks the headers and masks of the image whose information
// header starts at InfoAt; the colour table and pixels are not looked at.
// For a file image PixelOffset is bfOffBits (0: right after the colour
// table); a packed DIB's pixels always follow its colour table.
TPlan PlanAt(std::span<const uint8_t> data, size_t infoAt, bool isFile, size_t pixelOffset) {
  TPlan plan;
  TInfo& info = plan.Info;
  info = ReadInfo(data, infoAt);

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
  plan.Rle = info.Compression == BI_RLE8 || info.Compression == BI_RLE4;
  plan.TopDown = info.Height < 0;
  plan.Height = plan.TopDown ? -info.Height : info.Height;
  if (plan.TopDown && plan.Rle) Fail("RLE data cannot be stored top-down");
  if (info.Width < 0) Fail("negative width");
  if (info.Width > kMaxBmpDimension || plan.Height > kMaxBmpDimension)
    Fail("image dimensions too large");
  plan.PixelBytes = DibStride(info.Width, info.Bits) * plan.Height;
  if (plan.PixelBytes > kMaxBmpPixelBytes) Fail("image too large");

  const int32_t bits = plan.Bits = static_cast<int32_t>(info.Bits);
  size_t at = infoAt + info.HeaderSize;
  if (info.Compression == BI_BITFIELDS) {
    if (info.HeaderMasks) {
      std::copy(info.Masks, info.Masks + 3, plan.Masks);
    } else {
      if (data.size() - at < sizeof(plan.Masks)) Fail("bit-field masks truncated");
      std::memcpy(plan.Masks, data.data() + at, sizeof(plan.Masks));
      at += sizeof(plan.Masks);
    }
    if (!ValidMasks(plan.Masks, bits)) Fail("invalid bit-field masks");
  } else if (bits == 16 || bits == 32) {
    std::copy(DefaultMasks(bits), DefaultMasks(bits) + 3, plan.Masks);
  }

  // Colour table: biClrUsed entries, or a full table for palette images
  // when it is 0. A pixel offset that lands inside the table shortens it.
  uint64_t declared = info.ClrUsed;
  if (declared == 0 && bits <= 8) declared = uint64_t{1} << bits;
  if (declared > 256) Fail("more than 256 colours");
  plan.Count = static_cast<size_t>(declared);
  plan.TableAt = at;
  if (isFile && pixelOffset != 0) {
    if (pixelOffset < plan.TableAt) Fail("pixel offset inside the headers");
    plan.Count = std::min(plan.Count, (pixelOffset - plan.TableAt) / info.EntrySize);
  }
  plan.PixelAt = isFile && pixelOffset != 0 ? pixelOffset : plan.TableAt + plan.Count * info.EntrySize;
  return plan;
}

// Decodes the image whose information header starts at InfoAt (see
// PlanAt), its pixels into its Bits or, when Into is given, into the block
// Into gives. For a file image FileSize is bfSize. Stores in Consumed where
// the image ends.
TDibImage DecodeAt(std::span<const uint8_t> data, size_t infoAt, bool isFile, size_t pixelOffset,
                   size_t fileSize, size_t* consumed, const TDibPixels* into = nullptr) {
  const TPlan plan = PlanAt(data, infoAt, isFile, pixelOffset);
  const TInfo& info = plan.Info;
  const int32_t bits = plan.Bits;
  const int64_t height = plan.Height;
  const int64_t rowBytes = DibStride(info.Width, info.Bits);
  const int64_t pixelBytes = plan.PixelBytes;
  const bool topDown = plan.TopDown;
  const DWORD* masks = plan.Masks;
  const size_t count = plan.Count;
  const size_t tableAt = plan.TableAt;
  const size_t pixelAt = plan.PixelAt;
  if ((data.size() - tableAt) / info.EntrySize < count) Fail("colour table truncated");
  if (pixelAt > data.size()) Fail("pixel offset beyond the data");

  TDibImage dib;
  const size_t kept = bits <= 8 ? std::min(count, size_t{1} << bits) : count;
  dib.Colors.resize(kept);
  for (size_t i = 0; i < kept; ++i) {
    const uint8_t* e = data.data() + tableAt + i * info.EntrySize;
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

  const std::span<const uint8_t> pixels = data.subspan(pixelAt);
  size_t end = pixelAt;
  // One picture's pixels may take no more than the memory there is.
  TDecodeBudget budget;
  // The caller's block, when it gives one for pixels there are.
  const auto block = [&]() -> uint8_t* {
    return into != nullptr && pixelBytes > 0 ? (*into)(dib) : nullptr;
  };
  if (plan.Rle) {
    std::span<const uint8_t> src = pixels;
    if (info.SizeImage != 0 && info.SizeImage < src.size()) src = src.first(info.SizeImage);
    if (!DataCanDescribe(info.Width * height, static_cast<int64_t>(src.size()),
                         kBmpRlePixelsPerByte))
      Fail("RLE data too short for the image size");
    budget.Take(pixelBytes);
    uint8_t* target = block();
    if (target == nullptr) {
      AllocPixels(dib.Bits, pixelBytes);
      target = dib.Bits.data();
    }
    end += DecodeRle(src, dib, target);
  } else if (pixelBytes > 0) {
    // The last row may lack its padding.
    const int64_t lastRow = (info.Width * info.Bits + 7) / 8;
    if (static_cast<int64_t>(pixels.size()) < (height - 1) * rowBytes + lastRow)
      Fail("pixel data truncated");
    budget.Take(pixelBytes);
    // Each row written once, bottom row first: the stored rows in their
    // order, or from the last when they are stored top-down; a last row
    // stored without its padding ends in zeros.
    const auto stored = [&](int64_t row) {
      const int64_t at = (topDown ? height - 1 - row : row) * rowBytes;
      return pixels.subspan(static_cast<size_t>(at),
                            static_cast<size_t>(std::min<int64_t>(rowBytes, pixels.size() - at)));
    };
    const auto padding = [&](std::span<const uint8_t> row) {
      return static_cast<size_t>(rowBytes) - row.size();
    };
    if (uint8_t* target = block()) {
      for (int64_t row = 0; row < height; ++row, target += rowBytes) {
        const std::span<const uint8_t> from = stored(row);
        std::memcpy(target, from.data(), from.size());
        std::memset(target + from.size(), 0, padding(from));
      }
    } else {
      CheckedAlloc([&] { dib.Bits.reserve(static_cast<size_t>(pixelBytes)); });
      for (int64_t row = 0; row < height; ++row) {
        const std::span<const uint8_t> from = stored(row);
        dib.Bits.insert(dib.Bits.end(), from.begin(), from.end());
        dib.Bits.resize(dib.Bits.size() + padding(from));
      }
    }
    end += static_cast<size_t>(std::min<int64_t>(pixelBytes, pixels.size()));
  }
  if (consumed) {
    // A file-size field that covers the image tells where it really ends.
    if (isFile && fileSize >= end && fileSize <= data.size()) end = fileSize;
    *consumed = end;
  }
  return dib;
}

}  // namespace

int64_t TDibImage::RowBytes() const { return DibStride(Width(), BitCount()); }

size_t DecodeDibRle(std::span<const uint8_t> data, TDibImage& dib) {
  const int32_t bits = dib.BitCount();
  if ((bits != 8 && bits != 4) || dib.Width() < 0 || dib.Height() < 0 ||
      static_cast<int64_t>(dib.Bits.size()) != dib.RowBytes() * dib.Height())
    Fail("RLE data need a 4- or 8-bit image");
  return DecodeRle(data, dib, dib.Bits.data());
}

TDibImage MakeDibImage(int32_t width, int32_t height, int32_t bitCount) {
  if (!KnownBitCount(bitCount)) Fail("unsupported bit depth");
  if (width < 0 || height < 0 || width > kMaxBmpDimension || height > kMaxBmpDimension)
    Fail("image dimensions out of range");
  const int64_t pixelBytes = DibStride(width, bitCount) * height;
  if (pixelBytes > kMaxBmpPixelBytes) Fail("image too large");
  TDibImage dib;
  BITMAPINFOHEADER& h = dib.Header;
  h.biSize = kInfoHeaderSize;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bitCount);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(pixelBytes);
  if (bitCount == 16 || bitCount == 32)
    std::copy(DefaultMasks(bitCount), DefaultMasks(bitCount) + 3, dib.Masks);
  AllocPixels(dib.Bits, pixelBytes);
  return dib;
}

TDibImage DecodeBmp(std::span<const uint8_t> data, size_t* consumed) {
  if (data.size() < kFileHeaderSize) Fail("file header truncated");
  const auto fh = Load<BITMAPFILEHEADER>(data, 0);
  if (fh.bfType != BMP_SIGNATURE) Fail("not a bitmap file");
  return DecodeAt(data, kFileHeaderSize, true, fh.bfOffBits, fh.bfSize, consumed);
}

TDibImage DecodePackedDib(std::span<const uint8_t> data, size_t* consumed) {
  return DecodeAt(data, 0, false, 0, 0, consumed);
}

std::vector<uint8_t> EncodeBmp(const TDibImage& dib) {
  const int32_t bits = dib.BitCount();
  if (!KnownBitCount(bits)) Fail("unsupported bit depth");
  if (dib.Width() < 0 || dib.Height() < 0) Fail("negative dimensions");
  const int64_t pixelBytes = dib.RowBytes() * dib.Height();
  if (pixelBytes != static_cast<int64_t>(dib.Bits.size()))
    Fail("pixel block does not match the dimensions");
  if (dib.Colors.size() > 256 || (bits <= 8 && dib.Colors.size() > (size_t{1} << bits)))
    Fail("too many colours");

  // Zero masks on a 16- or 32-bit image mean the defaults.
  bool bitfields = false;
  if (bits == 16 || bits == 32) {
    const bool unset = dib.Masks[0] == 0 && dib.Masks[1] == 0 && dib.Masks[2] == 0;
    if (!unset) {
      if (!ValidMasks(dib.Masks, bits)) Fail("invalid bit-field masks");
      bitfields = !IsDefaultMasks(dib.Masks, bits);
    }
  }

  const size_t masksSize = bitfields ? sizeof(dib.Masks) : 0;
  const size_t tableSize = dib.Colors.size() * sizeof(RGBQUAD);
  const size_t pixelAt = kFileHeaderSize + kInfoHeaderSize + masksSize + tableSize;
  const size_t total = pixelAt + dib.Bits.size();
  if (total > 0xFFFFFFFFu) Fail("image too large to store");

  BITMAPFILEHEADER fh{};
  fh.bfType = BMP_SIGNATURE;
  fh.bfSize = static_cast<DWORD>(total);
  fh.bfOffBits = static_cast<DWORD>(pixelAt);
  BITMAPINFOHEADER bi{};
  bi.biSize = kInfoHeaderSize;
  bi.biWidth = dib.Width();
  bi.biHeight = dib.Height();
  bi.biPlanes = 1;
  bi.biBitCount = static_cast<WORD>(bits);
  bi.biCompression = bitfields ? BI_BITFIELDS : BI_RGB;
  bi.biSizeImage = static_cast<DWORD>(dib.Bits.size());
  bi.biXPelsPerMeter = dib.Header.biXPelsPerMeter;
  bi.biYPelsPerMeter = dib.Header.biYPelsPerMeter;
  bi.biClrUsed = static_cast<DWORD>(dib.Colors.size());
  bi.biClrImportant = std::min<DWORD>(dib.Header.biClrImportant, bi.biClrUsed);

  std::vector<uint8_t> out(total);
  uint8_t* p = out.data();
  std::memcpy(p, &fh, sizeof fh);
  p += sizeof fh;
  std::memcpy(p, &bi, sizeof bi);
  p += sizeof bi;
  if (bitfields) {
    std::memcpy(p, dib.Masks, masksSize);
    p += masksSize;
  }
  if (tableSize) {
    std::memcpy(p, dib.Colors.data(), tableSize);
    p += tableSize;
  }
  if (!dib.Bits.empty()) std::memcpy(p, dib.Bits.data(), dib.Bits.size());
  return out;
}

namespace {

// ReadBmp, the pixels into the image's Bits or, when Into is given, into
// the block it gives. A memory stream's bytes are decoded where they lie.
TDibImage ReadBmpTo(TStream& stream, const TDibPixels* into) {
  const int64_t start = stream.GetPosition();
  const uint64_t remaining =
      static_cast<uint64_t>(std::clamp<int64_t>(stream.GetSize() - start, 0, kMaxBmpFileBytes));
  auto* memory = dynamic_cast<TMemoryStream*>(&stream);
  const uint8_t* inPlace = memory != nullptr && remaining > 0
                               ? static_cast<const uint8_t*>(memory->GetMemory()) + start
                               : nullptr;
  auto readInto = [&](uint8_t* to, size_t size) {
    size_t got = 0;
    while (got < size) {
      const int32_t chunk = static_cast<int32_t>(std::min<size_t>(size - got, 1 << 24));
      const int32_t n = stream.Read(to + got, chunk);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return got;
  };

  // The headers first: they tell how much of the stream the image takes.
  std::vector<uint8_t> copy;
  std::span<const uint8_t> data;
  const size_t head =
      static_cast<size_t>(std::min<uint64_t>(remaining, kFileHeaderSize + kLargestHeaders));
  if (inPlace != nullptr) {
    data = {inPlace, head};
  } else {
    copy.resize(head);
    copy.resize(readInto(copy.data(), copy.size()));
    data = copy;
  }
  if (data.size() < kFileHeaderSize) Fail("file header truncated");
  const auto fh = Load<BITMAPFILEHEADER>(data, 0);
  if (fh.bfType != BMP_SIGNATURE) Fail("not a bitmap file");
  const TPlan plan = PlanAt(data, kFileHeaderSize, true, fh.bfOffBits);
  uint64_t extent = plan.PixelAt;
  if (!plan.Rle)
    extent += static_cast<uint64_t>(plan.PixelBytes);
  else if (plan.Info.SizeImage != 0)
    extent += plan.Info.SizeImage;
  else
    extent = remaining;  // RLE data of unstated size: they end with their end code
  if (fh.bfSize > extent) extent = fh.bfSize;  // the file-size field may tell where it ends
  extent = std::min(extent, remaining);

  if (extent > data.size()) {
    if (inPlace != nullptr) {
      data = {inPlace, static_cast<size_t>(extent)};
    } else {
      const size_t read = copy.size();
      SetLength(copy, static_cast<int64_t>(extent));
      copy.resize(read + readInto(copy.data() + read, copy.size() - read));
      data = copy;
    }
  }
  size_t consumed = 0;
  TDibImage dib = DecodeAt(data, kFileHeaderSize, true, fh.bfOffBits, fh.bfSize, &consumed, into);
  stream.SetPosition(start + static_cast<int64_t>(consumed));
  return dib;
}

}  // namespace

TDibImage ReadBmp(TStream& stream) { return ReadBmpTo(stream, nullptr); }

TDibImage ReadBmp(TStream& stream, const TDibPixels& pixels) { return ReadBmpTo(stream, &pixels); }

void WriteBmp(TStream& stream, const TDibImage& dib) {
  const std::vector<uint8_t> data = EncodeBmp(dib);
  size_t done = 0;
  while (done < data.size()) {
    const int32_t chunk = static_cast<int32_t>(std::min<size_t>(data.size() - done, 1 << 24));
    stream.WriteBuffer(data.data() + done, chunk);
    done += static_cast<size_t>(chunk);
  }
}

}  // namespace plat
