// A temporary folder for the files of the peer tools (ImageMagick,
// gifsicle) in tests that compare with them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace giftest {

using ztest::HaveImageMagick;
using ztest::HaveProgram;
using ztest::RunProgram;
using ztest::TRun;

// A temporary folder for the peers' files; the tests skip without
// ImageMagick, which makes or reads every file here.
struct PeerFiles : ::testing::Test {
  std::unique_ptr<ztest::TTempFolder> Dir;
  void SetUp() override {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    Dir = std::make_unique<ztest::TTempFolder>();
  }
  std::string Path(const std::string& Name) const { return *Dir / Name; }
  // Runs convert with Args and the output file Name.
  void Convert(std::vector<std::string> Args, const std::string& Name) {
    Args.insert(Args.begin(), "convert");
    Args.push_back(Path(Name));
    ASSERT_EQ(RunProgram(Args).Status, 0) << Name;
  }
};

}  // namespace giftest
