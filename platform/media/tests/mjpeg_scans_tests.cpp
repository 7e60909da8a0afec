#include "platform/media/internal/mjpeg_scans.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "platform/media/tests/media_test_support.h"

using namespace plat;
using namespace mediatest;

namespace {

constexpr uint8_t kSof0 = 0xC0, kSof2 = 0xC2, kSoi = 0xD8, kEoi = 0xD9, kRst0 = 0xD0;
constexpr uint8_t kDri = 0xDD, kApp0 = 0xE0, kApp1 = 0xE1, kApp2 = 0xE2, kApp14 = 0xEE;
constexpr uint8_t kCom = 0xFE;

// A progressive grey picture of Height lines over the 64 x 64 stream (64
// blocks): its DC scan, then all of its AC coefficients.
Bytes Image(int height = 64, const Bytes& data = {0x12, 0x34}) {
  return Cat({JpegMarker(kSoi), JpegTables(), JpegFrame(kSof2, 64, height),
              JpegScan({1}, 0, 0, 0, 0, data), JpegScan({1}, 1, 63, 0, 0, data), JpegMarker(kEoi)});
}

Bytes Without(Bytes b, size_t cut) {
  b.resize(b.size() - cut);
  return b;
}

// Every bit of a grey picture a scan at a time: its DC scan, then every AC
// coefficient from bit 13 down, 883 scans.
Bytes OneBitScans() {
  Bytes scans = JpegScan({1}, 0, 0, 0, 0);
  for (int k = 1; k < 64; ++k) {
    scans = Cat({scans, JpegScan({1}, k, k, 0, 13)});
    for (int al = 12; al >= 0; --al) scans = Cat({scans, JpegScan({1}, k, k, al + 1, al)});
  }
  return scans;
}

// B's bytes from At on: a picture after its start marker.
Bytes From(const Bytes& b, size_t at) { return Bytes(b.begin() + at, b.end()); }

// Each chunk is given to the codec whole, cut, without the application
// data and comments that hold a marker, or refused, its scans counted once
// each, every component at the 64 blocks of the stream's frame however the
// chunk repeats, reorders or appends its segments. What is left out is
// never read: a picture inside it costs nothing and never reaches the
// codec.
TEST(MjpegScans, TheCodecIsGivenOnlyTheBytesCounted) {
  const Bytes soi = JpegMarker(kSoi);
  const Bytes head = Cat({soi, JpegTables()});
  const Bytes frame = JpegFrame(kSof2, 64, 64);
  const Bytes dc = JpegScan({1}, 0, 0, 0, 0), ac = JpegScan({1}, 1, 63, 0, 0);
  const Bytes eoi = JpegMarker(kEoi);
  const Bytes image = Image();
  Bytes lowQuality = {0};
  for (int i = 0; i < 64; ++i) lowQuality.push_back(i % 2 ? 0xC8 : 0xFF);
  // Application data and comments holding markers.
  const Bytes exif = ExifSegment(Image(16));
  const Bytes icc =
      JpegSegment(kApp2, Cat({{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1},
                              {0, 0, 0x0C, 0x48, 'a', 'p', 'p', 'l', 0x02, 0x10, 0xFF, 0xC4},
                              {'m', 'n', 't', 'r', 0xFF, 0xDB, 0x07, 0xE0, 0xFF, 0xC0},
                              {0xFF, 0xDA}}));
  const Bytes comment = JpegSegment(kCom, Cat({{'x'}, ac}));
  const Bytes hidden =
      JpegSegment(kApp1, Cat({{'E', 'x', 'i', 'f', 0, 0}, head, frame, OneBitScans(), eoi}));
  // And without: the field order, the colour transform.
  const Bytes avi1 = JpegSegment(kApp0, {'A', 'V', 'I', '1', 1, 0, 0, 0});
  const Bytes adobe = JpegSegment(kApp14, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1});
  const Bytes field = Image(32);
  struct TCase {
    const char* Name;
    Bytes Chunk;
    Bytes Given;   // the bytes the codec is given; empty: the chunk whole
    int64_t Work;  // -1: refused
  } cases[] = {
      {"a progressive picture", image, {}, 128},
      {"restart markers in its scans and between its segments",
       Cat({head, JpegSegment(kDri, {0, 4}), frame, JpegMarker(kRst0),
            JpegScan({1}, 0, 0, 0, 0, {0x12, 0xFF, 0xD0, 0x34, 0xFF, 0x00, 0xFF, 0xD1}), ac, eoi}),
       {}, 128},
      {"tables repeated around the frame and between the scans",
       Cat({head, frame, JpegTables(), dc, JpegTables(), ac, eoi}), {}, 128},
      {"application data and comments",
       Cat({head, JpegSegment(kApp0, {'A', 'V', 'I', '1', 0, 0}),
            JpegSegment(kCom, {'L', 'a', 'v', 'c'}), frame, dc, ac, eoi}),
       {}, 128},
      {"a table of the lowest quality",
       Cat({JpegMarker(kSoi), JpegSegment(0xDB, lowQuality), frame, dc, ac, eoi}), {}, 128},
      {"bytes before the picture", Cat({{0x00, 0x7F, 0xFF, 0x00}, image}), {}, 128},
      {"a picture the chunk ends in", Cat({head, frame, dc, ac}), {}, 128},
      {"a frame's two fields", Cat({field, field}), {}, 256},
      {"a third picture", Cat({field, field, field}), Cat({field, field}), 256},
      {"scans after the picture", Cat({image, Repeat(ac, 100)}), image, 128},
      {"other data after the picture", Cat({image, {0, 0, 0xFF, 0xD9, 0xFF, 0xC2, 1}}), image,
       128},
      // Left out.
      {"a camera's thumbnail", Cat({soi, exif, From(image, 2)}), image, 128},
      {"a colour profile holding markers", Cat({soi, icc, From(image, 2)}), image, 128},
      {"a comment holding a scan", Cat({soi, comment, From(image, 2)}), image, 128},
      {"a picture of 883 scans in application data", Cat({soi, hidden, From(image, 2)}), image,
       128},
      {"those kept and those left out, around the frame and between its scans",
       Cat({soi, avi1, exif, adobe, JpegTables(), icc, frame, dc, comment, ac, exif, eoi}),
       Cat({soi, avi1, adobe, JpegTables(), frame, dc, ac, eoi}), 128},
      {"a picture the chunk ends in, its thumbnail left out",
       Cat({soi, exif, JpegTables(), frame, dc, ac}), Cat({head, frame, dc, ac}), 128},
      {"two fields with thumbnails, then a third picture",
       Cat({soi, exif, From(field, 2), soi, icc, From(field, 2), exif, field}),
       Cat({field, field}), 256},
      {"fill bytes before a thumbnail", Cat({soi, {0xFF, 0xFF}, exif, From(image, 2)}),
       Cat({soi, {0xFF, 0xFF}, From(image, 2)}), 128},
      // Refused.
      {"no picture", Cat({frame, dc, eoi}), {}, -1},
      {"the frame repeated", Cat({head, frame, frame, dc, ac, eoi}), {}, -1},
      {"the frame repeated 64 times", Cat({head, Repeat(frame, 64), dc, ac, eoi}), {}, -1},
      {"a frame after the scans", Cat({head, frame, dc, frame, ac, eoi}), {}, -1},
      {"a scan before the frame", Cat({head, dc, frame, ac, eoi}), {}, -1},
      {"a scan of a component the frame lacks", Cat({head, frame, JpegScan({2}, 0, 0, 0, 0), eoi}),
       {}, -1},
      {"a scan repeated past what scans adding nothing may cost",
       Cat({head, frame, dc, Repeat(ac, 4), eoi}), {}, -1},
      {"a picture inside a picture", Cat({head, frame, dc, image, eoi}), {}, -1},
      {"a segment past the chunk", Without(Cat({head, frame}), 1), {}, -1},
      {"a marker inside Huffman tables",
       Cat({head, JpegSegment(0xC4, Cat({{0x10, 0, 2}, Bytes(14), {0xFF, 0xDA}})), frame, dc, eoi}),
       {}, -1},
      {"a marker inside a restart interval",
       Cat({head, JpegSegment(kDri, {0xFF, 0xD0}), frame, dc, eoi}), {}, -1},
      {"bytes that would join into a scan where application data is left out",
       Cat({head, frame, {0xFF}, JpegSegment(kApp1, {0xFF, 0xD9}), From(dc, 1), eoi}), {}, -1},
      {"a frame wider than the stream", Cat({head, JpegFrame(kSof2, 65, 64), dc, eoi}), {}, -1},
      {"a frame of no lines", Cat({head, JpegFrame(kSof2, 64, 0), dc, eoi}), {}, -1},
      {"a frame longer than its components",
       Cat({head, JpegSegment(kSof2, {8, 0, 64, 0, 64, 1, 1, 0x11, 0, 0, 0, 0}), dc, eoi}), {}, -1},
      {"a component sampled 5 times", Cat({head, JpegFrame(kSof2, 64, 64, {0x51}), dc, eoi}), {},
       -1},
      {"an arithmetic-coded frame", Cat({head, JpegFrame(0xC9, 64, 64), dc, eoi}), {}, -1},
      {"a line count after the scans", Cat({head, frame, dc, JpegSegment(0xDC, {0, 64}), eoi}), {},
       -1},
      {"Huffman tables with a byte left over",
       Cat({head, JpegSegment(0xC4, Cat({{0x00, 1}, Bytes(15), {0, 0}})), frame, dc, eoi}), {}, -1},
      {"a quantisation table of 16-bit values cut short",
       Cat({head, JpegSegment(0xDB, Cat({{0x10}, Bytes(64, 1)})), frame, dc, eoi}), {}, -1},
      {"a quantisation value of 0", Cat({head, JpegSegment(0xDB, Bytes(65)), frame, dc, eoi}), {},
       -1},
      {"a restart interval of three bytes",
       Cat({head, JpegSegment(kDri, {0, 4, 0}), frame, dc, eoi}), {}, -1},
  };
  std::vector<uint8_t> spare;  // one for every chunk, as a decoder keeps it
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TJpegScanWork work;
    const std::span<const uint8_t> given = CountMjpegScans(c.Chunk, 64, 64, work, spare);
    if (c.Work < 0) {
      EXPECT_TRUE(given.empty());
      continue;
    }
    EXPECT_EQ(Bytes(given.begin(), given.end()), c.Given.empty() ? c.Chunk : c.Given);
    EXPECT_EQ(work.Work(), c.Work);
  }
}

// A picture of a subsampled frame counts every component at the stream's
// whole frame, whichever samples it declares.
TEST(MjpegScans, EveryComponentCountsTheStreamsWholeFrame) {
  const Bytes chunk =
      Cat({JpegMarker(kSoi), JpegTables(), JpegFrame(kSof0, 64, 64, {0x22, 0x11, 0x11}),
           JpegScan({1, 2, 3}, 0, 63, 0, 0), JpegMarker(kEoi)});
  TJpegScanWork work;
  std::vector<uint8_t> spare;
  EXPECT_EQ(CountMjpegScans(chunk, 64, 64, work, spare).size(), chunk.size());
  EXPECT_EQ(work.Work(), 3 * 64);
}

// 4096 x 4096 grey, 883 scans each adding one bit: refused with its frame written once
// as with it written 64 times, the work counted never past the budget of
// a picture's 128 passes over its blocks and one scan more.
TEST(MjpegScans, ScansPastTheBudgetAreRefusedHoweverTheFrameRepeats) {
  const int64_t blocks = 512 * 512;
  const Bytes scans = OneBitScans();
  const Bytes frame = JpegFrame(kSof2, 4096, 4096);
  for (const int times : {1, 64}) {
    SCOPED_TRACE(times);
    const Bytes chunk =
        Cat({JpegMarker(kSoi), JpegTables(), Repeat(frame, times), scans, JpegMarker(kEoi)});
    TJpegScanWork work;
    std::vector<uint8_t> spare;
    EXPECT_TRUE(CountMjpegScans(chunk, 4096, 4096, work, spare).empty());
    EXPECT_LE(work.Work(), (kMaxJpegScanPasses + 1) * blocks);
  }
}

}  // namespace
