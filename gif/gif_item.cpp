#include "gif/gif_item.h"

#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/buffered_stream.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/safe_save.h"

namespace gif {

PLAT_IMPLEMENT_CLASS(TGIFItem, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TGIFList, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TGIFImageList, TGIFList, nullptr)
PLAT_IMPLEMENT_CLASS(TGIFExtensionList, TGIFList, nullptr)

// ---- TGIFItem ----

TGIFItem::TGIFItem(TGIFImage* AImage) : FImage(AImage) {}

void TGIFItem::ReportWarning(Integer Severity, const std::string& Message) {
  if (FImage != nullptr) FImage->ReportWarning(this, Severity, Message);
}

void TGIFItem::SaveToFile(const std::string& FileName) {
  SafeSaveToFile(FileName, [this](TStream& Stream) { SaveToStream(&Stream); });
}

void TGIFItem::LoadFromFile(const std::string& FileName) {
  TBufferedFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

// ---- TGIFList ----

TGIFList::TGIFList(TGIFImage* AImage) : FImage(AImage) {}

TGIFList::~TGIFList() { Clear(); }

void TGIFList::ReportWarning(Integer Severity, const std::string& Message) {
  if (FImage != nullptr) FImage->ReportWarning(this, Severity, Message);
}

void TGIFList::SaveToStream(TStream* Stream) {
  for (Integer i = 0; i < GetCount(); ++i) ItemAt(i)->SaveToStream(Stream);
}

TGIFItem* TGIFList::ItemAt(Integer Index) const {
  return static_cast<TGIFItem*>(FItems.Get(Index));
}

Integer TGIFList::IndexOf(const TGIFItem* Item) const {
  return FItems.IndexOf(const_cast<TGIFItem*>(Item));
}

Integer TGIFList::Add(TGIFItem* Item) {
  const Integer Index = FItems.Add(Item);
  ItemAdded(Item);
  return Index;
}

void TGIFList::Insert(Integer Index, TGIFItem* Item) {
  FItems.Insert(Index, Item);
  ItemAdded(Item);
}

void TGIFList::Move(Integer CurIndex, Integer NewIndex) { FItems.Move(CurIndex, NewIndex); }

Integer TGIFList::Remove(TGIFItem* Item) {
  if (Item != nullptr && Item == FDeleting) return -1;
  const Integer Index = FItems.Remove(Item);
  if (Index >= 0) ItemRemoved(Item);
  return Index;
}

void TGIFList::Delete(Integer Index) {
  TGIFItem* Item = ItemAt(Index);
  FItems.Delete(Index);
  ItemRemoved(Item);
  TGIFItem* Outer = FDeleting;
  FDeleting = Item;
  delete Item;
  FDeleting = Outer;
}

void TGIFList::Clear() {
  // First to last, the order a list is mostly made in: each item's blocks
  // are then freed below the later items' live ones, into the allocator's
  // free lists, and the top of the heap is reached only with the last item,
  // so the C library gives memory back once rather than after every large
  // raster. The list is turned round and emptied from its end, so that no
  // entry has to move up, and the items still to go stay in it (one that
  // another item frees leaves it). A long list's items lie beyond every
  // cache by then: those a few places on are fetched while one is freed,
  // with what was allocated right after each (its parts).
  for (Integer i = 0, j = GetCount() - 1; i < j; ++i, --j) FItems.Exchange(i, j);
  constexpr Integer Ahead = 16, Bytes = 384;
  while (GetCount() > 0) {
    const Integer Last = GetCount() - 1;
    if (Last >= Ahead) {
      const char* Next = reinterpret_cast<const char*>(ItemAt(Last - Ahead));
      for (Integer Offset = 0; Offset < Bytes; Offset += 64) __builtin_prefetch(Next + Offset, 1);
    }
    Delete(Last);
  }
}

// ---- The two kinds ----

TGIFSubImage* TGIFImageList::FrameAt(Integer Index) const {
  return static_cast<TGIFSubImage*>(ItemAt(Index));
}

void TGIFImageList::ItemAdded(TGIFItem* Item) {
  auto* Frame = static_cast<TGIFSubImage*>(Item);
  if (FImage == nullptr || Frame->FCountedIn != nullptr) return;
  Frame->FCountedIn = FImage;
  FImage->CountLocalMap(Frame->GetBitsPerPixel(), 1);
}

void TGIFImageList::ItemRemoved(TGIFItem* Item) {
  auto* Frame = static_cast<TGIFSubImage*>(Item);
  if (FImage == nullptr || Frame->FCountedIn != FImage) return;
  FImage->CountLocalMap(Frame->GetBitsPerPixel(), -1);
  Frame->FCountedIn = nullptr;
}

TGIFExtension* TGIFExtensionList::ExtensionAt(Integer Index) const {
  return static_cast<TGIFExtension*>(ItemAt(Index));
}

}  // namespace gif
