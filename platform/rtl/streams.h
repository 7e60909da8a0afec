// The stream family's base class. Read and Write move as much as they can
// and return the count moved (a short count is normal at the end of data or
// on a full disk); ReadBuffer and WriteBuffer raise on a short transfer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

// A stream in one growing block of memory. Bytes between the old end and a
// write past it read as zero.
class TMemoryStream : public TStream {
  PLAT_DECLARE_CLASS(TMemoryStream, TStream)
  TMemoryStream() = default;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;
  ~TMemoryStream() override;

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, uint16_t Origin) override;
  int64_t GetSize() override { return FSize; }
  // Grows or cuts the data; the position stays unless it was beyond the new
  // end, where it moves to the end. Raises EOutOfMemory when memory runs out.
  void SetSize(int64_t NewSize) override;

  // The data; valid until the next call that changes the size.
  void* GetMemory() const { return FMemory; }
  // The data as it is now, co-owned: the bytes stay alive and as they are
  // for as long as the result is held, whatever the stream does meanwhile.
  // The stream's next change to its data works on a copy of its own (or on
  // none, when the change drops the data); the shared bytes are not to be
  // written through GetMemory. nullptr when the stream is empty.
  std::shared_ptr<const uint8_t> ShareMemory();
  // Frees the memory; size and position become 0.
  void Clear();
  // Replaces the contents with all of Stream, read from its start.
  void LoadFromStream(TStream* Stream);
  // Writes all the data to Stream at its position.
  void SaveToStream(TStream* Stream);
  void LoadFromFile(const std::string& FileName);
  // Replaces the file through the safe save: a failure leaves the old file.
  void SaveToFile(const std::string& FileName);

 protected:
  int64_t GetCapacity() const { return FCapacity; }
  void SetCapacity(int64_t NewCapacity);

 private:
  // Before the data changes: a shared block is left to its sharers, and the
  // stream goes on with a copy of its first Keep bytes.
  void Unshare(int64_t Keep);

  std::shared_ptr<const uint8_t> FShared;  // co-owns FMemory's block once shared
  uint8_t* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FPosition = 0;
  int64_t FCapacity = 0;
};

// Open modes of file streams: an access mode or'ed with a share mode, or
// fmCreate (possibly with a share mode) to create or truncate. The share
// modes are recorded; Linux has no mandatory locks to enforce them.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

// A stream over an open file descriptor, which it does not close. Reads and
// writes move as much as the system lets them; a short write count is how a
// full disk shows.
class THandleStream : public TStream {
  PLAT_DECLARE_CLASS(THandleStream, TStream)
  explicit THandleStream(int Handle) : FHandle(Handle) {}
  THandleStream(const THandleStream&) = delete;
  THandleStream& operator=(const THandleStream&) = delete;

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  // Returns the new position, or -1 when the system refuses (a negative one).
  int64_t Seek(int64_t Offset, uint16_t Origin) override;
  int64_t GetSize() override;
  // Moves the end of the file; raises EOSError on failure.
  void SetSize(int64_t NewSize) override;
  int GetHandle() const { return FHandle; }

 protected:
  int FHandle;
};

// A stream on a named file, closed when freed. Raises EFCreateError or
// EFOpenError, naming the file, when it cannot be created or opened.
class TFileStream : public THandleStream {
  PLAT_DECLARE_CLASS(TFileStream, THandleStream)
  TFileStream(const std::string& FileName, uint16_t Mode);
  ~TFileStream() override;
  const std::string& GetFileName() const { return FFileName; }
  uint16_t GetMode() const { return FMode; }

 protected:
  // Takes over an already open descriptor.
  TFileStream(int Handle, const std::string& FileName, uint16_t Mode);

 private:
  std::string FFileName;
  uint16_t FMode;
};

// A stream on a new temporary file in Folder ("" for the system's temporary
// folder, created with its missing parents), its name starting with the
// first three characters of Prefix; the file is deleted when the stream is
// freed.
class TTempFileStream : public TFileStream {
  PLAT_DECLARE_CLASS(TTempFileStream, TFileStream)
  explicit TTempFileStream(const std::string& Folder = std::string(),
                           const std::string& Prefix = "tmp");
  ~TTempFileStream() override;

 private:
  struct TNewFile {
    int Handle;
    std::string Name;
  };
  explicit TTempFileStream(const TNewFile& File);
  static TNewFile CreateTempFile(const std::string& Folder, const std::string& Prefix);
};

}  // namespace plat
