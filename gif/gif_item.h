// Items of a GIF document and the lists that own them. Every block of a
// GIF file is an item that writes and reads itself and belongs to one
// document. Lists own their items: Delete and Clear free them, Remove does
// not; an item that is freed while still in a list (a frame in its
// document's frame list, an extension in its frame's list) removes itself.
// Items point back to their document (extensions also to their frame): an
// item is either in its owner's list or freed before its owner.
#pragma once

#include <string>
#include "gif/gif_fwd.h"
#include "gif/gif_types.h"
#include "platform/rtl/block_store.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/persist.h"
#include "platform/rtl/streams.h"

namespace gif {

class TGIFItem : public TPersistent {
  PLAT_DECLARE_CLASS(TGIFItem, TPersistent)
  // A document may hold its frames and their extensions by the hundred
  // thousand: they live in the runtime's block store, on large pages once
  // there are many.
  PLAT_STORED_IN_BLOCKS
  explicit TGIFItem(TGIFImage* AImage);

  TGIFImage* GetImage() const { return FImage; }
  // 1 stands for "87a", 2 for "89a".
  virtual Byte RequiredVersion() { return 1; }
  // Passes to the document's warning event with this item as Sender.
  virtual void ReportWarning(Integer Severity, const std::string& Message);
  virtual void SaveToStream(TStream* Stream) = 0;
  virtual void LoadFromStream(TStream* Stream) = 0;
  // Replaces the file only after the whole item was written.
  virtual void SaveToFile(const std::string& FileName);
  virtual void LoadFromFile(const std::string& FileName);

 protected:
  TGIFImage* FImage;
};

class TGIFList : public TPersistent {
  PLAT_DECLARE_CLASS(TGIFList, TPersistent)
  explicit TGIFList(TGIFImage* AImage);
  ~TGIFList() override;
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;

  TGIFImage* GetImage() const { return FImage; }
  virtual void ReportWarning(Integer Severity, const std::string& Message);
  // Each item's SaveToStream, in order.
  virtual void SaveToStream(TStream* Stream);
  virtual void LoadFromStream(TStream* Stream, TObject* Parent) = 0;

  Integer GetCount() const { return FItems.GetCount(); }
  // A bad index raises EListError.
  TGIFItem* ItemAt(Integer Index) const;
  Integer IndexOf(const TGIFItem* Item) const;
  // The list takes ownership.
  Integer Add(TGIFItem* Item);
  void Insert(Integer Index, TGIFItem* Item);
  void Move(Integer CurIndex, Integer NewIndex);
  // Takes the item out without freeing it; -1 when it is not in the list.
  Integer Remove(TGIFItem* Item);
  // Takes the item out, then frees it.
  void Delete(Integer Index);
  // Frees every item, the first first; those still to go stay in the list
  // meanwhile, last first.
  void Clear();

 protected:
  // Told after an item came into the list and after one left it.
  virtual void ItemAdded(TGIFItem* Item) { (void)Item; }
  virtual void ItemRemoved(TGIFItem* Item) { (void)Item; }

  TGIFImage* FImage;

 private:
  TList FItems;
  // The item Delete is freeing: it is out of the list already, so its
  // destructor's Remove need not search for it.
  TGIFItem* FDeleting = nullptr;
};

// The document's frames.
class TGIFImageList : public TGIFList {
  PLAT_DECLARE_CLASS(TGIFImageList, TGIFList)
  using TGIFList::TGIFList;
  TGIFSubImage* FrameAt(Integer Index) const;
  void LoadFromStream(TStream* Stream, TObject* Parent) override;

 protected:
  // The document keeps count of its frames' local maps by depth.
  void ItemAdded(TGIFItem* Item) override;
  void ItemRemoved(TGIFItem* Item) override;
};

// The extensions that precede one frame in the file.
class TGIFExtensionList : public TGIFList {
  PLAT_DECLARE_CLASS(TGIFExtensionList, TGIFList)
  using TGIFList::TGIFList;
  TGIFExtension* ExtensionAt(Integer Index) const;
  // Reads the extension blocks at the stream's position for the frame
  // Parent (comments of no text after one of no text are passed over);
  // stops in front of the byte that ends them.
  void LoadFromStream(TStream* Stream, TObject* Parent) override;
};

}  // namespace gif
