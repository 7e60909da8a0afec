// Internal to the controls library, for the file portal alone: libdbus,
// loaded when the desktop's file chooser is first asked for, so a program
// starts without it. Its functions keep their own names here, as pointers
// in namespace plat::controls that the loading fills, so the portal code
// calls them as the library documents them; none may be called before
// DBusLibrary().Load() succeeded.
#pragma once

#include <dbus/dbus.h>
// The bus library defines TRUE and FALSE as macros; ours are constants.
#undef TRUE
#undef FALSE

#include "platform/rtl/never_destroyed.h"
#include "platform/user/modules.h"

// The functions the portal code calls.
#define PLAT_DBUS_FUNCTIONS(X)                                                                   \
  X(dbus_bus_add_match) X(dbus_bus_set_unique_name) X(dbus_connection_add_filter)                \
  X(dbus_connection_close) X(dbus_connection_flush) X(dbus_connection_open_private)              \
  X(dbus_connection_read_write_dispatch) X(dbus_connection_remove_filter) X(dbus_connection_send) \
  X(dbus_connection_send_with_reply) X(dbus_connection_set_exit_on_disconnect)                   \
  X(dbus_connection_unref) X(dbus_error_free) X(dbus_error_init) X(dbus_message_get_args)        \
  X(dbus_message_get_path) X(dbus_message_get_sender) X(dbus_message_get_type)                   \
  X(dbus_message_is_signal) X(dbus_message_iter_append_basic)                                    \
  X(dbus_message_iter_append_fixed_array) X(dbus_message_iter_close_container)                   \
  X(dbus_message_iter_get_arg_type) X(dbus_message_iter_get_basic)                               \
  X(dbus_message_iter_get_element_type) X(dbus_message_iter_init)                                \
  X(dbus_message_iter_init_append) X(dbus_message_iter_next) X(dbus_message_iter_open_container) \
  X(dbus_message_iter_recurse) X(dbus_message_new_method_call) X(dbus_message_ref)               \
  X(dbus_message_set_no_reply) X(dbus_message_unref) X(dbus_pending_call_cancel)                 \
  X(dbus_pending_call_get_completed) X(dbus_pending_call_steal_reply) X(dbus_pending_call_unref)

namespace plat::controls {

PLAT_DBUS_FUNCTIONS(PLAT_LIBRARY_POINTER)

inline TSystemLibrary& DBusLibrary() {
  static TNeverDestroyed<TSystemLibrary> library(
      "The desktop's file chooser", "libdbus-1.so.3",
      TSystemLibrary::TFunctions{PLAT_DBUS_FUNCTIONS(PLAT_LIBRARY_FUNCTION)});
  return library;
}

}  // namespace plat::controls
