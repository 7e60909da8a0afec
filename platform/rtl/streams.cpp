#include "platform/rtl/streams.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TStream, TObject, nullptr)

int64_t TStream::GetSize() {
  int64_t pos = Seek(0, soFromCurrent);
  int64_t size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->GetSize();
  }
  const int64_t result = Count;
  constexpr int32_t kMaxBuffer = 0xF000;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(Count, kMaxBuffer)));
  while (Count > 0) {
    int32_t n = static_cast<int32_t>(std::min<int64_t>(Count, kMaxBuffer));
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    Count -= n;
  }
  return result;
}

}  // namespace plat
