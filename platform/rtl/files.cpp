#include "platform/rtl/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "platform/rtl/casefold.h"
#include "platform/rtl/exceptions.h"

namespace plat {

namespace {

size_t NameStart(const std::string& FileName) {
  const size_t slash = FileName.rfind(PathDelim);
  return slash == std::string::npos ? 0 : slash + 1;
}

// The position of the extension's dot, or npos.
size_t ExtensionDot(const std::string& FileName) {
  const size_t dot = FileName.rfind('.');
  if (dot == std::string::npos || dot < NameStart(FileName)) return std::string::npos;
  return dot;
}

bool StatOf(const std::string& Name, struct stat& St) {
  return !Name.empty() && ::stat(Name.c_str(), &St) == 0;
}

// DOS-style match: "*" any run, "?" one byte; everything else literal.
bool WildMatch(const char* P, const char* S) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*S != '\0') {
    if (*P == '*') {
      star = P++;
      resume = S;
    } else if (*P == '?' || *P == *S) {
      ++P;
      ++S;
    } else if (star != nullptr) {
      P = star + 1;
      S = ++resume;
    } else {
      return false;
    }
  }
  while (*P == '*') ++P;
  return *P == '\0';
}

struct FindState {
  DIR* Dir = nullptr;
};

// Fills F from the next matching entry; 0 or an error number.
int32_t FindMatching(TSearchRec& F) {
  auto* state = static_cast<FindState*>(F.FindHandle);
  if (state == nullptr || state->Dir == nullptr) return EBADF;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(state->Dir);
    if (entry == nullptr) return errno != 0 ? errno : ENOENT;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (F.Pattern != "*" && !WildMatch(F.Pattern.c_str(), name.c_str())) continue;
    const std::string full = F.Folder + name;
    struct stat st;
    // A dangling link is listed as what it is.
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;
    int32_t attr = 0;
    if (S_ISDIR(st.st_mode)) attr |= faDirectory;
    if (name[0] == '.') attr |= faHidden;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) attr |= faSysFile;
    if ((st.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
    if ((attr & F.ExcludeAttr) != 0) continue;
    F.Name = name;
    F.Attr = attr;
    F.Size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
    F.Time = static_cast<int64_t>(st.st_mtime);
    return 0;
  }
}

uint64_t NextRandom() {
  thread_local std::mt19937_64 engine([] {
    std::random_device device;
    const uint64_t tid = std::hash<std::thread::id>()(std::this_thread::get_id());
    const auto now =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::seed_seq seq{device(), device(), static_cast<unsigned>(tid), static_cast<unsigned>(now),
                      static_cast<unsigned>(::getpid())};
    return std::mt19937_64(seq);
  }());
  // The process id keeps a forked child that inherited this engine apart.
  return engine() ^ (static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull);
}

}  // namespace

std::string ExtractFilePath(const std::string& FileName) {
  return FileName.substr(0, NameStart(FileName));
}

std::string ExtractFileName(const std::string& FileName) {
  return FileName.substr(NameStart(FileName));
}

std::string ExtractFileExt(const std::string& FileName) {
  const size_t dot = ExtensionDot(FileName);
  return dot == std::string::npos ? std::string() : FileName.substr(dot);
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension) {
  const size_t dot = ExtensionDot(FileName);
  return (dot == std::string::npos ? FileName : FileName.substr(0, dot)) + Extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& Path) {
  if (Path.empty() || Path.back() == PathDelim) return Path;
  return Path + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& Path) {
  if (Path.size() > 1 && Path.back() == PathDelim) return Path.substr(0, Path.size() - 1);
  return Path;
}

bool FileExists(const std::string& FileName) {
  struct stat st;
  return StatOf(FileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& Directory) {
  struct stat st;
  return StatOf(Directory, st) && S_ISDIR(st.st_mode);
}

int64_t FileGetSize(const std::string& FileName) {
  struct stat st;
  if (!StatOf(FileName, st) || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool CreateDir(const std::string& Dir) { return !Dir.empty() && ::mkdir(Dir.c_str(), 0777) == 0; }

bool ForceDirectories(const std::string& Dir) {
  if (Dir.empty()) throw EInOutError("Cannot Create Directory");
  const std::string path = ExcludeTrailingPathDelimiter(Dir);
  if (DirectoryExists(path)) return true;
  const std::string parent = ExcludeTrailingPathDelimiter(ExtractFilePath(path));
  if (!parent.empty() && parent != path && !ForceDirectories(parent)) return false;
  // Another thread or process may create it between the test and here.
  return CreateDir(path) || DirectoryExists(path);
}

bool DeleteFile(const std::string& FileName) {
  return !FileName.empty() && ::unlink(FileName.c_str()) == 0;
}

bool RenameFile(const std::string& OldName, const std::string& NewName) {
  if (OldName.empty() || NewName.empty()) return false;
  if (::renameat2(AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace rename: a hard link refuses an
  // existing name just as well.
  if (::link(OldName.c_str(), NewName.c_str()) != 0) return false;
  ::unlink(OldName.c_str());
  return true;
}

TSearchRec& TSearchRec::operator=(const TSearchRec& Other) {
  if (this == &Other) return *this;
  FindClose(*this);
  Size = Other.Size;
  Attr = Other.Attr;
  Name = Other.Name;
  Time = Other.Time;
  ExcludeAttr = Other.ExcludeAttr;
  Pattern = Other.Pattern;
  Folder = Other.Folder;
  return *this;
}

TSearchRec::~TSearchRec() { FindClose(*this); }

int32_t FindFirst(const std::string& Path, int32_t Attr, TSearchRec& F) {
  FindClose(F);
  F.Folder = ExtractFilePath(Path);
  F.Pattern = ExtractFileName(Path);
  if (F.Pattern == "*.*") F.Pattern = "*";
  F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  DIR* dir = ::opendir(F.Folder.empty() ? "." : F.Folder.c_str());
  if (dir == nullptr) return errno != 0 ? errno : ENOENT;
  F.FindHandle = new FindState{dir};
  const int32_t result = FindMatching(F);
  if (result != 0) FindClose(F);
  return result;
}

int32_t FindNext(TSearchRec& F) { return FindMatching(F); }

void FindClose(TSearchRec& F) {
  auto* state = static_cast<FindState*>(F.FindHandle);
  if (state == nullptr) return;
  if (state->Dir != nullptr) ::closedir(state->Dir);
  delete state;
  F.FindHandle = nullptr;
}

std::string FindPathIgnoringCase(const std::string& Folder, const std::string& RelativePath) {
  std::string path = ExcludeTrailingPathDelimiter(Folder);
  size_t start = 0;
  while (start <= RelativePath.size()) {
    size_t end = RelativePath.find(PathDelim, start);
    if (end == std::string::npos) end = RelativePath.size();
    const std::string part = RelativePath.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    const std::string base = path.empty() || path.back() == PathDelim ? path : path + PathDelim;
    struct stat st;
    if (::lstat((base + part).c_str(), &st) == 0) {
      path = base + part;
      continue;
    }
    DIR* dir = ::opendir(base.empty() ? "." : base.c_str());
    if (dir == nullptr) return std::string();
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
      if (detail::SameTextFolded(entry->d_name, part)) {
        found = entry->d_name;
        break;
      }
    }
    ::closedir(dir);
    if (found.empty()) return std::string();
    path = base + found;
  }
  return path;
}

std::string GetModuleFileName() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::string GetTempPath() {
  const char* env = std::getenv("TMPDIR");
  if (env != nullptr && env[0] == '/' && DirectoryExists(env))
    return IncludeTrailingPathDelimiter(env);
  return "/tmp/";
}

std::string GetTempFileName(const std::string& Folder, const std::string& Prefix) {
  std::string name;
  const std::string stem = IncludeTrailingPathDelimiter(Folder) + Prefix.substr(0, 3);
  const int fd = detail::CreateUniqueFile(stem, ".tmp", name);
  if (fd < 0) return std::string();
  ::close(fd);
  return name;
}

namespace detail {

std::string ErrorText(int Error) {
  char buffer[256];
  return ::strerror_r(Error, buffer, sizeof(buffer));
}

int CreateUniqueFile(const std::string& Stem, const std::string& Suffix, std::string& Name) {
  static const char kHex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    uint64_t r = NextRandom();
    std::string candidate = Stem;
    for (int k = 0; k < 8; ++k, r >>= 4) candidate += kHex[r & 15];
    candidate += Suffix;
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      Name = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace detail

}  // namespace plat
