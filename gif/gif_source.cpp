// The bytes a document was read from: a file through a descriptor of its
// own, or a memory stream's bytes, shared with the stream.
#include "gif/gif_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "platform/rtl/streams.h"

namespace gif {

namespace {

// A descriptor of the file the stream had open: the file stays readable
// when the stream is gone and when a save puts another file in its place.
class TGIFFileSource final : public TGIFSource {
 public:
  explicit TGIFFileSource(int Handle) : FHandle(Handle) {}
  ~TGIFFileSource() override { ::close(FHandle); }
  TGIFFileSource(const TGIFFileSource&) = delete;
  TGIFFileSource& operator=(const TGIFFileSource&) = delete;
  bool Read(int64_t Offset, Byte* Buffer, int64_t Count) const override {
    while (Count > 0) {
      const ssize_t Got = ::pread(FHandle, Buffer, static_cast<size_t>(Count), Offset);
      if (Got <= 0) return false;
      Buffer += Got;
      Offset += Got;
      Count -= Got;
    }
    return true;
  }

 private:
  int FHandle;
};

// A memory stream's bytes, shared with the stream rather than copied: the
// stream copies them before it changes them, so they stay as they were
// read, alive for as long as the document holds them.
class TGIFMemorySource final : public TGIFSource {
 public:
  TGIFMemorySource(std::shared_ptr<const Byte> Bytes, int64_t Size)
      : FBytes(std::move(Bytes)), FSize(Size) {}
  bool Read(int64_t Offset, Byte* Buffer, int64_t Count) const override {
    if (Offset < 0 || Count < 0 || Offset > FSize || Count > FSize - Offset) return false;
    if (Count > 0) std::memcpy(Buffer, FBytes.get() + Offset, static_cast<size_t>(Count));
    return true;
  }

 private:
  std::shared_ptr<const Byte> FBytes;
  int64_t FSize;
};

}  // namespace

std::shared_ptr<TGIFSource> TGIFSource::Of(TStream* Stream) {
  if (auto* Handle = dynamic_cast<THandleStream*>(Stream)) {
    const int Own = ::fcntl(Handle->GetHandle(), F_DUPFD_CLOEXEC, 0);
    if (Own < 0) return nullptr;
    return std::make_shared<TGIFFileSource>(Own);
  }
  if (auto* Memory = dynamic_cast<TMemoryStream*>(Stream)) {
    std::shared_ptr<const Byte> Bytes = Memory->ShareMemory();
    if (Bytes == nullptr) return nullptr;
    return std::make_shared<TGIFMemorySource>(std::move(Bytes), Memory->GetSize());
  }
  return nullptr;
}

}  // namespace gif
