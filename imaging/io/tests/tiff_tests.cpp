// The TIFF reader: directory walks, byte orders, tags into the parameters,
// the row conversions, strips, tiles and planes, and files made by peers.
#include <gtest/gtest.h>

#include <map>

#include "imaging/core/px_mask.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/tiff_codec.h"
#include "imaging_io_test_support.h"

using namespace imaging;
using namespace iotest;

namespace {

// One directory entry: numbers, or bytes for ASCII and UNDEFINED values.
struct TTag {
  // TIFF tag number, written as the entry's first 16-bit field.
  Word Tag;
  // TIFF field type as the helpers below set it: 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 7
  // UNDEFINED. ValueBytes writes type 3 values as 16 bits and every other type as 32 bits.
  Word Type;
  // Numeric values. A RATIONAL holds numerator then denominator, so its entry count is half this
  // size.
  std::vector<Cardinal> Values;
  // Raw value bytes. When not empty they are written as they stand, and the entry count is their
  // length.
  std::string Bytes;
};
// One directory and its pixel data. Tags need not be sorted, because Build sorts them by tag
// number.
struct TPage {
  std::vector<TTag> Tags;
  std::string Strip;  // StripOffsets/StripByteCounts are added for it
};

// Short, Long, Rational and Undefined fill in the type and values. Ascii adds a terminating NUL,
// so Ascii(269, "abc") has a count of 4 and fits inside the entry.
TTag Short(Word Tag, std::vector<Cardinal> V) { return {Tag, 3, std::move(V), {}}; }
TTag Long(Word Tag, std::vector<Cardinal> V) { return {Tag, 4, std::move(V), {}}; }
TTag Ascii(Word Tag, const std::string& S) { return {Tag, 2, {}, S + std::string(1, '\0')}; }
TTag Rational(Word Tag, Cardinal Num, Cardinal Den) { return {Tag, 5, {Num, Den}, {}}; }
TTag Undefined(Word Tag, const std::string& S) { return {Tag, 7, {}, S}; }

// A TIFF file of the pages, in either byte order; offsets count from the
// file's first byte.
class TTiffBuilder {
 public:
  // Intel selects little-endian ("II") output; otherwise every 16- and 32-bit field is written
  // big-endian ("MM").
  explicit TTiffBuilder(bool Intel) : FIntel(Intel) {}

  // Lays out the 8-byte header, then every page's strip (each padded to an even length), then each
  // page's directory followed by its out-of-line values. Link always holds the position of the
  // offset still to be patched: first the header's first-directory field at 4, then each
  // directory's next-directory field. The last one is left 0, so the chain ends there.
  std::string Build(std::vector<TPage> Pages) {
    FOut = FIntel ? "II" : "MM";
    // 42 is the TIFF magic number. It follows the byte-order mark and is itself written in the
    // chosen order.
    Put16(42);
    // Placeholder for the first directory offset. Patch32 fills it in once the first directory's
    // position is known.
    Put32(0);
    std::vector<Cardinal> StripAt;
    for (const TPage& P : Pages) {
      StripAt.push_back(Cardinal(FOut.size()));
      FOut += P.Strip;
      // Keeps each strip, and therefore the directory that follows, at an even offset.
      if (FOut.size() % 2 != 0) FOut += '\0';
    }
    size_t Link = 4;
    for (size_t i = 0; i < Pages.size(); ++i) {
      auto Tags = Pages[i].Tags;
      // A page with an empty strip gets no strip tags. The EXIF test relies on this to build a
      // directory of metadata only.
      if (!Pages[i].Strip.empty()) {
        // 273 is StripOffsets and 279 is StripByteCounts, each a single LONG. A page that passes
        // its own 273/279 ends up with two entries for each tag.
        Tags.push_back(Long(273, {StripAt[i]}));
        Tags.push_back(Long(279, {Cardinal(Pages[i].Strip.size())}));
      }
      // Directory entries must be in ascending tag order. stable_sort keeps duplicate tags in the
      // order given, so a page's own entries stay ahead of the ones added above.
      std::stable_sort(Tags.begin(), Tags.end(),
                       [](const TTag& a, const TTag& b) { return a.Tag < b.Tag; });
      const auto IfdAt = Cardinal(FOut.size());
      Patch32(Link, IfdAt);
      Put16(Word(Tags.size()));
      std::vector<std::pair<size_t, std::string>> Later;
      for (const TTag& T : Tags) {
        Put16(T.Tag);
        Put16(T.Type);
        std::string Value = ValueBytes(T);
        // The count is in values, not bytes. For example, Rational(282, 600, 2) has count 1 but
        // needs 8 bytes, so its value goes out of line. Short(297, {3, 9}) has count 2 in 4 bytes
        // and stays inline.
        const Cardinal Count = T.Bytes.empty() ? Cardinal(T.Type == 5 ? T.Values.size() / 2
                                                                      : T.Values.size())
                                               : Cardinal(T.Bytes.size());
        Put32(Count);
        // A value of 4 bytes or fewer lies in the entry's offset field, left-aligned and padded
        // with zeros.
        if (Value.size() <= 4) {
          Value.resize(4, '\0');
          FOut += Value;
        } else {
          // Remembers where the offset field is. The value's real position is known only after the
          // next-directory link has been written.
          Later.emplace_back(FOut.size(), Value);
          Put32(0);
        }
      }
      // This directory's next-directory field. The next page patches it; after the last page it
      // stays 0.
      Link = FOut.size();
      Put32(0);
      // Out-of-line values follow the link, each padded to an even offset, and their entries are
      // patched to point at them.
      for (auto& [At, Value] : Later) {
        Patch32(At, Cardinal(FOut.size()));
        FOut += Value;
        if (FOut.size() % 2 != 0) FOut += '\0';
      }
    }
    return FOut;
  }

 private:
  // Encodes Values in the builder's byte order. It swaps FOut out so that Put16/Put32 append to an
  // empty string, then swaps back, which leaves the encoded bytes in Saved.
  std::string ValueBytes(const TTag& T) {
    if (!T.Bytes.empty()) return T.Bytes;
    std::string Saved;
    std::swap(Saved, FOut);
    for (const Cardinal v : T.Values)
      T.Type == 3 ? Put16(Word(v)) : Put32(v);
    std::swap(Saved, FOut);
    return Saved;
  }
  // Little-endian writes the low byte first and big-endian the high byte first. For example, 42
  // becomes "*\0" in Intel order and "\0*" in Motorola order.
  void Put16(Word v) {
    FOut += char(FIntel ? v & 0xFF : v >> 8);
    FOut += char(FIntel ? v >> 8 : v & 0xFF);
  }
  // Built from two Put16 calls. The halves are swapped for Intel order, so 0x00010002 becomes 02
  // 00 01 00 there and 00 01 00 02 in Motorola order.
  void Put32(Cardinal v) {
    if (FIntel) {
      Put16(Word(v & 0xFFFF));
      Put16(Word(v >> 16));
    } else {
      Put16(Word(v >> 16));
      Put16(Word(v & 0xFFFF));
    }
  }
  // Overwrites the 4 bytes at At with v in the file's byte order. It uses the same swap trick as
  // ValueBytes so that Put32 does the encoding. At + 4 must not exceed the output's size.
  void Patch32(size_t At, Cardinal v) {
    std::string Saved;
    std::swap(Saved, FOut);
    Put32(v);
    Saved.replace(At, 4, FOut);
    std::swap(Saved, FOut);
  }

  // Byte order of every multi-byte field written, fixed for the builder's life.
  bool FIntel;
  // The file under construction, starting from an empty string on each Build call.
  std::string FOut;
};

// A small uncompressed page: Width x Height, the given layout and samples.
TPage Page(Integer W, Integer H, Integer P, Integer S, Integer B, const std::string& Strip,
           std::vector<TTag> More = {}) {
  // Tags 256 ImageWidth, 257 ImageLength, 262 PhotometricInterpretation (P) and 277
  // SamplesPerPixel (S). BitsPerSample follows as the fifth entry, which is why a test can replace
  // Tags[4].
  TPage Pg;
  Pg.Tags = {Long(256, {Cardinal(W)}), Long(257, {Cardinal(H)}), Short(262, {Cardinal(P)}),
             Short(277, {Cardinal(S)})};
  // BitsPerSample repeats B once per sample. For example, S = 3 and B = 16 gives {16, 16, 16}.
  Pg.Tags.push_back(Short(258, std::vector<Cardinal>(size_t(S), Cardinal(B))));
  for (auto& T : More) Pg.Tags.push_back(T);
  Pg.Strip = Strip;
  return Pg;
}

// One call of ReadTIFFStream with all its outputs kept together, so each test can inspect the
// image, mask, parameters and abort flag afterwards.
struct TRead {
  TPxBitmap Image;
  std::unique_ptr<TPxMask> Mask;
  TIOParamsVals Params;
  TProgressProbe Probe;
  // Starts at -1. The tests expect the reader to replace it with the number of directories in the
  // chain.
  Integer Pages = -1;
  // Index picks the directory through Params.TiffImageIndex. Prefix puts that many filler bytes
  // before the file and starts the stream after them, so the file's offsets must count from that
  // start position. Prefix > 0 is passed as the flag that follows IgnoreAlpha.
  void Run(const std::string& File, Integer Index = 0, bool ParamsOnly = false,
           bool IgnoreAlpha = false, size_t Prefix = 0) {
    Params.TiffImageIndex = Index;
    auto S = StreamOf(AsBytes(std::string(Prefix, 'x') + File));
    S->SetPosition(int64_t(Prefix));
    ReadTIFFStream(&Image, S.get(), Pages, IgnoreAlpha, Prefix > 0, Mask, ParamsOnly,
                   Probe.Progress, &Params);
  }
  // Renders the image row by row as "r,g,b " per pixel, trailing space included, so that a whole
  // image compares as one string.
  std::string Pixels() {
    std::string Out;
    for (Integer y = 0; y < Image.GetHeight(); ++y)
      for (Integer x = 0; x < Image.GetWidth(); ++x) {
        const TPxRGBTriple c = Image.GetPixelRGB(x, y);
        Out += std::to_string(c.Red) + "," + std::to_string(c.Green) + "," +
               std::to_string(c.Blue) + " ";
      }
    return Out;
  }
};

// The two 8-bit samples of a 2 x 1 greyscale strip.
std::string Grey2x1(Byte a, Byte b) { return std::string{char(a), char(b)}; }

}  // namespace

TEST(TiffReader, PagesAndChainEnds) {
  // Two 2 x 1 grey pages. Directory indices count from 0, so index 1 is the second page.
  const std::string Two = TTiffBuilder(true).Build(
      {Page(2, 1, 1, 1, 8, Grey2x1(10, 20)), Page(2, 1, 1, 1, 8, Grey2x1(30, 40))});
  TRead Second;
  Second.Run(Two, 1);
  EXPECT_FALSE(Second.Probe.Aborted);
  EXPECT_EQ(Second.Pages, 2);
  EXPECT_EQ(Second.Params.ImageCount, 2);
  EXPECT_EQ(Second.Pixels(), "30,30,30 40,40,40 ");

  TRead Beyond;
  // An index past the last page leaves the preallocated 3 x 3 image untouched, without aborting,
  // yet the page count is still reported.
  Beyond.Image.Allocate(3, 3, pxpk24RGB);
  Beyond.Run(Two, 5);
  EXPECT_FALSE(Beyond.Probe.Aborted);
  EXPECT_EQ(Beyond.Pages, 2);
  EXPECT_EQ(Beyond.Image.GetWidth(), 3);

  // The second directory links back to itself, then to the first: both
  // walks end, each directory counted once.
  for (const Cardinal Back : {Cardinal(0), Cardinal(1)}) {
    std::string Loop = Two;
    // The builder's file is little-endian and small, so reading the two low bytes of each offset
    // is enough. Bytes 4-5 hold the first directory's offset.
    const Cardinal FirstIfd = Byte(Two[4]) | Byte(Two[5]) << 8;
    const Word FirstCount = Word(Byte(Two[FirstIfd]) | Byte(Two[FirstIfd + 1]) << 8);
    // The link follows the 2-byte entry count and 12 bytes per entry. It gives the second
    // directory's position.
    const size_t FirstLink = FirstIfd + 2 + size_t(FirstCount) * 12;
    const Cardinal SecondIfd = Byte(Two[FirstLink]) | Byte(Two[FirstLink + 1]) << 8;
    const Word SecondCount = Word(Byte(Two[SecondIfd]) | Byte(Two[SecondIfd + 1]) << 8);
    const size_t Link = SecondIfd + 2 + size_t(SecondCount) * 12;
    // Back 0 makes the second directory point at itself; Back 1 makes it point back at the first.
    // Index 7 lies beyond both, so the reader has to walk the whole chain.
    const Cardinal Target = Back == 0 ? SecondIfd : FirstIfd;
    Loop[Link] = char(Target & 0xFF);
    Loop[Link + 1] = char(Target >> 8);
    TRead R;
    R.Run(Loop, 7);
    EXPECT_FALSE(R.Probe.Aborted);
    EXPECT_EQ(R.Pages, 2) << "back to " << Back;
  }
}

TEST(TiffReader, MotorolaTwinReadsTheSame) {
  // The same 2 x 2 RGB page with 16-bit samples in either byte order. Tags 297 PageNumber, 269
  // DocumentName, 271 Make, 282 XResolution 600/2, 296 ResolutionUnit 2 (inch) and 278
  // RowsPerStrip.
  const auto Make = [](bool Intel) {
    return TTiffBuilder(Intel).Build({Page(
        2, 2, 2, 3, 16,
        std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c"
                    "\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c",
                    24),
        {Short(297, {3, 9}), Ascii(269, "document"), Ascii(271, "maker"),
         Rational(282, 600, 2), Short(296, {2}), Long(278, {2})})});
  };
  TRead I, M;
  I.Run(Make(true));
  M.Run(Make(false));
  ASSERT_FALSE(I.Probe.Aborted);
  ASSERT_FALSE(M.Probe.Aborted);
  EXPECT_EQ(I.Params.TiffPageNumber, 3);
  EXPECT_EQ(I.Params.TiffPageCount, 9);
  EXPECT_EQ(M.Params.TiffPageNumber, 3);
  EXPECT_EQ(M.Params.TiffPageCount, 9);
  // The stored name keeps its terminating NUL, hence the 9-byte string.
  EXPECT_EQ(M.Params.TiffDocumentName, std::string("document", 9));
  EXPECT_EQ(M.Params.ExifMake, I.Params.ExifMake);
  // 600/2 = 300, and unit 2 means the value is already dots per inch.
  EXPECT_EQ(M.Params.DpiX, 300);
  EXPECT_EQ(I.Params.DpiX, 300);
  // The most significant byte of each 16-bit sample.
  EXPECT_EQ(I.Pixels(), "2,4,6 8,10,12 18,20,22 24,26,28 ");
  // The same bytes give different samples. Bytes 01 02 are 0x0201 in Intel order, so the high byte
  // is 2, but 0x0102 in Motorola order, so the high byte is 1.
  EXPECT_EQ(M.Pixels(), "1,3,5 7,9,11 17,19,21 23,25,27 ");
}

TEST(TiffReader, TagsIntoParameters) {
  struct TCase {
    std::vector<TTag> Tags;
    Integer DpiX;
  } Cases[] = {
      {{Rational(282, 300, 1), Short(296, {3})}, 762},
      {{Rational(282, 0, 1)}, ScreenDpiX},
      {{Rational(282, 72, 1), Short(296, {2})}, 72},
  };
  for (auto& C : Cases) {
    TRead R;
    // Reads parameters only (third argument true), so no pixels are decoded.
    R.Run(TTiffBuilder(true).Build({Page(2, 1, 1, 1, 8, Grey2x1(1, 2), C.Tags)}), 0, true);
    EXPECT_EQ(R.Params.DpiX, C.DpiX);
  }
  // Text of four bytes or fewer lies in the entry itself.
  TRead Short3;
  Short3.Run(TTiffBuilder(true).Build({Page(2, 1, 1, 1, 8, Grey2x1(1, 2), {Ascii(269, "abc")})}));
  EXPECT_EQ(Short3.Params.TiffDocumentName, std::string("abc", 4));
  // RowsPerStrip missing or -1: one strip of the whole image.
  for (const bool Minus : {false, true}) {
    std::vector<TTag> Extra;
    // 0xFFFFFFFF is -1 as a signed 32-bit value.
    if (Minus) Extra.push_back(Long(278, {0xFFFFFFFF}));
    TRead R;
    // A 1 x 3 image: with no strip tags beyond the builder's, the three bytes form one strip of
    // all three rows.
    R.Run(TTiffBuilder(true).Build({Page(1, 3, 1, 1, 8, std::string("\x05\x06\x07", 3), Extra)}));
    EXPECT_FALSE(R.Probe.Aborted);
    EXPECT_EQ(R.Pixels(), "5,5,5 6,6,6 7,7,7 ");
  }
}

TEST(TiffReader, RefusedFilesRaiseTheAbortFlag) {
  // Preallocates a 4 x 4 image, checks that a refused file leaves it at that width, and returns
  // the abort flag.
  const auto Refused = [](const std::string& File, bool ParamsOnly) {
    TRead R;
    R.Image.Allocate(4, 4, pxpk24RGB);
    R.Run(File, 0, ParamsOnly);
    EXPECT_EQ(R.Image.GetWidth(), 4);
    return R.Probe.Aborted;
  };
  const std::string Pix = Grey2x1(1, 2);
  // LZW without a decoder: the parameters are filled first.
  const TNoDefaultCoders NoCoders;
  for (const bool ParamsOnly : {false, true}) {
    TRead R;
    R.Run(TTiffBuilder(true).Build({Page(2, 1, 1, 1, 8, Pix, {Short(259, {5})})}), 0, ParamsOnly);
    EXPECT_TRUE(R.Probe.Aborted);
    // Width and compression are checked to show the parameters were read before the refusal.
    EXPECT_EQ(R.Params.Width, 2);
    EXPECT_EQ(R.Params.TiffCompression, 5);
  }
  TPage Mixed = Page(1, 1, 2, 3, 8, "abc");
  // Bit depths 8, 8, 16 within one pixel are refused even when only the parameters are read.
  Mixed.Tags[4] = Short(258, {8, 8, 16});
  EXPECT_TRUE(Refused(TTiffBuilder(true).Build({Mixed}), true));
  // An unknown byte-order mark.
  EXPECT_TRUE(Refused("XX*\0\0\0\0\0", false));
  // Photometric 3 (palette) without a ColorMap tag 320.
  EXPECT_TRUE(Refused(TTiffBuilder(true).Build({Page(2, 1, 3, 1, 8, Pix)}), false));  // no map
  EXPECT_TRUE(Refused(TTiffBuilder(true).Build({Page(2, 1, 1, 1, 8, Pix, {Short(259, {8})})}),
                      false));  // deflate
  // Width 0, an unknown photometric (9), and a 60000 x 60000 image are all refused.
  EXPECT_TRUE(Refused(TTiffBuilder(true).Build({Page(0, 1, 1, 1, 8, Pix)}), false));
  EXPECT_TRUE(Refused(TTiffBuilder(true).Build({Page(2, 1, 9, 1, 8, Pix)}), false));
  EXPECT_TRUE(Refused(TTiffBuilder(true).Build({Page(60000, 60000, 1, 1, 8, Pix)}), false));
  // No directory to read: the first offset is 0, or the file ends before
  // its directory (as libtiff writes them, after the pixels).
  std::string NoFirst = TTiffBuilder(true).Build({Page(2, 1, 1, 1, 8, Pix)});
  // Zeroes the header's first-directory offset.
  std::fill(NoFirst.begin() + 4, NoFirst.begin() + 8, '\0');
  EXPECT_TRUE(Refused(NoFirst, false));
  EXPECT_TRUE(Refused(NoFirst, true));
  const std::string Whole = TTiffBuilder(true).Build({Page(2, 1, 1, 1, 8, Pix)});
  // Ten bytes hold the 8-byte header and the two pixel bytes; the directory written after them is
  // cut off.
  EXPECT_TRUE(Refused(Whole.substr(0, 10), false));
  EXPECT_TRUE(Refused(Whole.substr(0, 10), true));
  // Missing data: the rows present are kept.
  TRead Short;
  // A 2 x 3 image needs 6 bytes but gets 4. Rows 0 and 1 are kept, so pixel (1, 1) is the fourth
  // byte, 'd'.
  Short.Run(TTiffBuilder(true).Build({Page(2, 3, 1, 1, 8, "abcd")}));
  EXPECT_TRUE(Short.Probe.Aborted);
  EXPECT_EQ(Short.Image.GetPixelRGB(1, 1).Red, 'd');
}

TEST(TiffReader, ConversionTable) {
  std::vector<TTag> Map;
  {
    // ColorMap 320 holds 256 reds, then 256 greens, then 256 blues, each 16-bit. The expected
    // colours are the high bytes. For example, index 5 gives red 5, green 250 and blue 0x12 = 18.
    std::vector<Cardinal> V(3 * 256, 0);
    for (Cardinal i = 0; i < 256; ++i) {
      V[i] = i << 8;                     // red
      V[256 + i] = (255 - i) << 8;       // green
      V[512 + i] = 0x1200;               // blue
    }
    Map.push_back(Short(320, V));
  }
  // A two-entry map for 1-bit pixels: index 0 is 0x0000, 0x8000, 0x1100 and index 1 is 0xFF00,
  // 0x0000, 0x2200, in red-then-green-then-blue order. So "\xa0" (bits 1 0 1) reads as 255,128,34
  // then 0,0,17.
  std::vector<Cardinal> Map1 = {0, 0xFF00, 0, 0x8000, 0x1100, 0x2200};
  // Lab 200, 10, 250 are the page's sample bytes. The expected colour comes from the same
  // conversion function.
  const TPxRGBTriple Lab = CIELabToRGB(200, 10, 250);
  struct TCase {
    const char* Name;
    TPage Pg;
    std::string Pixels;
    // For "palette alpha" the mask is 255 minus the stored alpha, so the second pixel's alpha 0
    // gives 255.
    Integer MaskValue;  // of pixel 0, -1: no mask
  } Cases[] = {
      {"rgb", Page(2, 1, 2, 3, 8, "\x01\x02\x03\x04\x05\x06"), "1,2,3 4,5,6 ", -1},
      {"rgba extra 0", Page(2, 1, 2, 4, 8, std::string("\x01\x02\x03\x40\x04\x05\x06\xff", 8)),
       "1,2,3 4,5,6 ", 0x40},
      {"555", Page(2, 1, 2, 1, 16, std::string("\x1f\x00\x00\x7c", 4)), "0,0,255 255,0,0 ", -1},
      {"palette", Page(2, 1, 3, 1, 8, "\x05\xfa", Map), "5,250,18 250,5,18 ", -1},
      {"palette alpha", Page(2, 1, 3, 2, 8, std::string("\x05\x10\xfa\x00", 4), Map), "5,250,18 250,5,18 ",
       255 - 0x10},
      {"palette 1 bit", Page(3, 1, 3, 1, 1, "\xa0", {Short(320, Map1)}),
       "255,128,34 0,0,17 255,128,34 ", -1},
      {"grey", Page(2, 1, 1, 1, 8, "\x10\x20"), "16,16,16 32,32,32 ", -1},
      {"grey white is zero", Page(2, 1, 0, 1, 8, "\x10\x20"), "239,239,239 223,223,223 ", -1},
      {"grey 4 odd", Page(3, 1, 1, 1, 4, "\x12\x30"), "17,17,17 34,34,34 51,51,51 ", -1},
      {"grey 4 white", Page(2, 1, 1, 1, 4, "\xf0"), "255,255,255 0,0,0 ", -1},
      {"grey 16", Page(2, 1, 1, 1, 16, std::string("\x00\x12\xff\xff", 4)),
       "18,18,18 255,255,255 ", -1},
      {"cmyk", Page(2, 1, 5, 4, 8, std::string("\x00\xff\x00\x00\x00\x00\x00\x7f", 8)),
       "255,0,255 128,128,128 ", -1},
      {"lab", Page(1, 1, 8, 3, 8, "\xc8\x0a\xfa"),
       std::to_string(Lab.Red) + "," + std::to_string(Lab.Green) + "," + std::to_string(Lab.Blue) +
           " ",
       -1},
  };
  // Case notes. "555" is one 16-bit sample: 0x001F is full blue and 0x7C00 full red. "grey white
  // is zero" inverts 16 to 239. 4-bit grey multiplies each nibble by 17 (0x12 0x30 gives 17, 34,
  // 51, with the last nibble padding). For CMYK, magenta 255 gives 255,0,255 and K 0x7F gives 128
  // grey.
  for (auto& C : Cases) {
    TRead R;
    R.Run(TTiffBuilder(true).Build({C.Pg}));
    EXPECT_FALSE(R.Probe.Aborted) << C.Name;
    EXPECT_EQ(R.Pixels(), C.Pixels) << C.Name;
    if (C.MaskValue < 0) {
      EXPECT_EQ(R.Mask, nullptr) << C.Name;
    } else {
      ASSERT_NE(R.Mask, nullptr) << C.Name;
      EXPECT_EQ(R.Mask->GetPixel(0, 0), C.MaskValue) << C.Name;
      // Both branches give 255: the RGBA case's second alpha is 0xFF, and the palette case's
      // inverted alpha 0 is also 255.
      EXPECT_EQ(R.Mask->GetPixel(1, 0), C.Name == std::string("rgba extra 0") ? 255 : 255 - 0);
    }
  }
}

TEST(TiffReader, BilevelPolarityAndPackBits) {
  // Photometric 0 stored raw: set bits are black.
  TRead WhiteIsZero;
  // With photometric 0 the raw bits come out inverted in the 1-bit scanline: 0x0F reads as 0xF0.
  WhiteIsZero.Run(TTiffBuilder(true).Build({Page(8, 1, 0, 1, 1, "\x0f")}));
  EXPECT_EQ(WhiteIsZero.Image.GetPixelFormat(), pxpk1Bit);
  EXPECT_EQ(WhiteIsZero.Image.GetScanline(0)[0], 0xF0);
  TRead BlackIsZero;
  BlackIsZero.Run(TTiffBuilder(true).Build({Page(8, 1, 1, 1, 1, "\x0f")}));
  EXPECT_EQ(BlackIsZero.Image.GetScanline(0)[0], 0x0F);
  // PackBits: -128 is skipped, a literal of 2 and a run of 3.
  TRead Packed;
  // 0x80 is a no-op. 0x01 copies the next 2 bytes (0A 0B). 0xFE (-2) repeats 0C three times.
  // Together that is 5 pixels.
  Packed.Run(TTiffBuilder(true).Build(
      {Page(5, 1, 1, 1, 8, std::string("\x80\x01\x0a\x0b\xfe\x0c", 6), {Short(259, {32773})})}));
  EXPECT_FALSE(Packed.Probe.Aborted);
  EXPECT_EQ(Packed.Pixels(), "10,10,10 11,11,11 12,12,12 12,12,12 12,12,12 ");
  // A run longer than the row stops at the row; data ending early aborts.
  TRead Overlong;
  // 0x81 (-127) asks for 128 copies of 07 in a 2-pixel row. The first row is filled and the second
  // has no data left.
  Overlong.Run(TTiffBuilder(true).Build(
      {Page(2, 2, 1, 1, 8, std::string("\x81\x07", 2), {Short(259, {32773})})}));
  EXPECT_TRUE(Overlong.Probe.Aborted);
  EXPECT_EQ(Overlong.Image.GetPixelRGB(1, 0).Red, 7);
}

TEST(TiffReader, TilesPlanesAndOrientation) {
  // 20 x 3 in 16 x 16 tiles: the right tile is cut at the image's edge.
  std::string Tile0(16 * 16, '\0'), Tile1(16 * 16, '\0');
  // Tile0 holds x + 20y and Tile1 holds 100 + x + 20y. Only the first three rows matter because
  // the image is 3 high.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 16; ++x) {
      Tile0[size_t(y * 16 + x)] = char(x + y * 20);
      Tile1[size_t(y * 16 + x)] = char(100 + x + y * 20);
    }
  // 322/323 TileWidth/TileLength and 324 TileOffsets: 8 is where the builder places the strip, and
  // 264 = 8 + 256 is the second tile. 325 gives 256 bytes per tile.
  const std::string File = TTiffBuilder(true).Build(
      {Page(20, 3, 1, 1, 8, Tile0 + Tile1,
            {Long(322, {16}), Long(323, {16}), Long(324, {8, 264}), Long(325, {256, 256})})});
  TRead T;
  T.Run(File);
  EXPECT_FALSE(T.Probe.Aborted);
  EXPECT_EQ(T.Image.GetWidth(), 20);
  EXPECT_EQ(T.Image.GetHeight(), 3);
  // Pixel (15, 2) is Tile0's x 15, row 2. Pixel (16, 1) is Tile1's x 0, and pixel (19, 2) is
  // Tile1's x 3.
  EXPECT_EQ(T.Image.GetPixelRGB(15, 2).Red, 15 + 40);
  EXPECT_EQ(T.Image.GetPixelRGB(16, 1).Red, 100 + 20);
  EXPECT_EQ(T.Image.GetPixelRGB(19, 2).Red, 103 + 40);

  // Three planes of one strip each; a single offset for three planes is
  // refused.
  TRead P;
  // 284 PlanarConfiguration 2 with three explicit strips at 8, 10 and 12: red 01 02, green 03 04,
  // blue 05 06. Hence pixels 1,3,5 and 2,4,6.
  P.Run(TTiffBuilder(true).Build({Page(2, 1, 2, 3, 8, "\x01\x02\x03\x04\x05\x06",
                                       {Short(284, {2}), Long(273, {8, 10, 12}),
                                        Long(279, {2, 2, 2})})}));
  EXPECT_FALSE(P.Probe.Aborted);
  EXPECT_EQ(P.Pixels(), "1,3,5 2,4,6 ");
  TRead OneOffset;
  // Here only the builder's single StripOffsets entry is present for three planes.
  OneOffset.Run(TTiffBuilder(true).Build({Page(2, 1, 2, 3, 8, "\x01\x02\x03\x04\x05\x06",
                                               {Short(284, {2})})}));
  EXPECT_TRUE(OneOffset.Probe.Aborted);

  // Orientation 6 turns 100 x 50 into 50 x 100.
  TRead O;
  // Must be set before Run, because the reader takes it from the parameters. 274 is the
  // Orientation tag, and 5000 bytes fill 100 x 50.
  O.Params.TiffAdjustOrientation = true;
  O.Run(TTiffBuilder(true).Build({Page(100, 50, 1, 1, 8, std::string(5000, 'a'),
                                       {Short(274, {6})})}));
  EXPECT_FALSE(O.Probe.Aborted);
  EXPECT_EQ(O.Image.GetWidth(), 50);
  EXPECT_EQ(O.Image.GetHeight(), 100);
}

TEST(TiffReader, ExifBlocksAnywhere) {
  // An EXIF sub-directory and a JPEG APP1 block around the same TIFF data.
  TPage Exif;
  // 34665 is the EXIF directory pointer. It starts at 0 and is patched below, once the
  // sub-directory's place in Block is known.
  Exif.Tags = {Ascii(271, "maker"), Ascii(272, "model"), Long(34665, {0})};
  std::string Block = TTiffBuilder(true).Build({Exif});
  // Append the EXIF directory and point tag 34665 at it.
  const auto ExifAt = Cardinal(Block.size());
  // Tags 33434 ExposureTime 1/250, 36864 ExifVersion, 37385 Flash, and 37510 UserComment (an
  // 8-byte code followed by the text).
  std::string Sub = TTiffBuilder(true).Build(
      {TPage{{Rational(33434, 1, 250), Undefined(36864, "0230"), Short(37385, {16}),
              Undefined(37510, std::string("ASCII\0\0\0hello", 13))},
             ""}});
  // Sub's directory offsets count from its own start: relocate by hand.
  const Cardinal SubIfd = Byte(Sub[4]) | Byte(Sub[5]) << 8;
  // Drops Sub's 8-byte header. Moved starts at ExifAt in Block, so every offset into Sub shifts by
  // ExifAt - 8.
  std::string Moved = Sub.substr(8);
  const Cardinal Shift = ExifAt - 8;
  const Word n = Word(Byte(Sub[SubIfd]) | Byte(Sub[SubIfd + 1]) << 8);
  for (Word i = 0; i < n; ++i) {
    const size_t E = SubIfd - 8 + 2 + size_t(i) * 12;
    const Word Type = Word(Byte(Moved[E + 2]) | Byte(Moved[E + 3]) << 8);
    const Cardinal Count = Byte(Moved[E + 4]) | Byte(Moved[E + 5]) << 8;
    // Bytes per value: 8 for RATIONAL, 2 for SHORT, 1 for ASCII and UNDEFINED. Entries of 4 bytes
    // or fewer keep their inline value and are skipped.
    const bool Inline = (Type == 5 ? 8 : Type == 3 ? 2 : 1) * Count <= 4;
    if (Inline) continue;
    Cardinal Off = Byte(Moved[E + 8]) | Byte(Moved[E + 9]) << 8;
    Off += Shift;
    Moved[E + 8] = char(Off & 0xFF);
    Moved[E + 9] = char(Off >> 8);
  }
  Block += Moved;
  // The 34665 entry in little-endian order: tag bytes 69 87, type 04 00 (LONG). Its value field
  // starts 8 bytes later.
  const size_t Tag = Block.find(std::string("\x69\x87\x04\x00", 4));
  ASSERT_NE(Tag, std::string::npos);
  const Cardinal Dir = ExifAt + SubIfd - 8;
  Block[Tag + 8] = char(Dir & 0xFF);
  Block[Tag + 9] = char(Dir >> 8);

  // Parameters-only reads with 0, 7 and 1000 filler bytes in front. The offsets must resolve from
  // the stream's start position.
  for (const size_t Prefix : {size_t(0), size_t(7), size_t(1000)}) {
    TRead R;
    R.Run(Block, 0, true, false, Prefix);
    EXPECT_EQ(R.Params.ExifModel, std::string("model", 6)) << Prefix;
    EXPECT_DOUBLE_EQ(R.Params.ExifExposureTime, 1.0 / 250) << Prefix;
    EXPECT_EQ(R.Params.ExifVersion, "0230") << Prefix;
    EXPECT_EQ(R.Params.ExifFlash, 16) << Prefix;
    EXPECT_EQ(R.Params.ExifUserCommentCode, std::string("ASCII\0\0\0", 8));
    EXPECT_EQ(R.Params.ExifUserComment, "hello");
  }
  TIOParamsVals Params;
  // The same TIFF block as a JPEG APP1 payload, behind the 6-byte "Exif\0\0" header. A different
  // header is rejected.
  const std::string App1 = std::string("Exif\0\0", 6) + Block;
  EXPECT_TRUE(LoadEXIFFromBuffer(reinterpret_cast<const Byte*>(App1.data()),
                                 Integer(App1.size()), &Params));
  EXPECT_TRUE(Params.ExifHasData);
  EXPECT_EQ(Params.ExifMake, std::string("maker", 6));
  EXPECT_DOUBLE_EQ(Params.ExifExposureTime, 1.0 / 250);
  EXPECT_FALSE(LoadEXIFFromBuffer(reinterpret_cast<const Byte*>("JFIF\0\0II"), 8, &Params));
}

// Files made by the peers read to the pixels ImageMagick reads from them.
TEST(TiffReader, PeerFiles) {
  // Needs ImageMagick both to write the files and to give the reference pixels.
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ztest::TTempFolder Dir;
  auto Colour = MakeImage(37, 21, Gradient);
  ztest::WriteFile((Dir / "in.ppm"), PPMOf(Colour.get()));
  ztest::WriteFile((Dir / "in.pbm"),
                   "P1\n37 21\n" + [] {
                     std::string S;
                     for (int y = 0; y < 21; ++y)
                       for (int x = 0; x < 37; ++x) S += ((x * y + x / 3) % 5 == 0) ? "1 " : "0 ";
                     return S;
                   }());
  struct TCase {
    const char* Name;
    std::vector<std::string> Command;  // makes out.tif
    bool Lossy;
  } Cases[] = {
      {"none", {"convert", "in.ppm", "-compress", "none", "out.tif"}, false},
      {"packbits", {"convert", "in.ppm", "-compress", "rle", "out.tif"}, false},
      {"lzw", {"convert", "in.ppm", "-compress", "lzw", "out.tif"}, false},
      {"lzw predictor",
       {"convert", "in.ppm", "-compress", "lzw", "-define", "tiff:predictor=2", "out.tif"}, false},
      {"lzw grey", {"convert", "in.ppm", "-colorspace", "gray", "-compress", "lzw", "out.tif"},
       false},
      {"lzw bilevel", {"convert", "in.pbm", "-compress", "lzw", "out.tif"}, false},
      {"grey", {"convert", "in.ppm", "-colorspace", "gray", "-compress", "none", "out.tif"}, false},
      {"palette", {"convert", "in.ppm", "-colors", "16", "-type", "palette", "out.tif"}, true},
      {"planar", {"convert", "in.ppm", "-interlace", "plane", "-compress", "none", "out.tif"},
       false},
      {"tiles", {"convert", "in.ppm", "-define", "tiff:tile-geometry=16x16", "-compress", "none",
                 "out.tif"},
       false},
      {"motorola", {"convert", "in.ppm", "-endian", "MSB", "out.tif"}, false},
      {"alpha", {"convert", "in.ppm", "-alpha", "set", "-compress", "none", "out.tif"}, false},
      {"cmyk", {"convert", "in.ppm", "-colorspace", "cmyk", "-compress", "none", "out.tif"},
       true},
      {"jpeg", {"convert", "in.ppm", "-compress", "jpeg", "out.tif"}, true},
      {"jpeg strips of 8 rows",
       {"convert", "in.ppm", "-compress", "jpeg", "-define", "tiff:rows-per-strip=8", "out.tif"},
       true},
      {"jpeg tiles",
       {"convert", "in.ppm", "-compress", "jpeg", "-define", "tiff:tile-geometry=16x16",
        "out.tif"},
       true},
      {"bilevel", {"convert", "in.pbm", "-compress", "none", "out.tif"}, false},
      {"g3", {"convert", "in.pbm", "-compress", "fax", "out.tif"}, false},
      {"g4", {"convert", "in.pbm", "-compress", "group4", "out.tif"}, false},
  };
  for (auto& C : Cases) {
    std::vector<std::string> Cmd;
    for (auto& A : C.Command)
      Cmd.push_back(A.find('.') != std::string::npos && A[0] != '-' && A.find('=') == std::string::npos
                        ? (Dir / A)
                        : A);
    ASSERT_EQ(ztest::RunProgram(Cmd).Status, 0) << C.Name;
    TRead R;
    R.Run(ztest::ReadFile((Dir / "out.tif")));
    EXPECT_FALSE(R.Probe.Aborted) << C.Name;
    auto Peer = PeerPixels((Dir / "out.tif"));
    ASSERT_NE(Peer, nullptr) << C.Name;
    // Lossless cases must match the peer exactly. Lossy ones (palette reduction, CMYK, JPEG) are
    // compared below with an allowed error per channel.
    if (!C.Lossy) {
      EXPECT_EQ(PixelDifference(&R.Image, Peer.get()), "") << C.Name;
      continue;
    }
    ASSERT_EQ(R.Image.GetWidth(), 37) << C.Name;
    Integer Worst = 0;
    for (Integer y = 0; y < 21; ++y)
      for (Integer x = 0; x < 37; ++x) {
        const TPxRGBTriple a = R.Image.GetPixelRGB(x, y), b = Peer->GetPixelRGB(x, y);
        // The largest difference in any channel of any pixel, which must stay within 8.
        Worst = std::max({Worst, std::abs(a.Red - b.Red), std::abs(a.Green - b.Green),
                          std::abs(a.Blue - b.Blue)});
      }
    EXPECT_LE(Worst, 8) << C.Name;
  }
}

// Colours stored multiplied by their alpha (associated alpha, as
// ImageMagick and compositing programs write them) read as ImageMagick reads
// them, divided back (its floating point rounds some halves down); a
// byte-built pixel shows the rounding.
TEST(TiffReader, AssociatedAlphaIsDividedOut) {
  TRead Built;
  // Associated alpha (338 = 1) on three RGBA pixels. The first is 0x40, 0x20, 0 at alpha 0x80: 64
  // × 255 / 128 = 127.5, which reads as 128, and 32 gives 64. Alpha 0 gives black, and alpha 255
  // leaves 16,32,48 as stored.
  Built.Run(TTiffBuilder(true).Build({Page(
      3, 1, 2, 4, 8, std::string("\x40\x20\x00\x80\x00\x00\x00\x00\x10\x20\x30\xff", 12),
      {Short(338, {1})})}));
  EXPECT_FALSE(Built.Probe.Aborted);
  EXPECT_EQ(Built.Pixels(), "128,64,0 0,0,0 16,32,48 ");
  ASSERT_NE(Built.Mask, nullptr);
  EXPECT_EQ(Built.Mask->GetPixel(0, 0), 0x80);

  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ztest::TTempFolder Dir;
  ztest::WriteFile(Dir / "in.ppm", PPMOf(MakeImage(37, 21, Gradient).get()));
  // Alpha (i+j)/56 runs from 0 at the top-left to 1 at (36, 20) of the 37 x 21 image, and is
  // stored multiplied into 8-bit colour.
  ASSERT_EQ(ztest::RunProgram({"convert", Dir / "in.ppm", "-alpha", "set", "-channel", "A", "-fx",
                               "(i+j)/56", "+channel", "-define", "tiff:alpha=associated",
                               "-compress", "none", "-depth", "8", Dir / "out.tif"})
                .Status,
            0);
  TRead R;
  R.Run(ztest::ReadFile(Dir / "out.tif"));
  EXPECT_FALSE(R.Probe.Aborted);
  EXPECT_EQ(R.Params.SamplesPerPixel, 4);
  auto Peer = PeerPixels(Dir / "out.tif");
  ASSERT_NE(Peer, nullptr);
  ASSERT_EQ(R.Image.GetWidth(), Peer->GetWidth());
  Integer Worst = 0;
  for (Integer y = 0; y < 21; ++y)
    for (Integer x = 0; x < 37; ++x) {
      const TPxRGBTriple a = R.Image.GetPixelRGB(x, y), b = Peer->GetPixelRGB(x, y);
      Worst = std::max({Worst, std::abs(a.Red - b.Red), std::abs(a.Green - b.Green),
                        std::abs(a.Blue - b.Blue)});
    }
  // A difference of one step is allowed for the peer's rounding of halves.
  EXPECT_LE(Worst, 1);
}

// 16-bit samples read as the peers read them: by the file's byte order,
// grey in every compression, alpha kept, associated alpha divided out of
// the full 16-bit values, the horizontal predictor undone whatever the
// samples.
TEST(TiffReader, SixteenBitFilesReadAsThePeerReadsThem) {
  // Built by hand: the high byte of each sample, in either byte order.
  for (const bool Intel : {true, false}) {
    // Encodes one 16-bit sample in the file's byte order.
    const auto Sample = [&](Word v) {
      return Intel ? std::string{char(v & 0xFF), char(v >> 8)} : std::string{char(v >> 8), char(v & 0xFF)};
    };
    TRead Grey, Rgba, Associated;
    // 0x1234 reads as 18 (0x12) and 0xFF00 as 255.
    Grey.Run(TTiffBuilder(Intel).Build({Page(2, 1, 1, 1, 16, Sample(0x1234) + Sample(0xFF00))}));
    EXPECT_EQ(Grey.Pixels(), "18,18,18 255,255,255 ") << Intel;
    // ExtraSamples 2 (unassociated): the colour is not divided, and the mask takes alpha 0x8000's
    // high byte, 0x80.
    Rgba.Run(TTiffBuilder(Intel).Build(
        {Page(1, 1, 2, 4, 16, Sample(0x1000) + Sample(0x2000) + Sample(0x3000) + Sample(0x8000),
              {Short(338, {2})})}));
    EXPECT_EQ(Rgba.Pixels(), "16,32,48 ") << Intel;
    ASSERT_NE(Rgba.Mask, nullptr) << Intel;
    EXPECT_EQ(Rgba.Mask->GetPixel(0, 0), 0x80) << Intel;
    // Nearly transparent (alpha 0x0180 of 0xFFFF), its colour whole: red
    // 0x00FF / 0x0180 of full, green 0x0100 / 0x0180, blue all.
    Associated.Run(TTiffBuilder(Intel).Build(
        {Page(1, 1, 2, 4, 16, Sample(0x00FF) + Sample(0x0100) + Sample(0x0180) + Sample(0x0180),
              {Short(338, {1})})}));
    EXPECT_EQ(Associated.Pixels(), "169,170,255 ") << Intel;
    ASSERT_NE(Associated.Mask, nullptr) << Intel;
    EXPECT_EQ(Associated.Mask->GetPixel(0, 0), 1) << Intel;
  }

  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ztest::TTempFolder Dir;
  ztest::WriteFile(Dir / "in.ppm", PPMOf(MakeImage(37, 21, Gradient).get()));
  struct TCase {
    const char* Name;
    std::vector<std::string> Options;
    const char* Alpha;  // the alpha channel's expression, or none
  } Cases[] = {
      {"grey motorola", {"-colorspace", "gray", "-endian", "MSB", "-compress", "none"}, nullptr},
      {"grey intel", {"-colorspace", "gray", "-endian", "LSB", "-compress", "none"}, nullptr},
      {"grey lzw", {"-colorspace", "gray", "-compress", "lzw"}, nullptr},
      {"grey lzw predictor motorola",
       {"-colorspace", "gray", "-endian", "MSB", "-compress", "lzw", "-define", "tiff:predictor=2"},
       nullptr},
      {"grey packbits", {"-colorspace", "gray", "-compress", "rle"}, nullptr},
      {"rgba", {"-compress", "none"}, "(i+j)/56"},
      {"rgba lzw predictor", {"-compress", "lzw", "-define", "tiff:predictor=2"}, "(i+j)/56"},
      {"rgba lzw predictor motorola",
       {"-endian", "MSB", "-compress", "lzw", "-define", "tiff:predictor=2"},
       "(i+j)/56"},
      // Alpha from 1/65535 to about 3/255: the colour is in the low bytes.
      {"rgba associated, nearly transparent",
       {"-define", "tiff:alpha=associated", "-compress", "none"},
       "(1+(i+j)*14)/65535"},
  };
  // The largest channel difference between two equal-sized bitmaps.
  const auto Worst = [](TPxBitmap* A, TPxBitmap* B) {
    Integer W = 0;
    for (Integer y = 0; y < A->GetHeight(); ++y)
      for (Integer x = 0; x < A->GetWidth(); ++x) {
        const TPxRGBTriple a = A->GetPixelRGB(x, y), b = B->GetPixelRGB(x, y);
        W = std::max({W, std::abs(a.Red - b.Red), std::abs(a.Green - b.Green),
                      std::abs(a.Blue - b.Blue)});
      }
    return W;
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<std::string> Cmd = {"convert", Dir / "in.ppm"};
    // The alpha options go before the format options, and -depth 16 with the output name goes
    // last.
    if (C.Alpha != nullptr)
      Cmd.insert(Cmd.end(), {"-alpha", "set", "-channel", "A", "-fx", C.Alpha, "+channel"});
    Cmd.insert(Cmd.end(), C.Options.begin(), C.Options.end());
    Cmd.insert(Cmd.end(), {"-depth", "16", Dir / "out.tif"});
    ASSERT_EQ(ztest::RunProgram(Cmd).Status, 0);
    TRead R;
    R.Run(ztest::ReadFile(Dir / "out.tif"));
    ASSERT_FALSE(R.Probe.Aborted);
    auto Peer = PeerPixels(Dir / "out.tif");
    ASSERT_NE(Peer, nullptr);
    ASSERT_EQ(R.Image.GetWidth(), Peer->GetWidth());
    // The peer rounds to 8 bits where the high byte is taken here.
    EXPECT_LE(Worst(&R.Image, Peer.get()), 1);
    if (C.Alpha == nullptr) continue;
    // The peer's alpha as an 8-bit grey image. It is compared with the mask after the mask is
    // turned into grey pixels.
    auto PeerAlpha = PixelsOfCommand(
        {"convert", Dir / "out.tif", "-alpha", "extract", "-depth", "8", "ppm:-"});
    ASSERT_NE(PeerAlpha, nullptr);
    ASSERT_NE(R.Mask, nullptr);
    TPxMask* Mask = R.Mask.get();
    auto Alphas = MakeImage(Mask->GetWidth(), Mask->GetHeight(), [&](Integer x, Integer y) {
      const auto a = Byte(Mask->GetPixel(x, y));
      return MakeRGB(a, a, a);
    });
    EXPECT_LE(Worst(Alphas.get(), PeerAlpha.get()), 1);
  }
}

// Grey with an alpha sample reads as RGBA does: the grey in every channel,
// the alpha into the mask, associated alpha divided out of the grey (of
// the full 16-bit values), in either byte order, in strips or tiles,
// uncompressed, PackBits or LZW; an extra sample the file leaves
// unspecified is no alpha. Then ImageMagick's files of a drawing on a
// clear ground, read as it reads them.
TEST(TiffReader, GreyWithAlphaReadsAsRgbaDoes) {
  struct TCase {
    const char* Name;
    Integer Bits;
    Cardinal Extra;  // ExtraSamples
    // Fields after Extra take these defaults unless a case sets them, in declaration order.
    bool Intel = true;
    bool Tiled = false;
    Word Compression = 1;
    Word Photometric = 1;
  } Cases[] = {
      {"8 unassociated", 8, 2},
      {"8 associated", 8, 1},
      {"8 unspecified", 8, 0},
      {"16 unassociated", 16, 2},
      {"16 associated", 16, 1},
      {"16 unspecified", 16, 0},
      {"16 unassociated motorola", 16, 2, false},
      {"16 associated motorola", 16, 1, false},
      {"8 unassociated tiles", 8, 2, true, true},
      {"16 associated tiles motorola", 16, 1, false, true},
      {"8 unassociated packbits", 8, 2, true, false, 32773},
      {"16 associated packbits tiles", 16, 1, true, true, 32773},
      {"8 unassociated white is zero", 8, 2, true, false, 1, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Two pixels: grey 128 at alpha 64 (32 stored when associated), grey
    // 32 opaque; 16-bit samples are the 8-bit ones times 257.
    const bool Associated = C.Extra == 1;
    // Grey, alpha for each of two pixels. The first grey is 0x80, or 0x20 when associated (128 ×
    // 64/255 ≈ 32). The alpha values are 0x40 and 0xFF.
    const std::vector<Cardinal> Samples = {Associated ? 0x20u : 0x80u, 0x40, 0x20, 0xFF};
    std::string Row;
    for (Cardinal v : Samples) {
      // For white-is-zero only the grey samples are inverted. The byte count before a sample is a
      // multiple of Bits/4 exactly at the grey samples (0 and 2 for 8 bits, 0 and 4 for 16 bits).
      if (C.Photometric == 0 && Row.size() % (C.Bits / 4) == 0) v = 255 - v;  // the grey
      if (C.Bits == 8) {
        Row += char(v);
      } else {
        // Times 257 spreads a byte over both bytes: 0x80 becomes 0x8080, so the high byte is again
        // 0x80.
        const Word w = Word(v * 257);
        Row += C.Intel ? std::string{char(w & 0xFF), char(w >> 8)}
                       : std::string{char(w >> 8), char(w & 0xFF)};
      }
    }
    std::vector<TTag> Tags = {Short(338, {C.Extra}), Short(259, {C.Compression})};
    std::string Data = Row;
    if (C.Tiled) {
      // One 16 x 16 tile, the two pixels at the start of its first row.
      Data.resize(size_t(16 * 16 * 2 * C.Bits / 8), '\0');
      Tags.insert(Tags.end(), {Long(322, {16}), Long(323, {16})});
    }
    if (C.Compression == 32773) {
      // Each row a literal run.
      const size_t RowBytes = Data.size() / (C.Tiled ? 16 : 1);
      std::string Packed;
      for (size_t At = 0; At < Data.size(); At += RowBytes)
        Packed += char(RowBytes - 1) + Data.substr(At, RowBytes);
      Data = Packed;
    }
    TRead R;
    R.Run(TTiffBuilder(C.Intel).Build({Page(2, 1, C.Photometric, 2, C.Bits, Data, Tags)}));
    ASSERT_FALSE(R.Probe.Aborted);
    EXPECT_EQ(R.Pixels(), "128,128,128 32,32,32 ");
    // An unspecified extra sample (ExtraSamples 0) must give no mask or a fully opaque one.
    if (C.Extra == 0) {
      EXPECT_TRUE(R.Mask == nullptr || R.Mask->GetFull());
      continue;
    }
    ASSERT_NE(R.Mask, nullptr);
    EXPECT_EQ(R.Mask->GetPixel(0, 0), 0x40);
    EXPECT_EQ(R.Mask->GetPixel(1, 0), 0xFF);
    TRead Ignored;
    // The fourth argument set (IgnoreAlpha): no mask at all, the same grey.
    Ignored.Run(TTiffBuilder(C.Intel).Build({Page(2, 1, C.Photometric, 2, C.Bits, Data, Tags)}),
                0, false, true);
    EXPECT_EQ(Ignored.Mask, nullptr);
    EXPECT_EQ(Ignored.Pixels(), "128,128,128 32,32,32 ");
  }

  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ztest::TTempFolder Dir;
  // A silver circle on a transparent 27 x 21 ground. Silver is grey 192, which the middle pixel is
  // checked against.
  const std::vector<std::string> Drawing = {"convert", "-size", "27x21", "xc:none", "-fill",
                                            "silver", "-draw", "circle 13,10 13,1"};
  struct TPeerCase {
    const char* Name;
    std::vector<std::string> Options;
  } PeerCases[] = {
      {"8 bits", {"-depth", "8", "-type", "GrayscaleAlpha"}},
      {"16 bits", {"-type", "GrayscaleAlpha"}},
      {"8 bits lzw", {"-depth", "8", "-type", "GrayscaleAlpha", "-compress", "lzw"}},
      {"16 bits lzw predictor motorola",
       {"-type", "GrayscaleAlpha", "-compress", "lzw", "-define", "tiff:predictor=2", "-endian",
        "MSB"}},
      {"8 bits packbits", {"-depth", "8", "-type", "GrayscaleAlpha", "-compress", "rle"}},
      {"8 bits tiles",
       {"-depth", "8", "-type", "GrayscaleAlpha", "-define", "tiff:tile-geometry=16x16"}},
      {"16 bits associated",
       {"-type", "GrayscaleAlpha", "-define", "tiff:alpha=associated"}},
  };
  for (const TPeerCase& C : PeerCases) {
    SCOPED_TRACE(C.Name);
    std::vector<std::string> Cmd = Drawing;
    Cmd.insert(Cmd.end(), C.Options.begin(), C.Options.end());
    Cmd.push_back(Dir / "g.tif");
    ASSERT_EQ(ztest::RunProgram(Cmd).Status, 0);
    TRead R;
    R.Run(ztest::ReadFile(Dir / "g.tif"));
    ASSERT_FALSE(R.Probe.Aborted);
    EXPECT_EQ(R.Params.SamplesPerPixel, 2);
    ASSERT_NE(R.Mask, nullptr);
    EXPECT_FALSE(R.Mask->GetFull());
    // The clear corners, the silver middle.
    EXPECT_EQ(R.Mask->GetPixel(0, 0), 0);
    EXPECT_EQ(R.Mask->GetPixel(13, 10), 255);
    const TPxRGBTriple Middle = R.Image.GetPixelRGB(13, 10);
    EXPECT_NEAR(Middle.Red, 192, 1);
    EXPECT_EQ(Middle.Green, Middle.Red);
    EXPECT_EQ(Middle.Blue, Middle.Red);
    // The alpha everywhere, the grey wherever it shows.
    auto Peer = PeerPixels(Dir / "g.tif");
    auto PeerAlpha = PixelsOfCommand(
        {"convert", Dir / "g.tif", "-alpha", "extract", "-depth", "8", "ppm:-"});
    ASSERT_NE(Peer, nullptr);
    ASSERT_NE(PeerAlpha, nullptr);
    Integer WorstAlpha = 0, WorstGrey = 0;
    // Alpha is compared everywhere. Grey is compared only where alpha is at least 64, where the
    // divided-out colour is meaningful.
    for (Integer y = 0; y < 21; ++y)
      for (Integer x = 0; x < 27; ++x) {
        const Integer Alpha = PeerAlpha->GetPixelRGB(x, y).Red;
        WorstAlpha = std::max(WorstAlpha, std::abs(Integer(R.Mask->GetPixel(x, y)) - Alpha));
        if (Alpha >= 64)
          WorstGrey = std::max(WorstGrey, std::abs(Integer(R.Image.GetPixelRGB(x, y).Red) -
                                                   Integer(Peer->GetPixelRGB(x, y).Red)));
      }
    EXPECT_LE(WorstAlpha, 1);
    EXPECT_LE(WorstGrey, 2);
  }
}

// The fax codings and fill orders made by tiffcp, against its own copy.
TEST(TiffReader, TiffcpCodings) {
  // Skips when the shell cannot find tiffcp, or when ImageMagick is missing.
  if (ztest::RunProgram({"sh", "-c", "command -v tiffcp"}).Status != 0 || !ztest::HaveImageMagick())
    GTEST_SKIP() << "tiffcp or ImageMagick is not installed";
  ztest::TTempFolder Dir;
  std::string Pbm = "P1\n45 17\n";
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 45; ++x) Pbm += ((x + y) % 7 < 2 || x == y) ? "1 " : "0 ";
  ztest::WriteFile((Dir / "in.pbm"), Pbm);
  ASSERT_EQ(ztest::RunProgram({"convert", (Dir / "in.pbm"), "-compress", "none",
                               (Dir / "plain.tif")})
                .Status,
            0);
  // The reference pixels come from the uncompressed copy. Every tiffcp output must match them
  // exactly.
  auto Peer = PeerPixels((Dir / "plain.tif"));
  ASSERT_NE(Peer, nullptr);
  for (const char* Coding : {"g3", "g3:2d", "g3:2d:fill", "g4", "packbits", "lzw"}) {
    for (const char* Fill : {"msb2lsb", "lsb2msb"}) {
      // PackBits and LZW are tried only with the msb2lsb fill order.
      if ((std::string(Coding) == "packbits" || std::string(Coding) == "lzw") &&
          std::string(Fill) == "lsb2msb")
        continue;
      // Recompresses with the given coding and fill order, in strips of 5 rows.
      ASSERT_EQ(ztest::RunProgram({"tiffcp", "-c", Coding, "-f", Fill, "-r", "5",
                                   (Dir / "plain.tif"), (Dir / "out.tif")})
                    .Status,
                0);
      TRead R;
      R.Run(ztest::ReadFile((Dir / "out.tif")));
      EXPECT_FALSE(R.Probe.Aborted) << Coding << " " << Fill;
      EXPECT_EQ(PixelDifference(&R.Image, Peer.get()), "") << Coding << " " << Fill;
    }
  }
}
