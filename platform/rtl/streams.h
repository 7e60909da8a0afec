// The stream family's base class. Read and Write move as much as they can
// and return the count moved (a short count is normal at the end of data or
// on a full disk); ReadBuffer and WriteBuffer raise on a short transfer.
#pragma once

#include <cstdint>

#include "platform/rtl/system.h"

namespace plat {

enum : uint16_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream : public TObject {
  PLAT_DECLARE_CLASS(TStream, TObject)
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  // Moves the position and returns the new one. Seeking past the end is
  // allowed; later reads there give 0 bytes.
  virtual int64_t Seek(int64_t Offset, uint16_t Origin) = 0;

  int64_t GetPosition() { return Seek(0, soFromCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soFromBeginning); }
  virtual int64_t GetSize();
  virtual void SetSize(int64_t NewSize);

  // Raise EReadError "Stream read error" / EWriteError "Stream write error"
  // when fewer than Count bytes move.
  void ReadBuffer(void* Buffer, int32_t Count);
  void WriteBuffer(const void* Buffer, int32_t Count);
  // Copies Count bytes from Source (Count 0: all of Source from its start)
  // and returns the count copied.
  int64_t CopyFrom(TStream* Source, int64_t Count);
};

}  // namespace plat
