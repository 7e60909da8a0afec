// The views' unit: screen metrics, cursors, and the published properties
// of the picture view and the compound picture component (the thumbnail
// view's are in thumbnail_view_register.cpp).
#include <any>
#include <typeinfo>

#include "imaging/core/pictor_proc.h"
#include "imaging/core/px_utils.h"
#include "imaging/view/io_previews.h"
#include "imaging/view/pictor.h"
#include "imaging/view/pictor_view.h"
#include "imaging/view/thumbnail_view_internal.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/published.h"
#include "platform/rtl/resources.h"
#include "platform/user/metrics.h"
#include "platform/user/paint.h"

// Declares the imaging_view resources; their unit, res::ResourcesUnit_imaging_view(), is one of
// the dependencies in ImagingViewUnit below.
PLAT_DECLARE_RESOURCES(imaging_view)

namespace imaging {

namespace {

// Edge sizes in pixels: 2 until StartImagingView replaces them with the system's 3-D edge metrics.
// ViewEdgeX and ViewEdgeY return them to code outside this file.
Integer EdgeX = 2;
Integer EdgeY = 2;

// Each table pairs a type name with its value names. The EnumProperty and SetProperty
// registrations below take one of these tables for each enumerated or set property of the view and
// the component.
const TEnumInfo BackgroundStyleInfo{
    "TPxBackgroundStyle",
    {"pxbsSolid", "pxbsHorizontal", "pxbsVertical", "pxbsFDiagonal", "pxbsBDiagonal", "pxbsCross",
     "pxbsDiagCross", "pxbsChessboard", "pxbsDiagonals", "pxbsCropped", "pxbsCropShadow"}};
const TEnumInfo SelectionBaseInfo{"TPxSelectionBase", {"pxsbClientArea", "pxsbBitmap"}};
const TEnumInfo ScrollStyleNames{"TScrollStyle",
                                 {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}};
const TEnumInfo ResampleFilterInfo{
    "TResampleFilter",
    {"rfNone", "rfTriangle", "rfHermite", "rfBell", "rfBSpline", "rfLanczos3", "rfMitchell",
     "rfNearest", "rfLinear", "rfFastLinear", "rfBilinear", "rfBicubic"}};
const TEnumInfo MouseInteractInfo{
    "TPxMouseInteractItem",
    {"miZoom", "miScroll", "miSelect", "miSelectPolygon", "miSelectCircle", "miSelectZoom",
     "miSelectMagicWand", "miSelectLasso"}};
const TEnumInfo SelectionOptionInfo{"TPxSelectionOption",
                                    {"pxsoAnimated", "pxsoSizeable", "pxsoMoveable", "pxsoFilled",
                                     "pxsoCutBorders", "pxsoMarkOuter", "pxsoCanScroll"}};
const TEnumInfo MsgLanguageNames{
    "TMsgLanguage",
    {"msSystem", "msEnglish", "msItalian", "msGerman", "msSpanish", "msFrench", "msPortuguese",
     "msGreek", "msRussian", "msDutch", "msSwedish", "msPolish", "msUser"}};
const TEnumInfo IOPreviewsParamsInfo{"TIOPreviewsParamsItems",
                                     {"ioppDefaultLockPreview", "ioppApplyButton"}};
const TEnumInfo MeasureUnitInfo{
    "TPxDialogsMeasureUnit",
    {"pxduInches", "pxduCm", "pxduSelectableDefInches", "pxduSelectableDefCm"}};

using V = TPictorView;

// Publishes the view's properties and events, each with its accessors and default, then registers
// the class so it can be found by name.
void RegisterView() {
  // The last argument of each entry is the default it records. For example, SelectionOptions
  // defaults to the four options animated, sizeable, moveable and can-scroll, MouseInteract to the
  // empty set, and Cursor to crPxCross3.
  RegisterProperties(
      TPictorView::StaticClass(),
      {
          BooleanProperty<V>("LegacyBitmap", &V::GetLegacyBitmap, &V::SetLegacyBitmap, true),
          BooleanProperty<V>("DoubleBuffer", &V::GetDoubleBuffer, &V::SetDoubleBuffer, true),
          EnumProperty<V, TResampleFilter>("ZoomFilter", ResampleFilterInfo, &V::GetZoomFilter,
                                           &V::SetZoomFilter, rfNone),
          EnumProperty<V, TScrollStyle>("ScrollBars", ScrollStyleNames, &V::GetScrollBars,
                                        &V::SetScrollBars, ssBoth),
          EventProperty<V>("OnViewChange", &V::OnViewChange),
          EventProperty<V>("OnImageChange", &V::OnImageChange),
          SetProperty<V, TPxSelectionOption>(
              "SelectionOptions", SelectionOptionInfo, &V::GetSelectionOptions,
              &V::SetSelectionOptions,
              TPxSelectionOptions{pxsoAnimated, pxsoSizeable, pxsoMoveable, pxsoCanScroll}),
          BooleanProperty<V>("Center", &V::GetCenter, &V::SetCenter, true),
          SetProperty<V, TPxMouseInteractItem>("MouseInteract", MouseInteractInfo,
                                               &V::GetMouseInteract, &V::SetMouseInteract,
                                               TPxMouseInteract{}),
          BooleanProperty<V>("AutoFit", &V::GetAutoFit, &V::SetAutoFit, false),
          EnumProperty<V, TPxSelectionBase>("SelectionBase", SelectionBaseInfo,
                                            &V::GetSelectionBase, &V::SetSelectionBase,
                                            pxsbClientArea),
          EnumProperty<V, TPxBackgroundStyle>("BackgroundStyle", BackgroundStyleInfo,
                                              &V::GetBackgroundStyle, &V::SetBackgroundStyle,
                                              pxbsSolid),
          EventProperty<V>("OnSelectionChange", &V::OnSelectionChange),
          EventProperty<V>("OnSelectionChanging", &V::OnSelectionChanging),
          EventProperty<V>("OnMouseInSel", &V::OnMouseInSel),
          BooleanProperty<V>("DelayZoomFilter", &V::GetDelayZoomFilter, &V::SetDelayZoomFilter,
                             false),
          EventProperty<V>("OnPaint", &V::OnPaint),
          BooleanProperty<V>("EnableAlphaChannel", &V::GetEnableAlphaChannel,
                             &V::SetEnableAlphaChannel, false),
          EventProperty<V>("OnMouseInResizingGrip", &V::OnMouseInResizingGrip),
          EventProperty<V>("OnZoomIn", &V::OnZoomIn),
          EventProperty<V>("OnZoomOut", &V::OnZoomOut),
          EventProperty<V, TPxProgressEvent>("OnProgress", &V::GetOnProgress, &V::SetOnProgress),
          BooleanProperty<V>("AutoStretch", &V::GetAutoStretch, &V::SetAutoStretch, false),
          BooleanProperty<V>("AutoShrink", &V::GetAutoShrink, &V::SetAutoShrink, false),
          EventProperty<V>("OnBeforeSelectionChange", &V::OnBeforeSelectionChange),
          IntegerProperty<V>("Cursor", &V::GetViewCursor, &V::SetViewCursor, crPxCross3),
      });
  // StopImagingView undoes this in the reverse order: first the class, then its published
  // properties.
  RegisterClass(TPictorView::StaticClass());
}

// Same scheme for the compound component: its properties with defaults, events with their
// accessors, a font-class property, then the class itself.
void RegisterPictor() {
  using P = TPictor;
  // PreviewFont has no default. ProcPreviewsParams is published as a plain integer with default 0,
  // while IOPreviewsParams is a set that defaults to empty.
  RegisterProperties(
      TPictor::StaticClass(),
      {
          BooleanProperty<P>("AutoUndo", &P::GetAutoUndo, &P::SetAutoUndo, true),
          EnumProperty<P, TMsgLanguage>("MsgLanguage", MsgLanguageNames, &P::GetMsgLanguage,
                                        &P::SetMsgLanguage, msSystem),
          IntegerProperty<P>("ProcPreviewsParams", &P::GetProcPreviewsParams,
                             &P::SetProcPreviewsParams, 0),
          SetProperty<P, TIOPreviewsParamsItems>("IOPreviewsParams", IOPreviewsParamsInfo,
                                                 &P::GetIOPreviewsParams, &P::SetIOPreviewsParams,
                                                 TIOPreviewsParams{}),
          ClassProperty<P, TFont>("PreviewFont", &P::GetPreviewFont, &P::SetPreviewFont),
          BooleanProperty<P>("StreamHeaders", &P::GetStreamHeaders, &P::SetStreamHeaders, false),
          EventProperty<P, TPxPreviewEvent>("OnPreview", &P::GetOnPreview, &P::SetOnPreview),
          EventProperty<P, TPxIOPreviewEvent>("OnIOPreview", &P::GetOnIOPreview,
                                              &P::SetOnIOPreview),
          EnumProperty<P, TPxDialogsMeasureUnit>("DialogsMeasureUnit", MeasureUnitInfo,
                                                 &P::GetDialogsMeasureUnit,
                                                 &P::SetDialogsMeasureUnit, pxduInches),
      });
  RegisterClass(TPictor::StaticClass());
}

// The unit's start-up. It reads the screen's DPI and edge metrics first, then registers the view,
// the compound component and the thumbnail view.
void StartImagingView() {
  // A device context for the whole screen gives the logical pixels per inch on each axis. The
  // ReleaseDC below pairs with this GetDC, and the context is used for nothing else.
  HDC DC = GetDC(nullptr);
  ScreenDpiX = GetDeviceCaps(DC, LOGPIXELSX);
  ScreenDpiY = GetDeviceCaps(DC, LOGPIXELSY);
  ReleaseDC(nullptr, DC);
  // SM_CXEDGE and SM_CYEDGE give the width and height of a 3-D border in pixels. From here on they
  // replace the starting value of 2.
  EdgeX = GetSystemMetrics(SM_CXEDGE);
  EdgeY = GetSystemMetrics(SM_CYEDGE);
  RegisterView();
  RegisterPictor();
  RegisterThumbnailView();
}

// The unit's shutdown, in the reverse order of start-up: the thumbnail view first, then the
// component, then the view. For each class, the class is unregistered before its published
// properties.
void StopImagingView() {
  UnRegisterThumbnailView();
  UnRegisterClass(TPictor::StaticClass());
  UnRegisterPublished(TPictor::StaticClass());
  UnRegisterClass(TPictorView::StaticClass());
  UnRegisterPublished(TPictorView::StaticClass());
}

}  // namespace

// Both return 2 until the unit has started, and the system metrics after that.
Integer ViewEdgeX() { return EdgeX; }
Integer ViewEdgeY() { return EdgeY; }

// The unit's descriptor is built once, on the first call. It names the units it depends on and the
// start and stop routines that the unit system calls.
const TUnitInfo* ImagingViewUnit() {
  static const TUnitInfo Unit{
      "ImagingView", {ImagingCoreUnit(), FormsUnit(), res::ResourcesUnit_imaging_view(), IOPreviewsUnit()}, &StartImagingView, &StopImagingView};
  return &Unit;
}

}  // namespace imaging
