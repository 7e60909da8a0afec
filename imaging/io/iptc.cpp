#include "imaging/io/iptc.h"

#include <cstring>

#include "imaging/io/imaging_io_messages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxIPTCInfoList, TObject, NewObject<TPxIPTCInfoList>)

namespace {

constexpr Byte kDataSetTag = 0x1C;
// Datasets from this length on carry a 4-byte length after 0x80 0x04.
constexpr uint32_t kExtendedLength = 32768;

// "Photoshop 3.0", its zero, "8BIM", resource 0x0404, an empty name; the
// 4-byte size of the datasets follows.
constexpr Byte kPhotoshopHeader[22] = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3',
                                      '.', '0', 0,   '8', 'B', 'I', 'M', 4,   4,   0,   0};
// Record 2, dataset 0, length 2, value 2.
constexpr Byte kRecordVersion[7] = {kDataSetTag, 2, 0, 0, 2, 0, 2};

void PutBE32(std::vector<Byte>& Out, uint32_t Value) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) Out.push_back(static_cast<Byte>(Value >> Shift));
}

uint32_t GetBE32(const Byte* P) {
  return (uint32_t{P[0]} << 24) | (uint32_t{P[1]} << 16) | (uint32_t{P[2]} << 8) | P[3];
}

// Finds the data of the IPTC resource in a buffer that starts with the
// Photoshop signature, walking the image resources ("8BIM", 2-byte id, a
// Pascal name padded to even length, a 4-byte size, the data padded to even
// length). False when the buffer is not such a block or the walk fails.
bool FindIptcResource(const Byte* Data, int64_t Size, int64_t& Start, int64_t& End) {
  constexpr int64_t kSignatureLength = 14;  // "Photoshop 3.0" and its zero
  if (Size < kSignatureLength || std::memcmp(Data, kPhotoshopHeader, kSignatureLength) != 0)
    return false;
  int64_t i = kSignatureLength;
  while (i + 8 <= Size && std::memcmp(Data + i, "8BIM", 4) == 0) {
    const int Id = (Data[i + 4] << 8) | Data[i + 5];
    int64_t NameLength = 1 + int64_t{Data[i + 6]};
    NameLength += NameLength % 2;
    const int64_t SizeAt = i + 6 + NameLength;
    if (SizeAt + 4 > Size) return false;
    const int64_t DataSize = GetBE32(Data + SizeAt);
    const int64_t DataAt = SizeAt + 4;
    if (DataAt + DataSize > Size) return false;
    if (Id == 0x0404) {
      Start = DataAt;
      End = DataAt + DataSize;
      return true;
    }
    i = DataAt + DataSize + DataSize % 2;
  }
  return false;
}

}  // namespace

const TPxIPTCInfoList::TDataSet& TPxIPTCInfoList::Item(Integer Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

Integer TPxIPTCInfoList::RecordNumber(Integer Index) const { return Item(Index).FRecord; }

Integer TPxIPTCInfoList::DataSetNumber(Integer Index) const { return Item(Index).FDataSet; }

Integer TPxIPTCInfoList::AddItem(Integer Record, Integer DataSet, Integer Length,
                                 const void* Data) {
  if (Length < 0) throw EListError(Format(sNegativeDataLength, {Length}));
  const auto* Bytes = static_cast<const Byte*>(Data);
  FItems.push_back({Record, DataSet, Length > 0 ? std::vector<Byte>(Bytes, Bytes + Length)
                                                : std::vector<Byte>()});
  FUserChanged = true;
  return Count() - 1;
}

void TPxIPTCInfoList::Clear() {
  FItems.clear();
  FUserChanged = true;
}

void TPxIPTCInfoList::Assign(const TPxIPTCInfoList* Source) {
  if (Source == nullptr) return;
  if (Source != this) FItems = Source->FItems;
  FUserChanged = true;
}

std::vector<Byte> TPxIPTCInfoList::SaveToBuffer(bool Photoshop) const {
  std::vector<Byte> Out;
  if (Photoshop) {
    Out.assign(std::begin(kPhotoshopHeader), std::end(kPhotoshopHeader));
    PutBE32(Out, 0);  // size, set below
  } else {
    Out.assign(std::begin(kRecordVersion), std::end(kRecordVersion));
  }
  const size_t Start = Out.size();
  for (const TDataSet& Set : FItems) {
    if (Set.FRecord == 2 && Set.FDataSet == 0) continue;
    Out.push_back(kDataSetTag);
    Out.push_back(static_cast<Byte>(Set.FRecord));
    Out.push_back(static_cast<Byte>(Set.FDataSet));
    const auto Length = static_cast<uint32_t>(Set.FData.size());
    if (Length < kExtendedLength) {
      Out.push_back(static_cast<Byte>(Length >> 8));
      Out.push_back(static_cast<Byte>(Length));
    } else {
      Out.push_back(0x80);
      Out.push_back(0x04);
      PutBE32(Out, Length);
    }
    Out.insert(Out.end(), Set.FData.begin(), Set.FData.end());
  }
  if (Photoshop) {
    const auto Size = static_cast<uint32_t>(Out.size() - Start);
    for (int i = 0; i < 4; ++i) Out[22 + i] = static_cast<Byte>(Size >> (24 - 8 * i));
  }
  if (Out.size() % 2 != 0) Out.push_back(0);
  return Out;
}

void TPxIPTCInfoList::LoadFromBuffer(const void* Data, Integer Length) {
  FItems.clear();
  const auto* Bytes = static_cast<const Byte*>(Data);
  int64_t Size = Bytes != nullptr && Length > 0 ? Length : 0;
  int64_t i = 0;
  // In a Photoshop block the datasets are the data of resource 0x0404; the
  // resource sizes and other resources before it may hold 0x1C bytes too.
  int64_t Start, End;
  if (FindIptcResource(Bytes, Size, Start, End)) {
    i = Start;
    Size = End;
  }
  while (i < Size && Bytes[i] != kDataSetTag) ++i;
  while (i < Size && Bytes[i] == kDataSetTag) {
    int64_t DataStart = i + 5;
    // An empty dataset may end the buffer.
    if (DataStart > Size) break;
    const Integer Record = Bytes[i + 1];
    const Integer DataSet = Bytes[i + 2];
    int64_t DataLength;
    if ((Bytes[i + 3] & 0x80) != 0) {
      // The length-of-length in the low bits is not examined: the length is
      // always the 4 bytes after it, and a negative one is malformed.
      DataStart = i + 9;
      if (DataStart > Size) break;
      const uint32_t Raw = GetBE32(Bytes + i + 5);
      if (Raw > 0x7FFFFFFF) break;
      DataLength = Raw;
    } else {
      DataLength = (int64_t{Bytes[i + 3]} << 8) | Bytes[i + 4];
    }
    if (DataStart + DataLength > Size) break;
    FItems.push_back({Record, DataSet,
                      std::vector<Byte>(Bytes + DataStart, Bytes + DataStart + DataLength)});
    i = DataStart + DataLength;
  }
  FUserChanged = false;
}

}  // namespace imaging
