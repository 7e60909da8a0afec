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
  TTempFolder dir;
  TPxVirtualDIBList list;
  EXPECT_EQ(dir.Count(), 1);  // the store's file
  auto image = MakeRGBImage(100, 100, [](Integer x, Integer y) { return MakeRGB(Byte(x), Byte(y), 7); });
  TPxVirtualDIBItem* item = list.AddPxBitmap(image.get());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->UsedSize, 30048);
  EXPECT_EQ(item->BlockSize, 65536);
  EXPECT_EQ(list.WidthOfItem(item), 100);
  EXPECT_EQ(list.HeightOfItem(item), 100);
  EXPECT_EQ(list.BitCountOfItem(item), 24);
  const BITMAPINFO* info = list.GetItemBitmapInfo(item);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->bmiHeader.biSize, 40u);
  EXPECT_EQ((&info->bmiColors[0])[1].rgbRed, 255);  // entry 1 white
  // Bottom-up: the image's last row comes first.
  const Byte* bits = list.GetItemBits(item);
  EXPECT_EQ(bits[1], 99);   // green of (0, 99)
  EXPECT_EQ(bits[300 + 1], 98);
  // Only 1-bit and 24-bit items; sizes that cannot be stored give nil.
  EXPECT_EQ(list.AddItem(10, 10, 8), nullptr);
  EXPECT_EQ(list.AddItem(-1, 10, 24), nullptr);
  EXPECT_EQ(list.AddItem(40000, 40000, 24), nullptr);
}

TEST(PxVirtualDIBList, MapsTheMostRecentlyUsed) {
  TTempFolder dir;
  TPxVirtualDIBList list;
  std::vector<TPxVirtualDIBItem*> items;
  for (int i = 0; i < 11; ++i) items.push_back(list.AddItem(16, 16, 24));
  // Every add here grew the file, which unmaps every item.
  EXPECT_EQ(list.GetMappedCount(), 1);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(list.MapItem(items[size_t(i)]));
  EXPECT_EQ(list.GetMappedCount(), 10);
  ASSERT_TRUE(items[0]->View);
  // Remapping a mapped item only moves it to the end: item 1 is now the
  // least recently used, and the eleventh unmaps it.
  EXPECT_TRUE(list.MapItem(items[0]));
  EXPECT_TRUE(list.MapItem(items[10]));
  EXPECT_EQ(list.GetMappedCount(), 10);
  EXPECT_TRUE(items[0]->View);
  EXPECT_FALSE(items[1]->View);
  EXPECT_TRUE(items[10]->View);
  // Reading an unmapped item maps it again; a lower limit unmaps at once.
  EXPECT_EQ(list.WidthOfItem(items[1]), 16);
  EXPECT_TRUE(items[1]->View);
  list.SetMaxMappedItems(3);
  EXPECT_EQ(list.GetMappedCount(), 3);
  EXPECT_TRUE(items[1]->View);
}

TEST(PxVirtualDIBList, FreedBlocksAreReusedAndTheStoreStartsOver) {
  TTempFolder dir;
  TPxVirtualDIBList list;
  TPxVirtualDIBItem* a = list.AddItem(100, 100, 24);
  TPxVirtualDIBItem* b = list.AddItem(200, 200, 24);  // two blocks
  uint64_t next = list.GetNextOffset(), offsetB = b->Offset;
  list.Delete(b);
  EXPECT_EQ(list.GetFreeBlockCount(), 1);
  TPxVirtualDIBItem* c = list.AddItem(150, 150, 24);  // smaller: first fit
  EXPECT_EQ(c->Offset, offsetB);
  EXPECT_EQ(list.GetNextOffset(), next);
  EXPECT_EQ(list.GetFreeBlockCount(), 0);
  // A bigger block grows the file, by an adapted growth size.
  TPxVirtualDIBItem* d = list.AddItem(300, 300, 24);
  ASSERT_NE(d, nullptr);
  EXPECT_GE(list.GetFileSize(), list.GetNextOffset());
  EXPECT_GE(list.GetGrowthSize(), d->BlockSize);
  list.Delete(a);
  list.Delete(c);
  list.Delete(d);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetFileSize(), uint64_t(list.GetGrowthSize()));
  EXPECT_EQ(list.GetNextOffset(), 0u);
  EXPECT_EQ(list.GetFreeBlockCount(), 0);
}

TEST(PxVirtualDIBList, LendsSharedBitmaps) {
  TTempFolder dir;
  TPxVirtualDIBList list;
  auto image = MakeRGBImage(5, 3, [](Integer x, Integer y) { return MakeRGB(Byte(x), Byte(y), 1); });
  TPxVirtualDIBItem* item = list.AddPxBitmap(image.get());
  TBitmap* first = list.GetTBitmap(item);
  TBitmap* second = list.GetTBitmap(item);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(item->Cached);
  EXPECT_EQ(first->GetPixelFormat(), pf24bit);
  EXPECT_EQ(static_cast<const Byte*>(first->GetScanLine(2))[3 * 4 + 1], 2);  // green of (4, 2)

  // While lent out, the getters answer from the bitmap.
  first->SetSize(8, 3);
  EXPECT_EQ(list.WidthOfItem(item), 8);
  EXPECT_EQ(list.GetItemBitmapInfo(item)->bmiHeader.biWidth, 8);
  EXPECT_EQ(list.GetItemBits(item), first->GetScanLine(2));
  // Write-back of a changed size gives the item a new block and returns
  // the old one; the bitmap lives on until the second release.
  static_cast<Byte*>(first->GetScanLine(0))[0] = 77;
  uint64_t oldOffset = item->Offset;
  list.ReleaseTBitmap(first, true);
  EXPECT_TRUE(item->Cached);
  EXPECT_NE(item->Offset, oldOffset);
  EXPECT_EQ(list.GetFreeBlockCount(), 1);
  list.ReleaseTBitmap(second, false);
  EXPECT_FALSE(item->Cached);
  EXPECT_EQ(list.WidthOfItem(item), 8);
  EXPECT_EQ(list.GetItemBits(item)[2 * 24 + 0], 77);  // top row is stored last
  list.ReleaseTBitmap(second, false);  // not lent out any more: ignored

  // Deleting an item whose bitmap is still out keeps the bitmap alive
  // until its holder releases it.
  TBitmap* held = list.GetTBitmap(item);
  list.Delete(item);
  EXPECT_EQ(held->GetWidth(), 8);
  list.ReleaseTBitmap(held, true);
}
