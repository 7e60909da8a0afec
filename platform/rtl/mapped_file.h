// A file reached through shared read-write views, for storage that does not
// fit in memory. The file's space is reserved on the disk when it is
// created or grown, so a full disk shows as a failed Create or Resize,
// never as a bus error when a view is written later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/system.h"

namespace plat {

enum TSpaceReservation {
  srReserve,  // allocate the disk space up front (the normal case)
  // Only set the file size, leaving a sparse file: for files whose size
  // matters but whose pages are never all written.
  srSparse,
};

// Not thread-safe: one owner uses it at a time.
class TMappedFile : public TObject {
  PLAT_DECLARE_CLASS(TMappedFile, TObject)
  // View offsets are multiples of this.
  static constexpr uint64_t ViewAlignment = 65536;

  TMappedFile() = default;
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;
  // Closes (and deletes) the file.
  ~TMappedFile() override;

  // Creates FileName (replacing what is there) with Size bytes, reading as
  // zero. On failure (no file, no space) returns false and leaves no file.
  bool Create(const std::string& FileName, uint64_t Size, TSpaceReservation Space = srReserve);
  bool IsOpen() const { return FHandle >= 0; }
  // The name of the file last created (kept after Close).
  const std::string& GetFileName() const { return FFileName; }
  uint64_t GetSize() const { return FSize; }

  // Grows or cuts the file, keeping its contents up to the smaller size.
  // False when closed, while views are mapped, or when the space cannot be
  // reserved (the size then stays as it was).
  bool Resize(uint64_t NewSize);

  // Maps Length bytes at Offset (0: to the end of the file) for reading and
  // writing; Offset must be a multiple of ViewAlignment and the view must
  // lie inside the file. nullptr on failure.
  void* MapView(uint64_t Offset, uint32_t Length);
  // Unmaps a view MapView returned; false for anything else.
  bool UnmapView(void* View);
  // Unmaps every view, the most recently mapped first.
  void UnmapAll();
  int32_t GetViewCount() const { return static_cast<int32_t>(FViews.size()); }

  // Unmaps every view, closes the file and deletes it. Harmless when closed.
  void Close();

 private:
  bool SetFileSize(uint64_t OldSize, uint64_t NewSize);

  struct TView {
    void* Address;
    size_t Length;
  };
  int FHandle = -1;
  std::string FFileName;
  uint64_t FSize = 0;
  TSpaceReservation FSpace = srReserve;
  std::vector<TView> FViews;
};

}  // namespace plat
