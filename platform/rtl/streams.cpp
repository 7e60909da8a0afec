#include "platform/rtl/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/rtl/safe_save.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TStream, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TMemoryStream, TStream, &NewObject<TMemoryStream>)
PLAT_IMPLEMENT_CLASS(THandleStream, TStream, nullptr)
PLAT_IMPLEMENT_CLASS(TFileStream, THandleStream, nullptr)
PLAT_IMPLEMENT_CLASS(TTempFileStream, TFileStream, &NewObject<TTempFileStream>)

namespace {

// Moves Count bytes (any 64-bit amount) in chunks of ReadBuffer/WriteBuffer.
constexpr int32_t kChunk = 1 << 30;

int64_t SeekTarget(int64_t Offset, uint16_t Origin, int64_t Position, int64_t Size) {
  switch (Origin) {
    case soFromBeginning:
      return Offset;
    case soFromCurrent:
      return Position + Offset;
    case soFromEnd:
      return Size + Offset;
    default:
      throw EStreamError(sInvalidSeekOrigin);
  }
}

}  // namespace

// ---------------------------------------------------------------- TStream

int64_t TStream::GetSize() {
  int64_t pos = Seek(0, soFromCurrent);
  int64_t size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError(sReadError);
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError(sWriteError);
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->GetSize();
  }
  // A negative count, asked for or reported by a source that cannot tell
  // its size, is a read error, not a buffer size.
  if (Count < 0) throw EReadError(sReadError);
  const int64_t result = Count;
  constexpr int32_t kMaxBuffer = 0xF000;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(Count, kMaxBuffer)));
  while (Count > 0) {
    int32_t n = static_cast<int32_t>(std::min<int64_t>(Count, kMaxBuffer));
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    Count -= n;
  }
  return result;
}

// ---------------------------------------------------------- TMemoryStream

TMemoryStream::~TMemoryStream() { std::free(memory_); }

int32_t TMemoryStream::Read(void* Buffer, int32_t Count) {
  if (position_ < 0 || Count <= 0 || position_ >= size_) return 0;
  const auto n = static_cast<int32_t>(std::min<int64_t>(Count, size_ - position_));
  std::memcpy(Buffer, memory_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (position_ < 0 || Count <= 0 || position_ > std::numeric_limits<int64_t>::max() - Count)
    return 0;
  const int64_t end = position_ + Count;
  if (end > size_) {
    const int64_t old_size = size_;
    if (end > capacity_) SetCapacity(end);
    // A write past the end leaves a gap; it reads as zero.
    if (position_ > old_size)
      std::memset(memory_ + old_size, 0, static_cast<size_t>(position_ - old_size));
    size_ = end;
  }
  std::memcpy(memory_ + position_, Buffer, static_cast<size_t>(Count));
  position_ = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, uint16_t Origin) {
  position_ = SeekTarget(Offset, Origin, position_, size_);
  return position_;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError(sInvalidStreamSize);
  const int64_t old_size = size_;
  SetCapacity(NewSize);
  if (NewSize > old_size)
    std::memset(memory_ + old_size, 0, static_cast<size_t>(NewSize - old_size));
  size_ = NewSize;
  if (position_ > NewSize) position_ = NewSize;
}

void TMemoryStream::SetCapacity(int64_t NewCapacity) {
  if (NewCapacity < size_) NewCapacity = size_;
  if (NewCapacity == 0) {
    std::free(memory_);
    memory_ = nullptr;
    capacity_ = 0;
    return;
  }
  // Grow by half at least so that many small writes stay linear; round to
  // 8 KB blocks.
  if (NewCapacity > capacity_ && NewCapacity < capacity_ + capacity_ / 2)
    NewCapacity = capacity_ + capacity_ / 2;
  constexpr int64_t kBlock = 0x2000;
  if (NewCapacity <= std::numeric_limits<int64_t>::max() - kBlock)
    NewCapacity = (NewCapacity + kBlock - 1) & ~(kBlock - 1);
  if (NewCapacity == capacity_) return;
  if (static_cast<uint64_t>(NewCapacity) > std::numeric_limits<size_t>::max() / 2)
    throw EOutOfMemory(sMemoryStreamError);
  void* p = std::realloc(memory_, static_cast<size_t>(NewCapacity));
  if (p == nullptr) throw EOutOfMemory(sMemoryStreamError);
  memory_ = static_cast<uint8_t*>(p);
  capacity_ = NewCapacity;
}

void TMemoryStream::Clear() {
  std::free(memory_);
  memory_ = nullptr;
  size_ = position_ = capacity_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  const int64_t count = Stream->GetSize();
  SetSize(count);
  for (int64_t done = 0; done < count;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(count - done, kChunk));
    Stream->ReadBuffer(memory_ + done, n);
    done += n;
  }
}

void TMemoryStream::SaveToStream(TStream* Stream) {
  for (int64_t done = 0; done < size_;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(size_ - done, kChunk));
    Stream->WriteBuffer(memory_ + done, n);
    done += n;
  }
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
  SafeSaveToFile(FileName, [this](TStream& Out) { SaveToStream(&Out); });
}

// ---------------------------------------------------------- THandleStream

int32_t THandleStream::Read(void* Buffer, int32_t Count) {
  int32_t done = 0;
  while (done < Count) {
    const ssize_t n =
        ::read(handle_, static_cast<char*>(Buffer) + done, static_cast<size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count) {
  int32_t done = 0;
  while (done < Count) {
    const ssize_t n = ::write(handle_, static_cast<const char*>(Buffer) + done,
                              static_cast<size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int64_t THandleStream::Seek(int64_t Offset, uint16_t Origin) {
  int whence = SEEK_SET;
  if (Origin == soFromCurrent)
    whence = SEEK_CUR;
  else if (Origin == soFromEnd)
    whence = SEEK_END;
  else if (Origin != soFromBeginning)
    throw EStreamError(sInvalidSeekOrigin);
  return static_cast<int64_t>(::lseek(handle_, static_cast<off_t>(Offset), whence));
}

int64_t THandleStream::GetSize() {
  struct stat st;
  if (::fstat(handle_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

void THandleStream::SetSize(int64_t NewSize) {
  const int64_t position = GetPosition();
  if (NewSize < 0 || ::ftruncate(handle_, static_cast<off_t>(NewSize)) != 0) {
    const int err = NewSize < 0 ? EINVAL : errno;
    throw EOSError(sCannotSetSize + detail::ErrorText(err));
  }
  if (position > NewSize) Seek(NewSize, soFromBeginning);
}

// ------------------------------------------------------------ TFileStream

namespace {

int OpenFile(const std::string& FileName, uint16_t Mode) {
  const bool create = (Mode & fmCreate) == fmCreate;
  int flags = O_CLOEXEC;
  int err = 0;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (Mode & 3) {
      case fmOpenRead:
        flags |= O_RDONLY;
        break;
      case fmOpenWrite:
        flags |= O_WRONLY;
        break;
      case fmOpenReadWrite:
        flags |= O_RDWR;
        break;
      default:
        err = EINVAL;
    }
  }
  int fd = -1;
  if (err == 0 && FileName.empty()) err = ENOENT;
  if (err == 0) {
    fd = ::open(FileName.c_str(), flags, 0666);
    if (fd < 0) err = errno;
  }
  if (fd >= 0) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      fd = -1;
      err = EISDIR;
    }
  }
  if (fd < 0) {
    const std::string what = "file \"" + FileName + "\". " + detail::ErrorText(err);
    if (create) throw EFCreateError(sFCreateError + what);
    throw EFOpenError(sFOpenError + what);
  }
  return fd;
}

}  // namespace

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode)
    : THandleStream(OpenFile(FileName, Mode)), file_name_(FileName), mode_(Mode) {}

TFileStream::TFileStream(int Handle, const std::string& FileName, uint16_t Mode)
    : THandleStream(Handle), file_name_(FileName), mode_(Mode) {}

TFileStream::~TFileStream() {
  if (handle_ >= 0) ::close(handle_);
}

// -------------------------------------------------------- TTempFileStream

TTempFileStream::TTempFileStream(const std::string& Folder, const std::string& Prefix)
    : TTempFileStream(CreateTempFile(Folder, Prefix)) {}

TTempFileStream::TTempFileStream(const TNewFile& File)
    : TFileStream(File.Handle, File.Name, fmCreate) {}

TTempFileStream::TNewFile TTempFileStream::CreateTempFile(const std::string& Folder,
                                                          const std::string& Prefix) {
  const std::string folder = Folder.empty() ? GetTempPath() : IncludeTrailingPathDelimiter(Folder);
  ForceDirectories(folder);
  TNewFile file;
  file.Handle = detail::CreateUniqueFile(folder + Prefix.substr(0, 3), ".tmp", file.Name);
  if (file.Handle < 0)
    throw EFCreateError("Cannot create a temporary file in \"" + folder + "\". " +
                        detail::ErrorText(errno));
  return file;
}

TTempFileStream::~TTempFileStream() { DeleteFile(GetFileName()); }

}  // namespace plat
