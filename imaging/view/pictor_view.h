// TPictorView: the image library's zooming and scrolling picture control.
// It keeps a list of layers, each a TPxBitmap; the current layer's bitmap
// is the image an attached TPictorIO reads into and an attached
// TPictorProc edits. While LegacyBitmap is on (the default) the image's
// pixels live in a platform TBitmap the view also hands out. Everything
// that changes the image, the zoom or the client size ends in Update,
// which fits the zoom, keeps the selection mask at the image's size,
// clamps the origin, sets the window scroll bars and lays the image out.
//
// Implemented in pictor_view.cpp (construction, image access, layers,
// Update, messages), pictor_view_geometry.cpp (zoom, origin, scroll bars,
// layout and the mapping between client and image coordinates) and
// pictor_view_selection.cpp (the selection outline, mask and ants step)
// and pictor_view_mouse.cpp (what the mouse and the keys do).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/core/imaging_core_fwd.h"
#include "imaging/core/px_types.h"
#include "imaging/core/px_view.h"
#include "imaging/io/imaging_io_fwd.h"
#include "platform/forms/forms_fwd.h"
#include "platform/forms/std_edits.h"
#include "platform/media/media_fwd.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {

class TPxTransitionEffects;
enum TPxTransitionType : uint8_t;

enum TPxBackgroundStyle : uint8_t {
  pxbsSolid,
  pxbsHorizontal,
  pxbsVertical,
  pxbsFDiagonal,
  pxbsBDiagonal,
  pxbsCross,
  pxbsDiagCross,
  pxbsChessboard,
  pxbsDiagonals,
  pxbsCropped,
  pxbsCropShadow,
};

// What selection coordinates are counted in.
enum TPxSelectionBase : uint8_t { pxsbClientArea, pxsbBitmap };

enum TPxMouseInteractItem : uint8_t {
  miZoom,
  miScroll,
  miSelect,
  miSelectPolygon,
  miSelectCircle,
  miSelectZoom,
  miSelectMagicWand,
  miSelectLasso,
};
using TPxMouseInteract = TSet<TPxMouseInteractItem>;

enum TPxSelectionOption : uint8_t {
  pxsoAnimated,
  pxsoSizeable,
  pxsoMoveable,
  pxsoFilled,
  pxsoCutBorders,
  pxsoMarkOuter,
  pxsoCanScroll,
};
using TPxSelectionOptions = TSet<TPxSelectionOption>;

// Change is 0 after a scroll and 1 after a zoom change.
using TViewChangeEvent = TEvent<void(TObject* Sender, Integer Change)>;
using TPxMouseInResizingGripEvent = TEvent<void(TObject* Sender, Integer Grip)>;
// The handler may change the zoom about to be set; the current zoom
// cancels it.
using TPxZoomEvent = TEvent<void(TObject* Sender, double& ZoomVal)>;

// The views' cursors, registered with the screen by number.
enum : TCursor {
  crPxZoomOut = 1778,
  crPxZoomIn,
  crPxCross,
  crPxEraser,
  crPxHand,
  crPxPen,
  crPxCross1,
  crPxCross3,  // a view's default cursor
  crPxMoveNWSE,
  crPxMoveNS,
  crPxMoveNESW,
  crPxMoveWE,
  crPxMove,
  crPxCross3Plus,
  crPxCross3Minus,
  crPxCross2,
  crPxCross2Plus,
  crPxCross2Minus,
};

// One layer of a view: a bitmap, shown or not, drawn with a transparency
// (255 opaque).
class TPxLayer : public TObject {
  PLAT_DECLARE_CLASS(TPxLayer, TObject)
  // With Share the layer takes Source itself; otherwise a new empty image
  // of Source's size, kind and storage (a new platform bitmap when Source
  // keeps its pixels in one). The layer owns its bitmap either way.
  TPxLayer(TPxBitmap* Source, bool Share);
  // Frees an owned bitmap, and first the platform bitmap it wraps.
  ~TPxLayer() override;
  TPxLayer(const TPxLayer&) = delete;
  TPxLayer& operator=(const TPxLayer&) = delete;

  TPxBitmap* Bitmap = nullptr;
  bool OwnsBitmap = true;
  bool Visible = true;
  Integer Transparency = 255;
};

// The steps of one window scroll bar; -1 amounts mean one line unit and one
// client size.
class TPxScrollBarParams : public TObject {
  PLAT_DECLARE_CLASS(TPxScrollBarParams, TObject)
  Integer LineAmount = -1;
  Integer PageAmount = -1;
  // Dragging the thumb scrolls at once; off, only its release does.
  bool ThumbTracking = true;
};

// What the wheel does: WheelAction 0 the platform's own handling, 1 a
// vertical scroll, 2 a zoom; StepKind 0 absolute (pixels or zoom points),
// 1 relative (percent of the client height or of the zoom); ZoomAnchor 0
// the view's centre, 1 the pointer.
class TPxMouseWheelParams : public TObject {
  PLAT_DECLARE_CLASS(TPxMouseWheelParams, TObject)
  bool Reverse = false;
  Byte WheelAction = 2;
  Byte StepKind = 1;
  Integer StepValue = 8;
  Byte ZoomAnchor = 0;
};

// One selection outline: polygons in image coordinates split by
// separator points, and how its ants are drawn.
struct TPxSelectionOutline {
  std::vector<TPoint> Points;
  TColor Color1 = 0;
  TColor Color2 = 0xFFFFFF;
  bool Animated = true;
  bool Sizeable = true;
  bool Visible = false;
  Integer Phase = 0;
  Integer DashCounter = 0;
  TCanvas* Canvas = nullptr;  // the view's
  // Smallest and largest point coordinates.
  Integer X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  // Exactly four points whose four edges, the closing one included, turn
  // between horizontal and vertical.
  bool IsRectangle() const;
};

class TPictorView : public TPxView {
  PLAT_DECLARE_CLASS(TPictorView, TPxView)
  explicit TPictorView(TComponent* AOwner);
  ~TPictorView() override;

  // --- Image access --------------------------------------------------------------
  // The platform bitmap holding the pixels while LegacyBitmap is on, else nil.
  TBitmap* GetBitmap() override { return FLegacyTBitmap; }
  TPxBitmap* GetPxBitmap() override { return FCurrent; }
  // The current image's alpha channel, made wholly opaque on first use.
  TPxBitmap* GetAlphaChannel() override;
  bool HasAlphaChannel() override;
  // With Merge, a 24-bit image is first blended onto Background by its
  // alpha; the channel is freed in any case.
  void DropAlphaChannel(bool Merge) override;
  // At most 1 x 1 pixels.
  virtual bool IsEmpty();
  // The view's own input/output and processing components, made and
  // attached on first use.
  TPictorIO* GetIO();
  TPictorProc* GetProc();
  // Fills the image with Background and drops its alpha channel.
  void FillWithBackground();
  // nil fills with Background; a view's image, Background and resolution,
  // or a platform bitmap's pixels (as 1-bit or 24-bit) are copied; other
  // sources are ignored.
  void Assign(TPersistent* Source) override;
  void SetBackground(TColor Color) override;
  // Fires OnImageChange.
  void ImageChange() override;

  // --- Paint lock ------------------------------------------------------------------
  // While locked the view draws nothing.
  void BeginPaintLock() override { ++FLockCount; }
  // Unlocks once (never below 0) and, when no lock is left, runs Update.
  Integer EndPaintLock() override;
  Integer EndPaintLockQuiet() override;
  Integer GetPaintLockCount() const { return FLockCount; }

  // --- Layers ------------------------------------------------------------------------
  Integer GetLayerCount() const { return static_cast<Integer>(FLayers.size()); }
  TPxLayer* GetLayer(Integer Index) const { return FLayers.at(size_t(Index)).get(); }
  Integer GetCurrentLayer() const { return FCurrentLayer; }
  // Ignored outside the list.
  virtual void SelectLayer(Integer Index);
  // The legacy bitmap re-attached (its size or format may have changed),
  // the current image stored in its layer, the common size taken.
  void SyncLayers();
  Integer GetCommonWidth() const { return FCommonWidth; }
  Integer GetCommonHeight() const { return FCommonHeight; }
  bool GetLegacyBitmap() const { return FLegacyBitmap; }
  // Moves the pixels into or out of a platform bitmap; listeners are told.
  virtual void SetLegacyBitmap(bool Value);

  // --- Update and layout ------------------------------------------------------------
  // Brings fit, selection mask, origin, scroll bars and layout up to date
  // and invalidates; nothing while the component is loading, reading,
  // writing or going.
  void Update() override;
  // While read from a form description the image takes the control's size.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  // Fires OnViewChange.
  virtual void ViewChange(Integer Change);
  // The client size when the view sits in a window, else 50.
  virtual Integer GetViewWidth();
  virtual Integer GetViewHeight();
  // A parent form or a parent window handle.
  virtual bool HasParentWindow();

  // --- Geometry ----------------------------------------------------------------------
  double GetZoom() const { return FZoom; }
  // Keeps the image point at the client's centre there (the origin is
  // clamped against the maximum of the old zoom, then by Update against the
  // new one). Values <= 0 and the current zoom are ignored.
  void SetZoom(double Value);
  // Zooms so that the image point under the client point (X, Y) ends at the
  // client's centre.
  void ZoomAt(Integer X, Integer Y, double Value);
  // Zooms so that the selection's bounding box fills the control.
  void ZoomToSelection();
  // Each coordinate clamped to 0 .. its maximum; a change repaints, tells
  // OnViewChange (0) and moves the scroll bars.
  void SetViewOrigin(Integer X, Integer Y);
  // As SetViewOrigin for one coordinate, but a value other than the current
  // one repaints even when the clamp gives the old value back.
  void SetViewOriginX(Integer X);
  void SetViewOriginY(Integer Y);
  // The distance of one scroll line: max(trunc(zoom / 100), 1).
  Integer GetLineUnit() const;
  // The zoom that fits the layers into the control's outer size, less the
  // background style's margins; 100 when the image has no size.
  double GetFitZoom();
  void Fit();
  Integer GetViewOriginX() const { return FViewX; }
  Integer GetViewOriginY() const { return FViewY; }
  // The largest origin the zoomed image allows in the client.
  void GetMaxOrigin(Integer& MaxX, Integer& MaxY);
  bool IsScrollable();
  Integer GetOffsetX() const { return FOffsetX; }
  Integer GetOffsetY() const { return FOffsetY; }
  Integer GetExtentX() const { return FExtentX; }
  Integer GetExtentY() const { return FExtentY; }
  Integer GetZoomedWidth() const { return FZoomedWidth; }
  Integer GetZoomedHeight() const { return FZoomedHeight; }
  // The part of the image drawn and the size it is drawn at, as the last
  // ComputeVisibleRect left them.
  TRect GetVisibleSource() const { return Bounds(FSrcX, FSrcY, FSrcWidth, FSrcHeight); }
  Integer GetDestinationWidth() const { return FDstWidth; }
  Integer GetDestinationHeight() const { return FDstHeight; }
  const std::vector<Integer>& GetScreenToImageXTable() const { return FScreenToImageXTable; }
  const std::vector<Integer>& GetImageToScreenXTable() const { return FImageToScreenXTable; }
  // Client to image and back, through the mapping tables where they reach.
  Integer ScreenToImageX(Integer X);
  Integer ScreenToImageY(Integer Y);
  Integer ImageToScreenX(Integer X);
  Integer ImageToScreenY(Integer Y);
  // The part of the image shown and the size it is shown at, and the
  // mapping tables for them.
  void ComputeVisibleRect();
  virtual void BuildMappingTables();
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  virtual void SetScrollBars(TScrollStyle Value);
  bool GetHorzScrollBarShown() const { return FHorzShown; }
  bool GetVertScrollBarShown() const { return FVertShown; }
  TPxScrollBarParams* GetHorzScrollBarParams() const { return FHorzParams.get(); }
  TPxScrollBarParams* GetVertScrollBarParams() const { return FVertParams.get(); }
  TPxMouseWheelParams* GetMouseWheelParams() const { return FWheelParams.get(); }

  // --- Painting ----------------------------------------------------------------------
  // Copies the client from the off-screen bitmap, rendering it first when
  // it is out of date; nothing is drawn while locked, but the ants step and
  // OnPaint still run. A failure is reported to the debug output and
  // swallowed, so the client keeps what it showed.
  void Paint() override;
  // Refreshes one client rectangle from the off-screen bitmap.
  void PaintOffscreen(const TRect& Rect);
  // Renders the background, the visible layers, the selection's fill and
  // the pixel grid into a pf24bit bitmap of the client's size; RowTable
  // (Dest's rows, top first) and ClipRect (inclusive) may be nil. An empty
  // image or an alpha channel of another size leaves Dest untouched.
  virtual void PaintTo(TBitmap* Dest, Byte* const* RowTable, const TRect* ClipRect);
  // One background style over (0, 0, Width, Height) around the image
  // rectangle (right and bottom exclusive).
  static void DrawBackground(bool Designing, TCanvas* Canvas, TPxBackgroundStyle Style,
                             TBrushStyle ChessBrushStyle, Integer ChessSize, Integer ImageLeft,
                             Integer ImageTop, Integer ImageRight, Integer ImageBottom,
                             Integer Width, Integer Height, TColor Color);
  bool GetPixelGrid() const { return FPixelGrid; }
  // Inverted lines around every image pixel from zoom 400 on.
  void SetPixelGrid(bool Value);
  Integer GetDelayedFilterCount() const { return FDelayedFilterCount; }

  // --- Selection ---------------------------------------------------------------------
  // Coordinates are client pixels while SelectionBase is pxsbClientArea and
  // image pixels with pxsbBitmap; Op 0 replaces the selection, 1 adds to it.
  bool SupportsSelection() override { return true; }
  bool HasSelection() override { return FSelectionExists; }
  TPxMask* GetSelectionMask() override { return FSelectionMask.get(); }
  const TPoint* GetSelectionPoints() override;
  Integer GetSelectionPointCount() override;
  // Mask size, outline, flags and mask rows, little-endian without header.
  void SaveSelectionToStream(TStream* Stream) override;
  // False, with the selection as it was, for a stream of another image
  // size (after reading its size) and for a short or inconsistent one.
  bool LoadSelectionFromStream(TStream* Stream) override;
  // The selection-undo stack; popping an empty one answers False.
  void PushSelection();
  bool PopSelection();
  Integer GetSelectionUndoCount() const { return static_cast<Integer>(FSelectionUndo.size()); }
  // Removes the selection: outline, mask bits and the drawing states.
  void Deselect();
  // A rectangle (client or image coordinates as SelectionBase says): Op 0
  // replaces the selection, 1 adds to it. A zero width or height does
  // nothing.
  void Select(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer Op);
  void SelectRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer Op, bool Square);
  // The mask filled from every polygon of the outline; an empty result
  // removes the selection.
  void EndSelect();
  // A polygon point; from the third point on the mask follows the outline.
  void AddSelPoint(Integer X, Integer Y);
  // A point of the polygon being drawn (client points clamped to the image).
  void AddPolygonPoint(Integer X, Integer Y);
  // Mode 0 selects the outline of the region of similar colour around the
  // seed, 1 fills that region, 2 every pixel of similar colour. A seed
  // outside the image is ignored.
  void SelectMagicWand(Integer X, Integer Y, Integer Op);
  // Moves the selection by image pixels: a rectangle's outline (its mask
  // follows when the drag ends), or the mask and outline of any other
  // shape. Without pxsoCutBorders the move stops at the image's border.
  Integer MoveSelection(Integer Code, Integer DX, Integer DY);
  // Drags a rectangle's grip to the client point; Proportional keeps the
  // shape the rectangle had when the drag began. Answers the grip, which
  // flips when the drag crosses the opposite side.
  Integer ResizeByGrip(Integer Grip, Integer X, Integer Y, bool Proportional);
  // The grip (0..3 corners, 4..7 left, right, top, bottom edge) under a
  // client point, or -1.
  Integer GetGripAt(Integer X, Integer Y, TShiftState Shift);
  // 0 when the client point lies on a moveable selection, else -1.
  Integer GetMoveCode(Integer X, Integer Y, TShiftState Shift);
  void ShowSelection(bool RedrawAnts);
  void HideSelection(bool Repaint);
  void ClearOutline();
  void AddSeparator();
  void AddPoint(Integer X, Integer Y);
  // Removes the last polygon of the outline with its separator.
  void RemoveLastPolygon();
  // Removes the last point and the separators it leaves at the end.
  void DropTrailingPoints();
  Integer GetMagicWandTolerance() const { return FWandTolerance; }
  void SetMagicWandTolerance(Integer Value) { FWandTolerance = Value; }
  Integer GetMagicWandMode() const { return FWandMode; }
  void SetMagicWandMode(Integer Value) { FWandMode = Value; }
  bool GetMagicWandMaxFilter() const { return FWandMaxFilter; }
  void SetMagicWandMaxFilter(bool Value) { FWandMaxFilter = Value; }
  // The selection's bounding box, inclusive: the outline's while a shape is
  // drawn, a grip dragged or a rectangle moved, otherwise the mask's.
  Integer GetSelectionLeft() const;
  Integer GetSelectionTop() const;
  Integer GetSelectionRight() const;
  Integer GetSelectionBottom() const;
  // The outline's points and state.
  TPxSelectionOutline* GetCurrentOutline() const { return FCurrentOutline; }
  // The marching-ants step: ants phases on a timer tick, the timer kept
  // running while countdowns or animated outlines need it, the countdowns
  // lowered (the delayed filter's end runs Update).
  void DrawAnts(TObject* Sender, bool LockedTest);
  TTimer* GetAntsTimer() const { return FAntsTimer; }
  Integer GetAntsPhase() const { return FAntsPhase; }

  // --- Mouse and keys ----------------------------------------------------------------
  // While a drag lies outside the image area, scrolls toward the pointer
  // until it is back over the image or the origin stops; true when it
  // scrolled.
  bool AutoScrollDrag();
  // The line from the pointer to the polygon's last point, inverted, so a
  // second drawing takes it away.
  void DrawRubberLine();
  // The screen's cursor set for a drag and given back afterwards.
  void PushScreenCursor(TCursor Cursor);
  void PopScreenCursor();

  // --- Properties --------------------------------------------------------------------
  bool GetCenter() const { return FCenter; }
  void SetCenter(bool Value);
  bool GetAutoFit() const { return FAutoFit; }
  void SetAutoFit(bool Value) { FAutoFit = Value; }
  bool GetAutoStretch() const { return FAutoStretch; }
  void SetAutoStretch(bool Value) { FAutoStretch = Value; }
  bool GetAutoShrink() const { return FAutoShrink; }
  void SetAutoShrink(bool Value) { FAutoShrink = Value; }
  TResampleFilter GetZoomFilter() const { return FZoomFilter; }
  void SetZoomFilter(TResampleFilter Value);
  bool GetDelayZoomFilter() const { return FDelayZoomFilter; }
  void SetDelayZoomFilter(bool Value) { FDelayZoomFilter = Value; }
  bool GetEnableAlphaChannel() const { return FEnableAlphaChannel; }
  void SetEnableAlphaChannel(bool Value);
  TPxBackgroundStyle GetBackgroundStyle() const { return FBackgroundStyle; }
  void SetBackgroundStyle(TPxBackgroundStyle Value);
  TPxSelectionOptions GetSelectionOptions() const { return FSelectionOptions; }
  void SetSelectionOptions(TPxSelectionOptions Value);
  TPxSelectionBase GetSelectionBase() const { return FSelectionBase; }
  void SetSelectionBase(TPxSelectionBase Value) { FSelectionBase = Value; }
  TPxMouseInteract GetMouseInteract() const { return FMouseInteract; }
  // Items that cannot work together are dropped: the newly added item
  // decides which stay. A polygon being drawn is finished first.
  virtual void SetMouseInteract(TPxMouseInteract Value);
  // Alt's part (square shapes, proportional grips, 45-degree edges) without
  // Alt held.
  bool GetForceSnap() const { return FForceSnap; }
  void SetForceSnap(bool Value) { FForceSnap = Value; }
  bool GetDoubleBuffer() const { return FDoubleBuffer; }
  void SetDoubleBuffer(bool Value) { FDoubleBuffer = Value; }
  // The view's own cursor, applied to the control.
  TCursor GetViewCursor() const { return FViewCursor; }
  void SetViewCursor(TCursor Value);
  virtual TPxProgressEvent GetOnProgress() const { return FOnProgress; }
  // Also given to the view's own input/output and processing components.
  virtual void SetOnProgress(TPxProgressEvent Value);
  HDRAWDIB GetDrawDibHandle() const { return FDrawDib; }
  TPxTransitionEffects* GetTransitionEffects() const { return FTransition.get(); }
  // Animates from Source (what showed before) to the view's own picture as
  // it paints now.
  void RunTransition(TBitmap* Source, TPxTransitionType Effect, Integer Duration);

  TViewChangeEvent OnViewChange;
  TNotifyEvent OnImageChange;
  TNotifyEvent OnSelectionChange;
  TNotifyEvent OnSelectionChanging;
  TNotifyEvent OnBeforeSelectionChange;
  TNotifyEvent OnMouseInSel;
  TNotifyEvent OnPaint;
  TPxMouseInResizingGripEvent OnMouseInResizingGrip;
  TPxZoomEvent OnZoomIn;
  TPxZoomEvent OnZoomOut;

 protected:
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  // Palettes are not realised here: the view only repaints.
  bool PaletteChanged(bool Foreground) override;

 private:
  bool UpdateAllowed();
  // Steps of Update.
  void AutoFitZoom();
  void LayoutView();
  // Clamps the origin and shows, hides and sets both window scroll bars.
  void SetScrollBarsState();
  void SetScrollBarState(Integer Bar, Integer Max, Integer ViewSize, Integer Origin, double& Scale,
                         bool& Shown);
  void StoreZoom(double Value);
  void GetMargins(Integer& MX, Integer& MY);
  void FreeMappingTables();
  bool OutlineInUse() const;
  void MoveOutline(Integer DX, Integer DY, bool CutBorders);
  // One line of ants from (X1, Y1) to before (X2, Y2).
  void DrawAntsLine(TPxSelectionOutline& Outline, Integer X1, Integer Y1, Integer X2, Integer Y2);
  void DrawGrips(TPxSelectionOutline& Outline);
  // A scroll message's new origin, or the wheel's.
  void ScrollMessage(bool Vertical, Integer Code, Integer ThumbPos);
  void MouseWheelMessage(TMessage& Message);
  // The countdowns a move of the view starts.
  void StartCountdowns();
  void SetScrollPositions();
  void DrawLayersBackground(TBitmap* Dest, const TRect* ClipRect);

  // Image and layers.
  TPxBitmap* FCurrent = nullptr;
  std::vector<std::unique_ptr<TPxLayer>> FLayers;
  Integer FCurrentLayer = 0;
  Integer FCommonWidth = 0;
  Integer FCommonHeight = 0;
  TBitmap* FLegacyTBitmap = nullptr;
  bool FLegacyBitmap = true;
  Integer FSeenWidth = 0;
  Integer FSeenHeight = 0;
  bool FDestroyingView = false;
  // Update runs again when the scroll bars change the client size; the
  // depth keeps a size that never settles from recursing without end.
  Integer FUpdateDepth = 0;

  // Geometry.
  double FZoom = 100;
  double FZoomD100 = 1;
  double FZoom100 = 1;
  Integer FViewX = 0;
  Integer FViewY = 0;
  Integer FOffsetX = 0;
  Integer FOffsetY = 0;
  Integer FExtentX = 0;
  Integer FExtentY = 0;
  Integer FZoomedWidth = 0;
  Integer FZoomedHeight = 0;
  Integer FSrcX = 0, FSrcY = 0, FSrcWidth = 0, FSrcHeight = 0;
  Integer FDstWidth = 0, FDstHeight = 0;
  std::vector<Integer> FScreenToImageXTable;
  std::vector<Integer> FScreenToImageYTable;
  std::vector<Integer> FImageToScreenXTable;
  std::vector<Integer> FImageToScreenYTable;
  double FHorzScale = 1;
  double FVertScale = 1;
  bool FHorzShown = false;
  bool FVertShown = false;
  bool FScrollBarsAlwaysVisible = false;
  double FImageSizeAddend = 0.5;
  std::unique_ptr<TPxScrollBarParams> FVertParams;
  std::unique_ptr<TPxScrollBarParams> FHorzParams;
  std::unique_ptr<TPxMouseWheelParams> FWheelParams;
  TScrollStyle FScrollBars = ssBoth;
  bool FCenter = true;
  bool FAutoFit = false;
  bool FAutoStretch = false;
  bool FAutoShrink = false;

  // Painting.
  std::unique_ptr<TBitmap> FOffscreen;
  std::vector<Byte*> FRowTable;
  bool FOffscreenOutOfDate = true;
  bool FRepaintAll = true;
  HDRAWDIB FDrawDib = nullptr;
  Integer FLockCount = 0;
  Integer FDelayedFilterCount = 0;
  Integer FSettleCount = 0;
  Integer FChessSize = 16;
  TBrushStyle FChessBrushStyle = bsSolid;
  bool FPixelGrid = false;
  TPxBackgroundStyle FBackgroundStyle = pxbsSolid;
  TResampleFilter FZoomFilter = rfNone;
  TResampleFilter FSavedZoomFilter = rfNone;
  bool FDelayZoomFilter = false;
  bool FEnableAlphaChannel = false;
  bool FDoubleBuffer = true;

  // Selection.
  std::unique_ptr<TPxMask> FSelectionMask;
  std::vector<std::unique_ptr<TPxSelectionOutline>> FOutlines;
  TPxSelectionOutline* FCurrentOutline = nullptr;
  bool FSelectionExists = false;
  bool FPolygonSelecting = false;
  bool FLassoSelecting = false;
  bool FRectSelecting = false;
  bool FCircleSelecting = false;
  bool FMovingRect = false;
  Integer FGrip = -1;
  Integer FMoving = -1;
  // The outline's box when the grip drag began.
  Integer FGripX1 = 0, FGripY1 = 0, FGripX2 = 0, FGripY2 = 0;
  TTimer* FAntsTimer = nullptr;
  Integer FAntsPhase = 0;
  TColor FAntsColor1 = 0;
  TColor FAntsColor2 = 0xFFFFFF;
  TColor FGripPenColor = 0;
  TColor FGripBrushColor = 0xFFFFFF;
  TBrushStyle FGripBrushStyle = bsSolid;
  Integer FGripSize = 5;
  bool FMiddleGrips = true;
  bool FHideAntsWhileSettling = true;
  bool FAntsSuspended = false;
  Integer FWandTolerance = 15;
  Integer FWandMode = 0;
  bool FWandMaxFilter = false;
  TPxSelectionOptions FSelectionOptions;
  TPxSelectionBase FSelectionBase = pxsbClientArea;
  std::vector<std::unique_ptr<TMemoryStream>> FSelectionUndo;

  // Interaction.
  // A client point kept inside the image area.
  Integer ClampToImageX(Integer X) const;
  Integer ClampToImageY(Integer Y) const;
  bool Snaps(TShiftState Shift) const;
  // The pointer positions follow a scroll of the view.
  void OffsetMousePoints(Integer DX, Integer DY);
  void DoubleClickMessage(TMessage& Message);
  void CircleMove(TShiftState Shift, Integer X, Integer Y);
  void ClickZoom(TMouseButton Button, Integer X, Integer Y);
  Integer FDownX = 0, FDownY = 0;
  Integer FLastX = 0, FLastY = 0;
  Integer FPrevX = 0, FPrevY = 0;
  Integer FDownOriginX = 0, FDownOriginY = 0;
  size_t FDownCount = 0;
  TResampleFilter FDownZoomFilter = rfNone;
  TCursor FSavedScreenCursor = 0;
  bool FScreenCursorPushed = false;
  TPxMouseInteract FMouseInteract;
  TCursor FViewCursor = crPxCross3;
  bool FForceSnap = false;

  // Components.
  TPictorIO* FIO = nullptr;
  TPictorProc* FProc = nullptr;
  std::unique_ptr<TPxTransitionEffects> FTransition;
  TPxProgressEvent FOnProgress;
};

// The unit that registers the views' published properties and classes,
// reads the screen's resolution and edge sizes and registers the views'
// cursors; it uses the image core's unit.
const TUnitInfo* ImagingViewUnit();
// The screen metrics the unit read at start-up (SM_CXEDGE, SM_CYEDGE).
Integer ViewEdgeX();
Integer ViewEdgeY();

}  // namespace imaging
