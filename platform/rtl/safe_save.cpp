#include "platform/rtl/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

namespace {

// Remembers a short write, so that a writer that ignores Write's count still
// cannot turn a full disk into a truncated file.
class TSaveStream : public THandleStream {
 public:
  using THandleStream::THandleStream;
  int32_t Write(const void* Buffer, int32_t Count) override {
    errno = 0;
    const int32_t n = THandleStream::Write(Buffer, Count);
    if (Count > 0 && n != Count && Error == 0) Error = errno != 0 ? errno : EIO;
    return n;
  }
  int Error = 0;
};

// Removes the temporary file unless the save went through.
struct TTempGuard {
  int Handle = -1;
  std::string Name;
  bool Keep = false;
  ~TTempGuard() {
    if (Handle >= 0) ::close(Handle);
    if (!Keep && !Name.empty()) ::unlink(Name.c_str());
  }
};

std::string ResolveLink(const std::string& FileName) {
  struct stat st;
  if (::lstat(FileName.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return FileName;
  char* real = ::realpath(FileName.c_str(), nullptr);
  if (real == nullptr) return FileName;  // a dangling link is replaced
  std::string result = real;
  std::free(real);
  return result;
}

}  // namespace

void SafeSaveToFile(const std::string& FileName, const std::function<void(TStream& Out)>& Write) {
  const std::string target = ResolveLink(FileName);
  const std::string folder = ExtractFilePath(target);
  const auto failure = [&FileName](int Error) {
    return "file \"" + FileName + "\". " + detail::ErrorText(Error);
  };

  TTempGuard temp;
  // A hidden name beside the target, short enough for any file system.
  const std::string stem = folder + "." + ExtractFileName(target).substr(0, 200) + ".";
  temp.Handle = FileName.empty() ? -1 : detail::CreateUniqueFile(stem, ".tmp", temp.Name);
  if (temp.Handle < 0)
    throw EFCreateError(sFCreateError + failure(FileName.empty() ? ENOENT : errno));

  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    ::fchmod(temp.Handle, st.st_mode & 07777);

  {
    TSaveStream out(temp.Handle);
    Write(out);
    if (out.Error != 0) throw EWriteError(sFWriteError + failure(out.Error));
  }
  if (::fsync(temp.Handle) != 0) throw EWriteError(sFWriteError + failure(errno));
  const int closed = ::close(temp.Handle);
  temp.Handle = -1;
  if (closed != 0) throw EWriteError(sFWriteError + failure(errno));
  if (::rename(temp.Name.c_str(), target.c_str()) != 0)
    throw EFCreateError(sFCreateError + failure(errno));
  temp.Keep = true;

  // Make the rename itself survive a crash.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace plat
