// TPictorProc: the component that processes an image. It works on the
// image of an attached view (borrowed, followed through a change listener
// and a removal notification), on its own image wrapping a platform bitmap,
// or on its own empty image; keeps undo and redo stacks of image copies and
// view selection states; and offers the colour operations (ConvertTo,
// ConvertToPalette, ConvertToGray).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/core/px_types.h"
#include "imaging/core/px_view.h"
#include "platform/forms/forms_fwd.h"
#include "platform/graphics/graphics_fwd.h"
#include "platform/rtl/components.h"

namespace imaging {

class TPxBitmap;
class TPxMask;

// Which parts of the processing dialogs show (a set the dialogs read).
using TPRPreviewsParams = Byte;
// Told with the dialog form before a processing dialog shows.
using TPxPreviewEvent = TEvent<void(TObject* Sender, TForm* PreviewForm)>;

class TPictorProc : public TComponent {
  PLAT_DECLARE_CLASS(TPictorProc, TComponent)
  explicit TPictorProc(TComponent* AOwner);
  ~TPictorProc() override;

  bool GetAutoUndo() const { return FAutoUndo; }
  void SetAutoUndo(bool Value) { FAutoUndo = Value; }
  // The attached view's background while one is attached, else the own.
  TColor GetBackground() const;
  void SetBackground(TColor Value);
  Integer GetUndoLimit() const { return FUndoLimit; }
  // Values below 1 keep one entry.
  void SetUndoLimit(Integer Value) { FUndoLimit = Value < 1 ? 1 : Value; }

  TPxView* GetAttachedPictor() const { return FAttachedPictor; }
  // nil detaches and leaves the component its own empty image; the view's
  // image is never touched.
  void SetAttachedPictor(TPxView* Value);
  // Works on the bitmap of the image control's picture (one is made when
  // the picture holds none) and detaches a view; nil detaches the control
  // and leaves the component its own empty image.
  TImage* GetAttachedTImage() const { return FAttachedTImage; }
  void SetAttachedTImage(TImage* Value);
  // Works on Bitmap's pixels (not owned) and detaches a view or image
  // control. nil while one of them is attached changes nothing.
  void SetAttachedBitmap(TBitmap* Bitmap);
  TBitmap* GetAttachedBitmap() const { return FAttachedBitmap; }
  // The image processed, and whether the component owns it.
  TPxBitmap* GetImage() const { return FImage; }
  bool GetOwnsImage() const { return FOwnsImage; }
  TPxStorageKind GetUndoLocation() const { return FUndoLocation; }

  // Kept for the processing dialogs, which read them.
  TMsgLanguage GetMsgLanguage() const { return FMsgLanguage; }
  void SetMsgLanguage(TMsgLanguage Value) { FMsgLanguage = Value; }
  TPRPreviewsParams GetPreviewsParams() const { return FPreviewsParams; }
  void SetPreviewsParams(TPRPreviewsParams Value) { FPreviewsParams = Value; }
  TFont* GetPreviewFont() const { return FPreviewFont; }
  // Takes Value's attributes.
  void SetPreviewFont(TFont* Value);
  TPxPreviewEvent OnPreview;

  // --- Undo and redo ---------------------------------------------------------------
  // Kind 1 pushes a copy of the image, kind 2 the view's selection state.
  virtual void SaveUndo(Byte Kind);
  virtual void Undo() { UndoAt(0); }
  // Restores entry Index (0 the newest) and keeps it on the stack.
  virtual void UndoAt(Integer Index);
  virtual void SaveRedo(Byte Kind);
  virtual void DropNewestRedo();
  virtual void Redo() { RedoAt(0); }
  virtual void RedoAt(Integer Index);
  void SaveUndoCaptioned(const std::string& Caption, Byte Kind);
  void ClearAllUndo();
  void ClearAllRedo();
  Integer GetUndoCount() const { return static_cast<Integer>(FUndo.size()); }
  Integer GetRedoCount() const { return static_cast<Integer>(FRedo.size()); }
  const std::string& GetUndoCaption(Integer Index) const { return FUndo.at(size_t(Index)).Caption; }
  const std::string& GetRedoCaption(Integer Index) const { return FRedo.at(size_t(Index)).Caption; }
  // The pixels of undo entry Index (0 the oldest); nil for a selection entry.
  TPxBitmap* GetUndoImage(Integer Index) const;

  // The selection of the attached view: X2 and Y2 exclusive. Without a
  // selection, False with the whole image.
  virtual bool GetViewSelection(Integer& X1, Integer& Y1, Integer& X2, Integer& Y2,
                                const TPoint*& Points, Integer& PointCount, TPxMask*& Mask);

  // --- Colour operations ---------------------------------------------------------------
  // 24-bit images only. Below 3 colours a 1-bit image (BWMethod 0 ordered
  // dither, else threshold at the mean luminance); 3..1024 quantised in
  // place; above, unchanged.
  void ConvertTo(Integer NColors, Byte BWMethod);
  // As ConvertTo, and Palette (NColors entries) receives the colours.
  void ConvertToPalette(Integer NColors, TPxRGBTriple* Palette, Byte BWMethod);
  // Greys the image, or what the view's selection selects.
  void ConvertToGray();

  // Redraws the attached view, or marks the attached bitmap modified.
  void UpdateAttached();

  TPxProgressEvent OnProgress;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The change listener registered with the attached view.
  void ViewChanged(TPxView* Sender, bool Destroyed);

 private:
  struct TEntry {
    std::unique_ptr<TObject> Data;  // a TPxBitmap or a TMemoryStream
    std::string Caption;
  };
  // The frame's first steps: false without an image; otherwise the
  // attached platform bitmap's current pixels are taken over.
  bool PrepareImage();
  void Push(std::vector<TEntry>& Stack, Byte Kind);
  void RestoreAt(std::vector<TEntry>& Stack, Integer Index);
  void DetachView();
  void DetachTImage();
  // A fresh own empty image, no platform bitmap.
  void TakeOwnEmptyImage();
  void OwnImageWrapping(TBitmap* Bitmap);
  void ConvertToColors(Integer NColors, TPxRGBTriple* Palette, Byte BWMethod,
                       const std::string& Caption);

  bool FAutoUndo = true;
  TPxView* FAttachedPictor = nullptr;
  TPxListenerHandle FListenerHandle = kNoListener;
  TColor FBackground = 0;
  TPxBitmap* FImage = nullptr;
  bool FOwnsImage = true;
  TPxStorageKind FUndoLocation = iskTempFile;
  Integer FUndoLimit = 1;
  std::vector<TEntry> FUndo;
  std::vector<TEntry> FRedo;
  TBitmap* FAttachedBitmap = nullptr;
  TImage* FAttachedTImage = nullptr;
  TMsgLanguage FMsgLanguage = msSystem;
  TPRPreviewsParams FPreviewsParams = 0;
  TFont* FPreviewFont;
};

// The unit that registers the base view's and the processing component's
// published properties.
const TUnitInfo* ImagingCoreUnit();

}  // namespace imaging
