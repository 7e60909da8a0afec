// The file dialogs' text handling with outside bytes: a filter list (any
// bytes, zeros included, the list's end not guaranteed), names and
// patterns matched against each other, and typed name lists. Nothing may
// read past the bytes given, crash or take more than a product of the
// lengths.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/controls/internal/file_names.h"

using namespace plat::controls;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  for (const TFilterPair& pair : ParseFilterList(text, size)) {
    (void)MatchesPatterns(pair.Description, pair.Patterns);
    (void)ExtensionOf(pair.Description);
  }
  std::string_view all(text, size);
  size_t half = size / 2;
  (void)MatchesPatterns(all.substr(0, half), all.substr(half));
  for (bool several : {false, true})
    for (const std::string& name : SplitTypedNames(all, several)) (void)ExtensionOf(name);
  return 0;
}
