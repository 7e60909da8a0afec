// Sounds are never played; the recorder sees each request.
#include "platform/media/sound.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace plat;

namespace {

TEST(Sound, RecorderSeesTheBarsSounds) {
  constexpr DWORD kBarFlags = SND_ALIAS | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP | SND_NOWAIT;
  // Pins the combined value, so a change to any one flag constant shows here.
  static_assert(kBarFlags == 0x12013);
  std::vector<std::pair<std::string, DWORD>> heard;
  // The recorder collects each request until the old one is restored.
  TSoundRecorder old = SetSoundRecorder(
      [&](const std::string& sound, DWORD flags) { heard.emplace_back(sound, flags); });
  const char memory[] = {'R', 'I', 'F', 'F'};  // not text: no terminator
  EXPECT_TRUE(PlaySound("MenuPopup", nullptr, kBarFlags));
  EXPECT_TRUE(PlaySoundA("MenuCommand", nullptr, kBarFlags));
  EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));
  // Memory data is expected to reach the recorder as an empty name, as is the null name above.
  EXPECT_TRUE(PlaySound(memory, nullptr, SND_MEMORY | SND_ASYNC));
  SetSoundRecorder(std::move(old));
  // This call must not reach heard, which ends with the four requests above.
  EXPECT_TRUE(PlaySound("MenuPopup", nullptr, kBarFlags));  // no recorder: silent
  const std::vector<std::pair<std::string, DWORD>> want{
      {"MenuPopup", kBarFlags}, {"MenuCommand", kBarFlags}, {"", 0}, {"", SND_MEMORY | SND_ASYNC}};
  EXPECT_EQ(heard, want);
}

}  // namespace
