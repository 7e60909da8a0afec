#include "platform/rtl/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

namespace {

// Remembers a short write, so that a writer that ignores Write's count still
// cannot turn a full disk into a truncated file. Writes are gathered into
// blocks, so a writer of many small pieces (a GIF's 255-byte sub-blocks)
// makes few system calls; whatever looks at the file first writes them out.
class TSaveStream : public THandleStream {
 public:
  using THandleStream::THandleStream;
  int32_t Write(const void* Buffer, int32_t Count) override {
    if (Count <= 0) return 0;
    if (FUsed + static_cast<size_t>(Count) > kBufferBytes && !Flush()) return 0;
    if (static_cast<size_t>(Count) >= kBufferBytes) return WriteThrough(Buffer, Count);
    std::memcpy(FBuffer.get() + FUsed, Buffer, static_cast<size_t>(Count));
    FUsed += static_cast<size_t>(Count);
    return Count;
  }
  int32_t Read(void* Buffer, int32_t Count) override {
    Flush();
    return THandleStream::Read(Buffer, Count);
  }
  int64_t Seek(int64_t Offset, uint16_t Origin) override {
    Flush();
    return THandleStream::Seek(Offset, Origin);
  }
  int64_t GetSize() override {
    Flush();
    return THandleStream::GetSize();
  }
  void SetSize(int64_t NewSize) override {
    Flush();
    THandleStream::SetSize(NewSize);
  }
  // Writes out what was gathered; false (Error set) when the system took
  // less.
  bool Flush() {
    const size_t Used = FUsed;
    FUsed = 0;
    return Used == 0 || WriteThrough(FBuffer.get(), static_cast<int32_t>(Used)) ==
                            static_cast<int32_t>(Used);
  }
  int Error = 0;

 private:
  int32_t WriteThrough(const void* Buffer, int32_t Count) {
    errno = 0;
    const int32_t n = THandleStream::Write(Buffer, Count);
    if (n != Count && Error == 0) Error = errno != 0 ? errno : EIO;
    return n;
  }
  // Not cleared: a small file touches only the pages it fills.
  static constexpr size_t kBufferBytes = 65536;
  std::unique_ptr<char[]> FBuffer = std::make_unique_for_overwrite<char[]>(kBufferBytes);
  size_t FUsed = 0;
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
  struct stat St;
  if (::lstat(FileName.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return FileName;
  char* Real = ::realpath(FileName.c_str(), nullptr);
  if (Real == nullptr) return FileName;  // a dangling link is replaced
  std::string Result = Real;
  std::free(Real);
  return Result;
}

}  // namespace

void SafeSaveToFile(const std::string& FileName, const std::function<void(TStream& Out)>& Write) {
  const std::string Target = ResolveLink(FileName);
  const std::string Folder = ExtractFilePath(Target);
  const auto Failure = [&FileName](int Error) {
    return "file \"" + FileName + "\". " + detail::ErrorText(Error);
  };

  TTempGuard Temp;
  // A hidden name beside the target, short enough for any file system.
  const std::string Stem = Folder + "." + ExtractFileName(Target).substr(0, 200) + ".";
  Temp.Handle = FileName.empty() ? -1 : detail::CreateUniqueFile(Stem, ".tmp", Temp.Name);
  if (Temp.Handle < 0)
    throw EFCreateError(sFCreateError + Failure(FileName.empty() ? ENOENT : errno));

  struct stat St;
  if (::stat(Target.c_str(), &St) == 0 && S_ISREG(St.st_mode))
    ::fchmod(Temp.Handle, St.st_mode & 07777);

  {
    TSaveStream Out(Temp.Handle);
    try {
      Write(Out);
    } catch (...) {
      // Whatever the writer made of a failed write ("Stream write error",
      // or a flag of its own), the file and the system's reason say more.
      if (Out.Error != 0) throw EWriteError(sFWriteError + Failure(Out.Error));
      throw;
    }
    Out.Flush();
    if (Out.Error != 0) throw EWriteError(sFWriteError + Failure(Out.Error));
  }
  if (::fsync(Temp.Handle) != 0) throw EWriteError(sFWriteError + Failure(errno));
  const int Closed = ::close(Temp.Handle);
  Temp.Handle = -1;
  if (Closed != 0) throw EWriteError(sFWriteError + Failure(errno));
  if (::rename(Temp.Name.c_str(), Target.c_str()) != 0)
    throw EFCreateError(sFCreateError + Failure(errno));
  Temp.Keep = true;

  // Make the rename itself survive a crash.
  const int Dir = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Dir >= 0) {
    ::fsync(Dir);
    ::close(Dir);
  }
}

}  // namespace plat
