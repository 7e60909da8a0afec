// Replays every file of the given folders (or files) through the fuzz
// target named first, so the committed corpus runs as a regression test
// without libFuzzer:  <library>_fuzz_replay TARGET PATH...
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "cmake/fuzz_replay.h"

namespace {
int RunFile(const TFuzzTarget& Target, const std::filesystem::path& p) {
  std::ifstream In(p, std::ios::binary);
  std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  Target.Run(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  const TFuzzTarget* Target = nullptr;
  for (const TFuzzTarget* t = kFuzzTargets; argc > 1 && t->Name; ++t)
    if (std::strcmp(t->Name, argv[1]) == 0) Target = t;
  if (!Target) {
    std::fprintf(stderr, "usage: %s TARGET PATH...; targets:", argv[0]);
    for (const TFuzzTarget* t = kFuzzTargets; t->Name; ++t) std::fprintf(stderr, " %s", t->Name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  int Count = 0;
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path Arg(argv[i]);
    if (std::filesystem::is_directory(Arg)) {
      for (auto& e : std::filesystem::recursive_directory_iterator(Arg))
        if (e.is_regular_file()) Count += RunFile(*Target, e.path());
    } else if (std::filesystem::exists(Arg)) {
      Count += RunFile(*Target, Arg);
    }
  }
  std::printf("replayed %d inputs\n", Count);
  return Count > 0 ? 0 : 1;
}
