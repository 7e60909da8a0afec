/*
 * Wraps a platform mapped file as disk-backed scratch storage. CreateMappedFile opens it, each
 * access is a MapView and UnmapView pair, and Close (also run by the destructor) ends it. CopyTo
 * pairs views of two such files chunk by chunk. A process-wide folder string, guarded by a mutex,
 * chooses where unnamed files go. The 64-bit helpers work on 32-bit halves, and StreamWriteChecked
 * turns a short write into the caller's abort flag.
 */
#include "imaging/core/px_memory_mapped.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>
#include <vector>

#include "imaging/core/px_utils.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/memory.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/streams.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxMemoryMapped, TObject, nullptr)

namespace {

// Both are held in never-destroyed wrappers, so the lock and the folder string stay usable by
// calls made during static teardown.
TNeverDestroyed<std::mutex> TempFolderLockHeld;
std::mutex& TempFolderLock = *TempFolderLockHeld;
TNeverDestroyed<std::string> TempFolderHeld;
std::string& TempFolder = *TempFolderHeld;

constexpr uint64_t CopyChunk = 1048576;

}  // namespace

std::string GetPxTempFolder() {
  std::lock_guard Lock(TempFolderLock);
  return TempFolder;
}

void SetPxTempFolder(const std::string& Folder) {
  std::lock_guard Lock(TempFolderLock);
  TempFolder = Folder;
}

TPxMemoryMapped::~TPxMemoryMapped() { Close(); }

bool TPxMemoryMapped::CreateMappedFile(const std::string& FileName, uint64_t Size) {
  std::string Name = FileName;
  // An empty name falls back first to the folder set here, then to the system temporary path.
  if (Name.empty()) {
    std::string Folder = GetPxTempFolder();
    if (Folder.empty()) Folder = GetTempPath();
    EnsureFolderExists(Folder);
    Name = GetTempFileName(Folder, "pictor");
    if (Name.empty()) return false;
  }
  if (FFile.Create(Name, Size)) return true;
  // The empty file made for the unique name must not stay behind.
  DeleteFile(Name);
  return false;
}

void* TPxMemoryMapped::MapView(uint64_t Offset, uint32_t Length) {
  assert(Offset % TMappedFile::ViewAlignment == 0);
  // A zero-length request returns nullptr without asking the file.
  if (Length == 0) return nullptr;
  return FFile.MapView(Offset, Length);
}

void TPxMemoryMapped::UnmapView(void* View) {
  if (!FFile.UnmapView(View)) ListIndexError(-1);
}

void TPxMemoryMapped::UnmapAll() { FFile.UnmapAll(); }

bool TPxMemoryMapped::Resize(uint64_t NewSize) { return IsOpen() && FFile.Resize(NewSize); }

void TPxMemoryMapped::CopyTo(TPxMemoryMapped* Dest, uint64_t Offset, uint64_t Count) {
  assert(Offset % TMappedFile::ViewAlignment == 0);
  while (Count > 0) {
    // Each pass copies at most 1,048,576 bytes, which is 16 × 65,536, so the next Offset stays
    // aligned. For example, a Count of 2,500,000 copies 1,048,576, then 1,048,576, then 402,848.
    auto Chunk = static_cast<uint32_t>(std::min(Count, CopyChunk));
    void* Src = MapView(Offset, Chunk);
    if (!Src) OutOfMemoryError();
    void* Dst = Dest->MapView(Offset, Chunk);
    // Src is unmapped before raising, so this failure leaves no view behind.
    if (!Dst) {
      UnmapView(Src);
      OutOfMemoryError();
    }
    // Two views at once instead of a bounce buffer: one copy, not two.
    std::memcpy(Dst, Src, Chunk);
    Dest->UnmapView(Dst);
    UnmapView(Src);
    Offset += Chunk;
    Count -= Chunk;
  }
}

void MulInt64(Cardinal A, Cardinal B, Cardinal& Low, Cardinal& High) {
  uint64_t p = uint64_t(A) * B;
  Low = static_cast<Cardinal>(p);
  High = static_cast<Cardinal>(p >> 32);
}

Byte AddInt64(Cardinal ALow, Cardinal AHigh, Cardinal BLow, Cardinal BHigh, Cardinal& Low,
              Cardinal& High) {
  uint64_t a = uint64_t(AHigh) << 32 | ALow, b = uint64_t(BHigh) << 32 | BLow;
  uint64_t s = a + b;
  Low = static_cast<Cardinal>(s);
  High = static_cast<Cardinal>(s >> 32);
  // Wraparound makes the sum smaller than a. For example, 0xFFFFFFFF:FFFFFFFF plus 0:1 gives 0:0
  // with carry 1.
  return s < a ? 1 : 0;
}

bool GreaterInt64(Cardinal ALow, Cardinal AHigh, Cardinal BLow, Cardinal BHigh) {
  return (uint64_t(AHigh) << 32 | ALow) > (uint64_t(BHigh) << 32 | BLow);
}

void StreamWriteChecked(TStream* Stream, bool& Aborting, const void* Buffer, Integer Count) {
  // The write's return value is the only failure signal, and a failure only sets the flag.
  if (Stream->Write(Buffer, Count) < Count) SetAbortFlag(Aborting, true);
}

}  // namespace imaging
