// TFrameComposer: a frame of an animation drawn as the animation shows it
// (every frame before it drawn and disposed of in turn over a background),
// into a 32-bit bitmap of the logical screen. It keeps what it composed,
// so that the next frame costs only that frame's pixels; another frame
// starts from the nearest place before it that needs nothing earlier: the
// frame composed, a frame that covers the screen with opaque pixels, one
// of the screens kept on the way every few frames, or one of the screens
// the frames just before the last one composed were drawn over, so that a
// step back costs what a step forward does. Frames are drawn from their
// rasters and colour maps, no rendering of theirs made or looked at, so a
// painter may play the same animation meanwhile. The screens kept take
// their room from one store made for as many as may be kept, backed by
// large pages where the system offers them, and kept while the screen's
// size stays: stepping onto frames not composed before costs no fresh
// memory a frame.
//
// A screen larger than its frames could fill, past the small-picture
// allowance the GIF library renders by, is composed only where the frames
// lie (ComposedArea); one whose frames lie too far apart for that is not
// composed at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "gif/gif_fwd.h"
#include "platform/graphics/graphics_fwd.h"
#include "platform/graphics/graphics_types.h"
#include "platform/rtl/wintypes.h"

namespace editor {

using namespace plat;

class TFrameComposer {
 public:
  TFrameComposer();
  ~TFrameComposer();
  TFrameComposer(const TFrameComposer&) = delete;
  TFrameComposer& operator=(const TFrameComposer&) = delete;

  // The part of Image's screen a still or playing picture of it shows, in
  // screen coordinates: the whole screen, or where the frames lie when the
  // screen is larger than they could fill; false when even that is too
  // large to draw.
  static bool ComposedArea(gif::TGIFImage* Image, TRect& Area);
  // The same for Image as it would be with its screen made Width x Height
  // and frames besides its own at Added (their places on that screen):
  // whether frames put in leave an animation that can still be shown.
  static bool ComposedArea(gif::TGIFImage* Image, Integer Width, Integer Height,
                           const std::vector<TRect>& Added, TRect& Area);
  // The same for a screen of Width x Height holding frames at Frames alone:
  // whether an animation left with only those of its frames can be shown.
  static bool ComposedArea(Integer Width, Integer Height, const std::vector<TRect>& Frames,
                           TRect& Area);
  // Target (made 32-bit at the size of ComposedArea) shows frame Index of
  // Image there, Background where no frame shows; only Background for an
  // Index that is no frame's. False, Target emptied, when Image's screen
  // cannot be composed.
  bool Compose(gif::TGIFImage* Image, Integer Index, TColor Background, TBitmap* Target);
  // Forgets what was composed: the animation's frames changed.
  void Reset();

 private:
  class TScreenStore;
  // Pixels of the picture as its block holds its rows: a whole screen in a
  // slot of the screen store, or a part of one in a block of its own.
  struct TPixels {
    TPixels() = default;
    ~TPixels();
    TPixels(TPixels&& Other) noexcept;
    TPixels& operator=(TPixels&& Other) noexcept;
    Byte* Bytes = nullptr;
    size_t Size = 0;
    TScreenStore* Store = nullptr;  // the slot's store; nil for a block of its own
  };
  bool SameSetting(gif::TGIFImage* Image, TColor Background, TBitmap* Target) const;
  // Forgets what was composed from the first frame that is no longer the
  // one composed there.
  void Check(gif::TGIFImage* Image);
  // Whether the frame at i is the one composed there.
  bool Composed(Integer i) const;
  // Where composing frame Index starts: a frame to draw over Target's
  // pixels as they are (when Resume), over a kept screen or over the
  // background.
  Integer StartFor(gif::TGIFImage* Image, Integer Index, bool& Resume) const;
  // The screen frame i was drawn over, kept on the way or behind; nil when
  // none is.
  const TPixels* ScreenBefore(Integer i) const;
  // Keeps the screen Target holds as the one frame i is drawn over, among
  // the few behind frame Last.
  void KeepBehind(Integer i, Integer Last);
  // The frame's place on the screen, in Target's coordinates, cut to it.
  TRect Placed(gif::TGIFSubImage* Frame) const;
  // Target's rows: the first and the step to the next, asked for once a
  // picture (the bitmap finds its pixels through its handle on each ask).
  void FindRows();
  Byte* Row(Integer y) const { return FFirstRow + ptrdiff_t{y} * FRowStep; }
  void Fill(const TRect& Area);
  void DrawFrame(gif::TGIFSubImage* Frame);
  void Dispose(gif::TGIFSubImage* Frame);
  // Keeps what Area of Target holds in Into; a whole screen (Screen) in a
  // slot of the store.
  void Save(TPixels& Into, const TRect& Area, bool Screen = false);
  void Restore(const TPixels& From, const TRect& Area);

  // Room for the screens kept on the way and behind, made before them and
  // kept after them, so that they go before it.
  std::unique_ptr<TScreenStore> FStore;
  TBitmap* FTarget = nullptr;
  Byte* FFirstRow = nullptr;
  ptrdiff_t FRowStep = 0;
  gif::TGIFImage* FImage = nullptr;
  TColor FBackground = 0;
  uint32_t FBackgroundRgb = 0;
  // The logical screen, and the part of it Target holds (Target's own
  // pixels from 0, 0).
  Integer FWidth = 0, FHeight = 0;
  TRect FArea;
  bool FRefused = false;
  // The frame Target shows, -1 when it shows none of them.
  Integer FShown = -1;
  // The frames composed so far, by index: a frame list changed under them
  // shows in a pointer that differs.
  std::vector<gif::TGIFSubImage*> FFrames;
  // The frames' count when they were last walked whole.
  Integer FCheckedCount = -1;
  // What the frame shown covers, when it is to be given back ("previous").
  TPixels FUnder;
  // The screens some frames were drawn over, every FSpacing frames.
  std::map<Integer, TPixels> FKept;
  Integer FSpacing = 0;
  size_t FMostKept = 0;
  // The screens the frames just behind the last one composed were drawn
  // over, at most FMostBehind of them.
  std::map<Integer, TPixels> FBehind;
  size_t FMostBehind = 0;
  // A dithered frame's rendering, drawn through its mask.
  std::unique_ptr<TBitmap> FRendering;
};

}  // namespace editor
