// A Flash movie of still pictures: the pictures, how many movie frames each
// is shown for, the frame rate and whether the movie stops at its end, and
// writing it as an SWF file (version 6, plain or zlib-compressed).
//
// Each picture becomes a lossless bitmap with alpha, shown through a
// rectangle shape filled with it, placed at one depth of the display list;
// the next picture replaces it there.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/graphics_types.h"
#include "platform/rtl/exceptions.h"

namespace swf {

using namespace plat;

// A movie that cannot be made.
PLAT_EXCEPTION(ESWFError, Exception);

// Rows top first, one 0xAARRGGBB value a pixel; alpha is 0 or 255.
struct TSWFPicture {
  std::vector<uint32_t> Pixels;
};

// One step of the timeline: a picture shown for Frames movie frames.
struct TSWFShown {
  Integer Picture;
  Integer Frames;
};

struct TSWFMovie {
  Integer Width = 0;  // pixels
  Integer Height = 0;
  Integer FramesPerSecond = 12;  // 1..100
  TColor Background = clWhite;
  std::vector<TSWFPicture> Pictures;
  std::vector<TSWFShown> Timeline;
  // Stops on the last frame; otherwise the player goes on at the movie
  // frame LoopToFrame (counted from 0) after the last one.
  bool StopAtEnd = false;
  Integer LoopToFrame = 0;
};

// The largest movie written: pixels of a picture, pictures (two character
// ids each) and movie frames (the header counts them in 16 bits).
constexpr int64_t kMaxMoviePixels = int64_t{1} << 24;
constexpr Integer kMaxMoviePictures = 32000;
constexpr Integer kMaxMovieFrames = 65535;

// The movie as an SWF file. Raises ESWFError when it exceeds the limits
// above or its pictures do not match its size.
std::vector<uint8_t> WriteSWF(const TSWFMovie& Movie, bool Compressed);

}  // namespace swf
