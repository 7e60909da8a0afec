/*
 * Hands out numbers for clipboard format names from one process-wide table guarded by a mutex: the
 * name at position i has number kFirstNamedFormat + i, and the table only grows.
 */
#include "platform/rtl/clipboard_formats.h"

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/utf8.h"
#include "platform/rtl/syserror.h"

namespace plat {

namespace {

constexpr UINT kFirstNamedFormat = 0xC000;
constexpr size_t kNamedFormats = 0x4000;

struct NamedFormats {
  std::mutex lock;
  std::vector<std::string> names;  // format kFirstNamedFormat + i
};

NamedFormats& Formats() {
  static TNeverDestroyed<NamedFormats> Formats;
  return *Formats;
}

}  // namespace

UINT RegisterClipboardFormat(const std::string& Name) {
  if (Name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  NamedFormats& f = Formats();
  std::lock_guard<std::mutex> g(f.lock);
  // The linear scan with SameTextFolded ignores case, so registering a name again in any case
  // returns the number it first got.
  for (size_t i = 0; i < f.names.size(); ++i)
    if (SameTextFolded(f.names[i], Name)) return kFirstNamedFormat + UINT(i);
  // Full table: nothing is stored, and 0 is returned with the last error set.
  if (f.names.size() >= kNamedFormats) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  f.names.push_back(Name);
  return kFirstNamedFormat + UINT(f.names.size() - 1);
}

}  // namespace plat
