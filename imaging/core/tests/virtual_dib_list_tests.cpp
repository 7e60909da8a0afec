#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_virtual_dib_list.h"
#include "imaging/core/tests/imaging_core_test_support.h"
#include "platform/graphics/bitmap.h"

using namespace imaging;

TEST(PxVirtualDIBList, BlocksHeadersAndRows) {
  TTempFolder Dir;
  TPxVirtualDIBList List;
  EXPECT_EQ(Dir.Count(), 1);  // the store's file
  auto Image = MakeRGBImage(100, 100, [](Integer x, Integer y) { return MakeRGB(Byte(x), Byte(y), 7); });
  TPxVirtualDIBItem* Item = List.AddPxBitmap(Image.get());
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->UsedSize, 30048);
  EXPECT_EQ(Item->BlockSize, 65536);
  EXPECT_EQ(List.WidthOfItem(Item), 100);
  EXPECT_EQ(List.HeightOfItem(Item), 100);
  EXPECT_EQ(List.BitCountOfItem(Item), 24);
  const BITMAPINFO* Info = List.GetItemBitmapInfo(Item);
  ASSERT_NE(Info, nullptr);
  EXPECT_EQ(Info->bmiHeader.biSize, 40u);
  EXPECT_EQ((&Info->bmiColors[0])[1].rgbRed, 255);  // entry 1 white
  // Bottom-up: the image's last row comes first.
  const Byte* Bits = List.GetItemBits(Item);
  EXPECT_EQ(Bits[1], 99);   // green of (0, 99)
  EXPECT_EQ(Bits[300 + 1], 98);
  // Only 1-bit and 24-bit items; sizes that cannot be stored give nil.
  EXPECT_EQ(List.AddItem(10, 10, 8), nullptr);
  EXPECT_EQ(List.AddItem(-1, 10, 24), nullptr);
  EXPECT_EQ(List.AddItem(40000, 40000, 24), nullptr);
}

TEST(PxVirtualDIBList, MapsTheMostRecentlyUsed) {
  TTempFolder Dir;
  TPxVirtualDIBList List;
  std::vector<TPxVirtualDIBItem*> Items;
  for (int i = 0; i < 11; ++i) Items.push_back(List.AddItem(16, 16, 24));
  // Every add here grew the file, which unmaps every item.
  EXPECT_EQ(List.GetMappedCount(), 1);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(List.MapItem(Items[size_t(i)]));
  EXPECT_EQ(List.GetMappedCount(), 10);
  ASSERT_TRUE(Items[0]->View);
  // Remapping a mapped item only moves it to the end: item 1 is now the
  // least recently used, and the eleventh unmaps it.
  EXPECT_TRUE(List.MapItem(Items[0]));
  EXPECT_TRUE(List.MapItem(Items[10]));
  EXPECT_EQ(List.GetMappedCount(), 10);
  EXPECT_TRUE(Items[0]->View);
  EXPECT_FALSE(Items[1]->View);
  EXPECT_TRUE(Items[10]->View);
  // Reading an unmapped item maps it again; a lower limit unmaps at once.
  EXPECT_EQ(List.WidthOfItem(Items[1]), 16);
  EXPECT_TRUE(Items[1]->View);
  List.SetMaxMappedItems(3);
  EXPECT_EQ(List.GetMappedCount(), 3);
  EXPECT_TRUE(Items[1]->View);
}

TEST(PxVirtualDIBList, FreedBlocksAreReusedAndTheStoreStartsOver) {
  TTempFolder Dir;
  TPxVirtualDIBList List;
  TPxVirtualDIBItem* a = List.AddItem(100, 100, 24);
  TPxVirtualDIBItem* b = List.AddItem(200, 200, 24);  // two blocks
  uint64_t Next = List.GetNextOffset(), OffsetB = b->Offset;
  List.Delete(b);
  EXPECT_EQ(List.GetFreeBlockCount(), 1);
  TPxVirtualDIBItem* c = List.AddItem(150, 150, 24);  // smaller: first fit
  EXPECT_EQ(c->Offset, OffsetB);
  EXPECT_EQ(List.GetNextOffset(), Next);
  EXPECT_EQ(List.GetFreeBlockCount(), 0);
  // A bigger block grows the file, by an adapted growth size.
  TPxVirtualDIBItem* d = List.AddItem(300, 300, 24);
  ASSERT_NE(d, nullptr);
  EXPECT_GE(List.GetFileSize(), List.GetNextOffset());
  EXPECT_GE(List.GetGrowthSize(), d->BlockSize);
  List.Delete(a);
  List.Delete(c);
  List.Delete(d);
  EXPECT_EQ(List.GetCount(), 0);
  EXPECT_EQ(List.GetFileSize(), uint64_t(List.GetGrowthSize()));
  EXPECT_EQ(List.GetNextOffset(), 0u);
  EXPECT_EQ(List.GetFreeBlockCount(), 0);
}

TEST(PxVirtualDIBList, LendsSharedBitmaps) {
  TTempFolder Dir;
  TPxVirtualDIBList List;
  auto Image = MakeRGBImage(5, 3, [](Integer x, Integer y) { return MakeRGB(Byte(x), Byte(y), 1); });
  TPxVirtualDIBItem* Item = List.AddPxBitmap(Image.get());
  TBitmap* First = List.GetTBitmap(Item);
  TBitmap* Second = List.GetTBitmap(Item);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First, Second);
  EXPECT_TRUE(Item->Cached);
  EXPECT_EQ(First->GetPixelFormat(), pf24bit);
  EXPECT_EQ(static_cast<const Byte*>(First->GetScanLine(2))[3 * 4 + 1], 2);  // green of (4, 2)

  // While lent out, the getters answer from the bitmap.
  First->SetSize(8, 3);
  EXPECT_EQ(List.WidthOfItem(Item), 8);
  EXPECT_EQ(List.GetItemBitmapInfo(Item)->bmiHeader.biWidth, 8);
  EXPECT_EQ(List.GetItemBits(Item), First->GetScanLine(2));
  // Write-back of a changed size gives the item a new block and returns
  // the old one; the bitmap lives on until the second release.
  static_cast<Byte*>(First->GetScanLine(0))[0] = 77;
  uint64_t OldOffset = Item->Offset;
  List.ReleaseTBitmap(First, true);
  EXPECT_TRUE(Item->Cached);
  EXPECT_NE(Item->Offset, OldOffset);
  EXPECT_EQ(List.GetFreeBlockCount(), 1);
  List.ReleaseTBitmap(Second, false);
  EXPECT_FALSE(Item->Cached);
  EXPECT_EQ(List.WidthOfItem(Item), 8);
  EXPECT_EQ(List.GetItemBits(Item)[2 * 24 + 0], 77);  // top row is stored last
  List.ReleaseTBitmap(Second, false);  // not lent out any more: ignored

  // Deleting an item whose bitmap is still out keeps the bitmap alive
  // until its holder releases it.
  TBitmap* Held = List.GetTBitmap(Item);
  List.Delete(Item);
  EXPECT_EQ(Held->GetWidth(), 8);
  List.ReleaseTBitmap(Held, true);
}
