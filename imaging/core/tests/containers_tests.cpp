/*
 * Tests the small containers: chaining in THash1, TPxByteArray's capacity steps, deletion, change
 * flags and Assign in the list classes, and TNulStream's position and size bookkeeping.
 */
#include <gtest/gtest.h>

#include "imaging/core/px_containers.h"

using namespace imaging;

TEST(PxContainers, Hash1ChainsCollidingKeys) {
  THash1 hash(4);
  // Insert returns true for a new key and false for a duplicate, even when the duplicate sits in a
  // chain behind colliding keys.
  EXPECT_TRUE(hash.Insert(5));
  EXPECT_TRUE(hash.Insert(5 + 16));  // same bucket: chained
  EXPECT_TRUE(hash.Insert(5 + 32));
  EXPECT_FALSE(hash.Insert(5));
  EXPECT_FALSE(hash.Insert(5 + 16));
  EXPECT_FALSE(hash.Insert(5 + 32));
  EXPECT_TRUE(hash.Insert(6));
  EXPECT_EQ(hash.GetCount(), 4);
}

TEST(PxContainers, ByteArrayGrowsAndShrinksInSteps) {
  TPxByteArray bytes;
  EXPECT_EQ(bytes.GetCapacity(), 8192);
  for (int i = 0; i < 8193; ++i) bytes.AppendByte(Byte(i));
  // Capacity starts at 8192; one byte more raises it to 16385, and SetSize(0) returns it to 8192.
  EXPECT_EQ(bytes.GetCapacity(), 16385);
  EXPECT_EQ(bytes.GetData()[8192], Byte(8192));
  EXPECT_EQ(bytes.GetData()[100], 100);
  bytes.SetSize(0);
  EXPECT_EQ(bytes.GetCapacity(), 8192);
}

TEST(PxContainers, ListsCountDeleteAndAssign) {
  TPxIntegerList list;
  list.Add(10);
  list.Add(20);
  list.Add(30);
  // With three items, indexes -1 and 3 are out of range and deleting them changes nothing.
  list.Delete(-1);
  list.Delete(3);
  EXPECT_EQ(list.GetCount(), 3);
  list.Delete(1);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetValue(1), 30);
  list.Clear();
  // Clear leaves the changed flag false, while SetCount(0) sets it.
  EXPECT_FALSE(list.GetChanged());
  list.SetCount(0);
  EXPECT_TRUE(list.GetChanged());

  TPxDoubleList doubles;
  doubles.Add(1.5);
  doubles.Add(2.5);
  doubles.FRange = {0.5, 9.5, 0.25};
  doubles.FCurrentValue = 2.5;
  TPxDoubleList copy;
  // Assign copies the range and the current value along with the items.
  copy.Assign(&doubles);
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(copy.GetValue(1), 2.5);
  EXPECT_EQ(copy.FRange.Max, 9.5);
  EXPECT_EQ(copy.FCurrentValue, 2.5);

  struct TPair {
    int A, B;
  };
  TPxRecordList records(sizeof(TPair));
  TPair p{1, 2};
  EXPECT_EQ(records.AddItem(&p), 0);
  EXPECT_EQ(static_cast<TPair*>(records.GetItem(0))->B, 2);
}

TEST(PxContainers, NulStreamCountsAndSeeks) {
  TNulStream s;
  char buffer[10] = {};
  EXPECT_EQ(s.Write(buffer, 10), 10);
  EXPECT_EQ(s.Seek(0, soFromBeginning), 0);
  s.Write(buffer, 4);
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_EQ(s.GetSize(), 10);
  struct {
    int64_t Offset;
    uint16_t Origin;
    int64_t Position;
  } seeks[] = {{0, soFromEnd, 10}, {3, soFromEnd, 7}, {2, soFromCurrent, 9},
               {15, soFromBeginning, 15}};
  // A positive offset from the end moves back: 10 - 3 = 7. Then 7 + 2 = 9 from the current
  // position, and 15 from the beginning.
  for (auto& k : seeks) EXPECT_EQ(s.Seek(k.Offset, k.Origin), k.Position) << k.Offset;
  EXPECT_EQ(s.GetSize(), 15);  // seeking past the end raises the size
}
