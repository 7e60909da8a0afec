// A temporary folder for the files of the peer tools (ImageMagick,
// gifsicle) in tests that compare with them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gif/tests/run_program.h"

namespace giftest {

inline bool HaveImageMagick() {
  static const bool Have = RunProgram({"convert", "-version"}).Status == 0 &&
                           RunProgram({"identify", "-version"}).Status == 0;
  return Have;
}

// A temporary folder for the peers' files; the tests skip without
// ImageMagick, which makes or reads every file here.
struct PeerFiles : ::testing::Test {
  std::filesystem::path Dir;
  void SetUp() override {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    std::string Name = (std::filesystem::temp_directory_path() / "gifpeerXXXXXX").string();
    ASSERT_NE(mkdtemp(Name.data()), nullptr);
    Dir = Name;
  }
  void TearDown() override {
    std::error_code Ignored;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, Ignored);
  }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  // Runs convert with Args and the output file Name.
  void Convert(std::vector<std::string> Args, const std::string& Name) {
    Args.insert(Args.begin(), "convert");
    Args.push_back(Path(Name));
    ASSERT_EQ(RunProgram(Args).Status, 0) << Name;
  }
};

}  // namespace giftest
