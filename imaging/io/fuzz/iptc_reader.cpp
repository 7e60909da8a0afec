// Reads arbitrary bytes as IPTC datasets, saves what was read in both forms
// and reads those again: the reader must stay inside the buffer and a saved
// list must load back to the same datasets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "imaging/io/iptc.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 20) return 0;
  TPxIPTCInfoList List;
  List.LoadFromBuffer(Data, static_cast<Integer>(Size));
  for (bool Photoshop : {false, true}) {
    const std::vector<Byte> Saved = List.SaveToBuffer(Photoshop);
    TPxIPTCInfoList Again;
    Again.LoadFromBuffer(Saved.data(), static_cast<Integer>(Saved.size()));
    if (Again.SaveToBuffer(Photoshop) != Saved) std::abort();
  }
  return 0;
}
