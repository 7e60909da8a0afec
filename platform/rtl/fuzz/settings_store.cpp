// Parses arbitrary bytes as a settings store file. A store that parses must
// format to text that parses to the same store.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/rtl/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace plat::detail;
  TSettingsKey Root;
  if (!ParseSettingsStore(std::string(reinterpret_cast<const char*>(Data), Size), Root)) return 0;
  const std::string Text = FormatSettingsStore(Root);
  TSettingsKey Again;
  if (!ParseSettingsStore(Text, Again) || FormatSettingsStore(Again) != Text) std::abort();
  return 0;
}
