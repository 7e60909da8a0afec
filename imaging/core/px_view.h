// TPxView: the base control of the image views. Non-visual components
// reach the view's image through its virtual operations without knowing
// the concrete view, and follow it through change listeners: each is told
// (Sender, 0) after every image change and (Sender, 1) once when the view
// goes. Views that keep a selection override the selection hooks; the base
// has none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/core/px_types.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

namespace imaging {

class TPxBitmap;
class TPxMask;

using TPxViewChangeEvent = std::function<void(class TPxView* Sender, Integer Destroyed)>;
// A listener handle is the address of its record; -1 stands for none.
using TPxListenerHandle = intptr_t;
inline constexpr TPxListenerHandle kNoListener = -1;

class TPxView : public TCustomControl {
  PLAT_DECLARE_CLASS(TPxView, TCustomControl)
  explicit TPxView(TComponent* AOwner);
  ~TPxView() override;

  TColor GetBackground() const { return FBackground; }
  // Stores the colour; views repaint.
  virtual void SetBackground(TColor Color) { FBackground = Color; }
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  // A change remakes the window.
  void SetBorderStyle(TBorderStyle Value);

  // The image as the view keeps it; nil in the base.
  virtual TBitmap* GetBitmap() { return nullptr; }
  virtual TPxBitmap* GetPxBitmap() { return nullptr; }
  // Alpha and paint locks: the base has no image, so it has no channel and
  // counts no locks.
  virtual TPxBitmap* GetAlphaChannel() { return nullptr; }
  virtual bool HasAlphaChannel() { return false; }
  virtual void DropAlphaChannel(bool Merge) {}
  virtual void BeginPaintLock() {}
  // The locks left.
  virtual Integer EndPaintLock() { return 0; }
  virtual Integer EndPaintLockQuiet() { return 0; }

  Integer GetDpiX() const { return FDpiX; }
  Integer GetDpiY() const { return FDpiY; }
  // 0 keeps the current value.
  virtual void SetDpiX(Integer Value);
  virtual void SetDpiY(Integer Value);
  virtual void SetDPI(Integer X, Integer Y);
  // Called after the image changed.
  virtual void ImageChange() {}

  // --- Selection hooks -------------------------------------------------------------
  // Whether the view keeps a selection state that can be saved and read.
  virtual bool SupportsSelection() { return false; }
  virtual bool HasSelection() { return false; }
  virtual TPxMask* GetSelectionMask() { return nullptr; }
  virtual const TPoint* GetSelectionPoints() { return nullptr; }
  virtual Integer GetSelectionPointCount() { return 0; }
  virtual void SaveSelectionToStream(TStream* Stream) {}
  // False when the state does not fit the view (another image size).
  virtual bool LoadSelectionFromStream(TStream* Stream) { return false; }

  // --- Change listeners --------------------------------------------------------------
  TPxListenerHandle AddChangeListener(const TPxViewChangeEvent& Callback);
  // A negative or unknown handle is ignored.
  void RemoveChangeListener(TPxListenerHandle Handle);
  // Every listener, in registration order, with Destroyed 0.
  void NotifyChangeListeners();
  Integer GetChangeListenerCount() const { return static_cast<Integer>(FListeners.size()); }

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;

  TBorderStyle FBorderStyle = bsSingle;
  TColor FBackground = clBtnFace;
  Integer FDpiX = 0;
  Integer FDpiY = 0;

 private:
  struct TListenerRecord {
    TPxViewChangeEvent Callback;
  };
  std::vector<std::unique_ptr<TListenerRecord>> FListeners;
};

}  // namespace imaging
