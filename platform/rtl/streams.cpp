/*
 * Implements byte streams: a base class whose ReadBuffer, WriteBuffer and CopyFrom are built on
 * the subclasses' Read, Write and Seek; a memory stream that keeps its data in one malloc'ed block
 * and can hand it out as co-owned bytes; and streams on file descriptors. Every change to
 * memory-stream data first calls Unshare, so the stream never writes again into a block that
 * ShareMemory gave out. File streams open only regular files and close their descriptor when
 * freed, and the temporary-file stream also deletes its file. Failures raise the rtl exceptions,
 * while Read and Write report short counts.
 */
#include "platform/rtl/streams.h"

#include <fcntl.h>
#include <signal.h>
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

// Every program of the tree writes its files through these streams. A
// write past the process's file-size limit then fails with EFBIG, which
// the writer reports (the safe save names the file and the reason and
// removes its temporary file), rather than ending the program with
// SIGXFSZ and the user's work with it: the signal is ignored from the
// program's start.
[[maybe_unused]] const bool kFileSizeSignalIgnored = [] {
  struct sigaction Ignore {};
  Ignore.sa_handler = SIG_IGN;
  // No signals are blocked while the ignore handler is set; the result only records whether
  // sigaction succeeded.
  sigemptyset(&Ignore.sa_mask);
  return sigaction(SIGXFSZ, &Ignore, nullptr) == 0;
}();

// Moves Count bytes (any 64-bit amount) in chunks of ReadBuffer/WriteBuffer.
constexpr int32_t kChunk = 1 << 30;

// The target is not range-checked: it may lie past the end or be negative. Readers and writers
// handle that, for example TMemoryStream::Read and Write return 0 at a negative position.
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
  // Three seeks find the end and then put the position back, so a caller sees no move. This relies
  // on each Seek returning the new position.
  int64_t Pos = Seek(0, soFromCurrent);
  int64_t Size = Seek(0, soFromEnd);
  Seek(Pos, soFromBeginning);
  return Size;
}

// Streams that cannot change their size inherit this and ignore the request.
void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  // A zero count never calls Read, so an empty transfer cannot fail even at the end of data.
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError(sReadError);
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError(sWriteError);
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  // Count 0 rewinds Source and takes its whole size. A source whose GetSize gives -1 then fails on
  // the check below.
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->GetSize();
  }
  // A negative count, asked for or reported by a source that cannot tell
  // its size, is a read error, not a buffer size.
  if (Count < 0) throw EReadError(sReadError);
  const int64_t Result = Count;
  // Copies in pieces of at most 0xF000 (61440) bytes, and the buffer is no larger than Count. For
  // example, Count 100000 moves 61440 and then 38560 bytes.
  constexpr int32_t kMaxBuffer = 0xF000;
  std::vector<uint8_t> Buffer(static_cast<size_t>(std::min<int64_t>(Count, kMaxBuffer)));
  while (Count > 0) {
    int32_t n = static_cast<int32_t>(std::min<int64_t>(Count, kMaxBuffer));
    Source->ReadBuffer(Buffer.data(), n);
    WriteBuffer(Buffer.data(), n);
    Count -= n;
  }
  // ReadBuffer and WriteBuffer raise on any short piece, so on return exactly the requested count
  // has moved.
  return Result;
}

// ---------------------------------------------------------- TMemoryStream

TMemoryStream::~TMemoryStream() {
  // A shared block belongs to FShared, whose deleter frees it when the last holder lets go.
  // Freeing it here would pull the bytes away from the sharers.
  if (!FShared) std::free(FMemory);
}

std::shared_ptr<const uint8_t> TMemoryStream::ShareMemory() {
  // Gives nullptr when empty and creates no sharing. Later calls return the same shared_ptr until
  // a change unshares it.
  if (FMemory == nullptr || FSize == 0) return nullptr;
  if (!FShared)
    FShared = std::shared_ptr<const uint8_t>(
        FMemory, [](const uint8_t* Block) { std::free(const_cast<uint8_t*>(Block)); });
  return FShared;
}

void TMemoryStream::Unshare(int64_t Keep) {
  if (!FShared) return;
  // Keep 0 drops the data without copying, and the capacity becomes 0. Otherwise a new block of
  // the same capacity gets the first Keep bytes, so a following write that fits needs no realloc.
  uint8_t* Own = nullptr;
  if (Keep > 0) {
    Own = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(FCapacity)));
    if (Own == nullptr) throw EOutOfMemory(sMemoryStreamError);
    std::memcpy(Own, FMemory, static_cast<size_t>(Keep));
  }
  FShared.reset();
  FMemory = Own;
  if (Own == nullptr) FCapacity = 0;
}

int32_t TMemoryStream::Read(void* Buffer, int32_t Count) {
  // A position before 0 or at or past the end reads nothing, and so does a count of 0 or less.
  if (FPosition < 0 || Count <= 0 || FPosition >= FSize) return 0;
  const auto n = static_cast<int32_t>(std::min<int64_t>(Count, FSize - FPosition));
  std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  // Refuses a write whose end would overflow int64 and returns 0, so End below is always valid.
  if (FPosition < 0 || Count <= 0 || FPosition > std::numeric_limits<int64_t>::max() - Count)
    return 0;
  const int64_t End = FPosition + Count;
  // Copies the block before any byte changes if it is shared, keeping all FSize bytes.
  Unshare(FSize);
  if (End > FSize) {
    const int64_t OldSize = FSize;
    if (End > FCapacity) SetCapacity(End);
    // A write past the end leaves a gap; it reads as zero.
    if (FPosition > OldSize)
      std::memset(FMemory + OldSize, 0, static_cast<size_t>(FPosition - OldSize));
    FSize = End;
  }
  std::memcpy(FMemory + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = End;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, uint16_t Origin) {
  // Stores the target unchecked; see SeekTarget.
  FPosition = SeekTarget(Offset, Origin, FPosition, FSize);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError(sInvalidStreamSize);
  // Bytes past NewSize are dropped anyway, so only the smaller of the two sizes is copied out of a
  // shared block.
  Unshare(std::min(NewSize, FSize));
  const int64_t OldSize = FSize;
  // FSize is still the old size here, and SetCapacity never goes below it, so cutting the data
  // keeps the block as it is.
  SetCapacity(NewSize);
  // Grown bytes are zeroed so they read as 0, as for a write past the end.
  if (NewSize > OldSize) std::memset(FMemory + OldSize, 0, static_cast<size_t>(NewSize - OldSize));
  FSize = NewSize;
  // Only a position beyond the new end moves; a shorter or equal one stays.
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::SetCapacity(int64_t NewCapacity) {
  // Never drops live data: the capacity is at least the current size.
  if (NewCapacity < FSize) NewCapacity = FSize;
  Unshare(FSize);
  if (NewCapacity == 0) {
    std::free(FMemory);
    FMemory = nullptr;
    FCapacity = 0;
    return;
  }
  // Grow by half at least so that many small writes stay linear; round to
  // 8 KB blocks.
  if (NewCapacity > FCapacity && NewCapacity < FCapacity + FCapacity / 2)
    NewCapacity = FCapacity + FCapacity / 2;
  constexpr int64_t kBlock = 0x2000;
  // Rounding is skipped near the int64 maximum, where adding kBlock would overflow.
  if (NewCapacity <= std::numeric_limits<int64_t>::max() - kBlock)
    NewCapacity = (NewCapacity + kBlock - 1) & ~(kBlock - 1);
  if (NewCapacity == FCapacity) return;
  // Very large requests raise before realloc is called. A failed realloc leaves the old block and
  // all fields unchanged.
  if (static_cast<uint64_t>(NewCapacity) > std::numeric_limits<size_t>::max() / 2)
    throw EOutOfMemory(sMemoryStreamError);
  void* p = std::realloc(FMemory, static_cast<size_t>(NewCapacity));
  if (p == nullptr) throw EOutOfMemory(sMemoryStreamError);
  FMemory = static_cast<uint8_t*>(p);
  FCapacity = NewCapacity;
}

void TMemoryStream::Clear() {
  // A shared block is only released here; its deleter frees it once the other holders drop it.
  if (FShared)
    FShared.reset();
  else
    std::free(FMemory);
  FMemory = nullptr;
  FSize = FPosition = FCapacity = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  // The old data is not kept, so a shared block needs no copy.
  if (FShared && Stream != this) Clear();
  // Reads from the start whatever the source's position. A negative size, such as a handle stream
  // whose fstat failed, makes SetSize raise.
  Stream->SetPosition(0);
  const int64_t Count = Stream->GetSize();
  SetSize(Count);
  // Reads in pieces of at most kChunk, because ReadBuffer takes a 32-bit count.
  for (int64_t Done = 0; Done < Count;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(Count - Done, kChunk));
    Stream->ReadBuffer(FMemory + Done, n);
    Done += n;
  }
}

void TMemoryStream::SaveToStream(TStream* Stream) {
  // Writes every byte from offset 0 whatever FPosition is, and leaves this stream's position
  // unchanged.
  for (int64_t Done = 0; Done < FSize;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(FSize - Done, kChunk));
    Stream->WriteBuffer(FMemory + Done, n);
    Done += n;
  }
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  // The local stream closes the file when it goes out of scope, also when loading raises.
  TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&File);
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
  // The lambda writes all the data to the stream that the safe save passes in.
  SafeSaveToFile(FileName, [this](TStream& Out) { SaveToStream(&Out); });
}

// ---------------------------------------------------------- THandleStream

int32_t THandleStream::Read(void* Buffer, int32_t Count) {
  int32_t Done = 0;
  // Loops because read may return fewer bytes than asked. EINTR retries; 0 (end of file) or an
  // error stops and returns what has moved, so an error looks like the end of data. A count of 0
  // or less returns 0.
  while (Done < Count) {
    const ssize_t n =
        ::read(FHandle, static_cast<char*>(Buffer) + Done, static_cast<size_t>(Count - Done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    Done += static_cast<int32_t>(n);
  }
  return Done;
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count) {
  int32_t Done = 0;
  // A write that fails, for example with EFBIG past the size limit or ENOSPC, stops the loop. The
  // short count then makes WriteBuffer raise.
  while (Done < Count) {
    const ssize_t n = ::write(FHandle, static_cast<const char*>(Buffer) + Done,
                              static_cast<size_t>(Count - Done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    Done += static_cast<int32_t>(n);
  }
  return Done;
}

int64_t THandleStream::Seek(int64_t Offset, uint16_t Origin) {
  // An unknown origin raises before lseek is called. A refused seek returns lseek's -1 unchanged.
  int Whence = SEEK_SET;
  if (Origin == soFromCurrent)
    Whence = SEEK_CUR;
  else if (Origin == soFromEnd)
    Whence = SEEK_END;
  else if (Origin != soFromBeginning)
    throw EStreamError(sInvalidSeekOrigin);
  return static_cast<int64_t>(::lseek(FHandle, static_cast<off_t>(Offset), Whence));
}

int64_t THandleStream::GetSize() {
  struct stat St;
  // Asks the descriptor for its size, so unlike the base version it does not move the position. A
  // failure gives -1.
  if (::fstat(FHandle, &St) != 0) return -1;
  return static_cast<int64_t>(St.st_size);
}

void THandleStream::SetSize(int64_t NewSize) {
  // ftruncate does not move the file offset, so the position is saved and then moved back inside a
  // shortened file. For example, position 500 and NewSize 100 leave the position at 100.
  const int64_t Position = GetPosition();
  if (NewSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) {
    // A negative size never reaches ftruncate; it is reported with the text for EINVAL.
    const int Err = NewSize < 0 ? EINVAL : errno;
    throw EOSError(sCannotSetSize + detail::ErrorText(Err));
  }
  if (Position > NewSize) Seek(NewSize, soFromBeginning);
}

// ------------------------------------------------------------ TFileStream

namespace {

int OpenFile(const std::string& FileName, uint16_t Mode) {
  // fmCreate is 0xFF00, so all its bits must be present. The share modes (0x10..0x40) sit below
  // them and never count as a create.
  const bool Create = (Mode & fmCreate) == fmCreate;
  int Flags = O_CLOEXEC;
  int Err = 0;
  if (Create) {
    // Creating opens for reading and writing and empties an existing file. New files get mode
    // 0666, less the process umask.
    Flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    // Access value 3 is no valid mode and fails with EINVAL.
    switch (Mode & 3) {
      case fmOpenRead:
        Flags |= O_RDONLY;
        break;
      case fmOpenWrite:
        Flags |= O_WRONLY;
        break;
      case fmOpenReadWrite:
        Flags |= O_RDWR;
        break;
      default:
        Err = EINVAL;
    }
  }
  int Fd = -1;
  // An empty name fails as "not found" without calling open.
  if (Err == 0 && FileName.empty()) Err = ENOENT;
  if (Err == 0) {
    // Without blocking: a named pipe would hold the open until a writer
    // came, and a device may wait for its line.
    Fd = ::open(FileName.c_str(), Flags | O_NONBLOCK, 0666);
    if (Fd < 0) Err = errno;
  }
  bool Irregular = false;
  if (Fd >= 0) {
    // Only regular files are streams: reads of anything else may block
    // for ever or never end.
    struct stat St;
    if (::fstat(Fd, &St) != 0) {
      Err = errno;
    } else if (S_ISDIR(St.st_mode)) {
      Err = EISDIR;
    } else if (!S_ISREG(St.st_mode)) {
      Irregular = true;
    } else if (::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      Err = errno;
    }
    if (Err != 0 || Irregular) {
      ::close(Fd);
      Fd = -1;
    }
  }
  if (Fd < 0) {
    // The message has the form: file "name". reason. A non-regular file gets sNotRegularFile,
    // because Err is still 0 there.
    const std::string What =
        "file \"" + FileName + "\". " + (Irregular ? sNotRegularFile : detail::ErrorText(Err));
    if (Create) throw EFCreateError(sFCreateError + What);
    throw EFOpenError(sFOpenError + What);
  }
  return Fd;
}

}  // namespace

// OpenFile raises before any member is built, so a failed open leaves no object and no descriptor
// behind.
TFileStream::TFileStream(const std::string& FileName, uint16_t Mode)
    : THandleStream(OpenFile(FileName, Mode)), FFileName(FileName), FMode(Mode) {}

// The stream takes ownership of Handle: ~TFileStream closes it.
TFileStream::TFileStream(int Handle, const std::string& FileName, uint16_t Mode)
    : THandleStream(Handle), FFileName(FileName), FMode(Mode) {}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// -------------------------------------------------------- TTempFileStream

TTempFileStream::TTempFileStream(const std::string& Folder, const std::string& Prefix)
    : TTempFileStream(CreateTempFile(Folder, Prefix)) {}

TTempFileStream::TTempFileStream(const TNewFile& File)
    : TFileStream(File.Handle, File.Name, fmCreate) {}

TTempFileStream::TNewFile TTempFileStream::CreateTempFile(const std::string& Folder,
                                                          const std::string& Prefix) {
  // An empty Folder uses the system's temporary path. Both the system path and a given folder are
  // made to end in a path delimiter before the name is joined.
  const std::string Dir = Folder.empty() ? GetTempPath() : IncludeTrailingPathDelimiter(Folder);
  ForceDirectories(Dir);
  TNewFile File;
  // substr(0, 3) also accepts prefixes shorter than three characters and uses them whole.
  File.Handle = detail::CreateUniqueFile(Dir + Prefix.substr(0, 3), ".tmp", File.Name);
  if (File.Handle < 0)
    throw EFCreateError("Cannot create a temporary file in \"" + Dir + "\". " +
                        detail::ErrorText(errno));
  return File;
}

// Runs before ~TFileStream, so the file's name is removed while the descriptor is still open; the
// base destructor closes it afterwards.
TTempFileStream::~TTempFileStream() { DeleteFile(GetFileName()); }

}  // namespace plat
