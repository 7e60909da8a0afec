/*
 * Reads a file through one buffer while tracking two positions: FPosition, the stream's, and
 * FFilePosition, the descriptor's (-1 when unknown). Read copies from the window that starts at
 * FBufferStart, refills it with Fill when the position leaves it, and hands reads of a whole
 * buffer or more to the descriptor directly. Each path to the descriptor calls SyncFilePosition
 * first, which seeks only when the two positions differ. Write and SetSize drop the window.
 */
#include "platform/rtl/buffered_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TBufferedFileStream, TFileStream, nullptr)

TBufferedFileStream::TBufferedFileStream(const std::string& FileName, uint16_t Mode,
                                         int32_t BufferSize)
    : TFileStream(FileName, Mode),
      FBuffer(std::make_unique_for_overwrite<char[]>(static_cast<size_t>(std::max(BufferSize, 1)))),
      FBufferSize(std::max(BufferSize, 1)) {}

bool TBufferedFileStream::SyncFilePosition() {
  if (FFilePosition == FPosition) return true;
  const off_t At = ::lseek(GetHandle(), static_cast<off_t>(FPosition), SEEK_SET);
  // A refused seek marks the descriptor's position unknown; -1 never equals FPosition, which Seek
  // keeps at zero or above, so the next call tries again.
  FFilePosition = At < 0 ? -1 : static_cast<int64_t>(At);
  return At >= 0;
}

bool TBufferedFileStream::Fill() {
  // Emptied first, so a failed seek or read leaves no stale window to serve from.
  FBufferLength = 0;
  if (!SyncFilePosition()) return false;
  FBufferStart = FPosition;
  const int32_t Size = FBufferSize;
  while (FBufferLength < Size) {
    const ssize_t n = ::read(GetHandle(), FBuffer.get() + FBufferLength,
                             static_cast<size_t>(Size - FBufferLength));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    FBufferLength += static_cast<int32_t>(n);
  }
  FFilePosition = FBufferStart + FBufferLength;
  return FBufferLength > 0;
}

int32_t TBufferedFileStream::Read(void* Buffer, int32_t Count) {
  auto* Out = static_cast<char*>(Buffer);
  int32_t Done = 0;
  while (Done < Count) {
    const int64_t Offset = FPosition - FBufferStart;
    // With a 65536-byte window at FBufferStart 0 and FPosition 65530, a read of 10 copies 6 bytes
    // here, then the next pass fills from 65536 and copies the other 4.
    if (Offset >= 0 && Offset < FBufferLength) {
      const int32_t n =
          static_cast<int32_t>(std::min<int64_t>(Count - Done, FBufferLength - Offset));
      std::memcpy(Out + Done, FBuffer.get() + Offset, static_cast<size_t>(n));
      FPosition += n;
      Done += n;
      continue;
    }
    if (Count - Done >= FBufferSize) {
      // A large read goes straight to the caller's memory.
      if (!SyncFilePosition()) break;
      const int32_t n = THandleStream::Read(Out + Done, Count - Done);
      FPosition += n;
      FFilePosition = FPosition;
      Done += n;
      // Stops after one direct read, so a short system read returns short rather than being
      // retried.
      break;
    }
    if (!Fill()) break;
  }
  return Done;
}

int32_t TBufferedFileStream::Write(const void* Buffer, int32_t Count) {
  // The written range may overlap the window, so the buffered bytes are dropped.
  FBufferLength = 0;
  if (!SyncFilePosition()) return 0;
  const int32_t n = THandleStream::Write(Buffer, Count);
  FPosition += n;
  FFilePosition = FPosition;
  return n;
}

int64_t TBufferedFileStream::Seek(int64_t Offset, uint16_t Origin) {
  int64_t Base;
  if (Origin == soFromBeginning)
    Base = 0;
  else if (Origin == soFromCurrent)
    Base = FPosition;
  else if (Origin == soFromEnd)
    Base = GetSize();
  else
    throw EStreamError(sInvalidSeekOrigin);
  if (Base < 0) return -1;
  // As the system does: a position before the start is refused and the
  // stream stays where it was.
  if (Offset < -Base || (Offset > 0 && Base > INT64_MAX - Offset)) {
    errno = EINVAL;
    return -1;
  }
  FPosition = Base + Offset;
  return FPosition;
}

void TBufferedFileStream::SetSize(int64_t NewSize) {
  FBufferLength = 0;
  // -1 forces the next read or write to seek the descriptor again.
  FFilePosition = -1;
  TFileStream::SetSize(NewSize);
}

}  // namespace plat
