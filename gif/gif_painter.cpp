// The animation painter: its timing, its playing loop and the plain and
// buffered drawing of frames.
#include "gif/gif_painter.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "gif/gif_image.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/syncobjs.h"
#include "platform/user/queue.h"

namespace gif {

PLAT_IMPLEMENT_CLASS(TGIFPainter, TThread, nullptr)

namespace {

// A x B / C rounded to the nearest integer, halves away from zero; false
// when the result does not fit 32 bits.
bool MulDiv64(int64_t A, int64_t B, int64_t C, Integer& Result) {
  // Rounds by adding or subtracting half of C before the truncating division. For example, A 5, B
  // 100, C 200 gives (500 + 100) / 200 = 3, and A -5 gives (-500 - 100) / 200 = -3. C must be
  // positive; FrameWaitMs calls it only with Speed above zero.
  const int64_t Product = A * B;
  const int64_t Half = C / 2;
  const int64_t Quotient = (Product >= 0 ? Product + Half : Product - Half) / C;
  if (Quotient < std::numeric_limits<Integer>::min() ||
      Quotient > std::numeric_limits<Integer>::max())
    return false;
  Result = static_cast<Integer>(Quotient);
  return true;
}

// Returns a bitmap the caller owns, sized to Rect and with a solid brush of Background. The
// unique_ptr frees it if sizing or canvas setup throws before release.
TBitmap* NewBuffer(const TRect& Rect, TColor Background) {
  auto Buffer = std::make_unique<TBitmap>();
  Buffer->SetSize(Rect.Width(), Rect.Height());
  TCanvas* Canvas = Buffer->GetCanvas();
  Canvas->SetCopyMode(cmSrcCopy);
  Canvas->GetBrush()->SetColor(Background);
  Canvas->GetBrush()->SetStyle(bsSolid);
  return Buffer.release();
}

}  // namespace

// A frame with no graphic control, or with a zero delay, gets kDefaultDelay. Any other delay is
// raised to at least kMinimumDelay, and only a synchronous painter caps it at kMaximumDelay.
Integer FrameDelayUnits(TGIFSubImage* Frame, bool Async) {
  TGIFGraphicControlExtension* GCE = Frame->GetGraphicControlExtension();
  if (GCE == nullptr || GCE->GetDelayTime() == 0) return kDefaultDelay;
  const Integer Delay = std::max<Integer>(GCE->GetDelayTime(), kMinimumDelay);
  return Async ? Delay : std::min(Delay, kMaximumDelay);
}

// Turns delay units into milliseconds scaled by Speed percent and corrected by the time lost since
// the last planned wait. PlannedWait carries the last planned wait between calls. For example,
// planned 100, elapsed 140 and a 100 ms delay at speed 100 give (100 - 20) * 100 / 100 = 80. At
// speed 50 the same gives 160. The result can be zero or negative when playback is far behind.
Integer FrameWaitMs(Integer Delay, Integer Speed, bool Async, DWORD Elapsed, Integer& PlannedWait) {
  constexpr Integer kLongest = kMaximumDelay * kDelayUnitMs;
  // A speed of zero or less leaves PlannedWait as it is. For an asynchronous painter, -1 means no
  // timeout.
  if (Speed <= 0) return Async ? -1 : kLongest;
  // Only half of the lost time is made up, so that playback keeps its pace
  // without overshooting.
  const int64_t Lost = (int64_t{Elapsed} - PlannedWait) / 2;
  Integer Wait = 0;
  if (!MulDiv64(int64_t{Delay} * kDelayUnitMs - Lost, 100, Speed, Wait)) {
    // An overflowing wait is reset to the longest one, and the next call measures lost time
    // against a zero plan.
    PlannedWait = 0;
    return kLongest;
  }
  PlannedWait = Wait;
  return Wait;
}

// The thread is created suspended. The auto-reset wake event exists only for an asynchronous
// painter animating several frames at a non-negative speed; Stop sets it to cut a wait short.
TGIFPainter::TGIFPainter(TGIFPainter** OwnerSlot, TGIFImage* Image, TCanvas* ACanvas,
                         const TRect& Rect, TPaintOptions Options)
    : TThread(true),
      FImage(Image),
      FCanvas(ACanvas),
      FRect(Rect),
      FOptions(Options),
      FSpeed(Image->GetPlaySpeedPercent()),
      FOwnerSlot(OwnerSlot) {
  const Integer FrameCount = Image->GetImages()->GetCount();
  if (Async()) {
    SetFreeOnTerminate(true);
    if ((Options & poAnimate) != 0 && FrameCount > 1 && FSpeed >= 0)
      FWakeEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  }

  // The background is chosen in this order: the explicit paint background, then the global colour
  // map's background colour, then the window colour.
  if (Image->GetPaintBackground() != clNone)
    FBackground = ColorToRGB(Image->GetPaintBackground());
  else if (Image->GetGlobalColorMap()->GetCount() > 0)
    FBackground = Image->GetBackgroundColor();
  else
    FBackground = ColorToRGB(clWindow);

  // The disposals in use decide which buffers are needed.
  bool Restores = (Options & poClearOnLoop) != 0, Previous = false;
  for (Integer i = 0; i < FrameCount; ++i) {
    if (TGIFGraphicControlExtension* GCE =
            Image->GetImages()->FrameAt(i)->GetGraphicControlExtension()) {
      // Bits 2 to 4 of the packed fields hold the disposal method.
      const Byte Disposal = (GCE->GetRecord().PackedFields >> 2) & 0x07;
      Restores = Restores || Disposal == dpBackground;
      Previous = Previous || Disposal == dpPrevious;
    }
  }
  // FArea becomes the union of all frame placements clipped to the paint rectangle, relative to
  // its top-left corner. For example, a 100x80 rectangle with frames at (-10,5,40,45) and
  // (30,20,120,60) clips them to (0,5,40,45) and (30,20,100,60), giving (0,5,100,60).
  const TRect Whole{0, 0, Rect.Width(), Rect.Height()};
  if ((Options & poTile) != 0) {
    FArea = Whole;
  } else {
    bool Any = false;
    for (Integer i = 0; i < FrameCount; ++i) {
      const TRect P = Image->GetImages()->FrameAt(i)->PlacementIn(Whole);
      const TRect Placed{std::max(P.Left, 0), std::max(P.Top, 0), std::min(P.Right, Whole.Right),
                         std::min(P.Bottom, Whole.Bottom)};
      // A frame lying wholly outside the rectangle adds nothing to the area.
      if (Placed.Left >= Placed.Right || Placed.Top >= Placed.Bottom) continue;
      FArea = !Any ? Placed
                   : TRect{std::min(FArea.Left, Placed.Left), std::min(FArea.Top, Placed.Top),
                           std::max(FArea.Right, Placed.Right),
                           std::max(FArea.Bottom, Placed.Bottom)};
      Any = true;
    }
  }
  // Frames that all lie outside the rectangle draw nothing to keep.
  if (FArea.Left >= FArea.Right || FArea.Top >= FArea.Bottom) Restores = Previous = false;
  // The buffers cover only FArea. They start as copies of the canvas under it, so the first frames
  // compose over whatever was already painted.
  const TRect Held{0, 0, FArea.Width(), FArea.Height()};
  const TRect OnCanvas = AreaOnCanvas();
  try {
    // The saved background is kept only for transparent painting, so that clearing a frame
    // restores the original pixels rather than a flat colour.
    if (Restores && (Options & poTransparent) != 0) {
      FSavedBackground = NewBuffer(Held, FBackground);
      FSavedBackground->GetCanvas()->CopyRect(Held, ACanvas, OnCanvas);
    }
    if (Restores || Previous) {
      FBackBuffer = NewBuffer(Held, FBackground);
      FBackBuffer->GetCanvas()->CopyRect(Held, ACanvas, OnCanvas);
      FComposeBuffer = NewBuffer(Held, FBackground);
    }
  } catch (...) {
    // Frees whichever buffers were already made before the exception leaves the constructor.
    CleanUp();
    throw;
  }
  // Only a painter that was made whole cleans up when its thread ends.
  if (Async()) OnTerminate = [this](TObject* Sender) { Terminated(Sender); };
  // The slot is published only after every buffer was made.
  if (FOwnerSlot != nullptr) *FOwnerSlot = this;
}

// Gives the whole paint rectangle in buffer coordinates, shifted so that FArea's top-left is 0,0.
// For example, a 100x80 rectangle with FArea (0,5,100,60) gives (0,-5,100,75).
TRect TGIFPainter::BufferRect() const {
  return TRect{-FArea.Left, -FArea.Top, FRect.Width() - FArea.Left, FRect.Height() - FArea.Top};
}

// Moves FArea to canvas coordinates. For example, a rectangle with left 10 and top 20 turns FArea
// (0,5,100,60) into (10,25,110,80).
TRect TGIFPainter::AreaOnCanvas() const {
  return TRect{FRect.Left + FArea.Left, FRect.Top + FArea.Top, FRect.Left + FArea.Right,
               FRect.Top + FArea.Bottom};
}

TGIFPainter::~TGIFPainter() {
  // An asynchronous painter has been cleaned up on the main thread already.
  CleanUp();
}

// Only an asynchronous painter resumes a thread; a synchronous one is run by StartPainter calling
// Execute directly.
void TGIFPainter::Start() {
  if (Async()) Resume();
}

// Besides marking the thread terminated, an asynchronous painter has its wait woken, its priority
// reset to normal and its thread resumed if suspended. This lets the thread reach its end and its
// OnTerminate clean-up.
void TGIFPainter::Stop() {
  Terminate();
  if (!Async()) return;
  if (FWakeEvent != nullptr) SetEvent(FWakeEvent);
  SetPriority(tpNormal);
  if (GetSuspended()) Resume();
}

void TGIFPainter::Terminated(TObject*) {
  // The saved exception is read before CleanUp runs.
  const std::exception_ptr Error = FSavedException;
  CleanUp();
  // Nobody waits for an asynchronous painter: its failure goes where the
  // application's unhandled exceptions go.
  if (Error) HandleApplicationException(Error);
}

void TGIFPainter::CleanUp() {
  // Repeated calls, such as from Terminated and then the destructor, do the work once.
  if (FCleanedUp) return;
  FCleanedUp = true;
  // The exchange detaches the painter from its image once. The slot is cleared under the list
  // lock, and only if it still holds this painter.
  if (TGIFImage* Image = FImage.exchange(nullptr)) {
    Image->FPainters->LockList();
    if (FOwnerSlot != nullptr && *FOwnerSlot == this) *FOwnerSlot = nullptr;
    Image->FPainters->UnlockList();
    Image->FPainters->Remove(this);
  }
  delete FBackBuffer;
  FBackBuffer = nullptr;
  delete FComposeBuffer;
  FComposeBuffer = nullptr;
  delete FSavedBackground;
  FSavedBackground = nullptr;
  DropRendering();
  if (FWakeEvent != nullptr) CloseHandle(FWakeEvent);
  FWakeEvent = nullptr;
}

// Synchronize blocks until Action has run on the main thread; a synchronous painter is already on
// the calling thread.
void TGIFPainter::OnMain(const TThreadMethod& Action) {
  if (Async())
    Synchronize(Action);
  else
    Action();
}

void TGIFPainter::Fire(const TNotifyEvent& Event) {
  if (GetTerminated() || !Event) return;
  // The captured reference to Event stays valid because OnMain returns only after the call.
  // Termination is checked again because Stop may come in between.
  OnMain([this, &Event] {
    if (!GetTerminated()) Event(this);
  });
}

void TGIFPainter::Execute() {
  try {
    // Keeps the canvas handle so that DrawBuffered can later check that it is still a device
    // context.
    if ((FOptions & poCheckCanvas) != 0) OnMain([this] { FCheckDC = FCanvas->GetHandle(); });
    FActiveFrame = 0;
    Fire(OnPlayStart);
    FFrameShown = false;

    // Without a loop extension, the frames play through once. LoopFrame is where each later pass
    // starts.
    Integer LoopsLeft = 1, LoopFrame = 0;
    bool LoopFound = false;
    // A zero first delay makes the first wait only yield. A delay of 1 lets a synchronous painter
    // serve messages for at least a millisecond before its first frame.
    Integer Delay = Async() ? 0 : 1;
    // Starting from keep makes a first frame that restores the previous picture draw straight onto
    // the canvas, which already matches the back buffer.
    FPreviousDisposal = dpKeep;
    DWORD LastTime = timeGetTime();
    Integer PlannedWait = 0;
    const bool Animate = (FOptions & poAnimate) != 0;

    // A count of -1 never reaches zero, since only positive counts are decremented.
    while ((LoopsLeft != 0 || (FOptions & poLoopForever) != 0) && !GetTerminated()) {
      FActiveFrame = LoopFrame;
      if (FFrameShown) Fire(OnLoopStart);
      for (;;) {
        TGIFImage* Image = FImage;
        if (GetTerminated() || Image == nullptr) break;
        const Integer Index = FActiveFrame;
        // Stepping past the last frame ends the pass, as does an empty frame.
        if (Index < 0 || Index >= Image->GetImages()->GetCount()) break;
        TGIFSubImage* Frame = Image->GetImages()->FrameAt(Index);
        if (Frame->IsEmpty()) break;

        WaitBeforeFrame(Delay, LastTime, PlannedWait);
        if (GetTerminated()) break;
        Fire(OnFramePaint);
        if (GetTerminated()) break;

        // A handler may have moved on to another frame.
        Image = FImage;
        if (Image == nullptr) break;
        const Integer Shown = FActiveFrame;
        if (Shown < 0 || Shown >= Image->GetImages()->GetCount()) break;
        Frame = Image->GetImages()->FrameAt(Shown);
        FFrameDisposal = dpKeep;
        TGIFExtensionList* Extensions = Frame->GetExtensions();
        for (Integer e = 0; e < Extensions->GetCount(); ++e) {
          TGIFExtension* Extension = Extensions->ExtensionAt(e);
          if (auto* Loop = dynamic_cast<TGIFAppExtNSLoop*>(Extension)) {
            if (!LoopFound) {
              LoopFound = true;
              // The count is of repetitions after the first pass.
              LoopsLeft = Loop->GetLoopCount() + 1;
              // Only an asynchronous painter loops endlessly through -1. A synchronous one keeps
              // looping only through poLoopForever in the outer condition.
              if ((Loop->GetLoopCount() == 0 || (FOptions & poLoopForever) != 0) && Async())
                LoopsLeft = -1;
              // Later passes restart at the frame carrying the loop extension, not necessarily
              // frame 0.
              LoopFrame = Shown;
            }
          } else if (auto* GCE = dynamic_cast<TGIFGraphicControlExtension*>(Extension)) {
            FFrameDisposal = (GCE->GetRecord().PackedFields >> 2) & 0x07;
          }
        }

        OnMain([this] { DrawFrame(); });
        // DrawBuffered reads the previous frame's disposal, so it is updated only after the draw.
        FPreviousDisposal = FFrameDisposal;
        if (GetTerminated()) break;

        // This frame's delay sets the wait before the next frame.
        Delay = FrameDelayUnits(Frame, Async());

        const Integer Before = FActiveFrame;
        Fire(OnFramePainted);
        if (GetTerminated()) break;
        // The painter advances by one only when no handler chose another frame.
        if (FActiveFrame == Before) FActiveFrame = Before + 1;
        // Without animation, only one frame is painted.
        if (!Animate) break;
      }
      if (LoopsLeft > 0) --LoopsLeft;
      if (!Animate || (FOptions & poLoop) == 0) break;
    }
    // -1 marks that no frame is active once play has ended.
    FActiveFrame = -1;
    Fire(OnPlayEnd);
  } catch (...) {
    // StartPainter rethrows the saved exception for a synchronous painter; Terminated passes it on
    // for an asynchronous one.
    Terminate();
    FSavedException = std::current_exception();
  }
}

void TGIFPainter::WaitBeforeFrame(Integer Delay, DWORD& LastTime, Integer& PlannedWait) {
  if (Delay <= 0) {
    Sleep(0);
    return;
  }
  // The frame is rendered before the time is taken, so that an
  // asynchronous painter renders on its own thread while time runs.
  if (TGIFImage* Image = FImage) {
    const Integer Index = FActiveFrame;
    if (Index >= 0 && Index < Image->GetImages()->GetCount())
      RenderFrame(Image->GetImages()->FrameAt(Index));
  }
  // Time is taken after rendering, so rendering time counts as elapsed and shortens the next wait.
  const DWORD Now = timeGetTime();
  const Integer Wait = FrameWaitMs(Delay, FSpeed, Async(), Now - LastTime, PlannedWait);
  LastTime = Now;

  if (!Async()) {
    SleepServingMessages(std::max(Wait, 1));
    return;
  }
  // A painter behind schedule does not wait. At speed zero the wait of -1 falls through to an
  // unbounded wait.
  if (Wait <= 0 && FSpeed != 0) return;
  const DWORD Timeout = Wait < 0 ? INFINITE : static_cast<DWORD>(Wait);
  if (FWakeEvent == nullptr) {
    if (Timeout != INFINITE) Sleep(Timeout);
    return;
  }
  // When woken rather than timed out, the interrupted wait is not counted as lost time.
  if (WaitForSingleObject(FWakeEvent, Timeout) != WAIT_TIMEOUT) {
    PlannedWait = 0;
    LastTime = timeGetTime();
  }
}

// Sleeps in slices of at most 100 ms and serves the thread's message queue between slices. The
// elapsed time is clamped so it fits in an Integer.
void TGIFPainter::SleepServingMessages(Integer Wait) {
  DWORD T = timeGetTime();
  while (Wait > 0 && !GetTerminated()) {
    Sleep(static_cast<DWORD>(std::min(Wait, 100)));
    const DWORD Now = timeGetTime();
    Wait -= static_cast<Integer>(std::min<DWORD>(Now - T, 0x7FFFFFFF));
    T = Now;
    MSG Msg;
    while (!GetTerminated() && PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE)) {
      if (Msg.message == WM_QUIT) {
        // The loop that waits for it further out gets it back.
        PostQuitMessage(static_cast<int>(Msg.wParam));
        Terminate();
      } else {
        TranslateMessage(&Msg);
        DispatchMessage(&Msg);
      }
    }
  }
}

void TGIFPainter::DrawFrame() {
  if (GetTerminated()) return;
  TGIFImage* Image = FImage;
  if (Image == nullptr) return;
  const Integer Index = FActiveFrame;
  if (Index < 0 || Index >= Image->GetImages()->GetCount()) return;
  TGIFSubImage* Frame = Image->GetImages()->FrameAt(Index);
  // The buffers exist only when some disposal needs them; otherwise frames go straight to the
  // canvas.
  if (FBackBuffer != nullptr)
    DrawBuffered(Frame);
  else
    DrawPlain(Frame);
}

void TGIFPainter::RenderFrame(TGIFSubImage* Frame) {
  // The last rendering is reused for the same frame. The cache pointer is cleared first, so a
  // throwing RenderInto leaves no frame marked as rendered.
  if (Frame == FRenderedFrame) return;
  FRenderedFrame = nullptr;
  if (FRendering == nullptr) FRendering = new TBitmap();
  // When rendering fails, FRendered is false and a null bitmap is passed on to PaintRendering.
  FRendered = Frame->RenderInto(FRendering, FRenderingMask);
  FRenderedFrame = Frame;
}

void TGIFPainter::DropRendering() {
  delete FRendering;
  FRendering = nullptr;
  // The mask is a GDI object handle and is freed with DeleteObject.
  if (FRenderingMask != nullptr) DeleteObject(FRenderingMask);
  FRenderingMask = nullptr;
  FRenderedFrame = nullptr;
  FRendered = false;
}

void TGIFPainter::DrawPlain(TGIFSubImage* Frame) {
  RenderFrame(Frame);
  Frame->PaintRendering(FCanvas, FRect, (FOptions & poTransparent) != 0, (FOptions & poTile) != 0,
                        FRendered ? FRendering : nullptr, FRenderingMask);
  FFrameShown = true;
}

void TGIFPainter::DrawBuffered(TGIFSubImage* Frame) {
  // A canvas handle that is no longer a device context ends the painting.
  if ((FOptions & poCheckCanvas) != 0 && GetObjectType(FCheckDC) != OBJ_DC) {
    Terminate();
    return;
  }
  // With poClearOnLoop, frame 0 first clears its own area in the back buffer.
  const bool ClearFirst = (FOptions & poClearOnLoop) != 0 && FActiveFrame == 0;
  const TRect Whole{0, 0, FArea.Width(), FArea.Height()};

  // BackBuffer holds the picture as the next frame is to find it: frames
  // disposed to nothing stay in it, frames disposed to the background are
  // cleared from it once shown, and frames that restore the previous
  // picture never enter it.
  TCanvas* Dest = nullptr;
  TRect DestRect = BufferRect();
  bool ComposeFirst = false, CopyAfter = false;
  switch (FFrameDisposal) {
    case dpNone:
    case dpKeep:
    case dpBackground:
      Dest = FBackBuffer->GetCanvas();
      CopyAfter = true;
      break;
    case dpPrevious:
      // The comparisons rely on the disposal order none, keep, background, previous. After none or
      // keep, the canvas already equals the back buffer, so the frame goes straight to the canvas
      // and the next copy erases it. After background or previous, the canvas still shows the
      // earlier frame, so the back buffer is copied into the compose buffer and the frame is drawn
      // there. An undefined previous disposal draws nothing.
      if (FPreviousDisposal <= dpKeep) {
        Dest = FCanvas;
        DestRect = FRect;
      } else if (FPreviousDisposal <= dpPrevious) {
        Dest = FComposeBuffer->GetCanvas();
        ComposeFirst = true;
        CopyAfter = true;
      }
      break;
    default:
      break;  // undefined disposals draw nothing
  }

  if (Dest != nullptr) {
    HPALETTE Palette = Frame->GetPalette();
    // Without a frame palette the stock default palette is selected; the old one is selected back
    // after drawing.
    if (Palette == nullptr) Palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    HDC DestDC = Dest->GetHandle();
    HPALETTE OldPalette = SelectPalette(DestDC, Palette, FALSE);
    RealizePalette(DestDC);
    if (ClearFirst) RestoreFrameArea(Frame);
    if (ComposeFirst) FComposeBuffer->GetCanvas()->CopyRect(Whole, FBackBuffer->GetCanvas(), Whole);
    RenderFrame(Frame);
    Frame->PaintRendering(Dest, DestRect, (FOptions & poTransparent) != 0,
                          (FOptions & poTile) != 0, FRendered ? FRendering : nullptr,
                          FRenderingMask);
    if (CopyAfter) {
      FCanvas->SetCopyMode(cmSrcCopy);
      FCanvas->CopyRect(AreaOnCanvas(), Dest, Whole);
    }
    if (OldPalette != nullptr) SelectPalette(Dest->GetHandle(), OldPalette, FALSE);
    // The frame is cleared only after it has been copied to the canvas, so it was shown while the
    // back buffer is ready for the next frame.
    if (FFrameDisposal == dpBackground) RestoreFrameArea(Frame);
  }
  // Also for a frame that draws nothing, so that a drawing waiting for the
  // first frame does not wait for ever.
  FFrameShown = true;
}

void TGIFPainter::RestoreFrameArea(TGIFSubImage* Frame) {
  TGIFImage* Image = FImage;
  if (Image == nullptr) return;
  const TRect Whole = BufferRect();
  const bool Tile = (FOptions & poTile) != 0;
  TCanvas* Back = FBackBuffer->GetCanvas();
  const Integer W = Frame->GetWidth(), H = Frame->GetHeight();
  // With a saved background, the original canvas pixels are copied back under each cell or
  // placement. Otherwise the area is filled with the background colour.
  if (FSavedBackground != nullptr) {
    TCanvas* Saved = FSavedBackground->GetCanvas();
    if (Tile) {
      for (const TPoint& P : Frame->TilePositions(Whole)) {
        const TRect Cell{P.X, P.Y, P.X + W, P.Y + H};
        Back->CopyRect(Cell, Saved, Cell);
      }
    } else {
      const TRect R = Frame->PlacementIn(Whole);
      Back->CopyRect(R, Saved, R);
    }
    return;
  }
  Back->GetBrush()->SetColor(FBackground);
  Back->GetBrush()->SetStyle(bsSolid);
  // Cells are filled one by one only when the frame differs from the document in both width and
  // height; otherwise its single placement is filled.
  if (Tile && W != Image->GetWidth() && H != Image->GetHeight()) {
    for (const TPoint& P : Frame->TilePositions(Whole))
      Back->FillRect(TRect{P.X, P.Y, P.X + W, P.Y + H});
  } else {
    Back->FillRect(Frame->PlacementIn(Whole));
  }
}

// ---- The document's painters ----

TGIFPainter* TGIFImage::StartPainter(TGIFPainter** OwnerSlot, TCanvas* ACanvas,
                                     TPaintOptions Options, const TRect& Rect) {
  // An empty document or an empty rectangle makes no painter and clears the slot.
  if (GetEmpty() || Rect.Left >= Rect.Right || Rect.Top >= Rect.Bottom) {
    if (OwnerSlot != nullptr) *OwnerSlot = nullptr;
    return nullptr;
  }
  // A single frame is always painted once and synchronously.
  if (FImages->GetCount() == 1) Options &= static_cast<TPaintOptions>(~(poAsync | poAnimate));
  auto* Painter = new TGIFPainter(OwnerSlot, this, ACanvas, Rect, Options);
  FPainters->Add(Painter);
  Painter->OnPlayStart = OnPlayStart;
  Painter->OnFramePaint = OnFramePaint;
  Painter->OnFramePainted = OnFramePainted;
  Painter->OnLoopStart = OnLoopStart;
  Painter->OnPlayEnd = OnPlayEnd;
  if ((Options & poAsync) != 0) {
    // The priority is clamped to time-critical. The thread stays suspended until Start is called.
    Painter->SetPriority(
        static_cast<TThreadPriority>(std::min<Byte>(FThreadPriority, tpTimeCritical)));
    return Painter;
  }
  // The whole animation plays in here; the painter's clean-up clears
  // OwnerSlot. The document may be gone afterwards.
  Painter->Execute();
  // The exception is copied out before the painter is deleted.
  const std::exception_ptr Error = Painter->FSavedException;
  delete Painter;
  if (Error) std::rethrow_exception(Error);
  return nullptr;
}

void TGIFImage::StopPainter(TGIFPainter** Slot) {
  const bool OnMainThread = GetCurrentThreadId() == MainThreadID();
  for (;;) {
    FPainters->LockList();
    // The slot is read under the list lock, which CleanUp also takes to clear it.
    TGIFPainter* Painter = *Slot;
    if (Painter == nullptr) {
      FPainters->UnlockList();
      break;
    }
    Painter->Stop();
    // A synchronous painter is running further up this thread's stack; marking it terminated is
    // all that can be done here.
    if (!Painter->Async()) {
      FPainters->UnlockList();
      break;
    }
    FPainters->UnlockList();
    // Its clean-up runs here, as a synchronised call.
    if (OnMainThread)
      while (CheckSynchronize()) {
      }
    Sleep(0);
  }
}

void TGIFImage::StopDrawPainter() {
  StopPainter(&FShowPainter);
  DeleteBitmap();
}

void TGIFImage::StopAllPainters() {
  const bool OnMainThread = GetCurrentThreadId() == MainThreadID();
  try {
    for (;;) {
      TList* Painters = FPainters->LockList();
      Integer Waiting = 0;
      // Synchronous painters stay in the list but are not waited for. The loop repeats until no
      // asynchronous painter is left.
      for (Integer i = Painters->GetCount() - 1; i >= 0; --i) {
        auto* Painter = static_cast<TGIFPainter*>(Painters->Get(i));
        Painter->Stop();
        if (Painter->Async()) ++Waiting;
      }
      FPainters->UnlockList();
      if (Waiting == 0) break;
      if (OnMainThread)
        while (CheckSynchronize()) {
        }
      Sleep(0);
    }
  } catch (...) {
    // The bitmap is deleted on both the failing and the normal path.
    DeleteBitmap();
    throw;
  }
  DeleteBitmap();
}

}  // namespace gif
