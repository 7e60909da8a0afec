// Internal to the media layer: the codec library (libavcodec, libavutil,
// libswscale, and libavformat for its table of the codes AVI files name
// their video by), loaded when compressed AVI video is first decoded, so a
// program that never imports such a file starts without it (and without
// the many libraries it brings). Its functions keep their own names here,
// as pointers in namespace plat that the loading fills, so the decoder
// calls them as the library documents them; none may be called before
// LoadCodecLibraries() succeeded.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/macros.h>
#include <libswscale/swscale.h>
}

#include "platform/rtl/never_destroyed.h"
#include "platform/user/modules.h"

// The functions the decoder calls, by the library that has them.
#define PLAT_AVCODEC_FUNCTIONS(X)                                                               \
  X(avcodec_find_decoder) X(avcodec_alloc_context3) X(avcodec_open2) X(avcodec_free_context)    \
  X(avcodec_flush_buffers) X(avcodec_send_packet) X(avcodec_receive_frame) X(av_packet_alloc)   \
  X(av_packet_free) X(av_packet_unref) X(av_new_packet) X(av_packet_new_side_data)
#define PLAT_AVUTIL_FUNCTIONS(X) \
  X(av_frame_alloc) X(av_frame_free) X(av_frame_unref) X(av_mallocz) X(av_log_set_level)
#define PLAT_SWSCALE_FUNCTIONS(X)                                                     \
  X(sws_getCachedContext) X(sws_scale) X(sws_freeContext) X(sws_getCoefficients) \
  X(sws_getColorspaceDetails) X(sws_setColorspaceDetails)
#define PLAT_AVFORMAT_FUNCTIONS(X) \
  X(avformat_get_riff_video_tags) X(avformat_get_mov_video_tags) X(av_codec_get_id)

namespace plat {

PLAT_AVCODEC_FUNCTIONS(PLAT_LIBRARY_POINTER)
PLAT_AVUTIL_FUNCTIONS(PLAT_LIBRARY_POINTER)
PLAT_SWSCALE_FUNCTIONS(PLAT_LIBRARY_POINTER)
PLAT_AVFORMAT_FUNCTIONS(PLAT_LIBRARY_POINTER)

// Loads the four libraries (the versions the program was built with) at
// the first call; false, with the reason on the debug output, when one is
// missing.
inline bool LoadCodecLibraries() {
  static TNeverDestroyed<TSystemLibrary> codec(
      "AVI video decoding", "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
      TSystemLibrary::TFunctions{PLAT_AVCODEC_FUNCTIONS(PLAT_LIBRARY_FUNCTION)});
  static TNeverDestroyed<TSystemLibrary> util(
      "AVI video decoding", "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
      TSystemLibrary::TFunctions{PLAT_AVUTIL_FUNCTIONS(PLAT_LIBRARY_FUNCTION)});
  static TNeverDestroyed<TSystemLibrary> scale(
      "AVI video decoding", "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
      TSystemLibrary::TFunctions{PLAT_SWSCALE_FUNCTIONS(PLAT_LIBRARY_FUNCTION)});
  static TNeverDestroyed<TSystemLibrary> format(
      "AVI video decoding", "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
      TSystemLibrary::TFunctions{PLAT_AVFORMAT_FUNCTIONS(PLAT_LIBRARY_FUNCTION)});
  return util->Load() && codec->Load() && format->Load() && scale->Load();
}

}  // namespace plat
