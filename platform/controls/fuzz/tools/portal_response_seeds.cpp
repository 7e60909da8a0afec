// Writes the seed corpus of the portal_response fuzz target: answers of the
// desktop portal as bus messages (chosen files with and without the chosen
// filter, cancelled, a filter without files). Build and run by hand:
//   g++ portal_response_seeds.cpp $(pkg-config --cflags --libs dbus-1)
//   OUT=../corpus/portal_response ./a.out
#include <dbus/dbus.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Marshals the message and writes the bytes to $OUT/name, or to the current folder when OUT is
// unset. It takes ownership of m and unrefs it on every path. If marshalling or opening the file
// fails, that seed is silently skipped.
void Save(DBusMessage* m, const char* name) {
  char* data = nullptr;
  int length = 0;
  // The bus format does not allow a serial of zero, so without this the fuzz target's demarshal
  // would reject the bytes.
  dbus_message_set_serial(m, 1);
  if (dbus_message_marshal(m, &data, &length)) {
    std::string path = std::string(std::getenv("OUT") ? std::getenv("OUT") : ".") + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(data, 1, size_t(length), f);
      std::fclose(f);
    }
    // The buffer was allocated by the bus library, so it is released through the library's own
    // free.
    dbus_free(data);
  }
  dbus_message_unref(m);
}

// Builds a Response signal carrying the uint32 code and then an a{sv} results dictionary. The uris
// flag adds a "uris" entry holding a variant of string array, and the filter flag adds a
// "current_filter" entry holding a (sa(us)) name and one-glob list. Each container must be closed
// in the reverse order it was opened.
DBusMessage* Response(dbus_uint32_t code, bool uris, bool filter) {
  DBusMessage* m =
      dbus_message_new_signal("/org/freedesktop/portal/desktop/request/1_5/zandrel1",
                              "org.freedesktop.portal.Request", "Response");
  DBusMessageIter it, results, entry, variant, list, fields, globs, pair;
  dbus_message_iter_init_append(m, &it);
  dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &code);
  dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &results);
  if (uris) {
    const char* key = "uris";
    // Two URI shapes, one with a percent escape and one with a "localhost" host, so both decoding
    // paths get seeds.
    const char* first = "file:///home/u/a%20b.gif";
    const char* second = "file://localhost/tmp/c.gif";
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &list);
    dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &first);
    dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &second);
    dbus_message_iter_close_container(&variant, &list);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&results, &entry);
  }
  if (filter) {
    const char* key = "current_filter";
    const char* name = "GIF";
    const char* glob = "*.gif";
    dbus_uint32_t kind = 0;
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "(sa(us))", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_STRUCT, nullptr, &fields);
    dbus_message_iter_append_basic(&fields, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&fields, DBUS_TYPE_ARRAY, "(us)", &globs);
    dbus_message_iter_open_container(&globs, DBUS_TYPE_STRUCT, nullptr, &pair);
    dbus_message_iter_append_basic(&pair, DBUS_TYPE_UINT32, &kind);
    dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &glob);
    dbus_message_iter_close_container(&globs, &pair);
    dbus_message_iter_close_container(&fields, &globs);
    dbus_message_iter_close_container(&variant, &fields);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&results, &entry);
  }
  // With neither flag set, the results dictionary is still appended but left empty.
  dbus_message_iter_close_container(&it, &results);
  return m;
}

}  // namespace

// Code 0 is paired with each combination of uris and filter that carries data, and code 1 carries
// an empty result.
int main() {
  Save(Response(0, true, true), "chosen");
  Save(Response(0, true, false), "chosen_no_filter");
  Save(Response(1, false, false), "cancelled");
  Save(Response(0, false, true), "filter_only");
  return 0;
}
