// What a desktop portal sends back, from outside bytes: any bytes read as a
// bus message and then as a Response (code and results), every address
// decoded; the bytes themselves as one address too. Nothing may crash,
// read past the bytes or keep more than the answer's bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/controls/internal/file_portal.h"

#include <dbus/dbus.h>
// The bus library defines TRUE and FALSE as macros; ours are constants.
#undef TRUE
#undef FALSE

using namespace plat::controls;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  (void)FileUriToPath(std::string_view(bytes, size), 4096);
  if (size > 0x7FFFFFFF) return 0;
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* m = dbus_message_demarshal(bytes, int(size), &error);
  dbus_error_free(&error);
  if (!m) return 0;
  TPortalAnswer a = ReadPortalResponse(m);
  for (const std::string& uri : a.Uris) (void)FileUriToPath(uri, 4096);
  dbus_message_unref(m);
  return 0;
}
