// The APPn and COM markers of a JPEG file, kept so that they survive a load
// and a save, and the image library's JPEG exception.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace imaging {

using namespace plat;

PLAT_EXCEPTION(EPxJpegException, Exception);

// Data bytes one marker segment can carry: its length field is 16 bits and
// counts its own two bytes.
inline constexpr Integer kMaxMarkerLength = 65533;

class TPxMarkerList : public TObject {
  PLAT_DECLARE_CLASS(TPxMarkerList, TObject)
  TPxMarkerList() = default;
  TPxMarkerList(const TPxMarkerList&) = delete;
  TPxMarkerList& operator=(const TPxMarkerList&) = delete;

  Integer MarkerCount() const { return static_cast<Integer>(FMarkers.size()); }
  // The stored bytes (without marker code and length field); valid until the
  // marker is replaced or the list cleared. EListError for a bad index.
  const Byte* GetMarkerData(Integer Index) const;
  // The second byte of the marker code: 0xE0..0xEF for APP0..APP15, 0xFE COM.
  Byte GetMarkerType(Integer Index) const;
  Integer GetMarkerLength(Integer Index) const;
  // The first marker of that type, -1 when none.
  Integer IndexOfMarkerType(Byte Type) const;

  // Append or replace a copy of Length bytes. More than kMaxMarkerLength
  // bytes, or a negative length, raises EPxJpegException: a segment cut to
  // fit would be written as corrupt data.
  void AddMarker(Byte Type, const void* Data, Integer Length);
  void SetMarker(Integer Index, Byte Type, Integer Length, const void* Data);
  void Clear() { FMarkers.clear(); }
  // nullptr does nothing; otherwise this list becomes a copy of Source.
  void Assign(const TPxMarkerList* Source);

 private:
  struct TMarker {
    Byte FType;
    std::vector<Byte> FData;
    bool operator==(const TMarker&) const = default;
  };
  const TMarker& Marker(Integer Index) const;
  static std::vector<Byte> CheckedCopy(const void* Data, Integer Length);

  std::vector<TMarker> FMarkers;

 public:
  bool operator==(const TPxMarkerList& Other) const { return FMarkers == Other.FMarkers; }
};

}  // namespace imaging
