// Replays every file of the given folders (or files) through a fuzz target,
// so the committed corpus runs as a regression test without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {
int RunFile(const std::filesystem::path& p) {
  std::ifstream In(p, std::ios::binary);
  std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  int Count = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path Arg(argv[i]);
    if (std::filesystem::is_directory(Arg)) {
      for (auto& e : std::filesystem::recursive_directory_iterator(Arg))
        if (e.is_regular_file()) Count += RunFile(e.path());
    } else if (std::filesystem::exists(Arg)) {
      Count += RunFile(Arg);
    }
  }
  std::printf("replayed %d inputs\n", Count);
  return Count > 0 ? 0 : 1;
}
