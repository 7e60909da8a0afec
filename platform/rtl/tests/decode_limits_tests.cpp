// The bounds of decoding outside data: the work of JPEG scans, counted for
// a whole picture or clip.
#include "platform/rtl/decode_limits.h"

#include <gtest/gtest.h>

#include <vector>

using namespace plat;

namespace {

// A scan of one component over one coefficient band.
struct TScan {
  int Ss, Se, Ah, Al;
};

// The scans of a progressive grey frame whose every coefficient comes in
// Levels scans of one bit each: 64 x Levels passes over its blocks.
std::vector<TScan> BitByBit(int Levels) {
  std::vector<TScan> Scans;
  for (int k = 0; k < 64; ++k) {
    Scans.push_back({k, k, 0, Levels - 1});
    for (int Al = Levels - 2; Al >= 0; --Al) Scans.push_back({k, k, Al + 1, Al});
  }
  return Scans;
}

// Counts Frames grey frames of Blocks blocks each, every one of the
// Scans; the frames counted in full before the budget refused one (all of
// them when none was refused).
int FramesWithin(int Frames, int64_t Blocks, const std::vector<TScan>& Scans) {
  TJpegScanWork Work;
  const int Component = 0;
  for (int f = 0; f < Frames; ++f) {
    Work.StartFrame(std::vector<int64_t>{Blocks});
    for (const TScan& S : Scans)
      if (!Work.Scan({&Component, 1}, S.Ss, S.Se, S.Ah, S.Al)) return f;
  }
  return Frames;
}

// Passes are counted over the blocks of every frame met; the allowance of
// small pictures counts once for them all; scans that add nothing are
// allowed a pass or two.
TEST(JpegScanWork, FramesShareOneBudget) {
  const std::vector<TScan> Baseline = {{0, 63, 0, 0}};
  const std::vector<TScan> Twice = {{0, 63, 0, 0}, {0, 63, 0, 0}};
  const std::vector<TScan> FourTimes = {{0, 63, 0, 0}, {0, 63, 0, 0}, {0, 63, 0, 0},
                                        {0, 63, 0, 0}};
  struct TCase {
    const char* Name;
    int Frames;
    int64_t Blocks;
    std::vector<TScan> Scans;
    int Within;
  } Cases[] = {
      {"a thousand baseline frames", 1000, 1 << 16, Baseline, 1000},
      {"frames of 64 passes", 50, 1 << 16, BitByBit(1), 50},
      {"a large frame of 128 passes", 1, 1 << 18, BitByBit(2), 1},
      {"a large frame of 192 passes", 1, 1 << 18, BitByBit(3), 0},
      // 960 x 960: each frame's 512 passes are within the allowance of a
      // small picture, two are not.
      {"small frames of 512 passes", 3, 120 * 120, BitByBit(8), 1},
      // 128 x 128: the allowance of a small picture holds 36 of them.
      {"tiles of 896 passes", 1024, 256, BitByBit(14), 36},
      {"a scan three times more", 1, 1 << 18, FourTimes, 0},
      {"a scan once more in every frame", 1000, 1 << 10, Twice, 1000},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(FramesWithin(C.Frames, C.Blocks, C.Scans), C.Within);
  }
}

}  // namespace
