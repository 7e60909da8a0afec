#include "platform/media/internal/mjpeg_scans.h"

#include <gtest/gtest.h>

#include "platform/media/tests/media_test_support.h"

using namespace plat;
using namespace mediatest;

namespace {

constexpr uint8_t kSof0 = 0xC0, kSof2 = 0xC2, kSoi = 0xD8, kEoi = 0xD9, kRst0 = 0xD0;
constexpr uint8_t kDri = 0xDD, kApp0 = 0xE0, kCom = 0xFE;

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

// Each chunk is given to the codec whole, cut or refused (0), its scans
// counted once each, every component at the 64 blocks of the stream's
// frame however the chunk repeats, reorders or appends its segments.
TEST(MjpegScans, TheCodecIsGivenOnlyTheBytesCounted) {
  const Bytes head = Cat({JpegMarker(kSoi), JpegTables()});
  const Bytes frame = JpegFrame(kSof2, 64, 64);
  const Bytes dc = JpegScan({1}, 0, 0, 0, 0), ac = JpegScan({1}, 1, 63, 0, 0);
  const Bytes eoi = JpegMarker(kEoi);
  const Bytes image = Image();
  Bytes lowQuality = {0};
  for (int i = 0; i < 64; ++i) lowQuality.push_back(i % 2 ? 0xC8 : 0xFF);
  struct TCase {
    const char* Name;
    Bytes Chunk;
    size_t Given;  // bytes the codec is given; 0: refused
    int64_t Work;
  } cases[] = {
      {"a progressive picture", image, image.size(), 128},
      {"restart markers in its scans and between its segments",
       Cat({head, JpegSegment(kDri, {0, 4}), frame, JpegMarker(kRst0),
            JpegScan({1}, 0, 0, 0, 0, {0x12, 0xFF, 0xD0, 0x34, 0xFF, 0x00, 0xFF, 0xD1}), ac, eoi}),
       0, 128},
      {"tables repeated around the frame and between the scans",
       Cat({head, frame, JpegTables(), dc, JpegTables(), ac, eoi}), 0, 128},
      {"application data and comments",
       Cat({head, JpegSegment(kApp0, {'A', 'V', 'I', '1', 0, 0}),
            JpegSegment(kCom, {'L', 'a', 'v', 'c'}), frame, dc, ac, eoi}),
       0, 128},
      {"a table of the lowest quality",
       Cat({JpegMarker(kSoi), JpegSegment(0xDB, lowQuality), frame, dc, ac, eoi}), 0, 128},
      {"bytes before the picture", Cat({{0x00, 0x7F, 0xFF, 0x00}, image}), 0, 128},
      {"a picture the chunk ends in", Cat({head, frame, dc, ac}), 0, 128},
      {"a frame's two fields", Cat({Image(32), Image(32)}), 0, 256},
      {"a third picture", Cat({Image(32), Image(32), Image(32)}), 2 * Image(32).size(), 256},
      {"scans after the picture", Cat({image, Repeat(ac, 100)}), image.size(), 128},
      {"other data after the picture", Cat({image, {0, 0, 0xFF, 0xD9, 0xFF, 0xC2, 1}}),
       image.size(), 128},
      // Refused.
      {"no picture", Cat({frame, dc, eoi}), 0, -1},
      {"the frame repeated", Cat({head, frame, frame, dc, ac, eoi}), 0, -1},
      {"the frame repeated 64 times", Cat({head, Repeat(frame, 64), dc, ac, eoi}), 0, -1},
      {"a frame after the scans", Cat({head, frame, dc, frame, ac, eoi}), 0, -1},
      {"a scan before the frame", Cat({head, dc, frame, ac, eoi}), 0, -1},
      {"a scan of a component the frame lacks", Cat({head, frame, JpegScan({2}, 0, 0, 0, 0), eoi}),
       0, -1},
      {"a scan repeated past what scans adding nothing may cost",
       Cat({head, frame, dc, Repeat(ac, 4), eoi}), 0, -1},
      {"a picture inside a picture", Cat({head, frame, dc, image, eoi}), 0, -1},
      {"a segment past the chunk", Without(Cat({head, frame}), 1), 0, -1},
      {"a marker inside application data",
       Cat({head, JpegSegment(kApp0, {'A', 'V', 'I', '1', 0xFF, 0xDA, 0}), frame, dc, ac, eoi}), 0,
       -1},
      {"a scan inside a comment",
       Cat({head, frame, JpegSegment(kCom, Cat({{'x'}, JpegScan({1}, 1, 63, 0, 0)})), dc, eoi}), 0,
       -1},
      {"a frame wider than the stream", Cat({head, JpegFrame(kSof2, 65, 64), dc, eoi}), 0, -1},
      {"a frame of no lines", Cat({head, JpegFrame(kSof2, 64, 0), dc, eoi}), 0, -1},
      {"a frame longer than its components",
       Cat({head, JpegSegment(kSof2, {8, 0, 64, 0, 64, 1, 1, 0x11, 0, 0, 0, 0}), dc, eoi}), 0, -1},
      {"a component sampled 5 times", Cat({head, JpegFrame(kSof2, 64, 64, {0x51}), dc, eoi}), 0,
       -1},
      {"an arithmetic-coded frame", Cat({head, JpegFrame(0xC9, 64, 64), dc, eoi}), 0, -1},
      {"a line count after the scans", Cat({head, frame, dc, JpegSegment(0xDC, {0, 64}), eoi}), 0,
       -1},
      {"Huffman tables with a byte left over",
       Cat({head, JpegSegment(0xC4, Cat({{0x00, 1}, Bytes(15), {0, 0}})), frame, dc, eoi}), 0, -1},
      {"a quantisation table of 16-bit values cut short",
       Cat({head, JpegSegment(0xDB, Cat({{0x10}, Bytes(64, 1)})), frame, dc, eoi}), 0, -1},
      {"a quantisation value of 0", Cat({head, JpegSegment(0xDB, Bytes(65)), frame, dc, eoi}), 0,
       -1},
      {"a restart interval of three bytes",
       Cat({head, JpegSegment(kDri, {0, 4, 0}), frame, dc, eoi}), 0, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TJpegScanWork work;
    const size_t given = CountMjpegScans(c.Chunk, 64, 64, work);
    if (c.Work < 0) {
      EXPECT_EQ(given, 0u);
      continue;
    }
    EXPECT_EQ(given, c.Given == 0 ? c.Chunk.size() : c.Given);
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
  EXPECT_EQ(CountMjpegScans(chunk, 64, 64, work), chunk.size());
  EXPECT_EQ(work.Work(), 3 * 64);
}

// 4096 x 4096 grey, 883 scans each adding one bit (a DC scan, then every
// AC coefficient from bit 13 down): refused with its frame written once
// as with it written 64 times, the work counted never past the budget of
// a picture's 128 passes over its blocks and one scan more.
TEST(MjpegScans, ScansPastTheBudgetAreRefusedHoweverTheFrameRepeats) {
  const int64_t blocks = 512 * 512;
  Bytes scans = JpegScan({1}, 0, 0, 0, 0);
  for (int k = 1; k < 64; ++k) {
    scans = Cat({scans, JpegScan({1}, k, k, 0, 13)});
    for (int al = 12; al >= 0; --al) scans = Cat({scans, JpegScan({1}, k, k, al + 1, al)});
  }
  const Bytes frame = JpegFrame(kSof2, 4096, 4096);
  for (const int times : {1, 64}) {
    SCOPED_TRACE(times);
    const Bytes chunk =
        Cat({JpegMarker(kSoi), JpegTables(), Repeat(frame, times), scans, JpegMarker(kEoi)});
    TJpegScanWork work;
    EXPECT_EQ(CountMjpegScans(chunk, 4096, 4096, work), 0u);
    EXPECT_LE(work.Work(), (kMaxJpegScanPasses + 1) * blocks);
  }
}

}  // namespace
