#include <gtest/gtest.h>

#include "imaging/core/px_containers.h"

using namespace imaging;

TEST(PxContainers, Hash1ChainsCollidingKeys) {
  THash1 Hash(4);
  EXPECT_TRUE(Hash.Insert(5));
  EXPECT_TRUE(Hash.Insert(5 + 16));  // same bucket: chained
  EXPECT_TRUE(Hash.Insert(5 + 32));
  EXPECT_FALSE(Hash.Insert(5));
  EXPECT_FALSE(Hash.Insert(5 + 16));
  EXPECT_FALSE(Hash.Insert(5 + 32));
  EXPECT_TRUE(Hash.Insert(6));
  EXPECT_EQ(Hash.GetCount(), 4);
}

TEST(PxContainers, ByteArrayGrowsAndShrinksInSteps) {
  TPxByteArray Bytes;
  EXPECT_EQ(Bytes.GetCapacity(), 8192);
  for (int i = 0; i < 8193; ++i) Bytes.AppendByte(Byte(i));
  EXPECT_EQ(Bytes.GetCapacity(), 16385);
  EXPECT_EQ(Bytes.GetData()[8192], Byte(8192));
  EXPECT_EQ(Bytes.GetData()[100], 100);
  Bytes.SetSize(0);
  EXPECT_EQ(Bytes.GetCapacity(), 8192);
}

TEST(PxContainers, ListsCountDeleteAndAssign) {
  TPxIntegerList List;
  List.Add(10);
  List.Add(20);
  List.Add(30);
  List.Delete(-1);
  List.Delete(3);
  EXPECT_EQ(List.GetCount(), 3);
  List.Delete(1);
  ASSERT_EQ(List.GetCount(), 2);
  EXPECT_EQ(List.GetValue(1), 30);
  List.Clear();
  EXPECT_FALSE(List.GetChanged());
  List.SetCount(0);
  EXPECT_TRUE(List.GetChanged());

  TPxDoubleList Doubles;
  Doubles.Add(1.5);
  Doubles.Add(2.5);
  Doubles.FRange = {0.5, 9.5, 0.25};
  Doubles.FCurrentValue = 2.5;
  TPxDoubleList Copy;
  Copy.Assign(&Doubles);
  ASSERT_EQ(Copy.GetCount(), 2);
  EXPECT_EQ(Copy.GetValue(1), 2.5);
  EXPECT_EQ(Copy.FRange.Max, 9.5);
  EXPECT_EQ(Copy.FCurrentValue, 2.5);

  struct TPair {
    int A, B;
  };
  TPxRecordList Records(sizeof(TPair));
  TPair p{1, 2};
  EXPECT_EQ(Records.AddItem(&p), 0);
  EXPECT_EQ(static_cast<TPair*>(Records.GetItem(0))->B, 2);
}

TEST(PxContainers, NulStreamCountsAndSeeks) {
  TNulStream s;
  char Buffer[10] = {};
  EXPECT_EQ(s.Write(Buffer, 10), 10);
  EXPECT_EQ(s.Seek(0, soFromBeginning), 0);
  s.Write(Buffer, 4);
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_EQ(s.GetSize(), 10);
  struct {
    int64_t Offset;
    uint16_t Origin;
    int64_t Position;
  } Seeks[] = {{0, soFromEnd, 10}, {3, soFromEnd, 7}, {2, soFromCurrent, 9},
               {15, soFromBeginning, 15}};
  for (auto& k : Seeks) EXPECT_EQ(s.Seek(k.Offset, k.Origin), k.Position) << k.Offset;
  EXPECT_EQ(s.GetSize(), 15);  // seeking past the end raises the size
}
