// Image lists as components: TCustomImageList keeps images of one size in
// an image list of the standard controls (made on demand), adds them from
// bitmaps with a mask or a colour key, and draws them normally, through
// their masks, or greyed for a disabled look. Controls that show its images
// register a TChangeLink and hear of every change.
#pragma once

#include <vector>

#include "platform/controls/imagelist.h"
#include "platform/graphics/graphics_fwd.h"
#include "platform/graphics/graphics_types.h"
#include "platform/rtl/components.h"

namespace plat {

class TCustomImageList;

enum TDrawingStyle : uint8_t { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType : uint8_t { itImage, itMask };
using TImageIndex = Integer;

// Tells a client of an image list about changes; unregisters itself when
// freed.
class TChangeLink : public TObject {
  PLAT_DECLARE_CLASS(TChangeLink, TObject)
  TChangeLink() = default;
  ~TChangeLink() override;
  TCustomImageList* GetSender() const { return FSender; }
  void SetSender(TCustomImageList* Value) { FSender = Value; }
  // Fires OnChange with the list as sender.
  virtual void Change();

  TNotifyEvent OnChange;

 private:
  TCustomImageList* FSender = nullptr;
};

class TCustomImageList : public TComponent {
  PLAT_DECLARE_CLASS(TCustomImageList, TComponent)
  explicit TCustomImageList(TComponent* AOwner);
  TCustomImageList(TComponent* AOwner, Integer AWidth, Integer AHeight);
  ~TCustomImageList() override;

  // Adds the images of Image (cut into pieces of Width) with Mask (white is
  // transparent; nil: opaque); returns the first index, -1 when Image is
  // empty.
  Integer Add(TBitmap* Image, TBitmap* Mask);
  // Adds the images with MaskColor transparent.
  Integer AddMasked(TBitmap* Image, TColor MaskColor);
  // Puts the images of Image before Index (0 to Count).
  void Insert(Integer Index, TBitmap* Image, TBitmap* Mask);
  void InsertMasked(Integer Index, TBitmap* Image, TColor MaskColor);
  void Replace(Integer Index, TBitmap* Image, TBitmap* Mask);
  void Delete(Integer Index);
  // Moves the image at CurIndex to NewIndex.
  void Move(Integer CurIndex, Integer NewIndex);
  void Clear();
  Integer GetCount();
  // Draws image Index with its top-left at (X, Y) in the drawing style;
  // not Enabled: greyed, its dark parts in the shadow colour over the
  // highlight colour one pixel down and right.
  void Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, bool Enabled = true);
  // Sizes Image to the list's size and draws image Index on it.
  void GetBitmap(Integer Index, TBitmap* Image);

  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);
  // Changes made between these reach the clients once, at the end.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  HIMAGELIST GetHandle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  Integer GetWidth() const { return FWidth; }
  // A new size removes every image.
  void SetWidth(Integer Value) { SetSize(Value, FHeight); }
  Integer GetHeight() const { return FHeight; }
  void SetHeight(Integer Value) { SetSize(FWidth, Value); }
  bool GetMasked() const { return FMasked; }
  // Making the list masked or not removes every image.
  void SetMasked(bool Value);
  TColor GetBkColor() const { return FBkColor; }
  void SetBkColor(TColor Value);
  TColor GetBlendColor() const { return FBlendColor; }
  void SetBlendColor(TColor Value);
  TDrawingStyle GetDrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TDrawingStyle Value);
  TImageType GetImageType() const { return FImageType; }
  void SetImageType(TImageType Value);
  Integer GetAllocBy() const { return FAllocBy; }
  void SetAllocBy(Integer Value) { FAllocBy = Value; }

  TNotifyEvent OnChange;

 protected:
  // Tells the change links and OnChange (once updates end).
  virtual void Change();
  virtual void DoDraw(Integer Index, TCanvas* Canvas, Integer X, Integer Y, UINT Style,
                      bool Enabled);

 private:
  void SetSize(Integer AWidth, Integer AHeight);
  void FreeHandle();
  void CheckIndex(Integer Index, Integer Limit);

  HIMAGELIST FHandle = nullptr;
  Integer FWidth = 16;
  Integer FHeight = 16;
  Integer FAllocBy = 4;
  bool FMasked = true;
  TColor FBkColor = clNone;
  TColor FBlendColor = clNone;
  TDrawingStyle FDrawingStyle = dsNormal;
  TImageType FImageType = itImage;
  Integer FUpdateCount = 0;
  bool FChanged = false;
  std::vector<TChangeLink*> FClients;
};

class TImageList : public TCustomImageList {
  PLAT_DECLARE_CLASS(TImageList, TCustomImageList)
  using TCustomImageList::TCustomImageList;
};

}  // namespace plat
