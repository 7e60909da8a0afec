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
  if (FileName.empty() || Size > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
    return false;
  const int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  handle_ = fd;
  space_ = Space;
  struct stat st;
  if (!SetFileSize(0, Size) || ::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) != Size) {
    ::close(fd);
    ::unlink(FileName.c_str());
    handle_ = -1;
    return false;
  }
  file_name_ = FileName;
  size_ = Size;
  return true;
}

bool TMappedFile::SetFileSize(uint64_t OldSize, uint64_t NewSize) {
  if (NewSize > OldSize && space_ == srReserve) {
    // Reserve the blocks, so that writing through a view never finds the
    // disk full.
    if (::posix_fallocate(handle_, static_cast<off_t>(OldSize),
                          static_cast<off_t>(NewSize - OldSize)) == 0)
      return true;
    ::ftruncate(handle_, static_cast<off_t>(OldSize));
    return false;
  }
  return ::ftruncate(handle_, static_cast<off_t>(NewSize)) == 0;
}

bool TMappedFile::Resize(uint64_t NewSize) {
  if (!IsOpen() || !views_.empty() ||
      NewSize > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
    return false;
  if (!SetFileSize(size_, NewSize)) return false;
  size_ = NewSize;
  return true;
}

void* TMappedFile::MapView(uint64_t Offset, uint32_t Length) {
  if (!IsOpen() || Offset % ViewAlignment != 0 || Offset >= size_) return nullptr;
  const uint64_t length = Length != 0 ? Length : size_ - Offset;
  if (length > size_ - Offset || length > std::numeric_limits<size_t>::max()) return nullptr;
  void* view = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED,
                      handle_, static_cast<off_t>(Offset));
  if (view == MAP_FAILED) return nullptr;
  views_.push_back({view, static_cast<size_t>(length)});
  return view;
}

bool TMappedFile::UnmapView(void* View) {
  for (auto it = views_.rbegin(); it != views_.rend(); ++it) {
    if (it->Address == View) {
      ::munmap(it->Address, it->Length);
      views_.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

void TMappedFile::UnmapAll() {
  while (!views_.empty()) {
    ::munmap(views_.back().Address, views_.back().Length);
    views_.pop_back();
  }
}

void TMappedFile::Close() {
  UnmapAll();
  if (!IsOpen()) return;
  ::close(handle_);
  handle_ = -1;
  ::unlink(file_name_.c_str());
  size_ = 0;
}

}  // namespace plat
