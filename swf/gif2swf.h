// The GIF-to-Flash converter's entry header: a saved GIF file becomes a
// Flash movie of the same size, one picture per frame shown for its delay,
// looping as the file's loop extension says.
#pragma once

#include <cstdint>
#include <vector>

#include "gif/gif_fwd.h"
#include "platform/rtl/wintypes.h"
#include "swf/swf_movie.h"

namespace swf {

constexpr Integer kConverted = 1;
constexpr Integer kConversionFailed = 0;

// Converts the GIF file at SourceGifFileName into a Flash movie at
// TargetSwfFileName. Returns kConverted (1); any failure (unreadable
// source, a movie beyond the limits, unwritable target) returns
// kConversionFailed and leaves the target as it was. Nothing is shown, so
// OwnerWindow is not used. The work runs on a thread of its own, so the
// caller's message queue is not served meanwhile.
Integer gif2swf(const char* SourceGifFileName, const char* TargetSwfFileName, HWND OwnerWindow);

// The movie of a document: every frame composited as the animation painter
// shows it (disposal and transparency applied; places nothing has drawn on
// stay transparent), each shown for its delay at a frame rate that divides
// 100 (the delays are hundredths of a second). Raises on failure. Plays the
// document with a synchronous painter on the calling thread, which serves
// that thread's message queue briefly between frames.
TSWFMovie ComposeMovie(gif::TGIFImage* Image);

}  // namespace swf
