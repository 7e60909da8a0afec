// The bytes a document was read from: a file through a descriptor of its
// own, or a memory stream's copy.
#include "gif/gif_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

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

class TGIFMemorySource final : public TGIFSource {
 public:
  explicit TGIFMemorySource(std::vector<Byte> Bytes) : FBytes(std::move(Bytes)) {}
  bool Read(int64_t Offset, Byte* Buffer, int64_t Count) const override {
    if (Offset < 0 || Count < 0 || Offset > static_cast<int64_t>(FBytes.size()) ||
        Count > static_cast<int64_t>(FBytes.size()) - Offset)
      return false;
    if (Count > 0) std::memcpy(Buffer, FBytes.data() + Offset, static_cast<size_t>(Count));
    return true;
  }

 private:
  std::vector<Byte> FBytes;
};

}  // namespace

std::shared_ptr<TGIFSource> TGIFSource::Of(TStream* Stream) {
  if (auto* Handle = dynamic_cast<THandleStream*>(Stream)) {
    const int Own = ::fcntl(Handle->GetHandle(), F_DUPFD_CLOEXEC, 0);
    if (Own < 0) return nullptr;
    return std::make_shared<TGIFFileSource>(Own);
  }
  if (auto* Memory = dynamic_cast<TMemoryStream*>(Stream)) {
    const Byte* Data = static_cast<const Byte*>(Memory->GetMemory());
    if (Data == nullptr) return nullptr;
    return std::make_shared<TGIFMemorySource>(std::vector<Byte>(Data, Data + Memory->GetSize()));
  }
  return nullptr;
}

}  // namespace gif
