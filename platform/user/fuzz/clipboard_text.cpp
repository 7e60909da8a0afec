// Clipboard text from other programs: the first byte picks the form the
// rest arrives in (8-bit or UTF-16, with or without a terminator); every
// other text form is then made from it.
#include <cstdint>
#include <cstring>

#include "platform/rtl/global_memory.h"
#include "platform/user/clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plat;
  if (size == 0) return 0;
  UINT format = (data[0] & 1) ? CF_UNICODETEXT : CF_TEXT;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size - 1);
  if (!block) return 0;
  if (size > 1) std::memcpy(GlobalLock(block), data + 1, size - 1);
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) return 0;
  EmptyClipboard();
  SetClipboardData(format, block);
  for (UINT f : {UINT(CF_TEXT), UINT(CF_UNICODETEXT), UINT(CF_OEMTEXT)})
    if (HANDLE h = GetClipboardData(f)) {
      GlobalLock(h);
      GlobalUnlock(h);
    }
  EmptyClipboard();
  CloseClipboard();
  return 0;
}
