/*
 * Implements the core of TPictorView: it builds and tears down its image, layers, timer, outline
 * and helper objects, handles the alpha channel, makes the input/output and processing components
 * on demand, runs the update pipeline and dispatches window messages. FCurrent is always the
 * current layer's image. While LegacyBitmap is on, FLegacyTBitmap is the platform bitmap that
 * image wraps. SyncLayers writes FCurrent back into its layer before any code reads the layers.
 * Update runs its steps in order: sync, auto-fit, mask and alpha resizing on a size change, the
 * scroll bars (which may run Update again), layout and invalidation. Most property setters end in
 * Update.
 */
#include "imaging/view/pictor_view.h"

#include <algorithm>

#include "imaging/core/pictor_proc.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_dib.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/internal/view_cursors.h"
#include "imaging/view/px_transition_effects.h"
#include "platform/forms/control_messages.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/streams.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxLayer, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TPxScrollBarParams, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TPxMouseWheelParams, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TPictorView, TPxView, &NewComponent<TPictorView>)

// --- Layers ------------------------------------------------------------------------------

TPxLayer::TPxLayer(TPxBitmap* Source, bool Share) {
  // A shared layer keeps Source itself. OwnsBitmap stays true, so whoever owns the view must clear
  // it if Source is freed elsewhere.
  if (Share) {
    Bitmap = Source;
    return;
  }
  // The unique_ptr frees the new image if an allocation below throws before the layer takes it.
  auto Made = std::make_unique<TPxBitmap>();
  if (Source->GetTBitmap() != nullptr && Source->GetExternalBitmap()) {
    auto* Pixels = new TBitmap();
    Pixels->SetSize(1, 1);
    Pixels->SetPixelFormat(Source->GetTBitmap()->GetPixelFormat());
    Pixels->SetSize(Source->GetWidth(), Source->GetHeight());
    Made->AttachTBitmap(Pixels, false);
  } else {
    Made->SetLocation(Source->GetLocation());
    Made->Allocate(Source->GetWidth(), Source->GetHeight(), Source->GetPixelFormat());
  }
  Bitmap = Made.release();
}

TPxLayer::~TPxLayer() {
  if (!OwnsBitmap || Bitmap == nullptr) return;
  // The wrapped platform bitmap is fetched before the image is deleted and is freed after it.
  TBitmap* Pixels = Bitmap->GetExternalBitmap() ? Bitmap->GetTBitmap() : nullptr;
  delete Bitmap;
  delete Pixels;
}

// --- Construction and destruction ----------------------------------------------------

TPictorView::TPictorView(TComponent* AOwner) : TPxView(AOwner) {
  // The legacy bitmap starts as 24-bit at the control's size, and the image is wrapped around it.
  FLegacyTBitmap = new TBitmap();
  FLegacyTBitmap->SetPixelFormat(pf24bit);
  FLegacyTBitmap->SetSize(GetWidth(), GetHeight());

  FCurrent = new TPxBitmap();
  FCurrent->AttachTBitmap(FLegacyTBitmap, false);
  FCommonWidth = FCurrent->GetWidth();
  FCommonHeight = FCurrent->GetHeight();
  // Layer 0 shares the current image, so at first both are the same object.
  FLayers.push_back(std::make_unique<TPxLayer>(FCurrent, true));
  FCurrentLayer = 0;

  FTransition = std::make_unique<TPxTransitionEffects>(this);

  FSelectionOptions = {pxsoAnimated, pxsoSizeable, pxsoMoveable, pxsoCanScroll};
  FDrawDib = CallDrawDibOpen();
  LoadViewCursors();
  SetViewCursor(crPxCross3);
  FScrollBars = ssBoth;
  StoreZoom(100);
  SetHeight(105);
  SetWidth(105);
  SetDPI(ScreenDpiX, ScreenDpiY);

  FAntsTimer = new TTimer(this);
  FAntsTimer->SetEnabled(false);
  FAntsTimer->SetInterval(210);
  // Each tick runs the ants step with LockedTest set.
  FAntsTimer->SetOnTimer([this](TObject* Sender) { DrawAnts(Sender, true); });
  FOutlines.push_back(std::make_unique<TPxSelectionOutline>());
  FCurrentOutline = FOutlines.back().get();
  FCurrentOutline->Canvas = GetCanvas();
  // The first outline sets the ants going; the first step with nothing to
  // animate stops them.
  FAntsTimer->SetEnabled(true);

  FOffscreen = std::make_unique<TBitmap>();
  FOffscreen->SetPixelFormat(pf24bit);
  HideSelection(false);

  FVertParams = std::make_unique<TPxScrollBarParams>();
  FHorzParams = std::make_unique<TPxScrollBarParams>();
  FWheelParams = std::make_unique<TPxMouseWheelParams>();

  FSelectionMask = std::make_unique<TPxMask>();
  // The mask and the seen size start at the image's size, so the first Update finds no size change
  // and does not deselect.
  FSelectionMask->Allocate(FCurrent->GetWidth(), FCurrent->GetHeight(), 1);
  FSeenWidth = FCurrent->GetWidth();
  FSeenHeight = FCurrent->GetHeight();
}

TPictorView::~TPictorView() {
  // Marks the view going, so that nothing below runs Update.
  Destroying();
  // Stores FCurrent in its layer, which SelectLayer may have swapped, so the ownership fix near
  // the end finds the right layer.
  SyncLayers();
  FTransition.reset();
  // Each component detaches itself from the view as it goes.
  delete std::exchange(FIO, nullptr);
  delete std::exchange(FProc, nullptr);
  // The legacy bitmap goes before the image that wraps it; the image never
  // touches a platform bitmap it does not own.
  delete std::exchange(FLegacyTBitmap, nullptr);
  TPxBitmap* Current = std::exchange(FCurrent, nullptr);
  delete Current;
  FOffscreen.reset();
  delete std::exchange(FAntsTimer, nullptr);
  FCurrentOutline = nullptr;
  // FCurrentOutline is nulled before the outlines it points into are destroyed.
  FOutlines.clear();
  CallDrawDibClose(FDrawDib);
  FDrawDib = nullptr;
  FVertParams.reset();
  FHorzParams.reset();
  FWheelParams.reset();
  FSelectionMask.reset();
  // The current layer's bitmap went as the current image.
  if (FCurrentLayer >= 0 && FCurrentLayer < GetLayerCount())
    FLayers[size_t(FCurrentLayer)]->OwnsBitmap = false;
  FLayers.clear();
  FSelectionUndo.clear();
  FreeMappingTables();
  // The base view then tells every listener left that the view is gone.
}

// --- Image access --------------------------------------------------------------------------

TPxBitmap* TPictorView::GetAlphaChannel() { return FCurrent->GetAlphaChannel(); }

bool TPictorView::HasAlphaChannel() { return FCurrent->HasAlphaChannel(); }

void TPictorView::DropAlphaChannel(bool Merge) {
  // Only a 24-bit image that has an alpha channel is blended. Any other image simply loses its
  // channel below.
  if (Merge && FCurrent->GetPixelFormat() == pxpk24RGB && FCurrent->HasAlphaChannel()) {
    TPxBitmap* Alpha = FCurrent->GetAlphaChannel();
    const TColor Back = ColorToRGB(GetBackground());
    // ColorToRGB gives 0x00BBGGRR, so the shifts yield blue, green and red. That matches the byte
    // order of each 3-byte pixel.
    const Integer B[3] = {Integer((Back >> 16) & 0xFF), Integer((Back >> 8) & 0xFF),
                          Integer(Back & 0xFF)};  // blue, green, red
    // b + (c - b) * alpha / 255, rounded: 255 keeps the colour, 0 gives the
    // background.
    auto Blend = [](Integer C, Integer Bk, Integer A) {
      const Integer V = (C - Bk) * A;
      // Rounding is symmetric about zero. For example, C 200, Bk 100, A 128 gives V 12800, Q 50
      // and a result of 150. C 0, Bk 255, A 128 gives V -32640, Q -128 and a result of 127.
      const Integer Q = V >= 0 ? (V + 127) / 255 : -((-V + 127) / 255);
      return Byte(Bk + Q);
    };
    const Integer Width = FCurrent->GetWidth();
    for (Integer y = 0; y < FCurrent->GetHeight(); ++y) {
      const Byte* A = Alpha->GetScanline(y);
      Byte* P = FCurrent->GetScanline(y);
      // P moves 3 bytes per pixel, while the alpha row has one byte per pixel, read as A[x].
      for (Integer x = 0; x < Width; ++x, P += 3)
        for (Integer c = 0; c < 3; ++c) P[c] = Blend(P[c], B[c], A[x]);
    }
  }
  FCurrent->FreeAlphaChannel();
}

// Both sides must be at most 1, so a 1 x 100 image is not empty.
bool TPictorView::IsEmpty() { return FCurrent->GetWidth() <= 1 && FCurrent->GetHeight() <= 1; }

TPictorIO* TPictorView::GetIO() {
  if (FIO == nullptr) {
    // Made once per view. OnProgress is copied at creation, and SetOnProgress keeps it current
    // later.
    FIO = new TPictorIO(this);
    FIO->SetAttachedPictor(this);
    FIO->OnProgress = FOnProgress;
  }
  return FIO;
}

TPictorProc* TPictorView::GetProc() {
  if (FProc == nullptr) {
    FProc = new TPictorProc(this);
    FProc->SetAttachedPictor(this);
    FProc->OnProgress = FOnProgress;
  }
  return FProc;
}

void TPictorView::FillWithBackground() {
  FCurrent->Fill(Integer(GetBackground()));
  DropAlphaChannel(false);
  Update();
}

void TPictorView::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    FillWithBackground();
    return;
  }
  if (auto* View = dynamic_cast<TPictorView*>(Source)) {
    FCurrent->Assign(View->GetPxBitmap());
    // The base setter is called directly, so Update and ImageChange run only once, at the end.
    TPxView::SetBackground(View->GetBackground());
    SetDPI(View->GetDpiX(), View->GetDpiY());
  } else if (auto* Bitmap = dynamic_cast<TBitmap*>(Source)) {
    FCurrent->AssignTBitmap(Bitmap);
    const TPxPixelKind Kind = FCurrent->GetPixelFormat();
    // Platform bitmaps of any other kind become 24-bit; 1-bit pixels are kept as they are.
    if (Kind != pxpk1Bit && Kind != pxpk24RGB) FCurrent->SetPixelFormat(pxpk24RGB);
  } else {
    // An unknown source returns before Update, so no change event fires.
    return;
  }
  Update();
  ImageChange();
}

void TPictorView::SetBackground(TColor Color) {
  TPxView::SetBackground(Color);
  Update();
  ImageChange();
}

void TPictorView::ImageChange() {
  TPxView::ImageChange();
  if (OnImageChange) OnImageChange(this);
}

Integer TPictorView::EndPaintLock() {
  if (FLockCount > 0) --FLockCount;
  // Update runs whenever the count ends at 0, including a call made with no lock held.
  if (FLockCount == 0) Update();
  return FLockCount;
}

Integer TPictorView::EndPaintLockQuiet() {
  if (FLockCount > 0) --FLockCount;
  return FLockCount;
}

// --- Layers -----------------------------------------------------------------------------------

void TPictorView::SelectLayer(Integer Index) {
  if (Index < 0 || Index >= GetLayerCount()) return;
  // The outgoing image is stored back in its layer before the switch, so a replaced FCurrent is
  // not lost.
  if (FCurrentLayer >= 0) FLayers[size_t(FCurrentLayer)]->Bitmap = FCurrent;
  FCurrentLayer = Index;
  FCurrent = FLayers[size_t(Index)]->Bitmap;
  // GetBitmap answers nil for a layer whose image keeps no external platform bitmap.
  FLegacyTBitmap = FCurrent->GetExternalBitmap() ? FCurrent->GetTBitmap() : nullptr;
  NotifyChangeListeners();
  Update();
}

void TPictorView::SyncLayers() {
  // A size or format change made on the platform bitmap itself is seen.
  if (FLegacyTBitmap != nullptr) FCurrent->AttachTBitmap(FLegacyTBitmap, false);
  FLayers[size_t(FCurrentLayer)]->Bitmap = FCurrent;
  // The common size is the largest width and height over all layers. For example, layers of 100 x
  // 50 and 80 x 120 give 100 x 120.
  FCommonWidth = FLayers[0]->Bitmap->GetWidth();
  FCommonHeight = FLayers[0]->Bitmap->GetHeight();
  for (const auto& Layer : FLayers) {
    FCommonWidth = std::max(FCommonWidth, Layer->Bitmap->GetWidth());
    FCommonHeight = std::max(FCommonHeight, Layer->Bitmap->GetHeight());
  }
  // With a single layer nothing is resized; only the common size is recorded.
  if (FLayers.size() < 2) return;
  // Layers smaller than the others grow, the new area transparent.
  for (const auto& Layer : FLayers) {
    TPxBitmap* B = Layer->Bitmap;
    if (B->GetWidth() != FCommonWidth || B->GetHeight() != FCommonHeight) {
      // Called only so that an alpha channel exists before the resize.
      B->GetAlphaChannel();
      B->Resize(FCommonWidth, FCommonHeight, Integer(GetBackground()), 0, 0, 0);
    }
    TPxBitmap* Alpha = B->HasAlphaChannel() ? B->GetAlphaChannel() : nullptr;
    // An alpha channel still off the common size is brought to it separately.
    if (Alpha != nullptr &&
        (Alpha->GetWidth() != FCommonWidth || Alpha->GetHeight() != FCommonHeight))
      Alpha->Resize(FCommonWidth, FCommonHeight, 0, 0, 0, 0);
  }
}

void TPictorView::SetLegacyBitmap(bool Value) {
  // An unchanged value returns early, so listeners are not told.
  if (Value == FLegacyBitmap) return;
  if (!Value) {
    // The image takes the platform bitmap over and lets it go with the move.
    FCurrent->SetExternalBitmap(false);
    FCurrent->SetLocation(iskTempFile);
    // GetBitmap answers nil from here on.
    FLegacyTBitmap = nullptr;
  } else {
    FCurrent->SetLocation(iskPlatformBitmap);
    if (FCurrent->GetTBitmap() == nullptr) {
      // An empty image has no platform bitmap yet: give it one.
      auto* Pixels = new TBitmap();
      Pixels->SetPixelFormat(pf24bit);
      FCurrent->AttachTBitmap(Pixels, false);
    } else {
      // An existing platform bitmap is marked external again, so the image keeps the pixels in it.
      FCurrent->SetExternalBitmap(true);
    }
    // GetBitmap now hands out the bitmap the image holds.
    FLegacyTBitmap = FCurrent->GetTBitmap();
  }
  FLegacyBitmap = Value;
  NotifyChangeListeners();
  Update();
}

// --- Update --------------------------------------------------------------------------------

bool TPictorView::UpdateAllowed() {
  const TComponentState State = GetComponentState();
  // Only an empty state, or exactly csDesigning or exactly csFreeNotification, lets Update run.
  // Loading, reading, writing or destroying blocks it, and so does designing without a parent
  // window.
  if (!(State.Empty() || State == TComponentState{csDesigning} ||
        State == TComponentState{csFreeNotification}))
    return false;
  return !(State.Contains(csDesigning) && !HasParentWindow());
}

void TPictorView::Update() {
  if (!UpdateAllowed()) return;
  SyncLayers();
  // Auto-fit is skipped while the common size is zero. ViewChange(1) reports that the zoom
  // changed.
  if ((FAutoStretch || FAutoShrink || FAutoFit) && FCommonWidth != 0 && FCommonHeight != 0) {
    AutoFitZoom();
    ViewChange(1);
  }
  const Integer Width = FCurrent->GetWidth();
  const Integer Height = FCurrent->GetHeight();
  // A change of image size drops the selection and reallocates the mask. For example, loading 640
  // x 480 into the 105 x 105 start image gives a 640 x 480 mask.
  if (Width != FSeenWidth || Height != FSeenHeight) {
    FSeenWidth = Width;
    FSeenHeight = Height;
    if (FSelectionExists) Deselect();
    FSelectionMask->Allocate(Width, Height, 1);
    if (FCurrent->HasAlphaChannel()) {
      TPxBitmap* Alpha = FCurrent->GetAlphaChannel();
      if (Alpha->GetWidth() != Width || Alpha->GetHeight() != Height) {
        Alpha->Allocate(Width, Height, pxpk8Gray);
        // An alpha channel of the wrong size is replaced by a fully opaque one; its old values are
        // lost.
        Alpha->Fill(255);
      }
    }
  }
  if (!GetComponentState().Contains(csDesigning)) {
    // Held here, not in the view: a bar shown below runs Update again from
    // its WM_SIZE, and this call must still see the client it started with.
    const Integer ViewWidth = GetViewWidth();
    const Integer ViewHeight = GetViewHeight();
    try {
      SetScrollBarsState();
    } catch (const std::exception&) {
      // A scroll bar that cannot be set leaves the rest of the update to run.
    }
    // After eight nested runs the client size is taken as it stands. The catch restores the depth
    // before rethrowing, so later updates are not held back.
    if ((GetViewWidth() != ViewWidth || GetViewHeight() != ViewHeight) && FUpdateDepth < 8) {
      ++FUpdateDepth;
      try {
        Update();
      } catch (...) {
        --FUpdateDepth;
        throw;
      }
      --FUpdateDepth;
    }
  }
  LayoutView();
  // The next Paint renders the off-screen bitmap again, for the whole client.
  FOffscreenOutOfDate = true;
  FRepaintAll = true;
  // Without a window there is nothing to invalidate.
  if (HasParentWindow()) Invalidate();
}

void TPictorView::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TPxView::SetBounds(ALeft, ATop, AWidth, AHeight);
  const TComponentState State = GetComponentState();
  if (State.Contains(csReading) || State.Contains(csLoading) || State.Contains(csDesigning)) {
    // A view read from a form description starts with an image of its size.
    FCurrent->SetWidth(GetWidth());
    FCurrent->SetHeight(GetHeight());
    // The new image is filled with Background, which also drops its alpha channel, and Update
    // follows.
    FillWithBackground();
  }
}

void TPictorView::ViewChange(Integer Change) {
  if (OnViewChange) OnViewChange(this, Change);
}

bool TPictorView::HasParentWindow() {
  return GetParentForm(this) != nullptr || GetParentWindow() != nullptr;
}

// A view outside any window works with a 50 x 50 client.
Integer TPictorView::GetViewWidth() { return HasParentWindow() ? GetClientWidth() : 50; }

Integer TPictorView::GetViewHeight() { return HasParentWindow() ? GetClientHeight() : 50; }

void TPictorView::RunTransition(TBitmap* Source, TPxTransitionType Effect, Integer Duration) {
  TBitmap Target;
  Target.SetPixelFormat(pf24bit);
  // The target is at least 1 x 1, even with a zero client.
  Target.SetSize(std::max(1, GetClientWidth()), std::max(1, GetClientHeight()));
  PaintTo(&Target, nullptr, nullptr);
  FTransition->Run(Source, &Target, Effect, Duration);
}

// --- Messages -------------------------------------------------------------------------------

void TPictorView::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE:
      TPxView::Dispatch(Message);
      // A running transition is stopped before the resize's Update.
      if (FTransition) FTransition->Stop();
      Update();
      return;
    case WM_ERASEBKGND:
      // The view paints its whole client itself.
      Message.Result = 0;
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TPxView::Dispatch(Message);
      // The view repaints when it gains or loses focus.
      Invalidate();
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      TPxView::Dispatch(Message);
      // The low word is the scroll code and the high word the thumb position.
      ScrollMessage(Message.Msg == WM_VSCROLL, LOWORD(uint32_t(Message.WParam)),
                    HIWORD(uint32_t(Message.WParam)));
      return;
    case WM_MOUSEWHEEL:
      // With WheelAction 0 the wheel is left to the base control.
      if (FWheelParams->WheelAction == 0)
        TPxView::Dispatch(Message);
      else
        MouseWheelMessage(Message);
      return;
    case WM_LBUTTONDBLCLK:
      TPxView::Dispatch(Message);
      DoubleClickMessage(Message);
      return;
    case CM_WANTSPECIALKEY:
      TPxView::Dispatch(Message);
      // Page keys, Home, End and the arrows belong to the view.
      if (Message.WParam >= VK_PRIOR && Message.WParam <= VK_DOWN) {
        // A Result of 1 claims the key, and the key is handled here at once through KeyUp.
        Message.Result = 1;
        Word Key = Word(Message.WParam);
        KeyUp(Key, KeyDataToShiftState(Message.LParam));
      }
      return;
    case PictorIOUpdateMessage:
      // A background load finished: refresh and tell the change here, on
      // the view's own thread.
      Update();
      ImageChange();
      return;
    default:
      TPxView::Dispatch(Message);
      return;
  }
}

void TPictorView::SetPixelGrid(bool Value) {
  // An unchanged value does nothing.
  if (Value == FPixelGrid) return;
  FPixelGrid = Value;
  Update();
}

bool TPictorView::PaletteChanged(bool Foreground) {
  Invalidate();
  return true;
}

// --- Properties ------------------------------------------------------------------------------

void TPictorView::SetCenter(bool Value) {
  if (Value == FCenter) return;
  FCenter = Value;
  Update();
}

void TPictorView::SetZoomFilter(TResampleFilter Value) {
  // Every request is recorded as the saved filter, even one equal to the current filter.
  FSavedZoomFilter = Value;
  if (Value == FZoomFilter) return;
  FZoomFilter = Value;
  Update();
}

void TPictorView::SetEnableAlphaChannel(bool Value) {
  FEnableAlphaChannel = Value;
  Update();
}

void TPictorView::SetBackgroundStyle(TPxBackgroundStyle Value) {
  FBackgroundStyle = Value;
  // The control is invalidated even when Update is not allowed to run.
  Invalidate();
  Update();
}

void TPictorView::SetSelectionOptions(TPxSelectionOptions Value) {
  FSelectionOptions = Value;
  // Only the current outline follows the new Animated and Sizeable options.
  FCurrentOutline->Animated = Value.Contains(pxsoAnimated);
  FCurrentOutline->Sizeable = Value.Contains(pxsoSizeable);
  Update();
}

void TPictorView::SetViewCursor(TCursor Value) {
  FViewCursor = Value;
  SetCursor(Value);
}

void TPictorView::SetOnProgress(TPxProgressEvent Value) {
  FOnProgress = Value;
  // A component made later picks up the handler in GetIO or GetProc.
  if (FIO != nullptr) FIO->OnProgress = Value;
  if (FProc != nullptr) FProc->OnProgress = Value;
}

}  // namespace imaging
