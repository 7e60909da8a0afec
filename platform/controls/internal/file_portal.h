// Internal to the controls library: the file dialogs through the desktop's
// own file chooser, asked over the session bus (the desktop portal's
// FileChooser interface). What the portal answers is outside data: its
// reader and the file address decoder are bounded and fuzzed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/wintypes.h"

struct DBusMessage;

namespace plat::controls {

struct TPortalFilter {
  std::string Name;
  std::vector<std::string> Globs;
};

// What the dialog asks the desktop.
struct TPortalQuestion {
  bool Save = false;
  bool Multiple = false;
  std::string Title;
  std::vector<TPortalFilter> Filters;
  int CurrentFilter = -1;  // into Filters; -1: none
  std::string Folder;      // the folder shown at first
  std::string Name;        // save: the name proposed
};

enum class TPortalOutcome {
  poUnavailable,  // no portal, no answer in time, or it failed: show our own
  poCancelled,
  poChosen,
};

struct TPortalAnswer {
  TPortalOutcome Outcome = TPortalOutcome::poUnavailable;
  std::vector<std::string> Uris;        // as the portal gave them
  std::optional<TPortalFilter> Filter;  // the filter the user left chosen
};

// The longest wait for the portal to take the question (clock time); the
// user's own time in the desktop's chooser is not limited.
inline constexpr DWORD kPortalAnswerTimeout = 10000;
// Bounds on what is read from an answer.
inline constexpr size_t kPortalMaxUris = 4096;
inline constexpr size_t kPortalMaxUriBytes = 3 * 4096 + 64;
inline constexpr size_t kPortalMaxFilterGlobs = 256;

// Reads the body of a Response signal ("ua{sv}"): 0 chosen (with its "uris"
// and "current_filter"), 1 cancelled, anything else or a malformed body
// unavailable. Unknown results are skipped.
TPortalAnswer ReadPortalResponse(DBusMessage* message);

// The local path of a "file://" address ("file:///a%20b" or
// "file://localhost/a%20b"); nullopt for another scheme or host, a bad or
// zero escape, a relative path or one longer than maxPath.
std::optional<std::string> FileUriToPath(std::string_view uri, size_t maxPath);

// The session bus address: DBUS_SESSION_BUS_ADDRESS, else the user's bus
// socket in XDG_RUNTIME_DIR if there is one; empty when neither.
std::string SessionBusAddress();

// Asks the portal on the bus at busAddress and waits for its answer, the
// window system's messages served meanwhile. poUnavailable when no portal
// takes the question within timeout; poCancelled when the program is asked
// to quit meanwhile (WM_QUIT is posted again).
TPortalAnswer AskPortal(const TPortalQuestion& question, const std::string& busAddress,
                        DWORD timeout);

// Which bus the file dialogs ask: nullopt (the default) asks the session bus
// on the desktop backend only; a value asks that address on any backend
// (tests give their own bus, or an empty address for none).
void SetFilePortalBus(std::optional<std::string> address);
// The address to ask, or nullopt when the portal is not to be tried.
std::optional<std::string> FilePortalBus();

}  // namespace plat::controls
