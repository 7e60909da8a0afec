// Opening documents and addresses: the opener gets the target as its one
// argument, its exit status becomes the shell's result, and no child is
// left behind.
#include "platform/media/shell_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/syserror.h"
#include "testing/temp_folder.h"

using namespace plat;

namespace {

// An opener script that writes its arguments (NUL-separated) and its
// process id beside itself, then runs Tail. Calls wait for it as long as
// Wait says.
class TOpener {
 public:
  // Writes the script into its own temp folder, makes it executable and installs it as the shell
  // opener with Wait, keeping the previous opener for the destructor to restore.
  explicit TOpener(const std::string& tail,
                   std::chrono::milliseconds wait = std::chrono::minutes(2)) {
    const std::string script = FFolder / "opener";
    // Paths are single-quoted; $$ is the script's own pid, and printf writes each argument
    // followed by a NUL, so arguments holding spaces, quotes or newlines come back intact.
    const std::string text =
        "#!/bin/sh\n"
        "echo $$ > '" +
        (FFolder / "pid") + "'\n" + "printf '%s\\0' \"$@\" > '" + (FFolder / "args") + "'\n" +
        "ls /proc/$$/fd > '" + (FFolder / "files") + "'\n" + tail + "\n";
    ztest::WriteFile(script, text);
    chmod(script.c_str(), 0700);
    FOld = SetShellOpener({script, wait});
  }
  ~TOpener() { SetShellOpener(FOld); }
  // The pid file holds text only once the script has started.
  bool Ran() const { return !ztest::ReadFile(FFolder / "pid").empty(); }
  // Waits for the script to say who it is; a minute of real time only turns
  // a script that never runs into a failure.
  pid_t Pid() const {
    std::string text;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // echo ends the pid with a newline, so text without one may still be half written; the loop
    // rereads every 5 ms until the newline shows. Text such as "1234\n" gives 1234, and an empty
    // file gives 0.
    while ((text = ztest::ReadFile(FFolder / "pid")).find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return text.empty() ? 0 : pid_t(std::stol(text));
  }
  // The opener's open file numbers, one a line.
  std::string Files() const { return ztest::ReadFile(FFolder / "files"); }
  std::vector<std::string> Args() const {
    std::vector<std::string> args;
    const std::string raw = ztest::ReadFile(FFolder / "args");
    // Splits on NUL: "a\0b\0" gives {"a", "b"}, "\0" gives one empty argument, and any text after
    // the last NUL is dropped.
    for (size_t at = 0, end; (end = raw.find('\0', at)) != std::string::npos; at = end + 1)
      args.push_back(raw.substr(at, end - at));
    return args;
  }

 private:
  ztest::TTempFolder FFolder;
  TShellOpener FOld;
};

constexpr int kOpenFile = 200;
// The newlines make it match the whole entry 200 in the one-number-a-line listing, not 2000 or
// 1200.
constexpr const char* kOpenFileLine = "\n200\n";  // as the listing shows it

// Signal 0 only tests whether the process exists; a child that exited but was not yet waited for
// still exists, so ESRCH means it was reaped.
bool Reaped(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// ShellExecute's result carries a number in its handle; above 32 counts as success.
int Result(HINSTANCE instance) { return int(reinterpret_cast<intptr_t>(instance)); }

TEST(ThreadsShellOpen, TargetIsTheOpenersOneArgument) {
  ztest::TTempFolder docs;
  // Quotes, command substitution, separators and a glob: any of them read by a shell would change
  // the argument the opener gets.
  const std::string tricky = "a 'b' \"c\" $(touch x);&|*.html";
  ztest::WriteFile(docs / tricky, "<html></html>");
  const std::string url = "http://example.invalid/a b?c=1&d=$(id)";
  // A file of ours left open across exec; the opener must not get it.
  const int file = open("/dev/null", O_RDONLY);
  // Opened without close-on-exec and moved to a fixed number, so the opener's fd listing can be
  // searched for it.
  ASSERT_EQ(dup2(file, kOpenFile), kOpenFile);
  close(file);
  // Without the trailing slash, the relative case checks that folder and file are joined into docs
  // / tricky.
  const std::string folder = docs.Path().substr(0, docs.Path().size() - 1);  // no trailing "/"
  struct TCase {
    const char* Name;
    const char* Verb;
    std::string File;
    const char* Parameters;
    const char* Folder;
    int Exit;
    int Want;            // 0: success (above 32)
    std::string Target;  // empty: the opener is not run
  } cases[] = {
      {"address", "open", url, nullptr, nullptr, 0, 0, url},
      {"no verb", nullptr, docs / tricky, "", "", 0, 0, docs / tricky},
      {"relative in folder", "Open", tricky, nullptr, folder.c_str(), 0, 0, docs / tricky},
      {"opener: missing", "open", url, nullptr, nullptr, 2, SE_ERR_FNF, url},
      {"opener: no program", "open", url, nullptr, nullptr, 3, SE_ERR_NOASSOC, url},
      {"opener: program failed", "open", url, nullptr, nullptr, 4, SE_ERR_NOASSOC, url},
      {"opener: other", "open", url, nullptr, nullptr, 1, SE_ERR_ASSOCINCOMPLETE, url},
      {"missing file", "open", docs / "missing.html", nullptr, nullptr, 0, SE_ERR_FNF, ""},
      {"missing relative", "open", "missing.html", nullptr, folder.c_str(), 0, SE_ERR_FNF, ""},
      {"option", "open", "-x", nullptr, nullptr, 0, SE_ERR_ACCESSDENIED, ""},
      {"long option", "open", "--help", nullptr, nullptr, 0, SE_ERR_ACCESSDENIED, ""},
      {"empty", "open", "", nullptr, nullptr, 0, SE_ERR_FNF, ""},
      {"other verb", "print", url, nullptr, nullptr, 0, SE_ERR_NOASSOC, ""},
      {"parameters", "open", url, "--new-window", nullptr, 0, SE_ERR_NOASSOC, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh opener for each case, ending with its Exit status: "exit 2", for one, must become
    // SE_ERR_FNF.
    TOpener opener("exit " + std::to_string(c.Exit));
    const int result = Result(ShellExecute(nullptr, c.Verb, c.File.c_str(), c.Parameters, c.Folder,
                                           4 /* SW_SHOWNOACTIVATE */));
    if (c.Want == 0) {
      EXPECT_GT(result, 32);
    } else {
      EXPECT_EQ(result, c.Want);
    }
    // Cases with no target must be refused before any process starts.
    if (c.Target.empty()) {
      EXPECT_FALSE(opener.Ran());
      continue;
    }
    ASSERT_TRUE(opener.Ran());
    EXPECT_EQ(opener.Args(), std::vector<std::string>{c.Target});
    // The opener exits at once and the default wait is two minutes, so the call is expected to
    // have reaped it by the time it returns.
    EXPECT_TRUE(Reaped(opener.Pid()));
    EXPECT_EQ(opener.Files().find(kOpenFileLine), std::string::npos);
  }
  EXPECT_EQ(ztest::ReadFile(docs / "x"), "");  // nothing was interpreted
  close(kOpenFile);
}

TEST(ThreadsShellOpen, NoOpenerMeansNoAssociation) {
  ztest::TTempFolder folder;
  // An opener path that does not exist; the old opener is put back at the end.
  const TShellOpener old = SetShellOpener({folder / "no-such-opener"});
  EXPECT_EQ(Result(ShellExecute(nullptr, "open", "http://example.invalid/", nullptr, nullptr, 1)),
            SE_ERR_NOASSOC);
  SetShellOpener(old);
}

TEST(ThreadsShellOpen, ReturnsWhileTheOpenerRunsAndReapsItLater) {
  // exec lets sleep keep the script's pid, and a 50 ms wait makes the call return while it still
  // runs.
  TOpener opener("exec sleep 60", std::chrono::milliseconds(50));
  EXPECT_GT(Result(ShellExecute(nullptr, "open", "http://example.invalid/", nullptr, nullptr, 1)),
            32);
  const pid_t pid = opener.Pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, 0), 0);  // still running after the call
  // The test itself never waits for the child, so it counts as reaped only if the opening code
  // collects it after the kill.
  kill(pid, SIGKILL);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!Reaped(pid) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(Reaped(pid));
}

TEST(ThreadsShellOpen, ExtendedCallReportsThroughItsRecord) {
  ztest::TTempFolder docs;
  TOpener opener("exit 0");
  struct TCase {
    const char* Name;
    DWORD Size;
    ULONG Mask;
    std::string File;
    BOOL Ok;
    DWORD Error;
    int Result;
  } cases[] = {
      {"link label", sizeof(SHELLEXECUTEINFOA),
       SEE_MASK_FLAG_NO_UI | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_NOCLOSEPROCESS,
       "http://example.invalid/", TRUE, 0, 0},
      {"missing", sizeof(SHELLEXECUTEINFOA), SEE_MASK_FLAG_NO_UI, docs / "missing.htm", FALSE,
       ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
      {"option", sizeof(SHELLEXECUTEINFOA), 0, "-x", FALSE, ERROR_ACCESS_DENIED,
       SE_ERR_ACCESSDENIED},
      {"class name", sizeof(SHELLEXECUTEINFOA), SEE_MASK_CLASSNAME, "http://example.invalid/",
       FALSE, ERROR_INVALID_PARAMETER, -1},
      {"item list", sizeof(SHELLEXECUTEINFOA), SEE_MASK_INVOKEIDLIST, "http://example.invalid/",
       FALSE, ERROR_INVALID_PARAMETER, -1},
      {"size", sizeof(SHELLEXECUTEINFOA) - 4, 0, "http://example.invalid/", FALSE,
       ERROR_INVALID_PARAMETER, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SHELLEXECUTEINFOA info{};
    info.cbSize = c.Size;
    info.fMask = c.Mask;
    info.lpVerb = "Open";
    info.lpFile = c.File.c_str();
    info.nShow = 1;
    // Preset to values the call must overwrite: on success hInstApp above 32 and hProcess null,
    // even with SEE_MASK_NOCLOSEPROCESS; the cases with Result -1 expect hInstApp to keep its
    // preset.
    info.hInstApp = reinterpret_cast<HINSTANCE>(intptr_t(-1));
    info.hProcess = &info;
    EXPECT_EQ(ShellExecuteEx(&info), c.Ok);
    if (c.Ok) {
      EXPECT_GT(Result(info.hInstApp), 32);
      EXPECT_EQ(info.hProcess, nullptr);
    } else {
      EXPECT_EQ(GetLastError(), c.Error);
      EXPECT_EQ(Result(info.hInstApp), c.Result);
    }
  }
  // A null record must fail rather than be read.
  EXPECT_FALSE(ShellExecuteEx(nullptr));
}

}  // namespace
