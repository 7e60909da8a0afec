// giflib as the peer of the GIF benchmarks: reading from and writing to
// memory or files, writing an animation as the document does (screen and global
// table, a loop extension, and per frame a graphic control extension,
// descriptor and rows), and writing a file of many one-pixel frames.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/gif_animations.h"

namespace giflib_peer {

using Bytes = std::vector<uint8_t>;

struct TMemory {
  const uint8_t* Data;
  size_t Left;
};

inline int ReadMemory(GifFileType* File, GifByteType* Buffer, int Count) {
  auto* M = static_cast<TMemory*>(File->UserData);
  const size_t n = std::min<size_t>(M->Left, size_t(std::max(Count, 0)));
  std::memcpy(Buffer, M->Data, n);
  M->Data += n;
  M->Left -= n;
  return int(n);
}

inline int WriteMemory(GifFileType* File, const GifByteType* Data, int Count) {
  auto* Out = static_cast<Bytes*>(File->UserData);
  Out->insert(Out->end(), Data, Data + Count);
  return Count;
}

inline void Check(bool Ok, const char* What) {
  if (!Ok) throw std::runtime_error(std::string("giflib: ") + What);
}

// Writes the animation of Width x Height to Gif and closes it, every frame
// full-screen with Delay and Disposal (giflib's DISPOSE_... value).
inline void GiflibWrite(GifFileType* Gif, const ztest::TAnimation& A, int Width, int Height,
                        int Delay, int Disposal) {
  int Error = 0;
  Check(Gif != nullptr, "open");
  ColorMapObject* Map = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i)
    Map->Colors[i] = {A.Colors[i].Red, A.Colors[i].Green, A.Colors[i].Blue};
  EGifSetGifVersion(Gif, true);
  bool Ok = EGifPutScreenDesc(Gif, Width, Height, 8, 0, Map) == GIF_OK;
  const uint8_t Loop[3] = {1, 0, 0};
  Ok = Ok && EGifPutExtensionLeader(Gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(Gif, 11, "NETSCAPE2.0") == GIF_OK &&
       EGifPutExtensionBlock(Gif, 3, Loop) == GIF_OK && EGifPutExtensionTrailer(Gif) == GIF_OK;
  GraphicsControlBlock Control{Disposal, false, Delay, NO_TRANSPARENT_COLOR};
  GifByteType Extension[4];
  const size_t ExtensionSize = EGifGCBToExtension(&Control, Extension);
  for (const Bytes& Raster : A.Frames) {
    Ok = Ok &&
         EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, int(ExtensionSize), Extension) == GIF_OK;
    Ok = Ok && EGifPutImageDesc(Gif, 0, 0, Width, Height, false, nullptr) == GIF_OK;
    for (int y = 0; y < Height && Ok; ++y)
      Ok = EGifPutLine(Gif, const_cast<GifPixelType*>(&Raster[size_t(y) * Width]), Width) == GIF_OK;
  }
  Ok = EGifCloseFile(Gif, &Error) == GIF_OK && Ok;
  GifFreeMapObject(Map);
  Check(Ok, "write");
}

// The animation's file in memory.
inline void GiflibEncode(const ztest::TAnimation& A, int Width, int Height, int Delay,
                         int Disposal, Bytes& Out) {
  Out.clear();
  int Error = 0;
  GiflibWrite(EGifOpen(&Out, WriteMemory, &Error), A, Width, Height, Delay, Disposal);
}

// The animation's file at Path.
inline void GiflibEncodeFile(const ztest::TAnimation& A, int Width, int Height, int Delay,
                             int Disposal, const std::string& Path) {
  int Error = 0;
  GiflibWrite(EGifOpenFileName(Path.c_str(), false, &Error), A, Width, Height, Delay, Disposal);
}

// A file of Frames frames of 1 x 1 pixel at Path, black and white in turn
// (all black without Alternate), each with a graphic control extension:
// what a long screen recording of a still screen looks like.
inline void GiflibWriteDots(const std::string& Path, int Frames, bool Alternate = true) {
  int Error = 0;
  GifFileType* Gif = EGifOpenFileName(Path.c_str(), false, &Error);
  Check(Gif != nullptr, "open for writing");
  ColorMapObject* Map = GifMakeMapObject(2, nullptr);
  Map->Colors[1] = {255, 255, 255};
  EGifSetGifVersion(Gif, true);
  bool Ok = EGifPutScreenDesc(Gif, 1, 1, 1, 0, Map) == GIF_OK;
  GraphicsControlBlock Control{DISPOSE_DO_NOT, false, 2, NO_TRANSPARENT_COLOR};
  GifByteType Extension[4];
  const size_t ExtensionSize = EGifGCBToExtension(&Control, Extension);
  for (int f = 0; f < Frames && Ok; ++f) {
    GifPixelType Pixel = static_cast<GifPixelType>(Alternate ? f & 1 : 0);
    Ok = EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, int(ExtensionSize), Extension) == GIF_OK &&
         EGifPutImageDesc(Gif, 0, 0, 1, 1, false, nullptr) == GIF_OK &&
         EGifPutLine(Gif, &Pixel, 1) == GIF_OK;
  }
  Ok = EGifCloseFile(Gif, &Error) == GIF_OK && Ok;
  GifFreeMapObject(Map);
  Check(Ok, "write");
}

}  // namespace giflib_peer
