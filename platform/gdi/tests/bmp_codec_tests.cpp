/*
 * Checks the BMP codec against images built byte by byte. Byte vectors go through DecodeBmp and
 * DecodePackedDib, and streams through ReadBmp, with pixels placed either in the image or in a
 * block the caller supplies. Written images come from EncodeBmp or WriteBmp and are read back.
 * Every decoded image has a 40-byte header and bottom-up rows with their padding, which the cases
 * compare byte for byte. Malformed or truncated input must raise EInvalidGraphic with a message
 * saying what is wrong, and pixel blocks past the memory limits must raise EOutOfMemory. When
 * ImageMagick's convert is present, its files are decoded and compared pixel by pixel with its own
 * RGBA output.
 */
#include "platform/gdi/bmp_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/decode_limits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/memstatus.h"
#include "platform/rtl/streams.h"
#include "testing/byte_writer.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

using namespace plat;

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Building test images byte by byte.

using Writer = ztest::TByteWriter;

// Field values for InfoHeader. The defaults give a 1 x 1, 8-bit, uncompressed 40-byte header with
// one plane.
struct Info {
  int32_t Width = 1;
  int32_t Height = 1;
  uint16_t Bits = 8;
  uint32_t Compression = BI_RGB;
  uint32_t ClrUsed = 0;
  uint32_t SizeImage = 0;
  uint32_t HeaderSize = 40;          // 40, 108 or 124
  uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha (V4 and V5 only)
  uint16_t Planes = 1;
};

// Writes the information header fields in order, with 2835 pixels per metre both ways and 0
// important colours. Headers over 40 bytes get the four masks and are zero filled up to
// HeaderSize.
Bytes InfoHeader(const Info& i) {
  Writer w;
  w.U32(i.HeaderSize).U32(i.Width).U32(i.Height).U16(i.Planes).U16(i.Bits).U32(i.Compression);
  w.U32(i.SizeImage).U32(2835).U32(2835).U32(i.ClrUsed).U32(0);
  if (i.HeaderSize > 40) {
    for (uint32_t m : i.Masks) w.U32(m);
    // 40 bytes plus 16 of masks, then zeros for the remaining V4 or V5 fields.
    w.B.resize(i.HeaderSize, 0);
  }
  return w.B;
}

// A 1 x 1, 32-bit V4 or V5 header with the given masks.
Bytes Masked32(uint32_t headerSize, uint32_t compression, std::array<uint32_t, 4> masks) {
  Info i{.Bits = 32, .Compression = compression, .HeaderSize = headerSize};
  std::copy(masks.begin(), masks.end(), i.Masks);
  return InfoHeader(i);
}

// The 12-byte core header: size, 16-bit width and height, one plane and bit count.
Bytes CoreHeader(uint16_t width, uint16_t height, uint16_t bits) {
  return Writer().U32(12).U16(width).U16(height).U16(1).U16(bits).B;
}

// Each 0xRRGGBB value is written blue, green, red, plus a zero byte when entries are four bytes.
// Core files use three-byte entries.
Bytes Table(std::initializer_list<uint32_t> rgb, size_t entrySize = 4) {
  Writer w;
  for (uint32_t c : rgb) {
    w.U8(c & 0xFF).U8((c >> 8) & 0xFF).U8(c >> 16);
    if (entrySize == 4) w.U8(0);
  }
  return w.B;
}

Bytes GreyTable(int n) {
  Writer w;
  // Entry i is grey level i, four bytes each.
  for (int i = 0; i < n; ++i) w.U8(i).U8(i).U8(i).U8(0);
  return w.B;
}

struct FileOptions {
  int64_t OffBits = -1;   // -1: right after the header and table
  int64_t FileSize = -1;  // -1: the true size
  Bytes Gap = {};         // bytes between table and pixels
};

// A file image: file header, header, masks/table, gap, pixels.
Bytes File(const Bytes& header, const Bytes& table, const Bytes& pixels,
           const FileOptions& o = {}) {
  // The pixel offset is the 14-byte file header plus header, table and gap. OffBits and FileSize
  // change only those two fields, not where the bytes are placed.
  const size_t off = 14 + header.size() + table.size() + o.Gap.size();
  const size_t total = off + pixels.size();
  Writer w;
  // The bitmap file signature, the size field and the reserved word.
  w.U16(0x4D42).U32(o.FileSize < 0 ? total : o.FileSize).U32(0);
  w.U32(o.OffBits < 0 ? off : o.OffBits);
  return w.Raw(header).Raw(table).Raw(o.Gap).Raw(pixels).B;
}

// A packed DIB: header, table and pixels, with no file header and no pixel offset.
Bytes Packed(const Bytes& header, const Bytes& table, const Bytes& pixels) {
  return Writer().Raw(header).Raw(table).Raw(pixels).B;
}

Bytes Masks(uint32_t r, uint32_t g, uint32_t b) { return Writer().U32(r).U32(g).U32(b).B; }

// ---------------------------------------------------------------------------
// A stream over a byte vector, for the stream helpers.

class TVectorStream : public TStream {
  // A stream over Data followed by Tail zero bytes. Read adds everything it hands out to
  // BytesRead, which shows how much a reader took. Seek sets Pos without bounds, and reads at or
  // past End return 0.
  PLAT_DECLARE_CLASS(TVectorStream, TStream)
  Bytes Data;
  int64_t Pos = 0;
  int64_t Tail = 0;       // zero bytes the stream says follow Data
  int64_t BytesRead = 0;  // what readers took

  int64_t End() const { return static_cast<int64_t>(Data.size()) + Tail; }
  int32_t Read(void* buffer, int32_t count) override {
    // Takes what is left, up to count. The part inside Data is copied and the rest, inside the
    // tail, is zero filled. For example, 10 bytes of Data, Pos 8 and count 5 with a tail give 2
    // bytes copied and 3 zeros.
    const int64_t n = std::clamp<int64_t>(End() - Pos, 0, count);
    const int64_t fromData = std::clamp<int64_t>(static_cast<int64_t>(Data.size()) - Pos, 0, n);
    if (fromData > 0) std::memcpy(buffer, Data.data() + Pos, static_cast<size_t>(fromData));
    if (n > fromData)
      std::memset(static_cast<uint8_t*>(buffer) + fromData, 0, static_cast<size_t>(n - fromData));
    Pos += n;
    BytesRead += n;
    return static_cast<int32_t>(n);
  }
  int32_t Write(const void* buffer, int32_t count) override {
    // Writes overwrite from Pos and grow Data as needed.
    if (Pos + count > static_cast<int64_t>(Data.size())) Data.resize(Pos + count);
    std::memcpy(Data.data() + Pos, buffer, count);
    Pos += count;
    return count;
  }
  int64_t Seek(int64_t offset, uint16_t origin) override {
    const int64_t base = origin == soFromBeginning ? 0
                         : origin == soFromCurrent ? Pos
                                                   : End();
    Pos = base + offset;
    return Pos;
  }
};
PLAT_IMPLEMENT_CLASS(TVectorStream, TStream, nullptr)

std::string ErrorOf(const Bytes& data, bool packed = false) {
  // Returns the EInvalidGraphic message, or "(no error)" when decoding succeeds, so the message
  // checks then fail. Other exceptions pass through.
  try {
    if (packed)
      DecodePackedDib(data);
    else
      DecodeBmp(data);
  } catch (const EInvalidGraphic& e) {
    return e.Message;
  }
  return "(no error)";
}

// Compares the header bytes, the three masks, every table entry byte for byte and the pixel block.
void ExpectSameImage(const TDibImage& a, const TDibImage& b) {
  EXPECT_EQ(0, std::memcmp(&a.Header, &b.Header, sizeof a.Header));
  EXPECT_TRUE(std::equal(a.Masks, a.Masks + 3, b.Masks));
  ASSERT_EQ(a.Colors.size(), b.Colors.size());
  for (size_t i = 0; i < a.Colors.size(); ++i)
    EXPECT_EQ(0, std::memcmp(&a.Colors[i], &b.Colors[i], sizeof(RGBQUAD))) << "colour " << i;
  EXPECT_EQ(a.Bits, b.Bits);
}

// ---------------------------------------------------------------------------
// Reading.

struct ReadCase {
  const char* Name;
  Bytes Data;
  bool Packed;
  int32_t Width, Height, Bits;
  DWORD Compression;  // of the decoded value
  size_t ColorCount;
  uint32_t LastColor;  // 0xRRGGBB of the last table entry, when there is one
  Bytes Pixels;        // the expected bottom-up rows, padding included
  std::vector<DWORD> Masks = {0, 0, 0};
};

void Add(std::vector<ReadCase>& cases, const char* name, Bytes data, bool packed, int32_t width,
         int32_t height, int32_t bits, DWORD compression, size_t colorCount, uint32_t lastColor,
         Bytes pixels, std::vector<DWORD> masks = {0, 0, 0}) {
  cases.push_back({name, std::move(data), packed, width, height, bits, compression, colorCount,
                   lastColor, std::move(pixels), std::move(masks)});
}

std::vector<ReadCase> ReadCases() {
  std::vector<ReadCase> c;
  // A black-and-white table shared by several cases.
  const Bytes bw = Table({0x000000, 0xFFFFFF});
  // Three one-bit pixels per row, padded to four bytes: 0xA0 is pixels 1 0 1 and 0x40 is 0 1 0.
  const Bytes rows1 = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};
  Add(c, "1bpp", File(InfoHeader({.Width = 3, .Height = 2, .Bits = 1}), bw, rows1), false, 3, 2, 1,
      BI_RGB, 2, 0xFFFFFF, rows1);
  // Three colours used, so the table holds three. Indexes 1, 2 and 0 pack as 0x12 0x00.
  Add(c, "4bpp with 3 colours used",
      File(InfoHeader({.Width = 3, .Height = 1, .Bits = 4, .ClrUsed = 3}),
           Table({0x112233, 0x445566, 0x778899}), {0x12, 0x00, 0, 0}),
      false, 3, 1, 4, BI_RGB, 3, 0x778899, {0x12, 0x00, 0, 0});
  // ClrUsed 0 at 8 bits means a full 256 entries, the last being grey 255.
  Add(c, "8bpp, 0 colours used means 256",
      File(InfoHeader({.Width = 2, .Height = 2, .Bits = 8}), GreyTable(256),
           {1, 2, 0, 0, 3, 4, 0, 0}),
      false, 2, 2, 8, BI_RGB, 256, 0xFFFFFF, {1, 2, 0, 0, 3, 4, 0, 0});
  // Uncompressed 16 bits reports the 5-5-5 default masks.
  Add(c, "16bpp default masks",
      File(InfoHeader({.Width = 2, .Height = 1, .Bits = 16}), {}, {0xFF, 0x7F, 0x1F, 0}), false, 2,
      1, 16, BI_RGB, 0, 0, {0xFF, 0x7F, 0x1F, 0}, {0x7C00, 0x03E0, 0x001F});
  Add(c, "16bpp bit fields 5-6-5",
      File(InfoHeader({.Width = 1, .Height = 1, .Bits = 16, .Compression = BI_BITFIELDS}),
           Masks(0xF800, 0x07E0, 0x001F), {0x00, 0xF8, 0, 0}),
      false, 1, 1, 16, BI_BITFIELDS, 0, 0, {0x00, 0xF8, 0, 0}, {0xF800, 0x07E0, 0x001F});
  // Height -2 is reported as height 2, with the rows reversed into bottom-up order.
  Add(c, "24bpp top-down rows come back bottom-up",
      File(InfoHeader({.Width = 1, .Height = -2, .Bits = 24}), {}, {1, 2, 3, 0, 4, 5, 6, 0}), false,
      1, 2, 24, BI_RGB, 0, 0, {4, 5, 6, 0, 1, 2, 3, 0});
  // The last row's padding byte is missing and comes back as 0.
  Add(c, "24bpp last row without its padding",
      File(InfoHeader({.Width = 1, .Height = 2, .Bits = 24}), {}, {1, 2, 3, 0, 4, 5, 6}), false, 1,
      2, 24, BI_RGB, 0, 0, {1, 2, 3, 0, 4, 5, 6, 0});
  // A V5 header with the default layout plus alpha is plain 32-bit data; the
  // alpha bytes stay in the pixels.
  const Bytes v5 = Masked32(124, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
  // Default masks plus alpha decode as BI_RGB with a 40-byte header, and the alpha bytes stay in
  // the pixels.
  Add(c, "32bpp V5 default masks with alpha", File(v5, {}, {1, 2, 3, 0x80}), false, 1, 1, 32,
      BI_RGB, 0, 0, {1, 2, 3, 0x80}, {0xFF0000, 0xFF00, 0xFF});
  const Bytes v4 = Masked32(108, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000, 0});
  // Non-default masks keep BI_BITFIELDS and come back as given.
  Add(c, "32bpp V4 swapped masks", File(v4, {}, {1, 2, 3, 4}), false, 1, 1, 32, BI_BITFIELDS, 0, 0,
      {1, 2, 3, 4}, {0xFF, 0xFF00, 0xFF0000});
  const Bytes v4Plain = Masked32(108, BI_RGB, {0xFF, 0xFF00, 0xFF0000, 0});
  // Masks in a V4 header without BI_BITFIELDS give way to the 8-8-8 defaults.
  Add(c, "32bpp V4 masks ignored without bit fields", File(v4Plain, {}, {1, 2, 3, 4}), false, 1, 1,
      32, BI_RGB, 0, 0, {1, 2, 3, 4}, {0xFF0000, 0xFF00, 0xFF});
  // RLE8, 4 x 3: a run and end of line; an absolute run with its padding
  // byte; a delta one row up; a single pixel; end of bitmap. Pixels the
  // codes never reach are 0.
  Add(c, "RLE8",
      File(InfoHeader({.Width = 4, .Height = 3, .Bits = 8, .Compression = BI_RLE8}), GreyTable(4),
           {2, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 2, 0, 1, 1, 3, 0, 1}),
      false, 4, 3, 8, BI_RGB, 4, 0x030303, {1, 1, 0, 0, 2, 3, 1, 0, 0, 0, 0, 3});
  // RLE4, 5 x 2: a run alternating two indexes; end of line; an absolute run
  // of 5 (3 bytes and a padding byte); end of bitmap.
  Add(c, "RLE4",
      File(InfoHeader({.Width = 5, .Height = 2, .Bits = 4, .Compression = BI_RLE4}), GreyTable(16),
           {3, 0x12, 0, 0, 0, 5, 0xAB, 0xCD, 0xE0, 0, 0, 1}),
      false, 5, 2, 4, BI_RGB, 16, 0x0F0F0F, {0x12, 0x10, 0, 0, 0xAB, 0xCD, 0xE0, 0});
  // Some encoders code whole stored rows: a run reaching into the padding is
  // taken, the padding pixel dropped. Data that end without an
  // end-of-bitmap code are fine once the image is complete.
  Add(c, "RLE8 run into the row padding, no end code",
      File(InfoHeader({.Width = 3, .Height = 1, .Bits = 8, .Compression = BI_RLE8}), GreyTable(8),
           {4, 5}),
      false, 3, 1, 8, BI_RGB, 8, 0x070707, {5, 5, 5, 0});
  // Width 0 gives an empty pixel block, so the block callback is never asked.
  Add(c, "zero width", File(InfoHeader({.Width = 0, .Height = 3, .Bits = 24}), {}, {}), false, 0, 3,
      24, BI_RGB, 0, 0, {});
  // A size field of 0 is accepted, and the offset skips the four gap bytes.
  Add(c, "file-size field 0, gap before the pixels",
      File(InfoHeader({.Width = 1, .Height = 1, .Bits = 8, .ClrUsed = 2}), bw, {1, 0, 0, 0},
           {.FileSize = 0, .Gap = {9, 9, 9, 9}}),
      false, 1, 1, 8, BI_RGB, 2, 0xFFFFFF, {1, 0, 0, 0});
  // ClrUsed 0 asks for 256 entries, but the offset follows two, so only two are read.
  Add(c, "pixel offset inside the table shortens it",
      File(InfoHeader({.Width = 1, .Height = 1, .Bits = 8}), bw, {1, 0, 0, 0}), false, 1, 1, 8,
      BI_RGB, 2, 0xFFFFFF, {1, 0, 0, 0});
  // A 4-bit core file implies 16 three-byte entries. Three are given and the 13 zeroed gap entries
  // make up the rest, so the last entry is black and the offset 14 + 12 + 48 points at the pixels.
  Add(c, "core header, 4 bpp, 3-byte table",
      File(CoreHeader(3, 1, 4), Table({0x010203, 0x040506, 0x0708FF}, 3), {0x12, 0x30, 0, 0},
           {.OffBits = 14 + 12 + 16 * 3, .Gap = Bytes(13 * 3, 0)}),
      false, 3, 1, 4, BI_RGB, 16, 0x000000, {0x12, 0x30, 0, 0});
  // Without an offset field, the table length comes from ClrUsed and the pixels follow it
  // directly.
  Add(c, "packed DIB, 8 bpp with 2 colours used",
      Packed(InfoHeader({.Width = 2, .Height = 1, .Bits = 8, .ClrUsed = 2}), bw, {1, 0, 0, 0}),
      true, 2, 1, 8, BI_RGB, 2, 0xFFFFFF, {1, 0, 0, 0});
  Add(c, "packed DIB, bit fields",
      Packed(InfoHeader({.Width = 1, .Height = 1, .Bits = 16, .Compression = BI_BITFIELDS}),
             Masks(0xF800, 0x07E0, 0x001F), {0x34, 0x12, 0, 0}),
      true, 1, 1, 16, BI_BITFIELDS, 0, 0, {0x34, 0x12, 0, 0}, {0xF800, 0x07E0, 0x001F});
  return c;
}

TEST(BmpCodec, ReadsEveryLayout) {
  for (const ReadCase& rc : ReadCases()) {
    SCOPED_TRACE(rc.Name);
    size_t consumed = 0;
    TDibImage dib;
    ASSERT_NO_THROW(dib = rc.Packed ? DecodePackedDib(rc.Data, &consumed)
                                    : DecodeBmp(rc.Data, &consumed));
    // Every decode reports a 40-byte header with one plane, whatever header the input used.
    EXPECT_EQ(dib.Header.biSize, 40u);
    EXPECT_EQ(dib.Header.biPlanes, 1);
    EXPECT_EQ(dib.Width(), rc.Width);
    EXPECT_EQ(dib.Height(), rc.Height);
    EXPECT_EQ(dib.BitCount(), rc.Bits);
    EXPECT_EQ(dib.Header.biCompression, rc.Compression);
    // biSizeImage equals the bottom-up block size with padding, RLE input included.
    EXPECT_EQ(dib.Header.biSizeImage, rc.Pixels.size());
    EXPECT_EQ(dib.Header.biClrUsed, rc.ColorCount);
    ASSERT_EQ(dib.Colors.size(), rc.ColorCount);
    if (rc.ColorCount > 0) {
      const RGBQUAD& q = dib.Colors.back();
      EXPECT_EQ(uint32_t(q.rgbRed) << 16 | q.rgbGreen << 8 | q.rgbBlue, rc.LastColor);
      EXPECT_EQ(q.rgbReserved, 0);
    }
    EXPECT_EQ(std::vector<DWORD>(dib.Masks, dib.Masks + 3), rc.Masks);
    EXPECT_EQ(dib.Bits, rc.Pixels);
    // consumed counts every byte the decoder used, here the whole input.
    EXPECT_EQ(consumed, rc.Data.size());
    // Stream reads are checked for file cases only.
    if (rc.Packed) continue;
    // Through a stream that is read and one whose memory is decoded where
    // it lies, into the image's Bits and into a block of the caller's (zero
    // filled, as run-length data need): the same pixels, the stream left
    // after the image.
    TVectorStream read;
    read.Data = rc.Data;
    TMemoryStream held;
    held.WriteBuffer(rc.Data.data(), static_cast<int32_t>(rc.Data.size()));
    for (TStream* s : {static_cast<TStream*>(&read), static_cast<TStream*>(&held)}) {
      s->SetPosition(0);
      EXPECT_EQ(ReadBmp(*s).Bits, rc.Pixels);
      EXPECT_EQ(s->GetPosition(), static_cast<int64_t>(rc.Data.size()));
      s->SetPosition(0);
      Bytes block;
      int asked = 0;
      // With a callback, ReadBmp asks it for the pixel block once the header and table are known,
      // decodes into that block and returns an image with empty Bits.
      const TDibImage header = ReadBmp(*s, [&](const TDibImage& image) {
        ++asked;
        EXPECT_EQ(image.Colors.size(), rc.ColorCount);
        block.assign(static_cast<size_t>(image.RowBytes() * image.Height()), 0);
        return block.data();
      });
      // No block is asked for when the image has no pixels.
      EXPECT_EQ(asked, rc.Pixels.empty() ? 0 : 1);
      EXPECT_TRUE(header.Bits.empty());
      EXPECT_EQ(header.Width(), rc.Width);
      EXPECT_EQ(block, rc.Pixels);
      EXPECT_EQ(s->GetPosition(), static_cast<int64_t>(rc.Data.size()));
    }
  }
}

// Two images one after the other: each read leaves the stream right after
// its image, whether the file-size field is set or 0.
TEST(BmpCodec, StreamReadStopsAtTheImageEnd) {
  // Two files back to back, then a lone 0x55 byte.
  TVectorStream s;
  const Bytes first =
      File(InfoHeader({.Width = 1, .Height = 1, .Bits = 24}), {}, {1, 2, 3, 0}, {.FileSize = 0});
  const Bytes second = File(InfoHeader({.Width = 2, .Height = 1, .Bits = 8, .ClrUsed = 2}),
                            Table({0, 0xFFFFFF}), {1, 0, 0, 0});
  s.Data = first;
  s.Data.insert(s.Data.end(), second.begin(), second.end());
  s.Data.push_back(0x55);

  // The first file's size field is 0, so the reader must find the image's end from its headers
  // alone.
  const TDibImage a = ReadBmp(s);
  EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(first.size()));
  EXPECT_EQ(a.BitCount(), 24);
  EXPECT_EQ(a.Bits, (Bytes{1, 2, 3, 0}));
  const TDibImage b = ReadBmp(s);
  EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(first.size() + second.size()));
  EXPECT_EQ(b.BitCount(), 8);
  EXPECT_EQ(b.Colors.size(), 2u);
  // One byte is too short for a file header.
  EXPECT_THROW(ReadBmp(s), EInvalidGraphic);  // the one byte left is no image
}

// A small image at the start of a huge stream costs a small read: the
// headers tell how much of the stream the image takes.
TEST(BmpCodec, StreamReadTakesWhatTheHeadersSay) {
  // 2 x 2 at 24 bits: rows of six bytes padded to eight, 16 in all.
  const Bytes plain =
      File(InfoHeader({.Width = 2, .Height = 2, .Bits = 24}), {}, Bytes(16, 7), {.FileSize = 0});
  const Bytes codes = {2, 1, 0, 0, 2, 1, 0, 1};
  // Two runs of two 1s with an end of line between, then end of bitmap. SizeImage gives the code
  // length, so the reader knows where the codes stop.
  const Bytes rle = File(InfoHeader({.Width = 2,
                                     .Height = 2,
                                     .Bits = 8,
                                     .Compression = BI_RLE8,
                                     .SizeImage = uint32_t(codes.size())}),
                         GreyTable(2), codes, {.FileSize = 0});
  for (const Bytes* image : {&plain, &rle}) {
    TVectorStream s;
    s.Data = *image;
    // 400 MB of zeros follow the image; reading them would show in BytesRead.
    s.Tail = int64_t{400} << 20;
    const TDibImage dib = ReadBmp(s);
    EXPECT_EQ(dib.Width(), 2);
    EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(image->size()));
    // Less than 4 KB is read for an image of a few dozen bytes.
    EXPECT_LT(s.BytesRead, 4096);
  }
}


// ---------------------------------------------------------------------------
// Hostile data.

struct BadCase {
  const char* Name;
  Bytes Data;
  const char* Error;  // part of the message
  bool Packed = false;
};

// An RLE8 file with a two-entry grey table and the given codes.
Bytes Rle8(int32_t width, int32_t height, const Bytes& codes) {
  return File(InfoHeader({.Width = width, .Height = height, .Bits = 8, .Compression = BI_RLE8}),
              GreyTable(2), codes);
}

// Each case pairs input data with a part of the message it must raise.
std::vector<BadCase> BadCases() {
  const Bytes px = {1, 2, 3, 0};
  auto info24 = [&](Info i) {
    i.Bits = 24;
    return File(InfoHeader(i), {}, px);
  };
  // Changes the second signature byte.
  Bytes badSignature = info24({});
  badSignature[1] = 'A';
  Bytes shortInfo = info24({});
  // Keeps the 14-byte file header and 20 of the 40 information header bytes.
  shortInfo.resize(14 + 20);
  // A file header followed by a header size of 20, zero padded to 60 bytes.
  Bytes oddHeader = Writer().U16(0x4D42).U32(0).U32(0).U32(0).U32(20).B;
  oddHeader.resize(60, 0);
  const Info bf16{.Bits = 16, .Compression = BI_BITFIELDS};

  // RLE traces: runs of 3 and 2 add up past width 4. "Run past the image" ends the only row and
  // then runs on row 1. "Delta past the image" moves three rows up in a two-row image, and "delta
  // past the row" moves five columns right in a four-wide one. A SizeImage of 2 leaves only the
  // codes 2, 1, too few for a row of four. In "odd byte", 4, 1 fills row 0 of two and a lone 0
  // follows.
  return {
      {"empty", {}, "file header truncated"},
      {"signature", badSignature, "not a bitmap file"},
      {"header size 20", oddHeader, "unsupported information header size"},
      {"header cut short", shortInfo, "information header truncated"},
      {"huge width", info24({.Width = 100000}), "image dimensions too large"},
      {"huge top-down height", info24({.Height = -100000}), "image dimensions too large"},
      {"lowest height", info24({.Height = INT32_MIN}), "image dimensions too large"},
      {"pixel block over the limit", info24({.Width = 60000, .Height = 60000}), "image too large"},
      {"RLE block over the limit", Rle8(60000, 60000, {0, 1}), "image too large"},
      {"RLE codes too few for the size", Rle8(16000, 16000, {0, 0, 0, 1}), "RLE data too short"},
      {"negative width", info24({.Width = -1}), "negative width"},
      {"257 colours", File(InfoHeader({.ClrUsed = 257}), GreyTable(256), px),
       "more than 256 colours"},
      {"colour count overflow", info24({.ClrUsed = 0xFFFFFFFF}), "more than 256 colours"},
      {"colour table cut short", File(InfoHeader({.Bits = 8}), GreyTable(10), {}, {.OffBits = 0}),
       "colour table truncated"},
      {"pixel offset beyond the data", File(InfoHeader({.Bits = 24}), {}, px, {.OffBits = 1000}),
       "pixel offset beyond the data"},
      {"pixel offset inside the header", File(InfoHeader({.Bits = 24}), {}, px, {.OffBits = 20}),
       "pixel offset inside the headers"},
      {"pixels cut short", File(InfoHeader({.Width = 2, .Height = 2, .Bits = 24}), {}, Bytes(10)),
       "pixel data truncated"},
      {"0 planes", info24({.Planes = 0}), "plane count"},
      {"2 bits", File(InfoHeader({.Bits = 2}), GreyTable(4), px), "unsupported bit depth"},
      {"core header at 32 bits", File(CoreHeader(1, 1, 32), {}, px), "unsupported bit depth"},
      {"JPEG compression", info24({.Compression = 4}), "unsupported compression"},
      {"RLE8 at 4 bits", File(InfoHeader({.Bits = 4, .Compression = BI_RLE8}), GreyTable(16), px),
       "RLE8 data need"},
      {"RLE4 at 8 bits", File(InfoHeader({.Bits = 8, .Compression = BI_RLE4}), GreyTable(2), px),
       "RLE4 data need"},
      {"bit fields at 24 bits", info24({.Compression = BI_BITFIELDS}), "bit fields need"},
      {"bit-field masks cut short", File(InfoHeader(bf16), Bytes(8), {}, {.OffBits = 0}),
       "bit-field masks truncated"},
      {"overlapping masks", File(InfoHeader(bf16), Masks(0xF800, 0x0FE0, 0x1F), px),
       "invalid bit-field masks"},
      {"mask with a gap", File(InfoHeader(bf16), Masks(0xE800, 0x07E0, 0x1F), px),
       "invalid bit-field masks"},
      {"empty mask", File(InfoHeader(bf16), Masks(0, 0x07E0, 0x1F), px), "invalid bit-field masks"},
      {"mask wider than the pixel", File(InfoHeader(bf16), Masks(0x1F0000, 0x07E0, 0x1F), px),
       "invalid bit-field masks"},
      {"top-down RLE",
       File(InfoHeader({.Height = -1, .Compression = BI_RLE8}), GreyTable(2), {1, 1, 0, 1}),
       "cannot be stored top-down"},
      {"RLE8 run past the row", Rle8(4, 1, {5, 1, 0, 1}), "past the end of a row"},
      {"RLE8 absolute run past the row", Rle8(4, 1, {0, 5, 1, 1, 1, 1, 1, 0, 0, 1}),
       "past the end of a row"},
      {"RLE8 runs adding up past the row", Rle8(4, 1, {3, 1, 2, 1, 0, 1}), "past the end of a row"},
      {"RLE4 run past the row",
       File(InfoHeader({.Width = 8, .Bits = 4, .Compression = BI_RLE4}), GreyTable(16),
            {9, 0x11, 0, 1}),
       "past the end of a row"},
      {"RLE run past the image", Rle8(4, 1, {1, 1, 0, 0, 1, 1, 0, 1}), "past the end of the image"},
      {"RLE delta past the image", Rle8(4, 2, {0, 2, 0, 3, 0, 1}), "delta past the image"},
      {"RLE delta past the row", Rle8(4, 2, {0, 2, 5, 0, 0, 1}), "delta past the image"},
      {"RLE stops early", Rle8(4, 2, {4, 1}), "RLE data truncated"},
      {"RLE absolute run cut short", Rle8(4, 1, {0, 4, 1, 2}), "RLE data truncated"},
      {"RLE delta cut short", Rle8(4, 1, {0, 2, 1}), "RLE data truncated"},
      {"RLE odd byte at the end", Rle8(4, 2, {4, 1, 0}), "RLE data truncated"},
      {"RLE limited by the image size field",
       File(InfoHeader({.Width = 4, .Compression = BI_RLE8, .SizeImage = 2}), GreyTable(2),
            {2, 1, 2, 1, 0, 1}),
       "RLE data truncated"},
      {"packed table cut short", Packed(InfoHeader({.Bits = 8}), GreyTable(3), {}),
       "colour table truncated", true},
  };
}

TEST(BmpCodec, HostileDataRaiseInvalidGraphic) {
  for (const BadCase& bc : BadCases()) {
    SCOPED_TRACE(bc.Name);
    const std::string message = ErrorOf(bc.Data, bc.Packed);
    // Every message must start with the common prefix and contain the case's part.
    EXPECT_EQ(message.rfind("Bitmap image is not valid", 0), 0u) << message;
    EXPECT_NE(message.find(bc.Error), std::string::npos) << message;
  }
}

// Past the small-picture allowance run-length data must describe the
// image (a few codes declaring a huge one are among the bad cases); a large
// picture coded in full loads.
TEST(BmpCodec, LargeRleImageCodedInFullLoads) {
  // 8192 x 4096 at 8 bits is 32 M pixels.
  const int32_t width = 8192, height = 4096;  // 32 M pixels
  Writer codes;
  for (int32_t y = 0; y < height; ++y) {
    // 64 runs of 128 pixels per row with value y & 1, then end of line. End of bitmap follows the
    // last row.
    for (int32_t x = 0; x < width; x += 128) codes.U8(128).U8(y & 1);
    codes.U8(0).U8(0);
  }
  codes.U8(0).U8(1);
  const TDibImage dib = DecodeBmp(Rle8(width, height, codes.B));
  ASSERT_EQ(dib.Height(), height);
  // Row 0 is the bottom row, y 0, value 0. Row 4095 has value 1.
  EXPECT_EQ(dib.Row(0)[width - 1], 0);
  EXPECT_EQ(dib.Row(height - 1)[0], 1);
}

// A picture's pixels take no more than the memory the runtime reports
// available (less its reserve) nor the decoding cap: past either, decoding
// raises EOutOfMemory before allocating; with the limits back it decodes.
TEST(BmpCodec, PixelsNeverTakeMoreThanTheMemoryThereIs) {
  // Puts the memory limits back on leaving, even if the test stops early, so later tests decode
  // under them.
  struct Limits {
    ~Limits() {
      SetReportedAvailableMemory(0);
      SetDecodeMemoryCap(uint64_t{4} << 30);
    }
  } restore;
  // 600 x 600 x 3 is 1,080,000 bytes, with rows of 1800 bytes needing no padding. That is above
  // both limits set below.
  const Bytes file = EncodeBmp(MakeDibImage(600, 600, 24));  // about 1 MB of pixels
  for (const bool byCap : {false, true}) {
    SCOPED_TRACE(byCap ? "cap" : "available memory");
    // 3 << 18 is 786,432 bytes.
    if (byCap)
      SetDecodeMemoryCap(uint64_t{3} << 18);  // 768 KB
    else
      SetReportedAvailableMemory(uint64_t{1} << 20);  // 1 MB, 768 KB of it usable
    EXPECT_THROW(DecodeBmp(file), EOutOfMemory);
    // Back to the values the destructor restores, under which the same file decodes.
    SetReportedAvailableMemory(0);
    SetDecodeMemoryCap(uint64_t{4} << 30);
    EXPECT_EQ(DecodeBmp(file).Height(), 600);
  }
}

// Every prefix of a valid file is refused cleanly, never read past. (An
// uncompressed file may lose its last row's padding and complete RLE data
// their end code with its padding, so those prefixes stop a little short.)
TEST(BmpCodec, TruncatedFilesRaise) {
  for (const ReadCase& rc : ReadCases()) {
    SCOPED_TRACE(rc.Name);
    const bool rle = std::string(rc.Name).starts_with("RLE");
    // Prefixes shorter than the size minus 4, or minus 3 for RLE cases, must throw. For the 1bpp
    // case, 14 + 40 + 8 + 8 = 70 bytes, so prefixes 0 to 65 are tried.
    const size_t limit = rc.Data.size() - (rle ? 3 : 4);
    for (size_t n = 0; n < limit; ++n) {
      const Bytes prefix(rc.Data.begin(), rc.Data.begin() + n);
      EXPECT_THROW(rc.Packed ? DecodePackedDib(prefix) : DecodeBmp(prefix), EInvalidGraphic)
          << "prefix of " << n;
    }
  }
}

// ---------------------------------------------------------------------------
// Writing.

struct RoundTrip {
  int32_t Bits;
  int32_t Width, Height;
  size_t Colors;
  std::vector<DWORD> Masks;  // empty: the defaults
  DWORD Compression;         // expected in the written header
};

TEST(BmpCodec, WriteThenReadRoundTrips) {
  const RoundTrip trips[] = {
      {1, 13, 3, 2, {}, BI_RGB},
      {4, 5, 3, 16, {}, BI_RGB},
      {4, 5, 3, 5, {}, BI_RGB},  // a short table
      {8, 5, 3, 256, {}, BI_RGB},
      {16, 5, 3, 0, {}, BI_RGB},
      {16, 5, 3, 0, {0xF800, 0x07E0, 0x001F}, BI_BITFIELDS},
      {24, 5, 3, 0, {}, BI_RGB},
      {24, 5, 3, 3, {}, BI_RGB},  // an optional table on a true-colour image
      {32, 5, 3, 0, {}, BI_RGB},
      {32, 5, 3, 0, {0xFF, 0xFF00, 0xFF0000}, BI_BITFIELDS},
      {24, 0, 0, 0, {}, BI_RGB},  // empty
  };
  // A fixed seed makes every run write the same images.
  std::mt19937 rng(12345);
  for (const RoundTrip& t : trips) {
    SCOPED_TRACE(testing::Message() << t.Bits << " bpp, " << t.Colors << " colours, "
                                    << t.Masks.size() << " masks, " << t.Width << "x" << t.Height);
    TDibImage dib = MakeDibImage(t.Width, t.Height, t.Bits);
    // Random bytes fill the padding too, and ExpectSameImage compares the whole block, so padding
    // must survive the round trip.
    for (uint8_t& b : dib.Bits) b = static_cast<uint8_t>(rng());
    for (size_t i = 0; i < t.Colors; ++i)
      dib.Colors.push_back({uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0});
    dib.Header.biClrUsed = static_cast<DWORD>(t.Colors);
    // A value distinct from ClrUsed, which ExpectSameImage checks through the header bytes.
    dib.Header.biClrImportant = static_cast<DWORD>(t.Colors / 2);
    dib.Header.biXPelsPerMeter = 2835;
    dib.Header.biYPelsPerMeter = 3780;
    if (!t.Masks.empty()) {
      std::copy(t.Masks.begin(), t.Masks.end(), dib.Masks);
      dib.Header.biCompression = BI_BITFIELDS;
    }

    const Bytes file = EncodeBmp(dib);
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER bi;
    // Copied out of the byte vector, since the headers sit at offsets 0 and 14 with no alignment.
    std::memcpy(&fh, file.data(), sizeof fh);
    std::memcpy(&bi, file.data() + 14, sizeof bi);
    // Copies: the packed header's fields cannot be bound to references.
    const WORD type = fh.bfType;
    const DWORD size = fh.bfSize, offBits = fh.bfOffBits;
    EXPECT_EQ(type, 0x4D42);
    EXPECT_EQ(size, file.size());
    // BI_BITFIELDS adds three four-byte masks after the 40-byte header.
    const size_t masks = t.Compression == BI_BITFIELDS ? 12 : 0;
    // For 1 bit with 2 colours: 14 + 40 + 0 + 8 = 62.
    EXPECT_EQ(offBits, 14 + 40 + masks + 4 * t.Colors);
    // The pixels end the file, with nothing after them.
    EXPECT_EQ(file.size(), offBits + dib.Bits.size());
    EXPECT_EQ(bi.biSize, 40u);
    EXPECT_EQ(bi.biCompression, t.Compression);
    EXPECT_EQ(bi.biClrUsed, t.Colors);

    ExpectSameImage(DecodeBmp(file), dib);

    // The same through a stream, written after some other data.
    TVectorStream s;
    // Three bytes already in the stream. Writing at Pos 3 must leave them alone and add exactly
    // the bytes EncodeBmp gives.
    s.Data = {7, 7, 7};
    s.Pos = 3;
    WriteBmp(s, dib);
    EXPECT_EQ(Bytes(s.Data.begin() + 3, s.Data.end()), file);
    s.Pos = 3;
    ExpectSameImage(ReadBmp(s), dib);
    // The read stops at the end of the written image.
    EXPECT_EQ(s.Pos, static_cast<int64_t>(s.Data.size()));
  }
}

TEST(BmpCodec, WritingAnInconsistentImageRaises) {
  struct Case {
    const char* Name;
    TDibImage Dib;
  };
  std::vector<Case> cases;
  // Each case breaks one rule of an otherwise valid image.
  cases.push_back({"pixel block too short", MakeDibImage(3, 3, 8)});
  cases.back().Dib.Bits.pop_back();
  cases.push_back({"17 colours at 4 bits", MakeDibImage(1, 1, 4)});
  cases.back().Dib.Colors.resize(17);
  cases.push_back({"257 colours at 24 bits", MakeDibImage(1, 1, 24)});
  cases.back().Dib.Colors.resize(257);
  cases.push_back({"overlapping masks", MakeDibImage(1, 1, 16)});
  cases.back().Dib.Masks[1] = 0x7C00;
  cases.push_back({"3 bits", MakeDibImage(1, 1, 8)});
  cases.back().Dib.Header.biBitCount = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW(EncodeBmp(c.Dib), EInvalidGraphic);
  }
  // MakeDibImage itself refuses width 70000 and a depth of 2 bits.
  EXPECT_THROW(MakeDibImage(70000, 1, 8), EInvalidGraphic);
  EXPECT_THROW(MakeDibImage(1, 1, 2), EInvalidGraphic);
}

// Zero masks on a hand-made 16- or 32-bit image mean the defaults.
TEST(BmpCodec, UnsetMasksAreWrittenAsPlainRgb) {
  TDibImage dib = MakeDibImage(2, 2, 16);
  std::fill(dib.Masks, dib.Masks + 3, 0);
  const Bytes file = EncodeBmp(dib);
  // Byte 30 is the low byte of biCompression: 14 file header bytes plus 16 into the information
  // header.
  EXPECT_EQ(file[30], BI_RGB);
  const TDibImage back = DecodeBmp(file);
  // Decoding fills in the 5-5-5 default red mask.
  EXPECT_EQ(back.Masks[0], 0x7C00u);
}

// ---------------------------------------------------------------------------
// Cross-check with files written by ImageMagick.

Bytes ReadFile(const std::string& p) {
  const std::string text = ztest::ReadFile(p);
  return Bytes(text.begin(), text.end());
}

// A mask's shift is its count of trailing zeros and its width its count of set bits; the two
// describe the channel only for contiguous masks, like those read here.
int MaskShift(DWORD m) { return std::countr_zero(m); }
int MaskWidth(DWORD m) { return std::popcount(m); }

// The colour of pixel (x, y), y counted from the top, as RGBA; channels
// narrower than 8 bits come back in the top bits, with Precision set to
// their width.
struct Pixel {
  uint8_t C[4];
  int Precision[3] = {8, 8, 8};
};

Pixel PixelAt(const TDibImage& dib, int32_t x, int32_t y) {
  // y counts from the top, while Row counts stored bottom-up rows.
  const uint8_t* row = dib.Row(dib.Height() - 1 - y);
  // Alpha stays 255 unless a 32-bit pixel supplies it.
  Pixel p{{0, 0, 0, 255}};
  const int bits = dib.BitCount();
  if (bits <= 8) {
    const int perByte = 8 / bits;
    const uint8_t byte = row[x / perByte];
    // The leftmost pixel is in the highest bits. At 4 bits, x 3 gives byte 1 and shift 8 - 4 * 2 =
    // 0, the low nibble.
    const int shift = 8 - bits * (x % perByte + 1);
    const size_t index = (byte >> shift) & ((1 << bits) - 1);
    EXPECT_LT(index, dib.Colors.size());
    // An index past the table fails the check above and leaves the pixel black.
    if (index >= dib.Colors.size()) return p;
    const RGBQUAD& q = dib.Colors[index];
    p.C[0] = q.rgbRed, p.C[1] = q.rgbGreen, p.C[2] = q.rgbBlue;
  } else if (bits == 24) {
    // 24-bit pixels are stored blue, green, red.
    p.C[0] = row[3 * x + 2], p.C[1] = row[3 * x + 1], p.C[2] = row[3 * x];
  } else {
    uint32_t v = 0;
    // Copies the pixel's 2 or 4 bytes into v, starting at byte offset x * bits / 8.
    std::memcpy(&v, row + x * bits / 8, bits / 8);
    for (int c = 0; c < 3; ++c) {
      const DWORD m = dib.Masks[c];
      const int w = MaskWidth(m);
      const uint32_t value = (v & m) >> MaskShift(m);
      // Narrow channels move to the top bits, so a 5-bit 0x1F becomes 0xF8. Wider ones keep their
      // top 8 bits.
      p.C[c] = static_cast<uint8_t>(w >= 8 ? value >> (w - 8) : value << (8 - w));
      p.Precision[c] = std::min(w, 8);
    }
    // Alpha for 32 bits is the top byte, whatever the masks say.
    if (bits == 32) p.C[3] = static_cast<uint8_t>(v >> 24);
  }
  return p;
}

struct MagickCase {
  const char* Name;
  std::vector<std::string> Options;  // between the source and the output
  const char* Format;                // BMP3 (40-byte header), BMP2 (core), BMP (V4/V5)
  int Bits;
  DWORD FileCompression;
  bool Alpha = false;
};

TEST(BmpCodec, ReadsWhatImageMagickWrites) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const ztest::TTempFolder dir;

  const MagickCase cases[] = {
      {"1 bit", {"-monochrome", "-compress", "None"}, "BMP3", 1, BI_RGB},
      {"4 bits", {"-colors", "16", "-type", "Palette", "-compress", "None"}, "BMP3", 4, BI_RGB},
      {"8 bits", {"-colors", "200", "-type", "Palette", "-compress", "None"}, "BMP3", 8, BI_RGB},
      {"RLE8", {"-colors", "5", "-type", "Palette", "-compress", "RLE"}, "BMP3", 8, BI_RLE8},
      {"24 bits", {"-type", "TrueColor"}, "BMP3", 24, BI_RGB},
      {"16 bits 5-6-5",
       {"-type", "TrueColor", "-define", "bmp:subtype=RGB565"},
       "BMP",
       16,
       BI_BITFIELDS},
      {"16 bits 5-5-5",
       {"-type", "TrueColor", "-define", "bmp:subtype=RGB555"},
       "BMP",
       16,
       BI_BITFIELDS},
      {"32 bits with alpha",
       {"-alpha", "set", "-channel", "A", "-fx", "(i+j)/20", "+channel"},
       "BMP",
       32,
       BI_BITFIELDS,
       true},
      {"core 1 bit", {"-monochrome"}, "BMP2", 1, BI_RGB},
      {"core 4 bits", {"-colors", "16", "-type", "Palette"}, "BMP2", 4, BI_RGB},
      {"core 8 bits", {"-colors", "200", "-type", "Palette"}, "BMP2", 8, BI_RGB},
      {"core 24 bits", {"-type", "TrueColor"}, "BMP2", 24, BI_RGB},
  };
  const int width = 13, height = 7;
  int n = 0;
  for (const MagickCase& mc : cases) {
    SCOPED_TRACE(mc.Name);
    const std::string path = dir / ("case" + std::to_string(n++) + ".bmp");
    // A 13 x 7 image of seeded random noise, given the case's options and written in the case's
    // format.
    std::vector<std::string> args = {
        "convert", "-size", std::to_string(width) + "x" + std::to_string(height),
        "-seed",   "7",     "xc:",
        "+noise",  "Random"};
    args.insert(args.end(), mc.Options.begin(), mc.Options.end());
    args.push_back(std::string(mc.Format) + ":" + path);
    ASSERT_EQ(ztest::RunProgram(args).Status, 0) << "convert could not write " << path;
    // Reference pixels: convert reads the file back and writes raw 8-bit RGBA, four bytes per
    // pixel, top row first.
    const ztest::TRun ref = ztest::RunProgram({"convert", path, "-depth", "8", "rgba:-"});
    ASSERT_EQ(ref.Status, 0);
    ASSERT_EQ(ref.Output.size(), size_t{width} * height * 4);

    const Bytes file = ReadFile(path);
    ASSERT_GE(file.size(), 34u);
    // The low 16 bits of the header size. Core headers (12 bytes) have no compression field at
    // byte 30, so they skip the check.
    const uint32_t headerSize = file[14] | file[15] << 8;
    if (headerSize != 12) {
      ASSERT_EQ(file[30], mc.FileCompression) << "not the layout meant";
    }
    TDibImage dib;
    ASSERT_NO_THROW(dib = DecodeBmp(file));
    ASSERT_EQ(dib.Width(), width);
    ASSERT_EQ(dib.Height(), height);
    ASSERT_EQ(dib.BitCount(), mc.Bits);
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const Pixel got = PixelAt(dib, x, y);
        const auto* want = reinterpret_cast<const uint8_t*>(&ref.Output[(y * width + x) * 4]);
        for (int c = 0; c < 3; ++c) {
          // Only the top Precision bits of each channel are compared, because PixelAt leaves the
          // rest zero; a 5-bit channel keeps 0xF8.
          const uint8_t keep = static_cast<uint8_t>(0xFF << (8 - got.Precision[c]));
          if ((got.C[c] & keep) != (want[c] & keep)) ++mismatches;
        }
        // Alpha is compared only in the alpha case. Elsewhere PixelAt gives 255, or the top byte
        // for 32 bits.
        if (mc.Alpha && got.C[3] != want[3]) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
