// TGIFPainter: plays the frames of one document onto one rectangle of one
// canvas, honouring each frame's delay and disposal, the loop extension and
// the paint options, and firing the document's five paint events.
//
// With poAsync the painter is a thread of its own: it reads the frames,
// renders the next one and keeps time there, and hands every drawing and
// every event to the main thread through Synchronize. Without poAsync it
// plays inside TGIFImage::StartPainter on the caller's thread and serves
// that thread's message queue while it waits. Either way it frees itself
// when it ends; a document's painters are reached through its painter list.
#pragma once

#include <atomic>
#include <exception>

#include "gif/gif_fwd.h"
#include "gif/gif_types.h"
#include "platform/graphics/graphics_fwd.h"
#include "platform/rtl/thread.h"

namespace gif {

// Milliseconds per delay unit: a GIF's delays are hundredths of a second.
constexpr Integer kDelayUnitMs = 10;
// Delay units of a frame without a delay; smaller delays are raised to the
// minimum; synchronous painters lower larger ones to the maximum.
constexpr Integer kDefaultDelay = 10;
constexpr Integer kMinimumDelay = 3;
constexpr Integer kMaximumDelay = 1000;

// How long a frame is shown, in delay units: its graphic control
// extension's delay, the default for none or 0, at least the minimum, and
// at most the maximum for a synchronous painter.
Integer FrameDelayUnits(TGIFSubImage* Frame, bool Async);

// The wait before a frame, in milliseconds. Delay is in units; Speed in
// percent; Elapsed is the clock time since the previous wait was planned
// and PlannedWait what that wait was to last (updated here). Half of the
// time lost beyond the planned wait is taken off this one. Speed 0 or less
// gives -1 (no limit) to an asynchronous painter and the maximum delay to a
// synchronous one, as does a result beyond 32 bits.
Integer FrameWaitMs(Integer Delay, Integer Speed, bool Async, DWORD Elapsed, Integer& PlannedWait);

class TGIFPainter : public TThread {
  PLAT_DECLARE_CLASS(TGIFPainter, TThread)
  // A suspended painter of Image onto Rect of ACanvas. OwnerSlot (may be
  // nullptr) receives the painter now and nullptr when it ends, if it still
  // holds it then.
  TGIFPainter(TGIFPainter** OwnerSlot, TGIFImage* Image, TCanvas* ACanvas, const TRect& Rect,
              TPaintOptions Options);
  ~TGIFPainter() override;

  // Lets an asynchronous painter run; nothing for a synchronous one.
  void Start();
  // Ends the painter at its next check; an asynchronous one is woken, put
  // back to normal priority and resumed when it never ran.
  void Stop();

  // The frame being shown; -1 before the first and after the end. An
  // event handler may set it to go on from another frame.
  Integer GetActiveFrame() const { return FActiveFrame; }
  void SetActiveFrame(Integer Value) { FActiveFrame = Value; }
  // nullptr once the document has detached the painter.
  TGIFImage* GetImage() const { return FImage; }
  TCanvas* GetCanvas() const { return FCanvas; }
  const TRect& GetRect() const { return FRect; }
  TPaintOptions GetOptions() const { return FOptions; }
  bool GetFrameShown() const { return FFrameShown; }

  // Copied from the document when the painter is added; Sender is the
  // painter. They run on the main thread.
  TNotifyEvent OnPlayStart;
  TNotifyEvent OnFramePaint;
  TNotifyEvent OnFramePainted;
  TNotifyEvent OnLoopStart;
  TNotifyEvent OnPlayEnd;

 protected:
  void Execute() override;

 private:
  friend class TGIFImage;

  bool Async() const { return (FOptions & poAsync) != 0; }
  // Runs Action where drawing and events belong: on the main thread.
  void OnMain(const TThreadMethod& Action);
  void Fire(const TNotifyEvent& Event);
  void WaitBeforeFrame(Integer Delay, DWORD& LastTime, Integer& PlannedWait);
  void SleepServingMessages(Integer Wait);
  void DrawFrame();
  void DrawPlain(TGIFSubImage* Frame);
  void DrawBuffered(TGIFSubImage* Frame);
  // Clears the frame's area in the back buffer: from the saved background
  // with poTransparent, else with the background colour.
  void RestoreFrameArea(TGIFSubImage* Frame);
  // The painter's own rendering of Frame, made unless it holds that
  // frame's already, into the one bitmap it keeps for every frame: frames
  // keep none for it, so playing costs the pixels of one frame, not of
  // all, and a frame of the size before takes no new pixels.
  void RenderFrame(TGIFSubImage* Frame);
  void DropRendering();
  // The whole rectangle in the buffers' coordinates, and the buffers'
  // area on the canvas.
  TRect BufferRect() const;
  TRect AreaOnCanvas() const;
  // Leaves the document's painter list and frees the buffers; once.
  void CleanUp();
  void Terminated(TObject* Sender);

  std::atomic<TGIFImage*> FImage;
  TCanvas* FCanvas;
  TRect FRect;
  TPaintOptions FOptions;
  Integer FSpeed;
  std::atomic<Integer> FActiveFrame{-1};
  Byte FFrameDisposal = 1;
  Byte FPreviousDisposal = 1;
  TColor FBackground = 0;
  TBitmap* FBackBuffer = nullptr;
  TBitmap* FComposeBuffer = nullptr;
  TBitmap* FSavedBackground = nullptr;
  // The part of the rectangle the buffers hold, counted from its corner:
  // where the frames are placed (all of it when tiling). Nothing drawn
  // changes the rest, so a screen far larger than its frames costs what
  // they cover.
  TRect FArea{};
  HDC FCheckDC = nullptr;
  std::atomic<bool> FFrameShown{false};
  TGIFPainter** FOwnerSlot;
  HANDLE FWakeEvent = nullptr;
  TGIFSubImage* FRenderedFrame = nullptr;
  TBitmap* FRendering = nullptr;  // owned
  bool FRendered = false;          // FRendering holds FRenderedFrame's pixels
  HBITMAP FRenderingMask = nullptr;  // owned
  std::exception_ptr FSavedException;
  bool FCleanedUp = false;
};

}  // namespace gif
