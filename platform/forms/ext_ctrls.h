// TTimer, and the hidden windows that carry messages to objects that are
// not controls (AllocateHWnd). A timer fires OnTimer every Interval
// milliseconds on the thread that made it, through its message loop (modal
// loops included); Interval 0, Enabled false or no OnTimer stop it.
//
// The panels and pictures: TPanel (a container with bevels and a caption),
// TBevel (a box or line), TShape (a figure in a pen and a brush), TImage
// (a picture control) and TPaintBox (a surface its OnPaint draws on).
// They are implemented in panels.cpp and graphic_ctrls.cpp; ExtCtrlsUnit
// registers them, and TScrollBox (scroll_box.h), for form streaming.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/graphics/graphics_fwd.h"
#include "platform/rtl/components.h"
#include "platform/user/user.h"

namespace plat {

// A hidden window whose messages go to Method; DeallocateHWnd destroys it.
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);

class TTimer : public TComponent {
  PLAT_DECLARE_CLASS(TTimer, TComponent)
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  Cardinal GetInterval() const { return FInterval; }
  // A new value starts the count again.
  void SetInterval(Cardinal Value);
  TNotifyEvent GetOnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent Value);

 protected:
  // Fires OnTimer.
  virtual void Timer();

 private:
  void UpdateTimer();
  void WndProc(TMessage& Message);

  Cardinal FInterval = 1000;
  bool FEnabled = true;
  HWND FWindowHandle = nullptr;
  TNotifyEvent FOnTimer;
};

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
using TPanelBevel = TBevelCut;
using TBevelWidth = Integer;
using TBorderWidth = Integer;

class TCustomPanel : public TCustomControl {
  PLAT_DECLARE_CLASS(TCustomPanel, TCustomControl)
  explicit TCustomPanel(TComponent* AOwner);

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TPanelBevel GetBevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel Value);
  TPanelBevel GetBevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);
  TBevelWidth GetBevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(TBevelWidth Value);
  TBorderWidth GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(TBorderWidth Value);
  // bsNone or bsSingle (a client edge).
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  // Repaint all of the panel when it is resized (otherwise only what the
  // window system invalidates).
  bool GetFullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool Value) { FFullRepaint = Value; }
  // A locked panel stays in its place when the form embeds objects.
  bool GetLocked() const { return FLocked; }
  void SetLocked(bool Value) { FLocked = Value; }

  // The outer bevel, the border in Color, the inner bevel, the inside in
  // Color and the caption centred vertically.
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  // The client area less the border width and both bevels.
  void AdjustClientRect(TRect& Rect) override;

 protected:
  void CreateParams(TCreateParams& Params) override;

  TAlignment FAlignment = taCenter;
  TPanelBevel FBevelInner = bvNone;
  TPanelBevel FBevelOuter = bvRaised;
  TBevelWidth FBevelWidth = 1;
  TBorderWidth FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  bool FFullRepaint = true;
  bool FLocked = false;
};

class TPanel : public TCustomPanel {
  PLAT_DECLARE_CLASS(TPanel, TCustomPanel)
  using TCustomPanel::TCustomPanel;
};

enum TBevelStyle : uint8_t { bsLowered, bsRaised };
enum TBevelShape : uint8_t {
  bsBox,
  bsFrame,
  bsTopLine,
  bsBottomLine,
  bsLeftLine,
  bsRightLine,
  bsSpacer,
};

class TBevel : public TGraphicControl {
  PLAT_DECLARE_CLASS(TBevel, TGraphicControl)
  explicit TBevel(TComponent* AOwner);
  TBevelShape GetShape() const { return FShape; }
  void SetShape(TBevelShape Value);
  TBevelStyle GetStyle() const { return FStyle; }
  void SetStyle(TBevelStyle Value);

 protected:
  void Paint() override;

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

enum TShapeType : uint8_t { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
  PLAT_DECLARE_CLASS(TShape, TGraphicControl)
  explicit TShape(TComponent* AOwner);
  ~TShape() override;
  TShapeType GetShape() const { return FShape; }
  void SetShape(TShapeType Value);
  // The figure's outline and inside; a change repaints.
  TPen* GetPen() const { return FPen; }
  void SetPen(TPen* Value);
  TBrush* GetBrush() const { return FBrush; }
  void SetBrush(TBrush* Value);
  // Repaints after a change of the pen or brush.
  void StyleChanged(TObject* Sender);

 protected:
  void Paint() override;

 private:
  TShapeType FShape = stRectangle;
  TPen* FPen;
  TBrush* FBrush;
};

// Shows a picture: at the top left, centred or stretched; with AutoSize the
// control takes the picture's size. Any change of the picture repaints.
class TImage : public TGraphicControl {
  PLAT_DECLARE_CLASS(TImage, TGraphicControl)
  explicit TImage(TComponent* AOwner);
  ~TImage() override;

  TPicture* GetPicture() const { return FPicture; }
  void SetPicture(TPicture* Value);
  bool GetCenter() const { return FCenter; }
  void SetCenter(bool Value);
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool GetIncrementalDisplay() const { return FIncrementalDisplay; }
  void SetIncrementalDisplay(bool Value) { FIncrementalDisplay = Value; }
  // The canvas of the picture's bitmap (one is made when the picture is
  // empty); raises EInvalidOperation for a picture of another kind.
  TCanvas* GetCanvas();
  // Where the picture is drawn, in the control's coordinates.
  TRect DestRect();

  TNotifyEvent OnProgress;

 protected:
  void Paint() override;
  bool CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;
  virtual void PictureChanged(TObject* Sender);
  HPALETTE GetPalette() override;

 private:
  TPicture* FPicture;
  bool FCenter = false;
  bool FStretch = false;
  bool FTransparent = false;
  bool FIncrementalDisplay = false;
  bool FDrawing = false;
};

// A surface for OnPaint: the canvas comes clipped to what needs painting,
// in the paint box's own coordinates.
class TPaintBox : public TGraphicControl {
  PLAT_DECLARE_CLASS(TPaintBox, TGraphicControl)
  explicit TPaintBox(TComponent* AOwner);

  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
};

// The unit that registers the panels, pictures and the scroll box.
const TUnitInfo* ExtCtrlsUnit();

}  // namespace plat
