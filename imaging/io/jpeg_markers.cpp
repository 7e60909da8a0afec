/*
 * Keeps each marker as its type byte and its own copy of the data. Every indexed access goes
 * through Marker, which raises the list-index error for a bad index, and every copy goes through
 * CheckedCopy, which checks the length first.
 */
#include "imaging/io/jpeg_markers.h"

#include "imaging/io/imaging_io_messages.h"
#include "platform/rtl/sysutils.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(EPxJpegException, Exception, nullptr)
PLAT_IMPLEMENT_CLASS(TPxMarkerList, TObject, NewObject<TPxMarkerList>)

const TPxMarkerList::TMarker& TPxMarkerList::Marker(Integer Index) const {
  if (Index < 0 || Index >= MarkerCount()) ListIndexError(Index);
  return FMarkers[static_cast<size_t>(Index)];
}

// A zero length returns an empty vector without reading Data, so Data may then be null.
std::vector<Byte> TPxMarkerList::CheckedCopy(const void* Data, Integer Length) {
  if (Length < 0) throw EPxJpegException(Format(sNegativeDataLength, {Length}));
  if (Length > kMaxMarkerLength) throw EPxJpegException(Format(sMarkerTooLong, {Length}));
  const auto* Bytes = static_cast<const Byte*>(Data);
  if (Length == 0) return {};
  return std::vector<Byte>(Bytes, Bytes + Length);
}

// For a zero-length marker this pointer may be null; read only GetMarkerLength bytes.
const Byte* TPxMarkerList::GetMarkerData(Integer Index) const { return Marker(Index).FData.data(); }

Byte TPxMarkerList::GetMarkerType(Integer Index) const { return Marker(Index).FType; }

Integer TPxMarkerList::GetMarkerLength(Integer Index) const {
  return static_cast<Integer>(Marker(Index).FData.size());
}

Integer TPxMarkerList::IndexOfMarkerType(Byte Type) const {
  for (size_t i = 0; i < FMarkers.size(); ++i)
    if (FMarkers[i].FType == Type) return static_cast<Integer>(i);
  return -1;
}

void TPxMarkerList::AddMarker(Byte Type, const void* Data, Integer Length) {
  FMarkers.push_back({Type, CheckedCopy(Data, Length)});
}

void TPxMarkerList::SetMarker(Integer Index, Byte Type, Integer Length, const void* Data) {
  // Checks the index before the length, so a bad index fails without copying.
  Marker(Index);
  std::vector<Byte> Copy = CheckedCopy(Data, Length);
  // Frees the old bytes, so earlier GetMarkerData pointers for this index become invalid.
  FMarkers[static_cast<size_t>(Index)] = {Type, std::move(Copy)};
}

void TPxMarkerList::Assign(const TPxMarkerList* Source) {
  if (Source == nullptr || Source == this) return;
  FMarkers = Source->FMarkers;
}

}  // namespace imaging
