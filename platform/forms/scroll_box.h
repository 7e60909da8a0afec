// Scrolling containers: TScrollingWinControl keeps its controls' extent as
// the Range of its two window scroll bars (TControlScrollBar, with a
// Margin beyond the farthest control) and moves its controls when a bar's
// Position changes; TScrollBox is the framed control of that kind.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

namespace plat {

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };
using TScrollBarInc = Integer;

class TScrollingWinControl;

class TControlScrollBar : public TPersistent {
  PLAT_DECLARE_CLASS(TControlScrollBar, TPersistent)
  TControlScrollBar(TScrollingWinControl* AControl, TScrollBarKind AKind)
      : FControl(AControl), FKind(AKind) {}
  void Assign(TPersistent* Source) override;

  TScrollBarKind GetKind() const { return FKind; }
  TScrollingWinControl* GetControl() const { return FControl; }
  // A line's step of the arrows.
  TScrollBarInc GetIncrement() const { return FIncrement; }
  void SetIncrement(TScrollBarInc Value) { FIncrement = Value; }
  // Room kept beyond the farthest control when the range follows them.
  Integer GetMargin() const { return FMargin; }
  void SetMargin(Integer Value);
  // How far the contents are scrolled, 0 .. Range - the client size.
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer Value);
  // The extent of the contents; the bar shows while it exceeds the client
  // size. Setting it turns the owner's AutoScroll off.
  Integer GetRange() const { return FRange; }
  void SetRange(Integer Value);
  // The contents follow the thumb while it is dragged.
  bool GetTracking() const { return FTracking; }
  void SetTracking(bool Value) { FTracking = Value; }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  // Whether the window shows this bar now.
  bool IsScrollBarVisible();
  // The position the bar scrolls to at most.
  Integer GetMaxPosition();

 private:
  friend class TScrollingWinControl;
  Integer ClientSize();
  void CalcAutoRange();
  void DoSetRange(Integer Value);
  void ScrollMessage(TMessage& Message);
  void Update();

  TScrollingWinControl* FControl;
  TScrollBarKind FKind;
  TScrollBarInc FIncrement = 8;
  Integer FMargin = 0;
  Integer FPosition = 0;
  Integer FRange = 0;
  bool FTracking = false;
  bool FVisible = true;
};

class TScrollingWinControl : public TWinControl {
  PLAT_DECLARE_CLASS(TScrollingWinControl, TWinControl)
  explicit TScrollingWinControl(TComponent* AOwner);
  ~TScrollingWinControl() override;

  // While set, the ranges follow the controls.
  bool GetAutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value);
  TControlScrollBar* GetHorzScrollBar() const { return FHorzScrollBar; }
  void SetHorzScrollBar(TControlScrollBar* Value) { FHorzScrollBar->Assign(Value); }
  TControlScrollBar* GetVertScrollBar() const { return FVertScrollBar; }
  void SetVertScrollBar(TControlScrollBar* Value) { FVertScrollBar->Assign(Value); }
  // Moves every control by (DeltaX, DeltaY).
  void ScrollBy(Integer DeltaX, Integer DeltaY);
  // Scrolls so that AControl is in the client area.
  void ScrollInView(TControl* AControl);
  void Dispatch(TMessage& Message) override;

 protected:
  friend class TControlScrollBar;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void CreateWnd() override;
  // Both ranges from the controls, then both bars shown as they need.
  void CalcAutoRange();
  void UpdateScrollBars();

  TControlScrollBar* FHorzScrollBar;
  TControlScrollBar* FVertScrollBar;
  bool FAutoScroll = true;
  Integer FUpdatingScrollBars = 0;
};

class TScrollBox : public TScrollingWinControl {
  PLAT_DECLARE_CLASS(TScrollBox, TScrollingWinControl)
  explicit TScrollBox(TComponent* AOwner);
  // bsSingle (a client edge, the default) or bsNone.
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  TBorderStyle FBorderStyle = bsSingle;
};

// Called by the unit that registers the scroll box.
void RegisterScrollBoxProperties();
void UnRegisterScrollBoxProperties();

}  // namespace plat
