// Reads arbitrary bytes as an AVI file into an animation: every failure
// must be one of the import's own messages, or its refusal of a clip too
// large for the memory, never a crash, a hang or a stray memory access.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/avi_import.h"
#include "editor/editor_messages.h"
#include "gif/gif_image.h"
#include "platform/rtl/decode_limits.h"

using namespace editor;

namespace {

// Stops nowhere; the reading runs to its end.
class TFuzzProgress : public TAviImportProgress {
 public:
  void SetText(const std::string& Text) override {}
  void SetBarRange(Integer Min, Integer Max) override {}
  void SetBarPosition(Integer Position) override {}
  void StepBar() override {}
  bool Cancelled() override { return false; }
};

const std::string& ScratchFile() {
  static const std::string Name = [] {
    char Pattern[] = "/tmp/zandrel-avi-fuzz-XXXXXX";
    const int Fd = mkstemp(Pattern);
    if (Fd >= 0) close(Fd);
    std::atexit([] { std::remove(ScratchFile().c_str()); });
    return std::string(Pattern);
  }();
  return Name;
}

bool IsImportMessage(const std::string& Message) {
  for (const char* Known :
       {sAviOpenFile, sAviOpenStream, sAviStreamInfo, sAviFormatSize, sAviFormat, sAviStartStream,
        sAviStartDecompression, sAviDecompressFrame})
    if (Message == Known) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The command refuses files of 500,000 bytes or more.
  if (Size >= static_cast<size_t>(kMaxAviFileSize)) return 0;
  FILE* File = std::fopen(ScratchFile().c_str(), "wb");
  if (File == nullptr) return 0;
  if (Size > 0) std::fwrite(Data, 1, Size, File);
  std::fclose(File);
  gif::TGIFImage Image;
  TFuzzProgress Progress;
  // The memory a clip's animation may take, so every run is short: as
  // many pixels as a minute of a small recording holds.
  const TDecodeAllowance Memory(int64_t{64} << 20);
  try {
    ImportAviToGif(&Image, ScratchFile(), &Progress);
  } catch (const EAviTooLarge&) {
    // Refused for the memory its animation would take: the command tells it.
  } catch (const Exception& E) {
    if (!IsImportMessage(E.Message)) {
      std::fprintf(stderr, "unexpected failure: %s\n", E.Message.c_str());
      std::abort();
    }
  }
  return 0;
}
