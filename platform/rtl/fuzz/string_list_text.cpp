// Arbitrary bytes as a string list's text: splitting, case-insensitive
// lookup and sorting must stay in bounds and consistent for any byte
// sequence (comments in files are outside data).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/casefold.h"
#include "platform/rtl/classes.h"

using plat::detail::CompareTextFolded;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  plat::TStringList list;
  list.SetText(text);
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (list.IndexOf(list[i]) < 0) __builtin_trap();
  list.SetSorted(true);
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (i > 0 && CompareTextFolded(list[i - 1], list[i]) > 0) __builtin_trap();
    int32_t index = -1;
    if (!list.Find(list[i], index) || CompareTextFolded(list[index], list[i]) != 0)
      __builtin_trap();
  }
  return 0;
}
