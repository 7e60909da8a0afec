// IPTC datasets, with the two byte layouts they travel in: the Photoshop
// resource of a JPEG APP13 marker and the plain dataset run of a TIFF tag.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/system.h"

namespace imaging {

using namespace plat;

class TPxIPTCInfoList : public TObject {
  PLAT_DECLARE_CLASS(TPxIPTCInfoList, TObject)
  TPxIPTCInfoList() = default;
  TPxIPTCInfoList(const TPxIPTCInfoList&) = delete;
  TPxIPTCInfoList& operator=(const TPxIPTCInfoList&) = delete;

  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // EListError for a bad index.
  Integer RecordNumber(Integer Index) const;
  Integer DataSetNumber(Integer Index) const;

  // Appends a copy of Length bytes (a negative length raises EListError) and
  // returns the new index.
  Integer AddItem(Integer Record, Integer DataSet, Integer Length, const void* Data);
  void Clear();
  // nullptr does nothing; otherwise this list becomes a copy of Source.
  void Assign(const TPxIPTCInfoList* Source);

  // The datasets in the Photoshop resource form (JPEG APP13) or the plain
  // form (TIFF), padded to an even length. The record-version dataset (2:0)
  // is never taken from the list: the plain form writes its own.
  std::vector<Byte> SaveToBuffer(bool Photoshop) const;
  // Replaces the contents by the datasets found in Data, from its first 0x1C
  // byte on; a malformed or truncated dataset ends the list quietly, keeping
  // those before it.
  void LoadFromBuffer(const void* Data, Integer Length);

  // True after a change made through this list (add, clear, assign); False
  // after construction and after LoadFromBuffer.
  bool GetUserChanged() const { return FUserChanged; }

  bool operator==(const TPxIPTCInfoList& Other) const { return FItems == Other.FItems; }

 private:
  struct TDataSet {
    Integer FRecord;
    Integer FDataSet;
    std::vector<Byte> FData;
    bool operator==(const TDataSet&) const = default;
  };
  const TDataSet& Item(Integer Index) const;

  std::vector<TDataSet> FItems;
  bool FUserChanged = false;
};

}  // namespace imaging
