// A file stream that reads through a buffer, so that the many small reads and
// short seeks of a file parser cost no system call each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/streams.h"

namespace plat {

// Positions, sizes, short reads and errors are those of TFileStream. Seeks
// only move the stream's own position; the descriptor follows at the next
// read or write, so GetHandle's file position is not the stream's. Writes
// go straight to the file and drop the buffered bytes.
class TBufferedFileStream : public TFileStream {
  PLAT_DECLARE_CLASS(TBufferedFileStream, TFileStream)
  TBufferedFileStream(const std::string& FileName, uint16_t Mode, int32_t BufferSize = 65536);

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, uint16_t Origin) override;
  void SetSize(int64_t NewSize) override;

 private:
  // Reads the buffer full from FPosition on; false when nothing was read.
  bool Fill();
  // Moves the descriptor to FPosition; false when the system refuses.
  bool SyncFilePosition();

  // Not cleared: a small file touches only the pages it fills.
  std::unique_ptr<char[]> FBuffer;
  int32_t FBufferSize = 0;
  int64_t FBufferStart = 0;   // file offset of FBuffer[0]
  int32_t FBufferLength = 0;  // valid bytes in FBuffer
  int64_t FPosition = 0;      // the stream's position
  int64_t FFilePosition = 0;  // the descriptor's position, -1 when unknown
};

}  // namespace plat
