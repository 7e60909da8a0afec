// The file dialogs through the desktop portal's file chooser, over libdbus
// loaded when first asked for (without it our own dialog shows). A worker
// thread talks to the bus (one private connection, every wait in short
// slices so that it can be stopped); the dialog's thread waits for it with
// the window system's messages served, so the program stays responsive.
#include "platform/controls/internal/file_portal.h"

#include "platform/controls/internal/dbus_library.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/rtl/clock.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/utf8.h"
#include "platform/user/backend.h"
#include "platform/user/queue.h"

namespace plat::controls {

namespace {

// Bus names, paths and interfaces of the desktop portal and of the bus daemon. The request
// interface carries both the Response signal and the Close method that the worker uses.
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
// The wait loops in CallAndWait and Converse also recheck held responses and the portal's presence
// at this pace, so a stop costs at most about one slice before the worker returns.
constexpr int kSliceMs = 50;  // real time; how soon the worker notices a stop

// A per-thread override set by SetFilePortalBus. When it holds a value, FilePortalBus returns it
// without looking at the backend or the environment. An empty address then makes AskPortal answer
// unavailable at once, so our own dialog shows.
thread_local std::optional<std::string> gPortalBus;
// Shared by every thread, so request tokens from dialogs on different threads differ. fetch_add
// returns the old value, so the first call gets 1.
std::atomic<unsigned> gTokenCounter{0};

// The value of one hexadecimal digit in either case, for example 'B' gives 11, or -1 for any other
// character. FileUriToPath uses it to decode "%XX".
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// --- Reading an answer --------------------------------------------------

bool ReadString(DBusMessageIter& it, std::string& out, size_t maxBytes) {
  // Only a string argument is read. The string is refused, not cut short, when it is longer than
  // maxBytes.
  if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return false;
  const char* s = nullptr;
  dbus_message_iter_get_basic(&it, &s);
  if (!s) return false;
  // Scanning at most maxBytes + 1 bytes is enough to tell "fits" from "too long". With maxBytes 3,
  // "abc" gives 3 and is kept, while "abcd" gives 4 and fails.
  size_t n = strnlen(s, maxBytes + 1);
  if (n > maxBytes) return false;
  out.assign(s, n);
  return true;
}

// "as": the chosen addresses.
bool ReadUris(DBusMessageIter& variant, std::vector<std::string>& uris) {
  // Expects the "as" signature inside the variant. Any other shape fails the whole read.
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY ||
      dbus_message_iter_get_element_type(&variant) != DBUS_TYPE_STRING)
    return false;
  DBusMessageIter items;
  dbus_message_iter_recurse(&variant, &items);
  while (dbus_message_iter_get_arg_type(&items) != DBUS_TYPE_INVALID) {
    // Too many addresses fail the read instead of being truncated. Items are appended, so the
    // caller clears the vector first.
    if (uris.size() >= kPortalMaxUris) return false;
    std::string uri;
    if (!ReadString(items, uri, kPortalMaxUriBytes)) return false;
    uris.push_back(std::move(uri));
    dbus_message_iter_next(&items);
  }
  return true;
}

// "(sa(us))": a filter's name and its patterns; kinds other than 0 (a
// pattern) are skipped.
bool ReadFilter(DBusMessageIter& variant, TPortalFilter& filter) {
  // Expects "(sa(us))". The filter's name is bounded by the same byte limit as an address.
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_STRUCT) return false;
  DBusMessageIter field;
  dbus_message_iter_recurse(&variant, &field);
  if (!ReadString(field, filter.Name, kPortalMaxUriBytes)) return false;
  dbus_message_iter_next(&field);
  if (dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_ARRAY ||
      dbus_message_iter_get_element_type(&field) != DBUS_TYPE_STRUCT)
    return false;
  DBusMessageIter items;
  dbus_message_iter_recurse(&field, &items);
  while (dbus_message_iter_get_arg_type(&items) != DBUS_TYPE_INVALID) {
    // Only kept patterns count toward the limit, because entries of other kinds are read and then
    // dropped.
    if (filter.Globs.size() >= kPortalMaxFilterGlobs) return false;
    DBusMessageIter pair;
    dbus_message_iter_recurse(&items, &pair);
    if (dbus_message_iter_get_arg_type(&pair) != DBUS_TYPE_UINT32) return false;
    dbus_uint32_t kind = 0;
    dbus_message_iter_get_basic(&pair, &kind);
    dbus_message_iter_next(&pair);
    std::string glob;
    if (!ReadString(pair, glob, kPortalMaxUriBytes)) return false;
    // Only kind 0 is a glob pattern. Other kinds are still read, so a malformed entry still fails
    // the filter.
    if (kind == 0) filter.Globs.push_back(std::move(glob));
    dbus_message_iter_next(&items);
  }
  return true;
}

// --- Writing a question --------------------------------------------------

// Bus strings must be UTF-8; a text that is not is sent cleaned.
std::string BusText(const std::string& s) { return Utf8Sanitize(s); }

// libdbus takes the address of the char pointer for string arguments. A false return means the
// append failed and the message under construction must be dropped.
bool AppendString(DBusMessageIter& it, const std::string& s) {
  const char* p = s.c_str();
  return dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &p) != 0;
}

// Writes one "(sa(us))" filter, giving every glob kind 0. Each opened container is closed even
// after a failed step, so the caller's iterator stays usable. The result is false if any step
// failed.
bool AppendFilter(DBusMessageIter& it, const TPortalFilter& f) {
  DBusMessageIter filter, globs;
  if (!dbus_message_iter_open_container(&it, DBUS_TYPE_STRUCT, nullptr, &filter)) return false;
  bool ok = AppendString(filter, BusText(f.Name)) &&
            dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &globs);
  if (ok) {
    for (const std::string& g : f.Globs) {
      DBusMessageIter pair;
      dbus_uint32_t kind = 0;
      ok = ok && dbus_message_iter_open_container(&globs, DBUS_TYPE_STRUCT, nullptr, &pair) &&
           dbus_message_iter_append_basic(&pair, DBUS_TYPE_UINT32, &kind) &&
           AppendString(pair, BusText(g)) && dbus_message_iter_close_container(&globs, &pair);
      if (!ok) break;
    }
    // Closing the glob array comes first in the expression so it happens even when ok is already
    // false.
    ok = dbus_message_iter_close_container(&filter, &globs) && ok;
  }
  return dbus_message_iter_close_container(&it, &filter) && ok;
}

// One "{sv}" entry of the options; write fills the variant.
template <typename TWrite>
bool AppendOption(DBusMessageIter& dict, const char* key, const char* signature, TWrite write) {
  // Opens a dictionary entry holding the key and a variant of the given signature, lets write fill
  // the variant, then closes both in reverse order whatever write returned.
  DBusMessageIter entry, variant;
  if (!dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry))
    return false;
  bool ok = dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
            dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  if (ok) {
    ok = write(variant);
    ok = dbus_message_iter_close_container(&entry, &variant) && ok;
  }
  return dbus_message_iter_close_container(&dict, &entry) && ok;
}

// libdbus booleans are dbus_bool_t, so the C++ bool is turned into TRUE or FALSE before appending.
bool AppendBoolOption(DBusMessageIter& dict, const char* key, bool value) {
  return AppendOption(dict, key, "b", [&](DBusMessageIter& v) {
    dbus_bool_t b = value ? TRUE : FALSE;
    return dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &b) != 0;
  });
}

// Builds an OpenFile or SaveFile call with a parent window, the title and an "a{sv}" options
// dictionary. It returns a message the caller must unref, or nullptr after freeing a half-built
// one.
DBusMessage* BuildQuestion(const TPortalQuestion& q, const std::string& token) {
  DBusMessage* m = dbus_message_new_method_call(kPortalName, kPortalPath, kChooserInterface,
                                                q.Save ? "SaveFile" : "OpenFile");
  if (!m) return nullptr;
  DBusMessageIter args, dict;
  dbus_message_iter_init_append(m, &args);
  // No parent window handle is given: the desktop centres its chooser.
  bool ok = AppendString(args, "") && AppendString(args, BusText(q.Title)) &&
            dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  if (ok) {
    ok = AppendOption(dict, "handle_token", "s",
                      [&](DBusMessageIter& v) { return AppendString(v, token); }) &&
         AppendBoolOption(dict, "modal", true);
    // "multiple" is only sent to OpenFile. A save question never carries it.
    if (!q.Save) ok = ok && AppendBoolOption(dict, "multiple", q.Multiple);
    if (ok && !q.Filters.empty()) {
      ok = AppendOption(dict, "filters", "a(sa(us))", [&](DBusMessageIter& v) {
        DBusMessageIter list;
        if (!dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "(sa(us))", &list))
          return false;
        bool all = true;
        for (const TPortalFilter& f : q.Filters) all = all && AppendFilter(list, f);
        return dbus_message_iter_close_container(&v, &list) && all;
      });
      // The current filter is sent only when the index points into the list. ThroughPortal passes
      // -1 when there are no filters, and in that case the whole filters block is skipped anyway.
      if (ok && q.CurrentFilter >= 0 && q.CurrentFilter < int(q.Filters.size()))
        ok = AppendOption(dict, "current_filter", "(sa(us))", [&](DBusMessageIter& v) {
          return AppendFilter(v, q.Filters[size_t(q.CurrentFilter)]);
        });
    }
    if (ok && !q.Folder.empty()) {
      // A path is bytes, sent with its closing zero.
      ok = AppendOption(dict, "current_folder", "ay", [&](DBusMessageIter& v) {
        DBusMessageIter bytes;
        if (!dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "y", &bytes)) return false;
        const char* data = q.Folder.c_str();
        bool put = dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data,
                                                        int(q.Folder.size() + 1)) != 0;
        return dbus_message_iter_close_container(&v, &bytes) && put;
      });
    }
    // A proposed name only makes sense for saving, and only when one was given.
    if (ok && q.Save && !q.Name.empty())
      ok = AppendOption(dict, "current_name", "s",
                        [&](DBusMessageIter& v) { return AppendString(v, BusText(q.Name)); });
    // The dictionary is closed even after a failed option, and the failure is kept in ok.
    ok = dbus_message_iter_close_container(&args, &dict) && ok;
  }
  // Any failed step frees the message, so the caller sees either a complete question or nullptr.
  if (!ok) {
    dbus_message_unref(m);
    return nullptr;
  }
  return m;
}

// --- The worker ----------------------------------------------------------

enum : int { kAsking = 0, kTaken = 1, kEnded = 2 };

// Shared through a shared_ptr by the dialog thread and the worker. The dialog thread sets Stop.
// The worker moves Phase from kAsking to kTaken to kEnded, and the dialog thread reads Answer only
// after kEnded and after joining the worker.
struct TPortalCall {
  std::atomic<bool> Stop{false};
  std::atomic<int> Phase{kAsking};
  // Auto-reset, so each SetEvent wakes exactly one MsgWaitForMultipleObjects in AskPortal, which
  // then rereads Phase.
  HANDLE Wake = nullptr;  // auto-reset; set at every change of Phase
  TPortalAnswer Answer;   // written before Phase becomes kEnded
};

// Belongs to the worker and is filled by Filter during dispatch. Held messages carry a reference
// each, and Work releases all of them.
struct TResponses {
  std::vector<DBusMessage*> Held;  // Response signals, until their sender is known
  // Set once the bus daemon reports that the portal's name has no owner.
  bool PortalGone = false;
};

// Runs inside dispatch on the worker thread. It keeps up to 64 Response signals without checking
// their path, because the sender and the handle are only known later and are compared in Converse.
// NameOwnerChanged counts only when the daemon sent it about the portal's name with an empty new
// owner.
DBusHandlerResult Filter(DBusConnection*, DBusMessage* m, void* data) {
  auto* r = static_cast<TResponses*>(data);
  if (dbus_message_is_signal(m, kRequestInterface, "Response") && r->Held.size() < 64) {
    r->Held.push_back(dbus_message_ref(m));
  } else if (dbus_message_is_signal(m, kBusName, "NameOwnerChanged")) {
    const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    const char* sender = dbus_message_get_sender(m);
    if (sender && std::strcmp(sender, kBusName) == 0 &&
        dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner,
                              DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID) &&
        std::strcmp(name, kPortalName) == 0 && newOwner[0] == '\0')
      r->PortalGone = true;
  }
  // Not claiming the message lets libdbus still deliver method replies to their pending calls.
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// Sends m and waits for its reply in slices; nil when stopped, cut off or
// answered with an error.
DBusMessage* CallAndWait(DBusConnection* c, DBusMessage* m, const TPortalCall& call) {
  // No libdbus timeout is set. The loop ends when the reply arrives, when the connection closes
  // (dispatch returns 0), or when Stop is seen.
  DBusPendingCall* pending = nullptr;
  if (!dbus_connection_send_with_reply(c, m, &pending, DBUS_TIMEOUT_INFINITE) || !pending)
    return nullptr;
  bool open = true;
  while (!dbus_pending_call_get_completed(pending) && open && !call.Stop.load())
    open = dbus_connection_read_write_dispatch(c, kSliceMs) != 0;
  DBusMessage* reply = nullptr;
  // A reply is taken only when one came. A stop or a closed connection leaves reply null.
  if (dbus_pending_call_get_completed(pending)) reply = dbus_pending_call_steal_reply(pending);
  // Cancelling drops the interest in a reply that may still arrive after an early exit. The call
  // is then unreferenced in both cases.
  dbus_pending_call_cancel(pending);
  dbus_pending_call_unref(pending);
  // Error replies, and any other non-return message, are turned into nullptr, so callers only
  // check for null.
  if (reply && dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
    dbus_message_unref(reply);
    reply = nullptr;
  }
  return reply;
}

// The request object the portal makes for our token.
std::string RequestPath(const std::string& uniqueName, const std::string& token) {
  // The unique name loses its leading ':' and its dots become '_'. For example ":1.42" gives the
  // path ".../request/1_42/<token>".
  std::string sender = uniqueName.empty() ? uniqueName : uniqueName.substr(1);
  for (char& ch : sender)
    if (ch == '.') ch = '_';
  return std::string("/org/freedesktop/portal/desktop/request/") + sender + "/" + token;
}

// Matches only Response signals at that exact object path. Without a match rule the bus would not
// route those signals to this connection.
void AddResponseMatch(DBusConnection* c, const std::string& path) {
  std::string rule = std::string("type='signal',interface='") + kRequestInterface +
                     "',member='Response',path='" + path + "'";
  dbus_bus_add_match(c, rule.c_str(), nullptr);  // no error asked: does not block
}

// Registers with the bus, asks the question, then waits for the matching Response. Any failure
// before the portal accepts the question returns the default answer, which AskPortal passes on as
// unavailable.
TPortalAnswer Converse(DBusConnection* c, TPortalCall& call, const TPortalQuestion& q,
                       TResponses& responses) {
  TPortalAnswer unavailable;
  // Registering by hand, so that no step waits past a stop.
  DBusMessage* hello = dbus_message_new_method_call(kBusName, kBusPath, kBusName, "Hello");
  if (!hello) return unavailable;
  DBusMessage* welcome = CallAndWait(c, hello, call);
  dbus_message_unref(hello);
  const char* unique = nullptr;
  // Registration counts only when the daemon answered with a name starting with ':' and libdbus
  // accepted it as this connection's unique name.
  bool named = welcome && dbus_message_get_args(welcome, nullptr, DBUS_TYPE_STRING, &unique,
                                                DBUS_TYPE_INVALID) &&
               unique[0] == ':' && dbus_bus_set_unique_name(c, unique);
  std::string uniqueName = named ? unique : "";
  if (welcome) dbus_message_unref(welcome);
  if (!named) return unavailable;

  // A fixed prefix followed by the counter value. The third call in the process, for instance,
  // gets the number 3.
  const std::string token = "zandrel" + std::to_string(gTokenCounter.fetch_add(1) + 1);
  // The path the portal will use for this token, predicted so the match rule can be added before
  // asking.
  std::string handle = RequestPath(uniqueName, token);
  // Listening before asking, so that a quick answer is not missed.
  AddResponseMatch(c, handle);
  // Watches the portal's name, so that a portal that quits while its chooser is open ends the wait
  // instead of leaving it endless.
  std::string owners = std::string("type='signal',sender='") + kBusName + "',interface='" +
                       kBusName + "',member='NameOwnerChanged',arg0='" + kPortalName + "'";
  dbus_bus_add_match(c, owners.c_str(), nullptr);

  DBusMessage* question = BuildQuestion(q, token);
  // Without a question nothing was sent. The match rules go away when Work closes the connection.
  if (!question) return unavailable;
  DBusMessage* reply = CallAndWait(c, question, call);
  dbus_message_unref(question);
  if (!reply) return unavailable;
  const char* given = nullptr;
  // The portal's unique name, taken from its reply. Only Response signals from that same sender
  // are accepted later.
  std::string portal = dbus_message_get_sender(reply) ? dbus_message_get_sender(reply) : "";
  // The portal may return a handle other than the predicted one. The rule for the new path is
  // added too, and only that path is compared from then on.
  if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_OBJECT_PATH, &given, DBUS_TYPE_INVALID) &&
      handle != given) {
    handle = given;
    AddResponseMatch(c, handle);
  }
  dbus_message_unref(reply);
  // Without a known sender, no signal could be checked against it.
  if (portal.empty()) return unavailable;
  // kTaken tells AskPortal to drop its deadline, since the chooser is now up and the user may take
  // any time.
  call.Phase.store(kTaken);
  SetEvent(call.Wake);

  // The user's time is not limited; the wait ends with the answer, the
  // portal leaving the bus, the bus closing, or a stop.
  bool open = true;
  for (;;) {
    // Every held signal is scanned on each pass. Signals for another handle or from another sender
    // stay held and are ignored.
    for (size_t i = 0; i < responses.Held.size(); ++i) {
      DBusMessage* m = responses.Held[i];
      const char* sender = dbus_message_get_sender(m);
      const char* path = dbus_message_get_path(m);
      if (sender && path && portal == sender && handle == path) return ReadPortalResponse(m);
    }
    if (responses.PortalGone || !open) return unavailable;
    if (call.Stop.load()) {
      // The program is leaving: take the desktop's chooser away.
      DBusMessage* close =
          dbus_message_new_method_call(portal.c_str(), handle.c_str(), kRequestInterface, "Close");
      if (close) {
        // No reply is wanted, and the flush pushes the Close out before Work closes the
        // connection.
        dbus_message_set_no_reply(close, TRUE);
        dbus_connection_send(c, close, nullptr);
        dbus_connection_flush(c);
        dbus_message_unref(close);
      }
      TPortalAnswer cancelled;
      cancelled.Outcome = TPortalOutcome::poCancelled;
      return cancelled;
    }
    open = dbus_connection_read_write_dispatch(c, kSliceMs) != 0;
  }
}

// The worker thread's body. It always ends by setting Phase to kEnded and waking the dialog
// thread, even when the connection could not be opened, in which case Answer keeps its default.
void Work(TPortalCall& call, const TPortalQuestion& q, const std::string& address) {
  DBusError error;
  dbus_error_init(&error);
  // A private connection belongs to this worker alone, so it can be closed here without affecting
  // any other user of the bus.
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
  dbus_error_free(&error);
  if (c) {
    // Keeps a dropped connection from ending the whole program. The loops see the drop as dispatch
    // returning 0.
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    TResponses responses;
    // Filter receives a pointer to the local responses, so it is removed before responses leaves
    // scope.
    if (dbus_connection_add_filter(c, Filter, &responses, nullptr)) {
      call.Answer = Converse(c, call, q, responses);
      dbus_connection_remove_filter(c, Filter, &responses);
    }
    for (DBusMessage* m : responses.Held) dbus_message_unref(m);
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
  call.Phase.store(kEnded);
  SetEvent(call.Wake);
}

}  // namespace

// Reads a Request.Response body: a code, then an "a{sv}" of results. Code 1 is a cancel. Code 0
// with at least one address is a choice. Any other code or shape gives the default answer. The
// library is loaded here because this function is reachable without AskPortal.
TPortalAnswer ReadPortalResponse(DBusMessage* message) {
  TPortalAnswer answer;
  DBusMessageIter it;
  if (!message || !DBusLibrary().Load() || !dbus_message_iter_init(message, &it) ||
      dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_UINT32)
    return answer;
  dbus_uint32_t code = 0;
  dbus_message_iter_get_basic(&it, &code);
  if (code == 1) {
    answer.Outcome = TPortalOutcome::poCancelled;
    return answer;
  }
  if (code != 0 || !dbus_message_iter_next(&it) ||
      dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY ||
      dbus_message_iter_get_element_type(&it) != DBUS_TYPE_DICT_ENTRY)
    return answer;
  DBusMessageIter entries;
  dbus_message_iter_recurse(&it, &entries);
  TPortalAnswer chosen;
  chosen.Outcome = TPortalOutcome::poChosen;
  while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter entry, variant;
    dbus_message_iter_recurse(&entries, &entry);
    std::string key;
    // Keys longer than 256 bytes, or entries without a variant value, spoil the whole answer.
    if (!ReadString(entry, key, 256) || !dbus_message_iter_next(&entry) ||
        dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
      return answer;
    dbus_message_iter_recurse(&entry, &variant);
    if (key == "uris") {
      // A repeated "uris" key replaces the earlier list, so the last one wins.
      chosen.Uris.clear();
      if (!ReadUris(variant, chosen.Uris)) return answer;
    } else if (key == "current_filter") {
      TPortalFilter f;
      // An unreadable filter is dropped without spoiling the chosen files.
      if (ReadFilter(variant, f)) chosen.Filter = std::move(f);
    }
    dbus_message_iter_next(&entries);
  }
  // Chosen without a file is no choice.
  return chosen.Uris.empty() ? answer : chosen;
}

std::optional<std::string> FileUriToPath(std::string_view uri, size_t maxPath) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size() || uri.size() > 3 * maxPath + kScheme.size() + 16)
    return std::nullopt;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    char c = uri[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != kScheme[i]) return std::nullopt;
  }
  std::string_view rest = uri.substr(kScheme.size());
  if (rest.substr(0, 10) == "localhost/") rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/') return std::nullopt;  // another host, or none
  std::string path;
  path.reserve(std::min(rest.size(), maxPath));
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    // A query or fragment cannot be part of a local path, so such addresses are refused.
    if (c == '?' || c == '#') return std::nullopt;
    if (c == '%') {
      // A '%' needs two more characters. "%4" at the end fails, and "%20" becomes a space.
      if (i + 2 >= rest.size()) return std::nullopt;
      int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = char(hi * 16 + lo);
      i += 2;
    }
    // An encoded zero byte would cut the path short in C strings, so it is refused, as is a path
    // that grows past maxPath.
    if (c == '\0' || path.size() >= maxPath) return std::nullopt;
    path.push_back(c);
  }
  return path;
}

// The session bus address comes from DBUS_SESSION_BUS_ADDRESS, else from "$XDG_RUNTIME_DIR/bus"
// when that is a socket. Otherwise it is empty, which callers read as "no bus".
std::string SessionBusAddress() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) {
    std::string socket = std::string(dir) + "/bus";
    std::error_code ec;
    if (std::filesystem::is_socket(socket, ec)) {
      std::string address = "unix:path=";
      // Bus addresses escape every byte outside a small safe set.
      for (unsigned char ch : socket) {
        // For example a space becomes "%20", so "/run/x y/bus" gives "unix:path=/run/x%20y/bus".
        if (std::isalnum(ch) || std::strchr("-_/.\\*", ch)) {
          address.push_back(char(ch));
        } else {
          static const char kHex[] = "0123456789abcdef";
          address += '%';
          address += kHex[ch >> 4];
          address += kHex[ch & 15];
        }
      }
      return address;
    }
  }
  return "";
}

// Runs Work on its own thread and serves window messages meanwhile. The timeout covers only
// connecting and asking (kAsking). Once the portal has taken the question the wait has no limit.
TPortalAnswer AskPortal(const TPortalQuestion& question, const std::string& busAddress,
                        DWORD timeout) {
  TPortalAnswer unavailable;
  if (busAddress.empty() || !DBusLibrary().Load()) return unavailable;
  auto call = std::make_shared<TPortalCall>();
  call->Wake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  if (!call->Wake) return unavailable;
  // The thread gets its own copies of the question and the address, and holds the shared call.
  std::thread worker([call, question, busAddress] { Work(*call, question, busAddress); });
  const uint64_t deadline = GetTickCount64() + timeout;
  bool quit = false;
  for (;;) {
    const int phase = call->Phase.load();
    if (phase == kEnded) break;
    DWORD wait = INFINITE;
    if (phase == kAsking) {
      const uint64_t now = GetTickCount64();
      if (now >= deadline) break;
      wait = DWORD(deadline - now);
    }
    // Wakes on the worker's event, on any input, or at the deadline, whichever comes first.
    DWORD r = MsgWaitForMultipleObjects(1, &call->Wake, FALSE, wait, QS_ALLINPUT);
    if (r == WAIT_FAILED) break;
    MSG m;
    // WM_QUIT is posted again, so the program's own loop still sees it after the dialog gives up.
    while (!quit && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(int(m.wParam));
        quit = true;
      } else {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    }
    if (quit) break;
  }
  // Every exit path stops and joins the worker. The worker checks Stop at least once per slice, so
  // the join is short.
  call->Stop.store(true);
  worker.join();
  CloseHandle(call->Wake);
  // The worker's answer is used only when it ended by itself. A quit is reported as a cancel so
  // that no dialog of our own follows it, while a timeout gives unavailable.
  if (call->Phase.load() == kEnded && !quit) return std::move(call->Answer);
  if (quit) unavailable.Outcome = TPortalOutcome::poCancelled;
  return unavailable;
}

void SetFilePortalBus(std::optional<std::string> address) { gPortalBus = std::move(address); }

// An override set on this thread wins. Otherwise the portal is used only with the "sdl" backend
// and a known session bus address.
std::optional<std::string> FilePortalBus() {
  if (gPortalBus) return gPortalBus;
  // Tests and programs without a desktop get our own dialog.
  if (std::strcmp(Backend().Name(), "sdl") != 0) return std::nullopt;
  std::string address = SessionBusAddress();
  if (address.empty()) return std::nullopt;
  return address;
}

}  // namespace plat::controls
