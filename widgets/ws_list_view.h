// The framed list view of the widget set.
// - TWsCustomListView: the platform's list view with a frame painted in the
//   non-client area from the shared framing settings (hot while focused or
//   under the mouse), Color switched between the normal, focus and disabled
//   colours (a disabled list paints every item on DisabledColor), the last
//   report column filling the free width, an owner-drawn column header with
//   a sort arrow in four placements and hot tracking through its subclassed
//   header window, header clicks that sort by that column's text, check-box
//   events that can veto, label editing that starts only on the label when
//   whole rows select, item context menus and pixel wheel scrolling.
// - TWsListView: the same class, published for form descriptions.
// Implemented in ws_list_view.cpp; its properties are registered there too.
#pragma once

#include <cstdint>

#include "platform/forms/list_view.h"
#include "platform/forms/menus.h"
#include "widgets/ws_common.h"
#include "widgets/ws_frame_controller.h"

namespace widgets {

// Where the header shows the sort arrow: nowhere (plain header sections),
// before the caption, at the section's right end, or just after the caption
// (at the right end for right-justified and centred columns).
enum TWsLVHeaderSortDisplayMode : uint8_t {
  hsdmNone,
  hsdmLeftAlign,
  hsdmRightAlign,
  hsdmRightOfText
};

using TWsLVCheckStateChanging =
    TEvent<void(TObject* Sender, TListItem* Item, bool ToBeChecked, bool& AllowChange)>;
using TWsLVOnItemContextMenuEvent =
    TEvent<void(TObject* Sender, TListItem* Item, TPoint& Pos, TPopupMenu*& Menu)>;

// The control's own message: the header is there now, give it its formats.
inline constexpr UINT WM_WSLV_UPDATEHEADER = 0x0400 + 100;

class TWsCustomListView : public TCustomListView {
  PLAT_DECLARE_CLASS(TWsCustomListView, TCustomListView)
  explicit TWsCustomListView(TComponent* AOwner);
  ~TWsCustomListView() override;

  bool GetAlphaSortAll() const { return FAlphaSortAll; }
  void SetAlphaSortAll(bool Value) { FAlphaSortAll = Value; }
  bool GetEditOnRowClick() const { return FEditOnRowClick; }
  void SetEditOnRowClick(bool Value) { FEditOnRowClick = Value; }
  bool GetFillLastColumn() const { return FFillLastColumn; }
  virtual void SetFillLastColumn(bool Value);

  // Color as set from outside is the normal colour; the control itself
  // switches it to FocusColor or DisabledColor (UpdateColors).
  virtual TColor GetColor() const { return TCustomListView::GetColor(); }
  virtual void SetColor(TColor Value);
  TColor GetDisabledColor() const { return Frame().DisabledColor; }
  virtual void SetDisabledColor(TColor Value);
  TColor GetFocusColor() const { return Frame().FocusColor; }
  virtual void SetFocusColor(TColor Value);

  TColor GetFrameColor() const { return Frame().FrameColor; }
  virtual void SetFrameColor(TColor Value);
  TWsFrameController* GetFrameController() const { return FFrameLink.Get(); }
  virtual void SetFrameController(TWsFrameController* Value);
  TColor GetFrameHotColor() const { return Frame().FrameHotColor; }
  virtual void SetFrameHotColor(TColor Value);
  bool GetFrameHotTrack() const { return Frame().FrameHotTrack; }
  // Switching it on also shows the frame and, unless loading, on all four
  // sides.
  virtual void SetFrameHotTrack(bool Value);
  TFrameStyle GetFrameHotStyle() const { return Frame().FrameHotStyle; }
  virtual void SetFrameHotStyle(TFrameStyle Value);
  TSides GetFrameSides() const { return Frame().FrameSides; }
  virtual void SetFrameSides(TSides Value);
  TFrameStyle GetFrameStyle() const { return Frame().FrameStyle; }
  virtual void SetFrameStyle(TFrameStyle Value);
  bool GetFrameVisible() const { return Frame().FrameVisible; }
  // Makes the window again (unless a controller is being assigned).
  virtual void SetFrameVisible(bool Value);
  TFramingPreference GetFramingPreference() const { return Frame().FramingPreference; }
  virtual void SetFramingPreference(TFramingPreference Value);

  bool GetHeaderDefaultDrawing() const { return FHeaderDefaultDrawing; }
  void SetHeaderDefaultDrawing(bool Value);
  TWsLVHeaderSortDisplayMode GetHeaderSortDisplayMode() const { return FHeaderSortDisplayMode; }
  // Common controls older than 4.70 cannot draw the arrow: hsdmNone then.
  void SetHeaderSortDisplayMode(TWsLVHeaderSortDisplayMode Value);
  // The column whose header shows the arrow (-1: none) and its direction.
  Integer GetSortColumn() const { return FSortColumn; }
  void SetSortColumn(Integer Index);
  bool GetSortDescending() const { return FSortDescending; }
  void SetSortDescending(bool Value);
  // The header section under the mouse while styled (-1: none).
  Integer GetHotHeaderItem() const { return FHotHeaderItem; }

  // Color from the state: DisabledColor, FocusColor or the normal colour.
  virtual void UpdateColors();
  virtual void UpdateFrame(bool ChangeMouseOver, bool MouseOver);
  virtual void RepaintFrame();
  // The last report column takes the free client width (at least 5
  // pixels); it is never shrunk.
  virtual void ResizeLastColumn();
  // Visual styles draw the frame instead of the control.
  virtual bool UseStyledFrame();
  bool GetMouseOver() const { return FMouseOver; }

  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void SetViewStyle(TViewStyle Value) override;
  void Loaded() override;
  void Dispatch(TMessage& Message) override;

  TWsLVCheckStateChanging OnCheckStateChanging;
  TLVNotifyEvent OnCheckStateChange;
  TWsLVOnItemContextMenuEvent OnItemContextMenu;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  // Reads the obsolete FrameFlat, FrameFocusStyle and FrameFlatStyle.
  void DefineProperties(TFiler* Filer) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateWnd() override;
  bool IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) override;
  bool CustomDrawItem(TListItem* Item, TCustomDrawState State, TCustomDrawStage Stage) override;
  void ColClick(TListColumn* Column) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) override;
  void KeyDown(Word& Key, TShiftState Shift) override;

  virtual void DoCheckStateChange(TListItem* Item);
  virtual bool DoCheckStateChanging(TListItem* Item, bool ToBeChecked);
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();
  // Pos in client coordinates.
  virtual void ShowContextMenu(const TPoint& Pos);
  virtual void ShowItemContextMenu(const TPoint& Pos);
  virtual void DoItemContextMenu(TListItem* Item, TPoint& Pos, TPopupMenu*& Menu);
  // The header sections' formats from HeaderSortDisplayMode: owner-drawn,
  // or plain text (and image).
  virtual void UpdateHeaderFormats();

 private:
  bool Loading() const;
  TWsFrameSettings& Frame() { return FFrameLink.Frame(); }
  const TWsFrameSettings& Frame() const { return FFrameLink.Frame(); }
  bool StylingActive() const;
  void ResizeLastColumnFor(bool Loading);
  void PaintFrame();
  void HookHeader(HWND Header);
  void UnhookHeader();
  void HeaderWndProc(TMessage& Message);
  void InvalidateHeader(bool Erase);
  void InvalidateHeaderItem(Integer Index);
  void HeaderNotify(TMessage& Message);
  void DrawHeaderSection(const DRAWITEMSTRUCT& Item);
  void DrawSortArrow(TCanvas* Canvas, Integer Index, const TRect& R);
  void NotifyFromList(TMessage& Message);
  void ContextMenuMessage(TMessage& Message);
  void PopupPlain(TPopupMenu* Menu, const TPoint& Pos);

  bool FAlphaSortAll = false;
  bool FEditOnRowClick = false;
  bool FFillLastColumn = true;
  Integer FSortColumn = -1;
  bool FSortDescending = false;
  Integer FLastSorted = -1;

  TWsFrameControllerLink FFrameLink;
  bool FAssigningController = false;
  bool FMouseOver = false;
  bool FLoadedResize = false;

  TWsLVHeaderSortDisplayMode FHeaderSortDisplayMode = hsdmRightOfText;
  bool FHeaderDefaultDrawing = true;
  HWND FHeaderHandle = nullptr;
  WNDPROC FHeaderOldProc = nullptr;
  WNDPROC FHeaderInstance = nullptr;
  Integer FHotHeaderItem = -1;
  bool FHeaderLButtonDown = false;
  Integer FUpdatingHeader = 0;
  TCanvas* FHeaderCanvas;
  TCanvas* FFrameCanvas;

  bool FMenuShown = false;
  bool FRightClick = false;
};

class TWsListView : public TWsCustomListView {
  PLAT_DECLARE_CLASS(TWsListView, TWsCustomListView)
  using TWsCustomListView::TWsCustomListView;
};

}  // namespace widgets
