// TPictorMIO: the input/output companion of a thumbnail view. It keeps one
// parameter set per image of the attached view, in step with the view's
// image list through its change listener, each numbered as the page and
// frame of its position. Acquired bitmaps can be appended to the view.
#pragma once

#include <memory>
#include <vector>

#include "imaging/core/px_view.h"
#include "imaging/io/pictor_io.h"

namespace imaging {

class TPictorMView;

class TPictorMIO : public TComponent {
  PLAT_DECLARE_CLASS(TPictorMIO, TComponent)
  explicit TPictorMIO(TComponent* AOwner);
  ~TPictorMIO() override;

  TPxView* GetAttachedMView() const { return FView; }
  // nil detaches. A thumbnail view gives one entry per image at once.
  void SetAttachedMView(TPxView* Value);
  Integer GetParamsCount() const { return static_cast<Integer>(FParams.size()); }
  // nil out of range.
  TIOParamsVals* GetParams(Integer Index) const;
  // 0 <= Index <= count: a copy of the entry at Index (the last one at the
  // end), then every entry renumbered.
  void InsertParams(Integer Index);
  void DeleteParams(Integer Index);

  // Appends Bitmap to the view (unless OnAcquireBitmap handles it); Params
  // becomes the new image's entry. With AutoAdjustDPI a copy resampled to
  // square pixels is stored instead.
  virtual void AcquireBitmap(TPxBitmap* Bitmap, TIOParamsVals*& Params);
  virtual void ResetAcquireCount() { FAcquireCount = 0; }
  Integer GetAcquireCount() const { return FAcquireCount; }

  TFont* GetPreviewFont() const { return FPreviewFont.get(); }
  void SetPreviewFont(TFont* Value);

  TPxProgressEvent OnProgress;
  TPxAcquireBitmapEvent OnAcquireBitmap;
  TMsgLanguage MsgLanguage = msSystem;
  TIOPreviewsParams PreviewsParams;
  bool SimplifiedParamsDialogs = true;
  bool AutoAdjustDPI = false;
  bool FilteredAdjustDPI = false;

 private:
  void ViewChanged(TPxView* Sender, Integer Destroyed);
  void Renumber();

  TPxView* FView = nullptr;
  TPxListenerHandle FListener = kNoListener;
  std::vector<std::unique_ptr<TIOParamsVals>> FParams;
  std::unique_ptr<TFont> FPreviewFont;
  Integer FAcquireCount = 0;
};

// Bitmap resampled so that both directions share the larger resolution of
// Params (which take the new size and resolution); nil when the pixels are
// already square or a resolution is unknown. The caller's bitmap is left
// as it is; each side of the result is at least 1.
std::unique_ptr<TPxBitmap> AdjustDPIBitmap(TPxBitmap* Bitmap, TIOParamsVals* Params,
                                           bool Filtered);

}  // namespace imaging
