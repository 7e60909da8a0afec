// Temporary-file storage: a temporary file reached through read-write
// views, deleted when closed, and the small services of the storage choice
// and the codec writers.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/core/px_types.h"
#include "platform/rtl/mapped_file.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

// The folder for temporary files; empty means the system's temporary
// folder. Safe to read and set from any thread.
std::string GetPxTempFolder();
void SetPxTempFolder(const std::string& Folder);

class TPxMemoryMapped : public TObject {
  PLAT_DECLARE_CLASS(TPxMemoryMapped, TObject)
  TPxMemoryMapped() = default;
  ~TPxMemoryMapped() override;
  TPxMemoryMapped(const TPxMemoryMapped&) = delete;
  TPxMemoryMapped& operator=(const TPxMemoryMapped&) = delete;

  // Creates the file with Size bytes (space reserved on the disk) and opens
  // it. An empty FileName makes a new unique file whose name starts with
  // "pic" in the temporary folder (created when missing). On failure
  // returns false and leaves no file behind.
  bool CreateMappedFile(const std::string& FileName, uint64_t Size);
  bool IsOpen() const { return FFile.IsOpen(); }
  const std::string& GetFileName() const { return FFile.GetFileName(); }
  uint64_t GetSize() const { return FFile.GetSize(); }

  // A writable view of Length bytes at Offset, a multiple of 65,536;
  // nullptr when the system refuses.
  void* MapView(uint64_t Offset, uint32_t Length);
  // View must be one MapView returned and not yet unmapped; anything else
  // raises EListError.
  void UnmapView(void* View);
  void UnmapAll();
  // Grows or cuts the file, keeping its contents; views must be unmapped
  // first. False when closed or when the space cannot be had.
  bool Resize(uint64_t NewSize);
  // Copies Count bytes at Offset (a multiple of 65,536) to the same offset
  // of Dest, in 1 MB chunks.
  void CopyTo(TPxMemoryMapped* Dest, uint64_t Offset, uint64_t Count);
  // Unmaps every view, closes and deletes the file; harmless when closed.
  void Close() { FFile.Close(); }

 private:
  TMappedFile FFile;
};

// Unsigned 64-bit arithmetic on 32-bit halves, for sizes read from files.
void MulInt64(Cardinal A, Cardinal B, Cardinal& Low, Cardinal& High);
// The sum; the result is the carry out of the top (1 when it does not fit).
Byte AddInt64(Cardinal ALow, Cardinal AHigh, Cardinal BLow, Cardinal BHigh, Cardinal& Low,
              Cardinal& High);
bool GreaterInt64(Cardinal ALow, Cardinal AHigh, Cardinal BLow, Cardinal BHigh);

// Writes Count bytes; a short write sets Aborting, which is never cleared
// here.
void StreamWriteChecked(TStream* Stream, bool& Aborting, const void* Buffer, Integer Count);

}  // namespace imaging
