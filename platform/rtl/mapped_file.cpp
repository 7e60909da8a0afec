/*
 * Creates a file of a set size that the object owns and deletes on Close, and hands out shared
 * read-write mmap views of it. SetFileSize either reserves blocks with posix_fallocate or just
 * truncates, depending on the reservation mode chosen at Create. Each view is recorded in FViews;
 * Resize refuses while any is recorded, and Close unmaps them all before closing and unlinking the
 * file. FHandle is -1 whenever no file is open.
 */
#include "platform/rtl/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

namespace plat {

PLAT_IMPLEMENT_CLASS(TMappedFile, TObject, &NewObject<TMappedFile>)

TMappedFile::~TMappedFile() { Close(); }

bool TMappedFile::Create(const std::string& FileName, uint64_t Size, TSpaceReservation Space) {
  Close();
  // Size must fit off_t, the type the truncate and allocate calls take.
  if (FileName.empty() || Size > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
    return false;
  const int Fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (Fd < 0) return false;
  FHandle = Fd;
  FSpace = Space;
  struct stat St;
  // fstat confirms the size really took; on any failure the half-made file is closed and unlinked.
  if (!SetFileSize(0, Size) || ::fstat(Fd, &St) != 0 || static_cast<uint64_t>(St.st_size) != Size) {
    ::close(Fd);
    ::unlink(FileName.c_str());
    FHandle = -1;
    return false;
  }
  FFileName = FileName;
  FSize = Size;
  return true;
}

bool TMappedFile::SetFileSize(uint64_t OldSize, uint64_t NewSize) {
  // Shrinking, or growing under srSparse, just truncates; when reserving fails the file is cut
  // back to OldSize.
  if (NewSize > OldSize && FSpace == srReserve) {
    // Reserve the blocks, so that writing through a view never finds the
    // disk full.
    if (::posix_fallocate(FHandle, static_cast<off_t>(OldSize),
                          static_cast<off_t>(NewSize - OldSize)) == 0)
      return true;
    ::ftruncate(FHandle, static_cast<off_t>(OldSize));
    return false;
  }
  return ::ftruncate(FHandle, static_cast<off_t>(NewSize)) == 0;
}

bool TMappedFile::Resize(uint64_t NewSize) {
  if (!IsOpen() || !FViews.empty() ||
      NewSize > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
    return false;
  if (!SetFileSize(FSize, NewSize)) return false;
  FSize = NewSize;
  return true;
}

void* TMappedFile::MapView(uint64_t Offset, uint32_t Length) {
  // Offset >= FSize also refuses every view of an empty file.
  if (!IsOpen() || Offset % ViewAlignment != 0 || Offset >= FSize) return nullptr;
  const uint64_t Bytes = Length != 0 ? Length : FSize - Offset;
  if (Bytes > FSize - Offset || Bytes > std::numeric_limits<size_t>::max()) return nullptr;
  void* View = ::mmap(nullptr, static_cast<size_t>(Bytes), PROT_READ | PROT_WRITE, MAP_SHARED,
                      FHandle, static_cast<off_t>(Offset));
  if (View == MAP_FAILED) return nullptr;
  FViews.push_back({View, static_cast<size_t>(Bytes)});
  return View;
}

bool TMappedFile::UnmapView(void* View) {
  for (auto It = FViews.rbegin(); It != FViews.rend(); ++It) {
    if (It->Address == View) {
      ::munmap(It->Address, It->Length);
      // The search runs from the newest view; std::next(It).base() is the forward iterator to the
      // same element.
      FViews.erase(std::next(It).base());
      return true;
    }
  }
  return false;
}

void TMappedFile::UnmapAll() {
  while (!FViews.empty()) {
    ::munmap(FViews.back().Address, FViews.back().Length);
    FViews.pop_back();
  }
}

void TMappedFile::Close() {
  UnmapAll();
  // Views are unmapped even when no file is open.
  if (!IsOpen()) return;
  ::close(FHandle);
  FHandle = -1;
  ::unlink(FFileName.c_str());
  FSize = 0;
}

}  // namespace plat
