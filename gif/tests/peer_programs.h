// Running the peer programs (ImageMagick, gifsicle) from tests, without a
// shell, and a scratch folder for the files they write.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace giftest {

struct TRun {
  int Status = -1;
  std::string Output;
};

// Runs a program with its arguments (no shell) and collects its standard
// output; standard error is dropped.
TRun RunProgram(const std::vector<std::string>& Args);

bool HaveImageMagick();
bool HaveGifsicle();

// A GIF file ImageMagick writes: its name and the arguments of convert
// before the output file.
struct TPeerSample {
  const char* Name;
  std::vector<std::string> Args;
  int Loop;  // the loop count in the file; -1: none
};
// A global map, a checkerboard, 256 colours, interlace, transparency, and
// an animation with local maps, offsets, timing, disposal and a loop.
const std::vector<TPeerSample>& ImageMagickSamples();

// A fresh folder for one test's files, removed afterwards; the test is
// skipped without ImageMagick.
struct PeerFiles : ::testing::Test {
  std::string Dir;
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& Name) const { return Dir + "/" + Name; }
  // Writes the sample into the folder; false when convert fails.
  bool MakeSample(const TPeerSample& Sample) const;
};

}  // namespace giftest
