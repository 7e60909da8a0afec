// Files and paths: name parts, existence tests, folder creation, directory
// search, temporary files and the program's own path. Paths use "/" as the
// separator.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

inline constexpr char PathDelim = '/';

// Name parts. The path part keeps its trailing "/"; the extension starts at
// the last dot of the name part and includes it ("" when there is none).
std::string ExtractFilePath(const std::string& FileName);
std::string ExtractFileName(const std::string& FileName);
std::string ExtractFileExt(const std::string& FileName);
// Replaces the extension (or appends Extension when there is none).
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);
// "" stays ""; otherwise the path ends in exactly what it had plus one "/"
// when it had none.
std::string IncludeTrailingPathDelimiter(const std::string& Path);
// Removes one trailing "/" unless the path is the root "/".
std::string ExcludeTrailingPathDelimiter(const std::string& Path);

// FileExists: a name that exists and is not a folder (links are followed).
bool FileExists(const std::string& FileName);
bool DirectoryExists(const std::string& Directory);
// The size of the file in bytes, or -1 when it does not exist or is a folder.
int64_t FileGetSize(const std::string& FileName);

// Creates one folder; false when it cannot (also when it exists).
bool CreateDir(const std::string& Dir);
// Creates Dir with its missing parents; true when the folder exists
// afterwards. An empty name raises EInOutError "Cannot Create Directory".
bool ForceDirectories(const std::string& Dir);
// Removes a file (never a folder); false on failure.
bool DeleteFile(const std::string& FileName);
// Renames OldName to NewName; false on failure, and false when NewName
// exists already (an existing file is never replaced silently).
bool RenameFile(const std::string& OldName, const std::string& NewName);

// Directory search. FindFirst matches the name part of Path, which may hold
// the wildcards "*" and "?" ("*.*" matches every name); the folder part is
// taken literally. Plain files always match; hidden (dot) files, folders and
// system entries only when Attr asks for them. "." and ".." are skipped.
// Results: 0 on a match, else an error number (no more entries, missing
// folder). FindClose (or the record's destructor) ends the search.
enum : int32_t {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
  faAnyFile = 0x3F,
};

struct TSearchRec {
  TSearchRec() = default;
  // A copy holds the entry found, not the search.
  TSearchRec(const TSearchRec& Other) { *this = Other; }
  TSearchRec& operator=(const TSearchRec& Other);
  // Ends a search that was left open.
  ~TSearchRec();

  int64_t Size = 0;
  int32_t Attr = 0;
  std::string Name;
  int64_t Time = 0;  // last modification, seconds since 1970
  int32_t ExcludeAttr = 0;
  // The search state; owned, released by FindClose.
  void* FindHandle = nullptr;
  std::string Pattern;
  std::string Folder;
};

int32_t FindFirst(const std::string& Path, int32_t Attr, TSearchRec& F);
int32_t FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// Looks RelativePath ("Images", "help/index.html") up below Folder, each
// part matching a folder entry regardless of case when there is no exact
// match. Returns the existing path, or "" when a part is missing.
std::string FindPathIgnoringCase(const std::string& Folder, const std::string& RelativePath);

// The full path of the running program.
std::string GetModuleFileName();

// The folder for temporary files with a trailing "/": $TMPDIR when it names
// a folder, else "/tmp/".
std::string GetTempPath();
// Creates a new, empty, unique file in Folder whose name starts with the
// first three characters of Prefix and ends in ".tmp", and returns its full
// name; "" when the file cannot be created. Safe under concurrent calls from
// threads and processes.
std::string GetTempFileName(const std::string& Folder, const std::string& Prefix);

namespace detail {
// The system's text for an error number.
std::string ErrorText(int Error);
// Creates a new file named Stem + <unique hex> + Suffix with O_EXCL (the
// permissions follow the umask) and returns its descriptor, open for reading
// and writing, with Name set; -1 with errno set on failure.
int CreateUniqueFile(const std::string& Stem, const std::string& Suffix, std::string& Name);
}  // namespace detail

}  // namespace plat
