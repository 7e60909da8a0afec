// Arbitrary bytes as a string list's text: splitting, case-insensitive
// lookup and sorting must stay in bounds and consistent for any byte
// sequence (comments in files are outside data).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/utf8.h"
#include "platform/rtl/classes.h"

using plat::CompareTextFolded;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  plat::TStringList List;
  List.SetText(Text);
  for (int32_t i = 0; i < List.GetCount(); ++i)
    if (List.IndexOf(List[i]) < 0) __builtin_trap();
  List.SetSorted(true);
  for (int32_t i = 0; i < List.GetCount(); ++i) {
    if (i > 0 && CompareTextFolded(List[i - 1], List[i]) > 0) __builtin_trap();
    int32_t Index = -1;
    if (!List.Find(List[i], Index) || CompareTextFolded(List[Index], List[i]) != 0)
      __builtin_trap();
  }
  return 0;
}
