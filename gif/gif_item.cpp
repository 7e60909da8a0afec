#include "gif/gif_item.h"

#include <algorithm>

#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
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
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

// ---- TGIFList ----

TGIFList::TGIFList(TGIFImage* AImage) : FImage(AImage) {}

TGIFList::~TGIFList() { Clear(); }

void TGIFList::ReportWarning(Integer Severity, const std::string& Message) {
  if (FImage != nullptr) FImage->ReportWarning(this, Severity, Message);
}

void TGIFList::SaveToStream(TStream* Stream) {
  for (TGIFItem* Item : FItems) Item->SaveToStream(Stream);
}

void TGIFList::CheckIndex(Integer Index, Integer Limit) const {
  if (Index < 0 || Index >= Limit)
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

TGIFItem* TGIFList::ItemAt(Integer Index) const {
  CheckIndex(Index, GetCount());
  return FItems[static_cast<size_t>(Index)];
}

Integer TGIFList::IndexOf(const TGIFItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
}

Integer TGIFList::Add(TGIFItem* Item) {
  FItems.push_back(Item);
  return GetCount() - 1;
}

void TGIFList::Insert(Integer Index, TGIFItem* Item) {
  CheckIndex(Index, GetCount() + 1);
  FItems.insert(FItems.begin() + Index, Item);
}

void TGIFList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(NewIndex, GetCount());
  TGIFItem* Item = ItemAt(CurIndex);
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, Item);
}

Integer TGIFList::Remove(TGIFItem* Item) {
  Integer Index = IndexOf(Item);
  if (Index >= 0) FItems.erase(FItems.begin() + Index);
  return Index;
}

void TGIFList::Delete(Integer Index) {
  TGIFItem* Item = ItemAt(Index);
  FItems.erase(FItems.begin() + Index);
  delete Item;
}

void TGIFList::Clear() {
  while (!FItems.empty()) Delete(0);
}

// ---- The two kinds ----

TGIFSubImage* TGIFImageList::FrameAt(Integer Index) const {
  return static_cast<TGIFSubImage*>(ItemAt(Index));
}

TGIFExtension* TGIFExtensionList::ExtensionAt(Integer Index) const {
  return static_cast<TGIFExtension*>(ItemAt(Index));
}

}  // namespace gif
