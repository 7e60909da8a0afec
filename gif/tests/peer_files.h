// A temporary folder for the files of the peer tools (ImageMagick,
// gifsicle) in tests that compare with them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/graphics_types.h"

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

// A picture as rows of RGB bytes.
using TRgbPicture = std::vector<uint8_t>;

// The coalesced pictures of File as ImageMagick shows them, runs of equal
// ones counted once with DropRepeats; false when it cannot read the file.
// Where nothing was drawn the screen shows Background: whether a reader
// leaves such places transparent or fills them with the background colour
// is its choice.
inline bool Coalesced(const std::string& File, plat::TColor Background,
                      std::vector<TRgbPicture>& Pictures, bool DropRepeats = true) {
  const TRun Run =
      RunProgram({"convert", File, "-coalesce", "-alpha", "set", "-depth", "8", "pam:-"});
  if (Run.Status != 0) return false;
  Pictures.clear();
  size_t At = 0;
  const std::string& S = Run.Output;
  while (At < S.size()) {
    const size_t End = S.find("ENDHDR\n", At);
    if (End == std::string::npos) return false;
    int W = 0, H = 0, Depth = 0;
    const std::string Header = S.substr(At, End - At);
    std::sscanf(Header.c_str() + Header.find("WIDTH"), "WIDTH %d", &W);
    std::sscanf(Header.c_str() + Header.find("HEIGHT"), "HEIGHT %d", &H);
    std::sscanf(Header.c_str() + Header.find("DEPTH"), "DEPTH %d", &Depth);
    const size_t Size = size_t(W) * size_t(H) * size_t(Depth);
    At = End + 7;
    if (Depth != 4 || At + Size > S.size()) return false;
    TRgbPicture P;
    P.reserve(Size / 4 * 3);
    for (size_t i = At; i < At + Size; i += 4) {
      const bool Clear = S[i + 3] == 0;
      P.push_back(Clear ? plat::GetRValue(Background) : uint8_t(S[i]));
      P.push_back(Clear ? plat::GetGValue(Background) : uint8_t(S[i + 1]));
      P.push_back(Clear ? plat::GetBValue(Background) : uint8_t(S[i + 2]));
    }
    if (!DropRepeats || Pictures.empty() || Pictures.back() != P) Pictures.push_back(std::move(P));
    At += Size;
  }
  return !Pictures.empty();
}

}  // namespace giftest
