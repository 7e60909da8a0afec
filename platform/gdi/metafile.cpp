// Enhanced metafile handles: checking bytes, the object behind a handle,
// the record writer, and the placeable header.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gdi/internal/metafile_records.h"
#include "platform/gdi/metafile.h"

namespace plat {

using namespace gdi;

namespace gdi {

namespace {

// The smallest header accepted; validation copies exactly this many bytes into a zeroed header, so
// the fields of a longer header past szlMillimeters are not checked there.
constexpr size_t kMinHeaderBytes = 88;  // up to szlMillimeters

// Read through memcpy, so a record field at any offset is read without needing alignment; the byte
// order is the host's.
DWORD ReadDword(const uint8_t* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

// Copies no more than the header record's own size, capped at the 108-byte form, so fields past a
// shorter header stay zero: an 88-byte header leaves cbPixelFormat and everything after it at 0.
ENHMETAHEADER TEnhMetaFileObj::Header() const {
  ENHMETAHEADER h{};
  const size_t recordSize = ReadDword(Bytes.data() + 4);
  std::memcpy(static_cast<void*>(&h), Bytes.data(), std::min(recordSize, sizeof h));
  return h;
}

// Returns the bytes to keep, or an empty vector when the header or any record is unsound. Records
// are walked from the header's end up to nBytes until the end record, and a record of under 8
// bytes, not a multiple of 4, running past nBytes, or a second header rejects the whole file.
std::vector<uint8_t> ValidateEnhMetaFile(const uint8_t* data, size_t size) {
  if (data == nullptr || size < kMinHeaderBytes || uint64_t(size) > uint64_t(kMaxMetafileBytes))
    return {};
  ENHMETAHEADER h{};
  std::memcpy(static_cast<void*>(&h), data, kMinHeaderBytes);
  if (h.iType != EMR_HEADER || h.dSignature != ENHMETA_SIGNATURE || h.nSize < kMinHeaderBytes ||
      h.nSize % 4 != 0 || h.nSize > size || h.nBytes < h.nSize || h.nBytes > size)
    return {};
  // Bytes past nBytes are ignored even when `size` is larger.
  const size_t end = h.nBytes;
  size_t pos = h.nSize;
  bool ended = false;
  while (pos < end) {
    // Fewer than 8 bytes left cannot hold a record's type and size.
    if (end - pos < 8) return {};
    const DWORD type = ReadDword(data + pos), bytes = ReadDword(data + pos + 4);
    if (bytes < 8 || bytes % 4 != 0 || bytes > end - pos || type == EMR_HEADER) return {};
    pos += bytes;
    if (type == EMR_EOF) {
      ended = true;
      break;
    }
  }
  // Keeps the bytes through the end record only: with nBytes 200 and the end record ending at 160,
  // 160 bytes are kept.
  std::vector<uint8_t> result(data, data + pos);
  if (!ended) {
    // Records that stop cleanly at the end lack only the end record.
    const DWORD eof[5] = {EMR_EOF, 20, 0, 16, 20};
    result.insert(result.end(), reinterpret_cast<const uint8_t*>(eof),
                  reinterpret_cast<const uint8_t*>(eof) + sizeof eof);
  }
  const DWORD total = DWORD(result.size());
  // nBytes is rewritten so it matches what was kept, after trailing bytes were dropped or an end
  // record was appended.
  std::memcpy(result.data() + offsetof(ENHMETAHEADER, nBytes), &total, 4);
  return result;
}

// The header is stored with its own size and signature; nBytes, nRecords and nHandles are filled
// in by Finish.
TEmfWriter::TEmfWriter(const ENHMETAHEADER& header) {
  ENHMETAHEADER h = header;
  h.iType = EMR_HEADER;
  h.nSize = sizeof h;
  h.dSignature = ENHMETA_SIGNATURE;
  // Sized first, then copied: inserting into the empty vector makes GCC see
  // a write into zero bytes.
  FBytes.resize(sizeof h);
  std::memcpy(FBytes.data(), &h, sizeof h);
}

// Each record is 8 bytes of type and size plus its body padded to a multiple of 4: a 5-byte body
// gives padded 8, a record size of 16 and 3 zero bytes.
void TEmfWriter::Add(DWORD type, const void* body, size_t bytes) {
  const size_t padded = (bytes + 3) / 4 * 4;
  const DWORD head[2] = {type, DWORD(8 + padded)};
  FBytes.insert(FBytes.end(), reinterpret_cast<const uint8_t*>(head),
                reinterpret_cast<const uint8_t*>(head) + 8);
  const auto* p = static_cast<const uint8_t*>(body);
  if (bytes > 0) FBytes.insert(FBytes.end(), p, p + bytes);
  FBytes.resize(FBytes.size() + (padded - bytes), 0);
  ++FRecords;
}

// Appends the end record, then patches the totals into the header; the buffer is moved out, so
// Finish is the writer's last call.
std::vector<uint8_t> TEmfWriter::Finish(WORD handles) {
  const DWORD eof[3] = {0, 16, 20};  // no palette entries, their offset, this record's size
  Add(EMR_EOF, eof, sizeof eof);
  const DWORD total = DWORD(FBytes.size());
  std::memcpy(FBytes.data() + offsetof(ENHMETAHEADER, nBytes), &total, 4);
  std::memcpy(FBytes.data() + offsetof(ENHMETAHEADER, nRecords), &FRecords, 4);
  std::memcpy(FBytes.data() + offsetof(ENHMETAHEADER, nHandles), &handles, 2);
  return std::move(FBytes);
}

}  // namespace gdi

namespace {

// An empty vector means validation or conversion failed, which is reported as a bad parameter with
// a null handle.
HENHMETAFILE RegisterMetafile(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return FailWith(ERROR_INVALID_PARAMETER);
  auto obj = std::make_shared<TEnhMetaFileObj>(std::move(bytes));
  return static_cast<HENHMETAFILE>(Register(std::move(obj)));
}

}  // namespace

WORD PlaceableChecksum(const PLACEABLEMETAHEADER& header) {
  WORD words[10];
  std::memcpy(words, &header, sizeof words);
  WORD sum = 0;
  for (WORD w : words) sum ^= w;
  return sum;
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  return RegisterMetafile(ValidateEnhMetaFile(data, size));
}

// Only an isotropic or anisotropic picture with positive extents gives a frame in 0.01 mm; any
// other case passes an empty frame to the converter.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC /*ref*/,
                                const METAFILEPICT* picture) {
  if (data == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  if (picture != nullptr && (picture->mm == MM_ANISOTROPIC || picture->mm == MM_ISOTROPIC) &&
      picture->xExt > 0 && picture->yExt > 0) {
    const RECT frame{0, 0, picture->xExt, picture->yExt};
    return RegisterMetafile(ConvertWinMetaFile(data, size, frame, nullptr));
  }
  return RegisterMetafile(ConvertWinMetaFile(data, size, RECT{}, nullptr));
}

HENHMETAFILE SetPlaceableMetaFileBits(UINT size, const BYTE* data, PLACEABLEMETAHEADER* header) {
  PLACEABLEMETAHEADER h{};
  if (data == nullptr || size < sizeof h) return FailWith(ERROR_INVALID_PARAMETER);
  std::memcpy(&h, data, sizeof h);
  // Computed in 32 bits so 16-bit bounds cannot overflow: right 32767 and left -32768 give 65535.
  const int32_t width = int32_t(h.right) - h.left, height = int32_t(h.bottom) - h.top;
  if (h.key != PLACEABLE_KEY || h.checksum != PlaceableChecksum(h) || h.inch == 0 || width == 0 ||
      height == 0)
    return FailWith(ERROR_INVALID_PARAMETER);
  // The bounds at their units per inch make the frame; the bounds
  // themselves are the window mapped onto it.
  const RECT frame{0, 0, LONG(int64_t(std::abs(width)) * 2540 / h.inch),
                   LONG(int64_t(std::abs(height)) * 2540 / h.inch)};
  // A frame can round to zero: a width of 1 at 3000 units per inch gives 2540 / 3000 = 0.
  if (frame.Right == 0 || frame.Bottom == 0) return FailWith(ERROR_INVALID_PARAMETER);
  const RECT window{h.left, h.top, h.right, h.bottom};
  HENHMETAFILE result =
      RegisterMetafile(ConvertWinMetaFile(data + sizeof h, size - sizeof h, frame, &window));
  // The caller's header is written only when the metafile was made.
  if (result != nullptr && header != nullptr) *header = h;
  return result;
}

UINT GetEnhMetaFileBits(HENHMETAFILE emf, UINT size, BYTE* data) {
  auto obj = Find<TEnhMetaFileObj>(emf);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A null buffer asks for the size, which is the whole byte count.
  if (data == nullptr) return UINT(obj->Bytes.size());
  const size_t n = std::min<size_t>(size, obj->Bytes.size());
  std::memcpy(data, obj->Bytes.data(), n);
  return UINT(n);
}

UINT GetEnhMetaFileHeader(HENHMETAFILE emf, UINT size, ENHMETAHEADER* header) {
  auto obj = Find<TEnhMetaFileObj>(emf);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const ENHMETAHEADER h = obj->Header();
  // A header record longer than the 108-byte structure is reported as 108 bytes.
  const UINT recordSize = std::min<UINT>(h.nSize, sizeof h);
  if (header == nullptr) return recordSize;
  const UINT n = std::min(size, recordSize);
  std::memcpy(header, &h, n);
  return n;
}

HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE emf, const char* fileName) {
  auto obj = Find<TEnhMetaFileObj>(emf);
  if (!obj) return FailWith(ERROR_INVALID_HANDLE);
  if (fileName != nullptr) return FailWith(ERROR_CALL_NOT_IMPLEMENTED);
  // The new object gets its own copy of the bytes, which were validated when the source was made.
  return RegisterMetafile(obj->Bytes);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE emf) {
  // Looked up by type first, so a live handle of another kind fails with ERROR_INVALID_HANDLE and
  // stays in the table.
  if (!Find<TEnhMetaFileObj>(emf)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return kFail;
  }
  return UnregisterObject(emf) ? kOk : kFail;
}

}  // namespace plat
