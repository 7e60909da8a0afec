// TFrameComposer: a frame of an animation drawn as the animation shows it
// (every frame before it drawn and disposed of in turn over a background),
// into a 24-bit bitmap of the logical screen. It keeps what it composed,
// so that the next frame costs only that frame's pixels; another frame
// starts from the nearest place before it that needs nothing earlier: the
// frame composed, a frame that covers the screen with opaque pixels, or one
// of a few screens kept on the way. Frames are drawn from their rasters and
// colour maps, no rendering of theirs made or looked at, so a painter may
// play the same animation meanwhile.
#pragma once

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

  // Target (made 24-bit at the screen's size) shows frame Index of Image,
  // Background where no frame shows; only Background for an Index that is
  // no frame's.
  void Compose(gif::TGIFImage* Image, Integer Index, TColor Background, TBitmap* Target);
  // Forgets what was composed: the animation's frames changed.
  void Reset();

 private:
  struct TPixels {
    std::vector<Byte> Bytes;  // the bitmap's rows, as its block holds them
  };
  bool SameSetting(gif::TGIFImage* Image, TColor Background, TBitmap* Target) const;
  // Forgets what was composed from the first frame that is no longer the
  // one composed there.
  void Check(gif::TGIFImage* Image);
  // Where composing frame Index starts: a frame to draw over Target's
  // pixels as they are (when Resume), over a kept screen or over the
  // background.
  Integer StartFor(gif::TGIFImage* Image, Integer Index, bool& Resume) const;
  void Fill(const TRect& Area);
  void DrawFrame(gif::TGIFSubImage* Frame);
  void Dispose(gif::TGIFSubImage* Frame);
  void Save(TPixels& Into, const TRect& Area);
  void Restore(const TPixels& From, const TRect& Area);

  TBitmap* FTarget = nullptr;
  gif::TGIFImage* FImage = nullptr;
  TColor FBackground = 0;
  uint32_t FBackgroundRgb = 0;
  Integer FWidth = 0, FHeight = 0;
  // The frame Target shows, -1 when it shows none of them.
  Integer FShown = -1;
  // The frames composed so far, by index: a frame list changed under them
  // shows in a pointer that differs.
  std::vector<gif::TGIFSubImage*> FFrames;
  // What the frame shown covers, when it is to be given back ("previous").
  TPixels FUnder;
  // The screens some frames were drawn over, every FSpacing frames.
  std::map<Integer, TPixels> FKept;
  Integer FSpacing = 0;
  size_t FMostKept = 0;
  // A dithered frame's rendering, drawn through its mask.
  std::unique_ptr<TBitmap> FRendering;
};

}  // namespace editor
