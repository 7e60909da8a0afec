// The shell's open verb over the desktop's opener program.
#include "platform/media/shell_open.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/syserror.h"
#include "platform/rtl/sysutils.h"

extern char** environ;

namespace plat {

namespace {

// What the shell gives for a target handed over: any value above 32.
constexpr int kOpened = 42;

TNeverDestroyed<std::mutex> gOpenerLock;
TNeverDestroyed<TShellOpener> gOpenerHeld;
TShellOpener& gOpener = *gOpenerHeld;

TShellOpener Opener() {
  std::lock_guard<std::mutex> guard(gOpenerLock);
  return gOpener;
}

// "scheme:..." with a scheme of two or more characters is an address;
// everything else names a file.
bool IsAddress(const std::string& target) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto schemeChar = [&](char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
  };
  if (target.empty() || !letter(target[0])) return false;
  size_t i = 1;
  while (i < target.size() && schemeChar(target[i])) ++i;
  return i >= 2 && i < target.size() && target[i] == ':';
}

int StatusToResult(int status) {
  if (!WIFEXITED(status)) return SE_ERR_ASSOCINCOMPLETE;
  switch (WEXITSTATUS(status)) {
    case 0:
      return kOpened;
    case 2:
      return SE_ERR_FNF;  // a file named on its command line is missing
    case 3:               // no program found to open the target with
    case 4:
      return SE_ERR_NOASSOC;  // that program failed to take it
    default:
      return SE_ERR_ASSOCINCOMPLETE;
  }
}

// Starts the opener and waits a short while for its verdict; an opener that
// runs on is left to a thread that reaps it.
int RunOpener(const std::string& target) {
  const TShellOpener opener = Opener();
  const std::string& program = opener.Program;
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(target.c_str()),
                          nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return SE_ERR_OOM;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The opener starts the user's programs: none of our files go with it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0)
    return (err == ENOENT || err == EACCES || err == ENOEXEC) ? SE_ERR_NOASSOC : SE_ERR_OOM;

  const auto deadline = std::chrono::steady_clock::now() + opener.Wait;
  for (;;) {
    int status = 0;
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return StatusToResult(status);
    if (got < 0 && errno != EINTR) return kOpened;  // reaped elsewhere: no verdict to read
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return kOpened;
}

int Open(const char* verb, const char* file, const char* parameters, const char* directory) {
  if (!file || !*file) return SE_ERR_FNF;
  if (verb && *verb && !SameText(verb, "open")) return SE_ERR_NOASSOC;
  if (parameters && *parameters) return SE_ERR_NOASSOC;
  std::string target = file;
  if (target[0] == '-') return SE_ERR_ACCESSDENIED;
  if (!IsAddress(target)) {
    if (target[0] != '/' && directory && *directory) {
      const std::string folder = directory;
      target = folder + (folder.back() == '/' ? "" : "/") + target;
    }
    struct stat info;
    if (stat(target.c_str(), &info) != 0)
      return (errno == EACCES || errno == ELOOP) ? SE_ERR_ACCESSDENIED : SE_ERR_FNF;
  }
  return RunOpener(target);
}

DWORD ResultToError(int result) {
  switch (result) {
    case SE_ERR_FNF:
      return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF:
      return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED:
      return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_NO_ASSOCIATION;
  }
}

}  // namespace

HINSTANCE ShellExecute(HWND hwnd, const char* lpOperation, const char* lpFile,
                       const char* lpParameters, const char* lpDirectory, int nShowCmd) {
  return reinterpret_cast<HINSTANCE>(
      static_cast<intptr_t>(Open(lpOperation, lpFile, lpParameters, lpDirectory)));
}

BOOL ShellExecuteEx(SHELLEXECUTEINFOA* pExecInfo) {
  if (!pExecInfo || pExecInfo->cbSize != sizeof(SHELLEXECUTEINFOA) ||
      (pExecInfo->fMask & (SEE_MASK_CLASSKEY | SEE_MASK_IDLIST))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int result =
      Open(pExecInfo->lpVerb, pExecInfo->lpFile, pExecInfo->lpParameters, pExecInfo->lpDirectory);
  pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(result));
  pExecInfo->hProcess = nullptr;
  if (result > 32) return TRUE;
  SetLastError(ResultToError(result));
  return FALSE;
}

TShellOpener SetShellOpener(TShellOpener opener) {
  std::lock_guard<std::mutex> guard(gOpenerLock);
  std::swap(gOpener, opener);
  return opener;
}

}  // namespace plat
