// TPictorMView: many images as a grid (or a strip) of thumbnails, or one
// at a time in single mode. Images enter as bitmaps or as file names read
// when their cell first shows. Each image keeps its pixels in the image
// cache (whole, or as a fitted thumbnail) and its picture as last drawn in
// the display cache, so later paints copy without scaling.
//
// Records and caches are touched only under the process-wide loading lock
// (ThumbnailLoadLock), which the holder may enter again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/core/px_types.h"
#include "imaging/core/px_view.h"
#include "imaging/view/px_transition_effects.h"
#include "platform/gdi/gdi_types.h"
#include "platform/forms/std_edits.h"
#include "platform/media/media_fwd.h"
#include "platform/rtl/syncobjs.h"

namespace imaging {

class TPxVirtualDIBList;
struct TPxVirtualDIBItem;
class TPictorIO;
class TPictorMView;
class TPxScrollBarParams;
class TPictorMIO;
class TPictorProc;
class TPxThumbnailLoader;
struct TThumbLoading;
struct TThumbLoad;

enum TPxStoreType : uint8_t { pxtNormal, pxtThumb };
enum TPxMDisplayMode : uint8_t { mdGrid, mdSingle };
enum TPxMStyle : uint8_t { pxmsFlat, pxmsACD };
enum TPxSStyle : uint8_t { pxssAround, pxssACD };
enum TPxWallPaperStyle : uint8_t { pxwoNormal, pxwoStretch, pxwoTile };
enum TPxMMouseInteractItem : uint8_t { mmiScroll, mmiSelect };
using TPxMMouseInteract = TSet<TPxMMouseInteractItem>;
enum TPxMKeyInteractItem : uint8_t { mkiMoveSelected };
using TPxMKeyInteract = TSet<TPxMKeyInteractItem>;
enum TPxMultiSelectionOption : uint8_t { pxmoRegion };
using TPxMultiSelectionOptions = TSet<TPxMultiSelectionOption>;

// The lock every view's records and caches are guarded by.
plat::TCriticalSection& ThumbnailLoadLock();

// One caption of an image: Position 0 at the top of the cell, 1 in a band
// at the bottom inside the cell, 2 in the gap below it.
class TPxMText : public TObject {
  PLAT_DECLARE_CLASS(TPxMText, TObject)
  TPxMText(TPictorMView* Owner, Integer Position);
  ~TPxMText() override;
  std::string Text;
  TColor Background = clBtnFace;
  TFont* GetFont() const { return FFont.get(); }
  Integer GetPosition() const { return FPosition; }

 private:
  std::unique_ptr<TFont> FFont;
  Integer FPosition;
};

using TPxImageDrawEvent =
    TEvent<void(TObject* Sender, Integer Index, Integer Left, Integer Top, TCanvas* Canvas)>;
using TPxWrongImageEvent =
    TEvent<void(TObject* Sender, TPxBitmap* Bitmap, Integer Index, bool& Handled)>;
using TPxImageIDRequestEvent = TEvent<void(TObject* Sender, Integer ID, TBitmap*& Bitmap)>;
using TViewChangeEvent = TEvent<void(TObject* Sender, Integer Change)>;
using TPxImageSelectEvent = TEvent<void(TObject* Sender, Integer Index)>;
// Painting's progress: Per percent done, Index the image being drawn.
using TPxMProgressEvent = TEvent<void(TObject* Sender, Integer Per, Integer Index)>;

class TPictorMView : public TPxView {
  PLAT_DECLARE_CLASS(TPictorMView, TPxView)
  explicit TPictorMView(TComponent* AOwner);
  ~TPictorMView() override;

  // --- The image list ----------------------------------------------------------------
  Integer GetImageCount() const { return static_cast<Integer>(FImages.size()); }
  // Beyond the count appends; GetLastChangeIndex tells where it went.
  void InsertImage(Integer Index);
  // False outside 0 .. count - 1. The selection stays on the same image,
  // or moves to the new last one when the selected last image goes.
  bool DeleteImage(Integer Index);
  void Clear();
  // Stores the image whole or as a fitted thumbnail (StoreType); indexes
  // outside the list are ignored. A store that cannot make room marks the
  // image as failed (the placeholder shows, no load is tried again).
  void SetPxBitmap(Integer Index, TPxBitmap* Bitmap);
  void SetImage(Integer Index, TBitmap* Bitmap);
  // The image's shared bitmap from the image cache, loaded at once when
  // needed; nil when it cannot be had. Give it back with ReleaseBitmap.
  TBitmap* GetImageBitmap(Integer Index);
  void ReleaseBitmap(TBitmap* Bitmap, bool WriteBack);
  // The selected image's bitmap; nil with nothing selected.
  TBitmap* GetBitmap() override { return FSelectedBitmap; }

  void SetImageFileName(Integer Index, const std::string& FileName);
  std::string GetImageFileName(Integer Index) const;
  void SetImageID(Integer Index, Integer ID);
  Integer GetImageID(Integer Index) const;
  void SetImageDelayTime(Integer Index, Integer Milliseconds);
  Integer GetImageDelayTime(Integer Index) const;
  Integer GetImageRow(Integer Index) const;
  Integer GetImageCol(Integer Index) const;
  Integer GetImageX(Integer Index) const;
  Integer GetImageY(Integer Index) const;
  void SetImageOriginalWidth(Integer Index, Integer Value);
  void SetImageOriginalHeight(Integer Index, Integer Value);
  Integer GetImageOriginalWidth(Integer Index);
  Integer GetImageOriginalHeight(Integer Index);
  // The stored size (0 when not loaded).
  Integer GetImageWidth(Integer Index);
  Integer GetImageHeight(Integer Index);
  Integer GetImageBitCount(Integer Index);
  bool IsImageLoaded(Integer Index) const;
  // The caption at Position 0, 1 or 2; nil out of range.
  TPxMText* GetImageText(Integer Index, Integer Position) const;
  // 0 none, 1 inserted, 2 deleted; reading resets the kind.
  Integer TakeLastChange();
  Integer GetLastChangeIndex() const { return FLastChangeIndex; }
  void DropDisplayItem(Integer Index);
  void FlushDisplayCache();
  bool HasDisplayItem(Integer Index) const;
  // How many display copies were made since the view was created.
  Integer GetDisplayCopiesMade() const { return FDisplayCopiesMade; }

  // --- Selection ----------------------------------------------------------------------
  Integer GetSelectedImage() const { return FSelected; }
  // Moves the selected index alone (-1 deselects); the previous image's
  // bitmap is written back to the cache. The multi-selection is untouched.
  void SetSelectedImage(Integer Index);
  // Selects, updates and fires OnImageSelect; ignored while playing and
  // outside the list.
  void SelectImage(Integer Index);
  // With multi-selection on: replaces the list, or in add mode adds to it
  // (an image already listed is removed and nothing stays selected, unless
  // in range mode).
  void SelectImageNoUpdate(Integer Index);
  void DeselectNoUpdate();
  void DeselectAll();
  // A click at the point: Ctrl or Shift adds, Shift first adds the range
  // from the selected image (linear, or the rectangle of rows and columns
  // with pxmoRegion).
  void SelectAtPos(Integer X, Integer Y, TShiftState Shift);
  // 0 left, 1 right, 2 up, 3 down, 4 first, 5 last, 6 page down, 7 page
  // up; the newly selected image is scrolled into view.
  void SelectByKey(Integer Move);
  bool GetEnableMultiSelect() const { return FEnableMultiSelect; }
  void SetEnableMultiSelect(bool Value);
  // The multi-selection, in the order images were added to it.
  const std::vector<Integer>& GetMultiSelected() const { return FMultiSelected; }
  bool IsMultiSelected(Integer Index) const;
  TPxMultiSelectionOptions MultiSelectionOptions;
  TPxMMouseInteract GetMouseInteract() const { return FMouseInteract; }
  void SetMouseInteract(TPxMMouseInteract Value) { FMouseInteract = Value; }
  TPxMKeyInteract GetKeyInteract() const { return FKeyInteract; }
  void SetKeyInteract(TPxMKeyInteract Value) { FKeyInteract = Value; }

  // --- Slide show ---------------------------------------------------------------------
  // Starting saves the display mode and the selection and shows the images
  // one by one in single mode, each for its delay (at least 10 ms);
  // stopping restores both.
  void Play(bool Value);
  bool GetPlaying() const { return FPlaying; }
  // Paints the play image at once and arms the timer for the next one.
  void ShowNextFrame();

  // --- Loading ------------------------------------------------------------------------
  // Reads the image from its file name (or asks OnImageIDRequest for an
  // ID); true when it is now loaded. A failure draws the placeholder.
  bool LoadImage(Integer Index);
  // Puts an image given by file name in the background queue; true when
  // it is loaded, queued or being loaded, false when it must be loaded at
  // once (an ID image) or cannot be (no file name, failed before).
  bool QueueLoad(Integer Index);
  // Drops the queue, abandons every load and waits until no worker runs.
  virtual void StopLoading();
  // Loads whose workers have not finished, abandoned ones included.
  Integer GetRunningLoadCount() const;
  Integer GetQueuedLoadCount() const;
  // Each background loader's progress, on the view's thread.
  TPxProgressEvent OnIOProgress;
  // The placeholder of an image that cannot be read, ThumbWidth x
  // ThumbHeight, 24-bit.
  virtual void DrawWrongImage(TPxBitmap* Bitmap, Integer Index);

  // --- Layout and scrolling -----------------------------------------------------------
  void ComputeLayout();
  // The columns of a row (0 when every image is in one row).
  Integer GetGridColumns();
  Integer ImageIndexAt(Integer Row, Integer Col);
  // -1 for every miss.
  Integer ImageAtPos(Integer X, Integer Y);
  bool IsImageVisible(Integer Index);
  // 0 outside the client, 1 partly inside, 2 wholly inside.
  Integer ImageVisibility(Integer Index);
  void GetMaxOrigin(Integer& MaxX, Integer& MaxY);
  Integer GetViewX() const { return FViewX; }
  Integer GetViewY() const { return FViewY; }
  void SetViewOriginX(Integer X);
  void SetViewOriginY(Integer Y);
  void SetViewOrigin(Integer X, Integer Y);
  Integer GetLayoutWidth() const { return FLayoutWidth; }
  Integer GetLayoutHeight() const { return FLayoutHeight; }
  void Update() override;
  void BeginPaintLock() override { ++FLockPaint; }
  Integer EndPaintLock() override;
  Integer EndPaintLockQuiet() override;

  // --- Painting -----------------------------------------------------------------------
  void PaintTo(TCanvas* Canvas);

  // --- Properties ---------------------------------------------------------------------
  void SetBackground(TColor Color) override;
  TPxStoreType StoreType = pxtNormal;
  Integer GetThumbWidth() const { return FThumbWidth; }
  Integer GetThumbHeight() const { return FThumbHeight; }
  void SetThumbWidth(Integer Value);
  void SetThumbHeight(Integer Value);
  Integer GetHorizBorder() const { return FHorizBorder; }
  Integer GetVertBorder() const { return FVertBorder; }
  void SetHorizBorder(Integer Value);
  void SetVertBorder(Integer Value);
  Integer GetBottomGap() const { return FBottomGap; }
  Integer GetUpperGap() const { return FUpperGap; }
  void SetBottomGap(Integer Value);
  void SetUpperGap(Integer Value);
  bool GetVisibleSelection() const { return FVisibleSelection; }
  void SetVisibleSelection(bool Value);
  TPxMDisplayMode GetDisplayMode() const { return FDisplayMode; }
  void SetDisplayMode(TPxMDisplayMode Value);
  Integer GetGridWidth() const { return FGridWidth; }
  void SetGridWidth(Integer Value);
  Integer GetSelectionWidth() const { return FSelectionWidth; }
  void SetSelectionWidth(Integer Value);
  TColor GetSelectionColor() const { return FSelectionColor; }
  void SetSelectionColor(TColor Value);
  bool GetRemoveCorrupted() const { return FRemoveCorrupted; }
  void SetRemoveCorrupted(bool Value);
  bool GetDrawImageBackground() const { return FDrawImageBackground; }
  void SetDrawImageBackground(bool Value);
  Integer GetImageCacheSize() const { return FImageCacheSize; }
  void SetImageCacheSize(Integer Value);
  TPxMStyle GetStyle() const { return FStyle; }
  void SetStyle(TPxMStyle Value);
  TPxSStyle GetSelectionStyle() const { return FSelectionStyle; }
  void SetSelectionStyle(TPxSStyle Value);
  TColor ThumbnailsBackground = clBtnFace;
  Integer GetThumbnailsBorderWidth() const { return FThumbnailsBorderWidth; }
  void SetThumbnailsBorderWidth(Integer Value);
  TColor GetThumbnailsBorderColor() const { return FThumbnailsBorderColor; }
  void SetThumbnailsBorderColor(TColor Value);
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  TPicture* GetWallPaper() const { return FWallPaper.get(); }
  void SetWallPaper(TPicture* Value);
  TPxWallPaperStyle GetWallPaperStyle() const { return FWallPaperStyle; }
  void SetWallPaperStyle(TPxWallPaperStyle Value);
  // Thumbnails always fill the box, small images enlarged.
  bool AlwaysFit = true;
  // Keep a copy of each image as drawn.
  bool KeepDisplayCopies = true;
  TResampleFilter ThumbnailFilter = rfFastLinear;
  // The most background loads at once; 0 loads every image at once.
  Integer ThreadPoolSize = 5;
  // What the loads running at once may take together, the libraries'
  // memory included: each background load has an equal share, a load in
  // the view's own thread all of it. A picture that needs more than its
  // share shows the placeholder.
  int64_t LoadMemory = int64_t{512} << 20;
  Integer PlayIndex = 0;
  TPxScrollBarParams* GetHorzScrollBarParams() const { return FHorzParams.get(); }
  TPxScrollBarParams* GetVertScrollBarParams() const { return FVertParams.get(); }
  // The companion keeping one parameter set per image, made on first use.
  TPictorMIO* GetMIO();
  // The image processor working on the selected image, made on first use.
  TPictorProc* GetProc();
  TPxProgressEvent GetOnProgress() const { return FOnProgress; }
  // Also given to the companion and the processor when they exist.
  void SetOnProgress(TPxProgressEvent Value);
  // Kept for the view's users; the view itself starts no transition.
  TPxTransitionType TransitionEffect = pxttNone;
  Integer TransitionDuration = 1000;
  TPxTransitionEffects* GetTransitionEffects() const { return FTransition.get(); }

  TViewChangeEvent OnViewChange;
  TPxImageIDRequestEvent OnImageIDRequest;
  TPxImageDrawEvent OnBeforeImageDraw;
  TPxImageDrawEvent OnImageDraw;
  TPxWrongImageEvent OnWrongImage;
  TPxMProgressEvent OnDrawProgress;
  TPxImageSelectEvent OnImageSelect;

 protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;
  // A new background loader; tests put a loader of their own here.
  virtual TPxThumbnailLoader* NewLoader();
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;

 private:
  struct TImageRecord;
  TImageRecord* Record(Integer Index) const;
  void StoreBitmap(TImageRecord* Rec, TPxBitmap* Bitmap);
  void ScrollMessage(bool Vertical, Integer Code, Integer Position);
  void UpdateScrollBar(Integer Bar, Integer Max, Integer ClientSize, Integer Origin,
                       double& Scale);
  void DrawThumbnail(TCanvas* Canvas, TImageRecord* Rec, Integer Index, bool Selected);
  void DrawCaption(TCanvas* Canvas, TPxMText* Caption, bool Selected, Integer X, Integer Y);
  void ExcludeFrame(TCanvas* Canvas, Integer L, Integer T, Integer N);
  void PaintAround(TCanvas* Canvas);
  void ViewChange(Integer Change);
  void ScrollSelectedIntoView(Integer Move);
  friend class TPxStarter;
  Integer RecordIndex(uint64_t Id) const;
  void PurgeQueue();
  void CleanLoaders();
  void StartLoads();
  void LoadFinished(TThumbLoad* Load, bool Ok);
  void CompleteLoads();
  void EndStarter();

  std::vector<std::unique_ptr<TImageRecord>> FImages;
  uint64_t FNextRecordId = 1;
  std::unique_ptr<TThumbLoading> FLoading;
  std::unique_ptr<TPxVirtualDIBList> FImageCache;
  std::unique_ptr<TPxVirtualDIBList> FDisplayCache;
  std::unique_ptr<TPictorIO> FIO;
  TPictorMIO* FMIO = nullptr;
  TPictorProc* FProc = nullptr;
  TPxProgressEvent FOnProgress;
  std::unique_ptr<TPxTransitionEffects> FTransition;
  std::unique_ptr<TPxScrollBarParams> FHorzParams;
  std::unique_ptr<TPxScrollBarParams> FVertParams;
  std::unique_ptr<TPicture> FWallPaper;
  HDRAWDIB FDrawDib = nullptr;
  Integer FSelected = -1;
  std::vector<Integer> FMultiSelected;
  bool FEnableMultiSelect = false;
  bool FAddMode = false;
  bool FRangeMode = false;
  TPxMMouseInteract FMouseInteract{mmiSelect};
  TPxMKeyInteract FKeyInteract{mkiMoveSelected};
  // Mouse state from the last press.
  Integer FDownX = 0;
  Integer FDownY = 0;
  Integer FDownOriginX = 0;
  Integer FDownOriginY = 0;
  Integer FAnchor = -1;
  Integer FLastUnder = -1;
  bool FDragSelected = false;
  bool FSkipMouseDown = false;
  // Slide show.
  bool FPlaying = false;
  bool FTimerActive = false;
  bool FLoop = true;
  bool FFrameStep = false;
  TPxMDisplayMode FSavedDisplayMode = mdGrid;
  Integer FSavedSelected = -1;
  TBitmap* FSelectedBitmap = nullptr;
  Integer FLastChangeKind = 0;
  Integer FLastChangeIndex = 0;
  Integer FViewX = 0;
  Integer FViewY = 0;
  Integer FLayoutWidth = 0;
  Integer FLayoutHeight = 0;
  double FHorzScale = 1.0;
  double FVertScale = 1.0;
  bool FUpdating = false;
  bool FDestroying = false;
  Integer FLockPaint = 0;
  Integer FDisplayCopiesMade = 0;
  TScrollStyle FScrollBars = ssBoth;
  Integer FThumbWidth = 100;
  Integer FThumbHeight = 100;
  Integer FHorizBorder = 4;
  Integer FVertBorder = 4;
  Integer FBottomGap = 0;
  Integer FUpperGap = 0;
  bool FVisibleSelection = true;
  TPxMDisplayMode FDisplayMode = mdGrid;
  Integer FGridWidth = 0;
  Integer FSelectionWidth = 3;
  TColor FSelectionColor = TColor(255);
  bool FRemoveCorrupted = false;
  bool FDrawImageBackground = false;
  Integer FImageCacheSize = 10;
  TPxMStyle FStyle = pxmsACD;
  TPxSStyle FSelectionStyle = pxssAround;
  Integer FThumbnailsBorderWidth = 0;
  TColor FThumbnailsBorderColor = clBtnFace;
  TPxWallPaperStyle FWallPaperStyle = pxwoNormal;
};

}  // namespace imaging
