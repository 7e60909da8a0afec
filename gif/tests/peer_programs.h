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

// A fresh folder for one test's files, removed afterwards; the test is
// skipped without ImageMagick.
struct PeerFiles : ::testing::Test {
  std::string Dir;
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& Name) const { return Dir + "/" + Name; }
};

}  // namespace giftest
