/*
 * Implements the path and file helpers on POSIX calls: name parts come from string searches for
 * the last "/" and ".", existence tests from stat, and folder creation, renaming and deletion from
 * mkdir, renameat2, link and unlink. A directory search keeps an open DIR in a FindState held by
 * TSearchRec::FindHandle. FindFirst opens it, FindMatching pulls entries through the wildcard and
 * attribute filters, and FindClose or the record's destructor frees it. Temporary names come from
 * a per-thread random engine, and the file is created with O_EXCL and retried on a name clash.
 */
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

#include "platform/rtl/utf8.h"
#include "platform/rtl/exceptions.h"

namespace plat {

namespace {

// The index just past the last "/", or 0 when there is none; "a/b.c" gives 2.
size_t NameStart(const std::string& FileName) {
  const size_t Slash = FileName.rfind(PathDelim);
  return Slash == std::string::npos ? 0 : Slash + 1;
}

// The position of the extension's dot, or npos.
size_t ExtensionDot(const std::string& FileName) {
  const size_t Dot = FileName.rfind('.');
  // A dot before the name part belongs to a folder, so "dir.x/file" has no extension. A name such
  // as "a/.rc" is all extension.
  if (Dot == std::string::npos || Dot < NameStart(FileName)) return std::string::npos;
  return Dot;
}

bool StatOf(const std::string& Name, struct stat& St) {
  // An empty name fails without calling stat.
  return !Name.empty() && ::stat(Name.c_str(), &St) == 0;
}

// DOS-style match: "*" any run, "?" one byte; everything else literal.
bool WildMatch(const char* P, const char* S) {
  // Star remembers the last "*" seen and Resume the subject byte it started at. On a mismatch the
  // "*" absorbs one more byte and matching restarts after it. For "*.txt" against "a.txt", "."
  // first fails against "a", then the star takes "a" and the rest matches.
  const char* Star = nullptr;
  const char* Resume = nullptr;
  while (*S != '\0') {
    if (*P == '*') {
      Star = P++;
      Resume = S;
    } else if (*P == '?' || *P == *S) {
      ++P;
      ++S;
    } else if (Star != nullptr) {
      P = Star + 1;
      S = ++Resume;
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
  auto* State = static_cast<FindState*>(F.FindHandle);
  // EBADF when no search is open, as after a failed FindFirst.
  if (State == nullptr || State->Dir == nullptr) return EBADF;
  for (;;) {
    // readdir returns null both at the end and on error, so errno is cleared first. A null result
    // with errno still 0 becomes ENOENT.
    errno = 0;
    const dirent* Entry = ::readdir(State->Dir);
    if (Entry == nullptr) return errno != 0 ? errno : ENOENT;
    const std::string Name = Entry->d_name;
    if (Name == "." || Name == "..") continue;
    if (F.Pattern != "*" && !WildMatch(F.Pattern.c_str(), Name.c_str())) continue;
    const std::string Full = F.Folder + Name;
    struct stat St;
    // A dangling link is listed as what it is.
    if (::stat(Full.c_str(), &St) != 0 && ::lstat(Full.c_str(), &St) != 0) continue;
    int32_t Attr = 0;
    if (S_ISDIR(St.st_mode)) Attr |= faDirectory;
    // Dot names are hidden. Anything neither folder nor regular file, such as a device or a
    // dangling link read by lstat, counts as a system entry. A missing owner-write bit means
    // read-only.
    if (Name[0] == '.') Attr |= faHidden;
    if (!S_ISDIR(St.st_mode) && !S_ISREG(St.st_mode)) Attr |= faSysFile;
    if ((St.st_mode & S_IWUSR) == 0) Attr |= faReadOnly;
    // ExcludeAttr was set by FindFirst from the attributes the caller did not ask for.
    if ((Attr & F.ExcludeAttr) != 0) continue;
    F.Name = Name;
    F.Attr = Attr;
    // Only regular files report a size; folders and system entries report 0.
    F.Size = S_ISREG(St.st_mode) ? static_cast<int64_t>(St.st_size) : 0;
    F.Time = static_cast<int64_t>(St.st_mtime);
    return 0;
  }
}

uint64_t NextRandom() {
  // Seeded once per thread from the random device, the thread id, the clock and the process id.
  thread_local std::mt19937_64 Engine([] {
    std::random_device Device;
    const uint64_t Tid = std::hash<std::thread::id>()(std::this_thread::get_id());
    const auto Now =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::seed_seq Seq{Device(), Device(), static_cast<unsigned>(Tid), static_cast<unsigned>(Now),
                      static_cast<unsigned>(::getpid())};
    return std::mt19937_64(Seq);
  }());
  // The process id keeps a forked child that inherited this engine apart.
  return Engine() ^ (static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull);
}

}  // namespace

std::string ExtractFilePath(const std::string& FileName) {
  // "a/b/c.txt" gives "a/b/", keeping the trailing "/".
  return FileName.substr(0, NameStart(FileName));
}

std::string ExtractFileName(const std::string& FileName) {
  return FileName.substr(NameStart(FileName));
}

std::string ExtractFileExt(const std::string& FileName) {
  const size_t Dot = ExtensionDot(FileName);
  return Dot == std::string::npos ? std::string() : FileName.substr(Dot);
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension) {
  const size_t Dot = ExtensionDot(FileName);
  // "a.tar.gz" with ".zip" gives "a.tar.zip"; "README" with ".md" gives "README.md".
  return (Dot == std::string::npos ? FileName : FileName.substr(0, Dot)) + Extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& Path) {
  if (Path.empty() || Path.back() == PathDelim) return Path;
  return Path + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& Path) {
  // The size test keeps the root "/" as it is.
  if (Path.size() > 1 && Path.back() == PathDelim) return Path.substr(0, Path.size() - 1);
  return Path;
}

bool FileExists(const std::string& FileName) {
  struct stat St;
  return StatOf(FileName, St) && !S_ISDIR(St.st_mode);
}

bool DirectoryExists(const std::string& Directory) {
  struct stat St;
  return StatOf(Directory, St) && S_ISDIR(St.st_mode);
}

int64_t FileGetSize(const std::string& FileName) {
  struct stat St;
  if (!StatOf(FileName, St) || S_ISDIR(St.st_mode)) return -1;
  return static_cast<int64_t>(St.st_size);
}

// The mode is reduced by the process umask.
bool CreateDir(const std::string& Dir) { return !Dir.empty() && ::mkdir(Dir.c_str(), 0777) == 0; }

// Recurses from the deepest folder upward. For "a/b/c/" it tests "a/b/c", then "a/b", then "a",
// whose parent is "" and ends the recursion. The test Parent != Path stops at "/", whose parent is
// itself.
bool ForceDirectories(const std::string& Dir) {
  if (Dir.empty()) throw EInOutError("Cannot Create Directory");
  const std::string Path = ExcludeTrailingPathDelimiter(Dir);
  if (DirectoryExists(Path)) return true;
  const std::string Parent = ExcludeTrailingPathDelimiter(ExtractFilePath(Path));
  if (!Parent.empty() && Parent != Path && !ForceDirectories(Parent)) return false;
  // Another thread or process may create it between the test and here.
  return CreateDir(Path) || DirectoryExists(Path);
}

bool DeleteFile(const std::string& FileName) {
  return !FileName.empty() && ::unlink(FileName.c_str()) == 0;
}

bool RenameFile(const std::string& OldName, const std::string& NewName) {
  if (OldName.empty() || NewName.empty()) return false;
  // RENAME_NOREPLACE fails with EEXIST on an existing target, which returns false below. Only
  // EINVAL or ENOSYS lead to the link fallback.
  if (::renameat2(AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace rename: a hard link refuses an
  // existing name just as well.
  if (::link(OldName.c_str(), NewName.c_str()) != 0) return false;
  ::unlink(OldName.c_str());
  return true;
}

// Closes this record's own search and leaves FindHandle out of the copy, so two records never
// share one DIR. The copy constructor relies on FindHandle starting out null.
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
  // Of the hidden, system, volume and folder bits, those Attr leaves out are excluded. faReadOnly
  // and faArchive never exclude anything. Attr = faDirectory excludes hidden, system and volume
  // entries.
  F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  // Folder keeps its trailing "/", so FindMatching can build full names as Folder + Name; an empty
  // folder means the working directory.
  DIR* Dir = ::opendir(F.Folder.empty() ? "." : F.Folder.c_str());
  if (Dir == nullptr) return errno != 0 ? errno : ENOENT;
  F.FindHandle = new FindState{Dir};
  const int32_t Result = FindMatching(F);
  // A failed first match closes the search, so no handle is left open.
  if (Result != 0) FindClose(F);
  return Result;
}

// After the search has ended or failed, FindHandle is null and this returns EBADF.
int32_t FindNext(TSearchRec& F) { return FindMatching(F); }

void FindClose(TSearchRec& F) {
  auto* State = static_cast<FindState*>(F.FindHandle);
  if (State == nullptr) return;
  if (State->Dir != nullptr) ::closedir(State->Dir);
  delete State;
  F.FindHandle = nullptr;
}

// Walks RelativePath part by part, skipping empty parts, so "a//b" and a leading "/" behave like
// "a/b". Each part is tried exactly with lstat first. Only on a miss is the folder scanned for the
// first entry equal under case folding, in readdir order. An empty Folder makes the result
// relative to the working directory.
std::string FindPathIgnoringCase(const std::string& Folder, const std::string& RelativePath) {
  std::string Path = ExcludeTrailingPathDelimiter(Folder);
  size_t Start = 0;
  while (Start <= RelativePath.size()) {
    size_t End = RelativePath.find(PathDelim, Start);
    if (End == std::string::npos) End = RelativePath.size();
    const std::string Part = RelativePath.substr(Start, End - Start);
    Start = End + 1;
    if (Part.empty()) continue;
    const std::string Base = Path.empty() || Path.back() == PathDelim ? Path : Path + PathDelim;
    struct stat St;
    if (::lstat((Base + Part).c_str(), &St) == 0) {
      Path = Base + Part;
      continue;
    }
    DIR* Dir = ::opendir(Base.empty() ? "." : Base.c_str());
    if (Dir == nullptr) return std::string();
    std::string Found;
    while (const dirent* Entry = ::readdir(Dir)) {
      if (SameTextFolded(Entry->d_name, Part)) {
        Found = Entry->d_name;
        break;
      }
    }
    ::closedir(Dir);
    if (Found.empty()) return std::string();
    Path = Base + Found;
  }
  return Path;
}

std::string GetModuleFileName() {
  std::vector<char> Buffer(4096);
  for (;;) {
    // readlink writes no terminating NUL. A result that fills the whole buffer may be cut short,
    // so the buffer doubles and the call repeats.
    const ssize_t n = ::readlink("/proc/self/exe", Buffer.data(), Buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < Buffer.size()) return std::string(Buffer.data(), n);
    Buffer.resize(Buffer.size() * 2);
  }
}

std::string GetTempPath() {
  const char* Env = std::getenv("TMPDIR");
  // TMPDIR counts only when it is absolute and names an existing folder.
  if (Env != nullptr && Env[0] == '/' && DirectoryExists(Env))
    return IncludeTrailingPathDelimiter(Env);
  return "/tmp/";
}

std::string GetTempFileName(const std::string& Folder, const std::string& Prefix) {
  std::string Name;
  // The stem takes the first three bytes of Prefix. Folder "/tmp" and Prefix "report" give
  // "/tmp/rep" followed by 8 hex digits and ".tmp".
  const std::string Stem = IncludeTrailingPathDelimiter(Folder) + Prefix.substr(0, 3);
  const int Fd = detail::CreateUniqueFile(Stem, ".tmp", Name);
  if (Fd < 0) return std::string();
  ::close(Fd);
  return Name;
}

namespace detail {

std::string ErrorText(int Error) {
  char Buffer[256];
  return ::strerror_r(Error, Buffer, sizeof(Buffer));
}

int CreateUniqueFile(const std::string& Stem, const std::string& Suffix, std::string& Name) {
  static const char kHex[] = "0123456789abcdef";
  // Each attempt appends 8 hex digits taken from the low 32 bits of one random draw. O_EXCL makes
  // the create atomic, so a name taken by another thread or process fails with EEXIST and is drawn
  // again. Any other error returns at once with open's errno.
  for (int Attempt = 0; Attempt < 1000; ++Attempt) {
    uint64_t r = NextRandom();
    std::string Candidate = Stem;
    for (int k = 0; k < 8; ++k, r >>= 4) Candidate += kHex[r & 15];
    Candidate += Suffix;
    const int Fd = ::open(Candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Fd >= 0) {
      Name = Candidate;
      return Fd;
    }
    if (errno != EEXIST) return -1;
  }
  // After 1000 clashes the call fails with errno EEXIST.
  errno = EEXIST;
  return -1;
}

}  // namespace detail

}  // namespace plat
