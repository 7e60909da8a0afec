// The file dialogs through the desktop's chooser: a private bus daemon and a
// small stand-in for the desktop portal on its own thread, which answers
// the dialog's question as scripted and records what it was asked. Without
// a portal, with one that fails or never answers, our own dialog is shown.
#include "platform/controls/internal/file_portal.h"

#include <dbus/dbus.h>
// The bus library defines TRUE and FALSE as macros; ours are constants.
#undef TRUE
#undef FALSE
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/filedlg.h"
#include "platform/controls/msgbox.h"
#include "platform/controls/tests/controls_test_support.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

// Checks that the file dialogs ask the desktop portal's file chooser first and fall back to our
// own dialog when they cannot use it. Each fixture test starts a private dbus-daemon in a
// temporary folder and points the controls at its address with SetFilePortalBus. It then runs a
// TFakePortal thread that owns the portal's bus name, records the OpenFile or SaveFile call
// (rendered to text by Print) and replies as scripted. Run fills an OPENFILENAME, calls the dialog
// and hooks our own dialog so that showing it is recorded. A test calls the portal's Start before
// Run and Stop after it, and reads what was asked only once the thread has been joined. The last
// two tests call FileUriToPath and ReadPortalResponse directly, without a bus.
extern char** environ;

namespace plat::testing {
namespace {

using controls::FileUriToPath;
using controls::TPortalOutcome;

// Pairs of display name and patterns, each ended by a zero; the literal's own terminator supplies
// the final double zero. The tests expect "*.txt; *.text" to reach the portal as two globs and
// "*.*" as "*".
constexpr char kFilter[] = "GIF Image (*.gif)\0*.gif\0Text (*.txt)\0*.txt; *.text\0All\0*.*\0";

// A bus daemon of the test's own, listening in a temporary folder.
class TPrivateBus {
 public:
  // If the pipe or the spawn fails, FAddress stays empty, and SetUp's assertion reports that the
  // daemon did not start.
  explicit TPrivateBus(const std::string& folder) {
    // The folder must end with "/", since file names are appended to it directly.
    std::string config = folder + "bus.conf";
    ztest::WriteFile(config,
                     "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                     "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:path=" +
                         folder + "bus</listen><auth>EXTERNAL</auth>"
                                  "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                  "<allow receive_sender=\"*\"/><allow own=\"*\"/>"
                                  "<allow user=\"*\"/></policy></busconfig>\n");
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon's standard output becomes the pipe's write end, where --print-address writes its
    // address.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // The child closes its copy of the read end so that only the parent holds it.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Its notes (an fd limit it may not raise) are no concern of the tests.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string configArg = "--config-file=" + config;
    char* argv[] = {const_cast<char*>("dbus-daemon"), configArg.data(),
                    const_cast<char*>("--nofork"), const_cast<char*>("--print-address"), nullptr};
    // A failed spawn leaves FPid at -1, which skips the read loop below and stops the destructor
    // from signalling any process.
    if (posix_spawnp(&FPid, "dbus-daemon", &actions, nullptr, argv, environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end, so read returns 0 if the daemon exits without printing,
    // rather than waiting for the full timeout.
    close(fds[1]);
    // The daemon prints its address once it listens (a minute at most).
    std::string line;
    pollfd p{fds[0], POLLIN, 0};
    // Reads until the first newline arrives, a poll times out or fails, or the pipe reaches its
    // end. Each poll waits up to 60000 ms.
    while (FPid > 0 && line.find('\n') == std::string::npos && poll(&p, 1, 60000) > 0) {
      char buf[256];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, size_t(n));
    }
    close(fds[0]);
    // Only a complete line counts as the address, and its newline is left out.
    if (line.find('\n') != std::string::npos) FAddress = line.substr(0, line.find('\n'));
  }
  // SIGTERM stops the daemon, and waitpid reaps it so that no zombie outlives the fixture.
  ~TPrivateBus() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
  }
  const std::string& Address() const { return FAddress; }

 private:
  pid_t FPid = -1;
  std::string FAddress;
};

// Values of a message in a short text: strings quoted, byte arrays as text.
std::string Print(DBusMessageIter& it) {
  switch (dbus_message_iter_get_arg_type(&it)) {
    case DBUS_TYPE_STRING:
    case DBUS_TYPE_OBJECT_PATH: {
      const char* s = nullptr;
      dbus_message_iter_get_basic(&it, &s);
      // Strings keep their quotes, so a title compares as "\"Open\"".
      return std::string("\"") + s + "\"";
    }
    case DBUS_TYPE_BOOLEAN: {
      dbus_bool_t b = FALSE;
      dbus_message_iter_get_basic(&it, &b);
      return b ? "true" : "false";
    }
    case DBUS_TYPE_UINT32: {
      dbus_uint32_t u = 0;
      dbus_message_iter_get_basic(&it, &u);
      return std::to_string(u);
    }
    case DBUS_TYPE_ARRAY:
      // Only byte arrays get the text form, and any zero bytes are kept. The current_folder
      // expectation relies on this for its trailing zero.
      if (dbus_message_iter_get_element_type(&it) == DBUS_TYPE_BYTE) {
        DBusMessageIter bytes;
        dbus_message_iter_recurse(&it, &bytes);
        const char* data = nullptr;
        int n = 0;
        dbus_message_iter_get_fixed_array(&bytes, &data, &n);
        return "b\"" + std::string(data, size_t(n)) + "\"";
      }
      [[fallthrough]];
    case DBUS_TYPE_STRUCT:
    case DBUS_TYPE_VARIANT: {
      // The type is read again because arrays of other elements fall through to here and take the
      // square brackets.
      int type = dbus_message_iter_get_arg_type(&it);
      DBusMessageIter inner;
      dbus_message_iter_recurse(&it, &inner);
      std::string out;
      while (dbus_message_iter_get_arg_type(&inner) != DBUS_TYPE_INVALID) {
        if (!out.empty()) out += ",";
        out += Print(inner);
        dbus_message_iter_next(&inner);
      }
      return type == DBUS_TYPE_VARIANT ? out : type == DBUS_TYPE_STRUCT ? "(" + out + ")"
                                                                        : "[" + out + "]";
    }
    default:
      // Any type not listed, such as signed or 64-bit integers, prints as "?".
      return "?";
  }
}

// The desktop portal's file chooser as a test needs it.
class TFakePortal {
 public:
  // bhAnswer replies with a request handle and then a Response signal, bhSilent records the call
  // and never replies, and bhError replies with a NotSupported error.
  enum class TBehaviour { bhAnswer, bhSilent, bhError };
  TBehaviour Behaviour = TBehaviour::bhAnswer;
  // The Response's code. The tests use 0 for a choice and 1 for a cancel.
  dbus_uint32_t Code = 0;
  // Sent as the "uris" result exactly as given. The list is sent even when it is empty.
  std::vector<std::string> Uris;
  std::optional<std::pair<std::string, std::string>> Filter;  // name and one pattern

  // What it was asked.
  std::string Method, Title;
  // Keyed by option name, with values as Print renders them, so strings keep their quotes. An
  // absent key read through operator[] gives "".
  std::map<std::string, std::string> Options;

  // Blocks until the thread has connected and owns the portal's name, or has failed, and returns
  // which. The promise lives on Start's stack, and Serve touches it only once, before Start can
  // return. Call Start at most once per portal, because assigning over a joinable std::thread
  // calls std::terminate.
  bool Start(const std::string& address) {
    std::promise<bool> ready;
    std::future<bool> started = ready.get_future();
    FThread = std::thread([this, address, &ready] { Serve(address, ready); });
    return started.get();
  }
  // Ends the portal's thread; what it was asked may be read after.
  void Stop() {
    // The serving loop sees the flag within one 50 ms turn. Stop is also called by the destructor
    // and does nothing on a portal that never started.
    FStop.store(true);
    if (FThread.joinable()) FThread.join();
  }
  ~TFakePortal() { Stop(); }

 private:
  // Owns a private connection for the thread's whole life. The name request does not queue, so it
  // succeeds only if no one else owns the portal's name on this bus.
  void Serve(const std::string& address, std::promise<bool>& ready) {
    DBusConnection* c = dbus_connection_open_private(address.c_str(), nullptr);
    bool ok = c && dbus_bus_register(c, nullptr) &&
              dbus_bus_request_name(c, "org.freedesktop.portal.Desktop",
                                    DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                    nullptr) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    // Set before the loop so that Start returns. On failure the loop is skipped and the
    // connection, if any, is closed.
    ready.set_value(ok);
    // dbus_connection_read_write returns false once the connection is lost, which also ends the
    // loop.
    while (ok && !FStop.load() && dbus_connection_read_write(c, 50)) {
      while (DBusMessage* m = dbus_connection_pop_message(c)) {
        // Anything else, such as the bus's own signals, is popped and dropped.
        if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile") ||
            dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "SaveFile"))
          Answer(c, m);
        dbus_message_unref(m);
      }
      // After a silent call, the clock moves on every turn so that a dialog that starts its wait
      // late still times out.
      if (FSilentAsked) AdvanceTestClock(controls::kPortalAnswerTimeout);
    }
    // A private connection must be closed before its last reference is dropped.
    if (c) {
      dbus_connection_close(c);
      dbus_connection_unref(c);
    }
  }

  // The call's arguments are the parent window string, the title and an a{sv} options dictionary.
  // All three are recorded before the behaviour decides the reply.
  void Answer(DBusConnection* c, DBusMessage* m) {
    Method = dbus_message_get_member(m);
    DBusMessageIter args;
    dbus_message_iter_init(m, &args);
    dbus_message_iter_next(&args);  // the parent window
    // The title is kept as Print renders it, quotes included.
    Title = Print(args);
    dbus_message_iter_next(&args);
    DBusMessageIter entries;
    dbus_message_iter_recurse(&args, &entries);
    while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
      DBusMessageIter entry;
      dbus_message_iter_recurse(&entries, &entry);
      const char* key = nullptr;
      dbus_message_iter_get_basic(&entry, &key);
      dbus_message_iter_next(&entry);
      // The iterator now points at the entry's variant. If a key appears twice, the later value
      // wins.
      Options[key] = Print(entry);
      dbus_message_iter_next(&entries);
    }
    if (Behaviour == TBehaviour::bhSilent) {
      // Never answers: the dialog's wait for the portal runs out. The clock
      // goes on moving until the portal stops (Serve), for the dialog may
      // have read the time before this move and started its wait after it.
      FSilentAsked = true;
      // Moves the clock by the whole timeout, so the dialog's wait ends at once rather than after
      // real time.
      AdvanceTestClock(controls::kPortalAnswerTimeout);
      return;
    }
    if (Behaviour == TBehaviour::bhError) {
      DBusMessage* e = dbus_message_new_error(m, DBUS_ERROR_NOT_SUPPORTED, "no chooser");
      dbus_connection_send(c, e, nullptr);
      dbus_message_unref(e);
      return;
    }
    // The caller's unique name, such as ":1.7", loses its colon and has its dots changed to
    // underscores, giving "1_7". This follows the portal's naming of request paths.
    std::string sender = dbus_message_get_sender(m) + 1;
    for (char& ch : sender)
      if (ch == '.') ch = '_';
    // The token is stored as Print renders it, so stripping the first and last characters removes
    // the quotes: "\"t3\"" becomes "t3".
    std::string token = Options["handle_token"];
    std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" +
                         token.substr(1, token.size() - 2);
    // The method's reply carries the handle. The Response is sent after it on the same connection,
    // so the dialog receives the handle first.
    DBusMessage* reply = dbus_message_new_method_return(m);
    const char* path = handle.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);

    DBusMessage* response =
        dbus_message_new_signal(path, "org.freedesktop.portal.Request", "Response");
    // Addressed to the caller only, as a unicast signal rather than a broadcast.
    dbus_message_set_destination(response, dbus_message_get_sender(m));
    DBusMessageIter it, results, entry, variant, list;
    dbus_message_iter_init_append(response, &it);
    // The Response's body is the code followed by the results dictionary, which always holds
    // "uris".
    dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &Code);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &results);
    const char* urisKey = "uris";
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &urisKey);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &list);
    for (const std::string& u : Uris) {
      const char* s = u.c_str();
      dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &s);
    }
    dbus_message_iter_close_container(&variant, &list);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&results, &entry);
    // current_filter is an (sa(us)) struct with one glob; kind 0 marks a glob pattern in the
    // portal's filter format.
    if (Filter) {
      const char* filterKey = "current_filter";
      DBusMessageIter filter, globs, pair;
      dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &filterKey);
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "(sa(us))", &variant);
      dbus_message_iter_open_container(&variant, DBUS_TYPE_STRUCT, nullptr, &filter);
      const char* name = Filter->first.c_str();
      const char* glob = Filter->second.c_str();
      dbus_uint32_t kind = 0;
      dbus_message_iter_append_basic(&filter, DBUS_TYPE_STRING, &name);
      dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &globs);
      dbus_message_iter_open_container(&globs, DBUS_TYPE_STRUCT, nullptr, &pair);
      dbus_message_iter_append_basic(&pair, DBUS_TYPE_UINT32, &kind);
      dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &glob);
      dbus_message_iter_close_container(&globs, &pair);
      dbus_message_iter_close_container(&filter, &globs);
      dbus_message_iter_close_container(&variant, &filter);
      dbus_message_iter_close_container(&entry, &variant);
      dbus_message_iter_close_container(&results, &entry);
    }
    dbus_message_iter_close_container(&it, &results);
    dbus_connection_send(c, response, nullptr);
    // Flushed so that both messages leave before the loop next waits.
    dbus_connection_flush(c);
    dbus_message_unref(response);
  }

  std::atomic<bool> FStop{false};
  // Read and written only on the portal's thread, so it needs no atomic.
  bool FSilentAsked = false;  // the portal's own thread only
  std::thread FThread;
};

// Each test gets three files in a fresh folder and its own bus daemon. The whole test is skipped
// when dbus-daemon is not installed.
class ThreadsFilePortal : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    if (!ztest::HaveProgram("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
    for (const char* f : {"a.gif", "b.gif", "notes.txt"}) ztest::WriteFile(FDir / f, "x");
    // FDir.Path() ends with "/"; FFolder drops it, so "/tmp/x/" becomes "/tmp/x".
    FFolder = FDir.Path().substr(0, FDir.Path().size() - 1);
    FBus.emplace(FDir.Path());
    ASSERT_FALSE(FBus->Address().empty()) << "the bus daemon did not start";
    controls::SetFilePortalBus(FBus->Address());
  }
  void TearDown() override {
    // The controls stop using the bus and the hooks are cleared before the daemon is stopped by
    // FBus.reset().
    controls::SetFilePortalBus(std::nullopt);
    SetFileDialogHook(nullptr);
    SetMessageBoxHook(nullptr);
    FBus.reset();
    ControlsTest::TearDown();
  }

  struct TRun {
    BOOL Result = FALSE;
    // For example, "dir|b.gif|a.gif" for a multiple selection: the folder, then each name.
    std::string File;  // up to the double zero, zeros as "|"
    DWORD FilterIndex = 0;
    WORD Offset = 0, Extension = 0;
    DWORD Error = 0;
    bool OwnDialog = false;
  };
  // Our own dialog, when shown, is answered by typing "a.gif".
  TRun Run(bool save, DWORD flags, const std::string& file = "") {
    TRun run;
    // nMaxFile is one less than the buffer, so the last byte always stays zero.
    std::vector<char> buffer(1024, '\0');
    // The initial name, zero-terminated by the zeros already in the buffer.
    file.copy(buffer.data(), file.size());
    OPENFILENAME ofn;
    ofn.hwndOwner = FParent;
    ofn.lpstrFilter = kFilter;
    // Index 1 selects the first filter, GIF, which is why every portal call is expected to carry
    // GIF as current_filter.
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = DWORD(buffer.size() - 1);
    ofn.lpstrInitialDir = FFolder.c_str();
    ofn.Flags = flags;
    ofn.lpstrDefExt = "gif";
    // Runs only if our own dialog is shown. It types the name and presses OK, and that name is
    // what the fallback cases expect back.
    SetFileDialogHook([&](HWND d) {
      run.OwnDialog = true;
      SetWindowText(GetDlgItem(d, kFileNameId), "a.gif");
      SendMessage(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
    });
    run.Result = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    // Read immediately after the dialog returns, so it belongs to this call.
    run.Error = CommDlgExtendedError();
    // Cleared so that the hook, which refers to this call's locals, cannot fire after Run returns.
    SetFileDialogHook(nullptr);
    // Stops at the first zero that is either at the start or right after another zero, turning
    // each earlier zero into "|". "d/x\0\0" gives "d/x|", and the trailing "|" is trimmed below.
    for (size_t i = 0; i < buffer.size() && !(buffer[i] == 0 && (i == 0 || buffer[i - 1] == 0));
         ++i)
      run.File += buffer[i] ? buffer[i] : '|';
    while (!run.File.empty() && run.File.back() == '|') run.File.pop_back();
    run.FilterIndex = ofn.nFilterIndex;
    run.Offset = ofn.nFileOffset;
    run.Extension = ofn.nFileExtension;
    return run;
  }

  std::string Uri(const std::string& name) const { return "file://" + FFolder + "/" + name; }

  ztest::TTempFolder FDir;
  std::string FFolder;  // without the trailing "/"
  // Optional so that it is made in SetUp only after the skip check and is destroyed in TearDown.
  std::optional<TPrivateBus> FBus;
};

TEST_F(ThreadsFilePortal, ChosenFilesComeBackAsOurDialogGivesThem) {
  struct Case {
    const char* What;
    bool Save;
    DWORD Flags;
    std::string Given;  // lpstrFile at first
    std::vector<std::string> Chosen;  // "~/" is the test folder
    std::optional<std::pair<std::string, std::string>> Filter;
    std::string Want;  // "~" is the test folder
    DWORD WantFilter;
    size_t WantExtension;  // from the end of the name; 0 none
  };
  const Case cases[] = {
      {"one file, another filter", false, 0, "", {"~/notes.txt"},
       std::make_pair("Text (*.txt)", "*.txt"), "~/notes.txt", 2, 3},
      {"several, in the order given", false, OFN_ALLOWMULTISELECT, "",
       {"~/b.gif", "~/a.gif"}, std::nullopt, "~|b.gif|a.gif", 1, 0},
      {"several without asking for them", false, 0, "", {"~/b.gif", "~/a.gif"}, std::nullopt,
       "~/b.gif", 1, 3},
      {"save: the default extension", true, 0, "draft.gif", {"~/pic"}, std::nullopt, "~/pic.gif",
       1, 3},
      {"save: escapes and a host", true, 0, "", {"file://localhost~/two%20w%C3%B6rds.gif"},
       std::nullopt, "~/two w\xC3\xB6rds.gif", 1, 3},
      {"save: a final dot means no extension", true, 0, "", {"~/plain."}, std::nullopt,
       "~/plain", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TFakePortal portal;
    for (std::string u : c.Chosen) {
      if (u.rfind("~/", 0) == 0) u = Uri(u.substr(2));
      size_t tilde = u.find('~');
      if (tilde != std::string::npos) u.replace(tilde, 1, FFolder);
      portal.Uris.push_back(u);
    }
    portal.Filter = c.Filter;
    ASSERT_TRUE(portal.Start(FBus->Address()));
    TRun run = Run(c.Save, c.Flags, c.Given);
    // Joins the portal's thread before its records are read.
    portal.Stop();
    std::string want = c.Want;
    // Only the leading "~" is replaced; any later "~" in Want is left as written.
    want.replace(0, 1, FFolder);
    EXPECT_EQ(run.Result, TRUE);
    EXPECT_FALSE(run.OwnDialog);
    EXPECT_EQ(run.File, want);
    EXPECT_EQ(run.FilterIndex, c.WantFilter);
    // The names start just past the folder and its "/", or past its separating zero in a multiple
    // selection.
    EXPECT_EQ(run.Offset, FFolder.size() + 1);
    // The extension offset is checked only when a single name comes back. WantExtension counts
    // from the end, so "…/notes.txt" with 3 gives size - 3, the position of "txt".
    if (c.Chosen.size() == 1 || !(c.Flags & OFN_ALLOWMULTISELECT)) {
      EXPECT_EQ(run.Extension, c.WantExtension ? want.size() - c.WantExtension : 0U);
    }
    // What the desktop was asked.
    EXPECT_EQ(portal.Method, c.Save ? "SaveFile" : "OpenFile");
    EXPECT_EQ(portal.Title, c.Save ? "\"Save As\"" : "\"Open\"");
    EXPECT_EQ(portal.Options["modal"], "true");
    EXPECT_EQ(portal.Options["filters"],
              "[(\"GIF Image (*.gif)\",[(0,\"*.gif\")]),"
              "(\"Text (*.txt)\",[(0,\"*.txt\"),(0,\"*.text\")]),(\"All\",[(0,\"*\")])]");
    EXPECT_EQ(portal.Options["current_filter"], "(\"GIF Image (*.gif)\",[(0,\"*.gif\")])");
    // The folder is sent as a byte array that includes its zero terminator.
    EXPECT_EQ(portal.Options["current_folder"], "b\"" + FFolder + std::string(1, '\0') + "\"");
    if (c.Save) {
      EXPECT_EQ(portal.Options.count("multiple"), 0U);
      // An absent option reads as "", so an empty Given expects no current_name to be sent at all.
      EXPECT_EQ(portal.Options["current_name"], c.Given.empty() ? "" : "\"" + c.Given + "\"");
    } else {
      // Open always sends "multiple", set from OFN_ALLOWMULTISELECT.
      EXPECT_EQ(portal.Options["multiple"], c.Flags & OFN_ALLOWMULTISELECT ? "true" : "false");
    }
  }
}

TEST_F(ThreadsFilePortal, CancelledRefusedOrLengthenedOverAFile) {
  struct Case {
    const char* What;
    bool Save;
    DWORD Flags;
    dbus_uint32_t Code;
    std::vector<std::string> Uris;  // "~" is the test folder
    std::vector<int> Boxes;         // the message boxes' answers
    BOOL Want;
    DWORD WantError;
  };
  // Code 1 is a cancel with no error. Rejected URIs fail with FNERR_INVALIDFILENAME. For a save,
  // "a" is lengthened with the default extension to the existing "a.gif", which brings up the
  // overwrite prompt.
  const Case cases[] = {
      {"cancelled", false, 0, 1, {}, {}, FALSE, 0},
      {"another scheme", false, 0, 0, {"http://example.invalid/a.gif"}, {}, FALSE,
       FNERR_INVALIDFILENAME},
      {"another host", false, 0, 0, {"file://elsewhere~/a.gif"}, {}, FALSE,
       FNERR_INVALIDFILENAME},
      {"a zero escaped", false, 0, 0, {"file://~/a%00.gif"}, {}, FALSE, FNERR_INVALIDFILENAME},
      {"several folders", false, OFN_ALLOWMULTISELECT, 0, {"file://~/a.gif", "file:///tmp/b.gif"},
       {}, FALSE, FNERR_INVALIDFILENAME},
      {"lengthened onto a file: kept", true, OFN_OVERWRITEPROMPT, 0, {"file://~/a"}, {IDYES},
       TRUE, 0},
      {"lengthened onto a file: refused", true, OFN_OVERWRITEPROMPT, 0, {"file://~/a"}, {IDNO},
       FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TFakePortal portal;
    portal.Code = c.Code;
    for (std::string u : c.Uris) {
      size_t tilde = u.find('~');
      if (tilde != std::string::npos) u.replace(tilde, 1, FFolder);
      portal.Uris.push_back(u);
    }
    ASSERT_TRUE(portal.Start(FBus->Address()));
    std::vector<std::string> boxes;
    size_t answered = 0;
    // Records each box's text and clicks the scripted answer, or IDNO once the script runs out. It
    // then sets itself again so that any later box is hooked too.
    std::function<void(HWND)> boxHook = [&](HWND box) {
      boxes.push_back(GetWindowText(GetDlgItem(box, 0xFFFF)));
      int id = answered < c.Boxes.size() ? c.Boxes[answered++] : IDNO;
      SendMessage(GetDlgItem(box, id), BM_CLICK, 0, 0);
      SetMessageBoxHook(boxHook);
    };
    SetMessageBoxHook(boxHook);
    TRun run = Run(c.Save, c.Flags);
    SetMessageBoxHook(nullptr);
    EXPECT_FALSE(run.OwnDialog);
    EXPECT_EQ(run.Result, c.Want);
    EXPECT_EQ(run.Error, c.WantError);
    // Exactly as many boxes as scripted answers, so a second prompt or a missing one fails the
    // case.
    EXPECT_EQ(boxes.size(), c.Boxes.size());
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0], FFolder + "/a.gif already exists.\nDo you want to replace it?");
    }
    if (c.Want) {
      // A kept overwrite returns the lengthened name, not the one the portal chose.
      EXPECT_EQ(run.File, FFolder + "/a.gif");
    }
  }
}

TEST_F(ThreadsFilePortal, WithoutAWorkingPortalOurOwnDialogIsShown) {
  struct Case {
    const char* What;
    std::optional<TFakePortal::TBehaviour> Portal;  // none: no portal on the bus
    std::string Bus;                                // empty: the test's bus
  };
  // An unreachable bus address, an empty address, a bus with no portal, a portal that replies with
  // an error, and one that never replies.
  const Case cases[] = {
      {"no bus", std::nullopt, "unix:path=/nonexistent/zandrel-bus"},
      {"an empty address", std::nullopt, "-"},
      {"no portal on the bus", std::nullopt, ""},
      {"the portal fails", TFakePortal::TBehaviour::bhError, ""},
      {"the portal never answers", TFakePortal::TBehaviour::bhSilent, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // An empty Bus means the test's own bus, and "-" stands for the empty address.
    controls::SetFilePortalBus(c.Bus.empty() ? FBus->Address() : c.Bus == "-" ? "" : c.Bus);
    TFakePortal portal;
    if (c.Portal) {
      portal.Behaviour = *c.Portal;
      portal.Code = 2;
      ASSERT_TRUE(portal.Start(FBus->Address()));
    }
    TRun run = Run(false, 0);
    // Does nothing in the cases where no portal was started.
    portal.Stop();
    EXPECT_TRUE(run.OwnDialog);
    EXPECT_EQ(run.Result, TRUE);
    EXPECT_EQ(run.File, FFolder + "/a.gif");
    if (c.Portal) {
      // Where a portal runs, it must have been asked before our own dialog was shown.
      EXPECT_EQ(portal.Method, "OpenFile");
    }
  }
}

TEST(FilePortal, FileAddresses) {
  struct Case {
    const char* Uri;
    std::optional<std::string> Want;
  };
  // The scheme is matched regardless of case, and the host must be empty or localhost. Escapes are
  // decoded in either case, %2F included. Incomplete or non-hex escapes, %00, a query, a fragment
  // and an empty path are all rejected.
  const Case cases[] = {
      {"file:///a/b.gif", "/a/b.gif"},
      {"FILE:///a", "/a"},
      {"file://localhost/a%20b", "/a b"},
      {"file:///%e2%82%AC", "/\xE2\x82\xAC"},
      {"file:///a%2Fb", "/a/b"},
      {"file://", std::nullopt},
      {"file:/a", std::nullopt},
      {"file://host/a", std::nullopt},
      {"file://localhost", std::nullopt},
      {"http:///a", std::nullopt},
      {"file:///a%", std::nullopt},
      {"file:///a%2", std::nullopt},
      {"file:///a%zz", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"file:///a?x", std::nullopt},
      {"file:///a#x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Uri);
    EXPECT_EQ(FileUriToPath(c.Uri, 4096), c.Want);
  }
  // With a limit of 10, the 10-character path "/" plus nine x is accepted, and 11 characters are
  // refused.
  EXPECT_EQ(FileUriToPath("file:///" + std::string(9, 'x'), 10), "/" + std::string(9, 'x'));
  EXPECT_EQ(FileUriToPath("file:///" + std::string(10, 'x'), 10), std::nullopt);
  std::string escaped = "file:///";
  for (int i = 0; i < 5000; ++i) escaped += "%41";
  // The decoded path is 5001 characters long, more than the 4096 allowed.
  EXPECT_EQ(FileUriToPath(escaped, 4096), std::nullopt);
}

TEST(FilePortal, ResponsesOfEveryShape) {
  // Builds a Response with the code and, when given, one result.
  auto response = [](dbus_uint32_t code, const char* key, const char* signature,
                     const std::function<void(DBusMessageIter&)>& value) {
    DBusMessage* m = dbus_message_new_signal("/r", "org.freedesktop.portal.Request", "Response");
    DBusMessageIter it, results, entry, variant;
    dbus_message_iter_init_append(m, &it);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &code);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &results);
    if (key) {
      dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
      value(variant);
      dbus_message_iter_close_container(&entry, &variant);
      dbus_message_iter_close_container(&results, &entry);
    }
    dbus_message_iter_close_container(&it, &results);
    return m;
  };
  auto strings = [](std::vector<const char*> items) {
    // The pointer list is captured by value. Its strings stay owned by the caller, here the
    // literals and the vector many.
    return [items](DBusMessageIter& v) {
      DBusMessageIter list;
      dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "s", &list);
      for (const char* s : items) dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &s);
      dbus_message_iter_close_container(&v, &list);
    };
  };
  auto number = [](DBusMessageIter& v) {
    dbus_uint32_t n = 7;
    dbus_message_iter_append_basic(&v, DBUS_TYPE_UINT32, &n);
  };
  struct Case {
    const char* What;
    DBusMessage* Message;
    TPortalOutcome Want;
    size_t WantUris;
  };
  // One more URI than the controls accept.
  std::vector<std::string> many(controls::kPortalMaxUris + 1, "file:///a");
  std::vector<const char*> manyPointers;
  for (const std::string& s : many) manyPointers.push_back(s.c_str());
  const Case cases[] = {
      {"chosen", response(0, "uris", "as", strings({"file:///a", "file:///b"})),
       TPortalOutcome::poChosen, 2},
      {"cancelled", response(1, nullptr, "", nullptr), TPortalOutcome::poCancelled, 0},
      {"ended otherwise", response(2, nullptr, "", nullptr), TPortalOutcome::poUnavailable, 0},
      {"no files", response(0, "uris", "as", strings({})), TPortalOutcome::poUnavailable, 0},
      {"no results", response(0, nullptr, "", nullptr), TPortalOutcome::poUnavailable, 0},
      {"files of another type", response(0, "uris", "u", number), TPortalOutcome::poUnavailable,
       0},
      {"too many files", response(0, "uris", "as", strings(manyPointers)),
       TPortalOutcome::poUnavailable, 0},
      {"an unknown result", response(0, "choices", "u", number), TPortalOutcome::poUnavailable,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    controls::TPortalAnswer a = controls::ReadPortalResponse(c.Message);
    EXPECT_EQ(a.Outcome, c.Want);
    EXPECT_EQ(a.Uris.size(), c.WantUris);
    // Each case's message is freed after it has been read.
    dbus_message_unref(c.Message);
  }
  // A Response with no arguments at all, not even the code, is also read as unavailable.
  DBusMessage* empty = dbus_message_new_signal("/r", "org.freedesktop.portal.Request", "Response");
  EXPECT_EQ(controls::ReadPortalResponse(empty).Outcome, TPortalOutcome::poUnavailable);
  dbus_message_unref(empty);
}

}  // namespace
}  // namespace plat::testing
