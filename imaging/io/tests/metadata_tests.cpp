#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/io/iptc.h"
#include "imaging/io/jpeg_markers.h"

using namespace imaging;

namespace {

std::vector<Byte> Bytes(std::initializer_list<int> Values) {
  std::vector<Byte> Out;
  for (int V : Values) Out.push_back(static_cast<Byte>(V));
  return Out;
}

std::vector<Byte> Append(std::vector<Byte> A, const std::vector<Byte>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

const std::string Caption = "Hello World";  // 11 bytes

TEST(MarkerList, KeepsCopiesInOrderAndFindsByType) {
  TPxMarkerList List;
  std::vector<Byte> App1(300, 0xAB), Com = Bytes({'h', 'i'});
  List.AddMarker(0xE1, App1.data(), 300);
  List.AddMarker(0xFE, Com.data(), 2);
  List.AddMarker(0xE1, Com.data(), 0);
  App1[0] = 0;  // the list holds its own copy

  ASSERT_EQ(List.MarkerCount(), 3);
  EXPECT_EQ(List.GetMarkerLength(0), 300);
  EXPECT_EQ(List.GetMarkerData(0)[0], 0xAB);
  EXPECT_EQ(List.GetMarkerType(1), 0xFE);
  EXPECT_EQ(List.GetMarkerLength(2), 0);
  EXPECT_EQ(List.IndexOfMarkerType(0xE1), 0);
  EXPECT_EQ(List.IndexOfMarkerType(0xFE), 1);
  EXPECT_EQ(List.IndexOfMarkerType(0xED), -1);

  List.SetMarker(0, 0xED, 2, Com.data());
  EXPECT_EQ(List.GetMarkerType(0), 0xED);
  EXPECT_EQ(std::memcmp(List.GetMarkerData(0), "hi", 2), 0);

  TPxMarkerList Copy;
  Copy.AddMarker(0xE0, Com.data(), 1);
  Copy.Assign(&List);
  EXPECT_TRUE(Copy == List);
  Copy.Assign(nullptr);
  EXPECT_EQ(Copy.MarkerCount(), 3);
  List.Clear();
  EXPECT_EQ(List.MarkerCount(), 0);
  EXPECT_THROW(List.GetMarkerType(0), EListError);
}

// A segment's 16-bit length counts itself: more data cannot be written, and
// cutting it would store a corrupt segment.
TEST(MarkerList, RefusesDataOneSegmentCannotHold) {
  std::vector<Byte> Data(70000, 1);
  struct Case {
    Integer Length;
    bool Accepted;
  } Cases[] = {{65533, true}, {65534, false}, {70000, false}, {-1, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Length);
    TPxMarkerList List;
    if (C.Accepted) {
      List.AddMarker(0xE2, Data.data(), C.Length);
      EXPECT_EQ(List.GetMarkerLength(0), C.Length);
    } else {
      EXPECT_THROW(List.AddMarker(0xE2, Data.data(), C.Length), EPxJpegException);
      EXPECT_EQ(List.MarkerCount(), 0);
      List.AddMarker(0xE2, Data.data(), 4);
      EXPECT_THROW(List.SetMarker(0, 0xE3, C.Length, Data.data()), EPxJpegException);
      EXPECT_EQ(List.GetMarkerLength(0), 4);
      EXPECT_EQ(List.GetMarkerType(0), 0xE2);
    }
  }
}

TEST(IptcList, SavesPlainAndPhotoshopForms) {
  TPxIPTCInfoList List;
  List.AddItem(2, 5, 11, Caption.data());
  const std::vector<Byte> DataSet =
      Append(Bytes({0x1C, 2, 5, 0, 11}), std::vector<Byte>(Caption.begin(), Caption.end()));

  // Version dataset, 16 dataset bytes, one byte of padding.
  EXPECT_EQ(List.SaveToBuffer(false),
            Append(Append(Bytes({0x1C, 2, 0, 0, 2, 0, 2}), DataSet), Bytes({0})));

  std::vector<Byte> Header(14);
  std::memcpy(Header.data(), "Photoshop 3.0", 14);
  Header = Append(Append(Header, Bytes({'8', 'B', 'I', 'M', 4, 4, 0, 0})), Bytes({0, 0, 0, 16}));
  EXPECT_EQ(List.SaveToBuffer(true), Append(Header, DataSet));

  // The record version is the writer's own, never one added by hand.
  List.AddItem(2, 0, 2, "\x00\x04");
  EXPECT_EQ(List.SaveToBuffer(true), Append(Header, DataSet));
  // An empty list is the bare header.
  EXPECT_EQ(TPxIPTCInfoList().SaveToBuffer(false), Bytes({0x1C, 2, 0, 0, 2, 0, 2, 0}));
}

TEST(IptcList, LongDataSetUsesExtendedLengthAndRoundTrips) {
  std::vector<Byte> Long(40000);
  for (size_t i = 0; i < Long.size(); ++i) Long[i] = static_cast<Byte>(i * 7);
  TPxIPTCInfoList List;
  List.AddItem(2, 120, static_cast<Integer>(Long.size()), Long.data());
  List.AddItem(2, 25, 3, "abc");

  for (bool Photoshop : {false, true}) {
    SCOPED_TRACE(Photoshop);
    const std::vector<Byte> Saved = List.SaveToBuffer(Photoshop);
    const size_t At = Photoshop ? 26 : 7;
    EXPECT_EQ(std::vector<Byte>(Saved.begin() + At, Saved.begin() + At + 9),
              Bytes({0x1C, 2, 120, 0x80, 0x04, 0, 0, 0x9C, 0x40}));

    TPxIPTCInfoList Loaded;
    Loaded.LoadFromBuffer(Saved.data(), static_cast<Integer>(Saved.size()));
    ASSERT_EQ(Loaded.Count(), Photoshop ? 2 : 3);  // the plain form brings its version
    EXPECT_EQ(Loaded.SaveToBuffer(Photoshop), Saved);
    EXPECT_EQ(Loaded.DataSetNumber(Photoshop ? 0 : 1), 120);
  }
}

// A reader must stop at the first dataset it cannot take whole, keep the
// ones before it, and never look past the buffer.
TEST(IptcList, LoadStopsAtMalformedDataSets) {
  const std::vector<Byte> Good = Bytes({0x1C, 2, 5, 0, 2, 'o', 'k'});
  struct Case {
    const char* Name;
    std::vector<Byte> Tail;
    Integer Count;
  } Cases[] = {
      {"complete", {}, 2},
      {"data claims more than remain", Bytes({0x1C, 2, 6, 0, 9, 'x', 'y'}), 1},
      {"header cut", Bytes({0x1C, 2, 6}), 1},
      {"extended length cut", Bytes({0x1C, 2, 6, 0x80, 4, 0, 0}), 1},
      {"extended length negative", Bytes({0x1C, 2, 6, 0x80, 4, 0x80, 0, 0, 1, 'x'}), 1},
      {"extended length past end", Bytes({0x1C, 2, 6, 0x80, 4, 0, 0, 0, 5, 'x'}), 1},
      {"not a dataset", Bytes({0x1D, 2, 6, 0, 1, 'x'}), 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Whatever precedes the first 0x1C is skipped.
    std::vector<Byte> Buffer = Append(Append(Bytes({'8', 'B', 'I', 'M'}), Good), C.Tail);
    if (std::string(C.Name) == "complete") Buffer = Append(Buffer, Good);
    // Copy to an exact-size block so a read past the end is caught.
    auto Exact = std::make_unique<Byte[]>(Buffer.size());
    std::memcpy(Exact.get(), Buffer.data(), Buffer.size());
    TPxIPTCInfoList List;
    List.AddItem(1, 1, 0, nullptr);
    List.LoadFromBuffer(Exact.get(), static_cast<Integer>(Buffer.size()));
    ASSERT_EQ(List.Count(), C.Count);
    EXPECT_EQ(List.RecordNumber(0), 2);
    EXPECT_EQ(List.DataSetNumber(0), 5);
  }
  TPxIPTCInfoList Empty;
  Empty.LoadFromBuffer(nullptr, 0);
  EXPECT_EQ(Empty.Count(), 0);
}

// The datasets of an APP13 block are the data of its IPTC resource: bytes of
// the resources before it, or of its own size field, are not datasets.
TEST(IptcList, LoadReadsTheIptcResourceOfPhotoshopBlocks) {
  std::vector<Byte> Block(14);
  std::memcpy(Block.data(), "Photoshop 3.0", 14);
  // A resource with a one-letter name and 3 data bytes holding 0x1C, padded.
  Block = Append(Block, Bytes({'8', 'B', 'I', 'M', 0x03, 0xED, 1, 'n', 0, 0, 0, 3, 0x1C, 2, 9, 0}));
  // The IPTC resource: 28 (0x1C) bytes of datasets, an empty one last.
  std::vector<Byte> Sets = Bytes({0x1C, 2, 5, 0, 18});
  Sets.resize(23, 'x');
  Sets = Append(Sets, Bytes({0x1C, 2, 7, 0, 0}));
  Block = Append(Append(Block, Bytes({'8', 'B', 'I', 'M', 4, 4, 0, 0, 0, 0, 0, 0x1C})), Sets);

  TPxIPTCInfoList List;
  List.LoadFromBuffer(Block.data(), static_cast<Integer>(Block.size()));
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.DataSetNumber(0), 5);
  EXPECT_EQ(List.DataSetNumber(1), 7);
  const std::vector<Byte> Saved = List.SaveToBuffer(true);
  EXPECT_EQ(std::vector<Byte>(Saved.begin() + 26, Saved.end()), Sets);
}

TEST(IptcList, UserChangedFollowsOwnChangesOnly) {
  TPxIPTCInfoList List, Other;
  EXPECT_FALSE(List.GetUserChanged());
  List.AddItem(2, 5, 2, "ab");
  EXPECT_TRUE(List.GetUserChanged());
  const std::vector<Byte> Saved = List.SaveToBuffer(true);
  List.LoadFromBuffer(Saved.data(), static_cast<Integer>(Saved.size()));
  EXPECT_FALSE(List.GetUserChanged());
  List.Clear();
  EXPECT_TRUE(List.GetUserChanged());
  Other.Assign(&List);
  EXPECT_TRUE(Other.GetUserChanged());
  EXPECT_THROW(List.AddItem(2, 5, -1, "x"), EListError);
}

}  // namespace
